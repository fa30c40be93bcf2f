// Calls that cannot get their memory answer their own failure with
// ERROR_NOT_ENOUGH_MEMORY; no C++ exception reaches a C caller.
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

namespace {

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x70000)); }

struct Seen {
    UINT throwAt = 0; // the creation message whose handling runs out of memory
    std::vector<UINT> msgs;
    HWND hwnd = nullptr;
} g_seen;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_seen.msgs.push_back(m);
    g_seen.hwnd = h;
    if (m == g_seen.throwAt) throw std::bad_alloc();
    return DefWindowProcA(h, m, w, l);
}

class NoMemory : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = Instance();
        wc.lpszClassName = "NoMemoryTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        // every window of the class is gone, and counted as gone
        EXPECT_TRUE(UnregisterClassA("NoMemoryTest", Instance())) << GetLastError();
    }
    static HWND Make(int width, int height) {
        return CreateWindowExA(0, "NoMemoryTest", "w", WS_POPUP, 0, 0, width, height, nullptr, nullptr, Instance(),
                               nullptr);
    }
};

// A window whose creation runs out of memory is not made, and does not stay.
TEST_F(NoMemory, CreationThatRunsOutFailsAndLeavesNoWindow) {
    for (UINT at : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        SCOPED_TRACE(at);
        g_seen = Seen{};
        g_seen.throwAt = at;
        SetLastError(0);
        EXPECT_EQ(Make(32, 32), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        ASSERT_NE(g_seen.hwnd, nullptr);
        EXPECT_FALSE(IsWindow(g_seen.hwnd));
        EXPECT_EQ(g_seen.msgs.back(), UINT(WM_NCDESTROY));
    }
}

// Client surfaces larger than a bitmap may be (2 GB) cannot be had: the
// calls that need one fail, and the window goes on at a size that fits.
TEST_F(NoMemory, WindowTooLargeForItsSurface) {
    struct Case {
        int width, height;
    } cases[] = {
        {1 << 30, 1},       // a row beyond 32 bits of bytes
        {1 << 20, 1 << 20}, // far beyond any memory
        {40000, 40000},     // just beyond the limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        HWND h = Make(c.width, c.height);
        ASSERT_NE(h, nullptr);
        SetLastError(0);
        EXPECT_EQ(GetDC(h), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        PAINTSTRUCT ps;
        SetLastError(0);
        EXPECT_EQ(BeginPaint(h, &ps), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));

        // brought to a size that fits, it paints
        ASSERT_TRUE(MoveWindow(h, 0, 0, 40, 30, FALSE));
        HDC dc = GetDC(h);
        ASSERT_NE(dc, nullptr);
        EXPECT_NE(SetPixel(dc, 39, 29, RGB(255, 0, 0)), COLORREF(-1));
        ReleaseDC(h, dc);

        // its surface cannot grow that far again: the call says so, and
        // the surface it has stays usable
        SetLastError(0);
        EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOMOVE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        dc = GetDC(h);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetPixel(dc, 39, 29), RGB(255, 0, 0));
        ReleaseDC(h, dc);
        EXPECT_TRUE(DestroyWindow(h));
    }
}

// A menu bar changes the client size; a surface that cannot follow fails
// the call instead of throwing through it.
TEST_F(NoMemory, MenuBarOnAWindowTooLargeForItsSurface) {
    HWND h = Make(40, 30);
    ASSERT_NE(h, nullptr);
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    ReleaseDC(h, dc);
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1 << 20, 1 << 20, SWP_NOZORDER | SWP_NOMOVE));
    HMENU bar = CreateMenu();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(AppendMenuA(bar, MF_STRING, 1, "File"));
    SetLastError(0);
    EXPECT_FALSE(SetMenu(h, bar));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_TRUE(DestroyMenu(bar));
}

// A scroll bar shown or hidden changes the client size too: on a window
// whose size its surface could not follow, the call fails, the bar stays as
// it was, and the surface goes on.
TEST_F(NoMemory, ScrollBarsOnAWindowTooLargeForItsSurface) {
    HWND h = Make(40, 30);
    ASSERT_NE(h, nullptr);
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    ReleaseDC(h, dc);
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1 << 20, 1 << 20, SWP_NOZORDER | SWP_NOMOVE));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1000, 10, 5, 0};
    SetLastError(0);
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(0);
    EXPECT_FALSE(SetScrollRange(h, SB_HORZ, 0, 100, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(0);
    EXPECT_FALSE(ShowScrollBar(h, SB_BOTH, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(SetPixel(dc, 39, 29, RGB(0, 0, 255)), COLORREF(-1));
    ReleaseDC(h, dc);
    EXPECT_TRUE(DestroyWindow(h));
}

// Scroll ranges and pages at the int limits keep their sums in range.
TEST(ScrollLimits, RangesAndPagesAtTheIntLimits) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = Instance();
    wc.lpszClassName = "ScrollLimitsTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowExA(0, "ScrollLimitsTest", "w", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, Instance(), nullptr);
    ASSERT_NE(h, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, INT_MIN, INT_MAX, 0xFFFFFFFFu, INT_MAX, 0};
    // the last position is the maximum less the page, plus one
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), INT_MIN + 1);
    si = SCROLLINFO{sizeof si, SIF_PAGE, 0, 0, 0x80000000u, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, INT_MAX, TRUE), INT_MIN + 1);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_TRUE(UnregisterClassA("ScrollLimitsTest", Instance()));
}

INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A control of the template that cannot be made takes its dialog with it,
// and the reason is the control's; a modal owner gets its input back.
TEST_F(NoMemory, DialogWhoseControlRunsOut) {
    YxDialogItem items[] = {
        {WS_VISIBLE, 0, 4, 4, 40, 12, 100, "STATIC", "ok", nullptr},
        {WS_VISIBLE, 0, 4, 20, 40, 12, 101, "NoMemoryTest", "runs out", nullptr},
    };
    YxDialogTemplate t{};
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 50;
    t.pszTitle = "d";
    t.nItems = 2;
    t.pItems = items;
    HWND owner = Make(200, 100);
    ASSERT_NE(owner, nullptr);
    g_seen.throwAt = WM_CREATE;

    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamA(Instance(), &t, owner, DialogProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(0);
    EXPECT_EQ(DialogBoxIndirectParamA(Instance(), &t, owner, DialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(IsWindowEnabled(owner));
    // nothing of either dialog is left beside the owner
    int windows = 0;
    EnumChildWindows(owner, [](HWND, LPARAM n) -> BOOL { return ++*reinterpret_cast<int *>(n), TRUE; },
                     reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(DestroyWindow(owner));
}

} // namespace
