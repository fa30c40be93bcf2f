// Row access for every storage form: whole rows and row parts, the bytes of
// one pixel, and region-masked writes through a segment list.
//
// Rows, columns and lengths are checked against the image before any byte is
// moved: a range outside the stored rows is refused with -11 rather than
// reaching memory beyond the data.
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace yx::kernel {
namespace {

enum class Dir { kRead, kWrite };

uint64_t ImageBytes(const struct_YORL_Bitmap *pBitmap) {
    return static_cast<uint64_t>(static_cast<uint32_t>(pBitmap->nBytesPerLine)) *
           static_cast<uint32_t>(pBitmap->nHeight);
}

// Offset of a row through the record's row cache; sequential access costs an
// addition. The cache is committed by the caller once the access is sure.
inline uint32_t CachedOffset(const struct_YORL_Bitmap *pBitmap, int nRow) {
    const uint32_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint32_t uCached = static_cast<uint32_t>(pBitmap->nCachedRowOffset);
    const int64_t nCachedRow = pBitmap->nCachedRow;
    if (nRow == nCachedRow + 1) return uCached + uLine;
    if (nRow == nCachedRow - 1) return uCached - uLine;
    return static_cast<uint32_t>(nRow) * uLine;
}

inline void CommitCache(struct_YORL_Bitmap *pBitmap, int nRow, uint32_t uOffset) {
    pBitmap->nCachedRow = nRow;
    pBitmap->nCachedRowOffset = static_cast<int32_t>(uOffset);
}

// Bytes the in-memory forms may address: the image, and never more than the block.
inline uint64_t BlockLimit(const struct_YORL_Bitmap *pBitmap) {
    return std::min<uint64_t>(ImageBytes(pBitmap), pBitmap->uDataSize);
}

// ---- tiles ------------------------------------------------------------------

// From byte uCol of row nRow on; the caller checked that the image holds it.
template <Dir D>
void TileCopy(const TileTable *pTable, uint64_t uLine, uint32_t nRow, uint32_t uCol, uint8_t *pBuffer,
              uint64_t uBytes) {
    const uint64_t uStride = static_cast<uint64_t>(pTable->uRowsPerTile) * uLine;
    const TileEntry *pTiles = pTable->Tiles() + nRow / pTable->uRowsPerTile;
    uint64_t uOffset = (nRow % pTable->uRowsPerTile) * uLine + uCol;
    while (uBytes) {
        // Every tile but the last is uStride bytes long.
        const uint64_t n = std::min(uBytes, uStride - uOffset);
        uint8_t *pTile = pTiles->pView + uOffset;
        if constexpr (D == Dir::kRead) std::memcpy(pBuffer, pTile, n);
        else std::memcpy(pTile, pBuffer, n);
        pBuffer += n;
        uBytes -= n;
        ++pTiles;
        uOffset = 0;
    }
}

const TileTable *TilesOf(const struct_YORL_Bitmap *pBitmap) {
    const auto *pTable = static_cast<const TileTable *>(pBitmap->pData);
    if (!pTable || pTable->uRowsPerTile == 0 || pTable->uCount == 0) return nullptr;
    // A table that does not cover the image is not used.
    if (static_cast<uint64_t>(pTable->uCount) * pTable->uRowsPerTile < static_cast<uint32_t>(pBitmap->nHeight))
        return nullptr;
    return pTable;
}

// ---- file storage ---------------------------------------------------------

YFILE FileOf(const struct_YORL_Bitmap *pBitmap) { return reinterpret_cast<YFILE>(pBitmap->hData); }

int FileSeek(const struct_YORL_Bitmap *pBitmap, uint64_t uOffset) {
    if (uOffset > INT32_MAX) return YX_ERR_SEEK;
    const int32_t nAt = Y_OsSeek(FileOf(pBitmap), static_cast<int32_t>(uOffset), 0);
    return nAt == static_cast<int32_t>(uOffset) ? YX_OK : YX_ERR_SEEK;
}

int FileRead(const struct_YORL_Bitmap *pBitmap, uint64_t uOffset, void *pBuffer, uint32_t uBytes) {
    const int nSeek = FileSeek(pBitmap, uOffset);
    if (nSeek != YX_OK) return nSeek;
    const int n = Y_OsRead(FileOf(pBitmap), pBuffer, uBytes);
    return n < 0 ? YX_ERR_READ : n;
}

int FileWrite(const struct_YORL_Bitmap *pBitmap, uint64_t uOffset, const void *pBuffer, uint32_t uBytes) {
    const int nSeek = FileSeek(pBitmap, uOffset);
    if (nSeek != YX_OK) return nSeek;
    const int n = Y_OsWrite(FileOf(pBitmap), pBuffer, uBytes);
    return n < 0 ? YX_ERR_WRITE : n;
}

// ---- compressed storage ---------------------------------------------------

int CheckCompressed(const struct_YORL_Bitmap *pBitmap, int nRow, int nCol) {
    if (!pBitmap->pData) return YX_ERR_NO_MEMORY;
    if (nCol < 0 || nCol >= pBitmap->nWidth) return YX_ERR_PARAMETER;
    if (nRow < 0 || nRow >= pBitmap->nHeight) return YX_ERR_RANGE;
    return YX_OK;
}

// ---- whole rows and row parts -----------------------------------------------

// Every form but the plain block: compressed runs, tiles, file, none.
template <Dir D>
__attribute__((noinline)) int RowTransferOther(struct_YORL_Bitmap *pBitmap, uint8_t *pBytes, int nRow, int nCol,
                                               uint32_t uBytes) {
    const uint32_t f = pBitmap->uFlags;
    if (f & BITMAP_COMPRESSED) {
        const int nCheck = CheckCompressed(pBitmap, nRow, nCol);
        if (nCheck != YX_OK) return nCheck;
        if constexpr (D == Dir::kRead) return CompressedReadBits(pBitmap, pBytes, nRow, nCol, uBytes);
        else return CompressedWriteBits(pBitmap, pBytes, nRow, nCol, uBytes);
    }
    if (nRow < 0 || nRow >= pBitmap->nHeight || nCol < 0 || nCol >= pBitmap->nWidth) return YX_ERR_RANGE;
    const uint32_t uCol = ColumnByteOffset(pBitmap->nBitsPerPixel, static_cast<uint32_t>(nCol));
    if (f & BITMAP_TILED) {
        const TileTable *pTable = TilesOf(pBitmap);
        if (!pTable) return YX_ERR_NO_MEMORY;
        const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
        const uint64_t uStart = static_cast<uint64_t>(static_cast<uint32_t>(nRow)) * uLine + uCol;
        if (uStart + uBytes > ImageBytes(pBitmap)) return YX_ERR_RANGE;
        TileCopy<D>(pTable, uLine, static_cast<uint32_t>(nRow), uCol, pBytes, uBytes);
        return static_cast<int>(uBytes);
    }
    if (f & BITMAP_INFILE) {
        const uint32_t uRow = CachedOffset(pBitmap, nRow);
        const uint64_t uStart = static_cast<uint64_t>(uRow) + uCol;
        if (uStart + uBytes > ImageBytes(pBitmap)) return YX_ERR_RANGE;
        CommitCache(pBitmap, nRow, uRow);
        if constexpr (D == Dir::kRead) return FileRead(pBitmap, uStart, pBytes, uBytes);
        else return FileWrite(pBitmap, uStart, pBytes, uBytes);
    }
    return YX_ERR_NO_MEMORY;
}

// The hot path: one block, caller or global memory is a single block copy
// through the row cache; everything else goes out of line.
template <Dir D>
__attribute__((always_inline)) inline int RowTransfer(struct_YORL_Bitmap *pBitmap, void *pBuffer, int nRow,
                                                      int nCol, uint32_t uBytes) {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!uBytes) return 0;
    if (!pBuffer || uBytes > INT32_MAX) return YX_ERR_PARAMETER;
    auto *pBytes = static_cast<uint8_t *>(pBuffer);
    const uint32_t f = pBitmap->uFlags;
    if ((f & (BITMAP_INMEMORY | BITMAP_COMPRESSED | BITMAP_TILED)) != BITMAP_INMEMORY)
        return RowTransferOther<D>(pBitmap, pBytes, nRow, nCol, uBytes);
    if (static_cast<uint32_t>(nRow) >= static_cast<uint32_t>(pBitmap->nHeight) ||
        static_cast<uint32_t>(nCol) >= static_cast<uint32_t>(pBitmap->nWidth))
        return YX_ERR_RANGE;
    auto *pData = static_cast<uint8_t *>(pBitmap->pData);
    if (!pData) return YX_ERR_NO_MEMORY;
    const uint32_t uCol = nCol ? ColumnByteOffset(pBitmap->nBitsPerPixel, static_cast<uint32_t>(nCol)) : 0;
    const uint32_t uRow = CachedOffset(pBitmap, nRow);
    const uint64_t uStart = static_cast<uint64_t>(uRow) + uCol;
    if (uStart + uBytes > BlockLimit(pBitmap)) return YX_ERR_RANGE;
    CommitCache(pBitmap, nRow, uRow);
    if constexpr (D == Dir::kRead) std::memcpy(pBytes, pData + uStart, uBytes);
    else std::memcpy(pData + uStart, pBytes, uBytes);
    return static_cast<int>(uBytes);
}

// ---- one pixel ----------------------------------------------------------------

uint32_t PixelByteCount(int nBits, uint32_t uCol) {
    switch (nBits) {
    case 3: case 5: case 6: case 7:
        return (static_cast<uint64_t>(uCol) * nBits) % 8 + nBits > 8 ? 2 : 1;
    case 12: case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    case 48: return 6;
    case 64: return 8;
    default: return 1;
    }
}


// ---- segment writes ----------------------------------------------------------

// Copies nBits bits, most significant bit first, from bit sBit of pSrc to bit
// dBit of pDst; destination bits outside the range keep their values.
void CopyBits(uint8_t *pDst, uint64_t dBit, const uint8_t *pSrc, uint64_t sBit, uint64_t nBits) {
    if (!nBits) return;
    if ((dBit & 7) == (sBit & 7)) {
        uint8_t *d = pDst + (dBit >> 3);
        const uint8_t *s = pSrc + (sBit >> 3);
        const unsigned nPhase = static_cast<unsigned>(dBit & 7);
        if (nPhase + nBits <= 8) {
            const uint8_t m = static_cast<uint8_t>((0xFFu >> nPhase) & (0xFFu << (8 - nPhase - nBits)));
            *d = static_cast<uint8_t>((*d & ~m) | (*s & m));
            return;
        }
        if (nPhase) {
            const uint8_t m = static_cast<uint8_t>(0xFFu >> nPhase);
            *d = static_cast<uint8_t>((*d & ~m) | (*s & m));
            ++d;
            ++s;
            nBits -= 8 - nPhase;
        }
        const uint64_t nWhole = nBits >> 3;
        std::memmove(d, s, nWhole);
        const unsigned nTail = static_cast<unsigned>(nBits & 7);
        if (nTail) {
            const uint8_t m = static_cast<uint8_t>(0xFFu << (8 - nTail));
            d[nWhole] = static_cast<uint8_t>((d[nWhole] & ~m) | (s[nWhole] & m));
        }
        return;
    }
    // Different bit phases: one destination byte at a time, each from at most
    // two source bytes (only those holding wanted bits are read).
    while (nBits) {
        const unsigned nPhase = static_cast<unsigned>(dBit & 7);
        const unsigned nTake = static_cast<unsigned>(std::min<uint64_t>(8 - nPhase, nBits));
        const uint8_t *s = pSrc + (sBit >> 3);
        const unsigned nShift = static_cast<unsigned>(sBit & 7);
        unsigned v = static_cast<unsigned>(s[0]) << nShift;
        if (nShift + nTake > 8) v |= s[1] >> (8 - nShift);
        const uint8_t m = static_cast<uint8_t>((0xFFu >> nPhase) & (0xFFu << (8 - nPhase - nTake)));
        uint8_t &d = pDst[dBit >> 3];
        d = static_cast<uint8_t>((d & ~m) | ((v >> nPhase) & m));
        dBit += nTake;
        sBit += nTake;
        nBits -= nTake;
    }
}

// 12-bit pixels: two in three bytes, the little-endian 24-bit p0 + p1 * 4096.
inline uint32_t Get12(const uint8_t *p, uint64_t i) {
    const uint8_t *b = p + (i >> 1) * 3;
    return (i & 1) ? (b[1] >> 4) | (static_cast<uint32_t>(b[2]) << 4) : b[0] | (static_cast<uint32_t>(b[1] & 0x0F) << 8);
}

inline void Set12(uint8_t *p, uint64_t i, uint32_t v) {
    uint8_t *b = p + (i >> 1) * 3;
    if (i & 1) {
        b[1] = static_cast<uint8_t>((b[1] & 0x0F) | ((v & 0x0F) << 4));
        b[2] = static_cast<uint8_t>(v >> 4);
    } else {
        b[0] = static_cast<uint8_t>(v);
        b[1] = static_cast<uint8_t>((b[1] & 0xF0) | ((v >> 8) & 0x0F));
    }
}

void Copy12(uint8_t *pDst, uint64_t di, const uint8_t *pSrc, uint64_t si, uint64_t n) {
    if (((di ^ si) & 1) == 0) {
        if ((di & 1) && n) {
            Set12(pDst, di++, Get12(pSrc, si++));
            --n;
        }
        const uint64_t nPairs = n >> 1;
        std::memmove(pDst + (di >> 1) * 3, pSrc + (si >> 1) * 3, nPairs * 3);
        di += nPairs * 2;
        si += nPairs * 2;
        if (n & 1) Set12(pDst, di, Get12(pSrc, si));
        return;
    }
    for (uint64_t i = 0; i < n; ++i) Set12(pDst, di + i, Get12(pSrc, si + i));
}

// Kept alpha: the top bit of a 16-bit 5-5-5 pixel.
void Copy16KeepAlpha(uint8_t *pDst, const uint8_t *pSrc, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i, pDst += 2, pSrc += 2) {
        pDst[0] = pSrc[0];
        pDst[1] = static_cast<uint8_t>((pDst[1] & 0x80) | (pSrc[1] & 0x7F));
    }
}

