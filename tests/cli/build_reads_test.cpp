// `tolvik-cli build` opens and reads each ROM once: its entry (CRC, copier header, flags, database
// record) and its block come from the same read. Watched from outside the program with inotify:
// every open of a ROM file counts, and every time it is opened and read before it is closed
// counts as one read of it. Whether the ROMs stay open until their blocks or are held in memory
// (when the system allows few open files), the image is the same.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/game_database.h"
#include "cli_test_support.h"
#include "image/compilation.h"
#include "session/add_roms.h"
#include "session/save_session.h"
#include "tests/common/child_process.h"
#include "tests/common/zip_builder.h"

namespace tolvik::cli::test {
namespace {

// The files of one folder, and how many times each was opened and read before it was closed.
class ReadWatch {
  public:
    explicit ReadWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) {
            watch_ = inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
        }
    }
    ~ReadWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool watching() const { return watch_ >= 0; }

    std::map<std::string, int> opensSoFar() {
        readsSoFar();
        return opens_;
    }

    std::map<std::string, int> readsSoFar() {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) {
                    continue;
                }
                const std::string name = event->name;
                if (event->mask & IN_OPEN) {
                    readSinceOpen_[name] = false;
                    ++opens_[name];
                } else if (event->mask & IN_ACCESS) {
                    readSinceOpen_[name] = true;
                } else if ((event->mask & IN_CLOSE) && readSinceOpen_[name]) {
                    ++reads_[name];
                    readSinceOpen_[name] = false;
                }
            }
        }
        return reads_;
    }

  private:
    int fd_ = -1;
    int watch_ = -1;
    std::map<std::string, bool> readSinceOpen_;
    std::map<std::string, int> reads_;
    std::map<std::string, int> opens_;
};

TEST(BuildReads, EachRomAndEachArchiveIsReadOnce) {
    TempFolder dir;
    std::filesystem::create_directories(dir.path() / "roms");
    // With and without a copier header, one that the internal header overrules, one with fill
    // to a multiple of 4, and an archive of two games (one deflated, one stored).
    const std::vector<std::pair<std::string, std::string>> roms{
        {"plain.smc", makeRom({0x8000, false, 1, HeaderWindow{}})},
        {"headered.smc", makeRom({0x10000, true, 2, HeaderWindow{true, 0x21, 1, 2}})},
        {"overdump.sfc", makeRom({0x8200, false, 3, HeaderWindow{}})},
        {"odd.fig", makeRom({301, false, 4, {}})},
    };
    for (const auto& [name, bytes] : roms) {
        writeFile(dir.file("roms/" + name), bytes);
    }
    writeFile(dir.file("roms/set.zip"), testkit::ZipBuilder()
                                            .deflated("one.smc", makeRom({0x8000, true, 5, HeaderWindow{}}))
                                            .stored("two.sfc", makeRom({0x4000, false, 6, {}}))
                                            .build());
    // The database knows the first game, so a patch and a record copied whole go through too.
    writeFile(dir.file("quorvane.dat"), hex8(referenceCrc(romBody({0x8000, false, 1, HeaderWindow{}}))) +
                                            "|Known|15|0|0|0|64|0|10=ab\n");

    GameDatabase database;  // as the build finds it, for the window's image below
    ASSERT_EQ(loadDatabase(database, dir.file("quorvane.dat")), DatabaseLoad::Loaded);

    const std::vector<std::string> names = {"plain.smc", "headered.smc", "overdump.sfc", "odd.fig",
                                            "set.zip"};
    const auto build = [&](const std::string& output) {
        std::vector<std::string> args = {"build", "--output", output};
        for (const std::string& name : names) {
            args.push_back("roms/" + name);
        }
        return runCli(args, dir);
    };
    // `archiveTimes`: an archive that may not stay open from its listing to its members' blocks
    // is opened and read twice, as its members are never inflated ahead of their blocks.
    const auto onceEach = [&](ReadWatch& watch, int archiveTimes) {
        const std::map<std::string, int> opens = watch.opensSoFar();
        const std::map<std::string, int> reads = watch.readsSoFar();
        for (const std::string& name : names) {
            const int times = name == "set.zip" ? archiveTimes : 1;
            EXPECT_EQ(opens.contains(name) ? opens.at(name) : 0, times) << name << " opened";
            EXPECT_EQ(reads.contains(name) ? reads.at(name) : 0, times) << name << " read";
        }
    };
    {
        ReadWatch watch(dir.file("roms"));
        ASSERT_TRUE(watch.watching());
        const CommandRun run = build("out.gba");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find("Wrote 6 games"), std::string::npos) << run.out;
        onceEach(watch, 1);
    }
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) {
        GTEST_SKIP() << "under Valgrind, which keeps descriptors of its own, 64 open files cannot be set";
    }
    {
        // So few files may be open that every ROM is read as it is measured and held.
        ReadWatch watch(dir.file("roms"));
        ASSERT_TRUE(watch.watching());
        const int code = testkit::runInChild(
            [] {
                const rlimit few{64, 64};
                return ::setrlimit(RLIMIT_NOFILE, &few) == 0;
            },
            [&] { return build("held.gba").status; });
        ASSERT_EQ(code, 0);
        onceEach(watch, 2);
        EXPECT_TRUE(readFile(dir.file("held.gba")) == readFile(dir.file("out.gba")));
    }

    // The image is the one the window writes from the same list: each entry made when its ROM is
    // added, each block read again at Save.
    std::vector<AddItem> items;
    for (const std::string& name : names) {
        items.push_back(AddItem::chosen(std::make_shared<const std::string>(dir.file("roms")), name));
    }
    const AddOutcome added = addRoms(database, items);
    ASSERT_EQ(added.rows.size(), 6u);
    SaveRequest request;
    for (const AddedRom& row : added.rows) {
        request.build.rows.push_back(&row.entry);
    }
    request.build.outputPath = dir.file("window.gba");
    request.estimate = kStartingEstimate;
    ASSERT_TRUE(saveSession(request).imageWritten);
    EXPECT_TRUE(readFile(dir.file("window.gba")) == readFile(dir.file("out.gba")));
}

}  // namespace
}  // namespace tolvik::cli::test
