/*
 * Checks two parts of the game header's encoding against fixed values. scaleIn256ths is tested on
 * its own with a table of percentages, then encodeGameHeader gets records whose header is read
 * back at known offsets: a 32-byte name field, then eight 32-bit words. Names have a table of
 * their own, which compares the whole name field, padding included.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "image/image_writer.h"
#include "image_test_support.h"

namespace tolvik {
namespace {

using test::Bytes;
using test::le32;

// The expected values are percent * 256 / 100 with the fraction cut off: 33 gives 84.48 and so 84.
// At the top, 838860799 still yields 2147483645, while 838860800 would yield 2147483648, one more
// than INT32_MAX, and is clamped.
TEST(ScaleIn256ths, PercentBecomes256thsTruncatedNeverNegativeAndClamped) {
    const struct {
        int32_t percent, expected;
    } cases[] = {
        {100, 256},
        {101, 258},
        {1, 2},
        {-20, 0},
        {0, 0},
        {50, 128},
        {33, 84},
        {INT32_MIN, 0},
        // The product leaves 32 bits long before the result does.
        {8388608, 21474836},
        {838860799, 2147483645},
        {838860800, INT32_MAX},
        {INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleIn256ths(c.percent), c.expected) << c.percent;
    }
}

TEST(EncodeGameHeader, FieldsAreLittleEndianInRecordOrder) {
    GameRecord record;
    record.setName("Star");
    record.romSize = 0x1234;  // stale: the header carries the length given
    record.crc = 0xA1B2C3D4;
    record.flags = 0x00120013;
    record.evenMoreSettings = 0x01020304;
    record.autoscrollAddress = 0x7E0010;
    record.autoscrollAddress2 = 0x7E0020;
    record.autoscrollScale = 100;
    record.autoscrollOffset = -3;

    const auto header = encodeGameHeader(record, 0x00102030);
    const Bytes bytes(header.begin(), header.end());

    EXPECT_EQ(le32(bytes, 32), 0x00102030u);
    EXPECT_EQ(bytes[32], 0x30);  // low byte first whatever the host's order
    EXPECT_EQ(le32(bytes, 36), 0xA1B2C3D4u);
    EXPECT_EQ(le32(bytes, 40), 0x00120013u);
    EXPECT_EQ(le32(bytes, 44), 0x01020304u);
    EXPECT_EQ(le32(bytes, 48), 0x7E0010u);
    EXPECT_EQ(le32(bytes, 52), 0x7E0020u);
    // 100 percent goes out as 256, while the offset of -3 after it is stored unscaled, as its
    // two's complement.
    EXPECT_EQ(le32(bytes, 56), 256u);
    EXPECT_EQ(le32(bytes, 60), 0xFFFFFFFDu);
}

TEST(EncodeGameHeader, NameIsUpperCasedAndEverythingAfterItsTerminatorIsZero) {
    const struct {
        const char* what;
        std::vector<char> field;  // the record's name field as it holds it
        std::string written;      // the name in the header
    } cases[] = {
        {"mixed case", {'S', 'u', 'p', 'e', 'r', ' ', 'g', 'a', 'm', 'e'}, "SUPER GAME"},
        // An earlier, longer name left behind its terminator.
        {"old characters after the terminator", {'a', 'b', '\0', 'o', 'l', 'd', 'x', 'y'}, "AB"},
        {"only a to z change", {'`', 'a', 'z', '{', '@', '[', '1', '\xE9'}, "`AZ{@[1\xE9"},
        {"empty", {'\0', 'z', 'z'}, ""},
        {"32 characters and no terminator", std::vector<char>(32, 'q'), std::string(31, 'Q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameRecord record;
        // Filling the field directly instead of through setName lets a case leave characters
        // behind the terminator, or have no terminator.
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, c.field.data(), c.field.size());

        const auto header = encodeGameHeader(record, 0);

        // For 32 'q' characters the last one gives way to the terminator: 31 are expected and byte
        // 31 stays zero.
        Bytes expected(kNameFieldSize, 0);
        std::memcpy(expected.data(), c.written.data(), c.written.size());
        EXPECT_EQ(Bytes(header.begin(), header.begin() + kNameFieldSize), expected);
    }
}

}  // namespace
}  // namespace tolvik
