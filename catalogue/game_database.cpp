#include "catalogue/game_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "catalogue/number_scan.h"

namespace tolvik {

namespace {

constexpr std::size_t kNumberFields = 6;

// Fields 3 to 8 in their order on the line.
void storeNumbers(GameRecord& record, const std::array<uint32_t, kNumberFields>& numbers) {
    record.flags = numbers[0];
    record.evenMoreSettings = numbers[1];
    record.autoscrollAddress = numbers[2];
    record.autoscrollAddress2 = numbers[3];
    record.autoscrollScale = static_cast<int32_t>(numbers[4]);
    record.autoscrollOffset = static_cast<int32_t>(numbers[5]);
}

unsigned char foldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

std::optional<GameRecord> parseDatabaseLine(std::string_view line, bool lineEnded) {
    // A NUL byte ends the line: names and patch texts are C strings, so nothing after it could be
    // written back.
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
        lineEnded = false;
    }
    const auto crc = scanHex(line);
    if (!crc || crc->value == 0) {
        return std::nullopt;
    }
    GameRecord record;
    record.crc = crc->value;

    std::array<uint32_t, kNumberFields> numbers{};
    std::size_t pos = crc->end;
    if (pos < line.size() && line[pos] == '|') {
        const std::size_t nameStart = pos + 1;
        const std::size_t nameEnd = std::min(line.find('|', nameStart), line.size());
        record.setName(line.substr(nameStart, nameEnd - nameStart));
        pos = nameEnd;
        for (auto& number : numbers) {
            if (pos >= line.size() || line[pos] != '|') {
                break;
            }
            const auto scanned = scanHex(line, pos + 1);
            if (!scanned) {
                break;
            }
            number = scanned->value;
            pos = scanned->end;
        }
    }
    storeNumbers(record, numbers);

    const auto lastBar = line.rfind('|');
    if (lastBar != std::string_view::npos && line.find('=', lastBar) != std::string_view::npos) {
        std::string tail(line.substr(lastBar));
        if (lineEnded) {
            tail.push_back('\n');
        }
        record.patchText = std::make_shared<std::string>(std::move(tail));
    }
    return record;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr uint64_t kMostRecordsReservedFor = uint64_t{1} << 20;
// How much of the text's start is looked at for its line ends: far more than any line this
// program writes, little enough to hold while deciding.
constexpr std::size_t kLineEndProbe = std::size_t{1} << 20;

}  // namespace

void DatabaseTextReader::feed(std::string_view bytes) {
    if (skipLf_ && !bytes.empty()) {
        skipLf_ = false;
        if (bytes.front() == '\n') {
            bytes.remove_prefix(1);
        }
    }
    if (!started_) {
        // The mark is looked for once three bytes are there (or the text ended before).
        pending_.append(bytes);
        if (pending_.size() < kUtf8Mark.size()) {
            return;
        }
        started_ = true;
        if (pending_.starts_with(kUtf8Mark)) {
            pending_.erase(0, kUtf8Mark.size());
        }
        bytes = {};
    } else if (!pending_.empty()) {
        // A piece without a line end only lengthens the line waiting for one; searching the
        // waiting part again each time would make a long line quadratic.
        if (bytes.find_first_of("\r\n") == std::string_view::npos) {
            pending_.append(bytes);
            return;
        }
        pending_.append(bytes);
        bytes = {};
    }
    if (!pending_.empty()) {
        std::string_view text = pending_;
        takeLines(text, false);
        pending_.erase(0, pending_.size() - text.size());
    } else {
        takeLines(bytes, false);
        pending_.assign(bytes);
    }
}

void DatabaseTextReader::takeLines(std::string_view& text, bool atEnd) {
    for (;;) {
        if (lineEnd_ == LineEnd::Unknown) {
            // Lines end in LF when the start of the text holds one; only a text whose start has
            // CRs and no LF at all (an old Mac file) has CR line ends. A lone CR inside a line of
            // an LF file, which this program writes back as it read it, so stays in its line.
            const std::string_view start = text.substr(0, kLineEndProbe);
            if (start.find('\n') != std::string_view::npos) {
                lineEnd_ = LineEnd::Lf;
            } else if (start.size() < kLineEndProbe && !atEnd) {
                return;
            } else {
                lineEnd_ = start.find('\r') != std::string_view::npos ? LineEnd::Cr : LineEnd::Lf;
            }
        }
        // In a CR file an LF, alone or after the CR, ends a line too: no line read can hold one,
        // so none is written back inside a name.
        const std::size_t end = lineEnd_ == LineEnd::Lf ? text.find('\n') : text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            return;
        }
        std::string_view line = text.substr(0, end);
        std::size_t next = end + 1;
        if (lineEnd_ == LineEnd::Lf || text[end] == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
        } else if (next < text.size()) {
            next += text[next] == '\n' ? 1 : 0;
        } else if (!atEnd) {
            skipLf_ = true;
        }
        if (auto record = parseDatabaseLine(line, true)) {
            enter(std::move(*record));
        }
        text.remove_prefix(next);
    }
}

