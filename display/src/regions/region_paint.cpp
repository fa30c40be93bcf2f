// Drawing with a bitmap's region: paints clipped to it, the moving outline
// and the XOR fill, with their 1-bit masks cached in the region record.
#include "region_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::disp {
namespace {

constexpr DWORD kRopFrame = 0xE20746; // where the source is set the pattern, else the destination
constexpr DWORD kRopFill = 0x6A01E9;  // destination XOR (pattern AND source)

void Delete(HGDIOBJ h) {
    if (h) DeleteObject(h);
}

RGNXFORM Effective(struct_YORL_Bitmap *b, const RGNXFORM *x) {
    // A missing transform becomes a 1:1 one in the bitmap's own view, so that it can be stored
    // beside a mask and compared like any other.
    return x ? *x : RGNXFORM{b->nViewPerspective, 1, 1, 1, 1, 0, 0};
}

// Offsets are left out on purpose: they change where a mask is drawn, not its bits.
bool SameScale(const RGNXFORM &a, const RGNXFORM &b) {
    return a.uViewPerspective == b.uViewPerspective && a.nXScalarNum == b.nXScalarNum &&
           a.nXScalarDen == b.nXScalarDen && a.nYScalarNum == b.nYScalarNum && a.nYScalarDen == b.nYScalarDen;
}

// A cached mask is good while the view and the scale it was made for hold.
void CheckMask(struct_YORL_Bitmap *b, YorlRgn *r, HBITMAP &mask, RGNXFORM &made, const RGNXFORM &eff) {
    if (!mask) return;
    if (b->nViewPerspective == r->nViewPerspective && SameScale(eff, made)) {
        // The mask stays, but the stored transform takes the new offset so that it describes the
        // latest drawing position.
        made.nXOffset = eff.nXOffset;
        made.nYOffset = eff.nYOffset;
        return;
    }
    // mask is a reference to the field in the region record, so clearing it makes the caller build
    // a new one and leaves no deleted handle behind.
    Delete(reinterpret_cast<HGDIOBJ>(mask));
    mask = nullptr;
}

// Row segments as one row of a mask: [s, e) pairs sorted and disjoint.
using Segs = std::vector<int32_t>;

// Merges two sorted lists by taking whichever pair starts first; a pair that overlaps or touches
// the last one extends it. [0, 3), [5, 6) with [3, 5) gives the single pair [0, 6). out is cleared
// at the start, so it must not be one of the inputs.
void Union(const int32_t *a, int na, const int32_t *c, int nc, Segs &out) {
    out.clear();
    int i = 0, j = 0;
    while (i < na || j < nc) {
        int32_t s, e;
        if (j >= nc || (i < na && a[i] <= c[j])) {
            s = a[i], e = a[i + 1], i += 2;
        } else {
            s = c[j], e = c[j + 1], j += 2;
        }
        if (!out.empty() && s <= out.back())
            out.back() = std::max(out.back(), e);
        else
            out.push_back(s), out.push_back(e);
    }
}

// The pixels of row segments p that lie next to a gap of the neighbour row q
// (the uncovered part widened by one on each side, kept inside the segment).
void Edge(const int32_t *p, int np, const int32_t *q, int nq, int lo, int hi, Segs &out) {
    out.clear();
    // gaps of q within [lo, hi)
    Segs gaps;
    // Walks q and notes what it leaves uncovered. An empty neighbour row, as above the region's
    // top, yields one gap over all of [lo, hi), which makes the whole of p an edge.
    int32_t at = lo;
    for (int k = 0; k < nq; k += 2) {
        if (q[k] > at) gaps.push_back(at), gaps.push_back(std::min<int32_t>(q[k], hi));
        at = std::max(at, q[k + 1]);
    }
    if (at < hi) gaps.push_back(at), gaps.push_back(hi);
    size_t g = 0;
    for (int k = 0; k < np; k += 2) {
        const int32_t s = p[k], e = p[k + 1];
        while (g < gaps.size() && gaps[g + 1] <= s) g += 2;
        // Starts at g without moving it, because a wide gap can reach into the next segment of p
        // as well. g itself only passes gaps that end at or before the current segment, which
        // works because both lists are sorted.
        for (size_t h = g; h < gaps.size() && gaps[h] < e; h += 2) {
            const int32_t a = std::max(s, gaps[h]), c = std::min(e, gaps[h + 1]);
            if (a >= c) continue;
            // For a segment [0, 10) over a neighbour with the gap [4, 6) this gives [3, 7): the
            // uncovered pixels and one more on each side, never past the segment's own ends.
            const int32_t x0 = std::max(s, a - 1), x1 = std::min(c + 1, e);
            if (!out.empty() && x0 <= out.back())
                out.back() = std::max(out.back(), x1);
            else
                out.push_back(x0), out.push_back(x1);
        }
    }
}

// A monochrome bitmap of q's size with the given rows' segments set; rows
// are 16-bit padded as CreateBitmap takes them.
class MaskBits {
public:
    explicit MaskBits(const RECT &q) : q_(q), w_(q.right - q.left), h_(q.bottom - q.top) {
        // Whole 16-bit units in bytes: a width of 17 takes two units, 4 bytes.
        stride_ = static_cast<size_t>((w_ + 15) / 16) * 2;
        bits_.assign(stride_ * static_cast<size_t>(std::max(h_, 0)), 0);
    }
    bool Empty() const { return w_ <= 0 || h_ <= 0; }
    void Set(int y, const int32_t *s, int n) {
        // Rows and x values come in the coordinates of q and are made relative to its corner.
        // Whatever falls outside is dropped, so a span can never write beyond its row.
        y -= q_.top;
        if (y < 0 || y >= h_) return;
        uint8_t *row = bits_.data() + stride_ * static_cast<size_t>(y);
        for (int k = 0; k < n; k += 2) {
            const int a = std::max(s[k] - q_.left, 0), b = std::min(s[k + 1] - q_.left, w_);
            for (int x = a; x < b;) {
                // Fills whole bytes at once when aligned. For a = 3, b = 20, bits 3 to 7 are set
                // singly, byte 1 by memset, and bits 16 to 19 singly again.
                if ((x & 7) == 0 && x + 8 <= b) {
                    const int n8 = (b - x) >> 3;
                    std::memset(row + (x >> 3), 0xFF, static_cast<size_t>(n8));
                    x += n8 * 8;
                    continue;
                }
                // The leftmost pixel of a byte is its highest bit, as GDI expects in monochrome
                // bitmaps.
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                ++x;
            }
        }
    }
    HBITMAP Make() const { return Empty() ? nullptr : CreateBitmap(w_, h_, 1, 1, bits_.data()); }

private:
    RECT q_;
    int w_, h_;
    size_t stride_;
    std::vector<uint8_t> bits_;
};

// The region turned to caller coordinates and the mask rectangle.
int TurnedCopy(struct_YORL_Bitmap *b, const RGNXFORM &eff, YorlRgn **ppCopy, RECT *q) {
    YorlRgn *copy = nullptr;
    // RgnToDisplay changes the record it is given, so it works on a copy and the bitmap keeps its
    // region in bitmap coordinates.
    int st = Y_CopyYorlRgn(&copy, b->pRgn);
    if (st == kOk) st = RgnToDisplay(b, &eff, copy);
    // The mask rectangle is the transformed bounds, not the copy's own. The drawing functions
    // compute it again in the same way from the same bounds to place the mask, so the two must
    // stay alike.
    RECT rc = b->pRgn->rcBounds;
    if (st == kOk) st = RectToDisplay(b, &eff, &rc);
    if (st != kOk) {
        ReleaseRgn(copy);
        return st;
    }
    *ppCopy = copy;
    *q = rc;
    return kOk;
}

HBITMAP BuildFrameMask(struct_YORL_Bitmap *b, const RGNXFORM &eff) {
    YorlRgn *copy = nullptr;
    RECT q;
    if (TurnedCopy(b, eff, &copy, &q) != kOk) return nullptr;
    MaskBits mask(q);
    HBITMAP h = nullptr;
    if (!mask.Empty() && copy->pRows) {
        // Bounds of the whole region, not of one row, so that a neighbour row which is shorter on
        // either side still counts as a gap there.
        const int lo = copy->rcBounds.left, hi = copy->rcBounds.right;
        Segs e1, e2, u, t, line;
        for (int y = copy->rcBounds.top; y < copy->rcBounds.bottom; ++y) {
            int n, nu, nd;
            const int32_t *p = RowValues(copy, y, &n);
            if (!n) continue;
            const int32_t *up = RowValues(copy, y - 1, &nu);
            const int32_t *dn = RowValues(copy, y + 1, &nd);
            Edge(p, n, up, nu, lo, hi, e1);
            Edge(p, n, dn, nd, lo, hi, e2);
            Union(e1.data(), static_cast<int>(e1.size()), e2.data(), static_cast<int>(e2.size()), u);
            t.clear();
            for (int k = 0; k < n; k += 2) {
                // The left and right ends of each span belong to the outline: [4, 10) gives [4, 5)
                // and [9, 10). Spans of one or two pixels consist of their ends only and are kept
                // whole.
                if (p[k + 1] - p[k] > 2) {
                    t.insert(t.end(), {p[k], p[k] + 1, p[k + 1] - 1, p[k + 1]});
                } else {
                    t.insert(t.end(), {p[k], p[k + 1]});
                }
            }
            // Joins the side pixels with those facing a gap above or below; the result is sorted
            // and disjoint, as Set and the next row's work need no overlaps.
            Union(t.data(), static_cast<int>(t.size()), u.data(), static_cast<int>(u.size()), line);
            mask.Set(y, line.data(), static_cast<int>(line.size()));
        }
        h = mask.Make();
    }
    ReleaseRgn(copy);
    return h;
}

HBITMAP BuildFillMask(struct_YORL_Bitmap *b, const RGNXFORM &eff) {
    YorlRgn *copy = nullptr;
    RECT q;
    if (TurnedCopy(b, eff, &copy, &q) != kOk) return nullptr;
    MaskBits mask(q);
    HBITMAP h = nullptr;
    if (!mask.Empty() && copy->pRows) {
        // The fill takes every span as it is; BuildFrameMask differs only in reducing each row to
        // its outline first.
        for (int y = copy->rcBounds.top; y < copy->rcBounds.bottom; ++y) {
            int n;
            const int32_t *p = RowValues(copy, y, &n);
            if (n) mask.Set(y, p, n);
        }
        h = mask.Make();
    }
    ReleaseRgn(copy);
    return h;
}

// Blits a cached mask to the region's turned bounds with a brush in hdc.
BOOL BlitMask(HDC hdc, HBITMAP mask, const RECT &q, HBRUSH brush, DWORD rop) {
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return FALSE;
    HGDIOBJ oldBm = SelectObject(mem, reinterpret_cast<HGDIOBJ>(mask));
    HGDIOBJ oldBr = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(brush));
    const BOOL ok = BitBlt(hdc, q.left, q.top, q.right - q.left, q.bottom - q.top, mem, 0, 0, rop);
    SelectObject(hdc, oldBr);
    // The mask must leave the memory DC before that is deleted: it is cached in the region record,
    // and GDI will not delete a bitmap that is still selected.
    SelectObject(mem, oldBm);
    DeleteDC(mem);
    return ok;
}

