// tolvik-cli and the files it is given: an output that is one of its inputs, a link, a device, a
// FIFO where a file was expected, a file the user may not write or read. Each case has a folder
// of its own with two ROMs, a database and an emulator image; the table says what the user sees
// and what is on disk afterwards.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "safety_cases.h"
#include "tests/common/child_process.h"

namespace tolvik::cli::test {
namespace {

namespace fs = std::filesystem;

const std::string& kDatabase = kSafetyDatabase;
const std::string& kEmulator = kSafetyEmulator;

// A case's setup may skip it (where there are no FIFOs, say); the test then stops there.
void fifo(const TempFolder& dir, const std::string& name) {
    // A skip or a failed ASSERT leaves only this function, not the test that runs it. The test
    // body therefore asks for both after the setup.
    TOLVIK_SKIP_WITHOUT(Fifos);
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
}

// The inputs as putInputs left them, and no image anywhere.
void inputsUntouched(const TempFolder& dir) {
    // The ROMs are made again from the same sizes and seeds rather than kept from before. A ROM
    // that has gone fails the comparison too, as readFile then has no value.
    EXPECT_EQ(readFile(dir.file("a.smc")), makeRom({0x8000, false, 1, {}}));
    EXPECT_EQ(readFile(dir.file("b.smc")), makeRom({0x8000, false, 2, {}}));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), kDatabase);
    // The default output name, which matters for the rows that give no --output.
    EXPECT_FALSE(fs::exists(dir.path() / "Tolvik.ds.gba"));
}

class CliDataSafety : public testing::TestWithParam<SafetyCase> {};

// One row of the table: lay out the inputs, let the row spoil something, run the command, then
// check status, messages and disk. The command runs in this process, with the test's folder as its
// current one.
TEST_P(CliDataSafety, RefusesOrWritesSafely) {
    const SafetyCase& c = GetParam();
    TempFolder dir;
    putInputs(dir);
    // An empty std::function would throw when called, so rows without a setup are told apart here.
    if (c.setup) {
        c.setup(dir);
        // Without this the command would run on a folder that is only half prepared, and the row
        // would fail for the wrong reason.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
    }
    // Started after the setup, so that only the command is timed.
    const auto start = std::chrono::steady_clock::now();
    const CommandRun run = runCli(c.args, dir);
    // Opening a FIFO normally waits for somebody at its other end, and /dev/zero can be read
    // without end. A command that looks at the kind of file first is done well within the second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "nothing may wait";
    expectOutcome(c, run.status, run.err, dir.path().string());
    // Called without a check for emptiness, unlike the setup, so each row has to bring one.
    c.onDisk(dir);
}

// Typed as a std::function, so that it is empty and the test can see that there is nothing to run.
const auto noSetup = std::function<void(const TempFolder&)>();

