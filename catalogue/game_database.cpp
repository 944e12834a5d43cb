#include "catalogue/game_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/number_scan.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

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

namespace {

// A line's fields without the copy of its patch text, which stays a view into the line.
struct ParsedLine {
    GameRecord fields;
    std::string_view patch;
    bool lineEnded = true;
};

bool parseLine(std::string_view line, bool lineEnded, ParsedLine& parsed) {
    // A NUL byte ends the line: names and patch texts are C strings, so nothing after it could be
    // written back.
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
        lineEnded = false;
    }
    const auto crc = scanHex(line);
    if (!crc || crc->value == 0) {
        return false;
    }
    GameRecord& record = parsed.fields;
    record = GameRecord();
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

    parsed.patch = {};
    const auto lastBar = line.rfind('|');
    if (lastBar != std::string_view::npos && line.find('=', lastBar) != std::string_view::npos) {
        parsed.patch = line.substr(lastBar);
    }
    parsed.lineEnded = lineEnded;
    return true;
}

}  // namespace

std::optional<GameRecord> parseDatabaseLine(std::string_view line, bool lineEnded) {
    ParsedLine parsed;
    if (!parseLine(line, lineEnded, parsed)) {
        return std::nullopt;
    }
    if (!parsed.patch.empty()) {
        std::string tail(parsed.patch);
        if (parsed.lineEnded) {
            tail.push_back('\n');
        }
        parsed.fields.patchText = std::make_shared<std::string>(std::move(tail));
    }
    return std::move(parsed.fields);
}

namespace {

// printf's "%X", or "%08X" with `minDigits` 8, at `out`; gives the end. Written by hand, as a
// save formats seven numbers a line and snprintf's format parsing would be most of the cost of
// writing a large file.
char* putHex(char* out, uint32_t value, int minDigits = 1) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad) {
        *out++ = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// `patch` as a record holds it: from its '|', with or without the LF its line was read with.
void appendDatabaseLine(std::string& line, const GameHeaderFields& record, std::string_view patch) {
    // The fields before the patch, at most 8 + 1 + 31 + 6 × 9 bytes, put together here first.
    char fields[8 + 1 + kNameFieldSize + 6 * 9];
    char* out = putHex(fields, record.crc, 8);
    *out++ = '|';
    const std::size_t nameLength = std::find(record.name, record.name + kNameFieldSize, '\0') - record.name;
    out = std::copy_n(record.name, nameLength, out);
    for (const uint32_t number :
         {record.flags, record.evenMoreSettings, record.autoscrollAddress, record.autoscrollAddress2,
          static_cast<uint32_t>(record.autoscrollScale), static_cast<uint32_t>(record.autoscrollOffset)}) {
        *out++ = '|';
        out = putHex(out, number);
    }
    line.append(fields, static_cast<std::size_t>(out - fields));
    // On disk every line ends in CR LF, and a text from a last line without an end still gets one
    // so the next record starts a line of its own.
    if (!patch.empty() && patch.back() == '\n') {
        patch.remove_suffix(1);
    }
    line.append(patch);
    line.append("\r\n");
}

std::string_view patchOf(const GameRecord& record) {
    return record.patchText ? std::string_view(*record.patchText) : std::string_view();
}

void appendDatabaseLine(std::string& line, const GameRecord& record) {
    appendDatabaseLine(line, record, patchOf(record));
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// How much of the text's start is looked at for its line ends: far more than any line this
// program writes, little enough to hold while deciding.
constexpr std::size_t kLineEndProbe = std::size_t{1} << 20;
// The first byte of a line a later line of the same CRC replaced; a kept line starts with a digit.
constexpr char kDeadMark = '#';
// A kept line: eight digits of CRC, '|', the name up to the next '|'.
constexpr std::size_t kNameStart = 9;

std::string_view lineAt(std::string_view text, uint64_t offset) {
    const std::size_t start = static_cast<std::size_t>(offset);
    return text.substr(start, text.find('\n', start) + 1 - start);
}

std::string_view nameOfLine(std::string_view line) {
    return line.substr(kNameStart, line.find('|', kNameStart) - kNameStart);
}

uint32_t crcOfLine(std::string_view line) {
    uint32_t crc = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = line[i];
        crc = (crc << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return crc;
}

// Where records stand in a saved file: by name, as _stricmp compares them, equal names by CRC.
struct SortKey {
    std::string_view name;
    uint32_t crc;
};

bool before(const SortKey& a, const SortKey& b) {
    const int names = compareNamesIgnoringCase(a.name, b.name);
    return names != 0 ? names < 0 : a.crc < b.crc;
}

SortKey keyOf(const GameRecord& record) {
    return {record.nameView(), record.crc};
}

}  // namespace

// ----- the records

namespace {

// Stable, so lines of one CRC stay in the order they were read. Two passes of 16 bits: linear,
// where a comparison sort of a million lines would take longer than reading them.
template <typename Line>
void sortByCrc(std::vector<Line>& lines) {
    // A short index is sorted faster than the passes' tables are cleared.
    if (lines.size() < 4096) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const Line& a, const Line& b) { return a.crc < b.crc; });
        return;
    }
    std::vector<Line> other(lines.size());
    std::vector<std::size_t> starts(std::size_t{1} << 16);
    for (const int shift : {0, 16}) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Line& line : lines) {
            ++starts[(line.crc >> shift) & 0xFFFF];
        }
        std::size_t at = 0;
        for (std::size_t& start : starts) {
            at += std::exchange(start, at);
        }
        for (const Line& line : lines) {
            other[starts[(line.crc >> shift) & 0xFFFF]++] = line;
        }
        lines.swap(other);
    }
}

}  // namespace

