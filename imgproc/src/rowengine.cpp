// The row engine: rows of any depth read into one of four working formats,
// restricted to the region, written back (converted, or dithered into the
// palette), with the progress arithmetic every operation shares.
#include "imgproc_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::imgproc {

// ---- progress -----------------------------------------------------------------

int Progress::Report() {
    if (!pfnCallback) return YX_OK;
    // Whatever the callback returns is both kept in nLast and handed back, so a value other than
    // YX_OK travels up through Step and RowEngineWriteRow to the operation running the rows.
    nLast = pfnCallback(static_cast<int>(uPercent), pUserData);
    return nLast;
}

// Spreads the percent range over the rows in whole numbers: uStep is added on each row and the
// division's remainder gathers in uAccumulator. For 0 to 100 over 30 rows the step is 3 and the
// remainder 10, so every third row adds one more: 3, 6, 10, 13, and exactly 100 at row 30.
// uLastPercent must not be below uFirst, since the difference is unsigned.
int Progress::Start(uint32_t uFirst, uint32_t uLastPercent, uint32_t uRows) {
    pfnCallback = Y_GetStatusCallBack(&pUserData);
    // Zero rows count as one, which keeps the two divisions below defined.
    uDivisor = uRows ? uRows : 1;
    const uint32_t uRange = uLastPercent - uFirst;
    uPercent = uFirst;
    uStep = uRange / uDivisor;
    uRemainderStep = uRange % uDivisor;
    uAccumulator = 0;
    nLast = YX_OK;
    return Report();
}

int Progress::Step() {
    if (!pfnCallback) return YX_OK;
    uPercent += uStep;
    uAccumulator += uRemainderStep;
    if (uAccumulator >= uDivisor) {
        ++uPercent;
        uAccumulator -= uDivisor;
        return Report();
    }
    // With more rows than percent points uStep is 0, and the callback is left alone until the
    // percentage moves. Over 400 rows it runs on every fourth one.
    return uStep ? Report() : YX_OK;
}

int ReportProgressOnce() {
    Progress p;
    const int nStatus = p.Start(0, 100, 1);
    if (nStatus != YX_OK) return nStatus;
    return p.Step();
}

// ---- helpers ------------------------------------------------------------------

int AlignLeft(int nLeft, int nBitsPerPixel) {
    // Rounds left down to a pixel that begins on a byte boundary, because rows are fetched from
    // whole bytes. Eight 3-bit pixels fill three bytes, so left 13 becomes 8, which is byte 3; two
    // 12-bit pixels also fill three bytes, so there an even column is enough.
    switch (nBitsPerPixel) {
    case 1: case 3: case 5: case 7: return nLeft & ~7;
    case 2: case 6: return nLeft & ~3;
    case 4: case 12: return nLeft & ~1;
    default: return nLeft;
    }
}

bool ReadPalette(const struct_YORL_Bitmap *b, RGBQUAD *pPalette) {
    if (!b->hPalette || b->nColors < 1 || b->nColors > 256) return false;
    return Y_GetPaletteEntries(b->hPalette, 0, b->nColors, pPalette) == b->nColors;
}

void RowEngineFree(void *p) { std::free(p); }

namespace {

// Working formats whose bytes are the bitmap's own need no conversion.
bool SameLayout(int nSrcBpp, int nFormat, int nOrder, uint32_t uFlags) {
    // Nonzero flags ask for gray handling or a low/high bit range, which a plain copy would lose,
    // so such rows are converted even at equal depth.
    if (uFlags) return false;
    if (nSrcBpp == 0 && nFormat == 0) return true;
    return nSrcBpp == nFormat && (nFormat == 24 || nFormat == 48) && nOrder == ORDER_BGR;
}

// Turns bitmap columns into positions in the row buffer, whose pixel 0 is column nAlignedLeft.
// With a 1-bit region starting at column 13 the buffer starts at 8, and the entry 13 becomes 5.
// uCount counts single entries.
void MakeRelative(int32_t *pSegments, uint32_t uCount, int nAlignedLeft) {
    if (!nAlignedLeft) return;
    for (uint32_t i = 0; i < uCount; ++i) pSegments[i] -= nAlignedLeft;
}

const RGBQUAD *RunPalette(const YorlRowEngineState *s) {
    return s->bHasPalette && s->pBitmap->nOrder != ORDER_GRAY ? s->palette : nullptr;
}

} // namespace

