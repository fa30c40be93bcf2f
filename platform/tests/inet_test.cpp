// The platform's internet client: kept connections, header queries, long
// bodies read in pieces, error numbers, handles and URL canonicalisation.
#include "net/inet_test_util.h"

#include <yx/yxwininet.h>

#include "yxplat_testing.h"

using namespace inettest;

namespace {

std::string Query(const std::string &log, const std::string &expr) {
    std::string out;
    RunTool({kPython, "-c", "import json,sys\nrs=[json.loads(l) for l in open(sys.argv[1])]\nprint(" + expr + ")", log},
            &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string ReadBody(HINTERNET req, DWORD chunk = 4096) {
    std::string body;
    std::vector<char> buf(chunk);
    DWORD got = 0;
    while (InternetReadFile(req, buf.data(), chunk, &got) && got > 0) body.append(buf.data(), got);
    return body;
}

class InetClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = MakeScratch("client");
        log_ = scratch_ + "/capture.log";
        ASSERT_TRUE(capture_.StartAnnounced({kPython, ServersScript(), "capture", log_}));
        session_ = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override {
        if (session_) EXPECT_TRUE(InternetCloseHandle(session_));
        capture_.Stop();
        RemoveTree(scratch_);
    }
    HINTERNET Connect(int port) {
        return InternetConnectA(session_, "127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
    }
    std::string scratch_, log_;
    Child capture_;
    HINTERNET session_ = nullptr;
};

TEST_F(InetClientTest, RequestsShareOneKeptConnection) {
    HINTERNET c = Connect(capture_.port);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 3; ++i) {
        std::string path = "/n" + std::to_string(i);
        HINTERNET r = HttpOpenRequestA(c, "GET", path.c_str(), nullptr, nullptr, nullptr, 0x84400000u, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
        EXPECT_EQ(ReadBody(r), "ok GET " + path);
        EXPECT_TRUE(InternetCloseHandle(r));
    }
    EXPECT_EQ(YxTestInternetRequestCount(c), 3);
    EXPECT_EQ(Query(log_, "len(set(r['client'] for r in rs)), len(rs)"), "1 3");
    EXPECT_TRUE(InternetCloseHandle(c));
    EXPECT_EQ(YxTestInternetRequestCount(c), -1);
}

TEST_F(InetClientTest, HeaderQueriesCopyWhatFitsAndTerminate) {
    HINTERNET c = Connect(capture_.port);
    HINTERNET r = HttpOpenRequestA(c, "GET", "/status/203", "HTTP/1.1", nullptr, nullptr, 0, 1);
    char buf[256];
    DWORD len = sizeof buf;
    // before the request is sent nothing can be asked
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE, buf, &len, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    ASSERT_TRUE(HttpSendRequestA(r, "X-One: 1\r\nX-Two: 2\r\n", static_cast<DWORD>(-1), nullptr, 0));
    DWORD code = 0;
    len = sizeof code;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &len, nullptr));
    EXPECT_EQ(code, 203u);
    len = sizeof buf;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE, buf, &len, nullptr));
    EXPECT_STREQ(buf, "203");
    EXPECT_EQ(len, 3u);
    // too short: what fits, terminated, and the size needed
    char small[3] = {'x', 'x', 'x'};
    len = sizeof small;
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_CODE, small, &len, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(small, "20");
    EXPECT_EQ(len, 4u);
    len = sizeof buf;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &code, &len, nullptr));
    EXPECT_EQ(code, 10u); // "status 203"
    strcpy(buf, "server");
    len = sizeof buf;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_CUSTOM, buf, &len, nullptr));
    EXPECT_EQ(std::string(buf).compare(0, 9, "BaseHTTP/"), 0) << buf;
    strcpy(buf, "X-Absent");
    len = sizeof buf;
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_CUSTOM, buf, &len, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    len = sizeof buf;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_RAW_HEADERS_CRLF, buf, &len, nullptr));
    EXPECT_EQ(std::string(buf).compare(0, 13, "HTTP/1.1 203 "), 0) << buf;
    EXPECT_EQ(std::string(buf).substr(len - 4), "\r\n\r\n");
    EXPECT_EQ(ReadBody(r), "status 203");
    EXPECT_EQ(Query(log_, "rs[0]['headers']['x-one'], rs[0]['headers']['x-two'], rs[0]['headers']['user-agent']"),
              "1 2 Yorvex");
    InternetCloseHandle(r);
    InternetCloseHandle(c);
}

