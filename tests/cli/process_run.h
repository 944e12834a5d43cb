#pragma once
// The built tolvik-cli run in a process of its own, as a user or a script runs it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_test_support.h"

namespace tolvik::cli::test {

struct ProcessRun {
    int status = -1;
    std::string out, err;
};

// Starts the executable in `folder` with stdout and stderr going to `outPath` and `errPath`;
// gives the child's id, or -1.
inline pid_t startExecutable(const std::vector<std::string>& args, const std::string& folder,
                             const std::string& outPath, const std::string& errPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
            chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(TOLVIK_CLI_EXECUTABLE)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// The exit status of a started child, or -1 when a signal ended it.
inline int waitForExit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the executable in `folder`; stdout and stderr go to files of `capture`.
inline ProcessRun runExecutableIn(const std::vector<std::string>& args, const std::string& folder,
                                  const TempFolder& capture) {
    const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
    ProcessRun run;
    run.status = waitForExit(startExecutable(args, folder, outPath, errPath));
    run.out = readFile(outPath).value_or("");
    run.err = readFile(errPath).value_or("");
    return run;
}

}  // namespace tolvik::cli::test
