#include "catalogue/game_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/atomic_file.h"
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
    // The C string functions the format was made with end a line at a NUL byte.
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

void parseDatabase(GameDatabase& database, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto newline = text.find('\n', start);
        const bool ended = newline != std::string_view::npos;
        std::string_view line = text.substr(start, ended ? newline - start : std::string_view::npos);
        // A CR at the very end is taken for the first half of a cut CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (auto record = parseDatabaseLine(line, ended)) {
            const uint32_t key = record->crc;
            database.records.insert_or_assign(key, std::move(*record));
        }
        if (!ended) {
            break;
        }
        start = newline + 1;
    }
}

bool loadDatabase(GameDatabase& database, const std::string& path) {
    std::string text;
    if (!readWholeFile(path, text)) {
        return false;
    }
    parseDatabase(database, text);
    return true;
}

std::string formatDatabaseLine(const GameRecord& record) {
    char numbers[128];
    const int length = std::snprintf(
        numbers, sizeof numbers, "|%X|%X|%X|%X|%X|%X", static_cast<unsigned>(record.flags),
        static_cast<unsigned>(record.evenMoreSettings), static_cast<unsigned>(record.autoscrollAddress),
        static_cast<unsigned>(record.autoscrollAddress2), static_cast<unsigned>(record.autoscrollScale),
        static_cast<unsigned>(record.autoscrollOffset));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X|", static_cast<unsigned>(record.crc));

    std::string line = crc;
    line.append(record.nameView());
    line.append(numbers, static_cast<std::size_t>(std::max(length, 0)));
    std::string_view patch = record.patchText ? std::string_view(*record.patchText) : std::string_view();
    // The text keeps the LF its line was read with; on disk every line ends in CR LF, and a text
    // from a last line without an end still gets one so the next record starts a line of its own.
    if (!patch.empty() && patch.back() == '\n') {
        patch.remove_suffix(1);
    }
    line.append(patch);
    line.append("\r\n");
    return line;
}

int compareNamesIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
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

std::string formatDatabase(const GameDatabase& database) {
    std::vector<const GameRecord*> sorted;
    sorted.reserve(database.records.size());
    for (const auto& [crc, record] : database.records) {
        sorted.push_back(&record);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const GameRecord* a, const GameRecord* b) {
        return compareNamesIgnoringCase(a->nameView(), b->nameView()) < 0;
    });
    std::string text;
    text.reserve(sorted.size() * 48);
    for (const GameRecord* record : sorted) {
        text.append(formatDatabaseLine(*record));
    }
    return text;
}

bool saveDatabase(const GameDatabase& database, const std::string& path) {
    return writeFileAtomically(path, formatDatabase(database));
}

const GameRecord* findGameRecord(const GameDatabase& database, uint32_t crc) {
    const auto found = database.records.find(crc);
    return found == database.records.end() ? nullptr : &found->second;
}

void storeGameRecord(GameDatabase& database, const RomEntry& entry) {
    database.records.insert_or_assign(entry.record.crc, entry.record);
}

}  // namespace tolvik
