// The pan window on headless windows: its size, the thumbnail against a
// plain Y_PaintDC, the outline where the integer formulas put it, scripted
// drags and their reports, and the refusals.
#include "display_testkit.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Event {
    HWND pan;
    uint32_t ev;
    bool hasRect;
    RECT rc;
};
std::vector<Event> g_events;

LRESULT Record(HWND hPan, HWND hView, uint32_t uEvent, RECT *pRect, void *pUser) {
    g_events.push_back({hPan, uEvent, pRect != nullptr, pRect ? *pRect : RECT{}});
    EXPECT_EQ(pUser, reinterpret_cast<void *>(0x1234567890ull)) << "user data is pointer-sized";
    return uEvent == PANWIN_POSITION ? 42 : 0;
}

HWND LastPan() {
    for (auto it = g_events.rbegin(); it != g_events.rend(); ++it)
        if (it->ev == PANWIN_CREATED) return it->pan;
    return nullptr;
}

int CountEvents(uint32_t ev) {
    int n = 0;
    for (const Event &e : g_events) n += e.ev == ev;
    return n;
}

void ExpectRect(const RECT &r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

LRESULT ViewProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

WNDPROC g_panProc = nullptr;
int g_erases = 0;
LRESULT CountErase(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) ++g_erases;
    return CallWindowProcA(g_panProc, h, m, w, l);
}

constexpr COLORREF kOutline = RGB(0, 255, 0);
void *const kUser = reinterpret_cast<void *>(0x1234567890ull);

class PanWindow : public ::testing::Test {
protected:
    HWND view = nullptr;
    dtest::Bmp bmp{400, 300, 24};
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_events.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ViewProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x70000));
        wc.lpszClassName = "YxPanView";
        RegisterClassA(&wc);
        // a 100 x 80 client area
        view = CreateWindowExA(0, "YxPanView", "view", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ASSERT_NE(view, nullptr);
        // gray levels only, so that the green outline stands apart
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const int g = (x * 7 + y * 3) % 200 + 20;
                Y_PutPixelColor(&bmp.b, y, x, RGB(g, g, g));
            }
    }
    void TearDown() override {
        DestroyWindow(view);
        UnregisterClassA("YxPanView", reinterpret_cast<HINSTANCE>(uintptr_t(0x70000)));
        YxTestResetInput();
    }
    HWND Create(int w, int h, const char *caption = "Pan test", int sysMenu = 1) {
        if (Y_CreatePanWindow(view, &bmp.b, 0, 10, 20, w, h, caption, nullptr, nullptr, sysMenu, Record, kUser) !=
            YX_OK)
            return nullptr;
        return LastPan();
    }
    static SIZE Client(HWND h) {
        RECT c;
        GetClientRect(h, &c);
        return SIZE{c.right, c.bottom};
    }
    // Bounds of the outline's pixels on the client surface.
    static RECT OutlineBounds(HWND h) {
        const SIZE s = Client(h);
        std::vector<BYTE> px(size_t(s.cx) * s.cy * 3);
        EXPECT_TRUE(YxTestReadWindow(h, 0, 0, s.cx, s.cy, px.data()));
        RECT b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < s.cy; ++y)
            for (int x = 0; x < s.cx; ++x) {
                const BYTE *p = &px[(size_t(y) * s.cx + x) * 3];
                if (p[0] == 0 && p[1] == 255 && p[2] == 0) {
                    b.left = std::min<LONG>(b.left, x), b.top = std::min<LONG>(b.top, y);
                    b.right = std::max<LONG>(b.right, x + 1), b.bottom = std::max<LONG>(b.bottom, y + 1);
                }
            }
        return b;
    }
};

// The view rectangle by the integer formulas, clipped to the client as drawn.
RECT Expected(RECT painted, int Dw, int Dh, int Wt, RECT client) {
    const int64_t Pw = painted.right - painted.left;
    const int64_t xl = (client.left - painted.left) * int64_t(Dw) / Pw;
    const int64_t yt = (client.top - painted.top) * int64_t(Dw) / Pw;
    const int64_t xr = std::min<int64_t>((client.right - painted.left) * int64_t(Dw) / Pw, Dw);
    const int64_t yb = std::min<int64_t>((client.bottom - painted.top) * int64_t(Dw) / Pw, Dh);
    RECT v{LONG((xl * Wt + Dw - 1) / Dw), LONG((yt * Wt + Dw - 1) / Dw), LONG(xr * Wt / Dw), LONG(yb * Wt / Dw)};
    if (v.top == v.bottom) v.top ? --v.top : ++v.bottom;
    if (v.left == v.right) v.left ? --v.left : ++v.right;
    return v;
}

