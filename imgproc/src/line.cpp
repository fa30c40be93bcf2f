// Line removal: long thin horizontal (or vertical) lines followed column by
// column across drift, gaps and crossing strokes, reported and whitened.
#include "docclean.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

namespace yx::imgproc {
namespace {

// Finds long thin lines in a 1-bit page by starting at a black pixel and following it column by
// column, then erases them, gathers them in a region, or both, as the flags and the callback
// decide. View turns the coordinates, so Search deals with horizontal lines alone. For each start
// Y_LineRemoveBitmap calls Follow, trims the tail, then runs MarkBumps and FillThrough before it
// measures the result. These steps share Search::cols, which the next Follow overwrites, so one
// line must be finished before another is started. Pixels marked by one Follow stop a later one.
constexpr int kLine = 1, kWall = 2, kBump = 4, kGap = 8;
// A separate bit joined to kWall or kBump, so a filled column still shows what it was. Tests with
// == no longer match once it is set.
constexpr int kFilled = 0x10000000;

// One column of a followed line. nTop and nBottom are both part of it, so a line one pixel thick
// has nBottom - nTop equal to 0.
struct Column {
    int nTop, nBottom, nKind, nSavedTop, nSavedBottom;
};

// The page as the search sees it: stored rows for horizontal lines; for
// vertical lines the page a quarter turn round (its row y', column x' is
// the stored row x' and column W - 1 - y').
class View {
public:
    View(PixelRoles &px, bool bTurned, int W, int H) : px(px), bTurned(bTurned), W(W), H(H) {}
    int Width() const { return bTurned ? H : W; }
    int Height() const { return bTurned ? W : H; }
    void ToStored(int y, int x, int &sy, int &sx) const {
        if (bTurned) sy = x, sx = W - 1 - y;
        else sy = y, sx = x;
    }
    bool Black(int y, int x) const {
        int sy, sx;
        ToStored(y, x, sy, sx);
        return px.IsObject(sy, sx);
    }
    void Erase(int y, int x) {
        int sy, sx;
        ToStored(y, x, sy, sx);
        px.Erase(sy, sx);
    }
    // A RECT leaves out its right and bottom edges, hence the + 1. Turned, the rows run the other
    // way: with W = 100, rows 10..12 of column 5 become RECT{87, 5, 90, 6}.
    RECT StoredRect(int top, int bottom, int x) const {  // rows top..bottom of column x
        if (!bTurned) return RECT{x, top, x + 1, bottom + 1};
        return RECT{W - 1 - bottom, x, W - top, x + 1};
    }

private:
    PixelRoles &px;
    bool bTurned;
    int W, H;
};

// cols is indexed by view column and marked by view pixel; both must be given their size before
// Follow runs. rc limits where a line may start and how far right it may go.
struct Search {
    View &view;
    tagLINEREMOVE r;
    RECT rc;  // in the view
    std::vector<Column> cols;
    std::vector<uint8_t> marked;
    // Counts the black pixels next to (y, x) in direction dy, without the pixel itself. It stops
    // at iWall, since a longer run is a wall whatever its full length, and it does not check the
    // edges of the page.
    int Count(int y, int x, int dy) const {
        int n = 0;
        for (int k = 1; k <= r.iWall; ++k)
            if (view.Black(y + dy * k, x)) ++n;
            else break;
        return n;
    }
    bool Marked(int y, int x) const { return marked[size_t(y) * size_t(view.Width()) + size_t(x)] != 0; }
    void Mark(int y, int x) { marked[size_t(y) * size_t(view.Width()) + size_t(x)] = 1; }
    bool Inside(int y, int x) const { return y >= rc.top && y < rc.bottom && x >= rc.left && x < rc.right; }

