// Straight-edged objects: vertices, lines, rectangles, polylines,
// polybeziers, polygons and poly-draw paths, under every per-type
// operation of the object store.
#include "veckernel_internal.h"

#include <cstdlib>
#include <vector>

namespace yx::vec {

int PolyDrawTypesCheck(const uint8_t *types, int32_t count); // records.cpp

namespace {

// ---- what a type keeps ---------------------------------------------------

bool IsPoly(int t) { return t == VECTOR_POLYLINE || t == VECTOR_POLYBEZIER || t == VECTOR_POLYGON || t == VECTOR_POLYDRAW; }
// Must agree with BrushIndexOf: Get and Set use that pointer without a null test wherever this
// returns true.
bool HasBrush(int t) { return t == VECTOR_RECTANGLE || t == VECTOR_POLYGON || t == VECTOR_POLYDRAW; }
// Valid only for types that fail IsPoly, which are the vertex, the line and the rectangle.
int FixedCount(int t) { return t == VECTOR_VERTEX ? 1 : 2; }

// The default case serves polylines and polybeziers, which share one record layout.
int32_t *PenIndexOf(StoredObject *r) {
    switch (TypeOfStored(r)) {
    case VECTOR_VERTEX: return &r->vertex.PenIndex;
    case VECTOR_LINE: return &r->line.PenIndex;
    case VECTOR_RECTANGLE: return &r->rect.PenIndex;
    case VECTOR_POLYGON: return &r->polygon.PenIndex;
    case VECTOR_POLYDRAW: return &r->polydraw.PenIndex;
    default: return &r->poly.PenIndex;
    }
}

int32_t *BrushIndexOf(StoredObject *r) {
    switch (TypeOfStored(r)) {
    case VECTOR_RECTANGLE: return &r->rect.BrushIndex;
    case VECTOR_POLYGON: return &r->polygon.BrushIndex;
    case VECTOR_POLYDRAW: return &r->polydraw.BrushIndex;
    default: return nullptr;
    }
}

// The stored vertex index list (fixed types in place, poly types owned).
int32_t *IndexList(StoredObject *r, int32_t *count) {
    switch (TypeOfStored(r)) {
    case VECTOR_VERTEX: *count = 1; return &r->vertex.VertexIndex;
    case VECTOR_LINE: *count = 2; return r->line.VertexIndex;
    case VECTOR_RECTANGLE: *count = 2; return r->rect.VertexIndex;
    case VECTOR_POLYGON: *count = r->polygon.PointCount; return r->polygon.VertexIndex;
    case VECTOR_POLYDRAW: *count = r->polydraw.PointCount; return r->polydraw.VertexIndex;
    default: *count = r->poly.PointCount; return r->poly.VertexIndex;
    }
}

// For poly types only, since the default case would write the polyline fields over a fixed record.
// It does not free the previous list; the caller does that first.
void SetIndexList(StoredObject *r, int32_t *list, int32_t count) {
    switch (TypeOfStored(r)) {
    case VECTOR_POLYGON: r->polygon.VertexIndex = list; r->polygon.PointCount = count; break;
    case VECTOR_POLYDRAW: r->polydraw.VertexIndex = list; r->polydraw.PointCount = count; break;
    default: r->poly.VertexIndex = list; r->poly.PointCount = count; break;
    }
}

// The descriptor's points, count, pen and brush.
struct DescView {
    const _VECTORPOINT *points;
    int32_t count;
    const _VECTORPEN *pen;
    const _VECTORBRUSH *brush;
    const uint8_t *types;
    int32_t fill;
};

DescView ViewOf(int type, const void *desc) {
    DescView v{};
    switch (type) {
    case VECTOR_VERTEX: {
        auto *d = static_cast<const _VECTORVERTEX *>(desc);
        v = {&d->Point, 1, &d->Pen, nullptr, nullptr, 0};
        break;
    }
    case VECTOR_LINE: {
        auto *d = static_cast<const _VECTORLINE *>(desc);
        v = {d->Point, 2, &d->Pen, nullptr, nullptr, 0};
        break;
    }
    case VECTOR_RECTANGLE: {
        auto *d = static_cast<const _VECTORRECTANGLE *>(desc);
        v = {d->Point, 2, &d->Pen, &d->Brush, nullptr, 0};
        break;
    }
    case VECTOR_POLYGON: {
        auto *d = static_cast<const _VECTORCURVECLOSED *>(desc);
        v = {d->Point, d->PointCount, &d->Pen, &d->Brush, nullptr, d->PolyFillMode};
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *d = static_cast<const _VECTORPOLYDRAW *>(desc);
        v = {d->Point, d->PointCount, &d->Pen, &d->Brush, d->PointType, 0};
        break;
    }
    default: {
        auto *d = static_cast<const _VECTORCURVEOPENED *>(desc);
        v = {d->Point, d->PointCount, &d->Pen, nullptr, nullptr, 0};
        break;
    }
    }
    return v;
}

// Fixed types are copied to the caller's buffer, which needs room for two indices; poly types hand
// out their own list. The caller must not free the result, and for poly types must not use it
// after the record's list is replaced.
int Vertices(_VECTORHANDLE *, StoredObject *rec, int32_t *count, int32_t *inlineBuf, const int32_t **indices) {
    int32_t n;
    int32_t *list = IndexList(rec, &n);
    if (!IsPoly(TypeOfStored(rec))) {
        std::memcpy(inlineBuf, list, static_cast<size_t>(n) * 4);
        list = inlineBuf;
    }
    *count = n;
    *indices = list;
    return YX_OK;
}

// Works from the pool's current coordinates, so it must run after the vertices have moved, not
// before.
int Bounds(_VECTORHANDLE *h, StoredObject *rec) {
    int32_t n, buf[2];
    const int32_t *idx;
    Vertices(h, rec, &n, buf, &idx);
    return BoundsFromVertices(h, rec, idx, n);
}

// Gives back what a record references and owns.
int Release(_VECTORHANDLE *h, StoredObject *rec) {
    int32_t n, buf[2];
    const int32_t *idx;
    Vertices(h, rec, &n, buf, &idx);
    // For poly types idx is the record's own list, so the vertices have to be released before that
    // list is freed below.
    int status = ReleaseVertices(h, idx, n);
    const int p = ReleasePen(h, *PenIndexOf(rec));
    if (status == YX_OK) status = p;
    if (int32_t *b = BrushIndexOf(rec)) {
        const int r = ReleaseBrush(h, *b);
        if (status == YX_OK) status = r;
    }
    if (IsPoly(TypeOfStored(rec))) {
        // The list and its count are cleared together, so the record does not claim points it no
        // longer has.
        std::free(IndexList(rec, &n));
        SetIndexList(rec, nullptr, 0);
    }
    if (TypeOfStored(rec) == VECTOR_POLYDRAW) {
        std::free(rec->polydraw.PointType);
        rec->polydraw.PointType = nullptr;
    }
    return status;
}

// Acquires vertices, pen and brush, then fills the record and hands it to PutRecord. On success
// the record owns the index list and the type bytes; on failure everything acquired so far is
// given back here.
template <int T> int Store(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const DescView v = ViewOf(T, desc);
    StoredObject rec;
    std::memset(&rec, 0, sizeof rec);
    SetHeadFromDesc(rec, desc, T, owner);
    int32_t *list = nullptr, inlineIdx[2];
    // A fixed type takes its count from the type, not from the descriptor. An empty poly object
    // gets no list, only a null pointer and a count of zero.
    int32_t n = IsPoly(T) ? v.count : FixedCount(T);
    if (IsPoly(T) && n > 0) {
        list = static_cast<int32_t *>(std::malloc(static_cast<size_t>(n) * 4));
        if (!list) return YX_ERR_NO_MEMORY;
    }
    int32_t *idx = IsPoly(T) ? list : inlineIdx;
    int status = AcquireVertices(h, v.points, n, idx);
    if (status != YX_OK) {
        // Only the list is freed here, so AcquireVertices must not leave references behind when it
        // fails.
        std::free(list);
        return status;
    }
    // The failure branch passes these on even while they are still -1, so both release calls have
    // to accept that value.
    int32_t pen = -1, brush = -1;
    uint8_t *types = nullptr;
    status = AcquirePen(h, v.pen, &pen);
    if (status == YX_OK && HasBrush(T)) status = AcquireBrush(h, v.brush, &brush);
    if (status == YX_OK && T == VECTOR_POLYDRAW && n > 0) {
        types = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
        // The record gets its own copy of the type bytes, because the descriptor's array stays
        // with the caller.
        if (types) std::memcpy(types, v.types, static_cast<size_t>(n));
        else status = YX_ERR_NO_MEMORY;
    }
    if (status == YX_OK) {
        switch (T) {
        case VECTOR_VERTEX: rec.vertex.VertexIndex = idx[0]; rec.vertex.PenIndex = pen; break;
        // Eight bytes are the two 32-bit indices of a line; the rectangle below is the same.
        case VECTOR_LINE: std::memcpy(rec.line.VertexIndex, idx, 8); rec.line.PenIndex = pen; break;
        case VECTOR_RECTANGLE:
            std::memcpy(rec.rect.VertexIndex, idx, 8);
            rec.rect.PenIndex = pen;
            rec.rect.BrushIndex = brush;
            break;
        case VECTOR_POLYGON:
            rec.polygon.VertexIndex = list;
            rec.polygon.PointCount = n;
            rec.polygon.PenIndex = pen;
            rec.polygon.BrushIndex = brush;
            rec.polygon.PolyFillMode = v.fill;
            break;
        case VECTOR_POLYDRAW:
            rec.polydraw.VertexIndex = list;
            rec.polydraw.PointCount = n;
            rec.polydraw.PointType = types;
            rec.polydraw.PenIndex = pen;
            rec.polydraw.BrushIndex = brush;
            break;
        default:
            rec.poly.VertexIndex = list;
            rec.poly.PointCount = n;
            rec.poly.PenIndex = pen;
            break;
        }
        status = BoundsFromVertices(h, &rec, idx, n);
    }
    if (status == YX_OK) status = PutRecord(h, owner, rec, ref, slot);
    if (status != YX_OK) {
        ReleaseVertices(h, idx, n);
        ReleasePen(h, pen);
        ReleaseBrush(h, brush);
        std::free(list);
        std::free(types);
    }
    return status;
}

// Collects everything in local variables and writes to the descriptor only after each read has
// succeeded, so a failure leaves it untouched. The point and type arrays are new allocations that
// pass to the caller; Explode gives them back through Y_VecFreeObject.
template <int T> int Get(_VECTORHANDLE *h, StoredObject *rec, void *desc) {
    int32_t n;
    const int32_t *idx = IndexList(rec, &n);
    _VECTORPOINT *pts = nullptr, fixed[2];
    uint8_t *types = nullptr;
    if (IsPoly(T) && n > 0) {
        pts = static_cast<_VECTORPOINT *>(std::malloc(static_cast<size_t>(n) * sizeof(_VECTORPOINT)));
        if (!pts) return YX_ERR_NO_MEMORY;
    }
    _VECTORPOINT *out = IsPoly(T) ? pts : fixed;
    int status = YX_OK;
    for (int32_t k = 0; status == YX_OK && k < n; ++k) status = ReadVertex(h, idx[k], &out[k]);
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    if (status == YX_OK) status = ReadPen(h, *PenIndexOf(rec), &pen);
    if (status == YX_OK && HasBrush(T)) status = ReadBrush(h, *BrushIndexOf(rec), &brush);
    if (status == YX_OK && T == VECTOR_POLYDRAW && n > 0) {
        types = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
        if (types) std::memcpy(types, rec->polydraw.PointType, static_cast<size_t>(n));
        else status = YX_ERR_NO_MEMORY;
    }
    if (status != YX_OK) {
        std::free(pts);
        std::free(types);
        return status;
    }
    switch (T) {
    case VECTOR_VERTEX: {
        auto *d = static_cast<_VECTORVERTEX *>(desc);
        d->Point = fixed[0];
        d->Pen = pen;
        break;
    }
    case VECTOR_LINE: {
        auto *d = static_cast<_VECTORLINE *>(desc);
        std::memcpy(d->Point, fixed, sizeof d->Point);
        d->Pen = pen;
        break;
    }
    case VECTOR_RECTANGLE: {
        auto *d = static_cast<_VECTORRECTANGLE *>(desc);
        std::memcpy(d->Point, fixed, sizeof d->Point);
        d->Pen = pen;
        d->Brush = brush;
        break;
    }
    case VECTOR_POLYGON: {
        auto *d = static_cast<_VECTORCURVECLOSED *>(desc);
        d->Point = pts;
        d->PointCount = n;
        d->Pen = pen;
        d->Brush = brush;
        d->PolyFillMode = rec->polygon.PolyFillMode;
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *d = static_cast<_VECTORPOLYDRAW *>(desc);
        d->Point = pts;
        d->PointCount = n;
        d->PointType = types;
        d->Pen = pen;
        d->Brush = brush;
        break;
    }
    default: {
        auto *d = static_cast<_VECTORCURVEOPENED *>(desc);
        d->Point = pts;
        d->PointCount = n;
        d->Pen = pen;
        break;
    }
    }
    return YX_OK;
}

// Compares coordinates exactly and ignores reference counts. A vertex missing from the pool counts
// as a difference, so Set then acquires fresh ones.
bool SamePoints(_VECTORHANDLE *h, const int32_t *idx, const _VECTORPOINT *pts, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        const _VECTORPOINT *v = VertexAt(h, idx[k]);
        if (!v || v->x != pts[k].x || v->y != pts[k].y || v->z != pts[k].z) return false;
    }
    return true;
}

// Replaces vertices only when the count or a coordinate changed. A fixed type keeps its count, so
// only poly types can grow, shrink or become empty.
template <int T> int Set(_VECTORHANDLE *h, StoredObject *rec, const void *desc) {
    const DescView v = ViewOf(T, desc);
    if (IsPoly(T)) {
        // the stored arrays follow the descriptor; malformed poly data is refused
        const int ok = Y_VecIsObjectValidForAdding(T, desc);
        if (ok != YX_OK) return ok;
    }
    int32_t n;
    int32_t *idx = IndexList(rec, &n);
    const int32_t newCount = IsPoly(T) ? v.count : n;
    if (newCount != n || !SamePoints(h, idx, v.points, n)) {
        int32_t fresh[2];
        // Fixed types use the small local array and poly types a heap array, which is why the
        // error path frees list only when it is not fresh.
        int32_t *list = fresh;
        if (IsPoly(T)) {
            list = newCount > 0 ? static_cast<int32_t *>(std::malloc(static_cast<size_t>(newCount) * 4)) : nullptr;
            if (newCount > 0 && !list) return YX_ERR_NO_MEMORY;
        }
        const int r = AcquireVertices(h, v.points, newCount, list);
        if (r != YX_OK) {
            if (list != fresh) std::free(list);
            return r;
        }
        // The old vertices go only after the new ones are held, so a failed acquire leaves the
        // record as it was, and a point common to both lists stays referenced throughout.
        ReleaseVertices(h, idx, n);
        if (IsPoly(T)) {
            std::free(idx);
            SetIndexList(rec, list, newCount);
        } else {
            std::memcpy(idx, fresh, static_cast<size_t>(n) * 4);
        }
    }
    if (T == VECTOR_POLYDRAW) {
        uint8_t *types = rec->polydraw.PointType;
        // Here n is still the old count, even though the index list may already be the new one;
        // the comparison depends on that to resize the type array.
        if (newCount != n || !types) {
            uint8_t *t = newCount > 0 ? static_cast<uint8_t *>(std::malloc(static_cast<size_t>(newCount))) : nullptr;
            if (newCount > 0 && !t) return YX_ERR_NO_MEMORY;
            std::free(types);
            rec->polydraw.PointType = types = t;
        }
        // Copied even when the points are unchanged, because the types can change on their own.
        if (newCount > 0) std::memcpy(types, v.types, static_cast<size_t>(newCount));
    }
    if (T == VECTOR_POLYGON) rec->polygon.PolyFillMode = v.fill;
    int status = ReplacePen(h, PenIndexOf(rec), v.pen);
    if (status == YX_OK && HasBrush(T)) status = ReplaceBrush(h, BrushIndexOf(rec), v.brush);
    // Runs even after a pen or brush failure so that the bounds match the new vertices; the
    // earlier status still wins.
    const int b = Bounds(h, rec);
    return status == YX_OK ? b : status;
}

// ---- explosion -----------------------------------------------------------

_VECTORLINE LinePiece(const _VECTOROBJECT &head, const _VECTORPEN &pen, const _VECTORPOINT &a, const _VECTORPOINT &b) {
    _VECTORLINE l;
    std::memset(&l, 0, sizeof l);
    l.Object = head;
    l.Object.nSize = 108;
    l.Object.nType = VECTOR_LINE;
    l.Point[0] = a;
    l.Point[1] = b;
    l.Point[0].nRefCount = l.Point[1].nRefCount = 0;
    l.Pen = pen;
    return l;
}

// Evaluates the cubic with Bernstein weights; at u = 0.5 they are 1/8, 3/8, 3/8 and 1/8. The z
// value comes from the first point alone, so a curve is treated as flat.
_VECTORPOINT Bezier(const _VECTORPOINT *p, double u) {
    const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u), d = u * u * u;
    _VECTORPOINT r{};
    r.x = a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x;
    r.y = a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y;
    r.z = p[0].z;
    return r;
}

