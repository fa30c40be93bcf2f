// Per-thread records, virtual thread slots, thread defaults, registered tables
// and region records.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// A thread that runs given jobs one after another and lives until destroyed,
// so a test can interleave work on two live threads.
class Worker {
public:
    Worker() : m_thread([this] { Loop(); }) {}
    ~Worker() {
        Run([this] { m_quit = true; });
        m_thread.join();
    }
    template <typename F> auto Run(F f) -> decltype(f()) {
        using R = decltype(f());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
        auto result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = [task] { (*task)(); };
        }
        m_cv.notify_all();
        return result.get();
    }

private:
    void Loop() {
        while (!m_quit) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [this] { return static_cast<bool>(m_job); });
                job = std::move(m_job);
                m_job = nullptr;
            }
            job();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_job;
    bool m_quit = false;
    std::thread m_thread;
};

// Slots are process-wide, and a free index left below the high-water mark
// keeps the mark up until all 1024 were handed out. So every test ends by
// taking what is left and giving everything back, highest first: the mark
// is then 0 again.
class SlotTest : public ::testing::Test {
protected:
    uint32_t Take() {
        uint32_t u = Y_TlsAlloc();
        if (u != kNoSlot) m_taken.push_back(u);
        return u;
    }
    void Give(uint32_t u) { std::erase(m_taken, u); }
    void GiveAll() {
        std::sort(m_taken.begin(), m_taken.end());
        for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it) EXPECT_EQ(Y_TlsFree(*it), 1) << *it;
        m_taken.clear();
    }
    void TearDown() override {
        while (Take() != kNoSlot) {
        }
        GiveAll();
        // Everything returned: the next index is the first again.
        uint32_t u = Y_TlsAlloc();
        EXPECT_EQ(u, 0u);
        Y_TlsFree(u);
    }
    std::vector<uint32_t> m_taken;
};

TEST_F(SlotTest, IndicesRiseWithoutReuseUntilAllWereHandedOut) {
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(Take(), i);
    // Freed below the top: not handed out again yet.
    ASSERT_EQ(Y_TlsFree(5), 1);
    Give(5);
    ASSERT_EQ(Y_TlsFree(3), 1);
    Give(3);
    for (uint32_t i = 10; i < 1024; ++i) ASSERT_EQ(Take(), i);
    // Only now the lowest free index comes back, then the next, then none.
    EXPECT_EQ(Take(), 3u);
    EXPECT_EQ(Take(), 5u);
    EXPECT_EQ(Y_TlsAlloc(), kNoSlot);
}

TEST_F(SlotTest, FreeRules) {
    const uint32_t a = Take(), b = Take(), c = Take();
    ASSERT_EQ(c, a + 2);
    EXPECT_EQ(Y_TlsSetValue(a, 11), 1);
    EXPECT_EQ(Y_TlsSetValue(b, 22), 1);
    EXPECT_EQ(Y_TlsSetValue(c, 33), 1);

    // Freeing below the top keeps the index readable (values are not cleared
    // on free, nor is use checked by set/get).
    EXPECT_EQ(Y_TlsFree(b), 1);
    Give(b);
    EXPECT_EQ(Y_TlsGetValue(b), 22);
    EXPECT_EQ(Y_TlsFree(b), 0) << "second free of the same index";

    // Freeing the top lowers the mark by one: gone for set and get.
    EXPECT_EQ(Y_TlsFree(c), 1);
    Give(c);
    EXPECT_EQ(Y_TlsGetValue(c), 0);
    EXPECT_EQ(Y_TlsSetValue(c, 44), 0);
    // Only by that one step: the free index b stays below the mark.
    EXPECT_EQ(Y_TlsGetValue(b), 22);
    EXPECT_EQ(Y_TlsSetValue(b, 23), 1);

    for (uint32_t bad : {1024u, 5000u, kNoSlot, c}) EXPECT_EQ(Y_TlsFree(bad), 0) << bad;
    for (uint32_t bad : {1024u, kNoSlot}) {
        EXPECT_EQ(Y_TlsSetValue(bad, 1), 0) << bad;
        EXPECT_EQ(Y_TlsGetValue(bad), 0) << bad;
    }
    EXPECT_EQ(Y_TlsGetValue(a), 11);
}

TEST_F(SlotTest, ValuesArePerThreadAndStartAtZero) {
    const uint32_t s1 = Take(), s2 = Take();
    Y_TlsSetValue(s1, -7);
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Never stored anything: zero under every index below the mark.
            if (Y_TlsGetValue(s1) != 0 || Y_TlsGetValue(s2) != 0) ++failures;
            for (int round = 0; round < 200; ++round) {
                if (Y_TlsSetValue(s1, t * 1000 + round) != 1 || Y_TlsSetValue(s2, -t - round) != 1) ++failures;
                if (Y_TlsGetValue(s1) != t * 1000 + round || Y_TlsGetValue(s2) != -t - round) ++failures;
                // Other threads take and give back slots meanwhile.
                uint32_t u = Y_TlsAlloc();
                if (u == kNoSlot) ++failures;
                else Y_TlsFree(u);
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Y_TlsGetValue(s1), -7);
    EXPECT_EQ(Y_TlsGetValue(s2), 0);
}

