#pragma once
// Text on its way to a terminal. Names come from files (zip members, databases, images), and a
// control character in one would reach the terminal as a command: ESC sequences retitle, clear or
// reprogram it. Every text tolvik-cli prints passes through here, so each such character is shown
// escaped instead, whichever command printed it.

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tolvik::cli {

// `text` with every control character but the line feed escaped: C0 controls and DEL as \xHH
// (ESC is \x1B), the C1 controls U+0080 to U+009F as \u00HH, and each byte that is not part of
// well-formed UTF-8 as \xHH. Everything else, the backslash included, stays as it is.
std::string escapeControls(std::string_view text);

// An output stream that writes to `target` with escapeControls applied. A character whose UTF-8
// bytes arrive in two writes is held back until it is whole; what is held at the end is written
// when the stream is dropped.
class TerminalText final : public std::ostream {
  public:
    explicit TerminalText(std::ostream& target);
    ~TerminalText() override;
    // Writes what is held back and flushes; false when any write to the target failed.
    bool finish();

  private:
    class Filter final : public std::streambuf {
      public:
        explicit Filter(std::streambuf* target) : target_(target) {}
        void finish();

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

      private:
        bool pass(std::string_view text);
        std::streambuf* target_;
        std::string pending_;  // the start of a UTF-8 sequence whose rest has not come yet
    };
    Filter filter_;
};

}  // namespace tolvik::cli
