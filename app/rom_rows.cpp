#include "app/rom_rows.h"

#include <algorithm>
#include <utility>

namespace tolvik {

int RomRows::append(RomEntry entry) {
    const int row = dialog_.ListAddString(listId_, makeRowText(entry.record));
    entries_.push_back(std::move(entry));
    return row;
}

void RomRows::remove(int row) {
    if (!has(row)) {
        return;
    }
    dialog_.ListDeleteString(listId_, row);
    entries_.erase(entries_.begin() + row);
}

void RomRows::exchangeWithNeighbour(int row, int neighbour) {
    if (!has(row) || !has(neighbour) || (neighbour != row - 1 && neighbour != row + 1)) {
        return;
    }
    dialog_.ListDeleteString(listId_, neighbour);
    dialog_.ListInsertString(listId_, row, makeRowText(at(neighbour).record));
    std::swap(at(row), at(neighbour));
}

void RomRows::refreshText(int row) {
    if (has(row)) {
        setText(row);
    }
}

void RomRows::setText(int row) {
    // A list row's text changes only by deleting and inserting it again.
    dialog_.ListDeleteString(listId_, row);
    dialog_.ListInsertString(listId_, row, makeRowText(at(row).record));
}

void RomRows::sort(const std::function<bool(const RomEntry&, const RomEntry&)>& before) {
    std::stable_sort(entries_.begin(), entries_.end(), before);
    dialog_.ListResetContent(listId_);
    for (const RomEntry& entry : entries_) {
        dialog_.ListAddString(listId_, makeRowText(entry.record));
    }
}

}  // namespace tolvik
