// The connection's default handlers: each calls the entry of the same place
// in the callback table, when one is set.
#include "net_classes.h"

#define YX_CALL(entry, ...)                                                                                            \
    do {                                                                                                               \
        if (m_Callback.entry) m_Callback.entry(this, __VA_ARGS__, m_Callback.pUserData);                               \
    } while (0)
#define YX_CALL0(entry)                                                                                                \
    do {                                                                                                               \
        if (m_Callback.entry) m_Callback.entry(this, m_Callback.pUserData);                                            \
    } while (0)

void YDicomNet::OnConnect(uint16_t nStatus) { YX_CALL(pfnConnect, nStatus); }
void YDicomNet::OnAccept(uint16_t nStatus) { YX_CALL(pfnAccept, nStatus); }
void YDicomNet::OnClose(uint16_t nStatus, YDicomNet *pNet) { YX_CALL(pfnClose, nStatus, pNet); }
void YDicomNet::OnReceive(uint16_t nStatus, uint8_t nType, const uint8_t *pData, uint32_t nLength) {
    YX_CALL(pfnReceive, nStatus, nType, pData, nLength);
}
void YDicomNet::OnSend(uint16_t nStatus, uint8_t nType, uint32_t nBytes) { YX_CALL(pfnSend, nStatus, nType, nBytes); }
void YDicomNet::OnReceiveAssociateRequest(YDicomAssociate *p) { YX_CALL(pfnReceiveAssociateRequest, p); }
void YDicomNet::OnReceiveAssociateAccept(YDicomAssociate *p) { YX_CALL(pfnReceiveAssociateAccept, p); }
void YDicomNet::OnReceiveAssociateReject(uint8_t nResult, uint8_t nSource, uint8_t nReason) {
    YX_CALL(pfnReceiveAssociateReject, nResult, nSource, nReason);
}
void YDicomNet::OnReceiveData(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS) { YX_CALL(pfnReceiveData, nId, pCS, pDS); }
void YDicomNet::OnReceiveReleaseRequest() { YX_CALL0(pfnReceiveReleaseRequest); }
void YDicomNet::OnReceiveReleaseResponse() { YX_CALL0(pfnReceiveReleaseResponse); }
void YDicomNet::OnReceiveAbort(uint8_t nSource, uint8_t nReason) { YX_CALL(pfnReceiveAbort, nSource, nReason); }
void YDicomNet::OnReceiveCStoreRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                       uint16_t nPriority, const char *pszMoveTitle, uint16_t nMoveMessage,
                                       YDicomDS *pDS) {
    YX_CALL(pfnReceiveCStoreRequest, nId, nMessage, pszClass, pszInstance, nPriority, pszMoveTitle, nMoveMessage, pDS);
}
void YDicomNet::OnReceiveCStoreResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                        uint16_t nStatus) {
    YX_CALL(pfnReceiveCStoreResponse, nId, nMessage, pszClass, pszInstance, nStatus);
}
void YDicomNet::OnReceiveCFindRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                      YDicomDS *pDS) {
    YX_CALL(pfnReceiveCFindRequest, nId, nMessage, pszClass, nPriority, pDS);
}
void YDicomNet::OnReceiveCFindResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                       YDicomDS *pDS) {
    YX_CALL(pfnReceiveCFindResponse, nId, nMessage, pszClass, nStatus, pDS);
}
void YDicomNet::OnReceiveCGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                     YDicomDS *pDS) {
    YX_CALL(pfnReceiveCGetRequest, nId, nMessage, pszClass, nPriority, pDS);
}
void YDicomNet::OnReceiveCGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                      uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                      YDicomDS *pDS) {
    YX_CALL(pfnReceiveCGetResponse, nId, nMessage, pszClass, nStatus, nRemaining, nCompleted, nFailed, nWarning, pDS);
}
void YDicomNet::OnReceiveCMoveRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                      const char *pszDestination, YDicomDS *pDS) {
    YX_CALL(pfnReceiveCMoveRequest, nId, nMessage, pszClass, nPriority, pszDestination, pDS);
}
void YDicomNet::OnReceiveCMoveResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                       uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                       YDicomDS *pDS) {
    YX_CALL(pfnReceiveCMoveResponse, nId, nMessage, pszClass, nStatus, nRemaining, nCompleted, nFailed, nWarning,
            pDS);
}
void YDicomNet::OnReceiveCCancelRequest(uint8_t nId, uint16_t nMessage) {
    YX_CALL(pfnReceiveCCancelRequest, nId, nMessage);
}
void YDicomNet::OnReceiveCEchoRequest(uint8_t nId, uint16_t nMessage, const char *pszClass) {
    YX_CALL(pfnReceiveCEchoRequest, nId, nMessage, pszClass);
}
void YDicomNet::OnReceiveCEchoResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus) {
    YX_CALL(pfnReceiveCEchoResponse, nId, nMessage, pszClass, nStatus);
}
void YDicomNet::OnReceiveNReportRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                        uint16_t nEvent, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNReportRequest, nId, nMessage, pszClass, pszInstance, nEvent, pDS);
}
void YDicomNet::OnReceiveNReportResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nStatus, uint16_t nEvent, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNReportResponse, nId, nMessage, pszClass, pszInstance, nStatus, nEvent, pDS);
}
void YDicomNet::OnReceiveNGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                     const uint32_t *pAttributes, uint32_t nCount) {
    YX_CALL(pfnReceiveNGetRequest, nId, nMessage, pszClass, pszInstance, pAttributes, static_cast<uint16_t>(nCount));
}
void YDicomNet::OnReceiveNGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                      uint16_t nStatus, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNGetResponse, nId, nMessage, pszClass, pszInstance, nStatus, pDS);
}
void YDicomNet::OnReceiveNSetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                     YDicomDS *pDS) {
    YX_CALL(pfnReceiveNSetRequest, nId, nMessage, pszClass, pszInstance, pDS);
}
void YDicomNet::OnReceiveNSetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                      uint16_t nStatus, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNSetResponse, nId, nMessage, pszClass, pszInstance, nStatus, pDS);
}
void YDicomNet::OnReceiveNActionRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                        uint16_t nAction, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNActionRequest, nId, nMessage, pszClass, pszInstance, nAction, pDS);
}
void YDicomNet::OnReceiveNActionResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nStatus, uint16_t nAction, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNActionResponse, nId, nMessage, pszClass, pszInstance, nStatus, nAction, pDS);
}
void YDicomNet::OnReceiveNCreateRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                        YDicomDS *pDS) {
    YX_CALL(pfnReceiveNCreateRequest, nId, nMessage, pszClass, pszInstance, pDS);
}
void YDicomNet::OnReceiveNCreateResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nStatus, YDicomDS *pDS) {
    YX_CALL(pfnReceiveNCreateResponse, nId, nMessage, pszClass, pszInstance, nStatus, pDS);
}
void YDicomNet::OnReceiveNDeleteRequest(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                        const char *pszInstance) {
    YX_CALL(pfnReceiveNDeleteRequest, nId, nMessage, pszClass, pszInstance);
}
void YDicomNet::OnReceiveNDeleteResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nStatus) {
    YX_CALL(pfnReceiveNDeleteResponse, nId, nMessage, pszClass, pszInstance, nStatus);
}
void YDicomNet::OnReceiveUnknown(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS) {
    YX_CALL(pfnReceiveUnknown, nId, pCS, pDS);
}
