// crc32Update where the build found libdeflate.

#include <libdeflate.h>

#include "catalogue/crc32.h"
#include "catalogue/crc32_wide.h"

namespace tolvik {

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length) {
    // libdeflate answers 0 for a null buffer whatever the running CRC; an empty piece must leave
    // the CRC as it was.
    if (length == 0) {
        return crc;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t taken = detail::crc32FoldWide(crc, p, length);
    return taken == length ? crc : libdeflate_crc32(crc, p + taken, length - taken);
}

std::string_view crc32Engine() {
    return detail::crc32FoldWideAvailable() ? "vpclmulqdq + libdeflate" : "libdeflate";
}

}  // namespace tolvik
