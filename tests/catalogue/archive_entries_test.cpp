// ROMs added from zip archives: each ROM member becomes the entry its file would, under a path
// into the archive that reads back as the same entry; archives and members that cannot be read
// are refused with a reason that names them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/archive_file.h"
#include "platform/path_text.h"
#include "catalogue/rom_entry_maker.h"
#include "tests/common/rom_builder.h"
#include "tests/common/temp_folder.h"
#include "tests/common/zip_builder.h"

namespace tolvik {
namespace {

using testkit::noisyRom;
using testkit::RomBuilder;
using testkit::TempFolder;
using testkit::ZipBuilder;

// Makes entries from zip archives and holds them against entries made from the same bytes as plain
// files. An archive's ROM members become entries whose directory is the archive's own path and
// whose file name is the member's path inside it. Joining the two gives the path that the
// remembered list keeps, and the tests split it again and expect the same entry. What cannot be
// read comes back as refusal texts beside the entries, so one call can give both. Databases are
// kept apart where an earlier record could hide a mistake.
std::shared_ptr<const std::string> folderOf(const TempFolder& folder) {
    return std::make_shared<const std::string>(folder.path().string());
}

// A ROM with a valid mode 20 header, so that the copier header is decided by more than the size.
std::string gameRom(std::size_t bodySize, bool copierHeader) {
    RomBuilder rom = noisyRom(bodySize);
    rom.clearWindows().mode20({.mapMode = 0x20, .sramSize = 3, .destination = 2});
    // The size given counts the body alone, and the copier header comes in front of it.
    return copierHeader ? rom.withCopierHeader() : rom.body();
}

// Compares what the ROM's bytes and name decide. The directory and the file name are left out
// because they must differ: the plain entry lies in the folder, the zipped one in the archive.
void expectSameGame(const MadeEntry& zipped, const MadeEntry& plain) {
    EXPECT_EQ(zipped.entry.record.crc, plain.entry.record.crc);
    EXPECT_EQ(zipped.entry.record.flags, plain.entry.record.flags);
    EXPECT_EQ(zipped.entry.record.nameView(), plain.entry.record.nameView());
    EXPECT_EQ(zipped.entry.record.romSize, plain.entry.record.romSize);
    EXPECT_EQ(zipped.entry.headerSize, plain.entry.headerSize);
    EXPECT_EQ(zipped.roundedSize, plain.roundedSize);
}

TEST(ArchiveEntries, AZippedRomIsTheEntryItsFileWouldBe) {
    struct Case {
        const char* what;
        std::string rom;
        bool deflate;
        std::string member;
    };
    // The four cases vary the packing, the extension, the copier header and the member's depth.
    // The size 0x10002 is no multiple of 4, so the rounded size differs from the body's.
    const std::vector<Case> cases = {
        {"deflated", gameRom(0x10000, false), true, "My_Game.sfc"},
        {"stored", gameRom(0x10000, false), false, "My_Game.SMC"},
        {"copier header, size not a multiple of 4", gameRom(0x10002, true), true, "My_Game.fig"},
        {"in a folder of the archive", gameRom(0x8000, false), true, "roms/sub/My_Game.swc"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // The plain file takes only the last part of the member's name, as the game's name is made
        // from it: "roms/sub/My_Game.swc" is written as "My_Game.swc", and both entries are called
        // "My Game".
        const std::string fileName(std::filesystem::path(c.member).filename().string());
        folder.put(fileName, c.rom);
        folder.put("Game.zip",
                   ZipBuilder().add({.name = c.member, .data = c.rom, .deflate = c.deflate}).build());

        // Two databases, so that the zipped ROM cannot simply pick up the record that the plain
        // file left behind.
        GameDatabase plainDatabase;
        const auto plain = makeRomEntry(plainDatabase, folderOf(folder), fileName);
        ASSERT_TRUE(plain) << c.what;
        GameDatabase database;
        const MadeEntries made = makeRomEntries(database, folderOf(folder), "Game.zip");
        // The streamed text is evaluated only when the check fails, which is when there is a first
        // refusal to show.
        ASSERT_TRUE(made.refusals.empty()) << c.what << ": " << made.refusals.front();
        ASSERT_EQ(made.entries.size(), 1u) << c.what;
        const MadeEntry& zipped = made.entries.front();
        expectSameGame(zipped, *plain);
        EXPECT_EQ(zipped.entry.record.nameView(), "My Game") << c.what;
        EXPECT_EQ(*zipped.entry.directory, folder.file("Game.zip")) << c.what;
        // The member's folders stay in the file name, written with the platform's separators.
        EXPECT_EQ(zipped.entry.fileName, testkit::native(c.member)) << c.what;
        ASSERT_TRUE(findGameRecord(database, zipped.entry.record.crc)) << c.what;

        // The remembered list keeps the path and splits it at its last separator on reading.
        const std::string remembered = romPath(zipped.entry);
        // For "roms/sub/My_Game.swc" this split differs from the entry's own: the directory
        // becomes "Game.zip/roms/sub" under the folder, and only "My_Game.swc" is left as the file
        // name. The archive has to be found in the middle of the directory, and the entry must
        // still give back the same path.
        const std::size_t cut = lastSeparator(remembered);
        GameDatabase reloadDatabase;
        const MadeEntries reloaded =
            makeRomEntries(reloadDatabase, std::make_shared<const std::string>(remembered.substr(0, cut)),
                           remembered.substr(cut + 1));
        ASSERT_EQ(reloaded.entries.size(), 1u) << c.what << ": " << remembered;
        expectSameGame(reloaded.entries.front(), *plain);
        EXPECT_EQ(romPath(reloaded.entries.front().entry), remembered);
    }
}

TEST(ArchiveEntries, EachRomOfAnArchiveIsAddedAndABadOneRefusedByName) {
    TempFolder folder;
    const std::string a = noisyRom(0x8000).body();
    const std::string b = noisyRom(0x8004).body();
    // "Broken.sfc" holds the same bytes as "B.sfc" and differs only in its recorded CRC, so
    // nothing else can explain its refusal. It stands before the good one, which must still be
    // added.
    folder.put("Set.zip", ZipBuilder()
                              .deflated("readme.txt", "not a game")
                              .deflated("A.smc", a)
                              .add({.name = "Broken.sfc", .data = b, .crc = 1})
                              .stored("B.sfc", b)
                              .build());
    GameDatabase database;
    const MadeEntries made = makeRomEntries(database, folderOf(folder), "Set.zip");
    // Of the four members two become entries and one is refused; the text file appears in neither
    // list.
    ASSERT_EQ(made.entries.size(), 2u);
    EXPECT_EQ(made.entries[0].entry.fileName, "A.smc");
    EXPECT_EQ(made.entries[1].entry.fileName, "B.sfc");
    // One directory string for the archive's rows, as for the files of one Add.
    EXPECT_EQ(made.entries[0].entry.directory.get(), made.entries[1].entry.directory.get());
    ASSERT_EQ(made.refusals.size(), 1u);
    EXPECT_EQ(made.refusals[0],
              folder.file("Set.zip") + ": \"Broken.sfc\"'s data does not match its CRC-32 (damaged archive)");

    // The same member asked for by its path is refused the same way.
    std::string refusal;
    // The directory given here is the archive's path. The result is empty on failure, and the
    // reason is written through the last argument.
    EXPECT_FALSE(makeRomEntry(database, std::make_shared<const std::string>(folder.file("Set.zip")),
                              "Broken.sfc", &refusal));
    EXPECT_EQ(refusal, made.refusals[0]);
}

TEST(ArchiveEntries, ArchivesThatCannotBeReadAreRefusedNamingThem) {
    const std::string archive = ZipBuilder().deflated("Game.smc", noisyRom(0x8000).body()).build();
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // One missing byte is enough to make an archive count as cut short. "Huge.smc" holds a single
    // byte but declares 0x2000001, one more than 0x2000000, so it is the declared size that gets
    // it refused.
    const std::vector<Case> cases = {
        {"cut short", archive.substr(0, archive.size() - 1), "cut short"},
        {"no archive", noisyRom(0x8000).body(), "not a zip archive"},
        {"no ROM in it", ZipBuilder().stored("a.txt", "x").stored("b.txt", "y").build(), "holds no SNES ROM"},
        {"a member larger than an image can hold",
         ZipBuilder().add({.name = "Huge.smc", .data = "x", .deflate = false, .size = 0x2000001}).build(),
         "more than a compilation image can hold"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // The upper-case extension has to be taken as an archive's too, or none of these reasons
        // would come up.
        folder.put("Bad.ZIP", c.bytes);
        GameDatabase database;
        const MadeEntries made = makeRomEntries(database, folderOf(folder), "Bad.ZIP");
        EXPECT_TRUE(made.entries.empty()) << c.what;
        ASSERT_EQ(made.refusals.size(), 1u) << c.what;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // refusal begins with the archive's path.
        EXPECT_EQ(made.refusals[0].rfind(folder.file("Bad.ZIP") + ": ", 0), 0u) << made.refusals[0];
        EXPECT_NE(made.refusals[0].find(c.reason), std::string::npos) << c.what << ": " << made.refusals[0];
        // A refused archive must leave no record behind.
        EXPECT_TRUE(database.empty()) << c.what;
    }
    // A path into an archive that is not there is no refusal: it is a file that does not open.
    TempFolder folder;
    GameDatabase database;
    const MadeEntries missing = makeRomEntries(database, folderOf(folder), "Gone.zip");
    EXPECT_TRUE(missing.entries.empty() && missing.refusals.empty());
}

TEST(ArchiveEntries, NonAsciiFolderArchiveAndMemberNames) {
    TempFolder folder;
    const std::string rom = gameRom(0x8000, false);
    const std::string member = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/S\xC3\xBCper_Spiel.smc";
    // The literals are split after \x9C because a hex escape takes every hex digit that follows,
    // and the "be" of "ber" would be read as part of it.
    folder.put(
        "\xC3\x9C"
        "ber \xE3\x82\xB2.zip",
        ZipBuilder().add({.name = member, .data = rom, .utf8Flag = true}).build());
    GameDatabase database;
    const MadeEntries made = makeRomEntries(database, folderOf(folder),
                                            "\xC3\x9C"
                                            "ber \xE3\x82\xB2.zip");
    ASSERT_EQ(made.entries.size(), 1u);
    // The name is taken from the last part of the member's path, with the underscore turned into a
    // space and the UTF-8 letter kept whole.
    EXPECT_EQ(made.entries[0].entry.record.nameView(), "S\xC3\xBCper Spiel");
    // Splitting the joined path must give back both halves, though the folder, the archive and the
    // member all hold letters outside ASCII and the member has a folder of its own.
    const auto split = splitArchiveMemberPath(romPath(made.entries[0].entry));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->archive, folder.file("\xC3\x9C"
                                          "ber \xE3\x82\xB2.zip"));
    EXPECT_EQ(split->member, testkit::native(member));
}

}  // namespace
}  // namespace tolvik
