#include "catalogue/number_scan.h"

#include <array>
#include <limits>

namespace tolvik {

namespace {

// The C locale's white space, as isspace() sees it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Each byte's value as a digit in any base up to 16, or 16 for a byte that is no digit. A table
// rather than range tests: the digits of CRCs and addresses mix 0-9 and A-F at random, which
// defeats branch prediction.
constexpr std::array<uint8_t, 256> kDigitValues = [] {
    std::array<uint8_t, 256> values{};
    values.fill(16);
    for (int c = '0'; c <= '9'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c - '0');
    }
    for (int c = 0; c < 6; ++c) {
        values[static_cast<std::size_t>('a' + c)] = static_cast<uint8_t>(10 + c);
        values[static_cast<std::size_t>('A' + c)] = static_cast<uint8_t>(10 + c);
    }
    return values;
}();

unsigned digitValue(char c) {
    return kDigitValues[static_cast<unsigned char>(c)];
}

// The C library reads the characters it took with strtoul (for "%x") or strtol (for "%i") into a
// 64-bit long and stores the low half, so overflow saturates at the 64-bit limits before the cut.
uint32_t storedValue(uint64_t magnitude, bool overflow, bool negative, bool isSigned) {
    constexpr uint64_t kLongMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!isSigned) {
        if (overflow) {
            return std::numeric_limits<uint32_t>::max();
        }
        return static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    }
    if (negative) {
        if (overflow || magnitude > kLongMax + 1) {
            return 0;  // the low half of the most negative long
        }
        return static_cast<uint32_t>(0 - magnitude);
    }
    if (overflow || magnitude > kLongMax) {
        return static_cast<uint32_t>(kLongMax);
    }
    return static_cast<uint32_t>(magnitude);
}

// `base` 16 for "%x", 0 for "%i" (the prefix decides).
std::optional<ScannedNumber> scanNumber(std::string_view text, std::size_t pos, unsigned base,
                                        bool isSigned) {
    const std::size_t n = text.size();
    std::size_t i = pos;
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    if (i < n && text[i] == '0') {
        anyDigit = true;
        ++i;
        // The 'x' of a prefix is taken even when no hexadecimal digit follows it: the "0" alone
        // is then the number, and the scan ends after the 'x'.
        if (i < n && (text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0) {
        base = 10;
    }
    // Past `cutoff` (or at it, with a digit above `lastDigit`) the next digit would not fit.
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const uint64_t cutoff = base == 16 ? kMax / 16 : base == 8 ? kMax / 8 : kMax / 10;
    const unsigned lastDigit = static_cast<unsigned>(base == 16  ? kMax % 16
                                                     : base == 8 ? kMax % 8
                                                                 : kMax % 10);
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const unsigned digit = digitValue(text[i]);
        if (digit >= base) {
            break;
        }
        anyDigit = true;
        if (magnitude > cutoff || (magnitude == cutoff && digit > lastDigit)) {
            overflow = true;
        } else {
            magnitude = magnitude * base + digit;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    return ScannedNumber{storedValue(magnitude, overflow, negative, isSigned), i};
}

}  // namespace

std::optional<ScannedNumber> scanHex(std::string_view text, std::size_t pos) {
    return scanNumber(text, pos, 16, false);
}

std::optional<ScannedNumber> scanInteger(std::string_view text, std::size_t pos) {
    return scanNumber(text, pos, 0, true);
}

}  // namespace tolvik
