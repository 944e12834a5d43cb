// Adding ROMs: files, the ROMs of zip archives (each the entry its file would be, with a source that
// names the member and a stored text that reads back as the same row), folders walked in a fixed
// order, and a refusal with its reason for everything that is not added.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

#include "catalogue/rom_entry_maker.h"
#include "platform/path_text.h"
#include "session/add_roms.h"
#include "session/rom_source.h"
#ifdef __linux__
#include "tests/common/child_process.h"
#endif
#include "tests/common/files.h"
#include "tests/common/platform_skips.h"
#include "tests/common/reference_crc.h"
#include "tests/common/rom_builder.h"
#include "tests/common/temp_folder.h"
#include "tests/common/zip_builder.h"

namespace tolvik {
namespace {

using testkit::native;
using testkit::noisyRom;
using testkit::RomBuilder;
using testkit::TempFolder;
using testkit::ZipBuilder;

// Makes a new shared string on each call, so items built from two calls hold equal text in
// separate strings.
std::shared_ptr<const std::string> folderOf(const TempFolder& folder) {
    return std::make_shared<const std::string>(folder.path().string());
}

// A ROM with a valid mode 20 header, so that the copier header is decided by more than the size.
std::string gameRom(std::size_t bodySize, bool copierHeader, uint32_t seed = 7) {
    // The same arguments give the same bytes on each call, and the tests use different seeds to
    // get different games. The body size leaves out the copier header, which comes on top of it.
    RomBuilder rom(bodySize);
    rom.noise(seed).clearWindows().mode20({.mapMode = 0x20, .sramSize = 3, .destination = 2});
    return copierHeader ? rom.withCopierHeader() : rom.body();
}

// Adds a single name found in the folder. The database is the caller's, so a test can look at what
// the add stored or run another add against it.
AddOutcome addOne(GameDatabase& database, const TempFolder& folder, const std::string& name,
                  const AddOptions& options = {}) {
    return addRoms(database, {AddItem::chosen(folderOf(folder), name)}, options);
}

// A file under the folder, its folders made as needed.
void put(const TempFolder& folder, const std::string& relative, const std::string& bytes) {
    testkit::writeFile(folder.fileIn(relative), bytes);
}

std::vector<std::string> shownOf(const AddOutcome& added) {
    std::vector<std::string> shown;
    for (const AddedRom& row : added.rows) {
        shown.push_back(row.shown);
    }
    return shown;
}

// Compares what follows from the ROM's bytes and its base name. The file name, directory and
// member are left out, since those rightly differ between a zipped ROM and a plain file.
void expectSameGame(const AddedRom& zipped, const MadeEntry& plain, const std::string& what) {
    EXPECT_EQ(zipped.entry.record.crc, plain.entry.record.crc) << what;
    EXPECT_EQ(zipped.entry.record.flags, plain.entry.record.flags) << what;
    EXPECT_EQ(zipped.entry.record.nameView(), plain.entry.record.nameView()) << what;
    EXPECT_EQ(zipped.entry.record.romSize, plain.entry.record.romSize) << what;
    EXPECT_EQ(zipped.entry.headerSize, plain.entry.headerSize) << what;
    EXPECT_EQ(zipped.roundedSize, plain.roundedSize) << what;
}

TEST(AddRoms, AZippedRomIsTheEntryItsFileWouldBeAndItsStoredTextReadsBack) {
    struct Case {
        const char* what;
        std::string rom;
        bool deflate;
        std::string member;
    };
    const std::vector<Case> cases = {
        {"deflated", gameRom(0x10000, false), true, "My_Game.sfc"},
        {"stored", gameRom(0x10000, false), false, "My_Game.SMC"},
        {"copier header, size not a multiple of 4", gameRom(0x10002, true), true, "My_Game.fig"},
        {"in a folder of the archive", gameRom(0x8000, false), true, "roms/sub/My_Game.swc"},
        {"a name that climbs out of the archive", gameRom(0x8000, false), true, "../My_Game.smc"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, since each one writes an archive of the same name.
        TempFolder folder;
        // Just the last part of the member's name is used for the plain file: "../My_Game.smc"
        // becomes "My_Game.smc", which keeps the file inside the temporary folder.
        const std::string fileName(std::filesystem::path(c.member).filename().string());
        folder.put(fileName, c.rom);
        folder.put("Game.zip",
                   ZipBuilder().add({.name = c.member, .data = c.rom, .deflate = c.deflate}).build());

        GameDatabase plainDatabase;
        const auto plain = makeRomEntry(plainDatabase, folderOf(folder), fileName);
        ASSERT_TRUE(plain) << c.what;
        // A database of its own, because the plain file's entry was made against the other one.
        // Sharing it could let the zipped ROM find a record already there, and its origin would
        // not be New.
        GameDatabase database;
        const AddOutcome added = addOne(database, folder, "Game.zip");
        // The streamed text is evaluated only when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(added.refusals.empty()) << c.what << ": " << added.refusals.front();
        ASSERT_EQ(added.rows.size(), 1u) << c.what;
        const AddedRom& zipped = added.rows.front();
        expectSameGame(zipped, *plain, c.what);
        // The displayed name comes from the member's last part, with the extension dropped and the
        // underscore turned into a space.
        EXPECT_EQ(zipped.entry.record.nameView(), "My Game") << c.what;
        EXPECT_EQ(zipped.origin, RecordOrigin::New) << c.what;
        const RomSource source = sourceOf(zipped.entry);
        EXPECT_EQ(source.path, folder.file("Game.zip")) << c.what;
        ASSERT_TRUE(source.member) << c.what;
        EXPECT_EQ(source.member->index, 0u) << c.what;
        // The source keeps the name just as the archive spells it, since that has to match the
        // archive's directory, while the entry's file name uses the system's separators.
        EXPECT_EQ(source.member->name, c.member) << c.what;
        EXPECT_EQ(zipped.entry.fileName, native(c.member)) << c.what;

        // The remembered list keeps the archive's path and the member's name as one text.
        const std::string stored = romPath(zipped.entry);
        EXPECT_EQ(stored, folder.file("Game.zip") + kPathSeparator + native(c.member)) << c.what;
        // Starting from an empty database makes the reloaded row prove that the stored text alone
        // leads back to the member, with no help from the record made above.
        GameDatabase reloadDatabase;
        const AddOutcome reloaded = addRoms(reloadDatabase, {AddItem::remembered(stored)});
        ASSERT_EQ(reloaded.rows.size(), 1u) << c.what << ": " << stored;
        expectSameGame(reloaded.rows.front(), *plain, c.what);
        EXPECT_EQ(romPath(reloaded.rows.front().entry), stored) << c.what;
        EXPECT_EQ(reloaded.rows.front().entry.member->index, 0u) << c.what;
    }
}

TEST(AddRoms, EachRomOfAnArchiveIsAddedAndABadOneRefusedByName) {
    TempFolder folder;
    // The two sizes differ by four bytes, so A and B are different games and neither row is a copy
    // of the other.
    const std::string a = noisyRom(0x8000).body();
    const std::string b = noisyRom(0x8004).body();
    folder.put("Set.zip", ZipBuilder()
                              .deflated("readme.txt", "not a game")
                              .deflated("A.smc", a)
                              .add({.name = "Broken.sfc", .data = b, .crc = 1})
                              .stored("B.sfc", b)
                              .build());
    GameDatabase database;
    const AddOutcome added = addOne(database, folder, "Set.zip");
    ASSERT_EQ(added.rows.size(), 2u);
    EXPECT_EQ(added.rows[0].entry.fileName, "A.smc");
    // The index counts all members, not just the ROMs: readme.txt is 0, A.smc 1, Broken.sfc 2 and
    // B.sfc 3. That B.sfc is there at all shows that a refused member does not end the archive.
    EXPECT_EQ(added.rows[0].entry.member->index, 1u);
    EXPECT_EQ(added.rows[1].entry.fileName, "B.sfc");
    EXPECT_EQ(added.rows[1].entry.member->index, 3u);
    // One directory string for the archive's rows, as for the files of one Add.
    EXPECT_EQ(added.rows[0].entry.directory.get(), added.rows[1].entry.directory.get());
    ASSERT_EQ(added.refusals.size(), 1u);
    EXPECT_EQ(added.refusals[0],
              folder.file("Set.zip") + ": \"Broken.sfc\"'s data does not match its CRC-32 (damaged archive)");
}

TEST(AddRoms, TwoMembersOfOneNameAreTwoRowsAndBothComeBackFromTheRememberedList) {
    TempFolder folder;
    const std::string first = gameRom(0x8000, false, 1);
    const std::string second = gameRom(0x8000, false, 2);
    folder.put("Twins.zip", ZipBuilder().deflated("Game.smc", first).deflated("Game.smc", second).build());
    GameDatabase database;
    const AddOutcome added = addOne(database, folder, "Twins.zip");
    ASSERT_EQ(added.rows.size(), 2u);
    EXPECT_NE(added.rows[0].entry.record.crc, added.rows[1].entry.record.crc);
    // Both rows have the same stored text, so the text cannot say which member it means. The index
    // tells them apart while they are loaded, but it is not part of the text.
    EXPECT_EQ(romPath(added.rows[0].entry), romPath(added.rows[1].entry));

    GameDatabase reloadDatabase;
    const std::string stored = romPath(added.rows[0].entry);
    // Equal texts in one call are matched to equal names in the order they come: the first takes
    // member 0, the second member 1. Resolving each text by itself would give the first game
    // twice.
    const AddOutcome reloaded =
        addRoms(reloadDatabase, {AddItem::remembered(stored), AddItem::remembered(stored)});
    ASSERT_EQ(reloaded.rows.size(), 2u);
    EXPECT_EQ(reloaded.rows[0].entry.member->index, 0u);
    EXPECT_EQ(reloaded.rows[1].entry.member->index, 1u);
    EXPECT_EQ(reloaded.rows[1].entry.record.crc, added.rows[1].entry.record.crc);
}

TEST(AddRoms, WhatCannotBeAddedIsRefusedWithItsReason) {
    const std::string archive = ZipBuilder().deflated("Game.smc", noisyRom(0x8000).body()).build();
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;  // none: nothing of that name
        const char* reason;
    };
    // The upper-case "Bad.ZIP" is still treated as an archive. The archive without a ROM gives one
    // refusal, not one for each text file. The huge member holds a single byte and merely declares
    // 0x2000001, one more than 32 MiB, so the refusal rests on the declared size.
    const std::vector<Case> cases = {
        {"archive cut short", "Bad.ZIP", archive.substr(0, archive.size() - 1), "cut short"},
        {"no archive", "Bad.zip", noisyRom(0x8000).body(), "not a zip archive"},
        {"no ROM in it", "Bad.zip", ZipBuilder().stored("a.txt", "x").stored("b.txt", "y").build(),
         "holds no SNES ROM"},
        {"a member larger than an image can hold", "Bad.zip",
         ZipBuilder().add({.name = "Huge.smc", .data = "x", .deflate = false, .size = 0x2000001}).build(),
         "more than a compilation image can hold"},
        {"a missing file", "Gone.smc", "", "no such file or folder"},
        {"a missing archive", "Gone.zip", "", "no such file or folder"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // A case with no bytes writes no file, which is how the two missing names come about.
        if (!c.bytes.empty()) {
            folder.put(c.name, c.bytes);
        }
        GameDatabase database;
        const AddOutcome added = addOne(database, folder, c.name);
        EXPECT_TRUE(added.rows.empty()) << c.what;
        ASSERT_EQ(added.refusals.size(), 1u) << c.what;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this checks that the refusal begins with the full path.
        EXPECT_EQ(added.refusals[0].rfind(folder.file(c.name) + ": ", 0), 0u) << added.refusals[0];
        EXPECT_NE(added.refusals[0].find(c.reason), std::string::npos) << c.what << ": " << added.refusals[0];
        EXPECT_TRUE(database.empty()) << c.what;
    }
}

TEST(AddRoms, NonAsciiFolderArchiveAndMemberNames) {
    TempFolder folder;
    const std::string rom = gameRom(0x8000, false);
    // The member lies in a folder with a Japanese name. The flag set below is the zip format's own
    // mark that a member's name is UTF-8.
    const std::string member = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/S\xC3\xBCper_Spiel.smc";
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the "be" of "ber" would become part of \x9C.
    const std::string archive =
        "\xC3\x9C"
        "ber \xE3\x82\xB2.zip";
    folder.put(archive, ZipBuilder().add({.name = member, .data = rom, .utf8Flag = true}).build());
    GameDatabase database;
    const AddOutcome added = addOne(database, folder, archive);
    ASSERT_EQ(added.rows.size(), 1u);
    EXPECT_EQ(added.rows[0].entry.record.nameView(), "S\xC3\xBCper Spiel");
    // This form takes no predicate, so the archive has to exist on disk for the split to find it.
    const auto split = splitStoredText(romPath(added.rows[0].entry));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->archive, folder.file(archive));
    // The member's name comes back with the slash the archive uses, also where the stored text was
    // written with backslashes.
    EXPECT_EQ(split->memberName, member);
}

// Taken apart by text and one question per prefix; a folder named like an archive is no archive.
TEST(AddRoms, StoredTextsSplitAtTheFirstPrefixThatIsAnArchive) {
    // Stands in for the question put to the disk, so no files are needed. It denies "b.zip", which
    // plays the folder that is merely named like an archive.
    const auto isArchive = [](const std::string& prefix) {
        return prefix == "a.zip" || prefix == "b.zip/c.zip";
    };
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, std::string>> split;
    };
    // For "b.zip/c.zip/game.smc" the prefix "b.zip" is turned down and "b.zip/c.zip" accepted,
    // which leaves "game.smc". "a.zip/" gives nothing because no member name is left, and
    // "x/a.zip/game.smc" because the whole prefix is asked about, not its last part.
    const std::vector<Case> cases = {
        {"a.zip/game.smc", std::pair{"a.zip", "game.smc"}},
        {"a.zip/sub/game.smc", std::pair{"a.zip", "sub/game.smc"}},
        {"b.zip/c.zip/game.smc", std::pair{"b.zip/c.zip", "game.smc"}},
        {"b.zip/game.smc", std::nullopt},
        {"a.zip", std::nullopt},
        {"a.zip/", std::nullopt},
        {"x/a.zip/game.smc", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto split = splitStoredText(c.text, isArchive);
        // This has to stop the test on a mismatch, since the lines below dereference the expected
        // split whenever there is an actual one.
        ASSERT_EQ(split.has_value(), c.split.has_value()) << c.text;
        if (split) {
            EXPECT_EQ(split->archive, c.split->first) << c.text;
            EXPECT_EQ(split->memberName, c.split->second) << c.text;
        }
    }
}

TEST(AddRoms, AFolderAddsItsFilesByNameThenItsSubfoldersDepthFirst) {
    TempFolder folder;
    put(folder, "roms/b/z.smc", gameRom(0x8000, false, 1));
    put(folder, "roms/b/a/x.sfc", gameRom(0x8000, false, 2));
    put(folder, "roms/c/y.fig", gameRom(0x8000, false, 3));
    put(folder, "roms/B.smc", gameRom(0x8000, false, 4));
    put(folder, "roms/a.smc", gameRom(0x8000, false, 5));
    put(folder, "roms/set.zip", ZipBuilder().deflated("in.swc", gameRom(0x8000, false, 6)).build());
    put(folder, "roms/notes.txt", "no game");

    GameDatabase database;
    AddItem item = AddItem::chosen(folderOf(folder), "roms");
    // Replaces the folder's full path at the front of the shown texts and of the refusals. The
    // entry's directory is not affected: it stays the full path, as checked below.
    item.shownAs = "roms";
    const AddOutcome added = addRoms(database, {item});
    // Byte order: capitals first.
    EXPECT_EQ(shownOf(added), (std::vector<std::string>{native("roms/B.smc"), native("roms/a.smc"),
                                                        native("roms/set.zip/in.swc"), native("roms/b/z.smc"),
                                                        native("roms/b/a/x.sfc"), native("roms/c/y.fig")}));
    // z.smc comes before a/x.sfc although "a" sorts before "z", because a folder's own files go
    // before its subfolders at each level.
    EXPECT_EQ(added.rows[3].entry.fileName, "z.smc");
    EXPECT_EQ(*added.rows[3].entry.directory, native(folder.file("roms/b")));
    EXPECT_EQ(added.refusals, (std::vector<std::string>{native("roms/notes.txt") +
                                                        ": not a SNES ROM or zip archive by its name"}));
}

#ifndef _WIN32
// POSIX's own kinds of file: links and FIFOs.
TEST(AddRoms, AFolderWalkFollowsNoLinkToAFolderAndNamesWhatItLeavesOut) {
    TOLVIK_SKIP_WITHOUT(Fifos);
    TempFolder folder;
    put(folder, "roms/a.smc", gameRom(0x8000, false, 1));
    put(folder, "elsewhere/b.smc", gameRom(0x8000, false, 2));
    // The first argument is what the link points to, the second the link itself. The linked folder
    // lies outside roms, so b.smc could turn up a second time only if the walk went through it.
    std::filesystem::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "roms/linked");
    std::filesystem::create_symlink(folder.path() / "elsewhere/b.smc", folder.path() / "roms/link.smc");
    std::filesystem::create_symlink(folder.path() / "nothing.smc", folder.path() / "roms/dangling.smc");
    // Opening a FIFO to read normally blocks until something opens it to write. Nothing does here,
    // so a walk that waited on it would hang the test.
    ASSERT_EQ(::mkfifo(folder.file("roms/pipe.smc").c_str(), 0600), 0);

