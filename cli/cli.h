#pragma once
// tolvik-cli's commands as functions: `main` only hands over the arguments, the streams and
// whether standard error is a terminal, so tests run every command in-process.

#include <ostream>
#include <string>
#include <vector>

namespace tolvik::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    // Relative paths (the defaults and the ROMs included) are taken from here; empty: the
    // process's current directory.
    std::string workingDirectory;
    // Show a progress line on `err` while a build runs (main sets it when stderr is a terminal).
    bool progress = false;
    // Where the progress line's own terminal commands go unescaped; runCli sets it to the `err`
    // it was given, as the commands' `out` and `err` escape control characters (terminal_text.h).
    std::ostream* progressOut = nullptr;
};

// The whole command line without the program name: a command and its arguments, or --help,
// --version. Everything the command prints passes through TerminalText; a failed write to `out`
// or `err` leaves that stream bad.
int runCli(const std::vector<std::string>& args, CliContext& context);

// Each command with its own arguments (the command name not included).
int runInfo(const std::vector<std::string>& args, CliContext& context);
int runBuild(const std::vector<std::string>& args, CliContext& context);
int runInspect(const std::vector<std::string>& args, CliContext& context);
int runExtract(const std::vector<std::string>& args, CliContext& context);

}  // namespace tolvik::cli
