#pragma once
// Number scanning with the rules of C's sscanf "%x" and "%i" conversions: leading white space
// skipped, an optional sign, for "%x" an optional 0x prefix, for "%i" the base from the prefix
// (0x hexadecimal, 0 octal, else decimal). The value kept is the low 32 bits of what sscanf
// stores in an unsigned int / int. `end` is where the scan stopped, as "%n" would report it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvik {

struct ScannedNumber {
    uint32_t value;
    std::size_t end;  // index in the text just after the last character taken
};

// Scans from text[pos]. No value when sscanf would report no conversion.
std::optional<ScannedNumber> scanHex(std::string_view text, std::size_t pos = 0);
std::optional<ScannedNumber> scanInteger(std::string_view text, std::size_t pos = 0);

}  // namespace tolvik
