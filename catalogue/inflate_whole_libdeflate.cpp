// inflateWhole where the build found libdeflate.

#include <libdeflate.h>

#include <memory>

#include "catalogue/inflate_whole.h"

namespace tolvik::detail {

namespace {

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// One per thread, made on first use: a decoder holds tables that are not to be shared.
libdeflate_decompressor* decompressor() {
    thread_local const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> made(
        libdeflate_alloc_decompressor());
    return made.get();
}

}  // namespace

bool inflateWholeAvailable() {
    return true;
}

bool inflateWhole(std::span<const uint8_t> in, std::span<uint8_t> out, std::size_t& produced) {
    libdeflate_decompressor* decoder = decompressor();
    return decoder && libdeflate_deflate_decompress(decoder, in.data(), in.size(), out.data(), out.size(),
                                                    &produced) == LIBDEFLATE_SUCCESS;
}

}  // namespace tolvik::detail
