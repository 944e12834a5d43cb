/*
 * Shifts or stretches a control's rectangle by what the client area gained, counting a loss as
 * zero.
 */
#include "framework/layout.h"

#include <algorithm>

#include "resources/dialog_template.h"

namespace tolvik::fw {

PixelRect followResize(const PixelRect& laidOut, uint32_t styles, int dx, int dy) {
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
    PixelRect rect = laidOut;
    if (styles & res::kMoveX) {
        rect.x += dx;
    }
    if (styles & res::kMoveY) {
        rect.y += dy;
    }
    // With both styles, x 10 and width 50 become 30 and 70 for a dx of 20.
    if (styles & res::kGrowX) {
        rect.width += dx;
    }
    if (styles & res::kGrowY) {
        rect.height += dy;
    }
    return rect;
}

}  // namespace tolvik::fw
