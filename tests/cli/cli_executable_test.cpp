// The built tolvik-cli run in its own process, from a folder that holds the ROMs, the database and
// Tolvik.bin, with every default taken from there.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "process_run_win32.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli_test_support.h"
#include "json_reader.h"
#ifndef _WIN32
#include "process_run.h"
#endif

namespace tolvik::cli::test {
namespace {

#ifndef _WIN32
ProcessRun runExecutable(const std::vector<std::string>& args, const std::string& folder,
                         const TempFolder& capture) {
    return runExecutableIn(args, folder, capture);
}

// For the usual case, where the folder is a TempFolder; it hands its path to the overload above.
// The Japanese test needs that one directly, because it runs in a subfolder.
ProcessRun runExecutable(const std::vector<std::string>& args, const TempFolder& folder,
                         const TempFolder& capture) {
    return runExecutable(args, folder.pathText(), capture);
}
#endif

// Each test gets fresh folders and an empty database, so a game is known to the program only if a
// build of the same test stored it.
class Executable : public testing::Test {
  protected:
    void SetUp() override {
        // Four bytes, which keeps the image small and its expected size easy to add up.
        writeFile(folder.file("Tolvik.bin"), "EMU!");
        writeFile(folder.file("first_game.smc"),
                  makeRom({0x8000, false, 1, HeaderWindow{false, 0x20, 2, 0}}));
        // The file is 1512 bytes long: 512 of copier header and a body of 1000. The sizes expected
        // below count the body alone.
        writeFile(folder.file("second.smc"), makeRom({1000, true, 2, {}}));
        writeFile(folder.file("quorvane.dat"), "");
    }
    // The program's captured output goes to a folder of its own, so it does not turn up among the
    // files that the program works on.
    TempFolder folder, capture;
};

TEST_F(Executable, BuildsWithTheDefaultsAndReadsTheImageBack) {
    const ProcessRun built = runExecutable({"build", "first_game.smc", "second.smc"}, folder, capture);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "") << "no progress line when stderr is not a terminal";
    // Both bodies are counted without a copier header: 4 + 4 + 64 + 32768 + 64 + 1000 = 33904
    // bytes.
    EXPECT_EQ(built.out, "Wrote 2 games to ./Tolvik.ds.gba (0 skipped), " +
                             std::to_string(4 + 4 + 64 + 0x8000 + 64 + 1000) + " bytes.\n");

    const ProcessRun inspected =
        runExecutable({"inspect", "--json", "--emulator", "Tolvik.bin", "Tolvik.ds.gba"}, folder, capture);
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    auto image = parseJson(inspected.out);
    ASSERT_TRUE(image) << inspected.out;
    EXPECT_EQ((*image)["count"].integer(), 2);
    // The name comes from first_game.smc: the extension goes, the underscore becomes a space and
    // the letters are upper-cased.
    EXPECT_EQ((*image)["games"][0]["name"].text, "FIRST GAME");
    EXPECT_EQ((*image)["games"][0]["flags"].integer(), 0x04);
    // 1000 and not 1512, as the copier header does not go into the image.
    EXPECT_EQ((*image)["games"][1]["romSize"].integer(), 1000);

    // The build stored both new games; info now finds them in ./quorvane.dat.
    const ProcessRun info = runExecutable({"info", "--json", "second.smc", "missing.smc"}, folder, capture);
    // One missing ROM makes the status 1, but the ROM that could be read is still reported on
    // stdout as valid JSON, in a list of one item.
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("missing.smc"), std::string::npos);
    auto roms = parseJson(info.out);
    ASSERT_TRUE(roms) << info.out;
    ASSERT_EQ(roms->items.size(), 1u);
    // The database was empty before the build, so the record found here is the one the build
    // stored.
    EXPECT_TRUE((*roms)[0]["known"].boolean);
    EXPECT_EQ((*roms)[0]["headerSize"].integer(), 512);
}

TEST_F(Executable, ExitStatusesOfUsageHelpAndVersion) {
    const ProcessRun version = runExecutable({"--version"}, folder, capture);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tolvik-cli 0.1.0\n") << "the version of project() in CMakeLists.txt";
    const ProcessRun usage = runExecutable({"build", "--bogus"}, folder, capture);
    // Status 2 means that the command line was wrong, while 1 stands for a run that failed. Asking
    // for help is a success, and giving no command at all is a usage error.
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("Usage: tolvik-cli build"), std::string::npos) << usage.err;
    EXPECT_EQ(runExecutable({"inspect", "--help"}, folder, capture).status, 0);
    EXPECT_EQ(runExecutable({}, folder, capture).status, 2);
}

