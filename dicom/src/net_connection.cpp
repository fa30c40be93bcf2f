// The connection: a socket driven by notifications to a hidden window, the
// send queue, PDU reassembly and the association PDUs.
#include "dicom_classes.h"
#include "net_classes.h"

#include <yx/yxwinsock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Runs one DICOM association over a socket whose events arrive as messages at a hidden window,
// with the socket, send queue and receive progress kept in that window's extra longs. StartUp must
// succeed before Connect, Listen or Accept will work. Outgoing PDUs are queued by SendFilled and
// written by WriteQueue when a write event is handled; incoming bytes are gathered by ReadEvent
// over as many events as it takes, then Receive updates the association state and calls the
// handlers. A handler may close the connection, so the code tests the window again after calling
// one. Destroying the window is the common teardown: WM_DESTROY closes the socket and frees the
// queue and buffer.
const char kClassName[] = "YORL_NETWORK_CLASS";

using Api = YxWinsockApi;

// Set as the last step of a successful StartUp, so a non-null handle also serves as the
// "initialised" flag that the public calls test before they go through g_api.
HMODULE g_hLibrary = nullptr;
Api g_api;

// Carries the socket in wParam and the event with its error in lParam, the form WSAAsyncSelect
// posts. SendFilled posts the same form by hand.
constexpr UINT kMessage = DICOM_NET_MESSAGE;
// the end of a connection that this side refused, after its last PDU went out
constexpr UINT kEndMessage = DICOM_NET_MESSAGE + 1;

// One queued PDU in a single allocation: the header, then length bytes starting at data. A node
// with sent equal to length may still be linked, because WriteQueue keeps the last node until
// another follows it.
struct QueueNode {
    QueueNode *next;
    uint32_t sent;
    uint32_t length;
    uint8_t data[1];
};

// The receive buffer: its capacity, then the bytes.
struct RecvBuffer {
    // Counts the bytes of data alone; the allocation is larger by the offset of data.
    size_t capacity;
    uint8_t data[1];
};

// Turns a slot number into a byte offset: with 8-byte longs, slot 2 lies at offset 16.
// WindowProc's class must reserve NETLONG_COUNT such slots in cbWndExtra.
LONG_PTR L(HWND h, int i) { return GetWindowLongPtrA(h, i * static_cast<int>(sizeof(LONG_PTR))); }
void SetL(HWND h, int i, LONG_PTR v) { SetWindowLongPtrA(h, i * static_cast<int>(sizeof(LONG_PTR)), v); }

uint16_t Mapped(int wsa) { return YDicomNet::GetError(wsa); }
uint16_t LastError() { return Mapped(g_api.WSAGetLastError_()); }

// Reads big-endian, the byte order of PDU length fields: 00 00 01 00 gives 256.
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Leaves head, tail and byte count at zero together, since SendFilled takes a null tail to mean an
// empty queue.
void FreeQueue(HWND h) {
    auto *n = reinterpret_cast<QueueNode *>(L(h, NETLONG_QUEUE_HEAD));
    while (n) {
        QueueNode *next = n->next;
        free(n);
        n = next;
    }
    SetL(h, NETLONG_QUEUE_HEAD, 0);
    SetL(h, NETLONG_QUEUE_TAIL, 0);
    SetL(h, NETLONG_QUEUED, 0);
}

// IPv4 address (network order) of a dotted text or a host name. No text
// means any local address for our own end and loopback for the peer's, so
// that the machine's own name never decides whether a connection works.
int Resolve(const char *pszAddress, uint32_t *pAddress, bool bLocal) {
    if (!pszAddress || !*pszAddress) {
        static const uint8_t kLoopback[4] = {127, 0, 0, 1}, kAny[4] = {0, 0, 0, 0};
        memcpy(pAddress, bLocal ? kAny : kLoopback, 4);
        return 0;
    }
    // INADDR_NONE says the text is not a dotted address, and it is then looked up as a host name.
    uint32_t a = g_api.inet_addr_(pszAddress);
    if (a != INADDR_NONE) {
        *pAddress = a;
        return 0;
    }
    // This lookup is synchronous, so the calling thread waits for the name service.
    HOSTENT *he = g_api.gethostbyname_(pszAddress);
    if (!he || !he->h_addr_list || !he->h_addr_list[0]) {
        // a failed lookup that left no socket error is still a failure:
        // 0 would send the caller on with no address
        const uint16_t e = he ? 0 : LastError();
        return e ? e : DICOM_ERROR_NET_NO_DATA;
    }
    // Copied at once because the HOSTENT belongs to Winsock and a later lookup on this thread
    // reuses it. The bytes are already in network order.
    memcpy(pAddress, he->h_addr_list[0], 4);
    return 0;
}

// Takes the port in host order and converts it, but expects the address in network order as
// Resolve delivers it.
SOCKADDR_IN Address(uint32_t a, uint16_t port) {
    SOCKADDR_IN s{};
    s.sin_family = AF_INET_WS;
    s.sin_port = g_api.htons_(port);
    s.sin_addr.s_addr_ws = a;
    return s;
}

// The new window's extra longs start at zero. The caller must store the socket and the object in
// them before notifications are switched on, since WindowProc drops events for a window without an
// object.
HWND MakeWindow(YDicomNet *pNet, DWORD style, HWND hParent) {
    char name[32];
    snprintf(name, sizeof name, "%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pNet)));
    return CreateWindowExA(0, kClassName, name, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           hParent, nullptr, YxModuleFromAddress(reinterpret_cast<const void *>(&MakeWindow)),
                           nullptr);
}


} // namespace

// ---- process-wide ----------------------------------------------------------

