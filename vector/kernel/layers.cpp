// Layers and groups: the named owners of a drawing's objects.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <cctype>
#include <cstdio>

namespace yx::vec {

int CopyObjectImpl(_VECTORHANDLE *d, const _VECTORLAYER *layer, _VECTOROBJECT *out, _VECTORHANDLE *s,
                   const _VECTOROBJECT *obj, bool ignoreLocks); // objects.cpp
int AddToGroupImpl(_VECTORHANDLE *h, const _VECTORGROUP *group, int type, void *desc, _VECTOROBJECT *out,
                   bool ignoreLock);

namespace {

// Both the slot and the stored kind must fit, otherwise the result is null. The pointer leads into
// the array's own storage, so callers fetch it again after steps that may change the drawing.
OwnerRecord *OwnerAt(const _VECTORARRAY &a, int32_t i, int kind) {
    if (!SlotLive(a, i)) return nullptr;
    auto *o = reinterpret_cast<OwnerRecord *>(SlotAt(a, i));
    return o->nKind == kind ? o : nullptr;
}

// Compares byte by byte without regard to case, so Base matches BASE. The casts matter because
// tolower is undefined for negative char values. A shorter name differs at its terminator.
bool SameName(const char *a, const char *b) {
    for (;; ++a, ++b) {
        const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y) return false;
        if (!x) return true;
    }
}

// dst must hold 41 bytes. Longer names are cut to 40 characters, and src is not read beyond its
// first 40 bytes, so it need not be terminated within them.
void CopyName(char *dst, const char *src) {
    size_t n = 0;
    while (n < 40 && src[n]) ++n;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Returns the lowest matching slot. except leaves one slot out, so that an owner being renamed
// doesn't clash with itself; -1 leaves out none.
int32_t FindByName(_VECTORHANDLE *h, int kind, const char *name, int32_t except) {
    const _VECTORARRAY &a = kind == kKindLayer ? h->Layers : h->Groups;
    for (int32_t i = 0; i < a.nCount; ++i) {
        const OwnerRecord *o = OwnerAt(a, i, kind);
        if (o && i != except && SameName(o->szName, name)) return i;
    }
    return -1;
}

int Missing(int kind) { return kind == kKindLayer ? YX_ERR_VEC_LAYER_NOT_FOUND : YX_ERR_VEC_GROUP_NOT_FOUND; }
int Taken(int kind) { return kind == kKindLayer ? YX_ERR_VEC_LAYER_EXISTS : YX_ERR_VEC_GROUP_EXISTS; }

// Adding a layer or a group, with renaming of duplicates.
int AddOwner(_VECTORHANDLE *h, int kind, char *descName, const void *desc, int32_t visible, int32_t locked,
             int32_t tag, int32_t *outIndex, uint32_t flags) {
    Event ev(h, kind == kKindLayer ? VECTOREVENT_ADDLAYER : VECTOREVENT_ADDGROUP, flags);
    if (kind == kKindLayer) ev.e.pLayerDesc = const_cast<_VECTORLAYERDESC *>(static_cast<const _VECTORLAYERDESC *>(desc));
    else ev.e.pGroupDesc = const_cast<_VECTORGROUPDESC *>(static_cast<const _VECTORGROUPDESC *>(desc));
    // The name is read after this event, so a handler can still change it in the descriptor. The
    // visible, locked and tag values were passed in before it and stay as they were.
    const int r = ev.Before();
    if (r != YX_OK) return r;
    char name[41];
    CopyName(name, descName);
    // Each attempt appends its number to the name left by the attempt before. If Layer is taken,
    // Layer0 is tried, then Layer01, then Layer012. Without the rename flag, or after 1000
    // attempts, the name counts as taken.
    for (int attempt = 0; FindByName(h, kind, name, -1) >= 0; ++attempt) {
        if (!(flags & VECTOR_FLAGS_RENAME_DUPLICATES) || attempt >= 1000) return ev.After(Taken(kind));
        char num[16];
        const int digits = std::snprintf(num, sizeof num, "%d", attempt);
        size_t len = std::strlen(name);
        // Keeps the result within 40 characters by letting the digits overwrite the tail. With a
        // 40-character name and one digit, len becomes 39 and only the last character is replaced.
        if (len + static_cast<size_t>(digits) > 40) len = 40 - static_cast<size_t>(digits);
        std::memcpy(name + len, num, static_cast<size_t>(digits) + 1);
    }
    // The caller's descriptor receives the name actually used, whether it was cut or renamed.
    std::memcpy(descName, name, std::strlen(name) + 1);
    OwnerRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.nSize = kOwnerDocSize;
    std::memcpy(rec.szName, name, sizeof name);
    // Groups have neither flag, so both are stored as 0 whatever was passed.
    rec.bVisible = kind == kKindLayer ? visible : 0;
    rec.bLocked = kind == kKindLayer ? locked : 0;
    rec.nUserTag = tag;
    rec.nKind = kind;
    // The grow step chosen here stays with the owner: EmptyOwner reads it back when it resets the
    // array.
    Y_VecArrayReset(&rec.Objects, kSlotSize, kind == kKindLayer ? kLayerGrow : kGroupGrow, kGuard);
    _VECTORARRAY &a = kind == kKindLayer ? h->Layers : h->Groups;
    const int idx = Y_VecArrayAdd(&a, &rec, sizeof rec);
    if (idx < 0) return ev.After(idx);
    // The slot is known only once the record has been added, so the record's own index is filled
    // in afterwards.
    reinterpret_cast<OwnerRecord *>(SlotAt(a, idx))->nIndex = idx;
    *outIndex = idx;
    // The finished reference is shown to the closing event. Layer and group references have the
    // same layout, which is why one local serves both; it lives only until this function returns.
    _VECTORLAYER made{8, idx};
    if (kind == kKindLayer) ev.e.pLayer = &made;
    else ev.e.pGroup = reinterpret_cast<_VECTORGROUP *>(&made);
    return ev.After(YX_OK);
}

// Deletes every live object of a layer or group in slot order.
int EmptyOwner(_VECTORHANDLE *h, int kind, int32_t index) {
    bool skipped = false;
    for (int32_t i = 0;; ++i) {
        // Fetched again in each round, because deleting an object can raise events whose handlers
        // may change the drawing or even remove this owner.
        OwnerRecord *o = kind == kKindLayer ? LayerAt(h, index) : GroupAt(h, index);
        if (!o) return Missing(kind);
        if (i >= o->Objects.nCount) break;
        if (!ObjectAt(o, i)) continue;
        _VECTOROBJECT ref = RefOf(ObjectAt(o, i));
        // a drawing freed with no callback: no one sees the object events
        const int r = PoolsTearingDown(h) ? DeleteObjectNoEvents(h, ref) : Y_VecDeleteObject(h, &ref, 0);
        if (r == YX_VEC_SKIPPED) skipped = true;
        else if (r != YX_OK) return r;
    }
    // Skipped objects are still in the array, so it must not be freed. The caller learns from the
    // status that the owner is not empty.
    if (skipped) return YX_VEC_SKIPPED;
    OwnerRecord *o = kind == kKindLayer ? LayerAt(h, index) : GroupAt(h, index);
    // Deleting the objects leaves their slots behind; freeing and resetting the array drops those
    // too. The step is saved first because the reset needs it again.
    const int32_t grow = o->Objects.nGrowStep;
    Y_VecArrayFree(&o->Objects);
    Y_VecArrayReset(&o->Objects, kSlotSize, grow, kGuard);
    return YX_OK;
}

// The first object sets the box instead of widening it. Widening a zeroed box by an object that
// spans 10 to 20 would give 0 to 20 and pull in the origin.
void Widen(OwnerRecord *g, const StoredObject *rec, bool first) {
    if (first) {
        g->ExtentMin = rec->c.BoundsMin;
        g->ExtentMax = rec->c.BoundsMax;
    } else {
        Y_VecPointMin(&g->ExtentMin, &g->ExtentMin, &rec->c.BoundsMin);
        Y_VecPointMax(&g->ExtentMax, &g->ExtentMax, &rec->c.BoundsMax);
    }
    g->ExtentMin.nRefCount = g->ExtentMax.nRefCount = 0;
    g->Center[0] = (g->ExtentMin.x + g->ExtentMax.x) / 2;
    g->Center[1] = (g->ExtentMin.y + g->ExtentMax.y) / 2;
    g->Center[2] = (g->ExtentMin.z + g->ExtentMax.z) / 2;
}

OwnerRecord *OwnerOf(_VECTORHANDLE *h, int kind, int32_t i) { return kind == kKindLayer ? LayerAt(h, i) : GroupAt(h, i); }
const _VECTORARRAY &OwnersOf(_VECTORHANDLE *h, int kind) { return kind == kKindLayer ? h->Layers : h->Groups; }

// nCount also covers slots of deleted owners, so the live ones have to be counted.
int CountOwners(_VECTORHANDLE *h, int kind) {
    int n = 0;
    for (int32_t i = 0; i < OwnersOf(h, kind).nCount; ++i) n += OwnerOf(h, kind, i) != nullptr;
    return n;
}

// The slot of the n-th live layer or group, or -1.
int32_t NthOwner(_VECTORHANDLE *h, int kind, int n) {
    // k moves on for live owners only. With slots 0 and 2 live and 1 free, n = 1 gives slot 2. A
    // negative n or one past the end gives -1.
    for (int32_t i = 0, k = 0; i < OwnersOf(h, kind).nCount; ++i)
        if (OwnerOf(h, kind, i) && k++ == n) return i;
    return -1;
}

// Layer and group references are both (8, slot).
template <class Ref, class Proc> int EnumOwners(_VECTORHANDLE *h, int kind, Proc proc, void *user) {
    // The callback's last status is the result, and a value other than YX_OK ends the loop. With
    // no live owners the result is YX_OK. Count and slot are checked in each round, so the
    // callback may add or delete owners.
    int last = YX_OK;
    for (int32_t i = 0; i < OwnersOf(h, kind).nCount; ++i) {
        if (!OwnerOf(h, kind, i)) continue;
        Ref ref{8, i};
        last = proc(h, &ref, user);
        if (last != YX_OK) break;
    }
    return last;
}

// Empties the destination of a replacing copy; with IGNORE_LOCKS the
// drawing lock is lifted for it. YX_VEC_SKIPPED sets *skipped.
template <class F> int EmptyForReplace(_VECTORHANDLE *d, bool ignore, bool *skipped, F &&empty) {
    // The emptying functions check the drawing lock themselves, so an ignored lock has to be
    // really off while they run. It is set again before the status is looked at, so a failure
    // can't leave the drawing unlocked.
    const bool drawingLock = d->bLocked != 0;
    if (ignore) d->bLocked = 0;
    const int status = empty();
    if (ignore && drawingLock) d->bLocked = 1;
    // Objects that could not be deleted don't stop the copy. The flag carries the fact to the
    // caller, which reports it at the end.
    if (status == YX_VEC_SKIPPED) {
        *skipped = true;
        return YX_OK;
    }
    return status;
}

// Copies the source owner's objects one by one (the copy step differs for
// layers and groups); skipped copies set *skipped, the first failure ends.
template <class F> int CopyOwnerObjects(_VECTORHANDLE *s, int kind, int32_t src, uint32_t flags, bool *skipped, F &&copy) {
    const OwnerRecord *o = OwnerOf(s, kind, src);
    const int32_t n = o ? o->Objects.nCount : 0; // a copy into itself stops
    for (int32_t i = 0; i < n; ++i) {
        // Copying may raise events or, when an owner is copied into itself, grow this very array,
        // so both the owner and the object are fetched again. With three objects in slots 0 to 2,
        // a copy into itself reads just those slots and not the new ones.
        OwnerRecord *from = OwnerOf(s, kind, src);
        if (!from) break;
        StoredObject *r = ObjectAt(from, i);
        if (!r) continue;
        // Excluded objects are left out silently and don't count as skipped; the same goes for
        // unselected ones when only the selection is wanted.
        const uint32_t f = r->c.Head.dwFlags;
        if (f & VECTOR_OBJECT_EXCLUDED) continue;
        if ((flags & VECTOR_FLAGS_SELECTED_ONLY) && !(f & VECTOR_OBJECT_SELECTED)) continue;
        const int c = copy(RefOf(r));
        if (c == YX_VEC_SKIPPED) *skipped = true;
        else if (c != YX_OK) return c;
    }
    return YX_OK;
}

} // namespace

OwnerRecord *LayerAt(_VECTORHANDLE *h, int32_t i) { return OwnerAt(h->Layers, i, kKindLayer); }
OwnerRecord *GroupAt(_VECTORHANDLE *h, int32_t i) { return OwnerAt(h->Groups, i, kKindGroup); }

// A null reference means the active layer. *index is written on success only.
int FindLayer(_VECTORHANDLE *h, const _VECTORLAYER *layer, int32_t *index) {
    const int32_t i = layer ? layer->nIndex : h->nActiveLayer;
    if (!LayerAt(h, i)) return YX_ERR_VEC_LAYER_NOT_FOUND;
    *index = i;
    return YX_OK;
}

// To be called after the object has been added: a live count of 1 then means it is alone, and the
// box starts from it instead of widening an old one.
int WidenGroupExtent(_VECTORHANDLE *h, int32_t group, const StoredObject *rec) {
    OwnerRecord *g = GroupAt(h, group);
    if (!g) return YX_ERR_VEC_GROUP_NOT_FOUND;
    Widen(g, rec, g->Objects.nLive == 1);
    return YX_OK;
}

// Rebuilds the box from nothing, since Widen can only enlarge it and can't follow a deleted or
// shrunken object.
int RecomputeGroupExtent(_VECTORHANDLE *h, int32_t group, int depth) {
    OwnerRecord *g = GroupAt(h, group);
    if (!g) return YX_ERR_VEC_GROUP_NOT_FOUND;
    std::memset(&g->ExtentMin, 0, sizeof g->ExtentMin);
    std::memset(&g->ExtentMax, 0, sizeof g->ExtentMax);
    bool first = true;
    for (int32_t i = 0; i < g->Objects.nCount; ++i) {
        const StoredObject *r = ObjectAt(g, i);
        if (!r) continue;
        // A clone's bounds depend on its group, so that group is brought up to date first. The
        // depth limit ends the descent when groups refer to each other in a circle; beyond it, the
        // clone's stored bounds are used as they are.
        if (TypeOfStored(r) == VECTOR_CLONE && depth < 32) {
            RecomputeGroupExtent(h, r->clone.GroupIndex, depth + 1);
            g = GroupAt(h, group);
            StoredObject *clone = ObjectAt(g, i);
            MethodsFor(VECTOR_CLONE)->bounds(h, clone); // from the group just recomputed
            r = clone;
        }
        Widen(g, r, first);
        first = false;
    }
    // The extents were zeroed at the start, but the centre is otherwise set only by Widen, which
    // never ran for an empty group.
    if (first) std::memset(g->Center, 0, sizeof g->Center);
    return YX_OK;
}

} // namespace yx::vec

