// The network classes: association contents and the connection.
#pragma once

#include <yx/yxdic.h>
#include <yx/yxdicnet.h>
#include <yx/yxplatform.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- association contents ------------------------------------------------
struct YDicomAssociate {
    struct Context {
        uint8_t nId = 0;
        uint8_t nResult = 0;
        char szAbstract[65] = {};
        std::vector<std::string> transfers;
        int bRoleSelect = 0;
        uint8_t nUserRole = 0;
        uint8_t nProviderRole = 0;
        uint32_t nExtendedLength = 0;
        std::unique_ptr<uint8_t[]> pExtended;
    };
    struct UserItem {
        uint8_t nType = 0;
        uint16_t nLength = 0;
        std::unique_ptr<uint8_t[]> pData;
    };

    explicit YDicomAssociate(int bRequest);
    ~YDicomAssociate();
    YDicomAssociate(const YDicomAssociate &) = delete;
    YDicomAssociate &operator=(const YDicomAssociate &) = delete;

    void Reset(int bRequest);
    int Default();
    int IsRequest() const { return m_bRequest; }
    void SetRequest(int bRequest) { m_bRequest = bRequest; }
    uint16_t GetVersion() const { return m_nVersion; }
    int SetVersion(uint16_t n) {
        m_nVersion = n;
        return 0;
    }
    const char *GetCalled() const { return m_szCalled; }
    int SetCalled(const char *psz) { return SetText(m_szCalled, psz, 64); }
    const char *GetCalling() const { return m_szCalling; }
    int SetCalling(const char *psz) { return SetText(m_szCalling, psz, 64); }
    const char *GetApplication() const { return m_szApplication; }
    int SetApplication(const char *psz) { return SetText(m_szApplication, psz, 64); }

    uint32_t GetPresentationCount() const { return static_cast<uint32_t>(m_Contexts.size()); }
    uint8_t GetPresentation(uint32_t nIndex) const;
    int SetPresentation(uint32_t nIndex, uint8_t nId);
    int AddPresentation(uint8_t nId, uint8_t nResult, const char *pszAbstract);
    int DelPresentation(uint8_t nId);
    uint8_t GetResult(uint8_t nId) const;
    int SetResult(uint8_t nId, uint8_t nResult);
    const char *GetAbstract(uint8_t nId) const;
    int SetAbstract(uint8_t nId, const char *psz);
    uint8_t FindAbstract(const char *psz) const;
    uint32_t GetTransferCount(uint8_t nId) const;
    const char *GetTransfer(uint8_t nId, uint32_t nIndex) const;
    int SetTransfer(uint8_t nId, uint32_t nIndex, const char *psz);
    int AddTransfer(uint8_t nId, const char *psz);
    int DelTransfer(uint8_t nId, uint32_t nIndex);
    int IsRoleSelect(uint8_t nId) const;
    uint8_t GetUserRole(uint8_t nId) const;
    uint8_t GetProviderRole(uint8_t nId) const;
    int SetRoleSelect(uint8_t nId, int bPresent, uint8_t nUser, uint8_t nProvider);
    uint32_t GetLengthExtended(uint8_t nId) const;
    const uint8_t *GetExtended(uint8_t nId) const;
    int SetExtended(uint8_t nId, const void *pData, uint32_t nLength);

    int IsMaxLength() const { return m_bMaxLength; }
    uint32_t GetMaxLength() const { return m_nMaxLength; }
    int SetMaxLength(int bPresent, uint32_t nLength);
    int IsImplementClass() const { return m_bImplementClass; }
    const char *GetImplementClass() const { return m_szImplementClass; }
    int SetImplementClass(int bPresent, const char *psz);
    int IsAsyncOperations() const { return m_bAsync; }
    uint16_t GetInvokedOperations() const { return m_nInvoked; }
    uint16_t GetPerformedOperations() const { return m_nPerformed; }
    int SetAsyncOperations(int bPresent, uint16_t nInvoked, uint16_t nPerformed);
    int IsImplementVersion() const { return m_bImplementVersion; }
    const char *GetImplementVersion() const { return m_szImplementVersion; }
    int SetImplementVersion(int bPresent, const char *psz);

