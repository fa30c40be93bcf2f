// Raster, stock and clone objects. A raster places a bitmap between two
// corners; a stock object is never stored itself but becomes a poly-draw
// object made from a shape of the stock library; a clone shows a group's
// objects again under its own transformation.
#include "veckernel_internal.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace yx::vec {

// Implements the per-type functions for three object types and puts them into the kernel's Methods
// table, through which they are then reached by type. Storing a clone or raster takes references
// to its vertices and to its pen and brush or bitmap, builds a zeroed record, computes its box and
// hands it to PutRecord; the release functions give those references back. A clone keeps only a
// group index, so its box depends on the group's center and extents, and storing or changing one
// must first rule out cycles. Exploding or transforming a clone adds real copies of the group's
// objects to its owner and queues the clone itself. A stock object is passed on to the poly-draw
// store function.
HMODULE LoadKernelNeighbour(const char *name); // engine.cpp

// ---- clones ----------------------------------------------------------------

int CloneTransform(_VECTORHANDLE *h, const StoredObject *rec, Transform *t) {
    const OwnerRecord *g = GroupAt(h, rec->clone.GroupIndex);
    if (!g) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORPOINT origin{};
    // Without the flag the group's center is the origin: a center of (10, 4, 0) gives origin (10,
    // 4, 0). With the flag the origin stays (0, 0, 0).
    if (!(rec->clone.Flags & VECTOR_CLONE_USE_POINT_AS_ORIGIN)) origin = {g->Center[0], g->Center[1], g->Center[2], 0};
    _VECTORPOINT at{};
    if (ReadVertex(h, rec->clone.VertexIndex, &at) != YX_OK) return YX_ERR_VEC_VERTEX;
    at.nRefCount = 0;
    const _VECTORPOINT scale = rec->clone.Scale, rotation = rec->clone.Rotation;
    BuildTransform(t, &origin, &scale, &rotation, &at);
    return YX_OK;
}

// Tells whether placing a clone of group g into owner would make a group contain itself, directly
// or through other clones. It walks from g along the clones found in each group, looking for the
// owner. Example: group 3 already holds a clone of group 5, and a clone of 3 is to go into 5; 3 is
// popped, 5 is pushed, and popping 5 hits the target. A clone of 5 put into 5 hits in the first
// round.
bool CloneMakesCycle(_VECTORHANDLE *h, int32_t g, const OwnerRecord *owner) {
    // A clone refers to a group, so an owner that is a layer can never be reached again.
    if (owner->nKind != kKindGroup) return false;
    const int32_t target = owner->nIndex;
    std::vector<int32_t> todo{g}, seen;
    while (!todo.empty()) {
        const int32_t cur = todo.back();
        todo.pop_back();
        if (cur == target) return true;
        bool done = false;
        // A group reached by several clones is expanded once; without this the work would multiply
        // with each shared group.
        for (int32_t s : seen) done = done || s == cur;
        if (done) continue;
        seen.push_back(cur);
        const OwnerRecord *o = GroupAt(h, cur);
        // A clone may name a group that no longer resolves; it has no objects to follow.
        if (!o) continue;
        for (int32_t i = 0; i < o->Objects.nCount; ++i) {
            const StoredObject *r = ObjectAt(const_cast<OwnerRecord *>(o), i);
            if (r && TypeOfStored(r) == VECTOR_CLONE) todo.push_back(r->clone.GroupIndex);
        }
    }
    return false;
}

// Rewrites the group reference in a clone descriptor read from s so that it is valid in d, since a
// group index has meaning only within its own handle. Groups are matched by name: one with the
// same name in d is used as it is, without comparing contents; otherwise the group is created and
// filled from s. The descriptor changes only after all of this has succeeded.
int MapCloneGroup(_VECTORHANDLE *d, _VECTORHANDLE *s, void *desc) {
    auto *c = static_cast<_VECTORCLONE *>(desc);
    if (d == s) return YX_OK;
    const _VECTORGROUP src{8, c->Group.nIndex};
    _VECTORGROUPDESC gd{};
    int status = Y_VecGetGroup(s, &src, &gd);
    if (status != YX_OK) return status;
    _VECTORGROUP dst{};
    if (Y_VecGetGroupByName(d, gd.szName, &dst) != YX_OK) {
        status = Y_VecAddGroup(d, &gd, &dst, 0);
        if (status == YX_OK) status = Y_VecCopyGroup(d, &dst, s, &src, 0);
        // Objects left out of the copy do not fail the clone; the new group is used with what it
        // received.
        if (status == YX_VEC_SKIPPED) status = YX_OK;
        if (status != YX_OK) return status;
    }
    c->Group = _VECTORGROUP{8, dst.nIndex};
    return YX_OK;
}

