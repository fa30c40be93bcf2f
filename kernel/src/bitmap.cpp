// The bitmap handle record: set-up, allocation in every memory kind, locking
// of global-memory data and release.
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

namespace yx::kernel {
namespace {

// Fills a bitmap record from width, height and depth, gives it storage and takes that storage
// back. Y_InitBitmap must come first, since it clears the record; Y_AllocateBitmap then works the
// sizes out again and picks caller memory, compressed storage, one mapped section or a table of
// mapped tiles. The bits in uFlags record that pick and decide what hData and pData mean, and
// ReleaseData follows them to undo it. Locking has an effect only on global-memory bitmaps, so row
// loops can bracket their work with it for every kind.
constexpr uint32_t kStorageFlags = BITMAP_LOCKED | BITMAP_CALLERMEMORY | BITMAP_GLOBALMEMORY | BITMAP_TILED;
constexpr uint64_t kFirstTileSize = 64ull << 20;

// Checked both at set-up and at allocation, because the record's fields can be changed between the
// two calls.
bool IsKnownDepth(int nBits) {
    switch (nBits) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 12: case 16: case 24: case 32: case 48: case 64:
        return true;
    default:
        return false;
    }
}

// A page-file section of nBytes, mapped writable; the system zero-fills it.
bool MakeSection(uint64_t nBytes, HANDLE *phSection, uint8_t **ppView) {
    // The size is passed as two 32-bit halves: 5 GiB becomes 1 and 0x40000000. SEC_COMMIT charges
    // the memory now, so a shortage shows up here and not at the first write to a row.
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT | SEC_NOCACHE,
                                  static_cast<DWORD>(nBytes >> 32), static_cast<DWORD>(nBytes), nullptr);
    if (!h) return false;
    void *p = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, static_cast<size_t>(nBytes));
    // The outputs are set only on success; on failure nothing stays open.
    if (!p) {
        CloseHandle(h);
        return false;
    }
    *phSection = h;
    *ppView = static_cast<uint8_t *>(p);
    return true;
}

// uMade is the number of leading entries that hold a section: BuildTiles passes the index of the
// tile that failed, ReleaseData the full count. The table goes last because the entries lie in the
// same block.
void FreeTiles(TileTable *pTable, uint32_t uMade) {
    TileEntry *pTiles = pTable->Tiles();
    // Handles first: a view whose section no handle holds is dropped without
    // keeping its bytes.
    for (uint32_t i = uMade; i-- > 0;) {
        if (pTiles[i].hSection) CloseHandle(pTiles[i].hSection);
        if (pTiles[i].pView) UnmapViewOfFile(pTiles[i].pView);
    }
    Y_OsFree(pTable);
}

// Changes the record only once every tile exists, so AllocateTiles can call it again with a
// smaller size after a failure.
bool BuildTiles(struct_YORL_Bitmap *pBitmap, uint64_t uTileSize) {
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint64_t uHeight = static_cast<uint32_t>(pBitmap->nHeight);
    // The max gives a tile at least one row even when a row is longer than the tile size. With
    // 3000-byte rows and 64 MiB tiles this is 22369 rows, and a height of 50000 needs 3 tiles.
    const uint64_t uRowsPerTile = std::max(uTileSize, uLine) / uLine;
    const uint64_t uCount = (uHeight + uRowsPerTile - 1) / uRowsPerTile;
    const uint64_t uTableBytes = sizeof(TileTable) + uCount * sizeof(TileEntry);
    if (uTableBytes > UINT32_MAX) return false;
    auto *pTable = static_cast<TileTable *>(Y_OsAllocInit(static_cast<uint32_t>(uTableBytes), 1));
    if (!pTable) return false;
    pTable->uCount = static_cast<uint32_t>(uCount);
    pTable->uRowsPerTile = static_cast<uint32_t>(uRowsPerTile);
    TileEntry *pTiles = pTable->Tiles();
    for (uint64_t i = 0; i < uCount; ++i) {
        // The last tile is cut to the rows that are left: in the example above, 50000 - 2 * 22369
        // = 5262.
        const uint64_t uRows = i + 1 < uCount ? uRowsPerTile : uHeight - i * uRowsPerTile;
        if (!MakeSection(uRows * uLine, &pTiles[i].hSection, &pTiles[i].pView)) {
            FreeTiles(pTable, static_cast<uint32_t>(i));
            return false;
        }
    }
    pBitmap->hData = nullptr;
    pBitmap->pData = pTable;
    return true;
}

