#include "catalogue/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace tolvik {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // 0x04C11DB7 bit-reversed

using Tables = std::array<std::array<uint32_t, 256>, 16>;

// Table k gives the CRC of a byte followed by k zero bytes, so sixteen lookups cover sixteen
// bytes at once.
constexpr Tables makeTables() {
    Tables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

inline uint32_t loadLittleEndian(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    } else {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
}

// One 16-byte step. The twelve lookups of the later words do not wait for the running CRC, so
// they come first; the four that do come last, which keeps the chain from one step to the next
// short. Written the other way round, the same work ran about 10% slower with GCC 12 here, at
// zlib's speed instead of above it; the benchmark keeps the two side by side.
inline uint32_t step16(uint32_t crc, const unsigned char* p) {
    const auto& t = kTables;
    const uint32_t w0 = loadLittleEndian(p) ^ crc;
    const uint32_t w1 = loadLittleEndian(p + 4);
    const uint32_t w2 = loadLittleEndian(p + 8);
    const uint32_t w3 = loadLittleEndian(p + 12);
    return t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
           t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
           t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24] ^
           t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24];
}

}  // namespace

uint32_t crc32UpdatePortable(uint32_t crc, const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    while (length >= 32) {
        c = step16(c, p);
        c = step16(c, p + 16);
        p += 32;
        length -= 32;
    }
    if (length >= 16) {
        c = step16(c, p);
        p += 16;
        length -= 16;
    }
    while (length > 0) {
        c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFF];
        ++p;
        --length;
    }
    return ~c;
}

}  // namespace tolvik
