// `tolvik-cli extract`: the games of an image the build wrote come back out as files that build
// the same image again, byte for byte, with the database extracted beside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli_test_support.h"
#include "json_reader.h"
#include "platform/path_text.h"
#include "tests/common/image_walk.h"

namespace tolvik::cli::test {
namespace {

constexpr std::size_t kEmulatorSize = 8;

struct Game {
    const char* file;
    RomFixture rom;
    std::string databaseLine;  // after the CRC: "|name|flags|...", or empty for a new game
};

HeaderWindow valid() {
    return HeaderWindow{};
}

class ExtractCommand : public testing::Test {
  protected:
    void SetUp() override { writeFile(dir.file("Tolvik.bin"), "EMULATOR"); }

    // Builds an image of the games, in order, with a database that knows those that have a line.
    std::string build(const std::vector<Game>& games) {
        std::string database;
        std::vector<std::string> args = {"build", "--output", "first.gba", "--database", "first.dat"};
        for (const Game& game : games) {
            writeFile(dir.file(game.file), makeRom(game.rom));
            if (!game.databaseLine.empty()) {
                database += hex8(referenceCrc(romBody(game.rom))) + game.databaseLine + "\r\n";
            }
            args.push_back(game.file);
        }
        writeFile(dir.file("first.dat"), database);
        const CommandRun built = runCli(args, dir);
        EXPECT_EQ(built.status, 0) << built.err;
        return readFile(dir.file("first.gba")).value_or("");
    }

    // Extracts into out/ and builds again from what came out, in the order printed.
    std::string roundTrip(std::vector<std::string>* files = nullptr) {
        const CommandRun extracted =
            runCli({"extract", "--emulator", "Tolvik.bin", "--to", "out", "--json", "first.gba"}, dir);
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        const auto json = parseJson(extracted.out);
        EXPECT_TRUE(json) << extracted.out;
        std::vector<std::string> args = {"build", "--output", "again.gba", "--database", "out/quorvane.dat"};
        for (std::size_t i = 0; json && i < json->items.size(); ++i) {
            args.push_back((*json)[i]["file"].text);
            if (files) {
                files->push_back((*json)[i]["file"].text);
            }
        }
        const CommandRun rebuilt = runCli(args, dir);
        EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
        return readFile(dir.file("again.gba")).value_or("");
    }

