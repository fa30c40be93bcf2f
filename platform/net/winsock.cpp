// Windows Sockets over POSIX sockets. The socket value is the descriptor.
// WSAAsyncSelect makes a socket non-blocking and hands its readiness to the
// message wait of the window's thread (NetPump), which posts the selected
// notification once and re-arms it the way Windows does: FD_READ after a
// recv, FD_WRITE after a send that would block, FD_ACCEPT after an accept,
// FD_CONNECT and FD_CLOSE once.
#include "../user/user.h"

#include <yx/yxwinsock.h>
#include "yxplat_testing.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace yx::plat {
namespace {

// What the pump knows about one descriptor. An arm flag means that event may be posted once:
// NetPump clears it as it posts, and Rearm, Ws_listen or Ws_WSAAsyncSelect sets it. Fields are
// read and written under NetState::mu.
struct Sock {
    HWND hwnd = nullptr;
    UINT msg = 0;
    // The selected FD_ bits. Zero means no selection, and NetPump then passes the socket over
    // whatever the other fields hold.
    long mask = 0;
    // The thread that owns hwnd, looked up when the selection is made. It is 0 while nothing is
    // selected.
    DWORD tid = 0;
    bool listening = false;
    // Set while a connect is in progress. Until NetPump has collected its result, the arm flags
    // are ignored and write readiness stands for the end of the connect.
    bool connecting = false;
    bool closed = false;      // FD_CLOSE posted
    bool armRead = false, armWrite = false, armAccept = false, armClose = false;
};

// mu guards socks and the records in it. The atomics are used without it, so Refused can run
// before a caller takes the lock.
struct NetState {
    std::mutex mu;
    std::unordered_map<int, Sock> socks;
    // WSAStartup calls not yet matched by WSACleanup. Refused turns calls away while it is 0.
    std::atomic<int> started{0};
    // Upper bounds on the bytes of one send or recv, set by tests. 0 means no bound.
    std::atomic<int> sendCap{0}, recvCap{0};
    // A Winsock error for the next call that goes through Refused. 0 means none is waiting.
    std::atomic<int> failNext{0};
};
// Allocated once and not deleted, so a call made while static destructors run still finds a live
// mutex and map.
NetState &State() {
    static auto *s = new NetState;
    return *s;
}

// Written by Fail alone. A successful call leaves the earlier error in place, so it has a meaning
// only after a call has reported failure.
thread_local int t_lastError = 0;

// Translates errno. 0 has to stay 0, because NetPump passes a socket's SO_ERROR through here and 0
// is what reports a connect or close without error.
int MapErrno(int e) {
    switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    // A connect still under way shares the code of a call that would block, which is what Winsock
    // programs expect from a non-blocking connect.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // Sending to a peer that has gone gives EPIPE here, since Ws_send suppresses the signal. It is
    // reported as a reset connection.
    case EPIPE:
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

// Translates getaddrinfo's result. EAI_SYSTEM leaves the cause in errno, so this must run before
// any other call that could change errno.
int MapResolver(int e) {
    switch (e) {
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return WSANO_DATA;
    case EAI_SYSTEM: return MapErrno(errno);
    default: return WSANO_RECOVERY;
    }
}

// Returns SOCKET_ERROR so that a call can record its error and return in one statement. Calls that
// return a socket or a pointer use it for the record and then return their own failure value.
int Fail(int wsaError) {
    t_lastError = wsaError;
    return SOCKET_ERROR;
}

// Every call: not started, or a failure a test asked for.
bool Refused(int *pError) {
    // The exchange takes the error out, so one request fails one call. It comes before the startup
    // check, so a test's error is the one reported even when nothing has been started.
    int injected = State().failNext.exchange(0);
    if (injected) {
        *pError = injected;
        return true;
    }
    if (State().started.load() <= 0) {
        *pError = WSANOTINITIALISED;
        return true;
    }
    return false;
}

bool Known(SOCKET s) {
    // The range is checked before the cast. A large value such as INVALID_SOCKET would otherwise
    // be cut to an int that might match some descriptor.
    if (s > INT32_MAX) return false;
    NetState &st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    return st.socks.count(static_cast<int>(s)) != 0;
}

// Lets NetPump post event again after the call that consumed the last one. event must be a single
// FD_ bit, as it is compared for equality below, and an event outside the mask changes nothing.
void Rearm(SOCKET s, long event) {
    NetState &st = State();
    DWORD tid = 0;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        auto it = st.socks.find(static_cast<int>(s));
        if (it == st.socks.end() || !(it->second.mask & event)) return;
        Sock &k = it->second;
        if (event == FD_READ) k.armRead = true;
        if (event == FD_WRITE) k.armWrite = true;
        if (event == FD_ACCEPT) k.armAccept = true;
        tid = k.tid;
    }
    // A thread in poll is still waiting on the old set, so it is woken to build a new one. The
    // calling thread needs no wake: its next NetPump reads the flag. The lock has been released by
    // now.
    if (tid != GetCurrentThreadId()) WakeThread(tid);
}

// ---- the entry points ---------------------------------------------------
uint16_t Ws_ntohs(uint16_t v) { return ntohs(v); }
uint16_t Ws_htons(uint16_t v) { return htons(v); }

// The result is in network byte order. inet_pton takes just the full four-part dotted form; null
// and other text give INADDR_NONE, the same bits as 255.255.255.255.
uint32_t Ws_inet_addr(const char *cp) {
    in_addr a;
    if (!cp || inet_pton(AF_INET, cp, &a) != 1) return INADDR_NONE;
    return a.s_addr;
}

char *Ws_inet_ntoa(IN_ADDR a) {
    static thread_local char buf[16];
    in_addr b;
    b.s_addr = a.s_addr_ws;
    if (!inet_ntop(AF_INET, &b, buf, sizeof buf)) return nullptr;
    return buf;
}

// "localhost" and names under it (case aside, a final dot allowed).
bool IsLoopbackName(const char *name) {
    std::string n(name);
    if (!n.empty() && n.back() == '.') n.pop_back();
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    for (char &c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string l = "localhost";
    // The dot is part of the comparison. "db.localhost" is compared from position 2 and matches
    // ".localhost"; "mylocalhost" gives "ylocalhost" there and does not.
    return n == l || (n.size() > l.size() && n.compare(n.size() - l.size() - 1, l.size() + 1, "." + l) == 0);
}

// Resolves to IPv4 addresses. The returned entry belongs to the calling thread and its next lookup
// reuses it, so a caller copies what it wants to keep.
HOSTENT *Ws_gethostbyname(const char *name) {
    int err;
    if (Refused(&err)) {
        Fail(err);
        return nullptr;
    }
    if (!name) {
        Fail(WSAEFAULT);
        return nullptr;
    }
    // Everything the HOSTENT points at sits beside it, so nothing has to be freed. list has one
    // place more than addrs for the null that ends it, and aliases is that terminator alone.
    struct Result {
        HOSTENT h{};
        char name[256];
        char *aliases[1] = {nullptr};
        uint32_t addrs[16];
        char *list[17];
    };
    static thread_local Result r;
    int n = 0;
    if (IsLoopbackName(name)) {
        // the loopback name answers without a hosts file, as the system does
        // (a bare root has no /etc/hosts)
        r.addrs[n++] = htonl(INADDR_LOOPBACK);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        // Naming one socket type keeps getaddrinfo from listing the same address once for each
        // type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *ai = nullptr;
        int rc = getaddrinfo(name, nullptr, &hints, &ai);
        if (rc != 0) {
            Fail(MapResolver(rc));
            return nullptr;
        }
        // Stops at 16 addresses, the room in addrs; further ones are dropped.
        for (addrinfo *p = ai; p && n < 16; p = p->ai_next) {
            if (p->ai_family != AF_INET) continue;
            uint32_t v = reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr.s_addr;
            // An address already taken is skipped, so the list has no repeats.
            if (std::find(r.addrs, r.addrs + n, v) != r.addrs + n) continue;
            r.addrs[n++] = v;
        }
        freeaddrinfo(ai);
    }
    if (n == 0) {
        Fail(WSANO_DATA);
        return nullptr;
    }
    // h_name is the name asked for, not a canonical one, and is cut to 255 characters.
    snprintf(r.name, sizeof r.name, "%s", name);
    for (int i = 0; i < n; ++i) r.list[i] = reinterpret_cast<char *>(&r.addrs[i]);
    r.list[n] = nullptr;
    r.h.h_name = r.name;
    r.h.h_aliases = r.aliases;
    r.h.h_addrtype = AF_INET_WS;
    r.h.h_length = 4;
    r.h.h_addr_list = r.list;
    return &r.h;
}

int Ws_gethostname(char *name, int len) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!name || len <= 0) return Fail(WSAEFAULT);
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return Fail(MapErrno(errno));
    // POSIX does not promise a terminator when the name was cut to fit the buffer.
    buf[sizeof buf - 1] = 0;
    // The terminator counts: a 7-character name needs len 8. With less, the call fails and the
    // caller's buffer is left untouched.
    if (strlen(buf) + 1 > static_cast<size_t>(len)) return Fail(WSAEFAULT);
    memcpy(name, buf, strlen(buf) + 1);
    return 0;
}