// An index handed out again must read 0 in every live thread, not what that
// thread stored for the index's previous owner; both ways an index comes back.
TEST_F(SlotTest, IndexHandedOutAgainReadsZeroInEveryThread) {
    struct Case {
        const char *name;
        bool bViaFreeList; // after all 1024 were handed out once
    };
    for (const Case &tc : {Case{"top index freed and taken again", false}, Case{"lowest free index", true}}) {
        SCOPED_TRACE(tc.name);
        Worker other;
        Take();
        const uint32_t slot = Take();
        if (tc.bViaFreeList) {
            while (Take() != kNoSlot) {
            }
        }
        ASSERT_EQ(Y_TlsSetValue(slot, 111), 1);
        ASSERT_EQ(other.Run([&] { return Y_TlsSetValue(slot, 222); }), 1);
        ASSERT_EQ(Y_TlsFree(slot), 1);
        Give(slot);
        ASSERT_EQ(Take(), slot);
        EXPECT_EQ(Y_TlsGetValue(slot), 0);
        EXPECT_EQ(other.Run([&] { return Y_TlsGetValue(slot); }), 0);
        // The new owner's values are its own again.
        ASSERT_EQ(other.Run([&] { return Y_TlsSetValue(slot, 333); }), 1);
        EXPECT_EQ(other.Run([&] { return Y_TlsGetValue(slot); }), 333);
        EXPECT_EQ(Y_TlsGetValue(slot), 0);
        GiveAll();
    }
}

} // namespace

// ---- thread exit ------------------------------------------------------------

namespace {
std::atomic<uint32_t> g_detachSlot{kNoSlot};
std::atomic<intptr_t> g_detachSeen{0};
std::atomic<int> g_detachCalls{0};

// A library's own detach: runs before the kernel's and must still find the
// value its thread stored.
void TestLibraryDetach() {
    ++g_detachCalls;
    if (g_detachSlot != kNoSlot) g_detachSeen = Y_TlsGetValue(g_detachSlot);
}
} // namespace

TEST(ThreadExit, OtherLibrariesReadTheirSlotsBeforeTheKernelFreesTheRecord) {
    const uint32_t slot = Y_TlsAlloc();
    ASSERT_NE(slot, kNoSlot);
    g_detachSlot = slot;
    YxRegisterThreadDetach(TestLibraryDetach, YX_DETACH_ORDER_DEFAULT);
    for (intptr_t value : {intptr_t(4711), intptr_t(-1), intptr_t(0x7fffffff)}) {
        g_detachSeen = 0;
        const int callsBefore = g_detachCalls;
        std::thread([value] {
            Y_TlsSetValue(g_detachSlot, value);
            Y_SetDefaultXResolution(300); // more per-thread state to release
        }).join();
        EXPECT_GT(g_detachCalls.load(), callsBefore);
        EXPECT_EQ(g_detachSeen.load(), value);
    }
    // Many short threads: each record is freed (the sanitizer build reports
    // a leak otherwise).
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) threads.emplace_back([i] { Y_TlsSetValue(g_detachSlot, i + 1); });
    for (auto &th : threads) th.join();
    YxUnregisterThreadDetach(TestLibraryDetach);
    g_detachSlot = kNoSlot;
    EXPECT_EQ(Y_TlsFree(slot), 1);
}

// ---- thread defaults --------------------------------------------------------

namespace {
int StatusA(int, void *) { return 1; }
int StatusB(int, void *) { return 0; }
} // namespace

TEST(ThreadDefaults, NewThreadStartsFromTheDefaults) {
    std::thread([] {
        EXPECT_EQ(Y_GetDefaultXResolution(), 150);
        EXPECT_EQ(Y_GetDefaultYResolution(), 150);
        void *pUser = reinterpret_cast<void *>(1);
        EXPECT_EQ(Y_GetStatusCallBack(&pUser), nullptr);
        EXPECT_EQ(pUser, nullptr);
        EXPECT_EQ(Y_SetUserMatchTable(nullptr), nullptr);
        EXPECT_EQ(Y_GetFilterIOData(), nullptr);
    }).join();
}

