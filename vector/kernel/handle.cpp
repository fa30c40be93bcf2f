// The drawing record: its life cycle, copying, and the handle-level
// settings.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <cmath>
#include <vector>

namespace yx::vec {

int DetachEngine(_VECTORHANDLE *h); // engine.cpp

namespace {

void DefaultMarker(_VECTORMARKER &m) {
    std::memset(&m, 0, sizeof m);
    m.nSize = 44;
    m.dwFlags = 11;
    m.Pen.nSize = 20;
    m.Pen.LogPen.lopnStyle = VECTOR_PS_DOT;
    m.Pen.LogPen.lopnWidth.x = 1;
    m.Brush.nSize = 16;
    m.Brush.LogBrush.lbStyle = VECTOR_BS_HATCHED;
    m.Brush.LogBrush.lbHatch = 5;
}

// A setter: the before-event, the change, the after-event with 1.
template <class F> int Setter(_VECTORHANDLE *h, int code, uint32_t flags, F &&apply) {
    Event ev(h, code, flags);
    const int r = ev.Before();
    if (r != YX_OK) return r;
    apply();
    return ev.After(YX_OK);
}

// Keeps sizes at one pixel or more: 0.4 and NaN both give 1.
int32_t Trunc1(double v) {
    const int t = SaturateInt(v);
    return t < 1 ? 1 : t;
}

// A full turn counts as none, since angle normalising keeps 360 as it is.
bool Simple(double a) { return a == 0 || a == 360; }

} // namespace

// Resets the record to its defaults without releasing anything. Palette, pools and arrays must be
// freed beforehand, because the memset wipes their handles. pReserved is carried over for records
// already in use, and Y_VecInit clears it first for new ones.
int FillDrawing(_VECTORHANDLE *h) {
    void *keepIndex = h->pReserved;
    std::memset(h, 0, sizeof *h);
    h->pReserved = keepIndex;
    h->nSize = VECTORHANDLE_SIZE;
    h->dwSignature = VECTOR_SIGNATURE;
    h->nBindVertices = VECTOR_UNBIND_VERTICES;
    h->crBackground = 0xFFFFFF;
    h->nActiveLayer = -1;
    h->ViewTransform.nSize = 88;
    h->ViewTransform.Scale.x = h->ViewTransform.Scale.y = h->ViewTransform.Scale.z = 1;
    DefaultMarker(h->Marker);
    h->Unit.nSize = 61;
    h->Unit.nUnit = VECTOR_UNIT_PIXEL;
    h->Unit.Value = 1.0;
    // Seven bytes are the six letters and the terminator.
    std::memcpy(h->Unit.Name, "pixels", 7);
    h->HitTest.nSize = 12;
    h->HitTest.nDistance = 2;
    h->HitTest.dwFlags = VECTOR_HITTEST_CLOSEDFIGURES;
    h->nPolygonMode = VECTOR_POLYGON_FILL;
    h->nViewMode = VECTOR_VIEWMODE_FIT;
    h->crAmbient = 0x7F7F7F;
    ResetPools(h);
    // Geometry is all zero at this point, so the camera looks at (0, 0, 0) from distance 0.
    DefaultCamera(h, &h->Camera);
    h->dwRepaint = 1;
    ResetOwnerArrays(h);
    Y_VecArrayReset(&h->Pending, kPendingElement, kPendingGrow, kGuard);
    return YX_OK;
}

// Sets the arrays up without freeing old storage; Y_VecEmpty and Y_VecCopy call Y_VecArrayFree
// before they get here.
void ResetOwnerArrays(_VECTORHANDLE *h) {
    Y_VecArrayReset(&h->Layers, sizeof(OwnerRecord), kOwnerArrayGrow, kGuard);
    Y_VecArrayReset(&h->Groups, sizeof(OwnerRecord), kOwnerArrayGrow, kGuard);
}

} // namespace yx::vec

using namespace yx::vec;