int YDicomNet::StartUp() {
    // Repeated calls succeed without being counted, so a single ShutDown undoes them all.
    if (g_hLibrary) return 0;
    HMODULE h = LoadLibraryA("WS2_32.DLL");
    if (!h) return DICOM_ERROR_NET_NOT_INITIALISED;
    // Bound into a local first, so that g_api stays untouched if a later step fails. Each failure
    // below undoes the steps that had succeeded, in reverse order.
    Api api;
    if (!YxBindWinsock(h, &api)) {
        FreeLibrary(h);
        return DICOM_ERROR_NET_NOT_INITIALISED;
    }
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &YDicomNet::WindowProc;
    // The system zeroes these bytes for each new window, which gives it an empty queue, no receive
    // buffer and no PDU in progress.
    wc.cbWndExtra = NETLONG_COUNT * static_cast<int>(sizeof(LONG_PTR));
    // The module that holds this code, which need not be the executable. The same handle has to be
    // given when the class is unregistered.
    wc.hInstance = YxModuleFromAddress(reinterpret_cast<const void *>(&MakeWindow));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) {
        FreeLibrary(h);
        return DICOM_ERROR_MEMORY;
    }
    WSADATA data;
    // The low byte is the major version and the high byte the minor one, so 0x0002 asks for
    // Winsock 2.0.
    if (api.WSAStartup_(0x0002, &data) != 0) {
        UnregisterClassA(kClassName, wc.hInstance);
        FreeLibrary(h);
        return DICOM_ERROR_NET_NOT_INITIALISED;
    }
    // WSAStartup can succeed yet settle on another version. Having succeeded, it needs a matching
    // WSACleanup, which the failure path above does not.
    if (data.wVersion != 0x0002) {
        api.WSACleanup_();
        UnregisterClassA(kClassName, wc.hInstance);
        FreeLibrary(h);
        return DICOM_ERROR_NET_VERSION_NOT_SUPPORTED;
    }
    g_api = api;
    g_hLibrary = h;
    return 0;
}

// Connections should be closed beforehand: a window class cannot be unregistered while windows of
// it exist, and a window destroyed afterwards no longer reaches closesocket_ because the library
// handle is null.
void YDicomNet::ShutDown() {
    if (!g_hLibrary) return;
    g_api.WSACleanup_();
    UnregisterClassA(kClassName, YxModuleFromAddress(reinterpret_cast<const void *>(&MakeWindow)));
    FreeLibrary(g_hLibrary);
    g_hLibrary = nullptr;
}

// Translates a Winsock error to this library's code by table, for example WSAECONNREFUSED to 35.
// Zero stays zero, and a value missing from the table becomes DICOM_ERROR_NET_FAILURE, so a real
// error does not turn into success.
uint16_t YDicomNet::GetError(int nWsaError) {
    static const struct {
        int wsa;
        uint16_t code;
    } kTable[] = {
        {WSAEACCES, 30},         {WSAEADDRINUSE, 31},     {WSAEADDRNOTAVAIL, 32},   {WSAEAFNOSUPPORT, 33},
        {WSAECONNABORTED, 34},   {WSAECONNREFUSED, 35},   {WSAECONNRESET, 36},      {WSAEDESTADDRREQ, 37},
        {WSAEFAULT, 38},         {WSAEINPROGRESS, 39},    {WSAEINTR, 40},           {WSAEINVAL, 41},
        {WSAEISCONN, 42},        {WSAEMFILE, 43},         {WSAEMSGSIZE, 44},        {WSAENETDOWN, 45},
        {WSAENETRESET, 46},      {WSAENETUNREACH, 47},    {WSAENOBUFS, 48},         {WSAENOTCONN, 49},
        {WSAENOTSOCK, 50},       {WSAEOPNOTSUPP, 51},     {WSAEPROTONOSUPPORT, 52}, {WSAEPROTOTYPE, 53},
        {WSAESHUTDOWN, 54},      {WSAESOCKTNOSUPPORT, 55}, {WSAETIMEDOUT, 56},      {WSAEWOULDBLOCK, 57},
        {WSAHOST_NOT_FOUND, 58}, {WSANO_DATA, 59},        {WSANO_RECOVERY, 60},     {WSANOTINITIALISED, 61},
        {WSASYSNOTREADY, 62},    {WSATRY_AGAIN, 63},      {WSAVERNOTSUPPORTED, 64},
    };
    // The codes run from 30 to 64 inclusive, which makes 35 entries.
    static_assert(sizeof(kTable) / sizeof(kTable[0]) == 35);
    if (nWsaError == 0) return 0;
    for (const auto &e : kTable)
        if (e.wsa == nWsaError) return e.code;
    return DICOM_ERROR_NET_FAILURE;
}

// ---- the object ----------------------------------------------------------------

YDicomNet::YDicomNet(const char *pszFolder) {
    if (pszFolder) m_Folder = pszFolder;
    InitMessages();
}

YDicomNet::~YDicomNet() {
    // Close comes first because destroying the window calls back into this object from WM_DESTROY,
    // which needs its members intact.
    Close();
    FreeMessages();
}

// Tells whether there is a window with a socket, not whether the peer has answered: it is already
// 1 while a Connect is pending. The value -1 marks a socket that WM_DESTROY has closed.
int YDicomNet::IsActivated() const {
    if (!m_hWnd || !IsWindow(m_hWnd)) return 0;
    return L(m_hWnd, NETLONG_SOCKET) != -1 ? 1 : 0;
}

// Creates and binds the socket, then hands it to a new window. Until that hand-over a failure must
// close the socket by hand; afterwards callers clean up with DestroyWindow alone.
int YDicomNet::CreateSocket(const char *pszHost, uint16_t nPort, uintptr_t *pSocket) {
    uint32_t a;
    // With no host text the socket is bound to any local address.
    int rc = Resolve(pszHost, &a, true);
    if (rc) return rc;
    SOCKET s = g_api.socket_(AF_INET_WS, SOCK_STREAM_WS, 0);
    if (s == INVALID_SOCKET) return LastError();
    SOCKADDR_IN sin = Address(a, nPort);
    if (g_api.bind_(s, reinterpret_cast<SOCKADDR *>(&sin), sizeof sin) != 0) {
        rc = LastError();
        g_api.closesocket_(s);
        return rc;
    }
    HWND h = MakeWindow(this, WS_POPUP, nullptr);
    if (!h) {
        g_api.closesocket_(s);
        return DICOM_ERROR_MEMORY;
    }
    m_hWnd = h;
    SetL(h, NETLONG_SOCKET, static_cast<LONG_PTR>(s));
    // Zero marks a connection that was not accepted by a listener; GetServer, Ended and WM_DESTROY
    // rely on this.
    SetL(h, NETLONG_SERVER, 0);
    SetL(h, NETLONG_OBJECT, reinterpret_cast<LONG_PTR>(this));
    *pSocket = s;
    return 0;
}

