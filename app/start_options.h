#pragma once
// What the window's command line asks for, and where the program keeps its files.
//
// Started from a terminal, the program keeps "Tolvik.ini" and "quorvane.dat", and looks for
// "Tolvik.bin", in the working folder, so each folder can hold a compilation of its own. Started
// from the desktop menu (whose entry passes --desktop), the working folder is whatever the menu
// left, so the files go to the program's XDG data folder instead, made on the first start, and the
// choosers start in the home folder.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// The data folder's own name under $XDG_DATA_HOME.
inline constexpr std::string_view kDataFolderName = "tolvik-builder";

struct StartOptions {
    bool desktop = false;
    std::vector<std::string> roms;  // added to the list after the remembered ones, as a drop is
};

struct ParsedArguments {
    std::optional<StartOptions> options;  // none on a usage error
    std::string problem;                  // what was wrong, for the usage error
};

// The window's arguments once the toolkit has taken its own.
ParsedArguments parseStartArguments(const std::vector<std::string>& args);

// --help and --version are answered before the toolkit starts, so they need no display. Gives the
// exit status when one of them was asked for and answered on `out`.
std::optional<int> answerWithoutWindow(const std::vector<std::string>& args, std::ostream& out);

std::string_view builderUsage();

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
