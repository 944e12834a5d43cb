// The scanner must agree with C's "%x" and "%i" conversions in the value stored and in where the
// scan stops, so the C library is the oracle throughout (see scanf_oracle.h for Windows).

#include "catalogue/number_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/common/scanf_oracle.h"

namespace tolvik {
namespace {

// The oracle sees only the text from pos on, so its consumed count is moved by pos to become an
// index into the whole text, as in the scanner's result. substr throws when pos is past the end;
// callers keep pos at most text.size().
std::optional<ScannedNumber> libraryHex(const std::string& text, std::size_t pos) {
    const auto n = testkit::oracleHex(text.substr(pos));
    return n ? std::optional(ScannedNumber{n->value, pos + n->consumed}) : std::nullopt;
}

std::optional<ScannedNumber> libraryInteger(const std::string& text, std::size_t pos) {
    const auto n = testkit::oracleInteger(text.substr(pos));
    return n ? std::optional(ScannedNumber{n->value, pos + n->consumed}) : std::nullopt;
}

// Turning both results into text lets one comparison cover whether there was a conversion, its
// value and its end, and makes a failure readable.
std::string describe(const std::optional<ScannedNumber>& n) {
    if (!n) {
        return "no conversion";
    }
    return "value " + std::to_string(n->value) + " end " + std::to_string(n->end);
}

// Both conversions run on the same text because they part ways on prefixes: "08" is 8 to the hex
// scan, but to "%i" the leading 0 means octal, so it gives 0 and stops before the 8.
void expectSameAsLibrary(const std::string& text, std::size_t pos) {
    const auto hex = scanHex(text, pos);
    const auto libHex = libraryHex(text, pos);
    EXPECT_EQ(describe(hex), describe(libHex)) << "%x of \"" << text << "\" from " << pos;
    const auto integer = scanInteger(text, pos);
    const auto libInteger = libraryInteger(text, pos);
    EXPECT_EQ(describe(integer), describe(libInteger)) << "%i of \"" << text << "\" from " << pos;
}

TEST(NumberScan, HandPickedCasesMatchTheLibrary) {
    // No expected values are listed, since C leaves a number too large for its type undefined and
    // only agreement with the library counts. The cases gather around bare signs and prefixes, a
    // prefix that is not at the start ("00x5"), and both sides of the 32-bit and 64-bit limits in
    // decimal, hex and octal.
    const std::vector<std::string> cases = {
        "",
        " ",
        "\t\n\v\f\r 1f",
        "0",
        "00",
        "08",
        "0777",
        "0778",
        "09",
        "0x",
        "0X",
        "0x|",
        "0xg",
        "0x1F",
        "0X1f",
        "-0x",
        "+0x",
        "-",
        "+",
        "+-1",
        "-+1",
        "- 1",
        "-1",
        "+1",
        "-0",
        "x1",
        "|1",
        "1|2",
        "abc",
        "ABCDEFG",
        "ffffffff",
        "100000000",
        "123456789abcdef0",
        "ffffffffffffffff",
        "10000000000000000",
        "-ffffffffffffffff",
        "-10000000000000000",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967295",
        "4294967296",
        "-4294967296",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "99999999999999999999999",
        "-99999999999999999999999",
        "0x7fffffffffffffff",
        "0x8000000000000000",
        "-0x8000000000000000",
        "-0x8000000000000001",
        "01777777777777777777777",
        "02000000000000000000000",
        "0x0x5",
        "00x5",
        "1e5",
        "  +  5",
    };
    for (const auto& text : cases) {
        expectSameAsLibrary(text, 0);
    }
}

TEST(NumberScan, TakesThePrefixLetterWithoutDigitsAfterIt) {
    // Reading on after "0x" needs two characters of look-ahead, so the scan keeps the "0" and
    // stops after the 'x'; a database field "0xq" therefore reads as 0 and ends before the q.
    const auto hex = scanHex("0xq");
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->value, 0u);
    EXPECT_EQ(hex->end, 2u);
    const auto negative = scanHex("  -1|");
    ASSERT_TRUE(negative);
    // A minus sign is accepted in hex too, and the value wraps to 32 bits. The end is 4: two
    // blanks, the sign and one digit.
    EXPECT_EQ(negative->value, 0xFFFFFFFFu);
    EXPECT_EQ(negative->end, 4u);
    // A sign with no digit after it is no conversion at all, not a zero.
    EXPECT_FALSE(scanInteger("-|"));
    // Position 3 is the end of the text and 10 lies beyond it; both must give no conversion. The
    // second is asked of the scanner directly because the library helpers cannot take such a
    // position.
    EXPECT_FALSE(scanHex("abc", 3));
    EXPECT_FALSE(scanHex("abc", 10));
}

TEST(NumberScan, GeneratedTextMatchesTheLibrary) {
    // The seed is fixed so that a mismatch comes back on the next run with the same standard
    // library.
    std::mt19937 random(20261222);
    const std::string alphabet = "0123456789abcdefABCDEFxXgGzZ+-  \t|";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        // Lengths 0 to 12 give one to four parts: 3 / 4 + 1 is 1, and only 12 reaches 4.
        const int parts = length(random) / 4 + 1;
        for (int part = 0; part < parts; ++part) {
            const int size = length(random);
            for (int k = 0; k < size; ++k) {
                text += alphabet[pick(random)];
            }
            // Long runs of digits reach past 32 and 64 bits.
            if (percent(random) < 15) {
                // The digits differ in the bases that take them: 9 ends an octal number, f and F
                // are hex only, and 0 makes long leading zeros. A run has up to 24 of them, so 24
                // times 'f' is 96 bits.
                const char digit = "0179fF"[percent(random) % 6];
                text.append(static_cast<std::size_t>(length(random) * 2), digit);
            }
        }
        // The upper bound is inclusive, so a scan may start at the very end; that is also the
        // largest position substr accepts.
        std::uniform_int_distribution<std::size_t> start(0, text.size());
        expectSameAsLibrary(text, start(random));
        if (HasFailure()) {
            break;  // one mismatch is enough to show the fault
        }
    }
}

}  // namespace
}  // namespace tolvik
