// Turning a ROM file into a list entry: known games keep their record, new ones get detected
// flags and a name from the file name and enter the database.

#include "catalogue/rom_entry_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/reference_crc.h"
#include "tests/common/rom_builder.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::noisyRom;
using testkit::referenceCrc;
using testkit::RomBuilder;
using testkit::TempFolder;

TEST(RomEntryMaker, DerivedNames) {
    // The cut to 31 bytes comes first, then the text from the last '.' goes.
    // "Quest_of_the_Long_Names_2.1_Deluxe.smc" is cut to "Quest_of_the_Long_Names_2.1_Del", whose
    // last '.' stands before the 1, so the name ends at the 2. Underscores become blanks, but one
    // at the very start stays, and a single blank at the end is dropped: "Game__" keeps one of its
    // two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"my_first_game.smc", "my first game"},
        {"_test_.smc", "_test"},
        {"Game__.smc", "Game "},
        {"Game.1.1.smc", "Game.1.1"},
        {"NoExtension", "NoExtension"},
        {".smc", ""},
        {"Quest_of_the_Long_Names_2.1_Deluxe.smc", "Quest of the Long Names 2"},
        // Characters the database file cannot hold in a name become blanks.
        {"a\n87654321|evil.smc", "a 87654321 evil"},
        {"Line\r\n.smc", "Line "},
        // Cut within 31 bytes between characters, before the '.' is looked for.
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9."
         "smc",
         "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
        {"\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2"
         "\u30B2"
         "\u30B2\u30B2\u30B2.sfc",
         "\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2"},
        {"Ma\u00F1ana_\u30B2\u30FC\u30E0_\u00C9dition!_\U0001F3AE.sfc",
         "Ma\u00F1ana \u30B2\u30FC\u30E0 \u00C9dition!"},
    };
    for (const auto& [fileName, name] : cases) {
        EXPECT_EQ(deriveGameName(fileName), name) << fileName;
    }
}

#ifndef _WIN32  // '|' and line ends cannot be in a Windows file name
TEST(RomEntryMaker, NameFromAnOddFileNameSurvivesTheDatabaseFile) {
    TempFolder folder;
    // Written to the file as it is, the line end would break the row in the middle of the name,
    // and the text after it looks like the start of another.
    const std::string fileName = "a\n87654321|evil.smc";
    folder.put(fileName, std::string(0x8000, '\x5a'));
    GameDatabase database;
    const auto made =
        makeRomEntry(database, std::make_shared<const std::string>(folder.pathText()), fileName);
    ASSERT_TRUE(made);

    // Reading into a second, empty database makes sure that the record compared comes from the
    // text alone.
    GameDatabase reloaded;
    parseDatabase(reloaded, formatDatabase(database));

    // Exactly one record must come back: a name that broke its row could add a second or lose the
    // first.
    ASSERT_EQ(reloaded.size(), 1u);
    const GameRecord record = reloaded.records().front();
    EXPECT_EQ(record.crc, made->entry.record.crc);
    EXPECT_EQ(record.nameView(), made->entry.record.nameView());
}
#endif

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder and an
// empty database.
class RomEntryMakerTest : public ::testing::Test {
  protected:
    TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::shared_ptr<const std::string> directory = std::make_shared<const std::string>(folder.pathText());
    GameDatabase database;
};

TEST_F(RomEntryMakerTest, NewGameGetsDetectedFlagsAndEntersTheDatabase) {
    // The window's values are map mode, SRAM size, destination and the high byte of the reset
    // vector. 0x31 is valid for mode 21, size 2 means SRAM and destination 2 is PAL, which gives
    // the three flags expected below.
    const RomBuilder rom = noisyRom(0x20000).mode21({0x31, 2, 2, 0x80});
    folder.put("Space_Race.smc", rom.body());
    const auto made = makeRomEntry(database, directory, "Space_Race.smc");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->known);
    EXPECT_EQ(made->roundedSize, 0x20000);
    const RomEntry& entry = made->entry;
    // Compares the pointers, not the texts, so an equal copy would fail.
    EXPECT_EQ(entry.directory.get(), directory.get()) << "the directory string is shared";
    EXPECT_EQ(entry.fileName, "Space_Race.smc");
    EXPECT_EQ(entry.headerSize, 0);
    EXPECT_EQ(entry.record.nameView(), "Space Race");
    EXPECT_EQ(entry.record.crc, referenceCrc(rom.body()));
    EXPECT_EQ(entry.record.flags, FLAG_MODE21 | FLAG_PAL | FLAG_SRAM);
    EXPECT_EQ(entry.record.romSize, 0x20000);
    // Joined with OR, the fields are zero together only if each of them is zero.
    EXPECT_EQ(
        entry.record.evenMoreSettings | entry.record.autoscrollAddress | entry.record.autoscrollAddress2, 0u);
    EXPECT_EQ(entry.record.autoscrollScale | entry.record.autoscrollOffset, 0);
    EXPECT_EQ(entry.record.patchText, nullptr);

    // Nothing here stores the record, so finding it shows that makeRomEntry did.
    const GameRecord* stored = findGameRecord(database, entry.record.crc);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->nameView(), "Space Race");
    EXPECT_EQ(stored->flags, entry.record.flags);
}

