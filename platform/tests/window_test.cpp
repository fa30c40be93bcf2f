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

// A superclass: the base's registration read back, a class of its own with
// a second pointer-sized slot after the base's, its procedure passing on.
WNDPROC g_baseProc = nullptr;
LRESULT CALLBACK SuperProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 1) return 7;
    return CallWindowProcA(g_baseProc, h, m, w, l);
}

TEST_F(Windows, SuperclassOverTheOldProcedure) {
    WNDCLASSA base{};
    base.lpfnWndProc = Proc;
    base.cbWndExtra = sizeof(LONG_PTR);
    base.hInstance = Instance(7);
    base.lpszClassName = "YxTestBase";
    ASSERT_NE(RegisterClassA(&base), 0);
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(Instance(7), "yxtestbase", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &Proc);
    EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
    EXPECT_STREQ(wc.lpszClassName, "yxtestbase");
    EXPECT_FALSE(GetClassInfoA(Instance(8), "YxTestBase", &wc));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_FALSE(GetClassInfoA(Instance(7), "YxTestBase", nullptr));
    ASSERT_TRUE(GetClassInfoA(Instance(7), "YxTestBase", &wc));
    g_baseProc = wc.lpfnWndProc;
    wc.lpfnWndProc = SuperProc;
    wc.cbWndExtra += sizeof(LONG_PTR);
    wc.hInstance = Instance(9);
    wc.lpszClassName = "YxTestSuper";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowExA(0, "YxTestSuper", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, Instance(9), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 7);
    EXPECT_EQ(SendMessageA(h, WM_USER, 2, 3), 5); // the base's answer
    // the second slot is the superclass's own, zero until set
    EXPECT_EQ(GetWindowLongPtrA(h, sizeof(LONG_PTR)), 0);
    SetWindowLongPtrA(h, sizeof(LONG_PTR), 0x1234);
    EXPECT_EQ(GetWindowLongPtrA(h, sizeof(LONG_PTR)), 0x1234);
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("YxTestSuper", Instance(9)));
    EXPECT_TRUE(UnregisterClassA("YxTestBase", Instance(7)));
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

// ---- headless window state, painting, input, cursors and timers ----
namespace {

struct Recorder {
    std::vector<UINT> msgs;
    std::vector<std::pair<UINT, LPARAM>> withL;
    std::vector<std::pair<UINT, WPARAM>> withW;
    int paints = 0;
    RECT lastPaint{};
    bool lastErase = false;
    HBRUSH paintBrush = nullptr; // WM_PAINT fills the whole client area with it
    HRGN paintClip = nullptr;
} g_rec;

LRESULT CALLBACK RecProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_rec.msgs.push_back(m);
    g_rec.withL.emplace_back(m, l);
    g_rec.withW.emplace_back(m, w);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        ++g_rec.paints;
        g_rec.lastPaint = ps.rcPaint;
        g_rec.lastErase = ps.fErase;
        if (g_rec.paintBrush) {
            RECT c;
            GetClientRect(h, &c);
            FillRect(dc, &c, g_rec.paintBrush);
        }
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

LRESULT CALLBACK SubProc(HWND h, UINT m, WPARAM w, LPARAM l);
WNDPROC g_prev = nullptr;
LRESULT CALLBACK SubProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 7) return 77;
    return CallWindowProcA(g_prev, h, m, w, l);
}

class Headless : public ::testing::Test {
protected:
    HBRUSH red_ = nullptr;
    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        YxTestResetInput();
        g_rec = Recorder{};
        red_ = CreateSolidBrush(RGB(255, 0, 0));
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecProc;
        wc.hInstance = Instance(9);
        wc.lpszClassName = "YxHeadless";
        wc.hbrBackground = red_;
        wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        EXPECT_TRUE(UnregisterClassA("YxHeadless", Instance(9)));
        DeleteObject(reinterpret_cast<HGDIOBJ>(red_));
        YxTestResetInput();
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
        return CreateWindowExA(0, "YxHeadless", "t", style, x, y, w, h, parent, nullptr, Instance(9), nullptr);
    }
    static COLORREF Pixel(HWND h, int x, int y) {
        BYTE p[3] = {};
        EXPECT_TRUE(YxTestReadWindow(h, x, y, 1, 1, p));
        return RGB(p[0], p[1], p[2]);
    }
    size_t Count(UINT m) const { return static_cast<size_t>(std::count(g_rec.msgs.begin(), g_rec.msgs.end(), m)); }
};

// A script's rectangle at the limits (a pan window's size, say): the frame
// is added with the edges clamped, never wrapped.
TEST_F(Headless, FramingARectangleAtTheLimitsClamps) {
    RECT r{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
    ASSERT_TRUE(AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE));
    EXPECT_EQ(r.left, -2147483647 - 1);
    EXPECT_EQ(r.top, -2147483647 - 1);
    EXPECT_EQ(r.right, 2147483647);
    EXPECT_EQ(r.bottom, 2147483647);
    RECT near{-2147483647 + 1, 0, 2147483647 - 1, 10};
    ASSERT_TRUE(AdjustWindowRect(&near, WS_POPUP | WS_BORDER, FALSE));
    EXPECT_EQ(near.left, -2147483647);
    EXPECT_EQ(near.right, 2147483647);
    // and points taken to and from the screen
    HWND h = Make(WS_POPUP, 10, 20, 100, 50);
    POINT far{2147483647, -2147483647 - 1};
    ASSERT_TRUE(ClientToScreen(h, &far));
    EXPECT_EQ(far.x, 2147483647);
    EXPECT_EQ(far.y, -2147483647 + 19);
    POINT back{-2147483647 - 1, 2147483647};
    ASSERT_TRUE(ScreenToClient(h, &back));
    EXPECT_EQ(back.x, -2147483647 - 1);
    EXPECT_EQ(back.y, 2147483647 - 20);
    DestroyWindow(h);
}

TEST_F(Headless, FramesClientAreasAndMetrics) {
    struct Case {
        DWORD style;
        BOOL menu;
        RECT want; // AdjustWindowRect of (0, 0, 100, 50)
    } cases[] = {
        {WS_POPUP, FALSE, {0, 0, 100, 50}},
        {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 101, 51}},
        {WS_CAPTION, FALSE, {-3, -22, 103, 53}},
        {WS_CAPTION | WS_SYSMENU, TRUE, {-3, -41, 103, 53}},
        {WS_OVERLAPPEDWINDOW, FALSE, {-4, -23, 104, 54}},
    };
    for (const Case &c : cases) {
        RECT r{0, 0, 100, 50};
        ASSERT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
        EXPECT_EQ(r.left, c.want.left) << std::hex << c.style;
        EXPECT_EQ(r.top, c.want.top) << std::hex << c.style;
        EXPECT_EQ(r.right, c.want.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.want.bottom) << std::hex << c.style;
        if (c.menu) continue;
        // a window of the adjusted size has exactly that client area
        HWND h = Make(c.style, 10, 20, r.right - r.left, r.bottom - r.top);
        RECT cr;
        ASSERT_TRUE(GetClientRect(h, &cr));
        EXPECT_EQ(cr.right, 100);
        EXPECT_EQ(cr.bottom, 50);
        POINT p{0, 0};
        ClientToScreen(h, &p);
        EXPECT_EQ(p.x, 10 - c.want.left);
        EXPECT_EQ(p.y, 20 - c.want.top);
        DestroyWindow(h);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXMIN), 112);
    EXPECT_EQ(GetSystemMetrics(SM_CYMIN), 27);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

