/*
 * Turns a dialog description into the byte layout CreateDialogIndirectParamW reads, and works out
 * the Win32 style bits that go into it. buildDialogTemplate drives the work: it writes a header
 * and then one record per control into a TemplateWriter, asking dialogStyles and controlStyles for
 * the bits on the way. The fields carry no tags, so the order of the writes is the format itself.
 * The finished bytes are copied into DWORD storage, which gives them the alignment the items were
 * padded for. createLinkedFont stands apart and derives one font from another.
 */
#include "framework/win32/template_builder.h"

#include <commctrl.h>

#include <cstring>

#include "platform/utf16_win32.h"

namespace tolvik::fw::win32 {

namespace {

// The predefined classes a dialog template may name by ordinal.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;

// Appends values back to back and pads nothing by itself, so the caller has to ask for alignment
// where the format wants it.
class TemplateWriter {
  public:
    void word(WORD value) { append(&value, sizeof value); }
    void dword(DWORD value) { append(&value, sizeof value); }
    void byte(BYTE value) { append(&value, sizeof value); }
    // The extra character is the terminator; an empty text is therefore one zero word, which still
    // holds its place in the layout.
    void text(const std::wstring& value) { append(value.c_str(), (value.size() + 1) * sizeof(wchar_t)); }
    // 0xFFFF where a class name could start tells Windows that the next word is a class ordinal
    // and not text.
    void ordinal(WORD value) {
        word(0xFFFF);
        word(value);
    }
    // Every item starts on a DWORD boundary.
    void alignToDword() {
        while (bytes_.size() % sizeof(DWORD) != 0) {
            bytes_.push_back(0);
        }
    }
    size_t size() const { return bytes_.size(); }
    // Overwrites bytes already written, so at must come from an earlier size() with a whole word
    // following it.
    void patchWord(size_t at, WORD value) { std::memcpy(bytes_.data() + at, &value, sizeof value); }
    const std::vector<BYTE>& bytes() const { return bytes_; }

  private:
    void append(const void* data, size_t size) {
        const auto* from = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), from, from + size);
    }
    std::vector<BYTE> bytes_;
};

// Right wins when both alignment flags are set.
DWORD staticAlignment(uint32_t styles) {
    if (styles & res::kAlignRight) {
        return SS_RIGHT;
    }
    if (styles & res::kAlignCenter) {
        return SS_CENTER;
    }
    return SS_LEFT;
}

// kContentLeftTop counts only together with kIconButton; a text button is centred whatever it
// says.
DWORD pushButtonStyles(uint32_t styles) {
    if (styles & res::kIconButton) {
        DWORD style = BS_PUSHBUTTON | BS_ICON;
        if (styles & res::kContentLeftTop) {
            style |= BS_LEFT | BS_TOP;
        }
        return style;
    }
    return BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
}

}  // namespace

// Height, weight and the other attributes are carried over from the dialog font; only the face
// name changes.
HFONT createLinkedFont(HFONT dialogFont) {
    LOGFONTW linked{};
    if (dialogFont == nullptr || GetObjectW(dialogFont, sizeof linked, &linked) == 0) {
        return nullptr;
    }
    // wcsncpy adds no terminator when the name fills the count, hence the explicit one after it.
    // For a shorter name it zeroes the rest, so no tail of the old face remains.
    wcsncpy(linked.lfFaceName, kLinkedFace, LF_FACESIZE - 1);
    linked.lfFaceName[LF_FACESIZE - 1] = L'\0';
    return CreateFontIndirectW(&linked);
}

// WS_VISIBLE is left out, so the dialog is created hidden and appears only when it is shown
// explicitly.
Win32Styles dialogStyles(const res::DialogTemplate& dialogTemplate) {
    // DS_SETFONT: the font named in the template, not the system's. No DS_CENTER: the backend
    // centres the window itself, frame included, once it knows the frame's size.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    if (dialogTemplate.resizable) {
        style |= WS_THICKFRAME;
    }
    const DWORD exStyle = dialogTemplate.appWindow ? WS_EX_APPWINDOW : 0;
    return {style, exStyle};
}

