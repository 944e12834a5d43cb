// Names folded as the file systems that ignore case fold them: Unicode's simple case folding.

#include "platform/case_folding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace tolvik {
namespace {

struct FoldCase {
    const char* name;
    std::string text;
    std::string folded;
};

class CaseFolding : public testing::TestWithParam<FoldCase> {};

TEST_P(CaseFolding, FoldsEachCharacter) {
    EXPECT_EQ(foldCase(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseFolding,
    testing::Values(FoldCase{"Ascii", "Demo QUEST (2).smc", "demo quest (2).smc"},
                    FoldCase{"LatinAccents", "\xC3\x89MILE \xC3\xA9mile", "\xC3\xA9mile \xC3\xA9mile"},
                    // Capitals and small letters alternate here: every other code point folds.
                    FoldCase{"LatinExtendedA", "\xC4\x80\xC4\x81\xC5\xB8", "\xC4\x81\xC4\x81\xC3\xBF"},
                    // Both sigmas fold to the same small sigma.
                    FoldCase{"GreekSigmas", "\xCE\xA3\xCF\x83\xCF\x82", "\xCF\x83\xCF\x83\xCF\x83"},
                    FoldCase{"KelvinSign", "\xE2\x84\xAA", "k"},
                    // Status S: capital sharp s folds to the small one; the small one (full
                    // folding only) stays.
                    FoldCase{"SharpS", "\xE1\xBA\x9E\xC3\x9F", "\xC3\x9F\xC3\x9F"},
                    // Statuses T and F only: dotted capital I is left as it is.
                    FoldCase{"DottedCapitalI", "\xC4\xB0", "\xC4\xB0"},
                    FoldCase{"Cyrillic", "\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},
                    FoldCase{"FourByteDeseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
                    FoldCase{"FullwidthLetters", "\xEF\xBC\xA1", "\xEF\xBD\x81"},
                    // No normalisation: a combining accent stays a character of its own.
                    FoldCase{"CombiningAccentStays", "E\xCC\x81", "e\xCC\x81"},
                    FoldCase{"BytesThatAreNotUtf8Stay", "CAF\xC9\xFF", "caf\xC9\xFF"}),
    [](const testing::TestParamInfo<FoldCase>& info) { return info.param.name; });

// Every code point against CaseFolding.txt itself, the file the table was generated from: those
// with status C or S fold as it says, every other one folds to itself.
TEST(CaseFoldingTable, AgreesWithTheUnicodeFileForEveryCodePoint) {
    std::ifstream in(TOLVIK_CASE_FOLDING_TXT);
    ASSERT_TRUE(in) << TOLVIK_CASE_FOLDING_TXT;
    std::map<char32_t, char32_t> expected;
    std::string line;
    while (std::getline(in, line)) {
        unsigned code = 0, folded = 0;
        char status = 0;
        if (std::sscanf(line.c_str(), "%x; %c; %x;", &code, &status, &folded) == 3 &&
            (status == 'C' || status == 'S')) {
            expected[code] = folded;
        }
    }
    ASSERT_GT(expected.size(), 1400u);
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 10; ++c) {
        const auto it = expected.find(c);
        const char32_t want = it == expected.end() ? c : it->second;
        if (foldCodePoint(c) != want) {
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " folds to U+"
                          << static_cast<unsigned>(foldCodePoint(c)) << ", not U+"
                          << static_cast<unsigned>(want);
            ++wrong;
        }
    }
}

}  // namespace
}  // namespace tolvik
