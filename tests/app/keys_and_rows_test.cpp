// The window's keys (Delete, Alt+Up and Alt+Down, Ctrl+O, Ctrl+S, F1) and several rows at once:
// Shift and Ctrl clicks, Remove of every selected row, and moves only for one.

#include <string>
#include <vector>

#include "app/window_help.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using test::Key;
using test::Modifier;

// Presses keys and clicks rows with modifiers in a scripted window, then checks three things
// together: which rows are selected, which row the panel is bound to, and where the focus is. The
// list may hold several selected rows, but the panel belongs to one, the lowest selected index.
// The window has to be opened with start() or startWithRows() before a helper here is called,
// since the helpers act on window().
class KeysAndRows : public WindowTest {
  protected:
    using WindowTest::clickRow;
    // An overload declared here hides the inherited ones of the same name, so the using lines are
    // what keep the one-argument clickRow and press callable in these tests.
    void clickRow(int row, Modifier modifier) { test::clickListRow(window(), ids::kRomList, row, modifier); }
    using WindowTest::press;
    void press(Key key, Modifier modifier) { test::pressKey(window(), key, modifier); }
    std::vector<int> selectedRows() { return window().ListGetSelItems(ids::kRomList); }
};

TEST_F(KeysAndRows, ShiftAndCtrlClicksSelectSeveralRowsAndThePanelShowsTheFirst) {
    BuilderDialog& w = startWithRows({"a", "b", "c", "d", "e"});
    clickRow(3);
    // Ctrl+click normally toggles a row, but on the sole selected row it must not leave the list
    // without a selection.
    clickRow(3, Modifier::Control);
    EXPECT_EQ(selectedRows(), (std::vector<int>{3})) << "the only selected row stays selected";
    // The range runs backwards from row 3 to row 1. The panel goes to the lowest index, 1, which
    // here is also the row clicked; the next Ctrl+click tells the two apart.
    clickRow(1, Modifier::Shift);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "b");

    typeInto(ids::kScale, "33");
    // Row 4 joins the selection while the lowest index stays 1, so the panel still shows "b". The
    // 33 typed before must reach the record even though the panel does not change rows.
    clickRow(4, Modifier::Control);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "b");
    EXPECT_EQ(recordAt(1).autoscrollScale, 33) << "the panel is committed as on any change";

    // Taking row 1 out of the selection makes 2 the lowest selected index, and the panel has to
    // follow it to "c".
    clickRow(1, Modifier::Control);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(w.selectedIndex(), 2);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "c");
}

TEST_F(KeysAndRows, RemoveTakesEverySelectedRow) {
    BuilderDialog& w = startWithRows({"a", "b", "c", "d", "e"}, 65536);
    clickRow(1);
    clickRow(3, Modifier::Control);
    clickRow(4, Modifier::Control);
    const int64_t before = w.sizeEstimate();

    click(ids::kRemove);

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "c"}));
    // Three rows go at 65536 + 68 = 65604 bytes each, so the estimate falls by 196812.
    EXPECT_EQ(w.sizeEstimate(), before - 3 * (65536 + 68));
    // The row that followed the first one removed.
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "c");
}

TEST_F(KeysAndRows, DeleteInTheListRemovesTheSelectedRowsAndKeepsTheFocusThere) {
    BuilderDialog& w = startWithRows({"a", "b", "c", "d"}, 65536);
    clickRow(1);
    // Shift extends the selection from row 1 to row 2, so one Delete takes "b" and "c" and leaves
    // "a" and "d".
    clickRow(2, Modifier::Shift);
    const int64_t before = w.sizeEstimate();

    press(Key::Delete);

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(w.sizeEstimate(), before - 2 * (65536 + 68));
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.focusedControl(), ids::kRomList);

    // The first press removes "d", the last row, so the selection has to fall back to "a" for the
    // second press to find a row. An empty list then has index -1 and no Save.
    press(Key::Delete);
    press(Key::Delete);
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.selectedIndex(), -1);
    EXPECT_FALSE(w.IsItemEnabled(ids::kSave));
}

TEST_F(KeysAndRows, DeleteInAnEditDeletesTextNotRows) {
    BuilderDialog& w = startWithRows({"ab", "cd"});
    // Home puts the caret before the "a", so Delete has a character to take. The next press names
    // no control and goes to the edit that now has the focus.
    test::keyClick(w, ids::kName, Key::Home);
    press(Key::Delete);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "b");
    EXPECT_EQ(w.rowCount(), 2);
}

