/*
 * Checks how the CLI writes JSON: the escaping done by jsonString, the members put together by
 * JsonObject, and the digits of hexCrc. The output is also parsed again with the tests' own
 * reader, so a mistake has to show in the exact text or in the value read back. The escape cases
 * are a table run through one parameterized test, and a new case needs just a new row.
 */
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include "json_reader.h"

namespace tolvik::cli {
namespace {

struct EscapeCase {
    // It also becomes the last part of the test's name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const EscapeCase& row, std::ostream* out) { *out << row.name; }
    std::string input;
    std::string expected;  // between the quotes
    // Differs from input where the input is not UTF-8: the single byte E9 comes back as the two
    // bytes C3 A9.
    std::string decoded;   // what a JSON reader gives back
};

class JsonStringEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscapes, WritesValidJsonThatReadsBack) {
    const EscapeCase& c = GetParam();
    const std::string json = jsonString(c.input);
    EXPECT_EQ(json, "\"" + c.expected + "\"");
    auto parsed = test::parseJson(json);
    ASSERT_TRUE(parsed) << json;
    EXPECT_EQ(parsed->text, c.decoded);
}

// Inputs with a zero byte are built with an explicit length, as a literal alone would end there.
// In the Surrogate row the bytes ED A0 80 are no valid UTF-8, so each is converted by itself: ED
// to C3 AD, A0 to C2 A0 and 80, the euro sign, to E2 82 AC.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscapes,
    testing::Values(EscapeCase{"Plain", "Demo Quest", "Demo Quest", "Demo Quest"},
                    EscapeCase{"QuoteAndBackslash", "a\"b\\c", "a\\\"b\\\\c", "a\"b\\c"},
                    EscapeCase{"ShortControlForms", "\b\f\n\r\t", "\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
                    EscapeCase{"OtherControls", std::string("\x01\x1f", 2), "\\u0001\\u001F", "\x01\x1f"},
                    EscapeCase{"NulInside", std::string("a\0b", 3), "a\\u0000b", std::string("a\0b", 3)},
                    // Valid in JSON unescaped, but a terminal may act on them.
                    EscapeCase{"DeleteAndC1Controls", "\x7f\xC2\x9B\xC2\x85", "\\u007F\\u009B\\u0085",
                               "\x7f\xC2\x9B\xC2\x85"},
                    EscapeCase{"TwoByteUtf8", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
                    EscapeCase{"ThreeByteUtf8", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
                    EscapeCase{"FourByteUtf8", "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
                    // Text that is not UTF-8 is read as Windows-1252, the way the window shows such names.
                    EscapeCase{"Windows1252Byte", "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
                    EscapeCase{"CurlyQuote", "Don\x92t", "Don\xE2\x80\x99t", "Don\xE2\x80\x99t"},
                    EscapeCase{"LoneContinuation", "\x80", "\xE2\x82\xAC", "\xE2\x82\xAC"},
                    EscapeCase{"OverlongSlash", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF"},
                    EscapeCase{"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC",
                               "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
                    EscapeCase{"TruncatedAtEnd", "x\xE2\x82", "x\xC3\xA2\xE2\x80\x9A",
                               "x\xC3\xA2\xE2\x80\x9A"},
                    // One broken sequence makes the whole text a legacy one, as the window reads it.
                    EscapeCase{"BrokenThenValid", "\xE2(\xC3\xA9", "\xC3\xA2(\xC3\x83\xC2\xA9",
                               "\xC3\xA2(\xC3\x83\xC2\xA9"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(JsonObjectWriter, KeepsMemberOrderAndSignedness) {
    const std::string json = JsonObject()
                                 .add("s", "x")
                                 .add("neg", int32_t{-5})
                                 .add("big", uint32_t{0xFFFFFFFF})
                                 .add("yes", true)
                                 .addRaw("list", "[1, 2]")
                                 .str();
    auto parsed = test::parseJson(json);
    ASSERT_TRUE(parsed) << json;
    EXPECT_EQ(parsed->keys(), (std::vector<std::string>{"s", "neg", "big", "yes", "list"}));
    EXPECT_EQ((*parsed)["neg"].integer(), -5);
    // The same 32 bits read as signed would be -1, so this shows that the unsigned overload was
    // used.
    EXPECT_EQ((*parsed)["big"].integer(), 4294967295);
    EXPECT_TRUE((*parsed)["yes"].boolean);
    // Had addRaw quoted its text, the member would be a String without items.
    EXPECT_EQ((*parsed)["list"].items.size(), 2u);
    // The leading zero is kept, so a CRC has eight digits, in capitals.
    EXPECT_EQ(hexCrc(0x0A1B2C3D), "0A1B2C3D");
}

}  // namespace
}  // namespace tolvik::cli
