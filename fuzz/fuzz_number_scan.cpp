// The %x and %i scanners of the database and patch readers against the C library's sscanf, on any
// text: the same value, the same end, and no value exactly where sscanf converts nothing.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/number_scan.h"
#include "fuzz_check.h"

namespace {

using tolvik::ScannedNumber;

template <typename Stored>
void compare(const char* format, const std::string& text, const std::optional<ScannedNumber>& ours) {
    Stored value{};
    int end = -1;
    const int converted = std::sscanf(text.c_str(), format, &value, &end);
    const std::string where = std::string(format) + " on \"" + tolvik::fuzz::printable(text) + "\"";
    if (converted != 1) {
        FUZZ_CHECK(!ours, "a value where sscanf converts nothing: " + where);
        return;
    }
    FUZZ_CHECK(ours.has_value(), "no value where sscanf reads " + std::to_string(value) + ": " + where);
    FUZZ_CHECK(ours->value == static_cast<uint32_t>(value),
               "value " + std::to_string(ours->value) + ", sscanf " + std::to_string(value) + ": " + where);
    FUZZ_CHECK(end >= 0 && ours->end == static_cast<std::size_t>(end),
               "end " + std::to_string(ours->end) + ", sscanf " + std::to_string(end) + ": " + where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // sscanf sees the text up to its first NUL; so do we here.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    compare<unsigned>("%x%n", text, tolvik::scanHex(text));
    compare<int>("%i%n", text, tolvik::scanInteger(text));
    return 0;
}
