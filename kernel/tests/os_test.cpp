// The Os memory and file layer and the per-thread redirected file callbacks.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The count covers the whole process, so tests take it before they start and compare differences,
// not absolute numbers.
int LiveGlobalBlocks() {
    YxLiveCounts c;
    YxTestLiveCounts(&c);
    return c.nGlobalBlocks;
}

// ---- memory -------------------------------------------------------------------

TEST(OsMemory, BlocksAreLockedGlobalMemoryUntilFreed) {
    const int nBefore = LiveGlobalBlocks();
    auto *p = static_cast<uint8_t *>(Y_OsAlloc(100));
    ASSERT_NE(p, nullptr);
    // Going from the pointer back to a handle shows that the block really is global memory and not
    // from another heap.
    HGLOBAL h = GlobalHandle(p);
    ASSERT_NE(h, nullptr);
    // The system may round a block up, so the size is a lower bound.
    EXPECT_GE(GlobalSize(h), 100u);
    // GMEM_LOCKCOUNT masks the lock count out of the flags. A count of at least one is what keeps
    // the returned pointer valid.
    EXPECT_GE(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u) << "kept locked";
    std::memset(p, 0xAB, 100);
    EXPECT_EQ(LiveGlobalBlocks(), nBefore + 1);
    EXPECT_EQ(Y_OsFree(p), 0);
    EXPECT_EQ(LiveGlobalBlocks(), nBefore);
    // Freeing null is accepted and returns 0, the same as a normal free.
    EXPECT_EQ(Y_OsFree(nullptr), 0);
}

TEST(OsMemory, AllocInitZeroFills) {
    // Dirty some memory first so a zero block is not a lucky accident.
    void *pDirty = Y_OsAlloc(4096);
    ASSERT_NE(pDirty, nullptr);
    std::memset(pDirty, 0x5A, 4096);
    // Freed right before the next request of the same size, so the allocator may well hand the
    // dirty bytes back.
    Y_OsFree(pDirty);
    auto *p = static_cast<uint8_t *>(Y_OsAllocInit(4096, 1));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    Y_OsFree(p);
}

TEST(OsMemory, ReAllocOfNullAllocates) {
    // Both functions have the same signature, so one loop covers them.
    for (auto fn : {Y_OsReAlloc, Y_OsReAllocInit}) {
        void *p = fn(nullptr, 64);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(GlobalHandle(p), nullptr);
        Y_OsFree(p);
    }
}

TEST(OsMemory, ReAllocKeepsContentsAndInitZeroesOnlyTheGrowth) {
    const int nBefore = LiveGlobalBlocks();
    auto *p = static_cast<uint8_t *>(Y_OsAlloc(20));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 20);
    // Shrink and grow again: the bytes 10-19 that come back must be zero.
    p = static_cast<uint8_t *>(Y_OsReAlloc(p, 10));
    ASSERT_NE(p, nullptr);
    // Zeroing has to start at the size last asked for, 10, and not at whatever room the block
    // still has; otherwise the old 0xAB bytes would show up again at 10 to 19.
    p = static_cast<uint8_t *>(Y_OsReAllocInit(p, 20));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0xAB) << i;
    for (int i = 10; i < 20; ++i) EXPECT_EQ(p[i], 0) << i;
    // A large growth keeps the old bytes too (the block may move).
    p = static_cast<uint8_t *>(Y_OsReAllocInit(p, 1 << 20));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], 0xAB) << i;
    for (int i = 10; i < (1 << 20); ++i) ASSERT_EQ(p[i], 0) << i;
    // A block that moved must be locked again at its new place.
    EXPECT_GE(GlobalFlags(GlobalHandle(p)) & GMEM_LOCKCOUNT, 1u);
    // Still one block after three reallocations: a move must not leave the old block behind.
    EXPECT_EQ(LiveGlobalBlocks(), nBefore + 1);
    Y_OsFree(p);
    EXPECT_EQ(LiveGlobalBlocks(), nBefore);
}

TEST(OsMemory, AddressesNotFromThisLayerAreRefused) {
    int local = 0;
    EXPECT_EQ(Y_OsReAlloc(&local, 16), nullptr);
    // Returns 0 as for a real block, so the result does not tell a caller whether anything was
    // freed.
    EXPECT_EQ(Y_OsFree(&local), 0);
}

