// Reading ROMs out of zip archives: members read back exactly, the ROMs picked out by name, and
// damaged or hostile archives refused with a reason rather than read wrongly or without bound.

#include "catalogue/zip_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/rom_builder.h"
#include "tests/common/zip_builder.h"

namespace tolvik {
namespace {

using testkit::noisyRom;
using testkit::ZipBuilder;
using testkit::ZipMemberPlan;

ZipListing list(const std::string& archive) {
    return listZipMembers(BufferSource(archive));
}

// The member read with either inflater: the two must give the same bytes or the same refusal.
ZipData readBoth(const std::string& archive, const ZipMember& member, uint64_t limit) {
    const ZipData fastest = readZipMember(BufferSource(archive), member, limit, ZipInflater::Fastest);
    const ZipData zlib = readZipMember(BufferSource(archive), member, limit, ZipInflater::Zlib);
    // EXPECT rather than ASSERT, as ASSERT returns without a value and this function must return
    // one. A disagreement is therefore recorded and the test goes on.
    EXPECT_EQ(fastest.ok, zlib.ok) << member.name;
    EXPECT_EQ(fastest.error, zlib.error) << member.name;
    EXPECT_TRUE(fastest.bytes == zlib.bytes) << member.name;
    // Once the two agree, either result stands for both, so callers check just this one.
    return fastest;
}

// For members that must read well. A refusal is recorded as a failure with its reason, and the
// caller still gets a string to compare.
std::string read(const std::string& archive, const ZipMember& member,
                 uint64_t limit = kMaxArchiveMemberSize) {
    const ZipData data = readBoth(archive, member, limit);
    EXPECT_TRUE(data.ok) << data.error;
    return std::string(data.bytes.begin(), data.bytes.end());
}

// For archives whose directory lists well but whose member must be refused; returns the reason for
// the caller to search. A listing that fails is itself a test failure here, so archives refused as
// a whole are checked through list instead.
std::string errorReading(const std::string& archive, std::size_t index,
                         uint64_t limit = kMaxArchiveMemberSize) {
    const ZipListing listing = list(archive);
    EXPECT_TRUE(listing.ok) << listing.error;
    // Keeps a bad listing from being indexed past its end. The text returned holds none of the
    // reasons the callers look for, so their checks fail too.
    if (!listing.ok || index >= listing.members.size()) {
        return "(no such member)";
    }
    const ZipData data = readBoth(archive, listing.members[index], limit);
    EXPECT_FALSE(data.ok);
    // A refusal must hand over no partial data, even when part of the member had been inflated
    // before the fault showed.
    EXPECT_TRUE(data.bytes.empty());
    return data.error;
}

TEST(ZipArchive, StoredAndDeflatedMembersReadBackExactly) {
    const std::string rom = noisyRom(0x20000).body();
    const std::string zeros(0x40000, '\0');
    const std::string archive = ZipBuilder()
                                    .stored("stored.smc", rom)
                                    .deflated("deflated.sfc", rom)
                                    .deflated("zeros.smc", zeros)
                                    .deflated("empty.smc", "")
                                    .stored("empty-stored.smc", "")
                                    .build();
    const ZipListing listing = list(archive);
    ASSERT_TRUE(listing.ok) << listing.error;
    // ASSERT, since the lines below index the members, and they do so in the order the builder was
    // given them.
    ASSERT_EQ(listing.members.size(), 5u);
    EXPECT_EQ(listing.members[0].method, 0);
    EXPECT_EQ(listing.members[1].method, 8);
    // Shows that the zeros really were compressed: 0x40000 is 262144 bytes, so the member must
    // take fewer than 2621 in the archive.
    EXPECT_LT(listing.members[2].compressedSize, zeros.size() / 100);
    const std::vector<std::string> expected = {rom, rom, zeros, "", ""};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read(archive, listing.members[i]), expected[i]) << listing.members[i].name;
    }
}

