// YInet and YInetPacket: the net library's peers, connections, sending,
// queues and packets, its three callbacks turned into virtuals, and the
// connection list window.
#include "bitmap_internal.h"

#include <yx/classlib/inet.h>
#include <yx/classlib/paint.h>

#include <cstdio>
#include <new>
#include <vector>

using namespace yx::classlib;

namespace {

constexpr int kNetNotLoaded = -1050;
constexpr int kNotListening = -274;
constexpr int kNoListWindow = -1057;
constexpr int kListWindowFailed = -1035;
constexpr int kNoMemory = -1;
constexpr int kServerIcon = 102;
constexpr int kClientIcon = 103;

// The library's icons for the roots, loaded once.
HICON g_hDefaultIcon[2];

HICON DefaultIcon(int nWhich) {
    if (!g_hDefaultIcon[nWhich])
        g_hDefaultIcon[nWhich] =
            LoadIconA(ClassLibraryInstance(), MAKEINTRESOURCEA(nWhich == 0 ? kServerIcon : kClientIcon));
    return g_hDefaultIcon[nWhich];
}

// One icon into the 16 x 16 list, drawn at that size.
void AddIcon(HIMAGELIST hList, HICON hIcon) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 16, 16);
    if (dc && bm) {
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        RECT rc{0, 0, 16, 16};
        FillRect(dc, &rc, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (hIcon) DrawIconEx(dc, 0, 0, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        SelectObject(dc, old);
        ImageList_Add(hList, bm, nullptr);
    }
    if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    if (dc) DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// A wave format copy in locked global memory, grown to the size; false when
// the memory cannot be had.
bool Grow(waveFormatData *&pFormat, UINT &uCapacity, UINT uSize) {
    if (pFormat && uCapacity >= uSize) return true;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, uSize);
    void *p = h ? GlobalLock(h) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        return false;
    }
    if (pFormat) {
        HGLOBAL old = GlobalHandle(pFormat);
        GlobalUnlock(old);
        GlobalFree(old);
    }
    pFormat = static_cast<waveFormatData *>(p);
    uCapacity = uSize;
    return true;
}

void Release(waveFormatData *&pFormat, UINT &uCapacity) {
    if (pFormat) {
        HGLOBAL h = GlobalHandle(pFormat);
        GlobalUnlock(h);
        GlobalFree(h);
    }
    pFormat = nullptr;
    uCapacity = 0;
}

bool SameFormat(const waveFormatData *pHeld, UINT uHeld, const waveFormatData *pFormat, UINT uSize) {
    return pHeld && uHeld == uSize && memcmp(pHeld, pFormat, uSize) == 0;
}

} // namespace

int YInet::m_nStartedCount = 0;

#define NET_CALL(cell, ...) Recorded(CallCell(cell, kNetNotLoaded __VA_OPT__(, ) __VA_ARGS__))
#define NET_CHECK(ok) \
    if (!(ok)) return Recorded(kInvalidParameters)

// ---- life ----

YInet::YInet() : YInet(YINET_LOCAL, 0) {}

YInet::YInet(UINT uType, HINET hHandle)
    : m_bStarted(0), m_bAutoWnd(0), m_bAutoProcess(0), m_uType(uType), m_uNameMode(0), m_hTreeItem(nullptr),
      m_hServersRoot(nullptr), m_hClientsRoot(nullptr), m_hListWnd(nullptr), m_hServerIcon(nullptr),
      m_hClientIcon(nullptr), m_pszHostDescription(nullptr), m_pszHostAddress(nullptr), m_bShown(0),
      m_pPlayFormat(nullptr), m_uPlayCapacity(0), m_pRefusedFormat(nullptr), m_uRefusedCapacity(0),
      m_hHandle(hHandle), m_hServer(0), m_hImageWnd(nullptr), m_hImageList(nullptr) {}

YInet *YInet::Yorl_CreateYInet() { return new (std::nothrow) YInet; }

YInet::~YInet() {
    m_SoundPlayer.StopFeedSound(0);
    CloseAll(YINET_CLOSE_CLIENTS | YINET_CLOSE_SERVERS, 0);
    if (IsServer()) ServerShutdown();
    DestroyWnd();
    if (m_bStarted) ShutDown();
    delete[] m_pszHostDescription;
    delete[] m_pszHostAddress;
    Release(m_pPlayFormat, m_uPlayCapacity);
    Release(m_pRefusedFormat, m_uRefusedCapacity);
}

int YInet::StartUp() {
    if (m_bStarted) return Recorded(1);
    const int r = m_nStartedCount == 0 ? CallCell(_pY_InetStartUp, kNetNotLoaded) : 1;
    if (r == 1) {
        m_bStarted = 1;
        ++m_nStartedCount;
    }
    return Recorded(r);
}

int YInet::ShutDown() {
    if (!m_bStarted) return Recorded(1);
    CloseAll(YINET_CLOSE_CLIENTS | YINET_CLOSE_SERVERS, 0);
    ServerShutdown();
    const int r = m_nStartedCount == 1 ? CallCell(_pY_InetShutDown, kNetNotLoaded) : 1;
    if (r == 1) {
        m_bStarted = 0;
        --m_nStartedCount;
    }
    return Recorded(r);
}

