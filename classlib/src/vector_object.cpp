// YVectorObject and its kind classes: free-standing descriptions with deep
// copies of their arrays, bound wrappers with the lock protocol, and the
// object operations on a bound object.
#include "vector_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

// Bytes of a kind's record in memory (the kernel's 64-bit layout).
size_t MemorySize(int nType) {
    switch (nType) {
    case VECTOR_VERTEX: return sizeof(_VECTORVERTEX);
    case VECTOR_LINE: return sizeof(_VECTORLINE);
    case VECTOR_RECTANGLE: return sizeof(_VECTORRECTANGLE);
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: return sizeof(_VECTORCURVEOPENED);
    case VECTOR_POLYGON: return sizeof(_VECTORCURVECLOSED);
    case VECTOR_ELLIPSE: return sizeof(_VECTORELLIPSE);
    case VECTOR_CIRCLE: return sizeof(_VECTORCIRCLE);
    case VECTOR_ARC: return sizeof(_VECTORARC);
    case VECTOR_ELLIPTICALARC: return sizeof(_VECTORELLIPTICALARC);
    case VECTOR_PIE:
    case VECTOR_CHORD: return sizeof(_VECTORPIE);
    case VECTOR_POLYDRAW: return sizeof(_VECTORPOLYDRAW);
    case VECTOR_TEXT: return sizeof(_VECTORTEXT);
    case VECTOR_RASTER: return sizeof(_VECTORRASTER);
    case VECTOR_STOCK: return sizeof(_VECTORSTOCK);
    case VECTOR_CLONE: return sizeof(_VECTORCLONE);
    default: return sizeof(_VECTOROBJECT);
    }
}

int KindOf(const void *pRecord) { return static_cast<const _VECTOROBJECT *>(pRecord)->nType; }

void FreeRecord(void *pRecord) {
    if (_pY_VecFreeObject) _pY_VecFreeObject(KindOf(pRecord), pRecord);
}

// The arrays a bound object's lock handed out must come back unchanged.
bool SameArrays(int nType, const void *pLocked, const void *pBack) {
    switch (nType) {
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: {
        auto *a = static_cast<const _VECTORCURVEOPENED *>(pLocked), *b = static_cast<const _VECTORCURVEOPENED *>(pBack);
        return a->Point == b->Point && a->PointCount == b->PointCount;
    }
    case VECTOR_POLYGON: {
        auto *a = static_cast<const _VECTORCURVECLOSED *>(pLocked), *b = static_cast<const _VECTORCURVECLOSED *>(pBack);
        return a->Point == b->Point && a->PointCount == b->PointCount;
    }
    case VECTOR_POLYDRAW: {
        auto *a = static_cast<const _VECTORPOLYDRAW *>(pLocked), *b = static_cast<const _VECTORPOLYDRAW *>(pBack);
        return a->Point == b->Point && a->PointCount == b->PointCount && a->PointType == b->PointType;
    }
    case VECTOR_TEXT:
        return static_cast<const _VECTORTEXT *>(pLocked)->Text == static_cast<const _VECTORTEXT *>(pBack)->Text;
    default: return true;
    }
}

} // namespace

// ---- life -------------------------------------------------------------------

void YVectorObject::InitializeClass() {
    m_pVector = nullptr;
    m_nType = 0;
    m_bDescAllocated = m_bValid = m_bLocked = 0;
    memset(m_ObjectDesc, 0, sizeof m_ObjectDesc);
    if (_pY_VecInitObject) _pY_VecInitObject(reinterpret_cast<_VECTOROBJECT *>(m_ObjectDesc));
    memset(&m_Object, 0, sizeof m_Object);
    memset(m_LockedDesc, 0, sizeof m_LockedDesc);
}

YVectorObject::YVectorObject() { InitializeClass(); }

