// Whether a palette, or a bitmap's palette or gray table, is grayscale.
#include "kernel_internal.h"
#include "export_guard.h"

using namespace yx::kernel;

YX_API int Y_IsGrayScalePalette(const RGBQUAD *pPalette, int nCount) try {
    if (!pPalette || nCount < 1)
        return GRAY_NO;
    for (int i = 0; i < nCount; ++i)
        if (pPalette[i].rgbRed != pPalette[i].rgbGreen || pPalette[i].rgbRed != pPalette[i].rgbBlue)
            return GRAY_NO;
    // A single entry has no step: it is an even ramp when it is the ramp's
    // start (black rising, white falling).
    const int step = nCount > 1 ? 255 / (nCount - 1) : 0;
    const bool rising = pPalette[0].rgbRed == 0;
    uint8_t level = rising ? 0 : 255;
    for (int i = 0; i < nCount; ++i) {
        if (pPalette[i].rgbRed != level)
            return GRAY_NOTORDERED;
        level = static_cast<uint8_t>(rising ? level + step : level - step);
    }
    return rising ? GRAY_ORDEREDNORMAL : GRAY_ORDEREDREVERSE;
} YX_CATCH(-1)

YX_API int Y_IsGrayScaleBitmap(const struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap)
        return GRAY_NO;
    if (pBitmap->nOrder == ORDER_GRAY) {
        if (pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT) && pBitmap->nLUTLength > 0) {
            const int depth = pBitmap->nBitsPerPixel;
            const GrayWindow w = GetGrayWindow(depth, depth, pBitmap->nLowBit, pBitmap->nHighBit);
            // Never past the end of the table, whatever the window says.
            int64_t n = w.nBits <= 0 ? 1 : w.nBits >= 31 ? INT64_MAX : int64_t{1} << w.nBits;
            if (n > pBitmap->nLUTLength)
                n = pBitmap->nLUTLength;
            for (int64_t i = 0; i < n; ++i) {
                const RGBQUAD &e = pBitmap->pLUT[i];
                if (e.rgbRed != e.rgbGreen || e.rgbRed != e.rgbBlue)
                    return GRAY_NO;
            }
        }
        return GRAY_ORDEREDNORMAL;
    }
    if (pBitmap->nBitsPerPixel <= 8) {
        RGBQUAD q[256];
        const int n = pBitmap->nColors > 0 ? ReadBitmapPalette(pBitmap, q) : 0;
        if (n < 1 || n < (pBitmap->nColors > 256 ? 256 : pBitmap->nColors))
            return GRAY_NO;
        return Y_IsGrayScalePalette(q, n);
    }
    return GRAY_NO;
} YX_CATCH(-1)
