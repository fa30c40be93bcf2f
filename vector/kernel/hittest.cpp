// Hit testing: the object under a window point, the primitives the types
// build their exact tests from, and the exact tests of the straight-edged
// types and rasters. Also the path records curved and text objects own.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace yx::vec {

// ---- path records ----------------------------------------------------------

_VECTORPOLYPOINT *NewPath(int32_t count) {
    // calloc leaves the arrays null, so FreePath can take the record half built. A count of 0
    // gives a record with no arrays, which is still a valid result.
    auto *p = static_cast<_VECTORPOLYPOINT *>(std::calloc(1, sizeof(_VECTORPOLYPOINT)));
    if (!p) return nullptr;
    if (count > 0) {
        p->Point = static_cast<_VECTORPOINT *>(std::calloc(static_cast<size_t>(count), sizeof(_VECTORPOINT)));
        p->PointType = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(count), 1));
        if (!p->Point || !p->PointType) {
            FreePath(p);
            return nullptr;
        }
    }
    p->PointCount = count;
    return p;
}

void FreePath(_VECTORPOLYPOINT *path) {
    if (!path) return;
    std::free(path->Point);
    std::free(path->PointType);
    std::free(path);
}

// A deep copy that shares no memory with the source. Null comes back both for a null source and
// for failed memory, so a caller that must tell the two apart has to look at the source first.
_VECTORPOLYPOINT *CopyPath(const _VECTORPOLYPOINT *path) {
    if (!path) return nullptr;
    _VECTORPOLYPOINT *p = NewPath(path->PointCount);
    if (!p) return nullptr;
    if (path->PointCount > 0) {
        std::memcpy(p->Point, path->Point, sizeof(_VECTORPOINT) * static_cast<size_t>(path->PointCount));
        std::memcpy(p->PointType, path->PointType, static_cast<size_t>(path->PointCount));
    }
    return p;
}

// Sets the box and its centre from n points. (2,8) and (6,4) give the box (2,4) to (6,8) and the
// centre (4,6). With n = 0 the box and centre collapse to the origin.
int BoundsFromPoints(StoredObject *rec, const _VECTORPOINT *pts, int32_t n) {
    _VECTORPOINT lo{}, hi{};
    for (int32_t k = 0; k < n; ++k) {
        if (k == 0) {
            lo = hi = pts[0];
        } else {
            // by value: the records are packed
            const double x = pts[k].x, y = pts[k].y, z = pts[k].z;
            if (x < lo.x) lo.x = x;
            if (y < lo.y) lo.y = y;
            if (z < lo.z) lo.z = z;
            if (x > hi.x) hi.x = x;
            if (y > hi.y) hi.y = y;
            if (z > hi.z) hi.z = z;
        }
    }
    // The whole-record assignment from pts[0] also brought over its reference count, which has no
    // meaning in a bounding box.
    lo.nRefCount = hi.nRefCount = 0;
    rec->c.BoundsMin = lo;
    rec->c.BoundsMax = hi;
    rec->c.Center[0] = (lo.x + hi.x) / 2;
    rec->c.Center[1] = (lo.y + hi.y) / 2;
    rec->c.Center[2] = (lo.z + hi.z) / 2;
    return YX_OK;
}

// Cubic Bézier by its four weights, which sum to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and
// 0.125. Only x and y are blended: z is that of the start point for the whole curve.
_VECTORPOINT BezierAt(const _VECTORPOINT *p, double u) {
    const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u), d = u * u * u;
    _VECTORPOINT r{};
    r.x = a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x;
    r.y = a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y;
    r.z = p[0].z;
    return r;
}

// ---- primitives ------------------------------------------------------------

namespace {
// Half open: the left and top edges belong to the rectangle, the right and bottom ones don't. The
// 64-bit edges leave room for a tolerance added to 32-bit window coordinates.
bool InRect(int64_t l, int64_t t, int64_t r, int64_t b, POINT p) { return p.x >= l && p.x < r && p.y >= t && p.y < b; }
} // namespace

// Drawing space to window pixels through the current matrix. HitClone swaps that matrix while it
// tests a group, so the same primitives serve objects inside clones.
POINT HitProject(const HitContext *ctx, const _VECTORPOINT &p) {
    _VECTORPOINT q = p;
    TransformPoint(ctx->matrix, &q);
    return Project(ctx->proj, q, nullptr);
}