TEST_F(PanWindow, ClientSizeIsTheAspectFitOfTheAskedSize) {
    struct Case {
        int w, h, vp;
        SIZE want;
    } cases[] = {
        {200, 200, BOTTOM_LEFT, {200, 150}}, // the Part's example
        {400, 100, BOTTOM_LEFT, {133, 100}},
        {50, 10, BOTTOM_LEFT, {36, 27}},     // raised to the minimum 112 x 27 first
        {200, 200, RIGHT_TOP, {150, 200}},   // turned: shown 300 wide, 400 high
    };
    for (const Case &c : cases) {
        bmp.b.nViewPerspective = c.vp;
        HWND h = Create(c.w, c.h);
        ASSERT_NE(h, nullptr);
        const SIZE s = Client(h);
        EXPECT_EQ(s.cx, c.want.cx) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.want.cy) << c.w << "x" << c.h;
        EXPECT_FALSE(IsWindowVisible(h)) << "hidden until the first update";
        EXPECT_EQ(GetWindow(h, GW_OWNER), view);
        EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU), LONG_PTR(WS_CAPTION | WS_SYSMENU));
        EXPECT_EQ(Y_DestroyPanWindow(h), YX_OK);
    }
    bmp.b.nViewPerspective = BOTTOM_LEFT;
    HWND h = Create(200, 200, "No menu", 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE) & WS_SYSMENU, 0);
    Y_DestroyPanWindow(h);
}

TEST_F(PanWindow, LongCaptionAndSharedClass) {
    const std::string longCaption(300, 'c');
    HWND a = Create(200, 200, longCaption.c_str());
    ASSERT_NE(a, nullptr);
    char buf[400];
    EXPECT_EQ(GetClassNameA(a, buf, sizeof buf), 259);
    EXPECT_EQ(GetWindowTextA(a, buf, sizeof buf), 259);
    // a second window of the same caption shares the class and outlives the first
    HWND b = Create(200, 200, longCaption.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Y_DestroyPanWindow(a), YX_OK);
    const RECT all{0, 0, 400, 300};
    EXPECT_EQ(Y_UpdatePanWindow(b, &bmp.b, 0, kOutline, "again", &all), YX_OK);
    YxTestPump();
    EXPECT_TRUE(IsWindowVisible(b));
    EXPECT_EQ(Y_DestroyPanWindow(b), YX_OK);
    // the class went with the last window: it can be made again
    HWND c = Create(200, 200, longCaption.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Y_DestroyPanWindow(c), YX_OK);
}

TEST_F(PanWindow, ThumbnailAndOutline) {
    HWND h = Create(200, 200);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CountEvents(PANWIN_CREATED), 1);
    const RECT client{0, 0, 100, 80};
    struct Case {
        RECT painted;
    } cases[] = {
        {{0, 0, 400, 300}},      // 1:1, top-left corner shown
        {{-150, -90, 250, 210}}, // scrolled
        {{-300, -220, 100, 80}}, // bottom-right corner
        {{0, 0, 100, 75}},       // the whole bitmap fits: covers the thumbnail
        {{10, 5, 90, 65}},       // smaller than the view, placed inside
        {{-1000, -700, 1000, 800}}, // zoomed in 5x
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &c.painted), YX_OK);
        YxTestPump();
        RECT v = Expected(c.painted, 400, 300, 200, client);
        // drawn where it lies inside the 200 x 150 client area
        const RECT want{std::max<LONG>(v.left, 0), std::max<LONG>(v.top, 0), std::min<LONG>(v.right, 200),
                        std::min<LONG>(v.bottom, 150)};
        const RECT got = OutlineBounds(h);
        EXPECT_EQ(got.left, want.left) << c.painted.left;
        EXPECT_EQ(got.top, want.top) << c.painted.left;
        EXPECT_EQ(got.right, want.right) << c.painted.left;
        EXPECT_EQ(got.bottom, want.bottom) << c.painted.left;
    }
    EXPECT_GE(CountEvents(PANWIN_PAINTED), 1);

    // the thumbnail is a plain paint of the whole bitmap into 200 x 150
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP surf = CreateCompatibleBitmap(screen, 200, 150);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
    const RECT t{0, 0, 200, 150};
    ASSERT_EQ(Y_PaintDC(mem, &bmp.b, nullptr, nullptr, &t, nullptr, SRCCOPY), YX_OK);
    std::vector<BYTE> want(200 * 150 * 3), got(200 * 150 * 3);
    ASSERT_TRUE(YxTestReadDc(mem, 0, 0, 200, 150, want.data()));
    ASSERT_TRUE(YxTestReadWindow(h, 0, 0, 200, 150, got.data()));
    const RECT v = OutlineBounds(h);
    int differ = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool onOutline = (x == v.left || x == v.right - 1) && y >= v.top && y < v.bottom;
            const bool onRow = (y == v.top || y == v.bottom - 1) && x >= v.left && x < v.right;
            if (onOutline || onRow) continue;
            const size_t i = (size_t(y) * 200 + x) * 3;
            differ += want[i] != got[i] || want[i + 1] != got[i + 1] || want[i + 2] != got[i + 2];
        }
    EXPECT_EQ(differ, 0);
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(Y_DestroyPanWindow(h), YX_OK);
    EXPECT_EQ(CountEvents(PANWIN_DESTROYED), 1);
}

