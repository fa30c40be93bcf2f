// The screen as seen: copies from the screen DC show the wallpaper with the
// shown top-level windows over it in z-order; drawing on the screen DC draws
// on the wallpaper; PaintDesktop, the desktop window and WindowFromPoint.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr int kW = 200, kH = 150;
constexpr COLORREF kPaper = RGB(0, 128, 0), kLow = RGB(0, 0, 255), kHigh = RGB(255, 0, 0), kKid = RGB(255, 255, 0);

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Pixels of a 32-bit top-down DIB, as 0x00BBGGRR like COLORREF.
struct Dib {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = nullptr, old = nullptr;
    uint32_t *px = nullptr;
    int w, h;
    Dib(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *p = nullptr;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        px = static_cast<uint32_t *>(p);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
    }
    ~Dib() {
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const {
        const uint32_t v = px[static_cast<size_t>(y) * w + x];
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }
};

class ScreenSeen : public testing::Test {
protected:
    HWND low = nullptr, high = nullptr;
    void SetUp() override { Start(32); }
    void Start(int bits) {
        static const ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Plain;
            wc.lpszClassName = "ScreenSeenWindow";
            return RegisterClassA(&wc);
        }();
        ASSERT_NE(atom, 0);
        YxTestSetScreen(bits, kW, kH, nullptr, 0);
        HDC s = GetDC(nullptr);
        Fill(s, RECT{0, 0, kW, kH}, kPaper);
        ReleaseDC(nullptr, s);
        // high is made later: above low
        low = Popup(RECT{20, 20, 100, 80}, kLow);
        high = Popup(RECT{60, 50, 140, 120}, kHigh);
    }
    void TearDown() override {
        for (HWND h : {low, high})
            if (IsWindow(h)) DestroyWindow(h);
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
    }
    static HWND Popup(const RECT &r, COLORREF c, DWORD style = WS_POPUP | WS_VISIBLE) {
        HWND h = CreateWindowExA(0, "ScreenSeenWindow", "Seen", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        HDC dc = GetDC(h);
        RECT c0{};
        GetClientRect(h, &c0);
        Fill(dc, c0, c);
        ReleaseDC(h, dc);
        return h;
    }
    static Dib Copy() {
        Dib d(kW, kH);
        HDC s = GetDC(nullptr);
        EXPECT_TRUE(BitBlt(d.dc, 0, 0, kW, kH, s, 0, 0, SRCCOPY));
        ReleaseDC(nullptr, s);
        return d;
    }
};

struct Probe {
    int x, y;
    COLORREF seen;
};

TEST_F(ScreenSeen, CopiesShowTheWindowsInZOrderOverTheWallpaper) {
    const Probe probes[] = {{5, 5, kPaper},   {30, 30, kLow},   {70, 60, kHigh}, // high over low where they meet
                            {130, 110, kHigh}, {150, 30, kPaper}, {99, 79, kHigh}, {59, 49, kLow}};
    {
        Dib d = Copy();
        for (const Probe &p : probes) EXPECT_EQ(d.At(p.x, p.y), p.seen) << p.x << "," << p.y;
        HDC s = GetDC(nullptr);
        for (const Probe &p : probes) EXPECT_EQ(GetPixel(s, p.x, p.y), p.seen) << p.x << "," << p.y;
        ReleaseDC(nullptr, s);
    }
    // drawing on the screen DC draws on the wallpaper: hidden behind the windows
    HDC s = GetDC(nullptr);
    Fill(s, RECT{0, 0, kW, kH}, RGB(9, 9, 9));
    ReleaseDC(nullptr, s);
    {
        Dib d = Copy();
        EXPECT_EQ(d.At(5, 5), RGB(9, 9, 9));
        EXPECT_EQ(d.At(30, 30), kLow);
        // PaintDesktop: the wallpaper alone, at screen places for a window's DC
        Dib paper(kW, kH);
        EXPECT_TRUE(PaintDesktop(paper.dc));
        EXPECT_EQ(paper.At(70, 60), RGB(9, 9, 9));
    }
    // a transparent window over everything (as zoom windows are) shows what lies below
    HWND glass = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, "ScreenSeenWindow", "", WS_POPUP | WS_VISIBLE, 0,
                                 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Copy().At(70, 60), kHigh);
    EXPECT_EQ(WindowFromPoint(POINT{70, 60}), glass);
    DestroyWindow(glass);
    // raised, low covers high; hidden, it shows nothing
    SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Copy().At(70, 60), kLow);
    ShowWindow(low, SW_HIDE);
    EXPECT_EQ(Copy().At(70, 60), kHigh);
    EXPECT_EQ(Copy().At(30, 30), RGB(9, 9, 9));
    // a stretched copy and a batch of copies read the same picture
    Dib half(kW / 2, kH / 2);
    s = GetDC(nullptr);
    EXPECT_TRUE(StretchBlt(half.dc, 0, 0, kW / 2, kH / 2, s, 0, 0, kW, kH, SRCCOPY));
    EXPECT_EQ(half.At(50, 45), kHigh);
    Dib many(kW, kH);
    const YxBltCopy copies[] = {{0, 0, 100, 150, 0, 0}, {100, 0, 100, 150, 100, 0}};
    EXPECT_TRUE(YxBitBltMany(many.dc, s, copies, 2, SRCCOPY));
    EXPECT_EQ(many.At(130, 110), kHigh);
    EXPECT_EQ(many.At(5, 5), RGB(9, 9, 9));
    ReleaseDC(nullptr, s);
}

