#include "catalogue/rom_entry_maker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalogue/file_system.h"
#include "catalogue/path_text.h"
#include "catalogue/rom_identification.h"
#include "catalogue/utf8_text.h"

namespace tolvik {

namespace {

// A folder holds no ROM: only regular files count as opened.
std::optional<RomInspection> inspectFile(const std::string& path) {
    FileInfo info;
    const InputFile file = openRegularFile(path, &info);
    if (!file) {
        return std::nullopt;
    }
    // The CRC, the flags and later the body written to an image all follow the decided size.
    return inspectRom(file, info.size);
}

}  // namespace

std::string deriveGameName(std::string_view fileName) {
    // The cut to the name field's length comes first, so a '.' beyond it never counts. It falls
    // between characters: half a character would show as garbage in the list and on the handheld.
    std::string name(cutOnCharacterBoundary(fileName, kMaxNameLength));
    // File names here may hold line ends and '|', which the database file cannot carry in a name:
    // saved, they would split the line or shift its fields and corrupt the records that follow.
    for (char& c : name) {
        if (c == '|' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] == '_') {
            name[i] = ' ';
        }
    }
    if (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

std::optional<MadeEntry> makeRomEntry(GameDatabase& database, std::shared_ptr<const std::string> directory,
                                      const std::string& fileName) {
    const auto inspection =
        inspectFile(joinPath(directory ? std::string_view(*directory) : std::string_view(), fileName));
    if (!inspection) {
        return std::nullopt;
    }
    MadeEntry made;
    RomEntry& entry = made.entry;
    entry.directory = std::move(directory);
    entry.fileName = fileName;
    entry.headerSize = inspection->header.headerSize;
    entry.headerEvidence = inspection->header.evidence;
    if (const GameRecord* known = findGameRecord(database, inspection->crc)) {
        entry.record = *known;
        made.known = true;
    } else {
        entry.record.crc = inspection->crc;
        entry.record.flags = inspection->flags;
        entry.record.setName(deriveGameName(fileName));
        storeGameRecord(database, entry);
    }
    entry.bodySize = inspection->roundedSize - entry.headerSize;
    entry.record.romSize = static_cast<int32_t>(std::min<int64_t>(entry.bodySize, INT32_MAX));
    made.roundedSize = inspection->roundedSize;
    return made;
}

std::vector<std::string_view> entryNotes(const RomEntry& entry) {
    switch (entry.headerEvidence) {
        case HeaderEvidence::Confirmed:
            return {};
        case HeaderEvidence::Overruled:
            return {kNoteHeaderOverruled};
        case HeaderEvidence::Missing:
            return {kNoteNoInternalHeader};
    }
    return {};
}

}  // namespace tolvik