// ---- files --------------------------------------------------------------------

class OsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/yx_os_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char *name) const { return (m_dir / name).string(); }
    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // bytes are in the file before the next call opens it.
    static void WriteFile(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string; existence has to be checked
    // separately with fs::exists.
    static std::string ReadAll(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path m_dir;
};

TEST_F(OsFileTest, OpenFlags) {
    struct Case {
        const char *name;
        bool bExists;
        int nFlags;
        int nPermission;
        bool bOpens;
        const char *pszAfter; // contents right after the open, or null when no file
    };
    const Case cases[] = {
        {"read an existing file", true, Y_O_BINARY, Y_S_IREAD, true, "old contents"},
        {"read a missing file", false, Y_O_BINARY, Y_S_IREAD, false, nullptr},
        {"engine write: create and truncate", true, 0x8302, Y_S_IWRITE, true, ""},
        {"engine write of a new file", false, 0x8302, Y_S_IWRITE, true, ""},
        {"truncate without create", true, Y_O_RDWR | Y_O_TRUNC, Y_S_IREAD | Y_S_IWRITE, true, ""},
        {"truncate of a missing file", false, Y_O_RDWR | Y_O_TRUNC, 0, false, nullptr},
        {"write-only existing", true, Y_O_WRONLY, 0, true, "old contents"},
        {"write-only missing", false, Y_O_WRONLY, 0, false, nullptr},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string path = Path("open.bin");
        // The cases share one name, so the file left by the case before must go first.
        fs::remove(path);
        if (tc.bExists) WriteFile(path, "old contents");
        YFILE h = Y_OsOpen(path.c_str(), tc.nFlags, tc.nPermission);
        EXPECT_EQ(h != -1, tc.bOpens);
        if (h != -1) {
            EXPECT_EQ(Y_OsClose(h), 0);
        }
        // Nothing was written between open and close, so the contents show what the open alone did
        // to the file.
        if (tc.pszAfter) {
            EXPECT_EQ(ReadAll(path), tc.pszAfter);
        } else {
            // A failed open must not leave a new file behind.
            EXPECT_FALSE(fs::exists(path));
        }
    }
    EXPECT_EQ(Y_OsOpen(nullptr, 0, 0), -1);
}

TEST_F(OsFileTest, ReadWriteAndAccess) {
    const std::string path = Path("rw.bin");
    YFILE h = Y_OsOpen(path.c_str(), 0x8302, Y_S_IWRITE);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Y_OsWrite(h, "0123456789", 10), 10);
    // The write left the position at 10, so reading starts only after going back.
    EXPECT_EQ(Y_OsSeek(h, 0, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(Y_OsRead(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // Four of the ten bytes are gone, so a request for 16 gets the remaining 6.
    EXPECT_EQ(Y_OsRead(h, buf, 16), 6) << "short read at the end";
    // The end of the data is 0; -1 is kept for failures, as with the refused write below.
    EXPECT_EQ(Y_OsRead(h, buf, 16), 0) << "end of the data";
    EXPECT_EQ(Y_OsClose(h), 0);

    // Opened to read only: writing fails.
    h = Y_OsOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Y_OsWrite(h, "x", 1), -1);
    EXPECT_EQ(Y_OsClose(h), 0);
    EXPECT_EQ(ReadAll(path), "0123456789");
}

TEST_F(OsFileTest, WriteOfZeroBytesCutsTheFileAtTheCurrentPosition) {
    const std::string path = Path("cut.bin");
    YFILE h = Y_OsOpen(path.c_str(), 0x8302, Y_S_IWRITE);
    ASSERT_NE(h, -1);
    ASSERT_EQ(Y_OsWrite(h, "hello world", 11), 11);
    ASSERT_EQ(Y_OsSeek(h, 5, 0), 5);
    // A count of zero is a command to set the end of the file, unlike POSIX write, where it leaves
    // a regular file's size alone. Callers must not pass an empty buffer expecting nothing to
    // happen.
    EXPECT_EQ(Y_OsWrite(h, "", 0), 0);
    // Seeking to the end returns the new length: 11 bytes were cut to 5.
    EXPECT_EQ(Y_OsSeek(h, 0, 2), 5);
    EXPECT_EQ(Y_OsClose(h), 0);
    EXPECT_EQ(fs::file_size(path), 5u);
    EXPECT_EQ(ReadAll(path), "hello");
}

TEST_F(OsFileTest, SeekOrigins) {
    const std::string path = Path("seek.bin");
    WriteFile(path, "abcdefghij");
    YFILE h = Y_OsOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
    ASSERT_NE(h, -1);
    struct Case {
        int32_t nOffset;
        int nOrigin;
        int32_t nExpected; // -1 (0xFFFFFFFF): refused
        char cAt;          // byte read there, 0 for none
    };
    // The order matters, because the cases share one handle and origin 1 counts from where the
    // last read stopped. Reading 'd' at 3 moves to 4, and 4 + 2 = 6 is 'g'. From the end, 10 - 3 =
    // 7 is 'h'.
    const Case cases[] = {
        {3, 0, 3, 'd'},   {2, 1, 6, 'g'},  // after reading 'd' the position is 4
        {-2, 2, 8, 'i'},  {-3, 5, 7, 'h'}, // any origin above 2 is from the end
        {-1, 99, 9, 'j'}, {0, 2, 10, 0},   // at the end: nothing to read
        {-1, 0, -1, 0},                    // before the start
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.nOffset << " from origin " << tc.nOrigin);
        EXPECT_EQ(Y_OsSeek(h, tc.nOffset, tc.nOrigin), tc.nExpected);
        // The read also moves the position on by one, which the relative case depends on.
        if (tc.cAt) {
            char c = 0;
            EXPECT_EQ(Y_OsRead(h, &c, 1), 1);
            EXPECT_EQ(c, tc.cAt);
        }
    }
    // The file has 10 bytes, so 100 back from the current position lands before the start and is
    // refused. The cast shows the failure value as the unsigned number a caller may compare with.
    EXPECT_EQ(static_cast<uint32_t>(Y_OsSeek(h, -100, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(Y_OsClose(h), 0);
}

TEST_F(OsFileTest, CreatEmptiesAndHonoursReadOnly) {
    const std::string path = Path("creat.bin");
    WriteFile(path, "old");
    YFILE h = Y_OsCreat(path.c_str(), 0);
    ASSERT_NE(h, -1);
    // Checked before the first write, so the old three bytes were dropped by the call itself.
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(Y_OsWrite(h, "new", 3), 3);
    EXPECT_EQ(Y_OsSeek(h, 0, 0), 0);
    char buf[4] = {};
    EXPECT_EQ(Y_OsRead(h, buf, 3), 3) << "opened for reading and writing";
    EXPECT_EQ(Y_OsClose(h), 0);
    EXPECT_EQ(ReadAll(path), "new");

    // Read-only attribute: opened for reading only. Bits above 7 are ignored.
    const std::string ro = Path("readonly.bin");
    // 0x101 keeps just its low eight bits, 0x01, so the file is created but the handle refuses
    // writes.
    h = Y_OsCreat(ro.c_str(), 0x101);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Y_OsWrite(h, "x", 1), -1);
    EXPECT_EQ(Y_OsClose(h), 0);
    EXPECT_TRUE(fs::exists(ro));
    EXPECT_EQ(fs::file_size(ro), 0u);

    // Missing folders are not created along the way.
    EXPECT_EQ(Y_OsCreat(Path("no/such/folder.bin").c_str(), 0), -1);
    EXPECT_EQ(Y_OsCreat(nullptr, 0), -1);
}

TEST_F(OsFileTest, DeleteAndBadHandles) {
    const std::string path = Path("del.bin");
    WriteFile(path, "x");
    EXPECT_EQ(Y_OsDelete(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
    // The file is already gone, so a second delete is an error and not a silent success.
    EXPECT_EQ(Y_OsDelete(path.c_str()), -1);
    EXPECT_EQ(Y_OsDelete(nullptr), -1);

    char buf[4];
    // The failure value itself, zero, and a number that no open returned here: each operation must
    // report failure for them.
    for (YFILE bad : {YFILE(-1), YFILE(0), YFILE(0x7654321)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Y_OsRead(bad, buf, 4), -1);
        EXPECT_EQ(Y_OsWrite(bad, buf, 4), -1);
        // A zero count, which would cut a real file, still has to check the handle first.
        EXPECT_EQ(Y_OsWrite(bad, buf, 0), -1);
        EXPECT_EQ(static_cast<uint32_t>(Y_OsSeek(bad, 0, 0)), 0xFFFFFFFFu);
        EXPECT_EQ(Y_OsClose(bad), -1);
    }
}

TEST(OsTempName, LeavesAnEmptyFileWithThePrefixInTheTempFolder) {
    char szName[MAX_PATH] = {};
    char szOther[MAX_PATH] = {};
    EXPECT_EQ(Y_OsGetTempName(szName), 0);
    // The first name is already taken by the file the first call created, so the second call has
    // to find another.
    EXPECT_EQ(Y_OsGetTempName(szOther), 0);
    ASSERT_NE(szName[0], '\0');
    EXPECT_STRNE(szName, szOther);
    const fs::path path(szName);
    EXPECT_EQ(path.filename().string().substr(0, 2), "YQ");
    char szTemp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, szTemp), 0u);
    // Compares the folders themselves, since the two spellings may differ, for example by a
    // trailing slash.
    EXPECT_TRUE(fs::equivalent(path.parent_path(), fs::path(szTemp)));
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    // The function leaves the files in place, so the caller has to delete both.
    EXPECT_EQ(Y_OsDelete(szName), 0);
    EXPECT_EQ(Y_OsDelete(szOther), 0);
    // Null also returns 0, so the result alone does not show that a name was made.
    EXPECT_EQ(Y_OsGetTempName(nullptr), 0);
}

// ---- redirection -----------------------------------------------------------

// A fake file system that records what it is asked.
struct Calls {
    int nOpen = 0, nRead = 0, nWrite = 0, nSeek = 0, nClose = 0;
    void *pLastUser = nullptr;
    std::string lastName;
};
// One record per thread, so a test on a fresh thread starts with all counters at zero, and calls
// made on another thread do not show up here.
thread_local Calls t_calls;

YFILE FakeOpen(const char *pszName, int, int, void *pUser) {
    ++t_calls.nOpen;
    t_calls.lastName = pszName;
    t_calls.pLastUser = pUser;
    return 5;
}
// Fills the whole buffer but reports one byte less than asked, so a caller that replaced the
// result with the requested count would be noticed.
int FakeRead(YFILE, void *pBuffer, uint32_t uCount, void *pUser) {
    ++t_calls.nRead;
    t_calls.pLastUser = pUser;
    std::memset(pBuffer, 'r', uCount);
    return static_cast<int>(uCount) - 1;
}
// Reports one byte more than asked, which no real file would do; the value has to come through as
// it is.
int FakeWrite(YFILE, const void *, uint32_t uCount, void *pUser) {
    ++t_calls.nWrite;
    t_calls.pLastUser = pUser;
    return static_cast<int>(uCount) + 1;
}
// Mixes both arguments into the result, so swapped or altered arguments change it: offset -3 with
// origin 2 gives -30 + 2 = -28.
int32_t FakeSeek(YFILE, int32_t nOffset, int nOrigin, void *pUser) {
    ++t_calls.nSeek;
    t_calls.pLastUser = pUser;
    return nOffset * 10 + nOrigin;
}
// Reports failure on purpose of the check that the value is passed on and not turned into success.
int FakeClose(YFILE, void *pUser) {
    ++t_calls.nClose;
    t_calls.pLastUser = pUser;
    return -1;
}

// Each test runs on its own thread: redirection is per thread and so a test
// cannot disturb the next one.
template <typename F> void OnFreshThread(F f) { std::thread(f).join(); }

TEST_F(OsFileTest, ThreadThatNeverRedirectedUsesTheSystemFiles) {
    const std::string path = Path("plain.bin");
    WriteFile(path, "system bytes");
    OnFreshThread([&] {
        YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        ASSERT_NE(h, -1);
        char buf[32] = {};
        EXPECT_EQ(Y_RedirectedSeek(h, 7, 0), 7);
        // The file has 12 bytes and reading starts at 7, so 5 remain. The zeroed buffer ends the
        // string for the comparison.
        EXPECT_EQ(Y_RedirectedRead(h, buf, sizeof buf), 5);
        EXPECT_STREQ(buf, "bytes");
        EXPECT_EQ(Y_RedirectedClose(h), 0);
        EXPECT_EQ(Y_RedirectedOpen(Path("missing").c_str(), Y_O_BINARY, Y_S_IREAD), -1);
    });
}

TEST(Redirect, CallbacksGetTheArgumentsAndTheUserDataAndTheirResultsPassUnchanged) {
    OnFreshThread([] {
        int user = 0;
        // Only the address of the variable is used, as a mark that must reach the callbacks
        // unchanged.
        Y_RedirectIO(FakeOpen, FakeRead, FakeWrite, FakeSeek, FakeClose, &user);
        EXPECT_EQ(Y_GetFilterIOData(), &user);
        char buf[8] = {};
        EXPECT_EQ(Y_RedirectedOpen("DUMMY", 0x8000, 0x100), 5);
        EXPECT_EQ(t_calls.lastName, "DUMMY");
        EXPECT_EQ(Y_RedirectedRead(5, buf, 4), 3);
        EXPECT_EQ(std::string(buf, 4), "rrrr");
        EXPECT_EQ(Y_RedirectedWrite(5, buf, 4), 5);
        EXPECT_EQ(Y_RedirectedSeek(5, -3, 2), -28);
        EXPECT_EQ(Y_RedirectedClose(5), -1);
        EXPECT_EQ(t_calls.nOpen + t_calls.nRead + t_calls.nWrite + t_calls.nSeek + t_calls.nClose, 5);
        EXPECT_EQ(t_calls.pLastUser, &user);

        // Another thread is not redirected.
        OnFreshThread([] {
            // The outer redirection is still active at this point, since the outer thread waits in
            // join; the inner thread must see none of it.
            EXPECT_EQ(Y_GetFilterIOData(), nullptr);
            EXPECT_EQ(Y_RedirectedOpen("/no/such/file", 0x8000, 0x100), -1);
            // Counts on the inner thread's own record, so a fake open called from here would show
            // as 1.
            EXPECT_EQ(t_calls.nOpen, 0);
        });
    });
}

TEST_F(OsFileTest, RedirectWithNullCallbacksRestoresTheDefaultsAndKeepsTheUserData) {
    const std::string path = Path("restore.bin");
    WriteFile(path, "abc");
    OnFreshThread([&] {
        Y_RedirectIO(FakeOpen, FakeRead, FakeWrite, FakeSeek, FakeClose, nullptr);
        int user = 0;
        // Null callbacks put the system functions back, yet the user data given in the same call
        // is stored.
        Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, &user);
        EXPECT_EQ(Y_GetFilterIOData(), &user);
        YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        ASSERT_NE(h, -1);
        char buf[4] = {};
        EXPECT_EQ(Y_RedirectedRead(h, buf, 3), 3);
        EXPECT_STREQ(buf, "abc");
        EXPECT_EQ(Y_RedirectedClose(h), 0);
        EXPECT_EQ(t_calls.nOpen + t_calls.nRead + t_calls.nClose, 0);

        // Only some given: the others are defaults.
        Y_RedirectIO(nullptr, FakeRead, nullptr, nullptr, nullptr, nullptr);
        h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        ASSERT_NE(h, -1);
        EXPECT_EQ(Y_RedirectedRead(h, buf, 3), 2);
        EXPECT_EQ(t_calls.nRead, 1);
        EXPECT_EQ(Y_RedirectedClose(h), 0);
    });
}

TEST(Redirect, FilterIOExchangesOnlyTheGivenCells) {
    OnFreshThread([] {
        int user1 = 1;
        // Just the open callback is replaced; the other four stay system functions, which is why
        // the queries below find them non-null.
        Y_RedirectIO(FakeOpen, nullptr, nullptr, nullptr, nullptr, &user1);

        // Cells holding null are queries: they receive the current callbacks
        // and change nothing; the user-data cell is always exchanged.
        REDIRECTOPEN open = nullptr;
        REDIRECTREAD read = nullptr;
        REDIRECTWRITE write = nullptr;
        REDIRECTSEEK seek = nullptr;
        REDIRECTCLOSE close = nullptr;
        void *pUser = nullptr;
        // Each cell is both input and output: what it holds goes in, and what was installed comes
        // out.
        Y_FilterIO(&open, &read, &write, &seek, &close, &pUser);
        EXPECT_EQ(open, FakeOpen);
        EXPECT_NE(read, nullptr);
        EXPECT_NE(write, nullptr);
        EXPECT_NE(seek, nullptr);
        EXPECT_NE(close, nullptr);
        EXPECT_EQ(pUser, &user1);
        EXPECT_EQ(Y_GetFilterIOData(), nullptr) << "a null user-data value is exchanged too";
        EXPECT_EQ(Y_RedirectedOpen("x", 0, 0), 5) << "the open callback did not change";
        // Exchanging back restores the first state.
        Y_FilterIO(nullptr, nullptr, nullptr, nullptr, nullptr, &pUser);
        EXPECT_EQ(Y_GetFilterIOData(), &user1);
        EXPECT_EQ(pUser, nullptr);

        // Null cells are skipped: only read is exchanged here.
        REDIRECTREAD readCell = FakeRead;
        Y_FilterIO(nullptr, &readCell, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(readCell, read) << "the cell got the previous read";
        EXPECT_EQ(Y_GetFilterIOData(), &user1);
        char buf[4];
        // FakeRead returns 4 - 1 = 3, which proves that the exchanged callback is the one in use.
        EXPECT_EQ(Y_RedirectedRead(5, buf, 4), 3);
        EXPECT_EQ(t_calls.pLastUser, &user1);
        // The same cell again: back to the first read callback.
        Y_FilterIO(nullptr, &readCell, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(readCell, FakeRead);
        REDIRECTREAD query = nullptr;
        Y_FilterIO(nullptr, &query, nullptr, nullptr, nullptr, nullptr);
        // The query returns the read callback seen at the start, so two exchanges with one cell
        // cancel out.
        EXPECT_EQ(query, read);
    });
}

// A layer inserted with FilterIO keeps the callback it replaced and calls it;
// exchanging back removes the layer.
thread_local REDIRECTREAD t_lowerRead = nullptr;
// Changes only the n bytes the lower read delivered. At the end of the data (0) or on failure (-1)
// the loop does not run and the result is passed on as it is.
int UpperCaseRead(YFILE h, void *pBuffer, uint32_t uCount, void *pUser) {
    int n = t_lowerRead(h, pBuffer, uCount, pUser);
    for (int i = 0; i < n; ++i) {
        char &c = static_cast<char *>(pBuffer)[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return n;
}

TEST_F(OsFileTest, FilterIOInsertsAndRemovesALayer) {
    const std::string path = Path("layer.bin");
    WriteFile(path, "layered");
    OnFreshThread([&] {
        // Opened before the layer goes in: the callback is looked up at each read, so the layer
        // also affects handles that are already open.
        YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        ASSERT_NE(h, -1);
        REDIRECTREAD cell = UpperCaseRead;
        Y_FilterIO(nullptr, &cell, nullptr, nullptr, nullptr, nullptr);
        // Must be set before the first read, because UpperCaseRead calls through it. After the
        // exchange the cell holds the callback that was replaced.
        t_lowerRead = cell;
        char buf[8] = {};
        EXPECT_EQ(Y_RedirectedRead(h, buf, 4), 4);
        EXPECT_STREQ(buf, "LAYE");
        // The cell still holds the replaced callback, so the same call puts it back and hands the
        // layer out.
        Y_FilterIO(nullptr, &cell, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(cell, UpperCaseRead);
        // Without clearing, the fourth byte would still be 'E' and the three bytes read next would
        // compare as "redE".
        std::memset(buf, 0, sizeof buf);
        // Four of seven bytes were read, so three remain. They arrive in lower case, and the file
        // position was not disturbed by removing the layer.
        EXPECT_EQ(Y_RedirectedRead(h, buf, 4), 3);
        EXPECT_STREQ(buf, "red");
        EXPECT_EQ(Y_RedirectedClose(h), 0);
    });
}

} // namespace
