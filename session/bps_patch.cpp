/*
 * Rebuilds a patched ROM in memory by replaying a BPS patch's actions against the source bytes.
 * The facts read first bound the cursor and fix the target's size. Each action then adds at least
 * one byte, so `written` is both the next write position and the limit of what may be copied back.
 * The two copy kinds keep separate read positions that carry over between actions. A failure at
 * any step returns a refusal instead of the partly filled target.
 */
#include "session/bps_patch.h"

#include <algorithm>
#include <optional>

namespace tolvik {

namespace {

// The values are the low two bits of a command in the patch, so they cannot be renumbered.
enum Action : uint8_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };

// A copy's start: `from` moved by the signed amount `encoded` holds (its lowest bit the sign, the
// rest the size), when that lands inside [0, limit).
std::optional<uint64_t> movedWithin(uint64_t from, uint64_t encoded, uint64_t limit) {
    // From 10, `encoded` 6 gives 13 and 7 gives 7: both hold the distance 3.
    const uint64_t distance = encoded >> 1;
    if (encoded & 1) {
        if (distance > from) {
            return std::nullopt;
        }
        return from - distance;
    }
    // `from` equals `limit` after a copy that ended at the source's last byte; testing that first
    // keeps the subtraction from wrapping.
    if (from >= limit || distance >= limit - from) {
        return std::nullopt;
    }
    return from + distance;
}

}  // namespace

PatchOutput applyBps(std::span<const uint8_t> patch, std::span<const uint8_t> source) {
    const ChecksummedPatch facts = readChecksummedPatchFor(PatchFormat::Bps, patch, source);
    if (!facts.ok()) {
        return refusedPatch(facts.failure);
    }
    PatchOutput output;
    PatchCursor cursor(patch, facts.bodyStart, facts.bodyEnd);
    // The metadata is stepped over, unused, to bring the cursor to the first action.
    const auto metadataSize = cursor.number();
    if (!metadataSize || !cursor.bytes(*metadataSize)) {
        return refusedPatch(cursor.failure());
    }
    output.target.assign(static_cast<std::size_t>(facts.targetSize), 0);
    uint8_t* target = output.target.data();
    const uint64_t targetSize = facts.targetSize;
    uint64_t written = 0;
    uint64_t sourceCopyAt = 0;
    uint64_t targetCopyAt = 0;
    while (!cursor.atEnd()) {
        const auto command = cursor.number();
        if (!command) {
            return refusedPatch(cursor.failure());
        }
        // The length is stored less one: command 13 is action 1 (TargetRead) with length 3 + 1 =
        // 4.
        const uint64_t length = (*command >> 2) + 1;
        if (length > targetSize - written) {
            return refusedPatch("an action writes past the end of the patched ROM");
        }
        const auto at = static_cast<std::size_t>(written);
        const auto count = static_cast<std::size_t>(length);
        switch (static_cast<Action>(*command & 3)) {
            case kSourceRead:
                // The target may be longer than the ROM, so `written` can already lie past the
                // source's end.
                if (written > source.size() || length > source.size() - written) {
                    return refusedPatch("an action reads past the end of the ROM");
                }
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), count, target + at);
                break;
            case kTargetRead: {
                const auto bytes = cursor.bytes(length);
                if (!bytes) {
                    return refusedPatch(cursor.failure());
                }
                std::copy(bytes->begin(), bytes->end(), target + at);
                break;
            }
            case kSourceCopy: {
                const auto encoded = cursor.number();
                if (!encoded) {
                    return refusedPatch(cursor.failure());
                }
                const auto from = movedWithin(sourceCopyAt, *encoded, source.size());
                if (!from || length > source.size() - *from) {
                    return refusedPatch("a copy reaches outside the ROM");
                }
                std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(*from), count, target + at);
                // The next offset counts from this copy's end, not its start.
                sourceCopyAt = *from + length;
                break;
            }
            case kTargetCopy: {
                const auto encoded = cursor.number();
                if (!encoded) {
                    return refusedPatch(cursor.failure());
                }
                // Only bytes already written may be copied; a copy may overlap its own output,
                // which makes it repeat a pattern, so it goes byte by byte.
                const auto from = movedWithin(targetCopyAt, *encoded, written);
                if (!from) {
                    return refusedPatch("a copy reaches outside the part of the patched ROM written so far");
                }
                // With `at` 5, `*from` 3 and `count` 4, bytes 3 and 4 are laid down twice.
                for (std::size_t i = 0; i < count; ++i) {
                    target[at + i] = target[static_cast<std::size_t>(*from) + i];
                }
                targetCopyAt = *from + length;
                break;
            }
        }
        written += length;
    }
    // The loop ends with the patch's actions, not with a full target; the unwritten rest would
    // still be zeros.
    if (written != targetSize) {
        return refusedPatch("the patch ends with " + std::to_string(written) + " of the patched ROM's " +
                            std::to_string(targetSize) + " bytes written");
    }
    std::string mismatch = targetMismatch(facts, output.target);
    if (!mismatch.empty()) {
        return refusedPatch(std::move(mismatch));
    }
    return output;
}

}  // namespace tolvik
