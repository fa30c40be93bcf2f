/* Windows Sockets of the platform layer: the types, constants and entry
 * point types of the socket library that callers load with
 * LoadLibraryA("WS2_32.DLL") and bind by name with GetProcAddress. The
 * functions themselves are not declared here: their names are those of the
 * C library's sockets, and they exist only behind that module handle. */
#ifndef YX_WINSOCK_H
#define YX_WINSOCK_H

#include <yx/yxplatform.h>

typedef uintptr_t SOCKET;

#define INVALID_SOCKET ((SOCKET)~(uintptr_t)0)
#define SOCKET_ERROR (-1)
#define INADDR_ANY 0x00000000u
#define INADDR_NONE 0xFFFFFFFFu
#define AF_INET_WS 2
#define SOCK_STREAM_WS 1
#define FIONREAD_WS 0x4004667F
#define FIONBIO_WS 0x8004667E

#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define WSAGETSELECTEVENT(l) ((WORD)((l) & 0xFFFF))
#define WSAGETSELECTERROR(l) ((WORD)(((l) >> 16) & 0xFFFF))
#define WSAMAKESELECTREPLY(e, err) ((LPARAM)(((uint32_t)(e) & 0xFFFF) | (((uint32_t)(err) & 0xFFFF) << 16)))

#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA;

/* The layouts of the system's own: 16-bit family first, port and address
 * in network order. */
typedef struct YxInAddr {
    uint32_t s_addr_ws;
} IN_ADDR;
typedef struct YxSockAddr {
    uint16_t sa_family;
    char sa_data[14];
} SOCKADDR;
typedef struct YxSockAddrIn {
    short sin_family;
    uint16_t sin_port;
    IN_ADDR sin_addr;
    char sin_zero[8];
} SOCKADDR_IN;
typedef struct YxHostEnt {
    char *h_name;
    char **h_aliases;
    short h_addrtype;
    short h_length;
    char **h_addr_list;
} HOSTENT;

/* Entry points, by the names GetProcAddress knows. */
typedef uint16_t (*PFN_ntohs)(uint16_t);
typedef uint16_t (*PFN_htons)(uint16_t);
typedef uint32_t (*PFN_inet_addr)(const char *);
typedef char *(*PFN_inet_ntoa)(IN_ADDR);
typedef HOSTENT *(*PFN_gethostbyname)(const char *);
typedef int (*PFN_gethostname)(char *, int);
typedef int (*PFN_getsockname)(SOCKET, SOCKADDR *, int *);
typedef int (*PFN_getpeername)(SOCKET, SOCKADDR *, int *);
typedef SOCKET (*PFN_socket)(int, int, int);
typedef int (*PFN_closesocket)(SOCKET);
typedef int (*PFN_connect)(SOCKET, const SOCKADDR *, int);
typedef int (*PFN_bind)(SOCKET, const SOCKADDR *, int);
typedef int (*PFN_listen)(SOCKET, int);
typedef SOCKET (*PFN_accept)(SOCKET, SOCKADDR *, int *);
typedef int (*PFN_send)(SOCKET, const char *, int, int);
typedef int (*PFN_recv)(SOCKET, char *, int, int);
typedef int (*PFN_ioctlsocket)(SOCKET, long, uint32_t *);
typedef int (*PFN_WSAStartup)(WORD, WSADATA *);
typedef int (*PFN_WSACleanup)(void);
typedef int (*PFN_WSAAsyncSelect)(SOCKET, HWND, UINT, long);
typedef int (*PFN_WSAGetLastError)(void);

/* The whole table a client binds, in one record: YxBindWinsock fills it from
 * the module's exports and answers 1, or 0 (and leaves the record unusable)
 * when any entry point is missing. */
typedef struct YxWinsockApi {
    PFN_ntohs ntohs_;
    PFN_htons htons_;
    PFN_inet_addr inet_addr_;
    PFN_inet_ntoa inet_ntoa_;
    PFN_gethostbyname gethostbyname_;
    PFN_gethostname gethostname_;
    PFN_getsockname getsockname_;
    PFN_getpeername getpeername_;
    PFN_socket socket_;
    PFN_closesocket closesocket_;
    PFN_connect connect_;
    PFN_bind bind_;
    PFN_listen listen_;
    PFN_accept accept_;
    PFN_send send_;
    PFN_recv recv_;
    PFN_ioctlsocket ioctlsocket_;
    PFN_WSAStartup WSAStartup_;
    PFN_WSACleanup WSACleanup_;
    PFN_WSAAsyncSelect WSAAsyncSelect_;
    PFN_WSAGetLastError WSAGetLastError_;
} YxWinsockApi;

static inline int YxBindWinsock(HMODULE hModule, YxWinsockApi *pApi) {
    static const char *const names[] = {"ntohs", "htons", "inet_addr", "inet_ntoa", "gethostbyname",
                                        "gethostname", "getsockname", "getpeername", "socket", "closesocket",
                                        "connect", "bind", "listen", "accept", "send", "recv", "ioctlsocket",
                                        "WSAStartup", "WSACleanup", "WSAAsyncSelect", "WSAGetLastError"};
    FARPROC *slots = (FARPROC *)pApi;
    size_t i;
    for (i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        slots[i] = GetProcAddress(hModule, names[i]);
        if (!slots[i]) return 0;
    }
    return 1;
}

#endif
