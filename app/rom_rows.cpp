#include "app/rom_rows.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/utf8_text.h"
#include "catalogue/rom_entry_maker.h"

namespace tolvik {

std::string doubtText(const RomEntry& entry) {
    std::string text;
    for (std::string_view note : entryNotes(entry)) {
        if (!text.empty()) {
            text += '\n';
        }
        text += note;
    }
    return text;
}

int RomRows::putRow(int index, const RomEntry& entry) {
    // A name from an older database that is not UTF-8 shows as Windows-1252 in the row too.
    const int row = dialog_.ListInsertString(listId_, index, shownText(makeRowText(entry.record)));
    dialog_.ListSetToolTip(listId_, row, doubtText(entry));
    return row;
}

int RomRows::append(RomEntry entry) {
    const int row = putRow(-1, entry);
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
    putRow(row, at(neighbour));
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
    putRow(row, at(row));
}

void RomRows::sort(const std::function<bool(const RomEntry&, const RomEntry&)>& before) {
    std::stable_sort(entries_.begin(), entries_.end(), before);
    dialog_.ListResetContent(listId_);
    for (const RomEntry& entry : entries_) {
        putRow(-1, entry);
    }
}

}  // namespace tolvik
