// Servers that misbehave: replies that never end, broken and endless
// listings, bodies shorter than announced, connections closed unanswered.
// Every call ends with a clean status within the time limits.
#include "inet_checks.h"
#include "inet_test_util.h"

#include <yx/yxinet.h>
#include <yx/yxwininet.h>

#include "yxplat_testing.h"

using namespace inettest;
using namespace inetcheck;

namespace {

class HostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        YxTestSetInternetTimeouts(2000, 2000);
        scratch_ = MakeScratch("hostile");
        started_ = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        // bounded: no call waited much beyond the limits
        EXPECT_LT(std::chrono::steady_clock::now() - started_, std::chrono::seconds(30));
        YxTestSetInternetTimeouts(0, 0);
        RemoveTree(scratch_);
    }
    std::string scratch_;
    std::chrono::steady_clock::time_point started_;
};

// The response body read to its end or the first failing read, whose
// status is returned.
int ReadBody(HGLOBAL h, std::string *body) {
    char buf[4096];
    for (;;) {
        uint32_t size = sizeof buf;
        const int rd = Y_InetHttpGetResponse(h, buf, &size);
        if (rd != 1 || size == 0) return rd;
        body->append(buf, size);
    }
}

TEST_F(HostileTest, FtpReplyThatNeverEnds) {
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", "ftp-endless-reply"}));
    HGLOBAL h = nullptr;
    EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, "u", "p", &h), 0);
    EXPECT_EQ(h, nullptr);
}

TEST_F(HostileTest, FtpServerThatSaysNothing) {
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", "ftp-silent"}));
    HGLOBAL h = nullptr;
    EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, "u", "p", &h), 0);
}

TEST_F(HostileTest, BrokenListingsKeepOnlyWhatParses) {
    std::string longName(300, 'n');
    std::string listing =
        "total 12\r\n"
        "-rw-r--r--   1 owner    group        1234 Mar 05 10:20 unix file.txt\r\n"
        "drwxr-xr-x   2 owner    group        4096 Jan 02  2019 folder\r\n"
        "lrwxrwxrwx   1 owner    group           7 Feb 28  2021 link -> target\r\n"
        "-rw-r--r--   1 owner    group         999 Mar 05 10:20 " + longName + "\r\n"
        "03-04-21  01:15PM                 4321 dos file.bin\r\n"
        "12-31-99  11:59AM       <DIR>          dos folder\r\n"
        "-rw-r--r--   1 owner    group        12 Foo 99 99:99 bad date\r\n"
        "-rw-r--r--   1 owner    group   -12 Mar 05 10:20 bad size\r\n"
        "garbage line without shape\r\n"
        "\x01\x02\x03\r\n"
        "-rw-r--r--   1 owner    group   99999999999999999999999 Mar 05 10:20 huge\r\n"
        "13-45-21  01:15PM                 1 bad dos\r\n"
        "-rw-r--r-- 1 owner 5 Jun 30 2020 nogroup\r\n"
        "-rw-r--r--   1 owner    group        1 Mar 05 10:20 \r\n";
    WriteAll(scratch_ + "/listing", listing);
    mkdir((scratch_ + "/root").c_str(), 0755);
    Child server;
    ASSERT_TRUE(server.StartAnnounced(
        {kPython, ServersScript(), "ftp", scratch_ + "/root", "u", "p", "--listing", scratch_ + "/listing"}));
    HGLOBAL h = nullptr;
    ASSERT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, "u", "p", &h), 1);
    std::vector<Entry> got;
    ASSERT_EQ(Y_InetFtpBrowseDir(h, "*", Collect, &got), 1);
    ASSERT_EQ(got.size(), 6u);
    struct Want {
        const char *name;
        uint32_t attr, size;
        int64_t when; // 0: not checked (a year-less date)
    } want[] = {
        {"unix file.txt", FILE_ATTRIBUTE_NORMAL, 1234, 0},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, 0, 1546387200},      // 2019-01-02
        {"link", FILE_ATTRIBUTE_NORMAL, 7, 1614470400},            // 2021-02-28
        {"dos file.bin", FILE_ATTRIBUTE_NORMAL, 4321, 1614863700}, // 2021-03-04 13:15
        {"dos folder", FILE_ATTRIBUTE_DIRECTORY, 0, 946641540},    // 1999-12-31 11:59
        {"nogroup", FILE_ATTRIBUTE_NORMAL, 5, 1593475200},         // 2020-06-30
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].info.dwAttributes, want[i].attr) << want[i].name;
        EXPECT_EQ(got[i].info.dwFileSizeLow, want[i].size) << want[i].name;
        if (want[i].when) EXPECT_EQ(UnixOf(got[i].info), want[i].when) << want[i].name;
    }
    // the year-less date: this year's 5 March at 10:20, or last year's when that is still ahead
    int64_t t = UnixOf(got[0].info);
    EXPECT_EQ(t % 86400, 10 * 3600 + 20 * 60);
    EXPECT_LE(t, static_cast<int64_t>(time(nullptr)) + 86400);
    EXPECT_GT(t, static_cast<int64_t>(time(nullptr)) - 367 * 86400);
    EXPECT_EQ(Y_InetFtpDisConnect(h), 1);
}