    uint32_t GetUserInfoCount() const { return static_cast<uint32_t>(m_UserItems.size()); }
    uint8_t GetTypeUserInfo(uint32_t nIndex) const;
    uint16_t GetLengthUserInfo(uint32_t nIndex) const;
    const uint8_t *GetDataUserInfo(uint32_t nIndex) const;
    int SetUserInfo(uint32_t nIndex, uint8_t nType, const void *pData, uint32_t nLength);
    int AddUserInfo(uint8_t nType, const void *pData, uint32_t nLength);
    int DelUserInfo(uint32_t nIndex);

    int GetBinary(uint8_t *pBuffer, uint32_t *pnLength) const;
    int SetBinary(const uint8_t *pBuffer, uint32_t nLength);

    Context *Find(uint8_t nId);
    const Context *Find(uint8_t nId) const;

    int m_bRequest = 0;
    uint16_t m_nVersion = 1;
    char m_szCalled[65] = {};
    char m_szCalling[65] = {};
    char m_szApplication[65] = {};
    int m_bMaxLength = 1;
    uint32_t m_nMaxLength = 16384;
    int m_bImplementClass = 0;
    char m_szImplementClass[65] = {};
    int m_bAsync = 0;
    uint16_t m_nInvoked = 1;
    uint16_t m_nPerformed = 1;
    int m_bImplementVersion = 0;
    char m_szImplementVersion[17] = {};
    std::vector<std::unique_ptr<Context>> m_Contexts;
    std::vector<std::unique_ptr<UserItem>> m_UserItems;

private:
    static int SetText(char *pTarget, const char *psz, size_t nMax);
    uint32_t Measure() const;
};

// ---- the connection --------------------------------------------------------
struct YDicomDS;
struct YDicomFile;

// Window longs of a connection window: pointer-sized values, by index.
enum {
    NETLONG_SOCKET = 0,
    NETLONG_SERVER,
    NETLONG_OBJECT,
    NETLONG_RECEIVED,
    NETLONG_TOTAL,
    NETLONG_BUFFER,
    NETLONG_QUEUE_HEAD,
    NETLONG_QUEUE_TAIL,
    NETLONG_QUEUED,
    NETLONG_COUNT
};

// Ceilings of what one PDU may declare: the fixed-size PDUs carry exactly 4
// bytes; association PDUs, and data PDUs of a side that announced no
// maximum, get a fixed limit, so no peer's word alone sizes our buffer.
constexpr uint32_t kNetAssociateLimit = 1u << 20;
constexpr uint32_t kNetDataLimit = 16u << 20;

struct YDicomNet {
    explicit YDicomNet(const char *pszFolder = nullptr);
    virtual ~YDicomNet();
    YDicomNet(const YDicomNet &) = delete;
    YDicomNet &operator=(const YDicomNet &) = delete;