std::size_t GameDatabase::Held::slotFor(uint32_t crc) const {
    // Multiplied, so that CRCs that differ only in their high bits spread over the table too.
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = (crc * 0x9E3779B1u) & mask;
    while (slots_[at].place != 0 && slots_[at].crc != crc) {
        at = (at + 1) & mask;
    }
    return at;
}

const GameRecord* GameDatabase::Held::find(uint32_t crc) const {
    if (slots_.empty()) {
        return nullptr;
    }
    const Slot& slot = slots_[slotFor(crc)];
    return slot.place != 0 && kept_[slot.place - 1] ? &records_[slot.place - 1] : nullptr;
}

GameRecord* GameDatabase::Held::find(uint32_t crc) {
    return const_cast<GameRecord*>(std::as_const(*this).find(crc));
}

void GameDatabase::Held::grow() {
    std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, slots_.size() * 2)));
    for (const Slot& slot : old) {
        if (slot.place != 0) {
            slots_[slotFor(slot.crc)] = slot;
        }
    }
}

GameRecord& GameDatabase::Held::put(const GameRecord& record) {
    // At most half full, so that a search meets a free slot soon.
    if ((records_.size() + 1) * 2 > slots_.size()) {
        grow();
    }
    Slot& slot = slots_[slotFor(record.crc)];
    if (slot.place == 0) {
        records_.push_back(record);
        kept_.push_back(true);
        slot = {record.crc, static_cast<uint32_t>(records_.size())};
        ++count_;
        return records_.back();
    }
    const std::size_t index = slot.place - 1;
    if (!kept_[index]) {
        kept_[index] = true;
        ++count_;
    }
    records_[index] = record;
    return records_[index];
}

bool GameDatabase::Held::erase(uint32_t crc) {
    if (slots_.empty()) {
        return false;
    }
    const Slot& slot = slots_[slotFor(crc)];
    if (slot.place == 0 || !kept_[slot.place - 1]) {
        return false;
    }
    kept_[slot.place - 1] = false;
    --count_;
    return true;
}

