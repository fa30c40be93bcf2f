// Changing the number of rows of a bitmap in every storage form, keeping the
// rows that remain; added rows are 0-bits.
#include "compressed_internal.h"
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

using namespace yx::kernel;

namespace {

// A zero-filled page-file section mapped writable.
bool NewSection(uint64_t nBytes, HANDLE *phSection, uint8_t **ppView) {
    // The 64-bit size is split into the two DWORDs the call takes. A size of 0 makes the call
    // fail, because no file stands behind the section to lend it a size.
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT | SEC_NOCACHE,
                                  static_cast<DWORD>(nBytes >> 32), static_cast<DWORD>(nBytes), nullptr);
    if (!h)
        return false;
    void *p = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, static_cast<size_t>(nBytes));
    // The outputs are written only on success, so on this path the section is closed here and the
    // caller's variables stay as they were.
    if (!p) {
        CloseHandle(h);
        return false;
    }
    *phSection = h;
    *ppView = static_cast<uint8_t *>(p);
    return true;
}

// The row table sits directly behind the record in one allocation, while the row contents live in
// the row heap. Shrinking therefore frees heap blocks first and then cuts the table; growing only
// extends the table.
int ChangeCompressed(struct_YORL_Bitmap *pBitmap, int nHeight) {
    auto *pRec = static_cast<CompressedRecord *>(pBitmap->pData);
    const int nOld = pBitmap->nHeight;
    if (nHeight < nOld) {
        for (int r = nHeight; r < nOld; ++r) {
            // An offset of 0 marks a row with no block in the heap, so there is nothing to free.
            // Added rows get the same entry further down.
            if (pRec->pRows[r].uOffset)
                rowheap::Free(pRec->pHeap, pRec->pRows[r].uOffset);
            pRec->pRows[r] = CompressedRowEntry{0, 0};
        }
    }
    const uint64_t uBytes = sizeof(CompressedRecord) + static_cast<uint64_t>(nHeight) * sizeof(CompressedRowEntry);
    // The allocator takes a 32-bit size, so a table that would not fit is treated like a failed
    // allocation instead of being cut short by the cast.
    void *p = uBytes <= UINT32_MAX ? Y_OsReAlloc(pRec, static_cast<uint32_t>(uBytes)) : nullptr;
    if (!p) {
        // The dropped rows are gone already; the table keeps its old size.
        if (nHeight < nOld)
            pBitmap->nHeight = nHeight;
        return YX_ERR_NO_MEMORY;
    }
    pRec = static_cast<CompressedRecord *>(p);
    // The block may have moved, and pRows points into it, so the pointer is worked out anew before
    // any entry is touched.
    pRec->pRows = reinterpret_cast<CompressedRowEntry *>(pRec + 1);
    for (int r = nOld; r < nHeight; ++r)
        pRec->pRows[r] = CompressedRowEntry{0, 0};
    pBitmap->pData = pRec;
    return YX_OK;
}

// Re-makes tile i with uRows rows, keeping the first uKeep rows it held.
bool RemakeTile(TileEntry &tile, uint64_t uLine, uint64_t uRows, uint64_t uKeep) {
    HANDLE h;
    uint8_t *pView;
    // The new section is filled before the old one is let go, so a failure here leaves the tile
    // with its old handle, view and rows.
    if (!NewSection(uRows * uLine, &h, &pView))
        return false;
    std::memcpy(pView, tile.pView, static_cast<size_t>(std::min(uKeep, uRows) * uLine));
    // closed before unmapped: a section that no handle holds needs no copy of its bytes
    CloseHandle(tile.hSection);
    UnmapViewOfFile(tile.pView);
    tile.hSection = h;
    tile.pView = pView;
    return true;
}

