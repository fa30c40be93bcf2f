// The object store: finding stored records from references, the per-type
// method table, the object API and its all-objects forms.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace yx::vec {

void RegisterDescriptorMethods(Methods *table); // records.cpp

namespace {

Methods g_table[18];
std::once_flag g_once;
std::atomic<bool> g_tablesReady{false};

// Types whose stores come with their own code later answer "not available".
int NoVertices(_VECTORHANDLE *, StoredObject *, int32_t *count, int32_t *, const int32_t **indices) {
    *count = 0;
    *indices = nullptr;
    return YX_OK;
}
int NoHit(HitContext *, StoredObject *, int) { return 0; }
int NoStore(_VECTORHANDLE *, OwnerRecord *, const void *, _VECTOROBJECT *, int) { return YX_ERR_NOT_AVAILABLE; }
int NoBounds(_VECTORHANDLE *, StoredObject *) { return YX_OK; }
int NoGet(_VECTORHANDLE *, StoredObject *, void *) { return YX_ERR_NOT_AVAILABLE; }
int NoSet(_VECTORHANDLE *, StoredObject *, const void *) { return YX_ERR_NOT_AVAILABLE; }
int NoExplode(_VECTORHANDLE *, const _VECTOROBJECT *, uint32_t) { return YX_OK; }
int NoTransform(_VECTORHANDLE *, const Transform *, const _VECTOROBJECT *, int) { return YX_ERR_NOT_AVAILABLE; }
int NoRelease(_VECTORHANDLE *, StoredObject *) { return YX_OK; }
int NoRaw(RawContext *, StoredObject *) { return YX_ERR_NOT_AVAILABLE; }
int NoPaint(RenderContext *, StoredObject *) { return YX_ERR_NOT_AVAILABLE; }

void FillTables() {
    for (int t = 1; t <= 17; ++t) {
        Methods &m = g_table[t];
        m.vertices = NoVertices;
        m.hit = NoHit;
        m.store = NoStore;
        m.bounds = NoBounds;
        m.get = NoGet;
        m.set = NoSet;
        m.explode = NoExplode;
        m.transform = NoTransform;
        m.release = NoRelease;
        m.raw = NoRaw;
        m.dump = DumpObjectRecord;
        m.paint = NoPaint;
        m.family = t;
    }
    RegisterDescriptorMethods(g_table);
    RegisterLinePolyTypes(g_table);
    RegisterCurvedTypes(g_table);
    RegisterSpecialTypes(g_table);
    RegisterTextType(g_table);
    RegisterHitMethods(g_table);
    RegisterRawMethods(g_table);
    RegisterPaintMethods(g_table);
}

int Family(int type) {
    const Methods *m = MethodsFor(type);
    return m ? m->family : -1;
}

_VECTOROBJECT Reference32(const _VECTOROBJECT &r) {
    _VECTOROBJECT c = r;
    c.nSize = 32;
    return c;
}

// Validation and store of a descriptor into an owner.
int StoreInto(_VECTORHANDLE *h, OwnerRecord *owner, int type, const void *desc, _VECTOROBJECT *ref) {
    const int v = Y_VecIsObjectValidForAdding(type, desc);
    if (v != YX_OK) return v;
    return MethodsFor(type)->store(h, owner, desc, ref, -1);
}

int ChangeFlag(_VECTORHANDLE *h, _VECTOROBJECT *obj, int on, uint32_t bit, int code) {
    if (!h || !obj) return YX_ERR_PARAMETER;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, obj, true, &owner, &rec);
    if (status != YX_OK) return status;
    _VECTOROBJECT ref = RefOf(rec);
    Event ev(h, code, static_cast<uint32_t>(on));
    ev.e.pObject = &ref;
    status = ev.Before();
    if (status != YX_OK) return status;
    status = FindObject(h, &ref, true, &owner, &rec);
    if (status == YX_OK) {
        if (on) rec->c.Head.dwFlags |= bit;
        else rec->c.Head.dwFlags &= ~bit;
        if (on) obj->dwFlags |= bit;
        else obj->dwFlags &= ~bit;
        ref.dwFlags = rec->c.Head.dwFlags;
    }
    return ev.After(status);
}

