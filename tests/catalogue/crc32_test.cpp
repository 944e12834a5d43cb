// Both CRC engines (the one crc32Update runs, with the wide fold on long pieces where the CPU has
// it, and the portable one) against a plain byte-at-a-time loop and against zlib.

#include "catalogue/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <vector>

#include "tests/common/reference_crc.h"

namespace tolvik {
namespace {

struct Engine {
    const char* name;
    uint32_t (*update)(uint32_t, const void*, std::size_t);
};

constexpr Engine kEngines[] = {{"crc32Update", crc32Update}, {"crc32UpdatePortable", crc32UpdatePortable}};

uint32_t zlibCrc(uint32_t crc, const unsigned char* data, std::size_t length) {
    return static_cast<uint32_t>(::crc32(crc, data, static_cast<uInt>(length)));
}

std::vector<unsigned char> randomBuffer(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> buffer(size);
    for (auto& byte : buffer) {
        byte = static_cast<unsigned char>(random());
    }
    return buffer;
}

// The engine for what the wide fold leaves (or for everything, on a CPU without it): libdeflate's
// wherever its header is there to build with, unless the portable one was asked for. A build that
// quietly fell back to the portable engine would run at a fraction of the speed.
#if TOLVIK_PORTABLE_CRC_ASKED || !__has_include(<libdeflate.h>)
constexpr std::string_view kExpectedEngine = "portable";
#else
constexpr std::string_view kExpectedEngine = "libdeflate";
#endif

TEST(Crc32, RunsLibdeflatesEngineWhereItCanBeBuilt) {
    EXPECT_TRUE(crc32Engine().ends_with(kExpectedEngine))
        << crc32Engine() << ", expected " << kExpectedEngine;
}

TEST(Crc32, CheckValueAndEmptyPieces) {
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        EXPECT_EQ(engine.update(0, "123456789", 9), 0xCBF43926u);
        EXPECT_EQ(engine.update(0, nullptr, 0), 0u);
        EXPECT_EQ(engine.update(0x12345678, "", 0), 0x12345678u);
        EXPECT_EQ(engine.update(0x12345678, nullptr, 0), 0x12345678u);
    }
}

TEST(Crc32, MatchesReferenceAndZlibOnRandomLengthsAndAlignments) {
    const std::vector<unsigned char> buffer = randomBuffer(300000, 7);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> startOf(0, 63);
    // Short pieces for the byte-wise heads and tails, medium ones around the vector loops'
    // block sizes, long ones for the main loops.
    std::uniform_int_distribution<std::size_t> lengths[] = {
        std::uniform_int_distribution<std::size_t>(0, 100),
        std::uniform_int_distribution<std::size_t>(100, 5000),
        std::uniform_int_distribution<std::size_t>(0, buffer.size() - 64)};
    for (int round = 0; round < 600; ++round) {
        const std::size_t start = startOf(random);
        const std::size_t length = lengths[round % 3](random);
        const unsigned char* data = buffer.data() + start;
        const uint32_t seed = round % 4 == 0 ? 0 : static_cast<uint32_t>(random());
        const uint32_t expected = zlibCrc(seed, data, length);
        if (seed == 0 && length < 20000) {
            ASSERT_EQ(expected, testkit::referenceCrc(data, length));
        }
        for (const Engine& engine : kEngines) {
            ASSERT_EQ(engine.update(seed, data, length), expected)
                << engine.name << ": start " << start << " length " << length << " seed " << seed;
        }
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
    const std::vector<unsigned char> buffer = randomBuffer(5000, 3);
    for (const Engine& engine : kEngines) {
        const uint32_t whole = engine.update(0, buffer.data(), buffer.size());
        EXPECT_EQ(whole, zlibCrc(0, buffer.data(), buffer.size())) << engine.name;
        for (std::size_t cut : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                                std::size_t{33}, std::size_t{4096}, std::size_t{4999}}) {
            const uint32_t first = engine.update(0, buffer.data(), cut);
            EXPECT_EQ(engine.update(first, buffer.data() + cut, buffer.size() - cut), whole)
                << engine.name << ": cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace tolvik
