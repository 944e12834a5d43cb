#pragma once
// The game the patch tests share: a ROM with a valid internal header and checksum, and its
// "translation", which changes text, clears a table, repeats a tile pattern, moves a block, changes the
// region and plants its own checksum, as a fan translation does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "session/patch_format.h"
#include "tests/common/files.h"
#include "tests/common/rom_builder.h"
#include "tests/session/patch_writer.h"

namespace tolvik::testkit {

inline constexpr std::size_t kGameSize = 256 * 1024;

inline RomBuilder originalGame(std::size_t size = kGameSize) {
    RomBuilder rom = noisyRom(size);
    rom.mode20({.mapMode = 0x20, .sramSize = 3, .destination = 0});
    rom.plantChecksum(kMode20Window);
    return rom;
}

inline RomBuilder translatedGame(const RomBuilder& original) {
    RomBuilder rom = original;
    const std::string_view text = "THE HERO AWAKES IN A STRANGE LAND";
    for (std::size_t i = 0; i < text.size(); ++i) {
        rom.set(0x1000 + i, static_cast<uint8_t>(text[i]));
    }
    for (std::size_t i = 0; i < 300; ++i) {
        rom.set(0x6000 + i, 0xFF);
    }
    for (std::size_t i = 0; i < 256; ++i) {
        rom.set(0x7000 + i, i % 2 == 0 ? 0x12 : 0x34);
    }
    for (std::size_t i = 0; i < 2048; ++i) {
        rom.set(0x20000 + i, static_cast<uint8_t>(original.body()[0x10000 + i]));
    }
    rom.mode20({.mapMode = 0x20, .sramSize = 3, .destination = 2});
    rom.plantChecksum(kMode20Window);
    return rom;
}

inline Bytes makePatch(PatchFormat format, const Bytes& source, const Bytes& target) {
    switch (format) {
        case PatchFormat::Ips:
            return makeIps(source, target);
        case PatchFormat::Ups:
            return makeUps(source, target);
        case PatchFormat::Bps:
            break;
    }
    return makeBps(source, target);
}

}  // namespace tolvik::testkit