void DatabaseTextReader::finish(GameDatabase& database) {
    started_ = true;
    std::string_view text = pending_;
    takeLines(text, true);
    if (!text.empty()) {
        // The last line without an LF. A lone CR ending it is a line end all the same (a CR LF cut
        // short, or the only line end of a CR file).
        const bool ended = text.back() == '\r';
        if (ended) {
            text.remove_suffix(1);
        }
        if (auto record = parseDatabaseLine(text, ended)) {
            enter(std::move(*record));
        }
    }
    pending_.clear();
    if (database.records.empty()) {
        database.records.swap(read_.records);
        database.entryOrder.swap(read_.entryOrder);
        return;
    }
    for (auto& [crc, record] : read_.records) {
        database.records.insert_or_assign(crc, std::move(record));
    }
    // Some may be there twice now; the save then finds that and sorts everything.
    database.entryOrder.insert(database.entryOrder.end(), read_.entryOrder.begin(), read_.entryOrder.end());
    read_ = GameDatabase();
}

void DatabaseTextReader::expectBytes(uint64_t size) {
    // No line this program writes is shorter than 24 bytes; the cap keeps a huge file of blank
    // lines from costing more than a modest table.
    const uint64_t lines = std::min<uint64_t>(size / 24, kMostRecordsReservedFor);
    read_.records.reserve(static_cast<std::size_t>(lines));
    read_.entryOrder.reserve(static_cast<std::size_t>(lines));
}

void DatabaseTextReader::enter(GameRecord&& record) {
    // Straight into the map: a later line with the same CRC replaces the record and keeps its
    // place in the order.
    const uint32_t crc = record.crc;
    if (read_.records.insert_or_assign(crc, std::move(record)).second) {
        read_.entryOrder.push_back(crc);
    }
}

void parseDatabase(GameDatabase& database, std::string_view text) {
    DatabaseTextReader reader;
    reader.feed(text);
    reader.finish(database);
}

bool looksLikeDatabaseText(std::string_view start) {
    start = start.substr(0, 1024);
    const bool utf16Mark = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
    return !utf16Mark && start.find('\0') == std::string_view::npos;
}

DatabaseLoad loadDatabase(GameDatabase& database, const std::string& path) {
    DatabaseTextReader reader;
    if (const auto info = queryFile(path)) {
        reader.expectBytes(info->size);
    }
    std::string start;  // the first kilobyte, to tell text from other files before reading on
    bool text = true;
    const ReadOutcome outcome = readFileInPieces(path, [&](std::string_view piece) {
        if (start.size() < 1024) {
            start.append(piece.substr(0, 1024 - start.size()));
            text = looksLikeDatabaseText(start);
        }
        if (text) {
            reader.feed(piece);
        }
        return text;
    });
    switch (outcome) {
        case ReadOutcome::Missing:
            return DatabaseLoad::Missing;
        case ReadOutcome::NotAFile:
            return DatabaseLoad::NotAFile;
        case ReadOutcome::Failed:
            return DatabaseLoad::Unreadable;
        case ReadOutcome::Done:
            break;
    }
    if (!text) {
        return DatabaseLoad::NotText;
    }
    reader.finish(database);
    return DatabaseLoad::Loaded;
}

