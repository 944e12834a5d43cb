/*
 * Lists the members of a zip archive and reads single ones through an ArchiveSource.
 * listZipMembers finds the end record, loads the whole central directory and turns its entries
 * into ZipMembers; romMembers and findZipMember pick from that list, and readZipMember takes one
 * member, finds its data through its local header, copies or inflates it and checks the CRC-32.
 * Damage is reported as an error text in the result. Offsets and sizes from the archive are
 * compared by subtraction after a bounds test, since adding them could wrap.
 */
#include "catalogue/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "catalogue/crc32.h"
#include "catalogue/inflate_whole.h"
#include "catalogue/little_endian.h"
#include "platform/utf8_text.h"

namespace tolvik {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;

// These are the fixed parts only; names, extra fields and comments follow them with lengths of
// their own. The end record's comment length is a 16-bit field, so that record starts at most 22 +
// 65535 = 65557 bytes before the end of the file.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentLength = 0xFFFF;
// A directory of 65535 members with long names stays far below this; more is no ROM collection.
constexpr uint64_t kMaxCentralDirectorySize = 64u << 20;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraUnicodePath = 0x7075;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Code page 437, the encoding of names without the UTF-8 flag, from 0x80 on.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes three bytes at most, so `c` must be below 0x10000, which every entry of kCp437High is.
// 0x00C7 becomes C3 87, and 0x2310 becomes E2 8C 90.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp437ToUtf8(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        // Plain char may be signed; without the cast, bytes from 0x80 on could turn negative and
        // miss the table.
        const auto byte = static_cast<uint8_t>(c);
        appendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{kCp437High[byte - 0x80]});
    }
    return out;
}

// Fields of the extra block: header id and its data.
template <typename Visit>
void forEachExtraField(std::span<const uint8_t> extra, Visit visit) {
    // `at` never passes the end of the block, so the subtractions below can't wrap. A field that
    // claims more data than is left ends the walk quietly; the fields before it have been visited
    // by then.
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const uint16_t id = readLe16(extra.data() + at);
        const uint16_t length = readLe16(extra.data() + at + 2);
        at += 4;
        if (extra.size() - at < length) {
            return;
        }
        visit(id, extra.subspan(at, length));
        at += length;
    }
}

// The flag says UTF-8; without it the name is code page 437 by the format, but many tools write
// their own UTF-8 without saying so, or put it in a Unicode path field beside the old name.
std::string decodeName(std::string_view raw, uint16_t flags, std::span<const uint8_t> extra) {
    if (flags & kFlagUtf8Names) {
        return std::string(raw);
    }
    std::string unicode;
    forEachExtraField(extra, [&](uint16_t id, std::span<const uint8_t> data) {
        // The field holds a version byte of 1, the CRC-32 of the plain name, then the UTF-8 name.
        // The CRC ties the two together: if a tool renamed the entry but left the field alone, the
        // sums differ and the old name in it is ignored.
        if (id == kExtraUnicodePath && data.size() >= 5 && data[0] == 1 &&
            readLe32(data.data() + 1) == crc32Update(0, raw.data(), raw.size())) {
            unicode.assign(reinterpret_cast<const char*>(data.data() + 5), data.size() - 5);
        }
    });
    if (!unicode.empty() && isWellFormedUtf8(unicode)) {
        return unicode;
    }
    // A lone 0x81 is not UTF-8, so it goes through the table and becomes U+00FC. Plain ASCII comes
    // out the same either way.
    return isWellFormedUtf8(raw) ? std::string(raw) : cp437ToUtf8(raw);
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// A refused listing carries the message and no members, even when some entries had already been
// read.
ZipListing refuse(std::string message) {
    ZipListing listing;
    listing.error = std::move(message);
    return listing;
}

// The fields are 64 bits wide because a zip64 record may replace the 16- and 32-bit values. After
// findCentralDirectory succeeds, the range lies inside the archive and `size` is within the cap;
// `entries` is still unchecked against `size`, which listZipMembers does.
struct CentralDirectory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t entries = 0;
};

