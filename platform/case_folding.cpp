/*
 * Folds the case of UTF-8 text one character at a time, so that names can be compared by their
 * folded bytes. ASCII is handled directly and ill-formed bytes are copied; other sequences are
 * decoded to a code point, folded through the run table and encoded again. The table must stay
 * sorted by its first code points, as the lookup is a binary search.
 */
#include "platform/case_folding.h"

#include <algorithm>

#include "platform/utf8_text.h"

namespace tolvik {
namespace {

// Needs a whole, well-formed sequence of 2 to 4 bytes. The mask strips the length bits from the
// lead, and each further byte adds six bits: C3 89 gives 3, then 3 * 64 + 9 = 201, which is
// U+00C9.
char32_t decode(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    char32_t c = sequence.size() == 2 ? lead & 0x1F : sequence.size() == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    }
    return c;
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t foldCodePoint(char32_t c) {
    const std::span<const CaseFoldingRun> runs = caseFoldingRuns();
    // The last run that starts at or before c.
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), c,
                         [](char32_t value, const CaseFoldingRun& run) { return value < run.first; });
    // No run starts at or before c, so there is no element before `after` to look at.
    if (after == runs.begin()) {
        return c;
    }
    const CaseFoldingRun& run = *(after - 1);
    const char32_t offset = c - run.first;
    // A run with first 256, stride 2 and count 3 covers 256, 258 and 260: 257 fails on the
    // remainder, and 262 gives 6 / 2 = 3 and fails on the count.
    if (offset % run.stride != 0 || offset / run.stride >= run.count) {
        return c;
    }
    // The delta may be negative, so the sum is made in a signed type.
    return static_cast<char32_t>(static_cast<int64_t>(c) + run.delta);
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        // Only this one byte is passed over, so a valid sequence right after it is still found and
        // folded.
        if (length == 0) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // The folded character may take a different number of bytes than the original, so i moves
        // by the length read, not by the length written.
        encode(foldCodePoint(decode(text.substr(i, length))), out);
        i += length;
    }
    return out;
}

}  // namespace tolvik
