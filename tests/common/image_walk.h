#pragma once
// A reader of compilation images that knows only the file layout, as the handheld reads it: the
// game count right after the emulator image, then each 64-byte game header and `romSize` body
// bytes. It shares nothing with the program's writer or the CLI's reader, so that it can check both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::testkit {

inline uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct WalkedBlock {
    std::vector<uint8_t> nameField;  // all 32 bytes
    int32_t romSize = 0;
    uint32_t crc = 0;
    uint32_t flags = 0;
    uint32_t evenMoreSettings = 0;
    uint32_t address = 0;
    uint32_t address2 = 0;
    int32_t scale = 0;
    int32_t offset = 0;
    std::vector<uint8_t> body;

    // The name up to its terminator.
    std::string name() const {
        const auto end = std::find(nameField.begin(), nameField.end(), uint8_t{0});
        return std::string(nameField.begin(), end);
    }
};

struct WalkedImage {
    bool ok = false;      // the blocks end exactly at the end of the file
    std::string problem;  // why not, when not
    std::vector<uint8_t> emulator;
    int32_t count = 0;
    std::vector<WalkedBlock> blocks;  // those read before any problem
};

inline constexpr std::size_t kWalkedHeaderSize = 64;

inline WalkedImage walkImage(const std::vector<uint8_t>& image, std::size_t emulatorLength) {
    WalkedImage walked;
    if (image.size() < emulatorLength + 4) {
        walked.problem = "image of " + std::to_string(image.size()) + " bytes has no count after " +
                         std::to_string(emulatorLength);
        return walked;
    }
    const auto begin = [&](std::size_t at) { return image.begin() + static_cast<std::ptrdiff_t>(at); };
    walked.emulator.assign(image.begin(), begin(emulatorLength));
    walked.count = static_cast<int32_t>(le32(image, emulatorLength));
    std::size_t at = emulatorLength + 4;
    for (int32_t i = 0; i < walked.count; ++i) {
        if (image.size() - at < kWalkedHeaderSize) {
            walked.problem = "block " + std::to_string(i) + " header runs past the end";
            return walked;
        }
        WalkedBlock block;
        block.nameField.assign(begin(at), begin(at + 32));
        block.romSize = static_cast<int32_t>(le32(image, at + 32));
        block.crc = le32(image, at + 36);
        block.flags = le32(image, at + 40);
        block.evenMoreSettings = le32(image, at + 44);
        block.address = le32(image, at + 48);
        block.address2 = le32(image, at + 52);
        block.scale = static_cast<int32_t>(le32(image, at + 56));
        block.offset = static_cast<int32_t>(le32(image, at + 60));
        at += kWalkedHeaderSize;
        if (block.romSize < 0 || image.size() - at < static_cast<std::size_t>(block.romSize)) {
            walked.problem = "block " + std::to_string(i) + " body of " + std::to_string(block.romSize) +
                             " bytes runs past the end";
            return walked;
        }
        block.body.assign(begin(at), begin(at + static_cast<std::size_t>(block.romSize)));
        at += static_cast<std::size_t>(block.romSize);
        walked.blocks.push_back(std::move(block));
    }
    if (at != image.size()) {
        walked.problem = std::to_string(image.size() - at) + " bytes after the last block";
        return walked;
    }
    walked.ok = true;
    return walked;
}

}  // namespace tolvik::testkit
