// The clean-up frame: polarity, pixel roles, muted fills and the builders
// of region records.
#include "docclean.h"

#include <algorithm>
#include <cstring>

namespace yx::imgproc {

// Decides which bit of a 1-bit page is black, reads and writes pixels by that role, and turns
// runs, GDI regions and differences of regions into YorlRgn records. Polarity comes first, since
// PixelRoles is constructed from it and from the raw data pointer, so the rows should be plain and
// locked before that. The record makers share one path through RgnBuilder: Begin, then Add by
// ascending row, then Finish, which hands the record over. In a record, each row holds a byte
// offset and a value count into one shared array of [start, end) columns.
int DocCleanPolarity(struct_YORL_Bitmap *pBitmap) {
    if (!pBitmap || !pBitmap->hPalette) return 0;
    RGBQUAD q[2] = {};
    if (Y_GetPaletteEntries(pBitmap->hPalette, 0, 2, q) != 2) return 0;
    auto is = [](const RGBQUAD &e, int v) { return e.rgbRed == v && e.rgbGreen == v && e.rgbBlue == v; };
    if (is(q[0], 0) && is(q[1], 255)) return 1;
    if (is(q[0], 255) && is(q[1], 0)) return 2;
    return 0;
}

// Keeps the data pointer, the size and whether a region exists as they are now. If the bitmap's
// rows move or it gains or loses its region afterwards, a new object is needed.
PixelRoles::PixelRoles(struct_YORL_Bitmap *bmp, int nPolarity)
    : b(bmp), pData(static_cast<uint8_t *>(bmp->pData)), nStride(bmp->nBytesPerLine), W(bmp->nWidth),
      H(bmp->nHeight), bClearIsBlack(nPolarity == 1), bRegion(bmp->pRgn != nullptr) {}

bool PixelRoles::In(int nRow, int nCol) const {
    if (nRow < 0 || nRow >= H || nCol < 0 || nCol >= W) return false;
    if (!bRegion) return true;
    const YorlRgn *r = b->pRgn;
    if (nRow < r->rcBounds.top || nRow >= r->rcBounds.bottom || nCol < r->rcBounds.left || nCol >= r->rcBounds.right)
        return false;
    const YorlRgnRow &row = r->pRows[nRow - r->rcBounds.top];
    // nOffset counts bytes, not values, hence the detour through uint8_t.
    const int32_t *p = reinterpret_cast<const int32_t *>(reinterpret_cast<const uint8_t *>(r->pSegments) + row.nOffset);
    // the pair whose start is the last not above the column
    const int32_t *e = std::upper_bound(p, p + row.nCount, nCol);
    // Starts sit at even and ends at odd indexes, so an odd number of values not above the column
    // means an open pair. With 2, 5, 8, 10, column 2 gives i = 1 and is inside; column 5 gives i =
    // 2 and is outside.
    const ptrdiff_t i = e - p;
    return (i & 1) == 1;  // inside a [start, end) pair
}

int PlainRows::Open(struct_YORL_Bitmap *bmp) {
    b = bmp;
    if (bmp->uFlags & BITMAP_COMPRESSED) {
        const int nStatus = Y_ToggleBitmapCompression(bmp);
        if (nStatus != YX_OK) {
            // Forgotten, so that the destructor does not unlock a bitmap that was not locked here.
            b = nullptr;
            return nStatus;
        }
    }
    nLock = Y_LockBitmap(bmp);
    // b stays set even when no data came back, so the destructor still releases the lock.
    return bmp->pData ? YX_OK : YX_ERR_BITMAP;
}

PlainRows::~PlainRows() {
    if (b) Y_UnlockBitmap(b, nLock);
}

namespace {
int Quiet(int, void *) { return YX_OK; }
} // namespace

MutedProgress::MutedProgress() {
    // Must be read before it is replaced: the other order would save Quiet and lose the caller's
    // callback.
    pfnSaved = Y_GetStatusCallBack(&pSaved);
    Y_SetStatusCallBack(Quiet, nullptr);
}

MutedProgress::~MutedProgress() { Y_SetStatusCallBack(pfnSaved, pSaved); }

int MutedWhiteFill(struct_YORL_Bitmap *pBitmap) {
    MutedProgress muted;
    return Y_FillBitmap(pBitmap, 0x00FFFFFF);
}

int MakeMarkMask(struct_YORL_Bitmap *pMask, int nWidth, int nHeight) {
    // Entry 0 is white, so a mark is a set bit: polarity 2 in the terms of DocCleanPolarity.
    RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Earlier contents are overwritten, not freed, so pMask must not own a bitmap on entry.
    std::memset(pMask, 0, sizeof *pMask);
    int nStatus = Y_CreateBitmap(pMask, 1, nWidth, nHeight, 1, 0, pal, TOP_LEFT, nullptr, 0);
    if (nStatus == YX_OK) nStatus = MutedWhiteFill(pMask);
    if (nStatus != YX_OK) Y_FreeBitmap(pMask);
    return nStatus;
}

// ---- region records ------------------------------------------------------------

RgnBuilder::~RgnBuilder() {
    if (r) Y_DeleteYorlRgn(r);
}

int RgnBuilder::Begin(int top, int bottom, int nWidth) {
    nTop = top;
    nBottom = std::max(top, bottom);
    // Held in r at once, so that the destructor cleans up if the row table fails. Callers must
    // stop on a bad status, because Add does not check for a missing table.
    r = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    if (!r) return YX_ERR_NO_MEMORY;
    const uint32_t uRows = uint32_t(nBottom - nTop);
    if (uRows) {
        r->pRows = static_cast<YorlRgnRow *>(Y_OsAllocInit(uRows * sizeof(YorlRgnRow), 1));
        if (!r->pRows) return YX_ERR_NO_MEMORY;
    }
    // The bytes of the fullest possible row: separate pairs need a gap between them, so a width of
    // 5 holds at most 3 pairs, or 4 * 6 = 24 bytes.
    const uint32_t uRowWorth = 4u * uint32_t(((int64_t{nWidth} + 1) & ~int64_t{1}));
    // Grows by as many full rows as fit in 16384 bytes, but at least one: 24 bytes a row gives 682
    // rows, or 16368 bytes.
    uStep = std::max(uRowWorth, uRowWorth ? 16384u / uRowWorth * uRowWorth : 0u);
    if (!uStep) uStep = 16;
    return YX_OK;
}

int RgnBuilder::CloseRow() {
    if (nCurrent < 0) return YX_OK;
    // Counts values, two to a pair: 24 bytes since nRowFirst make 6.
    const int nCount = int((uUsed - uint32_t(nRowFirst)) / 4);
    if (nCount) {
        if (nFirstRow < 0) nFirstRow = nCurrent;
        nLastRow = nCurrent;
        YorlRgnRow &row = r->pRows[nCurrent - nTop];
        row.nCount = nCount;
        row.nOffset = nRowFirst;
    }
    nCurrent = -1;
    return YX_OK;
}

int RgnBuilder::Add(int nRow, int nStart, int nEnd) {
    // A failed growth sticks, so callers may miss one bad status and still get the error from the
    // next Add or from Finish.
    if (bFailed || !r) return YX_ERR_NO_MEMORY;
    if (nStart >= nEnd || nRow < nTop || nRow >= nBottom) return YX_OK;
    if (nRow != nCurrent) {
        CloseRow();
        nCurrent = nRow;
        nRowFirst = int(uUsed);
    }
    // One step is enough, as uStep is a multiple of 8 and never 0. The block may move, which the
    // rows survive because they hold offsets, not pointers.
    if (uUsed + 8 > uCapacity) {
        void *p = Y_OsReAlloc(r->pSegments, uCapacity + uStep);
        if (!p) {
            bFailed = true;
            return YX_ERR_NO_MEMORY;
        }
        r->pSegments = static_cast<int32_t *>(p);
        uCapacity += uStep;
    }
    int32_t *v = reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(r->pSegments) + uUsed);
    // a pair touching the row's last one joins it
    if (int(uUsed) > nRowFirst && v[-1] >= nStart) {
        v[-1] = std::max(v[-1], nEnd);
    } else {
        v[0] = nStart;
        v[1] = nEnd;
        uUsed += 8;
    }
    if (nFirstRow < 0 && nLastRow < 0 && uUsed == 8) nLeft = nStart, nRight = nEnd;
    nLeft = std::min(nLeft, nStart);
    nRight = std::max(nRight, nEnd);
    return YX_OK;
}

