// The HTTP calls against nginx (static files; PUT behind basic
// authentication) and a Python capture server whose bodies are taken apart
// by werkzeug's form parser and urllib's parse_qsl, beside curl's.
#include "inet_checks.h"
#include "inet_test_util.h"

#include <yx/yxinet.h>


#include <algorithm>

using namespace inettest;

namespace {

// Runs the HTTP calls end to end against two local servers and checks both what the calls return
// and what arrived at the other side. The suite set-up starts the servers once, and the tests
// share them and one scratch folder. A test connects into h_, opens a request, sends it, then asks
// Query for facts from the capture log, which is emptied before each test. TearDown disconnects
// whatever h_ still holds and compares the live counts with those taken in SetUp, so a test that
// disconnects by itself must set h_ to null.
const char *kUser = "bob";
// Basic credentials travel as user:password and are split at the first colon, so a password may
// hold a colon, and a space, while a user name may not hold a colon.
const char *kPass = "pa:ss word";

// The capture server's log: one JSON object a line, read through Python.
std::string Query(const std::string &log, const std::string &expr) {
    // The expression is pasted into the script as Python code, with rs as the list of records,
    // oldest first, so rs[-1] is the newest request. It lands inside print(), so a top-level comma
    // separates print arguments: "len(x), y" gives "1 {}" and not a tuple.
    std::string out;
    RunTool({kPython, "-c",
         "import json,sys,base64\nrs=[json.loads(l) for l in open(sys.argv[1])]\nprint(" + expr + ")", log},
        &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Body(HGLOBAL h) {
    std::string body;
    char buf[1000];
    for (;;) {
        // The size goes in as the room in the buffer and comes back as the bytes delivered, so it
        // is set again each round; otherwise one short read would shrink all the later ones.
        uint32_t size = sizeof buf;
        // A failed call ends the loop just as the end of the body does, so a broken transfer shows
        // up as a body that is too short.
        if (Y_InetHttpGetResponse(h, buf, &size) != 1 || size == 0) break;
        body.append(buf, size);
    }
    return body;
}

class HttpTest : public ::testing::Test {
protected:
    // Static because the suite's set-up and tear-down run without a test object, while every test
    // gets a new one.
    static std::string scratch_;
    static std::unique_ptr<Nginx> nginx_;
    static std::unique_ptr<Child> capture_;

    static void SetUpTestSuite() {
        scratch_ = MakeScratch("http");
        // made before any count is taken
        inetcheck::WarmUpEngine();
        mkdir((scratch_ + "/nginx").c_str(), 0755);
        nginx_ = std::make_unique<Nginx>();
        ASSERT_TRUE(nginx_->Start(scratch_ + "/nginx", kUser, kPass)) << "nginx did not start";
        capture_ = std::make_unique<Child>();
        // Both servers get the same user and password, so the default arguments of ConnectCapture
        // fit either one.
        ASSERT_TRUE(capture_->StartAnnounced({kPython, ServersScript(), "capture", scratch_ + "/capture.log", kUser,
                                              kPass}));
    }
    static void TearDownTestSuite() {
        // The servers go first, since their files lie in the folder removed last.
        nginx_.reset();
        capture_.reset();
        RemoveTree(scratch_);
    }
    void SetUp() override {
        // each test reads only its own requests
        WriteAll(Log(), "");
        // Counted before the test connects, so all that a connection allocates has to be gone
        // again in TearDown.
        live_.Take();
    }
    void TearDown() override {
        if (h_) EXPECT_EQ(Y_InetHttpDisconnect(h_), 1);
        // Must follow the disconnect, or the open connection itself would count as a leak.
        live_.ExpectReleased();
    }
    static std::string Log() { return scratch_ + "/capture.log"; }
    void ConnectCapture(const char *user = kUser, const char *pass = kPass) {
        ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", capture_->port, user, pass, &h_), 1);
    }
    std::string CaptureUrl(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(capture_->port) + path;
    }

    HGLOBAL h_ = nullptr;
    inetcheck::Live live_;
};

std::string HttpTest::scratch_;
std::unique_ptr<Nginx> HttpTest::nginx_;
std::unique_ptr<Child> HttpTest::capture_;

TEST_F(HttpTest, GetBodiesAndStatusCodesFromNginx) {
    // Far more than the 1000-byte buffer in Body, so the answer takes at least 300 reads to
    // collect.
    std::string data = RandomBytes(300000, 3);
    WriteAll(nginx_->Www() + "/f.bin", data);
    ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", nginx_->port(), nullptr, nullptr, &h_), 1);
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_GET, "/f.bin", nullptr, "HTTP/1.1", 0), 1);
    ASSERT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, nullptr, 0), 1);
    int status = 0;
    ASSERT_EQ(Y_InetHttpGetServerStatus(h_, &status), 1);
    EXPECT_EQ(status, 200);
    // a null buffer tells what is there without taking it
    uint32_t avail = 0;
    ASSERT_EQ(Y_InetHttpGetResponse(h_, nullptr, &avail), 1);
    EXPECT_GT(avail, 0u);
    EXPECT_EQ(Body(h_), data);

    // Opened on the same handle without closing the finished request first: a new open takes the
    // old one's place.
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_GET, "/missing.bin", nullptr, nullptr, 0), 1);
    // A 404 is still an answer, so the send succeeds and only the status tells of it.
    ASSERT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, nullptr, 0), 1);
    ASSERT_EQ(Y_InetHttpGetServerStatus(h_, &status), 1);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Y_InetHttpCloseRequest(h_), 1);
    // The first close dropped the request, so the second finds none; the connection itself stays
    // valid for TearDown.
    EXPECT_EQ(Y_InetHttpCloseRequest(h_), YX_INET_ERR_NO_REQUEST);
}

