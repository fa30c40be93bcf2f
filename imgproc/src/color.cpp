// Colour operations: hue remapped and turned through the display library's
// packed HSV, saturation through an HLS model of its own, and colour planes
// split off and joined through the display library's colour spaces.
#include "imgproc_internal.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::imgproc {
namespace {

// Changes every colour of the bitmap: its palette when it has 8 or fewer bits
// and no region, else every pixel of the region through 24-bit rows.
template <class F>
int ChangeColours(struct_YORL_Bitmap *pBitmap, F &&change) {
    // On the palette path the pixels stay as they are and at most the palette entries are
    // recomputed. A region rules this out, because pixels outside it share the same palette.
    if (pBitmap->nBitsPerPixel <= 8 && !HasRgn(pBitmap)) {
        RGBQUAD pal[256];
        if (!ReadPalette(pBitmap, pal)) return YX_ERR_BITMAP;
        Progress p;
        int nStatus = p.Start(0, 100, 1);
        if (nStatus != YX_OK) return nStatus;
        for (int i = 0; i < pBitmap->nColors; ++i) change(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
        Y_SetPaletteEntries(pBitmap->hPalette, 0, pBitmap->nColors, pal);
        return p.Step();
    }
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_COLOR | ROWENGINE_NO48);
    // An empty job still has an engine state to end, and still reports progress so that the
    // caller's callback hears of it.
    if (nStatus == ENGINE_NOTHING_TO_DO) {
        RowEngineEnd(s);
        return ReportProgressOnce();
    }
    if (nStatus != YX_OK) return nStatus;
    uint8_t *pRow = RowEngineAllocRow(s);
    int32_t *pSeg = RowEngineAllocSegments(s);
    if (!pRow || !pSeg) nStatus = YX_ERR_NO_MEMORY;
    else nStatus = RowEngineStartProgressFull(s);
    for (int y = s->rc.top; nStatus == YX_OK && y < s->rc.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        // Segments are pairs of a start and an exclusive end: 5, 9, 20, 22 covers pixels 5 to 8
        // and 20 to 21. Testing i + 1 < n also copes with n = 0, where n - 1 would wrap around.
        for (uint32_t i = 0; i + 1 < n; i += 2)
            for (int x = pSeg[i]; x < pSeg[i + 1]; ++x) {
                // Rows hold blue, green, red, while the functor takes red, green, blue by
                // reference, so its result lands straight in the row.
                uint8_t *p = pRow + 3 * x;
                change(p[2], p[1], p[0]);
            }
        nStatus = RowEngineWriteRow(s, pRow, y, pSeg, n);
    }
    // Reached after success and failure alike; free accepts the null left by a failed allocation.
    RowEngineEnd(s);
    std::free(pRow);
    std::free(pSeg);
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
}

// Hue goes in the low byte, saturation in the second and value in the third, so 10, 255, 128 packs
// to 0x80FF0A. Each has to be at most 255, or it would spill into the next one.
void SetFromHsv(uint8_t &r, uint8_t &g, uint8_t &b, uint32_t h, uint32_t s, uint32_t v) {
    const COLORREF c = Y_HSVtoRGB(h | s << 8 | v << 16);
    r = GetRValue(c);
    g = GetGValue(c);
    b = GetBValue(c);
}

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero:
// FloorDiv(-5, 256) is -1, not 0. A small cut in saturation therefore still takes at least one
// step.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// One component of the HLS model at hue x.
int HlsComponent(int m1, int m2, int x) {
    // The hue circle has 255 steps here. The component climbs from m1 to m2 over the first sixth,
    // stays there to the middle, falls over the next sixth and rests at m1. With m1 = 50 and m2 =
    // 200, hues 20 and 150 both give 120.
    const int span = m2 - m1;
    if (x <= 41) return std::min(255, m1 + span * x * 6 / 255);
    if (x <= 126) return m2;
    if (x <= 169) return std::min(255, m1 + span * (170 - x) * 6 / 255);
    return m1;
}

// Goes to hue, lightness and saturation, scales the saturation and comes back, all in integers, so
// a colour can shift slightly even with adj = 0: (200, 100, 50) has lightness 125, S = 153 and H =
// 14, and returns as (200, 99, 50).
void Saturate(uint8_t &R, uint8_t &G, uint8_t &B, int adj) {
    const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const int lgt = (mx + mn) / 2;
    int S = 0, H = 0;
    // Neither divisor can be zero: differing components have a sum above 0 and below 510. Gray
    // skips the division and keeps S = 0, which no adjustment can raise, so grays come out
    // unchanged.
    if (mx != mn) S = (mx - mn) * 255 / (lgt >= 128 ? 510 - mx - mn : mx + mn);
    if (S) {
        const int d = 6 * (mx - mn);
        // The largest component picks the third of the circle, centred on 0, 85 or 170. Around red
        // the offset may be negative: (200, 100, 150) gives -21, which wraps to 234.
        if (mx == R) H = (G - B) * 255 / d;
        else if (mx == G) H = (B - R) * 255 / d + 85;
        else H = (R - G) * 255 / d + 170;
        if (H < 0) H += 255;
    }
    // The change is proportional to the saturation present: with adj = 128, an S of 100 becomes
    // 150. Clamping keeps S2 in the range the formulas below expect.
    const int S2 = std::clamp(S + FloorDiv(adj * S, 256), 0, 255);
    if (S2 == 0) {
        R = G = B = static_cast<uint8_t>(lgt);
        return;
    }
    // m2 is the upper and m1 the lower end of the components. They lie evenly around the
    // lightness, so changing the saturation keeps the lightness up to rounding.
    const int m2 = std::min(255, lgt >= 128 ? S2 + lgt - S2 * lgt / 255 : (S2 + 255) * lgt / 255);
    const int m1 = 2 * lgt - m2;
    // Blue and red read the same curve a third of a turn before and after green, wrapped back onto
    // the circle.
    int hb = H - 85, hr = H + 85;
    if (hb < 0) hb += 255;
    if (hr >= 256) hr -= 255;
    B = static_cast<uint8_t>(std::clamp(HlsComponent(m1, m2, hb), 0, 255));
    G = static_cast<uint8_t>(std::clamp(HlsComponent(m1, m2, H), 0, 255));
    R = static_cast<uint8_t>(std::clamp(HlsComponent(m1, m2, hr), 0, 255));
}

// The display library's colour space for a kind of separation, and how many components, and so
// planes, it has.
struct SepKind {
    int nSpace;
    int nPlanes;
};
// Indexed by uKind, so the order has to follow the COLORSEP values; both callers check uKind
// before using it.
constexpr SepKind kKinds[5] = {{CS_BGR, 3}, {CS_CMYK, 4}, {CS_HSV, 3}, {CS_HLS, 3}, {CS_CMY, 3}};

// Tells whether a gray bitmap carries an active lookup table that has to be applied when its rows
// are converted.
bool Levelled(const struct_YORL_Bitmap *b) {
    return b->nOrder == ORDER_GRAY && b->pLUT && (b->uFlags & BITMAP_USELUT) && b->nLUTLength > 0;
}

// A stored row in place as `nOut` (24: blue-green-red; 0: gray levels).
int RowTo(struct_YORL_Bitmap *b, uint8_t *pRow, int nOut, const RGBQUAD *pPalette) {
    // Palette images are converted through the caller's palette and levelled grays through their
    // own table. Deep grays also pass their low and high bit, which tell the conversion the range
    // of bits in use. The result overwrites pRow, so the buffer must hold the larger of both
    // forms.
    const bool bDeepGray = b->nOrder == ORDER_GRAY && (b->nBitsPerPixel == 12 || b->nBitsPerPixel == 16);
    const RGBQUAD *pIn = b->nBitsPerPixel <= 8 ? pPalette : Levelled(b) ? b->pLUT : nullptr;
    return Y_ConvertBufferExt(pRow, b->nWidth, b->nBitsPerPixel, nOut, b->nOrder, nOut ? ORDER_BGR : 0, pIn,
                              nullptr, bDeepGray ? CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH : 0, b->nLowBit,
                              b->nHighBit);
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_RemapBitmapHue(struct_YORL_Bitmap *pBitmap, const uint8_t *pMask, const uint8_t *pHue,
                            const uint8_t *pSaturation, const uint8_t *pValue) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    return ChangeColours(pBitmap, [&](uint8_t &r, uint8_t &g, uint8_t &b) {
        // Mask and tables are indexed by a component's byte, so they need 256 entries. The mask is
        // looked up with the original hue, before pHue replaces it; a null table leaves its
        // component alone.
        const uint32_t hsv = Y_RGBtoHSV(RGB(r, g, b));
        uint32_t h = hsv & 0xFF, s = (hsv >> 8) & 0xFF, v = (hsv >> 16) & 0xFF;
        if (!pMask || pMask[h]) {
            // every colour goes there and back, remapped or not
            if (pHue) h = pHue[h];
            if (pSaturation) s = pSaturation[s];
            if (pValue) v = pValue[v];
        }
        SetFromHsv(r, g, b, h, s, v);
    });
} YX_CATCH(-1)

YX_API int Y_ChangeBitmapHue(struct_YORL_Bitmap *pBitmap, int nAngle) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    // Degrees become 256ths of a turn, brought into 0 to 255: -90 gives -64 and then 192, 450
    // gives 320 and then 64. The product is 64-bit because a large angle times 256 doesn't fit an
    // int.
    const int64_t shift = ((int64_t{nAngle} * 256 / 360) % 256 + 256) % 256;
    return ChangeColours(pBitmap, [&](uint8_t &r, uint8_t &g, uint8_t &b) {
        const uint32_t hsv = Y_RGBtoHSV(RGB(r, g, b));
        SetFromHsv(r, g, b, static_cast<uint32_t>(((hsv & 0xFF) + shift) % 256), (hsv >> 8) & 0xFF,
                   (hsv >> 16) & 0xFF);
    });
} YX_CATCH(-1)

