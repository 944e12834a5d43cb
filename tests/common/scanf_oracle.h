#pragma once
// C's sscanf "%x" and "%i" as the oracle for the number scanner: the value stored in an unsigned
// int / int and the stop position "%n" reports. The C library on Linux converts the characters it
// took with a 64-bit strtoul/strtol and stores the low 32 bits. The Windows C runtime saturates
// at 32 bits instead; there the value comes from that documented conversion (strtoull/strtoll on
// the same characters, low 32 bits), and only the stop position from the runtime's sscanf.
// WebAssembly's C library (musl) saturates at 32 bits too, so its values come the same way; and
// it refuses a "0x" that no hex digit follows, which the other two read as 0, stopping after the
// x: there the stop position is that one.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tolvik::testkit {

struct OracleNumber {
    uint32_t value;
    std::size_t consumed;
};

// The characters a "0x" without hex digits takes where the C library is musl: blanks, a sign and
// "0x"; 0 when the text does not start so, or elsewhere.
inline std::size_t bareHexPrefix([[maybe_unused]] const std::string& text) {
#ifdef __EMSCRIPTEN__
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    if (text.compare(at, 1, "0") == 0 && at + 1 < text.size() &&
        (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        (at + 2 == text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + 2])))) {
        return at + 2;
    }
#endif
    return 0;
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
inline constexpr bool kValueFromStrtoll = true;
#else
inline constexpr bool kValueFromStrtoll = false;
#endif

inline std::optional<OracleNumber> oracleHex(const std::string& text) {
    unsigned int value = 0;
    int consumed = -1;
    if (const std::size_t bare = bareHexPrefix(text)) {
        return OracleNumber{0, bare};
    }
    if (std::sscanf(text.c_str(), "%x%n", &value, &consumed) != 1 || consumed < 0) {
        return std::nullopt;
    }
    if (kValueFromStrtoll) {
        value = static_cast<uint32_t>(
            std::strtoull(text.substr(0, static_cast<std::size_t>(consumed)).c_str(), nullptr, 16));
    }
    return OracleNumber{value, static_cast<std::size_t>(consumed)};
}

inline std::optional<OracleNumber> oracleInteger(const std::string& text) {
    int value = 0;
    int consumed = -1;
    if (const std::size_t bare = bareHexPrefix(text)) {
        return OracleNumber{0, bare};
    }
    if (std::sscanf(text.c_str(), "%i%n", &value, &consumed) != 1 || consumed < 0) {
        return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    if (kValueFromStrtoll) {
        bits = static_cast<uint32_t>(static_cast<uint64_t>(
            std::strtoll(text.substr(0, static_cast<std::size_t>(consumed)).c_str(), nullptr, 0)));
    }
    return OracleNumber{bits, static_cast<std::size_t>(consumed)};
}

}  // namespace tolvik::testkit
