// crc32Update where the build has no libdeflate (or was told not to use it).

#include "catalogue/crc32.h"

namespace tolvik {

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t length) {
    return crc32UpdatePortable(crc, data, length);
}

std::string_view crc32Engine() {
    return "portable";
}

}  // namespace tolvik