// ---- begin and end ------------------------------------------------------------

int RowEngineBegin(struct_YORL_Bitmap *pBitmap, YorlRowEngineState **ppState, uint32_t uFlags) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    auto *s = static_cast<YorlRowEngineState *>(std::calloc(1, sizeof(YorlRowEngineState)));
    if (!s) return YX_ERR_NO_MEMORY;
    s->pBitmap = pBitmap;
    s->nLock = Y_LockBitmap(pBitmap);
    const int nGray = Y_IsGrayScaleBitmap(pBitmap);
    const int bpp = pBitmap->nBitsPerPixel;
    const bool bGrayOrder = (bpp == 12 || bpp == 16) && pBitmap->nOrder == ORDER_GRAY;
    // On failure the state is released here and *ppState is not written, so the caller has nothing
    // to end.
    auto fail = [&](int nStatus) {
        RowEngineEnd(s);
        return nStatus;
    };

    // Working formats: 0 is one gray byte per pixel, 16 one gray word, 24 and 48 three bytes or
    // words per pixel. The order of the tests matters: ROWENGINE_GRAY8 beats every other choice,
    // and 48 is taken before ROWENGINE_COLOR is looked at.
    if (uFlags & ROWENGINE_GRAY8) s->nFormat = 0;
    else if (bpp >= 48 && !(uFlags & ROWENGINE_NO48)) s->nFormat = 48;
    else if ((uFlags & ROWENGINE_COLOR) || nGray <= 0) s->nFormat = 24;
    else s->nFormat = bGrayOrder ? 16 : 0;

    s->nSrcBpp = bpp;
    s->nWorkOrder = ORDER_BGR;
    if (bpp == 8 && nGray == GRAY_ORDEREDNORMAL) {
        // Depth 0 marks bytes that already are gray levels. With working format 0 SameLayout then
        // skips the conversion, and bDither stays off, so the bytes go back unchanged by any
        // palette search.
        s->nSrcBpp = 0;
        s->bConvert = true;
    } else if (bGrayOrder) {
        s->bConvert = !(uFlags & ROWENGINE_RAWGRAY);
        // A negative bit position means the end of the sample: for 12 bits, -1 and -1 give 0 and
        // 11. The resolved values serve only this check; the calls further down get the bitmap's
        // own fields.
        const int low = pBitmap->nLowBit < 0 ? 0 : pBitmap->nLowBit;
        const int high = pBitmap->nHighBit < 0 ? bpp - 1 : pBitmap->nHighBit;
        if (high < low) return fail(YX_ERR_BITMAP);
        Y_GetGrayParams(bpp, bpp, pBitmap->nLowBit, pBitmap->nHighBit, &s->nGrayBits, &s->uGrayMask,
                        &s->nGrayShift);
        if (s->nFormat == 16) {
            s->uReadFlags = CONVERT_SRC_GRAY | CONVERT_DST_GRAY | CONVERT_SRC_LOWHIGH;
            s->uWriteFlags = CONVERT_SRC_GRAY | CONVERT_DST_GRAY | CONVERT_DST_LOWHIGH;
            s->nWorkOrder = ORDER_GRAY;
        } else {
            s->uReadFlags = CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH;
            s->uWriteFlags = CONVERT_DST_GRAY | CONVERT_DST_LOWHIGH;
        }
    } else if (bpp == 12 || bpp == 16 || bpp == 24 || bpp == 32 || bpp >= 48) {
        s->bConvert = true;
    } else {
        s->bDither = true;
        s->bConvert = true;
    }
    if (bpp <= 8) {
        if (!ReadPalette(pBitmap, s->palette)) return fail(YX_ERR_BITMAP);
        s->bHasPalette = true;
    }

    RECT rc{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    if (!(uFlags & ROWENGINE_FULLBITMAP)) {
        const int nStatus = RgnBounds(pBitmap, &rc);
        if (nStatus != YX_OK) return fail(nStatus);
    }
    s->rc = rc;
    s->nRows = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
    s->nAlignedLeft = AlignLeft(rc.left, bpp);
    // The width runs from the aligned column, so it can include a few pixels left of the region.
    // For a 1-bit region from 13 to 30, the row starts at 8, is 22 pixels wide and takes 3 bytes.
    s->nWidth = rc.right > s->nAlignedLeft ? rc.right - s->nAlignedLeft : 0;
    s->nBytes = static_cast<int>((int64_t{s->nWidth} * bpp + 7) / 8);

    if (uFlags & ROWENGINE_FULLBITMAP) {
        // A full-bitmap caller may write rows without passing segments; RowEngineWriteRow then
        // looks them up into this array, so writing stays limited to the region.
        uint32_t uMax = 0;
        if (RgnSegmentsMax(pBitmap, &uMax) != YX_OK || !uMax) uMax = 2;
        s->pOwnSegments = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * (uMax + 2)));
        if (!s->pOwnSegments) return fail(YX_ERR_NO_MEMORY);
    }
    const bool bEmpty = s->nWidth == 0 || s->nRows == 0;
    if (s->bDither && !bEmpty) {
        const int nDepth = s->nFormat == 0 ? 8 : 24;
        Y_InitBitmap(&s->dither, s->nWidth, s->nRows, nDepth);
        if (nDepth == 8) {
            s->dither.hPalette = Y_CreateGrayPalette(8);
            if (!s->dither.hPalette) return fail(YX_ERR_NO_MEMORY);
            s->dither.nColors = 256;
        }
        s->dither.nOrder = ORDER_BGR;
        s->dither.nDitheringMethod = CRD_FLOYDSTEINDITHERING;
        const int nStatus = Y_StartDitheringExt(&s->dither, s->palette, static_cast<uint32_t>(pBitmap->nColors),
                                                bpp, nullptr);
        if (nStatus != YX_OK) {
            s->bDither = false;  // nothing to stop
            // RowEngineEnd deletes this palette only while bDither is set, so it has to go here
            // once the flag is cleared.
            if (s->dither.hPalette) DeletePalette(s->dither.hPalette);
            s->dither.hPalette = nullptr;
            return fail(nStatus);
        }
    }
    // Conversion happens in place, so the one buffer must hold the row both at the bitmap's depth
    // and in the working format.
    const int nSize = Y_CalcConvertSize(s->nWidth, bpp, s->nWidth, s->nFormat);
    if (nSize < 0) return fail(nSize);
    s->uBufferSize = static_cast<uint32_t>(nSize) + 8;  // room for the word-wise loops
    *ppState = s;
    // The state is live even with this status and still has to be passed to RowEngineEnd.
    if (!(uFlags & ROWENGINE_FULLBITMAP) && bEmpty) return ENGINE_NOTHING_TO_DO;
    return YX_OK;
}