    GameDatabase database;
    const AddOutcome added = addRoms(database, {AddItem::chosen(folderOf(folder), "roms")});
    // A link to a file is the file.
    EXPECT_EQ(shownOf(added),
              (std::vector<std::string>{folder.file("roms/a.smc"), folder.file("roms/link.smc")}));
    EXPECT_EQ(added.refusals,
              (std::vector<std::string>{
                  folder.file("roms/dangling.smc") + ": no such file or folder",
                  folder.file("roms/linked") + ": a link to a folder, which is not followed",
                  folder.file("roms/pipe.smc") + ": it is not a regular file (a FIFO or a device)",
              }));
}
#endif

TEST(AddRoms, ASecondCopyOfAGameTakesTheFirstOnesRecordAndSaysWhereItCameFrom) {
    TempFolder folder;
    const std::string rom = gameRom(0x8000, false);
    folder.put("one.smc", rom);
    folder.put("two.smc", rom);
    folder.put("known.smc", gameRom(0x8000, false, 9));
    GameDatabase database;
    GameRecord known;
    // This add serves just to learn the game's CRC. at(0) throws if the add gave no row, which
    // fails the test instead of reading past the end.
    known.crc = addOne(database, folder, "known.smc").rows.at(0).entry.record.crc;
    // Clears out the record that add has just stored, so that the one named "Known" is the only
    // record when the real add begins.
    database = {};
    known.setName("Known");
    RomEntry knownEntry;
    knownEntry.record = known;
    storeGameRecord(database, knownEntry);
    const AddOutcome added = addRoms(
        database, {AddItem::chosen(folderOf(folder), "one.smc"), AddItem::chosen(folderOf(folder), "two.smc"),
                   AddItem::chosen(folderOf(folder), "known.smc")});
    ASSERT_EQ(added.rows.size(), 3u);
    EXPECT_EQ(added.rows[0].origin, RecordOrigin::New);
    EXPECT_EQ(added.rows[1].origin, RecordOrigin::EarlierRow);
    // The second file is called two.smc, but its row shows "one": the whole record is taken over,
    // name included, and not just the CRC.
    EXPECT_EQ(added.rows[1].entry.record.nameView(), "one");
    EXPECT_EQ(added.rows[2].origin, RecordOrigin::Database);
    EXPECT_EQ(added.rows[2].entry.record.nameView(), "Known");
}

// A build adds with sizes only: a member is measured from the central directory, not inflated,
// so a small archive that claims huge members costs nothing before the size limit refuses it.
TEST(AddRoms, SizesOnlyMeasuresMembersWithoutInflatingThem) {
    TempFolder folder;
    const std::string rom = gameRom(0x8000, false);
    // The data is not what the directory says: inflating it would fail.
    folder.put("claims.zip", ZipBuilder()
                                 .add({.name = "a.smc", .data = "garbage", .size = 20u << 20})
                                 .add({.name = "b.smc", .data = "garbage", .size = 20u << 20})
                                 .stored("c.smc", rom)
                                 .build());
    folder.put("plain.smc", rom);
    GameDatabase database;
    AddOptions options;
    // Turns off reading the ROMs' bytes. With it on, the two members whose data is garbage could
    // not be added.
    options.inspect = false;
    const AddOutcome added = addRoms(
        database,
        {AddItem::chosen(folderOf(folder), "claims.zip"), AddItem::chosen(folderOf(folder), "plain.smc")},
        options);
    EXPECT_TRUE(added.refusals.empty()) << added.refusals.front();
    ASSERT_EQ(added.rows.size(), 4u);
    // 20 << 20 is 20971520 bytes, under the 0x2000001 that is refused elsewhere in these tests, so
    // both claims are accepted as they stand. Rows 2 and 3 are c.smc and plain.smc, with their
    // true size of 0x8000.
    EXPECT_EQ(added.rows[0].roundedSize, 20 << 20);
    EXPECT_EQ(added.rows[2].roundedSize, 0x8000);
    EXPECT_EQ(added.rows[3].roundedSize, 0x8000);
    for (const AddedRom& row : added.rows) {
        EXPECT_FALSE(row.inspected);
    }
    EXPECT_TRUE(database.empty()) << "nothing is read, so nothing is stored";

    // Made from the bytes later, the row is what an inspecting add makes of it.
    NewGames newGames;
    // The caller hands over the bytes, and the row supplies the rest, such as the file name that
    // "plain" comes from. This step also stores the record, which the sizes-only add left out.
    const AddedRom made =
        inspectAddedRom(database, added.rows[3],
                        std::span(reinterpret_cast<const uint8_t*>(rom.data()), rom.size()), newGames);
    EXPECT_EQ(made.entry.record.nameView(), "plain");
    EXPECT_EQ(made.entry.bodySize, 0x8000);
    EXPECT_TRUE(findGameRecord(database, made.entry.record.crc));
}

TEST(AddRoms, ProgressNamesEachFileAndStopKeepsWhatWasAdded) {
    TempFolder folder;
    for (int i = 0; i < 4; ++i) {
        folder.put("g" + std::to_string(i) + ".smc", gameRom(0x8000, false, static_cast<uint32_t>(i)));
    }
    std::vector<std::string> told;
    AddOptions options;
    options.progress = [&told](int done, int total, const std::string& name) {
        told.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name);
        // Called before each file with the number already done. Returning false at 2 means that
        // g2.smc is named but not added, and g3.smc is not even named, which leaves the two rows
        // of g0 and g1.
        return done < 2;
    };
    GameDatabase database;
    const AddOutcome added = addRoms(database, {AddItem::chosen(folderOf(folder), ".")}, options);
    EXPECT_TRUE(added.stopped);
    EXPECT_EQ(told, (std::vector<std::string>{"0/4 g0.smc", "1/4 g1.smc", "2/4 g2.smc"}));
    EXPECT_EQ(added.rows.size(), 2u);
}

