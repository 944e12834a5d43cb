// The build against devices that fail: a full one and a read-only one (small tmpfs mounts, so
// these run only as root), and a database path that is a folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli_test_support.h"
#include "tests/common/tmpfs_mount.h"

namespace tolvik::cli::test {
namespace {

// A 64 KiB tmpfs on a folder of the test's temporary folder, unmounted at the end.
class SmallDevice : public testkit::TmpfsMount {
  public:
    // The mount lives as long as the object. In the tests it is a local while the temporary folder
    // belongs to the fixture, so the device is unmounted before that folder is removed.
    explicit SmallDevice(const std::filesystem::path& where) : TmpfsMount(where, "size=64k") {}
    // Writes a filler file until no byte more fits.
    void fill() {
        std::string chunk(4096, 'F');
        FILE* filler = std::fopen((path() / "filler").c_str(), "wb");
        // A failed ASSERT returns from fill() only; the test that called it goes on and fails
        // later as well.
        ASSERT_NE(filler, nullptr);
        // fwrite may only copy into the stream's buffer, so the flush is what makes the device
        // refuse a chunk. Either call coming up short ends the loop.
        while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    // Sorted, because the names pass through a set; a test can compare the whole list with one
    // vector.
    std::vector<std::string> names() const {
        const std::set<std::string> found = testkit::namesIn(path());
        return {found.begin(), found.end()};
    }
};

// The ROM and the usual database lie in the temporary folder, outside the small device, so only
// the file that a test puts on the device meets the fault.
class BuildFaults : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("game.smc"), makeRom({4096, false, 7, {}}));
        writeFile(dir.file("quorvane.dat"), database);
    }

    TempFolder dir;
    const std::string database = "0A1B2C3D|Demo Quest|3|0|0|0|64|0\r\n";
    const std::string earlierImage = "an earlier image";
};

TEST_F(BuildFaults, OutputOnAFullDeviceKeepsTheEarlierImage) {
    SmallDevice device(dir.path() / "full");
    if (!device.mounted()) {
        GTEST_SKIP() << "needs root and tmpfs";
    }
    // Written after the mount: a file put into the folder before it would be hidden under the
    // device.
    writeFile(dir.file("full/out.gba"), earlierImage);
    // The built-in emulator image alone is far larger than the 64 KiB device.
    const CommandRun run = runCli({"build", "--output", "full/out.gba", "game.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Compared whole, so a build that wrote no image may not print its note about the placeholder
    // emulator either.
    EXPECT_EQ(run.err,
              "tolvik-cli build: Can't write to " + dir.file("full/out.gba") + ": the disk is full.\n");
    EXPECT_EQ(readFile(dir.file("full/out.gba")), earlierImage);
    EXPECT_EQ(device.names(), std::vector<std::string>{"out.gba"}) << "no temporary file is left behind";
    // The game of a failed build is not added to the database, which stays the same byte for byte.
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);
}

TEST_F(BuildFaults, OutputInAReadOnlyFolderKeepsTheEarlierImage) {
    SmallDevice device(dir.path() / "ro");
    if (!device.mounted()) {
        GTEST_SKIP() << "needs root and tmpfs";
    }
    writeFile(dir.file("ro/out.gba"), earlierImage);
    // Only now, since the earlier image could not be put there once the device refuses writes.
    ASSERT_TRUE(device.remountReadOnly());
    const CommandRun run = runCli({"build", "--output", "ro/out.gba", "game.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tolvik-cli build: Can't write to " + dir.file("ro/out.gba") + ": the device is read-only.\n");
    EXPECT_EQ(readFile(dir.file("ro/out.gba")), earlierImage);
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);
}

// Here the image goes to its default name in the temporary folder and succeeds; only the database
// lies on the full device. The run still ends with status 1, so that a script notices the games
// that were not saved.
TEST_F(BuildFaults, DatabaseOnAFullDeviceKeepsItsOldFileAndFails) {
    SmallDevice device(dir.path() / "dbdev");
    if (!device.mounted()) {
        GTEST_SKIP() << "needs root and tmpfs";
    }
    writeFile(dir.file("dbdev/quorvane.dat"), database);
    // After the database is in place, or there would be no room left for it.
    device.fill();
    const CommandRun run = runCli({"build", "--database", "dbdev/quorvane.dat", "game.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Wrote 1 game"), std::string::npos) << run.out;
    // The folder has no Tolvik.bin, so the image that was written holds the placeholder and the
    // build warns of it. That line is dropped, and the rest must match exactly.
    EXPECT_EQ(withoutPlaceholderNote(run.err),
              "tolvik-cli build: The game database " + dir.file("dbdev/quorvane.dat") +
                  " was not written: the disk is full. The games of this run "
                  "are not saved in it.\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
    EXPECT_EQ(readFile(dir.file("dbdev/quorvane.dat")), database) << "the old database is whole";
}

}  // namespace
}  // namespace tolvik::cli::test
