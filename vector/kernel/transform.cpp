// The view transformation and the transformation of stored objects:
// translation, rotation and scale of the view or of objects, the drawing
// origin, applying the view to the objects, and zooming to a rectangle.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <cmath>
#include <vector>

namespace yx::vec {

// Changes either the view transformation or the stored geometry, both through SetTransform, which
// raises an event, lets it refuse, and then writes the view's fields or calls TransformObjects.
// TransformObjects flattens clones, gathers the affected objects, builds one matrix, runs each
// type's transform method and finally moves the vertices, each once. Objects reported through
// NoteConvertedObject during that run are left out of the vertex step. Y_VecApplyTransformation
// turns the view into geometry this way and resets the view, while Y_VecZoomRect only adjusts pan,
// scale, origin and camera.
double NormaliseAngle(double a); // geometry.cpp

namespace {

// Points at the list of the TransformObjects run in progress on this thread and is null at other
// times; being thread-local, it keeps runs on different threads apart.
thread_local std::vector<_VECTOROBJECT> *t_converted = nullptr;

// Compares position only, not type, so a reference taken before an object was converted still
// matches it afterwards.
bool SameObject(const _VECTOROBJECT &a, const _VECTOROBJECT &b) {
    return a.nIndex == b.nIndex && a.nLayerIndex == b.nLayerIndex && a.nGroupIndex == b.nGroupIndex;
}

// The values index the codes array in SetTransform, so the order here and there must stay the
// same.
enum Kind { kTranslate, kRotate, kScale };

// Steps 1 to 6 of transforming objects: the given one or the selected ones.
int TransformObjects(_VECTORHANDLE *h, _VECTOROBJECT *obj, uint32_t flags, const _VECTORPOINT *scale,
                     const _VECTORPOINT *rotation, const _VECTORPOINT *translation, const _VECTORPOINT *origin) {
    int status = YX_OK;
    std::vector<_VECTOROBJECT> affected;
    if (obj) {
        OwnerRecord *o;
        StoredObject *r;
        status = FindObject(h, obj, false, &o, &r);
        if (status != YX_OK) return status;
        if (TypeOfStored(r) == VECTOR_CLONE) {
            _VECTOROBJECT ref = RefOf(r);
            status = Y_VecExplodeObject(h, &ref, flags & VECTOR_FLAGS_EXPLODE_TO_LINES);
            // YX_VEC_SKIPPED is not a failure here; the object is simply transformed as it stands.
            if (status != YX_OK && status != YX_VEC_SKIPPED) return status;
        }
    } else {
        // clones are flattened first; other objects keep their type unless
        // the caller asks for lines
        std::vector<_VECTOROBJECT> selected;
        // The references are gathered before anything is exploded, so the walk is not running over
        // lists that the explosions change.
        WalkObjects(h, VECTOR_FLAGS_SELECTED_ONLY, [&](const _VECTOROBJECT &o) {
            selected.push_back(o);
            return YX_OK;
        });
        for (auto &s : selected) {
            if (s.nType != VECTOR_CLONE && !(flags & VECTOR_FLAGS_EXPLODE_TO_LINES)) continue;
            const int e = Y_VecExplodeObject(h, &s, flags & VECTOR_FLAGS_EXPLODE_TO_LINES);
            if (e != YX_OK && e != YX_VEC_SKIPPED) return e;
        }
    }
    // The affected objects are listed only after this, so their references describe the drawing as
    // the explosions left it.
    status = RunPending(h);
    if (status != YX_OK) return status;
    if (obj) {
        OwnerRecord *o;
        StoredObject *r;
        // Looked up a second time because the record found earlier may have been replaced by the
        // explosion.
        status = FindObject(h, obj, false, &o, &r);
        if (status != YX_OK) return status;
        affected.push_back(RefOf(r));
    } else {
        WalkObjects(h, VECTOR_FLAGS_SELECTED_ONLY, [&](const _VECTOROBJECT &o) {
            affected.push_back(o);
            return YX_OK;
        });
    }
    // Nothing selected counts as success, and no bounds are asked for an empty set.
    if (affected.empty()) return YX_OK;
    _VECTORPOINT centre{};
    // Without a given origin, rotation and scale work about the middle of the affected objects'
    // bounds: corners (0,0) and (10,4) give (5,2).
    if (origin) {
        Y_VecPointCopy(&centre, origin);
    } else {
        _VECTORPOINT lo, hi;
        status = Y_VecGetObjectParallelogram(h, obj ? &affected[0] : nullptr, &lo, &hi,
                                             obj ? 0 : VECTOR_FLAGS_SELECTED_ONLY);
        if (status != YX_OK) return status;
        centre.x = (lo.x + hi.x) / 2;
        centre.y = (lo.y + hi.y) / 2;
        centre.z = (lo.z + hi.z) / 2;
    }
    Transform t;
    BuildTransform(&t, &centre, scale, rotation, translation);
    std::vector<_VECTOROBJECT> converted;
    // Must be set before the transform methods run, since NoteConvertedObject drops reports while
    // it is null.
    t_converted = &converted;
    for (const auto &ref : affected) {
        if (IsQueuedForDeletion(h, ref)) continue;
        const Methods *m = MethodsFor(ref.nType);
        status = m ? m->transform(h, &t, &ref, 0) : YX_ERR_VEC_BAD_TYPE;
        // Leaves the loop rather than the function, so t_converted is cleared before converted
        // goes out of scope.
        if (status != YX_OK) break;
    }
    t_converted = nullptr;
    if (status != YX_OK) return status;
    // every vertex moves once, however many of the objects share it
    std::vector<int32_t> collected;
    for (const auto &ref : affected) {
        // An object on the converted list is passed over, so its vertices are not collected on its
        // account.
        bool skip = false;
        for (const auto &c : converted) skip = skip || SameObject(c, ref);
        if (skip || IsQueuedForDeletion(h, ref)) continue;
        OwnerRecord *o;
        StoredObject *r;
        if (FindObject(h, &ref, false, &o, &r) != YX_OK) continue;
        const Methods *m = MethodsFor(TypeOfStored(r));
        int32_t n, buf[2];
        const int32_t *idx;
        m->vertices(h, r, &n, buf, &idx);
        for (int32_t k = 0; k < n; ++k) {
            _VECTORPOINT *v = VertexAt(h, idx[k]);
            // The top bit of nRefCount serves as a "collected" mark. A corner shared by two lines
            // with count 2 becomes 0x80000002 at the first line and is skipped at the second, so
            // it moves once. Real counts must therefore stay below 0x80000000.
            if (!v || (static_cast<uint32_t>(v->nRefCount) & 0x80000000u)) continue;
            v->nRefCount = static_cast<int32_t>(static_cast<uint32_t>(v->nRefCount) | 0x80000000u);
            collected.push_back(idx[k]);
        }
    }
    for (int32_t i : collected) {
        _VECTORPOINT *v = VertexAt(h, i);
        // The mark comes off before the position is saved and VertexMoved is called, so both see
        // the true count again. No return lies between marking and this loop, so no mark is left
        // behind.
        v->nRefCount = static_cast<int32_t>(static_cast<uint32_t>(v->nRefCount) & 0x7FFFFFFFu);
        const _VECTORPOINT before = *v;
        TransformPoint(t.Matrix, v);
        // Receives the old position as well, which can no longer be read from the pool by now.
        VertexMoved(h, i, before);
    }
    return YX_OK;
}

int SetTransform(_VECTORHANDLE *h, Kind kind, const _VECTORPOINT *value, _VECTOROBJECT *obj,
                 const _VECTORPOINT *origin, uint32_t flags) {
    if (!h || !value) return YX_ERR_PARAMETER;
    // The view is meant only when no object is given and the flags do not ask for the selected
    // ones.
    const bool onView = !obj && !(flags & VECTOR_FLAGS_SELECTED_ONLY);
    // A locked drawing refuses changes to its objects, but its view can still be moved, turned and
    // scaled.
    if (!onView && h->bLocked) return YX_ERR_VEC_LOCKED;
    static const int codes[] = {VECTOREVENT_TRANSLATION, VECTOREVENT_ROTATION, VECTOREVENT_SCALE};
    _VECTORPOINT v{};
    Y_VecPointCopy(&v, value);
    // Angles are brought into range before they are stored or used, except when an object is given
    // together with the selected-only flag; they are then passed on as they came.
    if (kind == kRotate && !(obj && (flags & VECTOR_FLAGS_SELECTED_ONLY))) {
        v.x = NormaliseAngle(v.x);
        v.y = NormaliseAngle(v.y);
        v.z = NormaliseAngle(v.z);
    }
    Event ev(h, codes[kind], flags);
    ev.e.pObject = obj;
    // The event carries the caller's own point, with angles as given. The copy in v was made
    // before, so a handler's change to that point does not reach the transformation.
    ev.e.pPoint1 = const_cast<_VECTORPOINT *>(value);
    if (kind != kTranslate) ev.e.pPoint2 = const_cast<_VECTORPOINT *>(origin);
    int status = ev.Before();
    if (status != YX_OK) return status;
    if (onView) {
        _VECTORPOINT *target = kind == kTranslate ? &h->ViewTransform.Translation
                               : kind == kRotate  ? &h->ViewTransform.Rotation
                                                  : &h->ViewTransform.Scale;
        // Replaces the view's value instead of adding to it: setting a scale of 2 twice leaves 2,
        // not 4. For objects, by contrast, each call acts on the geometry as it now stands.
        Y_VecPointCopy(target, &v);
        return ev.After(YX_OK);
    }
    _VECTOROBJECT ref{};
    // TransformObjects works with a copy, so the caller's reference is not written to.
    if (obj) ref = *obj;
    // Exactly one of scale, rotation and translation is not null, chosen by kind.
    status = TransformObjects(h, obj ? &ref : nullptr, flags, kind == kScale ? &v : nullptr,
                              kind == kRotate ? &v : nullptr, kind == kTranslate ? &v : nullptr,
                              kind == kTranslate ? nullptr : origin);
    return ev.After(status);
}

int GetPoint(_VECTORHANDLE *h, _VECTORPOINT *out, const _VECTORPOINT &from) {
    if (!h || !out) return YX_ERR_PARAMETER;
    Y_VecPointCopy(out, &from);
    return YX_OK;
}

} // namespace

// Reports an object converted during a transform method; outside a TransformObjects run on this
// thread it does nothing.
void NoteConvertedObject(const _VECTOROBJECT &ref) {
    if (t_converted) t_converted->push_back(ref);
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecSetTranslation(_VECTORHANDLE *pVector, const _VECTORPOINT *pTranslation, _VECTOROBJECT *pObject,
                               uint32_t dwFlags) try {
    return SetTransform(pVector, kTranslate, pTranslation, pObject, nullptr, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecSetRotation(_VECTORHANDLE *pVector, const _VECTORPOINT *pAngles, _VECTOROBJECT *pObject,
                            const _VECTORPOINT *pOrigin, uint32_t dwFlags) try {
    return SetTransform(pVector, kRotate, pAngles, pObject, pOrigin, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecSetScale(_VECTORHANDLE *pVector, const _VECTORPOINT *pFactors, _VECTOROBJECT *pObject,
                         const _VECTORPOINT *pOrigin, uint32_t dwFlags) try {
    return SetTransform(pVector, kScale, pFactors, pObject, pOrigin, dwFlags);
} YX_CATCH(-1)

YX_API int Y_VecGetTranslation(_VECTORHANDLE *pVector, _VECTORPOINT *p) try {
    // The handle is tested here because the argument already refers to a member of it, before
    // GetPoint's own test could run.
    return pVector ? GetPoint(pVector, p, pVector->ViewTransform.Translation) : YX_ERR_PARAMETER;
} YX_CATCH(-1)
YX_API int Y_VecGetRotation(_VECTORHANDLE *pVector, _VECTORPOINT *p) try {
    return pVector ? GetPoint(pVector, p, pVector->ViewTransform.Rotation) : YX_ERR_PARAMETER;
} YX_CATCH(-1)
YX_API int Y_VecGetScale(_VECTORHANDLE *pVector, _VECTORPOINT *p) try {
    return pVector ? GetPoint(pVector, p, pVector->ViewTransform.Scale) : YX_ERR_PARAMETER;
} YX_CATCH(-1)
YX_API int Y_VecGetOrigin(_VECTORHANDLE *pVector, _VECTORPOINT *p) try {
    return pVector ? GetPoint(pVector, p, pVector->Geometry.Origin) : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecSetOrigin(_VECTORHANDLE *pVector, const _VECTORPOINT *pOrigin) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORPOINT o{};
    const _VECTORGEOMETRY &g = pVector->Geometry;
    // A null origin asks for the middle of the drawing's extents: x from -10 to 30 gives 10.
    if (pOrigin) {
        Y_VecPointCopy(&o, pOrigin);
    } else {
        o.x = (g.ExtentMin.x + g.ExtentMax.x) / 2;
        o.y = (g.ExtentMin.y + g.ExtentMax.y) / 2;
        o.z = (g.ExtentMin.z + g.ExtentMax.z) / 2;
    }
    Event ev(pVector, VECTOREVENT_ORIGIN);
    // Null when the middle was chosen; the event does not carry the computed point.
    ev.e.pPoint1 = const_cast<_VECTORPOINT *>(pOrigin);
    const int r = ev.Before();
    if (r != YX_OK) return r;
    Y_VecPointCopy(&pVector->Geometry.Origin, &o);
    return ev.After(YX_OK);
} YX_CATCH(-1)

YX_API int Y_VecApplyTransformation(_VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    Event ev(h, VECTOREVENT_APPLYTRANSFORMATION);
    int status = ev.Before();
    if (status != YX_OK) return status;
    // Sets or clears the selection flag on each object walked. The walk hands out references only,
    // so the record is found anew to reach its flags.
    auto setAll = [&](bool on) {
        WalkObjects(h, 0, [&](const _VECTOROBJECT &o) {
            OwnerRecord *owner;
            StoredObject *rec;
            if (FindObject(h, &o, false, &owner, &rec) == YX_OK) {
                if (on) rec->c.Head.dwFlags |= VECTOR_OBJECT_SELECTED;
                else rec->c.Head.dwFlags &= ~static_cast<uint32_t>(VECTOR_OBJECT_SELECTED);
            }
            return YX_OK;
        });
    };
    // Everything is selected so that the selected-only run below takes in the whole drawing. The
    // selection the user had is not kept.
    setAll(true);
    const _VECTORVIEWTRANSFORM view = h->ViewTransform;
    // Without an origin, the transformation works about the middle of all the objects' bounds.
    status = TransformObjects(h, nullptr, VECTOR_FLAGS_SELECTED_ONLY, &view.Scale, &view.Rotation,
                              &view.Translation, nullptr);
    // Scale 1 with no rotation or translation is the neutral view; left as it was, the view would
    // be applied again on top of geometry that already contains it.
    h->ViewTransform.Scale = _VECTORPOINT{1, 1, 1, 0};
    h->ViewTransform.Rotation = _VECTORPOINT{0, 0, 0, 0};
    h->ViewTransform.Translation = _VECTORPOINT{0, 0, 0, 0};
    Event sel(h, VECTOREVENT_SELECTOBJECT);
    // Clearing the selection has its own event. If that is refused, the objects stay selected and
    // its code is returned, unless the transformation itself had failed.
    int deselect = sel.Before();
    if (deselect == YX_OK) {
        setAll(false);
        sel.After(YX_OK);
    }
    return ev.After(status != YX_OK ? status : deselect);
} YX_CATCH(-1)

YX_API int Y_VecZoomRect(_VECTORHANDLE *pVector, const RECT *pRect) try {
    if (!pVector || !pRect) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    Event ev(h, VECTOREVENT_ZOOMRECT);
    int status = ev.Before();
    if (status != YX_OK) return status;
    const RECT r = *pRect;
    // Sorts the corners, so a rectangle dragged from right to left or bottom to top works the
    // same.
    const POINT lo{r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom};
    const POINT hi{r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top};
    Projection p;
    BuildProjection(h, &p);
    // Taken before pan, scale, origin and camera change, as all later steps need the rectangle in
    // the view the user saw.
    const _VECTORPOINT a = Unproject(p, lo), b = Unproject(p, hi);
    const _VECTORPOINT va = Unproject(p, POINT{h->rcViewport.left, h->rcViewport.top});
    const _VECTORPOINT vb = Unproject(p, POINT{h->rcViewport.right, h->rcViewport.bottom});
    // The longer side decides the zoom; the differences are taken in 64 bits so extreme
    // coordinates cannot overflow.
    const bool wide = (int64_t(hi.x) - lo.x) > (int64_t(hi.y) - lo.y);
    // The rectangle's share of the viewport along that side. With a plain camera, 200 of 800
    // pixels give f = 0.25, and dividing the scale by it enlarges the view four times.
    const double f = wide ? std::fabs(b.x - a.x) / std::fabs(vb.x - va.x) : std::fabs(b.y - a.y) / std::fabs(vb.y - va.y);
    // Written as !(f > 0) so that NaN, from 0 / 0, is caught along with zero; an empty viewport's
    // infinity falls to the second test.
    if (!(f > 0) || !std::isfinite(f)) return ev.After(YX_ERR_PARAMETER); // an empty rectangle
    const POINT zero{0, 0};
    Y_VecSetPan(h, &zero);
    _VECTORPOINT scale = h->ViewTransform.Scale;
    scale.x /= f;
    scale.y /= f;
    scale.z /= f;
    // With neither object nor flags this sets the view's scale, so it works on a locked drawing
    // too.
    Y_VecSetScale(h, &scale, nullptr, nullptr, 0);
    const _VECTORPOINT centre{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 0};
    Y_VecSetOrigin(h, &centre);
    _VECTORCAMERA cam = h->Camera;
    // The camera looks at the same point that became the origin, so the rectangle's middle ends up
    // in the centre of the view; the other camera settings are kept.
    Y_VecPointCopy(&cam.LookAt, &centre);
    Y_VecSetCamera(h, &cam);
    return ev.After(YX_OK);
} YX_CATCH(-1)