// A file at a time, as the page adds: the files found first, in the order the add reads them, and
// the same rows and refusals in the end as one call of the whole add.
TEST(AddRoms, AFileAtATimeFindsTheFilesFirstAndEndsWhereTheWholeAddEnds) {
    TempFolder folder;
    put(folder, "roms/b.smc", gameRom(0x8000, false, 1));
    put(folder, "roms/a.smc", gameRom(0x8000, false, 2));
    put(folder, "roms/sub/c.sfc", gameRom(0x8000, false, 3));
    put(folder, "roms/set.zip", ZipBuilder().deflated("in.swc", gameRom(0x8000, false, 4)).build());
    put(folder, "roms/notes.txt", "no game");
    put(folder, "bad.zip", "not an archive");
    const std::vector<AddItem> items = {AddItem::chosen(folderOf(folder), "roms"),
                                        AddItem::chosen(folderOf(folder), "bad.zip")};

    GameDatabase whole;
    const AddOutcome expected = addRoms(whole, items);
    // A second empty database, because in the first one the games are already known and the
    // origins of the rows would differ.
    GameDatabase pieces;
    RomAdd add(pieces, items);
    // Four files from roms and bad.zip. The archive counts as one file however many ROMs it holds,
    // and notes.txt is not counted, as it was refused during the walk.
    ASSERT_EQ(add.total(), 5);
    std::vector<std::string> found;
    for (int i = 0; i < add.total(); ++i) {
        found.push_back(add.name(i));
    }
    EXPECT_EQ(found, (std::vector<std::string>{"a.smc", "b.smc", "set.zip", "c.sfc", "bad.zip"}));
    EXPECT_EQ(add.path(2), native(folder.file("roms/set.zip")));
    EXPECT_EQ(add.outcome().refusals.size(), 1u)
        << "notes.txt is refused by its name while the folder is walked";
    while (add.done() < add.total()) {
        const std::size_t before = add.outcome().rows.size();
        add.next();
        // At most one more row, not exactly one: bad.zip ends in a refusal and adds none. The
        // bound holds for set.zip because it has a single ROM in it.
        EXPECT_LE(add.outcome().rows.size(), before + 1) << "one file at a time";
    }
    // One call more than there are files has to change nothing, which the comparisons below would
    // show.
    add.next();
    EXPECT_EQ(shownOf(add.outcome()), shownOf(expected));
    EXPECT_EQ(add.outcome().refusals, expected.refusals);
    EXPECT_FALSE(add.outcome().stopped);
}

