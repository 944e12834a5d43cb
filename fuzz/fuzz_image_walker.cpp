// walkImage on any bytes, with an emulator size taken from the input: it never reads outside the
// image, and what it reports is consistent with the bytes it was given.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "catalogue/crc32.h"
#include "catalogue/game_record.h"
#include "fuzz_check.h"
#include "image/image_walker.h"

namespace {

int32_t readSigned32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Mostly small, so that counts and headers land inside the input; now and then beyond it all.
    const bool far = input.ConsumeIntegralInRange<uint8_t>(0, 15) == 0;
    const uint64_t emulatorSize =
        far ? input.ConsumeIntegral<uint64_t>() : input.ConsumeIntegralInRange<uint64_t>(0, 64);
    // A buffer of exactly the image's size, so that a read past its end is an ASan report.
    const std::vector<uint8_t> image = input.ConsumeRemainingBytes<uint8_t>();

    const tolvik::ImageWalk walk = tolvik::walkImage(std::span(image.data(), image.size()), emulatorSize);
    const std::string where = "emulator size " + std::to_string(emulatorSize) + ", image of " +
                              std::to_string(image.size()) + " bytes";

    FUZZ_CHECK(walk.size == image.size() && walk.emulatorSize == emulatorSize, "sizes misreported: " + where);
    FUZZ_CHECK(walk.ok == walk.error.empty(), "ok and error disagree (" + walk.error + "): " + where);

    uint64_t position = emulatorSize + 4;
    if (emulatorSize <= image.size() && image.size() - emulatorSize >= 4) {
        FUZZ_CHECK(walk.count == readSigned32(image.data() + emulatorSize), "wrong game count: " + where);
    } else {
        FUZZ_CHECK(!walk.ok && walk.games.empty(), "an image without a count walked: " + where);
    }
    FUZZ_CHECK(walk.games.size() <= static_cast<std::size_t>(std::max(walk.count, 0)),
               "more games than the count: " + where);
    for (const tolvik::WalkedGame& game : walk.games) {
        FUZZ_CHECK(game.offset == position, "game at " + std::to_string(game.offset) + ", expected " +
                                                std::to_string(position) + ": " + where);
        FUZZ_CHECK(game.romSize >= 0 && game.romSize % 4 == 0, "bad romSize accepted: " + where);
        const uint64_t end = position + tolvik::kGameHeaderSize + static_cast<uint64_t>(game.romSize);
        FUZZ_CHECK(end <= image.size(), "a block runs past the image: " + where);
        const uint8_t* header = image.data() + position;
        FUZZ_CHECK(game.romSize == readSigned32(header + 32), "romSize misread: " + where);
        FUZZ_CHECK(game.name.size() <= tolvik::kNameFieldSize &&
                       std::memcmp(game.name.data(), header, game.name.size()) == 0,
                   "name misread: " + where);
        const uint8_t* body = header + tolvik::kGameHeaderSize;
        if (tolvik::crc32Update(0, body, static_cast<std::size_t>(game.romSize)) == game.crc) {
            FUZZ_CHECK(game.bodyCrcMatches, "a body with the header's CRC was not matched: " + where);
        }
        if (game.bodyCrcMatches) {
            // What extract leaves out again: up to 3 zero fill bytes, after which the CRC holds.
            const auto kept = static_cast<std::size_t>(game.romSize) - game.fillBytes;
            FUZZ_CHECK(game.fillBytes <= 3 && game.fillBytes <= static_cast<uint32_t>(game.romSize) &&
                           std::all_of(body + kept, body + game.romSize, [](uint8_t b) { return b == 0; }) &&
                           tolvik::crc32Update(0, body, kept) == game.crc,
                       "fill bytes misreported: " + where);
        }
        position = end;
    }
    if (walk.ok) {
        FUZZ_CHECK(static_cast<int64_t>(walk.games.size()) == walk.count && position == image.size(),
                   "a walk called whole does not cover the image: " + where);
    }
    return 0;
}
