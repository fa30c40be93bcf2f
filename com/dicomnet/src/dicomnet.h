// The DICOM network control: the engine's connections and associations, the
// message services, and the engine's callbacks as the control's events.
#pragma once

// the type library first: the engine's header defines its constants as macros
#include "yxcomdicomnet_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxdic.h>

#include "ctlframe.h"
#include "dicomlink.h"

#include <memory>
#include <string>
#include <vector>

namespace yxdicomnet {

extern const yxctl::ControlClass kControlClass;

// A connection the control made (its own network object or an accepted
// client) with the token scripts know it by, and the tokens of the
// associations met on it: all are revoked when the connection is freed.
struct Conn {
    HDICOMNET net = nullptr;
    LONG token = 0;
    bool own = false;
    std::vector<std::pair<HDICOMASSOCIATE, LONG>> associations;
};

class CYorlDICOMNet final : public YxComControl, public IYorlDICOMNetUnbuilt {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlDICOMNet(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;

    // ---- start-up and connections -------------------------------------------------
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT StartUp(SHORT *pRet) override;
    HRESULT ShutDown() override;
    HRESULT get_NetworkTempPath(BSTR *p) override;
    HRESULT put_NetworkTempPath(BSTR v) override;
    HRESULT get_hNet(LONG *p) override;
    HRESULT Connect(BSTR host, LONG hostPort, BSTR peer, LONG peerPort, SHORT *pRet) override;
    HRESULT Listen(BSTR host, LONG port, LONG peers, SHORT *pRet) override;
    HRESULT Accept(SHORT *pRet) override;
    HRESULT Close(LONG hNet) override;
    HRESULT IsActivated(LONG hNet, VARIANT_BOOL *pRet) override;
    HRESULT IsConnected(LONG hNet, VARIANT_BOOL *pRet) override;
    HRESULT IsAssociated(LONG hNet, VARIANT_BOOL *pRet) override;
    HRESULT GetSendQueueSize(LONG hNet, LONG *pRet) override;
    HRESULT GetServer(LONG hNet, LONG *phHost) override;
    HRESULT GetClientCount(LONG hNet, LONG *pRet) override;
    HRESULT GetClient(LONG hNet, LONG lIndex, LONG *pRet) override;
    HRESULT GetHostAddress(LONG hNet, BSTR *pRet) override;
    HRESULT GetHostPort(LONG hNet, LONG *pRet) override;
    HRESULT GetPeerAddress(LONG hNet, BSTR *pRet) override;
    HRESULT GetPeerPort(LONG hNet, LONG *pRet) override;
    HRESULT GetAssociate(LONG hNet, LONG *pRet) override;
    HRESULT ArraySize(VARIANT *pvMem, LONG *pRet) override;

    // ---- associations ---------------------------------------------------------------
    HRESULT get_hPDU(LONG *p) override;
    HRESULT CreateAssociate(VARIANT_BOOL bRequest, SHORT *pRet) override;
    HRESULT FreeAssociate(LONG hPDU, SHORT *pRet) override;
    HRESULT DefaultAssociate(LONG hPDU, SHORT *pRet) override;
    HRESULT ResetAssociate(LONG hPDU, VARIANT_BOOL bRequest, SHORT *pRet) override;
    HRESULT IsRequest(LONG hPDU, VARIANT_BOOL *pRet) override;
    HRESULT SetRequest(LONG hPDU, VARIANT_BOOL bRequest) override;
    HRESULT GetVersion(LONG hPDU, SHORT *pRet) override;
    HRESULT SetVersion(LONG hPDU, SHORT nVersion, SHORT *pRet) override;
    HRESULT GetCalled(LONG hPDU, BSTR *pRet) override;
    HRESULT SetCalled(LONG hPDU, BSTR name, SHORT *pRet) override;
    HRESULT GetCalling(LONG hPDU, BSTR *pRet) override;
    HRESULT SetCalling(LONG hPDU, BSTR name, SHORT *pRet) override;
    HRESULT GetApplication(LONG hPDU, BSTR *pRet) override;
    HRESULT SetApplication(LONG hPDU, BSTR uid, SHORT *pRet) override;
    HRESULT GetPresentationCount(LONG hPDU, LONG *pRet) override;
    HRESULT GetPresentationID(LONG hPDU, LONG lIndex, SHORT *pRet) override;
    HRESULT SetPresentationID(LONG hPDU, LONG lIndex, SHORT nID, SHORT *pRet) override;
    HRESULT AddPresentation(LONG hPDU, SHORT nID, SHORT nResult, BSTR abstract, SHORT *pRet) override;
    HRESULT DeletePresentation(LONG hPDU, SHORT nID, SHORT *pRet) override;
    HRESULT GetPresentationResult(LONG hPDU, SHORT nID, SHORT *pRet) override;
    HRESULT SetPresentationResult(LONG hPDU, SHORT nID, SHORT nResult, SHORT *pRet) override;
    HRESULT GetPresentationAbstract(LONG hPDU, SHORT nID, BSTR *pRet) override;
    HRESULT SetPresentationAbstract(LONG hPDU, SHORT nID, BSTR uid, SHORT *pRet) override;
    HRESULT FindPresentationAbstract(LONG hPDU, BSTR uid, SHORT *pRet) override;
    HRESULT GetTransferCount(LONG hPDU, SHORT nID, LONG *pRet) override;
    HRESULT GetTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, BSTR *pRet) override;
    HRESULT SetTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, BSTR uid, SHORT *pRet) override;
    HRESULT AddTransferSyntax(LONG hPDU, SHORT nID, BSTR uid, SHORT *pRet) override;
    HRESULT DeleteTransferSyntax(LONG hPDU, SHORT nID, LONG lIndex, SHORT *pRet) override;
    HRESULT IsRoleSelect(LONG hPDU, SHORT nID, VARIANT_BOOL *pRet) override;
    HRESULT GetUserRole(LONG hPDU, SHORT nID, SHORT *pRet) override;
    HRESULT GetProviderRole(LONG hPDU, SHORT nID, SHORT *pRet) override;
    HRESULT SetRoleSelect(LONG hPDU, SHORT nID, VARIANT_BOOL bEnabled, SHORT nUser, SHORT nProvider,
                          SHORT *pRet) override;
    HRESULT GetExtendedDataLength(LONG hPDU, SHORT nID, LONG *pRet) override;
    HRESULT GetExtendedData(LONG hPDU, SHORT nID, VARIANT *pRet) override;
    HRESULT SetExtendedData(LONG hPDU, SHORT nID, VARIANT *pData, LONG lLength, SHORT *pRet) override;
    HRESULT IsMaxLengthEnabled(LONG hPDU, VARIANT_BOOL *pRet) override;
    HRESULT GetMaxLength(LONG hPDU, LONG *pRet) override;
    HRESULT SetMaxLength(LONG hPDU, VARIANT_BOOL bEnabled, LONG lLength, SHORT *pRet) override;
    HRESULT IsImplementClass(LONG hPDU, VARIANT_BOOL *pRet) override;
    HRESULT GetImplementClass(LONG hPDU, BSTR *pRet) override;
    HRESULT SetImplementClass(LONG hPDU, VARIANT_BOOL bEnabled, BSTR uid, SHORT *pRet) override;
    HRESULT IsAsyncOperations(LONG hPDU, VARIANT_BOOL *pRet) override;
    HRESULT GetInvokedOperationsCount(LONG hPDU, SHORT *pRet) override;
    HRESULT GetPerformedOperationsCount(LONG hPDU, SHORT *pRet) override;
    HRESULT SetAsyncOperations(LONG hPDU, VARIANT_BOOL bEnabled, SHORT nInvoked, SHORT nPerformed,
                               SHORT *pRet) override;
    HRESULT IsImplementVersion(LONG hPDU, VARIANT_BOOL *pRet) override;
    HRESULT GetImplementVersion(LONG hPDU, BSTR *pRet) override;
    HRESULT SetImplementVersion(LONG hPDU, VARIANT_BOOL bEnabled, BSTR version, SHORT *pRet) override;
    HRESULT GetUserInfoCount(LONG hPDU, LONG *pRet) override;
    HRESULT GetUserInfoType(LONG hPDU, LONG lIndex, SHORT *pRet) override;
    HRESULT GetUserInfoLength(LONG hPDU, LONG lIndex, SHORT *pRet) override;
    HRESULT GetUserInfoData(LONG hPDU, LONG lIndex, VARIANT *pRet) override;
    HRESULT SetUserInfo(LONG hPDU, LONG lIndex, SHORT nType, VARIANT *pData, SHORT nLength, SHORT *pRet) override;
    HRESULT AddUserInfo(LONG hPDU, SHORT nType, VARIANT *pData, SHORT nLength, SHORT *pRet) override;
    HRESULT DeleteUserInfo(LONG hPDU, LONG lIndex, SHORT *pRet) override;

