// Compressed 1-bit bitmaps: the record behind pData, rows stored as run lists
// in the row heap, the run-list row calls (which also serve plain 1-bit
// bitmaps through the ordinary row functions) and the heap's trim and grow.
#include "compressed_internal.h"
#include "export_guard.h"

#include <algorithm>

namespace yx::kernel {
namespace {

using namespace rle;

// Serves both as the threshold and as the size of the small starting heap in CompressedCreate.
constexpr uint32_t kSmallHeapLimit = rowheap::kStep;

CompressedRecord *RecordOf(const struct_YORL_Bitmap *pBitmap) {
    return static_cast<CompressedRecord *>(pBitmap->pData);
}

bool IsCompressedBitmap(const struct_YORL_Bitmap *pBitmap) {
    return pBitmap && (pBitmap->uFlags & BITMAP_ALLOCATED) && (pBitmap->uFlags & BITMAP_COMPRESSED) &&
           pBitmap->pData;
}

// Most runs one row's list may have: what the scratch area holds.
uint64_t MaxRuns(const struct_YORL_Bitmap *pBitmap) { return static_cast<uint64_t>(pBitmap->nWidth) + 2; }

// Run lists handed in come from decoders of outside files: the count must fit
// the scratch area and the runs must cover exactly the pixels they stand for.
bool ValidList(const uint8_t *pList, uint64_t uMaxRuns, uint64_t uPixels) {
    const int32_t n = LoadCount(pList);
    // The count is checked before summing because SumRuns reads that many runs.
    if (n < 0 || static_cast<uint64_t>(n) > uMaxRuns) return false;
    return SumRuns(pList + 4, n) == uPixels;
}

struct RowRuns {
    const uint8_t *pRuns; // null with a count of 0: all 0-bits
    int32_t nCount;
};

// The pointer may lead into the row heap, so it holds only until the next call that can move or
// rewrite the heap. Callers finish reading the old row into the scratch area before they store.
RowRuns StoredRuns(const struct_YORL_Bitmap *pBitmap, int nRow) {
    const CompressedRecord *pRec = RecordOf(pBitmap);
    const CompressedRowEntry &e = pRec->pRows[nRow];
    if (e.uOffset) return {rowheap::Data(pRec->pHeap, e.uOffset), e.nCount};
    if (pRec->pEmptyRow) return {pRec->pEmptyRow + 4, LoadCount(pRec->pEmptyRow)};
    // ExpandRuns and RunCursor both read an empty list as 0-bits, so the null pointer is never
    // followed.
    return {nullptr, 0};
}

// Copies a row's list (a never-stored row's too) to pOut; bytes written.
size_t CopyRowList(const struct_YORL_Bitmap *pBitmap, int nRow, uint8_t *pOut) {
    const RowRuns r = StoredRuns(pBitmap, nRow);
    if (!r.pRuns) {
        StoreCount(pOut, 1);
        // Reached only for widths up to 65535, since wider bitmaps have an empty-row list; the
        // width therefore fits one 16-bit run.
        StoreRun(pOut + 4, 0, static_cast<uint16_t>(pBitmap->nWidth));
        return ListBytes(1);
    }
    StoreCount(pOut, r.nCount);
    std::memcpy(pOut + 4, r.pRuns, 2 * static_cast<size_t>(r.nCount));
    return ListBytes(r.nCount);
}

// Puts nCount runs into the row's block. A whole-row rewrite frees the old
// block first so that a page rewritten row by row re-uses its space, but only
// once the heap is known to hold the new block: a failed write keeps the row.
int StoreRow(struct_YORL_Bitmap *pBitmap, int nRow, const uint8_t *pRuns, int32_t nCount, bool bWholeRow) {
    // pRuns must lie outside the row heap, which may move or re-use the old block before the copy.
    // Only the runs go into the block; their count is kept in the row entry.
    CompressedRecord *pRec = RecordOf(pBitmap);
    CompressedRowEntry &e = pRec->pRows[nRow];
    const uint64_t uBytes64 = 2 * static_cast<uint64_t>(nCount);
    if (uBytes64 > UINT32_MAX) return YX_ERR_NO_MEMORY;
    const auto uBytes = static_cast<uint32_t>(uBytes64);
    uint32_t uBlock;
    if (e.uOffset && bWholeRow) {
        // After a successful GrowFor a free block of the needed size exists at the heap's end, so
        // the Allocate that follows Free does not have to grow.
        if (!rowheap::FitsAfterFree(pRec->pHeap, e.uOffset, uBytes) && !rowheap::GrowFor(pRec->pHeap, uBytes))
            return YX_ERR_NO_MEMORY;
        rowheap::Free(pRec->pHeap, e.uOffset);
        // Cleared at once so that the entry never names a freed block, even if the allocation
        // fails.
        e = {0, 0};
        uBlock = rowheap::Allocate(pRec->pHeap, uBytes);
    } else if (e.uOffset) {
        // The old runs need not survive, since the new list replaces them all. On failure the
        // entry still points at the untouched old block.
        uBlock = rowheap::Resize(pRec->pHeap, e.uOffset, uBytes, false);
    } else {
        uBlock = rowheap::Allocate(pRec->pHeap, uBytes);
    }
    if (!uBlock) return YX_ERR_NO_MEMORY;
    std::memcpy(rowheap::Data(pRec->pHeap, uBlock), pRuns, uBytes);
    e = {uBlock, nCount};
    // The heap may have grown, and uDataSize reports its total size.
    pBitmap->uDataSize = rowheap::Total(pRec->pHeap);
    return YX_OK;
}

int StoreScratch(struct_YORL_Bitmap *pBitmap, int nRow, RunWriter &writer, bool bWholeRow) {
    // Finish writes the last open run, which can itself exceed the capacity, so Overflowed is
    // meaningful only afterwards. An overflow leaves the stored row unchanged.
    const size_t n = writer.Finish();
    if (writer.Overflowed()) return YX_ERR_PARAMETER;
    return StoreRow(pBitmap, nRow, RecordOf(pBitmap)->pScratch + 4, static_cast<int32_t>(n), bWholeRow);
}

RunWriter ScratchWriter(const struct_YORL_Bitmap *pBitmap) {
    const CompressedRecord *pRec = RecordOf(pBitmap);
    // The first 4 bytes are set aside for a count. A width of 100 gives 208 scratch bytes, so (208
    // - 4) / 2 = 102 runs, the same as MaxRuns. The longest case, alternating pixels that start
    // with a 1-bit, needs 101.
    return RunWriter(pRec->pScratch + 4, (pRec->uScratchSize - 4) / 2);
}

// Stores uPixels bits (from bit 0 of pBits) at column uCol of a row.
int WriteRowBits(struct_YORL_Bitmap *pBitmap, int nRow, uint64_t uCol, uint64_t uPixels, const uint8_t *pBits) {
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    RunWriter writer = ScratchWriter(pBitmap);
    // A full rewrite needs nothing from the old row, so StoreRow may free its block first.
    const bool bWholeRow = uCol == 0 && uPixels == uWidth;
    if (bWholeRow) {
        writer.AddBits(pBits, 0, uPixels);
    } else {
        const RowRuns old = StoredRuns(pBitmap, nRow);
        RunCursor cursor(old.pRuns, old.nCount);
        // The cursor only moves forward, so the part before the new bits is copied first and the
        // part after them last. In a blank row of 100 pixels, writing 16 at column 8 copies 8
        // pixels, then 76, and the writer merges equal colours at both seams.
        cursor.CopyTo(writer, 0, uCol);
        writer.AddBits(pBits, 0, uPixels);
        cursor.CopyTo(writer, uCol + uPixels, uWidth);
    }
    return StoreScratch(pBitmap, nRow, writer, bWholeRow);
}

// Temporary row for the plain-storage forms of the run-list calls.
class RowBuffer {
public:
    // Uses the caller's buffer when there is one, which must hold uBytes, and otherwise allocates
    // its own. Get returns null after a failed allocation, so callers test it before use.
    RowBuffer(void *pCaller, uint32_t uBytes)
        : m_p(static_cast<uint8_t *>(pCaller)), m_bOwned(pCaller == nullptr) {
        if (m_bOwned) m_p = static_cast<uint8_t *>(Y_OsAlloc(uBytes ? uBytes : 1));
    }
    ~RowBuffer() {
        // A caller's buffer is never freed here.
        if (m_bOwned && m_p) Y_OsFree(m_p);
    }
    RowBuffer(const RowBuffer &) = delete;
    RowBuffer &operator=(const RowBuffer &) = delete;
    uint8_t *Get() const { return m_p; }

private:
    uint8_t *m_p;
    bool m_bOwned;
};

// Holds the lock for a scope, so early returns and exceptions unlock too. The value Y_LockBitmap
// returned is handed back to Y_UnlockBitmap.
class BitmapLock {
public:
    explicit BitmapLock(struct_YORL_Bitmap *pBitmap) : m_pBitmap(pBitmap), m_nPrevious(Y_LockBitmap(pBitmap)) {}
    ~BitmapLock() { Y_UnlockBitmap(m_pBitmap, m_nPrevious); }
    BitmapLock(const BitmapLock &) = delete;
    BitmapLock &operator=(const BitmapLock &) = delete;

private:
    struct_YORL_Bitmap *m_pBitmap;
    int m_nPrevious;
};

// Common refusals of the run-list row calls.
int CheckRunCall(const struct_YORL_Bitmap *pBitmap, const void *pRuns) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    if (!pRuns) return YX_ERR_PARAMETER;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    // A height of 0 passes: the calls on whole rows then loop over nothing, and CheckRowCol
    // refuses every row.
    if (pBitmap->nWidth <= 0 || pBitmap->nHeight < 0) return YX_ERR_BITMAP;
    if ((pBitmap->uFlags & BITMAP_COMPRESSED) && !pBitmap->pData) return YX_ERR_BITMAP;
    return YX_OK;
}

int CheckRowCol(const struct_YORL_Bitmap *pBitmap, int nRow, int nCol) {
    if (nRow < 0 || nRow >= pBitmap->nHeight) return YX_ERR_PARAMETER;
    if (nCol < 0 || nCol >= pBitmap->nWidth) return YX_ERR_PARAMETER;
    return YX_OK;
}

uint32_t RowPadding(const struct_YORL_Bitmap *pBitmap) {
    // Bytes between the last pixel byte and the end of the line: a width of 100 in a 16-byte line
    // leaves 16 - 13 = 3. The line must be at least as long as the pixel bytes, or the subtraction
    // wraps.
    return static_cast<uint32_t>(pBitmap->nBytesPerLine) - static_cast<uint32_t>((pBitmap->nWidth + 7) / 8);
}

// Keeps a negative error code as it is and turns a wrong byte count into a write error.
int ShortTransfer(int n) { return n < 0 ? n : YX_ERR_WRITE; }

} // namespace