// Starts a connection and returns before it is made. A return of 0 means the attempt is under way;
// the outcome comes later through FD_CONNECT as OnConnect.
int YDicomNet::Connect(const char *pszHost, uint16_t nHostPort, const char *pszPeer, uint16_t nPeerPort) {
    if (!g_hLibrary) return DICOM_ERROR_NET_NOT_INITIALISED;
    // A listening object has a window too, so it is refused here as well.
    if (m_hWnd) return DICOM_ERROR_NET_IS_CONNECTED;
    m_bConnected = 0;
    uintptr_t s;
    int rc = CreateSocket(pszHost, nHostPort, &s);
    if (rc) return rc;
    uint32_t peer;
    if ((rc = Resolve(pszPeer, &peer, false))) {
        // Runs WM_DESTROY before returning, which closes the socket and clears m_hWnd, so Connect
        // can be called again on this object.
        DestroyWindow(m_hWnd);
        return rc;
    }
    // Must precede connect_: it makes the socket non-blocking and ensures that the FD_CONNECT
    // event has a window to go to.
    if (g_api.WSAAsyncSelect_(s, m_hWnd, kMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
        // The error is read before DestroyWindow, whose socket calls could overwrite it.
        rc = LastError();
        DestroyWindow(m_hWnd);
        return rc;
    }
    SOCKADDR_IN sin = Address(peer, nPeerPort);
    if (g_api.connect_(s, reinterpret_cast<SOCKADDR *>(&sin), sizeof sin) != 0) {
        int e = g_api.WSAGetLastError_();
        // WSAEWOULDBLOCK is the normal answer of a non-blocking connect and means that it is in
        // progress.
        if (e != WSAEWOULDBLOCK) {
            g_api.WSAAsyncSelect_(s, m_hWnd, 0, 0);
            DestroyWindow(m_hWnd);
            return Mapped(e);
        }
    }
    return 0;
}

int YDicomNet::Listen(const char *pszHost, uint16_t nPort, int nBacklog) {
    if (!g_hLibrary) return DICOM_ERROR_NET_NOT_INITIALISED;
    if (m_hWnd) return DICOM_ERROR_NET_IS_CONNECTED;
    m_bConnected = 0;
    uintptr_t s;
    int rc = CreateSocket(pszHost, nPort, &s);
    if (rc) return rc;
    if (g_api.listen_(s, nBacklog) != 0 ||
        g_api.WSAAsyncSelect_(s, m_hWnd, kMessage, FD_ACCEPT | FD_CONNECT | FD_CLOSE) != 0) {
        rc = LastError();
        DestroyWindow(m_hWnd);
        return rc;
    }
    // For a listener this flag means that it is listening, as it has no peer of its own.
    m_bConnected = 1;
    return 0;
}

// Moves one waiting connection into pClient, an object that must have no window yet. Its window
// becomes a child of the listener's, so destroying the listener also destroys its accepted
// connections, and GetClientCount can find them by walking the children. If none is waiting, the
// non-blocking accept_ fails and the mapped WSAEWOULDBLOCK is returned.
int YDicomNet::Accept(YDicomNet *pClient) {
    if (!g_hLibrary) return DICOM_ERROR_NET_NOT_INITIALISED;
    if (!pClient) return DICOM_ERROR_PARAMETER;
    if (!m_hWnd || pClient->m_hWnd || L(m_hWnd, NETLONG_SOCKET) == -1) return DICOM_ERROR_NET_NOT_CONNECTED;
    SOCKADDR_IN sin;
    int len = sizeof sin;
    SOCKET s = g_api.accept_(static_cast<SOCKET>(L(m_hWnd, NETLONG_SOCKET)), reinterpret_cast<SOCKADDR *>(&sin), &len);
    if (s == INVALID_SOCKET) return LastError();
    HWND h = MakeWindow(pClient, WS_CHILD, m_hWnd);
    if (!h) {
        g_api.closesocket_(s);
        return DICOM_ERROR_MEMORY;
    }
    pClient->m_hWnd = h;
    pClient->m_bConnected = 1;
    pClient->m_bAssociated = 0;
    SetL(h, NETLONG_SERVER, reinterpret_cast<LONG_PTR>(m_hWnd));
    SetL(h, NETLONG_OBJECT, reinterpret_cast<LONG_PTR>(pClient));
    SetL(h, NETLONG_SOCKET, static_cast<LONG_PTR>(s));
    // An accepted socket inherits the listener's window and event selection, so it has to be
    // pointed at its own window. FD_CONNECT is left out because the connection already exists.
    if (g_api.WSAAsyncSelect_(s, h, kMessage, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
        int rc = LastError();
        DestroyWindow(h);
        return rc;
    }
    return 0;
}

// Drops the connection at once: PDUs still queued are freed unsent by WM_DESTROY. Calling it
// again, or with no connection, just clears the flags.
int YDicomNet::Close() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        if (IsWindow(h)) DestroyWindow(h);
        m_hWnd = nullptr;
    }
    m_bConnected = 0;
    m_bAssociated = 0;
    return 0;
}

// Counts whole PDUs that are not finished: of a 10000-byte PDU with 4000 bytes sent, all 10000
// still count, because WriteQueue subtracts the length on completion.
uint32_t YDicomNet::GetQueueSend() const {
    if (!m_hWnd || !IsWindow(m_hWnd)) return 0;
    return static_cast<uint32_t>(L(m_hWnd, NETLONG_QUEUED));
}

// Gives null for a connection that was not accepted, and also once the listener's window is gone.
YDicomNet *YDicomNet::GetServer() const {
    if (!m_hWnd) return nullptr;
    HWND server = reinterpret_cast<HWND>(L(m_hWnd, NETLONG_SERVER));
    if (!server || !IsWindow(server)) return nullptr;
    return reinterpret_cast<YDicomNet *>(L(server, NETLONG_OBJECT));
}

namespace {
// Serves both counting and searching. The default want lies beyond any real count, so the walk
// then runs to the end.
struct ChildWalk {
    uint32_t count = 0;
    uint32_t want = UINT32_MAX;
    YDicomNet *found = nullptr;
    HWND parent = nullptr;
};
// EnumChildWindows also visits children of children, so others than direct ones are passed over.
// With want 1, the first child raises count to 1, the second matches and FALSE stops the walk.
BOOL CountChild(HWND h, LPARAM p) {
    auto *w = reinterpret_cast<ChildWalk *>(p);
    if (GetParent(h) != w->parent) return TRUE;
    if (w->count == w->want) {
        w->found = reinterpret_cast<YDicomNet *>(L(h, NETLONG_OBJECT));
        return FALSE;
    }
    ++w->count;
    return TRUE;
}
} // namespace

