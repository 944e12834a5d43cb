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

#include "platform/data_folder.h"

namespace tolvik {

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

}  // namespace tolvik