const GameDatabase::Line* GameDatabase::lineOf(uint32_t crc) const {
    const auto found = std::lower_bound(index_.begin(), index_.end(), crc,
                                        [](const Line& line, uint32_t key) { return line.crc < key; });
    return found != index_.end() && found->crc == crc ? &*found : nullptr;
}

GameRecord GameDatabase::recordOfLine(uint64_t offset) const {
    std::string_view line = lineAt(lines_, offset);
    line.remove_suffix(2);  // the CR LF the line was given
    const bool ended = !std::binary_search(unended_.begin(), unended_.end(), offset);
    // A kept line always reads: it was written from a record read from a line.
    return parseDatabaseLine(line, ended).value_or(GameRecord());
}

void GameDatabase::appendLine(const GameRecord& fields, std::string_view patch, bool lineEnded) {
    const uint64_t offset = lines_.size();
    appendDatabaseLine(lines_, fields, patch);
    if (linesInOrder_) {
        const SortKey key = keyOf(fields);
        linesInOrder_ = index_.empty() || before({lastName_, index_.back().crc}, key);
        lastName_.assign(key.name);
    }
    index_.push_back({fields.crc, offset});
    if (!lineEnded && !patch.empty()) {
        unended_.push_back(offset);
    }
}

void GameDatabase::sealIndex() {
    sortByCrc(index_);
    // Of lines with the same CRC the last one read counts.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < index_.size(); ++i) {
        if (i + 1 < index_.size() && index_[i + 1].crc == index_[i].crc) {
            lines_[static_cast<std::size_t>(index_[i].offset)] = kDeadMark;
            ++deadLines_;
        } else {
            index_[kept++] = index_[i];
        }
    }
    index_.resize(kept);
}

void GameDatabase::takeLinesOf(GameDatabase&& read) {
    for (const Line& line : read.index_) {
        held_.erase(line.crc);  // the line read later wins
        erased_.erase(line.crc);
    }
    if (lines_.empty()) {
        lines_ = std::move(read.lines_);
        index_ = std::move(read.index_);
        deadLines_ = read.deadLines_;
        unended_ = std::move(read.unended_);
        linesInOrder_ = read.linesInOrder_;
        lastName_ = std::move(read.lastName_);
        textDigest_ = read.textDigest_;
        return;
    }
    // A second text: its lines go after the first's, and the save sorts them all.
    const uint64_t base = lines_.size();
    lines_ += read.lines_;
    for (const Line& line : read.index_) {
        index_.push_back({line.crc, base + line.offset});
    }
    for (const uint64_t offset : read.unended_) {
        unended_.push_back(base + offset);
    }
    deadLines_ += read.deadLines_;
    linesInOrder_ = false;
    textDigest_.reset();
    sealIndex();
}

std::size_t GameDatabase::size() const {
    std::size_t added = 0;
    held_.forEach([&](const GameRecord& record) { added += lineOf(record.crc) ? 0 : 1; });
    return index_.size() - erased_.size() + added;
}

std::vector<GameRecord> GameDatabase::records() const {
    std::vector<GameRecord> all;
    all.reserve(size());
    for (const Line& line : index_) {
        if (!held_.find(line.crc) && !erased_.count(line.crc)) {
            all.push_back(recordOfLine(line.offset));
        }
    }
    held_.forEach([&](const GameRecord& record) { all.push_back(record); });
    std::sort(all.begin(), all.end(), [](const GameRecord& a, const GameRecord& b) { return a.crc < b.crc; });
    return all;
}

bool GameDatabase::erase(uint32_t crc) {
    const bool held = held_.erase(crc);
    if (lineOf(crc)) {
        return erased_.insert(crc).second || held;
    }
    return held;
}

const GameRecord* GameDatabase::find(uint32_t crc) {
    if (const GameRecord* found = held_.find(crc)) {
        return found;
    }
    const Line* line = index_.empty() || (!erased_.empty() && erased_.count(crc)) ? nullptr : lineOf(crc);
    if (!line) {
        return nullptr;
    }
    return &held_.put(recordOfLine(line->offset));
}