// Recomputes the box of the clones in h. Needed after a group's center or extents change, because
// clone records hold a box derived from them.
int RefreshCloneBoxes(_VECTORHANDLE *h) {
    return WalkObjects(h, 0, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        // The callback reports success for a clone that cannot be found, so one bad entry does not
        // end the walk.
        if (o.nType != VECTOR_CLONE || FindObject(h, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        MethodsFor(VECTOR_CLONE)->bounds(h, rec);
        return YX_OK;
    });
}

namespace {

// The insertion point is not reported here: code asking for a clone's vertices sees none, and
// CloneRelease gives that vertex back itself.
int CloneVertices(_VECTORHANDLE *, StoredObject *, int32_t *count, int32_t *, const int32_t **indices) {
    *count = 0;
    *indices = nullptr;
    return YX_OK;
}

int CloneBounds(_VECTORHANDLE *h, StoredObject *rec) {
    Transform t;
    const int s = CloneTransform(h, rec, &t);
    if (s != YX_OK) return s;
    // Not checked for null, as CloneTransform has already failed if the group is missing.
    const OwnerRecord *g = GroupAt(h, rec->clone.GroupIndex);
    const _VECTORPOINT &a = g->ExtentMin, &b = g->ExtentMax;
    // Two opposite corners would not do under rotation: turning the square (0, 0)-(2, 2) by 45
    // degrees puts both of those corners on x = 0, and the box would have no width.
    _VECTORPOINT c[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, a.z, 0}, {b.x, a.y, b.z, 0}, {b.x, b.y, b.z, 0}};
    for (auto &p : c) TransformPoint(t.Matrix, &p);
    return BoundsFromPoints(rec, c, 4);
}

// Releases all three parts even when one fails, and returns the first error.
int CloneRelease(_VECTORHANDLE *h, StoredObject *rec) {
    int status = ReleaseVertices(h, &rec->clone.VertexIndex, 1);
    const int p = ReleasePen(h, rec->clone.PenIndex), b = ReleaseBrush(h, rec->clone.BrushIndex);
    if (status == YX_OK) status = p;
    if (status == YX_OK) status = b;
    return status;
}

int CloneStore(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const auto *d = static_cast<const _VECTORCLONE *>(desc);
    // Both checks come before anything is acquired, so these returns have nothing to undo.
    if (!GroupAt(h, d->Group.nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    if (CloneMakesCycle(h, d->Group.nIndex, owner)) return YX_ERR_PARAMETER; // a group holding itself
    alignas(8) StoredObject rec;
    std::memset(&rec, 0, sizeof rec);
    SetHeadFromDesc(rec, desc, VECTOR_CLONE, owner);
    int32_t v = -1, pen = -1, brush = -1;
    int status = AcquireVertices(h, &d->Point, 1, &v);
    if (status == YX_OK) status = AcquirePen(h, &d->Pen, &pen);
    if (status == YX_OK) status = AcquireBrush(h, &d->Brush, &brush);
    // The fields must be set before CloneBounds, which reads the group, vertex, scale and rotation
    // from the record. The box is then complete when PutRecord takes the record.
    if (status == YX_OK) {
        rec.clone.VertexIndex = v;
        rec.clone.GroupIndex = d->Group.nIndex;
        rec.clone.Flags = d->Flags;
        rec.clone.PenIndex = pen;
        rec.clone.BrushIndex = brush;
        rec.clone.Scale = d->Scale;
        rec.clone.Rotation = d->Rotation;
        rec.clone.Scale.nRefCount = rec.clone.Rotation.nRefCount = 0;
        status = CloneBounds(h, &rec);
    }
    if (status == YX_OK) status = PutRecord(h, owner, rec, ref, slot);
    // No record was stored, so the references taken above have no owner and are given back here.
    if (status != YX_OK) {
        if (v >= 0) ReleaseVertices(h, &v, 1);
        ReleasePen(h, pen);
        ReleaseBrush(h, brush);
    }
    return status;
}

// Fills the clone's own fields of the descriptor; the common object head is not written here.
int CloneGet(_VECTORHANDLE *h, StoredObject *rec, void *desc) {
    auto *d = static_cast<_VECTORCLONE *>(desc);
    if (!GroupAt(h, rec->clone.GroupIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    int status = ReadVertex(h, rec->clone.VertexIndex, &d->Point);
    if (status == YX_OK) status = ReadPen(h, rec->clone.PenIndex, &d->Pen);
    if (status == YX_OK) status = ReadBrush(h, rec->clone.BrushIndex, &d->Brush);
    if (status != YX_OK) return status;
    d->Point.nRefCount = 0;
    d->Group = _VECTORGROUP{8, rec->clone.GroupIndex};
    d->Flags = rec->clone.Flags;
    d->Scale = rec->clone.Scale;
    d->Rotation = rec->clone.Rotation;
    return YX_OK;
}

// Changes a stored clone in place. Up to the vertex exchange a failure leaves the record as it
// was.
int CloneSet(_VECTORHANDLE *h, StoredObject *rec, const void *desc) {
    const auto *d = static_cast<const _VECTORCLONE *>(desc);
    if (!GroupAt(h, d->Group.nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    // The head names either a layer or a group as owner; a layer index of -1 means the clone lies
    // in a group. The cycle test needs that owner because the new group may already lead back to
    // it.
    const OwnerRecord *owner = rec->c.Head.nLayerIndex != -1 ? LayerAt(h, rec->c.Head.nLayerIndex)
                                                             : GroupAt(h, rec->c.Head.nGroupIndex);
    if (owner && CloneMakesCycle(h, d->Group.nIndex, owner)) return YX_ERR_PARAMETER;
    const _VECTORPOINT *cur = VertexAt(h, rec->clone.VertexIndex);
    // An unchanged point keeps its vertex, and so stays shared with other objects using it. The
    // comparison is exact, without tolerance.
    if (!cur || cur->x != d->Point.x || cur->y != d->Point.y || cur->z != d->Point.z) {
        int32_t fresh;
        // The new vertex is acquired before the old one is released; the other way round, a
        // failure would leave the record pointing at a vertex it no longer holds.
        const int r = AcquireVertices(h, &d->Point, 1, &fresh);
        if (r != YX_OK) return r;
        ReleaseVertices(h, &rec->clone.VertexIndex, 1);
        rec->clone.VertexIndex = fresh;
    }
    rec->clone.GroupIndex = d->Group.nIndex;
    rec->clone.Flags = d->Flags;
    rec->clone.Scale = d->Scale;
    rec->clone.Rotation = d->Rotation;
    rec->clone.Scale.nRefCount = rec->clone.Rotation.nRefCount = 0;
    int status = ReplacePen(h, &rec->clone.PenIndex, &d->Pen);
    if (status == YX_OK) status = ReplaceBrush(h, &rec->clone.BrushIndex, &d->Brush);
    // Runs even if the pen or brush failed, because point, group, scale and rotation have already
    // changed. The earlier error is the one returned.
    const int b = CloneBounds(h, rec);
    return status == YX_OK ? b : status;
}

// One copy of every group object in the clone's owner, each transformed by
// the clone's transformation (folded with the caller's, when given).
int CloneExplodeWith(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags, const Transform *outer) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    // Work goes on with a copy, so nothing below depends on rec staying in place while pieces are
    // added to the same owner.
    alignas(8) const StoredObject clone = *rec;
    const _VECTOROBJECT self = RefOf(rec);
    Transform t;
    status = CloneTransform(h, &clone, &t);
    if (status != YX_OK) return status;
    // The clone's own transformation comes first and the caller's after it, so a nested clone ends
    // up where the outer one shows it.
    if (outer) FoldTransform(&t, t, *outer);
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    ReadPen(h, clone.clone.PenIndex, &pen);
    ReadBrush(h, clone.clone.BrushIndex, &brush);
    const bool usePen = clone.clone.Flags & VECTOR_CLONE_USE_PEN, useBrush = clone.clone.Flags & VECTOR_CLONE_USE_BRUSH;
    std::vector<_VECTOROBJECT> made;
    // copies get vertices of their own: in bind mode they would otherwise
    // share the group's vertices, and moving them would move the group too
    const int32_t mode = h->nBindVertices;
    h->nBindVertices = VECTOR_UNBIND_VERTICES;
    bool skipped = false;
    const int32_t g = clone.clone.GroupIndex;
    for (int32_t i = 0; status == YX_OK; ++i) {
        // Group and object are looked up again in each round, so no pointer into the handle's
        // storage is kept across AddPiece.
        OwnerRecord *go = GroupAt(h, g);
        if (!go || i >= go->Objects.nCount) break;
        StoredObject *r = ObjectAt(go, i);
        if (!r) continue;
        const _VECTOROBJECT src = RefOf(r);
        // The buffer must hold the largest descriptor of any type a group can contain, and each
        // descriptor must begin with a _VECTOROBJECT, whose flags are overwritten below with the
        // clone's.
        alignas(8) uint8_t desc[512];
        std::memset(desc, 0, sizeof desc);
        status = Y_VecGetObject(h, &src, src.nType, desc);
        if (status != YX_OK) break;
        reinterpret_cast<_VECTOROBJECT *>(desc)->dwFlags = clone.c.Head.dwFlags;
        _VECTOROBJECT out{};
        status = AddPiece(h, self, src.nType, desc, &out);
        // Freed before the status is looked at, so that skipped and failed pieces also give back
        // what Y_VecGetObject provided.
        Y_VecFreeObject(src.nType, desc);
        if (status == YX_VEC_SKIPPED) {
            skipped = true;
            status = YX_OK;
            continue;
        }
        if (status != YX_OK) break;
        made.push_back(out);
        // Pen and brush are replaced independently: a null pointer is passed for the one whose
        // flag is not set, while the clone's ROP goes along with either.
        if (usePen || useBrush) {
            int rop = clone.c.Head.nROP;
            status = Y_VecSetObjectAttributes(h, &out, &rop, usePen ? &pen : nullptr, useBrush ? &brush : nullptr,
                                              nullptr, 0);
            if (status == YX_VEC_SKIPPED) status = YX_OK;
            if (status != YX_OK) break;
        }
        const Methods *m = MethodsFor(out.nType);
        if (out.nType == VECTOR_CLONE) {
            // a nested clone: its own transformation then ours
            status = CloneExplodeWith(h, &out, flags, &t);
        } else {
            status = m->transform(h, &t, &out, 1);
            if (status == YX_OK && (flags & VECTOR_FLAGS_EXPLODE_TO_LINES)) status = m->explode(h, &out, flags);
        }
        if (status == YX_VEC_SKIPPED) skipped = true, status = YX_OK;
    }
    // The loop is left only by its condition or by break, so the mode is restored on every path; a
    // return inside would leave the handle in unbind mode. A nested call restores unbind mode,
    // which the outer loop still needs.
    h->nBindVertices = mode;
    // On failure the pieces made so far are queued and the clone is not; on success it is the
    // clone that is queued. The original error is returned in either case of the cleanup.
    if (status != YX_OK) {
        for (const auto &m : made) QueuePending(h, m, true, 0);
        return status;
    }
    status = QueuePending(h, self, true, 0);
    if (status != YX_OK) return status;
    return skipped ? YX_VEC_SKIPPED : YX_OK;
}

int CloneExplode(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags) {
    return CloneExplodeWith(h, ref, flags, nullptr);
}

// Transforming a clone replaces it with transformed copies of the group's objects, so ref does not
// stand for the result afterwards. The last argument has no effect.
int CloneTransformMethod(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int) {
    return CloneExplodeWith(h, ref, 0, t);
}

// ---- rasters ---------------------------------------------------------------

int RasterVertices(_VECTORHANDLE *, StoredObject *rec, int32_t *count, int32_t *inlineBuf, const int32_t **indices) {
    inlineBuf[0] = rec->raster.VertexIndex[0];
    inlineBuf[1] = rec->raster.VertexIndex[1];
    *count = 2;
    *indices = inlineBuf;
    return YX_OK;
}

int RasterBounds(_VECTORHANDLE *h, StoredObject *rec) { return BoundsFromVertices(h, rec, rec->raster.VertexIndex, 2); }

int RasterRelease(_VECTORHANDLE *h, StoredObject *rec) {
    int status = ReleaseVertices(h, rec->raster.VertexIndex, 2);
    const int b = ReleaseBitmap(h, rec->raster.BitmapIndex);
    return status == YX_OK ? b : status;
}

int RasterStore(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const auto *d = static_cast<const _VECTORRASTER *>(desc);
    alignas(8) StoredObject rec;
    std::memset(&rec, 0, sizeof rec);
    SetHeadFromDesc(rec, desc, VECTOR_RASTER, owner);
    int32_t v[2] = {-1, -1}, bmp = -1;
    int status = AcquireVertices(h, d->Point, 2, v);
    // Nothing is held yet at this point; from here on both vertices are, and the cleanup below
    // releases them without a test.
    if (status != YX_OK) return status;
    status = AcquireBitmap(h, &d->Bitmap, &bmp);
    if (status == YX_OK) {
        rec.raster.VertexIndex[0] = v[0];
        rec.raster.VertexIndex[1] = v[1];
        rec.raster.BitmapIndex = bmp;
        status = BoundsFromVertices(h, &rec, v, 2);
    }
    if (status == YX_OK) status = PutRecord(h, owner, rec, ref, slot);
    if (status != YX_OK) {
        ReleaseVertices(h, v, 2);
        if (bmp >= 0) ReleaseBitmap(h, bmp);
    }
    return status;
}

int RasterGet(_VECTORHANDLE *h, StoredObject *rec, void *desc) {
    auto *d = static_cast<_VECTORRASTER *>(desc);
    int status = ReadVertex(h, rec->raster.VertexIndex[0], &d->Point[0]);
    if (status == YX_OK) status = ReadVertex(h, rec->raster.VertexIndex[1], &d->Point[1]);
    if (status != YX_OK) return status;
    d->Point[0].nRefCount = d->Point[1].nRefCount = 0;
    // Whatever the caller had in the bitmap field is overwritten, not freed.
    std::memset(&d->Bitmap, 0, sizeof d->Bitmap);
    return ReadBitmap(h, rec->raster.BitmapIndex, &d->Bitmap);
}

// Acquires everything new before letting go of anything old, so a failure leaves the raster with
// its previous corners and bitmap.
int RasterSet(_VECTORHANDLE *h, StoredObject *rec, const void *desc) {
    const auto *d = static_cast<const _VECTORRASTER *>(desc);
    int32_t bmp = -1;
    int status = AcquireBitmap(h, &d->Bitmap, &bmp);
    if (status != YX_OK) return status; // the old bitmap stays
    const _VECTORPOINT *a = VertexAt(h, rec->raster.VertexIndex[0]), *b = VertexAt(h, rec->raster.VertexIndex[1]);
    auto same = [](const _VECTORPOINT *v, const _VECTORPOINT &p) { return v && v->x == p.x && v->y == p.y && v->z == p.z; };
    // If either corner differs, both vertices are replaced as a pair.
    if (!same(a, d->Point[0]) || !same(b, d->Point[1])) {
        int32_t fresh[2];
        status = AcquireVertices(h, d->Point, 2, fresh);
        if (status != YX_OK) {
            ReleaseBitmap(h, bmp);
            return status;
        }
        ReleaseVertices(h, rec->raster.VertexIndex, 2);
        rec->raster.VertexIndex[0] = fresh[0];
        rec->raster.VertexIndex[1] = fresh[1];
    }
    ReleaseBitmap(h, rec->raster.BitmapIndex);
    rec->raster.BitmapIndex = bmp;
    return RasterBounds(h, rec);
}

// With moveVertices the corner vertices themselves move, and the box is rebuilt from them. Without
// it the vertices keep their positions and only the box in the record is changed.
int RasterTransform(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int moveVertices) {
    OwnerRecord *owner;
    StoredObject *rec;
    const int status = FindObject(h, ref, false, &owner, &rec);
    if (status != YX_OK) return status;
    if (moveVertices) {
        for (int32_t i : rec->raster.VertexIndex) {
            _VECTORPOINT *v = VertexAt(h, i);
            if (!v) continue;
            const _VECTORPOINT before = *v;
            TransformPoint(t->Matrix, v);
            // Reported after the move together with the former position, which could not be
            // recovered from the vertex any more.
            VertexMoved(h, i, before);
        }
        return RasterBounds(h, rec);
    }
    _VECTORPOINT a = rec->c.BoundsMin, b = rec->c.BoundsMax;
    TransformPoint(t->Matrix, &a);
    TransformPoint(t->Matrix, &b);
    const _VECTORPOINT c[2] = {a, b};
    return BoundsFromPoints(rec, c, 2);
}

// ---- stock objects -----------------------------------------------------------

int StockStore(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot) {
    const auto *d = static_cast<const _VECTORSTOCK *>(desc);
    HMODULE mod = reinterpret_cast<HMODULE>(d->hDllInst);
    HMODULE loaded = nullptr;
    if (!mod) {
        if (!d->DllName) return YX_ERR_VEC_ENGINE;
        // Only a module loaded here is remembered in loaded; a handle supplied by the caller
        // remains the caller's to free.
        loaded = mod = LoadKernelNeighbour(d->DllName);
        if (!mod) return YX_ERR_VEC_ENGINE;
    }
    // Unloads on every return. The library must stay loaded until the last call through count,
    // points and poly.
    struct Unload {
        HMODULE m;
        ~Unload() {
            if (m) FreeLibrary(m);
        }
    } unload{loaded};
    using CountFn = int (*)();
    using PointCountFn = int (*)(int);
    using PolyFn = int (*)(int, _VECTORPOLYPOINT *);
    auto count = reinterpret_cast<CountFn>(reinterpret_cast<void *>(GetProcAddress(mod, "Y_VecStockGetCount")));
    auto points = reinterpret_cast<PointCountFn>(reinterpret_cast<void *>(GetProcAddress(mod, "Y_VecStockGetPointCount")));
    auto poly = reinterpret_cast<PolyFn>(reinterpret_cast<void *>(GetProcAddress(mod, "Y_VecStockGetPolyPoint")));
    if (!count || !points || !poly) return YX_ERR_VEC_ENGINE;
    if (d->StockID < 0 || d->StockID >= count()) return YX_ERR_VEC_BAD_TYPE;
    const _VECTORPOINT &p0 = d->Point[0], &p1 = d->Point[1];
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
    // The rectangle needs width and height, and both corners must have the same z.
    if (dx == 0 || dy == 0 || dz != 0) return YX_ERR_PARAMETER;
    const _VECTORPOINT c{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2, 0};
    const int n = points(d->StockID);
    if (n <= 0) return YX_ERR_NO_MEMORY;
    _VECTORPOLYPOINT *path = NewPath(n);
    if (!path) return YX_ERR_NO_MEMORY;
    // The loop and the poly-draw below rely on n, so a path reporting another count is refused.
    if (poly(d->StockID, path) != YX_OK || path->PointCount != n) {
        FreePath(path);
        return YX_ERR_NO_MEMORY;
    }
    for (int i = 0; i < n; ++i) {
        _VECTORPOINT &q = path->Point[i];
        // Maps -1..1 onto the rectangle. Corners (0, 0, 1) and (4, 2, 1) give center (2, 1, 1), dx
        // 4 and dy 2; the shape point (-1, 1, 0) becomes (2 - 2, 1 + 1, 1) = (0, 2, 1). Corners
        // given from right to left make dx negative and mirror the shape.
        q = _VECTORPOINT{c.x + q.x * dx / 2, c.y + q.y * dy / 2, c.z + q.z, 0};
    }
    _VECTORPOLYDRAW pd;
    std::memset(&pd, 0, sizeof pd);
    pd.Object = d->Object;
    pd.Object.nSize = 80;
    pd.Object.nType = VECTOR_POLYDRAW;
    // The descriptor borrows the arrays of path, so path may be freed only after the check and the
    // store are done.
    pd.Point = path->Point;
    pd.PointCount = n;
    pd.PointType = path->PointType;
    pd.Pen = d->Pen;
    pd.Brush = d->Brush;
    int status = Y_VecIsObjectValidForAdding(VECTOR_POLYDRAW, &pd);
    if (status == YX_OK) status = MethodsFor(VECTOR_POLYDRAW)->store(h, owner, &pd, ref, slot);
    FreePath(path);
    return status;
}

// No record of stock type exists to be read, changed or moved, so these three succeed without
// touching their arguments.
int StockNothing(_VECTORHANDLE *, StoredObject *, void *) { return YX_OK; }
int StockNoSet(_VECTORHANDLE *, StoredObject *, const void *) { return YX_OK; }
int StockNoTransform(_VECTORHANDLE *, const Transform *, const _VECTOROBJECT *, int) { return YX_OK; }

} // namespace

// Sets only the entries named here; others, such as explode for rasters or bounds and release for
// stock objects, keep what the table already held.
void RegisterSpecialTypes(Methods *table) {
    Methods &c = table[VECTOR_CLONE];
    c.vertices = CloneVertices;
    c.store = CloneStore;
    c.bounds = CloneBounds;
    c.get = CloneGet;
    c.set = CloneSet;
    c.explode = CloneExplode;
    c.transform = CloneTransformMethod;
    c.release = CloneRelease;

    Methods &r = table[VECTOR_RASTER];
    r.vertices = RasterVertices;
    r.store = RasterStore;
    r.bounds = RasterBounds;
    r.get = RasterGet;
    r.set = RasterSet;
    r.transform = RasterTransform;
    r.release = RasterRelease;

    Methods &s = table[VECTOR_STOCK];
    s.store = StockStore;
    s.get = StockNothing;
    s.set = StockNoSet;
    s.transform = StockNoTransform;
}

} // namespace yx::vec
