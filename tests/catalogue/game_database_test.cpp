// The database file: how a line reads, how records are written, and that a save and a load keep
// every field.

#include "catalogue/game_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::TempFolder;

// What parseDatabaseLine must make of one line. The optional patch tells a line without a patch
// text, where the record's pointer must be null, from one with a text to compare.
struct Expected {
    uint32_t crc;
    std::string name;
    // In the order of the line's fields, which is the order numbersOf() returns. An empty {} in a
    // case means six zeros.
    std::array<uint32_t, 6> numbers;
    std::optional<std::string> patch;
};

// Lets the six fields be compared in one step. The two signed ones are cast to unsigned, so that a
// scale of -100 shows as 0xFFFFFF9C, the form in which the line spells it.
std::array<uint32_t, 6> numbersOf(const GameRecord& r) {
    return {r.flags,
            r.evenMoreSettings,
            r.autoscrollAddress,
            r.autoscrollAddress2,
            static_cast<uint32_t>(r.autoscrollScale),
            static_cast<uint32_t>(r.autoscrollOffset)};
}

struct LineCase {
    const char* what;
    std::string line;
    // Whether a line end followed the line in its file. It shows in the patch text alone: "0=00"
    // is held as "|0=00\n" after an ended line and as "|0=00" after a last line without an end.
    bool lineEnded;
    std::optional<Expected> expected;  // none: the line is skipped
};

