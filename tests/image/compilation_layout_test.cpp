// Images written to real files and read back by position, as the handheld reads them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "image/compilation.h"
#include "image/emulator_image.h"
#include "image_test_support.h"

namespace tolvik {
namespace {

using namespace test;

// 354,272 bytes for the generated placeholder; the length of the file given when building otherwise.
std::size_t builtinLength() {
    return builtinEmulatorImage().size();
}

// Builds the expected body apart from the code under test: the file's bytes from skip on, cut or
// filled with zeros to length. For a file of 1026 bytes with skip 0 and length 1028, bytes 1026
// and 1027 stay zero. A file shorter than skip never enters the loop, so i - skip cannot wrap.
Bytes expectedBody(const Bytes& file, std::size_t skip, std::size_t length) {
    Bytes body(length, 0);
    for (std::size_t i = skip; i < file.size() && i - skip < length; ++i) {
        body[i - skip] = file[i];
    }
    return body;
}

// gtest makes a new fixture object for each test, so each starts with its own folder and no output
// or emulator file from another test.
class CompilationLayout : public ::testing::Test {
  protected:
    std::string dir() const { return temp.path().string(); }

    // The rows point into the caller's vector, so entries must outlive the request and must not
    // grow after this call. The emulator path is filled in even though the file is usually absent;
    // a test that wants it used creates it first.
    CompilationRequest request(const std::vector<RomEntry>& entries) const {
        CompilationRequest r;
        for (const RomEntry& e : entries) {
            r.rows.push_back(&e);
        }
        r.outputPath = temp.file("Tolvik.ds.gba");
        r.emulatorImagePath = temp.file(kEmulatorImageFileName);
        r.durable = false;
        return r;
    }

    Bytes output() const { return readBytes(temp.file("Tolvik.ds.gba")); }

    TempFolder temp;
};

// Both bodies are multiples of 4, so no fill is involved and the image is the built-in part plus 4
// + 64 + 1000 + 64 + 2048 bytes.
TEST_F(CompilationLayout, WithoutAnEmulatorFileTheBuiltinImageComesFirstAndTheCountFollowsIt) {
    const Bytes romA = patternBytes(1000, 1), romB = patternBytes(2048, 2);
    writeFile(temp.file("a.smc"), romA);
    writeFile(temp.file("b.smc"), romB);
    std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "Super game"),
                                     makeEntry(dir(), "b.smc", "Star")};
    entries[0].record.crc = 0xDEADBEEF;
    entries[0].record.autoscrollScale = 101;
    entries[1].record.flags = FLAG_MODE21 | FLAG_SRAM;
    entries[1].record.autoscrollScale = -20;

    const CompilationResult result = writeCompilation(request(entries));

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(result.usedEmulatorFile);
    EXPECT_EQ(result.blocksWritten, 2);
    EXPECT_EQ(result.rowsSkipped, 0);
    const Bytes image = output();
    EXPECT_EQ(result.imageSize, image.size());
    // The comparison below reads builtinLength() bytes of the image without a bound of its own, so
    // a shorter image has to stop the test here.
    ASSERT_GE(image.size(), builtinLength());
    EXPECT_TRUE(std::equal(builtinEmulatorImage().begin(), builtinEmulatorImage().end(), image.begin()));

    const WalkedImage walked = walkImage(image, builtinLength());
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.count, 2);
    EXPECT_EQ(walked.blocks[0].name(), "SUPER GAME");
    EXPECT_EQ(walked.blocks[0].crc, 0xDEADBEEFu);
    // 258 is the whole part of 101 * 256 / 100 = 258.56. The negative scale of the second entry
    // comes out as 0.
    EXPECT_EQ(walked.blocks[0].scale, 258);
    EXPECT_EQ(walked.blocks[0].body, expectedBody(romA, 0, 1000));
    EXPECT_EQ(walked.blocks[1].name(), "STAR");
    EXPECT_EQ(walked.blocks[1].flags, FLAG_MODE21 | FLAG_SRAM);
    EXPECT_EQ(walked.blocks[1].scale, 0);
    EXPECT_EQ(walked.blocks[1].body, romB);
}

// The count must start at a multiple of 4, so 9 bytes of emulator become 12 and 7 become 8. An
// empty file still counts as an emulator file: it gives an image that starts with the count and
// does not bring back the built-in one.
TEST_F(CompilationLayout, AnEmulatorFileIsCopiedWholeWithZeroFillAndTheCountFollowsIt) {
    const struct {
        const char* what;
        std::size_t fileSize, imageLength;
    } cases[] = {
        {"4n + 1 bytes", 9, 12},
        {"4n + 3 bytes", 7, 8},
        {"a multiple of 4", 16, 16},
        {"empty: the image starts with the count", 0, 0},
    };
    writeFile(temp.file("a.smc"), patternBytes(40, 3));
    const std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "a")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes emulator = patternBytes(c.fileSize, 9);
        writeFile(temp.file(kEmulatorImageFileName), emulator);

        const CompilationResult result = writeCompilation(request(entries));

        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(result.usedEmulatorFile);
        const Bytes image = output();
        ASSERT_GE(image.size(), c.imageLength);
        EXPECT_EQ(Bytes(image.begin(), image.begin() + c.imageLength),
                  expectedBody(emulator, 0, c.imageLength));
        const WalkedImage walked = walkImage(image, c.imageLength);
        EXPECT_TRUE(walked.ok);
        EXPECT_EQ(walked.count, 1);
    }
}

