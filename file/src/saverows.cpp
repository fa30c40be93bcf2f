// The save-side row procedures: plug-ins pull rows already in the depth,
// order and palette they asked for.
#include "kernel_bridge.h"

#include <cstring>

namespace yx::file {
namespace {

// Lives from SaveStartRows to SaveEndRows and is handed back through the opaque state pointer.
// SaveStartRows settles the palette, the size of the work area and whether a dithering session
// runs; SaveGetRows uses all three for each row. The allocation is zero-filled, so an unset
// pointer is null and bDithering is false until StartDithering has succeeded.
struct RowState {
    YorlSaveRowState pub; // first: what plug-ins may read
    struct_YORL_Bitmap DitherSource; // the source's record, carrying the dithering session
    bool bDithering;
    uint8_t *pWork;
    uint32_t uWorkSize;
    BandedDepth *pBanded; // the source is a depth change made row by row
};

// True when the grey samples already span the full range of the depth with no lookup table, so
// rows can go out as they are. For 12 bits top is 4095: low bit 0, high bit 11 or more, minimum 0
// and maximum 4095 or more pass, while a maximum of 3000 fails and the rows get converted. The
// 64-bit shift keeps a depth of 31 or 32 from overflowing.
bool UsesWholeGrayRange(const struct_YORL_Bitmap &src, int depth) {
    const int64_t top = (int64_t{1} << depth) - 1;
    return src.nLowBit == 0 && src.nHighBit >= depth - 1 && src.nMinVal == 0 && src.nMaxVal >= top && !src.pLUT;
}

} // namespace

// On success the caller owns the file record, the state and, if asked for, the row buffer, until
// SaveEndRows. The flags written back must go to SaveGetRows unchanged, since the row path chosen
// here travels in them.
int SaveStartRows(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap **ppFileRows, int nBits, uint32_t *puFlags,
                  uint8_t **ppRowBuffer, int, FILESAVECALLBACK pfnCallback, void *, void **ppState) {
    if (!pSource || !ppFileRows || !puFlags || !ppState) return YX_ERR_PARAMETER;
    uint32_t f = *puFlags;
    const int srcBits = pSource->nBitsPerPixel;
    const bool fixed = f & SAVE_FIXED_PALETTE, optimised = f & SAVE_OPTIMIZED_PALETTE;
    // With neither or both palette flags set, the fixed palette wins. It is also forced when an
    // optimised palette is asked for at a lower depth, such as 24 to 8 bits, as no palette is
    // computed from the image here.
    if (fixed == optimised || (nBits < srcBits && optimised)) f |= SAVE_FIXED_PALETTE;

    auto *st = static_cast<RowState *>(Y_OsAllocInit(sizeof(RowState), 1));
    auto *fr = static_cast<struct_YORL_Bitmap *>(Y_OsAllocInit(sizeof(struct_YORL_Bitmap), 1));
    if (!st || !fr) {
        Y_OsFree(st);
        Y_OsFree(fr);
        return YX_ERR_NO_MEMORY;
    }
    // Frees what has been built so far, but knows nothing of a dithering session. Once that runs,
    // it must be stopped first, because its record lies inside the state freed here.
    auto fail = [&](int status) {
        if (fr->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(fr->hPalette));
        Y_OsFree(st->pWork);
        Y_OsFree(st);
        Y_OsFree(fr);
        return status;
    };
    int status = Y_InitBitmap(fr, pSource->nWidth, pSource->nHeight, nBits);
    if (status != YX_OK) return fail(status);
    fr->nXResolution = pSource->nXResolution;
    fr->nYResolution = pSource->nYResolution;
    fr->nViewPerspective = pSource->nViewPerspective;

    if (f & SAVE_ORDER_BGR) {
        fr->nOrder = ORDER_BGR;
    } else if (f & SAVE_ORDER_GRAY) {
        fr->nOrder = ORDER_GRAY;
        // Grey limits carry over only at an equal depth; the bit positions of a 12-bit source
        // would not describe a 16-bit file row.
        if (pSource->nOrder == ORDER_GRAY && srcBits == nBits) Y_CopyGrayParams(fr, pSource);
        else Y_InitGrayParams(fr);
    } else {
        fr->nOrder = ORDER_RGB;
    }

    // Grey palette goes before fixed, and the source's own palette is duplicated only if neither
    // is set. The duplicate belongs to the file record, so deleting it leaves the source's handle
    // intact.
    if (nBits <= 8) {
        HPALETTE pal = nullptr;
        if (f & SAVE_GRAY_PALETTE) pal = Y_CreateGrayPalette(nBits);
        else if (f & SAVE_FIXED_PALETTE) pal = Y_CreateFixedPalette(nBits);
        else if (srcBits <= 8 && pSource->hPalette) pal = Y_DupPalette(pSource->hPalette);
        if (pal) {
            fr->hPalette = pal;
            fr->nColors = Y_GetPaletteSize(pal);
            if (fr->nColors <= 0 || fr->nColors > 256) fr->nColors = 1 << nBits;
            Y_GetPaletteEntries(pal, 0, fr->nColors, st->pub.Palette);
            st->pub.nColors = static_cast<uint32_t>(fr->nColors);
        }
    }

    const uint64_t srcRow = RowBytes(static_cast<uint32_t>(pSource->nWidth), static_cast<uint32_t>(srcBits));
    const uint64_t fileRow = static_cast<uint64_t>(fr->nBytesPerLine);
    // Conversion happens inside one buffer, so it must hold the larger of input and output, and
    // more if the converter asks for it. For 100 pixels from 24 to 8 bits, the 300 source bytes
    // decide, not the 100 of the file row.
    uint64_t work = srcRow > fileRow ? srcRow : fileRow;
    int need = kb::CalcConvertSize(pSource->nWidth, srcBits, pSource->nWidth, nBits);
    if (need > 0 && static_cast<uint64_t>(need) > work) work = static_cast<uint64_t>(need);
    if (work > 0x7FFFFFF0u) return fail(YX_ERR_NO_MEMORY);
    st->uWorkSize = static_cast<uint32_t>(work);
    st->pWork = static_cast<uint8_t *>(Y_OsAllocInit(st->uWorkSize, 1));
    if (!st->pWork) return fail(YX_ERR_NO_MEMORY);

    // Dithering covers palette targets that lose depth or must use the fixed palette, even at
    // equal depth. A grey palette goes through the converter instead.
    if (nBits <= 8 && (nBits < srcBits || (f & SAVE_FIXED_PALETTE)) && !(f & SAVE_GRAY_PALETTE)) {
        if (!kb::HasDithering()) return fail(YX_ERR_NOT_AVAILABLE);
        // The session hangs on a copy of the record, so the caller's bitmap keeps its own session
        // and region. The copy still shares the source's pixel data, which must outlive it.
        st->DitherSource = *pSource;
        st->DitherSource.pDitherSession = nullptr;
        st->DitherSource.pRgn = nullptr;
        status = kb::StartDithering(&st->DitherSource, st->pub.Palette, st->pub.nColors ? st->pub.nColors : 2);
        if (status != YX_OK) return fail(status);
        st->bDithering = true;
        f |= SAVE_ROWS_DITHERED;
    } else if (nBits != srcBits || (nBits > 8 && fr->nOrder != pSource->nOrder)) {
        f |= SAVE_ROWS_CONVERTED;
    } else if ((f & SAVE_ORDER_GRAY) && !(f & SAVE_KEEP_GRAY) && !UsesWholeGrayRange(*pSource, nBits)) {
        f |= SAVE_ROWS_CONVERTED;
    }
    // SaveGetRows calls the converter for either of these flags, so its absence is reported before
    // the first row is pulled.
    if ((f & (SAVE_ROWS_CONVERTED | SAVE_GRAY_PALETTE)) && !kb::HasConversion()) {
        if (st->bDithering) kb::StopDithering(&st->DitherSource);
        return fail(YX_ERR_NOT_AVAILABLE);
    }
    kb::CopyPlaybackParms(fr, pSource);
    // The lookup compares addresses: pSource must be the very view made by StartBandedDepth, not a
    // copy of it. With a callback the rows come from there.
    st->pBanded = pfnCallback ? nullptr : FindBandedDepth(pSource);

    // Holds at least one file row. A caller pulling several rows at once needs room for nRows
    // times the file record's nBytesPerLine.
    if (ppRowBuffer) {
        *ppRowBuffer = static_cast<uint8_t *>(Y_OsAllocInit(st->uWorkSize, 1));
        if (!*ppRowBuffer) {
            if (st->bDithering) kb::StopDithering(&st->DitherSource);
            return fail(YX_ERR_NO_MEMORY);
        }
    }
    *ppFileRows = fr;
    *ppState = st;
    *puFlags = f;
    return YX_OK;
}

// Each row is fetched into the work area, then converted, dithered or copied into its place in
// pBuffer, file rows lying back to back. Zero rows is valid and touches nothing.
int SaveGetRows(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pFileRows, uint8_t *pBuffer, int nFirstRow,
                int nRows, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData, void *pState) {
    auto *st = static_cast<RowState *>(pState);
    if (!pSource || !pFileRows || !pBuffer || !st || nRows < 0) return YX_ERR_PARAMETER;
    // Adding in 64 bits keeps a huge nRows from wrapping past the check. At height 100, rows 90 to
    // 99 pass, and an eleventh is refused.
    if (nFirstRow < 0 || static_cast<int64_t>(nFirstRow) + nRows > pSource->nHeight) return YX_ERR_PARAMETER;
    const uint32_t srcRow = static_cast<uint32_t>(
        RowBytes(static_cast<uint32_t>(pSource->nWidth), static_cast<uint32_t>(pSource->nBitsPerPixel)));
    const size_t fileRow = static_cast<size_t>(pFileRows->nBytesPerLine);
    RGBQUAD srcPalette[256] = {};
    const RGBQUAD *srcPal = nullptr;
    if (uFlags & (SAVE_ROWS_CONVERTED | SAVE_GRAY_PALETTE)) {
        if (pSource->nBitsPerPixel <= 8 && pSource->hPalette) {
            Y_GetPaletteEntries(pSource->hPalette, 0, 1 << pSource->nBitsPerPixel, srcPalette);
            srcPal = srcPalette;
        } else if (pSource->nOrder == ORDER_GRAY && pSource->pLUT && (pSource->uFlags & BITMAP_USELUT)) {
            srcPal = pSource->pLUT;
        }
    }
    // where the work area is one file row, the file row is the work area
    const bool inPlace = !(uFlags & SAVE_ROWS_DITHERED) && st->uWorkSize == fileRow;
    for (int i = 0; i < nRows; ++i) {
        const int row = nFirstRow + i;
        uint8_t *out = pBuffer + static_cast<size_t>(i) * fileRow;
        uint8_t *work = inPlace ? out : st->pWork;
        // the source fills its row; what lies past it starts as zeros
        if (st->uWorkSize > srcRow) std::memset(work + srcRow, 0, st->uWorkSize - srcRow);
        if (pfnCallback) {
            int status = pfnCallback(pSource, work, static_cast<uint32_t>(row), 1, pUserData);
            if (status != YX_OK) return status;
        } else if (st->pBanded) {
            int status = BandedRow(st->pBanded, work, row);
            if (status != YX_OK) return status;
        } else if (Y_GetBitmapRow(pSource, work, row, srcRow) < static_cast<int>(srcRow)) {
            return 0;
        }
        if (uFlags & (SAVE_GRAY_PALETTE | SAVE_ROWS_CONVERTED)) {
            uint32_t cf = 0;
            // Deep grey needs its bit window only when that is narrower than the sample: 16 bits
            // with high bit 11 sets the low/high flag, high bit 15 or a negative one with low bit
            // 0 does not.
            if (pSource->nOrder == ORDER_GRAY && pSource->nBitsPerPixel > 8) {
                cf |= CONVERT_SRC_GRAY;
                if (pSource->nLowBit > 0 ||
                    (pSource->nHighBit >= 0 && pSource->nHighBit != pSource->nBitsPerPixel - 1))
                    cf |= CONVERT_SRC_LOWHIGH;
            }
            if (pFileRows->nOrder == ORDER_GRAY && pFileRows->nBitsPerPixel > 8) cf |= CONVERT_DST_GRAY;
            int status = kb::ConvertBufferExt(work, pSource->nWidth, pSource->nBitsPerPixel,
                                              pFileRows->nBitsPerPixel, pSource->nOrder, pFileRows->nOrder, srcPal,
                                              st->pub.Palette, cf, pSource->nLowBit, pSource->nHighBit);
            if (status != YX_OK) return status;
            if (!inPlace) std::memcpy(out, work, fileRow);
        } else if (uFlags & SAVE_ROWS_DITHERED) {
            // Writes straight to out from the separate work area, which is why dithered rows are
            // kept from working in place.
            int status = kb::DitherLine(&st->DitherSource, work, out);
            if (status != YX_OK) return status;
        } else if (!inPlace) {
            std::memcpy(out, work, fileRow);
        }
    }
    return YX_OK;
}

// Each part is optional and its pointer is cleared after freeing, so a second call finds nothing
// left to free. The session is stopped before the state that contains it goes.
int SaveEndRows(struct_YORL_Bitmap *, struct_YORL_Bitmap **ppFileRows, uint32_t *puFlags, uint8_t **ppRowBuffer,
                void **ppState) {
    if (ppState && *ppState) {
        auto *st = static_cast<RowState *>(*ppState);
        if (st->bDithering) kb::StopDithering(&st->DitherSource);
        Y_OsFree(st->pWork);
        Y_OsFree(st);
        *ppState = nullptr;
    }
    if (ppFileRows && *ppFileRows) {
        struct_YORL_Bitmap *fr = *ppFileRows;
        if (fr->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(fr->hPalette));
        if (fr->pLUT) Y_OsFree(fr->pLUT);
        Y_OsFree(fr);
        *ppFileRows = nullptr;
    }
    if (ppRowBuffer && *ppRowBuffer) {
        Y_OsFree(*ppRowBuffer);
        *ppRowBuffer = nullptr;
    }
    // Keeps the low eight bits and drops the rest: 0x1234 becomes 0x34.
    if (puFlags) *puFlags &= 0xFFu;
    return YX_OK;
}

} // namespace yx::file
