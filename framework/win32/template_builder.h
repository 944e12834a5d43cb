#pragma once
// The in-memory dialog template (DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items) that Windows creates
// the window from, made from the template table in resources/, so no .rc dialog has to be kept in
// step with it.

#include <windows.h>

#include <string>
#include <vector>

#include "resources/dialog_template.h"

namespace tolvik::fw::win32 {

// The window and control styles Windows gets for the template's kinds and styles.
struct Win32Styles {
    DWORD style;
    DWORD exStyle;
};
Win32Styles dialogStyles(const res::DialogTemplate& dialogTemplate);
Win32Styles controlStyles(const res::ControlTemplate& control);

// The font the dialog is built with. The template's face, unless `faceOverride` names another.
// The face of the controls that show names (the list, the edits, a line whose text the program
// sets in a script the template's font lacks): the one Windows maps to its own dialog font with
// font linking, so Japanese names show in a font that has them instead of as boxes. The dialog and
// its captions keep the template's font, whose widths the layout was made for.
inline constexpr wchar_t kLinkedFace[] = L"MS Shell Dlg 2";

// A font of the dialog font's size in kLinkedFace; the caller deletes it. None when the dialog
// font cannot be read.
HFONT createLinkedFont(HFONT dialogFont);

struct TemplateFont {
    std::wstring face;
    int pointSize;
};

// WORD-aligned memory for CreateDialogIndirectParamW: DWORD alignment of every item is kept relative
// to the start, which a std::vector<DWORD> storage guarantees.
class DialogTemplateMemory {
public:
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
    size_t sizeInBytes() const { return words_.size() * sizeof(DWORD); }
    std::vector<DWORD>& words() { return words_; }

private:
    std::vector<DWORD> words_;
};

DialogTemplateMemory buildDialogTemplate(const res::DialogTemplate& dialogTemplate, const TemplateFont& font);

}  // namespace tolvik::fw::win32
