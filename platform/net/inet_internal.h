// The internet client's objects: a session owns one libcurl share (its
// connection cache, name look-ups and TLS sessions), a connection keeps the
// server, the credentials and, for FTP, the current folder; every transfer is
// an easy handle of its own on that share.
#pragma once

#include "../base/handles.h"

#include <yx/yxwininet.h>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace yx::plat::inet {

enum class Kind { Session, Connection, Request, Find };

struct Object : KernelObject {
    explicit Object(Kind k) : KernelObject(KernelKind::Internet), ikind(k) {}
    const Kind ikind;
};

struct Session : Object {
    Session() : Object(Kind::Session) {}
    ~Session() override;
    std::string agent;
    CURLSH *share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
    DWORD connectMs = 0, receiveMs = 0;
};

struct Connection : Object {
    Connection() : Object(Kind::Connection) {}
    std::shared_ptr<Session> session;
    std::string host;
    unsigned port = 0;
    DWORD service = 0, flags = 0;
    std::string user, password;
    bool hasPassword = false;
    DWORD connectMs = 0, receiveMs = 0;
    // FTP: the folder later names are resolved in, as the server wrote it
    // in its PWD reply; whether the server lists by MLSD (-1 not known yet)
    std::string cwd = "/";
    int mlsd = -1;
    std::atomic<int> requests{0};
};

// libcurl is opened by its soname at the first session rather than linked:
// it brings some thirty libraries (TLS, Kerberos, LDAP, SSH, ...) whose
// constructors would otherwise run in every process of the toolkit.
#define YX_CURL_CALLS(X) \
    X(easy_cleanup) X(easy_init) X(easy_pause) X(easy_perform) X(easy_setopt) X(global_init) \
    X(multi_add_handle) X(multi_cleanup) X(multi_info_read) X(multi_init) X(multi_perform) X(multi_poll) \
    X(multi_remove_handle) X(share_cleanup) X(share_init) X(share_setopt) X(slist_append) X(slist_free_all)
struct CurlLibrary {
    bool ok = false; // opened, every call bound and the library set up
#define YX_CURL_MEMBER(n) decltype(&::curl_##n) n = nullptr;
    YX_CURL_CALLS(YX_CURL_MEMBER)
#undef YX_CURL_MEMBER
};
// The library, opened at the first call; ok is false where it is missing.
// Its calls are valid once a session exists.
const CurlLibrary &Curl();

struct Request;
struct FindList;

// Errors of the family kept by GetLastError.
bool Fail(DWORD error);
DWORD ErrorFromCurl(CURLcode code);

template <class T>
std::shared_ptr<T> Get(HINTERNET h, Kind kind) {
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(h));
    if (!obj || obj->kind != KernelKind::Internet) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto io = std::static_pointer_cast<Object>(obj);
    if (io->ikind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(io);
}

HINTERNET Publish(std::shared_ptr<Object> obj);

// An easy handle on the connection's session with the common settings
// (agent, share, time limits, protocols); null without memory.
CURL *NewEasy(Connection &c, const char *protocols);
// "host:port" as a URL writes it (IPv6 literals in brackets).
std::string Authority(const Connection &c);
// Percent-encodes every byte but the unreserved ones (and '/' when asked).
std::string Escape(const std::string &s, bool keepSlash);

// FTP's listing parser, apart for its tests: one line of MLSD or LIST (Unix
// ls -l or DOS) output into find data; false for lines that name no entry
// ("total", ".", "..", broken or over-long lines). nowUnix anchors LIST
// dates that carry no year.
bool ParseMlsdLine(const std::string &line, WIN32_FIND_DATAA *fd);
bool ParseListLine(const std::string &line, WIN32_FIND_DATAA *fd, int64_t nowUnix);

} // namespace yx::plat::inet
