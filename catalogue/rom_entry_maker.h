#pragma once
// Turning one inspected ROM into a list entry, as adding it to the list does, without the window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "catalogue/rom_identification.h"

namespace tolvik {

struct MadeEntry {
    RomEntry entry;
    int64_t roundedSize = 0;  // what the size estimate grows by, besides kRecordCost
    bool known = false;       // the database held the game
};

// A new game's name from its file name: cut to 31 bytes between characters, cut at the last '.', '_' to blank
// from the second character on, one trailing blank removed.
std::string deriveGameName(std::string_view fileName);

// The entry of a ROM as inspected: a known game's record copied whole (patch text shared), or a
// new one with detected flags and the name derived from the file's own name (after the last
// separator or '/'), which is then stored in the database. A new patched game takes its name from
// `nameFrom`, the patch file's name, when given.
MadeEntry entryFromInspection(GameDatabase& database, std::shared_ptr<const std::string> directory,
                              const std::string& fileName, const RomInspection& inspection,
                              std::string_view nameFrom = {});

// Opens directory/fileName, a plain ROM file, inspects it, and gives its entry. No value (and
// nothing stored) when the file cannot be opened. The file is read once.
std::optional<MadeEntry> makeRomEntry(GameDatabase& database, std::shared_ptr<const std::string> directory,
                                      const std::string& fileName);

// Doubts about a file, as short fixed texts, then what its patch file did. A doubtful file is
// still added as decided. The texts are valid while the entry is.
inline constexpr std::string_view kNoteHeaderOverruled = "header by internal header, not by size";
inline constexpr std::string_view kNoteNoInternalHeader = "no valid internal header";
std::vector<std::string_view> entryNotes(const RomEntry& entry);

}  // namespace tolvik
