// "Save...": the image, the database and the remembered list a build leaves on disk, and the
// cases where it refuses or fails before anything is written.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/build_test_fixture.h"

namespace tolvik::buildtest {
namespace {

std::string databaseLine(uint32_t crc, const std::string& name, uint32_t flags, uint32_t evenMore,
                         uint32_t address, uint32_t address2, uint32_t scale, uint32_t offset,
                         const std::string& patch = {}) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "|%X|%X|%X|%X|%X|%X", flags, evenMore, address, address2, scale,
                  offset);
    char crcText[16];
    std::snprintf(crcText, sizeof crcText, "%08X", crc);
    return crcText + ("|" + name) + numbers + patch;
}

uint32_t bodyCrc(const Bytes& file, std::size_t headerSize) {
    return referenceCrc(file.data() + headerSize, file.size() - headerSize);
}

Bytes nameField(const std::string& name) {
    Bytes field(name.begin(), name.end());
    field.resize(32, 0);
    return field;
}

class SaveFromWindow : public SaveFixture {};

// A remembered list of three: a new game of 4n + 2 bytes whose scale is edited in the panel, a new
// game with a copier header, and a known game whose patch text is stored in lower case.
TEST_F(SaveFromWindow, WritesImageDatabaseAndRememberedListThenCloses) {
    const Bytes first = makeRom(0x10002, 1, {.mode21 = false, .sramSize = 3, .destination = 2});
    const Bytes second = makeRom(0x10000, 2, {.mode21 = true}, /*copierHeader=*/true);
    const Bytes known = makeRom(0x10100, 3);
    const uint32_t knownCrc = bodyCrc(known, 0);
    const std::vector<std::string> paths = {putRom("first_game.smc", first), putRom("Second.smc", second),
                                            putRom("known.smc", known)};
    writeFile(folder.file("quorvane.dat"), "0000ABCD|zeta other|0|0|0|0|0|0\n" +
                                               databaseLine(knownCrc, "Known game", 0x120010, 0, 0x8000, 0,
                                                            100, 0xFFFFFFFB, "|10=ab,20=cd") +
                                               "\n");
    // No "savelist": the close request has to store it.
    writeFile(folder.file("Tolvik.ini"),
              "[romlist]\r\ncount=3\r\n0=" + paths[0] + "\r\n1=" + paths[1] + "\r\n2=" + paths[2] + "\r\n");

    ASSERT_TRUE(openWindow());
    ASSERT_EQ(dialog->rowCount(), 3);
    // Row 0 is shown; the edit reaches the image only if the build commits the panel first.
    test::typeText(*dialog, ids::kScale, "50");
    saveTo(imagePath());

    expectDone();
    expectCursorRestoredBeforeLastMessage();
    EXPECT_TRUE(dialog->isEnded());

    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->emulator, builtinEmulatorBytes());
    ASSERT_EQ(image->count, 3);

    const WalkedBlock& a = image->blocks[0];
    EXPECT_EQ(a.nameField, nameField("FIRST GAME"));
    EXPECT_EQ(a.romSize, 0x10004);
    EXPECT_EQ(a.crc, bodyCrc(first, 0));
    EXPECT_EQ(a.flags, FLAG_PAL | FLAG_SRAM);
    EXPECT_EQ(a.scale, 128);
    EXPECT_EQ(a.body, expectedBody(first, 0));

    const WalkedBlock& b = image->blocks[1];
    EXPECT_EQ(b.nameField, nameField("SECOND"));
    EXPECT_EQ(b.romSize, 0x10000);
    EXPECT_EQ(b.crc, bodyCrc(second, 512));
    EXPECT_EQ(b.flags, FLAG_MODE21);
    EXPECT_EQ(b.body, expectedBody(second, 512));

    const WalkedBlock& c = image->blocks[2];
    EXPECT_EQ(c.nameField, nameField("KNOWN GAME"));
    EXPECT_EQ(c.crc, knownCrc);
    EXPECT_EQ(c.flags, 0x120010u);
    EXPECT_EQ(c.address, 0x8000u);
    EXPECT_EQ(c.scale, 256);
    EXPECT_EQ(c.offset, -5);
    Bytes patched = expectedBody(known, 0);
    patched[0x10] = 0xAB;
    patched[0x20] = 0xCD;
    EXPECT_EQ(c.body, patched);

    // New games added, the edit committed, the patch upper case, sorted by name, CR LF.
    EXPECT_EQ(
        readText(folder.file("quorvane.dat")),
        databaseLine(bodyCrc(first, 0), "first game", 6, 0, 0, 0, 50, 0) + "\r\n" +
            databaseLine(knownCrc, "Known game", 0x120010, 0, 0x8000, 0, 100, 0xFFFFFFFB, "|10=AB,20=CD") +
            "\r\n" + databaseLine(bodyCrc(second, 512), "Second", 1, 0, 0, 0, 0, 0) + "\r\n" +
            "0000ABCD|zeta other|0|0|0|0|0|0\r\n");

    const std::string settings = folder.file("Tolvik.ini");
    EXPECT_EQ(testkit::rememberedCount(settings), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(testkit::rememberedPath(settings, i), paths[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(testkit::profileValue(settings, "config", "savelist", "<missing>"), "1");
}

// The output chooser shares its record with Add: its own fields are set each time, the "*.*" the
// user picked in Add (the third there) stays picked (the second here). Cancelling it writes nothing
// and keeps the window.
TEST_F(SaveFromWindow, ChooserSettingsAndCancel) {
    putRom("game.smc", makeRom(0x10000, 4));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"}, /*filter=*/3);
    ASSERT_EQ(dialog->rowCount(), 1);

    ui.cancelSave();
    clickSave();

    ASSERT_EQ(ui.saveCalls().size(), 1u);
    const fw::FileChooserRecord& record = ui.saveCalls()[0].record;
    EXPECT_EQ(record.fileName, "Tolvik.ds.gba");
    const std::vector<std::pair<std::string, std::string>> filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    EXPECT_EQ(record.filters, filters);
    EXPECT_EQ(record.defaultExtension, "GBA");
    EXPECT_EQ(record.initialDirectory, folder.path().string());
    EXPECT_EQ(record.title, "");
    EXPECT_FALSE(record.overwritePrompt);
    EXPECT_FALSE(record.multiSelect);
    EXPECT_FALSE(record.fileMustExist);
    EXPECT_EQ(record.filterIndex, 2);

    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_FALSE(fs::exists(imagePath()));
    EXPECT_FALSE(fs::exists(folder.file("quorvane.dat")));
    EXPECT_EQ(testkit::rememberedCount(folder.file("Tolvik.ini")), 0);
}

// "Save..." commits the panel before the chooser opens; cancelling the chooser keeps that commit in
// the row and in the database held in memory, and writes no file.
TEST_F(SaveFromWindow, ACommitBeforeACancelledChooserStaysInMemoryOnly) {
    const Bytes rom = makeRom(0x10000, 6);
    putRom("game.smc", rom);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});
    test::typeText(*dialog, ids::kScale, "55");

    ui.cancelSave();
    clickSave();

    ASSERT_EQ(ui.saveCalls().size(), 1u);
    EXPECT_EQ(dialog->entryAt(0)->record.autoscrollScale, 55);
    const GameRecord* stored = findGameRecord(database, bodyCrc(rom, 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->autoscrollScale, 55);
    EXPECT_EQ(dialog->GetDlgItemText(ids::kScale), "55");
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_FALSE(fs::exists(folder.file("quorvane.dat")));
    EXPECT_FALSE(fs::exists(imagePath()));
}

// A name beyond ASCII, pasted into the panel: stored as UTF-8 in the database file, the same bytes
// in the image's header (only a to z are upper-cased), and shown again at the next start.
TEST_F(SaveFromWindow, ANameBeyondAsciiGoesThroughTheDatabaseTheImageAndTheNextStart) {
    const Bytes rom = makeRom(0x10000, 7);
    putRom("game.smc", rom);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});
    const std::string name = "Caf\xC3\xA9 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // "Café ゲーム"
    test::keyClick(*dialog, ids::kName, test::Key::A, test::Modifier::Control);
    test::pasteText(*dialog, ids::kName, name);

    saveTo(imagePath());  // the click on "Save..." takes the focus: the name is stored first

    expectDone();
    const auto image = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->count, 1);
    EXPECT_EQ(image->blocks[0].name(), "CAF\xC3\xA9 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
    EXPECT_EQ(readText(folder.file("quorvane.dat")),
              databaseLine(bodyCrc(rom, 0), name, dialog->entryAt(0)->record.flags, 0, 0, 0, 0, 0) + "\r\n");

    database = GameDatabase();
    ASSERT_TRUE(openWindow());
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->GetDlgItemText(ids::kName), name);
    EXPECT_EQ(dialog->ListGetText(ids::kRomList, 0), "  " + name);
}

