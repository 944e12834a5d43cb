// The UPS reader: on the fuzzer's bytes as a whole patch (nearly always refused by its CRC), and
// on runs of changes the fuzzer chose wrapped in a patch whose CRCs are right. A plain model
// decides whether the runs are sound and what they make; the reader must agree, refuse the same
// target under a wrong promise, and never touch memory outside its buffers.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "checksummed_patch_model.h"
#include "session/ups_patch.h"

namespace {

using tolvik::fuzz::Bytes;
using tolvik::fuzz::ChecksummedCase;
using tolvik::fuzz::modelNumber;

std::optional<Bytes> modelApply(const ChecksummedCase& c) {
    const std::span<const uint8_t> body(c.body);
    Bytes target(c.source);
    target.resize(static_cast<std::size_t>(c.targetSize), 0);
    const auto reach = static_cast<__int128>(std::max<uint64_t>(c.source.size(), c.targetSize));
    std::size_t at = 0;
    __int128 position = 0;
    while (at < body.size()) {
        const auto skip = modelNumber(body, at);
        if (!skip || position + *skip > reach) {
            return std::nullopt;
        }
        position += *skip;
        for (;;) {
            if (at >= body.size()) {
                return std::nullopt;
            }
            const uint8_t change = body[at++];
            if (change == 0) {
                ++position;
                break;
            }
            if (position >= reach) {
                return std::nullopt;
            }
            if (position < static_cast<__int128>(target.size())) {
                target[static_cast<std::size_t>(position)] ^= change;
            }
            ++position;
        }
    }
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    tolvik::fuzz::checkChecksummed("UPS1", data, size, tolvik::applyUps, modelApply);
    return 0;
}
