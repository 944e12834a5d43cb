#pragma once
// Where the program keeps its files when it is not told to use the working folder: the data folder
// of the XDG base directory rules on POSIX desktops.

#include <string>
#include <string_view>

namespace tolvik {

// The data folder's own name under $XDG_DATA_HOME.
inline constexpr std::string_view kDataFolderName = "tolvik-builder";

// $XDG_DATA_HOME/tolvik-builder, or $HOME/.local/share/tolvik-builder when XDG_DATA_HOME is unset,
// empty or relative (the base directory rules ignore a relative one); "" when neither is usable.
std::string desktopDataFolder(const char* xdgDataHome, const char* home);

struct DesktopStart {
    std::string dataFolder;  // made if missing; "" when it could not be
    std::string problem;     // why not, for stderr
};
// Resolves and makes the data folder from the environment, and moves to the home folder so the
// choosers start there.
DesktopStart prepareDesktopStart(const char* xdgDataHome, const char* home);

}  // namespace tolvik