    virtual void OnConnect(uint16_t nStatus);
    virtual void OnAccept(uint16_t nStatus);
    virtual void OnClose(uint16_t nStatus, YDicomNet *pNet);
    virtual void OnReceive(uint16_t nStatus, uint8_t nType, const uint8_t *pData, uint32_t nLength);
    virtual void OnSend(uint16_t nStatus, uint8_t nType, uint32_t nBytes);
    virtual void OnReceiveAssociateRequest(YDicomAssociate *pAssociate);
    virtual void OnReceiveAssociateAccept(YDicomAssociate *pAssociate);
    virtual void OnReceiveAssociateReject(uint8_t nResult, uint8_t nSource, uint8_t nReason);
    virtual void OnReceiveData(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS);
    virtual void OnReceiveReleaseRequest();
    virtual void OnReceiveReleaseResponse();
    virtual void OnReceiveAbort(uint8_t nSource, uint8_t nReason);
    virtual void OnReceiveCStoreRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                        uint16_t nPriority, const char *pszMoveTitle, uint16_t nMoveMessage,
                                        YDicomDS *pDS);
    virtual void OnReceiveCStoreResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nStatus);
    virtual void OnReceiveCFindRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                       YDicomDS *pDS);
    virtual void OnReceiveCFindResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                        YDicomDS *pDS);
    virtual void OnReceiveCGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                      YDicomDS *pDS);
    virtual void OnReceiveCGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                       uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                       YDicomDS *pDS);
    virtual void OnReceiveCMoveRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                                       const char *pszDestination, YDicomDS *pDS);
    virtual void OnReceiveCMoveResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus,
                                        uint16_t nRemaining, uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning,
                                        YDicomDS *pDS);
    virtual void OnReceiveCCancelRequest(uint8_t nId, uint16_t nMessage);
    virtual void OnReceiveCEchoRequest(uint8_t nId, uint16_t nMessage, const char *pszClass);
    virtual void OnReceiveCEchoResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus);
    virtual void OnReceiveNReportRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                         uint16_t nEvent, YDicomDS *pDS);
    virtual void OnReceiveNReportResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                          const char *pszInstance, uint16_t nStatus, uint16_t nEvent, YDicomDS *pDS);
    virtual void OnReceiveNGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                      const uint32_t *pAttributes, uint32_t nCount);
    virtual void OnReceiveNGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                       uint16_t nStatus, YDicomDS *pDS);
    virtual void OnReceiveNSetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                      YDicomDS *pDS);
    virtual void OnReceiveNSetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                                       uint16_t nStatus, YDicomDS *pDS);
    virtual void OnReceiveNActionRequest(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, uint16_t nAction, YDicomDS *pDS);
    virtual void OnReceiveNActionResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                          const char *pszInstance, uint16_t nStatus, uint16_t nAction, YDicomDS *pDS);
    virtual void OnReceiveNCreateRequest(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance, YDicomDS *pDS);
    virtual void OnReceiveNCreateResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                          const char *pszInstance, uint16_t nStatus, YDicomDS *pDS);
    virtual void OnReceiveNDeleteRequest(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                         const char *pszInstance);
    virtual void OnReceiveNDeleteResponse(uint8_t nId, uint16_t nMessage, const char *pszClass,
                                          const char *pszInstance, uint16_t nStatus);
    virtual void OnReceiveUnknown(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS);

    static int StartUp();
    static void ShutDown();
    static uint16_t GetError(int nWsaError);

    int Connect(const char *pszHost, uint16_t nHostPort, const char *pszPeer, uint16_t nPeerPort);
    int Listen(const char *pszHost, uint16_t nPort, int nBacklog);
    int Accept(YDicomNet *pClient);
    int Close();

    int SendAssociateRequest(YDicomAssociate *pAssociate);
    int SendAssociateAccept(YDicomAssociate *pAssociate);
    int SendAssociateReject(uint8_t nResult, uint8_t nSource, uint8_t nReason);
    int SendReleaseRequest();
    int SendReleaseResponse();
    int SendAbort(uint8_t nSource, uint8_t nReason);

    int IsActivated() const;
    int IsConnected() const { return IsActivated() && m_bConnected; }
    int IsAssociated() const { return IsConnected() && m_bAssociated; }
    YDicomAssociate *GetAssociate() { return IsAssociated() ? &m_AcceptAssociate : nullptr; }
    uint32_t GetQueueSend() const;
    YDicomNet *GetServer() const;
    uint32_t GetClientCount() const;
    YDicomNet *GetClient(uint32_t nIndex) const;
    int GetHostInfo(char *pszAddress, uint16_t *pnPort) const { return GetInfo(pszAddress, pnPort, false); }
    int GetPeerInfo(char *pszAddress, uint16_t *pnPort) const { return GetInfo(pszAddress, pnPort, true); }
    void SetCallback(const DICOMNETCALLBACK *pTable) {
        if (pTable) m_Callback = *pTable;
    }

    // message services (net_message.cpp)
    int SendData(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS);
    int SendCStoreRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                          uint16_t nPriority, const char *pszMoveTitle, uint16_t nMoveMessage, YDicomDS *pDS);
    int SendCStoreResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                           uint16_t nStatus);
    int SendCFindRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority, YDicomDS *pDS);
    int SendCFindResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus, YDicomDS *pDS);
    int SendCGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority, YDicomDS *pDS);
    int SendCGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus, uint16_t nRemaining,
                         uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning, YDicomDS *pDS);
    int SendCMoveRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nPriority,
                         const char *pszDestination, YDicomDS *pDS);
    int SendCMoveResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus, uint16_t nRemaining,
                          uint16_t nCompleted, uint16_t nFailed, uint16_t nWarning, YDicomDS *pDS);
    int SendCCancelRequest(uint8_t nId, uint16_t nMessage);
    int SendCEchoRequest(uint8_t nId, uint16_t nMessage, const char *pszClass);
    int SendCEchoResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, uint16_t nStatus);
    int SendNReportRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                           uint16_t nEvent, YDicomDS *pDS);
    int SendNReportResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                            uint16_t nStatus, uint16_t nEvent, YDicomDS *pDS);
    int SendNGetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                        const uint32_t *pAttributes, uint32_t nCount);
    int SendNGetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                         uint16_t nStatus, YDicomDS *pDS);
    int SendNSetRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance, YDicomDS *pDS);
    int SendNSetResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                         uint16_t nStatus, YDicomDS *pDS);
    int SendNActionRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                           uint16_t nAction, YDicomDS *pDS);
    int SendNActionResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                            uint16_t nStatus, uint16_t nAction, YDicomDS *pDS);
    int SendNCreateRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                           YDicomDS *pDS);
    int SendNCreateResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                            uint16_t nStatus, YDicomDS *pDS);
    int SendNDeleteRequest(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance);
    int SendNDeleteResponse(uint8_t nId, uint16_t nMessage, const char *pszClass, const char *pszInstance,
                            uint16_t nStatus);
    // the largest PDU the peer takes (0: no limit)
    uint32_t PeerMaximum() const;

    HWND m_hWnd = nullptr;
    int m_bConnected = 0;
    int m_bAssociated = 0;
    YDicomAssociate m_RequestAssociate{1};
    YDicomAssociate m_AcceptAssociate{0};
    // this side sent the request (the P-DATA limit is then that request's)
    int m_bRequester = 0;
    int m_bWritePosted = 0; // a write event of our own is queued
    // this side refused the peer and the connection is on its way down:
    // nothing more is read, and the close reaches OnClose like the peer's
    int m_bClosing = 0;
    int m_bRequestSeen = 0; // an A-ASSOCIATE-RQ arrived on this connection
    std::string m_Folder;
    DICOMNETCALLBACK m_Callback{};

    // window procedure side (net_connection.cpp)
    static LRESULT WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    int Send(const uint8_t *pData, uint32_t nLength);
    // queues nLength bytes that pfnFill writes straight into the queue
    int SendFilled(uint32_t nLength, bool (*pfnFill)(uint8_t *pTo, void *pUser), void *pUser);
    void Receive(uint16_t nStatus, uint8_t nType, const uint8_t *pData, uint32_t nLength);
    void ReceiveData(const uint8_t *pData, uint32_t nLength);
    uint32_t ReceiveLimit(uint8_t nType) const;
    // Answers the peer with an A-ABORT (nType 7) or A-ASSOCIATE-RJ (3) and
    // ends the connection on the next message dispatch, reported to the
    // application through OnClose(nStatus).
    void EndByUs(uint16_t nStatus, uint8_t nType, uint8_t nResult, uint8_t nSource, uint8_t nReason);
    // The window went away: partial messages and their files go with it.
    void Gone();

private:
    void InitMessages();
    void FreeMessages();
    bool MakeMessageObjects();
    int SendSet(uint8_t nId, YDicomDS *pSet, bool bCommand);
    int SendMessage(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS, uint16_t nPresent);
    YDicomDS *Command(uint16_t nField);
    void Dispatch(uint8_t nId, YDicomDS *pCS, YDicomDS *pDS);
    void DropReceived();
    bool Spill();
    // the command set being sent, the received command and data sets, and
    // the files behind them (made on first use)
    YDicomDS *m_pSendCS = nullptr;
    YDicomDS *m_pRecvCS = nullptr;
    YDicomDS *m_pRecvDS = nullptr;
    YDicomFile *m_pCommandFile = nullptr;
    YDicomFile *m_pDataFile = nullptr;
    char m_szStage[260] = {};
    int m_bCommandKept = 0;
    int m_nDispatching = 0; // handlers of a received message are running
    int m_bFreeLater = 0;   // the message objects go once they return
    int GetInfo(char *pszAddress, uint16_t *pnPort, bool bPeer) const;
    int CreateSocket(const char *pszHost, uint16_t nPort, uintptr_t *pSocket);
    int SendFixed(uint8_t nType, uint8_t b7, uint8_t b8, uint8_t b9);
};
