// `tolvik-cli info`: what adding a ROM would make of it, against the database file, changing nothing.

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "json_reader.h"

namespace tolvik::cli::test {
namespace {

class InfoCommand : public testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("known.smc"), makeRom(known));
        writeFile(dir.file("new_game.smc"), makeRom(fresh));
        writeFile(dir.file("Headered.smc"), makeRom(headered));
        writeFile(dir.file("empty.smc"), "");
        writeFile(dir.file("odd size.bin"), makeRom(odd));
        writeFile(dir.file("overdump.sfc"), makeRom(overdump));
        // The record starts with the CRC of the body, so known.smc is found by its content and
        // takes the name Known Game, not one made from its file name. The flags field is
        // hexadecimal: 15 here comes back as 0x15, which is 21, in the JSON.
        database = hex8(referenceCrc(romBody(known))) + "|Known Game|15|0|0|0|64|0|10=ab\n";
        writeFile(dir.file("quorvane.dat"), database);
    }

    TempFolder dir;
    const RomFixture known{0x10000, false, 1, HeaderWindow{false, 0x20, 3, 2}};
    const RomFixture fresh{0x10000, false, 2, HeaderWindow{true, 0x21, 0, 1}};
    // Apart from the second value this must stay equal to fresh. That value puts 512 bytes in
    // front of the body, and the tests count on both bodies having one CRC: change one fixture
    // alone and Headered.smc is no longer an earlier record.
    const RomFixture headered{0x10000, true, 2, HeaderWindow{true, 0x21, 0, 1}};  // fresh's body
    // Sizes are rounded up to a multiple of 4: 301 bytes become 304, while the 66236 bytes of
    // overdump are already 4 times 16559 and stay as they are.
    const RomFixture odd{301, false, 3, {}};  // below 512 after rounding: no copier header
    // 700 bytes over whole banks: the size rule takes a copier header, the internal header none.
    const RomFixture overdump{0x10000 + 700, false, 5, HeaderWindow{true, 0x21, 0, 1}};
    // Kept as written, so that a test can compare the file with it byte for byte after a run.
    std::string database;
};

struct Expected {
    std::string path;
    // In each row roundedSize is headerSize plus romSize; for Headered.smc that is 0x10200 = 512 +
    // 0x10000.
    int64_t roundedSize, headerSize, romSize;
    uint32_t crc;
    int64_t flags;
    std::string record;  // "database", "earlier" (a ROM above gave it) or "new"
    std::string name;
    bool hasPatch;
    // The default lets a row leave its notes out, and such a row then demands an empty list.
    std::vector<std::string> notes = {};
};

const std::string kNoHeader = "no valid internal header";