YVectorObject::YVectorObject(_VECTOROBJECT *pReference, YVectorBase *pVector) {
    InitializeClass();
    if (!pReference) return;
    m_nType = pReference->nType;
    m_pVector = pVector;
    m_bValid = 1;
    m_Object = *pReference;
    ReadBound();
}

void YVectorObject::ReadBound() {
    if (!IsLiveVector(m_pVector)) return;
    const int s = VecCall(_pY_VecGetObject, m_pVector->GetHandle(), static_cast<const _VECTOROBJECT *>(&m_Object),
                          m_nType, static_cast<void *>(m_ObjectDesc));
    if (s == 1) m_bDescAllocated = 1;
}

YVectorObject::~YVectorObject() {
    if (m_bLocked) FreeRecord(m_LockedDesc);
    if (m_bDescAllocated) FreeRecord(m_ObjectDesc);
}

YVectorObject *YVectorObject::Yorl_CreateYVectorObject() { return new (std::nothrow) YVectorObject; }

void YVectorObject::ReleaseDesc() {
    if (!m_bDescAllocated) return;
    FreeRecord(m_ObjectDesc);
    m_bDescAllocated = 0;
    memset(m_ObjectDesc, 0, sizeof m_ObjectDesc);
    if (_pY_VecInitObject) _pY_VecInitObject(reinterpret_cast<_VECTOROBJECT *>(m_ObjectDesc));
}

void YVectorObject::MakeFreeStanding(int nType, int nSize, const void *pRecord, size_t uBytes) {
    alignas(8) unsigned char copy[kVectorDescBytes];
    memcpy(copy, pRecord, uBytes);
    auto *head = reinterpret_cast<_VECTOROBJECT *>(copy);
    head->nSize = nSize;
    head->nType = nType;
    const int s = VecCall(_pY_VecDuplicateObjectDescriptor, nType, static_cast<void *>(m_ObjectDesc),
                          static_cast<const void *>(copy));
    m_bDescAllocated = s == 1 ? 1 : 0;
    if (s == 1) {
        auto *own = reinterpret_cast<_VECTOROBJECT *>(m_ObjectDesc);
        own->nSize = nSize;
        own->nType = nType;
    }
}

YVectorBase *YVectorObject::Drawing() {
    if (!m_pVector) return nullptr;
    if (IsLiveVector(m_pVector)) return m_pVector;
    // the drawing went: its record is freed memory, so the wrapper lets go
    if (m_bLocked) FreeRecord(m_LockedDesc);
    memset(m_LockedDesc, 0, sizeof m_LockedDesc);
    m_bLocked = 0;
    m_pVector = nullptr;
    m_bValid = 0;
    return nullptr;
}

void YVectorObject::GetDefaultPen(_VECTORPEN *pPen) {
    if (!pPen) return;
    memset(pPen, 0, sizeof *pPen);
    pPen->nSize = 20;
    pPen->LogPen.lopnStyle = VECTOR_PS_SOLID;
    pPen->LogPen.lopnWidth = POINT{1, 1};
    pPen->LogPen.lopnColor = 0;
}

void YVectorObject::GetDefaultBrush(_VECTORBRUSH *pBrush) {
    if (!pBrush) return;
    memset(pBrush, 0, sizeof *pBrush);
    pBrush->nSize = 16;
    pBrush->LogBrush.lbStyle = VECTOR_BS_SOLID;
    pBrush->LogBrush.lbColor = 0x808080;
    pBrush->LogBrush.lbHatch = 0;
}

// ---- locks --------------------------------------------------------------------

int YVectorObject::LockObject(_VECTOROBJECT *pRecord) {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    if (!m_bValid) return Recorded(kInvalidObject);
    if (m_bLocked) return Recorded(kVectorLocked);
    if (!IsTypeValid()) return Recorded(kInvalidObjectType);
    if (!pRecord) return Recorded(kInvalidParameters);
    m_bLocked = 1;
    const int s = VecCall(_pY_VecGetObject, drawing->GetHandle(), static_cast<const _VECTOROBJECT *>(&m_Object),
                          m_nType, static_cast<void *>(pRecord));
    // only a filled record carries arrays of the kernel's to give back
    if (s == 1)
        memcpy(m_LockedDesc, pRecord, MemorySize(m_nType));
    else
        memset(m_LockedDesc, 0, sizeof m_LockedDesc);
    return Recorded(s);
}