// Serves both getsockname and getpeername. The address is rebuilt field by field in the Windows
// structure; port and address are in network order on both sides and are copied as they are.
int NameCall(SOCKET s, SOCKADDR *addr, int *len, bool peer) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!addr || !len || *len < static_cast<int>(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT);
    sockaddr_in sin{};
    socklen_t sl = sizeof sin;
    int rc = peer ? getpeername(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sin), &sl)
                  : getsockname(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sin), &sl);
    if (rc != 0) return Fail(MapErrno(errno));
    SOCKADDR_IN out{};
    out.sin_family = AF_INET_WS;
    out.sin_port = sin.sin_port;
    out.sin_addr.s_addr_ws = sin.sin_addr.s_addr;
    memcpy(addr, &out, sizeof out);
    *len = sizeof out;
    return 0;
}
int Ws_getsockname(SOCKET s, SOCKADDR *addr, int *len) { return NameCall(s, addr, len, false); }
int Ws_getpeername(SOCKET s, SOCKADDR *addr, int *len) { return NameCall(s, addr, len, true); }

// Creates IPv4 stream sockets and refuses other families and types. The new socket is blocking and
// has no selection.
SOCKET Ws_socket(int af, int type, int protocol) {
    int err;
    if (Refused(&err)) {
        Fail(err);
        return INVALID_SOCKET;
    }
    if (af != AF_INET_WS) {
        Fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM_WS) {
        Fail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(MapErrno(errno));
        return INVALID_SOCKET;
    }
    int one = 1;
    // Without this, small sends could be held back while earlier data waits for its
    // acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    NetState &st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    // Assigned rather than inserted, because the kernel reuses descriptor numbers: the new socket
    // must start from default fields.
    st.socks[fd] = Sock{};
    return static_cast<SOCKET>(fd);
}

