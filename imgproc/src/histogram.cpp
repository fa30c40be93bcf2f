// Histograms of one channel and of the gray window, and the operations that
// build a table from a histogram (equalise, stretch, histogram contrast).
#include "imgproc_internal.h"
#include "rowloops.h"
#include "export_guard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace yx::imgproc {

// Counts the pixels of a bitmap's region into bins and derives intensity tables from the counts. A
// BinPlan first maps raw pixel values to bins, WalkRawRows then feeds the raw row segments to a
// counting loop chosen by the plan's kind. The three operations that change the picture gather the
// master histogram over progress 0 to 50, build a 256-entry table and pass it to
// ApplyIntensityTable for 51 to 100. They return success without a change when nothing was
// counted.
void ContrastTable(uint8_t *t, int nChange, int low, int high);

namespace {

// Any value other than the three colours selects the intensity: red 200, green 100, blue 50 gives
// 954 / 8 = 119.
uint32_t Channel(uint32_t uChannel, uint32_t r, uint32_t g, uint32_t b) {
    switch (uChannel) {
    case CHANNEL_RED: return r;
    case CHANNEL_GREEN: return g;
    case CHANNEL_BLUE: return b;
    default: return Intensity(r, g, b);
    }
}

} // namespace

// Up to 16 bits per pixel the plan holds a table with the bin of every raw value. Deeper pixels
// get no table, so pBins stays null and users must branch on nKind first.
int MakeBinPlan(struct_YORL_Bitmap *b, uint32_t uChannel, BinPlan &plan) {
    const int bpp = b->nBitsPerPixel;
    if (bpp <= 8) {
        RGBQUAD pal[256];
        if (!ReadPalette(b, pal)) return YX_ERR_BITMAP;
        // The entries start at zero, so an index at or above nColors falls into bin 0.
        plan.pBins.reset(new (std::nothrow) uint32_t[256]());
        if (!plan.pBins) return YX_ERR_NO_MEMORY;
        for (int i = 0; i < b->nColors; ++i)
            plan.pBins[i] = Channel(uChannel, pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
        plan.nKind = bpp == 1 ? 1 : 0;
        return YX_OK;
    }
    if (bpp == 12 || bpp == 16) {
        const uint32_t n = bpp == 12 ? 4096u : 65536u;
        plan.pBins.reset(new (std::nothrow) uint32_t[n]);
        if (!plan.pBins) return YX_ERR_NO_MEMORY;
        plan.nKind = 2;
        if (b->nOrder == ORDER_GRAY) {
            const bool bLevelled = b->pLUT && (b->uFlags & BITMAP_USELUT) && b->nLUTLength > 0;
            int nBits = 0, nShift = 0;
            uint32_t uMask = 0;
            Y_GetGrayParams(bpp, bLevelled ? bpp : 8, b->nLowBit, b->nHighBit, &nBits, &uMask, &nShift);
            for (uint32_t s = 0; s < n; ++s) {
                const uint32_t v = (s >> nShift) & uMask;
                if (bLevelled) {
                    // Values past the end of the table take its last entry: with 256 entries, 300
                    // reads entry 255.
                    const RGBQUAD &q = b->pLUT[v < uint32_t(b->nLUTLength) ? v : uint32_t(b->nLUTLength) - 1];
                    plan.pBins[s] = Channel(uChannel, q.rgbRed, q.rgbGreen, q.rgbBlue);
                } else {
                    // A mask of 255 or more keeps the low eight bits; a narrower one is scaled up
                    // to 255, so 7 under mask 15 becomes 7 * 255 / 15 = 119.
                    plan.pBins[s] = uMask > 254 ? (v & 255) : v * 255 / uMask;
                }
            }
        } else {
            const bool bBgr = b->nOrder == ORDER_BGR;
            for (uint32_t s = 0; s < n; ++s) {
                // Repeating the top bits in the low ones makes five bits span the full range: 31
                // becomes 255 and 16 becomes 132.
                auto wide = [](uint32_t x) { return (x << 3) | (x >> 2); };
                const uint32_t hi = wide((s >> 10) & 31), g = wide((s >> 5) & 31), lo = wide(s & 31);
                plan.pBins[s] = bBgr ? Channel(uChannel, hi, g, lo) : Channel(uChannel, lo, g, hi);
            }
        }
        return YX_OK;
    }
    plan.nKind = 4;
    plan.nPixelBytes = bpp / 8;
    plan.bWide = bpp >= 48;
    // Blue is component 2 in RGB order and 0 otherwise, green is always 1, and red is 2 minus
    // blue. These count components, so wide pixels need them doubled to get byte offsets.
    plan.nBlue = b->nOrder == ORDER_RGB ? 2 : 0;
    switch (uChannel) {
    case CHANNEL_RED: plan.nByte = 2 - plan.nBlue; break;
    case CHANNEL_GREEN: plan.nByte = 1; break;
    case CHANNEL_BLUE: plan.nByte = plan.nBlue; break;
    default: plan.nByte = -1; break;
    }
    return YX_OK;
}

// Table kinds give levels of whatever channel the plan was made for, while colour pixels always
// give the intensity and ignore nByte. The two agree only for a plan made with CHANNEL_MASTER.
void PlanRowToLevels(const BinPlan &plan, const uint8_t *pRaw, int nWidth, int nBitsPerPixel, uint8_t *pOut) {
    switch (plan.nKind) {
    case 0:
    case 1: {
        const uint32_t uMask = (1u << nBitsPerPixel) - 1;
        for (int x = 0; x < nWidth; ++x) {
            const uint32_t bit = uint32_t(x) * uint32_t(nBitsPerPixel);
            // The next byte is read only when the pixel crosses into it, which keeps the last
            // pixel from reading past the row. For 4 bits and x = 3, bit is 12 and the shift is 8,
            // giving the low half of byte 1.
            const uint32_t w =
                uint32_t(pRaw[bit >> 3]) << 8 | ((bit & 7) + nBitsPerPixel > 8 ? pRaw[(bit >> 3) + 1] : 0);
            pOut[x] = static_cast<uint8_t>(plan.pBins[(w >> (16 - (bit & 7) - nBitsPerPixel)) & uMask]);
        }
        break;
    }
    case 2:
        for (int x = 0; x < nWidth; ++x) pOut[x] = static_cast<uint8_t>(plan.pBins[loops::Sample(pRaw, x, nBitsPerPixel)]);
        break;
    default: {
        // Of a 16-bit component only the high byte, the second one, is used.
        const int c = plan.bWide ? 2 : 1, hi = plan.bWide ? 1 : 0;
        const int ob = plan.nBlue * c + hi, og = c + hi, orr = (2 - plan.nBlue) * c + hi;
        const uint8_t *p = pRaw;
        for (int x = 0; x < nWidth; ++x, p += plan.nPixelBytes)
            pOut[x] = static_cast<uint8_t>((5u * p[og] + 2u * p[orr] + p[ob] + 4u) >> 3);
        break;
    }
    }
}

namespace {

// Walks the rows of the region's bounds raw, with each row's segments made
// relative to the rounded left edge.
template <class F>
int WalkRawRows(struct_YORL_Bitmap *b, uint32_t uFirst, uint32_t uLast, F &&count) {
    RECT rc;
    int nStatus = RgnBounds(b, &rc);
    if (nStatus != YX_OK) return nStatus;
    const int left = AlignLeft(rc.left, b->nBitsPerPixel);
    const int width = rc.right > left ? rc.right - left : 0;
    const int rows = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
    uint32_t uMax = 0;
    if (RgnSegmentsMax(b, &uMax) != YX_OK || !uMax) uMax = 2;
    // The 8 extra bytes are not requested from the bitmap and stay zero behind the pixels.
    const size_t bytes = (size_t(width) * size_t(b->nBitsPerPixel) + 7) / 8 + 8;
    auto *pSeg = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * (uMax + 2)));
    auto *pRow = static_cast<uint8_t *>(std::calloc(1, bytes));
    if (!pSeg || !pRow) {
        std::free(pSeg);
        std::free(pRow);
        return YX_ERR_NO_MEMORY;
    }
    const int nLock = Y_LockBitmap(b);
    Progress p;
    nStatus = p.Start(uFirst, uLast, static_cast<uint32_t>(rows));
    for (int y = rc.top; nStatus == YX_OK && y < rc.bottom; ++y) {
        Y_GetBitmapRowCol(b, pRow, y, left, static_cast<uint32_t>(bytes - 8));
        uint32_t n = 0;
        if (RgnSegments(b, y, pSeg, &n) != YX_OK) n = 0;
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            // Column 13 with a left edge rounded to 8 becomes 5. A segment that does not fit the
            // buffer is skipped whole, not clipped.
            const int s = pSeg[i] - left, e = pSeg[i + 1] - left;
            if (e > s && s >= 0 && e <= width) count(pRow, s, e);
        }
        nStatus = p.Step();
    }
    Y_UnlockBitmap(b, nLock);
    std::free(pSeg);
    std::free(pRow);
    return nStatus;
}

