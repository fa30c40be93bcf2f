// YVectorBase's operations on its drawing: the kernel calls by their five
// forms, rendering, metafiles, loading and saving, hit testing and the
// drawing-level layer, group and object operations that fill wrappers.
#include "vector_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

// S: the kernel's status.
template <class Fn, class... Args> int FormS(bool bAllocated, Fn *pfn, Args... args) {
    if (!bAllocated) return Recorded(kVectorNotAllocated);
    return Recorded(VecCall(pfn, args...));
}

// D: the kernel is asked; the result is 1 whatever it answered.
template <class Fn, class... Args> int FormD(bool bAllocated, Fn *pfn, Args... args) {
    if (!bAllocated) return Recorded(kVectorNotAllocated);
    if (pfn) pfn(args...);
    return Recorded(1);
}

// F and Q: the kernel's answer through the out-pointer; Q asks also when the
// drawing is not allocated.
template <class Out, class Fn, class... Args> int FormF(bool bAllocated, bool bAnyway, Out *pOut, Fn *pfn, Args... args) {
    if (!bAllocated) {
        if (!bAnyway) return Recorded(kVectorNotAllocated);
        YBase::RecordError(kVectorNotAllocated);
    }
    Out answer = 0;
    if (pfn)
        answer = Out(pfn(args...));
    else
        YBase::RecordError(kVecKernelNotLoaded);
    if (pOut) *pOut = answer;
    return Recorded(1);
}

} // namespace

#define YV_ALLOCATED (m_Vector.nSize == VECTORHANDLE_SIZE)