int YVectorObject::UnlockObject(_VECTOROBJECT *pRecord) {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    if (!m_bValid) return Recorded(kInvalidObject);
    if (!m_bLocked) return Recorded(kVectorLocked);
    if (!IsTypeValid()) return Recorded(kInvalidObjectType);
    m_bLocked = 0;
    int s = 1;
    if (m_nType != 0)
        s = pRecord ? VecCall(_pY_VecSetObject, drawing->GetHandle(), &m_Object, m_nType, static_cast<void *>(pRecord))
                    : kInvalidParameters;
    if (KindOf(m_LockedDesc)) FreeRecord(m_LockedDesc);
    memset(m_LockedDesc, 0, sizeof m_LockedDesc);
    return Recorded(s);
}

int YVectorObject::TypedLock(void *pRecord, size_t uBytes) {
    if (!m_bValid && m_bDescAllocated) {
        if (!pRecord) return Recorded(kInvalidParameters);
        memcpy(pRecord, m_ObjectDesc, uBytes);
        return Recorded(1);
    }
    if (!IsTypeValid()) return Recorded(kInvalidObjectType);
    return LockObject(static_cast<_VECTOROBJECT *>(pRecord));
}

int YVectorObject::TypedUnlock(void *pRecord, size_t uBytes) {
    if (!pRecord) return Recorded(kInvalidParameters);
    if (!m_bValid) {
        // the record's arrays are the old description's: the new one is a
        // deep copy, and the old one goes with its arrays
        const int nSize = reinterpret_cast<_VECTOROBJECT *>(m_ObjectDesc)->nSize;
        alignas(8) unsigned char copy[kVectorDescBytes];
        memset(copy, 0, sizeof copy);
        const int t = VecCall(_pY_VecDuplicateObjectDescriptor, m_nType, static_cast<void *>(copy),
                              static_cast<const void *>(pRecord));
        if (t != 1) return Recorded(t);
        if (m_bDescAllocated) FreeRecord(m_ObjectDesc);
        memcpy(m_ObjectDesc, copy, uBytes);
        auto *own = reinterpret_cast<_VECTOROBJECT *>(m_ObjectDesc);
        own->nType = m_nType;
        if (nSize > 32) own->nSize = nSize;
        m_bDescAllocated = 1;
        return Recorded(1);
    }
    if (m_bLocked && IsTypeValid() && !SameArrays(m_nType, m_LockedDesc, pRecord))
        return Recorded(kInvalidDescriptor);
    return UnlockObject(static_cast<_VECTOROBJECT *>(pRecord));
}

// ---- checks ---------------------------------------------------------------------

int YVectorObject::ValidateObject() {
    YVectorBase *drawing = Drawing();
    if (!drawing) return kVectorNotAssociated;
    alignas(8) unsigned char scratch[kVectorDescBytes];
    memset(scratch, 0, sizeof scratch);
    const int s = VecCall(_pY_VecGetObject, drawing->GetHandle(), static_cast<const _VECTOROBJECT *>(&m_Object),
                          m_nType, static_cast<void *>(scratch));
    if (s == 1) FreeRecord(scratch);
    m_bValid = s == 1 && m_Object.nType == m_nType ? 1 : 0;
    return int(m_bValid);
}

int YVectorObject::UpdateObjectType() {
    YVectorBase *drawing = Drawing();
    if (!drawing) return kVectorNotAssociated;
    const _VECTOROBJECT current = m_Object;
    const int s = VecCall(_pY_VecGetObject, drawing->GetHandle(), &current, 0, static_cast<void *>(&m_Object));
    m_bValid = s == 1 ? 1 : 0;
    return s;
}

