/*
 * Decides whether a copier header precedes a ROM's body, then derives the body's flags, CRC and
 * checksum. The rounded size gives a first choice, which is tested against the internal header
 * windows and may be overruled by them. The choice must come before the flags and the CRC, because
 * both depend on where the body starts. The deciding code takes a function that yields the window
 * at an offset, so the same rules serve open files and bytes in memory.
 */
#include "catalogue/rom_identification.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "catalogue/crc32.h"
#include "catalogue/game_record.h"
#include "catalogue/little_endian.h"

namespace tolvik {

namespace {

constexpr int64_t kBankSize = 32768;
// Where $FFD0 falls in the body: at 0x7FD0 with 32 KiB banks, at 0xFFD0 with 64 KiB banks.
constexpr int64_t kMode20WindowOffset = 0x7FD0;
constexpr int64_t kMode21WindowOffset = 0xFFD0;

// Window bytes, counted from $FFD0.
constexpr std::size_t kMapMode = 5;
constexpr std::size_t kSramSize = 8;
constexpr std::size_t kDestination = 9;
constexpr std::size_t kResetVectorHigh = 45;
constexpr std::size_t kComplement = 12;
constexpr std::size_t kChecksum = 14;

using Window = std::array<uint8_t, kHeaderWindowSize>;

// What a short file lacks stays zero.
Window readWindow(const InputFile& file, int64_t offset) {
    Window window{};
    if (offset >= 0) {
        file.readAt(static_cast<uint64_t>(offset), window.data(), window.size());
    }
    return window;
}

// The same from bytes already read (the file's first `bytes.size()` bytes, or all of it).
Window windowIn(std::span<const uint8_t> bytes, int64_t offset) {
    Window window{};
    // An offset at or past the end gives a window of zeros, which windowValid refuses because its
    // map mode matches neither 0x20 nor 0x21.
    if (offset >= 0 && static_cast<uint64_t>(offset) < bytes.size()) {
        const std::size_t start = static_cast<std::size_t>(offset);
        std::memcpy(window.data(), bytes.data() + start, std::min(window.size(), bytes.size() - start));
    }
    return window;
}

// The mask 0xE9 ignores bits 1, 2 and 4 of the map mode, so 0x30 passes for 0x20 and 0x31 for
// 0x21. The reset vector must also point to $8000 or above.
bool windowValid(const uint8_t* window, uint8_t mapMode) {
    return (window[kMapMode] & 0xE9) == mapMode && window[kResetVectorHigh] >= 0x80 && window[kSramSize] < 8;
}

// The header decision and the flags, on whatever gives the window at a file offset.
template <typename WindowAt>
bool validInternalHeader(const WindowAt& windowAt, int64_t bodyStart) {
    // Either layout will do. Behind a 512-byte header the windows lie at 0x81D0 and 0x101D0 in the
    // file.
    return windowValid(windowAt(bodyStart + kMode20WindowOffset).data(), 0x20) ||
           windowValid(windowAt(bodyStart + kMode21WindowOffset).data(), 0x21);
}

template <typename WindowAt>
CopierHeaderChoice decideHeader(const WindowAt& windowAt, int64_t roundedSize) {
    const int32_t bySize = copierHeaderSize(roundedSize);
    // The size rule's choice is tried first, so it stands when both choices would show a valid
    // header.
    if (validInternalHeader(windowAt, bySize)) {
        return {bySize, HeaderEvidence::Confirmed};
    }
    const int32_t other = kCopierHeaderSize - bySize;
    if (validInternalHeader(windowAt, other)) {
        return {other, HeaderEvidence::Overruled};
    }
    return {bySize, HeaderEvidence::Missing};
}

template <typename WindowAt>
uint32_t flagsAt(const WindowAt& windowAt, int32_t headerSize) {
    const Window mode20 = windowAt(headerSize + kMode20WindowOffset);
    const Window mode21 = windowAt(headerSize + kMode21WindowOffset);
    return detectRomFlagsFromWindows(mode20.data(), mode21.data());
}

uint32_t plainSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) {
        sum += byte;
    }
    return sum;
}

