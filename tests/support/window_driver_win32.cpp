// The window driver on Win32: the messages the system itself queues for the user's input (mouse
// buttons at a point of the control, key presses that go through the dialog manager, characters,
// WM_DROPFILES with a drop handle as the shell makes it, the system menu's close command), handed
// to the window through its own message loop. They are queued to the window directly rather than
// through the display, so a test depends on no pointer position and no other window's focus.

#include <gtest/gtest.h>

#include "framework/win32/dialog_backend_win32.h"
#include "platform/utf16_win32.h"
#include "tests/support/window_driver.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>

namespace tolvik::test {

namespace {

using tolvik::narrow;
using tolvik::widen;

fw::win32::Win32DialogBackend* backendOf(const fw::CDialog& dialog) {
    return dynamic_cast<fw::win32::Win32DialogBackend*>(dialog.backend());
}

HWND windowOf(const fw::CDialog& dialog) {
    fw::win32::Win32DialogBackend* backend = backendOf(dialog);
    return backend != nullptr ? backend->window() : nullptr;
}

HWND controlOf(const fw::CDialog& dialog, int id) {
    fw::win32::Win32DialogBackend* backend = backendOf(dialog);
    HWND control = backend != nullptr ? backend->control(id) : nullptr;
    if (control == nullptr) {
        ADD_FAILURE() << "no control with id " << id;
    }
    return control;
}

std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A dialog window, whose keys the dialog manager must see first.
HWND dialogAncestor(HWND window) {
    HWND top = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
    return top != nullptr && className(top) == L"#32770" ? top : nullptr;
}

// Real input reaches enabled windows only; a click on a disabled control does nothing there.
bool takesInput(HWND control) {
    return control != nullptr && IsWindowEnabled(control) && IsWindowEnabled(GetAncestor(control, GA_ROOT));
}

// `keys`: the MK_ flags of the modifiers held, which the thread's key state then shows too.
void mouseClickAt(HWND control, POINT at, WPARAM keys = 0) {
    if (!takesInput(control)) {
        processEvents();
        return;
    }
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, where);
    processEvents();
    PostMessageW(control, WM_LBUTTONUP, keys, where);
    processEvents();
}

POINT centreOf(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    return {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
}

UINT virtualKey(Key key) {
    switch (key) {
        case Key::Return:
            return VK_RETURN;
        case Key::Escape:
            return VK_ESCAPE;
        case Key::Tab:
            return VK_TAB;
        case Key::Backspace:
            return VK_BACK;
        case Key::Delete:
            return VK_DELETE;
        case Key::Up:
            return VK_UP;
        case Key::Down:
            return VK_DOWN;
        case Key::Home:
            return VK_HOME;
        case Key::End:
            return VK_END;
        case Key::A:
            return 'A';
        case Key::V:
            return 'V';
        case Key::O:
            return 'O';
        case Key::S:
            return 'S';
        case Key::F1:
            return VK_F1;
    }
    return 0;
}

UINT modifierKey(Modifier modifier) {
    switch (modifier) {
        case Modifier::Control:
            return VK_CONTROL;
        case Modifier::Shift:
            return VK_SHIFT;
        case Modifier::Alt:
            return VK_MENU;
        case Modifier::None:
            break;
    }
    return 0;
}

LPARAM keyParam(UINT vk, bool up) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM param = 1 | (static_cast<LPARAM>(scan) << 16);
    if (vk == VK_DELETE || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END) {
        param |= 1 << 24;  // the extended keys
    }
    if (up) {
        param |= static_cast<LPARAM>(3u) << 30;
    }
    return param;
}

// The modifier held in the thread's key state while the key goes through, as the system's own
// input would leave it.
class HeldModifier {
  public:
    explicit HeldModifier(UINT vk) : vk_(vk) {
        if (vk_ != 0) {
            GetKeyboardState(saved_);
            BYTE state[256];
            std::memcpy(state, saved_, sizeof state);
            state[vk_] |= 0x80;
            state[vk_ == VK_CONTROL ? VK_LCONTROL : vk_ == VK_MENU ? VK_LMENU : VK_LSHIFT] |= 0x80;
            SetKeyboardState(state);
        }
    }
    ~HeldModifier() {
        if (vk_ != 0) {
            SetKeyboardState(saved_);
        }
    }
    HeldModifier(const HeldModifier&) = delete;
    HeldModifier& operator=(const HeldModifier&) = delete;

