// The Win32 window of a dialog: created from the template in memory, its controls reached by id,
// every message it gets handed to the owner's table.

#include "framework/win32/dialog_backend_win32.h"
#include "framework/dialog.h"
#include "framework/win32/template_builder.h"
#include "platform/utf16_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tolvik::fw {

namespace win32 {

namespace {

// Posted to run the next queued task once the current message is done.
constexpr UINT kRunTask = WM_APP + 1;
// Windows tells subclasses apart by procedure and id together, so an edit or a list can carry
// keysProc as well as its own procedure. The one installed last runs first: editProc and listProc
// see a message before keysProc does, and pass it down with DefSubclassProc.
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kKeysSubclassId = 2;

// The length Windows reports leaves out the closing null, so one more place is asked for; the
// second call returns what was really copied, and the string is cut to that. "abc" gets a buffer
// of 4 and ends with size 3. A null window gives an empty text.
std::wstring windowText(HWND window) {
    if (window == nullptr) {
        return {};
    }
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The button type is a number held in the low style bits, not a set of flags, so it is masked out
// and compared whole. Radio and push buttons have other types and do not count.
bool isCheckBox(HWND control) {
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTO3STATE || type == BS_3STATE;
}

// The class name is asked of the window itself, so a list message goes out only to a control that
// understands it. The buffer of 16 holds the short names compared here; a longer class name is cut
// and then does not match.
bool isListBox(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"ListBox") == 0;
}

bool isHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Both styles that allow several selected rows count. Such a list answers LB_GETSELITEMS and takes
// LB_SETSEL, while a list of one selection uses LB_GETCURSEL and LB_SETCURSEL, so the selection
// methods ask this first.
bool isMultipleSelection(HWND list) {
    return (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

bool isIconButton(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Button") == 0 &&
           (GetWindowLongPtrW(control, GWL_STYLE) & (BS_ICON | BS_BITMAP)) != 0;
}

// The modifiers held with a key message, as the thread's key state has them.
unsigned heldModifiers(UINT message, LPARAM lParam) {
    // GetKeyState returns a negative number while a key is down. It gives the state as of the
    // message being handled, not as of this instant, so a modifier let go in the meantime still
    // counts for the key it was held with. WM_SYSKEYDOWN alone does not prove Alt, since F10
    // arrives that way too; hence the test of bit 29.
    unsigned held = 0;
    if (GetKeyState(VK_CONTROL) < 0) {
        held |= kModControl;
    }
    if (GetKeyState(VK_SHIFT) < 0) {
        held |= kModShift;
    }
    // A key pressed with Alt comes as a system key with its context bit set.
    if ((message == WM_SYSKEYDOWN && (lParam & (1 << 29))) || GetKeyState(VK_MENU) < 0) {
        held |= kModAlt;
    }
    return held;
}

bool isEdit(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

bool isStatic(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Static") == 0;
}

// The handle belongs to the clipboard, so the characters are copied out before it is unlocked and
// the clipboard closed. The result is empty when the clipboard cannot be opened or holds no text.
// An opened clipboard must be closed again, or other programs cannot use it.
std::wstring clipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The painting context of one WM_PAINT: painting starts only when the handler draws.
class Win32PaintContext : public PaintContext {
  public:
    // The client size is taken once, here, so the handler lays out against one size for the whole
    // paint. BeginPaint is left to begin(), because it would mark the window as painted even when
    // the handler then asks for the default painting.
    explicit Win32PaintContext(HWND window) : window_(window) { GetClientRect(window, &client_); }
    // EndPaint pairs with the BeginPaint in begin(); when nothing was drawn there is nothing to
    // end. The context lives on the stack of paint(), so this runs right after the handler's
    // answer is read.
    ~Win32PaintContext() override {
        if (dc_ != nullptr) {
            EndPaint(window_, &paint_);
        }
    }
    Win32PaintContext(const Win32PaintContext&) = delete;
    Win32PaintContext& operator=(const Win32PaintContext&) = delete;

    bool isIconic() const override { return IsIconic(window_) != FALSE; }
    int clientWidth() const override { return client_.right - client_.left; }
    int clientHeight() const override { return client_.bottom - client_.top; }
    int iconWidth() const override { return GetSystemMetrics(SM_CXICON); }
    int iconHeight() const override { return GetSystemMetrics(SM_CYICON); }
    void eraseIconBackground() override {
        SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(begin()), 0);
    }
    void drawIcon(int x, int y, int iconId) override { DrawIcon(begin(), x, y, iconFor(iconId)); }
    void defaultPaint() override { defaulted_ = true; }

    // TRUE when the handler painted; FALSE lets the dialog's own painting run.
    INT_PTR result() const { return dc_ != nullptr || !defaulted_ ? TRUE : FALSE; }

  private:
    // The first drawing call opens the painting and later ones get the same device context. A dc_
    // that is not null is also what tells result() and the destructor that painting took place.
    HDC begin() {
        if (dc_ == nullptr) {
            dc_ = BeginPaint(window_, &paint_);
        }
        return dc_;
    }
    HWND window_;
    RECT client_{};
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
    bool defaulted_ = false;
};

}  // namespace

// Gives the icon of the program's resources at the system's large icon size. Each id is loaded
// once and kept in the map, a failed load included: its null handle is remembered and the load is
// not tried again. Callers must not destroy the handle, as it is shared.
HICON iconFor(int iconId) {
    static std::map<int, HICON> loaded;
    auto found = loaded.find(iconId);
    if (found == loaded.end()) {
        // Shared: the system keeps one copy for the process and frees it at exit.
        auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId),
                                                   IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                   GetSystemMetrics(SM_CYICON), LR_SHARED));
        found = loaded.emplace(iconId, icon).first;
    }
    return found->second;
}

