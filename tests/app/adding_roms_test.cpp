// Adding ROMs: through the Add chooser and by dropping files on the list.

#include <cstring>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using AddingRoms = WindowTest;

TEST_F(AddingRoms, KnownGameTakesTheDatabaseRecordAndANewOneEntersIt) {
    const uint32_t knownCrc = rom("roms/whatever.smc", 65536, 1);
    const uint32_t newCrc = rom("roms/my_new_game.smc", 65536, 2);
    writeDatabase(
        {{.crc = knownCrc, .name = "Stored Name", .flags = 0x00120010, .scale = 100, .patch = "|10=FF"}});
    BuilderDialog& w = start();

    addFiles(folderOf("roms"), {"whatever.smc", "my_new_game.smc"});

    const fw::FileChooserRecord chooser = lastChooser();
    EXPECT_EQ(chooser.filters,
              (std::vector<std::pair<std::string, std::string>>{
                  {"SNES ROMs and patches (*.smc *.sfc *.swc *.fig *.zip *.bps *.ups *.ips)",
                   "*.smc;*.sfc;*.swc;*.fig;*.zip;*.bps;*.ups;*.ips"},
                  {"*.SMC", "*.SMC"},
                  {"*.*", "*.*"}}));
    EXPECT_EQ(chooser.title, "Add files...");
    EXPECT_EQ(chooser.initialDirectory, ".");
    EXPECT_EQ(chooser.fileName, "");
    EXPECT_EQ(chooser.defaultExtension, "");
    EXPECT_TRUE(chooser.multiSelect);
    EXPECT_TRUE(chooser.fileMustExist);
    EXPECT_FALSE(chooser.overwritePrompt);

    ASSERT_EQ(w.rowCount(), 2);
    EXPECT_EQ(rowText(0), "* Stored Name");
    EXPECT_EQ(recordAt(0).flags, 0x00120010u);
    EXPECT_EQ(recordAt(0).autoscrollScale, 100);
    EXPECT_EQ(rowText(1), "  my new game");
    EXPECT_EQ(recordAt(1).crc, newCrc);
    ASSERT_NE(stored(newCrc), nullptr);
    EXPECT_EQ(stored(newCrc)->nameView(), "my new game");
    // One chooser batch, one directory string.
    EXPECT_EQ(w.entryAt(0)->directory.get(), w.entryAt(1)->directory.get());

    EXPECT_EQ(w.sizeEstimate(), 377000 + 2 * (65536 + 68));
    EXPECT_EQ(w.GetDlgItemText(ids::kTotal), "496k");
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "Stored Name");
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("roms"));
}

TEST_F(AddingRoms, SameFileTwiceGivesTwoEqualRowsAndTheSecondSeesCommittedSettings) {
    rom("roms/game.smc", 4096, 1);
    BuilderDialog& w = start();

    addFiles(folderOf("roms"), {"game.smc", "game.smc"});
    ASSERT_EQ(w.rowCount(), 2);
    const GameRecord first = recordAt(0);
    const GameRecord second = recordAt(1);
    EXPECT_EQ(std::memcmp(static_cast<const GameHeaderFields*>(&first),
                          static_cast<const GameHeaderFields*>(&second), sizeof(GameHeaderFields)),
              0);

    // Sort commits the panel of row 0 into the database, where the next copy finds it.
    typeInto(ids::kScale, "77");
    click(ids::kSort);
    addFiles(folderOf("roms"), {"game.smc"});

    ASSERT_EQ(w.rowCount(), 3);
    EXPECT_EQ(recordAt(2).autoscrollScale, 77);
    EXPECT_EQ(recordAt(1).autoscrollScale, 0);
}

struct SizeCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const SizeCase& row, std::ostream* out) { *out << row.name; }
    std::size_t bodySize;
    bool copierHeader;
    int32_t headerSize;  // where the program is to find the body
    int64_t rise;
    int32_t romSize;
};

class AddedSize : public WindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AddedSize, RaisesTheEstimateByTheRoundedFileAndRemovalTakesBackTheBody) {
    const SizeCase& c = GetParam();
    const std::string bytes = romBytes(c.bodySize, 1, c.copierHeader);
    writeFile(folder.fileIn("roms/game.smc"), bytes);
    const uint32_t crc = crcOf(std::string_view(bytes).substr(static_cast<std::size_t>(c.headerSize)));
    BuilderDialog& w = start();