TEST(ThreadDefaults, SettersReturnThePreviousValueAndStayOnTheirThread) {
    std::thread([] {
        EXPECT_EQ(Y_SetDefaultXResolution(300), 150);
        EXPECT_EQ(Y_SetDefaultXResolution(0), 300) << "any value is accepted";
        EXPECT_EQ(Y_GetDefaultXResolution(), 0);
        EXPECT_EQ(Y_SetDefaultYResolution(-5), 150);
        EXPECT_EQ(Y_GetDefaultYResolution(), -5);

        uint32_t table1[4] = {}, table2[4] = {};
        EXPECT_EQ(Y_SetUserMatchTable(table1), nullptr);
        EXPECT_EQ(Y_SetUserMatchTable(table2), table1);

        int user = 0;
        EXPECT_EQ(Y_SetStatusCallBack(StatusA, &user), nullptr);
        EXPECT_EQ(Y_SetStatusCallBack(StatusB, nullptr), StatusA);
        void *pUser = &user;
        EXPECT_EQ(Y_GetStatusCallBack(&pUser), StatusB);
        EXPECT_EQ(pUser, nullptr);
        Y_SetStatusCallBack(StatusA, &user);
        EXPECT_EQ(Y_GetStatusCallBack(nullptr), StatusA) << "null cell: callback only";

        // Another thread meanwhile still has the defaults.
        std::thread([] {
            EXPECT_EQ(Y_GetDefaultXResolution(), 150);
            EXPECT_EQ(Y_GetDefaultYResolution(), 150);
            EXPECT_EQ(Y_GetStatusCallBack(nullptr), nullptr);
            EXPECT_EQ(Y_SetUserMatchTable(nullptr), nullptr);
        }).join();
        EXPECT_EQ(Y_GetDefaultXResolution(), 0);
    }).join();
}

TEST(ThreadDefaults, DitheringMethodGoesIntoNewBitmapsOfThatThreadOnly) {
    struct Case {
        uint32_t uMethod;
        int nResult;
    };
    for (const Case &tc : {Case{0, 1}, Case{8, 1}, Case{9, -13}, Case{0xFFFFFFFFu, -13}}) {
        SCOPED_TRACE(tc.uMethod);
        std::thread([&] {
            EXPECT_EQ(Y_DefaultDithering(tc.uMethod), tc.nResult);
            struct_YORL_Bitmap bm;
            ASSERT_EQ(Y_InitBitmap(&bm, 8, 8, 8), 1);
            EXPECT_EQ(bm.nDitheringMethod, tc.nResult == 1 ? int(tc.uMethod) : 7);
            std::thread([] {
                struct_YORL_Bitmap other;
                ASSERT_EQ(Y_InitBitmap(&other, 8, 8, 8), 1);
                EXPECT_EQ(other.nDitheringMethod, 7);
            }).join();
        }).join();
    }
}

TEST(ThreadDefaults, ResolutionZeroGivesNewBitmaps150) {
    std::thread([] {
        Y_SetDefaultXResolution(0);
        Y_SetDefaultYResolution(0);
        struct_YORL_Bitmap bm;
        ASSERT_EQ(Y_InitBitmap(&bm, 4, 4, 1), 1);
        EXPECT_EQ(bm.nXResolution, 150);
        EXPECT_EQ(bm.nYResolution, 150);
    }).join();
}

// ---- registered tables ------------------------------------------------------

namespace {
int FakeMirror(struct_YORL_Bitmap *) { return 42; }
int FakeLoader() { return 44; }

// A display library's region: rows 1-2, columns 2-4 (one segment).
int g_boundsStatus = 1;
int FakeBounds(struct_YORL_Bitmap *, RGNXFORM *, RECT *pRect) {
    if (pRect) *pRect = RECT{2, 1, 5, 3};
    return g_boundsStatus;
}
int FakeSegmentsMax(struct_YORL_Bitmap *, uint32_t *puMax) {
    *puMax = 2;
    return 1;
}
int FakeSegments(struct_YORL_Bitmap *, int nRow, int32_t *pSegments, uint32_t *puCount) {
    *puCount = 0;
    if (nRow >= 1 && nRow < 3) {
        pSegments[0] = 2;
        pSegments[1] = 5;
        *puCount = 2;
    }
    return 1;
}

// Fills an 8 x 4 bitmap (through the region service) and answers which bytes
// of each row were filled, '#' filled and '.' not.
std::vector<std::string> FilledPixels(int *pnStatus) {
    struct_YORL_Bitmap bm;
    std::vector<std::string> rows;
    if (Y_InitBitmap(&bm, 8, 4, 8) != 1 || Y_AllocateBitmap(&bm, ALLOC_MAPPED) != 1) return rows;
    *pnStatus = Y_FillBitmap(&bm, 0x01000000 | 5);
    const int nLock = Y_LockBitmap(&bm);
    for (int y = 0; y < 4; ++y) {
        uint8_t row[8];
        Y_GetBitmapRow(&bm, row, y, 8);
        std::string s;
        for (uint8_t b : row) s += b ? '#' : '.';
        rows.push_back(s);
    }
    Y_UnlockBitmap(&bm, nLock);
    Y_FreeBitmap(&bm);
    return rows;
}
} // namespace

