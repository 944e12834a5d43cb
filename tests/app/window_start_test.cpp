// Starting the window: its paths, the remembered list, and the window's controls as set up.

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "platform/path_text.h"
#include "resources/dialog_template.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

// Starts the window from different sets of settings, database and ROM files and checks what it
// shows before any input. Each test puts its files in place and then calls start(), because the
// settings, the list and the database are read during that call. The id lists describe a panel
// with no row bound to it: texts that must be empty, controls that must be disabled and boxes that
// must be unticked. The list of disabled controls is used a second time, to tell the two groups
// apart when the controls of the template are walked.
constexpr std::array kPanelTexts{ids::kName,    ids::kFileName,     ids::kRomSize,
                                 ids::kAddress, ids::kAddress2,     ids::kScale,
                                 ids::kOffset,  ids::kMoreSettings, ids::kEvenMoreSettings};
// The file-name line and the ROM size are left out on purpose: they are cleared with the panel,
// but they only show text and stay enabled. The template test expects every addressed control
// outside this list to be enabled.
constexpr std::array kPanelControls{
    ids::kName,         ids::kAddress,          ids::kAddress2, ids::kScale, ids::kOffset,
    ids::kMoreSettings, ids::kEvenMoreSettings, ids::kMode21,   ids::kSram,  ids::kPal,
    ids::kSixteenBits,  ids::kDifference,       ids::kSave};
constexpr std::array kFlagBoxes{ids::kMode21, ids::kPal, ids::kSram, ids::kDifference, ids::kSixteenBits};

using WindowStart = WindowTest;

TEST_F(WindowStart, WithoutSettingsOrDatabaseShowsAnEmptyUnboundPanel) {
    BuilderDialog& w = start();
    const std::string here = std::filesystem::current_path().string();

    EXPECT_EQ(w.GetWindowText(), "Tolvik");
    EXPECT_EQ(w.GetDlgItemText(ids::kTotal), "368k");
    // The total shown above is this estimate in units of 1024 bytes: 377000 / 1024 is a little
    // over 368, hence "368k" for an empty list.
    EXPECT_EQ(w.sizeEstimate(), 377000);
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.selectedIndex(), -1);
    for (int id : kPanelTexts) {
        EXPECT_EQ(w.GetDlgItemText(id), "") << id;
    }
    for (int id : kPanelControls) {
        EXPECT_FALSE(w.IsItemEnabled(id)) << id;
    }
    for (int id : kFlagBoxes) {
        EXPECT_FALSE(w.IsDlgButtonChecked(id)) << id;
    }
    // With no settings file the box is ticked, so remembering the list is the default.
    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kRememberList));
    EXPECT_EQ(w.focusedControl(), ids::kRomList);

    EXPECT_EQ(w.workingDirectory(), here);
    EXPECT_EQ(w.settingsPath(), joinPath(here, "Tolvik.ini"));
    EXPECT_EQ(w.databasePath(), joinPath(here, "quorvane.dat"));
    // Starting writes nothing.
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));
    EXPECT_FALSE(std::filesystem::exists(kDatabaseFileName));
}

// A remembered ROM that is gone is named in one message; the others come back in order.
TEST_F(WindowStart, RemembersTheListNamingWhatCannotBeOpened) {
    rom("first/b_game.smc", 4096, 1);
    rom("second/a_game.smc", 4096, 2);
    // Present in the working folder, but a value without a folder names no file.
    rom("loose.smc", 4096, 3);
    // With count=4 the keys 0 to 3 are read, and key 4 lies past the end. Of the four, key 1 is
    // told of as missing, key 3 is dropped without a word, and keys 0 and 2 become the rows.
    writeSettings("[config]\r\nsavelist=1\r\n[romlist]\r\ncount=4\r\n0=" + folderOf("first/b_game.smc") +
                  "\r\n1=" + folderOf("first/gone.smc") + "\r\n2=" + folderOf("second/a_game.smc") +
                  "\r\n3=loose.smc\r\n4=" + folderOf("first/b_game.smc") + "\r\n");

    // The answer is queued beforehand, because the message comes up while start() is still
    // running.
    ui.answerMessageBox();
    BuilderDialog& w = start();

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "This could not be added:\n" + folderOf("first/gone.smc") + ": no such file or folder");
    ASSERT_EQ(w.rowCount(), 2);
    EXPECT_EQ(w.entryAt(0)->fileName, "b_game.smc");
    EXPECT_EQ(*w.entryAt(0)->directory, folderOf("first"));
    EXPECT_EQ(w.entryAt(1)->fileName, "a_game.smc");
    EXPECT_EQ(*w.entryAt(1)->directory, folderOf("second"));
    // Bringing back the list selects its first row, which is what fills the panel and enables Save
    // below.
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 0);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "b game");
    EXPECT_EQ(w.GetDlgItemText(ids::kFileName), "b_game.smc");
    EXPECT_TRUE(w.IsItemEnabled(ids::kSave));
    // Each row adds its 4096 bytes and 68 more to the base, so two rows make 377000 + 8328 =
    // 385328.
    EXPECT_EQ(w.sizeEstimate(), 377000 + 2 * (4096 + 68));
    // The remembered ROMs are read under the wait cursor.
    EXPECT_EQ(ui.waitCursorBegins(), 1);
    // A depth of 0 means that the one wait cursor begun was also ended.
    EXPECT_EQ(ui.waitCursorDepth(), 0);
}

