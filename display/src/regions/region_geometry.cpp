// Moving, flipping, mirroring, scaling, rotating and shearing regions, in
// place on the record the bitmap points to.
#include "region_internal.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace yx::disp {
namespace {

// Exact as a ceiling when n * v is not negative and d is positive, because C++ division truncates
// toward zero: 5 at 1/2 gives (5 + 1) / 2 = 3. The 64-bit parameters keep the product of two
// 32-bit values from overflowing.
int64_t CeilScale(int64_t v, int64_t n, int64_t d) { return (n * v + d - 1) / d; }
// Truncates, which equals the floor when the quotient is not negative: 5 at 1/2 gives 2, one less
// than CeilScale.
int64_t FloorScale(int64_t v, int64_t n, int64_t d) { return n * v / d; }

int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

int RgnOffset(YorlRgn *r, int dx, int dy) {
    if (!r) return kBadArg;
    // A zero move returns before DropCaches, so the cached handle and masks survive it.
    if (dx == 0 && dy == 0) return kOk;
    DropCaches(r);
    if (r->rcBounds.right <= r->rcBounds.left) return kOk; // empty stays (0, 0, 0, 0)
    // what the move would take past the 32-bit limits is cut off first
    const RECT keep{Clamp32(int64_t(INT_MIN) - dx), Clamp32(int64_t(INT_MIN) - dy), Clamp32(int64_t(INT_MAX) - dx),
                    Clamp32(int64_t(INT_MAX) - dy)};
    // With dx = 10 the right limit is INT_MAX - 10: a region reaching INT_MAX - 5 is first cut
    // back to that limit and then lands exactly on INT_MAX. Without the cut the additions below
    // could overflow.
    if (r->rcBounds.left < keep.left || r->rcBounds.top < keep.top || r->rcBounds.right > keep.right ||
        r->rcBounds.bottom > keep.bottom) {
        const int st = RgnClip(r, keep);
        if (st != kOk) return st;
        // The clip may have removed everything; adding the offset then would give an empty region
        // non-zero bounds.
        if (r->rcBounds.right <= r->rcBounds.left) return kOk;
    }
    r->rcBounds.top += dy;
    r->rcBounds.bottom += dy;
    r->rcBounds.left += dx;
    r->rcBounds.right += dx;
    // Rows are found relative to rcBounds.top, so a vertical move needs only the new bounds. The x
    // values are absolute, so each of them has to move too; uSegmentSize counts bytes, four per
    // value.
    if (dx) {
        const uint32_t n = r->uSegmentSize / 4;
        for (uint32_t i = 0; i < n; ++i) r->pSegments[i] += dx;
    }
    return kOk;
}

int RgnFlipRows(YorlRgn *r, int h) {
    if (!r) return kBadArg;
    DropCaches(r);
    if (r->rcBounds.right <= r->rcBounds.left) return kOk;
    // Only the row entries change places. Each carries the byte offset of its own segments, so the
    // segment data can stay where it is.
    std::reverse(r->pRows, r->pRows + RowCount(r));
    const LONG top = r->rcBounds.top;
    // Row y goes to h - 1 - y, so the half-open range swaps its ends: with h = 100, [10, 30)
    // becomes [70, 90). The old top is saved first because this line overwrites it.
    r->rcBounds.top = h - r->rcBounds.bottom;
    r->rcBounds.bottom = h - top;
    return kOk;
}

// Scales every x by ceil(v x xn / xd) and sends each source row y to the
// rows [Y(y), Y(y + 1)), Y the ceiling (or, with floorY, the floor) of
// y x yn / yd; touching scaled pairs merge, empty ones vanish.
int ScaleRecord(YorlRgn *r, int xn, int xd, int yn, int yd, bool floorY) {
    if (r->rcBounds.right <= r->rcBounds.left) {
        DropCaches(r);
        return kOk;
    }
    auto Y = [&](int64_t y) { return floorY ? FloorScale(y, yn, yd) : CeilScale(y, yn, yd); };
    // The bounds go through the same rounding as the spans and rows, so the writer's rectangle
    // agrees with what is added to it. All four are checked against the 32-bit range before they
    // are narrowed.
    const int64_t l = CeilScale(r->rcBounds.left, xn, xd), rt = CeilScale(r->rcBounds.right, xn, xd);
    const int64_t t = Y(r->rcBounds.top), b = Y(r->rcBounds.bottom);
    if (l >= rt || t >= b || l < INT_MIN || rt > INT_MAX || t < INT_MIN || b > INT_MAX) {
        EmptyRgn(r);
        return kOk;
    }
    RowWriter w;
    int st = w.Start(RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(rt), static_cast<LONG>(b)});
    std::vector<int32_t> row;
    for (int y = r->rcBounds.top; st == kOk && y < r->rcBounds.bottom; ++y) {
        const int64_t d0 = Y(y), d1 = Y(static_cast<int64_t>(y) + 1);
        // When shrinking, some source rows get no destination row. At 1/2 the ceiling gives
        // Y(0..3) = 0, 1, 1, 2, so rows 0 and 2 survive and row 1 vanishes; the floor gives 0, 0,
        // 1, 1 and keeps row 1 instead.
        if (d0 >= d1) continue;
        int n;
        const int32_t *p = RowValues(r, y, &n);
        row.clear();
        for (int i = 0; i < n; i += 2) {
            const int32_t s = static_cast<int32_t>(CeilScale(p[i], xn, xd));
            const int32_t e = static_cast<int32_t>(CeilScale(p[i + 1], xn, xd));
            // Spans separated by a narrow gap can meet after rounding: [0, 3) and [4, 6) at 1/2
            // become [0, 2) and [2, 3), stored as the single pair [0, 3). This keeps the pairs of
            // a row disjoint and not touching.
            if (!row.empty() && row.back() == s) {
                row.back() = e;
            } else if (s < e) {
                row.push_back(s);
                row.push_back(e);
            }
        }
        // drop a continued span that ended empty
        for (int64_t d = d0; st == kOk && d < d1; ++d) {
            // When enlarging, one source row covers several destination rows, and the same scaled
            // pairs are written again for each of them.
            st = w.SkipTo(static_cast<int>(d));
            for (size_t i = 0; i < row.size(); i += 2)
                if (row[i] < row[i + 1]) w.Add(row[i], row[i + 1]);
            if (st == kOk) st = w.FinishRow();
        }
    }
    YorlRgn *out = nullptr;
    if (st == kOk) st = w.Finish(&out);
    if (st != kOk) return st;
    // The source is read until the last row is written, so the result is built apart and swapped
    // in only here. A failure above leaves r with its old contents, and pointers to r stay valid.
    MoveContents(r, out);
    return kOk;
}

