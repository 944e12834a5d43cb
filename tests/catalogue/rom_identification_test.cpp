// Identifying ROM files: the sizes, the copier header, the body CRC and the flags read from the
// internal header.

#include "catalogue/rom_identification.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "catalogue/game_record.h"
#include "tests/common/rom_builder.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::HeaderWindow;
using testkit::noisyRom;
using testkit::RomBuilder;
using testkit::TempFolder;

using File = InputFile;

File openRom(const TempFolder& folder, const std::string& name, const std::string& bytes) {
    folder.put(name, bytes);
    return InputFile::open(folder.file(name));
}

uint32_t zlibCrc(const std::string& bytes, std::size_t from) {
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data()) + from;
    return static_cast<uint32_t>(::crc32(0, data, static_cast<uInt>(bytes.size() - from)));
}

struct SizeCase {
    const char* what;
    std::size_t rawSize;
    int64_t rounded;
    int32_t header;
};

TEST(RomInspection, SizeHeaderAndBodyCrcOfFiles) {
    const std::vector<SizeCase> cases = {
        {"empty file", 0, 0, 0},
        {"exactly a copier header, empty body", 512, 512, 512},
        {"one body byte after the header", 513, 516, 512},
        {"rounding reaches a whole bank", 32767, 32768, 0},
        {"remainder 508 is no header", 32768 + 508, 32768 + 508, 0},
        {"remainder 511 rounds up to a header", 32768 + 511, 32768 + 512, 512},
        {"1 MiB plus 256", 1048576 + 256, 1048576 + 256, 0},
        {"rounding tips it to a header", 1049085, 1049088, 512},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = noisyRom(c.rawSize).body();
        const File file = openRom(folder, "rom.smc", bytes);
        ASSERT_TRUE(file);
        const int64_t rounded = roundedFileSize(file);
        EXPECT_EQ(rounded, c.rounded);
        const int32_t header = copierHeaderSize(rounded);
        EXPECT_EQ(header, c.header);
        // Only the bytes in the file count, not the ones the rounding adds.
        const uint32_t expected =
            bytes.size() > static_cast<std::size_t>(header) ? zlibCrc(bytes, header) : 0;
        EXPECT_EQ(bodyCrc(file, header), expected);
    }
}

TEST(RomInspection, CrcOfEmptyBodyIsZero) {
    TempFolder folder;
    const File file = openRom(folder, "header-only.smc", std::string(512, 'h'));
    ASSERT_TRUE(file);
    EXPECT_EQ(bodyCrc(file, 512), 0u);
    EXPECT_EQ(bodyCrc(file, 4096), 0u) << "a start past the end is an empty body";
}

using WindowBytes = std::array<uint8_t, kHeaderWindowSize>;

WindowBytes makeWindow(const HeaderWindow& w) {
    WindowBytes bytes{};
    bytes[5] = w.mapMode;
    bytes[8] = w.sramSize;
    bytes[9] = w.destination;
    bytes[45] = w.resetVectorHigh;
    return bytes;
}

struct WindowCase {
    const char* what;
    HeaderWindow mode20;
    HeaderWindow mode21;
    uint32_t flags;
};

