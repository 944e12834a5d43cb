/*
 * Builds compilation images byte by byte in strings and checks what walkImage and walkImageFile
 * make of them. The helpers lay out the format themselves, without the image writer: emulator
 * bytes, a 32-bit game count, then a 64-byte header and a body per game. Such a string goes
 * through walk to walkImage, and the tests read either the games found or the error text. Count,
 * stored size and CRC can be set apart from the real content, so the same helpers also produce the
 * malformed images.
 */
#include "image/image_walker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "image/emulator_image.h"
#include "platform/path_text.h"
#include "tests/common/files.h"
#include "tests/common/reference_crc.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::referenceCrc;

// Each cast to char keeps the low 8 bits of the shifted value, so the bytes come out lowest first
// whatever the host's byte order.
std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// One game as it is to appear in the image. The CRC is given by the caller and not computed from
// the body, so a test can make the two disagree.
struct Block {
    Block(std::string n, std::string b, uint32_t c, std::optional<int32_t> size = std::nullopt)
        : name(std::move(n)), body(std::move(b)), crc(c), romSize(size) {}
    std::string name;
    std::string body;
    uint32_t crc = 0;
    std::optional<int32_t> romSize;  // the body's length unless given
    uint32_t flags = 0, evenMore = 0, address = 0, address2 = 0;
    int32_t scale = 0, offset = 0;
};

// Lays out the 64 header bytes: the name in 32, then eight 32-bit words. A name of 32 characters
// fills its field and gets no terminator, which a test below relies on.
std::string header(const Block& b) {
    std::string name(32, '\0');
    std::memcpy(name.data(), b.name.data(), std::min<std::size_t>(b.name.size(), 32));
    return name + le32(static_cast<uint32_t>(b.romSize.value_or(static_cast<int32_t>(b.body.size())))) +
           le32(b.crc) + le32(b.flags) + le32(b.evenMore) + le32(b.address) + le32(b.address2) +
           le32(static_cast<uint32_t>(b.scale)) + le32(static_cast<uint32_t>(b.offset));
}

constexpr uint64_t kEmulator = 16;

// The count is written as given and not taken from the number of blocks, so a case can claim too
// many games, too few or a negative number.
std::string image(int32_t count, const std::vector<Block>& blocks, uint64_t emulator = kEmulator) {
    std::string bytes(emulator, 'E');
    bytes += le32(static_cast<uint32_t>(count));
    for (const Block& b : blocks) {
        bytes += header(b) + b.body;
    }
    return bytes;
}

// The span only views the string. Some tests pass a temporary image and read the result
// afterwards, so the result must not point into these bytes.
ImageWalk walk(const std::string& bytes, uint64_t emulator = kEmulator) {
    return walkImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), emulator);
}

TEST(ImageWalker, ReadsEveryHeaderFieldAndWhereEachBlockLies) {
    const std::string first(8, 'a');
    const std::string patched = "XYZW";  // its header carries the CRC of the unpatched "abcd"
    // The explicit length keeps the two zero bytes, at which the literal would otherwise end. The
    // header stores the rounded size 4, while the CRC covers just "ab".
    const std::string unrounded = std::string("ab\0\0", 4);  // a 2-byte ROM and its 2 fill bytes
    Block alpha{"Alpha", first, referenceCrc(first)};
    alpha.flags = 0x10003;
    alpha.evenMore = 0xDEADBEEF;
    alpha.address = 0x7E0010;
    alpha.address2 = 0x7E0020;
    alpha.scale = 256;
    alpha.offset = -5;
    const std::string bytes = image(
        3, {alpha, {"Patched", patched, referenceCrc("abcd")}, {"Fill", unrounded, referenceCrc("ab")}});
    const ImageWalk result = walk(bytes);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.emulatorSize, kEmulator);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.size, bytes.size());
    ASSERT_EQ(result.games.size(), 3u);

    const WalkedGame& a = result.games[0];
    // The first block starts behind the 16 emulator bytes and the 4 count bytes, at 20.
    EXPECT_EQ(a.offset, kEmulator + 4);
    EXPECT_EQ(a.name, "Alpha");
    EXPECT_EQ(a.romSize, 8);
    EXPECT_EQ(a.crc, referenceCrc(first));
    EXPECT_EQ(a.flags, 0x10003u);
    EXPECT_EQ(a.evenMoreSettings, 0xDEADBEEFu);
    EXPECT_EQ(a.autoscrollAddress, 0x7E0010u);
    EXPECT_EQ(a.autoscrollAddress2, 0x7E0020u);
    EXPECT_EQ(a.autoscrollScale, 256);
    EXPECT_EQ(a.autoscrollOffset, -5);
    EXPECT_TRUE(a.bodyCrcMatches);

    // Each offset adds the header and body before it: 20 + 64 + 8 = 92 here, and 92 + 64 + 4 = 160
    // for the third game.
    EXPECT_EQ(result.games[1].offset, kEmulator + 4 + 64 + 8);
    // A CRC that differs from the body is reported in the game's flag and does not make the walk
    // fail: result.ok was true above.
    EXPECT_FALSE(result.games[1].bodyCrcMatches);
    EXPECT_EQ(result.games[2].offset, kEmulator + 4 + 2 * 64 + 8 + 4);
    EXPECT_TRUE(result.games[2].bodyCrcMatches) << "zero fill bytes are not part of the ROM's CRC";
}