// Measures the distance to the endless line through a and b; the widened rectangle checked first
// is what limits it to the segment. For a = (0,0), b = (10,0), point (5,3) and distance 4, dist2
// is 34 - 50 * 50 / 100 = 9, so 3 <= 4 is a hit.
bool HitSegment(const HitContext *ctx, POINT a, POINT b) {
    const int64_t d = ctx->distance;
    const int64_t l = (a.x < b.x ? a.x : b.x) - d, r = (a.x < b.x ? b.x : a.x) + d;
    const int64_t t = (a.y < b.y ? a.y : b.y) - d, bt = (a.y < b.y ? b.y : a.y) + d;
    if (!InRect(l, t, r, bt, ctx->pt)) return false;
    const double px = double(ctx->pt.x) - a.x, py = double(ctx->pt.y) - a.y;
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    const double len2 = vx * vx + vy * vy;
    double dist2 = px * px + py * py;
    // When a and b coincide, dist2 stays the plain distance to that point and the division by zero
    // is avoided. HitStraight relies on this for single vertices.
    if (len2 > 0) {
        const double along = (px * vx + py * vy);
        dist2 -= along * along / len2;
    }
    // Rounding can leave a tiny negative value for a point right on the line; its square root
    // would be NaN and the comparison would miss.
    if (dist2 < 0) dist2 = 0;
    return std::sqrt(dist2) <= static_cast<double>(d);
}

bool HitPolygon(const HitContext *ctx, const POINT *pts, int n, int fillMode) {
    if (n < 3) return false;
    HRGN rgn = CreatePolygonRgn(pts, n, fillMode == WINDING ? WINDING : ALTERNATE);
    if (!rgn) return false;
    const bool in = PtInRegion(rgn, ctx->pt.x, ctx->pt.y) != 0;
    // The region is a GDI object made anew for each call, so it has to be released here or handles
    // would pile up with mouse movement.
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    return in;
}

// The fill pass ignores the point types and takes all points, control points included, as one
// polygon. The outline pass walks the types: 6 and 7 move, 2 and 3 draw a line, 4 and 5 take three
// points for a curve.
bool HitPath(const HitContext *ctx, const _VECTORPOINT *pts, const uint8_t *types, int32_t n, int outlinePass) {
    if (n <= 0 || !pts || !types) return false;
    if (!outlinePass) {
        if (!(ctx->flags & VECTOR_HITTEST_CLOSEDFIGURES)) return false;
        std::vector<POINT> w(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) w[static_cast<size_t>(i)] = HitProject(ctx, pts[i]);
        return HitPolygon(ctx, w.data(), n, ALTERNATE);
    }
    _VECTORPOINT cur = pts[0];
    for (int32_t k = 0; k < n;) {
        const uint8_t t = types[k];
        if (t == 6 || t == 7) {
            cur = pts[k++];
        } else if (t == 2 || t == 3) {
            if (HitSegment(ctx, HitProject(ctx, cur), HitProject(ctx, pts[k]))) return true;
            cur = pts[k++];
        } else if ((t == 4 || t == 5) && k + 3 <= n) {
            // The curve starts at the current point, so just three more are read. Eleven samples
            // follow, joined by straight pieces; s = 0 lands on the start again and gives a piece
            // of no length.
            const _VECTORPOINT seg[4] = {cur, pts[k], pts[k + 1], pts[k + 2]};
            POINT prev = HitProject(ctx, cur);
            for (int s = 0; s <= 10; ++s) {
                const POINT e = HitProject(ctx, BezierAt(seg, s / 10.0));
                if (HitSegment(ctx, prev, e)) return true;
                prev = e;
            }
            cur = pts[k + 2];
            k += 3;
        } else {
            // Reached by an unknown type or by a curve with fewer than three points left. The
            // current point stays put, but k must still advance or the loop would not end.
            ++k;
        }
    }
    return false;
}

// A cheap test against the projected bounds, widened by the tolerance, comes before the type's own
// exact test. The corners are sorted because projection may swap left with right or top with
// bottom.
bool HitObject(HitContext *ctx, StoredObject *rec, int outlinePass) {
    const POINT a = HitProject(ctx, rec->c.BoundsMin), b = HitProject(ctx, rec->c.BoundsMax);
    int64_t l = a.x < b.x ? a.x : b.x, r = a.x < b.x ? b.x : a.x;
    int64_t t = a.y < b.y ? a.y : b.y, bt = a.y < b.y ? b.y : a.y;
    // InRect holds no point when two edges are equal. A vertical line at x = 5 with tolerance 0
    // becomes 5 to 6 and can still be hit.
    if (l == r) ++r;
    if (t == bt) ++bt;
    const int64_t d = ctx->distance;
    if (!InRect(l - d, t - d, r + d, bt + d, ctx->pt)) return false;
    const Methods *m = MethodsFor(TypeOfStored(rec));
    return m && m->hit(ctx, rec, outlinePass) != 0;
}

