// The FTP calls against pyftpdlib on loopback, once as it comes (listings by
// MLSD) and once with MLSD taken out of its command table (LIST only);
// Python's ftplib and curl are the independent clients.
#include "inet_checks.h"
#include "inet_test_util.h"

#include <yx/yxinet.h>
#include <yx/yxwininet.h>


#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ctime>
#include <dirent.h>
#include <map>
#include <set>

using namespace inettest;
using namespace inetcheck;

namespace {

const char *kUser = "alice";
const char *kPass = "s3cret pw";

int StopAtFirst(const char *name, FTPFILEINFO *info, void *user) {
    ++*static_cast<int *>(user);
    return 0;
}

std::vector<std::string> FolderNames(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FtpTest : public ::testing::TestWithParam<bool> {
protected:
    static std::string scratch_;
    static std::unique_ptr<Child> mlsd_, list_;

    static void SetUpTestSuite() {
        scratch_ = MakeScratch("ftp");
        // made before any count is taken
        inetcheck::WarmUpEngine();
        for (bool mlsd : {true, false}) {
            std::string root = scratch_ + (mlsd ? "/root-mlsd" : "/root-list");
            mkdir(root.c_str(), 0755);
            auto c = std::make_unique<Child>();
            std::vector<std::string> args{kPython, ServersScript(), "ftp", root, kUser, kPass};
            if (!mlsd) args.push_back("--no-mlsd");
            ASSERT_TRUE(c->StartAnnounced(args)) << "pyftpdlib did not start";
            (mlsd ? mlsd_ : list_) = std::move(c);
        }
    }
    static void TearDownTestSuite() {
        mlsd_.reset();
        list_.reset();
        RemoveTree(scratch_);
    }

    void SetUp() override {
        root_ = scratch_ + (GetParam() ? "/root-mlsd" : "/root-list");
        port_ = (GetParam() ? mlsd_ : list_)->port;
        local_ = MakeScratch("local");
        live_.Take();
        ASSERT_EQ(Y_InetFtpConnect("127.0.0.1", port_, kUser, kPass, &h_), 1);
    }
    void TearDown() override {
        if (h_) EXPECT_EQ(Y_InetFtpDisConnect(h_), 1);
        live_.ExpectReleased();
        RemoveTree(local_);
        // each test starts from an empty server folder
        for (const auto &n : FolderNames(root_)) RemoveTree(root_ + "/" + n);
    }

    std::string Url(const std::string &path = "/") const {
        return "ftp://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string Py(const std::string &code) {
        std::string out;
        EXPECT_EQ(RunTool({kPython, "-c",
                       "import ftplib,sys\nf=ftplib.FTP()\nf.connect('127.0.0.1'," + std::to_string(port_) +
                           ")\nf.login('" + kUser + "','" + kPass + "')\n" + code},
                      &out),
                  0);
        return out;
    }

    std::string root_, local_;
    int port_ = 0;
    HGLOBAL h_ = nullptr;
    inetcheck::Live live_;
};

std::string FtpTest::scratch_;
std::unique_ptr<Child> FtpTest::mlsd_, FtpTest::list_;

TEST_P(FtpTest, BinaryTransfersEqualFtplibsBothWays) {
    std::string data = RandomBytes(700000, 7);
    data += "\r\n\n\r\0end";
    WriteAll(local_ + "/up.bin", data);
    ASSERT_EQ(Y_InetFtpSendFile(h_, (local_ + "/up.bin").c_str(), "up.bin", 1), 1);
    EXPECT_EQ(ReadAll(root_ + "/up.bin"), data);
    // ftplib fetches what we stored, we fetch what ftplib stored
    Py("f.retrbinary('RETR up.bin', open('" + local_ + "/py-got.bin','wb').write)");
    EXPECT_EQ(ReadAll(local_ + "/py-got.bin"), data);
    std::string other = RandomBytes(123457, 9);
    WriteAll(local_ + "/py-up.bin", other);
    Py("f.storbinary('STOR py.bin', open('" + local_ + "/py-up.bin','rb'))");
    ASSERT_EQ(Y_InetFtpGetFile(h_, "py.bin", (local_ + "/got.bin").c_str(), 1, YX_INET_BINARY), 1);
    EXPECT_EQ(ReadAll(local_ + "/got.bin"), other);
    // an empty file both ways
    WriteAll(local_ + "/empty", "");
    ASSERT_EQ(Y_InetFtpSendFile(h_, (local_ + "/empty").c_str(), "empty", 1), 1);
    ASSERT_EQ(Y_InetFtpGetFile(h_, "empty", (local_ + "/empty2").c_str(), 1, YX_INET_BINARY), 1);
    EXPECT_TRUE(Exists(root_ + "/empty"));
    EXPECT_EQ(ReadAll(local_ + "/empty2"), "");
}

TEST_P(FtpTest, AsciiTransfersEqualCurlUseAscii) {
    std::string text = "line one\nline two\r\nthird\n\nlast without end";
    WriteAll(local_ + "/t.txt", text);
    ASSERT_EQ(Y_InetFtpSendFile(h_, (local_ + "/t.txt").c_str(), "ours.txt", 0), 1);
    std::string user = std::string(kUser) + ":" + kPass;
    ASSERT_EQ(RunTool({kCurl, "-s", "-S", "--use-ascii", "-u", user, "-T", local_ + "/t.txt", Url("/curl.txt")}), 0);
    EXPECT_EQ(ReadAll(root_ + "/ours.txt"), ReadAll(root_ + "/curl.txt"));

    WriteAll(root_ + "/served.txt", "a\nb\r\nc\n");
    ASSERT_EQ(Y_InetFtpGetFile(h_, "served.txt", (local_ + "/ours-got.txt").c_str(), 1, YX_INET_ASCII), 1);
    ASSERT_EQ(RunTool({kCurl, "-s", "-S", "--use-ascii", "-u", user, "-o", local_ + "/curl-got.txt", Url("/served.txt")}),
              0);
    EXPECT_EQ(ReadAll(local_ + "/ours-got.txt"), ReadAll(local_ + "/curl-got.txt"));
    // binary of the same file is the bytes as stored
    ASSERT_EQ(Y_InetFtpGetFile(h_, "served.txt", (local_ + "/bin-got.txt").c_str(), 1, YX_INET_BINARY), 1);
    EXPECT_EQ(ReadAll(local_ + "/bin-got.txt"), "a\nb\r\nc\n");
}

TEST_P(FtpTest, FolderCallsShowInTheServersFolder) {
    char cwd[256] = {0};
    ASSERT_EQ(Y_InetFtpGetCurrentDir(h_, cwd, sizeof cwd), 1);
    EXPECT_STREQ(cwd, "/");
    ASSERT_EQ(Y_InetFtpCreateDir(h_, "sub dir"), 1);
    struct stat st;
    ASSERT_EQ(stat((root_ + "/sub dir").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(Y_InetFtpChangeDir(h_, "sub dir"), 1);
    ASSERT_EQ(Y_InetFtpGetCurrentDir(h_, cwd, sizeof cwd), 1);
    // the server's own answer to PWD, as curl reads it
    std::string err;
    RunTool({kCurl, "-s", "-v", "--stderr", "-", "-u", std::string(kUser) + ":" + kPass, "-Q", "CWD sub dir", "-Q", "PWD",
         "--list-only", Url("/")},
        &err);
    size_t at = err.rfind("< 257 \"");
    ASSERT_NE(at, std::string::npos) << err;
    std::string reply = err.substr(at + 7);
    reply = reply.substr(0, reply.find('"'));
    EXPECT_EQ(std::string(cwd), reply);
    EXPECT_STREQ(cwd, "/sub dir");
    // a buffer too small fails
    char tiny[4];
    EXPECT_EQ(Y_InetFtpGetCurrentDir(h_, tiny, sizeof tiny), 0);

    // names resolve against the current folder
    WriteAll(local_ + "/a.bin", "abc");
    ASSERT_EQ(Y_InetFtpSendFile(h_, (local_ + "/a.bin").c_str(), "a.bin", 1), 1);
    EXPECT_EQ(ReadAll(root_ + "/sub dir/a.bin"), "abc");
    ASSERT_EQ(Y_InetFtpRenameFile(h_, "a.bin", "b.bin"), 1);
    EXPECT_FALSE(Exists(root_ + "/sub dir/a.bin"));
    EXPECT_EQ(ReadAll(root_ + "/sub dir/b.bin"), "abc");
    ASSERT_EQ(Y_InetFtpDeleteFile(h_, "b.bin"), 1);
    EXPECT_FALSE(Exists(root_ + "/sub dir/b.bin"));
    EXPECT_EQ(Y_InetFtpDeleteFile(h_, "b.bin"), 0);
    EXPECT_EQ(Y_InetFtpChangeDir(h_, "no such"), 0);
    ASSERT_EQ(Y_InetFtpChangeDir(h_, ".."), 1);
    ASSERT_EQ(Y_InetFtpGetCurrentDir(h_, cwd, sizeof cwd), 1);
    EXPECT_STREQ(cwd, "/");
    ASSERT_EQ(Y_InetFtpDeleteDir(h_, "sub dir"), 1);
    EXPECT_FALSE(Exists(root_ + "/sub dir"));
    EXPECT_EQ(Y_InetFtpDeleteDir(h_, "sub dir"), 0);
    // a name that would smuggle a second command is refused
    EXPECT_EQ(Y_InetFtpCreateDir(h_, "x\r\nDELE y"), 0);
}

TEST_P(FtpTest, BrowseMatchesCurlListAndTheServersFiles) {
    WriteAll(root_ + "/one.bin", RandomBytes(1000, 1));
    WriteAll(root_ + "/two words.bin", RandomBytes(54321, 2));
    WriteAll(root_ + "/notes.txt", "hello");
    mkdir((root_ + "/folder").c_str(), 0755);
    // an old file: LIST gives its year, not its time
    struct timeval old[2] = {{1589710830, 0}, {1589710830, 0}};
    utimes((root_ + "/one.bin").c_str(), old);

    std::vector<Entry> got;
    ASSERT_EQ(Y_InetFtpBrowseDir(h_, "*", Collect, &got), 1);
    std::vector<std::string> names;
    for (const auto &e : got) names.push_back(e.name);
    std::sort(names.begin(), names.end());

    std::string out;
    ASSERT_EQ(RunTool({kCurl, "-s", "-S", "-l", "-u", std::string(kUser) + ":" + kPass, Url("/")}, &out), 0);
    std::vector<std::string> curlNames;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) curlNames.push_back(l);
    }
    std::sort(curlNames.begin(), curlNames.end());
    EXPECT_EQ(names, curlNames);

    time_t now = time(nullptr);
    for (const auto &e : got) {
        // the server's file as Python's os.stat sees it: directory, size, whole seconds
        std::string st;
        ASSERT_EQ(RunTool({kPython, "-c",
                           "import os,stat,sys\ns=os.stat(sys.argv[1])\n"
                           "print(int(stat.S_ISDIR(s.st_mode)), s.st_size, int(s.st_mtime))",
                           root_ + "/" + e.name},
                          &st),
                  0);
        int isDir = 0;
        long long size = 0, mtime = 0;
        ASSERT_EQ(sscanf(st.c_str(), "%d %lld %lld", &isDir, &size, &mtime), 3) << st;
        bool dir = isDir != 0;
        EXPECT_EQ(e.info.dwAttributes, dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL) << e.name;
        if (!dir) EXPECT_EQ(e.info.dwFileSizeLow, static_cast<uint32_t>(size)) << e.name;
        int64_t when = UnixOf(e.info);
        int64_t expect = mtime;
        if (!GetParam()) {
            // LIST: minutes, or the day alone for files older than half a year
            expect = now - mtime > 180 * 86400 ? expect - expect % 86400 : expect - expect % 60;
        }
        EXPECT_EQ(when, expect) << e.name;
        EXPECT_EQ(e.info.dwCreationTimeLow, e.info.dwLastWriteTimeLow);
    }

    got.clear();
    ASSERT_EQ(Y_InetFtpBrowseDir(h_, "*.bin", Collect, &got), 1);
    EXPECT_EQ(got.size(), 2u);
    int calls = 0;
    EXPECT_EQ(Y_InetFtpBrowseDir(h_, "*", StopAtFirst, &calls), 1);
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_EQ(Y_InetFtpBrowseDir(h_, "*.none", StopAtFirst, &calls), 0);
    EXPECT_EQ(calls, 0);
    // a folder named in the pattern
    WriteAll(root_ + "/folder/inner.txt", "in");
    got.clear();
    ASSERT_EQ(Y_InetFtpBrowseDir(h_, "folder/*", Collect, &got), 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "inner.txt");
    EXPECT_EQ(Y_InetFtpBrowseDir(h_, "*", nullptr, nullptr), -13);
}

TEST_P(FtpTest, GetFileTypeAndOverwrite) {
    WriteAll(root_ + "/r.bin", "remote");
    WriteAll(local_ + "/keep.bin", "local");
    EXPECT_EQ(Y_InetFtpGetFile(h_, "r.bin", (local_ + "/t2.bin").c_str(), 1, 2), -13);
    EXPECT_FALSE(Exists(local_ + "/t2.bin"));
    EXPECT_EQ(Y_InetFtpGetFile(h_, "r.bin", (local_ + "/keep.bin").c_str(), 0, YX_INET_BINARY), 0);
    EXPECT_EQ(ReadAll(local_ + "/keep.bin"), "local");
    EXPECT_EQ(Y_InetFtpGetFile(h_, "r.bin", (local_ + "/keep.bin").c_str(), 1, YX_INET_BINARY), 1);
    EXPECT_EQ(ReadAll(local_ + "/keep.bin"), "remote");
    // a missing remote file leaves nothing behind
    EXPECT_EQ(Y_InetFtpGetFile(h_, "missing.bin", (local_ + "/m.bin").c_str(), 1, YX_INET_BINARY), 0);
    EXPECT_EQ(FolderNames(local_), std::vector<std::string>{"keep.bin"});
    EXPECT_EQ(Y_InetFtpSendFile(h_, (local_ + "/nothing-here").c_str(), "x.bin", 1), 0);
    EXPECT_FALSE(Exists(root_ + "/x.bin"));
}

TEST_P(FtpTest, SendBitmapUploadsTheMemorySaveAndLeavesTheFolderAlone) {
    struct_YORL_Bitmap bmp;
    memset(&bmp, 0, sizeof bmp);
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 37, 21, 24, 0, nullptr, 0, nullptr, 0), 1);
    for (int y = 0; y < 21; ++y) {
        std::string row = RandomBytes(37 * 3, static_cast<unsigned>(y) + 100);
        Y_PutBitmapRow(&bmp, reinterpret_cast<uint8_t *>(row.data()), y, static_cast<int>(row.size()));
    }
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Y_SaveBitmapMemory(&mem, &bmp, FILE_BMP, 24, 0, &size, nullptr), 1);
    std::string expect(static_cast<const char *>(GlobalLock(mem)), size);
    GlobalUnlock(mem);
    GlobalFree(mem);

    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    std::vector<std::string> before = FolderNames(here);
    ASSERT_EQ(Y_InetFtpSendBitmap(h_, &bmp, FILE_BMP, 24, 0, nullptr, "pic.bmp", 1), 1);
    EXPECT_EQ(ReadAll(root_ + "/pic.bmp"), expect);
    EXPECT_EQ(FolderNames(here), before);
    // an unsupported depth: the engine's status, nothing uploaded
    int st = Y_InetFtpSendBitmap(h_, &bmp, FILE_BMP, 13, 0, nullptr, "bad.bmp", 1);
    EXPECT_LT(st, 0);
    EXPECT_FALSE(Exists(root_ + "/bad.bmp"));
    EXPECT_EQ(FolderNames(here), before);
    Y_FreeBitmap(&bmp);
}