// The transform of a destination rectangle over a source of w x h.
RGNXFORM DestinationXForm(const RECT &d, int w, int h) {
    // Scales source size to destination size and then moves to its corner. A source 100 wide drawn
    // from 20 to 220 has the scale 200/100, so x = 50 lands at 120.
    return RGNXFORM{TOP_LEFT, d.right - d.left, w, d.bottom - d.top, h, d.left, d.top};
}

} // namespace

// The region handle for a paint of source rectangle s onto d; with a source
// rectangle the handle comes from a temporary copy of the region and the
// caller owns it.
int ResizedRgnHandle(struct_YORL_Bitmap *b, const RECT *s, const RECT &d, HRGN *ph, int *pDel) {
    if (!s) {
        RGNXFORM x = DestinationXForm(d, b->nWidth, b->nHeight);
        return Y_IntGetBitmapRgnHandle(b, &x, ph, pDel);
    }
    // The source rectangle may be given with top and bottom exchanged, so the height is taken as
    // an absolute value and the smaller of the two as the top; the width must be positive.
    const int w = s->right - s->left, h = std::abs(s->bottom - s->top);
    const int top = std::min(s->top, s->bottom);
    if (w <= 0 || h == 0) return kBadArg;
    struct_YORL_Bitmap dup;
    int st = Y_DupBitmapNewDim(&dup, b, w, h, b->nBitsPerPixel, 0);
    if (st != kOk) return st;
    YorlRgn *copy = nullptr;
    if (b->pRgn) {
        // Moving by the negative corner makes the source rectangle start at (0, 0), and the clip
        // then cuts to its size: with s->left = 10, a span starting at 30 starts at 20 in the
        // copy.
        if (Y_CopyYorlRgn(&copy, b->pRgn) != kOk || RgnOffset(copy, -s->left, -top) != kOk ||
            RgnClip(copy, RECT{0, 0, w, h}) != kOk) {
            ReleaseRgn(copy);
            copy = nullptr;
        }
    }
    dup.pRgn = copy;
    RGNXFORM x = DestinationXForm(d, w, h);
    HRGN hr = nullptr;
    int del = 0;
    st = Y_IntGetBitmapRgnHandle(&dup, &x, &hr, &del);
    // Without del the handle is cached in the copy and would go with it at the release below. It
    // is taken out of the record and marked for deletion by the caller.
    if (st == kOk && !del) {
        // the handle lives in the temporary copy: it becomes the caller's
        copy->hRgn = nullptr;
        del = 1;
    }
    ReleaseRgn(copy);
    // The copy is already released, so the header must not point to it when it is freed.
    dup.pRgn = nullptr;
    Y_FreeDuplicateBitmap(&dup, 0);
    if (st != kOk) return st;
    *ph = hr;
    *pDel = del;
    return kOk;
}

} // namespace yx::disp

