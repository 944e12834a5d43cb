/*
 * Each formatter casts its number to the type its conversion expects and passes it to one shared
 * snprintf helper.
 */
#include "catalogue/display_forms.h"

#include <cinttypes>
#include <cstdio>

namespace tolvik {

namespace {

template <typename... Args>
std::string printed(const char* format, Args... args) {
    // The result must fit in 31 characters, since snprintf returns the untruncated length; the
    // longest here, INT64_MIN as kilobytes, takes 18.
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

std::string formatKilobytes(int64_t bytes) {
    return printed("%" PRId64 "k", bytes / 1024);
}

std::string formatAddress(uint32_t value) {
    return printed("0x%06x", static_cast<unsigned>(value));
}

// Flags 0x00AB1234 give 0x00ab.
std::string formatMoreSettings(uint32_t flags) {
    return printed("0x%04x", static_cast<unsigned>(flags >> 16));
}

std::string formatWord(uint32_t value) {
    return printed("0x%08x", static_cast<unsigned>(value));
}

std::string formatDecimal(int32_t value) {
    return printed("%i", static_cast<int>(value));
}

}  // namespace tolvik