uint32_t YDicomNet::GetClientCount() const {
    if (!m_hWnd) return 0;
    ChildWalk w;
    w.parent = m_hWnd;
    EnumChildWindows(m_hWnd, &CountChild, reinterpret_cast<LPARAM>(&w));
    return w.count;
}

// The index is a position in the present enumeration and can shift when connections come or go. An
// index past the end gives null.
YDicomNet *YDicomNet::GetClient(uint32_t nIndex) const {
    if (!m_hWnd) return nullptr;
    ChildWalk w;
    w.want = nIndex;
    w.parent = m_hWnd;
    EnumChildWindows(m_hWnd, &CountChild, reinterpret_cast<LPARAM>(&w));
    return w.found;
}

int YDicomNet::GetInfo(char *pszAddress, uint16_t *pnPort, bool bPeer) const {
    if (!g_hLibrary) return DICOM_ERROR_NET_NOT_INITIALISED;
    if (!m_hWnd || !IsWindow(m_hWnd) || L(m_hWnd, NETLONG_SOCKET) == -1) return DICOM_ERROR_NET_NOT_CONNECTED;
    SOCKET s = static_cast<SOCKET>(L(m_hWnd, NETLONG_SOCKET));
    SOCKADDR_IN sin;
    int len = sizeof sin;
    int rc = bPeer ? g_api.getpeername_(s, reinterpret_cast<SOCKADDR *>(&sin), &len)
                   : g_api.getsockname_(s, reinterpret_cast<SOCKADDR *>(&sin), &len);
    if (rc != 0) return LastError();
    if (pszAddress) {
        // The text lies in a buffer owned by Winsock that its next call may overwrite, hence the
        // copy.
        const char *t = g_api.inet_ntoa_(sin.sin_addr);
        snprintf(pszAddress, 16, "%s", t ? t : "");
    }
    if (pnPort) *pnPort = g_api.ntohs_(sin.sin_port);
    return 0;
}

// ---- sending -----------------------------------------------------------------

int YDicomNet::Send(const uint8_t *pData, uint32_t nLength) {
    if (!pData) return DICOM_ERROR_PARAMETER;
    // Adapts plain bytes to the fill callback, so Send shares the queueing path of SendFilled. The
    // copy is made before Send returns, and the caller may then reuse its buffer.
    struct Copy {
        static bool Fill(uint8_t *pTo, void *pUser) {
            auto *c = static_cast<Copy *>(pUser);
            memcpy(pTo, c->p, c->n);
            return true;
        }
        const uint8_t *p;
        uint32_t n;
    } copy{pData, nLength};
    return SendFilled(nLength, Copy::Fill, &copy);
}

// Queues one PDU whose bytes the callback writes straight into the node, without an intermediate
// buffer. The callback must fill nLength bytes. A return of 0 means queued, not sent; OnSend
// reports the rest.
int YDicomNet::SendFilled(uint32_t nLength, bool (*pfnFill)(uint8_t *, void *), void *pUser) {
    if (!g_hLibrary) return DICOM_ERROR_NET_NOT_INITIALISED;
    if (!nLength) return DICOM_ERROR_PARAMETER;
    if (!IsActivated()) return DICOM_ERROR_NET_NOT_CONNECTED;
    auto *n = static_cast<QueueNode *>(malloc(offsetof(QueueNode, data) + nLength));
    if (!n) return DICOM_ERROR_MEMORY;
    n->next = nullptr;
    n->sent = 0;
    n->length = nLength;
    // Filled before it is linked, so a failing callback leaves the queue as it was.
    if (!pfnFill(n->data, pUser)) {
        free(n);
        return DICOM_ERROR_READ;
    }
    // A null tail means that nothing was ever queued here, and the node becomes the head as well.
    // Otherwise the tail is a live node, possibly one already sent.
    auto *tail = reinterpret_cast<QueueNode *>(L(m_hWnd, NETLONG_QUEUE_TAIL));
    if (tail)
        tail->next = n;
    else
        SetL(m_hWnd, NETLONG_QUEUE_HEAD, reinterpret_cast<LONG_PTR>(n));
    SetL(m_hWnd, NETLONG_QUEUE_TAIL, reinterpret_cast<LONG_PTR>(n));
    SetL(m_hWnd, NETLONG_QUEUED, L(m_hWnd, NETLONG_QUEUED) + nLength);
    // one posted write event walks everything queued before it runs
    if (!m_bWritePosted) {
        m_bWritePosted = 1;
        // Winsock raises FD_WRITE by itself after connecting or after a send that would have
        // blocked, not for newly queued data, so the event is posted here. The socket in wParam
        // lets it pass WindowProc's check.
        PostMessageA(m_hWnd, kMessage, static_cast<WPARAM>(L(m_hWnd, NETLONG_SOCKET)),
                     WSAMAKESELECTREPLY(FD_WRITE, 0));
    }
    return 0;
}

// Builds a ten-byte PDU: type, a zero, the length 4 in four bytes, then the body. The parameters
// are named by their offset, which is where Receive reads them back. An abort with source 2 and
// reason 1 ends in 00 00 02 01.
int YDicomNet::SendFixed(uint8_t nType, uint8_t b7, uint8_t b8, uint8_t b9) {
    uint8_t pdu[10] = {nType, 0, 0, 0, 0, 4, 0, b7, b8, b9};
    return Send(pdu, sizeof pdu);
}

int YDicomNet::SendAssociateRequest(YDicomAssociate *pAssociate) {
    if (!pAssociate) return DICOM_ERROR_PARAMETER;
    pAssociate->SetRequest(1);
    uint32_t n = 0;
    // With no buffer, GetBinary is used just to learn the size; the second call writes the bytes.
    pAssociate->GetBinary(nullptr, &n);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[n]);
    if (!buf) return DICOM_ERROR_MEMORY;
    int rc = pAssociate->GetBinary(buf.get(), &n);
    if (rc) return rc;
    // Parsing the bytes gives this object its own copy of what was asked. ReceiveLimit takes the
    // announced maximum from it, and CompleteAccept its contexts.
    if ((rc = m_RequestAssociate.SetBinary(buf.get(), n))) return rc;
    m_AcceptAssociate.Reset(0);
    if ((rc = Send(buf.get(), n))) return rc;
    // The association begins when the peer's accept arrives. From here on m_bRequester makes
    // Receive refuse an association request from the peer.
    m_bAssociated = 0;
    m_bRequester = 1;
    return 0;
}

