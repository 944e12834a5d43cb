// Builds that meet: two at once on one database keep each other's new games, and a build that is
// interrupted or killed leaves no temporary file for the next one to find.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli_test_support.h"
#include "process_run.h"
#include "safety_cases.h"

namespace tolvik::cli::test {
namespace {

// Races are not made to happen on purpose; repeated, two builds started together overlap in most
// rounds, and without the lock and the merge a round that overlaps loses one build's game.
TEST(ConcurrentBuilds, TwoBuildsOnOneDatabaseKeepBothNewGames) {
    constexpr int kRounds = 8;
    TempFolder folder;
    TempFolder capture;
    const std::string romA = makeRom({0x40000, false, 11, {}});
    const std::string romB = makeRom({0x40000, false, 12, {}});
    writeFile(folder.file("a.smc"), romA);
    writeFile(folder.file("b.smc"), romB);
    const std::string crcA = hex8(referenceCrc(romA));
    const std::string crcB = hex8(referenceCrc(romB));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(folder.file("quorvane.dat"), "0000ABCD|Kept|0|0|0|0|0|0\r\n");
        const pid_t first = startExecutable({"build", "--output", "a.gba", "a.smc"}, folder.pathText(),
                                            capture.file("out-a"), capture.file("err-a"));
        const pid_t second = startExecutable({"build", "--output", "b.gba", "b.smc"}, folder.pathText(),
                                             capture.file("out-b"), capture.file("err-b"));
        ASSERT_EQ(waitForExit(first), 0) << readFile(capture.file("err-a")).value_or("");
        ASSERT_EQ(waitForExit(second), 0) << readFile(capture.file("err-b")).value_or("");
        const std::string database = readFile(folder.file("quorvane.dat")).value_or("");
        EXPECT_NE(database.find(crcA + "|a|"), std::string::npos) << database;
        EXPECT_NE(database.find(crcB + "|b|"), std::string::npos) << database;
        EXPECT_NE(database.find("0000ABCD|Kept|"), std::string::npos) << database;
    }
}

// A ROM large enough that the build is still writing when the signal comes in most rounds.
TEST(InterruptedBuild, LeavesNoTemporaryFileBehind) {
    TempFolder folder;
    TempFolder capture;
    writeFile(folder.file("big.smc"), makeRom({0x1000000, false, 5, {}}));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (const int delayMs : {5, 20, 40}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
            const pid_t build = startExecutable({"build", "big.smc"}, folder.pathText(), capture.file("out"),
                                                capture.file("err"));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(build, signal);
            waitForExit(build);
            EXPECT_EQ(leftovers(folder), std::set<std::string>{});
        }
    }
    // And the next build finds nothing in its way and leaves nothing either.
    const ProcessRun good = runExecutableIn({"build", "big.smc"}, folder.pathText(), capture);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(leftovers(folder), std::set<std::string>{});
}

}  // namespace
}  // namespace tolvik::cli::test
