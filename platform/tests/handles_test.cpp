#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string TempName() {
    char dir[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    EXPECT_NE(GetTempFileNameA(dir, "YHT", 0, name), 0u);
    return name;
}

// One maker per kind of kernel object.
struct Kind {
    const char *name;
    HANDLE (*make)(const std::string &file);
};
const Kind kKinds[] = {
    {"file", [](const std::string &f) { return CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr); }},
    {"section", [](const std::string &) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                                     0, 4096, nullptr); }},
    {"event", [](const std::string &) { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }},
    {"thread", [](const std::string &) {
         return CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 7; }, nullptr, 0, nullptr);
     }},
};

// Every operation on a handle refuses it once it is closed, whatever its kind.
TEST(Handles, StaleHandlesAreRefusedByEveryCall) {
    std::string file = TempName();
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.name);
        HANDLE h = k.make(file);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        uintptr_t v = reinterpret_cast<uintptr_t>(h);
        EXPECT_LT(v, uintptr_t(1) << 31);
        if (std::string(k.name) == "thread") { EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0); }
        ASSERT_TRUE(CloseHandle(h));

        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        char buf[4];
        DWORD n = 99;
        EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(WriteFile(h, buf, 4, &n, nullptr));
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(SetEndOfFile(h));
        EXPECT_EQ(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0), nullptr);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_FALSE(ResetEvent(h));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        DWORD code;
        EXPECT_FALSE(GetExitCodeThread(h, &code));
        EXPECT_EQ(ResumeThread(h), 0xFFFFFFFFu);
        EXPECT_EQ(GlobalFlags(h), UINT(GMEM_INVALID_HANDLE));
    }
    DeleteFileA(file.c_str());
}

// A handle of one kind is refused where another kind is expected.
TEST(Handles, WrongKindIsRefused) {
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE sec = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    char buf[4];
    DWORD n;
    EXPECT_FALSE(ReadFile(ev, buf, 4, &n, nullptr));
    EXPECT_EQ(MapViewOfFile(ev, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_FALSE(SetEvent(sec));
    EXPECT_EQ(WaitForSingleObject(sec, 0), WAIT_FAILED);
    EXPECT_EQ(GlobalLock(ev), nullptr);
    // Global-memory blocks share the table but are not closable handles.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_FALSE(CloseHandle(g));
    EXPECT_EQ(GlobalSize(g), 16u);
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_TRUE(CloseHandle(ev));
    EXPECT_TRUE(CloseHandle(sec));
}

TEST(Handles, ForgedValuesAreRefused) {
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    uintptr_t v = reinterpret_cast<uintptr_t>(ev);
    const uintptr_t forged[] = {0, 1, 0xFFFFFFFFu, uintptr_t(-1), v + 1, v ^ (uintptr_t(1) << 30), v | (uintptr_t(1) << 40),
                                reinterpret_cast<uintptr_t>(&v)};
    for (uintptr_t f : forged) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(f)));
        EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(f)));
        EXPECT_EQ(GlobalFlags(reinterpret_cast<HANDLE>(f)), UINT(GMEM_INVALID_HANDLE));
    }
    EXPECT_TRUE(CloseHandle(ev));
}

// Handles made again and again never come back while the old value could
// still be held somewhere.
TEST(Handles, ValuesAreNotReused) {
    std::vector<uintptr_t> seen;
    for (int i = 0; i < 2000; ++i) {
        HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        seen.push_back(reinterpret_cast<uintptr_t>(h));
        CloseHandle(h);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Threads making, using and closing handles at once leave nothing behind.
TEST(Handles, ConcurrentUseIsSafe) {
    YxLiveCounts before;
    YxTestLiveCounts(&before);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                if (!SetEvent(h) || WaitForSingleObject(h, 0) != WAIT_OBJECT_0 || !CloseHandle(h) || CloseHandle(h))
                    ++failures;
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nHandles, before.nHandles);
}

} // namespace
