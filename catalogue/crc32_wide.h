#pragma once
// The CRC engines' shared inner step: a fold of long pieces with the CPU's 512-bit carry-less
// multiply, where the build has it and the CPU runs it.

#include <cstddef>
#include <cstdint>

namespace tolvik::detail {

// Runs over the front of the piece: updates `crc` (as crc32Update would) and returns how many
// bytes it took, 0 when the CPU lacks the instructions or the piece is too short to pay.
std::size_t crc32FoldWide(uint32_t& crc, const unsigned char* data, std::size_t length);

// Whether crc32FoldWide runs on this CPU.
bool crc32FoldWideAvailable();

}  // namespace tolvik::detail
