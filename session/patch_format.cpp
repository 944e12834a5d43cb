/*
 * Recognises a patch's format by its first bytes or its file name through one table, and reads
 * what UPS and BPS patches state about themselves. readChecksummedPatch checks the magic, the
 * length and the patch's own CRC before a PatchCursor reads the two sizes, and it leaves bodyStart
 * and bodyEnd around the bytes between the sizes and the closing CRCs. readChecksummedPatchFor
 * adds the comparison with the source, and targetMismatch is for the bytes that come out. Refusals
 * travel as phrases in the results; a cursor keeps its own in failure().
 */
#include "session/patch_format.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "catalogue/crc32.h"
#include "catalogue/little_endian.h"

namespace tolvik {

namespace {

struct FormatFacts {
    PatchFormat format;
    std::string_view name;
    std::string_view magic;
    std::string_view extension;
};

// The rows stand in the order of the enumerators (Ips 0, Ups 1, Bps 2), because factsOf uses the
// enumerator's value as the index. A row out of place would give a format another one's magic and
// extension.
constexpr std::array<FormatFacts, 3> kFormats = {{
    {PatchFormat::Ips, "IPS", "PATCH", ".ips"},
    {PatchFormat::Ups, "UPS", "UPS1", ".ups"},
    {PatchFormat::Bps, "BPS", "BPS1", ".bps"},
}};

const FormatFacts& factsOf(PatchFormat format) {
    return kFormats[static_cast<std::size_t>(format)];
}

// Whether the first `count` bytes equal the magic's.
bool sameStart(std::span<const uint8_t> bytes, std::string_view magic, std::size_t count) {
    // Nothing here checks bounds: `count` must not exceed the length of either the bytes or the
    // magic, so both callers compare the sizes first.
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), magic.begin(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

bool startsWith(std::span<const uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && sameStart(bytes, magic, magic.size());
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    // Without this test the subtraction below would wrap for a name shorter than the extension,
    // and substr would throw.
    if (text.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// The three closing CRCs: source, target, and the patch's own over everything before it.
constexpr std::size_t kFooterSize = 12;

}  // namespace

std::string_view patchFormatName(PatchFormat format) {
    // The view is of a string literal in the table, so it stays valid after the call.
    return factsOf(format).name;
}

std::optional<PatchFormat> patchFormatOfBytes(std::span<const uint8_t> bytes) {
    for (const FormatFacts& facts : kFormats) {
        if (startsWith(bytes, facts.magic)) {
            return facts.format;
        }
    }
    return std::nullopt;
}

std::optional<PatchFormat> patchFormatOfName(std::string_view fileName) {
    for (const FormatFacts& facts : kFormats) {
        if (endsWithNoCase(fileName, facts.extension)) {
            return facts.format;
        }
    }
    return std::nullopt;
}

std::string magicFailure(PatchFormat format, std::span<const uint8_t> patch) {
    const std::string_view magic = factsOf(format).magic;
    // A file that stops inside the magic is a cut patch rather than another kind of file.
    if (patch.size() < magic.size() && sameStart(patch, magic, patch.size())) {
        // An empty file ends here too, since zero bytes match any magic. For IPS, "PAT" is cut
        // short, while "PAX" gets the longer message below.
        return std::string(kCutShort);
    }
    return "not " + std::string(format == PatchFormat::Ips ? "an " : "a ") +
           std::string(factsOf(format).name) + " patch (it does not start with \"" + std::string(magic) +
           "\")";
}

std::string tooLargeFailure(uint64_t size) {
    return "the patched ROM would be " + std::to_string(size) + " bytes, more than a compilation holds (" +
           std::to_string(kMaxPatchedRomSize) + ")";
}

std::string crcText(uint32_t crc) {
    // Eight hex digits and the closing zero; smaller CRCs are padded, so 0x1F becomes "0000001F".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

namespace {

std::string sourceMismatch(const ChecksummedPatch& facts, std::span<const uint8_t> source) {
    // The size goes first: it needs no pass over the source, and a wrong size says more than a
    // wrong CRC.
    if (facts.sourceSize != source.size()) {
        return "it was made for a ROM of " + std::to_string(facts.sourceSize) + " bytes, not of " +
               std::to_string(source.size());
    }
    const uint32_t crc = crc32Update(0, source.data(), source.size());
    if (crc != facts.sourceCrc) {
        return "it was made for a ROM with CRC " + crcText(facts.sourceCrc) + ", not " + crcText(crc);
    }
    return "";
}

}  // namespace

std::string targetMismatch(const ChecksummedPatch& facts, std::span<const uint8_t> target) {
    const uint32_t crc = crc32Update(0, target.data(), target.size());
    if (crc != facts.targetCrc) {
        return "the patched ROM's CRC is " + crcText(crc) + ", not the " + crcText(facts.targetCrc) +
               " the patch promises";
    }
    return "";
}

ChecksummedPatch readChecksummedPatch(PatchFormat format, std::span<const uint8_t> patch) {
    ChecksummedPatch result;
    const std::string_view magic = factsOf(format).magic;
    if (!startsWith(patch, magic)) {
        result.failure = magicFailure(format, patch);
        return result;
    }
    // The magic, a source and a target size of one byte each, and the CRCs.
    if (patch.size() < magic.size() + 2 + kFooterSize) {
        result.failure = kCutShort;
        return result;
    }
    // The length check above keeps this from wrapping. In the shortest patch let through, 4 + 2 +
    // 12 = 18 bytes, the footer starts at 6 and the sizes are bytes 4 and 5.
    const std::size_t footer = patch.size() - kFooterSize;
    // The last of the three CRCs covers the other two as well, hence footer + 8 as the length
    // summed below.
    const uint32_t patchCrc = readLe32(patch.data() + footer + 8);
    if (crc32Update(0, patch.data(), footer + 8) != patchCrc) {
        result.failure = "the patch's own CRC does not match: it is damaged or cut short";
        return result;
    }
    // The cursor ends at the footer, so a size whose last byte is not marked cannot run on into
    // the CRCs.
    PatchCursor cursor(patch, magic.size(), footer);
    const auto sourceSize = cursor.number();
    // The second size is read only if the first was, so an empty targetSize stands for a failure
    // of either, and the cursor still holds the right reason.
    const auto targetSize = sourceSize ? cursor.number() : std::nullopt;
    if (!targetSize) {
        result.failure = cursor.failure();
        return result;
    }
    if (*targetSize > kMaxPatchedRomSize) {
        result.failure = tooLargeFailure(*targetSize);
        return result;
    }
    // The facts are filled in only after every check has passed; a refused patch leaves them at
    // zero.
    result.sourceSize = *sourceSize;
    result.targetSize = *targetSize;
    result.sourceCrc = readLe32(patch.data() + footer);
    result.targetCrc = readLe32(patch.data() + footer + 4);
    result.bodyStart = cursor.at();
    result.bodyEnd = footer;
    return result;
}

ChecksummedPatch readChecksummedPatchFor(PatchFormat format, std::span<const uint8_t> patch,
                                         std::span<const uint8_t> source) {
    ChecksummedPatch facts = readChecksummedPatch(format, patch);
    // An earlier refusal is kept: its facts are still zero, and comparing them with the source
    // would replace the real reason.
    if (facts.ok()) {
        facts.failure = sourceMismatch(facts, source);
    }
    return facts;
}

std::optional<uint64_t> PatchCursor::number() {
    uint64_t value = 0;
    uint64_t shift = 1;
    for (;;) {
        const auto next = byte();
        if (!next) {
            return std::nullopt;
        }
        const uint64_t digit = *next & 0x7F;
        // No file this program takes needs more than 2^56; past that the sums could wrap.
        if (shift > (uint64_t{1} << 56)) {
            // The shift grows as 1, 2^7, 2^14 and so on, so a ninth byte, at 2^56, is still taken
            // and a tenth is refused.
            failure_ = "the patch holds a number too large to be a size or an offset";
            return std::nullopt;
        }
        value += digit * shift;
        if (*next & 0x80) {
            return value;
        }
        shift <<= 7;
        // Counts one for the byte to come, at that byte's own weight. So 0x80 is 0, 0xFF is 127,
        // and 0x00 0x80 is 0 + 128 = 128 rather than a second way to write 0.
        value += shift;
    }
}

std::optional<uint8_t> PatchCursor::byte() {
    if (at_ >= end_) {
        failure_ = kCutShort;
        return std::nullopt;
    }
    // Only end_ was tested, so whoever makes the cursor must give an end that lies within the
    // bytes.
    return bytes_[at_++];
}

std::optional<std::span<const uint8_t>> PatchCursor::bytes(uint64_t count) {
    // Compares with what is left instead of adding to at_, as a huge count read from a patch could
    // wrap the sum. The min gives zero left if at_ is already past the end. A refusal does not
    // move the cursor.
    if (count > end_ - std::min(at_, end_)) {
        failure_ = kCutShort;
        return std::nullopt;
    }
    const auto run = bytes_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return run;
}

}  // namespace tolvik
