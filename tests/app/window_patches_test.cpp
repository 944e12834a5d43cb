// Patches in the window: one chosen or dropped with its ROM is applied to it and remembered with
// the list, one beside the ROM is applied and found again, a patch with no ROM is told of; the row's
// tool tip says which patch made the game.

#include <string>
#include <vector>

#include "platform/path_text.h"
#include "tests/app/window_fixture.h"
#include "tests/session/patch_test_support.h"

namespace tolvik::testing {
namespace {

class WindowPatches : public WindowTest {
  protected:
    void SetUp() override {
        writeFile(folder.fileIn("roms/Quest (J).sfc"), original.body());
        writeFile(folder.fileIn("patches/Quest_(T+Eng).bps"),
                  text(testkit::makeBps(original.bodyBytes(), translated.bodyBytes())));
    }
    static std::string text(const testkit::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
    std::string patchPath() const { return folderOf("patches") + kPathSeparator + "Quest_(T+Eng).bps"; }
    uint32_t translatedCrc() const { return testkit::referenceCrc(translated.body()); }

    // Saves with "Remember list" as it is, answering "Done!".
    void save() {
        ui.answerSave(folder.file("out.gba"));
        ui.answerMessageBox();
        click(ids::kSave);
        test::processEvents();
    }

    testkit::RomBuilder original = testkit::originalGame();
    testkit::RomBuilder translated = testkit::translatedGame(original);
};

TEST_F(WindowPatches, APatchDroppedWithItsRomMakesTheGameAndIsRememberedWithTheList) {
    BuilderDialog& w = start();
    dropOnList({folderOf("roms") + kPathSeparator + "Quest (J).sfc", patchPath()});
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(rowText(0), "  Quest (T+Eng)");
    EXPECT_EQ(recordAt(0).crc, translatedCrc());
    EXPECT_NE(test::toolTipOf(w, ids::kRomList, 0)
                  .find("Patched with Quest_(T+Eng).bps (BPS), applied to the ROM body."),
              std::string::npos)
        << test::toolTipOf(w, ids::kRomList, 0);
    save();
    EXPECT_EQ(settingsValue("romlist", "0"), folderOf("roms") + kPathSeparator + "Quest (J).sfc");
    EXPECT_EQ(settingsValue("romlist-patches", "0"), patchPath());

    // The next start adds the row as it was: the patch came with the list, not from beside the ROM.
    dialog.reset();
    database = GameDatabase();
    BuilderDialog& again = start();
    ASSERT_EQ(again.rowCount(), 1);
    EXPECT_EQ(recordAt(0).crc, translatedCrc());
    ASSERT_NE(again.entryAt(0)->patch, nullptr);
    EXPECT_TRUE(again.entryAt(0)->patch->given);
}

TEST_F(WindowPatches, APatchBesideTheRomIsAppliedAndNotRemembered) {
    writeFile(folder.fileIn("roms/Quest (J).ips"),
              text(testkit::makeIps(original.bodyBytes(), translated.bodyBytes())));
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"Quest (J).sfc"});
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(rowText(0), "  Quest (J)");
    EXPECT_EQ(recordAt(0).crc, translatedCrc());
    EXPECT_EQ(recordAt(0).flags, FLAG_PAL | FLAG_SRAM);
    clickRow(0);
    EXPECT_NE(test::toolTipOf(w, ids::kFileName).find("Patched with Quest (J).ips (IPS)"), std::string::npos)
        << test::toolTipOf(w, ids::kFileName);
    save();
    EXPECT_EQ(settingsValue("romlist-patches", "0"), "<missing>");
}

TEST_F(WindowPatches, APatchDroppedOnARowMakesThatRowThePatchedGame) {
    writeFile(folder.fileIn("roms/First.sfc"), testkit::noisyRom(0x8000).body());
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"First.sfc", "Quest (J).sfc"});
    ASSERT_EQ(w.rowCount(), 2);
    const int64_t before = w.sizeEstimate();
    EXPECT_TRUE(test::drop(w, ids::kRomList, {patchPath()}, 1));
    test::processEvents();
    ASSERT_EQ(w.rowCount(), 2);
    EXPECT_EQ(rowText(0), "  First");
    EXPECT_EQ(rowText(1), "  Quest (T+Eng)");
    EXPECT_EQ(recordAt(1).crc, translatedCrc());
    EXPECT_NE(test::toolTipOf(w, ids::kRomList, 1).find("Patched with Quest_(T+Eng).bps"), std::string::npos);
    // The row's body size goes, the patched ROM's rounded size comes (the same size here).
    EXPECT_EQ(w.sizeEstimate(), before);
    EXPECT_EQ(w.selectedIndex(), 0);
    save();
    EXPECT_EQ(settingsValue("romlist-patches", "1"), patchPath());
}

TEST_F(WindowPatches, APatchWithNoRomAndOneThatFailsAreToldOf) {
    BuilderDialog& w = start();
    ui.answerMessageBox();
    dropOnList({patchPath()});
    EXPECT_EQ(w.rowCount(), 0);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "This could not be added:\n" + patchPath() + ": a patch, and no ROM of its name came with it");

    // Given on purpose, a patch of another game refuses the ROM.
    writeFile(folder.fileIn("roms/Other.sfc"), testkit::noisyRom(0x8000).body());
    ui.answerMessageBox();
    addFiles(folderOf("roms"), {"Other.sfc"});
    dropOnList({folderOf("roms") + kPathSeparator + "Other.sfc", patchPath()});
    EXPECT_EQ(w.rowCount(), 1) << "the one added without the patch";
    ASSERT_EQ(ui.messageBoxes().size(), 2u);
    EXPECT_NE(ui.messageBoxes()[1].text.find("Quest_(T+Eng).bps: it was made for a ROM with CRC"),
              std::string::npos)
        << ui.messageBoxes()[1].text;
}

}  // namespace
}  // namespace tolvik::testing