// Kept alpha: the last nAlpha bytes of each nUnit-byte pixel.
template <unsigned nUnit, unsigned nAlpha>
void CopyKeepAlpha(uint8_t *pDst, const uint8_t *pSrc, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i, pDst += nUnit, pSrc += nUnit) std::memcpy(pDst, pSrc, nUnit - nAlpha);
}

struct SegmentForm {
    int nBits;
    bool bKeepAlpha; // only for the depths that carry alpha
};

// Writes n buffer pixels starting at pixel si to the pixels starting at di of
// pDst (a row, or a piece of one that starts on a byte-aligned pixel).
void WriteSegment(const SegmentForm &form, uint8_t *pDst, uint64_t di, const uint8_t *pSrc, uint64_t si,
                  uint64_t n) {
    const int nBits = form.nBits;
    if (nBits < 8) {
        CopyBits(pDst, di * nBits, pSrc, si * nBits, n * nBits);
        return;
    }
    if (nBits == 12) {
        Copy12(pDst, di, pSrc, si, n);
        return;
    }
    const unsigned nUnit = static_cast<unsigned>(nBits / 8);
    uint8_t *d = pDst + di * nUnit;
    const uint8_t *s = pSrc + si * nUnit;
    if (form.bKeepAlpha) {
        switch (nBits) {
        case 16: Copy16KeepAlpha(d, s, n); return;
        case 32: CopyKeepAlpha<4, 1>(d, s, n); return;
        case 64: CopyKeepAlpha<8, 2>(d, s, n); return;
        default: break;
        }
    }
    std::memmove(d, s, n * nUnit);
}

