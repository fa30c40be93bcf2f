// The element cursor, modules, directory keys and command sets of the DICOM
// control. Elements and the module view cross the interface as tokens of
// the data set that holds them, revoked when the control frees or empties it.
#include "dicom.h"

#include <cstring>

namespace yxdicom {

// The cursor is a bare pointer into the data set, so it is checked each time it is asked for: once
// the data set is gone or no longer holds the element, the cursor becomes null and stays so. Read
// the cursor through here and not from m_current, which may still point at an element that another
// call has deleted.
DICOMELEMENT *CYorlDICOM::Current() {
    if (m_current && (!DS() || !Y_DicomExistsElement(DS(), m_current))) m_current = nullptr;
    return m_current;
}

// Common end of the moves, searches and inserts. A null result gives status 0 and leaves the
// cursor where it was, so a walk that runs past the last element still stands on it. On success
// pRet is not written here.
HRESULT CYorlDICOM::Find(DICOMELEMENT *found, SHORT *pRet) {
    if (!found) return Status(0, pRet);
    m_current = found;
    return S_OK;
}

// Works as Find does, for the module view: a module that is not found leaves the earlier view in
// place.
HRESULT CYorlDICOM::FindModuleView(DICOMMODULE *view, SHORT *pRet) {
    if (!view) return Status(0, pRet);
    m_module = view;
    // The token is made for the first view and kept; later finds reuse it for as long as m_life
    // holds one.
    if (!m_life->moduleToken) m_life->moduleToken = YxComPointerToken(kTokenModule, view);
    return S_OK;
}

// The item is built with the element's token from m_life, the same kind of token that
// SetCurrentElement turns back into an element.
HRESULT CYorlDICOM::MakeElementItem(DICOMELEMENT *e, IDICOMDSElement **out) {
    *out = NewElementItem(e, m_life->ElementToken(e));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- the cursor ------------------------------------------------------------------------

HRESULT CYorlDICOM::get_CurrentElement(IDICOMDSElement **p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = nullptr;
    // *p is already null here, so having no current element is a success with a null object and
    // not an error.
    DICOMELEMENT *e = Current();
    return e ? MakeElementItem(e, p) : S_OK;
}

HRESULT CYorlDICOM::put_CurrentElement(SHORT v) {
    // Only 0 can be assigned, and it clears the cursor; an element is made current through
    // SetCurrentElement.
    if (v) return Status(-13);
    m_current = nullptr;
    return S_OK;
}

HRESULT CYorlDICOM::SetCurrentElement(LONG hElement, VARIANT_BOOL *pRet) {
    // A token that m_life does not resolve gives null, and the cursor is then cleared. That
    // differs from Find, which keeps the old position on failure. The call still returns S_OK;
    // only pRet tells the two cases apart.
    DICOMELEMENT *e = m_life->Element(hElement);
    m_current = e;
    if (pRet) *pRet = e ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlDICOM::InsertElement(VARIANT_BOOL bChild, LONG lTag, SHORT nVR, VARIANT_BOOL bSequence, LONG lIndex,
                                  SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    // The casts keep the bits of the signed automation types. A tag of 0xFFFEE000 arrives as the
    // LONG -73728 and becomes 0xFFFEE000 again; an index of -1 becomes 0xFFFFFFFF. The new element
    // becomes current.
    return Find(Y_DicomInsertElement(DS(), Current(), bChild ? 1 : 0, static_cast<uint32_t>(lTag),
                                     static_cast<uint16_t>(nVR), bSequence ? 1 : 0, static_cast<uint32_t>(lIndex)),
                pRet);
}

HRESULT CYorlDICOM::DeleteElement(SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!e) return Status(0, pRet);
    // The engine's return value replaces the cursor, because e must not be used after the delete.
    // It may be null, and then there is no current element.
    m_current = Y_DicomDeleteElement(DS(), e);
    return S_OK;
}

// The call argument is pasted into the member body, so it is evaluated after the check for a data
// set and may use DS() freely.
#define YX_DICOM_MOVE(Member, call)                                                                                    \
    HRESULT CYorlDICOM::Member(SHORT *pRet) {                                                                          \
        if (!DS()) return Status(0, pRet);                                                                             \
        return Find(call, pRet);                                                                                       \
    }
// Moves that start from an element test Current() first: with no cursor they yield null, which
// Find turns into status 0. The others hand the null cursor to the engine and let it choose the
// starting point. The walks below follow the same split, and their call text also uses the local
// named level.
YX_DICOM_MOVE(MoveRootElement, Current() ? Y_DicomGetRootElement(DS(), Current()) : nullptr)
YX_DICOM_MOVE(MoveParentElement, Current() ? Y_DicomGetParentElement(DS(), Current()) : nullptr)
YX_DICOM_MOVE(MoveChildElement, Current() ? Y_DicomGetChildElement(DS(), Current(), m_includeVolatile ? 1 : 0) : nullptr)
YX_DICOM_MOVE(MoveRootKey, Y_DicomGetRootKey(DS(), Current()))
YX_DICOM_MOVE(MoveParentKey, Y_DicomGetParentKey(DS(), Current()))
YX_DICOM_MOVE(MoveChildKey, Y_DicomGetChildKey(DS(), Current()))
#undef YX_DICOM_MOVE

#define YX_DICOM_WALK(Member, call)                                                                                    \
    HRESULT CYorlDICOM::Member(VARIANT_BOOL bTree, SHORT *pRet) {                                                      \
        if (!DS()) return Status(0, pRet);                                                                             \
        const int level = bTree ? 1 : 0;                                                                               \
        return Find(call, pRet);                                                                                       \
    }
YX_DICOM_WALK(MoveFirstElement, Y_DicomGetFirstElement(DS(), Current(), level, m_includeVolatile ? 1 : 0))
YX_DICOM_WALK(MoveLastElement, Y_DicomGetLastElement(DS(), Current(), level, m_includeVolatile ? 1 : 0))
YX_DICOM_WALK(MovePrevElement, Y_DicomGetPrevElement(DS(), Current(), level, m_includeVolatile ? 1 : 0))
YX_DICOM_WALK(MoveNextElement, Y_DicomGetNextElement(DS(), Current(), level, m_includeVolatile ? 1 : 0))
YX_DICOM_WALK(FindPrevElement, Current() ? Y_DicomFindPrevElement(DS(), Current(), level) : nullptr)
YX_DICOM_WALK(FindNextElement, Current() ? Y_DicomFindNextElement(DS(), Current(), level) : nullptr)
YX_DICOM_WALK(MoveFirstKey, Y_DicomGetFirstKey(DS(), Current(), level))
YX_DICOM_WALK(MoveLastKey, Y_DicomGetLastKey(DS(), Current(), level))
YX_DICOM_WALK(MovePrevKey, Y_DicomGetPrevKey(DS(), Current(), level))
YX_DICOM_WALK(MoveNextKey, Y_DicomGetNextKey(DS(), Current(), level))
YX_DICOM_WALK(FindPrevKey, Current() ? Y_DicomFindPrevKey(DS(), Current(), level) : nullptr)
YX_DICOM_WALK(FindNextKey, Current() ? Y_DicomFindNextKey(DS(), Current(), level) : nullptr)
#undef YX_DICOM_WALK

HRESULT CYorlDICOM::GetElementLevel(LONG *pRet) {
    DICOMELEMENT *e = Current();
    // 0 is also the answer when there is no current element.
    if (pRet) *pRet = e ? static_cast<LONG>(Y_DicomGetLevelElement(DS(), e)) : 0;
    return S_OK;
}

HRESULT CYorlDICOM::FindFirstElement(LONG lTag, VARIANT_BOOL bTree, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    // Current() may be null here; the engine then gets no starting element. The tag is cast as in
    // InsertElement, so tags from 0x80000000 up, which scripts pass as negative numbers, still
    // match.
    return Find(Y_DicomFindFirstElement(DS(), Current(), static_cast<uint32_t>(lTag), bTree ? 1 : 0), pRet);
}

HRESULT CYorlDICOM::FindLastElement(LONG lTag, VARIANT_BOOL bTree, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    return Find(Y_DicomFindLastElement(DS(), Current(), static_cast<uint32_t>(lTag), bTree ? 1 : 0), pRet);
}

// ---- modules -------------------------------------------------------------------------

HRESULT CYorlDICOM::InsertModule(LONG lModule, VARIANT_BOOL bOptional, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    // The view of the inserted module becomes the current one; a null result gives status 0 and
    // keeps the view there was.
    return FindModuleView(Y_DicomInsertModule(DS(), static_cast<uint32_t>(lModule), bOptional ? 1 : 0), pRet);
}

HRESULT CYorlDICOM::DeleteModule(LONG lModule, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    if (!DS()) return Status(0, pRet);
    // The view is dropped before the engine deletes anything, since it points at memory the engine
    // owns. It goes whichever module is deleted, not just when that module is the current one.
    m_module = nullptr;
    Y_DicomDeleteModule(DS(), static_cast<uint32_t>(lModule));
    return S_OK;
}

HRESULT CYorlDICOM::get_CurrentModule(IDICOMDSModule **p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = nullptr;
    // No module view is a success with a null object, as for the current element.
    if (!m_module || !DS()) return S_OK;
    *p = NewModuleItem(m_module, m_life);
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlDICOM::put_CurrentModule(SHORT v) {
    // As with the element cursor, 0 clears the view and any other number is refused.
    if (v) return Status(-13);
    m_module = nullptr;
    return S_OK;
}

HRESULT CYorlDICOM::GetModuleCount(LONG *pRet) {
    if (pRet) *pRet = DS() ? static_cast<LONG>(Y_DicomGetCountModule(DS())) : 0;
    return S_OK;
}

HRESULT CYorlDICOM::FindModule(LONG lModule, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    return FindModuleView(Y_DicomFindModule(DS(), static_cast<uint32_t>(lModule)), pRet);
}

HRESULT CYorlDICOM::FindIndexModule(LONG lIndex, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    // A negative index becomes a very large unsigned one; the engine decides what it finds there.
    return FindModuleView(Y_DicomFindIndexModule(DS(), static_cast<uint32_t>(lIndex)), pRet);
}

// ---- directory keys ----------------------------------------------------------------------

HRESULT CYorlDICOM::InsertKey(BSTR key, VARIANT_BOOL bOptional, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    // The named string must outlive the engine call, which gets a pointer into it. An empty key is
    // passed as null, here and in the two key searches.
    const std::string k = Ansi(key);
    return Find(Y_DicomInsertKey(DS(), Current(), k.empty() ? nullptr : k.c_str(), bOptional ? 1 : 0), pRet);
}

HRESULT CYorlDICOM::DeleteKey(SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    DICOMELEMENT *e = Current();
    if (!e) return Status(0, pRet);
    Y_DicomDeleteKey(DS(), e);
    // The cursor stood on the key just deleted. Unlike DeleteElement, no neighbour takes its
    // place, so a script has to move or search again.
    m_current = nullptr;
    return S_OK;
}

HRESULT CYorlDICOM::FindFirstKey(BSTR key, VARIANT_BOOL bTree, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    const std::string k = Ansi(key);
    return Find(Y_DicomFindFirstKey(DS(), Current(), k.empty() ? nullptr : k.c_str(), bTree ? 1 : 0), pRet);
}

HRESULT CYorlDICOM::FindLastKey(BSTR key, VARIANT_BOOL bTree, SHORT *pRet) {
    if (!DS()) return Status(0, pRet);
    const std::string k = Ansi(key);
    return Find(Y_DicomFindLastKey(DS(), Current(), k.empty() ? nullptr : k.c_str(), bTree ? 1 : 0), pRet);
}

HRESULT CYorlDICOM::GetKeyValue(BSTR *pRet) {
    if (!pRet) return E_POINTER;
    DICOMELEMENT *e = Current();
    *pRet = Wide(e ? Y_DicomGetValueKey(DS(), e) : nullptr);
    // A null BSTR from Wide is reported as lost memory, also when there was no current element and
    // Wide was given a null text.
    return *pRet ? S_OK : E_OUTOFMEMORY;
}

// ---- command sets -----------------------------------------------------------------------

HRESULT CYorlDICOM::InitCS(SHORT nCommand, VARIANT_BOOL bRequest) {
    if (Busy()) return Status(-13);
    // The cursor is forgotten before the test for a data set, so it is gone even when the call
    // ends with S_FALSE.
    ForgetCursor();
    if (!DS()) {
        Status(0);
        return S_FALSE;
    }
    // the bitmap and the list stay as they are
    FreeDataSet(false);
    const std::string folder = YxComAnsi(m_tempPath.c_str(), m_tempPath.size());
    // The command set starts from a new, empty data set. If the engine cannot make one, ds is null
    // and the control is left without a data set, because the old one is already freed.
    m_life->ds = Y_DicomCreateDS(folder.empty() ? nullptr : folder.c_str());
    if (!DS()) return Status(0);
    Y_DicomInitCS(DS(), static_cast<uint16_t>(nCommand), bRequest ? 1 : 0);
    return S_OK;
}

HRESULT CYorlDICOM::GetInfoCS() {
    if (!DS()) return Status(0);
    uint16_t command = 0;
    int request = 0;
    // The answers are kept in m_infoCommand and m_infoRequest, which the two properties below
    // read. They are a snapshot: after a change to the data set they stay as they were until
    // GetInfoCS is called again.
    Y_DicomGetInfoCS(DS(), &command, &request);
    // Commands above 0x7FFF come out negative: 0x8001 reads as -32767. InitCS casts back to 16
    // bits, so the same number can be passed to it.
    m_infoCommand = static_cast<SHORT>(command);
    m_infoRequest = request;
    return S_OK;
}

HRESULT CYorlDICOM::get_InfoCommand(SHORT *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = m_infoCommand;
    return S_OK;
}

HRESULT CYorlDICOM::get_InfoRequest(VARIANT_BOOL *p) {
    if (HRESULT hr = GetRefused(); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = m_infoRequest ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// A copy through the text form of every value, element by element.
HRESULT CYorlDICOM::SetCommandSet(LONG hDS, SHORT *pRet) {
    if (Busy()) return Status(-13, pRet);
    auto *src = static_cast<HDICOMDS>(YxComPointerLookup(kTokenDataSet, hDS));
    if (!src) return Status(-13, pRet);
    if (src == DS()) return Status(-13, pRet); // it would be freed before it is read
    // From here on the control's former data set is replaced; a failure further down leaves the
    // elements copied so far.
    if (CreateDataSet() != 1) return Status(0);
    DICOMELEMENT *e = Y_DicomGetFirstElement(src, nullptr, 0, 1);
    if (!e) return Status(-13, pRet);
    DICOMELEMENT *prev = nullptr;
    for (; e; e = Y_DicomGetNextElement(src, e, 0, 1)) {
        // prev is the element made last, so each new one is placed relative to it and the copy
        // keeps the order of the source. The first has no neighbour and passes null.
        DICOMELEMENT *made = Y_DicomInsertElement(DS(), prev, 0, e->nTag, e->nVR, 0, 0);
        if (!made) return Status(0, pRet);
        prev = made;
        const uint32_t n = Y_DicomGetCountValue(src, e);
        // An element without values is still inserted, just left empty.
        if (!n) continue;
        // With a null buffer the engine only reports the size of the text; the second call fills
        // it. The extra byte keeps the text zero-terminated.
        const uint32_t size = Y_DicomGetConvertValue(src, e, nullptr);
        std::string text;
        try {
            text.assign(size + 1, '\0');
        } catch (const std::bad_alloc &) {
            return Status(-1, pRet);
        }
        Y_DicomGetConvertValue(src, e, text.data());
        if (!Y_DicomSetConvertValue(DS(), made, text.c_str(), n)) return Status(0, pRet);
    }
    return S_OK;
}

} // namespace yxdicom