TEST(RomInspection, FlagsFromTheTwoWindows) {
    const HeaderWindow invalid{0x00, 0, 0, 0x00};
    const std::vector<WindowCase> cases = {
        {"both valid: mode 20 wins", {0x20, 1, 2, 0x80}, {0x21, 0, 0, 0xFF}, FLAG_PAL | FLAG_SRAM},
        {"neither valid: PAL and SRAM from the mode 20 window",
         {0x21, 3, 5, 0x80},
         {0x20, 0, 0, 0x80},
         FLAG_PAL | FLAG_SRAM},
        {"mode 21 only", {0x00, 0, 0, 0x80}, {0x21, 2, 0, 0x80}, FLAG_MODE21 | FLAG_SRAM},
        {"map mode 0x35 passes in mode 21", invalid, {0x35, 0, 2, 0x80}, FLAG_MODE21 | FLAG_PAL},
        {"map mode 0x29 fails in mode 21", {0x00, 0, 0, 0x00}, {0x29, 1, 2, 0x80}, 0},
        {"reset vector below 0x8000 fails", {0x20, 1, 2, 0x7F}, {0x21, 0, 0, 0x80}, FLAG_MODE21},
        {"SRAM size 8 invalidates", {0x20, 8, 2, 0x80}, {0x21, 0, 0, 0x80}, FLAG_MODE21},
        {"SRAM size 0 gives no SRAM", {0x30, 0, 2, 0x80}, invalid, FLAG_PAL},
        {"SRAM size 7 is the largest", {0x20, 7, 0, 0x80}, invalid, FLAG_SRAM},
        {"destination 1 is not PAL", {0x20, 0, 1, 0x80}, invalid, 0},
        {"destination 2 is PAL", {0x20, 0, 2, 0x80}, invalid, FLAG_PAL},
        {"destination 12 is PAL", {0x20, 0, 12, 0x80}, invalid, FLAG_PAL},
        {"destination 13 is not PAL", {0x20, 0, 13, 0x80}, invalid, 0},
        {"destination 14 is PAL", {0x20, 0, 14, 0x80}, invalid, FLAG_PAL},
        {"destination 20 is PAL", {0x20, 0, 20, 0x80}, invalid, FLAG_PAL},
        {"destination 21 is not PAL", {0x20, 0, 21, 0x80}, invalid, 0},
        {"destination 255 is not PAL", {0x20, 0, 255, 0x80}, invalid, 0},
    };
    for (const auto& c : cases) {
        const WindowBytes mode20 = makeWindow(c.mode20);
        const WindowBytes mode21 = makeWindow(c.mode21);
        EXPECT_EQ(detectRomFlagsFromWindows(mode20.data(), mode21.data()), c.flags) << c.what;
    }
}

TEST(RomInspection, MapModesEachWindowAccepts) {
    // The mask leaves bits 0x02, 0x04 and 0x10 free; each window is tested for its own mode only.
    const std::vector<uint8_t> mode20Accepts = {0x20, 0x22, 0x24, 0x26, 0x30, 0x32, 0x34, 0x36};
    const std::vector<uint8_t> mode21Accepts = {0x21, 0x23, 0x25, 0x27, 0x31, 0x33, 0x35, 0x37};
    auto contains = [](const std::vector<uint8_t>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    const WindowBytes invalid = makeWindow({0x00, 0, 0, 0x00});
    for (int mapMode = 0; mapMode < 256; ++mapMode) {
        // A mode 20 window that is valid hides the mode 21 one, which shows as a missing FLAG_MODE21.
        const WindowBytes candidate = makeWindow({static_cast<uint8_t>(mapMode), 0, 0, 0x80});
        const WindowBytes mode21Valid = makeWindow({0x21, 0, 0, 0x80});
        const bool mode20Valid =
            !(detectRomFlagsFromWindows(candidate.data(), mode21Valid.data()) & FLAG_MODE21);
        EXPECT_EQ(mode20Valid, contains(mode20Accepts, mapMode)) << "mode 20, map mode " << mapMode;
        const bool mode21ValidHere =
            detectRomFlagsFromWindows(invalid.data(), candidate.data()) & FLAG_MODE21;
        EXPECT_EQ(mode21ValidHere, contains(mode21Accepts, mapMode)) << "mode 21, map mode " << mapMode;
    }
}

TEST(RomInspection, DetectsFromTheFileAfterItsCopierHeader) {
    TempFolder folder;
    // Zeros around the windows, so that what is read at the wrong place is known.
    const RomBuilder rom = RomBuilder(0x10000).mode20({0x00, 0, 0, 0x00}).mode21({0x31, 3, 9, 0x80});
    const File bare = openRom(folder, "bare.smc", rom.body());
    const File headed = openRom(folder, "headed.smc", rom.withCopierHeader());
    ASSERT_TRUE(bare && headed);
    EXPECT_EQ(detectRomFlags(bare, 0), FLAG_MODE21 | FLAG_PAL | FLAG_SRAM);
    EXPECT_EQ(detectRomFlags(headed, 512), FLAG_MODE21 | FLAG_PAL | FLAG_SRAM);
    // Read at the wrong place, both windows fall on zeros 512 bytes before the real ones: neither
    // is valid, and the mode 20 window's zero SRAM and destination bytes give no flag at all.
    EXPECT_EQ(detectRomFlags(headed, 0), 0u);
}

TEST(RomInspection, MissingBytesOfAShortFileCountAsZero) {
    TempFolder folder;
    // The mode 20 window is cut after its destination byte: the reset vector reads as 0, so the
    // window is invalid, but as the fallback its SRAM and destination bytes still count.
    const RomBuilder cut = noisyRom(0x7FD0 + 10).mode20({0x20, 2, 3, 0x80});
    const File cutFile = openRom(folder, "cut.smc", cut.body());
    ASSERT_TRUE(cutFile);
    EXPECT_EQ(detectRomFlags(cutFile, 0), FLAG_PAL | FLAG_SRAM);

    const File tiny = openRom(folder, "tiny.smc", std::string(100, '\x05'));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(detectRomFlags(tiny, 0), 0u);
    // Detection after hitting the end must not leave the stream unusable for the CRC.
    EXPECT_EQ(bodyCrc(tiny, 0), zlibCrc(std::string(100, '\x05'), 0));
}

TEST(RomInspection, BankSizedBodyIsTheSameGameWithOrWithoutCopierHeader) {
    TempFolder folder;
    const RomBuilder rom = noisyRom(4 * 32768).mode21({0x21, 1, 2, 0x80});
    const File bare = openRom(folder, "bare.smc", rom.body());
    const File headed = openRom(folder, "headed.smc", rom.withCopierHeader());
    ASSERT_TRUE(bare && headed);
    const int32_t bareHeader = copierHeaderSize(roundedFileSize(bare));
    const int32_t headedHeader = copierHeaderSize(roundedFileSize(headed));
    EXPECT_EQ(bareHeader, 0);
    EXPECT_EQ(headedHeader, 512);
    EXPECT_EQ(bodyCrc(bare, bareHeader), bodyCrc(headed, headedHeader));
    EXPECT_EQ(bodyCrc(bare, bareHeader), zlibCrc(rom.body(), 0));
    EXPECT_EQ(detectRomFlags(bare, bareHeader), FLAG_MODE21 | FLAG_PAL | FLAG_SRAM);
    EXPECT_EQ(detectRomFlags(headed, headedHeader), FLAG_MODE21 | FLAG_PAL | FLAG_SRAM);
}

}  // namespace
}  // namespace tolvik