// The sum over the image the cartridge shows: `bytes` mirrored up to the next power of two.
// Kept to 32 bits, which is all the 16-bit result needs.
uint32_t mirroredSum(std::span<const uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size == 0 || std::has_single_bit(size)) {
        return plainSum(bytes);
    }
    // For 7 units, 4 are whole and 3 remain; 3 round up to 4, so the rest counts once. Within it 2
    // are whole and the last 1 counts twice. The rest is never empty here, since a power of two
    // has already returned, and it shrinks with each call, so the recursion ends.
    const std::size_t whole = std::bit_floor(size);
    const std::span<const uint8_t> rest = bytes.subspan(whole);
    const auto repeats = static_cast<uint32_t>(whole / std::bit_ceil(rest.size()));
    return plainSum(bytes.first(whole)) + mirroredSum(rest) * repeats;
}

// inspectRom looks for the windows in the first block alone; with a smaller block, bytes missing
// from it would read as zeros.
static_assert(kReadBlockSize >= kCopierHeaderSize + kMode21WindowOffset + kHeaderWindowSize,
              "the first block must hold both choices' internal headers");

// The block every read of this thread goes through, so that a list of large ROMs does not map
// and fault in a fresh megabyte for each. Not zeroed: every byte used is read first (plain new[]
// rather than make_unique_for_overwrite, which emscripten's libc++ lacks).
uint8_t* readBlock() {
    // One buffer per thread, so each call on a thread returns the same memory and a later read
    // overwrites what an earlier one left there.
    thread_local const std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlockSize]);
    return block.get();
}

// The CRC of [start, end) read in blocks, continuing `crc`; stops early where the file ends.
uint32_t crcInBlocks(const InputFile& file, uint64_t start, uint64_t end, uint32_t crc) {
    uint8_t* block = readBlock();
    for (uint64_t at = start; at < end;) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kReadBlockSize, end - at));
        const auto got = file.readAt(at, block, want);
        if (!got || *got == 0) {
            break;
        }
        crc = crc32Update(crc, block, *got);
        if (*got < want) {
            break;
        }
        at += *got;
    }
    return crc;
}

}  // namespace

RomInspection inspectRom(const InputFile& file, uint64_t size) {
    RomInspection result;
    result.roundedSize = roundedSize(size);
    // The first block: all of a small file, and both choices' internal headers of a large one.
    uint8_t* block = readBlock();
    const std::size_t firstWant = static_cast<std::size_t>(std::min<uint64_t>(kReadBlockSize, size));
    // A failed read counts as no bytes, which leaves both windows zero and the evidence Missing.
    const std::size_t firstGot = firstWant == 0 ? 0 : file.readAt(0, block, firstWant).value_or(0);
    const std::span<const uint8_t> first(block, firstGot);
    const auto windowAt = [first](int64_t offset) { return windowIn(first, offset); };
    result.header = decideHeader(windowAt, result.roundedSize);
    result.flags = flagsAt(windowAt, result.header.headerSize);

    const auto start = static_cast<std::size_t>(result.header.headerSize);
    // The header can be longer than the file: 510 bytes round to 512, for which the size rule
    // gives a 512-byte header. The start is therefore limited to what was read, leaving an empty
    // body.
    const std::span<const uint8_t> firstOfBody = first.subspan(std::min(start, first.size()));
    result.crc = crc32Update(0, firstOfBody.data(), firstOfBody.size());
    // Where the file ends: its size, or sooner when it shrank since the size was taken.
    const uint64_t end = firstGot < firstWant ? firstGot : size;
    // Bytes of the first block are already in the CRC, so reading goes on after them, but never
    // before the body's start.
    const uint64_t restStart = std::max<uint64_t>(firstGot, start);
    // This refills the buffer that `first` views, so the header, the flags and the first part of
    // the CRC must be done by now.
    result.crc = crcInBlocks(file, restStart, end, result.crc);
    return result;
}

RomInspection inspectRomBytes(std::span<const uint8_t> bytes) {
    RomInspection result;
    result.roundedSize = roundedSize(bytes.size());
    const auto windowAt = [bytes](int64_t offset) { return windowIn(bytes, offset); };
    result.header = decideHeader(windowAt, result.roundedSize);
    result.flags = flagsAt(windowAt, result.header.headerSize);
    const auto body =
        bytes.subspan(std::min(static_cast<std::size_t>(result.header.headerSize), bytes.size()));
    result.crc = crc32Update(0, body.data(), body.size());
    return result;
}