TEST(GameDatabase, HowALineReads) {
    const std::string longName(40, 'N');
    // Numbers are hexadecimal, so the field 64 is expected as 100. The UTF-8 name has 8 + 8 * 3 =
    // 32 bytes; a cut at 31 would split the eighth character, so seven stay and 29 bytes are left.
    // The line with a NUL is built with its length, 11, because a string made from the bare
    // literal would stop at the NUL and never show the parser what follows it.
    const std::vector<LineCase> cases = {
        {"every field", "0A1B2C3D|Demo Quest|3|0|0|0|64|0", true,
         Expected{0x0A1B2C3D, "Demo Quest", {3, 0, 0, 0, 100, 0}, std::nullopt}},
        {"crc 0 is skipped", "00000000|Zero|1|2|3|4|5|6", true, std::nullopt},
        {"empty line is skipped", "", true, std::nullopt},
        {"plain text is skipped", "plain text", true, std::nullopt},
        {"no crc before the first bar", "|Name|1", true, std::nullopt},
        {"blanks before the crc", "  1f|Lead", true, Expected{0x1F, "Lead", {}, std::nullopt}},
        {"40-character name is cut to 31", "1|" + longName + "|7|8", true,
         Expected{1, std::string(31, 'N'), {7, 8, 0, 0, 0, 0}, std::nullopt}},
        {"a UTF-8 name is cut between characters",
         "2|" + std::string(8, 'x') + "\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2|1", true,
         Expected{2,
                  std::string(8, 'x') + "\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2\u30B2",
                  {1, 0, 0, 0, 0, 0},
                  std::nullopt}},
        {"a name of an old code page is kept byte for byte", "3|Caf\xE9 \xE0 la cr\xE8me|1", true,
         Expected{3, "Caf\xE9 \xE0 la cr\xE8me", {1, 0, 0, 0, 0, 0}, std::nullopt}},
        {"empty name field", "0A1B2C3D||3|0|0|0|64|0", true,
         Expected{0x0A1B2C3D, "", {3, 0, 0, 0, 100, 0}, std::nullopt}},
        {"only crc and name", "0A1B2C3D|Only Name", true,
         Expected{0x0A1B2C3D, "Only Name", {}, std::nullopt}},
        {"a name with '=' is also the patch text", "0A1B2C3D|A=B", true,
         Expected{0x0A1B2C3D, "A=B", {}, "|A=B\n"}},
        {"non-hex field zeroes itself and the rest, patch still taken", "2|N|1|zz|3|4|5|6|10=EA", true,
         Expected{2, "N", {1, 0, 0, 0, 0, 0}, "|10=EA\n"}},
        {"last tail without '=' is no patch", "2|N|1|2|3|4|5|6|no equals", true,
         Expected{2, "N", {1, 2, 3, 4, 5, 6}, std::nullopt}},
        {"only the last bar's tail is looked at", "2|N|1|2|3|4|5|6|1=EA|x", true,
         Expected{2, "N", {1, 2, 3, 4, 5, 6}, std::nullopt}},
        {"anything but a bar after a number ends the fields", "3|N|1|2 |3|4", true,
         Expected{3, "N", {1, 2, 0, 0, 0, 0}, std::nullopt}},
        {"blanks after a bar are skipped", "3|N| 1|\t2|3|4|5|6", true,
         Expected{3, "N", {1, 2, 3, 4, 5, 6}, std::nullopt}},
        {"no bar right after the crc: empty name, zeros", "0A1B2C3D N|1|2", true,
         Expected{0x0A1B2C3D, "", {}, std::nullopt}},
        {"negative values as two's complement", "4|N|0|0|0|0|FFFFFF9C|FFFFFFFB", true,
         Expected{4, "N", {0, 0, 0, 0, 0xFFFFFF9C, 0xFFFFFFFB}, std::nullopt}},
        {"signs and prefixes as %x reads them", "0x1F|N|0x10|-1|+2", true,
         Expected{0x1F, "N", {0x10, 0xFFFFFFFF, 2, 0, 0, 0}, std::nullopt}},
        {"a seventh field is not read but its tail is the patch", "5|N|1|2|3|4|5|6|7|8=9", true,
         Expected{5, "N", {1, 2, 3, 4, 5, 6}, "|8=9\n"}},
        {"patch of a last line without end", "6|N|1|2|3|4|5|6|0=00", false,
         Expected{6, "N", {1, 2, 3, 4, 5, 6}, "|0=00"}},
        {"a NUL ends the line", std::string("7|Na\0me|1|2", 11), true, Expected{7, "Na", {}, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = parseDatabaseLine(c.line, c.lineEnded);
        // Must stop the case on a mismatch: the checks below dereference both optionals, and past
        // this point they are known to be both filled or both empty.
        ASSERT_EQ(record.has_value(), c.expected.has_value());
        if (!record) {
            continue;
        }
        EXPECT_EQ(record->crc, c.expected->crc);
        EXPECT_EQ(record->nameView(), c.expected->name);
        EXPECT_EQ(numbersOf(*record), c.expected->numbers);
        // The line has no field for the ROM's size, so a parsed record has to leave it at 0.
        EXPECT_EQ(record->romSize, 0);
        // An ASSERT, since the next comparison reads the expected patch whenever the record has
        // one.
        ASSERT_EQ(record->patchText != nullptr, c.expected->patch.has_value());
        if (record->patchText) {
            EXPECT_EQ(*record->patchText, *c.expected->patch);
        }
        // Bytes behind the name have to be zero, not just the one that ends it.
        // SaveAndLoadKeepEveryField compares the whole name field with memcmp, which would see
        // leftovers there.
        const char zeros[kNameFieldSize] = {};
        const std::size_t used = record->nameView().size();
        EXPECT_EQ(std::memcmp(record->name + used, zeros, kNameFieldSize - used), 0) << "name field cleared";
    }
}

// Seven lines give four records: the empty one and the garbage are skipped, and the second line
// for 0000000A replaces the first. The line ends are mixed on purpose, CR LF and LF alone, with
// none after the last line.
TEST(GameDatabase, LinesOfAFile) {
    // 40003 characters, so a reader with a line buffer of fixed size would cut the text or take
    // its rest for another line.
    const std::string longPatch = "|0=" + std::string(40000, 'E');
    const std::string text =
        "0000000A|First|1|0|0|0|0|0\r\n"
        "\r\n"
        "garbage\n"
        "0000000B|Lf only|2|0|0|0|0|0|0=00\n"
        "0000000A|First again|3|0|0|0|0|0|1=11\r\n"
        "0000000C|Long|4|0|0|0|0|0" +
        longPatch +
        "\r\n"
        "0000000D|Last|5|0|0|0|0|0|2=22";
    GameDatabase database;
    parseDatabase(database, text);
    ASSERT_EQ(database.size(), 4u);
    const GameRecord* a = findGameRecord(database, 0xA);
    const GameRecord* b = findGameRecord(database, 0xB);
    const GameRecord* c = findGameRecord(database, 0xC);
    const GameRecord* d = findGameRecord(database, 0xD);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->nameView(), "First again") << "the later line wins";
    EXPECT_EQ(a->flags, 3u);
    EXPECT_EQ(*a->patchText, "|1=11\n") << "the CR before the LF is dropped";
    EXPECT_EQ(*b->patchText, "|0=00\n");
    EXPECT_EQ(*c->patchText, longPatch + "\n") << "a long line is read whole";
    EXPECT_EQ(c->flags, 4u);
    // No LF at the end, as the file stops without a line end. The texts of the other three records
    // end in one.
    EXPECT_EQ(*d->patchText, "|2=22");
    EXPECT_EQ(findGameRecord(database, 0xE), nullptr);
}

// A record with its numbers at their defaults. The patch is given in the form a record holds it,
// with the leading bar and, unless the line is to count as unended, a closing LF. Each call makes
// a new string, so two records share a text only if one is copied from the other.
GameRecord makeRecord(uint32_t crc, std::string_view name, const char* patch = nullptr) {
    GameRecord record;
    record.crc = crc;
    record.setName(name);
    if (patch) {
        record.patchText = std::make_shared<std::string>(patch);
    }
    return record;
}

// The CRC is padded to eight digits while the numbers have no leading zeros, and negative values
// come out as two's complement: -100 as FFFFFF9C, -5 as FFFFFFFB. The bar that begins a held patch
// text serves as the separator after the sixth number, and its closing LF becomes CR LF.
TEST(GameDatabase, HowARecordIsWritten) {
    GameRecord demo = makeRecord(0x0A1B2C3D, "Demo Quest");
    demo.flags = 3;
    demo.autoscrollScale = 100;
    EXPECT_EQ(formatDatabaseLine(demo), "0A1B2C3D|Demo Quest|3|0|0|0|64|0\r\n");

    GameRecord negative = makeRecord(0xFF, "");
    negative.flags = 0x00120013;
    negative.evenMoreSettings = 0xDEADBEEF;
    negative.autoscrollAddress = 0x7E0000;
    negative.autoscrollAddress2 = 0xA;
    negative.autoscrollScale = -100;
    negative.autoscrollOffset = -5;
    EXPECT_EQ(formatDatabaseLine(negative), "000000FF||120013|DEADBEEF|7E0000|A|FFFFFF9C|FFFFFFFB\r\n");

    EXPECT_EQ(formatDatabaseLine(makeRecord(1, "P", "|1A0=EAEA,3C=00\n")),
              "00000001|P|0|0|0|0|0|0|1A0=EAEA,3C=00\r\n");
    EXPECT_EQ(formatDatabaseLine(makeRecord(1, "P", "|0=00")), "00000001|P|0|0|0|0|0|0|0=00\r\n")
        << "a patch from a last line without end gets one";
}

// Compares the formatter with snprintf on 2000 records. The generator's seed is fixed, so a
// failing round fails again on the next run.
TEST(GameDatabase, LinesAsPrintfWritesThem) {
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        GameRecord record;
        // Small values as well as large, so that every digit count shows.
        auto number = [&random] { return static_cast<uint32_t>(random()) >> (random() % 32); };
        record.crc = number();
        // At most ten digits, so the name always fits its field and is written whole.
        record.setName(std::to_string(random()));
        record.flags = number();
        record.evenMoreSettings = number();
        record.autoscrollAddress = number();
        record.autoscrollAddress2 = number();
        record.autoscrollScale = static_cast<int32_t>(number());
        // Not shifted, so that about half the rounds have a negative offset. The values from
        // number() reach the top bit only when the shift happens to be 0.
        record.autoscrollOffset = static_cast<int32_t>(random());
        // The longest line here needs 8 + 1 + 10 + 6 * 9 + 2 = 75 characters and the closing NUL.
        char expected[160];
        std::snprintf(expected, sizeof expected, "%08X|%s|%X|%X|%X|%X|%X|%X\r\n", record.crc,
                      std::string(record.nameView()).c_str(), record.flags, record.evenMoreSettings,
                      record.autoscrollAddress, record.autoscrollAddress2,
                      static_cast<unsigned>(record.autoscrollScale),
                      static_cast<unsigned>(record.autoscrollOffset));
        ASSERT_EQ(formatDatabaseLine(record), expected);
    }
}

