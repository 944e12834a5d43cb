#pragma once
// Inflating a raw deflate stream held whole in memory into a buffer of known size in one call:
// libdeflate's decoder where the build found libdeflate, about twice as fast as zlib's streaming
// one. Which implementation is built (_libdeflate.cpp or _none.cpp) is CMake's choice.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvik::detail {

// False where the build has no whole-buffer decoder; inflateWhole then always fails.
bool inflateWholeAvailable();

// True, with `produced` set, when `in` is a complete stream whose data fits `out`. False when it is
// damaged, cut short or longer than `out`; the caller then asks the streaming decoder why.
bool inflateWhole(std::span<const uint8_t> in, std::span<uint8_t> out, std::size_t& produced);

}  // namespace tolvik::detail