// The files go through a single run because a record can be "earlier" only in relation to the ROMs
// before it. The order of the rows therefore matters: with Headered.smc above new_game.smc, the
// two would swap their roles.
TEST_F(InfoCommand, JsonGivesEveryFieldOfEachRomInOrder) {
    const uint32_t freshCrc = referenceCrc(romBody(fresh));
    // The name "new game" comes from new_game.smc, its underscore turned into a space, and later
    // files with the same body keep it. The database wins over an earlier ROM: the last row
    // repeats known.smc under another path and still expects "database".
    const std::vector<Expected> expected{
        {"known.smc", 0x10000, 0, 0x10000, referenceCrc(romBody(known)), 0x15, "database", "Known Game",
         true},
        {"new_game.smc", 0x10000, 0, 0x10000, freshCrc, 0x01, "new", "new game", false},
        // The same body behind a copier header: the record the ROM above made, as a build takes it.
        {"Headered.smc", 0x10200, 512, 0x10000, freshCrc, 0x01, "earlier", "new game", false},
        {"empty.smc", 0, 0, 0, 0, 0, "new", "empty", false, {kNoHeader}},
        {"odd size.bin", 304, 0, 304, referenceCrc(makeRom(odd)), 0, "new", "odd size", false, {kNoHeader}},
        {"overdump.sfc",
         0x102BC,
         0,
         0x102BC,
         referenceCrc(makeRom(overdump)),
         0x01,
         "new",
         "overdump",
         false,
         {"header by internal header, not by size"}},
        {"./new_game.smc", 0x10000, 0, 0x10000, freshCrc, 0x01, "earlier", "new game", false},
        {dir.file("known.smc"), 0x10000, 0, 0x10000, referenceCrc(romBody(known)), 0x15, "database",
         "Known Game", true},
    };
    std::vector<std::string> args{"info", "--json"};
    for (const Expected& e : expected) {
        args.push_back(e.path);
    }
    const CommandRun run = runCli(args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // Doubts about a file belong in its notes, so stderr stays empty although empty.smc and
    // overdump.sfc are in the run.
    EXPECT_EQ(run.err, "");
    auto json = parseJson(run.out);
    ASSERT_TRUE(json) << run.out;
    ASSERT_EQ(json->kind, Json::Kind::Array);
    // The loop below uses one index for both lists, so a different count has to end the test here.
    ASSERT_EQ(json->items.size(), expected.size());
    const std::vector<std::string> keys{"path",   "roundedSize", "headerSize", "romSize",  "crc",   "flags", "known",
                                        "record", "name",        "hasPatch",   "patch",    "notes"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& rom = (*json)[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.path);
        // This also proves that the members exist. Without it a missing "patch" would pass further
        // down, because looking up an absent key gives a Null value.
        EXPECT_EQ(rom.keys(), keys);
        EXPECT_EQ(rom["path"].text, e.path);
        EXPECT_EQ(rom["roundedSize"].integer(), e.roundedSize);
        EXPECT_EQ(rom["headerSize"].integer(), e.headerSize);
        EXPECT_EQ(rom["romSize"].integer(), e.romSize);
        EXPECT_EQ(rom["crc"].text, hex8(e.crc));
        EXPECT_EQ(rom["flags"].integer(), e.flags);
        // Json's boolean is false by default, so without this check a null in place of false would
        // pass the next line in the rows that are not from the database.
        EXPECT_EQ(rom["known"].kind, Json::Kind::Bool);
        EXPECT_EQ(rom["known"].boolean, e.record == "database");
        EXPECT_EQ(rom["record"].text, e.record);
        EXPECT_EQ(rom["name"].text, e.name);
        EXPECT_EQ(rom["hasPatch"].boolean, e.hasPatch);
        EXPECT_EQ(rom["patch"].kind, Json::Kind::Null);
        // A value of another kind has no items and would pass for an empty list of notes.
        ASSERT_EQ(rom["notes"].kind, Json::Kind::Array);
        std::vector<std::string> notes;
        for (const Json& note : rom["notes"].items) {
            notes.push_back(note.text);
        }
        EXPECT_EQ(notes, e.notes);
    }
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), database) << "info changes no file";
}

