#pragma once
// The little-endian fields of the compilation image, its game headers and zip archives, read and
// written byte by byte so that neither the host's byte order nor alignment matters.

#include <cstdint>

namespace tolvik {

inline uint16_t readLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline uint64_t readLe64(const uint8_t* p) {
    return uint64_t{readLe32(p)} | uint64_t{readLe32(p + 4)} << 32;
}

inline int32_t readLeSigned32(const uint8_t* p) {
    return static_cast<int32_t>(readLe32(p));
}

inline void putLe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace tolvik
