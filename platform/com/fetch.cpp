// The fetch of data paths and URL bindings.
#include "fetch.h"

#include "http_reader.h"

#include <yx/yxwininet.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace yx::com {

HRESULT FetchPath(std::string path, const std::atomic<bool> &cancel, const std::function<bool(std::string)> &emit,
                  const FetchLength &length) {
    // Seven characters hold either prefix. Only this copy is lowered, so the path keeps its case.
    std::string lower = path.substr(0, 7);
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "http://") {
        HttpReader http(cancel);
        if (length) http.OnLength(length);
        return http.Get(path, [&](std::string part) { return !cancel && emit(std::move(part)); });
    }
    if (lower == "file://") path = path.substr(7);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return INET_E_RESOURCE_NOT_FOUND;
    struct stat st{};
    // Only a regular file has a size that foretells its body; a pipe or device has not. Told
    // before the loop, so it comes ahead of the first part.
    if (length && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) length(static_cast<uint64_t>(st.st_size));
    HRESULT hr = S_OK;
    char buf[65536];
    for (;;) {
        if (cancel) {
            hr = E_ABORT;
            break;
        }
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        // The flag is read again because fread may have blocked for a while. An empty file emits
        // nothing and ends with S_OK.
        if (n && (cancel || !emit(std::string(buf, n)))) {
            hr = E_ABORT;
            break;
        }
        // A short count is the end or an error, and ferror tells which. A file of exactly 65536
        // bytes needs a second round, which reads 0.
        if (n < sizeof buf) {
            if (std::ferror(f)) hr = INET_E_DOWNLOAD_FAILURE;
            break;
        }
    }
    std::fclose(f);
    return hr;
}

namespace {

std::string Scheme(const std::string &url) {
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) return {};
    std::string scheme = url.substr(0, colon);
    for (char &c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

struct UrlParts {
    std::string user, password, host, path = "/";
    // 0 stands for no port in the URL; InternetFetch then puts in the scheme's default.
    int port = 0;
};

// scheme://[user[:password]@]host[:port][/path]; false for anything else.
bool Split(const std::string &url, size_t skip, UrlParts *u) {
    std::string rest = url.substr(skip);
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) u->path = rest.substr(slash);
    // The last at sign divides, so a password may hold one: "a:p@q@host" gives user "a", password
    // "p@q" and host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string who = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = who.find(':');
        u->user = who.substr(0, colon);
        if (colon != std::string::npos) u->password = who.substr(colon + 1);
    }
    const size_t colon = authority.rfind(':');
    // A bracket after the last colon means the colon is inside an IPv6 address: "[::1]" has no
    // port, "[::1]:8080" has 8080.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        // At most five digits keeps atoi within an int; the range check below then drops 0 and
        // 65536 to 99999.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        u->port = std::atoi(port.c_str());
        if (u->port <= 0 || u->port > 65535) return false;
        authority = authority.substr(0, colon);
    }
    u->host = authority;
    return !u->host.empty() && u->path.find_first_of("\r\n") == std::string::npos;
}

bool LoopbackHost(const std::string &host) {
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]";
}

// Closes on every return path, in reverse order of declaration: request, connection, session. A
// copy would close the same handle twice.
struct Handle {
    HINTERNET h;
    ~Handle() {
        if (h) InternetCloseHandle(h);
    }
};

