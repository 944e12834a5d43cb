// The database file as users' disks hold it: with a byte-order mark, with the line ends of other
// systems, huge, not text at all, or not a file. Each is read as the records it holds, or refused
// so that a later save cannot replace it.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/common/held_file.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/game_database.h"
#ifndef _WIN32
#include "tests/common/child_process.h"
#endif
#include "tests/common/platform_skips.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::TempFolder;

// Two records, the second with a patch text, the last line without an end.
const std::vector<std::string> kLines = {"0000000A|Alpha|1|0|0|0|64|0", "0000000B|Beta|2|0|0|0|0|0|10=EA"};

std::string joined(const std::string& lineEnd, bool lastEnded = true) {
    std::string text;
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        text += kLines[i];
        if (lastEnded || i + 1 < kLines.size()) {
            text += lineEnd;
        }
    }
    return text;
}

// What a database holds, written the one way the program writes it, plus each patch text as held.
std::string contentsOf(const GameDatabase& database) {
    std::string text = formatDatabase(database);
    for (const GameRecord& record : database.records()) {
        text += record.patchText ? "[" + *record.patchText + "]" : "[]";
    }
    return text;
}

struct FormCase {
    const char* what;
    std::string text;
};

TEST(DatabaseText, EveryFormOfLineEndAndMarkReadsTheSameRecords) {
    GameDatabase reference;
    parseDatabase(reference, joined("\r\n"));
    ASSERT_EQ(reference.size(), 2u);
    const std::string mark = "\xEF\xBB\xBF";
    const std::vector<FormCase> cases = {
        {"LF", joined("\n")},
        {"UTF-8 mark, CR LF", mark + joined("\r\n")},
        {"lone CR", joined("\r")},
        {"UTF-8 mark, lone CR", mark + joined("\r")},
        {"lone CR, blank lines between", "\r\r" + kLines[0] + "\r\r\r" + kLines[1] + "\r"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, and cut into pieces of every size, as a file arrives: a mark, a CR LF or a line
        // split between two pieces must read as if it came in one.
        for (std::size_t piece = 1; piece <= c.text.size(); ++piece) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            DatabaseTextReader reader;
            for (std::size_t at = 0; at < c.text.size(); at += piece) {
                reader.feed(std::string_view(c.text).substr(at, piece));
            }
            GameDatabase database;
            reader.finish(database);
            ASSERT_EQ(contentsOf(database), contentsOf(reference));
        }
    }
}

TEST(DatabaseText, ALoneCrIsTextWhereLfEndsTheLines) {
    // Such a CR is written back as it was read, and the file must read the same again.
    GameDatabase database;
    parseDatabase(database, "0000000A|Al\rpha|1|0|0|0|0|0|1=\r2\r\n0000000B|Beta|2\n");
    ASSERT_EQ(database.size(), 2u);
    const GameRecord* a = findGameRecord(database, 0xA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nameView(), "Al\rpha");
    EXPECT_EQ(*a->patchText, "|1=\r2\n");
    GameDatabase again;
    parseDatabase(again, formatDatabase(database));
    EXPECT_EQ(formatDatabase(again), formatDatabase(database));
}

TEST(DatabaseText, CrLineEndsAreTakenOnlyWhereNoLfBeginsTheText) {
    // An LF far into a CR file does not turn it into one long line; one near the start decides.
    const std::string crLines = joined("\r");
    const std::string padding(std::size_t{1} << 20, '\r');
    GameDatabase late;
    parseDatabase(late, crLines + padding + "\n");
    EXPECT_EQ(late.size(), 2u);
    GameDatabase early;
    parseDatabase(early, crLines + "\n");
    EXPECT_EQ(early.size(), 1u) << "an LF file whose only line holds CRs";
}

TEST(DatabaseText, OnlyAMarkAtTheVeryStartIsSkipped) {
    GameDatabase database;
    parseDatabase(database,
                  "\xEF\xBB\xBF\xEF\xBB\xBF"
                  "0000000A|Twice marked|1\n");
    EXPECT_TRUE(database.empty()) << "a second mark is no number";
}