// One test: registrations are never cleared, so "before" must come first.
TEST(KernelDispatch, TablesAreMissingUntilRegisteredThenCopiedOutAndUsed) {
    YorlDispatchTable out = {};
    EXPECT_EQ(Y_GetDisDispatch(nullptr), -13);
    EXPECT_EQ(Y_GetDisDispatch(&out), -30);
    YORLPROC loader = nullptr;
    EXPECT_EQ(Y_GetFilDispatch(nullptr), -13);
    EXPECT_EQ(Y_GetFilDispatch(&loader), -30);
    EXPECT_EQ(Y_SetDisDispatch(nullptr), -13);
    EXPECT_EQ(Y_SetFilDispatch(nullptr), -13);

    // Without a display library the region service answers the whole bitmap.
    int nStatus = 0;
    EXPECT_EQ(FilledPixels(&nStatus), (std::vector<std::string>{"########", "########", "########", "########"}));
    EXPECT_EQ(nStatus, 1);

    YorlDispatchTable table = {};
    table.pfnMirrorRgn = FakeMirror;
    table.pfnGetBitmapRgnBounds = FakeBounds;
    table.pfnGetBitmapClipSegmentsMax = FakeSegmentsMax;
    table.pfnGetBitmapClipSegments = FakeSegments;
    EXPECT_EQ(Y_SetDisDispatch(&table), 1);
    table.pfnMirrorRgn = nullptr; // the kernel keeps its own copy
    ASSERT_EQ(Y_GetDisDispatch(&out), 1);
    EXPECT_EQ(out.pfnMirrorRgn, FakeMirror);
    EXPECT_EQ(out.pfnGetBitmapRgnBounds, FakeBounds);
    EXPECT_EQ(out.pfnFlipRgn, nullptr);

    // Registered: the service goes to the table, results unchanged.
    EXPECT_EQ(FilledPixels(&nStatus), (std::vector<std::string>{"........", "..###...", "..###...", "........"}));
    EXPECT_EQ(nStatus, 1);
    g_boundsStatus = -77;
    FilledPixels(&nStatus);
    EXPECT_EQ(nStatus, -77);

    YORLPROC cell = FakeLoader;
    EXPECT_EQ(Y_SetFilDispatch(&cell), 1);
    ASSERT_EQ(Y_GetFilDispatch(&loader), 1);
    EXPECT_EQ(loader, FakeLoader);

    // Later registrations overwrite; nothing clears them.
    table = {};
    table.pfnMirrorRgn = FakeMirror;
    EXPECT_EQ(Y_SetDisDispatch(&table), 1);
    ASSERT_EQ(Y_GetDisDispatch(&out), 1);
    EXPECT_EQ(out.pfnGetBitmapRgnBounds, nullptr);
}

// ---- region records ---------------------------------------------------------

TEST(RegionRecord, DeleteFreesTheRecordItsBlocksAndCachedObjects) {
    EXPECT_EQ(Y_DeleteYorlRgn(nullptr), -13);

    YxLiveCounts before;
    YxTestLiveCounts(&before);
    auto *pRgn = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    ASSERT_NE(pRgn, nullptr);
    pRgn->rcBounds = RECT{1, 2, 3, 4};
    pRgn->uRowTableSize = 2 * sizeof(YorlRgnRow);
    pRgn->pRows = static_cast<YorlRgnRow *>(Y_OsAlloc(2 * sizeof(YorlRgnRow)));
    pRgn->uSegmentSize = 4 * sizeof(int32_t);
    pRgn->pSegments = static_cast<int32_t *>(Y_OsAlloc(pRgn->uSegmentSize));
    LOGPALETTE pal = {0x300, 1, {{1, 2, 3, 0}}};
    pRgn->hFrameMask = reinterpret_cast<HBITMAP>(CreatePalette(&pal));
    pRgn->hFillMask = reinterpret_cast<HBITMAP>(CreatePalette(&pal));
    ASSERT_NE(pRgn->hFrameMask, nullptr);
    YxLiveCounts during;
    YxTestLiveCounts(&during);
    EXPECT_EQ(during.nGlobalBlocks, before.nGlobalBlocks + 3);
    EXPECT_EQ(during.nGdiObjects, before.nGdiObjects + 2);

    EXPECT_EQ(Y_DeleteYorlRgn(pRgn), 1);
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

TEST(RegionRecord, DeleteOfAnEmptyRecord) {
    auto *pRgn = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    ASSERT_NE(pRgn, nullptr);
    EXPECT_EQ(Y_DeleteYorlRgn(pRgn), 1);
}