// Adds pieces to the exploded object's owner; on a failure the pieces made
// so far are queued for deletion.
struct Exploder {
    _VECTORHANDLE *h;
    _VECTOROBJECT owner; // the exploded object
    _VECTORPEN pen;
    std::vector<_VECTOROBJECT> made;
    bool skipped = false;
    int status = YX_OK;

    // After a failure it refuses further pieces, which ends the callers' loops. A skipped piece is
    // not a failure: it is remembered for the final status and the loop goes on.
    bool Add(int type, void *desc) {
        if (status != YX_OK) return false;
        _VECTOROBJECT out{};
        const int r = AddPiece(h, owner, type, desc, &out);
        if (r == YX_VEC_SKIPPED) {
            skipped = true;
        } else if (r != YX_OK) {
            status = r;
            return false;
        } else {
            made.push_back(out);
        }
        return true;
    }
    bool Line(const _VECTORPOINT &a, const _VECTORPOINT &b) {
        _VECTORLINE l = LinePiece(owner, pen, a, b);
        return Add(VECTOR_LINE, &l);
    }
    bool Segment(const _VECTORPOINT *p, bool toLines) {
        if (toLines) {
            _VECTORPOINT prev = p[0];
            // Ten additions of 0.1 give 0.9999999999999999 in double arithmetic, so the test still
            // admits the last step, which ends at p[3] to within rounding.
            for (double u = 0; u <= 1; u += 0.1) {
                const _VECTORPOINT e = Bezier(p, u);
                if (!Line(prev, e)) return false;
                prev = e;
            }
            return true;
        }
        // The four points live on the stack, so AddPiece has to be done with them by the time it
        // returns.
        _VECTORPOINT pts[4];
        std::memcpy(pts, p, sizeof pts);
        for (auto &q : pts) q.nRefCount = 0;
        _VECTORCURVEOPENED c;
        std::memset(&c, 0, sizeof c);
        c.Object = owner;
        c.Object.nSize = 60;
        c.Object.nType = VECTOR_POLYBEZIER;
        c.Point = pts;
        c.PointCount = 4;
        c.Pen = pen;
        return Add(VECTOR_POLYBEZIER, &c);
    }
    // Queues the exploded object (on success) or the pieces (on failure).
    int Finish(bool queueSelf = true) {
        if (status != YX_OK) {
            for (const auto &m : made) QueuePending(h, m, true, 0);
            return status;
        }
        if (queueSelf) {
            const int q = QueuePending(h, owner, true, 0);
            if (q != YX_OK) return q;
        }
        return skipped ? YX_VEC_SKIPPED : YX_OK;
    }
};

