#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>
#include <string>

namespace {

class Files : public testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        dir_ = std::string(tmp) + "yxfilesXXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const char *name) const { return dir_ + "/" + name; }
    void Put(const std::string &path, const char *text) const {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n;
        ASSERT_TRUE(WriteFile(h, text, DWORD(strlen(text)), &n, nullptr));
        CloseHandle(h);
    }
    static int64_t SizeOf(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    std::string dir_;
};

struct CreationCase {
    DWORD creation;
    bool exists;
    bool ok;
    DWORD error;
    int64_t size; // afterwards, -1 when there is no file
};

TEST_F(Files, CreationDispositions) {
    const CreationCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    int i = 0;
    for (const CreationCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "creation " << c.creation << " exists " << c.exists);
        std::string path = Path(("c" + std::to_string(i++)).c_str());
        if (c.exists) Put(path, "hello");
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(SizeOf(path), c.size);
    }
    // Truncating needs write access; a bad disposition is refused.
    std::string path = Path("c0");
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, 6, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileA(Path("no/such").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // A device is opened for writing as it is: it has no contents to cut.
    for (DWORD creation : {DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
        HANDLE h = CreateFileA("/dev/null", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << creation;
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(h, "abc", 3, &put, nullptr));
        EXPECT_EQ(put, 3u);
        CloseHandle(h);
    }
}

struct ShareCase {
    DWORD access1, share1, access2, share2;
    bool ok;
};

TEST_F(Files, ShareModesBetweenOpens) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const ShareCase cases[] = {
        {R, SR, R, SR, true},          {R, 0, R, SR, false},          {R, SR, R, 0, false},
        {R, SR, W, SR, false},         {R, SR | SW, W, SR, true},     {W, SR, R, SR | SW, true},
        {W, SR, W, SR | SW, false},    {R | W, SR | SW, R | W, SR | SW, true}, {R | W, SW, R, SR | SW, false},
        {0, 0, R | W, SR, true} /* access 0 only asks about the file */,
    };
    std::string path = Path("shared");
    Put(path, "abc");
    for (const ShareCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
        HANDLE a = CreateFileA(path.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = CreateFileA(path.c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.ok);
        if (!c.ok) { EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION)); }
        if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
        CloseHandle(a);
    }
    // A refused CREATE_ALWAYS must not have emptied the file.
    HANDLE a = CreateFileA(path.c_str(), R, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(CreateFileA(path.c_str(), W, SR | SW, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(SizeOf(path), 3);
    // Deleting an open file needs FILE_SHARE_DELETE from every open.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(a);
    a = CreateFileA(path.c_str(), R, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    CloseHandle(a);
    EXPECT_EQ(SizeOf(path), -1);
}

TEST_F(Files, ReadWriteSeekAndEnd) {
    std::string path = Path("rw");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_TRUE(WriteFile(h, "x", 0, &n, nullptr)); // nothing written, nothing cut
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);

    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456");
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr)); // short read at the end
    EXPECT_EQ(std::string(buf, n), "789");
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr)); // end of file: success, 0 bytes
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u); // failures leave the position

    // Cut at the current position, then extend with zeros.
    SetFilePointer(h, 6, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 6u);
    SetFilePointer(h, 9, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), std::string("012345\0\0\0", 9));
    int dummy;
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, &dummy)); // no overlapped I/O
    CloseHandle(h);

    // Access is enforced per handle.
    HANDLE r = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(r, "a", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(r));
    CloseHandle(r);
    HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
    CloseHandle(w);
}

// Positions beyond 4 GiB through the high part (a sparse file).
TEST_F(Files, SixtyFourBitPositions) {
    std::string path = Path("big");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    DWORD n;
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 17u);
    EXPECT_EQ(sizeHigh, 1u);
    // Without a high part the answer must fit 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    high = -1; // a negative 64-bit distance
    EXPECT_EQ(SetFilePointer(h, -17, &high, FILE_END), 0u);
    EXPECT_EQ(high, 1);
    high = 0;
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), 0xFFFFFFFFu); // a valid position
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
}

