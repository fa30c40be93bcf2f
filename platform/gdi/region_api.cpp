// The GDI region calls over the band form of region.cpp.
#include "region_shapes.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yx::plat {
namespace {

// The shared pointer keeps the region alive for the whole call, even if its handle is dropped on
// another thread meanwhile. It guards lifetime only: callers test it for null, then take the
// region's mu before touching bands or xs.
std::shared_ptr<Region> GetRegion(HRGN h) { return GetGdiObject<Region>(h, GdiKind::Region); }

// A zero from the object table becomes a null handle, so creators can return this result directly.
HRGN Insert(std::shared_ptr<Region> r) {
    const uintptr_t v = InsertGdiObject(std::move(r));
    return v ? reinterpret_cast<HRGN>(v) : nullptr;
}

// Regions from a list of rectangles in any order (they may overlap): the
// rows are cut at every top and bottom, and each stretch takes the union of
// the rectangles that cover it.
void FromRects(Region &r, std::vector<RECT> rects) {
    r.bands.clear();
    r.xs.clear();
    std::vector<int> ys;
    for (RECT &rc : rects) {
        if (rc.left > rc.right) std::swap(rc.left, rc.right);
        if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
        // Empty rectangles add no cuts, but they stay in the list and are filtered again when the
        // sweep reaches them.
        if (rc.left == rc.right || rc.top == rc.bottom) continue;
        ys.push_back(rc.top);
        ys.push_back(rc.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // Duplicate cuts would give stretches of zero height. Rectangles (0,0,10,10) and (5,5,15,15)
    // leave the cuts 0, 5, 10, 15.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Sorting by top lets one forward cursor feed the sweep. It must come before any pointer into
    // rects is put in active, as sorting moves the elements.
    std::sort(rects.begin(), rects.end(), [](const RECT &a, const RECT &b) { return a.top < b.top; });
    std::vector<std::pair<int, int>> spans;
    std::vector<int> row;
    std::vector<const RECT *> active;
    size_t next = 0;
    // Written as k + 1 < size so that an empty cut list ends the loop at once instead of wrapping
    // below zero.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k], y1 = ys[k + 1];
        while (next < rects.size() && rects[next].top <= y0) {
            if (rects[next].left < rects[next].right && rects[next].top < rects[next].bottom)
                active.push_back(&rects[next]);
            // The cursor moves past empty rectangles too; stopping at one would hide those behind
            // it.
            ++next;
        }
        // Every top and bottom is a cut, so a rectangle still active here covers the whole stretch
        // from y0 to y1, never just part of it.
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const RECT *p) { return p->bottom <= y0; }),
                     active.end());
        spans.clear();
        for (const RECT *p : active) spans.emplace_back(p->left, p->right);
        std::sort(spans.begin(), spans.end());
        row.clear();
        // With spans sorted by left edge, one pass forms the union. Touching spans are joined as
        // well as overlapping ones, which the canonical form needs: for the rectangles above, the
        // stretch 5 to 10 has spans 0-10 and 5-15 and gives the single pair 0, 15.
        for (const auto &[a, b] : spans) {
            if (!row.empty() && a <= row.back())
                row.back() = std::max(row.back(), b);
            else
                row.push_back(a), row.push_back(b);
        }
        // A stretch no rectangle covers gives an empty row, which AppendRows ignores, leaving a
        // gap between bands. Equal neighbouring rows are joined there too.
        r.AppendRows(y0, y1, row.data(), row.size());
    }
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

// Corners in either order; an empty rectangle is an empty region.
YXPLAT_API HRGN CreateRectRgn(int nLeft, int nTop, int nRight, int nBottom) {
    auto r = std::make_shared<Region>();
    SetRectRegion(*r, nLeft, nTop, nRight, nBottom);
    return Insert(r);
}

