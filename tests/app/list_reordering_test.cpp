// Removing, moving and sorting rows, and choosing another row.

#include <string>
#include <vector>

#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using ListTest = WindowTest;

// One removal: how many rows to start with, which one to remove, and what the window must show
// afterwards. The expected index also decides the checks on Save and the name edit, so -1 stands
// for an emptied list throughout.
struct RemoveCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const RemoveCase& row, std::ostream* out) { *out << row.name; }
    // How many names, taken from the front of "first", "second", "third", become rows; from 1 to
    // 3.
    int rows;
    // Index of the row to remove, which must be below the number of rows.
    int removed;
    int current;  // afterwards
    // Names of the remaining rows in list order. The current index is looked up here to find the
    // name the panel must show.
    std::vector<std::string> left;
    const char* total;  // shown afterwards
};

class RemoveRow : public ListTest, public ::testing::WithParamInterface<RemoveCase> {};

// Removing the middle of three rows keeps index 1, which is now "third". Removing the last one
// leaves no row to follow it, so the current index drops from 2 to 1.
TEST_P(RemoveRow, LowersTheEstimateAndPicksTheNextCurrentRow) {
    const RemoveCase& c = GetParam();
    const std::vector<std::string> all{"first", "second", "third"};
    BuilderDialog& w = startWithRows({all.begin(), all.begin() + c.rows}, 65536);
    // Row 0 is already current once the files are added, so a click is needed just for the other
    // rows.
    if (c.removed != 0) {
        clickRow(c.removed);
    }
    const int64_t before = w.sizeEstimate();

    click(ids::kRemove);

    EXPECT_EQ(w.sizeEstimate(), before - (65536 + 68));
    EXPECT_EQ(rowNames(), c.left);
    // The window keeps its own index beside the list control's selection. Both are checked because
    // Remove has to leave them in agreement.
    EXPECT_EQ(w.selectedIndex(), c.current);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), c.current);
    EXPECT_EQ(w.IsItemEnabled(ids::kSave), c.current != -1);
    EXPECT_EQ(w.GetDlgItemText(ids::kName),
              c.current == -1 ? "" : c.left[static_cast<std::size_t>(c.current)]);
    EXPECT_EQ(w.GetDlgItemText(ids::kTotal), c.total);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoveRow,
                         // Each file is 66048 bytes; its 512 header bytes stay in the estimate.
                         // 377000 + 512 = 377512 -> 368k; 377000 + 2 * 66116 + 512 = 509744 -> 497k.
                         ::testing::Values(RemoveCase{"OnlyRow", 1, 0, -1, {}, "368k"},
                                           RemoveCase{"LastOfThree", 3, 2, 1, {"first", "second"}, "497k"},
                                           RemoveCase{"MiddleOfThree", 3, 1, 1, {"first", "third"}, "497k"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, RemoveDropsTheRowsUncommittedEdits) {
    const uint32_t crc = rom("roms/game.smc", 4096, 1, /*copierHeader=*/true);
    BuilderDialog& w = start();
    addFiles(folderOf("roms"), {"game.smc"});

    // The 55 exists only in the edit at this point. Remove has to discard it, unlike Sort or a
    // click on another row, which commit the panel first.
    typeInto(ids::kScale, "55");
    click(ids::kRemove);

    EXPECT_EQ(w.rowCount(), 0);
    // The record itself is in the database, still with scale 0. The assertion also protects the
    // next line, which dereferences the pointer.
    ASSERT_NE(stored(crc), nullptr);
    EXPECT_EQ(stored(crc)->autoscrollScale, 0);
}

TEST_F(ListTest, UpArrowMovesTheRowAndThePanelStaysBoundToIt) {
    BuilderDialog& w = startWithRows({"a", "b", "c", "d", "e"});
    clickRow(2);
    typeInto(ids::kScale, "55");

    // "c" goes from index 2 to 1 and changes places with "b". The panel's index has to change in
    // the same step, or the pending 55 would later be written to "b".
    spinUp();

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a", "c", "b", "d", "e"}));
    EXPECT_EQ(rowText(1), "  c");
    EXPECT_EQ(rowText(2), "  b");
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 1);
    EXPECT_EQ(w.focusedControl(), ids::kMoveSpin);
    // Neither committed nor shown again: the typed value waits in the edit for the moved row.
    EXPECT_EQ(recordAt(1).autoscrollScale, 0);
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "55");

    // Choosing another row commits the panel. The 55 must land at index 1, where "c" is now, and
    // not at its former index 2, where "b" is.
    clickRow(4);
    EXPECT_EQ(recordAt(1).autoscrollScale, 55);
    EXPECT_EQ(recordAt(2).autoscrollScale, 0);
}

