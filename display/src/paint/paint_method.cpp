// The paint method (0-6) a device depth, a bitmap and the thread's display
// mode call for.
#include "paint_internal.h"

namespace yx::disp {

// Decides how a bitmap reaches a device: the device is reduced to a depth of 1, 4, 8 or 24 bits,
// and PaintMethod combines that depth with the bitmap's format and the display mode flags into a
// method number. Dithering is chosen only when the mode asks for it, and is skipped where the
// bitmap's palette already equals the fixed one. Method 1 is returned for just those depths that
// ChooseWidenPainter accepts.
int DeviceDepth(HDC hDC) {
    if (GetDeviceCaps(hDC, TECHNOLOGY) == DT_METAFILE) return 24;
    const int bits = GetDeviceCaps(hDC, BITSPIXEL) * GetDeviceCaps(hDC, PLANES);
    return bits < 4 ? 1 : bits < 8 ? 4 : bits < 16 ? 8 : 24;
}

uint32_t DeviceDisplayMode(HDC hDC, uint32_t uFlags) {
    // Metafiles are tested separately because DeviceDepth reports them as 24, which would
    // otherwise drop the flag.
    if (GetDeviceCaps(hDC, TECHNOLOGY) != DT_METAFILE && DeviceDepth(hDC) > 8) uFlags &= ~DISPLAYMODE_INDEXEDPAINT;
    return uFlags;
}

// With a window-level table that is not in force, the bitmap is briefly switched to that table and
// its bits, tested, and switched back. The bitmap is therefore written to during the test and must
// not be used by another thread meanwhile.
bool IsGrayBitmap(struct_YORL_Bitmap *b) {
    if (b->nOrder != ORDER_GRAY) return false;
    if (!b->pLUT) return true;
    if (b->uFlags & BITMAP_USELUT) return Y_IsGrayScaleBitmap(b) != GRAY_NO;
    const int lo = b->nLowBit, hi = b->nHighBit;
    b->uFlags |= BITMAP_USELUT;
    b->nLowBit = b->nDataLowBit, b->nHighBit = b->nDataHighBit;
    const bool gray = Y_IsGrayScaleBitmap(b) != GRAY_NO;
    b->uFlags &= ~BITMAP_USELUT;
    b->nLowBit = lo, b->nHighBit = hi;
    return gray;
}

namespace {

// True only for a palette of exactly n colours, at most 256, that match in order; the reserved
// byte is ignored.
bool PaletteEquals(const struct_YORL_Bitmap *b, const RGBQUAD *fixed, int n) {
    if (!b->hPalette || b->nColors != n) return false;
    RGBQUAD q[256];
    if (Y_GetPaletteEntries(b->hPalette, 0, n, q) != n) return false;
    for (int i = 0; i < n; ++i)
        if (q[i].rgbRed != fixed[i].rgbRed || q[i].rgbGreen != fixed[i].rgbGreen || q[i].rgbBlue != fixed[i].rgbBlue)
            return false;
    return true;
}

} // namespace

int PaintMethod(struct_YORL_Bitmap *b, int D, uint32_t F) {
    const bool dd = F & DISPLAYMODE_DEVICEDITHER, fp = F & DISPLAYMODE_FIXEDPALETTE;
    switch (b->nBitsPerPixel) {
    case 1: {
        const int gray = Y_IsGrayScaleBitmap(b);
        // No dithering painter takes a 1-bit source below 8 bits: such a
        // paint goes out as it is.
        const int other = (dd && fp && D >= 8) ? 2 : 0;
        // Scaling to gray takes precedence over favouring black, and needs more than the two
        // colours of a 1-bit device.
        if ((F & DISPLAYMODE_SCALETOGRAY) && D > 1)
            return gray == GRAY_ORDEREDNORMAL ? 3 : gray == GRAY_ORDEREDREVERSE ? 4 : other;
        if (F & DISPLAYMODE_FAVORBLACK)
            return gray == GRAY_ORDEREDNORMAL ? 5 : gray == GRAY_ORDEREDREVERSE ? 6 : other;
        return (dd && fp && D == 8) ? 2 : 0;
    }
    case 2:
    case 3:
    case 5:
    case 6:
    case 7: return (dd && (D < 8 || (fp && D <= 8))) ? 2 : 1;
    case 4:
        if (!dd) return 0;
        // A bitmap already in the 16 fixed colours would gain nothing from dithering.
        if (D == 4) return PaletteEquals(b, Fixed16Palette(), 16) ? 0 : 2;
        if (D == 1) return 2;
        if (D == 8) return fp ? 2 : 0;
        return 0;
    case 8:
        if (!dd) return 0;
        if (D < 8) return 2;
        if (D == 8 && fp) return PaletteEquals(b, Fixed256Palette(), 256) ? 0 : 2;
        return 0;
    case 12:
    case 16:
        // Gray fits an 8-bit device through a gray palette, so it is dithered there only if the
        // fixed palette is demanded; colour is dithered at 8 bits whenever dithering is on.
        if (IsGrayBitmap(b)) return (dd && (D < 8 || (D == 8 && fp))) ? 2 : 1;
        return (dd && D <= 8) ? 2 : 1;
    case 24: return (dd && D <= 8) ? 2 : 0;
    case 32:
    case 48:
    case 64: return (dd && D <= 8) ? 2 : 1;
    default: return 0;
    }
}

} // namespace yx::disp