// Letters fold to lower case, not upper, and that decides where the characters between 'Z' and 'a'
// go: '_' is 0x5F, below 'a' (0x61) but above 'Z' (0x5A), so folding the other way would put
// "_Test" after "alpha". With signed bytes 0xE9 would be negative and sort before 'z'.
TEST(GameDatabase, NamesCompareAsStricmp) {
    EXPECT_LT(compareNamesIgnoringCase("_Test", "alpha"), 0);
    EXPECT_LT(compareNamesIgnoringCase("alpha", "Zeta"), 0);
    EXPECT_EQ(compareNamesIgnoringCase("ABC", "abc"), 0);
    EXPECT_LT(compareNamesIgnoringCase("ab", "ABC"), 0);
    EXPECT_GT(compareNamesIgnoringCase("\xE9t\xE9", "zz"), 0) << "bytes compare unsigned";
    EXPECT_LT(compareNamesIgnoringCase("[", "A"), 0) << "'A' folds to 'a', which is above '['";

    GameDatabase database;
    // Stored by rising CRC, while the names call for the reverse, so neither the order of storing
    // nor that of the CRCs can pass for the right one.
    for (const auto& r : {makeRecord(1, "Zeta"), makeRecord(2, "alpha"), makeRecord(3, "_Test")}) {
        storeGameRecord(database, r);
    }
    EXPECT_EQ(formatDatabase(database),
              "00000003|_Test|0|0|0|0|0|0\r\n"
              "00000002|alpha|0|0|0|0|0|0\r\n"
              "00000001|Zeta|0|0|0|0|0|0\r\n");
}

