#pragma once
// The emulator image carried inside the program, written when no "Tolvik.bin" is found.

#include <cstdint>
#include <span>

namespace tolvik {

inline constexpr const char* kEmulatorImageFileName = "Tolvik.bin";

std::span<const uint8_t> builtinEmulatorImage();

}  // namespace tolvik