// A path that merely exists is not enough. With a folder there the build must succeed with the
// built-in image, not fail on trying to read the folder.
TEST_F(CompilationLayout, AFolderNamedLikeTheEmulatorFileIsNotAnEmulatorImage) {
    std::filesystem::create_directory(temp.file(kEmulatorImageFileName));
    writeFile(temp.file("a.smc"), patternBytes(40, 3));
    const std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "a")};

    const CompilationResult result = writeCompilation(request(entries));

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(result.usedEmulatorFile);
    const WalkedImage walked = walkImage(output(), builtinLength());
    EXPECT_TRUE(walked.ok);
    EXPECT_EQ(walked.count, 1);
}

// All rows go into one image, a long body first, so fill bytes that kept an earlier body's
// content would show.
TEST_F(CompilationLayout, EachBodyIsItsFileFromTheHeaderOnWithZeroFillAndRomSizeIsItsLength) {
    const struct {
        const char* what;
        std::size_t fileSize;
        int32_t headerSize;
        // Differs from the real length in several cases, such as 1024 against 4096 for the file
        // that grew, so a build that trusted the recorded size would cut or overfill the body.
        int32_t recordedRomSize;  // from when the entry was made
        // The file size less the header, rounded up to a multiple of 4: 512 + 5 bytes with a
        // 512-byte header leave 5, which become 8. It is 0 when the file is shorter than its
        // header, as with 100 bytes against 512.
        std::size_t bodyLength;
    } cases[] = {
        {"grew since the entry was made", 4096, 0, 1024, 4096},
        {"4n + 2 bytes", 1026, 0, 1028, 1028},
        {"copier header", 512 + 32768 + 2, 512, 32772, 32772},
        {"copier header, 4n + 1 bytes after it", 512 + 5, 512, 8, 8},
        {"shrank since the entry was made", 1000, 0, 8192, 1000},
        {"empty file", 0, 0, 0, 0},
        {"now shorter than its copier header", 100, 512, 32768, 0},
        {"a multiple of 4", 64, 0, 64, 64},
    };
    std::vector<RomEntry> entries;
    std::vector<Bytes> files;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "rom" + std::to_string(i) + ".smc";
        files.push_back(patternBytes(cases[i].fileSize, static_cast<uint8_t>(i)));
        writeFile(temp.file(name), files.back());
        entries.push_back(makeEntry(dir(), name, cases[i].what, cases[i].headerSize));
        entries.back().record.romSize = cases[i].recordedRomSize;
    }

    // The request is made only once the vector is complete, because a later push_back could move
    // the entries its rows point to.
    const CompilationResult result = writeCompilation(request(entries));

    ASSERT_TRUE(result.ok) << result.message;
    const WalkedImage walked = walkImage(output(), builtinLength());
    ASSERT_TRUE(walked.ok);
    // Stops the test when a block is missing, since the loop below indexes blocks by case number.
    ASSERT_EQ(walked.blocks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(walked.blocks[i].romSize, static_cast<int32_t>(cases[i].bodyLength));
        EXPECT_EQ(walked.blocks[i].body,
                  expectedBody(files[i], static_cast<std::size_t>(cases[i].headerSize), cases[i].bodyLength));
    }
}

TEST_F(CompilationLayout, AMissingRomIsLeftOutOfTheCountTheBlocksAndTheRowsWritten) {
    for (const char* name : {"a.smc", "b.smc", "c.smc"}) {
        writeFile(temp.file(name), patternBytes(100, static_cast<uint8_t>(name[0])));
    }
    const std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "first"),
                                           makeEntry(dir(), "b.smc", "second"),
                                           makeEntry(dir(), "c.smc", "third")};
    // Removed after the entries are made, so the second row names a file that existed then but is
    // gone when the build reads it.
    std::filesystem::remove(temp.file("b.smc"));
    std::vector<std::pair<int, std::string>> announced;
    CompilationRequest r = request(entries);
    r.onBlock = [&announced](int row, const std::string& path) { announced.emplace_back(row, path); };

    const CompilationResult result = writeCompilation(r);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.blocksWritten, 2);
    EXPECT_EQ(result.rowsSkipped, 1);
    // These are positions in the request's rows, not block numbers: the third row keeps its 2
    // although it is the second block. The announced rows use the same numbering.
    EXPECT_EQ(result.rowsWritten, (std::vector<int>{0, 2}));
    const std::vector<std::pair<int, std::string>> rows = {{0, temp.file("a.smc")}, {2, temp.file("c.smc")}};
    EXPECT_EQ(announced, rows);
    const WalkedImage walked = walkImage(output(), builtinLength());
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.count, 2);
    EXPECT_EQ(walked.blocks[0].name(), "FIRST");
    EXPECT_EQ(walked.blocks[1].name(), "THIRD");
    EXPECT_EQ(walked.blocks[1].body, patternBytes(100, 'c'));
}

