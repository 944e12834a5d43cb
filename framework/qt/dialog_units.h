#pragma once
// Dialog units to pixels, the way the Windows dialog manager converts them: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.

#include <QFont>
#include <QRect>

namespace tolvik::fw::qt {

struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

DialogBaseUnits dialogBaseUnits(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c);

// Each edge is converted on its own, so adjacent rectangles stay adjacent in pixels.
QRect dialogRectToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// The template's font when it is installed, else the platform's sans-serif at the same size.
QFont dialogFont(const char* family, int pointSize);

}  // namespace tolvik::fw::qt
