/*
 * Recognises the generated placeholder by its bytes alone; the built-in image is tested once and
 * the answer kept for later calls.
 */
#include <algorithm>

#include "image/emulator_image.h"

namespace tolvik {

bool isPlaceholderEmulatorImage(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> notice = placeholderEmulatorNotice();
    // The size test must come first: std::equal is given no end for `bytes`.
    return bytes.size() == kPlaceholderEmulatorSize &&
           std::equal(notice.begin(), notice.end(), bytes.begin()) &&
           std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(notice.size()), bytes.end(),
                       [](uint8_t b) { return b == 0; });
}

bool builtinEmulatorImageIsPlaceholder() {
    static const bool placeholder = isPlaceholderEmulatorImage(builtinEmulatorImage());
    return placeholder;
}

}  // namespace tolvik
