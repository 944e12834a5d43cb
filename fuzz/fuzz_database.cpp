// The database file read from any text, written out and read again: every record comes back with
// the same fields, the written text is all complete CR LF lines, and a second round changes
// nothing. The one change a round makes on purpose: a patch text that ended its input without a
// line end (the file's last line, or a line cut at a NUL) comes back with one.
//
// The same input also makes records directly, as the window can (a rename takes any name), and
// checks that those read back too, except the ones the line format cannot carry: a crc of 0 (such
// lines are skipped on reading) and a name holding '|'. A name holding a line feed splits its line
// and can make the rest read as another record, so a set with one is not checked at all.
//
// The forms other systems give the same text read alike: fed in small pieces, behind a UTF-8
// byte-order mark, and (for the written text) with lone CRs as line ends.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/game_database.h"
#include "fuzz_check.h"

namespace {

using tolvik::GameDatabase;
using tolvik::GameRecord;
using tolvik::fuzz::printable;

std::string patchOf(const GameRecord& record) {
    return record.patchText ? *record.patchText : std::string("(none)");
}

std::string describe(const GameRecord& r) {
    return printable(tolvik::formatDatabaseLine(r)) + " patch " + printable(patchOf(r));
}

bool sameHeader(const GameRecord& a, const GameRecord& b) {
    return std::memcmp(a.name, b.name, tolvik::kNameFieldSize) == 0 && a.crc == b.crc && a.flags == b.flags &&
           a.evenMoreSettings == b.evenMoreSettings && a.autoscrollAddress == b.autoscrollAddress &&
           a.autoscrollAddress2 == b.autoscrollAddress2 && a.autoscrollScale == b.autoscrollScale &&
           a.autoscrollOffset == b.autoscrollOffset;
}

bool readsBack(const GameRecord& record) {
    return record.crc != 0 && record.nameView().find('|') == std::string_view::npos;
}

// Records with any name and numbers, and a patch text of the form the reader makes: '|', text
// without '|', NUL or LF holding an '=', then LF.
GameDatabase makeRecords(FuzzedDataProvider& input) {
    GameDatabase database;
    const int count = input.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        GameRecord record;
        record.crc = input.ConsumeIntegral<uint32_t>();
        record.setName(input.ConsumeRandomLengthString(40));
        record.flags = input.ConsumeIntegral<uint32_t>();
        record.evenMoreSettings = input.ConsumeIntegral<uint32_t>();
        record.autoscrollAddress = input.ConsumeIntegral<uint32_t>();
        record.autoscrollAddress2 = input.ConsumeIntegral<uint32_t>();
        record.autoscrollScale = input.ConsumeIntegral<int32_t>();
        record.autoscrollOffset = input.ConsumeIntegral<int32_t>();
        if (input.ConsumeBool()) {
            std::string patch = input.ConsumeRandomLengthString(24);
            std::erase_if(patch, [](char c) { return c == '|' || c == '\0' || c == '\n'; });
            patch.insert(0, "|");
            patch.append("=\n");
            record.patchText = std::make_shared<std::string>(std::move(patch));
        }
        tolvik::storeGameRecord(database, record);
    }
    return database;
}

void checkMadeRecords(const GameDatabase& made) {
    const std::vector<GameRecord> records = made.records();
    for (const GameRecord& record : records) {
        if (record.nameView().find('\n') != std::string_view::npos) {
            return;
        }
    }
    GameDatabase again;
    tolvik::parseDatabase(again, tolvik::formatDatabase(made));
    for (const GameRecord& record : records) {
        if (!readsBack(record)) {
            continue;
        }
        const GameRecord* back = tolvik::findGameRecord(again, record.crc);
        FUZZ_CHECK(back != nullptr, "made record lost: " + describe(record));
        FUZZ_CHECK(sameHeader(record, *back) && patchOf(record) == patchOf(*back),
                   "made record changed: " + describe(record) + " read back as " + describe(*back));
    }
}

std::string contentsOf(const GameDatabase& database) {
    std::string text = tolvik::formatDatabase(database);
    for (const GameRecord& record : database.records()) {
        text += patchOf(record);
    }
    return text;
}

bool holdsCr(const GameDatabase& database) {
    for (const GameRecord& record : database.records()) {
        if (record.nameView().find('\r') != std::string_view::npos ||
            (record.patchText && record.patchText->find('\r') != std::string::npos)) {
            return true;
        }
    }
    return false;
}