int Ws_closesocket(SOCKET s) {
    int err;
    if (Refused(&err)) return Fail(err);
    NetState &st = State();
    DWORD tid = 0;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        auto it = s > INT32_MAX ? st.socks.end() : st.socks.find(static_cast<int>(s));
        if (it == st.socks.end()) return Fail(WSAENOTSOCK);
        tid = it->second.tid;
        // Erased before close and under the same lock. Once closed, the number can be given to
        // another thread's new socket, and an erase after that would remove the new socket's
        // record.
        st.socks.erase(it);
        close(static_cast<int>(s));
    }
    // The owner may be polling this descriptor. Waking it makes NetPump build a set without the
    // closed socket.
    if (tid && tid != GetCurrentThreadId()) WakeThread(tid);
    return 0;
}

// Returns false for a null or short address, which callers report as WSAEFAULT. A family other
// than AF_INET_WS passes as an impossible value, so callers can answer WSAEAFNOSUPPORT instead.
bool ToSockaddr(const SOCKADDR *addr, int len, sockaddr_in *out) {
    if (!addr || len < static_cast<int>(sizeof(SOCKADDR_IN))) return false;
    SOCKADDR_IN in;
    memcpy(&in, addr, sizeof in);
    *out = sockaddr_in{};
    out->sin_family = in.sin_family == AF_INET_WS ? AF_INET : static_cast<sa_family_t>(-1);
    out->sin_port = in.sin_port;
    out->sin_addr.s_addr = in.sin_addr.s_addr_ws;
    return true;
}

