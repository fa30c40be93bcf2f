// The attach step every set-region call ends in, and the shapes built from
// rectangles, GDI regions and masks.
#include "region_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace yx::disp {

// Owns r from the call on: each return path has either released it or made it the bitmap's region,
// so callers must not touch r afterwards. The bitmap's old region is replaced only once the new
// one is complete, so a failure leaves it as it was.
int RgnAttach(struct_YORL_Bitmap *b, RGNXFORM *x, YorlRgn *r, int mode) {
    if (!b) {
        ReleaseRgn(r);
        return kNoBitmap;
    }
    // A null region removes the bitmap's region, whatever the mode, and the mode is not even
    // checked. An empty region is different: it goes on through the combine step below.
    if (!r) {
        ReleaseRgn(b->pRgn);
        b->pRgn = nullptr;
        return kOk;
    }
    int st = XFormToBitmap(b, x, r);
    if (st != kOk) {
        ReleaseRgn(r);
        return st;
    }
    // The cast turns a negative mode into a huge value, so one comparison rejects both ends. The
    // switch below relies on this, because its default case takes whatever is left as
    // Y_RGN_SETNOT.
    if (static_cast<unsigned>(mode) > Y_RGN_SETNOT) {
        ReleaseRgn(r);
        return kBadArg;
    }
    const RECT whole{0, 0, b->nWidth, b->nHeight};
    if (mode == Y_RGN_SET) {
        st = RgnClip(r, whole);
        if (st != kOk) {
            ReleaseRgn(r);
            return st;
        }
        ReleaseRgn(b->pRgn);
        b->pRgn = r;
        return kOk;
    }
    YorlRgn *wholeRgn = nullptr;
    const YorlRgn *existing = b->pRgn;
    // A bitmap without a region counts as wholly selected. On a 100 by 50 bitmap, Y_RGN_AND then
    // yields just the new region, and Y_RGN_OR yields all 100 by 50 pixels.
    if (!existing || mode == Y_RGN_SETNOT) {
        st = RectRgn(whole, &wholeRgn);
        if (st != kOk) {
            ReleaseRgn(r);
            return st;
        }
        existing = wholeRgn;
    }
    YorlRgn *out = nullptr;
    switch (mode) {
    case Y_RGN_AND: st = RgnIntersect(&out, existing, r); break;
    case Y_RGN_ANDNOTBITMAP: st = RgnSubtract(&out, r, existing); break;
    case Y_RGN_ANDNOTRGN: st = RgnSubtract(&out, existing, r); break;
    case Y_RGN_OR: st = RgnUnion(&out, existing, r); break;
    // Exclusive or is built as (new minus old) united with (old minus new). Both halves start null
    // and are released whichever step fails.
    case Y_RGN_XOR: {
        YorlRgn *p = nullptr, *q = nullptr;
        st = RgnSubtract(&p, r, existing);
        if (st == kOk) st = RgnSubtract(&q, existing, r);
        if (st == kOk) st = RgnUnion(&out, p, q);
        ReleaseRgn(p);
        ReleaseRgn(q);
        break;
    }
    default: st = RgnSubtract(&out, existing, r); break; // Y_RGN_SETNOT: whole minus new
    }
    ReleaseRgn(wholeRgn);
    ReleaseRgn(r);
    // The new region may reach past the bitmap, and a union or difference keeps that part, so the
    // result is clipped before it is stored.
    if (st == kOk) st = RgnClip(out, whole);
    if (st != kOk) {
        ReleaseRgn(out);
        return st;
    }
    ReleaseRgn(b->pRgn);
    b->pRgn = out;
    return kOk;
}

