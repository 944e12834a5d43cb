#pragma once
// What the three patch formats (IPS, UPS, BPS) share: their names, the largest ROM a patch may
// make, the readers' result, and the pieces UPS and BPS have in common (their numbers and their
// closing CRCs).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvik {

enum class PatchFormat : uint8_t { Ips, Ups, Bps };

// "IPS", "UPS" or "BPS".
std::string_view patchFormatName(PatchFormat format);
// The format whose magic the bytes start with.
std::optional<PatchFormat> patchFormatOfBytes(std::span<const uint8_t> bytes);
// The format a file name's extension names (".ips", ".ups", ".bps", in any case).
std::optional<PatchFormat> patchFormatOfName(std::string_view fileName);

// A compilation holds at most 32 MiB, so no patched ROM may be larger.
inline constexpr uint64_t kMaxPatchedRomSize = uint64_t{32} << 20;

// A reader's result: the patched bytes, or why the patch was refused, as a phrase that the caller
// puts after the patch's name.
struct PatchOutput {
    std::vector<uint8_t> target;
    std::string failure;

    bool ok() const { return failure.empty(); }
};

// A refusal: no bytes, only the reason.
inline PatchOutput refusedPatch(std::string failure) {
    return {{}, std::move(failure)};
}

// The facts a UPS or BPS patch states about itself, read before it is applied, so that the
// caller can pick what to apply it to by the source CRC.
struct ChecksummedPatch {
    uint64_t sourceSize = 0;
    uint64_t targetSize = 0;
    uint32_t sourceCrc = 0;
    uint32_t targetCrc = 0;
    std::size_t bodyStart = 0;  // the first byte after the sizes
    std::size_t bodyEnd = 0;    // where the closing CRCs start
    std::string failure;

    bool ok() const { return failure.empty(); }
};

// Checks the magic (UPS or BPS), the length, the patch's own CRC and the two sizes; the target
// size is held to kMaxPatchedRomSize.
ChecksummedPatch readChecksummedPatch(PatchFormat format, std::span<const uint8_t> patch);

// Reads the bytes between two offsets of a patch, each step refusing to pass the end.
class PatchCursor {
  public:
    PatchCursor(std::span<const uint8_t> bytes, std::size_t at, std::size_t end)
        : bytes_(bytes), at_(at), end_(end) {}

    // The variable-length number of UPS and BPS: seven bits a byte, lowest first, the top bit
    // marking the last byte, each further byte counting one more (so no number has two forms).
    // Empty when it runs past the end or does not fit in 64 bits; `failure()` says which.
    std::optional<uint64_t> number();
    std::optional<uint8_t> byte();
    std::optional<std::span<const uint8_t>> bytes(uint64_t count);

    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ >= end_; }
    const std::string& failure() const { return failure_; }

  private:
    std::span<const uint8_t> bytes_;
    std::size_t at_;
    std::size_t end_;
    std::string failure_;
};

// The phrases the readers share.
inline constexpr std::string_view kCutShort = "the patch is cut short";
std::string tooLargeFailure(uint64_t size);
// The same, then the stated source size and CRC against the source it is to be applied to.
ChecksummedPatch readChecksummedPatchFor(PatchFormat format, std::span<const uint8_t> patch,
                                         std::span<const uint8_t> source);
// Checks the target's CRC once the patch is applied; the failure, or "".
std::string targetMismatch(const ChecksummedPatch& facts, std::span<const uint8_t> target);
// "1234ABCD": a CRC as the program shows it everywhere.
std::string crcText(uint32_t crc);
// Why `patch` is not of `format`: cut inside the magic, or another magic.
std::string magicFailure(PatchFormat format, std::span<const uint8_t> patch);

}  // namespace tolvik
