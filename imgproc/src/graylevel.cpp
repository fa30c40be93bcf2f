// Gray-level operations on 12/16-bit gray bitmaps: the window level made
// permanent, and the smallest and largest samples and bits.
#include "imgproc_internal.h"
#include "rowloops.h"
#include "export_guard.h"

#include <cstdlib>
#include <cstring>

namespace yx::imgproc {
namespace {

// Makes the window level of a 12/16-bit gray bitmap permanent, or measures its samples without
// changing them. The two min/max entry points share one scan, which reads the region's rows
// through the row engine and widens a single SampleSpan over each segment; they hand out results
// only after the whole scan has succeeded. The window-level entry point stores the bits and the
// lookup table in the bitmap first and converts last, because the conversion calls get the window
// only through the bitmap.
int SpanOfSamples(struct_YORL_Bitmap *pBitmap, loops::SampleSpan &span) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nOrder != ORDER_GRAY) return YX_ERR_PARAMETER;
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_RAWGRAY);
    // The state has to be ended on this path too. With no pixels there is no smallest or largest
    // sample to give, so the call fails as empty, unless the progress report itself returned
    // another status, which then wins.
    if (nStatus == ENGINE_NOTHING_TO_DO) {
        RowEngineEnd(s);
        nStatus = ReportProgressOnce();
        return nStatus == YX_OK ? YX_ERR_IMAGE_EMPTY : nStatus;
    }
    if (nStatus != YX_OK) return nStatus;
    uint8_t *pRow = RowEngineAllocRow(s);
    int32_t *pSeg = RowEngineAllocSegments(s);
    // A failed allocation does not return at once: the loop is skipped and the cleanup below still
    // runs, where free accepts null.
    if (!pRow || !pSeg) nStatus = YX_ERR_NO_MEMORY;
    else nStatus = RowEngineStartProgressFull(s);
    const int bpp = pBitmap->nBitsPerPixel;
    for (int y = s->rc.top; nStatus == YX_OK && y < s->rc.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        for (uint32_t i = 0; i + 1 < n; i += 2)
            if (pSeg[i + 1] > pSeg[i]) loops::SpanSamples(pRow, pSeg[i], pSeg[i + 1], bpp, span);
        nStatus = RowEngineStepProgress(s);
    }
    RowEngineEnd(s);
    std::free(pRow);
    std::free(pSeg);
    return nStatus;
}

bool AllGray(const RGBQUAD *p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (p[i].rgbRed != p[i].rgbGreen || p[i].rgbGreen != p[i].rgbBlue) return false;
    return true;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_WindowLevelBitmap(struct_YORL_Bitmap *pBitmap, int nLowBit, int nHighBit, RGBQUAD *pLUT,
                               uint32_t uLUTLength, int nOrder) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nOrder != ORDER_GRAY || (nOrder != 0 && nOrder != 1)) return YX_ERR_PARAMETER;
    const int bpp = pBitmap->nBitsPerPixel;
    // The corrected bits are stored before they are checked: a failing call
    // keeps them, as callers of this operation have always seen.
    if (nLowBit < 0) pBitmap->nLowBit = nLowBit = 0;
    if (nHighBit < 0) pBitmap->nHighBit = nHighBit = bpp - 1;
    if (nHighBit < nLowBit || nHighBit > bpp - 1 || (uLUTLength && !pLUT)) return YX_ERR_PARAMETER;
    pBitmap->nLowBit = nLowBit;
    pBitmap->nHighBit = nHighBit;
    // The old table is freed unless the caller passed that very table, which then stays in place
    // and is not copied again below.
    if (pBitmap->pLUT && pBitmap->pLUT != pLUT) {
        Y_OsFree(pBitmap->pLUT);
        pBitmap->pLUT = nullptr;
        pBitmap->nLUTLength = 0;
    }
    if (pLUT && uLUTLength) {
        if (pLUT != pBitmap->pLUT) {
            void *p = Y_OsAlloc(uLUTLength * 4);
            if (!p) return YX_ERR_NO_MEMORY;
            std::memcpy(p, pLUT, size_t(uLUTLength) * 4);
            pBitmap->pLUT = static_cast<RGBQUAD *>(p);
        }
        pBitmap->uFlags |= BITMAP_USELUT;
        pBitmap->nLUTLength = static_cast<int32_t>(uLUTLength);
    } else {
        pBitmap->pLUT = nullptr;
        pBitmap->nLUTLength = 0;
        pBitmap->uFlags &= ~BITMAP_USELUT;
    }
    // A table whose entries all have equal red, green and blue fits 8-bit gray; a single coloured
    // entry makes the result 24-bit. nOrder affects only the coloured result.
    if (!pBitmap->pLUT || AllGray(pBitmap->pLUT, uLUTLength)) return Y_GrayScaleBitmap(pBitmap, 8);
    return Y_ColorResBitmap(pBitmap, pBitmap, 24, nOrder == 1 ? CRP_BYTEORDERBGR : 0, nullptr, nullptr, 0, nullptr,
                            nullptr);
} YX_CATCH(-1)

YX_API int Y_GetMinMaxVal(struct_YORL_Bitmap *pBitmap, uint32_t *puMinVal, uint32_t *puMaxVal) try {
    loops::SampleSpan span;
    const int nStatus = SpanOfSamples(pBitmap, span);
    if (nStatus != YX_OK) return nStatus;
    if (puMinVal) *puMinVal = span.uMin;
    if (puMaxVal) *puMaxVal = span.uMax;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetMinMaxBits(struct_YORL_Bitmap *pBitmap, int *pnLowBit, int *pnHighBit) try {
    loops::SampleSpan span;
    const int nStatus = SpanOfSamples(pBitmap, span);
    if (nStatus != YX_OK) return nStatus;
    if (pnLowBit) *pnLowBit = span.nLowBit;
    if (pnHighBit) *pnHighBit = span.nHighBit;
    return YX_OK;
} YX_CATCH(-1)