    // Follows a line from (x, y); its columns land in cols[x..x+len).
    int Follow(int x, int y) {
        if (!Inside(y, x) || !view.Black(y, x) || Marked(y, x)) return 0;
        // A start on a stroke thicker than iWall is refused, so the first column of a result is
        // kLine. That column is not marked, but a second start lower in it ends at once where the
        // pixel to its right is marked.
        int b = Count(y, x, 1), a = Count(y, x, -1);
        if (a + b + 1 > r.iWall) return 0;
        cols[size_t(x)] = {y - a, y + b, kLine, 0, 0};
        // c is the row being followed, a and b are the black pixels above and below it in the last
        // line column, and g is what is left of the gap allowance.
        int c = y, g = r.iGapLength;
        int x2 = x + 1;
        for (; x2 < rc.right && !Marked(c, x2); ++x2) {
            bool bGap = false;
            int d = c;
            if (view.Black(c, x2)) {
                // Only black in row c itself refills the allowance; a column reached by drift
                // leaves g as it was.
                g = r.iGapLength;
            } else {
                // Looks for the line near row c, below before above, within the last thickness and
                // then one row beyond it. After rows 9..11 with c = 10 the order is 11, 9, 12, 8.
                int found = -1;
                const int both = std::min(a, b), longer = std::max(a, b);
                // rows outside the page are never taken (they may read black)
                auto black = [&](int yy) { return yy >= 0 && yy < view.Height() && view.Black(yy, x2); };
                for (int i = 1; i <= both && found < 0; ++i) {
                    if (black(c + i)) found = c + i;
                    else if (black(c - i)) found = c - i;
                }
                for (int i = both + 1; i <= longer && found < 0; ++i) {
                    const int yy = b > a ? c + i : c - i;
                    if (black(yy)) found = yy;
                }
                if (found < 0 && c + b + 1 < rc.bottom && black(c + b + 1)) found = c + b + 1;
                if (found < 0 && c - a - 1 >= 0 && black(c - a - 1)) found = c - a - 1;
                if (found >= 0) {
                    d = found;
                } else if (g > 0) {
                    // A gap spends one unit and leaves c, a and b alone, so the search goes on
                    // where the line was last seen.
                    bGap = true;
                    --g;
                } else {
                    break;
                }
            }
            if (bGap) {
                cols[size_t(x2)] = {c, c, kGap, 0, 0};
                continue;
            }
            const int b2 = Count(d, x2, 1), a2 = Count(d, x2, -1);
            // Too thick to be the line itself. c, a and b stay as they were, so the line can be
            // picked up at its old row beyond the stroke, and the stroke's pixels stay unmarked.
            if (a2 + b2 + 1 > r.iWall) {
                cols[size_t(x2)] = {c - a2, c + b2, kWall, 0, 0};
            } else {
                cols[size_t(x2)] = {d - a2, d + b2, kLine, 0, 0};
                c = d;
                a = a2;
                b = b2;
                // Count may run past the first or last row of the page, where marked has no entry.
                for (int yy = d - a2; yy <= d + b2; ++yy)
                    if (yy >= 0 && yy < view.Height()) Mark(yy, x2);
            }
        }
        return x2 - x;
    }

    // Turns line columns that thicken suddenly into kBump, comparing each with the last accepted
    // one, in both directions from a column of at least mean thickness.
    void MarkBumps(int x, int n) {
        int64_t sum = 0, count = 0;
        for (int i = 0; i < n; ++i)
            if (cols[size_t(x + i)].nKind == kLine) sum += cols[size_t(x + i)].nBottom - cols[size_t(x + i)].nTop, ++count;
        if (!count) return;
        const int64_t m0 = sum / count;
        int start = -1;
        // m0 is rounded down, so some line column reaches it. Starting there keeps a thin end from
        // making the normal thickness look like a bump.
        for (int i = 0; i < n && start < 0; ++i) {
            const Column &k = cols[size_t(x + i)];
            if (k.nKind == kLine && k.nBottom - k.nTop >= m0) start = i;
        }
        if (start < 0) return;
        auto walk = [&](int from, int to, int step) {
            int64_t t = cols[size_t(x + start)].nBottom - cols[size_t(x + start)].nTop;
            for (int i = from; i != to; i += step) {
                Column &k = cols[size_t(x + i)];
                if (k.nKind != kLine) continue;
                const int64_t th = k.nBottom - k.nTop;
                // Only growth counts, and a bump does not change t. With iVariance 1, the
                // differences 2, 2, 5, 2 mark the third column alone.
                if (th - t > r.iVariance) k.nKind = kBump;
                else t = th;
            }
        };
        walk(start, n, 1);
        walk(start, -1, -1);
    }

