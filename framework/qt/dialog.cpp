// CDialog on the Qt backend: the window's life, its controls by id, and the message routing.

#include "framework/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <utility>

#include "framework/qt/controls.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::fw {

namespace {

QString toQt(const std::string& text) {
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

// The first control of the template that the Tab key stops at and that can take the focus now.
int firstTabStop(const DialogBackend& backend) {
    // The order of the template decides, not the position on screen. A stop that is disabled is
    // passed over, since it could not take the focus.
    for (const res::ControlTemplate& control : backend.dialogTemplate().controls) {
        const QWidget* widget = backend.control(control.id);
        if ((control.styles & res::kTabStop) && widget != nullptr && widget->isEnabled()) {
            return control.id;
        }
    }
    // Create passes the same 0 when no control is to be focused.
    return 0;
}

}  // namespace

// Nothing is built here: the template is looked up and the parent's window read when Create runs,
// so the parent must still exist then.
CDialog::CDialog(int templateId, CDialog* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() {
    // The derived window is gone already: no message may reach its handlers while the widgets die.
    if (backend_) {
        backend_->stopDelivery();
    }
}

// Starts each opening afresh, so one object can be opened again. On failure backend_ stays null,
// which is how Create learns of it.
void CDialog::createBackend() {
    if (backend_) {
        // Silenced first, because widgets can still raise events while they are destroyed, such as
        // an edit losing the focus.
        backend_->stopDelivery();
        backend_.reset();
    }
    // A value left from an earlier run would make Create return before showing the window and
    // PostClose drop its message.
    ended_ = false;
    result_ = 0;
    const res::DialogTemplate* dialogTemplate = res::findDialogTemplate(templateId_);
    // Widgets cannot exist without a QApplication, so this counts as a failure just as an unknown
    // template does.
    if (dialogTemplate == nullptr || QApplication::instance() == nullptr) {
        return;
    }
    backend_ = std::make_unique<DialogBackend>(*this, *dialogTemplate);
    if (parent_ != nullptr && parent_->backend_) {
        // The flags are handed over again because setParent without them would turn the dialog
        // into a plain child drawn inside its parent.
        backend_->window()->setParent(parent_->backend_->window(), backend_->window()->windowFlags());
    }
}

bool CDialog::Create() {
    createBackend();
    if (!backend_) {
        return false;
    }
    // Runs while the controls exist but the window is not yet shown, so a handler can fill them
    // unseen. Returning false keeps the focus from being moved to the first tab stop.
    const bool focusFirst = OnInitDialog();
    // The handler may have called EndDialog already. The window then stays hidden, yet this is a
    // success: after EndDialog(7) in OnInitDialog, DoModal returns 7.
    if (ended_) {
        return true;
    }
    backend_->show(focusFirst ? firstTabStop(*backend_) : 0);
    return true;
}

intptr_t CDialog::DoModal() {
    if (!Create()) {
        // No window could be made. EndDialog(-1) would give the caller the same value.
        return -1;
    }
    backend_->runModal();
    return result_;
}

// Only hides the window and stops the modal loop. The backend stays, so the controls can still be
// read after DoModal returns, and a handler that calls this does not lose its window while it
// runs.
void CDialog::EndDialog(intptr_t result) {
    ended_ = true;
    result_ = result;
    if (backend_) {
        backend_->hide();
        backend_->quitModal();
    }
}

// The close is queued, so the caller finishes before any handler sees it.
void CDialog::PostClose() {
    if (!backend_) {
        return;
    }
    QPointer<QDialog> window = backend_->window();
    QMetaObject::invokeMethod(
        window,
        [this, window] {
            // The dialog may have ended between posting and delivery; a second close would then
            // run the handlers again. The window is tested before any member is read.
            if (window && !ended_) {
                MessageEvent close;
                close.message = Message::Close;
                backend_->send(close);
            }
        },
        Qt::QueuedConnection);
}

void CDialog::SetWindowText(const std::string& caption) {
    if (backend_) {
        backend_->window()->setWindowTitle(toQt(caption));
    }
}

std::string CDialog::GetWindowText() const {
    return backend_ ? toUtf8(backend_->window()->windowTitle()) : std::string();
}

void CDialog::SetIcon(int iconId, bool big) {
    // One window icon serves every size here; the small one is drawn from it.
    if (backend_ && big) {
        backend_->window()->setWindowIcon(iconFor(iconId));
    }
}

bool CDialog::hasControl(int id) const {
    return backend_ && backend_->control(id) != nullptr;
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    // An unknown id or no window gives null, which the casts pass on as null, so the call then
    // does nothing. Kinds other than these three are ignored as well.
    QWidget* widget = backend_ ? backend_->control(id) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(toQt(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(toQt(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(toQt(text));
    }
}

std::string CDialog::GetDlgItemText(int id) const {
    const QWidget* widget = backend_ ? backend_->control(id) : nullptr;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return toUtf8(edit->text());
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return toUtf8(label->text());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return toUtf8(button->text());
    }
    // An unknown control and one without text both answer with an empty string; hasControl tells
    // them apart.
    return {};
}

void CDialog::EnableItem(int id, bool enable) {
    if (QWidget* widget = backend_ ? backend_->control(id) : nullptr) {
        widget->setEnabled(enable);
    }
}

bool CDialog::IsItemEnabled(int id) const {
    const QWidget* widget = backend_ ? backend_->control(id) : nullptr;
    // A control that does not exist counts as disabled.
    return widget != nullptr && widget->isEnabled();
}

void CDialog::CheckDlgButton(int id, bool checked) {
    // Plain push buttons are not checkable and are left alone. setChecked does not emit clicked,
    // so a change made here does not come back as BN_CLICKED.
    if (auto* button = qobject_cast<QAbstractButton*>(backend_ ? backend_->control(id) : nullptr);
        button != nullptr && button->isCheckable()) {
        button->setChecked(checked);
    }
}

bool CDialog::IsDlgButtonChecked(int id) const {
    const auto* button = qobject_cast<const QAbstractButton*>(backend_ ? backend_->control(id) : nullptr);
    return button != nullptr && button->isChecked();
}

void CDialog::GotoDlgCtrl(int id) {
    if (QWidget* widget = backend_ ? backend_->control(id) : nullptr) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

int CDialog::focusedControl() const {
    if (!backend_) {
        return 0;
    }
    const QWidget* focus = QApplication::focusWidget();
    // The focus widget belongs to the whole application, so one in another window, such as a child
    // dialog, must not be reported as ours.
    if (focus == nullptr || focus->window() != backend_->window()) {
        return 0;
    }
    // The lookup climbs through the parents, so a focused inner part of a control yields that
    // control's id.
    return backend_->controlId(focus);
}

void CDialog::LimitText(int id, int maxChars) {
    if (qt::EditControl* edit = backend_ ? backend_->edit(id) : nullptr) {
        // Zero is the filter's value for no limit, so a zero or negative argument removes it.
        edit->filter().setLimit(maxChars > 0 ? maxChars : 0);
    }
}

// An icon id without a resource gives an empty icon, which clears the button's picture.
void CDialog::SetButtonIcon(int id, int iconId) {
    if (auto* button = qobject_cast<QAbstractButton*>(backend_ ? backend_->control(id) : nullptr)) {
        // The picture is drawn at its full canvas size; the corner it fills shows inside the button.
        button->setIcon(iconFor(iconId));
        button->setIconSize(QSize(32, 32));
        button->update();
    }
}

void CDialog::SetRejectedCharacters(int id, const std::string& characters) {
    if (qt::EditControl* edit = backend_ ? backend_->edit(id) : nullptr) {
        // Replaces the whole earlier set rather than adding to it.
        edit->filter().setRejected(toQt(characters));
    }
}

int CDialog::ListAddString(int id, const std::string& text) {
    qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    // No row has index -1, so it can stand for a missing list.
    return list != nullptr ? list->addString(toQt(text)) : -1;
}

int CDialog::ListInsertString(int id, int index, const std::string& text) {
    qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    return list != nullptr ? list->insertString(index, toQt(text)) : -1;
}

int CDialog::ListDeleteString(int id, int index) {
    qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    // On success this is the number of rows left, not the index deleted.
    return list != nullptr ? list->deleteString(index) : -1;
}

void CDialog::ListResetContent(int id) {
    if (qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr) {
        list->resetContent();
    }
}

int CDialog::ListGetCount(int id) const {
    const qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    // Zero rather than -1, so a loop over the rows of a missing list simply does not run.
    return list != nullptr ? list->rowCount() : 0;
}

std::string CDialog::ListGetText(int id, int index) const {
    const qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    return list != nullptr ? toUtf8(list->rowText(index)) : std::string();
}

void CDialog::ListSetItemData(int id, int index, std::shared_ptr<void> data) {
    if (qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr) {
        list->setRowData(index, std::move(data));
    }
}

std::shared_ptr<void> CDialog::ListGetItemData(int id, int index) const {
    const qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    return list != nullptr ? list->rowData(index) : nullptr;
}

int CDialog::ListGetCurSel(int id) const {
    const qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr;
    return list != nullptr ? list->selectedRow() : -1;
}

void CDialog::ListSetCurSel(int id, int index) {
    if (qt::ListBox* list = backend_ ? backend_->listBox(id) : nullptr) {
        // An index out of range, such as -1, clears the selection. The list keeps changes made by
        // code silent, so no LBN_SELCHANGE follows.
        list->selectRow(index);
    }
}

// ---- Message routing: toolkit-free from here on.

bool CDialog::OnInitDialog() {
    return true;
}

// Runs the first entry that matches and returns true; `result` is left untouched when none does.
// The order of the table therefore matters: an entry for every control hides a later one for a
// single control.
bool CDialog::dispatch(const MessageEvent& event, intptr_t& result) {
    // Only these two kinds are told apart by a code; for the others the code of an entry is
    // ignored.
    const bool hasCode = event.message == Message::Command || event.message == Message::Notify;
    for (const MessageEntry& entry : messageTable_) {
        // Calling an empty std::function would throw, so an entry without a handler is skipped.
        if (entry.message != event.message || !entry.handler) {
            continue;
        }
        if (hasCode && entry.code != event.code) {
            continue;
        }
        // An entry with id 0 takes any control: for an event from control 5, an entry for 7 is
        // skipped and one for 0 is taken.
        if (entry.controlId != 0 && entry.controlId != event.controlId) {
            continue;
        }
        result = entry.handler(event);
        // Handled even if the handler returned 0; the return value and `result` are separate
        // answers.
        return true;
    }
    return false;
}

bool CDialog::OnCommand(uint32_t wParam, int controlId) {
    MessageEvent event;
    event.message = Message::Command;
    // The code sits in the upper 16 bits: 0x03000005 gives 0x0300, that is 768. The lower half is
    // not read, as the id comes whole in its own argument.
    event.code = static_cast<int>(wParam >> 16);
    event.controlId = controlId;
    intptr_t ignored = 0;
    if (dispatch(event, ignored)) {
        return true;
    }
    // The dialog's own answers to OK and Cancel.
    if (event.code == BN_CLICKED && (controlId == IDOK || controlId == IDCANCEL)) {
        // Reached only if no table entry took the click, so a handler for IDOK replaces this and
        // must call EndDialog itself. The id becomes the result of DoModal.
        EndDialog(controlId);
        return true;
    }
    return false;
}

// Closing is turned into a click on Cancel, so a handler for IDCANCEL covers both. Without one,
// OnCommand ends the dialog with IDCANCEL.
void CDialog::defaultClose() {
    MessageEvent cancel;
    cancel.message = Message::Command;
    cancel.code = BN_CLICKED;
    cancel.controlId = IDCANCEL;
    SendMessage(cancel);
}

intptr_t CDialog::SendMessage(const MessageEvent& event) {
    // Commands go through OnCommand, which has defaults of its own for OK and Cancel. The sender
    // learns only whether the command was handled, not what the handler returned.
    if (event.message == Message::Command) {
        return OnCommand(makeCommandParam(event.controlId, event.code), event.controlId) ? 1 : 0;
    }
    intptr_t result = 0;
    // A handled message skips the defaults below, so a Close handler that does not end the dialog
    // keeps it open.
    if (dispatch(event, result)) {
        return result;
    }
    switch (event.message) {
        case Message::Close:
            defaultClose();
            break;
        case Message::Paint:
            // A paint message sent without a painting context has nothing to draw on.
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
