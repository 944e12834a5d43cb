// Message boxes, the common file dialogs and the wait cursor on Win32, and the program's run.

#include "framework/backend.h"
#include "framework/dialog.h"
#include "framework/progress.h"
#include "framework/services.h"
#include "framework/win32/dialog_backend_win32.h"
#include "framework/win32/file_dialogs_win32.h"
#include "framework/win_app.h"
#include "platform/utf16_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>
#include <cstdio>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvik::fw {

namespace {

int waitDepth = 0;

HWND ownerWindow(CDialog* owner) {
    auto* backend = owner != nullptr ? dynamic_cast<win32::Win32DialogBackend*>(owner->backend()) : nullptr;
    return backend != nullptr ? backend->window() : nullptr;
}

UINT iconFlag(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return MB_ICONERROR;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
        case MessageIcon::None:
            break;
    }
    return 0;
}

// A window-modal progress display: the owner is disabled while it is open, its stop button (or
// Escape) asks the task to stop. It takes the owner's font, so it reads as part of the program.
class Win32ProgressDisplay : public ProgressDisplay {
  public:
    static constexpr int kTextId = 100;
    static constexpr int kBarId = 101;

    Win32ProgressDisplay(HWND owner, const std::string& caption) : owner_(owner) {
        window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_DIALOG, widen(caption).c_str(),
                                  WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (window_ == nullptr) {
            return;
        }
        SetWindowSubclass(window_, windowProc, 1, reinterpret_cast<DWORD_PTR>(this));
        HFONT font =
            owner != nullptr ? reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0)) : nullptr;
        // Laid out in the font's dialog units, as the main window is.
        HDC dc = GetDC(window_);
        HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window_, dc);
        const int unitX = metrics.tmAveCharWidth;
        const int unitY = metrics.tmHeight;
        // Room for a long file name without the width changing from file to file.
        const int width = unitX * 60;
        const int margin = unitX * 2;
        text_ = CreateWindowExW(
            0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, margin,
            margin, width, unitY, window_, reinterpret_cast<HMENU>(kTextId), nullptr, nullptr);
        bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, margin, margin + unitY * 2,
                               width, unitY, window_, reinterpret_cast<HMENU>(kBarId), nullptr, nullptr);
        const int buttonWidth = unitX * 12;
        const int buttonHeight = unitY * 7 / 4;
        stop_ = CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                margin + width - buttonWidth, margin + unitY * 4, buttonWidth, buttonHeight,
                                window_, reinterpret_cast<HMENU>(IDCANCEL), nullptr, nullptr);
        for (HWND child : {text_, bar_, stop_}) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        RECT frame{0, 0, width + 2 * margin, margin * 2 + unitY * 4 + buttonHeight};
        AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
        RECT over{};
        GetWindowRect(owner != nullptr ? owner : GetDesktopWindow(), &over);
        const int frameWidth = frame.right - frame.left;
        const int frameHeight = frame.bottom - frame.top;
        SetWindowPos(window_, nullptr, over.left + (over.right - over.left - frameWidth) / 2,
                     over.top + (over.bottom - over.top - frameHeight) / 2, frameWidth, frameHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ~Win32ProgressDisplay() override {
        if (window_ == nullptr) {
            return;
        }
        // The owner first, so the activation goes back to it and not to another program.
        if (owner_ != nullptr && disabledOwner_) {
            EnableWindow(owner_, TRUE);
        }
        RemoveWindowSubclass(window_, windowProc, 1);
        DestroyWindow(window_);
    }
    Win32ProgressDisplay(const Win32ProgressDisplay&) = delete;
    Win32ProgressDisplay& operator=(const Win32ProgressDisplay&) = delete;

    bool update(int done, int total, const std::string& text) override {
        if (window_ == nullptr) {
            return true;
        }
        SetWindowTextW(text_, widen(text).c_str());
        SendMessageW(bar_, PBM_SETRANGE32, 0, total);
        SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
        if (!IsWindowVisible(window_)) {
            if (owner_ != nullptr && IsWindowEnabled(owner_)) {
                EnableWindow(owner_, FALSE);
                disabledOwner_ = true;
            }
            ShowWindow(window_, SW_SHOW);
            SetFocus(stop_);
        }
        // Paints the display and takes the click on its stop button.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(window_, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return !stopped_;
    }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR selfData) {
        auto* self = reinterpret_cast<Win32ProgressDisplay*>(selfData);
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            self->stopped_ = true;
            return 0;
        }
        if (message == WM_CLOSE) {
            self->stopped_ = true;
            return 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    HWND owner_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND stop_ = nullptr;
    bool stopped_ = false;
    bool disabledOwner_ = false;
};

