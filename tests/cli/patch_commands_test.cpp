// Patch files in `tolvik-cli info` and `build`: the patch beside a ROM and one given with --patch,
// shown as a note and as "patch" in --json; --no-patches; a patch beside that fails is a warning, a
// given one that fails stops the command with nothing written; and `extract` gives the patched game
// back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "json_reader.h"
#include "platform/path_text.h"
#include "tests/common/image_walk.h"
#include "tests/session/patch_test_support.h"

namespace tolvik::cli::test {
namespace {

using testkit::Bytes;

// Patch files hold zero bytes, so the string is built from the range and not from a C string.
// writeFile takes its content in this form.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The patch has the ROM's file name up to the extension, which makes it the one beside that ROM.
// No database is written here, so a record found after a build was put there by that build.
class PatchCommands : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.fileIn("roms/Game (J).sfc"), original.body());
        writeFile(dir.file("roms/Game (J).bps"), text(bps()));
    }
    // Made anew on each call, so a test can damage its copy without changing what the next call
    // returns.
    Bytes bps() const { return testkit::makeBps(original.bodyBytes(), translated.bodyBytes()); }
    std::string originalCrc() const { return hex8(referenceCrc(original.body())); }
    std::string translatedCrc() const { return hex8(referenceCrc(translated.body())); }

    testkit::RomBuilder original = testkit::originalGame();
    // Built from original and therefore declared after it: members are initialized in the order of
    // their declaration.
    testkit::RomBuilder translated = testkit::translatedGame(original);
    TempFolder dir;
};

