#include "session/extract.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <unordered_map>

#include "catalogue/crc32.h"
#include "catalogue/rom_identification.h"
#include "image/image_walker.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "session/file_names.h"

namespace tolvik {
namespace {

// The smallest percent that the image's writer turns into `in256ths` again. A value no percent
// gives (no image written by this program has one) gets the nearest percent above it.
int32_t percentFor256ths(int32_t in256ths) {
    if (in256ths <= 0) {
        return 0;
    }
    return static_cast<int32_t>((int64_t{in256ths} * 100 + 255) / 256);
}

GameRecord recordFor(const WalkedGame& game, uint32_t crc) {
    GameRecord record;
    // No image this program writes has these in a name, but a line of the database file cannot
    // hold them: such a name would split its line or shift its fields.
    std::string name = game.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '|' || c == '\r' || c == '\n'; }, ' ');
    record.setName(name);
    record.crc = crc;
    record.flags = game.flags;
    record.evenMoreSettings = game.evenMoreSettings;
    record.autoscrollAddress = game.autoscrollAddress;
    record.autoscrollAddress2 = game.autoscrollAddress2;
    record.autoscrollScale = percentFor256ths(game.autoscrollScale);
    record.autoscrollOffset = game.autoscrollOffset;
    return record;
}

bool sameHeaderFields(const GameRecord& a, const GameRecord& b) {
    return std::memcmp(static_cast<const GameHeaderFields*>(&a), static_cast<const GameHeaderFields*>(&b),
                       sizeof(GameHeaderFields)) == 0;
}

// The copier header the file needs in front of `body` so that adding it reads exactly `body`
// back: none when the bare body is taken whole, else a blank one when that is taken off again.
// When neither reads back, none, and `readsBack` is false.
int32_t copierHeaderFor(std::span<const uint8_t> body, bool& readsBack) {
    readsBack = true;
    if (inspectRomBytes(body).header.headerSize == 0) {
        return 0;
    }
    std::vector<uint8_t> headered(kCopierHeaderSize, 0);
    headered.insert(headered.end(), body.begin(), body.end());
    if (inspectRomBytes(headered).header.headerSize == kCopierHeaderSize) {
        return kCopierHeaderSize;
    }
    readsBack = false;
    return 0;
}

// The patch as the user wrote it: without the '|' before it and the line end after it.
std::string patchOf(const GameRecord& record) {
    if (!record.patchText) {
        return {};
    }
    std::string_view text = *record.patchText;
    if (text.starts_with('|')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Writes the file under the first free name from `stem`, claiming it by making it: a name some
// other run (or the user) took since the folder was listed is passed over.
NewFile::Made createClaimed(NewFile& file, TakenNames& taken, const std::string& folder,
                            const std::string& stem, std::string& fileName) {
    for (;;) {
        fileName = taken.claim(stem, kExtractedRomExtension);
        const NewFile::Made made = file.create(joinPath(folder, fileName));
        if (made != NewFile::Made::Exists) {
            return made;
        }
    }
}

bool writeRom(NewFile& file, int32_t headerSize, std::span<const uint8_t> body) {
    static const uint8_t kBlankHeader[kCopierHeaderSize] = {};
    return (headerSize == 0 || file.write(kBlankHeader, sizeof kBlankHeader)) &&
           file.write(body.data(), body.size()) && file.finish();
}

}  // namespace

ExtractResult extractImage(const ExtractRequest& request) {
    ExtractResult result;
    std::string image;
    const ImageWalk walk = walkImageFile(request.imagePath, request.emulatorSize, &image);
    if (!walk.ok) {
        result.stop = ExtractStop::Image;
        result.problem = walk.error;
        return result;
    }
    result.gameCount = walk.games.size();
    if (!makeFolders(request.folder)) {
        result.stop = ExtractStop::Folder;
        result.failedPath = request.folder;
        result.cause = describeLastFileError();
        return result;
    }
    // The database is read before anything is written: one that is there but unreadable would
    // otherwise be replaced by the extracted games alone.
    result.databasePath = joinPath(request.folder, kDatabaseFileName);
    GameDatabase database;
    const DatabaseLoad load = loadDatabase(database, result.databasePath);
    if (!maySaveOver(load)) {
        result.stop = ExtractStop::Database;
        result.problem = describeDatabaseLoad(load, result.databasePath);
        return result;
    }
    const DatabaseSnapshot asLoaded = snapshotOf(database);
    // What the folder's database held for each game before this run put the image's record there.
    std::unordered_map<uint32_t, std::optional<GameRecord>> before;

    TakenNames taken;
    for (const std::string& name : folderNames(request.folder)) {
        taken.add(name);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    for (const WalkedGame& game : walk.games) {
        // The fill bytes the image added after the ROM file's end are left out again, so that the
        // file has the CRC the header names. A patched body has another CRC whatever is cut.
        const std::span<const uint8_t> body(bytes + game.offset + kGameHeaderSize,
                                            static_cast<std::size_t>(game.romSize) - game.fillBytes);
        ExtractedFile out;
        out.name = game.name;
        out.headerCrc = game.crc;
        out.patched = !game.bodyCrcMatches;
        out.crc = game.bodyCrcMatches ? game.crc : crc32Update(0, body.data(), body.size());
        const int32_t headerSize = copierHeaderFor(body, out.readsBack);

        NewFile file;
        const NewFile::Made made =
            createClaimed(file, taken, request.folder, safeFileName(game.name), out.fileName);
        if (made != NewFile::Made::Created || !writeRom(file, headerSize, body)) {
            result.stop = ExtractStop::File;
            result.failedPath = joinPath(request.folder, out.fileName);
            result.cause = describeLastFileError();
            break;
        }

        const GameRecord record = recordFor(game, out.crc);
        const auto held = before.find(out.crc);
        if (held == before.end()) {
            const GameRecord* found = findGameRecord(database, out.crc);
            before.emplace(out.crc, found ? std::optional<GameRecord>(*found) : std::nullopt);
        } else {
            // Later blocks win: of two rows of one game, only the first has been through the
            // settings panel on the way into the image, and the others keep what the database held.
            const auto earlier = std::find_if(result.files.begin(), result.files.end(),
                                              [&](const ExtractedFile& f) { return f.crc == out.crc; });
            if (!sameHeaderFields(*findGameRecord(database, out.crc), record)) {
                out.sameGameAs = static_cast<std::size_t>(earlier - result.files.begin());
            }
        }
        storeGameRecord(database, record);
        result.files.push_back(std::move(out));
    }

    if (result.files.empty() && result.stop == ExtractStop::File) {
        return result;
    }
    result.databaseTried = true;
    result.database = saveDatabaseMerged(database, asLoaded, result.databasePath);
    if (result.database.outcome != DatabaseSave::Saved) {
        return result;
    }
    for (const ExtractedFile& file : result.files) {
        auto it = before.find(file.crc);
        if (it == before.end() || !it->second) {
            continue;
        }
        const GameRecord& old = *it->second;
        const GameRecord& now = *findGameRecord(database, file.crc);
        if (formatDatabaseLine(old) != formatDatabaseLine(now)) {
            result.replaced.push_back(
                {file.crc, std::string(old.nameView()), patchOf(old), std::string(now.nameView())});
        }
        it->second.reset();  // told once
    }
    return result;
}

}  // namespace tolvik