bool AllocateOneBlock(struct_YORL_Bitmap *pBitmap) {
    HANDLE hSection;
    uint8_t *pView;
    // The 31 extra bytes leave room to move the start up to a multiple of 32. A view ending in
    // 0x05 would start its data at 0x20, with an offset of 27.
    if (!MakeSection(static_cast<uint64_t>(pBitmap->uDataSize) + 31, &hSection, &pView)) return false;
    const uintptr_t uAligned = (reinterpret_cast<uintptr_t>(pView) + 31) & ~static_cast<uintptr_t>(31);
    pBitmap->hData = hSection;
    pBitmap->pData = reinterpret_cast<void *>(uAligned);
    // ReleaseData subtracts this offset to get the view's base address back, which is the address
    // UnmapViewOfFile needs.
    pBitmap->nDataOffset = static_cast<int32_t>(uAligned - reinterpret_cast<uintptr_t>(pView));
    return true;
}

// Tiles of 64 MiB, then, when page file and physical memory together could
// hold the image, halving while eight rows still fit in one tile.
bool AllocateTiles(struct_YORL_Bitmap *pBitmap) {
    MEMORYSTATUSEX status;
    std::memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    // Queried before the first attempt, so the figures describe memory as it was before any tile
    // was mapped.
    const bool bStatus = GlobalMemoryStatusEx(&status) != FALSE;
    uint64_t uTile = kFirstTileSize;
    if (BuildTiles(pBitmap, uTile)) return true;
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint64_t uImage = uLine * static_cast<uint32_t>(pBitmap->nHeight);
    if (!bStatus || status.ullAvailPageFile + status.ullAvailPhys < uImage) return false;
    // The test looks at the size before halving, so the last attempt may hold fewer than eight
    // rows. With 3,000,000-byte rows the 32 MiB and 16 MiB tiles are tried, the latter with 5 rows
    // each, and then the loop ends.
    while (8 * uLine < uTile) {
        uTile /= 2;
        if (BuildTiles(pBitmap, uTile)) return true;
    }
    return false;
}

