#pragma once
// Whole files written and read in one go, for fixtures and for looking at what the program wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace tolvik::testkit {

using Bytes = std::vector<uint8_t>;

// A path as the tests hold it: a std::filesystem path, or UTF-8 text as the program takes it
// (which a plain conversion would read in the ANSI code page on Windows).
struct FilePath {
    FilePath(const std::filesystem::path& path) : path(path) {}
    FilePath(const std::string& utf8) : path(toFsPath(utf8)) {}
    FilePath(const char* utf8) : path(toFsPath(utf8)) {}
    std::filesystem::path path;
};

// A fixture file that cannot be written fails the test here rather than later, far from the cause.
inline bool writeFile(const FilePath& file, std::string_view bytes) {
    const std::filesystem::path& path = file.path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        ADD_FAILURE() << "could not write " << fromFsPath(path);
        return false;
    }
    return true;
}

inline bool writeFile(const FilePath& path, const Bytes& bytes) {
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Nothing when the file cannot be opened, so a test can tell a missing file from an empty one.
inline std::optional<std::string> readFile(const FilePath& path) {
    std::ifstream in(path.path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes, or none when it cannot be read.
inline std::string readText(const FilePath& path) {
    return readFile(path).value_or(std::string());
}

inline Bytes readBytes(const FilePath& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

inline Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// `path` with the native separator in place of each '/': a path as the program prints or joins it.
inline std::string native(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = kPathSeparator;
        }
    }
    return path;
}

// A file of `size` zero bytes that takes no room on the disk where the file system allows; false
// where it cannot be made. The size is checked: emscripten's truncate silently takes no length past
// 2 GiB, and there the file is made by writing its last byte instead.
inline bool makeSparseFile(const FilePath& file, uint64_t size) {
    const std::filesystem::path& path = file.path;
    std::error_code error;
    if (std::ofstream(path, std::ios::binary | std::ios::trunc)) {
        std::filesystem::resize_file(path, size, error);
        if (!error && std::filesystem::file_size(path, error) == size) {
            return true;
        }
    }
    if (size == 0) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\0');
    out.close();
    return out && std::filesystem::file_size(path, error) == size;
}

// The names a folder holds, so a test can see that no temporary file was left behind.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.insert(fromFsPath(item.path().filename()));
    }
    return names;
}

}  // namespace tolvik::testkit
