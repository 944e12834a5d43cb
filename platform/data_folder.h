#pragma once
// Where the program keeps its files when it is not to use the working folder: the data folder of
// the XDG base directory rules on POSIX desktops, a "Tolvik Builder" folder in the user's own
// Documents on Windows.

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

// The Windows data folder's name in the user's Documents.
inline constexpr std::string_view kDocumentsFolderName = "Tolvik Builder";

// The start of a window that keeps its files in the data folder: when `asked` (--desktop, which
// the menu entries pass), and on Windows also when the working folder is the installed program's
// own folder (a double-click in Program Files, where a user may not write). Makes the folder when
// missing and moves to where the choosers should start (the home folder on POSIX, the data folder
// on Windows). Nothing at all (both fields empty) when the working folder is to be used.
DesktopStart prepareDataFolderStart(bool asked);

}  // namespace tolvik
