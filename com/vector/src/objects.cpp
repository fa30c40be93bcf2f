// The vector control's layers, groups and objects: lookups handed out as
// wrappers, copies between drawings, the enumerations with their exported
// callbacks, selection, deletion and hit testing.
#include "vector.h"
#include "wrappers.h"

#include "convert.h"
#include "vectorlink.h"

#include <cmath>
#include <cstring>

namespace yxvector {

namespace {

// Shared by the getters that return a stored number. They read what an earlier call left in the
// control and do not ask the kernel again.
HRESULT Result(DOUBLE *p, double v) {
    if (!p) return E_POINTER;
    *p = v;
    return S_OK;
}

// A rectangle from a position and a size: left and top truncated toward
// zero, right and bottom the ceiling of the far edges.
RECT Enclosing(double l, double t, double w, double h) {
    // With l = 1.5, t = 2.2, w = 3 and h = 4 the far edges are 4.5 and 6.2, and the rectangle
    // becomes 1, 2, 5, 7. Rounding the far edges up keeps a fraction of a pixel from being cut off
    // on the right and at the bottom.
    return RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(std::ceil(l + w)),
                static_cast<LONG>(std::ceil(t + h))};
}

// Clients pass drawings as LONG tokens, since a pointer does not fit into a LONG on 64-bit
// Windows. The callers below turn a null answer into status -13.
_VECTORHANDLE *SourceDrawing(LONG token) {
    return static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, token));
}

} // namespace

// The cast from void pointer is right only if the token was registered with a CYorlVector pointer.
// The class has two bases, so a pointer to one of them may hold a different address.
CYorlVector *CYorlVector::FromToken(LONG token) {
    return static_cast<CYorlVector *>(YxComPointerLookup(yxcom::kTokenVecControl, token));
}

// The layer of an index, the active one for -1.
int CYorlVector::LayerOf(_VECTORHANDLE *vec, LONG index, _VECTORLAYER *layer) {
    // The size is set here for both branches, which is why callers may pass a record that is
    // merely zeroed. As with the kernel calls, 1 means the layer was found.
    layer->nSize = 8;
    return index == -1 ? Y_VecGetActiveLayer(vec, layer) : Y_VecGetLayerByIndex(vec, index, layer);
}

// ---- layers ------------------------------------------------------------------

HRESULT CYorlVector::AddLayer(BSTR pszName, VARIANT_BOOL bVisible, VARIANT_BOOL bLocked, LONG nUserTag, LONG nFlags,
                              SHORT *pRet) {
    // The description is zeroed first, so a field not set below goes to the kernel as zero. The
    // handle that comes back in the local layer is dropped; a client that wants the new layer
    // looks it up by name or index.
    _VECTORLAYERDESC desc{};
    desc.nSize = sizeof desc;
    PutName(desc.szName, pszName);
    desc.bVisible = bVisible;
    desc.bLocked = bLocked;
    desc.nUserTag = nUserTag;
    _VECTORLAYER layer{8, 0};
    return Report(Y_VecAddLayer(&m_vec, &desc, &layer, static_cast<uint32_t>(nFlags)), pRet);
}

// The pointer is checked before the mode, and in design mode the value behind it is left
// untouched.
HRESULT CYorlVector::get_LayerCount(LONG *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = Y_VecGetLayerCount(&m_vec);
    return S_OK;
}

