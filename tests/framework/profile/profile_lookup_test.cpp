// Reading keys out of profile text: sections, names without regard to case, trimming, line ends.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "framework/profile.h"

namespace {

using tolvik::fw::ProfileText;

// One row of the table: a text, the key asked for and the expected answer. Rows that expect
// nothing leave the value empty.
struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    bool found;
    std::string value;
};

// Shared by the rows that test ordinary lookups. The key "count" exists only in [romlist], and the
// value of "1" contains an equals sign; several rows depend on these details.
const std::string kSample =
    "; settings\r\n"
    "[config]\r\n"
    "savelist=1\r\n"
    "romdir = /home/me/roms  \r\n"
    "\r\n"
    "[romlist]\r\n"
    "count=2\r\n"
    "0=/roms/a.smc\r\n"
    "1=/roms/b=c.smc\r\n";

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, FindsTheValueOrReportsItMissing) {
    const LookupCase& c = GetParam();
    const auto value = ProfileText(c.text).lookup(c.section, c.key);
    // Checked apart from the value, because a key with an empty value and a missing key both
    // compare equal to "" below.
    EXPECT_EQ(value.has_value(), c.found);
    EXPECT_EQ(value.value_or(""), c.value);
}

// The text after the colon-free row name is parsed afresh for each row, and the name becomes part
// of the test's name, so it must be unique and made of letters and digits. In
// RepeatedSectionSearchedToo the first [a] lacks "k", so the search passes over [b], where it is
// 2, and goes on to [A], where it is 3. NonAsciiNamesMatchExactly differs from its section only in
// case, yet must not match: case is ignored for ASCII letters alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLookup,
    ::testing::Values(
        LookupCase{"KeyInFirstSection", kSample, "config", "savelist", true, "1"},
        LookupCase{"BlanksAroundNameAndValueTrimmed", kSample, "config", "romdir", true, "/home/me/roms"},
        LookupCase{"ValueKeepsLaterEqualsSigns", kSample, "romlist", "1", true, "/roms/b=c.smc"},
        LookupCase{"SectionNameWithoutRegardToCase", kSample, "CONFIG", "savelist", true, "1"},
        LookupCase{"KeyNameWithoutRegardToCase", kSample, "config", "SaveList", true, "1"},
        LookupCase{"KeyOfAnotherSectionNotSeen", kSample, "config", "count", false, ""},
        LookupCase{"MissingKey", kSample, "romlist", "2", false, ""},
        LookupCase{"MissingSection", kSample, "window", "savelist", false, ""},
        LookupCase{"EmptyText", "", "config", "savelist", false, ""},
        LookupCase{"EmptyValueIsFound", "[a]\nk=\n", "a", "k", true, ""},
        LookupCase{"LfLineEnds", "[a]\nk=v\nm=w\n", "a", "m", true, "w"},
        LookupCase{"LastLineWithoutLineEnd", "[a]\r\nk=v", "a", "k", true, "v"},
        LookupCase{"BlanksAroundSectionName", "[ a ]\nk=v\n", "a", "k", true, "v"},
        LookupCase{"IndentedLines", "  [a]\n\tk = v\n", "a", "k", true, "v"},
        LookupCase{"CommentedKeyNotSeen", "[a]\n;k=v\n", "a", "k", false, ""},
        LookupCase{"LineWithoutEqualsIsNoKey", "[a]\nk\n", "a", "k", false, ""},
        LookupCase{"KeyBeforeAnySectionNotSeen", "k=v\n[a]\n", "a", "k", false, ""},
        LookupCase{"FirstOfRepeatedKeys", "[a]\nk=1\nk=2\n", "a", "k", true, "1"},
        LookupCase{"RepeatedSectionSearchedToo", "[a]\nx=1\n[b]\nk=2\n[A]\nk=3\n", "a", "k", true, "3"},
        LookupCase{"ByteOrderMarkBeforeFirstSection", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", true, "v"},
        LookupCase{"SectionPrefixIsNoMatch", "[configx]\nsavelist=0\n", "config", "savelist", false, ""},
        LookupCase{"NonAsciiNamesMatchExactly", "[r\xC3\xA9]\nk=v\n", "R\xC3\x89", "k", false, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(ProfileLookupLong, ValueIsReadWholeWhateverItsLength) {
    // Longer than 65535, so a 16-bit length or a 64 KB buffer would cut it.
    const std::string longValue(70000, 'x');
    // The closing "y" shows that the last character survives, and the key after it shows that the
    // search continues at the right place behind a very long line.
    const std::string text = "[romlist]\r\n0=" + longValue + "y\r\n1=z\r\n";
    const ProfileText parsed(text);
    EXPECT_EQ(parsed.lookup("romlist", "0"), longValue + "y");
    EXPECT_EQ(parsed.lookup("romlist", "1"), "z");
}

}  // namespace