namespace tolvik {
namespace {

struct OnePassCase {
    const char* what;
    std::string bytes;
};

// The one pass that adding a ROM makes gives what the separate reads give, whatever the file's
// size says about blocks: files of one block, on and just past the block boundary, several
// blocks, and headers that the size rule gets wrong.
TEST(RomInspection, OnePassMatchesTheSeparateReads) {
    const HeaderWindow mode21{0x21, 3, 9, 0x80};
    const std::vector<OnePassCase> cases = {
        {"empty", ""},
        {"shorter than a copier header", std::string(509, '\x11')},
        {"copier header and a few bytes", std::string(515, '\x22')},
        {"mode 21 with a copier header", noisyRom(0x10000).mode21(mode21).withCopierHeader()},
        {"one block", noisyRom(kReadBlockSize).mode21(mode21).body()},
        {"one block less one byte", noisyRom(kReadBlockSize - 1).body()},
        {"one block and one byte", noisyRom(kReadBlockSize + 1).mode21(mode21).body()},
        {"two blocks and a copier header", noisyRom(2 * kReadBlockSize).mode21(mode21).withCopierHeader()},
        // The size rule sees a copier header in both; the internal header says otherwise.
        {"over-dump without a copier header", noisyRom(kReadBlockSize + 600).mode21(mode21).body()},
        {"trimmed headered file", noisyRom(kReadBlockSize - 200).mode21(mode21).withCopierHeader()},
    };
    TempFolder folder;
    int overruled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const File file = openRom(folder, "rom.smc", c.bytes);
        ASSERT_TRUE(file);
        const RomInspection inspection = inspectRom(file, c.bytes.size());
        overruled += inspection.header.evidence == HeaderEvidence::Overruled;
        const int64_t rounded = roundedFileSize(file);
        const CopierHeaderChoice header = decideCopierHeaderSize(file, rounded);
        EXPECT_EQ(inspection.roundedSize, rounded);
        EXPECT_EQ(inspection.header.headerSize, header.headerSize);
        EXPECT_EQ(inspection.header.evidence, header.evidence);
        const std::size_t start = std::min(c.bytes.size(), static_cast<std::size_t>(header.headerSize));
        EXPECT_EQ(inspection.crc, zlibCrc(c.bytes, start));
        EXPECT_EQ(inspection.crc, bodyCrc(file, header.headerSize));
        EXPECT_EQ(inspection.flags, detectRomFlags(file, header.headerSize));
    }
    EXPECT_EQ(overruled, 2) << "both cases the size rule gets wrong";
}

TEST(RomInspection, OnePassStopsWhereAShrunkFileEnds) {
    TempFolder folder;
    const std::string bytes = noisyRom(3 * kReadBlockSize).body();
    const File file = openRom(folder, "rom.smc", bytes);
    ASSERT_TRUE(file);
    // Measured larger than it is now: the CRC covers what the file holds.
    const RomInspection inspection = inspectRom(file, bytes.size() + 4096);
    EXPECT_EQ(inspection.crc, zlibCrc(bytes, static_cast<std::size_t>(inspection.header.headerSize)));
}

// A patched body has no copier header to decide: its size never makes it one.
TEST(RomInspection, ABodyIsTakenWholeWhateverItsSize) {
    TempFolder folder;
    const HeaderWindow mode21{0x21, 3, 9, 0x80};
    for (const std::string& body :
         {noisyRom(0x10000 + 600).mode21(mode21).body(), noisyRom(0x10000 + 600).clearWindows().body()}) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
        const RomInspection inspection = inspectBodyBytes({bytes, body.size()});
        const File file = openRom(folder, "rom.smc", body);
        const bool valid = hasValidInternalHeader(file, 0);
        SCOPED_TRACE(valid ? "a valid internal header" : "none");
        EXPECT_EQ(inspection.header.headerSize, 0);
        EXPECT_EQ(inspection.header.evidence, valid ? HeaderEvidence::Confirmed : HeaderEvidence::Missing);
        EXPECT_EQ(inspection.roundedSize, roundedSize(body.size()));
        EXPECT_EQ(inspection.crc, zlibCrc(body, 0));
        EXPECT_EQ(inspection.flags, detectRomFlags(file, 0));
    }
}