HRESULT InternetFetch(const std::string &scheme, const UrlParts &u, const std::atomic<bool> &cancel,
                      const std::function<bool(std::string)> &emit, const FetchLength &length) {
    Handle session{InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) return INET_E_DOWNLOAD_FAILURE;
    const char *user = u.user.empty() ? nullptr : u.user.c_str();
    const char *password = u.user.empty() ? nullptr : u.password.c_str();
    if (scheme == "ftp") {
        Handle c{InternetConnectA(session.h, u.host.c_str(), static_cast<INTERNET_PORT>(u.port ? u.port : 21), user,
                                  password, INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0)};
        if (!c.h) return INET_E_DOWNLOAD_FAILURE;
        // the file comes whole into a temporary file, then part by part
        char dir[MAX_PATH] = {}, temp[MAX_PATH] = {};
        if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "yxf", 0, temp)) return INET_E_DOWNLOAD_FAILURE;
        // "/pub/a.txt" is asked for as "pub/a.txt"; a bare "/" stays.
        const std::string remote = u.path.size() > 1 ? u.path.substr(1) : u.path;
        // FALSE lets the download overwrite the empty file GetTempFileNameA has just made. Every
        // failure of the transfer is reported as not found.
        HRESULT hr = FtpGetFileA(c.h, remote.c_str(), temp, FALSE, 0, FTP_TRANSFER_TYPE_BINARY, 0)
                         ? FetchPath(temp, cancel, emit, length)
                         : INET_E_RESOURCE_NOT_FOUND;
        DeleteFileA(temp);
        return hr;
    }
    const bool secure = scheme == "https";
    const int port = u.port ? u.port : secure ? INTERNET_DEFAULT_HTTPS_PORT : 80;
    Handle c{InternetConnectA(session.h, u.host.c_str(), static_cast<INTERNET_PORT>(port), user, password,
                              INTERNET_SERVICE_HTTP, 0, 0)};
    if (!c.h) return INET_E_DOWNLOAD_FAILURE;
    Handle r{HttpOpenRequestA(c.h, "GET", u.path.c_str(), nullptr, nullptr, nullptr,
                              0x84000000u | (secure ? INTERNET_FLAG_SECURE : 0u), 0)};
    if (!r.h || !HttpSendRequestA(r.h, nullptr, 0, nullptr, 0)) return INET_E_DOWNLOAD_FAILURE;
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(r.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return INET_E_DOWNLOAD_FAILURE;
    if (status == 404 || status == 410) return INET_E_RESOURCE_NOT_FOUND;
    if (status != 200) return INET_E_DOWNLOAD_FAILURE;
    DWORD body = 0;
    // The first query wrote to size, so it is set again.
    size = sizeof body;
    if (length && HttpQueryInfoA(r.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &body, &size, nullptr))
        length(body);
    char buf[65536];
    for (;;) {
        if (cancel) return E_ABORT;
        DWORD got = 0;
        if (!InternetReadFile(r.h, buf, sizeof buf, &got)) return INET_E_DOWNLOAD_FAILURE;
        if (!got) return S_OK;
        if (!emit(std::string(buf, got))) return E_ABORT;
    }
}

} // namespace

bool FetchableUrl(const std::string &url) {
    const std::string scheme = Scheme(url);
    return scheme.empty() ? !url.empty()
                          : scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ftp";
}

HRESULT FetchUrl(std::string url, const std::atomic<bool> &cancel, const std::function<bool(std::string)> &emit,
                 const FetchLength &length) {
    const std::string scheme = Scheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "ftp")
        return FetchPath(std::move(url), cancel, emit, length);
    UrlParts u;
    if (!Split(url, scheme.size() + 3, &u) || url.compare(scheme.size(), 3, "://") != 0) return INET_E_INVALID_URL;
    // HttpReader sends no credentials, so a URL with a user takes the internet client even on a
    // loopback host.
    if (scheme == "http" && LoopbackHost(u.host) && u.user.empty())
        return FetchPath(std::move(url), cancel, emit, length);
    return InternetFetch(scheme, u, cancel, emit, length);
}

void FetchParts(std::string url, bool binding, const std::atomic<bool> &cancel,
                const std::function<bool(std::string, DWORD, HRESULT)> &post, const FetchLength &length) {
    bool first = true;
    auto send = [&](std::string bytes, DWORD flags, HRESULT error) {
        // A body of one part posts FIRST, then an empty LAST; an empty body posts a single call
        // with both flags. An error after the first call is marked intermediate, since it carries
        // no LAST.
        if (first) flags |= BSCF_FIRSTDATANOTIFICATION;
        else if (!(flags & BSCF_LASTDATANOTIFICATION)) flags |= BSCF_INTERMEDIATEDATANOTIFICATION;
        first = false;
        return post(std::move(bytes), flags, error);
    };
    auto emit = [&](std::string part) { return !cancel && send(std::move(part), 0, S_OK); };
    const HRESULT hr =
        binding ? FetchUrl(std::move(url), cancel, emit, length) : FetchPath(std::move(url), cancel, emit, length);
    if (cancel) return;
    if (FAILED(hr)) send(std::string(), 0, hr);
    else send(std::string(), BSCF_LASTDATANOTIFICATION, S_OK);
}

} // namespace yx::com