using namespace yx::vec;

// ---- layers -----------------------------------------------------------------

YX_API int Y_VecAddLayer(_VECTORHANDLE *pVector, _VECTORLAYERDESC *pDesc, _VECTORLAYER *pLayer, uint32_t dwFlags) try {
    if (!pVector || !pDesc) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    int32_t idx = -1;
    const int r = AddOwner(pVector, kKindLayer, pDesc->szName, pDesc, pDesc->bVisible, pDesc->bLocked,
                           pDesc->nUserTag, &idx, dwFlags);
    // pLayer may be null when the caller has no use for the reference, and it is left untouched on
    // failure.
    if (r == YX_OK && pLayer) *pLayer = _VECTORLAYER{8, idx};
    return r;
} YX_CATCH(-1)

YX_API int Y_VecDeleteLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer) try {
    if (!pVector || !pLayer) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (!LayerAt(h, pLayer->nIndex)) return YX_ERR_VEC_LAYER_NOT_FOUND;
    _VECTORLAYER ref{8, pLayer->nIndex};
    Event ev(h, VECTOREVENT_DELETELAYER);
    ev.e.pLayer = &ref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    // The closing event carries no reference, because by then the layer may be gone.
    ev.e.pLayer = nullptr;
    // The locks are checked in there, after the delete event has been raised. A locked drawing, a
    // locked layer or a single skipped object yields another status than YX_OK, and the layer then
    // stays.
    status = Y_VecEmptyLayer(h, &ref);
    if (status == YX_OK) {
        OwnerRecord *o = LayerAt(h, ref.nIndex);
        if (!o) return ev.After(YX_ERR_VEC_LAYER_NOT_FOUND);
        Y_VecArrayFree(&o->Objects);
        Y_VecArrayRemove(&h->Layers, ref.nIndex);
        // A deleted active layer hands over to the lowest live slot. If slot 0 was active and 2
        // and 3 remain, 2 becomes active; with no layer left the index stays -1.
        if (h->nActiveLayer == ref.nIndex) {
            h->nActiveLayer = -1;
            for (int32_t i = 0; i < h->Layers.nCount && h->nActiveLayer < 0; ++i)
                if (LayerAt(h, i)) h->nActiveLayer = i;
        }
    }
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecEmptyLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer) try {
    if (!pVector || !pLayer) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    OwnerRecord *o = LayerAt(pVector, pLayer->nIndex);
    if (!o) return YX_ERR_VEC_LAYER_NOT_FOUND;
    // A locked layer is refused before the event, so handlers aren't told of an emptying that
    // can't take place.
    if (o->bLocked) return YX_ERR_VEC_LAYER_LOCKED;
    _VECTORLAYER ref{8, pLayer->nIndex};
    Event ev(pVector, VECTOREVENT_EMPTYLAYER);
    ev.e.pLayer = &ref;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    return ev.After(EmptyOwner(pVector, kKindLayer, ref.nIndex));
} YX_CATCH(-1)

