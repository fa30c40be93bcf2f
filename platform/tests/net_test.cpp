// Sockets behind LoadLibraryA("WS2_32.DLL"), their notifications through
// the message loop, and the window extras the network layer keeps.
#include <gtest/gtest.h>

#include <yx/yxplatform.h>
#include <yx/yxwinsock.h>

#include "yxplat_testing.h"

#include <thread>
#include <vector>

namespace {

// Fetches socket functions by name from WS2_32.DLL, uses them over loopback connections and checks
// return values, error codes and window notifications. A window procedure appends every WM_USER +
// 6 message to one global event list; the pump helpers run the message loop until that list holds
// enough events for a socket. A test therefore acts, pumps and then counts. The fixture starts the
// library and empties the list before its tests, which release their own sockets and windows. The
// last test leaves sockets aside and checks window extra bytes and child windows.
struct Ws {
    HMODULE h = LoadLibraryA("WS2_32.DLL");
    template <class T> T Get(const char *name) {
        // The cast goes through void (*)(), which GCC accepts as a neutral step between function
        // pointer types without a warning. Nothing checks that T fits the name, so the two have to
        // be kept in step by hand.
        return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
    }
    // Member initialisers run in declaration order, so h has to stay declared above these
    // pointers. A name the library lacks leaves a null pointer here and shows up only when it is
    // called.
    PFN_socket socket = Get<PFN_socket>("socket");
    PFN_closesocket closesocket = Get<PFN_closesocket>("closesocket");
    PFN_bind bind = Get<PFN_bind>("bind");
    PFN_listen listen = Get<PFN_listen>("listen");
    PFN_accept accept = Get<PFN_accept>("accept");
    PFN_connect connect = Get<PFN_connect>("connect");
    PFN_send send = Get<PFN_send>("send");
    PFN_recv recv = Get<PFN_recv>("recv");
    PFN_ioctlsocket ioctlsocket = Get<PFN_ioctlsocket>("ioctlsocket");
    PFN_getsockname getsockname = Get<PFN_getsockname>("getsockname");
    PFN_inet_addr inet_addr = Get<PFN_inet_addr>("inet_addr");
    PFN_inet_ntoa inet_ntoa = Get<PFN_inet_ntoa>("inet_ntoa");
    PFN_htons htons = Get<PFN_htons>("htons");
    PFN_gethostbyname gethostbyname = Get<PFN_gethostbyname>("gethostbyname");
    PFN_WSAStartup WSAStartup = Get<PFN_WSAStartup>("WSAStartup");
    PFN_WSACleanup WSACleanup = Get<PFN_WSACleanup>("WSACleanup");
    PFN_WSAAsyncSelect WSAAsyncSelect = Get<PFN_WSAAsyncSelect>("WSAAsyncSelect");
    PFN_WSAGetLastError WSAGetLastError = Get<PFN_WSAGetLastError>("WSAGetLastError");
};

struct Event {
    SOCKET s;
    int event;
    int error;
};
// Holds what arrived since SetUp cleared it, so counts taken from it are running totals. It has no
// lock, since the window procedure runs on the thread that created the window, which is also the
// one that counts.
std::vector<Event> g_events;

LRESULT SockProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The message carries the socket in wParam, the event in the low word of lParam and the error
    // in the high word.
    if (m == WM_USER + 6) g_events.push_back(Event{static_cast<SOCKET>(w), WSAGETSELECTEVENT(l), WSAGETSELECTERROR(l)});
    return DefWindowProcA(h, m, w, l);
}

// Registers the class once and remembers it in a static; a failed registration leaves the flag
// false and is tried again at the next call. With a parent the window is a child, otherwise a
// popup. Its size is zero because the tests need only its messages and extra bytes.
HWND MakeWindow(HWND parent = nullptr, const char *cls = "YxNetTest") {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = SockProc;
        // Four slots of 8 bytes make 32 extra bytes, so the offsets 0, 8, 16 and 24 are the whole
        // slots that ExtraBytesAndChildren reads.
        wc.cbWndExtra = 4 * sizeof(LONG_PTR);
        wc.lpszClassName = "YxNetTest";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, cls, "", parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
}

int Count(SOCKET s, int event) {
    int n = 0;
    for (const Event &e : g_events) n += e.s == s && e.event == event;
    return n;
}

