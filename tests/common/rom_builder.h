#pragma once
// ROM files made in the test: a body of a given size and fill, internal header windows planted
// where the mode 20 and mode 21 mappings put $FFD0, and optionally a 512-byte copier header in front.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::testkit {

inline constexpr std::size_t kCopierHeaderSize = 512;
inline constexpr std::size_t kMode20Window = 0x7FD0;
inline constexpr std::size_t kMode21Window = 0xFFD0;
inline constexpr std::size_t kHeaderWindowLength = 48;

// The bytes of a header window that detection and the flags read, at their offsets in the window.
struct HeaderWindow {
    uint8_t mapMode = 0x20;          // +5
    uint8_t sramSize = 0;            // +8
    uint8_t destination = 0;         // +9
    uint8_t resetVectorHigh = 0x80;  // +45; +44, the low byte, is written as 0
};

class RomBuilder {
  public:
    explicit RomBuilder(std::size_t bodySize, char fill = '\0') : body_(bodySize, fill) {}

    // Bytes that differ from place to place, so a CRC over the wrong range shows: the top byte of
    // a linear congruential sequence started from `seed`.
    RomBuilder& noise(uint32_t seed, uint32_t multiplier = 1103515245u, uint32_t increment = 12345u) {
        uint32_t state = seed * 2654435761u + 1;
        for (char& byte : body_) {
            state = state * multiplier + increment;
            byte = static_cast<char>(state >> 24);
        }
        return *this;
    }
    // Each byte from its offset in the body.
    template <typename ByteAt>
    RomBuilder& fill(ByteAt byteAt) {
        for (std::size_t i = 0; i < body_.size(); ++i) {
            body_[i] = static_cast<char>(static_cast<uint8_t>(byteAt(i)));
        }
        return *this;
    }
    // Both windows zeroed, so the fill cannot make a mapping look valid by chance.
    RomBuilder& clearWindows() {
        for (std::size_t window : {kMode20Window, kMode21Window}) {
            for (std::size_t i = 0; i < kHeaderWindowLength; ++i) {
                set(window + i, 0);
            }
        }
        return *this;
    }
    // One byte of the body; one past its end is left out, so small bodies take the same calls.
    RomBuilder& set(std::size_t at, uint8_t value) {
        if (at < body_.size()) {
            body_[at] = static_cast<char>(value);
        }
        return *this;
    }
    RomBuilder& window(std::size_t offset, const HeaderWindow& w) {
        set(offset + 5, w.mapMode);
        set(offset + 8, w.sramSize);
        set(offset + 9, w.destination);
        set(offset + 44, 0x00);
        set(offset + 45, w.resetVectorHigh);
        return *this;
    }
    // The checksum and its complement at window +14 and +12, made to agree with the body. A body
    // whose size is a power of two only: its checksum is then the plain 16-bit sum of its bytes.
    // The four bytes' own sum is 0x1FE whatever they hold, so planting them keeps the sum.
    RomBuilder& plantChecksum(std::size_t windowOffset) {
        set(windowOffset + 12, 0xFF)
            .set(windowOffset + 13, 0xFF)
            .set(windowOffset + 14, 0)
            .set(windowOffset + 15, 0);
        uint32_t sum = 0;
        for (const char byte : body_) {
            sum += static_cast<uint8_t>(byte);
        }
        const auto checksum = static_cast<uint16_t>(sum);
        const auto complement = static_cast<uint16_t>(~checksum);
        set(windowOffset + 12, static_cast<uint8_t>(complement))
            .set(windowOffset + 13, static_cast<uint8_t>(complement >> 8));
        return set(windowOffset + 14, static_cast<uint8_t>(checksum))
            .set(windowOffset + 15, static_cast<uint8_t>(checksum >> 8));
    }
    RomBuilder& mode20(const HeaderWindow& w) { return window(kMode20Window, w); }
    RomBuilder& mode21(const HeaderWindow& w) { return window(kMode21Window, w); }

    const std::string& body() const { return body_; }
    // The file as a copier writes it: 512 bytes of `fill` in front of the body.
    std::string withCopierHeader(char fill = '\x55') const {
        return std::string(kCopierHeaderSize, fill) + body_;
    }
    std::vector<uint8_t> bodyBytes() const { return std::vector<uint8_t>(body_.begin(), body_.end()); }

  private:
    std::string body_;
};

// A body of noise seeded by its own size, so ROMs of different sizes differ throughout.
inline RomBuilder noisyRom(std::size_t bodySize) {
    RomBuilder rom(bodySize);
    rom.noise(static_cast<uint32_t>(bodySize));
    return rom;
}

}  // namespace tolvik::testkit
