/*
 * Checks how patch text is decoded and applied to a ROM body in memory. decodeHexPair is tested on
 * its own, since its digit range decides where an entry's data ends. applyPatchText is then run by
 * checkCase, which places the body between guard bytes and compares the whole memory and the text
 * afterwards, because the call changes both. Offsets too long for 32 bits take their expected
 * value from a scanf oracle.
 */
#include "image/patch_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/common/scanf_oracle.h"

namespace tolvik {
namespace {

// The expected value is the decoded byte, 0 to 255, or -1 when either character is no digit.
struct PairCase {
    char high, low;
    int expected;
};

// Lower-case letters are refused here; patch text with them still works because applyPatchText
// turns a to z into upper case first.
TEST(DecodeHexPair, DataDigitsAndTheCharactersAroundThem) {
    const PairCase cases[] = {
        {'0', '0', 0x00},
        {'F', 'F', 0xFF},
        {'9', 'A', 0x9A},
        {'C', '3', 0xC3},
        // ':' to '?' follow '9' and count as 10 to 15.
        {':', ';', 0xAB},
        {'<', '=', 0xCD},
        {'>', '?', 0xEF},
        {'?', ':', 0xFA},
        // Just outside the digits on either side of each range.
        {'/', '0', -1},
        {'0', '/', -1},
        {'@', '0', -1},
        {'0', '@', -1},
        {'G', '0', -1},
        {'0', 'G', -1},
        {'a', '0', -1},
        {'0', 'f', -1},
        {' ', '0', -1},
        {'\0', '0', -1},
        {'0', '\0', -1},
        {'\x80', '0', -1},
        {'0', '\xC1', -1},
        {'\xFF', '\xFF', -1},
    };
    for (const PairCase& c : cases) {
        // The casts to unsigned char make bytes from 0x80 up print as 128 to 255, also where char
        // is signed.
        EXPECT_EQ(decodeHexPair(c.high, c.low), c.expected)
            << "'" << c.high << "' '" << c.low << "' (" << int(static_cast<unsigned char>(c.high)) << ", "
            << int(static_cast<unsigned char>(c.low)) << ")";
    }
}

struct PatchCase {
    const char* what;
    std::string text;
    int32_t bodyLength;
    std::map<int, uint8_t> changes;  // every body byte not listed stays as it was
    std::string textAfter;           // empty: the text is unchanged
};

// Guard bytes on both sides of the body catch a write outside it.
constexpr std::size_t kGuard = 16;
// The two fill values differ from each other and from the data bytes expected in the cases, so a
// stray write shows up in the comparison.
constexpr uint8_t kBodyFill = 0x5A;
constexpr uint8_t kGuardFill = 0xC3;

// Runs one case on a fresh body and a copy of the text. A body length of 0 is allowed and leaves
// just the two guards, 32 bytes in all.
void checkCase(const PatchCase& c) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> memory(kGuard + static_cast<std::size_t>(c.bodyLength) + kGuard, kGuardFill);
    std::fill(memory.begin() + kGuard, memory.end() - kGuard, kBodyFill);
    std::string text = c.text;

    applyPatchText(memory.data() + kGuard, c.bodyLength, text);

