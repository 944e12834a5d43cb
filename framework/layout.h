#pragma once
// How the controls of a resizable dialog follow its client area, the same on every backend: each
// control keeps its template rectangle, moved or stretched by what the client area gained.

#include <cstdint>

namespace tolvik::fw {

// A client area in dialog units.
struct DialogSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const DialogSize&) const = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The rectangle of a control laid out at `laidOut` for the template's size, once the client area
// is `dx` pixels wider and `dy` taller (never less than 0): its kMoveX/kMoveY styles move it by
// that much, its kGrowX/kGrowY styles make it that much larger.
PixelRect followResize(const PixelRect& laidOut, uint32_t styles, int dx, int dy);

}  // namespace tolvik::fw