// ---- the record --------------------------------------------------------------

int CompressedCreate(struct_YORL_Bitmap *pBitmap) {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (pBitmap->nWidth <= 0 || pBitmap->nHeight <= 0) return YX_ERR_RANGE;
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    const auto uHeight = static_cast<uint64_t>(pBitmap->nHeight);
    // Room for a 4-byte count and width + 2 runs of 2 bytes each.
    const uint64_t uScratch = uWidth * 2 + 8;
    const uint64_t uRecord = sizeof(CompressedRecord) + uHeight * sizeof(CompressedRowEntry);
    if (uScratch > UINT32_MAX || uRecord > UINT32_MAX) return YX_ERR_NO_MEMORY;
    const uint64_t uPlain = static_cast<uint64_t>(static_cast<uint32_t>(pBitmap->nBytesPerLine)) * uHeight;
    // Compares an eighth of the plain bitmap size with 256 KiB. A 312-byte line times 3508 rows
    // gives 136812 + 12 and starts small; 620 bytes times 7016 rows gives 543740 + 12 and starts
    // at 4 MiB.
    const uint32_t uHeap = uPlain / 8 + 12 <= kSmallHeapLimit ? kSmallHeapLimit : rowheap::kLargeStart;

    // One block holds the record and its row entries. The entries are not filled in here, so they
    // rely on this call returning zeroed memory: offset 0 marks a row as never stored.
    auto *pRec = static_cast<CompressedRecord *>(Y_OsAllocInit(static_cast<uint32_t>(uRecord), 1));
    auto *pScratch = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(uScratch), 1));
    uint8_t *pHeap = rowheap::Create(uHeap);
    uint8_t *pEmpty = nullptr;
    // All three allocations are attempted before the test, so the cleanup below checks each
    // pointer on its own.
    bool bOk = pRec && pScratch && pHeap;
    if (bOk && uWidth > kMaxRun) {
        // 65535, 0, 65535, 0, ..., rest: two runs per full 65535 and the rest.
        const uint64_t uRuns = 2 * ((uWidth - 1) / kMaxRun) + 1;
        // The capacity is exact: 65536 pixels need 65535, 0, 1, and 131070 need 65535, 0, 65535.
        // Subtracting 1 from the width keeps an exact multiple from asking for two runs more.
        pEmpty = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(ListBytes(static_cast<int32_t>(uRuns)))));
        if (pEmpty) {
            RunWriter writer(pEmpty + 4, static_cast<size_t>(uRuns));
            writer.Add(0, uWidth);
            StoreCount(pEmpty, static_cast<int32_t>(writer.Finish()));
        }
        bOk = pEmpty != nullptr;
    }
    if (!bOk) {
        if (pRec) Y_OsFree(pRec);
        if (pScratch) Y_OsFree(pScratch);
        rowheap::Destroy(pHeap);
        return YX_ERR_NO_MEMORY;
    }
    pRec->pScratch = pScratch;
    pRec->pEmptyRow = pEmpty;
    pRec->uScratchSize = static_cast<uint32_t>(uScratch);
    pRec->pHeap = pHeap;
    pRec->nReserved = 0;
    pRec->pRows = reinterpret_cast<CompressedRowEntry *>(pRec + 1);
    // Set last, so a failed creation leaves the bitmap's pData as it was.
    pBitmap->pData = pRec;
    return YX_OK;
}