class Win32UiServices : public UiServices {
  public:
    int messageBox(CDialog* owner, const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
        const std::string shownCaption = caption.empty() ? AfxGetAppName() : caption;
        MessageBoxW(ownerWindow(owner), widen(text).c_str(), widen(shownCaption).c_str(),
                    MB_OK | iconFlag(icon));
        return IDOK;
    }

    std::optional<ChosenFiles> chooseOpenFiles(CDialog* owner, FileChooserRecord& record) override {
        win32::FileDialogCall call(record, win32::FileDialogKind::Open, ownerWindow(owner));
        if (!GetOpenFileNameW(call.parameters())) {
            tellChooserFailure(owner);
            return std::nullopt;
        }
        call.storeFilterIndex(record);
        return call.openResult();
    }

    std::optional<std::string> chooseSaveFile(CDialog* owner, FileChooserRecord& record) override {
        win32::FileDialogCall call(record, win32::FileDialogKind::Save, ownerWindow(owner));
        if (!GetSaveFileNameW(call.parameters())) {
            tellChooserFailure(owner);
            return std::nullopt;
        }
        call.storeFilterIndex(record);
        return call.saveResult();
    }

    // A cancelled dialog returns no error; one that could not show itself does, and the user
    // should hear of it rather than see nothing happen.
    void tellChooserFailure(CDialog* owner) {
        const DWORD error = CommDlgExtendedError();
        if (error == 0) {
            return;
        }
        char code[16];
        std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(error));
        messageBox(owner, std::string("The file chooser could not be opened (error ") + code + ").", {},
                   MessageIcon::Error);
    }

    void beginWaitCursor() override {
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        if (waitDepth++ == 0) {
            previous_ = previous;
        }
    }
    void endWaitCursor() override {
        if (waitDepth > 0 && --waitDepth == 0) {
            SetCursor(previous_);
        }
    }

    std::unique_ptr<ProgressDisplay> openProgress(CDialog* owner, const std::string& caption) override {
        return std::make_unique<Win32ProgressDisplay>(ownerWindow(owner), caption);
    }

  private:
    HCURSOR previous_ = nullptr;
};

}  // namespace

namespace win32 {
bool waitCursorOn() {
    return waitDepth > 0;
}
}  // namespace win32

UiServices& toolkitServices() {
    static Win32UiServices own;
    return own;
}

int runToolkit(int /*argc*/, char** /*argv*/, const std::string& appName, const std::function<int()>& body) {
    // Held while the program runs, so that its installer and uninstaller can tell it is running
    // (a file in use cannot be replaced or removed). Global: they may run in another session.
    const HANDLE running = CreateMutexW(nullptr, FALSE, (L"Global\\" + widen(appName) + L"-running").c_str());
    // The explorer-style choosers run COM on this thread; drops need OLE's set-up too.
    const HRESULT ole = OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
    const int result = body();
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    if (running != nullptr) {
        CloseHandle(running);
    }
    return result;
}

std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
    // From the UTF-16 command line: the narrow one would be in the ANSI code page.
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(narrow(given[i]));
        }
        LocalFree(given);
    }
    return arguments;
}

}  // namespace tolvik::fw
