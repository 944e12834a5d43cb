#pragma once
// What a test needs that the platform it runs on may lack, and the reason it skips with there.
// WebAssembly run under node is a single process without threads (this build has none): it cannot
// fork (so there is no child to cap or to drop root's rights in), make a FIFO, take a signal, make
// a hard link or limit a file's size, and it sets a file's time to the millisecond only.

#include <gtest/gtest.h>

#include <string_view>

namespace tolvik::testkit {

enum class Needs { ChildProcesses, Threads, Fifos, Signals, HardLinks, FileSizeLimits, ExactFileTimes };

// Why the platform cannot give a test `need`; empty where it can.
inline std::string_view whyNot([[maybe_unused]] Needs need) {
#ifdef __EMSCRIPTEN__
    struct Missing {
        Needs need;
        std::string_view why;
    };
    static constexpr Missing kWebAssembly[] = {
        {Needs::ChildProcesses, "WebAssembly under node cannot fork a child process"},
        {Needs::Threads, "this WebAssembly build has no threads"},
        {Needs::Fifos, "WebAssembly under node cannot make or open a FIFO"},
        {Needs::Signals, "WebAssembly under node takes no signals"},
        {Needs::HardLinks, "WebAssembly under node cannot make a hard link"},
        {Needs::FileSizeLimits, "WebAssembly under node has no file size limit (setrlimit)"},
        {Needs::ExactFileTimes, "WebAssembly under node sets a file's time to the millisecond only"},
    };
    for (const Missing& m : kWebAssembly) {
        if (m.need == need) {
            return m.why;
        }
    }
#endif
    return {};
}

}  // namespace tolvik::testkit

// Skips the current test, with the reason, where the platform lacks `need` (a Needs value).
#define TOLVIK_SKIP_WITHOUT(need)                                                                        \
    if (const std::string_view tolvikWhyNot = ::tolvik::testkit::whyNot(::tolvik::testkit::Needs::need); \
        !tolvikWhyNot.empty())                                                                           \
    GTEST_SKIP() << tolvikWhyNot
