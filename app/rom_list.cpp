// The ROM list: adding files by the chooser or by a drop, removing, moving, sorting, choosing a row.

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/builder_dialog.h"
#include "app/chooser_filters.h"
#include "app/control_ids.h"
#include "catalogue/game_database.h"
#include "framework/progress.h"
#include "platform/path_text.h"
#include "session/patch_pairing.h"

namespace tolvik {

void BuilderDialog::addRomEntries(const std::vector<AddItem>& files, int ontoRow) {
    // A patch chosen or dropped with its ROM is applied to it; one that goes with none is told of.
    PairedItems paired = pairPatches(files);
    if (paired.items.empty() && paired.loosePatches.size() == 1 && list_.has(ontoRow)) {
        patchRow(ontoRow, paired.loosePatches.front());
        return;
    }
    for (const AddItem& patch : paired.loosePatches) {
        refusals_.push_back(joinPath(patch.directory ? *patch.directory : std::string(), patch.fileName) +
                            ": a patch, and no ROM of its name came with it");
    }
    // Each file is read whole for its CRC: many large ones take a while. The wait cursor shows at
    // once, and a display with a way to stop once it takes long; what was read by then is added.
    fw::CWaitCursor wait;
    addItems(paired.items, true);
}

void BuilderDialog::addItems(const std::vector<AddItem>& items, bool progress) {
    AddOptions options;
    // Made once the add knows how many files there are (a folder's are found first).
    std::optional<fw::CProgress> display;
    if (progress) {
        options.progress = [this, &display](int done, int total, const std::string& name) {
            if (!display) {
                display.emplace(this, "Adding ROMs", total);
            }
            return display->step(done, "Reading " + name);
        };
    }
    // A zip archive gives a row for each ROM in it; what cannot be added is told of afterwards.
    AddOutcome added = addRoms(database_, items, options);
    display.reset();
    refusals_.insert(refusals_.end(), added.refusals.begin(), added.refusals.end());
    // A patch beside a ROM that could not be used: the ROM is in the list as it is.
    refusals_.insert(refusals_.end(), added.warnings.begin(), added.warnings.end());
    appendRows(std::move(added.rows));
}

void BuilderDialog::patchRow(int row, const AddItem& patch) {
    // The row's ROM is added again with the patch given, from its stored text: a file, or a
    // member of its archive.
    AddItem item = AddItem::remembered(romPath(list_.at(row)));
    item.patch = joinPath(patch.directory ? *patch.directory : std::string(), patch.fileName);
    AddOutcome added;
    {
        fw::CWaitCursor wait;
        added = addRoms(database_, {item});
    }
    refusals_.insert(refusals_.end(), added.refusals.begin(), added.refusals.end());
    if (added.rows.size() != 1) {
        return;
    }
    list_.replace(row, std::move(added.rows.front()));
    rows_.refreshText(row);
    ListSetCurSel(ids::kRomList, list_.current());
    showTotal();
    if (row == list_.current()) {
        showSelectedEntry();
    }
}

void BuilderDialog::appendRows(std::vector<AddedRom> rows) {
    if (rows.empty()) {
        return;
    }
    const bool hadCurrent = list_.current() != -1;
    const int first = list_.append(std::move(rows));
    rows_.appended(first);
    // Once for the batch: laying the total out again per row is most of a long list's start.
    showTotal();
    if (!hadCurrent) {
        ListSetCurSel(ids::kRomList, list_.current());
        showSelectedEntry();
    }
}

void BuilderDialog::tellRefusals() {
    if (refusals_.empty()) {
        return;
    }
    std::string text = refusals_.size() == 1 ? "This could not be added:" : "These could not be added:";
    for (const std::string& refusal : refusals_) {
        text += "\n" + refusal;
    }
    refusals_.clear();
    fw::AfxMessageBox(this, text, {}, fw::MessageIcon::Warning);
}

void BuilderDialog::onAddClicked() {
    const std::string romDirectory = settings_.romDirectory();

    // Every name SNES files and their patches go by first: most are ".sfc", and a folder of them
    // looks empty under "*.SMC", which stays second.
    setChooserFilters(chooser_,
                      {{kRomsAndPatchesFilter, kRomsAndPatchesPatterns},
                       {"*.SMC", "*.SMC"},
                       {"*.*", "*.*"}});
    chooser_.fileName.clear();
    chooser_.initialDirectory = romDirectory;
    chooser_.title = "Add files...";
    chooser_.defaultExtension.clear();
    chooser_.multiSelect = true;
    chooser_.fileMustExist = true;
    chooser_.overwritePrompt = false;

    std::optional<fw::ChosenFiles> chosen = fw::services().chooseOpenFiles(this, chooser_);
    if (!chosen) {
        return;
    }
    // The chooser may end the folder in a separator; the remembered folder has none.
    auto directory = std::make_shared<const std::string>(withoutTrailingSeparators(chosen->directory));
    std::vector<AddItem> files;
    for (const std::string& name : chosen->names) {
        files.push_back(AddItem::chosen(directory, name));
    }
    addRomEntries(files);
    // The root comes as an empty directory; the next chooser must open there, not in ".".
    settings_.storeRomDirectory(standaloneDirectory(*directory));
    tellRefusals();
}

void BuilderDialog::onDropFiles(const fw::DropInfo& drop) {
    // Each dropped file is looked for in its own folder. Files of one folder share one directory
    // string, as the files of one Add do.
    std::vector<std::shared_ptr<const std::string>> directories;
    std::shared_ptr<const std::string> first;
    std::vector<AddItem> files;
    for (const std::string& path : drop.paths) {
        const std::size_t separator = lastSeparator(path);
        if (separator == std::string::npos) {
            continue;
        }
        const std::string_view folder(path.data(), separator);
        auto known = std::find_if(directories.begin(), directories.end(),
                                  [folder](const auto& directory) { return *directory == folder; });
        std::shared_ptr<const std::string> directory;
        if (known != directories.end()) {
            directory = *known;
        } else {
            directory = std::make_shared<const std::string>(folder);
            directories.push_back(directory);
        }
        if (!first) {
            first = directory;
        }
        files.push_back(AddItem::chosen(directory, path.substr(separator + 1)));
    }
    addRomEntries(files, drop.row);
    // A drop in which no path named a folder leaves the remembered folder alone.
    if (first) {
        settings_.storeRomDirectory(standaloneDirectory(*first));
    }
    tellRefusals();
}

void BuilderDialog::onRemoveClicked() {
    removeRows(ListGetSelItems(ids::kRomList));
}

void BuilderDialog::removeRows(const std::vector<int>& rows) {
    // The panel's unsaved edits go with the rows: no commit.
    const ListModel::Removal removal = list_.remove(rows);
    if (removal.removed.empty()) {
        return;
    }
    rows_.removed(removal.removed);
    ListSetCurSel(ids::kRomList, removal.current);
    showSelectedEntry();
    showTotal();
}

int BuilderDialog::onMoveDelta(int delta) {
    // The answer 1 keeps the up-down control's own position: it serves only as two arrows.
    constexpr int kKeepPosition = 1;
    if (moveSelectedRow(delta)) {
        // So that the arrow keys go on moving the row.
        GotoDlgCtrl(ids::kMoveSpin);
    }
    return kKeepPosition;
}

bool BuilderDialog::moveSelectedRow(int delta) {
    // Moving is for one row: with several selected, nothing says where each should go.
    const std::vector<int> selected = ListGetSelItems(ids::kRomList);
    if (selected.size() != 1) {
        return false;
    }
    // The neighbour goes to the other side of the moved row, which keeps the panel's binding.
    const int moved = list_.move(selected.front(), delta);
    if (moved == -1) {
        return false;
    }
    rows_.moved(selected.front(), moved);
    ListSetCurSel(ids::kRomList, moved);
    return true;
}

void BuilderDialog::onSortClicked() {
    if (list_.count() == 0) {
        return;
    }
    list_.sort(panelFields());
    rows_.showAll();
    ListSetCurSel(ids::kRomList, list_.current());
    showSelectedEntry();
}

void BuilderDialog::onListSelChange() {
    // The model's current row is still the one the panel shows, so its edits land in that row.
    list_.select(ListGetCurSel(ids::kRomList), panelFields());
    showSelectedEntry();
}

}  // namespace tolvik
