// HTTP requests over libcurl. A send runs the transfer until the response's
// headers are in; the body then arrives as InternetReadFile asks for it (the
// transfer pauses while a bounded amount waits unread).
#include "inet_internal.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace yx::plat::inet {

namespace {

// 4 MiB. OnBody compares the unread count with this before it appends, so the buffer can go past
// it by one delivery. The reading side resumes at half of it, not just below it.
constexpr size_t kUnreadMax = 4u << 20;
// Counts the status line too, since OnHeader keeps it in the same vector: one status line and 999
// header lines fit, and the next line aborts the transfer.
constexpr size_t kHeaderLinesMax = 1000;

} // namespace

// One HTTP request handle and the transfer it is running. The fields down to bodyTotal describe
// what to send and survive Reset, so a handle can be sent again. Those from multi on belong to one
// transfer. libcurl's callbacks get a raw pointer to this object, so it must stay at its address
// while easy exists.
struct Request : Object {
    Request() : Object(Kind::Request) {}
    // The destructor body runs before the members are destroyed, so conn, and through it the
    // session with the share that easy was made on, is still alive while the transfer is torn
    // down.
    ~Request() override { Reset(); }

    std::shared_ptr<Connection> conn;
    std::string verb, object, version, referrer;
    DWORD flags = 0;

    // a body being written (HttpSendRequestExA .. HttpEndRequestA)
    bool writing = false;
    std::string pendingHeaders, body;
    // The length announced in HttpSendRequestExA. InternetWriteFile keeps body.size() at or below
    // it, and HttpEndRequestA wants the two equal.
    size_t bodyTotal = 0;

    // the transfer
    CURLM *multi = nullptr;
    // Non-null only from a Start onwards; a failed Start clears it again through Reset. Started
    // takes it as the sign that a response can be queried and read.
    CURL *easy = nullptr;
    // libcurl keeps a pointer to this list and does not copy it, so it has to live as long as easy
    // does.
    curl_slist *headers = nullptr;
    std::string sendBody;
    size_t sendPos = 0;
    std::string rx;
    // Bytes of rx before this offset were handed to the reader already; OnBody drops them from
    // time to time.
    size_t rxPos = 0;
    // headersDone only ends the wait in Start: it is also set when the transfer ends without an
    // answer. headersIn below tells the two cases apart.
    bool paused = false, done = false, headersDone = false;
    bool headersIn = false; // a final response's headers arrived
    CURLcode result = CURLE_OK;
    int status = 0;
    std::string statusText, httpVersion;
    std::vector<std::string> headerLines;
    bool sawLocation = false;

    // Returns the transfer half to its unsent state and may be called at any stage, including when
    // only some of the handles were made. The easy handle leaves the multi before either is
    // destroyed, and the header list goes last because easy refers to it.
    void Reset() {
        if (easy) {
            if (multi) Curl().multi_remove_handle(multi, easy);
            Curl().easy_cleanup(easy);
        }
        if (multi) Curl().multi_cleanup(multi);
        Curl().slist_free_all(headers);
        easy = nullptr;
        multi = nullptr;
        headers = nullptr;
        sendBody.clear();
        sendPos = 0;
        rx.clear();
        rxPos = 0;
        paused = done = headersDone = headersIn = false;
        result = CURLE_OK;
        status = 0;
        statusText.clear();
        httpVersion.clear();
        headerLines.clear();
        sawLocation = false;
    }

    size_t Unread() const { return rx.size() - rxPos; }

