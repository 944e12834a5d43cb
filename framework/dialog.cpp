// CDialog: the window's life, its controls by id, and the message routing. The toolkit's window
// stands behind it as a DialogBackend.

#include "framework/dialog.h"

#include <algorithm>
#include <utility>

#include "framework/backend.h"
#include "resources/dialog_template.h"

namespace tolvik::fw {

intptr_t DialogBackend::deliver(const MessageEvent& event) {
    return delivering_ ? owner_.SendMessage(event) : 0;
}

// Once delivery has stopped the answer is false, so the key is not claimed for an owner that is
// going away.
bool DialogBackend::deliverKey(int key, unsigned modifiers) {
    return delivering_ && owner_.TranslateAccelerator(key, modifiers);
}

void DialogBackend::deliverCommand(int id, int code) {
    MessageEvent event;
    event.message = Message::Command;
    event.code = code;
    event.controlId = id;
    deliver(event);
}

CDialog::CDialog(int templateId, CDialog* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
    // The derived window is gone already: no message may reach its handlers while the widgets die.
    if (backend_) {
        backend_->stopDelivery();
    }
}

// Runs for each Create(), so a dialog object can be shown again: the old window is silenced before
// it is destroyed, and the last run's result is cleared. An unknown template leaves backend_ null,
// which Create() reports as failure.
void CDialog::createBackend() {
    if (backend_) {
        backend_->stopDelivery();
        backend_.reset();
    }
    ended_ = false;
    result_ = 0;
    const res::DialogTemplate* dialogTemplate = res::findDialogTemplate(templateId_);
    if (dialogTemplate == nullptr) {
        return;
    }
    // A parent that has no window at this moment counts as no parent.
    backend_ =
        createDialogBackend(*this, *dialogTemplate, parent_ != nullptr ? parent_->backend_.get() : nullptr);
}

// Uses backend_ unchecked, so the window must exist. A result of 0 makes show() leave the focus
// where it is.
int CDialog::firstTabStop() const {
    // The first control of the template that the Tab key stops at and that can take the focus now.
    const res::DialogTemplate* dialogTemplate = res::findDialogTemplate(templateId_);
    if (dialogTemplate == nullptr) {
        return 0;
    }
    for (const res::ControlTemplate& control : dialogTemplate->controls) {
        if ((control.styles & res::kTabStop) && backend_->hasControl(control.id) &&
            backend_->isEnabled(control.id)) {
            return control.id;
        }
    }
    return 0;
}

bool CDialog::Create() {
    createBackend();
    if (!backend_) {
        return false;
    }
    // The controls exist but the window is not shown yet. Returning false keeps a focus the
    // handler has set; after true, firstTabStop() runs on the state the handler left, so controls
    // it disabled are skipped.
    const bool focusFirst = OnInitDialog();
    // EndDialog() was called during initialization: the window is never shown, yet creation
    // succeeded. DoModal() still enters runModal(), which ends through the task EndDialog()
    // posted.
    if (ended_) {
        return true;
    }
    backend_->show(focusFirst ? firstTabStop() : 0);
    return true;
}

intptr_t CDialog::DoModal() {
    if (!Create()) {
        return -1;
    }
    backend_->runModal();
    return result_;
}

// The flag and the result are set at once, so isEnded() is true for the rest of the current
// handler; only the window's going is deferred. The task may capture `this` because the backend
// drops queued tasks when it goes away.
void CDialog::EndDialog(intptr_t result) {
    ended_ = true;
    result_ = result;
    // The window goes once the current handler has returned: hiding it moves the focus, and the
    // focus loss's own handler must not run inside the one that ended the dialog.
    if (backend_) {
        backend_->post([this] {
            backend_->hide();
            backend_->quitModal();
        });
    }
}

void CDialog::PostClose() {
    if (!backend_) {
        return;
    }
    // ended_ is tested when the task runs, not when it is queued, so a dialog that ended in
    // between gets no close request.
    backend_->post([this] {
        if (!ended_) {
            MessageEvent close;
            close.message = Message::Close;
            backend_->deliver(close);
        }
    });
}

void CDialog::SetWindowText(const std::string& caption) {
    if (backend_) {
        backend_->setCaption(caption);
    }
}

std::string CDialog::GetWindowText() const {
    return backend_ ? backend_->caption() : std::string();
}

void CDialog::SetIcon(int iconId, bool big) {
    // One window icon serves every size; the small one is drawn from it.
    if (backend_ && big) {
        backend_->setIcon(iconId);
    }
}

DialogSize CDialog::GetClientSize() const {
    return backend_ ? backend_->clientSize() : DialogSize{};
}

void CDialog::SetClientSize(DialogSize size) {
    if (backend_) {
        backend_->setClientSize(size);
    }
}

// The first matching entry wins and the modifiers must be equal, not just included: a key bound
// with kModControl (1) does not answer to Ctrl+Shift (3).
bool CDialog::TranslateAccelerator(int key, unsigned modifiers) {
    const auto bound = std::find_if(accelerators_.begin(), accelerators_.end(), [&](const Accelerator& a) {
        return a.key == key && a.modifiers == modifiers && (a.onlyIn == 0 || a.onlyIn == focusedControl());
    });
    if (bound == accelerators_.end()) {
        return false;
    }
    const int id = bound->commandId;
    if (isPushButton(id)) {
        // As a click: the focus moves first, so an edit left behind reports its change before the
        // button's own handler runs.
        if (IsItemEnabled(id)) {
            GotoDlgCtrl(id);
            SendMessage({.message = Message::Command, .code = BN_CLICKED, .controlId = id});
        }
        // A disabled button still uses up the key, so the focused control does not act on it
        // instead.
        return true;
    }
    // This code is not BN_CLICKED, so OnCommand()'s built-in answers to IDOK and IDCANCEL do not
    // apply. It equals LBN_SELCHANGE, which leaves the control id to tell the two apart in the
    // table. The key counts as taken even if no handler matches.
    SendMessage({.message = Message::Command, .code = ACCEL_COMMAND, .controlId = id});
    return true;
}

bool CDialog::isPushButton(int id) const {
    const res::DialogTemplate* dialogTemplate = res::findDialogTemplate(templateId_);
    if (dialogTemplate == nullptr) {
        return false;
    }
    return std::any_of(
        dialogTemplate->controls.begin(), dialogTemplate->controls.end(),
        [id](const res::ControlTemplate& c) { return c.id == id && c.kind == res::ControlKind::PushButton; });
}

// From here to the list calls, a dialog without a window ignores changes and answers queries with
// an empty value, so callers need not test for one.
bool CDialog::hasControl(int id) const {
    return backend_ && backend_->hasControl(id);
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    if (backend_) {
        backend_->setText(id, text);
    }
}

std::string CDialog::GetDlgItemText(int id) const {
    return backend_ ? backend_->text(id) : std::string();
}

void CDialog::EnableItem(int id, bool enable) {
    if (backend_) {
        backend_->setEnabled(id, enable);
    }
}

bool CDialog::IsItemEnabled(int id) const {
    return backend_ && backend_->isEnabled(id);
}

void CDialog::CheckDlgButton(int id, bool checked) {
    if (backend_) {
        backend_->setChecked(id, checked);
    }
}

bool CDialog::IsDlgButtonChecked(int id) const {
    return backend_ && backend_->isChecked(id);
}

void CDialog::GotoDlgCtrl(int id) {
    if (backend_) {
        backend_->setFocus(id);
    }
}

int CDialog::focusedControl() const {
    return backend_ ? backend_->focusedControl() : 0;
}

void CDialog::LimitText(int id, int maxBytes) {
    if (backend_) {
        // A negative limit becomes 0, which the backend takes as no limit.
        backend_->setTextLimit(id, maxBytes > 0 ? maxBytes : 0);
    }
}

void CDialog::SetItemToolTip(int id, const std::string& text) {
    if (backend_) {
        backend_->setToolTip(id, text);
    }
}

void CDialog::SetItemAccessibleName(int id, const std::string& name) {
    if (backend_) {
        backend_->setAccessibleName(id, name);
    }
}

void CDialog::ListSetToolTip(int id, int index, const std::string& text) {
    if (backend_) {
        backend_->listSetToolTip(id, index, text);
    }
}

void CDialog::SetButtonIcon(int id, int iconId) {
    if (backend_) {
        backend_->setButtonIcon(id, iconId);
    }
}

void CDialog::SetRejectedCharacters(int id, const std::string& characters) {
    if (backend_) {
        backend_->setRejectedCharacters(id, characters);
    }
}

int CDialog::ListAddString(int id, const std::string& text) {
    return ListInsertString(id, -1, text);
}

int CDialog::ListInsertString(int id, int index, const std::string& text) {
    return backend_ ? backend_->listInsert(id, index, text) : -1;
}

int CDialog::ListDeleteString(int id, int index) {
    return backend_ ? backend_->listDelete(id, index) : -1;
}

void CDialog::ListResetContent(int id) {
    if (backend_) {
        backend_->listReset(id);
    }
}

int CDialog::ListGetCount(int id) const {
    return backend_ ? backend_->listCount(id) : 0;
}

std::string CDialog::ListGetText(int id, int index) const {
    return backend_ ? backend_->listText(id, index) : std::string();
}

int CDialog::ListGetCurSel(int id) const {
    return backend_ ? backend_->listSelection(id) : -1;
}

std::vector<int> CDialog::ListGetSelItems(int id) const {
    return backend_ ? backend_->listSelectedRows(id) : std::vector<int>{};
}

void CDialog::ListSetCurSel(int id, int index) {
    if (backend_) {
        backend_->listSelect(id, index);
    }
}

// ---- Message routing.

bool CDialog::OnInitDialog() {
    // True asks Create() to focus the first usable tab stop.
    return true;
}

// The first matching entry handles the event and the search ends, so an entry for any control (id
// 0) hides later ones for a particular id. `result` is untouched when nothing matches; a handler
// returning 0 still counts as a match.
bool CDialog::dispatch(const MessageEvent& event, intptr_t& result) {
    const bool hasCode = event.message == Message::Command || event.message == Message::Notify;
    for (const MessageEntry& entry : messageTable_) {
        // An entry with an empty handler is passed over, since calling an empty std::function
        // throws.
        if (entry.message != event.message || !entry.handler) {
            continue;
        }
        if (hasCode && entry.code != event.code) {
            continue;
        }
        if (entry.controlId != 0 && entry.controlId != event.controlId) {
            continue;
        }
        result = entry.handler(event);
        return true;
    }
    return false;
}

bool CDialog::OnCommand(uint32_t wParam, int controlId) {
    MessageEvent event;
    event.message = Message::Command;
    // EN_KILLFOCUS from control 5 arrives as 0x02000005 and gives back 0x0200. Only 16 bits
    // survive, so a negative code such as UDN_DELTAPOS would not come back as itself; that one
    // travels as Notify. The id is taken from its own parameter, not from the low half.
    event.code = static_cast<int>(wParam >> 16);
    event.controlId = controlId;
    intptr_t ignored = 0;
    // Finding a handler is enough, whatever it returns, so a table entry for a click on IDOK or
    // IDCANCEL replaces the default below and must call EndDialog() itself.
    if (dispatch(event, ignored)) {
        return true;
    }
    // The dialog's own answers to OK and Cancel.
    if (event.code == BN_CLICKED && (controlId == IDOK || controlId == IDCANCEL)) {
        EndDialog(controlId);
        return true;
    }
    return false;
}

// Going through SendMessage() gives a close request the same course as a click on Cancel,
// including an overridden OnCommand() or a table entry for IDCANCEL.
void CDialog::defaultClose() {
    MessageEvent cancel;
    cancel.message = Message::Command;
    cancel.code = BN_CLICKED;
    cancel.controlId = IDCANCEL;
    SendMessage(cancel);
}

// Commands go through the virtual OnCommand(), so a derived dialog can step in before the table,
// and the answer is only 1 or 0 for handled or not. Other messages return their handler's own
// value, and a handler for Close or Paint replaces the default below.
intptr_t CDialog::SendMessage(const MessageEvent& event) {
    if (event.message == Message::Command) {
        return OnCommand(makeCommandParam(event.controlId, event.code), event.controlId) ? 1 : 0;
    }
    intptr_t result = 0;
    if (dispatch(event, result)) {
        return result;
    }
    switch (event.message) {
        case Message::Close:
            defaultClose();
            break;
        case Message::Paint:
            if (event.paint != nullptr) {
                event.paint->defaultPaint();
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tolvik::fw