// The order of the branches matters: caller-owned, compressed and tiled bitmaps carry
// BITMAP_INMEMORY too, so they must be recognised before the plain in-memory branch, which would
// treat pData as a mapped view.
void ReleaseData(struct_YORL_Bitmap *pBitmap) {
    uint32_t &f = pBitmap->uFlags;
    if (f & BITMAP_CALLERMEMORY) {
        // The block stays the caller's; only a lock this kernel took is given back.
        if ((f & BITMAP_GLOBALMEMORY) && (f & BITMAP_LOCKED) && pBitmap->hData) {
            GlobalUnlock(pBitmap->hData);
            pBitmap->pData = nullptr;
            f &= ~BITMAP_LOCKED;
        }
        f &= ~(BITMAP_COMPRESSED | BITMAP_INMEMORY | BITMAP_INFILE | BITMAP_CALLERMEMORY);
    } else if (f & BITMAP_COMPRESSED) {
        if (pBitmap->pData) CompressedDestroy(pBitmap);
        pBitmap->pData = nullptr;
        f &= ~(BITMAP_COMPRESSED | BITMAP_INMEMORY);
    } else if (f & BITMAP_TILED) {
        // For a tiled bitmap pData is the tile table, not pixels.
        auto *pTable = static_cast<TileTable *>(pBitmap->pData);
        if (pTable) FreeTiles(pTable, pTable->uCount);
        pBitmap->pData = nullptr;
        f &= ~(BITMAP_TILED | BITMAP_INMEMORY);
    } else if (f & BITMAP_INMEMORY) {
        if (f & BITMAP_GLOBALMEMORY) {
            if ((f & BITMAP_LOCKED) && pBitmap->hData) GlobalUnlock(pBitmap->hData);
            f &= ~BITMAP_LOCKED;
            if (pBitmap->hData) GlobalFree(pBitmap->hData);
        } else {
            if (pBitmap->hData) CloseHandle(pBitmap->hData);
            if (pBitmap->pData) UnmapViewOfFile(static_cast<uint8_t *>(pBitmap->pData) - pBitmap->nDataOffset);
        }
        pBitmap->hData = nullptr;
        pBitmap->pData = nullptr;
        f &= ~BITMAP_INMEMORY;
    } else if (f & BITMAP_INFILE) {
        // For a bitmap in a file, hData is the open file and pData its name. The file is closed
        // before it is deleted, since Windows normally refuses to delete an open one.
        if (pBitmap->hData) Y_OsClose(reinterpret_cast<YFILE>(pBitmap->hData));
        if (pBitmap->pData) {
            Y_OsDelete(static_cast<const char *>(pBitmap->pData));
            Y_OsFree(pBitmap->pData);
        }
        pBitmap->hData = nullptr;
        pBitmap->pData = nullptr;
        f &= ~BITMAP_INFILE;
    }
    f &= ~BITMAP_ALLOCATED;
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

// Overwrites the whole record without freeing what it held. Three zeros give an empty record and
// YX_OK; an unknown depth also leaves the record cleared but returns an error.
YX_API int Y_InitBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, int nBitsPerPixel) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    std::memset(pBitmap, 0, sizeof *pBitmap);
    if (nWidth == 0 && nHeight == 0 && nBitsPerPixel == 0) return YX_OK;
    if (!IsKnownDepth(nBitsPerPixel)) return YX_ERR_BPP;
    // Sizes that do not fit the record's fields are left 0, so that the
    // allocation refuses them instead of making a short block.
    uint32_t uLine = 0;
    uint32_t uData = 0;
    if (nWidth >= 0 && nHeight >= 0) {
        const uint64_t uLine64 = RowBytes64(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(nBitsPerPixel));
        const uint64_t uData64 = uLine64 * static_cast<uint32_t>(nHeight);
        // A 32-bit image of 100000 by 100000 needs about 40,000,000,000 bytes, more than uDataSize
        // can hold, so both sizes stay 0.
        if (uLine64 <= INT32_MAX && uData64 <= UINT32_MAX) {
            uLine = static_cast<uint32_t>(uLine64);
            uData = static_cast<uint32_t>(uData64);
        }
    }
    pBitmap->nBytesPerLine = static_cast<int32_t>(uLine);
    pBitmap->nWidth = nWidth;
    pBitmap->nHeight = nHeight;
    pBitmap->nBitsPerPixel = nBitsPerPixel;
    pBitmap->uDataSize = uData;
    pBitmap->nDitheringMethod = GetThreadDefaultDithering();
    pBitmap->nViewPerspective = BOTTOM_LEFT;
    // Above 8 bits there is no palette and nColors stays 0. Up to 8 bits it is the full palette
    // size, 16 for a depth of 4.
    if (nBitsPerPixel > 8) {
        pBitmap->nOrder = nBitsPerPixel == 12 ? ORDER_GRAY : ORDER_BGR;
    } else {
        pBitmap->nColors = 1 << nBitsPerPixel;
        pBitmap->nOrder = ORDER_RGB;
    }
    const YorlThreadData *pThread = GetThreadData();
    // A thread default that is zero or negative counts as unset and gives way to 150.
    pBitmap->nXResolution = pThread->nDefaultXResolution > 0 ? pThread->nDefaultXResolution : 150;
    pBitmap->nYResolution = pThread->nDefaultYResolution > 0 ? pThread->nDefaultYResolution : 150;
    pBitmap->nLowBit = 0;
    pBitmap->nDataLowBit = 0;
    // The bit range covers the full sample at first: 0 to 11 for a 12-bit bitmap.
    pBitmap->nHighBit = nBitsPerPixel - 1;
    pBitmap->nDataHighBit = nBitsPerPixel - 1;
    pBitmap->nPaintGamma = 100;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_AllocateBitmap(struct_YORL_Bitmap *pBitmap, int nMemoryKind) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    // Zero is what Y_InitBitmap leaves for sizes that do not fit, so such records stop here.
    if (pBitmap->uDataSize == 0) return YX_ERR_RANGE;

    // Compressed storage exists for 1-bit bitmaps only. There it replaces the whole request; at
    // other depths the bit is dropped and the rest of the request decides.
    if (nMemoryKind & ALLOC_COMPRESSED) {
        if (pBitmap->nBitsPerPixel == 1) {
            pBitmap->uFlags |= BITMAP_COMPRESSED;
            nMemoryKind = 0x300;
        } else {
            nMemoryKind &= ~ALLOC_COMPRESSED;
            pBitmap->uFlags &= ~BITMAP_COMPRESSED;
        }
    } else {
        pBitmap->uFlags &= ~BITMAP_COMPRESSED;
    }
    switch (nMemoryKind) {
    case ALLOC_MAPPED: case ALLOC_CALLERMEMORY: case ALLOC_TILESONLY: case ALLOC_NOTILES:
    case 128: case 256: case 0x300:
        break;
    default:
        return YX_ERR_PARAMETER;
    }

    // Row and data sizes come from the geometry in 64 bits: a record whose
    // sizes would wrap the 32-bit fields is refused, never given a short block.
    if (!IsKnownDepth(pBitmap->nBitsPerPixel)) return YX_ERR_BPP;
    if (pBitmap->nWidth <= 0 || pBitmap->nHeight <= 0) return YX_ERR_RANGE;
    const uint64_t uLine64 = RowBytes64(static_cast<uint32_t>(pBitmap->nWidth),
                                        static_cast<uint32_t>(pBitmap->nBitsPerPixel));
    const uint64_t uData64 = uLine64 * static_cast<uint32_t>(pBitmap->nHeight);
    // The 31 bytes are the alignment room AllocateOneBlock adds; the last test matters where
    // size_t has 32 bits.
    if (uLine64 > INT32_MAX || uData64 > UINT32_MAX || uData64 > SIZE_MAX - 31) return YX_ERR_RANGE;
    pBitmap->nBytesPerLine = static_cast<int32_t>(uLine64);
    pBitmap->uDataSize = static_cast<uint32_t>(uData64);
    pBitmap->nCachedRow = 0;
    pBitmap->nCachedRowOffset = 0;

    // The table starts as the identity. It is made before any storage, so running out of memory
    // here leaves no image data to undo, and it is attached to the record only once the storage
    // stands.
    auto *pPaint = static_cast<uint8_t *>(Y_OsAlloc(256));
    if (!pPaint) return YX_ERR_NO_MEMORY;
    for (int i = 0; i < 256; ++i) pPaint[i] = static_cast<uint8_t>(i);

    uint32_t &f = pBitmap->uFlags;
    // No pixels are allocated here: pData stays null until Y_SetBitmapDataPointer supplies the
    // caller's block.
    if (nMemoryKind == ALLOC_CALLERMEMORY) {
        pBitmap->pPaintLUT = pPaint;
        f |= BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_CALLERMEMORY;
        f &= ~(BITMAP_LOCKED | BITMAP_COMPRESSED | BITMAP_GLOBALMEMORY | BITMAP_TILED);
        pBitmap->hData = nullptr;
        pBitmap->pData = nullptr;
        return YX_OK;
    }
    if (nMemoryKind == 0x300) {
        const int nStatus = CompressedCreate(pBitmap);
        if (nStatus != YX_OK) {
            Y_OsFree(pPaint);
            // A failure code that is not negative is turned into YX_ERR_NO_MEMORY, so callers see
            // an error.
            return nStatus < 0 ? nStatus : YX_ERR_NO_MEMORY;
        }
        pBitmap->pPaintLUT = pPaint;
        pBitmap->hData = nullptr;
        f |= BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_COMPRESSED;
        f &= ~kStorageFlags;
        return YX_OK;
    }
    // A request with neither restricting bit tries one block first and falls back to tiles.
    // ALLOC_TILESONLY skips the first attempt, ALLOC_NOTILES the second.
    if (!(nMemoryKind & ALLOC_TILESONLY) && AllocateOneBlock(pBitmap)) {
        pBitmap->pPaintLUT = pPaint;
        f |= BITMAP_ALLOCATED | BITMAP_INMEMORY;
        // Storage bits left from earlier use must go, or ReleaseData would take the wrong branch
        // for this block.
        f &= ~kStorageFlags;
        return YX_OK;
    }
    if (!(nMemoryKind & ALLOC_NOTILES) && AllocateTiles(pBitmap)) {
        pBitmap->pPaintLUT = pPaint;
        f |= BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_TILED;
        f &= ~(BITMAP_LOCKED | BITMAP_CALLERMEMORY | BITMAP_GLOBALMEMORY);
        return YX_OK;
    }
    Y_OsFree(pPaint);
    return YX_ERR_NO_MEMORY;
} YX_CATCH(-1)