// ---- connections ----

BOOL YInet::IsValid() { return m_hHandle != 0; }
BOOL YInet::IsServer() { return m_hServer != 0; }
HINET *YInet::GetHandle() { return &m_hHandle; }
UINT YInet::GetType() { return m_uType; }
HWND YInet::GetWnd() { return m_hListWnd; }
HWND YInet::GetImageWindow() { return m_hImageWnd; }
HTREEITEM YInet::GetTreeItem() { return m_hTreeItem; }
YMMCapture *YInet::GetSoundPlayer() { return &m_SoundPlayer; }
UINT YInet::IsAutoProcessEnabled() { return m_bAutoProcess; }

YInet &YInet::operator=(const YInet &source) {
    if (this != &source) {
        m_hHandle = source.m_hHandle;
        m_uType = source.m_uType;
    }
    return *this;
}

int YInet::SetHandle(HINET hHandle) {
    if (IsServer()) return 0;
    m_hHandle = hHandle;
    delete[] m_pszHostDescription;
    delete[] m_pszHostAddress;
    m_pszHostDescription = m_pszHostAddress = nullptr;
    return 1;
}

// The command and response callbacks of a new connection; their results
// are not looked at.
#define NET_SET_COMMAND_CALLBACKS(h)                                                          \
    do {                                                                                      \
        if (_pY_InetSetCommandCallback) _pY_InetSetCommandCallback(h, &CommandCS, this);      \
        if (_pY_InetSetResponseCallback) _pY_InetSetResponseCallback(h, &ResponseCS, this);   \
    } while (0)

int YInet::Connect(char *pszAddress, int nPort) {
    NET_CHECK(pszAddress && nPort != 0);
    HINET h = 0;
    const int r = NET_CALL(_pY_InetConnect, pszAddress, nPort, &h, &InetCS, static_cast<void *>(this));
    if (r == 1) NET_SET_COMMAND_CALLBACKS(h);
    return r;
}

int YInet::ServerInit(int nPort) {
    if (IsServer()) return Recorded(1);
    HINET h = 0;
    const int r = NET_CALL(_pY_InetServerInit, nPort, &h, &InetCS, static_cast<void *>(this));
    m_hServer = h;
    m_hHandle = m_hServer;
    return r;
}

int YInet::AcceptConnect(YInet *pConnection) {
    NET_CHECK(pConnection);
    if (!IsServer()) return Recorded(kNotListening);
    const int r = NET_CALL(_pY_InetAcceptConnect, m_hServer, &pConnection->m_hHandle, &InetCS,
                           static_cast<void *>(this));
    if (r == 1) NET_SET_COMMAND_CALLBACKS(pConnection->m_hHandle);
    return r;
}

int YInet::Close(YInet *pConnection, int nCloseFlag) {
    NET_CHECK(pConnection && m_Connections.IsItem(pConnection));
    const int r = CallCell(_pY_InetClose, kNetNotLoaded, pConnection->m_hHandle, nCloseFlag);
    if (nCloseFlag == 0) Drop(pConnection);
    return Recorded(r);
}

// Each connection of the kind once, from a list taken first: a close with a
// flag keeps the connection until its ICLOSE arrives.
void YInet::CloseKind(UINT uType, int nCloseFlag) {
    std::vector<YInet *> list;
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        auto *c = static_cast<YInet *>(m_Connections.GetItem(i));
        if (c->m_uType == uType) list.push_back(c);
    }
    for (YInet *c : list)
        if (m_Connections.IsItem(c)) Close(c, nCloseFlag);
}

int YInet::CloseAll(UINT uFlags, int nCloseFlag) {
    if (uFlags & YINET_CLOSE_CLIENTS) CloseKind(YINET_CLIENT, nCloseFlag);
    if (uFlags & YINET_CLOSE_SERVERS) CloseKind(YINET_SERVER, nCloseFlag);
    return Recorded(1);
}

int YInet::CloseClients(int nCloseFlag) { return CloseAll(YINET_CLOSE_CLIENTS, nCloseFlag); }
int YInet::CloseServers(int nCloseFlag) { return CloseAll(YINET_CLOSE_SERVERS, nCloseFlag); }

int YInet::ServerShutdown() {
    if (!IsServer()) return Recorded(1);
    CloseClients(0);
    const int r = CallCell(_pY_InetClose, kNetNotLoaded, m_hServer, 0);
    m_hServer = 0;
    m_hHandle = 0;
    return Recorded(r);
}

