// tolvik-cli on zip archives: build and info take them as the window's Add does, and the image
// built from an archive is the one its files give.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "cli_test_support.h"
#include "json_reader.h"
#include "platform/path_text.h"
#include "tests/common/zip_builder.h"

namespace tolvik::cli::test {
namespace {

using testkit::ZipBuilder;

class ArchiveCommands : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("Tolvik.bin"), "EMULATOR");
        first = makeRom({0x10002, true, 1, HeaderWindow{}});
        second = makeRom({0x8000, false, 2, HeaderWindow{.mode21 = false, .sramSize = 2}});
        writeFile(dir.file("First_Game.smc"), first);
        writeFile(dir.file("Second.sfc"), second);
        writeFile(dir.file("set.zip"), ZipBuilder()
                                           .deflated("First_Game.smc", first)
                                           .deflated("readme.txt", "two games")
                                           .stored("Second.sfc", second)
                                           .build());
    }

    TempFolder dir;
    std::string first;
    std::string second;
};

TEST_F(ArchiveCommands, BuildFromAnArchiveGivesTheImageOfItsFiles) {
    const CommandRun plain = runCli(
        {"build", "--output", "plain.gba", "--database", "plain.dat", "First_Game.smc", "Second.sfc"}, dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CommandRun zipped =
        runCli({"build", "--output", "zipped.gba", "--database", "zipped.dat", "set.zip"}, dir);
    ASSERT_EQ(zipped.status, 0) << zipped.err;
    EXPECT_EQ(withoutPlaceholderNote(zipped.err), "");
    EXPECT_TRUE(readFile(dir.file("plain.gba")) == readFile(dir.file("zipped.gba")));
    EXPECT_EQ(readFile(dir.file("plain.dat")), readFile(dir.file("zipped.dat")));

    // The games extracted from it build the same image again.
    const CommandRun extracted =
        runCli({"extract", "--emulator", "Tolvik.bin", "--to", "out", "zipped.gba"}, dir);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.out, testkit::native("out/FIRST GAME.smc\nout/SECOND.smc\n"));
    const CommandRun again = runCli({"build", "--output", "again.gba", "--database", "out/quorvane.dat",
                                     joinPath("out", "FIRST GAME.smc"), joinPath("out", "SECOND.smc")},
                                    dir);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(readFile(dir.file("again.gba")) == readFile(dir.file("zipped.gba")));
}