// The accept's contexts get the request's abstract syntaxes and titles, so
// the accept association reads as a whole.
static void CompleteAccept(YDicomAssociate &accept, const YDicomAssociate &request) {
    // Contexts are paired by their identifier. One whose identifier the request does not know is
    // left unchanged.
    for (auto &c : accept.m_Contexts)
        if (const char *a = request.GetAbstract(c->nId)) snprintf(c->szAbstract, sizeof c->szAbstract, "%s", a);
}

// Needs the peer's request in m_RequestAssociate already, because contexts and titles are
// completed from it. That completion touches the stored accept alone; the bytes to send were built
// before.
int YDicomNet::SendAssociateAccept(YDicomAssociate *pAssociate) {
    if (!pAssociate) return DICOM_ERROR_PARAMETER;
    pAssociate->SetRequest(0);
    uint32_t n = 0;
    pAssociate->GetBinary(nullptr, &n);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[n]);
    if (!buf) return DICOM_ERROR_MEMORY;
    int rc = pAssociate->GetBinary(buf.get(), &n);
    if (rc) return rc;
    if ((rc = m_AcceptAssociate.SetBinary(buf.get(), n))) return rc;
    CompleteAccept(m_AcceptAssociate, m_RequestAssociate);
    m_AcceptAssociate.SetCalled(m_RequestAssociate.GetCalled());
    m_AcceptAssociate.SetCalling(m_RequestAssociate.GetCalling());
    if ((rc = Send(buf.get(), n))) return rc;
    m_bAssociated = 1;
    return 0;
}

// The flag drops even if the PDU cannot be queued. The connection itself stays open; EndByUs is
// what also schedules its end.
int YDicomNet::SendAssociateReject(uint8_t nResult, uint8_t nSource, uint8_t nReason) {
    m_bAssociated = 0;
    return SendFixed(PDU_ASSOCIATE_REJECT, nResult, nSource, nReason);
}

// The association counts as over from the request on, without waiting for the peer's response.
int YDicomNet::SendReleaseRequest() {
    m_bAssociated = 0;
    m_AcceptAssociate.Reset(0);
    return SendFixed(PDU_RELEASE_REQUEST, 0, 0, 0);
}

int YDicomNet::SendReleaseResponse() {
    m_bAssociated = 0;
    m_AcceptAssociate.Reset(0);
    return SendFixed(PDU_RELEASE_RESPONSE, 0, 0, 0);
}

// Byte 7 is reserved in an abort and sent as zero; source and reason follow it.
int YDicomNet::SendAbort(uint8_t nSource, uint8_t nReason) {
    m_bAssociated = 0;
    m_AcceptAssociate.Reset(0);
    return SendFixed(PDU_ABORT, 0, nSource, nReason);
}

// ---- the window procedure ---------------------------------------------------

