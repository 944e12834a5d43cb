#pragma once
// IPS patches: "PATCH", then records of a 24-bit offset, a 16-bit size and that many bytes (a size
// of 0 makes a run: a 16-bit count and one byte), then "EOF", optionally followed by a 24-bit
// length to cut the result to. Numbers are big-endian. The format has no checksum, so nothing in
// it says which ROM it belongs to.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "session/patch_format.h"

namespace tolvik {

// What one pass over an IPS patch tells before it is applied.
struct IpsSummary {
    uint32_t lowestOffset = 0;  // of the records, and of the length to cut to; 0 when there is none
    std::string failure;

    bool ok() const { return failure.empty(); }
};

IpsSummary readIps(std::span<const uint8_t> patch);

// The patched bytes: `source`, grown where records write past its end (with zeros between) and
// cut to the closing length when there is one, with each record written `shift` bytes before its
// own offset. Bytes that would land before the start are dropped: with a shift of 512, `source` is
// the body of a file whose first 512 bytes were its copier header.
PatchOutput applyIps(std::span<const uint8_t> patch, std::span<const uint8_t> source, uint32_t shift);

}  // namespace tolvik
