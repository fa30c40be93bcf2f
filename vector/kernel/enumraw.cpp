// Raw enumeration: every visible object handed to a callback as a
// descriptor with its points through the enumeration matrix, clones
// replaced by their groups' objects, and the transformation folding that
// clones use.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <cstdlib>
#include <initializer_list>

namespace yx::vec {

// Each object is sent through the raw method of its type, and RawContext carries the shared state:
// the folded transformation, the pen and brush overrides and the callback. Objects with points
// load a descriptor, move its points through the context's matrix and deliver it. A clone folds
// its own transformation into the context, runs its group's objects through the same method table
// and then puts the context back. The first status other than YX_OK, from the callback or from a
// step before it, ends the walk and is returned.
void FoldTransform(Transform *out, const Transform &a, const Transform &b) {
    Transform r = b;
    r.Scale.x = a.Scale.x * b.Scale.x;
    r.Scale.y = a.Scale.y * b.Scale.y;
    r.Scale.z = a.Scale.z * b.Scale.z;
    r.Rotation.x = NormaliseAngle(a.Rotation.x + b.Rotation.x);
    r.Rotation.y = NormaliseAngle(a.Rotation.y + b.Rotation.y);
    r.Rotation.z = NormaliseAngle(a.Rotation.z + b.Rotation.z);
    Y_VecPointAdd(&r.Origin, &a.Origin, &b.Origin);
    Y_VecPointAdd(&r.Translation, &a.Translation, &b.Translation);
    // the points follow a first, then b
    Y_VecMatrixMultiply(r.Matrix, b.Matrix, a.Matrix);
    Y_VecMatrixInverse(r.Inverse, r.Matrix);
    *out = r;
}

// The own flags mean that an object keeps the pen or brush it was stored with. They go false only
// below a clone that brings its own. A null pointer stands for a descriptor without that
// attribute.
void RawOverride(RawContext *ctx, _VECTORPEN *pen, _VECTORBRUSH *brush) {
    if (pen && !ctx->ownPen) *pen = ctx->pen;
    if (brush && !ctx->ownBrush) *brush = ctx->brush;
}

// The descriptor is released whatever the callback answered, so its contents hold only during the
// call and a callback must copy what it wants to keep.
int RawDeliver(RawContext *ctx, int type, void *desc) {
    const int r = ctx->callback(ctx->h, static_cast<_VECTOROBJECT *>(desc), ctx->user);
    Y_VecFreeObject(type, desc);
    return r;
}

namespace {

// Points, pen and brush of the straight-edged descriptors.
struct View {
    // Points into the descriptor itself, so transforming through the view changes what the
    // callback receives.
    _VECTORPOINT *pts;
    int32_t n;
    _VECTORPEN *pen;
    // Null for vertices, lines and open curves, which have no brush to override.
    _VECTORBRUSH *brush;
};

View ViewOf(int type, void *desc) {
    switch (type) {
    case VECTOR_VERTEX: {
        auto *d = static_cast<_VECTORVERTEX *>(desc);
        return {&d->Point, 1, &d->Pen, nullptr};
    }
    case VECTOR_LINE: {
        auto *d = static_cast<_VECTORLINE *>(desc);
        return {d->Point, 2, &d->Pen, nullptr};
    }
    case VECTOR_RECTANGLE: {
        auto *d = static_cast<_VECTORRECTANGLE *>(desc);
        return {d->Point, 2, &d->Pen, &d->Brush};
    }
    case VECTOR_POLYGON: {
        auto *d = static_cast<_VECTORCURVECLOSED *>(desc);
        return {d->Point, d->PointCount, &d->Pen, &d->Brush};
    }
    case VECTOR_POLYDRAW: {
        auto *d = static_cast<_VECTORPOLYDRAW *>(desc);
        return {d->Point, d->PointCount, &d->Pen, &d->Brush};
    }
    // Polylines and polybeziers land here. A type newly registered for RawStraight needs its own
    // case unless its descriptor is laid out as an open curve.
    default: {
        auto *d = static_cast<_VECTORCURVEOPENED *>(desc);
        return {d->Point, d->PointCount, &d->Pen, nullptr};
    }
    }
}

int RawStraight(RawContext *ctx, StoredObject *rec) {
    const int type = TypeOfStored(rec);
    // One buffer serves all the straight-edged types, so it must stay at least as large as the
    // biggest of their descriptors.
    alignas(8) uint8_t desc[256];
    std::memset(desc, 0, sizeof desc);
    std::memcpy(desc, &rec->c.Head, sizeof(_VECTOROBJECT));
    int status = MethodsFor(type)->get(ctx->h, rec, desc);
    if (status != YX_OK) return status;
    View v = ViewOf(type, desc);
    RawOverride(ctx, v.pen, v.brush);
    // Two opposite corners describe a rectangle only while its sides stay parallel to the axes.
    // Turning (0,0)-(4,2) by 45 degrees moves the second corner to about (1.41,4.24), and the pair
    // would then read as a different, upright box. Such a rectangle is delivered as a polygon
    // instead.
    if (type == VECTOR_RECTANGLE && !RotationSimple(ctx->t.Rotation, true)) {
        const _VECTORPOINT a = v.pts[0], b = v.pts[1];
        // The corners run round the outline, since a crosswise order would give a bow tie: (0,0)
        // and (4,2) become (0,0), (0,2), (4,2), (4,0).
        _VECTORPOINT corners[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, b.z, 0}, {b.x, b.y, b.z, 0}, {b.x, a.y, a.z, 0}};
        _VECTORCURVECLOSED poly;
        std::memset(&poly, 0, sizeof poly);
        // The head keeps the stored object's indices, so the callback can still tell which object
        // it is; only size and type change to match the polygon.
        poly.Object = rec->c.Head;
        poly.Object.nSize = 80;
        poly.Object.nType = VECTOR_POLYGON;
        poly.Pen = *v.pen;
        poly.Brush = *v.brush;
        poly.PolyFillMode = 2;
        for (auto &c : corners) TransformPoint(ctx->t.Matrix, &c);
        poly.Point = corners;
        poly.PointCount = 4;
        // the corners live here: deliver without freeing them
        return ctx->callback(ctx->h, &poly.Object, ctx->user);
    }
    for (int32_t k = 0; k < v.n; ++k) TransformPoint(ctx->t.Matrix, &v.pts[k]);
    return RawDeliver(ctx, type, desc);
}

// Callers check for a missing Methods entry but not for a null raw pointer, so a type that
// delivers nothing still needs a function that succeeds.
int RawNothing(RawContext *, StoredObject *) { return YX_OK; }

} // namespace

