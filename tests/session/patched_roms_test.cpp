// Patches as ROMs are added and built: the one beside a ROM in its folder or its zip archive (BPS
// before UPS before IPS, or none when told so), a patch given with the ROM, the patched body as
// the game (its CRC, flags, size and a new game's name), a failing patch (beside: the ROM as it
// is, with a warning; given: the ROM refused), and the build, which reads the ROM and the patch
// again and writes the patched body, the same whether the rows were inspected when added or not.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/game_database.h"
#include "catalogue/rom_entry_maker.h"
#include "image/compilation.h"
#include "image/emulator_image.h"
#include "session/add_roms.h"
#include "session/build_request.h"
#include "session/save_session.h"
#include "tests/common/files.h"
#include "tests/common/image_walk.h"
#include "tests/common/reference_crc.h"
#include "tests/common/temp_folder.h"
#include "tests/common/zip_builder.h"
#include "tests/session/patch_test_support.h"

namespace tolvik {
namespace {

using testkit::Bytes;
using testkit::RomBuilder;
using testkit::TempFolder;

// A Japanese game, its translation and the patches between them.
struct Translation {
    // Members are initialised in this order, and the translation is built from the original, so
    // the original must stay first. `Translation{testkit::originalGame(128 * 1024)}` replaces only
    // the original, and the translation then follows from that one.
    RomBuilder original = testkit::originalGame();
    RomBuilder translated = testkit::translatedGame(original);