int RgnScale(YorlRgn *r, int xn, int xd, int yn, int yd) {
    if (!r || xd == 0 || yd == 0) return kBadArg;
    if (xn == xd && yn == yd) return kOk;
    // a mirrored scale has no meaning for a region (nothing asks for one)
    if ((xn < 0) != (xd < 0) || (yn < 0) != (yd < 0)) return kBadArg;
    // Both axes round up here; RgnToDisplay calls ScaleRecord itself because it may need the floor
    // for y.
    return ScaleRecord(r, xn, xd, yn, yd, false);
}

int RgnRotateQuarter(YorlRgn *r, int sw, int sh, int dw, int dh, int angle) {
    if (!r) return kBadArg;
    // Angles are hundredths of a degree. This brings a negative one into 0..35999: for -9000,
    // 44999 % 36000 = 8999, and 35999 - 8999 = 27000.
    if (angle < 0) angle = 35999 - ((35999 - angle) % 36000);
    angle %= 36000;
    if (angle == 0) return kOk;
    if (angle != 9000 && angle != 18000 && angle != 27000) return kBadArg;
    // RgnRotate works on a bitmap, so a temporary header of the destination size lends it the
    // region. Its fixed view perspective makes the turning direction independent of the real
    // bitmap's.
    struct_YORL_Bitmap tmp;
    Y_InitBitmap(&tmp, dw, dh, 1);
    tmp.nViewPerspective = TOP_LEFT;
    tmp.pRgn = r;
    const int st = RgnRotate(&tmp, sw, sh, angle);
    // The header only borrowed the region. RgnRotate replaces the contents in place, so the
    // caller's pointer r still holds after the turn.
    tmp.pRgn = nullptr;
    return st;
}

