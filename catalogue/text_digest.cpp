/*
 * Hashes a byte stream in 32-byte blocks, each spread over four 64-bit lanes. add() counts the
 * length, completes a held partial block first, hashes whole blocks straight from the input and
 * keeps the rest in tail_, so only the order of the bytes matters, not how they were cut. value()
 * merges lanes, length and tail without changing them, so more bytes may be added afterwards.
 */
#include "catalogue/text_digest.h"

#include <algorithm>
#include <cstring>

namespace tolvik {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// `bits` must be 1 to 63: 0 would shift by 64, which is undefined.
uint64_t rotl(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// Builds the word lowest byte first, so the digest does not depend on the machine's byte order.
uint64_t load64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// One multiply-rotate step: every input bit reaches the whole lane within two steps.
uint64_t round(uint64_t lane, uint64_t word) {
    return rotl(lane + word * kPrime2, 31) * kPrime1;
}

}  // namespace

void TextDigest::addBlock(const unsigned char* block) {
    // Four independent lanes, so the multiplies of one block overlap.
    for (int lane = 0; lane < 4; ++lane) {
        lanes_[lane] = round(lanes_[lane], load64(block + 8 * lane));
    }
}

void TextDigest::add(std::string_view bytes) {
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    length_ += size;
    if (tailSize_ > 0) {
        const std::size_t taken = std::min(size, kBlock - tailSize_);
        std::memcpy(tail_ + tailSize_, data, taken);
        tailSize_ += taken;
        data += taken;
        size -= taken;
        if (tailSize_ < kBlock) {
            return;
        }
        addBlock(tail_);
        tailSize_ = 0;
    }
    for (; size >= kBlock; data += kBlock, size -= kBlock) {
        addBlock(data);
    }
    // Fewer than 32 bytes are left here, so tail_ is never full between calls.
    std::memcpy(tail_, data, size);
    tailSize_ = size;
}

uint64_t TextDigest::value() const {
    uint64_t hash = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    for (const uint64_t lane : lanes_) {
        hash = (hash ^ round(0, lane)) * kPrime1 + kPrime4;
    }
    hash += length_;
    std::size_t at = 0;
    // A 45-byte stream leaves 13 bytes here: one 8-byte word, then five single bytes.
    for (; at + 8 <= tailSize_; at += 8) {
        hash = rotl(hash ^ round(0, load64(tail_ + at)), 27) * kPrime1 + kPrime4;
    }
    for (; at < tailSize_; ++at) {
        hash = rotl(hash ^ (tail_[at] * kPrime5), 11) * kPrime1;
    }
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

}  // namespace tolvik