void CompressedDestroy(struct_YORL_Bitmap *pBitmap) {
    if (!pBitmap || !pBitmap->pData) return;
    CompressedRecord *pRec = RecordOf(pBitmap);
    rowheap::Destroy(pRec->pHeap);
    if (pRec->pEmptyRow) Y_OsFree(pRec->pEmptyRow);
    if (pRec->pScratch) Y_OsFree(pRec->pScratch);
    // Goes last because the other pointers are read from it; the row entries are part of the same
    // block.
    Y_OsFree(pRec);
    // Makes a second call do nothing.
    pBitmap->pData = nullptr;
}

// ---- plain bits in and out, for the row functions -------------------------------

int CompressedReadBits(struct_YORL_Bitmap *pBitmap, uint8_t *pBuffer, int nRow, int nCol, uint32_t uBytes) {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_BITMAP;
    if (CheckRowCol(pBitmap, nRow, nCol) != YX_OK) return YX_ERR_PARAMETER;
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    const auto uLine = static_cast<uint64_t>(static_cast<uint32_t>(pBitmap->nBytesPerLine));
    // Reading starts at the byte that holds the column, so column 13 starts at 8.
    uint64_t uCol = static_cast<uint64_t>(nCol) & ~uint64_t(7);
    uint64_t uDone = 0;
    for (int y = nRow; uDone < uBytes && y < pBitmap->nHeight; ++y) {
        // With a width of 100, 16-byte lines, column 13 and 20 bytes asked for, the first row
        // gives 15 bytes: 92 pixels in 12 bytes and 3 of padding. The next row gives the remaining
        // 5 bytes from column 0.
        const uint64_t uTake = std::min(uLine - uCol / 8, uBytes - uDone);
        const uint64_t uPixels = std::min(uWidth - uCol, 8 * uTake);
        const RowRuns r = StoredRuns(pBitmap, y);
        ExpandRuns(r.pRuns, r.nCount, uCol, uPixels, pBuffer + uDone);
        const uint64_t uBits = (uPixels + 7) / 8;
        std::memset(pBuffer + uDone + uBits, 0, static_cast<size_t>(uTake - uBits));
        uDone += uTake;
        uCol = 0;
    }
    return static_cast<int>(uDone);
}

