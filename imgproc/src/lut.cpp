// Point operations through a 256-entry table: the tables, and the engine
// that applies one to a palette, a display table or the rows.
#include "imgproc_internal.h"

#include <cstring>
#include "rowloops.h"
#include "export_guard.h"

#include <cmath>
#include <cstdlib>

namespace yx::imgproc {
namespace {

// Changes intensities through a table of 256 bytes, one new value for each old one. The exported
// functions check their argument, build a table and hand it to ApplyIntensityTable, which picks
// the cheapest place to apply it. Without a region that is the palette, or the display table of a
// gray bitmap that uses one, and the pixels stay untouched. Otherwise ApplyIntensityTableRows
// rewrites the pixels row by row, within the region's segments.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Entries are changed in place, and rgbReserved is left alone. For CHANNEL_MASTER one table serves
// all three colours.
void ChangeQuads(RGBQUAD *p, uint32_t n, const uint8_t *t, uint32_t uChannel) {
    for (uint32_t i = 0; i < n; ++i) {
        if (uChannel == CHANNEL_MASTER || uChannel == CHANNEL_RED) p[i].rgbRed = t[p[i].rgbRed];
        if (uChannel == CHANNEL_MASTER || uChannel == CHANNEL_GREEN) p[i].rgbGreen = t[p[i].rgbGreen];
        if (uChannel == CHANNEL_MASTER || uChannel == CHANNEL_BLUE) p[i].rgbBlue = t[p[i].rgbBlue];
    }
}

// The table of an inversion: every byte is complemented, eight at a time.
bool IsInversionTable(const uint8_t *pTable) {
    for (int i = 0; i < 256; ++i)
        if (pTable[i] != 255 - i) return false;
    return true;
}
// memcpy allows p to have any alignment, which a segment starting in mid-row needs. Twelve bytes
// take one word and four single steps.
void InvertBytes(uint8_t *p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = ~w;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

int ApplyIntensityTableRows(struct_YORL_Bitmap *pBitmap, const uint8_t *pTable, uint32_t uChannel, uint32_t uFirst,
                            uint32_t uLast) {
    YorlRowEngineState *s = nullptr;
    const uint32_t uFlags = ROWENGINE_NO48 | (uChannel != CHANNEL_MASTER ? ROWENGINE_COLOR : 0);
    int nStatus = RowEngineBegin(pBitmap, &s, uFlags);
    // There is still a state to end here, and the caller's progress is still reported once.
    if (nStatus == ENGINE_NOTHING_TO_DO) {
        RowEngineEnd(s);
        return ReportProgressOnce();
    }
    if (nStatus != YX_OK) return nStatus;
    uint8_t *pRow = RowEngineAllocRow(s);
    int32_t *pSeg = RowEngineAllocSegments(s);
    // A failed allocation skips the loop and falls through to the shared clean-up, where freeing a
    // null pointer does nothing.
    if (!pRow || !pSeg) nStatus = YX_ERR_NO_MEMORY;
    else nStatus = RowEngineStartProgress(s, uFirst, uLast);
    // Position of the colour in a three-byte pixel: blue, green, red.
    const int nByte = uChannel == CHANNEL_RED ? 2 : uChannel == CHANNEL_GREEN ? 1 : 0;
    // Complementing a byte equals 255 - i, so an inversion needs no lookups. Only layouts of 8-bit
    // samples qualify; 16-bit gray goes through its own loop.
    const bool bInvert = uChannel == CHANNEL_MASTER && (s->nFormat == 24 || s->nFormat == 0) && IsInversionTable(pTable);
    const size_t uBytesPerPixel = s->nFormat == 24 ? 3 : 1;
    for (int y = s->rc.top; nStatus == YX_OK && y < s->rc.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        // Segments are pairs of a start and an exclusive end in pixels. At 24 bits, 10 and 20
        // cover the 30 bytes from offset 30.
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            const int a = pSeg[i], e = pSeg[i + 1];
            if (bInvert) InvertBytes(pRow + uBytesPerPixel * static_cast<size_t>(a), uBytesPerPixel * static_cast<size_t>(e - a));
            else if (uChannel != CHANNEL_MASTER) loops::TableChannel24(pRow, a, e, nByte, pTable);
            else if (s->nFormat == 16) loops::TableGray16(pRow, a, e, pTable);
            else if (s->nFormat == 24) loops::TableColor24(pRow, a, e, pTable);
            else loops::TableGray8(pRow, a, e, pTable);
        }
        nStatus = RowEngineWriteRow(s, pRow, y, pSeg, n);
    }
    RowEngineEnd(s);
    std::free(pRow);
    std::free(pSeg);
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
}

} // namespace

int ApplyIntensityTable(struct_YORL_Bitmap *pBitmap, const uint8_t *pTable, uint32_t uChannel, uint32_t uFirst,
                        uint32_t uLast) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (uChannel > CHANNEL_BLUE || !pTable) return YX_ERR_PARAMETER;
    const bool bRgn = HasRgn(pBitmap);
    // A palette is shared by the whole bitmap, so with a region this shortcut would also change
    // the pixels outside it.
    if (pBitmap->nBitsPerPixel <= 8 && !bRgn) {
        RGBQUAD pal[256];
        if (!ReadPalette(pBitmap, pal)) return YX_ERR_BITMAP;
        Progress p;
        // Progress starts before anything is changed, so a status that stops the work here leaves
        // the palette as it was.
        int nStatus = p.Start(uFirst, uLast, 1);
        if (nStatus != YX_OK) return nStatus;
        ChangeQuads(pal, static_cast<uint32_t>(pBitmap->nColors), pTable, uChannel);
        Y_SetPaletteEntries(pBitmap->hPalette, 0, pBitmap->nColors, pal);
        return p.Step();
    }
    // True for gray bitmaps that are shown through a display table in use; there the stored values
    // are not the intensities seen.
    const bool bLevelled =
        pBitmap->nOrder == ORDER_GRAY && pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT) && pBitmap->nLUTLength > 0;
    if (bLevelled && !bRgn) {
        Progress p;
        int nStatus = p.Start(uFirst, uLast, 1);
        if (nStatus != YX_OK) return nStatus;
        ChangeQuads(pBitmap->pLUT, static_cast<uint32_t>(pBitmap->nLUTLength), pTable, uChannel);
        return p.Step();
    }
    // The display table cannot change for part of the page alone, so Y_GrayScaleBitmap runs first,
    // at the same depth, and the rows take the table afterwards.
    if (bLevelled) {
        const int nStatus = Y_GrayScaleBitmap(pBitmap, pBitmap->nBitsPerPixel);
        if (nStatus != YX_OK) return nStatus;
    }
    return ApplyIntensityTableRows(pBitmap, pTable, uChannel, uFirst, uLast);
}