int TestFlag(_VECTORHANDLE *h, const _VECTOROBJECT *obj, uint32_t bit) {
    if (!h) return 0;
    if (!obj) {
        const int r = WalkObjects(h, 0, [&](const _VECTOROBJECT &o) { return (o.dwFlags & bit) ? 0 : YX_OK; });
        return r == 0 ? 1 : 0;
    }
    OwnerRecord *owner;
    StoredObject *rec;
    if (FindObject(h, obj, false, &owner, &rec) != YX_OK) return 0;
    return (rec->c.Head.dwFlags & bit) ? 1 : 0;
}

// Box corners of one object or of all walked ones; false when none.
bool BoxOf(_VECTORHANDLE *h, const _VECTOROBJECT *obj, uint32_t flags, _VECTORPOINT *lo, _VECTORPOINT *hi,
           int *status) {
    *status = YX_OK;
    if (obj) {
        OwnerRecord *owner;
        StoredObject *rec;
        *status = FindObject(h, obj, false, &owner, &rec);
        if (*status != YX_OK) return false;
        *lo = rec->c.BoundsMin;
        *hi = rec->c.BoundsMax;
        return true;
    }
    bool any = false;
    WalkObjects(h, flags, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        if (FindObject(h, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        if (!any) {
            *lo = rec->c.BoundsMin;
            *hi = rec->c.BoundsMax;
        } else { // as Y_VecPointMin and Y_VecPointMax
            const _VECTORPOINT &a = rec->c.BoundsMin, &b = rec->c.BoundsMax;
            lo->x = a.x < lo->x ? a.x : lo->x, lo->y = a.y < lo->y ? a.y : lo->y, lo->z = a.z < lo->z ? a.z : lo->z;
            hi->x = b.x > hi->x ? b.x : hi->x, hi->y = b.y > hi->y ? b.y : hi->y, hi->z = b.z > hi->z ? b.z : hi->z;
        }
        any = true;
        return YX_OK;
    });
    return any;
}

// The drawing's transformation and projection, made once for many boxes.
struct ViewOf {
    Transform t;
    Projection p;
    explicit ViewOf(_VECTORHANDLE *h) {
        DrawingTransform(h, &t);
        BuildProjection(h, &p);
    }
};

RECT ProjectedRect(const ViewOf &v, const _VECTORPOINT &lo, const _VECTORPOINT &hi) {
    const Transform &t = v.t;
    const Projection &p = v.p;
    _VECTORPOINT a = lo, b = hi;
    TransformPoint(t.Matrix, &a);
    TransformPoint(t.Matrix, &b);
    const POINT pa = Project(p, a, nullptr), pb = Project(p, b, nullptr);
    RECT r;
    r.left = pa.x < pb.x ? pa.x : pb.x;
    r.right = pa.x < pb.x ? pb.x : pa.x;
    r.top = pa.y < pb.y ? pa.y : pb.y;
    r.bottom = pa.y < pb.y ? pb.y : pa.y;
    return r;
}

// The caller's callback gets a copy of every walked reference.
auto CallerCopy(_VECTORHANDLE *h, VECTORENUMOBJECTSPROC proc, void *user) {
    return [=](const _VECTOROBJECT &o) {
        _VECTOROBJECT copy = o;
        return proc(h, &copy, user);
    };
}

int EnumOwnerObjects(_VECTORHANDLE *h, int kind, int32_t owner, VECTORENUMOBJECTSPROC proc, void *user,
                     uint32_t flags) {
    return WalkOwner(h, kind, owner, flags, CallerCopy(h, proc, user));
}

bool PointInRect(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

// call_once costs thread-local set-up on every call: it runs only until
// the tables stand.
void EnsureTables() {
    if (g_tablesReady.load(std::memory_order_acquire)) return;
    std::call_once(g_once, FillTables);
    g_tablesReady.store(true, std::memory_order_release);
}

const Methods *MethodsFor(int type) {
    if (type < 1 || type > 17) return nullptr;
    EnsureTables();
    return &g_table[type];
}

int TypeOfStored(const StoredObject *rec) { return rec->c.Head.nType; }

StoredObject *ObjectAt(OwnerRecord *owner, int32_t i) {
    if (!owner || !SlotLive(owner->Objects, i)) return nullptr;
    return reinterpret_cast<StoredObject *>(SlotAt(owner->Objects, i));
}

_VECTOROBJECT RefOf(const StoredObject *rec) { return Reference32(rec->c.Head); }

int FindObject(_VECTORHANDLE *h, const _VECTOROBJECT *ref, bool lockTest, OwnerRecord **owner, StoredObject **rec) {
    OwnerRecord *o;
    if (ref->nLayerIndex != -1) {
        o = LayerAt(h, ref->nLayerIndex);
        if (!o) return YX_ERR_VEC_LAYER_NOT_FOUND;
        if (lockTest && o->bLocked) return YX_ERR_VEC_LAYER_LOCKED;
    } else {
        o = GroupAt(h, ref->nGroupIndex);
        if (!o) return YX_ERR_VEC_GROUP_NOT_FOUND;
    }
    StoredObject *r = ObjectAt(o, ref->nIndex);
    if (!r) return YX_ERR_VEC_OBJECT_NOT_FOUND;
    *owner = o;
    *rec = r;
    return YX_OK;
}

void SetHeadFromDesc(StoredObject &rec, const void *desc, int type, const OwnerRecord *owner) {
    std::memcpy(&rec.c.Head, desc, sizeof(_VECTOROBJECT));
    rec.c.Head.nType = type; // dispatch follows the layout the record was built with
    if (static_cast<uint32_t>(rec.c.Head.nSize) == kGuard) rec.c.Head.nSize = MethodsFor(type)->descSize;
    if (owner->nKind == kKindLayer) {
        rec.c.Head.nLayerIndex = owner->nIndex;
        rec.c.Head.nGroupIndex = -1;
    } else {
        rec.c.Head.nLayerIndex = -1;
        rec.c.Head.nGroupIndex = owner->nIndex;
    }
}

int PutRecord(_VECTORHANDLE *h, OwnerRecord *owner, StoredObject &rec, _VECTOROBJECT *ref, int slot) {
    int idx;
    if (slot < 0) {
        idx = Y_VecArrayAdd(&owner->Objects, &rec, sizeof rec);
    } else {
        rec.c.Head.nIndex = slot;
        idx = Y_VecArrayReplace(&owner->Objects, &rec, sizeof rec, slot);
    }
    if (idx < 0) return idx;
    auto *stored = reinterpret_cast<StoredObject *>(SlotAt(owner->Objects, idx));
    stored->c.Head.nIndex = idx;
    if (ref) *ref = RefOf(stored);
    return YX_OK;
}

int BoundsFromVertices(_VECTORHANDLE *h, StoredObject *rec, const int32_t *idx, int n) {
    _VECTORPOINT lo{}, hi{};
    const _VECTORARRAY &a = h->Geometry.Vertices;
    for (int k = 0; k < n; ++k) {
        if (!SlotLive(a, idx[k])) return YX_ERR_VEC_VERTEX;
        const _VECTORPOINT *v = reinterpret_cast<const _VECTORPOINT *>(SlotAt(a, idx[k]));
        if (k == 0) {
            lo = hi = *v;
        } else { // as Y_VecPointMin and Y_VecPointMax
            lo.x = v->x < lo.x ? v->x : lo.x, lo.y = v->y < lo.y ? v->y : lo.y, lo.z = v->z < lo.z ? v->z : lo.z;
            hi.x = v->x > hi.x ? v->x : hi.x, hi.y = v->y > hi.y ? v->y : hi.y, hi.z = v->z > hi.z ? v->z : hi.z;
        }
    }
    lo.nRefCount = hi.nRefCount = 0;
    rec->c.BoundsMin = lo;
    rec->c.BoundsMax = hi;
    rec->c.Center[0] = (lo.x + hi.x) / 2;
    rec->c.Center[1] = (lo.y + hi.y) / 2;
    rec->c.Center[2] = (lo.z + hi.z) / 2;
    return YX_OK;
}

int AddPiece(_VECTORHANDLE *h, const _VECTOROBJECT &owner, int type, void *desc, _VECTOROBJECT *out) {
    if (owner.nLayerIndex != -1) {
        const _VECTORLAYER layer{8, owner.nLayerIndex};
        return Y_VecAddObject(h, &layer, type, desc, out);
    }
    const _VECTORGROUP group{8, owner.nGroupIndex};
    return Y_VecAddObjectToGroup(h, &group, type, desc, out);
}

int DeleteObjectNoEvents(_VECTORHANDLE *h, const _VECTOROBJECT &ref) {
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, &ref, true, &owner, &rec);
    if (status != YX_OK) return status;
    const Methods *m = MethodsFor(TypeOfStored(rec));
    status = m ? m->release(h, rec) : YX_ERR_VEC_BAD_TYPE;
    if (status == YX_OK) {
        FindObject(h, &ref, false, &owner, &rec);
        Y_VecArrayRemove(&owner->Objects, ref.nIndex);
    }
    return status;
}

int CopyObjectImpl(_VECTORHANDLE *d, const _VECTORLAYER *layer, _VECTOROBJECT *out, _VECTORHANDLE *s,
                   const _VECTOROBJECT *obj, bool ignoreLocks) {
    if (!d || !s || !obj) return YX_ERR_PARAMETER;
    if (d->bLocked && !ignoreLocks) return YX_ERR_VEC_LOCKED;
    int32_t li;
    if (FindLayer(d, layer, &li) != YX_OK) return YX_ERR_VEC_LAYER_NOT_FOUND;
    if (LayerAt(d, li)->bLocked && !ignoreLocks) return YX_ERR_VEC_LAYER_LOCKED;
    OwnerRecord *so;
    StoredObject *srec;
    int status = FindObject(s, obj, false, &so, &srec);
    if (status != YX_OK) return status;
    const _VECTOROBJECT sref = RefOf(srec);
    alignas(8) uint8_t desc[512];
    std::memset(desc, 0, sizeof desc);
    status = Y_VecGetObject(s, &sref, sref.nType, desc);
    if (status != YX_OK) return status;
    _VECTORLAYER lref{8, li};
    Event ev(d, VECTOREVENT_COPYOBJECT);
    ev.e.pObject = out;
    ev.e.pLayer = &lref;
    status = ev.Before();
    if (status != YX_OK) {
        Y_VecFreeObject(sref.nType, desc);
        return status;
    }
    _VECTOROBJECT made{};
    if (sref.nType == VECTOR_CLONE) status = MapCloneGroup(d, s, desc);
    OwnerRecord *o = status == YX_OK ? LayerAt(d, li) : nullptr;
    if (status == YX_OK) status = o ? StoreInto(d, o, sref.nType, desc, &made) : YX_ERR_VEC_LAYER_NOT_FOUND;
    Y_VecFreeObject(sref.nType, desc);
    if (status == YX_OK && out) *out = made;
    ev.e.pObject = status == YX_OK ? &made : nullptr;
    return ev.After(status);
}

int AddToGroupImpl(_VECTORHANDLE *h, const _VECTORGROUP *group, int type, void *desc, _VECTOROBJECT *out,
                   bool ignoreLock) {
    if (!h || !desc || !group) return YX_ERR_PARAMETER;
    if (h->bLocked && !ignoreLock) return YX_ERR_VEC_LOCKED;
    if (!GroupAt(h, group->nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORGROUP gref{8, group->nIndex};
    Event ev(h, VECTOREVENT_ADDOBJECTTOGROUP);
    ev.e.pObjectDesc = desc;
    ev.e.pGroup = &gref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    _VECTOROBJECT made{};
    OwnerRecord *g = GroupAt(h, gref.nIndex);
    status = g ? StoreInto(h, g, type, desc, &made) : YX_ERR_VEC_GROUP_NOT_FOUND;
    if (status == YX_OK) {
        OwnerRecord *owner;
        StoredObject *rec;
        if (FindObject(h, &made, false, &owner, &rec) == YX_OK) WidenGroupExtent(h, gref.nIndex, rec);
        if (out) *out = made;
    }
    ev.e.pObject = status == YX_OK ? &made : nullptr;
    return ev.After(status);
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecAddObject(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, int nType, void *pDesc,
                          _VECTOROBJECT *pObject) try {
    if (!pVector || !pDesc) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    int32_t li;
    if (FindLayer(h, pLayer, &li) != YX_OK) return YX_ERR_VEC_LAYER_NOT_FOUND;
    if (LayerAt(h, li)->bLocked) return YX_ERR_VEC_LAYER_LOCKED;
    _VECTORLAYER lref{8, li};
    Event ev(h, VECTOREVENT_ADDOBJECT);
    ev.e.pObjectDesc = pDesc;
    ev.e.pLayer = &lref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    _VECTOROBJECT made{};
    OwnerRecord *o = LayerAt(h, li);
    status = o ? StoreInto(h, o, nType, pDesc, &made) : YX_ERR_VEC_LAYER_NOT_FOUND;
    if (status == YX_OK && pObject) *pObject = made;
    ev.e.pObject = status == YX_OK ? &made : nullptr;
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecDeleteObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    _VECTOROBJECT ref{};
    if (pObject) ref = Reference32(*pObject);
    Event ev(h, VECTOREVENT_DELETEOBJECT, dwFlags);
    ev.e.pObject = pObject ? &ref : nullptr;
    int status = ev.Before();
    if (status != YX_OK) return status;
    ev.e.pObject = nullptr;
    if (pObject) return ev.After(DeleteObjectNoEvents(h, ref));
    bool skipped = false;
    status = WalkObjects(h, dwFlags, [&](const _VECTOROBJECT &o) {
        _VECTOROBJECT victim = o;
        const int r = Y_VecDeleteObject(h, &victim, 0);
        if (r == YX_VEC_SKIPPED) {
            skipped = true;
            return YX_OK;
        }
        return r;
    });
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecCopyObject(_VECTORHANDLE *pDst, const _VECTORLAYER *pDstLayer, _VECTOROBJECT *pNew,
                           _VECTORHANDLE *pSrc, const _VECTOROBJECT *pSrcObject) try {
    return CopyObjectImpl(pDst, pDstLayer, pNew, pSrc, pSrcObject, false);
} YX_CATCH(-1)

YX_API int Y_VecGetObject(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, int nType, void *pDesc) try {
    if (!pVector || !pObject || !pDesc) return YX_ERR_PARAMETER;
    OwnerRecord *owner;
    StoredObject *rec;
    const int status = FindObject(pVector, pObject, false, &owner, &rec);
    if (status != YX_OK) return status;
    if (nType != 0 && Family(nType) != Family(TypeOfStored(rec))) return YX_ERR_VEC_BAD_TYPE;
    std::memcpy(pDesc, &rec->c.Head, sizeof(_VECTOROBJECT));
    if (nType == 0) {
        static_cast<_VECTOROBJECT *>(pDesc)->nSize = 32;
        return YX_OK;
    }
    return MethodsFor(nType)->get(pVector, rec, pDesc);
} YX_CATCH(-1)

YX_API int Y_VecSetObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int nType, void *pDesc) try {
    if (!pVector || !pObject || !pDesc) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(h, pObject, true, &owner, &rec);
    if (status != YX_OK) return status;
    _VECTOROBJECT ref = RefOf(rec);
    Event ev(h, VECTOREVENT_SETOBJECT, static_cast<uint32_t>(nType));
    ev.e.pObject = &ref;
    ev.e.pObjectDesc = pDesc;
    status = ev.Before();
    if (status != YX_OK) return status; // refused: the object stays as it was
    status = FindObject(h, &ref, true, &owner, &rec);
    if (status == YX_OK && nType != 0 && Family(nType) != Family(TypeOfStored(rec))) status = YX_ERR_VEC_BAD_TYPE;
    if (status == YX_OK) {
        const auto *head = static_cast<const _VECTOROBJECT *>(pDesc);
        rec->c.Head.nROP = head->nROP;
        rec->c.Head.dwFlags = head->dwFlags;
        rec->c.Head.dwUserData = head->dwUserData;
        if (nType != 0) status = MethodsFor(TypeOfStored(rec))->set(h, rec, pDesc);
    }
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecExplodeObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    _VECTOROBJECT ref{};
    if (pObject) ref = Reference32(*pObject);
    Event ev(h, VECTOREVENT_EXPLODEOBJECT, dwFlags);
    ev.e.pObject = pObject ? &ref : nullptr;
    int status = ev.Before();
    if (status != YX_OK) return status;
    if (pObject) {
        OwnerRecord *owner;
        StoredObject *rec;
        status = FindObject(h, &ref, false, &owner, &rec);
        if (status == YX_OK) {
            const _VECTOROBJECT current = RefOf(rec);
            status = MethodsFor(TypeOfStored(rec))->explode(h, &current, dwFlags);
        }
        return ev.After(status);
    }
    std::vector<_VECTOROBJECT> refs;
    try {
        WalkObjects(h, dwFlags, [&](const _VECTOROBJECT &o) {
            refs.push_back(o);
            return YX_OK;
        });
    } catch (...) {
        return ev.After(YX_ERR_NO_MEMORY);
    }
    bool skipped = false;
    status = YX_OK;
    for (auto &r : refs) {
        const int e = Y_VecExplodeObject(h, &r, dwFlags & VECTOR_FLAGS_EXPLODE_TO_LINES);
        if (e == YX_VEC_SKIPPED) skipped = true;
        else if (e != YX_OK) { status = e; break; }
    }
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecGetObjectParallelogram(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, _VECTORPOINT *pMin,
                                       _VECTORPOINT *pMax, uint32_t dwFlags) try {
    if (!pVector || !pMin || !pMax) return YX_ERR_PARAMETER;
    _VECTORPOINT lo{}, hi{};
    int status;
    if (!BoxOf(pVector, pObject, dwFlags, &lo, &hi, &status)) {
        if (status != YX_OK) return status;
        lo = hi = _VECTORPOINT{};
    }
    if (dwFlags & VECTOR_FLAGS_VIEW_TRANSFORMED) {
        Transform t;
        DrawingTransform(pVector, &t);
        TransformPoint(t.Matrix, &lo);
        TransformPoint(t.Matrix, &hi);
        const _VECTORPOINT a = lo, b = hi;
        Y_VecPointMin(&lo, &a, &b);
        Y_VecPointMax(&hi, &a, &b);
    }
    Y_VecPointCopy(pMin, &lo);
    Y_VecPointCopy(pMax, &hi);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecGetObjectRect(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, RECT *pRect, uint32_t dwFlags) try {
    if (!pVector || !pRect) return YX_ERR_PARAMETER;
    _VECTORPOINT lo, hi;
    int status;
    if (!BoxOf(pVector, pObject, dwFlags, &lo, &hi, &status)) {
        if (status != YX_OK) return status;
        *pRect = RECT{0, 0, 0, 0};
        return YX_OK;
    }
    const ViewOf view(pVector);
    if (pObject) {
        *pRect = ProjectedRect(view, lo, hi);
        return YX_OK;
    }
    // the union of the objects' own rectangles
    bool first = true;
    WalkObjects(pVector, dwFlags, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        if (FindObject(pVector, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        const RECT r = ProjectedRect(view, rec->c.BoundsMin, rec->c.BoundsMax);
        if (first) *pRect = r;
        else {
            if (r.left < pRect->left) pRect->left = r.left;
            if (r.top < pRect->top) pRect->top = r.top;
            if (r.right > pRect->right) pRect->right = r.right;
            if (r.bottom > pRect->bottom) pRect->bottom = r.bottom;
        }
        first = false;
        return YX_OK;
    });
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecIsObjectInsideParallelogram(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject,
                                            const _VECTORPOINT *p1, const _VECTORPOINT *p2, uint32_t dwFlags) try {
    if (!pVector || !p1 || !p2) return 0;
    auto inside = [&](const StoredObject *r) {
        const _VECTORPOINT &lo = r->c.BoundsMin, &hi = r->c.BoundsMax;
        return lo.x <= p1->x && lo.y <= p1->y && lo.z <= p1->z && hi.x >= p2->x && hi.y >= p2->y && hi.z >= p2->z;
    };
    OwnerRecord *owner;
    StoredObject *rec;
    if (pObject) return FindObject(pVector, pObject, false, &owner, &rec) == YX_OK && inside(rec) ? 1 : 0;
    bool any = false, all = true;
    WalkObjects(pVector, dwFlags, [&](const _VECTOROBJECT &o) {
        if (FindObject(pVector, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        any = true;
        if (!inside(rec)) all = false;
        return all ? YX_OK : 0;
    });
    return any && all ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_VecIsObjectInsideRect(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, const RECT *pRect,
                                   uint32_t dwFlags) try {
    if (!pVector || !pRect) return 0;
    Transform t;
    DrawingTransform(pVector, &t);
    Projection p;
    BuildProjection(pVector, &p);
    auto inside = [&](const StoredObject *r) {
        _VECTORPOINT a = r->c.BoundsMin, b = r->c.BoundsMax;
        TransformPoint(t.Matrix, &a);
        TransformPoint(t.Matrix, &b);
        return PointInRect(*pRect, Project(p, a, nullptr)) && PointInRect(*pRect, Project(p, b, nullptr));
    };
    OwnerRecord *owner;
    StoredObject *rec;
    if (pObject) return FindObject(pVector, pObject, false, &owner, &rec) == YX_OK && inside(rec) ? 1 : 0;
    bool any = false, all = true;
    WalkObjects(pVector, dwFlags, [&](const _VECTOROBJECT &o) {
        if (FindObject(pVector, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        any = true;
        if (!inside(rec)) all = false;
        return all ? YX_OK : 0;
    });
    return any && all ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_VecSelectObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int bSelect) try {
    return ChangeFlag(pVector, pObject, bSelect != 0 ? bSelect : 0, VECTOR_OBJECT_SELECTED, VECTOREVENT_SELECTOBJECT);
} YX_CATCH(-1)

YX_API int Y_VecIsObjectSelected(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject) try {
    return TestFlag(pVector, pObject, VECTOR_OBJECT_SELECTED);
} YX_CATCH(-1)

YX_API int Y_VecHideObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int bHide) try {
    return ChangeFlag(pVector, pObject, bHide, VECTOR_OBJECT_HIDDEN, VECTOREVENT_HIDEOBJECT);
} YX_CATCH(-1)

YX_API int Y_VecIsObjectHidden(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject) try {
    return TestFlag(pVector, pObject, VECTOR_OBJECT_HIDDEN);
} YX_CATCH(-1)

YX_API int Y_VecEnumObjects(_VECTORHANDLE *pVector, VECTORENUMOBJECTSPROC pfnCallback, void *pUserData,
                            uint32_t dwFlags) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    return WalkObjects(pVector, dwFlags, CallerCopy(pVector, pfnCallback, pUserData));
} YX_CATCH(-1)

YX_API int Y_VecEnumObjectsInLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer,
                                   VECTORENUMOBJECTSPROC pfnCallback, void *pUserData, uint32_t dwFlags) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    int32_t li;
    if (FindLayer(pVector, pLayer, &li) != YX_OK) return YX_ERR_VEC_LAYER_NOT_FOUND;
    return EnumOwnerObjects(pVector, kKindLayer, li, pfnCallback, pUserData, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecEnumObjectsInGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup,
                                   VECTORENUMOBJECTSPROC pfnCallback, void *pUserData, uint32_t dwFlags) try {
    if (!pVector || !pfnCallback || !pGroup) return YX_ERR_PARAMETER;
    if (!GroupAt(pVector, pGroup->nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    return EnumOwnerObjects(pVector, kKindGroup, pGroup->nIndex, pfnCallback, pUserData, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecSetObjectAttributes(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, const int *pnROP,
                                    const _VECTORPEN *pPen, const _VECTORBRUSH *pBrush, const _VECTORFONT *pFont,
                                    uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    _VECTOROBJECT ref{};
    if (pObject) ref = Reference32(*pObject);
    Event ev(h, VECTOREVENT_OBJECTATTRIBUTES, dwFlags);
    ev.e.pObject = pObject ? &ref : nullptr;
    int status = ev.Before();
    if (status != YX_OK) return status;
    if (pObject) {
        OwnerRecord *owner;
        StoredObject *rec;
        status = FindObject(h, &ref, false, &owner, &rec);
        if (status == YX_OK) {
            const _VECTOROBJECT cur = RefOf(rec);
            alignas(8) uint8_t desc[512];
            std::memset(desc, 0, sizeof desc);
            status = Y_VecGetObject(h, &cur, cur.nType, desc);
            if (status == YX_OK) {
                if (pnROP) reinterpret_cast<_VECTOROBJECT *>(desc)->nROP = *pnROP;
                MethodsFor(cur.nType)->putAttributes(desc, pPen, pBrush, pFont);
                _VECTOROBJECT target = cur;
                status = Y_VecSetObject(h, &target, cur.nType, desc);
                Y_VecFreeObject(cur.nType, desc);
            }
        }
        return ev.After(status);
    }
    bool skipped = false;
    status = WalkObjects(h, dwFlags, [&](const _VECTOROBJECT &o) {
        _VECTOROBJECT one = o;
        const int r = Y_VecSetObjectAttributes(h, &one, pnROP, pPen, pBrush, pFont, 0);
        if (r == YX_VEC_SKIPPED) {
            skipped = true;
            return YX_OK;
        }
        return r;
    });
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecGetObjectAttributes(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, int *pnROP,
                                    _VECTORPEN *pPen, _VECTORBRUSH *pBrush, _VECTORFONT *pFont) try {
    if (!pVector || !pObject) return YX_ERR_PARAMETER;
    OwnerRecord *owner;
    StoredObject *rec;
    int status = FindObject(pVector, pObject, false, &owner, &rec);
    if (status != YX_OK) return status;
    const _VECTOROBJECT cur = RefOf(rec);
    alignas(8) uint8_t desc[512];
    std::memset(desc, 0, sizeof desc);
    status = Y_VecGetObject(pVector, &cur, cur.nType, desc);
    if (status != YX_OK) return status;
    if (pnROP) *pnROP = reinterpret_cast<_VECTOROBJECT *>(desc)->nROP;
    MethodsFor(cur.nType)->takeAttributes(desc, pPen, pBrush, pFont);
    Y_VecFreeObject(cur.nType, desc);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecAddObjectToGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, int nType, void *pDesc,
                                 _VECTOROBJECT *pObject) try {
    return AddToGroupImpl(pVector, pGroup, nType, pDesc, pObject, false);
} YX_CATCH(-1)