// A lookup's answer: a new wrapper on status 1, else null and the status.
template <class Ref, class Itf>
static HRESULT Handed(CYorlVector *self, int status, const Ref &ref, Itf **out, Itf *(*make)(CYorlVector *, const Ref &),
                      HRESULT (CYorlVector::*report)(int, SHORT *)) {
    // Report is private and this is a free function, so the member functions that call it pass the
    // pointer to Report themselves. The second argument is null because these lookups have no
    // status result for the client, only the HRESULT.
    if (status != 1) return (self->*report)(status, nullptr);
    *out = make(self, ref);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The out pointer is cleared before the lookup, so a failed call leaves the client with null and
// not with a stale pointer.
HRESULT CYorlVector::GetLayerByName(BSTR pszName, IYorlVectorLayer **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    _VECTORLAYER layer{8, 0};
    const std::string name = yxcom::AnsiText(pszName);
    // The layer goes in by reference and is read only inside Handed, by which time the lookup,
    // itself an argument, has filled it. The name sits in a local string so that c_str() stays
    // valid during the call.
    return Handed(this, Y_VecGetLayerByName(&m_vec, name.c_str(), &layer), layer, pRet, &NewLayer,
                  &CYorlVector::Report);
}

// Here -1 is passed to the kernel as it stands; the meaning "active layer" exists only where
// LayerOf is used.
HRESULT CYorlVector::GetLayerByIndex(LONG nIndex, IYorlVectorLayer **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    _VECTORLAYER layer{8, 0};
    return Handed(this, Y_VecGetLayerByIndex(&m_vec, nIndex, &layer), layer, pRet, &NewLayer, &CYorlVector::Report);
}

HRESULT CYorlVector::GetActiveLayer(IYorlVectorLayer **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    _VECTORLAYER layer{8, 0};
    return Handed(this, Y_VecGetActiveLayer(&m_vec, &layer), layer, pRet, &NewLayer, &CYorlVector::Report);
}

// Status 1 carries the work from step to step, and the first other value skips the rest and is
// what the client gets. An index of -1 means the active layer of the drawing it belongs to, so
// both may be -1 and still name different layers.
HRESULT CYorlVector::CopyLayer(LONG nLayerDstIndex, LONG hVectorSrc, LONG nLayerSrcIndex, SHORT nFlags, SHORT *pRet) {
    _VECTORHANDLE *src = SourceDrawing(hVectorSrc);
    if (!src) return Reject(pRet);
    // Both records can start with size zero because LayerOf fills in the size.
    _VECTORLAYER dst{}, from{};
    int status = LayerOf(&m_vec, nLayerDstIndex, &dst);
    if (status == 1) status = LayerOf(src, nLayerSrcIndex, &from);
    if (status == 1) status = Y_VecCopyLayer(&m_vec, &dst, src, &from, static_cast<uint16_t>(nFlags));
    if (status == 1) Repaint();
    return Report(status, pRet);
}

// The control travels as user data: the kernel calls EnumLayerCB for a layer, which casts the
// pointer back and lets OnEnumLayer fire the event.
HRESULT CYorlVector::EnumLayers(SHORT *pRet) { return Report(Y_VecEnumLayers(&m_vec, &EnumLayerCB, this), pRet); }

// ---- groups ------------------------------------------------------------------

HRESULT CYorlVector::AddGroup(BSTR pszName, LONG nUserTag, LONG nFlags, SHORT *pRet) {
    _VECTORGROUPDESC desc{};
    desc.nSize = sizeof desc;
    PutName(desc.szName, pszName);
    desc.nUserTag = nUserTag;
    _VECTORGROUP group{8, 0};
    return Report(Y_VecAddGroup(&m_vec, &desc, &group, static_cast<uint32_t>(nFlags)), pRet);
}

HRESULT CYorlVector::CopyGroup(LONG nGroupDstIndex, LONG hVectorSrc, LONG nGroupSrcIndex, SHORT nFlags, SHORT *pRet) {
    _VECTORHANDLE *src = SourceDrawing(hVectorSrc);
    if (!src) return Reject(pRet);
    // The sizes are set here because groups have no counterpart to LayerOf; for the same reason -1
    // has no special meaning for a group index.
    _VECTORGROUP dst{8, 0}, from{8, 0};
    int status = Y_VecGetGroupByIndex(&m_vec, nGroupDstIndex, &dst);
    if (status == 1) status = Y_VecGetGroupByIndex(src, nGroupSrcIndex, &from);
    if (status == 1) status = Y_VecCopyGroup(&m_vec, &dst, src, &from, static_cast<uint16_t>(nFlags));
    if (status == 1) Repaint();
    return Report(status, pRet);
}

HRESULT CYorlVector::GetGroupByName(BSTR pszName, IYorlVectorGroup **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    _VECTORGROUP group{8, 0};
    const std::string name = yxcom::AnsiText(pszName);
    return Handed(this, Y_VecGetGroupByName(&m_vec, name.c_str(), &group), group, pRet, &NewGroup,
                  &CYorlVector::Report);
}

HRESULT CYorlVector::GetGroupByIndex(LONG nIndex, IYorlVectorGroup **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    _VECTORGROUP group{8, 0};
    return Handed(this, Y_VecGetGroupByIndex(&m_vec, nIndex, &group), group, pRet, &NewGroup, &CYorlVector::Report);
}

HRESULT CYorlVector::get_GroupCount(LONG *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = Y_VecGetGroupCount(&m_vec);
    return S_OK;
}

HRESULT CYorlVector::EnumGroups(SHORT *pRet) { return Report(Y_VecEnumGroups(&m_vec, &EnumGroupCB, this), pRet); }

// ---- objects -----------------------------------------------------------------

HRESULT CYorlVector::get_CurrentObject(IYorlVectorObject **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    // Having no current object is not an error: the client gets S_OK and a null object, so it must
    // test the result before using it.
    if (!m_current) return S_OK;
    *p = NewObject(this, *m_current, false);
    return *p ? S_OK : E_OUTOFMEMORY;
}

// This only prepares a description and wraps it; the drawing is not touched, so nothing has been
// added when the method returns.
HRESULT CYorlVector::AddNewObject(tagVectorObjectType ObjectType, IYorlVectorObject **pRet) {
    if (!pRet) return E_POINTER;
    *pRet = nullptr;
    const int type = static_cast<int>(ObjectType);
    // Both ends of the range are valid types. Anything outside is reported as -506 and the result
    // stays null.
    if (type < VECTOR_VERTEX || type > VECTOR_CLONE) return Report(-506, nullptr);
    _VECTOROBJECT desc{};
    desc.nSize = sizeof desc;
    // The size is set before this call and the type after it, so that initializing the record
    // cannot overwrite the requested type.
    Y_VecInitObject(&desc);
    desc.nType = type;
    *pRet = NewObject(this, desc, true);
    return *pRet ? S_OK : E_OUTOFMEMORY;
}

// hObjectSrc is a wrapper's hObject token, hVectorSrc a control's Vector.
HRESULT CYorlVector::CopyObject(LONG hObjectSrc, LONG hVectorSrc, LONG nLayerDstIndex, SHORT *pRet) {
    auto *obj = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, hObjectSrc));
    _VECTORHANDLE *src = SourceDrawing(hVectorSrc);
    // Both tokens must resolve; if either one does not, the copy is refused with -13 before the
    // drawing or the current object is touched.
    if (!obj || !src) return Reject(pRet);
    _VECTORLAYER layer{};
    int status = LayerOf(&m_vec, nLayerDstIndex, &layer);
    if (status != 1) return Report(status, pRet);
    std::memset(&m_object, 0, sizeof m_object);
    m_object.nSize = sizeof m_object;
    status = Y_VecCopyObject(&m_vec, &layer, &m_object, src, obj);
    // After a successful copy the new object is the current one, so CurrentObject hands it out
    // next.
    if (status == 1) m_current = &m_object;
    return Report(status, pRet);
}