TEST_F(KeysAndRows, AltArrowsMoveTheSelectedRowAndLeaveTheFocusWhereItIs) {
    BuilderDialog& w = startWithRows({"a", "b", "c"});
    clickRow(1);

    // "b" moves from index 1 to 0, and both the selection and the panel's index go with it.
    press(Key::Up, Modifier::Alt);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(w.focusedControl(), ids::kRomList);

    press(Key::Up, Modifier::Alt);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"b", "a", "c"})) << "the first row goes no higher";

    // From the panel too; the panel stays bound to the row it shows.
    focusOn(ids::kScale);
    // Two presses carry "b" from index 0 to 2: b a c, then a b c, then a c b. The focus stays in
    // the Scale edit, unlike a move by the spin control, which takes the focus.
    press(Key::Down, Modifier::Alt);
    press(Key::Down, Modifier::Alt);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(w.selectedIndex(), 2);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "b");
    EXPECT_EQ(w.focusedControl(), ids::kScale);
}

TEST_F(KeysAndRows, RowsMoveOneAtATime) {
    BuilderDialog& w = startWithRows({"a", "b", "c"});
    clickRow(1);
    clickRow(2, Modifier::Shift);

    // With rows 1 and 2 selected, neither the spin control nor the key may move anything; order,
    // selection and panel row all stay as they were.
    spinUp();
    press(Key::Down, Modifier::Alt);

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(w.selectedIndex(), 1);
}

TEST_F(KeysAndRows, CtrlOIsAddAndCtrlSIsSaveAsTheirButtons) {
    rom("roms/game.smc", 4096, 1);
    BuilderDialog& w = start();
    test::keyClick(w, ids::kRomList, Key::S, Modifier::Control);
    EXPECT_TRUE(ui.saveCalls().empty()) << "Save is disabled without rows, and so is its key";

    // The answer to the open dialog is set up first, because the dialog is opened during the key
    // press that follows.
    chooseFiles(folderOf("roms"), {"game.smc"});
    press(Key::O, Modifier::Control);
    ASSERT_EQ(ui.openCalls().size(), 1u);
    EXPECT_EQ(w.rowCount(), 1);

    // As a click, the key takes the focus from the name first: the name typed is stored before the
    // save begins.
    typeInto(ids::kName, "Typed");
    // The save dialog is answered with a cancel. The call is still recorded, which is enough to
    // show that the key reached Save.
    ui.cancelSave();
    press(Key::S, Modifier::Control);
    EXPECT_EQ(ui.saveCalls().size(), 1u);
    EXPECT_EQ(rowText(0), "  Typed");
    EXPECT_EQ(w.focusedControl(), ids::kSave);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "Typed") << "no character was typed by the keys";
}

TEST_F(KeysAndRows, F1ExplainsTheSettingsAndTheKeys) {
    BuilderDialog& w = start();
    // The answer is set up before the key, because the message box opens while F1 is being
    // handled.
    ui.answerMessageBox();
    test::keyClick(w, ids::kRomList, Key::F1);

    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    const test::MessageBoxCall& help = ui.messageBoxes()[0];
    EXPECT_EQ(help.caption, "Tolvik");
    EXPECT_EQ(help.icon, fw::MessageIcon::Information);
    // The search is exact and minds the case, so "More settings:" is not satisfied by "Even more
    // settings:". A missing term is printed and the loop goes on to the next.
    for (const char* said :
         {"More settings:", "Even more settings:", "Scale %:", "Offset \u00b1:", "Address range", "Ctrl+O",
          "Delete", "Alt+Up", "Alt+Down", "Ctrl+S", "F1", "Shift+click"}) {
        EXPECT_NE(help.text.find(said), std::string::npos) << said;
    }
}

// What F1 names, the README and the man page name too.
TEST(WindowHelp, TheReadmeAndTheManPageSayWhatF1Says) {
#ifndef TOLVIK_SOURCE_DIR
    GTEST_SKIP() << "the source tree is read by the Linux build only (a Wine run sees another file system)";
#else
    const std::string readme = testkit::readText(std::string(TOLVIK_SOURCE_DIR) + "/README.md");
    const std::string manPage =
        testkit::readText(std::string(TOLVIK_SOURCE_DIR) + "/packaging/linux/tolvik-builder.1.in");
    const std::string help(windowHelpText());
    // A term added here has to appear in the help, the README and the man page with the same
    // spelling and letter case. The expectations do not stop the loop, so one run reports the
    // missing terms of all three texts.
    for (const char* term : {"Ctrl+O", "Delete", "Alt+Up", "Alt+Down", "Ctrl+S", "F1", "Mode 21", "SRAM",
                             "PAL", "Scale %", "More settings", "Even more settings", "16 bits", "Difference",
                             "autoscroll's offset", "memory addresses the autoscroll follows"}) {
        EXPECT_NE(help.find(term), std::string::npos) << term << " in the help";
        EXPECT_NE(readme.find(term), std::string::npos) << term << " in the README";
        EXPECT_NE(manPage.find(term), std::string::npos) << term << " in the man page";
    }
#endif
}

}  // namespace
}  // namespace tolvik::testing