TEST_F(SaveFromWindow, EmptyListDoesNothing) {
    putRom("game.smc", makeRom(0x10000, 5));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});
    test::click(*dialog, ids::kRemove);
    ASSERT_EQ(dialog->rowCount(), 0);
    const std::string settingsBefore = readText(folder.file("Tolvik.ini"));
    const int waitsBefore = ui.waitCursorBegins();  // the Add's own

    // "Save..." is disabled with no row; the command itself must do nothing either.
    test::click(*dialog, ids::kSave);
    fw::MessageEvent save;
    save.message = fw::Message::Command;
    save.code = fw::BN_CLICKED;
    save.controlId = ids::kSave;
    dialog->SendMessage(save);
    test::processEvents();

    EXPECT_TRUE(ui.saveCalls().empty());
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.waitCursorBegins(), waitsBefore);
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_FALSE(fs::exists(imagePath()));
    EXPECT_FALSE(fs::exists(folder.file("quorvane.dat")));
    EXPECT_EQ(readText(folder.file("Tolvik.ini")), settingsBefore);
}

// The estimate only moves in steps of 4 (every term is a multiple of 4), so the largest value below
// the limit the list can reach is 4 below it. One ROM, sparse, sized to land on the value.
struct LimitCase {
    const char* name;
    int64_t estimate;
    bool builds;
    int64_t tolvikBinBeyond = -1;  // a "Tolvik.bin" this much larger than the built-in image; -1: none
    friend void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }
};