int Ws_connect(SOCKET s, const SOCKADDR *addr, int len) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    sockaddr_in sin;
    if (!ToSockaddr(addr, len, &sin)) return Fail(WSAEFAULT);
    if (sin.sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
    if (connect(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0) {
        Rearm(s, FD_WRITE);
        return 0;
    }
    // Saved at once: the lock and wake below may change errno.
    int e = errno;
    if (e == EINPROGRESS) {
        NetState &st = State();
        DWORD tid = 0;
        {
            std::lock_guard<std::mutex> lock(st.mu);
            Sock &k = st.socks[static_cast<int>(s)];
            // From here NetPump waits for writability and posts FD_CONNECT with the outcome. The
            // caller gets WSAEWOULDBLOCK from the Fail at the end.
            k.connecting = true;
            tid = k.tid;
        }
        if (tid && tid != GetCurrentThreadId()) WakeThread(tid);
    }
    return Fail(MapErrno(e));
}

int Ws_bind(SOCKET s, const SOCKADDR *addr, int len) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    sockaddr_in sin;
    if (!ToSockaddr(addr, len, &sin)) return Fail(WSAEFAULT);
    if (sin.sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
    // a listener may take its port again at once after a restart
    int one = 1;
    setsockopt(static_cast<int>(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0) return Fail(MapErrno(errno));
    return 0;
}

int Ws_listen(SOCKET s, int backlog) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (listen(static_cast<int>(s), backlog) != 0) return Fail(MapErrno(errno));
    NetState &st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    Sock &k = st.socks[static_cast<int>(s)];
    // Changes how NetPump reads the socket: readable now means a connection is waiting, not bytes.
    k.listening = true;
    // A selection made before listen could not arm FD_ACCEPT, since Ws_WSAAsyncSelect requires
    // listening. It is armed here instead.
    k.armAccept = (k.mask & FD_ACCEPT) != 0;
    return 0;
}

SOCKET Ws_accept(SOCKET s, SOCKADDR *addr, int *len) {
    int err;
    if (Refused(&err)) {
        Fail(err);
        return INVALID_SOCKET;
    }
    if (!Known(s)) {
        Fail(WSAENOTSOCK);
        return INVALID_SOCKET;
    }
    sockaddr_in sin{};
    socklen_t sl = sizeof sin;
    int fd = accept4(static_cast<int>(s), reinterpret_cast<sockaddr *>(&sin), &sl, SOCK_CLOEXEC);
    int e = errno;
    // Re-armed whether or not accept succeeded, so a failed attempt does not stop later
    // notifications. errno was saved first because this call may change it.
    Rearm(s, FD_ACCEPT);
    if (fd < 0) {
        Fail(MapErrno(e));
        return INVALID_SOCKET;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
        NetState &st = State();
        std::lock_guard<std::mutex> lock(st.mu);
        // The accepted socket takes nothing from the listener's selection; it posts no messages
        // until it is selected itself.
        st.socks[fd] = Sock{};
    }
    // The address is optional. With a missing or short buffer it is left out and the accept still
    // succeeds.
    if (addr && len && *len >= static_cast<int>(sizeof(SOCKADDR_IN))) {
        SOCKADDR_IN out{};
        out.sin_family = AF_INET_WS;
        out.sin_port = sin.sin_port;
        out.sin_addr.s_addr_ws = sin.sin_addr.s_addr;
        memcpy(addr, &out, sizeof out);
        *len = sizeof out;
    }
    return static_cast<SOCKET>(fd);
}

int Ws_send(SOCKET s, const char *buf, int len, int flags) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (len < 0 || (!buf && len)) return Fail(WSAEFAULT);
    int cap = State().sendCap.load();
    // With a cap of 10, a send of 25 bytes offers 10 and returns at most 10, which makes the
    // program go through its partial-send path.
    size_t n = static_cast<size_t>(cap > 0 ? std::min(len, cap) : len);
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE; by default the process would receive
    // SIGPIPE and end.
    ssize_t r = send(static_cast<int>(s), buf, n, MSG_NOSIGNAL | (flags & 1 ? MSG_OOB : 0));
    if (r < 0) {
        int e = errno;
        // A partial send does not re-arm FD_WRITE. The program goes on sending until one call
        // would block, and that one asks for the next notification.
        if (e == EAGAIN || e == EWOULDBLOCK) Rearm(s, FD_WRITE);
        return Fail(MapErrno(e));
    }
    return static_cast<int>(r);
}

