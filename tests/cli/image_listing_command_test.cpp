// `tolvik-cli inspect` on images the build wrote and on damaged copies of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli_test_support.h"
#include "json_reader.h"

namespace tolvik::cli::test {
namespace {

// Runs the inspect command on a small built image and checks its text and JSON output, its
// messages and its exit status. The fixture builds a fresh two-game image before each test, keeps
// the bytes in a string and leaves the file in the test's folder. The parameterized tests damage
// that string, write it out under another name and expect the same refusal in both output forms.
// Other tests cover the placeholder emulator, oversized files and paths that can't be read.
constexpr std::size_t kEmulatorSize = 8;

// GoogleTest makes a new fixture object and runs SetUp for each test, so a test may remove files
// or change the image without affecting the next one.
class InspectCommand : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("Tolvik.bin"), "EMULATOR");
        writeFile(dir.file("one.smc"), makeRom({40, false, 1, {}}));
        writeFile(dir.file("two.smc"), makeRom({20, false, 2, {}}));
        const CommandRun built = runCli({"build", "one.smc", "two.smc"}, dir);
        // A fatal failure here also keeps the test body from running, and it comes before the
        // dereference below, which needs the image to exist.
        ASSERT_EQ(built.status, 0) << built.err;
        image = *readFile(dir.file("Tolvik.ds.gba"));
        // 8 emulator bytes, a 4-byte count, then a 64-byte header and a body for each game: 200 in
        // all. The offsets in the tests below rest on this sum.
        ASSERT_EQ(image.size(), kEmulatorSize + 4 + 64 + 40 + 64 + 20);
    }

    TempFolder dir;
    std::string image;
};

TEST_F(InspectCommand, TextFormNamesEachGame) {
    const CommandRun run = runCli({"inspect", "--emulator-size", "8", "Tolvik.ds.gba"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Tolvik.ds.gba: 200 bytes, emulator image 8 bytes, 2 games\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1. \"ONE\" at offset 12\n"), std::string::npos) << run.out;
    // The second header follows the first game's header and body: 12 + 64 + 40 = 116.
    EXPECT_NE(run.out.find("2. \"TWO\" at offset 116\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("body CRC matches the header"), std::string::npos) << run.out;

    // The emulator's length comes from the file this time, not from a number; "EMULATOR" is 8
    // bytes, so the offsets must agree with the text form.
    auto json = parseJson(runCli({"inspect", "--json", "--emulator=Tolvik.bin", "Tolvik.ds.gba"}, dir).out);
    ASSERT_TRUE(json);
    // Comparing whole vectors pins the order of the keys too, and fails on an extra one.
    EXPECT_EQ(json->keys(),
              (std::vector<std::string>{"emulatorSize", "placeholderEmulator", "count", "size", "games"}));
    EXPECT_EQ((*json)["games"][1]["offset"].integer(), 116);
    EXPECT_FALSE((*json)["placeholderEmulator"].boolean);
    EXPECT_EQ(run.out.find("placeholder"), std::string::npos) << run.out;
}

// An image made with the built-in placeholder cannot run on the handheld; inspect says so.
TEST_F(InspectCommand, NamesTheBuiltInPlaceholderEmulatorImage) {
    // With no Tolvik.bin in the folder, the build falls back on the placeholder.
    std::filesystem::remove(dir.path() / "Tolvik.bin");
    ASSERT_EQ(runCli({"build", "--output", "plain.gba", "one.smc"}, dir).status, 0);
    const CommandRun run = runCli({"inspect", "plain.gba"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n  The emulator image is the built-in placeholder, not an emulator"),
              std::string::npos)
        << run.out;
    const auto json = parseJson(runCli({"inspect", "--json", "plain.gba"}, dir).out);
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["placeholderEmulator"].boolean);
}

// No image is larger than the cartridge slot: a larger file is refused by its size before it is
// read (these are sparse files), by both commands that read images, and extract writes nothing.
TEST_F(InspectCommand, ImagesLargerThanTheCartridgeSlotAreRefusedUnread) {
    // One byte over 32 MiB, then 30 GiB. The second doesn't fit in 32 bits: cut short it would be
    // 2147483648, and the size in the message would not match.
    for (const uint64_t size : {uint64_t{33554433}, uint64_t{30} << 30}) {
        ASSERT_TRUE(testkit::makeSparseFile(dir.path() / "huge.gba", size));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"inspect", "huge.gba"}, {"extract", "--to", "out", "huge.gba"}}) {
            const std::string& command = args.front();
            const CommandRun run = runCli(args, dir);
            const std::string expected = "tolvik-cli " + command + ": huge.gba: it is " +
                                         std::to_string(size) + " bytes, larger than any image can be";
            EXPECT_EQ(run.status, 1) << command;
            // Searching backwards from position 0 can match only at the start, so this is a
            // "starts with" check.
            EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
    }
}

struct DamageCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const DamageCase& row, std::ostream* out) { *out << row.name; }
    // Changes the fixture's image in place, before it is written out.
    std::function<void(std::string&)> damage;
    const char* message;
};

class DamagedImages : public InspectCommand, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImages, AreReportedWithExitOne) {
    const DamageCase& c = GetParam();
    c.damage(image);
    writeFile(dir.file("damaged.gba"), image);
    // The size is already given, so the second pass merely repeats it and gets the text form.
    for (const char* form : {"--json", "--emulator-size=8"}) {
        const CommandRun run = runCli({"inspect", "--emulator-size", "8", form, "damaged.gba"}, dir);
        EXPECT_EQ(run.status, 1);
        // Even when the fault lies in or after the last game, no partial listing of the earlier
        // ones is printed.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tolvik-cli inspect: damaged.gba: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// Offset 8 is the count and 12 + 32 the low byte of the first game's size, turned from 40 to 41.
// Cutting to 10 bytes leaves half the count. The row names become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImages,
    testing::Values(DamageCase{"Truncated", [](std::string& i) { i.pop_back(); },
                               "game 2 of 2: its body of 20 bytes"},
                    DamageCase{"NegativeCount", [](std::string& i) { i.replace(8, 4, "\xFF\xFF\xFF\xFF"); },
                               "the game count -1 is negative"},
                    DamageCase{"TrailingBytes", [](std::string& i) { i += "junk"; },
                               "4 bytes are left after the last game block"},
                    DamageCase{"RomSizeNotAMultipleOfFour", [](std::string& i) { i[12 + 32] = 41; },
                               "romSize 41 is not a multiple of 4"},
                    DamageCase{"TooShortForTheCount", [](std::string& i) { i.resize(10); },
                               "ends before the game count"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// Each says why, in the system's words.
TEST_F(InspectCommand, FilesThatCannotBeRead) {
    const CommandRun missingImage = runCli({"inspect", "--emulator-size", "8", "gone.gba"}, dir);
    EXPECT_EQ(missingImage.status, 1);
    EXPECT_EQ(missingImage.err, "tolvik-cli inspect: gone.gba: no such file or folder\n");
    const CommandRun folder = runCli({"inspect", "."}, dir);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "tolvik-cli inspect: . is a folder, not an image\n");
    // The image named here is intact, so the emulator file alone causes the failure.
    const CommandRun missingEmulator = runCli({"inspect", "--emulator", "gone.bin", "Tolvik.ds.gba"}, dir);
    EXPECT_EQ(missingEmulator.status, 1);
    EXPECT_NE(missingEmulator.err.find("can't open the emulator image"), std::string::npos)
        << missingEmulator.err;
}

}  // namespace
}  // namespace tolvik::cli::test
