#pragma once
// Adding ROMs to the list, the one way every front end does it: the window's Add, drop and start,
// `tolvik-cli info` and `build`. A path given may be a ROM file, a zip archive (each SNES ROM in
// it becomes a row) or a folder (its ROMs and zip archives: its files in byte order of their
// names, then its subfolders the same way, depth first, links to folders not followed). A stored
// text from the remembered list may also name a member of an archive.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalogue/archive_file.h"
#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "platform/file_system.h"

namespace tolvik {

// One thing to add.
struct AddItem {
    // A path the user gave: the folder (shared by the files of one Add or drop) and the name in it.
    static AddItem chosen(std::shared_ptr<const std::string> directory, std::string fileName);
    // A row of the remembered list, as the settings file stores it.
    static AddItem remembered(std::string storedText);

    std::shared_ptr<const std::string> directory;
    std::string fileName;
    bool stored = false;  // fileName is a whole stored text; directory is unused
    // How messages and rows name this item and what is found in it ("roms/set.zip" where the path
    // is "/home/me/roms/set.zip"); empty: by its path.
    std::string shownAs;
    // A patch file given with the ROM (a path): applied to it, or the ROM is refused. The item must
    // be one ROM (a file, or an archive that holds one).
    std::string patch;
    std::string patchShownAs;  // how messages name that patch; empty: by its path
};

// Where a row's record came from.
enum class RecordOrigin {
    New,         // made from the ROM: detected flags, the name from the file's name
    Database,    // the database file holds the game
    EarlierRow,  // a game added earlier in this run (an identical file) gave it
};

// What a sizes-only add keeps of a ROM for its block, so that the ROM is opened once: the file
// kept open since it was measured, or its bytes read then; for a member, its archive kept open
// (its members are not inflated before their blocks).
struct MeasuredRom {
    InputFile file;
    uint64_t size = 0;  // as measured
    bool held = false;  // `bytes` is the ROM
    std::vector<uint8_t> bytes;
    std::shared_ptr<const ArchiveFile> archive;
};

struct AddedRom {
    RomEntry entry;
    int64_t roundedSize = 0;  // the size estimate grows by this plus kRecordCost
    RecordOrigin origin = RecordOrigin::New;
    // False when the add took sizes only: the entry has its source and size but no record yet
    // (see inspectAddedRom).
    bool inspected = true;
    std::string shown;  // the row's path in messages, after the item's shownAs
    // A plain file's identity as opened (sizes only), which the build's check of its output uses.
    std::optional<FileIdentity> identity;
    std::shared_ptr<MeasuredRom> measured;  // sizes only: the ROM as measured, when kept
};

struct AddOutcome {
    std::vector<AddedRom> rows;  // in the order they go into the list
    // What was not added, each "PATH: why" (no such file, a folder link, not a ROM, a damaged
    // archive or member ...), in the order they were met.
    std::vector<std::string> refusals;
    // Patches found beside a ROM that could not be applied, each "PATH: NAME: why"; the ROM was
    // added as it is.
    std::vector<std::string> warnings;
    bool givenPatchRefused = false;  // a ROM was refused because the patch given with it failed
    bool stopped = false;  // the progress callback asked to stop; what was added stays
};

struct AddOptions {
    // Read each ROM now (its CRC, header and record). Off: sizes only, from a file's status and an
    // archive's central directory, so that a build reads each ROM once, for its block.
    bool inspect = true;
    // Sizes only: how many files (ROMs and archives) may stay open from their measuring to their
    // block, and how many bytes of ROM files that cannot stay open may be read and held
    // meanwhile (those beyond are opened again for their blocks).
    std::size_t keepOpen = 0;
    int64_t holdUpTo = 0;
    // Apply the patch beside each ROM (see patch_convention.h). A ROM with a patch, given or
    // found, is read and patched as it is added, even with `inspect` off, so that a patch that
    // fails is told before anything is built.
    bool patchesBeside = true;
    // Told before each file or archive is taken into the list: its number from 0, how many there
    // are, and its name. False: stop there. (ROM files are read on several threads, a few ahead of
    // their turn; what is read past a stop is dropped.)
    std::function<bool(int done, int total, const std::string& name)> progress;
};

AddOutcome addRoms(GameDatabase& database, const std::vector<AddItem>& items, const AddOptions& options = {});

// The same add, a file at a time, for a front end that has to hear a stop between files while
// nothing of its own runs (the page, whose worker takes no message during a call). Made, it has
// found the items' files (folders walked) in the order addRoms reads them; each next() reads one.
// The rows and refusals gather in outcome(). addRoms is this run to the end, asking `progress`
// before each file; here the caller asks itself, and options.progress is not called.
class RomAdd {
  public:
    RomAdd(GameDatabase& database, const std::vector<AddItem>& items, const AddOptions& options = {});
    ~RomAdd();
    RomAdd(const RomAdd&) = delete;
    RomAdd& operator=(const RomAdd&) = delete;

    int total() const;  // the files found
    int done() const;   // the files read so far
    // File `index`: the path its bytes are read from (for a member, its archive's), and its name
    // as progress tells it.
    const std::string& path(int index) const;
    const std::string& name(int index) const;
    // Takes the next file into outcome() (with several threads, the ROM files of the next few are
    // read together, on the first of them); nothing once every file is taken.
    void next();
    AddOutcome& outcome();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The games the rows made so far brought into the database, to tell a later copy of one (an
// EarlierRow) from a game the database held.
using NewGames = std::unordered_set<uint32_t>;

// The entry of a row added with sizes only, from the ROM's bytes as read for its block: what the
// add would have made of it then. The database grows as the add would have made it grow; rows
// made one after the other share `newGames`.
AddedRom inspectAddedRom(GameDatabase& database, const AddedRom& planned, std::span<const uint8_t> rom,
                         NewGames& newGames);

}  // namespace tolvik
