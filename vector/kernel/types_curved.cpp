// Curved objects: ellipses, circles, arcs, elliptical arcs, pies and
// chords. Each keeps its centre in the vertex pool, its parameters in the
// record and a path of cubic pieces that painting, hit testing and the
// bounds use.
#include "veckernel_internal.h"

#include <cmath>
#include <cstdlib>

namespace yx::vec {
namespace {

// Converts degrees to radians in At. The value stops after eight decimals, so 90 degrees becomes
// 1.5707961 and its cosine is about 2e-7 instead of zero; an arc's end point should not be
// compared for equality with centre plus radius.
constexpr double kDegree = 0.01745329;
// Handle length of a cubic that stands for a quarter circle, as a fraction of the radius: with
// radius 100 the control points lie about 55.23 units along the tangent from the quadrant points.
constexpr double kKappa = 0.5522847498308;

// Meant for the curved types only. RecOf and ViewOf must give a null brush pointer for exactly the
// types that fail this test.
bool HasBrush(int t) { return t != VECTOR_ARC && t != VECTOR_ELLIPTICALARC; }
// Relies on the numeric order of the type constants: ellipse and circle must stay below
// VECTOR_ARC, the other curved types must not.
bool HasAngles(int t) { return t >= VECTOR_ARC; }

// Angles are in degrees. Circular types carry their radius in both rx and ry, so ArcPoints can
// treat circular and elliptical arcs alike; types without angles leave start and sweep at zero.
struct Params {
    double rx = 0, ry = 0, start = 0, sweep = 0;
};

// A descriptor's centre, pen, brush and parameters.
struct DescView {
    _VECTORPOINT *point;
    _VECTORPEN *pen;
    _VECTORBRUSH *brush;
    Params p;
};

// The pointers lead into the caller's descriptor, so a view must not outlive it, and writing
// through them fills the descriptor, which Get and Raw rely on. The default case serves pies and
// chords through one layout, and would read an unrelated type as a pie too.
DescView ViewOf(int type, void *desc) {
    DescView v{};
    switch (type) {
    case VECTOR_ELLIPSE: {
        auto *d = static_cast<_VECTORELLIPSE *>(desc);
        v = {&d->Point, &d->Pen, &d->Brush, {d->RadiusX, d->RadiusY, 0, 0}};
        break;
    }
    case VECTOR_CIRCLE: {
        auto *d = static_cast<_VECTORCIRCLE *>(desc);
        v = {&d->Point, &d->Pen, &d->Brush, {d->Radius, d->Radius, 0, 0}};
        break;
    }
    case VECTOR_ARC: {
        auto *d = static_cast<_VECTORARC *>(desc);
        v = {&d->Point, &d->Pen, nullptr, {d->Radius, d->Radius, d->StartAngle, d->SweepAngle}};
        break;
    }
    case VECTOR_ELLIPTICALARC: {
        auto *d = static_cast<_VECTORELLIPTICALARC *>(desc);
        v = {&d->Point, &d->Pen, nullptr, {d->RadiusX, d->RadiusY, d->StartAngle, d->SweepAngle}};
        break;
    }
    default: {
        auto *d = static_cast<_VECTORPIE *>(desc);
        v = {&d->Point, &d->Pen, &d->Brush, {d->Radius, d->Radius, d->StartAngle, d->SweepAngle}};
        break;
    }
    }
    return v;
}

// Reverses the parameter part of ViewOf. Circular types keep only rx, so a caller must have put
// the radius there.
void PutDescParams(int type, void *desc, const Params &p) {
    switch (type) {
    case VECTOR_ELLIPSE: {
        auto *d = static_cast<_VECTORELLIPSE *>(desc);
        d->RadiusX = p.rx;
        d->RadiusY = p.ry;
        break;
    }
    case VECTOR_CIRCLE: static_cast<_VECTORCIRCLE *>(desc)->Radius = p.rx; break;
    case VECTOR_ARC: {
        auto *d = static_cast<_VECTORARC *>(desc);
        d->Radius = p.rx;
        d->StartAngle = p.start;
        d->SweepAngle = p.sweep;
        break;
    }
    case VECTOR_ELLIPTICALARC: {
        auto *d = static_cast<_VECTORELLIPTICALARC *>(desc);
        d->RadiusX = p.rx;
        d->RadiusY = p.ry;
        d->StartAngle = p.start;
        d->SweepAngle = p.sweep;
        break;
    }
    default: {
        auto *d = static_cast<_VECTORPIE *>(desc);
        d->Radius = p.rx;
        d->StartAngle = p.start;
        d->SweepAngle = p.sweep;
        break;
    }
    }
}

// The stored record's fields. The path pointer may sit unaligned in the
// packed record, so it is read and written as a member, never through a
// pointer to it.
struct PathField {
    // Holds the record and not the field's address, so each read or assignment looks the type up
    // again. The record must outlive this view and keep its type.
    StoredObject *r;
    operator _VECTORPOLYPOINT *() const {
        switch (TypeOfStored(r)) {
        case VECTOR_ELLIPSE: return r->ellipse.Path;
        case VECTOR_CIRCLE: return r->circle.Path;
        case VECTOR_ARC: return r->arc.Path;
        case VECTOR_ELLIPTICALARC: return r->earc.Path;
        default: return r->pie.Path;
        }
    }
    // Only swaps the pointer; freeing the previous path is the caller's job and has to come first.
    // The operator is const so that a const RecView can still change the record.
    const PathField &operator=(_VECTORPOLYPOINT *p) const {
        switch (TypeOfStored(r)) {
        case VECTOR_ELLIPSE: r->ellipse.Path = p; break;
        case VECTOR_CIRCLE: r->circle.Path = p; break;
        case VECTOR_ARC: r->arc.Path = p; break;
        case VECTOR_ELLIPTICALARC: r->earc.Path = p; break;
        default: r->pie.Path = p; break;
        }
        return *this;
    }
    // The return goes through the conversion operator above and yields the stored pointer, null
    // included.
    _VECTORPOLYPOINT *operator->() const { return *this; }
};

// The brush pointer is null for the two arc types, so callers test it before they release, read or
// replace a brush.
struct RecView {
    int32_t *vertex, *pen, *brush;
    PathField path;
};

// Chooses the record member by the stored type, so the head must be filled in before this is
// called; Store keeps to that order.
RecView RecOf(StoredObject *r) {
    switch (TypeOfStored(r)) {
    case VECTOR_ELLIPSE: return {&r->ellipse.VertexIndex, &r->ellipse.PenIndex, &r->ellipse.BrushIndex, {r}};
    case VECTOR_CIRCLE: return {&r->circle.VertexIndex, &r->circle.PenIndex, &r->circle.BrushIndex, {r}};
    case VECTOR_ARC: return {&r->arc.VertexIndex, &r->arc.PenIndex, nullptr, {r}};
    case VECTOR_ELLIPTICALARC: return {&r->earc.VertexIndex, &r->earc.PenIndex, nullptr, {r}};
    default: return {&r->pie.VertexIndex, &r->pie.PenIndex, &r->pie.BrushIndex, {r}};
    }
}

// Returns the same shape as ViewOf, circular radius doubled into ry, so that Set can compare a
// record with a descriptor field by field.
Params StoredParams(const StoredObject *r) {
    switch (TypeOfStored(r)) {
    case VECTOR_ELLIPSE: return {r->ellipse.RadiusX, r->ellipse.RadiusY, 0, 0};
    case VECTOR_CIRCLE: return {r->circle.Radius, r->circle.Radius, 0, 0};
    case VECTOR_ARC: return {r->arc.Radius, r->arc.Radius, r->arc.StartAngle, r->arc.SweepAngle};
    case VECTOR_ELLIPTICALARC: return {r->earc.RadiusX, r->earc.RadiusY, r->earc.StartAngle, r->earc.SweepAngle};
    default: return {r->pie.Radius, r->pie.Radius, r->pie.StartAngle, r->pie.SweepAngle};
    }
}

void PutStoredParams(StoredObject *r, const Params &p) {
    switch (TypeOfStored(r)) {
    case VECTOR_ELLIPSE: r->ellipse.RadiusX = p.rx; r->ellipse.RadiusY = p.ry; break;
    case VECTOR_CIRCLE: r->circle.Radius = p.rx; break;
    case VECTOR_ARC: r->arc.Radius = p.rx; r->arc.StartAngle = p.start; r->arc.SweepAngle = p.sweep; break;
    case VECTOR_ELLIPTICALARC:
        r->earc.RadiusX = p.rx;
        r->earc.RadiusY = p.ry;
        r->earc.StartAngle = p.start;
        r->earc.SweepAngle = p.sweep;
        break;
    default: r->pie.Radius = p.rx; r->pie.StartAngle = p.start; r->pie.SweepAngle = p.sweep; break;
    }
}

// Keeps the sign and keeps full turns: 450 becomes 90, -450 becomes -90, and 720 becomes 360,
// since its remainder of zero would turn a full circle into an empty arc. A sweep that is not
// finite comes out not finite, and CurvePath refuses it.
double NormaliseSweep(double w) {
    // repeated steps of 360 in constant time; 360 and -360 stay
    if (w > 360) {
        const double r = std::fmod(w, 360.0);
        return r == 0 ? 360 : r;
    }
    if (w < -360) {
        const double r = std::fmod(w, 360.0);
        return r == 0 ? -360 : r;
    }
    return w;
}

// Brings a start angle into 0 to 360: -30 becomes 330, 450 becomes 90, 720 becomes 360. For -360
// the remainder is negative zero, and adding 0.0 turns that into plain zero.
double NormaliseStart(double a) {
    if (a < 0) {
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360;
        return a + 0.0;
    }
    if (a > 360) {
        const double r = std::fmod(a, 360.0);
        return r == 0 ? 360 : r;
    }
    return a;
}

// The angle is the ellipse's parameter, not the direction seen from the centre: with rx 20 and ry
// 10, 45 degrees gives the offset (14.1, 7.1). The z value is the centre's, which keeps a path
// flat.
_VECTORPOINT At(const _VECTORPOINT &c, double rx, double ry, double deg) {
    const double a = deg * kDegree;
    return _VECTORPOINT{c.x + rx * std::cos(a), c.y + ry * std::sin(a), c.z, 0};
}

// Appends the arc from the smaller to the larger angle, at most `cap`
// points (start + sweep can round to a hair more than 90-degree steps
// cover); false on a sweep that cannot be walked (not finite).
bool ArcPoints(const _VECTORPOINT &c, const Params &p, _VECTORPOINT *out, int32_t *n, int32_t cap) {
    // The sign of the sweep only decides which end is the start angle: start 90 with sweep -90
    // gives the same points as start 0 with sweep 90.
    double a = p.start, b = p.start + p.sweep;
    if (b < a) std::swap(a, b);
    int32_t k = 0;
    // With a sweep of zero the loop does not run, and this point is the whole arc.
    out[k++] = At(c, p.rx, p.ry, a);
    // Each round adds one cubic of at most 90 degrees that begins at the previous end point. A
    // sweep of 100 gives a piece of 90 and one of 10, seven points in all.
    while (b > a && k + 3 <= cap) {
        const double d = b - a < 90 ? b - a : 90, e = a + d;
        const _VECTORPOINT P0 = At(c, p.rx, p.ry, a), P3 = At(c, p.rx, p.ry, e);
        // Two points on the true curve, at a quarter and three quarters of the piece. The cubic is
        // made to pass through them at t = 1/4 and t = 3/4.
        const _VECTORPOINT Q1 = At(c, p.rx, p.ry, a + d / 4), Q3 = At(c, p.rx, p.ry, a + 3 * d / 4);
        _VECTORPOINT C1{}, C2{};
        // Solves 64*Q1 = 27*P0 + 27*C1 + 9*C2 + P3 and 64*Q3 = P0 + 9*C1 + 27*C2 + 27*P3 for the
        // two control points. C2 has to come first because the formula for C1 uses it.
        C2.x = (24 * P0.x + 192 * Q3.x - 80 * P3.x - 64 * Q1.x) / 72;
        C2.y = (24 * P0.y + 192 * Q3.y - 80 * P3.y - 64 * Q1.y) / 72;
        C1.x = (64 * Q1.x - 27 * P0.x - P3.x - 9 * C2.x) / 27;
        C1.y = (64 * Q1.y - 27 * P0.y - P3.y - 9 * C2.y) / 27;
        C1.z = C2.z = c.z;
        out[k++] = C1;
        out[k++] = C2;
        out[k++] = P3;
        a = e;
    }
    *n = k;
    return true;
}

// One start point and three more for each begun 90 degrees: 0 gives 1, 100 gives 7, 360 gives 13.
// The result is both the allocation size and the cap for ArcPoints, so the step size must change
// in both places together.
int32_t ArcCount(const Params &p) {
    const double w = std::fabs(p.sweep);
    return 1 + 3 * static_cast<int32_t>(std::ceil(w / 90));
}

} // namespace

// Builds the path of a curved type from its centre and parameters; null
// when memory runs out or the parameters cannot be walked.
_VECTORPOLYPOINT *CurvePath(int type, const _VECTORPOINT &c, const Params &p);

_VECTORPOLYPOINT *CurvePath(int type, const _VECTORPOINT &c, const Params &p) {
    if (type == VECTOR_ELLIPSE || type == VECTOR_CIRCLE) {
        // Thirteen points are a start point and four cubics of three, the last point equal to the
        // first. The walk begins at the leftmost point. This branch does not write PointCount and
        // so depends on NewPath having set it.
        _VECTORPOLYPOINT *path = NewPath(13);
        if (!path) return nullptr;
        const double rx = p.rx, ry = p.ry, k = kKappa;
        const double xy[13][2] = {{-rx, 0},     {-rx, -k * ry}, {-k * rx, -ry}, {0, -ry}, {k * rx, -ry},
                                  {rx, -k * ry}, {rx, 0},       {rx, k * ry},   {k * rx, ry}, {0, ry},
                                  {-k * rx, ry}, {-rx, k * ry}, {-rx, 0}};
        for (int i = 0; i < 13; ++i) {
            path->Point[i] = _VECTORPOINT{c.x + xy[i][0], c.y + xy[i][1], c.z, 0};
            path->PointType[i] = VECTOR_PT_BEZIERTO;
        }
        path->PointType[0] = VECTOR_PT_MOVETO;
        path->PointType[12] = VECTOR_PT_BEZIERTO | VECTOR_PT_CLOSEFIGURE;
        return path;
    }
    // Refuses NaN and infinity, which NormaliseSweep lets through, and bounds the value that
    // ArcCount casts to an integer: 720 degrees need 25 points. The callers here report a null
    // result as YX_ERR_NO_MEMORY, whichever reason caused it.
    if (!std::isfinite(p.sweep) || !std::isfinite(p.start) || std::fabs(p.sweep) > 720) return nullptr;
    const int32_t arc = ArcCount(p);
    // A pie appends the centre and the way back to the start, a chord only the way back. A sweep
    // of 90 thus takes six points as a pie, five as a chord and four as an arc.
    const int32_t extra = type == VECTOR_PIE ? 2 : type == VECTOR_CHORD ? 1 : 0;
    _VECTORPOLYPOINT *path = NewPath(arc + extra);
    if (!path) return nullptr;
    int32_t n = 0;
    ArcPoints(c, p, path->Point, &n, arc);
    for (int32_t i = 0; i < n; ++i) path->PointType[i] = VECTOR_PT_BEZIERTO;
    path->PointType[0] = VECTOR_PT_MOVETO;
    if (extra == 0) {
        path->PointType[n - 1] |= VECTOR_PT_CLOSEFIGURE;
    } else {
        if (type == VECTOR_PIE) {
            path->Point[n] = _VECTORPOINT{c.x, c.y, c.z, 0};
            path->PointType[n++] = VECTOR_PT_LINETO;
        }
        // Repeating the first point makes the last edge a real line that ends where the figure
        // began.
        path->Point[n] = path->Point[0];
        path->PointType[n++] = VECTOR_PT_LINETO | VECTOR_PT_CLOSEFIGURE;
    }
    // Rounding can make the arc take fewer pieces than were counted, so the count comes from what
    // was written.
    path->PointCount = n;
    return path;
}

namespace {

// The index is copied into the caller's buffer and the result points there, not into the record,
// so it is good only as long as that buffer.
int Vertices(_VECTORHANDLE *, StoredObject *rec, int32_t *count, int32_t *inlineBuf, const int32_t **indices) {
    inlineBuf[0] = *RecOf(rec).vertex;
    *count = 1;
    *indices = inlineBuf;
    return YX_OK;
}

int Bounds(_VECTORHANDLE *, StoredObject *rec) {
    const _VECTORPOLYPOINT *path = static_cast<_VECTORPOLYPOINT *>(RecOf(rec).path);
    // A record without a path keeps the bounds it has, and this is not an error.
    if (!path) return YX_OK;
    return BoundsFromPoints(rec, path->Point, path->PointCount);
}

// Goes on after a failure so that the remaining references are still given back, and returns the
// first failing status. The path pointer is cleared so that the record does not keep the address
// of freed memory.
int Release(_VECTORHANDLE *h, StoredObject *rec) {
    const RecView v = RecOf(rec);
    int status = ReleaseVertices(h, v.vertex, 1);
    const int p = ReleasePen(h, *v.pen);
    if (status == YX_OK) status = p;
    if (v.brush) {
        const int b = ReleaseBrush(h, *v.brush);
        if (status == YX_OK) status = b;
    }
    FreePath(v.path);
    v.path = nullptr;
    return status;
}

// Builds the path first, when a failure leaves nothing to undo, then acquires the pool references,
// then fills the record. The sweep is normalised before both uses so that path and record agree;
// the start angle is stored as given.
template <int T> int Store(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const DescView d = ViewOf(T, const_cast<void *>(desc));
    Params p = d.p;
    if (HasAngles(T)) p.sweep = NormaliseSweep(p.sweep);
    _VECTORPOLYPOINT *path = CurvePath(T, *d.point, p);
    if (!path) return YX_ERR_NO_MEMORY;
    alignas(8) StoredObject rec;
    std::memset(&rec, 0, sizeof rec);
    SetHeadFromDesc(rec, desc, T, owner);
    const RecView v = RecOf(&rec);
    // -1 stands for an index not acquired. Arcs keep brush at -1 throughout, and the clean-up
    // below passes pen and brush on even then, so both release calls have to accept it.
    int32_t vertex = -1, pen = -1, brush = -1;
    int status = AcquireVertices(h, d.point, 1, &vertex);
    if (status == YX_OK) status = AcquirePen(h, d.pen, &pen);
    if (status == YX_OK && HasBrush(T)) status = AcquireBrush(h, d.brush, &brush);
    if (status == YX_OK) {
        *v.vertex = vertex;
        *v.pen = pen;
        if (v.brush) *v.brush = brush;
        PutStoredParams(&rec, p);
        v.path = path;
        BoundsFromPoints(&rec, path->Point, path->PointCount);
        // Once this succeeds, the stored record owns the path and holds the references; only a
        // failure gives them back below.
        status = PutRecord(h, owner, rec, ref, slot);
    }
    if (status != YX_OK) {
        if (vertex >= 0) ReleaseVertices(h, &vertex, 1);
        ReleasePen(h, pen);
        ReleaseBrush(h, brush);
        FreePath(path);
    }
    return status;
}

// Fills centre, pen, brush and parameters but not the head, which Raw therefore copies in
// beforehand.
template <int T> int Get(_VECTORHANDLE *h, StoredObject *rec, void *desc) {
    const RecView v = RecOf(rec);
    const DescView d = ViewOf(T, desc);
    int status = ReadVertex(h, *v.vertex, d.point);
    if (status == YX_OK) status = ReadPen(h, *v.pen, d.pen);
    if (status == YX_OK && v.brush && d.brush) status = ReadBrush(h, *v.brush, d.brush);
    if (status != YX_OK) return status;
    // Whatever count ReadVertex delivered belongs to the pool, so the descriptor's point leaves
    // with zero.
    d.point->nRefCount = 0;
    PutDescParams(T, desc, StoredParams(rec));
    return YX_OK;
}

// Rebuilds the path only if the centre or a parameter differs by exact comparison. The pen is
// handled whether or not the shape changed, and the bounds are recomputed even after a pen or
// brush failure, whose status is then the one returned.
template <int T> int Set(_VECTORHANDLE *h, StoredObject *rec, const void *desc) {
    const DescView d = ViewOf(T, const_cast<void *>(desc));
    const RecView v = RecOf(rec);
    bool changed = false;
    const _VECTORPOINT *cur = VertexAt(h, *v.vertex);
    if (!cur || cur->x != d.point->x || cur->y != d.point->y || cur->z != d.point->z) {
        int32_t fresh;
        // The new centre is acquired before the old one is released, so a failure leaves the
        // record with a valid index.
        const int r = AcquireVertices(h, d.point, 1, &fresh);
        if (r != YX_OK) return r;
        ReleaseVertices(h, v.vertex, 1);
        *v.vertex = fresh;
        changed = true;
    }
    Params p = StoredParams(rec), q = d.p;
    if (HasAngles(T)) q.sweep = NormaliseSweep(q.sweep);
    if (q.rx != p.rx) p.rx = q.rx, changed = true;
    if (q.ry != p.ry && (T == VECTOR_ELLIPSE || T == VECTOR_ELLIPTICALARC)) p.ry = q.ry, changed = true;
    if (HasAngles(T) && q.start != p.start) p.start = q.start, changed = true;
    if (HasAngles(T) && q.sweep != p.sweep) p.sweep = q.sweep, changed = true;
    // Only rx was compared for the circular types, so ry follows here. Without this, a circle
    // changed from radius 5 to 8 would get a path with radii 8 and 5.
    if (T == VECTOR_CIRCLE || T == VECTOR_ARC || T == VECTOR_PIE || T == VECTOR_CHORD) p.ry = p.rx;
    if (changed) {
        // The old path is freed only once the new one exists, so a failure here does not leave the
        // record without a path.
        _VECTORPOLYPOINT *path = CurvePath(T, *d.point, p);
        if (!path) return YX_ERR_NO_MEMORY;
        PutStoredParams(rec, p);
        FreePath(v.path);
        v.path = path;
    }
    int status = ReplacePen(h, v.pen, d.pen);
    if (status == YX_OK && v.brush) status = ReplaceBrush(h, v.brush, d.brush);
    const int b = Bounds(h, rec);
    return status == YX_OK ? b : status;
}

// Without the to-lines flag the object stays as it is and the call succeeds. Get allocates nothing
// for these types, so only the path needs freeing; ExplodePathToLines makes the pieces and queues
// the original.
template <int T> int Explode(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags) {
    if (!(flags & VECTOR_FLAGS_EXPLODE_TO_LINES)) return YX_OK;
    alignas(8) uint8_t desc[256];
    std::memset(desc, 0, sizeof desc);
    int status = Y_VecGetObject(h, ref, T, desc);
    if (status != YX_OK) return status;
    _VECTORPOLYPOINT path{};
    status = Y_VecCreatePolyPoint(desc, &path);
    if (status != YX_OK) return status;
    const DescView d = ViewOf(T, desc);
    status = ExplodePathToLines(h, *ref, *d.pen, path.Point, path.PointType, path.PointCount);
    Y_VecFreePolyPoint(&path);
    return status;
}

bool Uniform(const _VECTORPOINT &s) { return s.x == s.y && s.y == s.z; }

// Tells whether the object can keep its type. Unequal scale factors turn a circle into something
// its single radius cannot describe, so they force a poly-draw, as does a rotation that
// RotationSimple rejects.
bool Converts(int type, const Transform &t) {
    if (!Uniform(t.Scale)) return true;
    return !RotationSimple(t.Rotation, type == VECTOR_ELLIPSE);
}

// Gives an arc the brush that a poly-draw needs, in a style that leaves the interior unfilled.
_VECTORBRUSH HollowOf(const _VECTORPEN &pen) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = VECTOR_BS_HOLLOW;
    b.LogBrush.lbColor = pen.LogPen.lopnColor;
    return b;
}

// The parameters as a rotation about z (without conversion) leaves them.
Params Rotated(int type, Params p, double rz) {
    // A quarter turn of an ellipse swaps its axes: radii 30 and 10 become 10 and 30. Turning a
    // circular arc only shifts its start: 300 turned by 90 gives 390, stored as 30.
    if (type == VECTOR_ELLIPSE && (rz == 90 || rz == 270)) std::swap(p.rx, p.ry);
    if (HasAngles(type) && rz != 0) p.start = NormaliseStart(p.start + rz);
    return p;
}

// Transforms the path in place, then either updates the parameters or turns the object into a
// poly-draw. With moveVertices zero the centre in the pool is left alone, and the caller has to
// see to it.
template <int T> int TransformObject(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int moveVertices) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    const RecView v = RecOf(rec);
    Params p = StoredParams(rec);
    if (Uniform(t->Scale)) {
        p.rx *= t->Scale.x;
        p.ry *= t->Scale.x;
    }
    _VECTORPOLYPOINT *path = v.path;
    // This has to come before the conversion and before Bounds, since both take their points from
    // the path.
    if (path)
        for (int32_t i = 0; i < path->PointCount; ++i) TransformPoint(t->Matrix, &path->Point[i]);
    if (moveVertices) {
        if (_VECTORPOINT *c = VertexAt(h, *v.vertex)) {
            const _VECTORPOINT before = *c;
            TransformPoint(t->Matrix, c);
            // The pool is told the position from before the move, so it has to be saved before
            // TransformPoint overwrites it.
            VertexMoved(h, *v.vertex, before);
        }
    }
    if (Converts(T, *t) && path) {
        _VECTORPEN pen{};
        _VECTORBRUSH brush{};
        status = ReadPen(h, *v.pen, &pen);
        if (status == YX_OK) {
            if (v.brush) status = ReadBrush(h, *v.brush, &brush);
            else brush = HollowOf(pen);
        }
        if (status != YX_OK) return status;
        return ConvertToPolyDraw(h, RefOf(rec), path->Point, path->PointType, path->PointCount, pen, brush);
    }
    PutStoredParams(rec, Rotated(T, p, t->Rotation.z));
    return Bounds(h, rec);
}

