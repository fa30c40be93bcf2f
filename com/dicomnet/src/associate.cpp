// The association members: the control's own association and any association
// met on its connections, read and written through its token.
#include "dicomnet.h"

#include <cstring>
#include <new>

namespace yxdicomnet {

// ---- byte data ---------------------------------------------------------------------

ByteData::ByteData(const VARIANT *v) {
    if (!v) return;
    if (v->vt == (VT_BYREF | VT_VARIANT)) {
        v = v->pvarVal;
        if (!v) return;
    }
    if (v->vt & VT_ARRAY) {
        SAFEARRAY *sa = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
        if (!sa || SafeArrayGetDim(sa) != 1 || SafeArrayGetElemsize(sa) != 1) return;
        LONG lo = 0, hi = -1;
        if (FAILED(SafeArrayGetLBound(sa, 1, &lo)) || FAILED(SafeArrayGetUBound(sa, 1, &hi))) return;
        void *p = nullptr;
        if (FAILED(SafeArrayAccessData(sa, &p))) return;
        m_locked = sa;
        m_data = static_cast<const uint8_t *>(p);
        m_size = hi >= lo ? static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1) : 0;
        m_ok = true;
        return;
    }
    if ((v->vt & ~VT_BYREF) == VT_BSTR) {
        BSTR b = (v->vt & VT_BYREF) ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal;
        m_text = b ? YxComAnsi(b, SysStringLen(b)) : std::string();
        m_data = reinterpret_cast<const uint8_t *>(m_text.c_str());
        m_size = static_cast<uint32_t>(m_text.size() + 1);
        m_ok = true;
    }
}

ByteData::~ByteData() {
    if (m_locked) SafeArrayUnaccessData(m_locked);
}

bool MakeByteArray(const uint8_t *data, uint32_t n, VARIANT *out) {
    VariantInit(out);
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, n);
    if (!sa) return false;
    void *p = nullptr;
    if (n) {
        if (FAILED(SafeArrayAccessData(sa, &p))) {
            SafeArrayDestroy(sa);
            return false;
        }
        std::memcpy(p, data, n);
        SafeArrayUnaccessData(sa);
    }
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = sa;
    return true;
}