// The file stays while its handle is open and goes when it is closed; the
// temporary attribute and the scan hint change nothing else.
// A copy that fails part way never removes the pipe or device it wrote to.
TEST_F(Files, FailedCopyLeavesAPipeInPlace) {
    const std::string big = Path("big");
    {
        std::ofstream out(big, std::ios::binary);
        const std::string block(1 << 16, 'x');
        for (int i = 0; i < 64; ++i) out << block;
    }
    const std::string fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    signal(SIGPIPE, SIG_IGN);
    std::thread reader([&] {
        // takes a little, then hangs up
        FILE *f = std::fopen(fifo.c_str(), "rb");
        if (!f) return;
        char buf[16];
        (void)!std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
    });
    EXPECT_FALSE(CopyFileA(big.c_str(), fifo.c_str(), FALSE));
    reader.join();
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Files, DeleteOnClose) {
    std::string path = Path("doc");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_EQ(SizeOf(path), 3);
    CloseHandle(h);
    EXPECT_EQ(SizeOf(path), -1);
    std::string kept = Path("kept");
    h = CreateFileA(kept.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(SizeOf(kept), 0);
}

TEST_F(Files, ReadOnlyAttribute) {
    std::string path = Path("ro");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "ok", 2, &n, nullptr)); // the creating handle may write
    CloseHandle(h);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(SizeOf(path), 2);
    h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    chmod(path.c_str(), 0644);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, TempPathFollowsTmpdir) {
    const char *old = getenv("TMPDIR");
    std::string saved = old ? old : "";
    char buf[MAX_PATH];
    setenv("TMPDIR", dir_.c_str(), 1);
    DWORD n = GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), dir_ + "/");
    EXPECT_EQ(n, dir_.size() + 1);
    EXPECT_EQ(GetTempPathA(3, buf), dir_.size() + 2); // too small: the size needed
    setenv("TMPDIR", (dir_ + "/").c_str(), 1);
    GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), dir_ + "/");
    unsetenv("TMPDIR");
    GetTempPathA(sizeof buf, buf);
    EXPECT_STREQ(buf, "/tmp/");
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(Files, TempFileNames) {
    char a[MAX_PATH], b[MAX_PATH];
    UINT ua = GetTempFileNameA(dir_.c_str(), "YQ", 0, a);
    UINT ub = GetTempFileNameA((dir_ + "/").c_str(), "YQZW", 0, b);
    EXPECT_NE(ua, 0u);
    EXPECT_NE(ub, 0u);
    EXPECT_STRNE(a, b);
    std::string sa = a, sb = b;
    EXPECT_EQ(sa.rfind(dir_ + "/YQ", 0), 0u) << sa;
    EXPECT_EQ(sb.rfind(dir_ + "/YQZ", 0), 0u) << sb; // three prefix characters at most
    // the random part may itself start with W: the length tells the prefix was cut
    EXPECT_EQ(sb.size(), dir_.size() + 4 + 6 + 4) << sb;
    EXPECT_EQ(sa.substr(sa.size() - 4), ".tmp");
    EXPECT_EQ(SizeOf(sa), 0); // made, empty
    EXPECT_EQ(SizeOf(sb), 0);
    // A given number only forms the name.
    EXPECT_EQ(GetTempFileNameA(dir_.c_str(), "YQ", 0x1A2B, a), 0x1A2Bu);
    EXPECT_EQ(std::string(a), dir_ + "/YQ1A2B.tmp");
    EXPECT_EQ(SizeOf(a), -1);
    EXPECT_EQ(GetTempFileNameA(Path("missing").c_str(), "YQ", 0, a), 0u);
    EXPECT_EQ(GetTempFileNameA(std::string(300, 'x').c_str(), "YQ", 0, a), 0u);
}


