/*
 * Checks UTF-8 by hand and makes arbitrary bytes displayable. One routine validates a single
 * multi-byte sequence; the whole-text check steps through the text with it, and both the cutting
 * and the display functions use that check to choose between treating the text as characters or as
 * plain bytes.
 */
#include "platform/utf8_text.h"

#include <array>
#include <cstdint>

namespace tolvik {

namespace {

// Windows-1252 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char32_t, 32> kUpperControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed, since the values passed in are single bytes or table
// entries, all below 0x10000. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Needs i < text.size(). Gives 0 for anything that does not start a valid multi-byte sequence,
// ASCII included, so callers step over ASCII themselves.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // Guards the reads below against a sequence cut off by the end of the text.
    if (text.size() - i < length) {
        return 0;
    }
    // Only the second byte has a range that depends on the lead; later ones take the full 0x80 to
    // 0xBF.
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool isWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view cutOnCharacterBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // Backing up from text[end] is in range because the text is longer than maxBytes. With bytes
    // 61 C3 A9 and a limit of 2, end moves from 2 to 1 and only 61 is kept. Malformed text is cut
    // at exactly maxBytes.
    if (isWellFormedUtf8(text)) {
        // In well-formed text a continuation byte is never the start of a character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
    }
    return text.substr(0, end);
}

// One malformed sequence makes the whole text be read byte by byte, including any parts that were
// valid UTF-8. A lone E9 comes out as C3 A9.
std::string shownText(std::string_view bytes) {
    if (isWellFormedUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<uint8_t>(byte);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kUpperControls[b - 0x80] : char32_t{b});
    }
    return out;
}

}  // namespace tolvik
