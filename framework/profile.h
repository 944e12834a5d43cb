#pragma once
// Profile ("ini") files: "[section]" lines and "key=value" lines. Section and key names match without
// regard to case. A missing file, section or key gives the default. Writing one key keeps every other
// line, comment and section as it was, creates the key, section or file as needed, and replaces the
// file safely. Files are written with CR LF; LF and CR LF are read.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/profile_line.h"

namespace tolvik::fw {

// A profile file's text parsed once, for any number of reads and writes in memory and one write
// back. A write costs a lookup, not a pass over the text. Of a repeated section or key, the first
// occurrence is the one read and written; a new key goes after the last line of its first section
// that is not blank, a new section at the end.
class ProfileText {
  public:
    ProfileText() = default;
    explicit ProfileText(std::string_view text);

    // The file's text; a missing file is an empty text. False (and this text unchanged) when the
    // file exists but cannot be read: writing it back would lose keys never seen.
    bool load(const std::string& file);
    // One safe replace of the whole file.
    bool save(const std::string& file) const;
    std::string text() const;

    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;
    // The value as a profile integer: an optional sign, decimal digits or 0x and hex digits, as far
    // as they go (text that starts with no number is 0), wrapped to 32 bits.
    int getInt(std::string_view section, std::string_view key, int fallback) const;
    // The whole value (no length cut), surrounding blanks trimmed.
    std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // False, changing nothing, for names and values the file cannot hold.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Each key the section holds, once, with the value a lookup gives, in the order of the file.
    void forEachKey(std::string_view section,
                    const std::function<void(std::string_view key, std::string_view value)>& visit) const;

  private:
    // A section line and the lines up to the next one; the first block holds the lines before any
    // section and has no name.
    struct Block {
        std::vector<std::string> lines;  // each with its line end, if it had one
        bool isSection = false;
        std::size_t lastFilled = 0;                             // last line that is not blank
        std::unordered_map<std::string, std::size_t> keyLines;  // lower-cased name: its first line
    };
    profile::ParsedLine parsedLine(std::size_t block, std::size_t line) const;
    std::vector<Block> blocks_;
    std::unordered_map<std::string, std::vector<std::size_t>> sections_;  // lower-cased name: blocks
};

}  // namespace tolvik::fw
