// The settings panel: what it shows of the current row, what a commit reads back, the name edit,
// and the total.

#include <cstring>
#include <string>
#include <vector>

#include "session/panel_fields.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

// Two games the database knows, in rows 0 and 1.
class PanelTest : public WindowTest {
  protected:
    // Creates both files, writes database lines that carry their checksums, then starts the window
    // and adds the files. The lines are written before the start so that the names and settings
    // are found when the files are added. Row 0 is current on return.
    BuilderDialog& startWith(const DatabaseLine& first, DatabaseLine second = {.crc = 0, .name = "Other"}) {
        DatabaseLine one = first;
        // The caller leaves the checksum out, since it is known only once the file exists. Without
        // it the line would not match the file and row 0 would not get the given settings.
        one.crc = rom("roms/first.smc", 65536, 1);
        second.crc = rom("roms/second.smc", 488, 2, /*copierHeader=*/true);  // 1000 bytes in all
        firstCrc = one.crc;
        writeDatabase({one, second});
        BuilderDialog& w = start();
        addFiles(folderOf("roms"), {"first.smc", "second.smc"});
        EXPECT_EQ(w.rowCount(), 2);
        return w;
    }
    // Leaving row 0 commits the panel into it.
    void commitRowZero() { clickRow(1); }

    // Checksum of row 0's file, with which tests look up its database record through stored(). It
    // is 0 until startWith() has run.
    uint32_t firstCrc = 0;
};

TEST_F(PanelTest, ShowsTheRecordInItsFormsWithTheEnableRules) {
    BuilderDialog& w = startWith({.name = "Shown Game",
                                  .flags = 0x0003001B,  // Mode 21, PAL, Difference, 16 bits
                                  .evenMore = 0xFFFFFFFF,
                                  .address = 0x400,
                                  .address2 = 0x1234567,
                                  .scale = 100,
                                  .offset = -5});

    EXPECT_EQ(w.GetDlgItemText(ids::kName), "Shown Game");
    EXPECT_EQ(w.GetDlgItemText(ids::kFileName), "first.smc");
    EXPECT_EQ(w.GetDlgItemText(ids::kRomSize), "64k");
    // Addresses are padded to six hex digits, so 0x400 shows as 0x000400. The seven digits of the
    // second address are not cut.
    EXPECT_EQ(w.GetDlgItemText(ids::kAddress), "0x000400");
    EXPECT_EQ(w.GetDlgItemText(ids::kAddress2), "0x1234567");
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "100");
    EXPECT_EQ(w.GetDlgItemText(ids::kOffset), "-5");
    // This edit shows the upper 16 bits of the flags: 0x0003001B gives 0x0003. The lower half,
    // 0x1B, supplies the check boxes.
    EXPECT_EQ(w.GetDlgItemText(ids::kMoreSettings), "0x0003");
    EXPECT_EQ(w.GetDlgItemText(ids::kEvenMoreSettings), "0xffffffff");
    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kMode21));
    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kPal));
    EXPECT_FALSE(w.IsDlgButtonChecked(ids::kSram));
    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kDifference));
    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kSixteenBits));
    for (int id : {ids::kName, ids::kAddress, ids::kAddress2, ids::kScale, ids::kOffset, ids::kMoreSettings,
                   ids::kEvenMoreSettings, ids::kMode21, ids::kSram, ids::kSixteenBits, ids::kDifference,
                   ids::kSave}) {
        EXPECT_TRUE(w.IsItemEnabled(id)) << id;
    }
    // PAL is displayed but cannot be changed, so its box stays disabled even where it is ticked.
    EXPECT_FALSE(w.IsItemEnabled(ids::kPal));

    clickRow(1);  // flags 0, and 1000 bytes: a copier header and a body of 488

    EXPECT_EQ(w.GetDlgItemText(ids::kName), "Other");
    // Kilobytes are rounded down, so a body of 488 bytes shows as 0k.
    EXPECT_EQ(w.GetDlgItemText(ids::kRomSize), "0k");
    EXPECT_EQ(w.GetDlgItemText(ids::kAddress2), "0x000000");
    // The second address can be edited only while Difference is ticked, and this row has flags of
    // 0.
    EXPECT_FALSE(w.IsItemEnabled(ids::kAddress2));
    EXPECT_FALSE(w.IsItemEnabled(ids::kPal));
    EXPECT_TRUE(w.IsItemEnabled(ids::kSave));
    for (int id : {ids::kMode21, ids::kPal, ids::kSram, ids::kDifference, ids::kSixteenBits}) {
        EXPECT_FALSE(w.IsDlgButtonChecked(id)) << id;
    }
}