int YVectorBase::SetViewport(const RECT *r) { return FormS(YV_ALLOCATED, _pY_VecSetViewport, &m_Vector, r); }
int YVectorBase::GetViewport(RECT *r) { return FormD(YV_ALLOCATED, _pY_VecGetViewport, &m_Vector, r); }
int YVectorBase::SetPan(const POINT *p) { return FormS(YV_ALLOCATED, _pY_VecSetPan, &m_Vector, p); }
int YVectorBase::GetPan(POINT *p) { return FormD(YV_ALLOCATED, _pY_VecGetPan, &m_Vector, p); }
int YVectorBase::Paint(HDC hDC, unsigned int uFlags) {
    return FormS(YV_ALLOCATED, _pY_VecPaint, hDC, &m_Vector, int(uFlags));
}
int YVectorBase::Is3D(unsigned int *pb) { return FormF(YV_ALLOCATED, true, pb, _pY_VecIs3D, &m_Vector); }
int YVectorBase::IsLocked(unsigned int *pb) { return FormF(YV_ALLOCATED, true, pb, _pY_VecIsLocked, &m_Vector); }
int YVectorBase::SetLocked(unsigned int bLock) {
    if (YV_ALLOCATED && _pY_VecSetLocked) _pY_VecSetLocked(&m_Vector, int(bLock));
    return Recorded(1);
}
int YVectorBase::SetBackgroundColor(unsigned long c) {
    return FormS(YV_ALLOCATED, _pY_VecSetBackgroundColor, &m_Vector, COLORREF(c));
}
int YVectorBase::GetBackgroundColor(unsigned long *pc) {
    return FormF(YV_ALLOCATED, false, pc, _pY_VecGetBackgroundColor, &m_Vector);
}
int YVectorBase::LogicalToPhysical(POINT *pOut, const _VECTORPOINT *pIn) {
    return FormS(YV_ALLOCATED, _pY_VecLogicalToPhysical, &m_Vector, pOut, pIn);
}
int YVectorBase::PhysicalToLogical(_VECTORPOINT *pOut, const POINT *pIn) {
    return FormS(YV_ALLOCATED, _pY_VecPhysicalToLogical, &m_Vector, pOut, pIn);
}
int YVectorBase::SetPalette(HPALETTE h) { return FormS(YV_ALLOCATED, _pY_VecSetPalette, &m_Vector, h); }
HPALETTE YVectorBase::GetPalette() {
    if (!YV_ALLOCATED) {
        RecordError(kVectorNotAllocated);
        return nullptr;
    }
    if (!_pY_VecGetPalette) {
        RecordError(kVecKernelNotLoaded);
        return nullptr;
    }
    RecordError(1);
    return _pY_VecGetPalette(&m_Vector);
}
int YVectorBase::SetViewMode(int m) { return FormS(YV_ALLOCATED, _pY_VecSetViewMode, &m_Vector, m); }
int YVectorBase::GetViewMode() { return FormS(YV_ALLOCATED, _pY_VecGetViewMode, &m_Vector); }
int YVectorBase::SetTranslation(const _VECTORPOINT *t, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecSetTranslation, &m_Vector, t, static_cast<_VECTOROBJECT *>(nullptr),
                 uint32_t(ulFlags));
}
int YVectorBase::GetTranslation(_VECTORPOINT *t) { return FormD(YV_ALLOCATED, _pY_VecGetTranslation, &m_Vector, t); }
int YVectorBase::SetRotation(const _VECTORPOINT *r, const _VECTORPOINT *origin, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecSetRotation, &m_Vector, r, static_cast<_VECTOROBJECT *>(nullptr), origin,
                 uint32_t(ulFlags));
}
int YVectorBase::GetRotation(_VECTORPOINT *r) { return FormD(YV_ALLOCATED, _pY_VecGetRotation, &m_Vector, r); }
int YVectorBase::SetScale(const _VECTORPOINT *s, const _VECTORPOINT *origin, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecSetScale, &m_Vector, s, static_cast<_VECTOROBJECT *>(nullptr), origin,
                 uint32_t(ulFlags));
}
int YVectorBase::GetScale(_VECTORPOINT *s) { return FormS(YV_ALLOCATED, _pY_VecGetScale, &m_Vector, s); }
int YVectorBase::SetOrigin(const _VECTORPOINT *o) { return FormS(YV_ALLOCATED, _pY_VecSetOrigin, &m_Vector, o); }
int YVectorBase::GetOrigin(_VECTORPOINT *o) { return FormS(YV_ALLOCATED, _pY_VecGetOrigin, &m_Vector, o); }
int YVectorBase::ApplyTransformation() { return FormS(YV_ALLOCATED, _pY_VecApplyTransformation, &m_Vector); }
int YVectorBase::ZoomRect(const RECT *r) { return FormS(YV_ALLOCATED, _pY_VecZoomRect, &m_Vector, r); }
int YVectorBase::SetBindVerticesMode(int m) { return FormS(YV_ALLOCATED, _pY_VecSetBindVerticesMode, &m_Vector, m); }
int YVectorBase::GetBindVerticesMode() { return FormS(YV_ALLOCATED, _pY_VecGetBindVerticesMode, &m_Vector); }
int YVectorBase::SetParallelogram(const _VECTORPOINT *a, const _VECTORPOINT *b) {
    return FormS(YV_ALLOCATED, _pY_VecSetParallelogram, &m_Vector, a, b);
}
int YVectorBase::GetParallelogram(_VECTORPOINT *a, _VECTORPOINT *b) {
    return FormS(YV_ALLOCATED, _pY_VecGetParallelogram, &m_Vector, a, b);
}
int YVectorBase::SetCamera(const _VECTORCAMERA *c) { return FormS(YV_ALLOCATED, _pY_VecSetCamera, &m_Vector, c); }
int YVectorBase::GetCamera(_VECTORCAMERA *c) { return FormD(YV_ALLOCATED, _pY_VecGetCamera, &m_Vector, c); }
int YVectorBase::GetEngine() { return FormS(YV_ALLOCATED, _pY_VecGetEngine, &m_Vector); }
int YVectorBase::AttachToWindow(HWND w, int nEngine, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecAttachToWindow, w, &m_Vector, nEngine, uint32_t(ulFlags));
}
int YVectorBase::SetMarker(const _VECTORMARKER *m) { return FormS(YV_ALLOCATED, _pY_VecSetMarker, &m_Vector, m); }
int YVectorBase::GetMarker(_VECTORMARKER *m) { return FormD(YV_ALLOCATED, _pY_VecGetMarker, &m_Vector, m); }
int YVectorBase::SetHitTest(const _VECTORHITTEST *h) { return FormS(YV_ALLOCATED, _pY_VecSetHitTest, &m_Vector, h); }
int YVectorBase::GetHitTest(_VECTORHITTEST *h) { return FormD(YV_ALLOCATED, _pY_VecGetHitTest, &m_Vector, h); }
int YVectorBase::SetPolygonMode(int m) { return FormS(YV_ALLOCATED, _pY_VecSetPolygonMode, &m_Vector, m); }
int YVectorBase::GetPolygonMode() { return FormS(YV_ALLOCATED, _pY_VecGetPolygonMode, &m_Vector); }
int YVectorBase::SetUseLights(unsigned int u) { return FormS(YV_ALLOCATED, _pY_VecSetUseLights, &m_Vector, int(u)); }
int YVectorBase::GetUseLights() {
    if (YV_ALLOCATED && !_pY_VecGetUseLights) {
        RecordError(kVecKernelNotLoaded);
        return 0;
    }
    return FormS(YV_ALLOCATED, _pY_VecGetUseLights, &m_Vector);
}
int YVectorBase::SetAmbientColor(unsigned long c) {
    return FormS(YV_ALLOCATED, _pY_VecSetAmbientColor, &m_Vector, COLORREF(c));
}
int YVectorBase::GetAmbientColor(unsigned long *pc) {
    return FormF(YV_ALLOCATED, false, pc, _pY_VecGetAmbientColor, &m_Vector);
}
int YVectorBase::IsClipboardReady() {
    if (!_pY_VecClipboardReady) {
        RecordError(kVecKernelNotLoaded);
        return 0;
    }
    return _pY_VecClipboardReady();
}
int YVectorBase::CopyToClipboard(HWND w, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecCopyToClipboard, w, &m_Vector, uint32_t(ulFlags));
}
int YVectorBase::CopyFromClipboard(HWND w, unsigned long ulFlags) {
    return FormS(true, _pY_VecCopyFromClipboard, w, &m_Vector, uint32_t(ulFlags));
}
int YVectorBase::GetLayerCount() { return FormS(YV_ALLOCATED, _pY_VecGetLayerCount, &m_Vector); }
int YVectorBase::GetGroupCount() { return FormS(YV_ALLOCATED, _pY_VecGetGroupCount, &m_Vector); }
int YVectorBase::GetObjectParallelogram(_VECTORPOINT *a, _VECTORPOINT *b, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecGetObjectParallelogram, &m_Vector, static_cast<const _VECTOROBJECT *>(nullptr),
                 a, b, uint32_t(ulFlags));
}
int YVectorBase::GetObjectRect(RECT *r, unsigned long ulFlags) {
    return FormD(YV_ALLOCATED, _pY_VecGetObjectRect, &m_Vector, static_cast<const _VECTOROBJECT *>(nullptr), r,
                 uint32_t(ulFlags));
}
int YVectorBase::IsObjectInsideParallelogram(const _VECTORPOINT *a, const _VECTORPOINT *b, unsigned int *pb,
                                             unsigned long ulFlags) {
    return FormF(YV_ALLOCATED, false, pb, _pY_VecIsObjectInsideParallelogram, &m_Vector,
                 static_cast<const _VECTOROBJECT *>(nullptr), a, b, uint32_t(ulFlags));
}
int YVectorBase::IsObjectInsideRect(const RECT *r, unsigned int *pb, unsigned long ulFlags) {
    return FormF(YV_ALLOCATED, false, pb, _pY_VecIsObjectInsideRect, &m_Vector,
                 static_cast<const _VECTOROBJECT *>(nullptr), r, uint32_t(ulFlags));
}
int YVectorBase::DeleteObject(unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecDeleteObject, &m_Vector, static_cast<_VECTOROBJECT *>(nullptr),
                 uint32_t(ulFlags));
}
int YVectorBase::ExplodeObject(unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecExplodeObject, &m_Vector, static_cast<_VECTOROBJECT *>(nullptr),
                 uint32_t(ulFlags));
}
int YVectorBase::IsObjectSelected(unsigned int *pb) {
    return FormF(YV_ALLOCATED, false, pb, _pY_VecIsObjectSelected, &m_Vector,
                 static_cast<const _VECTOROBJECT *>(nullptr));
}
int YVectorBase::IsObjectHidden(unsigned int *pb) {
    return FormF(YV_ALLOCATED, false, pb, _pY_VecIsObjectHidden, &m_Vector,
                 static_cast<const _VECTOROBJECT *>(nullptr));
}
int YVectorBase::SetObjectAttributes(const int *rop, const _VECTORPEN *pen, const _VECTORBRUSH *brush,
                                     const _VECTORFONT *font, unsigned long ulFlags) {
    return FormS(YV_ALLOCATED, _pY_VecSetObjectAttributes, &m_Vector, static_cast<_VECTOROBJECT *>(nullptr), rop, pen,
                 brush, font, uint32_t(ulFlags));
}