int CompressedWriteBits(struct_YORL_Bitmap *pBitmap, const uint8_t *pBuffer, int nRow, int nCol, uint32_t uBytes) {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_BITMAP;
    if (CheckRowCol(pBitmap, nRow, nCol) != YX_OK) return YX_ERR_PARAMETER;
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    const auto uLine = static_cast<uint64_t>(static_cast<uint32_t>(pBitmap->nBytesPerLine));
    uint64_t uCol = static_cast<uint64_t>(nCol) & ~uint64_t(7);
    uint64_t uDone = 0;
    for (int y = nRow; uDone < uBytes && y < pBitmap->nHeight; ++y) {
        const uint64_t uTake = std::min(uLine - uCol / 8, uBytes - uDone);
        // Padding bytes in the buffer count towards uTake but carry no pixels, so they are
        // skipped.
        const uint64_t uPixels = std::min(uWidth - uCol, 8 * uTake);
        const int nStatus = WriteRowBits(pBitmap, y, uCol, uPixels, pBuffer + uDone);
        // Rows written before the failure stay written.
        if (nStatus <= 0) return nStatus;
        uDone += uTake;
        uCol = 0;
    }
    return static_cast<int>(uDone);
}

// Bit 0 of the buffer lies at column nColOffset, and the segments are start and end pairs, end
// excluded, counted from there. With an offset of 10 the pair 3, 7 replaces columns 13 to 16 with
// buffer bits 3 to 6. Pixels outside the segments keep their value.
int CompressedWriteSegments(struct_YORL_Bitmap *pBitmap, const uint8_t *pBuffer, int nRow, int nColOffset,
                            const int32_t *pSegments, uint32_t uValues) {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_BITMAP;
    if (!pBuffer || (!pSegments && uValues >= 2)) return YX_ERR_PARAMETER;
    if (nRow < 0 || nRow >= pBitmap->nHeight) return YX_ERR_PARAMETER;
    const int64_t nWidth = pBitmap->nWidth;
    const RowRuns old = StoredRuns(pBitmap, nRow);
    RunCursor cursor(old.pRuns, old.nCount);
    RunWriter writer = ScratchWriter(pBitmap);
    int64_t nPos = 0; // row columns before nPos are done
    bool bChanged = false;
    // A last value without a partner is ignored.
    for (uint32_t i = 0; i + 1 < uValues; i += 2) {
        // Clipped to the row, to the buffer's start and to what is done.
        const int64_t nStart = std::max({nColOffset + int64_t(pSegments[i]), nPos, int64_t(nColOffset)});
        const int64_t nEnd = std::min(nColOffset + int64_t(pSegments[i + 1]), nWidth);
        // Overlaps are written once and segments that lie wholly in the part already done are
        // dropped: after columns 0 to 10, a segment from 5 to 20 only adds 10 to 20. This keeps
        // both the cursor and the writer moving forward.
        if (nEnd <= nStart) continue;
        // Copies the old pixels in the gap before this segment.
        cursor.CopyTo(writer, static_cast<uint64_t>(nPos), static_cast<uint64_t>(nStart));
        const auto uSrc = static_cast<uint64_t>(nStart - nColOffset);
        writer.AddBits(pBuffer + uSrc / 8, static_cast<unsigned>(uSrc & 7), static_cast<uint64_t>(nEnd - nStart));
        nPos = nEnd;
        bChanged = true;
    }
    // Nothing was left after clipping, so the stored row and the heap are not touched.
    if (!bChanged) return YX_OK;
    cursor.CopyTo(writer, static_cast<uint64_t>(nPos), static_cast<uint64_t>(nWidth));
    return StoreScratch(pBitmap, nRow, writer, false);
}

