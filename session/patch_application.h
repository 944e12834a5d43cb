#pragma once
// Applying a patch file to a ROM as it is added: the patched body becomes the game. A patch may
// have been made for the bare ROM or for a file with a 512-byte copier header in front; UPS and
// BPS say which by their source CRC, IPS does not, so both readings are tried and the one whose
// internal header and checksum come out whole is kept.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/patch_format.h"

namespace tolvik {

struct PatchedRom {
    std::vector<uint8_t> body;  // the patched ROM, no copier header
    PatchFormat format = PatchFormat::Ips;
    uint32_t sourceCrc = 0;  // the unpatched body's, as the ROM was identified
    uint32_t targetCrc = 0;  // the patched body's: the game's key
    std::string note;        // the patch, its format and how it was applied, for the row's notes
    std::string failure;     // the patch and why it was refused; empty when it applied

    bool ok() const { return failure.empty(); }
};

// `rom` is the ROM file's bytes and `headerSize` its copier header as identified (0 or 512).
// `patchName` is the patch file's name as the user knows it; the note and the failure start with it.
PatchedRom applyPatchToRom(std::string_view patchName, std::span<const uint8_t> patch,
                           std::span<const uint8_t> rom, int32_t headerSize);

}  // namespace tolvik