// Every tile but the last holds uRowsPerTile rows; the last holds the rest. With 100 rows per
// tile, 250 rows need (250 + 99) / 100 = 3 tiles, the last with 250 - 200 = 50 rows. Changing the
// height thus touches the last old or new tile and the tiles beyond it.
int ChangeTiled(struct_YORL_Bitmap *pBitmap, int nHeight) {
    auto *pTable = static_cast<TileTable *>(pBitmap->pData);
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const uint64_t uRpt = pTable->uRowsPerTile;
    const uint64_t uOldH = static_cast<uint32_t>(pBitmap->nHeight), uNewH = static_cast<uint32_t>(nHeight);
    const uint32_t uOld = pTable->uCount;
    const uint32_t uNew = static_cast<uint32_t>((uNewH + uRpt - 1) / uRpt);
    auto rowsOf = [&](uint64_t i, uint64_t uH, uint64_t uCount) { return i + 1 < uCount ? uRpt : uH - i * uRpt; };

    if (uNewH > uOldH) {
        if (uNew > uOld) {
            const uint64_t uBytes = sizeof(TileTable) + static_cast<uint64_t>(uNew) * sizeof(TileEntry);
            void *p = uBytes <= UINT32_MAX ? Y_OsReAlloc(pTable, static_cast<uint32_t>(uBytes)) : nullptr;
            if (!p)
                return YX_ERR_NO_MEMORY;
            // The old table pointer is no longer valid, so pData is updated at once, before a
            // later step can fail. uCount still has its old value, which keeps the new entries out
            // of use until they are filled.
            pTable = static_cast<TileTable *>(p);
            pBitmap->pData = pTable;
        }
        TileEntry *pTiles = pTable->Tiles();
        const uint64_t uLastOld = uOld - 1;
        const uint64_t uHeld = rowsOf(uLastOld, uOldH, uOld);
        const uint64_t uWant = rowsOf(uLastOld, uNewH, uNew);
        // The old last tile must be filled up before tiles can follow it. Going from 120 to 250
        // rows at 100 per tile, tile 1 grows from 20 rows to 100, and tile 2 is then made with 50.
        if (uWant != uHeld && !RemakeTile(pTiles[uLastOld], uLine, uWant, uHeld))
            return YX_ERR_NO_MEMORY;
        for (uint64_t i = uOld; i < uNew; ++i) {
            if (!NewSection(rowsOf(i, uNewH, uNew) * uLine, &pTiles[i].hSection, &pTiles[i].pView)) {
                // Tiles 0 to i - 1 are complete and full by now, so the bitmap is left with
                // exactly those rows. At 100 rows per tile, a failure at i = 3 gives a height of
                // 300. The caller returns early on an error, so the size and the row cache are set
                // here.
                pTable->uCount = static_cast<uint32_t>(i);
                pBitmap->nHeight = static_cast<int32_t>(uRpt * i);
                pBitmap->uDataSize = static_cast<uint32_t>(uLine * uRpt * i);
                pBitmap->nCachedRow = 0;
                pBitmap->nCachedRowOffset = 0;
                return YX_ERR_NO_MEMORY;
            }
        }
        pTable->uCount = uNew;
        return YX_OK;
    }
    TileEntry *pTiles = pTable->Tiles();
    // Counts down from uOld - 1 to uNew, so the body does not run when the number of tiles stays
    // the same.
    for (uint32_t i = uOld; i-- > uNew;) {
        CloseHandle(pTiles[i].hSection);
        UnmapViewOfFile(pTiles[i].pView);
        pTiles[i] = TileEntry{nullptr, nullptr};
    }
    pTable->uCount = uNew;
    const uint64_t uLast = uNew - 1;
    // If tiles behind it were dropped, the new last tile was a full one; otherwise it was already
    // the last and held the remainder. From 250 to 120 rows at 100 per tile, tile 1 held 100 rows
    // and is cut to 20.
    const uint64_t uHeld = uLast + 1 < uOld ? uRpt : rowsOf(uLast, uOldH, uOld);
    const uint64_t uWant = rowsOf(uLast, uNewH, uNew);
    // The tiles that went are gone: when the last one cannot be made smaller it
    // keeps its size, which still holds its rows.
    if (uWant != uHeld)
        RemakeTile(pTiles[uLast], uLine, uWant, uWant);
    return YX_OK;
}

