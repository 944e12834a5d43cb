/*
 * Typed access to the settings over a text of sections and keys. The getters load that text
 * through read() and fall back to a default, while the setters hand update() a callback that edits
 * a freshly loaded text before it is saved. The remembered list spans two sections joined by the
 * row's index as key, so a path and its patch are matched by number. Only the path is held between
 * calls, so a change another program makes to the file is seen by the next call.
 */
#include "app/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "framework/profile.h"

namespace tolvik {

namespace {

constexpr const char* kConfig = "config";
constexpr const char* kRomList = "romlist";
constexpr const char* kRomListPatches = "romlist-patches";

fw::ProfileText read(const std::string& path) {
    fw::ProfileText text;
    text.load(path);  // an unreadable file gives the defaults, as a missing one does
    return text;
}

// Applies `change` to the file as it is now and writes it back once; an unreadable file is left
// alone, as each key written alone would have left it.
template <typename Change>
FileError update(const std::string& path, const Change& change) {
    fw::ProfileText text;
    if (path.empty()) {
        return FileError::NotFound;
    }
    // Cleared first, so that an error left by earlier file work is not taken for this one's.
    noteFileError(FileError::None);
    // The order counts: a failed load short-circuits, so neither the change nor the save runs.
    if (!text.load(path) || (change(text), !text.save(path))) {
        // A failure that noted no error becomes Other, so the caller never gets None for it.
        return lastFileError() == FileError::None ? FileError::Other : lastFileError();
    }
    return FileError::None;
}

// The index a row's key names: the key is the index written in decimal, nothing else.
std::optional<int> rowIndex(std::string_view key) {
    int index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    // Writing the number back refuses other spellings: "07" reads as 7 and "-0" as 0, but neither
    // matches its text, so one index has just one key.
    if (error != std::errc() || end != key.data() + key.size() || index < 0 || std::to_string(index) != key) {
        return std::nullopt;
    }
    return index;
}

// A whole decimal number from 1 to 99999, nothing else.
std::optional<int> dimension(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 99999) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<WindowSize> parseWindowSize(std::string_view text) {
    // Split at the first 'x': "640x480x2" leaves "480x2" for the height, which dimension()
    // refuses.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = dimension(text.substr(0, x));
    const auto height = dimension(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowSize{*width, *height};
}

std::string formatWindowSize(WindowSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<WindowSize> SettingsFile::windowSize() const {
    return parseWindowSize(read(path_).getString(kConfig, "size", ""));
}

void SettingsFile::storeWindowSize(WindowSize size) {
    update(path_, [size](fw::ProfileText& text) { text.set(kConfig, "size", formatWindowSize(size)); });
}

bool SettingsFile::rememberList() const {
    return read(path_).getInt(kConfig, "savelist", 1) != 0;
}

void SettingsFile::storeRememberList(bool remember) {
    update(path_, [remember](fw::ProfileText& text) {
        text.set(kConfig, "savelist", std::to_string(remember ? 1 : 0));
    });
}

std::string SettingsFile::romDirectory() const {
    return read(path_).getString(kConfig, "romdir", ".");
}

void SettingsFile::storeRomDirectory(const std::string& directory) {
    update(path_, [&directory](fw::ProfileText& text) { text.set(kConfig, "romdir", directory); });
}

std::vector<RememberedRow> SettingsFile::rememberedRows(int limit) const {
    const fw::ProfileText text = read(path_);
    // A count of 500 with a limit of 200 gives 200; a negative count gives no rows, since an index
    // is never negative.
    const int end = std::min(text.getInt(kRomList, "count", 0), limit);
    std::vector<RememberedRow> rows;
    text.forEachKey(kRomList, [&rows, end](std::string_view key, std::string_view value) {
        const auto index = rowIndex(key);
        if (index && *index < end && !value.empty()) {
            rows.push_back({*index, std::string(value)});
        }
    });
    std::sort(rows.begin(), rows.end(),
              [](const RememberedRow& a, const RememberedRow& b) { return a.index < b.index; });
    // rowIndex() took only plain decimal keys, so the index written again is the very key the path
    // had.
    for (RememberedRow& row : rows) {
        row.patch = text.getString(kRomListPatches, std::to_string(row.index), "");
    }
    return rows;
}

FileError SettingsFile::storeRememberedList(int count, const std::vector<RememberedRow>& rows) {
    return update(path_, [count, &rows](fw::ProfileText& text) {
        // A shorter list leaves the old higher keys in the file; this count is what makes
        // rememberedRows() pass over them.
        text.set(kRomList, "count", std::to_string(count));
        for (const RememberedRow& row : rows) {
            const std::string key = std::to_string(row.index);
            text.set(kRomList, key, row.path);
            if (!row.patch.empty() || text.lookup(kRomListPatches, key)) {
                text.set(kRomListPatches, key, row.patch);
            }
        }
    });
}

}  // namespace tolvik
