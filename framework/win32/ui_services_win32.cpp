// Message boxes, the common file dialogs and the wait cursor on Win32, and the program's run.

#include "framework/backend.h"
#include "framework/dialog.h"
#include "framework/services.h"
#include "framework/win32/dialog_backend_win32.h"
#include "framework/win32/file_dialogs_win32.h"
#include "framework/win32/wide_text.h"
#include "framework/win_app.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <commdlg.h>
#include <ole2.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvik::fw {

namespace {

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

class Win32UiServices : public UiServices {
public:
    int messageBox(CDialog* owner, const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
        const std::string shownCaption = caption.empty() ? AfxGetAppName() : caption;
        MessageBoxW(ownerWindow(owner), win32::widen(text).c_str(), win32::widen(shownCaption).c_str(),
                    MB_OK | iconFlag(icon));
        return IDOK;
    }

    std::optional<ChosenFiles> chooseOpenFiles(CDialog* owner, FileChooserRecord& record) override {
        win32::FileDialogCall call(record, win32::FileDialogKind::Open, ownerWindow(owner));
        if (!GetOpenFileNameW(call.parameters())) {
            return std::nullopt;
        }
        call.storeFilterIndex(record);
        return call.openResult();
    }

    std::optional<std::string> chooseSaveFile(CDialog* owner, FileChooserRecord& record) override {
        win32::FileDialogCall call(record, win32::FileDialogKind::Save, ownerWindow(owner));
        if (!GetSaveFileNameW(call.parameters())) {
            return std::nullopt;
        }
        call.storeFilterIndex(record);
        return call.saveResult();
    }

    void beginWaitCursor() override {
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        if (depth_++ == 0) {
            previous_ = previous;
        }
    }
    void endWaitCursor() override {
        if (depth_ > 0 && --depth_ == 0) {
            SetCursor(previous_);
        }
    }

private:
    int depth_ = 0;
    HCURSOR previous_ = nullptr;
};

}  // namespace

UiServices& toolkitServices() {
    static Win32UiServices own;
    return own;
}

int runToolkit(int /*argc*/, char** /*argv*/, const std::string& /*appName*/, const std::function<int()>& body) {
    // The explorer-style choosers run COM on this thread; drops need OLE's set-up too.
    const HRESULT ole = OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);
    const int result = body();
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    return result;
}

std::vector<std::string> toolkitArguments() {
    // From the UTF-16 command line: the narrow one would be in the ANSI code page.
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(win32::narrow(given[i]));
        }
        LocalFree(given);
    }
    return arguments;
}

}  // namespace tolvik::fw
