// `tolvik-cli extract` into a folder that already holds things: the user's own files, the user's
// own records, and another run writing into it at the same time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "catalogue/game_database.h"
#include "cli_test_support.h"
#include "json_reader.h"
#include "platform/atomic_file.h"
#include "platform/case_folding.h"
#include "platform/file_system.h"
#include "tests/common/platform_skips.h"

namespace tolvik::cli::test {
namespace {

constexpr const char* kEmulator = "EMULATOR";

std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

struct Game {
    std::string name;  // as the header holds it
    std::string body;  // a multiple of 4 bytes
};

// An image as the handheld reads it, made by hand so that names are exactly as given.
std::string imageOf(const std::vector<Game>& games) {
    std::string image = kEmulator + le32(static_cast<uint32_t>(games.size()));
    for (const Game& game : games) {
        std::string name(32, '\0');
        name.replace(0, game.name.size(), game.name);
        image += name + le32(static_cast<uint32_t>(game.body.size())) + le32(referenceCrc(game.body)) +
                 le32(0) + le32(0) + le32(0) + le32(0) + le32(256) + le32(0) + game.body;
    }
    return image;
}

// Bodies that differ, of a size no copier header is read from.
std::string bodyOf(int seed) {
    return "BODY" + le32(static_cast<uint32_t>(seed)) + std::string(8, static_cast<char>(seed));
}

struct Extracted {
    CommandRun run;
    std::vector<std::pair<std::string, std::string>> files;  // printed path, crc
};

Extracted extract(const TempFolder& dir, const std::string& image, const std::string& to = "out") {
    Extracted result;
    result.run = runCli({"extract", "--emulator-size", "8", "--to", to, "--json", image}, dir);
    const auto json = parseJson(result.run.out);
    for (std::size_t i = 0; json && i < json->items.size(); ++i) {
        result.files.emplace_back((*json)[i]["file"].text, (*json)[i]["crc"].text);
    }
    return result;
}

std::vector<std::string> namesIn(const TempFolder& dir, const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder)) {
        names.push_back(fromFsPath(entry.path().filename()));
    }
    return names;
}

// Names that differ only in case, in every letter, next to the user's own file of one of them:
// the user's file is untouched and each game comes out under a name no other file in the folder
// has, as the file systems that ignore case compare names (NTFS, FAT: Windows and the card).
TEST(ExtractFaults, NamesAlikeButForCaseStayApartFromEachOtherAndTheUsersFiles) {
    TempFolder dir;
    const std::vector<Game> games = {
        {"\xC3\x89mile", bodyOf(1)}, {"\xC3\xA9mile", bodyOf(2)}, {"\xC3\x89MILE", bodyOf(3)}};
    writeFile(dir.file("three.gba"), imageOf(games));
    std::filesystem::create_directories(dir.path() / "out");
    writeFile(dir.file("out/\xC3\xA9mile.smc"), "the user's own file");

    const Extracted extracted = extract(dir, "three.gba");
    ASSERT_EQ(extracted.run.status, 0) << extracted.run.err;
    ASSERT_EQ(extracted.files.size(), 3u);
    EXPECT_EQ(readFile(dir.file("out/\xC3\xA9mile.smc")), "the user's own file");
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(readFile(dir.file(extracted.files[i].first)), games[i].body) << extracted.files[i].first;
    }
    const std::vector<std::string> names = namesIn(dir, "out");
    std::set<std::string> folded;
    for (const std::string& name : names) {
        EXPECT_TRUE(folded.insert(foldCase(name)).second) << name << " is one file with another name here";
    }
    EXPECT_EQ(names.size(), 5u) << "the user's file, three games and the database";
}

// A record of the folder's database that the image's record replaces is named, with the patch
// text it loses; the image's record is the one written, so that building again gives the image.
TEST(ExtractFaults, SaysWhichRecordsOfTheFolderItReplaces) {
    TempFolder dir;
    const std::vector<Game> games = {{"MY GAME", bodyOf(1)}, {"SAME", bodyOf(2)}};
    writeFile(dir.file("two.gba"), imageOf(games));
    std::filesystem::create_directories(dir.path() / "out");
    const std::string mine = hex8(referenceCrc(games[0].body));
    const std::string same = hex8(referenceCrc(games[1].body));
    writeFile(dir.file("out/quorvane.dat"),
              mine + "|MY OWN NAME|0|0|0|0|64|0|10=ABCD,20=EF\r\n" + same + "|SAME|0|0|0|0|64|0\r\n");

    const Extracted extracted = extract(dir, "two.gba");
    ASSERT_EQ(extracted.run.status, 0) << extracted.run.err;
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    EXPECT_NE(database.find(mine + "|MY GAME|0|0|0|0|64|0\r\n"), std::string::npos) << database;
    EXPECT_EQ(extracted.run.err,
              "tolvik-cli extract: note: " + testkit::native(dir.file("out/quorvane.dat")) + ": the record " +
                  mine +
                  " \"MY OWN NAME\" with the patch 10=ABCD,20=EF is replaced by the image's "
                  "\"MY GAME\"; its patch text is dropped.\n")
        << "one line for the record replaced, none for the one that stays as it was";
}

