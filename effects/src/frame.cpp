// Three-dimensional frames: an outer bevel, a flat band and an inner bevel,
// each a run of one-pixel rings.
#include "effects.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace yx::efx {
namespace {

void Edge(HDC dc, HBRUSH brush, int x, int y, int w, int h) {
    if (!brush) return;
    HBRUSH old = SelectObject(dc, brush);
    PatBlt(dc, x, y, w, h, PATCOPY);
    SelectObject(dc, old);
}

// Top and left in a, right and bottom in b: the top-right and bottom-left
// corners take b.
void Ring(HDC dc, int x, int y, int w, int h, COLORREF a, COLORREF b) {
    if (w <= 0 || h <= 0) return;
    HBRUSH ba = CreateSolidBrush(a), bb = CreateSolidBrush(b);
    Edge(dc, ba, x, y, w - 1, 1);
    Edge(dc, ba, x, y, 1, h - 1);
    Edge(dc, bb, x + w - 1, y, 1, h);
    Edge(dc, bb, x, y + h - 1, w, 1);
    if (ba) DeleteObject(ba);
    if (bb) DeleteObject(bb);
}

// Only the rings that reach the DC's clip box are drawn: the rings inside
// which the whole box lies, and those that no longer meet it, show nothing.
void Band(HDC dc, const RECT &r, uint32_t n, COLORREF a, COLORREF b) {
    if (!dc || IsRectEmpty(&r)) return;
    RECT c{};
    const int type = GetClipBox(dc, &c);
    if ((type != SIMPLEREGION && type != COMPLEXREGION) || IsRectEmpty(&c)) return;
    const int64_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int64_t w = R - L, h = B - T;
    // ring i's inside holds the box while i <= inside
    const int64_t inside = std::min({int64_t{c.left} - L - 1, int64_t{c.top} - T - 1, R - 1 - c.right,
                                     B - 1 - c.bottom});
    const int64_t first = std::max<int64_t>(0, inside + 1);
    // ring i meets the box while i < meets; it has room while i < room
    const int64_t meets = std::min({int64_t{c.right} - L, R - c.left, int64_t{c.bottom} - T, B - c.top});
    const int64_t room = (std::min(w, h) + 1) / 2;
    const int64_t end = std::min({int64_t{n}, meets, room});
    for (int64_t i = first; i < end; ++i)
        Ring(dc, static_cast<int>(L + i), static_cast<int>(T + i), static_cast<int>(w - 2 * i),
             static_cast<int>(h - 2 * i), a, b);
}

LONG Clamp(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Bands wider than half the rectangle leave it empty at its centre, never
// inside out.
void Shrink(RECT &r, uint32_t n) {
    auto inset = [n](LONG &lo, LONG &hi) {
        const int64_t a = int64_t{lo} + n, b = int64_t{hi} - n;
        if (a <= b) {
            lo = Clamp(a), hi = Clamp(b);
        } else {
            lo = hi = Clamp(int64_t{lo} + (int64_t{hi} - lo) / 2);
        }
    };
    inset(r.left, r.right);
    inset(r.top, r.bottom);
}

} // namespace
} // namespace yx::efx

using namespace yx::efx;

static int EfxDrawFrameBody(HDC hdc, RECT *pRect, uint32_t uFlags, uint32_t uFrameWidth, COLORREF crFrame,
                          uint32_t uInnerWidth, COLORREF crInnerShadow, COLORREF crInnerHilite, uint32_t uOuterWidth,
                          COLORREF crOuterShadow, COLORREF crOuterHilite) {
    if (!pRect) return -13;
    const uint32_t inner = uFlags & 0xF, outer = (uFlags >> 4) & 0xF;
    if (inner > 1 || outer > 1) return -13;
    if (inner == 1) std::swap(crInnerShadow, crInnerHilite);
    if (outer == 1) std::swap(crOuterShadow, crOuterHilite);
    RECT r = *pRect;
    Band(hdc, r, uOuterWidth, crOuterShadow, crOuterHilite);
    Shrink(r, uOuterWidth);
    Band(hdc, r, uFrameWidth, crFrame, crFrame);
    Shrink(r, uFrameWidth);
    Band(hdc, r, uInnerWidth, crInnerShadow, crInnerHilite);
    Shrink(r, uInnerWidth);
    if (uFlags & 0x100) *pRect = r;
    return 1;
}

YX_API int Y_EfxDrawFrame(HDC hdc, RECT *pRect, uint32_t uFlags, uint32_t uFrameWidth, COLORREF crFrame,
                          uint32_t uInnerWidth, COLORREF crInnerShadow, COLORREF crInnerHilite, uint32_t uOuterWidth,
                          COLORREF crOuterShadow, COLORREF crOuterHilite) try {
    return EfxDrawFrameBody(hdc, pRect, uFlags, uFrameWidth, crFrame, uInnerWidth, crInnerShadow, crInnerHilite, uOuterWidth, crOuterShadow, crOuterHilite);
} YX_CATCH(-1)
