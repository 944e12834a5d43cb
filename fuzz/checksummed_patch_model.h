#pragma once
// What the UPS and BPS fuzz targets share: the format's number read plainly, the patch put
// together around bytes the fuzzer chose (with its CRCs right, so the run gets past them; the
// test support's patch writer spells the numbers), the split of the input and the checks.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/crc32.h"
#include "fuzz_check.h"
#include "session/patch_format.h"
#include "tests/session/patch_writer.h"

namespace tolvik::fuzz {

using Bytes = std::vector<uint8_t>;

// At most nine bytes, as the reader takes them; computed wide so no step can wrap.
inline std::optional<uint64_t> modelNumber(std::span<const uint8_t> bytes, std::size_t& at) {
    unsigned __int128 value = 0;
    unsigned __int128 weight = 1;
    for (int count = 1;; ++count) {
        if (at >= bytes.size() || count > 9) {
            return std::nullopt;
        }
        const uint8_t byte = bytes[at++];
        value += (byte & 0x7F) * weight;
        if (byte & 0x80) {
            return static_cast<uint64_t>(value);
        }
        weight <<= 7;
        value += weight;
    }
}

inline uint32_t crcOf(std::span<const uint8_t> bytes) {
    return crc32Update(0, bytes.data(), bytes.size());
}

// The fuzzer's choices: a source, the sizes the patch states, and the bytes that follow them.
struct ChecksummedCase {
    Bytes source;
    uint64_t sourceSize = 0;  // as the patch states it
    uint64_t targetSize = 0;
    uint32_t sourceCrc = 0;  // as the patch states it
    Bytes body;              // what follows the sizes, up to the CRCs
    Bytes raw;               // when not empty, the whole patch as the fuzzer gave it
};

inline ChecksummedCase chooseCase(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ChecksummedCase c;
    const bool raw = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    c.source.resize(input.ConsumeIntegralInRange<std::size_t>(0, 1024));
    const uint8_t fill = input.ConsumeIntegral<uint8_t>();
    for (std::size_t i = 0; i < c.source.size(); ++i) {
        c.source[i] = static_cast<uint8_t>(fill ^ (i * 13));
    }
    c.sourceSize = c.source.size() + (input.ConsumeIntegralInRange<int>(0, 31) == 0 ? 1 : 0);
    c.sourceCrc = crcOf(c.source) ^ (input.ConsumeIntegralInRange<int>(0, 31) == 0 ? 1u : 0u);
    // Now and then one past the limit, to be refused before anything is allocated.
    c.targetSize = input.ConsumeIntegralInRange<int>(0, 63) == 0
                       ? tolvik::kMaxPatchedRomSize + 1
                       : input.ConsumeIntegralInRange<uint64_t>(0, 4096);
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    (raw ? c.raw : c.body) = rest;
    return c;
}

inline Bytes assemble(std::string_view magic, const ChecksummedCase& c, uint32_t targetCrc) {
    Bytes patch(magic.begin(), magic.end());
    testkit::putNumber(patch, c.sourceSize);
    testkit::putNumber(patch, c.targetSize);
    patch.insert(patch.end(), c.body.begin(), c.body.end());
    testkit::putLe32(patch, c.sourceCrc);
    testkit::putLe32(patch, targetCrc);
    testkit::putLe32(patch, crcOf(patch));
    return patch;
}

// The checks of both targets. `apply` is the reader; `model` decides from the actions alone
// whether the patch is sound and what it makes, once the sizes and the source CRC are right.
template <typename Apply, typename Model>
void checkChecksummed(std::string_view magic, const uint8_t* data, std::size_t size, Apply apply,
                      Model model) {
    const ChecksummedCase c = chooseCase(data, size);
    if (!c.raw.empty()) {
        const PatchOutput output = apply(c.raw, c.source);
        FUZZ_CHECK(output.ok() || output.target.empty(), "refused, yet bytes were kept: " + output.failure);
        FUZZ_CHECK(output.target.size() <= kMaxPatchedRomSize, "a target over the limit");
        return;
    }
    const bool stated = c.targetSize <= kMaxPatchedRomSize && c.sourceSize == c.source.size() &&
                        c.sourceCrc == crcOf(c.source);
    const std::optional<Bytes> expected = stated ? model(c) : std::nullopt;
    const uint32_t promised = expected ? crcOf(*expected) : 0;
    const PatchOutput output = apply(assemble(magic, c, promised), c.source);
    FUZZ_CHECK(output.ok() == expected.has_value(), "the model disagrees: " + output.failure);
    if (!output.ok()) {
        FUZZ_CHECK(output.target.empty(), "refused, yet bytes were kept: " + output.failure);
        return;
    }
    FUZZ_CHECK(output.target == *expected, "the target differs from the model's");
    const PatchOutput broken = apply(assemble(magic, c, promised ^ 1), c.source);
    FUZZ_CHECK(!broken.ok() && broken.target.empty(), "a target other than the promised one was accepted");
}

}  // namespace tolvik::fuzz
