// What tolvik-cli prints is safe to show on a terminal: control characters in names that come
// from files are escaped, in every command's text output.

#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli_test_support.h"
#include "tests/common/zip_builder.h"

namespace tolvik::cli::test {
namespace {

struct EscapeCase {
    const char* name;
    friend void PrintTo(const EscapeCase& row, std::ostream* out) { *out << row.name; }
    std::string text;
    std::string shown;
};

class TerminalEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalEscapes, ShowControlCharactersEscaped) {
    EXPECT_EQ(escapeControls(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalEscapes,
    testing::Values(
        EscapeCase{"PlainTextAndBackslashesStay", "C:\\roms\\Demo Quest.smc", "C:\\roms\\Demo Quest.smc"},
        EscapeCase{"LineFeedStays", "one\ntwo\n", "one\ntwo\n"},
        EscapeCase{"TitleAndClearSequences", "\x1b]0;TITLE\x07\x1b[2J", "\\x1B]0;TITLE\\x07\\x1B[2J"},
        EscapeCase{"CarriageReturnTabNulAndDelete", std::string("a\rb\tc\0d\x7f", 8),
                   "a\\x0Db\\x09c\\x00d\\x7F"},
        // CSI and NEL as one character each: 8-bit terminals act on them.
        EscapeCase{"C1Controls",
                   "\xC2\x9B"
                   "2J\xC2\x85",
                   "\\u009B2J\\u0085"},
        EscapeCase{"OtherUtf8Stays", "caf\xC3\xA9 \xC2\xA0\xE2\x80\x99\xF0\x9F\x8E\xAE",
                   "caf\xC3\xA9 \xC2\xA0\xE2\x80\x99\xF0\x9F\x8E\xAE"},
        // A file name that is not UTF-8 (Latin-1 on Linux): 0x9B would be CSI there.
        EscapeCase{"BytesThatAreNotUtf8", "caf\xE9\x9B", "caf\\xE9\\x9B"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(TerminalTextStream, JoinsACharacterSplitAcrossWrites) {
    std::ostringstream target;
    {
        TerminalText shown(target);
        shown << "x\xC2"
              << "\x9B"
              << "\xE2\x80"
              << "\x99"
              << "\xE2";  // CSI, a quote, half a character
        EXPECT_TRUE(shown.finish());
    }
    EXPECT_EQ(target.str(), "x\\u009B\xE2\x80\x99\\xE2");
}

// A name built to retitle and clear the terminal, as a zip member, a game in an image and in the
// messages about both.
const std::string kHostile = "\x1b]0;TITLE\x07\x1b[2J";
const std::string kShown = "\\x1B]0;TITLE\\x07\\x1B[2J";

TEST(TerminalText, EveryCommandShowsNamesFromFilesEscaped) {
    TempFolder dir;
    writeFile(dir.file("Tolvik.bin"), "EMULATOR");
    const std::string rom = makeRom({0x8000, false, 1, {}});
    testkit::ZipMemberPlan damaged{.name = "bad" + kHostile + ".smc", .data = rom, .crc = 1};
    writeFile(dir.file("set.zip"),
              testkit::ZipBuilder().deflated(kHostile + ".smc", rom).add(damaged).build());

    std::vector<CommandRun> runs = {runCli({"info", "set.zip"}, dir),
                                    runCli({"build", "--output", "set.gba", "set.zip"}, dir)};
    // A body changed after the build: extract's note names the game.
    std::string image = readFile(dir.file("set.gba")).value_or("");
    ASSERT_GT(image.size(), 100u);
    image.back() ^= 1;
    writeFile(dir.file("set.gba"), image);
    runs.push_back(runCli({"inspect", "--emulator-size", "8", "set.gba"}, dir));
    runs.push_back(runCli({"extract", "--emulator-size", "8", "--to", "out", "set.gba"}, dir));

    for (const CommandRun& run : runs) {
        const std::string all = run.out + run.err;
        EXPECT_EQ(all.find_first_of("\x1b\x07"), std::string::npos) << all;
        EXPECT_NE(all.find(kShown), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace tolvik::cli::test