    // Gives walls and bumps the rows of the line beside them, so that the line can be erased
    // straight through a crossing stroke. Gap columns keep their kind and are not erased.
    void FillThrough(int x, int n) {
        auto walk = [&](int from, int to, int step, bool bOnlyUnfilled) {
            int top = 0, bottom = -1;
            bool bHave = false;
            for (int i = from; i != to; i += step) {
                Column &k = cols[size_t(x + i)];
                if (k.nKind == kLine || (k.nKind & kFilled)) {
                    top = k.nTop, bottom = k.nBottom, bHave = true;
                } else if (k.nKind == kGap) {
                    // A gap carries a single row, so a wall straight after it is filled one row
                    // thick.
                    top = bottom = k.nTop, bHave = true;
                } else if ((k.nKind == kWall || k.nKind == kBump) && bHave && !(bOnlyUnfilled && (k.nKind & kFilled))) {
                    k.nSavedTop = k.nTop, k.nSavedBottom = k.nBottom;
                    k.nTop = top, k.nBottom = bottom;
                    k.nKind |= kFilled;
                }
            }
        };
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i)
            if (cols[size_t(x + i)].nKind == kLine) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) return;
        // The first pass fills what follows the first line column. The second comes back from the
        // last one and reaches what lies before the first, which happens when MarkBumps has
        // changed the start column.
        walk(first, n, 1, false);
        walk(last, -1, -1, true);
    }
};