int CompressedReadPixelByte(struct_YORL_Bitmap *pBitmap, uint8_t *pOut, int nRow, int nCol) {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_BITMAP;
    if (!pOut) return YX_ERR_PARAMETER;
    if (CheckRowCol(pBitmap, nRow, nCol) != YX_OK) return YX_ERR_PARAMETER;
    const uint64_t uCol = static_cast<uint64_t>(nCol) & ~uint64_t(7);
    // In the last byte of a row only the real pixels are set: with a width of 100, column 98 reads
    // 4 pixels from column 96 and the low 4 bits come out as 0.
    const uint64_t uPixels = std::min<uint64_t>(8, static_cast<uint64_t>(pBitmap->nWidth) - uCol);
    const RowRuns r = StoredRuns(pBitmap, nRow);
    ExpandRuns(r.pRuns, r.nCount, uCol, uPixels, pOut);
    return YX_OK;
}

// Reverses the runs inside their own block; the heap is asked for space only when the list has to
// become one run longer.
int MirrorStoredRow(struct_YORL_Bitmap *pBitmap, int nRow) {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_BITMAP;
    if (nRow < 0 || nRow >= pBitmap->nHeight) return YX_ERR_PARAMETER;
    CompressedRecord *pRec = RecordOf(pBitmap);
    CompressedRowEntry &e = pRec->pRows[nRow];
    if (!e.uOffset || e.nCount <= 0) return YX_OK; // all 0-bits either way
    int32_t n = e.nCount;
    // The mirrored row must start with a 0-run: an even list starting with
    // 1-bits gets an empty 0-run at its end first.
    if ((n & 1) == 0 && LoadRun(rowheap::Data(pRec->pHeap, e.uOffset), 0) != 0) {
        // An even list ends in 1-bits, so its mirror image starts with them and needs an empty
        // 0-run in front. 3, 4, 2, 1 becomes 3, 4, 2, 1, 0 and is then reversed to 0, 1, 2, 4, 3.
        const uint32_t uBlock = rowheap::Resize(pRec->pHeap, e.uOffset, 2 * static_cast<uint32_t>(n + 1), true);
        if (!uBlock) return YX_ERR_NO_MEMORY;
        e.uOffset = uBlock;
        StoreRun(rowheap::Data(pRec->pHeap, uBlock), static_cast<size_t>(n), 0);
        e.nCount = ++n;
        pBitmap->uDataSize = rowheap::Total(pRec->pHeap);
    }
    // Fetched again because Resize may have moved both the block and the heap.
    uint8_t *pRuns = rowheap::Data(pRec->pHeap, e.uOffset);
    // An even list gets here only with an empty first run, which stays in place: 0, 4, 2, 1
    // becomes 0, 1, 2, 4.
    const size_t uFirst = (n & 1) ? 0 : 1;
    for (size_t i = uFirst, j = static_cast<size_t>(n) - 1; i < j; ++i, --j) {
        const uint16_t a = LoadRun(pRuns, i);
        StoreRun(pRuns, i, LoadRun(pRuns, j));
        StoreRun(pRuns, j, a);
    }
    // An odd list that began with an empty 0-run now ends with it, and it is dropped: 0, 4, 3
    // reverses to 3, 4, 0 and is kept as 3, 4. The block keeps its size.
    if ((n & 1) && n > 1 && LoadRun(pRuns, static_cast<size_t>(n) - 1) == 0) e.nCount = n - 1;
    return YX_OK;
}

} // namespace yx::kernel