int RgnMirror(struct_YORL_Bitmap *b) {
    if (!b) return kNoBitmap;
    YorlRgn *r = b->pRgn;
    if (!r) return kOk;
    DropCaches(r);
    if (r->rcBounds.right <= r->rcBounds.left) return kOk;
    const int W = b->nWidth;
    for (int i = 0; i < RowCount(r); ++i) {
        const int n = r->pRows[i].nCount;
        if (!n) continue;
        // RowValuesMutable takes an index into the row table, not a y coordinate as RowValues
        // does.
        int32_t *p = RowValuesMutable(r, i);
        // reverse the pair list, each pair [s, e) becoming [W - e, W - s)
        for (int a = 0, z = n - 2; a <= z; a += 2, z -= 2) {
            // All four values are read before any is written, because with an odd number of pairs
            // a and z end on the same pair. With W = 10 a lone [2, 5) then becomes [5, 8) and is
            // not mirrored twice.
            const int32_t s0 = p[a], e0 = p[a + 1], s1 = p[z], e1 = p[z + 1];
            p[a] = W - e1;
            p[a + 1] = W - s1;
            p[z] = W - e0;
            p[z + 1] = W - s0;
        }
    }
    const LONG left = r->rcBounds.left;
    r->rcBounds.left = W - r->rcBounds.right;
    r->rcBounds.right = W - left;
    return kOk;
}

int RgnFlipVertical(struct_YORL_Bitmap *b) {
    if (!b) return kNoBitmap;
    return b->pRgn ? RgnFlipRows(b->pRgn, b->nHeight) : kOk;
}

int RgnCopyOffset(struct_YORL_Bitmap *d, struct_YORL_Bitmap *s, int dx, int dy) {
    if (!d || !s) return kBadArg;
    YorlRgn *src = s->pRgn;
    d->pRgn = nullptr; // the destination was made from the source: nothing of its own to release
    if (!src) return kOk;
    YorlRgn *copy = nullptr;
    int st = Y_CopyYorlRgn(&copy, src);
    if (st != kOk) return st;
    st = RgnOffset(copy, dx, dy);
    // The copy is moved first and then cut to the destination's size, so the rectangle is in
    // destination coordinates. The copy is attached only when both steps succeed; until then d has
    // no region.
    if (st == kOk) st = RgnClip(copy, RECT{0, 0, d->nWidth, d->nHeight});
    if (st != kOk) {
        ReleaseRgn(copy);
        return st;
    }
    d->pRgn = copy;
    return kOk;
}

int RgnScaleTo(struct_YORL_Bitmap *b, int nw, int nh) {
    if (!b) return kNoBitmap;
    if (!b->pRgn) return kOk;
    // The bitmap's present width and height are the denominators, so this has to run while b still
    // holds the size the region was made for.
    return RgnScale(b->pRgn, nw, b->nWidth, nh, b->nHeight);
}