void GameDatabase::store(const GameRecord& record) {
    held_.put(record);
    erased_.erase(record.crc);
}

const GameRecord* findGameRecord(GameDatabase& database, uint32_t crc) {
    return database.find(crc);
}

void storeGameRecord(GameDatabase& database, const RomEntry& entry) {
    database.store(entry.record);
}

void storeGameRecord(GameDatabase& database, const GameRecord& record) {
    database.store(record);
}

// ----- reading

void DatabaseTextReader::feed(std::string_view bytes) {
    digest_.add(bytes);
    fed_ += bytes.size();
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
        enter(line, true);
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
        enter(text, ended);
    }
    pending_.clear();
    read_.sealIndex();
    read_.textDigest_ = digest_.value();
    database.takeLinesOf(std::move(read_));
    read_ = GameDatabase();
    digest_ = TextDigest();
    fed_ = 0;
}

void DatabaseTextReader::expectBytes(uint64_t size) {
    expected_ = size;
}

template <typename Container>
void DatabaseTextReader::makeRoom(Container& container, std::size_t more) {
    const std::size_t size = container.size();
    if (container.capacity() - size >= more) {
        return;
    }
    // Grown at once to what the whole text will need, judged from the part read so far, rather than
    // by doubling: copying a large buffer into one twice its size is what would set the peak memory
    // of loading a large file. A little over, so that the judgement is seldom short.
    std::size_t room = size + more + size / 2;
    if (fed_ > 0 && expected_ > fed_) {
        const double ahead = static_cast<double>(expected_) / static_cast<double>(fed_);
        room = std::max(room, static_cast<std::size_t>(static_cast<double>(size) * ahead * 1.04) + 4096);
    }
    container.reserve(std::max<std::size_t>(room, 4096));
}

void DatabaseTextReader::enter(std::string_view line, bool lineEnded) {
    ParsedLine parsed;
    if (!parseLine(line, lineEnded, parsed)) {
        return;
    }
    // The line as a save writes it is at most this long: 8 + 1 + 31 + 6 × 9 + the patch + CR LF.
    makeRoom(read_.lines_, 96 + parsed.patch.size());
    makeRoom(read_.index_, 1);
    read_.appendLine(parsed.fields, parsed.patch, parsed.lineEnded);
}