using namespace yx::kernel;
using namespace yx::kernel::rle;

// ---- run-list rows ---------------------------------------------------------------

YX_API int Y_PutBitmapRowCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, const void *pRuns, uint32_t uRow,
                                    uint32_t uRows) try {
    const int nCheck = CheckRunCall(pBitmap, pRuns);
    if (nCheck != YX_OK) return nCheck;
    const auto uHeight = static_cast<uint32_t>(pBitmap->nHeight);
    if (uRow > uHeight) return YX_ERR_PARAMETER;
    // Clips to the last row without forming uRow + uRows, which could wrap. A start equal to the
    // height gives no rows and succeeds.
    const uint32_t uEnd = uRow + std::min(uRows, uHeight - uRow);
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    const uint64_t uMaxRuns = MaxRuns(pBitmap);
    const auto *p = static_cast<const uint8_t *>(pRuns);

    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        for (uint32_t y = uRow; y < uEnd; ++y) {
            // Each list is checked just before it is stored, so a bad one stops the call with the
            // rows before it already replaced.
            if (!ValidList(p, uMaxRuns, uWidth)) return YX_ERR_PARAMETER;
            const int32_t n = LoadCount(p);
            // Passing false makes StoreRow resize the old block instead of freeing it first.
            const int nStatus = StoreRow(pBitmap, static_cast<int>(y), p + 4, n, false);
            if (nStatus != YX_OK) return nStatus;
            p += ListBytes(n);
        }
        return YX_OK;
    }
    const auto uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    // pBuffer is used only for plain storage and may be null; otherwise it must hold a whole line.
    RowBuffer row(pBuffer, uLine);
    if (!row.Get()) return YX_ERR_NO_MEMORY;
    BitmapLock lock(pBitmap);
    for (uint32_t y = uRow; y < uEnd; ++y) {
        if (!ValidList(p, uMaxRuns, uWidth)) return YX_ERR_PARAMETER;
        const int32_t n = LoadCount(p);
        ExpandRuns(p + 4, n, 0, uWidth, row.Get());
        std::memset(row.Get() + (uWidth + 7) / 8, 0, RowPadding(pBitmap));
        const int nPut = Y_PutBitmapRow(pBitmap, row.Get(), static_cast<int>(y), uLine);
        if (nPut != static_cast<int>(uLine)) return ShortTransfer(nPut);
        p += ListBytes(n);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetBitmapRowCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, void *pRuns, uint32_t uRow,
                                    uint32_t uRows) try {
    const int nCheck = CheckRunCall(pBitmap, pRuns);
    if (nCheck != YX_OK) return nCheck;
    const auto uHeight = static_cast<uint32_t>(pBitmap->nHeight);
    if (uRow > uHeight) return YX_ERR_PARAMETER;
    const uint32_t uEnd = uRow + std::min(uRows, uHeight - uRow);
    auto *p = static_cast<uint8_t *>(pRuns);

    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        // Lists are written one after another with no limit, so the caller's memory must have room
        // for the longest possible list of each row.
        for (uint32_t y = uRow; y < uEnd; ++y) p += CopyRowList(pBitmap, static_cast<int>(y), p);
        return YX_OK;
    }
    const auto uLine = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    RowBuffer row(pBuffer, uLine);
    if (!row.Get()) return YX_ERR_NO_MEMORY;
    BitmapLock lock(pBitmap);
    for (uint32_t y = uRow; y < uEnd; ++y) {
        const int nGot = Y_GetBitmapRow(pBitmap, row.Get(), static_cast<int>(y), uLine);
        if (nGot < 0) return nGot;
        // The row must bring at least enough bytes for all its pixels, since AddBits reads that
        // many.
        if (static_cast<uint64_t>(nGot) * 8 < uWidth) return YX_ERR_WRITE;
        RunWriter writer(p + 4, kNoLimit);
        writer.AddBits(row.Get(), 0, uWidth);
        const auto n = static_cast<int32_t>(writer.Finish());
        StoreCount(p, n);
        p += ListBytes(n);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_PutBitmapRowColCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, const void *pRuns, int nRow,
                                       int nCol, uint32_t uPixels) try {
    int nCheck = CheckRunCall(pBitmap, pRuns);
    if (nCheck == YX_OK) nCheck = CheckRowCol(pBitmap, nRow, nCol);
    if (nCheck != YX_OK) return nCheck;
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    const auto uCol = static_cast<uint64_t>(nCol);
    const auto *p = static_cast<const uint8_t *>(pRuns);
    // The list has to cover exactly uPixels, and these must end within the row. The check also
    // runs for 0 pixels, so a malformed list is refused even then.
    if (uPixels > uWidth - uCol || !ValidList(p, MaxRuns(pBitmap), uPixels)) return YX_ERR_PARAMETER;
    if (uPixels == 0) return YX_OK;
    const int32_t n = LoadCount(p);

    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        if (uCol == 0 && uPixels == uWidth) return StoreRow(pBitmap, nRow, p + 4, n, false);
        const RowRuns old = StoredRuns(pBitmap, nRow);
        RunCursor kept(old.pRuns, old.nCount);
        RunCursor given(p + 4, n);
        RunWriter writer = ScratchWriter(pBitmap);
        // Two cursors feed one writer: the old row up to the column, the given list from its own
        // start, then the old row from behind the new pixels. Runs of equal colour join where the
        // pieces meet.
        kept.CopyTo(writer, 0, uCol);
        given.CopyTo(writer, 0, uPixels);
        kept.CopyTo(writer, uCol + uPixels, uWidth);
        return StoreScratch(pBitmap, nRow, writer, false);
    }
    // Plain storage takes whole bytes from the byte that holds the column.
    RowBuffer row(pBuffer, static_cast<uint32_t>(pBitmap->nBytesPerLine));
    if (!row.Get()) return YX_ERR_NO_MEMORY;
    const auto uBytes = static_cast<uint32_t>((uPixels + 7) / 8);
    ExpandRuns(p + 4, n, 0, uPixels, row.Get());
    BitmapLock lock(pBitmap);
    const int nPut = Y_PutBitmapRowCol(pBitmap, row.Get(), nRow, nCol, uBytes);
    return nPut == static_cast<int>(uBytes) ? YX_OK : ShortTransfer(nPut);
} YX_CATCH(-1)

