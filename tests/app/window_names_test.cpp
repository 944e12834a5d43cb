// What the window tells about its parts: the icon buttons' tips and names, each row's tip with
// where its ROM is, and the file-name line, which shortens a long name in its middle and has it
// whole in its tip.

#include <string>

#include "platform/path_text.h"
#include "tests/app/window_fixture.h"
#include "tests/common/zip_builder.h"

namespace tolvik::testing {
namespace {

using WindowNames = WindowTest;

TEST_F(WindowNames, TheIconButtonsHaveTipsAndNames) {
    BuilderDialog& w = start();
    EXPECT_EQ(test::toolTipOf(w, ids::kAdd), "Add ROMs\u2026");
    EXPECT_EQ(test::toolTipOf(w, ids::kRemove), "Remove");
    EXPECT_EQ(test::accessibleName(w, ids::kAdd), "Add ROMs\u2026");
    EXPECT_EQ(test::accessibleName(w, ids::kRemove), "Remove");
}

TEST_F(WindowNames, ALongFileNameLosesItsMiddleAndItsTipHasItWhole) {
    const std::string name =
        "Start_of_a_very_long_file_name_that_has_no_room_on_the_line_at_all_(Europe)_[!]_end.smc";
    writeFile(folder.fileIn("roms/" + name), soundRom());
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {name});

    EXPECT_EQ(w.GetDlgItemText(ids::kFileName), name);
    EXPECT_EQ(test::toolTipOf(w, ids::kFileName), name);
    const std::string shown = test::shownText(w, ids::kFileName);
    EXPECT_EQ(shown.substr(0, 10), name.substr(0, 10)) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), ".smc") << shown;
    EXPECT_TRUE(shown.find("\u2026") != std::string::npos || shown.find("...") != std::string::npos) << shown;
    const std::optional<test::TextRoom> room = test::measureText(w, 12, shown);
    ASSERT_TRUE(room.has_value());
    EXPECT_LE(room->textWidth, room->roomWidth) << shown;

    // A wider window has room for more of it.
    const fw::PixelRect client = test::clientRect(w);
    test::resizeClient(w, client.width + 400, client.height);
    EXPECT_GT(test::shownText(w, ids::kFileName).size(), shown.size());
}

TEST_F(WindowNames, EachRowsTipSaysWhereItsRomIs) {
    writeFile(folder.fileIn("roms/plain.smc"), soundRom());
    writeFile(folder.fileIn("roms/pack.zip"),
              testkit::ZipBuilder().stored("inner/packed.sfc", soundRom(0, 1)).build());
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"plain.smc", "pack.zip"});
    ASSERT_EQ(w.rowCount(), 2);

    EXPECT_EQ(test::toolTipOf(w, ids::kRomList, 0), joinPath(folderOf("roms"), "plain.smc"));
    EXPECT_EQ(test::toolTipOf(w, ids::kRomList, 1), "Archive: " + joinPath(folderOf("roms"), "pack.zip") +
                                                        "\nMember: " + joinPath("inner", "packed.sfc"));
}

}  // namespace
}  // namespace tolvik::testing