YorlRgn *RgnBuilder::Finish(int *pnStatus) {
    CloseRow();
    if (bFailed || !r) {
        *pnStatus = YX_ERR_NO_MEMORY;
        return nullptr;
    }
    YorlRgn *out = r;
    // No pairs at all is a success: the caller gets a fresh record without rows, and null is left
    // to mean failure.
    if (nFirstRow < 0) {
        Y_DeleteYorlRgn(r);
        r = nullptr;
        out = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
        *pnStatus = out ? YX_OK : YX_ERR_NO_MEMORY;
        return out;
    }
    // the row table starts at the first non-empty row
    const int nRows = nLastRow - nFirstRow + 1;
    // Rows are looked up relative to rcBounds.top, so the table must begin there. With nTop 10 and
    // pairs in rows 12 to 15, four entries move from index 2 to 0. This has to precede the
    // shrinking, which would cut off the tail.
    if (nFirstRow > nTop) std::memmove(out->pRows, out->pRows + (nFirstRow - nTop), size_t(nRows) * sizeof(YorlRgnRow));
    out->uRowTableSize = uint32_t(nRows) * sizeof(YorlRgnRow);
    // If shrinking fails, the larger block simply stays in use.
    if (void *p = Y_OsReAlloc(out->pRows, out->uRowTableSize)) out->pRows = static_cast<YorlRgnRow *>(p);
    out->uSegmentSize = uUsed;
    if (void *p = Y_OsReAlloc(out->pSegments, uUsed)) out->pSegments = static_cast<int32_t *>(p);
    out->rcBounds = RECT{nLeft, nFirstRow, nRight, nLastRow + 1};
    // Ownership passes to the caller; the destructor must no longer delete the record.
    r = nullptr;
    *pnStatus = YX_OK;
    return out;
}

