/*
 * Reads IPS patches and applies them to a ROM held in memory. walkIps is the one parser: it checks
 * bounds, hands each record to a visitor and returns the closing length or a failure. readIps
 * walks once for the lowest offset. applyIps walks twice, first to settle the target's size and
 * find failures, then to write, so no target is allocated for a malformed patch.
 */
#include "session/ips_patch.h"

#include <algorithm>
#include <cstring>

namespace tolvik {

namespace {

constexpr std::size_t kMagicSize = 5;  // "PATCH", checked by patchFormatOfBytes

uint32_t readBe16(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | p[1];
}

uint32_t readBe24(const uint8_t* p) {
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// These three bytes stand where an offset would, so a record at offset 0x454F46 cannot be told
// from the end.
bool isEndMarker(const uint8_t* p) {
    return p[0] == 'E' && p[1] == 'O' && p[2] == 'F';
}

// One record as the walk hands it over: `data` is null for a run of `value`.
struct IpsRecord {
    uint32_t offset;
    uint32_t length;
    // Points into the patch's own bytes, so it is valid only while they are.
    const uint8_t* data;
    uint8_t value;
};

struct IpsEnd {
    std::optional<uint32_t> cutTo;
    std::string failure;
};

// Walks the records, handing each to `visit`, and reads what follows the end marker.
template <typename Visit>
IpsEnd walkIps(std::span<const uint8_t> patch, Visit&& visit) {
    IpsEnd end;
    if (patchFormatOfBytes(patch) != PatchFormat::Ips) {
        end.failure = magicFailure(PatchFormat::Ips, patch);
        return end;
    }
    const uint8_t* bytes = patch.data();
    const std::size_t size = patch.size();
    std::size_t at = kMagicSize;
    for (;;) {
        // `at` never passes `size`, because each advance follows a check of the bytes left; the
        // unsigned subtraction therefore cannot wrap.
        if (size - at < 3) {
            end.failure = kCutShort;
            return end;
        }
        if (isEndMarker(bytes + at)) {
            at += 3;
            break;
        }
        IpsRecord record{readBe24(bytes + at), 0, nullptr, 0};
        at += 3;
        if (size - at < 2) {
            end.failure = kCutShort;
            return end;
        }
        record.length = readBe16(bytes + at);
        at += 2;
        // Size 0 marks a run, whose real length comes next. That count may itself be 0, so
        // visitors must cope with an empty record.
        if (record.length == 0) {
            if (size - at < 3) {
                end.failure = kCutShort;
                return end;
            }
            record.length = readBe16(bytes + at);
            record.value = bytes[at + 2];
            at += 3;
        } else {
            if (size - at < record.length) {
                end.failure = kCutShort;
                return end;
            }
            record.data = bytes + at;
            at += record.length;
        }
        // Records are visited before the rest of the patch is checked, so a visitor may have seen
        // some of them when a failure is returned.
        visit(record);
    }
    const std::size_t rest = size - at;
    if (rest == 3) {
        end.cutTo = readBe24(bytes + at);
    } else if (rest != 0) {
        end.failure = std::to_string(rest) + " stray bytes follow the patch's end marker \"EOF\"";
    }
    return end;
}

}  // namespace

IpsSummary readIps(std::span<const uint8_t> patch) {
    IpsSummary summary;
    std::optional<uint32_t> lowest;
    const IpsEnd end = walkIps(patch, [&lowest](const IpsRecord& record) {
        lowest = std::min(lowest.value_or(record.offset), record.offset);
    });
    summary.failure = end.failure;
    if (end.cutTo) {
        lowest = std::min(lowest.value_or(*end.cutTo), *end.cutTo);
    }
    summary.lowestOffset = lowest.value_or(0);
    return summary;
}

PatchOutput applyIps(std::span<const uint8_t> patch, std::span<const uint8_t> source, uint32_t shift) {
    PatchOutput output;
    // First pass: the size, so the target is allocated once and checked against the limit first.
    uint64_t size = source.size();
    const IpsEnd end = walkIps(patch, [&size, shift](const IpsRecord& record) {
        const uint64_t recordEnd = uint64_t{record.offset} + record.length;
        // An empty record writes nothing and must not grow the target. With a shift of 512, a
        // record of 10 bytes at 1600 needs 1610 - 512 = 1098 bytes.
        if (record.length > 0 && recordEnd > shift) {
            size = std::max(size, recordEnd - shift);
        }
    });
    if (!end.failure.empty()) {
        output.failure = end.failure;
        return output;
    }
    // The closing length counts from the unshifted start, so the shift comes off it too, stopping
    // at 0. It replaces the computed size before the limit is checked.
    if (end.cutTo) {
        size = *end.cutTo > shift ? *end.cutTo - shift : 0;
    }
    if (size > kMaxPatchedRomSize) {
        output.failure = tooLargeFailure(size);
        return output;
    }
    output.target.assign(static_cast<std::size_t>(size), 0);
    std::copy_n(source.begin(), std::min(source.size(), output.target.size()), output.target.begin());

    uint8_t* target = output.target.data();
    // The first pass found no failure in these same bytes, so the result is not looked at again.
    // Records are written in patch order: where two overlap, the later one wins.
    walkIps(patch, [target, size, shift](const IpsRecord& record) {
        // Clip to [shift, shift + size) in patch offsets, i.e. to the target.
        const uint64_t from = std::max<uint64_t>(record.offset, shift);
        // For example, 20 bytes at offset 500 with a shift of 512 clip to 512..520: 8 bytes go to
        // the target's start, read from 12 bytes into the record.
        const uint64_t to = std::min<uint64_t>(uint64_t{record.offset} + record.length, shift + size);
        if (from >= to) {
            return;
        }
        const auto count = static_cast<std::size_t>(to - from);
        uint8_t* at = target + (from - shift);
        if (record.data == nullptr) {
            std::memset(at, record.value, count);
        } else {
            std::memcpy(at, record.data + (from - record.offset), count);
        }
    });
    return output;
}

}  // namespace tolvik
