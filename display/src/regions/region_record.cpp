// The region record: the row writer that builds every record, the three set
// operations, clipping and copying.
#include "region_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace yx::disp {

// Builds and combines region records, each holding a row table and one packed array of column
// pairs. RowWriter produces the records for rectangles, set operations and clipping: Start
// reserves for a rectangle, pairs are added in ascending order, FinishRow closes each row, and
// Finish trims the buffers and hands the record over. Until Finish the writer owns the record, so
// an early return frees it through the destructor. The set operations read both inputs row by row
// and leave them unchanged, while RgnClip replaces the contents of its own argument. Clearing or
// replacing contents also drops the cached GDI handles, which would otherwise describe the old
// shape.
YorlRgn *NewEmptyRgn() { return static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1)); }

void ReleaseRgn(YorlRgn *r) {
    if (r) Y_DeleteYorlRgn(r);
}

// Must run whenever the rows change, since the handles are derived from them. Nulling the fields
// makes a second call harmless and makes the next handle query rebuild.
void DropCaches(YorlRgn *r) {
    if (r->hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hRgn));
    if (r->hFrameMask) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hFrameMask));
    if (r->hFillMask) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hFillMask));
    r->hRgn = nullptr;
    r->hFrameMask = nullptr;
    r->hFillMask = nullptr;
}

// The record itself stays allocated, so pointers to it, such as a bitmap's pRgn, remain valid and
// now see an empty region.
void EmptyRgn(YorlRgn *r) {
    if (r->pRows) Y_OsFree(r->pRows);
    if (r->pSegments) Y_OsFree(r->pSegments);
    r->pRows = nullptr;
    r->pSegments = nullptr;
    r->uRowTableSize = 0;
    r->uSegmentSize = 0;
    r->rcBounds = RECT{0, 0, 0, 0};
    DropCaches(r);
}

// Takes over the buffers of src and then releases src, which must not be used afterwards. The
// address of dst does not change, and its old buffers and cached handles are freed first.
void MoveContents(YorlRgn *dst, YorlRgn *src) {
    EmptyRgn(dst);
    dst->rcBounds = src->rcBounds;
    dst->uRowTableSize = src->uRowTableSize;
    dst->pRows = src->pRows;
    dst->uSegmentSize = src->uSegmentSize;
    dst->pSegments = src->pSegments;
    // Cleared before the release, or the buffers now owned by dst would be freed with src.
    src->pRows = nullptr;
    src->pSegments = nullptr;
    src->uRowTableSize = src->uSegmentSize = 0;
    ReleaseRgn(src);
}

// ---- row writer -------------------------------------------------------------

RowWriter::~RowWriter() { ReleaseRgn(rgn_); }

// The rectangle is an upper limit for the rows and pairs to come; the final bounds are measured by
// FinishRow. After a failure the partial record stays with the writer and goes in its destructor
// or at the next Start.
int RowWriter::Start(const RECT &r) {
    ReleaseRgn(rgn_);
    rgn_ = NewEmptyRgn();
    if (!rgn_) return kNoMemory;
    r_ = r;
    row_ = r.top;
    count_ = 0;
    any_ = false;
    const int64_t rows = static_cast<int64_t>(r.bottom) - r.top;
    if (rows > 0) {
        // A row table entry takes 8 bytes, a count and an offset, and the table's size must fit in
        // 32 bits.
        if (rows * 8 > UINT32_MAX) return kNoMemory;
        rgn_->pRows = static_cast<YorlRgnRow *>(Y_OsAllocInit(static_cast<uint32_t>(rows * 8), 1));
        if (!rgn_->pRows) return kNoMemory;
    }
    int64_t width = static_cast<int64_t>(r.right) - r.left + 1;
    if (width < 0) width = 0;
    // Most bytes one row can need: a width of 5 gives (5 + 1) & ~1 = 6 values, 24 bytes.
    const int64_t m = (width & ~int64_t(1)) * 4;
    if (m > UINT32_MAX / 2) return kNoMemory;
    rowBytes_ = static_cast<uint32_t>(m);
    maxValues_ = rowBytes_ / 4;
    // A multiple of the row size of at most 16384 bytes, or a single row if that is larger. With
    // 24-byte rows it is 682 * 24 = 16368.
    step_ = rowBytes_ == 0 ? 0 : std::max<uint32_t>(rowBytes_, 16384 / rowBytes_ * rowBytes_);
    capacity_ = step_;
    if (step_) {
        rgn_->pSegments = static_cast<int32_t *>(Y_OsAlloc(step_));
        if (!rgn_->pSegments) return kNoMemory;
    }
    return kOk;
}

