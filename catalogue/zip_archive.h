#pragma once
// Reading ROMs out of zip archives, the way collections are usually kept: one game per archive.
// The reader works on any source of bytes with random access (a buffer, an open file), reads
// only what the central directory points at, and trusts none of it: every offset and length is
// checked against the archive's size, a member's data must inflate to exactly its recorded size
// and CRC-32, and nothing larger than a compilation image can hold is ever inflated.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// No ROM can be larger than the image it goes into.
inline constexpr uint64_t kMaxArchiveMemberSize = 0x2000000;

// Random access to the archive's bytes.
class ArchiveSource {
  public:
    virtual ~ArchiveSource() = default;
    virtual uint64_t size() const = 0;
    // Exactly `length` bytes from `offset`, or false.
    virtual bool readAt(uint64_t offset, void* buffer, std::size_t length) const = 0;
};

// An archive held in memory.
class BufferSource final : public ArchiveSource {
  public:
    explicit BufferSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    explicit BufferSource(std::string_view bytes)
        : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}
    uint64_t size() const override { return bytes_.size(); }
    bool readAt(uint64_t offset, void* buffer, std::size_t length) const override;

  private:
    std::span<const uint8_t> bytes_;
};

struct ZipMember {
    std::string name;  // UTF-8, with '/' between folders as the archive stores it
    uint16_t flags = 0;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;

    bool isFolder() const { return !name.empty() && name.back() == '/'; }
    // The part after the last folder: what the game's name is made from.
    std::string_view fileName() const;
};

struct ZipListing {
    bool ok = false;
    std::string error;  // why the archive was refused, when !ok
    std::vector<ZipMember> members;
};

// The central directory. Refused: no end record (not an archive, or cut short), archives spread
// over several disks, a directory that runs outside the archive or is malformed, and members
// whose data ranges overlap (the trick by which a small archive claims terabytes).
ZipListing listZipMembers(const ArchiveSource& source);

struct ZipData {
    bool ok = false;
    std::string error;  // why the member could not be read, when !ok
    std::vector<uint8_t> bytes;
};

// How a deflated member is inflated. Fastest: in one call, with its compressed data read whole,
// where the build has libdeflate and the member's compressed size is one a compressor makes (at
// most a little over its size); zlib's streaming decoder otherwise, and whenever that does not
// give the recorded size and CRC-32, so that a refusal says what zlib finds. Zlib: the streaming
// decoder alone. Libdeflate reads a few damaged streams that zlib refuses; what it reads still
// has to match the recorded size and CRC-32.
enum class ZipInflater { Fastest, Zlib };

// Why the member cannot be read, as far as its directory entry tells without reading anything:
// encrypted, an unknown method, a recorded size over `limit`. Empty when it may be read.
std::string zipMemberProblem(const ZipMember& member, uint64_t limit = kMaxArchiveMemberSize);

// One member's data, stored or deflated, checked against its recorded size and CRC-32.
// Refused before anything is inflated when the recorded size exceeds `limit`, and inflation
// stops one byte past the recorded size, so no archive makes this allocate or inflate more.
// Whichever the inflater, what is read is the same, and so is the message of a refusal.
ZipData readZipMember(const ArchiveSource& source, const ZipMember& member,
                      uint64_t limit = kMaxArchiveMemberSize, ZipInflater inflater = ZipInflater::Fastest);

// True for the SNES ROM extensions, in any case: .smc, .sfc, .swc, .fig.
bool hasRomExtension(std::string_view fileName);
// The members that are ROMs: those with a ROM extension, or else the archive's only file.
std::vector<const ZipMember*> romMembers(const ZipListing& listing);
// The member stored under `name`; '\\' in `name` also matches '/', as paths on Windows join it.
const ZipMember* findZipMember(const ZipListing& listing, std::string_view name);

// True for a file name ending in ".zip", in any case.
bool hasZipExtension(std::string_view fileName);

}  // namespace tolvik