// The window is not taken from the create call's return value: dialogProc stores it in window_
// when WM_INITDIALOG arrives with this object as its parameter. If creation fails before that,
// window_ stays null, the set-up below is skipped, and the methods that need a window return
// without doing anything.
Win32DialogBackend::Win32DialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate, HWND parent)
    : DialogBackend(owner), template_(dialogTemplate), parent_(parent) {
    // The template memory is a local that must outlive the create call below, which reads the font
    // and the controls from it.
    const DialogTemplateMemory memory =
        buildDialogTemplate(dialogTemplate, {widen(dialogTemplate.fontName), dialogTemplate.fontPointSize});
    // Modeless underneath: runModal() brings the loop, so tests can drive a window that has none.
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), memory.get(), parent, dialogProc,
                               reinterpret_cast<LPARAM>(this));
    if (window_ != nullptr) {
        subclassControls();
        recordLayout();
    }
}

Win32DialogBackend::~Win32DialogBackend() {
    // Delivery stops first, so that what Windows sends during the destruction does not reach an
    // owner that may itself be on its way out.
    stopDelivery();
    if (window_ != nullptr) {
        HWND window = window_;
        // Cleared before DestroyWindow: dialogProc compares window_ with the window a message is
        // for, so the messages sent while the window goes down find no match and are left to the
        // default handling.
        window_ = nullptr;
        DestroyWindow(window);
    }
    // The edits and lists draw with this font without owning it, so it is deleted after the
    // windows that use it are gone.
    if (linkedFont_ != nullptr) {
        DeleteObject(linkedFont_);
    }
}

// Hooks the controls in two passes. The first walks the child windows, so that keysProc also
// reaches controls without a usable id; the second follows the template, which knows the kind and
// styles of a control, and adds the linked font and the edit or list procedure. The linked font is
// derived from the dialog's own, which the window already has by now.
void Win32DialogBackend::subclassControls() {
    linkedFont_ = createLinkedFont(reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)));
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        SetWindowSubclass(child, keysProc, kKeysSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    for (const res::ControlTemplate& control : template_.controls) {
        // The loop variable hides the method of the same name, hence this->. Controls with id 0 or
        // -1 give null here and are passed over.
        HWND handle = this->control(control.id);
        if (handle == nullptr) {
            continue;
        }
        if (linkedFont_ != nullptr &&
            (control.kind == res::ControlKind::Edit || control.kind == res::ControlKind::ListBox)) {
            SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(linkedFont_), FALSE);
        }
        if (control.kind == res::ControlKind::Edit) {
            SetWindowSubclass(handle, editProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        } else if (control.kind == res::ControlKind::ListBox) {
            if (control.styles & res::kAcceptFiles) {
                DragAcceptFiles(handle, TRUE);
            }
            SetWindowSubclass(handle, listProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        }
    }
}

// Windows calls this for the dialog's messages; it finds the object and hands them to handle().
// Some, WM_SETFONT for one, come before WM_INITDIALOG, when DWLP_USER is still zero, and are
// answered FALSE, which leaves them to the dialog manager.
INT_PTR CALLBACK Win32DialogBackend::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32DialogBackend*>(lParam);
        self->window_ = window;
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        // The focus is the owner's to give, once it has set the window up.
        return FALSE;
    }
    auto* self = reinterpret_cast<Win32DialogBackend*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr || self->window_ != window) {
        return FALSE;
    }
    return self->handle(message, wParam, lParam);
}

// Notes the client size and the place of the controls as the template made them. followResize()
// works from these first positions rather than from the current ones, so repeated resizing does
// not add up rounding or drift. The controls are matched by order, not by id, since several may
// share -1.
void Win32DialogBackend::recordLayout() {
    RECT client{};
    GetClientRect(window_, &client);
    templateClient_ = {client.right - client.left, client.bottom - client.top};
    // The dialog manager made the controls in template order, each after the one before.
    HWND child = GetWindow(window_, GW_CHILD);
    for (const res::ControlTemplate& control : template_.controls) {
        if (child == nullptr) {
            break;
        }
        RECT rect{};
        GetWindowRect(child, &rect);
        // Window rectangles are in screen coordinates; the moves later need them relative to the
        // dialog's client area. Two points are mapped at once: the rectangle's top left and bottom
        // right corners.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
        laidOut_.push_back(
            {child, {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}, control.styles});
        child = GetWindow(child, GW_HWNDNEXT);
    }
}

