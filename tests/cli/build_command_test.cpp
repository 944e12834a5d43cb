// `tolvik-cli build`: the list made from the ROMs in order, the image read back with `inspect`,
// the database file as the window's build leaves it, and each way the build refuses or fails.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/common/held_file.h"
#else
#include <unistd.h>
#endif

#include "cli_test_support.h"
#include "image/emulator_image.h"
#include "json_reader.h"

namespace tolvik::cli::test {
namespace {

class BuildCommand : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("known.smc"), makeRom(known));
        writeFile(dir.file("b_game.smc"), makeRom(odd));
        writeFile(dir.file("c.smc"), makeRom(headered));
        // Unsorted, LF line ends, lower-case patch texts: the build rewrites all of that.
        database = hex8(referenceCrc(romBody(known))) + "|Known Game|15|0|7E0010|0|64|FFFFFFFB|10=ab\n" +
                   "0000BEEF|alpha other|0|0|0|0|0|0|20=cd\n";
        writeFile(dir.file("quorvane.dat"), database);
    }

    std::optional<Json> inspect(const std::vector<std::string>& extra, const std::string& image) {
        std::vector<std::string> args{"inspect", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(image);
        const CommandRun run = runCli(args, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        return parseJson(run.out);
    }

    TempFolder dir;
    const RomFixture known{0x8000, false, 1, HeaderWindow{false, 0x20, 3, 2}};
    const RomFixture odd{301, false, 3, {}};  // below 512 after rounding: no copier header
    const RomFixture headered{0x10000, true, 4, HeaderWindow{true, 0x21, 1, 2}};
    std::string database;
};

TEST_F(BuildCommand, ImageHoldsTheGamesInOrderAndTheDatabaseIsRewritten) {
    const CommandRun run = runCli({"build", "--output", "out.gba", "known.smc", "b_game.smc", "c.smc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(withoutPlaceholderNote(run.err), "");
    const uint64_t emulator = builtinEmulatorImage().size();
    const uint64_t size = emulator + 4 + (64 + 0x8000) + (64 + 304) + (64 + 0x10000);
    EXPECT_EQ(run.out, "Wrote 3 games to " + dir.file("out.gba") + " (0 skipped), " + std::to_string(size) +
                           " bytes.\n");

    auto image = readFile(dir.file("out.gba"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), size);
    EXPECT_EQ(
        image->compare(0, emulator, reinterpret_cast<const char*>(builtinEmulatorImage().data()), emulator),
        0);

    auto json = inspect({}, "out.gba");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["emulatorSize"].integer(), static_cast<int64_t>(emulator));
    EXPECT_EQ((*json)["count"].integer(), 3);
    EXPECT_EQ((*json)["size"].integer(), static_cast<int64_t>(size));
    const Json& games = (*json)["games"];
    ASSERT_EQ(games.items.size(), 3u);
    struct Game {
        int64_t offset;
        std::string name;
        int64_t romSize;
        uint32_t crc;
        int64_t flags, address, scale, offsetField;
        bool matches;
    };
    const std::vector<Game> expected{
        // Known: the database's settings, the scale in 256ths, the patch applied to the body.
        {static_cast<int64_t>(emulator + 4), "KNOWN GAME", 0x8000, referenceCrc(romBody(known)), 0x15,
         0x7E0010, 256, -5, false},
        // New: detected flags (none here) and the name made from the file name, upper-cased.
        {static_cast<int64_t>(emulator + 4 + 64 + 0x8000), "B GAME", 304, referenceCrc(makeRom(odd)), 0, 0, 0,
         0, true},
        // The copier header is left out of the body and of the CRC.
        {static_cast<int64_t>(emulator + 4 + 2 * 64 + 0x8000 + 304), "C", 0x10000,
         referenceCrc(romBody(headered)), 0x07, 0, 0, 0, true},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& game = games[i];
        const Game& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(game.keys(),
                  (std::vector<std::string>{"offset", "name", "romSize", "crc", "flags", "evenMoreSettings",
                                            "autoscrollAddress", "autoscrollAddress2", "autoscrollScale",
                                            "autoscrollOffset", "bodyCrcMatches"}));
        EXPECT_EQ(game["offset"].integer(), e.offset);
        EXPECT_EQ(game["name"].text, e.name);
        EXPECT_EQ(game["romSize"].integer(), e.romSize);
        EXPECT_EQ(game["crc"].text, hex8(e.crc));
        EXPECT_EQ(game["flags"].integer(), e.flags);
        EXPECT_EQ(game["autoscrollAddress"].integer(), e.address);
        EXPECT_EQ(game["autoscrollScale"].integer(), e.scale);
        EXPECT_EQ(game["autoscrollOffset"].integer(), e.offsetField);
        EXPECT_EQ(game["bodyCrcMatches"].boolean, e.matches);
    }
    EXPECT_EQ(static_cast<uint8_t>((*image)[emulator + 4 + 64 + 0x10]), 0xAB) << "the patch |10=ab";

    // Sorted by name without regard to case, CR LF, and the patch text of the game just written
    // upper-cased; the other game's patch text is left as it was.
    const std::string expectedDatabase =
        "0000BEEF|alpha other|0|0|0|0|0|0|20=cd\r\n" + hex8(referenceCrc(makeRom(odd))) +
        "|b game|0|0|0|0|0|0\r\n" + hex8(referenceCrc(romBody(headered))) + "|c|7|0|0|0|0|0\r\n" +
        hex8(referenceCrc(romBody(known))) + "|Known Game|15|0|7E0010|0|64|FFFFFFFB|10=AB\r\n";
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), expectedDatabase);
}

