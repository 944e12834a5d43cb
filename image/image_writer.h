#pragma once
// The compilation image: the emulator image, a 32-bit little-endian game count, then per game a
// 64-byte header and the ROM body (rounded up to a multiple of 4, patched).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/game_record.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace tolvik {

// The one body held in memory during a build, re-sized for each body.
struct BodyBuffer {
    std::vector<uint8_t> bytes;
};

// max(0, percent) * 256 / 100, clamped to the signed 32-bit range.
int32_t scaleIn256ths(int32_t percent);

// The header as written: name upper-cased up to its terminator (bytes after it zero), the scale
// in 256ths, and `bodyLength` as romSize.
std::array<uint8_t, kGameHeaderSize> encodeGameHeader(const GameRecord& record, int32_t bodyLength);

// TooLong: the body is longer than a header's signed 32-bit romSize can describe.
enum class CopyOutcome { Copied, WriteFailed, OutOfMemory, TooLong };

// Appends the input's bytes from `skip` on, rounded up to a multiple of 4 with zero fill, patched
// with `patchText` when given (which is upper-cased in place). `bodyLength` gets L.
CopyOutcome copyBody(ByteSink& out, const InputFile& input, int64_t skip, std::string* patchText,
                     BodyBuffer& buffer, int64_t* bodyLength = nullptr);

enum class BlockOutcome { Written, Skipped, WriteFailed, OutOfMemory, TooLong };

// A ROM read whole into a BodyBuffer for its block. Skipped: it no longer opens (or, in an
// archive, no longer reads). The buffer holds its size as it was opened rounded up to a multiple
// of 4, zero-filled past the `length` bytes really there, which are what its CRC is taken over.
struct LoadedRom {
    BlockOutcome outcome = BlockOutcome::Written;
    std::size_t length = 0;
    std::span<const uint8_t> bytes(const BodyBuffer& rom) const { return {rom.bytes.data(), length}; }
};

// The ROM file at `path`, read in one pass into `rom`; Skipped when it does not open as a regular
// file (the file layer's lastFileError says why).
LoadedRom loadRom(const std::string& path, BodyBuffer& rom);
// The same for a ROM file already open, of `size` bytes as measured when it was opened.
LoadedRom loadRom(const InputFile& file, uint64_t size, BodyBuffer& rom);
// The same for a ROM already in memory (a member read out of an archive), taken over without a copy.
LoadedRom takeRom(std::vector<uint8_t>&& bytes, BodyBuffer& rom);

// The block of `entry` from its ROM as loadRom left it: the header, then the body from the copier
// header on, patched in the buffer. romSize is the length written, whatever the entry was made
// from.
BlockOutcome writeBlockFrom(const RomEntry& entry, BodyBuffer& rom, ByteSink& out);

}  // namespace tolvik
