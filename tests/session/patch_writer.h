#pragma once
// Patch files made in the test from a ROM and its patched form, in the shapes patching tools
// write them: IPS with runs and a closing length, UPS with its XOR runs, BPS with all four kinds
// of action. Written from the formats' descriptions, apart from the program's readers, with the
// test's own CRC.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tests/common/reference_crc.h"

namespace tolvik::testkit {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

inline void putBe(Bytes& out, uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

inline void putLe32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The UPS and BPS number: seven bits a byte, lowest first, the top bit on the last byte, and one
// taken off after each byte but the last.
inline void putNumber(Bytes& out, uint64_t value) {
    for (;;) {
        const auto low = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<uint8_t>(0x80 | low));
            return;
        }
        out.push_back(low);
        --value;
    }
}

// The closing CRCs of UPS and BPS: the source's, the target's, and the patch's so far.
inline void closeChecksummed(Bytes& patch, uint32_t sourceCrc, uint32_t targetCrc) {
    putLe32(patch, sourceCrc);
    putLe32(patch, targetCrc);
    putLe32(patch, referenceCrc(patch));
}

// An IPS record of bytes, or of a run of one byte.
inline void putIpsRecord(Bytes& out, uint32_t offset, const uint8_t* data, uint32_t length) {
    putBe(out, offset, 3);
    putBe(out, length, 2);
    out.insert(out.end(), data, data + length);
}

inline void putIpsRun(Bytes& out, uint32_t offset, uint32_t count, uint8_t value) {
    putBe(out, offset, 3);
    putBe(out, 0, 2);
    putBe(out, count, 2);
    out.push_back(value);
}

// Every byte of `target` that differs from `source` (or lies past its end) in records, a stretch of
// at least `runFrom` equal bytes as a run, and the closing length when the target is shorter.
// Offsets stay below 16 MiB; the test's ROMs are too small to have a record at "EOF" (0x454F46).
inline Bytes makeIps(const Bytes& source, const Bytes& target, std::size_t runFrom = 8) {
    Bytes patch = bytesOf("PATCH");
    const auto changed = [&](std::size_t i) { return i >= source.size() || source[i] != target[i]; };
    const auto runAt = [&](std::size_t i) {
        std::size_t n = 1;
        while (i + n < target.size() && target[i + n] == target[i] && n < 0xFFFF) {
            ++n;
        }
        return n;
    };
    for (std::size_t i = 0; i < target.size();) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        if (const std::size_t run = runAt(i); run >= runFrom) {
            putIpsRun(patch, static_cast<uint32_t>(i), static_cast<uint32_t>(run), target[i]);
            i += run;
            continue;
        }
        std::size_t end = i;
        while (end < target.size() && changed(end) && runAt(end) < runFrom && end - i < 0xFFFF) {
            ++end;
        }
        putIpsRecord(patch, static_cast<uint32_t>(i), target.data() + i, static_cast<uint32_t>(end - i));
        i = end;
    }
    append(patch, "EOF");
    if (target.size() < source.size()) {
        putBe(patch, static_cast<uint32_t>(target.size()), 3);
    }
    return patch;
}

inline Bytes makeUps(const Bytes& source, const Bytes& target) {
    Bytes patch = bytesOf("UPS1");
    putNumber(patch, source.size());
    putNumber(patch, target.size());
    const auto at = [](const Bytes& bytes, std::size_t i) -> uint8_t {
        return i < bytes.size() ? bytes[i] : 0;
    };
    const std::size_t reach = std::max(source.size(), target.size());
    std::size_t resume = 0;  // where the byte after the last run's closing zero lies
    for (std::size_t i = 0; i < reach;) {
        if ((at(source, i) ^ at(target, i)) == 0) {
            ++i;
            continue;
        }
        putNumber(patch, i - resume);
        for (; i < reach && (at(source, i) ^ at(target, i)) != 0; ++i) {
            patch.push_back(static_cast<uint8_t>(at(source, i) ^ at(target, i)));
        }
        patch.push_back(0);
        resume = ++i;
    }
    closeChecksummed(patch, referenceCrc(source), referenceCrc(target));
    return patch;
}