class SaveSizeLimit : public SaveFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SaveSizeLimit, RefusesAtThirtyTwoMegabytes) {
    const LimitCase& row = GetParam();
    const std::string rom = romPathOf("big.smc");
    fs::create_directories(romFolder());
    writeFile(rom, "");
    fs::resize_file(rom, static_cast<uintmax_t>(row.estimate - kStartingEstimate - kRecordCost));
    ASSERT_TRUE(openWindow());
    addThroughChooser({"big.smc"});
    ASSERT_EQ(dialog->sizeEstimate(), row.estimate);
    std::size_t emulatorSize = builtinEmulatorBytes().size();
    if (row.tolvikBinBeyond >= 0) {
        emulatorSize = static_cast<std::size_t>(kEstimatedEmulatorImage + row.tolvikBinBeyond);
        writeFile(folder.file("Tolvik.bin"), Bytes(emulatorSize, 0xEE));
    }

    if (row.builds) {
        saveTo(imagePath());
        expectDone();
        EXPECT_TRUE(dialog->isEnded());
        const auto image = walkImage(readBytes(imagePath()), emulatorSize);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->count, 1);
    } else {
        ui.answerMessageBox();
        clickSave();
        expectOnlyMessage("32MB size limit exceeded.\n(remove some games)", "Oh no!", fw::MessageIcon::Error);
        EXPECT_TRUE(ui.saveCalls().empty());
        EXPECT_FALSE(dialog->isEnded());
        EXPECT_FALSE(fs::exists(imagePath()));
        EXPECT_FALSE(fs::exists(folder.file("quorvane.dat")));
    }
}