template <int T> int Explode(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags) {
    const bool toLines = (flags & VECTOR_FLAGS_EXPLODE_TO_LINES) != 0;
    if (T == VECTOR_LINE) return YX_OK;
    // A line has nothing simpler to become. A vertex is turned into a line only on request, one
    // that starts and ends at the same point.
    if (T == VECTOR_VERTEX && !toLines) return YX_OK;
    alignas(8) uint8_t desc[256];
    std::memset(desc, 0, sizeof desc);
    int status = Y_VecGetObject(h, ref, T, desc);
    if (status != YX_OK) return status;
    const DescView v = ViewOf(T, desc);
    // Copies the reference and the pen, so Finish can still run after the descriptor has been
    // freed.
    Exploder x{h, *ref, *v.pen, {}};
    x.owner.nSize = 32;
    // Recording a piece can throw when the vector grows. Catching it here lets the descriptor's
    // arrays be freed and the pieces made so far be queued like after any other failure.
    try {
        switch (T) {
        case VECTOR_VERTEX: x.Line(v.points[0], v.points[0]); break;
        case VECTOR_RECTANGLE: {
            const _VECTORPOINT &a = v.points[0], &b = v.points[1];
            // Goes round the rectangle from its two stored corners: (0,0) and (4,3) give (0,0),
            // (0,3), (4,3), (4,0). The modulo below closes the outline with the fourth line.
            const _VECTORPOINT c[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, a.z, 0}, {b.x, b.y, b.z, 0}, {b.x, a.y, b.z, 0}};
            for (int k = 0; k < 4 && x.Line(c[k], c[(k + 1) % 4]); ++k) {
            }
            break;
        }
        case VECTOR_POLYLINE:
            for (int32_t k = 0; k + 1 < v.count && x.Line(v.points[k], v.points[k + 1]); ++k) {
            }
            break;
        case VECTOR_POLYGON:
            // The modulo joins the last point to the first, so three points give three lines. An
            // empty polygon never reaches it, as the loop does not start.
            for (int32_t k = 0; k < v.count && x.Line(v.points[k], v.points[(k + 1) % v.count]); ++k) {
            }
            break;
        case VECTOR_POLYBEZIER:
            // Neighbouring segments share an end point, so seven points give two segments, 0 to 3
            // and 3 to 6. Points left over at the end are ignored.
            for (int32_t k = 3; k < v.count && x.Segment(&v.points[k - 3], toLines); k += 3) {
            }
            break;
        case VECTOR_POLYDRAW: {
            _VECTORPOINT cur{};
            for (int32_t k = 0; k < v.count && x.status == YX_OK;) {
                const uint8_t t = v.types[k];
                // Types 6 and 7 move, 2 and 3 draw a line, 4 and 5 start a cubic of three points.
                // The two values of a pair are handled alike. Each branch advances k, so the loop
                // ends even on values it does not know.
                if (t == 6 || t == 7) {
                    cur = v.points[k++];
                } else if (t == 2 || t == 3) {
                    x.Line(cur, v.points[k]);
                    cur = v.points[k++];
                } else if ((t == 4 || t == 5) && k + 3 <= v.count) {
                    const _VECTORPOINT seg[4] = {cur, v.points[k], v.points[k + 1], v.points[k + 2]};
                    x.Segment(seg, false);
                    cur = v.points[k + 2];
                    k += 3;
                } else {
                    ++k;
                }
            }
            break;
        }
        default: break;
        }
    } catch (...) {
        if (x.status == YX_OK) x.status = YX_ERR_NO_MEMORY;
    }
    Y_VecFreeObject(T, desc);
    const bool produced = !x.made.empty() || x.skipped;
    // A poly-draw that yields no piece, for example one made of moves only, is kept instead of
    // being queued for deletion. The other types are queued regardless.
    return x.Finish(T != VECTOR_POLYDRAW || produced);
}

