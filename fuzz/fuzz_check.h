#pragma once
// A failed property stops the fuzzer with a message that says which one and why; libFuzzer
// then saves the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tolvik::fuzz {

[[noreturn]] inline void fail(const char* property, const std::string& detail) {
    std::fprintf(stderr, "\n*** property failed: %s\n%s\n", property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// The text with control bytes and bytes of 0x80 and above shown as \xNN, cut to `limit` characters.
inline std::string printable(std::string_view text, std::size_t limit = 400) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (out.size() >= limit) {
        out += "...";
    }
    return out;
}

}  // namespace tolvik::fuzz

#define FUZZ_CHECK(condition, detail)                   \
    do {                                                \
        if (!(condition)) {                             \
            ::tolvik::fuzz::fail(#condition, (detail)); \
        }                                               \
    } while (false)