    TempFolder dir;
};

// Paths as the program prints them, with the native separator.
std::vector<std::string> native(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        path = testkit::native(path);
    }
    return paths;
}

TEST_F(ExtractCommand, RebuildingTheExtractedFilesGivesTheSameImage) {
    const std::vector<Game> games = {
        {"plain.smc", {0x10000, false, 1, valid()}, "|Plain Game|1|0|0|0|64|0"},
        {"headered.smc", {0x10000, true, 2, valid()}, "|Headered|4|2|7E0000|7E0010|21|FFFFFFFB"},
        // Sizes that are no multiple of 4: the image adds fill bytes the files did not have.
        {"odd1.smc", {0x8001, false, 3, {}}, ""},
        {"odd2.smc", {0x8002, false, 4, {}}, "|Odd Two|0|0|0|0|65|0"},
        {"odd3.smc", {0x8003, false, 5, {}}, "|Odd Three|0|0|0|0|1|0"},
        // Read with a copier header, and its bare body's size says "header" too: it goes out
        // behind one again, or it would lose 512 bytes when built.
        {"tail.smc", {0x8000 + 600, true, 6, {}}, ""},
        // An over-dump whose internal header says "no copier header" against the size rule.
        {"overdump.smc", {0x10000 + 600, false, 7, valid()}, "|Over|0|0|0|0|FFFFFFEC|0"},
        // Names no file system takes as they are, and names that collide.
        {"reserved.smc", {64, false, 8, {}}, "|con|0|0|0|0|0|0"},
        {"slash.smc", {68, false, 9, {}}, "|a/b|0|0|0|0|0|0"},
        {"dots.smc", {72, false, 10, {}}, "|Dots...|0|0|0|0|0|0"},
        {"same1.smc", {76, false, 11, {}}, "|Same|0|0|0|0|0|0"},
        {"same2.smc", {80, false, 12, {}}, "|same|0|0|0|0|0|0"},
        {"latin.smc", {84, false, 13, {}}, "|Caf\xE9|0|0|0|0|0|0"},
        // A Windows-1252 quote, not the control character U+0092.
        {"quote.smc", {88, false, 14, {}}, "|Don\x92t|0|0|0|0|0|0"},
        // The same file twice: one database record for both rows.
        {"plain.smc", {0x10000, false, 1, valid()}, "|Plain Game|1|0|0|0|64|0"},
    };
    const std::string first = build(games);
    ASSERT_FALSE(first.empty());
    std::vector<std::string> files;
    const std::string again = roundTrip(&files);
    EXPECT_TRUE(first == again) << "the image built from the extracted files differs";

    EXPECT_EQ(files, native({"out/PLAIN GAME.smc", "out/HEADERED.smc", "out/ODD1.smc", "out/ODD TWO.smc",
                             "out/ODD THREE.smc", "out/TAIL.smc", "out/OVER.smc", "out/CON_.smc",
                             "out/A_B.smc", "out/DOTS.smc", "out/SAME.smc", "out/SAME (2).smc",
                             "out/CAF\xC3\xA9.smc", "out/DON\xE2\x80\x99T.smc", "out/PLAIN GAME (2).smc"}));
    // The files hold the bodies: bare, or behind a blank copier header where only that reads back.
    EXPECT_EQ(readFile(dir.file("out/PLAIN GAME.smc")), romBody(games[0].rom));
    EXPECT_EQ(readFile(dir.file("out/HEADERED.smc")), romBody(games[1].rom));
    EXPECT_EQ(readFile(dir.file("out/ODD1.smc")), romBody(games[2].rom));
    EXPECT_EQ(readFile(dir.file("out/TAIL.smc")), std::string(512, '\0') + romBody(games[5].rom));
    EXPECT_EQ(readFile(dir.file("out/OVER.smc")), romBody(games[6].rom));
    // Scales stored in 256ths come back as the smallest percent that gives them: 64 (100) and
    // 65 (101) are 256 and 258, 21 (33) is 84, 1 is 2, and a negative percent was stored as 0.
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    EXPECT_NE(database.find("|HEADERED|4|2|7E0000|7E0010|21|FFFFFFFB\r\n"), std::string::npos) << database;
    EXPECT_NE(database.find("|ODD TWO|0|0|0|0|65|0\r\n"), std::string::npos) << database;
    EXPECT_NE(database.find("|OVER|0|0|0|0|0|0\r\n"), std::string::npos) << database;
}

TEST_F(ExtractCommand, PatchedGamesComeOutPatchedWithoutPatchText) {
    const std::vector<Game> games = {
        {"patched.smc", {0x8000, false, 1, valid()}, "|Patched|0|0|0|0|64|0|10=ABCD,7FFF=EE"},
        {"plain.smc", {0x8000, false, 2, valid()}, ""},
    };
    const std::string first = build(games);
    const std::string again = roundTrip();
    ASSERT_EQ(first.size(), again.size());

    const auto image = testkit::walkImage(testkit::toBytes(first), kEmulatorSize);
    const auto rebuilt = testkit::walkImage(testkit::toBytes(again), kEmulatorSize);
    ASSERT_TRUE(image.ok && rebuilt.ok) << image.problem << rebuilt.problem;
    // The body as the image had it, patch applied once, not twice; the record has no patch text.
    EXPECT_EQ(rebuilt.blocks[0].body, image.blocks[0].body);
    EXPECT_EQ(image.blocks[0].body[0x10], 0xAB);
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    EXPECT_EQ(database.find('='), std::string::npos) << database;
    // Every byte but the CRC field of the patched game: that names the body as it now is.
    const uint32_t patchedCrc =
        referenceCrc(std::string(image.blocks[0].body.begin(), image.blocks[0].body.end()));
    EXPECT_EQ(rebuilt.blocks[0].crc, patchedCrc);
    std::string expected = first;
    const std::size_t crcField = kEmulatorSize + 4 + 36;
    for (int i = 0; i < 4; ++i) {
        expected[crcField + i] = static_cast<char>(patchedCrc >> (8 * i));
    }
    EXPECT_TRUE(expected == again);
}

TEST_F(ExtractCommand, MergesIntoTheDatabaseThereAndKeepsItsOtherGames) {
    build({{"plain.smc", {0x8000, false, 1, valid()}, "|Plain|0|0|0|0|64|0"}});
    std::filesystem::create_directories(dir.path() / "out");
    writeFile(dir.file("out/quorvane.dat"), "0A1B2C3D|Other Game|3|0|0|0|64|0|10=AB\r\n");
    writeFile(dir.file("out/PLAIN.smc"), "someone else's file");
    const CommandRun run = runCli({"extract", "--emulator-size=8", "--to", "out", "first.gba"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, native({"out/PLAIN (2).smc"})[0] + "\n");
    EXPECT_EQ(readFile(dir.file("out/PLAIN.smc")), "someone else's file");
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    EXPECT_NE(database.find("0A1B2C3D|Other Game|3|0|0|0|64|0|10=AB\r\n"), std::string::npos) << database;
    EXPECT_NE(database.find("|PLAIN|0|0|0|0|64|0\r\n"), std::string::npos) << database;
}

TEST_F(ExtractCommand, NamesTheDatabaseFileCannotHoldLoseTheirSeparators) {
    std::string image = build({{"plain.smc", {0x8000, false, 1, valid()}, ""}});
    image.replace(kEmulatorSize + 4, 6, "A|B\r\nC");
    writeFile(dir.file("odd.gba"), image);
    const CommandRun run = runCli({"extract", "--emulator-size=8", "--to", "out", "odd.gba"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    EXPECT_EQ(database, hex8(referenceCrc(romBody({0x8000, false, 1, valid()}))) + "|A B  C|0|0|0|0|0|0\r\n");
}

TEST_F(ExtractCommand, MalformedImageExtractsNothing) {
    std::string image = build({{"plain.smc", {0x8000, false, 1, valid()}, ""}});
    image.pop_back();
    writeFile(dir.file("cut.gba"), image);
    const CommandRun run = runCli({"extract", "--emulator-size=8", "--to", "out", "cut.gba"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cut.gba: game 1 of 1: its body of 32768 bytes"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing extracted"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace tolvik::cli::test