namespace {

// ---- the straight-edged types and rasters -----------------------------------

bool Corners(_VECTORHANDLE *h, const int32_t *idx, _VECTORPOINT *c) {
    // The two stored vertices are opposite corners. The results run around the shape, so
    // neighbours in c form its edges, as HitEdges and HitPolygon need.
    const _VECTORPOINT *a = VertexAt(h, idx[0]), *b = VertexAt(h, idx[1]);
    if (!a || !b) return false;
    c[0] = {a->x, a->y, a->z, 0};
    c[1] = {a->x, b->y, a->z, 0};
    c[2] = {b->x, b->y, b->z, 0};
    c[3] = {b->x, a->y, b->z, 0};
    return true;
}

bool HitEdges(HitContext *ctx, const POINT *w, int n, bool closed) {
    for (int k = 0; k + 1 < n; ++k)
        if (HitSegment(ctx, w[k], w[k + 1])) return true;
    return closed && n > 1 && HitSegment(ctx, w[n - 1], w[0]);
}

int HitCorners(HitContext *ctx, const int32_t *idx, int outlinePass) {
    _VECTORPOINT c[4];
    if (!Corners(ctx->h, idx, c)) return 0;
    POINT w[4];
    for (int k = 0; k < 4; ++k) w[k] = HitProject(ctx, c[k]);
    if (outlinePass) return HitEdges(ctx, w, 4, true);
    return (ctx->flags & VECTOR_HITTEST_CLOSEDFIGURES) && HitPolygon(ctx, w, 4, ALTERNATE);
}

// Rectangles and rasters keep two vertices and are expanded to four corners; the other types list
// their vertices through the method table. A vertex that can't be read makes the whole object a
// miss.
int HitStraight(HitContext *ctx, StoredObject *rec, int outlinePass) {
    _VECTORHANDLE *h = ctx->h;
    const int type = TypeOfStored(rec);
    if (type == VECTOR_RECTANGLE) return HitCorners(ctx, rec->rect.VertexIndex, outlinePass);
    if (type == VECTOR_RASTER) return HitCorners(ctx, rec->raster.VertexIndex, outlinePass);
    int32_t n, buf[2];
    const int32_t *idx;
    MethodsFor(type)->vertices(h, rec, &n, buf, &idx);
    std::vector<_VECTORPOINT> pts(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        if (ReadVertex(h, idx[k], &pts[static_cast<size_t>(k)]) != YX_OK) return 0;
    // Passed on unprojected, because HitPath evaluates curves in drawing space and projects the
    // samples itself.
    if (type == VECTOR_POLYDRAW) return HitPath(ctx, pts.data(), rec->polydraw.PointType, n, outlinePass);
    if (n == 0) return 0;
    std::vector<POINT> w(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) w[static_cast<size_t>(k)] = HitProject(ctx, pts[static_cast<size_t>(k)]);
    if (type == VECTOR_POLYGON) {
        if (outlinePass) return HitEdges(ctx, w.data(), n, true);
        return (ctx->flags & VECTOR_HITTEST_CLOSEDFIGURES) &&
               HitPolygon(ctx, w.data(), n, rec->polygon.PolyFillMode == WINDING ? WINDING : ALTERNATE);
    }
    // What is left has no inside, so it can be hit in the outline pass alone. A lone vertex is
    // then tested as a segment from itself to itself, which makes the target a disc with the
    // tolerance as radius.
    if (!outlinePass) return 0;
    if (type == VECTOR_VERTEX) return HitSegment(ctx, w[0], w[0]);
    return HitEdges(ctx, w.data(), n, false);
}

// Tests the group's objects with the clone's transform folded into the context matrix. The depth
// limit stops groups that contain clones of each other from recursing forever.
int HitClone(HitContext *ctx, StoredObject *rec, int outlinePass) {
    if (ctx->depth >= kMaxCloneDepth) return 0;
    Transform ct;
    if (CloneTransform(ctx->h, rec, &ct) != YX_OK) return 0;
    double saved[16];
    // The copy serves twice: as an operand while the product is written over ctx->matrix, and to
    // restore the matrix at the end. Without that restore, objects tested later would be projected
    // through this clone.
    std::memcpy(saved, ctx->matrix, sizeof saved);
    Y_VecMatrixMultiply(ctx->matrix, saved, ct.Matrix);
    ++ctx->depth;
    bool hit = false;
    const int32_t g = rec->clone.GroupIndex;
    for (int32_t i = 0; !hit; ++i) {
        OwnerRecord *o = GroupAt(ctx->h, g);
        if (!o || i >= o->Objects.nCount) break;
        StoredObject *r = ObjectAt(o, i);
        if (r) hit = HitObject(ctx, r, outlinePass);
    }
    --ctx->depth;
    std::memcpy(ctx->matrix, saved, sizeof saved);
    return hit ? 1 : 0;
}

} // namespace

void RegisterHitMethods(Methods *table) {
    for (int t : {VECTOR_VERTEX, VECTOR_LINE, VECTOR_RECTANGLE, VECTOR_POLYLINE, VECTOR_POLYBEZIER, VECTOR_POLYGON,
                  VECTOR_POLYDRAW, VECTOR_RASTER})
        table[t].hit = HitStraight;
    table[VECTOR_CLONE].hit = HitClone;
}

} // namespace yx::vec