namespace {

// One walk of the send queue; false when the window went away in a handler.
bool WriteQueue(HWND h, YDicomNet *net) {
    SOCKET s = static_cast<SOCKET>(L(h, NETLONG_SOCKET));
    auto *n = reinterpret_cast<QueueNode *>(L(h, NETLONG_QUEUE_HEAD));
    while (n) {
        // The head may be a node that an earlier walk finished but kept. It must not be reported
        // to OnSend or subtracted from the count a second time.
        bool wasDone = n->sent == n->length;
        int last = 0;
        while (n->sent < n->length) {
            int r = g_api.send_(s, reinterpret_cast<const char *>(n->data + n->sent),
                                static_cast<int>(n->length - n->sent), 0);
            // Progress is kept in n->sent, so a later FD_WRITE resumes at the first unsent byte. A
            // full socket buffer is no error and is not reported; another error is, and the node
            // stays queued.
            if (r == SOCKET_ERROR) {
                int e = g_api.WSAGetLastError_();
                if (e != WSAEWOULDBLOCK && net) net->OnSend(Mapped(e), 0, 0);
                return IsWindow(h);
            }
            n->sent += static_cast<uint32_t>(r);
            // OnSend receives the size of the final send_ call, not of the PDU: 10000 bytes that
            // went out as 8192 and 1808 are reported as 1808.
            last = r;
        }
        if (!wasDone) {
            // Subtracted before the handler runs, so that GetQueueSend called from OnSend no
            // longer includes this PDU.
            SetL(h, NETLONG_QUEUED, L(h, NETLONG_QUEUED) - n->length);
            if (net) net->OnSend(0, n->data[0], static_cast<uint32_t>(last));
            if (!IsWindow(h)) return false;
            // The handler may have changed the queue, so the head is read afresh instead of
            // trusting the old pointer.
            n = reinterpret_cast<QueueNode *>(L(h, NETLONG_QUEUE_HEAD));
            if (!n) return true;
            if (n->sent < n->length) continue;
        }
        // The last node stays linked although it is sent, which keeps the tail pointer valid for
        // SendFilled. If OnSend has just queued another PDU, next is set and this same walk goes
        // on to it.
        if (!n->next) return true;
        SetL(h, NETLONG_QUEUE_HEAD, reinterpret_cast<LONG_PTR>(n->next));
        QueueNode *next = n->next;
        free(n);
        n = next;
    }
    return true;
}

// Reads what waits of the current PDU; at most one PDU per event.
void ReadEvent(HWND h, YDicomNet *net) {
    SOCKET s = static_cast<SOCKET>(L(h, NETLONG_SOCKET));
    auto *buf = reinterpret_cast<RecvBuffer *>(L(h, NETLONG_BUFFER));
    uint64_t received = static_cast<uint64_t>(L(h, NETLONG_RECEIVED));
    uint64_t total = static_cast<uint64_t>(L(h, NETLONG_TOTAL));
    // Zero means that no PDU has begun, so the six header bytes are wanted first.
    if (total == 0) total = 6;
    if (!buf) {
        buf = static_cast<RecvBuffer *>(malloc(offsetof(RecvBuffer, data) + 64));
        if (!buf) {
            net->OnReceive(DICOM_ERROR_MEMORY, 0, nullptr, 0);
            return;
        }
        buf->capacity = 64;
        SetL(h, NETLONG_BUFFER, reinterpret_cast<LONG_PTR>(buf));
    }
    // a read that finds nothing (the bytes were taken, or the end came) waits
    // for the next event; the socket does not block
    if (received < 6) {
        // Asks for just the missing header bytes: with 4 received it asks for 2. The length is not
        // known yet, and reading more could take bytes of the following PDU.
        int r = g_api.recv_(s, reinterpret_cast<char *>(buf->data + received), static_cast<int>(6 - received), 0);
        if (r == SOCKET_ERROR) {
            int e = g_api.WSAGetLastError_();
            if (e != WSAEWOULDBLOCK) net->OnReceive(Mapped(e), 0, nullptr, 0);
            return;
        }
        if (r == 0) return;
        received += static_cast<uint32_t>(r);
        SetL(h, NETLONG_RECEIVED, static_cast<LONG_PTR>(received));
        SetL(h, NETLONG_TOTAL, 6);
        if (received < 6) return;
        // The length field leaves out the header, so a field of 4 makes a total of 10. The sum is
        // 64 bits wide because a field near the 32-bit maximum would wrap around.
        total = uint64_t(Get32(buf->data + 2)) + 6;
        uint8_t type = buf->data[0];
        uint32_t limit = net->ReceiveLimit(type);
        bool fixed = type == PDU_ASSOCIATE_REJECT || type == PDU_RELEASE_REQUEST ||
                     type == PDU_RELEASE_RESPONSE || type == PDU_ABORT;
        const bool known = type >= PDU_ASSOCIATE_REQUEST && type <= PDU_ABORT;
        if (!known || total - 6 > limit || (fixed && total - 6 != limit)) {
            // a type or a length this side never agreed to: refuse before
            // sizing anything by it
            uint8_t head[6];
            // Copied to the stack because a handler that closes the connection frees buf through
            // WM_DESTROY.
            memcpy(head, buf->data, 6);
            SetL(h, NETLONG_RECEIVED, 0);
            SetL(h, NETLONG_TOTAL, 0);
            const uint16_t status = known ? DICOM_ERROR_PDU_LENGTH : DICOM_ERROR_PDU_TYPE;
            net->OnReceive(status, type, head, 6);
            // EndByUs goes through net, so it is called only if the handler left the window alive.
            if (!IsWindow(h)) return;
            net->EndByUs(status, PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER,
                         known ? PDU_ABORT_REASON_INVALID_PARAM : PDU_ABORT_REASON_UNRECOGNIZED);
            return;
        }
        SetL(h, NETLONG_TOTAL, static_cast<LONG_PTR>(total));
    }
    // A PDU with an empty body is whole after its header and skips this read.
    if (received < total) {
        if (buf->capacity < total) {
            // grown with what has arrived, never far ahead of it: twice its
            // size or 64 KB past what came, the PDU at most
            size_t cap = std::max<size_t>(buf->capacity * 2, static_cast<size_t>(received) + 65536);
            // For a total of 1000006 with 6 received, the first growth from 64 takes the larger of
            // 128 and 65542, which is 65542. For a total of 106 the same step is cut down to 106.
            cap = std::min<size_t>(cap, static_cast<size_t>(total));
            // Kept in a separate pointer, since a failed realloc leaves the old block valid and
            // still owned by the window.
            auto *nb = static_cast<RecvBuffer *>(realloc(buf, offsetof(RecvBuffer, data) + cap));
            if (!nb) {
                net->OnReceive(DICOM_ERROR_MEMORY, 0, nullptr, 0);
                return;
            }
            nb->capacity = cap;
            buf = nb;
            // realloc may have moved the block, and WM_DESTROY frees whatever this slot holds.
            SetL(h, NETLONG_BUFFER, reinterpret_cast<LONG_PTR>(buf));
        }
        // Stops at the end of this PDU, so the next header stays in the socket. Winsock posts
        // another FD_READ for data left after a recv, which is why one PDU per event is enough.
        const uint64_t want = std::min<uint64_t>(total, buf->capacity) - received;
        int r = g_api.recv_(s, reinterpret_cast<char *>(buf->data + received), static_cast<int>(want), 0);
        if (r == SOCKET_ERROR) {
            int e = g_api.WSAGetLastError_();
            if (e != WSAEWOULDBLOCK) net->OnReceive(Mapped(e), 0, nullptr, 0);
            return;
        }
        received += static_cast<uint32_t>(r);
        SetL(h, NETLONG_RECEIVED, static_cast<LONG_PTR>(received));
    }
    if (received < total) return;
    // The PDU is whole: the buffer leaves the window while the handlers run,
    // so a handler that closes the connection cannot free it under them.
    SetL(h, NETLONG_RECEIVED, 0);
    SetL(h, NETLONG_TOTAL, 0);
    SetL(h, NETLONG_BUFFER, 0);
    net->Receive(0, buf->data[0], buf->data, static_cast<uint32_t>(total));
    // The buffer goes back for the next PDU unless the window is gone or a read nested in a
    // handler has stored another one; in those cases it is freed here.
    if (IsWindow(h) && !L(h, NETLONG_BUFFER))
        SetL(h, NETLONG_BUFFER, reinterpret_cast<LONG_PTR>(buf));
    else
        free(buf);
}

} // namespace

namespace {

// The end of a connection, the peer's or ours: the owner hears it (a server
// about the accepted connection that ended), then the window goes.
void Ended(HWND hWnd, YDicomNet *net, SOCKET s, uint16_t status) {
    // A connection with no listener reports its end to itself.
    HWND server = reinterpret_cast<HWND>(L(hWnd, NETLONG_SERVER));
    YDicomNet *owner = server && IsWindow(server) ? reinterpret_cast<YDicomNet *>(L(server, NETLONG_OBJECT)) : net;
    // the accepted connection is the one that ended; its server keeps listening
    net->m_bConnected = 0;
    if (owner) owner->OnClose(status, net);
    // From here on just the window and the socket are used, not net, because the handler may have
    // closed the connection already.
    if (IsWindow(hWnd)) {
        g_api.WSAAsyncSelect_(s, hWnd, 0, 0);
        DestroyWindow(hWnd);
    }
}

} // namespace

// Ends the connection in two steps, so that the peer still gets an answer: a reject or an abort is
// queued, then the end message is posted. m_bClosing makes a second call do nothing and makes
// WindowProc ignore further input. nResult matters for a reject alone.
void YDicomNet::EndByUs(uint16_t nStatus, uint8_t nType, uint8_t nResult, uint8_t nSource, uint8_t nReason) {
    if (!m_hWnd || m_bClosing) return;
    m_bClosing = 1;
    if (nType == PDU_ASSOCIATE_REJECT)
        SendAssociateReject(nResult, nSource, nReason);
    else
        SendAbort(nSource, nReason);
    // Posted messages keep their order, so this one is handled after the write event for the
    // answer. Posting also keeps the window alive until the caller has returned. A zero status
    // becomes 1, so that OnClose does not see an error-free end.
    PostMessageA(m_hWnd, kEndMessage, static_cast<WPARAM>(L(m_hWnd, NETLONG_SOCKET)), nStatus ? nStatus : 1);
}

