// The window as a whole: its message table, its set-up, the close request and the minimized icon.

#include "app/builder_dialog.h"

#include <cctype>
#include <iterator>
#include <string>
#include <utility>

#include "app/control_ids.h"
#include "app/window_help.h"
#include "framework/messages.h"
#include "framework/paths.h"
#include "platform/path_text.h"
#include "resources/dialog_template.h"

namespace tolvik {

namespace {

// The remembered list's keys are formed with room for seven digits; indices beyond are not read.
constexpr int kMaxRememberedRows = 10'000'000;

}  // namespace

std::string asSentence(std::string text) {
    if (!text.empty()) {
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    }
    return text;
}

IconOrigin minimizedIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    // C++ division truncates toward zero, as the halves must.
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

BuilderDialog::BuilderDialog(GameDatabase& database, WindowStart start)
    : fw::CDialog(res::IDD_BUILDER),
      database_(database),
      list_(database),
      rows_(*this, ids::kRomList, list_),
      start_(std::move(start)) {
    using fw::Message;
    auto command = [](int code, int id, auto&& action) {
        return fw::MessageEntry{Message::Command, code, id, [action](const fw::MessageEvent&) -> intptr_t {
                                    action();
                                    return 0;
                                }};
    };
    setMessageTable({
        {Message::Paint, 0, 0,
         [this](const fw::MessageEvent& e) -> intptr_t {
             if (e.paint != nullptr) {
                 onPaint(*e.paint);
             }
             return 0;
         }},
        {Message::QueryDragIcon, 0, 0,
         [this](const fw::MessageEvent&) -> intptr_t { return onQueryDragIcon(); }},
        command(fw::BN_CLICKED, ids::kAdd, [this] { onAddClicked(); }),
        command(fw::BN_CLICKED, ids::kRemove, [this] { onRemoveClicked(); }),
        command(fw::LBN_SELCHANGE, ids::kRomList, [this] { onListSelChange(); }),
        command(fw::EN_KILLFOCUS, ids::kName, [this] { renameSelectedEntry(); }),
        {Message::Close, 0, 0,
         [this](const fw::MessageEvent&) -> intptr_t {
             onClose();
             return 0;
         }},
        command(fw::BN_CLICKED, ids::kSave, [this] { onSaveClicked(); }),
        {Message::DropFiles, 0, 0,
         [this](const fw::MessageEvent& e) -> intptr_t {
             if (e.drop != nullptr) {
                 onDropFiles(*e.drop);
             }
             return 0;
         }},
        command(fw::BN_CLICKED, ids::kSort, [this] { onSortClicked(); }),
        {Message::Notify, fw::UDN_DELTAPOS, ids::kMoveSpin,
         [this](const fw::MessageEvent& e) -> intptr_t { return onMoveDelta(e.delta); }},
        command(fw::BN_CLICKED, ids::kDifference, [this] { onDifferenceClicked(); }),
        {Message::SysCommand, 0, 0,
         [this](const fw::MessageEvent& e) -> intptr_t {
             onSysCommand(e.sysCommand);
             return 0;
         }},
        command(fw::BN_CLICKED, fw::IDCANCEL, [this] { onCancel(); }),
        command(fw::ACCEL_COMMAND, ids::kCmdRemoveSelected, [this] { onRemoveClicked(); }),
        command(fw::ACCEL_COMMAND, ids::kCmdMoveUp, [this] { moveSelectedRow(-1); }),
        command(fw::ACCEL_COMMAND, ids::kCmdMoveDown, [this] { moveSelectedRow(1); }),
        command(fw::ACCEL_COMMAND, ids::kCmdHelp, [this] { onHelp(); }),
    });
    // Add and Save as their buttons (the focus moves to them first, as with a click); the others
    // leave the focus where it is, so Delete can go on removing and Alt+arrows moving.
    SetAccelerators({
        {'O', fw::kModControl, ids::kAdd},
        {'S', fw::kModControl, ids::kSave},
        {fw::kKeyDelete, 0, ids::kCmdRemoveSelected, ids::kRomList},
        {fw::kKeyUp, fw::kModAlt, ids::kCmdMoveUp},
        {fw::kKeyDown, fw::kModAlt, ids::kCmdMoveDown},
        {fw::kKeyF1, 0, ids::kCmdHelp},
    });
}

BuilderDialog::~BuilderDialog() = default;

std::optional<RomEntry> BuilderDialog::entryAt(int row) const {
    if (!list_.has(row)) {
        return std::nullopt;
    }
    return list_.at(row);
}

bool BuilderDialog::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    SetWindowText("Tolvik");
    SetIcon(res::IDI_APP, true);
    SetButtonIcon(ids::kAdd, res::IDI_ADD);
    SetButtonIcon(ids::kRemove, res::IDI_REMOVE);
    applyTypingRules();
    // The buttons show only their pictures: the tips and the names say what they do.
    for (const auto& [id, name] :
         {std::pair{ids::kAdd, "Add ROMs\u2026"}, std::pair{ids::kRemove, "Remove"}}) {
        SetItemToolTip(id, name);
        SetItemAccessibleName(id, name);
    }

