#pragma once
// The game database: one record per ROM body CRC, kept in the text file "quorvane.dat".
//
// Line format: CRC|name|flags|evenMore|address|address2|scale|offset[|patch], numbers in upper-case
// hexadecimal ("%08X|%s|%X|%X|%X|%X|%X|%X" and the patch tail), CR LF line ends on disk.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/game_record.h"

namespace tolvik {

struct GameDatabase {
    std::unordered_map<uint32_t, GameRecord> records;  // key == record.crc
    // The CRCs in the order their records came in: the file's order (which is name order, as this
    // program writes it), then each game storeGameRecord added. A save walks it to find the
    // records still in name order and merges the others in, instead of sorting them all. Records
    // entered some other way are found missing from it, and the save sorts everything.
    std::vector<uint32_t> entryOrder;
};

inline constexpr const char* kDatabaseFileName = "quorvane.dat";

// One line without its line end (a CR before the LF already dropped). The patch text, when the
// tail after the last '|' holds '=', is that tail plus "\n" (`lineEnded` false: without it, as the
// file's last line had none). No value for a line that is skipped.
std::optional<GameRecord> parseDatabaseLine(std::string_view line, bool lineEnded = true);

// Reads the file's text piece by piece as it arrives, so that memory grows with the records found
// and not with the file: a file of a billion blank lines costs nothing. A UTF-8 byte-order mark at
// the start is skipped. Lines end in LF (a CR before it dropped) or, in a file whose first
// mebibyte holds CRs and no LF, in CR, CR LF or LF.
class DatabaseTextReader {
  public:
    // Makes room for the records of a text of `size` bytes ahead, within a bound.
    void expectBytes(uint64_t size);
    void feed(std::string_view bytes);
    // Takes the last line, which may have no line end, and enters every record read into
    // `database`; a later line with the same CRC replaces the earlier record.
    void finish(GameDatabase& database);

  private:
    enum class LineEnd { Unknown, Lf, Cr };
    void takeLines(std::string_view& text, bool atEnd);
    void enter(GameRecord&& record);

    GameDatabase read_;    // the records so far, each entered as its line is read
    std::string pending_;  // the start of a line whose end has not arrived yet
    LineEnd lineEnd_ = LineEnd::Unknown;
    bool started_ = false;  // the byte-order mark was looked for
    bool skipLf_ = false;   // the last piece ended in a CR that may be half of a CR LF
};

// Every line of `text`, as the reader above takes them.
void parseDatabase(GameDatabase& database, std::string_view text);

// What loading found. Only a database that was read or is missing may be saved over: replacing
// one that could not be read would lose every game it holds.
enum class DatabaseLoad { Loaded, Missing, Unreadable, NotText, NotAFile };
inline bool maySaveOver(DatabaseLoad load) {
    return load == DatabaseLoad::Loaded || load == DatabaseLoad::Missing;
}
// False for text that is not in an 8-bit encoding: a UTF-16 byte-order mark, or a NUL byte within
// the first kilobyte (`start` is the file's beginning, as much of it as there is).
bool looksLikeDatabaseText(std::string_view start);
// The database is unchanged unless the result is Loaded.
DatabaseLoad loadDatabase(GameDatabase& database, const std::string& path);
// What went wrong, for a message: "can't read the database PATH" and the like; empty when the
// load may be saved over.
std::string describeDatabaseLoad(DatabaseLoad load, const std::string& path);

// One line with its CR LF.
std::string formatDatabaseLine(const GameRecord& record);
// All records sorted by name, compared as _stricmp does (A-Z folded to a-z, unsigned bytes), equal
// names by CRC. Linear in the records when they are still in the order they were loaded in, plus
// a sort of the ones added or renamed since.
std::string formatDatabase(const GameDatabase& database);
// Safe write; false (and the old file intact) when it could not be written whole.
bool saveDatabase(const GameDatabase& database, const std::string& path);

// The records as a run found them, to tell at its save which ones the run added or changed: per
// CRC a 64-bit digest of the record's line as it would be written, which keeps a large database's
// snapshot at a few bytes a record instead of a copy of its text.
struct DatabaseSnapshot {
    std::unordered_map<uint32_t, uint64_t> lines;
};
DatabaseSnapshot snapshotOf(const GameDatabase& database);

enum class DatabaseSave { Saved, Failed, Locked, NotSafe };
struct DatabaseSaveResult {
    DatabaseSave outcome = DatabaseSave::Failed;
    std::string message;  // for Locked and NotSafe: what the user is told
};
// The save two runs can do at once without losing each other's games. Under the database's
// advisory lock, held from the read to the rename: the file is read again, the records of
// `database` that are new or changed since `asLoaded` are put over what it holds now, and the
// result is written. Gives up (Locked, nothing written) when the lock is not had within `wait`;
// writes nothing (NotSafe) when the file now there cannot be read as a database.
DatabaseSaveResult saveDatabaseMerged(const GameDatabase& database, const DatabaseSnapshot& asLoaded,
                                      const std::string& path,
                                      std::chrono::milliseconds wait = std::chrono::seconds(5));

// _stricmp's order.
int compareNamesIgnoringCase(std::string_view a, std::string_view b);

const GameRecord* findGameRecord(const GameDatabase& database, uint32_t crc);
// Insert-or-update from the entry's record (patch text reference included).
void storeGameRecord(GameDatabase& database, const RomEntry& entry);

}  // namespace tolvik
