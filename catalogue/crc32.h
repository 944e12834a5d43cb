#pragma once
// CRC-32/ISO-HDLC (the CRC of gzip and PNG), continued like zlib's crc32(): start with 0 and
// pass each result back in with the next piece.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvik {

// The fastest engine this build has: libdeflate's (carry-less multiply or the CPU's CRC
// instructions where present) when the build found it, else the portable one below.
uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length);

// Sixteen-way table slicing in plain C++: every build has it, and the tests hold the fast engine
// against it.
uint32_t crc32UpdatePortable(uint32_t crc, const void* data, std::size_t length);

// "libdeflate" or "portable": which engine crc32Update runs, for the tests and the benchmarks.
std::string_view crc32Engine();

}  // namespace tolvik