YXPLAT_API HRGN CreateRectRgnIndirect(const RECT *pRect) {
    if (!pRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(pRect->left, pRect->top, pRect->right, pRect->bottom);
}

YXPLAT_API HRGN CreateRoundRectRgn(int nLeft, int nTop, int nRight, int nBottom, int nWidthEllipse,
                                   int nHeightEllipse) {
    auto r = std::make_shared<Region>();
    if (!RoundRectRegion(*r, nLeft, nTop, nRight, nBottom, nWidthEllipse, nHeightEllipse)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Insert(r);
}

// An ellipse is the rounded rectangle whose corner ellipse is as large as its box.
YXPLAT_API HRGN CreateEllipticRgn(int nLeft, int nTop, int nRight, int nBottom) {
    // Taken in 64 bits, since the distance between two ints can reach 4294967295; it is then
    // capped to what an int holds.
    const int64_t w = std::abs(static_cast<int64_t>(nRight) - nLeft);
    const int64_t h = std::abs(static_cast<int64_t>(nBottom) - nTop);
    return CreateRoundRectRgn(nLeft, nTop, nRight, nBottom, static_cast<int>(std::min<int64_t>(w, INT32_MAX)),
                              static_cast<int>(std::min<int64_t>(h, INT32_MAX)));
}

YXPLAT_API HRGN CreateEllipticRgnIndirect(const RECT *pRect) {
    if (!pRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEllipticRgn(pRect->left, pRect->top, pRect->right, pRect->bottom);
}

YXPLAT_API HRGN CreatePolyPolygonRgn(const POINT *pPoints, const int *pCounts, int nPolygons, int nFillMode) {
    if (!pPoints || !pCounts || nPolygons <= 0 || (nFillMode != ALTERNATE && nFillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (int i = 0; i < nPolygons; ++i)
        if (pCounts[i] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    auto r = std::make_shared<Region>();
    if (!PolyPolygonRegion(*r, pPoints, pCounts, nPolygons, nFillMode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Insert(r);
}

YXPLAT_API HRGN CreatePolygonRgn(const POINT *pPoints, int nCount, int nFillMode) {
    // The single count is passed as an array of one, so a negative nCount is turned down by the
    // check on counts.
    return CreatePolyPolygonRgn(pPoints, &nCount, 1, nFillMode);
}

YXPLAT_API int CombineRgn(HRGN hDest, HRGN hSrc1, HRGN hSrc2, int nMode) {
    std::shared_ptr<Region> d = GetRegion(hDest), a = GetRegion(hSrc1);
    // A copy has no second source, so hSrc2 is not looked up; reusing the first lets the null test
    // pass and leads to the branch with one lock.
    std::shared_ptr<Region> b = nMode == RGN_COPY ? a : GetRegion(hSrc2);
    if (!d || !a || !b || nMode < RGN_AND || nMode > RGN_COPY) return RGN_ERROR;
    // The result is made apart and swapped in, so that the destination may
    // be either source.
    Region out;
    int type;
    // Both handles may name one region, whose mutex must not be locked twice by the same thread.
    if (a == b) {
        std::lock_guard<std::mutex> lock(a->mu);
        type = CombineRegion(out, *a, *a, nMode);
    } else {
        // Both mutexes are taken together without deadlock, even when another call names the same
        // sources in reverse.
        std::scoped_lock lock(a->mu, b->mu);
        type = CombineRegion(out, *a, *b, nMode);
    }
    // The source locks are released by now, so this cannot lock a mutex twice when the destination
    // is also a source.
    std::lock_guard<std::mutex> lock(d->mu);
    d->bands.swap(out.bands);
    d->xs.swap(out.xs);
    return type;
}

YXPLAT_API int OffsetRgn(HRGN hRgn, int nXOffset, int nYOffset) {
    std::shared_ptr<Region> r = GetRegion(hRgn);
    if (!r) return RGN_ERROR;
    std::lock_guard<std::mutex> lock(r->mu);
    // a region moved beyond the coordinate range is refused, left as it was
    const RECT b = r->Bounds();
    // Every coordinate lies within the bounds, so testing the four extremes covers them all. With
    // right at 2147483640 and an offset of 10, the exact sum 2147483650 does not fit an int and
    // nothing is moved.
    if (!r->bands.empty() && (YxSatAdd(b.left, nXOffset) != static_cast<int64_t>(b.left) + nXOffset ||
                              YxSatAdd(b.right, nXOffset) != static_cast<int64_t>(b.right) + nXOffset ||
                              YxSatAdd(b.top, nYOffset) != static_cast<int64_t>(b.top) + nYOffset ||
                              YxSatAdd(b.bottom, nYOffset) != static_cast<int64_t>(b.bottom) + nYOffset))
        return RGN_ERROR;
    // A uniform shift keeps the order, the gaps and the span offsets, so the bands need no
    // rebuilding.
    for (auto &band : r->bands) band.top += nYOffset, band.bottom += nYOffset;
    for (int &x : r->xs) x += nXOffset;
    return r->Type();
}

YXPLAT_API BOOL SetRectRgn(HRGN hRgn, int nLeft, int nTop, int nRight, int nBottom) {
    std::shared_ptr<Region> r = GetRegion(hRgn);
    if (!r) return FALSE;
    std::lock_guard<std::mutex> lock(r->mu);
    SetRectRegion(*r, nLeft, nTop, nRight, nBottom);
    return TRUE;
}

YXPLAT_API int GetRgnBox(HRGN hRgn, RECT *pRect) {
    std::shared_ptr<Region> r = GetRegion(hRgn);
    if (!r || !pRect) return RGN_ERROR;
    std::lock_guard<std::mutex> lock(r->mu);
    *pRect = r->Bounds();
    return r->Type();
}

YXPLAT_API BOOL PtInRegion(HRGN hRgn, int x, int y) {
    std::shared_ptr<Region> r = GetRegion(hRgn);
    if (!r) return FALSE;
    std::lock_guard<std::mutex> lock(r->mu);
    // Left and top edges are inside, right and bottom edges outside: a region from 0 to 10 holds x
    // = 0 but not x = 10.
    return r->Contains(x, y) ? TRUE : FALSE;
}

// Bands are kept in one canonical form, so equal regions have equal contents.
YXPLAT_API BOOL EqualRgn(HRGN hRgn1, HRGN hRgn2) {
    std::shared_ptr<Region> a = GetRegion(hRgn1), b = GetRegion(hRgn2);
    if (!a || !b) return RGN_ERROR;
    if (a == b) return TRUE;
    // Copying the first region means only one lock is held at a time, so opposite comparisons on
    // two threads cannot block each other.
    Region ca;
    {
        std::lock_guard<std::mutex> lock(a->mu);
        ca.Assign(*a);
    }
    std::lock_guard<std::mutex> lock(b->mu);
    if (ca.bands.size() != b->bands.size() || ca.xs != b->xs) return FALSE;
    // Equal xs are not enough: four values may be two spans in one band or one span in each of
    // two, so counts and rows are compared as well.
    for (size_t i = 0; i < ca.bands.size(); ++i)
        if (ca.bands[i].top != b->bands[i].top || ca.bands[i].bottom != b->bands[i].bottom ||
            ca.bands[i].count != b->bands[i].count)
            return FALSE;
    return TRUE;
}

YXPLAT_API DWORD GetRegionData(HRGN hRgn, DWORD nCount, RGNDATA *pData) {
    std::shared_ptr<Region> r = GetRegion(hRgn);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->mu);
    const size_t rects = r->xs.size() / 2;
    const size_t bytes = sizeof(RGNDATAHEADER) + rects * sizeof(RECT);
    if (bytes > 0xFFFFFFFFu) return 0;
    // A null buffer asks for the size. Three rectangles need the 32-byte header plus 3 * 16 bytes,
    // 80 in all; an empty region needs the header alone.
    if (!pData) return static_cast<DWORD>(bytes);
    if (nCount < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    pData->rdh.dwSize = sizeof(RGNDATAHEADER);
    pData->rdh.iType = RDH_RECTANGLES;
    pData->rdh.nCount = static_cast<DWORD>(rects);
    pData->rdh.nRgnSize = static_cast<DWORD>(rects * sizeof(RECT));
    pData->rdh.rcBound = r->Bounds();
    char *out = pData->Buffer;
    // Rectangles come out top to bottom, and left to right within a band, each as tall as its
    // band.
    for (const auto &b : r->bands)
        for (uint32_t i = 0; i < b.count; ++i) {
            const RECT rc{r->xs[b.first + 2 * i], b.top, r->xs[b.first + 2 * i + 1], b.bottom};
            std::memcpy(out, &rc, sizeof rc);
            out += sizeof rc;
        }
    return static_cast<DWORD>(bytes);
}

YXPLAT_API HRGN ExtCreateRegion(const XFORM *pXform, DWORD nCount, const RGNDATA *pData) {
    if (!pData || nCount < sizeof(RGNDATAHEADER) || pData->rdh.dwSize < sizeof(RGNDATAHEADER) ||
        pData->rdh.iType != RDH_RECTANGLES ||
        static_cast<uint64_t>(pData->rdh.nCount) * sizeof(RECT) > nCount - pData->rdh.dwSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int dx = 0, dy = 0;
    if (pXform) {
        // Only a pure translation is accepted; scaling, shear or rotation is refused.
        if (pXform->eM11 != 1.0f || pXform->eM22 != 1.0f || pXform->eM12 != 0.0f || pXform->eM21 != 0.0f ||
            std::fabs(pXform->eDx) > 1e9f || std::fabs(pXform->eDy) > 1e9f) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Offsets round to the nearest integer, halves away from zero: 2.5 moves by 3 and -2.5 by
        // -3.
        dx = static_cast<int>(std::lround(pXform->eDx));
        dy = static_cast<int>(std::lround(pXform->eDy));
    }
    std::vector<RECT> rects(pData->rdh.nCount);
    // Rectangles start where dwSize says the header ends, so a header longer than RGNDATAHEADER is
    // stepped over.
    const char *p = reinterpret_cast<const char *>(pData) + pData->rdh.dwSize;
    for (RECT &rc : rects) {
        std::memcpy(&rc, p, sizeof rc);
        p += sizeof rc;
        rc.left += dx, rc.right += dx, rc.top += dy, rc.bottom += dy;
    }
    auto r = std::make_shared<Region>();
    FromRects(*r, std::move(rects));
    return Insert(r);
}
