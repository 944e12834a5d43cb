#include "session/patch_application.h"

#include <algorithm>

#include "catalogue/crc32.h"
#include "catalogue/rom_identification.h"
#include "session/bps_patch.h"
#include "session/ips_patch.h"
#include "session/ups_patch.h"

namespace tolvik {

namespace {

constexpr uint32_t kHeader = static_cast<uint32_t>(kCopierHeaderSize);

uint32_t crcOf(std::span<const uint8_t> bytes) {
    return crc32Update(0, bytes.data(), bytes.size());
}

std::string prefix(std::string_view patchName) {
    return std::string(patchName) + ": ";
}

std::string appliedNote(std::string_view patchName, PatchFormat format, std::string_view how) {
    return "Patched with " + std::string(patchName) + " (" + std::string(patchFormatName(format)) + "), " +
           std::string(how) + ".";
}

// UPS and BPS: to whichever of the body and the whole file the source CRC names.
void applyChecksummed(std::string_view patchName, std::span<const uint8_t> patch,
                      std::span<const uint8_t> rom, std::span<const uint8_t> body, PatchedRom& result) {
    const ChecksummedPatch facts = readChecksummedPatch(result.format, patch);
    if (!facts.ok()) {
        result.failure = prefix(patchName) + facts.failure;
        return;
    }
    const auto apply = [&patch, &result](std::span<const uint8_t> source) {
        return result.format == PatchFormat::Ups ? applyUps(patch, source) : applyBps(patch, source);
    };
    const bool headered = rom.size() > body.size();
    PatchOutput output;
    std::string how;
    if (facts.sourceCrc == result.sourceCrc) {
        output = apply(body);
        how = "applied to the ROM body";
    } else if (headered && facts.sourceCrc == crcOf(rom)) {
        output = apply(rom);
        // The patched file keeps the header it was made with; the game is what follows it.
        output.target.erase(output.target.begin(),
                            output.target.begin() + std::min<std::size_t>(kHeader, output.target.size()));
        how = "applied to the file with its copier header, which was then taken off";
    } else {
        result.failure = prefix(patchName) + "it was made for a ROM with CRC " + crcText(facts.sourceCrc) +
                         ", but this ROM's CRC is " + crcText(result.sourceCrc) +
                         (headered ? " (" + crcText(crcOf(rom)) + " with its copier header)" : "");
        return;
    }
    if (!output.ok()) {
        result.failure = prefix(patchName) + output.failure;
        return;
    }
    result.body = std::move(output.target);
    result.note = appliedNote(patchName, result.format, how);
}

// IPS: the file as kept, and the other reading where it fits. With a copier header the file as
// kept is the header and the body, so the records are shifted 512 back onto the body; the other
// reading takes them as made for the bare ROM. Without one, the other reading takes the records as
// made for a headered file, which fits only when none of them touches the first 512 bytes.
void applyIpsBothWays(std::string_view patchName, std::span<const uint8_t> patch, bool headered,
                      std::span<const uint8_t> body, PatchedRom& result) {
    const IpsSummary summary = readIps(patch);
    if (!summary.ok()) {
        result.failure = prefix(patchName) + summary.failure;
        return;
    }
    const uint32_t keptShift = headered ? kHeader : 0;
    const uint32_t otherShift = headered ? 0 : kHeader;
    const bool otherFits = headered || summary.lowestOffset >= kHeader;
    const std::string_view kept =
        headered ? "the file with its copier header" : "the ROM without a copier header";
    const std::string_view other =
        headered ? "the ROM without a copier header" : "a file with a copier header";

    PatchOutput output = applyIps(patch, body, keptShift);
    if (!output.ok()) {
        result.failure = prefix(patchName) + output.failure;
        return;
    }
    const bool keptWhole = hasVerifiedInternalHeader(output.target);
    std::string how = "applied as made for " + std::string(kept);
    if (!otherFits) {
        how += keptWhole ? " (its internal header and checksum agree)" : "";
    } else {
        // One patched body at a time: the kept reading is made again when the other does not win.
        output = PatchOutput{};
        PatchOutput otherOutput = applyIps(patch, body, otherShift);
        const bool otherWhole = otherOutput.ok() && hasVerifiedInternalHeader(otherOutput.target);
        if (otherWhole && !keptWhole) {
            output = std::move(otherOutput);
            how = "applied as made for " + std::string(other) +
                  ": only that way do its internal header and checksum agree";
        } else {
            otherOutput = PatchOutput{};
            output = applyIps(patch, body, keptShift);
            how += keptWhole && otherWhole ? " (its internal header and checksum agree either way)"
                   : keptWhole             ? ": only that way do its internal header and checksum agree"
                                           : " (neither way gives an internal header whose checksum agrees)";
        }
    }
    result.body = std::move(output.target);
    result.note = appliedNote(patchName, PatchFormat::Ips, how);
}

}  // namespace

PatchedRom applyPatchToRom(std::string_view patchName, std::span<const uint8_t> patch,
                           std::span<const uint8_t> rom, int32_t headerSize) {
    PatchedRom result;
    const std::size_t bodyStart = std::min(static_cast<std::size_t>(std::max(headerSize, 0)), rom.size());
    const std::span<const uint8_t> body = rom.subspan(bodyStart);
    result.sourceCrc = crcOf(body);
    const auto format = patchFormatOfBytes(patch);
    if (!format) {
        const auto named = patchFormatOfName(patchName);
        result.failure = prefix(patchName) +
                         (named ? magicFailure(*named, patch) : std::string("not an IPS, UPS or BPS patch"));
        return result;
    }
    result.format = *format;
    if (*format == PatchFormat::Ips) {
        applyIpsBothWays(patchName, patch, bodyStart > 0, body, result);
    } else {
        applyChecksummed(patchName, patch, rom, body, result);
    }
    if (result.ok()) {
        result.targetCrc = crcOf(result.body);
    }
    return result;
}

}  // namespace tolvik