// Starts must come in ascending order, because only the last pair is compared. Touching pairs
// merge as well: after [2, 5), adding [5, 9) leaves [2, 9). Empty pairs are dropped.
void RowWriter::AddMerged(int32_t s, int32_t e) {
    if (s >= e) return;
    if (count_ > 0) {
        // The open row lies just past the finished data; uSegmentSize does not move until
        // FinishRow.
        int32_t *p = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(rgn_->pSegments) + rgn_->uSegmentSize);
        if (p[count_ - 1] >= s) {
            p[count_ - 1] = std::max(p[count_ - 1], e);
            return;
        }
    }
    if (static_cast<uint32_t>(count_) + 2 > maxValues_) return; // cannot happen for pairs inside the rectangle
    Add(s, e);
}

// Closes the row and trims the bounds as it goes. Empty rows before the first filled one never
// enter the table, and empty rows at the end never extend it.
int RowWriter::FinishRow() {
    if (count_ == 0) {
        ++row_;
        return kOk;
    }
    const int32_t *p = reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(rgn_->pSegments) + rgn_->uSegmentSize);
    RECT &b = rgn_->rcBounds;
    if (!any_) {
        b.top = row_;
        b.left = p[0];
        b.right = p[count_ - 1];
        any_ = true;
    } else {
        b.left = std::min<LONG>(b.left, p[0]);
        b.right = std::max<LONG>(b.right, p[count_ - 1]);
    }
    b.bottom = row_ + 1;
    // The table starts at the first filled row. If rows 10 and 11 are empty and 12 and 14 are
    // filled, they get entries 0 and 2, entry 1 stays (0, 0) for row 13, and the table takes 24
    // bytes.
    const int idx = row_ - b.top;
    rgn_->pRows[idx].nCount = count_;
    rgn_->pRows[idx].nOffset = static_cast<int32_t>(rgn_->uSegmentSize);
    rgn_->uRowTableSize = static_cast<uint32_t>(idx + 1) * 8;
    rgn_->uSegmentSize += 4 * static_cast<uint32_t>(count_);
    count_ = 0;
    ++row_;
    // Room for a complete further row is secured here, so the buffer need not grow in the middle
    // of a row.
    if (static_cast<uint64_t>(capacity_) < static_cast<uint64_t>(rgn_->uSegmentSize) + rowBytes_) {
        // Grown by the step or by half of what is held, whichever is more: a
        // fixed step alone makes wide regions cost one copy of everything
        // per row.
        const uint64_t want = static_cast<uint64_t>(rgn_->uSegmentSize) + std::max<uint64_t>(step_, capacity_ / 2);
        if (want > UINT32_MAX) return kNoMemory;
        // The new pointer goes into the record only on success, so the old block stays owned and
        // is freed with it.
        void *p2 = Y_OsReAlloc(rgn_->pSegments, static_cast<uint32_t>(want));
        if (!p2) return kNoMemory;
        rgn_->pSegments = static_cast<int32_t *>(p2);
        capacity_ = static_cast<uint32_t>(want);
    }
    return kOk;
}

// Moves forward only; a y above the current row leaves the position alone. Pairs added to an
// unfinished row are discarded.
int RowWriter::SkipTo(int y) {
    if (y > row_) row_ = y; // entries of skipped rows stay (0, 0)
    count_ = 0;
    return kOk;
}

// Passes the record to the caller and forgets it, so the destructor has nothing left to free.
// Start must have succeeded before this.
int RowWriter::Finish(YorlRgn **ppOut) {
    YorlRgn *r = rgn_;
    if (r->uRowTableSize == 0) {
        if (r->pRows) Y_OsFree(r->pRows);
        // A trim that fails is no error: the larger block stays in use.
        r->pRows = nullptr;
    } else if (void *p = Y_OsReAlloc(r->pRows, r->uRowTableSize)) {
        r->pRows = static_cast<YorlRgnRow *>(p);
    }
    if (r->uSegmentSize == 0) {
        if (r->pSegments) Y_OsFree(r->pSegments);
        r->pSegments = nullptr;
    } else if (void *p = Y_OsReAlloc(r->pSegments, r->uSegmentSize)) {
        r->pSegments = static_cast<int32_t *>(p);
    }
    if (!any_) r->rcBounds = RECT{0, 0, 0, 0};
    rgn_ = nullptr;
    *ppOut = r;
    return kOk;
}