void checkOtherForms(std::string_view input, const GameDatabase& first, const std::string& written) {
    const std::string expected = contentsOf(first);
    const std::size_t piece = input.empty() ? 1 : static_cast<unsigned char>(input[0]) % 16 + 1;
    tolvik::DatabaseTextReader reader;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.feed(input.substr(at, piece));
    }
    GameDatabase pieces;
    reader.finish(pieces);
    FUZZ_CHECK(contentsOf(pieces) == expected,
               "read in pieces of " + std::to_string(piece) + ", other records");

    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (!input.starts_with(kMark)) {
        GameDatabase marked;
        tolvik::parseDatabase(marked, std::string(kMark) + std::string(input));
        FUZZ_CHECK(contentsOf(marked) == expected, "behind a byte-order mark, other records");
    }

    // A CR inside a name or patch would end its line once CR is the line end.
    if (!holdsCr(first)) {
        std::string crOnly;
        for (char c : written) {
            if (c != '\n') {
                crOnly.push_back(c);
            }
        }
        GameDatabase fromCr;
        tolvik::parseDatabase(fromCr, crOnly);
        GameDatabase fromCrLf;
        tolvik::parseDatabase(fromCrLf, written);
        FUZZ_CHECK(contentsOf(fromCr) == contentsOf(fromCrLf),
                   "with lone CRs as line ends, other records:\n" + printable(crOnly));
    }
}

// The database keeps the lines it read in the form it writes them and reads its records from
// those; they must be the records each line of the input reads as on its own. Held against
// parseDatabaseLine on the input's lines, for a text whose lines end in LF.
void checkAgainstLines(std::string_view input, const std::vector<GameRecord>& records) {
    const std::string_view start = input.substr(0, std::size_t{1} << 20);  // where the line end is told
    if (input.starts_with("\xEF\xBB\xBF") ||
        (start.find('\n') == std::string_view::npos && input.find('\r') != std::string_view::npos)) {
        return;
    }
    std::map<uint32_t, GameRecord> expected;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        bool ended = end != std::string_view::npos;
        input.remove_prefix(ended ? end + 1 : input.size());
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ended = true;
        }
        if (auto record = tolvik::parseDatabaseLine(line, ended)) {
            expected.insert_or_assign(record->crc, std::move(*record));
        }
    }
    FUZZ_CHECK(expected.size() == records.size(), "other records than the lines read as on their own");
    auto want = expected.begin();
    for (const GameRecord& record : records) {
        FUZZ_CHECK(record.crc == want->first && sameHeader(record, want->second) &&
                       patchOf(record) == patchOf(want->second),
                   "read as " + describe(record) + " where its line reads " + describe(want->second));
        ++want;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    {
        FuzzedDataProvider input(data, size);
        checkMadeRecords(makeRecords(input));
    }

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    GameDatabase first;
    tolvik::parseDatabase(first, input);

    const std::vector<GameRecord> records = first.records();
    checkAgainstLines(input, records);
    for (const GameRecord& record : records) {
        FUZZ_CHECK(record.crc != 0, "record of crc 0: " + describe(record));
        FUZZ_CHECK(record.nameView().size() <= tolvik::kMaxNameLength, "name too long: " + describe(record));
        FUZZ_CHECK(record.nameView().find('|') == std::string_view::npos,
                   "name holds '|': " + describe(record));
        if (record.patchText) {
            const std::string& patch = *record.patchText;
            FUZZ_CHECK(!patch.empty() && patch.front() == '|' && patch.find('|', 1) == std::string::npos &&
                           patch.find('=') != std::string::npos,
                       "patch text not a '|' tail with '=': " + describe(record));
        }
    }

    const std::string written = tolvik::formatDatabase(first);
    std::size_t lines = 0;
    for (std::size_t pos = written.find('\n'); pos != std::string::npos; pos = written.find('\n', pos + 1)) {
        FUZZ_CHECK(pos > 0 && written[pos - 1] == '\r', "a line of the written text ends without CR LF");
        ++lines;
    }
    FUZZ_CHECK(lines == records.size() && (written.empty() || written.back() == '\n'),
               "written " + std::to_string(lines) + " lines for " + std::to_string(records.size()) +
                   " records:\n" + printable(written));

    GameDatabase second;
    tolvik::parseDatabase(second, written);
    FUZZ_CHECK(second.size() == records.size(), "read back " + std::to_string(second.size()) + " of " +
                                                    std::to_string(records.size()) + " records from:\n" +
                                                    printable(written));
    for (const GameRecord& record : records) {
        const GameRecord* again = tolvik::findGameRecord(second, record.crc);
        FUZZ_CHECK(again != nullptr, "record lost: " + describe(record));
        FUZZ_CHECK(sameHeader(record, *again),
                   "fields changed: " + describe(record) + " read back as " + describe(*again));
        std::string expectedPatch = patchOf(record);
        if (record.patchText && expectedPatch.back() != '\n') {
            expectedPatch.push_back('\n');
        }
        FUZZ_CHECK(patchOf(*again) == expectedPatch,
                   "patch text changed: " + describe(record) + " read back as " + describe(*again));
    }
    FUZZ_CHECK(tolvik::formatDatabase(second) == written, "a second round wrote other text than the first");

    checkOtherForms(input, first, written);
    return 0;
}
