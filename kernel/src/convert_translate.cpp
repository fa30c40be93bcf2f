// Single colour values made valid for another bitmap, and the animation
// attributes copied with their colours so translated.
#include "kernel_internal.h"
#include "export_guard.h"

using namespace yx::kernel;

namespace {

// Turns a colour value of one bitmap into one that is valid for another. The top byte tells the
// kind: 0x01 a palette index, bit 0x04 a gray value, zero a plain colour. Indices are resolved
// through the source bitmap, then kept plain for targets above 8 bits or matched to the target
// palette. Y_CopyPlaybackParms applies this to two colours.
constexpr COLORREF kIndexColor = 0x01000000u;
constexpr COLORREF kGrayColor = 0x04000000u;

COLORREF NearestInHandle(const struct_YORL_Bitmap *pTarget, COLORREF cr) {
    return kIndexColor + (GetNearestPaletteIndex(pTarget->hPalette, cr & 0x00FFFFFFu) & 0xFFFFu);
}

} // namespace

YX_API COLORREF Y_TranslateBitmapColor(const struct_YORL_Bitmap *pBitmapTarget,
                                       const struct_YORL_Bitmap *pBitmapSource, COLORREF crColor) try {
    if (!pBitmapTarget)
        return crColor;
    const bool deepTarget = pBitmapTarget->nBitsPerPixel > 8;
    if (crColor & kGrayColor) {
        if (pBitmapTarget->nOrder == ORDER_GRAY) {
            if (!pBitmapTarget->pLUT || !(pBitmapTarget->uFlags & BITMAP_USELUT))
                return crColor;
            int n = pBitmapTarget->nLUTLength;
            // A full table is searched without its last entry, so the highest index found is
            // 65534.
            if (n == 65536)
                n = 65535;
            const int i = Y_FindPaletteIndex(pBitmapTarget->pLUT, n, GetRValue(crColor), GetGValue(crColor),
                                             GetBValue(crColor));
            return kIndexColor + (static_cast<uint32_t>(i) & 0xFFFFu);
        }
        // Bits 8 to 15 become all three channels and the marker goes: 0x0400AB12 turns into
        // 0x00ABABAB and is treated as a plain colour below.
        crColor = ((crColor >> 8) & 0xFFu) * 0x010101u;
    }
    if ((crColor >> 24) == 1) {
        // No source palette to look the index up in, so it counts as black.
        if (!pBitmapSource || pBitmapSource->nBitsPerPixel > 8)
            return deepTarget ? 0 : NearestInHandle(pBitmapTarget, 0);
        const int index = static_cast<int>(crColor & 0xFFu);
        RGBQUAD e;
        if (Y_GetBitmapColors(pBitmapSource, index, 1, &e) != YX_OK) {
            crColor = 0;
        } else {
            const COLORREF plain = RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
            if (deepTarget)
                return plain;
            RGBQUAD t;
            // Keeps the index when both palettes hold the same colour there; a search could settle
            // on another equal entry.
            if (Y_GetBitmapColors(pBitmapTarget, index, 1, &t) == YX_OK && t.rgbRed == e.rgbRed &&
                t.rgbGreen == e.rgbGreen && t.rgbBlue == e.rgbBlue)
                return crColor;
            return NearestInHandle(pBitmapTarget, plain);
        }
    }
    if (deepTarget)
        return crColor;
    return NearestInHandle(pBitmapTarget, crColor);
} YX_CATCH(0)

YX_API int Y_CopyPlaybackParms(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc) try {
    if (!pDst || !pSrc)
        return YX_ERR_PARAMETER;
    constexpr uint32_t kAnimFlags = BITMAP_WAITUSERINPUT | BITMAP_TRANSPARENCY;
    // Only these two flags are replaced; those describing the target's storage must stay.
    pDst->uFlags = (pDst->uFlags & ~kAnimFlags) | (pSrc->uFlags & kAnimFlags);
    pDst->nLeft = pSrc->nLeft;
    pDst->nTop = pSrc->nTop;
    pDst->nDelay = pSrc->nDelay;
    pDst->nDisposalMethod = pSrc->nDisposalMethod;
    pDst->crBackground = Y_TranslateBitmapColor(pDst, pSrc, pSrc->crBackground);
    pDst->crTransparency = Y_TranslateBitmapColor(pDst, pSrc, pSrc->crTransparency);
    return YX_OK;
} YX_CATCH(-1)