char *YInet::GetHostName(int nKind) {
    if (!IsValid()) return RecordError(kClassNotReady), nullptr;
    if (nKind != HOST_NAME_DESCRP && nKind != HOST_NAME_IP) return RecordError(kInvalidParameters), nullptr;
    char *&cache = nKind == HOST_NAME_DESCRP ? m_pszHostDescription : m_pszHostAddress;
    if (cache) return cache;
    if (!_pY_InetGetHostName) return RecordError(kNetNotLoaded), nullptr;
    uint32_t length = 0;
    int r = _pY_InetGetHostName(m_hHandle, nullptr, nKind, &length);
    if (r != 1) return RecordError(r), nullptr;
    char *text = new (std::nothrow) char[size_t(length) + 10]();
    if (!text) return RecordError(kNoMemory), nullptr;
    r = _pY_InetGetHostName(m_hHandle, text, nKind, &length);
    RecordError(r);
    if (r != 1) {
        delete[] text;
        return nullptr;
    }
    cache = text;
    return cache;
}

int YInet::EnableAutoProcess(UINT bEnable) {
    if (!IsValid()) return Recorded(kClassNotReady);
    const int r = NET_CALL(_pY_InetAutoProcess, m_hHandle, int(bEnable));
    if (r == 1) m_bAutoProcess = bEnable;
    return r;
}

// ---- sending ----

namespace {

// A call on the connection's handle: the connection set and valid first.
template <class Fn, class... Args> int OnPeer(YInet *c, Fn *cell, Args... args) {
    if (!c || !c->IsValid()) return Recorded(kInvalidParameters);
    return Recorded(CallCell(cell, kNetNotLoaded, *c->GetHandle(), args...));
}

} // namespace

int YInet::ReadData(YInet *c, void *pBuffer, UINT *puSize) {
    NET_CHECK(c && pBuffer && puSize);
    return OnPeer(c, _pY_InetReadData, pBuffer, puSize);
}
int YInet::SendBitmap(YInet *c, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel, int nQFactor,
                      UINT *puSize) {
    NET_CHECK(c && pBitmap && nFormat && nBitsPerPixel && nQFactor && puSize);
    return OnPeer(c, _pY_InetSendBitmap, pBitmap, nFormat, nBitsPerPixel, nQFactor, puSize);
}
int YInet::SendData(YInet *c, void *pData, UINT *puSize, int nType) {
    NET_CHECK(c && pData && puSize);
    NET_CHECK(nType == INETDATA_IMAGE || nType == INETDATA_MMEDIA ||
              (nType >= INETDATA_USER1 && nType <= INETDATA_USER4));
    return OnPeer(c, _pY_InetSendData, static_cast<const void *>(pData), puSize, nType);
}
int YInet::SendMMData(YInet *c, void *pData, UINT *puSize) {
    NET_CHECK(c && pData && puSize);
    return OnPeer(c, _pY_InetSendMMData, static_cast<const void *>(pData), puSize);
}
int YInet::SendRawData(YInet *c, void *pData, UINT *puSize) {
    NET_CHECK(c && pData && puSize);
    return OnPeer(c, _pY_InetSendRawData, static_cast<const void *>(pData), puSize);
}
int YInet::SendSound(YInet *c, waveFormatData *pFormat, waveData *pData, UINT *puSize) {
    NET_CHECK(c && pFormat && pData);
    static_assert(sizeof(waveData) == sizeof(tagYXWAVEHDR), "one wave header layout");
    return OnPeer(c, _pY_InetSendSound, static_cast<const void *>(pFormat),
                  reinterpret_cast<const tagYXWAVEHDR *>(pData), puSize);
}
int YInet::SendCmd(YInet *c, int nCommand, UINT uCommandId, YInetPacket *pPacket) {
    return OnPeer(c, _pY_InetSendCmd, nCommand, uint32_t(uCommandId), pPacket ? pPacket->GetHandle() : nullptr);
}
int YInet::SendRsp(YInet *c, int nCommand, UINT uCommandId, YInetPacket *pPacket, int nStatus) {
    return OnPeer(c, _pY_InetSendRsp, nCommand, uint32_t(uCommandId), pPacket ? pPacket->GetHandle() : nullptr,
                  nStatus);
}
int YInet::SendLoadCmd(YInet *c, UINT uId, char *pszFile, int nBitsPerPixel, int nOrder, UINT uFlags) {
    return OnPeer(c, _pY_InetSendLoadCmd, uId, static_cast<const char *>(pszFile), nBitsPerPixel, nOrder, uFlags);
}
int YInet::SendLoadRsp(YInet *c, UINT uId, UINT uBitmapId, UINT uExtraSize, void *pExtra, int nStatus) {
    return OnPeer(c, _pY_InetSendLoadRsp, uId, uBitmapId, uExtraSize, static_cast<const void *>(pExtra), nStatus);
}
int YInet::SendSaveCmd(YInet *c, UINT uId, char *pszFile, UINT uBitmapId, int nFormat, int nBitsPerPixel,
                       int nQFactor, UINT uFlags) {
    return OnPeer(c, _pY_InetSendSaveCmd, uId, static_cast<const char *>(pszFile), uBitmapId, nFormat,
                  nBitsPerPixel, nQFactor, uFlags);
}
int YInet::SendCreateWinCmd(YInet *c, UINT uId, char *pszClassName, char *pszWindowName, UINT uFlags, int nLeft,
                            int nTop, int nWidth, int nHeight, UINT uParentId) {
    return OnPeer(c, _pY_InetSendCreateWinCmd, uId, static_cast<const char *>(pszClassName),
                  static_cast<const char *>(pszWindowName), uFlags, nLeft, nTop, nWidth, nHeight, uParentId);
}
int YInet::SendCreateWinRsp(YInet *c, UINT uId, UINT uWindowId, UINT uExtraSize, void *pExtra, int nStatus) {
    return OnPeer(c, _pY_InetSendCreateWinRsp, uId, uWindowId, uExtraSize, static_cast<const void *>(pExtra),
                  nStatus);
}
int YInet::SendSizeWinCmd(YInet *c, UINT uId, UINT uWindowId, int nLeft, int nTop, int nWidth, int nHeight) {
    return OnPeer(c, _pY_InetSendSizeWinCmd, uId, uWindowId, nLeft, nTop, nWidth, nHeight);
}
int YInet::SendShowWinCmd(YInet *c, UINT uId, UINT uWindowId, int nCmdShow) {
    return OnPeer(c, _pY_InetSendShowWinCmd, uId, uWindowId, nCmdShow);
}
int YInet::SendCloseWinCmd(YInet *c, UINT uId, UINT uWindowId) {
    return OnPeer(c, _pY_InetSendCloseWinCmd, uId, uWindowId);
}
int YInet::SendAttachBitmapCmd(YInet *c, UINT uId, UINT uBitmapId, UINT uWindowId) {
    return OnPeer(c, _pY_InetSendAttachBitmapCmd, uId, uBitmapId, uWindowId);
}
int YInet::SendFreeBitmapCmd(YInet *c, UINT uId, UINT uBitmapId) {
    return OnPeer(c, _pY_InetSendFreeBitmapCmd, uId, uBitmapId);
}
int YInet::SendSetRectCmd(YInet *c, UINT uId, UINT uWindowId, int nRectType, int nLeft, int nTop, int nWidth,
                          int nHeight) {
    return OnPeer(c, _pY_InetSendSetRectCmd, uId, uWindowId, nRectType, nLeft, nTop, nWidth, nHeight);
}

