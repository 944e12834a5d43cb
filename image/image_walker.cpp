/*
 * Parses a compilation image front to back with one running position, turning each block into a
 * decoded record with a verdict on its body's CRC. The file entry point loads everything into
 * memory under a size cap, then hands the bytes to the in-memory walk, which checks each length
 * against what is left before reading. The first structural error ends the walk, and the result
 * still carries the games decoded before it. A body whose CRC differs is only recorded, not an
 * error.
 */
#include "image/image_walker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "catalogue/crc32.h"
#include "catalogue/game_record.h"
#include "catalogue/little_endian.h"
#include "image/emulator_image.h"
#include "platform/file_error.h"
#include "platform/file_system.h"

namespace tolvik {
namespace {

// How many trailing zero bytes, 0 to 3, the header's CRC leaves out; none when it matches no such cut.
std::optional<uint32_t> matchingFill(const uint8_t* body, std::size_t length, uint32_t crc) {
    if (crc32Update(0, body, length) == crc) {
        return 0;
    }
    // Drops one more trailing zero per round and stops at the first nonzero byte, so real data is
    // never cut. An 8-byte body made from a 6-byte ROM fails at 8 and 7 bytes, then matches at 6
    // and gives 2.
    for (std::size_t fill = 1; fill <= 3 && fill <= length && body[length - fill] == 0; ++fill) {
        if (crc32Update(0, body, length - fill) == crc) {
            return static_cast<uint32_t>(fill);
        }
    }
    return std::nullopt;
}

// Reads 64 bytes without checking, so the caller must first make sure that many remain at
// `header`.
WalkedGame decodeHeader(const uint8_t* header, uint64_t offset) {
    WalkedGame game;
    game.offset = offset;
    const void* nul = std::memchr(header, 0, kNameFieldSize);
    std::size_t nameLength =
        nul ? static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - header) : kNameFieldSize;
    game.name.assign(reinterpret_cast<const char*>(header), nameLength);
    game.romSize = readLeSigned32(header + 32);
    game.crc = readLe32(header + 36);
    game.flags = readLe32(header + 40);
    game.evenMoreSettings = readLe32(header + 44);
    game.autoscrollAddress = readLe32(header + 48);
    game.autoscrollAddress2 = readLe32(header + 52);
    game.autoscrollScale = readLeSigned32(header + 56);
    game.autoscrollOffset = readLeSigned32(header + 60);
    return game;
}

// Works on a copy of the walk, so the fields and games gathered so far go back with the message.
ImageWalk fail(ImageWalk walk, std::string message) {
    walk.ok = false;
    walk.error = std::move(message);
    return walk;
}

std::string tooLarge(const std::string& size) {
    return "it is " + size + ", larger than any image can be (the cartridge slot holds " +
           std::to_string(kLargestImage) + " bytes); nothing was read";
}

}  // namespace

ImageWalk walkImage(std::span<const uint8_t> image, uint64_t emulatorSize) {
    ImageWalk walk;
    walk.emulatorSize = emulatorSize;
    walk.size = image.size();
    const uint64_t size = image.size();
    // Every comparison below is of the form "length <= size - position" with position <= size,
    // so no sum can wrap, whatever the emulator size or romSize.
    if (emulatorSize > size || size - emulatorSize < 4) {
        return fail(walk, "the image (" + std::to_string(size) +
                              " bytes) ends before the game count at offset " + std::to_string(emulatorSize));
    }
    // Only valid after the length check above, since `first` needs emulatorSize to be within the
    // image.
    walk.placeholderEmulator = isPlaceholderEmulatorImage(image.first(emulatorSize));
    walk.count = readLeSigned32(image.data() + emulatorSize);
    if (walk.count < 0) {
        return fail(walk, "the game count " + std::to_string(walk.count) + " is negative");
    }
    uint64_t position = emulatorSize + 4;
    // A huge count cannot make this loop long: each block takes 64 bytes or more of the image.
    for (int32_t index = 0; index < walk.count; ++index) {
        const std::string which = "game " + std::to_string(index + 1) + " of " + std::to_string(walk.count);
        if (size - position < kGameHeaderSize) {
            return fail(walk, which + ": its header at offset " + std::to_string(position) +
                                  " runs past the end of the image (" + std::to_string(size) + " bytes)");
        }
        WalkedGame game = decodeHeader(image.data() + position, position);
        // The header check above keeps position <= size here, which the body's subtraction below
        // relies on.
        position += kGameHeaderSize;
        if (game.romSize < 0) {
            return fail(walk, which + ": romSize " + std::to_string(game.romSize) + " is negative");
        }
        if (game.romSize % 4 != 0) {
            return fail(walk,
                        which + ": romSize " + std::to_string(game.romSize) + " is not a multiple of 4");
        }
        // Widening is lossless because negative sizes were refused above.
        const auto bodyLength = static_cast<uint64_t>(game.romSize);
        if (size - position < bodyLength) {
            return fail(walk, which + ": its body of " + std::to_string(bodyLength) + " bytes at offset " +
                                  std::to_string(position) + " runs past the end of the image (" +
                                  std::to_string(size) + " bytes)");
        }
        const auto fill = matchingFill(image.data() + position, bodyLength, game.crc);
        game.bodyCrcMatches = fill.has_value();
        game.fillBytes = fill.value_or(0);
        // With the count at offset 354272, the first header is at 354276; a romSize of 1000 puts
        // the next at 354276 + 64 + 1000 = 355340.
        position += bodyLength;
        walk.games.push_back(std::move(game));
    }
    // The blocks must fill the image exactly; a count of 0 passes only when nothing follows it.
    if (position != size) {
        return fail(walk, std::to_string(size - position) +
                              " bytes are left after the last game block (at offset " +
                              std::to_string(position) + ")");
    }
    walk.ok = true;
    return walk;
}

ImageWalk walkImageFile(const std::string& path, uint64_t emulatorSize, std::string* imageBytes) {
    ImageWalk walk;
    walk.emulatorSize = emulatorSize;
    FileInfo info;
    const InputFile file = openRegularFile(path, &info);
    if (!file) {
        return fail(walk, std::string(describeLastFileError()));
    }
    if (info.size > kLargestImage) {
        return fail(walk, tooLarge(std::to_string(info.size) + " bytes"));
    }
    // One byte more than the file had when it was opened, to see one that grew meanwhile; never
    // more than one past the largest image.
    std::string read(static_cast<std::size_t>(info.size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer proves nothing about the end of the file, so it grows and reads again. The
        // starting size is at least 1, so doubling makes progress even for a file that was empty
        // when opened.
        if (used == read.size()) {
            if (used > kLargestImage) {
                return fail(walk, tooLarge("more than " + std::to_string(kLargestImage) + " bytes"));
            }
            read.resize(std::min<std::size_t>(read.size() * 2, kLargestImage + 1));
        }
        const auto got = file.readAt(used, read.data() + used, read.size() - used);
        if (!got) {
            return fail(walk, "it could not be read: " + std::string(describeLastFileError()));
        }
        // Only a read of zero bytes ends the loop; a short read just continues from `used`.
        if (*got == 0) {
            break;
        }
        used += *got;
    }
    read.resize(used);
    // From here `bytes` names whichever string holds the image after the swap. The caller's string
    // is replaced only once the whole file has been read, and keeps the bytes even if the walk
    // then fails.
    std::string& bytes = imageBytes ? *imageBytes : read;
    if (imageBytes) {
        imageBytes->swap(read);
    }
    return walkImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), emulatorSize);
}

}  // namespace tolvik
