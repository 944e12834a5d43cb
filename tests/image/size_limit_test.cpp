// The 32 MiB bound: the list's estimate with the emulator image that will really be written, and
// the image itself, which never goes out larger than the bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/compilation.h"
#include "image/emulator_image.h"
#include "image_test_support.h"

namespace tolvik {
namespace {

using namespace test;

struct LimitCase {
    const char* what;
    int64_t estimate;
    std::optional<uint64_t> tolvikBin;  // none: no file, the built-in image
    const char* expected;               // "": builds; "names": the message names Tolvik.bin
};

TEST(SizeLimit, CountsTheEmulatorImageThatIsWritten) {
    const int64_t builtin = static_cast<int64_t>(builtinEmulatorImage().size());
    const uint64_t larger = static_cast<uint64_t>(kEstimatedEmulatorImage) + 1;  // rounds up to +4
    const std::vector<LimitCase> cases = {
        {"built-in, 4 below", kSizeLimit - 4, std::nullopt, ""},
        {"built-in, at the bound", kSizeLimit, std::nullopt, kSizeLimitMessage},
        {"larger file, 8 below", kSizeLimit - 8, larger, ""},
        {"larger file, 4 below", kSizeLimit - 4, larger, kSizeLimitMessage},
        {"smaller file gives nothing back", kSizeLimit, 1000, kSizeLimitMessage},
        {"empty file", kSizeLimit - 4, 0, ""},
        {"a file of 40 MiB", kStartingEstimate, uint64_t{40} << 20, "names"},
        {"a file of 3 GiB", kStartingEstimate, uint64_t{3} << 30, "names"},
    };
    ASSERT_GE(builtin, 0);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string bin = folder.file(kEmulatorImageFileName);
        if (c.tolvikBin && !testkit::makeSparseFile(bin, *c.tolvikBin)) {
            GTEST_SKIP() << "this file system does not take a sparse file of " << *c.tolvikBin << " bytes";
        }
        // A packager's built-in image larger than the one the estimate allows for moves the bound.
        const int64_t estimate =
            c.estimate - (c.tolvikBin ? 0 : std::max<int64_t>(builtin - kEstimatedEmulatorImage, 0));
        const std::string problem = sizeLimitProblem(estimate, bin);
        if (std::string(c.expected) == "names") {
            EXPECT_NE(problem.find(bin), std::string::npos) << problem;
            EXPECT_NE(problem.find(std::to_string(*c.tolvikBin)), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, c.expected);
        }
    }
}

TEST(SizeLimit, AFolderOfThatNameIsNoEmulatorImage) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file(kEmulatorImageFileName));
    EXPECT_EQ(sizeLimitProblem(kStartingEstimate, folder.file(kEmulatorImageFileName)), "");
}

// Without the check before it (a ROM grew after it was added, or the caller made none), an image
// over the bound is still never put in place.
TEST(SizeLimit, AnImageOverTheBoundIsNotPutInPlace) {
    TempFolder temp;
    if (!testkit::makeSparseFile(temp.file("grown.smc"), static_cast<uint64_t>(kSizeLimit))) {
        GTEST_SKIP() << "this file system does not take a sparse file";
    }
    const std::vector<RomEntry> entries = {makeEntry(temp.path(), "grown.smc", "grown")};
    const std::string output = temp.file("Tolvik.ds.gba");
    const Bytes previous = patternBytes(100, 3);
    writeFile(output, previous);

    const CompilationResult result = writeCompilation(requestFor(entries, output, ""));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, kSizeLimitMessage);
    EXPECT_EQ(readBytes(output), previous);
    EXPECT_EQ(temp.names(), (std::set<std::string>{"Tolvik.ds.gba", "grown.smc"}));
}

TEST(SizeLimit, AnEmulatorImageTooLargeToCopyIsNamed) {
    TempFolder temp;
    const std::string bin = temp.file(kEmulatorImageFileName);
    if (!testkit::makeSparseFile(bin, uint64_t{3} << 30)) {
        GTEST_SKIP() << "this file system does not take a 3 GiB sparse file";
    }
    writeFile(temp.file("a.smc"), patternBytes(64, 1));
    const std::vector<RomEntry> entries = {makeEntry(temp.path(), "a.smc", "a")};
    const std::string output = temp.file("Tolvik.ds.gba");

    const CompilationResult result = writeCompilation(requestFor(entries, output, bin));

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(bin), std::string::npos) << result.message;
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace tolvik