// Carries the arguments of PumpFor through the untyped pointer of the pump's predicate. It lives
// on PumpFor's stack, so the pump must be done with it on return.
struct Ctx {
    SOCKET s;
    int event;
    int want;
};
BOOL Seen(void *p) {
    auto *c = static_cast<Ctx *>(p);
    return Count(c->s, c->event) >= c->want;
}
// want is the total since SetUp, not the number of new events: to wait for one more, pass the
// present count plus one. The result is false when the total was not reached within ms.
bool PumpFor(SOCKET s, int event, int want = 1, DWORD ms = 3000) {
    Ctx c{s, event, want};
    return YxTestPumpMessages(Seen, &c, ms) != 0;
}
// Pumps without a condition, which gives a surplus notification time to arrive before a test
// counts and expects none.
void PumpQuiet(DWORD ms) { YxTestPumpMessages(nullptr, nullptr, ms); }

// Takes the port in host order and stores it in network order. Port 0 asks the system to choose a
// free one at bind, which is how Listener uses it.
SOCKADDR_IN Loopback(Ws &ws, uint16_t port) {
    SOCKADDR_IN a{};
    a.sin_family = AF_INET_WS;
    a.sin_port = ws.htons(port);
    a.sin_addr.s_addr_ws = ws.inet_addr("127.0.0.1");
    return a;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA d;
        ASSERT_EQ(ws.WSAStartup(0x0002, &d), 0);
        EXPECT_EQ(d.wVersion, 0x0002);
        // Events are matched by handle value, so entries left by an earlier test would be counted
        // for a new socket that happens to get the same value.
        g_events.clear();
    }
    void TearDown() override {
        // An ASSERT that fails ends the test body at once and skips its own reset of the chunk
        // limits. Clearing them here keeps them from reaching the next test.
        YxTestSetSocketChunks(0, 0);
        ws.WSACleanup();
    }
    // a listener on an ephemeral loopback port, selected for accepts
    SOCKET Listener(HWND w, uint16_t *port) {
        SOCKET l = ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
        SOCKADDR_IN a = Loopback(ws, 0);
        EXPECT_EQ(ws.bind(l, reinterpret_cast<SOCKADDR *>(&a), sizeof a), 0);
        EXPECT_EQ(ws.listen(l, 4), 0);
        int len = sizeof a;
        // Only after bind does the socket have a real port, so it is asked for here. It comes in
        // network order and the next statement swaps its bytes: 0x3412 gives 0x34 | 0x341200, and
        // the cast to 16 bits leaves 0x1234.
        EXPECT_EQ(ws.getsockname(l, reinterpret_cast<SOCKADDR *>(&a), &len), 0);
        *port = static_cast<uint16_t>((a.sin_port >> 8) | (a.sin_port << 8));
        EXPECT_EQ(ws.WSAAsyncSelect(l, w, WM_USER + 6, FD_ACCEPT | FD_CLOSE), 0);
        return l;
    }
    Ws ws;
};

TEST(NetModule, BindsTheSocketLibraryByName) {
    // This test stands outside the fixture because it needs a library that has not been started.
    // An unbalanced WSAStartup in a test run before it would make the calls below succeed.
    Ws ws;
    ASSERT_NE(ws.h, nullptr);
    EXPECT_EQ(LoadLibraryA("ws2_32.dll"), ws.h);
    for (const char *n : {"ntohs", "htons", "inet_addr", "inet_ntoa", "gethostbyname", "gethostname", "getsockname",
                          "getpeername", "socket", "closesocket", "connect", "bind", "listen", "accept", "send",
                          "recv", "ioctlsocket", "WSAStartup", "WSACleanup", "WSAAsyncSelect", "WSAGetLastError"})
        EXPECT_NE(GetProcAddress(ws.h, n), nullptr) << n;
    EXPECT_EQ(GetProcAddress(ws.h, "WSASocketW"), nullptr);
    // nothing works before WSAStartup
    EXPECT_EQ(ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0), INVALID_SOCKET);
    EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(ws.WSACleanup(), SOCKET_ERROR);
    EXPECT_TRUE(FreeLibrary(ws.h));
}

