/*
 * Reads the command line in two separate passes over the same arguments. answerWithoutWindow() has
 * to come first: parseStartArguments() does not know --help, -h or --version and reports them as
 * unknown options. Both stop looking for options at "--", so a ROM whose name starts with a dash
 * can be given after it.
 */
#include "app/start_options.h"

#ifndef TOLVIK_VERSION
#error "TOLVIK_VERSION comes from the project version in CMake"
#endif

namespace tolvik {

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

}  // namespace

std::string_view builderUsage() {
    return kUsage;
}

ParsedArguments parseStartArguments(const std::vector<std::string>& args) {
    StartOptions options;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // The empty test guards arg[0]. An empty argument and a lone "-" count as ROMs, as does a
        // second "--".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.roms.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--desktop") {
            options.desktop = true;
        } else {
            // The first unknown option ends the parse, and the ROMs gathered so far are dropped.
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
        // Unknown options before this one are passed over, so "--other --help" still prints the
        // usage.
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

}  // namespace tolvik
