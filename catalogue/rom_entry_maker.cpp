#include "catalogue/rom_entry_maker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "catalogue/archive_file.h"
#include "catalogue/rom_identification.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/utf8_text.h"

namespace tolvik {

namespace {

// A folder holds no ROM: only regular files count as opened. A path into a zip archive is
// inspected from the member's bytes; a member that cannot be read is refused with the reason.
std::optional<RomInspection> inspectFile(const std::string& path, std::string* refusal) {
    FileInfo info;
    const InputFile file = openRegularFile(path, &info);
    if (file) {
        // The CRC, the flags and later the body written to an image all follow the decided size.
        return inspectRom(file, info.size);
    }
    const std::optional<ZipData> member = readArchivedRom(path);
    if (!member) {
        return std::nullopt;
    }
    if (!member->ok) {
        if (refusal) {
            *refusal = member->error;
        }
        return std::nullopt;
    }
    return inspectRomBytes(member->bytes);
}

// The name comes from the file's own name: a member of an archive may lie in a folder of it.
std::string_view ownName(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/");
    const std::size_t separator = lastSeparator(fileName);
    std::size_t cut = std::string_view::npos;
    if (slash != std::string_view::npos && separator != std::string_view::npos) {
        cut = std::max(slash, separator);
    } else {
        cut = slash != std::string_view::npos ? slash : separator;
    }
    return cut == std::string_view::npos ? fileName : fileName.substr(cut + 1);
}

MadeEntry entryFrom(GameDatabase& database, std::shared_ptr<const std::string> directory,
                    const std::string& fileName, const RomInspection& inspection) {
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
        entry.record.setName(deriveGameName(ownName(fileName)));
        storeGameRecord(database, entry);
    }
    entry.bodySize = inspection.roundedSize - entry.headerSize;
    entry.record.romSize = static_cast<int32_t>(std::min<int64_t>(entry.bodySize, INT32_MAX));
    made.roundedSize = inspection.roundedSize;
    return made;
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
                                      const std::string& fileName, std::string* refusal) {
    const auto inspection = inspectFile(
        joinPath(directory ? std::string_view(*directory) : std::string_view(), fileName), refusal);
    if (!inspection) {
        return std::nullopt;
    }
    return entryFrom(database, std::move(directory), fileName, *inspection);
}

namespace {

std::string pathOf(const std::shared_ptr<const std::string>& directory, const std::string& fileName) {
    return joinPath(directory ? std::string_view(*directory) : std::string_view(), fileName);
}

// A zip archive stands for the ROMs in it, each a row; any other name for one ROM.
bool isArchive(const std::string& fileName, const std::string& path) {
    const auto info = hasZipExtension(fileName) ? queryFile(path) : std::nullopt;
    return info && info->kind == FileKind::Regular;
}

// Each ROM in the zip archive at `path` read and given to `take` with its row's directory (the
// archive's path) and file name; what cannot be read goes to `refusals`.
template <typename Take>
void readArchiveRoms(const std::string& path, std::vector<std::string>& refusals, const Take& take) {
    ArchiveFile archive;
    if (!archive.open(path)) {
        refusals.push_back(archive.error());
        return;
    }
    const std::vector<const ZipMember*> roms = romMembers(archive.listing());
    if (roms.empty()) {
        refusals.push_back(path + ": holds no SNES ROM (.smc, .sfc, .swc or .fig)");
        return;
    }
    const auto archivePath = std::make_shared<const std::string>(path);
    for (const ZipMember* member : roms) {
        ZipData data = archive.read(*member);
        if (!data.ok) {
            refusals.push_back(data.error);
            continue;
        }
        // The member's folders are joined like the path's, so the path reads back as it was written.
        std::string fileName = member->name;
        std::replace(fileName.begin(), fileName.end(), '/', kPathSeparator);
        take(archivePath, std::move(fileName), std::move(data.bytes));
    }
}

}  // namespace

MadeEntries makeRomEntries(GameDatabase& database, const std::shared_ptr<const std::string>& directory,
                           const std::string& fileName) {
    MadeEntries made;
    const std::string path = pathOf(directory, fileName);
    if (!isArchive(fileName, path)) {
        std::string refusal;
        if (auto entry = makeRomEntry(database, directory, fileName, &refusal)) {
            made.entries.push_back(std::move(*entry));
        } else if (!refusal.empty()) {
            made.refusals.push_back(std::move(refusal));
        }
        return made;
    }
    readArchiveRoms(
        path, made.refusals,
        [&](const std::shared_ptr<const std::string>& archive, std::string name,
            const std::vector<uint8_t>& bytes) {
            made.entries.push_back(entryFrom(database, archive, std::move(name), inspectRomBytes(bytes)));
        });
    return made;
}

PlannedRows planRomEntries(const std::shared_ptr<const std::string>& directory, const std::string& fileName,
                           int64_t room, bool keepOpen) {
    PlannedRows planned;
    const auto plan = [&](const std::shared_ptr<const std::string>& folder, std::string name, int64_t size) {
        PlannedRow& row = planned.rows.emplace_back();
        row.entry.directory = folder;
        row.entry.fileName = std::move(name);
        row.roundedSize = size;
        return &row;
    };
    const auto hold = [&](const std::shared_ptr<const std::string>& folder, std::string name,
                          std::vector<uint8_t> bytes) {
        PlannedRow* row = plan(folder, std::move(name), roundedSize(bytes.size()));
        row->held = true;
        row->bytes = std::move(bytes);
    };
    const std::string path = pathOf(directory, fileName);
    if (isArchive(fileName, path)) {
        readArchiveRoms(path, planned.refusals, hold);
        return planned;
    }
    // Opened now: a file that is there but may not be read is refused now, as when it is added.
    FileInfo info;
    if (InputFile file = openRegularFile(path, &info)) {
        PlannedRow* row = plan(directory, fileName, roundedSize(info.size));
        row->file = info.identity;
        if (keepOpen) {
            row->open = std::move(file);
            row->openSize = info.size;
        } else if (row->roundedSize + kRecordCost < room) {
            std::vector<uint8_t> bytes(static_cast<std::size_t>(info.size));
            // A file that fails to read now is read again for its block, as one that was not held.
            if (const auto got = bytes.empty() ? std::optional<std::size_t>(0)
                                               : file.readAt(0, bytes.data(), bytes.size())) {
                bytes.resize(*got);  // as much as a file that shrank meanwhile still holds
                row->held = true;
                row->bytes = std::move(bytes);
            }
        }
    } else if (std::optional<ZipData> member = readArchivedRom(path)) {
        if (member->ok) {
            hold(directory, fileName, std::move(member->bytes));
        } else {
            planned.refusals.push_back(member->error);
        }
    }
    return planned;
}

MadeEntry makeRomEntryFrom(GameDatabase& database, const RomEntry& row, std::span<const uint8_t> rom) {
    return entryFrom(database, row.directory, row.fileName, inspectRomBytes(rom));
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
