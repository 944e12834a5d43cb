// crc32Update where the build has no libdeflate (or was told not to use it).

#include "catalogue/crc32.h"
#include "catalogue/crc32_wide.h"

namespace tolvik {

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t taken = detail::crc32FoldWide(crc, p, length);
    return crc32UpdatePortable(crc, p + taken, length - taken);
}

std::string_view crc32Engine() {
    return detail::crc32FoldWideAvailable() ? "vpclmulqdq + portable" : "portable";
}

}  // namespace tolvik