INSTANTIATE_TEST_SUITE_P(Listing, FtpTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Mlsd" : "List"; });

TEST(FtpConnect, FailuresHandOutNoHandle) {
    std::string root = MakeScratch("ftpc");
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "ftp", root, kUser, kPass}));
    HGLOBAL h = reinterpret_cast<HGLOBAL>(0x1234);
    EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, kUser, "wrong", &h), 0);
    EXPECT_EQ(h, reinterpret_cast<HGLOBAL>(0x1234));
    server.Stop();
    SetLastError(0);
    EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, kUser, kPass, &h), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT)) << "the port refused";
    EXPECT_EQ(h, reinterpret_cast<HGLOBAL>(0x1234));
    EXPECT_EQ(Y_InetFtpConnect("127.0.0.1", 21, kUser, kPass, nullptr), -13);
    RemoveTree(root);
}

// A call that fails on a live connection leaves the client's reason for the
// caller, past the unlock of the handle.
TEST(FtpConnect, FailingCallsKeepTheClientsError) {
    std::string root = MakeScratch("ftpe");
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "ftp", root, kUser, kPass}));
    HGLOBAL h = nullptr;
    ASSERT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, kUser, kPass, &h), 1);
    const std::string local = root + "/../ftpe_local.bin";
    struct Case {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"ChangeDir", [&] { return Y_InetFtpChangeDir(h, "missing"); }},
        {"DeleteFile", [&] { return Y_InetFtpDeleteFile(h, "missing.bin"); }},
        {"RenameFile", [&] { return Y_InetFtpRenameFile(h, "missing.bin", "other.bin"); }},
        {"DeleteDir", [&] { return Y_InetFtpDeleteDir(h, "missing"); }},
        {"GetFile", [&] { return Y_InetFtpGetFile(h, "missing.bin", local.c_str(), 1, YX_INET_BINARY); }},
        {"SendFile", [&] { return Y_InetFtpSendFile(h, (root + "/no such file").c_str(), "x.bin", 1); }},
        {"BrowseDir", [&] {
             std::vector<Entry> got;
             return Y_InetFtpBrowseDir(h, "missing/*", Collect, &got);
         }},
    };
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_NE(GetLastError(), 0u) << c.what;
    }
    SetLastError(0);
    EXPECT_EQ(Y_InetFtpSendFile(h, (root + "/no such file").c_str(), "x.bin", 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Y_InetFtpDisConnect(h), 1);
    std::remove(local.c_str());
    RemoveTree(root);
}