    // Both sides carry the copier header or neither does, so a headered patch has its positions
    // and, in BPS and UPS, its source CRC counted over the headered file.
    Bytes patch(PatchFormat format, bool headered = false) const {
        return testkit::makePatch(
            format, testkit::toBytes(headered ? original.withCopierHeader() : original.body()),
            testkit::toBytes(headered ? translated.withCopierHeader() : translated.body()));
    }
    uint32_t translatedCrc() const { return testkit::referenceCrc(translated.body()); }
    uint32_t originalCrc() const { return testkit::referenceCrc(original.body()); }
};

std::shared_ptr<const std::string> folderOf(const TempFolder& folder) {
    return std::make_shared<const std::string>(folder.path().string());
}

// Adds one item by its name in the folder. An empty `patch` means that none was given, which
// leaves the choice to what lies beside the ROM; tests that give one pass its full path from
// `folder.file()`.
AddOutcome addFile(GameDatabase& database, const TempFolder& folder, const std::string& name,
                   const AddOptions& options = {}, const std::string& patch = "") {
    AddItem item = AddItem::chosen(folderOf(folder), name);
    item.patch = patch;
    return addRoms(database, {item}, options);
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
    testkit::ZipBuilder zip;
    for (const auto& [name, data] : members) {
        zip.deflated(name, data);
    }
    return zip.build();
}

// A file under the folder, its folders made as needed.
void put(const TempFolder& folder, const std::string& relative, const std::string& bytes) {
    testkit::writeFile(folder.fileIn(relative), bytes);
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct Found {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // beside the ROM, "Game (J).sfc"
    // Says only whether the ROM file has a copier header. The patch may have been made for the
    // bare body all the same, as in the IPS case.
    bool headered;
    const char* used;  // the patch applied, or "" for none
};

TEST(PatchedRoms, ThePatchBesideTheRomMakesTheGameInAFolderAndInAZip) {
    const Translation game;
    const std::vector<Found> cases = {
        {"BPS beside a bare ROM",
         {{"Game (J).bps", text(game.patch(PatchFormat::Bps))}},
         false,
         "Game (J).bps"},
        {"UPS beside a headered ROM, made for it",
         {{"Game (J).ups", text(game.patch(PatchFormat::Ups, true))}},
         true,
         "Game (J).ups"},
        {"IPS in another case beside a headered ROM, made for the bare one",
         {{"GAME (J).IPS", text(game.patch(PatchFormat::Ips))}},
         true,
         "GAME (J).IPS"},
        {"BPS first of three",
         {{"Game (J).ips", "not used"},
          {"Game (J).ups", "not used"},
          {"Game (J).bps", text(game.patch(PatchFormat::Bps))}},
         false,
         "Game (J).bps"},
        {"none of its name", {{"Game (U).bps", text(game.patch(PatchFormat::Bps))}}, false, ""},
    };
    for (const Found& c : cases) {
        for (const bool zipped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (zipped ? ", in a zip" : ", in a folder"));
            // Made anew for every run: the ROM has the same name each time, so a patch left from
            // the case before could otherwise be picked up.
            TempFolder folder;
            const std::string rom = c.headered ? game.original.withCopierHeader() : game.original.body();
            std::string added = "Game (J).sfc";
            if (zipped) {
                auto members = c.files;
                members.insert(members.begin(), {"Game (J).sfc", rom});
                folder.put("set.zip", zipOf(members));
                added = "set.zip";
            } else {
                folder.put("Game (J).sfc", rom);
                for (const auto& [name, data] : c.files) {
                    folder.put(name, data);
                }
            }
            GameDatabase database;
            const AddOutcome outcome = addFile(database, folder, added);
            ASSERT_EQ(outcome.rows.size(), 1u);
            EXPECT_TRUE(outcome.refusals.empty());
            EXPECT_TRUE(outcome.warnings.empty());
            const RomEntry& entry = outcome.rows[0].entry;
            // The case with `Game (U).bps`: without its extension the patch's name differs from
            // the ROM's, so the row must be the original game. The checks further down read
            // through `entry.patch`, which is null here, hence the `continue`.
            if (*c.used == '\0') {
                EXPECT_EQ(entry.patch, nullptr);
                EXPECT_EQ(entry.record.crc, game.originalCrc());
                continue;
            }
            ASSERT_NE(entry.patch, nullptr);
            EXPECT_EQ(entry.patch->fileName, c.used);
            EXPECT_FALSE(entry.patch->given);
            EXPECT_EQ(entry.record.crc, game.translatedCrc());
            // Holds for the UPS made from headered files too: the source CRC inside that patch
            // counts the header, but the row must give the CRC of the bare body.
            EXPECT_EQ(entry.patch->sourceCrc, game.originalCrc());
            EXPECT_EQ(entry.patch->targetCrc, game.translatedCrc());
            // Zero even where the file on disk had a copier header, because the row describes the
            // patched body and not the file.
            EXPECT_EQ(entry.headerSize, 0);
            EXPECT_EQ(entry.bodySize, static_cast<int64_t>(game.translated.body().size()));
            // The translation's header says PAL; the original's did not.
            EXPECT_EQ(entry.record.flags, FLAG_PAL | FLAG_SRAM);
            // A new game is named after the patch.
            EXPECT_EQ(entry.record.nameView(), deriveGameName(c.used));
            // The database knows the translated game, not the original one.
            EXPECT_NE(findGameRecord(database, game.translatedCrc()), nullptr);
            EXPECT_EQ(findGameRecord(database, game.originalCrc()), nullptr);
            const auto notes = entryNotes(entry);
            ASSERT_FALSE(notes.empty());
            // `rfind` with position 0 can match only at the start, so this tests a prefix; what
            // follows the bracket is left open.
            EXPECT_EQ(notes[0].rfind("Patched with " + std::string(c.used) + " (", 0), 0u) << notes[0];
            // Only the case with three patches has more than one file. Its second note must say
            // which patch was chosen; the IPS and the UPS there hold the text "not used", which is
            // no valid patch, so applying either could not give the translated game.
            if (c.files.size() > 1) {
                ASSERT_EQ(notes.size(), 2u);
                EXPECT_NE(notes[1].find("Game (J).bps is used"), std::string::npos) << notes[1];
            }
        }
    }
}

// A folder's patches are no ROMs to refuse: they go with the ROMs of their names.
TEST(PatchedRoms, AFoldersPatchesAreAppliedNotRefused) {
    const Translation game;
    TempFolder folder;
    put(folder, "roms/Game (J).sfc", game.original.body());
    put(folder, "roms/Game (J).bps", text(game.patch(PatchFormat::Bps)));
    // An IPS with no records, and no ROM named Lost to go with. It must be passed over without a
    // row or a refusal.
    put(folder, "roms/Lost.ips", "PATCH" "EOF");
    GameDatabase database;
    const AddOutcome outcome = addFile(database, folder, "roms");
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_TRUE(outcome.refusals.empty()) << outcome.refusals[0];
    EXPECT_EQ(outcome.rows[0].entry.record.crc, game.translatedCrc());
}

TEST(PatchedRoms, BesideTheRomCanBeTurnedOff) {
    const Translation game;
    TempFolder folder;
    folder.put("Game (J).sfc", game.original.body());
    folder.put("Game (J).bps", text(game.patch(PatchFormat::Bps)));
    GameDatabase database;
    AddOptions options;
    options.patchesBeside = false;
    const AddOutcome outcome = addFile(database, folder, "Game (J).sfc", options);
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0].entry.patch, nullptr);
    EXPECT_EQ(outcome.rows[0].entry.record.crc, game.originalCrc());
}

