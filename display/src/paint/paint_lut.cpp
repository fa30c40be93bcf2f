// Paint settings of a bitmap (intensity, contrast, gamma) folded into its
// 256-entry paint lookup table, and the window-level table of gray bitmaps.
#include "paint_internal.h"
#include "export_guard.h"

#include <cmath>
#include <cstring>

namespace yx::disp {
namespace {

// Turns a bitmap's intensity, contrast and gamma into one 256-entry byte table, and manages the
// separate window-level table that maps gray values to colours. The three setters validate, store
// the new setting and rebuild the whole table from the stored settings, so the order in which they
// are called does not matter. Y_WindowLevel gives the bitmap its own copy of a caller's colour
// table and records which bits index it. Y_WindowLevelFillLUT touches no bitmap: it fills a
// caller's array, which can then be handed to Y_WindowLevel.
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Applies contrast first, then intensity, then gamma, starting from the plain ramp 0..255 and
// never from the old table, so repeated changes lose no precision. Without a table the settings
// stay stored and nothing else happens.
void RebuildPaintLut(struct_YORL_Bitmap *b) {
    uint8_t *t = b->pPaintLUT;
    if (!t) return;
    const int c = b->nPaintContrast, in = b->nPaintIntensity, g = b->nPaintGamma ? b->nPaintGamma : 100;
    // Scales -1000..1000 to a byte offset; division truncates toward zero, so 500 gives 128 and
    // -500 gives -127.
    const int s = (in * 255 + 500) / 1000;
    const double x = 100.0 / g;
    b->uFlags &= ~BITMAP_PAINTLUT;
    int v[256];
    if (c == 0) {
        for (int n = 0; n < 256; ++n) v[n] = n;
    } else {
        // For full contrast, a = 1000, d is 32 and e is 165. Positive contrast stretches 32..165
        // over the whole range, so level 100 becomes 131; negative contrast squeezes the range
        // into 32..164.
        const int a = c < 0 ? -c : c;
        const int d = MulDiv(a, 128, 4000);
        const int e = 256 + static_cast<int>(std::trunc(-5.34 * std::pow(1.5, std::log2(0.128 * a))));
        for (int n = 0; n < 256; ++n) {
            if (c > 0)
                v[n] = n < d ? 0 : n >= e ? 255 : Clamp255(MulDiv(n - d, 256, e - d));
            else
                v[n] = d + Clamp255(MulDiv(n, e - d, 256));
        }
    }
    // The flag is raised only if some entry differs from its index, so ReadPaintColors can skip
    // the lookup for a neutral table.
    bool active = false;
    for (int n = 0; n < 256; ++n) {
        int u = Clamp255(v[n] + s);
        if (g != 100) {
            // A negative gamma overshoots (entry 0 is infinite): keep every entry a byte.
            const double p = 255.0 * std::pow(u / 255.0, x) + 0.5;
            // Written as a negated comparison so that infinity becomes 255 before the cast, which
            // is undefined for values an int cannot hold. With gamma 200, level 64 gives 128.
            u = !(p < 255.0) ? 255 : p < 0.0 ? 0 : static_cast<int>(p);
        }
        t[n] = static_cast<uint8_t>(u);
        active |= u != n;
    }
    if (active) b->uFlags |= BITMAP_PAINTLUT;
}

bool HasData(const struct_YORL_Bitmap *b) { return b && (b->uFlags & BITMAP_ALLOCATED); }

} // namespace
} // namespace yx::disp

using namespace yx::disp;

