// The HTTP calls: one request at a time on a connection, bodies posted as
// one multipart field or as a URL-encoded form, one answer to a server that
// asks for the user name and password.
#include "record.h"
#include "export_guard.h"

#include <yx/yxfile.h>

#include <cstring>
#include <string>
#include <vector>

using namespace yx::inet;

namespace {

// Runs HTTP requests on a record that holds the connection, the open request and copies of what
// was used to open it. Connecting comes first, then opening a request, then a send, after which
// the status and the answer are read from the same request handle. The kept verb, object, version,
// referrer and flags let Reopen build the request anew, as a body post and a repeat after a 401
// need. The form, data and bitmap sends meet in Post, while Y_InetHttpSendRequest has its own,
// similar loop. Client failures come back through MapError.
const char *const kVerbs[] = {"GET", "PUT", "POST"};
constexpr int kStatusNoRequest = YX_INET_ERR_NO_REQUEST;
constexpr int kStatusAuth = YX_INET_ERR_AUTH;
constexpr size_t kFormMax = YX_INET_FORM_TEXT_MAX;
// Tested before each read of 512 bytes, so 128 full reads reach it and Drain stops.
constexpr size_t kDrainMax = 64 * 1024;

// Multipart delimiters are the boundary named here with two dashes in front, so kPartStart and
// kTrailer carry two dashes more than this header. Changing the boundary means changing all three
// texts together.
const char kMultipartType[] = "Content-Type: multipart/form-data; boundary=-------------YorlBDRY";
const char kPartStart[] = "---------------YorlBDRY\r\n";
const char kTrailer[] = "\r\n---------------YorlBDRY--\r\n"; // 29 bytes
const char kFormType[] = "Content-Type: application/x-www-form-urlencoded";

// Reads the last error, so it must run directly after the failed call, before another call can
// replace the reason.
int Mapped() { return MapError(GetLastError()); }

// Closes the current request and opens one with the kept verb, object,
// version, referrer and flags.
int Reopen(Record *rec) {
    if (rec->hRequest) InternetCloseHandle(rec->hRequest);
    // The result is stored even when it is null: after a failed reopen the record has no request,
    // and later sends answer kStatusNoRequest instead of using the closed handle.
    rec->hRequest = HttpOpenRequestA(rec->hConnect, kVerbs[rec->nVerb], rec->szObject, rec->szVersion,
                                     rec->szReferrer, nullptr, rec->uFlags, 1);
    return rec->hRequest ? 1 : Mapped();
}

// A result of 1 means that a status was read, not that the server agreed: a 404 also gives 1, with
// 404 in *status. On failure *status is 0.
int QueryStatus(HINTERNET hRequest, int *status) {
    DWORD code = 0, len = sizeof code;
    if (!HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &len, nullptr)) {
        *status = 0;
        return Mapped();
    }
    *status = static_cast<int>(code);
    return 1;
}

// Reads what is left of a refusal so the connection can be kept, up to a bound.
void Drain(HINTERNET hRequest) {
    // The content is thrown away, so one small buffer is reused for every read.
    char buf[512];
    size_t total = 0;
    DWORD got = 0;
    while (total < kDrainMax && InternetReadFile(hRequest, buf, sizeof buf, &got) && got > 0) total += got;
}

// After a 401: the kept user name and password go on the connection.
void SetCredentials(Record *rec) {
    // Set on the connection, not on the refused request, so the request that Reopen creates next
    // can use them.
    InternetSetOptionA(rec->hConnect, INTERNET_OPTION_USERNAME, rec->szUser,
                       static_cast<DWORD>(strlen(rec->szUser)));
    InternetSetOptionA(rec->hConnect, INTERNET_OPTION_PASSWORD, rec->szPassword,
                       static_cast<DWORD>(strlen(rec->szPassword)));
}

// Borrows its bytes: the owner must keep them alive until Post returns, since a repeated round
// reads them again. The body is written piece by piece and never joined in one buffer.
struct Piece {
    const void *data;
    size_t size;
};