TEST_F(HttpTest, PutBehindBasicAuthenticationAnswersOne401) {
    std::string data = RandomBytes(200000, 4);
    ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", nginx_->port(), kUser, kPass, &h_), 1);
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_PUT, "/dav/up.bin", nullptr, nullptr, 0), 1);
    ASSERT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, data.data(), static_cast<uint32_t>(data.size())), 1);
    int status = 0;
    ASSERT_EQ(Y_InetHttpGetServerStatus(h_, &status), 1);
    EXPECT_EQ(status, 201);
    EXPECT_EQ(ReadAll(nginx_->Www() + "/dav/up.bin"), data);
    // the worker writes its log lines after the answers, an earlier test's
    // last one maybe among them: only this file's lines count, once both came
    auto mine = [&] {
        // Each line is cut at its last space, so the final field takes no part in the comparison:
        // what is left reads like "PUT /dav/up.bin 401 200000".
        std::vector<std::string> v;
        for (const std::string &l : nginx_->AccessLog())
            if (l.rfind("PUT /dav/up.bin ", 0) == 0) v.push_back(l.substr(0, l.rfind(' ')));
        return v;
    };
    std::vector<std::string> log;
    // Polls for at most 100 times 20 ms, about two seconds, and stops as soon as two lines are
    // there.
    for (int i = 0; i < 100 && (log = mine()).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop stops at two lines, so a third, unwanted attempt could still be on its way to the
    // log; this pause gives it time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = mine();
    const std::string len = std::to_string(data.size());
    // The refused attempt must show the full 200000 as well: the first try is the real upload, not
    // an empty probe.
    EXPECT_EQ(log, (std::vector<std::string>{"PUT /dav/up.bin 401 " + len, "PUT /dav/up.bin 201 " + len}));
    ASSERT_EQ(Y_InetHttpDisconnect(h_), 1);
    h_ = nullptr;

    // a wrong password is refused twice: -449, nothing stored
    ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", nginx_->port(), kUser, "nope", &h_), 1);
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_PUT, "/dav/denied.bin", nullptr, nullptr, 0), 1);
    // Unlike the 404 case, where the send returns 1, a refusal that outlasts the credentials is
    // the send's own error.
    EXPECT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, data.data(), static_cast<uint32_t>(data.size())),
              YX_INET_ERR_AUTH);
    EXPECT_FALSE(Exists(nginx_->Www() + "/dav/denied.bin"));
}