INSTANTIATE_TEST_SUITE_P(Estimate, SaveSizeLimit,
                         ::testing::Values(LimitCase{"LargestBelowLimitBuilds", kSizeLimit - 4, true},
                                           LimitCase{"AtLimitRefuses", kSizeLimit, false},
                                           // The bytes a larger Tolvik.bin adds count against the bound.
                                           LimitCase{"LargerEmulatorImageFits", kSizeLimit - 8, true, 4},
                                           LimitCase{"LargerEmulatorImageRefuses", kSizeLimit - 4, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFromWindow, UnwritablePathSaysSoAndWritesNothing) {
    putRom("game.smc", makeRom(0x10000, 6));
    const std::string database = "0000ABCD|kept|0|0|0|0|0|0\r\n";
    writeFile(folder.file("quorvane.dat"), database);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});
    const std::string settingsBefore = readText(folder.file("Tolvik.ini"));

    const std::string path = folder.file("no such folder/Tolvik.ds.gba");
    ui.answerSave(path);
    ui.answerMessageBox();
    clickSave();

    expectOnlyMessage("Can't write to " + path + ": no such file or folder.", "Tolvik", fw::MessageIcon::Error);
    expectCursorRestoredBeforeLastMessage();
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readText(folder.file("quorvane.dat")), database);
    EXPECT_EQ(readText(folder.file("Tolvik.ini")), settingsBefore);
}

TEST_F(SaveFromWindow, RememberListOffLeavesSettingsFileAlone) {
    putRom("game.smc", makeRom(0x10000, 7));
    writeFile(folder.file("Tolvik.ini"),
              "; kept as it is\r\n[config]\r\nsavelist=0\r\n[romlist]\r\ncount=1\r\n"
              "0=/gone/old.smc\r\n");
    ASSERT_TRUE(openWindow());
    ASSERT_FALSE(dialog->IsDlgButtonChecked(ids::kRememberList));
    addThroughChooser({"game.smc"});
    // Add stores its folder; from here on only the build and the close could touch the file, and the
    // close stores the "savelist" it already holds.
    const std::string before = readText(folder.file("Tolvik.ini"));

    saveTo(imagePath());

    expectDone();
    EXPECT_TRUE(dialog->isEnded());
    EXPECT_TRUE(fs::exists(imagePath()));
    EXPECT_EQ(readText(folder.file("Tolvik.ini")), before);
}

// The emulator image comes first: Tolvik.bin when there is one, zero-filled to a multiple of 4,
// else the built-in one. Each case writes over an earlier image without asking.
struct EmulatorCase {
    const char* name;
    std::optional<Bytes> tolvikBin;
    Bytes expected;  // empty: the built-in image
    friend void PrintTo(const EmulatorCase& row, std::ostream* out) { *out << row.name; }
};

class SaveEmulatorImage : public SaveFixture, public ::testing::WithParamInterface<EmulatorCase> {};

TEST_P(SaveEmulatorImage, StartsTheImageAndReplacesAnOldOne) {
    const EmulatorCase& row = GetParam();
    if (row.tolvikBin) {
        writeFile(folder.file("Tolvik.bin"), *row.tolvikBin);
    }
    writeFile(imagePath(), "an older image");
    const Bytes rom = makeRom(0x10000, 8);
    putRom("game.smc", rom);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});

    saveTo(imagePath());

    expectDone();
    const Bytes expected = row.tolvikBin ? row.expected : builtinEmulatorBytes();
    const auto image = walkImage(readBytes(imagePath()), expected.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->emulator, expected);
    ASSERT_EQ(image->count, 1);
    EXPECT_EQ(image->blocks[0].body, rom);
}

INSTANTIATE_TEST_SUITE_P(TolvikBin, SaveEmulatorImage,
                         ::testing::Values(EmulatorCase{"Absent", std::nullopt, {}},
                                           EmulatorCase{"OfFourNPlusOneBytes",
                                                        Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                        Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
                                           EmulatorCase{"Empty", Bytes{}, Bytes{}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvik::buildtest