// Where the central directory is, from the end record (and its zip64 form where one is needed).
bool findCentralDirectory(const ArchiveSource& source, CentralDirectory& directory, std::string& error) {
    const uint64_t size = source.size();
    if (size < kEndRecordSize) {
        error = "not a zip archive, or cut short (no end of central directory)";
        return false;
    }
    // One read covers every place the end record can start, however long its comment is.
    const auto tailLength =
        static_cast<std::size_t>(std::min<uint64_t>(size, kEndRecordSize + kMaxCommentLength));
    std::vector<uint8_t> tail(tailLength);
    const uint64_t tailStart = size - tailLength;
    if (!source.readAt(tailStart, tail.data(), tail.size())) {
        error = "can't read the end of the archive";
        return false;
    }
    // The last end record whose comment fits in the file.
    std::size_t at = tailLength - kEndRecordSize + 1;
    // `at` starts one past the last candidate because the loop lowers it before use: in a 100-byte
    // file it starts at 79 and the first position tried is 78, where a record without a comment
    // would be.
    const uint8_t* end = nullptr;
    while (at-- > 0) {
        // The signature may turn up by chance inside a comment, so the comment length must fit as
        // well. A shorter comment than the space left is accepted, which allows for extra bytes
        // after the archive.
        if (readLe32(tail.data() + at) == kEndSignature &&
            readLe16(tail.data() + at + 20) <= tailLength - at - kEndRecordSize) {
            end = tail.data() + at;
            break;
        }
    }
    if (!end) {
        error = "not a zip archive, or cut short (no end of central directory)";
        return false;
    }
    const uint64_t endOffset = tailStart + static_cast<uint64_t>(end - tail.data());
    // This disk's number, the disk where the directory starts, and the entry count on this disk
    // against the total: a single-file archive has 0, 0 and two equal counts.
    if (readLe16(end + 4) != 0 || readLe16(end + 6) != 0 || readLe16(end + 8) != readLe16(end + 10)) {
        error = "archives spread over several disks are not supported";
        return false;
    }
    directory.entries = readLe16(end + 10);
    directory.size = readLe32(end + 12);
    directory.offset = readLe32(end + 16);

    // One value of all ones is enough to look for the zip64 records. If they are there, all three
    // values are taken from them, not just the marked ones.
    if (directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF) {
        // Without the zip64 records, values that merely look like their markers stand as they are.
        uint8_t locator[kZip64LocatorSize];
        uint8_t record[kZip64EndRecordSize];
        // The locator stands directly before the end record and gives the offset of the zip64
        // record. Once a locator is found, a bad record is an error and not a reason to fall back
        // to the 32-bit values.
        if (endOffset >= kZip64LocatorSize &&
            source.readAt(endOffset - kZip64LocatorSize, locator, sizeof locator) &&
            readLe32(locator) == kZip64LocatorSignature) {
            const uint64_t recordOffset = readLe64(locator + 8);
            if (recordOffset > size || size - recordOffset < kZip64EndRecordSize ||
                !source.readAt(recordOffset, record, sizeof record) ||
                readLe32(record) != kZip64EndSignature) {
                error = "the zip64 end of central directory is damaged";
                return false;
            }
            if (readLe32(record + 16) != 0 || readLe32(record + 20) != 0 ||
                readLe64(record + 24) != readLe64(record + 32)) {
                error = "archives spread over several disks are not supported";
                return false;
            }
            directory.entries = readLe64(record + 32);
            directory.size = readLe64(record + 40);
            directory.offset = readLe64(record + 48);
        }
    }
    // An offset near 2^64 plus the size could wrap to a small number and pass, so the two are not
    // added.
    if (directory.offset > size || size - directory.offset < directory.size) {
        error = "the central directory lies outside the archive (cut short?)";
        return false;
    }
    // Tested here because listZipMembers allocates this many bytes next.
    if (directory.size > kMaxCentralDirectorySize) {
        error = "the central directory is too large";
        return false;
    }
    return true;
}

