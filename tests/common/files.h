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

namespace tolvik::testkit {

using Bytes = std::vector<uint8_t>;

// A fixture file that cannot be written fails the test here rather than later, far from the cause.
inline bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        ADD_FAILURE() << "could not write " << path.string();
        return false;
    }
    return true;
}

inline bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    return writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Nothing when the file cannot be opened, so a test can tell a missing file from an empty one.
inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes, or none when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    return readFile(path).value_or(std::string());
}

inline Bytes readBytes(const std::filesystem::path& path) {
    const std::string text = readText(path);
    return Bytes(text.begin(), text.end());
}

inline Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The names a folder holds, so a test can see that no temporary file was left behind.
inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

}  // namespace tolvik::testkit