// ---- rendering and metafiles ------------------------------------------------

int YVectorBase::Realize(struct_YORL_Bitmap *pBitmap, unsigned int uFlags) {
    if (!YV_ALLOCATED) return Recorded(kVectorNotAllocated);
    if (const int r = StartBracket(154); r != 1) return r;
    const int s = VecCall(_pY_VecRealize, pBitmap, &m_Vector, int(uFlags));
    EndBracket(154, s);
    return Recorded(s);
}

int YVectorBase::Realize(YBitmapBase &bitmap, unsigned int uFlags) { return Realize(bitmap.GetHandle(), uFlags); }

namespace {

template <class Meta, class Fn> int ConvertTo(bool bAllocated, Meta *pMeta, Fn *pfn, HDC hDC, _VECTORHANDLE *pVector,
                                               const RECT *pBounds) {
    if (!bAllocated) return Recorded(kVectorNotAllocated);
    if (!pMeta) return Recorded(kInvalidParameters);
    if (pfn) {
        *pMeta = pfn(hDC, pVector, pBounds);
    } else {
        *pMeta = nullptr;
        YBase::RecordError(kVecKernelNotLoaded);
    }
    return Recorded(1);
}

} // namespace

int YVectorBase::ConvertToEMF(HDC hDC, HENHMETAFILE *pMeta, const RECT *pBounds) {
    return ConvertTo(YV_ALLOCATED, pMeta, _pY_VecConvertToEMF, hDC, &m_Vector, pBounds);
}
int YVectorBase::ConvertToWMF(HDC hDC, HMETAFILE *pMeta, const RECT *pBounds) {
    return ConvertTo(YV_ALLOCATED, pMeta, _pY_VecConvertToWMF, hDC, &m_Vector, pBounds);
}