// A row holds its name, the setup, the arguments, the expected status, pieces of the expected
// message and the check of the disk. DIR in a message stands for the test's folder, whose path is
// not known yet when the table is made. The name becomes part of the test's name, so it is made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliDataSafety,
    testing::Values(
        SafetyCase{"OutputIsARom",
                   noSetup,
                   {"build", "--output", "a.smc", "a.smc", "b.smc"},
                   1,
                   {"Can't write the image to DIR/a.smc: it is the same file as the ROM DIR/a.smc."},
                   inputsUntouched},
        SafetyCase{"OutputIsARomByAnotherPath",
                   noSetup,
                   {"build", "--output", "sub/../b.smc", "a.smc", "b.smc"},
                   1,
                   {"DIR/sub/../b.smc", "the same file as the ROM DIR/b.smc"},
                   inputsUntouched},
        SafetyCase{"OutputIsARomThroughALink",
                   [](const TempFolder& d) { fs::create_symlink("a.smc", d.path() / "out.gba"); },
                   {"build", "--output", "out.gba", "a.smc"},
                   1,
                   {"DIR/out.gba", "the same file as the ROM DIR/a.smc"},
                   [](const TempFolder& d) {
                       inputsUntouched(d);
                       // The link must still be a link: a build that renamed its finished image
                       // over the name would leave the ROM whole but put a regular file here.
                       EXPECT_TRUE(fs::is_symlink(d.path() / "out.gba"));
                   }},
        SafetyCase{"OutputIsARomThroughAHardLink",
                   [](const TempFolder& d) {
                       TOLVIK_SKIP_WITHOUT(HardLinks);
                       // Two names for one file, with no link to follow: resolving the paths gives
                       // two different results, and only the identity of the file itself shows
                       // that they are the same.
                       fs::create_hard_link(d.path() / "b.smc", d.path() / "sub/b.gba");
                   },
                   {"build", "--output", "sub/b.gba", "a.smc", "b.smc"},
                   1,
                   {"the same file as the ROM DIR/b.smc"},
                   inputsUntouched},
        SafetyCase{"OutputIsTheDatabase",
                   noSetup,
                   {"build", "--output", "quorvane.dat", "a.smc"},
                   1,
                   {"DIR/quorvane.dat: it is the same file as the game database DIR/./quorvane.dat."},
                   inputsUntouched},
        SafetyCase{
            "OutputIsTheDatabaseThroughALink",
            [](const TempFolder& d) { fs::create_symlink("../quorvane.dat", d.path() / "sub/db-link"); },
            {"build", "--output", "sub/db-link", "a.smc"},
            1,
            {"the same file as the game database"},
            inputsUntouched},
        SafetyCase{"OutputIsTheEmulatorImage",
                   noSetup,
                   {"build", "--output", "Tolvik.bin", "a.smc"},
                   1,
                   {"the same file as the emulator image DIR/./Tolvik.bin."},
                   [](const TempFolder& d) {
                       inputsUntouched(d);
                       // inputsUntouched does not look at the emulator image, so it is checked
                       // here.
                       EXPECT_EQ(readFile(d.file("Tolvik.bin")), kEmulator);
                   }},
        // Not there yet, the database and Tolvik.bin are still the build's: an image written in
        // their place would stop every later command ("not 8-bit text") or become the emulator.
        SafetyCase{"OutputIsTheDatabaseNotThereYet",
                   [](const TempFolder& d) { fs::remove(d.path() / "quorvane.dat"); },
                   {"build", "--output", "quorvane.dat", "a.smc"},
                   1,
                   {"Can't write the image to DIR/quorvane.dat: it would become the game database "
                    "DIR/./quorvane.dat."},
                   [](const TempFolder& d) { EXPECT_FALSE(fs::exists(d.path() / "quorvane.dat")); }},
        SafetyCase{
            "OutputIsTheEmulatorImageNotThereYet",
            [](const TempFolder& d) { fs::remove(d.path() / "Tolvik.bin"); },
            {"build", "--output", "Tolvik.bin", "a.smc"},
            1,
            {"Can't write the image to DIR/Tolvik.bin: it would become the emulator image DIR/./Tolvik.bin."},
            [](const TempFolder& d) {
                // The refusal comes before anything is created, so not even an empty file may be
                // left under the name.
                EXPECT_FALSE(fs::exists(d.path() / "Tolvik.bin"));
                EXPECT_EQ(readFile(d.file("quorvane.dat")), kDatabase);
            }},
        SafetyCase{"OutputIsTheDatabaseNotThereYetThroughALink",
                   [](const TempFolder& d) {
                       // The link now points at nothing. Its target counts from the link's own
                       // folder, so "../quorvane.dat" in sub is the database's place, and writing
                       // through the link would create the database.
                       fs::remove(d.path() / "quorvane.dat");
                       fs::create_symlink("../quorvane.dat", d.path() / "sub/db-link");
                   },
                   {"build", "--output", "sub/db-link", "a.smc"},
                   1,
                   {"it would become the game database"},
                   [](const TempFolder& d) { EXPECT_FALSE(fs::exists(d.path() / "quorvane.dat")); }},
        SafetyCase{"OutputIsANamedEmulatorImageThroughALink",
                   [](const TempFolder& d) { fs::create_symlink("../Tolvik.bin", d.path() / "sub/emu"); },
                   {"build", "--emulator", "Tolvik.bin", "--output", "sub/emu", "a.smc"},
                   1,
                   {"the same file as the emulator image"},
                   [](const TempFolder& d) { EXPECT_EQ(readFile(d.file("Tolvik.bin")), kEmulator); }},
        SafetyCase{"OutputThroughALinkUpdatesItsTarget",
                   [](const TempFolder& d) {
                       writeFile(d.file("sub/real.gba"), "old image");
                       // A relative target again: the link lies in the test's folder, so it leads
                       // to the file just written in sub.
                       fs::create_symlink("sub/real.gba", d.path() / "out.gba");
                   },
                   {"build", "--output", "out.gba", "a.smc"},
                   0,
                   {},
                   [](const TempFolder& d) {
                       EXPECT_TRUE(fs::is_symlink(d.path() / "out.gba"));
                       // The image starts with the emulator, so its first bytes tell the new image
                       // from "old image".
                       EXPECT_EQ(readFile(d.file("sub/real.gba"))->substr(0, kEmulator.size()), kEmulator);
                       // The new image is the only file beside the link's target folder entry: no
                       // temporary file is left in sub, where the real file lies.
                       EXPECT_EQ(testkit::namesIn(d.path() / "sub"), std::set<std::string>{"real.gba"});
                   }},
        SafetyCase{"DatabaseThroughALinkIsUpdatedWhereItLies",
                   [](const TempFolder& d) {
                       fs::rename(d.path() / "quorvane.dat", d.path() / "sub/shared.dat");
                       // The database is moved first and the link takes its old name, so the build
                       // finds it under the default name.
                       fs::create_symlink("sub/shared.dat", d.path() / "quorvane.dat");
                   },
                   {"build", "--output", "out.gba", "a.smc"},
                   0,
                   {},
                   [](const TempFolder& d) {
                       // The link stays and the file behind it changes, so others who use the
                       // shared file see the new game too.
                       EXPECT_TRUE(fs::is_symlink(d.path() / "quorvane.dat"));
                       const std::string shared = readFile(d.file("sub/shared.dat")).value_or("");
                       // The record from before the build has to survive next to the one it adds.
                       EXPECT_NE(shared.find("|Kept Game|"), std::string::npos);
                       EXPECT_NE(shared.find("|a|"), std::string::npos) << "the new game";
                   }},
        SafetyCase{"OutputIsANullDevice",
                   noSetup,
                   {"build", "--output", "/dev/null", "a.smc"},
                   0,
                   {},
                   [](const TempFolder&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
        SafetyCase{"OutputIsAFifoNobodyReads",
                   [](const TempFolder& d) { fifo(d, "out.gba"); },
                   {"build", "--output", "out.gba", "a.smc"},
                   1,
                   {"tolvik-cli build: Can't write to DIR/out.gba: it is not a regular file (a FIFO or a device)."},
                   [](const TempFolder& d) {
                       // Still a FIFO: the name was not taken over by a regular file. The database
                       // is unchanged too, as a build without an image saves no games.
                       EXPECT_TRUE(fs::is_fifo(d.path() / "out.gba"));
                       EXPECT_EQ(readFile(d.file("quorvane.dat")), kDatabase);
                   }},
        SafetyCase{"RomIsAFifo",
                   [](const TempFolder& d) { fifo(d, "pipe.smc"); },
                   {"build", "--output", "out.gba", "pipe.smc", "a.smc"},
                   0,
                   {"skipping pipe.smc: it is not a regular file (a FIFO or a device)"},
                   [](const TempFolder& d) { EXPECT_TRUE(fs::exists(d.path() / "out.gba")); }},
        SafetyCase{"DatabaseIsAFifo",
                   [](const TempFolder& d) {
                       // The name has to be free, because mkfifo fails on one that exists.
                       fs::remove(d.path() / "quorvane.dat");
                       fifo(d, "quorvane.dat");
                   },
                   {"build", "a.smc"},
                   1,
                   {"the database DIR/./quorvane.dat is not a regular file"},
                   [](const TempFolder& d) {
                       // Replacing the FIFO with a new database file would lose it, and going on
                       // without a database would lose the games. So the build stops before it
                       // writes an image.
                       EXPECT_TRUE(fs::is_fifo(d.path() / "quorvane.dat"));
                       EXPECT_FALSE(fs::exists(d.path() / "Tolvik.ds.gba"));
                   }},
        SafetyCase{"DatabaseIsDevZero",
                   noSetup,
                   {"build", "--database", "/dev/zero", "a.smc"},
                   1,
                   {"the database /dev/zero is not a regular file"},
                   inputsUntouched},
        SafetyCase{"NamedEmulatorImageIsAFifo",
                   [](const TempFolder& d) { fifo(d, "emu.bin"); },
                   {"build", "--emulator", "emu.bin", "a.smc"},
                   1,
                   {"the emulator image DIR/emu.bin"},
                   inputsUntouched},
        SafetyCase{"TolvikBinIsAFifoAndNoFallback",
                   [](const TempFolder& d) {
                       // A Tolvik.bin that is there but cannot be used stops the build. Only one
                       // that is absent lets it go on with the built-in image.
                       fs::remove(d.path() / "Tolvik.bin");
                       fifo(d, "Tolvik.bin");
                   },
                   {"build", "a.smc"},
                   1,
                   {"Can't use the emulator image DIR/./Tolvik.bin: it is not a regular file."},
                   inputsUntouched},
        SafetyCase{"InspectAFifo",
                   [](const TempFolder& d) { fifo(d, "image.gba"); },
                   {"inspect", "image.gba"},
                   1,
                   {"tolvik-cli inspect: image.gba: it is not a regular file"},
                   [](const TempFolder& d) { EXPECT_TRUE(fs::is_fifo(d.path() / "image.gba")); }},
        SafetyCase{"InspectDevZero",
                   noSetup,
                   {"inspect", "/dev/zero"},
                   1,
                   {"tolvik-cli inspect: /dev/zero: it is not a regular file"},
                   inputsUntouched},
        SafetyCase{"InspectWithAFifoForEmulator",
                   [](const TempFolder& d) { fifo(d, "emu.bin"); },
                   {"inspect", "--emulator", "emu.bin", "a.smc"},
                   1,
                   {"can't open the emulator image DIR/emu.bin"},
                   inputsUntouched},
        SafetyCase{"InfoOnAFifo",
                   [](const TempFolder& d) { fifo(d, "pipe.smc"); },
                   {"info", "pipe.smc"},
                   1,
                   {"pipe.smc"},
                   inputsUntouched}),
    [](const testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

// As a user without root's rights, in a folder anyone may write to: the rename there would be
// allowed, so only the checks of the file itself keep it.
struct RightsCase {
    // Used as the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* file;
    // Set on the file just before the command runs.
    mode_t mode;
    // A piece of the message on stderr; the rest of the line may differ.
    const char* said;
    // GoogleTest finds this by the type of its argument and prints the name in its reports.
    // Without it the report would show the bytes of the struct, pointers included.
    friend void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }
};

class CliRights : public testing::TestWithParam<RightsCase> {};

// The command runs in a child process that has given up root's rights, since root may read and
// write whatever the mode says. Expectations that fail in the child would not reach this process,
// so the child reports by its exit code, and the files are checked here afterwards.
TEST_P(CliRights, AFileTheUserMayNotTouchIsLeftAsItWas) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    const RightsCase& c = GetParam();
    TempFolder dir;
    putInputs(dir);
    writeFile(dir.file("Tolvik.ds.gba"), "an earlier image");
    // Read before the mode changes, since a mode of 0200 would keep even the owner from reading
    // it.
    const std::string before = readFile(dir.file(c.file)).value_or("");
    // Everything else the build touches is open to anybody; only the file of the case is not.
    for (const char* name : {"Tolvik.ds.gba", "quorvane.dat"}) {
        // The child may run as another user than the owner of these files, so they are opened to
        // everybody.
        ASSERT_EQ(::chmod(dir.file(name).c_str(), 0666), 0);
    }
    // Has to come after the loop: two of the rows name a file that the loop has just set to 0666,
    // which would undo the mode of the case.
    ASSERT_EQ(::chmod(dir.file(c.file).c_str(), c.mode), 0);
    // Lets the child create, rename and remove files in the folder, so that a refusal can only
    // come from the file of the case.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const int code = testkit::runUnprivileged([&] {
        const CommandRun run = runCli({"build", "a.smc"}, dir);
        // Both are needed: status 1 alone could come from some other failure, such as a folder
        // that the child cannot use.
        const bool refused = run.status == 1 && run.err.find(c.said) != std::string::npos;
        if (!refused) {
            // The child's stderr is the way to see what it got, as only a number comes back from
            // it.
            std::fprintf(stderr, "status %d, stderr: %s\n", run.status, run.err.c_str());
        }
        return refused ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: not refused with \"" << c.said << "\"; " << testkit::kChildSetupFailed
                       << ": no uid to drop to";
    ::chmod(dir.file(c.file).c_str(), 0644);
    // Readable again after the mode was put back above, so the comparison sees the content and not
    // the missing right.
    EXPECT_EQ(readFile(dir.file(c.file)), before);
    // Checked for each row: an unreadable database or emulator must stop the build before it
    // touches the earlier image.
    EXPECT_EQ(readFile(dir.file("Tolvik.ds.gba")), "an earlier image");
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), kDatabase);
}