TEST(PatchedRoms, AGivenPatchNamesTheNewGameAndComesBeforeTheOneBeside) {
    const Translation game;
    TempFolder folder;
    folder.put("Game (J).sfc", game.original.body());
    // A well-formed IPS without records: were it chosen, the body would stay the original's and
    // the format would not be UPS.
    folder.put("Game (J).ips",
               "PATCH"
               "EOF");
    folder.put("Quest_of_the_Hero_(T+Eng).ups", text(game.patch(PatchFormat::Ups)));
    GameDatabase database;
    const AddOutcome outcome =
        addFile(database, folder, "Game (J).sfc", {}, folder.file("Quest_of_the_Hero_(T+Eng).ups"));
    ASSERT_EQ(outcome.rows.size(), 1u);
    const RomEntry& entry = outcome.rows[0].entry;
    ASSERT_NE(entry.patch, nullptr);
    EXPECT_TRUE(entry.patch->given);
    EXPECT_EQ(entry.patch->format, "UPS");
    // Derived from the patch's file name: the extension goes and underscores become spaces, so
    // `Quest_of_the_Hero_(T+Eng).ups` gives `Quest of the Hero (T+Eng)`.
    EXPECT_EQ(entry.record.nameView(), "Quest of the Hero (T+Eng)");
    EXPECT_EQ(entry.fileName, "Game (J).sfc");
}

TEST(PatchedRoms, AFailingPatchBesideAddsTheRomAsItIsAGivenOneRefusesIt) {
    const Translation game;
    // Another pair of ROMs: the one passed in replaces the default original and its translation is
    // built from it, so its BPS names a source CRC that `game.original` does not have.
    const Translation other{testkit::originalGame(128 * 1024)};
    TempFolder folder;
    folder.put("Game (J).sfc", game.original.body());
    // Made for another game: its source CRC names that one.
    folder.put("Game (J).bps", text(other.patch(PatchFormat::Bps)));
    Bytes damaged = game.patch(PatchFormat::Ups);
    // One flipped bit is enough for the CRC that UPS keeps over the patch itself to disagree.
    damaged[damaged.size() / 2] ^= 1;
    folder.put("damaged.ups", text(damaged));

    GameDatabase database;
    AddOutcome outcome = addFile(database, folder, "Game (J).sfc");
    ASSERT_EQ(outcome.rows.size(), 1u);
    const RomEntry& entry = outcome.rows[0].entry;
    EXPECT_EQ(entry.patch, nullptr);
    EXPECT_EQ(entry.record.crc, game.originalCrc());
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_NE(outcome.warnings[0].find("Game (J).bps: it was made for a ROM with CRC " +
                                       crcText(other.originalCrc()) + ", but this ROM's CRC is " +
                                       crcText(game.originalCrc())),
              std::string::npos)
        << outcome.warnings[0];
    EXPECT_NE(entry.patchNote.find("Game (J).bps: it was made for a ROM with CRC"), std::string::npos);
    EXPECT_TRUE(outcome.refusals.empty());

    // A second database, so that the lookup at the end shows only what the refused add did.
    GameDatabase untouched;
    // The assignment replaces the rows that `entry` refers into, so `entry` must not be used from
    // here on. The unfit `Game (J).bps` still lies beside the ROM, but the given patch is the one
    // tried, and its failure must not fall back to the ROM as it is.
    outcome = addFile(untouched, folder, "Game (J).sfc", {}, folder.file("damaged.ups"));
    EXPECT_TRUE(outcome.rows.empty());
    ASSERT_EQ(outcome.refusals.size(), 1u);
    // The message goes from the ROM to the patch to the reason, which also shows that
    // `damaged.ups` was tried and not the BPS beside.
    EXPECT_NE(outcome.refusals[0].find("Game (J).sfc: damaged.ups: the patch's own CRC does not match"),
              std::string::npos)
        << outcome.refusals[0];
    EXPECT_EQ(findGameRecord(untouched, game.originalCrc()), nullptr);
}