namespace {

// Steps 2-5 of the metafile loads: into a fresh drawing taken over on success.
template <class Meta, class Fn> int ConvertFrom(YVectorBase *self, Fn *pfn, HDC hDC, Meta meta) {
    _VECTORHANDLE temporary;
    memset(&temporary, 0, sizeof temporary);
    VecCall(_pY_VecInit, &temporary);
    const int s = VecCall(pfn, hDC, &temporary, meta);
    if (s == 1) HandOverDrawing(self, &temporary);
    self->EventOn(VECTOREVENT_METAFILE, s);
    VecCall(_pY_VecFree, &temporary);
    return Recorded(s);
}

} // namespace

int YVectorBase::ConvertFromEMF(HDC hDC, HENHMETAFILE hMeta) {
    if (const int r = EventOff(VECTOREVENT_METAFILE, 1); r != 1) {
        EventOn(VECTOREVENT_METAFILE, r);
        return r;
    }
    return ConvertFrom(this, _pY_VecConvertFromEMF, hDC, hMeta);
}

int YVectorBase::ConvertFromWMF(HDC hDC, HMETAFILE hMeta) {
    if (const int r = EventOff(VECTOREVENT_METAFILE, 1); r != 1) {
        EventOn(VECTOREVENT_METAFILE, r);
        return r;
    }
    return ConvertFrom(this, _pY_VecConvertFromWMF, hDC, hMeta);
}

// ---- files --------------------------------------------------------------------

int YVectorBase::LoadHere(_LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    VecCall(_pY_VecFree, &m_Vector);
    return CallCell(_pY_VecLoadFile, kFileNotLoaded, m_szFileName, &m_Vector, pOption, pInfo);
}

int YVectorBase::Load(char *pszFileName, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!pszFileName) return Recorded(kInvalidParameters);
    char saved[sizeof m_szFileName];
    memcpy(saved, m_szFileName, sizeof saved);
    StoreFileName(m_szFileName, pszFileName);
    int r = EventOff(VECTOREVENT_LOADFILE, 1);
    if (r == 1) {
        r = LoadHere(pOption, pInfo);
        if (r != 1) memcpy(m_szFileName, saved, sizeof saved);
    }
    EventOn(VECTOREVENT_LOADFILE, r);
    return Recorded(r);
}

int YVectorBase::Load(_LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    int r = EventOff(VECTOREVENT_LOADFILE, 1);
    if (r == 1) r = LoadHere(pOption, pInfo);
    EventOn(VECTOREVENT_LOADFILE, r);
    return Recorded(r);
}