int YVectorObject::UpdateObjectDesc() {
    YVectorBase *drawing = Drawing();
    if (!drawing) return Recorded(kVectorNotAssociated);
    ReleaseDesc();
    const int s = VecCall(_pY_VecGetObject, drawing->GetHandle(), static_cast<const _VECTOROBJECT *>(&m_Object),
                          m_nType, static_cast<void *>(m_ObjectDesc));
    m_bValid = m_bDescAllocated = s == 1 ? 1 : 0;
    return Recorded(s);
}

// ---- operations on the bound object ---------------------------------------------

namespace {

enum Need { kDrawing, kValid };

} // namespace

#define YV_BOUND(need)                                                       \
    YVectorBase *drawing = Drawing();                                        \
    if (!drawing) return Recorded(kVectorNotAssociated);                     \
    if ((need) == kValid && !m_bValid) return Recorded(kInvalidObject);      \
    _VECTORHANDLE *handle = drawing->GetHandle()

namespace {

template <class Fn, class... Args> int FlagOut(unsigned int *pOut, Fn *pfn, Args... args) {
    unsigned int answer = 0;
    if (pfn)
        answer = unsigned(pfn(args...));
    else
        YBase::RecordError(kVecKernelNotLoaded);
    if (pOut) *pOut = answer;
    return Recorded(1);
}

} // namespace

int YVectorObject::DeleteObject() {
    YV_BOUND(kDrawing);
    if (handle->nSize != VECTORHANDLE_SIZE) return Recorded(kVectorNotAllocated);
    const int s = VecCall(_pY_VecDeleteObject, handle, &m_Object, uint32_t(0));
    if (s == 1) {
        m_pVector = nullptr;
        m_bValid = 0;
    }
    return Recorded(s);
}

int YVectorObject::ExplodeObject() {
    YV_BOUND(kDrawing);
    if (VecCall(_pY_VecExplodeObject, handle, &m_Object, uint32_t(0)) == 1) ValidateObject();
    return Recorded(1);
}

int YVectorObject::GetObjectParallelogram(_VECTORPOINT *a, _VECTORPOINT *b) {
    YV_BOUND(kValid);
    return Recorded(VecCall(_pY_VecGetObjectParallelogram, handle, static_cast<const _VECTOROBJECT *>(&m_Object), a,
                            b, uint32_t(0)));
}

int YVectorObject::GetObjectRect(RECT *r) {
    YV_BOUND(kDrawing);
    return Recorded(VecCall(_pY_VecGetObjectRect, handle, static_cast<const _VECTOROBJECT *>(&m_Object), r,
                            uint32_t(0)));
}

int YVectorObject::IsObjectInsideParallelogram(const _VECTORPOINT *a, const _VECTORPOINT *b, unsigned int *pb) {
    YV_BOUND(kValid);
    return FlagOut(pb, _pY_VecIsObjectInsideParallelogram, handle, static_cast<const _VECTOROBJECT *>(&m_Object), a,
                   b, uint32_t(0));
}

int YVectorObject::IsObjectInsideRect(const RECT *r, unsigned int *pb) {
    YV_BOUND(kValid);
    return FlagOut(pb, _pY_VecIsObjectInsideRect, handle, static_cast<const _VECTOROBJECT *>(&m_Object), r,
                   uint32_t(0));
}

int YVectorObject::SelectObject(unsigned int bSelect) {
    YVectorBase *drawing = Drawing();
    if (drawing && m_bValid && _pY_VecSelectObject) _pY_VecSelectObject(drawing->GetHandle(), &m_Object, int(bSelect));
    return Recorded(1);
}

int YVectorObject::IsObjectSelected(unsigned int *pb) {
    YV_BOUND(kValid);
    return FlagOut(pb, _pY_VecIsObjectSelected, handle, static_cast<const _VECTOROBJECT *>(&m_Object));
}

