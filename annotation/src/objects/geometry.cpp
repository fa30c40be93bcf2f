// Invalidation and the geometry update: extent, centre, matrices, pixel
// bounds, handles and the invalidated area of every object.
#include "ann_internal.h"
#include "draw.h"
#include "measurepaint.h"
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace yx::ann {
namespace {

// Recomputes what follows from an object's points, corners, scale and offset, and asks its window
// to repaint. Invalidate is the full route: it marks the old area, runs UpdateGeometryTree and
// marks the new area. UpdateOne does the work for one object in numbered steps that feed each
// other. It reads the parent's extent, matrix and invalidRect, so a parent must be up to date
// before its children. The helpers above it convert to pixels and combine boxes.
int Round(double v) { return Px(v); }

// m then n
Matrix Then(const Matrix &m, const Matrix &n) {
    // A matrix takes x to a*x + b*y + e and y to c*x + d*y + f. The order of the arguments
    // matters: scaling by 2 and then moving by 5 takes x = 10 to 25, the reverse gives 30.
    return Matrix{n.a * m.a + n.b * m.c, n.a * m.b + n.b * m.d, n.c * m.a + n.d * m.c,
                  n.c * m.b + n.d * m.d, n.a * m.e + n.b * m.f + n.e, n.c * m.e + n.d * m.f + n.f};
}

PixPoint ToPixel(const Matrix &m, const ANNPOINT &p) {
    return PixPoint{Round(m.a * p.x + m.b * p.y + m.e), Round(m.c * p.x + m.d * p.y + m.f)};
}

ANNPOINT FourthCorner(const AnnObject *p) {
    // Three corners are stored and the fourth completes the parallelogram: (0,0), (10,0) and
    // (10,5) give (0,5).
    return ANNPOINT{p->corners[0].x - p->corners[1].x + p->corners[2].x,
                    p->corners[0].y - p->corners[1].y + p->corners[2].y};
}

ANNRECT BoundsOf(const ANNPOINT *pts, uint32_t n) {
    // The box starts from pts[0], so n must be at least 1; the callers check their counts first.
    ANNRECT r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (uint32_t i = 1; i < n; ++i) {
        r.left = std::min(r.left, pts[i].x);
        r.top = std::min(r.top, pts[i].y);
        r.right = std::max(r.right, pts[i].x);
        r.bottom = std::max(r.bottom, pts[i].y);
    }
    return r;
}

struct PixBox {
    // Tells a box without points from one that holds a single point at the origin, since both have
    // an all-zero RECT.
    bool empty = true;
    RECT r{0, 0, 0, 0};
    void Add(PixPoint p) {
        if (empty) {
            r = RECT{p.x, p.y, p.x, p.y};
            empty = false;
            return;
        }
        r.left = std::min<LONG>(r.left, p.x);
        r.top = std::min<LONG>(r.top, p.y);
        r.right = std::max<LONG>(r.right, p.x);
        r.bottom = std::max<LONG>(r.bottom, p.y);
    }
};

bool EnsureHandles(AnnObject *p, uint32_t n) {
    if (p->handleCapacity >= n) return true;
    // The result goes to a local first: when realloc fails, the old array and its capacity stay
    // valid and SetHandle merely drops the new point.
    auto *h = static_cast<PixPoint *>(std::realloc(p->handlePoints, n * sizeof(PixPoint)));
    if (!h) return false;
    p->handlePoints = h;
    p->handleCapacity = n;
    return true;
}

void SetHandle(AnnObject *p, PixPoint pt) {
    if (EnsureHandles(p, p->handleCount + 1)) p->handlePoints[p->handleCount++] = pt;
}

RECT Intersect(const RECT &a, const RECT &b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Boxes that do not meet give crossed edges, for example 0..10 and 20..30 give left 20 and
    // right 10. They become all zeros, which Union and later intersections treat as empty.
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

RECT Union(const RECT &a, const RECT &b) {
    // An empty box must not take part, or its zeros would stretch the result to the origin.
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

void UpdateOne(AnnObject *p) {
    const uint32_t k = p->kind;
    // 1. extent
    if (k == ANN_OBJECT_POINTER) {
        p->extent = BoundsOf(p->pointerEnds, 2);
    } else if (k == ANN_OBJECT_POINT) {
        if (p->pointCount >= 1) {
            // The point is the middle of its bitmap: a width of 32 at x = 100 gives 84..116.
            // Without a bitmap the extent shrinks to the point itself, and without points the
            // former extent stays.
            const double w = (p->bitmap.uFlags & 1) ? p->bitmap.nWidth : 0;
            const double h = (p->bitmap.uFlags & 1) ? p->bitmap.nHeight : 0;
            p->extent = ANNRECT{p->points[0].x - w / 2, p->points[0].y - h / 2, p->points[0].x + w / 2,
                                p->points[0].y + h / 2};
        }
    } else if (IsPointListShape(k)) {
        if (k == ANN_OBJECT_CROSSPRODUCT) {
            // the second line made square to the first
            if (p->pointCount >= 5) {
                ANNPOINT sq[5] = {p->points[0], p->points[1], p->points[2], p->points[3], p->points[4]};
                // The squaring works on a copy, so the stored points keep their values and only
                // the extent follows the squared line.
                SquareCrossProduct(nullptr, sq);
                p->extent = BoundsOf(sq, 5);
            }
        } else if (p->pointCount >= 1) {
            p->extent = BoundsOf(p->points, p->pointCount);
        }
    } else if (k != ANN_OBJECT_AUTOMATION) {
        const ANNPOINT c[4] = {p->corners[0], p->corners[1], p->corners[2], FourthCorner(p)};
        p->extent = BoundsOf(c, 4);
    }
    // 2. centre
    if (k == ANN_OBJECT_CROSSPRODUCT && p->pointCount > 2)
        p->centre = p->points[2];
    else if (k == ANN_OBJECT_PROTRACTOR && p->pointCount > 1)
        p->centre = p->points[1];
    else
        p->centre = ANNPOINT{(p->extent.left + p->extent.right) / 2, (p->extent.top + p->extent.bottom) / 2};
    // 3. matrix, 4. inverse
    Matrix m{1, 0, 0, 1, -p->extent.left, -p->extent.top};
    // Scaling happens about the extent's left-top corner, which the first matrix moved to the
    // origin. With extent.left 100, scalarX 2 and offsetX 0, x = 110 becomes 10, then 20, then
    // 120.
    m = Then(m, Matrix{p->scalarX, 0, 0, p->scalarY, p->offsetX + p->extent.left, p->offsetY + p->extent.top});
    if (p->parent) {
        // A child's coordinates count from the left-top corner of the parent's extent, so that
        // corner is added before the parent's own matrix applies.
        m = Then(m, Matrix{1, 0, 0, 1, p->parent->extent.left, p->parent->extent.top});
        m = Then(m, p->parent->matrix);
    }
    p->matrix = m;
    const double det = m.a * m.d - m.c * m.b;
    // A matrix with determinant 0, such as one with a zero scale, cannot be inverted; the former
    // inverse is then kept.
    if (det != 0)
        p->inverseMatrix = Matrix{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.f * m.b - m.e * m.d) / det,
                                  (m.e * m.c - m.f * m.a) / det};
    // 5. measurements, pixel bounds and handles
    UpdateMeasurements(p);
    // The pen grows with the geometric mean of both scales: 2 across and 8 down make it 4 times as
    // wide.
    const double penScale = IsIdentity(m) ? 1.0 : std::sqrt(std::fabs(m.a * m.d));
    PixBox box;
    p->handleCount = 0;
    if (k == ANN_OBJECT_POINTER) {
        const double w = p->lineWidth * penScale;
        // Must be set before PointerBounds, which takes the arrow length: a pen 2 wide at scale 1
        // gives 3 * 2 + 2 = 8.
        p->arrowLength[0] = p->arrowLength[1] = 3 * w + 2;
        const RECT b = PointerBounds(&m, p->pointerEnds, p->arrowLength[0]);
        box.Add(PixPoint{b.left, b.top});
        box.Add(PixPoint{b.right, b.bottom});
        for (const ANNPOINT &e : p->pointerEnds) SetHandle(p, ToPixel(m, e));
    } else if (k == ANN_OBJECT_POINT) {
        RECT b;
        if (PointRect(&m, p, &b)) {
            box.Add(PixPoint{b.left, b.top});
            box.Add(PixPoint{b.right, b.bottom});
            SetHandle(p, ToPixel(m, p->points[0]));
        }
    } else if (IsPointListShape(k)) {
        const bool measuring = k == ANN_OBJECT_RULER || k == ANN_OBJECT_CROSSPRODUCT || k == ANN_OBJECT_PROTRACTOR;
        // A single point gives a box for the measuring kinds only. For other shapes the box stays
        // empty, so the pen allowance below is skipped.
        if (p->pointCount > 1 || (measuring && p->pointCount >= 1))
            for (uint32_t i = 0; i < p->pointCount; ++i) box.Add(ToPixel(m, p->points[i]));
        if (measuring) {
            for (uint32_t i = 0; i < p->pointCount; ++i) SetHandle(p, ToPixel(m, p->points[i]));
            // lines, gauges, arcs and labels (a protractor without its three
            // points keeps the box of its points)
            if (p->kindData.measure && (k != ANN_OBJECT_PROTRACTOR || p->pointCount == 3)) {
                const RECT b = MeasureBounds(m, p, 0);
                box.empty = b.right <= b.left || b.bottom <= b.top;
                box.r = box.empty ? RECT{0, 0, 0, 0} : b;
            }
        } else if (p->showNodes && p->pointCount > 0) {
            const uint32_t step = p->nodeGap + 1;
            for (uint32_t i = 0; i < p->pointCount; i += step) {
                SetHandle(p, ToPixel(m, p->points[i]));
                // Steps back so that the loop's own increment lands on the last index. With 10
                // points and a step of 4 the handles are 0, 4, 8 and 9: at 8, i becomes 5 and then
                // 9. Unsigned wrap-around keeps this right when the step exceeds the count.
                if (i + step >= p->pointCount && i != p->pointCount - 1)
                    i = p->pointCount - 1 - step; // the last point is always taken
            }
        }
    } else if (k != ANN_OBJECT_AUTOMATION) {
        const ANNPOINT c[4] = {p->corners[0], p->corners[1], p->corners[2], FourthCorner(p)};
        for (const ANNPOINT &q : c) {
            const PixPoint px = ToPixel(m, q);
            box.Add(px);
            SetHandle(p, px);
        }
    }
    p->pixelBounds = box.r;
    // 6. name label, just above the left-top corner
    p->nameRect = RECT{0, 0, 0, 0};
    if (k != ANN_OBJECT_CONTAINER && !NameLabelRect(p, m, p->pixelBounds, &p->nameRect))
        p->nameRect = RECT{0, 0, 0, 0};
    // 7. label origin
    p->labelOrigin = POINT{p->pixelBounds.left, p->pixelBounds.top};
    // 8. pen allowance
    if (k != ANN_OBJECT_AUTOMATION) {
        // This comes after the label origin, which is meant to stay at the corner without the pen.
        int pen = Round(p->lineWidth * penScale);
        // A pen of 7 makes the box grow by 4 on each side, enough for the 7-pixel handle squares
        // that InvalidateArea marks.
        if (p->selected && p->showNodes) pen = std::max(pen, 7);
        // A visible line is drawn at least one pixel wide, even when its scaled width rounds to 0.
        if (p->lineStyle != ANN_LINE_NULL && pen == 0) pen = 1;
        const int grow = (pen + 1) / 2;
        if (!box.empty) {
            p->pixelBounds.left -= grow;
            p->pixelBounds.top -= grow;
            p->pixelBounds.right += grow;
            p->pixelBounds.bottom += grow;
        }
        p->pixelBounds = Union(p->pixelBounds, p->nameRect);
    }
    // 9. invalidated area
    RECT inv = p->pixelBounds;
    // The parent's area is already clipped by its own ancestors, so one intersection keeps the
    // child inside them all.
    if (p->parent) inv = Intersect(inv, p->parent->invalidRect);
    // Limits the area to 0..8000 both ways: bounds of -5..120 become 0..120.
    p->invalidRect = Intersect(inv, RECT{0, 0, 8000, 8000});
    TreeChanged();
}

} // namespace

void UpdateGeometryTree(AnnObject *p) {
    // The object goes first because its children read the values that UpdateOne stores in it.
    UpdateOne(p);
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) UpdateGeometryTree(c);
}

void InvalidateArea(AnnObject *p, Inval mode) {
    if (mode == Inval::None || !p->window || !p->visible) return;
    if (mode == Inval::Whole) {
        InvalidateRect(p->window, &p->invalidRect, FALSE);
        return;
    }
    for (uint32_t i = 0; i < p->handleCount; ++i) {
        const PixPoint &q = p->handlePoints[i];
        // RECT excludes its right and bottom edges, so -3 and +4 cover 7 pixels centred on the
        // handle.
        const RECT r{q.x - 3, q.y - 3, q.x + 4, q.y + 4};
        InvalidateRect(p->window, &r, FALSE);
    }
}

void Invalidate(AnnObject *p, Inval mode) {
    // The old area has to be marked before the update overwrites invalidRect and the handles;
    // otherwise a moved object would leave its former image behind. Hidden or windowless objects
    // skip both marks but still get new geometry.
    InvalidateArea(p, mode);
    UpdateGeometryTree(p);
    InvalidateArea(p, mode);
}

} // namespace yx::ann