// The buffer holds the header followed directly by the rectangles. No rectangles give an empty
// region. The caller owns the handle and has to allow for null.
HRGN RectsRegion(const std::vector<RECT> &rects) {
    if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
    std::vector<uint8_t> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    d->rdh.dwSize = sizeof(RGNDATAHEADER);
    d->rdh.iType = RDH_RECTANGLES;
    d->rdh.nCount = DWORD(rects.size());
    d->rdh.nRgnSize = 0;
    d->rdh.rcBound = RECT{0, 0, 0, 0};
    std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(buf.size()), d);
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_LineRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagLINEREMOVE *pLineRemove, LINEREMOVECALLBACK pfnCallback,
                              void *pUserData) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    const int vp = pBitmap->nViewPerspective;
    const bool bTurnedView = vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM;
    tagLINEREMOVE r{44, 0, (bTurnedView ? pBitmap->nHeight : pBitmap->nWidth) / 8, 4, 10, 10, 0, 0x7FFFFFFF,
                    LINEREMOVE_HORIZONTAL, nullptr, nullptr};
    // Work goes on in a copy; of the caller's record only hRgn is written, at the end.
    if (pLineRemove) r = *pLineRemove;
    if (r.uStructSize != 44 || (r.uFlags & ~LINE_ALLFLAGS)) return YX_ERR_PARAMETER;
    if ((r.uFlags & LINE_YORL_REGION) && (!(r.uFlags & LINE_SINGLE_REGION) || !r.pBitmapRegion)) return YX_ERR_PARAMETER;
    if (r.iMinLineLength < 1 || r.iMaxLineWidth < 1 || r.iMaxLineWidth > 100) return YX_ERR_PARAMETER;
    if (((r.uFlags & LINE_USE_GAP) && r.iGapLength < 0) || ((r.uFlags & LINE_USE_VARIANCE) && r.iVariance < 0))
        return YX_ERR_PARAMETER;
    if (r.iWallPercent < 0 || r.iWallPercent > 100 || (r.uRemoveFlags != 1 && r.uRemoveFlags != 2))
        return YX_ERR_PARAMETER;

    PlainRows rows;
    int nStatus = rows.Open(pBitmap);
    if (nStatus != YX_OK) return nStatus;
    const bool bVertical = r.uRemoveFlags == LINEREMOVE_VERTICAL;
    // Without their flags the gap length becomes 0 and the variance the largest int, so whatever
    // the caller left in those fields has no effect.
    if (!(r.uFlags & LINE_USE_GAP)) r.iGapLength = 0;
    if (!(r.uFlags & LINE_USE_VARIANCE)) r.iVariance = 0x7FFFFFFF;
    if (r.uFlags & LINE_USE_DPI) {
        const int64_t res = bVertical ? pBitmap->nYResolution : pBitmap->nXResolution;
        // Lengths come in thousandths of an inch: 100 at 300 dpi gives 30 pixels. Small lengths
        // can round down to 0.
        auto px = [res](int v) { return int(int64_t{v} * res / 1000); };
        r.iGapLength = px(r.iGapLength);
        // The value that stands for no limit must not be scaled, or it would become an ordinary
        // limit.
        if (r.iVariance != 0x7FFFFFFF) r.iVariance = px(r.iVariance);
        r.iMaxLineWidth = px(r.iMaxLineWidth);
        r.iMinLineLength = px(r.iMinLineLength);
        r.iWall = px(r.iWall);
    }
    PixelRoles pr(pBitmap, nPolarity);
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    View view(pr, bVertical, W, H);
    RECT stored = pBitmap->pRgn ? pBitmap->pRgn->rcBounds : RECT{0, 0, W, H};
    RECT rc = stored;
    // stored.right is exclusive and gives the top: with W = 100, stored columns 20..49 become view
    // rows 50..79.
    if (bVertical) rc = RECT{stored.top, W - stored.right, stored.bottom, W - stored.left};
    HRGN hSingle = CreateRectRgn(0, 0, 0, 0);
    if (!hSingle) return YX_ERR_NO_MEMORY;
    // Search takes copies of r and rc, so units and defaults must be settled before this line.
    Search s{view, r, rc, {}, {}};
    // Caught here so that hSingle is deleted before the return.
    try {
        s.cols.assign(size_t(view.Width()) + 1, Column{});
        s.marked.assign(size_t(view.Width()) * size_t(view.Height()), 0);
    } catch (...) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(hSingle));
        return YX_ERR_NO_MEMORY;
    }
    Progress progress;
    nStatus = progress.Start(bVertical ? 11 : 0, bVertical ? 90 : 100,
                             uint32_t(std::max<LONG>(1, rc.right - rc.left)));
    // Without a region only black pixels can start a line: each column of
    // the view gets its black rows as bits, so white runs are skipped a
    // word at a time. With a region every position is asked.
    const int VW = view.Width(), VH = view.Height();
    const size_t uWords = (size_t(VH) + 63) / 64;
    std::vector<uint64_t> plane;
    const bool bPlane = !pBitmap->pRgn;
    if (bPlane) {
        try {
            plane.assign(size_t(VW) * uWords, 0);
        } catch (...) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(hSingle));
            return YX_ERR_NO_MEMORY;
        }
        // After the flip an object pixel is a 1 bit for either polarity.
        const uint8_t flip = nPolarity == 1 ? 0xFF : 0x00;
        for (int y = 0; y < H; ++y) {
            const uint8_t *row = pr.Row(y);
            for (int xb = 0; xb < (W + 7) / 8; ++xb) {
                uint8_t v = uint8_t(row[xb] ^ flip);
                // Padding bits after the last pixel must not become starts: with W = 10 the mask
                // for the second byte is 0xC0.
                if (xb == (W - 1) / 8 && (W & 7)) v &= uint8_t(0xFF << (8 - (W & 7)));
                while (v) {
                    const int bit = __builtin_clz(uint32_t(v)) - 24;
                    v &= uint8_t(~(0x80 >> bit));
                    const int x = xb * 8 + bit;
                    // view (y', x') of stored (y, x)
                    const int vy = bVertical ? W - 1 - x : y, vx = bVertical ? y : x;
                    // Lower rows of the view take higher bits, so counting trailing zeros finds
                    // the topmost row first.
                    plane[size_t(vx) * uWords + size_t(vy) / 64] |= uint64_t{1} << (vy & 63);
                }
            }
        }
    }
    auto nextStart = [&](int x, int y) {  // the first row >= y worth a follow
        if (!bPlane) return y;
        const uint64_t *col = &plane[size_t(x) * uWords];
        size_t w = size_t(y) / 64;
        // y may be one past the last row; rc.bottom then ends the caller's loop.
        if (w >= uWords) return int(rc.bottom);
        // Drops the rows above y: for y = 70, bits 0..5 of word 1. The plane is not updated by
        // Mark or Erase, so a row found here is only a candidate, which Follow tests again.
        uint64_t bits = col[w] & (~uint64_t{0} << (y & 63));
        while (!bits) {
            if (++w >= uWords) return int(rc.bottom);
            bits = col[w];
        }
        return int(w * 64) + __builtin_ctzll(bits);
    };
    for (int x = rc.left; nStatus == YX_OK && x < rc.right; ++x) {
        for (int y = nextStart(x, rc.top); nStatus == YX_OK && y < rc.bottom; y = nextStart(x, y + 1)) {
            // Walls and gaps at the end do not belong to the line and must not help it reach the
            // minimum length.
            int n = s.Follow(x, y);
            while (n > 0 && (s.cols[size_t(x + n - 1)].nKind == kWall || s.cols[size_t(x + n - 1)].nKind == kGap)) --n;
            // n < 1 needs its own test because scaling may have made iMinLineLength 0, and n is a
            // divisor below.
            if (n < 1 || n < r.iMinLineLength) continue;
            // MarkBumps has to come first, because FillThrough also fills the bumps it marks.
            if (r.uFlags & LINE_USE_VARIANCE) s.MarkBumps(x, n);
            if (r.uFlags & LINE_REMOVE_ENTIRE) s.FillThrough(x, n);
            int64_t sum = 0, count = 0, walls = 0;
            for (int i = 0; i < n; ++i) {
                const Column &k = s.cols[size_t(x + i)];
                if (k.nKind == kLine) sum += k.nBottom - k.nTop, ++count;
                // Filled walls keep their kWall bit and still count here. With 50 columns, 7 walls
                // make 14 percent.
                if (k.nKind & kWall) ++walls;
            }
            const int64_t m = count ? sum / count : 0;
            if (m > r.iMaxLineWidth || 100 * walls / n > r.iWallPercent) continue;
            // Walls and bumps that were not filled stay on the page, so crossing strokes are left
            // whole unless LINE_REMOVE_ENTIRE is set.
            auto removable = [](const Column &k) { return k.nKind == kLine || (k.nKind & kFilled); };
            HRGN hLine = nullptr;
            if (r.uFlags & (LINE_SINGLE_REGION | LINE_CALLBACK_REGION)) {
                std::vector<RECT> rects;
                for (int i = 0; i < n; ++i)
                    if (removable(s.cols[size_t(x + i)]))
                        rects.push_back(view.StoredRect(s.cols[size_t(x + i)].nTop, s.cols[size_t(x + i)].nBottom, x + i));
                hLine = RectsRegion(rects);
            }
            int nAnswer = DOCCLEAN_REMOVE;
            bool bHanded = false;
            if (pfnCallback) {
                // The callback gets stored coordinates of the top left pixel of the first column.
                // In a turned view the bottom row is the leftmost stored column, hence nBottom.
                const Column &first = s.cols[size_t(x)];
                int sr, sc;
                if (!bVertical) sr = first.nTop, sc = x;
                else view.ToStored(first.nBottom, x, sr, sc);
                bHanded = (r.uFlags & LINE_CALLBACK_REGION) && hLine;
                nAnswer = pfnCallback(bHanded ? hLine : nullptr, sr, sc, n, pUserData);
            }
            if (nAnswer == DOCCLEAN_REMOVE) {
                // With LINE_IMAGE_UNCHANGED nothing is erased, but the line still joins the single
                // region below.
                if (!(r.uFlags & LINE_IMAGE_UNCHANGED))
                    for (int i = 0; i < n; ++i) {
                        const Column &k = s.cols[size_t(x + i)];
                        if (!removable(k)) continue;
                        for (int yy = k.nTop; yy <= k.nBottom; ++yy) view.Erase(yy, x + i);
                    }
                if ((r.uFlags & LINE_SINGLE_REGION) && hLine) CombineRgn(hSingle, hSingle, hLine, RGN_OR);
            } else if (nAnswer != DOCCLEAN_KEEP) {
                // An answer other than remove or keep ends both loops and becomes the return
                // value.
                nStatus = nAnswer;
            }
            // A region handed to the callback is not deleted here.
            if (hLine && !bHanded) DeleteObject(reinterpret_cast<HGDIOBJ>(hLine));
        }
        if (nStatus == YX_OK) nStatus = progress.Step();
    }
    // The vertical pass reports only up to 90, so a second range brings the progress to 100.
    if (nStatus == YX_OK && bVertical) {
        Progress done;
        nStatus = done.Start(100, 100, 1);
    }
    HRGN hOut = HandOutSingleRegion(nStatus == YX_OK && (r.uFlags & LINE_SINGLE_REGION),
                                    (r.uFlags & LINE_YORL_REGION) != 0, hSingle, pBitmap, r.pBitmapRegion);
    // Without a caller's record there is nowhere to return the region, so it is deleted.
    if (pLineRemove) pLineRemove->hRgn = hOut;
    else if (hOut) DeleteObject(reinterpret_cast<HGDIOBJ>(hOut));
    return nStatus;
} YX_CATCH(-1)