YX_API int Y_VecCopyLayer(_VECTORHANDLE *pDst, const _VECTORLAYER *pDstLayer, _VECTORHANDLE *pSrc,
                          const _VECTORLAYER *pSrcLayer, uint32_t dwFlags) try {
    if (!pDst || !pSrc) return YX_ERR_PARAMETER;
    _VECTORHANDLE *d = pDst, *s = pSrc;
    const bool ignore = (dwFlags & VECTOR_FLAGS_IGNORE_LOCKS) != 0;
    if (d->bLocked && !ignore) return YX_ERR_VEC_LOCKED;
    int32_t dl, sl;
    // Either reference may be null and then means the active layer of its own drawing.
    if (FindLayer(d, pDstLayer, &dl) != YX_OK || FindLayer(s, pSrcLayer, &sl) != YX_OK)
        return YX_ERR_VEC_LAYER_NOT_FOUND;
    if (LayerAt(d, dl)->bLocked && !ignore) return YX_ERR_VEC_LAYER_LOCKED;
    _VECTORLAYER dref{8, dl};
    Event ev(d, VECTOREVENT_COPYLAYER, dwFlags);
    ev.e.pLayer = &dref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    // Looked up again, since a handler of the opening event may have deleted the layer.
    OwnerRecord *dst = LayerAt(d, dl);
    if (!dst) return ev.After(YX_ERR_VEC_LAYER_NOT_FOUND);
    // Y_VecEmptyLayer refuses a locked layer, so the lock is lifted for the whole copy. If
    // emptying fails, the old value is put back; otherwise the source layer's lock replaces it at
    // the end.
    const int32_t oldLock = dst->bLocked;
    dst->bLocked = 0;
    bool skipped = false;
    if (dwFlags & VECTOR_FLAGS_REPLACE) {
        status = EmptyForReplace(d, ignore, &skipped, [&] { return Y_VecEmptyLayer(d, &dref); });
        if (status != YX_OK) {
            if ((dst = LayerAt(d, dl))) dst->bLocked = oldLock;
            return ev.After(status);
        }
    }
    // The destination becomes active only if the source layer is the active one in its own
    // drawing.
    if ((dwFlags & VECTOR_FLAGS_FOLLOW_ACTIVE) && s->nActiveLayer == sl) d->nActiveLayer = dl;
    if ((dst = LayerAt(d, dl)) && LayerAt(s, sl)) dst->bVisible = LayerAt(s, sl)->bVisible;
    status = CopyOwnerObjects(s, kKindLayer, sl, dwFlags, &skipped, [&](const _VECTOROBJECT &ref) {
        return CopyObjectImpl(d, &dref, nullptr, s, &ref, ignore);
    });
    // The lock is taken over after the objects, so that it can't stand in the way of the copies.
    // This step also runs when copying has failed part way.
    if ((dst = LayerAt(d, dl)) && LayerAt(s, sl)) dst->bLocked = LayerAt(s, sl)->bLocked;
    // A real error takes precedence; skipped objects are reported only when nothing else went
    // wrong.
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecGetLayerByName(_VECTORHANDLE *pVector, const char *pszName, _VECTORLAYER *pLayer) try {
    if (!pVector || !pszName || !pLayer) return YX_ERR_PARAMETER;
    const int32_t i = FindByName(pVector, kKindLayer, pszName, -1);
    if (i < 0) return YX_ERR_VEC_LAYER_NOT_FOUND;
    *pLayer = _VECTORLAYER{8, i};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecGetLayerCount(_VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    return CountOwners(pVector, kKindLayer);
} YX_CATCH(-1)

YX_API int Y_VecGetLayerByIndex(_VECTORHANDLE *pVector, int nIndex, _VECTORLAYER *pLayer) try {
    if (!pVector || !pLayer) return YX_ERR_PARAMETER;
    // nIndex counts live layers, while the reference returned holds a slot. The two drift apart
    // once a layer in front has been deleted.
    const int32_t i = NthOwner(pVector, kKindLayer, nIndex);
    if (i < 0) return YX_ERR_VEC_LAYER_NOT_FOUND;
    *pLayer = _VECTORLAYER{8, i};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecGetLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, _VECTORLAYERDESC *pDesc) try {
    if (!pVector || !pLayer || !pDesc) return YX_ERR_PARAMETER;
    const OwnerRecord *o = LayerAt(pVector, pLayer->nIndex);
    if (!o) return YX_ERR_VEC_LAYER_NOT_FOUND;
    std::memset(pDesc, 0, sizeof *pDesc);
    pDesc->nSize = 57;
    std::memcpy(pDesc->szName, o->szName, sizeof pDesc->szName);
    pDesc->bVisible = o->bVisible;
    pDesc->bLocked = o->bLocked;
    pDesc->nUserTag = o->nUserTag;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecFreeLayer(_VECTORLAYERDESC *pDesc) try { return pDesc ? YX_OK : YX_ERR_PARAMETER; } YX_CATCH(-1)

YX_API int Y_VecSetLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, _VECTORLAYERDESC *pDesc) try {
    if (!pVector || !pLayer || !pDesc) return YX_ERR_PARAMETER;
    // Only the drawing's lock is checked. A locked layer can still be changed here, which is also
    // how its lock gets cleared.
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    const int32_t i = pLayer->nIndex;
    if (!LayerAt(pVector, i)) return YX_ERR_VEC_LAYER_NOT_FOUND;
    char name[41];
    CopyName(name, pDesc->szName);
    // The layer's own slot is left out of the search, so it may keep its name or change just the
    // case of it.
    if (FindByName(pVector, kKindLayer, name, i) >= 0) return YX_ERR_VEC_LAYER_EXISTS;
    // Name and values are taken before the event, so what a handler writes into pDesc has no
    // effect, unlike the name when a layer is added.
    const _VECTORLAYERDESC desc = *pDesc;
    _VECTORLAYER ref{8, i};
    Event ev(pVector, VECTOREVENT_SETLAYER);
    ev.e.pLayer = &ref;
    ev.e.pLayerDesc = pDesc;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    OwnerRecord *o = LayerAt(pVector, i);
    if (!o) return ev.After(YX_ERR_VEC_LAYER_NOT_FOUND);
    std::memcpy(o->szName, name, sizeof name);
    o->bVisible = desc.bVisible;
    o->bLocked = desc.bLocked;
    o->nUserTag = desc.nUserTag;
    return ev.After(YX_OK);
} YX_CATCH(-1)

YX_API int Y_VecSetActiveLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer) try {
    if (!pVector || !pLayer) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    if (!LayerAt(pVector, pLayer->nIndex)) return YX_ERR_VEC_LAYER_NOT_FOUND;
    _VECTORLAYER ref{8, pLayer->nIndex};
    Event ev(pVector, VECTOREVENT_SETACTIVELAYER);
    ev.e.pLayer = &ref;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    // Checked a second time because a handler may have deleted the layer; otherwise the active
    // index could point at a free slot.
    if (!LayerAt(pVector, ref.nIndex)) return ev.After(YX_ERR_VEC_LAYER_NOT_FOUND);
    pVector->nActiveLayer = ref.nIndex;
    return ev.After(YX_OK);
} YX_CATCH(-1)

YX_API int Y_VecGetActiveLayer(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer) try {
    if (!pVector || !pLayer) return YX_ERR_PARAMETER;
    // Fails when the drawing has no active layer, as after its last layer was deleted.
    if (!LayerAt(pVector, pVector->nActiveLayer)) return YX_ERR_VEC_LAYER_NOT_FOUND;
    *pLayer = _VECTORLAYER{8, pVector->nActiveLayer};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecEnumLayers(_VECTORHANDLE *pVector, VECTORENUMLAYERSPROC pfnCallback, void *pUserData) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    return EnumOwners<_VECTORLAYER>(pVector, kKindLayer, pfnCallback, pUserData);
} YX_CATCH(-1)

// ---- groups -----------------------------------------------------------------

YX_API int Y_VecAddGroup(_VECTORHANDLE *pVector, _VECTORGROUPDESC *pDesc, _VECTORGROUP *pGroup, uint32_t dwFlags) try {
    if (!pVector || !pDesc) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    int32_t idx = -1;
    const int r = AddOwner(pVector, kKindGroup, pDesc->szName, pDesc, 0, 0, pDesc->nUserTag, &idx, dwFlags);
    if (r == YX_OK && pGroup) *pGroup = _VECTORGROUP{8, idx};
    return r;
} YX_CATCH(-1)

YX_API int Y_VecDeleteGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup) try {
    if (!pVector || !pGroup) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (!GroupAt(h, pGroup->nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORGROUP ref{8, pGroup->nIndex};
    Event ev(h, VECTOREVENT_DELETEGROUP);
    ev.e.pGroup = &ref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    ev.e.pGroup = nullptr;
    // Clones refer to the group by slot, so they go first; left behind, they would point at a free
    // slot or at whatever group takes it next. If one is skipped, the status is no longer YX_OK
    // and the group keeps its objects and its slot.
    status = Y_VecDeleteGroupClones(h, &ref, 0);
    if (status == YX_OK) status = Y_VecEmptyGroup(h, &ref);
    if (status == YX_OK) {
        OwnerRecord *o = GroupAt(h, ref.nIndex);
        if (!o) return ev.After(YX_ERR_VEC_GROUP_NOT_FOUND);
        Y_VecArrayFree(&o->Objects);
        Y_VecArrayRemove(&h->Groups, ref.nIndex);
    }
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecDeleteGroupClones(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, uint32_t dwFlags) try {
    if (!pVector || !pGroup) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    if (!GroupAt(pVector, pGroup->nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORGROUP ref{8, pGroup->nIndex};
    Event ev(pVector, VECTOREVENT_DELETEGROUPCLONES, dwFlags);
    ev.e.pGroup = &ref;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    bool skipped = false;
    // dwFlags is handed to the walk as well as to the event. An object that can't be found any
    // more is passed over, since an earlier deletion may have taken it along.
    const int status = WalkObjects(pVector, dwFlags, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        if (FindObject(pVector, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        if (TypeOfStored(rec) != VECTOR_CLONE || rec->clone.GroupIndex != ref.nIndex) return YX_OK;
        _VECTOROBJECT victim = o;
        const int d = Y_VecDeleteObject(pVector, &victim, 0);
        // A skipped clone doesn't end the walk; the rest are still deleted, and the skip shows in
        // the final status.
        if (d == YX_VEC_SKIPPED) skipped = true;
        else if (d != YX_OK) return d;
        return YX_OK;
    });
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecEmptyGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup) try {
    if (!pVector || !pGroup) return YX_ERR_PARAMETER;
    // Groups have no lock of their own, so the drawing's is the one to check. Clones of the group
    // are not deleted here; Y_VecDeleteGroupClones does that.
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    if (!GroupAt(pVector, pGroup->nIndex)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORGROUP ref{8, pGroup->nIndex};
    Event ev(pVector, VECTOREVENT_EMPTYGROUP);
    ev.e.pGroup = &ref;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    return ev.After(EmptyOwner(pVector, kKindGroup, ref.nIndex));
} YX_CATCH(-1)

YX_API int Y_VecCopyGroup(_VECTORHANDLE *pDst, const _VECTORGROUP *pDstGroup, _VECTORHANDLE *pSrc,
                          const _VECTORGROUP *pSrcGroup, uint32_t dwFlags) try {
    // Both groups must be named, unlike in Y_VecCopyLayer, because there is no active group to
    // fall back on.
    if (!pDst || !pSrc || !pDstGroup || !pSrcGroup) return YX_ERR_PARAMETER;
    _VECTORHANDLE *d = pDst, *s = pSrc;
    const bool ignore = (dwFlags & VECTOR_FLAGS_IGNORE_LOCKS) != 0;
    if (d->bLocked && !ignore) return YX_ERR_VEC_LOCKED;
    const int32_t dg = pDstGroup->nIndex, sg = pSrcGroup->nIndex;
    if (!GroupAt(d, dg) || !GroupAt(s, sg)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    _VECTORGROUP dref{8, dg};
    Event ev(d, VECTOREVENT_COPYGROUP, dwFlags);
    ev.e.pGroup = &dref;
    int status = ev.Before();
    if (status != YX_OK) return status;
    bool skipped = false;
    if (dwFlags & VECTOR_FLAGS_REPLACE) {
        status = EmptyForReplace(d, ignore, &skipped, [&] { return Y_VecEmptyGroup(d, &dref); });
        if (status != YX_OK) return ev.After(status);
    }
    // Objects travel through a descriptor: each is read from the source and added to the
    // destination group as a new one.
    status = CopyOwnerObjects(s, kKindGroup, sg, dwFlags, &skipped, [&](const _VECTOROBJECT &ref) {
        if (!MethodsFor(ref.nType)) return YX_ERR_VEC_BAD_TYPE;
        // Must be large enough and aligned for the descriptor of each type that can be in a group;
        // a new type with a larger one needs more room here.
        alignas(8) uint8_t desc[512];
        std::memset(desc, 0, sizeof desc);
        int c = Y_VecGetObject(s, &ref, ref.nType, desc);
        // The clone's group index belongs to the source drawing and means nothing in the
        // destination, so it is mapped before the object is added.
        if (c == YX_OK && ref.nType == VECTOR_CLONE) c = MapCloneGroup(d, s, desc);
        if (c == YX_OK) {
            c = AddToGroupImpl(d, &dref, ref.nType, desc, nullptr, ignore);
            // Releases what Y_VecGetObject put into the descriptor, also when the add failed; c
            // keeps the status of the add.
            Y_VecFreeObject(ref.nType, desc);
        }
        return c;
    });
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecGetGroupByName(_VECTORHANDLE *pVector, const char *pszName, _VECTORGROUP *pGroup) try {
    if (!pVector || !pszName || !pGroup) return YX_ERR_PARAMETER;
    const int32_t i = FindByName(pVector, kKindGroup, pszName, -1);
    if (i < 0) return YX_ERR_VEC_GROUP_NOT_FOUND;
    *pGroup = _VECTORGROUP{8, i};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecGetGroupCount(_VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    return CountOwners(pVector, kKindGroup);
} YX_CATCH(-1)

YX_API int Y_VecGetGroupByIndex(_VECTORHANDLE *pVector, int nIndex, _VECTORGROUP *pGroup) try {
    if (!pVector || !pGroup) return YX_ERR_PARAMETER;
    // As with layers, nIndex counts live groups and the result is a slot.
    const int32_t i = NthOwner(pVector, kKindGroup, nIndex);
    if (i < 0) return YX_ERR_VEC_GROUP_NOT_FOUND;
    *pGroup = _VECTORGROUP{8, i};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecGetGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, _VECTORGROUPDESC *pDesc) try {
    if (!pVector || !pGroup || !pDesc) return YX_ERR_PARAMETER;
    const OwnerRecord *o = GroupAt(pVector, pGroup->nIndex);
    if (!o) return YX_ERR_VEC_GROUP_NOT_FOUND;
    std::memset(pDesc, 0, sizeof *pDesc);
    pDesc->nSize = 49;
    std::memcpy(pDesc->szName, o->szName, sizeof pDesc->szName);
    pDesc->nUserTag = o->nUserTag;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecFreeGroup(_VECTORGROUPDESC *pDesc) try { return pDesc ? YX_OK : YX_ERR_PARAMETER; } YX_CATCH(-1)

YX_API int Y_VecSetGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, _VECTORGROUPDESC *pDesc) try {
    if (!pVector || !pGroup || !pDesc) return YX_ERR_PARAMETER;
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    const int32_t i = pGroup->nIndex;
    if (!GroupAt(pVector, i)) return YX_ERR_VEC_GROUP_NOT_FOUND;
    char name[41];
    CopyName(name, pDesc->szName);
    if (FindByName(pVector, kKindGroup, name, i) >= 0) return YX_ERR_VEC_GROUP_EXISTS;
    // Taken before the event like the name, so changes a handler makes to the descriptor don't
    // reach the group.
    const int32_t tag = pDesc->nUserTag;
    _VECTORGROUP ref{8, i};
    Event ev(pVector, VECTOREVENT_SETGROUP);
    ev.e.pGroup = &ref;
    ev.e.pGroupDesc = pDesc;
    const int r = ev.Before();
    if (r != YX_OK) return r;
    // The pointer is fetched after the event, because the handler may have deleted the group or
    // moved the array.
    OwnerRecord *o = GroupAt(pVector, i);
    if (!o) return ev.After(YX_ERR_VEC_GROUP_NOT_FOUND);
    std::memcpy(o->szName, name, sizeof name);
    o->nUserTag = tag;
    return ev.After(YX_OK);
} YX_CATCH(-1)

YX_API int Y_VecEnumGroups(_VECTORHANDLE *pVector, VECTORENUMGROUPSPROC pfnCallback, void *pUserData) try {
    if (!pVector || !pfnCallback) return YX_ERR_PARAMETER;
    return EnumOwners<_VECTORGROUP>(pVector, kKindGroup, pfnCallback, pUserData);
} YX_CATCH(-1)