TEST_F(Headless, PositionShowAndState) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    HWND h = Make(WS_CAPTION | WS_SYSMENU, 5, 5, 106, 72, owner);
    EXPECT_EQ(GetWindow(h, GW_OWNER), owner);
    EXPECT_FALSE(IsWindowVisible(h));
    g_rec.msgs.clear();
    EXPECT_TRUE(SetWindowPos(h, nullptr, 50, 60, 206, 125, SWP_NOZORDER));
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    EXPECT_EQ(wr.left, 50);
    EXPECT_EQ(wr.top, 60);
    EXPECT_EQ(wr.right, 256);
    EXPECT_EQ(wr.bottom, 185);
    EXPECT_EQ(cr.right, 200);
    EXPECT_EQ(cr.bottom, 100);
    ASSERT_EQ(Count(WM_SIZE), 1u);
    ASSERT_EQ(Count(WM_MOVE), 1u);
    for (auto [m, l] : g_rec.withL) {
        if (m == WM_SIZE) EXPECT_EQ(l, MAKELPARAM(200, 100));
        if (m == WM_MOVE) EXPECT_EQ(l, MAKELPARAM(53, 82)) << "the client origin";
    }
    // size only: no WM_MOVE
    g_rec.msgs.clear();
    SetWindowPos(h, nullptr, 0, 0, 100, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Count(WM_MOVE), 0u);
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 50);

    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    // going to and from an icon is reported as a size change of its kind
    auto sizes = [] {
        std::vector<std::pair<WPARAM, LPARAM>> v;
        for (size_t i = 0; i < g_rec.withW.size(); ++i)
            if (g_rec.withW[i].first == WM_SIZE) v.emplace_back(g_rec.withW[i].second, g_rec.withL[i].second);
        return v;
    };
    g_rec = Recorder{};
    EXPECT_TRUE(ShowWindow(h, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(h));
    ShowWindow(h, SW_MINIMIZE);
    ASSERT_EQ(sizes().size(), 1u) << "once";
    EXPECT_EQ(sizes()[0].first, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(sizes()[0].second, MAKELPARAM(0, 0));
    g_rec = Recorder{};
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    ASSERT_EQ(sizes().size(), 1u);
    EXPECT_EQ(sizes()[0].first, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(sizes()[0].second, MAKELPARAM(94, 35));
    ShowWindow(h, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(h));
    g_rec = Recorder{};
    SetWindowPos(h, nullptr, 0, 0, 120, 70, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(sizes().size(), 1u);
    EXPECT_EQ(sizes()[0].first, WPARAM(SIZE_MAXIMIZED));
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
    // a child is visible only with its parent
    HWND kid = Make(WS_CHILD | WS_VISIBLE, 1, 1, 10, 10, owner);
    EXPECT_FALSE(IsWindowVisible(kid));
    ShowWindow(owner, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(kid));
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(h)) << "owned windows go with their owner";
}

// Edges and sizes at the int limits (a form file's Width or Top of
// $7FFFFFFF, a script's move): the rectangle clamps instead of wrapping, and
// moving keeps the size it can.
TEST_F(Headless, EdgesAndSizesAtTheLimitsClamp) {
    const struct {
        int x, y, w, h;
        RECT want;
    } cases[] = {
        {0x7FFFFFFF, 0, 100, 50, {0x7FFFFFFF, 0, 0x7FFFFFFF, 50}},
        {10, 0x7FFFFFFF - 5, 100, 50, {10, 0x7FFFFFFF - 5, 110, 0x7FFFFFFF}},
        {5, 5, 0x7FFFFFFF, 0x7FFFFFFF, {5, 5, 0x7FFFFFFF, 0x7FFFFFFF}},
        // (INT_MIN is CW_USEDEFAULT)
        {-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, {-0x7FFFFFFF, -0x7FFFFFFF, 0, 0}},
    };
    for (const auto &c : cases) {
        HWND h = Make(WS_POPUP, c.x, c.y, c.w, c.h);
        ASSERT_NE(h, nullptr);
        RECT wr;
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.left, c.want.left) << c.x;
        EXPECT_EQ(wr.top, c.want.top) << c.y;
        EXPECT_EQ(wr.right, c.want.right) << c.w;
        EXPECT_EQ(wr.bottom, c.want.bottom) << c.h;
        EXPECT_TRUE(SetWindowPos(h, nullptr, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        EXPECT_TRUE(MoveWindow(h, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, FALSE));
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.right, 0x7FFFFFFF);
        EXPECT_EQ(wr.bottom, 0x7FFFFFFF);
        EXPECT_TRUE(MoveWindow(h, 1, 2, 30, 40, FALSE));
        GetWindowRect(h, &wr);
        EXPECT_EQ(wr.right * 1000 + wr.bottom, 31042) << "sound again after the limits";
        DestroyWindow(h);
    }
}

TEST_F(Headless, LongsSubclassingPropsTextAndIcons) {
    HWND h = Make(WS_POPUP, 0, 0, 20, 20);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), static_cast<LONG_PTR>(static_cast<LONG>(WS_POPUP)));
    EXPECT_EQ(SetWindowLongPtrA(h, GWL_STYLE, WS_POPUP | 0x8), static_cast<LONG_PTR>(static_cast<LONG>(WS_POPUP)));
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE) & 0x8, 0x8);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(Instance(9)));

    g_prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubProc)));
    EXPECT_EQ(g_prev, RecProc);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubProc));
    EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 77);
    g_rec.msgs.clear();
    SendMessageA(h, WM_USER + 8, 0, 0);
    EXPECT_EQ(Count(WM_USER + 8), 1u) << "passed on to the procedure before";
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prev));
    EXPECT_EQ(SendMessageA(h, WM_USER + 7, 0, 0), 0);

    int a = 1, b = 2;
    EXPECT_TRUE(SetPropA(h, "YORLMAGDATA", &a));
    EXPECT_TRUE(SetPropA(h, "Other", &b));
    EXPECT_EQ(GetPropA(h, "yorlmagdata"), &a) << "names compare without case";
    EXPECT_EQ(RemovePropA(h, "YORLMAGDATA"), &a);
    EXPECT_EQ(GetPropA(h, "YORLMAGDATA"), nullptr);
    EXPECT_EQ(GetPropA(h, "Other"), &b);

    char buf[8];
    EXPECT_TRUE(SetWindowTextA(h, "caption text"));
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "caption");
    EXPECT_EQ(GetClassNameA(h, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "YxHeadl");
    HICON icon = reinterpret_cast<HICON>(uintptr_t(0x1234));
    EXPECT_EQ(SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(h, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(h, WM_GETICON, ICON_BIG, 0), 0);
    DestroyWindow(h);
}

TEST_F(Headless, UpdateRegionsEraseAndPaint) {
    HWND h = Make(WS_POPUP, 0, 0, 40, 30);
    EXPECT_EQ(YxTestPump(), 0) << "hidden and valid: nothing to do";
    ShowWindow(h, SW_SHOW);
    YxTestPump();
    EXPECT_EQ(g_rec.paints, 1);
    EXPECT_EQ(Count(WM_ERASEBKGND), 1u);
    EXPECT_FALSE(g_rec.lastErase) << "the class brush erased it";
    EXPECT_EQ(Pixel(h, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(h, 39, 29), RGB(255, 0, 0));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "BeginPaint validates";

    // a paint is clipped to the update region; no erase unless asked
    g_rec.paintBrush = CreateSolidBrush(RGB(0, 0, 255));
    RECT part{5, 5, 15, 10};
    InvalidateRect(h, &part, FALSE);
    HRGN more = CreateRectRgn(30, 20, 35, 25);
    InvalidateRgn(h, more, FALSE);
    EXPECT_TRUE(UpdateWindow(h));
    EXPECT_EQ(g_rec.paints, 2);
    EXPECT_EQ(Count(WM_ERASEBKGND), 1u);
    EXPECT_EQ(g_rec.lastPaint.left, 5);
    EXPECT_EQ(g_rec.lastPaint.top, 5);
    EXPECT_EQ(g_rec.lastPaint.right, 35);
    EXPECT_EQ(g_rec.lastPaint.bottom, 25);
    EXPECT_EQ(Pixel(h, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(h, 14, 9), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(h, 15, 9), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(h, 20, 15), RGB(255, 0, 0)) << "inside the bounds, outside the region";
    EXPECT_EQ(Pixel(h, 34, 24), RGB(0, 0, 255));
    UpdateWindow(h);
    EXPECT_EQ(g_rec.paints, 2) << "nothing invalid: no WM_PAINT";

    // validated parts are not painted
    InvalidateRect(h, nullptr, TRUE);
    ValidateRgn(h, more);
    RECT left{0, 0, 20, 30};
    ValidateRect(h, &left);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 20);
    EXPECT_EQ(u.right, 40);
    ValidateRect(h, nullptr);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    DeleteObject(reinterpret_cast<HGDIOBJ>(more));
    DeleteObject(reinterpret_cast<HGDIOBJ>(g_rec.paintBrush));
    DestroyWindow(h);
}

TEST_F(Headless, CaptureFocusAndSetCursor) {
    HWND a = Make(WS_CAPTION | WS_VISIBLE, 100, 100, 106, 72);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    // over the client area: hit test, class cursor, then the message
    g_rec.msgs.clear(), g_rec.withL.clear();
    YxTestMouse(a, WM_MOUSEMOVE, 10, 10, 0);
    ASSERT_GE(g_rec.msgs.size(), 3u);
    EXPECT_EQ(g_rec.msgs[0], static_cast<UINT>(WM_NCHITTEST));
    EXPECT_EQ(g_rec.msgs[1], static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(g_rec.withL[1].second, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(g_rec.msgs[2], static_cast<UINT>(WM_MOUSEMOVE));
    YxTestCursorInfo ci;
    YxTestCursorState(&ci);
    EXPECT_EQ(ci.hCursor, LoadCursorA(nullptr, IDC_CROSS));
    EXPECT_EQ(ci.ptPos.x, 113);
    EXPECT_EQ(ci.ptPos.y, 132);
    // over the caption: the arrow
    g_rec.msgs.clear(), g_rec.withL.clear();
    YxTestMouse(a, WM_MOUSEMOVE, 10, -5, 0);
    EXPECT_EQ(g_rec.withL[1].second, MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    YxTestCursorState(&ci);
    EXPECT_EQ(ci.hCursor, LoadCursorA(nullptr, IDC_ARROW));

    // with the capture, the capturing window gets the message in its own
    // coordinates (negative ones too) and no WM_SETCURSOR is sent
    EXPECT_EQ(SetCapture(b), nullptr);
    g_rec.withL.clear(), g_rec.msgs.clear();
    YxTestMouse(a, WM_LBUTTONDOWN, 0, 0, MK_LBUTTON);
    ASSERT_EQ(g_rec.msgs.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(g_rec.withL[0].second), 103);
    EXPECT_EQ(GET_Y_LPARAM(g_rec.withL[0].second), 122);
    g_rec.msgs.clear();
    SetCapture(a);
    EXPECT_EQ(Count(WM_CAPTURECHANGED), 1u) << "the window losing the capture is told";
    YxTestMouse(b, WM_MOUSEMOVE, 0, 0, 0);
    EXPECT_EQ(GET_X_LPARAM(g_rec.withL.back().second), -103);
    ReleaseCapture();
    YxTestCursorState(&ci);
    EXPECT_EQ(ci.hCapture, nullptr);

    // double clicks only for CS_DBLCLKS classes
    g_rec.msgs.clear();
    YxTestMouse(b, WM_LBUTTONDBLCLK, 1, 1, MK_LBUTTON);
    EXPECT_EQ(Count(WM_LBUTTONDBLCLK), 0u);
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1u);

    // focus: WM_KILLFOCUS names the window that gains it
    YxTestSetFocus(a);
    g_rec.withW.clear();
    EXPECT_EQ(YxTestSetFocus(b), a);
    ASSERT_GE(g_rec.withW.size(), 2u);
    EXPECT_EQ(g_rec.withW[0].first, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(g_rec.withW[0].second, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(g_rec.withW[1].first, static_cast<UINT>(WM_SETFOCUS));
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr) << "a window that goes loses the focus";
    DestroyWindow(a);
}

TEST_F(Headless, CursorsStockRegisteredAndShowCount) {
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(123)), nullptr);
    uint8_t andPlane[4 * 32], xorPlane[4 * 32] = {};
    memset(andPlane, 0xFF, sizeof andPlane);
    EXPECT_EQ(LoadCursorA(Instance(9), MAKEINTRESOURCE(25000)), nullptr);
    ASSERT_TRUE(YxRegisterCursorResource(Instance(9), MAKEINTRESOURCE(25000), 16, 16, 32, 32, andPlane, xorPlane));
    HCURSOR c = LoadCursorA(Instance(9), MAKEINTRESOURCE(25000));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LoadCursorA(Instance(8), MAKEINTRESOURCE(25000)), nullptr) << "another module's";
    EXPECT_FALSE(DestroyCursor(c)) << "resource cursors are shared";
    EXPECT_EQ(SetCursor(c), nullptr);
    EXPECT_EQ(GetCursor(), c);
    YxUnregisterModuleResources(Instance(9));
    EXPECT_EQ(LoadCursorA(Instance(9), MAKEINTRESOURCE(25000)), nullptr);
    EXPECT_EQ(GetCursor(), nullptr);

    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(Headless, CopyImageMakesIndependentCopies) {
    // a 3 x 2 picture in a DIB section
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3, bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP src = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(src, nullptr);
    const COLORREF px[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                               {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)}};
    HDC dc = CreateCompatibleDC(nullptr);
    auto pixel = [&](HBITMAP b, int x, int y) {
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(b));
        const COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        return c;
    };
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(src));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(dc, x, y, px[y][x]);
    SelectObject(dc, old);
    auto copy = reinterpret_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(src), IMAGE_BITMAP, 0, 0, 0));
    auto big = reinterpret_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(src), IMAGE_BITMAP, 6, 4, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(big, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(big), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 6);
    EXPECT_EQ(bm.bmHeight, 4);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    // the original changes afterwards; the copies keep what it was
    old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(src));
    SetPixel(dc, 0, 0, RGB(1, 1, 1));
    SelectObject(dc, old);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixel(copy, x, y), px[y][x]) << x << "," << y;
            EXPECT_EQ(pixel(big, 2 * x + 1, 2 * y + 1), px[y][x]) << "nearest " << x << "," << y;
        }
    // the original can go with the copy
    auto moved = CopyImage(reinterpret_cast<HANDLE>(src), IMAGE_BITMAP, 0, 0, LR_COPYDELETEORG);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(src), sizeof bm, &bm), 0);
    for (HANDLE b : {reinterpret_cast<HANDLE>(copy), reinterpret_cast<HANDLE>(big), moved})
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    DeleteDC(dc);
    // cursors: a copy of a shared cursor is the caller's to destroy
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    auto mine = reinterpret_cast<HCURSOR>(CopyImage(reinterpret_cast<HANDLE>(arrow), IMAGE_CURSOR, 0, 0, 0));
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, arrow);
    EXPECT_TRUE(DestroyCursor(mine));
    EXPECT_FALSE(DestroyCursor(arrow));
    EXPECT_EQ(CopyImage(reinterpret_cast<HANDLE>(arrow), IMAGE_ICON, 0, 0, 0), nullptr) << "not an icon";
    EXPECT_EQ(CopyImage(reinterpret_cast<HANDLE>(uintptr_t(0x4321)), IMAGE_CURSOR, 0, 0, 0), nullptr);
    EXPECT_EQ(CopyImage(reinterpret_cast<HANDLE>(arrow), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

TEST_F(Headless, ClipCursorConfinesPositionAndInjectedInput) {
    HWND h = Make(WS_POPUP, 100, 50, 200, 100);
    ShowWindow(h, SW_SHOW);
    RECT r{};
    ASSERT_TRUE(GetClipCursor(&r));
    EXPECT_EQ(r.right, 640); // the screen while free
    const RECT box{110, 60, 150, 90};
    SetCursorPos(10, 10);
    ASSERT_TRUE(ClipCursor(&box));
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 110); // moved inside at once
    EXPECT_EQ(p.y, 60);
    // right and bottom lie outside
    struct { int x, y, wx, wy; } cases[] = {{500, 400, 149, 89}, {0, 0, 110, 60}, {120, 70, 120, 70}};
    for (auto c : cases) {
        SetCursorPos(c.x, c.y);
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.wx);
        EXPECT_EQ(p.y, c.wy);
    }
    // an injected move past the edge arrives at the edge, in client coordinates
    g_rec = Recorder{};
    YxTestMouse(h, WM_MOUSEMOVE, 180, 90, 0);
    LPARAM at = -1;
    for (auto &m : g_rec.withL)
        if (m.first == WM_MOUSEMOVE) at = m.second;
    EXPECT_EQ(GET_X_LPARAM(at), 49);
    EXPECT_EQ(GET_Y_LPARAM(at), 39);
    const RECT off{700, 500, 800, 600}; // wholly off the screen: cut to a point at its edge
    ClipCursor(&off);
    GetClipCursor(&r);
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_TRUE(ClipCursor(nullptr));
    SetCursorPos(600, 400);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 600);
    DestroyWindow(h);
}