RomInspection inspectBodyBytes(std::span<const uint8_t> body) {
    RomInspection result;
    result.roundedSize = roundedSize(body.size());
    const auto windowAt = [body](int64_t offset) { return windowIn(body, offset); };
    // The body is known to have no copier header, so the size rule is not asked. It would take 512
    // bytes off a body of 33280, whose remainder after one bank is 512.
    result.header = {0,
                     validInternalHeader(windowAt, 0) ? HeaderEvidence::Confirmed : HeaderEvidence::Missing};
    result.flags = flagsAt(windowAt, 0);
    result.crc = crc32Update(0, body.data(), body.size());
    return result;
}

int64_t roundedFileSize(const InputFile& file) {
    return roundedSize(file.size());
}

int64_t roundedSize(uint64_t size) {
    if (size > static_cast<uint64_t>(INT64_MAX - 3)) {
        return 0;
    }
    // Rounds up to a multiple of 4: 1021 becomes 1024, and 1024 stays. The test above keeps the
    // addition from overflowing.
    return (static_cast<int64_t>(size) + 3) & ~int64_t{3};
}

int32_t copierHeaderSize(int64_t roundedSize) {
    // 33280 leaves 512 and gives a header; 33000 leaves 232 and gives none.
    return roundedSize % kBankSize >= kCopierHeaderSize ? kCopierHeaderSize : 0;
}

bool hasValidInternalHeader(const InputFile& file, int64_t bodyStart) {
    return validInternalHeader([&file](int64_t offset) { return readWindow(file, offset); }, bodyStart);
}

CopierHeaderChoice decideCopierHeaderSize(const InputFile& file, int64_t roundedSize) {
    return decideHeader([&file](int64_t offset) { return readWindow(file, offset); }, roundedSize);
}

uint32_t bodyCrc(const InputFile& file, int64_t start) {
    // A negative start gives 0 without reading.
    return start < 0 ? 0 : crcInBlocks(file, static_cast<uint64_t>(start), file.size(), 0);
}

uint32_t detectRomFlags(const InputFile& file, int32_t headerSize) {
    return flagsAt([&file](int64_t offset) { return readWindow(file, offset); }, headerSize);
}

uint16_t snesChecksum(std::span<const uint8_t> body) {
    return static_cast<uint16_t>(mirroredSum(body));
}

bool hasVerifiedInternalHeader(std::span<const uint8_t> body) {
    const Window mode20 = windowIn(body, kMode20WindowOffset);
    const Window mode21 = windowIn(body, kMode21WindowOffset);
    const bool valid20 = windowValid(mode20.data(), 0x20);
    const bool valid21 = windowValid(mode21.data(), 0x21);
    // Returning here spares summing the whole body when no window could count.
    if (!valid20 && !valid21) {
        return false;
    }
    const uint16_t sum = snesChecksum(body);
    const auto agrees = [sum](const Window& window) {
        const uint16_t complement = readLe16(window.data() + kComplement);
        const uint16_t checksum = readLe16(window.data() + kChecksum);
        // The two stored values must be bitwise opposites, as 0x1234 and 0xEDCB are, besides
        // matching the computed sum.
        return checksum == sum && static_cast<uint16_t>(checksum ^ complement) == 0xFFFF;
    };
    return (valid20 && agrees(mode20)) || (valid21 && agrees(mode21));
}

uint32_t detectRomFlagsFromWindows(const uint8_t* mode20Window, const uint8_t* mode21Window) {
    uint32_t flags = 0;
    const uint8_t* chosen = mode20Window;
    // The mode 20 window is kept when both are valid and also when neither is, so the flags below
    // may come from a window that failed the test.
    if (!windowValid(mode20Window, 0x20) && windowValid(mode21Window, 0x21)) {
        chosen = mode21Window;
        flags |= FLAG_MODE21;
    }
    const uint8_t destination = chosen[kDestination];
    if ((destination >= 2 && destination <= 12) || (destination >= 14 && destination <= 20)) {
        flags |= FLAG_PAL;
    }
    const uint8_t sram = chosen[kSramSize];
    // The upper limit matters only for such a window, since a valid one has a value below 8.
    if (sram >= 1 && sram <= 7) {
        flags |= FLAG_SRAM;
    }
    return flags;
}

}  // namespace tolvik