// The responses that carry only the extra data and the status.
#define NET_PLAIN_RSP(method, cell)                                                      \
    int YInet::method(YInet *c, UINT uId, UINT uExtraSize, void *pExtra, int nStatus) { \
        return OnPeer(c, cell, uId, uExtraSize, static_cast<const void *>(pExtra), nStatus); \
    }
NET_PLAIN_RSP(SendSaveRsp, _pY_InetSendSaveRsp)
NET_PLAIN_RSP(SendSizeWinRsp, _pY_InetSendSizeWinRsp)
NET_PLAIN_RSP(SendShowWinRsp, _pY_InetSendShowWinRsp)
NET_PLAIN_RSP(SendCloseWinRsp, _pY_InetSendCloseWinRsp)
NET_PLAIN_RSP(SendAttachBitmapRsp, _pY_InetSendAttachBitmapRsp)
NET_PLAIN_RSP(SendFreeBitmapRsp, _pY_InetSendFreeBitmapRsp)
NET_PLAIN_RSP(SendSetRectRsp, _pY_InetSendSetRectRsp)

// ---- queue ----

UINT YInet::GetQueueSize() {
    if (!IsValid()) return RecordError(kClassNotReady), 0;
    uint32_t size = 0;
    const int r = NET_CALL(_pY_InetGetQueueSize, m_hHandle, &size);
    return r == 1 ? size : 0;
}

int YInet::ClearQueue() {
    if (!IsValid()) return Recorded(kClassNotReady);
    return NET_CALL(_pY_InetClearQueue, m_hHandle);
}

// ---- the connection list ----

int YInet::GetItemsCount() { return m_Connections.GetCount(); }
YInet *YInet::GetItem(int nIndex) { return static_cast<YInet *>(m_Connections.GetItem(nIndex)); }

YInet *YInet::GetItem(HINET *phHandle) {
    if (!phHandle) return RecordError(kInvalidParameters), nullptr;
    return Find(*phHandle);
}

YInet *YInet::Find(HINET hHandle) {
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        auto *c = static_cast<YInet *>(m_Connections.GetItem(i));
        if (c->m_hHandle == hHandle) return c;
    }
    return nullptr;
}

int YInet::ExistsItem(YInet *pConnection) {
    if (!pConnection) return RecordError(kInvalidParameters), -1;
    for (int i = 0; i < m_Connections.GetCount(); ++i)
        if (m_Connections.GetItem(i) == pConnection) return i;
    return -1;
}

YInet *YInet::GetFirstItem(YInet *pModel) {
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        auto *c = GetItem(i);
        if (!pModel || c->m_uType == pModel->m_uType) return c;
    }
    return nullptr;
}

YInet *YInet::GetLastItem(YInet *pModel) {
    for (int i = m_Connections.GetCount() - 1; i >= 0; --i) {
        auto *c = GetItem(i);
        if (!pModel || c->m_uType == pModel->m_uType) return c;
    }
    return nullptr;
}