int g_timerCalls = 0;
void CALLBACK TimerFn(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }

TEST_F(Headless, TimersRunOnTheVirtualClock) {
    HWND h = Make(WS_POPUP, 0, 0, 10, 10);
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(GetTickCount(), t0) << "the clock stands still";
    EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    YxTestAdvanceClock(99);
    YxTestPump();
    EXPECT_EQ(Count(WM_TIMER), 0u);
    YxTestAdvanceClock(1);
    YxTestAdvanceClock(100);
    YxTestAdvanceClock(100); // coalesced: one waits in the queue
    EXPECT_EQ(GetTickCount(), t0 + 300);
    YxTestPump();
    EXPECT_EQ(Count(WM_TIMER), 1u);
    for (auto [m, w] : g_rec.withW)
        if (m == WM_TIMER) EXPECT_EQ(w, 5u);
    YxTestAdvanceClock(100);
    EXPECT_TRUE(KillTimer(h, 5));
    YxTestPump();
    EXPECT_EQ(Count(WM_TIMER), 1u) << "KillTimer takes the waiting WM_TIMER away";
    EXPECT_FALSE(KillTimer(h, 5));

    const UINT_PTR id = SetTimer(nullptr, 0, 50, TimerFn);
    ASSERT_NE(id, 0u);
    YxTestAdvanceClock(50);
    YxTestPump();
    EXPECT_EQ(g_timerCalls, 1);
    KillTimer(nullptr, id);
    DestroyWindow(h);
}

