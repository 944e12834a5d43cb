// Profile text parsed once and written many times in memory: the same text, byte for byte, as the
// same writes made one at a time on the text by the plain line-by-line reference, and the same reads.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/profile.h"
#include "tests/common/profile_oracle.h"

namespace {

using tolvik::fw::ProfileText;
using tolvik::testkit::profileLookup;
using tolvik::testkit::profileUpdate;

// The same strings go to the batch and to the line-by-line reference, and section and key again to
// the later lookups, so both sides see identical input.
struct Write {
    std::string section;
    std::string key;
    std::string value;
};

struct FileCase {
    const char* name;
    std::string text;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// What a Save with "Remember list" writes, then the folder and the flag, then writes that go
// elsewhere: a key given in odd case, a new section, a key written twice, and writes the format
// cannot hold.
std::vector<Write> writesOfASession(int rows) {
    // The first write sets count to the number of rows and a later one sets it to 2, so one key
    // changes twice in the same batch.
    std::vector<Write> writes = {{"romlist", "count", std::to_string(rows)}};
    for (int i = 0; i < rows; ++i) {
        writes.push_back({"romlist", std::to_string(i), "/roms/game " + std::to_string(i) + ".smc"});
    }
    // The first six writes fit the format. The last six do not: a line feed in a key, a line break
    // in a value, a closing bracket in a section, an equals sign as key, an empty key and a key
    // that starts with a bracket.
    const std::vector<Write> more = {
        {"config", "romdir", "/roms"}, {"config", "savelist", "1"},    {"CONFIG", " SaveList ", "0"},
        {" Extra ", "key", "value"},   {"extra", "KEY", "again"},      {"romlist", "count", "2"},
        {"config", "bad\nkey", "x"},   {"config", "romdir", "a\r\nb"}, {"bad]", "key", "x"},
        {"romlist", "=", "x"},         {"romlist", "", "x"},           {"romlist", "[x", "y"},
    };
    writes.insert(writes.end(), more.begin(), more.end());
    return writes;
}

// With 10000 rows and a session of 40, rows 0 to 39 get new paths, and the 9960 after them, like
// the section that follows the list, have to come through unchanged.
std::string longList(int rows) {
    std::string text =
        "; kept by the window\r\n[config]\r\nsavelist=1\r\n\r\n[romlist]\r\ncount=" + std::to_string(rows) +
        "\r\n";
    for (int i = 0; i < rows; ++i) {
        text += std::to_string(i) + "=/old/rom" + std::to_string(i) + ".smc\r\n";
    }
    return text + "[after]\r\nx=1\r\n";
}

class ProfileTextFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(ProfileTextFiles, WritesGiveTheTextOfOneWriteAtATime) {
    const FileCase& c = GetParam();
    const std::vector<Write> writes = writesOfASession(40);
    std::string oneAtATime = c.text;
    // Parsed once here; the writes then change this object in memory, while the reference takes
    // and returns the whole text each time.
    ProfileText batch(c.text);
    std::size_t refused = 0;
    for (const Write& w : writes) {
        // Kept so that a write the batch refuses can be checked against the reference, which must
        // then have left its text as it was.
        const std::string before = oneAtATime;
        oneAtATime = profileUpdate(oneAtATime, w.section, w.key, w.value);
        if (!batch.set(w.section, w.key, w.value)) {
            ++refused;
            EXPECT_EQ(oneAtATime, before)
                << "refused, yet written one at a time: " << w.section << "/" << w.key;
        }
    }
    // Without this count, a batch and a reference that both refused a good write would still
    // agree.
    EXPECT_EQ(refused, 6u) << "the six writes the format cannot hold";
    EXPECT_EQ(batch.text(), oneAtATime);
    // A text parsed from that result reads every key as the plain lookup does.
    for (const ProfileText& reader : {batch, ProfileText(oneAtATime)}) {
        // The outer loop reads from the batch that took the writes and from a fresh parse, so what
        // set leaves in memory must answer like newly parsed text. Refused names are looked up
        // too.
        for (const Write& w : writes) {
            bool found = false;
            const std::string expected = profileLookup(oneAtATime, w.section, w.key, &found);
            const auto value = reader.lookup(w.section, w.key);
            // Presence has a check of its own, since value_or("") below makes a missing key look
            // like a key with an empty value.
            EXPECT_EQ(value.has_value(), found) << w.section << "/" << w.key;
            EXPECT_EQ(value.value_or(""), expected) << w.section << "/" << w.key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileTextFiles,
    ::testing::Values(
        FileCase{"empty", ""},
        FileCase{
            "comments and other sections",
            "; settings\r\n[other]\r\na=1\r\n; between\r\n[romlist]\r\n; the list\r\n0=/x.smc\r\n\r\n\r\n"
            "[config]\r\nromdir=/old\r\n\r\n[tail]\r\nb=2"},
        FileCase{"odd case and blanks",
                 "[RomList]\r\n  COUNT = 7 \r\n 3 = /three.smc\r\n[Config]\r\nRomDir=/x\r\n"},
        FileCase{"a section twice, keys repeated",
                 "[romlist]\r\n0=/first.smc\r\n[config]\r\nsavelist=1\r\n[romlist]\r\n1=/second.smc\r\n"
                 "0=/shadowed.smc\r\ncount=2\r\n"},
        FileCase{"LF only, no final line end", "[config]\nromdir=/lf\n\n[romlist]\ncount=1\n0=/a.smc"},
        FileCase{"section line last without line end", "a=1\r\n[romlist]"},
        FileCase{"byte-order mark", "\xEF\xBB\xBF[romlist]\r\ncount=3\r\n"},
        FileCase{
            "keys before any section and garbage",
            "count=99\r\nno equals sign\r\n[romlist\r\n=empty name\r\n[config]\r\n;romdir=/commented\r\n"},
        FileCase{"CR at the very end", "[config]\r\nromdir=/x\r"}, FileCase{"a long list", longList(10000)}));

TEST(ProfileText, EachKeyOfASectionOnceInFileOrder) {
    // The second [ROMLIST] continues the first, so 0 is reported last. Its 2 and COUNT are dropped
    // because the first section already gave those keys, and 9 stands in a comment.
    const ProfileText text(
        "[romlist]\r\ncount=3\r\n2=/c.smc\r\n; 9=/commented.smc\r\n[other]\r\n5=/no.smc\r\n"
        "[ROMLIST]\r\n0=/a.smc\r\n2=/shadowed.smc\r\n COUNT =8\r\n");
    std::vector<std::string> seen;
    text.forEachKey("RomList", [&seen](std::string_view key, std::string_view value) {
        seen.push_back(std::string(key) + "=" + std::string(value));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"count=3", "2=/c.smc", "0=/a.smc"}));
}

TEST(ProfileText, ReadsWithDefaults) {
    const ProfileText text("[config]\r\nsavelist=0x1F\r\nromdir=  /r  \r\n");
    // The value is read as hexadecimal: 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(text.getInt("config", "savelist", 1), 31);
    EXPECT_EQ(text.getInt("config", "missing", -4), -4);
    EXPECT_EQ(text.getString("CONFIG", "RomDir", "."), "/r");
    EXPECT_EQ(text.getString("nothing", "romdir", "."), ".");
}

}  // namespace