YX_API int Y_ChangeBitmapSaturation(struct_YORL_Bitmap *pBitmap, int nChange) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (nChange < -1000 || nChange > 1000) return YX_ERR_PARAMETER;
    // Thousandths become 255ths: 500 gives 128 and 1000 gives 255, which Saturate applies as a
    // fraction of 256, so the top setting almost doubles the saturation.
    const int adj = (nChange * 255 + 500) / 1000;
    return ChangeColours(pBitmap, [adj](uint8_t &r, uint8_t &g, uint8_t &b) { Saturate(r, g, b, adj); });
} YX_CATCH(-1)

YX_API int Y_ColorSeparateBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap **ppPlanes, uint32_t uKind) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (uKind > COLORSEP_CMY) return YX_ERR_PARAMETER;
    const SepKind kind = kKinds[uKind];
    // Counts the planes created so far, so that freeMade releases exactly those and leaves alone
    // the entries that were not reached.
    int made = 0;
    auto freeMade = [&] {
        for (int k = 0; k < made; ++k) Y_FreeBitmap(ppPlanes[k]);
    };
    for (; made < kind.nPlanes; ++made) {
        if (!ppPlanes || !ppPlanes[made]) {
            freeMade();
            return YX_ERR_PARAMETER;
        }
        // Planes take the source's size and view perspective, which is why the loop below can copy
        // row y to row y without turning anything.
        const int nStatus = Y_CreateBitmap(ppPlanes[made], 1, pBitmap->nWidth, pBitmap->nHeight, 0, 0, nullptr,
                                           pBitmap->nViewPerspective, nullptr, 0);
        if (nStatus != YX_OK) {
            freeMade();
            return nStatus;
        }
    }
    RGBQUAD pal[256];
    if (pBitmap->nBitsPerPixel <= 8 && !ReadPalette(pBitmap, pal)) {
        freeMade();
        return YX_ERR_BITMAP;
    }
    const int w = pBitmap->nWidth;
    const int nSize = Y_CalcConvertSize(w, pBitmap->nBitsPerPixel, w, 32);
    std::vector<uint8_t> row, out, plane;
    try {
        // RowTo widens the row in place, so there is room for the converted form on top of the
        // stored line. The inner try is there to free the planes before the error is returned.
        row.resize(size_t(nSize > 0 ? nSize : 4) + size_t(pBitmap->nBytesPerLine));
        out.resize(size_t(w) * 4 + 4);
        plane.resize(size_t(ppPlanes[0]->nBytesPerLine));
    } catch (...) {
        freeMade();
        return YX_ERR_NO_MEMORY;
    }
    // Slots 0 to 3 belong to the planes and slot 4 to the bitmap being split, since CMYK needs
    // four planes.
    int locks[5];
    locks[4] = Y_LockBitmap(pBitmap);
    for (int k = 0; k < kind.nPlanes; ++k) locks[k] = Y_LockBitmap(ppPlanes[k]);
    const int step = kind.nSpace == CS_CMYK ? 4 : 3;
    Progress p;
    int nStatus = p.Start(0, 100, static_cast<uint32_t>(pBitmap->nHeight));
    for (int y = 0; nStatus == YX_OK && y < pBitmap->nHeight; ++y) {
        Y_GetBitmapRow(pBitmap, row.data(), y, static_cast<uint32_t>(pBitmap->nBytesPerLine));
        RowTo(pBitmap, row.data(), 24, pal);
        nStatus = Y_ConvertColorSpace(row.data(), out.data(), w, CS_BGR, kind.nSpace);
        for (int k = 0; nStatus == YX_OK && k < kind.nPlanes; ++k) {
            // Picks component k out of the interleaved pixels; step is 4 bytes for CMYK and 3 for
            // the other spaces.
            for (int x = 0; x < w; ++x) plane[size_t(x)] = out[size_t(x) * step + size_t(k)];
            Y_PutBitmapRow(ppPlanes[k], plane.data(), y, static_cast<uint32_t>(plane.size()));
        }
        if (nStatus == YX_OK) nStatus = p.Step();
    }
    for (int k = 0; k < kind.nPlanes; ++k) Y_UnlockBitmap(ppPlanes[k], locks[k]);
    Y_UnlockBitmap(pBitmap, locks[4]);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_ColorMergeBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap **ppPlanes, uint32_t uKind) try {
    if (!pBitmap || !ppPlanes) return YX_ERR_PARAMETER;
    if (uKind > COLORSEP_CMY) return YX_ERR_PARAMETER;
    const SepKind kind = kKinds[uKind];
    int w = 0, h = 0;
    for (int k = 0; k < kind.nPlanes; ++k) {
        if (!IsValid(ppPlanes[k])) return YX_ERR_BITMAP;
        // The result is as large as the narrowest width and the lowest height, so no plane is read
        // beyond its edge.
        w = k ? std::min(w, ppPlanes[k]->nWidth) : ppPlanes[k]->nWidth;
        h = k ? std::min(h, ppPlanes[k]->nHeight) : ppPlanes[k]->nHeight;
    }
    if (Y_CreateBitmap(pBitmap, 1, w, h, 24, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0) != YX_OK)
        return YX_ERR_NO_MEMORY;
    std::vector<uint8_t> row, merged, out;
    // One palette of 256 entries per plane, because each output row draws on all planes and their
    // palettes in turn.
    std::vector<RGBQUAD> pals(size_t(kind.nPlanes) * 256);
    int widest = 0;
    for (int k = 0; k < kind.nPlanes; ++k)
        widest = std::max(widest, Y_CalcConvertSize(ppPlanes[k]->nWidth, ppPlanes[k]->nBitsPerPixel,
                                                    ppPlanes[k]->nWidth, 24) + ppPlanes[k]->nBytesPerLine);
    try {
        row.resize(size_t(widest));
        merged.resize(size_t(w) * size_t(kind.nPlanes) + 4);
        out.resize(size_t(pBitmap->nBytesPerLine) + 4);
    } catch (...) {
        Y_FreeBitmap(pBitmap);
        return YX_ERR_NO_MEMORY;
    }
    for (int k = 0; k < kind.nPlanes; ++k)
        if (ppPlanes[k]->nBitsPerPixel <= 8 && !ReadPalette(ppPlanes[k], &pals[size_t(k) * 256])) {
            Y_FreeBitmap(pBitmap);
            return YX_ERR_BITMAP;
        }
    int locks[5];
    locks[4] = Y_LockBitmap(pBitmap);
    for (int k = 0; k < kind.nPlanes; ++k) locks[k] = Y_LockBitmap(ppPlanes[k]);
    Progress p;
    int nStatus = p.Start(0, 100, static_cast<uint32_t>(h));
    for (int r = 0; nStatus == YX_OK && r < h; ++r) {
        for (int k = 0; k < kind.nPlanes; ++k) {
            struct_YORL_Bitmap *pl = ppPlanes[k];
            // r counts from the top of the picture. Bottom-left planes are therefore read
            // backwards and the bottom-left result is written backwards: with a plane 100 rows
            // high and h = 80, r = 0 reads row 99 and writes row 79. Planes of unequal height thus
            // line up at the top.
            const int src = pl->nViewPerspective == BOTTOM_LEFT ? pl->nHeight - 1 - r : r;
            Y_GetBitmapRow(pl, row.data(), src, static_cast<uint32_t>(pl->nBytesPerLine));
            RowTo(pl, row.data(), 0, &pals[size_t(k) * 256]);
            for (int x = 0; x < w; ++x) merged[size_t(x) * size_t(kind.nPlanes) + size_t(k)] = row[size_t(x)];
        }
        nStatus = Y_ConvertColorSpace(merged.data(), out.data(), w, kind.nSpace, CS_BGR);
        if (nStatus == YX_OK) {
            Y_PutBitmapRow(pBitmap, out.data(), h - 1 - r, static_cast<uint32_t>(pBitmap->nBytesPerLine));
            nStatus = p.Step();
        }
    }
    for (int k = 0; k < kind.nPlanes; ++k) Y_UnlockBitmap(ppPlanes[k], locks[k]);
    Y_UnlockBitmap(pBitmap, locks[4]);
    return nStatus;
} YX_CATCH(-1)