TEST_F(HttpTest, MultipartBodyParsesAsCurlsDoes) {
    ConnectCapture();
    std::string data = RandomBytes(1000, 5);
    // The name becomes the form field and the value the file name; no file called a.png is read
    // for this call.
    NAMEVALUE nv{"file", "a.png"};
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/upload", nullptr, nullptr, 0), 1);
    ASSERT_EQ(Y_InetHttpSendData(h_, data.data(), static_cast<uint32_t>(data.size()), "image/png", &nv), 1);
    int status = 0;
    ASSERT_EQ(Y_InetHttpGetServerStatus(h_, &status), 1);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Body(h_), "ok POST /upload");
    // part header 115 bytes, the data, the 29-byte trailer
    EXPECT_EQ(Query(Log(), "rs[-1]['headers']['content-length']"), std::to_string(115 + 1000 + 29));
    // The boundary's 21 characters explain the trailer: line end 2, dashes 2, boundary 21, dashes
    // 2, line end 2, together 29. The 115 bytes before the data also depend on the field name,
    // file name and type, so changing one of those changes the expected length.
    EXPECT_EQ(Query(Log(), "rs[-1]['headers']['content-type']"),
              "multipart/form-data; boundary=-------------YorlBDRY");
    // Fetched now, while this request is still the newest record; after curl's upload rs[-1] is
    // curl's.
    std::string ours = Query(Log(), "[(f['field'],f['filename'],f['type'],f['data']) for f in rs[-1]['files']]");

    WriteAll(scratch_ + "/a.png", data);
    ASSERT_EQ(RunTool({kCurl, "-s", "-S", "-o", "/dev/null", "-F", "file=@" + scratch_ + "/a.png;type=image/png",
                   CaptureUrl("/upload")}),
              0);
    std::string theirs = Query(Log(), "[(f['field'],f['filename'],f['type'],f['data']) for f in rs[-1]['files']]");
    EXPECT_EQ(ours, theirs);
    // Curl's request is the last record now, so ours is rs[-2]: one file and no plain fields.
    EXPECT_EQ(Query(Log(), "len(rs[-2]['files']), rs[-2]['fields']"), "1 {}");
}

TEST_F(HttpTest, MultipartNamesAreQuotedOrRefused) {
    ConnectCapture();
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/upload", nullptr, nullptr, 0), 1);
    const char bytes[] = "xyz";
    // A bare quote would end the quoted parameter in the part header early, so it has to arrive as
    // %22.
    NAMEVALUE quote{"fi\"eld", "a\"b.png"};
    ASSERT_EQ(Y_InetHttpSendData(h_, bytes, 3, "text/plain", &quote), 1);
    EXPECT_EQ(Query(Log(), "[(f['field'],f['filename']) for f in rs[-1]['files']]"),
              "[('fi%22eld', 'a%22b.png')]");
    // A line break in a name or in the type would end the header line and start another, so these
    // calls are refused with -13 instead of being escaped.
    NAMEVALUE cr{"file", "a\r\nX-Evil: 1"};
    NAMEVALUE lf{"fi\nle", "a.png"};
    EXPECT_EQ(Y_InetHttpSendData(h_, bytes, 3, "text/plain", &cr), -13);
    EXPECT_EQ(Y_InetHttpSendData(h_, bytes, 3, "text/plain", &lf), -13);
    NAMEVALUE ok{"file", "a.png"};
    EXPECT_EQ(Y_InetHttpSendData(h_, bytes, 3, "text/plain\r\nX: y", &ok), -13);
    EXPECT_EQ(Y_InetHttpSendData(h_, bytes, 3, "text/plain", nullptr), -13);
    // Only the first send is on record, so the four refusals came before anything went out.
    EXPECT_EQ(Query(Log(), "len(rs)"), "1");
}

