#pragma once
// File names made from game names, so that a file written here can be copied to any of the
// platforms our users have (Windows, Linux, macOS) under the same name.

#include <set>
#include <string>
#include <string_view>

namespace tolvik::cli {

// `name` as a file name valid everywhere: characters Windows refuses (< > : " / \ | ? * and
// control characters) become '_', trailing dots and blanks (which Windows drops) go, a leading dot
// (a hidden file elsewhere) becomes '_', a device name (CON, NUL, COM1 ...) gets a '_' after it,
// and bytes that are not UTF-8 are read as Latin-1. An empty result is "Game".
std::string safeFileName(std::string_view name);

// Names already taken in a folder, compared as Windows and macOS compare them: without regard to
// the case of ASCII letters.
class TakenNames {
  public:
    bool contains(std::string_view fileName) const;
    void add(std::string_view fileName);
    // `stem` + `extension`, or "stem (2)" + extension and so on, whichever is free first; it is
    // then taken.
    std::string claim(const std::string& stem, std::string_view extension);

  private:
    std::set<std::string> folded_;
};

}  // namespace tolvik::cli