// Pixels per group that starts on a byte boundary.
uint64_t AlignedGroup(int nBits) {
    switch (nBits) {
    case 1: case 3: case 5: case 7: return 8;
    case 2: case 6: return 4;
    case 4: case 12: return 2;
    default: return 1;
    }
}

// First byte and end byte of the row bytes that hold columns [c0, c1), c0
// rounded down to a byte-aligned pixel.
void SegmentBytes(int nBits, uint64_t c0, uint64_t c1, uint64_t *pAligned, uint64_t *pLo, uint64_t *pHi) {
    const uint64_t uAligned = c0 - c0 % AlignedGroup(nBits);
    *pAligned = uAligned;
    *pLo = uAligned * nBits / 8;
    *pHi = (c1 * nBits + 7) / 8;
}

int WriteSegmentsToFile(struct_YORL_Bitmap *pBitmap, const SegmentForm &form, const uint8_t *pBuffer,
                        uint64_t uRowOffset, int64_t nColOffset, const int32_t *pSegments, uint32_t uValues) {
    uint64_t uLongest = 0;
    for (uint32_t i = 0; i + 1 < uValues; i += 2) {
        if (pSegments[i + 1] <= pSegments[i]) continue;
        uint64_t a, lo, hi;
        SegmentBytes(form.nBits, nColOffset + pSegments[i], nColOffset + pSegments[i + 1], &a, &lo, &hi);
        uLongest = std::max(uLongest, hi - lo);
    }
    if (!uLongest) return YX_OK;
    if (uLongest > UINT32_MAX) return YX_ERR_NO_MEMORY;
    auto *pPiece = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(uLongest)));
    if (!pPiece) return YX_ERR_NO_MEMORY;
    int nStatus = YX_OK;
    for (uint32_t i = 0; i + 1 < uValues && nStatus == YX_OK; i += 2) {
        const int64_t s = pSegments[i], e = pSegments[i + 1];
        if (e <= s) continue;
        uint64_t uAligned, lo, hi;
        SegmentBytes(form.nBits, nColOffset + s, nColOffset + e, &uAligned, &lo, &hi);
        const uint32_t uBytes = static_cast<uint32_t>(hi - lo);
        // Bytes beyond the end of the file read as zeros.
        const int nRead = FileRead(pBitmap, uRowOffset + lo, pPiece, uBytes);
        if (nRead < 0) {
            nStatus = nRead;
            break;
        }
        std::memset(pPiece + nRead, 0, uBytes - static_cast<uint32_t>(nRead));
        WriteSegment(form, pPiece, nColOffset + s - uAligned, pBuffer, s, e - s);
        const int nWritten = FileWrite(pBitmap, uRowOffset + lo, pPiece, uBytes);
        if (nWritten < 0) nStatus = nWritten;
        else if (nWritten != static_cast<int>(uBytes)) nStatus = YX_ERR_WRITE;
    }
    Y_OsFree(pPiece);
    return nStatus;
}
} // namespace