TEST_F(HttpTest, SendBitmapPostsTheMemorySave) {
    struct_YORL_Bitmap bmp;
    memset(&bmp, 0, sizeof bmp);
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 23, 17, 8, 0, nullptr, 0, nullptr, 0), 1);
    for (int y = 0; y < 17; ++y) {
        std::string row = RandomBytes(23, static_cast<unsigned>(y));
        Y_PutBitmapRow(&bmp, row.data(), y, 23);
    }
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    // Made with the same format, depth and flags as the send below, so the uploaded file can be
    // compared byte for byte.
    ASSERT_EQ(Y_SaveBitmapMemory(&mem, &bmp, FILE_BMP, 8, 0, &size, nullptr), 1);
    // Copied out under the lock, so the block can be freed at once; left allocated, it would fail
    // the block count in TearDown.
    std::string expect(static_cast<const char *>(GlobalLock(mem)), size);
    GlobalUnlock(mem);
    GlobalFree(mem);

    ConnectCapture();
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/upload", nullptr, nullptr, 0), 1);
    NAMEVALUE nv{"image", "pic.bmp"};
    ASSERT_EQ(Y_InetHttpSendBitmap(h_, &bmp, FILE_BMP, 8, 0, "image/bmp", &nv, nullptr), 1);
    std::string b64 = Query(Log(), "rs[-1]['files'][0]['data']");
    std::string decoded;
    // The log holds file data as base64 text; it is decoded here to compare raw bytes.
    RunTool({kPython, "-c", "import base64,sys; sys.stdout.buffer.write(base64.b64decode(sys.argv[1]))", b64}, &decoded);
    EXPECT_EQ(decoded, expect);
    EXPECT_EQ(Query(Log(), "rs[-1]['files'][0]['type'], rs[-1]['files'][0]['filename']"), "image/bmp pic.bmp");
    // an unsupported depth: the engine's status, no request
    EXPECT_LT(Y_InetHttpSendBitmap(h_, &bmp, FILE_BMP, 13, 0, "image/bmp", &nv, nullptr), 0);
    EXPECT_EQ(Query(Log(), "len(rs)"), "1");
    Y_FreeBitmap(&bmp);
}

TEST_F(HttpTest, FormPairsComeBackWhole) {
    ConnectCapture();
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/form", nullptr, nullptr, 0), 1);
    NAMEVALUE simple[] = {{"a", "x y"}, {"b", "1"}};
    ASSERT_EQ(Y_InetHttpSendForm(h_, simple, 2), 1);
    // A space is sent as %20, not as a plus sign.
    EXPECT_EQ(Query(Log(), "base64.b64decode(rs[-1]['body']).decode()"), "a=x%20y&b=1");
    EXPECT_EQ(Query(Log(), "rs[-1]['headers']['content-type']"), "application/x-www-form-urlencoded");

    // Covers separators inside names and values, literal plus and percent signs, an empty value,
    // outer spaces and UTF-8 bytes; each would change or split a pair if it went out unencoded.
    NAMEVALUE tricky[] = {{"q&r", "a=b&c"}, {"plus+", "1+1=2 %20 100%"}, {"empty", ""}, {"sp ace", " lead trail "},
                          {"utf", "\xc3\xa9t\xc3\xa9"}};
    ASSERT_EQ(Y_InetHttpSendForm(h_, tricky, 5), 1);
    std::string ours = Query(Log(), "rs[-1]['form']");
    // curl encodes the values; its names go out as written, so they are given encoded
    const char *curlNames[] = {"q%26r", "plus%2B", "empty", "sp%20ace", "utf"};
    std::vector<std::string> curl{kCurl, "-s", "-S", "-o", "/dev/null"};
    for (int i = 0; i < 5; ++i) {
        curl.push_back("--data-urlencode");
        curl.push_back(std::string(curlNames[i]) + "=" + tricky[i].pszValue);
    }
    curl.push_back(CaptureUrl("/form"));
    ASSERT_EQ(RunTool(curl), 0);
    EXPECT_EQ(ours, Query(Log(), "rs[-1]['form']"));
    // Matching curl shows agreement, this shows the right values. The comparison runs inside
    // Python and prints only True, so the accented letters never pass through the console's
    // encoding.
    EXPECT_EQ(Query(Log(), "[tuple(p) for p in rs[-2]['form']] == [('q&r','a=b&c'),('plus+','1+1=2 %20 100%'),('empty',''),"
                           "('sp ace',' lead trail '),('utf','\\u00e9t\\u00e9')]"),
              "True");

    // No pairs is a valid form with an empty body, still sent as POST; a null array with a count
    // of 1 is refused.
    ASSERT_EQ(Y_InetHttpSendForm(h_, simple, 0), 1);
    EXPECT_EQ(Query(Log(), "rs[-1]['length'], rs[-1]['method']"), "0 POST");
    EXPECT_EQ(Y_InetHttpSendForm(h_, nullptr, 1), -13);
    // over 2083 characters: refused, never cut
    std::string longValue(2100, 'v');
    // "k=" and 2100 characters make 2102, past the limit of 2083.
    NAMEVALUE big{"k", longValue.c_str()};
    int before = std::stoi(Query(Log(), "len(rs)"));
    EXPECT_EQ(Y_InetHttpSendForm(h_, &big, 1), -13);
    EXPECT_EQ(std::stoi(Query(Log(), "len(rs)")), before);
}

