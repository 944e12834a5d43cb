// The window and the files it must not destroy: the image is never written over one of the build's
// inputs, a database it could not read is never saved over, and sizes too large for the header's
// 32 bits still come and go exactly.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/app/build_test_fixture.h"
#ifndef _WIN32  // a child that drops root's rights: POSIX only
#include "tests/common/child_process.h"
#endif

namespace tolvik::buildtest {
namespace {

class WindowDataSafety : public SaveFixture {};

struct UnreadableCase {
    const char* name;
    std::string bytes;  // the file's bytes; "fifo" for a FIFO
    friend void PrintTo(const UnreadableCase& row, std::ostream* out) { *out << row.name; }
};

class UnreadableDatabase : public WindowDataSafety, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableDatabase, IsToldOnceAndLeftAsItIs) {
    const UnreadableCase& c = GetParam();
    const std::string database = folder.file("quorvane.dat");
    if (c.bytes == "fifo") {
#ifdef _WIN32
        GTEST_SKIP() << "Windows file systems have no FIFOs";
#else
        ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
#endif
    } else {
        writeFile(database, c.bytes);
    }
    putRom("game.smc", makeRom(0x10000, 31));
    ui.answerMessageBox();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(openWindow());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find(database), std::string::npos) << ui.messageBoxes()[0].text;
    EXPECT_EQ(ui.messageBoxes()[0].icon, fw::MessageIcon::Warning);
    EXPECT_EQ(ui.messageBoxes()[0].caption, "Tolvik") << "named as the window is, not by the program file";

    addThroughChooser({"game.smc"});
    saveTo(imagePath());

    // Told at the start, and at the end among what was not written.
    ASSERT_EQ(ui.messageBoxes().size(), 2u);
    EXPECT_EQ(
        ui.messageBoxes()[1].text,
        "The image " + imagePath() + " holds 1 of 1 game.\nWritten: game\nThe game database " + database +
            " was not written, as it could not be read at the start: the games of this run are not saved in "
            "it." +
            testing::placeholderLine(folder.file("Tolvik.bin")));
    EXPECT_TRUE(fs::exists(imagePath()));
    if (c.bytes == "fifo") {
        EXPECT_TRUE(fs::is_fifo(database));
    } else {
        EXPECT_EQ(readText(database), c.bytes);
    }
}