// Works backwards: for each destination pixel it finds the source pixel and tests whether the
// region contains it, collecting the hits of each row into runs. Forward mapping of spans would
// leave holes. sw and sh are the source size, while b already has the destination size.
int RgnRotate(struct_YORL_Bitmap *b, int sw, int sh, int angle) {
    if (!b) return kNoBitmap;
    YorlRgn *r = b->pRgn;
    if (!r) return kOk;
    // The walk through the source turns the opposite way, hence the minus; it is done in 64 bits
    // because negating INT_MIN would overflow an int. 9000 becomes -9000 and then 27000.
    int f = static_cast<int>((-static_cast<int64_t>(angle)) % 36000);
    if (f < 0) f += 36000;
    if (f == 0) return kOk;
    const int vp = b->nViewPerspective;
    if (vp == 1 || vp == 2 || vp == 5 || vp == 7) f = 36000 - f;
    const int64_t c = Y_CosValue(f), s = Y_SinValue(f);
    const int W = b->nWidth, H = b->nHeight;
    int64_t x0, y0, fx0 = 0, fy0 = 0;
    if (c != 0 && s != 0) {
        // Maps the destination's top-left pixel so that the two centres coincide. Sine and cosine
        // are in units of 1/16384; the quotient is the whole source pixel and the remainder, which
        // may be negative, its fraction.
        const int64_t nx = s * (H / 2) - c * (W / 2), ny = -s * (W / 2) - c * (H / 2);
        x0 = nx / 16384 + sw / 2;
        fx0 = nx % 16384;
        y0 = ny / 16384 + sh / 2;
        fy0 = ny % 16384;
    } else if (s == 0) {
        // A half turn starts at the source's last pixel. Quarter and half turns start from exact
        // corners because halving an even size for the centre would put the result off by one
        // pixel.
        x0 = sw - 1, y0 = sh - 1;
    } else if (s < 1) {
        x0 = 0, y0 = sh - 1;
    } else {
        // For a 4 x 3 source turned into 3 x 4, the walk starts at (3, 0); going right raises y
        // from 0 to 2 and going down lowers x from 3 to 0, so each source pixel is visited once.
        x0 = sw - 1, y0 = 0;
    }
    // Keeps the fraction within -16383..16383. A step adds at most 16384 in size, so one carry is
    // enough, provided this runs after every step.
    auto norm = [](int64_t &i, int64_t &fr) {
        if (fr > 16383) ++i, fr -= 16384;
        else if (fr < -16383) --i, fr += 16384;
    };
    auto inside = [r](int64_t x, int64_t y) {
        // Source positions may lie far outside the region; this test comes first so that the
        // narrowing casts below see only values within its bounds.
        if (y < r->rcBounds.top || y >= r->rcBounds.bottom || x < r->rcBounds.left || x >= r->rcBounds.right)
            return false;
        int n;
        const int32_t *p = RowValues(r, static_cast<int>(y), &n);
        // Counts the span ends at or left of x; an odd count means x is inside a pair. For [2, 5)
        // and [8, 9), x = 2 counts one and is inside, x = 5 counts two and is outside.
        const int32_t *e = std::upper_bound(p, p + n, static_cast<int32_t>(x));
        return ((e - p) & 1) != 0;
    };
    RowWriter w;
    int st = w.Start(RECT{0, 0, W, H});
    int64_t rx = x0, ry = y0, rfx = fx0, rfy = fy0;
    for (int yy = 0; st == kOk && yy < H; ++yy) {
        int64_t x = rx, y = ry, fx = rfx, fy = rfy;
        int64_t lastX = INT64_MIN, lastY = INT64_MIN;
        bool in = false;
        int runStart = 0;
        for (int xx = 0; xx < W; ++xx) {
            // Neighbouring destination pixels can fall on the same source pixel, and the lookup is
            // then skipped. The INT64_MIN start values make the first pixel of each row take the
            // lookup.
            if (x != lastX || y != lastY) {
                const bool now = inside(x, y);
                lastX = x, lastY = y;
                if (now && !in) runStart = xx;
                if (!now && in) w.Add(runStart, xx);
                in = now;
            }
            fx += c, fy += s;
            norm(x, fx);
            norm(y, fy);
        }
        if (in) w.Add(runStart, W);
        st = w.FinishRow();
        // One row down is the step to the right turned by a quarter: (-s, c) instead of (c, s).
        // The row start is kept apart from x and y, which have run on to the row's end.
        rfx -= s, rfy += c;
        norm(rx, rfx);
        norm(ry, rfy);
    }
    YorlRgn *out = nullptr;
    if (st == kOk) st = w.Finish(&out);
    if (st != kOk) return st;
    st = RgnClip(out, RECT{0, 0, W, H});
    if (st != kOk) {
        ReleaseRgn(out);
        return st;
    }
    MoveContents(r, out);
    return kOk;
}

int RgnShear(struct_YORL_Bitmap *b, int angle) {
    if (!b) return kNoBitmap;
    YorlRgn *r = b->pRgn;
    if (!r) return kOk;
    const int a = angle < 0 ? -angle : angle;
    const int64_t c = Y_CosValue(a % 36000), s = Y_SinValue(a % 36000);
    if (c <= 0) return kBadArg; // at most 45 degrees are asked for
    // The shift per row is the tangent s / c, split into whole pixels q and a remainder that sum
    // collects, so no fraction is lost. With s = 3 and c = 10, sum runs 3, 6, 9, 12, and the fifth
    // row visited is the first to move by one.
    const int64_t q = s / c, rem = s % c;
    const int vp = b->nViewPerspective;
    const bool up = vp == 1 || vp == 2 || vp == 5 || vp == 7;
    int64_t shift = 0, sum = 0;
    const int H = b->nHeight;
    DropCaches(r);
    int64_t left = INT64_MAX, right = INT64_MIN;
    for (int k = 0; k < H; ++k) {
        // Chooses the end that stays in place: row 0 for these view perspectives, the last row for
        // the others. The shift grows with every bitmap row, including those where the region has
        // no pixels.
        const int y = up ? k : H - 1 - k;
        const int i = y - r->rcBounds.top;
        if (i >= 0 && i < RowCount(r) && r->pRows[i].nCount) {
            int32_t *p = RowValuesMutable(r, i);
            const int n = r->pRows[i].nCount;
            for (int j = 0; j < n; ++j) p[j] = Clamp32(p[j] + shift);
            // Rows move by different amounts, so the old left and right bounds no longer hold;
            // they are measured again from each row's first and last value.
            left = std::min<int64_t>(left, p[0]);
            right = std::max<int64_t>(right, p[n - 1]);
        }
        sum += rem;
        shift += q;
        if (sum > c) sum -= c, shift += 1;
    }
    // rows outside the bitmap's height (none in practice) keep their place
    for (int i = 0; i < RowCount(r); ++i) {
        const int y = r->rcBounds.top + i;
        if ((y < 0 || y >= H) && r->pRows[i].nCount) {
            const int32_t *p = RowValuesMutable(r, i);
            left = std::min<int64_t>(left, p[0]);
            right = std::max<int64_t>(right, p[r->pRows[i].nCount - 1]);
        }
    }
    if (left <= right) {
        r->rcBounds.left = Clamp32(left);
        r->rcBounds.right = Clamp32(right);
    }
    return RgnClip(r, RECT{0, 0, b->nWidth, b->nHeight});
}