TEST(ImageWalker, EdgeShapesThatAreWellFormed) {
    // No games at all, and an image that is nothing but the count.
    EXPECT_TRUE(walk(image(0, {})).ok);
    // With an emulator size of 0 the count sits at the very start, so four zero bytes are a
    // complete image.
    const ImageWalk countOnly = walk(le32(0), 0);
    ASSERT_TRUE(countOnly.ok) << countOnly.error;
    EXPECT_EQ(countOnly.games.size(), 0u);
    // An empty body, and a name that fills its field without a terminator.
    const ImageWalk odd = walk(image(1, {{std::string(32, 'N'), "", 0}}));
    ASSERT_TRUE(odd.ok) << odd.error;
    EXPECT_EQ(odd.games[0].name, std::string(32, 'N'));
    // The CRC-32 of no bytes is 0, which is the value stored for this empty body.
    EXPECT_TRUE(odd.games[0].bodyCrcMatches);
}

struct MalformedCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const MalformedCase& row, std::ostream* out) { *out << row.name; }
    std::string bytes;
    uint64_t emulator;
    const char* message;  // part of the error
};

class MalformedImages : public testing::TestWithParam<MalformedCase> {};

// The table gives a part of each message, so the wording around it may change without breaking the
// test.
TEST_P(MalformedImages, AreRefusedWithAClearMessage) {
    const MalformedCase& c = GetParam();
    const ImageWalk result = walk(c.bytes, c.emulator);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
}

const std::string kBody(8, 'b');
// Adding the 4 count bytes to such a size wraps around: kHuge - 2 + 4 is 1, which would seem to
// fit into the 20-byte image. The bounds check must therefore not rely on the plain sum.
const uint64_t kHuge = std::numeric_limits<uint64_t>::max();