    // ---- message services -------------------------------------------------------------
    HRESULT SendAssociateRequest(LONG hNet, SHORT *pRet) override;
    HRESULT SendAssociateAccept(LONG hNet, SHORT *pRet) override;
    HRESULT SendAssociateReject(LONG hNet, SHORT nResult, SHORT nSource, SHORT nReason, SHORT *pRet) override;
    HRESULT SendData(LONG hNet, SHORT nID, LONG hCS, LONG hDS, SHORT *pRet) override;
    HRESULT SendReleaseRequest(LONG hNet, SHORT *pRet) override;
    HRESULT SendReleaseResponse(LONG hNet, SHORT *pRet) override;
    HRESULT SendAbort(LONG hNet, SHORT nSource, SHORT nReason, SHORT *pRet) override;
    HRESULT get_RequestAttributes(LONG lIndex, LONG *p) override;
    HRESULT put_RequestAttributes(LONG lIndex, LONG v) override;
    HRESULT get_RequestAttributeCount(LONG *p) override;
    HRESULT put_RequestAttributeCount(LONG n) override;
    HRESULT SendCStoreRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT priority, BSTR moveAE,
                              SHORT moveMsg, LONG hDS, SHORT *pRet) override;
    HRESULT SendCStoreResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, SHORT *pRet) override;
    HRESULT SendCFindRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, LONG hDS, SHORT *pRet) override;
    HRESULT SendCFindResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, LONG hDS, SHORT *pRet) override;
    HRESULT SendCGetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, LONG hDS, SHORT *pRet) override;
    HRESULT SendCGetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT remaining,
                             SHORT completed, SHORT failed, SHORT warning, LONG hDS, SHORT *pRet) override;
    HRESULT SendCMoveRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT priority, BSTR moveAE, LONG hDS,
                             SHORT *pRet) override;
    HRESULT SendCMoveResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT remaining,
                              SHORT completed, SHORT failed, SHORT warning, LONG hDS, SHORT *pRet) override;
    HRESULT SendCCancelRequest(LONG hNet, SHORT id, SHORT msg, SHORT *pRet) override;
    HRESULT SendCEchoRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT *pRet) override;
    HRESULT SendCEchoResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, SHORT status, SHORT *pRet) override;
    HRESULT SendNReportRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT event, LONG hDS,
                               SHORT *pRet) override;
    HRESULT SendNReportResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, SHORT event,
                                LONG hDS, SHORT *pRet) override;
    HRESULT SendNGetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT *pRet) override;
    HRESULT SendNGetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, LONG hDS,
                             SHORT *pRet) override;
    HRESULT SendNSetRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, LONG hDS, SHORT *pRet) override;
    HRESULT SendNSetResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, LONG hDS,
                             SHORT *pRet) override;
    HRESULT SendNActionRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT action, LONG hDS,
                               SHORT *pRet) override;
    HRESULT SendNActionResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, SHORT action,
                                LONG hDS, SHORT *pRet) override;
    HRESULT SendNCreateRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, LONG hDS, SHORT *pRet) override;
    HRESULT SendNCreateResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status, LONG hDS,
                                SHORT *pRet) override;
    HRESULT SendNDeleteRequest(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT *pRet) override;
    HRESULT SendNDeleteResponse(LONG hNet, SHORT id, SHORT msg, BSTR cls, BSTR inst, SHORT status,
                                SHORT *pRet) override;

    // framework hooks
    HRESULT GetDisplayString(DISPID id, BSTR *p) override;
    HRESULT MapPropertyToPage(DISPID id, CLSID *p) override;
    HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override;

    // ---- for the engine's callbacks ---------------------------------------------------
    YxComConnectionPoint &Sinks() { return Events(); }
    // the token of one of the control's connections (0 for any other)
    LONG NetToken(HDICOMNET net) const;
    // the token of an association met on one of the control's connections
    LONG AssociationToken(HDICOMNET net, HDICOMASSOCIATE a);
    // a connection ended: the event, then an accepted client is freed
    void Closed(HDICOMNET owner, uint16_t status, HDICOMNET closed);
    void TakeAttributes(const uint32_t *tags, uint16_t count);