// ---- transforms -------------------------------------------------------------

int CheckXForm(const RGNXFORM *x) {
    // No transform is valid and means bitmap coordinates; callers rely on this and test for null
    // themselves before reading fields.
    if (!x) return kOk;
    if (x->uViewPerspective < 0 || x->uViewPerspective > 8 || x->uViewPerspective == 6 || x->nXScalarDen == 0 ||
        x->nYScalarDen == 0)
        return kBadArg;
    return kOk;
}

int XFormToBitmap(struct_YORL_Bitmap *b, const RGNXFORM *x, YorlRgn *r) {
    if (!x) return kOk;
    int st = CheckXForm(x);
    if (st != kOk) return st;
    // The offset is added before scaling, in caller units: with offset -4 and scale 2/1, x = 10
    // becomes 12. RgnToDisplay goes the other way and so adds its offset last.
    st = RgnOffset(r, x->nXOffset, x->nYOffset);
    if (st == kOk) st = RgnScale(r, x->nXScalarNum, x->nXScalarDen, x->nYScalarNum, x->nYScalarDen);
    if (st != kOk || x->uViewPerspective == b->nViewPerspective) return st;
    int flip = 0, angle = 0;
    st = Y_GetChangeViewPerspectiveParams(x->uViewPerspective, b->nViewPerspective, &flip, &angle);
    if (st != kOk) return st;
    // The flip comes first, in the caller's layout: turned by an odd number
    // of quarters, its height is the bitmap's width.
    const bool odd = (angle / 90) % 2 != 0;
    if (flip) RgnFlipRows(r, odd ? b->nWidth : b->nHeight);
    // The view change gives whole degrees, while RgnRotateQuarter takes hundredths. The source
    // size goes first, then the bitmap's own size as the destination.
    if (angle % 360)
        st = RgnRotateQuarter(r, odd ? b->nHeight : b->nWidth, odd ? b->nWidth : b->nHeight, b->nWidth, b->nHeight,
                              angle * 100);
    return st;
}

namespace {

// One rectangle coordinate to caller scale: 0 stays 0; products beyond 32
// bits in floating point, truncated.
LONG ScaleCoord(LONG v, int num, int den, bool ceil) {
    // Needed when both num and den are negative: with den = -2 the rounding up below would turn 0
    // into (0 - 3) / -2 = 1.
    if (v == 0) return 0;
    const int64_t prod = static_cast<int64_t>(v) * num;
    if (prod > INT_MAX || prod < -static_cast<int64_t>(INT_MAX)) {
        const double d = ceil ? (static_cast<double>(v) * num + den - 1) / den : static_cast<double>(v) * num / den;
        // The clamp has to come before the cast, since converting a double outside the integer's
        // range is undefined.
        return Clamp32(static_cast<int64_t>(std::clamp(d, -2147483648.0, 2147483647.0)));
    }
    return static_cast<LONG>(ceil ? (prod + den - 1) / den : prod / den);
}

// Decides whether y rounds up or down. RectToDisplay and RgnToDisplay both ask here, so a
// rectangle and a region sent through the same transform round their rows alike.
bool CeilY(struct_YORL_Bitmap *b, const RGNXFORM *x) {
    return x->uViewPerspective == 2 || (x->uViewPerspective == 0 && b->nViewPerspective == 4);
}

} // namespace

