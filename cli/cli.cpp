/*
 * Runs one command line from arguments to exit status. runCli wraps the caller's two streams in
 * escaping ones, builds a second context around them and passes it to runCommand, which picks the
 * command by the first argument and hands it the rest. Both wrappers are finished before the
 * status goes back.
 */
#include "cli/cli.h"

#include <string_view>

#include "cli/terminal_text.h"

#ifndef TOLVIK_VERSION
#error "TOLVIK_VERSION comes from the project version in CMake"
#endif

namespace tolvik::cli {
namespace {

constexpr std::string_view kUsage =
    "Usage: tolvik-cli COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  info     show what adding ROMs to the list would make of them\n"
    "  build    build a compilation image from ROMs, as \"Save...\" does\n"
    "  inspect  walk a compilation image and show its games\n"
    "  extract  write the games of a compilation image back out as ROM files\n"
    "\n"
    "  --help     show this text (\"tolvik-cli COMMAND --help\" for a command's options)\n"
    "  --version  show the version\n"
    "\n"
    "A ROM may also be a zip archive: each SNES ROM in it (the members named *.smc, *.sfc,\n"
    "*.swc or *.fig, or its only file) is taken, as ARCHIVE/MEMBER.\n";

int runCommand(const std::vector<std::string>& args, CliContext& context) {
    if (args.empty()) {
        context.err << "tolvik-cli: no command given\n" << kUsage;
        return kExitUsage;
    }
    const std::string& command = args.front();
    // The empty check above must stay ahead of this, as begin() + 1 needs at least one argument.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        context.out << kUsage;
        return kExitOk;
    }
    if (command == "--version") {
        context.out << "tolvik-cli " << TOLVIK_VERSION << "\n";
        return kExitOk;
    }
    if (command == "info") {
        return runInfo(rest, context);
    }
    if (command == "build") {
        return runBuild(rest, context);
    }
    if (command == "inspect") {
        return runInspect(rest, context);
    }
    if (command == "extract") {
        return runExtract(rest, context);
    }
    context.err << "tolvik-cli: unknown command \"" << command << "\"\n" << kUsage;
    return kExitUsage;
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliContext& context) {
    TerminalText out(context.out);
    TerminalText err(context.err);
    // The values follow the fields' declaration order. The last is the caller's own err, because
    // the wrapper would escape the carriage return and erase sequence that the progress line
    // needs.
    CliContext shown{out, err, context.workingDirectory, context.progress, &context.err};
    const int status = runCommand(args, shown);
    // This has to follow the command's last write. A failure marks the caller's stream and leaves
    // the status as it was, so a caller that cares about lost output must check both.
    if (!out.finish()) {
        context.out.setstate(std::ios::badbit);
    }
    if (!err.finish()) {
        context.err.setstate(std::ios::badbit);
    }
    return status;
}

}  // namespace tolvik::cli
