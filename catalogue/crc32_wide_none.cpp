// Builds without the wide fold.

#include "catalogue/crc32_wide.h"

namespace tolvik::detail {

std::size_t crc32FoldWide(uint32_t&, const unsigned char*, std::size_t) {
    return 0;
}

bool crc32FoldWideAvailable() {
    return false;
}

}  // namespace tolvik::detail