std::string utf16(std::string_view text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableDatabase,
                         ::testing::Values(UnreadableCase{"Utf16", utf16("0000ABCD|kept|0|0|0|0|0|0\r\n")},
                                           UnreadableCase{"NulBytes",
                                                          std::string("0000ABCD|kept\0\0\0\0|0\r\n", 21)},
                                           UnreadableCase{"Fifo", "fifo"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChosenOutputCase {
    const char* name;
    const char* chosen;  // relative to the working folder
    const char* link;    // made as a link to `input` when given
    const char* input;   // the file the image would have been written over
    const char* said;    // what the message names it as
    friend void PrintTo(const ChosenOutputCase& row, std::ostream* out) { *out << row.name; }
};

class ChosenOutput : public WindowDataSafety, public ::testing::WithParamInterface<ChosenOutputCase> {};

TEST_P(ChosenOutput, ThatIsAnInputIsRefusedAndTheWindowStays) {
    const ChosenOutputCase& c = GetParam();
    writeFile(folder.file("quorvane.dat"), "0000ABCD|kept|0|0|0|0|0|0\r\n");
    writeFile(folder.file("Tolvik.bin"), "EMUL");
    putRom("game.smc", makeRom(0x10000, 33));
    if (c.link) {
#ifdef _WIN32
        GTEST_SKIP() << "a symbolic link takes a privilege on Windows that users lack";
#endif
        fs::create_symlink(folder.path() / c.input, folder.path() / c.link);
    }
    const Bytes before = readBytes(folder.path() / c.input);
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(dialog->IsDlgButtonChecked(ids::kRememberList));
    addThroughChooser({"game.smc"});

    ui.answerSave(folder.file(c.chosen));
    ui.answerMessageBox();
    clickSave();

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    const std::string& text = ui.messageBoxes()[0].text;
    EXPECT_NE(text.find(folder.file(c.chosen)), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.said) + " " + testkit::native((folder.path() / c.input).string())),
              std::string::npos)
        << text;
    EXPECT_EQ(ui.messageBoxes()[0].icon, fw::MessageIcon::Error);
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_EQ(readBytes(folder.path() / c.input), before);
    EXPECT_EQ(readText(folder.file("quorvane.dat")), "0000ABCD|kept|0|0|0|0|0|0\r\n");
    EXPECT_EQ(readText(folder.file("Tolvik.ini")).find("romlist"), std::string::npos) << "no list remembered";
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChosenOutput,
                         ::testing::Values(ChosenOutputCase{"TheRom", "roms/game.smc", nullptr,
                                                            "roms/game.smc", "the ROM"},
                                           ChosenOutputCase{"TheDatabaseThroughALink", "image.gba",
                                                            "image.gba", "quorvane.dat", "the game database"},
                                           ChosenOutputCase{"TheEmulatorImage", "Tolvik.bin", nullptr,
                                                            "Tolvik.bin", "the emulator image"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings file, and the database and Tolvik.bin where they do not exist yet: the build reads
// or writes each, so an image there would be appended to by the settings, stop every later start
// ("not 8-bit text") or become the next build's emulator image.
TEST_F(WindowDataSafety, AnImageIsNotPutWhereTheSettingsTheDatabaseOrTolvikBinGo) {
    struct Case {
        const char* chosen;
        std::string said;  // after "Can't write the image to PATH: "
    };
    const std::vector<Case> cases = {
        {"Tolvik.ini", "it is the same file as the settings file " + folder.file("Tolvik.ini") + "."},
        {"quorvane.dat", "it would become the game database " + folder.file("quorvane.dat") + "."},
        {"Tolvik.bin", "it would become the emulator image " + folder.file("Tolvik.bin") + "."},
    };
    putRom("game.smc", makeRom(0x10000, 38));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        ui.answerMessageBox();  // earlier cases' boxes are counted below from here
        const std::size_t boxes = ui.messageBoxes().size();
        ASSERT_TRUE(openWindow());
        addThroughChooser({"game.smc"});
        const std::string settings = readText(folder.file("Tolvik.ini"));

        ui.answerSave(folder.file(c.chosen));
        clickSave();

        ASSERT_EQ(ui.messageBoxes().size(), boxes + 1);
        EXPECT_EQ(ui.messageBoxes().back().text,
                  "Can't write the image to " + folder.file(c.chosen) + ": " + c.said);
        EXPECT_EQ(ui.messageBoxes().back().icon, fw::MessageIcon::Error);
        EXPECT_FALSE(dialog->isEnded());
        EXPECT_EQ(readText(folder.file("Tolvik.ini")), settings);
        EXPECT_FALSE(fs::exists(folder.path() / "quorvane.dat"));
        EXPECT_FALSE(fs::exists(folder.path() / "Tolvik.bin"));
    }
}

// POSIX only: permission bits, a child that gives up root's rights, and FIFOs.
#ifndef _WIN32
// As a user without root's rights (the window runs in a child that drops them when the tests run
// as root), in a shared folder anyone may write to: the rename there would be allowed, so only
// the checks of the file itself keep it. The child reports by its exit status.
TEST_F(WindowDataSafety, AWriteProtectedImageIsNotReplaced) {
    putRom("game.smc", makeRom(0x10000, 34));
    writeFile(imagePath(), "an earlier image");
    ASSERT_EQ(::chmod(imagePath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const int code = testkit::runUnprivileged([&] {
        if (!openWindow()) {
            return 1;
        }
        addThroughChooser({"game.smc"});
        ui.answerSave(imagePath());
        ui.answerMessageBox();
        clickSave();
        const bool told =
            ui.messageBoxes().size() == 1 &&
            ui.messageBoxes()[0].text == "Can't write to " + imagePath() + ": permission denied.";
        return !told ? 2 : dialog->isEnded() ? 3 : 0;
    });
    EXPECT_EQ(code, 0) << "2: not told; 3: the window closed; " << testkit::kChildSetupFailed
                       << ": no uid to drop to";
    EXPECT_TRUE(readText(imagePath()) == "an earlier image") << "the protected image was replaced";
}

TEST_F(WindowDataSafety, ADatabaseTheUserMayNotReadIsToldAndLeftAlone) {
    putRom("game.smc", makeRom(0x10000, 35));
    const std::string database = folder.file("quorvane.dat");
    writeFile(database, "0000ABCD|kept|0|0|0|0|0|0\r\n");
    ASSERT_EQ(::chmod(database.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const int code = testkit::runUnprivileged([&] {
        ui.answerMessageBox();
        if (!openWindow()) {
            return 1;
        }
        if (ui.messageBoxes().size() != 1 ||
            ui.messageBoxes()[0].text.find("Can't read the database " + database) == std::string::npos) {
            return 2;
        }
        addThroughChooser({"game.smc"});
        saveTo(imagePath());
        return ui.messageBoxes().size() == 2 &&
                       ui.messageBoxes()[1].text.find(
                           "was not written, as it could not be read at the start") != std::string::npos
                   ? 0
                   : 3;
    });
    EXPECT_EQ(code, 0) << "2: not told at the start; 3: not told at the end; " << testkit::kChildSetupFailed
                       << ": no uid to drop to";
    ::chmod(database.c_str(), 0644);
    EXPECT_EQ(readText(database), "0000ABCD|kept|0|0|0|0|0|0\r\n");
    EXPECT_TRUE(fs::exists(imagePath()));
}

// A FIFO opened as a ROM would wait for a writer that never comes, with the window frozen.
TEST_F(WindowDataSafety, AFifoDroppedAsARomIsNamedNotAddedAndNothingWaits) {
    putRom("game.smc", makeRom(0x10000, 36));
    const std::string fifo = romPathOf("pipe.smc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(openWindow());
    const auto start = std::chrono::steady_clock::now();
    ui.answerMessageBox();
    EXPECT_TRUE(test::drop(*dialog, ids::kRomList, {fifo, romPathOf("game.smc")}));
    test::processEvents();
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "This could not be added:\n" + fifo + ": it is not a regular file (a FIFO or a device)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->entryAt(0)->fileName, "game.smc");
}

// A Tolvik.bin that is there but cannot be used stops the build; the built-in image in its place
// would be a different image from the one the user set up.
TEST_F(WindowDataSafety, ATolvikBinThatIsAFifoStopsTheBuild) {
    putRom("game.smc", makeRom(0x10000, 37));
    ASSERT_EQ(::mkfifo(folder.file("Tolvik.bin").c_str(), 0600), 0);
    ASSERT_TRUE(openWindow());
    addThroughChooser({"game.smc"});
    ui.answerSave(imagePath());
    ui.answerMessageBox();
    clickSave();
    expectOnlyMessage(
        "Can't use the emulator image " + folder.file("Tolvik.bin") + ": it is not a regular file.", "Tolvik",
        fw::MessageIcon::Error);
    EXPECT_FALSE(dialog->isEnded());
    EXPECT_FALSE(fs::exists(imagePath()));
}
#endif

TEST_F(WindowDataSafety, AUtf8MarkedDatabaseIsReadAndSavedAsUsual) {
    writeFile(folder.file("quorvane.dat"),
              "\xEF\xBB\xBF"
              "0000ABCD|kept|0|0|0|0|0|0\r\n");
    putRom("game.smc", makeRom(0x10000, 32));
    ASSERT_TRUE(openWindow());
    EXPECT_NE(findGameRecord(database, 0xABCD), nullptr) << "the first record is not lost to the mark";
    addThroughChooser({"game.smc"});
    saveTo(imagePath());
    expectDone();
    EXPECT_NE(readText(folder.file("quorvane.dat")).find("0000ABCD|kept|"), std::string::npos);
}

// A ROM of 2 GiB does not fit the header's 32-bit romSize: the row still shows its size and takes
// back from the estimate exactly what it added (but for the copier header, as for any ROM).
TEST_F(WindowDataSafety, AHugeRomLeavesTheEstimateAsItFoundIt) {
    const std::string rom = romPathOf("huge.smc");
    fs::create_directories(romFolder());
    writeFile(rom, "");
    std::error_code error;
    fs::resize_file(rom, uintmax_t{1} << 31, error);
    if (error) {
        GTEST_SKIP() << "this file system does not take a 2 GiB sparse file";
    }
    ASSERT_TRUE(openWindow());
    addThroughChooser({"huge.smc"});
    ASSERT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->sizeEstimate(), kStartingEstimate + (int64_t{1} << 31) + kRecordCost);
    EXPECT_EQ(dialog->GetDlgItemText(ids::kRomSize), "2097152k");
    EXPECT_EQ(dialog->GetDlgItemText(ids::kTotal), "TOO BIG!");

    test::click(*dialog, ids::kRemove);

    EXPECT_EQ(dialog->sizeEstimate(), kStartingEstimate);
    EXPECT_EQ(dialog->GetDlgItemText(ids::kTotal), "368k");
}

}  // namespace
}  // namespace tolvik::buildtest