    addFiles(folderOf("roms"), {"game.smc"});
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.sizeEstimate(), 377000 + c.rise);
    EXPECT_EQ(recordAt(0).romSize, c.romSize);
    EXPECT_EQ(recordAt(0).crc, crc);
    EXPECT_EQ(w.entryAt(0)->headerSize, c.headerSize);

    click(ids::kRemove);
    EXPECT_EQ(w.sizeEstimate(), 377000 + c.rise - (c.romSize + 68));
}

INSTANTIATE_TEST_SUITE_P(Files, AddedSize,
                         ::testing::Values(SizeCase{"Plain1MiB", 1048576, false, 0, 1048644, 1048576},
                                           SizeCase{"CopierHeadered1MiB", 1048576, true, 512, 1049156,
                                                    1048576},
                                           SizeCase{"EmptyHasCrcZero", 0, false, 0, 68, 0},
                                           // 1001 bytes round to 1004, which leaves a copier header of 512.
                                           SizeCase{"OddLength", 1001, false, 512, 1004 + 68, 1004 - 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddingRoms, ToAListWithACurrentRowKeepsThatRow) {
    rom("roms/a.smc", 4096, 1);
    rom("roms/b.smc", 4096, 2);
    rom("roms/c.smc", 4096, 3);
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"a.smc", "b.smc"});
    clickRow(1);

    addFiles(folderOf("roms"), {"c.smc"});

    ASSERT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.entryAt(2)->fileName, "c.smc");
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 1);
    EXPECT_EQ(w.GetDlgItemText(ids::kFileName), "b.smc");
}

TEST_F(AddingRoms, CancelledChooserChangesNothing) {
    writeSettings("[config]\r\nromdir=/some/where\r\n");
    BuilderDialog& w = start();
    cancelChooser();

    click(ids::kAdd);

    EXPECT_EQ(lastChooser().initialDirectory, "/some/where");
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.sizeEstimate(), 377000);
    EXPECT_EQ(settingsValue("config", "romdir"), "/some/where");
}

TEST_F(AddingRoms, RemembersTheFolderWithoutATrailingSeparator) {
    rom("roms/game.smc", 4096, 1);
    BuilderDialog& w = start();

    addFiles(folderOf("roms/"), {"game.smc"});

    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(*w.entryAt(0)->directory, folderOf("roms"));
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("roms"));
    // The next chooser opens there.
    cancelChooser();
    click(ids::kAdd);
    EXPECT_EQ(lastChooser().initialDirectory, folderOf("roms"));
}

TEST_F(AddingRoms, FileThatDoesNotOpenIsNamedAndTheFolderStillRemembered) {
    rom("roms/real.smc", 4096, 1);
    BuilderDialog& w = start();

    ui.answerMessageBox();
    addFiles(folderOf("roms"), {"missing.smc", "real.smc"});

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "This could not be added:\n" + folderOf("roms") + kPathSeparator +
                                             "missing.smc: no such file or folder");
    EXPECT_EQ(ui.messageBoxes()[0].icon, fw::MessageIcon::Warning);
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.entryAt(0)->fileName, "real.smc");
    EXPECT_EQ(w.sizeEstimate(), 377000 + 4096 + 68);
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("roms"));
}

TEST_F(AddingRoms, ChoosersShareTheFilterIndex) {
    rom("roms/game.smc", 4096, 1);
    start();
    chooseFiles(folderOf("roms"), {"game.smc"}, /*filterChosen=*/2);
    click(ids::kAdd);
    cancelChooser();

    click(ids::kAdd);

    EXPECT_EQ(lastChooser().filterIndex, 2);
}

// The chooser names the root folder by an empty directory, and a drop from it splits off an empty
// one (their files are joined as "/name"); the folder remembered for the next Add is the root.
TEST_F(AddingRoms, AddingFromTheRootRemembersTheRoot) {
    // The root of the current drive on Windows.
    const std::string root(1, kPathSeparator);
    start();
    ui.answerMessageBox();  // the file is not there
    addFiles("", {"no-such-rom.smc"});
    EXPECT_EQ(settingsValue("config", "romdir"), root);
    cancelChooser();
    click(ids::kAdd);
    EXPECT_EQ(lastChooser().initialDirectory, root);

    writeSettings("[config]\r\nromdir=/elsewhere\r\n");
    ui.answerMessageBox();
    dropOnList({"/no-such-rom.smc"});
    EXPECT_EQ(settingsValue("config", "romdir"), root);
}