TEST_F(Headless, PaletteMessagesOnAPaletteScreen) {
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    g_rec.withW.clear();
    SetActiveWindow(a);
    EXPECT_NE(std::find(g_rec.withW.begin(), g_rec.withW.end(), std::make_pair(UINT(WM_QUERYNEWPALETTE), WPARAM(0))),
              g_rec.withW.end());
    // a foreground palette that takes system entries tells the windows
    struct {
        WORD ver, n;
        PALETTEENTRY e[4];
    } lp{0x300, 4, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
    HDC dc = GetDC(a);
    SelectPalette(dc, pal, FALSE);
    g_rec.withW.clear();
    EXPECT_GT(RealizePalette(dc), 0u);
    int changed = 0;
    for (auto [m, w] : g_rec.withW)
        if (m == WM_PALETTECHANGED) {
            ++changed;
            EXPECT_EQ(w, reinterpret_cast<WPARAM>(a));
        }
    EXPECT_EQ(changed, 2) << "every top-level window, the realising one included";
    g_rec.withW.clear();
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(g_rec.withW.size(), 0u) << "nothing changed: no message";
    // pixels of the realised entries, in both windows; a new foreground
    // palette takes the same entries, and both windows show its colours
    HDC dcB = GetDC(b);
    SelectPalette(dcB, pal, TRUE);
    EXPECT_EQ(RealizePalette(dcB), 0u) << "the entries are there already";
    for (HDC d : {dc, dcB}) {
        HBRUSH br = CreateSolidBrush(PALETTEINDEX(2));
        const RECT one{3, 4, 4, 5};
        FillRect(d, &one, br);
        DeleteObject(reinterpret_cast<HGDIOBJ>(br));
    }
    SelectPalette(dcB, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(b, dcB);
    EXPECT_EQ(Pixel(a, 3, 4), RGB(7, 8, 9));
    EXPECT_EQ(Pixel(b, 3, 4), RGB(7, 8, 9));
    lp.e[2] = PALETTEENTRY{70, 80, 90, 0};
    HPALETTE pal2 = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
    SelectPalette(dc, pal2, FALSE);
    EXPECT_EQ(RealizePalette(dc), 1u);
    EXPECT_EQ(Pixel(a, 3, 4), RGB(70, 80, 90));
    EXPECT_EQ(Pixel(b, 3, 4), RGB(70, 80, 90)) << "another window's pixels change with the screen";
    SelectPalette(dc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal2));
    ReleaseDC(a, dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    DestroyWindow(a);
    DestroyWindow(b);
    YxTestSetScreen(24, 640, 480, nullptr, 0);
}

// Icons: mask ANDed, image XORed, over a 32-bit memory DC; stretched,
// clipped, one part at a time, over a flicker-free brush; the handles a
// module registers go with the module, made ones with DestroyIcon.
namespace icons {

constexpr int kW = 6, kH = 4;
// colour pixels and mask bits (1: the screen stays, XORed with the colour)
constexpr uint32_t kColour[kH][kW] = {{0xFF0000, 0x00FF00, 0, 0, 0x0000FF, 0xFFFFFF},
                                      {0x123456, 0, 0, 0x00FF00, 0, 0},
                                      {0, 0xFFFFFF, 0, 0, 0, 0x808080},
                                      {0x010203, 0, 0, 0, 0, 0xFF00FF}};
constexpr uint8_t kMask[kH][kW] = {{0, 0, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {0, 1, 1, 1, 1, 1}};

struct Target {
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t *px = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    Target(int w_, int h_, uint32_t fill) : w(w_), h(h_) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&px), nullptr, 0);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        std::fill(px, px + w * h, fill);
    }
    ~Target() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    uint32_t At(int x, int y) const { return px[y * w + x] & 0xFFFFFF; }
};

HICON MakeIcon(ICONINFO *keep = nullptr) {
    std::vector<uint32_t> colour;
    std::vector<uint8_t> mask(2 * kH, 0); // rows of 16 bits
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            colour.push_back(kColour[y][x]);
            if (kMask[y][x]) mask[2 * y] |= static_cast<uint8_t>(0x80 >> x);
        }
    ICONINFO ii{TRUE, 0, 0, CreateBitmap(kW, kH, 1, 1, mask.data()), nullptr};
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    ii.hbmColor = CreateCompatibleBitmap(screen, kW, kH);
    SetDIBits(screen, ii.hbmColor, 0, kH, colour.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    HICON h = CreateIconIndirect(&ii);
    if (keep) {
        *keep = ii;
    } else {
        DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
        DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
    }
    return h;
}

uint32_t Expected(uint32_t under, int x, int y) { return (kMask[y][x] ? under : 0) ^ kColour[y][x]; }

} // namespace icons

TEST_F(Headless, IconsDrawMaskThenImage) {
    using namespace icons;
    HICON icon = MakeIcon();
    ASSERT_NE(icon, nullptr);
    constexpr uint32_t bg = 0x336699;
    {
        Target t(20, 12, bg);
        ASSERT_TRUE(DrawIconEx(t.dc, 3, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                const bool in = x >= 3 && x < 3 + kW && y >= 2 && y < 2 + kH;
                EXPECT_EQ(t.At(x, y), in ? Expected(bg, x - 3, y - 2) : bg) << x << "," << y;
            }
    }
    {
        // twice the size, the left two columns and the top row cut off
        Target t(12, 8, bg);
        ASSERT_TRUE(DrawIconEx(t.dc, -2, -1, icon, 2 * kW, 2 * kH, 0, nullptr, DI_NORMAL));
        for (int y = 0; y < 2 * kH - 1; ++y)
            for (int x = 0; x < 2 * kW - 2; ++x)
                EXPECT_EQ(t.At(x, y), Expected(bg, (x + 2) / 2, (y + 1) / 2)) << x << "," << y;
        EXPECT_EQ(t.At(10, 7), bg);
    }
    struct Case {
        UINT flags;
        HBRUSH brush;
        uint32_t (*want)(int x, int y);
    };
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    const Case cases[] = {
        {DI_MASK, nullptr, [](int x, int y) -> uint32_t { return kMask[y][x] ? 0xFFFFFF : 0; }},
        {DI_IMAGE, nullptr, [](int x, int y) { return kColour[y][x]; }},
        {DI_NORMAL, green, [](int x, int y) { return Expected(0x00C800, x, y); }},
    };
    for (const Case &c : cases) {
        Target t(kW, kH, bg);
        ASSERT_TRUE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, c.brush, c.flags));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) EXPECT_EQ(t.At(x, y), c.want(x, y)) << c.flags << " " << x << "," << y;
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(green));
    {
        Target t(kW, kH, bg);
        EXPECT_FALSE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, 0)) << "neither part";
        EXPECT_TRUE(DestroyIcon(icon));
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_FALSE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(t.At(0, 0), bg);
    }
}