  private:
    UINT vk_;
    BYTE saved_[256] = {};
};

// The template's n-th control: the dialog manager creates them in template order, each below the
// one before.
HWND controlAt(HWND window, size_t templateIndex) {
    HWND child = window != nullptr ? GetWindow(window, GW_CHILD) : nullptr;
    for (size_t i = 0; child != nullptr && i < templateIndex; ++i) {
        child = GetWindow(child, GW_HWNDNEXT);
    }
    return child;
}

}  // namespace

Backend backend() {
    return Backend::Win32;
}

bool show(fw::CDialog& dialog) {
    if (!dialog.Create()) {
        ADD_FAILURE() << "the dialog could not be created";
        return false;
    }
    HWND window = windowOf(dialog);
    for (int i = 0; window != nullptr && i < 200; ++i) {
        processEvents();
        if (GetActiveWindow() == window && IsWindowVisible(window)) {
            return true;
        }
        Sleep(10);
    }
    ADD_FAILURE() << "the dialog did not become active";
    return false;
}

std::optional<res::ControlKind> controlKind(const fw::CDialog& dialog, int id) {
    using K = res::ControlKind;
    HWND control = controlOf(dialog, id);
    if (control == nullptr) {
        return std::nullopt;
    }
    const std::wstring name = className(control);
    if (lstrcmpiW(name.c_str(), L"Button") == 0) {
        switch (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) {
            case BS_GROUPBOX:
                return K::GroupBox;
            case BS_AUTOCHECKBOX:
            case BS_CHECKBOX:
                return K::CheckBox;
            case BS_PUSHBUTTON:
            case BS_DEFPUSHBUTTON:
                return K::PushButton;
            default:
                return std::nullopt;
        }
    }
    if (lstrcmpiW(name.c_str(), L"Edit") == 0) {
        return K::Edit;
    }
    if (lstrcmpiW(name.c_str(), L"ListBox") == 0) {
        return K::ListBox;
    }
    if (lstrcmpiW(name.c_str(), L"Static") == 0) {
        return K::Static;
    }
    if (lstrcmpiW(name.c_str(), UPDOWN_CLASSW) == 0) {
        return K::UpDown;
    }
    return std::nullopt;
}

void click(const fw::CDialog& dialog, int id) {
    if (HWND control = controlOf(dialog, id)) {
        mouseClickAt(control, centreOf(control));
    }
}

void clickArrow(const fw::CDialog& dialog, int id, bool up) {
    HWND control = controlOf(dialog, id);
    if (control == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(control, &client);
    const LONG x = client.right / 2;
    const LONG y = up ? client.bottom / 4 : client.bottom * 3 / 4;
    mouseClickAt(control, {x, y});
}

void clickListRow(const fw::CDialog& dialog, int id, int row, Modifier modifier) {
    HWND list = controlOf(dialog, id);
    RECT item{};
    if (list == nullptr ||
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) ==
            LB_ERR ||
        row >= static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0))) {
        ADD_FAILURE() << "list " << id << " has no row " << row;
        return;
    }
    HeldModifier held(modifierKey(modifier));
    const WPARAM keys = modifier == Modifier::Control ? MK_CONTROL
                        : modifier == Modifier::Shift ? MK_SHIFT
                                                      : 0;
    mouseClickAt(list, {(item.left + item.right) / 2, (item.top + item.bottom) / 2}, keys);
}

std::string accessibleName(const fw::CDialog& dialog, int id) {
    HWND control = controlOf(dialog, id);
    IAccessible* accessible = nullptr;
    // The interface's id from its declaration: oleacc's import library gives its IID_IAccessible
    // symbol the address of an import thunk, not the id.
    if (control == nullptr ||
        FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        return {};
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string result;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
        result = narrow(std::wstring(name, SysStringLen(name)));
        SysFreeString(name);
    }
    accessible->Release();
    return result;
}

