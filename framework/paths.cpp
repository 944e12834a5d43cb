/*
 * Resolves paths by text alone: ".." is folded without asking the disk, so a symbolic link ahead
 * of it is not followed. An empty result stands for input or a current directory that gave nothing
 * to work with.
 */
#include "framework/paths.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tolvik::fw {

std::string GetCurrentDirectory() {
    return currentDirectory();
}

std::string GetFullPathName(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    std::string absolute = name;
    if (!isAbsolutePath(name)) {
        const std::string current = currentDirectory();
        if (current.empty()) {
            return {};
        }
        absolute = resolveAgainst(current, name);
    }
    std::filesystem::path full = toFsPath(absolute).lexically_normal();
    // "a/b/.." normalises to "a/"; a folder is named without its trailing separator, except the root.
    if (full.has_relative_path() && !full.has_filename()) {
        // "/a/b/" has an empty filename, so its parent is "/a/b"; "/" has no relative part and
        // stays.
        full = full.parent_path();
    }
    return fromFsPath(full);
}

std::string programName(const char* argv0) {
    if (argv0 == nullptr) {
        return {};
    }
    return fromFsPath(toFsPath(argv0).stem());
}

}  // namespace tolvik::fw
