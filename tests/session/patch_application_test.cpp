// Patches applied to a ROM as it is added: each format on a bare ROM and on one with a copier
// header, made for either; IPS read both ways and the reading chosen by the internal header's
// checksum; ROMs grown and cut; and a UPS or BPS patch refused when it names another ROM.

#include "session/patch_application.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/common/reference_crc.h"
#include "tests/session/patch_test_support.h"

namespace tolvik {
namespace {

using testkit::Bytes;
using testkit::kMode20Window;
using testkit::makePatch;
using testkit::originalGame;
using testkit::RomBuilder;
using testkit::toBytes;
using testkit::translatedGame;

const char* nameOf(PatchFormat format) {
    switch (format) {
        case PatchFormat::Ips:
            return "Quest (J) [T+Eng].ips";
        case PatchFormat::Ups:
            return "Quest (J) [T+Eng].ups";
        case PatchFormat::Bps:
            break;
    }
    return "Quest (J) [T+Eng].bps";
}

Bytes fileOf(const RomBuilder& rom, bool headered) {
    return toBytes(headered ? rom.withCopierHeader() : rom.body());
}

struct Reading {
    const char* what;
    PatchFormat format;
    bool fileHeadered;   // the ROM file the user adds
    bool patchHeadered;  // the file the patch was made from
    const char* how;     // what the note says of the way it was applied
};

TEST(PatchApplication, EachFormatOnABareAndAHeaderedRomWhicheverFileThePatchWasMadeFor) {
    const std::vector<Reading> cases = {
        {"IPS for the bare ROM, on it", PatchFormat::Ips, false, false,
         "applied as made for the ROM without a copier header: only that way do its internal header and "
         "checksum agree"},
        {"IPS for a headered file, on the bare ROM", PatchFormat::Ips, false, true,
         "applied as made for a file with a copier header: only that way"},
        {"IPS for the headered file, on it", PatchFormat::Ips, true, true,
         "applied as made for the file with its copier header: only that way"},
        {"IPS for the bare ROM, on a headered file", PatchFormat::Ips, true, false,
         "applied as made for the ROM without a copier header: only that way"},
        {"UPS for the bare ROM, on it", PatchFormat::Ups, false, false, "applied to the ROM body"},
        {"UPS for the bare ROM, on a headered file", PatchFormat::Ups, true, false,
         "applied to the ROM body"},
        {"UPS for the headered file, on it", PatchFormat::Ups, true, true,
         "applied to the file with its copier header, which was then taken off"},
        {"BPS for the bare ROM, on it", PatchFormat::Bps, false, false, "applied to the ROM body"},
        {"BPS for the bare ROM, on a headered file", PatchFormat::Bps, true, false,
         "applied to the ROM body"},
        {"BPS for the headered file, on it", PatchFormat::Bps, true, true,
         "applied to the file with its copier header, which was then taken off"},
    };
    const RomBuilder original = originalGame();
    const RomBuilder translated = translatedGame(original);
    const Bytes expected = translated.bodyBytes();
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes patch =
            makePatch(c.format, fileOf(original, c.patchHeadered), fileOf(translated, c.patchHeadered));
        const Bytes rom = fileOf(original, c.fileHeadered);
        const PatchedRom result = applyPatchToRom(nameOf(c.format), patch, rom, c.fileHeadered ? 512 : 0);
        ASSERT_TRUE(result.ok()) << result.failure;
        EXPECT_EQ(result.body, expected);
        EXPECT_EQ(result.format, c.format);
        EXPECT_EQ(result.sourceCrc, testkit::referenceCrc(original.body()));
        EXPECT_EQ(result.targetCrc, testkit::referenceCrc(expected));
        EXPECT_EQ(result.note.rfind(std::string("Patched with ") + nameOf(c.format) + " (", 0), 0u)
            << result.note;
        EXPECT_NE(result.note.find(c.how), std::string::npos) << result.note;
    }
}

TEST(PatchApplication, BpsOfTheTranslationUsesAllFourActions) {
    const RomBuilder original = originalGame();
    std::array<std::size_t, 4> used{};
    testkit::makeBps(original.bodyBytes(), translatedGame(original).bodyBytes(), &used,
                     "<patch author=\"x\"/>");
    for (std::size_t action = 0; action < used.size(); ++action) {
        EXPECT_GT(used[action], 0u) << "action " << action;
    }
}

// IPS without a checksum to go by: the file as kept wins a tie either way.
TEST(PatchApplication, IpsKeepsTheFileAsKeptWhenBothOrNeitherReadingIsWhole) {
    // Neither: a ROM whose internal header holds no matching checksum.
    RomBuilder plain = testkit::noisyRom(testkit::kGameSize);
    plain.mode20({});
    RomBuilder changed = plain;
    changed.set(0x3000, 0x42).set(0x3001, 0x43);
    const Bytes neither = testkit::makeIps(plain.bodyBytes(), changed.bodyBytes());
    PatchedRom result = applyPatchToRom("fix.ips", neither, plain.bodyBytes(), 0);
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.body, changed.bodyBytes());
    EXPECT_NE(result.note.find("applied as made for the ROM without a copier header (neither way"),
              std::string::npos)
        << result.note;

    // Both: a record that writes what both readings already hold there.
    RomBuilder game = originalGame();
    game.set(0x1000, 0x77).set(0x1200, 0x77).plantChecksum(kMode20Window);
    Bytes either = testkit::bytesOf("PATCH");
    const uint8_t value = 0x77;
    testkit::putIpsRecord(either, 0x1200, &value, 1);
    testkit::append(either, "EOF");
    result = applyPatchToRom("same.ips", either, toBytes(game.withCopierHeader()), 512);
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.body, game.bodyBytes());
    EXPECT_NE(result.note.find("applied as made for the file with its copier header (its internal header and "
                               "checksum agree either way)"),
              std::string::npos)
        << result.note;
}

