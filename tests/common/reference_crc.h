#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320), one bit at a time: slow and obviously
// right, and written apart from the program's table-driven one so that it can check it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvik::testkit {

inline uint32_t referenceCrc(const uint8_t* data, std::size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline uint32_t referenceCrc(std::string_view bytes) {
    return referenceCrc(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline uint32_t referenceCrc(const std::vector<uint8_t>& bytes) {
    return referenceCrc(bytes.data(), bytes.size());
}

}  // namespace tolvik::testkit
