// The copier header decided from the size and the internal header, followed through to the image:
// over-dumped and padded files, trimmed and padded headered ones, files with no internal header
// and files where both choices show one. Each file is made into an entry as adding it does and
// written into one image, which is read back by position.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "catalogue/game_database.h"
#include "catalogue/rom_entry_maker.h"
#include "catalogue/rom_identification.h"
#include "image/compilation.h"
#include "image/emulator_image.h"
#include "image_test_support.h"
#include "tests/common/reference_crc.h"
#include "tests/common/rom_builder.h"

namespace tolvik {
namespace {

using namespace test;
using testkit::HeaderWindow;
using testkit::referenceCrc;
using testkit::RomBuilder;

constexpr std::size_t kBody = 3 * 32768;
constexpr uint32_t kGameFlags = FLAG_MODE21 | FLAG_PAL | FLAG_SRAM;

// Bytes below 0x80 throughout, so no window is valid by chance (a valid one needs a reset vector
// of 0x8000 or more), yet a CRC or a body taken from the wrong offset shows.
RomBuilder plain(std::size_t size) {
    RomBuilder rom(size);
    rom.fill([](std::size_t i) { return static_cast<uint8_t>((i * 2654435761u >> 13) & 0x7F); });
    return rom;
}

// A mode 21 game with save RAM, made for a PAL console.
RomBuilder game() {
    RomBuilder rom = plain(kBody);
    rom.mode21({0x21, 3, 2, 0x80});
    return rom;
}

std::string tail(std::size_t length, int fill) {
    if (fill >= 0) {
        return std::string(length, static_cast<char>(fill));
    }
    RomBuilder random(length);
    random.noise(static_cast<uint32_t>(length));
    return random.body();
}

const std::string kHeader(512, '\xEE');

struct DecisionCase {
    std::string what;
    std::string file;
    int32_t header;
    HeaderEvidence evidence;
    uint32_t flags;
};

std::vector<DecisionCase> decisionCases() {
    std::vector<DecisionCase> cases;
    const std::vector<std::pair<int, const char*>> fills = {{0xFF, "0xFF"}, {0x00, "zero"}, {-1, "random"}};
    // The size rule takes tails from 512 up to the next bank for a copier header.
    const std::vector<std::pair<std::size_t, HeaderEvidence>> tails = {
        {100, HeaderEvidence::Confirmed},  {511, HeaderEvidence::Overruled},
        {512, HeaderEvidence::Overruled},  {700, HeaderEvidence::Overruled},
        {4096, HeaderEvidence::Overruled}, {32767, HeaderEvidence::Confirmed},
    };
    for (const auto& [fill, fillName] : fills) {
        for (const auto& [length, evidence] : tails) {
            cases.push_back({"unheadered, tail of " + std::to_string(length) + " " + fillName,
                             game().body() + tail(length, fill), 0, evidence, kGameFlags});
        }
        // Headered, with a tail that brings the file to whole banks: the size rule sees no header.
        cases.push_back({std::string("headered, padded to whole banks with ") + fillName,
                         kHeader + game().body() + tail(32768 - 512, fill), 512, HeaderEvidence::Overruled,
                         kGameFlags});
    }
    cases.push_back({"headered, body trimmed to whole banks", kHeader + game().body().substr(0, kBody - 512),
                     512, HeaderEvidence::Overruled, kGameFlags});
    cases.push_back({"headered as the size rule says", kHeader + game().body(), 512,
                     HeaderEvidence::Confirmed, kGameFlags});

    // No valid window either way: the size rule stands, and the flags come from where it puts the
    // mode 20 window (invalid only by its reset vector).
    const HeaderWindow invalid{0x20, 2, 5, 0x7F};
    cases.push_back({"no internal header, whole banks", plain(kBody).window(0x7FD0, invalid).body(), 0,
                     HeaderEvidence::Missing, FLAG_PAL | FLAG_SRAM});
    cases.push_back({"no internal header, tail of 700",
                     plain(kBody + 700).window(512 + 0x7FD0, invalid).body(), 512, HeaderEvidence::Missing,
                     FLAG_PAL | FLAG_SRAM});
    cases.push_back({"tiny file", plain(100).body(), 0, HeaderEvidence::Missing, 0});

    // Both choices show a valid window: the size rule stands.
    const HeaderWindow mode20{0x20, 0, 0, 0x80};
    cases.push_back({"both valid, unheadered", game().window(512 + 0x7FD0, mode20).body(), 0,
                     HeaderEvidence::Confirmed, kGameFlags});
    cases.push_back({"both valid, headered", kHeader + game().window(0x7FD0 - 512, mode20).body(), 512,
                     HeaderEvidence::Confirmed, kGameFlags});
    return cases;
}

// What the image carries for a file: the bytes after the header, with zeros up to a multiple of 4.
Bytes expectedBody(const std::string& file, int32_t header) {
    Bytes body(file.begin() + header, file.end());
    body.resize((body.size() + 3) & ~std::size_t{3}, 0);
    return body;
}

TEST(CopierHeaderDecision, HeaderSizeCrcFlagsAndImageBodyOfRealWorldFiles) {
    TempFolder folder;
    const auto directory = std::make_shared<const std::string>(folder.path().string());
    const std::vector<DecisionCase> cases = decisionCases();
    GameDatabase database;
    std::vector<RomEntry> entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DecisionCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "rom" + std::to_string(i) + ".smc";
        ASSERT_TRUE(writeFile(folder.file(name), c.file));

        const InputFile file = InputFile::open(folder.file(name));
        ASSERT_TRUE(file);
        const CopierHeaderChoice choice = decideCopierHeaderSize(file, roundedFileSize(file));
        EXPECT_EQ(choice.headerSize, c.header);
        EXPECT_EQ(choice.evidence, c.evidence);

        auto made = makeRomEntry(database, directory, name);
        ASSERT_TRUE(made);
        const RomEntry& entry = made->entry;
        EXPECT_EQ(entry.headerSize, c.header);
        EXPECT_EQ(entry.headerEvidence, c.evidence);
        EXPECT_EQ(entry.record.crc, referenceCrc(c.file.substr(static_cast<std::size_t>(c.header))));
        EXPECT_EQ(entry.record.flags, c.flags);
        EXPECT_EQ(entry.record.romSize, static_cast<int32_t>(expectedBody(c.file, c.header).size()));
        // Every case is another file of the same games; each is judged as new.
        database = GameDatabase();
        entries.push_back(entry);
    }

    CompilationRequest request;
    for (const RomEntry& entry : entries) {
        request.rows.push_back(&entry);
    }
    request.outputPath = folder.file("out.gba");
    request.emulatorImagePath = folder.file("none.bin");
    request.durable = false;
    const CompilationResult result = writeCompilation(request);
    ASSERT_TRUE(result.ok) << result.message;

    const WalkedImage image = walkImage(readBytes(folder.file("out.gba")), builtinEmulatorImage().size());
    ASSERT_TRUE(image.ok) << image.problem;
    ASSERT_EQ(image.blocks.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DecisionCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const WalkedBlock& block = image.blocks[i];
        EXPECT_EQ(block.crc, referenceCrc(c.file.substr(static_cast<std::size_t>(c.header))));
        EXPECT_EQ(block.flags, c.flags);
        EXPECT_TRUE(block.body == expectedBody(c.file, c.header))
            << "body of " << block.body.size() << " bytes";
    }
}

}  // namespace
}  // namespace tolvik
