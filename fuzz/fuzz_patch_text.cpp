// applyPatchText on a body of a length taken from the input and a patch text made of the rest:
// it writes only inside the body, applying twice gives the same body as applying once, and
// upper-casing a second time changes nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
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
