// YVectorLayer and YVectorGroup: one wrapper over the layer calls and the
// group calls of the kernel, with their descriptors and the enumeration of
// their objects.
#include "vector_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

template <class Traits> struct Calls;

template <> struct Calls<YVectorLayerTraits> {
    static auto Get() { return _pY_VecGetLayer; }
    static auto Set() { return _pY_VecSetLayer; }
    static auto Delete() { return _pY_VecDeleteLayer; }
    static auto Empty() { return _pY_VecEmptyLayer; }
    static auto FreeDesc() { return _pY_VecFreeLayer; }
    static auto AddObject() { return _pY_VecAddObject; }
    static auto Enumerate() { return _pY_VecEnumObjectsInLayer; }
    static void Defaults(_VECTORLAYERDESC *d) {
        memset(d, 0, sizeof *d);
        d->nSize = int32_t(sizeof *d);
        d->bVisible = 1;
    }
};

template <> struct Calls<YVectorGroupTraits> {
    static auto Get() { return _pY_VecGetGroup; }
    static auto Set() { return _pY_VecSetGroup; }
    static auto Delete() { return _pY_VecDeleteGroup; }
    static auto Empty() { return _pY_VecEmptyGroup; }
    static auto FreeDesc() { return _pY_VecFreeGroup; }
    static auto AddObject() { return _pY_VecAddObjectToGroup; }
    static auto Enumerate() { return _pY_VecEnumObjectsInGroup; }
    static void Defaults(_VECTORGROUPDESC *d) {
        memset(d, 0, sizeof *d);
        d->nSize = int32_t(sizeof *d);
    }
};

} // namespace

template <class Traits> void YVectorContainer<Traits>::InitializeClass(Desc *pDesc, Reference *pReference,
                                                                       YVectorBase *pVector) {
    if (pDesc)
        m_Desc = *pDesc;
    else
        Calls<Traits>::Defaults(&m_Desc);
    if (pReference)
        m_Ref = *pReference;
    else
        m_Ref = Reference{int32_t(sizeof(Reference)), 0};
    m_pVector = pVector;
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.AddItem(this);
}

template <class Traits> YVectorContainer<Traits>::YVectorContainer(Reference *pReference, YVectorBase *pVector) {
    InitializeClass(nullptr, pReference, pVector);
}

template <class Traits> YVectorContainer<Traits>::~YVectorContainer() {
    if (auto pfn = Calls<Traits>::FreeDesc()) pfn(&m_Desc);
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.RemoveItem(this);
}

template <class Traits> YVectorBase *YVectorContainer<Traits>::Drawing() {
    if (!m_pVector) return nullptr;
    if (IsLiveVector(m_pVector)) return m_pVector;
    // the drawing went: its record is freed memory, so the wrapper lets go
    m_pVector = nullptr;
    return nullptr;
}

template <class Traits> int YVectorContainer<Traits>::Remove() {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    return Recorded(VecCall(Calls<Traits>::Delete(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref)));
}

template <class Traits> int YVectorContainer<Traits>::Clear() {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    return Recorded(VecCall(Calls<Traits>::Empty(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref)));
}

template <class Traits> int YVectorContainer<Traits>::ReadDesc(Desc *pDesc) {
    if (YVectorBase *drawing = Drawing()) {
        Desc fresh = m_Desc;
        const int s = VecCall(Calls<Traits>::Get(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref),
                              &fresh);
        if (s != 1) return Recorded(s);
        m_Desc = fresh;
    }
    if (pDesc) *pDesc = m_Desc;
    return Recorded(1);
}

template <class Traits> int YVectorContainer<Traits>::WriteDesc(Desc *pDesc) {
    if (!pDesc) return Recorded(kInvalidParameters);
    if (YVectorBase *drawing = Drawing()) {
        Desc written = *pDesc;
        const int s = VecCall(Calls<Traits>::Set(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref),
                              &written);
        if (s != 1) return Recorded(s);
    }
    m_Desc = *pDesc;
    return Recorded(1);
}

template <class Traits> int YVectorContainer<Traits>::Add(YVectorObject *pObject) {
    YVectorBase *drawing = Drawing();
    if (!pObject || !pObject->m_bDescAllocated || !drawing) return Recorded(kInvalidParameters);
    pObject->m_pVector = drawing;
    const int s = VecCall(Calls<Traits>::AddObject(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref),
                          pObject->GetType(), static_cast<void *>(pObject->m_ObjectDesc), &pObject->m_Object);
    if (s == 1) {
        pObject->m_bDescAllocated = 1;
        pObject->m_bValid = 1;
        pObject->ValidateObject();
    }
    return Recorded(s);
}

template <class Traits>
int YVectorContainer<Traits>::EnumObjectsCS(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, void *pUserData) {
    auto *self = static_cast<YVectorContainer *>(pUserData);
    if (!self || !IsLive(self)) return kCanceled;
    if (self->IsCallBackEnabled() == 1) return self->EnumObjectsCallBack(pVector, pObject);
    return 1;
}

template <class Traits> int YVectorContainer<Traits>::EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *) {
    return Recorded(1);
}

template <class Traits> int YVectorContainer<Traits>::Enumerate(unsigned long ulFlags) {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    return Recorded(VecCall(Calls<Traits>::Enumerate(), drawing->GetHandle(), static_cast<const Reference *>(&m_Ref),
                            IsCallBackEnabled() ? &EnumObjectsCS : VECTORENUMOBJECTSPROC(nullptr),
                            static_cast<void *>(this), uint32_t(ulFlags)));
}

template class YVectorContainer<YVectorLayerTraits>;
template class YVectorContainer<YVectorGroupTraits>;

YVectorLayer::YVectorLayer(_VECTORLAYER *pReference, YVectorBase *pVector) : YVectorContainer(pReference, pVector) {
    _VECTORLAYERDESC scratch;
    GetLayerDesc(&scratch);
}

YVectorLayer *YVectorLayer::Yorl_CreateYVectorLayer() { return new (std::nothrow) YVectorLayer; }

YVectorGroup::YVectorGroup(_VECTORGROUP *pReference, YVectorBase *pVector) : YVectorContainer(pReference, pVector) {
    _VECTORGROUPDESC scratch;
    GetGroupDesc(&scratch);
}

YVectorGroup *YVectorGroup::Yorl_CreateYVectorGroup() { return new (std::nothrow) YVectorGroup; }

int YVectorGroup::DeleteGroupClones(unsigned long ulFlags) {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    return Recorded(VecCall(_pY_VecDeleteGroupClones, drawing->GetHandle(), static_cast<const _VECTORGROUP *>(&m_Ref),
                            uint32_t(ulFlags)));
}