    bool Follows() const { return !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT); }

    // Runs the transfer until ready() or its end.
    void Pump(const std::function<bool()> &ready) {
        // The condition is tested before any network work, so a reader whose bytes are already
        // buffered does not touch the socket.
        while (!done && !ready()) {
            int running = 0;
            Curl().multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg *m = Curl().multi_info_read(multi, &left)) {
                if (m->msg == CURLMSG_DONE) {
                    done = true;
                    // Lets a wait for headers finish even if the transfer failed before they came;
                    // Start then looks at headersIn.
                    headersDone = true;
                    result = m->data.result;
                }
            }
            // Tested again before the poll: multi_perform may just have delivered what the caller
            // wants, and polling now could hold it back for up to 200 ms.
            if (done || ready()) break;
            // Returns with ready() still false, so callers that need more data call Resume first.
            if (paused) break; // nothing moves until the reader takes bytes
            // The 200 ms is only the longest single sleep. Socket activity ends it sooner, and the
            // loop goes on until ready() or the end of the transfer.
            Curl().multi_poll(multi, nullptr, 0, 200, nullptr);
        }
    }

    void Resume() {
        // The gap between the two thresholds avoids pausing and resuming for each small read: a
        // transfer paused at 4 MiB stays paused at exactly 2 MiB unread and continues one byte
        // below that.
        if (paused && Unread() < kUnreadMax / 2) {
            // Cleared before the call, because easy_pause may deliver the held data at once
            // through OnBody, which can set paused again. Clearing it afterwards would lose that.
            paused = false;
            Curl().easy_pause(easy, CURLPAUSE_CONT);
        }
    }
};

namespace {

// libcurl passes one complete header line per call, without a terminating zero, hence the copy.
// Returning anything but n makes libcurl abort the transfer.
size_t OnHeader(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Request *>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        // a new response (after an interim one or a followed redirect)
        if (r->status >= 300 && r->status < 400 && r->sawLocation && r->Follows()) ++r->conn->requests;
        r->headerLines.clear();
        r->sawLocation = false;
        // "HTTP/1.1 404 Not Found" gives version "HTTP/1.1", status 404 and text "Not Found".
        // "HTTP/2 200" has no second space, so the text stays empty.
        size_t sp = line.find(' ');
        r->httpVersion = line.substr(0, sp);
        r->status = 0;
        r->statusText.clear();
        if (sp != std::string::npos) {
            r->status = atoi(line.c_str() + sp + 1);
            size_t sp2 = line.find(' ', sp + 1);
            if (sp2 != std::string::npos) r->statusText = line.substr(sp2 + 1);
        }
        r->headerLines.push_back(line);
        return n;
    }
    if (line.empty()) {
        // The blank line closes one response's headers, but not always the final one's. After "100
        // Continue" or a 302 that libcurl will follow, another status line comes and the wait goes
        // on. A 302 without a Location, or with redirects turned off, is final and goes to the
        // caller as it is.
        bool interim = r->status >= 100 && r->status < 200;
        bool redirect = r->Follows() && r->sawLocation &&
                        (r->status == 301 || r->status == 302 || r->status == 303 || r->status == 307 ||
                         r->status == 308);
        if (!interim && !redirect) r->headersDone = r->headersIn = true;
        return n;
    }
    // Returning 0 for a non-empty line ends the transfer with an error, which bounds the memory a
    // server can make headerLines use.
    if (r->headerLines.size() >= kHeaderLinesMax) return 0;
    if (strncasecmp(line.c_str(), "location:", 9) == 0) r->sawLocation = true;
    r->headerLines.push_back(line);
    return n;
}

size_t OnBody(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Request *>(user);
    size_t n = size * count;
    // On a pause libcurl keeps this block and delivers it again after Resume, so nothing may be
    // stored here or the bytes would appear twice.
    if (r->Unread() >= kUnreadMax) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Storage is reclaimed cheaply when all was read. Otherwise the read part is cut off only once
    // it exceeds 1 MiB, so that the unread rest is not moved at every delivery.
    if (r->rxPos == r->rx.size()) {
        r->rx.clear();
        r->rxPos = 0;
    } else if (r->rxPos > (1u << 20)) {
        r->rx.erase(0, r->rxPos);
        r->rxPos = 0;
    }
    r->rx.append(data, n);
    return n;
}

