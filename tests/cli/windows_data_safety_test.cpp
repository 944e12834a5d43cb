// tolvik-cli.exe and the files it is given, as Windows names them: one file reached by names that
// differ in letter case, separators, "." and "..", a short 8.3 name or a hard link; attributes
// (read-only, hidden, system); device names; the lock on the database shared by two runs; and the
// temporary file of a run that is ended from outside. Each case runs the executable in a folder of
// its own with two ROMs, a database and an emulator image.

#include <gtest/gtest.h>

#include "process_run_win32.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "cli_test_support.h"
#include "safety_cases.h"

namespace tolvik::cli::test {
namespace {

namespace fs = std::filesystem;

const std::string& kDatabase = kSafetyDatabase;
const std::string& kEmulator = kSafetyEmulator;
const std::string kOldImage = "an earlier image";

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str());
}

void setAttributes(const std::string& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(widen(path).c_str(), attributes)) << path;
}

// Nothing but what putInputs made (and what the case names in `also`): no image, no temporary.
void onlyInputs(const TempFolder& dir, std::set<std::string> also = {}) {
    also.insert({"a.smc", "b.smc", "quorvane.dat", "Tolvik.bin", "sub"});
    EXPECT_EQ(dir.names(), also);
}

void inputsUntouched(const TempFolder& dir) {
    EXPECT_EQ(readFile(dir.file("a.smc")), makeRom({0x8000, false, 1, {}}));
    EXPECT_EQ(readFile(dir.file("b.smc")), makeRom({0x8000, false, 2, {}}));
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), kDatabase);
    EXPECT_EQ(readFile(dir.file("Tolvik.bin")), kEmulator);
}

void refusedBeforeWriting(const TempFolder& dir) {
    inputsUntouched(dir);
    onlyInputs(dir);
}

// A good build: the image from Tolvik.bin and the database with the new game, nothing else left.
void built(const TempFolder& dir, const std::string& image) {
    EXPECT_EQ(readFile(dir.file(image)).value_or("").substr(0, kEmulator.size()), kEmulator);
    EXPECT_NE(readFile(dir.file("quorvane.dat")).value_or("").find("|a|"), std::string::npos);
}

class WindowsDataSafety : public testing::TestWithParam<SafetyCase> {};

TEST_P(WindowsDataSafety, RefusesOrWritesSafely) {
    const SafetyCase& c = GetParam();
    TempFolder dir;
    TempFolder capture;
    putInputs(dir);
    if (c.setup) {
        c.setup(dir);
    }
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = runExecutable(c.args, dir.pathText(), capture);
    // A device opened as a file could wait for ever; the bound only has to tell that from a start.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "nothing may wait";
    expectOutcome(c, run.status, run.err, dir.pathText());
    c.onDisk(dir);
}