int ReadPixelBytes(struct_YORL_Bitmap *pBitmap, void *pOut, int nRow, int nCol) {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!pOut) return YX_ERR_PARAMETER;
    const uint32_t f = pBitmap->uFlags;
    if (f & BITMAP_COMPRESSED) {
        const int nCheck = CheckCompressed(pBitmap, nRow, nCol);
        if (nCheck != YX_OK) return nCheck;
        return CompressedReadPixelByte(pBitmap, static_cast<uint8_t *>(pOut), nRow, nCol);
    }
    if (!(f & (BITMAP_INMEMORY | BITMAP_INFILE))) return YX_ERR_NO_MEMORY;
    const uint32_t uCount = PixelByteCount(pBitmap->nBitsPerPixel, static_cast<uint32_t>(std::max(nCol, 0)));
    const int n = RowTransfer<Dir::kRead>(pBitmap, pOut, nRow, nCol, uCount);
    if (n < 0) return n;
    return n == static_cast<int>(uCount) ? YX_OK : YX_ERR_READ;
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_GetBitmapRow(struct_YORL_Bitmap *pBitmap, void *pBuffer, int nRow, uint32_t uBytes) try {
    return RowTransfer<Dir::kRead>(pBitmap, pBuffer, nRow, 0, uBytes);
} YX_CATCH(-1)

