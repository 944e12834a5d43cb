// Every caption of the window in its control's rectangle, measured with the font the toolkit really
// draws it in: a text that does not fit is cut on screen. The rectangles are the template's, so a
// fault here is mended by the font, never by the layout.

#include <string>

#include "resources/dialog_template.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using TextFit = WindowTest;

bool hasCaption(const res::ControlTemplate& control) {
    return !control.text.empty() &&
           (control.kind == res::ControlKind::Static || control.kind == res::ControlKind::PushButton ||
            control.kind == res::ControlKind::CheckBox);
}

std::size_t templateIndexOf(int id) {
    const res::DialogTemplate* layout = res::findDialogTemplate(res::IDD_BUILDER);
    for (std::size_t i = 0; i < layout->controls.size(); ++i) {
        if (layout->controls[i].id == id) {
            return i;
        }
    }
    ADD_FAILURE() << "no control " << id;
    return 0;
}

TEST_F(TextFit, EveryTemplateCaptionFitsItsControl) {
    BuilderDialog& w = start();
    const res::DialogTemplate* layout = res::findDialogTemplate(res::IDD_BUILDER);
    ASSERT_NE(layout, nullptr);
    int measured = 0;
    for (std::size_t i = 0; i < layout->controls.size(); ++i) {
        const res::ControlTemplate& control = layout->controls[i];
        if (!hasCaption(control)) {
            continue;
        }
        // The template's own text: the set-up clears or replaces some, later ones come back there.
        const std::optional<test::TextRoom> room = test::measureText(w, i, std::string(control.text));
        ASSERT_TRUE(room.has_value()) << control.text;
        ++measured;
        EXPECT_LE(room->textWidth, room->roomWidth) << '"' << control.text << "\" is cut at the side";
        EXPECT_LE(room->textHeight, room->roomHeight) << '"' << control.text << "\" is cut at the bottom";
    }
    EXPECT_EQ(measured, 18);
}

// The panel's edits are the template's size whatever frame and margins the style draws inside
// them: each value shows whole, descenders included, under every style the tests run with.
TEST_F(TextFit, EveryFieldShowsItsValueWhole) {
    const uint32_t crc = rom("roms/game.smc", 4096, 1, /*copierHeader=*/true);
    writeDatabase({{.crc = crc,
                    .name = "Jumping Quest: gjpqy_|",
                    .flags = 0x00080008,
                    .evenMore = 0x80000000,
                    .scale = 100,
                    .offset = -100}});
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"game.smc"});
    ASSERT_EQ(w.rowCount(), 1);
    for (int id : {ids::kName, ids::kAddress, ids::kAddress2, ids::kScale, ids::kOffset, ids::kMoreSettings,
                   ids::kEvenMoreSettings}) {
        const std::string shown = w.GetDlgItemText(id);
        const std::optional<test::TextRoom> room = test::measureText(w, templateIndexOf(id));
        ASSERT_TRUE(room.has_value()) << id;
        EXPECT_LE(room->textWidth, room->roomWidth) << '"' << shown << "\" is cut at the side";
        EXPECT_LE(room->textHeight, room->roomHeight) << '"' << shown << "\" is cut at the bottom";
    }
}

// Names with Japanese glyphs come from a fallback font whose lines are taller than the dialog
// font's: the file-name line must still show their descenders and underscores.
TEST_F(TextFit, AJapaneseFileNameIsNotCutAtTheBottom) {
    const std::string name = "\xE3\x82\xBC\xE3\x83\xAB\xE3\x83\x80_\xE4\xBC\x9D\xE8\xAA\xAC_gjpqy.smc";
    rom("roms/" + name, 4096, 1);
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {name});
    ASSERT_EQ(w.GetDlgItemText(ids::kFileName), name);
    const std::optional<test::TextRoom> room = test::measureText(w, templateIndexOf(ids::kFileName));
    ASSERT_TRUE(room.has_value());
    EXPECT_LE(room->textHeight, room->roomHeight);
    EXPECT_LE(room->textWidth, room->roomWidth);

    // A plain name afterwards is shown in the dialog's own font again.
    rom("roms/plain_game.smc", 4096, 2);
    addFiles(folderOf("roms"), {"plain_game.smc"});
    test::clickListRow(w, ids::kRomList, 1);
    const std::optional<test::TextRoom> plain = test::measureText(w, templateIndexOf(ids::kFileName));
    // The "Total" label never shows anything but the dialog's font.
    const std::optional<test::TextRoom> label =
        test::measureText(w, templateIndexOf(ids::kTotal) - 1, "plain_game.smc");
    ASSERT_TRUE(plain && label);
    EXPECT_EQ(plain->textHeight, label->textHeight);
}

}  // namespace
}  // namespace tolvik::testing
