#pragma once
// The game database: one record per ROM body CRC, kept in the text file "quorvane.dat".
//
// Line format: CRC|name|flags|evenMore|address|address2|scale|offset[|patch], numbers in upper-case
// hexadecimal ("%08X|%s|%X|%X|%X|%X|%X|%X" and the patch tail), CR LF line ends on disk.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/game_record.h"
#include "catalogue/text_digest.h"
#include "platform/file_error.h"

namespace tolvik {

// The records. Those the file held stay as its lines, kept as one text in the form a save writes
// them (CR LF each) with an index of CRC and offset, so that a large database costs little more
// than its file and a save copies the lines it did not change; the records this run stored or
// looked up are held whole beside them.
class GameDatabase {
  public:
    // Records held, one per CRC.
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Every record, in CRC order; for tools and tests, as it makes each one whole.
    std::vector<GameRecord> records() const;
    // Takes the record out; false when there was none.
    bool erase(uint32_t crc);

    // The record held for `crc`. From here on the database keeps it whole, so that the patch text
    // it shares with the entries made from it stays one text.
    const GameRecord* find(uint32_t crc);
    // Insert-or-update with a copy of `record` (the patch text shared, not copied).
    void store(const GameRecord& record);

  private:
    friend class DatabaseTextReader;
    friend struct DatabaseAccess;

    struct Line {
        uint32_t crc;
        uint64_t offset;  // in lines_
    };
    const Line* lineOf(uint32_t crc) const;  // the latest line of `crc`, taken out or not
    GameRecord recordOfLine(uint64_t offset) const;
    void appendLine(const GameRecord& fields, std::string_view patch, bool lineEnded);
    void sealIndex();
    void takeLinesOf(GameDatabase&& read);

    std::string lines_;
    std::vector<Line> index_;  // by CRC, one per CRC: its latest line; earlier ones are marked dead
    std::size_t deadLines_ = 0;
    std::vector<uint64_t> unended_;  // lines read without a line end, whose patch text has no LF
    bool linesInOrder_ = true;       // in the order a save writes them
    std::string lastName_;           // of the last line, while they are in order
    // The records held whole, by CRC: in a deque, so that each stays where it is as more come (a
    // lookup hands out a pointer to it), found through a flat table of CRC and place.
    class Held {
      public:
        const GameRecord* find(uint32_t crc) const;
        GameRecord* find(uint32_t crc);
        GameRecord& put(const GameRecord& record);  // in place of the one held for its CRC
        bool erase(uint32_t crc);
        std::size_t size() const { return count_; }
        template <typename Visit>
        void forEach(const Visit& visit) const {
            for (std::size_t i = 0; i < records_.size(); ++i) {
                if (kept_[i]) {
                    visit(records_[i]);
                }
            }
        }

      private:
        struct Slot {
            uint32_t crc = 0;
            uint32_t place = 0;  // 1 + the record's index; 0 for a free slot
        };
        std::size_t slotFor(uint32_t crc) const;  // the one holding `crc`, or the free one it would take
        void grow();
        std::deque<GameRecord> records_;
        std::vector<bool> kept_;  // false for a record taken out, whose place a store of its CRC takes again
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };
    Held held_;
    std::unordered_set<uint32_t> erased_;  // CRCs of lines taken out
    // The digest of the text lines_ was read from, while it holds one text and nothing else; a
    // database that was never read is that of an empty file.
    std::optional<uint64_t> textDigest_ = TextDigest().value();
};

inline constexpr const char* kDatabaseFileName = "quorvane.dat";

// One line without its line end (a CR before the LF already dropped). The patch text, when the
// tail after the last '|' holds '=', is that tail plus "\n" (`lineEnded` false: without it, as the
// file's last line had none). No value for a line that is skipped.
std::optional<GameRecord> parseDatabaseLine(std::string_view line, bool lineEnded = true);

// Reads the file's text piece by piece as it arrives, so that memory grows with the lines of
// records found and not with the file: a file of a billion blank lines costs nothing. A UTF-8
// byte-order mark at the start is skipped. Lines end in LF (a CR before it dropped) or, in a file
// whose first mebibyte holds CRs and no LF, in CR, CR LF or LF.
class DatabaseTextReader {
  public:
    // The size of the whole text, so that room is made for its lines at once and not by doubling.
    void expectBytes(uint64_t size);
    void feed(std::string_view bytes);
    // Takes the last line, which may have no line end, and enters every record read into
    // `database`; a later line with the same CRC replaces the earlier record.
    void finish(GameDatabase& database);

  private:
    enum class LineEnd { Unknown, Lf, Cr };
    void takeLines(std::string_view& text, bool atEnd);
    void enter(std::string_view line, bool lineEnded);
    template <typename Container>
    void makeRoom(Container& container, std::size_t more);

    GameDatabase read_;    // the records so far, each entered as its line is read
    std::string pending_;  // the start of a line whose end has not arrived yet
    TextDigest digest_;
    uint64_t expected_ = 0;  // bytes of the whole text, when told
    uint64_t fed_ = 0;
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

// What a run's merged save compares with: the digest of the database file's bytes as the load
// read them (every byte, so that another writer's change shows even where the file kept its size,
// time and identity). Take it right after the load; none means nothing is known of the file, and
// every record of the database counts as this run's.
struct DatabaseSnapshot {
    std::optional<uint64_t> fileDigest;
};
DatabaseSnapshot snapshotOf(const GameDatabase& database);

enum class DatabaseSave { Saved, Failed, Locked, NotSafe };
struct DatabaseSaveResult {
    DatabaseSave outcome = DatabaseSave::Failed;
    std::string message;  // for Locked and NotSafe: what the user is told
    FileError cause = FileError::None;  // for Failed: why the file could not be written
};
// The save two runs can do at once without losing each other's games. Under the database's
// advisory lock, held from the read to the rename, the file is read again. When its bytes are the
// ones `asLoaded` was taken of, the database is written as it stands; otherwise the records this
// run added or changed since its load are put over what the file holds now, and that is written.
// Gives up (Locked, nothing written) when the lock is not had within `wait`; writes nothing
// (NotSafe) when the file now there cannot be read as a database.
DatabaseSaveResult saveDatabaseMerged(const GameDatabase& database, const DatabaseSnapshot& asLoaded,
                                      const std::string& path,
                                      std::chrono::milliseconds wait = std::chrono::seconds(5));

// _stricmp's order.
int compareNamesIgnoringCase(std::string_view a, std::string_view b);

const GameRecord* findGameRecord(GameDatabase& database, uint32_t crc);
// Insert-or-update from the entry's record (patch text reference included).
void storeGameRecord(GameDatabase& database, const RomEntry& entry);
void storeGameRecord(GameDatabase& database, const GameRecord& record);

}  // namespace tolvik
