#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class HotKeys : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "YxTestHotKey";
        ASSERT_NE(RegisterClassA(&wc), 0);
        a_ = Make();
        b_ = Make();
    }
    void TearDown() override {
        DestroyWindow(a_);
        DestroyWindow(b_);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        EXPECT_TRUE(UnregisterClassA("YxTestHotKey", nullptr));
    }
    static HWND Make() {
        return CreateWindowExA(0, "YxTestHotKey", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    HWND a_ = nullptr, b_ = nullptr;
};

struct RegCase {
    const char *name;
    int window; // 0 a, 1 b
    int id;
    UINT mods, vk;
    bool ok;
};

TEST_F(HotKeys, OneOwnerPerCombination) {
    ASSERT_TRUE(RegisterHotKey(a_, 555, MOD_CONTROL | MOD_ALT, 'Q'));
    const RegCase cases[] = {
        {"same keys, other window", 1, 1, MOD_CONTROL | MOD_ALT, 'Q', false},
        {"same keys, MOD_NOREPEAT added", 1, 1, MOD_CONTROL | MOD_ALT | 0x4000, 'Q', false},
        {"same window and id", 0, 555, MOD_SHIFT, 'W', false},
        {"other modifiers", 1, 1, MOD_CONTROL, 'Q', true},
        {"other key", 1, 2, MOD_CONTROL | MOD_ALT, 'R', true},
        {"same id, other window", 1, 555, MOD_WIN, 'Q', true},
    };
    for (const RegCase &c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = c.window ? b_ : a_;
        EXPECT_EQ(RegisterHotKey(w, c.id, c.mods, c.vk) != FALSE, c.ok);
        if (!c.ok) { EXPECT_EQ(GetLastError(), DWORD(ERROR_HOTKEY_ALREADY_REGISTERED)); }
    }
    EXPECT_TRUE(UnregisterHotKey(a_, 555));
    EXPECT_FALSE(UnregisterHotKey(a_, 555));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HOTKEY_NOT_REGISTERED));
    EXPECT_TRUE(RegisterHotKey(b_, 9, MOD_CONTROL | MOD_ALT, 'Q')); // free again
}

TEST_F(HotKeys, PressPostsToTheOwner) {
    ASSERT_TRUE(RegisterHotKey(a_, 555, MOD_CONTROL | MOD_SHIFT, 0x7B));
    EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL, 0x7B));
    EXPECT_TRUE(YxTestPressHotKey(MOD_CONTROL | MOD_SHIFT, 0x7B));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a_);
    EXPECT_EQ(m.message, UINT(WM_HOTKEY));
    EXPECT_EQ(m.wParam, 555u);
    EXPECT_EQ(m.lParam, LPARAM((MOD_CONTROL | MOD_SHIFT) | (0x7B << 16)));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Destroying the window drops its hot keys.
    DestroyWindow(a_);
    EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL | MOD_SHIFT, 0x7B));
    EXPECT_TRUE(RegisterHotKey(b_, 1, MOD_CONTROL | MOD_SHIFT, 0x7B));
    EXPECT_FALSE(UnregisterHotKey(a_, 555));
}

TEST_F(HotKeys, ThreadHotKeysAndForeignWindows) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 3, MOD_ALT, 'T'));
    EXPECT_TRUE(YxTestPressHotKey(MOD_ALT, 'T'));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_TRUE(UnregisterHotKey(nullptr, 3));
    BOOL other = TRUE;
    std::thread([&] { other = RegisterHotKey(a_, 4, MOD_ALT, 'U'); }).join();
    EXPECT_FALSE(other); // not this thread's window
    EXPECT_FALSE(RegisterHotKey(reinterpret_cast<HWND>(uintptr_t(12345)), 1, MOD_ALT, 'V'));
}

// The pattern of a hidden hot-key window: a worker registers the key while
// its window is made, runs a message loop, and is called back when another
// thread presses the key; its hot keys go with it when it ends.
struct Worker {
    std::atomic<bool> ready{false};
    std::atomic<int> calls{0};
    HWND hwnd = nullptr;
};
Worker *g_worker;

LRESULT CALLBACK HotKeyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) return RegisterHotKey(h, 555, MOD_CONTROL, 'K') ? 0 : -1;
    if (m == WM_HOTKEY && w == 555) {
        if (++g_worker->calls == 2) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

TEST(HotKeyThreads, WorkerReceivesPresses) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HotKeyProc;
    wc.lpszClassName = "YxTestHotKeyWorker";
    ASSERT_NE(RegisterClassA(&wc), 0);
    Worker worker;
    g_worker = &worker;
    std::thread t([&] {
        worker.hwnd = CreateWindowExA(WS_EX_TOPMOST, "YxTestHotKeyWorker", nullptr, WS_POPUP, 0, 0, 20, 20, nullptr,
                                      nullptr, nullptr, nullptr);
        worker.ready = true;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    });
    while (!worker.ready) std::this_thread::yield();
    ASSERT_NE(worker.hwnd, nullptr);
    // A second window cannot take the same key: its creation fails.
    EXPECT_EQ(CreateWindowExA(0, "YxTestHotKeyWorker", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(YxTestPressHotKey(MOD_CONTROL, 'K'));
    EXPECT_TRUE(YxTestPressHotKey(MOD_CONTROL, 'K'));
    t.join();
    EXPECT_EQ(worker.calls.load(), 2);
    EXPECT_FALSE(IsWindow(worker.hwnd));
    EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL, 'K')); // gone with the thread
    EXPECT_TRUE(UnregisterClassA("YxTestHotKeyWorker", nullptr));
}

} // namespace
