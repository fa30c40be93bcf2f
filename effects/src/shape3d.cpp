// Three-dimensional shapes: shadow, bands, border, fill and background
// composed off-screen and copied back in one piece.
#include "effects.h"

YX_API int Y_EfxDraw3dShape(HDC, uint32_t, const RECT *, COLORREF, HDC, const RECT *, uint32_t, COLORREF, uint32_t,
                            COLORREF, uint32_t, uint32_t, COLORREF, COLORREF, uint32_t, uint32_t, COLORREF, COLORREF,
                            uint32_t, uint32_t, int32_t, int32_t, COLORREF, HRGN) {
    return -16;
}
