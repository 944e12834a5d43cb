// Writing one key into profile text: everything else stays byte for byte, new lines end in CR LF.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "framework/profile.h"

namespace {

using tolvik::fw::ProfileText;

// The text after one write.
std::string written(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value) {
    ProfileText parsed(text);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void;
    // after a refused write the caller still gets a text to compare.
    EXPECT_TRUE(parsed.set(section, key, value));
    return parsed.text();
}

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores, without blanks.
struct UpdateCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const UpdateCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ProfileUpdate, GivesTheExpectedText) {
    const UpdateCase& c = GetParam();
    const std::string updated = written(c.text, c.section, c.key, c.value);
    EXPECT_EQ(updated, c.expected);
    // Reads the result through a new parse. For EmptyValue this tells k= from a missing key:
    // lookup has to hold an empty string, as no value at all would not compare equal.
    EXPECT_EQ(ProfileText(updated).lookup(c.section, c.key), c.value);
}

// A replaced line is rewritten whole: SaveList = 1 becomes savelist=0, in the caller's spelling
// and without the blanks. A new key goes after the last line of its section that is not blank, so
// k=v lands after x=1 and ahead of the two blank lines before [b]. A last line without a line end,
// such as x=1, gets CR LF first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileUpdate,
    ::testing::Values(
        UpdateCase{"NewFile", "", "config", "savelist", "1", "[config]\r\nsavelist=1\r\n"},
        UpdateCase{"KeyReplacedInPlace", "[config]\r\nsavelist=1\r\nromdir=.\r\n", "config", "savelist", "0",
                   "[config]\r\nsavelist=0\r\nromdir=.\r\n"},
        UpdateCase{"KeyFoundWithoutRegardToCase", "[Config]\r\nSaveList = 1\r\n", "config", "savelist", "0",
                   "[Config]\r\nsavelist=0\r\n"},
        UpdateCase{"OnlyFirstOfRepeatedKeysReplaced", "[a]\r\nk=1\r\nk=2\r\n", "a", "k", "3",
                   "[a]\r\nk=3\r\nk=2\r\n"},
        UpdateCase{"KeyAppendedBeforeTrailingBlankLines", "[a]\r\nx=1\r\n\r\n  \r\n[b]\r\ny=2\r\n", "a", "k",
                   "v", "[a]\r\nx=1\r\nk=v\r\n\r\n  \r\n[b]\r\ny=2\r\n"},
        UpdateCase{"KeyAppendedAfterCommentAtSectionEnd", "[a]\r\nx=1\r\n; note\r\n[b]\r\n", "a", "k", "v",
                   "[a]\r\nx=1\r\n; note\r\nk=v\r\n[b]\r\n"},
        UpdateCase{"KeyAppendedToEmptySection", "[a]\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n[b]\r\n"},
        UpdateCase{"KeyAppendedToLastSectionWithoutLineEnd", "[a]\r\nx=1", "a", "k", "v",
                   "[a]\r\nx=1\r\nk=v\r\n"},
        UpdateCase{"KeyAppendedToFirstOfRepeatedSections", "[a]\r\nx=1\r\n[b]\r\n[a]\r\ny=2\r\n", "a", "k",
                   "v", "[a]\r\nx=1\r\nk=v\r\n[b]\r\n[a]\r\ny=2\r\n"},
        UpdateCase{"SectionAppendedAtEnd", "; top\r\n[a]\r\nx=1\r\n", "b", "k", "v",
                   "; top\r\n[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        UpdateCase{"SectionAppendedAfterLineWithoutLineEnd", "[a]\nx=1", "b", "k", "v",
                   "[a]\nx=1\r\n[b]\r\nk=v\r\n"},
        UpdateCase{"LfLinesOfOthersKept", "[a]\nx=1\ny=2\n", "a", "x", "9", "[a]\nx=9\r\ny=2\n"},
        UpdateCase{"SameKeyNameInOtherSectionUntouched", "[b]\r\nk=old\r\n[a]\r\n", "a", "k", "new",
                   "[b]\r\nk=old\r\n[a]\r\nk=new\r\n"},
        UpdateCase{"EmptyValue", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST(ProfileUpdateKeeps, EveryOtherByteOfAHandEditedFile) {
    // Has LF and CR LF lines, a note after the section name, blanks round a value and no final
    // line end. If [config] were not recognised with its note, romdir would be added elsewhere
    // instead of replaced.
    const std::string before =
        "; Tolvik settings, edited by hand\n"
        "[config]  ; trailing note\r\n"
        "  savelist =  1  \r\n"
        "romdir=/roms\r\n"
        "odd line without equals\r\n"
        "\r\n"
        "[romlist]\r\n"
        "count=1\n"
        "0=/roms/a.smc";
    const std::string after = written(before, "config", "romdir", "/other");
    const std::string expected =
        "; Tolvik settings, edited by hand\n"
        "[config]  ; trailing note\r\n"
        "  savelist =  1  \r\n"
        "romdir=/other\r\n"
        "odd line without equals\r\n"
        "\r\n"
        "[romlist]\r\n"
        "count=1\n"
        "0=/roms/a.smc";
    EXPECT_EQ(after, expected);
}

TEST(ProfileUpdateKeeps, RepeatedWritesOfOneKeyLeaveOneLine) {
    // The first write makes the section and the key in an empty text; the four after it replace
    // the value, ending with 4.
    ProfileText text;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(text.set("romlist", "count", std::to_string(i)));
    }
    EXPECT_EQ(text.text(), "[romlist]\r\ncount=4\r\n");
}

// Such a value or name would read back as something else or add lines of its own.
TEST(ProfileUpdateRefuses, TextThatCannotReadBack) {
    const std::string text = "[a]\r\nk=1\r\n";
    struct Refused {
        const char* section;
        const char* key;
        const char* value;
    };
    // A line break in the value could start a section [b] of its own, ;k would be read as a
    // comment, and a key of two blanks is empty once trimmed.
    for (const Refused& r :
         {Refused{"a", "k", "x\r\n[b]\r\ny=2"}, Refused{"a", "k", "x\ny"}, Refused{"a\n", "k", "v"},
          Refused{"a]", "k", "v"}, Refused{"a", "k=j", "v"}, Refused{"a", "", "v"}, Refused{"a", "  ", "v"},
          Refused{"a", ";k", "v"}, Refused{"a", "[k", "v"}}) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key + "=" + r.value);
        // Parsed anew for each row, so a write wrongly accepted cannot spoil the rows after it.
        ProfileText parsed(text);
        EXPECT_FALSE(parsed.set(r.section, r.key, r.value));
        // A result of false is not enough: a refused write must not leave part of itself behind.
        EXPECT_EQ(parsed.text(), text);
    }
}

}  // namespace
