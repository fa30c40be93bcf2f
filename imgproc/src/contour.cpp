// The contour filter: gradient strength and direction from two 5 x 5
// kernels, suppression across the edge, thinning, then either the thinned
// strengths as gray levels or the lines followed as chains and drawn.
#include "imgproc_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::imgproc {
namespace {

// Has to stay in ascending order, as Angle searches it by halving. The number of entries not above
// the ratio, 0 to 64, is the angle within a quarter turn.
const int kQuantise[64] = {1,   4,   6,   9,   11,  14,  16,  19,  21,  24,   26,   29,   32,   34,   37,   40,
                           43,  46,  49,  52,  55,  58,  62,  65,  69,  72,   76,   80,   84,   88,   93,   98,
                           102, 108, 113, 119, 125, 131, 138, 146, 154, 162,  172,  182,  193,  205,  218,  233,
                           250, 269, 291, 316, 345, 379, 421, 472, 537, 622,  737,  901,  1162, 1626, 2714, 8185};

// Rows of 10, 17, 20, 17, 10 across, -1 -1 0 1 1 along: both kernels are
// products of these.
const int kWeight[5] = {10, 17, 20, 17, 10};

// A point of a followed line. nPos counts from 1 within its chain, so a 1 starts a new chain and
// the last point's nPos is the chain's length; Segments and Draw find the chains by this alone.
struct Point {
    int32_t nRow, nCol, nPos;
};
struct Segment {
    int32_t nRow0, nCol0, nRow1, nCol1;
};

// The working images, row after row without padding. Contour releases them stage by stage, so a
// stage may read just the planes its forerunners left.
struct Planes {
    int W = 0, H = 0;
    std::vector<uint8_t> gray, strength, direction, keptStrength, keptDirection;
    std::vector<int16_t> a, b;
    bool Init(int w, int h) {
        W = w;
        H = h;
        const size_t n = size_t(w) * size_t(h);
        try {
            gray.assign(n, 0);
            a.assign(n, 0);
            b.assign(n, 0);
            strength.assign(n, 0);
            direction.assign(n, 0);
            keptStrength.assign(n, 0);
            keptDirection.assign(n, 0);
        } catch (...) {
            return false;
        }
        return true;
    }
    // Computed in size_t, since rows times width can exceed an int on large pages.
    size_t At(int y, int x) const { return size_t(y) * size_t(W) + size_t(x); }
};

// Stage k of N over the total P, as the progress plan lays it out.
struct Stages {
    int nTotal, nCount, nRows;
    Progress progress;
    int Start(int k) {
        // With nTotal = 90 and six stages, stage 1 reports 1 to 15 and stage 6 reports 76 to 90,
        // without gaps or overlaps.
        const uint32_t uFirst = uint32_t(nTotal * (k - 1) / nCount + 1), uLast = uint32_t(nTotal * k / nCount);
        return progress.Start(uFirst, uLast, uint32_t(nRows));
    }
    int Step() { return progress.Step(); }
};

// Fills a and b with the horizontal and vertical gradient, scaled so that the largest is 255. The
// outer two pixels on each side stay 0, because the window doesn't fit there.
int Gradients(Planes &p, Stages &st) {
    const int W = p.W, H = p.H;
    int nMax = 0;
    std::vector<int> across(size_t(W), 0), along(size_t(W), 0);
    for (int y = 2; y < H - 2; ++y) {
        // per column: the weighted sum down the window (for A) and the
        // signed difference of rows (for B)
        for (int x = 0; x < W; ++x) {
            int s = 0;
            for (int r = 0; r < 5; ++r) s += kWeight[r] * p.gray[p.At(y - 2 + r, x)];
            across[size_t(x)] = s;
            along[size_t(x)] = int(p.gray[p.At(y - 2, x)]) + p.gray[p.At(y - 1, x)] - p.gray[p.At(y + 1, x)] -
                               p.gray[p.At(y + 2, x)];
        }
        for (int x = 2; x < W - 2; ++x) {
            // a is positive where the picture gets brighter to the right, b where it gets brighter
            // upwards. Summing down the columns once per row saves repeating those products for
            // the five windows that share a column.
            const int sa = across[size_t(x + 1)] + across[size_t(x + 2)] - across[size_t(x - 1)] - across[size_t(x - 2)];
            int sb = 0;
            for (int c = 0; c < 5; ++c) sb += kWeight[c] * along[size_t(x - 2 + c)];
            // The weights add up to 74, so a sum reaches at most 74 * 2 * 255 = 37740; divided by
            // 25 that is 1509, which fits the 16-bit planes.
            const int va = sa / 25, vb = sb / 25;
            p.a[p.At(y, x)] = int16_t(va);
            p.b[p.At(y, x)] = int16_t(vb);
            nMax = std::max({nMax, std::abs(va), std::abs(vb)});
        }
        const int nStatus = st.Step();
        if (nStatus != YX_OK) return nStatus;
    }
    // A flat picture has no gradient, and the 1 avoids dividing by zero. Both planes share one
    // divisor, which keeps the ratio that Angle needs.
    if (!nMax) nMax = 1;
    for (size_t i = 0; i < p.a.size(); ++i) {
        p.a[i] = int16_t(p.a[i] * 255 / nMax);
        p.b[i] = int16_t(p.b[i] * 255 / nMax);
    }
    return YX_OK;
}

// Gives the gradient's direction in 256ths of a turn: 0 right, 64 up, 128 left, 192 down. For a =
// b = 100 the ratio is 100, 32 entries are not above it, and the result is 32, an eighth of a
// turn. The caller skips pixels with both values 0.
int Angle(int a, int b) {
    if (a && b) {
        const int r = 100 * std::abs(b) / std::abs(a);
        const int q = int(std::upper_bound(kQuantise, kQuantise + 64, r) - kQuantise);
        if (b > 0 && a > 0) return q;
        if (b > 0) return 128 - q;
        if (a < 0) return 128 + q;
        // With q = 0 the full turn would give 256, one past the range, so it becomes 0.
        return q == 0 ? 0 : 256 - q;
    }
    if (!a) return b > 0 ? 64 : 192;
    return a > 0 ? 0 : 128;
}

int StrengthAndDirection(Planes &p, Stages &st, int nThreshold) {
    int nMax = 0;
    for (size_t i = 0; i < p.a.size(); ++i) nMax = std::max(nMax, std::abs(p.a[i]) + std::abs(p.b[i]));
    if (!nMax) nMax = 1;
    for (int y = 0; y < p.H; ++y) {
        for (int x = 0; x < p.W; ++x) {
            const size_t i = p.At(y, x);
            const int a = p.a[i], b = p.b[i], s = std::abs(a) + std::abs(b);
            // Pixels at or below the threshold keep strength 0, which the later stages read as no
            // edge. The others can't round down to 0: s is at least 2 and nMax at most 510, which
            // still gives 1.
            if (s <= nThreshold) continue;
            p.strength[i] = uint8_t(s * 255 / nMax);
            // A quarter turn is added, so the plane holds the direction along the edge and not
            // that of the gradient.
            p.direction[i] = uint8_t((Angle(a, b) + 64) & 255);
        }
        const int nStatus = st.Step();
        if (nStatus != YX_OK) return nStatus;
    }
    return YX_OK;
}

// Directions are circular, so near the ends of the range all three are turned by half a circle
// first. For d = 250, nDelta = 10 and a neighbour at 3, the test becomes 131 within 112 to 132.
// With nDelta at most 64, the turned window always fits in 0 to 255.
bool InWindow(int d, int n1, int n2, int nDelta) {
    if (d - nDelta < 0 || d + nDelta > 255) {
        d = (d + 128) & 255;
        n1 = (n1 + 128) & 255;
        n2 = (n2 + 128) & 255;
    }
    return n1 >= d - nDelta && n1 <= d + nDelta && n2 >= d - nDelta && n2 <= d + nDelta;
}

// Keeps a pixel if both neighbours across the edge run in a similar direction and neither is
// stronger. Results go to separate planes, so a decision never depends on pixels suppressed
// earlier.
int Suppress(Planes &p, Stages &st, int nDelta) {
    for (int y = 1; y < p.H - 1; ++y) {
        for (int x = 1; x < p.W - 1; ++x) {
            const size_t i = p.At(y, x);
            if (!p.strength[i]) continue;
            const int d = p.direction[i];
            int dy1, dx1;
            // Sectors of 32 units, centred on multiples of 32, pick the neighbour at right angles
            // to the edge; opposite directions share a pair. An edge at 64 runs vertically and is
            // compared with its left and right neighbours.
            if (d < 16 || (d >= 112 && d < 144) || d >= 240) dy1 = -1, dx1 = 0;
            else if (d < 48 || (d >= 144 && d < 176)) dy1 = -1, dx1 = -1;
            else if (d < 80 || (d >= 176 && d < 208)) dy1 = 0, dx1 = -1;
            else dy1 = -1, dx1 = 1;
            const size_t j1 = p.At(y + dy1, x + dx1), j2 = p.At(y - dy1, x - dx1);
            if (!InWindow(d, p.direction[j1], p.direction[j2], nDelta)) continue;
            // Equal strengths survive, so a ridge of even strength may stay two pixels wide.
            if (p.strength[i] < p.strength[j1] || p.strength[i] < p.strength[j2]) continue;
            p.keptStrength[i] = p.strength[i];
            p.keptDirection[i] = p.direction[i];
        }
        const int nStatus = st.Step();
        if (nStatus != YX_OK) return nStatus;
    }
    return YX_OK;
}

// Removes pixels at the corner of a stair step, whose two neighbours still touch diagonally. It
// must work in place: in a 2 by 2 block the top left pixel goes first, the next two then no longer
// have a corner, and the bottom right goes last, leaving a connected diagonal.
int Thin(Planes &p, Stages &st) {
    for (int y = 1; y < p.H - 1; ++y) {
        for (int x = 1; x < p.W - 1; ++x) {
            const size_t i = p.At(y, x);
            if (!p.keptStrength[i]) continue;
            const bool up = p.keptStrength[i - size_t(p.W)], down = p.keptStrength[i + size_t(p.W)];
            const bool left = p.keptStrength[i - 1], right = p.keptStrength[i + 1];
            if ((up && right) || (up && left) || (down && left) || (down && right)) {
                p.keptStrength[i] = 0;
                p.keptDirection[i] = 0;
            }
        }
        const int nStatus = st.Step();
        if (nStatus != YX_OK) return nStatus;
    }
    return YX_OK;
}

// Follows the kept pixels into chains and clears each one as it is taken, so a pixel belongs to
// one chain and the walk ends. This uses up keptStrength, so it has to be copied before if it is
// still needed.
int Chains(Planes &p, Stages &st, std::vector<Point> &points) {
    static const int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    for (int y = 1; y < p.H - 1; ++y) {
        for (int x = 1; x < p.W - 1; ++x) {
            if (!p.keptStrength[p.At(y, x)]) continue;
            int cy = y, cx = x, nPos = 1;
            points.push_back({cy, cx, nPos});
            p.keptStrength[p.At(cy, cx)] = 0;
            for (;;) {
                int k = 0;
                // Neighbours are tried from the right, counterclockwise, and the first one found
                // is followed. At a fork the other arm stays behind and starts a chain of its own
                // when the scan meets it.
                for (; k < 8; ++k) {
                    const int ny = cy + kDy[k], nx = cx + kDx[k];
                    if (ny >= 0 && ny < p.H && nx >= 0 && nx < p.W && p.keptStrength[p.At(ny, nx)]) break;
                }
                if (k == 8) break;
                cy += kDy[k];
                cx += kDx[k];
                points.push_back({cy, cx, ++nPos});
                p.keptStrength[p.At(cy, cx)] = 0;
            }
        }
        const int nStatus = st.Step();
        if (nStatus != YX_OK) return nStatus;
    }
    return YX_OK;
}

// The piece lo..hi of the point list approximated by segments.
void Approximate(const std::vector<Point> &pts, size_t lo, size_t hi, int nMaxError, std::vector<Segment> &out) {
    const Point &f = pts[lo], &e = pts[hi];
    const size_t n = hi - lo + 1;
    // Both ends count, so pieces of up to four points become a single segment whatever the error.
    if (n <= 4) {
        out.push_back({f.nRow, f.nCol, e.nRow, e.nCol});
        return;
    }
    const int dr = std::abs(e.nRow - f.nRow), dc = std::abs(e.nCol - f.nCol);
    const int sr = e.nRow > f.nRow ? 1 : -1, sc = e.nCol > f.nCol ? 1 : -1;
    const bool bRows = dr >= dc;
    const int nMajor = bRows ? dr : dc, nMinor = bRows ? dc : dr;
    const size_t k = size_t(nMajor) + 1;
    size_t p = 0;
    int nWorst = -1;
    if (k != 2) {
        // Walks the straight line from f to e with an integer error term and compares its point i
        // with listed point i, adding row and column distance. For (0,0), (1,1), (2,2), (1,3),
        // (0,4) the distances are 0, 1, 2, 1, 0; with nMaxError = 1 the piece is split at (2,2)
        // into two segments.
        int r = f.nRow, c = f.nCol, err = nMajor / 2;
        for (size_t i = 0; i < k && i < n; ++i) {
            const int d = std::abs(r - pts[lo + i].nRow) + std::abs(c - pts[lo + i].nCol);
            if (d > nWorst) nWorst = d, p = i;
            if (bRows) r += sr;
            else c += sc;
            err -= nMinor;
            if (err < 0) {
                if (bRows) c += sc;
                else r += sr;
                err += nMajor;
            }
        }
    } else {
        // The ends touch although the piece has more than four points, so it is nearly a closed
        // loop and the straight line says little. The distance from the first point is used
        // instead.
        for (size_t i = 0; i < n; ++i) {
            const int d = std::abs(pts[lo + i].nRow - f.nRow) + std::abs(pts[lo + i].nCol - f.nCol);
            if (d > nWorst) nWorst = d, p = i + 1;
        }
    }
    if (nWorst <= nMaxError) {
        out.push_back({f.nRow, f.nCol, e.nRow, e.nCol});
        return;
    }
    // Split at the farthest point into two pieces that share it: the later
    // piece first, then the earlier one.
    p = std::min(p, n - 1);
    if (p < n - 1) Approximate(pts, lo + p, hi, nMaxError, out);
    Approximate(pts, lo, lo + p, nMaxError, out);
}

// Works from the end of the list, because a chain's last nPos tells where it starts. For positions
// 1, 2, 3, 1, 2 it takes points 3 to 4 first and then 0 to 2.
void Segments(const std::vector<Point> &pts, int nMaxError, std::vector<Segment> &out) {
    size_t end = pts.size();
    while (end) {
        const size_t n = size_t(pts[end - 1].nPos);
        const size_t lo = end - n;
        Approximate(pts, lo, end - 1, nMaxError, out);
        end = lo;
    }
}

// Passes the conversion's rows on to the saved callback as 91..100.
struct OutputProgress {
    int nRows = 0, nPercent = 0, nLast = 90, nHeight = 1;
    STATUSCALLBACK pfnSaved = nullptr;
    void *pSavedData = nullptr;
    static int Callback(struct_YORL_Bitmap *, uint8_t *, uint32_t uRows, void *pUser) {
        auto *r = static_cast<OutputProgress *>(pUser);
        r->nRows += int(uRows);
        // The share is rounded to whole percent and cut to tenths: 50 of 200 rows give 25, then 2,
        // then 92. The saved callback is called just when that number changes, and its return
        // value is passed on and can stop the conversion.
        r->nPercent = int((int64_t{r->nRows} * 100 + r->nHeight / 2) / r->nHeight) / 10 + 90;
        if (r->nPercent == r->nLast) return YX_OK;
        r->nLast = r->nPercent;
        return r->pfnSaved ? r->pfnSaved(r->nPercent, r->pSavedData) : YX_OK;
    }
};

COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

HGDIOBJ Obj(HPEN h) { return reinterpret_cast<HGDIOBJ>(h); }

int Draw(struct_YORL_Bitmap *pBitmap, int nOption, const std::vector<Point> &pts, const std::vector<Segment> &segs) {
    HDC hDC = Y_CreateYorlDC(pBitmap);
    if (!hDC) return 0;
    HGDIOBJ hOld = SelectObject(hDC, GetStockObject(BLACK_PEN));
    if (nOption == 4) {
        static const COLORREF kColours[9] = {Rgb(255, 0, 0), Rgb(230, 0, 0), Rgb(205, 0, 0),
                                             Rgb(0, 255, 0), Rgb(0, 230, 0), Rgb(0, 205, 0),
                                             Rgb(0, 0, 255), Rgb(0, 0, 230), Rgb(0, 0, 205)};
        // Colours go round by segment, not by chain. The old pen is selected back before the
        // delete, because GDI doesn't delete a pen properly while a device context holds it.
        for (size_t i = 0; i < segs.size(); ++i) {
            HPEN hPen = CreatePen(PS_SOLID, 2, kColours[i % 9]);
            SelectObject(hDC, Obj(hPen));
            MoveToEx(hDC, segs[i].nCol0, segs[i].nRow0, nullptr);
            LineTo(hDC, segs[i].nCol1, segs[i].nRow1);
            SelectObject(hDC, hOld);
            DeleteObject(Obj(hPen));
        }
    } else {
        HPEN hPen = nullptr;
        int nChain = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            // A new chain gets a new pen, except for option 1, which stays with the stock black
            // pen. Option 2 steps through the grays 51 to 255 in fives, option 3 through red,
            // green and blue.
            if (pts[i].nPos == 1 && nOption != 1) {
                COLORREF cr;
                if (nOption == 2) {
                    const int v = 51 * (nChain % 5 + 1);
                    cr = Rgb(v, v, v);
                } else {
                    cr = nChain % 3 == 0 ? Rgb(255, 0, 0) : nChain % 3 == 1 ? Rgb(0, 255, 0) : Rgb(0, 0, 255);
                }
                ++nChain;
                HPEN hNew = CreatePen(PS_SOLID, 1, cr);
                // Selecting the new pen first takes the previous one out of the device context, so
                // it can be deleted.
                SelectObject(hDC, Obj(hNew));
                if (hPen) DeleteObject(Obj(hPen));
                hPen = hNew;
            }
            // LineTo leaves out its end pixel, so drawing back to the previous point paints the
            // current one. Index i - 1 is valid, as the first point in the list has nPos 1.
            MoveToEx(hDC, pts[i].nCol, pts[i].nRow, nullptr);
            if (pts[i].nPos != 1) LineTo(hDC, pts[i - 1].nCol, pts[i - 1].nRow);
        }
        SelectObject(hDC, hOld);
        if (hPen) DeleteObject(Obj(hPen));
    }
    Y_DeleteYorlDC(hDC);
    return YX_OK;
}