// The zip64 extra field holds, in this order, only the values whose 32-bit fields are all ones.
bool applyZip64(ZipMember& member, std::span<const uint8_t> extra, bool sizeMarked, bool compressedMarked,
                bool offsetMarked) {
    // Returns true only if a zip64 field was found and held every marked value. `found` makes the
    // first such field count and later ones be skipped.
    bool ok = true;
    bool found = false;
    forEachExtraField(extra, [&](uint16_t id, std::span<const uint8_t> data) {
        if (id != kExtraZip64 || found) {
            return;
        }
        found = true;
        std::size_t at = 0;
        // With size and offset marked but not the compressed size, the size is read from byte 0
        // and the offset from byte 8, as unmarked values take no room.
        for (auto [marked, field] :
             {std::pair{sizeMarked, &member.size}, std::pair{compressedMarked, &member.compressedSize},
              std::pair{offsetMarked, &member.localHeaderOffset}}) {
            if (!marked) {
                continue;
            }
            if (data.size() - at < 8) {
                ok = false;
                return;
            }
            *field = readLe64(data.data() + at);
            at += 8;
        }
    });
    return ok && found;
}

// Takes the members by value, since sorting the caller's list would lose the directory's order.
// Refusing overlaps means that the compressed data of all members together can't be larger than
// the archive. An empty list has no overlap.
bool dataRangesOverlap(std::vector<ZipMember> members, uint64_t directoryOffset) {
    std::sort(members.begin(), members.end(), [](const ZipMember& a, const ZipMember& b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    });
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The last member in file order must end before the central directory. For the others,
        // take a header at 0 with 100 compressed bytes: the next may start at 130, but not at 129.
        // Two entries with the same offset leave a gap of 0 and count as overlapping.
        const uint64_t limit = i + 1 < members.size() ? members[i + 1].localHeaderOffset : directoryOffset;
        const uint64_t start = members[i].localHeaderOffset;
        // The local header's name and extra field are not counted: this is a lower bound.
        if (start > limit || limit - start < kLocalHeaderSize ||
            limit - start - kLocalHeaderSize < members[i].compressedSize) {
            return true;
        }
    }
    return false;
}

// Inflates in 64 KiB pieces of input, so that the compressed data is never held whole, and names
// the reason in `error` when it fails. The CRC-32 is not checked here; readZipMember does that
// afterwards.
bool inflateInto(const ArchiveSource& source, uint64_t dataStart, const ZipMember& member,
                 std::vector<uint8_t>& out, std::string& error) {
    z_stream stream{};
    // A negative window size selects raw deflate: zip members have no zlib header or trailer, and
    // with the usual positive value zlib would reject them.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        error = "can't start inflating " + quoted(member.name);
        return false;
    }
    // One byte of room past the recorded size shows data that runs on; inflation stops there.
    out.resize(static_cast<std::size_t>(member.size) + 1);
    // The spare byte also keeps avail_out above 0 when the data has exactly its recorded size, so
    // the loop can go on to read the end marker even if that comes in a later chunk. zlib counts
    // the room in a uInt; the limit in readZipMember bounds the recorded size.
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());

    std::array<uint8_t, 65536> chunk;
    uint64_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK && stream.avail_out != 0) {
        // The chunk is refilled only once zlib has used all of it, as next_in points into it.
        if (stream.avail_in == 0) {
            const auto length =
                static_cast<std::size_t>(std::min<uint64_t>(chunk.size(), member.compressedSize - consumed));
            // The input ran out before the stream ended. The status is still Z_OK then, and the
            // check for Z_STREAM_END below reports the data as cut short; a deflated member with
            // no compressed bytes ends here too.
            if (length == 0) {
                break;
            }
            if (!source.readAt(dataStart + consumed, chunk.data(), length)) {
                inflateEnd(&stream);
                error = "can't read the data of " + quoted(member.name);
                return false;
            }
            consumed += length;
            stream.next_in = chunk.data();
            stream.avail_in = static_cast<uInt>(length);
        }
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    // Must come before the status check: when the room fills up, the status is usually still Z_OK,
    // and data that runs on would be reported as cut short. For a recorded size of 100 the buffer
    // has 101 bytes, and 101 produced means too long.
    if (produced > member.size) {
        error = quoted(member.name) + " inflates to more than its recorded " + std::to_string(member.size) +
                " bytes (damaged archive)";
        return false;
    }
    if (status != Z_STREAM_END) {
        error = quoted(member.name) + "'s compressed data is damaged or cut short";
        return false;
    }
    if (produced != member.size) {
        error = quoted(member.name) + " inflates to " + std::to_string(produced) +
                " bytes, not its recorded " + std::to_string(member.size) + " (damaged archive)";
        return false;
    }
    // Drops the spare byte, so the result has exactly the recorded size.
    out.resize(static_cast<std::size_t>(produced));
    return true;
}

