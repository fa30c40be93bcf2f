// YInet: a peer of the net library (yxnet, flag bit YL_NET). The local
// object starts the library, connects to servers, can listen, and keeps one
// child YInet for every open connection; the library's three callbacks
// become virtual methods of the local object with the child as their first
// argument. Its connections can be shown in a tree-view window.
// YInetPacket: a command packet of typed parameters and extra data.
#ifndef YX_CLASSLIB_INET_H
#define YX_CLASSLIB_INET_H

#include <yx/classlib/bitmap.h>
#include <yx/classlib/capture.h>
#include <yx/classlib/cells.h>
#include <yx/classlib/dictionary.h>
#include <yx/classlib/multimedia.h>
#include <yx/yxcommctl.h>
#include <yx/yxnet.h>

// Options of YInet::CreateWnd: the name mode (1 host description, 2 address,
// 3 both) and the icons of the servers and clients (null: the class
// library's own 102 and 103).
typedef struct tagCONLISTOPTIONS {
    uint32_t uNameMode;
    HICON hServerIcon;
    HICON hClientIcon;
} tagCONLISTOPTIONS;

// Kinds of connection (GetType) and the bits of CloseAll.
#define YINET_LOCAL 0
#define YINET_SERVER 1
#define YINET_CLIENT 2
#define YINET_CLOSE_SERVERS 1
#define YINET_CLOSE_CLIENTS 2

class YXCL_API YInet : public YBase {
public:
    YInet();
    static YInet *Yorl_CreateYInet();