uint32_t Total(const uint32_t *h) {
    uint32_t t = 0;
    for (int i = 0; i < 256; ++i) t += h[i];
    return t;
}

// The first used bin searched up to 254 (255 when none), the last from 255 down.
void Ends(const uint32_t *h, int &lo, int &hi) {
    // An all-zero histogram would give 255 and 0, so callers check Total first.
    lo = 0;
    while (lo < 255 && !h[lo]) ++lo;
    hi = 255;
    while (hi > 0 && !h[hi]) --hi;
}

} // namespace

int GatherHistogram(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uChannel, uint32_t uFirst,
                    uint32_t uLast) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!puHistogram || uChannel > CHANNEL_BLUE) return YX_ERR_PARAMETER;
    BinPlan plan;
    int nStatus = MakeBinPlan(pBitmap, uChannel, plan);
    if (nStatus != YX_OK) return nStatus;
    std::memset(puHistogram, 0, 256 * sizeof(uint32_t));
    const int bpp = pBitmap->nBitsPerPixel;
    const uint32_t *pBins = plan.pBins.get();
    // 8-bit rows whose index is their own bin are counted as bytes
    bool bIdentity = bpp == 8;
    // A full gray ramp passes, as the intensity of (i, i, i) is (8i + 4) / 8 = i. A palette with
    // fewer than 256 entries goes through the table instead.
    for (int i = 0; bIdentity && i < 256; ++i) bIdentity = i >= pBitmap->nColors || pBins[i] == uint32_t(i);
    bIdentity = bIdentity && pBitmap->nColors == 256;
    return WalkRawRows(pBitmap, uFirst, uLast, [&](const uint8_t *pRow, int s, int e) {
        switch (plan.nKind) {
        case 0:
            if (bIdentity) loops::CountGray8(pRow, s, e, puHistogram);
            else loops::CountIndexed(pRow, s, e, bpp, pBins, puHistogram);
            break;
        case 1: loops::Count1Bit(pRow, s, e, pBins, puHistogram); break;
        case 2: loops::CountSamples(pRow, s, e, bpp, pBins, puHistogram); break;
        default:
            loops::CountColor(pRow, s, e, plan.nPixelBytes, plan.bWide, plan.nByte, plan.nBlue, puHistogram);
            break;
        }
    });
}

