#pragma once
// BPS patches: "BPS1", the source, target and metadata sizes as variable-length numbers, the
// metadata, then actions that write the target from start to end (SourceRead: the source's bytes
// at the same place; TargetRead: bytes from the patch; SourceCopy and TargetCopy: bytes from
// elsewhere in the source or in the target written so far, at an offset moved by a signed
// amount from where the last copy of that kind ended), then the CRC-32s of the source, the target
// and the patch before its own.

#include <cstdint>
#include <span>

#include "session/patch_format.h"

namespace tolvik {

// The target made from `source`, which must be the ROM the patch names by its size and CRC.
PatchOutput applyBps(std::span<const uint8_t> patch, std::span<const uint8_t> source);

}  // namespace tolvik
