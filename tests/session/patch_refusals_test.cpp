// Malformed patches of each format refused with the patch's name and the reason, the ROM left
// unpatched: cut short, another magic, a damaged patch, changes and copies outside the ROMs, a
// patched ROM larger than a compilation holds, and a patched ROM other than the one promised.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "session/ips_patch.h"
#include "session/patch_application.h"
#include "tests/common/reference_crc.h"
#include "tests/session/patch_test_support.h"

namespace tolvik {
namespace {

using testkit::append;
using testkit::Bytes;
using testkit::bytesOf;
using testkit::closeChecksummed;
using testkit::putBe;
using testkit::putBpsAction;
using testkit::putBpsOffset;
using testkit::putNumber;
using namespace std::string_view_literals;

// A ROM small enough to spell patches for by hand.
const Bytes& smallRom() {
    // Built once and kept for the whole run, so the returned reference stays valid and every patch
    // here is made against the same 64 bytes.
    static const Bytes rom = testkit::noisyRom(64).bodyBytes();
    return rom;
}

// One byte over the 32 MiB limit: 33554432 + 1 = 33554433, the size the expected messages spell
// out.
const uint64_t kTooLarge = (uint64_t{32} << 20) + 1;

// A UPS or BPS patch around `body`, its CRCs right unless told otherwise.
Bytes checksummed(std::string_view magic, uint64_t sourceSize, uint64_t targetSize, const Bytes& body,
                  uint32_t sourceCrc = testkit::referenceCrc(smallRom()), uint32_t targetCrc = 0) {
    // The order is that of the format: magic, source size, target size, body, then the three CRCs.
    // They must come last, because the patch's own CRC covers everything before it; a byte added
    // afterwards would have the patch refused as damaged and hide the fault a case is about.
    Bytes patch = bytesOf(magic);
    putNumber(patch, sourceSize);
    putNumber(patch, targetSize);
    patch.insert(patch.end(), body.begin(), body.end());
    closeChecksummed(patch, sourceCrc, targetCrc);
    return patch;
}

// BPS actions after an empty metadata block.
template <typename Spell>
Bytes bps(uint64_t targetSize, Spell spell, uint32_t targetCrc = 0) {
    // The metadata length 0 is written as the single byte 0x80, and `spell` then appends the
    // actions. The target CRC may stay 0 in cases refused before the finished ROM is checked.
    Bytes body;
    putNumber(body, 0);
    spell(body);
    return checksummed("BPS1", smallRom().size(), targetSize, body, testkit::referenceCrc(smallRom()),
                       targetCrc);
}

// The body is spelled as raw bytes: a distance to skip, XOR bytes, and a closing zero. {0x80,
// 0x01, 0x00} skips nothing and flips the lowest bit of byte 0. {0xC0, 0x01, 0x00} skips 64, so
// its change falls on byte 64, just past two ROMs of 64 bytes.
Bytes ups(uint64_t targetSize, Bytes body, uint32_t targetCrc = 0) {
    return checksummed("UPS1", smallRom().size(), targetSize, body, testkit::referenceCrc(smallRom()),
                       targetCrc);
}

// Records are given byte by byte: {0, 0, 0x10, 0, 1, 0x41} is offset 0x000010, length 1, value
// 0x41. `end` may hold more than the marker, such as stray bytes or a closing length; one with
// zero bytes in it needs the sv suffix, or it would stop at the first zero.
Bytes ips(std::initializer_list<uint8_t> records, std::string_view end = "EOF") {
    Bytes patch = bytesOf("PATCH"sv);
    for (const uint8_t byte : records) {
        patch.push_back(byte);
    }
    append(patch, end);
    return patch;
}

// `count` must not exceed the size, since the unsigned subtraction would wrap to a huge length.
Bytes cutBy(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes damaged(Bytes bytes) {
    // Flips one bit well past the magic and leaves the CRCs as they were, so the format is still
    // recognised and the patch's own CRC is what fails.
    bytes[bytes.size() / 2] ^= 0x20;
    return bytes;
}

// The target differs from the ROM in one bit of byte 3, which gives a small patch that is right in
// every part until a case cuts or damages it.
Bytes validBps() {
    Bytes target = smallRom();
    target[3] ^= 1;
    return testkit::makeBps(smallRom(), target);
}

Bytes validUps() {
    Bytes target = smallRom();
    target[3] ^= 1;
    return testkit::makeUps(smallRom(), target);
}

// A source size of ten bytes without the closing bit: more than 64 bits.
Bytes numberTooLarge() {
    // Ten bytes of seven bits make 70 bits; the first 0x80 closes that number and the second is a
    // target size of 0. The patch's own CRC is correct, so reading gets as far as the number. The
    // zero source and target CRCs do not matter, as the number is refused first.
    Bytes patch = bytesOf("UPS1"sv);
    patch.insert(patch.end(), 10, 0x7F);
    patch.push_back(0x80);
    patch.push_back(0x80);
    closeChecksummed(patch, 0, 0);
    return patch;
}

// One bad patch and its refusal. The name matters beyond the message: with an unknown magic, the
// extension decides whether the reason names one format or, as for "patch.dat", all three.
struct Refusal {
    const char* what;
    const char* name;
    Bytes patch;
    // A part of the message, not all of it, because some messages also hold computed CRCs.
    const char* reason;
};

TEST(PatchRefusals, EachMalformedKindIsRefusedWithThePatchAndTheReason) {
    // One bit off the small ROM's CRC, which makes a sound patch look made for another ROM.
    const uint32_t wrongCrc = testkit::referenceCrc(smallRom()) ^ 1;
    const std::vector<Refusal> cases = {
        {"an empty file", "empty.ips", {}, "the patch is cut short"},
        {"cut inside the magic", "cut.ips", bytesOf("PATC"sv), "the patch is cut short"},
        {"another magic", "other.ips",
         bytesOf("PATCX\x00\x00\x10\x00\x01\x41"
                 "EOF"sv),
         "not an IPS patch (it does not start with \"PATCH\")"},
        {"no extension to go by", "patch.dat", bytesOf("XYZ1xxxxxxxxxxxxxxxxxx"sv),
         "not an IPS, UPS or BPS patch"},
        {"no end marker", "noend.ips", bytesOf("PATCH\x00\x00\x10\x00\x01\x41"sv), "the patch is cut short"},
        {"a record's data cut", "data.ips", bytesOf("PATCH\x00\x00\x10\x00\x04\x41\x42"sv),
         "the patch is cut short"},
        {"a run cut", "run.ips", bytesOf("PATCH\x00\x00\x10\x00\x00\x00"sv), "the patch is cut short"},
        {"a record's offset cut", "offset.ips", bytesOf("PATCH\x00\x10"sv), "the patch is cut short"},
        {"stray bytes after the end", "stray.ips", ips({0, 0, 0x10, 0, 1, 0x41}, "EOF\x01\x02"sv),
         "2 stray bytes follow the patch's end marker \"EOF\""},

        {"UPS with another magic", "other.ups",
         bytesOf("UPS2\x80\x80"
                 "0123456789ab"sv),
         "not a UPS patch (it does not start with \"UPS1\")"},
        {"UPS too short for its CRCs", "short.ups", bytesOf("UPS1\x80\x80\x00"sv), "the patch is cut short"},
        {"UPS cut at the end", "cut.ups", cutBy(validUps(), 3), "the patch's own CRC does not match"},
        {"UPS damaged", "damaged.ups", damaged(validUps()), "the patch's own CRC does not match"},
        {"UPS change past both ROMs", "far.ups", ups(64, {0xC0, 0x01, 0x00}),
         "a change lies past the end of both the ROM and the patched ROM"},
        {"UPS run without its closing zero", "open.ups", ups(64, {0x80, 0x01, 0x02}),
         "the patch is cut short"},
        {"UPS too large a target", "huge.ups", ups(kTooLarge, {}),
         "the patched ROM would be 33554433 bytes, more than a compilation holds (33554432)"},
        {"UPS for another ROM", "wrong.ups", checksummed("UPS1", 64, 64, {}, wrongCrc),
         "it was made for a ROM with CRC"},
        {"UPS whose target is not the one it promises", "promise.ups",
         ups(64, {0x80, 0x01, 0x00}, 0x12345678), "not the 12345678 the patch promises"},
        {"UPS with a number too large", "number.ups", numberTooLarge(),
         "the patch holds a number too large to be a size or an offset"},

        {"BPS with another magic", "other.bps",
         bytesOf("BPS0\x80\x80\x80"
                 "0123456789ab"sv),
         "not a BPS patch (it does not start with \"BPS1\")"},
        {"BPS too short for its CRCs", "short.bps", bytesOf("BPS1\x80"sv), "the patch is cut short"},
        {"BPS cut at the end", "cut.bps", cutBy(validBps(), 1), "the patch's own CRC does not match"},
        {"BPS damaged", "damaged.bps", damaged(validBps()), "the patch's own CRC does not match"},
        {"BPS metadata past the end", "meta.bps", checksummed("BPS1", 64, 64, {0x85}),
         "the patch is cut short"},
        {"BPS reads past the source", "read.bps",
         bps(128, [](Bytes& b) { putBpsAction(b, testkit::kSourceRead, 128); }),
         "an action reads past the end of the ROM"},
        {"BPS bytes cut short", "bytes.bps",
         bps(64,
             [](Bytes& b) {
                 // Promises 64 literal bytes and supplies three. The CRCs that follow must not be
                 // taken for the missing data.
                 putBpsAction(b, testkit::kTargetRead, 64);
                 append(b, "abc");
             }),
         "the patch is cut short"},
        {"BPS copies from before the source", "before.bps",
         bps(64,
             [](Bytes& b) {
                 putBpsAction(b, testkit::kSourceCopy, 4);
                 // Copy offsets are relative to a position that starts at 0, so -1 points before
                 // the first byte.
                 putBpsOffset(b, -1);
             }),
         "a copy reaches outside the ROM"},
        {"BPS copies past the source's end", "after.bps",
         bps(64,
             [](Bytes& b) {
                 putBpsAction(b, testkit::kSourceCopy, 4);
                 // Starts inside the ROM but ends outside it: 62 + 4 = 66, past 64.
                 putBpsOffset(b, 62);
             }),
         "a copy reaches outside the ROM"},
        {"BPS copies target bytes not written yet", "ahead.bps",
         bps(64,
             [](Bytes& b) {
                 putBpsAction(b, testkit::kTargetCopy, 4);
                 // Position 0 would be valid in the source, but nothing of the target has been
                 // written yet.
                 putBpsOffset(b, 0);
             }),
         "a copy reaches outside the part of the patched ROM written so far"},
        {"BPS copies back before the target's start", "back.bps",
         bps(64,
             [](Bytes& b) {
                 // Eight bytes are written first, so the copy fails for its start at -1 and not
                 // for want of written data.
                 putBpsAction(b, testkit::kSourceRead, 8);
                 putBpsAction(b, testkit::kTargetCopy, 4);
                 putBpsOffset(b, -1);
             }),
         "a copy reaches outside the part of the patched ROM written so far"},
        {"BPS writes past the target", "over.bps",
         bps(4, [](Bytes& b) { putBpsAction(b, testkit::kSourceRead, 8); }),
         "an action writes past the end of the patched ROM"},
        {"BPS leaves the target unfinished", "short.bps",
         bps(64, [](Bytes& b) { putBpsAction(b, testkit::kSourceRead, 32); }),
         "the patch ends with 32 of the patched ROM's 64 bytes written"},
        {"BPS too large a target", "huge.bps", bps(kTooLarge, [](Bytes&) {}),
         "the patched ROM would be 33554433 bytes, more than a compilation holds (33554432)"},
        {"BPS for another ROM", "wrong.bps", checksummed("BPS1", 64, 64, {0x80}, wrongCrc),
         "it was made for a ROM with CRC"},
        {"BPS whose target is not the one it promises", "promise.bps",
         bps(
             64, [](Bytes& b) { putBpsAction(b, testkit::kSourceRead, 64); }, 0x12345678),
         "not the 12345678 the patch promises"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is the copier header's length; 0 means that the ROM is bare.
        const PatchedRom result = applyPatchToRom(c.name, c.patch, smallRom(), 0);
        ASSERT_FALSE(result.ok());
        // A refusal must not leave a partly patched ROM behind, even when some actions had already
        // run.
        EXPECT_TRUE(result.body.empty());
        // Finding the name at position 0 makes this a test of the message's beginning.
        EXPECT_EQ(result.failure.rfind(std::string(c.name) + ": ", 0), 0u) << result.failure;
        EXPECT_NE(result.failure.find(c.reason), std::string::npos) << result.failure;
    }
}

// IPS cannot name a target larger than 16 MiB and 64 KiB by its records; only a ROM already over
// the limit makes one too large, and a closing length may still cut it below.
TEST(PatchRefusals, IpsOnARomOverTheLimitUnlessItCutsIt) {
    // Four bytes over the limit: 33554432 + 4 = 33554436. The record below writes inside the ROM,
    // so the size comes from the ROM alone.
    const Bytes rom((uint64_t{32} << 20) + 4, 0);
    PatchOutput output = applyIps(ips({0, 0, 0x10, 0, 1, 0x41}), rom, 0);
    EXPECT_EQ(output.failure,
              "the patched ROM would be 33554436 bytes, more than a compilation holds (33554432)");
    EXPECT_TRUE(output.target.empty());

    // The three bytes after "EOF" are a closing length, highest byte first: 00 10 00 is 0x1000, or
    // 4096 bytes. The limit therefore has to be applied to the size after the cut.
    output = applyIps(ips({0, 0, 0x10, 0, 1, 0x41}, "EOF\x00\x10\x00"sv), rom, 0);
    ASSERT_TRUE(output.ok()) << output.failure;
    ASSERT_EQ(output.target.size(), 0x1000u);
    // The record lies below the cut, so its byte must still be there.
    EXPECT_EQ(output.target[0x10], 0x41);
}

}  // namespace
}  // namespace tolvik