// One body post on the current request; a forced retry sends it once more.
int PostOnce(Record *rec, const char *header, const std::vector<Piece> &pieces) {
    size_t total = 0;
    for (const Piece &p : pieces) total += p.size;
    // The total is announced as a DWORD and would wrap if larger: 0x100000005 would be announced
    // as 5. The check also makes the cast of each single piece's size below lossless.
    if (total > 0xFFFFFFFFu) return -13;
    // The second round runs just for ERROR_INTERNET_FORCE_RETRY and uses the same request handle;
    // headers and pieces are sent again from the start.
    for (int round = 0; round < 2; ++round) {
        INTERNET_BUFFERSA in;
        memset(&in, 0, sizeof in);
        in.dwStructSize = sizeof in;
        in.lpcszHeader = header;
        in.dwHeadersLength = static_cast<DWORD>(strlen(header));
        in.dwBufferTotal = static_cast<DWORD>(total);
        if (!HttpSendRequestExA(rec->hRequest, &in, nullptr, HSR_INITIATE, 1)) return Mapped();
        for (const Piece &p : pieces) {
            DWORD written = 0;
            // An empty piece is skipped, which also keeps the null pointer of an empty body away
            // from the client.
            if (p.size && !InternetWriteFile(rec->hRequest, p.data, static_cast<DWORD>(p.size), &written))
                return Mapped();
        }
        if (HttpEndRequestA(rec->hRequest, nullptr, 0, 1)) return 1;
        if (GetLastError() != ERROR_INTERNET_FORCE_RETRY) return Mapped();
    }
    // Reached when both rounds ended in a forced retry, which is reported as a refused login.
    return kStatusAuth;
}

// Posts the body on a fresh request of the kept kind; a 401 is answered once
// with the kept user name and password, a second one (or a 407: the
// server's credentials are not for a proxy) is a refusal.
int Post(Record *rec, const char *header, const std::vector<Piece> &pieces) {
    // With a kept user name, a 401 in round 0 is drained, the credentials are set and round 1
    // posts again; another 401 there gives kStatusAuth.
    for (int round = 0; round < 2; ++round) {
        // Even the first round reopens, so the request the caller opened serves as the pattern for
        // the post and isn't itself sent.
        int st = Reopen(rec);
        if (st != 1) return st;
        st = PostOnce(rec, header, pieces);
        if (st != 1) return st;
        int status = 0;
        st = QueryStatus(rec->hRequest, &status);
        if (st != 1) return st;
        // Any other status counts as a completed post, a 404 or 500 included; the caller learns it
        // from Y_InetHttpGetServerStatus.
        if (status != 401 && status != 407) return 1;
        if (status == 407 || round == 1 || !rec->szUser[0]) return kStatusAuth;
        // Must come before the next round, because Reopen closes this request and its unread
        // answer with it.
        Drain(rec->hRequest);
        SetCredentials(rec);
    }
    return kStatusAuth;
}

// A line break inside a part header would end that header line and turn the rest into a line of
// its own.
bool HasLineBreak(const char *s) { return strpbrk(s, "\r\n") != nullptr; }

// A name inside the part header's quotes: a double quote is sent as %22.
std::string Quoted(const char *s) {
    std::string out;
    for (; *s; ++s) {
        // A bare quote would end the quoted value early: a"b becomes a%22b. A percent sign passes
        // unchanged.
        if (*s == '"')
            out += "%22";
        else
            out += *s;
    }
    return out;
}