using namespace yx::vec;

// Layers are searched from the highest slot down. In each visible layer all outlines are tried
// before any fill, so a line in slot 9 wins over a filled polygon in slot 2 around the same point.
// A hit inside a clone reports the clone, not the group's object.
YX_API int Y_VecHitTest(_VECTORHANDLE *pVector, const POINT *pPoint, _VECTOROBJECT *pObject) try {
    if (!pVector || !pPoint || !pObject) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    HitContext ctx{};
    ctx.h = h;
    Transform view;
    DrawingTransform(h, &view);
    std::memcpy(ctx.matrix, view.Matrix, sizeof ctx.matrix);
    BuildProjection(h, &ctx.proj);
    ctx.pt = *pPoint;
    ctx.distance = h->HitTest.nDistance;
    ctx.flags = h->HitTest.dwFlags;
    for (int32_t l = h->Layers.nCount - 1; l >= 0; --l) {
        OwnerRecord *layer = LayerAt(h, l);
        if (!layer || !layer->bVisible) continue;
        for (int pass = 1; pass >= 0; --pass) {
            for (int32_t i = 0;; ++i) {
                layer = LayerAt(h, l);
                if (!layer || i >= layer->Objects.nCount) break;
                StoredObject *r = ObjectAt(layer, i);
                if (!r) continue;
                const uint32_t f = r->c.Head.dwFlags;
                if (f & (VECTOR_OBJECT_HIDDEN | VECTOR_OBJECT_EXCLUDED)) continue;
                if ((f & VECTOR_OBJECT_SELECTED) && (ctx.flags & VECTOR_HITTEST_IGNORESELECTED)) continue;
                if (HitObject(&ctx, r, pass)) {
                    *pObject = RefOf(r);
                    return YX_OK;
                }
            }
        }
    }
    return YX_ERR_VEC_OBJECT_NOT_FOUND;
} YX_CATCH(-1)

YX_API int Y_VecEnumVertices(_VECTORHANDLE *pVector, int (*pfnCallback)(_VECTORHANDLE *, _VECTORPOINT *, void *),
                             void *pUserData, uint32_t dwFlags) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    // a clone descends into its group's objects
    auto visit = [&](auto &self, StoredObject *rec, int depth) -> int {
        if (TypeOfStored(rec) == VECTOR_CLONE) {
            // Reaching the limit ends this branch quietly; the enumeration goes on with the next
            // object.
            if (depth >= kMaxCloneDepth) return YX_OK;
            const int32_t g = rec->clone.GroupIndex;
            for (int32_t i = 0;; ++i) {
                OwnerRecord *o = GroupAt(h, g);
                if (!o || i >= o->Objects.nCount) break;
                StoredObject *r = ObjectAt(o, i);
                if (!r || (r->c.Head.dwFlags & VECTOR_OBJECT_EXCLUDED)) continue;
                const int s = self(self, r, depth + 1);
                if (s != YX_OK) return s;
            }
            return YX_OK;
        }
        int32_t n, buf[2];
        const int32_t *idx;
        MethodsFor(TypeOfStored(rec))->vertices(h, rec, &n, buf, &idx);
        std::vector<int32_t> list(idx, idx + n); // the callback may change the drawing
        // Each index is read afresh, so one that the callback has made unreadable ends the
        // enumeration with an error. The callback gets a copy without the reference count. No
        // clone transform is applied: a group's vertices come in the group's own coordinates,
        // again for each clone reached.
        for (int32_t k : list) {
            _VECTORPOINT v;
            if (ReadVertex(h, k, &v) != YX_OK) return YX_ERR_VEC_VERTEX;
            v.nRefCount = 0;
            const int s = pfnCallback(h, &v, pUserData);
            if (s != YX_OK) return s;
        }
        return YX_OK;
    };
    return WalkObjects(h, dwFlags, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        // An object that can no longer be found, for example because the callback deleted it, is
        // passed over rather than reported as an error.
        if (FindObject(h, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        return visit(visit, rec, 0);
    });
} YX_CATCH(-1)
