#pragma once
// A dialog window built from a dialog template, with controls reached by their ids and a message
// table that binds (message, notification, control id) to a handler. Toolkit-free: the window
// itself is a DialogBackend (framework/backend.h) that the toolkit's backend supplies.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/layout.h"
#include "framework/messages.h"

namespace tolvik::fw {

class DialogBackend;

using MessageHandler = std::function<intptr_t(const MessageEvent&)>;

struct MessageEntry {
    Message message;
    int code;       // notification code; ignored for messages without one
    int controlId;  // 0: any
    MessageHandler handler;
};

class CDialog {
  public:
    explicit CDialog(int templateId, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    int templateId() const { return templateId_; }

    // Creates the window, runs OnInitDialog, shows it centred and runs until EndDialog.
    intptr_t DoModal();
    // Creates and shows the window and runs OnInitDialog without a loop of its own (tests drive it).
    bool Create();
    // Ends the dialog with `result`; the window goes after the current handler returns.
    void EndDialog(intptr_t result);
    bool isEnded() const { return ended_; }
    intptr_t result() const { return result_; }
    // Queues a close request, handled after the current handler returns.
    void PostClose();

    // Whole window.
    void SetWindowText(const std::string& caption);
    std::string GetWindowText() const;
    void SetIcon(int iconId, bool big);
    // The client area in dialog units. A resizable window takes a new size within its template's
    // and the screen's; others keep theirs.
    DialogSize GetClientSize() const;
    void SetClientSize(DialogSize size);
    // The keys bound to commands while the window runs (framework/messages.h says how).
    void SetAccelerators(std::vector<Accelerator> accelerators) { accelerators_ = std::move(accelerators); }
    // Runs the command a key is bound to; false when it is bound to none here and now. The backend
    // asks before the focused control sees the key.
    bool TranslateAccelerator(int key, unsigned modifiers);

    // Controls by id.
    bool hasControl(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    void CheckDlgButton(int id, bool checked);
    bool IsDlgButtonChecked(int id) const;
    void GotoDlgCtrl(int id);    // gives the keyboard focus to a control
    int focusedControl() const;  // 0 when no control of this window has the focus
    // At most `maxBytes` bytes of UTF-8 typed or pasted; a paste keeps the characters that fit.
    void LimitText(int id, int maxBytes);
    void SetButtonIcon(int id, int iconId);
    // Shown while the pointer rests on the control; empty: none.
    void SetItemToolTip(int id, const std::string& text);
    // The control's name for assistive technology.
    void SetItemAccessibleName(int id, const std::string& name);
    // Characters the edit refuses, typed or pasted.
    void SetRejectedCharacters(int id, const std::string& characters);

    // List box of text rows. None of these sends LBN_SELCHANGE: only the user's own selection
    // changes do.
    int ListAddString(int id, const std::string& text);
    int ListInsertString(int id, int index, const std::string& text);
    int ListDeleteString(int id, int index);  // the count left, or -1
    void ListResetContent(int id);
    int ListGetCount(int id) const;
    std::string ListGetText(int id, int index) const;
    int ListGetCurSel(int id) const;                 // the first selected row; -1: none
    std::vector<int> ListGetSelItems(int id) const;  // every selected row, ascending
    void ListSetCurSel(int id, int index);           // that row alone; -1 clears the selection
    // Shown while the pointer rests on the row; empty: none.
    void ListSetToolTip(int id, int index, const std::string& text);

    // Routes a message to the table; used by the backend and by tests that send one directly.
    intptr_t SendMessage(const MessageEvent& event);

    DialogBackend* backend() const { return backend_.get(); }

  protected:
    virtual bool OnInitDialog();
    // wParam: control id in the low half, notification code in the high half. The default routes
    // BN_CLICKED/EN_*/LBN_* to the message table, and ends the dialog on IDOK or IDCANCEL.
    virtual bool OnCommand(uint32_t wParam, int controlId);
    // The close request's default course: the cancel command.
    void defaultClose();
    void setMessageTable(std::vector<MessageEntry> table) { messageTable_ = std::move(table); }

  private:
    bool dispatch(const MessageEvent& event, intptr_t& result);
    void createBackend();
    int firstTabStop() const;
    bool isPushButton(int id) const;

    int templateId_;
    CDialog* parent_;
    std::unique_ptr<DialogBackend> backend_;
    std::vector<MessageEntry> messageTable_;
    std::vector<Accelerator> accelerators_;
    bool ended_ = false;
    intptr_t result_ = 0;
};

}  // namespace tolvik::fw
