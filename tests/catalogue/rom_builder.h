#pragma once
// ROM files made in the test: a body of a given size with a planted internal header window,
// optionally behind a 512-byte copier header.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvik::testing {

struct HeaderWindow {
    uint8_t mapMode = 0x20;
    uint8_t sramSize = 0;
    uint8_t destination = 0;
    uint8_t resetVectorHigh = 0x80;
};

class RomBuilder {
  public:
    explicit RomBuilder(std::size_t bodySize) : body_(bodySize, '\0') {
        // Bytes that differ from place to place, so a CRC over the wrong range shows.
        uint32_t state = static_cast<uint32_t>(bodySize) * 2654435761u + 1;
        for (auto& byte : body_) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
    }
    // $FFD0 as mode 20 (offset 0x7FD0) or mode 21 (offset 0xFFD0) maps it.
    RomBuilder& window(std::size_t offset, const HeaderWindow& w) {
        put(offset + 5, w.mapMode);
        put(offset + 8, w.sramSize);
        put(offset + 9, w.destination);
        put(offset + 44, 0x00);
        put(offset + 45, w.resetVectorHigh);
        return *this;
    }
    RomBuilder& mode20(const HeaderWindow& w) { return window(0x7FD0, w); }
    RomBuilder& mode21(const HeaderWindow& w) { return window(0xFFD0, w); }
    const std::string& body() const { return body_; }
    std::string withCopierHeader() const { return std::string(512, '\x55') + body_; }

  private:
    void put(std::size_t at, uint8_t value) {
        if (at < body_.size()) {
            body_[at] = static_cast<char>(value);
        }
    }
    std::string body_;
};

}  // namespace tolvik::testing
