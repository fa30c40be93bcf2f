/* Yorvex DICOM engine, network: association contents, the upper-layer
 * PDUs, connections and the message services. Included by yxdic.h. */
#ifndef YX_DICNET_H
#define YX_DICNET_H

#include <yx/yxkernel.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- network status codes ---------------------------------------------- */
#define DICOM_ERROR_PDU_TYPE 17
#define DICOM_ERROR_PDU_LENGTH 18
#define DICOM_ERROR_PDU_ID 19
#define DICOM_ERROR_NET_FAILURE 29
#define DICOM_ERROR_NET_ACCESS 30
#define DICOM_ERROR_NET_ADDRESS_IN_USE 31
#define DICOM_ERROR_NET_ADDRESS_NOT_AVAILABLE 32
#define DICOM_ERROR_NET_ADDRESS_NOT_SUPPORTED 33
#define DICOM_ERROR_NET_CONNECTION_ABORTED 34
#define DICOM_ERROR_NET_CONNECTION_REFUSED 35
#define DICOM_ERROR_NET_CONNECTION_RESET 36
#define DICOM_ERROR_NET_DESTINATION_REQUIRED 37
#define DICOM_ERROR_NET_ARGUMENT_INCORRECT 38
#define DICOM_ERROR_NET_IN_PROGRESS 39
#define DICOM_ERROR_NET_BLOCKING_CANCELED 40
#define DICOM_ERROR_NET_INVALID 41
#define DICOM_ERROR_NET_IS_CONNECTED 42
#define DICOM_ERROR_NET_NO_MORE_FILE 43
#define DICOM_ERROR_NET_MESSAGE_SIZE 44
#define DICOM_ERROR_NET_DOWN 45
#define DICOM_ERROR_NET_RESET 46
#define DICOM_ERROR_NET_UN_REACH 47
#define DICOM_ERROR_NET_NO_BUFFERS 48
#define DICOM_ERROR_NET_NOT_CONNECTED 49
#define DICOM_ERROR_NET_NOT_SOCKET 50
#define DICOM_ERROR_NET_OPERATION_NOT_SUPPORTED 51
#define DICOM_ERROR_NET_PROTOCOL_NOT_SUPPORTED 52
#define DICOM_ERROR_NET_PROTOCOL_TYPE 53
#define DICOM_ERROR_NET_SHUTDOWN 54
#define DICOM_ERROR_NET_SOCKET_NOT_SUPPORTED 55
#define DICOM_ERROR_NET_TIME_OUT 56
#define DICOM_ERROR_NET_WOULD_BLOCK 57
#define DICOM_ERROR_NET_HOST_NOT_FOUND 58
#define DICOM_ERROR_NET_NO_DATA 59
#define DICOM_ERROR_NET_NO_RECOVERY 60
#define DICOM_ERROR_NET_NOT_INITIALISED 61
#define DICOM_ERROR_NET_SYSTEM_NOT_READY 62
#define DICOM_ERROR_NET_TRY_AGAIN 63
#define DICOM_ERROR_NET_VERSION_NOT_SUPPORTED 64

/* ---- PDUs --------------------------------------------------------------- */
#define PDU_UNKNOWN 0
#define PDU_ASSOCIATE_REQUEST 1
#define PDU_ASSOCIATE_ACCEPT 2
#define PDU_ASSOCIATE_REJECT 3
#define PDU_DATA_TRANSFER 4
#define PDU_RELEASE_REQUEST 5
#define PDU_RELEASE_RESPONSE 6
#define PDU_ABORT 7

#define PDU_ACCEPT_RESULT_SUCCESS 0
#define PDU_ACCEPT_RESULT_USER_REJECT 1
#define PDU_ACCEPT_RESULT_PROVIDER_REJECT 2
#define PDU_ACCEPT_RESULT_ABSTRACT_SYNTAX 3
#define PDU_ACCEPT_RESULT_TRANSFER_SYNTAX 4

#define PDU_ROLE_NON_SUPPORT 0
#define PDU_ROLE_SUPPORT 1