// The first group of flags means the same for any window. The rest depend on the class, which
// reuses the same low bits: the value 1 is LBS_NOTIFY for a list box but SS_CENTER for a static,
// so they may only be added under the matching kind.
Win32Styles controlStyles(const res::ControlTemplate& control) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    const uint32_t s = control.styles;
    if (s & res::kTabStop) {
        style |= WS_TABSTOP;
    }
    if (s & res::kGroup) {
        style |= WS_GROUP;
    }
    if (s & res::kBorder) {
        style |= WS_BORDER;
    }
    if (s & res::kVScroll) {
        style |= WS_VSCROLL;
    }
    if (s & res::kAcceptFiles) {
        exStyle |= WS_EX_ACCEPTFILES;
    }
    switch (control.kind) {
        case res::ControlKind::ListBox:
            // Without LBS_NOTIFY the parent gets no message when the selection changes or an entry
            // is double-clicked.
            if (s & res::kNotify) {
                style |= LBS_NOTIFY;
            }
            if (s & res::kNoIntegralHeight) {
                style |= LBS_NOINTEGRALHEIGHT;
            }
            if (s & res::kExtendedSelection) {
                style |= LBS_EXTENDEDSEL;
            }
            break;
        case res::ControlKind::PushButton:
            style |= pushButtonStyles(s);
            break;
        case res::ControlKind::CheckBox:
            style |= BS_AUTOCHECKBOX;
            if (s & res::kLeftText) {
                style |= BS_LEFTTEXT;
            }
            break;
        case res::ControlKind::Edit:
            style |= ES_LEFT;
            if (s & res::kAutoHScroll) {
                style |= ES_AUTOHSCROLL;
            }
            if (s & res::kNumber) {
                style |= ES_NUMBER;
            }
            break;
        case res::ControlKind::Static:
            // A file name with '&' in it is shown as it is, not as a mnemonic.
            style |= staticAlignment(s) | SS_NOPREFIX;
            // kEllipsisMiddle is the backend's own doing: the system's path ellipsis puts it at the
            // start of a name without a backslash.
            break;
        case res::ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case res::ControlKind::UpDown:
            // Vertical is the control's default and has no bit of its own, so the flag's absence
            // is what sets one.
            if (!(s & res::kVertical)) {
                style |= UDS_HORZ;
            }
            if (s & res::kArrowKeys) {
                style |= UDS_ARROWKEYS;
            }
            break;
    }
    return {style, exStyle};
}

DialogTemplateMemory buildDialogTemplate(const res::DialogTemplate& dialogTemplate,
                                         const TemplateFont& font) {
    TemplateWriter out;
    const Win32Styles dialog = dialogStyles(dialogTemplate);
    out.word(1);       // dlgVer
    out.word(0xFFFF);  // signature: the extended form
    out.dword(0);      // helpID
    out.dword(dialog.exStyle);
    out.dword(dialog.style);
    // Kept as an offset, not a pointer, because the buffer may move as it grows.
    const size_t countAt = out.size();
    out.word(0);  // cDlgItems, patched below
    out.word(0);  // x, y: the backend places the window
    out.word(0);
    out.word(static_cast<WORD>(dialogTemplate.cx));
    out.word(static_cast<WORD>(dialogTemplate.cy));
    out.word(0);  // no menu
    out.word(0);  // the dialog class
    out.text(widen(dialogTemplate.caption));
    // The font fields are present because dialogStyles sets DS_SETFONT; drop that style and
    // Windows would read them as the start of the first item.
    out.word(static_cast<WORD>(font.pointSize));
    out.word(FW_NORMAL);
    out.byte(FALSE);            // italic
    out.byte(DEFAULT_CHARSET);  // character set
    out.text(font.face);

    WORD count = 0;
    for (const res::ControlTemplate& control : dialogTemplate.controls) {
        const Win32Styles styles = controlStyles(control);
        // The texts before an item vary in length. A caption of 3 characters and a face of 6 end
        // the header at byte 58, so 2 zero bytes bring the first item to 60.
        out.alignToDword();
        out.dword(0);  // helpID
        out.dword(styles.exStyle);
        out.dword(styles.style);
        out.word(static_cast<WORD>(control.x));
        out.word(static_cast<WORD>(control.y));
        out.word(static_cast<WORD>(control.cx));
        out.word(static_cast<WORD>(control.cy));
        out.dword(static_cast<DWORD>(control.id));  // -1 stays 0xFFFFFFFF, the usual "no id"
        switch (control.kind) {
            case res::ControlKind::ListBox:
                out.ordinal(kListBoxClass);
                break;
            case res::ControlKind::PushButton:
            case res::ControlKind::CheckBox:
            case res::ControlKind::GroupBox:
                out.ordinal(kButtonClass);
                break;
            case res::ControlKind::Edit:
                out.ordinal(kEditClass);
                break;
            case res::ControlKind::Static:
                out.ordinal(kStaticClass);
                break;
            case res::ControlKind::UpDown:
                // An up-down control has no predefined ordinal and goes by name, so its class must
                // be registered before the dialog is created; runToolkit does that through
                // InitCommonControlsEx.
                out.text(UPDOWN_CLASSW);
                break;
        }
        out.text(widen(control.text));
        out.word(0);  // no creation data
        ++count;
    }
    out.patchWord(countAt, count);

    DialogTemplateMemory memory;
    // Rounds up to whole DWORDs: 58 bytes need 15, and the 2 bytes left over stay zero.
    memory.words().resize((out.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(memory.words().data(), out.bytes().data(), out.size());
    return memory;
}

}  // namespace tolvik::fw::win32
