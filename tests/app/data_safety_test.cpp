// The window and the files it must not destroy: a database it could not read is never saved
// over, and sizes too large for the header's 32 bits still come and go exactly.

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/app/build_test_fixture.h"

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
        ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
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

    addThroughChooser({"game.smc"});
    saveTo(imagePath());

    ASSERT_EQ(ui.messageBoxes().size(), 2u) << "told once, at the start";
    EXPECT_EQ(ui.messageBoxes()[1].text, "Done!");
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

TEST_F(WindowDataSafety, AUtf8MarkedDatabaseIsReadAndSavedAsUsual) {
    writeFile(folder.file("quorvane.dat"),
              "\xEF\xBB\xBF"
              "0000ABCD|kept|0|0|0|0|0|0\r\n");
    putRom("game.smc", makeRom(0x10000, 32));
    ASSERT_TRUE(openWindow());
    EXPECT_NE(findGameRecord(database, 0xABCD), nullptr) << "the first record is not lost to the mark";
    addThroughChooser({"game.smc"});
    saveTo(imagePath());
    expectOnlyMessage("Done!", "Tolvik", fw::MessageIcon::None);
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