// A record inside the first 512 bytes cannot belong to a headered file's patch, whose first 512
// bytes are the header: on a bare ROM only the file as kept is tried.
TEST(PatchApplication, IpsWithARecordInTheFirst512BytesIsNotReadAsMadeForAHeaderedFile) {
    const RomBuilder original = originalGame();
    RomBuilder patched = original;
    patched.set(0x10, 0xEA);
    const Bytes patch = testkit::makeIps(original.bodyBytes(), patched.bodyBytes());
    const PatchedRom result = applyPatchToRom("boot.ips", patch, original.bodyBytes(), 0);
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.body, patched.bodyBytes());
    EXPECT_EQ(result.note,
              "Patched with boot.ips (IPS), applied as made for the ROM without a copier header.");
}

struct Resize {
    const char* what;
    PatchFormat format;
    bool headered;
    std::size_t from;
    std::size_t to;
};

// Expanded translations grow the ROM; IPS cuts a shorter one with its closing length, UPS and BPS
// by their target size.
TEST(PatchApplication, PatchesThatGrowOrCutTheRom) {
    const std::vector<Resize> cases = {
        {"IPS grows a bare ROM", PatchFormat::Ips, false, 256 * 1024, 512 * 1024},
        {"IPS grows a headered file", PatchFormat::Ips, true, 256 * 1024, 512 * 1024},
        {"IPS cuts a bare ROM", PatchFormat::Ips, false, 512 * 1024, 256 * 1024},
        {"IPS cuts a headered file", PatchFormat::Ips, true, 512 * 1024, 256 * 1024},
        {"UPS grows", PatchFormat::Ups, false, 256 * 1024, 512 * 1024},
        {"UPS cuts", PatchFormat::Ups, true, 512 * 1024, 256 * 1024},
        {"BPS grows", PatchFormat::Bps, true, 256 * 1024, 512 * 1024},
        {"BPS cuts", PatchFormat::Bps, false, 512 * 1024, 256 * 1024},
    };
    for (const Resize& c : cases) {
        SCOPED_TRACE(c.what);
        const RomBuilder original = originalGame(c.from);
        // The new size keeps the old bytes where both have them, as an expansion or a trim does.
        RomBuilder resized(c.to, '\0');
        resized.fill([&](std::size_t i) {
            return i < c.from ? static_cast<uint8_t>(original.body()[i]) : static_cast<uint8_t>(i >> 9);
        });
        resized.plantChecksum(kMode20Window);
        const Bytes patch = makePatch(c.format, fileOf(original, c.headered), fileOf(resized, c.headered));
        const PatchedRom result =
            applyPatchToRom(nameOf(c.format), patch, fileOf(original, c.headered), c.headered ? 512 : 0);
        ASSERT_TRUE(result.ok()) << result.failure;
        EXPECT_EQ(result.body, resized.bodyBytes());
    }
}

// The run record: a cleared stretch of 40,000 bytes costs a few bytes of patch.
TEST(PatchApplication, IpsRunRecordsFillTheirStretch) {
    const RomBuilder original = originalGame();
    RomBuilder cleared = original;
    for (std::size_t i = 0; i < 40000; ++i) {
        cleared.set(0x10000 + i, 0);
    }
    cleared.plantChecksum(kMode20Window);
    const Bytes patch = testkit::makeIps(original.bodyBytes(), cleared.bodyBytes());
    EXPECT_LT(patch.size(), 100u);
    const PatchedRom result = applyPatchToRom("clear.ips", patch, original.bodyBytes(), 0);
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.body, cleared.bodyBytes());
}

struct WrongRom {
    const char* what;
    PatchFormat format;
    bool fileHeadered;
    bool patchHeadered;
    const char* game;  // which ROM the patch was made for
};

TEST(PatchApplication, UpsAndBpsRefuseARomTheirSourceCrcDoesNotName) {
    const RomBuilder original = originalGame();
    const RomBuilder other = originalGame(128 * 1024);
    const RomBuilder translated = translatedGame(original);
    const std::vector<WrongRom> cases = {
        {"UPS for another game", PatchFormat::Ups, false, false, "other"},
        {"BPS for another game, on a headered file", PatchFormat::Bps, true, false, "other"},
        {"UPS for a headered file, on the bare ROM", PatchFormat::Ups, false, true, "original"},
        {"BPS for a headered file, on the bare ROM", PatchFormat::Bps, false, true, "original"},
    };
    for (const WrongRom& c : cases) {
        SCOPED_TRACE(c.what);
        const RomBuilder& madeFor = std::string_view(c.game) == "other" ? other : original;
        const Bytes source = fileOf(madeFor, c.patchHeadered);
        const Bytes patch = makePatch(c.format, source, fileOf(translated, c.patchHeadered));
        const Bytes rom = fileOf(original, c.fileHeadered);
        const PatchedRom result = applyPatchToRom(nameOf(c.format), patch, rom, c.fileHeadered ? 512 : 0);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.body.empty());
        std::string expected = std::string(nameOf(c.format)) + ": it was made for a ROM with CRC " +
                               crcText(testkit::referenceCrc(source)) + ", but this ROM's CRC is " +
                               crcText(testkit::referenceCrc(original.body()));
        if (c.fileHeadered) {
            expected += " (" + crcText(testkit::referenceCrc(rom)) + " with its copier header)";
        }
        EXPECT_EQ(result.failure, expected);
    }
}

}  // namespace
}  // namespace tolvik