HRESULT CYorlVector::EnumObjects(SHORT nFlag, SHORT *pRet) {
    // The cast to uint16_t keeps a negative SHORT from being sign-extended: -1 arrives as 65535
    // and not as 4294967295.
    return Report(Y_VecEnumObjects(&m_vec, &EnumObjectCB, this, static_cast<uint16_t>(nFlag)), pRet);
}

HRESULT CYorlVector::EnumVertices(SHORT nFlag, SHORT *pRet) {
    return Report(Y_VecEnumVertices(&m_vec, &EnumVertexCB, this, static_cast<uint16_t>(nFlag)), pRet);
}

HRESULT CYorlVector::DeleteObjects(SHORT nFlag, SHORT *pRet) {
    // Deleting from an empty drawing counts as success, without a call to delete and without a
    // repaint.
    if (Y_VecIsEmpty(&m_vec)) return Report(1, pRet);
    _VECTOROBJECT *obj = nullptr;
    uint32_t flags = 0;
    int status = ObjectArgs(nFlag, &obj, &flags);
    // ObjectArgs has turned the client's flag into an object and kernel flags; they are used only
    // if its status is 1.
    if (status == 1) status = Y_VecDeleteObject(&m_vec, obj, flags);
    if (status == 1) {
        // the current object went with it
        if (obj) m_current = nullptr;
        Repaint();
    }
    return Report(status, pRet);
}

