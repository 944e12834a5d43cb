#pragma once
// Paths as text: UTF-8 strings split at either separator the platform accepts and joined with its
// own. Everything that takes a path apart or puts one together goes through here.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvik {

// The native separator: '\' on Windows, '/' elsewhere. Joins use it.
inline constexpr char kPathSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// '/' separates on every platform; Windows also takes '\' (its programs and Qt hand over either).
constexpr bool isPathSeparator(char c) {
    return c == '/' || c == kPathSeparator;
}

// The position of the last separator, or npos.
std::size_t lastSeparator(std::string_view path);

// `directory`, the native separator, `fileName`.
std::string joinPath(std::string_view directory, std::string_view fileName);

// `directory` without the separators it ends in, except a root that is nothing else.
std::string withoutTrailingSeparators(std::string directory);

// A directory split off a path ("" from "/x", "C:" from "C:\x" on Windows) made to name the same
// folder on its own: a root gets its separator back. Joining a name to the split form is what
// gives the path again; opening a chooser takes this one.
std::string standaloneDirectory(std::string directory);

// True when the path does not depend on the current folder: "/x" on POSIX; "C:\x", "\\server\x"
// and "\x" on Windows.
bool isAbsolutePath(std::string_view path);

// `path` made absolute against `base` unless it already is. An empty base leaves it alone.
std::string resolveAgainst(std::string_view base, std::string_view path);

// True when two names in one folder name the same file: byte for byte on POSIX; on Windows,
// whose file systems ignore case, with the letters A to Z folded.
bool sameFileName(std::string_view a, std::string_view b);

// The folder part of a path as a path of its own ("." for a bare name), and the name after it.
std::string folderPart(std::string_view path);
std::string_view namePart(std::string_view path);

// Conversions to and from std::filesystem's paths that keep UTF-8 text intact: on Windows a path
// made from a plain std::string would be read in the ANSI code page. Invalid UTF-8 is replaced
// rather than thrown about.
std::filesystem::path toFsPath(std::string_view utf8);
std::string fromFsPath(const std::filesystem::path& path);

}  // namespace tolvik
