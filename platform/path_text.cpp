/*
 * Takes paths apart and joins them purely as text, without asking the file system whether anything
 * exists. Folder and name are both split at the last separator: the folder half is copied and a
 * bare root repaired, while the name half stays a view into the caller's text. The drive-letter
 * rules hang on a compile-time constant, so they apply only where the native separator is a
 * backslash.
 */
#include "platform/path_text.h"

#include <algorithm>

namespace tolvik {

namespace {

constexpr bool kDrivePaths = kPathSeparator == '\\';

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::size_t lastSeparator(std::string_view path) {
    // i stays one past the character tested, so the unsigned counter can end at 0 without
    // wrapping.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (isPathSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

std::string joinPath(std::string_view directory, std::string_view fileName) {
    std::string path;
    path.reserve(directory.size() + 1 + fileName.size());
    path.append(directory);
    path.push_back(kPathSeparator);
    path.append(fileName);
    return path;
}

std::string withoutTrailingSeparators(std::string directory) {
    // Stopping at one character keeps "/" whole, while "/a//" becomes "/a".
    while (directory.size() > 1 && isPathSeparator(directory.back())) {
        // "C:\" is a root as "/" is.
        if (kDrivePaths && directory.size() == 3 && directory[1] == ':') {
            break;
        }
        directory.pop_back();
    }
    return directory;
}

std::string standaloneDirectory(std::string directory) {
    const bool driveAlone =
        kDrivePaths && directory.size() == 2 && directory[1] == ':' && isDriveLetter(directory[0]);
    // Splitting "/x" leaves "" and "C:\x" leaves "C:", which alone would mean the current folder
    // of that drive.
    if (directory.empty() || driveAlone) {
        directory.push_back(kPathSeparator);
    }
    return directory;
}

bool isAbsolutePath(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    if (isPathSeparator(path[0])) {
        return true;
    }
    // The third character matters: "C:x" still depends on the drive's current folder.
    return kDrivePaths && path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' &&
           isPathSeparator(path[2]);
}

std::string resolveAgainst(std::string_view base, std::string_view path) {
    if (base.empty() || isAbsolutePath(path)) {
        return std::string(path);
    }
    // joinPath adds a separator unconditionally, so base "/" with "x" is appended directly to give
    // "/x", not "//x".
    if (isPathSeparator(base.back())) {
        return std::string(base).append(path);
    }
    return joinPath(base, path);
}

bool sameFileName(std::string_view a, std::string_view b) {
    constexpr bool kNamesFoldCase = kDrivePaths;
    if (!kNamesFoldCase) {
        return a == b;
    }
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::string folderPart(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string_view::npos) {
        return ".";
    }
    return standaloneDirectory(std::string(path.substr(0, separator)));
}

std::string_view namePart(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    // A path ending in a separator gives an empty name.
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace tolvik