HRESULT CYorlVector::ExplodeObjects(LONG nFlag, SHORT *pRet) {
    // Without a current object the kernel receives null here, and the flags alone say what is
    // meant.
    const int status = Y_VecExplodeObject(&m_vec, m_current, static_cast<uint32_t>(nFlag));
    if (status == 1) Repaint();
    return Report(status, pRet);
}

HRESULT CYorlVector::SelectAllObjects(VARIANT_BOOL bSelected) {
    if (Y_VecIsEmpty(&m_vec)) return S_OK;
    // This must be set before the enumeration starts, because OnSelectObject reads it for each
    // object; the callback has no other way to learn whether to select or deselect.
    m_selecting = bSelected;
    _VECTOREVENT ev{};
    ev.nSize = VECTOREVENT_SIZE;
    ev.nEvent = VECTOREVENT_SELECTOBJECT;
    ev.nStatus = VECTOREVENT_STATUS_BEFORE;
    ev.nErrorCode = 1;
    // The drawing's event callback is asked first. Any answer but 1 ends the method here, with no
    // object changed and no closing event.
    const int go = Y_VecEvent(&m_vec, &ev);
    if (go != 1) return Report(go, nullptr);
    const int status = Y_VecEnumObjects(&m_vec, &MySelectObjectCB, this, 0);
    // From here on the closing event and the repaint happen even if the enumeration stopped early,
    // since some objects may have changed by then. The enumeration's status is still what gets
    // reported.
    Announce(VECTOREVENT_SELECTOBJECT, VECTOREVENT_STATUS_AFTER);
    Repaint();
    return Report(status, nullptr);
}