TEST_F(PanWindow, DragsReportBitmapRectanglesAndStopAtTheEdge) {
    HWND h = Create(200, 200);
    const RECT painted{-100, -60, 300, 240}; // view (50, 30)-(100, 70) in the thumbnail
    ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &painted), YX_OK);
    YxTestPump();
    g_events.clear();
    struct Step {
        UINT msg;
        int x, y;
        RECT want; // reported, in bitmap coordinates (thumbnail x 2 here)
    } steps[] = {
        {WM_LBUTTONDOWN, 100, 75, {150, 110, 250, 190}}, // centred on the pointer
        {WM_MOUSEMOVE, 10, 5, {0, 0, 100, 80}},          // stops at the top-left
        {WM_MOUSEMOVE, 500, 400, {300, 220, 400, 300}},  // clamped, stops at the bottom-right
        {WM_MOUSEMOVE, -20, 140, {0, 220, 100, 300}},
        {WM_MOUSEMOVE, 61, 31, {72, 22, 172, 102}},
    };
    for (const Step &s : steps) {
        const int before = CountEvents(PANWIN_MOVED);
        YxTestMouse(h, s.msg, s.x, s.y, MK_LBUTTON);
        ASSERT_EQ(CountEvents(PANWIN_MOVED), before + 1) << "each move reports";
        const Event &e = g_events.back();
        EXPECT_EQ(e.ev, uint32_t(PANWIN_MOVED));
        ASSERT_TRUE(e.hasRect);
        EXPECT_EQ(e.rc.left, s.want.left) << s.x << "," << s.y;
        EXPECT_EQ(e.rc.top, s.want.top) << s.x << "," << s.y;
        EXPECT_EQ(e.rc.right, s.want.right) << s.x << "," << s.y;
        EXPECT_EQ(e.rc.bottom, s.want.bottom) << s.x << "," << s.y;
        EXPECT_EQ(GetCapture(), h);
    }
    // the outline followed at once (the window was updated during the drag)
    const RECT got = OutlineBounds(h);
    EXPECT_EQ(got.left, 36);
    EXPECT_EQ(got.top, 11);
    EXPECT_EQ(got.right, 86);
    EXPECT_EQ(got.bottom, 51);
    YxTestMouse(h, WM_LBUTTONUP, 61, 31, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    const int n = CountEvents(PANWIN_MOVED);
    YxTestMouse(h, WM_MOUSEMOVE, 80, 80, 0);
    EXPECT_EQ(CountEvents(PANWIN_MOVED), n) << "no report once the button is up";
    Y_DestroyPanWindow(h);
}

TEST_F(PanWindow, MessagesCursorAndMove) {
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_EQ(Y_CreatePanWindow(view, &bmp.b, 0, 10, 20, 200, 200, "Pan", nullptr, hand, 1, Record, kUser), YX_OK);
    HWND h = LastPan();
    const RECT all{0, 0, 400, 300};
    Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &all);
    YxTestMouse(h, WM_MOUSEMOVE, 5, 5, 0);
    EXPECT_EQ(GetCursor(), hand);
    YxTestMouse(h, WM_MOUSEMOVE, 5, -5, 0); // over the caption
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)), TRUE);
    // WM_MOVE: the callback's answer is the message's
    EXPECT_TRUE(SetWindowPos(h, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(CountEvents(PANWIN_POSITION), 1);
    EXPECT_EQ(SendMessageA(h, WM_MOVE, 0, 0), 42);
    // closing through the system menu frees it too (the class stays)
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CountEvents(PANWIN_DESTROYED), 1);
}