int Ws_recv(SOCKET s, char *buf, int len, int flags) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (len < 0 || (!buf && len)) return Fail(WSAEFAULT);
    int cap = State().recvCap.load();
    size_t n = static_cast<size_t>(cap > 0 ? std::min(len, cap) : len);
    ssize_t r = recv(static_cast<int>(s), buf, n, (flags & 2) ? MSG_PEEK : 0);
    int e = errno;
    // Re-arms after bytes, end of stream and failure alike. If bytes remain, as after a peek, the
    // next poll finds the socket readable and posts FD_READ again.
    Rearm(s, FD_READ);
    if (r < 0) return Fail(MapErrno(e));
    return static_cast<int>(r);
}

int Ws_ioctlsocket(SOCKET s, long cmd, uint32_t *argp) {
    int err;
    if (Refused(&err)) return Fail(err);
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!argp) return Fail(WSAEFAULT);
    int fd = static_cast<int>(s);
    if (cmd == FIONREAD_WS) {
        int n = 0;
        if (ioctl(fd, FIONREAD, &n) != 0) return Fail(MapErrno(errno));
        *argp = static_cast<uint32_t>(n);
        return 0;
    }
    if (cmd == FIONBIO_WS) {
        NetState &st = State();
        {
            std::lock_guard<std::mutex> lock(st.mu);
            // a selected socket stays non-blocking
            if (!*argp && st.socks[fd].mask) return Fail(WSAEINVAL);
        }
        // The current flags are read first so that just the non-blocking bit changes.
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, *argp ? fl | O_NONBLOCK : fl & ~O_NONBLOCK) != 0) return Fail(MapErrno(errno));
        return 0;
    }
    return Fail(WSAEINVAL);
}

// Returns its error directly instead of through Fail, and does not go through Refused, since it is
// the call that makes the others usable.
int Ws_WSAStartup(WORD version, WSADATA *data) {
    if (!data) return WSAEFAULT;
    // The major version is in the low byte: 0x0102 asks for 2.1 and gets it back unchanged, while
    // a request for 2.3 is answered with 0x0202.
    BYTE major = version & 0xFF, minor = version >> 8;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    memset(data, 0, sizeof *data);
    // as Windows: the version asked for, up to 2.2
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? 0x0202 : version;
    data->wHighVersion = 0x0202;
    data->iMaxSockets = 0;
    snprintf(data->szDescription, sizeof data->szDescription, "Yorvex sockets");
    snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    State().started++;
    return 0;
}

int Ws_WSACleanup() {
    NetState &st = State();
    int v = st.started.load();
    // Decrements without passing below 0 when threads race: a failed exchange reloads v and the
    // test runs again. Open sockets are not closed here.
    while (v > 0 && !st.started.compare_exchange_weak(v, v - 1)) {
    }
    if (v <= 0) return Fail(WSANOTINITIALISED);
    return 0;
}

// Replaces any earlier selection. An lEvent of 0 cancels it, clearing window, mask and thread, but
// the socket stays non-blocking.
int Ws_WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent) {
    int err;
    if (Refused(&err)) return Fail(err);
    DWORD tid = 0;
    if (lEvent) {
        tid = GetWindowThreadProcessId(hWnd, nullptr);
        if (!tid) return Fail(WSAEINVAL);
    }
    int fd = static_cast<int>(s);
    NetState &st = State();
    DWORD oldTid = 0;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        auto it = s > INT32_MAX ? st.socks.end() : st.socks.find(fd);
        if (it == st.socks.end()) return Fail(WSAENOTSOCK);
        Sock &k = it->second;
        oldTid = k.tid;
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0 && !(fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        k.hwnd = lEvent ? hWnd : nullptr;
        k.msg = wMsg;
        k.mask = lEvent;
        k.tid = tid;
        sockaddr_in sin;
        socklen_t sl = sizeof sin;
        bool connected = getpeername(fd, reinterpret_cast<sockaddr *>(&sin), &sl) == 0;
        k.armRead = (lEvent & FD_READ) != 0;
        // FD_WRITE is armed just for a connected socket. While a connect is in progress it is left
        // off, because NetPump posts FD_WRITE together with a successful FD_CONNECT.
        k.armWrite = (lEvent & FD_WRITE) && connected && !k.connecting;
        k.armAccept = (lEvent & FD_ACCEPT) && k.listening;
        // Once FD_CLOSE has been posted, a new selection does not bring it back.
        k.armClose = (lEvent & FD_CLOSE) && !k.closed;
    }
    // If the socket moved to another window's thread, the old one is woken to drop it from its
    // poll, and the new one below to pick it up.
    if (oldTid && oldTid != tid && oldTid != GetCurrentThreadId()) WakeThread(oldTid);
    if (tid && tid != GetCurrentThreadId()) WakeThread(tid);
    return 0;
}

