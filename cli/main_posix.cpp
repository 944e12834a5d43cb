/*
 * Passes the arguments after the program name to runCli, and returns kExitFailure if stdout could
 * not be written.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tolvik::cli::CliContext context{std::cout, std::cerr, {}, isatty(STDERR_FILENO) == 1};
    const int status = tolvik::cli::runCli(args, context);
    std::cout.flush();
    return std::cout.good() ? status : tolvik::cli::kExitFailure;
}