// Each row is meant to break one rule, so its other values stay valid: 0x7FFFFFFC and -8 are
// multiples of 4 and fail for their range or sign, not their rounding. 0x7FFFFFFC plus the 64
// header bytes would overflow a signed 32-bit sum. With a count of 0, one block leaves 64 + 8 = 72
// bytes over. The names become GoogleTest test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedImages,
    testing::Values(
        MalformedCase{"EmptyFile", "", kEmulator, "ends before the game count"},
        MalformedCase{"EndsInsideTheCount", std::string(kEmulator + 3, 'E'), kEmulator,
                      "ends before the game count"},
        MalformedCase{"EmulatorSizePastTheEnd", image(0, {}), kHuge, "ends before the game count"},
        MalformedCase{"EmulatorSizeThatWrapsWithTheCount", image(0, {}), kHuge - 2,
                      "ends before the game count"},
        MalformedCase{"NegativeCount", image(-1, {}), kEmulator, "is negative"},
        MalformedCase{"CountAboveTheBlocks", image(2, {{"A", kBody, 0}}), kEmulator,
                      "game 2 of 2: its header"},
        MalformedCase{"HugeCount", image(0x7FFFFFFF, {{"A", kBody, 0}}), kEmulator, "game 2 of 2147483647"},
        MalformedCase{"HeaderCutShort", image(1, {}) + std::string(63, '\0'), kEmulator, "runs past the end"},
        MalformedCase{"BodyCutShort", image(1, {{"A", kBody, 0}}).substr(0, kEmulator + 4 + 64 + 5),
                      kEmulator, "body of 8 bytes"},
        MalformedCase{"RomSizeThatWouldWrap", image(1, {{"A", kBody, 0, 0x7FFFFFFC}}), kEmulator, "body of"},
        MalformedCase{"NegativeRomSize", image(1, {{"A", kBody, 0, -8}}), kEmulator, "is negative"},
        MalformedCase{"RomSizeNotAMultipleOfFour", image(1, {{"A", kBody, 0, 6}}), kEmulator,
                      "not a multiple of 4"},
        MalformedCase{"TrailingBytes", image(1, {{"A", kBody, 0}}) + "xyz", kEmulator,
                      "3 bytes are left after the last game block"},
        MalformedCase{"BlocksAfterACountOfZero", image(0, {{"A", kBody, 0}}), kEmulator,
                      "72 bytes are left"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(ImageWalker, FileThatCannotBeReadIsAnError) {
    testkit::TempFolder dir;
    EXPECT_EQ(walkImageFile(dir.file("missing.gba"), 0).error, "no such file or folder");
    EXPECT_EQ(walkImageFile(dir.pathText(), 0).error, "it is a folder");
}

// A file larger than the cartridge slot is refused by its size, before any of it is read: the
// files are sparse, so reading one would show as time and memory, and 30 GiB cannot be held.
TEST(ImageWalker, FileLargerThanTheCartridgeSlotIsRefusedUnread) {
    testkit::TempFolder dir;
    const std::string path = dir.file("huge.gba");
    // The first size is the smallest one refused, a single byte over the limit.
    for (const uint64_t size : {kLargestImage + 1, uint64_t{30} << 30}) {
        ASSERT_TRUE(testkit::makeSparseFile(path, size));
        // A preset text shows whether the refused call touched its output string.
        std::string bytes = "untouched";
        const ImageWalk result = walkImageFile(path, 0, &bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("it is " + std::to_string(size) + " bytes, larger than any image"),
                  std::string::npos)
            << result.error;
        EXPECT_EQ(bytes, "untouched");
    }
    // The largest image itself is read and walked.
    std::filesystem::resize_file(toFsPath(path), kLargestImage);
    // The shrunken file reads as zeros, so its count is 0 and the rest is left over. Getting that
    // error, and not the one about the size, shows that the content was walked.
    const ImageWalk largest = walkImageFile(path, 0);
    EXPECT_EQ(largest.size, kLargestImage);
    EXPECT_NE(largest.error.find("bytes are left after the last game block"), std::string::npos)
        << largest.error;
}

TEST(ImageWalker, TellsTheGeneratedPlaceholderFromOtherEmulatorImages) {
    const auto notice = placeholderEmulatorNotice();
    // The placeholder is the notice followed by zeros up to its fixed size.
    std::string placeholder(kPlaceholderEmulatorSize, '\0');
    std::copy(notice.begin(), notice.end(), placeholder.begin());
    std::string changed = placeholder;
    // Changing just the last byte leaves the start intact, so a check of the opening bytes alone
    // would wrongly accept this image.
    changed.back() = 1;
    // An image built with emulator size 0 is just the count, and the placeholder is put in front
    // of it.
    EXPECT_TRUE(walk(image(0, {}, 0).insert(0, placeholder), kPlaceholderEmulatorSize).placeholderEmulator);
    EXPECT_FALSE(walk(image(0, {}, 0).insert(0, changed), kPlaceholderEmulatorSize).placeholderEmulator);
    EXPECT_FALSE(walk(image(0, {})).placeholderEmulator);
}

}  // namespace
}  // namespace tolvik
