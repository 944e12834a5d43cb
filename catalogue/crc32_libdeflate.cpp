// crc32Update where the build found libdeflate.

#include <libdeflate.h>

#include "catalogue/crc32.h"

namespace tolvik {

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length) {
    // libdeflate answers 0 for a null buffer whatever the running CRC; an empty piece must leave
    // the CRC as it was.
    if (length == 0) {
        return crc;
    }
    return libdeflate_crc32(crc, data, length);
}

std::string_view crc32Engine() {
    return "libdeflate";
}

}  // namespace tolvik
