// applyPatchText on a body of a length taken from the input and a patch text made of the rest:
// it writes only inside the body, applying twice gives the same body as applying once, and
// upper-casing a second time changes nothing. The body is also compared with a plain model of the
// parse loop that reads its offsets with the C library's own sscanf "%x".

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "image/patch_text.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;
// Large enough for offsets of several hex digits to land inside; small enough to stay fast.
constexpr int32_t kMaxBody = 1 << 16;

bool guardsIntact(const std::vector<uint8_t>& buffer) {
    for (std::size_t i = 0; i < kGuard; ++i) {
        if (buffer[i] != kGuardByte || buffer[buffer.size() - 1 - i] != kGuardByte) {
            return false;
        }
    }
    return true;
}

int modelDigit(unsigned char c) {
    int value = c;
    if (value >= 0x41) {
        value -= 7;
    }
    value -= 0x30;
    return value >= 0 && value <= 15 ? value : -1;
}

// `text` is already upper-cased and NUL-terminated.
void modelApply(uint8_t* body, int32_t length, const char* text) {
    // The cursor starts on the leading '|'; an empty text has none to start on.
    if (*text == '\0') {
        return;
    }
    std::size_t cursor = 0;
    for (;;) {
        unsigned number = 0;
        if (std::sscanf(text + cursor + 1, "%x", &number) != 1) {
            return;
        }
        int32_t offset = static_cast<int32_t>(number);
        const char* equals = std::strchr(text + cursor + 1, '=');
        if (equals == nullptr) {
            return;
        }
        const char* data = equals + 1;
        for (;;) {
            if (*data == '\0') {
                return;
            }
            const int high = modelDigit(static_cast<unsigned char>(data[0]));
            const int low = modelDigit(static_cast<unsigned char>(data[1]));
            if (high < 0 || low < 0) {
                break;
            }
            if (offset >= 0 && offset < length) {
                body[offset] = static_cast<uint8_t>(high * 16 + low);
                ++offset;
            }
            data += 2;
        }
        cursor = static_cast<std::size_t>(data - text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t length = input.ConsumeIntegralInRange<int32_t>(0, kMaxBody);
    const uint8_t fill = input.ConsumeIntegral<uint8_t>();
    const std::string original = input.ConsumeRemainingBytesAsString();

    std::vector<uint8_t> buffer(kGuard + static_cast<std::size_t>(length) + kGuard, kGuardByte);
    std::memset(buffer.data() + kGuard, fill, static_cast<std::size_t>(length));
    uint8_t* body = buffer.data() + kGuard;

    std::string text = original;
    tolvik::applyPatchText(body, length, text);
    FUZZ_CHECK(guardsIntact(buffer), "a byte outside the body of " + std::to_string(length) +
                                         " bytes changed; text: " + tolvik::fuzz::printable(original));
    FUZZ_CHECK(text.size() == original.size(), "upper-casing changed the text's length");

    std::vector<uint8_t> model(static_cast<std::size_t>(length), fill);
    modelApply(model.data(), length, text.c_str());
    FUZZ_CHECK(std::equal(model.begin(), model.end(), body),
               "the body differs from the model's; text: " + tolvik::fuzz::printable(original));

    const std::vector<uint8_t> once(buffer);
    const std::string upperOnce = text;
    tolvik::applyPatchText(body, length, text);
    FUZZ_CHECK(text == upperOnce,
               "upper-casing twice changed the text: " + tolvik::fuzz::printable(upperOnce));
    FUZZ_CHECK(buffer == once,
               "applying twice gave another body; text: " + tolvik::fuzz::printable(original));

    // Only ASCII a-z may change, each to its capital, and only before a NUL.
    const std::size_t end = std::strlen(original.c_str());
    for (std::size_t i = 0; i < original.size(); ++i) {
        const char before = original[i];
        const bool lower = i < end && before >= 'a' && before <= 'z';
        const char expected = lower ? static_cast<char>(before - 'a' + 'A') : before;
        FUZZ_CHECK(text[i] == expected, "byte " + std::to_string(i) + " of the text became '" +
                                            tolvik::fuzz::printable(std::string(1, text[i])) + "'");
    }
    return 0;
}