// Gives the largest body, header excluded, that ReadEvent accepts for a type. For the four types
// with a limit of 4 it demands exactly that length.
uint32_t YDicomNet::ReceiveLimit(uint8_t nType) const {
    switch (nType) {
    case PDU_ASSOCIATE_REJECT:
    case PDU_RELEASE_REQUEST:
    case PDU_RELEASE_RESPONSE:
    case PDU_ABORT: return 4;
    case PDU_DATA_TRANSFER: {
        // What counts is the maximum this side announced: in its request if it asked, in its
        // accept if it answered.
        const YDicomAssociate &mine = m_bRequester ? m_RequestAssociate : m_AcceptAssociate;
        // A maximum of zero means "no limit" in DICOM; the built-in kNetDataLimit then applies, as
        // it does when none was announced.
        if (mine.IsMaxLength() && mine.GetMaxLength() != 0) return mine.GetMaxLength();
        return kNetDataLimit;
    }
    default: return kNetAssociateLimit;
    }
}

LRESULT YDicomNet::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Reached however the window goes: through Close, a failed call, Ended, or the destruction of
    // the listener's window.
    if (uMsg == WM_DESTROY) {
        if (auto *net = reinterpret_cast<YDicomNet *>(L(hWnd, NETLONG_OBJECT))) {
            if (net->m_hWnd == hWnd) net->m_hWnd = nullptr;
            net->m_bWritePosted = 0;
            net->m_bAssociated = 0;
            // An accepted connection keeps its flag here; Ended and Close clear it themselves.
            if (!L(hWnd, NETLONG_SERVER)) net->m_bConnected = 0;
            // Nothing below uses the object any more, and the cleared slot makes WindowProc drop
            // any later message for it.
            net->Gone();
        }
        SetL(hWnd, NETLONG_OBJECT, 0);
        LONG_PTR s = L(hWnd, NETLONG_SOCKET);
        // After ShutDown the functions in g_api may no longer be called, since their library has
        // been released.
        if (s != -1 && g_hLibrary) {
            g_api.WSAAsyncSelect_(static_cast<SOCKET>(s), hWnd, 0, 0);
            g_api.closesocket_(static_cast<SOCKET>(s));
        }
        SetL(hWnd, NETLONG_SOCKET, -1);
        // While Receive runs its handlers this slot is empty, so the PDU they are reading is not
        // freed here.
        free(reinterpret_cast<RecvBuffer *>(L(hWnd, NETLONG_BUFFER)));
        SetL(hWnd, NETLONG_BUFFER, 0);
        FreeQueue(hWnd);
        return 0;
    }
    if (uMsg != kMessage && uMsg != kEndMessage) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    auto *net = reinterpret_cast<YDicomNet *>(L(hWnd, NETLONG_OBJECT));
    LONG_PTR s = L(hWnd, NETLONG_SOCKET);
    // Drops messages that were posted for a socket this window no longer has.
    if (!net || s == -1 || static_cast<WPARAM>(s) != wParam) return 0;
    if (uMsg == kEndMessage) {
        // what is still queued (our answer) gets its last chance to go out
        if (!WriteQueue(hWnd, nullptr)) return 0;
        Ended(hWnd, net, static_cast<SOCKET>(s), static_cast<uint16_t>(lParam));
        return 0;
    }
    uint16_t status = Mapped(WSAGETSELECTERROR(lParam));
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_WRITE:
        // Cleared before the walk, so that a Send made from an OnSend handler can post a new
        // event.
        net->m_bWritePosted = 0;
        if (status)
            net->OnSend(status, 0, 0);
        else
            WriteQueue(hWnd, net);
        break;
    case FD_READ:
        // After EndByUs the remaining input is left unread; the end message is already on its way.
        if (net->m_bClosing)
            break;
        else if (status)
            net->OnReceive(status, 0, nullptr, 0);
        else
            ReadEvent(hWnd, net);
        break;
    case FD_ACCEPT: net->OnAccept(status); break;
    case FD_CONNECT:
        // Set before the handler, which can then find the connection established and send.
        if (!status) net->m_bConnected = 1;
        net->OnConnect(status);
        // The handler hears of the failure first and may have closed the window itself. Otherwise
        // it is destroyed here, so the object can try again.
        if (status && IsWindow(hWnd)) {
            g_api.WSAAsyncSelect_(static_cast<SOCKET>(s), hWnd, 0, 0);
            DestroyWindow(hWnd);
        }
        break;
    case FD_CLOSE: Ended(hWnd, net, static_cast<SOCKET>(s), status); break;
    default: break;
    }
    return 0;
}

// ---- dispatching a whole PDU ---------------------------------------------------

namespace {

// How this side answers an A-ASSOCIATE-RQ it cannot take (status 0: it can).
struct Verdict {
    uint16_t status = 0;
    uint8_t type = 0, result = 0, source = 0, reason = 0;
};

// Accepts 1 to 64 digits and dots, with no dot at either end and no two in a row: "1.2..3" fails
// at its second dot. Looking at s[i + 1] stays within the text because of the terminator. Leading
// zeros in a component are not checked.
bool IsUid(const char *s) {
    size_t n = strlen(s);
    if (n == 0 || n > 64 || s[0] == '.' || s[n - 1] == '.') return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] == '.' && s[i + 1] != '.'))) return false;
    return true;
}