void Win32DialogBackend::followResize() {
    // WM_SIZE also arrives while the window is being created, before recordLayout() has run; there
    // is nothing to move yet.
    if (laidOut_.empty()) {
        return;
    }
    RECT client{};
    GetClientRect(window_, &client);
    // The growth since the template's size, not since the last WM_SIZE. A client area made 400
    // wide and now 460 gives dx = 60, and going back to 400 gives 0 and the first positions again.
    const int dx = client.right - templateClient_.cx;
    const int dy = client.bottom - templateClient_.cy;
    // The moves are gathered and carried out together, so the controls do not overlap or flicker
    // on the way. The handle may change with each call and turns null when one fails; the batch
    // must then be dropped without EndDeferWindowPos, which is why it is tested each time.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(laidOut_.size()));
    for (const LaidOut& control : laidOut_) {
        const PixelRect r = fw::followResize(control.rect, control.styles, dx, dy);
        if (moves != nullptr) {
            moves = DeferWindowPos(moves, control.control, nullptr, r.x, r.y, r.width, r.height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (moves != nullptr) {
        EndDeferWindowPos(moves);
    }
    // After the moves, since each text is measured against the new width of its control: a wider
    // one shows more of its text again, a narrower one less.
    for (const auto& [id, text] : fullTexts_) {
        showFitting(id);
    }
    // The frames and the texts that moved are drawn anew where they are now.
    InvalidateRect(window_, nullptr, TRUE);
}

namespace {

// `text` with its middle replaced by an ellipsis, `keep` of its characters left around it, never
// half a surrogate pair.
std::wstring middleCut(const std::wstring& text, size_t keep) {
    // The odd character goes to the head: "abcdefgh" with keep 5 has head 3 and tail 2 and becomes
    // "abc…gh". keep must be less than the text's length, as in showFitting(), or the two parts
    // would overlap.
    size_t head = (keep + 1) / 2;
    size_t tail = keep / 2;
    // A high surrogate at the end of the head, or a low one at the start of the tail, has lost its
    // other half to the cut, so it is dropped too. The result can then be a character or two
    // shorter than keep.
    if (head > 0 && isHighSurrogate(text[head - 1])) {
        --head;
    }
    if (tail > 0 && isLowSurrogate(text[text.size() - tail])) {
        --tail;
    }
    return text.substr(0, head) + L"\u2026" + text.substr(text.size() - tail);
}

}  // namespace

bool Win32DialogBackend::elidesMiddle(int id) const {
    return std::any_of(
        template_.controls.begin(), template_.controls.end(), [id](const res::ControlTemplate& c) {
            return c.id == id && c.kind == res::ControlKind::Static && (c.styles & res::kEllipsisMiddle);
        });
}

// Shows as much of the full text as the control's width allows. It starts from the whole text kept
// in fullTexts_, not from what is on show, so a text cut earlier can grow back. setText() calls it
// for a new text and followResize() for a new width.
void Win32DialogBackend::showFitting(int id) {
    HWND handle = control(id);
    const auto full = fullTexts_.find(id);
    if (handle == nullptr || full == fullTexts_.end()) {
        return;
    }
    RECT client{};
    GetClientRect(handle, &client);
    HDC dc = GetDC(handle);
    // A fresh device context has the system font; widths must be measured in the font the control
    // draws with. That is why setText() changes the font before it calls this.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(handle, WM_GETFONT, 0, 0)));
    const auto fits = [&](const std::wstring& text) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx <= client.right;
    };
    std::wstring shown = full->second;
    // Drops one more character each round until the text fits. The first cut of a text of 20
    // characters keeps 19 of them around the ellipsis. At keep 0 the ellipsis alone is shown, even
    // in a control too narrow for it; an empty text skips the loop.
    for (size_t keep = shown.size(); keep > 0 && !fits(shown);) {
        shown = middleCut(full->second, --keep);
    }
    SelectObject(dc, old);
    ReleaseDC(handle, dc);
    SetWindowTextW(handle, shown.c_str());
}

// Four horizontal and eight vertical dialog units are by definition one base unit each way, so
// mapping that rectangle gives the base units of the dialog's own font in pixels. At least 1 is
// returned, because clientSize() divides by them.
SIZE Win32DialogBackend::baseUnits() const {
    RECT units{0, 0, 4, 8};
    MapDialogRect(window_, &units);
    return {units.right > 0 ? units.right : 1, units.bottom > 0 ? units.bottom : 1};
}

DialogSize Win32DialogBackend::clientSize() const {
    if (window_ == nullptr) {
        return {};
    }
    RECT client{};
    GetClientRect(window_, &client);
    const SIZE units = baseUnits();
    // Turns pixels back into dialog units, so that a stored size holds when the font or the
    // screen's scaling changes. With a base unit of 8 pixels, a client area 600 wide is 600 * 4 /
    // 8 = 300 units. MulDiv rounds to the nearest unit.
    return {MulDiv(client.right, 4, units.cx), MulDiv(client.bottom, 8, units.cy)};
}

// Takes a size in dialog units, as clientSize() gives it, and sets it in pixels. A dialog whose
// template is not resizable keeps its size.
void Win32DialogBackend::setClientSize(DialogSize size) {
    if (window_ == nullptr || !template_.resizable) {
        return;
    }
    RECT wanted{0, 0, size.cx, size.cy};
    MapDialogRect(window_, &wanted);
    wanted.right = std::max<LONG>(wanted.right, templateClient_.cx);
    wanted.bottom = std::max<LONG>(wanted.bottom, templateClient_.cy);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    RECT frame{0, 0, 0, 0};
    // An empty client rectangle grows by the frame's thickness on each side, so right - left and
    // bottom - top are what the frame and title bar add.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // Within the work area, frame included; never below the template's size.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const LONG roomWidth = monitor.rcWork.right - monitor.rcWork.left - (frame.right - frame.left);
    const LONG roomHeight = monitor.rcWork.bottom - monitor.rcWork.top - (frame.bottom - frame.top);
    // The template's size is applied last and so wins over the screen. With a template 500 wide, a
    // wish of 1200 in a room of 1000 gives 1000, but in a room of 400 it gives 500.
    const LONG width = std::max<LONG>(std::min(wanted.right, roomWidth), templateClient_.cx);
    const LONG height = std::max<LONG>(std::min(wanted.bottom, roomHeight), templateClient_.cy);
    SetWindowPos(window_, nullptr, 0, 0, width + frame.right - frame.left, height + frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Win32DialogBackend::keysProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR selfData) {
    auto* self = reinterpret_cast<Win32DialogBackend*>(selfData);
    // The owner is asked before the control sees the key. When deliverKey() answers true the key
    // is used up; otherwise it goes on to the control as usual.
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
        self->deliverKey(static_cast<int>(wParam), heldModifiers(message, lParam))) {
        // The character the key was translated to is queued already; it must type nothing.
        MSG typed;
        // TranslateMessage queued the character before the key itself was dispatched. The two
        // ranges are taken separately because WM_SYSKEYDOWN and WM_SYSKEYUP have numbers between
        // them and must stay in the queue. The loop has no body: taking the messages out is all it
        // is for.
        while (PeekMessageW(&typed, control, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
               PeekMessageW(&typed, control, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
        }
        return 0;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// Turns window messages into the owner's events. TRUE means the message is dealt with, FALSE lets
// the dialog manager go on with its default. Messages with a result of their own put it in
// DWLP_MSGRESULT first and then return TRUE.
INT_PTR Win32DialogBackend::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A minimized window has no client area to lay out; following it would push the
            // controls together for nothing.
            if (wParam != SIZE_MINIMIZED) {
                followResize();
            }
            return FALSE;
        case WM_GETMINMAXINFO:
            // This message also comes during creation, before recordLayout() has set the
            // template's size; the system's own limits hold until then. The limit is for the outer
            // window, so the frame is added to the client size.
            if (template_.resizable && templateClient_.cx > 0) {
                RECT frame{0, 0, templateClient_.cx, templateClient_.cy};
                AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                                   static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            deliverCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == TTN_GETDISPINFOW && header->hwndFrom == toolTips_) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                // The tools are registered with TTF_IDISHWND, so the id in the header is the
                // control's window handle and not its number.
                auto* control = reinterpret_cast<HWND>(info->hdr.idFrom);
                POINT at{};
                GetCursorPos(&at);
                ScreenToClient(control, &at);
                // The tip window reads the text through the pointer after this handler has
                // returned, so the text is kept in a member; a local string would be gone by then.
                shownTip_ = toolTipAt(control, at);
                info->lpszText = shownTip_.data();
                return TRUE;
            }
            if (header->code != static_cast<UINT>(UDN_DELTAPOS)) {
                return FALSE;
            }
            MessageEvent event;
            event.message = Message::Notify;
            event.code = static_cast<int>(UDN_DELTAPOS);
            event.controlId = static_cast<int>(header->idFrom);
            // delta is the step the up-down control is about to take; the owner's answer below
            // decides whether it may.
            event.delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
            // A dialog answers WM_NOTIFY through DWLP_MSGRESULT; nonzero keeps the position.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, deliver(event));
            return TRUE;
        }
        case WM_CLOSE: {
            MessageEvent event;
            event.message = Message::Close;
            // Closing is the owner's decision. TRUE keeps the dialog manager from its default,
            // which would turn the close into a Cancel command.
            deliver(event);
            return TRUE;
        }
        case WM_PAINT:
            return paint();
        case WM_SETCURSOR:
            // Over a window that is busy the wait cursor stays, whatever the control's own.
            if (waitCursorOn()) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_QUERYDRAGICON: {
            MessageEvent event;
            event.message = Message::QueryDragIcon;
            // One of the few messages whose dialog answer is the value itself.
            return reinterpret_cast<INT_PTR>(iconFor(static_cast<int>(deliver(event))));
        }
        case WM_SYSCOMMAND: {
            MessageEvent event;
            event.message = Message::SysCommand;
            event.sysCommand = static_cast<uint32_t>(wParam);
            deliver(event);
            // The command then takes its default course (SC_CLOSE becomes WM_CLOSE).
            return FALSE;
        }
        case kRunTask:
            if (!tasks_.empty()) {
                // The task leaves the queue before it runs. It may post further tasks or run a
                // message loop of its own, and must not find itself at the front again. post()
                // sends one message per task, so one message runs one task and they run in the
                // order posted.
                std::function<void()> task = std::move(tasks_.front());
                tasks_.pop_front();
                task();
            }
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR Win32DialogBackend::paint() {
    Win32PaintContext context(window_);
    MessageEvent event;
    event.message = Message::Paint;
    event.paint = &context;
    deliver(event);
    return context.result();
}

// Tells whether the text holds a character the edit may not get: a non-digit in a number edit, or
// one set by setRejectedCharacters(). ES_NUMBER stops typing but not pasting, so it is tested here
// for both. One such character is enough to refuse the text.
bool Win32DialogBackend::refuses(int id, std::wstring_view text) const {
    const bool digitsOnly = (GetWindowLongPtrW(control(id), GWL_STYLE) & ES_NUMBER) != 0;
    const auto found = rejected_.find(id);
    for (const wchar_t c : text) {
        if (digitsOnly && (c < L'0' || c > L'9')) {
            return true;
        }
        if (found != rejected_.end() && found->second.find(c) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

namespace {

size_t utf8Size(std::wstring_view text) {
    return narrow(text).size();
}

// The edit's text with its selection taken out: what stays when the selection is replaced.
std::wstring textAroundSelection(HWND edit) {
    std::wstring text = windowText(edit);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Without a selection start equals end and nothing is taken out. What remains is what the
    // typed or pasted text will be added to, so replacing a selection in a full edit is possible.
    if (start <= end && end <= text.size()) {
        text.erase(start, end - start);
    }
    return text;
}

}  // namespace

// Tells whether a typed character still fits the edit's limit in UTF-8 bytes; an edit without a
// limit takes anything. With a limit of 4 and "abc" in the edit, "d" makes 4 and fits, while "é",
// two bytes long, makes 5 and does not.
bool Win32DialogBackend::typeWithinLimit(HWND edit, wchar_t typed) {
    const auto limit = byteLimits_.find(GetDlgCtrlID(edit));
    if (limit == byteLimits_.end()) {
        return true;
    }
    // A character beyond the basic plane comes in two halves; the pair takes four bytes.
    if (typed >= 0xDC00 && typed <= 0xDFFF) {
        // The first half was already counted as the whole pair, so the second half follows its
        // fate: refused if the first was, and let in otherwise. Reading the flag also clears it.
        // Without this, half a character could enter the edit.
        return !std::exchange(refusedHighSurrogate_, false);
    }
    const size_t bytes = isHighSurrogate(typed) ? 4 : utf8Size(std::wstring_view(&typed, 1));
    const bool fits = utf8Size(textAroundSelection(edit)) + bytes <= static_cast<size_t>(limit->second);
    refusedHighSurrogate_ = !fits && isHighSurrogate(typed);
    return fits;
}

// Cuts the pasted text to the bytes left and puts it in place of the selection. With a limit of 10
// and 7 bytes staying there is room for 3: of "aéb" the "a" takes 1 and the "é" 2, the "b" finds 0
// left, and "aé" goes in.
void Win32DialogBackend::pasteWithinLimit(HWND edit, const std::wstring& pasted) {
    const auto limit = byteLimits_.find(GetDlgCtrlID(edit));
    std::wstring kept = pasted;
    if (limit != byteLimits_.end()) {
        const size_t used = utf8Size(textAroundSelection(edit));
        size_t room = used < static_cast<size_t>(limit->second) ? limit->second - used : 0;
        size_t at = 0;
        while (at < pasted.size()) {
            // A surrogate pair is measured and taken as one step, so the cut cannot fall between
            // its halves.
            const size_t width = isHighSurrogate(pasted[at]) && at + 1 < pasted.size() ? 2 : 1;
            const size_t size = utf8Size(std::wstring_view(pasted).substr(at, width));
            if (size > room) {
                break;
            }
            room -= size;
            at += width;
        }
        kept = pasted.substr(0, at);
    }
    // A single-line edit takes the first line of what was copied, as its own paste does.
    kept = kept.substr(0, kept.find_first_of(L"\r\n"));
    if (kept.empty() && !pasted.empty()) {
        MessageBeep(MB_OK);
        return;
    }
    // The message puts the text in directly, without a WM_CHAR per character, so the checks of
    // editProc do not run on it again and must have been made before. TRUE lets the user undo it.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kept.c_str()));
}

LRESULT CALLBACK Win32DialogBackend::editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR selfData) {
    auto* self = reinterpret_cast<Win32DialogBackend*>(selfData);
    const int id = GetDlgCtrlID(edit);
    // Codes below 0x20 are control characters, such as Backspace or the one Ctrl+V makes. They
    // must reach the edit even when it is full, or the user could not delete anything.
    if (message == WM_CHAR && wParam >= 0x20) {
        const wchar_t typed = static_cast<wchar_t>(wParam);
        // The order matters: typeWithinLimit() changes the surrogate flag, so it is asked only
        // about a character that is otherwise allowed.
        if (self->refuses(id, std::wstring_view(&typed, 1)) || !self->typeWithinLimit(edit, typed)) {
            MessageBeep(MB_OK);
            return 0;
        }
    } else if (message == WM_PASTE) {
        // A paste that would bring in a refused character is refused whole, as typing it would be;
        // one that is too long keeps the whole characters that fit.
        const std::wstring pasted = clipboardText(edit);
        if (self->refuses(id, pasted)) {
            MessageBeep(MB_OK);
        } else {
            self->pasteWithinLimit(edit, pasted);
        }
        return 0;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT CALLBACK Win32DialogBackend::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR selfData) {
    auto* self = reinterpret_cast<Win32DialogBackend*>(selfData);
    if (message == WM_MOUSEMOVE && self->toolTips_ != nullptr) {
        // Each row has its own tip: a move onto another row asks the tip window for the text again.
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        const int row = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
        // The tip window is told only when the row changes, not at each mouse move. Row -1 stands
        // for a point outside the rows, so leaving the last row counts as a change too.
        if (row != self->tipRow_) {
            self->tipRow_ = row;
            SendMessageW(self->toolTips_, TTM_UPDATE, 0, 0);
        }
    }
    if (message == WM_LBUTTONDOWN && (wParam & MK_CONTROL) && isMultipleSelection(list)) {
        // The user can change the selection but never take it away: a Ctrl+click on the only
        // selected row only takes the focus.
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        const int row = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
        // Both tests are needed: a Ctrl+click on a row not yet selected adds it, and one on a
        // selected row among several takes it out; both go to the list as usual. Returning without
        // DefSubclassProc keeps the selection, and the focus a click would have given is set by
        // hand.
        if (row >= 0 && SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0 &&
            SendMessageW(list, LB_GETSELCOUNT, 0, 0) == 1) {
            SetFocus(list);
            return 0;
        }
    }
    if (message != WM_DROPFILES) {
        return DefSubclassProc(list, message, wParam, lParam);
    }
    auto* drop = reinterpret_cast<HDROP>(wParam);
    DropInfo info;
    info.controlId = GetDlgCtrlID(list);
    // The point is in the list's client coordinates, as LB_ITEMFROMPOINT takes it; the high word of
    // its answer is set when the point lies below the last row.
    POINT point{};
    if (DragQueryPoint(drop, &point)) {
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
        info.row = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
    }
    // This index asks for the number of files rather than for a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Asked without a buffer, the call returns the length without the closing null, so one
        // place is added; the second call returns the characters copied and cuts the null off
        // again.
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        info.paths.push_back(narrow(path));
    }
    // The paths have been copied into info, so the system's memory for the drop can be freed
    // before the owner is told, however long its handler takes. info is a local and holds only
    // until deliver() returns.
    DragFinish(drop);
    MessageEvent event;
    event.message = Message::DropFiles;
    event.controlId = info.controlId;
    event.drop = &info;
    self->deliver(event);
    return 0;
}

// The common way from an id to a window. Ids 0 and -1 are what controls without a name of their
// own carry, and they can occur more than once, so they find nothing. The other methods rely on
// null for these, for an unknown id and for a window that is gone.
HWND Win32DialogBackend::control(int id) const {
    return window_ != nullptr && id != 0 && id != -1 ? GetDlgItem(window_, id) : nullptr;
}

// Handles what is queued now and returns without waiting, so work in progress can keep its window
// alive. window_ is tested on each round because a handler may have ended it.
void Win32DialogBackend::processMessages() {
    MSG message;
    while (window_ != nullptr && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessageW comes first: it deals with Tab, the arrows, Enter and Escape, and
        // dispatches the messages it takes. Dispatching those again would deliver them twice.
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Win32DialogBackend::show(int focusId) {
    if (window_ == nullptr) {
        return;
    }
    // Centred on the work area of the screen it is on, frame included.
    RECT frame{};
    GetWindowRect(window_, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Half of the room left over goes before the window. On a work area from 0 to 1920 a window
    // 800 wide starts at (1920 - 800) / 2 = 560. Adding work.left keeps this right on a second
    // screen, whose area does not start at 0.
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    if (focusId != 0) {
        setFocus(focusId);
    }
}

void Win32DialogBackend::hide() {
    if (window_ != nullptr) {
        ShowWindow(window_, SW_HIDE);
    }
}

void Win32DialogBackend::runModal() {
    // As the dialog manager's own modal loop: the owner is disabled while the dialog runs.
    const bool disableParent = parent_ != nullptr && IsWindowEnabled(parent_);
    if (disableParent) {
        EnableWindow(parent_, FALSE);
    }
    MSG message;
    // The loop ends when quitModal() has set quit_, when the window is gone, or when GetMessageW
    // reports WM_QUIT (0) or an error (-1). A quitModal() made before the loop starts ends it
    // before it takes a message.
    while (!quit_ && window_ != nullptr) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            break;
        }
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (disableParent) {
        // The owner is enabled while the dialog's window may still exist. If it were still
        // disabled when that window goes, Windows could not activate it and would bring another
        // program's window to the front.
        EnableWindow(parent_, TRUE);
    }
}

void Win32DialogBackend::quitModal() {
    quit_ = true;
    if (window_ != nullptr) {
        // runModal() tests quit_ between messages and may be asleep in GetMessageW. This message
        // does nothing but wake it.
        PostMessageW(window_, WM_NULL, 0, 0);
    }
}

// Queues a task to run from the message loop instead of inside the current handler. Without a
// window no message could come to run it, so the task is dropped.
void Win32DialogBackend::post(std::function<void()> task) {
    if (window_ == nullptr) {
        return;
    }
    tasks_.push_back(std::move(task));
    PostMessageW(window_, kRunTask, 0, 0);
}

void Win32DialogBackend::setCaption(const std::string& caption) {
    if (window_ != nullptr) {
        SetWindowTextW(window_, widen(caption).c_str());
    }
}

std::string Win32DialogBackend::caption() const {
    return narrow(windowText(window_));
}

void Win32DialogBackend::setIcon(int iconId) {
    if (window_ != nullptr) {
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconFor(iconId)));
    }
}

bool Win32DialogBackend::hasControl(int id) const {
    return control(id) != nullptr;
}

void Win32DialogBackend::setText(int id, const std::string& text) {
    HWND handle = control(id);
    if (handle == nullptr) {
        return;
    }
    const std::wstring wide = widen(text);
    // A line the program writes takes the linked font only for text the template's font lacks,
    // so its own captions keep the widths the layout was made for.
    if (linkedFont_ != nullptr && isStatic(handle)) {
        const bool beyondLatin1 = std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 0xFF; });
        const auto dialogFont = static_cast<WPARAM>(SendMessageW(window_, WM_GETFONT, 0, 0));
        // The font is set before the text, without a redraw: showFitting() measures in it, and the
        // new text below brings the redraw. A later text within Latin-1 gets the dialog's font
        // back.
        SendMessageW(handle, WM_SETFONT, beyondLatin1 ? reinterpret_cast<WPARAM>(linkedFont_) : dialogFont, FALSE);
    }
    if (elidesMiddle(id)) {
        fullTexts_[id] = wide;
        showFitting(id);
        return;
    }
    SetWindowTextW(handle, wide.c_str());
}

// A text shown with its middle cut is given back whole, so the program reads what it wrote and not
// the ellipsis. A list has rows instead of a text and gives an empty string.
std::string Win32DialogBackend::text(int id) const {
    if (const auto full = fullTexts_.find(id); full != fullTexts_.end()) {
        return narrow(full->second);
    }
    HWND handle = control(id);
    return handle != nullptr && !isListBox(handle) ? narrow(windowText(handle)) : std::string();
}

void Win32DialogBackend::setEnabled(int id, bool enable) {
    if (HWND handle = control(id)) {
        EnableWindow(handle, enable ? TRUE : FALSE);
    }
}

bool Win32DialogBackend::isEnabled(int id) const {
    HWND handle = control(id);
    return handle != nullptr && IsWindowEnabled(handle);
}

void Win32DialogBackend::setChecked(int id, bool checked) {
    if (HWND handle = control(id); handle != nullptr && isCheckBox(handle)) {
        SendMessageW(handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// A box in the third, undetermined state counts as not checked.
bool Win32DialogBackend::isChecked(int id) const {
    HWND handle = control(id);
    return handle != nullptr && isCheckBox(handle) && SendMessageW(handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32DialogBackend::setFocus(int id) {
    if (HWND handle = control(id)) {
        // Through the dialog manager, so the default button and an edit's selection follow.
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(handle), TRUE);
    }
}

int Win32DialogBackend::focusedControl() const {
    HWND focus = GetFocus();
    // The focus can be in a window inside a control. The climb stops at the direct child of the
    // dialog, which is the one with an id of the template; a focus outside the dialog climbs to
    // null and gives 0.
    while (focus != nullptr && window_ != nullptr && GetParent(focus) != window_) {
        focus = GetParent(focus);
    }
    if (focus == nullptr || window_ == nullptr) {
        return 0;
    }
    const int id = GetDlgCtrlID(focus);
    // An unnamed control made with id -1 reports it as the 16-bit 0xFFFF; it is told as 0, the
    // same as no focus.
    return id == 0xFFFF ? 0 : id;
}

void Win32DialogBackend::setButtonIcon(int id, int iconId) {
    if (HWND handle = control(id)) {
        SendMessageW(handle, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(iconFor(iconId)));
    }
}

// The tip window is made at the first tip, so a dialog without tips has none. It is owned by the
// dialog's window, and Windows destroys it along with that.
void Win32DialogBackend::ensureToolTips() {
    if (toolTips_ == nullptr && window_ != nullptr) {
        toolTips_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
        // Long notes wrap rather than run off the screen.
        SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 480);
    }
}

void Win32DialogBackend::addTool(HWND control) {
    ensureToolTips();
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With TTF_SUBCLASS the tip window watches the control's mouse messages by itself, so they
    // need not be relayed to it.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // The tip window asks for the text through TTN_GETDISPINFOW each time it needs it. This lets
    // one list show another tip for each row, and lets a changed tip take effect without
    // registering it again.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    if (!SendMessageW(toolTips_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
        SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // A static text lets the mouse through to its dialog unless it asks for notifications.
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    if (lstrcmpiW(name, L"Static") == 0) {
        SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
    }
}

void Win32DialogBackend::setToolTip(int id, const std::string& text) {
    if (HWND handle = control(id)) {
        controlTips_[id] = widen(text);
        addTool(handle);
    }
}

void Win32DialogBackend::setAccessibleName(int id, const std::string& name) {
    // A button that shows a picture draws no text: its text is then its name for UI Automation and
    // for the older accessibility interface, both of which name a button by it. Other controls are
    // named by their own text.
    if (HWND handle = control(id); handle != nullptr && isIconButton(handle)) {
        SetWindowTextW(handle, widen(name).c_str());
    }
}

void Win32DialogBackend::listSetToolTip(int id, int index, const std::string& text) {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list) || index < 0 || index >= listCount(id)) {
        return;
    }
    std::vector<std::wstring>& tips = rowTips_[id];
    // The tips run in step with the rows: the first tip of a list of 5 rows makes 5 entries, 4 of
    // them empty. listInsert() and listDelete() move the entries along with the rows, so a tip
    // stays with its row.
    tips.resize(static_cast<size_t>(listCount(id)));
    tips[static_cast<size_t>(index)] = widen(text);
    addTool(list);
}

std::wstring Win32DialogBackend::toolTipAt(HWND control, POINT at) const {
    const int id = GetDlgCtrlID(control);
    if (isListBox(control)) {
        const auto tips = rowTips_.find(id);
        const LRESULT hit = SendMessageW(control, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
        // The high word is set for a point outside the rows. The size is tested because rows added
        // at the end may have no entry yet; such a row shows no tip.
        if (tips != rowTips_.end() && HIWORD(hit) == 0 && LOWORD(hit) < tips->second.size()) {
            return tips->second[LOWORD(hit)];
        }
        return {};
    }
    const auto tip = controlTips_.find(id);
    return tip != controlTips_.end() ? tip->second : std::wstring();
}

// The limit is kept in byteLimits_ and applied by editProc to typing and pasting. Text the program
// sets through setText() is not measured. Zero or less takes the limit away.
void Win32DialogBackend::setTextLimit(int id, int maxBytes) {
    // The edit's own limit counts UTF-16 units; the program's counts the bytes it stores.
    if (HWND handle = control(id); handle != nullptr && isEdit(handle)) {
        if (maxBytes > 0) {
            byteLimits_[id] = maxBytes;
        } else {
            byteLimits_.erase(id);
        }
    }
}

// The new set replaces the earlier one for this edit; an empty one lets all characters in again,
// apart from what a number edit refuses.
void Win32DialogBackend::setRejectedCharacters(int id, const std::string& characters) {
    if (HWND handle = control(id); handle != nullptr && isEdit(handle)) {
        rejected_[id] = widen(characters);
    }
}

// Puts a row in and returns its place, or -1 when there is no such list or the list refuses. As
// the list takes it, index -1 adds at the end; the place returned is then the real one, which is
// why the tips below use row and not index.
int Win32DialogBackend::listInsert(int id, int index, const std::string& text) {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list)) {
        return -1;
    }
    const LRESULT row = SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(widen(text).c_str()));
    if (row < 0) {
        return -1;
    }
    if (auto tips = rowTips_.find(id);
        tips != rowTips_.end() && static_cast<size_t>(row) <= tips->second.size()) {
        // The new row gets an empty tip and those after it move down: tips {a, b} with a row
        // inserted at 1 become {a, "", b}. Without this the later rows would show their
        // neighbour's tip.
        tips->second.insert(tips->second.begin() + row, std::wstring());
    }
    return static_cast<int>(row);
}

// Returns the number of rows left, or -1 when nothing was deleted. The row's tip goes only after
// the list has confirmed the deletion, so that the two stay in step.
int Win32DialogBackend::listDelete(int id, int index) {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list) || index < 0) {
        return -1;
    }
    const LRESULT left = SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    if (left < 0) {
        return -1;
    }
    if (auto tips = rowTips_.find(id);
        tips != rowTips_.end() && static_cast<size_t>(index) < tips->second.size()) {
        tips->second.erase(tips->second.begin() + index);
    }
    return static_cast<int>(left);
}

void Win32DialogBackend::listReset(int id) {
    if (HWND list = control(id); list != nullptr && isListBox(list)) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        // The tips go with the rows; otherwise rows filled in later would show the old ones.
        rowTips_.erase(id);
    }
}

