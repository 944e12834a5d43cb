// Zipped ROMs in the window: added through the chooser and by a drop, remembered, reloaded at the
// next start and saved, with real events; a damaged archive is told by name.

#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/app/build_test_fixture.h"
#include "tests/common/zip_builder.h"

namespace tolvik::buildtest {
namespace {

using testkit::ZipBuilder;

// Takes zipped ROMs through the whole window: they are added by chooser or drop, shown as rows,
// saved into an image, and read again after a restart. The tests write archives into the ROM
// folder, open the window, and compare the row names, the message boxes and the blocks of the
// saved image with the bytes that were packed. A restart is played by dropping the dialog and
// emptying the database, so that only the settings file and the archives carry over. Damaged
// archives are tried both as they are added and as they are remembered.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class ZippedRoms : public SaveFixture {
  protected:
    // Creates the ROM folder first, so a test may write an archive before any other ROM file.
    void putZip(const std::string& name, const ZipBuilder& zip) {
        fs::create_directories(romFolder());
        writeFile(romFolder() / name, zip.build());
    }
    // Gives the names in row order as strings of their own, since nameView() only views the
    // record's text.
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (int row = 0; row < dialog->rowCount(); ++row) {
            names.emplace_back(dialog->entryAt(row)->record.nameView());
        }
        return names;
    }
};

TEST_F(ZippedRoms, AddedByChooserAndDropRememberedReloadedAndSaved) {
    const Bytes first = makeRom(0x10000, 1, {.sramSize = 2});
    const Bytes second = makeRom(0x10002, 2, {.mode21 = true}, /*copierHeader=*/true);
    putZip("one.zip", ZipBuilder().deflated("First_Game.smc", text(first)));
    // This archive covers three things at once: an upper-case extension, a member that is no ROM
    // and must add no row, and a ROM inside a folder of the archive.
    putZip("two.ZIP", ZipBuilder().deflated("readme.txt", "hello").stored("games/Second.sfc", text(second)));

    ASSERT_TRUE(openWindow());
    addThroughChooser({"one.zip"}, /*filter=*/2);
    EXPECT_TRUE(test::drop(*dialog, ids::kRomList, {romPathOf("two.ZIP")}));
    test::processEvents();  // the drop is handled after it was accepted
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"First Game", "Second"}));
    EXPECT_EQ(dialog->entryAt(1)->headerSize, 512);
    // The second body of 0x10002 bytes is rounded up to a multiple of 4, which is 0x10004, and its
    // copier header of 512 bytes is counted too. The sum is 377000 + 65604 + 66120 = 508724.
    EXPECT_EQ(dialog->sizeEstimate(), 377000 + (0x10000 + 68) + (0x10004 + 512 + 68));

    saveTo(imagePath());
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes().back().text, testing::doneText(folder.file("Tolvik.bin")));
    const Bytes image = readBytes(imagePath());
    const auto walked = walkImage(image, builtinEmulatorBytes().size());
    // The result is dereferenced below, so an image that cannot be walked has to end the test
    // here.
    ASSERT_TRUE(walked);
    ASSERT_EQ(walked->count, 2);
    EXPECT_EQ(walked->blocks[0].body, expectedBody(first, 0));
    // The CRC is that of the unpacked ROM and not of the archive's bytes.
    EXPECT_EQ(walked->blocks[0].crc, referenceCrc(first.data(), first.size()));
    EXPECT_EQ(walked->blocks[1].body, expectedBody(second, 512));
    EXPECT_EQ(walked->blocks[1].flags, FLAG_MODE21);

    const std::string settings = folder.file("Tolvik.ini");
    ASSERT_EQ(testkit::rememberedCount(settings), 2);
    // The archive stands in the path like a folder, with the member's name after it.
    EXPECT_EQ(testkit::rememberedPath(settings, 0), joinPath(romPathOf("one.zip"), "First_Game.smc"));
    // Joined in two steps because the "/" inside the member's name is remembered as the platform's
    // own separator.
    EXPECT_EQ(testkit::rememberedPath(settings, 1),
              joinPath(joinPath(romPathOf("two.ZIP"), "games"), "Second.sfc"));

    // The next start reads the list back from the archives, and saving it gives the same image.
    dialog.reset();
    // An empty database makes the second start work out the records again instead of finding those
    // of the first.
    database = GameDatabase{};
    // Without this the comparison at the end could pass on the image left by the first save.
    fs::remove(imagePath());
    ASSERT_TRUE(openWindow());
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"First Game", "Second"}));
    saveTo(imagePath());
    EXPECT_EQ(ui.messageBoxes().back().text, testing::doneText(folder.file("Tolvik.bin")));
    EXPECT_TRUE(readBytes(imagePath()) == image);
}

