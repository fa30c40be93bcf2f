// Sessions, connections, options and errors of the internet client.
#include "inet_internal.h"

#include "yxplat_testing.h"

#include <cstring>

namespace yx::plat::inet {

// Opens sessions and connections as handles, applies their options, and builds the libcurl easy
// handles that carry requests. InternetOpenA makes a session owning a libcurl share;
// InternetConnectA makes a connection that holds the session and takes a copy of its timeouts. An
// FTP connection must get through FtpLogin before it is published as a handle. NewEasy reads the
// connection's credentials and timeouts at the time of the call, so an option set later counts
// from the next easy handle on. Failures are reported through the last error, with libcurl's codes
// translated by ErrorFromCurl.
bool FtpLogin(Connection &c); // inet_ftp.cpp

namespace {

// Zero means no override. A nonzero value wins over the process defaults below when InternetOpenA
// fills in a new session.
std::atomic<DWORD> g_testConnectMs{0}, g_testReceiveMs{0};

constexpr DWORD kDefaultConnectMs = 60000;
constexpr DWORD kDefaultReceiveMs = 60000;
// What a new session starts with: set for the whole process through a null
// handle, as libraries that open sessions of their own need.
std::atomic<DWORD> g_connectMs{kDefaultConnectMs}, g_receiveMs{kDefaultReceiveMs};

// libcurl calls this around its use of shared data, from whichever thread runs a transfer. Each
// kind of data has its own mutex, so a DNS lookup in one thread does not hold up another thread
// that needs the connection cache.
void LockShare(CURL *, curl_lock_data data, curl_lock_access, void *user) {
    static_cast<Session *>(user)->locks[data].lock();
}
void UnlockShare(CURL *, curl_lock_data data, void *user) { static_cast<Session *>(user)->locks[data].unlock(); }

// Compares plain ASCII ranges instead of using isalnum, so the result does not change with the
// process's locale.
bool Unreserved(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == '_' || ch == '~';
}

// A timeout option's value in real time, bounded: 0 and "infinite" become the
// default.
bool TimeoutValue(DWORD option, const void *p, DWORD size, DWORD *ms) {
    // The length is checked before the copy, and memcpy is used because the caller's buffer need
    // not be aligned for a DWORD.
    if (!p || size < sizeof(DWORD)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(ms, p, sizeof *ms);
    // One hour is the longest value kept: 3600000 stays as it is, while 3600001 or 0xFFFFFFFF
    // turns into 60000. The send timeout takes the receive default.
    if (*ms == 0 || *ms > 3600000) *ms = option == INTERNET_OPTION_CONNECT_TIMEOUT ? kDefaultConnectMs : kDefaultReceiveMs;
    return true;
}

} // namespace

// libcurl refuses to clean up a share that an easy handle still uses. Connections hold a
// shared_ptr to their session, so this runs after the last of them is gone.
Session::~Session() {
    if (share) Curl().share_cleanup(share);
}

// Returns false so that a caller can set the error and leave in one statement. Functions that
// return a handle set the error themselves and return nullptr.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Several libcurl codes fold into one error where a caller would react the same way, so the
// mapping cannot be turned back into a CURLcode.
DWORD ErrorFromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_INCORRECT_PASSWORD;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    // Part of the body had gone out and libcurl could not rewind it to send it again, so the
    // caller has to repeat the request itself.
    case CURLE_SEND_FAIL_REWIND: return ERROR_INTERNET_FORCE_RETRY;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    // the scheme is always ours: libcurl names an answer that is no HTTP/1.x
    // response (or a redirect elsewhere) so
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    // an FTP server refused a command: its reply is the reason
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS: return ERROR_INTERNET_EXTENDED_ERROR;
    // Local failures land here too, such as CURLE_WRITE_ERROR when a write callback stops a
    // transfer; a caller that knows the real reason replaces the error afterwards.
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

HINTERNET Publish(std::shared_ptr<Object> obj) {
    HANDLE h = NewKernelHandle(std::move(obj));
    return h;
}

// A colon in the host can only mean an IPv6 literal, which needs its brackets back to keep the
// address apart from the port: "::1" with port 21 gives "[::1]:21".
std::string Authority(const Connection &c) {
    std::string host = c.host.find(':') != std::string::npos ? "[" + c.host + "]" : c.host;
    return host + ":" + std::to_string(c.port);
}

// Works on bytes, not characters, so each byte of a UTF-8 sequence gets its own escape. The loop
// variable is unsigned because a negative char would index outside the hex table: 0xE9 gives
// hex[14] and hex[9], "%E9". With keepSlash a path keeps its separators.
std::string Escape(const std::string &s, bool keepSlash) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char ch : s) {
        if (Unreserved(ch) || (keepSlash && ch == '/')) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// The caller owns the returned handle and must clean it up; nullptr means libcurl could not create
// one. The strings set here may change afterwards because libcurl copies string options.
CURL *NewEasy(Connection &c, const char *protocols) {
    CURL *e = Curl().easy_init();
    if (!e) return nullptr;
    Curl().easy_setopt(e, CURLOPT_SHARE, c.session->share);
    // Without this, libcurl may use signals for timeouts in name lookups, which does not work in a
    // process with several threads.
    Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(e, CURLOPT_USERAGENT, c.session->agent.c_str());
    Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // direct connections: no proxy, whatever the environment names
    Curl().easy_setopt(e, CURLOPT_PROXY, "");
    Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c.connectMs));
    // a peer that sends nothing for the receive time, or an FTP reply that
    // takes longer, ends the call (a reply line that never ends included)
    long secs = static_cast<long>((c.receiveMs + 999) / 1000);
    // The receive time is rounded up to whole seconds, so 1500 ms becomes 2 and 1 ms becomes 1.
    // Zero must not get through, as it would switch the low-speed check off.
    if (secs < 1) secs = 1;
    // Below one byte a second, for the whole of the time set next, counts as silence. A slow
    // transfer that keeps moving is not cut off.
    Curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, secs);
    Curl().easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, secs);
    Curl().easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    Curl().easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
    // certificates are always checked; no flag turns that off
    Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // FTP logs in with the user name alone if need be; HTTP sends
    // credentials only once a password is set (a user name alone would go
    // out as "user:" before any server asked)
    if (!c.user.empty() && (c.service == INTERNET_SERVICE_FTP || c.hasPassword)) {
        Curl().easy_setopt(e, CURLOPT_USERNAME, c.user.c_str());
        if (c.hasPassword) Curl().easy_setopt(e, CURLOPT_PASSWORD, c.password.c_str());
    }
    return e;
}

} // namespace yx::plat::inet