YX_API int Y_GetBitmapRowCol(struct_YORL_Bitmap *pBitmap, void *pBuffer, int nRow, int nCol, uint32_t uBytes) try {
    return RowTransfer<Dir::kRead>(pBitmap, pBuffer, nRow, nCol, uBytes);
} YX_CATCH(-1)

YX_API int Y_PutBitmapRow(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, uint32_t uBytes) try {
    return RowTransfer<Dir::kWrite>(pBitmap, const_cast<void *>(pBuffer), nRow, 0, uBytes);
} YX_CATCH(-1)

YX_API int Y_PutBitmapRowCol(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, int nCol,
                             uint32_t uBytes) try {
    return RowTransfer<Dir::kWrite>(pBitmap, const_cast<void *>(pBuffer), nRow, nCol, uBytes);
} YX_CATCH(-1)

YX_API int Y_PutBitmapRowSegments(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, int nColOffset,
                                  const int32_t *pSegments, uint32_t uValues, int bKeepAlpha) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    uValues &= ~1u;
    if (!uValues) return YX_OK;
    if (!pBuffer || !pSegments) return YX_ERR_PARAMETER;
    if (nRow < 0 || nRow >= pBitmap->nHeight) return YX_ERR_RANGE;
    // Every segment must lie inside the row; nothing is written otherwise.
    for (uint32_t i = 0; i < uValues; i += 2) {
        const int64_t s = pSegments[i], e = pSegments[i + 1];
        if (e <= s) continue;
        if (s < 0 || nColOffset + s < 0 || nColOffset + e > pBitmap->nWidth) return YX_ERR_RANGE;
    }
    const uint32_t f = pBitmap->uFlags;
    const auto *pSrc = static_cast<const uint8_t *>(pBuffer);
    if (f & BITMAP_COMPRESSED) {
        if (!pBitmap->pData) return YX_ERR_NO_MEMORY;
        const int nStatus = CompressedWriteSegments(pBitmap, pSrc, nRow, nColOffset, pSegments, uValues);
        return nStatus < 0 ? nStatus : YX_OK;
    }
    const int nBits = pBitmap->nBitsPerPixel;
    const SegmentForm form{nBits, bKeepAlpha != 0 && (nBits == 32 || nBits == 64 ||
                                                      (nBits == 16 && pBitmap->nOrder != ORDER_GRAY))};
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    uint8_t *pRow = nullptr;
    if (f & BITMAP_TILED) {
        const TileTable *pTable = TilesOf(pBitmap);
        if (!pTable) return YX_ERR_NO_MEMORY;
        const uint32_t uRow = static_cast<uint32_t>(nRow);
        pRow = pTable->Tiles()[uRow / pTable->uRowsPerTile].pView + (uRow % pTable->uRowsPerTile) * uLine;
    } else if (f & BITMAP_INMEMORY) {
        auto *pData = static_cast<uint8_t *>(pBitmap->pData);
        if (!pData) return YX_ERR_NO_MEMORY;
        const uint32_t uRow = CachedOffset(pBitmap, nRow);
        if (uRow + uLine > BlockLimit(pBitmap)) return YX_ERR_RANGE;
        CommitCache(pBitmap, nRow, uRow);
        pRow = pData + uRow;
    } else if (f & BITMAP_INFILE) {
        const uint32_t uRow = CachedOffset(pBitmap, nRow);
        CommitCache(pBitmap, nRow, uRow);
        return WriteSegmentsToFile(pBitmap, form, pSrc, uRow, nColOffset, pSegments, uValues);
    } else {
        return YX_ERR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < uValues; i += 2) {
        const int64_t s = pSegments[i], e = pSegments[i + 1];
        if (e > s) WriteSegment(form, pRow, nColOffset + s, pSrc, s, e - s);
    }
    return YX_OK;
} YX_CATCH(-1)

// Test hook: the internal pixel read, for the kernel's own tests only (not in
// the public header).
extern "C" YX_EXPORT int YxTestReadPixelBytes(struct_YORL_Bitmap *pBitmap, void *pOut, int nRow, int nCol) {
    return ReadPixelBytes(pBitmap, pOut, nRow, nCol);
}