int RectToDisplay(struct_YORL_Bitmap *b, const RGNXFORM *x, RECT *rc) {
    if (!x) return kOk;
    int st = CheckXForm(x);
    if (st != kOk) return st;
    if (x->uViewPerspective != b->nViewPerspective) {
        st = Y_ChangeRectViewPerspective(b->nViewPerspective, b->nWidth, b->nHeight, x->uViewPerspective, rc);
        if (st != kOk) return st;
    }
    const bool cy = CeilY(b, x);
    rc->left = ScaleCoord(rc->left, x->nXScalarNum, x->nXScalarDen, true);
    rc->right = ScaleCoord(rc->right, x->nXScalarNum, x->nXScalarDen, true);
    rc->top = ScaleCoord(rc->top, x->nYScalarNum, x->nYScalarDen, cy);
    rc->bottom = ScaleCoord(rc->bottom, x->nYScalarNum, x->nYScalarDen, cy);
    YxSatOffsetRect(rc, x->nXOffset, x->nYOffset);
    return kOk;
}

int RgnToDisplay(struct_YORL_Bitmap *b, const RGNXFORM *x, YorlRgn *r) {
    if (!x) return kOk;
    int st = CheckXForm(x);
    if (st != kOk) return st;
    if (x->uViewPerspective != b->nViewPerspective) {
        int flip = 0, angle = 0;
        // The perspectives are passed in the opposite order to XFormToBitmap, because this goes
        // from the bitmap's layout to the caller's. The flip comes first, still in bitmap layout,
        // and so uses the bitmap's own height.
        st = Y_GetChangeViewPerspectiveParams(b->nViewPerspective, x->uViewPerspective, &flip, &angle);
        if (st != kOk) return st;
        if (flip) RgnFlipRows(r, b->nHeight);
        if (angle % 360) {
            const bool odd = (angle / 90) % 2 != 0;
            st = RgnRotateQuarter(r, b->nWidth, b->nHeight, odd ? b->nHeight : b->nWidth,
                                  odd ? b->nWidth : b->nHeight, angle * 100);
            if (st != kOk) return st;
        }
    }
    const int xn = x->nXScalarNum, xd = x->nXScalarDen, yn = x->nYScalarNum, yd = x->nYScalarDen;
    if (!(xn == xd && yn == yd)) {
        if ((xn < 0) != (xd < 0) || (yn < 0) != (yd < 0)) return kBadArg;
        // ScaleRecord is called directly to choose the y rounding, which is why the sign check of
        // RgnScale is repeated above. Since r is changed step by step, a failure here leaves a
        // flip or turn already applied.
        st = ScaleRecord(r, xn, xd, yn, yd, !CeilY(b, x));
        if (st != kOk) return st;
    }
    return RgnOffset(r, x->nXOffset, x->nYOffset);
}

RECT CallerReach(struct_YORL_Bitmap *b, const RGNXFORM *x) {
    const int64_t W = b->nWidth, H = b->nHeight;
    RECT all{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    if (!x) return RECT{0, 0, b->nWidth, b->nHeight};
    if (CheckXForm(x) != kOk) return all;
    const int64_t xn = x->nXScalarNum, xd = x->nXScalarDen, yn = x->nYScalarNum, yd = x->nYScalarDen;
    // A zero or mirrored scale cannot be inverted here, so no limit is given. The halved extremes
    // keep right - left within 32 bits.
    if (xn == 0 || yn == 0 || (xn < 0) != (xd < 0) || (yn < 0) != (yd < 0)) return all;
    int64_t lx = W, ly = H;
    // A turn may swap width and height, so the longer side serves for both axes.
    if (x->uViewPerspective != b->nViewPerspective) lx = ly = std::max(W, H);
    // caller c lands at (c + offset) x n / d: only c with 0 <= that < L matter
    auto reach = [](int64_t len, int64_t n, int64_t d, int64_t off, int64_t &lo, int64_t &hi) {
        n = n < 0 ? -n : n, d = d < 0 ? -d : d;
        // With len = 100, n = 2, d = 1 and off = 5 the range is -7 to 47: the exact one is -5 to
        // 45, and two extra on each side cover rounding.
        lo = -off - 2;
        hi = -off + (len * d + n - 1) / n + 2;
    };
    int64_t l, r, t, bt;
    reach(lx, xn, xd, x->nXOffset, l, r);
    reach(ly, yn, yd, x->nYOffset, t, bt);
    return RECT{Clamp32(l), Clamp32(t), Clamp32(r), Clamp32(bt)};
}

} // namespace yx::disp