int RowEngineEnd(YorlRowEngineState *s) {
    if (!s) return YX_OK;
    if (s->bDither) {
        Y_StopDithering(&s->dither);
        if (s->dither.hPalette) DeletePalette(s->dither.hPalette);
    }
    std::free(s->pOwnSegments);
    // The unlock needs pBitmap and nLock from the state, so it comes before the state is freed.
    Y_UnlockBitmap(s->pBitmap, s->nLock);
    std::free(s);
    return YX_OK;
}

// ---- rows ---------------------------------------------------------------------

int RowEngineReadRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, int32_t *pSegments, uint32_t *puCount) {
    struct_YORL_Bitmap *b = s->pBitmap;
    if (pSegments) {
        uint32_t n = 0;
        // If the segment query fails the row is still read, but with a count of 0, so no pixel
        // counts as inside the region.
        if (RgnSegments(b, nRow, pSegments, &n) != YX_OK) n = 0;
        MakeRelative(pSegments, n, s->nAlignedLeft);
        if (puCount) *puCount = n;
    }
    Y_GetBitmapRowCol(b, pBuffer, nRow, s->nAlignedLeft, static_cast<uint32_t>(s->nBytes));
    if (s->bConvert && !SameLayout(s->nSrcBpp, s->nFormat, b->nOrder, s->uReadFlags))
        Y_ConvertBufferExt(pBuffer, s->nWidth, s->nSrcBpp, s->nFormat, b->nOrder, s->nWorkOrder, RunPalette(s),
                           nullptr, s->uReadFlags, b->nLowBit, b->nHighBit);
    return YX_OK;
}

int RowEngineReadGrayRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, int32_t *pSegments,
                         uint32_t *puCount) {
    struct_YORL_Bitmap *b = s->pBitmap;
    if (pSegments) {
        uint32_t n = 0;
        if (RgnSegments(b, nRow, pSegments, &n) != YX_OK) n = 0;
        MakeRelative(pSegments, n, s->nAlignedLeft);
        if (puCount) *puCount = n;
    }
    Y_GetBitmapRowCol(b, pBuffer, nRow, s->nAlignedLeft, static_cast<uint32_t>(s->nBytes));
    // The flags are worked out afresh because uReadFlags may ask for 16-bit gray output, while
    // this method delivers gray bytes whatever nFormat is. Such a row suits RowEngineWriteRow only
    // if nFormat is 0.
    const uint32_t uFlags = b->nOrder == ORDER_GRAY && (b->nBitsPerPixel == 12 || b->nBitsPerPixel == 16)
                                ? CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH
                                : 0;
    if (!SameLayout(s->nSrcBpp, 0, b->nOrder, uFlags))
        Y_ConvertBufferExt(pBuffer, s->nWidth, s->nSrcBpp, 0, b->nOrder, 0, RunPalette(s), nullptr, uFlags,
                           b->nLowBit, b->nHighBit);
    return YX_OK;
}

int RowEngineWriteRow(YorlRowEngineState *s, uint8_t *pBuffer, int nRow, const int32_t *pSegments,
                      uint32_t uCount) {
    struct_YORL_Bitmap *b = s->pBitmap;
    // Both branches overwrite pBuffer with the bitmap's own format, so the row must be read again
    // before further work on it. Error diffusion carries its remainders into the next row, so
    // dithered rows should be written in order.
    if (s->bDither) {
        Y_DitherLine(&s->dither, pBuffer, pBuffer);
    } else if (!SameLayout(s->nSrcBpp, s->nFormat, b->nOrder, s->uWriteFlags)) {
        Y_ConvertBufferExt(pBuffer, s->nWidth, s->nFormat, s->nSrcBpp, s->nWorkOrder, b->nOrder, nullptr, nullptr,
                           s->uWriteFlags, b->nLowBit, b->nHighBit);
    }
    if (!pSegments) {
        // Without segments from the caller, writing works only for a state begun with
        // ROWENGINE_FULLBITMAP; the uCount passed in is then replaced.
        if (!s->pOwnSegments) return YX_ERR_PARAMETER;
        if (RgnSegments(b, nRow, s->pOwnSegments, &uCount) != YX_OK) uCount = 0;
        MakeRelative(s->pOwnSegments, uCount, s->nAlignedLeft);
        pSegments = s->pOwnSegments;
    }
    Y_PutBitmapRowSegments(b, pBuffer, nRow, s->nAlignedLeft, pSegments, uCount, 1);
    // The row has already been handed to the bitmap when the callback's status comes back.
    return s->progress.Step();
}

// ---- small queries -------------------------------------------------------------

int RowEngineStartProgress(YorlRowEngineState *s, uint32_t uFirst, uint32_t uLast) {
    // Until this runs the zeroed state has no callback, and the steps taken by RowEngineWriteRow
    // report nothing.
    return s->progress.Start(uFirst, uLast, static_cast<uint32_t>(s->nRows));
}

int RowEngineStartProgressFull(YorlRowEngineState *s) { return RowEngineStartProgress(s, 0, 100); }

int RowEngineStepProgress(YorlRowEngineState *s) { return s->progress.Step(); }

int RowEngineGetRect(YorlRowEngineState *s, RECT *pRect) {
    *pRect = s->rc;
    return YX_OK;
}

uint32_t RowEngineBufferSize(YorlRowEngineState *s) { return s->uBufferSize; }

uint8_t *RowEngineAllocRow(YorlRowEngineState *s) {
    // Null when memory runs out; the caller owns the row and releases it with RowEngineFree, as
    // with the segment array below.
    return static_cast<uint8_t *>(std::calloc(1, s->uBufferSize));
}

int32_t *RowEngineAllocSegments(YorlRowEngineState *s) {
    uint32_t uMax = 0;
    if (RgnSegmentsMax(s->pBitmap, &uMax) != YX_OK || !uMax) uMax = 2;
    return static_cast<int32_t *>(std::malloc(sizeof(int32_t) * (uMax + 2)));
}

int RowEngineChannels(YorlRowEngineState *s) { return s->nFormat == 24 || s->nFormat == 48 ? 3 : 1; }

int RowEngineBitsPerChannel(YorlRowEngineState *s) { return s->nFormat == 16 || s->nFormat == 48 ? 16 : 8; }

} // namespace yx::imgproc