// Empty stored blocks before the data, as no compressor writes them but the format allows: a
// few, and so many that the compressed data is far longer than the member, which the reader
// then inflates piece by piece rather than hold it whole.
TEST(ZipArchive, DeflatedDataPaddedWithEmptyBlocksReadsBack) {
    const std::string rom = noisyRom(0x8000).body();
    // One deflate block: a zero byte for "not the last block, stored", then the length 0 and its
    // complement 0xFFFF. The size 5 is passed because the literal begins with a NUL, which would
    // otherwise end the string at once.
    const std::string emptyBlock("\x00\x00\x00\xFF\xFF", 5);
    // 3 blocks add 15 bytes; 20000 add 100000, about three times the 32768 bytes of the ROM
    // itself.
    for (const int blocks : {3, 20000}) {
        ZipMemberPlan member;
        member.name = "Padded.smc";
        for (int i = 0; i < blocks; ++i) {
            member.data += emptyBlock;
        }
        member.data += ZipBuilder::deflateRaw(rom);
        // The data is compressed already, so the builder must not deflate it again; the method 8
        // still tells the reader to inflate it.
        member.deflate = false;
        member.method = 8;
        // Size and CRC describe the inflated ROM, not the padded bytes in member.data, so they
        // have to be given by hand.
        member.size = static_cast<uint32_t>(rom.size());
        member.crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(rom.data()), 0x8000));
        const std::string archive = ZipBuilder().add(member).build();
        EXPECT_EQ(read(archive, list(archive).members.at(0)), rom) << blocks << " blocks";
    }
}

TEST(ZipArchive, RomMembersAreThoseWithAnSnesExtensionOrTheOnlyFile) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> roms;
    };
    const std::vector<Case> cases = {
        {"each extension, any case",
         {"a.smc", "b.SFC", "c.Swc", "d.fIg"},
         {"a.smc", "b.SFC", "c.Swc", "d.fIg"}},
        {"text beside the ROM", {"readme.txt", "Game.smc", "cover.jpg"}, {"Game.smc"}},
        {"the only file, whatever its name", {"Game.bin"}, {"Game.bin"}},
        {"the only file beside a folder", {"roms/", "roms/Game"}, {"roms/Game"}},
        {"two files, neither a ROM", {"Game.bin", "readme.txt"}, {}},
        {"extension-like but not one", {"Game.smcx", "Game.sm", "smc"}, {}},
        {"in a folder", {"roms/Game (E).sfc", "roms/readme.txt"}, {"roms/Game (E).sfc"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        ZipBuilder builder;
        for (const std::string& name : c.names) {
            // A name ending in a slash is how a zip records a folder; it gets no data, and it must
            // not count when the reader asks whether a file is the only one.
            builder.stored(name, name.back() == '/' ? "" : "x");
        }
        const ZipListing listing = list(builder.build());
        ASSERT_TRUE(listing.ok) << c.what << ": " << listing.error;
        std::vector<std::string> roms;
        for (const ZipMember* member : romMembers(listing)) {
            roms.push_back(member->name);
        }
        // Comparing the vectors checks the order as well: the ROMs come out as they stand in the
        // archive.
        EXPECT_EQ(roms, c.roms) << c.what;
    }
}

// Both slashes part folders from the name, as some archives are written with backslashes.
TEST(ZipArchive, MemberFileNameIsThePartAfterItsFolders) {
    ZipMember member;
    for (const auto& [name, fileName] : std::vector<std::pair<std::string, std::string>>{
             {"Game.smc", "Game.smc"}, {"a/b/Game.smc", "Game.smc"}, {"a\\Game.smc", "Game.smc"}}) {
        member.name = name;
        EXPECT_EQ(member.fileName(), fileName);
    }
}

TEST(ZipArchive, NonAsciiNamesBecomeUtf8WhateverTheArchiveUsed) {
    const std::string unicodePath = [] {
        // The Unicode path field: version 1, the CRC of the name beside it, then the UTF-8 name.
        std::string data = "\x01";
        // The CRC ties the field to the 8 bytes of the stored name, so that a field left behind
        // after a renaming can be told from a current one.
        ZipBuilder::put32(
            data, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>("Gr\x81n.smc"), 8)));
        // Differs on purpose from what code page 437 makes of the stored name: there 0x81 is u
        // with diaeresis and the n stays plain, while here the n has a tilde. The expected name
        // can thus come from this field alone.
        data += "Gr\xC3\xBC\xC3\xB1.smc";
        std::string field;
        ZipBuilder::put16(field, 0x7075);
        // 15 here: 1 for the version, 4 for the CRC and 10 for the UTF-8 name. The two bytes of
        // the id and the two of this size are not counted.
        ZipBuilder::put16(field, static_cast<uint16_t>(data.size()));
        return field + data;
    }();
    struct Case {
        const char* what;
        std::string stored;
        bool utf8Flag;
        std::string extra;
        std::string name;
    };
    // The two rows with neither flag nor field differ in their bytes: 0x8E cannot begin a UTF-8
    // character, so that name is read as code page 437, while the other is well-formed UTF-8 and
    // is kept as it is.
    const std::vector<Case> cases = {
        {"UTF-8 flag", "\xE3\x82\xB9\xE3\x83\xBC\xE3\x83\x91\xE3\x83\xBC.smc", true, "",
         "\xE3\x82\xB9\xE3\x83\xBC\xE3\x83\x91\xE3\x83\xBC.smc"},
        {"code page 437", "\x8E\x94rd\xE1.smc", false, "", "\xC3\x84\xC3\xB6rd\xC3\x9F.smc"},
        {"UTF-8 without the flag", "F\xC3\xBC\xC3\x9F.smc", false, "", "F\xC3\xBC\xC3\x9F.smc"},
        {"Unicode path field", "Gr\x81n.smc", false, unicodePath, "Gr\xC3\xBC\xC3\xB1.smc"},
    };
    for (const Case& c : cases) {
        ZipMemberPlan member;
        member.name = c.stored;
        member.utf8Flag = c.utf8Flag;
        member.extra = c.extra;
        member.data = "rom";
        const std::string archive = ZipBuilder().add(member).build();
        const ZipListing listing = list(archive);
        ASSERT_TRUE(listing.ok) << c.what << ": " << listing.error;
        EXPECT_EQ(listing.members.at(0).name, c.name) << c.what;
        EXPECT_EQ(read(archive, listing.members[0]), "rom") << c.what;
        // Lookup goes by the converted name, not the stored bytes, and gives a pointer to the
        // listing's own member rather than to a copy.
        EXPECT_EQ(findZipMember(listing, c.name), &listing.members[0]) << c.what;
    }
}