using namespace yx::plat;
using namespace yx::plat::inet;

YXPLAT_API HINTERNET InternetOpenA(LPCSTR pszAgent, DWORD dwAccessType, LPCSTR pszProxy, LPCSTR pszProxyBypass,
                                   DWORD dwFlags) {
    // Direct connections only: the platform keeps no proxy settings, so the
    // preconfigured access type means direct as well.
    if (dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG && dwAccessType != INTERNET_OPEN_TYPE_DIRECT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The agent is sent as a header line, and a line break inside it would end that header and
    // start another one.
    if (pszAgent && strpbrk(pszAgent, "\r\n")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Curl().ok) {
        // libcurl is not installed (or not the version the client was built against)
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto s = std::make_shared<Session>();
    s->agent = pszAgent ? pszAgent : "";
    s->share = Curl().share_init();
    if (!s->share) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Curl().share_setopt(s->share, CURLSHOPT_LOCKFUNC, LockShare);
    Curl().share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    // The share keeps a raw pointer to the session for the lock callbacks. It stays valid because
    // the session owns the share and cleans it up in its destructor.
    Curl().share_setopt(s->share, CURLSHOPT_USERDATA, s.get());
    Curl().share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    Curl().share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    Curl().share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // The timeouts are fixed for the session here; changing the process defaults later does not
    // reach sessions already open.
    DWORD tc = g_testConnectMs.load(), tr = g_testReceiveMs.load();
    s->connectMs = tc ? tc : g_connectMs.load();
    s->receiveMs = tr ? tr : g_receiveMs.load();
    return Publish(s);
}

YXPLAT_API HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR pszServerName, INTERNET_PORT nServerPort,
                                      LPCSTR pszUserName, LPCSTR pszPassword, DWORD dwService, DWORD dwFlags,
                                      uintptr_t dwContext) {
    auto s = Get<Session>(hInternet, Kind::Session);
    if (!s) return nullptr;
    // The name becomes the host part of a URL, so characters that would end it there, or turn what
    // stands before them into a user name, are refused along with blanks and line breaks.
    if (!pszServerName || !*pszServerName || strpbrk(pszServerName, "/?#@ \r\n\t")) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    if (dwService != INTERNET_SERVICE_FTP && dwService != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_shared<Connection>();
    c->session = s;
    c->host = pszServerName;
    // An IPv6 address may come in brackets; it is kept bare, "[::1]" as "::1", and Authority puts
    // them back.
    if (c->host.size() > 2 && c->host.front() == '[' && c->host.back() == ']')
        c->host = c->host.substr(1, c->host.size() - 2);
    c->service = dwService;
    c->flags = dwFlags;
    c->port = nServerPort ? nServerPort
                          : (dwService == INTERNET_SERVICE_FTP ? INTERNET_DEFAULT_FTP_PORT : INTERNET_DEFAULT_HTTP_PORT);
    if (pszUserName && *pszUserName) c->user = pszUserName;
    // An empty password still counts as set. Only a null pointer leaves hasPassword false, which
    // decides in NewEasy whether HTTP credentials are sent.
    if (pszPassword) {
        c->password = pszPassword;
        c->hasPassword = true;
    }
    // Copied, not looked up later: a timeout set on the session after this point leaves this
    // connection alone.
    c->connectMs = s->connectMs;
    c->receiveMs = s->receiveMs;
    // An FTP connection logs in at once (a wrong password fails here);
    // an HTTP connection reaches the server with its first request.
    if (dwService == INTERNET_SERVICE_FTP && !FtpLogin(*c)) return nullptr;
    HINTERNET h = Publish(c);
    return h;
}

// Takes the handle out of the table; the object itself lives on while a running call, a connection
// or anything else still holds a shared_ptr to it. Requiring Remove to succeed as well makes a
// second close of the same handle fail.
YXPLAT_API BOOL InternetCloseHandle(HINTERNET hInternet) {
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(hInternet));
    if (!obj || obj->kind != KernelKind::Internet || !KernelTable().Remove(FromHandle(hInternet))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

YXPLAT_API BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID pBuffer, DWORD dwBufferLength) {
    const bool timeout = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT || dwOption == INTERNET_OPTION_SEND_TIMEOUT ||
                         dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT;
    if (!hInternet && timeout) {
        // the process's defaults for the sessions opened after
        DWORD ms;
        if (!TimeoutValue(dwOption, pBuffer, dwBufferLength, &ms)) return FALSE;
        (dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? g_connectMs : g_receiveMs).store(ms);
        return TRUE;
    }
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(hInternet));
    if (!obj || obj->kind != KernelKind::Internet) return Fail(ERROR_INVALID_HANDLE);
    // The cast down to Object is valid only after the kernel kind was checked above; ikind then
    // decides between Session, Connection and the rest.
    auto io = std::static_pointer_cast<Object>(obj);
    switch (dwOption) {
    case INTERNET_OPTION_USERNAME:
    case INTERNET_OPTION_PASSWORD: {
        if (io->ikind != Kind::Connection) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        auto c = std::static_pointer_cast<Connection>(io);
        const char *p = static_cast<const char *>(pBuffer);
        // The text ends at the first null byte or at the given length, whichever comes first, so
        // the buffer need not be terminated. A null buffer gives an empty string.
        std::string text = p ? std::string(p, strnlen(p, dwBufferLength)) : std::string();
        if (dwOption == INTERNET_OPTION_USERNAME) {
            c->user = text;
        } else {
            c->password = text;
            c->hasPassword = true;
        }
        return TRUE;
    }
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT: {
        DWORD ms;
        if (!TimeoutValue(dwOption, pBuffer, dwBufferLength, &ms)) return FALSE;
        DWORD *target = nullptr;
        if (io->ikind == Kind::Session) {
            auto s = std::static_pointer_cast<Session>(io);
            // Send and receive timeouts share one field, so the one set last holds for both.
            target = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? &s->connectMs : &s->receiveMs;
        } else if (io->ikind == Kind::Connection) {
            auto c = std::static_pointer_cast<Connection>(io);
            target = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? &c->connectMs : &c->receiveMs;
        } else {
            return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        }
        *target = ms;
        return TRUE;
    }
    default: return Fail(ERROR_INTERNET_INVALID_OPTION);
    }
}

// Escapes what may not stand in a URL as it is: control bytes, space, bytes
// above 0x7E and the unsafe characters; ICU_ENCODE_SPACES_ONLY escapes
// spaces alone, ICU_NO_ENCODE nothing; ICU_DECODE first turns %XX back.
YXPLAT_API BOOL InternetCanonicalizeUrlA(LPCSTR pszUrl, LPSTR pszBuffer, DWORD *pdwBufferLength, DWORD dwFlags) {
    if (!pszUrl || !pdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
    std::string in = pszUrl;
    if (dwFlags & ICU_DECODE) {
        std::string d;
        for (size_t i = 0; i < in.size(); ++i) {
            auto hexv = [](char ch) {
                return ch >= '0' && ch <= '9' ? ch - '0'
                       : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                       : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                : -1;
            };
            // A '%' without two hex digits after it is kept as it is. The text is decoded once, so
            // "%2541" becomes "%41" and not "A".
            if (in[i] == '%' && i + 2 < in.size() && hexv(in[i + 1]) >= 0 && hexv(in[i + 2]) >= 0) {
                d += static_cast<char>(hexv(in[i + 1]) * 16 + hexv(in[i + 2]));
                i += 2;
            } else {
                d += in[i];
            }
        }
        in = d;
    }
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char ch : in) {
        // '%' is not among the escaped characters, so escapes already in the URL are not escaped a
        // second time: "a%20b c" becomes "a%20b%20c".
        bool esc;
        if (dwFlags & ICU_NO_ENCODE)
            esc = false;
        else if (dwFlags & ICU_ENCODE_SPACES_ONLY)
            esc = ch == ' ';
        else
            esc = ch <= 0x20 || ch >= 0x7F || strchr("<>\"{}|\\^`", ch) != nullptr;
        if (esc) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    // The length means two things: on failure it is the size needed with the terminator, on
    // success the length without it. For "a b" a caller is asked for 6 bytes and then told 5.
    if (!pszBuffer || *pdwBufferLength < out.size() + 1) {
        *pdwBufferLength = static_cast<DWORD>(out.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(pszBuffer, out.c_str(), out.size() + 1);
    *pdwBufferLength = static_cast<DWORD>(out.size());
    return TRUE;
}

// Gives -1 for a handle that is not a connection, and leaves the last error unset by its own
// checks.
YXPLAT_API int YxTestInternetRequestCount(void *hConnect) {
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(hConnect));
    if (!obj || obj->kind != KernelKind::Internet) return -1;
    auto io = std::static_pointer_cast<Object>(obj);
    if (io->ikind != Kind::Connection) return -1;
    return std::static_pointer_cast<Connection>(io)->requests.load();
}

// Affects sessions opened afterwards. The values skip the bounds of TimeoutValue, and passing 0
// brings the process defaults back.
YXPLAT_API void YxTestSetInternetTimeouts(DWORD dwConnectMs, DWORD dwReceiveMs) {
    g_testConnectMs = dwConnectMs;
    g_testReceiveMs = dwReceiveMs;
}