    using YBase::StatusCallBack;
    // The net callback's messages; each default records the error it was
    // given and returns it (a connect or accept result other than 1 drops
    // the child).
    virtual int OnConnect(YInet *pConnection, int nError);
    virtual int OnDataReady(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    virtual int OnClose(YInet *pConnection, int nError);
    // Accept by calling AcceptConnect (pConnection) and returning 1.
    virtual int OnConnectRequest(YInet *pConnection, int nError);
    virtual int OnDataSent(YInet *pConnection, int nError);
    virtual int OnDataSending(YInet *pConnection, int nError);
    virtual int OnDataStart(YInet *pConnection, int nError);
    virtual int OnDataReceiving(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    // The image stays the net library's: do not keep the object's handle.
    // The default paints it into the connection's image window.
    virtual int OnImageReceived(YInet *pConnection, int nError, YBitmapBase *pBitmap);
    // The media stay the net library's.
    virtual int OnMMediaReceived(YInet *pConnection, int nError, YMultimedia *pMedia);
    // The default plays the sound through the embedded player.
    virtual int OnSoundReceived(YInet *pConnection, int nError, waveFormatData *pFormat, UINT uFormatSize,
                                waveData *pData);
    virtual int OnUser1Received(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    virtual int OnUser2Received(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    virtual int OnUser3Received(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    virtual int OnUser4Received(YInet *pConnection, int nError, void *pBuffer, UINT uSize);
    // Commands and responses; the result is not looked at.
    virtual int CommandCallBack(YInet *pConnection, int nCommand, UINT uCommandId, int nError, UINT uParams,
                                tagPARAMETER *pParams, UINT uExtraSize, void *pExtra);
    virtual int ResponseCallBack(YInet *pConnection, int nCommand, UINT uCommandId, int nError, int nStatus,
                                 UINT uParams, tagPARAMETER *pParams, UINT uExtraSize, void *pExtra);
    virtual ~YInet();

    // The connection arrives through ICONNECT (a child of type 1).
    virtual int Connect(char *pszAddress, int nPort);
    // Close flag 0 closes at once and drops the child; another flag lets the
    // queue go out first and keeps the child until ICLOSE.
    virtual int Close(YInet *pConnection, int nCloseFlag);
    virtual int AcceptConnect(YInet *pConnection);
    virtual int ServerInit(int nPort);
    virtual int ServerShutdown();

    // The library is started by the first object and shut down by the last.
    int StartUp();
    int ShutDown();
    // Bits YINET_CLOSE_CLIENTS, then YINET_CLOSE_SERVERS; returns 1.
    int CloseAll(UINT uFlags, int nCloseFlag);
    int CloseClients(int nCloseFlag);
    int CloseServers(int nCloseFlag);

    BOOL IsValid();
    BOOL IsServer();
    // Refused (0) while listening.
    int SetHandle(HINET hHandle);
    HINET *GetHandle();
    UINT GetType();
    // Copies the handle and the type only.
    YInet &operator=(const YInet &source);
    // HOST_NAME_DESCRP or HOST_NAME_IP; the text is the object's, cached.
    char *GetHostName(int nKind);
    int EnableAutoProcess(UINT bEnable);
    UINT IsAutoProcessEnabled();

    // sending: the first argument is one of this object's connections
    int ReadData(YInet *pConnection, void *pBuffer, UINT *puSize);
    int SendBitmap(YInet *pConnection, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel, int nQFactor,
                   UINT *puSize);
    // Types INETDATA_IMAGE, INETDATA_MMEDIA and INETDATA_USER1..4.
    int SendData(YInet *pConnection, void *pData, UINT *puSize, int nType);
    int SendMMData(YInet *pConnection, void *pData, UINT *puSize);
    int SendRawData(YInet *pConnection, void *pData, UINT *puSize);
    // The format is followed by its extra bytes.
    int SendSound(YInet *pConnection, waveFormatData *pFormat, waveData *pData, UINT *puSize);
    int SendCmd(YInet *pConnection, int nCommand, UINT uCommandId, class YInetPacket *pPacket);
    int SendRsp(YInet *pConnection, int nCommand, UINT uCommandId, class YInetPacket *pPacket, int nStatus);
    int SendLoadCmd(YInet *pConnection, UINT uId, char *pszFile, int nBitsPerPixel, int nOrder, UINT uFlags);
    int SendLoadRsp(YInet *pConnection, UINT uId, UINT uBitmapId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendSaveCmd(YInet *pConnection, UINT uId, char *pszFile, UINT uBitmapId, int nFormat, int nBitsPerPixel,
                    int nQFactor, UINT uFlags);
    int SendSaveRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendCreateWinCmd(YInet *pConnection, UINT uId, char *pszClassName, char *pszWindowName, UINT uFlags,
                         int nLeft, int nTop, int nWidth, int nHeight, UINT uParentId);
    int SendCreateWinRsp(YInet *pConnection, UINT uId, UINT uWindowId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendSizeWinCmd(YInet *pConnection, UINT uId, UINT uWindowId, int nLeft, int nTop, int nWidth, int nHeight);
    int SendShowWinCmd(YInet *pConnection, UINT uId, UINT uWindowId, int nCmdShow);
    int SendCloseWinCmd(YInet *pConnection, UINT uId, UINT uWindowId);
    int SendAttachBitmapCmd(YInet *pConnection, UINT uId, UINT uBitmapId, UINT uWindowId);
    int SendFreeBitmapCmd(YInet *pConnection, UINT uId, UINT uBitmapId);
    int SendSetRectCmd(YInet *pConnection, UINT uId, UINT uWindowId, int nRectType, int nLeft, int nTop,
                       int nWidth, int nHeight);
    int SendSizeWinRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendShowWinRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendCloseWinRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendAttachBitmapRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendFreeBitmapRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);
    int SendSetRectRsp(YInet *pConnection, UINT uId, UINT uExtraSize, void *pExtra, int nStatus);

    // this object's send queue
    UINT GetQueueSize();
    int ClearQueue();

    // the connections
    int GetItemsCount();
    YInet *GetItem(int nIndex);
    YInet *GetItem(HINET *phHandle);
    int ExistsItem(YInet *pConnection);
    // Null model: the first (last) connection; else the first (last) of its type.
    YInet *GetFirstItem(YInet *pModel);
    YInet *GetLastItem(YInet *pModel);
    YInet *GetNextItem(YInet *pConnection, UINT bSameType);
    YInet *GetPrevItem(YInet *pConnection, UINT bSameType);

    // the connection list window: roots "Servers" and "Clients"
    int CreateWnd(HWND hWndParent, tagCONLISTOPTIONS *pOptions, UINT uId, unsigned long ulStyle, int x, int y,
                  int cx, int cy);
    HWND GetWnd();
    int AddWndItem(YInet *pConnection);
    int RemoveWndItem(YInet *pConnection);
    int RemoveAllWndItems();
    int ExpandWnd(UINT bExpand);
    int FillWnd(UINT uNameMode);
    int DestroyWnd();
    UINT EnableAutoWnd(UINT bEnable);
    UINT IsAutoWndEnabled();
    // 1 for a connection that is not shown in the window.
    int IsWndItem(YInet *pConnection);
    // The window the default image handler paints into.
    int SetImageWindow(HWND hWnd);
    HWND GetImageWindow();
    // This connection's item in its owner's window.
    HTREEITEM GetTreeItem();
    // The embedded player of received sound.
    YMMCapture *GetSoundPlayer();

    static int InetCS(HINET hComputer, int nMessage, int nError, void *pBuffer, uint32_t uSize, void *pUser);
    static int CommandCS(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, uint32_t uParams,
                         tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser);
    static int ResponseCS(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, int nStatus,
                          uint32_t uParams, tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser);

protected:
    UINT m_bStarted;
    UINT m_bAutoWnd;
    UINT m_bAutoProcess;
    UINT m_uType;
    UINT m_uNameMode;
    HTREEITEM m_hTreeItem;
    HTREEITEM m_hServersRoot;
    HTREEITEM m_hClientsRoot;
    HWND m_hListWnd;
    HICON m_hServerIcon;
    HICON m_hClientIcon;
    YDictionary m_Connections;
    YMMCapture m_SoundPlayer;
    char *m_pszHostDescription;
    char *m_pszHostAddress;
    UINT m_bShown;
    waveFormatData *m_pPlayFormat;
    UINT m_uPlayCapacity;
    waveFormatData *m_pRefusedFormat;
    UINT m_uRefusedCapacity;
    HINET m_hHandle;
    HINET m_hServer;
    HWND m_hImageWnd;
    HIMAGELIST m_hImageList;

    static int m_nStartedCount;

private:
    YInet(UINT uType, HINET hHandle);
    YInet(const YInet &) = delete;
    YInet *Find(HINET hHandle);
    void Keep(YInet *pChild);
    void Drop(YInet *pChild);
    void PrepareTree();
    void InsertInWnd(YInet *pConnection);
    void CloseKind(UINT uType, int nCloseFlag);
    YInet *Walk(YInet *pConnection, UINT bSameType, int nStep);
    int Dispatch(YInet *pConnection, int nMessage, int nError, void *pBuffer, uint32_t uSize);
    int SoundMessage(YInet *pConnection, int nError, void *pBuffer, uint32_t uSize);
};

class YXCL_API YInetPacket : public YBase {
public:
    // An empty packet.
    YInetPacket();
    // The extra data (kept, not copied) and parameters from a format text
    // and its arguments, read by Y_InetGetParameters.
    template <class... Args>
    YInetPacket(UINT uExtraSize, void *pExtra, const char *pszFormat, Args... args) : YInetPacket(uExtraSize, pExtra) {
        uint32_t uParams = 0;
        tagPARAMETER *pParams = nullptr;
        const int r = _pY_InetGetParameters ? _pY_InetGetParameters(&uParams, &pParams, pszFormat, args...) : -1050;
        Build(r, uParams, pParams);
    }
    static YInetPacket *Yorl_CreateYInetPacket();
    virtual ~YInetPacket();

    HINETPACKET GetHandle();
    UINT GetParamCount();
    tagPARAMETER *GetParams();
    // Rebuilds the packet with the held parameters and the new extra data.
    int SetExtraData(UINT uExtraSize, void *pExtra);
    // Rebuilds the parameters and the packet from a format text.
    template <class... Args> int SetFormats(const char *pszFormat, Args... args) {
        FreeAll();
        uint32_t uParams = 0;
        tagPARAMETER *pParams = nullptr;
        const int r = _pY_InetGetParameters ? _pY_InetGetParameters(&uParams, &pParams, pszFormat, args...) : -1050;
        return Build(r, uParams, pParams);
    }

protected:
    HINETPACKET m_hPacket;
    UINT m_uExtraSize;
    void *m_pExtra;
    UINT m_uParams;
    tagPARAMETER *m_pParams;

private:
    YInetPacket(UINT uExtraSize, void *pExtra);
    YInetPacket(const YInetPacket &) = delete;
    YInetPacket &operator=(const YInetPacket &) = delete;
    // Makes the packet and the own copy from the list Y_InetGetParameters
    // made (status r), which it frees; records and returns the status.
    int Build(int r, uint32_t uParams, tagPARAMETER *pParams);
    void FreeAll();
};

#endif
