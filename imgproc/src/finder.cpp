// The connected-object finder of the clean-up operations: a row scan for
// black runs, a boundary trace from each object's first pixel, the outline
// scan-converted into runs (holes included), and the reports.
#include "finder.h"

#include <algorithm>
#include <cstring>

namespace yx::imgproc {
namespace {

// Finds small connected objects in a one-bit image, offers each to a callback and then erases,
// inverts or keeps it. Rows are scanned from the top, so an object is taken up at its topmost row;
// Tracer walks the outline from there, BuildEdges turns the corners into vertical edges and
// FillRuns turns those into runs of columns. The runs mark a mask of visited pixels, feed the
// counts and the region for the callback, and drive the removal. The mask keeps the scan from
// starting again inside a finished object and finally supplies the single region.
const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The index is a direction, clockwise in steps of 45 degrees: 0 is up, 2 right, 4 down, 6 left,
// and the odd values are diagonals.
const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// A corner of the outline with the direction in which the walk leaves it; the closing point
// repeats the direction of the last move instead.
struct ContourPoint {
    int nRow, nCol, nDir;
};
// A piece of outline from nRow down over nRows rows. Kind 0 is a side walked upward, which on a
// clockwise walk has the object to its right; 4 is a side walked downward.
struct Edge {
    int nRow, nCol, nRows, nKind;
};

// kNotFirst is a walk that climbed above its starting row; kTooBig is a box over the limits or a
// walk that used up its steps.
enum TraceEnd { kClosed, kSingle, kNotFirst, kTooBig };

class Tracer {
public:
    Tracer(const PixelRoles &px, bool bDiagonals, int nMaxW, int nMaxH)
        : px(px), bDiag(bDiagonals), nMaxW(nMaxW), nMaxH(nMaxH) {}
    // Traces from (y, x) with the start direction; appends to the contour.
    TraceEnd Trace(int y, int x, int nStartDir, std::vector<ContourPoint> &contour, int &nLastDir);
    int nTop = 0, nBottom = 0, nLeft = 0, nRight = 0;  // inclusive box of the moves

private:
    // Looks first to the left of heading d and then turns clockwise, which keeps the outside on
    // the left. Heading right (2), it tries 0, 1, 2 up to 7 with diagonals, or 0, 2, 4, 6 without.
    // It also asks about positions one step outside the bitmap, so IsObject has to answer for
    // those.
    int Next(int y, int x, int d) const {
        static const int kAll[8] = {-2, -1, 0, 1, 2, 3, 4, 5};
        static const int kSides[4] = {-2, 0, 2, 4};
        const int *p = bDiag ? kAll : kSides;
        const int n = bDiag ? 8 : 4;
        for (int i = 0; i < n; ++i) {
            const int nd = (d + p[i] + 8) & 7;
            if (px.IsObject(y + kDy[nd], x + kDx[nd])) return nd;
        }
        return -1;
    }
    const PixelRoles &px;
    bool bDiag;
    int nMaxW, nMaxH;
};

TraceEnd Tracer::Trace(int y0, int x0, int nStartDir, std::vector<ContourPoint> &contour, int &nLastDir) {
    // The contour is appended to, not cleared, so a second walk can extend the first; the box
    // starts over with each call.
    contour.push_back({y0, x0, nStartDir});
    int y = y0, x = x0, d = nStartDir, nPrevMove = nStartDir;
    nTop = nBottom = y0;
    nLeft = nRight = x0;
    // a deterministic walk on a finite outline comes back; the bound only guards
    const int64_t nLimit = 16 * (int64_t{nMaxW} + 2) * (int64_t{nMaxH} + 2) + 64;
    auto move = [&](int nDir, int ny, int nx) {
        // A point is stored only where the direction changes, and before y and x move on, so that
        // it is the corner itself.
        if (nDir != nPrevMove) contour.push_back({y, x, nDir});
        nPrevMove = nDir;
        y = ny;
        x = nx;
    };
    for (int64_t nSteps = 0; nSteps < nLimit; ++nSteps) {
        const int nd = Next(y, x, d);
        if (nd < 0) return kSingle;
        const int ny = y + kDy[nd], nx = x + kDx[nd];
        if (ny < y0) return kNotFirst;
        // diagonal moves go through the corner that lies clockwise outside
        switch (nd) {
        // Splitting a diagonal into two straight moves leaves only horizontal and vertical pieces,
        // as BuildEdges needs. The corner shares its row with one end and its column with the
        // other, so the box needs no extra update.
        case 1: move(2, y, x + 1); move(0, ny, nx); break;
        case 3: move(4, y + 1, x); move(2, ny, nx); break;
        case 5: move(6, y, x - 1); move(4, ny, nx); break;
        case 7: move(0, y - 1, x); move(6, ny, nx); break;
        default: move(nd, ny, nx); break;
        }
        // The next search starts from the real step, which may be diagonal, and not from the last
        // straight piece in nPrevMove.
        d = nd;
        nTop = std::min(nTop, y);
        nBottom = std::max(nBottom, y);
        nLeft = std::min(nLeft, x);
        nRight = std::max(nRight, x);
        if (nBottom - nTop + 1 > nMaxH || nRight - nLeft + 1 > nMaxW) return kTooBig;
        if (y == y0 && x == x0) {
            // The start is stored again to give the last piece an end point. nLastDir is set on
            // this path alone.
            contour.push_back({y0, x0, nPrevMove});
            nLastDir = nd;
            return kClosed;
        }
    }
    return kTooBig;
}

// The outline's edges: vertical pieces and the middles of three points in a row.
void BuildEdges(const std::vector<ContourPoint> &c, bool bSingle, std::vector<Edge> &edges) {
    edges.clear();
    if (bSingle) {
        edges.push_back({c[0].nRow, c[0].nCol, 1, 0});
        edges.push_back({c[0].nRow, c[0].nCol, 1, 4});
        return;
    }
    edges.push_back({c[0].nRow, c[0].nCol, 1, 0});
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        const ContourPoint &p = c[(i + n - 1) % n], &q = c[i];
        if (p.nCol == q.nCol && p.nRow != q.nRow)
            edges.push_back({std::min(p.nRow, q.nRow), p.nCol, std::abs(p.nRow - q.nRow) + 1, p.nDir == 0 ? 0 : 4});
        const ContourPoint &r = c[(i + 1) % n];
        // The middle of three points in one row gets a one-row edge, so a tip where the walk turns
        // back has one too. Arriving rightward (2) gives kind 4, arriving leftward (6) gives kind
        // 0.
        if (p.nRow == q.nRow && q.nRow == r.nRow) edges.push_back({q.nRow, q.nCol, 1, (p.nDir + 2) & 7});
    }
}

// Sweeps down the rows; active holds copies of the edges that cross row y, and each starts a run
// that may stretch to the next edge. nBottom is inclusive, while a run's nEnd is one past its last
// column. The result is ordered by row, without overlaps, and the caller relies on both.
void FillRuns(std::vector<Edge> &edges, int nTop, int nBottom, const PixelRoles &px, std::vector<Run> &runs) {
    runs.clear();
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) {
        return a.nRow != b.nRow ? a.nRow < b.nRow : a.nCol != b.nCol ? a.nCol < b.nCol : a.nKind < b.nKind;
    });
    std::vector<Edge> active;
    std::vector<Run> row;
    size_t next = 0;
    for (int y = nTop; y <= nBottom; ++y) {
        while (next < edges.size() && edges[next].nRow <= y) active.push_back(edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [](const Edge &e) { return e.nRows <= 0; }),
                     active.end());
        // Kind 0 sorts before 4 in the same column, so a part one pixel wide opens and closes on
        // itself.
        std::sort(active.begin(), active.end(),
                  [](const Edge &a, const Edge &b) { return a.nCol != b.nCol ? a.nCol < b.nCol : a.nKind < b.nKind; });
        row.clear();
        for (size_t i = 0; i < active.size(); ++i) {
            const Edge &e = active[i];
            int nEnd = e.nCol;
            // An upward side fills to the next edge even across white pixels, which is how holes
            // are covered. Other kinds go on only if the pixel to the right belongs to the object.
            if (i + 1 < active.size() && (e.nKind == 0 || px.IsObject(y, e.nCol + 1))) nEnd = active[i + 1].nCol;
            row.push_back({y, e.nCol, nEnd + 1});
        }
        for (Edge &e : active) --e.nRows;
        std::sort(row.begin(), row.end(), [](const Run &a, const Run &b) { return a.nStart < b.nStart; });
        for (const Run &r : row) {
            // Touching runs are joined too: [3, 5) and [5, 8) become [3, 8). Overlaps left in
            // place would have pixels counted or inverted twice.
            if (!runs.empty() && runs.back().nRow == y && r.nStart <= runs.back().nEnd)
                runs.back().nEnd = std::max(runs.back().nEnd, r.nEnd);
            else
                runs.push_back(r);
        }
    }
}