// Each row reads its own member back from the archive, by its place there: a member named
// "../evil.smc" is never looked up as a path (which Windows collapses to the file beside the
// archive), and two members of one name keep their two bodies, at Save and after a restart.
TEST_F(ZippedRoms, EachRowIsReadFromItsOwnMemberNeverFromAPathBesideTheArchive) {
    // The numbers 4 to 7 give the four ROMs different bodies, so a mix-up shows in the image. The
    // ROM beside the archive is not among the expected bodies, and its bytes in a block would mean
    // that the member's name was followed as a path.
    const Bytes game = makeRom(0x10000, 4);
    const Bytes evil = makeRom(0x10000, 5);
    const Bytes first = makeRom(0x10000, 6);
    const Bytes second = makeRom(0x10000, 7);
    putRom("evil.smc", evil);  // beside the archive
    putZip("pack.zip", ZipBuilder()
                           .deflated("../evil.smc", text(game))
                           .deflated("Twin.smc", text(first))
                           .stored("Twin.smc", text(second)));

    ASSERT_TRUE(openWindow());
    addThroughChooser({"pack.zip"}, /*filter=*/2);
    // The row's name comes from the last part of the member's name, so "../evil.smc" shows as
    // "evil". The two members of one name stay two rows.
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"evil", "Twin", "Twin"}));
    const std::vector<Bytes> bodies = {game, first, second};
    // The first pass saves the rows as the chooser added them. It ends with a restart, so the
    // second pass saves rows that came from the remembered list.
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart ? "after a restart" : "as added");
        fs::remove(imagePath());
        saveTo(imagePath());
        EXPECT_EQ(ui.messageBoxes().back().text, testing::doneText(folder.file("Tolvik.bin")));
        const auto walked = walkImage(readBytes(imagePath()), builtinEmulatorBytes().size());
        ASSERT_TRUE(walked);
        ASSERT_EQ(walked->count, 3);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // Blocks follow the rows, and the rows follow the archive's order, so one index serves
            // both lists; the twins could not be told apart by name.
            EXPECT_EQ(walked->blocks[i].body, expectedBody(bodies[i], 0)) << "block " << i;
            EXPECT_EQ(walked->blocks[i].crc, referenceCrc(bodies[i].data(), bodies[i].size()))
                << "block " << i;
        }
        // The remembered list comes back as the same three members.
        dialog.reset();
        database = GameDatabase{};
        ASSERT_TRUE(openWindow());
        ASSERT_EQ(rowNames(), (std::vector<std::string>{"evil", "Twin", "Twin"}));
    }
}

TEST_F(ZippedRoms, ADamagedArchiveIsToldByNameAndTheRestAdded) {
    const Bytes game = makeRom(0x10000, 3);
    std::string cut = ZipBuilder().deflated("Game.smc", text(game)).build();
    // A zip archive is found through the record at its very end, so losing the second half leaves
    // nothing to start from.
    cut.resize(cut.size() / 2);
    fs::create_directories(romFolder());
    writeFile(romFolder() / "cut.zip", cut);
    // The data is whole and only the recorded checksum is replaced, so the refusal comes from the
    // CRC check alone.
    putZip("bad.zip", ZipBuilder().add({.name = "Bad.smc", .data = text(game), .crc = 5}));
    putZip("good.zip", ZipBuilder().deflated("Good.smc", text(game)));

    ASSERT_TRUE(openWindow());
    ui.answerMessageBox();
    // The good archive stands between the two damaged ones, which shows that a refusal does not
    // stop the files after it.
    EXPECT_TRUE(test::drop(*dialog, ids::kRomList,
                           {romPathOf("cut.zip"), romPathOf("good.zip"), romPathOf("bad.zip")}));
    test::processEvents();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Good"}));
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].icon, fw::MessageIcon::Warning);
    // Both refusals share one message, in the order of the drop, and its first line turns to the
    // plural. The cut archive is named alone, while the other names its member as well.
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "These could not be added:\n" + romPathOf("cut.zip") +
                  ": not a zip archive, or cut short (no end of central directory)\n" + romPathOf("bad.zip") +
                  ": \"Bad.smc\"'s data does not match its CRC-32 (damaged archive)");
}

TEST_F(ZippedRoms, ARememberedArchiveDamagedSinceIsToldAtTheStart) {
    const Bytes game = makeRom(0x10000, 4);
    putZip("kept.zip", ZipBuilder().deflated("Kept.smc", text(game)));
    putZip("spoilt.zip", ZipBuilder().add({.name = "Spoilt.smc", .data = text(game), .crc = 9}));
    const std::string kept = joinPath(romPathOf("kept.zip"), "Kept.smc");
    const std::string spoilt = joinPath(romPathOf("spoilt.zip"), "Spoilt.smc");
    // The damaged archive comes first in the list, so the good row appears only if reading goes on
    // after the failure.
    writeFile(folder.file("Tolvik.ini"), "[romlist]\r\ncount=2\r\n0=" + spoilt + "\r\n1=" + kept + "\r\n");

    // Queued before the window opens, as the remembered list is read and the message shown during
    // the opening.
    ui.answerMessageBox();
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Kept"}));
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    // The settings hold one joined path, but the message names the archive and the member apart,
    // in the same words as when the archive is added.
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "This could not be added:\n" + romPathOf("spoilt.zip") +
                  ": \"Spoilt.smc\"'s data does not match its CRC-32 (damaged archive)");
}

}  // namespace
}  // namespace tolvik::buildtest