YX_API int Y_GetBitmapRowColCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, void *pRuns, int nRow, int nCol,
                                       uint32_t uPixels) try {
    int nCheck = CheckRunCall(pBitmap, pRuns);
    if (nCheck == YX_OK) nCheck = CheckRowCol(pBitmap, nRow, nCol);
    if (nCheck != YX_OK) return nCheck;
    const auto uWidth = static_cast<uint64_t>(pBitmap->nWidth);
    auto *p = static_cast<uint8_t *>(pRuns);
    uint64_t uCol = static_cast<uint64_t>(nCol);
    uint64_t uLeft = uPixels;

    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        // A request longer than the rest of the row continues at column 0 of the next one. Each
        // row touched gets its own list, and the call ends quietly at the last row.
        for (int y = nRow; uLeft > 0 && y < pBitmap->nHeight; ++y) {
            const uint64_t uTake = std::min(uWidth - uCol, uLeft);
            const RowRuns r = StoredRuns(pBitmap, y);
            RunWriter writer(p + 4, kNoLimit);
            // Each list starts with a 0-run of its own, empty when the first pixel asked for is a
            // 1-bit.
            RunCursor(r.pRuns, r.nCount).CopyTo(writer, uCol, uCol + uTake);
            const auto n = static_cast<int32_t>(writer.Finish());
            StoreCount(p, n);
            p += ListBytes(n);
            uLeft -= uTake;
            uCol = 0;
        }
        return YX_OK;
    }
    // Plain storage: the bytes that cover the pixels, encoded from the column's bit.
    RowBuffer row(pBuffer, static_cast<uint32_t>(pBitmap->nBytesPerLine));
    if (!row.Get()) return YX_ERR_NO_MEMORY;
    BitmapLock lock(pBitmap);
    for (int y = nRow; uLeft > 0 && y < pBitmap->nHeight; ++y) {
        const uint64_t uTake = std::min(uWidth - uCol, uLeft);
        // The bits in front of the column within its first byte count too: column 13 with 10
        // pixels gives (5 + 10 + 7) / 8 = 2 bytes, and encoding then starts at bit 5.
        const auto uBytes = static_cast<uint32_t>(((uCol & 7) + uTake + 7) / 8);
        const int nGot = Y_GetBitmapRowCol(pBitmap, row.Get(), y, static_cast<int>(uCol), uBytes);
        if (nGot < 0) return nGot;
        if (nGot != static_cast<int>(uBytes)) return YX_ERR_WRITE;
        RunWriter writer(p + 4, kNoLimit);
        writer.AddBits(row.Get(), static_cast<unsigned>(uCol & 7), uTake);
        const auto n = static_cast<int32_t>(writer.Finish());
        StoreCount(p, n);
        p += ListBytes(n);
        uLeft -= uTake;
        uCol = 0;
    }
    return YX_OK;
} YX_CATCH(-1)

// ---- the row heap ------------------------------------------------------------------

YX_API int Y_TrimBitmapHeap(struct_YORL_Bitmap *pBitmap) try {
    if (!IsCompressedBitmap(pBitmap)) return YX_ERR_PARAMETER;
    CompressedRecord *pRec = RecordOf(pBitmap);
    // Also the answer when there is nothing worth trimming, such as a heap that ends in a used
    // block.
    if (!rowheap::Trim(pRec->pHeap)) return YX_FAILURE;
    pBitmap->uDataSize = rowheap::Total(pRec->pHeap);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GrowBitmapHeap(struct_YORL_Bitmap *pBitmap, int nBytes) try {
    if (!IsCompressedBitmap(pBitmap) || nBytes < 0) return YX_ERR_PARAMETER;
    CompressedRecord *pRec = RecordOf(pBitmap);
    // nBytes is the free space wanted at the heap's end, not the new total; Grow counts free bytes
    // already there and rounds the total up to whole steps.
    if (!rowheap::Grow(pRec->pHeap, static_cast<uint32_t>(nBytes))) return YX_FAILURE;
    pBitmap->uDataSize = rowheap::Total(pRec->pHeap);
    return YX_OK;
} YX_CATCH(-1)
