// The engine's four process-wide dictionaries through the DICOM control:
// one current row per table, checked against the table before every use,
// since another client may have deleted or reset it.
#include "dicom.h"

namespace yxdicom {

DICOMVR *CYorlDICOM::CurVR() {
    if (m_vr && !Y_DicomExistsVR(m_vr)) m_vr = nullptr;
    return m_vr;
}
DICOMUID *CYorlDICOM::CurUID() {
    if (m_uid && !Y_DicomExistsUID(m_uid)) m_uid = nullptr;
    return m_uid;
}
DICOMTAG *CYorlDICOM::CurTag() {
    if (m_tag && !Y_DicomExistsTag(m_tag)) m_tag = nullptr;
    return m_tag;
}
DICOMIOD *CYorlDICOM::CurIOD() {
    if (m_iod && !Y_DicomExistsIOD(m_iod)) m_iod = nullptr;
    return m_iod;
}


// The members every table has, with the table's own calls. A find moves the
// current row; finding nothing reports status 0 and leaves it.
#define YX_DICOM_TABLE(X, Row, cur, Cur, Itf, make)                                                                    \
    HRESULT CYorlDICOM::get_Current##X(Itf **p) {                                                                      \
        if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;                                                          \
        if (!p) return E_POINTER;                                                                                      \
        Row *row = Cur();                                                                                              \
        *p = row ? make(row) : nullptr;                                                                                \
        return !row || *p ? S_OK : E_OUTOFMEMORY;                                                                      \
    }                                                                                                                  \
    HRESULT CYorlDICOM::put_Current##X(SHORT v) {                                                                      \
        if (v) return Status(-13);                                                                                     \
        cur = nullptr;                                                                                                 \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::Default##X() {                                                                                 \
        cur = nullptr;                                                                                                 \
        Y_DicomDefault##X();                                                                                           \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::Reset##X() {                                                                                   \
        cur = nullptr;                                                                                                 \
        Y_DicomReset##X();                                                                                             \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::Delete##X(SHORT *pRet) {                                                                       \
        Row *row = Cur();                                                                                              \
        if (!row) return Status(-13, pRet);                                                                            \
        cur = Y_DicomDelete##X(row);                                                                                   \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::MoveFirst##X(SHORT *pRet) { return FindRow(cur, Y_DicomGetFirst##X(), pRet); }               \
    HRESULT CYorlDICOM::MoveLast##X(SHORT *pRet) { return FindRow(cur, Y_DicomGetLast##X(), pRet); }                 \
    HRESULT CYorlDICOM::MovePrev##X(SHORT *pRet) {                                                                     \
        Row *row = Cur();                                                                                              \
        return FindRow(cur, row ? Y_DicomGetPrev##X(row) : nullptr, pRet);                                             \
    }                                                                                                                  \
    HRESULT CYorlDICOM::MoveNext##X(SHORT *pRet) {                                                                     \
        Row *row = Cur();                                                                                              \
        return FindRow(cur, row ? Y_DicomGetNext##X(row) : nullptr, pRet);                                             \
    }                                                                                                                  \
    HRESULT CYorlDICOM::Get##X##Count(LONG *pRet) {                                                                    \
        if (pRet) *pRet = static_cast<LONG>(Y_DicomGetCount##X());                                                     \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT CYorlDICOM::FindIndex##X(LONG lIndex, SHORT *pRet) {                                                       \
        return FindRow(cur, lIndex < 0 ? nullptr : Y_DicomFindIndex##X(static_cast<uint32_t>(lIndex)), pRet);         \
    }                                                                                                                  \
    HRESULT CYorlDICOM::Set##X##Name(BSTR name, SHORT *pRet) {                                                         \
        Row *row = Cur();                                                                                              \
        if (!row) return Status(-13, pRet);                                                                            \
        const std::string a = Ansi(name);                                                                              \
        if (!Y_DicomSetName##X(row, a.empty() ? nullptr : a.c_str())) return Status(0, pRet);                          \
        if (pRet) *pRet = -1;                                                                                          \
        return S_OK;                                                                                                   \
    }

template <class R> static HRESULT Found(R *&cur, R *found) {
    if (!found) return S_FALSE;
    cur = found;
    return S_OK;
}

#define FindRow(cur, call, pRet) (Found(cur, call) == S_OK ? S_OK : Status(0, pRet))

YX_DICOM_TABLE(VR, DICOMVR, m_vr, CurVR, IDICOMVRItem, NewVRItem)
YX_DICOM_TABLE(UID, DICOMUID, m_uid, CurUID, IDICOMUIDItem, NewUIDItem)
YX_DICOM_TABLE(Tag, DICOMTAG, m_tag, CurTag, IYorlDICOMTag, NewTagItem)

HRESULT CYorlDICOM::InsertVR(SHORT nCode, BSTR name, LONG lLength, SHORT nRestrict, SHORT nUnitSize, SHORT *pRet) {
    const std::string a = Ansi(name);
    return FindRow(m_vr,
                   Y_DicomInsertVR(static_cast<uint16_t>(nCode), a.empty() ? nullptr : a.c_str(),
                                   static_cast<uint32_t>(lLength), static_cast<uint16_t>(nRestrict),
                                   static_cast<uint16_t>(nUnitSize)),
                   pRet);
}

HRESULT CYorlDICOM::FindVR(SHORT nCode, SHORT *pRet) {
    return FindRow(m_vr, Y_DicomFindVR(static_cast<uint16_t>(nCode)), pRet);
}

HRESULT CYorlDICOM::InsertUID(BSTR code, BSTR name, LONG nType, SHORT *pRet) {
    const std::string c = Ansi(code), n = Ansi(name);
    return FindRow(m_uid,
                   Y_DicomInsertUID(c.empty() ? nullptr : c.c_str(), n.empty() ? nullptr : n.c_str(),
                                    static_cast<uint32_t>(nType)),
                   pRet);
}

HRESULT CYorlDICOM::FindUID(BSTR code, SHORT *pRet) {
    const std::string c = Ansi(code);
    return FindRow(m_uid, c.empty() ? nullptr : Y_DicomFindUID(c.c_str()), pRet);
}

HRESULT CYorlDICOM::InsertTag(LONG lCode, LONG lMask, BSTR name, SHORT nVR, LONG lMinVM, LONG lMaxVM, LONG lDivideVM,
                              SHORT *pRet) {
    const std::string a = Ansi(name);
    return FindRow(m_tag,
                   Y_DicomInsertTag(static_cast<uint32_t>(lCode), static_cast<uint32_t>(lMask),
                                    a.empty() ? nullptr : a.c_str(), static_cast<uint16_t>(nVR),
                                    static_cast<uint32_t>(lMinVM), static_cast<uint32_t>(lMaxVM),
                                    static_cast<uint32_t>(lDivideVM)),
                   pRet);
}

HRESULT CYorlDICOM::FindTag(LONG lCode, SHORT *pRet) {
    return FindRow(m_tag, Y_DicomFindTag(static_cast<uint32_t>(lCode)), pRet);
}

// ---- the IOD tree ---------------------------------------------------------------------

HRESULT CYorlDICOM::get_CurrentIOD(IDICOMIODItem **p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    DICOMIOD *row = CurIOD();
    *p = row ? NewIODItem(row) : nullptr;
    return !row || *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOM::put_CurrentIOD(SHORT v) {
    if (v) return Status(-13);
    m_iod = nullptr;
    return S_OK;
}

HRESULT CYorlDICOM::DefaultIOD() {
    m_iod = nullptr;
    Y_DicomDefaultIOD();
    return S_OK;
}

HRESULT CYorlDICOM::ResetIOD() {
    m_iod = nullptr;
    Y_DicomResetIOD();
    return S_OK;
}

HRESULT CYorlDICOM::InsertIOD(VARIANT_BOOL bChild, SHORT nType, LONG lCode, BSTR name, SHORT nUsage, BSTR description,
                              SHORT *pRet) {
    const std::string n = Ansi(name), d = Ansi(description);
    return FindRow(m_iod,
                   Y_DicomInsertIOD(CurIOD(), bChild ? 1 : 0, static_cast<uint32_t>(lCode),
                                    n.empty() ? nullptr : n.c_str(), static_cast<uint8_t>(nType),
                                    static_cast<uint16_t>(nUsage), d.empty() ? nullptr : d.c_str()),
                   pRet);
}

HRESULT CYorlDICOM::DeleteIOD(SHORT *pRet) {
    DICOMIOD *row = CurIOD();
    if (!row) return Status(-13, pRet);
    m_iod = Y_DicomDeleteIOD(row);
    return S_OK;
}

#define YX_DICOM_IOD_MOVE(Member, call)                                                                                \
    HRESULT CYorlDICOM::Member(SHORT *pRet) {                                                                          \
        DICOMIOD *row = CurIOD();                                                                                      \
        return FindRow(m_iod, call, pRet);                                                                             \
    }
YX_DICOM_IOD_MOVE(MoveRootIOD, Y_DicomGetRootIOD(row))
YX_DICOM_IOD_MOVE(MoveParentIOD, row ? Y_DicomGetParentIOD(row) : nullptr)
YX_DICOM_IOD_MOVE(MoveChildIOD, row ? Y_DicomGetChildIOD(row) : nullptr)
#undef YX_DICOM_IOD_MOVE

#define YX_DICOM_IOD_WALK(Member, call)                                                                                \
    HRESULT CYorlDICOM::Member(VARIANT_BOOL bTree, SHORT *pRet) {                                                      \
        DICOMIOD *row = CurIOD();                                                                                      \
        const int level = bTree ? 1 : 0;                                                                               \
        return FindRow(m_iod, call, pRet);                                                                             \
    }
YX_DICOM_IOD_WALK(MoveFirstIOD, Y_DicomGetFirstIOD(row, level))
YX_DICOM_IOD_WALK(MoveLastIOD, Y_DicomGetLastIOD(row, level))
YX_DICOM_IOD_WALK(MovePrevIOD, row ? Y_DicomGetPrevIOD(row, level) : nullptr)
YX_DICOM_IOD_WALK(MoveNextIOD, row ? Y_DicomGetNextIOD(row, level) : nullptr)
#undef YX_DICOM_IOD_WALK

HRESULT CYorlDICOM::FindIOD(LONG lCode, SHORT nType, VARIANT_BOOL bTree, SHORT *pRet) {
    return FindRow(m_iod,
                   Y_DicomFindIOD(CurIOD(), static_cast<uint32_t>(lCode), static_cast<uint8_t>(nType), bTree ? 1 : 0),
                   pRet);
}

HRESULT CYorlDICOM::FindModuleIOD(LONG lClass, LONG lModule, SHORT *pRet) {
    return FindRow(m_iod, Y_DicomFindModuleIOD(static_cast<uint32_t>(lClass), static_cast<uint32_t>(lModule)), pRet);
}

HRESULT CYorlDICOM::FindClassIOD(LONG lClass, SHORT *pRet) {
    return FindRow(m_iod, Y_DicomFindClassIOD(static_cast<uint32_t>(lClass)), pRet);
}

HRESULT CYorlDICOM::SetIODName(BSTR name, SHORT *pRet) {
    DICOMIOD *row = CurIOD();
    if (!row) return Status(-13, pRet);
    const std::string a = Ansi(name);
    if (!Y_DicomSetNameIOD(row, a.empty() ? nullptr : a.c_str())) return Status(0, pRet);
    if (pRet) *pRet = -1;
    return S_OK;
}

HRESULT CYorlDICOM::SetIODDescription(BSTR description, SHORT *pRet) {
    DICOMIOD *row = CurIOD();
    if (!row) return Status(-13, pRet);
    const std::string a = Ansi(description);
    if (!Y_DicomSetDescriptionIOD(row, a.empty() ? nullptr : a.c_str())) return Status(0, pRet);
    if (pRet) *pRet = -1;
    return S_OK;
}

HRESULT CYorlDICOM::SetCurrentIOD(LONG hIOD, VARIANT_BOOL *pRet) {
    auto *row = static_cast<DICOMIOD *>(YxComPointerLookup(kTokenIOD, hIOD));
    if (row && Y_DicomExistsIOD(row)) {
        m_iod = row;
        if (pRet) *pRet = VARIANT_TRUE;
        return S_OK;
    }
    m_iod = nullptr;
    if (pRet) *pRet = VARIANT_FALSE;
    return Status(0);
}

#undef FindRow
#undef YX_DICOM_TABLE

} // namespace yxdicom