// The contrast table from the ends of the range kept (shared with the
// histogram contrast).
void ContrastTable(uint8_t *t, int nChange, int low, int high) {
    // A negative change squeezes all levels into low..high; a positive one stretches low..high
    // over the full range and cuts off both ends. With low 32 and high 165, the squeeze sends 0 to
    // 32 and 255 to 164, while the stretch sends 98 to 127. If low equals high the dividing branch
    // is never reached.
    for (int i = 0; i < 256; ++i) {
        if (nChange < 0) {
            t[i] = Clamp(low + Clamp(MulDiv(i, high - low, 256)));
        } else if (i < low) {
            t[i] = 0;
        } else if (i < high) {
            t[i] = Clamp(MulDiv(i - low, 256, high - low));
        } else {
            t[i] = 255;
        }
    }
}

} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_RemapBitmapIntensity(struct_YORL_Bitmap *pBitmap, const uint8_t *pTable, uint32_t uChannel) try {
    return ApplyIntensityTable(pBitmap, pTable, uChannel, 0, 100);
} YX_CATCH(-1)

YX_API int Y_ChangeBitmapIntensity(struct_YORL_Bitmap *pBitmap, int nChange) try {
    if (nChange < -1000 || nChange > 1000) return YX_ERR_PARAMETER;
    // nChange is in thousandths of the full range: 100 gives an offset of 26, and level 240 is
    // then held at 255.
    const int nOffset = (nChange * 255 + 500) / 1000;
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = Clamp(i + nOffset);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_ChangeBitmapContrast(struct_YORL_Bitmap *pBitmap, int nChange) try {
    if (nChange < -1000 || nChange > 1000) return YX_ERR_PARAMETER;
    // No change means no table; past this point n is at least 1, as the logarithm needs.
    if (nChange == 0) return ReportProgressOnce();
    const int n = std::abs(nChange);
    // At the limit of 1000, low is 32 and high is 256 - 91 = 165.
    const int low = MulDiv(n, 128, 4000);
    int high = 256 + static_cast<int>(-5.34 * std::pow(1.5, std::log2(0.128 * n)));
    // ContrastTable relies on high - low not being negative.
    if (high < low) high = low;
    uint8_t t[256];
    ContrastTable(t, nChange, low, high);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_PosterizeBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uLevels) try {
    // k divides below, so one level is not allowed.
    if (uLevels < 2) return YX_ERR_PARAMETER;
    const uint32_t k = uLevels - 1;
    uint8_t t[256];
    // Rounds i to the nearest of k + 1 steps, then spreads the steps over 0..255. With 4 levels,
    // 100 falls on step 1 and becomes 85.
    for (uint32_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((k / 2 + ((k * i + 128) / 255) * 255) / k);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_SolarizeBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold) try {
    if (uThreshold >= 256) return YX_ERR_PARAMETER;
    uint8_t t[256];
    // With a threshold of 128, level 200 becomes 55; a threshold of 0 inverts everything.
    for (uint32_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i < uThreshold ? i : 255 - i);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_InvertBitmap(struct_YORL_Bitmap *pBitmap) try {
    uint8_t t[256];
    // IsInversionTable recognises exactly this table, which opens the faster path for rows.
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(255 - i);
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_IntensityDetectBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uLow, uint32_t uHigh) try {
    if (uLow >= 256 || uHigh >= 256) return YX_ERR_PARAMETER;
    uint8_t t[256];
    // Both limits belong to the range. If uLow is above uHigh, every level becomes 0.
    for (uint32_t i = 0; i < 256; ++i) t[i] = (i < uLow || i > uHigh) ? 0 : 255;
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)

YX_API int Y_GammaCorrectBitmap(struct_YORL_Bitmap *pBitmap, int nGamma) try {
    if (nGamma == 0) return YX_ERR_PARAMETER;
    // read unsigned, as the operation always has: a negative gamma is a huge one
    const double dExponent = 100.0 / static_cast<double>(static_cast<uint32_t>(nGamma));
    uint8_t t[256];
    // A gamma of 100 changes nothing; 200 takes the square root, so 64 becomes 128. Level 0 stays
    // 0 for any gamma.
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(std::trunc(std::pow(i * 0.00392156862745098, dExponent) * 255 + 0.5));
    return ApplyIntensityTable(pBitmap, t, CHANNEL_MASTER, 0, 100);
} YX_CATCH(-1)
