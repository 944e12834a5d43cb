#pragma once
// The keys of "Tolvik.ini": "config"/"savelist", "config"/"romdir", "config"/"size",
// "romlist"/"count" and "romlist"/N, and "romlist-patches"/N, the patch file given with row N's
// ROM. Nothing is cached: each call reads the file once, and each store writes it once, safely,
// with all its keys, so a store cut short leaves the old file whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace tolvik {

inline constexpr const char* kSettingsFileName = "Tolvik.ini";

// One remembered row: its index in the list, the ROM's path and the patch given with it (empty for
// none).
struct RememberedRow {
    int index;
    std::string path;
    std::string patch = {};
};

// The window's client area in dialog units, so it holds at any screen scale.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};
// "WIDTHxHEIGHT" in decimal, each from 1 to 99999; none for anything else.
std::optional<WindowSize> parseWindowSize(std::string_view text);
std::string formatWindowSize(WindowSize size);

class SettingsFile final {
  public:
    explicit SettingsFile(std::string path = {}) : path_(std::move(path)) {}
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }

    bool rememberList() const;              // "config"/"savelist", default 1; 0 clears it
    void storeRememberList(bool remember);  // "%i"
    std::string romDirectory() const;       // "config"/"romdir", default "."
    void storeRomDirectory(const std::string& directory);
    std::optional<WindowSize> windowSize() const;  // "config"/"size"; none when missing or unreadable
    void storeWindowSize(WindowSize size);
    // The rows 0 to min(count, limit) - 1 that have a path, by index, from one read; costs what
    // the keys present cost, whatever the count says.
    std::vector<RememberedRow> rememberedRows(int limit) const;

    // "romlist"/"count" first, then each row's key in the order given; other keys of the section
    // keep their values. A row's patch goes to "romlist-patches" under the same key, and a key
    // there of a row without one is emptied, so that no patch of an earlier list is applied to
    // another ROM. Why the file could not be written, or None.
    FileError storeRememberedList(int count, const std::vector<RememberedRow>& rows);

  private:
    std::string path_;
};

}  // namespace tolvik
