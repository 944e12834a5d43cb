#pragma once
// The text forms the settings panel shows numbers in, as C's printf writes them.

#include <cstdint>
#include <string>

namespace tolvik {

std::string formatKilobytes(int64_t bytes);   // "%ik" of bytes / 1024, truncating toward zero
std::string formatAddress(uint32_t value);     // "0x%06x"
std::string formatMoreSettings(uint32_t flags);  // "0x%04x" of flags >> 16
std::string formatWord(uint32_t value);        // "0x%08x"
std::string formatDecimal(int32_t value);      // "%i"

}  // namespace tolvik