int ChangeGlobal(struct_YORL_Bitmap *pBitmap, int nHeight) {
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    // The rows start nDataOffset bytes into the block, behind whatever precedes them, so that part
    // is counted in the new size as well.
    const uint64_t uNew = uLine * static_cast<uint32_t>(nHeight) + static_cast<uint32_t>(pBitmap->nDataOffset);
    HGLOBAL h = GlobalReAlloc(pBitmap->hData, static_cast<size_t>(uNew), GMEM_MOVEABLE);
    if (!h)
        return YX_ERR_NO_MEMORY;
    // A moveable block can come back under another handle, so the returned one replaces the old.
    pBitmap->hData = h;
    if (nHeight > pBitmap->nHeight) {
        if (auto *p = static_cast<uint8_t *>(GlobalLock(h))) {
            const uint64_t uFrom = uLine * static_cast<uint32_t>(pBitmap->nHeight) + pBitmap->nDataOffset;
            // The block is enlarged without GMEM_ZEROINIT, so the bytes of the added rows are
            // undefined until they are cleared here.
            std::memset(p + uFrom, 0, static_cast<size_t>(uNew - uFrom));
            GlobalUnlock(h);
        }
    }
    return YX_OK;
}

int ChangeOneBlock(struct_YORL_Bitmap *pBitmap, int nHeight) {
    const uint64_t uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    HANDLE h;
    uint8_t *pView;
    // The 31 spare bytes leave room to move the first row up to a 32-byte boundary; that shift is
    // stored in nDataOffset.
    if (!NewSection(uLine * static_cast<uint32_t>(nHeight) + 31, &h, &pView))
        return YX_ERR_NO_MEMORY;
    const uintptr_t uAligned = (reinterpret_cast<uintptr_t>(pView) + 31) & ~static_cast<uintptr_t>(31);
    const int nKeep = std::min(nHeight, pBitmap->nHeight);
    std::memcpy(reinterpret_cast<void *>(uAligned), pBitmap->pData, static_cast<size_t>(uLine * nKeep));
    CloseHandle(pBitmap->hData);
    // Unmapping needs the address the view began at, so the old shift is taken off pData again.
    // nDataOffset must still be the old value at this point.
    UnmapViewOfFile(static_cast<uint8_t *>(pBitmap->pData) - pBitmap->nDataOffset);
    pBitmap->hData = h;
    pBitmap->pData = reinterpret_cast<void *>(uAligned);
    pBitmap->nDataOffset = static_cast<int32_t>(uAligned - reinterpret_cast<uintptr_t>(pView));
    return YX_OK;
}

} // namespace

YX_API int Y_ChangeBitmapHeight(struct_YORL_Bitmap *pBitmap, int nHeight) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    // The storage may move, which would leave a locked bitmap's data pointer dangling, and memory
    // that belongs to the caller is not this function's to reallocate.
    if (pBitmap->uFlags & (BITMAP_LOCKED | BITMAP_CALLERMEMORY))
        return YX_ERR_PARAMETER;
    if (nHeight == pBitmap->nHeight)
        return YX_OK;
    // No rows, or data kept in a file (no operation of this kernel makes such
    // a bitmap), cannot be re-sized.
    if (nHeight < 1 || !(pBitmap->uFlags & BITMAP_INMEMORY))
        return YX_ERR_PARAMETER;
    int status;
    if (pBitmap->uFlags & BITMAP_COMPRESSED)
        status = ChangeCompressed(pBitmap, nHeight);
    else if (pBitmap->uFlags & BITMAP_TILED)
        status = ChangeTiled(pBitmap, nHeight);
    else if (pBitmap->uFlags & BITMAP_GLOBALMEMORY)
        status = ChangeGlobal(pBitmap, nHeight);
    else
        status = ChangeOneBlock(pBitmap, nHeight);
    // The helpers have already recorded any partial change themselves, so the fields below must
    // not be set to the requested height.
    if (status != YX_OK)
        return status;
    pBitmap->nHeight = nHeight;
    if (!(pBitmap->uFlags & BITMAP_COMPRESSED))
        pBitmap->uDataSize = static_cast<uint32_t>(pBitmap->nBytesPerLine) * static_cast<uint32_t>(nHeight);
    // The cached row may be gone and its offset may belong to the old storage, so the cache goes
    // back to row 0.
    pBitmap->nCachedRow = 0;
    pBitmap->nCachedRowOffset = 0;
    return YX_OK;
} YX_CATCH(-1)
