#pragma once
// C's sscanf "%x" and "%i" as the oracle for the number scanner: the value stored in an unsigned
// int / int and the stop position "%n" reports. The C library on Linux converts the characters it
// took with a 64-bit strtoul/strtol and stores the low 32 bits. The Windows C runtime saturates
// at 32 bits instead; there the value comes from that documented conversion (strtoull/strtoll on
// the same characters, low 32 bits), and only the stop position from the runtime's sscanf.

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

inline std::optional<OracleNumber> oracleHex(const std::string& text) {
    unsigned int value = 0;
    int consumed = -1;
    if (std::sscanf(text.c_str(), "%x%n", &value, &consumed) != 1 || consumed < 0) {
        return std::nullopt;
    }
#ifdef _WIN32
    value = static_cast<uint32_t>(
        std::strtoull(text.substr(0, static_cast<std::size_t>(consumed)).c_str(), nullptr, 16));
#endif
    return OracleNumber{value, static_cast<std::size_t>(consumed)};
}

inline std::optional<OracleNumber> oracleInteger(const std::string& text) {
    int value = 0;
    int consumed = -1;
    if (std::sscanf(text.c_str(), "%i%n", &value, &consumed) != 1 || consumed < 0) {
        return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
#ifdef _WIN32
    bits = static_cast<uint32_t>(static_cast<uint64_t>(
        std::strtoll(text.substr(0, static_cast<std::size_t>(consumed)).c_str(), nullptr, 0)));
#endif
    return OracleNumber{bits, static_cast<std::size_t>(consumed)};
}

}  // namespace tolvik::testkit