int Ws_WSAGetLastError() { return t_lastError; }

struct Entry {
    const char *name;
    FARPROC proc;
};
// The exported name and the Ws_ function come from the same token, so a table entry cannot pair a
// name with another function.
#define YX_WS(n) {#n, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Ws_##n))}
const Entry kEntries[] = {
    YX_WS(ntohs), YX_WS(htons), YX_WS(inet_addr), YX_WS(inet_ntoa), YX_WS(gethostbyname), YX_WS(gethostname),
    YX_WS(getsockname), YX_WS(getpeername), YX_WS(socket), YX_WS(closesocket), YX_WS(connect), YX_WS(bind),
    YX_WS(listen), YX_WS(accept), YX_WS(send), YX_WS(recv), YX_WS(ioctlsocket), YX_WS(WSAStartup),
    YX_WS(WSACleanup), YX_WS(WSAAsyncSelect), YX_WS(WSAGetLastError),
};
#undef YX_WS

// Its address serves as the module handle.
int g_moduleMarker;

} // namespace

// ---- the system module behind LoadLibraryA("WS2_32.DLL") --------------
HMODULE SocketModule() { return reinterpret_cast<HMODULE>(&g_moduleMarker); }

// Names are matched exactly, case included. An unlisted name gives null.
FARPROC SocketModuleProc(const char *name) {
    for (const Entry &e : kEntries)
        if (strcmp(e.name, name) == 0) return e.proc;
    return nullptr;
}

// ---- the message wait's side --------------------------------------------
bool NetHasSockets(DWORD tid) {
    NetState &st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    for (const auto &kv : st.socks)
        if (kv.second.tid == tid && kv.second.mask) return true;
    return false;
}