namespace {

// Rectangles that do not overlap give left >= right or top >= bottom, not an empty rectangle at
// zero, so callers test for that.
RECT Intersect(const RECT &a, const RECT &b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

} // namespace

int RgnRectangle(struct_YORL_Bitmap *b, RGNXFORM *x, const RECT *rc, int mode) {
    if (!rc) return kBadArg;
    if (!b) return kNoBitmap;
    // Only the part that can reach the bitmap is built: the final clip keeps
    // nothing else, and a caller's huge rectangle must not size the rows.
    RECT R = Intersect(*rc, CallerReach(b, x));
    // An inverted rectangle, such as left 10 and right 5, also counts as empty. It still goes to
    // RgnAttach as a region without pixels, so Y_RGN_SET then selects nothing instead of removing
    // the region.
    if (R.left >= R.right || R.top >= R.bottom) R = RECT{0, 0, 0, 0}; // empty, however tall
    YorlRgn *r = nullptr;
    const int st = RectRgn(R, &r);
    if (st != kOk) return st;
    return RgnAttach(b, x, r, mode);
}

// Reads h without taking it over; deleting the handle stays with the caller. Only rows and columns
// inside limit are written, which bounds the work for a huge region.
int ScanGdiRegion(HRGN h, const RECT &limit, YorlRgn **ppOut) {
    RECT box;
    if (GetRgnBox(h, &box) == RGN_ERROR) return kBadArg;
    RECT R = Intersect(box, limit);
    if (R.left >= R.right || R.top >= R.bottom) R = RECT{0, 0, 0, 0};
    // The first call, with no buffer, returns the size needed. The second must return that same
    // size, or the rectangles are not used.
    const DWORD bytes = GetRegionData(h, 0, nullptr);
    std::vector<char> buf(bytes ? bytes : sizeof(RGNDATA));
    auto *data = reinterpret_cast<RGNDATA *>(buf.data());
    if (!bytes || GetRegionData(h, bytes, data) != bytes) return kNoMemory;
    const RECT *rects = reinterpret_cast<const RECT *>(data->Buffer);
    const DWORD n = data->rdh.nCount;
    // The rectangles come in bands, top to bottom and left to right, each
    // band's rows sharing its rectangles.
    RowWriter w;
    int st = w.Start(R);
    DWORD i = 0;
    // Rectangles i to j - 1 share one top and so form one band. Its rows are written one by one,
    // with every rectangle of the band added to each row.
    while (st == kOk && i < n) {
        DWORD j = i;
        while (j < n && rects[j].top == rects[i].top) ++j;
        // A band from 0 to 10 under a limit from 4 to 8 writes rows 4 to 7. A band wholly outside
        // gives y0 >= y1 and writes none.
        const int y0 = std::max<LONG>(rects[i].top, R.top), y1 = std::min<LONG>(rects[i].bottom, R.bottom);
        for (int y = y0; st == kOk && y < y1; ++y) {
            st = w.SkipTo(y);
            for (DWORD k = i; k < j; ++k) {
                const int32_t s = std::max<LONG>(rects[k].left, R.left), e = std::min<LONG>(rects[k].right, R.right);
                if (s < e) w.AddMerged(s, e);
            }
            if (st == kOk) st = w.FinishRow();
        }
        i = j;
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

namespace {

// The shape's GDI region, scanned within what can reach the bitmap, then
// attached; the GDI region is deleted on every path.
int AttachGdiShape(struct_YORL_Bitmap *b, RGNXFORM *x, HRGN h, int mode) {
    // A failed GDI create call arrives here as null, so the callers can pass its result straight
    // in without a check.
    if (!h) return kNoMemory;
    int st;
    if (!b) {
        st = kBadArg;
    } else {
        YorlRgn *r = nullptr;
        st = ScanGdiRegion(h, CallerReach(b, x), &r);
        if (st == kOk) st = RgnAttach(b, x, r, mode);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    return st;
}

} // namespace
} // namespace yx::disp

using namespace yx::disp;

YX_API int Y_SetBitmapRgnRect(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect, int nMode) try {
    return RgnRectangle(pBitmap, pXForm, pRect, nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnRoundRect(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect,
                                   int nEllipseWidth, int nEllipseHeight, int nMode) try {
    // Tested first because the corners are read from pRect while the arguments are built, before
    // AttachGdiShape can check anything.
    if (!pRect) return kBadArg;
    return AttachGdiShape(pBitmap, pXForm,
                          CreateRoundRectRgn(pRect->left, pRect->top, pRect->right, pRect->bottom, nEllipseWidth,
                                             nEllipseHeight),
                          nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnEllipse(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect, int nMode) try {
    if (!pRect) return kBadArg;
    return AttachGdiShape(pBitmap, pXForm, CreateEllipticRgnIndirect(pRect), nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnPolygon(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const POINT *pPoints, int nCount,
                                 int nFillMode, int nMode) try {
    if (!pPoints) return kBadArg;
    int gdiMode;
    // Fill modes are mapped by name, and any other value is refused before a GDI region exists
    // that would need deleting.
    if (nFillMode == Y_POLY_WINDING)
        gdiMode = WINDING;
    else if (nFillMode == Y_POLY_ALTERNATE)
        gdiMode = ALTERNATE;
    else
        return kBadArg;
    return AttachGdiShape(pBitmap, pXForm, CreatePolygonRgn(pPoints, nCount, gdiMode), nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN hRgn, int nMode) try {
    if (!pBitmap) return kBadArg;
    // No handle means remove the region, whatever nMode says. A given handle is only read here and
    // remains the caller's, unlike the shapes above, whose handles are deleted.
    if (!hRgn) {
        ReleaseRgn(pBitmap->pRgn);
        pBitmap->pRgn = nullptr;
        return kOk;
    }
    YorlRgn *r = nullptr;
    const int st = ScanGdiRegion(hRgn, CallerReach(pBitmap, pXForm), &r);
    if (st != kOk) return st;
    return RgnAttach(pBitmap, pXForm, r, nMode);
} YX_CATCH(-1)

YX_API int Y_OffsetBitmapRgn(struct_YORL_Bitmap *pBitmap, int nRowOffset, int nColOffset) try {
    if (!pBitmap) return kNoBitmap;
    YorlRgn *made = nullptr;
    YorlRgn *r = pBitmap->pRgn;
    // Without a region the whole bitmap is what moves: shifting a 100 by 50 bitmap by 10 columns
    // leaves columns 10 to 99 selected.
    if (!r) {
        const int st = RectRgn(RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight}, &made);
        if (st != kOk) return st;
        r = made;
    }
    // RgnOffset takes the column shift first, the reverse of this function's parameters. The clip
    // afterwards drops pixels pushed over an edge, so shifting back does not restore them.
    int st = RgnOffset(r, nColOffset, nRowOffset);
    if (st == kOk) st = RgnClip(r, RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight});
    if (st != kOk) {
        ReleaseRgn(made);
        return st;
    }
    // An existing region was changed in place and is already attached; only a newly made one has
    // to be stored.
    if (made) pBitmap->pRgn = made;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnFromMask(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, struct_YORL_Bitmap *pMask,
                                  int nMode) try {
    if (!pBitmap || !pMask || !(pMask->uFlags & BITMAP_ALLOCATED)) return kBadArg;
    struct_YORL_Bitmap tmp;
    bool converted = false;
    const int gray = pMask->nBitsPerPixel == 1 ? Y_IsGrayScaleBitmap(pMask) : GRAY_NO;
    if (pMask->nBitsPerPixel == 1 && (gray == GRAY_ORDEREDNORMAL || gray == GRAY_ORDEREDREVERSE)) {
        Y_CopyBitmapHandle(&tmp, pMask);
        // The copy shares the mask's region pointer. Left in place, the mask's own region would be
        // released when RgnFromColor attaches its result to tmp.
        tmp.pRgn = nullptr;
    } else {
        std::memset(&tmp, 0, sizeof tmp);
        const int st = Y_ColorResBitmap(pMask, &tmp, 1, 1, nullptr, nullptr, 0, nullptr, nullptr);
        if (st != kOk) return st;
        converted = true;
        ReleaseRgn(tmp.pRgn);
        tmp.pRgn = nullptr;
    }
    // White pixels become the region. The colour is looked up in the palette, so it does not
    // matter whether white is bit 0 or bit 1.
    int st = RgnFromColor(&tmp, 0xFFFFFF, Y_RGN_SET);
    YorlRgn *r = tmp.pRgn;
    // The region is taken out of tmp before tmp is freed, since RgnAttach now owns it.
    tmp.pRgn = nullptr;
    if (st == kOk)
        st = RgnAttach(pBitmap, pXForm, r, nMode);
    else
        ReleaseRgn(r);
    // Only a converted mask has pixels of its own to free; the copied handle shares the caller's.
    if (converted) Y_FreeBitmap(&tmp);
    return st;
} YX_CATCH(-1)
