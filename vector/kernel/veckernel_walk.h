// Object walks over layers and groups. The callback may change the drawing,
// so every record is fetched again by index before it is used.
#ifndef YX_VECKERNEL_WALK_H
#define YX_VECKERNEL_WALK_H

namespace yx::vec {

// Objects of one owner (kind 1 layer, 2 group) in slot order; objects with
// bit value 4 are never visited, with SELECTED_ONLY only selected ones.
template <class F> int WalkOwner(_VECTORHANDLE *h, int kind, int32_t owner, uint32_t flags, F &&fn) {
    int last = YX_OK;
    for (int32_t i = 0;; ++i) {
        OwnerRecord *o = kind == kKindLayer ? LayerAt(h, owner) : GroupAt(h, owner);
        if (!o || i >= o->Objects.nCount) break;
        StoredObject *r = ObjectAt(o, i);
        if (!r) continue;
        const uint32_t f = r->c.Head.dwFlags;
        if (f & VECTOR_OBJECT_EXCLUDED) continue;
        if ((flags & VECTOR_FLAGS_SELECTED_ONLY) && !(f & VECTOR_OBJECT_SELECTED)) continue;
        const _VECTOROBJECT ref = RefOf(r);
        last = fn(ref);
        if (last != YX_OK) return last;
    }
    return last;
}

template <class F> int WalkObjects(_VECTORHANDLE *h, uint32_t flags, F &&fn) {
    int last = YX_OK;
    for (int32_t l = 0; l < h->Layers.nCount; ++l) {
        if (!LayerAt(h, l)) continue;
        last = WalkOwner(h, kKindLayer, l, flags, fn);
        if (last != YX_OK) return last;
    }
    return last;
}

} // namespace yx::vec

#endif