void parseDatabase(GameDatabase& database, std::string_view text) {
    DatabaseTextReader reader;
    reader.expectBytes(text.size());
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

// ----- writing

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

// The text of a save on its way out: into a string, or to a file in large writes, the kept lines
// straight from the database's text.
class LineOutput {
  public:
    explicit LineOutput(ByteSink* file = nullptr) : file_(file) {}

    void lines(std::string_view text) {
        if (file_ && text.size() >= kStraight) {
            flush();
            ok_ = ok_ && file_->write(text.data(), text.size());
            return;
        }
        buffer_.append(text);
        flushWhenFull();
    }
    void record(const GameRecord& record) {
        appendDatabaseLine(buffer_, record);
        flushWhenFull();
    }
    bool finish() {
        flush();
        return ok_;
    }
    std::string& text() { return buffer_; }

  private:
    static constexpr std::size_t kStraight = std::size_t{64} << 10;
    static constexpr std::size_t kFull = std::size_t{1} << 20;
    void flushWhenFull() {
        if (file_ && buffer_.size() >= kFull) {
            flush();
        }
    }
    void flush() {
        if (file_ && !buffer_.empty()) {
            ok_ = ok_ && file_->write(buffer_.data(), buffer_.size());
            buffer_.clear();
        }
    }

    ByteSink* file_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace

struct DatabaseAccess {
    // The held records whose lines differ from the ones read (or that were read from none), in
    // the order they are written, and the lines they replace.
    // A changed record with its place, its name folded once: a sort compares each name many times.
    struct Change {
        SortKey key;
        const GameRecord* record;
        std::array<unsigned char, kNameFieldSize> folded;
    };

    static Change changeOf(const GameRecord& record) {
        Change change{keyOf(record), &record, {}};
        std::transform(change.key.name.begin(), change.key.name.end(), change.folded.begin(), foldCase);
        return change;
    }

    // As before() on the keys: the folded bytes compare as _stricmp compares the names.
    static bool sortsBefore(const Change& a, const Change& b) {
        const std::size_t common = std::min(a.key.name.size(), b.key.name.size());
        if (const int names = std::memcmp(a.folded.data(), b.folded.data(), common); names != 0) {
            return names < 0;
        }
        if (a.key.name.size() != b.key.name.size()) {
            return a.key.name.size() < b.key.name.size();
        }
        return a.key.crc < b.key.crc;
    }

    static std::vector<Change> changes(const GameDatabase& database, std::vector<uint64_t>& replaced) {
        std::vector<Change> changed;
        std::string scratch;
        database.held_.forEach([&](const GameRecord& record) {
            if (const GameDatabase::Line* line = database.lineOf(record.crc)) {
                scratch.clear();
                appendDatabaseLine(scratch, record);
                if (scratch == lineAt(database.lines_, line->offset)) {
                    return;
                }
                replaced.push_back(line->offset);
            }
            changed.push_back(changeOf(record));
        });
        std::sort(changed.begin(), changed.end(), sortsBefore);
        return changed;
    }

    // Every record in name order. The lines read and not replaced are copied as they stand; the
    // changed records go in between, merged when the lines are in order and sorted with them when
    // not. Lines taken out are left out unless `keepErased` (a merge keeps what the file holds).
    static bool write(const GameDatabase& database, LineOutput& out, bool keepErased) {
        std::vector<uint64_t> skipped;
        const std::vector<Change> changed = changes(database, skipped);
        if (!keepErased) {
            for (const uint32_t crc : database.erased_) {
                skipped.push_back(database.lineOf(crc)->offset);
            }
        }
        std::sort(skipped.begin(), skipped.end());
        if (database.linesInOrder_) {
            mergeInOrder(database, changed, skipped, out);
        } else {
            sortAll(database, changed, skipped, out);
        }
        return out.finish();
    }

    static void mergeInOrder(const GameDatabase& database, const std::vector<Change>& changed,
                             const std::vector<uint64_t>& skipped, LineOutput& out) {
        const std::string_view text = database.lines_;
        auto nextChange = changed.begin();
        auto nextSkip = skipped.begin();
        std::size_t span = 0;  // the start of the lines not yet written
        std::size_t at = 0;
        // Once nothing is left to skip or put in between, the rest goes out as it is.
        while (at < text.size() &&
               (nextChange != changed.end() || nextSkip != skipped.end() || database.deadLines_ > 0)) {
            const std::string_view line = lineAt(text, at);
            const bool skip = nextSkip != skipped.end() && *nextSkip == at;
            nextSkip += skip ? 1 : 0;
            if (skip || line.front() == kDeadMark) {
                out.lines(text.substr(span, at - span));
                span = at + line.size();
            } else if (nextChange != changed.end()) {
                const SortKey key{nameOfLine(line), crcOfLine(line)};
                for (; nextChange != changed.end() && before(nextChange->key, key); ++nextChange) {
                    out.lines(text.substr(span, at - span));
                    span = at;
                    out.record(*nextChange->record);
                }
            }
            at += line.size();
        }
        out.lines(text.substr(span));
        for (; nextChange != changed.end(); ++nextChange) {
            out.record(*nextChange->record);
        }
    }

    static void sortAll(const GameDatabase& database, const std::vector<Change>& changed,
                        const std::vector<uint64_t>& skipped, LineOutput& out) {
        struct Item {
            SortKey key;
            std::string_view line;  // or, when empty, the record
            const GameRecord* record;
        };
        std::vector<Item> items;
        items.reserve(database.index_.size() + changed.size());
        const std::string_view text = database.lines_;
        auto nextSkip = skipped.begin();
        for (std::size_t at = 0; at < text.size();) {
            const std::string_view line = lineAt(text, at);
            const bool skip = nextSkip != skipped.end() && *nextSkip == at;
            nextSkip += skip ? 1 : 0;
            if (!skip && line.front() != kDeadMark) {
                items.push_back({{nameOfLine(line), crcOfLine(line)}, line, nullptr});
            }
            at += line.size();
        }
        for (const Change& change : changed) {
            items.push_back({change.key, {}, change.record});
        }
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return before(a.key, b.key); });
        for (const Item& item : items) {
            if (item.record) {
                out.record(*item.record);
            } else {
                out.lines(item.line);
            }
        }
    }

    // The records a merge puts over the file as another run left it.
    static std::vector<GameRecord> thisRunsRecords(const GameDatabase& database, bool everyRecord) {
        if (everyRecord) {
            return database.records();
        }
        std::vector<uint64_t> replaced;
        std::vector<GameRecord> records;
        for (const Change& change : changes(database, replaced)) {
            records.push_back(*change.record);
        }
        return records;
    }

    // Near enough the size of the text a save writes.
    static std::size_t textSize(const GameDatabase& database) {
        return database.lines_.size() + 64 * database.held_.size();
    }

    static const std::optional<uint64_t>& textDigest(const GameDatabase& database) {
        return database.textDigest_;
    }
};

