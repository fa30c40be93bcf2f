// Region queries: membership, area, segments, bounds, the GDI region with its
// cache, and the 1-bit mask of a region.
#include "region_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace yx::disp {
namespace {

// Answers questions about a bitmap's region, which is kept as rows of ascending start/end column
// pairs inside a bounding rectangle. A bitmap without a region counts as fully covered, so the
// queries fall back to its width and height. GDI handles are built from the rows by BuildRows and
// kept in the record; Y_IntGetBitmapRgnHandle lends that cached handle out, while
// Y_GetBitmapRgnHandle gives the caller a copy of its own. The mask function works the other way
// round: it lends a clipped copy of the region to a new bitmap and fills through it.
bool SameScale(const RGNXFORM &a, const RGNXFORM &b) {
    return a.uViewPerspective == b.uViewPerspective && a.nXScalarNum == b.nXScalarNum &&
           a.nXScalarDen == b.nXScalarDen && a.nYScalarNum == b.nYScalarNum && a.nYScalarDen == b.nYScalarDen;
}

// OR of the GDI regions of rows [y0, y1), built by halves.
HRGN BuildRows(struct_YORL_Bitmap *b, const YorlRgn *r, const RGNXFORM *x, int y0, int y1) {
    if (y1 - y0 >= 2) {
        // The first half gets the odd row: rows 4 to 7 split at 4 + (3 + 1) / 2 = 6, giving [4, 6)
        // and [6, 7). Halving keeps the recursion depth logarithmic in the row count.
        const int mid = y0 + (y1 - y0 + 1) / 2;
        HRGN a = BuildRows(b, r, x, y0, mid);
        if (!a) return nullptr;
        HRGN c = BuildRows(b, r, x, mid, y1);
        if (!c || CombineRgn(a, a, c, RGN_OR) == RGN_ERROR) {
            // Each level owns both partial regions until they are joined, so a failure has to
            // delete whichever of them exist.
            DeleteObject(reinterpret_cast<HGDIOBJ>(a));
            if (c) DeleteObject(reinterpret_cast<HGDIOBJ>(c));
            return nullptr;
        }
        DeleteObject(reinterpret_cast<HGDIOBJ>(c));
        return a;
    }
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    // Zero rows give an empty region, not null, because the callers read null as a failure.
    if (!h || y1 <= y0) return h;
    int n;
    const int32_t *p = RowValues(r, y0, &n);
    if (n == 0) return h;
    // One row: its pairs as rectangles (turned when a transform is given).
    std::vector<char> buf(sizeof(RGNDATAHEADER) + static_cast<size_t>(n / 2) * sizeof(RECT));
    auto *data = reinterpret_cast<RGNDATA *>(buf.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(n / 2);
    data->rdh.nRgnSize = 0;
    data->rdh.rcBound = RECT{0, 0, 0, 0};
    auto *rects = reinterpret_cast<RECT *>(data->Buffer);
    for (int i = 0; i < n; i += 2) {
        RECT rc{p[i], y0, p[i + 1], y0 + 1};
        if (x) RectToDisplay(b, x, &rc);
        rects[i / 2] = rc;
    }
    // The empty region was only the answer for rows without pairs; from here ExtCreateRegion makes
    // the result, and its null passes up as the failure.
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), data);
}

} // namespace

HRGN RgnBuildHandle(struct_YORL_Bitmap *b, const YorlRgn *r, const RGNXFORM *x) {
    if (r->rcBounds.bottom <= r->rcBounds.top) return CreateRectRgn(0, 0, 0, 0);
    return BuildRows(b, r, x, r->rcBounds.top, r->rcBounds.bottom);
}

} // namespace yx::disp

using namespace yx::disp;

