// Usage errors (exit 2, usage on stderr), --help (exit 0, usage on stdout) and --version.

#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace tolvik::cli::test {
namespace {

// One row of the table: `args` is the command line after the program name, and `name` becomes the
// test's suffix, so it must be unique and hold only letters, digits and underscores.
struct UsageCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }
    std::vector<std::string> args;
    // A substring of the message, not the whole of it; the test looks for the usage text
    // separately.
    const char* stderrHas;
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

// The folder starts empty, so a.smc, x.gba and the other files the rows name don't exist. The
// expected message must therefore come from checking the arguments, not from failing to open a
// file.
TEST_P(UsageErrors, ExitWithTwoAndShowTheUsage) {
    TempFolder dir;
    const CommandRun run = runCli(GetParam().args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().stderrHas), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: tolvik-cli"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a usage error writes nothing";
}

// Values that look like options matter here: in `--emulator-size -4` the -4 has to be taken as the
// option's value, giving "needs a number" and not "unknown option -4". Likewise "8k" must be
// refused whole, not read as 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"make", "a.smc"}, "unknown command \"make\""},
        UsageCase{"UnknownOption", {"info", "--verbose", "a.smc"}, "unknown option --verbose"},
        UsageCase{"ShortOption", {"build", "-o", "x", "a.smc"}, "unknown option -o"},
        UsageCase{"OptionWithoutItsValue", {"build", "a.smc", "--output"}, "option --output needs a value"},
        UsageCase{"FlagGivenAValue", {"info", "--json=yes", "a.smc"}, "option --json takes no value"},
        UsageCase{
            "OptionOfAnotherCommand", {"inspect", "--database", "d", "x.gba"}, "unknown option --database"},
        UsageCase{"InfoWithoutRom", {"info"}, "no ROM given"},
        UsageCase{"BuildWithoutRom", {"build"}, "tolvik-cli build: no ROM given"},
        UsageCase{
            "BuildWithOptionsButNoRom", {"build", "--output", "x.gba"}, "tolvik-cli build: no ROM given"},
        UsageCase{"InspectWithoutImage", {"inspect", "--json"}, "no image given"},
        UsageCase{"InspectTwoImages", {"inspect", "a.gba", "b.gba"}, "give one image"},
        UsageCase{"InspectBothEmulatorOptions",
                  {"inspect", "--emulator-size", "8", "--emulator", "x", "a.gba"},
                  "not both"},
        UsageCase{"EmulatorSizeNotANumber", {"inspect", "--emulator-size", "8k", "a.gba"}, "needs a number"},
        UsageCase{"EmulatorSizeNegative", {"inspect", "--emulator-size", "-4", "a.gba"}, "needs a number"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Help wins over the rest of the line: `build a.smc -h` names a ROM that isn't there and must
// still exit 0 with nothing on stderr.
TEST(Help, EachCommandPrintsItsUsageOnStdout) {
    TempFolder dir;
    for (const auto& [args, synopsis] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--help"}, "Usage: tolvik-cli COMMAND"},
             {{"info", "--help"}, "Usage: tolvik-cli info [--database PATH] [--json] [--no-patches] ROM [--patch PATCH]..."},
             {{"build", "a.smc", "-h"},
              "Usage: tolvik-cli build [--output PATH] [--database PATH] [--emulator PATH] [--no-patches] ROM "
              "[--patch PATCH]..."},
             {{"inspect", "--help"},
              "Usage: tolvik-cli inspect [--emulator-size N | --emulator PATH] [--json] IMAGE"}}) {
        const CommandRun run = runCli(args, dir);
        EXPECT_EQ(run.status, 0) << synopsis;
        EXPECT_EQ(run.err, "");
        // rfind with position 0 can match only at the very start, so any text printed before the
        // synopsis fails the test.
        EXPECT_EQ(run.out.rfind(synopsis, 0), 0u) << run.out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "--help builds nothing";
}

TEST(Version, NamesTheProjectVersion) {
    TempFolder dir;
    const CommandRun run = runCli({"--version"}, dir);
    EXPECT_EQ(run.status, 0);
    // Compared whole, newline included, so a change of the project's version needs the same change
    // here.
    EXPECT_EQ(run.out, "tolvik-cli 0.1.0\n") << "the version of project() in CMakeLists.txt";
}

TEST(Arguments, OptionsMayFollowTheRomsAndDoubleDashEndsThem) {
    TempFolder dir;
    writeFile(dir.file("a.smc"), "abcd");
    writeFile(dir.file("--json"), "abcd");  // a ROM whose name looks like an option
    const CommandRun late = runCli({"info", "a.smc", "--json"}, dir);
    EXPECT_EQ(late.status, 0) << late.err;
    // The path is shown as it was typed, and the leading `[{` tells JSON from the text form.
    EXPECT_EQ(late.out.rfind("[{\"path\": \"a.smc\"", 0), 0u) << late.out;
    // Here `--json` after `--` is a file name, so the output must open with that name instead of
    // `[{`. No x.dat is created, and info must succeed without it.
    const CommandRun ended = runCli({"info", "--database", "x.dat", "--", "--json"}, dir);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ended.out.rfind("--json\n", 0), 0u) << "text form, one ROM named --json: " << ended.out;
}

}  // namespace
}  // namespace tolvik::cli::test