TEST_F(Headless, IconInfoAndBadIcons) {
    using namespace icons;
    ICONINFO given{};
    HICON icon = MakeIcon(&given);
    ASSERT_NE(icon, nullptr);
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_TRUE(back.fIcon);
    EXPECT_EQ(back.xHotspot, DWORD(kW / 2));
    EXPECT_EQ(back.yHotspot, DWORD(kH / 2));
    ASSERT_NE(back.hbmMask, given.hbmMask) << "copies";
    ASSERT_NE(back.hbmColor, nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t colour[kH * kW], mask[kH * kW];
    struct {
        BITMAPINFO bi;
        RGBQUAD more[2];
    } mi{bi, {}};
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(screen, back.hbmColor, 0, kH, colour, &bi, DIB_RGB_COLORS), kH);
    ASSERT_EQ(GetDIBits(screen, back.hbmMask, 0, kH, mask, &mi.bi, DIB_RGB_COLORS), kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(colour[y * kW + x] & 0xFFFFFF, kColour[y][x]);
            EXPECT_EQ(mask[y * kW + x] & 0xFFFFFF, kMask[y][x] ? 0xFFFFFFu : 0u);
        }
    DeleteObject(reinterpret_cast<HGDIOBJ>(back.hbmMask));
    DeleteObject(reinterpret_cast<HGDIOBJ>(back.hbmColor));

    // a monochrome icon: AND rows over XOR rows; its info gives them back so
    const uint8_t rows[4][2] = {{0xF0, 0}, {0x0F, 0}, {0xCC, 0}, {0xAA, 0}};
    ICONINFO mono{TRUE, 0, 0, CreateBitmap(8, 4, 1, 1, rows), nullptr};
    HICON m = CreateIconIndirect(&mono);
    ASSERT_NE(m, nullptr);
    {
        Target t(8, 2, 0x0000FF);
        ASSERT_TRUE(DrawIconEx(t.dc, 0, 0, m, 0, 0, 0, nullptr, DI_NORMAL));
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(t.At(x, 0), ((x < 4 ? 0x0000FFu : 0) ^ ((0xCC >> (7 - x)) & 1 ? 0xFFFFFFu : 0))) << x;
            EXPECT_EQ(t.At(x, 1), ((x >= 4 ? 0x0000FFu : 0) ^ ((0xAA >> (7 - x)) & 1 ? 0xFFFFFFu : 0))) << x;
        }
    }
    ICONINFO mb{};
    ASSERT_TRUE(GetIconInfo(m, &mb));
    EXPECT_EQ(mb.hbmColor, nullptr);
    BITMAP b{};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HGDIOBJ>(mb.hbmMask), sizeof b, &b));
    EXPECT_EQ(b.bmHeight, 4);
    DeleteObject(reinterpret_cast<HGDIOBJ>(mb.hbmMask));
    DestroyIcon(m);

    // refused: nothing, no mask, sizes that disagree, an odd monochrome mask
    ICONINFO bad = given;
    bad.hbmMask = nullptr;
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    EXPECT_EQ(CreateIconIndirect(&bad), nullptr);
    bad.hbmMask = mono.hbmMask; // 8 x 4 against a 6 x 4 image
    EXPECT_EQ(CreateIconIndirect(&bad), nullptr);
    HBITMAP odd = CreateBitmap(8, 3, 1, 1, rows);
    ICONINFO oddInfo{TRUE, 0, 0, odd, nullptr};
    EXPECT_EQ(CreateIconIndirect(&oddInfo), nullptr);
    // a cursor is no icon to destroy, but describes itself as one (a monochrome
    // mask over its image, fIcon FALSE, its hot spot)
    HCURSOR cur = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(cur)));
    ICONINFO ci{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cur), &ci));
    EXPECT_FALSE(ci.fIcon);
    EXPECT_EQ(ci.hbmColor, nullptr);
    BITMAP cm{};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HGDIOBJ>(ci.hbmMask), sizeof cm, &cm));
    EXPECT_EQ(cm.bmHeight, 2 * cm.bmWidth);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ci.hbmMask));
    ReleaseDC(nullptr, screen);
    for (HBITMAP h : {given.hbmMask, given.hbmColor, mono.hbmMask, odd}) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    DestroyIcon(icon);
}

TEST_F(Headless, IconsStockAndOfModules) {
    using namespace icons;
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_NE(LoadIconA(nullptr, IDI_HAND), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(123)), nullptr);
    EXPECT_FALSE(DestroyIcon(LoadIconA(nullptr, IDI_APPLICATION))) << "stock icons are shared";
    ICONINFO ii{};
    HICON made = MakeIcon(&ii);
    EXPECT_EQ(LoadIconA(Instance(9), MAKEINTRESOURCE(26150)), nullptr);
    ASSERT_TRUE(YxRegisterIconResource(Instance(9), MAKEINTRESOURCE(26150), &ii));
    ASSERT_TRUE(YxRegisterIconResource(Instance(9), "Named", &ii));
    HICON a = LoadIconA(Instance(9), MAKEINTRESOURCE(26150));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadIconA(Instance(9), MAKEINTRESOURCE(26150)), a);
    EXPECT_NE(LoadIconA(Instance(9), "NAMED"), nullptr) << "names without case";
    EXPECT_EQ(LoadIconA(Instance(8), MAKEINTRESOURCE(26150)), nullptr) << "another module's";
    EXPECT_FALSE(DestroyIcon(a)) << "resource icons are shared";
    {
        Target t(kW, kH, 0);
        EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, a, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(t.At(1, 0), kColour[0][1]);
    }
    YxUnregisterModuleResources(Instance(9));
    EXPECT_EQ(LoadIconA(Instance(9), MAKEINTRESOURCE(26150)), nullptr);
    EXPECT_EQ(LoadIconA(Instance(9), "Named"), nullptr);
    Target t(kW, kH, 0);
    EXPECT_FALSE(DrawIconEx(t.dc, 0, 0, a, 0, 0, 0, nullptr, DI_NORMAL)) << "gone with the module";
    EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, made, 0, 0, 0, nullptr, DI_NORMAL)) << "a made icon is not the module's";
    DestroyIcon(made);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
}

} // namespace

// ---- window bars with a page, and scrolling the client pixels ----
namespace {

TEST_F(Windows, PagedBarsShowWhileTheRangeHoldsMoreThanAPage) {
    HWND h = CreateWindowExA(0, "YxTestWindow", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, Instance(1), &g_log);
    ASSERT_NE(h, nullptr);
    const struct {
        int max;
        UINT page;
        bool shown;
    } cases[] = {{299, 100, true}, {99, 100, false}, {100, 100, true}, {0, 0, false}, {5, 0, true}};
    for (const auto &c : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, c.max, c.page, 0, 0};
        SetScrollInfo(h, SB_HORZ, &si, TRUE);
        RECT rc{};
        GetClientRect(h, &rc);
        EXPECT_EQ((GetWindowLongPtrA(h, GWL_STYLE) & WS_HSCROLL) != 0, c.shown) << c.max << "/" << c.page;
        EXPECT_EQ(rc.bottom, c.shown ? 100 - GetSystemMetrics(SM_CYHSCROLL) : 100) << c.max << "/" << c.page;
    }
    // the position stays within the last full page
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 299, 100, 250, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 200);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nMax, 299);
    EXPECT_EQ(got.nPage, 100u);
    EXPECT_EQ(got.nPos, 200);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 260, TRUE), 200);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 200);
    EXPECT_EQ(SetScrollInfo(h, 7, &si, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(h, SB_CTL, &got));
    DestroyWindow(h);
}