// Delivers a transformed copy and leaves the record unchanged. The conversion test is the same as
// in TransformObject, so what is delivered has the type that a real transformation would give.
template <int T> int Raw(RawContext *ctx, StoredObject *rec) {
    _VECTORHANDLE *h = ctx->h;
    alignas(8) uint8_t desc[256];
    std::memset(desc, 0, sizeof desc);
    std::memcpy(desc, &rec->c.Head, sizeof(_VECTOROBJECT));
    int status = Get<T>(h, rec, desc);
    if (status != YX_OK) return status;
    DescView d = ViewOf(T, desc);
    // Must run before the branch below, because the poly-draw takes its pen and brush from this
    // descriptor.
    RawOverride(ctx, d.pen, d.brush);
    if (Converts(T, ctx->t)) {
        const _VECTORPOLYPOINT *path = static_cast<_VECTORPOLYPOINT *>(RecOf(rec).path);
        const int32_t n = path ? path->PointCount : 0;
        _VECTORPOLYDRAW pd;
        std::memset(&pd, 0, sizeof pd);
        pd.Object = rec->c.Head;
        pd.Object.nSize = 80;
        pd.Object.nType = VECTOR_POLYDRAW;
        pd.Pen = *d.pen;
        pd.Brush = d.brush ? *d.brush : HollowOf(*d.pen);
        if (n > 0) {
            // The points need their own array because TransformPoint works in place and the stored
            // path must keep its coordinates.
            pd.Point = static_cast<_VECTORPOINT *>(std::malloc(sizeof(_VECTORPOINT) * static_cast<size_t>(n)));
            pd.PointType = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
            if (!pd.Point || !pd.PointType) {
                std::free(pd.Point);
                std::free(pd.PointType);
                return YX_ERR_NO_MEMORY;
            }
            for (int32_t i = 0; i < n; ++i) {
                pd.Point[i] = path->Point[i];
                TransformPoint(ctx->t.Matrix, &pd.Point[i]);
            }
            std::memcpy(pd.PointType, path->PointType, static_cast<size_t>(n));
        }
        pd.PointCount = n;
        return RawDeliver(ctx, VECTOR_POLYDRAW, &pd);
    }
    TransformPoint(ctx->t.Matrix, d.point);
    Params p = d.p;
    if (Uniform(ctx->t.Scale)) {
        p.rx *= ctx->t.Scale.x;
        p.ry *= ctx->t.Scale.x;
    }
    PutDescParams(T, desc, Rotated(T, p, ctx->t.Rotation.z));
    return RawDeliver(ctx, T, desc);
}

