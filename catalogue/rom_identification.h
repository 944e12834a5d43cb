#pragma once
// Identifying a ROM file open for reading. None of these close it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "catalogue/game_record.h"
#include "platform/file_system.h"

namespace tolvik {

inline constexpr int32_t kCopierHeaderSize = 512;
inline constexpr std::size_t kHeaderWindowSize = 48;
// Files are read in blocks of this size, each one system call; no result depends on it.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;

struct CopierHeaderChoice {
    int32_t headerSize = 0;  // 0 or 512
    HeaderEvidence evidence = HeaderEvidence::Confirmed;
};

struct RomInspection {
    int64_t roundedSize = 0;
    CopierHeaderChoice header;
    uint32_t crc = 0;
    uint32_t flags = 0;
};

// Everything adding a ROM needs from a regular file whose size (from its info) is `size`, reading
// it once in blocks: the first block holds both choices' internal headers, and the body's CRC and
// flags follow the decided copier header. A file of one block is one read.
RomInspection inspectRom(const InputFile& file, uint64_t size);
// The same for a ROM held whole in memory, as a member read out of an archive is.
RomInspection inspectRomBytes(std::span<const uint8_t> bytes);

// The same for a body known to have no copier header, as a patched ROM's is: no size rule, the
// internal header's evidence only Confirmed or Missing.
RomInspection inspectBodyBytes(std::span<const uint8_t> body);

// The file's size rounded up to a multiple of 4.
int64_t roundedFileSize(const InputFile& file);
int64_t roundedSize(uint64_t size);
// The size rule alone: 512 when the rounded size leaves 512 or more over a multiple of 32768, else 0.
int32_t copierHeaderSize(int64_t roundedSize);
// Whether a valid internal header lies where a body that starts at `bodyStart` has it: the mode 20
// window valid for mode 20, or the mode 21 window for mode 21. Bytes past the end count as 0.
bool hasValidInternalHeader(const InputFile& file, int64_t bodyStart);
// The copier header size, decided. The size rule goes wrong on over-dumps, padded files and trimmed
// headered ones; their internal header tells which way is right. The size rule's choice stands when
// a valid internal header follows it, or when none follows either choice.
CopierHeaderChoice decideCopierHeaderSize(const InputFile& file, int64_t roundedSize);
// CRC-32 of the bytes from `start` to the end, read in blocks of kReadBlockSize. Empty body: 0.
uint32_t bodyCrc(const InputFile& file, int64_t start);
// FLAG_MODE21, FLAG_PAL and FLAG_SRAM from the internal header. Bytes a short file lacks count as 0.
uint32_t detectRomFlags(const InputFile& file, int32_t headerSize);
// The decision itself, on the two 48-byte windows ($FFD0-$FFFF as mode 20 and mode 21 map them).
uint32_t detectRomFlagsFromWindows(const uint8_t* mode20Window, const uint8_t* mode21Window);

// The checksum an internal header holds for `body`: the 16-bit sum of its bytes, where a size that
// is not a power of two counts its last part as often as the cartridge mirrors it up to one.
uint16_t snesChecksum(std::span<const uint8_t> body);
// Whether `body` (no copier header) has a valid internal header whose checksum and complement
// agree with each other and with the body's data: the sign that a body is the whole game.
bool hasVerifiedInternalHeader(std::span<const uint8_t> body);

}  // namespace tolvik