protected:
    ~CYorlDICOMNet() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) override;

private:
    // status mapping: an engine code (0 leaves pRet), or a library status
    HRESULT Engine(int code, SHORT *pRet, bool force = false);
    HRESULT Status(int status, SHORT *pRet = nullptr, bool force = false);
    // the connection or association a script's token names, or null
    Conn *ConnOf(LONG token);
    HDICOMNET NetOf(LONG token);
    HDICOMASSOCIATE AssociationOf(LONG token);
    // the live data set a token names; false for a token that names none
    static bool DataSetOf(LONG token, struct YDicomDS **out);
    HDICOMNET MakeNet(bool accepted);
    void Free(Conn *c);
    HRESULT NetBool(LONG hNet, VARIANT_BOOL *pRet, int (*test)(HDICOMNET));
    HRESULT Address(LONG hNet, bool peer, BSTR *text, LONG *port);

    VARIANT_BOOL m_enableErrors = VARIANT_TRUE;
    std::u16string m_tempPath;
    DICOMNETCALLBACK m_table{}, m_acceptedTable{};
    std::vector<std::unique_ptr<Conn>> m_conns; // the own network object first, when there is one
    HDICOMASSOCIATE m_association = nullptr;
    LONG m_associationToken = 0;
    std::vector<uint32_t> m_attributes;
    bool m_hasAttributes = false;
};

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv);