const auto noSetup = std::function<void(const TempFolder&)>();

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDataSafety,
    testing::Values(
        // One file, other spellings: refused before anything is written, both names given.
        SafetyCase{"OutputIsARomInOtherCase",
                   noSetup,
                   {"build", "--output", "A.SMC", "a.smc", "b.smc"},
                   1,
                   {"Can't write the image to A.SMC: it is the same file as the ROM .\\a.smc."},
                   refusedBeforeWriting},
        SafetyCase{"OutputIsARomThroughDotAndDotDot",
                   noSetup,
                   {"build", "--output", ".\\sub\\..\\B.smc", "a.smc", "b.smc"},
                   1,
                   {"Can't write the image to .\\sub\\..\\B.smc: it is the same file as the ROM .\\b.smc."},
                   refusedBeforeWriting},
        SafetyCase{"OutputIsARomWithForwardSlashes",
                   noSetup,
                   {"build", "--output", "./sub/../a.smc", "a.smc"},
                   1,
                   {"to ./sub/../a.smc: it is the same file as the ROM .\\a.smc."},
                   refusedBeforeWriting},
        SafetyCase{"OutputIsARomThroughAHardLink",
                   [](const TempFolder& d) {
                       ASSERT_TRUE(CreateHardLinkW(widen(d.file("sub\\b.gba")).c_str(),
                                                   widen(d.file("b.smc")).c_str(), nullptr));
                   },
                   {"build", "--output", "sub\\b.gba", "a.smc", "b.smc"},
                   1,
                   {"to sub\\b.gba: it is the same file as the ROM .\\b.smc."},
                   [](const TempFolder& d) {
                       inputsUntouched(d);
                       EXPECT_EQ(readFile(d.file("sub\\b.gba")), readFile(d.file("b.smc")));
                   }},
        SafetyCase{"OutputIsTheDatabaseInOtherCase",
                   noSetup,
                   {"build", "--output", "QUORVANE.DAT", "a.smc"},
                   1,
                   {"to QUORVANE.DAT: it is the same file as the game database ./quorvane.dat."},
                   refusedBeforeWriting},
        SafetyCase{"OutputIsANamedDatabaseByAnotherPath",
                   noSetup,
                   {"build", "--database", "sub\\..\\quorvane.dat", "--output", "./Quorvane.Dat", "a.smc"},
                   1,
                   {"to ./Quorvane.Dat: it is the same file as the game database sub\\..\\quorvane.dat."},
                   refusedBeforeWriting},
        SafetyCase{"OutputIsTheEmulatorImageInOtherCase",
                   noSetup,
                   {"build", "--output", "tolvik.BIN", "a.smc"},
                   1,
                   {"to tolvik.BIN: it is the same file as the emulator image ./Tolvik.bin."},
                   refusedBeforeWriting},
        // Attributes: a read-only file is the user's "do not change"; hidden and system stay set.
        SafetyCase{"ReadOnlyImageIsRefusedAndKept",
                   [](const TempFolder& d) {
                       writeFile(d.file("Tolvik.ds.gba"), kOldImage);
                       setAttributes(d.file("Tolvik.ds.gba"), FILE_ATTRIBUTE_READONLY);
                   },
                   {"build", "a.smc"},
                   1,
                   {"tolvik-cli build: Can't write to ./Tolvik.ds.gba: permission denied."},
                   [](const TempFolder& d) {
                       inputsUntouched(d);
                       EXPECT_EQ(readFile(d.file("Tolvik.ds.gba")), kOldImage);
                       EXPECT_TRUE(attributesOf(d.file("Tolvik.ds.gba")) & FILE_ATTRIBUTE_READONLY);
                       onlyInputs(d, {"Tolvik.ds.gba"});
                   }},
        SafetyCase{
            "ReadOnlyDatabaseIsRefusedAndKept",
            [](const TempFolder& d) { setAttributes(d.file("quorvane.dat"), FILE_ATTRIBUTE_READONLY); },
            {"build", "--output", "out.gba", "a.smc"},
            1,
            {"quorvane.dat"},
            [](const TempFolder& d) {
                inputsUntouched(d);
                EXPECT_TRUE(attributesOf(d.file("quorvane.dat")) & FILE_ATTRIBUTE_READONLY);
            }},
        SafetyCase{"HiddenImageAndSystemDatabaseKeepTheirAttributes",
                   [](const TempFolder& d) {
                       writeFile(d.file("Tolvik.ds.gba"), kOldImage);
                       setAttributes(d.file("Tolvik.ds.gba"), FILE_ATTRIBUTE_HIDDEN);
                       setAttributes(d.file("quorvane.dat"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
                   },
                   {"build", "a.smc"},
                   0,
                   {},
                   [](const TempFolder& d) {
                       built(d, "Tolvik.ds.gba");
                       EXPECT_TRUE(attributesOf(d.file("Tolvik.ds.gba")) & FILE_ATTRIBUTE_HIDDEN);
                       const DWORD database = attributesOf(d.file("quorvane.dat"));
                       EXPECT_TRUE((database & FILE_ATTRIBUTE_HIDDEN) && (database & FILE_ATTRIBUTE_SYSTEM))
                           << std::hex << database;
                       onlyInputs(d, {"Tolvik.ds.gba"});
                   }},
        // Device names: written to in place, never a file of that name, never "replaced".
        SafetyCase{"OutputIsNul",
                   noSetup,
                   {"build", "--output", "NUL", "a.smc"},
                   0,
                   {},
                   [](const TempFolder& d) { onlyInputs(d); }},
        SafetyCase{"OutputIsNulWithAFolderAndExtension",
                   noSetup,
                   {"build", "--output", "sub\\nul.gba", "a.smc"},
                   0,
                   {},
                   [](const TempFolder& d) {
                       onlyInputs(d);
                       EXPECT_TRUE(fs::is_empty(d.path() / "sub"));
                   }},
        // The console gets the bytes where there is one; run without one (from a shortcut, say)
        // CON cannot be opened and says so. Never a file of that name.
        SafetyCase{"OutputIsCon",
                   noSetup,
                   {"build", "--output", "CON", "a.smc"},
                   kEitherStatus,
                   {"tolvik-cli build: Can't write to CON: it is not a regular file (a FIFO or a device)."},
                   [](const TempFolder& d) { onlyInputs(d); }},
        // Device names as inputs: refused at once, without a read.
        SafetyCase{"RomsThatAreDevices",
                   noSetup,
                   {"build", "--output", "out.gba", "NUL", "CON", "COM1", "sub\\nul.smc", "a.smc"},
                   0,
                   {"skipping NUL", "skipping CON", "skipping COM1", "skipping sub\\nul.smc"},
                   [](const TempFolder& d) {
                       built(d, "out.gba");
                       onlyInputs(d, {"out.gba"});
                   }},
        SafetyCase{"DatabaseIsNul",
                   noSetup,
                   {"build", "--database", "NUL", "a.smc"},
                   1,
                   {"the database NUL is not a regular file"},
                   refusedBeforeWriting},
        SafetyCase{"NamedEmulatorImageIsCon",
                   noSetup,
                   {"build", "--emulator", "CON", "a.smc"},
                   1,
                   {"the emulator image CON"},
                   refusedBeforeWriting},
        SafetyCase{"InspectCom1", noSetup, {"inspect", "COM1"}, 1, {"COM1"}, refusedBeforeWriting}),
    [](const testing::TestParamInfo<SafetyCase>& info) { return info.param.name; });

// A short name is the file system's: Wine and FAT give one, an NTFS volume may have them off.
TEST(WindowsNames, AnOutputThatIsARomByItsShortNameIsRefused) {
    TempFolder dir, capture;
    const std::string rom = makeRom({0x8000, false, 3, {}});
    writeFile(dir.file("a rom with a long name.smc"), rom);
    wchar_t shortName[MAX_PATH];
    const DWORD length =
        GetShortPathNameW(widen(dir.file("a rom with a long name.smc")).c_str(), shortName, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string shortPath = narrow(std::wstring(shortName, length));
    if (fs::path(toFsPath(shortPath)).filename() == L"a rom with a long name.smc") {
        GTEST_SKIP() << "this file system gives no short names";
    }
    const ProcessRun run = runExecutable({"build", "--output", shortPath, "a rom with a long name.smc"},
                                         dir.pathText(), capture);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(shortPath), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the same file as the ROM"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(dir.file("a rom with a long name.smc")), rom);
}

// Races are not made to happen on purpose; repeated, two builds started together overlap in most
// rounds. Each names the database its own way, as two users' shortcuts may: one lock all the same.
TEST(WindowsConcurrentBuilds, TwoBuildsOnOneDatabaseKeepBothNewGames) {
    constexpr int kRounds = 5;
    TempFolder folder, capture;
    const std::string romA = makeRom({0x40000, false, 11, {}});
    const std::string romB = makeRom({0x40000, false, 12, {}});
    writeFile(folder.file("a.smc"), romA);
    writeFile(folder.file("b.smc"), romB);
    fs::create_directory(folder.path() / "sub");
    const std::string crcA = hex8(referenceCrc(romA));
    const std::string crcB = hex8(referenceCrc(romB));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(folder.file("quorvane.dat"), kDatabase);
        int statusA = -1, statusB = -1;
        std::string errA, errB;
        {
            StartedRun first({"build", "--output", "a.gba", "a.smc"}, folder.pathText(),
                             capture.file("out-a"), capture.file("err-a"));
            StartedRun second(
                {"build", "--database", ".\\sub\\..\\QUORVANE.DAT", "--output", "b.gba", "b.smc"},
                folder.pathText(), capture.file("out-b"), capture.file("err-b"));
            statusA = first.wait();
            statusB = second.wait();
            errA = first.err();
            errB = second.err();
        }
        ASSERT_EQ(statusA, 0) << errA;
        ASSERT_EQ(statusB, 0) << errB;
        const std::string database = readFile(folder.file("quorvane.dat")).value_or("");
        EXPECT_NE(database.find(crcA + "|a|"), std::string::npos) << database;
        EXPECT_NE(database.find(crcB + "|b|"), std::string::npos) << database;
        EXPECT_NE(database.find("0000ABCD|Kept Game|"), std::string::npos) << database;
    }
}

// Another run holds the lock (here this test, by the database's full path in capitals): the build
// waits its few seconds, says which file is locked and writes nothing.
TEST(WindowsConcurrentBuilds, AHeldLockIsNamedWithinTheWaitAndNothingIsWritten) {
    TempFolder dir, capture;
    putInputs(dir);
    std::string upper = dir.file("quorvane.dat");
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const FileLock held = FileLock::tryLock(upper);
    ASSERT_TRUE(held.held());
    const auto start = std::chrono::steady_clock::now();
    const ProcessRun run = runExecutable({"build", "--output", "out.gba", "a.smc"}, dir.pathText(), capture);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the database ./quorvane.dat is locked"), std::string::npos) << run.err;
    inputsUntouched(dir);
}

// Ended from outside (Task Manager, a closed console's last resort) no handler of the program
// runs; the temporary file must go all the same. A large ROM keeps the build writing meanwhile.
TEST(WindowsInterruptedBuild, TerminatedBuildsLeaveNoTemporaryFileBehind) {
    TempFolder folder, capture;
    writeFile(folder.file("big.smc"), makeRom({0x1000000, false, 5, {}}));
    for (const int delayMs : {30, 100, 250, 500}) {
        SCOPED_TRACE("terminated after " + std::to_string(delayMs) + " ms");
        {
            StartedRun build({"build", "big.smc"}, folder.pathText(), capture.file("out"),
                             capture.file("err"));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            build.terminate();
            build.wait();
        }
        EXPECT_EQ(leftovers(folder), std::set<std::string>{});
    }
    const ProcessRun good = runExecutable({"build", "big.smc"}, folder.pathText(), capture);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(leftovers(folder), std::set<std::string>{});
}

// A name as long as names go: the full path is past MAX_PATH, and the temporary's name is short.
TEST(WindowsNames, AnImageWhoseNameIsAsLongAsNamesGoIsWritten) {
    TempFolder dir, capture;
    putInputs(dir);
    const std::string name = std::string(251, 'n') + ".gba";
    const ProcessRun run = runExecutable({"build", "--output", name, "a.smc"}, dir.pathText(), capture);
    EXPECT_EQ(run.status, 0) << run.err;
    built(dir, name);
    onlyInputs(dir, {name});
}

}  // namespace
}  // namespace tolvik::cli::test