using DroppingRoms = WindowTest;

TEST_F(DroppingRoms, FilesOfOneFolderComeInDropOrder) {
    rom("drop/c.smc", 4096, 1);
    rom("drop/a.smc", 4096, 2);
    rom("drop/b.smc", 4096, 3);
    BuilderDialog& w = start();

    dropOnList({folderOf("drop/c.smc"), folderOf("drop/a.smc"), folderOf("drop/b.smc")});

    ASSERT_EQ(w.rowCount(), 3);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(w.entryAt(0)->directory.get(), w.entryAt(2)->directory.get());
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("drop"));
}

TEST_F(DroppingRoms, EachFileIsFoundInItsOwnFolder) {
    // Same name in both folders, different games: each row must be read from its own folder.
    const uint32_t firstCrc = rom("one/same.smc", 4096, 1, /*copierHeader=*/true);
    const uint32_t secondCrc = rom("two/same.smc", 4096, 2, /*copierHeader=*/true);
    rom("two/only_here.smc", 4096, 3);
    rom("loose.smc", 4096, 4);
    BuilderDialog& w = start();

    // A path without a folder adds no row; a folder adds its ROMs, by name.
    dropOnList({folderOf("one/same.smc"), folderOf("two/same.smc"), "loose.smc",
                folderOf("two/only_here.smc"), folderOf("two")});

    ASSERT_EQ(w.rowCount(), 5);
    EXPECT_EQ(recordAt(0).crc, firstCrc);
    EXPECT_EQ(recordAt(1).crc, secondCrc);
    EXPECT_EQ(w.entryAt(2)->fileName, "only_here.smc");
    EXPECT_EQ(*w.entryAt(1)->directory, folderOf("two"));
    EXPECT_EQ(w.entryAt(1)->directory.get(), w.entryAt(2)->directory.get());
    EXPECT_EQ(w.entryAt(3)->fileName, "only_here.smc");
    EXPECT_EQ(w.entryAt(4)->fileName, "same.smc");
    EXPECT_EQ(recordAt(4).crc, secondCrc);
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("one"));
}

// The drop is accepted at once; its files are read after it, from the queue, so the file manager
// that dragged them is not held up.
TEST_F(DroppingRoms, FilesAreReadOnlyAfterTheDropIsAccepted) {
    rom("drop/a.smc", 4096, 1);
    BuilderDialog& w = start();

    ASSERT_TRUE(test::drop(w, ids::kRomList, {folderOf("drop/a.smc")}));
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(settingsValue("config", "romdir"), "<missing>");

    test::processEvents();
    EXPECT_EQ(w.rowCount(), 1);
}

TEST_F(DroppingRoms, DropWithoutAnyFolderLeavesTheRememberedFolder) {
    writeSettings("[config]\r\nromdir=/some/where\r\n");
    rom("loose.smc", 4096, 1);
    BuilderDialog& w = start();

    dropOnList({"loose.smc"});

    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(settingsValue("config", "romdir"), "/some/where");
}

// On Linux a file name is bytes, and need not be UTF-8 (an old archive's "caf\xE9.smc" in Latin-1):
// the window hands the bytes from the toolkit to the file layer unchanged.
TEST_F(AddingRoms, AFileNameThatIsNotUtf8IsAddedByDropAndByTheRememberedList) {
    if (test::backend() == test::Backend::Win32) {
        GTEST_SKIP() << "Windows names files in UTF-16: a name is never bytes that are not UTF-8 there";
    }
    const std::string name = "caf\xE9.smc";
    const std::string path = folderOf("roms/" + name);
    rom("roms/" + name, 4096, 1, /*copierHeader=*/true);
    BuilderDialog& w = start();

    dropOnList({path});

    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.entryAt(0)->fileName, name);
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("roms"));
    EXPECT_TRUE(ui.messageBoxes().empty()) << "added, not refused";

    writeSettings("[romlist]\r\ncount=1\r\n0=" + path + "\r\n");
    BuilderDialog& again = start();
    ASSERT_EQ(again.rowCount(), 1);
    EXPECT_EQ(again.entryAt(0)->fileName, name);
}

}  // namespace
}  // namespace tolvik::testing