size_t OnSendBody(char *data, size_t size, size_t count, void *user) {
    auto *r = static_cast<Request *>(user);
    // Once everything is sent this is 0, which libcurl takes as the end of the body. A 40000-byte
    // body asked for in blocks of 16384 goes out as 16384, 16384 and 7232.
    size_t n = std::min(size * count, r->sendBody.size() - r->sendPos);
    memcpy(data, r->sendBody.data() + r->sendPos, n);
    r->sendPos += n;
    return n;
}

// Lets libcurl rewind the body when it has to send it again. An offset equal to the size is
// allowed and means nothing is left to send.
int OnSeekBody(void *user, curl_off_t offset, int origin) {
    auto *r = static_cast<Request *>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > r->sendBody.size())
        return CURL_SEEKFUNC_CANTSEEK;
    r->sendPos = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Names compare without regard to case and must be followed directly by the colon, so
// "Content-Type" does not match a line "Content-Type-Extra: x". The byte at n is read only after n
// characters matched, so a shorter line is not overrun.
bool HasHeader(const curl_slist *l, const char *name) {
    size_t n = strlen(name);
    for (; l; l = l->next)
        if (strncasecmp(l->data, name, n) == 0 && l->data[n] == ':') return true;
    return false;
}

// Escapes what may not stand in a request line as it is.
std::string CleanObject(const std::string &object) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    if (object.empty() || object[0] != '/') out = "/";
    for (unsigned char ch : object) {
        // Controls, spaces and bytes from 0x7F up are escaped: "a b" becomes "/a%20b" and byte
        // 0xE9 becomes "%E9". Line breaks are covered too, so a name cannot end the request line
        // early. '%' passes through, which keeps names that are already escaped from being escaped
        // twice.
        if (ch <= 0x20 || ch >= 0x7F) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// Starts the request with these headers and body and runs it until the
// response's headers are in. rewindable: libcurl may send the body again on
// its own (a fresh connection after a kept one died); otherwise such a
// resend is left to the caller as ERROR_INTERNET_FORCE_RETRY.
bool Start(Request &r, const std::string &extraHeaders, std::string body, bool rewindable) {
    // Drops any earlier transfer on this handle. extraHeaders may refer to r.pendingHeaders, which
    // Reset leaves alone.
    r.Reset();
    Connection &c = *r.conn;
    curl_slist *list = nullptr;
    size_t i = 0;
    // Cuts at each CR or LF. A CRLF pair gives an empty piece between the two, which is skipped
    // like any line without a colon.
    while (i < extraHeaders.size()) {
        size_t end = extraHeaders.find_first_of("\r\n", i);
        if (end == std::string::npos) end = extraHeaders.size();
        std::string line = extraHeaders.substr(i, end - i);
        i = end + 1;
        if (line.empty() || line.find(':') == std::string::npos) continue;
        // slist_append returns null on failure and leaves the old list intact, so the result goes
        // to a second variable first; assigning it to list directly would leak what was built.
        curl_slist *next = Curl().slist_append(list, line.c_str());
        if (!next) {
            Curl().slist_free_all(list);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        list = next;
    }
    // as the system's client: no 100-continue round, no content type it was not given
    const char *quiet[] = {"Expect:", "Content-Type:"};
    for (const char *q : quiet) {
        std::string name(q, strlen(q) - 1);
        if (HasHeader(list, name.c_str())) continue;
        curl_slist *next = Curl().slist_append(list, q);
        if (!next) {
            Curl().slist_free_all(list);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        list = next;
    }
    // From here the request owns the list, and the failure paths below free it through Reset.
    r.headers = list;
    r.sendBody = std::move(body);

    const char *protocols = (r.flags & INTERNET_FLAG_SECURE) ? "https" : "http";
    r.easy = NewEasy(c, protocols);
    r.multi = Curl().multi_init();
    if (!r.easy || !r.multi) {
        r.Reset();
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    CURL *e = r.easy;
    std::string url = std::string(protocols) + "://" + Authority(c) + CleanObject(r.object);
    Curl().easy_setopt(e, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(e, CURLOPT_HTTPHEADER, r.headers);
    if (c.hasPassword && !c.user.empty()) Curl().easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    // Any version string other than exactly "HTTP/1.0" is sent as 1.1.
    if (r.version == "HTTP/1.0")
        Curl().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    else
        Curl().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (!r.referrer.empty()) Curl().easy_setopt(e, CURLOPT_REFERER, r.referrer.c_str());
    if (r.Follows()) {
        Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        // At an eleventh redirect libcurl ends with an error. OnHeader still took that response
        // for one to be followed, so headersIn is false and Start fails.
        Curl().easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    }
    Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl().easy_setopt(e, CURLOPT_HEADERDATA, &r);
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, &r);
    // The verb is compared by case. A GET with a body takes the last branch: it is set up as a
    // POST so that the body is sent, and CURLOPT_CUSTOMREQUEST puts the real verb on the request
    // line.
    bool hasBody = !r.sendBody.empty();
    if (r.verb == "GET" && !hasBody) {
        Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.verb == "HEAD" && !hasBody) {
        Curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (r.verb == "PUT") {
        Curl().easy_setopt(e, CURLOPT_UPLOAD, 1L);
        Curl().easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r.sendBody.size()));
    } else {
        Curl().easy_setopt(e, CURLOPT_POST, 1L);
        Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.sendBody.size()));
        if (r.verb != "POST") Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
        // a 303 or a followed 301/302 turns the request into a GET, as browsers do
    }
    Curl().easy_setopt(e, CURLOPT_READFUNCTION, OnSendBody);
    Curl().easy_setopt(e, CURLOPT_READDATA, &r);
    // Without a seek function libcurl cannot rewind data that comes from a read callback, so a
    // resend fails instead of going out with a partial body.
    if (rewindable) {
        Curl().easy_setopt(e, CURLOPT_SEEKFUNCTION, OnSeekBody);
        Curl().easy_setopt(e, CURLOPT_SEEKDATA, &r);
    }
    if (Curl().multi_add_handle(r.multi, e) != CURLM_OK) {
        r.Reset();
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Counts the first request; OnHeader adds one for each redirect followed.
    ++c.requests;
    r.Pump([&r] { return r.headersDone; });
    // a transfer that failed after the headers leaves its error to the reads;
    // one that ended before them, even without an error of libcurl's (closed
    // inside the headers), has no answer
    if (r.done && !r.headersIn) {
        // Taken before Reset, which sets result back to CURLE_OK.
        DWORD err = r.result != CURLE_OK ? ErrorFromCurl(r.result) : ERROR_HTTP_INVALID_SERVER_RESPONSE;
        r.Reset();
        return Fail(err);
    }
    return true;
}

// Get for calls that need a response. A request that was never sent, whose send failed, or whose
// body is still being written has no easy handle and gives the state error.
std::shared_ptr<Request> Started(HINTERNET h) {
    auto r = Get<Request>(h, Kind::Request);
    if (r && !r->easy) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return nullptr;
    }
    return r;
}

// Header text of a query: the status line and the header lines, or one value.
bool QueryText(const Request &r, DWORD level, const char *custom, std::string *out) {
    switch (level) {
    case HTTP_QUERY_STATUS_CODE: *out = std::to_string(r.status); return true;
    case HTTP_QUERY_STATUS_TEXT: *out = r.statusText; return true;
    case HTTP_QUERY_VERSION: *out = r.httpVersion; return true;
    // Lines are stored without their line ends, so these are put back, and an empty line closes
    // the block.
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        out->clear();
        for (const auto &l : r.headerLines) *out += l + "\r\n";
        *out += "\r\n";
        return true;
    default: break;
    }
    const char *name = level == HTTP_QUERY_CONTENT_TYPE     ? "Content-Type"
                       : level == HTTP_QUERY_CONTENT_LENGTH ? "Content-Length"
                       : level == HTTP_QUERY_CUSTOM         ? custom
                                                            : nullptr;
    if (!name) return Fail(ERROR_INTERNET_INVALID_OPTION);
    size_t n = strlen(name);
    // Starts at 1 because entry 0 is the status line. With a repeated header the first one wins.
    // "Content-Length:  42 " gives "42", and a header without a value gives an empty string and
    // success.
    for (size_t i = 1; i < r.headerLines.size(); ++i) {
        const std::string &l = r.headerLines[i];
        if (l.size() > n && strncasecmp(l.c_str(), name, n) == 0 && l[n] == ':') {
            size_t v = l.find_first_not_of(" \t", n + 1);
            *out = v == std::string::npos ? std::string() : l.substr(v);
            while (!out->empty() && (out->back() == ' ' || out->back() == '\t')) out->pop_back();
            return true;
        }
    }
    return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
}

} // namespace
} // namespace yx::plat::inet

