// Three-dimensional frames: an outer bevel, a flat band and an inner bevel,
// each a run of one-pixel rings.
#include "effects.h"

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

void Band(HDC dc, const RECT &r, uint32_t n, COLORREF a, COLORREF b) {
    if (!dc || IsRectEmpty(&r)) return;
    const int64_t w = int64_t{r.right} - r.left, h = std::llabs(int64_t{r.bottom} - r.top);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t rw = w - 2 * i, rh = h - 2 * i;
        if (rw <= 0 || rh <= 0) break; // no later ring has room either
        Ring(dc, static_cast<int>(r.left + i), static_cast<int>(r.top + i), static_cast<int>(rw),
             static_cast<int>(rh), a, b);
    }
}

LONG Clamp(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void Shrink(RECT &r, uint32_t n) {
    r.left = Clamp(int64_t{r.left} + n), r.top = Clamp(int64_t{r.top} + n);
    r.right = Clamp(int64_t{r.right} - n), r.bottom = Clamp(int64_t{r.bottom} - n);
}

} // namespace
} // namespace yx::efx

using namespace yx::efx;

YX_API int Y_EfxDrawFrame(HDC hdc, RECT *pRect, uint32_t uFlags, uint32_t uFrameWidth, COLORREF crFrame,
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
