#pragma once
// CRC-32/ISO-HDLC (the CRC of gzip and PNG), continued like zlib's crc32(): start with 0 and
// pass each result back in with the next piece.

#include <cstddef>
#include <cstdint>

namespace tolvik {

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length);

}  // namespace tolvik