TEST_F(InetClientTest, WrittenBodiesKeepToTheirLength) {
    HINTERNET c = Connect(capture_.port);
    HINTERNET r = HttpOpenRequestA(c, "PUT", "/put", nullptr, nullptr, nullptr, 0, 1);
    DWORD written = 0;
    EXPECT_FALSE(InternetWriteFile(r, "abc", 3, &written));
    INTERNET_BUFFERSA in;
    memset(&in, 0, sizeof in);
    in.dwStructSize = sizeof in;
    in.lpcszHeader = "Content-Type: text/plain";
    in.dwHeadersLength = 25; // the terminator counted
    in.dwBufferTotal = 5;
    ASSERT_TRUE(HttpSendRequestExA(r, &in, nullptr, HSR_INITIATE, 1));
    ASSERT_TRUE(InternetWriteFile(r, "abc", 3, &written));
    EXPECT_EQ(written, 3u);
    EXPECT_FALSE(InternetWriteFile(r, "def", 3, &written));
    EXPECT_FALSE(HttpEndRequestA(r, nullptr, 0, 1)); // two bytes short
    ASSERT_TRUE(HttpSendRequestExA(r, &in, nullptr, HSR_INITIATE, 1));
    ASSERT_TRUE(InternetWriteFile(r, "abc", 3, &written));
    ASSERT_TRUE(InternetWriteFile(r, "de", 2, &written));
    ASSERT_TRUE(HttpEndRequestA(r, nullptr, 0, 1));
    EXPECT_EQ(ReadBody(r), "ok PUT /put");
    EXPECT_EQ(Query(log_, "[(r['method'], r['length'], r['headers']['content-type']) for r in rs]"),
              "[('PUT', 5, 'text/plain')]");
    InternetCloseHandle(r);
    InternetCloseHandle(c);
}

