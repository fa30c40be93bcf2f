// Internals shared by the flip, turn, shear, view-change and combine sources.
#pragma once

#include "kernel_internal.h"

#include <cstdint>
#include <cstring>

namespace yx::kernel {

// Quarter-wave sine table: 16384 x sin(i / 100 degrees), i = 0..9000.
extern const int32_t g_SinQuarterTable[9001];

// Sine and cosine x 16384 of an angle already reduced into 0..36000.
int32_t SinHundredths(int32_t nAngle);
int32_t CosHundredths(int32_t nAngle);

// Address of a stored row when the data can be reached in memory directly
// (one block, caller memory, locked global memory, tiles); null for
// compressed, file or unreachable data, which go through the row functions.
inline uint8_t *StoredRowPtr(struct_YORL_Bitmap *pBitmap, int nRow) {
    const uint32_t uFlags = pBitmap->uFlags;
    if (!(uFlags & BITMAP_ALLOCATED) || !(uFlags & BITMAP_INMEMORY) || (uFlags & BITMAP_COMPRESSED) ||
        !pBitmap->pData)
        return nullptr;
    if (uFlags & BITMAP_TILED) {
        auto *pTable = static_cast<TileTable *>(pBitmap->pData);
        if (!pTable->uRowsPerTile)
            return nullptr;
        const uint32_t uTile = static_cast<uint32_t>(nRow) / pTable->uRowsPerTile;
        if (uTile >= pTable->uCount)
            return nullptr;
        return pTable->Tiles()[uTile].pView +
               static_cast<size_t>(static_cast<uint32_t>(nRow) % pTable->uRowsPerTile) *
                   static_cast<uint32_t>(pBitmap->nBytesPerLine);
    }
    if ((uFlags & BITMAP_GLOBALMEMORY) && !(uFlags & BITMAP_LOCKED))
        return nullptr;
    return static_cast<uint8_t *>(pBitmap->pData) +
           static_cast<size_t>(nRow) * static_cast<uint32_t>(pBitmap->nBytesPerLine);
}

inline uint32_t RowBytes32(uint32_t nWidth, uint32_t nBitsPerPixel) {
    return static_cast<uint32_t>(RowBytes64(nWidth, nBitsPerPixel));
}

inline bool IsKernelDepth(int nBits) {
    return (nBits >= 1 && nBits <= 8) || nBits == 12 || nBits == 16 || nBits == 24 || nBits == 32 ||
           nBits == 48 || nBits == 64;
}

// One pixel of a packed depth (1-7 most significant bit first, 12 as pairs in
// three bytes) as an unsigned value.
inline uint32_t GetPackedPixel(const uint8_t *pRow, uint32_t x, int nBits) {
    if (nBits == 12) {
        const uint8_t *p = pRow + x + x / 2;
        const uint32_t w = p[0] | (static_cast<uint32_t>(p[1]) << 8);
        return (x & 1) ? (w >> 4) : (w & 0xFFF);
    }
    const uint64_t uBit = static_cast<uint64_t>(x) * nBits;
    const uint8_t *p = pRow + (uBit >> 3);
    const uint32_t nShift = static_cast<uint32_t>(uBit & 7);
    const uint32_t mask = (1u << nBits) - 1;
    if (nShift + nBits <= 8)
        return (p[0] >> (8 - nShift - nBits)) & mask;
    const uint32_t w = (static_cast<uint32_t>(p[0]) << 8) | p[1];
    return (w >> (16 - nShift - nBits)) & mask;
}

inline void SetPackedPixel(uint8_t *pRow, uint32_t x, int nBits, uint32_t v) {
    if (nBits == 12) {
        uint8_t *p = pRow + x + x / 2;
        uint32_t w = p[0] | (static_cast<uint32_t>(p[1]) << 8);
        if (x & 1)
            w = (w & 0x000F) | ((v & 0xFFF) << 4);
        else
            w = (w & 0xF000) | (v & 0xFFF);
        p[0] = static_cast<uint8_t>(w);
        p[1] = static_cast<uint8_t>(w >> 8);
        return;
    }
    const uint64_t uBit = static_cast<uint64_t>(x) * nBits;
    uint8_t *p = pRow + (uBit >> 3);
    const uint32_t nShift = static_cast<uint32_t>(uBit & 7);
    const uint32_t mask = (1u << nBits) - 1;
    v &= mask;
    if (nShift + nBits <= 8) {
        const uint32_t s = 8 - nShift - nBits;
        p[0] = static_cast<uint8_t>((p[0] & ~(mask << s)) | (v << s));
        return;
    }
    // A pixel across two bytes is written through them as one big-endian word.
    const uint32_t s = 16 - nShift - nBits;
    uint32_t w = (static_cast<uint32_t>(p[0]) << 8) | p[1];
    w = (w & ~(mask << s)) | (v << s);
    p[0] = static_cast<uint8_t>(w >> 8);
    p[1] = static_cast<uint8_t>(w);
}

// Turns part of a packed image by a quarter turn. The source has W columns
// and H rows; pSrc points at byte nByte0 of row 0 (rows nSrcStride apart),
// the byte that holds the first source column the band needs (for 12 bits
// an even column), so a caller may pass just a stripe of the rows.
// Destination rows nRow0 .. nRow0 + nRows - 1 (W rows of H columns in all)
// are written at pDst, nDstStride apart: whole bytes for 1 and 4 bits,
// pixel fields (other bits kept) for 2, 3, 5, 6, 7 and 12. bStoredClockwise: destination row j, column i
// takes source row H-1-i, column j; otherwise destination row W-1-j, column i
// takes source row i, column j.
void TurnBand(const uint8_t *pSrc, size_t nSrcStride, size_t nByte0, uint32_t nWidth, uint32_t nHeight, int nBits,
              bool bStoredClockwise, uint32_t nRow0, uint32_t nRows, uint8_t *pDst, size_t nDstStride);

// Copies nPixels pixels from column 0 of pSrc to column nDstCol of pDst at
// any bit position (packed depths), the other pixels of pDst kept.
void CopyPixelsTo(uint8_t *pDst, uint32_t nDstCol, const uint8_t *pSrc, uint32_t nSrcCol, uint32_t nPixels,
                  int nBits);

// Half turn of a bitmap in place, with progress from uFirst to uLast.
int HalfTurnBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uFirst, uint32_t uLast);

// Exchange of a bitmap's whole image data with another handle's: frees the
// caller's image (keeping palette and region, which the result shares) and
// moves the result's record into the caller's.
void ReplaceBitmapRecord(struct_YORL_Bitmap *pCaller, struct_YORL_Bitmap *pResult);

// Status callback switched off for a scope and always put back.
class SuspendStatusCallback {
public:
    SuspendStatusCallback() {
        m_pfn = Y_GetStatusCallBack(&m_pUser);
        Y_SetStatusCallBack(nullptr, nullptr);
    }
    ~SuspendStatusCallback() { Y_SetStatusCallBack(m_pfn, m_pUser); }
    SuspendStatusCallback(const SuspendStatusCallback &) = delete;
    SuspendStatusCallback &operator=(const SuspendStatusCallback &) = delete;

private:
    STATUSCALLBACK m_pfn = nullptr;
    void *m_pUser = nullptr;
};

} // namespace yx::kernel