TEST_F(HttpTest, A401IsAnsweredOnceWithTheVerbKept) {
    ConnectCapture();
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/auth/form", "http://ref.example/", nullptr, 0), 1);
    NAMEVALUE pair{"k", "v"};
    // The body is "k=v", which is the length of 3 expected in both records below.
    ASSERT_EQ(Y_InetHttpSendForm(h_, &pair, 1), 1);
    int status = 0;
    ASSERT_EQ(Y_InetHttpGetServerStatus(h_, &status), 1);
    EXPECT_EQ(status, 200);
    // the real request, refused, then once more with the credentials: never an empty one
    EXPECT_EQ(Query(Log(), "[(r['method'], r['status'], r['length'], r['auth'] is not None, "
                           "r['headers'].get('referer'), r['headers'].get('user-agent')) for r in rs]"),
              "[('POST', 401, 3, False, 'http://ref.example/', 'Yorvex'), "
              "('POST', 200, 3, True, 'http://ref.example/', 'Yorvex')]");
    // wrong credentials: -449 after the second refusal
    ASSERT_EQ(Y_InetHttpDisconnect(h_), 1);
    h_ = nullptr;
    // Emptied in mid-test, so the list below holds only the attempts made with the wrong password.
    WriteAll(Log(), "");
    ConnectCapture(kUser, "bad");
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_PUT, "/auth/x", nullptr, nullptr, 0), 1);
    EXPECT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, "abc", 3), YX_INET_ERR_AUTH);
    EXPECT_EQ(Query(Log(), "[(r['method'], r['status'], r['length']) for r in rs]"),
              "[('PUT', 401, 3), ('PUT', 401, 3)]");
    // a 407 is not answered with the server's credentials
    ASSERT_EQ(Y_InetHttpDisconnect(h_), 1);
    h_ = nullptr;
    ConnectCapture();
    WriteAll(Log(), "");
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/proxyauth", nullptr, nullptr, 0), 1);
    // Same error as a lasting 401, but reached after a single attempt.
    EXPECT_EQ(Y_InetHttpSendForm(h_, &pair, 1), YX_INET_ERR_AUTH);
    EXPECT_EQ(Query(Log(), "[(r['status'], r['auth']) for r in rs]"), "[(407, None)]");
}

TEST_F(HttpTest, ADroppedKeptConnectionIsRetriedOnce) {
    ConnectCapture();
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_GET, "/drop-next", nullptr, nullptr, 0), 1);
    ASSERT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, nullptr, 0), 1);
    // The body is read to its end, which leaves the connection free to carry the next request.
    EXPECT_EQ(Body(h_), "ok GET /drop-next");
    // the server takes the next request on that connection and closes it
    ASSERT_EQ(Y_InetHttpOpenRequest(h_, YX_INET_POST, "/after", nullptr, nullptr, 0), 1);
    NAMEVALUE nv{"file", "d.bin"};
    // The drop stays hidden from the caller: the send still returns 1.
    ASSERT_EQ(Y_InetHttpSendData(h_, "0123456789", 10, "application/octet-stream", &nv), 1);
    // Three records for two requests: the dropped attempt has no parsed file, and the repeat
    // carries the upload whole.
    EXPECT_EQ(Query(Log(), "[(r['path'], r.get('dropped', False), len(r.get('files', []))) for r in rs]"),
              "[('/drop-next', False, 0), ('/after', True, 0), ('/after', False, 1)]");
}