TEST_F(PanelTest, CommitWithoutEditsOnlyClearsTheUnnamedFlagBits) {
    startWith({.name = "Round Trip",
               .flags = 0xABCDFFFF,
               .evenMore = 0x80000001,
               .address = 0xFFFFFFFF,
               .address2 = 0x7E0123,
               .scale = -200,
               .offset = 2147483647});
    // Copied before the commit, so that the record can be compared with its own earlier state.
    GameRecord expected = recordAt(0);
    // Of 0xABCDFFFF the upper half is kept whole, while the lower half keeps just the five bits
    // that have a check box, 0x1F.
    expected.flags = 0xABCD001F;

    commitRowZero();

    const GameRecord committed = recordAt(0);
    // Comparing the whole base part byte for byte also covers fields this test does not name. The
    // values sit at the edges of their types, so a loss on the way through the edit texts would
    // show.
    EXPECT_EQ(std::memcmp(static_cast<const GameHeaderFields*>(&committed),
                          static_cast<const GameHeaderFields*>(&expected), sizeof(GameHeaderFields)),
              0);
    ASSERT_NE(stored(firstCrc), nullptr);
    EXPECT_EQ(stored(firstCrc)->flags, 0xABCD001Fu);
}

enum class Field { Address, Scale, Offset, EvenMore, MoreSettings };

// Brings signed and unsigned settings to one type so that a single expected column serves them
// all. An offset of -7 becomes 0xFFFFFFF9, the same conversion that the table applies.
uint32_t fieldOf(const GameRecord& record, Field field) {
    switch (field) {
        case Field::Address:
            return record.autoscrollAddress;
        case Field::Scale:
            return static_cast<uint32_t>(record.autoscrollScale);
        case Field::Offset:
            return static_cast<uint32_t>(record.autoscrollOffset);
        case Field::EvenMore:
            return record.evenMoreSettings;
        case Field::MoreSettings:
            return record.moreSettings();
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return 0;
}

// One text typed into one edit, and the value that the matching record field must have after the
// commit.
struct ScanCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }
    int control;
    // Must name the setting that the control edits; a mismatched pair would check a field the
    // typing never touched.
    Field field;
    std::string text;
    // The value as raw 32 bits, with negative numbers in two's complement.
    uint32_t expected;
};

class PanelScan : public PanelTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(PanelScan, ReadsTheEditAsPercentI) {
    const ScanCase& c = GetParam();
    // These starting values are distinct and not zero, so that a text without a number can be seen
    // to keep them: 44 for the offset, 0x555 for even more settings, and 0x77 from the upper half
    // of the flags.
    startWith({.name = "Scanned",
               .flags = 0x00770000,
               .evenMore = 0x555,
               .address = 0x111,
               .scale = 33,
               .offset = 44});

    typeInto(c.control, c.text);
    commitRowZero();

    EXPECT_EQ(fieldOf(recordAt(0), c.field), c.expected);
    ASSERT_NE(stored(firstCrc), nullptr);
    // The commit must reach the database as well as the row, so the same value is expected in
    // both.
    EXPECT_EQ(fieldOf(*stored(firstCrc), c.field), c.expected);
}