// Writes one pair per row, so the record grows with the height. A rectangle without width or
// height gives a valid empty record, not an error.
int RectRgn(const RECT &rc, YorlRgn **ppOut) {
    RowWriter w;
    int st = w.Start(rc);
    if (st != kOk) return st;
    for (int y = rc.top; y < rc.bottom && st == kOk; ++y) {
        if (rc.left < rc.right) w.Add(rc.left, rc.right);
        st = w.FinishRow();
        if (rc.left >= rc.right) break; // every row would be empty
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

// ---- set operations -----------------------------------------------------------

namespace {

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// Only the overlap of the two bounds is visited. Bounds that do not meet still produce an empty
// record and success.
int RgnIntersect(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b) {
    if (!a || !b || !ppOut) return kBadArg;
    RECT R{std::max(a->rcBounds.left, b->rcBounds.left), std::max(a->rcBounds.top, b->rcBounds.top),
           std::min(a->rcBounds.right, b->rcBounds.right), std::min(a->rcBounds.bottom, b->rcBounds.bottom)};
    if (Empty(R)) R = RECT{0, 0, 0, 0};
    RowWriter w;
    int st = w.Start(R);
    for (int y = R.top; st == kOk && y < R.bottom; ++y) {
        int na, nb;
        const int32_t *pa = RowValues(a, y, &na), *pb = RowValues(b, y, &nb);
        int i = 0, j = 0;
        // The segment that ends first moves on, as the other may still meet the next one. For A
        // {0, 5, 8, 12} and B {3, 10} this gives [3, 5), then A advances and [8, 10) follows.
        while (i < na && j < nb) {
            const int32_t a0 = pa[i], a1 = pa[i + 1], b0 = pb[j], b1 = pb[j + 1];
            const int32_t s = std::max(a0, b0), e = std::min(a1, b1);
            if (s < e) w.Add(s, e);
            if (a1 < b1) {
                i += 2;
            } else {
                j += 2;
                if (a1 == b1) i += 2;
            }
        }
        st = w.FinishRow();
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

// Each row is a merge of two sorted lists into one open run from g to f, written out when the next
// segment starts beyond f.
int RgnUnion(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b) {
    if (!a || !b || !ppOut) return kBadArg;
    RECT R;
    // An empty region has bounds (0, 0, 0, 0), and including them would stretch the rectangle to
    // the origin.
    if (Empty(a->rcBounds))
        R = b->rcBounds;
    else if (Empty(b->rcBounds))
        R = a->rcBounds;
    else
        R = RECT{std::min(a->rcBounds.left, b->rcBounds.left), std::min(a->rcBounds.top, b->rcBounds.top),
                 std::max(a->rcBounds.right, b->rcBounds.right), std::max(a->rcBounds.bottom, b->rcBounds.bottom)};
    RowWriter w;
    int st = w.Start(R);
    for (int y = R.top; st == kOk && y < R.bottom; ++y) {
        int na, nb;
        const int32_t *pa = RowValues(a, y, &na), *pb = RowValues(b, y, &nb);
        int i = 0, j = 0;
        bool open = false;
        int32_t g = 0, f = 0;
        while (i < na || j < nb) {
            // the next segment of smaller start (B's on a tie)
            const bool takeA = j >= nb || (i < na && pa[i] < pb[j]);
            const int32_t s = takeA ? pa[i] : pb[j], e = takeA ? pa[i + 1] : pb[j + 1];
            (takeA ? i : j) += 2;
            if (open && s <= f) {
                // The maximum matters for a nested segment: after [0, 9), a segment [2, 4) must
                // not shorten the run. With [0, 5) and [5, 9) the run becomes [0, 9).
                f = std::max(f, e);
            } else {
                if (open) w.Add(g, f);
                g = s, f = e, open = true;
            }
        }
        if (open && g < f) w.Add(g, f);
        st = w.FinishRow();
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

// Subtracts by intersecting A's segments with the gaps between B's, so a B row without segments is
// one gap over the full width.
int RgnSubtract(YorlRgn **ppOut, const YorlRgn *a, const YorlRgn *b) {
    if (!a || !b || !ppOut) return kBadArg;
    const RECT R = a->rcBounds;
    RowWriter w;
    int st = w.Start(R);
    for (int y = R.top; st == kOk && y < R.bottom; ++y) {
        int na, nb;
        const int32_t *pa = RowValues(a, y, &na), *pb = RowValues(b, y, &nb);
        // gaps of B's row within [R.left, R.right)
        int i = 0, k = 0; // k: gap index, gaps are [gap start, gap end)
        auto gap = [&](int g, int32_t *g0, int32_t *g1) {
            *g0 = g == 0 ? R.left : pb[2 * g - 1];
            *g1 = g == nb / 2 ? R.right : pb[2 * g];
        };
        const int gaps = nb / 2 + 1;
        // With R from 0 to 10, A {0, 10} and B {3, 5}, the gaps are [0, 3) and [5, 10) and both
        // are written. When B starts left of R, the first gap comes out reversed and the s < e
        // test drops it.
        while (i < na && k < gaps) {
            int32_t g0, g1;
            gap(k, &g0, &g1);
            const int32_t a0 = pa[i], a1 = pa[i + 1];
            const int32_t s = std::max(a0, g0), e = std::min(a1, g1);
            if (s < e) w.Add(s, e);
            // In the last gap only A can advance, whatever the ends are.
            if (a1 < g1 || k == gaps - 1) {
                i += 2;
            } else if (a1 == g1) {
                i += 2;
                ++k;
            } else {
                ++k;
            }
        }
        st = w.FinishRow();
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

// Works in place and swaps the result in at the very end, so a failure leaves r unchanged.
int RgnClip(YorlRgn *r, const RECT &rc) {
    if (!r) return kBadArg;
    RECT I{std::max(r->rcBounds.left, rc.left), std::max(r->rcBounds.top, rc.top),
           std::min(r->rcBounds.right, rc.right), std::min(r->rcBounds.bottom, rc.bottom)};
    if (Empty(I) || Empty(r->rcBounds)) {
        EmptyRgn(r);
        return kOk;
    }
    // Nothing would be cut off, so the rows and the cached handles are kept.
    if (std::memcmp(&I, &r->rcBounds, sizeof I) == 0) return kOk;
    RowWriter w;
    int st = w.Start(I);
    for (int y = I.top; st == kOk && y < I.bottom; ++y) {
        int n;
        const int32_t *p = RowValues(r, y, &n);
        for (int i = 0; i < n; i += 2) {
            if (p[i + 1] <= rc.left) continue;
            // Segments are in ascending order, so all later ones lie outside too.
            if (p[i] >= rc.right) break;
            w.Add(std::max<int32_t>(p[i], rc.left), std::min<int32_t>(p[i + 1], rc.right));
        }
        st = w.FinishRow();
    }
    YorlRgn *out = nullptr;
    if (st == kOk) st = w.Finish(&out);
    if (st != kOk) return st;
    MoveContents(r, out);
    return kOk;
}

} // namespace yx::disp

using namespace yx::disp;

// The result is independent of the source: rows, pairs and the GDI handle are all duplicated. The
// frame and fill masks are not carried over. A null source is copied as null with success, and on
// failure *ppDst is not written.
YX_API int Y_CopyYorlRgn(YorlRgn **ppDst, YorlRgn *pSrc) try {
    if (!ppDst) return kBadArg;
    if (!pSrc) {
        *ppDst = nullptr;
        return kOk;
    }
    YorlRgn *r = NewEmptyRgn();
    if (!r) return kNoMemory;
    r->rcBounds = pSrc->rcBounds;
    if (pSrc->uRowTableSize && pSrc->pRows) {
        r->pRows = static_cast<YorlRgnRow *>(Y_OsAlloc(pSrc->uRowTableSize));
        if (!r->pRows) {
            ReleaseRgn(r);
            return kNoMemory;
        }
        std::memcpy(r->pRows, pSrc->pRows, pSrc->uRowTableSize);
        r->uRowTableSize = pSrc->uRowTableSize;
    }
    if (pSrc->uSegmentSize && pSrc->pSegments) {
        r->pSegments = static_cast<int32_t *>(Y_OsAlloc(pSrc->uSegmentSize));
        if (!r->pSegments) {
            ReleaseRgn(r);
            return kNoMemory;
        }
        std::memcpy(r->pSegments, pSrc->pSegments, pSrc->uSegmentSize);
        r->uSegmentSize = pSrc->uSegmentSize;
    }
    if (pSrc->hRgn) {
        HRGN h = CreateRectRgn(0, 0, 0, 0);
        // A GDI handle has a single owner, so it is duplicated and not shared. Failing here is no
        // error, since the handle can be rebuilt from the rows.
        if (h && CombineRgn(h, pSrc->hRgn, nullptr, RGN_COPY) != RGN_ERROR) {
            r->hRgn = h;
            r->HandleXForm = pSrc->HandleXForm;
        } else if (h) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        }
    }
    *ppDst = r;
    return kOk;
} YX_CATCH(-1)