// Meant for raw memory: nothing the record may already own is released, so a drawing in use goes
// through Y_VecFree first.
YX_API int Y_VecInit(_VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    EnsureTables(); // the render engines load when one is attached
    pVector->pReserved = nullptr; // the record may hold any bytes
    return FillDrawing(pVector);
} YX_CATCH(-1)

YX_API int Y_VecFree(_VECTORHANDLE *pVector) try {
    // The size field doubles as a sign that the record was initialised; without it the pointers
    // inside could be anything.
    if (!pVector || pVector->nSize != VECTORHANDLE_SIZE) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    // Saved because FillDrawing zeroes both fields, while the closing event still has to reach the
    // same callback.
    const VECTOREVENTCALLBACK cb = h->pfnCallback;
    void *const user = h->pUserData;
    Event ev(h, VECTOREVENT_FREE);
    int status = ev.Before();
    if (status != YX_OK) return status;
    // Read after Before and written back ahead of After, since FillDrawing clears the field in
    // between.
    const int32_t depth = h->nNesting;
    DetachEngine(h);
    {
        // with no callback to watch the objects go, their pool entries are
        // not given back one by one: the pools are freed whole below
        if (!cb) SetPoolsTearingDown(h);
        // Groups go before layers, empty slots are passed over, and the first status other than
        // YX_OK ends both loops.
        for (int32_t g = 0; status == YX_OK && g < h->Groups.nCount; ++g) {
            if (!GroupAt(h, g)) continue;
            const _VECTORGROUP ref{8, g};
            status = Y_VecDeleteGroup(h, &ref);
        }
        for (int32_t l = 0; status == YX_OK && l < h->Layers.nCount; ++l) {
            OwnerRecord *o = LayerAt(h, l);
            if (!o) continue;
            // Freeing takes locked layers too, so the flag is cleared before the delete call.
            // Y_VecEmpty leaves it alone.
            o->bLocked = 0;
            const _VECTORLAYER ref{8, l};
            status = Y_VecDeleteLayer(h, &ref);
        }
        // Runs whatever the status, so that the tearing-down state does not outlast this call.
        SetPoolsTearingDown(nullptr);
    }
    // The owned storage is released only when everything was deleted. After a refusal the
    // remaining objects still live in these pools and arrays.
    if (status == YX_OK) {
        if (h->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(h->hPalette));
        FreePools(h);
        Y_VecArrayFree(&h->Layers);
        Y_VecArrayFree(&h->Groups);
        Y_VecArrayFree(&h->Pending);
        // The engine fields outlive the reset: they are put back as DetachEngine left them.
        void *engine = h->pEngine;
        const int32_t engineIndex = h->nEngine;
        FillDrawing(h);
        h->pEngine = engine;
        h->nEngine = engineIndex;
    }
    h->nNesting = depth;
    h->pfnCallback = cb;
    h->pUserData = user;
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecEmpty(_VECTORHANDLE *pVector) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    if (h->bLocked) return YX_ERR_VEC_LOCKED;
    Event ev(h, VECTOREVENT_EMPTY);
    int status = ev.Before();
    if (status != YX_OK) return status;
    // A skipped delete is not an error: the loops go on and the result is reported at the end. If
    // one of three layers is skipped, the other two are still deleted and the call returns
    // YX_VEC_SKIPPED.
    bool skipped = false;
    status = YX_OK;
    for (int32_t g = 0; g < h->Groups.nCount; ++g) {
        if (!GroupAt(h, g)) continue;
        const _VECTORGROUP ref{8, g};
        const int r = Y_VecDeleteGroup(h, &ref);
        if (r == YX_VEC_SKIPPED) skipped = true;
        else if (r != YX_OK) { status = r; break; }
    }
    for (int32_t l = 0; status == YX_OK && l < h->Layers.nCount; ++l) {
        if (!LayerAt(h, l)) continue;
        const _VECTORLAYER ref{8, l};
        const int r = Y_VecDeleteLayer(h, &ref);
        if (r == YX_VEC_SKIPPED) skipped = true;
        else if (r != YX_OK) status = r;
    }
    // The arrays are dropped only if nothing was skipped, because a surviving layer or group is
    // still stored in them. Resetting after the free leaves the drawing ready for new layers.
    if (status == YX_OK && !skipped) {
        Y_VecArrayFree(&h->Layers);
        Y_VecArrayFree(&h->Groups);
        ResetOwnerArrays(h);
        ResetIdlePools(h);
    }
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecIsEmpty(_VECTORHANDLE *pVector) try {
    if (!pVector) return 1;
    // Only objects in layers count, so a drawing with nothing but groups or bare layers is empty.
    // The live count spares the slot scan for layers without objects.
    for (int32_t l = 0; l < pVector->Layers.nCount; ++l) {
        OwnerRecord *o = LayerAt(pVector, l);
        if (o && o->Objects.nLive > 0)
            for (int32_t i = 0; i < o->Objects.nCount; ++i)
                if (ObjectAt(o, i)) return 0;
    }
    return 1;
} YX_CATCH(-1)

namespace {

// The fields that belong to the target drawing and not to its content: engine, event nesting and
// callback. Y_VecCopy saves them because its reset through FillDrawing clears them.
struct Kept {
    void *engine;
    int32_t engineIndex, depth;
    VECTOREVENTCALLBACK cb;
    void *user;
    explicit Kept(const _VECTORHANDLE *h)
        : engine(h->pEngine), engineIndex(h->nEngine), depth(h->nNesting), cb(h->pfnCallback), user(h->pUserData) {}
    void Restore(_VECTORHANDLE *h) const {
        h->pEngine = engine;
        h->nEngine = engineIndex;
        h->nNesting = depth;
        h->pfnCallback = cb;
        h->pUserData = user;
    }
};

int CopyLayersInto(_VECTORHANDLE *d, _VECTORHANDLE *s, uint32_t flags, bool *skipped) {
    const int32_t n = s->Layers.nCount; // a copy into itself stops at the layers it had
    for (int32_t l = 0; l < n; ++l) {
        const OwnerRecord *o = LayerAt(s, l);
        if (!o) continue;
        _VECTORLAYERDESC desc;
        const _VECTORLAYER src{8, l};
        Y_VecGetLayer(s, &src, &desc);
        _VECTORLAYER added{8, -1};
        int r = Y_VecAddLayer(d, &desc, &added, flags);
        // When the layer itself was skipped there is no target for its objects, so they are left
        // out as well.
        if (r == YX_VEC_SKIPPED) { *skipped = true; continue; }
        if (r != YX_OK) return r;
        r = Y_VecCopyLayer(d, &added, s, &src, flags);
        if (r == YX_VEC_SKIPPED) *skipped = true;
        else if (r != YX_OK) return r;
    }
    return YX_OK;
}

int CopyGroupsInto(_VECTORHANDLE *d, _VECTORHANDLE *s, uint32_t flags, bool *skipped) {
    const int32_t n = s->Groups.nCount;
    // Maps each source slot to the index its copy received; -1 marks slots that were empty or
    // skipped. Copies need not land on the same index, since the target may already hold groups.
    std::vector<int32_t> made(static_cast<size_t>(n), -1);
    for (int32_t g = 0; g < n; ++g) {
        if (!GroupAt(s, g)) continue;
        _VECTORGROUPDESC desc;
        const _VECTORGROUP src{8, g};
        Y_VecGetGroup(s, &src, &desc);
        _VECTORGROUP added{8, -1};
        const int r = Y_VecAddGroup(d, &desc, &added, flags);
        if (r == YX_VEC_SKIPPED) { *skipped = true; continue; }
        if (r != YX_OK) return r;
        made[static_cast<size_t>(g)] = added.nIndex;
    }
    // Contents follow in a second pass, when all the target groups have been created.
    for (int32_t g = 0; g < n; ++g) {
        if (made[static_cast<size_t>(g)] < 0 || !GroupAt(s, g)) continue;
        const _VECTORGROUP src{8, g}, dst{8, made[static_cast<size_t>(g)]};
        const int r = Y_VecCopyGroup(d, &dst, s, &src, flags);
        if (r == YX_VEC_SKIPPED) *skipped = true;
        else if (r != YX_OK) return r;
    }
    return YX_OK;
}

} // namespace

YX_API int Y_VecCopy(_VECTORHANDLE *pDst, _VECTORHANDLE *pSrc, uint32_t dwFlags) try {
    if (!pDst || !pSrc) return YX_ERR_PARAMETER;
    _VECTORHANDLE *d = pDst, *s = pSrc;
    Kept kept(d);
    Event ev(d, VECTOREVENT_COPY, dwFlags);
    int status = ev.Before();
    if (status != YX_OK) return status;
    // Before has run since the snapshot was taken, so the nesting count is read again; restoring
    // the older value would undo a change made in between.
    kept.depth = d->nNesting;
    bool skipped = false;
    if (dwFlags & VECTOR_FLAGS_REPLACE) {
        // Objects that may not be deleted stay in place and the copy goes on around them; the
        // caller learns of it from the final YX_VEC_SKIPPED.
        status = Y_VecEmpty(d);
        if (status == YX_VEC_SKIPPED) {
            skipped = true;
            status = YX_OK;
        }
        if (status != YX_OK) return ev.After(status);
    }
    if (dwFlags & VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER) {
        // The references are collected before anything is copied, because with d equal to s the
        // copies would be added to the very drawing being walked.
        std::vector<_VECTOROBJECT> refs;
        WalkObjects(s, dwFlags, [&](const _VECTOROBJECT &r) {
            refs.push_back(r);
            return YX_OK;
        });
        for (const auto &r : refs) {
            // Each reference is looked up again, as its slot may have been emptied since the walk.
            if (!ObjectAt(r.nLayerIndex >= 0 ? LayerAt(s, r.nLayerIndex) : nullptr, r.nIndex)) continue;
            const int c = Y_VecCopyObject(d, nullptr, nullptr, s, &r);
            if (c == YX_VEC_SKIPPED) skipped = true;
            else if (c != YX_OK) { status = c; break; }
        }
        return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
    }
    // This path and the active-layer path end early: view settings, palette, extents and lock of
    // the target stay as they are.
    if (dwFlags & VECTOR_FLAGS_COPY_LAYERS_ONLY) {
        status = CopyLayersInto(d, s, dwFlags, &skipped);
        return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
    }
    // A skipped item still needs the old pools and arrays, and copying a drawing onto itself would
    // free its own source, so both cases go without the full reset.
    if ((dwFlags & VECTOR_FLAGS_REPLACE) && !skipped && d != s) {
        // the old drawing is empty now; what it still owns goes with it
        const _VECTORARRAY pending = d->Pending;
        if (d->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(d->hPalette));
        FreePools(d);
        Y_VecArrayFree(&d->Layers);
        Y_VecArrayFree(&d->Groups);
        FillDrawing(d);
        // The pending array is neither freed nor lost: it is set aside before FillDrawing starts a
        // fresh one and put back here.
        d->Pending = pending;
        kept.Restore(d);
    }
    // Settled before any object is copied, because objects are stored under the sharing mode of
    // the target. Y_VecSetBindVerticesMode depends on the flag to convert a drawing.
    if (!(dwFlags & VECTOR_FLAGS_KEEP_BIND_MODE)) d->nBindVertices = s->nBindVertices;
    d->rcViewport = s->rcViewport;
    d->ptPan = s->ptPan;
    d->crBackground = s->crBackground;
    d->ViewTransform = s->ViewTransform;
    d->Camera = s->Camera;
    d->Marker = s->Marker;
    d->Unit = s->Unit;
    d->HitTest = s->HitTest;
    d->nPolygonMode = s->nPolygonMode;
    d->bUseLights = s->bUseLights;
    d->crAmbient = s->crAmbient;
    d->nViewMode = s->nViewMode;
    d->dwRepaint = 0;
    // Groups are copied before layers and without the selected-only flag, so that flag limits the
    // layer contents but not the groups.
    status = CopyGroupsInto(d, s, dwFlags & ~static_cast<uint32_t>(VECTOR_FLAGS_SELECTED_ONLY), &skipped);
    if (status == YX_OK)
        status = CopyLayersInto(d, s, dwFlags | VECTOR_FLAGS_IGNORE_LOCKS | VECTOR_FLAGS_FOLLOW_ACTIVE, &skipped);
    // Group extents are worked out only once groups and layers are both in place, and the clone
    // boxes after them.
    for (int32_t g = 0; status == YX_OK && g < d->Groups.nCount; ++g)
        if (GroupAt(d, g)) status = RecomputeGroupExtent(d, g, 0);
    if (status == YX_OK) status = RefreshCloneBoxes(d);
    // A failed copy leaves the target without objects instead of half filled; the error status is
    // still returned.
    if (status != YX_OK) Y_VecEmpty(d);
    if (d != s) {
        // The target gets a palette of its own, so either drawing can be freed without taking the
        // other's handle. For a copy onto itself there is nothing to exchange.
        HPALETTE pal = s->hPalette ? Y_DupPalette(s->hPalette) : nullptr;
        if (d->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(d->hPalette));
        d->hPalette = pal;
    }
    // Extents and origin are taken from the source as they stand, not computed from the copied
    // objects.
    d->Geometry.ExtentMin = s->Geometry.ExtentMin;
    d->Geometry.ExtentMax = s->Geometry.ExtentMax;
    d->Geometry.Origin = s->Geometry.Origin;
    kept.Restore(d);
    // The lock comes last, because a locked drawing refuses changes; Y_VecEmpty above is one
    // example.
    d->bLocked = s->bLocked;
    return ev.After(status == YX_OK && skipped ? YX_VEC_SKIPPED : status);
} YX_CATCH(-1)

YX_API int Y_VecGetViewport(_VECTORHANDLE *pVector, RECT *pViewport) try {
    if (!pVector || !pViewport) return YX_ERR_PARAMETER;
    *pViewport = pVector->rcViewport;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecSetPan(_VECTORHANDLE *pVector, const POINT *pPan) try {
    if (!pVector || !pPan) return YX_ERR_PARAMETER;
    const POINT p = *pPan;
    return Setter(pVector, VECTOREVENT_PAN, 0, [&] { pVector->ptPan = p; });
} YX_CATCH(-1)

YX_API int Y_VecGetPan(_VECTORHANDLE *pVector, POINT *pPan) try {
    if (!pVector || !pPan) return YX_ERR_PARAMETER;
    *pPan = pVector->ptPan;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecIs3D(_VECTORHANDLE *pVector) try {
    if (!pVector) return 0;
    return pVector->Geometry.ExtentMin.z == pVector->Geometry.ExtentMax.z ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_VecIsLocked(_VECTORHANDLE *pVector) try { return pVector ? pVector->bLocked : 1; } YX_CATCH(-1)

YX_API int Y_VecSetLocked(_VECTORHANDLE *pVector, int bLock) try {
    if (!pVector) return YX_ERR_PARAMETER;
    const int v = bLock != 0;
    return Setter(pVector, VECTOREVENT_LOCKED, static_cast<uint32_t>(v), [&] { pVector->bLocked = v; });
} YX_CATCH(-1)

YX_API int Y_VecSetBackgroundColor(_VECTORHANDLE *pVector, COLORREF crColor) try {
    if (!pVector) return YX_ERR_PARAMETER;
    return Setter(pVector, VECTOREVENT_BACKGROUND, crColor, [&] { pVector->crBackground = crColor; });
} YX_CATCH(-1)

YX_API COLORREF Y_VecGetBackgroundColor(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->crBackground : 0;
} YX_CATCH(0)

YX_API int Y_VecSetPalette(_VECTORHANDLE *pVector, HPALETTE hPalette) try {
    if (!pVector) return YX_ERR_PARAMETER;
    Event ev(pVector, VECTOREVENT_PALETTE);
    const int r = ev.Before();
    if (r != YX_OK) return r;
    if (pVector->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(pVector->hPalette));
    // Cleared at once, so that a null argument or a failed duplicate leaves no palette rather than
    // a deleted handle. The caller keeps ownership of the handle it passed in.
    pVector->hPalette = nullptr;
    int status = YX_OK;
    if (hPalette) {
        pVector->hPalette = Y_DupPalette(hPalette);
        if (!pVector->hPalette) status = YX_ERR_NO_MEMORY;
    }
    return ev.After(status);
} YX_CATCH(-1)

YX_API HPALETTE Y_VecGetPalette(_VECTORHANDLE *pVector) try {
    // This is the drawing's own handle and not a duplicate, so the caller must not delete it.
    return pVector ? pVector->hPalette : nullptr;
} YX_CATCH(0)

YX_API int Y_VecSetViewMode(_VECTORHANDLE *pVector, int nMode) try {
    if (!pVector || (nMode != 0 && nMode != 1)) return YX_ERR_PARAMETER;
    return Setter(pVector, VECTOREVENT_VIEWMODE, static_cast<uint32_t>(nMode), [&] { pVector->nViewMode = nMode; });
} YX_CATCH(-1)

YX_API int Y_VecGetViewMode(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->nViewMode : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecGetSize(_VECTORHANDLE *pVector, int nMode, uint32_t *puWidth, uint32_t *puHeight) try {
    if (!pVector || !puWidth || !puHeight) return YX_ERR_PARAMETER;
    const double dx = pVector->Geometry.ExtentMax.x - pVector->Geometry.ExtentMin.x;
    const double dy = pVector->Geometry.ExtentMax.y - pVector->Geometry.ExtentMin.y;
    // Reversed or NaN extents have no usable size. The caller's two values are left unchanged in
    // that case.
    if (dx < 0 || dy < 0 || std::isnan(dx) || std::isnan(dy)) return YX_ERR_PARAMETER;
    if (dx == 0 || dy == 0) {
        *puWidth = *puHeight = 1;
        return YX_OK;
    }
    // The two arguments work both ways: they bring in the space available and take back the size
    // used.
    const double W = *puWidth, H = *puHeight;
    double fx, fy;
    switch (nMode) {
    case 0: {
        double f;
        // Mode 0 fits the drawing inside the box. A 200 x 100 drawing in a 100 x 100 box starts
        // with f = 100 / 100 = 1, is too wide at 200, and ends with f = 0.5 and a size of 100 x
        // 50.
        if (W < H) {
            f = W / dx;
            if (dy * f > H) f = H / dy;
        } else {
            f = H / dy;
            if (dx * f > W) f = W / dx;
        }
        fx = fy = f;
        break;
    }
    // Mode 2 keeps the width and lets the height follow; mode 3 does the reverse. The same drawing
    // gives 100 x 50 and 200 x 100. Other modes fill the box on both axes.
    case 2: fx = fy = W / dx; break;
    case 3: fx = fy = H / dy; break;
    default: fx = W / dx; fy = H / dy; break;
    }
    *puWidth = static_cast<uint32_t>(Trunc1(dx * fx));
    *puHeight = static_cast<uint32_t>(Trunc1(dy * fy));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecIsDirtyTransformAndCamera(_VECTORHANDLE *pVector, int nType) try {
    if (!pVector) return 0;
    // A tilted or perspective camera distorts any shape, so the answer is 1 before the type is
    // looked at.
    if (!IsPlainCamera(pVector->Camera)) return 1;
    const _VECTORPOINT &r = pVector->ViewTransform.Rotation;
    const bool xy = !Simple(r.x) || !Simple(r.y);
    switch (nType) {
    case VECTOR_RECTANGLE:
    case VECTOR_RASTER:
        return xy || !(r.z == 0 || r.z == 90 || r.z == 270 || r.z == 360);
    case VECTOR_CIRCLE: case VECTOR_ARC: case VECTOR_ELLIPTICALARC: case VECTOR_PIE: case VECTOR_CHORD:
        // A turn about z leaves these curves on the same kind of shape, so only x and y rotations
        // matter, unlike for rectangles and rasters.
        return xy;
    case VECTOR_TEXT:
        return xy && r.z == 0;
    default:
        return 0;
    }
} YX_CATCH(-1)