// ---- transformation ---------------------------------------------------------

void TransformBox(StoredObject *rec, const double *m) {
    _VECTORPOINT a = rec->c.BoundsMin, b = rec->c.BoundsMax;
    TransformPoint(m, &a);
    TransformPoint(m, &b);
    Y_VecPointMin(&rec->c.BoundsMin, &a, &b);
    Y_VecPointMax(&rec->c.BoundsMax, &a, &b);
    rec->c.BoundsMin.nRefCount = rec->c.BoundsMax.nRefCount = 0;
    rec->c.Center[0] = (rec->c.BoundsMin.x + rec->c.BoundsMax.x) / 2;
    rec->c.Center[1] = (rec->c.BoundsMin.y + rec->c.BoundsMax.y) / 2;
    rec->c.Center[2] = (rec->c.BoundsMin.z + rec->c.BoundsMax.z) / 2;
}

// Changes the pool entries in place and reports each old position through VertexMoved. An index
// without a vertex is passed over.
void MoveVertices(_VECTORHANDLE *h, StoredObject *rec, const double *m) {
    int32_t n, buf[2];
    const int32_t *idx;
    Vertices(h, rec, &n, buf, &idx);
    for (int32_t k = 0; k < n; ++k) {
        _VECTORPOINT *v = VertexAt(h, idx[k]);
        if (!v) continue;
        const _VECTORPOINT before = *v;
        TransformPoint(m, v);
        VertexMoved(h, idx[k], before);
    }
}

