#pragma once
// The game database: one record per ROM body CRC, kept in the text file "quorvane.dat".
//
// Line format: CRC|name|flags|evenMore|address|address2|scale|offset[|patch], numbers in upper-case
// hexadecimal ("%08X|%s|%X|%X|%X|%X|%X|%X" and the patch tail), CR LF line ends on disk.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/game_record.h"

namespace tolvik {

struct GameDatabase {
    std::map<uint32_t, GameRecord> records;  // key == record.crc
};

inline constexpr const char* kDatabaseFileName = "quorvane.dat";

// One line without its line end (a CR before the LF already dropped). The patch text, when the
// tail after the last '|' holds '=', is that tail plus "\n" (`lineEnded` false: without it, as the
// file's last line had none). No value for a line that is skipped.
std::optional<GameRecord> parseDatabaseLine(std::string_view line, bool lineEnded = true);
// Every line of `text`; a later line with the same CRC replaces the earlier record.
void parseDatabase(GameDatabase& database, std::string_view text);
// False when the file cannot be read; the database is then unchanged.
bool loadDatabase(GameDatabase& database, const std::string& path);

// One line with its CR LF.
std::string formatDatabaseLine(const GameRecord& record);
// All records sorted by name, compared as _stricmp does (A-Z folded to a-z, unsigned bytes).
std::string formatDatabase(const GameDatabase& database);
// Safe write; false (and the old file intact) when it could not be written whole.
bool saveDatabase(const GameDatabase& database, const std::string& path);

// _stricmp's order.
int compareNamesIgnoringCase(std::string_view a, std::string_view b);

const GameRecord* findGameRecord(const GameDatabase& database, uint32_t crc);
// Insert-or-update from the entry's record (patch text reference included).
void storeGameRecord(GameDatabase& database, const RomEntry& entry);

}  // namespace tolvik