// The base follows the prefix: "7e01" stops at the "e" and gives 7, "0x7e01" is hex, and "012" is
// octal, 8 + 2 = 10. More settings has room for 16 bits, so 0x123456 becomes 0x3456. A text
// without a number leaves the old value in place.
INSTANTIATE_TEST_SUITE_P(
    Texts, PanelScan,
    ::testing::Values(
        ScanCase{"HexDigitsWithoutPrefixAreDecimal", ids::kAddress, Field::Address, "7e01", 7},
        ScanCase{"PrefixMakesHex", ids::kAddress, Field::Address, "0x7e01", 0x7e01},
        ScanCase{"LeadingBlanksSkipped", ids::kAddress, Field::Address, "  0X10", 0x10},
        ScanCase{"LeadingZeroMakesOctal", ids::kScale, Field::Scale, "012", 10},
        ScanCase{"TrailingTextIgnored", ids::kOffset, Field::Offset, "12abc", 12},
        ScanCase{"Negative", ids::kOffset, Field::Offset, "-7", static_cast<uint32_t>(-7)},
        ScanCase{"EmptyKeeps", ids::kOffset, Field::Offset, "", 44},
        ScanCase{"NoNumberKeeps", ids::kEvenMoreSettings, Field::EvenMore, "zz", 0x555},
        ScanCase{"MinusOneIsAllBits", ids::kEvenMoreSettings, Field::EvenMore, "-1", 0xFFFFFFFF},
        // Only the first 31 characters are read: here all blanks.
        ScanCase{"CutAt31Characters", ids::kEvenMoreSettings, Field::EvenMore, std::string(31, ' ') + "9",
                 0x555},
        ScanCase{"MoreSettingsKeepsLow16Bits", ids::kMoreSettings, Field::MoreSettings, "0x123456", 0x3456},
        ScanCase{"MoreSettingsMinusOne", ids::kMoreSettings, Field::MoreSettings, "-1", 0xFFFF},
        ScanCase{"MoreSettingsEmptyKeeps", ids::kMoreSettings, Field::MoreSettings, "", 0x77}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelTest, DifferenceEnablesTheSecondAddressAndTheFlagFollowsAtTheCommit) {
    BuilderDialog& w = startWith({.name = "Two Addresses", .flags = FLAG_DIFFERENCE, .address2 = 0x222});
    typeInto(ids::kAddress2, "0x333");

    // Unticking disables the second address at once, but its text stays, and the record keeps its
    // old flag until the commit.
    click(ids::kDifference);

    EXPECT_FALSE(w.IsItemEnabled(ids::kAddress2));
    EXPECT_EQ(w.GetDlgItemText(ids::kAddress2), "0x333");
    EXPECT_EQ(recordAt(0).flags, FLAG_DIFFERENCE);

    // A disabled edit is still read: the 0x333 typed earlier is stored together with the cleared
    // flag.
    commitRowZero();
    EXPECT_EQ(recordAt(0).flags, 0u);
    EXPECT_EQ(recordAt(0).autoscrollAddress2, 0x333u);

    // Showing the row again derives the enabled state from the stored flag, now 0. Ticking the box
    // then enables the edit without waiting for a commit.
    clickRow(0);
    EXPECT_FALSE(w.IsItemEnabled(ids::kAddress2));
    click(ids::kDifference);
    EXPECT_TRUE(w.IsItemEnabled(ids::kAddress2));
}

TEST_F(PanelTest, PalCannotBeChangedAndIsKept) {
    BuilderDialog& w = startWith({.name = "Europe", .flags = FLAG_PAL | FLAG_SRAM});

    // The click on the disabled PAL box has no effect, while the one on SRAM unticks it. After the
    // commit just FLAG_PAL is left, so PAL is neither cleared by the click nor lost in the commit.
    click(ids::kPal);
    click(ids::kSram);

    EXPECT_TRUE(w.IsDlgButtonChecked(ids::kPal));
    commitRowZero();
    EXPECT_EQ(recordAt(0).flags, FLAG_PAL);
}

TEST_F(PanelTest, NameOf31CharactersIsStoredWholeWhenTheEditIsLeft) {
    BuilderDialog& w = startWith({.name = "Patched", .patch = "|10=FF"});
    const std::string name = "A Name Of Exactly 31 Characters";
    ASSERT_EQ(name.size(), 31u);

    typeInto(ids::kName, name + "!");  // the edit takes no more than 31
    EXPECT_EQ(w.GetDlgItemText(ids::kName), name);
    // Moving the focus out of the name edit is what stores the name; no other row has to be chosen
    // for it.
    focusOn(ids::kRomList);

    EXPECT_EQ(recordAt(0).nameView(), name);
    // The row of a game with a patch starts with "* " where other rows have two blanks, and the
    // mark must survive the rebuilding of the row.
    EXPECT_EQ(rowText(0), "* " + name);
    // Storing the name rebuilds the row's text, and this must not cost the row its selection.
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 0);
    ASSERT_NE(stored(firstCrc), nullptr);
    EXPECT_EQ(stored(firstCrc)->nameView(), name);
}