// The sink and the callback write to one log, so it shows how announcements and writes interleave,
// not just that both happened.
TEST_F(CompilationLayout, EachRowIsAnnouncedJustBeforeItsBlock) {
    writeFile(temp.file("a.smc"), patternBytes(100, 1));  // body 100
    writeFile(temp.file("c.smc"), patternBytes(10, 2));   // body 12
    const std::vector<RomEntry> entries = {
        makeEntry(dir(), "a.smc", "a"), makeEntry(dir(), "missing.smc", "b"), makeEntry(dir(), "c.smc", "c")};
    EventLog log;
    MemorySink sink(&log);
    CompilationRequest r = request(entries);
    r.onBlock = noteBlocks(log, sink);

    const CompilationResult result = writeCompilationTo(sink, r);

    ASSERT_TRUE(result.ok) << result.message;
    // One write for the emulator image, for each header and for each body.
    const std::size_t e = builtinLength();
    // Offsets count from the end of the emulator image: the count is at 0, the first header at 4
    // and its body at 68, the second header at 4 + 64 + 100 = 168 and its body at 232, which ends
    // at 244. The missing row 1 leaves no event. The count is written first to hold its place and
    // overwritten last, when the number of blocks is known.
    const auto at = [e](std::size_t offset) { return " at " + std::to_string(e + offset); };
    // One write for the emulator image, for each header and for each body.
    const std::vector<std::string> expected = {
        "write " + std::to_string(e) + " at 0",
        "write 4" + at(0),
        "row 0" + at(4),
        "write 64" + at(4),
        "write 100" + at(68),
        "row 2" + at(168),
        "write 64" + at(168),
        "write 12" + at(232),
        "overwrite 4" + at(0),
    };
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(le32(sink.bytes(), e), 2u);
    EXPECT_EQ(result.imageSize, e + 244);
}

TEST_F(CompilationLayout, APatchChangesTheBodyIncludingFillBytesAndUpperCasesTheSharedText) {
    const Bytes rom = patternBytes(10, 5);  // body 12: bytes 10 and 11 are fill
    writeFile(temp.file("a.smc"), rom);
    std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "a")};
    // Offsets and bytes are hexadecimal. a=beef puts BE at offset 10 and EF at 11, both fill
    // bytes, so the patch has to be applied after the body is filled.
    const PatchText shared = std::make_shared<std::string>("|2=ab,a=beef,c=11\n");
    entries[0].record.patchText = shared;
    // Copying the record copies the pointer, not the text, so the upper-casing done by the build
    // must show through this copy too.
    GameRecord databaseCopy = entries[0].record;

    const CompilationResult result = writeCompilation(request(entries));

    ASSERT_TRUE(result.ok) << result.message;
    Bytes body = expectedBody(rom, 0, 12);
    body[2] = 0xAB;
    body[10] = 0xBE;
    body[11] = 0xEF;  // offset 0xC lies past the body and is dropped
    const WalkedImage walked = walkImage(output(), builtinLength());
    ASSERT_TRUE(walked.ok);
    ASSERT_EQ(walked.count, 1);
    EXPECT_EQ(walked.blocks[0].body, body);
    EXPECT_EQ(*databaseCopy.patchText, "|2=AB,A=BEEF,C=11\n");
    // The patch applies to the body in the image; the user's ROM file must stay as it was.
    EXPECT_EQ(readBytes(temp.file("a.smc")), rom);
}

TEST_F(CompilationLayout, AnExistingImageIsReplacedAndNoTemporaryFileStays) {
    writeFile(temp.file("Tolvik.ds.gba"), Bytes(5000, 0xEE));
    writeFile(temp.file("a.smc"), patternBytes(8, 1));
    const std::vector<RomEntry> entries = {makeEntry(dir(), "a.smc", "a")};

    const CompilationResult result = writeCompilation(request(entries));

    ASSERT_TRUE(result.ok) << result.message;
    // The exact size shows that the new image replaced the old file and was not added to its 5000
    // bytes.
    EXPECT_EQ(output().size(), builtinLength() + 4 + 64 + 8);
    EXPECT_EQ(temp.names(), (std::set<std::string>{"Tolvik.ds.gba", "a.smc"}));
}

}  // namespace
}  // namespace tolvik
