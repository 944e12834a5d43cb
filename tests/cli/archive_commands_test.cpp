// tolvik-cli on zip archives: build and info take them as the window's Add does, and the image
// built from an archive is the one its files give.

#include <gtest/gtest.h>

#include "platform/path_text.h"
#include "cli_test_support.h"
#include "json_reader.h"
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
    EXPECT_EQ(zipped.err, "");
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
    EXPECT_NE(info.err.find("can't read " + dir.file("cut.zip") + ": not a zip archive, or cut short"),
              std::string::npos)
        << info.err;
    EXPECT_NE(info.err.find(dir.file("bad.zip") + ": \"Bad.smc\"'s data does not match its CRC-32"),
              std::string::npos)
        << info.err;

    const CommandRun build = runCli({"build", "cut.zip", "bad.zip", "Second.sfc"}, dir);
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_NE(build.out.find("Wrote 1 game"), std::string::npos) << build.out;
    EXPECT_NE(build.out.find("(2 skipped)"), std::string::npos) << build.out;
    EXPECT_NE(build.err.find("skipping " + dir.file("cut.zip")), std::string::npos) << build.err;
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

}  // namespace
}  // namespace tolvik::cli::test