YX_API int Y_IsPtInBitmapRgn(struct_YORL_Bitmap *pBitmap, int nRow, int nCol) try {
    if (!pBitmap) return 0;
    const YorlRgn *r = pBitmap->pRgn;
    // Without a region the whole bitmap counts as inside.
    if (!r) return nRow >= 0 && nRow < pBitmap->nHeight && nCol >= 0 && nCol < pBitmap->nWidth;
    if (nCol < r->rcBounds.left || nCol >= r->rcBounds.right) return 0;
    int n;
    const int32_t *p = RowValues(r, nRow, &n);
    if (n == 0 || nCol < p[0] || nCol >= p[n - 1]) return 0;
    // The parity of the first value greater than nCol decides. In the row {2, 5, 8, 10}, column 4
    // finds 5 at index 1, which is odd and so inside; column 5 finds 8 at index 2, which is even
    // and so outside, since ends are exclusive.
    const int32_t *e = std::upper_bound(p, p + n, nCol);
    return ((e - p) & 1) != 0;
} YX_CATCH(-1)

YX_API int Y_GetBitmapRgnArea(struct_YORL_Bitmap *pBitmap, int *pnArea) try {
    if (!pBitmap) return kNoBitmap;
    if (!pnArea) return kBadArg;
    // Summed in 64 bits and capped at INT_MAX on output, so a huge region reports the cap and does
    // not wrap.
    int64_t area = 0;
    const YorlRgn *r = pBitmap->pRgn;
    if (!r) {
        area = static_cast<int64_t>(std::max(pBitmap->nWidth, 0)) * std::max(pBitmap->nHeight, 0);
    } else {
        for (int i = 0; i < RowCount(r); ++i) {
            int n;
            const int32_t *p = RowValues(r, r->rcBounds.top + i, &n);
            for (int k = 0; k + 1 < n; k += 2) area += static_cast<int64_t>(p[k + 1]) - p[k];
        }
    }
    *pnArea = static_cast<int>(std::min<int64_t>(area, INT_MAX));
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetBitmapClipSegmentsMax(struct_YORL_Bitmap *pBitmap, int *pnMax) try {
    if (!pBitmap) return kNoBitmap;
    if (!pnMax) return kBadArg;
    if (!pBitmap->pRgn) {
        *pnMax = 2;
        return kOk;
    }
    const RECT &b = pBitmap->pRgn->rcBounds;
    // Separate segments need a gap of at least one pixel, so a width of 5 holds at most three of
    // them, at offsets 0, 2 and 4: (5 + 1) & ~1 = 6 values.
    const int64_t v = (static_cast<int64_t>(b.right) - b.left + 1) & ~int64_t(1);
    *pnMax = static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX - 1));
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetBitmapClipSegments(struct_YORL_Bitmap *pBitmap, int nRow, int *pSegments, int *pnCount) try {
    if (!pBitmap) return kNoBitmap;
    if (!pnCount) return kBadArg;
    if (!pBitmap->pRgn) {
        if (pSegments) pSegments[0] = 0, pSegments[1] = pBitmap->nWidth;
        *pnCount = 2;
        return kOk;
    }
    int n;
    const int32_t *p = RowValues(pBitmap->pRgn, nRow, &n);
    // pSegments may be null to ask for the count alone. An array sized by
    // Y_GetBitmapClipSegmentsMax holds the longest row.
    if (n && pSegments) std::memcpy(pSegments, p, static_cast<size_t>(n) * sizeof(int32_t));
    *pnCount = n;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetBitmapRgnBounds(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, RECT *pRect) try {
    if (!pBitmap) return kNoBitmap;
    if (!pRect) return kBadArg;
    RECT rc = pBitmap->pRgn ? pBitmap->pRgn->rcBounds : RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    const int st = RectToDisplay(pBitmap, pXForm, &rc);
    // pRect is written only on success, so a rejected transform leaves the caller's rectangle as
    // it was.
    if (st == kOk) *pRect = rc;
    return st;
} YX_CATCH(-1)

YX_API int Y_IntGetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN *phRgn, int *pbDelete) try {
    if (!pBitmap) return kNoBitmap;
    if (!phRgn || !pbDelete) return kBadArg;
    int st = CheckXForm(pXForm);
    if (st != kOk) return st;
    YorlRgn *r = pBitmap->pRgn;
    if (!r) {
        RECT rc{0, 0, pBitmap->nWidth, pBitmap->nHeight};
        st = RectToDisplay(pBitmap, pXForm, &rc);
        if (st != kOk) return st;
        // This handle is not cached, as there is no record to keep it in; *pbDelete = 1 passes it
        // to the caller.
        HRGN h = CreateRectRgnIndirect(&rc);
        if (!h) return kNoMemory;
        *phRgn = h;
        *pbDelete = 1;
        return kOk;
    }
    const RGNXFORM eff = pXForm ? *pXForm : RGNXFORM{pBitmap->nViewPerspective, 1, 1, 1, 1, 0, 0};
    // Offsets are left out of the match because a shift can be applied to the finished handle,
    // while another scale or view needs a rebuild.
    if (r->hRgn && pBitmap->nViewPerspective == r->nViewPerspective && SameScale(eff, r->HandleXForm)) {
        const int dx = eff.nXOffset - r->HandleXForm.nXOffset, dy = eff.nYOffset - r->HandleXForm.nYOffset;
        if (dx || dy) {
            // The cached handle itself moves: built for offset 10 and asked for 25, it shifts by
            // 15. A handle lent out earlier is the same object and moves with it, so borrowers
            // must not hold on to it.
            OffsetRgn(r->hRgn, dx, dy);
            r->HandleXForm.nXOffset = eff.nXOffset;
            r->HandleXForm.nYOffset = eff.nYOffset;
        }
    } else {
        HRGN h = RgnBuildHandle(pBitmap, r, &eff);
        if (!h) return kNoMemory;
        // The old handle goes only after the new one exists, so a failed build leaves the cache
        // intact.
        if (r->hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hRgn));
        r->hRgn = h;
        r->HandleXForm = eff;
        // recorded so that the next query with the same view hits the cache
        r->nViewPerspective = pBitmap->nViewPerspective;
    }
    *phRgn = r->hRgn;
    *pbDelete = 0;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN *phRgn) try {
    if (!phRgn) return kBadArg;
    HRGN h = nullptr;
    int del = 0;
    if (Y_IntGetBitmapRgnHandle(pBitmap, pXForm, &h, &del) != kOk) return 0;
    if (del) {
        *phRgn = h;
        return kOk;
    }
    // CombineRgn needs an existing destination region, hence the empty one. The copy keeps the
    // caller from deleting or changing the cached handle.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    if (!copy) return kNoMemory;
    if (CombineRgn(copy, h, nullptr, RGN_COPY) == RGN_ERROR) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(copy));
        return kNoMemory;
    }
    *phRgn = copy;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_CreateMaskFromBitmapRgn(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pMask) try {
    if (!pBitmap || !pMask) return kBadArg;
    int st = Y_CreateBitmap(pMask, 1, pBitmap->nWidth, pBitmap->nHeight, 1, ORDER_RGB, nullptr,
                            pBitmap->nViewPerspective, nullptr, 0);
    if (st != kOk) return st;
    // Cleared first, because the later fill is meant to touch only the region's pixels.
    st = Y_ClearBitmap(pMask);
    if (st != kOk) {
        Y_FreeBitmap(pMask);
        return st;
    }
    if (pBitmap->pRgn) {
        YorlRgn *copy = nullptr;
        st = Y_CopyYorlRgn(&copy, pBitmap->pRgn);
        // Clipping changes the copy alone; the source bitmap keeps its region.
        if (st == kOk) st = RgnClip(copy, RECT{0, 0, pMask->nWidth, pMask->nHeight});
        if (st != kOk) {
            ReleaseRgn(copy);
            Y_FreeBitmap(pMask);
            return st;
        }
        pMask->pRgn = copy;
    }
    st = Y_FillBitmap(pMask, 0x01000001);
    // The region served only to confine the fill, so the finished mask carries none.
    ReleaseRgn(pMask->pRgn);
    pMask->pRgn = nullptr;
    if (st != kOk) Y_FreeBitmap(pMask);
    return st;
} YX_CATCH(-1)

YX_API int Y_FreeBitmapRgn(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap) return kBadArg;
    ReleaseRgn(pBitmap->pRgn);
    pBitmap->pRgn = nullptr;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_BitmapHasRgn(struct_YORL_Bitmap *pBitmap) try { return pBitmap && pBitmap->pRgn ? 1 : 0; } YX_CATCH(-1)