TEST_F(HostileTest, ListingLineThatNeverEnds) {
    mkdir((scratch_ + "/root").c_str(), 0755);
    Child server;
    ASSERT_TRUE(
        server.StartAnnounced({kPython, ServersScript(), "ftp", scratch_ + "/root", "u", "p", "--endless-listing"}));
    HGLOBAL h = nullptr;
    ASSERT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, "u", "p", &h), 1);
    std::vector<Entry> got;
    EXPECT_EQ(Y_InetFtpBrowseDir(h, "*", Collect, &got), 0);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(Y_InetFtpDisConnect(h), 1);
}

// A status that is an error of the family (negative), or 0 for an error
// number the mapping leaves out; never success.
struct HttpCase {
    const char *mode;
    int sendStatus;  // of Y_InetHttpSendRequest
    int readStatus;  // of the reads after a successful send (1: not read)
};

TEST_F(HostileTest, HttpServersThatBreakTheirAnswers) {
    const HttpCase cases[] = {
        {"http-short-body", 1, -464},   // connection aborted (12030)
        {"http-close", -488, 1},        // no answer (12152)
        {"http-cut-headers", -488, 1},  // closed inside its headers: no answer either (12152)
        {"http-garbage", -488, 1},      // no status line (12152)
        {"http-endless-header", 0, 1},  // a header over libcurl's limit (an unmapped error)
    };
    for (const HttpCase &c : cases) {
        SCOPED_TRACE(c.mode);
        Child server;
        ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", c.mode}));
        HGLOBAL h = nullptr;
        ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", server.port, nullptr, nullptr, &h), 1);
        ASSERT_EQ(Y_InetHttpOpenRequest(h, YX_INET_GET, "/x", nullptr, nullptr, 0), 1);
        int st = Y_InetHttpSendRequest(h, nullptr, 0, nullptr, 0);
        EXPECT_EQ(st, c.sendStatus);
        if (st == 1) {
            std::string body;
            const int rd = ReadBody(h, &body);
            EXPECT_EQ(rd, c.readStatus);
            EXPECT_EQ(body.size(), 1000u);
        }
        EXPECT_EQ(Y_InetHttpDisconnect(h), 1);
    }
}

// The client's timeouts set for the process bound the helpers' own sessions:
// 2 s of silence ends an FTP login and a stalled HTTP body with a timeout
// (12002), well before the 60 s default.
TEST_F(HostileTest, ClientTimeoutsBoundTheHelpers) {
    YxTestSetInternetTimeouts(0, 0);
    DWORD ms = 2000;
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_SEND_TIMEOUT, &ms, sizeof ms));
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms));
    {
        Child server;
        ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", "ftp-silent"}));
        const auto t0 = std::chrono::steady_clock::now();
        HGLOBAL h = nullptr;
        EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, "u", "p", &h), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    }
    {
        Child server;
        ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "hostile", "http-stalled-body"}));
        HGLOBAL h = nullptr;
        ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", server.port, nullptr, nullptr, &h), 1);
        ASSERT_EQ(Y_InetHttpOpenRequest(h, YX_INET_GET, "/x", nullptr, nullptr, 0), 1);
        ASSERT_EQ(Y_InetHttpSendRequest(h, nullptr, 0, nullptr, 0), 1);
        const auto t0 = std::chrono::steady_clock::now();
        std::string body;
        const int rd = ReadBody(h, &body);
        EXPECT_EQ(rd, -436) << "a timeout (12002)";
        EXPECT_EQ(body.size(), 1000u);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
        EXPECT_EQ(Y_InetHttpDisconnect(h), 1);
    }
    // 0 gives the defaults back
    ms = 0;
    for (DWORD o : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        EXPECT_TRUE(InternetSetOptionA(nullptr, o, &ms, sizeof ms));
    EXPECT_FALSE(InternetSetOptionA(nullptr, INTERNET_OPTION_USERNAME, &ms, sizeof ms));
}

TEST_F(HostileTest, NoServerAtAll) {
    int port = FreePort();
    HGLOBAL h = nullptr;
    ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", port, nullptr, nullptr, &h), 1);
    ASSERT_EQ(Y_InetHttpOpenRequest(h, YX_INET_GET, "/", nullptr, nullptr, 0), 1);
    // 12029 (cannot connect) is outside the mapping table: 0, not success
    EXPECT_EQ(Y_InetHttpSendRequest(h, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(Y_InetHttpDisconnect(h), 1);
}

} // namespace
