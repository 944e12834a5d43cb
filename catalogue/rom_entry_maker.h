#pragma once
// Turning one ROM file into a list entry, as adding it to the list does, without the window.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "platform/file_system.h"

namespace tolvik {

struct MadeEntry {
    RomEntry entry;
    int64_t roundedSize = 0;  // what the size estimate grows by, besides kRecordCost
    bool known = false;       // the database held the game
};

// A new game's name from its file name: cut to 31 bytes between characters, cut at the last '.', '_' to blank
// from the second character on, one trailing blank removed.
std::string deriveGameName(std::string_view fileName);

// Opens directory/fileName, inspects it, and gives the entry: a known game's record copied whole
// (patch text shared), or a new one with detected flags and the derived name, which is then stored
// in the database. No value (and nothing stored) when the file cannot be opened. The file is read
// once. The path may reach into a zip archive (ARCHIVE/MEMBER); a member that cannot be read is
// refused, and `refusal`, when given, gets the reason with the archive's path.
std::optional<MadeEntry> makeRomEntry(GameDatabase& database, std::shared_ptr<const std::string> directory,
                                      const std::string& fileName, std::string* refusal = nullptr);

struct MadeEntries {
    std::vector<MadeEntry> entries;
    std::vector<std::string> refusals;  // archives or members that could not be read, and why
};

// What adding directory/fileName to the list gives: the entry of a ROM file, or for a zip archive
// one entry per ROM in it (the members with an SNES extension, or its only file), each with the
// archive's path as its directory and the member's name as its file name.
MadeEntries makeRomEntries(GameDatabase& database, const std::shared_ptr<const std::string>& directory,
                           const std::string& fileName);

// The rows adding directory/fileName gives, as makeRomEntries finds them, for a build that makes
// each entry only once its ROM is read for the image: each row's directory and file name, its size
// and the refusals. Archive members are read to be checked, and their bytes kept for the entry and
// the block. A ROM file is opened to be measured, so that its block needs no second open: with
// `keepOpen` it stays open for the block to read; else, while the list has `room` for it (the
// bytes left under the size limit, the row's kRecordCost counted), it is read now and its bytes
// kept.
struct PlannedRow {
    RomEntry entry;           // directory and file name only
    int64_t roundedSize = 0;  // as MadeEntry's
    bool held = false;        // `bytes` is the ROM, as read
    std::vector<uint8_t> bytes;
    InputFile open;  // the ROM file, kept open, and its size as measured
    uint64_t openSize = 0;
    std::optional<FileIdentity> file;  // the ROM file's, when it is one (not an archive member)
};
struct PlannedRows {
    std::vector<PlannedRow> rows;
    std::vector<std::string> refusals;
};
PlannedRows planRomEntries(const std::shared_ptr<const std::string>& directory, const std::string& fileName,
                           int64_t room = 0, bool keepOpen = false);

// A planned row's entry from its ROM's bytes, as makeRomEntry makes it from the file.
MadeEntry makeRomEntryFrom(GameDatabase& database, const RomEntry& row, std::span<const uint8_t> rom);

// Doubts about a file, as short fixed texts. A doubtful file is still added as decided.
inline constexpr std::string_view kNoteHeaderOverruled = "header by internal header, not by size";
inline constexpr std::string_view kNoteNoInternalHeader = "no valid internal header";
std::vector<std::string_view> entryNotes(const RomEntry& entry);

}  // namespace tolvik