TEST_F(HttpTest, CallsWithoutARequestOrHandle) {
    ConnectCapture();
    NAMEVALUE nv{"f", "g"};
    char buf[8];
    uint32_t size = sizeof buf;
    int status = 0;
    EXPECT_EQ(Y_InetHttpSendData(h_, "x", 1, "text/plain", &nv), YX_INET_ERR_NO_REQUEST);
    EXPECT_EQ(Y_InetHttpSendForm(h_, &nv, 1), YX_INET_ERR_NO_REQUEST);
    // The bitmap is null as well, so this also fixes the order: the missing request is reported
    // before the bitmap is looked at.
    EXPECT_EQ(Y_InetHttpSendBitmap(h_, nullptr, FILE_BMP, 8, 0, "x/y", &nv, nullptr), YX_INET_ERR_NO_REQUEST);
    EXPECT_EQ(Y_InetHttpGetResponse(h_, buf, &size), YX_INET_ERR_NO_REQUEST);
    EXPECT_EQ(Y_InetHttpSendRequest(h_, nullptr, 0, nullptr, 0), YX_INET_ERR_NO_REQUEST);
    EXPECT_EQ(Y_InetHttpGetServerStatus(h_, &status), YX_INET_ERR_NO_REQUEST);
    EXPECT_EQ(Y_InetHttpCloseRequest(h_), YX_INET_ERR_NO_REQUEST);
    // 3 and -1 lie outside the verbs taken, so no request is opened.
    EXPECT_EQ(Y_InetHttpOpenRequest(h_, 3, "/", nullptr, nullptr, 0), -13);
    EXPECT_EQ(Y_InetHttpOpenRequest(h_, -1, "/", nullptr, nullptr, 0), -13);
    // Neither connecting nor any refused call sent a request.
    EXPECT_EQ(Query(Log(), "len(rs)"), "0");

    // Kept apart from h_, which stays connected for TearDown to close.
    HGLOBAL gone = nullptr;
    ASSERT_EQ(Y_InetHttpConnect("127.0.0.1", capture_->port, nullptr, nullptr, &gone), 1);
    ASSERT_EQ(Y_InetHttpDisconnect(gone), 1);
    // A live global block that is no connection: being a valid handle must not be enough to pass.
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
    // Three kinds of bad handle: one already disconnected, a foreign block and null. The foreign
    // block must come through every call intact, since it is freed afterwards.
    for (HGLOBAL bad : {gone, other, static_cast<HGLOBAL>(nullptr)}) {
        EXPECT_EQ(Y_InetHttpDisconnect(bad), -13);
        EXPECT_EQ(Y_InetHttpOpenRequest(bad, 0, "/", nullptr, nullptr, 0), -13);
        EXPECT_EQ(Y_InetHttpCloseRequest(bad), -13);
        // With a bad handle the answer is -13, not the missing request's error: the handle is
        // checked first.
        EXPECT_EQ(Y_InetHttpSendBitmap(bad, nullptr, FILE_BMP, 8, 0, "x/y", &nv, nullptr), -13);
        EXPECT_EQ(Y_InetHttpSendData(bad, "x", 1, "text/plain", &nv), -13);
        EXPECT_EQ(Y_InetHttpSendForm(bad, &nv, 1), -13);
        EXPECT_EQ(Y_InetHttpGetResponse(bad, buf, &size), -13);
        EXPECT_EQ(Y_InetHttpSendRequest(bad, nullptr, 0, nullptr, 0), -13);
        EXPECT_EQ(Y_InetHttpGetServerStatus(bad, &status), -13);
    }
    GlobalFree(other);
}

} // namespace