std::string describeDatabaseLoad(DatabaseLoad load, const std::string& path) {
    switch (load) {
        case DatabaseLoad::Loaded:
        case DatabaseLoad::Missing:
            return {};
        case DatabaseLoad::Unreadable:
            return "can't read the database " + path;
        case DatabaseLoad::NotText:
            return "the database " + path + " is not 8-bit text (it has a UTF-16 mark or NUL bytes)";
        case DatabaseLoad::NotAFile:
            return "the database " + path + " is not a regular file";
    }
    return {};
}

namespace {

// printf's "%X", or "%08X" with `minDigits` 8: written by hand, as a save formats seven numbers a
// line and snprintf's format parsing would be most of the cost of writing a large file.
void appendHex(std::string& text, uint32_t value, int minDigits = 1) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad) {
        text.push_back('0');
    }
    while (count > 0) {
        text.push_back(digits[--count]);
    }
}

void appendDatabaseLine(std::string& line, const GameRecord& record) {
    appendHex(line, record.crc, 8);
    line.push_back('|');
    line.append(record.nameView());
    for (const uint32_t number :
         {record.flags, record.evenMoreSettings, record.autoscrollAddress, record.autoscrollAddress2,
          static_cast<uint32_t>(record.autoscrollScale), static_cast<uint32_t>(record.autoscrollOffset)}) {
        line.push_back('|');
        appendHex(line, number);
    }
    std::string_view patch = record.patchText ? std::string_view(*record.patchText) : std::string_view();
    // The text keeps the LF its line was read with; on disk every line ends in CR LF, and a text
    // from a last line without an end still gets one so the next record starts a line of its own.
    if (!patch.empty() && patch.back() == '\n') {
        patch.remove_suffix(1);
    }
    line.append(patch);
    line.append("\r\n");
}

}  // namespace

std::string formatDatabaseLine(const GameRecord& record) {
    std::string line;
    line.reserve(kNameFieldSize + 64);
    appendDatabaseLine(line, record);
    return line;
}

int compareNamesIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    // Names next to each other in a sorted file share long starts: equal bytes fold equal, so
    // they are passed eight at a time.
    std::size_t i = 0;
    while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0) {
        i += 8;
    }
    for (; i < common; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        const unsigned char x = foldCase(a[i]);
        const unsigned char y = foldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// A record with its name, measured once: a save compares each name several times.
struct Named {
    const GameRecord* record;
    std::string_view name;
};

Named named(const GameRecord& record) {
    return {&record, record.nameView()};
}

bool inNameOrder(const Named& a, const Named& b) {
    const int names = compareNamesIgnoringCase(a.name, b.name);
    return names != 0 ? names < 0 : a.record->crc < b.record->crc;
}

// Every record once, in name order; empty when the entry order does not account for each record
// exactly once.
std::vector<Named> mergeInNameOrder(const GameDatabase& database) {
    // The records of the entry order that are still in name order (usually all the loaded ones),
    // and the others: added, renamed, or in a file that was not in order.
    std::vector<Named> ordered;
    std::vector<Named> others;
    ordered.reserve(database.entryOrder.size());
    for (const uint32_t crc : database.entryOrder) {
        const auto found = database.records.find(crc);
        if (found == database.records.end()) {
            continue;  // removed since
        }
        const Named record = named(found->second);
        if (ordered.empty() || inNameOrder(ordered.back(), record)) {
            ordered.push_back(record);
        } else {
            others.push_back(record);
        }
    }
    if (ordered.size() + others.size() != database.records.size()) {
        return {};
    }
    std::sort(others.begin(), others.end(), inNameOrder);
    std::vector<Named> merged;
    merged.reserve(database.records.size());
    std::merge(ordered.begin(), ordered.end(), others.begin(), others.end(), std::back_inserter(merged),
               inNameOrder);
    // A CRC entered twice shows as two neighbours that are the same record.
    for (std::size_t i = 1; i < merged.size(); ++i) {
        if (merged[i].record == merged[i - 1].record) {
            return {};
        }
    }
    return merged;
}

std::vector<Named> sortedInNameOrder(const GameDatabase& database) {
    std::vector<Named> all;
    all.reserve(database.records.size());
    for (const auto& [crc, record] : database.records) {
        all.push_back(named(record));
    }
    std::sort(all.begin(), all.end(), inNameOrder);
    return all;
}

}  // namespace