int Output(struct_YORL_Bitmap *pBitmap, int nOption, int nMaxError, const std::vector<Point> &pts) {
    if (pts.empty()) return YX_OK;
    std::vector<Segment> segs;
    if (nOption == 4) Segments(pts, nMaxError, segs);
    OutputProgress rec;
    rec.nHeight = std::max(1, pBitmap->nHeight);
    rec.pfnSaved = Y_GetStatusCallBack(&rec.pSavedData);
    // The user's callback is taken out while the bitmap is converted and drawn, so that it hears
    // the scaled 91 to 100 from OutputProgress; it is put back below whatever the status.
    Y_SetStatusCallBack(nullptr, nullptr);
    int nStatus = YX_OK;
    if (nOption != 2)
        nStatus = Y_ColorResBitmap(pBitmap, pBitmap, nOption == 1 ? 1 : 8, CRP_FIXEDPALETTE, nullptr, nullptr, 0,
                                   OutputProgress::Callback, &rec);
    // The old picture is wiped before drawing: black under the gray chains of option 2, white
    // under the others.
    if (nStatus == YX_OK) nStatus = Y_FillBitmap(pBitmap, nOption == 2 ? 0 : Rgb(255, 255, 255));
    if (nStatus == YX_OK) nStatus = Draw(pBitmap, nOption, pts, segs);
    Y_SetStatusCallBack(rec.pfnSaved, rec.pSavedData);
    return nStatus;
}

