#pragma once
// Everything a window toolkit supplies to the dialog framework. CDialog, the message routing, the
// services switch, the message box and CWinApp are written once, in framework/*.cpp, on top of
// this; a backend (framework/qt/, framework/win32/) implements this header and nothing else.
//
// Text crosses this boundary as UTF-8; the backend converts at its own edge. Control ids are the
// template's; a call naming an id the window does not have, or a control of another kind, does
// nothing and answers the empty value.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/layout.h"
#include "framework/messages.h"
#include "resources/dialog_template.h"

namespace tolvik::fw {

class CDialog;
class UiServices;

// The toolkit's window behind one CDialog, laid out from its template: dialog units become pixels
// from the template's font, controls are made in template order (which is the Tab order), frames
// lie under the controls they frame.
//
// What the window relies on, per control kind:
// - push button: a click sends BN_CLICKED; Enter on a focused push button clicks it.
// - check box: a click toggles it and sends BN_CLICKED.
// - edit: losing the focus sends EN_KILLFOCUS before whatever took the focus reacts (but not when
//   the edit's own context menu borrows it); kNumber lets only digits be typed or pasted; text set
//   by code is never refused.
// - list box: single selection, or with kExtendedSelection the platform's own several rows (Shift
//   and Ctrl clicks and keys); only the user's own selection changes send LBN_SELCHANGE
//   (kNotify), never the list calls below; a click beside the rows, or a Ctrl+click on the only
//   selected row, leaves the selection alone;
//   with kAcceptFiles, local files dropped on it arrive as Message::DropFiles, posted once the drop
//   has been accepted (the platform's drop message comes after the drag ends, too).
// - up-down control: an arrow pressed sends Notify/UDN_DELTAPOS with delta -1 (up) or +1 (down),
//   repeated while held; with kArrowKeys and the focus, the Up and Down keys do the same.
// - static text: with kEllipsisMiddle a text too wide for the control is shown with its middle
//   replaced by an ellipsis; text() still gives it whole.
// - the window: the caption's close button sends Message::Close; Escape sends IDCANCEL; Enter with
//   no push button focused sends IDOK; painting sends Message::Paint with a PaintContext. The
//   window never closes by itself. A key pressed anywhere in it goes to deliverKey() before the
//   focused control sees it, and the control never sees it when that answers true. A resizable
//   template's window can be made larger than the template, never smaller; its controls then
//   follow their kMove and kGrow styles (framework/layout.h).
//
// Every message goes to the owner through deliver(), which stops once the owner begins to go away.
class DialogBackend {
  public:
    explicit DialogBackend(CDialog& owner) : owner_(owner) {}
    virtual ~DialogBackend() = default;
    DialogBackend(const DialogBackend&) = delete;
    DialogBackend& operator=(const DialogBackend&) = delete;

    // The window. show() centres it on its screen, gives the focus to `focusId` (0: leave it) and
    // activates it. runModal() returns when quitModal() is called, at once if it was called before.
    virtual void show(int focusId) = 0;
    virtual void hide() = 0;
    virtual void runModal() = 0;
    virtual void quitModal() = 0;
    // Runs `task` after the current message has been handled, from the toolkit's queue. A task still
    // queued when the backend goes away is dropped.
    virtual void post(std::function<void()> task) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void setIcon(int iconId) = 0;

    // Controls of any kind.
    virtual bool hasControl(int id) const = 0;
    // Edits, static texts, buttons and check boxes.
    virtual void setText(int id, const std::string& text) = 0;
    virtual std::string text(int id) const = 0;
    virtual void setEnabled(int id, bool enable) = 0;
    virtual bool isEnabled(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;  // check boxes
    virtual bool isChecked(int id) const = 0;
    virtual void setFocus(int id) = 0;
    virtual int focusedControl() const = 0;  // 0 when no control of this window has the focus
    virtual void setButtonIcon(int id, int iconId) = 0;
    // The text shown while the pointer rests on a control (empty: none).
    virtual void setToolTip(int id, const std::string& text) = 0;
    // What assistive technology calls the control (a screen reader's name of a button with an
    // icon and no text).
    virtual void setAccessibleName(int id, const std::string& name) = 0;

    // The client area in dialog units of the template's font, and a new one for it, kept within
    // the template's size and the screen.
    virtual DialogSize clientSize() const = 0;
    virtual void setClientSize(DialogSize size) = 0;

    // Edits: at most `maxBytes` bytes of the text's UTF-8 form, as the program stores it (0: no
    // limit). Typing past it is refused; a paste keeps the whole characters that fit. Text set by
    // code is not cut.
    virtual void setTextLimit(int id, int maxBytes) = 0;
    // Characters refused when typed or pasted.
    virtual void setRejectedCharacters(int id, const std::string& characters) = 0;

    // List boxes. Rows are text only; none of these sends LBN_SELCHANGE.
    virtual int listInsert(int id, int index, const std::string& text) = 0;  // -1 appends; the row, or -1
    virtual int listDelete(int id, int index) = 0;                           // the count left, or -1
    virtual void listReset(int id) = 0;
    virtual int listCount(int id) const = 0;
    virtual std::string listText(int id, int index) const = 0;
    virtual int listSelection(int id) const = 0;                  // the first selected row; -1: none
    virtual std::vector<int> listSelectedRows(int id) const = 0;  // ascending
    // That row alone selected (and the one a Shift click or key extends from); out of range clears
    // the selection.
    virtual void listSelect(int id, int index) = 0;
    // The text shown while the pointer rests on a row (empty: none). It goes with the row: a row
    // inserted later has none of its own until given one.
    virtual void listSetToolTip(int id, int index, const std::string& text) = 0;

    // The backend's way to the owner's message table.
    intptr_t deliver(const MessageEvent& event);
    void deliverCommand(int id, int code);
    // A key (kKey..., kMod...) about to reach the focused control: true when the owner took it.
    bool deliverKey(int key, unsigned modifiers);
    void stopDelivery() { delivering_ = false; }

  private:
    CDialog& owner_;
    bool delivering_ = true;
};

// The backend's window for `owner` on `dialogTemplate`, owned by `parent`'s window when given;
// nullptr when the toolkit is not running.
std::unique_ptr<DialogBackend> createDialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate,
                                                   DialogBackend* parent);

// The toolkit's message boxes, choosers and wait cursor.
UiServices& toolkitServices();

// Starts the toolkit for the program's run under the application name, runs `body` inside it and
// returns what it returns.
int runToolkit(int argc, char** argv, const std::string& appName, const std::function<int()>& body);
// The command line after the program's name, without the options the toolkit takes for itself
// (-platform, -display, ...), as the program's text: UTF-8 from the system's UTF-16 command line on
// Windows, the bytes as given elsewhere (a file name need not be UTF-8 there). Needs no running
// toolkit, so a command line can be answered without a display.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace tolvik::fw