// Builds the poll set under the lock, polls without it, works out events under it again, and posts
// after releasing it. Returns -1 at once when the thread has no selected socket, 0 when nothing
// was posted, else the number of posts.
int NetPump(DWORD tid, int wakeFd, int timeoutMs) {
    NetState &st = State();
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        bool any = false;
        for (const auto &kv : st.socks) {
            const Sock &k = kv.second;
            if (k.tid != tid || !k.mask) continue;
            any = true;
            short ev = 0;
            if (k.connecting) {
                ev |= POLLOUT;
            } else {
                if (k.armRead || k.armAccept) ev |= POLLIN;
                if (k.armWrite) ev |= POLLOUT;
                // an end is seen once the bytes before it are taken
                if (k.armClose && (!(k.mask & FD_READ) || k.armRead) && !k.listening) ev |= POLLIN | POLLRDHUP;
            }
            // A socket with nothing armed is left out altogether. poll reports hang-ups and errors
            // even for an empty request, so an ended socket would make every wait return at once.
            if (ev) fds.push_back(pollfd{kv.first, ev, 0});
        }
        if (!any) return -1;
    }
    // Must stay last in the set: the check after poll looks at fds.back().
    if (wakeFd >= 0) fds.push_back(pollfd{wakeFd, POLLIN, 0});
    int rc = poll(fds.data(), fds.size(), timeoutMs);
    if (rc <= 0) return 0;
    if (wakeFd >= 0 && fds.back().revents) {
        uint64_t v;
        // Empties the wake descriptor, or the next poll would return immediately. It must be
        // non-blocking, as the loop ends when a read fails.
        while (read(wakeFd, &v, sizeof v) > 0) {
        }
    }
    // Events are copied out so that PostToThread runs without the mutex held.
    struct Post {
        HWND hwnd;
        UINT msg;
        int fd;
        long event;
        int error;
    };
    std::vector<Post> posts;
    {
        std::lock_guard<std::mutex> lock(st.mu);
        for (const pollfd &p : fds) {
            if (p.fd == wakeFd || !p.revents) continue;
            // The lock was free during poll, so the socket may have been closed or selected by
            // another thread since. It is looked up again and skipped if it no longer belongs
            // here.
            auto it = st.socks.find(p.fd);
            if (it == st.socks.end()) continue;
            Sock &k = it->second;
            if (k.tid != tid || !k.mask) continue;
            auto post = [&](long ev, int e) {
                if (k.mask & ev) posts.push_back(Post{k.hwnd, k.msg, p.fd, ev, e});
            };
            if (k.connecting) {
                int e = 0;
                socklen_t sl = sizeof e;
                // Reading SO_ERROR yields the outcome of the connect, 0 for success, and clears it
                // on the socket.
                getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &e, &sl);
                k.connecting = false;
                post(FD_CONNECT, MapErrno(e));
                if (!e && (k.mask & FD_WRITE)) post(FD_WRITE, 0);
                continue;
            }
            if (k.listening) {
                if (k.armAccept && (p.revents & POLLIN)) {
                    k.armAccept = false;
                    post(FD_ACCEPT, 0);
                }
                continue;
            }
            if (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
                // readable without an end in sight: there are bytes
                int avail = 1;
                if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ioctl(p.fd, FIONREAD, &avail);
                if (avail > 0) {
                    if (k.armRead) {
                        k.armRead = false;
                        post(FD_READ, 0);
                    }
                } else if (k.armClose && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
                    int e = 0;
                    socklen_t sl = sizeof e;
                    getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &e, &sl);
                    // The end switches off the other arms too, so the socket leaves the poll set
                    // unless a later call re-arms it.
                    k.armClose = false;
                    k.armRead = false;
                    k.armWrite = false;
                    k.closed = true;
                    post(FD_CLOSE, MapErrno(e));
                    continue;
                }
            }
            if (k.armWrite && (p.revents & POLLOUT)) {
                k.armWrite = false;
                post(FD_WRITE, 0);
            }
        }
    }
    // The message carries the socket in WPARAM, and the event and error in the low and high words
    // of LPARAM.
    for (const Post &p : posts)
        PostToThread(tid, p.hwnd, p.msg, static_cast<WPARAM>(p.fd), WSAMAKESELECTREPLY(p.event, p.error));
    return static_cast<int>(posts.size());
}

} // namespace yx::plat

using namespace yx::plat;

// Zero or a negative value removes the cap.
YXPLAT_API void YxTestSetSocketChunks(int nSendMax, int nRecvMax) {
    State().sendCap = nSendMax > 0 ? nSendMax : 0;
    State().recvCap = nRecvMax > 0 ? nRecvMax : 0;
}

// Passing 0 withdraws a failure that has not been used yet.
YXPLAT_API void YxTestFailNextSocketCall(int nWsaError) { State().failNext = nWsaError; }

YXPLAT_API int YxTestSocketCount(void) {
    NetState &st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    return static_cast<int>(st.socks.size());
}

// The monotonic clock keeps the timeout right when the system time is changed.
static uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Runs the calling thread's messages until pfnDone returns true, giving FALSE on timeout. The
// predicate is asked after each message, so later ones stay queued once it holds. A null pfnDone
// pumps until the time is up.
YXPLAT_API BOOL YxTestPumpMessages(BOOL (*pfnDone)(void *), void *pContext, DWORD nTimeoutMs) {
    uint64_t start = NowMs();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the enclosing message loop also sees the quit.
                PostQuitMessage(static_cast<int>(m.wParam));
                return pfnDone && pfnDone(pContext);
            }
            DispatchMessageA(&m);
            if (pfnDone && pfnDone(pContext)) return TRUE;
        }
        if (pfnDone && pfnDone(pContext)) return TRUE;
        uint64_t spent = NowMs() - start;
        if (spent >= nTimeoutMs) return FALSE;
        // the predicate may turn on things outside the queue: look again soon
        WaitForMessage(nullptr, 0, 0, static_cast<int>(std::min<uint64_t>(nTimeoutMs - spent, 5)));
    }
}
