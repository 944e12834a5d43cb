// The table-sliced CRC against a plain byte-at-a-time loop and against zlib.

#include "catalogue/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace tolvik {
namespace {

uint32_t referenceCrc(uint32_t crc, const unsigned char* data, std::size_t length) {
    uint32_t table[256];
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t c = byte;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        table[byte] = c;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    }
    return ~crc;
}

uint32_t zlibCrc(uint32_t crc, const unsigned char* data, std::size_t length) {
    return static_cast<uint32_t>(::crc32(crc, data, static_cast<uInt>(length)));
}

TEST(Crc32, CheckValue) {
    EXPECT_EQ(crc32Update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32Update(0, nullptr, 0), 0u);
    EXPECT_EQ(crc32Update(0x12345678, "", 0), 0x12345678u);
}

TEST(Crc32, MatchesReferenceAndZlibOnUnalignedPiecesOfOddLengths) {
    std::mt19937 random(7);
    std::vector<unsigned char> buffer(70000);
    for (auto& byte : buffer) {
        byte = static_cast<unsigned char>(random());
    }
    std::uniform_int_distribution<std::size_t> startOf(0, 63);
    std::uniform_int_distribution<std::size_t> shortLength(0, 100);
    std::uniform_int_distribution<std::size_t> longLength(0, buffer.size() - 64);
    for (int round = 0; round < 400; ++round) {
        const std::size_t start = startOf(random);
        const std::size_t length = round % 4 == 0 ? longLength(random) : shortLength(random);
        const unsigned char* data = buffer.data() + start;
        const uint32_t seed = round % 3 == 0 ? 0 : static_cast<uint32_t>(random());
        const uint32_t ours = crc32Update(seed, data, length);
        EXPECT_EQ(ours, referenceCrc(seed, data, length)) << "start " << start << " length " << length;
        EXPECT_EQ(ours, zlibCrc(seed, data, length)) << "start " << start << " length " << length;
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
    std::vector<unsigned char> buffer(5000);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    }
    const uint32_t whole = crc32Update(0, buffer.data(), buffer.size());
    for (std::size_t cut : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                            std::size_t{33}, std::size_t{4096}, std::size_t{4999}}) {
        const uint32_t first = crc32Update(0, buffer.data(), cut);
        EXPECT_EQ(crc32Update(first, buffer.data() + cut, buffer.size() - cut), whole) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace tolvik
