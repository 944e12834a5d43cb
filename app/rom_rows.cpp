#include "app/rom_rows.h"

#include <optional>

#include "catalogue/zip_archive.h"
#include "platform/file_system.h"

namespace tolvik {

namespace {

// A member's entry has its archive for a directory: a folder never is a regular file.
bool isArchiveMember(const RomEntry& entry) {
    if (!entry.directory || !hasZipExtension(*entry.directory)) {
        return false;
    }
    const std::optional<FileInfo> info = queryFile(*entry.directory);
    return info && info->kind == FileKind::Regular;
}

}  // namespace

std::string withNote(std::string text, const std::string& note) {
    return note.empty() ? text : text + "\n" + note;
}

std::string rowToolTip(const RomEntry& entry, const std::string& note) {
    if (isArchiveMember(entry)) {
        return withNote("Archive: " + *entry.directory + "\nMember: " + entry.fileName, note);
    }
    return withNote(romPath(entry), note);
}

void RomRows::putRow(int row, int index) {
    const int put = dialog_.ListInsertString(listId_, index, model_.rowText(row));
    dialog_.ListSetToolTip(listId_, put, rowToolTip(model_.at(row), model_.rowNote(row)));
}

void RomRows::appended(int first) {
    for (int row = first; row < model_.count(); ++row) {
        putRow(row, -1);
    }
}

void RomRows::removed(std::span<const int> rows) {
    // From the end, so the rows still to go keep their numbers.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        dialog_.ListDeleteString(listId_, *row);
    }
}

void RomRows::moved(int row, int neighbour) {
    // The model's `row` now holds the neighbour's entry.
    dialog_.ListDeleteString(listId_, neighbour);
    putRow(row, row);
}

void RomRows::refreshText(int row) {
    if (!model_.has(row)) {
        return;
    }
    // A list row's text changes only by deleting and inserting it again.
    dialog_.ListDeleteString(listId_, row);
    putRow(row, row);
}

void RomRows::showAll() {
    dialog_.ListResetContent(listId_);
    for (int row = 0; row < model_.count(); ++row) {
        putRow(row, -1);
    }
}

}  // namespace tolvik