// An unchanged value skips the rebuild; a refused one leaves both setting and table as they were.
YX_API int Y_SetPaintIntensity(struct_YORL_Bitmap *pBitmap, int nIntensity) try {
    if (!HasData(pBitmap)) return YX_ERR_BITMAP;
    if (nIntensity < -1000 || nIntensity > 1000) return YX_ERR_PARAMETER;
    if (nIntensity != pBitmap->nPaintIntensity) {
        pBitmap->nPaintIntensity = nIntensity;
        RebuildPaintLut(pBitmap);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetPaintContrast(struct_YORL_Bitmap *pBitmap, int nContrast) try {
    if (!HasData(pBitmap)) return YX_ERR_BITMAP;
    if (nContrast < -1000 || nContrast > 1000) return YX_ERR_PARAMETER;
    if (nContrast != pBitmap->nPaintContrast) {
        pBitmap->nPaintContrast = nContrast;
        RebuildPaintLut(pBitmap);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetPaintGamma(struct_YORL_Bitmap *pBitmap, int nGamma) try {
    if (!HasData(pBitmap)) return YX_ERR_BITMAP;
    // Zero is refused because gamma is a divisor in the rebuild; negative values are let through.
    if (nGamma == 0) return YX_ERR_PARAMETER;
    if (nGamma != pBitmap->nPaintGamma) {
        pBitmap->nPaintGamma = nGamma;
        RebuildPaintLut(pBitmap);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPaintIntensity(struct_YORL_Bitmap *pBitmap) try { return pBitmap->nPaintIntensity; } YX_CATCH(-1)
YX_API int Y_GetPaintContrast(struct_YORL_Bitmap *pBitmap) try { return pBitmap->nPaintContrast; } YX_CATCH(-1)
YX_API int Y_GetPaintGamma(struct_YORL_Bitmap *pBitmap) try { return pBitmap->nPaintGamma; } YX_CATCH(-1)

// The bitmap's low/high bits are nLowBit/nHighBit; the window-level bits
// nDataLowBit/nDataHighBit.
YX_API int Y_WindowLevel(struct_YORL_Bitmap *pBitmap, int nLowBit, int nHighBit, RGBQUAD *pLUT, uint32_t uLUTLength,
                         uint32_t uFlags) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (nLowBit < 0) nLowBit = 0;
    // A negative high bit means the top bit of the pixel, for instance 15 at 16 bits per pixel.
    if (nHighBit < 0) nHighBit = pBitmap->nBitsPerPixel - 1;
    if (nHighBit < nLowBit || (uLUTLength != 0 && !pLUT) || (uFlags != 0 && uFlags != 1)) return YX_ERR_PARAMETER;
    // At most 31 bits may be selected, so that the largest value, 2^31 - 1, still fits the signed
    // nMaxVal.
    if (nHighBit - nLowBit >= 31) return YX_ERR_PARAMETER;
    pBitmap->nDataLowBit = nLowBit;
    pBitmap->nDataHighBit = nHighBit;
    // Only flag 1 changes the bitmap's real bit range; flag 0 sets just the window-level bits,
    // which affect painting. Bits 4 to 11 give a range of 0..255.
    if (uFlags == 1 && (pBitmap->nLowBit != nLowBit || pBitmap->nHighBit != nHighBit)) {
        pBitmap->nLowBit = nLowBit;
        pBitmap->nHighBit = nHighBit;
        pBitmap->nMinVal = 0;
        pBitmap->nMaxVal = static_cast<int32_t>((uint32_t{1} << (nHighBit - nLowBit + 1)) - 1u);
    }
    RGBQUAD *old = pBitmap->pLUT;
    const int32_t oldLength = pBitmap->nLUTLength;
    // The bitmap owns its table, so the old one is released unless the caller passed that very
    // pointer, which is still needed below.
    if (old && old != pLUT) Y_OsFree(old);
    if (pLUT && uLUTLength) {
        if (pLUT == old) {
            // Our own table cannot be claimed longer than it was made.
            if (oldLength >= 0 && uLUTLength > static_cast<uint32_t>(oldLength))
                uLUTLength = static_cast<uint32_t>(oldLength);
            pBitmap->nLUTLength = static_cast<int32_t>(uLUTLength);
        } else {
            const uint64_t bytes = uint64_t{uLUTLength} * sizeof(RGBQUAD);
            // The size limit also keeps the entry count within the signed nLUTLength.
            void *p = bytes <= 0x7FFFFFFFu ? Y_OsAlloc(static_cast<uint32_t>(bytes)) : nullptr;
            if (!p) {
                // The old table is already freed here, so the pointer must be cleared or it would
                // dangle.
                pBitmap->pLUT = nullptr;
                pBitmap->nLUTLength = 0;
                return YX_ERR_NO_MEMORY;
            }
            std::memcpy(p, pLUT, bytes);
            pBitmap->pLUT = static_cast<RGBQUAD *>(p);
            pBitmap->nLUTLength = static_cast<int32_t>(uLUTLength);
        }
    } else {
        // Length zero with the bitmap's own table means drop it; the earlier free skipped this
        // case.
        if (old && old == pLUT) Y_OsFree(old);
        pBitmap->pLUT = nullptr;
        pBitmap->nLUTLength = 0;
    }
    if (uFlags == 1)
        pBitmap->uFlags |= BITMAP_USELUT;
    else
        pBitmap->uFlags &= ~BITMAP_USELUT;
    return YX_OK;
} YX_CATCH(-1)

namespace {

// Writes colour runs into a table of n entries, clipping at its end so callers may pass indices
// beyond it.
struct Filler {
    RGBQUAD *t;
    uint64_t n;
    void Put(uint64_t i, int r, int g, int b) const {
        if (i >= n) return;
        t[i] = RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
    }
    void Fill(uint64_t from, uint64_t to, int r, int g, int b) const { // [from, to]
        // With an empty table n - 1 wraps to the largest value; the test of n in the loop is what
        // stops it.
        if (to >= n) to = n - 1;
        for (uint64_t i = from; i <= to && n; ++i) Put(i, r, g, b);
    }
    void Ramp(uint64_t a, uint64_t bIdx, COLORREF p, COLORREF q) const {
        const int pr = GetRValue(p), pg = GetGValue(p), pb = GetBValue(p);
        const int qr = GetRValue(q), qg = GetGValue(q), qb = GetBValue(q);
        // Written before the loop, so a ramp of one entry gets its start colour and never divides
        // by a zero span.
        Put(a, pr, pg, pb);
        const int64_t span = static_cast<int64_t>(bIdx - a);
        uint64_t last = bIdx < n ? bIdx : n - 1;
        // Clipping shortens the loop but not the span, so a ramp cut off by the table's end keeps
        // its slope. From black to white over entries 10..20, entry 15 gets 255 * 5 / 10 = 127.
        for (uint64_t i = a + 1; i <= last && a < n; ++i) {
            const int64_t k = static_cast<int64_t>(i - a);
            Put(i, static_cast<int>(pr + (qr - pr) * k / span), static_cast<int>(pg + (qg - pg) * k / span),
                static_cast<int>(pb + (qb - pb) * k / span));
        }
    }
};

} // namespace

YX_API int Y_WindowLevelFillLUT(RGBQUAD *pLUT, uint32_t uLUTLength, COLORREF crStart, COLORREF crEnd, uint32_t uLow,
                                uint32_t uHigh, uint32_t uLowBit, uint32_t uHighBit, uint32_t uMinValue,
                                uint32_t uMaxValue, uint32_t uFlags) try {
    if (!pLUT || uHighBit < uLowBit || uMinValue > uMaxValue || uHigh < uLow) return YX_ERR_PARAMETER;
    if (uLow < uMinValue) uLow = uMinValue;
    if (uLow > uMaxValue) uLow = uMaxValue;
    if (uHigh < uMinValue) uHigh = uMinValue;
    if (uHigh > uMaxValue) uHigh = uMaxValue;
    // Values become table indices by dropping the low bits: 256 with low bit 4 is entry 16.
    // Shifting a 32-bit value by 32 or more is undefined, hence the test.
    const uint64_t lo = uLowBit >= 32 ? 0 : uLow >> uLowBit, hi = uLowBit >= 32 ? 0 : uHigh >> uLowBit;
    const Filler f{pLUT, uLUTLength};
    const uint64_t n = uLUTLength;
    // Nonzero flags put the caller's colours on the ramp inside the window, with black below and
    // white above. Zero puts them outside the window, with a black to white ramp inside.
    if (uFlags) {
        // The indices are unsigned, so this guard and the tests of n below keep the subtractions
        // from wrapping.
        if (lo > 1) f.Fill(0, lo - 2, 0, 0, 0);
        f.Ramp(lo, hi, crStart, crEnd);
        if (n >= 2 && hi + 1 < n - 1) f.Fill(hi + 1, n - 2, 255, 255, 255);
    } else {
        if (lo > 0) f.Fill(0, lo - 1, GetRValue(crStart), GetGValue(crStart), GetBValue(crStart));
        if (hi > lo + 1) f.Ramp(lo + 1, hi - 1, RGB(0, 0, 0), RGB(255, 255, 255));
        if (n >= 2 && hi < n - 1) f.Fill(hi, n - 2, GetRValue(crEnd), GetGValue(crEnd), GetBValue(crEnd));
    }
    return YX_OK;
} YX_CATCH(-1)
