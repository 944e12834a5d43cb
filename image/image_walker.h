#pragma once
// Reading a compilation image back the way the handheld walks it: the game count right after the
// emulator image, then each 64-byte game header followed by `romSize` body bytes. `inspect` and
// `extract` read images through it, on every front end; it takes any bytes at all and never reads
// outside them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolvik {

struct WalkedGame {
    uint64_t offset = 0;  // of the game header, from the start of the image
    std::string name;     // up to the first NUL of the 32-byte field (all 32 bytes when it has none)
    int32_t romSize = 0;
    uint32_t crc = 0;
    uint32_t flags = 0;
    uint32_t evenMoreSettings = 0;
    uint32_t autoscrollAddress = 0;
    uint32_t autoscrollAddress2 = 0;
    int32_t autoscrollScale = 0;  // as stored: 256ths
    int32_t autoscrollOffset = 0;
    // The body's CRC equals the header's crc. The body may end in up to 3 zero fill bytes that the
    // ROM file did not have; a match without them counts too. Patched bodies do not match.
    bool bodyCrcMatches = false;
    uint32_t fillBytes = 0;  // when it matches: the trailing zero bytes the ROM file did not have
};

struct ImageWalk {
    bool ok = false;
    std::string error;  // what is wrong with the image, when !ok
    uint64_t emulatorSize = 0;
    // The emulator part is the generated placeholder, not a real emulator: the handheld cannot
    // run such an image.
    bool placeholderEmulator = false;
    int32_t count = 0;
    uint64_t size = 0;              // of the whole image
    std::vector<WalkedGame> games;  // the blocks read before any error
};

ImageWalk walkImage(std::span<const uint8_t> image, uint64_t emulatorSize);

// No image is larger than the cartridge slot it runs from.
inline constexpr uint64_t kLargestImage = 33554432;

// Reads the file whole and walks it. An error, before anything is read, for a file larger than
// kLargestImage or one that is not a regular file, and when it cannot be read (the system's cause:
// no such file, a folder, permission denied ...). The bytes are kept
// in `imageBytes` when given, for the offsets the walk reports.
ImageWalk walkImageFile(const std::string& path, uint64_t emulatorSize, std::string* imageBytes = nullptr);

}  // namespace tolvik