int GatherGrayHistogram(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uEntries, uint32_t uFirst,
                        uint32_t uLast) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    const int bpp = pBitmap->nBitsPerPixel;
    if (!puHistogram || pBitmap->nOrder != ORDER_GRAY || (bpp != 12 && bpp != 16)) return YX_ERR_PARAMETER;
    int nBits = 0, nShift = 0;
    uint32_t uMask = 0;
    Y_GetGrayParams(bpp, bpp, pBitmap->nLowBit, pBitmap->nHighBit, &nBits, &uMask, &nShift);
    // nBits is range-checked before it is used as a shift. The caller's array must hold every
    // level of the window, such as 1024 entries for 10 bits.
    if (nBits < 1 || nBits > 16 || uEntries < (1u << nBits)) return YX_ERR_PARAMETER;
    std::memset(puHistogram, 0, size_t(uEntries) * sizeof(uint32_t));
    return WalkRawRows(pBitmap, uFirst, uLast, [&](const uint8_t *pRow, int s, int e) {
        for (int x = s; x < e; ++x) ++puHistogram[(loops::Sample(pRow, x, bpp) >> nShift) & uMask];
    });
}

} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_GetBitmapHistogram(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uChannel) try {
    return GatherHistogram(pBitmap, puHistogram, uChannel, 0, 100);
} YX_CATCH(-1)