int YVectorBase::Save(char *pszFileName, int nFormat, _SAVEFILEOPTION *pOption) {
    if (!pszFileName) return Recorded(kInvalidParameters);
    char saved[sizeof m_szFileName];
    memcpy(saved, m_szFileName, sizeof saved);
    StoreFileName(m_szFileName, pszFileName);
    const int s = CallCell(_pY_VecSaveFile, kFileNotLoaded, m_szFileName, &m_Vector, nFormat, pOption);
    if (s != 1) memcpy(m_szFileName, saved, sizeof saved);
    return Recorded(s);
}

int YVectorBase::Save(int nFormat, _SAVEFILEOPTION *pOption) {
    return Recorded(CallCell(_pY_VecSaveFile, kFileNotLoaded, m_szFileName, &m_Vector, nFormat, pOption));
}

// ---- hit testing, layers, groups, objects ---------------------------------------

int YVectorBase::HitTest(const POINT *pPoint, YVectorObject *pObject) {
    if (!YV_ALLOCATED) return Recorded(kVectorNotAllocated);
    if (!pObject) return Recorded(kInvalidParameters);
    _VECTOROBJECT found;
    memset(&found, 0, sizeof found);
    const int s = VecCall(_pY_VecHitTest, &m_Vector, pPoint, &found);
    if (s == 1) {
        pObject->m_pVector = this;
        pObject->m_Object = found;
        pObject->m_bValid = 1;
        pObject->m_nType = found.nType;
    }
    return Recorded(s);
}

namespace {

// The layer and group calls of the drawing-level operations.
struct LayerCalls {
    static constexpr int kNullWrapper = kInvalidLayer;
    static constexpr unsigned kCopyEvent = VECTOREVENT_COPYLAYER;
    static auto Add() { return _pY_VecAddLayer; }
    static auto ByName() { return _pY_VecGetLayerByName; }
    static auto ByIndex() { return _pY_VecGetLayerByIndex; }
    static auto CopyCall() { return _pY_VecCopyLayer; }
    static void Refresh(YVectorLayer *p) {
        _VECTORLAYERDESC scratch;
        p->GetLayerDesc(&scratch);
    }
};
struct GroupCalls {
    static constexpr int kNullWrapper = kInvalidGroup;
    static constexpr unsigned kCopyEvent = VECTOREVENT_COPYGROUP;
    static auto Add() { return _pY_VecAddGroup; }
    static auto ByName() { return _pY_VecGetGroupByName; }
    static auto ByIndex() { return _pY_VecGetGroupByIndex; }
    static auto CopyCall() { return _pY_VecCopyGroup; }
    static void Refresh(YVectorGroup *p) {
        _VECTORGROUPDESC scratch;
        p->GetGroupDesc(&scratch);
    }
};

} // namespace

