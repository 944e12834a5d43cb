// The Windows entry point: the arguments come from the UTF-16 command line, so names in any
// language reach the commands as UTF-8 whatever the ANSI code page is.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "cli/cli.h"

// cmd.exe hands "*.smc" over as it stands; the runtime expands it, as the shells on Linux do.
// Windows names cannot hold '*' or '?', so no file name is taken for a pattern.
extern "C" {
int _dowildcard = -1;
}

namespace {

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(tolvik::narrow(argv[i]));
    }
    // The text is UTF-8 and its line ends are LF, as on every platform: what a command prints is
    // the same bytes here, and a console shown UTF-8 draws the names right.
    // The console keeps its code page after the program ends, so the one it had is given back.
    const UINT consoleCodePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    tolvik::cli::CliContext context{std::cout, std::cerr, {}, isConsole(STD_ERROR_HANDLE)};
    const int status = tolvik::cli::runCli(args, context);
    std::cout.flush();
    std::cerr.flush();
    if (consoleCodePage != 0) {
        ::SetConsoleOutputCP(consoleCodePage);
    }
    return std::cout.good() ? status : tolvik::cli::kExitFailure;
}