// The emptiness test comes first, so an empty drawing answers False without asking about objects.
// The null object makes the question one about the drawing as a whole.
HRESULT CYorlVector::IsAnObjectSelected(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = !Y_VecIsEmpty(&m_vec) && Y_VecIsObjectSelected(&m_vec, nullptr) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::IsAnObjectHidden(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = !Y_VecIsEmpty(&m_vec) && Y_VecIsObjectHidden(&m_vec, nullptr) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::HitTest(DOUBLE X, DOUBLE Y, VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    // The old current object is forgotten before the test, so after a miss there is none. The
    // coordinates are cut toward zero: 10.9 tests pixel 10.
    m_current = nullptr;
    *pRet = VARIANT_FALSE;
    const POINT pt{static_cast<LONG>(X), static_cast<LONG>(Y)};
    std::memset(&m_object, 0, sizeof m_object);
    m_object.nSize = sizeof m_object;
    const int status = Y_VecHitTest(&m_vec, &pt, &m_object);
    if (status != 1) return Report(status, nullptr);
    m_current = &m_object;
    *pRet = VARIANT_TRUE;
    return S_OK;
}

// The method returns only a status; the two corner points stay in the control and are read through
// the six getters below. Another call overwrites them, so a client must read them before asking
// about other objects.
HRESULT CYorlVector::GetObjectsParallelogram(SHORT nFlag, SHORT *pRet) {
    _VECTOROBJECT *obj = nullptr;
    uint32_t flags = 0;
    const int status = ObjectArgs(nFlag, &obj, &flags);
    if (status != 1) return Report(status, pRet);
    Y_VecGetObjectParallelogram(&m_vec, obj, &m_objMin, &m_objMax, flags);
    return Report(1, pRet);
}

HRESULT CYorlVector::get_ObjectParallelogramLeftTopX(DOUBLE *p) { return Result(p, m_objMin.x); }
HRESULT CYorlVector::get_ObjectParallelogramLeftTopY(DOUBLE *p) { return Result(p, m_objMin.y); }
HRESULT CYorlVector::get_ObjectParallelogramLeftTopZ(DOUBLE *p) { return Result(p, m_objMin.z); }
HRESULT CYorlVector::get_ObjectParallelogramRightBottomX(DOUBLE *p) { return Result(p, m_objMax.x); }
HRESULT CYorlVector::get_ObjectParallelogramRightBottomY(DOUBLE *p) { return Result(p, m_objMax.y); }
HRESULT CYorlVector::get_ObjectParallelogramRightBottomZ(DOUBLE *p) { return Result(p, m_objMax.z); }

HRESULT CYorlVector::GetObjectsRect(SHORT nFlag, SHORT *pRet) {
    _VECTOROBJECT *obj = nullptr;
    uint32_t flags = 0;
    const int status = ObjectArgs(nFlag, &obj, &flags);
    if (status != 1) return Report(status, pRet);
    Y_VecGetObjectRect(&m_vec, obj, &m_objectRect, flags);
    return Report(1, pRet);
}

HRESULT CYorlVector::get_ObjectRectLeft(DOUBLE *p) { return Result(p, m_objectRect.left); }
HRESULT CYorlVector::get_ObjectRectTop(DOUBLE *p) { return Result(p, m_objectRect.top); }
HRESULT CYorlVector::get_ObjectRectWidth(DOUBLE *p) {
    // One side is converted before subtracting, so the difference is computed in double and cannot
    // overflow a LONG: 2000000000 minus -2000000000 gives 4000000000.
    return Result(p, static_cast<double>(m_objectRect.right) - m_objectRect.left);
}
HRESULT CYorlVector::get_ObjectRectHeight(DOUBLE *p) {
    // The absolute value covers rectangles whose bottom is numerically above the top: top 50 and
    // bottom 20 give a height of 30.
    return Result(p, std::fabs(static_cast<double>(m_objectRect.bottom) - m_objectRect.top));
}

HRESULT CYorlVector::IsObjectsInsideRect(DOUBLE fLeft, DOUBLE fTop, DOUBLE fWidth, DOUBLE fHeight, SHORT nFlag,
                                         VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    const RECT r = Enclosing(fLeft, fTop, fWidth, fHeight);
    *pRet = Y_VecIsObjectInsideRect(&m_vec, m_current, &r, static_cast<uint16_t>(nFlag)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::IsObjectsInsideParallelogram(DOUBLE x1, DOUBLE y1, DOUBLE z1, DOUBLE x2, DOUBLE y2, DOUBLE z2,
                                                  SHORT nFlag, VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    const _VECTORPOINT a{x1, y1, z1, 0}, b{x2, y2, z2, 0};
    *pRet = Y_VecIsObjectInsideParallelogram(&m_vec, m_current, &a, &b, static_cast<uint16_t>(nFlag)) ? VARIANT_TRUE
                                                                                                       : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::VectorEvent(SHORT nEvent, SHORT nStatus, SHORT *pRet) {
    // Clients may raise only codes from VECTOREVENT_USER up to, but not including,
    // VECTOREVENT_RESERVED, so they cannot imitate the control's own events.
    if (nEvent < VECTOREVENT_USER || nEvent >= VECTOREVENT_RESERVED) return Reject(pRet);
    _VECTOREVENT ev{};
    ev.nSize = VECTOREVENT_SIZE;
    ev.nEvent = nEvent;
    ev.nStatus = nStatus;
    return Report(Y_VecEvent(&m_vec, &ev), pRet);
}

// ---- the enumeration callbacks -------------------------------------------------

int CYorlVector::OnEnumObject(_VECTOROBJECT *obj) {
    IYorlVectorObject *w = NewObject(this, *obj, false);
    if (!w) return -1;
    // The kernel's record is copied into the control so that the current object does not depend on
    // the callback's pointer. This comes before the event, so a handler that reads CurrentObject
    // gets the object it was called for; after the enumeration the last one visited remains
    // current.
    m_object = *obj;
    m_current = &m_object;
    _YorlVectorEventsFire::VectorObjects(Events(), w);
    // This gives up the reference NewObject returned. A handler that wants to keep the object must
    // hold a reference of its own.
    w->Release();
    // The flag is read after the event, so a handler that sets StopEnum ends the enumeration at
    // this very object, with status -100.
    return m_stopEnum ? -100 : 1;
}

int CYorlVector::OnEnumLayer(_VECTORLAYER *layer) {
    IYorlVectorLayer *w = NewLayer(this, *layer);
    if (!w) return -1;
    _YorlVectorEventsFire::VectorLayers(Events(), w);
    w->Release();
    return m_stopEnum ? -100 : 1;
}

int CYorlVector::OnEnumGroup(_VECTORGROUP *group) {
    IYorlVectorGroup *w = NewGroup(this, *group);
    if (!w) return -1;
    _YorlVectorEventsFire::VectorGroups(Events(), w);
    w->Release();
    return m_stopEnum ? -100 : 1;
}

int CYorlVector::OnEnumVertex(_VECTORPOINT *pt) {
    // A vertex is passed as three plain numbers, so there is no wrapper to create or release and
    // no failure for lack of memory.
    _YorlVectorEventsFire::VectorVertices(Events(), pt->x, pt->y, pt->z);
    return m_stopEnum ? -100 : 1;
}

// The kernel is changed first, and the flag in the caller's record follows only on success, so the
// two do not drift apart. The StopEnum flag plays no part here.
int CYorlVector::OnSelectObject(_VECTOROBJECT *obj) {
    const int status = Y_VecSelectObject(&m_vec, obj, m_selecting ? 1 : 0);
    if (status == 1) {
        if (m_selecting) obj->dwFlags |= VECTOR_OBJECT_SELECTED;
        else obj->dwFlags &= ~static_cast<uint32_t>(VECTOR_OBJECT_SELECTED);
    }
    return status;
}

} // namespace yxvector

// The control is the user data of every enumeration; the layer and group
// wrappers pass it too.
int EnumObjectCB(_VECTORHANDLE *, _VECTOROBJECT *obj, void *user) {
    // Without user data the answer is 1, the value that lets an enumeration go on. The cast relies
    // on callers passing a CYorlVector pointer and not one of its base pointers.
    return user ? static_cast<yxvector::CYorlVector *>(user)->OnEnumObject(obj) : 1;
}
int EnumLayerCB(_VECTORHANDLE *, _VECTORLAYER *layer, void *user) {
    return user ? static_cast<yxvector::CYorlVector *>(user)->OnEnumLayer(layer) : 1;
}
int EnumGroupCB(_VECTORHANDLE *, _VECTORGROUP *group, void *user) {
    return user ? static_cast<yxvector::CYorlVector *>(user)->OnEnumGroup(group) : 1;
}
int EnumVertexCB(_VECTORHANDLE *, _VECTORPOINT *pt, void *user) {
    return user ? static_cast<yxvector::CYorlVector *>(user)->OnEnumVertex(pt) : 1;
}
int MySelectObjectCB(_VECTORHANDLE *, _VECTOROBJECT *obj, void *user) {
    return user ? static_cast<yxvector::CYorlVector *>(user)->OnSelectObject(obj) : 1;
}
