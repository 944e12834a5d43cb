// The BPS reader: on the fuzzer's bytes as a whole patch (nearly always refused by its CRC), and
// on actions the fuzzer chose wrapped in a patch whose CRCs are right. A plain model decides
// whether the actions are sound and what they make; the reader must agree, refuse the same target
// under a wrong promise, and never touch memory outside its buffers.

#include <cstdint>
#include <optional>
#include <span>

#include "checksummed_patch_model.h"
#include "session/bps_patch.h"

namespace {

using tolvik::fuzz::Bytes;
using tolvik::fuzz::ChecksummedCase;
using tolvik::fuzz::modelNumber;

// Runs the patch's actions one output byte at a time, with each bound checked before the bytes it
// guards are touched. It uses only the case's source, target size and body, and gives nullopt as
// soon as an action is unsound. An empty target is still a result, distinct from a refusal.
std::optional<Bytes> modelApply(const ChecksummedCase& c) {
    const std::span<const uint8_t> body(c.body);
    std::size_t at = 0;
    const auto metadata = modelNumber(body, at);
    // Compared before the cast and the skip, so a huge length can't carry `at` past the body. The
    // metadata itself is not interpreted.
    if (!metadata || *metadata > body.size() - at) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(*metadata);
    // Numbers in the body can use all 64 bits, so positions are kept in a wider signed type: sums
    // can't wrap, and a negative position shows up as one.
    const auto sourceSize = static_cast<__int128>(c.source.size());
    Bytes target(static_cast<std::size_t>(c.targetSize));
    __int128 written = 0;
    __int128 sourceCopy = 0;
    __int128 targetCopy = 0;
    // The lowest bit is the sign and the rest the distance: 4 gives 2, 5 gives -2, and 1 gives 0.
    const auto signedOf = [](uint64_t encoded) {
        const __int128 distance = encoded >> 1;
        return (encoded & 1) ? -distance : distance;
    };
    while (at < body.size()) {
        const auto command = modelNumber(body, at);
        if (!command) {
            return std::nullopt;
        }
        // The low two bits choose the action and the rest is the length less one, so no action is
        // empty: 9 is action 1 with length 3.
        const __int128 length = static_cast<__int128>(*command >> 2) + 1;
        // This covers the writes of all four actions; the cases below only check what they read.
        if (written + length > static_cast<__int128>(target.size())) {
            return std::nullopt;
        }
        const auto out = static_cast<std::size_t>(written);
        switch (*command & 3) {
            case 0:
                // This action reads the source at the output's own position, and the target may be
                // longer than the source.
                if (written + length > sourceSize) {
                    return std::nullopt;
                }
                for (__int128 k = 0; k < length; ++k) {
                    target[out + static_cast<std::size_t>(k)] = c.source[out + static_cast<std::size_t>(k)];
                }
                break;
            case 1:
                if (length > static_cast<__int128>(body.size() - at)) {
                    return std::nullopt;
                }
                for (__int128 k = 0; k < length; ++k) {
                    target[out + static_cast<std::size_t>(k)] = body[at++];
                }
                break;
            case 2: {
                const auto encoded = modelNumber(body, at);
                if (!encoded) {
                    return std::nullopt;
                }
                // The distance counts from where the previous action of this kind ended, not from
                // the start of the source.
                sourceCopy += signedOf(*encoded);
                if (sourceCopy < 0 || sourceCopy + length > sourceSize) {
                    return std::nullopt;
                }
                for (__int128 k = 0; k < length; ++k) {
                    target[out + static_cast<std::size_t>(k)] =
                        c.source[static_cast<std::size_t>(sourceCopy + k)];
                }
                sourceCopy += length;
                break;
            }
            default: {
                const auto encoded = modelNumber(body, at);
                if (!encoded) {
                    return std::nullopt;
                }
                targetCopy += signedOf(*encoded);
                // Only the start must lie in what is already written; the copy may run on into its
                // own output. With written 1, targetCopy 0 and length 3, the first byte is
                // repeated three times, so the loop must go forward byte by byte.
                if (targetCopy < 0 || targetCopy >= written) {
                    return std::nullopt;
                }
                for (__int128 k = 0; k < length; ++k) {
                    target[out + static_cast<std::size_t>(k)] =
                        target[static_cast<std::size_t>(targetCopy + k)];
                }
                targetCopy += length;
                break;
            }
        }
        written += length;
    }
    // The loop ends when the body is used up, which can leave the target partly filled.
    if (written != static_cast<__int128>(target.size())) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    tolvik::fuzz::checkChecksummed("BPS1", data, size, tolvik::applyBps, modelApply);
    return 0;
}
