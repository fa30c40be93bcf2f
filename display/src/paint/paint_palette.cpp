// The paint method a device and a bitmap call for, and the logical palette
// that matches it.
#include "paint_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::disp {

// Builds the logical palette to realise before a paint, so that it agrees with the pixels the
// chosen method produces. Y_CreatePaintPalette asks PaintMethod first, then returns a fixed
// palette, a gray ramp or a copy of the bitmap's own colours, the last two passed through the
// paint table.
int ReadPaintColors(const struct_YORL_Bitmap *pBitmap, HPALETTE hPalette, int nCount, RGBQUAD *pOut) {
    if (!hPalette || nCount <= 0) return 0;
    // The output buffer must hold nCount entries, or 256 if nCount is larger.
    if (nCount > 256) nCount = 256;
    const int n = Y_GetPaletteEntries(hPalette, 0, nCount, pOut);
    if (n > 0 && (pBitmap->uFlags & BITMAP_PAINTLUT) && pBitmap->pPaintLUT) {
        const uint8_t *t = pBitmap->pPaintLUT;
        for (int i = 0; i < n; ++i) {
            pOut[i].rgbRed = t[pOut[i].rgbRed];
            pOut[i].rgbGreen = t[pOut[i].rgbGreen];
            pOut[i].rgbBlue = t[pOut[i].rgbBlue];
        }
    }
    return n < 0 ? 0 : n;
}

HPALETTE MakeGrayPaintPalette(const struct_YORL_Bitmap *pBitmap, int nBits) {
    if (nBits <= 0 || nBits > 8) nBits = 8;
    const int n = 1 << nBits;
    RGBQUAD *q = static_cast<RGBQUAD *>(Y_OsAlloc(4u * n));
    if (!q) return nullptr;
    for (int i = 0; i < n; ++i) {
        // Spreads the levels evenly up to 255: with 4 bits, entry 5 is 5 * 255 / 15 = 85.
        const int level = n > 1 ? i * 255 / (n - 1) : 0;
        const uint8_t v = pBitmap->pPaintLUT ? pBitmap->pPaintLUT[level] : static_cast<uint8_t>(level);
        q[i] = RGBQUAD{v, v, v, 0};
    }
    HPALETTE h = Y_CreatePalette(q, n);
    Y_OsFree(q);
    return h;
}

} // namespace yx::disp

using namespace yx::disp;

// Returns a new palette that the caller must delete, or null where there is none to give, as for
// colour bitmaps above 8 bits that are not dithered.
YX_API HPALETTE Y_CreatePaintPalette(HDC hDC, struct_YORL_Bitmap *pBitmap) try {
    const int D = DeviceDepth(hDC);
    const uint32_t F = ThreadDisplayMode();
    const int method = PaintMethod(pBitmap, D, F);
    if (method == 2) {
        // Has to be the same palette the dithering painters index, so the flag is tested here as
        // in their choice between cube and 3-3-2.
        if ((F & DISPLAYMODE_NETSCAPEPALETTE) && D == 8) return Y_CreatePalette(CubePalette216(), 256);
        return Y_CreateFixedPalette(D > 8 ? 8 : D);
    }
    if (method == 3 || method == 4) return MakeGrayPaintPalette(pBitmap, 8);
    if (pBitmap->nBitsPerPixel > 8) return IsGrayBitmap(pBitmap) ? MakeGrayPaintPalette(pBitmap, 8) : nullptr;
    if (!pBitmap->hPalette) return nullptr;
    HPALETTE copy = Y_DupPalette(pBitmap->hPalette);
    if (!copy || !(pBitmap->uFlags & BITMAP_PAINTLUT)) return copy;
    RGBQUAD *q = static_cast<RGBQUAD *>(Y_OsAlloc(1024));
    // From here on a failure falls back to the unmapped copy, which still paints, only without the
    // intensity, contrast and gamma settings.
    if (!q) return copy;
    int n = Y_GetPaletteSize(copy);
    if (n > 256) n = 256;
    const int got = ReadPaintColors(pBitmap, copy, n, q);
    HPALETTE mapped = got > 0 ? Y_CreatePalette(q, got) : nullptr;
    Y_OsFree(q);
    if (!mapped) return copy;
    // The mapped palette replaces the copy, which would leak if it were not deleted.
    DeleteObject(reinterpret_cast<HGDIOBJ>(copy));
    return mapped;
} YX_CATCH(0)
