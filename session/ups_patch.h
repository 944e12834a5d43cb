#pragma once
// UPS patches: "UPS1", the source and target sizes as variable-length numbers, then runs of
// changes (a number of bytes to leave alone, then bytes XORed into the ROM up to and including a
// zero byte), then the CRC-32s of the source, the target and the patch before its own.

#include <cstdint>
#include <span>

#include "session/patch_format.h"

namespace tolvik {

// The target made from `source`, which must be the ROM the patch names by its size and CRC.
// Changes the format records past the target's end (there to undo the patch) are skipped.
PatchOutput applyUps(std::span<const uint8_t> patch, std::span<const uint8_t> source);

}  // namespace tolvik