#define PDU_REJECT_RESULT_PERMANENT 1
#define PDU_REJECT_RESULT_TRANSIENT 2
#define PDU_REJECT_SOURCE_USER 1
#define PDU_REJECT_SOURCE_PROVIDER1 2
#define PDU_REJECT_SOURCE_PROVIDER2 3
#define PDU_REJECT_REASON_UNKNOWN 1
#define PDU_REJECT_REASON_APPLICATION 2
#define PDU_REJECT_REASON_CALLING 3
#define PDU_REJECT_REASON_CALLED 7
#define PDU_REJECT_REASON_VERSION 2
#define PDU_REJECT_REASON_CONGESTION 1
#define PDU_REJECT_REASON_LIMIT 2

#define PDU_ABORT_SOURCE_USER 0
#define PDU_ABORT_SOURCE_PROVIDER 2
#define PDU_ABORT_REASON_UNKNOWN 0
#define PDU_ABORT_REASON_UNRECOGNIZED 1
#define PDU_ABORT_REASON_UNEXPECTED 2
#define PDU_ABORT_REASON_UNRECOGNIZED_PARAM 4
#define PDU_ABORT_REASON_UNEXPECTED_PARAM 5
#define PDU_ABORT_REASON_INVALID_PARAM 6

/* ---- message services --------------------------------------------------- */
#define COMMAND_C_STORE 0x0001
#define COMMAND_C_GET 0x0010
#define COMMAND_C_FIND 0x0020
#define COMMAND_C_MOVE 0x0021
#define COMMAND_C_ECHO 0x0030
#define COMMAND_C_CANCEL 0x0FFF
#define COMMAND_N_REPORT 0x0100
#define COMMAND_N_GET 0x0110
#define COMMAND_N_SET 0x0120
#define COMMAND_N_ACTION 0x0130
#define COMMAND_N_CREATE 0x0140
#define COMMAND_N_DELETE 0x0150
#define COMMAND_RESPONSE 0x8000

#define COMMAND_PRIORITY_MEDIUM 0
#define COMMAND_PRIORITY_HIGH 1
#define COMMAND_PRIORITY_LOW 2

#define COMMAND_DATASET_PRESENT 0
#define COMMAND_DATASET_ABSENT 0x0101
#define COMMAND_DATASET_IDENTIFIER 0x0102

#define COMMAND_STATUS_SUCCESS 0x0000
#define COMMAND_STATUS_CANCEL 0xFE00
#define COMMAND_STATUS_PENDING 0xFF00
#define COMMAND_STATUS_PENDING_WARNING 0xFF01
#define COMMAND_STATUS_WARNING 0xB000
#define COMMAND_STATUS_FAILURE 0xC000
#define COMMAND_STATUS_OUT_OF_RESOURCES 0xA700
#define COMMAND_STATUS_MOVE_DESTINATION_UNKNOWN 0xA801
#define COMMAND_STATUS_SOP_CLASS_NOT_SUPPORTED 0x0122

/* ---- handles and the callback table ------------------------------------ */
typedef struct YDicomNet *HDICOMNET;
typedef struct YDicomAssociate *HDICOMASSOCIATE;
struct YDicomDS;

/* Entries are called on the connection's thread with the connection first
 * and the user data last; an empty entry is skipped. Data sets and texts
 * are valid only during the call. */
