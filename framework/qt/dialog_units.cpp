/*
 * Measures a font into dialog base units and scales template rectangles by them into pixels, with
 * one shared rounding routine.
 */
#include "framework/qt/dialog_units.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <cstdlib>

namespace tolvik::fw::qt {

DialogBaseUnits dialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int extent =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average of the 52 letters, rounded: (extent / 26 + 1) / 2.
    return {(extent / 26 + 1) / 2, metrics.height()};
}

int mulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    // Widened first, since the product of two ints can overflow an int.
    const long long product = static_cast<long long>(a) * b;
    // Rounding works on magnitudes: mulDiv(-5, 6, 4) gives (30 + 2) / 4 = 8, then the sign
    // returns, so -7.5 becomes -8.
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect dialogRectToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    const int left = mulDiv(x, units.x, 4);
    const int top = mulDiv(y, units.y, 8);
    // With units.x 7, x 2 and cx 1, the edges are 4 and 5; cx converted alone would give width 2,
    // overlapping a neighbour at x 3.
    const int right = mulDiv(x + cx, units.x, 4);
    const int bottom = mulDiv(y + cy, units.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

QFont dialogFont(const char* family, int pointSize) {
    QFont font{QString::fromUtf8(family)};
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    // QFontInfo reports the family actually matched, so a different name means a substitute.
    if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0) {
        return font;
    }
    QFont fallback{QStringLiteral("Sans Serif")};
    fallback.setStyleHint(QFont::SansSerif);
    fallback.setPointSize(font.pointSize());
    return fallback;
}

}  // namespace tolvik::fw::qt