// Profile strings in a temporary root: written, read back through a fresh
// read of the file, listed, removed; without a root, defaults only.
TEST(Profile, StringsOverAFileRootedByTheEnvironment) {
    char dir[] = "/tmp/yx-profile-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("YX_PROFILE_DIR", dir, 1);
    char out[64];
    EXPECT_EQ(GetProfileStringA("windows", "device", "none", out, sizeof out), 4u);
    EXPECT_STREQ(out, "none");
    EXPECT_TRUE(WriteProfileStringA("windows", "device", "Mono 300,yxprn,LPT1:"));
    EXPECT_TRUE(WriteProfileStringA("Devices", "Mono 300", "yxprn,LPT1:"));
    EXPECT_EQ(GetProfileStringA("WINDOWS", "Device", "", out, sizeof out), 20u); // any case
    EXPECT_STREQ(out, "Mono 300,yxprn,LPT1:");
    EXPECT_EQ(GetProfileStringA("windows", "device", "", out, 5), 4u); // cut to the buffer
    EXPECT_STREQ(out, "Mono");
    // the sections, then the keys of one, each ended by a null
    EXPECT_EQ(GetProfileStringA(nullptr, nullptr, "", out, sizeof out), 16u);
    EXPECT_EQ(std::string(out, 16), std::string("windows\0Devices\0", 16));
    EXPECT_EQ(GetProfileStringA("windows", nullptr, "", out, sizeof out), 7u);
    EXPECT_TRUE(WriteProfileStringA("windows", "device", "Colour 600,winspool,COM1:"));
    EXPECT_EQ(GetProfileStringA("windows", "device", "", out, sizeof out), 25u);
    {
        std::ifstream f(std::string(dir) + "/win.ini");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("[windows]\ndevice=Colour 600,winspool,COM1:\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(WriteProfileStringA("windows", "device", nullptr)); // removes the key
    EXPECT_EQ(GetProfileStringA("windows", "device", "gone", out, sizeof out), 4u);
    EXPECT_TRUE(WriteProfileStringA("Devices", nullptr, nullptr)); // removes the section
    EXPECT_EQ(GetProfileStringA("Devices", "Mono 300", "", out, sizeof out), 0u);
    EXPECT_FALSE(WriteProfileStringA("windows", "a=b", "c")); // would not read back
    EXPECT_FALSE(WriteProfileStringA(nullptr, "k", "v"));
    unsetenv("YX_PROFILE_DIR");
    EXPECT_FALSE(WriteProfileStringA("windows", "device", "x"));
    EXPECT_EQ(GetProfileStringA("windows", "load", "dflt", out, sizeof out), 4u);
    std::remove((std::string(dir) + "/win.ini").c_str());
    rmdir(dir);
}

} // namespace

namespace {

// A search lists what matches the last part of its pattern, once each; a
// short path is the path itself, as there are no 8.3 names.
TEST_F(Files, FindFilesAndShortPaths) {
    Put(Path("x y.png"), "1");
    Put(Path("z.png"), "22");
    Put(Path("notes.txt"), "333");
    ASSERT_EQ(mkdir(Path("sub.png").c_str(), 0755), 0);
    struct Case {
        const char *pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.png", {"sub.png", "x y.png", "z.png"}},
        {"?.png", {"z.png"}},
        {"x y.png", {"x y.png"}},
        {"*.gif", {}},
        {"missing", {}},
    };
    for (const Case &c : cases) {
        WIN32_FIND_DATAA fd;
        std::vector<std::string> got;
        HANDLE h = FindFirstFileA(Path(c.pattern).c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                got.push_back(fd.cFileName);
                EXPECT_EQ(fd.cAlternateFileName[0], '\0');
                const bool dir = std::string(fd.cFileName) == "sub.png";
                EXPECT_EQ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, dir) << fd.cFileName;
                if (std::string(fd.cFileName) == "z.png") EXPECT_EQ(fd.nFileSizeLow, 2u);
            } while (FindNextFileA(h, &fd));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
            EXPECT_TRUE(FindClose(h));
            EXPECT_FALSE(FindClose(h)) << "a search closes once";
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << c.pattern;
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.names) << c.pattern;
    }
    WIN32_FIND_DATAA fd;
    EXPECT_EQ(FindFirstFileA((dir_ + "/nowhere/*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // a search handle is no file handle
    HANDLE h = FindFirstFileA(Path("*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_TRUE(FindClose(h));

    const std::string longPath = Path("x y.png");
    char buf[MAX_PATH];
    EXPECT_EQ(GetShortPathNameA(longPath.c_str(), buf, sizeof buf), longPath.size());
    EXPECT_EQ(std::string(buf), longPath);
    EXPECT_EQ(GetShortPathNameA(longPath.c_str(), buf, 4), longPath.size() + 1) << "too small: the size needed";
    EXPECT_EQ(GetShortPathNameA(Path("gone").c_str(), buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
