// The list box's rows, item data and selection, as the window's list operations rely on them.

#include <gtest/gtest.h>

#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/qt_input.h"

namespace tolvik::test {
namespace {

// Drives the list of a shown dialog purely through its List calls, with no user input. Each test
// starts from the rows a, b, c and d at indices 0 to 3 in a dialog of its own, and a test's later
// expectations build on the rows its earlier calls left. The value -1 has three uses here: append
// when passed to an insert, failure when returned, and no selection.
constexpr int kList = RecordingDialog::kList;

class ListBox : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(show(dialog));
        for (const char* row : {"a", "b", "c", "d"}) {
            dialog.ListAddString(kList, row);
        }
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < dialog.ListGetCount(kList); ++i) {
            out.push_back(dialog.ListGetText(kList, i));
        }
        return out;
    }
    RecordingDialog dialog;
};

TEST_F(ListBox, RowsAreAddedInsertedAndDeletedWhereAsked) {
    EXPECT_EQ(dialog.ListAddString(kList, "e"), 4);
    EXPECT_EQ(dialog.ListInsertString(kList, 0, "first"), 0);
    // Six rows are there by now, 0 to 5, so the appended one gets index 6.
    EXPECT_EQ(dialog.ListInsertString(kList, -1, "appended"), 6);
    // With seven rows, 7 would still be the end; 8 lies past it and is refused.
    EXPECT_EQ(dialog.ListInsertString(kList, 8, "beyond"), -1);
    // Index 2 holds "b" since "first" pushed the rows down.
    EXPECT_EQ(dialog.ListDeleteString(kList, 2), 6) << "the count left";
    EXPECT_EQ(dialog.ListDeleteString(kList, 6), -1);
    EXPECT_EQ(dialog.ListDeleteString(kList, -1), -1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"first", "a", "c", "d", "e", "appended"}));
    EXPECT_EQ(dialog.ListGetText(kList, 6), "");
    dialog.ListResetContent(kList);
    EXPECT_EQ(dialog.ListGetCount(kList), 0);
}

TEST_F(ListBox, TheSelectionStaysOnItsRowWhileRowsAboveComeAndGo) {
    dialog.ListSetCurSel(kList, 2);  // "c"
    dialog.ListInsertString(kList, 0, "new");
    EXPECT_EQ(dialog.ListGetCurSel(kList), 3);
    // Takes out "a", which is above the selection, so 3 becomes 2.
    dialog.ListDeleteString(kList, 1);
    EXPECT_EQ(dialog.ListGetCurSel(kList), 2);
    dialog.ListInsertString(kList, 3, "below");
    // Row 4 is "d": the rows are new, b, c, below, d.
    dialog.ListDeleteString(kList, 4);
    EXPECT_EQ(dialog.ListGetCurSel(kList), 2);
    EXPECT_EQ(dialog.ListGetText(kList, dialog.ListGetCurSel(kList)), "c");
}

TEST_F(ListBox, DeletingTheSelectedRowLeavesNoSelection) {
    // The first, a middle and the last row; the insert brings the count back to four for the next
    // round.
    for (int row : {0, 1, 3}) {
        SCOPED_TRACE(row);
        dialog.ListSetCurSel(kList, row);
        dialog.ListDeleteString(kList, row);
        EXPECT_EQ(dialog.ListGetCurSel(kList), -1);
        dialog.ListInsertString(kList, row, "again");
        EXPECT_EQ(dialog.ListGetCurSel(kList), -1);
    }
}

TEST_F(ListBox, SettingTheSelectionOutOfRangeClearsIt) {
    for (int index : {-1, 4, 100}) {
        dialog.ListSetCurSel(kList, 1);
        dialog.ListSetCurSel(kList, index);
        EXPECT_EQ(dialog.ListGetCurSel(kList), -1) << index;
    }
    dialog.ListSetCurSel(kList, 3);
    dialog.ListResetContent(kList);
    EXPECT_EQ(dialog.ListGetCurSel(kList), -1);
}

TEST_F(ListBox, ControlsThatAreNoListAnswerLikeAnEmptyList) {
    EXPECT_EQ(dialog.ListAddString(RecordingDialog::kName, "x"), -1);
    EXPECT_EQ(dialog.ListGetCount(RecordingDialog::kName), 0);
    EXPECT_EQ(dialog.ListGetCurSel(4242), -1);
}

}  // namespace
}  // namespace tolvik::test