// Works byte by byte, so a multi-byte character becomes several escapes. A space becomes %20, not
// a plus sign: "a b" gives a%20b.
std::string FormEncode(const char *s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (; *s; ++s) {
        // Without the cast, bytes from 0x80 up could be negative and index outside hex. Byte 0xE9
        // picks entries 14 and 9 and gives %E9.
        unsigned char ch = static_cast<unsigned char>(*s);
        bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '.' || ch == '_' || ch == '~';
        if (keep) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// The multipart post of one field holding data.
int PostPart(Record *rec, const void *data, size_t size, const char *pszContentType, const NAMEVALUE *nv) {
    // The pair's name becomes the form field's name and its value the file name, so both must be
    // present.
    if (!nv || !nv->pszName || !nv->pszValue || !pszContentType) return -13;
    if (HasLineBreak(nv->pszName) || HasLineBreak(nv->pszValue) || HasLineBreak(pszContentType)) return -13;
    std::string part = std::string(kPartStart) + "Content-Disposition: form-data; name=\"" + Quoted(nv->pszName) +
                       "\"; filename=\"" + Quoted(nv->pszValue) + "\"\r\nContent-type: " + pszContentType +
                       "\r\n\r\n";
    // Order matters: part header, data, closing delimiter. The size of kTrailer is taken less one
    // so that its terminating zero isn't sent. part is a local that outlives the Post call, as the
    // pieces point into it.
    std::vector<Piece> pieces{{part.data(), part.size()}, {data, size}, {kTrailer, sizeof kTrailer - 1}};
    return Post(rec, kMultipartType, pieces);
}

} // namespace

YX_API int Y_InetHttpConnect(const char *pszServer, int nPort, const char *pszUser, const char *pszPassword,
                             HGLOBAL *phInet) try {
    if (!phInet || nPort < 0 || nPort > 65535) return -13;
    HGLOBAL h = nullptr;
    int st = NewRecord(&h);
    // For 0 the reason lies in the last error and is mapped; other results of NewRecord are
    // already status values.
    if (st == 0) return Mapped();
    if (st != 1) return st;
    {
        Locked rec(h);
        // Name and password are copied into the record because a 401 may arrive long after the
        // caller's strings are gone. A text that Keep refuses ends the connect with -13.
        if (!Keep(rec->szUser, sizeof rec->szUser, pszUser) ||
            !Keep(rec->szPassword, sizeof rec->szPassword, pszPassword)) {
            st = -13;
        } else {
            // The password argument is null: the password stays in the record and goes to the
            // connection in SetCredentials, after a 401.
            rec->hConnect = InternetConnectA(rec->hSession, pszServer, static_cast<INTERNET_PORT>(nPort), pszUser,
                                             nullptr, INTERNET_SERVICE_HTTP, 0, 0);
            if (rec->hConnect) {
                *phInet = h;
                return 1;
            }
            // Mapped here, before CloseRecord below can change the last error.
            st = Mapped();
        }
    }
    CloseRecord(h);
    return st;
} YX_CATCH(-1)

YX_API int Y_InetHttpDisconnect(HGLOBAL hInet) try {
    if (!Locked(hInet)) return -13;
    return CloseRecord(hInet) ? 1 : Mapped();
} YX_CATCH(-1)

YX_API int Y_InetHttpOpenRequest(HGLOBAL hInet, int nVerb, const char *pszObject, const char *pszReferrer,
                                 const char *pszVersion, uint32_t) try {
    Locked rec(hInet);
    if (!rec) return -13;
    // nVerb indexes kVerbs: 0 is GET, 1 PUT and 2 POST.
    if (nVerb < 0 || nVerb > 2) return -13;
    // The three texts are tried on a copy first, so a refused one returns -13 while the open
    // request and its kept values stay as they were.
    Record kept = *rec.get();
    if (!Keep(kept.szObject, sizeof kept.szObject, pszObject) ||
        !Keep(kept.szReferrer, sizeof kept.szReferrer, pszReferrer) ||
        !Keep(kept.szVersion, sizeof kept.szVersion, pszVersion))
        return -13;
    // one request at a time: an open one is replaced
    if (rec->hRequest) {
        InternetCloseHandle(rec->hRequest);
        // Cleared at once, so that if the open below fails the record doesn't keep a closed
        // handle.
        rec->hRequest = nullptr;
    }
    HINTERNET hRequest = HttpOpenRequestA(rec->hConnect, kVerbs[nVerb], pszObject, pszVersion, pszReferrer, nullptr,
                                          kRequestFlags, 1);
    if (!hRequest) return Mapped();
    // The handle and the values it was opened with are stored together, after success, because
    // Reopen must build the same request from them.
    rec->hRequest = hRequest;
    rec->nVerb = nVerb;
    memcpy(rec->szObject, kept.szObject, sizeof rec->szObject);
    memcpy(rec->szReferrer, kept.szReferrer, sizeof rec->szReferrer);
    memcpy(rec->szVersion, kept.szVersion, sizeof rec->szVersion);
    rec->uFlags = kRequestFlags;
    return 1;
} YX_CATCH(-1)

YX_API int Y_InetHttpCloseRequest(HGLOBAL hInet) try {
    Locked rec(hInet);
    if (!rec) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    // If closing fails, the handle stays in the record and the call can be repeated.
    if (!InternetCloseHandle(rec->hRequest)) return Mapped();
    rec->hRequest = nullptr;
    return 1;
} YX_CATCH(-1)

YX_API int Y_InetHttpSendBitmap(HGLOBAL hInet, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                                int nQFactor, const char *pszContentType, const NAMEVALUE *pNameValue,
                                _SAVEFILEOPTION *pSaveOptions) try {
    Locked rec(hInet);
    if (!rec) return -13;
    // Checked before the bitmap is encoded; Post needs the kept verb and object that opening a
    // request stores.
    if (!rec->hRequest) return kStatusNoRequest;
    HGLOBAL hMem = nullptr;
    uint32_t size = 0;
    int st = Y_SaveBitmapMemory(&hMem, pBitmap, nFormat, nBitsPerPixel, nQFactor, &size, pSaveOptions);
    if (st == 1) {
        const void *data = GlobalLock(hMem);
        // The locked memory is sent without a copy, so it must stay locked until PostPart returns.
        st = data ? PostPart(rec.get(), data, size, pszContentType, pNameValue) : -1;
        GlobalUnlock(hMem);
    }
    // Outside the success branch, because a failed save may also have left a block.
    if (hMem) GlobalFree(hMem);
    return st;
} YX_CATCH(-1)

YX_API int Y_InetHttpSendData(HGLOBAL hInet, const void *pData, uint32_t uLength, const char *pszContentType,
                              const NAMEVALUE *pNameValue) try {
    Locked rec(hInet);
    if (!rec) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    // A null pointer with length 0 is allowed and posts a part with an empty body.
    if (!pData && uLength) return -13;
    return PostPart(rec.get(), pData, uLength, pszContentType, pNameValue);
} YX_CATCH(-1)

YX_API int Y_InetHttpSendForm(HGLOBAL hInet, const NAMEVALUE *pPairs, int nCount) try {
    Locked rec(hInet);
    if (!rec) return -13;
    // Zero pairs are accepted as long as the pointer isn't null; the posted body is then empty.
    if (!pPairs || nCount < 0) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    std::string text;
    for (int i = 0; i < nCount; ++i) {
        if (!pPairs[i].pszName) return -13;
        if (i) text += '&';
        // The name is required, but a null value counts as empty: the pairs a, "1 2" and b, null
        // give a=1%202&b=. The added = and & stay bare as separators, while those inside names and
        // values are escaped.
        text += FormEncode(pPairs[i].pszName) + "=" + FormEncode(pPairs[i].pszValue ? pPairs[i].pszValue : "");
        // refused, never cut
        if (text.size() > kFormMax) return -13;
    }
    return Post(rec.get(), kFormType, {{text.data(), text.size()}});
} YX_CATCH(-1)

YX_API int Y_InetHttpGetResponse(HGLOBAL hInet, void *pBuffer, uint32_t *puSize) try {
    Locked rec(hInet);
    if (!rec || !puSize) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    // A null buffer asks for the number of bytes available now; with a buffer, *puSize is its
    // capacity on entry and the bytes read on return. A caller repeats the read until it gets 1
    // with a size of 0.
    if (!pBuffer) {
        DWORD avail = 0;
        if (!InternetQueryDataAvailable(rec->hRequest, &avail, 0, 0)) {
            *puSize = 0;
            return Mapped();
        }
        *puSize = avail;
        return 1;
    }
    DWORD got = 0;
    if (!InternetReadFile(rec->hRequest, pBuffer, *puSize, &got)) {
        *puSize = 0;
        return Mapped();
    }
    *puSize = got;
    return 1;
} YX_CATCH(-1)

// Sends the request as given; a 401 is answered once with the kept user name
// and password on a reopened request.
YX_API int Y_InetHttpSendRequest(HGLOBAL hInet, const char *pszHeaders, uint32_t uHeadersLength, const void *pBody,
                                 uint32_t uBodyLength) try {
    Locked rec(hInet);
    if (!rec) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    for (int round = 0; round < 2; ++round) {
        // Unlike Post, the first round sends on the request that is already open; a new one is
        // made just for the repeat after a 401.
        if (round == 1) {
            int st = Reopen(rec.get());
            if (st != 1) return st;
        }
        // Headers and body are passed again in round 1, so both must stay valid for the whole
        // call. The const_cast is there because the client's parameter isn't const.
        if (!HttpSendRequestA(rec->hRequest, pszHeaders, uHeadersLength, const_cast<void *>(pBody), uBodyLength))
            return Mapped();
        int status = 0;
        int st = QueryStatus(rec->hRequest, &status);
        if (st != 1) return st;
        if (status != 401 && status != 407) return 1;
        // A 407, a second 401 or an empty kept user name ends the exchange, as there is nothing
        // new to offer the server.
        if (status == 407 || round == 1 || !rec->szUser[0]) return kStatusAuth;
        Drain(rec->hRequest);
        SetCredentials(rec.get());
    }
    return kStatusAuth;
} YX_CATCH(-1)

YX_API int Y_InetHttpGetServerStatus(HGLOBAL hInet, int *pnStatus) try {
    Locked rec(hInet);
    if (!rec || !pnStatus) return -13;
    if (!rec->hRequest) return kStatusNoRequest;
    // The status belongs to the current request, so it is to be read after a send and before
    // another request is opened.
    return QueryStatus(rec->hRequest, pnStatus);
} YX_CATCH(-1)