TEST_F(PanWindow, RedrawFlagAndNewImages) {
    HWND h = Create(200, 200);
    const RECT all{0, 0, 400, 300};
    ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &all), YX_OK);
    YxTestPump();
    g_panProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountErase)));
    g_erases = 0;
    // same bitmap: only the old outline is redrawn, without erasing
    const RECT part{-100, -60, 300, 240};
    ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &part), YX_OK);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    ExpectRect(u, 0, 0, 50, 40);
    YxTestPump();
    ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "Pan", &all), YX_OK);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    ExpectRect(u, 50, 30, 100, 70);
    YxTestPump();
    EXPECT_EQ(g_erases, 0);
    // bit 0x10000000: everything, still without erasing
    ASSERT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0x10000000u, kOutline, "Pan", &all), YX_OK);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    ExpectRect(u, 0, 0, 200, 150);
    YxTestPump();
    EXPECT_EQ(g_erases, 0);
    // a bitmap of another shape resizes the window and erases
    dtest::Bmp tall(100, 200, 24);
    Y_FillBitmap(&tall.b, RGB(50, 50, 50));
    ASSERT_EQ(Y_UpdatePanWindow(h, &tall.b, 0, kOutline, "Pan", &all), YX_OK);
    const SIZE s = Client(h);
    EXPECT_EQ(s.cx, 75);
    EXPECT_EQ(s.cy, 150);
    YxTestPump();
    EXPECT_EQ(g_erases, 1);
    BYTE px[3];
    ASSERT_TRUE(YxTestReadWindow(h, 74, 149, 1, 1, px));
    EXPECT_EQ(px[0], 50) << "the new thumbnail";
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_panProc));
    Y_DestroyPanWindow(h);
}

// A script's size at the limit: the framed size clamps instead of wrapping
// to a negative one.
TEST_F(PanWindow, SizesAtTheLimitClamp) {
    ASSERT_EQ(Y_CreatePanWindow(view, &bmp.b, 0, 0, 0, INT32_MAX, INT32_MAX, "Pan", nullptr, nullptr, 1, Record, kUser),
              YX_OK);
    HWND h = LastPan();
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_GT(r.right - r.left, 0);
    EXPECT_GT(r.bottom - r.top, 0);
    Y_DestroyPanWindow(h);
}

TEST_F(PanWindow, Refusals) {
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 10, 10, 24);
    EXPECT_EQ(Y_CreatePanWindow(nullptr, &bmp.b, 0, 0, 0, 100, 100, "P", nullptr, nullptr, 1, Record, kUser),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CreatePanWindow(view, &bmp.b, 0, 0, 0, 100, 100, "", nullptr, nullptr, 1, Record, kUser),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CreatePanWindow(view, &bmp.b, 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, 1, Record, kUser),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CreatePanWindow(view, nullptr, 0, 0, 0, 100, 100, "P", nullptr, nullptr, 1, Record, kUser),
              YX_ERR_BITMAP);
    EXPECT_EQ(Y_CreatePanWindow(view, &none, 0, 0, 0, 100, 100, "P", nullptr, nullptr, 1, Record, kUser),
              YX_ERR_BITMAP);
    EXPECT_TRUE(g_events.empty());

    HWND h = Create(200, 200);
    const RECT all{0, 0, 400, 300}, flat{0, 0, 400, 0};
    EXPECT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "P", nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "P", &flat), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_UpdatePanWindow(view, &bmp.b, 0, kOutline, "P", &all), YX_ERR_PARAMETER) << "not a pan window";
    EXPECT_EQ(Y_DestroyPanWindow(view), YX_ERR_PARAMETER);
    EXPECT_TRUE(IsWindow(view));
    // a minimised view window: the new state is kept, nothing else happens
    ShowWindow(view, SW_MINIMIZE);
    EXPECT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "P", &all), YX_ERR_PARAMETER);
    EXPECT_FALSE(IsWindowVisible(h));
    ShowWindow(view, SW_RESTORE);
    // no image: the pan window goes
    EXPECT_EQ(Y_UpdatePanWindow(h, &none, 0, kOutline, "P", &all), YX_ERR_BITMAP);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CountEvents(PANWIN_DESTROYED), 1);
    EXPECT_EQ(Y_UpdatePanWindow(h, &bmp.b, 0, kOutline, "P", &all), YX_ERR_PARAMETER);
}

} // namespace
