/*
 * Carries out one save and gathers its outcome in a single result, from which the message
 * functions build what the user reads. The image writer drives the first half through callbacks,
 * which load a row's ROM, patch it and, for planned rows, make its entry from the bytes just read.
 * The database and the remembered list follow only when the image was written, and a failure of
 * the one does not hold back the other.
 */
#include "session/save_session.h"

#include <span>
#include <utility>

#include "image/compilation.h"
#include "image/emulator_image.h"
#include "platform/utf8_text.h"
#include "session/rom_patching.h"
#include "session/rom_source.h"

namespace tolvik {

namespace {

// Lists of games in a message stop after this many names.
constexpr std::size_t kNamesShown = 10;

// Only an entry with neither a name nor a CRC goes by its file name; a nameless record that has a
// CRC still counts as identified.
std::string nameOf(const RomEntry& entry) {
    const std::string_view name = entry.record.nameView();
    return name.empty() && entry.record.crc == 0 ? entry.fileName : shownText(name);
}

// Takes the ROM from where the add kept it: an open archive, bytes in memory or an open file,
// tried in that order. Held bytes are moved out and the file is closed after its read, so these
// two can be loaded only once.
LoadedRom loadMeasured(MeasuredRom& measured, const RomEntry& entry, BodyBuffer& rom, std::string& reason) {
    if (measured.archive && entry.member) {
        ZipData data = measured.archive->read(*entry.member);
        if (!data.ok) {
            reason = std::move(data.error);
            return {BlockOutcome::Skipped, 0};
        }
        return takeRom(std::move(data.bytes), rom);
    }
    if (measured.held) {
        return takeRom(std::move(measured.bytes), rom);
    }
    const LoadedRom loaded = loadRom(measured.file, measured.size, rom);
    measured.file.close();
    return loaded;
}

// With no database or no path the step stays NotTried and leaves no problem text, so such a save
// can still count as all well. A database that may not be saved also stays NotTried, but with a
// problem that the user is told.
void writeDatabase(const SaveRequest& request, SaveResult& result) {
    const std::string& path = request.build.databasePath;
    if (!request.database || path.empty()) {
        return;
    }
    if (!request.maySaveDatabase) {
        result.database = SaveStep::NotTried;
        result.databaseProblem = "The game database " + path +
                                 " was not written, as it could not be read at the start: the games of this "
                                 "run are not saved in it.";
        return;
    }
    const DatabaseSnapshot none;
    const DatabaseSaveResult saved =
        saveDatabaseMerged(*request.database, request.asLoaded ? *request.asLoaded : none, path);
    if (saved.outcome == DatabaseSave::Saved) {
        result.database = SaveStep::Done;
        return;
    }
    // A failure can come without a message and without a cause; None is then described as Other,
    // so that the sentence gives a failure as its reason.
    result.database = SaveStep::Failed;
    // Locked and NotSafe come with their own words, which name the file.
    const std::string why = saved.message.empty()
                                ? "The game database " + path + " was not written: " +
                                      std::string(describeFileError(
                                          saved.cause == FileError::None ? FileError::Other : saved.cause))
                                : "The game database was not written: " + saved.message;
    result.databaseProblem = why + ". The games of this run are not saved in it.";
}

void rememberList(const SaveRequest& request, SaveResult& result) {
    if (!request.rememberList) {
        return;
    }
    std::vector<StoredRow> rows;
    rows.reserve(result.rowsWritten.size());
    // Goes by the rows written, so a row left out of the image also drops out of the remembered
    // list.
    for (int row : result.rowsWritten) {
        const RomEntry& entry = *request.build.rows[static_cast<std::size_t>(row)];
        const bool given = entry.patch && entry.patch->given;
        rows.push_back({romPath(entry), given ? entry.patch->path : std::string()});
    }
    const FileError failed = request.rememberList(rows);
    if (failed == FileError::None) {
        result.list = SaveStep::Done;
        return;
    }
    result.list = SaveStep::Failed;
    result.listProblem = "The list was not remembered: the settings file " + request.build.settingsPath +
                         " could not be written (" + std::string(describeFileError(failed)) + ").";
}

// For 12 names the line holds the first 10, parted by commas, and ends in " and 2 more"; for
// exactly 10 nothing is added.
std::string namesLine(std::string_view label, const std::vector<std::string>& names) {
    std::string line(label);
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
        line += (i ? ", " : " ") + names[i];
    }
    if (names.size() > kNamesShown) {
        line += " and " + std::to_string(names.size() - kNamesShown) + " more";
    }
    return line;
}

}  // namespace

// The placeholder emulator does not count against this, so "Done!" can be followed by the
// placeholder's note.
bool SaveResult::allWell() const {
    return imageWritten && skipped.empty() && databaseProblem.empty() && listProblem.empty();
}

