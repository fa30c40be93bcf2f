#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

HINSTANCE Instance(int n) { return reinterpret_cast<HINSTANCE>(uintptr_t(0x10000) * n); }

// Records what reaches the procedure, and answers as the test asks.
struct Log {
    std::vector<std::pair<HWND, UINT>> msgs;
    CREATESTRUCTA create{};
    std::string createName, createClass;
    LRESULT nccreateAnswer = TRUE;
    LRESULT createAnswer = 0;
} g_log;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_log.msgs.emplace_back(h, m);
    if (m == WM_NCCREATE) {
        g_log.create = *reinterpret_cast<CREATESTRUCTA *>(l);
        g_log.createName = g_log.create.lpszName ? g_log.create.lpszName : "";
        // A class given by atom comes as the atom.
        uintptr_t cls = reinterpret_cast<uintptr_t>(g_log.create.lpszClass);
        g_log.createClass = cls < 0x10000 ? "#" + std::to_string(cls) : g_log.create.lpszClass;
        return g_log.nccreateAnswer;
    }
    if (m == WM_CREATE) return g_log.createAnswer;
    if (m == WM_USER) return static_cast<LRESULT>(w + l);
    return DefWindowProcA(h, m, w, l);
}

class Windows : public testing::Test {
protected:
    void SetUp() override {
        g_log = Log{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = Instance(1);
        wc.lpszClassName = "YxTestWindow";
        atom_ = RegisterClassA(&wc);
        ASSERT_NE(atom_, 0);
    }
    void TearDown() override { EXPECT_TRUE(UnregisterClassA("YxTestWindow", Instance(1))); }
    static HWND Make(HWND parent = nullptr) {
        return CreateWindowExA(WS_EX_TOPMOST, "YxTestWindow", "title", WS_POPUP, 1, 2, 20, 30, parent, nullptr,
                               Instance(1), &g_log);
    }
    static std::vector<UINT> Messages(HWND h) {
        std::vector<UINT> out;
        for (auto &m : g_log.msgs)
            if (m.first == h) out.push_back(m.second);
        return out;
    }
    ATOM atom_ = 0;
};

TEST_F(Windows, CreateAndDestroySequence) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    HWND h = Make();
    ASSERT_NE(h, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 31);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(g_log.create.lpCreateParams, &g_log);
    EXPECT_EQ(g_log.create.hInstance, Instance(1));
    EXPECT_EQ(g_log.create.x, 1);
    EXPECT_EQ(g_log.create.y, 2);
    EXPECT_EQ(g_log.create.cx, 20);
    EXPECT_EQ(g_log.create.cy, 30);
    EXPECT_EQ(static_cast<DWORD>(g_log.create.style), WS_POPUP);
    EXPECT_EQ(g_log.create.dwExStyle, WS_EX_TOPMOST);
    EXPECT_EQ(g_log.createName, "title");
    EXPECT_EQ(g_log.createClass, "YxTestWindow");
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows + 1);

    EXPECT_EQ(SendMessageA(h, WM_USER, 2, 3), 5);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, static_cast<DWORD>(getpid()));

    g_log.msgs.clear();
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(SendMessageA(h, WM_USER, 2, 3), 0);
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows);
}

struct RefusalCase {
    const char *name;
    LRESULT nccreate, create;
    std::vector<UINT> expected;
};

TEST_F(Windows, CreationRefusedByTheProcedure) {
    const RefusalCase cases[] = {
        {"WM_CREATE answers -1", TRUE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"WM_NCCREATE answers FALSE", FALSE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {"other WM_CREATE answers keep it", TRUE, 5, {WM_NCCREATE, WM_CREATE}},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.msgs.clear();
        g_log.nccreateAnswer = c.nccreate;
        g_log.createAnswer = c.create;
        HWND h = Make();
        ASSERT_FALSE(g_log.msgs.empty());
        HWND made = g_log.msgs.front().first;
        EXPECT_EQ(Messages(made), c.expected);
        bool kept = c.expected.back() == WM_CREATE;
        EXPECT_EQ(h != nullptr, kept);
        EXPECT_EQ(IsWindow(made), kept ? TRUE : FALSE);
        if (h) DestroyWindow(h);
    }
}

TEST_F(Windows, HandlesAreNeverReused) {
    std::vector<HWND> seen;
    for (int i = 0; i < 300; ++i) {
        HWND h = Make();
        seen.push_back(h);
        DestroyWindow(h);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    for (HWND h : seen) ASSERT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t(-1))));
}

TEST_F(Windows, ChildrenGoWithTheParent) {
    HWND parent = Make();
    HWND child = Make(parent);
    ASSERT_NE(child, nullptr);
    g_log.msgs.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(g_log.msgs, expected);
    // A dead parent is refused.
    EXPECT_EQ(Make(parent), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, CloseGoesThroughDefWindowProc) {
    HWND h = Make();
    EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, OnlyTheOwningThreadDestroys) {
    HWND h = Make();
    BOOL other = TRUE;
    DWORD err = 0;
    std::thread([&] {
        other = DestroyWindow(h);
        err = GetLastError();
    }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(err, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DestroyWindow(h));
}

// An ending thread takes its windows along, without calling their procedure.
TEST_F(Windows, ThreadExitForgetsItsWindows) {
    HWND h = nullptr;
    std::thread([&] { h = Make(); }).join();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
}

TEST_F(Windows, ClassRegistry) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = Instance(1);
    wc.lpszClassName = "yxtestwindow"; // names ignore case
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    wc.hInstance = Instance(2); // the same name in another instance is another class
    ATOM other = RegisterClassA(&wc);
    EXPECT_NE(other, 0);
    EXPECT_NE(other, atom_);
    // A class is found for its own instance only.
    EXPECT_EQ(CreateWindowExA(0, "YxTestWindow", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, Instance(3), nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    // By atom.
    HWND h = CreateWindowExA(0, reinterpret_cast<LPCSTR>(uintptr_t(atom_)), nullptr, 0, 0, 0, 1, 1, nullptr, nullptr,
                             Instance(1), nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_FALSE(UnregisterClassA("YxTestWindow", Instance(1)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("YXTESTWINDOW", Instance(2)));
    EXPECT_FALSE(UnregisterClassA("YXTESTWINDOW", Instance(2)));
    EXPECT_FALSE(UnregisterClassA("NoSuchClass", Instance(1)));

    // A global class serves every instance.
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "YxTestGlobal";
    wc.hInstance = Instance(5);
    ASSERT_NE(RegisterClassA(&wc), 0);
    h = CreateWindowExA(0, "YxTestGlobal", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, Instance(6), nullptr);
    EXPECT_NE(h, nullptr);
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("YxTestGlobal", Instance(5)));

    WNDCLASSA bad{};
    bad.lpszClassName = "NoProc";
    EXPECT_EQ(RegisterClassA(&bad), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(Windows, WindowDcUsesTheScreenFormat) {
    HWND h = Make();
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), GetDeviceCaps(screen, BITSPIXEL));
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0); // released by the window it came from
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    DestroyWindow(h);
    EXPECT_EQ(GetDC(h), nullptr);
}

} // namespace