// A rectangle that a rotation would distort becomes a polygon in its slot.
int RectangleToPolygon(_VECTORHANDLE *h, const _VECTOROBJECT &ref, const double *m, int moved) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, &ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    _VECTORPOINT a, b;
    // Reads the corners from the pool, so they are already transformed if the caller has moved the
    // vertices, and still in the old place if not.
    status = ReadVertex(h, rec->rect.VertexIndex[0], &a);
    if (status == YX_OK) status = ReadVertex(h, rec->rect.VertexIndex[1], &b);
    _VECTORCURVECLOSED poly;
    std::memset(&poly, 0, sizeof poly);
    if (status == YX_OK) status = ReadPen(h, rec->rect.PenIndex, &poly.Pen);
    if (status == YX_OK) status = ReadBrush(h, rec->rect.BrushIndex, &poly.Brush);
    if (status != YX_OK) return status;
    _VECTORPOINT corners[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, b.z, 0}, {b.x, b.y, b.z, 0}, {b.x, a.y, a.z, 0}};
    poly.Object = rec->c.Head;
    poly.Object.nSize = 80;
    poly.Object.nType = VECTOR_POLYGON;
    poly.Point = corners;
    poly.PointCount = 4;
    poly.PolyFillMode = 2;
    // The store below writes to the same slot, so the old record is copied first and its
    // references are released from the copy. Releasing last also keeps the pen, brush and corners
    // that both objects use in the pool.
    StoredObject old = *rec;
    status = MethodsFor(VECTOR_POLYGON)->store(h, owner, &poly, nullptr, ref.nIndex);
    if (status != YX_OK) return status;
    Release(h, &old);
    // The record is looked up again because the store has replaced what the slot held.
    if (!moved && FindObject(h, &ref, false, &owner, &rec) == YX_OK) {
        // the vertices move later; the box goes with them now
        TransformBox(rec, m);
    }
    return YX_OK;
}

