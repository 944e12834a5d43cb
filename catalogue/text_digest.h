#pragma once
// A 64-bit digest of a byte stream, the same however the stream is cut into pieces: it tells
// whether a file still holds the bytes it held when it was read, at the speed of the read.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvik {

class TextDigest {
  public:
    void add(std::string_view bytes);
    uint64_t value() const;

  private:
    static constexpr std::size_t kBlock = 32;
    void addBlock(const unsigned char* block);

    uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0x0ull, 0x61C8864E7A143579ull};
    unsigned char tail_[kBlock] = {};
    std::size_t tailSize_ = 0;
    uint64_t length_ = 0;
};

}  // namespace tolvik