// An argument that cannot be read costs exit status 1 but not the output for the other ROMs. A
// folder is searched for files even if its own name ends in .smc, so the complaint is about the
// readme.txt inside it.
TEST_F(InfoCommand, RomThatCannotBeOpenedIsNamedWithTheReasonAndLeftOut) {
    std::filesystem::create_directory(dir.path() / "folder.smc");
    writeFile(dir.file("folder.smc/readme.txt"), "no game");
    const CommandRun run = runCli({"info", "--json", "missing.smc", "known.smc", "folder.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    // Comparing the whole of stderr fixes the order of the messages, which is that of the
    // arguments, and rules out an extra line about known.smc.
    EXPECT_EQ(run.err,
              testkit::native("tolvik-cli info: can't read missing.smc: no such file or folder\n"
                              "tolvik-cli info: can't read folder.smc/readme.txt: not a SNES ROM or zip "
                              "archive by its name\n"));
    auto json = parseJson(run.out);
    ASSERT_TRUE(json) << run.out;
    ASSERT_EQ(json->items.size(), 1u);
    EXPECT_EQ((*json)[0]["path"].text, "known.smc");
}

TEST_F(InfoCommand, OtherDatabaseAndTextForm) {
    // With another (here missing) database the known ROM is new, and named after its file.
    const CommandRun other = runCli({"info", "--database", "none.dat", "known.smc"}, dir);
    // A database file that does not exist counts as one without records, not as a failure.
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out.find("known.smc\n"), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("name:        known (new game)"), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("crc:         " + hex8(referenceCrc(romBody(known)))), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.dat"));

    const CommandRun known = runCli({"info", "known.smc"}, dir);
    ASSERT_EQ(known.status, 0) << known.err;
    EXPECT_NE(known.out.find("Known Game (in the database)"), std::string::npos) << known.out;
    EXPECT_NE(known.out.find("patch text:  yes"), std::string::npos) << known.out;
    EXPECT_EQ(known.out.find("note:"), std::string::npos) << known.out;

    // A doubtful file is still shown in full, the note after its row.
    const CommandRun doubtful = runCli({"info", "overdump.sfc", "empty.smc"}, dir);
    ASSERT_EQ(doubtful.status, 0) << doubtful.err;
    const auto overdumpRow = doubtful.out.find("overdump.sfc\n");
    const auto overruled = doubtful.out.find("  note:        header by internal header, not by size\n");
    const auto emptyRow = doubtful.out.find("empty.smc\n");
    const auto missing = doubtful.out.find("  note:        " + kNoHeader + "\n");
    // find gives npos, the largest size_t, for text that is not there. Once the last position is
    // known to be real, the chain of strict comparisons below also fails if one of the other three
    // is npos.
    ASSERT_NE(missing, std::string::npos) << doubtful.out;
    EXPECT_TRUE(overdumpRow < overruled && overruled < emptyRow && emptyRow < missing) << doubtful.out;
    // 66236 is 65536 + 700: the extra bytes count as body, and none are taken off as a header.
    EXPECT_NE(doubtful.out.find("copier header 0, body 66236"), std::string::npos) << doubtful.out;
}

TEST_F(InfoCommand, LegacyNamesArePrintedAsTheWindowShowsThem) {
    // An older tool's database holds names in Windows-1252; a terminal shows UTF-8.
    writeFile(dir.file("quorvane.dat"), hex8(referenceCrc(romBody(known))) + "|Caf\xE9 \x92n|0|0|0|0|0|0\n");
    const CommandRun info = runCli({"info", "known.smc"}, dir);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("name:        Caf\u00E9 \u2019n (in the database)"), std::string::npos)
        << info.out;

    // The image header keeps the name's bytes; inspect's listing reads them the same way.
    ASSERT_EQ(runCli({"build", "--output", "t.gba", "known.smc"}, dir).status, 0);
    const CommandRun inspect = runCli({"inspect", "t.gba"}, dir);
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    // The name built into the image is in capitals, but just its ASCII letters change: n becomes N
    // while the accented e stays lower case.
    EXPECT_NE(inspect.out.find("\"CAF\u00E9 \u2019N\""), std::string::npos) << inspect.out;

    // The JSON forms give the same text: 0x92 is the quote the window shows, not control U+0092.
    const CommandRun infoJson = runCli({"info", "--json", "known.smc"}, dir);
    EXPECT_NE(infoJson.out.find("\"name\": \"Caf\u00E9 \u2019n\""), std::string::npos) << infoJson.out;
    const CommandRun inspectJson = runCli({"inspect", "--json", "t.gba"}, dir);
    EXPECT_NE(inspectJson.out.find("\"name\": \"CAF\u00E9 \u2019N\""), std::string::npos) << inspectJson.out;
    const CommandRun extractJson = runCli({"extract", "--json", "--to", "out", "t.gba"}, dir);
    EXPECT_NE(extractJson.out.find("\"name\": \"CAF\u00E9 \u2019N\""), std::string::npos) << extractJson.out;
}

TEST_F(InfoCommand, DatabaseThatIsNotTextShowsNothingAndSaysWhy) {
    // A UTF-16 database cannot be looked in: its known games would be shown as new ones.
    const std::string utf16{'\xFF', '\xFE', '7', '\0', '3', '\0'};
    // The bytes are a little-endian byte-order mark, then the digits 7 and 3 with a zero byte
    // after each. The string is listed char by char because one built from a plain literal would
    // end at the first zero.
    writeFile(dir.file("quorvane.dat"), utf16);
    const CommandRun run = runCli({"info", "known.smc"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not 8-bit text"), std::string::npos) << run.err;
    // info saves nothing: it must not say it held back to keep the database's games.
    EXPECT_EQ(run.err.find("lost"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing shown"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(dir.file("quorvane.dat")), utf16);
}

// A wrong command line gives status 2, which sets it apart from the status 1 of an unreadable ROM
// or database. Even with --json, stdout stays empty and holds no empty array.
TEST_F(InfoCommand, NoRomIsAUsageError) {
    const CommandRun run = runCli({"info", "--json"}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: tolvik-cli info"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tolvik::cli::test