YX_API int Y_GetBitmapHistogramGray(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uEntries) try {
    return GatherGrayHistogram(pBitmap, puHistogram, uEntries, 0, 100);
} YX_CATCH(-1)

YX_API int Y_HistoEqualizeBitmap(struct_YORL_Bitmap *pBitmap) try {
    uint32_t h[256];
    int nStatus = GatherHistogram(pBitmap, h, CHANNEL_MASTER, 0, 50);
    if (nStatus != YX_OK) return nStatus;
    uint32_t n = 0;
    nStatus = RgnArea(pBitmap, &n);
    if (nStatus != YX_OK) return nStatus;
    if (!n || !Total(h)) return YX_OK;  // an empty region: nothing to change
    uint8_t t[256];
    uint32_t cum = 0;
    for (int i = 0; i < 256; ++i) {
        cum += h[i];
        // Below 2^24 pixels the product with 255 still fits 32 bits; from there on the division
        // comes first, at the cost of some precision. With n = 1000 and cum = 500 the result is
        // 127500 / 1000 = 127.
        const uint32_t v = n < (1u << 24) ? cum * 255 / n : cum / (n / 255);
        t[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 51, 100);
} YX_CATCH(-1)

YX_API int Y_StretchBitmapIntensity(struct_YORL_Bitmap *pBitmap) try {
    uint32_t h[256];
    int nStatus = GatherHistogram(pBitmap, h, CHANNEL_MASTER, 0, 50);
    if (nStatus != YX_OK) return nStatus;
    if (!Total(h)) return YX_OK;
    int lo, hi;
    Ends(h, lo, hi);
    const int mid = (lo + hi) / 2;
    // This holds when only one level is used; returning here also avoids a division by zero below.
    if (hi == mid) return YX_OK;
    uint8_t t[256];
    for (int j = 0; j < 256; ++j) {
        // For levels 50 to 150, mid is 100: 50 maps to -1, clamped to 0, 100 to 127 and 150 to
        // 255.
        const int v = 128 * (j - mid) / (hi - mid) + 127;
        t[j] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 51, 100);
} YX_CATCH(-1)

YX_API int Y_HistoContrastBitmap(struct_YORL_Bitmap *pBitmap, int nChange) try {
    if (nChange < -1000 || nChange > 1000) return YX_ERR_PARAMETER;
    if (nChange == 0) return ReportProgressOnce();
    uint32_t h[256];
    int nStatus = GatherHistogram(pBitmap, h, CHANNEL_MASTER, 0, 50);
    if (nStatus != YX_OK) return nStatus;
    if (!Total(h)) return YX_OK;
    int lo, hi;
    Ends(h, lo, hi);
    const int mid = (lo + hi) / 2;
    auto widen = [&] {
        if (lo == 0) ++hi;
        else --lo;
    };
    // Together the two steps leave a span of at least 2, so the logarithm below gets a positive
    // argument: 100..101 becomes 99..101, and 100..100 becomes 98..100. mid keeps its value from
    // before.
    if (lo >= hi - 1) widen();
    if (hi - lo == 1) widen();
    const int n = nChange < 0 ? -nChange : nChange;
    const int newLow = lo + MulDiv(n, hi - lo, 8000);
    // The high end moves down by a power curve. A span of 200 with n = 1000 gives log2(100), about
    // 6.64, then 1.5 to that power, about 14.8, and a shift of -78.
    int newHigh = hi + static_cast<int>(-5.34 * std::pow(1.5, std::log2((hi - lo) * n * 0.0005)));
    if (mid >= newHigh) newHigh = mid + 1;
    // Both ends are rescaled about mid. For levels 50 to 250 and n = 1000, newLow is 75 and
    // newHigh 172, giving low 37 and high 173. The sign of nChange has played no part so far; only
    // ContrastTable receives it.
    const int low = mid - MulDiv(mid, mid - newLow, mid - lo);
    const int high = mid + MulDiv(256 - mid, newHigh - mid, hi - mid);
    uint8_t t[256];
    ContrastTable(t, nChange, low, high);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 51, 100);
} YX_CATCH(-1)

YX_API int Y_GetBitmapColorCount(struct_YORL_Bitmap *pBitmap, uint32_t *puCount) try {
    return Y_GetBitmapColorCountExt(pBitmap, puCount, nullptr);
} YX_CATCH(-1)