TEST_F(InetClientTest, AWrittenBodyOnADeadKeptConnectionAsksForARetry) {
    setenv("http_proxy", "http://127.0.0.1:9/", 1); // never used: connections are direct
    HINTERNET c = Connect(capture_.port);
    HINTERNET r = HttpOpenRequestA(c, "GET", "/drop-next", nullptr, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
    EXPECT_EQ(ReadBody(r), "ok GET /drop-next");
    InternetCloseHandle(r);
    // the server takes the next request on the kept connection and closes it
    r = HttpOpenRequestA(c, "POST", "/p", nullptr, nullptr, nullptr, 0, 1);
    INTERNET_BUFFERSA in;
    memset(&in, 0, sizeof in);
    in.dwStructSize = sizeof in;
    in.dwBufferTotal = 4;
    DWORD written = 0;
    ASSERT_TRUE(HttpSendRequestExA(r, &in, nullptr, HSR_INITIATE, 1));
    ASSERT_TRUE(InternetWriteFile(r, "body", 4, &written));
    EXPECT_FALSE(HttpEndRequestA(r, nullptr, 0, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY));
    ASSERT_TRUE(HttpSendRequestExA(r, &in, nullptr, HSR_INITIATE, 1));
    ASSERT_TRUE(InternetWriteFile(r, "body", 4, &written));
    ASSERT_TRUE(HttpEndRequestA(r, nullptr, 0, 1));
    EXPECT_EQ(ReadBody(r), "ok POST /p");
    EXPECT_EQ(YxTestInternetRequestCount(c), 3);
    // a body given whole is sent again by the client itself
    InternetCloseHandle(r);
    r = HttpOpenRequestA(c, "GET", "/drop-next", nullptr, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
    EXPECT_EQ(ReadBody(r), "ok GET /drop-next");
    InternetCloseHandle(r);
    r = HttpOpenRequestA(c, "POST", "/q", nullptr, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, const_cast<char *>("body"), 4));
    EXPECT_EQ(ReadBody(r), "ok POST /q");
    EXPECT_EQ(Query(log_, "[(r['path'], r.get('dropped', False)) for r in rs]"),
              "[('/drop-next', False), ('/p', True), ('/p', False), ('/drop-next', False), ('/q', True), "
              "('/q', False)]");
    unsetenv("http_proxy");
    InternetCloseHandle(r);
    InternetCloseHandle(c);
}

TEST_F(InetClientTest, ErrorNumbersOfFailedRequests) {
    DWORD ms = 1000;
    ASSERT_TRUE(InternetSetOptionA(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    Child silent;
    ASSERT_TRUE(silent.StartAnnounced({kPython, ServersScript(), "hostile", "ftp-silent"}));
    struct Case {
        const char *host;
        int port;
        DWORD error;
    } cases[] = {
        {"127.0.0.1", FreePort(), ERROR_INTERNET_CANNOT_CONNECT},
        {"127.0.0.1", silent.port, ERROR_INTERNET_TIMEOUT},
        {"no-such-host.invalid", 80, ERROR_INTERNET_NAME_NOT_RESOLVED},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.host);
        HINTERNET c = InternetConnectA(session_, k.host, static_cast<INTERNET_PORT>(k.port), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
        ASSERT_NE(c, nullptr);
        HINTERNET r = HttpOpenRequestA(c, "GET", "/", nullptr, nullptr, nullptr, 0, 1);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
        EXPECT_EQ(GetLastError(), k.error);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
        InternetCloseHandle(r);
        InternetCloseHandle(c);
    }
    // an FTP connection logs in at once
    EXPECT_EQ(InternetConnectA(session_, "127.0.0.1", static_cast<INTERNET_PORT>(FreePort()), "u", "p",
                               INTERNET_SERVICE_FTP, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

TEST_F(InetClientTest, HandlesOfTheWrongKindAreRefused) {
    HINTERNET c = Connect(capture_.port);
    EXPECT_FALSE(CloseHandle(c)); // only InternetCloseHandle closes it
    EXPECT_EQ(HttpOpenRequestA(session_, "GET", "/", nullptr, nullptr, nullptr, 0, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    EXPECT_FALSE(FtpDeleteFileA(c, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    EXPECT_TRUE(InternetCloseHandle(c));
    EXPECT_FALSE(InternetCloseHandle(c));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_FALSE(InternetCloseHandle(g));
    GlobalFree(g);
    EXPECT_EQ(InternetConnectA(session_, "a b", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(InternetOpenA("Agent\r\nX-Injected: 1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(InternetOpenA("Agent", INTERNET_OPEN_TYPE_PROXY, "p:1", nullptr, 0), nullptr);
    EXPECT_EQ(InternetConnectA(session_, "h", 80, nullptr, nullptr, 2, 0, 0), nullptr);
}

TEST(InetFtp, PassiveAndActiveDataConnections) {
    std::string scratch = MakeScratch("pasv");
    mkdir((scratch + "/root").c_str(), 0755);
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "ftp", scratch + "/root", "u", "p"}));
    std::string data = RandomBytes(300000, 5);
    WriteAll(scratch + "/local.bin", data);
    HINTERNET s = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    for (DWORD flags : {static_cast<DWORD>(INTERNET_FLAG_PASSIVE), 0u}) {
        SCOPED_TRACE(flags);
        HINTERNET c = InternetConnectA(s, "127.0.0.1", static_cast<INTERNET_PORT>(server.port), "u", "p",
                                       INTERNET_SERVICE_FTP, flags, 0);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(FtpPutFileA(c, (scratch + "/local.bin").c_str(), "r.bin", FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(ReadAll(scratch + "/root/r.bin"), data);
        remove((scratch + "/back.bin").c_str());
        ASSERT_TRUE(FtpGetFileA(c, "r.bin", (scratch + "/back.bin").c_str(), TRUE, 0, FTP_TRANSFER_TYPE_BINARY, 0));
        EXPECT_EQ(ReadAll(scratch + "/back.bin"), data);
        WIN32_FIND_DATAA fd;
        HINTERNET f = FtpFindFirstFileA(c, "r.bin", &fd, 0, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(fd.cFileName, "r.bin");
        EXPECT_EQ(fd.nFileSizeLow, data.size());
        EXPECT_FALSE(InternetFindNextFileA(f, &fd));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        InternetCloseHandle(f);
        // login, upload, download, listing: four requests on the handle
        EXPECT_EQ(YxTestInternetRequestCount(c), 4);
        InternetCloseHandle(c);
    }
    InternetCloseHandle(s);
    server.Stop();
    RemoveTree(scratch);
}

TEST(InetLongBody, ReadInPiecesFromNginx) {
    std::string scratch = MakeScratch("long");
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(scratch, "u", "p"));
    std::string data = RandomBytes(24u << 20, 11);
    WriteAll(nginx.Www() + "/big.bin", data);
    HINTERNET s = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectA(s, "127.0.0.1", static_cast<INTERNET_PORT>(nginx.port()), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestA(c, "GET", "/big.bin", nullptr, nullptr, nullptr, 0, 1);
    ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
    // the transfer waits while unread bytes pile up, and goes on as they are taken
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DWORD avail = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(r, &avail, 0, 0));
    EXPECT_GT(avail, 0u);
    EXPECT_LE(avail, 8u << 20);
    EXPECT_EQ(ReadBody(r, 1000003), data);
    DWORD got = 1;
    char b;
    EXPECT_TRUE(InternetReadFile(r, &b, 1, &got));
    EXPECT_EQ(got, 0u);
    InternetCloseHandle(r);
    InternetCloseHandle(c);
    InternetCloseHandle(s);
    nginx.child.Stop();
    RemoveTree(scratch);
}

TEST(InetChunked, ChunkedBodiesReadWhole) {
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", "http-chunked"}));
    std::string expect;
    for (int i = 0; i < 50; ++i)
        for (int k = 0; k <= i; ++k) expect += std::to_string(i) + ",";
    HINTERNET s = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectA(s, "127.0.0.1", static_cast<INTERNET_PORT>(server.port), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    for (int round = 0; round < 2; ++round) {
        HINTERNET r = HttpOpenRequestA(c, "GET", "/c", nullptr, nullptr, nullptr, 0, 1);
        ASSERT_TRUE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
        EXPECT_EQ(ReadBody(r, 7), expect);
        InternetCloseHandle(r);
    }
    InternetCloseHandle(c);
    InternetCloseHandle(s);
}

TEST(InetTls, CertificatesAreCheckedWhateverTheFlags) {
    std::string scratch = MakeScratch("tls");
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(scratch, "u", "p", true));
    WriteAll(nginx.Www() + "/x.txt", "secret");
    HINTERNET s = InternetOpenA("Yorvex", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectA(s, "127.0.0.1", static_cast<INTERNET_PORT>(nginx.port()), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    for (DWORD flags : {INTERNET_FLAG_SECURE,
                        INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID}) {
        HINTERNET r = HttpOpenRequestA(c, "GET", "/x.txt", nullptr, nullptr, nullptr, flags, 1);
        EXPECT_FALSE(HttpSendRequestA(r, nullptr, 0, nullptr, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
        InternetCloseHandle(r);
    }
    EXPECT_EQ(YxTestInternetRequestCount(c), 2);
    InternetCloseHandle(c);
    InternetCloseHandle(s);
    nginx.child.Stop();
    RemoveTree(scratch);
}

TEST(InetCanonicalize, EscapesAsAsked) {
    struct Case {
        const char *in;
        DWORD flags;
        const char *out;
    } cases[] = {
        {"http://h/a b<c>\"d", 0, "http://h/a%20b%3Cc%3E%22d"},
        {"a=x y&b=1", ICU_ENCODE_SPACES_ONLY, "a=x%20y&b=1"},
        {"a%20b c", ICU_DECODE | ICU_NO_ENCODE, "a b c"},
        {"a%2", ICU_DECODE | ICU_NO_ENCODE, "a%2"},
        {"\xc3\xa9", 0, "%C3%A9"},
    };
    for (const Case &k : cases) {
        char buf[64];
        DWORD len = sizeof buf;
        ASSERT_TRUE(InternetCanonicalizeUrlA(k.in, buf, &len, k.flags)) << k.in;
        EXPECT_STREQ(buf, k.out);
        EXPECT_EQ(len, strlen(k.out));
    }
    char tiny[4];
    DWORD len = sizeof tiny;
    EXPECT_FALSE(InternetCanonicalizeUrlA("a b c", tiny, &len, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(len, 10u);
}

} // namespace
