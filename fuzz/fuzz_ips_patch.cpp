// The IPS reader on any bytes, applied to a small ROM with each shift: it accepts exactly what
// its summary accepts, and what it makes equals a plain model that grows a vector byte by byte.
// The choice between the two readings always gives one of them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "session/ips_patch.h"
#include "session/patch_application.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kLargeTarget = std::size_t{1} << 18;

// One byte at a time, nothing shared with the reader but the format.
std::optional<Bytes> modelApply(std::span<const uint8_t> patch, const Bytes& source, uint32_t shift) {
    const auto at = [&patch](std::size_t i) { return patch[i]; };
    if (patch.size() < 5 || at(0) != 'P' || at(1) != 'A' || at(2) != 'T' || at(3) != 'C' || at(4) != 'H') {
        return std::nullopt;
    }
    Bytes target = source;
    const auto put = [&target, shift](uint64_t offset, uint8_t value) {
        if (offset < shift) {
            return;
        }
        const uint64_t position = offset - shift;
        if (position >= target.size()) {
            target.resize(position + 1, 0);
        }
        target[position] = value;
    };
    std::size_t i = 5;
    for (;;) {
        if (i + 3 > patch.size()) {
            return std::nullopt;
        }
        if (at(i) == 'E' && at(i + 1) == 'O' && at(i + 2) == 'F') {
            i += 3;
            break;
        }
        const uint32_t offset = uint32_t{at(i)} << 16 | uint32_t{at(i + 1)} << 8 | at(i + 2);
        if (i + 5 > patch.size()) {
            return std::nullopt;
        }
        const uint32_t size = uint32_t{at(i + 3)} << 8 | at(i + 4);
        i += 5;
        if (size == 0) {
            if (i + 3 > patch.size()) {
                return std::nullopt;
            }
            const uint32_t count = uint32_t{at(i)} << 8 | at(i + 1);
            for (uint32_t k = 0; k < count; ++k) {
                put(uint64_t{offset} + k, at(i + 2));
            }
            i += 3;
        } else {
            if (i + size > patch.size()) {
                return std::nullopt;
            }
            for (uint32_t k = 0; k < size; ++k) {
                put(uint64_t{offset} + k, at(i + k));
            }
            i += size;
        }
    }
    if (patch.size() - i == 3) {
        const uint32_t cut = uint32_t{at(i)} << 16 | uint32_t{at(i + 1)} << 8 | at(i + 2);
        target.resize(cut > shift ? cut - shift : 0, 0);
    } else if (patch.size() != i) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto sourceSize = input.ConsumeIntegralInRange<std::size_t>(0, 2048);
    const uint8_t fill = input.ConsumeIntegral<uint8_t>();
    const bool headered = input.ConsumeBool();
    Bytes source(sourceSize);
    for (std::size_t i = 0; i < sourceSize; ++i) {
        source[i] = static_cast<uint8_t>(fill + i * 7);
    }
    // The rest of libFuzzer's own buffer, so a read past the patch's end is an ASan report.
    const std::size_t rest = input.remaining_bytes();
    const std::span<const uint8_t> patch(data + (size - rest), rest);

    const tolvik::IpsSummary summary = tolvik::readIps(patch);
    std::optional<Bytes> outputs[2];
    for (const uint32_t shift : {0u, 512u}) {
        const tolvik::PatchOutput output = tolvik::applyIps(patch, source, shift);
        const std::optional<Bytes> model = modelApply(patch, source, shift);
        const std::string which = "shift " + std::to_string(shift) + ": ";
        FUZZ_CHECK(output.ok() == summary.ok(), which + "apply and summary disagree: " + output.failure);
        FUZZ_CHECK(output.ok() == model.has_value(), which + "the model disagrees: " + output.failure);
        if (output.ok()) {
            FUZZ_CHECK(output.target == *model, which + "the target differs from the model's");
            outputs[shift == 0 ? 0 : 1] = output.target;
            // Records reach 16 MiB; a target that large is checked once, not through every reading.
            if (output.target.size() > kLargeTarget) {
                return 0;
            }
        } else {
            FUZZ_CHECK(output.target.empty(), which + "refused, yet bytes were kept");
        }
    }

    // As a ROM being added: the body is one of the two readings of the file's body.
    Bytes file = source;
    if (headered) {
        file.insert(file.begin(), 512, 0x55);
    }
    const tolvik::PatchedRom rom = tolvik::applyPatchToRom("fuzz.ips", patch, file, headered ? 512 : 0);
    FUZZ_CHECK(rom.ok() == summary.ok(), "the ROM's patching disagrees with the summary: " + rom.failure);
    if (rom.ok()) {
        FUZZ_CHECK(rom.body == outputs[0] || rom.body == outputs[1], "the body is neither reading");
    }
    return 0;
}
