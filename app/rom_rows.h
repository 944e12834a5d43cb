#pragma once
// The ROM list's rows: the entries in row order, owned here, and the list control showing their
// row texts. Every change of the rows goes through this class, so a row and its entry never part.

#include <functional>
#include <string>
#include <vector>

#include "catalogue/game_record.h"
#include "framework/dialog.h"

namespace tolvik {

// What the window says of a doubtful file, one note a line; empty for a file without doubts.
std::string doubtText(const RomEntry& entry);

class RomRows {
  public:
    RomRows(fw::CDialog& dialog, int listId) : dialog_(dialog), listId_(listId) {}

    int count() const { return static_cast<int>(entries_.size()); }
    bool has(int row) const { return row >= 0 && row < count(); }
    // The entry of an existing row (has(row)); valid until the rows change.
    const RomEntry& at(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    RomEntry& at(int row) { return entries_[static_cast<std::size_t>(row)]; }

    // Appends a row; its index.
    int append(RomEntry entry);
    void remove(int row);
    // Exchanges a row with the one just above or below it. The neighbour's list row is the one
    // taken out and put back on the other side, so the row itself keeps the list's selection.
    void exchangeWithNeighbour(int row, int neighbour);
    // The row's text again, after its entry's name changed. The list's selection is the caller's.
    void refreshText(int row);
    // Orders the rows, keeping the order of rows that compare equal.
    void sort(const std::function<bool(const RomEntry&, const RomEntry&)>& before);

  private:
    void setText(int row);
    // Puts the entry's row at `index` (-1: at the end), with its text and its doubts as the tool
    // tip; the row's index.
    int putRow(int index, const RomEntry& entry);

    fw::CDialog& dialog_;
    int listId_;
    std::vector<RomEntry> entries_;
};

}  // namespace tolvik