TEST(GameDatabase, SaveAndLoadKeepEveryField) {
    GameDatabase database;
    GameRecord full = makeRecord(0x12345678, std::string(31, 'Q'), "|1A0=EAEA,3C=00\n");
    full.flags = 0xFFFF001F;
    full.evenMoreSettings = 0x80000001;
    full.autoscrollAddress = 0x7E1234;
    full.autoscrollAddress2 = 0xFFFFFF;
    full.autoscrollScale = -250;
    // The lowest 32-bit value, written as a difference because 2147483648 does not fit an int. It
    // has to survive the way through the text as 80000000.
    full.autoscrollOffset = -2147483647 - 1;
    GameRecord unended = makeRecord(0x9ABCDEF0, "Unended", "|0=00");
    GameRecord empty = makeRecord(0x00000042, "");
    empty.autoscrollOffset = -5;
    // A name an old database held in a legacy code page goes back as the same bytes.
    const GameRecord legacy = makeRecord(0x00000077,
                                         "Caf\xE9 Ol\xE9 \xC7"
                                         "a");
    // Five records go in and four come back: a CRC of 0 is written like any other, but a line that
    // has it is skipped on reading.
    for (const auto& r : {full, unended, empty, legacy, makeRecord(0, "Zero crc")}) {
        storeGameRecord(database, r);
    }

    TempFolder folder;
    const std::string path = folder.file(kDatabaseFileName);
    ASSERT_TRUE(saveDatabase(database, path));
    const std::string onDisk = folder.get(kDatabaseFileName);
    ASSERT_FALSE(onDisk.empty());
    for (std::size_t i = 0; i < onDisk.size(); ++i) {
        if (onDisk[i] == '\n') {
            ASSERT_TRUE(i > 0 && onDisk[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    EXPECT_EQ(onDisk.substr(onDisk.size() - 2), "\r\n");
    EXPECT_NE(onDisk.find("00000000|Zero crc|"), std::string::npos) << "a crc 0 record is written";

    GameDatabase loaded;
    ASSERT_EQ(loadDatabase(loaded, path), DatabaseLoad::Loaded);
    ASSERT_EQ(loaded.size(), 4u) << "the crc 0 line is skipped on reading";
    for (const GameRecord& original : database.records()) {
        if (original.crc == 0) {
            continue;
        }
        SCOPED_TRACE(original.nameView());
        const GameRecord* back = findGameRecord(loaded, original.crc);
        ASSERT_NE(back, nullptr);
        // Compares the whole field, including the bytes after the name.
        EXPECT_EQ(std::memcmp(back->name, original.name, kNameFieldSize), 0);
        EXPECT_EQ(numbersOf(*back), numbersOf(original));
        ASSERT_EQ(back->patchText != nullptr, original.patchText != nullptr);
        if (back->patchText) {
            // A text such as "|0=00" gains an LF on its way through the file, because the save
            // ends every line and the load then sees an ended one.
            std::string expected = *original.patchText;
            if (expected.back() != '\n') {
                expected.push_back('\n');  // written as a complete line
            }
            EXPECT_EQ(*back->patchText, expected);
        }
    }
    // Saved again, the file is the same but for the line that did not read back.
    ASSERT_TRUE(saveDatabase(loaded, path));
    // The unended patch makes no difference to this second save: the first one already wrote its
    // line complete.
    std::string expected = onDisk;
    const std::string zeroLine = "00000000|Zero crc|0|0|0|0|0|0\r\n";
    // Has to hold before the erase below, which would throw if given npos as its position.
    ASSERT_NE(expected.find(zeroLine), std::string::npos);
    expected.erase(expected.find(zeroLine), zeroLine.size());
    EXPECT_EQ(folder.get(kDatabaseFileName), expected);
}

TEST(GameDatabase, MissingFileLeavesTheDatabaseAsItWas) {
    TempFolder folder;
    GameDatabase database;
    storeGameRecord(database, makeRecord(7, "Kept"));
    EXPECT_EQ(loadDatabase(database, folder.file("missing.dat")), DatabaseLoad::Missing);
    ASSERT_EQ(database.size(), 1u);
    EXPECT_EQ(findGameRecord(database, 7)->nameView(), "Kept");
}

// Two ways to fail: the folder to write in does not exist, and the target's name is taken by a
// directory. The closing check on the names also shows that neither attempt leaves a file of its
// own behind.
TEST(GameDatabase, FailedSaveReportsAndKeepsTheOldFile) {
    TempFolder folder;
    GameDatabase database;
    storeGameRecord(database, makeRecord(7, "New"));
    EXPECT_FALSE(saveDatabase(database, folder.file("no-such-folder/quorvane.dat")));
    std::filesystem::create_directory(folder.file("quorvane.dat"));
    EXPECT_FALSE(saveDatabase(database, folder.file("quorvane.dat")));
    EXPECT_EQ(folder.names(), std::set<std::string>{"quorvane.dat"});
}

// Storing replaces the record as a whole instead of merging it, so a null patch text in the entry
// removes the one stored before. The record is copied but the text behind patchText is shared, so
// a change to that string is seen from both sides.
TEST(GameDatabase, StoreInsertsOrReplacesAndSharesThePatch) {
    GameDatabase database;
    RomEntry entry;
    entry.record = makeRecord(0x55, "First", "|0=00\n");
    entry.record.romSize = 1024;
    storeGameRecord(database, entry);
    const GameRecord* stored = findGameRecord(database, 0x55);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->nameView(), "First");
    EXPECT_EQ(stored->patchText.get(), entry.record.patchText.get()) << "the text is shared, not copied";

    entry.record.setName("Renamed");
    entry.record.flags = FLAG_SRAM;
    entry.record.patchText = nullptr;
    EXPECT_EQ(findGameRecord(database, 0x55)->nameView(), "First") << "the entry keeps its own copy";
    storeGameRecord(database, entry);
    ASSERT_EQ(database.size(), 1u);
    // Looked up anew, so that the test does not depend on the earlier pointer outliving a store.
    stored = findGameRecord(database, 0x55);
    EXPECT_EQ(stored->nameView(), "Renamed");
    EXPECT_EQ(stored->flags, FLAG_SRAM);
    EXPECT_EQ(stored->patchText, nullptr);
}

// What a save must write, worked out apart from the program: every record's line, sorted by
// name as _stricmp compares (A-Z folded, unsigned bytes, a prefix first), equal names by CRC.
std::string sortedByName(const GameDatabase& database) {
    // A copy, so that sorting leaves the database's own order alone for the formatDatabase() call
    // it is compared with. Only the order is worked out independently here; the text of each line
    // comes from formatDatabaseLine(), which has tests of its own above.
    std::vector<GameRecord> records = database.records();
    const auto folded = [](std::string_view name) {
        std::string out(name);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    };
    std::sort(records.begin(), records.end(), [&](const GameRecord& a, const GameRecord& b) {
        const std::string x = folded(a.nameView());
        const std::string y = folded(b.nameView());
        // memcmp compares bytes as unsigned, over the length both names have. If they agree that
        // far, the shorter one goes first, and for equal lengths the CRC decides.
        const int byName = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        if (byName != 0) {
            return byName < 0;
        }
        return x.size() != y.size() ? x.size() < y.size() : a.crc < b.crc;
    });
    std::string text;
    for (const GameRecord& record : records) {
        text += formatDatabaseLine(record);
    }
    return text;
}

// A file as this program writes it: names in every case, names that share long starts, one name
// a prefix of another, equal names, bytes above 0x7F, patch texts.
std::string sortedFile() {
    GameDatabase database;
    const std::vector<std::string> names = {
        "alpha",         "Alpha",   "ALPHA beta", "Game number 1000", "Game number 10",
        "game number 2", "Zed",     "zed",        "_under",           "[bracket",
        "Caf\xE9",       "caf\xC9", "",           "Game number 10"};
    // A fixed start makes each call return the same file, which lineOrder() and the change cases
    // rely on. The multiplication wraps at 32 bits: the first name gets 0x1000 * 2654435761 +
    // 12345 = 0x779B4039. Setting the lowest bit keeps a CRC from being 0, which the parser would
    // skip.
    uint32_t crc = 0x1000;
    for (const std::string& name : names) {
        crc = crc * 2654435761u + 12345u;
        storeGameRecord(database, makeRecord(crc | 1, name, crc % 3 == 0 ? "|1A0=EA\n" : nullptr));
    }
    return sortedByName(database);
}

TEST(GameDatabase, SavedUnchangedALoadedFileIsWrittenUnchanged) {
    const std::string file = sortedFile();
    GameDatabase database;
    parseDatabase(database, file);
    EXPECT_EQ(formatDatabase(database), file);
}

// A plain function pointer, so the lambdas can capture nothing and call lineOrder() themselves for
// the CRCs they need.
struct ChangeCase {
    const char* what;
    void (*change)(GameDatabase&);
};

// Stores through a RomEntry, while rename() and removeAndStoreAgain() pass a GameRecord, so the
// change cases use both forms of storeGameRecord.
void storeNew(GameDatabase& database, uint32_t crc, const char* name) {
    RomEntry entry;
    entry.record = makeRecord(crc, name);
    storeGameRecord(database, entry);
}

// The CRCs of sortedFile()'s lines, in their order.
std::vector<uint32_t> lineOrder() {
    std::vector<uint32_t> crcs;
    const std::string file = sortedFile();
    // Relies on every line ending in LF. The last one takes the position to file.size() and ends
    // the loop; without it npos + 1 would wrap to 0 and the loop would start over.
    for (std::size_t at = 0; at < file.size(); at = file.find('\n', at) + 1) {
        crcs.push_back(static_cast<uint32_t>(std::stoul(file.substr(at, 8), nullptr, 16)));
    }
    return crcs;
}

// The CRC must be in the database, as the lookup's result is dereferenced unchecked. The change is
// made on a copy and stored under the same CRC, so it replaces the record.
void rename(GameDatabase& database, uint32_t crc, const char* name) {
    GameRecord record = *findGameRecord(database, crc);
    record.setName(name);
    storeGameRecord(database, record);
}

void removeAndStoreAgain(GameDatabase& database, uint32_t crc) {
    // Copied before the erase, since the record found is gone after it.
    const GameRecord again = *findGameRecord(database, crc);
    database.erase(crc);
    storeGameRecord(database, again);
}

// Whatever happened to the records since the load, the save is the full sort's text.
TEST(GameDatabase, SaveAfterChangesIsTheSortedText) {
    const std::vector<uint32_t> line = lineOrder();
    const std::vector<ChangeCase> cases = {
        {"games added",
         [](GameDatabase& d) {
             // The new names belong in different places: before the alphas, ahead of the longer
             // names that begin with "Game number 1", at the very end, and among games already
             // called "alpha", where the CRC decides.
             storeNew(d, 0xAAAA0001, "aardvark");
             storeNew(d, 0xAAAA0002, "Game number 1");
             storeNew(d, 0xAAAA0003, "zzz");
             storeNew(d, 0xAAAA0004, "alpha");
         }},
        {"games renamed",
         [](GameDatabase& d) {
             // The first game moves to the end and the last one towards the front. The third
             // rename gives one more game a name that two others have, so their order rests on the
             // CRCs.
             rename(d, lineOrder().front(), "Zulu");
             rename(d, lineOrder().back(), "AAA first now");
             rename(d, lineOrder()[6], "Game number 10");
         }},
        {"games looked up, one of them stored unchanged",
         [](GameDatabase& d) {
             for (const uint32_t crc : lineOrder()) {
                 findGameRecord(d, crc);
             }
             storeGameRecord(d, *findGameRecord(d, lineOrder()[2]));
         }},
        {"a patch text changed where it is shared, as a build upper-cases it",
         [](GameDatabase& d) {
             // Changes the first patch text it finds through the shared pointer, with no store
             // afterwards. The database is not told, yet the save has to write the new text.
             for (const uint32_t crc : lineOrder()) {
                 if (const GameRecord* record = findGameRecord(d, crc); record->patchText) {
                     *record->patchText = "|1A0=FF\n";
                     return;
                 }
             }
         }},
        {"games removed",
         [](GameDatabase& d) {
             // lineOrder() reads the fixed file and not the database, so the first removal does
             // not shift the second index.
             d.erase(lineOrder()[1]);
             d.erase(lineOrder()[5]);
         }},
        {"a game removed and stored again", [](GameDatabase& d) { removeAndStoreAgain(d, lineOrder()[3]); }},
        {"removed, stored again and one added",
         [](GameDatabase& d) {
             // One game goes and one comes, so the number of records ends where it began; a save
             // that judged by the count alone would miss the change.
             removeAndStoreAgain(d, lineOrder()[3]);
             d.erase(lineOrder()[4]);
             storeNew(d, 0xBBBB0001, "by hand");
         }},
    };
    // The changes index lineOrder() up to 6, so the file needs at least seven lines.
    ASSERT_GT(line.size(), 6u);
    // The file as this program writes it, and out of order with one game twice, as an edit by
    // hand may leave it.
    const std::string sorted = sortedFile();
    std::string edited = "0000000F|Replaced by the last line|0|0|0|0|0|0\r\n";
    for (std::size_t end = sorted.size(); end > 0;) {
        // Walks the lines from last to first. end lies just past a line's LF, so the search begins
        // at end - 2 to pass over that LF and find the one before. For the first line nothing is
        // found, npos + 1 wraps to 0, and the loop ends after adding it.
        const std::size_t start = sorted.rfind('\n', end - 2) + 1;
        edited += sorted.substr(start, end - start);
        end = start;
    }
    edited += "0000000F|Twice|0|0|0|0|0|0\r\n";
    for (const std::string& file : {sorted, edited}) {
        for (const ChangeCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Parsed anew for each case, so that the changes do not add up.
            GameDatabase database;
            parseDatabase(database, file);
            c.change(database);
            // Both sides read the database after the change, so this checks how the save orders
            // and writes the records, not whether the change itself took effect.
            EXPECT_EQ(formatDatabase(database), sortedByName(database));
        }
    }
}

// A file edited by hand, out of order and with a game twice: the save sorts it.
TEST(GameDatabase, FileOutOfOrderIsSavedSorted) {
    // The later line for 00000003 wins, so "zebra" is gone and the game sorts as "banana". "Mango"
    // comes last because its capital is folded; by plain bytes it would be first.
    GameDatabase database;
    parseDatabase(database,
                  "00000003|zebra|0|0|0|0|0|0\r\n00000001|apple|0|0|0|0|0|0\r\n00000002|Mango|0|0|0|0|0|0\r\n"
                  "00000003|banana|0|0|0|0|0|0\r\n");
    EXPECT_EQ(formatDatabase(database),
              "00000001|apple|0|0|0|0|0|0\r\n00000003|banana|0|0|0|0|0|0\r\n"
              "00000002|Mango|0|0|0|0|0|0\r\n");
}

}  // namespace
}  // namespace tolvik