YInet *YInet::Walk(YInet *pConnection, UINT bSameType, int nStep) {
    if (!pConnection) return RecordError(kInvalidParameters), nullptr;
    const int at = ExistsItem(pConnection);
    if (at < 0) return nullptr;
    for (int i = at + nStep; i >= 0 && i < m_Connections.GetCount(); i += nStep) {
        auto *c = GetItem(i);
        if (!bSameType || c->m_uType == pConnection->m_uType) return c;
    }
    return nullptr;
}

YInet *YInet::GetNextItem(YInet *pConnection, UINT bSameType) { return Walk(pConnection, bSameType, 1); }
YInet *YInet::GetPrevItem(YInet *pConnection, UINT bSameType) { return Walk(pConnection, bSameType, -1); }

void YInet::Keep(YInet *pChild) {
    m_Connections.AddItem(pChild);
    if (m_bAutoWnd) AddWndItem(pChild);
}

void YInet::Drop(YInet *pChild) {
    if (m_bAutoWnd) RemoveWndItem(pChild);
    m_Connections.RemoveItem(pChild);
    delete pChild;
}

// ---- the list window ----

int YInet::CreateWnd(HWND hWndParent, tagCONLISTOPTIONS *pOptions, UINT uId, unsigned long ulStyle, int x, int y,
                     int cx, int cy) {
    if (!IsWindow(hWndParent) || !pOptions) return Recorded(kInvalidParameters);
    if (m_hListWnd && IsWindow(m_hListWnd)) return Recorded(1);
    const DWORD style = DWORD((ulStyle & ~0x00C00000UL) | WS_CHILD);
    InitCommonControls();
    m_uNameMode = pOptions->uNameMode;
    m_hServerIcon = pOptions->hServerIcon ? pOptions->hServerIcon : DefaultIcon(0);
    m_hClientIcon = pOptions->hClientIcon ? pOptions->hClientIcon : DefaultIcon(1);
    if (!m_hImageList) {
        m_hImageList = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 1);
        if (m_hImageList) {
            AddIcon(m_hImageList, m_hServerIcon);
            AddIcon(m_hImageList, m_hClientIcon);
        }
    }
    m_hListWnd = CreateWindowExA(0, "SysTreeView32", nullptr, style, x, y, cx, cy, hWndParent,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(uId)), nullptr, this);
    if (!m_hListWnd) return Recorded(kListWindowFailed);
    if (m_hImageList)
        SendMessageA(m_hListWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImageList));
    PrepareTree();
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        YInet *c = GetItem(i);
        c->m_bShown = 1;
        InsertInWnd(c);
    }
    ExpandWnd(1);
    InvalidateRect(m_hListWnd, nullptr, TRUE);
    return Recorded(m_hServersRoot && m_hClientsRoot ? 1 : kListWindowFailed);
}