// extract saves its records the way a build does: under the database's lock, merged with what
// another run saved meanwhile. Here a build holds the lock while extract runs, and saves a record
// of its own before letting go; both runs' records are in the file at the end.
TEST(ExtractFaults, SavesUnderTheLockMergingWhatAnotherRunSaved) {
    TOLVIK_SKIP_WITHOUT(Threads);
    TempFolder dir;
    const std::vector<Game> games = {{"EXTRACTED", bodyOf(1)}};
    writeFile(dir.file("one.gba"), imageOf(games));
    std::filesystem::create_directories(dir.path() / "out");
    const std::string databasePath = dir.file("out/quorvane.dat");
    writeFile(databasePath, "0A1B2C3D|Before|0|0|0|0|64|0\r\n");

    FileLock lock = FileLock::tryLock(databasePath);
    ASSERT_TRUE(lock.held());
    Extracted extracted;
    std::thread run([&] { extracted = extract(dir, "one.gba"); });
    // Long enough for an extract that does not wait for the lock to have saved already.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(writeFileAtomically(databasePath,
                                    "0A1B2C3D|Before|0|0|0|0|64|0\r\n"
                                    "0B0B0B0B|Built Meanwhile|0|0|0|0|64|0\r\n"));
    lock = FileLock();
    run.join();

    ASSERT_EQ(extracted.run.status, 0) << extracted.run.err;
    const std::string database = readFile(databasePath).value_or("");
    EXPECT_NE(database.find("0B0B0B0B|Built Meanwhile|"), std::string::npos) << database;
    EXPECT_NE(database.find(hex8(referenceCrc(games[0].body)) + "|EXTRACTED|"), std::string::npos)
        << database;
    EXPECT_NE(database.find("0A1B2C3D|Before|"), std::string::npos) << database;
}

// Two extracts into one folder at the same time, of games with the same names: each name is
// claimed as its file is made, so neither run replaces a file of the other's, each file printed
// holds the body of the game it was printed for, and the database holds every game of both.
TEST(ExtractFaults, TwoRunsIntoOneFolderKeepEachOthersFiles) {
    TOLVIK_SKIP_WITHOUT(Threads);
    TempFolder dir;
    constexpr int kGames = 400;
    std::vector<Game> first, second;
    for (int i = 0; i < kGames; ++i) {
        const std::string name = "GAME " + std::to_string(i % 7);
        first.push_back({name, bodyOf(2 * i)});
        second.push_back({name, bodyOf(2 * i + 1)});
    }
    writeFile(dir.file("first.gba"), imageOf(first));
    writeFile(dir.file("second.gba"), imageOf(second));

    Extracted a, b;
    std::atomic<int> ready{0};
    const auto start = [&ready] {
        ++ready;
        while (ready < 2) {
        }
    };
    std::thread runA([&] { start(), a = extract(dir, "first.gba"); });
    std::thread runB([&] { start(), b = extract(dir, "second.gba"); });
    runA.join();
    runB.join();

    ASSERT_EQ(a.run.status, 0) << a.run.err;
    ASSERT_EQ(b.run.status, 0) << b.run.err;
    ASSERT_EQ(a.files.size(), first.size());
    ASSERT_EQ(b.files.size(), second.size());
    std::set<std::string> printed;
    const std::string database = readFile(dir.file("out/quorvane.dat")).value_or("");
    for (const auto& [files, games] : {std::pair{&a.files, &first}, std::pair{&b.files, &second}}) {
        for (std::size_t i = 0; i < games->size(); ++i) {
            const auto& [path, crc] = (*files)[i];
            EXPECT_TRUE(printed.insert(path).second) << path << " printed by both runs";
            EXPECT_EQ(readFile(dir.file(path)), (*games)[i].body) << path;
            EXPECT_NE(database.find(crc + "|"), std::string::npos) << crc << " missing from the database";
        }
    }
    EXPECT_EQ(namesIn(dir, "out").size(), 2 * kGames + 1) << "every file, and the database";
}

// What stops an extract is said with its cause, and nothing is said to be written that was not.
TEST(ExtractFaults, AFolderThatCannotBeMadeIsNamedWithItsCause) {
    TempFolder dir;
    writeFile(dir.file("one.gba"), imageOf({{"GAME", bodyOf(1)}}));
    writeFile(dir.file("file"), "a file where the folder would be");
    const CommandRun run = runCli({"extract", "--emulator-size", "8", "--to", "file", "one.gba"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tolvik-cli extract: can't make the folder " + dir.file("file") +
                           ": it is a file, not a folder; nothing extracted.\n");
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace tolvik::cli::test
