#pragma once
// "Save...", the one way every front end does it: the image, then the game database (locked,
// read again and merged with what another run stored meanwhile), then the remembered list. The
// result says what was written, which rows were left out and why, and which file could not be
// written and why, so that each front end tells the user the same truth.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/game_database.h"
#include "platform/file_error.h"
#include "session/add_roms.h"
#include "session/build_request.h"

namespace tolvik {

// A row of the remembered list as the settings file keeps it: its stored text, and the patch
// given with its ROM (empty for none; a patch beside the ROM is found again the same way).
struct StoredRow {
    std::string text;
    std::string patch;
};

struct SaveRequest {
    BuildRequest build;    // build.rows: the list's entries in row order
    int64_t estimate = 0;  // the list's size estimate, checked against the limit first
    GameDatabase* database = nullptr;
    const DatabaseSnapshot* asLoaded = nullptr;  // what the merge goes by
    // False when the database could not be read at the start: saving over it would lose it.
    bool maySaveDatabase = true;
    // Rows added with sizes only (AddOptions::inspect off): their entries are made, each from the
    // one read of its ROM, as their blocks go out; build.rows must point at these rows' entries.
    std::vector<AddedRom>* planned = nullptr;
    // For planned rows: the settings panel's commit into row 0, which the list selected when the
    // first ROM was added. It goes into row 0's block at once and into the database once every
    // row is made, as rows further down took their records before the commit.
    std::function<void(RomEntry&)> commitRow0;
    // Writes the remembered list: each row written, in order. Unset: the list is not remembered.
    // Gives why it could not be written, or None.
    std::function<FileError(const std::vector<StoredRow>& rows)> rememberList;
    // Told of each row whose ROM was read, just before its block goes out.
    std::function<void(int row, int rows, const std::string& shown)> onBlock;
    bool durable = true;
};

struct SkippedRow {
    int row = 0;
    std::string name;    // the game's name, or the file's where the row was never read
    std::string reason;  // "PATH: why"
};

enum class SaveStep { Done, NotTried, Failed };

struct SaveResult {
    // The image. Not written: `imageProblem` says why, and nothing else was written either.
    bool imageWritten = false;
    std::string imageProblem;
    std::vector<int> rowsWritten;
    std::vector<std::string> gamesWritten;  // their names, in order
    std::vector<SkippedRow> skipped;
    uint64_t imageSize = 0;
    bool placeholderEmulator = false;  // the image holds the built-in placeholder, no emulator
    std::string outputPath;
    std::string emulatorImagePath;  // where a Tolvik.bin would have been taken from
    // The database and the remembered list, each with the sentence that says what went wrong.
    SaveStep database = SaveStep::NotTried;
    std::string databaseProblem;
    SaveStep list = SaveStep::NotTried;  // NotTried: not asked to remember it
    std::string listProblem;

    // Everything asked for was written, every row included.
    bool allWell() const;
};

SaveResult saveSession(const SaveRequest& request);

// What the user is told, the same in every front end.
// "Done!" when all went well, else what was written, which games were left out and why, and
// which files were not written and why; the placeholder's note after either.
std::string endMessage(const SaveResult& result);
// The note on an image that holds no emulator: where to put Tolvik.bin.
std::string placeholderNote(const SaveResult& result);
// "NAME was left out: PATH: why."
std::string leftOutText(const SkippedRow& row);
// The problems alone, one sentence each: skipped rows, then the database, then the list.
std::vector<std::string> saveProblems(const SaveResult& result);

}  // namespace tolvik