void YInet::PrepareTree() {
    auto root = [&](const char *text, int image) {
        TVINSERTSTRUCTA is{};
        is.hParent = TVI_ROOT;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        is.item.pszText = const_cast<char *>(text);
        is.item.iImage = is.item.iSelectedImage = image;
        is.item.state = is.item.stateMask = TVIS_BOLD;
        return reinterpret_cast<HTREEITEM>(SendMessageA(m_hListWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
    };
    m_hServersRoot = root("Servers", 0);
    m_hClientsRoot = root("Clients", 1);
    if (m_hServersRoot) SendMessageA(m_hListWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_hServersRoot));
}

void YInet::InsertInWnd(YInet *c) {
    if (!m_hListWnd) return;
    const bool server = c->m_uType == YINET_SERVER;
    char text[600] = "";
    const char *descr = m_uNameMode & 1 ? c->GetHostName(HOST_NAME_DESCRP) : nullptr;
    const char *address = m_uNameMode & 2 ? c->GetHostName(HOST_NAME_IP) : nullptr;
    if (m_uNameMode == 1 && descr)
        snprintf(text, sizeof text, "%s", descr);
    else if (m_uNameMode == 2 && address)
        snprintf(text, sizeof text, "%s", address);
    else if (m_uNameMode == 3 && descr && address)
        snprintf(text, sizeof text, "%s   %s", descr, address);
    TVINSERTSTRUCTA is{};
    is.hParent = server ? m_hServersRoot : m_hClientsRoot;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    is.item.pszText = text;
    is.item.iImage = is.item.iSelectedImage = server ? 0 : 1;
    is.item.lParam = reinterpret_cast<LPARAM>(c);
    c->m_hTreeItem = reinterpret_cast<HTREEITEM>(SendMessageA(m_hListWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
    InvalidateRect(m_hListWnd, nullptr, TRUE);
}

int YInet::AddWndItem(YInet *c) {
    if (!c || !m_Connections.IsItem(c)) return RecordError(kInvalidParameters), 0;
    if (c->m_bShown) return Recorded(1);
    c->m_bShown = 1;
    InsertInWnd(c);
    return Recorded(1);
}

int YInet::RemoveWndItem(YInet *c) {
    if (!c || !c->m_bShown) return Recorded(1);
    if (m_hListWnd && c->m_hTreeItem)
        SendMessageA(m_hListWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c->m_hTreeItem));
    c->m_hTreeItem = nullptr;
    c->m_bShown = 0;
    return Recorded(1);
}

int YInet::RemoveAllWndItems() {
    if (!m_hListWnd) return Recorded(kNoListWindow);
    SendMessageA(m_hListWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        GetItem(i)->m_bShown = 0;
        GetItem(i)->m_hTreeItem = nullptr;
    }
    PrepareTree();
    return Recorded(m_hServersRoot && m_hClientsRoot ? 1 : kListWindowFailed);
}

int YInet::ExpandWnd(UINT bExpand) {
    if (!m_hListWnd) return Recorded(kNoListWindow);
    const WPARAM how = bExpand ? TVE_EXPAND : TVE_COLLAPSE;
    SendMessageA(m_hListWnd, TVM_EXPAND, how, reinterpret_cast<LPARAM>(m_hServersRoot));
    SendMessageA(m_hListWnd, TVM_EXPAND, how, reinterpret_cast<LPARAM>(m_hClientsRoot));
    return Recorded(1);
}

int YInet::FillWnd(UINT uNameMode) {
    if (!m_hListWnd) return Recorded(kNoListWindow);
    m_uNameMode = uNameMode;
    for (int i = 0; i < m_Connections.GetCount(); ++i) AddWndItem(GetItem(i));
    return Recorded(1);
}

int YInet::DestroyWnd() {
    if (!m_hListWnd) return Recorded(1);
    if (IsWindow(m_hListWnd)) DestroyWindow(m_hListWnd);
    m_hListWnd = nullptr;
    m_hServersRoot = m_hClientsRoot = nullptr;
    for (int i = 0; i < m_Connections.GetCount(); ++i) {
        GetItem(i)->m_bShown = 0;
        GetItem(i)->m_hTreeItem = nullptr;
    }
    if (m_hImageList) ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return Recorded(1);
}

UINT YInet::EnableAutoWnd(UINT bEnable) {
    const UINT old = m_bAutoWnd;
    m_bAutoWnd = bEnable ? 1 : 0;
    return old;
}
UINT YInet::IsAutoWndEnabled() { return m_bAutoWnd; }

int YInet::IsWndItem(YInet *c) { return c && !c->m_bShown ? 1 : 0; }

int YInet::SetImageWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) return Recorded(kInvalidParameters);
    m_hImageWnd = hWnd;
    return Recorded(1);
}

// ---- the callbacks ----

