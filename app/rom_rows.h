#pragma once
// The ROM list control as a view of the list model: it shows the model's rows, their texts and
// their notes as tool tips, and is told after each change of the model which rows changed.

#include <span>
#include <string>

#include "framework/dialog.h"
#include "session/list_model.h"

namespace tolvik {

// `text`, then the note on a line of its own when there is one.
std::string withNote(std::string text, const std::string& note);
// A row's tool tip: where its ROM is (the full path, or the archive and the member), then its
// note.
std::string rowToolTip(const RomEntry& entry, const std::string& note);

class RomRows {
  public:
    RomRows(fw::CDialog& dialog, int listId, const ListModel& model)
        : dialog_(dialog), listId_(listId), model_(model) {}

    // The model's rows from `first` on were appended.
    void appended(int first);
    // These rows (ascending, as the model numbered them before) were removed.
    void removed(std::span<const int> rows);
    // `row` moved to `neighbour`'s place. The neighbour's list row is the one taken out and put
    // back on the other side, so the moved row itself keeps the list's selection.
    void moved(int row, int neighbour);
    // The row's text again, after its entry's name changed. The list's selection is the caller's.
    void refreshText(int row);
    // Every row again, after the model reordered them.
    void showAll();

  private:
    // Puts the model's row `row` into the list at `index` (-1: at the end), with its text and its
    // note as the tool tip.
    void putRow(int row, int index);

    fw::CDialog& dialog_;
    int listId_;
    const ListModel& model_;
};

}  // namespace tolvik