YX_API int Y_FreeBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    // Region and palette are released even when no pixels were allocated: a record can own them
    // before its storage exists, or without ever getting any.
    if (pBitmap->pRgn) {
        Y_DeleteYorlRgn(pBitmap->pRgn);
        pBitmap->pRgn = nullptr;
    }
    if (pBitmap->hPalette) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(pBitmap->hPalette));
        pBitmap->hPalette = nullptr;
    }
    if (pBitmap->uFlags & BITMAP_ALLOCATED) {
        ReleaseData(pBitmap);
        if (pBitmap->pLUT) Y_OsFree(pBitmap->pLUT);
        if (pBitmap->pPaintLUT) Y_OsFree(pBitmap->pPaintLUT);
        pBitmap->pLUT = nullptr;
        pBitmap->pPaintLUT = nullptr;
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_FreeImage(struct_YORL_Bitmap *pBitmap, int bFreeAttached) try {
    // A record without storage is left alone, including its palette and region.
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_OK;
    // Clearing the two fields makes Y_FreeBitmap pass them over, so the caller must hold their
    // handles elsewhere to release them later.
    if (!bFreeAttached) {
        pBitmap->hPalette = nullptr;
        pBitmap->pRgn = nullptr;
    }
    Y_FreeBitmap(pBitmap);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetBitmapDataPointer(struct_YORL_Bitmap *pBitmap, void *pData, uint32_t uDataSize) try {
    if (!pBitmap) return YX_ERR_PARAMETER;
    const uint32_t f = pBitmap->uFlags;
    if (!(f & BITMAP_ALLOCATED) || !(f & BITMAP_CALLERMEMORY) || (f & BITMAP_GLOBALMEMORY))
        return YX_ERR_PARAMETER;
    // A null pointer detaches the block whatever size is given; a real block must match uDataSize
    // exactly.
    if (pData && uDataSize != pBitmap->uDataSize) return YX_ERR_PARAMETER;
    pBitmap->pData = pData;
    return YX_OK;
} YX_CATCH(-1)

namespace {
bool IsLockable(const struct_YORL_Bitmap *pBitmap) {
    const uint32_t f = pBitmap->uFlags;
    return (f & BITMAP_INMEMORY) && (f & BITMAP_GLOBALMEMORY) && !(f & (BITMAP_COMPRESSED | BITMAP_TILED));
}
} // namespace

YX_API int Y_LockBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap) return 0;
    // The result is the state before the call, not a sign of success. An outer call gets 0 and a
    // nested one gets 1; handing these to Y_UnlockBitmap makes only the outer pair release the
    // lock.
    const int nPrevious = (pBitmap->uFlags & BITMAP_LOCKED) ? 1 : 0;
    if (!nPrevious && IsLockable(pBitmap) && pBitmap->hData) {
        auto *p = static_cast<uint8_t *>(GlobalLock(pBitmap->hData));
        if (p) {
            pBitmap->pData = p + pBitmap->nDataOffset;
            pBitmap->uFlags |= BITMAP_LOCKED;
        }
    }
    return nPrevious;
} YX_CATCH(-1)

YX_API int Y_UnlockBitmap(struct_YORL_Bitmap *pBitmap, int nPrevious) try {
    if (!pBitmap || nPrevious) return YX_OK;
    if ((pBitmap->uFlags & BITMAP_LOCKED) && IsLockable(pBitmap)) {
        if (pBitmap->hData) GlobalUnlock(pBitmap->hData);
        // The address is no longer valid once the global block may move, so it is dropped; the
        // next lock works it out again.
        pBitmap->pData = nullptr;
        pBitmap->uFlags &= ~BITMAP_LOCKED;
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API void Y_AccessBitmap(struct_YORL_Bitmap *pBitmap) try { Y_LockBitmap(pBitmap); } YX_CATCH()

YX_API void Y_ReleaseBitmap(struct_YORL_Bitmap *pBitmap) try { Y_UnlockBitmap(pBitmap, 0); } YX_CATCH()

YX_API void Y_CopyBitmapHandle(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc) try {
    // Only the record is copied. Both then refer to the same pixels, palette and region, so just
    // one of them may be freed.
    if (pDst && pSrc && pDst != pSrc) std::memcpy(pDst, pSrc, sizeof *pDst);
} YX_CATCH()