TEST_F(BuildCommand, DefaultsComeFromTheCurrentFolderAndTolvikBinReplacesTheBuiltInImage) {
    const std::string emulator = "EMULATOR-IMAGE-OF-21";  // 20 bytes plus one below: 4n + 1
    writeFile(dir.file("Tolvik.bin"), emulator + "!");
    writeFile(dir.file("Tolvik.ds.gba"), "an earlier image, replaced without a question");
    const CommandRun run = runCli({"build", "b_game.smc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    auto image = readFile(dir.file("Tolvik.ds.gba"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->substr(0, 24), emulator + "!" + std::string(3, '\0'));
    auto json = inspect({"--emulator", "Tolvik.bin"}, "Tolvik.ds.gba");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["emulatorSize"].integer(), 24);
    EXPECT_EQ((*json)["games"][0]["name"].text, "B GAME");
    // inspect's own default is the built-in image's length, which does not fit this image.
    EXPECT_EQ(runCli({"inspect", "Tolvik.ds.gba"}, dir).status, 1);

    // --emulator wins over Tolvik.bin.
    writeFile(dir.file("other.bin"), "OTHER-IMAGE!");
    ASSERT_EQ(runCli({"build", "--emulator", "other.bin", "--output", "o.gba", "b_game.smc"}, dir).status, 0);
    EXPECT_EQ(readFile(dir.file("o.gba"))->substr(0, 12), "OTHER-IMAGE!");
}

TEST_F(BuildCommand, SameUnknownRomTwiceTakesTheRecordStoredByTheFirst) {
    writeFile(dir.file("second_copy.smc"), makeRom(odd));
    ASSERT_EQ(runCli({"build", "b_game.smc", "second_copy.smc"}, dir).status, 0);
    auto json = inspect({}, "Tolvik.ds.gba");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["games"][0]["name"].text, "B GAME");
    EXPECT_EQ((*json)["games"][1]["name"].text, "B GAME");
}

// As in the window: the first row is the selected one, and the build commits the settings panel
// into it first, which keeps only the flag bits the panel has controls for.
TEST_F(BuildCommand, FirstRowGoesThroughThePanelCommit) {
    const std::string crc = hex8(referenceCrc(romBody(known)));
    writeFile(dir.file("quorvane.dat"), crc + "|Known Game|ABCD0035|0|0|0|64|0\n");
    writeFile(dir.file("copy.smc"), makeRom(known));
    ASSERT_EQ(runCli({"build", "known.smc", "copy.smc"}, dir).status, 0);
    auto first = inspect({}, "Tolvik.ds.gba");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["games"][0]["flags"].integer(), 0xABCD0015);
    EXPECT_EQ((*first)["games"][1]["flags"].integer(), 0xABCD0035) << "the copy was made before the commit";
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), crc + "|Known Game|ABCD0015|0|0|0|64|0\r\n");

    // Not in the first row, the game keeps every bit.
    writeFile(dir.file("quorvane.dat"), crc + "|Known Game|ABCD0035|0|0|0|64|0\n");
    ASSERT_EQ(runCli({"build", "b_game.smc", "known.smc"}, dir).status, 0);
    auto second = inspect({}, "Tolvik.ds.gba");
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["games"][1]["flags"].integer(), 0xABCD0035);
}

