// What the edits let the user type or paste: digits only where the template says so, the refused
// characters, the length limit, and text set by code, which none of these refuse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <string>
#include <vector>

#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/qt_input.h"

namespace tolvik::test {
namespace {

constexpr int kName = RecordingDialog::kName;
constexpr int kScale = RecordingDialog::kScale;

// Each test gets a dialog of its own. ASSERT in SetUp keeps the test body from running when the
// dialog cannot be shown.
class EditInput : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(show(dialog)); }
    RecordingDialog dialog;
};

TEST_F(EditInput, TheDigitsOnlyEditRefusesEverythingElseTypedOrPasted) {
    // Typing is judged key by key: 1, 2 and 3 go in, and the other four characters are dropped one
    // at a time.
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
    // The 0 goes in and the x does not. The minus already in the field must not block new digits,
    // so what counts is the inserted text, not the whole.
    typeText(dialog, kScale, "0x");
    EXPECT_EQ(dialog.GetDlgItemText(kScale), "-50");
}

TEST_F(EditInput, RejectedCharactersAreRefusedTypedAndPasted) {
    dialog.SetRejectedCharacters(kName, "|");
    typeText(dialog, kName, "a|b");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "ab");
    pasteText(dialog, kName, "c|d");
    // Unlike a paste that is too long, one with a refused character leaves nothing behind, not
    // even the c before it.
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
    // 16 characters become 15, still far above 5. A change that makes the text shorter passes, yet
    // the x typed next does not.
    keyClick(dialog, kName, Qt::Key_Backspace);
    EXPECT_EQ(dialog.GetDlgItemText(kName), "longer than fiv") << "shortening is always allowed";
    typeText(dialog, kName, "x");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "longer than fiv");
}

// Takes a string because the std::string(count, char) form repeats a single byte, not a character
// of several bytes.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// The limit counts the bytes the name takes when stored, and whole characters go in or none.
TEST_F(EditInput, TheLimitCountsUtf8BytesTypedAndPasted) {
    struct Case {
        const char* what;
        std::string before, typed, pasted, after;
    };
    // In UTF-8 these take 2, 3 and 4 bytes.
    const std::string e = "\u00E9", ge = "\u30B2", pad = "\U0001F3AE";
    // With a limit of 31 bytes, 15 * 2 = 30 and 10 * 3 = 30 leave one byte free, too little for
    // another such character. 27 + 4 = 31 fills the field, so the x after pad is cut. 28 + 4 = 32
    // is too much, and the x is not taken either though it would fit, as a paste ends at the first
    // character without room.
    const std::vector<Case> cases = {
        {"16 two-byte characters typed", "", repeated(e, 16), "", repeated(e, 15)},
        {"20 three-byte characters typed", "", repeated(ge, 20), "", repeated(ge, 10)},
        {"mixed typed", "", "Ma\u00F1ana " + repeated(ge, 3) + " \u00C9dition! xyz", "",
         "Ma\u00F1ana " + repeated(ge, 3) + " \u00C9dition! xyz"},
        {"mixed typed past the end", "", "\u00DCber " + repeated(ge, 8) + "a" + e + "b", "",
         "\u00DCber " + repeated(ge, 8) + "a"},
        {"16 two-byte characters pasted", "", "", repeated(e, 16), repeated(e, 15)},
        {"20 three-byte characters pasted", "", "", repeated(ge, 20), repeated(ge, 10)},
        {"a paste keeps what fits, up to the first that does not", std::string(27, 'a'), "", pad + "x",
         std::string(27, 'a') + pad},
        {"a paste of which nothing fits is refused", std::string(28, 'a'), "", pad + "x",
         std::string(28, 'a')},
        {"one byte left takes no two-byte character", repeated(ge, 10), "", e + "a", repeated(ge, 10)},
    };
    dialog.LimitText(kName, 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.SetDlgItemText(kName, c.before);
        focus(dialog, kName);
        // Clears a selection the focus may have made, so that input goes after the text set above
        // instead of replacing it.
        keyClick(dialog, kName, Qt::Key_End);
        if (!c.typed.empty()) {
            typeText(dialog, kName, c.typed);
        }
        if (!c.pasted.empty()) {
            pasteText(dialog, kName, c.pasted);
        }
        EXPECT_EQ(dialog.GetDlgItemText(kName), c.after);
        // size() counts bytes, the same unit as the limit.
        EXPECT_LE(dialog.GetDlgItemText(kName).size(), 31u);
    }
}

// A paste over a selection: the selection goes, and the head of the paste that fits takes its place.
TEST_F(EditInput, APasteOverASelectionKeepsWhatFitsInItsPlace) {
    dialog.LimitText(kName, 5);
    dialog.SetDlgItemText(kName, "abcde");
    keyClick(dialog, kName, Qt::Key_Home);
    // The two steps select ab, which leaves cde. Of the 5 bytes 2 are then free, so XY goes in and
    // Z does not.
    pressKey(Qt::Key_Right, Qt::ShiftModifier);
    pressKey(Qt::Key_Right, Qt::ShiftModifier);
    pasteText(dialog, kName, "XYZ");
    EXPECT_EQ(dialog.GetDlgItemText(kName), "XYcde");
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
    // Ends the test here if nothing was received, since the next line reads the first entry.
    ASSERT_EQ(dialog.received.size(), 1u);
    EXPECT_EQ(dialog.received[0].controlId, 1039);

    dialog.EnableItem(kName, false);
    EXPECT_FALSE(dialog.IsItemEnabled(kName));
    // An id for which the dialog has no control gives empty text and counts as not enabled.
    EXPECT_EQ(dialog.GetDlgItemText(4242), "");
    EXPECT_FALSE(dialog.IsItemEnabled(4242));
}

}  // namespace
}  // namespace tolvik::test