namespace {

const int32_t *Values(const YorlRgn *r, int nRow, int *pnCount) {
    *pnCount = 0;
    // A row outside the record reads as one without pairs, so RgnSubtract can ask b for each row
    // of a.
    if (!r || !r->pRows || nRow < r->rcBounds.top || nRow >= r->rcBounds.bottom) return nullptr;
    const YorlRgnRow &row = r->pRows[nRow - r->rcBounds.top];
    *pnCount = row.nCount;
    return reinterpret_cast<const int32_t *>(reinterpret_cast<const uint8_t *>(r->pSegments) + row.nOffset);
}

} // namespace

int RgnFromGdiRegion(HRGN hRgn, YorlRgn **ppOut) {
    *ppOut = nullptr;
    RECT box{};
    if (!hRgn || GetRgnBox(hRgn, &box) == RGN_ERROR) return YX_ERR_PARAMETER;
    // the region's rectangles come in bands of rows, left to right
    const DWORD uSize = GetRegionData(hRgn, 0, nullptr);
    std::vector<uint8_t> data(std::max<size_t>(uSize, sizeof(RGNDATA)));
    RGNDATA *pData = reinterpret_cast<RGNDATA *>(data.data());
    if (uSize && GetRegionData(hRgn, uSize, pData) != uSize) return YX_ERR_PARAMETER;
    const DWORD uCount = uSize ? pData->rdh.nCount : 0;
    const RECT *pRects = reinterpret_cast<const RECT *>(pData->Buffer);
    RgnBuilder rb;
    int nStatus = rb.Begin(box.top, box.bottom, box.right - box.left);
    for (DWORD i = 0; nStatus == YX_OK && i < uCount;) {
        DWORD j = i;
        while (j < uCount && pRects[j].top == pRects[i].top) ++j;
        // Goes through the whole band row by row, since finishing one rectangle before the next
        // would return to rows the builder has already closed.
        for (int y = pRects[i].top; nStatus == YX_OK && y < pRects[i].bottom; ++y)
            for (DWORD k = i; nStatus == YX_OK && k < j; ++k) nStatus = rb.Add(y, pRects[k].left, pRects[k].right);
        i = j;
    }
    if (nStatus != YX_OK) return nStatus;
    *ppOut = rb.Finish(&nStatus);
    return nStatus;
}