// With moveVertices set, the vertices move first and the bounds are computed from them. Without it
// the pool is left alone and only the box is transformed, for a caller that moves the vertices
// itself.
template <int T> int TransformObject(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int moveVertices) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    if (moveVertices) MoveVertices(h, rec, t->Matrix);
    if (T == VECTOR_RECTANGLE && !RotationSimple(t->Rotation, true))
        return RectangleToPolygon(h, RefOf(rec), t->Matrix, moveVertices);
    if (moveVertices) return Bounds(h, rec);
    TransformBox(rec, t->Matrix);
    return YX_OK;
}

// Sets the entries these types share or specialise; hit and raw are left as the table already
// holds them.
template <int T> void Register(Methods *table) {
    Methods &m = table[T];
    m.vertices = Vertices;
    m.store = Store<T>;
    m.bounds = Bounds;
    m.get = Get<T>;
    m.set = Set<T>;
    m.explode = Explode<T>;
    m.transform = TransformObject<T>;
    m.release = Release;
}

} // namespace

// Explodes a path that its caller supplies, as the curved types do. Unlike the poly-draw case in
// Explode, it breaks curves into lines and queues the object even if no piece was made. The arrays
// stay with the caller.
int ExplodePathToLines(_VECTORHANDLE *h, const _VECTOROBJECT &ref, const _VECTORPEN &pen, const _VECTORPOINT *pts,
                       const uint8_t *types, int32_t n) {
    Exploder x{h, ref, pen, {}};
    x.owner.nSize = 32;
    try {
        // Starting at the first point gives a path that does not open with a move a defined
        // beginning; an empty path skips the loop.
        _VECTORPOINT cur = n > 0 ? pts[0] : _VECTORPOINT{};
        for (int32_t k = 0; k < n && x.status == YX_OK;) {
            const uint8_t t = types[k];
            if (t == 6 || t == 7) {
                cur = pts[k++];
            } else if (t == 2 || t == 3) {
                x.Line(cur, pts[k]);
                cur = pts[k++];
            } else if ((t == 4 || t == 5) && k + 3 <= n) {
                const _VECTORPOINT seg[4] = {cur, pts[k], pts[k + 1], pts[k + 2]};
                x.Segment(seg, true);
                cur = pts[k + 2];
                k += 3;
            } else {
                ++k;
            }
        }
    } catch (...) {
        if (x.status == YX_OK) x.status = YX_ERR_NO_MEMORY;
    }
    return x.Finish(true);
}