using namespace yx::disp;

YX_API int Y_GetResizedRgnHandle(struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcDst, HRGN *phRgn,
                                 int *pbDelete) try {
    if (!pBitmap) return kNoBitmap;
    // prcSrc may be null and then stands for the whole bitmap. On success a non-zero *pbDelete
    // tells the caller to delete the handle.
    if (!prcDst || !phRgn || !pbDelete) return kBadArg;
    return ResizedRgnHandle(pBitmap, prcSrc, *prcDst, phRgn, pbDelete);
} YX_CATCH(-1)

namespace {

template <class Paint>
int PaintClipped(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcDst, Paint paint) {
    if (!pBitmap) return kNoBitmap;
    if (!prcDst) return kBadArg;
    HRGN h = nullptr;
    int del = 0;
    const int st = ResizedRgnHandle(pBitmap, prcSrc, *prcDst, &h, &del);
    if (st != kOk) return st;
    // Saves the DC state so that the caller's own clip region comes back after the paint.
    const int saved = SaveDC(hDC);
    SelectClipRgn(hDC, h);
    // SelectClipRgn works with a copy of the region, so the handle can go before painting starts.
    if (del) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    const int rc = paint();
    if (saved) RestoreDC(hDC, -1);
    return rc;
}

} // namespace