// Only the two points pass through the matrix; pen and brush overrides play no part here.
int RawRaster(RawContext *ctx, StoredObject *rec) {
    alignas(8) _VECTORRASTER d;
    std::memset(&d, 0, sizeof d);
    d.Object = rec->c.Head;
    const int status = MethodsFor(VECTOR_RASTER)->get(ctx->h, rec, &d);
    if (status != YX_OK) return status;
    TransformPoint(ctx->t.Matrix, &d.Point[0]);
    TransformPoint(ctx->t.Matrix, &d.Point[1]);
    return RawDeliver(ctx, VECTOR_RASTER, &d);
}

int RawClone(RawContext *ctx, StoredObject *rec) {
    // Ends the recursion when groups contain clones of each other. The clone that is too deep is
    // left out and the enumeration goes on.
    if (ctx->nesting >= kMaxCloneDepth) return YX_OK;
    _VECTORHANDLE *h = ctx->h;
    Transform ct;
    int status = CloneTransform(h, rec, &ct);
    if (status != YX_OK) return status;
    const Transform saved = ctx->t;
    const _VECTORPEN savedPen = ctx->pen;
    const _VECTORBRUSH savedBrush = ctx->brush;
    // Only the outermost clone chooses the pen and brush; clones nested in its group inherit that
    // choice and their own flags are not consulted.
    const bool outer = ctx->nesting == 0;
    if (outer) {
        if (rec->clone.Flags & VECTOR_CLONE_USE_PEN) {
            status = ReadPen(h, rec->clone.PenIndex, &ctx->pen);
            ctx->ownPen = false;
        }
        if (status == YX_OK && (rec->clone.Flags & VECTOR_CLONE_USE_BRUSH)) {
            status = ReadBrush(h, rec->clone.BrushIndex, &ctx->brush);
            ctx->ownBrush = false;
        }
    }
    // The clone's transformation acts first, then the surrounding one. With an inner shift of 10
    // inside an outer scale of 2, x = 1 goes to 11 and then to 22.
    FoldTransform(&ctx->t, ct, saved);
    ++ctx->nesting;
    const int32_t g = rec->clone.GroupIndex;
    for (int32_t i = 0; status == YX_OK; ++i) {
        // Group and count are looked up anew for each object, because the callback may have
        // changed the drawing. A missing group simply delivers nothing.
        OwnerRecord *o = GroupAt(h, g);
        if (!o || i >= o->Objects.nCount) break;
        StoredObject *r = ObjectAt(o, i);
        if (!r) continue;
        const Methods *m = MethodsFor(TypeOfStored(r));
        status = m ? m->raw(ctx, r) : YX_ERR_VEC_BAD_TYPE;
    }
    // Reached after a failure too, so the context is restored on every way out once it has been
    // changed.
    --ctx->nesting;
    ctx->t = saved;
    if (outer) {
        ctx->pen = savedPen;
        ctx->brush = savedBrush;
        ctx->ownPen = ctx->ownBrush = true;
    }
    return status;
}