TEST_F(BuildCommand, MissingRomIsSkippedWithAWarning) {
    const CommandRun run = runCli({"build", "gone.smc", "b_game.smc"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(withoutPlaceholderNote(run.err),
              "tolvik-cli build: warning: skipping gone.smc: no such file or folder\n");
    EXPECT_NE(run.out.find("Wrote 1 game to "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(1 skipped)"), std::string::npos) << run.out;
}

TEST_F(BuildCommand, ProgressLineOnlyWhenAskedAndTheImageIsTheSame) {
    const std::vector<std::string> roms{"known.smc", "b_game.smc", "c.smc"};
    std::vector<std::string> quiet{"build", "--output", "quiet.gba", "--database", "q.dat"};
    std::vector<std::string> loud{"build", "--output", "loud.gba", "--database", "l.dat"};
    quiet.insert(quiet.end(), roms.begin(), roms.end());
    loud.insert(loud.end(), roms.begin(), roms.end());
    const CommandRun withoutProgress = runCli(quiet, dir, false);
    const CommandRun withProgress = runCli(loud, dir, true);
    ASSERT_EQ(withoutProgress.status, 0);
    ASSERT_EQ(withProgress.status, 0);
    EXPECT_EQ(withoutPlaceholderNote(withoutProgress.err), "");
    EXPECT_NE(withProgress.err.find("Reading ROM 3 of 3: c.smc"), std::string::npos) << withProgress.err;
    EXPECT_NE(withProgress.err.find("Writing game 2 of 3: "), std::string::npos) << withProgress.err;
    const std::string progress = withoutPlaceholderNote(withProgress.err);
    EXPECT_EQ(progress.substr(progress.size() - 4), "\r\x1b[K") << "the line is cleared before the note";
    EXPECT_EQ(readFile(dir.file("quiet.gba")), readFile(dir.file("loud.gba")));
    EXPECT_EQ(readFile(dir.file("q.dat")), readFile(dir.file("l.dat")));
}

struct RefusalCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }
    std::vector<std::string> args;
    std::string stderrHas;
};

class BuildRefusals : public BuildCommand, public testing::WithParamInterface<RefusalCase> {};

// Each refusal writes nothing: no image, and the database file as it was.
TEST_P(BuildRefusals, WriteNothingAndExitWithOne) {
    const RefusalCase& c = GetParam();
    std::vector<std::string> args{"build", "--output", "out.gba"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandRun run = runCli(args, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.gba"));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildRefusals,
    testing::Values(
        RefusalCase{"NoRomOpens",
                    {"gone.smc"},
                    "skipping gone.smc: no such file or folder\n"
                    "tolvik-cli build: No ROM was added; nothing was written.\n"},
        RefusalCase{
            "EmulatorFileMissing", {"--emulator", "nope.bin", "b_game.smc"}, "can't open the emulator image"},
        RefusalCase{
            "EmulatorFileIsAFolder", {"--emulator", ".", "b_game.smc"}, "can't open the emulator image"},
        RefusalCase{"OutputIsAFolder", {"--output", ".", "b_game.smc"}, "Can't write to "},
        RefusalCase{
            "OutputFolderMissing", {"--output", "no/such/folder/x.gba", "b_game.smc"}, "Can't write to "}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// 377000 + rounded size + 68 against 33,554,432: the whole rounded file counts, copier header
// included, so these sizes (both taken to have a copier header) sit at the limit and 4 below it.
TEST_F(BuildCommand, SizeLimitCountsTheWholeRoundedFile) {
    const int64_t atLimit = 33554432 - 377000 - 68;
    writeFile(dir.file("big.smc"), "");
    std::filesystem::resize_file(dir.file("big.smc"), static_cast<std::uintmax_t>(atLimit));
    const CommandRun refused = runCli({"build", "big.smc"}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tolvik-cli build: 32MB size limit exceeded.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);

    // Two ROMs whose sum is at the limit are refused just the same.
    std::filesystem::resize_file(dir.file("big.smc"), static_cast<std::uintmax_t>(atLimit - 68 - 4));
    writeFile(dir.file("tiny.smc"), "abcd");
    EXPECT_EQ(runCli({"build", "big.smc", "tiny.smc"}, dir).status, 1);

    std::filesystem::resize_file(dir.file("big.smc"), static_cast<std::uintmax_t>(atLimit - 4));
    const CommandRun built = runCli({"build", "big.smc"}, dir);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
}

TEST_F(BuildCommand, DatabasePathThatIsAFolderStillWritesTheImageButFails) {
    std::filesystem::create_directory(dir.path() / "db");
    const CommandRun run = runCli({"build", "--database", "db", "b_game.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Wrote 1 game"), std::string::npos) << run.out;
    EXPECT_EQ(withoutPlaceholderNote(run.err), "tolvik-cli build: The game database " + dir.file("db") +
                                                   " was not written: it is a folder. The games of this run "
                                                   "are not saved in it.\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "db"));
}

#ifndef _WIN32  // file modes
TEST_F(BuildCommand, DatabaseThatCannotBeReadIsNotOverwritten) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    std::filesystem::permissions(dir.file("quorvane.dat"), std::filesystem::perms::none);
    const CommandRun run = runCli({"build", "b_game.smc"}, dir);
    std::filesystem::permissions(dir.file("quorvane.dat"), std::filesystem::perms::owner_all);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can't read the database"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);
}
#else
// Held open by another program that shares nothing: there, but not readable.
TEST_F(BuildCommand, DatabaseThatCannotBeReadIsNotOverwritten) {
    testkit::HeldFile held(dir.file("quorvane.dat"));
    const CommandRun run = runCli({"build", "b_game.smc"}, dir);
    held.release();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can't read the database"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database);
}
#endif

}  // namespace
}  // namespace tolvik::cli::test
