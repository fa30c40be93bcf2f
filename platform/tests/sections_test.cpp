#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Sections, ZeroFilledSharedViews) {
    HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT | SEC_NOCACHE, 0,
                                  200000, nullptr);
    ASSERT_NE(s, nullptr);
    auto *a = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto *b = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_WRITE, 0, 65536, 65536));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (size_t i = 0; i < 200000; ++i) ASSERT_EQ(a[i], 0) << i;
    a[65536 + 10] = 42; // both views show the same memory
    EXPECT_EQ(b[10], 42);
    b[65535] = 7;
    EXPECT_EQ(a[131071], 7);
    a[199999] = 1;          // the last byte is writable
    // The view outlives the section handle.
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_EQ(a[65546], 42);
    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_FALSE(UnmapViewOfFile(a));
    EXPECT_FALSE(UnmapViewOfFile(b + 1)); // only by base address
    EXPECT_TRUE(UnmapViewOfFile(b));
}

// A section's first view is private memory until sharing could be seen: what
// was written there before a second view, or before the view went while the
// handle stayed, is still there, at the same address.
TEST(Sections, BytesWrittenBeforeSharingSurvive) {
    const size_t size = 5u << 20; // big enough for huge pages
    HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    ASSERT_NE(s, nullptr);
    auto *a = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    for (size_t i = 0; i < size; i += 4096) a[i] = static_cast<uint8_t>(i >> 12 | 1);
    auto *b = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_READ, 0, 3u << 20, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], static_cast<uint8_t>((3u << 20) >> 12 | 1));
    a[(3u << 20) + 5] = 99; // shared from now on, through the old address
    EXPECT_EQ(b[5], 99);
    EXPECT_TRUE(UnmapViewOfFile(b));
    EXPECT_TRUE(UnmapViewOfFile(a));

    // the only view gone, the handle still open: the bytes stay in the section
    HANDLE t = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    ASSERT_NE(t, nullptr);
    auto *c = static_cast<uint8_t *>(MapViewOfFile(t, FILE_MAP_WRITE, 0, 65536, 65536));
    ASSERT_NE(c, nullptr);
    c[100] = 17;
    EXPECT_TRUE(UnmapViewOfFile(c));
    auto *d = static_cast<uint8_t *>(MapViewOfFile(t, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[65536 + 100], 17);
    EXPECT_EQ(d[100], 0);
    EXPECT_TRUE(UnmapViewOfFile(d));
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_TRUE(CloseHandle(s));
}

struct BadView {
    const char *name;
    DWORD access, high, low;
    size_t bytes;
};

TEST(Sections, RefusedViewsAndSections) {
    HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 131072, nullptr);
    const BadView cases[] = {
        {"offset not on 64 KiB", FILE_MAP_WRITE, 0, 4096, 0},
        {"offset at the end", FILE_MAP_WRITE, 0, 131072, 0},
        {"beyond the end", FILE_MAP_WRITE, 0, 65536, 65537},
        {"high offset", FILE_MAP_WRITE, 1, 0, 0},
        {"no access", 0, 0, 0, 0},
    };
    for (const BadView &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapViewOfFile(s, c.access, c.high, c.low, c.bytes), nullptr);
    }
    CloseHandle(s);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    int dummy;
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, &dummy, PAGE_READWRITE, 0, 4096, nullptr), nullptr);
    EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 4096, nullptr), nullptr);
    // A read-only section cannot be mapped for writing.
    HANDLE ro = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    void *v = MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0);
    EXPECT_NE(v, nullptr);
    UnmapViewOfFile(v);
    CloseHandle(ro);
}

