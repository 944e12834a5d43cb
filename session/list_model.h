#pragma once
// The ROM list of a build session: its rows in image order, the row the settings panel is bound
// to, and the size estimate with its limit. Every front end keeps its list here and shows what
// this says; the rules of adding, removing, moving, sorting and committing the panel are decided
// here once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/game_database.h"
#include "catalogue/game_record.h"
#include "image/compilation.h"
#include "session/add_roms.h"
#include "session/panel_fields.h"

namespace tolvik {

// What the panel shows: the bound row's fields, or none.
struct PanelView {
    bool bound = false;
    PanelFields fields;    // all texts empty and boxes clear when unbound
    std::string fileName;  // below the panel: the entry's file name, no folder
    std::string romSize;   // "%ik" of the body size
    std::string fileNote;  // what is doubtful about the file, one note a line; often empty
};

// "%ik" of the estimate, or "TOO BIG!" at the size limit and above.
std::string totalText(int64_t estimate);

class ListModel {
  public:
    // Commits and renames store the row's record in `database`, which outlives the model.
    explicit ListModel(GameDatabase& database) : database_(database) {}

    int count() const { return static_cast<int>(rows_.size()); }
    bool has(int row) const { return row >= 0 && row < count(); }
    // The entry of an existing row (has(row)); valid until the rows change.
    const RomEntry& at(int row) const { return rows_[static_cast<std::size_t>(row)].entry; }
    // The entries in row order: the order of the image's game blocks.
    std::vector<const RomEntry*> entries() const;
    // The row's text in the list: '*' for a game with patch text, else a blank; a blank; the name
    // as shown text.
    std::string rowText(int row) const;
    // What is doubtful about the row's file, one note a line (its tool tip); often empty.
    std::string rowNote(int row) const;

    // The row the panel is bound to, -1 for none.
    int current() const { return current_; }
    PanelView panel() const;

    // Appends the rows an add made, in order, with one change of the estimate for all of them:
    // each row's rounded size (copier header included) and kRecordCost. When no row was current,
    // the first appended row becomes current. The index of the first appended row.
    int append(std::vector<AddedRom> rows);
    int append(AddedRom row);

    // The user chose another row: `panel` (the fields as the user left them) is committed into
    // the row still current, then `row` becomes current (-1: none).
    void select(int row, const PanelFields& panel);
    // The panel's fields into the current row's record and the database; nothing without a
    // current row. The name is not read (commitName).
    void commit(const PanelFields& panel);
    // The name edit left with `text`: stored in the current row's record (see commitName) and the
    // database, every time, changed or not.
    void rename(std::string_view text);

    struct Removal {
        std::vector<int> removed;  // the rows taken out, as they were numbered, in ascending order
        int current = -1;          // the row now current
    };
    // Removes the given rows (any order; duplicates and rows that do not exist are left out),
    // lowering the estimate by each one's body size and kRecordCost (so a headered file leaves its
    // 512 bytes behind). The panel is not committed:
    // its edits go with the row. The row now current is the one that took the first removed row's
    // place, or the last row when none did; -1 when the list is empty. The database keeps its
    // records.
    Removal remove(std::span<const int> rows);

    // Puts `replacement` in place of `row` (a patch dropped on it makes it another game): the
    // estimate loses the old row as a removal does and gains the new one as an append does. The
    // current row stays; its panel is neither committed nor shown again.
    void replace(int row, AddedRom replacement);

    // Moves `row` one place up (delta < 0) or down (otherwise), exchanging it with its neighbour;
    // the current row follows its entry. The panel is neither committed nor shown again. The
    // moved row's new index, or -1 when it cannot move (no such row, or at that end).
    int move(int row, int delta);

    // Commits `panel`, then orders the rows by name (bytes compared with ASCII letters folded to
    // small; rows that compare equal keep their order) and makes row 0 current. Nothing at all on
    // an empty list, not even the commit.
    void sort(const PanelFields& panel);

    // The estimate of the image's size in bytes: kStartingEstimate, plus each added row's
    // rounded size and kRecordCost, minus each removed row's body size and kRecordCost.
    int64_t estimate() const { return estimate_; }
    std::string totalText() const { return tolvik::totalText(estimate_); }
    // Empty when a build of the list fits with the emulator image at `emulatorImagePath` (the
    // built-in one when no file is there); otherwise the message for the user.
    std::string sizeProblem(const std::string& emulatorImagePath) const;

  private:
    GameDatabase& database_;
    std::vector<AddedRom> rows_;
    int current_ = -1;
    int64_t estimate_ = kStartingEstimate;
};

}  // namespace tolvik
