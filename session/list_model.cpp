/*
 * Keeps the list's rows, the current row and the size estimate in step through every change. A
 * front end passes the panel's fields in; commit writes them into the current row's record and
 * from there into the database. select and sort commit before current_ changes, since it says
 * which row the fields belong to. current_ is -1 or the index of an existing row, and each method
 * that changes the rows or their order restores that.
 */
#include "session/list_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "catalogue/display_forms.h"
#include "catalogue/rom_entry_maker.h"
#include "platform/utf8_text.h"

namespace tolvik {

std::string totalText(int64_t estimate) {
    return estimate < kSizeLimit ? formatKilobytes(estimate) : "TOO BIG!";
}

// The pointers lead into rows_, so any change to the rows can leave them dangling.
std::vector<const RomEntry*> ListModel::entries() const {
    std::vector<const RomEntry*> entries;
    entries.reserve(rows_.size());
    for (const AddedRom& row : rows_) {
        entries.push_back(&row.entry);
    }
    return entries;
}

std::string ListModel::rowText(int row) const {
    // A name from an older database that is not UTF-8 shows as Windows-1252 in the row too.
    return has(row) ? shownText(makeRowText(at(row).record)) : std::string();
}

std::string ListModel::rowNote(int row) const {
    std::string text;
    if (!has(row)) {
        return text;
    }
    for (std::string_view note : entryNotes(at(row))) {
        if (!text.empty()) {
            text += '\n';
        }
        text += note;
    }
    return text;
}

PanelView ListModel::panel() const {
    PanelView view;
    // Without a current row the default view goes back, unbound and with empty fields.
    if (!has(current_)) {
        return view;
    }
    const RomEntry& entry = at(current_);
    view.bound = true;
    view.fields = panelFieldsOf(entry.record);
    view.fileName = entry.fileName;
    view.romSize = formatKilobytes(entry.bodySize);
    view.fileNote = rowNote(current_);
    return view;
}

int ListModel::append(std::vector<AddedRom> rows) {
    const int first = count();
    for (const AddedRom& row : rows) {
        estimate_ += row.roundedSize + kRecordCost;
    }
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    // An empty `rows` makes has(first) false, so current_ stays -1 rather than naming a row that
    // does not exist.
    if (current_ == -1 && has(first)) {
        current_ = first;
    }
    return first;
}

int ListModel::append(AddedRom row) {
    std::vector<AddedRom> one;
    // Pushed in by move, since an initializer list would copy the row.
    one.push_back(std::move(row));
    return append(std::move(one));
}

void ListModel::select(int row, const PanelFields& panel) {
    // current_ still names the row the panel shows, so its edits land in that row.
    commit(panel);
    current_ = has(row) ? row : -1;
}

void ListModel::commit(const PanelFields& panel) {
    if (!has(current_)) {
        return;
    }
    RomEntry& entry = rows_[static_cast<std::size_t>(current_)].entry;
    // The record is changed first, because the database is given the entry as it then stands.
    commitFields(panel, entry.record);
    storeGameRecord(database_, entry);
}

void ListModel::rename(std::string_view text) {
    if (!has(current_)) {
        return;
    }
    RomEntry& entry = rows_[static_cast<std::size_t>(current_)].entry;
    commitName(text, entry.record);
    storeGameRecord(database_, entry);
}

ListModel::Removal ListModel::remove(std::span<const int> rows) {
    Removal removal;
    for (int row : rows) {
        if (has(row)) {
            removal.removed.push_back(row);
        }
    }
    // Sorting brings duplicates together for std::unique and puts the lowest row first, which the
    // choice of the current row relies on. In a list of 6, {4, 1, 4, 9} becomes {1, 4}.
    std::sort(removal.removed.begin(), removal.removed.end());
    removal.removed.erase(std::unique(removal.removed.begin(), removal.removed.end()), removal.removed.end());
    if (removal.removed.empty()) {
        removal.current = current_;
        return removal;
    }
    // From the end, so the rows still to go keep their numbers.
    for (auto row = removal.removed.rbegin(); row != removal.removed.rend(); ++row) {
        const RomEntry& entry = at(*row);
        estimate_ -= entry.bodySize + kRecordCost;
        rows_.erase(rows_.begin() + *row);
    }
    // Removing rows 1 and 4 of 6 gives min(1, 3) = 1. When every row went, count() - 1 is -1,
    // which is the value for no row.
    current_ = std::min(removal.removed.front(), count() - 1);
    removal.current = current_;
    return removal;
}

void ListModel::replace(int row, AddedRom replacement) {
    if (!has(row)) {
        return;
    }
    AddedRom& old = rows_[static_cast<std::size_t>(row)];
    // kRecordCost is left out because the old row's and the new row's cancel. This must come
    // before the move, which overwrites the old body size.
    estimate_ += replacement.roundedSize - old.entry.bodySize;
    old = std::move(replacement);
}

int ListModel::move(int row, int delta) {
    const int neighbour = delta < 0 ? row - 1 : row + 1;
    if (!has(row) || !has(neighbour)) {
        return -1;
    }
    // Only the two rows trade places, so the estimate is unaffected and current_ needs changing
    // only if it named one of them.
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(neighbour)]);
    if (current_ == row) {
        current_ = neighbour;
    } else if (current_ == neighbour) {
        current_ = row;
    }
    return neighbour;
}

void ListModel::sort(const PanelFields& panel) {
    if (rows_.empty()) {
        return;
    }
    // Must come before the sort: afterwards current_ could point at another game, which would then
    // receive the panel's fields.
    commit(panel);
    std::stable_sort(rows_.begin(), rows_.end(), [](const AddedRom& a, const AddedRom& b) {
        return compareNamesIgnoringCase(a.entry.record.nameView(), b.entry.record.nameView()) < 0;
    });
    current_ = 0;
}

std::string ListModel::sizeProblem(const std::string& emulatorImagePath) const {
    return sizeLimitProblem(estimate_, emulatorImagePath);
}

}  // namespace tolvik
