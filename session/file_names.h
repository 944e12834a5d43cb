#pragma once
// File names made from game names, so that a file written here can be copied to any of the
// platforms our users have (Windows, Linux, macOS) and to the handheld's FAT card under the same
// name.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tolvik {

// `name` as a file name valid everywhere: characters Windows refuses (< > : " / \ | ? * and
// control characters) become '_', trailing dots and blanks (which Windows drops) go, a leading dot
// (a hidden file elsewhere) becomes '_', a device name (CON, NUL, COM1 ...) gets a '_' after it,
// and bytes that are not UTF-8 are read as Windows-1252. An empty result is "Game".
std::string safeFileName(std::string_view name);

// Names already taken in a folder, compared as the file systems that ignore case compare them
// (Unicode's simple case folding, platform/case_folding.h), on every platform: two names that are
// one file on Windows or on a FAT card are one name here too.
class TakenNames {
  public:
    bool contains(std::string_view fileName) const;
    void add(std::string_view fileName);
    // `stem` + `extension`, or "stem (2)" + extension and so on, whichever is free first; it is
    // then taken.
    std::string claim(const std::string& stem, std::string_view extension);

  private:
    std::unordered_set<std::string> folded_;
    // Per folded stem and extension, the number below which every candidate is known to be taken,
    // so that a thousand games of one name do not try a thousand names each.
    std::unordered_map<std::string, int> nextNumber_;
};

}  // namespace tolvik