// The engine's callbacks run inside its handling of one connection, which
// must not be freed under it: a connection given up while any callback runs
// is freed at the next point where none does (a member called from outside
// an event, the entry of a callback for another connection, the unload).
void EnterCallback(HDICOMNET busy, HDICOMNET alsoBusy);
void LeaveCallback();
void FreeNet(HDICOMNET net);
void FreeSpentNets(HDICOMNET busy = nullptr, HDICOMNET alsoBusy = nullptr);
void FillCallbacks(DICOMNETCALLBACK *table, bool accepted, void *user);

// BSTR <-> the engine's ANSI text; an empty BSTR is a null text.
struct Ansi {
    std::string s;
    explicit Ansi(BSTR b);
    const char *p() const { return s.empty() ? nullptr : s.c_str(); }
};
BSTR Wide(const char *s);

// Byte data as the association members take it from a VARIANT: an array of
// one dimension and 1-byte elements, or a text with its zero.
class ByteData {
public:
    explicit ByteData(const VARIANT *v);
    ~ByteData();
    ByteData(const ByteData &) = delete;
    ByteData &operator=(const ByteData &) = delete;
    bool ok() const { return m_ok; }
    const uint8_t *data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    bool m_ok = false;
    const uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
    SAFEARRAY *m_locked = nullptr;
    std::string m_text;
};
// A new VT_ARRAY | VT_UI1 of n bytes in out; false when it cannot be made.
bool MakeByteArray(const uint8_t *data, uint32_t n, VARIANT *out);

} // namespace yxdicomnet