fw::PixelRect clientRect(const fw::CDialog& dialog) {
    RECT client{};
    GetClientRect(windowOf(dialog), &client);
    return {0, 0, client.right - client.left, client.bottom - client.top};
}

fw::PixelRect controlRect(const fw::CDialog& dialog, int id) {
    HWND control = controlOf(dialog, id);
    if (control == nullptr) {
        return {};
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, windowOf(dialog), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void resizeClient(const fw::CDialog& dialog, int width, int height) {
    HWND window = windowOf(dialog);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    // What the window manager does once the user lets go of the frame; the window's limits
    // (WM_GETMINMAXINFO) apply to it as to a drag.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    processEvents();
}

std::string shownText(const fw::CDialog& dialog, int id) {
    HWND control = controlOf(dialog, id);
    if (control == nullptr) {
        return {};
    }
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

void focus(const fw::CDialog& dialog, int id) {
    HWND control = controlOf(dialog, id);
    if (control == nullptr || dialog.focusedControl() == id) {
        return;
    }
    // As a Tab moves it: through the dialog manager, which selects an edit's whole text.
    SendMessageW(windowOf(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    processEvents();
    if (dialog.focusedControl() != id) {
        ADD_FAILURE() << "control " << id << " did not take the focus";
    }
}

void pressKey(const fw::CDialog& /*dialog*/, Key key, Modifier modifier) {
    HWND target = GetFocus();
    if (target == nullptr) {
        ADD_FAILURE() << "no window has the focus";
        return;
    }
    const UINT vk = virtualKey(key);
    HeldModifier held(modifierKey(modifier));
    // A key pressed with Alt is a system key, with its context bit set.
    const bool alt = modifier == Modifier::Alt;
    const LPARAM context = alt ? static_cast<LPARAM>(1) << 29 : 0;
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyParam(vk, false) | context);
    processEvents();
    // The key goes up where the focus is now: a key that moved it lets go elsewhere.
    if (HWND now = GetFocus()) {
        PostMessageW(now, alt ? WM_SYSKEYUP : WM_KEYUP, vk, keyParam(vk, true) | context);
        processEvents();
    }
}

void keyClick(const fw::CDialog& dialog, int id, Key key, Modifier modifier) {
    focus(dialog, id);
    pressKey(dialog, key, modifier);
}

void typeText(const fw::CDialog& dialog, int id, const std::string& text) {
    focus(dialog, id);
    for (const wchar_t c : widen(text)) {
        if (HWND target = GetFocus()) {
            PostMessageW(target, WM_CHAR, c, 1);
            processEvents();
        }
    }
}

void pasteText(const fw::CDialog& dialog, int id, const std::string& text) {
    const std::wstring wide = widen(text);
    if (OpenClipboard(windowOf(dialog))) {
        EmptyClipboard();
        const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
            GlobalUnlock(memory);
            SetClipboardData(CF_UNICODETEXT, memory);
        }
        CloseClipboard();
    } else {
        ADD_FAILURE() << "the clipboard could not be opened";
        return;
    }
    keyClick(dialog, id, Key::V, Modifier::Control);
}

bool drop(const fw::CDialog& dialog, int id, const std::vector<std::string>& paths, int row) {
    HWND control = controlOf(dialog, id);
    // The shell drops files only on windows that said they take them.
    if (control == nullptr || !(GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) ||
        !takesInput(control)) {
        return false;
    }
    std::wstring names;
    for (const std::string& path : paths) {
        names += widen(path);
        names += L'\0';
    }
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    if (memory == nullptr) {
        return false;
    }
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->pt = centreOf(control);
    if (row >= 0) {
        RECT item{};
        if (row >= static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0)) ||
            SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) ==
                LB_ERR) {
            ADD_FAILURE() << "list " << id << " has no row " << row;
            GlobalUnlock(memory);
            GlobalFree(memory);
            return false;
        }
        files->pt = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    }
    files->fNC = FALSE;
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Queued, as the shell queues it once the drag is over; the receiver frees it with DragFinish.
    PostMessageW(control, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    return true;
}

std::string toolTipOf(const fw::CDialog& dialog, int id, int row) {
    HWND control = controlOf(dialog, id);
    if (control == nullptr) {
        return {};
    }
    POINT at = centreOf(control);
    if (row >= 0) {
        RECT item{};
        if (SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
            row >= static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0))) {
            ADD_FAILURE() << "list " << id << " has no row " << row;
            return {};
        }
        at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    }
    // What the tip window is told when it asks for the text with the pointer resting there.
    return narrow(backendOf(dialog)->toolTipAt(control, at));
}