TEST_F(ListTest, DownArrowMovesTheRowDownAndTakesTheFocus) {
    BuilderDialog& w = startWithRows({"a", "b", "c"});
    focusOn(ids::kRomList);

    // As the arrow keys deliver it, without a click that would focus the control anyway.
    const intptr_t answer = w.SendMessage(
        {.message = fw::Message::Notify, .code = fw::UDN_DELTAPOS, .controlId = ids::kMoveSpin, .delta = 1});

    // A nonzero answer to UDN_DELTAPOS keeps the up-down control from changing its own position,
    // so it serves purely as a pair of buttons.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(w.focusedControl(), ids::kMoveSpin);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 1);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "a");
}

// One arrow press that has nowhere to go: up on the first row, down on the last, or either one in
// an empty list.
struct StuckCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const StuckCase& row, std::ostream* out) { *out << row.name; }
    int rows;
    // Row that is current before and after the press; -1 goes with an empty list.
    int current;
    // Direction of the press. It picks the spin helper and also the sign of the delta sent
    // afterwards, -1 for up and 1 for down.
    bool up;
};

class ArrowAtTheEnd : public ListTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(ArrowAtTheEnd, ChangesNothing) {
    const StuckCase& c = GetParam();
    const std::vector<std::string> all{"a", "b", "c"};
    BuilderDialog& w = startWithRows({all.begin(), all.begin() + c.rows});
    // Neither row 0 nor an empty list needs a click: the first is current already, and with -1
    // there is no row to click.
    if (c.current > 0) {
        clickRow(c.current);
    }
    const std::vector<std::string> before = rowNames();
    // The focus starts in the list so that a wrong move of it would show. An arrow that does move
    // a row gives the focus to the spin control; one that changes nothing must leave it here.
    focusOn(ids::kRomList);

    c.up ? spinUp() : spinDown();

    EXPECT_EQ(rowNames(), before);
    EXPECT_EQ(rowNames().size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(w.selectedIndex(), c.rows == 0 ? -1 : c.current);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), c.rows == 0 ? -1 : c.current);
    EXPECT_EQ(w.focusedControl(), ids::kRomList);

    // The notification alone, as the arrow keys send it, also keeps the control's position.
    const intptr_t answer = w.SendMessage({.message = fw::Message::Notify,
                                           .code = fw::UDN_DELTAPOS,
                                           .controlId = ids::kMoveSpin,
                                           .delta = c.up ? -1 : 1});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(w.focusedControl(), ids::kRomList);
    EXPECT_EQ(rowNames(), before);
}

INSTANTIATE_TEST_SUITE_P(Ends, ArrowAtTheEnd,
                         ::testing::Values(StuckCase{"UpOnFirstRow", 3, 0, true},
                                           StuckCase{"DownOnLastRow", 3, 2, false},
                                           StuckCase{"UpWithoutRows", 0, -1, true},
                                           StuckCase{"DownWithoutRows", 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, SortOrdersByNameIgnoringCaseAndCommitsFirst) {
    // "Alpha" and "alpha" are equal without case and must keep this order. "_" has the code 0x5F,
    // between "Z" and "a", so it sorts first only when letters are compared in lower case.
    BuilderDialog& w = startWithRows({"beta", "Alpha", "_x", "alpha"});
    typeInto(ids::kScale, "42");  // row 0, "beta"

    click(ids::kSort);

    // Equal names keep their order.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"_x", "Alpha", "alpha", "beta"}));
    EXPECT_EQ(rowText(0), "  _x");
    // "beta" moved from index 0 to 3 and took its 42 along. A commit made after the sort would
    // have put the value into "_x", the new row 0.
    EXPECT_EQ(recordAt(3).autoscrollScale, 42);
    ASSERT_NE(stored(recordAt(3).crc), nullptr);
    EXPECT_EQ(stored(recordAt(3).crc)->autoscrollScale, 42);
    // The selection does not follow "beta"; after the sort the first row is current and the panel
    // shows it.
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 0);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "_x");
    // Four files of 4096 + 512 = 4608 bytes, plus 68 each, make 377000 + 18704 = 395704.
    EXPECT_EQ(w.sizeEstimate(), 377000 + 4 * (4608 + 68));
}

TEST_F(ListTest, SortOfAnEmptyListDoesNothing) {
    BuilderDialog& w = start();

    click(ids::kSort);

    EXPECT_EQ(w.selectedIndex(), -1);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), -1);
    EXPECT_FALSE(w.IsItemEnabled(ids::kSave));
    // Sort commits the current row first, but without rows there is none, so nothing may be
    // written to the database.
    EXPECT_TRUE(database.empty());
}

}  // namespace
}  // namespace tolvik::testing