TEST_F(PanelTest, NamesBeyondAsciiAreStoredAsWholeCharactersWithin31Bytes) {
    BuilderDialog& w = startWith({.name = "Plain"});
    std::string sixteen, fifteen;
    // Each of these characters takes two bytes in UTF-8. Sixteen would need 32 bytes, one more
    // than the name can hold, so fifteen with 30 bytes are what fits.
    for (int i = 0; i < 16; ++i) {
        sixteen += "\u00E9";
    }
    // A cut after 30 bytes falls between two characters; a cut at 31 would leave half of one.
    fifteen = sixteen.substr(0, 30);

    typeInto(ids::kName, sixteen);
    focusOn(ids::kRomList);
    EXPECT_EQ(recordAt(0).nameView(), fifteen);
    EXPECT_EQ(rowText(0), "  " + fifteen);
    EXPECT_EQ(stored(firstCrc)->nameView(), fifteen);

    // The edit is emptied first because a paste adds to the text that is there. Each word pasted
    // next has 3 * 3 = 9 bytes and a blank after it, so three words fill 30 bytes.
    typeInto(ids::kName, "");
    test::pasteText(w, ids::kName,
                    "\u30B2\u30FC\u30E0 \u30B2\u30FC\u30E0 \u30B2\u30FC\u30E0 \u30B2\u30FC\u30E0");
    focusOn(ids::kRomList);
    EXPECT_EQ(recordAt(0).nameView(), "\u30B2\u30FC\u30E0 \u30B2\u30FC\u30E0 \u30B2\u30FC\u30E0 ")
        << "the paste keeps the 30 bytes that fit, the next character would take 3 more";
}

TEST_F(PanelTest, ALegacyNameLeftAsShownKeepsItsBytes) {
    // Latin-1, as an old database may hold it: not UTF-8, so the edit shows its Windows-1252 reading.
    const std::string legacy = "Caf\xE9 \xE0 la cr\xE8me";
    startWith({.name = legacy});
    // Entering and leaving the edit runs the code that stores the name, though nothing was typed.
    // The legacy bytes must come through unchanged and not be converted to the UTF-8 form on
    // display.
    focusOn(ids::kName);
    focusOn(ids::kRomList);
    EXPECT_EQ(recordAt(0).nameView(), legacy);
    EXPECT_EQ(stored(firstCrc)->nameView(), legacy);

    typeInto(ids::kName, "Caf\u00E9");
    focusOn(ids::kRomList);
    EXPECT_EQ(recordAt(0).nameView(), "Caf\u00E9") << "a name typed anew is stored";
}

// What each edit takes of the same keys is what the session's typing rule for its field says: the
// window's filters and the rules every front end follows do not drift apart.
TEST_F(PanelTest, EachEditTakesWhatItsFieldsTypingRuleLetsThrough) {
    BuilderDialog& w = startWith({.name = "Rules"});
    // A mix that separates the rules: a sign, the database separator, a letter that also occurs in
    // hex prefixes, a digit and a blank. The accented characters that follow are enough to overrun
    // the name's 31 bytes.
    std::vector<std::string> keys = {"-", "|", "x", "9", " "};
    for (int i = 0; i < 15; ++i) {
        keys.push_back("\u00E9");
    }
    const struct {
        int id;
        PanelText field;
    } edits[] = {{ids::kName, PanelText::Name},
                 {ids::kAddress, PanelText::Address},
                 {ids::kAddress2, PanelText::Address2},
                 {ids::kScale, PanelText::Scale},
                 {ids::kOffset, PanelText::Offset},
                 {ids::kMoreSettings, PanelText::MoreSettings},
                 {ids::kEvenMoreSettings, PanelText::EvenMoreSettings}};
    click(ids::kDifference);  // so that the second address takes keys too
    for (const auto& edit : edits) {
        typeInto(edit.id, "");
        std::string expected;
        for (const std::string& key : keys) {
            // The window and the rule get the same keys one by one, so the text built so far is
            // the same on both sides when a key is judged.
            test::typeText(w, edit.id, key);
            // No result means that the rule refuses the key, and value_or then keeps the text as
            // it was, just as the edit ignores the key.
            expected =
                typedText(typingRule(edit.field), expected, expected.size(), 0, key).value_or(expected);
        }
        EXPECT_EQ(w.GetDlgItemText(edit.id), expected) << edit.id;
    }
    // Fixed results beside the comparison, since the loop alone would also pass if the edit and
    // the rule shared a mistake. Scale takes nothing but the digit.
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "9");
    std::string thirteen;
    for (int i = 0; i < 13; ++i) {
        thirteen += "\u00E9";
    }
    // The separator is refused and the rest is taken: "-x9 " has 4 bytes and thirteen accented
    // characters have 26.
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "-x9 " + thirteen) << "30 bytes: one more character would take 32";
}

