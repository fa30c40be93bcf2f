// Creating bitmaps with their palette, copying image data and whole bitmaps,
// copying and cropping rectangles, and switching 1-bit storage forms.
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Creates bitmaps and moves pixels between them. Y_CopyBitmap, Y_IntDupExpandedBitmap and
// Y_ToggleBitmapCompression each duplicate the source's description first, let Y_CopyBitmapData
// fill the new bitmap, and free it if that fails. Y_CopyBitmapRect copies row pieces itself,
// shifting bits where the column offsets differ, and can put the result in place of its source;
// Y_TrimBitmap clips a rectangle and uses that path. Both bitmaps stay locked while their rows
// move.
inline bool IsAllocated(const struct_YORL_Bitmap *p) { return p && (p->uFlags & BITMAP_ALLOCATED); }

// Bit offset of column c inside the byte that holds it.
int ColumnBitOffset(int nBits, int c) {
    // The product is 64-bit because a large column times the depth can exceed an int. Column 3 at
    // 4 bits starts at bit 12, so the offset is 4.
    if (nBits < 8)
        return static_cast<int>((static_cast<int64_t>(c) * nBits) % 8);
    // Two 12-bit pixels share three bytes, so an odd column starts in the middle of a byte.
    if (nBits == 12)
        return 4 * (c % 2);
    return 0;
}

// Moves a most-significant-bit-first stream of n bytes towards its start by
// k bits (k > 0) or towards its end by -k bits; zeros enter.
void ShiftMsbStream(uint8_t *p, size_t n, int k) {
    if (k > 0) {
        // Runs forward because p[i + 1] must still hold its old value. With k = 4, bytes 12 34
        // (hex) become 23 40. k must stay below 8.
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(p[i] << k | (i + 1 < n ? p[i + 1] >> (8 - k) : 0));
    } else if (k < 0) {
        k = -k;
        // Runs backward so that p[i - 1] is still unshifted. With k = -4, bytes 12 34 (hex) become
        // 01 23. The decrement inside the test lets the unsigned counter stop at 0.
        for (size_t i = n; i-- > 0;)
            p[i] = static_cast<uint8_t>(p[i] >> k | (i > 0 ? p[i - 1] << (8 - k) : 0));
    }
}

// The same for a little-endian stream of 12-bit values (by four bits).
void ShiftLeStream(uint8_t *p, size_t n, int k) {
    if (k > 0) {
        // Earlier pixels sit in the lower bits here, so moving to the start is a right shift: with
        // k = 4, bytes 12 34 (hex) become 41 03.
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(p[i] >> k | (i + 1 < n ? p[i + 1] << (8 - k) : 0));
    } else if (k < 0) {
        k = -k;
        for (size_t i = n; i-- > 0;)
            p[i] = static_cast<uint8_t>(p[i] << k | (i > 0 ? p[i - 1] >> (8 - k) : 0));
    }
}

} // namespace

YX_API int Y_CreateBitmap(struct_YORL_Bitmap *pBitmap, int nMemoryKind, int nWidth, int nHeight, int nBitsPerPixel,
                          int nOrder, const RGBQUAD *pPalette, int nViewPerspective, void *pData,
                          uint32_t uDataSize) try {
    if (!pBitmap)
        return YX_ERR_PARAMETER;
    // Depth 0 is stored as 8 bits; the original argument is tested again below to give it a gray
    // palette.
    int status = Y_InitBitmap(pBitmap, nWidth, nHeight, nBitsPerPixel ? nBitsPerPixel : 8);
    if (status != YX_OK)
        return status;
    status = Y_AllocateBitmap(pBitmap, nMemoryKind);
    if (status != YX_OK)
        return status;
    // Only depths above 8 take nOrder; the others get a palette: gray, the caller's colours or the
    // fixed one.
    if (pBitmap->nBitsPerPixel > 8)
        pBitmap->nOrder = nOrder;
    else if (nBitsPerPixel == 0)
        pBitmap->hPalette = Y_CreateGrayPalette(8);
    else if (pPalette)
        pBitmap->hPalette = Y_CreatePalette(pPalette, pBitmap->nColors);
    else
        Y_CreateBitmapFixedPalette(pBitmap);
    if (pBitmap->nBitsPerPixel <= 8 && !pBitmap->hPalette) {
        // the palette's memory could not be had
        Y_FreeBitmap(pBitmap);
        return YX_ERR_NO_MEMORY;
    }
    pBitmap->nViewPerspective = nViewPerspective;
    // pData is ignored for every other memory kind.
    if (nMemoryKind == ALLOC_CALLERMEMORY && pData) {
        if (Y_SetBitmapDataPointer(pBitmap, pData, uDataSize) != YX_OK)
            return YX_ERR_PARAMETER;
    }
    return YX_OK;
} YX_CATCH(-1)