int Win32DialogBackend::listCount(int id) const {
    HWND list = control(id);
    return list != nullptr && isListBox(list) ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
}

// LB_GETTEXT does not take a buffer size, so the length is asked first and one place added for the
// closing null. An index outside the list is answered with a negative length and gives an empty
// text.
std::string Win32DialogBackend::listText(int id, int index) const {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list)) {
        return {};
    }
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return narrow(text);
}

// With several rows selected this is the topmost one, as listSelectedRows() sorts them; -1 means
// none.
int Win32DialogBackend::listSelection(int id) const {
    const std::vector<int> rows = listSelectedRows(id);
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> Win32DialogBackend::listSelectedRows(int id) const {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list)) {
        return {};
    }
    if (!isMultipleSelection(list)) {
        const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        return row < 0 ? std::vector<int>{} : std::vector<int>{static_cast<int>(row)};
    }
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) {
        return {};
    }
    std::vector<int> rows(static_cast<size_t>(count));
    const LRESULT got =
        SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got < 0 ? 0 : static_cast<size_t>(got));
    // The callers get the rows in ascending order whatever order the list reports them in;
    // listSelection() depends on the first being the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Win32DialogBackend::listSelect(int id, int index) {
    HWND list = control(id);
    if (list == nullptr || !isListBox(list)) {
        return;
    }
    // An index outside the list, -1 among them, clears the selection in both kinds of list.
    const bool inRange = index >= 0 && index < listCount(id);
    if (!isMultipleSelection(list)) {
        SendMessageW(list, LB_SETCURSEL, inRange ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1), 0);
        return;
    }
    // A list of several selected rows takes no current selection: each row is told its own.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    if (inRange) {
        SendMessageW(list, LB_SETSEL, TRUE, index);
        // The anchor and the caret are where Shift+click and the arrow keys go on from. They are
        // moved to the new row, so the user's next step starts there and not at the row used last.
        SendMessageW(list, LB_SETANCHORINDEX, static_cast<WPARAM>(index), 0);
        SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    }
}

}  // namespace win32

// Makes the Win32 window behind a dialog, owned by the parent's window. The cast gives null for no
// parent as well as for a parent of another kind, and the window then has no owner.
std::unique_ptr<DialogBackend> createDialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate,
                                                   DialogBackend* parent) {
    HWND parentWindow = nullptr;
    if (auto* parentBackend = dynamic_cast<win32::Win32DialogBackend*>(parent)) {
        parentWindow = parentBackend->window();
    }
    auto backend = std::make_unique<win32::Win32DialogBackend>(owner, dialogTemplate, parentWindow);
    // The constructor cannot return a failure, so it is asked for here: without a window the
    // caller gets null, and the half-made backend is deleted on the way out.
    if (!backend->created()) {
        return nullptr;
    }
    return backend;
}

}  // namespace tolvik::fw