enum BpsAction : uint8_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };

inline void putBpsAction(Bytes& out, BpsAction action, std::size_t length) {
    putNumber(out, (uint64_t{length - 1} << 2) | action);
}

inline void putBpsOffset(Bytes& out, int64_t offset) {
    putNumber(out, offset < 0 ? (uint64_t(-offset) << 1) | 1 : uint64_t(offset) << 1);
}

// Greedy, as a linear patcher with a little searching writes it: at each place the longest of the
// source's byte at the same place, a copy from the source found by its next four bytes, or a
// pattern just written repeated; bytes none of those covers by four or more go in as they are.
// `used` counts the actions of each kind, so a test can show that it exercised all four.
inline Bytes makeBps(const Bytes& source, const Bytes& target, std::array<std::size_t, 4>* used = nullptr,
                     std::string_view metadata = "") {
    Bytes patch = bytesOf("BPS1");
    putNumber(patch, source.size());
    putNumber(patch, target.size());
    putNumber(patch, metadata.size());
    append(patch, metadata);
    std::array<std::size_t, 4> counts{};
    const auto key = [](const Bytes& bytes, std::size_t i) {
        return uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
               uint32_t{bytes[i + 3]} << 24;
    };
    std::unordered_map<uint32_t, std::size_t> firstInSource;
    for (std::size_t i = 0; i + 4 <= source.size(); ++i) {
        firstInSource.emplace(key(source, i), i);
    }
    const auto matching = [](const Bytes& from, std::size_t at, const Bytes& to, std::size_t i) {
        std::size_t n = 0;
        while (at + n < from.size() && i + n < to.size() && from[at + n] == to[i + n]) {
            ++n;
        }
        return n;
    };
    Bytes literal;
    const auto flushLiteral = [&] {
        if (!literal.empty()) {
            putBpsAction(patch, kTargetRead, literal.size());
            patch.insert(patch.end(), literal.begin(), literal.end());
            ++counts[kTargetRead];
            literal.clear();
        }
    };
    int64_t sourceCopyAt = 0;
    int64_t targetCopyAt = 0;
    for (std::size_t i = 0; i < target.size();) {
        const std::size_t same = i < source.size() ? matching(source, i, target, i) : 0;
        std::size_t fromSource = 0;
        std::size_t sourceAt = 0;
        if (i + 4 <= target.size()) {
            if (const auto found = firstInSource.find(key(target, i)); found != firstInSource.end()) {
                sourceAt = found->second;
                fromSource = matching(source, sourceAt, target, i);
            }
        }
        // A pattern of up to 16 bytes just written, repeated: the copy overlaps what it writes.
        std::size_t repeated = 0;
        std::size_t distance = 0;
        for (std::size_t d = 1; d <= std::min<std::size_t>(i, 16); ++d) {
            std::size_t n = 0;
            while (i + n < target.size() && target[i + n] == target[i - d + n]) {
                ++n;
            }
            if (n > repeated) {
                repeated = n;
                distance = d;
            }
        }
        const std::size_t best = std::max({same, fromSource, repeated});
        if (best < 4) {
            literal.push_back(target[i++]);
            continue;
        }
        flushLiteral();
        if (best == same) {
            putBpsAction(patch, kSourceRead, same);
            ++counts[kSourceRead];
        } else if (best == fromSource) {
            putBpsAction(patch, kSourceCopy, fromSource);
            putBpsOffset(patch, static_cast<int64_t>(sourceAt) - sourceCopyAt);
            sourceCopyAt = static_cast<int64_t>(sourceAt + fromSource);
            ++counts[kSourceCopy];
        } else {
            putBpsAction(patch, kTargetCopy, repeated);
            putBpsOffset(patch, static_cast<int64_t>(i - distance) - targetCopyAt);
            targetCopyAt = static_cast<int64_t>(i - distance + repeated);
            ++counts[kTargetCopy];
        }
        i += best;
    }
    flushLiteral();
    closeChecksummed(patch, referenceCrc(source), referenceCrc(target));
    if (used != nullptr) {
        *used = counts;
    }
    return patch;
}

}  // namespace tolvik::testkit
