#include "catalogue/rom_entry_maker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/utf8_text.h"

namespace tolvik {

namespace {

// The name comes from the file's own name: a member of an archive may lie in a folder of it.
std::string_view ownName(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t separator = lastSeparator(fileName);
    std::size_t cut = std::string_view::npos;
    if (slash != std::string_view::npos && separator != std::string_view::npos) {
        cut = std::max(slash, separator);
    } else {
        cut = slash != std::string_view::npos ? slash : separator;
    }
    return cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
}

}  // namespace

MadeEntry entryFromInspection(GameDatabase& database, std::shared_ptr<const std::string> directory,
                              const std::string& fileName, const RomInspection& inspection,
                              std::string_view nameFrom) {
    MadeEntry made;
    RomEntry& entry = made.entry;
    entry.directory = std::move(directory);
    entry.fileName = fileName;
    entry.headerSize = inspection.header.headerSize;
    entry.headerEvidence = inspection.header.evidence;
    if (const GameRecord* known = findGameRecord(database, inspection.crc)) {
        entry.record = *known;
        made.known = true;
    } else {
        entry.record.crc = inspection.crc;
        entry.record.flags = inspection.flags;
        entry.record.setName(
            deriveGameName(ownName(nameFrom.empty() ? std::string_view(fileName) : nameFrom)));
        storeGameRecord(database, entry);
    }
    entry.bodySize = inspection.roundedSize - entry.headerSize;
    entry.record.romSize = static_cast<int32_t>(std::min<int64_t>(entry.bodySize, INT32_MAX));
    made.roundedSize = inspection.roundedSize;
    return made;
}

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
    // A folder holds no ROM: only regular files count as opened.
    FileInfo info;
    const InputFile file = openRegularFile(
        joinPath(directory ? std::string_view(*directory) : std::string_view(), fileName), &info);
    if (!file) {
        return std::nullopt;
    }
    // The CRC, the flags and later the body written to an image all follow the decided size.
    return entryFromInspection(database, std::move(directory), fileName, inspectRom(file, info.size));
}

std::vector<std::string_view> entryNotes(const RomEntry& entry) {
    std::vector<std::string_view> notes;
    switch (entry.headerEvidence) {
        case HeaderEvidence::Confirmed:
            break;
        case HeaderEvidence::Overruled:
            notes.push_back(kNoteHeaderOverruled);
            break;
        case HeaderEvidence::Missing:
            notes.push_back(kNoteNoInternalHeader);
            break;
    }
    if (entry.patch) {
        notes.push_back(entry.patch->note);
    }
    if (!entry.patchNote.empty()) {
        notes.push_back(entry.patchNote);
    }
    return notes;
}

}  // namespace tolvik