// The three checks at the top return before the image writer runs. Both paths are set ahead of
// them, so even a refused save carries them in its result.
SaveResult saveSession(const SaveRequest& request) {
    SaveResult result;
    const BuildRequest& build = request.build;
    result.outputPath = build.outputPath;
    result.emulatorImagePath = build.emulatorImagePath;
    if (std::string problem = sizeLimitProblem(request.estimate, build.emulatorImagePath); !problem.empty()) {
        result.imageProblem = std::move(problem);
        return result;
    }
    if (build.rows.empty()) {
        result.imageProblem = "No ROM was added; nothing was written.";
        return result;
    }
    if (std::string refusal = outputRefusal(build); !refusal.empty()) {
        result.imageProblem = std::move(refusal);
        return result;
    }

    CompilationRequest compilation;
    compilation.rows = build.rows;
    compilation.outputPath = build.outputPath;
    compilation.emulatorImagePath = build.emulatorImagePath;
    compilation.durable = request.durable;
    // Kept outside the callback, so that an archive opened for one row is still open for the next.
    SourceReader reader;
    compilation.loadRow = [&](int row, BodyBuffer& rom) {
        const std::size_t index = static_cast<std::size_t>(row);
        // The same index serves `build.rows` and the planned rows, so the two must match row for
        // row.
        const RomEntry& entry = *build.rows[index];
        std::string reason;
        // A ROM the add kept (open, held, or in an archive kept open) is read from there.
        std::shared_ptr<MeasuredRom> measured =
            request.planned ? std::move((*request.planned)[index].measured) : nullptr;
        // The kept ROM was moved out of the plan, so the plan's hold on its file, bytes or archive
        // ends with this call. A row with nothing kept is read from its source.
        LoadedRom loaded = measured ? loadMeasured(*measured, entry, rom, reason)
                                    : reader.load(sourceOf(entry), rom, reason);
        // Patching needs the body just loaded and can itself turn the row into a skipped one, so
        // the test for Skipped has to come after it.
        if (loaded.outcome == BlockOutcome::Written && entry.patch) {
            loaded = repatchRom(entry, rom, loaded, reason);
        }
        if (loaded.outcome == BlockOutcome::Skipped) {
            result.skipped.push_back({row, nameOf(entry), std::move(reason)});
        }
        return loaded;
    };
    if (request.onBlock) {
        compilation.onBlock = [&](int row, const std::string&) {
            const std::size_t index = static_cast<std::size_t>(row);
            const std::string shown =
                request.planned ? (*request.planned)[index].shown : romPath(*build.rows[index]);
            // The total counts the whole list, skipped rows included, so there can be fewer calls
            // than the total suggests.
            request.onBlock(row, static_cast<int>(build.rows.size()), shown);
        };
    }
    bool row0Made = false;
    NewGames newGames;
    if (request.planned) {
        std::vector<AddedRom>& planned = *request.planned;
        compilation.makeEntry = [&](int row, std::span<const uint8_t> rom) -> const RomEntry& {
            AddedRom& added = planned[static_cast<std::size_t>(row)];
            // The finished row replaces the planned one in place, so the pointers in `build.rows`
            // see the made entry when names and paths are read from it later. The vector must not
            // be resized while they are in use.
            added = inspectAddedRom(*request.database, added, rom, newGames);
            // The commit changes the entry before it is returned for the block. The flag is set
            // only here, so nothing is stored for row 0 further down unless its entry was made.
            if (row == 0 && request.commitRow0) {
                request.commitRow0(added.entry);
                row0Made = true;
            }
            return added.entry;
        };
    }
    const CompilationResult written = writeCompilation(compilation);
    if (!written.ok) {
        result.imageProblem = written.message;
        // With no image there is nothing a row could have been left out of, so the skips gathered
        // so far are dropped and the image's problem stands alone.
        result.skipped.clear();
        return result;
    }
    result.imageWritten = true;
    result.rowsWritten = written.rowsWritten;
    result.imageSize = written.imageSize;
    result.placeholderEmulator = !written.usedEmulatorFile && builtinEmulatorImageIsPlaceholder();
    for (int row : result.rowsWritten) {
        result.gamesWritten.push_back(nameOf(*build.rows[static_cast<std::size_t>(row)]));
    }
    if (row0Made) {
        // Has to come before the database is written, or the settings committed into row 0 would
        // miss the file. A failed image returns earlier and leaves them unstored.
        storeGameRecord(*request.database, (*request.planned)[0].entry);
    }

    writeDatabase(request, result);
    rememberList(request, result);
    return result;
}

std::string placeholderNote(const SaveResult& result) {
    return "The image holds no emulator, only a placeholder: put the emulator's image at " +
           result.emulatorImagePath + " (beside the game database) and save again.";
}

std::string leftOutText(const SkippedRow& row) {
    return row.name + " was left out: " + row.reason + ".";
}

std::vector<std::string> saveProblems(const SaveResult& result) {
    std::vector<std::string> problems;
    for (const SkippedRow& row : result.skipped) {
        problems.push_back(leftOutText(row));
    }
    for (const std::string* problem : {&result.databaseProblem, &result.listProblem}) {
        // An empty text means that the step has nothing to report, whether it was done or not
        // asked for.
        if (!problem->empty()) {
            problems.push_back(*problem);
        }
    }
    return problems;
}

std::string endMessage(const SaveResult& result) {
    if (!result.imageWritten) {
        return result.imageProblem;
    }
    std::string text;
    if (result.allWell()) {
        text = "Done!";
    } else {
        // Rows written and rows skipped together give the total: 2 written and 1 skipped read
        // "holds 2 of 3 games.", while a list of one row ends in "game."
        const std::size_t rows = result.rowsWritten.size() + result.skipped.size();
        text = "The image " + result.outputPath + " holds " + std::to_string(result.rowsWritten.size()) +
               " of " + std::to_string(rows) + (rows == 1 ? " game." : " games.");
        if (!result.gamesWritten.empty()) {
            text += "\n" + namesLine("Written:", result.gamesWritten);
        }
        for (const std::string& problem : saveProblems(result)) {
            text += "\n" + problem;
        }
    }
    if (result.placeholderEmulator) {
        text += "\n" + placeholderNote(result);
    }
    return text;
}

}  // namespace tolvik