// What the reading of the request cannot tell: the items it must carry
// (exactly one application context, at least one presentation context with
// one abstract syntax, transfer syntaxes, an odd identifier, and UIDs that fit),
// a version we speak and the DICOM application context. The titles are the
// application's to judge.
Verdict CheckRequest(const YDicomAssociate &rq, const uint8_t *p, uint32_t n) {
    const Verdict abort{DICOM_ERROR_FORMAT, PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_INVALID_PARAM};
    int applications = 0, contexts = 0, users = 0;
    // The items begin after the 6-byte header and 68 bytes of fixed fields. Receive comes here
    // only after SetBinary has accepted these same bytes.
    for (uint32_t at = 74; at + 4 <= n;) {
        const uint8_t type = p[at];
        // Two bytes, big-endian, counting the item without its 4-byte head. An item at 74 with
        // length bytes 00 15 holds 21 bytes, and the next one begins at 99.
        const uint32_t len = uint32_t(p[at + 2]) << 8 | p[at + 3];
        const uint8_t *body = p + at + 4;
        if (type == 0x10) {
            ++applications;
            if (len == 0) return abort;
        } else if (type == 0x20) {
            ++contexts;
            int abstracts = 0, transfers = 0;
            // The first byte is the context identifier, which DICOM requires to be odd.
            if (!(body[0] & 1)) return abort;
            // The sub-items follow the identifier and three further bytes.
            for (uint32_t s = 4; s + 4 <= len;) {
                const uint32_t sl = uint32_t(body[s + 2]) << 8 | body[s + 3];
                if (sl == 0 || sl > 64) return abort;
                abstracts += body[s] == 0x30;
                transfers += body[s] == 0x40;
                s += 4 + sl;
            }
            if (abstracts != 1 || transfers == 0) return abort;
        } else if (type == 0x50) {
            ++users;
        } else if (type == 0x21) {
            return abort; // an accept's item in a request
        }
        at += 4 + len;
    }
    // User information may be absent but not repeated. Item types not named above are passed over
    // without effect.
    if (applications != 1 || contexts == 0 || users > 1) return abort;
    // The walk above checked lengths; this pass checks the characters of the parsed UIDs.
    for (const auto &c : rq.m_Contexts) {
        if (!IsUid(c->szAbstract)) return abort;
        for (const std::string &t : c->transfers)
            if (!IsUid(t.c_str())) return abort;
    }
    // The version is a bit field in which bit 0 stands for version 1: a value of 3 is accepted, 2
    // is rejected. Malformed requests were aborted before this, so a reject goes out for
    // well-formed ones.
    if (!(rq.GetVersion() & 1))
        return Verdict{DICOM_ERROR_FORMAT, PDU_ASSOCIATE_REJECT, PDU_REJECT_RESULT_PERMANENT,
                       PDU_REJECT_SOURCE_PROVIDER1, PDU_REJECT_REASON_VERSION};
    if (strcmp(rq.GetApplication(), "1.2.840.10008.3.1.1.1") != 0)
        return Verdict{DICOM_ERROR_FORMAT, PDU_ASSOCIATE_REJECT, PDU_REJECT_RESULT_PERMANENT, PDU_REJECT_SOURCE_USER,
                       PDU_REJECT_REASON_APPLICATION};
    return Verdict{};
}

} // namespace

// Handles one whole PDU: in most cases the state changes first, then OnReceive gets the raw bytes,
// then the handler for its type runs. m_hWnd is read again after OnReceive, so that handler may
// close the connection but must not delete the object.
void YDicomNet::Receive(uint16_t nStatus, uint8_t nType, const uint8_t *pData, uint32_t nLength) {
    if (nStatus) {
        OnReceive(nStatus, nType, pData, nLength);
        return;
    }
    switch (nType) {
    case PDU_ASSOCIATE_REQUEST: {
        // a request to the side that asked, or a second one: unexpected
        if (m_bRequester || m_bRequestSeen) {
            OnReceive(DICOM_ERROR_PDU_TYPE, nType, pData, nLength);
            if (m_hWnd)
                EndByUs(DICOM_ERROR_PDU_TYPE, PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER, PDU_ABORT_REASON_UNEXPECTED);
            return;
        }
        // Not cleared in this method, so a second request on the same connection takes the branch
        // above.
        m_bRequestSeen = 1;
        m_bAssociated = 0;
        m_bRequester = 0;
        int rc = m_RequestAssociate.SetBinary(pData, nLength);
        Verdict v;
        if (rc)
            v = Verdict{static_cast<uint16_t>(rc), PDU_ABORT, 0, PDU_ABORT_SOURCE_PROVIDER,
                        rc == DICOM_ERROR_PDU_TYPE ? uint8_t(PDU_ABORT_REASON_UNRECOGNIZED_PARAM)
                                                   : uint8_t(PDU_ABORT_REASON_INVALID_PARAM)};
        else
            v = CheckRequest(m_RequestAssociate, pData, nLength);
        if (v.status) {
            // The application sees the refused request before the answer is queued, and may close
            // the connection itself, in which case no answer is sent.
            OnReceive(v.status, nType, pData, nLength);
            if (m_hWnd) EndByUs(v.status, v.type, v.result, v.source, v.reason);
            return;
        }
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        // No accept or reject is sent from here for a valid request; answering is left to the
        // application.
        OnReceiveAssociateRequest(&m_RequestAssociate);
        break;
    }
    case PDU_ASSOCIATE_ACCEPT: {
        m_bAssociated = 1;
        int rc = m_AcceptAssociate.SetBinary(pData, nLength);
        if (rc) {
            OnReceive(static_cast<uint16_t>(rc), nType, pData, nLength);
            return;
        }
        CompleteAccept(m_AcceptAssociate, m_RequestAssociate);
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        OnReceiveAssociateAccept(&m_AcceptAssociate);
        m_AcceptAssociate.SetCalled(m_RequestAssociate.GetCalled());
        m_AcceptAssociate.SetCalling(m_RequestAssociate.GetCalling());
        break;
    }
    case PDU_ASSOCIATE_REJECT:
        m_bAssociated = 0;
        m_AcceptAssociate.Reset(0);
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        // ReadEvent lets a reject through only with a body of 4 bytes, so offsets 7 to 9 exist.
        OnReceiveAssociateReject(pData[7], pData[8], pData[9]);
        break;
    case PDU_DATA_TRANSFER:
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        ReceiveData(pData, nLength);
        break;
    case PDU_RELEASE_REQUEST:
    case PDU_RELEASE_RESPONSE:
        m_bAssociated = 0;
        // The stored accept is emptied before the handlers run, so they can no longer read the
        // negotiated contexts from it. A release request is not answered here either.
        m_AcceptAssociate.Reset(0);
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        if (nType == PDU_RELEASE_REQUEST)
            OnReceiveReleaseRequest();
        else
            OnReceiveReleaseResponse();
        break;
    case PDU_ABORT:
        m_bAssociated = 0;
        m_AcceptAssociate.Reset(0);
        OnReceive(0, nType, pData, nLength);
        if (!m_hWnd) return;
        // Byte 7 is reserved in an abort, so source and reason are read from 8 and 9, where
        // SendAbort also puts them.
        OnReceiveAbort(pData[8], pData[9]);
        break;
    default: break;
    }
}