void DeleteRgn(HRGN h) {
    if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

} // namespace

// Returns a library status or the callback's own stop value. The limits in pRec are swapped and
// scaled in place, so the record does not come back as it was passed.
int DocCleanFindObjects(struct_YORL_Bitmap *pBitmap, tagDOTREMOVE *pRec, const RECT *pScan,
                        DOTREMOVECALLBACK pfnCallback, void *pUserData, int nPolarity, bool bInvert) {
    tagDOTREMOVE &rec = *pRec;
    const int vp = pBitmap->nViewPerspective;
    if (vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM) {
        std::swap(rec.iMinDotWidth, rec.iMinDotHeight);
        std::swap(rec.iMaxDotWidth, rec.iMaxDotHeight);
    }
    // With 0x20 alone the limits are used as they are. Without 0x20 they become 1 and 2 pixels,
    // and with both bits they are scaled by the resolution: 20 at 300 becomes 6000 / 1000 = 6.
    // Fractions are dropped.
    switch (rec.uFlags & 0x21) {
    case 0x00:
    case 0x01:
        rec.iMinDotWidth = rec.iMinDotHeight = 1;
        rec.iMaxDotWidth = rec.iMaxDotHeight = 2;
        break;
    case 0x21:
        rec.iMinDotWidth = int(int64_t{rec.iMinDotWidth} * pBitmap->nXResolution / 1000);
        rec.iMaxDotWidth = int(int64_t{rec.iMaxDotWidth} * pBitmap->nXResolution / 1000);
        rec.iMinDotHeight = int(int64_t{rec.iMinDotHeight} * pBitmap->nYResolution / 1000);
        rec.iMaxDotHeight = int(int64_t{rec.iMaxDotHeight} * pBitmap->nYResolution / 1000);
        break;
    default:
        break;
    }
    RECT rc = pScan ? *pScan : RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    Y_RectToBitmap(pBitmap, TOP_LEFT, &rc);
    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        const int nStatus = Y_ToggleBitmapCompression(pBitmap);
        if (nStatus != YX_OK) return nStatus;
    }
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    std::vector<ContourPoint> contour;
    std::vector<Edge> edges;
    std::vector<Run> runs;
    // Reserving before the region and the mask exist means that this return has nothing to
    // release.
    try {
        contour.reserve(size_t(W));
        edges.reserve(size_t(W));
        runs.reserve(size_t(W));
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    rec.hRgn = nullptr;
    HRGN hKept = CreateRectRgn(0, 0, 0, 0);
    struct_YORL_Bitmap mask{};
    int nStatus = hKept ? MakeMarkMask(&mask, W, H) : YX_ERR_NO_MEMORY;
    if (nStatus != YX_OK) {
        DeleteRgn(hKept);
        return nStatus;
    }
    PlainRows rows;
    // A failure here is not returned at once: the scan tests nStatus and is skipped, and control
    // goes on to the clean-up at the end.
    nStatus = rows.Open(pBitmap);
    int nMaskLock = Y_LockBitmap(&mask);
    struct_YORL_Bitmap carrier;
    Y_CopyBitmapHandle(&carrier, pBitmap);
    carrier.pRgn = nullptr;
    PixelRoles px(pBitmap, nPolarity);
    const bool bDiag = (rec.uFlags & DC_DIAGONALS) != 0;
    uint8_t *pMask = static_cast<uint8_t *>(mask.pData);
    const size_t uMaskStride = size_t(mask.nBytesPerLine);
    // The leftmost pixel is the high bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
    auto visited = [&](int y, int x) { return (pMask[size_t(y) * uMaskStride + size_t(x >> 3)] >> (7 - (x & 7))) & 1; };
    auto visit = [&](int y, int x) { pMask[size_t(y) * uMaskStride + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); };

    if (nStatus == YX_OK && Y_BitmapHasRgn(pBitmap)) {
        RECT rb{};
        Y_GetBitmapRgnBounds(pBitmap, nullptr, &rb);
        if (pBitmap->pRgn) rb = pBitmap->pRgn->rcBounds;  // stored coordinates
        rc.left = std::max(rc.left, rb.left);
        rc.top = std::max(rc.top, rb.top);
        rc.right = std::min(rc.right, rb.right);
        rc.bottom = std::min(rc.bottom, rb.bottom);
    }
    // The mask and the rows are indexed straight from these values, so they are held inside the
    // bitmap.
    rc.left = std::max<LONG>(rc.left, 0);
    rc.top = std::max<LONG>(rc.top, 0);
    rc.right = std::min<LONG>(rc.right, W);
    rc.bottom = std::min<LONG>(rc.bottom, H);
    Progress progress;
    // An empty scan area skips this; a negative height would turn into a huge unsigned count.
    if (nStatus == YX_OK && rc.bottom > rc.top) nStatus = progress.Start(0, 100, uint32_t(rc.bottom - rc.top));

    // Without a region the scan skips, a word at a time, the pixels that
    // are white or already visited, which the loop below passes one by one.
    const bool bWordScan = pBitmap->pRgn == nullptr;
    const uint8_t uFlip = px.ClearIsBlack() ? 0xFF : 0;
    const size_t uScanBytes = (size_t(W) + 7) / 8;
    auto nextCandidate = [&](int y, int x, int nEnd) {
        const uint8_t *r = px.Row(y), *m = pMask + size_t(y) * uMaskStride;
        const uint64_t uFlip64 = uFlip ? ~uint64_t{0} : 0;
        while (x < nEnd) {
            size_t i = size_t(x) >> 3;
            if ((x & 7) == 0) {
                // A test for zero does not depend on byte order; the byte step below then locates
                // the hit. Stopping at uScanBytes keeps the 8-byte reads within the row's pixels.
                for (; i + 8 <= uScanBytes; i += 8) {
                    uint64_t a, b;
                    std::memcpy(&a, r + i, 8);
                    std::memcpy(&b, m + i, 8);
                    if ((a ^ uFlip64) & ~b) break;
                }
                if (int64_t(i) * 8 >= nEnd) return nEnd;
            }
            // The shift drops the pixels left of x. With v = 0x20 in byte 1, clz is 26, less the
            // 24 unused high bits is 2, so the column is 10. A hit past nEnd is cut back to nEnd.
            const unsigned v = unsigned(uint8_t((r[i] ^ uFlip) & ~m[i])) & (0xFFu >> (x & 7));
            if (v) return std::min(int(i * 8) + __builtin_clz(v) - 24, nEnd);
            x = int(i + 1) * 8;
        }
        return nEnd;
    };
    const bool bClearIsBlack = px.ClearIsBlack();
    // Built only after the limits have been swapped and scaled, because it copies them.
    Tracer tracer(px, bDiag, rec.iMaxDotWidth, rec.iMaxDotHeight);
    for (int y = rc.top; nStatus == YX_OK && y < rc.bottom; ++y) {
        for (int x = rc.left; nStatus == YX_OK && x < rc.right;) {
            if (bWordScan) {
                x = nextCandidate(y, x, rc.right);
                if (x >= rc.right) break;
            } else if (visited(y, x)) {
                ++x;
                continue;
            }
            // The run is measured to the bitmap's edge and not the scan's, so an object may reach
            // beyond the scan area.
            int nLen = 0;
            if (bWordScan)
                while (x + nLen < W && px.Bit(y, x + nLen) != bClearIsBlack) ++nLen;
            else
                while (x + nLen < W && px.IsObject(y, x + nLen)) ++nLen;
            if (nLen == 0 || nLen > rec.iMaxDotWidth) {
                // The pixel that ended the run is no object pixel and can be skipped too: a run of
                // 5 at column 10 resumes at 16.
                x += nLen + 1;
                continue;
            }
            contour.clear();
            int nLastDir = 2;
            TraceEnd end = tracer.Trace(y, x, 2, contour, nLastDir);
            int nTop = tracer.nTop, nBottom = tracer.nBottom, nLeft = tracer.nLeft, nRight = tracer.nRight;
            // The walk stops at its first return to the start, which can leave a branch below
            // untraced. With pixels (0,0), (0,1) and (1,0) and no diagonals, it goes right, comes
            // back leftward (6) and never sees (1,0); the second walk adds that part to the same
            // contour.
            if (end == kClosed && nLastDir == 6 && px.IsObject(y + 1, x)) {
                end = tracer.Trace(y, x, 6, contour, nLastDir);
                nTop = std::min(nTop, tracer.nTop);
                nBottom = std::max(nBottom, tracer.nBottom);
                nLeft = std::min(nLeft, tracer.nLeft);
                nRight = std::max(nRight, tracer.nRight);
                if (end == kSingle) end = kClosed;
            }
            if (end == kTooBig || end == kNotFirst) {
                x += nLen + 1;
                continue;
            }
            const bool bSingle = end == kSingle;
            BuildEdges(contour, bSingle, edges);
            int nBoxL = INT32_MAX, nBoxR = INT32_MIN, nBoxT = INT32_MAX, nBoxB = INT32_MIN;
            for (const Edge &e : edges) {
                nBoxL = std::min(nBoxL, e.nCol);
                nBoxR = std::max(nBoxR, e.nCol + 1);
                nBoxT = std::min(nBoxT, e.nRow);
                nBoxB = std::max(nBoxB, e.nRow + e.nRows);
            }
            (void)nTop, (void)nBottom, (void)nLeft, (void)nRight;
            // Being too small in one direction is enough. Such an object is not marked, so it
            // stays out of the single region as well.
            if (nBoxR - nBoxL < rec.iMinDotWidth || nBoxB - nBoxT < rec.iMinDotHeight) {
                x += nLen + 1;
                continue;
            }
            FillRuns(edges, nBoxT, nBoxB - 1, px, runs);
            // Holes are marked along with the object, so anything enclosed in it is not reported
            // on its own later.
            for (const Run &r : runs)
                for (int c = std::max(r.nStart, 0); c < std::min(r.nEnd, W); ++c)
                    if (r.nRow >= 0 && r.nRow < H) visit(r.nRow, c);

            // report
            RECT box{INT32_MAX, runs.front().nRow, INT32_MIN, runs.back().nRow + 1};
            for (const Run &r : runs) {
                box.left = std::min<LONG>(box.left, r.nStart);
                box.right = std::max<LONG>(box.right, r.nEnd);
            }
            int nWhite = 0, nBlack = 0, nAnswer = DOCCLEAN_REMOVE;
            HRGN hObject = nullptr;
            YorlRgn *pObject = nullptr;
            const bool bWantRgn = (rec.uFlags & DC_CALLBACK_REGION) && pfnCallback;
            // If no region is wanted or building it fails, the pixels are counted by the loop
            // below and the callback gets a null region.
            if (bWantRgn && RgnFromRuns(&pObject, runs, W, &px, &nWhite, &nBlack) == YX_OK) {
                box = pObject->rcBounds;
                hObject = GdiRegionFromRgn(pBitmap, pObject);
            } else {
                for (const Run &r : runs)
                    for (int c = r.nStart; c < r.nEnd; ++c) (px.IsObject(r.nRow, c) ? nBlack : nWhite)++;
            }
            // Without a callback the answer stays DOCCLEAN_REMOVE.
            if (pfnCallback) nAnswer = pfnCallback(hObject, &box, nWhite, nBlack, pUserData);
            if (nAnswer == DOCCLEAN_KEEP && (rec.uFlags & DC_SINGLE_REGION)) {
                // a region of our own: the callback's is the callback's
                if (!pObject) RgnFromRuns(&pObject, runs, W, nullptr, nullptr, nullptr);
                if (pObject) {
                    HRGN h = GdiRegionFromRgn(pBitmap, pObject);
                    if (h) CombineRgn(hKept, hKept, h, RGN_OR);
                    DeleteRgn(h);
                }
            }
            if (pObject) Y_DeleteYorlRgn(pObject);
            // This comes after the callback, which therefore sees the object still in place.
            // Because the runs do not overlap, Invert meets each pixel once; a second time would
            // undo it.
            if (nAnswer == DOCCLEAN_REMOVE && !(rec.uFlags & DC_IMAGE_UNCHANGED)) {
                for (const Run &r : runs)
                    for (int c = r.nStart; c < r.nEnd; ++c) {
                        if (bInvert) px.Invert(r.nRow, c);
                        else px.Erase(r.nRow, c);
                    }
            }
            // Any other answer becomes the status, which ends both scan loops unless it equals
            // YX_OK.
            if (nAnswer != DOCCLEAN_REMOVE && nAnswer != DOCCLEAN_KEEP) nStatus = nAnswer;
            x += nLen + 1;
        }
        if (nStatus == YX_OK) nStatus = progress.Step();
    }

    // the single region: every object that reached the fill, less the kept ones
    if (rec.uFlags & DC_SINGLE_REGION) {
        YorlRgn *pAll = nullptr;
        if (Y_SetBitmapRgnColor(&mask, 0, Y_RGN_SET) == YX_OK) {
            // The region is moved out of the mask, so that pAll alone owns it and deletes it
            // below.
            pAll = mask.pRgn;
            mask.pRgn = nullptr;
        }
        if (!pAll) pAll = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
        if (pAll && (rec.uFlags & DC_YORL_REGION) && rec.pBitmapRegion) {
            YorlRgn *pKept = nullptr, *pDiff = nullptr;
            if (RgnFromGdiRegion(hKept, &pKept) == YX_OK && RgnSubtract(&pDiff, pAll, pKept) == YX_OK) {
                HandRecordToCopy(pBitmap, pDiff, rec.pBitmapRegion);
                // The record has been handed over, so the pointer is cleared to keep the deletion
                // below from touching it.
                pDiff = nullptr;
            }
            if (pKept) Y_DeleteYorlRgn(pKept);
            if (pDiff) Y_DeleteYorlRgn(pDiff);
        } else if (pAll) {
            HRGN h = GdiRegionFromRgn(pBitmap, pAll);
            if (h) CombineRgn(h, h, hKept, RGN_DIFF);
            // This region is not deleted here; it passes to the caller with the record.
            rec.hRgn = h;
        }
        if (pAll) Y_DeleteYorlRgn(pAll);
    }
    Y_UnlockBitmap(&mask, nMaskLock);
    DeleteRgn(hKept);
    Y_FreeBitmap(&mask);
    return nStatus;
}

} // namespace yx::imgproc
