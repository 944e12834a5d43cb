#pragma once
// Running a piece of a test in a forked child: with its address space capped (to show that memory
// stays bounded), or as an unprivileged user (CI runs as root, and root may write and read every
// file, so the checks of rights would otherwise never be seen to work).
// Linux only: the Windows build leaves out the tests that use it (#ifndef _WIN32 around them).

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/common/platform_skips.h"

namespace tolvik::testkit {

inline constexpr int kChildSetupFailed = 90;

// The child's exit status: `body`'s answer, kChildSetupFailed when `setup` failed, 100 + the signal
// when it was killed, or an exception's 91.
inline int runInChild(const std::function<bool()>& setup, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        int code = kChildSetupFailed;
        try {
            if (setup()) {
                code = body();
            }
        } catch (...) {
            code = 91;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return 100 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why a capped address space cannot show anything here, or empty when it can.
inline std::string whyNoAddressCap() {
    if (const std::string_view why = whyNot(Needs::ChildProcesses); !why.empty()) {
        return std::string(why);
    }
#if defined(__SANITIZE_ADDRESS__)
    return "AddressSanitizer reserves more address space than the cap allows";
#else
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) {
        return "under Valgrind, allocation failures do not throw";
    }
    return {};
#endif
}

// `body` in a child whose address space may grow by only `extraBytes` beyond what it uses now.
inline int runWithAddressCap(uint64_t extraBytes, const std::function<int()>& body) {
    return runInChild(
        [extraBytes] {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                               static_cast<rlim_t>(extraBytes);
            const rlimit limit{cap, cap};
            return ::setrlimit(RLIMIT_AS, &limit) == 0;
        },
        body);
}

// The user "nobody" is the usual choice; any uid without a home in the tests' files will do.
inline constexpr uid_t kUnprivilegedId = 65534;

// `body` as a user without root's rights: in a child that drops them when the tests run as root,
// in this process otherwise. Files the body must reach need rights for "others".
inline int runUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    return runInChild(
        [] {
            return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
                   ::setuid(kUnprivilegedId) == 0;
        },
        body);
}

}  // namespace tolvik::testkit
