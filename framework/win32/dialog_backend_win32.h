#pragma once
// What stands behind a CDialog on Win32: a dialog window created from the template in memory, its
// controls by id. The toolkit-free headers never name it; the test driver reaches the window
// handles through it.

// The framework's headers come before the system's: Windows defines its notification codes and
// command ids (BN_CLICKED, IDOK...) as macros, which would rewrite the framework's own names.
#include "framework/backend.h"
#include "resources/dialog_template.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolvik::fw::win32 {

class Win32DialogBackend : public DialogBackend {
  public:
    Win32DialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate, HWND parent);
    ~Win32DialogBackend() override;

    bool created() const { return window_ != nullptr; }
    HWND window() const { return window_; }
    HWND control(int id) const;
    const res::DialogTemplate& dialogTemplate() const { return template_; }
    // Handles what is queued for the window now, the dialog manager's keys included.
    void processMessages();

    void show(int focusId) override;
    void hide() override;
    void runModal() override;
    void quitModal() override;
    void post(std::function<void()> task) override;
    void setCaption(const std::string& caption) override;
    std::string caption() const override;
    void setIcon(int iconId) override;

    bool hasControl(int id) const override;
    void setText(int id, const std::string& text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enable) override;
    bool isEnabled(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setFocus(int id) override;
    int focusedControl() const override;
    void setButtonIcon(int id, int iconId) override;
    void setToolTip(int id, const std::string& text) override;
    void setAccessibleName(int id, const std::string& name) override;
    DialogSize clientSize() const override;
    void setClientSize(DialogSize size) override;

    void setTextLimit(int id, int maxChars) override;
    void setRejectedCharacters(int id, const std::string& characters) override;

    int listInsert(int id, int index, const std::string& text) override;
    int listDelete(int id, int index) override;
    void listReset(int id) override;
    int listCount(int id) const override;
    std::string listText(int id, int index) const override;
    int listSelection(int id) const override;
    std::vector<int> listSelectedRows(int id) const override;
    void listSelect(int id, int index) override;
    void listSetToolTip(int id, int index, const std::string& text) override;

    // The tip the window shows with the pointer at `at` (client coordinates) of the control.
    std::wstring toolTipAt(HWND control, POINT at) const;

  private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self);
    static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self);
    // Every control's keys go to the window's accelerators first.
    static LRESULT CALLBACK keysProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self);
    void recordLayout();
    void followResize();
    // A static text with kEllipsisMiddle shows what of its text fits, with its middle left out.
    void showFitting(int id);
    bool elidesMiddle(int id) const;
    // Pixels of the dialog's font per 4 horizontal and 8 vertical dialog units.
    SIZE baseUnits() const;
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR paint();
    bool refuses(int id, std::wstring_view text) const;
    // A character typed or a text pasted into the edit under the byte limit: false when refused.
    bool typeWithinLimit(HWND edit, wchar_t typed);
    void pasteWithinLimit(HWND edit, const std::wstring& pasted);
    void subclassControls();
    void ensureToolTips();
    void addTool(HWND control);

    const res::DialogTemplate& template_;
    HWND window_ = nullptr;
    HFONT linkedFont_ = nullptr;  // the name controls' font: the dialog's size, kLinkedFace
    HWND parent_ = nullptr;
    std::map<int, std::wstring> rejected_;  // per edit
    std::map<int, int> byteLimits_;         // per edit: UTF-8 bytes, as the program stores the text
    bool refusedHighSurrogate_ = false;     // its low half is refused with it
    std::deque<std::function<void()>> tasks_;
    HWND toolTips_ = nullptr;                           // one tip window for every control
    std::map<int, std::wstring> controlTips_;           // per control
    std::map<int, std::vector<std::wstring>> rowTips_;  // per list, parallel to its rows
    mutable std::wstring shownTip_;                     // the text handed to the tip window
    int tipRow_ = -1;                                   // the row whose tip shows
    bool quit_ = false;
    bool swallowChar_ = false;  // the character a key taken by an accelerator would type
    struct LaidOut {
        HWND control;
        PixelRect rect;  // at the template's size, in client coordinates
        uint32_t styles;
    };
    std::vector<LaidOut> laidOut_;
    std::map<int, std::wstring> fullTexts_;  // per static text that elides: what it was given
    SIZE templateClient_{};                  // the client area at the template's size
};

// Whether the wait cursor is on: the window keeps it up while the pointer moves over it.
bool waitCursorOn();

// The icon with that resource id at the system's large-icon size, loaded once; nullptr if none.
HICON iconFor(int iconId);

}  // namespace tolvik::fw::win32
