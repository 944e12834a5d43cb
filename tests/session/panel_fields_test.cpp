// The settings panel as text: what it shows, how a commit reads each field back, and what typing
// into a field lets through.

#include "session/panel_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvik {
namespace {

// Checks the path of a record's settings to panel text and back. panelFieldsOf formats the record,
// a test alters one field of the copy, and commitFields parses the fields into the record again.
// The name goes its own way through commitName, because a commit of the other fields must not
// touch it. Typing is filtered earlier and separately: typingRule picks the rule for a field and
// typedText gives the resulting text or a refusal, so text that passes there can still be read
// only in part by the commit.
GameRecord sampleRecord() {
    GameRecord record;
    record.setName("Sample");
    record.flags = 0x0003'001B;  // Mode 21, PAL, Difference, 16 bits; 3 in the upper half
    record.autoscrollAddress = 0x400;
    record.autoscrollAddress2 = 0x7E1234;
    // Not zero, so that a commit which keeps the field can be told from one which stores 0.
    record.autoscrollScale = 100;
    record.autoscrollOffset = -8;
    record.evenMoreSettings = 0xFFFFFFFFu;
    return record;
}

TEST(PanelFields, ShowsEachFieldInItsForm) {
    const PanelFields fields = panelFieldsOf(sampleRecord());
    EXPECT_EQ(fields[PanelText::Name], "Sample");
    // Addresses are padded to six lower-case hex digits; the padding is a minimum, so longer
    // values are not cut.
    EXPECT_EQ(fields[PanelText::Address], "0x000400");
    EXPECT_EQ(fields[PanelText::Address2], "0x7e1234");
    EXPECT_EQ(fields[PanelText::Scale], "100");
    EXPECT_EQ(fields[PanelText::Offset], "-8");
    // The upper 16 bits of the flags; the boxes below show bits of the lower half.
    EXPECT_EQ(fields[PanelText::MoreSettings], "0x0003");
    EXPECT_EQ(fields[PanelText::EvenMoreSettings], "0xffffffff");
    EXPECT_TRUE(fields[PanelCheck::Mode21]);
    EXPECT_TRUE(fields[PanelCheck::Pal]);
    EXPECT_FALSE(fields[PanelCheck::Sram]);
    EXPECT_TRUE(fields[PanelCheck::Difference]);
    EXPECT_TRUE(fields[PanelCheck::SixteenBits]);

    GameRecord wide;
    wide.autoscrollAddress = 0x1234567;  // seven digits show all seven
    EXPECT_EQ(panelFieldsOf(wide)[PanelText::Address], "0x1234567");
}

TEST(PanelFields, ACommitOfTheShownFieldsOnlyClearsTheBitsWithoutAControl) {
    GameRecord record = sampleRecord();
    // No box or text stands for these bits. A commit builds the flags from the five boxes and More
    // settings, so 0x0003FFFB comes back as 0x0003001B.
    record.flags |= 0x0000'FFE0u;  // bits 5 to 15
    GameRecord committed = record;
    commitAsShown(committed);

    EXPECT_EQ(committed.flags, 0x0003'001Bu);
    EXPECT_EQ(committed.autoscrollAddress, record.autoscrollAddress);
    EXPECT_EQ(committed.autoscrollAddress2, record.autoscrollAddress2);
    EXPECT_EQ(committed.autoscrollScale, record.autoscrollScale);
    EXPECT_EQ(committed.autoscrollOffset, record.autoscrollOffset);
    EXPECT_EQ(committed.evenMoreSettings, record.evenMoreSettings);
}

// One field typed, the rest as shown: what the record holds after the commit.
struct CommitCase {
    const char* what;
    PanelText field;
    std::string text;
    std::function<uint32_t(const GameRecord&)> read;
    // Compared as a 32-bit pattern, so that one table serves signed and unsigned fields: an offset
    // of -3 is 0xFFFFFFFD.
    uint32_t expected;
};

uint32_t address(const GameRecord& r) {
    return r.autoscrollAddress;
}
uint32_t address2(const GameRecord& r) {
    return r.autoscrollAddress2;
}
uint32_t scale(const GameRecord& r) {
    return static_cast<uint32_t>(r.autoscrollScale);
}
uint32_t offset(const GameRecord& r) {
    return static_cast<uint32_t>(r.autoscrollOffset);
}
uint32_t evenMore(const GameRecord& r) {
    return r.evenMoreSettings;
}
uint32_t flags(const GameRecord& r) {
    return r.flags;
}

// The prefix sets the base and the scan ends at the first character that does not fit it: "7e01"
// is decimal and stops at the e, giving 7, while "012" is octal, giving 10. If no number is found,
// the field keeps its old value. With 31 blanks before it, the 5 is byte 32 and is not read, so
// the address stays 0x400.
TEST(PanelFields, HowACommitReadsEachField) {
    const std::vector<CommitCase> cases = {
        {"hex digits without the prefix read as decimal", PanelText::Address, "7e01", address, 7},
        {"with the prefix they are hexadecimal", PanelText::Address, "0x7e01", address, 0x7E01},
        {"a leading zero makes it octal", PanelText::Scale, "012", scale, 10},
        {"the scan stops at the first stray character", PanelText::Offset, "12abc", offset, 12},
        {"blanks before the number are skipped", PanelText::Offset, "  -3", offset, 0xFFFFFFFDu},
        {"an empty text keeps the field", PanelText::Scale, "", scale, 100},
        {"a text without a number keeps the field", PanelText::Address2, "zz", address2, 0x7E1234},
        {"the second address is read whether or not it is enabled", PanelText::Address2, "0x10", address2,
         0x10},
        {"only the low 32 bits of a long number stay", PanelText::EvenMoreSettings, "0x123456789", evenMore,
         0x23456789},
        {"only the first 31 bytes are read", PanelText::Address, std::string(31, ' ') + "5", address, 0x400},
        {"More settings: its low 16 bits become the upper half", PanelText::MoreSettings, "0x12345", flags,
         0x2345'001Bu},
        {"More settings: -1 sets all sixteen bits", PanelText::MoreSettings, "-1", flags, 0xFFFF'001Bu},
        {"More settings: an empty text keeps the upper half", PanelText::MoreSettings, "", flags,
         0x0003'001Bu},
        {"the name is not read by a commit", PanelText::Name, "Other", flags, 0x0003'001Bu},
    };
    for (const CommitCase& c : cases) {
        GameRecord record = sampleRecord();
        // The other fields hold the record's own values and commit back unchanged, so a difference
        // can only come from the field under test.
        PanelFields fields = panelFieldsOf(record);
        fields[c.field] = c.text;
        commitFields(fields, record);
        EXPECT_EQ(c.read(record), c.expected) << c.what;
        EXPECT_EQ(record.nameView(), "Sample") << c.what;
    }
}

TEST(PanelFields, EachBoxGivesItsOwnBit) {
    const GameRecord blank;
    for (PanelCheck check : {PanelCheck::Mode21, PanelCheck::Pal, PanelCheck::Sram, PanelCheck::Difference,
                             PanelCheck::SixteenBits}) {
        GameRecord record = blank;
        PanelFields fields = panelFieldsOf(record);
        fields[check] = true;
        commitFields(fields, record);
        // Compared whole rather than masked, so a box that also set a foreign bit would fail.
        EXPECT_EQ(record.flags, checkFlag(check)) << static_cast<int>(check);
        EXPECT_TRUE(panelFieldsOf(record)[check]) << static_cast<int>(check);
    }
}

// commitName compares the text with what the record would show, not with its stored bytes. The
// stored name has the single byte 0x92 where the shown one has three bytes of UTF-8, so comparing
// bytes would rewrite the name although nobody had edited it.
TEST(PanelFields, TheNameIsTakenOnlyWhenTheUserChangedIt) {
    GameRecord legacy;
    legacy.setName("Don\x92t Stop");  // Windows-1252, shown as "Don’t Stop"
    const std::string shown = panelFieldsOf(legacy)[PanelText::Name];
    EXPECT_EQ(shown, "Don\u2019t Stop");
    EXPECT_FALSE(commitName(shown, legacy));
    EXPECT_EQ(legacy.nameView(), "Don\x92t Stop");

    EXPECT_TRUE(commitName("Don\u2019t Stop!", legacy));
    // Once changed, the name is stored as the UTF-8 that was typed.
    EXPECT_EQ(legacy.nameView(), "Don\u2019t Stop!");

    GameRecord record;
    record.setName("Old");
    // An empty name is a change like any other, unlike the empty number texts, which keep the
    // field.
    EXPECT_TRUE(commitName("", record));
    EXPECT_EQ(record.nameView(), "");
    // 30 bytes and a three-byte character: the character does not fit and is left out whole.
    EXPECT_TRUE(commitName(std::string(30, 'a') + "\u00e9\u00e9", record));
    // A name holds 31 bytes. The first é takes two in UTF-8, which would make 32, and storing half
    // of it would leave invalid text.
    EXPECT_EQ(record.nameView(), std::string(30, 'a'));
    EXPECT_TRUE(commitName(std::string(40, 'b'), record));
    EXPECT_EQ(record.nameView(), std::string(31, 'b'));
}

// Name needs only the first argument to be true, Address2 needs both. Of the two boxes tried,
// Difference follows its argument and Pal stays disabled even when given true.
TEST(PanelFields, WhatFollowsTheBinding) {
    EXPECT_FALSE(textEnabled(PanelText::Name, false, false));
    EXPECT_TRUE(textEnabled(PanelText::Name, true, false));
    EXPECT_FALSE(textEnabled(PanelText::Address2, true, false));
    EXPECT_TRUE(textEnabled(PanelText::Address2, true, true));
    EXPECT_FALSE(textEnabled(PanelText::Address2, false, true));
    EXPECT_TRUE(checkEnabled(PanelCheck::Difference, true));
    EXPECT_FALSE(checkEnabled(PanelCheck::Difference, false));
    EXPECT_FALSE(checkEnabled(PanelCheck::Pal, true));
}

struct TypingCase {
    const char* what;
    PanelText field;
    std::string text;
    // The selection that the insertion replaces; a length of 0 is a plain caret.
    std::size_t start, length;
    std::string inserted;
    // No value means the input is refused and the text stays; an empty string would be an accepted
    // result.
    std::optional<std::string> expected;
};

// The name's limit counts bytes, and a paste is cut at the first character that does not fit:
// after 28 letters one é makes 30, the second would make 32, and the x behind it is dropped too,
// although it alone would fit. Text already over the limit may still shrink, as from 40 to 39.
// Scale refuses a paste with a stray character outright instead of filtering it.
TEST(PanelFields, WhatTypingLetsThrough) {
    // Exactly at the name's limit, so one more byte is too many unless it replaces something.
    const std::string full(31, 'n');
    const std::vector<TypingCase> cases = {
        {"Scale takes digits", PanelText::Scale, "10", 2, 0, "0", "100"},
        {"Scale refuses a sign", PanelText::Scale, "10", 0, 0, "-", std::nullopt},
        {"Scale refuses a prefix, so a paste of one is refused whole", PanelText::Scale, "", 0, 0, "0x10",
         std::nullopt},
        {"an address takes any text; the commit reads what it can", PanelText::Address, "0x000400", 0, 8,
         "7e01", "7e01"},
        {"the name refuses the database's separator", PanelText::Name, "ab", 1, 0, "|", std::nullopt},
        {"a key at the limit is refused", PanelText::Name, full, 31, 0, "x", std::nullopt},
        {"a key over a selection at the limit replaces it", PanelText::Name, full, 0, 1, "x",
         "x" + full.substr(1)},
        {"a paste keeps the whole characters that fit", PanelText::Name, std::string(28, 'n'), 28, 0,
         "\u00e9\u00e9x", std::string(28, 'n') + "\u00e9"},
        {"a paste of which nothing fits is refused", PanelText::Name, std::string(30, 'n'), 30, 0, "\u20ac",
         std::nullopt},
        {"a longer text set by the program can still be edited shorter", PanelText::Name,
         std::string(40, 'n'), 0, 2, "x", "x" + std::string(38, 'n')},
        {"deleting is always let through", PanelText::Scale, "12", 0, 1, "", "2"},
    };
    for (const TypingCase& c : cases) {
        EXPECT_EQ(typedText(typingRule(c.field), c.text, c.start, c.length, c.inserted), c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace tolvik
