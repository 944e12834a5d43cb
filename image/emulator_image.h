#pragma once
// The emulator image carried inside the program, written when no "Tolvik.bin" is found.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvik {

inline constexpr const char* kEmulatorImageFileName = "Tolvik.bin";

std::span<const uint8_t> builtinEmulatorImage();
// True when the built-in image is the generated placeholder (no real emulator was embedded): an
// image built with it holds no emulator, and the user should be told where to put one.
bool builtinEmulatorImageIsPlaceholder();

// The placeholder a build without the real emulator image embeds: this notice, then zeros up to
// kPlaceholderEmulatorSize bytes.
inline constexpr std::size_t kPlaceholderEmulatorSize = 354272;
std::span<const uint8_t> placeholderEmulatorNotice();
// True for exactly the placeholder's bytes, whichever image this program embeds.
bool isPlaceholderEmulatorImage(std::span<const uint8_t> bytes);

}  // namespace tolvik