// A folder named in Japanese, ROMs named with accents and in Japanese (one given as "./name", so
// that '/' splits it on Windows too), a database of an accented name, and (on Windows) a ROM path
// with a backslash: the arguments reach the program whole, the second build replaces the first
// image, and the database keeps every game.
TEST_F(Executable, NamesInAnyLanguageRoundTripThroughBuildInfoAndInspect) {
    const std::string japanese = folder.file("ロム集");
    // Creates both levels at once. toFsPath turns the UTF-8 text into a path, as a narrow string
    // would not be taken for UTF-8 everywhere on Windows.
    std::filesystem::create_directories(toFsPath(japanese + "/sous-dossier"));
    writeFile(japanese + "/ゼルダ_伝説.smc", makeRom({0x8000, false, 3, HeaderWindow{false, 0x20, 0, 0}}));
    writeFile(japanese + "/sous-dossier/Pokémon données.smc", makeRom({3001, true, 4, {}}));
#ifdef _WIN32
    const std::string second = "sous-dossier\\Pokémon données.smc";
#else
    const std::string second = "sous-dossier/Pokémon données.smc";
#endif
    const std::vector<std::string> build = {"build", "--database", "données.dat", "./ゼルダ_伝説.smc",
                                            second};
    // The first pass starts without a database or an image; the second finds both, and has to
    // succeed with the same count.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const ProcessRun built = runExecutable(build, japanese, capture);
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_NE(built.out.find("Wrote 2 games"), std::string::npos) << built.out;
    }
    const std::string database = readFile(japanese + "/données.dat").value_or("");
    // The database keeps the letters as the file name has them, with the underscore turned into a
    // space; upper-casing shows only in the image, checked at the end.
    EXPECT_NE(database.find("|ゼルダ 伝説|"), std::string::npos) << database;
    EXPECT_NE(database.find("|Pokémon données|"), std::string::npos) << database;

    const ProcessRun info = runExecutable(
        {"info", "--json", "--database", "données.dat", "./ゼルダ_伝説.smc", second}, japanese, capture);
    ASSERT_EQ(info.status, 0) << info.err;
    auto roms = parseJson(info.out);
    ASSERT_TRUE(roms) << info.out;
    ASSERT_EQ(roms->items.size(), 2u);
    EXPECT_EQ((*roms)[0]["name"].text, "ゼルダ 伝説");
    // The path comes back just as it was given, with the separator of the platform, so a caller
    // can match the answers to its arguments.
    EXPECT_EQ((*roms)[1]["path"].text, second);
    EXPECT_TRUE((*roms)[1]["known"].boolean);

    const ProcessRun inspected = runExecutable({"inspect", "--json", "Tolvik.ds.gba"}, japanese, capture);
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    auto image = parseJson(inspected.out);
    ASSERT_TRUE(image) << inspected.out;
    EXPECT_EQ((*image)["count"].integer(), 2);
    EXPECT_EQ((*image)["games"][1]["name"].text, "POKéMON DONNéES") << "only ASCII letters are upper-cased";
}

#ifndef _WIN32  // a pseudo-terminal
// With stderr on a terminal the build shows its progress line there.
TEST_F(Executable, ProgressLineOnATerminal) {
    int master = -1;
    // The child's stdin, stdout and stderr are all the pseudo-terminal, so the parent reads both
    // output streams, mixed, from the one descriptor.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0) {
            // _exit and not exit: the child is a copy of the test process and must not run its
            // exit handlers or flush its buffers a second time. The 126 here and the 127 below
            // then show up as the exit status that the parent checks.
            _exit(126);
        }
        // Returns only if the program could not be started. The argument list is variadic, so its
        // end has to be a null of pointer type.
        execl(TOLVIK_CLI_EXECUTABLE, TOLVIK_CLI_EXECUTABLE, "build", "first_game.smc", "second.smc",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string terminal;
    char buffer[4096];
    ssize_t got;
    // Read to the end before waitpid: a child whose output fills the terminal's buffer blocks
    // until somebody reads it, and waiting first could then last for ever. On Linux the read fails
    // once the child's side is closed, which ends the loop just as a 0 would.
    while ((got = read(master, buffer, sizeof buffer)) > 0) {
        terminal.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << terminal;
    EXPECT_NE(terminal.find("Reading ROM 2 of 2: second.smc"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("Writing game 2 of 2: "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("Wrote 2 games"), std::string::npos) << terminal;
}
#endif

}  // namespace
}  // namespace tolvik::cli::test
