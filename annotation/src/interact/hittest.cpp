// What lies under a window pixel: the topmost object of a tree, its handle
// or its body by the kind's own test; selection by a point or a rectangle.
#include "ann_internal.h"
#include "define.h"
#include "resources.h"
#include "shapes.h"
#include "export_guard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace yx::ann {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool In(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT Inflate(RECT r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

double ScaledWidth(const AnnObject *p) { return p->lineWidth * SizeScale(p->matrix); }
int PenPixels(const AnnObject *p) { return Px(ScaledWidth(p)); }
int Band(int w) { return w <= 3 ? 3 : w; }
int Tolerance(int n) { return std::max(n, 3) / 2 + 1; }

bool Filled(const AnnObject *p) {
    return p->fillMode != ANN_MODE_TRANSPARENT || p->fillPattern != ANN_PATTERN_SOLID;
}

bool Locked(const AnnObject *p) { return p->lockKey && *p->lockKey; }

// A GDI region that is deleted with its holder.
struct Rgn {
    HRGN h;
    explicit Rgn(HRGN r) : h(r) {}
    ~Rgn() {
        if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    }
    bool Has(POINT p) const { return h && PtInRegion(h, p.x, p.y); }
};

bool InPolygon(const POINT *pts, size_t n, POINT p) {
    if (n < 3) return false;
    Rgn r(CreatePolygonRgn(pts, static_cast<int>(n), WINDING));
    return r.Has(p);
}

std::atomic<uint64_t> g_treeStamp{1};

// Children from the topmost down with their areas, side by side: a point is
// tested against a thousand objects by reading one small array instead of
// following a thousand records.
struct HitEntry {
    RECT area;
    AnnObject *object;
};

} // namespace

// What the hit test keeps of an object between calls while no tree changes:
// a container's children with their areas, a shape's regions.
struct HitCache {
    uint64_t stamp = 0;
    std::vector<HitEntry> entries;
    uint64_t shapeStamp = 0;
    int shapeKey = 0;
    HRGN shape[2] = {nullptr, nullptr};
    ~HitCache() {
        for (HRGN h : shape)
            if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    }
};