int RgnSubtract(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b) {
    if (!ppOut || !a || !b) return YX_ERR_PARAMETER;
    *ppOut = nullptr;
    RgnBuilder rb;
    int nStatus = rb.Begin(a->rcBounds.top, a->rcBounds.bottom, a->rcBounds.right - a->rcBounds.left);
    for (int y = a->rcBounds.top; nStatus == YX_OK && y < a->rcBounds.bottom; ++y) {
        int na = 0, nb = 0;
        const int32_t *pa = Values(a, y, &na), *pb = Values(b, y, &nb);
        // Pairs of b that end at or before s cannot touch later pairs of a either, so j never
        // moves back. k starts from it afresh because one pair of b may span several of a.
        int j = 0;
        for (int i = 0; nStatus == YX_OK && i + 1 < na; i += 2) {
            int s = pa[i];
            const int e = pa[i + 1];
            while (j + 1 < nb && pb[j + 1] <= s) j += 2;
            // s is the start of what is still uncovered. For [0, 10) less [2, 4) and [6, 12), this
            // adds [0, 2) and [4, 6), then s becomes 12 and nothing remains.
            for (int k = j; s < e && k + 1 < nb && pb[k] < e; k += 2) {
                if (pb[k] > s) nStatus = rb.Add(y, s, pb[k]);
                s = std::max(s, pb[k + 1]);
            }
            if (s < e && nStatus == YX_OK) nStatus = rb.Add(y, s, e);
        }
    }
    if (nStatus != YX_OK) return nStatus;
    *ppOut = rb.Finish(&nStatus);
    return nStatus;
}

int RgnFromRuns(YorlRgn **ppOut, const std::vector<Run> &runs, int nWidth, const PixelRoles *pRoles, int *pnWhite,
                int *pnBlack) {
    if (!ppOut) return YX_ERR_PARAMETER;
    *ppOut = nullptr;
    int nWhite = 0, nBlack = 0;
    RgnBuilder rb;
    const int nTop = runs.empty() ? 0 : runs.front().nRow, nBottom = runs.empty() ? 0 : runs.back().nRow + 1;
    int nStatus = rb.Begin(nTop, nBottom, nWidth);
    for (const Run &r : runs) {
        if (nStatus != YX_OK) break;
        nStatus = rb.Add(r.nRow, r.nStart, r.nEnd);
        // Reads the pixels as they are now, so the counts describe the page only if the runs have
        // not been erased yet.
        if (pRoles)
            for (int x = r.nStart; x < r.nEnd; ++x) (pRoles->IsObject(r.nRow, x) ? nBlack : nWhite)++;
    }
    if (pnWhite) *pnWhite = nWhite;
    if (pnBlack) *pnBlack = nBlack;
    if (nStatus != YX_OK) return nStatus;
    *ppOut = rb.Finish(&nStatus);
    return nStatus;
}

HRGN GdiRegionFromRgn(struct_YORL_Bitmap *pBitmap, YorlRgn *r) {
    struct_YORL_Bitmap carrier;
    // The carrier only borrows the bitmap and r, and is not freed; pBitmap keeps its own region.
    Y_CopyBitmapHandle(&carrier, pBitmap);
    carrier.pRgn = r;
    carrier.nViewPerspective = TOP_LEFT;  // stored coordinates
    HRGN h = nullptr;
    if (Y_GetBitmapRgnHandle(&carrier, nullptr, &h) != YX_OK) h = nullptr;
    return h;
}

void HandRecordToCopy(struct_YORL_Bitmap *pBitmap, YorlRgn *pRgn, struct_YORL_Bitmap *pOut) {
    Y_CopyBitmapHandle(pOut, pBitmap);
    pOut->pRgn = pRgn;
}

HRGN HandOutSingleRegion(bool bWanted, bool bRecordForm, HRGN hSingle, struct_YORL_Bitmap *pBitmap,
                         struct_YORL_Bitmap *pOut) {
    // The handle goes back undeleted, and the caller now owns it.
    if (bWanted && !bRecordForm) return hSingle;
    if (bWanted) {
        YorlRgn *pRec = nullptr;
        // If the conversion fails, pOut is left untouched; the handle is deleted either way.
        if (RgnFromGdiRegion(hSingle, &pRec) == YX_OK) HandRecordToCopy(pBitmap, pRec, pOut);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(hSingle));
    return nullptr;
}

} // namespace yx::imgproc
