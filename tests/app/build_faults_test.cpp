// "Save..." when the world changes under it: a device that fills up or turns read-only, ROMs
// removed or cut short after they were added, a database or settings file that cannot be written.
// Each time: the message the user gets (if any), and no earlier file lost.

#include <set>
#include <string>
#include <vector>

#include "tests/app/build_test_fixture.h"

namespace tolvik::buildtest {
namespace {

class SaveFaults : public SaveFixture {
  protected:
    // Everything but the image that a failed build must leave as it was.
    void putEarlierFiles() {
        writeFile(folder.file("quorvane.dat"), kDatabase);
        writeFile(folder.file("Tolvik.ini"), kSettings);
    }
    void expectEarlierFilesKept() const {
        EXPECT_EQ(readText(folder.file("quorvane.dat")), kDatabase);
        // Add stores its folder under "config"; the list's keys must be the old ones.
        const std::string settings = folder.file("Tolvik.ini");
        EXPECT_EQ(testkit::rememberedCount(settings), 0);
        EXPECT_EQ(testkit::rememberedPath(settings, 0), "/gone/old0.smc");
        EXPECT_EQ(testkit::rememberedPath(settings, 1), "/gone/old1.smc");
    }
    static std::vector<std::string> filesIn(const fs::path& directory) {
        const std::set<std::string> names = testkit::namesIn(directory);
        return {names.begin(), names.end()};
    }

    static constexpr const char* kDatabase = "0000ABCD|kept|0|0|0|0|0|0\r\n";
    // A count of 0, so that the start adds (and names as missing) none of the keys; a build that
    // wrongly wrote the list would change the count and the keys.
    static constexpr const char* kSettings =
        "[romlist]\r\ncount=0\r\n0=/gone/old0.smc\r\n1=/gone/old1.smc\r\n";
};

#ifndef _WIN32  // the full and read-only devices are tmpfs mounts, which only Linux has
// A device with room for far less than the image: the write fails part way.
TEST_F(SaveFaults, FullDeviceKeepsTheOldImageAndTheWindow) {
    const fs::path device = folder.path() / "device";
    TmpfsMount mount(device, "size=64k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    const std::string path = (device / "Tolvik.ds.gba").string();
    writeFile(path, "the old image");
    putEarlierFiles();
    putRom("game.smc", makeRom(0x10000, 11));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});

    ui.answerSave(path);
    ui.answerMessageBox();
    clickSave();

    expectOnlyMessage("Can't write to " + path + ": the disk is full.", "Tolvik", fw::MessageIcon::Error);
    expectCursorRestoredBeforeLastMessage();
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_EQ(readText(path), "the old image");
    EXPECT_EQ(filesIn(device), std::vector<std::string>{"Tolvik.ds.gba"}) << "a partial file was left behind";
    expectEarlierFilesKept();
}

// The folder turns read-only while the chooser is open, after the user could still write there.
TEST_F(SaveFaults, FolderReadOnlyAfterChoosingKeepsTheOldImage) {
    const fs::path device = folder.path() / "device";
    TmpfsMount mount(device, "size=8m");
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    const std::string path = (device / "Tolvik.ds.gba").string();
    writeFile(path, "the old image");
    putEarlierFiles();
    putRom("game.smc", makeRom(0x10000, 12));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});

    bool readOnly = false;
    ui.answerSaveAfter(path, [&] { readOnly = mount.remountReadOnly(); });
    ui.answerMessageBox();
    clickSave();
    ASSERT_TRUE(readOnly);

    expectOnlyMessage("Can't write to " + path + ": the device is read-only.", "Tolvik", fw::MessageIcon::Error);
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_EQ(readText(path), "the old image");
    expectEarlierFilesKept();
}
#endif

// Three rows, the second ROM deleted after Add: two blocks. The end message names the game left
// out and why, with the error icon, and the remembered list is the two rows written, in order, so
// the removed ROM does not come back at the next start (keys past the count are never read).
TEST_F(SaveFaults, RemovedRomIsLeftOutNamedAndNotRemembered) {
    const Bytes first = makeRom(0x10000, 13);
    const Bytes third = makeRom(0x10000, 15);
    const std::vector<std::string> paths = {putRom("a.smc", first), putRom("b.smc", makeRom(0x10000, 14)),
                                            putRom("c.smc", third)};
    writeFile(folder.file("Tolvik.ini"),
              "[romlist]\r\ncount=0\r\n0=/gone/old0.smc\r\n1=/gone/old1.smc\r\n"
              "2=/gone/old2.smc\r\n3=/gone/old3.smc\r\n");
    ASSERT_TRUE(openWindow());
    ASSERT_EQ(dialog->rowCount(), 0);
    addThroughChooser({"a.smc", "b.smc", "c.smc"});
    ASSERT_EQ(dialog->rowCount(), 3);
    fs::remove(paths[1]);

    saveTo(imagePath());

    expectOnlyMessage("The image " + imagePath() +
                          " holds 2 of 3 games.\nWritten: a, c\nb was left out: " + paths[1] +
                          ": no such file or folder." + testing::placeholderLine(folder.file("Tolvik.bin")),
                      "Tolvik", fw::MessageIcon::Error);
    EXPECT_TRUE(dialog->isEnded());
    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->count, 2);
    EXPECT_EQ(image->blocks[0].body, first);
    EXPECT_EQ(image->blocks[1].body, third);

    const std::string settings = folder.file("Tolvik.ini");
    EXPECT_EQ(testkit::rememberedCount(settings), 2);
    EXPECT_EQ(testkit::rememberedPath(settings, 0), paths[0]);
    EXPECT_EQ(testkit::rememberedPath(settings, 1), paths[2]);
    EXPECT_EQ(testkit::rememberedPath(settings, 2), "/gone/old2.smc");
}