TEST(PatchedRoms, AGivenPatchGoesWithOneRom) {
    const Translation game;
    TempFolder folder;
    put(folder, "roms/a.sfc", game.original.body());
    folder.put("two.zip", zipOf({{"a.sfc", game.original.body()}, {"b.sfc", game.original.body()}}));
    folder.put("fix.bps", text(game.patch(PatchFormat::Bps)));
    GameDatabase database;
    // The folder is refused although it holds a single ROM, and the zip with two ROMs gives one
    // refusal for the item, not one for each ROM.
    for (const char* item : {"roms", "two.zip"}) {
        SCOPED_TRACE(item);
        const AddOutcome outcome = addFile(database, folder, item, {}, folder.file("fix.bps"));
        EXPECT_TRUE(outcome.rows.empty());
        ASSERT_EQ(outcome.refusals.size(), 1u);
        EXPECT_NE(outcome.refusals[0].find("a patch goes with one ROM"), std::string::npos)
            << outcome.refusals[0];
    }
}

// Walks the blocks of an image, with the emulator's size handed to the walk. The check is an
// EXPECT because gtest's ASSERT macros return without a value and so do not compile in a function
// that returns one; callers therefore assert the number of blocks before indexing them.
std::vector<testkit::WalkedBlock> blocksOf(const std::string& image) {
    const testkit::WalkedImage walked =
        testkit::walkImage(testkit::toBytes(image), builtinEmulatorImage().size());
    EXPECT_TRUE(walked.ok) << walked.problem;
    return walked.blocks;
}

