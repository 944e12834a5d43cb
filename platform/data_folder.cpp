/*
 * Works out the user's data folder from two environment values, makes it, and reports either its
 * path or the problem.
 */
#include "platform/data_folder.h"

#include <filesystem>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace tolvik {

namespace fs = std::filesystem;

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

// With XDG_DATA_HOME set to "data" and HOME to "/home/me", the first is skipped as relative and
// the answer is "/home/me/.local/share/tolvik-builder".
std::string desktopDataFolder(const char* xdgDataHome, const char* home) {
    fs::path base;
    if (isAbsolute(xdgDataHome)) {
        base = toFsPath(xdgDataHome);
    } else if (isAbsolute(home)) {
        base = toFsPath(home) / ".local" / "share";
    } else {
        return {};
    }
    return fromFsPath((base / toFsPath(kDataFolderName)).lexically_normal());
}

DesktopStart prepareDesktopStart(const char* xdgDataHome, const char* home) {
    DesktopStart start;
    const std::string folder = desktopDataFolder(xdgDataHome, home);
    if (folder.empty()) {
        start.problem = "neither XDG_DATA_HOME nor HOME names a folder";
    } else {
        if (!makeFolders(folder)) {
            start.problem = "cannot make " + folder;
        } else {
            start.dataFolder = folder;
        }
    }
    // Done even when the folder could not be made. The data folder's path is absolute, so it still
    // holds after the move.
    if (isAbsolute(home)) {
        setCurrentDirectory(home);
    }
    return start;
}

}  // namespace tolvik
