#include "session/ups_patch.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tolvik {

namespace {

constexpr std::string_view kChangeOutside = "a change lies past the end of both the ROM and the patched ROM";

}  // namespace

PatchOutput applyUps(std::span<const uint8_t> patch, std::span<const uint8_t> source) {
    const ChecksummedPatch facts = readChecksummedPatchFor(PatchFormat::Ups, patch, source);
    if (!facts.ok()) {
        return refusedPatch(facts.failure);
    }
    PatchOutput output;
    // The target starts as the source, cut or padded with zeros: the XOR of a byte past the
    // source's end is taken against 0.
    output.target.assign(static_cast<std::size_t>(facts.targetSize), 0);
    std::copy_n(source.begin(), std::min(source.size(), output.target.size()), output.target.begin());
    // Changes may lie anywhere in the longer of the two; those past the target only undo.
    const uint64_t reach = std::max(facts.sourceSize, facts.targetSize);
    PatchCursor cursor(patch, facts.bodyStart, facts.bodyEnd);
    uint64_t at = 0;
    while (!cursor.atEnd()) {
        const auto skip = cursor.number();
        if (!skip) {
            return refusedPatch(cursor.failure());
        }
        if (at > reach || *skip > reach - at) {
            return refusedPatch(std::string(kChangeOutside));
        }
        at += *skip;
        for (;;) {
            const auto change = cursor.byte();
            if (!change) {
                return refusedPatch(cursor.failure());
            }
            if (*change == 0) {
                ++at;
                break;
            }
            if (at >= reach) {
                return refusedPatch(std::string(kChangeOutside));
            }
            if (at < output.target.size()) {
                output.target[static_cast<std::size_t>(at)] ^= *change;
            }
            ++at;
        }
    }
    std::string mismatch = targetMismatch(facts, output.target);
    if (!mismatch.empty()) {
        return refusedPatch(std::move(mismatch));
    }
    return output;
}

}  // namespace tolvik
