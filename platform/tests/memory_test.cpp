#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool AllZero(const void *p, size_t n) {
    static const uint8_t zeros[65536] = {};
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t done = 0; done < n; done += sizeof zeros)
        if (memcmp(b + done, zeros, std::min(sizeof zeros, n - done)) != 0) return false;
    return true;
}

TEST(GlobalMemory, LockCountAndFlags) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalSize(h), 100u);
    void *p1 = GlobalLock(h);
    void *p2 = GlobalLock(h);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, p2);
    EXPECT_TRUE(AllZero(p1, 100));
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h));          // still locked once
    EXPECT_FALSE(GlobalUnlock(h));         // now unlocked
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(h));         // was not locked
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(h), h);           // a dead handle comes back
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
}

// The handle of a pointer anywhere inside a block, and none outside.
TEST(GlobalMemory, GlobalHandleFindsBlockFromInsidePointer) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto *p = static_cast<uint8_t *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalHandle(p + 63), h);
    EXPECT_NE(GlobalHandle(p + 64), h);
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
    HGLOBAL f = GlobalAlloc(GPTR, 32);     // a fixed block is its own handle
    EXPECT_EQ(GlobalLock(f), static_cast<void *>(f));
    EXPECT_EQ(GlobalHandle(static_cast<uint8_t *>(static_cast<void *>(f)) + 5), f);
    EXPECT_TRUE(AllZero(f, 32));
    EXPECT_EQ(GlobalFlags(f), 0u);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(GlobalHandle(p), nullptr);
    EXPECT_EQ(GlobalFree(f), nullptr);
    EXPECT_EQ(GlobalFlags(f), UINT(GMEM_INVALID_HANDLE));
}

struct ReAllocCase {
    const char *name;
    UINT allocFlags;
    size_t from, to;
    UINT reallocFlags;
    bool locked;
    bool ok;
};
const ReAllocCase kReAlloc[] = {
    {"moveable grows, zero-filled", GMEM_MOVEABLE, 10, 20, GMEM_ZEROINIT, false, true},
    {"moveable grows big (mapped)", GMEM_MOVEABLE, 1000, size_t(80) << 20, GMEM_ZEROINIT, false, true},
    {"mapped block shrinks", GMEM_MOVEABLE, size_t(80) << 20, 100, 0, false, true},
    {"moveable shrinks", GMEM_MOVEABLE, 300, 5, 0, false, true},
    {"locked moveable may move when asked", GMEM_MOVEABLE, 16, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT, true, true},
    {"locked moveable cannot grow in place", GMEM_MOVEABLE, 16, 5000, 0, true, false},
    {"locked moveable shrinks in place", GMEM_MOVEABLE, 5000, 16, 0, true, true},
    {"fixed grows only when it may move", GMEM_FIXED, 16, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT, false, true},
    {"fixed cannot grow in place", GMEM_FIXED, 16, 5000, 0, false, false},
    {"fixed shrinks in place", GMEM_FIXED, 5000, 16, 0, false, true},
};

TEST(GlobalMemory, ReAllocTable) {
    for (const ReAllocCase &c : kReAlloc) {
        SCOPED_TRACE(c.name);
        HGLOBAL h = GlobalAlloc(c.allocFlags, c.from);
        ASSERT_NE(h, nullptr);
        auto *p = static_cast<uint8_t *>(GlobalLock(h));
        const size_t stride = c.from > (1 << 20) ? 4093 : 7; // sparse marks in big blocks
        for (size_t i = 0; i < c.from; i += stride) p[i] = static_cast<uint8_t>(i * 13 + 1);
        if (!c.locked) GlobalUnlock(h);
        HGLOBAL h2 = GlobalReAlloc(h, c.to, c.reallocFlags);
        if (!c.ok) {
            EXPECT_EQ(h2, nullptr);
            EXPECT_EQ(GlobalSize(h), c.from); // the old block is untouched
            EXPECT_EQ(p[0], 1);
            if (c.locked) GlobalUnlock(h);
            GlobalFree(h);
            continue;
        }
        ASSERT_NE(h2, nullptr);
        if (c.allocFlags & GMEM_MOVEABLE) { EXPECT_EQ(h2, h); } // a moveable handle stays
        EXPECT_EQ(GlobalSize(h2), c.to);
        auto *q = static_cast<uint8_t *>(GlobalLock(h2));
        size_t keep = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < keep; i += stride) ASSERT_EQ(q[i], static_cast<uint8_t>(i * 13 + 1)) << i;
        if (c.to > c.from && (c.reallocFlags & GMEM_ZEROINIT)) { EXPECT_TRUE(AllZero(q + c.from, c.to - c.from)); }
        if (c.allocFlags & GMEM_MOVEABLE) {
            EXPECT_EQ(GlobalFlags(h2) & GMEM_LOCKCOUNT, c.locked ? 2u : 1u);
            while (GlobalUnlock(h2)) {
            }
        }
        EXPECT_EQ(GlobalHandle(q + keep / 2), h2);
        EXPECT_EQ(GlobalFree(h2), nullptr);
    }
}