// The cartridge's own view of a body whose size is not a power of two: its tail repeated until it
// fills the next one, the tail itself mirrored the same way. Summed plainly, it is the checksum.
std::string mirroredImage(const std::string& body) {
    if (body.empty() || std::has_single_bit(body.size())) {
        return body;
    }
    const std::size_t whole = std::bit_floor(body.size());
    const std::string tail = mirroredImage(body.substr(whole));
    std::string image = body.substr(0, whole);
    while (image.size() < 2 * whole) {
        image += tail;
    }
    return image;
}

TEST(RomChecksum, SumsTheBodyAsTheCartridgeMirrorsIt) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{98304},
                                   std::size_t{114688}, std::size_t{3 * 1024 * 1024}, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        const std::string body = noisyRom(size).body();
        uint32_t sum = 0;
        for (const char byte : mirroredImage(body)) {
            sum += static_cast<uint8_t>(byte);
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
        EXPECT_EQ(snesChecksum({bytes, body.size()}), static_cast<uint16_t>(sum));
    }
}

TEST(RomChecksum, VerifiedHeaderNeedsAValidWindowAndAChecksumThatAgrees) {
    struct Case {
        const char* what;
        RomBuilder rom;
        bool verified;
    };
    const RomBuilder mode20 = RomBuilder(0x40000).noise(7).mode20({}).plantChecksum(testkit::kMode20Window);
    const RomBuilder mode21 =
        RomBuilder(0x40000).noise(8).mode21({.mapMode = 0x21}).plantChecksum(testkit::kMode21Window);
    const std::vector<Case> cases = {
        {"mode 20, checksum planted", mode20, true},
        {"mode 21, checksum planted", mode21, true},
        {"a data byte changed since",
         RomBuilder(mode20).set(0x100, static_cast<uint8_t>(mode20.body()[0x100] + 1)), false},
        {"the complement disagrees",
         RomBuilder(mode20).set(testkit::kMode20Window + 12,
                                static_cast<uint8_t>(mode20.body()[testkit::kMode20Window + 12] ^ 1)),
         false},
        {"the window is not valid for its mode",
         RomBuilder(mode20).mode20({.mapMode = 0x29}).plantChecksum(testkit::kMode20Window), false},
        {"the checksum in the other mode's window",
         RomBuilder(0x40000).noise(9).mode20({}).plantChecksum(testkit::kMode21Window), false},
        {"an empty body", RomBuilder(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = c.rom.bodyBytes();
        EXPECT_EQ(hasVerifiedInternalHeader(bytes), c.verified);
    }
}

}  // namespace
}  // namespace tolvik