TEST_F(Windows, ScrollWindowExMovesPixelsAndInvalidatesTheBand) {
    HWND h = CreateWindowExA(0, "YxTestWindow", "", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr, Instance(1), &g_log);
    ASSERT_NE(h, nullptr);
    HDC dc = GetDC(h);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 32; ++y) SetPixel(dc, x, y, RGB(x * 4, y * 8, 7));
    ReleaseDC(h, dc);
    ValidateRect(h, nullptr);
    RECT band{};
    EXPECT_EQ(ScrollWindowEx(h, -5, 3, nullptr, nullptr, nullptr, &band, SW_INVALIDATE), 2);
    std::vector<BYTE> px(64 * 32 * 3);
    ASSERT_TRUE(YxTestReadWindow(h, 0, 0, 64, 32, px.data()));
    // a kept pixel came from five to the right and three up
    for (int y = 3; y < 32; ++y)
        for (int x = 0; x < 59; ++x) {
            const BYTE *p = &px[(static_cast<size_t>(y) * 64 + x) * 3];
            ASSERT_EQ(p[0], (x + 5) * 4) << x << "," << y;
            ASSERT_EQ(p[1], (y - 3) * 8) << x << "," << y;
        }
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 64);
    EXPECT_EQ(update.bottom, 32);
    EXPECT_EQ(band.right, 64);
    // the kept part is not in the update region
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, FALSE);
    EXPECT_FALSE(PtInRegion(rgn, 10, 10));
    EXPECT_TRUE(PtInRegion(rgn, 61, 10));
    EXPECT_TRUE(PtInRegion(rgn, 10, 1));
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    // a move larger than the area leaves all of it to paint; no flag, no update
    ValidateRect(h, nullptr);
    EXPECT_EQ(ScrollWindowEx(h, 100, 0, nullptr, nullptr, nullptr, nullptr, 0), 2);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    EXPECT_EQ(ScrollWindowEx(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), 0);
    DestroyWindow(h);
}

// Whole-height moves up and down, far past the window's height in sum: after
// each move the band is painted a colour of its own, and the window equals a
// model that moves every pixel.
TEST_F(Windows, RepeatedVerticalScrollsKeepEveryPixel) {
    constexpr int W = 24, H = 30;
    HWND h = CreateWindowExA(0, "YxTestWindow", "", WS_POPUP, 0, 0, W, H, nullptr, nullptr, Instance(1), &g_log);
    ASSERT_NE(h, nullptr);
    std::vector<COLORREF> model(W * H);
    HDC dc = GetDC(h);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            model[y * W + x] = RGB(x * 9, y * 8, 0);
            SetPixel(dc, x, y, model[y * W + x]);
        }
    ReleaseDC(h, dc);
    ValidateRect(h, nullptr);
    const int moves[] = {-7, -7, -7, -7, -7, -7, -7, 12, 29, 29, 29, -29, -1, 1, -13, -13, -13, -13, 5, 5, 5, 5, 5};
    int step = 0;
    for (int dy : moves) {
        ++step;
        std::vector<COLORREF> next(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int from = y - dy;
                next[y * W + x] = from >= 0 && from < H ? model[from * W + x] : RGB(step * 10, 255, step);
            }
        model.swap(next);
        RECT band{};
        ASSERT_EQ(ScrollWindowEx(h, 0, dy, nullptr, nullptr, nullptr, &band, SW_INVALIDATE), 2) << step;
        EXPECT_EQ(band.top, dy > 0 ? 0 : H + dy) << step;
        EXPECT_EQ(band.bottom, dy > 0 ? dy : H) << step;
        PAINTSTRUCT ps;
        HDC pdc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(RGB(step * 10, 255, step));
        FillRect(pdc, &ps.rcPaint, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        EndPaint(h, &ps);
        std::vector<BYTE> px(W * H * 3);
        ASSERT_TRUE(YxTestReadWindow(h, 0, 0, W, H, px.data()));
        for (int i = 0; i < W * H; ++i) {
            const BYTE *p = &px[size_t(i) * 3];
            ASSERT_EQ(RGB(p[0], p[1], p[2]), model[i]) << "step " << step << " at " << i % W << "," << i / W;
        }
    }
    // a new size keeps the pixels it can, every one of them, narrower too
    SetWindowPos(h, nullptr, 0, 0, W, H + 4, SWP_NOMOVE | SWP_NOZORDER);
    std::vector<BYTE> px(W * H * 3);
    ASSERT_TRUE(YxTestReadWindow(h, 0, 0, W, H, px.data()));
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(RGB(px[size_t(i) * 3], px[size_t(i) * 3 + 1], px[size_t(i) * 3 + 2]), model[i]) << i;
    SetWindowPos(h, nullptr, 0, 0, W - 3, H - 2, SWP_NOMOVE | SWP_NOZORDER);
    RECT c{};
    GetClientRect(h, &c);
    std::vector<BYTE> kept(size_t(c.right) * c.bottom * 3);
    ASSERT_TRUE(YxTestReadWindow(h, 0, 0, c.right, c.bottom, kept.data()));
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x) {
            const BYTE *p = &kept[(size_t(y) * c.right + x) * 3];
            ASSERT_EQ(RGB(p[0], p[1], p[2]), model[y * W + x]) << x << "," << y;
        }
    DestroyWindow(h);
}

} // namespace

// ---- z-order, redraw requests, paint order of transparent windows, edges ----
namespace zorder_test {

struct Seen {
    std::vector<std::pair<HWND, UINT>> msgs;
} g_seen;

LRESULT CALLBACK SeenProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT || m == WM_ERASEBKGND || m == WM_SIZE) g_seen.msgs.emplace_back(h, m);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

class Stacked : public ::testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        g_seen = Seen{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = SeenProc;
        wc.hInstance = Instance(11);
        wc.lpszClassName = "YxStacked";
        ASSERT_NE(RegisterClassA(&wc), 0);
        parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        EXPECT_TRUE(UnregisterClassA("YxStacked", Instance(11)));
    }
    static HWND Make(DWORD style, int x, int y, int w, int h, HWND p, DWORD ex = 0) {
        return CreateWindowExA(ex, "YxStacked", "", style, x, y, w, h, p, nullptr, Instance(11), nullptr);
    }
    HWND Child(int x, int y, int w, int h, DWORD ex = 0, DWORD style = 0) {
        return Make(WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, ex);
    }
    std::vector<HWND> Walk() const {
        std::vector<HWND> out;
        for (HWND k = GetWindow(parent, GW_CHILD); k && out.size() < 16; k = GetWindow(k, GW_HWNDNEXT)) out.push_back(k);
        return out;
    }
    static std::vector<HWND> Painted() {
        std::vector<HWND> out;
        for (auto &m : g_seen.msgs)
            if (m.second == WM_PAINT) out.push_back(m.first);
        return out;
    }
    static size_t Count(HWND h, UINT m) {
        return static_cast<size_t>(std::count(g_seen.msgs.begin(), g_seen.msgs.end(), std::make_pair(h, m)));
    }
    static RECT Update(HWND h) {
        RECT r{};
        GetUpdateRect(h, &r, FALSE);
        return r;
    }
    HWND parent = nullptr;
};

bool Same(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Children stack downwards in creation order; SetWindowPos moves one to the
// top, the bottom or below a sibling, and leaves it for SWP_NOZORDER or a
// window that is not a sibling.
TEST_F(Stacked, ZOrderWalksAndPlacement) {
    HWND a = Child(0, 0, 10, 10), b = Child(0, 0, 10, 10), c = Child(0, 0, 10, 10);
    EXPECT_EQ(Walk(), (std::vector<HWND>{a, b, c}));
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
    const struct {
        HWND move, after;
        UINT flags;
        std::vector<HWND> want;
    } steps[] = {
        {c, HWND_TOP, 0, {c, a, b}},
        {c, a, 0, {a, c, b}},
        {a, HWND_BOTTOM, 0, {c, b, a}},
        {b, HWND_TOP, SWP_NOZORDER, {c, b, a}},
        {b, parent, 0, {c, b, a}},
        {a, HWND_TOPMOST, 0, {a, c, b}},
    };
    for (const auto &s : steps) {
        EXPECT_TRUE(SetWindowPos(s.move, s.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | s.flags));
        EXPECT_EQ(Walk(), s.want);
    }
    DestroyWindow(c);
    EXPECT_EQ(Walk(), (std::vector<HWND>{a, b}));
    // a new top-level window goes above the others
    HWND top = Make(WS_POPUP, 0, 0, 5, 5, nullptr);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), parent);
    EXPECT_EQ(GetWindow(parent, GW_HWNDPREV), top);
    DestroyWindow(top);
    EXPECT_EQ(GetWindow(nullptr, GW_CHILD), nullptr);
}