using namespace yx::plat;
using namespace yx::plat::inet;

// Only records the request; nothing is sent until HttpSendRequestA or HttpEndRequestA. The request
// shares ownership of its connection, so the connection object outlives the closing of its own
// handle.
YXPLAT_API HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR pszVerb, LPCSTR pszObjectName, LPCSTR pszVersion,
                                      LPCSTR pszReferrer, LPCSTR *ppszAcceptTypes, DWORD dwFlags,
                                      uintptr_t dwContext) {
    auto c = Get<Connection>(hConnect, Kind::Connection);
    if (!c) return nullptr;
    if (c->service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    std::string verb = pszVerb && *pszVerb ? pszVerb : "GET";
    // Letters only, which keeps spaces and line breaks out of the request line; it also refuses
    // verbs with a hyphen.
    for (char ch : verb)
        if (!isalpha(static_cast<unsigned char>(ch))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    // The referrer goes into a header of its own, where a line break would start another header.
    // The object name needs no such test because CleanObject escapes it.
    if ((pszReferrer && strpbrk(pszReferrer, "\r\n")) || (pszVersion && strpbrk(pszVersion, "\r\n"))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto r = std::make_shared<Request>();
    r->conn = c;
    r->verb = verb;
    r->object = pszObjectName && *pszObjectName ? pszObjectName : "/";
    r->version = pszVersion && *pszVersion ? pszVersion : "HTTP/1.1";
    r->referrer = pszReferrer ? pszReferrer : "";
    r->flags = dwFlags;
    return Publish(r);
}

// Copies headers and body, so the caller's buffers are free again on return. A header length of -1
// means the text ends at its zero; with any other length it ends at the zero or at that length,
// whichever comes first.
YXPLAT_API BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR pszHeaders, DWORD dwHeadersLength, LPVOID pOptional,
                                 DWORD dwOptionalLength) {
    auto r = Get<Request>(hRequest, Kind::Request);
    if (!r) return FALSE;
    std::string headers;
    if (pszHeaders)
        headers = dwHeadersLength == static_cast<DWORD>(-1) ? std::string(pszHeaders)
                                                            : std::string(pszHeaders, strnlen(pszHeaders, dwHeadersLength));
    std::string body;
    if (pOptional && dwOptionalLength) body.assign(static_cast<const char *>(pOptional), dwOptionalLength);
    // Gives up a body begun with HttpSendRequestExA, so later InternetWriteFile calls fail.
    r->writing = false;
    return Start(*r, headers, std::move(body), true);
}

// Sends nothing: it stores the headers and the first piece of the body and opens the handle for
// InternetWriteFile. The transfer starts in HttpEndRequestA, when the whole body is in memory.
YXPLAT_API BOOL HttpSendRequestExA(HINTERNET hRequest, INTERNET_BUFFERSA *pBuffersIn, INTERNET_BUFFERSA *pBuffersOut,
                                   DWORD dwFlags, uintptr_t dwContext) {
    auto r = Get<Request>(hRequest, Kind::Request);
    if (!r) return FALSE;
    r->Reset();
    r->pendingHeaders.clear();
    r->body.clear();
    r->bodyTotal = 0;
    if (pBuffersIn) {
        if (pBuffersIn->lpcszHeader) {
            DWORD n = pBuffersIn->dwHeadersLength;
            r->pendingHeaders = n == static_cast<DWORD>(-1)
                                    ? std::string(pBuffersIn->lpcszHeader)
                                    : std::string(pBuffersIn->lpcszHeader, strnlen(pBuffersIn->lpcszHeader, n));
        }
        r->bodyTotal = pBuffersIn->dwBufferTotal;
        if (pBuffersIn->lpvBuffer && pBuffersIn->dwBufferLength) {
            // The first piece counts towards the announced total, so it cannot be longer than
            // that.
            if (pBuffersIn->dwBufferLength > r->bodyTotal) return Fail(ERROR_INVALID_PARAMETER);
            r->body.assign(static_cast<const char *>(pBuffersIn->lpvBuffer), pBuffersIn->dwBufferLength);
        }
    }
    try {
        // Takes the memory for the whole announced body now, so a size that cannot be held is
        // refused here and not halfway through the writes.
        r->body.reserve(r->bodyTotal);
    } catch (const std::bad_alloc &) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    r->writing = true;
    return TRUE;
}

YXPLAT_API BOOL InternetWriteFile(HINTERNET hFile, const void *pBuffer, DWORD dwNumberOfBytesToWrite,
                                  DWORD *pdwNumberOfBytesWritten) {
    auto r = Get<Request>(hFile, Kind::Request);
    if (!r) return FALSE;
    if (pdwNumberOfBytesWritten) *pdwNumberOfBytesWritten = 0;
    if (!r->writing) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!pBuffer && dwNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
    // no more than the announced length
    if (dwNumberOfBytesToWrite > r->bodyTotal - r->body.size()) return Fail(ERROR_INTERNET_INVALID_OPERATION);
    r->body.append(static_cast<const char *>(pBuffer), dwNumberOfBytesToWrite);
    if (pdwNumberOfBytesWritten) *pdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
    return TRUE;
}

YXPLAT_API BOOL HttpEndRequestA(HINTERNET hRequest, INTERNET_BUFFERSA *pBuffersOut, DWORD dwFlags,
                                uintptr_t dwContext) {
    auto r = Get<Request>(hRequest, Kind::Request);
    if (!r) return FALSE;
    // A body that is still short leaves the writing state as it was, so the caller can write the
    // rest and call again.
    if (!r->writing || r->body.size() != r->bodyTotal) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    r->writing = false;
    std::string body = std::move(r->body);
    // A moved-from string has no guaranteed content, so it is emptied explicitly. The body is now
    // gone from the request; sending it again means starting over at HttpSendRequestExA.
    r->body.clear();
    return Start(*r, r->pendingHeaders, std::move(body), false);
}

YXPLAT_API BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID pBuffer, DWORD *pdwBufferLength,
                               DWORD *pdwIndex) {
    auto r = Started(hRequest);
    if (!r) return FALSE;
    if (!pdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
    // The low 16 bits choose the item; flags such as HTTP_QUERY_FLAG_NUMBER sit above them.
    DWORD level = dwInfoLevel & 0xFFFF;
    if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
        long value;
        if (level == HTTP_QUERY_STATUS_CODE) {
            value = r->status;
        } else {
            std::string text;
            if (!QueryText(*r, level, static_cast<const char *>(pBuffer), &text)) return FALSE;
            char *end = nullptr;
            value = strtol(text.c_str(), &end, 10);
            // The whole value must be a number: "42" passes, while "42 bytes" or an empty value is
            // an error.
            if (text.empty() || *end) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        }
        if (!pBuffer || *pdwBufferLength < sizeof(DWORD)) {
            *pdwBufferLength = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        DWORD v = static_cast<DWORD>(value);
        memcpy(pBuffer, &v, sizeof v);
        *pdwBufferLength = sizeof v;
        return TRUE;
    }
    std::string text;
    std::string custom;
    // For a custom query the buffer carries the header name in and the value out, so the name is
    // copied before anything is written there.
    if (level == HTTP_QUERY_CUSTOM && pBuffer && *pdwBufferLength)
        custom.assign(static_cast<const char *>(pBuffer),
                      strnlen(static_cast<const char *>(pBuffer), *pdwBufferLength));
    if (!QueryText(*r, level, custom.c_str(), &text)) return FALSE;
    // copies what fits, always terminated; a short buffer still fails
    if (pBuffer && *pdwBufferLength) {
        // "text/html" into 5 bytes stores "text" and a zero, sets the length to 10 (terminator
        // included) and fails. With 10 bytes or more it succeeds and the length is 9, without the
        // terminator.
        size_t n = std::min<size_t>(text.size(), *pdwBufferLength - 1);
        memcpy(pBuffer, text.data(), n);
        static_cast<char *>(pBuffer)[n] = 0;
    }
    if (!pBuffer || *pdwBufferLength < text.size() + 1) {
        *pdwBufferLength = static_cast<DWORD>(text.size() + 1);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *pdwBufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

// Blocks until at least one byte is buffered or the transfer ends. Success with a count of 0
// therefore means the end of the body.
YXPLAT_API BOOL InternetQueryDataAvailable(HINTERNET hFile, DWORD *pdwNumberOfBytesAvailable, DWORD dwFlags,
                                           uintptr_t dwContext) {
    auto r = Started(hFile);
    if (pdwNumberOfBytesAvailable) *pdwNumberOfBytesAvailable = 0;
    if (!r) return FALSE;
    if (!pdwNumberOfBytesAvailable) return Fail(ERROR_INVALID_PARAMETER);
    // Has to come before Pump, which returns at once while the transfer is paused.
    r->Resume();
    r->Pump([&r] { return r->Unread() > 0; });
    // Bytes that arrived before a failure are still offered; the error shows only when none are
    // left.
    if (r->Unread() == 0 && r->done && r->result != CURLE_OK) return Fail(ErrorFromCurl(r->result));
    *pdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(r->Unread(), 0xFFFFFFFFu));
    return TRUE;
}

// Waits for the first bytes only, then returns what is at hand: asked for 8192 with 3000 buffered
// and no more arriving meanwhile, it returns 3000. Success with 0 bytes read for a non-empty
// request marks the end of the body.
YXPLAT_API BOOL InternetReadFile(HINTERNET hFile, LPVOID pBuffer, DWORD dwNumberOfBytesToRead,
                                 DWORD *pdwNumberOfBytesRead) {
    if (pdwNumberOfBytesRead) *pdwNumberOfBytesRead = 0;
    auto r = Started(hFile);
    if (!r) return FALSE;
    if (!pdwNumberOfBytesRead || (!pBuffer && dwNumberOfBytesToRead)) return Fail(ERROR_INVALID_PARAMETER);
    char *out = static_cast<char *>(pBuffer);
    size_t got = 0;
    while (got < dwNumberOfBytesToRead) {
        if (r->Unread() == 0) {
            if (r->done) break;
            r->Resume();
            // a read returns what is there once something is
            if (got > 0) break;
            r->Pump([&r] { return r->Unread() > 0; });
            continue;
        }
        size_t n = std::min<size_t>(r->Unread(), dwNumberOfBytesToRead - got);
        // The source address is worked out anew on each pass, since Resume and Pump can run
        // OnBody, which may move or reallocate rx.
        memcpy(out + got, r->rx.data() + r->rxPos, n);
        r->rxPos += n;
        got += n;
        // Comes after rxPos has moved, so the bytes just copied count as read when Resume compares
        // with its threshold.
        r->Resume();
    }
    *pdwNumberOfBytesRead = static_cast<DWORD>(got);
    // If the transfer broke after some data, the reads that deliver that data succeed and the next
    // one, with nothing left to give, reports the error.
    if (got == 0 && r->done && r->result != CURLE_OK) return Fail(ErrorFromCurl(r->result));
    return TRUE;
}