namespace {

HitCache *CacheFor(AnnObject *p) {
    if (!p->hitCache) p->hitCache = new (std::nothrow) HitCache;
    return p->hitCache;
}

// Whether the point lies in the region make() builds for the object's shape;
// the region is kept until a tree changes (key: what else it depends on).
template <class Make>
bool ShapeHas(AnnObject *p, int slot, int key, Make make, POINT pt) {
    HitCache *h = CacheFor(p);
    const uint64_t now = g_treeStamp.load(std::memory_order_relaxed);
    if (!h) {
        Rgn r(make());
        return r.Has(pt);
    }
    if (h->shapeStamp != now || h->shapeKey != key) {
        for (HRGN &r : h->shape) {
            if (r) DeleteObject(reinterpret_cast<HGDIOBJ>(r));
            r = nullptr;
        }
        h->shapeStamp = now;
        h->shapeKey = key;
    }
    if (!h->shape[slot]) h->shape[slot] = make();
    return h->shape[slot] && PtInRegion(h->shape[slot], pt.x, pt.y);
}

HRGN PolygonRgn(const std::vector<POINT> &v) {
    return v.size() < 3 ? nullptr : CreatePolygonRgn(v.data(), static_cast<int>(v.size()), WINDING);
}

bool Segment(POINT a, POINT b, int n, POINT p) {
    const int t = Tolerance(n);
    if (a.x == b.x) {
        const RECT r{a.x - t, std::min(a.y, b.y) - t, a.x + t, std::max(a.y, b.y) + t};
        return In(r, p);
    }
    if (a.y == b.y) {
        const RECT r{std::min(a.x, b.x) - t, a.y - t, std::max(a.x, b.x) + t, a.y + t};
        return In(r, p);
    }
    if (std::abs(b.y - a.y) > std::abs(b.x - a.x)) {
        if (a.y > b.y) std::swap(a, b);
        if (p.y < a.y - t || p.y > b.y + t) return false;
        const int x = a.x + MulDiv(p.y - a.y, b.x - a.x, b.y - a.y);
        return std::abs(p.x - x) <= t;
    }
    if (a.x > b.x) std::swap(a, b);
    if (p.x < a.x - t || p.x > b.x + t) return false;
    const int y = a.y + MulDiv(p.x - a.x, b.y - a.y, b.x - a.x);
    return std::abs(p.y - y) <= t;
}

std::vector<POINT> Pixels(const AnnObject *p, const ANNPOINT *pts, uint32_t n) {
    std::vector<POINT> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = MapPoint(&p->matrix, pts[i]);
    return v;
}

bool Polyline(const std::vector<POINT> &v, int n, bool closed, POINT p) {
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (Segment(v[i], v[i + 1], n, p)) return true;
    return closed && !v.empty() && Segment(v.front(), v.back(), n, p);
}

bool Frame(const AnnObject *p, POINT pt) {
    const int m = Band(PenPixels(p));
    RECT r;
    if (UprightRect(&p->matrix, p->corners, &r)) {
        const RECT outer = Inflate(r, m / 2);
        return In(outer, pt) && !In(Inflate(outer, -m), pt);
    }
    ANNPOINT c[4];
    CornerPoints(nullptr, p->corners, c);
    return Polyline(Pixels(p, c, 4), m, true, pt);
}

bool Area(AnnObject *p, POINT pt) {
    RECT r;
    if (UprightRect(&p->matrix, p->corners, &r)) return In(r, pt);
    return ShapeHas(p, 0, 0, [p] {
        ANNPOINT c[4];
        CornerPoints(nullptr, p->corners, c);
        return PolygonRgn(Pixels(p, c, 4));
    }, pt);
}

// The outline scaled about the middle of its pixel box so that the box
// changes by dw and dh.
std::vector<POINT> Scaled(const std::vector<POINT> &v, double dw, double dh) {
    const RECT b = PointsBounds(v.data(), v.size());
    const double w = b.right - b.left, h = b.bottom - b.top;
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double sx = w > 0 ? std::max(0.0, w + dw) / w : 1, sy = h > 0 ? std::max(0.0, h + dh) / h : 1;
    std::vector<POINT> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = POINT{Px(cx + (v[i].x - cx) * sx), Px(cy + (v[i].y - cy) * sy)};
    return out;
}

bool EllipseBand(AnnObject *p, POINT pt) {
    const int m = Band(PenPixels(p));
    const bool hollow = !Filled(p);
    const int key = m * 2 + (hollow ? 1 : 0);
    RECT r;
    if (UprightRect(&p->matrix, p->corners, &r)) {
        const RECT outer = Inflate(r, m / 2);
        if (!In(outer, pt)) return false;
        return ShapeHas(p, 0, key, [&] {
            HRGN rgn = CreateEllipticRgnIndirect(&outer);
            if (hollow && rgn) {
                const RECT inner = Inflate(outer, -m);
                Rgn hole(CreateEllipticRgnIndirect(&inner));
                if (hole.h) CombineRgn(rgn, rgn, hole.h, RGN_DIFF);
            }
            return rgn;
        }, pt);
    }
    if (!ShapeHas(p, 0, key, [&] { return PolygonRgn(Scaled(EllipsePolygon(&p->matrix, p->corners), m, m)); }, pt))
        return false;
    if (!hollow) return true;
    const double shrink = -((m + 1) / 2 + 1);
    return !ShapeHas(p, 1, key, [&] {
        return PolygonRgn(Scaled(EllipsePolygon(&p->matrix, p->corners), shrink, shrink));
    }, pt);
}

bool PointerHit(AnnObject *p, POINT pt) {
    const double ws = ScaledWidth(p);
    const int w = Px(ws);
    p->arrowLength[0] = p->arrowLength[1] = 3 * ws + 2;
    POINT o[6];
    PointerOutline(&p->matrix, p->pointerEnds, p->arrowLength[0], o);
    if (w < 2) {
        const int pairs[5][2] = {{2, 3}, {0, 1}, {1, 2}, {2, 5}, {5, 0}};
        for (const auto &s : pairs)
            if (Segment(o[s[0]], o[s[1]], 1, pt)) return true;
        return false;
    }
    for (int i = 0; i < 5; ++i)
        if (Segment(o[i], o[i + 1], w, pt)) return true;
    if (Segment(o[5], o[0], w, pt)) return true;
    return InPolygon(o, 6, pt);
}

// One ruler line: its gauges and line, then its length label.
bool RulerLine(const AnnObject *p, const ANNPOINT &a, const ANNPOINT &b, const RECT &label, POINT pt) {
    const int m = Band(PenPixels(p));
    if (p->gaugeLength >= 1 && (p->showFlags & ANN_SHOW_GAUGE)) {
        const double g = p->gaugeLength * SizeScale(p->matrix);
        const ANNPOINT pa = MapDouble(&p->matrix, a), pb = MapDouble(&p->matrix, b);
        ANNPOINT o1{0, -g / 2}, o2{0, g / 2};
        const double len = std::hypot(pa.x - pb.x, pa.y - pb.y);
        if (len >= 0.001) {
            const double cs = (pa.x - pb.x) / len, sn = (pa.y - pb.y) / len;
            for (ANNPOINT *o : {&o1, &o2}) *o = ANNPOINT{cs * o->x - sn * o->y, sn * o->x + cs * o->y};
        }
        auto px = [](double x, double y) { return POINT{Px(x), Px(y)}; };
        const POINT s[6] = {px(pa.x + o1.x, pa.y + o1.y), px(pa.x + o2.x, pa.y + o2.y), px(pa.x, pa.y),
                            px(pb.x, pb.y),               px(pb.x + o1.x, pb.y + o1.y), px(pb.x + o2.x, pb.y + o2.y)};
        for (int i = 0; i < 6; i += 2)
            if (Segment(s[i], s[i + 1], m, pt)) return true;
    } else if (Segment(MapPoint(&p->matrix, a), MapPoint(&p->matrix, b), m, pt)) {
        return true;
    }
    return (p->showFlags & ANN_SHOW_LENGTH) && In(label, pt);
}

double Direction(const ANNPOINT &q, const ANNPOINT &v) {
    if (q.x == v.x) return q.y >= v.y ? kPi / 2 : -kPi / 2;
    return std::atan2(q.y - v.y, q.x - v.x);
}

bool ProtractorHit(const AnnObject *p, POINT pt) {
    if (p->pointCount < 3 || !p->points) return false;
    const ANNPOINT *q = p->points;
    const MeasureData &md = *p->kindData.measure;
    if (p->showFlags != 0) {
        if (RulerLine(p, q[0], q[1], md.length1.rect, pt)) return true;
        if (RulerLine(p, q[1], q[2], md.length2.rect, pt)) return true;
    } else if (Polyline(Pixels(p, q, 3), PenPixels(p), false, pt)) {
        return true;
    }
    if (In(md.angle.rect, pt)) return true;
    const ANNPOINT a = MapDouble(&p->matrix, q[0]), v = MapDouble(&p->matrix, q[1]), b = MapDouble(&p->matrix, q[2]);
    const double band = std::max(ScaledWidth(p), 6.0);
    const double r = p->arcRadius * SizeScale(p->matrix);
    const ANNPOINT at{static_cast<double>(pt.x), static_cast<double>(pt.y)};
    const double d = std::hypot(at.x - v.x, at.y - v.y);
    if (d < r - band / 2 || d > r + band / 2) return false;
    const double a1 = Direction(a, v), a2 = Direction(b, v), ap = Direction(at, v);
    auto wrap = [](double x) {
        x = std::fmod(x, 2 * kPi);
        return x < 0 ? x + 2 * kPi : x;
    };
    const double sweep = wrap(a1 - a2);
    const double into = wrap(ap - a2);
    const bool within = into <= sweep;
    const bool smaller = within ? sweep <= kPi : sweep > kPi;
    return p->acute ? smaller : !smaller;
}

bool PushpinHit(const AnnObject *p, POINT pt) {
    if (!(p->userMode == 1 && p->activeState == 0)) return true;
    const struct_YORL_Bitmap &s = *p->kindData.secondaryBitmap;
    if (!(s.uFlags & 1)) return false;
    RECT r;
    if (!UprightRect(&p->matrix, p->corners, &r)) return false;
    const Matrix &m = p->matrix;
    const int w = Px(m.a * s.nWidth + m.b * s.nHeight), h = Px(m.c * s.nWidth + m.d * s.nHeight);
    const RECT box{r.left + 5, r.top + 5, r.left + 5 + w, r.top + 5 + h};
    return In(box, pt);
}

// Only the icon's black pixels answer; without the library's picture any
// point of the rectangle does.
bool IconHit(struct_YORL_Bitmap &icon, const RECT &r, POINT pt) {
    if (!In(r, pt)) return false;
    if (!(icon.uFlags & BITMAP_ALLOCATED) || icon.nWidth <= 0 || icon.nHeight <= 0) return true;
    const int w = r.right - r.left, h = std::abs(r.bottom - r.top);
    if (w <= 0 || h <= 0) return true;
    const int col = MulDiv(pt.x - r.left, icon.nWidth, w);
    int row = MulDiv(pt.y - r.top, icon.nHeight, h);
    if (icon.nViewPerspective == 2) row = icon.nHeight - row - 1;
    if (col < 0 || col >= icon.nWidth || row < 0 || row >= icon.nHeight) return false;
    const uint32_t c = Y_GetPixelColor(&icon, row, col);
    return c == 0 || c == 0x01000000u;
}

bool Body(AnnObject *p, POINT pt) {
    if (In(p->nameRect, pt)) return true;
    const int w = PenPixels(p);
    switch (p->kind) {
    case ANN_OBJECT_CONTAINER: return !p->parent && In(p->invalidRect, pt);
    case ANN_OBJECT_BUTTON: case ANN_OBJECT_HOTSPOT: case ANN_OBJECT_NOTE: return In(p->invalidRect, pt);
    case ANN_OBJECT_POINTER: return PointerHit(p, pt);
    case ANN_OBJECT_AUDIO: {
        // the icon takes the left part
        RECT r = p->invalidRect;
        r.right = r.left + MulDiv(r.right - r.left, 7813, 14982);
        return IconHit(Pictures().audioHit, r, pt);
    }
    case ANN_OBJECT_VIDEO: return IconHit(Pictures().videoHit, p->invalidRect, pt);
    case ANN_OBJECT_ELLIPSE: return EllipseBand(p, pt);
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_LINE: case ANN_OBJECT_POLYLINE:
        return p->points && Polyline(Pixels(p, p->points, p->pointCount), w, false, pt);
    case ANN_OBJECT_POLYGON: {
        if (!p->points) return false;
        if (Filled(p)) {
            if (ShapeHas(p, 0, 0, [p] { return PolygonRgn(Pixels(p, p->points, p->pointCount)); }, pt)) return true;
            if (w < 2) return false;
        }
        return Polyline(Pixels(p, p->points, p->pointCount), w, true, pt);
    }
    case ANN_OBJECT_FREEHANDHOTSPOT:
        return p->points && ShapeHas(p, 0, 0, [p] { return PolygonRgn(Pixels(p, p->points, p->pointCount)); }, pt);
    case ANN_OBJECT_RECT: return Filled(p) ? Area(p, pt) : Frame(p, pt);
    case ANN_OBJECT_STAMP:
        if (!(p->bitmap.uFlags & 1) && !p->metafile.hMetafile && p->lineStyle != ANN_LINE_NULL && Frame(p, pt))
            return true;
        return Area(p, pt);
    case ANN_OBJECT_HILITE: case ANN_OBJECT_REDACT: case ANN_OBJECT_TEXT: return Area(p, pt);
    case ANN_OBJECT_RULER:
        return p->pointCount >= 2 && RulerLine(p, p->points[0], p->points[1], p->kindData.measure->length1.rect, pt);
    case ANN_OBJECT_CROSSPRODUCT:
        if (p->pointCount < 5 || !p->points) return false;
        return RulerLine(p, p->points[0], p->points[1], p->kindData.measure->length1.rect, pt) ||
               RulerLine(p, p->points[3], p->points[4], p->kindData.measure->length2.rect, pt);
    case ANN_OBJECT_POINT: {
        RECT r;
        return PointRect(&p->matrix, p, &r) && In(r, pt);
    }
    case ANN_OBJECT_PROTRACTOR: return ProtractorHit(p, pt);
    case ANN_OBJECT_PUSHPIN: return In(p->invalidRect, pt) && PushpinHit(p, pt);
    default: return false; // the automation object
    }
}

struct Hit {
    uint32_t kind = ANN_HIT_NONE;
    AnnObject *object = nullptr;
};

bool Test(AnnObject *p, POINT *pt, Hit &hit) {
    // the area first: most objects are missed there, before their lock is read
    if (!p->visible || !In(p->invalidRect, *pt) || Locked(p)) return false;
    if (p->selected && p->userMode == 0) {
        for (uint32_t i = 0; i < p->handleCount; ++i) {
            const PixPoint &h = p->handlePoints[i];
            if (In(RECT{h.x - 3, h.y - 3, h.x + 4, h.y + 4}, *pt)) {
                hit = Hit{ANN_HIT_HANDLE, p};
                *pt = POINT{h.x, h.y};
                return true;
            }
        }
    }
    if (!Body(p, *pt)) return false;
    hit = Hit{ANN_HIT_BODY, p};
    return true;
}

AnnObject *LastChild(AnnObject *c) {
    AnnObject *q = c->lastChild;
    if (!q && c->firstChild)
        for (q = c->firstChild; q->nextSibling;) q = q->nextSibling;
    return q;
}

const HitCache *CacheOf(AnnObject *c) {
    const uint64_t now = g_treeStamp.load(std::memory_order_relaxed);
    if (c->hitCache && c->hitCache->stamp == now) return c->hitCache;
    HitCache *h = CacheFor(c);
    if (!h) return nullptr;
    h->stamp = 0;
    h->entries.clear();
    try {
        for (AnnObject *q = LastChild(c); q; q = q->prevSibling) h->entries.push_back(HitEntry{q->invalidRect, q});
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    h->stamp = now;
    return h;
}

bool ChildHit(AnnObject *q, POINT *pt, Hit &hit);

// Children from the topmost (drawn last) down.
bool Children(AnnObject *c, POINT *pt, Hit &hit) {
    if (const HitCache *h = CacheOf(c)) {
        for (const HitEntry &e : h->entries)
            if (In(e.area, *pt) && ChildHit(e.object, pt, hit)) return true;
        return false;
    }
    for (AnnObject *q = LastChild(c); q; q = q->prevSibling)
        if (ChildHit(q, pt, hit)) return true;
    return false;
}

bool ChildHit(AnnObject *q, POINT *pt, Hit &hit) {
    {
        if (IsContainer(q) && q->firstChild)
            return q->visible && In(q->invalidRect, *pt) && !Locked(q) && Children(q, pt, hit);
        return Test(q, pt, hit);
    }
}

// Bounds inside: left and top in [l, r) and [t, b), right and bottom in [l, r] and [t, b].
bool Inside(const RECT &b, const RECT &r) {
    return b.left >= r.left && b.left < r.right && b.right >= r.left && b.right <= r.right && b.top >= r.top &&
           b.top < r.bottom && b.bottom >= r.top && b.bottom <= r.bottom;
}

void SelectInside(AnnObject *p, const RECT &r) {
    for (; p; p = p->nextSibling) {
        if (Inside(p->pixelBounds, r)) Y_AnnSetSelected(HandleOf(p), 1, 0);
        SelectInside(p->firstChild, r);
    }
}

} // namespace

void TreeChanged() { g_treeStamp.fetch_add(1, std::memory_order_relaxed); }

void FreeHitCache(AnnObject *p) {
    delete p->hitCache;
    p->hitCache = nullptr;
}

bool HitRulerLine(const AnnObject *p, const ANNPOINT &a, const ANNPOINT &b, POINT pt) {
    return RulerLine(p, a, b, RECT{0, 0, 0, 0}, pt);
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnHitTest(ANNHANDLE hObject, POINT *pPoint, uint32_t *puHit, ANNHANDLE *phHit) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pPoint || !puHit || !phHit) return YX_ERR_PARAMETER;
    AnnObject *root = RootOf(p);
    Hit hit;
    if (!Children(root, pPoint, hit)) Test(root, pPoint, hit);
    *puHit = hit.kind;
    *phHit = HandleOf(hit.object);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSelectPoint(ANNHANDLE hObject, POINT *pPoint) try {
    uint32_t kind = ANN_HIT_NONE;
    ANNHANDLE hit = nullptr;
    const int st = Y_AnnHitTest(hObject, pPoint, &kind, &hit);
    if (st != 1) return st;
    if (kind != ANN_HIT_NONE && hit) Y_AnnSetSelected(hit, 1, ANN_FLAG_NOTCONTAINER);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSelectRect(ANNHANDLE hObject, RECT *pRect) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pRect) return YX_ERR_PARAMETER;
    AnnObject *root = RootOf(p);
    if (Inside(root->pixelBounds, *pRect)) Y_AnnSetSelected(HandleOf(root), 1, 0);
    SelectInside(root->firstChild, *pRect);
    return 1;
} YX_CATCH(-1)

namespace yx::ann {

int SegmentAt(const AnnObject *p, POINT pt) {
    if (!p->points || p->pointCount < 2) return -1;
    const std::vector<POINT> v = Pixels(p, p->points, p->pointCount);
    const int n = PenPixels(p);
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (Segment(v[i], v[i + 1], n, pt)) return static_cast<int>(i);
    const bool closed = p->kind == ANN_OBJECT_POLYGON || p->kind == ANN_OBJECT_FREEHANDHOTSPOT;
    if (closed && Segment(v.back(), v.front(), n, pt)) return static_cast<int>(v.size() - 1);
    return -1;
}

} // namespace yx::ann
