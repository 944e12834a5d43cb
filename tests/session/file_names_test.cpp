// File names made from game names: valid everywhere, and unique as the file systems that ignore
// case see them.

#include "session/file_names.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tolvik {
namespace {

TEST(SafeFileNames, AreValidOnEveryPlatform) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Super Game", "Super Game"},
        {"CON", "CON_"},
        {"con", "con_"},
        {"Nul.1", "Nul_.1"},
        {"COM1", "COM1_"},
        {"LPT\xC2\xB9", "LPT\xC2\xB9_"},
        {"CONSOLE", "CONSOLE"},
        {"a/b\\c", "a_b_c"},
        {"What? <Yes>: \"No\" | *", "What_ _Yes__ _No_ _ _"},
        {"Trailing...", "Trailing"},
        {"Blank. . ", "Blank"},
        {".hidden", "_hidden"},
        {"...", "Game"},
        {"", "Game"},
        {"Tab\there", "Tab_here"},
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
        {"Caf\xE9", "Caf\xC3\xA9"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(safeFileName(name), safe) << name;
    }
}

TEST(TakenNames, CollideAsFileSystemsThatIgnoreCaseCompareThem) {
    TakenNames taken;
    taken.add("Game.smc");
    EXPECT_EQ(taken.claim("GAME", ".smc"), "GAME (2).smc");
    EXPECT_EQ(taken.claim("game", ".smc"), "game (3).smc");
    EXPECT_EQ(taken.claim("Other", ".smc"), "Other.smc");
    // Every letter folds, not only A to Z.
    taken.add("\xC3\xA9mile.smc");
    EXPECT_EQ(taken.claim("\xC3\x89MILE", ".smc"), "\xC3\x89MILE (2).smc");
    EXPECT_EQ(taken.claim("\xC3\x89mile", ".smc"), "\xC3\x89mile (3).smc");
    EXPECT_TRUE(taken.contains("\xC3\x89MILE (3).SMC"));
    EXPECT_FALSE(taken.contains("E\xCC\x81mile.smc")) << "no normalisation";
}

TEST(TakenNames, PassOverNamesTakenMeanwhile) {
    TakenNames taken;
    EXPECT_EQ(taken.claim("Game", ".smc"), "Game.smc");
    EXPECT_EQ(taken.claim("Game", ".smc"), "Game (2).smc");
    taken.add("GAME (3).smc");
    taken.add("game (4).SMC");
    EXPECT_EQ(taken.claim("GAME", ".smc"), "GAME (5).smc");
    // A stem that is itself a numbered name meets the numbers of the plain one.
    EXPECT_EQ(taken.claim("Game (6)", ".smc"), "Game (6).smc");
    EXPECT_EQ(taken.claim("Game", ".smc"), "Game (7).smc");
}

}  // namespace
}  // namespace tolvik
