#include "app/start_options.h"

#include <filesystem>

#include "catalogue/file_system.h"
#include "catalogue/path_text.h"

#ifndef TOLVIK_VERSION
#error "TOLVIK_VERSION comes from the project version in CMake"
#endif

namespace tolvik {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "Usage: tolvik-builder [--desktop] [ROM...]\n"
    "\n"
    "Opens the Tolvik Builder window. The ROMs given are added to the list after the remembered\n"
    "ones. Tolvik.ini and quorvane.dat are kept, and Tolvik.bin is looked for, in the current folder.\n"
    "\n"
    "  --desktop  keep them in $XDG_DATA_HOME/tolvik-builder instead (~/.local/share/tolvik-builder\n"
    "             when XDG_DATA_HOME is not set), made on the first start, and start the choosers\n"
    "             in the home folder; the desktop menu entry starts the window this way\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::string_view builderUsage() {
    return kUsage;
}

ParsedArguments parseStartArguments(const std::vector<std::string>& args) {
    StartOptions options;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.roms.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--desktop") {
            options.desktop = true;
        } else {
            return {std::nullopt, "unknown option " + arg};
        }
    }
    return {std::move(options), {}};
}

std::optional<int> answerWithoutWindow(const std::vector<std::string>& args, std::ostream& out) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "tolvik-builder " << TOLVIK_VERSION << "\n";
            return 0;
        }
    }
    return std::nullopt;
}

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
    if (isAbsolute(home)) {
        setCurrentDirectory(home);
    }
    return start;
}

}  // namespace tolvik