typedef struct _DICOMNETCALLBACK {
    void (*pfnConnect)(HDICOMNET, uint16_t nStatus, void *pUserData);
    void (*pfnAccept)(HDICOMNET, uint16_t nStatus, void *pUserData);
    void (*pfnClose)(HDICOMNET, uint16_t nStatus, HDICOMNET hClosed, void *pUserData);
    void (*pfnReceive)(HDICOMNET, uint16_t nStatus, uint8_t nType, const uint8_t *pData, uint32_t nLength,
                       void *pUserData);
    void (*pfnSend)(HDICOMNET, uint16_t nStatus, uint8_t nType, uint32_t nBytes, void *pUserData);
    void (*pfnReceiveAssociateRequest)(HDICOMNET, HDICOMASSOCIATE, void *pUserData);
    void (*pfnReceiveAssociateAccept)(HDICOMNET, HDICOMASSOCIATE, void *pUserData);
    void (*pfnReceiveAssociateReject)(HDICOMNET, uint8_t nResult, uint8_t nSource, uint8_t nReason, void *pUserData);
    void (*pfnReceiveData)(HDICOMNET, uint8_t nId, struct YDicomDS *pCS, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveReleaseRequest)(HDICOMNET, void *pUserData);
    void (*pfnReceiveReleaseResponse)(HDICOMNET, void *pUserData);
    void (*pfnReceiveAbort)(HDICOMNET, uint8_t nSource, uint8_t nReason, void *pUserData);
    void (*pfnReceiveCStoreRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                    const char *pszInstance, uint16_t nPriority, const char *pszMoveTitle,
                                    uint16_t nMoveMessage, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCStoreResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                     const char *pszInstance, uint16_t nStatus, void *pUserData);
    void (*pfnReceiveCFindRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   uint16_t nPriority, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCFindResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                    uint16_t nStatus, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCGetRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                  uint16_t nPriority, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCGetResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   uint16_t nStatus, uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed,
                                   uint16_t nWarning, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCMoveRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   uint16_t nPriority, const char *pszDestination, struct YDicomDS *pDS,
                                   void *pUserData);
    void (*pfnReceiveCMoveResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                    uint16_t nStatus, uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed,
                                    uint16_t nWarning, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveCCancelRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, void *pUserData);
    void (*pfnReceiveCEchoRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   void *pUserData);
    void (*pfnReceiveCEchoResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                    uint16_t nStatus, void *pUserData);
    void (*pfnReceiveNReportRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                     const char *pszInstance, uint16_t nEvent, struct YDicomDS *pDS,
                                     void *pUserData);
    void (*pfnReceiveNReportResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                      const char *pszInstance, uint16_t nStatus, uint16_t nEvent,
                                      struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveNGetRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                  const char *pszInstance, const uint32_t *pAttributes, uint16_t nCount,
                                  void *pUserData);
    void (*pfnReceiveNGetResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   const char *pszInstance, uint16_t nStatus, struct YDicomDS *pDS,
                                   void *pUserData);
    void (*pfnReceiveNSetRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                  const char *pszInstance, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveNSetResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                   const char *pszInstance, uint16_t nStatus, struct YDicomDS *pDS,
                                   void *pUserData);
    void (*pfnReceiveNActionRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                     const char *pszInstance, uint16_t nAction, struct YDicomDS *pDS,
                                     void *pUserData);
    void (*pfnReceiveNActionResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                      const char *pszInstance, uint16_t nStatus, uint16_t nAction,
                                      struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveNCreateRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                     const char *pszInstance, struct YDicomDS *pDS, void *pUserData);
    void (*pfnReceiveNCreateResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                      const char *pszInstance, uint16_t nStatus, struct YDicomDS *pDS,
                                      void *pUserData);
    void (*pfnReceiveNDeleteRequest)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                     const char *pszInstance, void *pUserData);
    void (*pfnReceiveNDeleteResponse)(HDICOMNET, uint8_t nId, uint16_t nMessage, const char *pszClass,
                                      const char *pszInstance, uint16_t nStatus, void *pUserData);
    void (*pfnReceiveUnknown)(HDICOMNET, uint8_t nId, struct YDicomDS *pCS, struct YDicomDS *pDS,
                              void *pUserData);
    void *pUserData;
} DICOMNETCALLBACK;