TEST_F(PatchCommands, InfoShowsThePatchBesideTheRomAndNoneWithNoPatches) {
    CommandRun run = runCli({"info", "--json", "roms/Game (J).sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    auto json = parseJson(run.out);
    ASSERT_TRUE(json && json->items.size() == 1) << run.out;
    // This reference points into json and ends with the assignment to json further down, which is
    // why the last checks go through *json again.
    const Json& rom = (*json)[0];
    // CRC, size and flags describe the game after patching. The CRC of the file on disk appears
    // only as the patch's sourceCrc.
    EXPECT_EQ(rom["crc"].text, translatedCrc());
    EXPECT_EQ(rom["romSize"].integer(), static_cast<int64_t>(translated.body().size()));
    EXPECT_EQ(rom["flags"].integer(), 0x06);  // PAL and SRAM from the translation's header
    const Json& patch = rom["patch"];
    ASSERT_EQ(patch.kind, Json::Kind::Object);
    EXPECT_EQ(patch.keys(), (std::vector<std::string>{"file", "format", "sourceCrc", "targetCrc"}));
    EXPECT_EQ(patch["file"].text, testkit::native("roms/Game (J).bps"));
    EXPECT_EQ(patch["format"].text, "BPS");
    EXPECT_EQ(patch["sourceCrc"].text, originalCrc());
    EXPECT_EQ(patch["targetCrc"].text, translatedCrc());
    ASSERT_EQ(rom["notes"].items.size(), 1u);
    EXPECT_EQ(rom["notes"][0].text, "Patched with Game (J).bps (BPS), applied to the ROM body.");

    run = runCli({"info", "roms/Game (J).sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  crc:         " + translatedCrc() + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  patched:     by " + testkit::native("roms/Game (J).bps") +
                           " (BPS) from the ROM with CRC " + originalCrc() + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  note:        Patched with Game (J).bps (BPS), applied to the ROM body.\n"),
              std::string::npos)
        << run.out;

    // The .bps is still in the folder, so it is the option alone that brings back the original's
    // CRC and a null patch.
    run = runCli({"info", "--json", "--no-patches", "roms/Game (J).sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    json = parseJson(run.out);
    ASSERT_TRUE(json && json->items.size() == 1) << run.out;
    EXPECT_EQ((*json)[0]["crc"].text, originalCrc());
    EXPECT_EQ((*json)[0]["patch"].kind, Json::Kind::Null);
}

// --no-patches turns off the search beside the ROMs but not a patch named with --patch. Such a
// patch belongs to the ROM in front of it, so Plain.sfc, which follows it, stays unpatched.
TEST_F(PatchCommands, APatchGivenAfterItsRomNamesTheNewGame) {
    writeFile(dir.file("Hero_Quest_(T+Eng).ips"),
              text(testkit::makeIps(original.bodyBytes(), translated.bodyBytes())));
    writeFile(dir.file("Plain.sfc"), testkit::noisyRom(0x8000).body());
    const CommandRun run = runCli({"info", "--json", "--no-patches", "roms/Game (J).sfc", "--patch",
                                   "Hero_Quest_(T+Eng).ips", "Plain.sfc"},
                                  dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = parseJson(run.out);
    ASSERT_TRUE(json && json->items.size() == 2) << run.out;
    // The name is made from the patch's file name, with underscores as spaces, and not from Game
    // (J).sfc.
    EXPECT_EQ((*json)[0]["name"].text, "Hero Quest (T+Eng)");
    EXPECT_EQ((*json)[0]["patch"]["file"].text, "Hero_Quest_(T+Eng).ips");
    EXPECT_EQ((*json)[0]["patch"]["format"].text, "IPS");
    EXPECT_EQ((*json)[1]["patch"].kind, Json::Kind::Null);
}

TEST_F(PatchCommands, PatchOptionsInTheWrongPlaceAreUsageErrors) {
    // a.bps and b.ups do not exist. The arguments are judged before the files are opened, or the
    // status would be that of an unreadable file. The second row also covers the form with an
    // equals sign.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"info", "--patch", "a.bps", "roms/Game (J).sfc"}, "comes before any ROM"},
             {{"build", "roms/Game (J).sfc", "--patch", "a.bps", "--patch=b.ups"}, "two patches for"}}) {
        const CommandRun run = runCli(args, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

// The image holds the patched body; extract gives it back as the game it is.
TEST_F(PatchCommands, BuildWritesThePatchedGameAndExtractGivesItBack) {
    const CommandRun run = runCli({"build", "--output", "out.gba", "roms/Game (J).sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = readFile(dir.file("out.gba"));
    ASSERT_TRUE(image);
    // The position is counted back from the end of the image: the body's size and 68 more bytes.
    // It uses the translated body, so it would be wrong if the image held a body of another size,
    // and it suits an image with this one ROM.
    const testkit::WalkedImage walked =
        testkit::walkImage(testkit::toBytes(*image), image->size() - 4 - 64 - translated.body().size());
    ASSERT_TRUE(walked.ok) << walked.problem;
    ASSERT_EQ(walked.blocks.size(), 1u);
    EXPECT_EQ(walked.blocks[0].body, translated.bodyBytes());
    // The new record is stored under the CRC of the patched game but named after the ROM file. If
    // there is no database, value_or turns that into a failed search instead of reading an empty
    // optional.
    EXPECT_NE(readFile(dir.file("quorvane.dat")).value_or("").find(translatedCrc() + "|Game (J)|"),
              std::string::npos);

    const CommandRun extracted = runCli({"extract", "--to", "out", "--json", "out.gba"}, dir);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const auto json = parseJson(extracted.out);
    ASSERT_TRUE(json && json->items.size() == 1) << extracted.out;
    // The file name comes from extract's own JSON, so this also checks that the name it reports
    // leads to the file it wrote.
    EXPECT_EQ(readFile(dir.file((*json)[0]["file"].text)), translated.body());
}

TEST_F(PatchCommands, AFailingPatchBesideIsAWarningAGivenOneStopsTheBuild) {
    Bytes damaged = bps();
    // Flips a single bit. The length stays the same, and the CRC the patch carries for itself no
    // longer matches.
    damaged[damaged.size() / 3] ^= 0x40;
    writeFile(dir.file("roms/Game (J).bps"), text(damaged));
    CommandRun run = runCli({"build", "--output", "out.gba", "roms/Game (J).sfc"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // The ROM named as it was given.
    EXPECT_NE(run.err.find("tolvik-cli build: warning: roms/Game (J).sfc: Game (J).bps: the patch's own CRC "
                           "does not match"),
              std::string::npos)
        << run.err;
    const auto image = readFile(dir.file("out.gba"));
    ASSERT_TRUE(image);
    // The unpatched body has to be in the image in one piece: the damaged patch was left out as a
    // whole and not applied in part.
    EXPECT_NE(image->find(original.body()), std::string::npos) << "the ROM as it is";

    // This patch is intact but made from another ROM, so it fails on the source CRC and not on its
    // own. noisyRom has to return the same bytes for the same size, because the expected message
    // below computes that CRC from a second call.
    writeFile(dir.file("other.ups"), text(testkit::makeUps(testkit::toBytes(testkit::noisyRom(0x8000).body()),
                                                           translated.bodyBytes())));
    // The output and the database get names of their own. The first build has left out.gba in the
    // folder, and with the same names the checks that nothing was written would find its files.
    run = runCli({"build", "--output", "given.gba", "--database", "given.dat", "roms/Game (J).sfc", "--patch",
                  "other.ups"},
                 dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("other.ups: it was made for a ROM with CRC " +
                           hex8(referenceCrc(testkit::noisyRom(0x8000).body())) + ", but this ROM's CRC is " +
                           originalCrc()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    // readFile gives an empty optional for a file that is not there.
    EXPECT_FALSE(readFile(dir.file("given.gba")));
    EXPECT_FALSE(readFile(dir.file("given.dat")));

    // info is as strict about a given patch: it prints nothing, not even the ROM without the
    // patch.
    run = runCli({"info", "roms/Game (J).sfc", "--patch", "other.ups"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tolvik::cli::test