// Screens of other depths store the windows through their own format.
TEST_F(ScreenSeen, OtherDepths) {
    for (int bits : {24, 16, 8}) {
        TearDown();
        Start(bits);
        // the windows' surfaces are of the screen's depth: their colours as they hold them
        auto own = [](HWND h) {
            HDC dc = GetDC(h);
            const COLORREF c = GetPixel(dc, 1, 1);
            ReleaseDC(h, dc);
            return c;
        };
        Dib d = Copy();
        EXPECT_EQ(d.At(5, 5), kPaper) << bits;
        EXPECT_EQ(d.At(30, 30), own(low)) << bits;
        EXPECT_EQ(d.At(70, 60), own(high)) << bits;
        EXPECT_NE(own(low), own(high));
    }
}

TEST_F(ScreenSeen, ChildrenAndFramesShow) {
    HWND framed = Popup(RECT{100, 10, 190, 90}, kLow, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    RECT c{};
    GetClientRect(framed, &c);
    HWND kid = CreateWindowExA(0, "ScreenSeenWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, framed, nullptr,
                               nullptr, nullptr);
    HDC dc = GetDC(kid);
    Fill(dc, RECT{0, 0, 20, 20}, kKid);
    ReleaseDC(kid, dc);
    POINT o{0, 0};
    ClientToScreen(framed, &o);
    ASSERT_GT(o.y, 10); // a caption above the client
    Dib d = Copy();
    EXPECT_EQ(d.At(o.x + 15, o.y + 15), kKid);
    EXPECT_EQ(d.At(o.x + 5, o.y + 5), kLow);
    // the frame is drawn, not left as wallpaper
    EXPECT_EQ(d.At(100, 10), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_NE(d.At(120, 12), kPaper);
    DestroyWindow(framed);
}

TEST_F(ScreenSeen, WindowFromPointAndTheDesktop) {
    HWND kid = CreateWindowExA(0, "ScreenSeenWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, high, nullptr,
                               nullptr, nullptr);
    HWND off = CreateWindowExA(0, "ScreenSeenWindow", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 40, 40, 20, 20, high,
                               nullptr, nullptr, nullptr);
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    const struct {
        POINT pt;
        HWND want;
    } cases[] = {{{30, 30}, low},  {{65, 55}, high},  {{75, 65}, kid},  {{105, 95}, high}, // disabled: its parent
                 {{5, 5}, desktop}, {{-5, 5}, desktop}, {{100, 80}, high}, {{139, 119}, high}};
    for (const auto &c : cases) EXPECT_EQ(WindowFromPoint(c.pt), c.want) << c.pt.x << "," << c.pt.y;
    ShowWindow(high, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{75, 65}), low);

    // the desktop: hidden, of the screen's size, its DCs the screen's
    RECT r{};
    ASSERT_TRUE(GetWindowRect(desktop, &r));
    EXPECT_EQ(r.right - r.left, kW);
    EXPECT_EQ(r.bottom - r.top, kH);
    EXPECT_FALSE(IsWindowVisible(desktop));
    const std::pair<HDC, HWND> dcs[] = {{GetWindowDC(desktop), desktop}, {GetDC(desktop), desktop}, {GetWindowDC(nullptr), nullptr}};
    for (const auto &[s, owner] : dcs) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(GetDeviceCaps(s, HORZRES), kW);
        Dib d(kW, kH);
        EXPECT_TRUE(BitBlt(d.dc, 0, 0, kW, kH, s, 0, 0, SRCCOPY));
        EXPECT_EQ(d.At(30, 30), kLow);
        EXPECT_EQ(ReleaseDC(owner, s), 1);
    }
    // a window without a frame has a window DC; the frames of others have no surface
    HDC wdc = GetWindowDC(low);
    ASSERT_NE(wdc, nullptr);
    EXPECT_EQ(GetPixel(wdc, 1, 1), kLow);
    ReleaseDC(low, wdc);
    HWND framed = Popup(RECT{0, 0, 90, 90}, kLow, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(GetWindowDC(framed), nullptr);
    DestroyWindow(framed);
    DestroyWindow(kid);
    DestroyWindow(off);
}

} // namespace