std::string formatDatabase(const GameDatabase& database) {
    LineOutput out;
    out.text().reserve(DatabaseAccess::textSize(database));
    DatabaseAccess::write(database, out, false);
    return std::move(out.text());
}

namespace {

// `why`, when given, gets the cause of a failure as the system gave it.
bool writeDatabase(const GameDatabase& database, const std::string& path, bool keepErased,
                   FileError* why = nullptr) {
    AtomicFile file(path);
    LineOutput out(&file);
    if (file.open() && DatabaseAccess::write(database, out, keepErased) && file.commit()) {
        return true;
    }
    if (why) {
        *why = file.error() == FileError::None ? FileError::Other : file.error();
    }
    return false;
}

}  // namespace

bool saveDatabase(const GameDatabase& database, const std::string& path) {
    return writeDatabase(database, path, false);
}

DatabaseSnapshot snapshotOf(const GameDatabase& database) {
    return {DatabaseAccess::textDigest(database)};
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

// The digest of the file's bytes; a missing file is an empty text. None when it cannot be read.
std::optional<uint64_t> digestOfFile(const std::string& path) {
    TextDigest digest;
    const ReadOutcome outcome = readFileInPieces(path, [&](std::string_view piece) {
        digest.add(piece);
        return true;
    });
    if (outcome != ReadOutcome::Done && outcome != ReadOutcome::Missing) {
        return std::nullopt;
    }
    return digest.value();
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
    // The lines this database holds are the file's as its load read them; when the file still
    // holds those bytes, putting this run's changes over it gives this database as it stands.
    const bool fromThatFile =
        asLoaded.fileDigest && asLoaded.fileDigest == DatabaseAccess::textDigest(database);
    if (fromThatFile && digestOfFile(target) == asLoaded.fileDigest) {
        result.outcome =
            writeDatabase(database, target, true, &result.cause) ? DatabaseSave::Saved : DatabaseSave::Failed;
        return result;
    }
    GameDatabase now;
    const DatabaseLoad load = loadDatabase(now, target);
    if (!maySaveOver(load)) {
        result.outcome = DatabaseSave::NotSafe;
        result.message = describeDatabaseLoad(load, path);
        return result;
    }
    for (const GameRecord& record : DatabaseAccess::thisRunsRecords(database, !fromThatFile)) {
        now.store(record);
    }
    result.outcome =
        writeDatabase(now, target, false, &result.cause) ? DatabaseSave::Saved : DatabaseSave::Failed;
    return result;
}

}  // namespace tolvik