TEST_F(WindowStart, RemembersTheListWithTheDatabaseAlreadyLoaded) {
    const uint32_t crc = rom("roms/known.smc", 4096, 1, /*copierHeader=*/true);
    // The record is keyed by the CRC that rom() returned, and its name differs from the file's, so
    // the panel can show this name only if the database was loaded before the row was made.
    writeDatabase({{.crc = crc, .name = "From The Database", .scale = 100}});
    // There is no "savelist" key here and the list still comes back, so a missing key counts as
    // yes.
    writeSettings("[romlist]\r\ncount=1\r\n0=" + folderOf("roms/known.smc") + "\r\n");

    BuilderDialog& w = start();

    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "From The Database");
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "100");
}

// A "count" of 0, below 0 or not a number remembers nothing, whatever keys follow; a value that
// ends in the separator names no file and adds no row.
TEST_F(WindowStart, NoRowForACountThatIsNoPositiveNumberOrAValueEndingInTheSeparator) {
    rom("roms/game.smc", 4096, 1);
    const std::string path = folderOf("roms/game.smc");
    for (const char* count : {"0", "-2", "many", ""}) {
        SCOPED_TRACE(count);
        // Both keys name a ROM that exists, so the count alone can be the reason for the empty
        // list.
        writeSettings(std::string("[romlist]\r\ncount=") + count + "\r\n0=" + path + "\r\n1=" + path +
                      "\r\n");
        EXPECT_EQ(start().rowCount(), 0);
    }

    // The first value ends in "/" and leaves an empty file name. It is passed over without ending
    // the reading, so key 1 becomes row 0.
    writeSettings("[romlist]\r\ncount=2\r\n0=" + folderOf("roms") + "/\r\n1=" + path + "\r\n");
    BuilderDialog& w = start();
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.entryAt(0)->fileName, "game.smc");
}

TEST_F(WindowStart, ListNotRememberedAddsNoRow) {
    rom("roms/game.smc", 4096, 1);
    // The list itself is sound, so only savelist=0 keeps the row out.
    writeSettings("[config]\r\nsavelist=0\r\n[romlist]\r\ncount=1\r\n0=" + folderOf("roms/game.smc") +
                  "\r\n");

    BuilderDialog& w = start();

    EXPECT_FALSE(w.IsDlgButtonChecked(ids::kRememberList));
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.selectedIndex(), -1);
}

TEST_F(WindowStart, EveryControlOfTheTemplateIsThereAsSetUp) {
    BuilderDialog& w = start();
    const res::DialogTemplate* layout = res::findDialogTemplate(res::IDD_BUILDER);
    ASSERT_NE(layout, nullptr);

    int addressed = 0;
    for (const res::ControlTemplate& control : layout->controls) {
        // Controls with the id -1 cannot be told apart by id, so they can be neither looked up nor
        // counted.
        if (control.id == -1) {
            continue;
        }
        ++addressed;
        SCOPED_TRACE(control.id);
        // The checks below ask the window for this control, so the test stops if it is not there.
        ASSERT_TRUE(w.hasControl(control.id));
        EXPECT_EQ(test::controlKind(w, control.id), control.kind);

        // The template's text is the starting point; the branches below replace it where the
        // set-up changes what the control shows.
        std::string expectedText(control.text);
        if (control.kind == res::ControlKind::Edit || control.id == ids::kFileName ||
            control.id == ids::kRomSize) {
            expectedText.clear();  // the set-up clears them
        } else if (control.id == ids::kTotal) {
            expectedText = "368k";
        }
        // A button that shows a picture shows no text; where the platform names a button by its
        // text, that is its name (the names are held in window_names_test.cpp).
        const bool picture = (control.styles & res::kIconButton) != 0;
        // List boxes and up-down controls are left out, as they have no caption to compare, and so
        // are picture buttons, whose text depends on the platform.
        if (control.kind != res::ControlKind::ListBox && control.kind != res::ControlKind::UpDown &&
            !picture) {
            EXPECT_EQ(w.GetDlgItemText(control.id), expectedText);
        }

        const bool panel =
            std::find(kPanelControls.begin(), kPanelControls.end(), control.id) != kPanelControls.end();
        EXPECT_EQ(w.IsItemEnabled(control.id), !panel);
    }
    // The fixed count catches a control added to or lost from the template, which the loop alone
    // would accept.
    EXPECT_EQ(addressed, 23);
}

}  // namespace
}  // namespace tolvik::testing