int Contour(struct_YORL_Bitmap *pBitmap, int nThreshold, int nDelta, int nMaxError, int nOption) {
    // Has to come before the size is read and the planes are filled, as the later stages take row
    // 0 as the top.
    Y_ChangeBitmapViewPerspective(nullptr, pBitmap, TOP_LEFT);
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    // Options that convert the bitmap in Output stop at 90 and leave the rest to it. Option 0 has
    // no chain stage, so its five stages share the full 100.
    Stages st{nOption == 1 || nOption >= 3 ? 90 : 100, nOption == 0 ? 5 : 6, H, {}};
    Planes p;
    // stage 1: the gray plane
    {
        YorlRowEngineState *s = nullptr;
        int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_FULLBITMAP | ROWENGINE_GRAY8);
        if (nStatus != YX_OK) {
            RowEngineEnd(s);
            return nStatus;
        }
        uint8_t *pRow = RowEngineAllocRow(s);
        if (!pRow || !p.Init(W, H)) nStatus = YX_ERR_NO_MEMORY;
        if (nStatus == YX_OK) nStatus = st.Start(1);
        for (int y = 0; nStatus == YX_OK && y < H; ++y) {
            RowEngineReadGrayRow(s, pRow, y, nullptr, nullptr);
            std::memcpy(&p.gray[p.At(y, 0)], pRow, size_t(W));
            nStatus = st.Step();
        }
        RowEngineFree(pRow);
        RowEngineEnd(s);
        if (nStatus != YX_OK) return nStatus;
    }
    int nStatus = st.Start(2);
    if (nStatus == YX_OK) nStatus = Gradients(p, st);
    if (nStatus == YX_OK) nStatus = st.Start(3);
    if (nStatus == YX_OK) nStatus = StrengthAndDirection(p, st, nThreshold);
    // Swapping with an empty vector returns the memory, which clear() wouldn't do. Nothing after
    // this stage reads these planes, and releasing them lowers the peak on large pages.
    std::vector<uint8_t>().swap(p.gray);
    std::vector<int16_t>().swap(p.a);
    std::vector<int16_t>().swap(p.b);
    if (nStatus == YX_OK) nStatus = st.Start(4);
    if (nStatus == YX_OK) nStatus = Suppress(p, st, nDelta);
    std::vector<uint8_t>().swap(p.strength);
    std::vector<uint8_t>().swap(p.direction);
    if (nStatus == YX_OK) nStatus = st.Start(5);
    if (nStatus == YX_OK) nStatus = Thin(p, st);
    if (nStatus != YX_OK) return nStatus;

    // These options end in gray levels, so the bitmap is recreated and given the thinned
    // strengths. Option 0 is then finished; for option 2 it becomes the surface Output draws on,
    // which is why Output doesn't convert it.
    if (nOption == 0 || nOption == 2) {
        Y_FreeBitmap(pBitmap);
        nStatus = Y_CreateBitmap(pBitmap, 1, W, H, 0, 0, nullptr, TOP_LEFT, nullptr, 0);
        if (nStatus != YX_OK) {
            Y_FreeBitmap(pBitmap);
            return nStatus;
        }
        std::vector<uint8_t> row(size_t(pBitmap->nBytesPerLine), 0);
        Y_AccessBitmap(pBitmap);
        for (int y = 0; y < H; ++y) {
            std::memcpy(row.data(), &p.keptStrength[p.At(y, 0)], size_t(W));
            Y_PutBitmapRow(pBitmap, row.data(), y, uint32_t(row.size()));
        }
        Y_ReleaseBitmap(pBitmap);
        if (nOption == 0) return YX_OK;
    }
    std::vector<Point> points;
    nStatus = st.Start(6);
    if (nStatus == YX_OK) nStatus = Chains(p, st, points);
    if (nStatus != YX_OK) return nStatus;
    return Output(pBitmap, nOption, nMaxError, points);
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_ContourFilterBitmap(struct_YORL_Bitmap *pBitmap, int nThreshold, int nDeltaDirection, int nMaximumError,
                                 int nOption) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    // Arguments are cut to 16 bits before the checks, so 65736 is taken as 200 and accepted as a
    // threshold. The range checks below apply to the cut values.
    const int nThr = int16_t(nThreshold), nDelta = int16_t(nDeltaDirection), nErr = int16_t(nMaximumError);
    if (nOption < CONTOUR_THIN || nOption > CONTOUR_APPROX_COLOR) return YX_ERR_PARAMETER;
    // The error limit matters just for the approximated drawing, so other options accept any
    // value. Approximate relies on it not being negative.
    if (nOption == CONTOUR_APPROX_COLOR && (nErr < 0 || nErr > 255)) return YX_ERR_PARAMETER;
    if (nDelta < 1 || nDelta > 64) return YX_ERR_PARAMETER;
    if (nThr < 1 || nThr > 254) return YX_ERR_PARAMETER;
    try {
        const int nStatus = Contour(pBitmap, nThr, nDelta, nErr, nOption);
        if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
        return nStatus;
    } catch (const std::bad_alloc &) {
        // Planes::Init reports its own shortage of memory; this covers the lists that grow later,
        // such as points and segments.
        return YX_ERR_NO_MEMORY;
    }
} YX_CATCH(-1)