TEST_F(RomEntryMakerTest, KnownGameKeepsItsRecordWhateverTheFileAndHeaderSay) {
    // This header would be detected as mode 21 with PAL and SRAM, and the file name would give
    // another name, so any detection that overrode the stored record would show.
    const RomBuilder rom = noisyRom(0x10000).mode21({0x21, 3, 2, 0x80});
    GameRecord known;
    // The key is the CRC of the body alone, which is why the file written below is still
    // recognised with 512 more bytes in front.
    known.crc = referenceCrc(rom.body());
    known.setName("Stored Name");
    known.flags = 0x00120010;
    known.autoscrollScale = -40;
    known.patchText = std::make_shared<std::string>("|10=EA\n");
    storeGameRecord(database, known);

    folder.put("something_else.smc", rom.withCopierHeader());
    const auto made = makeRomEntry(database, directory, "something_else.smc");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->known);
    const GameRecord& record = made->entry.record;
    EXPECT_EQ(record.nameView(), "Stored Name");
    EXPECT_EQ(record.flags, 0x00120010u);
    EXPECT_EQ(record.autoscrollScale, -40);
    EXPECT_EQ(record.patchText.get(), known.patchText.get());
    // The size comes from the file even for a known game, and counts the body only; roundedSize
    // includes the copier header, 65536 + 512 = 66048.
    EXPECT_EQ(record.romSize, 0x10000);
    EXPECT_EQ(made->entry.headerSize, 512);
    EXPECT_EQ(made->roundedSize, 0x10000 + 512);
    ASSERT_EQ(database.size(), 1u);
    // The size is filled in on the entry's copy, so the stored record keeps its 0.
    EXPECT_EQ(findGameRecord(database, known.crc)->romSize, 0) << "the database record is not touched";
}

TEST_F(RomEntryMakerTest, SecondCopyTakesWhatTheFirstStored) {
    const RomBuilder rom = noisyRom(0x8000);
    folder.put("copy_one.smc", rom.body());
    folder.put("copy_two.smc", rom.withCopierHeader());
    auto first = makeRomEntry(database, directory, "copy_one.smc");
    ASSERT_TRUE(first);
    first->entry.record.setName("Committed");
    // Storing under the same CRC replaces the record that makeRomEntry entered, so the second copy
    // must find the new name and not derive "copy two".
    storeGameRecord(database, first->entry);
    const auto second = makeRomEntry(database, directory, "copy_two.smc");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->known);
    EXPECT_EQ(second->entry.record.nameView(), "Committed");
    EXPECT_EQ(second->entry.record.crc, first->entry.record.crc);
}

// The CRC of no bytes is 0, so 0 has to work as an ordinary key. The header bytes missing from the
// file read as zero and give no flags.
TEST_F(RomEntryMakerTest, EmptyFile) {
    folder.put("empty.smc", "");
    const auto made = makeRomEntry(database, directory, "empty.smc");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->roundedSize, 0);
    EXPECT_EQ(made->entry.record.romSize, 0);
    EXPECT_EQ(made->entry.record.crc, 0u);
    EXPECT_EQ(made->entry.record.flags, 0u);
    EXPECT_NE(findGameRecord(database, 0), nullptr);
}

TEST_F(RomEntryMakerTest, CopierHeaderedMegabyte) {
    const RomBuilder rom = noisyRom(1048576);
    folder.put("headed.smc", rom.withCopierHeader());
    const auto made = makeRomEntry(database, directory, "headed.smc");
    ASSERT_TRUE(made);
    // 1048576 + 512; already a multiple of four, so rounding adds nothing. It leaves 512 over
    // whole 32768-byte banks, the sign of a copier header.
    EXPECT_EQ(made->roundedSize, 1049088);
    EXPECT_EQ(made->entry.headerSize, 512);
    EXPECT_EQ(made->entry.record.romSize, 1048576);
    EXPECT_EQ(made->entry.record.crc, referenceCrc(rom.body()));
}

TEST_F(RomEntryMakerTest, FileThatCannotBeOpenedAddsNothing) {
    // A record put in beforehand lets the last checks show that a failure neither adds nor removes
    // anything.
    GameRecord before;
    before.crc = 5;
    storeGameRecord(database, before);
    EXPECT_FALSE(makeRomEntry(database, directory, "missing.smc"));
    // A folder with a ROM's name is a case of its own: on POSIX systems a directory can be opened
    // for reading and fails only when read, so a successful open does not prove there is a file.
    std::filesystem::create_directory(folder.file("folder.smc"));
    EXPECT_FALSE(makeRomEntry(database, directory, "folder.smc"));
    ASSERT_EQ(database.size(), 1u);
    EXPECT_NE(findGameRecord(database, 5), nullptr);
}

}  // namespace
}  // namespace tolvik