// The panel sets "-20" into the digits-only Scale edit; what the user types after it is still
// filtered.
TEST_F(PanelTest, TheScaleEditFiltersTypingAfterANegativeValueIsShown) {
    BuilderDialog& w = startWith({.name = "Scrolls Back", .scale = -20});
    ASSERT_EQ(w.GetDlgItemText(ids::kScale), "-20");

    // End puts the caret behind "-20", so the accepted 5 is appended and gives "-205", while the
    // letters are dropped.
    test::keyClick(w, ids::kScale, test::Key::End);
    test::typeText(w, ids::kScale, "abc");
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "-20");
    test::typeText(w, ids::kScale, "5x");
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "-205");
}

// A name from an older database in Windows-1252 ("Pok\xE9mon"): shown as such in the edit and in
// the row, kept byte for byte when the edit is only passed through, and stored as UTF-8 once the
// user changes it.
TEST_F(PanelTest, ANameThatIsNotUtf8IsShownAsWindows1252AndKeptUntilEdited) {
    const std::string bytes = "Pok\xE9mon";
    // The same name in UTF-8: the single byte E9 becomes the pair C3 A9. The record and the
    // display therefore differ in length, and the tests compare each with its own form.
    const std::string shown = "Pok\xC3\xA9mon";
    BuilderDialog& w = startWith({.name = bytes});
    EXPECT_EQ(w.GetDlgItemText(ids::kName), shown);
    EXPECT_EQ(rowText(0), "  " + shown);

    focusOn(ids::kName);
    focusOn(ids::kRomList);
    // Leaving the row and coming back also runs the panel's commit, a second path that must not
    // convert the name.
    clickRow(1);
    clickRow(0);
    EXPECT_EQ(recordAt(0).nameView(), bytes);
    ASSERT_NE(stored(firstCrc), nullptr);
    EXPECT_EQ(stored(firstCrc)->nameView(), bytes);
    EXPECT_EQ(rowText(0), "  " + shown);

    // Once text is added the whole name is stored in UTF-8, the old accented character included,
    // and not just the part that was typed.
    test::keyClick(w, ids::kName, test::Key::End);
    test::typeText(w, ids::kName, " X");
    focusOn(ids::kRomList);
    EXPECT_EQ(recordAt(0).nameView(), shown + " X");
    EXPECT_EQ(stored(firstCrc)->nameView(), shown + " X");
    EXPECT_EQ(rowText(0), "  " + shown + " X");
}

// Leaving the name edit without a change keeps the name, and still rebuilds the row, stores the
// row's record in the database and keeps the row selected.
TEST_F(PanelTest, LeavingTheNameEditUnchangedKeepsTheNameAndStoresTheRecord) {
    BuilderDialog& w = startWith({.name = "Unchanged", .scale = 100});
    // The database's copy differs from the row's (the panel was not committed), so the store shows.
    typeInto(ids::kScale, "40");
    commitRowZero();
    // The click on row 1 committed the 40, so this brings row 0 back into the panel before its
    // name edit is used.
    clickRow(0);
    RomEntry other;
    other.record = *stored(firstCrc);
    // The database now says 7 while the row still holds 40. When the name edit is left, the 40
    // must replace the 7, which proves that a store took place though the name is unchanged.
    other.record.autoscrollScale = 7;
    storeGameRecord(database, other);

    focusOn(ids::kName);
    focusOn(ids::kRomList);

    EXPECT_EQ(recordAt(0).nameView(), "Unchanged");
    EXPECT_EQ(rowText(0), "  Unchanged");
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 0);
    ASSERT_NE(stored(firstCrc), nullptr);
    EXPECT_EQ(stored(firstCrc)->autoscrollScale, 40);
}