namespace {
// Both bitmaps one plain block in memory with lines of one length, each
// holding the rows to copy, apart from each other.
bool OneBlockOfSameRows(const struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc, int nRows) {
    const uint32_t kinds = BITMAP_INMEMORY | BITMAP_COMPRESSED | BITMAP_TILED;
    // Requires the in-memory flag set and the compressed and tiled flags clear in both, since a
    // flat copy needs rows at fixed distances.
    if ((pDst->uFlags & kinds) != BITMAP_INMEMORY || (pSrc->uFlags & kinds) != BITMAP_INMEMORY) return false;
    if (!pDst->pData || !pSrc->pData || pDst->nBytesPerLine != pSrc->nBytesPerLine || pSrc->nBytesPerLine <= 0)
        return false;
    // Multiplied in 64 bits so that a large image cannot wrap round and pass the size checks.
    const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(nRows)) * static_cast<uint32_t>(pSrc->nBytesPerLine);
    if (nRows <= 0 || bytes > pDst->uDataSize || bytes > pSrc->uDataSize) return false;
    // blocks that overlap (caller memory) keep the row by row copy
    const auto d = reinterpret_cast<uintptr_t>(pDst->pData), sp = reinterpret_cast<uintptr_t>(pSrc->pData);
    // Blocks that merely touch are accepted, as memcpy forbids only shared bytes.
    return d + bytes <= sp || sp + bytes <= d;
}
} // namespace

YX_API int Y_CopyBitmapData(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc) try {
    if (!IsAllocated(pDst) || !IsAllocated(pSrc))
        return YX_ERR_BITMAP;
    if (pDst == pSrc)
        return YX_OK;
    // Only rows present in both are copied; further rows of a taller target keep their content.
    const int nRows = std::min(pSrc->nHeight, pDst->nHeight);
    int result = YX_OK;
    const int lockDst = Y_LockBitmap(pDst);
    const int lockSrc = Y_LockBitmap(pSrc);
    if ((pDst->uFlags & BITMAP_COMPRESSED) && (pSrc->uFlags & BITMAP_COMPRESSED)) {
        // Run lists move as they are; a stored list may carry two extra empty
        // runs, so it takes up to the row scratch size of width * 2 + 8.
        const size_t size = static_cast<size_t>(std::max(pSrc->nWidth, pDst->nWidth)) * 2 + 8;
        std::unique_ptr<uint8_t[]> runs(new (std::nothrow) uint8_t[size]);
        if (!runs) {
            result = YX_ERR_NO_MEMORY;
        } else {
            for (int r = 0; r < nRows; ++r) {
                Y_GetBitmapRowCompressed(pSrc, nullptr, runs.get(), static_cast<uint32_t>(r), 1);
                const int status = Y_PutBitmapRowCompressed(pDst, nullptr, runs.get(), static_cast<uint32_t>(r), 1);
                if (status <= 0) {
                    result = status;
                    break;
                }
            }
        }
    } else if (OneBlockOfSameRows(pDst, pSrc, nRows)) {
        // row r lies at r lines in both blocks: one copy moves them all
        std::memcpy(pDst->pData, pSrc->pData, static_cast<size_t>(nRows) * static_cast<uint32_t>(pSrc->nBytesPerLine));
        // both row caches end on the last row, as a row by row copy leaves them
        for (struct_YORL_Bitmap *b : {pDst, pSrc}) {
            b->nCachedRow = nRows - 1;
            b->nCachedRowOffset =
                static_cast<int32_t>(static_cast<uint32_t>(nRows - 1) * static_cast<uint32_t>(b->nBytesPerLine));
        }
    } else {
        // The shorter line limits the copy, so neither the source row nor the target row is
        // overrun, and the buffer of one source line is large enough.
        const uint32_t bytes = static_cast<uint32_t>(std::min(pSrc->nBytesPerLine, pDst->nBytesPerLine));
        std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[std::max(pSrc->nBytesPerLine, 1)]);
        if (!row) {
            result = YX_ERR_NO_MEMORY;
        } else {
            for (int r = 0; r < nRows; ++r) {
                Y_GetBitmapRow(pSrc, row.get(), r, bytes);
                Y_PutBitmapRow(pDst, row.get(), r, bytes);
            }
        }
    }
    // Each unlock gets back the value its own lock returned, so the two must not be mixed up.
    Y_UnlockBitmap(pSrc, lockSrc);
    Y_UnlockBitmap(pDst, lockDst);
    return result;
} YX_CATCH(-1)

