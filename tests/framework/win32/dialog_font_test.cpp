// The font of the window's name controls on Windows shows names in any script: Japanese names of ROMs come out as their
// glyphs, not as boxes. Two different characters drawn with the dialog's font must give different
// pictures, and neither the picture of a character no font has. The Wine prefix of the tests has a
// Japanese font where Windows links one (scripts/wine-display.sh), as a system with one installed.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win32/template_builder.h"
#include "resources/dialog_template.h"

namespace {

using namespace tolvik::fw::win32;

INT_PTR CALLBACK quietDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The pixels of `text` drawn black on white with `font`, as the list and the edits draw it.
std::vector<COLORREF> picture(HFONT font, const std::wstring& text) {
    constexpr int kSize = 48;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, kSize, kSize};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &all, DT_LEFT | DT_TOP | DT_NOPREFIX);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            pixels.push_back(GetPixel(dc, x, y));
        }
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

TEST(DialogFont, JapaneseNamesShowTheirGlyphs) {
    const tolvik::res::DialogTemplate* builder = tolvik::res::findDialogTemplate(tolvik::res::IDD_BUILDER);
    ASSERT_NE(builder, nullptr);
    const DialogTemplateMemory memory =
        buildDialogTemplate(*builder, {std::wstring(builder->fontName.begin(), builder->fontName.end()), builder->fontPointSize});
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), memory.get(), nullptr, quietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // The font the list and the edits are given.
    const HFONT font = createLinkedFont(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    ASSERT_NE(font, nullptr);

    const auto a = picture(font, L"A");
    const auto b = picture(font, L"B");
    ASSERT_NE(a, b) << "the pictures show what is drawn";
    const auto ze = picture(font, L"\x30BC");      // ゼ
    const auto ru = picture(font, L"\x30EB");      // ル
    const auto none = picture(font, L"\xE000");    // a private-use character: no font has it
    EXPECT_NE(ze, ru) << "both drawn as the same box";
    EXPECT_NE(ze, none) << "drawn as a box";
    EXPECT_NE(ru, none) << "drawn as a box";
    DeleteObject(font);
    DestroyWindow(dialog);
}

}  // namespace
