// What the edits let the user type or paste: digits only where the template says so, the refused
// characters, the length limit, and text set by code, which none of these refuse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/window_driver.h"

namespace tolvik::test {
namespace {

constexpr int kName = RecordingDialog::kName;
constexpr int kScale = RecordingDialog::kScale;

class EditInput : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(show(dialog)); }
    RecordingDialog dialog;
};

TEST_F(EditInput, TheDigitsOnlyEditRefusesEverythingElseTypedOrPasted) {
    typeText(dialog, kScale, "1a2-3 x");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "123");
    pasteText(dialog, kScale, "45b");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "123") << "a paste with a letter is refused whole";
    pasteText(dialog, kScale, "45");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "12345");
    // Other edits take anything.
    typeText(dialog, 1050, "-1a");
    EXPECT_EQ(dialog.GetDlgItemText(1050), "-1a");
}

TEST_F(EditInput, TextSetByCodeStaysAndDigitsCanStillBeTypedInto) {
    dialog.SetDlgItemText(kScale, "-5");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "-5");
    keyClick(dialog, kScale, Qt::Key_End);  // the focus from Tab selects the whole text
    typeText(dialog, kScale, "0x");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "-50");
}

TEST_F(EditInput, RejectedCharactersAreRefusedTypedAndPasted) {
    dialog.SetRejectedCharacters(kName, "|");
    typeText(dialog, kName, "a|b");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "ab");
    pasteText(dialog, kName, "c|d");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "ab");
    pasteText(dialog, kName, "cd");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "abcd");
    // Deleting next to where a refused character would go is no insertion.
    keyClick(dialog, kName, Qt::Key_Backspace);
    EXPECT_EQ(dialog.GetDlgItemText(kName), "abc");
}

TEST_F(EditInput, TheLimitStopsTypingButNotTextSetByCode) {
    dialog.LimitText(kName, 5);
    typeText(dialog, kName, "abcdefgh");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "abcde");

    dialog.SetDlgItemText(kName, "longer than five");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "longer than five");
    keyClick(dialog, kName, Qt::Key_Backspace);
    EXPECT_EQ(dialog.GetDlgItemText(kName), "longer than fiv") << "shortening is always allowed";
    typeText(dialog, kName, "x");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "longer than fiv");
}

TEST_F(EditInput, TextChecksAndEnablesReachTheirControls) {
    dialog.SetDlgItemText(1029, "game.smc");
    EXPECT_EQ(dialog.GetDlgItemText(1029), "game.smc");
    dialog.SetDlgItemText(1020, "Build");
    EXPECT_EQ(dialog.GetDlgItemText(1020), "Build");

    dialog.CheckDlgButton(1039, true);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(1039));
    dialog.CheckDlgButton(1039, false);
    EXPECT_FALSE(dialog.IsDlgButtonChecked(1039));
    dialog.CheckDlgButton(1020, true);  // a push button has no check state
    EXPECT_FALSE(dialog.IsDlgButtonChecked(1020));
    EXPECT_TRUE(dialog.received.empty()) << "no click is reported for a change made by code";

    click(dialog, 1039);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(1039));
    ASSERT_EQ(dialog.received.size(), 1u);
    EXPECT_EQ(dialog.received[0].controlId, 1039);

    dialog.EnableItem(kName, false);
    EXPECT_FALSE(dialog.IsItemEnabled(kName));
    EXPECT_EQ(dialog.GetDlgItemText(4242), "");
    EXPECT_FALSE(dialog.IsItemEnabled(4242));
}

}  // namespace
}  // namespace tolvik::test