// WM_PAINT reaches a transparent child only after its siblings below; of
// two transparent siblings the lower one goes first, and what lies inside a
// transparent window follows it.
TEST_F(Stacked, TransparentWindowsPaintAfterTheOnesBelow) {
    HWND high = Child(0, 0, 50, 50, WS_EX_TRANSPARENT), low = Child(10, 10, 50, 50, WS_EX_TRANSPARENT);
    HWND a = Child(20, 20, 50, 50), b = Child(30, 30, 50, 50);
    HWND inner = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, high);
    YxTestPump();
    const std::vector<HWND> order = Painted();
    auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    ASSERT_EQ(order.size(), 6u);
    EXPECT_LT(at(parent), at(a));
    EXPECT_LT(at(a), at(low));
    EXPECT_LT(at(b), at(low));
    EXPECT_LT(at(low), at(high));
    EXPECT_LT(at(high), at(inner));
}

// Painted windows for the composition table: an opaque one fills its client
// area with its colour (kept in GWLP_USERDATA); a transparent one paints
// only a 4 x 4 square at its corner and shows what lies below elsewhere.
LRESULT CALLBACK ColouredProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) return 1;
    if (m != WM_PAINT) return DefWindowProcA(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    if (GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT) r = RECT{0, 0, 4, 4};
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    EndPaint(h, &ps);
    return 0;
}

// The tree as read back is the screen's picture: siblings from the bottom
// of the z-order up, whatever order they were made in, and a transparent
// child over the siblings below it (and under those above it), for every
// order SetWindowPos makes.
TEST_F(Stacked, TreeComposesSiblingsInZOrderWithTransparentOnesOverWhatIsBelow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ColouredProc;
    wc.hInstance = Instance(12);
    wc.lpszClassName = "YxColoured";
    ASSERT_NE(RegisterClassA(&wc), 0);
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    auto make = [&](HWND p, DWORD style, int x, int y, int w, int h, COLORREF c) {
        HWND k = CreateWindowExA(0, "YxColoured", "", style, x, y, w, h, p, nullptr, Instance(12), nullptr);
        SetWindowLongPtrA(k, GWLP_USERDATA, static_cast<LONG_PTR>(c));
        return k;
    };
    HWND top = make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 120, 120, white);
    HWND a = make(top, WS_CHILD | WS_VISIBLE, 10, 10, 60, 60, red);
    HWND b = make(top, WS_CHILD | WS_VISIBLE, 30, 30, 60, 60, green);
    HWND c = make(top, WS_CHILD | WS_VISIBLE, 50, 50, 60, 60, blue);
    const RECT place[] = {{10, 10, 70, 70}, {30, 30, 90, 90}, {50, 50, 110, 110}};
    const HWND wins[] = {a, b, c};
    const COLORREF colour[] = {red, green, blue};
    // points in one, two and three windows, and on the corner squares
    const POINT points[] = {{5, 5}, {15, 15}, {40, 40}, {75, 75}, {55, 55}, {100, 100}, {31, 31}, {51, 51}, {11, 11}};
    const struct {
        std::vector<int> order; // top first
        bool byBottom;          // made with HWND_BOTTOM rather than HWND_TOP
    } orders[] = {{{0, 1, 2}, false}, {{2, 1, 0}, false}, {{1, 0, 2}, false},
                  {{1, 2, 0}, true},  {{0, 2, 1}, true},  {{2, 0, 1}, false}};
    for (const auto &o : orders)
        for (int transparent = -1; transparent < 3; ++transparent) {
            SCOPED_TRACE(::testing::Message() << "order " << o.order[0] << o.order[1] << o.order[2] << " transparent "
                                              << transparent);
            for (int i = 0; i < 3; ++i)
                SetWindowLongPtrA(wins[i], GWL_EXSTYLE, i == transparent ? WS_EX_TRANSPARENT : 0);
            if (o.byBottom)
                for (int i : o.order) SetWindowPos(wins[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            else
                for (auto it = o.order.rbegin(); it != o.order.rend(); ++it)
                    SetWindowPos(wins[*it], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ASSERT_EQ(GetWindow(top, GW_CHILD), wins[o.order[0]]);
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            YxTestPump();
            for (const POINT &pt : points) {
                COLORREF want = white;
                for (int i : o.order) {
                    const RECT &r = place[i];
                    if (pt.x < r.left || pt.y < r.top || pt.x >= r.right || pt.y >= r.bottom) continue;
                    if (i == transparent && (pt.x >= r.left + 4 || pt.y >= r.top + 4)) continue;
                    want = colour[i];
                    break;
                }
                BYTE px[3] = {};
                ASSERT_TRUE(YxTestReadWindowTree(top, pt.x, pt.y, 1, 1, px));
                EXPECT_EQ(RGB(px[0], px[1], px[2]), want) << "at " << pt.x << "," << pt.y;
            }
        }
    DestroyWindow(top);
    EXPECT_TRUE(UnregisterClassA("YxColoured", Instance(12)));
}

// The request's area in each window's own client coordinates: children by
// default and for RDW_ALLCHILDREN, none for RDW_NOCHILDREN or a parent that
// clips them; validation takes the area away; erase and paint at once.
TEST_F(Stacked, RedrawWindowFlags) {
    HWND k = Child(40, 30, 60, 50);
    HWND clip = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 300, 0, 100, 100, nullptr);
    HWND kc = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, clip);
    YxTestPump();
    const RECT area{50, 40, 120, 70};
    struct Case {
        HWND target;
        UINT flags;
        RECT parentWant, childWant;
    } cases[] = {
        {parent, RDW_INVALIDATE, {50, 40, 120, 70}, {10, 10, 60, 40}},
        {parent, RDW_INVALIDATE | RDW_NOCHILDREN, {50, 40, 120, 70}, {0, 0, 0, 0}},
        {clip, RDW_INVALIDATE, {50, 40, 100, 70}, {0, 0, 0, 0}},
        {clip, RDW_INVALIDATE | RDW_ALLCHILDREN, {50, 40, 100, 70}, {40, 30, 30, 30}},
    };
    for (const auto &c : cases) {
        ValidateRect(parent, nullptr), ValidateRect(k, nullptr), ValidateRect(clip, nullptr), ValidateRect(kc, nullptr);
        ASSERT_TRUE(RedrawWindow(c.target, &area, nullptr, c.flags));
        HWND child = c.target == parent ? k : kc;
        const RECT pw = Update(c.target), cw = Update(child);
        EXPECT_TRUE(Same(pw, c.parentWant)) << c.flags << ": " << pw.left << "," << pw.top << "," << pw.right << "," << pw.bottom;
        if (c.childWant.right > c.childWant.left) {
            EXPECT_TRUE(Same(cw, c.childWant)) << c.flags << ": " << cw.left << "," << cw.top << "," << cw.right << "," << cw.bottom;
        } else {
            EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE)) << c.flags;
        }
    }
    // validation removes the area from the window and its children
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE);
    RedrawWindow(parent, &area, nullptr, RDW_VALIDATE);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(parent, rgn, FALSE);
    EXPECT_FALSE(PtInRegion(rgn, 60, 50));
    EXPECT_TRUE(PtInRegion(rgn, 10, 10));
    GetUpdateRgn(k, rgn, FALSE);
    EXPECT_FALSE(PtInRegion(rgn, 15, 15));
    EXPECT_TRUE(PtInRegion(rgn, 5, 45));
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    // erase and paint now, the children too
    g_seen = Seen{};
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(Count(parent, WM_ERASEBKGND), 1u);
    EXPECT_EQ(Count(parent, WM_PAINT), 1u);
    EXPECT_EQ(Count(k, WM_ERASEBKGND), 1u);
    EXPECT_EQ(Count(k, WM_PAINT), 1u);
    EXPECT_FALSE(GetUpdateRect(k, nullptr, FALSE));
    // erase alone now; the paint waits
    g_seen = Seen{};
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_ERASENOW);
    EXPECT_EQ(Count(parent, WM_ERASEBKGND), 1u);
    EXPECT_EQ(Count(parent, WM_PAINT), 0u);
    EXPECT_TRUE(GetUpdateRect(parent, nullptr, FALSE));
    // an internal paint: WM_PAINT without an update region
    ValidateRect(parent, nullptr);
    g_seen = Seen{};
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_NOCHILDREN);
    ValidateRect(parent, nullptr);
    UpdateWindow(parent);
    EXPECT_EQ(Count(parent, WM_PAINT), 1u);
    UpdateWindow(parent);
    EXPECT_EQ(Count(parent, WM_PAINT), 1u) << "once";
    EXPECT_FALSE(RedrawWindow(reinterpret_cast<HWND>(uintptr_t(0x7777)), nullptr, nullptr, RDW_INVALIDATE));
    DestroyWindow(clip);
}