YX_API int Y_PaintRgnDC(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                        const RECT *prcDst, const RECT *prcDstClip, DWORD uROP) try {
    return PaintClipped(hDC, pBitmap, prcSrc, prcDst,
                        [&] { return Y_PaintDC(hDC, pBitmap, prcSrc, prcSrcClip, prcDst, prcDstClip, uROP); });
} YX_CATCH(-1)

YX_API int Y_PaintRgnDCBuffer(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                              const RECT *prcDst, const RECT *prcDstClip, DWORD uROP, void *pBuffer, int nRow,
                              int nCount) try {
    // The clip is built from the full source and destination rectangles, even if this call paints
    // only some of the rows.
    return PaintClipped(hDC, pBitmap, prcSrc, prcDst, [&] {
        return Y_PaintDCBuffer(hDC, pBitmap, prcSrc, prcSrcClip, prcDst, prcDstClip, uROP, pBuffer, nRow, nCount);
    });
} YX_CATCH(-1)

YX_API int Y_FrameBitmapRgn(HDC hDC, struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, int nType) try {
    if (!pBitmap) return kNoBitmap;
    if (nType < 0 || nType > 7) return kBadArg;
    int st = CheckXForm(pXForm);
    if (st != kOk) return st;
    HBRUSH brush = FrameBrush(nType);
    YorlRgn *r = pBitmap->pRgn;
    if (r) {
        const RGNXFORM eff = Effective(pBitmap, pXForm);
        CheckMask(pBitmap, r, r->hFrameMask, r->FrameXForm, eff);
        if (!r->hFrameMask) {
            // A null mask is not an error here: the function goes on to the FrameRgn path below,
            // which also serves bitmaps without a region.
            if (HBITMAP m = BuildFrameMask(pBitmap, eff)) {
                r->hFrameMask = m;
                // CheckMask compares this and the stored transform at the next call, so both are
                // recorded together with the new mask.
                r->nViewPerspective = pBitmap->nViewPerspective;
                r->FrameXForm = eff;
            }
        }
        if (r->hFrameMask) {
            RECT q = r->rcBounds;
            RectToDisplay(pBitmap, &eff, &q);
            BlitMask(hDC, r->hFrameMask, q, brush, kRopFrame);
            return kOk;
        }
    }
    HRGN h = nullptr;
    int del = 0;
    if (Y_IntGetBitmapRgnHandle(pBitmap, pXForm, &h, &del) == kOk) {
        FrameRgn(hDC, h, brush, 1, 1);
        if (del) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    }
    return kOk;
} YX_CATCH(-1)

