#include "image/patch_text.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "catalogue/number_scan.h"

namespace tolvik {
namespace {

// '0'-'9' and ':' to '?' come out as 0-15 by subtracting '0'; 'A'-'F' after first stepping over
// the seven characters between '9' and 'A'. Anything else falls outside 0-15.
int dataDigit(char c) {
    int value = static_cast<unsigned char>(c);
    if (value >= 'A') {
        value -= 7;
    }
    value -= '0';
    return (value >= 0 && value <= 15) ? value : -1;
}

void upperCaseInPlace(char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') {
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
        }
    }
}

}  // namespace

int decodeHexPair(char high, char low) {
    const int h = dataDigit(high);
    const int l = dataDigit(low);
    if (h < 0 || l < 0) {
        return -1;
    }
    return h * 16 + l;
}

void applyPatchText(uint8_t* body, int32_t length, std::string& text) {
    // A NUL inside the string ends the text: nothing after it is upper-cased or applied.
    const std::size_t textLength = std::strlen(text.c_str());
    upperCaseInPlace(text.data(), textLength);
    const std::string_view view(text.data(), textLength);

    // The cursor sits on the character before where the next offset is read: the leading '|' at
    // first, later the first character of a pair that did not decode.
    std::size_t cursor = 0;
    while (cursor < textLength) {
        const std::optional<ScannedNumber> number = scanHex(view, cursor + 1);
        if (!number) {
            return;
        }
        int32_t offset = static_cast<int32_t>(number->value);

        // The data follows the first '=' after the cursor, not necessarily this number's own.
        const std::size_t equals = view.find('=', cursor + 1);
        if (equals == std::string_view::npos) {
            return;
        }
        std::size_t data = equals + 1;
        while (true) {
            if (data >= textLength) {
                return;
            }
            const char low = data + 1 < textLength ? view[data + 1] : '\0';
            const int value = decodeHexPair(view[data], low);
            if (value < 0) {
                break;
            }
            // A byte outside the body is dropped and does not move the offset on.
            if (offset >= 0 && offset < length) {
                body[offset] = static_cast<uint8_t>(value);
                ++offset;
            }
            data += 2;
        }
        cursor = data;
    }
}

}  // namespace tolvik