// Border and client edges narrow the client area on each side; a style set
// later takes effect with SWP_FRAMECHANGED: a new size, WM_SIZE, a surface
// of that size and all of it to paint.
TEST_F(Stacked, EdgesAndFrameChanges) {
    const struct {
        DWORD style, ex;
        int edge;
    } cases[] = {{0, 0, 0}, {WS_BORDER, 0, 1}, {0, WS_EX_CLIENTEDGE, 2}, {WS_BORDER, WS_EX_CLIENTEDGE, 3},
                 {0, WS_EX_STATICEDGE, 1}};
    for (const auto &c : cases) {
        HWND h = Child(10, 20, 80, 60, c.ex, c.style);
        RECT rc{};
        GetClientRect(h, &rc);
        EXPECT_EQ(rc.right, 80 - 2 * c.edge);
        EXPECT_EQ(rc.bottom, 60 - 2 * c.edge);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        EXPECT_EQ(o.x, 10 + c.edge);
        RECT adj{0, 0, 10, 10};
        AdjustWindowRectEx(&adj, c.style, FALSE, c.ex);
        EXPECT_EQ(adj.left, -c.edge);
        DestroyWindow(h);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    HWND h = Child(0, 0, 80, 60);
    YxTestPump();
    SetWindowLongPtrA(h, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    std::vector<BYTE> px(76 * 56 * 3);
    g_seen = Seen{};
    ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(Count(h, WM_SIZE), 1u);
    EXPECT_TRUE(Same(Update(h), RECT{0, 0, 76, 56}));
    EXPECT_TRUE(YxTestReadWindow(h, 0, 0, 76, 56, px.data()));
    // nothing changed: no new size, but the frame is painted again
    ValidateRect(h, nullptr);
    g_seen = Seen{};
    ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(Count(h, WM_SIZE), 0u);
    EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
}

} // namespace zorder_test

namespace {
LRESULT g_parentActivate = 0;
WPARAM g_activateTop = 0;
LPARAM g_activateWhat = 0;
LRESULT CALLBACK ActivateProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_log.msgs.emplace_back(h, m);
    if (m == WM_MOUSEACTIVATE && !(GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) {
        g_activateTop = w;
        g_activateWhat = l;
        return g_parentActivate;
    }
    return DefWindowProcA(h, m, w, l);
}
} // namespace

// A button going down asks the window (and through default processing its
// parents) whether the press activates; an "eat" answer drops the press.
TEST_F(Windows, MouseActivateAsksTheParentAndMayEatThePress) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ActivateProc;
    wc.hInstance = Instance(1);
    wc.lpszClassName = "YxTestActivate";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND top = CreateWindowExA(0, "YxTestActivate", "top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               Instance(1), nullptr);
    HWND child = CreateWindowExA(0, "YxTestActivate", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr,
                                 Instance(1), nullptr);
    ASSERT_TRUE(top && child);
    auto downs = [&] {
        return std::count(g_log.msgs.begin(), g_log.msgs.end(), std::make_pair(child, UINT(WM_LBUTTONDOWN)));
    };
    struct Case {
        LRESULT parent;
        long pressed;
    };
    for (const Case c : {Case{0, 1}, Case{MA_NOACTIVATE, 1}, Case{MA_ACTIVATEANDEAT, 0}, Case{MA_NOACTIVATEANDEAT, 0}}) {
        g_log.msgs.clear();
        g_parentActivate = c.parent;
        YxTestMouse(child, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        EXPECT_EQ(downs(), c.pressed) << c.parent;
        EXPECT_EQ(g_activateTop, reinterpret_cast<WPARAM>(top));
        EXPECT_EQ(g_activateWhat >> 16, WM_LBUTTONDOWN);
        EXPECT_EQ(g_activateWhat & 0xFFFF, HTCLIENT);
    }
    // moves and releases ask nothing
    g_log.msgs.clear();
    YxTestMouse(child, WM_MOUSEMOVE, 6, 6, 0);
    YxTestMouse(child, WM_LBUTTONUP, 6, 6, 0);
    EXPECT_EQ(std::count(g_log.msgs.begin(), g_log.msgs.end(), std::make_pair(child, UINT(WM_MOUSEACTIVATE))), 0);
    DestroyWindow(top);
    EXPECT_TRUE(UnregisterClassA("YxTestActivate", Instance(1)));
}

namespace {

struct StyleLog {
    std::vector<std::pair<UINT, WPARAM>> seen;
};
StyleLog g_styles;

LRESULT CALLBACK StyleProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_STYLECHANGING || m == WM_STYLECHANGED) {
        g_styles.seen.emplace_back(m, w);
        auto *s = reinterpret_cast<STYLESTRUCT *>(l);
        // the window keeps a bit of its own on
        if (m == WM_STYLECHANGING && w == static_cast<WPARAM>(static_cast<intptr_t>(GWL_EXSTYLE)))
            s->styleNew |= WS_EX_CONTROLPARENT;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

} // namespace

// A new style is announced before and after; the window may adjust it.
// Enabling changes the disabled bit without the style messages.
TEST(Window, StyleChangesAreAnnouncedAndMayBeAdjusted) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = StyleProc;
    wc.lpszClassName = "YxStyleLog";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "YxStyleLog", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    g_styles.seen.clear();
    EXPECT_EQ(SetWindowLongPtrA(h, GWL_EXSTYLE, WS_EX_CLIENTEDGE), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT));
    const WPARAM ex = static_cast<WPARAM>(static_cast<intptr_t>(GWL_EXSTYLE));
    const std::vector<std::pair<UINT, WPARAM>> want{{WM_STYLECHANGING, ex}, {WM_STYLECHANGED, ex}};
    EXPECT_EQ(g_styles.seen, want);
    g_styles.seen.clear();
    EnableWindow(h, FALSE);
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(g_styles.seen.empty());
    DestroyWindow(h);
}

// A window bar's arrows switched off and on: the bar keeps its range,
// position and visibility, and says so through GetScrollBarInfo.
TEST_F(Windows, ScrollBarArrowsOffAndOn) {
    HWND h = CreateWindowExA(0, "YxTestWindow", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, Instance(1), &g_log);
    ASSERT_NE(h, nullptr);
    SetScrollRange(h, SB_HORZ, 0, 2, TRUE);
    SetScrollPos(h, SB_HORZ, 1, TRUE);
    auto state = [&](LONG bar, int part) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        EXPECT_TRUE(GetScrollBarInfo(h, bar, &info));
        return info.rgstate[part];
    };
    EXPECT_EQ(state(OBJID_HSCROLL, 0), 0u);
    EXPECT_EQ(state(OBJID_VSCROLL, 0), STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_BOTH));
    EXPECT_FALSE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_BOTH)); // no change
    EXPECT_EQ(state(OBJID_HSCROLL, 0), STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 1);
    EXPECT_NE(GetWindowLongPtrA(h, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_TRUE(EnableScrollBar(h, SB_BOTH, ESB_DISABLE_LTUP));
    EXPECT_EQ(state(OBJID_HSCROLL, 0), 0u);
    EXPECT_EQ(state(OBJID_HSCROLL, 2), STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(state(OBJID_VSCROLL, 2), STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(state(OBJID_HSCROLL, 4), 0u);
    EXPECT_TRUE(EnableScrollBar(h, SB_BOTH, ESB_ENABLE_BOTH));
    EXPECT_EQ(state(OBJID_HSCROLL, 2), 0u);
    ShowScrollBar(h, SB_HORZ, FALSE);
    EXPECT_EQ(state(OBJID_HSCROLL, 0), STATE_SYSTEM_INVISIBLE);
    EXPECT_FALSE(EnableScrollBar(h, SB_CTL, ESB_DISABLE_BOTH));
    SCROLLBARINFO info{};
    EXPECT_FALSE(GetScrollBarInfo(h, 0, &info));
    EXPECT_FALSE(GetScrollBarInfo(h, OBJID_HSCROLL, nullptr));
    DestroyWindow(h);
}