int YInet::OnConnect(YInet *, int nError) { return Recorded(nError); }
int YInet::OnDataReady(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::OnClose(YInet *, int nError) { return Recorded(nError); }
int YInet::OnConnectRequest(YInet *, int nError) { return Recorded(nError); }
int YInet::OnDataSent(YInet *, int nError) { return Recorded(nError); }
int YInet::OnDataSending(YInet *, int nError) { return Recorded(nError); }
int YInet::OnDataStart(YInet *, int nError) { return Recorded(nError); }
int YInet::OnDataReceiving(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::OnMMediaReceived(YInet *, int nError, YMultimedia *) { return Recorded(nError); }
int YInet::OnUser1Received(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::OnUser2Received(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::OnUser3Received(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::OnUser4Received(YInet *, int nError, void *, UINT) { return Recorded(nError); }
int YInet::CommandCallBack(YInet *, int, UINT, int, UINT, tagPARAMETER *, UINT, void *) { return 1; }
int YInet::ResponseCallBack(YInet *, int, UINT, int, int, UINT, tagPARAMETER *, UINT, void *) { return 1; }

int YInet::OnImageReceived(YInet *c, int nError, YBitmapBase *pBitmap) {
    if (!c || !pBitmap || !IsWindow(c->m_hImageWnd)) return Recorded(kInvalidParameters);
    HWND w = c->m_hImageWnd;
    HDC dc = GetDC(w);
    RECT rc{};
    GetClientRect(w, &rc);
    HPALETTE palette = pBitmap->CreatePaintPalette(dc), old = nullptr;
    if (palette) {
        old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    pBitmap->SetDstRect(&rc);
    pBitmap->SetClipDstRect(&rc);
    if (auto *paint = static_cast<YPaint *>(pBitmap->Paint())) {
        paint->SetDC(dc);
        paint->PaintDC(SRCCOPY);
        paint->SetDC(nullptr);
    }
    // the palette stays the bitmap object's, which deletes it
    if (palette) SelectPalette(dc, old, FALSE);
    ReleaseDC(w, dc);
    return Recorded(nError);
}

int YInet::OnSoundReceived(YInet *, int nError, waveFormatData *pFormat, UINT uFormatSize, waveData *pData) {
    if (nError != 1) return Recorded(nError);
    const bool running = m_SoundPlayer.GetFeedSoundHandle() != nullptr;
    if (running && !SameFormat(m_pPlayFormat, m_uPlayCapacity, pFormat, uFormatSize)) m_SoundPlayer.StopFeedSound(0);
    if (!m_SoundPlayer.GetFeedSoundHandle()) {
        if (SameFormat(m_pRefusedFormat, m_uRefusedCapacity, pFormat, uFormatSize)) return Recorded(1);
        if (m_uPlayCapacity != uFormatSize) Release(m_pPlayFormat, m_uPlayCapacity);
        if (!Grow(m_pPlayFormat, m_uPlayCapacity, uFormatSize)) return Recorded(kNoMemory);
        memcpy(m_pPlayFormat, pFormat, uFormatSize);
        if (m_SoundPlayer.StartFeedSound(nullptr, unsigned(YX_CAP_WAVE_MAPPER), m_pPlayFormat, 0,
                                         YX_CAP_FEED_PLAYDATA) != 1) {
            if (m_uRefusedCapacity != uFormatSize) Release(m_pRefusedFormat, m_uRefusedCapacity);
            if (Grow(m_pRefusedFormat, m_uRefusedCapacity, uFormatSize)) memcpy(m_pRefusedFormat, pFormat, uFormatSize);
            Release(m_pPlayFormat, m_uPlayCapacity);
        }
    }
    if (m_SoundPlayer.GetFeedSoundHandle()) m_SoundPlayer.FeedSound(pData);
    return Recorded(nError);
}

// A sound buffer as the library hands it over: the wave format with its
// extra bytes, a wave header, the samples. The extra size and the header's
// lengths come from the peer: each must lie inside the buffer.
int YInet::SoundMessage(YInet *c, int nError, void *pBuffer, uint32_t uSize) {
    if (!pBuffer) return 1;
    auto *base = static_cast<uint8_t *>(pBuffer);
    if (uSize < INET_WAVEFORMAT_SIZE) return Recorded(INET_ERROR_PROTOCOL);
    waveFormatData format;
    memcpy(&format, base, INET_WAVEFORMAT_SIZE);
    const uint64_t formatSize = INET_WAVEFORMAT_SIZE + (format.wFormatTag == 1 ? 0u : uint64_t(format.cbSize));
    if (formatSize + sizeof(waveData) > uSize) return Recorded(INET_ERROR_PROTOCOL);
    waveData header;
    memcpy(&header, base + formatSize, sizeof header);
    const uint64_t start = uint64_t(reinterpret_cast<uintptr_t>(header.lpData)) - reinterpret_cast<uintptr_t>(base);
    const uint64_t used = header.dwBufferLength > header.dwBytesRecorded ? header.dwBufferLength : header.dwBytesRecorded;
    if (reinterpret_cast<uintptr_t>(header.lpData) < reinterpret_cast<uintptr_t>(base) + formatSize + sizeof header ||
        start + used > uSize)
        return Recorded(INET_ERROR_PROTOCOL);
    return OnSoundReceived(c, nError, reinterpret_cast<waveFormatData *>(base), UINT(formatSize), &header);
}

int YInet::Dispatch(YInet *c, int nMessage, int nError, void *pBuffer, uint32_t uSize) {
    switch (nMessage) {
    case IDATA_READY: return OnDataReady(c, nError, pBuffer, uSize);
    case IDATA_RECEIVING: return OnDataReceiving(c, nError, pBuffer, uSize);
    case IUSER1_RECEIVED: return OnUser1Received(c, nError, pBuffer, uSize);
    case IUSER2_RECEIVED: return OnUser2Received(c, nError, pBuffer, uSize);
    case IUSER3_RECEIVED: return OnUser3Received(c, nError, pBuffer, uSize);
    case IUSER4_RECEIVED: return OnUser4Received(c, nError, pBuffer, uSize);
    case IDATA_SENT: return OnDataSent(c, nError);
    case IDATA_SENDING: return OnDataSending(c, nError);
    case IDATA_START: return OnDataStart(c, nError);
    case IIMAGE_RECEIVED: {
        if (!pBuffer) return 1;
        if (uSize < sizeof(struct_YORL_Bitmap)) return Recorded(kInvalidParameters);
        // the image stays the library's: lent to a temporary, taken back
        struct_YORL_Bitmap copy;
        memcpy(&copy, pBuffer, sizeof copy);
        YBitmapBase lent;
        lent.SetHandle(&copy, 0);
        const int r = OnImageReceived(c, nError, &lent);
        lent.SetHandle(nullptr, 0);
        return r;
    }
    case IMMEDIA_RECEIVED: {
        if (!pBuffer) return 1;
        if (uSize < sizeof(tagMEDIAHANDLE)) return Recorded(kInvalidParameters);
        tagMEDIAHANDLE copy;
        memcpy(&copy, pBuffer, sizeof copy);
        YMultimedia lent(&copy);
        const int r = OnMMediaReceived(c, nError, &lent);
        memset(lent.GetHandle(), 0, sizeof(tagMEDIAHANDLE));
        return r;
    }
    case ISOUND_RECEIVED: return SoundMessage(c, nError, pBuffer, uSize);
    default: return 1;
    }
}

int YInet::InetCS(HINET hComputer, int nMessage, int nError, void *pBuffer, uint32_t uSize, void *pUser) {
    auto *self = static_cast<YInet *>(pUser);
    if (!self) return Recorded(0);
    YInet *c = self->Find(hComputer);
    if (nMessage == ICONNECT || nMessage == ICONNECT_REQUEST) {
        const bool request = nMessage == ICONNECT_REQUEST;
        auto *child = new (std::nothrow) YInet(request ? YINET_CLIENT : YINET_SERVER, request ? 0 : hComputer);
        if (!child) return Recorded(kNoMemory);
        const int r = request ? self->OnConnectRequest(child, nError) : self->OnConnect(child, nError);
        if (r == 1)
            self->Keep(child);
        else
            delete child;
        return Recorded(r);
    }
    if (!c) return Recorded(0);
    if (nMessage == ICLOSE) {
        const int r = self->OnClose(c, nError);
        if (self->m_Connections.IsItem(c)) self->Drop(c);
        return Recorded(r);
    }
    return Recorded(self->Dispatch(c, nMessage, nError, pBuffer, uSize));
}

int YInet::CommandCS(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, uint32_t uParams,
                     tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser) {
    auto *self = static_cast<YInet *>(pUser);
    YInet *c = self ? self->Find(hComputer) : nullptr;
    if (!c) return Recorded(0);
    self->CommandCallBack(c, nCommand, uCommandId, nError, uParams, pParams, uExtraSize, pExtra);
    return Recorded(1);
}

int YInet::ResponseCS(HINET hComputer, int nCommand, uint32_t uCommandId, int nError, int nStatus, uint32_t uParams,
                      tagPARAMETER *pParams, uint32_t uExtraSize, void *pExtra, void *pUser) {
    auto *self = static_cast<YInet *>(pUser);
    YInet *c = self ? self->Find(hComputer) : nullptr;
    if (!c) return Recorded(0);
    self->ResponseCallBack(c, nCommand, uCommandId, nError, nStatus, uParams, pParams, uExtraSize, pExtra);
    return Recorded(1);
}

// ---- YInetPacket ----

YInetPacket::YInetPacket(UINT uExtraSize, void *pExtra)
    : m_hPacket(nullptr), m_uExtraSize(uExtraSize), m_pExtra(pExtra), m_uParams(0), m_pParams(nullptr) {}

YInetPacket::YInetPacket() : YInetPacket(0, nullptr) {
    if (_pY_InetCreatePacket) RecordError(_pY_InetCreatePacket(&m_hPacket, 0, nullptr, 0));
}

YInetPacket *YInetPacket::Yorl_CreateYInetPacket() { return new (std::nothrow) YInetPacket; }

YInetPacket::~YInetPacket() { FreeAll(); }

void YInetPacket::FreeAll() {
    if (m_hPacket) RecordError(CallCell(_pY_InetFreePacket, kNetNotLoaded, m_hPacket));
    if (m_pParams) RecordError(CallCell(_pY_InetFreeParameters, kNetNotLoaded, m_pParams, m_uParams));
    m_hPacket = nullptr;
    m_pParams = nullptr;
    m_uParams = 0;
}

HINETPACKET YInetPacket::GetHandle() { return m_hPacket; }
UINT YInetPacket::GetParamCount() { return m_uParams; }
tagPARAMETER *YInetPacket::GetParams() { return m_pParams; }

int YInetPacket::Build(int r, uint32_t uParams, tagPARAMETER *pParams) {
    if (r == 1)
        r = CallCell(_pY_InetCreatePacketFromParams, kNetNotLoaded, &m_hPacket, m_uExtraSize,
                     static_cast<const void *>(m_pExtra), uParams, static_cast<const tagPARAMETER *>(pParams));
    if (r == 1) {
        r = CallCell(_pY_InetCopyParameters, kNetNotLoaded, &m_pParams, uParams,
                     static_cast<const tagPARAMETER *>(pParams));
        m_uParams = r == 1 ? uParams : 0;
    }
    // the list the format text made is not kept: the object holds a copy
    if (pParams && _pY_InetFreeParameters) _pY_InetFreeParameters(pParams, uParams);
    return Recorded(r);
}

int YInetPacket::SetExtraData(UINT uExtraSize, void *pExtra) {
    m_uExtraSize = uExtraSize;
    m_pExtra = pExtra;
    if (!m_hPacket) return Recorded(1);
    int r = CallCell(_pY_InetFreePacket, kNetNotLoaded, m_hPacket);
    m_hPacket = nullptr;
    tagPARAMETER *copy = nullptr;
    if (m_uParams) r = CallCell(_pY_InetCopyParameters, kNetNotLoaded, &copy, m_uParams,
                                static_cast<const tagPARAMETER *>(m_pParams));
    if (r == 1)
        r = CallCell(_pY_InetCreatePacketFromParams, kNetNotLoaded, &m_hPacket, m_uExtraSize,
                     static_cast<const void *>(m_pExtra), m_uParams, static_cast<const tagPARAMETER *>(copy));
    if (copy && _pY_InetFreeParameters) _pY_InetFreeParameters(copy, m_uParams);
    return Recorded(r);
}