// The deflate stream of a member as compressors make it: at most an eighth longer than its data
// (the fixed codes take 9 bits for half the byte values; stored blocks add 5 bytes in 65,535).
// A longer one (padded with empty blocks, say) is inflated piece by piece, so that no member makes
// the reader hold much more than twice its recorded size.
bool compressedSizeIsPlausible(const ZipMember& member) {
    // For 8000 bytes of data, up to 8000 + 1000 + 1024 = 10024 compressed bytes pass. The fixed
    // 1024 leaves room for the overhead of very small members.
    return member.compressedSize <= member.size + member.size / 8 + 1024;
}

// The whole compressed data in memory and one call of the whole-buffer decoder; false (with
// `out` left for the streaming decoder) when that cannot be done or does not give the recorded
// size exactly.
bool inflateWholeInto(const ArchiveSource& source, uint64_t dataStart, const ZipMember& member,
                      std::vector<uint8_t>& out) {
    if (!detail::inflateWholeAvailable() || !compressedSizeIsPlausible(member)) {
        return false;
    }
    // Not cleared first: every byte is read into it (plain new[] rather than
    // make_unique_for_overwrite, which emscripten's libc++ lacks).
    const auto compressedSize = static_cast<std::size_t>(member.compressedSize);
    const std::unique_ptr<uint8_t[]> compressed(new uint8_t[compressedSize]);
    // No error text is set here: after a false result the caller runs inflateInto, which reads the
    // data again and reports what is wrong.
    if (!source.readAt(dataStart, compressed.get(), compressedSize)) {
        return false;
    }
    // One byte of room past the recorded size, as for the streaming decoder: data that runs on
    // does not fit and fails.
    out.resize(static_cast<std::size_t>(member.size) + 1);
    std::size_t produced = 0;
    if (!detail::inflateWhole({compressed.get(), compressedSize}, out, produced) || produced != member.size) {
        return false;
    }
    out.resize(produced);
    return true;
}

}  // namespace

// Reads all of `length` or nothing. Reading 0 bytes exactly at the end succeeds.
bool BufferSource::readAt(uint64_t offset, void* buffer, std::size_t length) const {
    if (offset > bytes_.size() || bytes_.size() - offset < length) {
        return false;
    }
    // An empty buffer may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (length != 0) {
        std::memcpy(buffer, bytes_.data() + offset, length);
    }
    return true;
}