YX_API int Y_CopyBitmap(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc) try {
    if (!pDst || !IsAllocated(pSrc))
        return YX_ERR_PARAMETER;
    if (pDst == pSrc)
        return YX_OK;
    int status = Y_DupBitmapNewDim(pDst, pSrc, pSrc->nWidth, pSrc->nHeight, pSrc->nBitsPerPixel, 7);
    if (status != YX_OK)
        return status;
    status = Y_CopyBitmapData(pDst, pSrc);
    // The duplicate was made by this call, so it is released here and not left half filled.
    if (status != YX_OK)
        Y_FreeBitmap(pDst);
    return status;
} YX_CATCH(-1)

YX_API int Y_CopyBitmapRect(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc, int nCol, int nRow, int nWidth,
                            int nHeight) try {
    if (!IsAllocated(pSrc))
        return YX_ERR_PARAMETER;
    // A rectangle without pixels makes no bitmap.
    if (nWidth < 1 || nHeight < 1)
        return YX_ERR_PARAMETER;
    // With no separate target the result is built in temp and takes over pSrc only at the end, so
    // a failure before that leaves the source's pixels alone.
    const bool inPlace = !pDst || pDst == pSrc;
    struct_YORL_Bitmap temp;
    struct_YORL_Bitmap *pOut = inPlace ? &temp : pDst;
    int status = Y_DupBitmapNewDim(pOut, pSrc, nWidth, nHeight, pSrc->nBitsPerPixel, 7);
    if (status != YX_OK)
        return status;

    const YorlDispatchTable &table = yx::kernel::DisTable();
    if (table.pfnCopyRgnOffset) {
        // The region entry replaces the pointer without freeing it: drop the
        // copy the duplication made first.
        if (pOut->pRgn) {
            Y_DeleteYorlRgn(pOut->pRgn);
            pOut->pRgn = nullptr;
        }
        // The negated origin moves the region into the rectangle's coordinates.
        status = table.pfnCopyRgnOffset(pOut, pSrc, -nCol, -nRow);
        if (status != YX_OK) {
            // Cleared first so that Y_FreeBitmap does not meet a region pointer from the failed
            // call.
            pOut->pRgn = nullptr;
            Y_FreeBitmap(pOut);
            return status;
        }
    }

    // Clips the rectangle to the source. The sums are 64-bit because nCol + nWidth may exceed an
    // int.
    const int64_t x0 = std::max(nCol, 0), y0 = std::max(nRow, 0);
    const int64_t w = std::min<int64_t>(static_cast<int64_t>(nCol) + nWidth, pSrc->nWidth) - x0;
    const int64_t h = std::min<int64_t>(static_cast<int64_t>(nRow) + nHeight, pSrc->nHeight) - y0;
    // Nothing overlaps: a separate target is kept as created, while in place the temporary is
    // dropped and the source stays as it was. Both count as success.
    if (w <= 0 || h <= 0) {
        if (inPlace)
            Y_FreeBitmap(pOut);
        return YX_OK;
    }
    // Where the rectangle starts before the source, the target keeps a margin: nCol = -10 gives x0
    // = 0 and dx = 10.
    const int dx = static_cast<int>(x0 - nCol), dy = static_cast<int>(y0 - nRow);
    const int bits = pSrc->nBitsPerPixel;
    const int s = ColumnBitOffset(bits, static_cast<int>(x0));
    const int d = ColumnBitOffset(bits, dx);
    // Bytes touched, including the partly used first and last. For 1-bit pixels with x0 = 5, dx =
    // 0 and w = 12, the source spans (5 + 12 + 7) / 8 = 3 bytes and the target 2.
    const size_t srcSpan = static_cast<size_t>((s + static_cast<int64_t>(bits) * w + 7) / 8);
    const size_t dstSpan = static_cast<size_t>((d + static_cast<int64_t>(bits) * w + 7) / 8);
    // The shift works inside one buffer, so it must hold the longer of the two spans.
    const size_t size = std::max(srcSpan, dstSpan);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[size]);
    if (!buf) {
        Y_FreeBitmap(pOut);
        return YX_ERR_NO_MEMORY;
    }
    const int64_t usedBits = d + static_cast<int64_t>(bits) * w;
    // Bits used in the last target byte, 0 when it is full. Ten 1-bit pixels from offset 0 leave
    // 2, and the mask 0xC0 keeps them; 12-bit pixels keep the low bits instead.
    const int tailBits = static_cast<int>(usedBits % 8);

    const int lockOut = Y_LockBitmap(pOut);
    const int lockSrc = Y_LockBitmap(pSrc);
    for (int64_t i = 0; i < h; ++i) {
        // Cleared for each row, since the read may fill less than the buffer and the shift would
        // draw in leftovers of the row before.
        std::memset(buf.get(), 0, size);
        Y_GetBitmapRowCol(pSrc, buf.get(), static_cast<int>(y0 + i), static_cast<int>(x0),
                          static_cast<uint32_t>(srcSpan));
        // A positive s - d moves pixels towards the start. A left margin implies x0 = 0 and so s =
        // 0; the shift then goes the other way and brings zeros into the margin bits.
        if (bits == 12)
            ShiftLeStream(buf.get(), size, s - d);
        else if (bits < 8)
            ShiftMsbStream(buf.get(), size, s - d);
        // Bits past the rectangle in the last byte belong to blank pixels.
        if (tailBits && bits < 8)
            buf[dstSpan - 1] &= static_cast<uint8_t>(0xFF << (8 - tailBits));
        else if (tailBits && bits == 12)
            buf[dstSpan - 1] &= static_cast<uint8_t>((1u << tailBits) - 1);
        Y_PutBitmapRowCol(pOut, buf.get(), static_cast<int>(dy + i), dx, static_cast<uint32_t>(dstSpan));
    }
    Y_UnlockBitmap(pSrc, lockSrc);
    Y_UnlockBitmap(pOut, lockOut);

    if (inPlace) {
        // The old contents go before the new structure is copied over them. From then on pSrc owns
        // what temp held, so temp must not be freed as well.
        Y_FreeBitmap(pSrc);
        std::memcpy(pSrc, &temp, sizeof(temp));
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_TrimBitmap(struct_YORL_Bitmap *pBitmap, int nCol, int nRow, int nWidth, int nHeight) try {
    if (!IsAllocated(pBitmap))
        return YX_ERR_PARAMETER;
    const int64_t x0 = std::max(nCol, 0), y0 = std::max(nRow, 0);
    const int64_t w = std::min<int64_t>(static_cast<int64_t>(nCol) + nWidth, pBitmap->nWidth) - x0;
    const int64_t h = std::min<int64_t>(static_cast<int64_t>(nRow) + nHeight, pBitmap->nHeight) - y0;
    // Clipping first means no blank margin is added. A rectangle wholly outside becomes 0 wide or
    // high, which Y_CopyBitmapRect rejects with a parameter error.
    return Y_CopyBitmapRect(nullptr, pBitmap, static_cast<int>(x0), static_cast<int>(y0),
                            static_cast<int>(std::max<int64_t>(w, 0)), static_cast<int>(std::max<int64_t>(h, 0)));
} YX_CATCH(-1)

YX_API int Y_IntDupExpandedBitmap(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc) try {
    if (!pBitmapDst || !IsAllocated(pBitmapSrc))
        return YX_ERR_BITMAP;
    // Flipping the flag makes the duplicate take the other storage form. It must be flipped back
    // before the pixels are copied, or the source rows would be read in the wrong form.
    pBitmapSrc->uFlags ^= BITMAP_COMPRESSED;
    int status = Y_DupBitmapNewDim(pBitmapDst, pBitmapSrc, pBitmapSrc->nWidth, pBitmapSrc->nHeight,
                                   pBitmapSrc->nBitsPerPixel, 1);
    pBitmapSrc->uFlags ^= BITMAP_COMPRESSED;
    if (status == YX_OK) {
        status = Y_CopyBitmapData(pBitmapDst, pBitmapSrc);
        if (status != YX_OK)
            Y_FreeImage(pBitmapDst, 0);
    }
    return status;
} YX_CATCH(-1)

YX_API int Y_ToggleBitmapCompression(struct_YORL_Bitmap *pBitmap) try {
    if (!IsAllocated(pBitmap) || pBitmap->nBitsPerPixel != 1)
        return YX_ERR_BITMAP;
    struct_YORL_Bitmap copy;
    pBitmap->uFlags ^= BITMAP_COMPRESSED;
    int status = Y_DupBitmapNewDim(&copy, pBitmap, pBitmap->nWidth, pBitmap->nHeight, 1, 1);
    pBitmap->uFlags ^= BITMAP_COMPRESSED;
    if (status != YX_OK)
        return status;
    status = Y_CopyBitmapData(&copy, pBitmap);
    if (status != YX_OK) {
        Y_FreeImage(&copy, 0);
        return status;
    }
    // The old image is released only once the copy is complete, so every earlier failure leaves
    // the bitmap usable in its old form.
    Y_FreeImage(pBitmap, 0);
    std::memcpy(pBitmap, &copy, sizeof(copy));
    if (pBitmap->uFlags & BITMAP_COMPRESSED)
        Y_TrimBitmapHeap(pBitmap);
    return YX_OK;
} YX_CATCH(-1)