int YVectorObject::HideObject(unsigned int bHide) {
    YVectorBase *drawing = Drawing();
    if (drawing && m_bValid && _pY_VecHideObject) _pY_VecHideObject(drawing->GetHandle(), &m_Object, int(bHide));
    return Recorded(1);
}

int YVectorObject::IsObjectHidden(unsigned int *pb) {
    YV_BOUND(kValid);
    return FlagOut(pb, _pY_VecIsObjectHidden, handle, static_cast<const _VECTOROBJECT *>(&m_Object));
}

int YVectorObject::SetTranslation(const _VECTORPOINT *t) {
    YV_BOUND(kValid);
    return Recorded(VecCall(_pY_VecSetTranslation, handle, t, &m_Object, uint32_t(0)));
}

int YVectorObject::SetRotation(const _VECTORPOINT *r, const _VECTORPOINT *origin) {
    YV_BOUND(kValid);
    const int s = VecCall(_pY_VecSetRotation, handle, r, &m_Object, origin, uint32_t(0));
    // a rotated object may have become another kind: stay bound to it
    if (!ValidateObject()) UpdateObjectType();
    return Recorded(s);
}

int YVectorObject::SetScale(const _VECTORPOINT *s, const _VECTORPOINT *origin) {
    YV_BOUND(kValid);
    return Recorded(VecCall(_pY_VecSetScale, handle, s, &m_Object, origin, uint32_t(0)));
}

int YVectorObject::SetObjectAttributes(const int *rop, const _VECTORPEN *pen, const _VECTORBRUSH *brush,
                                       const _VECTORFONT *font) {
    YV_BOUND(kValid);
    return Recorded(VecCall(_pY_VecSetObjectAttributes, handle, &m_Object, rop, pen, brush, font, uint32_t(0)));
}

int YVectorObject::GetObjectAttributes(int *rop, _VECTORPEN *pen, _VECTORBRUSH *brush, _VECTORFONT *font) {
    YV_BOUND(kValid);
    return Recorded(VecCall(_pY_VecGetObjectAttributes, handle, static_cast<const _VECTOROBJECT *>(&m_Object), rop,
                            pen, brush, font));
}

// ---- the kind classes ---------------------------------------------------------------

namespace {

constexpr int DocumentedSizeOf(int nKind) {
    constexpr int sizes[] = {32, 80, 108, 124, 60, 60, 80, 112, 104, 104, 112, 120, 120, 80, 184, 248, 136, 164};
    return nKind >= 0 && nKind <= VECTOR_CLONE ? sizes[nKind] : 32;
}

// The default record of a kind: the kernel's header, then a pen, a brush, a
// font and a text where the record has them.
template <int Kind, class Record> void FillDefault(Record *r) {
    memset(r, 0, sizeof *r);
    if (_pY_VecInitObject) _pY_VecInitObject(&r->Object);
    r->Object.nSize = DocumentedSizeOf(Kind);
    r->Object.nType = Kind;
    if constexpr (requires { r->Pen; }) YVectorObject::GetDefaultPen(&r->Pen);
    if constexpr (requires { r->Brush; }) YVectorObject::GetDefaultBrush(&r->Brush);
    if constexpr (requires { r->Font; }) {
        r->Font.nSize = 64;
        strcpy(r->Font.LogFont.lfFaceName, "Arial");
    }
    if constexpr (Kind == VECTOR_TEXT) r->Text = const_cast<char *>("");
    if constexpr (Kind == VECTOR_STOCK) r->DllName = const_cast<char *>("yxvecstock.dll");
    if constexpr (Kind == VECTOR_CLONE) r->Scale = r->Rotation = _VECTORPOINT{1, 1, 1, 0};
}

} // namespace

template <int Kind> int YVectorKind<Kind>::DocumentedSize() { return DocumentedSizeOf(Kind); }