#ifdef __linux__
// Everything an add says of its rows and its refusals, and what the database holds after it.
std::string outcomeText(const AddOutcome& added, const GameDatabase& database) {
    // Puts everything into one text so that two runs, one of them in another process, can be
    // compared with a single string comparison. A new field of a row has to be added here to be
    // covered.
    std::string text;
    for (const AddedRom& row : added.rows) {
        text += row.shown + " " + std::to_string(row.entry.record.crc) + " " +
                std::to_string(static_cast<int>(row.origin)) + " " + std::to_string(row.entry.headerSize) +
                " " + formatDatabaseLine(row.entry.record);
    }
    for (const std::string& refusal : added.refusals) {
        text += "refused " + refusal + "\n";
    }
    return text + (added.stopped ? "stopped\n" : "") + formatDatabase(database);
}

// Many ROMs read on every processor come out as one at a time gives them (a child pinned to one
// processor reads them so): the same rows in the same order, the same records, the same copies
// of earlier rows, the same refusals in their places, and a stop at the same row.
TEST(AddRoms, RomsReadOnEveryProcessorComeOutAsOneAtATime) {
    TempFolder folder;
    for (int i = 0; i < 50; ++i) {
        // Games 20 apart are the same game; some with a copier header, sizes that differ.
        const int game = i % 20;
        put(folder, "roms/g" + std::to_string(100 + i) + ".smc",
            gameRom(0x8000 * static_cast<std::size_t>(1 + game % 3), game % 4 == 0,
                    static_cast<uint32_t>(game)));
    }
    // Sorts between g125.smc and g126.smc, which puts an archive in the middle of the plain files.
    // Its ROM has the bytes of game 3, so it is a copy of g103.smc from inside an archive.
    put(folder, "roms/g125.zip", ZipBuilder().deflated("in.sfc", gameRom(0x8000, false, 3)).build());
    const std::string fifo = folder.file("fifo.smc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    GameDatabase known;
    parseDatabase(known, formatDatabaseLine([] {
                      GameRecord record;
                      // Repeats the arguments the loop uses for game 5: 1 + 5 % 3 is 3 blocks, and
                      // 5 % 4 is not 0, so no copier header. g105, g125 and g145 therefore all
                      // meet this record.
                      record.crc = testkit::referenceCrc(gameRom(0x8000 * 3, false, 5));
                      record.setName("Known game");
                      return record;
                  }()));
    // The FIFO is opened to be read, and refused then.
    const std::vector<AddItem> items = {AddItem::chosen(folderOf(folder), "roms"),
                                        AddItem::chosen(folderOf(folder), "fifo.smc"),
                                        AddItem::chosen(folderOf(folder), "roms/g101.smc")};
    const auto add = [&](int stopAt) {
        // Each run works on its own copy. Otherwise the first run would leave its records behind
        // and the second would report other origins.
        GameDatabase database = known;
        AddOptions options;
        if (stopAt >= 0) {
            options.progress = [stopAt](int done, int, const std::string&) { return done < stopAt; };
        }
        const AddOutcome added = addRoms(database, items, options);
        return outcomeText(added, database);
    };
    // -1 sets no progress callback and runs to the end. 23 stops after g100 to g122, just far
    // enough that g120, g121 and g122 are copies of earlier rows when the stop comes.
    for (const int stopAt : {-1, 23}) {
        SCOPED_TRACE(stopAt);
        const std::string everyProcessor = add(stopAt);
        const std::string report = folder.file("one-processor.txt");
        const int code = testkit::runInChild(
            [] {
                cpu_set_t one;
                CPU_ZERO(&one);
                // Pins the child to the processor it is running on, which it is therefore allowed
                // to use. Processor 0 might be closed to it, and the call would fail.
                CPU_SET(sched_getcpu(), &one);
                return ::sched_setaffinity(0, sizeof one, &one) == 0;
            },
            [&] {
                // The result goes through a file because the child has its own memory: a string
                // set there would not reach the parent.
                testkit::writeFile(report, add(stopAt));
                return 0;
            });
        ASSERT_EQ(code, 0);
        EXPECT_EQ(everyProcessor, testkit::readText(report));
        // These checks guard against two runs that agree but are both wrong. They apply to the
        // full run alone, since the stopped one ends before it reaches the FIFO.
        if (stopAt < 0) {
            EXPECT_NE(everyProcessor.find("refused " + fifo), std::string::npos) << everyProcessor;
            EXPECT_NE(everyProcessor.find("|Known game|"), std::string::npos) << everyProcessor;
            // g120 is game 0 again: one block of 0x8000 with a copier header. The CRC is that of
            // the ROM without the header, 2 is the origin's number for a copy of an earlier row,
            // and 512 is the header's size.
            const std::string copy = folder.file("roms/g120.smc") + " " +
                                     std::to_string(testkit::referenceCrc(gameRom(0x8000, false, 0))) +
                                     " 2 512 ";
            EXPECT_NE(everyProcessor.find(copy), std::string::npos) << "a copy of an earlier row";
        }
    }
}
#endif

}  // namespace
}  // namespace tolvik