    for (std::size_t i = 0; i < memory.size(); ++i) {
        const bool inBody = i >= kGuard && i < kGuard + static_cast<std::size_t>(c.bodyLength);
        // Counted from the body's start, so the front guard has positions -16 to -1 and the rear
        // guard begins at bodyLength.
        const int position = static_cast<int>(i) - static_cast<int>(kGuard);
        uint8_t expected = inBody ? kBodyFill : kGuardFill;
        if (inBody && c.changes.count(position)) {
            expected = c.changes.at(position);
        }
        EXPECT_EQ(memory[i], expected) << (inBody ? "body position " : "guard byte ") << position;
    }
    // An empty textAfter stands for the original text, so a case cannot use it to expect a text
    // that was emptied.
    EXPECT_EQ(text, c.textAfter.empty() ? c.text : c.textAfter);
}

TEST(ApplyPatchText, EntriesSeparatorsAndTheirConsequences) {
    // In "|10=AB;20=CD" the data runs on through the ';' and is read as the pairs AB, ";2", "0="
    // and CD, giving AB B2 0D CD. In "|-1=ABCDEF" the second and third bytes would fall on
    // positions 0 and 1, yet nothing may be written. The offsets -10 and FFFFFFF0 both mean -16,
    // the first guard byte, so a missing lower bound would be noticed. "|3C=" carries seven bytes,
    // of which four fit before 0x40.
    const PatchCase cases[] = {
        {"one entry of two bytes", "|10=ABCD\n", 0x20, {{0x10, 0xAB}, {0x11, 0xCD}}, ""},
        {"lower case is upper-cased first", "|10=abcd\n", 0x20, {{0x10, 0xAB}, {0x11, 0xCD}}, "|10=ABCD\n"},
        {"comma separator", "|10=AB,20=CD\n", 0x40, {{0x10, 0xAB}, {0x20, 0xCD}}, ""},
        {"comma and blank", "|10=AB, 20=CD\n", 0x40, {{0x10, 0xAB}, {0x20, 0xCD}}, ""},
        {"separator that is a data digit is data",
         "|10=AB;20=CD\n",
         0x40,
         {{0x10, 0xAB}, {0x11, 0xB2}, {0x12, 0x0D}, {0x13, 0xCD}},
         ""},
        {"odd digit count, then a comma: stops", "|10=ABC,20=DE\n", 0x40, {{0x10, 0xAB}}, ""},
        {"odd digit count, then a blank: goes on", "|10=ABC 20=DE\n", 0x40, {{0x10, 0xAB}, {0x20, 0xDE}}, ""},
        {"blank after '=' ends it", "|10= AB\n", 0x40, {}, ""},
        {"an entry without '=' takes the next entry's data", "|10 20=AB\n", 0x40, {{0x10, 0xAB}}, ""},
        {"0x prefix", "|0x10=AB\n", 0x40, {{0x10, 0xAB}}, "|0X10=AB\n"},
        {"lower-case 0x prefix and digits", "|0xa=ef\n", 0x40, {{0x0A, 0xEF}}, "|0XA=EF\n"},
        {"colon to question mark as digits", "|0=:;<=>?\n", 0x40, {{0, 0xAB}, {1, 0xCD}, {2, 0xEF}}, ""},
        {"bytes past the end are dropped one by one, the rest still applies",
         "|F=ABCD,8=EE\n",
         0x10,
         {{0x0F, 0xAB}, {0x08, 0xEE}},
         ""},
        {"negative offset", "|-10=AB\n", 0x40, {}, ""},
        {"negative offset does not walk into the body", "|-1=ABCDEF\n", 0x40, {}, ""},
        {"offset with the top bit set", "|FFFFFFF0=AB\n", 0x40, {}, ""},
        {"largest offset", "|7FFFFFFF=ABCD\n", 0x40, {}, ""},
        {"no newline at the end", "|10=AB", 0x40, {{0x10, 0xAB}}, ""},
        {"one digit left at the very end", "|10=ABC", 0x40, {{0x10, 0xAB}}, ""},
        {"'=' as the last character", "|10=", 0x40, {}, ""},
        {"no '=' at all", "|10\n", 0x40, {}, ""},
        {"nothing after the bar", "|", 0x40, {}, ""},
        {"empty text", "", 0x40, {}, ""},
        {"empty body: nothing written, text still upper-cased", "|0=ab\n", 0, {}, "|0=AB\n"},
        {"only a-z change case", "|1=ab`{\xE9z\n", 0x40, {{1, 0xAB}}, "|1=AB`{\xE9Z\n"},
        {"a NUL ends the text",
         std::string("|10=ab\0|20=cd\n", 14),
         0x40,
         {{0x10, 0xAB}},
         std::string("|10=AB\0|20=cd\n", 14)},
        {"data runs on to the body's end",
         "|3C=11223344556677\n",
         0x40,
         {{0x3C, 0x11}, {0x3D, 0x22}, {0x3E, 0x33}, {0x3F, 0x44}},
         ""},
    };
    for (const PatchCase& c : cases) {
        checkCase(c);
    }
}

// An offset of more than eight digits is whatever the %x scan keeps of it; either way nothing
// outside the body may change.
TEST(ApplyPatchText, LongOffsetsTakeTheScannedValueAndStayInsideTheBody) {
    for (const char* text : {"|100000010=AB\n", "|FFFFFFFFFFFFFFFFFFFF=AB\n", "|-100000000=AB\n"}) {
        // The scan starts behind the bar, at the offset itself.
        const auto scanned = testkit::oracleHex(text + 1);
        ASSERT_TRUE(scanned);
        const int32_t offset = static_cast<int32_t>(scanned->value);
        std::map<int, uint8_t> changes;
        // The expectation follows the scanned value: were 100000010 cut to 32 bits, it would be
        // 0x10 and AB would be due there, while a result of FFFFFFFF becomes -1 and changes
        // nothing. The bound 0x40 must match the body length passed to checkCase.
        if (offset >= 0 && offset < 0x40) {
            changes[offset] = 0xAB;
        }
        checkCase({text, text, 0x40, changes, ""});
    }
}

}  // namespace
}  // namespace tolvik