// Blocks grow where they lie (heap blocks by the allocator, mappings by
// remapping): a shrink leaves stale bytes behind the size, and a later
// zero-filled growth must clear them as well as the new room.
TEST(GlobalMemory, GrowingAfterAShrinkKeepsBytesAndZeroesTheRest) {
    for (const size_t big : {size_t(5000), size_t(80) << 20}) {
        SCOPED_TRACE(big);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, big);
        ASSERT_NE(h, nullptr);
        auto *p = static_cast<uint8_t *>(GlobalLock(h));
        memset(p, 0xA5, big);
        GlobalUnlock(h);
        const size_t kept = big / 4 * 3;
        ASSERT_EQ(GlobalReAlloc(h, kept, GMEM_MOVEABLE), h);
        ASSERT_EQ(GlobalReAlloc(h, 2 * big, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
        EXPECT_EQ(GlobalSize(h), 2 * big);
        auto *q = static_cast<uint8_t *>(GlobalLock(h));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(std::all_of(q, q + kept, [](uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(AllZero(q + kept, 2 * big - kept));
        EXPECT_EQ(GlobalHandle(q + 2 * big - 1), h);
        EXPECT_EQ(GlobalHandle(q), h);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

// A moveable block of 0 bytes is discarded: a live handle without memory.
TEST(GlobalMemory, DiscardedBlocks) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), UINT(GMEM_DISCARDED));
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    void *p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 8));
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr); // locked blocks are not discarded
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), UINT(GMEM_DISCARDED));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ImpossibleSizesFailCleanly) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX / 2), nullptr);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(GlobalReAlloc(h, SIZE_MAX - 4096, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 4u);
    GlobalFree(h);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

// Blocks made many at a time share one piece of storage but behave one by
// one: each locks, re-sizes (moving out of the piece) and frees on its own,
// its neighbours' bytes survive, and a freed one is a dead handle.
TEST(GlobalMemory, BlocksMadeManyAtATime) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    constexpr UINT n = 6;
    HGLOBAL h[n];
    void *p[n];
    EXPECT_EQ(YxGlobalAllocMany(GMEM_FIXED, 40, n, h, p), 0u); // moveable only
    EXPECT_EQ(YxGlobalAllocMany(GMEM_MOVEABLE, 0, n, h, p), 0u);
    ASSERT_EQ(YxGlobalAllocMany(GMEM_MOVEABLE | GMEM_ZEROINIT, 40, n, h, p), n);
    for (UINT i = 0; i < n; ++i) {
        EXPECT_TRUE(AllZero(p[i], 40));
        EXPECT_EQ(GlobalSize(h[i]), 40u);
        EXPECT_EQ(GlobalFlags(h[i]) & GMEM_LOCKCOUNT, 1u); // came locked once
        EXPECT_EQ(GlobalLock(h[i]), p[i]);
        GlobalUnlock(h[i]);
        EXPECT_EQ(GlobalHandle(p[i]), h[i]);
        EXPECT_EQ(GlobalHandle(static_cast<uint8_t *>(p[i]) + 39), h[i]);
        std::memset(p[i], 0x10 + static_cast<int>(i), 40);
    }
    // the middle one grows out of the piece with its bytes
    GlobalUnlock(h[2]);
    ASSERT_EQ(GlobalReAlloc(h[2], 4000, GMEM_MOVEABLE), h[2]);
    auto *moved = static_cast<uint8_t *>(GlobalLock(h[2]));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved[39], 0x12);
    EXPECT_EQ(GlobalHandle(moved + 3999), h[2]);
    GlobalUnlock(h[2]);
    // freed out of order; the last one left keeps its bytes to the end
    for (UINT i : {0u, 4u, 2u, 1u, 5u}) {
        GlobalUnlock(h[i]);
        EXPECT_EQ(GlobalFree(h[i]), nullptr);
        EXPECT_EQ(GlobalLock(h[i]), nullptr);
        EXPECT_EQ(GlobalSize(h[i]), 0u);
        EXPECT_EQ(GlobalFree(h[i]), h[i]);
        EXPECT_EQ(static_cast<uint8_t *>(p[3])[39], 0x13);
    }
    EXPECT_EQ(GlobalHandle(p[0]), nullptr);
    // a shrink to nothing discards it and lets the piece go
    GlobalUnlock(h[3]);
    EXPECT_EQ(GlobalReAlloc(h[3], 0, GMEM_MOVEABLE), h[3]);
    EXPECT_EQ(GlobalFlags(h[3]), UINT(GMEM_DISCARDED));
    EXPECT_EQ(GlobalFree(h[3]), nullptr);
    // without the address array the blocks come unlocked
    ASSERT_EQ(YxGlobalAllocMany(GMEM_MOVEABLE, 24, 2, h, nullptr), 2u);
    EXPECT_EQ(GlobalFlags(h[0]) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalFree(h[1]), nullptr);
    EXPECT_EQ(GlobalFree(h[0]), nullptr);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(GlobalMemory, LiveCountFollowsAllocations) {
    YxLiveCounts a, b, c;
    YxTestLiveCounts(&a);
    HGLOBAL h1 = GlobalAlloc(GMEM_MOVEABLE, 8), h2 = GlobalAlloc(GMEM_FIXED, 8);
    YxTestLiveCounts(&b);
    EXPECT_EQ(b.nGlobalBlocks, a.nGlobalBlocks + 2);
    EXPECT_EQ(b.nHandles, a.nHandles); // blocks are not counted as kernel handles
    GlobalFree(h1);
    GlobalFree(h2);
    YxTestLiveCounts(&c);
    EXPECT_EQ(c.nGlobalBlocks, a.nGlobalBlocks);
}