TEST_F(NetTest, AddressesAndErrors) {
    // The address is kept in network order: the bytes 7F 00 00 01 read as a little-endian number
    // give 0x0100007F.
    EXPECT_EQ(ws.inet_addr("127.0.0.1"), 0x0100007Fu);
    EXPECT_EQ(ws.inet_addr("1.2.3"), INADDR_NONE);
    EXPECT_EQ(ws.inet_addr("localhost"), INADDR_NONE);
    IN_ADDR a{0x0100007Fu};
    EXPECT_STREQ(ws.inet_ntoa(a), "127.0.0.1");
    HOSTENT *he = ws.gethostbyname("localhost");
    ASSERT_NE(he, nullptr);
    EXPECT_EQ(he->h_length, 4);
    EXPECT_EQ(he->h_addrtype, AF_INET_WS);
    EXPECT_EQ(*reinterpret_cast<uint32_t *>(he->h_addr_list[0]), 0x0100007Fu);
    // the loopback name needs no hosts file (a bare root has none)
    for (const char *n : {"LocalHost.", "scp.localhost"}) {
        he = ws.gethostbyname(n);
        ASSERT_NE(he, nullptr) << n;
        EXPECT_EQ(*reinterpret_cast<uint32_t *>(he->h_addr_list[0]), 0x0100007Fu) << n;
    }
    // The top-level name .invalid is reserved and resolves nowhere, so both lookups must fail
    // whatever resolver the machine uses.
    EXPECT_EQ(ws.gethostbyname("notlocalhost.invalid"), nullptr);
    EXPECT_EQ(ws.gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(ws.WSAGetLastError(), WSAHOST_NOT_FOUND);

    // a refused connection maps ECONNREFUSED; an unknown socket WSAENOTSOCK
    SOCKET s = ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
    uint16_t port;
    HWND w = MakeWindow();
    SOCKET l = Listener(w, &port);
    ws.closesocket(l); // the port is now closed
    SOCKADDR_IN to = Loopback(ws, port);
    // The socket was not passed to WSAAsyncSelect, so connect blocks and returns the refusal
    // itself. The port comes from a listener that was just closed, which makes it likely that
    // nobody answers there.
    EXPECT_EQ(ws.connect(s, reinterpret_cast<SOCKADDR *>(&to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(ws.closesocket(s), 0);
    EXPECT_EQ(ws.closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAENOTSOCK);
    char c;
    EXPECT_EQ(ws.recv(12345, &c, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAENOTSOCK);

    // the injected failure hits exactly the next call
    YxTestFailNextSocketCall(WSAENOBUFS);
    EXPECT_EQ(ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0), INVALID_SOCKET);
    EXPECT_EQ(ws.WSAGetLastError(), WSAENOBUFS);
    s = ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    ws.closesocket(s);
    // the last error belongs to the thread
    std::thread([&] { EXPECT_EQ(ws.WSAGetLastError(), 0); }).join();
    DestroyWindow(w);
}

// The whole life of a connection as Windows reports it: accept, connect
// with its first write, reads re-posted while bytes remain, the peer's close
// once; nothing is lost when the buffers are read a byte at a time.
TEST_F(NetTest, NotificationsFollowTheReenablingRules) {
    // Socket counts are compared with this starting value, so that sockets which exist already do
    // not disturb the check.
    int before = YxTestSocketCount();
    HWND w = MakeWindow();
    uint16_t port;
    SOCKET l = Listener(w, &port);
    SOCKET c = ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
    // Selecting before connecting makes the socket non-blocking. Connect may then return
    // WSAEWOULDBLOCK, and the outcome arrives as FD_CONNECT.
    ASSERT_EQ(ws.WSAAsyncSelect(c, w, WM_USER + 6, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    SOCKADDR_IN to = Loopback(ws, port);
    int rc = ws.connect(c, reinterpret_cast<SOCKADDR *>(&to), sizeof to);
    EXPECT_TRUE(rc == 0 || ws.WSAGetLastError() == WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpFor(c, FD_CONNECT));
    ASSERT_TRUE(PumpFor(c, FD_WRITE));
    ASSERT_TRUE(PumpFor(l, FD_ACCEPT));
    SOCKET a = ws.accept(l, nullptr, nullptr);
    ASSERT_NE(a, INVALID_SOCKET);
    // The three are the listener, the connecting socket and the accepted one.
    EXPECT_EQ(YxTestSocketCount(), before + 3);
    ASSERT_EQ(ws.WSAAsyncSelect(a, w, WM_USER + 6, FD_READ | FD_WRITE | FD_CLOSE), 0);
    ASSERT_TRUE(PumpFor(a, FD_WRITE));
    PumpQuiet(50);
    EXPECT_EQ(Count(c, FD_CONNECT), 1);
    EXPECT_EQ(Count(c, FD_WRITE), 1);
    EXPECT_EQ(Count(l, FD_ACCEPT), 1);

    // one notification until the reader reads; one more per read that leaves bytes
    YxTestSetSocketChunks(0, 1);
    // Receives are now capped at 1 byte while sends are not: the five bytes leave in one call and
    // need five reads.
    ASSERT_EQ(ws.send(c, "hello", 5, 0), 5);
    ASSERT_TRUE(PumpFor(a, FD_READ));
    PumpQuiet(50);
    EXPECT_EQ(Count(a, FD_READ), 1);
    std::string got;
    for (int i = 0; i < 5; ++i) {
        // Read number i needs i + 1 notifications in all, and it is the previous recv that caused
        // the latest one. The byte count falls 5, 4, 3, 2, 1; the fifth read leaves nothing, so no
        // sixth notification follows.
        ASSERT_TRUE(PumpFor(a, FD_READ, i + 1)) << i;
        uint32_t n = 0;
        ASSERT_EQ(ws.ioctlsocket(a, FIONREAD_WS, &n), 0);
        EXPECT_EQ(n, 5u - i);
        char ch[8];
        ASSERT_EQ(ws.recv(a, ch, sizeof ch, 0), 1);
        got += ch[0];
    }
    EXPECT_EQ(got, "hello");
    PumpQuiet(50);
    EXPECT_EQ(Count(a, FD_READ), 5);
    char ch;
    // With the connection open and nothing to read the answer is an error, WSAEWOULDBLOCK. A
    // return of 0 is kept for the peer's close, as checked near the end.
    EXPECT_EQ(ws.recv(a, &ch, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAEWOULDBLOCK);

    // partial sends: a cap of 3 bytes moves 3 at a time
    YxTestSetSocketChunks(3, 0);
    // Only "abc" is sent; the caller has to send the other five bytes itself. That is why the read
    // on the other side finds 3 bytes.
    EXPECT_EQ(ws.send(a, "abcdefgh", 8, 0), 3);
    YxTestSetSocketChunks(0, 0);

    // the peer's end arrives once, after its bytes were read
    ASSERT_TRUE(PumpFor(c, FD_READ));
    char buf[8];
    EXPECT_EQ(ws.recv(c, buf, sizeof buf, 0), 3);
    ws.closesocket(a);
    ASSERT_TRUE(PumpFor(c, FD_CLOSE));
    PumpQuiet(50);
    EXPECT_EQ(Count(c, FD_CLOSE), 1);
    EXPECT_EQ(ws.recv(c, buf, sizeof buf, 0), 0);
    ws.closesocket(c);
    ws.closesocket(l);
    EXPECT_EQ(YxTestSocketCount(), before);
    DestroyWindow(w);
}

// A blocked write re-arms FD_WRITE; it comes once the reader drains.
TEST_F(NetTest, WouldBlockSendRearmsWrite) {
    HWND w = MakeWindow();
    uint16_t port;
    SOCKET l = Listener(w, &port);
    SOCKET c = ws.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
    ASSERT_EQ(ws.WSAAsyncSelect(c, w, WM_USER + 6, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    SOCKADDR_IN to = Loopback(ws, port);
    ws.connect(c, reinterpret_cast<SOCKADDR *>(&to), sizeof to);
    ASSERT_TRUE(PumpFor(c, FD_WRITE));
    ASSERT_TRUE(PumpFor(l, FD_ACCEPT));
    SOCKET a = ws.accept(l, nullptr, nullptr);
    // Nobody reads from the accepted socket yet, so sends of 1 MiB fill the buffers until one
    // would block. The bound of 1 GiB in the loop ends the test if that does not happen.
    std::vector<char> big(1 << 20, 'x');
    long total = 0;
    for (;;) {
        int r = ws.send(c, big.data(), static_cast<int>(big.size()), 0);
        if (r == SOCKET_ERROR) break;
        total += r;
        ASSERT_LT(total, 1L << 30);
    }
    EXPECT_EQ(ws.WSAGetLastError(), WSAEWOULDBLOCK);
    // The count is taken after the blocked send. It must not grow while the buffers are full, and
    // exactly this number plus one is awaited once they are drained.
    int writes = Count(c, FD_WRITE);
    PumpQuiet(30);
    EXPECT_EQ(Count(c, FD_WRITE), writes);
    long drained = 0;
    while (drained < total) {
        int r = ws.recv(a, big.data(), static_cast<int>(big.size()), 0);
        if (r == SOCKET_ERROR) {
            // Nothing has arrived yet: messages are pumped for 5 ms before the next try, instead
            // of spinning on recv.
            PumpQuiet(5);
            continue;
        }
        drained += r;
    }
    EXPECT_TRUE(PumpFor(c, FD_WRITE, writes + 1));
    ws.closesocket(a);
    ws.closesocket(c);
    ws.closesocket(l);
    DestroyWindow(w);
}

// Posts from another thread wake a thread that waits in GetMessageA on its
// sockets; a socket's notification wakes it too.
TEST_F(NetTest, MessageWaitWakesForPostsAndSockets) {
    HWND w = MakeWindow();
    uint16_t port;
    SOCKET l = Listener(w, &port);
    DWORD me = GetCurrentThreadId();
    // The delay lets the main thread enter GetMessageA first, so that the post has to wake a
    // waiting thread.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostThreadMessageA(me, WM_USER + 1, 7, 0);
    });
    MSG m;
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(m.wParam, 7u);
    poster.join();

    // This thread looks up its own function pointers but calls no WSAStartup; the fixture's call
    // serves the whole process. The pause before closing keeps the connection up while the main
    // thread receives its notification.
    std::thread connector([&] {
        Ws other;
        SOCKET c = other.socket(AF_INET_WS, SOCK_STREAM_WS, 0);
        SOCKADDR_IN to = Loopback(other, port);
        other.connect(c, reinterpret_cast<SOCKADDR *>(&to), sizeof to);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.closesocket(c);
    });
    // The message is examined straight from the queue and not dispatched, so the window procedure
    // does not run and the event list stays empty.
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER + 6u);
    EXPECT_EQ(WSAGETSELECTEVENT(m.lParam), FD_ACCEPT);
    connector.join();
    ws.closesocket(l);
    DestroyWindow(w);
}

TEST(NetWindows, ExtraBytesAndChildren) {
    HWND parent = MakeWindow();
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetWindowLongPtrA(parent, i * 8), 0);
    LONG_PTR big = static_cast<LONG_PTR>(0x1122334455667788LL);
    // The setter returns the value it replaces: first 0, then the large pattern, whose upper half
    // would be lost if a slot kept only 32 bits.
    EXPECT_EQ(SetWindowLongPtrA(parent, 8, big), 0);
    EXPECT_EQ(GetWindowLongPtrA(parent, 8), big);
    EXPECT_EQ(SetWindowLongPtrA(parent, 8, -1), big);
    EXPECT_EQ(GetWindowLongPtrA(parent, 8), -1);
    // past the class's bytes, or negative
    SetLastError(0);
    // Eight bytes from offset 25 would end at 33, beyond the 32 the class has; the last valid
    // offset is 24.
    EXPECT_EQ(GetWindowLongPtrA(parent, 25), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(SetWindowLongPtrA(parent, -8, 1), 0);

    HWND a = MakeWindow(parent), b = MakeWindow(parent), other = MakeWindow();
    HWND grand = MakeWindow(a);
    EXPECT_EQ(GetParent(a), parent);
    std::vector<HWND> seen;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND> *>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // The order is depth first: a is followed by its own child before its sibling b. The window
    // without a parent is not listed, and it outlives the parent's destruction below.
    EXPECT_EQ(seen, (std::vector<HWND>{a, grand, b}));
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(grand));
    EXPECT_TRUE(IsWindow(other));
    DestroyWindow(other);
}

} // namespace