void closeButton(const fw::CDialog& dialog) {
    if (HWND window = windowOf(dialog)) {
        // What the caption's close button sends.
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        processEvents();
    } else {
        ADD_FAILURE() << "the dialog has no window";
    }
}

void processEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        HWND dialog = dialogAncestor(message.hwnd);
        if (dialog == nullptr || !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

std::optional<TextRoom> measureText(const fw::CDialog& dialog, size_t templateIndex,
                                    const std::optional<std::string>& text) {
    HWND control = controlAt(windowOf(dialog), templateIndex);
    if (control == nullptr) {
        return std::nullopt;
    }
    const std::wstring name = className(control);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const bool isStatic = lstrcmpiW(name.c_str(), L"Static") == 0;
    const bool isButton = lstrcmpiW(name.c_str(), L"Button") == 0 && (style & BS_TYPEMASK) != BS_GROUPBOX;
    const bool isEdit = lstrcmpiW(name.c_str(), L"Edit") == 0;
    if (!isStatic && !isButton && !isEdit) {
        return std::nullopt;
    }
    const bool isCheck = isButton && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;

    std::wstring shown;
    if (text) {
        shown = widen(*text);
    } else {
        shown.resize(static_cast<size_t>(GetWindowTextLengthW(control)) + 1);
        shown.resize(
            static_cast<size_t>(GetWindowTextW(control, shown.data(), static_cast<int>(shown.size()))));
    }
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);

    RECT client{};
    GetClientRect(control, &client);
    if (isEdit) {
        // The formatting rectangle: where the edit draws its text, inside its frame and margins.
        SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&client));
    }
    int roomWidth = client.right - client.left;
    int roomHeight = client.bottom - client.top;
    if (isCheck) {
        // The box and the gap the control leaves between it and the text.
        roomWidth -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE);
    } else if (isButton) {
        // The face's edge and the focus rectangle inside it, on each side.
        const int inset = 2 * GetSystemMetrics(SM_CXEDGE);
        roomWidth -= 2 * inset;
        roomHeight -= 2 * inset;
    }
    return TextRoom{extent.right - extent.left, extent.bottom - extent.top, roomWidth, roomHeight};
}

namespace {

// The progress display's window: a top-level window owned by the dialog, with a progress bar.
HWND openProgressWindow(const fw::CDialog& owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search{windowOf(owner), nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->owner &&
                FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr) != nullptr) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string textOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

}  // namespace

bool waitCursorShown() {
    return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
}

std::optional<ProgressView> shownProgress(const fw::CDialog& owner) {
    HWND progress = openProgressWindow(owner);
    if (progress == nullptr) {
        return std::nullopt;
    }
    HWND text = FindWindowExW(progress, nullptr, L"Static", nullptr);
    HWND stop = FindWindowExW(progress, nullptr, L"Button", nullptr);
    return ProgressView{text != nullptr ? textOf(text) : "", stop != nullptr ? textOf(stop) : "",
                        !IsWindowEnabled(windowOf(owner))};
}

void clickProgressStop(const fw::CDialog& owner) {
    HWND progress = openProgressWindow(owner);
    HWND stop = progress != nullptr ? FindWindowExW(progress, nullptr, L"Button", nullptr) : nullptr;
    if (stop == nullptr) {
        ADD_FAILURE() << "no progress display with a stop button is open";
        return;
    }
    // Queued only: the display takes it when it next handles its input, as a real click.
    const POINT at = centreOf(stop);
    PostMessageW(stop, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(stop, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

}  // namespace tolvik::test