// A first build into a fresh settings file: the count, then the rows written, in list order. The
// close that follows the build adds "savelist".
TEST_F(SaveFaults, RememberedKeysGoInAfterTheCountInRowOrder) {
    const std::vector<std::string> paths = {putRom("b.smc", makeRom(0x10000, 21)),
                                            putRom("a.smc", makeRom(0x10000, 22)),
                                            putRom("c.smc", makeRom(0x10000, 23))};
    ASSERT_TRUE(openWindow());
    addThroughChooser({"b.smc", "a.smc", "c.smc"});
    ASSERT_EQ(dialog->rowCount(), 3);
    fs::remove(paths[1]);

    saveTo(imagePath());

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].icon, fw::MessageIcon::Error);
    EXPECT_EQ(readText(folder.file("Tolvik.ini")),
              "[config]\r\nromdir=" + romFolder().string() +
                  "\r\nsavelist=1\r\n[romlist]\r\ncount=2\r\n0=" + paths[0] + "\r\n1=" + paths[2] + "\r\n");
}

// ROMs cut short after Add: the header's romSize is the body actually written, so the handheld
// still finds every block. One is cut below its copier header and gets an empty body.
TEST_F(SaveFaults, TruncatedRomsCarryTheBodyWritten) {
    const std::string plain = putRom("plain.smc", makeRom(0x10100, 16));
    const std::string headed = putRom("headed.smc", makeRom(0x10000, 17, {}, /*copierHeader=*/true));
    const Bytes after = makeRom(0x10100, 18);
    putRom("after.smc", after);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"plain.smc", "headed.smc", "after.smc"});
    ASSERT_EQ(dialog->rowCount(), 3);
    ASSERT_EQ(dialog->entryAt(0)->record.romSize, 0x10100);
    fs::resize_file(plain, 0x8001);
    fs::resize_file(headed, 100);
    const Bytes plainNow = readBytes(plain);

    saveTo(imagePath());

    expectDone();
    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->count, 3);
    EXPECT_EQ(image->blocks[0].romSize, 0x8004);
    EXPECT_EQ(image->blocks[0].body, expectedBody(plainNow, 0));
    EXPECT_EQ(image->blocks[1].romSize, 0);
    EXPECT_EQ(image->blocks[2].body, after);
}

// A ROM grown past what a header's romSize can hold after it was added (the estimate knew it small):
// the user is told which file is too big, and nothing is written anywhere.
TEST_F(SaveFaults, ARomTooBigForTheImageIsNamedAndNothingIsWritten) {
    putEarlierFiles();
    const std::string huge = putRom("huge.smc", makeRom(0x10000, 24));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"huge.smc"});
    std::error_code grown;
    fs::resize_file(huge, std::uintmax_t{3} << 30, grown);  // sparse: no disk used
    if (grown) {
        GTEST_SKIP() << "this file system does not take a 3 GiB sparse file";
    }
    writeFile(imagePath(), "the old image");

    ui.answerSave(imagePath());
    ui.answerMessageBox();
    clickSave();

    expectOnlyMessage(huge + " is too big for a compilation image (at most 2 GiB).", "Tolvik",
                      fw::MessageIcon::Error);
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_EQ(readText(imagePath()), "the old image");
    expectEarlierFilesKept();
}

// The image is good, so the build ends; the database keeps what it was (a folder here), and the
// end message says it was not written, and why, with the error icon.
TEST_F(SaveFaults, UnwritableDatabaseIsNamedInTheEndMessage) {
    fs::create_directories(folder.path() / "quorvane.dat");
    writeFile(folder.path() / "quorvane.dat" / "inside", "kept");
    putRom("game.smc", makeRom(0x10000, 19));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});

    saveTo(imagePath());

    expectOnlyMessage("The image " + imagePath() + " holds 1 of 1 game.\nWritten: game\nThe game database " +
                          folder.file("quorvane.dat") +
                          " was not written: it is a folder. The games of this run are not saved in it." +
                          testing::placeholderLine(folder.file("Tolvik.bin")),
                      "Tolvik", fw::MessageIcon::Error);
    EXPECT_TRUE(dialog->isEnded());
    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->count, 1);
    ASSERT_TRUE(fs::is_directory(folder.path() / "quorvane.dat"));
    EXPECT_EQ(filesIn(folder.path() / "quorvane.dat"), std::vector<std::string>{"inside"});
    EXPECT_EQ(readText(folder.path() / "quorvane.dat" / "inside"), "kept");
}

// A settings file that cannot be written (a folder of that name): the list is not remembered, the
// build goes on, the folder stays as it was, and the end message says so.
TEST_F(SaveFaults, UnwritableSettingsFileStillBuildsAndIsNamed) {
    fs::create_directories(folder.path() / "Tolvik.ini");
    putRom("game.smc", makeRom(0x10000, 20));
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(dialog->IsDlgButtonChecked(ids::kRememberList));
    addThroughChooser({"game.smc"});

    saveTo(imagePath());

    expectOnlyMessage("The image " + imagePath() +
                          " holds 1 of 1 game.\nWritten: game\nThe list was not "
                          "remembered: the settings file " +
                          folder.file("Tolvik.ini") + " could not be written (it is a folder)." +
                          testing::placeholderLine(folder.file("Tolvik.bin")),
                      "Tolvik", fw::MessageIcon::Error);
    EXPECT_TRUE(dialog->isEnded());
    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->count, 1);
    EXPECT_TRUE(fs::exists(folder.file("quorvane.dat")));
    ASSERT_TRUE(fs::is_directory(folder.path() / "Tolvik.ini"));
    EXPECT_TRUE(filesIn(folder.path() / "Tolvik.ini").empty());
}

}  // namespace
}  // namespace tolvik::buildtest