TEST_F(ArchiveCommands, InfoShowsEachRomOfAnArchiveByItsPathInIt) {
    const CommandRun run = runCli({"info", "--json", "set.zip", "set.zip/Second.sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = parseJson(run.out);
    ASSERT_TRUE(json) << run.out;
    ASSERT_EQ(json->items.size(), 3u);
    // A member found in the archive is joined to it with the native separator; an operand that
    // names one is shown as it was given.
    EXPECT_EQ((*json)[0]["path"].text, testkit::native("set.zip/First_Game.smc"));
    EXPECT_EQ((*json)[0]["name"].text, "First Game");
    EXPECT_EQ((*json)[0]["headerSize"].integer(), 512);
    EXPECT_EQ((*json)[1]["path"].text, testkit::native("set.zip/Second.sfc"));
    EXPECT_EQ((*json)[2]["path"].text, "set.zip/Second.sfc");
    EXPECT_EQ((*json)[2]["crc"].text, hex8(referenceCrc(second)));
}

TEST_F(ArchiveCommands, DamagedArchivesAreNamedAndSkipped) {
    std::string damaged = *readFile(dir.file("set.zip"));
    damaged.resize(damaged.size() - 10);
    writeFile(dir.file("cut.zip"), damaged);
    writeFile(dir.file("bad.zip"), ZipBuilder().add({.name = "Bad.smc", .data = second, .crc = 7}).build());

    const CommandRun info = runCli({"info", "cut.zip", "bad.zip", "Second.sfc"}, dir);
    EXPECT_EQ(info.status, 1);
    // Named as they were given.
    EXPECT_NE(info.err.find("can't read cut.zip: not a zip archive, or cut short"), std::string::npos)
        << info.err;
    EXPECT_NE(info.err.find("can't read bad.zip: \"Bad.smc\"'s data does not match its CRC-32"),
              std::string::npos)
        << info.err;

    const CommandRun build = runCli({"build", "cut.zip", "bad.zip", "Second.sfc"}, dir);
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_NE(build.out.find("Wrote 1 game"), std::string::npos) << build.out;
    EXPECT_NE(build.out.find("(2 skipped)"), std::string::npos) << build.out;
    EXPECT_NE(build.err.find("tolvik-cli build: warning: skipping cut.zip: not a zip archive"),
              std::string::npos)
        << build.err;
}

TEST_F(ArchiveCommands, TheImageNeverReplacesAnArchiveItReadsFrom) {
    const std::string archive = *readFile(dir.file("set.zip"));
    const CommandRun run = runCli({"build", "--output", "set.zip", "set.zip"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it is the same file as the archive of the ROM " + dir.file("set.zip")),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(dir.file("set.zip")), archive);
}

// The sizes come from the central directory before anything is inflated: an archive that claims
// more than an image holds is refused by the size limit at once, its members never inflated (they
// would not even inflate: their data is not what the directory says).
TEST_F(ArchiveCommands, AnArchiveClaimingMoreThanTheLimitIsRefusedBeforeAnythingIsInflated) {
    ZipBuilder bomb;
    for (const char* name : {"a.smc", "b.smc"}) {
        bomb.add({.name = name, .data = "not what the directory says", .size = 20u << 20});
    }
    writeFile(dir.file("bomb.zip"), bomb.build());
    const CommandRun run = runCli({"build", "bomb.zip"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tolvik-cli build: 32MB size limit exceeded.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Tolvik.ds.gba"));
}

// info adds as a build does: a second copy of a game takes the record the first one made, and says
// so, with no database at all.
TEST_F(ArchiveCommands, InfoShowsASecondCopyAsTheBuildNamesIt) {
    writeFile(dir.file("twice.zip"),
              ZipBuilder().deflated("One.smc", second).stored("Two.smc", second).build());
    writeFile(dir.file("one.smc"), second);
    writeFile(dir.file("two.smc"), second);
    for (const std::vector<std::string>& roms :
         {std::vector<std::string>{"twice.zip"}, std::vector<std::string>{"one.smc", "two.smc"}}) {
        std::vector<std::string> args{"info", "--database", "none.dat"};
        args.insert(args.end(), roms.begin(), roms.end());
        const CommandRun info = runCli(args, dir);
        ASSERT_EQ(info.status, 0) << info.err;
        const std::string firstName = roms.size() == 1 ? "One" : "one";
        EXPECT_NE(info.out.find("name:        " + firstName + " (new game)"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("name:        " + firstName + " (same game as a ROM above)"),
                  std::string::npos)
            << info.out;
        EXPECT_EQ(info.out.find("(in the database)"), std::string::npos) << info.out;

        std::vector<std::string> build{"build", "--database", "none.dat", "--output", "out.gba"};
        build.insert(build.end(), roms.begin(), roms.end());
        ASSERT_EQ(runCli(build, dir).status, 0);
        const CommandRun inspect = runCli({"inspect", "--emulator", "Tolvik.bin", "out.gba"}, dir);
        ASSERT_EQ(inspect.status, 0) << inspect.err;
        std::string upper = firstName;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::size_t named = 0;
        for (std::size_t at = inspect.out.find(upper); at != std::string::npos;
             at = inspect.out.find(upper, at + 1)) {
            ++named;
        }
        EXPECT_EQ(named, 2u) << "both blocks carry the name info showed: " << inspect.out;
        std::filesystem::remove(dir.path() / "none.dat");
    }
}

}  // namespace
}  // namespace tolvik::cli::test