TEST(ZipArchive, DamagedMembersAreRefusedNamingThem) {
    const std::string rom = noisyRom(0x8000).body();
    const auto crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(rom.data()), 0x8000));
    struct Case {
        const char* what;
        // Changes what the archive records about the member or how its data is packed, never the
        // data itself.
        std::function<void(ZipMemberPlan&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"wrong CRC, deflated", [&](ZipMemberPlan& m) { m.crc = crc ^ 1; }, "does not match its CRC-32"},
        {"wrong CRC, stored", [&](ZipMemberPlan& m) { m.deflate = false, m.crc = crc + 1; },
         "does not match its CRC-32"},
        {"inflates to more than recorded", [](ZipMemberPlan& m) { m.size = 0x7000; },
         "inflates to more than"},
        {"inflates to less than recorded", [](ZipMemberPlan& m) { m.size = 0x9000; },
         "inflates to 32768 bytes"},
        {"stored sizes differ", [](ZipMemberPlan& m) { m.deflate = false, m.size = 0x7FFC; }, "sizes differ"},
        {"deflate data that is not deflate", [](ZipMemberPlan& m) { m.deflate = false, m.method = 8; },
         "damaged"},
        {"encrypted", [](ZipMemberPlan& m) { m.flags = 1; }, "encrypted"},
        {"another method", [](ZipMemberPlan& m) { m.method = 14; }, "compression method 14"},
    };
    for (const Case& c : cases) {
        ZipMemberPlan member;
        // Runs before the name and data are set, so a damage that touched either would be
        // overwritten below.
        c.damage(member);
        member.name = "Game.smc";
        member.data = rom;
        // errorReading also expects the listing to succeed, so these faults must surface when the
        // member is read, not when the directory is.
        const std::string error = errorReading(ZipBuilder().add(member).build(), 0);
        EXPECT_NE(error.find("\"Game.smc\""), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ZipArchive, NothingLargerThanTheLimitIsInflated) {
    // 65537 bytes, one more than the limit of 0x10000 passed below.
    const std::string big(0x10001, 'A');
    // Recorded as larger than the limit: refused before any data is read.
    EXPECT_NE(errorReading(ZipBuilder().deflated("Big.smc", big).build(), 0, 0x10000)
                  .find("more than a compilation"),
              std::string::npos);
    // Exactly at the limit it reads.
    const std::string atLimit = ZipBuilder().deflated("Fits.smc", std::string(0x10000, 'A')).build();
    EXPECT_EQ(read(atLimit, list(atLimit).members.at(0), 0x10000).size(), 0x10000u);
    // A bomb: 64 MiB of zeros that claims to be 1 KiB stops inflating one byte past that.
    ZipMemberPlan bomb;
    bomb.name = "Bomb.smc";
    bomb.data = std::string(64u << 20, '\0');
    bomb.size = 1024;
    const std::string bombArchive = ZipBuilder().add(bomb).build();
    // Makes sure the bomb is one: 64 MiB in under 128 KiB is a ratio above 512 to 1.
    EXPECT_LT(bombArchive.size(), 128u * 1024);
    // No limit is passed, so the default holds, and the reason must name the recorded 1024 bytes
    // instead.
    EXPECT_NE(errorReading(bombArchive, 0).find("inflates to more than its recorded 1024 bytes"),
              std::string::npos);
}

TEST(ZipArchive, EveryCutShortArchiveIsRefused) {
    const std::string archive =
        ZipBuilder().deflated("Game.smc", noisyRom(4096).body()).stored("readme.txt", "hello").build();
    // The whole archive must list, or the refusals below would prove nothing about the cutting.
    ASSERT_TRUE(list(archive).ok);
    // Runs from the empty file to one byte short. The end record is the last thing in the archive,
    // so even the longest cut damages it.
    for (std::size_t length = 0; length < archive.size(); ++length) {
        const ZipListing listing = list(archive.substr(0, length));
        EXPECT_FALSE(listing.ok) << "cut to " << length << " bytes";
        EXPECT_FALSE(listing.error.empty());
    }
    // A directory that still parses but whose member data is gone: the member is refused.
    std::string hollow = archive;
    const ZipListing whole = list(archive);
    // Overwrites the four-byte signature of the local header with as many bytes, so nothing moves
    // and the directory still lists the member.
    hollow.replace(static_cast<std::size_t>(whole.members[0].localHeaderOffset), 4, "XXXX");
    EXPECT_NE(errorReading(hollow, 0).find("local header"), std::string::npos);
}

TEST(ZipArchive, ArchivesThatAreNotWhatTheyClaimAreRefused) {
    const std::string one = ZipBuilder().stored("Game.smc", std::string(100, 'x')).build();
    // Two directory entries for one member's data: the trick behind archives that expand without bound.
    std::string overlapping = one;
    {
        // Counted back from the end: 22 bytes of end record, then the single directory entry of 46
        // fixed bytes and the 8 of "Game.smc".
        const std::size_t directory = one.size() - 22 - (46 + 8);
        const std::string entry = one.substr(directory, 46 + 8);
        // The copy goes right behind the original, so the directory's start stays where the end
        // record says, and both entries point to the same local header.
        overlapping.insert(directory + entry.size(), entry);
        // The end record: two entries, a longer directory.
        const std::size_t end = overlapping.size() - 22;
        // Offsets 8 and 10 hold the entries on this disk and in total; both must say 2, or the
        // counts would contradict the directory.
        overlapping[end + 8] = overlapping[end + 10] = 2;
        // The low byte of the directory's size is enough: 2 * 54 is 108, which fits a char, and
        // the higher bytes are zero already.
        overlapping[end + 12] = static_cast<char>(2 * entry.size());
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no archive at all", std::string(1000, 'x'), "not a zip archive"},
        {"empty file", "", "not a zip archive"},
        {"overlapping members", overlapping, "overlap"},
        {"several disks",
         [&] {
             std::string s = one;
             // Offset 4 of the end record is the number of this disk, counted from 0, so a 1
             // claims an earlier disk.
             s[s.size() - 22 + 4] = 1;
             return s;
         }(),
         "several disks"},
        {"directory past the end",
         [&] {
             std::string s = one;
             // The highest byte of the little-endian directory offset at 16 to 19, which puts the
             // directory at 0x7F000000 or beyond, in an archive of a few hundred bytes.
             s[s.size() - 22 + 19] = '\x7F';
             return s;
         }(),
         "outside the archive"},
    };
    for (const Case& c : cases) {
        const ZipListing listing = list(c.bytes);
        EXPECT_FALSE(listing.ok) << c.what;
        // The reason is checked too, since an archive refused for some other fault would leave the
        // intended check untried.
        EXPECT_NE(listing.error.find(c.reason), std::string::npos) << c.what << ": " << listing.error;
    }
}

TEST(ZipArchive, ExtensionsAreMatchedWithoutRegardToCase) {
    EXPECT_TRUE(hasZipExtension("Game.zip"));
    EXPECT_TRUE(hasZipExtension("GAME.ZiP"));
    // The extension must match whole, needs its dot, and is the last one in the name: "zip" alone
    // has none, and "x.smc.txt" counts as text.
    EXPECT_FALSE(hasZipExtension("Game.zipx"));
    EXPECT_FALSE(hasZipExtension("zip"));
    EXPECT_TRUE(hasRomExtension("x.SMC"));
    EXPECT_FALSE(hasRomExtension("x.smc.txt"));
}

}  // namespace
}  // namespace tolvik