// Puts a poly-draw into the slot of an existing object, so its index stays the same. The points
// and types may belong to the old record's own path, so that record must not be released until the
// store has finished with them.
int ConvertToPolyDraw(_VECTORHANDLE *h, const _VECTOROBJECT &ref, const _VECTORPOINT *pts, const uint8_t *types,
                      int32_t n, const _VECTORPEN &pen, const _VECTORBRUSH &brush) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, &ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    _VECTORPOLYDRAW pd;
    std::memset(&pd, 0, sizeof pd);
    pd.Object = rec->c.Head;
    pd.Object.nSize = 80;
    pd.Object.nType = VECTOR_POLYDRAW;
    pd.Point = const_cast<_VECTORPOINT *>(pts);
    pd.PointCount = n;
    pd.PointType = const_cast<uint8_t *>(types);
    pd.Pen = pen;
    pd.Brush = brush;
    const uint32_t flags = pd.Object.dwFlags;
    const bool selected = (flags & VECTOR_OBJECT_SELECTED) != 0;
    // The object is stored unselected. Its original flags, selection included, go to QueuePending
    // at the end.
    if (selected) pd.Object.dwFlags &= ~static_cast<uint32_t>(VECTOR_OBJECT_SELECTED);
    // Checked before anything is changed, so a refused path leaves the old object in place.
    status = Y_VecIsObjectValidForAdding(VECTOR_POLYDRAW, &pd);
    if (status != YX_OK) return status;
    // the points are copied into the pool before the old record goes
    std::vector<_VECTORPOINT> copy(pts, pts + n);
    for (auto &p : copy) p.nRefCount = 0;
    pd.Point = copy.data();
    alignas(8) const StoredObject old = *rec;
    status = MethodsFor(VECTOR_POLYDRAW)->store(h, owner, &pd, nullptr, ref.nIndex);
    if (status != YX_OK) return status;
    // A second, writable copy is needed because release clears pointers in the record it is given.
    // The type is taken from that copy, since the slot now holds a poly-draw.
    alignas(8) StoredObject gone = old;
    MethodsFor(TypeOfStored(&gone))->release(h, &gone);
    NoteConvertedObject(ref);
    if (selected) return QueuePending(h, RefOf(reinterpret_cast<StoredObject *>(SlotAt(owner->Objects, ref.nIndex))),
                                      false, flags);
    return YX_OK;
}

// The polygon and poly-draw entries also serve conversions: RectangleToPolygon and
// ConvertToPolyDraw reach their store functions through MethodsFor.
void RegisterLinePolyTypes(Methods *table) {
    Register<VECTOR_VERTEX>(table);
    Register<VECTOR_LINE>(table);
    Register<VECTOR_RECTANGLE>(table);
    Register<VECTOR_POLYLINE>(table);
    Register<VECTOR_POLYBEZIER>(table);
    Register<VECTOR_POLYGON>(table);
    Register<VECTOR_POLYDRAW>(table);
}

} // namespace yx::vec
