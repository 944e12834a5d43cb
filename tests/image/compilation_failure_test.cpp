// A build that cannot write its image fails with the user's message and leaves any earlier
// image at the path as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "image/compilation.h"
#include "image/emulator_image.h"
#include "image_test_support.h"
#ifndef _WIN32
#include "tests/common/platform_skips.h"
#include "tests/common/tmpfs_mount.h"
#endif

namespace tolvik {
namespace {

using namespace test;
#ifndef _WIN32
using testkit::TmpfsMount;
#endif

// Each case makes the sink fail at a different stage of the same build and expects one message,
// which names the output path and not the stage. The cases follow the order of the writes:
// emulator image, count, header and body of each row, and last the overwrite that settles the
// count.
TEST(CompilationFailure, ASinkThatFailsStopsTheBuildWithTheMessage) {
    TempFolder temp;
    writeFile(temp.file("a.smc"), patternBytes(100, 1));  // block of 64 + 100
    writeFile(temp.file("b.smc"), patternBytes(40, 2));   // block of 64 + 40
    writeFile(temp.file("small.bin"), patternBytes(9, 3));
    const std::vector<RomEntry> entries = {makeEntry(temp.pathText(), "a.smc", "a"),
                                           makeEntry(temp.pathText(), "b.smc", "b")};
    // The count follows the emulator image, so the later limits are offsets from kE: 4 bytes of
    // count, 64 + 100 for the first block and 64 + 40 for the second, kE + 272 in all. The limit
    // for the second body, kE + 4 + 164 + 64 + 39 = kE + 271, is one byte short of that.
    const uint64_t kE = builtinEmulatorImage().size();
    const struct {
        const char* what;
        uint64_t failPast;  // bytes the sink takes before its writes fail
        // Set just for the last case. Its failPast of UINT64_MAX never stops a plain write, so the
        // failure can come only from overwriting the count.
        bool failOverwrite;
        // Selects small.bin, whose 9 bytes go past that case's limit of 4. The other cases name
        // none.bin, which is never created, so the built-in image is used and kE is the right
        // base.
        bool emulatorFile;
    } cases[] = {
        {"the built-in emulator image", kE > 0 ? kE - 1 : 0, false, false},
        {"the copied emulator file", 4, false, true},
        {"the count's place-holder", kE + 2, false, false},
        {"the first header", kE + 4 + 10, false, false},
        {"the first body", kE + 4 + 64 + 99, false, false},
        {"the second header", kE + 4 + 164 + 63, false, false},
        {"the second body", kE + 4 + 164 + 64 + 39, false, false},
        {"the settled count", UINT64_MAX, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySink sink;
        sink.failWritesPast(c.failPast);
        if (c.failOverwrite) {
            sink.failOverwrites();
        }
        const std::string output = temp.file("out.gba");
        const CompilationRequest r =
            requestFor(entries, output, c.emulatorFile ? temp.file("small.bin") : temp.file("none.bin"));

        const CompilationResult result = writeCompilationTo(sink, r);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Can't write to " + output + ".");
        // The message alone would not reveal a writer that kept going, so calls that reach the
        // sink after the first failure are counted as well.
        EXPECT_EQ(sink.callsAfterFailure(), 0) << "the writer went on after a failed write";
    }
}

// The missing folder must stop the build before the first row: no row is announced or listed as
// written, and the folder is not created to make the path work.
TEST(CompilationFailure, AnOutputFolderThatDoesNotExistWritesNothingAnywhere) {
    TempFolder temp;
    writeFile(temp.file("a.smc"), patternBytes(100, 1));
    const std::vector<RomEntry> entries = {makeEntry(temp.pathText(), "a.smc", "a")};
    const std::string output = temp.file("no-such-folder/Tolvik.ds.gba");
    int announced = 0;
    CompilationRequest r = requestFor(entries, output, "");
    r.onBlock = [&announced](int, const std::string&) { ++announced; };

    const CompilationResult result = writeCompilation(r);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Can't write to " + output + ": no such file or folder.");
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(result.rowsWritten.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.file("no-such-folder")));
}

// A body longer than a header's romSize can describe cannot go into an image. A sparse file
// makes one without using the disk.
TEST(CompilationFailure, ABodyTooLongForTheFormatFailsAndKeepsThePreviousImage) {
    TempFolder temp;
    const std::string huge = temp.file("huge.smc");
    // This is 3,221,225,472 bytes, above the 2,147,483,647 that a 32-bit signed romSize can hold.
    // The operand is 64 bits wide because the shift would overflow an int.
    if (!testkit::makeSparseFile(huge, uint64_t{3} << 30)) {
        GTEST_SKIP() << "this file system does not take a 3 GiB sparse file";
    }
    const Bytes previous = patternBytes(3000, 7);
    const std::string output = temp.file("Tolvik.ds.gba");
    writeFile(output, previous);
    const std::vector<RomEntry> entries = {makeEntry(temp.pathText(), "huge.smc", "huge")};

    const CompilationResult result = writeCompilation(requestFor(entries, output, ""));

    EXPECT_FALSE(result.ok);
    // Here the message names the ROM, since that is the file the user has to change, not the
    // output.
    EXPECT_EQ(result.message, huge + " is too big for a compilation image (at most 2 GiB).");
    EXPECT_EQ(readBytes(output), previous);
    // The exact set of names also rules out a temporary file left beside the old image.
    EXPECT_EQ(temp.names(), (std::set<std::string>{"Tolvik.ds.gba", "huge.smc"}));
}

#ifndef _WIN32  // fork, address-space limits and tmpfs mounts
// The allocation fails for real in a child process whose address space is capped.
TEST(CompilationFailure, ABodyThatCannotBeAllocatedIsReportedNotThrown) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#else
    // Valgrind's allocator ends the process instead of throwing when the cap is reached.
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) {
        GTEST_SKIP() << "under Valgrind, allocation failures do not throw";
    }
    TempFolder temp;
    const std::string rom = temp.file("big.smc");
    {
        const int fd = ::open(rom.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const bool sized = ::ftruncate(fd, off_t{1} << 30) == 0;
        ::close(fd);
        if (!sized) {
            GTEST_SKIP() << "this file system does not take a 1 GiB sparse file";
        }
    }
    const RomEntry entry = makeEntry(temp.pathText(), "big.smc", "big");

    // RLIMIT_AS applies to a whole process, so the cap is set in a child; in the test process it
    // would starve the tests that run later.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the size of the process in pages. The cap adds 256 MiB to
        // that size, which leaves room for small allocations but not for the 1 GiB body.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t cap =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(20);
        }
        // The exit code carries the result, because a failed expectation in the child would not
        // reach the parent's gtest state. 0 means OutOfMemory with nothing written to the sink, 11
        // an exception and 20 a cap that could not be set; otherwise it is 1 plus the outcome's
        // number.
        int code = 10;
        try {
            MemorySink sink;
            BodyBuffer buffer;
            // Read, then written, as a build does each row.
            const LoadedRom loaded = loadRom(romPath(entry), buffer);
            const BlockOutcome outcome = loaded.outcome == BlockOutcome::Written
                                             ? writeBlockFrom(entry, buffer, sink)
                                             : loaded.outcome;
            code =
                outcome == BlockOutcome::OutOfMemory && sink.size() == 0 ? 0 : 1 + static_cast<int>(outcome);
        } catch (...) {
            code = 11;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10+: an exception escaped; 1-5: the outcome was not OutOfMemory";
#endif
}

TEST(CompilationFailure, AFullDeviceFailsTheBuildAndKeepsThePreviousImage) {
    TempFolder temp;
    TmpfsMount mount(temp.file("small"), "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs root and a tmpfs mount";
    }
    // More than the 64 KiB device holds, whatever emulator image is built in.
    writeFile(temp.file("a.smc"), patternBytes(128 * 1024, 1));
    // The ROM lies outside the mount, where its 128 KiB would not fit. Only the output is on the
    // small device, and the 2,000 bytes of the previous image do fit there.
    const std::vector<RomEntry> entries = {makeEntry(temp.pathText(), "a.smc", "a")};
    const std::string output = temp.file("small/Tolvik.ds.gba");
    const Bytes previous = patternBytes(2000, 4);
    writeFile(output, previous);

    const CompilationResult result = writeCompilation(requestFor(entries, output, ""));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Can't write to " + output + ": the disk is full.");
    EXPECT_EQ(readBytes(output), previous);
    // The one entry is the previous image, so no unfinished output stays behind to fill the
    // device.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.file("small")), {}), 1);
}

TEST(CompilationFailure, AReadOnlyFolderFailsBeforeAnythingIsWritten) {
    TempFolder temp;
    TmpfsMount mount(temp.file("ro"), "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs root and a tmpfs mount";
    }
    writeFile(temp.file("a.smc"), patternBytes(100, 1));
    const std::vector<RomEntry> entries = {makeEntry(temp.pathText(), "a.smc", "a")};
    const std::string output = temp.file("ro/Tolvik.ds.gba");
    const Bytes previous = patternBytes(2000, 4);
    writeFile(output, previous);
    // This has to follow the writing of the previous image. A read-only mount stops root too,
    // which permission bits would not, and mounting needs root.
    ASSERT_TRUE(mount.remountReadOnly());
    const CompilationResult result = writeCompilation(requestFor(entries, output, ""));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Can't write to " + output + ": the device is read-only.");
    EXPECT_TRUE(result.rowsWritten.empty());
    EXPECT_EQ(readBytes(output), previous);
}
#endif

}  // namespace
}  // namespace tolvik