// The shared steps of the layer and group operations.
struct YVectorDrawingItems {
    template <class Calls, class Wrapper> static int Add(YVectorBase *self, Wrapper *pItem, unsigned long ulFlags) {
        if (self->GetHandle()->nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
        if (!pItem) return Recorded(Calls::kNullWrapper);
        const int s = VecCall(Calls::Add(), self->GetHandle(), &pItem->m_Desc, &pItem->m_Ref, uint32_t(ulFlags));
        if (s == 1) pItem->SetVector(self);
        return Recorded(s);
    }

    template <class Calls, class Wrapper, class Fn, class... Args>
    static int Find(YVectorBase *self, Wrapper *pItem, Fn *pfn, Args... args) {
        if (self->GetHandle()->nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
        if (!pItem) return Recorded(Calls::kNullWrapper);
        typename Wrapper::Reference found{int32_t(sizeof found), 0};
        const int s = VecCall(pfn, self->GetHandle(), args..., &found);
        if (s == 1) {
            pItem->m_Ref = found;
            pItem->SetVector(self);
            Calls::Refresh(pItem);
        }
        return Recorded(s);
    }

    template <class Calls, class Wrapper>
    static int Copy(YVectorBase *self, Wrapper *pDestination, Wrapper *pSource, unsigned long ulFlags) {
        if (self->GetHandle()->nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
        if (!pSource) return Recorded(Calls::kNullWrapper);
        YVectorBase *source = pSource->Drawing();
        if (!source) return Recorded(kVectorNotAssociated);
        int r = self->EventOff(Calls::kCopyEvent, 1);
        if (r == 1) {
            r = VecCall(Calls::CopyCall(), self->GetHandle(), pDestination ? &pDestination->m_Ref : nullptr,
                        source->GetHandle(), &pSource->m_Ref, uint32_t(ulFlags));
            if (r == 1 && pDestination) {
                pDestination->SetVector(self);
                Calls::Refresh(pDestination);
            }
        }
        self->EventOn(Calls::kCopyEvent, r);
        return Recorded(r);
    }
};

int YVectorBase::AddLayer(YVectorLayer *pLayer, unsigned long ulFlags) {
    return YVectorDrawingItems::Add<LayerCalls>(this, pLayer, ulFlags);
}
int YVectorBase::GetLayerByName(const char *pszName, YVectorLayer *pLayer) {
    return YVectorDrawingItems::Find<LayerCalls>(this, pLayer, _pY_VecGetLayerByName, pszName);
}
int YVectorBase::GetLayerByIndex(const int nIndex, YVectorLayer *pLayer) {
    return YVectorDrawingItems::Find<LayerCalls>(this, pLayer, _pY_VecGetLayerByIndex, nIndex);
}
int YVectorBase::GetActiveLayer(YVectorLayer *pLayer) {
    return YVectorDrawingItems::Find<LayerCalls>(this, pLayer, _pY_VecGetActiveLayer);
}
int YVectorBase::SetActiveLayer(YVectorLayer *pLayer) {
    if (!YV_ALLOCATED) return Recorded(kVectorNotAllocated);
    if (!pLayer) return Recorded(kInvalidLayer);
    return Recorded(VecCall(_pY_VecSetActiveLayer, &m_Vector, static_cast<const _VECTORLAYER *>(&pLayer->m_Ref)));
}
int YVectorBase::CopyLayer(YVectorLayer *pDestination, YVectorLayer *pSource, unsigned long ulFlags) {
    return YVectorDrawingItems::Copy<LayerCalls>(this, pDestination, pSource, ulFlags);
}
int YVectorBase::AddGroup(YVectorGroup *pGroup, unsigned long ulFlags) {
    return YVectorDrawingItems::Add<GroupCalls>(this, pGroup, ulFlags);
}
int YVectorBase::GetGroupByName(const char *pszName, YVectorGroup *pGroup) {
    return YVectorDrawingItems::Find<GroupCalls>(this, pGroup, _pY_VecGetGroupByName, pszName);
}
int YVectorBase::GetGroupByIndex(const int nIndex, YVectorGroup *pGroup) {
    return YVectorDrawingItems::Find<GroupCalls>(this, pGroup, _pY_VecGetGroupByIndex, nIndex);
}
int YVectorBase::CopyGroup(YVectorGroup *pDestination, YVectorGroup *pSource, unsigned long ulFlags) {
    return YVectorDrawingItems::Copy<GroupCalls>(this, pDestination, pSource, ulFlags);
}

int YVectorBase::AddObject(YVectorObject *pObject) {
    if (!YV_ALLOCATED) return Recorded(kVectorNotAllocated);
    if (!pObject || !pObject->m_bDescAllocated) return Recorded(kInvalidParameters);
    const int s = VecCall(_pY_VecAddObject, &m_Vector, static_cast<const _VECTORLAYER *>(nullptr), pObject->GetType(),
                          static_cast<void *>(pObject->m_ObjectDesc), &pObject->m_Object);
    if (s == 1) {
        pObject->m_bDescAllocated = 1;
        pObject->m_bValid = 1;
        pObject->m_pVector = this;
        pObject->ValidateObject();
    }
    return Recorded(s);
}

int YVectorBase::CopyObject(YVectorLayer *pLayer, YVectorObject *pDestination, YVectorObject *pSource) {
    if (!YV_ALLOCATED) return Recorded(kVectorNotAllocated);
    YVectorBase *source = pSource ? pSource->Drawing() : nullptr;
    if (!source) return Recorded(kInvalidParameters);
    const int s = VecCall(_pY_VecCopyObject, &m_Vector, pLayer ? &pLayer->m_Ref : nullptr,
                          pDestination ? &pDestination->m_Object : nullptr, source->GetHandle(),
                          static_cast<const _VECTOROBJECT *>(&pSource->m_Object));
    if (s == 1 && pDestination) {
        pDestination->m_pVector = this;
        pDestination->m_nType = pSource->m_nType;
        // a description the destination held goes before its buffer counts
        // as empty
        pDestination->ReleaseDesc();
        pDestination->m_bValid = 1;
    }
    return s;
}

int YVectorBase::CopyObject(YVectorObject *pSource) { return CopyObject(nullptr, nullptr, pSource); }