TEST(FtpConnect, UnknownAndStaleHandlesAreRefused) {
    std::string root = MakeScratch("ftps");
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "ftp", root, kUser, kPass}));
    HGLOBAL h = nullptr;
    ASSERT_EQ(Y_InetFtpConnect("127.0.0.1", server.port, kUser, kPass, &h), 1);
    ASSERT_EQ(Y_InetFtpDisConnect(h), 1);
    HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    char buf[64];
    for (HGLOBAL bad : {h, other, static_cast<HGLOBAL>(nullptr)}) {
        EXPECT_EQ(Y_InetFtpDisConnect(bad), -13);
        EXPECT_EQ(Y_InetFtpSendFile(bad, "a", "b", 1), -13);
        EXPECT_EQ(Y_InetFtpChangeDir(bad, "a"), -13);
        EXPECT_EQ(Y_InetFtpGetFile(bad, "a", "b", 1, 1), -13);
        EXPECT_EQ(Y_InetFtpRenameFile(bad, "a", "b"), -13);
        EXPECT_EQ(Y_InetFtpDeleteFile(bad, "a"), -13);
        EXPECT_EQ(Y_InetFtpCreateDir(bad, "a"), -13);
        EXPECT_EQ(Y_InetFtpDeleteDir(bad, "a"), -13);
        EXPECT_EQ(Y_InetFtpGetCurrentDir(bad, buf, sizeof buf), -13);
        EXPECT_EQ(Y_InetFtpSendBitmap(bad, nullptr, FILE_BMP, 24, 0, nullptr, "a", 1), -13);
        EXPECT_EQ(Y_InetFtpBrowseDir(bad, "*", Collect, nullptr), -13);
    }
    GlobalFree(other);
    RemoveTree(root);
}

} // namespace