// A mode of 0444 lets nobody but root write, and 0200 lets nobody but root read, whether or not
// the child owns the file.
INSTANTIATE_TEST_SUITE_P(
    Files, CliRights,
    testing::Values(RightsCase{"WriteProtectedImage", "Tolvik.ds.gba", 0444, "Can't write to "},
                    RightsCase{"UnreadableDatabase", "quorvane.dat", 0200, "can't read the database"},
                    // Never the built-in image in its place: this one was there.
                    RightsCase{"UnreadableTolvikBin", "Tolvik.bin", 0200, "Can't read the emulator image"}),
    [](const testing::TestParamInfo<RightsCase>& info) { return info.param.name; });

// As a user without root's rights: the commands that read and write images say why a file was
// not read or written, and say nothing was written when nothing was.
TEST(CliCauses, ImagesAndFoldersTheUserMayNotUseAreNamedWithTheCause) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    TempFolder dir;
    putInputs(dir);
    // Made with the usual rights, before anything is locked. Both commands below need a valid
    // image, so that the missing right is the only thing that can stop them.
    ASSERT_EQ(runCli({"build", "--output", "image.gba", "a.smc"}, dir).status, 0);
    std::filesystem::create_directory(dir.path() / "readonly");
    // Filled while it can still be written and read; its mode changes only afterwards.
    writeFile(dir.file("secret.gba"), readFile(dir.file("image.gba")).value_or(""));
    ASSERT_EQ(::chmod(dir.file("secret.gba").c_str(), 0200), 0);
    // The folder may be entered and listed, but no file can be created in it.
    ASSERT_EQ(::chmod(dir.file("readonly").c_str(), 0555), 0);
    const int code = testkit::runUnprivileged([&] {
        const CommandRun inspected = runCli({"inspect", "secret.gba"}, dir);
        const CommandRun extracted =
            runCli({"extract", "--emulator", "Tolvik.bin", "--to", "readonly", "image.gba"}, dir);
        // The whole text is compared, cause included. The game made from a.smc is named A in the
        // image, so the file that extract tries to write is A.smc.
        const std::string expected[] = {"tolvik-cli inspect: secret.gba: permission denied\n",
                                        "tolvik-cli extract: can't write " + dir.file("readonly/A.smc") +
                                            ": permission denied; nothing extracted.\n"};
        // Nothing on stdout either, so extract does not list a game that it could not write.
        const bool right = inspected.status == 1 && inspected.err == expected[0] && extracted.status == 1 &&
                           extracted.err == expected[1] && extracted.out.empty();
        if (!right) {
            std::fprintf(stderr, "inspect: %d %s\nextract: %d %s%s\n", inspected.status,
                         inspected.err.c_str(), extracted.status, extracted.err.c_str(),
                         extracted.out.c_str());
        }
        return right ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: not told as expected; " << testkit::kChildSetupFailed << ": no uid to drop to";
    ::chmod(dir.file("readonly").c_str(), 0755);
    // The message says that nothing was extracted, and the folder bears it out: no partial or
    // temporary file is left in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "readonly"));
}

}  // namespace
}  // namespace tolvik::cli::test
