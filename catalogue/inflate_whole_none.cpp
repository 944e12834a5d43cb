// inflateWhole where the build has no libdeflate: zip members go through zlib alone.

#include "catalogue/inflate_whole.h"

namespace tolvik::detail {

bool inflateWholeAvailable() {
    return false;
}

bool inflateWhole(std::span<const uint8_t>, std::span<uint8_t>, std::size_t&) {
    return false;
}

}  // namespace tolvik::detail