template <int Kind> void YVectorKind<Kind>::DefaultRecord(Record *pRecord) {
    if (pRecord) FillDefault<Kind>(pRecord);
}

template <int Kind> YVectorKind<Kind>::YVectorKind(Record *pRecord) {
    m_nType = Kind;
    Record defaults;
    if (pRecord) {
        if (_pY_VecInitObject) _pY_VecInitObject(&pRecord->Object);
        pRecord->Object.nSize = DocumentedSizeOf(Kind);
        pRecord->Object.nType = Kind;
    } else {
        FillDefault<Kind>(&defaults);
    }
    MakeFreeStanding(Kind, DocumentedSizeOf(Kind), pRecord ? pRecord : &defaults, sizeof(Record));
}

template <int Kind>
YVectorKind<Kind>::YVectorKind(_VECTOROBJECT *pReference, YVectorBase *pVector) : YVectorObject(pReference, pVector) {
    m_nType = Kind;
}

template <int Kind> int YVectorKind<Kind>::LockObject(_VECTOROBJECT *pRecord) { return YVectorObject::LockObject(pRecord); }
template <int Kind> int YVectorKind<Kind>::UnlockObject(_VECTOROBJECT *pRecord) {
    return YVectorObject::UnlockObject(pRecord);
}
template <int Kind> int YVectorKind<Kind>::LockObject(Record *pRecord) { return TypedLock(pRecord, sizeof(Record)); }
template <int Kind> int YVectorKind<Kind>::UnlockObject(Record *pRecord) {
    return TypedUnlock(pRecord, sizeof(Record));
}

template class YVectorKind<VECTOR_VERTEX>;
template class YVectorKind<VECTOR_LINE>;
template class YVectorKind<VECTOR_RECTANGLE>;
template class YVectorKind<VECTOR_POLYLINE>;
template class YVectorKind<VECTOR_POLYBEZIER>;
template class YVectorKind<VECTOR_POLYGON>;
template class YVectorKind<VECTOR_ELLIPSE>;
template class YVectorKind<VECTOR_CIRCLE>;
template class YVectorKind<VECTOR_ARC>;
template class YVectorKind<VECTOR_ELLIPTICALARC>;
template class YVectorKind<VECTOR_PIE>;
template class YVectorKind<VECTOR_CHORD>;
template class YVectorKind<VECTOR_POLYDRAW>;
template class YVectorKind<VECTOR_TEXT>;
template class YVectorKind<VECTOR_RASTER>;
template class YVectorKind<VECTOR_CLONE>;

YVectorStock::YVectorStock(_VECTORSTOCK *pRecord) {
    m_nType = VECTOR_STOCK;
    _VECTORSTOCK defaults;
    if (pRecord) {
        if (_pY_VecInitObject) _pY_VecInitObject(&pRecord->Object);
        pRecord->Object.nSize = DocumentedSize();
        pRecord->Object.nType = VECTOR_STOCK;
    } else {
        FillDefault<VECTOR_STOCK>(&defaults);
    }
    MakeFreeStanding(VECTOR_STOCK, DocumentedSize(), pRecord ? pRecord : &defaults, sizeof(_VECTORSTOCK));
}

YVectorStock::YVectorStock(_VECTOROBJECT *pReference, YVectorBase *pVector) : YVectorObject(pReference, pVector) {
    m_nType = VECTOR_STOCK;
}

void YVectorStock::DefaultRecord(_VECTORSTOCK *pRecord) {
    if (pRecord) FillDefault<VECTOR_STOCK>(pRecord);
}

int YVectorClone::SetGroup(YVectorGroup *pGroup) {
    if (!pGroup) return Recorded(kInvalidParameters);
    if (!IsTypeValid()) return Recorded(kInvalidObjectType);
    _VECTORCLONE record;
    memset(&record, 0, sizeof record);
    if (const int r = LockObject(&record); r != 1) return r;
    record.Group = *pGroup->GetReference();
    UnlockObject(&record);
    return Recorded(1);
}