YX_API int Y_ColorBitmapRgn(HDC hDC, struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, COLORREF crColor) try {
    if (!pBitmap) return kNoBitmap;
    YorlRgn *r = pBitmap->pRgn;
    if (!r) return kOk;
    if (CheckXForm(pXForm) != kOk) return kBadArg;
    const RGNXFORM eff = Effective(pBitmap, pXForm);
    CheckMask(pBitmap, r, r->hFillMask, r->FillXForm, eff);
    if (!r->hFillMask) {
        HBITMAP m = BuildFillMask(pBitmap, eff);
        // Nothing to draw, or no mask could be made; both count as success, and the next call
        // tries again.
        if (!m) return kOk;
        r->hFillMask = m;
        r->nViewPerspective = pBitmap->nViewPerspective;
        r->FillXForm = eff;
    }
    RECT q = r->rcBounds;
    RectToDisplay(pBitmap, &eff, &q);
    // BitBlt turns the 1 bits of a monochrome source into the background colour. White has all
    // bits set, so the AND in the raster operation lets the full brush colour through.
    SetBkColor(hDC, RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(crColor);
    if (!brush) return kOk;
    // Being an XOR, a second call with the same colour and position brings the old pixels back.
    BlitMask(hDC, r->hFillMask, q, brush, kRopFill);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    return kOk;
} YX_CATCH(-1)
