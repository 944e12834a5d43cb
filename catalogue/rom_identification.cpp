#include "catalogue/rom_identification.h"

#include <array>
#include <cstdint>

#include "catalogue/crc32.h"
#include "catalogue/game_record.h"

namespace tolvik {

namespace {

constexpr int64_t kBankSize = 32768;
constexpr int64_t kMode20WindowOffset = 0x7FD0;
constexpr int64_t kMode21WindowOffset = 0xFFD0;

// Window bytes, counted from $FFD0.
constexpr std::size_t kMapMode = 5;
constexpr std::size_t kSramSize = 8;
constexpr std::size_t kDestination = 9;
constexpr std::size_t kResetVectorHigh = 45;

using Window = std::array<uint8_t, kHeaderWindowSize>;

// What a short file lacks stays zero.
Window readWindow(const InputFile& file, int64_t offset) {
    Window window{};
    if (offset >= 0) {
        file.readAt(static_cast<uint64_t>(offset), window.data(), window.size());
    }
    return window;
}

bool windowValid(const uint8_t* window, uint8_t mapMode) {
    return (window[kMapMode] & 0xE9) == mapMode && window[kResetVectorHigh] >= 0x80 && window[kSramSize] < 8;
}

}  // namespace

int64_t roundedFileSize(const InputFile& file) {
    const uint64_t size = file.size();
    if (size > static_cast<uint64_t>(INT64_MAX - 3)) {
        return 0;
    }
    return (static_cast<int64_t>(size) + 3) & ~int64_t{3};
}

int32_t copierHeaderSize(int64_t roundedSize) {
    return roundedSize % kBankSize >= kCopierHeaderSize ? kCopierHeaderSize : 0;
}

bool hasValidInternalHeader(const InputFile& file, int64_t bodyStart) {
    return windowValid(readWindow(file, bodyStart + kMode20WindowOffset).data(), 0x20) ||
           windowValid(readWindow(file, bodyStart + kMode21WindowOffset).data(), 0x21);
}

CopierHeaderChoice decideCopierHeaderSize(const InputFile& file, int64_t roundedSize) {
    const int32_t bySize = copierHeaderSize(roundedSize);
    if (hasValidInternalHeader(file, bySize)) {
        return {bySize, HeaderEvidence::Confirmed};
    }
    const int32_t other = kCopierHeaderSize - bySize;
    if (hasValidInternalHeader(file, other)) {
        return {other, HeaderEvidence::Overruled};
    }
    return {bySize, HeaderEvidence::Missing};
}

uint32_t bodyCrc(const InputFile& file, int64_t start) {
    uint32_t crc = 0;
    if (start < 0) {
        return crc;
    }
    unsigned char block[4096];
    uint64_t at = static_cast<uint64_t>(start);
    for (;;) {
        const auto got = file.readAt(at, block, sizeof block);
        if (!got || *got == 0) {
            break;
        }
        crc = crc32Update(crc, block, *got);
        at += *got;
    }
    return crc;
}

uint32_t detectRomFlags(const InputFile& file, int32_t headerSize) {
    const Window mode20 = readWindow(file, headerSize + kMode20WindowOffset);
    const Window mode21 = readWindow(file, headerSize + kMode21WindowOffset);
    return detectRomFlagsFromWindows(mode20.data(), mode21.data());
}

uint32_t detectRomFlagsFromWindows(const uint8_t* mode20Window, const uint8_t* mode21Window) {
    uint32_t flags = 0;
    const uint8_t* chosen = mode20Window;
    if (!windowValid(mode20Window, 0x20) && windowValid(mode21Window, 0x21)) {
        chosen = mode21Window;
        flags |= FLAG_MODE21;
    }
    const uint8_t destination = chosen[kDestination];
    if ((destination >= 2 && destination <= 12) || (destination >= 14 && destination <= 20)) {
        flags |= FLAG_PAL;
    }
    const uint8_t sram = chosen[kSramSize];
    if (sram >= 1 && sram <= 7) {
        flags |= FLAG_SRAM;
    }
    return flags;
}

}  // namespace tolvik