// Threads allocating, growing and freeing at once; another thread's stale
// handles are refused, never reached.
TEST(GlobalMemory, ConcurrentBlocks) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 300; ++i) {
                HGLOBAL h = GlobalAlloc(i % 3 ? GHND : GPTR, 16 + i);
                auto *p = static_cast<uint8_t *>(GlobalLock(h));
                if (!p) {
                    ++failures;
                    continue;
                }
                p[0] = static_cast<uint8_t>(t);
                GlobalUnlock(h);
                HGLOBAL h2 = GlobalReAlloc(h, 4000 + i, GMEM_MOVEABLE | GMEM_ZEROINIT);
                p = static_cast<uint8_t *>(GlobalLock(h2));
                if (!p || p[0] != t || p[3999 + i] != 0 || GlobalHandle(p + 100) != h2) ++failures;
                GlobalUnlock(h2);
                if (GlobalFree(h2) != nullptr) ++failures;
                // (a fixed block's address may be handed out again at once)
                if (i % 3 && GlobalFlags(h2) != GMEM_INVALID_HANDLE) ++failures;
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(GlobalMemory, MemoryStatus) {
    MEMORYSTATUSEX ms{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&ms)); // dwLength must be set
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    EXPECT_GT(ms.ullTotalPhys, uint64_t(16) << 20);
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_GE(ms.ullTotalPageFile, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_GT(ms.ullAvailVirtual, 0u);
}

} // namespace

// The processor's instruction sets as libgcc's own detection sees them; no
// answer for a feature number the platform does not know.
TEST(SystemInformation, ProcessorFeaturesAgreeWithTheCompilersDetection) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const struct {
        DWORD feature;
        bool gcc;
    } table[] = {
        {PF_XMMI_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse") != 0},
        {PF_XMMI64_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse2") != 0},
        {PF_SSE3_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse3") != 0},
        {PF_SSSE3_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("ssse3") != 0},
        {PF_SSE4_1_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse4.1") != 0},
        {PF_SSE4_2_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse4.2") != 0},
        {PF_AVX_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("avx") != 0},
        {PF_AVX2_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("avx2") != 0},
    };
    for (const auto &row : table) EXPECT_EQ(IsProcessorFeaturePresent(row.feature) != FALSE, row.gcc) << row.feature;
#endif
    for (DWORD unknown : {0u, 63u, 64u, 0xFFFFFFFFu}) EXPECT_FALSE(IsProcessorFeaturePresent(unknown)) << unknown;
}