namespace {

VARIANT_BOOL Bool(int v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

// A text result: none from the engine leaves it untouched.
HRESULT Text(const char *s, BSTR *out) {
    if (!out) return E_POINTER;
    if (!s) return S_OK;
    *out = Wide(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// ---- the control's own association ---------------------------------------------------

HRESULT CYorlDICOMNet::get_hPDU(LONG *p) {
    if (HRESULT hr = yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = m_association ? m_associationToken : 0;
    return S_OK;
}

HRESULT CYorlDICOMNet::CreateAssociate(VARIANT_BOOL bRequest, SHORT *pRet) {
    if (m_associationToken) YxComPointerRevoke(m_associationToken);
    m_associationToken = 0;
    if (m_association) Y_DicomFreeAssociate(m_association);
    m_association = Y_DicomCreateAssociate(bRequest ? 1 : 0);
    if (!m_association) return Engine(DICOM_ERROR_MEMORY, pRet);
    m_associationToken = YxComPointerToken(yxcom::kTokenDicomAssociation, m_association);
    return S_OK;
}

// Only the control's own association is the script's to free; one of a
// connection belongs to the connection.
HRESULT CYorlDICOMNet::FreeAssociate(LONG hPDU, SHORT *pRet) {
    HDICOMASSOCIATE a = AssociationOf(hPDU);
    if (!a || a != m_association) return Engine(DICOM_ERROR_PARAMETER, pRet);
    YxComPointerRevoke(m_associationToken);
    m_associationToken = 0;
    Y_DicomFreeAssociate(m_association);
    m_association = nullptr;
    return S_OK;
}

#define YX_PDU_OR(status_ret)                                                                                          \
    HDICOMASSOCIATE a = AssociationOf(hPDU);                                                                           \
    if (!a) return Engine(DICOM_ERROR_PARAMETER, status_ret)

HRESULT CYorlDICOMNet::DefaultAssociate(LONG hPDU, SHORT *pRet) {
    YX_PDU_OR(pRet);
    return Engine(Y_DicomDefaultAssociate(a), pRet);
}

HRESULT CYorlDICOMNet::ResetAssociate(LONG hPDU, VARIANT_BOOL bRequest, SHORT *pRet) {
    YX_PDU_OR(pRet);
    Y_DicomResetAssociate(a, bRequest ? 1 : 0);
    return S_OK;
}

HRESULT CYorlDICOMNet::IsRequest(LONG hPDU, VARIANT_BOOL *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = Bool(Y_DicomIsRequest(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetRequest(LONG hPDU, VARIANT_BOOL bRequest) {
    YX_PDU_OR(nullptr);
    Y_DicomSetRequest(a, bRequest ? 1 : 0);
    return S_OK;
}

HRESULT CYorlDICOMNet::GetVersion(LONG hPDU, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<SHORT>(Y_DicomGetVersion(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetVersion(LONG hPDU, SHORT nVersion, SHORT *pRet) {
    YX_PDU_OR(pRet);
    return Engine(Y_DicomSetVersion(a, nVersion), pRet);
}

// ---- titles and the application context --------------------------------------------------

#define YX_TEXT_PAIR(Name, get, set)                                                                                   \
    HRESULT CYorlDICOMNet::Get##Name(LONG hPDU, BSTR *pRet) {                                                          \
        YX_PDU_OR(nullptr);                                                                                            \
        return Text(get(a), pRet);                                                                                     \
    }                                                                                                                  \
    HRESULT CYorlDICOMNet::Set##Name(LONG hPDU, BSTR text, SHORT *pRet) {                                              \
        YX_PDU_OR(pRet);                                                                                               \
        const Ansi t(text);                                                                                            \
        if (!t.p()) return Engine(DICOM_ERROR_PARAMETER, pRet);                                                        \
        return Engine(set(a, t.p()), pRet);                                                                            \
    }
YX_TEXT_PAIR(Called, Y_DicomGetCalled, Y_DicomSetCalled)
YX_TEXT_PAIR(Calling, Y_DicomGetCalling, Y_DicomSetCalling)
YX_TEXT_PAIR(Application, Y_DicomGetApplication, Y_DicomSetApplication)
#undef YX_TEXT_PAIR

// ---- presentation contexts -------------------------------------------------------------

HRESULT CYorlDICOMNet::GetPresentationCount(LONG hPDU, LONG *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<LONG>(Y_DicomGetPresentationCount(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetPresentationID(LONG hPDU, LONG lIndex, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = lIndex < 0 ? 0 : static_cast<SHORT>(Y_DicomGetPresentation(a, static_cast<uint32_t>(lIndex)));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetPresentationID(LONG hPDU, LONG lIndex, SHORT nID, SHORT *pRet) {
    YX_PDU_OR(pRet);
    if (lIndex < 0) return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomSetPresentation(a, static_cast<uint32_t>(lIndex), nID), pRet);
}

HRESULT CYorlDICOMNet::AddPresentation(LONG hPDU, SHORT nID, SHORT nResult, BSTR abstract, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(abstract);
    return Engine(Y_DicomAddPresentation(a, nID, nResult, t.p()), pRet);
}

HRESULT CYorlDICOMNet::DeletePresentation(LONG hPDU, SHORT nID, SHORT *pRet) {
    YX_PDU_OR(pRet);
    return Engine(Y_DicomDelPresentation(a, nID), pRet);
}

HRESULT CYorlDICOMNet::GetPresentationResult(LONG hPDU, SHORT nID, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<SHORT>(Y_DicomGetResult(a, nID));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetPresentationResult(LONG hPDU, SHORT nID, SHORT nResult, SHORT *pRet) {
    YX_PDU_OR(pRet);
    return Engine(Y_DicomSetResult(a, nID, nResult), pRet);
}

HRESULT CYorlDICOMNet::GetPresentationAbstract(LONG hPDU, SHORT nID, BSTR *pRet) {
    YX_PDU_OR(nullptr);
    return Text(Y_DicomGetAbstract(a, nID), pRet);
}

HRESULT CYorlDICOMNet::SetPresentationAbstract(LONG hPDU, SHORT nID, BSTR uid, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(uid);
    if (!t.p()) return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomSetAbstract(a, nID, t.p()), pRet);
}

HRESULT CYorlDICOMNet::FindPresentationAbstract(LONG hPDU, BSTR uid, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    const Ansi t(uid);
    *pRet = t.p() ? static_cast<SHORT>(Y_DicomFindAbstract(a, t.p())) : 0;
    return S_OK;
}

HRESULT CYorlDICOMNet::GetTransferCount(LONG hPDU, SHORT nID, LONG *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<LONG>(Y_DicomGetTransferCount(a, nID));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, BSTR *pRet) {
    YX_PDU_OR(nullptr);
    if (lIndex < 0) return pRet ? S_OK : E_POINTER;
    return Text(Y_DicomGetTransfer(a, nID, static_cast<uint32_t>(lIndex)), pRet);
}

HRESULT CYorlDICOMNet::SetTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, BSTR uid, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(uid);
    if (!t.p() || lIndex < 0) return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomSetTransfer(a, nID, static_cast<uint32_t>(lIndex), t.p()), pRet);
}

HRESULT CYorlDICOMNet::AddTransferSyntax(LONG hPDU, SHORT nID, BSTR uid, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(uid);
    return Engine(Y_DicomAddTransfer(a, nID, t.p()), pRet);
}

HRESULT CYorlDICOMNet::DeleteTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, SHORT *pRet) {
    YX_PDU_OR(pRet);
    if (lIndex < 0) return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomDelTransfer(a, nID, static_cast<uint32_t>(lIndex)), pRet);
}

// ---- role selection and extended negotiation -----------------------------------------------

HRESULT CYorlDICOMNet::IsRoleSelect(LONG hPDU, SHORT nID, VARIANT_BOOL *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = Bool(Y_DicomIsRoleSelect(a, nID));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetUserRole(LONG hPDU, SHORT nID, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = Y_DicomGetUserRole(a, nID);
    return S_OK;
}

HRESULT CYorlDICOMNet::GetProviderRole(LONG hPDU, SHORT nID, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = Y_DicomGetProviderRole(a, nID);
    return S_OK;
}

HRESULT CYorlDICOMNet::SetRoleSelect(LONG hPDU, SHORT nID, VARIANT_BOOL bEnabled, SHORT nUser, SHORT nProvider,
                                     SHORT *pRet) {
    YX_PDU_OR(nullptr);
    const uint16_t code = Y_DicomSetRoleSelect(a, nID, bEnabled ? 1 : 0, nUser, nProvider);
    if (code == 0 && pRet) *pRet = 0;
    return Engine(code, pRet);
}

HRESULT CYorlDICOMNet::GetExtendedDataLength(LONG hPDU, SHORT nID, LONG *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<LONG>(Y_DicomGetLengthExtended(a, nID));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetExtendedData(LONG hPDU, SHORT nID, VARIANT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    const uint8_t *data = Y_DicomGetExtended(a, nID);
    const uint32_t n = Y_DicomGetLengthExtended(a, nID);
    if (!data || !n) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    if (!MakeByteArray(data, n, pRet)) return Engine(DICOM_ERROR_MEMORY, nullptr);
    return S_OK;
}

// The length argument is what is stored, but never more than the VARIANT holds.
HRESULT CYorlDICOMNet::SetExtendedData(LONG hPDU, SHORT nID, VARIANT *pData, LONG lLength, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const ByteData d(pData);
    if (!d.ok() || lLength < 0 || static_cast<uint32_t>(lLength) > d.size())
        return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomSetExtended(a, nID, d.data(), static_cast<uint32_t>(lLength)), pRet);
}

// ---- the user information items ----------------------------------------------------------

HRESULT CYorlDICOMNet::IsMaxLengthEnabled(LONG hPDU, VARIANT_BOOL *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = Bool(Y_DicomIsMaxLength(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetMaxLength(LONG hPDU, LONG *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<LONG>(Y_DicomGetMaxLength(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetMaxLength(LONG hPDU, VARIANT_BOOL bEnabled, LONG lLength, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    return Engine(Y_DicomSetMaxLength(a, bEnabled ? 1 : 0, static_cast<uint32_t>(lLength)), pRet);
}

// A presence test that reports an absent item as a status, not as False.
#define YX_PRESENCE(Name, test)                                                                                        \
    HRESULT CYorlDICOMNet::Name(LONG hPDU, VARIANT_BOOL *pRet) {                                                       \
        YX_PDU_OR(nullptr);                                                                                            \
        if (!pRet) return E_POINTER;                                                                                   \
        if (!test(a)) return Engine(DICOM_ERROR_PARAMETER, nullptr);                                                   \
        *pRet = VARIANT_TRUE;                                                                                          \
        return S_OK;                                                                                                   \
    }
YX_PRESENCE(IsImplementClass, Y_DicomIsImplementClass)
YX_PRESENCE(IsAsyncOperations, Y_DicomIsAsyncOperations)
YX_PRESENCE(IsImplementVersion, Y_DicomIsImplementVersion)
#undef YX_PRESENCE

HRESULT CYorlDICOMNet::GetImplementClass(LONG hPDU, BSTR *pRet) {
    YX_PDU_OR(nullptr);
    return Text(Y_DicomGetImplementClass(a), pRet);
}

HRESULT CYorlDICOMNet::SetImplementClass(LONG hPDU, VARIANT_BOOL bEnabled, BSTR uid, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(uid);
    return Engine(Y_DicomSetImplementClass(a, bEnabled ? 1 : 0, t.p()), pRet);
}

HRESULT CYorlDICOMNet::GetInvokedOperationsCount(LONG hPDU, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<SHORT>(Y_DicomGetInvokedOperations(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetPerformedOperationsCount(LONG hPDU, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<SHORT>(Y_DicomGetPerformedOperations(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::SetAsyncOperations(LONG hPDU, VARIANT_BOOL bEnabled, SHORT nInvoked, SHORT nPerformed,
                                          SHORT *pRet) {
    YX_PDU_OR(pRet);
    return Engine(Y_DicomSetAsyncOperations(a, bEnabled ? 1 : 0, nInvoked & 0xFF, nPerformed & 0xFF), pRet);
}

HRESULT CYorlDICOMNet::GetImplementVersion(LONG hPDU, BSTR *pRet) {
    YX_PDU_OR(nullptr);
    return Text(Y_DicomGetImplementVersion(a), pRet);
}

HRESULT CYorlDICOMNet::SetImplementVersion(LONG hPDU, VARIANT_BOOL bEnabled, BSTR version, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const Ansi t(version);
    return Engine(Y_DicomSetImplementVersion(a, bEnabled ? 1 : 0, t.p()), pRet);
}

HRESULT CYorlDICOMNet::GetUserInfoCount(LONG hPDU, LONG *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = static_cast<LONG>(Y_DicomGetUserInfoCount(a));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetUserInfoType(LONG hPDU, LONG lIndex, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = lIndex < 0 ? 0 : Y_DicomGetTypeUserInfo(a, static_cast<uint32_t>(lIndex));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetUserInfoLength(LONG hPDU, LONG lIndex, SHORT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    *pRet = lIndex < 0 ? 0 : static_cast<SHORT>(Y_DicomGetLengthUserInfo(a, static_cast<uint32_t>(lIndex)));
    return S_OK;
}

HRESULT CYorlDICOMNet::GetUserInfoData(LONG hPDU, LONG lIndex, VARIANT *pRet) {
    YX_PDU_OR(nullptr);
    if (!pRet) return E_POINTER;
    if (lIndex < 0) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    const uint8_t *data = Y_DicomGetDataUserInfo(a, static_cast<uint32_t>(lIndex));
    const uint16_t n = Y_DicomGetLengthUserInfo(a, static_cast<uint32_t>(lIndex));
    if (!data || !n) return Engine(DICOM_ERROR_PARAMETER, nullptr);
    if (!MakeByteArray(data, n, pRet)) return Status(-1);
    return S_OK;
}

HRESULT CYorlDICOMNet::SetUserInfo(LONG hPDU, LONG lIndex, SHORT nType, VARIANT *pData, SHORT nLength,
                                   SHORT *pRet) {
    YX_PDU_OR(pRet);
    const ByteData d(pData);
    if (!d.ok() || lIndex < 0 || nLength < 0 || static_cast<uint32_t>(nLength) > d.size())
        return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomSetUserInfo(a, static_cast<uint32_t>(lIndex), nType, d.data(), static_cast<uint32_t>(nLength)),
                  pRet);
}

HRESULT CYorlDICOMNet::AddUserInfo(LONG hPDU, SHORT nType, VARIANT *pData, SHORT nLength, SHORT *pRet) {
    YX_PDU_OR(pRet);
    const ByteData d(pData);
    if (!d.ok() || nLength < 0 || static_cast<uint32_t>(nLength) > d.size())
        return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomAddUserInfo(a, nType, d.data(), static_cast<uint32_t>(nLength)), pRet);
}

HRESULT CYorlDICOMNet::DeleteUserInfo(LONG hPDU, LONG lIndex, SHORT *pRet) {
    YX_PDU_OR(pRet);
    if (lIndex < 0) return Engine(DICOM_ERROR_PARAMETER, pRet);
    return Engine(Y_DicomDelUserInfo(a, static_cast<uint32_t>(lIndex)), pRet);
}

#undef YX_PDU_OR

} // namespace yxdicomnet