/* ---- exported functions (ordinals 600-655, 700-748) --------------------- */
YX_API HDICOMASSOCIATE Y_DicomCreateAssociate(int bRequest);
YX_API void Y_DicomFreeAssociate(HDICOMASSOCIATE hAssociate);
YX_API void Y_DicomResetAssociate(HDICOMASSOCIATE hAssociate, int bRequest);
YX_API uint16_t Y_DicomDefaultAssociate(HDICOMASSOCIATE hAssociate);
YX_API int Y_DicomIsRequest(HDICOMASSOCIATE hAssociate);
YX_API void Y_DicomSetRequest(HDICOMASSOCIATE hAssociate, int bRequest);
YX_API uint16_t Y_DicomGetVersion(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetVersion(HDICOMASSOCIATE hAssociate, int nVersion);
YX_API const char *Y_DicomGetCalled(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetCalled(HDICOMASSOCIATE hAssociate, const char *pszTitle);
YX_API const char *Y_DicomGetCalling(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetCalling(HDICOMASSOCIATE hAssociate, const char *pszTitle);
YX_API const char *Y_DicomGetApplication(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetApplication(HDICOMASSOCIATE hAssociate, const char *pszName);
YX_API uint32_t Y_DicomGetPresentationCount(HDICOMASSOCIATE hAssociate);
YX_API uint8_t Y_DicomGetPresentation(HDICOMASSOCIATE hAssociate, uint32_t nIndex);
YX_API uint16_t Y_DicomSetPresentation(HDICOMASSOCIATE hAssociate, uint32_t nIndex, int nId);
YX_API uint16_t Y_DicomAddPresentation(HDICOMASSOCIATE hAssociate, int nId, int nResult, const char *pszAbstract);
YX_API uint16_t Y_DicomDelPresentation(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint8_t Y_DicomGetResult(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint16_t Y_DicomSetResult(HDICOMASSOCIATE hAssociate, int nId, int nResult);
YX_API const char *Y_DicomGetAbstract(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint16_t Y_DicomSetAbstract(HDICOMASSOCIATE hAssociate, int nId, const char *pszUID);
YX_API uint8_t Y_DicomFindAbstract(HDICOMASSOCIATE hAssociate, const char *pszUID);
YX_API uint32_t Y_DicomGetTransferCount(HDICOMASSOCIATE hAssociate, int nId);
YX_API const char *Y_DicomGetTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex);
YX_API uint16_t Y_DicomSetTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex, const char *pszUID);
YX_API uint16_t Y_DicomAddTransfer(HDICOMASSOCIATE hAssociate, int nId, const char *pszUID);
YX_API uint16_t Y_DicomDelTransfer(HDICOMASSOCIATE hAssociate, int nId, uint32_t nIndex);
YX_API int Y_DicomIsRoleSelect(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint8_t Y_DicomGetUserRole(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint8_t Y_DicomGetProviderRole(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint16_t Y_DicomSetRoleSelect(HDICOMASSOCIATE hAssociate, int nId, int bPresent, int nUser, int nProvider);
YX_API uint32_t Y_DicomGetLengthExtended(HDICOMASSOCIATE hAssociate, int nId);
YX_API const uint8_t *Y_DicomGetExtended(HDICOMASSOCIATE hAssociate, int nId);
YX_API uint16_t Y_DicomSetExtended(HDICOMASSOCIATE hAssociate, int nId, const void *pData, uint32_t nLength);
YX_API int Y_DicomIsMaxLength(HDICOMASSOCIATE hAssociate);
YX_API uint32_t Y_DicomGetMaxLength(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetMaxLength(HDICOMASSOCIATE hAssociate, int bPresent, uint32_t nLength);
YX_API int Y_DicomIsImplementClass(HDICOMASSOCIATE hAssociate);
YX_API const char *Y_DicomGetImplementClass(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetImplementClass(HDICOMASSOCIATE hAssociate, int bPresent, const char *pszUID);
YX_API int Y_DicomIsAsyncOperations(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomGetInvokedOperations(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomGetPerformedOperations(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetAsyncOperations(HDICOMASSOCIATE hAssociate, int bPresent, int nInvoked, int nPerformed);
YX_API int Y_DicomIsImplementVersion(HDICOMASSOCIATE hAssociate);
YX_API const char *Y_DicomGetImplementVersion(HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSetImplementVersion(HDICOMASSOCIATE hAssociate, int bPresent, const char *pszName);
YX_API uint32_t Y_DicomGetUserInfoCount(HDICOMASSOCIATE hAssociate);
YX_API uint8_t Y_DicomGetTypeUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex);
YX_API uint16_t Y_DicomGetLengthUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex);
YX_API const uint8_t *Y_DicomGetDataUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex);
YX_API uint16_t Y_DicomSetUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex, int nType, const void *pData, uint32_t nLength);
YX_API uint16_t Y_DicomAddUserInfo(HDICOMASSOCIATE hAssociate, int nType, const void *pData, uint32_t nLength);
YX_API uint16_t Y_DicomDelUserInfo(HDICOMASSOCIATE hAssociate, uint32_t nIndex);
YX_API HDICOMNET Y_DicomCreateNet(const char *pszFolder);
YX_API void Y_DicomFreeNet(HDICOMNET hNet);
YX_API uint16_t Y_DicomStartUp(void);
YX_API void Y_DicomShutDown(void);
YX_API uint16_t Y_DicomConnect(HDICOMNET hNet, const char *pszHost, int nHostPort, const char *pszPeer, int nPeerPort);
YX_API uint16_t Y_DicomListen(HDICOMNET hNet, const char *pszHost, int nPort, int nBacklog);
YX_API uint16_t Y_DicomAccept(HDICOMNET hNet, HDICOMNET hClient);
YX_API uint16_t Y_DicomClose(HDICOMNET hNet);
YX_API uint16_t Y_DicomSendAssociateRequest(HDICOMNET hNet, HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSendAssociateAccept(HDICOMNET hNet, HDICOMASSOCIATE hAssociate);
YX_API uint16_t Y_DicomSendAssociateReject(HDICOMNET hNet, int nResult, int nSource, int nReason);
YX_API uint16_t Y_DicomSendData(HDICOMNET hNet, int nId, struct YDicomDS *pCS, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendReleaseRequest(HDICOMNET hNet);
YX_API uint16_t Y_DicomSendReleaseResponse(HDICOMNET hNet);
YX_API uint16_t Y_DicomSendAbort(HDICOMNET hNet, int nSource, int nReason);
YX_API uint16_t Y_DicomSendCStoreRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nPriority, const char *pszMoveTitle, int nMoveMessage, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCStoreResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus);
YX_API uint16_t Y_DicomSendCFindRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCFindResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCGetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCGetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, int nRemaining, int nCompleted, int nFailed, int nWarning, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCMoveRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nPriority, const char *pszDestination, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCMoveResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus, int nRemaining, int nCompleted, int nFailed, int nWarning, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendCCancelRequest(HDICOMNET hNet, int nId, int nMessage);
YX_API uint16_t Y_DicomSendCEchoRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass);
YX_API uint16_t Y_DicomSendCEchoResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, int nStatus);
YX_API uint16_t Y_DicomSendNReportRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nEvent, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNReportResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, int nEvent, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNGetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, const uint32_t *pAttributes, int nCount);
YX_API uint16_t Y_DicomSendNGetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNSetRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNSetResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNActionRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nAction, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNActionResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, int nAction, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNCreateRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNCreateResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus, struct YDicomDS *pDS);
YX_API uint16_t Y_DicomSendNDeleteRequest(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance);
YX_API uint16_t Y_DicomSendNDeleteResponse(HDICOMNET hNet, int nId, int nMessage, const char *pszClass, const char *pszInstance, int nStatus);
YX_API int Y_DicomIsActivated(HDICOMNET hNet);
YX_API int Y_DicomIsConnected(HDICOMNET hNet);
YX_API int Y_DicomIsAssociated(HDICOMNET hNet);
YX_API uint32_t Y_DicomGetQueueSend(HDICOMNET hNet);
YX_API HDICOMNET Y_DicomGetServer(HDICOMNET hNet);
YX_API uint32_t Y_DicomGetClientCount(HDICOMNET hNet);
YX_API HDICOMNET Y_DicomGetClient(HDICOMNET hNet, uint32_t nIndex);
YX_API uint16_t Y_DicomGetHostInfo(HDICOMNET hNet, char *pszAddress, uint16_t *pnPort);
YX_API uint16_t Y_DicomGetPeerInfo(HDICOMNET hNet, char *pszAddress, uint16_t *pnPort);
YX_API HDICOMASSOCIATE Y_DicomGetAssociate(HDICOMNET hNet);
YX_API void Y_DicomSetCallback(HDICOMNET hNet, const DICOMNETCALLBACK *pCallback);

/* the socket notification of a connection window */
#define DICOM_NET_MESSAGE (0x0400 + 6)

#ifdef __cplusplus
}
#endif

#endif
