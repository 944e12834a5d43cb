// What the safe write will and will not replace: links are written through, a file the user may
// not write is refused, devices and FIFOs are written in place and never replaced, and the
// temporary file's name fits beside any target. And the database save under its lock, which keeps
// what another run stored meanwhile.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "catalogue/game_database.h"
#include "tests/common/platform_skips.h"
#include "tests/common/temp_folder.h"
#ifndef _WIN32
#include "tests/common/child_process.h"
#endif

namespace tolvik {
namespace {

namespace fs = std::filesystem;
using testkit::TempFolder;

#ifndef _WIN32  // links, file modes, devices, FIFOs, signals and forked children

constexpr std::string_view kOld = "old bytes\r\n";

struct LinkCase {
    const char* what;
    std::string link;    // as stored in the link
    std::string target;  // relative to the folder, where the bytes must land
};

TEST(SafeWrite, ALinkIsWrittenThroughAndStaysALink) {
    const std::vector<LinkCase> cases = {
        {"relative link", "real.dat", "real.dat"},
        {"link into another folder", "other/real.dat", "other/real.dat"},
        {"link to a link", "second-link", "real.dat"},
        {"dangling link", "new.dat", "new.dat"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::create_directory(folder.path() / "other");
        folder.put("real.dat", kOld);
        folder.put("other/real.dat", kOld);
        fs::create_symlink("real.dat", folder.path() / "second-link");
        fs::create_symlink(c.link, folder.path() / "link.dat");

        ASSERT_TRUE(writeFileAtomically(folder.file("link.dat"), "new", false));

        EXPECT_TRUE(fs::is_symlink(folder.path() / "link.dat"));
        EXPECT_EQ(fs::read_symlink(folder.path() / "link.dat").string(), c.link);
        EXPECT_EQ(folder.get(c.target), "new");
        EXPECT_EQ(testkit::namesIn(folder.path() / "other"), std::set<std::string>{"real.dat"});
    }
}

TEST(SafeWrite, AFileTheUserMayNotWriteIsNotReplaced) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    TempFolder folder;
    folder.put("protected.gba", kOld);
    const std::string path = folder.file("protected.gba");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // A folder anyone may write to: the rename alone would have been allowed.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const int code = testkit::runUnprivileged([&] {
        AtomicFile file(path, false);
        return file.open() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "1: the write was let through; " << testkit::kChildSetupFailed
                       << ": no uid to drop to";
    EXPECT_EQ(folder.get("protected.gba"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"protected.gba"});
}

TEST(SafeWrite, ADeviceIsWrittenInPlaceAndAFifoWithoutReaderRefusedAtOnce) {
    TOLVIK_SKIP_WITHOUT(Fifos);
    ASSERT_TRUE(writeFileAtomically("/dev/null", "to nowhere", false));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    TempFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    AtomicFile unread(fifo, false);
    EXPECT_FALSE(unread.open()) << "nobody reads the FIFO";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(SafeWrite, AFifoWithAReaderGetsTheBytesEvenAfterAnOverwrite) {
    TOLVIK_SKIP_WITHOUT(Fifos);
    TempFolder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    AtomicFile file(fifo, false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("count=?;", 8));
    ASSERT_TRUE(file.overwrite(6, "2", 1));  // as the image's game count is settled last
    ASSERT_TRUE(file.commit());
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 8);
    ::close(reader);
    EXPECT_EQ(std::string(got), "count=2;");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(SafeWrite, ATargetWhoseNameIsAsLongAsNamesGoIsStillWritten) {
    TempFolder folder;
    const std::string name(255, 'n');
    folder.put(name, kOld);
    ASSERT_TRUE(writeFileAtomically(folder.file(name), "new", false));
    EXPECT_EQ(folder.get(name), "new");
    EXPECT_EQ(folder.names(), std::set<std::string>{name});
}

TEST(SafeWrite, ANamedTemporaryHasAShortNameOfItsOwn) {
    TempFolder folder;
    const std::string target = folder.file(std::string(250, 't'));
    TempFile temp;
    ASSERT_TRUE(temp.create(target, true));
    const std::set<std::string> names = folder.names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->rfind(".tolvik-", 0), 0u) << *names.begin();
    EXPECT_LE(names.begin()->size(), 16u);
}

// Where the system cannot make a nameless file, the named one must still not outlive an
// interrupted program.
TEST(SafeWrite, ANamedTemporaryIsRemovedWhenTheProgramIsInterrupted) {
    TOLVIK_SKIP_WITHOUT(Signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Started in the background (nohup, "&"), the tests inherit some of these ignored, and
        // the program rightly leaves an ignored signal so: nothing interrupts it then.
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        TempFolder folder;
        const int code = testkit::runInChild(
            [] { return true; },
            [&] {
                TempFile temp;
                if (!temp.create(folder.file("image.gba"), true) || !temp.write("partial", 7)) {
                    return 1;
                }
                ::raise(signal);
                return 2;
            });
        EXPECT_EQ(code, 100 + signal) << "1: no temporary file; 2: the signal did not end the program";
        EXPECT_EQ(folder.names(), std::set<std::string>{});
    }
}

#endif

GameRecord record(uint32_t crc, std::string_view name) {
    GameRecord r;
    r.crc = crc;
    r.setName(name);
    return r;
}

std::set<std::string> namesIn(const GameDatabase& database) {
    std::set<std::string> names;
    for (const GameRecord& r : database.records()) {
        names.emplace(r.nameView());
    }
    return names;
}

TEST(DatabaseMerge, AnotherRunsGamesAreKeptAndThisRunsChangesWin) {
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    GameDatabase first;
    storeGameRecord(first, record(1, "Shared"));
    storeGameRecord(first, record(2, "Renamed later"));
    ASSERT_TRUE(saveDatabase(first, path));

    GameDatabase thisRun;
    ASSERT_EQ(loadDatabase(thisRun, path), DatabaseLoad::Loaded);
    const DatabaseSnapshot asLoaded = snapshotOf(thisRun);
    storeGameRecord(thisRun, record(3, "Added here"));
    storeGameRecord(thisRun, record(2, "Renamed here"));

    // Another run saves meanwhile: a game of its own, and a change to one this run left alone.
    GameDatabase other = first;
    storeGameRecord(other, record(4, "Added there"));
    storeGameRecord(other, record(1, "Shared, changed there"));
    ASSERT_TRUE(saveDatabase(other, path));

    const DatabaseSaveResult saved = saveDatabaseMerged(thisRun, asLoaded, path);
    EXPECT_EQ(saved.outcome, DatabaseSave::Saved);
    GameDatabase after;
    ASSERT_EQ(loadDatabase(after, path), DatabaseLoad::Loaded);
    EXPECT_EQ(namesIn(after),
              (std::set<std::string>{"Shared, changed there", "Renamed here", "Added here", "Added there"}));
}

// Another program edits the file in place, byte for byte, and puts its time back: the file keeps
// its identity, size and time, and only its bytes tell. `at` is where `bytes` go.
void editInPlaceKeepingSizeAndTime(const std::string& path, std::size_t at, std::string_view bytes) {
    const auto before = queryFile(path);
    const auto time = fs::last_write_time(path);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::last_write_time(path, time);
    const auto after = queryFile(path);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->identity, before->identity);
    ASSERT_EQ(after->size, before->size);
    ASSERT_EQ(fs::last_write_time(path), time);
}

// The save writes this run's changes over the file as it is under the lock, whether that is still
// the file the run loaded (which the save then need not read as records again) or one another
// writer changed without changing its size or time.
TEST(DatabaseMerge, ThisRunsChangesGoOverTheFileAsItIsNow) {
    TOLVIK_SKIP_WITHOUT(ExactFileTimes);
    const std::string loaded =
        "00000001|Alpha|0|0|0|0|0|0\r\n"
        "00000002|Beta|0|0|0|0|0|0\r\n"
        "00000003|Gamma|0|0|0|0|0|0|1=EA\r\n";
    const struct {
        const char* what;
        std::size_t at;  // where another writer puts `bytes`, if it does
        std::string_view bytes;
        std::string expected;
    } cases[] = {
        {"the file as loaded", 0, "",
         "00000002|Aardvark|0|0|0|0|0|0\r\n"
         "00000001|Alpha|0|0|0|0|0|0\r\n"
         "00000004|Delta|0|0|0|0|0|0\r\n"
         "00000003|Gamma|0|0|0|0|0|0|1=EA\r\n"},
        {"Alpha's flags changed by another writer", 15, "5",
         "00000002|Aardvark|0|0|0|0|0|0\r\n"
         "00000001|Alpha|5|0|0|0|0|0\r\n"
         "00000004|Delta|0|0|0|0|0|0\r\n"
         "00000003|Gamma|0|0|0|0|0|0|1=EA\r\n"},
        {"Beta renamed by another writer, which this run renames too", 37, "Zeta",
         "00000002|Aardvark|0|0|0|0|0|0\r\n"
         "00000001|Alpha|0|0|0|0|0|0\r\n"
         "00000004|Delta|0|0|0|0|0|0\r\n"
         "00000003|Gamma|0|0|0|0|0|0|1=EA\r\n"},
        {"Gamma's patch changed by another writer, which this run only looks up", 84, "FF",
         "00000002|Aardvark|0|0|0|0|0|0\r\n"
         "00000001|Alpha|0|0|0|0|0|0\r\n"
         "00000004|Delta|0|0|0|0|0|0\r\n"
         "00000003|Gamma|0|0|0|0|0|0|1=FF\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file(kDatabaseFileName);
        folder.put(kDatabaseFileName, loaded);
        GameDatabase thisRun;
        ASSERT_EQ(loadDatabase(thisRun, path), DatabaseLoad::Loaded);
        const DatabaseSnapshot asLoaded = snapshotOf(thisRun);
        GameRecord renamed = *findGameRecord(thisRun, 2);
        renamed.setName("Aardvark");
        storeGameRecord(thisRun, renamed);
        storeGameRecord(thisRun, record(4, "Delta"));
        ASSERT_NE(findGameRecord(thisRun, 3), nullptr);
        if (!c.bytes.empty()) {
            editInPlaceKeepingSizeAndTime(path, c.at, c.bytes);
        }

        EXPECT_EQ(saveDatabaseMerged(thisRun, asLoaded, path).outcome, DatabaseSave::Saved);
        EXPECT_EQ(folder.get(kDatabaseFileName), c.expected);
    }
}

TEST(DatabaseMerge, ALockedDatabaseIsNamedAndLeftAsItWas) {
    TOLVIK_SKIP_WITHOUT(Threads);
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    folder.put(kDatabaseFileName, "00000001|Kept|0|0|0|0|0|0\r\n");
    // Another run, in the middle of its save; on a thread of its own, as a lock its holder asks
    // for again may be granted to it.
    std::promise<bool> locked;
    std::promise<void> release;
    std::thread otherRun([&] {
        const FileLock held = FileLock::tryLock(path);
        locked.set_value(held.held());
        release.get_future().wait();
    });
    ASSERT_TRUE(locked.get_future().get());
    GameDatabase thisRun;
    storeGameRecord(thisRun, record(5, "New"));

    const auto start = std::chrono::steady_clock::now();
    const DatabaseSaveResult saved = saveDatabaseMerged(thisRun, {}, path, std::chrono::milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - start;

    release.set_value();
    otherRun.join();
    EXPECT_EQ(saved.outcome, DatabaseSave::Locked);
    EXPECT_NE(saved.message.find(path), std::string::npos) << saved.message;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(folder.get(kDatabaseFileName), "00000001|Kept|0|0|0|0|0|0\r\n");
}

TEST(DatabaseMerge, TheLockIsTakenOnTheFileThePathNamesNow) {
    // A lock held on a database that a save has since replaced hinders nobody.
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    folder.put(kDatabaseFileName, "");
    const FileLock onTheOldFile = FileLock::tryLock(path);
    ASSERT_TRUE(onTheOldFile.held());
    ASSERT_TRUE(writeFileAtomically(path, "00000001|Replaced|0|0|0|0|0|0\r\n", false));
    GameDatabase thisRun;
    storeGameRecord(thisRun, record(5, "New"));

    EXPECT_EQ(saveDatabaseMerged(thisRun, {}, path, std::chrono::milliseconds(200)).outcome,
              DatabaseSave::Saved);
    GameDatabase after;
    ASSERT_EQ(loadDatabase(after, path), DatabaseLoad::Loaded);
    EXPECT_EQ(namesIn(after), (std::set<std::string>{"Replaced", "New"}));
}

TEST(DatabaseMerge, AFileNoLongerADatabaseIsNotWritten) {
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    const std::string utf16(
        "\xFF\xFE"
        "1\0|\0",
        6);
    folder.put(kDatabaseFileName, utf16);
    GameDatabase thisRun;
    storeGameRecord(thisRun, record(5, "New"));
    const DatabaseSaveResult saved = saveDatabaseMerged(thisRun, {}, path);
    EXPECT_EQ(saved.outcome, DatabaseSave::NotSafe);
    EXPECT_NE(saved.message.find(path), std::string::npos);
    EXPECT_EQ(folder.get(kDatabaseFileName), utf16);
}

}  // namespace
}  // namespace tolvik