TEST_F(PanelTest, NameEditRefusesTheDatabaseSeparator) {
    BuilderDialog& w = startWith({.name = "Plain"});

    // Typing is filtered key by key, so only the separator is lost from the text.
    typeInto(ids::kName, "Left|Right");
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "LeftRight");

    test::pasteText(w, ids::kName, "+");
    // A paste containing the separator is refused whole, not filtered: nothing of "|Pasted"
    // arrives, while the "+" before it went in.
    test::pasteText(w, ids::kName, "|Pasted");
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "LeftRight+");
}

TEST_F(PanelTest, EmptyNameIsStoredWhenTheCurrentRowIsClicked) {
    BuilderDialog& w = startWith({.name = "Going"});

    typeInto(ids::kName, "");
    // The row is rebuilt while the click on it is under way.
    clickRow(0);

    EXPECT_EQ(recordAt(0).nameView(), "");
    // An empty name is allowed and leaves just the two blanks that stand before the name in a row
    // without a patch.
    EXPECT_EQ(rowText(0), "  ");
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 0);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "");
    ASSERT_NE(stored(firstCrc), nullptr);
    EXPECT_EQ(stored(firstCrc)->nameView(), "");
}

TEST_F(PanelTest, RenameLandsBeforeAClickOnAnotherRow) {
    BuilderDialog& w = startWith({.name = "Old Name"});

    typeInto(ids::kName, "New Name");
    // The click first takes the focus from the name edit, which stores the new name in row 0, and
    // then changes the row. In the opposite order the name could end up in row 1.
    clickRow(1);

    EXPECT_EQ(rowText(0), "  New Name");
    EXPECT_EQ(recordAt(0).nameView(), "New Name");
    EXPECT_EQ(stored(firstCrc)->nameView(), "New Name");
    EXPECT_EQ(w.selectedIndex(), 1);
    EXPECT_EQ(w.ListGetCurSel(ids::kRomList), 1);
    EXPECT_EQ(w.GetDlgItemText(ids::kName), "Other");
}

TEST_F(PanelTest, TwoRowsOfOneRomKeepTheirOwnSettings) {
    const uint32_t crc = rom("roms/game.smc", 4096, 9, /*copierHeader=*/true);
    BuilderDialog& w = start();
    // Adding the same file twice gives two rows with one checksum. Their records are separate, but
    // they share a single database record.
    addFiles(folderOf("roms"), {"game.smc", "game.smc"});
    ASSERT_EQ(w.rowCount(), 2);

    typeInto(ids::kScale, "10");
    clickRow(1);
    typeInto(ids::kScale, "20");
    clickRow(0);

    EXPECT_EQ(recordAt(0).autoscrollScale, 10);
    EXPECT_EQ(recordAt(1).autoscrollScale, 20);
    EXPECT_EQ(w.GetDlgItemText(ids::kScale), "10");
    ASSERT_NE(stored(crc), nullptr);
    // Row 0 was committed with 10 and later row 1 with 20. Both went to the same database record,
    // so the last commit is the one that remains.
    EXPECT_EQ(stored(crc)->autoscrollScale, 20);
}

// One file size and the text that the total must show for it.
struct TotalCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const TotalCase& row, std::ostream* out) { *out << row.name; }
    // Size in bytes of the single file that is added; the estimate adds 377000 and 68 to it.
    std::uintmax_t fileSize;
    const char* shown;
};

class TotalDisplay : public WindowTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(TotalDisplay, ShowsKilobytesBelow32MiB) {
    // The file needs its size but no content, so it is written sparse and about 32 MiB need not be
    // filled.
    writeSparse(folder.fileIn("roms/big.smc"), GetParam().fileSize);
    BuilderDialog& w = start();

    addFiles(folderOf("roms"), {"big.smc"});

    EXPECT_EQ(w.sizeEstimate(), static_cast<int64_t>(377000 + GetParam().fileSize + 68));
    // 0x2000000 is 33554432. Four bytes less, divided by 1024 and rounded down, gives 32767k;
    // exactly at the limit the text replaces the number.
    EXPECT_EQ(w.GetDlgItemText(ids::kTotal), GetParam().shown);
}

// The estimate moves in steps of 4, so 0x2000000 - 4 is the highest value below the limit.
INSTANTIATE_TEST_SUITE_P(Limit, TotalDisplay,
                         ::testing::Values(TotalCase{"JustBelow", 0x2000000 - 377000 - 68 - 4, "32767k"},
                                           TotalCase{"AtTheLimit", 0x2000000 - 377000 - 68, "TOO BIG!"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvik::testing