int Hit(HitContext *ctx, StoredObject *rec, int outlinePass) {
    // A circular arc has no interior to hit, so it can answer only in the outline pass.
    if (TypeOfStored(rec) == VECTOR_ARC && !outlinePass) return 0;
    const _VECTORPOLYPOINT *path = static_cast<_VECTORPOLYPOINT *>(RecOf(rec).path);
    if (!path) return 0;
    return HitPath(ctx, path->Point, path->PointType, path->PointCount, outlinePass) ? 1 : 0;
}

// Fills the table entry whose index is the type constant. Functions that depend on the type at
// compile time are templates; the others look the type up in the record.
template <int T> void Register(Methods *table) {
    Methods &m = table[T];
    m.vertices = Vertices;
    m.hit = Hit;
    m.store = Store<T>;
    m.bounds = Bounds;
    m.get = Get<T>;
    m.set = Set<T>;
    m.explode = Explode<T>;
    m.transform = TransformObject<T>;
    m.release = Release;
    m.raw = Raw<T>;
}

} // namespace

// The path of a curved descriptor, as its store would build it.
int CurvePathOfDesc(const void *desc, _VECTORPOLYPOINT *out) {
    const int type = static_cast<const _VECTOROBJECT *>(desc)->nType;
    const DescView d = ViewOf(type, const_cast<void *>(desc));
    Params p = d.p;
    if (HasAngles(type)) p.sweep = NormaliseSweep(p.sweep);
    _VECTORPOLYPOINT *path = CurvePath(type, *d.point, p);
    if (!path) return YX_ERR_NO_MEMORY;
    *out = *path;
    std::free(path); // the arrays move to the caller
    return YX_OK;
}

void RegisterCurvedTypes(Methods *table) {
    Register<VECTOR_ELLIPSE>(table);
    Register<VECTOR_CIRCLE>(table);
    Register<VECTOR_ARC>(table);
    Register<VECTOR_ELLIPTICALARC>(table);
    Register<VECTOR_PIE>(table);
    Register<VECTOR_CHORD>(table);
}

} // namespace yx::vec
