// Gray window parameters of deep gray bitmaps and the gray fields of the
// bitmap record: compute, reset, copy.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::kernel {

// Works out which bits of a deep gray pixel carry the value, and manages the matching fields of
// the bitmap record. The window is a bit count, mask and shift derived from a low and a high bit,
// where a negative bound means the end of the pixel. Resetting makes the window span the full
// depth and drops the lookup table, while copying gives the destination a table of its own.
GrayWindow GetGrayWindow(int nBitsPerPixel, int nMaxBits, int nLowBit, int nHighBit) {
    const int64_t low = nLowBit < 0 ? 0 : nLowBit;
    const int64_t high = nHighBit < 0 ? int64_t{nBitsPerPixel} - 1 : nHighBit;
    // Computed in 64 bits, so extreme bounds can't overflow; crossed bounds give a count of 0 or
    // less and an empty mask.
    int64_t n = high - low + 1;
    if (n > nMaxBits)
        n = nMaxBits;
    GrayWindow w;
    w.nBits = static_cast<int>(n < INT32_MIN ? INT32_MIN : n);
    w.uMask = n <= 0 ? 0u : n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    // A window that is too wide loses its low bits, not its high ones: bits 0-11 with a maximum of
    // 8 give shift 4 and mask 255.
    const int64_t shift = high - n + 1;
    w.nShift = static_cast<int>(shift > INT32_MAX ? INT32_MAX : shift < INT32_MIN ? INT32_MIN : shift);
    return w;
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API void Y_GetGrayParams(int nBitsPerPixel, int nMaxBits, int nLowBit, int nHighBit, int *pnBits,
                            uint32_t *puMask, int *pnShift) try {
    const GrayWindow w = GetGrayWindow(nBitsPerPixel, nMaxBits, nLowBit, nHighBit);
    if (pnBits)
        *pnBits = w.nBits;
    if (puMask)
        *puMask = w.uMask;
    if (pnShift)
        *pnShift = w.nShift;
} YX_CATCH()

YX_API void Y_InitGrayParams(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap)
        return;
    const int depth = pBitmap->nBitsPerPixel;
    pBitmap->nLowBit = 0;
    pBitmap->nDataLowBit = 0;
    pBitmap->nMinVal = 0;
    pBitmap->nHighBit = depth - 1;
    pBitmap->nDataHighBit = depth - 1;
    // 2^depth - 1 in the record's 32 bits (all ones from 32 bits up).
    pBitmap->nMaxVal = depth <= 0 ? 0 : depth >= 32 ? -1 : static_cast<int32_t>((uint32_t{1} << depth) - 1u);
    if (pBitmap->pLUT)
        Y_OsFree(pBitmap->pLUT);
    pBitmap->pLUT = nullptr;
    pBitmap->nLUTLength = 0;
} YX_CATCH()

YX_API int Y_CopyGrayParams(struct_YORL_Bitmap *pBitmapDst, const struct_YORL_Bitmap *pBitmapSrc) try {
    if (!pBitmapDst || !pBitmapSrc)
        return YX_ERR_BITMAP;
    pBitmapDst->nDataLowBit = pBitmapSrc->nDataLowBit;
    pBitmapDst->nDataHighBit = pBitmapSrc->nDataHighBit;
    pBitmapDst->nLowBit = pBitmapSrc->nLowBit;
    pBitmapDst->nHighBit = pBitmapSrc->nHighBit;
    pBitmapDst->nMinVal = pBitmapSrc->nMinVal;
    pBitmapDst->nMaxVal = pBitmapSrc->nMaxVal;
    // Only the table flag is taken over; the destination's other flags stay.
    pBitmapDst->uFlags = (pBitmapDst->uFlags & ~BITMAP_USELUT) | (pBitmapSrc->uFlags & BITMAP_USELUT);
    pBitmapDst->pLUT = nullptr;
    pBitmapDst->nLUTLength = 0;
    if (pBitmapSrc->pLUT && pBitmapSrc->nLUTLength > 0) {
        const uint64_t bytes = uint64_t(pBitmapSrc->nLUTLength) * sizeof(RGBQUAD);
        // The allocator takes a 32-bit size, so a larger table is treated as out of memory. The
        // destination then has the copied fields but no table.
        void *p = bytes <= 0xFFFFFFFFu ? Y_OsAlloc(static_cast<uint32_t>(bytes)) : nullptr;
        if (!p)
            return YX_ERR_NO_MEMORY;
        std::memcpy(p, pBitmapSrc->pLUT, bytes);
        pBitmapDst->pLUT = static_cast<RGBQUAD *>(p);
        pBitmapDst->nLUTLength = pBitmapSrc->nLUTLength;
    }
    return YX_OK;
} YX_CATCH(-1)