// The window's way (each row made when added) and the CLI's (sizes only, each row made from its
// block's read) write the same image, whose block is the patched body.
TEST(PatchedRoms, TheImageHoldsThePatchedBodyWhicheverWayTheRowsWereMade) {
    const Translation game;
    TempFolder folder;
    // The rows cover three paths: a headered ROM with a patch made for the headered file, a bare
    // ROM and its patch inside a zip, and a ROM with no patch at all. The first two must come to
    // the same game.
    put(folder, "roms/Game (J).smc", game.original.withCopierHeader());
    put(folder, "roms/Game (J).ups", text(game.patch(PatchFormat::Ups, true)));
    put(folder, "roms/set.zip", zipOf({{"Other.sfc", game.original.body()},
                                      {"Other.bps", text(game.patch(PatchFormat::Bps))}}));
    put(folder, "roms/Plain.sfc", testkit::noisyRom(0x8000).body());
    std::vector<std::string> images;
    for (const bool inspect : {true, false}) {
        SCOPED_TRACE(inspect ? "inspected when added" : "made at the build");
        GameDatabase database;
        AddOptions options;
        options.inspect = inspect;
        std::vector<AddItem> items;
        for (const char* name : {"Game (J).smc", "set.zip", "Plain.sfc"}) {
            items.push_back(AddItem::chosen(std::make_shared<const std::string>(folder.file("roms")), name));
        }
        AddOutcome added = addRoms(database, items, options);
        ASSERT_EQ(added.rows.size(), 3u);
        SaveRequest request;
        for (const AddedRom& row : added.rows) {
            // The request holds pointers into `added.rows`, so `added` must outlive the save, and
            // no row may be added or moved in the meantime.
            request.build.rows.push_back(&row.entry);
        }
        request.build.outputPath = folder.file(inspect ? "window.gba" : "cli.gba");
        request.database = &database;
        request.estimate = kStartingEstimate;
        // Rows that were not inspected have still to be made from what the build reads, so the
        // request gets the list of rows as well as the pointers to their entries.
        if (!inspect) {
            request.planned = &added.rows;
        }
        const SaveResult result = saveSession(request);
        ASSERT_TRUE(result.allWell()) << endMessage(result);
        images.push_back(testkit::readText(request.build.outputPath));
        const auto blocks = blocksOf(images.back());
        ASSERT_EQ(blocks.size(), 3u);
        EXPECT_EQ(blocks[0].body, game.translated.bodyBytes());
        EXPECT_EQ(blocks[0].crc, game.translatedCrc());
        EXPECT_EQ(blocks[0].flags, FLAG_PAL | FLAG_SRAM);
        EXPECT_EQ(blocks[1].body, game.translated.bodyBytes());
        // The same game as the row above: it takes that row's record.
        EXPECT_EQ(blocks[1].name(), "GAME (J)");
        EXPECT_EQ(blocks[2].body, testkit::toBytes(testkit::noisyRom(0x8000).body()));
    }
    // Whole files are compared, so names, flags and layout must agree too, not just the bodies.
    EXPECT_EQ(images[0], images[1]);
}

TEST(PatchedRoms, ARowWhosePatchChangedSinceItWasAddedIsLeftOut) {
    const Translation game;
    TempFolder folder;
    folder.put("Game (J).sfc", game.original.body());
    folder.put("Game (J).bps", text(game.patch(PatchFormat::Bps)));
    GameDatabase database;
    const AddOutcome added = addFile(database, folder, "Game (J).sfc");
    ASSERT_EQ(added.rows.size(), 1u);
    RomBuilder retranslated = game.translated;
    // One byte changes, and the checksum is planted after it because it depends on the bytes. The
    // new patch is valid and fits the same ROM, so nothing but the difference from the row as it
    // was added can cause the refusal.
    retranslated.set(0x1000, 'X').plantChecksum(testkit::kMode20Window);
    folder.put("Game (J).bps", text(testkit::makeBps(game.original.bodyBytes(), retranslated.bodyBytes())));

    SaveRequest request;
    request.build.rows = {&added.rows[0].entry};
    request.build.outputPath = folder.file("out.gba");
    request.estimate = kStartingEstimate;
    const SaveResult result = saveSession(request);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_NE(
        result.skipped[0].reason.find("Game (J).bps: the ROM or the patch changed since the row was added"),
        std::string::npos)
        << result.skipped[0].reason;
}

TEST(PatchedRoms, TheImageIsNotWrittenOverAPatchTheBuildReads) {
    const Translation game;
    TempFolder folder;
    folder.put("Game (J).sfc", game.original.body());
    folder.put("Game (J).bps", text(game.patch(PatchFormat::Bps)));
    GameDatabase database;
    const AddOutcome added = addFile(database, folder, "Game (J).sfc");
    ASSERT_EQ(added.rows.size(), 1u);
    BuildRequest request;
    request.rows = {&added.rows[0].entry};
    // The output names the patch itself. Only the check is called, so nothing is written here, and
    // the request tells of the patch only through its row.
    request.outputPath = folder.file("Game (J).bps");
    EXPECT_NE(outputRefusal(request).find("it is the same file as the patch of the ROM"), std::string::npos)
        << outputRefusal(request);
}

}  // namespace
}  // namespace tolvik
