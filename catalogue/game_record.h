#pragma once
// One game's settings: the 64 bytes that become its game header, plus the shared patch text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvik {

inline constexpr uint32_t FLAG_MODE21 = 0x01;
inline constexpr uint32_t FLAG_PAL = 0x02;
inline constexpr uint32_t FLAG_SRAM = 0x04;
inline constexpr uint32_t FLAG_DIFFERENCE = 0x08;
inline constexpr uint32_t FLAG_16BIT = 0x10;

inline constexpr std::size_t kNameFieldSize = 32;
inline constexpr std::size_t kMaxNameLength = 31;  // bytes, as stored
inline constexpr std::size_t kGameHeaderSize = 64;
// What one game adds to the size estimate besides its ROM: the header and the reference the
// handheld keeps for it. It is 68 whatever a pointer's width is here.
inline constexpr int64_t kRecordCost = 68;

// The header part of a record, in the order and widths of the game header in an image.
struct GameHeaderFields {
    char name[kNameFieldSize];
    int32_t romSize;
    uint32_t crc;
    uint32_t flags;
    uint32_t evenMoreSettings;
    uint32_t autoscrollAddress;
    uint32_t autoscrollAddress2;
    int32_t autoscrollScale;
    int32_t autoscrollOffset;
};

static_assert(offsetof(GameHeaderFields, name) == 0);
static_assert(offsetof(GameHeaderFields, romSize) == 32);
static_assert(offsetof(GameHeaderFields, crc) == 36);
static_assert(offsetof(GameHeaderFields, flags) == 40);
static_assert(offsetof(GameHeaderFields, evenMoreSettings) == 44);
static_assert(offsetof(GameHeaderFields, autoscrollAddress) == 48);
static_assert(offsetof(GameHeaderFields, autoscrollAddress2) == 52);
static_assert(offsetof(GameHeaderFields, autoscrollScale) == 56);
static_assert(offsetof(GameHeaderFields, autoscrollOffset) == 60);
static_assert(sizeof(GameHeaderFields) == kGameHeaderSize);

// A patch text is loaded once from the database and then shared by every record copied from
// that line. The build upper-cases it in place, and every holder sees the change.
using PatchText = std::shared_ptr<std::string>;

struct GameRecord : GameHeaderFields {
    PatchText patchText;

    GameRecord() : GameHeaderFields{} {}

    // The name up to its terminator.
    std::string_view nameView() const;
    // Stores at most 31 bytes of `text` (up to a NUL in it), UTF-8 cut between characters, and
    // clears every byte after the terminator, so equal names give equal headers.
    void setName(std::string_view text);
    // flags >> 16: the "More settings" value.
    uint32_t moreSettings() const { return flags >> 16; }
};

// What a ROM's internal header said of the size rule's copier header.
enum class HeaderEvidence : uint8_t {
    Confirmed,  // a valid internal header follows the size rule's choice
    Overruled,  // none there, but one follows the other choice, which was taken
    Missing,    // none follows either choice: the size rule stands, the file is doubtful
};

// Which member of a zip archive a ROM is: its place in the archive's central directory, and its
// name there ('/' between folders), which must still match when the member is read again.
struct ArchiveMemberRef {
    std::size_t index = 0;
    std::string name;
};

// A patch file applied to a row's ROM as it is read: the row's game is the patched body. It is
// made again from the ROM and the patch each time the ROM is read, and must come out the same.
struct RomPatch {
    std::string path;                        // the patch file, or the zip archive that holds it
    std::optional<ArchiveMemberRef> member;  // which member of that archive the patch is
    std::string fileName;                    // its own name, no folders: a new game's name comes from it
    std::string shown;                       // as messages and listings name it
    std::string format;                      // "BPS", "UPS" or "IPS"
    bool given = false;                      // given with the ROM, not found beside it
    int32_t romHeaderSize = 0;               // the copier header of the ROM file it is applied to
    uint32_t sourceCrc = 0;                  // the ROM body's CRC, unpatched
    uint32_t targetCrc = 0;                  // the patched body's: the game's
    std::string note;                        // the patch and how it was applied
};

// The data behind one row of the ROM list.
struct RomEntry {
    // Shared by every entry of one Add or one drop; never changed once made. For a ROM in a zip
    // archive: the archive's path, with `member` saying which of its files the ROM is.
    std::shared_ptr<const std::string> directory;
    // The file's name; for a member, its name in the archive with the native separators.
    std::string fileName;
    std::optional<ArchiveMemberRef> member;
    int32_t headerSize = 0;  // 0 or 512: where the body starts in the file
    HeaderEvidence headerEvidence = HeaderEvidence::Confirmed;
    // The rounded size minus headerSize. A ROM of 2 GiB or more does not fit the header's romSize
    // (which then holds the largest value it can), so the list counts and shows this one.
    int64_t bodySize = 0;
    GameRecord record;
    // Set when the game is a patched body: headerSize is then 0, as the body the reader makes has
    // none, and the sizes and the record are the patched body's.
    std::shared_ptr<const RomPatch> patch;
    // A patch found beside the ROM that could not be used, and why; or which of several was used.
    std::string patchNote;
};

// A ROM's path: its directory, the native separator and its name. For a member of an archive this
// is the text the settings file keeps for it, never a path to open.
std::string romPath(const RomEntry& entry);

// A row's text: '*' when the record has patch text, else a blank; then a blank and the name.
std::string makeRowText(const GameRecord& record);

}  // namespace tolvik