std::string formatDatabase(const GameDatabase& database) {
    std::vector<Named> records = mergeInNameOrder(database);
    if (records.size() != database.records.size()) {
        records = sortedInNameOrder(database);
    }
    std::size_t size = 0;
    for (const Named& record : records) {
        size += 48 + record.name.size();  // a line without a patch text, near enough
    }
    std::string text;
    text.reserve(size + size / 8);
    for (const Named& record : records) {
        appendDatabaseLine(text, *record.record);
    }
    return text;
}

bool saveDatabase(const GameDatabase& database, const std::string& path) {
    return writeFileAtomically(path, formatDatabase(database));
}

namespace {

// The digest of the record's line, formatted into `scratch` so that no line is allocated.
uint64_t lineDigest(const GameRecord& record, std::string& scratch) {
    scratch.clear();
    appendDatabaseLine(scratch, record);
    return std::hash<std::string_view>()(scratch);
}

}  // namespace

DatabaseSnapshot snapshotOf(const GameDatabase& database) {
    DatabaseSnapshot snapshot;
    snapshot.lines.reserve(database.records.size());
    std::string scratch;
    for (const auto& [crc, record] : database.records) {
        snapshot.lines.emplace(crc, lineDigest(record, scratch));
    }
    return snapshot;
}

namespace {

// The lock on the file the path names when it is had: a run that took the lock on a file another
// run has since replaced holds a lock nobody else asks for, and tries again.
FileLock lockDatabase(const std::string& path, std::chrono::milliseconds wait, bool& busy) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        FileLock lock = FileLock::tryLock(path);
        busy = lock.busy();
        if (lock.held()) {
            const auto locked = lock.identity();
            const auto now = locked ? queryFile(path) : std::nullopt;
            if (!locked || (now && now->identity == *locked)) {
                return lock;
            }
        } else if (!busy) {
            return lock;  // cannot be locked at all; the write decides
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            busy = true;
            return FileLock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

DatabaseSaveResult saveDatabaseMerged(const GameDatabase& database, const DatabaseSnapshot& asLoaded,
                                      const std::string& path, std::chrono::milliseconds wait) {
    DatabaseSaveResult result;
    const std::string target = finalTarget(path);
    bool busy = false;
    const FileLock lock = lockDatabase(target, wait, busy);
    if (busy) {
        result.outcome = DatabaseSave::Locked;
        result.message = "the database " + path + " is locked by another run of the program";
        return result;
    }
    GameDatabase now;
    const DatabaseLoad load = loadDatabase(now, target);
    if (!maySaveOver(load)) {
        result.outcome = DatabaseSave::NotSafe;
        result.message = describeDatabaseLoad(load, path);
        return result;
    }
    std::string scratch;
    for (const auto& [crc, record] : database.records) {
        const auto found = asLoaded.lines.find(crc);
        if (found == asLoaded.lines.end() || found->second != lineDigest(record, scratch)) {
            if (now.records.insert_or_assign(crc, record).second) {
                now.entryOrder.push_back(crc);
            }
        }
    }
    result.outcome =
        writeFileAtomically(target, formatDatabase(now)) ? DatabaseSave::Saved : DatabaseSave::Failed;
    return result;
}

const GameRecord* findGameRecord(const GameDatabase& database, uint32_t crc) {
    const auto found = database.records.find(crc);
    return found == database.records.end() ? nullptr : &found->second;
}

void storeGameRecord(GameDatabase& database, const RomEntry& entry) {
    if (database.records.insert_or_assign(entry.record.crc, entry.record).second) {
        database.entryOrder.push_back(entry.record.crc);
    }
}

}  // namespace tolvik