// Fills only the raw column; the table is indexed directly by type code.
void RegisterRawMethods(Methods *table) {
    for (int t : {VECTOR_VERTEX, VECTOR_LINE, VECTOR_RECTANGLE, VECTOR_POLYLINE, VECTOR_POLYBEZIER, VECTOR_POLYGON,
                  VECTOR_POLYDRAW})
        table[t].raw = RawStraight;
    table[VECTOR_RASTER].raw = RawRaster;
    table[VECTOR_STOCK].raw = RawNothing;
    table[VECTOR_CLONE].raw = RawClone;
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecEnumObjectsRaw(_VECTORHANDLE *pVector, VECTORENUMOBJECTSPROC pfnCallback, void *pUserData) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    RawContext ctx{};
    ctx.h = h;
    const _VECTORPOINT origin = h->Geometry.Origin;
    BuildTransform(&ctx.t, &origin, nullptr, nullptr, nullptr);
    ctx.pen.nSize = 20;
    ctx.pen.LogPen.lopnWidth.x = 1;
    ctx.pen.LogPen.lopnWidth.y = 1;
    ctx.brush.nSize = 16;
    ctx.brush.LogBrush.lbColor = 0xFFFFFF;
    // Objects outside clones keep their own pen and brush; the values set above are placeholders
    // until a clone loads others.
    ctx.ownPen = ctx.ownBrush = true;
    ctx.callback = pfnCallback;
    ctx.user = pUserData;
    for (int32_t l = 0; l < h->Layers.nCount; ++l) {
        OwnerRecord *layer = LayerAt(h, l);
        if (!layer || !layer->bVisible) continue;
        for (int32_t i = 0;; ++i) {
            // The layer is fetched again for each object, since a pointer kept across the callback
            // could be stale.
            layer = LayerAt(h, l);
            if (!layer || i >= layer->Objects.nCount) break;
            StoredObject *r = ObjectAt(layer, i);
            if (!r || (r->c.Head.dwFlags & (VECTOR_OBJECT_HIDDEN | VECTOR_OBJECT_EXCLUDED))) continue;
            const Methods *m = MethodsFor(TypeOfStored(r));
            // An unknown type stops the enumeration with an error, unlike an empty slot, which is
            // passed over.
            const int s = m ? m->raw(&ctx, r) : YX_ERR_VEC_BAD_TYPE;
            if (s != YX_OK) return s;
        }
    }
    return YX_OK;
} YX_CATCH(-1)