TEST(DatabaseText, TellsTextFromOtherFiles) {
    const struct {
        const char* what;
        std::string start;
        bool text;
    } cases[] = {
        {"plain text", joined("\r\n"), true},
        {"UTF-8 mark", "\xEF\xBB\xBF" + joined("\r\n"), true},
        {"empty", "", true},
        {"UTF-16 LE mark",
         std::string("\xFF\xFE"
                     "0\0"
                     "A\0",
                     6),
         false},
        {"UTF-16 BE mark",
         std::string("\xFE\xFF\0"
                     "0\0"
                     "A",
                     6),
         false},
        {"UTF-16 without a mark",
         std::string("0\0"
                     "A\0"
                     "|\0",
                     6),
         false},
        {"NUL at byte 1023", std::string(1023, 'x') + '\0', false},
        {"NUL at byte 1024", std::string(1024, 'x') + '\0', true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(looksLikeDatabaseText(c.start), c.text) << c.what;
    }
}

struct LoadCase {
    const char* what;
    std::string bytes;
    DatabaseLoad load;
    std::size_t records;  // after the load, with one record there before
};

TEST(DatabaseFile, LoadsTextAndRefusesWhatIsNot) {
    std::string utf16 = "\xFF\xFE";
    for (char c : joined("\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // A NUL just past the first kilobyte: looked at, the file would pass; it is text up to there.
    std::string lateNul = std::string(1100, '\n') + '\0' + '\n' + joined("\n");
    const std::vector<LoadCase> cases = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + joined("\r\n"), DatabaseLoad::Loaded, 3},
        {"lone CRs", joined("\r", false), DatabaseLoad::Loaded, 3},
        {"UTF-16", utf16, DatabaseLoad::NotText, 1},
        {"NUL bytes at the start", std::string("0000000A|A\0\0\0", 13) + joined("\n"), DatabaseLoad::NotText,
         1},
        {"NUL after the first kilobyte", lateNul, DatabaseLoad::Loaded, 3},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.put(kDatabaseFileName, c.bytes);
        GameDatabase database;
        GameRecord before;
        before.crc = 7;
        storeGameRecord(database, before);
        EXPECT_EQ(loadDatabase(database, folder.file(kDatabaseFileName)), c.load);
        EXPECT_EQ(database.size(), c.records);
        EXPECT_EQ(maySaveOver(c.load), c.load == DatabaseLoad::Loaded);
    }
}

#ifndef _WIN32  // FIFOs, /dev/zero, file modes and forked children
TEST(DatabaseFile, WhatIsNoRegularFileIsRefusedAtOnce) {
    TOLVIK_SKIP_WITHOUT(Fifos);
    TempFolder folder;
    const std::string fifo = folder.file("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        GameDatabase database;
        const auto start = std::chrono::steady_clock::now();
        // A FIFO without a writer would block an ordinary open for ever, and /dev/zero never ends.
        EXPECT_EQ(loadDatabase(database, path), DatabaseLoad::NotAFile);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(database.empty());
        EXPECT_NE(describeDatabaseLoad(DatabaseLoad::NotAFile, path).find(path), std::string::npos);
    }
}
#endif

#ifdef _WIN32
TEST(DatabaseFile, ADeviceIsRefusedAtOnce) {
    GameDatabase database;
    EXPECT_EQ(loadDatabase(database, "NUL"), DatabaseLoad::NotAFile);
    EXPECT_TRUE(database.empty());
}

// Another program holding the file open without sharing: it is there, but it cannot be read.
TEST(DatabaseFile, AFileThatCannotBeReadIsToldFromAMissingOne) {
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    folder.put(kDatabaseFileName, joined("\r\n"));
    testkit::HeldFile held(path);
    GameDatabase database;
    const DatabaseLoad load = loadDatabase(database, path);
    held.release();
    EXPECT_EQ(load, DatabaseLoad::Unreadable);
    EXPECT_TRUE(database.empty());
}
#endif

TEST(DatabaseFile, AFolderIsNoDatabase) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file(kDatabaseFileName));
    GameDatabase database;
    EXPECT_EQ(loadDatabase(database, folder.file(kDatabaseFileName)), DatabaseLoad::Missing);
}

#ifndef _WIN32  // FIFOs, /dev/zero, file modes and forked children
TEST(DatabaseFile, AFileThatCannotBeReadIsToldFromAMissingOne) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    folder.put(kDatabaseFileName, joined("\r\n"));
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    ::chmod(folder.path().c_str(), 0755);
    const int code = testkit::runUnprivileged([&] {
        GameDatabase database;
        const DatabaseLoad load = loadDatabase(database, path);
        return load == DatabaseLoad::Unreadable && database.empty() ? 0 : 1 + static_cast<int>(load);
    });
    EXPECT_EQ(code, 0) << "1 + the DatabaseLoad seen, or " << testkit::kChildSetupFailed
                       << ": no uid to drop to";
    EXPECT_NE(describeDatabaseLoad(DatabaseLoad::Unreadable, path), "");
}

// A file of blank lines far larger than the memory the child may use: reading it must cost memory
// for the records it holds, not for its size or its number of lines.
TEST(DatabaseFile, MemoryGrowsWithTheRecordsNotWithTheLines) {
    if (const std::string why = testkit::whyNoAddressCap(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    constexpr std::size_t kBlankBytes = std::size_t{192} << 20;
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(1 << 20, '\n');
        bool written = true;
        for (std::size_t done = 0; done < kBlankBytes && written; done += block.size()) {
            written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        }
        written = written && std::fputs("0000000A|After the blanks|1\r\n", file) >= 0;
        if (std::fclose(file) != 0 || !written) {
            GTEST_SKIP() << "no room for a " << (kBlankBytes >> 20) << " MiB file here";
        }
    }
    const int code = testkit::runWithAddressCap(std::uint64_t{64} << 20, [&] {
        GameDatabase database;
        if (loadDatabase(database, path) != DatabaseLoad::Loaded) {
            return 1;
        }
        const GameRecord* record = findGameRecord(database, 0xA);
        return database.size() == 1 && record && record->nameView() == "After the blanks" ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1: not loaded, 2: wrong records, 91: an exception (bad_alloc), "
                       << testkit::kChildSetupFailed << ": no cap";
}
#endif

}  // namespace
}  // namespace tolvik