// A section above 4 GiB through the high size dword; only the touched pages
// take memory.
TEST(Sections, LargerThanFourGiB) {
    HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 1, 0x10000000, nullptr);
    ASSERT_NE(s, nullptr);
    auto *high = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_WRITE, 1, 0x00010000, 0));
    ASSERT_NE(high, nullptr);
    const size_t tail = 0x10000000 - 0x10000;
    EXPECT_EQ(high[tail - 1], 0);
    high[tail - 1] = 9;
    auto *low = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low[(uint64_t(1) << 32) + 0x10000000 - 1], 9);
    UnmapViewOfFile(low);
    UnmapViewOfFile(high);
    CloseHandle(s);
}

TEST(Sections, TestLimitMakesLargerSectionsFail) {
    YxTestSetSectionLimit(1 << 20);
    HANDLE ok = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20, nullptr);
    HANDLE big = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (1 << 20) + 1, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    YxTestSetSectionLimit(0);
    HANDLE lifted = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (1 << 20) + 1, nullptr);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(big, nullptr);
    EXPECT_NE(lifted, nullptr);
    CloseHandle(ok);
    CloseHandle(lifted);
}

TEST(Sections, NamedSectionsShareMemory) {
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "yx-test-shared");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "yx-test-shared");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_NE(a, b);
    auto *pa = static_cast<uint8_t *>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
    auto *pb = static_cast<uint8_t *>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 0));
    pa[100] = 5;
    EXPECT_EQ(pb[100], 5);
    UnmapViewOfFile(pa);
    UnmapViewOfFile(pb);
    // An event cannot take the name of a section.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "yx-test-shared"), nullptr);
    CloseHandle(a);
    CloseHandle(b);
    // Once every handle is gone the name is free again.
    HANDLE c = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "yx-test-shared");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(c);
}

TEST(Sections, LiveCounts) {
    YxLiveCounts a, b;
    YxTestLiveCounts(&a);
    HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    void *v = MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, 0);
    YxTestLiveCounts(&b);
    EXPECT_EQ(b.nHandles, a.nHandles + 1);
    EXPECT_EQ(b.nViews, a.nViews + 1);
    UnmapViewOfFile(v);
    CloseHandle(s);
    YxTestLiveCounts(&b);
    EXPECT_EQ(b.nHandles, a.nHandles);
    EXPECT_EQ(b.nViews, a.nViews);
}

// Views of small sections are kept for the next section of the same size
// (bitmaps come and go by the hundred): whatever the last user wrote, the new
// section is zero to the end of its last page, and it still shares with a
// second view.
TEST(Sections, ReusedViewsAreZeroAndStillShare) {
    const size_t page = 4096, size = 12 * page + 31;
    for (int round = 0; round < 3; ++round) {
        HANDLE s = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(size - round * 7), nullptr);
        ASSERT_NE(s, nullptr);
        auto *a = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(a, nullptr);
        const size_t pages = 13 * page;
        size_t dirty = 0;
        for (size_t i = 0; i < pages; ++i) dirty += a[i] != 0;
        EXPECT_EQ(dirty, 0u) << "round " << round;
        std::memset(a, 0xAB, pages);
        if (round == 1) {
            auto *b = static_cast<uint8_t *>(MapViewOfFile(s, FILE_MAP_READ, 0, 0, 0));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b[size - round * 7 - 1], 0xAB);
            a[5] = 9;
            EXPECT_EQ(b[5], 9);
            EXPECT_TRUE(UnmapViewOfFile(b));
        }
        // the bitmaps' order: the handle first, then the view
        EXPECT_TRUE(CloseHandle(s));
        EXPECT_TRUE(UnmapViewOfFile(a));
    }
    // a read-only section of the same size is zero too
    HANDLE r = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, static_cast<DWORD>(size), nullptr);
    ASSERT_NE(r, nullptr);
    auto *v = static_cast<const uint8_t *>(MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    size_t dirty = 0;
    for (size_t i = 0; i < size; ++i) dirty += v[i] != 0;
    EXPECT_EQ(dirty, 0u);
    EXPECT_TRUE(UnmapViewOfFile(v));
    EXPECT_TRUE(CloseHandle(r));
}

} // namespace