    // The empty list: no current row, the starting estimate.
    showTotal();
    showSelectedEntry();

    workingDirectory_ = fw::GetCurrentDirectory();
    dataDirectory_ = start_.dataFolder.empty() ? workingDirectory_ : start_.dataFolder;
    settings_.setPath(dataFilePath(kSettingsFileName));
    databasePath_ = dataFilePath(kDatabaseFileName);

    if (const std::optional<WindowSize> size = settings_.windowSize()) {
        SetClientSize({size->width, size->height});
    }
    openedSize_ = GetClientSize();
    CheckDlgButton(ids::kRememberList, settings_.rememberList());
    // Before the reload: every remembered ROM is looked up in the database.
    databaseLoad_ = loadDatabase(database_, databasePath_);
    databaseAsLoaded_ = snapshotOf(database_);
    if (!maySaveOver(databaseLoad_)) {
        // Said once, now, so the user can mend the file before doing work that relies on it.
        fw::AfxMessageBox(this,
                          asSentence(describeDatabaseLoad(databaseLoad_, databasePath_)) +
                              ".\nIt is left as it is: games added or changed now will not be saved to it.",
                          {}, fw::MessageIcon::Warning);
    }
    if (IsDlgButtonChecked(ids::kRememberList)) {
        addRememberedList();
        tellRefusals();
    }
    if (!start_.roms.empty()) {
        fw::DropInfo given{ids::kRomList, {}};
        for (const std::string& rom : start_.roms) {
            given.paths.push_back(fw::GetFullPathName(rom));
        }
        onDropFiles(given);
    }

    // The framework then gives the focus to the first tab stop, the ROM list.
    return true;
}

std::string BuilderDialog::dataFilePath(const char* name) const {
    return start_.dataFolder.empty() ? fw::GetFullPathName(name) : joinPath(start_.dataFolder, name);
}

void BuilderDialog::addRememberedList() {
    // Every remembered ROM is read whole, before the window shows: a long list takes a while.
    fw::CWaitCursor wait;
    // Each stored text is taken apart once: a file's path, or an archive's and a member's name.
    std::vector<AddItem> items;
    for (RememberedRow& row : settings_.rememberedRows(kMaxRememberedRows)) {
        items.push_back(AddItem::remembered(std::move(row.path)));
        items.back().patch = std::move(row.patch);
    }
    // One batch: the total is laid out once for the whole list.
    addItems(items, false);
}

bool BuilderDialog::OnCommand(uint32_t wParam, int controlId) {
    // Enter without a focused push button sends IDOK; the window has no OK button and stays open.
    if (wParam == static_cast<uint32_t>(fw::IDOK)) {
        return true;
    }
    return fw::CDialog::OnCommand(wParam, controlId);
}

void BuilderDialog::onClose() {
    settings_.storeRememberList(IsDlgButtonChecked(ids::kRememberList));
    defaultClose();
}

void BuilderDialog::onCancel() {
    // Escape and the close request both end here: the size is kept either way.
    rememberSize();
    EndDialog(fw::IDCANCEL);
}

void BuilderDialog::rememberSize() {
    const fw::DialogSize size = GetClientSize();
    if (size != openedSize_ && size.cx > 0 && size.cy > 0) {
        settings_.storeWindowSize({size.cx, size.cy});
        openedSize_ = size;
    }
}

void BuilderDialog::onHelp() {
    fw::AfxMessageBox(this, std::string(windowHelpText()), {}, fw::MessageIcon::Information);
}

void BuilderDialog::onPaint(fw::PaintContext& paint) {
    if (!paint.isIconic()) {
        paint.defaultPaint();
        return;
    }
    paint.eraseIconBackground();
    const IconOrigin origin =
        minimizedIconOrigin(paint.clientWidth(), paint.clientHeight(), paint.iconWidth(), paint.iconHeight());
    paint.drawIcon(origin.x, origin.y, res::IDI_APP);
}

int BuilderDialog::onQueryDragIcon() {
    return res::IDI_APP;
}

void BuilderDialog::onSysCommand(uint32_t /*command*/) {
    // The system menu is the platform's own; every command takes its default course after this.
}

}  // namespace tolvik