// Both separators count, since some tools write backslashes. "a/b.sfc" gives "b.sfc", and a name
// ending in a slash gives an empty view. The view points into `name`, so it is valid only while
// the member lives unchanged.
std::string_view ZipMember::fileName() const {
    const std::string_view whole = name;
    const std::size_t slash = whole.find_last_of("/\\");
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

// All or nothing: one damaged entry refuses the whole archive, and `ok` is set only after every
// entry and the overlap check have passed. Only the directory is read; local headers and data wait
// for readZipMember.
ZipListing listZipMembers(const ArchiveSource& source) {
    CentralDirectory directory;
    std::string error;
    if (!findCentralDirectory(source, directory, error)) {
        return refuse(error);
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(directory.size));
    if (!source.readAt(directory.offset, bytes.data(), bytes.size())) {
        return refuse("can't read the central directory");
    }
    // Each entry takes 46 bytes or more, so the count cannot make this loop or the list long.
    if (directory.entries > bytes.size() / kCentralHeaderSize) {
        return refuse("the central directory is cut short");
    }
    ZipListing listing;
    listing.members.reserve(static_cast<std::size_t>(directory.entries));
    std::size_t at = 0;
    for (uint64_t index = 0; index < directory.entries; ++index) {
        if (bytes.size() - at < kCentralHeaderSize || readLe32(bytes.data() + at) != kCentralSignature) {
            return refuse("the central directory is damaged");
        }
        const uint8_t* header = bytes.data() + at;
        const std::size_t nameLength = readLe16(header + 28);
        const std::size_t extraLength = readLe16(header + 30);
        const std::size_t commentLength = readLe16(header + 32);
        // Three 16-bit lengths add up to 196605 at most, so the sum can't overflow. The check
        // comes before any view of the name or the extra block is made.
        if (bytes.size() - at - kCentralHeaderSize < nameLength + extraLength + commentLength) {
            return refuse("the central directory is damaged");
        }
        ZipMember member;
        member.flags = readLe16(header + 8);
        member.method = readLe16(header + 10);
        member.crc = readLe32(header + 16);
        member.compressedSize = readLe32(header + 20);
        member.size = readLe32(header + 24);
        member.localHeaderOffset = readLe32(header + 42);
        const std::string_view rawName(reinterpret_cast<const char*>(header + kCentralHeaderSize),
                                       nameLength);
        const std::span<const uint8_t> extra(header + kCentralHeaderSize + nameLength, extraLength);
        // Noted before applyZip64 overwrites the fields, because the marks decide which values its
        // field holds. Unlike in the end record, a mark without a zip64 field is an error here.
        const bool sizeMarked = member.size == 0xFFFFFFFF;
        const bool compressedMarked = member.compressedSize == 0xFFFFFFFF;
        const bool offsetMarked = member.localHeaderOffset == 0xFFFFFFFF;
        if ((sizeMarked || compressedMarked || offsetMarked) &&
            !applyZip64(member, extra, sizeMarked, compressedMarked, offsetMarked)) {
            return refuse("the central directory is damaged (zip64 field of " + quoted(rawName) + ")");
        }
        // `rawName` points into `bytes`, which goes away on return; decodeName makes a string of
        // its own. The zip64 error above quotes the raw name, as nothing is decoded at that point.
        member.name = decodeName(rawName, member.flags, extra);
        listing.members.push_back(std::move(member));
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    // Needs the complete list, because a member's neighbour in the file may be anywhere in the
    // directory.
    if (dataRangesOverlap(listing.members, directory.offset)) {
        return refuse("members overlap or run past the central directory (damaged archive)");
    }
    listing.ok = true;
    return listing;
}

// An empty text means the member can be tried. It works from the directory entry alone, so a
// caller can tell without reading any data. A size equal to `limit` still passes.
std::string zipMemberProblem(const ZipMember& member, uint64_t limit) {
    if (member.flags & kFlagEncrypted) {
        return quoted(member.name) + " is encrypted";
    }
    if (member.method != kMethodStored && member.method != kMethodDeflated) {
        return quoted(member.name) + " uses compression method " + std::to_string(member.method) +
               "; only stored and deflated members can be read";
    }
    if (member.size > limit) {
        return quoted(member.name) + " is " + std::to_string(member.size) +
               " bytes, more than a compilation image can hold";
    }
    return {};
}

ZipData readZipMember(const ArchiveSource& source, const ZipMember& member, uint64_t limit,
                      ZipInflater inflater) {
    ZipData data;
    // Comes before any allocation, so the recorded size that the buffers below are made from is at
    // most `limit`.
    data.error = zipMemberProblem(member, limit);
    if (!data.error.empty()) {
        return data;
    }
    uint8_t local[kLocalHeaderSize];
    const uint64_t archiveSize = source.size();
    if (!source.readAt(member.localHeaderOffset, local, sizeof local) || readLe32(local) != kLocalSignature) {
        data.error = quoted(member.name) + "'s local header is missing or damaged";
        return data;
    }
    // The name and extra lengths come from the local header, as they may differ from those in the
    // central directory. A header at 1000 with a 12-byte name and no extra field puts the data at
    // 1042.
    const uint64_t dataStart =
        member.localHeaderOffset + kLocalHeaderSize + readLe16(local + 26) + readLe16(local + 28);
    if (dataStart > archiveSize || archiveSize - dataStart < member.compressedSize) {
        data.error = quoted(member.name) + "'s data runs past the end of the archive (cut short?)";
        return data;
    }
    // The buffers grow with sizes the archive states, so running out of memory is turned into an
    // ordinary failed result for this member.
    try {
        // Stored data is read straight into place. For deflated data the whole-buffer decoder
        // counts only if its output also matches the CRC-32; otherwise inflateInto starts again
        // from the beginning and overwrites what it left.
        if (member.method == kMethodStored) {
            // Stored data is a plain copy, so one size must equal the other.
            if (member.compressedSize != member.size) {
                data.error =
                    quoted(member.name) + " is stored, but its two recorded sizes differ (damaged archive)";
                return data;
            }
            data.bytes.resize(static_cast<std::size_t>(member.size));
            if (!source.readAt(dataStart, data.bytes.data(), data.bytes.size())) {
                data.error = "can't read the data of " + quoted(member.name);
                return data;
            }
        } else if (inflater == ZipInflater::Fastest &&
                   inflateWholeInto(source, dataStart, member, data.bytes) &&
                   crc32Update(0, data.bytes.data(), data.bytes.size()) == member.crc) {
            // The CRC-32 was compared in the condition, so returning here saves a second pass over
            // the data.
            data.ok = true;
            return data;
        } else if (!inflateInto(source, dataStart, member, data.bytes, data.error)) {
            // Whatever the whole-buffer decoder made of it, the streaming one says why it fails:
            // the two do not always agree where a stream is damaged.
            data.bytes.clear();
            return data;
        }
    } catch (const std::bad_alloc&) {
        data.bytes = {};
        data.error = "not enough memory to read " + quoted(member.name);
        return data;
    }
    // Reached by stored members and by those from the streaming decoder. The bytes are dropped on
    // a mismatch, so a failed result holds no damaged data.
    if (crc32Update(0, data.bytes.data(), data.bytes.size()) != member.crc) {
        data.bytes.clear();
        data.error = quoted(member.name) + "'s data does not match its CRC-32 (damaged archive)";
        return data;
    }
    data.ok = true;
    return data;
}

// The last dot must have exactly three characters after it: "GAME.SFC" passes, with 8 - 4 = 4,
// while "game.sfc.gz" leaves 3 and fails.
bool hasRomExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.size() - dot != 4) {
        return false;
    }
    char extension[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = fileName[dot + 1 + i];
        // Only A to Z are lowered, which keeps the result independent of the locale.
        extension[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view lower(extension, 3);
    return lower == "smc" || lower == "sfc" || lower == "swc" || lower == "fig";
}

bool hasZipExtension(std::string_view fileName) {
    if (fileName.size() < 4) {
        return false;
    }
    const std::string_view tail = fileName.substr(fileName.size() - 4);
    // Setting bit 0x20 lowers a letter: 'Z' is 0x5A and becomes 0x7A. No bytes but the two cases
    // of each letter give these values.
    return tail[0] == '.' && (tail[1] | 0x20) == 'z' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'p';
}

// The pointers lead into listing.members, so the listing must outlive them and its list must not
// change. Order is that of the directory.
std::vector<const ZipMember*> romMembers(const ZipListing& listing) {
    std::vector<const ZipMember*> roms;
    std::vector<const ZipMember*> files;
    for (const ZipMember& member : listing.members) {
        if (member.isFolder()) {
            continue;
        }
        files.push_back(&member);
        if (hasRomExtension(member.fileName())) {
            roms.push_back(&member);
        }
    }
    // A single file is taken whatever its extension. With two or more files and no ROM extension
    // among them, the result stays empty.
    if (roms.empty() && files.size() == 1) {
        roms = files;
    }
    return roms;
}

// Gives null when nothing matches and the first of several equal names. The pointer leads into the
// listing, as with romMembers.
const ZipMember* findZipMember(const ZipListing& listing, std::string_view name) {
    for (const ZipMember& member : listing.members) {
        if (member.name == name) {
            return &member;
        }
    }
    // Runs only after no exact match was found, so an exact name always wins. A backslash in the
    // wanted name then matches a slash in the member's, so "roms\x.sfc" finds "roms/x.sfc", but
    // not the other way round.
    for (const ZipMember& member : listing.members) {
        // The sizes must be equal first: this form of std::equal takes no end for the second range
        // and would read past a shorter name.
        if (member.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), member.name.begin(),
                       [](char a, char b) { return a == b || (a == '\\' && b == '/'); })) {
            return &member;
        }
    }
    return nullptr;
}

}  // namespace tolvik
