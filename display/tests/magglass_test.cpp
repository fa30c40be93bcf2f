// The magnifying glass on a headless window: the glass against the source
// rectangle painted into the magnified one by hand (clipped by the ellipse
// region for round glasses), crosshairs, masks and regions, the extended
// mode's questions and answers, and what stop puts back.
#include "display_testkit.h"

#include <vector>

namespace {

// The application: paints its bitmap into the destination rectangle.
struct App {
    // Borrowed from the fixture, not owned. While it is null a paint still runs but draws nothing.
    struct_YORL_Bitmap *bmp = nullptr;
    RECT dst{};
    int paints = 0;
} g_app;

// Paints through the update rectangle, so only the invalid part of the window is redrawn.
// BeginPaint and EndPaint are called even without a bitmap, because otherwise the window would
// stay invalid and WM_PAINT would keep coming.
LRESULT AppProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (g_app.bmp) Y_PaintDC(dc, g_app.bmp, nullptr, nullptr, &g_app.dst, &ps.rcPaint, SRCCOPY);
        ++g_app.paints;
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

struct Ask {
    // First and last are the corner blocks of a rectangle, each numbered as block row * blocks
    // across + block column; bytes is the length of the bit array.
    int first, last, bytes;
    std::vector<uint8_t> bits;
};
std::vector<Ask> g_asks;
// Copies the bits, so the test can look at them after the callback has returned. The user pointer
// must arrive exactly as it was given at the start of the extended mode.
void Asked(HWND, int first, int last, const uint8_t *bits, int bytes, void *user) {
    g_asks.push_back({first, last, bytes, std::vector<uint8_t>(bits, bits + bytes)});
    EXPECT_EQ(user, reinterpret_cast<void *>(&g_asks));
}

using Pixels = std::vector<BYTE>;

// Gives each test a visible window whose application shows a 64 x 48 bitmap at twice its size.
// Tests start a glass, drive it with mouse messages and read the window back. The glass must be
// stopped before another is started on the same window.
class MagGlass : public ::testing::Test {
protected:
    HWND wnd = nullptr;
    dtest::Bmp bmp{64, 48, 24};
    const RECT dst{10, 10, 138, 106}; // the bitmap at twice its size
    void SetUp() override {
        // A 24-bit screen keeps colours exact when pixels are read back, and the input reset
        // clears capture and cursor state a previous test may have left.
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_asks.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = AppProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x71000));
        wc.lpszClassName = "YxMagApp";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        // Style bit 0x8 is set so that the start and stop test can see it taken away while a glass
        // is attached and put back afterwards.
        wnd = CreateWindowExA(0, "YxMagApp", "app", WS_POPUP | WS_VISIBLE | 0x8, 0, 0, 200, 150, nullptr, nullptr,
                              wc.hInstance, nullptr);
        ASSERT_NE(wnd, nullptr);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) Y_PutPixelColor(&bmp.b, y, x, RGB(x * 4, y * 5, (x + y) % 2 ? 200 : 30));
        g_app.bmp = &bmp.b;
        g_app.dst = dst;
        // The bitmap and rectangle have to be in place before the pending paint is delivered, or
        // the first picture read would be bare background.
        YxTestPump();
    }
    void TearDown() override {
        // Cleared before the window goes, so that no late paint reaches for the bitmap. The class
        // can be unregistered only after its window is destroyed, with the same instance value it
        // was registered with.
        g_app.bmp = nullptr;
        DestroyWindow(wnd);
        UnregisterClassA("YxMagApp", reinterpret_cast<HINSTANCE>(uintptr_t(0x71000)));
        YxTestResetInput();
    }
    // Reads a client rectangle as three bytes per pixel, red first, row after row with no padding,
    // so pixel (x, y) starts at (y * width + x) * 3.
    Pixels Read(const RECT &r) {
        Pixels p(size_t(r.right - r.left) * (r.bottom - r.top) * 3);
        EXPECT_TRUE(YxTestReadWindow(wnd, r.left, r.top, r.right - r.left, r.bottom - r.top, p.data()));
        return p;
    }
    // The second route: the source rectangle by the formulas painted into
    // the magnified one on a memory DC of the glass size.
    Pixels Expected(int x, int y, int w, int h, int zoom, COLORREF back, bool centre, bool rgn = false) {
        const float scale = float(dst.right - dst.left) / 64.0f;
        RECT src;
        // The cast cuts toward zero. At x = 70 with a width of 40 this is (70 - 10 - 20) / 2 = 20;
        // at x = 20 with a width of 30 it is -2.5, cut to -2, and columns left of the bitmap stay
        // background.
        src.left = LONG((x - dst.left - w / 2) / scale);
        src.top = LONG((y - dst.top - h / 2) / scale);
        src.right = src.left + LONG(w / scale);
        src.bottom = src.top + LONG(h / scale);
        // Whole hundreds only: 150 gives 1 and 200 gives 2. At factor 1 a 40-pixel glass shows 20
        // source pixels at the window's own two pixels each.
        const int m = zoom / 100;
        RECT mag{x - m * (w / 2), y - m * (h / 2), x + m * (w / 2), y + m * (h / 2)};
        const int sw = src.right - src.left, sh = src.bottom - src.top;
        // Half the size of one magnified source pixel. With 80 pixels over 20 columns a source
        // pixel is 4 wide, so the half step is 2.
        const int hs = (mag.right - mag.left) / sw / 2, vs = (mag.bottom - mag.top) / sh / 2;
        // Moves the rectangle from window to glass coordinates, with half a step more depending on
        // the centre flag and on whether the source width is even. For (70, 50), 40 x 30 at 200
        // without centring, sw = 20 adds nothing and sh = 15 adds 2, so the shifts are -50 and
        // -37.
        const int dx = -(x - w / 2) - ((centre ? sw % 2 == 0 : sw % 2 != 0) ? hs : 0);
        const int dy = -(y - h / 2) - ((centre ? sh % 2 == 0 : sh % 2 != 0) ? vs : 0);
        mag.left += dx, mag.right += dx, mag.top += dy, mag.bottom += dy;
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP surf = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
        HBRUSH br = CreateSolidBrush(back);
        const RECT all{0, 0, w, h};
        // The background goes down first, so it remains wherever the paint below does not reach:
        // outside the bitmap or, on the region route, outside the region.
        FillRect(mem, &all, br);
        if (rgn)
            EXPECT_EQ(Y_PaintRgnDC(mem, &bmp.b, &src, nullptr, &mag, &all, SRCCOPY), YX_OK);
        else
            EXPECT_EQ(Y_PaintDC(mem, &bmp.b, &src, nullptr, &mag, &all, SRCCOPY), YX_OK);
        Pixels p(size_t(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(mem, 0, 0, w, h, p.data()));
        // The old bitmap is selected back first, because one that is still selected into a DC
        // cannot be deleted.
        SelectObject(mem, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
        DeleteObject(reinterpret_cast<HGDIOBJ>(br));
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return p;
    }
    // Starts a glass with fixed colours, yellow for the pen and blue for the background, so that
    // either is easy to tell from the picture. The defaults give a rectangular glass without
    // crosshair or mask, with the bitmap's region respected.
    int Start(int w, int h, int zoom, bool ellipse = false, int cross = 0, int centre = 0,
              const COLORREF *mask = nullptr, int nMask = 0, int ignoreRgn = 0) {
        return Y_StartMagGlass(wnd, &bmp.b, &dst, w, h, zoom, RGB(255, 255, 0), nullptr, RGB(0, 0, 255),
                               ellipse, 0, 0, 0, mask, nMask, cross, ignoreRgn, centre);
    }
};

TEST_F(MagGlass, GlassEqualsTheMagnifiedSourceRectangle) {
    struct Case {
        int zoom, w, h, centre, x, y;
    } cases[] = {
        {150, 40, 30, 0, 70, 50},  // same scale as the window
        {200, 40, 30, 0, 70, 50},  // twice as large
        {200, 41, 31, 1, 71, 53},  // odd sizes, centred grid
        {400, 30, 30, 1, 20, 20},  // near the edge: the rest is background
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Start(c.w, c.h, c.zoom, false, 0, c.centre), YX_OK);
        YxTestMouse(wnd, WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
        // The left edge is half the size to the left, rounded down: a width of 41 at x = 71 covers
        // columns 51 to 91.
        const RECT glass{c.x - c.w / 2, c.y - c.h / 2, c.x - c.w / 2 + c.w, c.y - c.h / 2 + c.h};
        EXPECT_EQ(Read(glass), Expected(c.x, c.y, c.w, c.h, c.zoom, RGB(0, 0, 255), c.centre)) << c.zoom;
        YxTestMouse(wnd, WM_LBUTTONUP, c.x, c.y, 0);
        // Needed before the next case, as a second start on the same window is refused.
        ASSERT_EQ(Y_StopMagGlass(wnd), YX_OK);
    }
}

TEST_F(MagGlass, RoundGlassIsClippedByTheEllipticRegion) {
    ASSERT_EQ(Start(40, 30, 200, true), YX_OK);
    // Taken with the glass started but not yet shown, so it holds just the application's picture.
    const Pixels before = Read(RECT{0, 0, 200, 150});
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    const RECT glass{50, 35, 90, 65};
    const Pixels got = Read(glass), want = Expected(70, 50, 40, 30, 200, RGB(0, 0, 255), false);
    HRGN ell = CreateEllipticRgn(50, 35, 90, 65);
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const size_t i = (size_t(y) * 40 + x) * 3;
            // Index into the picture of the whole window, which is 200 wide; i above indexes the
            // glass alone, which is 40 wide. Glass pixel (0, 0) is window pixel (50, 35).
            const size_t j = (size_t(35 + y) * 200 + 50 + x) * 3;
            if (PtInRegion(ell, 50 + x, 35 + y)) {
                ++inside;
                EXPECT_TRUE(got[i] == want[i] && got[i + 1] == want[i + 1] && got[i + 2] == want[i + 2]) << x << "," << y;
            } else {
                ++outside;
                EXPECT_TRUE(got[i] == before[j] && got[i + 1] == before[j + 1] && got[i + 2] == before[j + 2])
                    << "outside the ellipse the window is untouched " << x << "," << y;
            }
        }
    // Both counts must be above zero, or one branch of the loop would have passed without checking
    // anything.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ell));
    // moving and letting go: the application paints its picture back
    YxTestMouse(wnd, WM_MOUSEMOVE, 100, 80, MK_LBUTTON);
    YxTestMouse(wnd, WM_LBUTTONUP, 100, 80, 0);
    EXPECT_EQ(Read(RECT{0, 0, 200, 150}), before);
    Y_StopMagGlass(wnd);
}

TEST_F(MagGlass, CrosshairsOverTheGlass) {
    // mode 1 draws the pen's colour; mode 3 inverts what is there
    ASSERT_EQ(Start(41, 31, 200, false, 1), YX_OK);
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    // The glass at this place without its crosshair. It serves both modes, as they use the same
    // point, size and zoom.
    const Pixels plain = Expected(70, 50, 41, 31, 200, RGB(0, 0, 255), false);
    const Pixels one = Read(RECT{50, 35, 91, 66});
    for (int x = 0; x < 41; ++x) {
        // Row 15 and column 20 are the middle of a 41 x 31 glass, so the lines cross at the point
        // that was pressed.
        const size_t i = (size_t(15) * 41 + x) * 3;
        EXPECT_EQ(RGB(one[i], one[i + 1], one[i + 2]), RGB(255, 255, 0)) << x;
    }
    for (int y = 0; y < 31; ++y) {
        const size_t i = (size_t(y) * 41 + 20) * 3;
        EXPECT_EQ(RGB(one[i], one[i + 1], one[i + 2]), RGB(255, 255, 0)) << y;
        const size_t k = (size_t(y) * 41 + 5) * 3;
        // Column 5 lies away from the vertical line, and row 15 is left out because the horizontal
        // line runs through it there.
        if (y != 15) EXPECT_EQ(RGB(one[k], one[k + 1], one[k + 2]), RGB(plain[k], plain[k + 1], plain[k + 2]));
    }
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    Y_StopMagGlass(wnd);

    ASSERT_EQ(Start(41, 31, 200, false, 3), YX_OK);
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    const Pixels inv = Read(RECT{50, 35, 91, 66});
    auto at = [](const Pixels &p, int x, int y) {
        const size_t i = (size_t(y) * 41 + x) * 3;
        return RGB(p[i], p[i + 1], p[i + 2]);
    };
    // Inversion flips each of the 24 colour bits, so the expected value is the plain pixel XORed
    // with all ones. This can be checked without knowing what colour lies beneath.
    EXPECT_EQ(at(inv, 5, 15), at(plain, 5, 15) ^ 0xFFFFFF) << "the centre line";
    EXPECT_EQ(at(inv, 5, 14), at(plain, 5, 14) ^ 0xFFFFFF) << "a line beside it";
    EXPECT_EQ(at(inv, 5, 16), at(plain, 5, 16) ^ 0xFFFFFF);
    EXPECT_EQ(at(inv, 5, 13), at(plain, 5, 13)) << "nothing further out";
    EXPECT_EQ(at(inv, 21, 14), at(plain, 21, 14)) << "the crossing stays clear of the side lines";
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    Y_StopMagGlass(wnd);
}

TEST_F(MagGlass, MaskColoursAndRegions) {
    // a white block in the bitmap shows the background colour through the glass
    for (int y = 20; y < 28; ++y)
        for (int x = 28; x < 36; ++x) Y_PutPixelColor(&bmp.b, y, x, RGB(255, 255, 255));
    const COLORREF white = RGB(255, 255, 255);
    ASSERT_EQ(Start(40, 30, 150, false, 0, 0, &white, 1), YX_OK);
    YxTestMouse(wnd, WM_LBUTTONDOWN, 74, 58, MK_LBUTTON); // over bitmap pixel (32, 24)
    BYTE p[3];
    ASSERT_TRUE(YxTestReadWindow(wnd, 74, 58, 1, 1, p));
    EXPECT_EQ(RGB(p[0], p[1], p[2]), RGB(0, 0, 255));
    // Sixteen pixels left of the point is eight source columns at this scale, so column 24, which
    // lies outside the white block.
    ASSERT_TRUE(YxTestReadWindow(wnd, 58, 58, 1, 1, p));
    EXPECT_NE(RGB(p[0], p[1], p[2]), RGB(0, 0, 255)) << "other colours show";
    YxTestMouse(wnd, WM_LBUTTONUP, 74, 58, 0);
    EXPECT_EQ(bmp.b.pRgn, nullptr) << "the caller's bitmap gets no region";
    Y_StopMagGlass(wnd);

    // a region on the bitmap limits the glass unless it is ignored
    RECT left{0, 0, 32, 48};
    ASSERT_EQ(Y_SetBitmapRgnRect(&bmp.b, nullptr, &left, Y_RGN_SET), YX_OK);
    // The address is remembered, not just the shape, so a region that was replaced by an equal
    // copy would be noticed as well.
    YorlRgn *own = bmp.b.pRgn;
    for (int ignore = 0; ignore < 2; ++ignore) {
        ASSERT_EQ(Start(40, 30, 150, false, 0, 0, nullptr, 0, ignore), YX_OK);
        YxTestMouse(wnd, WM_LBUTTONDOWN, 74, 58, MK_LBUTTON);
        // Both probes fall in the white block, at (35, 24) and (28, 24). A shown pixel is
        // therefore white and a hidden one blue, and neither can be confused with the other.
        ASSERT_TRUE(YxTestReadWindow(wnd, 80, 58, 1, 1, p)); // bitmap column 35, outside the region
        if (ignore)
            EXPECT_NE(RGB(p[0], p[1], p[2]), RGB(0, 0, 255));
        else
            EXPECT_EQ(RGB(p[0], p[1], p[2]), RGB(0, 0, 255));
        ASSERT_TRUE(YxTestReadWindow(wnd, 66, 58, 1, 1, p)); // column 28, inside
        EXPECT_NE(RGB(p[0], p[1], p[2]), RGB(0, 0, 255));
        YxTestMouse(wnd, WM_LBUTTONUP, 74, 58, 0);
        ASSERT_EQ(Y_StopMagGlass(wnd), YX_OK);
        EXPECT_EQ(bmp.b.pRgn, own) << "the caller's region is its own still";
    }
    Y_FreeBitmapRgn(&bmp.b);
}

TEST_F(MagGlass, RegionOfTheBitmapLimitsTheGlassAsRegionPaintsDo) {
    // an ellipse across the bitmap: the glass over its edge equals the
    // region paint of the same rectangles, edge pixels included
    const RECT e{10, 6, 50, 40};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&bmp.b, nullptr, &e, Y_RGN_SET), YX_OK);
    for (int zoom : {200, 300}) {
        ASSERT_EQ(Start(40, 30, zoom), YX_OK);
        YxTestMouse(wnd, WM_LBUTTONDOWN, 36, 30, MK_LBUTTON);
        const RECT glass{16, 15, 56, 45};
        // The last argument selects the region paint for the comparison; an ordinary paint would
        // also draw the pixels outside the ellipse.
        EXPECT_EQ(Read(glass), Expected(36, 30, 40, 30, zoom, RGB(0, 0, 255), false, true)) << zoom;
        YxTestMouse(wnd, WM_LBUTTONUP, 36, 30, 0);
        ASSERT_EQ(Y_StopMagGlass(wnd), YX_OK);
    }
    Y_FreeBitmapRgn(&bmp.b);
}

TEST_F(MagGlass, StartStopRestoreAndRefusals) {
    EXPECT_EQ(Start(40, 30, 99), YX_ERR_PARAMETER);
    // One bad value at a time: each call differs from an accepted start in a single argument, so
    // the refusal can be put down to that argument.
    EXPECT_EQ(Start(9, 30, 150), YX_ERR_PARAMETER);
    EXPECT_EQ(Start(40, 9, 150), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartMagGlass(wnd, &bmp.b, nullptr, 40, 30, 150, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0),
              YX_ERR_PARAMETER);
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 4, 4, 24);
    EXPECT_EQ(Y_StartMagGlass(wnd, &none, &dst, 40, 30, 150, 0, nullptr, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0),
              YX_ERR_BITMAP);
    // No start has succeeded yet, so there is nothing to stop, and that is an error rather than a
    // silent success.
    EXPECT_EQ(Y_StopMagGlass(wnd), YX_ERR_PARAMETER);
    EXPECT_EQ(GetPropA(wnd, "YORLMAGDATA"), nullptr) << "failed starts leave nothing";

    // a bottom-left bitmap looks the same after start and after stop
    bmp.b.nViewPerspective = BOTTOM_LEFT;
    InvalidateRect(wnd, nullptr, TRUE);
    YxTestPump();
    // The picture under the bottom-left view, read before the start. The later comparisons against
    // it show that neither start nor stop changes what is seen.
    const Pixels shown = Read(RECT{0, 0, 200, 150});
    const LONG_PTR proc = GetWindowLongPtrA(wnd, GWLP_WNDPROC);
    ASSERT_EQ(Start(40, 30, 200, true), YX_OK);
    EXPECT_EQ(Start(40, 30, 200), YX_ERR_PARAMETER) << "one glass per window";
    EXPECT_NE(GetPropA(wnd, "YORLMAGDATA"), nullptr);
    EXPECT_NE(GetWindowLongPtrA(wnd, GWLP_WNDPROC), proc);
    EXPECT_EQ(GetWindowLongPtrA(wnd, GWL_STYLE) & 0x8, 0);
    // The start switches the caller's own bitmap to top-left. Since the window still looks the
    // same below, the stored rows must have been rearranged along with the field, and stop has to
    // undo both.
    EXPECT_EQ(bmp.b.nViewPerspective, TOP_LEFT);
    InvalidateRect(wnd, nullptr, TRUE);
    YxTestPump();
    EXPECT_EQ(Read(RECT{0, 0, 200, 150}), shown);
    // the default cursor of a round glass, shown over the client area
    YxTestMouse(wnd, WM_MOUSEMOVE, 30, 30, 0);
    HINSTANCE lib = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_StartMagGlass));
    // Loading a cursor resource again gives the same shared handle, so comparing handles is enough
    // to tell which cursor is set.
    EXPECT_EQ(GetCursor(), LoadCursorA(lib, MAKEINTRESOURCE(25000)));
    EXPECT_NE(LoadCursorA(lib, MAKEINTRESOURCE(25001)), nullptr);
    // pressed: captured, cursor hidden; refusals while shown
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    YxTestCursorInfo ci;
    YxTestCursorState(&ci);
    EXPECT_EQ(ci.hCapture, wnd);
    // A count below zero means the cursor is hidden. It has to come back to exactly 0 later, as
    // one step too few or too many would show only in a later hide or show.
    EXPECT_EQ(ci.nShowCount, -1);
    // Shape, rectangle and paint flags cannot change while the glass is on the screen. These
    // refusals leave the glass running, unlike the invalid shape further down, which ends it.
    EXPECT_EQ(Y_UpdateMagGlassRect(wnd, &dst), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_UpdateMagGlassPaintFlags(wnd, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_UpdateMagGlassShape(wnd, 0, nullptr), YX_ERR_PARAMETER);
    // losing the focus ends the glass's showing
    HWND other = CreateWindowExA(0, "YxMagApp", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 reinterpret_cast<HINSTANCE>(uintptr_t(0x71000)), nullptr);
    // The window is given the focus first, so that moving it to the other window really takes it
    // away.
    YxTestSetFocus(wnd);
    YxTestSetFocus(other);
    YxTestCursorState(&ci);
    EXPECT_EQ(ci.hCapture, nullptr);
    EXPECT_EQ(ci.nShowCount, 0);
    YxTestPump();
    EXPECT_EQ(Read(RECT{0, 0, 200, 150}), shown);
    DestroyWindow(other);

    ASSERT_EQ(Y_StopMagGlass(wnd), YX_OK);
    // The window procedure, the style bit, the property and the view perspective were all changed
    // or added by the start, so each is checked separately after the stop.
    EXPECT_EQ(GetWindowLongPtrA(wnd, GWLP_WNDPROC), proc);
    EXPECT_EQ(GetWindowLongPtrA(wnd, GWL_STYLE) & 0x8, 0x8);
    EXPECT_EQ(GetPropA(wnd, "YORLMAGDATA"), nullptr);
    EXPECT_EQ(bmp.b.nViewPerspective, BOTTOM_LEFT);
    InvalidateRect(wnd, nullptr, TRUE);
    YxTestPump();
    EXPECT_EQ(Read(RECT{0, 0, 200, 150}), shown);

    // a wrong shape stops the glass
    ASSERT_EQ(Start(40, 30, 200), YX_OK);
    EXPECT_EQ(Y_UpdateMagGlassShape(wnd, 3, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(GetPropA(wnd, "YORLMAGDATA"), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(wnd, GWLP_WNDPROC), proc);
    // WM_CLOSE stops it and goes on to the application (which closes)
    ASSERT_EQ(Start(40, 30, 200), YX_OK);
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, nullptr, nullptr, 0, 0, 0), 0) << "no callback";
    SendMessageA(wnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(wnd));
    // The window is already gone, so the handle is cleared to keep TearDown from passing a dead
    // one on.
    wnd = nullptr;
}

TEST_F(MagGlass, CustomShapeSizesTheGlass) {
    ASSERT_EQ(Start(40, 30, 200), YX_OK);
    HRGN diamond;
    // The points span 40 x 40, so the glass grows from its start height of 30 to 40 and covers
    // (50, 30) to (90, 70) when pressed at (70, 50).
    const POINT pts[] = {{20, 0}, {40, 20}, {20, 40}, {0, 20}};
    diamond = CreatePolygonRgn(pts, 4, ALTERNATE);
    ASSERT_EQ(Y_UpdateMagGlassShape(wnd, 2, diamond), YX_OK);
    DeleteObject(reinterpret_cast<HGDIOBJ>(diamond)); // the glass keeps its own copy
    const Pixels before = Read(RECT{0, 0, 200, 150});
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    const Pixels after = Read(RECT{0, 0, 200, 150});
    auto px = [](const Pixels &p, int x, int y) {
        const size_t i = (size_t(y) * 200 + x) * 3;
        return RGB(p[i], p[i + 1], p[i + 2]);
    };
    // the glass is the region's 40 x 40 box around the point, drawn only inside the diamond
    EXPECT_EQ(px(after, 51, 31), px(before, 51, 31)) << "a corner of the box stays";
    EXPECT_NE(px(after, 70, 33), px(before, 70, 33)) << "the diamond's top is framed";
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    ASSERT_EQ(Y_UpdateMagGlassShape(wnd, 0, nullptr), YX_OK);
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    const Pixels rect = Read(RECT{50, 35, 90, 65});
    EXPECT_EQ(rect, Expected(70, 50, 40, 30, 200, RGB(0, 0, 255), false)) << "back to the start size";
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    Y_StopMagGlass(wnd);
}

TEST_F(MagGlass, ExtendedModeAsksForBlocksBeforeShowingThem) {
    // the application's real pixels; the bitmap the glass is given starts black
    dtest::Bmp truth(64, 48, 24);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) Y_PutPixelColor(&truth.b, y, x, Y_GetPixelColor(&bmp.b, y, x));
    // Blackened only after its pixels were saved in truth. Colour in the glass can then come from
    // nowhere but the application's answer.
    Y_FillBitmap(&bmp.b, RGB(0, 0, 0));
    ASSERT_EQ(Y_StartMagGlassExt(wnd, &bmp.b, &dst, 40, 30, 200, RGB(255, 255, 0), nullptr, RGB(0, 0, 255), 0, 0, 0,
                                 0, nullptr, 0, 0, 0, 0, 0, Asked, &g_asks),
              YX_OK);
    const Pixels before = Read(RECT{0, 0, 200, 150});
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    ASSERT_EQ(g_asks.size(), 1u);
    EXPECT_EQ(Read(RECT{0, 0, 200, 150}), before) << "nothing is drawn before the answer";
    // source (20, 12)-(40, 27): blocks 2-4 across, 1-3 down of 8 across
    const Ask a = g_asks[0];
    // The bitmap is 8 blocks across and 6 down. Columns 20 to 39 fall in blocks 2 to 4 and rows 12
    // to 26 in blocks 1 to 3, which gives numbers 10 and 28. Nine blocks need nine bits, hence two
    // bytes.
    EXPECT_EQ(a.first, 1 * 8 + 2);
    EXPECT_EQ(a.last, 3 * 8 + 4);
    EXPECT_EQ(a.bytes, 2);
    EXPECT_EQ(a.bits, std::vector<uint8_t>(2, 0));
    // refusals of the answer
    std::vector<COLORREF> colours;
    // Colours are laid out block by block, 64 for each, with the rows inside a block one after
    // another. The order of these four loops is that layout, so it must not be changed.
    for (int by = 1; by <= 3; ++by)
        for (int bx = 2; bx <= 4; ++bx)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) colours.push_back(Y_GetPixelColor(&truth.b, by * 8 + y, bx * 8 + x));
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, colours.data(), a.bits.data(), a.last, a.first, 1), YX_ERR_PARAMETER);
    // Blocks are numbered 0 to 47, so 48 is the first one past the end. The call before it has
    // first and last exchanged, and the one after it lacks the colours.
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, colours.data(), a.bits.data(), a.first, 48, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, nullptr, a.bits.data(), a.first, a.last, 1), YX_ERR_PARAMETER);
    // the answer: the glass appears at the point, from the supplied pixels
    ASSERT_EQ(Y_UpdateMagGlassExt(wnd, colours.data(), a.bits.data(), a.first, a.last, 1), YX_OK);
    for (int y = 8; y < 32; ++y)
        for (int x = 16; x < 40; ++x) ASSERT_EQ(Y_GetPixelColor(&bmp.b, y, x), Y_GetPixelColor(&truth.b, y, x));
    EXPECT_EQ(Y_GetPixelColor(&bmp.b, 7, 16), RGB(0, 0, 0)) << "only the answered blocks are copied";
    const Pixels got = Read(RECT{50, 35, 90, 65});
    // Has to be worked out after the answer, since Expected paints from the glass's bitmap, which
    // was black until then.
    const Pixels want = Expected(70, 50, 40, 30, 200, RGB(0, 0, 255), false);
    EXPECT_EQ(got, want);
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    EXPECT_EQ(g_asks.size(), 1u) << "the release over known blocks asks nothing";
    // a second press over the same blocks draws at once
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    EXPECT_EQ(g_asks.size(), 1u);
    EXPECT_EQ(Read(RECT{50, 35, 90, 65}), want);
    // a move onto partly known blocks asks with the known bits set
    YxTestMouse(wnd, WM_MOUSEMOVE, 86, 50, MK_LBUTTON);
    // At x = 86 the source begins at column (86 - 10 - 20) / 2 = 28 and ends at 47, so blocks 3 to
    // 5 are needed.
    ASSERT_EQ(g_asks.size(), 2u);
    EXPECT_EQ(g_asks[1].first, 1 * 8 + 3);
    EXPECT_EQ(g_asks[1].last, 3 * 8 + 5);
    // One bit per block, the highest first, row after row: each row of three reads 110, and 110
    // 110 11 makes 0xDB. The ninth bit, for the unknown last block, is the top of the second byte
    // and stays 0.
    EXPECT_EQ(g_asks[1].bits[0], 0xDB) << "columns 3 and 4 of each row are known";
    EXPECT_EQ(g_asks[1].bits[1], 0x00);
    YxTestMouse(wnd, WM_LBUTTONUP, 86, 50, 0);
    // The blocks asked for by the move are still unknown, so the release asks once more.
    ASSERT_EQ(g_asks.size(), 3u);
    // two answers are owed: shapes cannot change, presses are refused
    EXPECT_EQ(Y_UpdateMagGlassShape(wnd, 1, nullptr), YX_ERR_PARAMETER);
    YxTestMouse(wnd, WM_LBUTTONDOWN, 70, 50, MK_LBUTTON);
    YxTestCursorInfo ci;
    YxTestCursorState(&ci);
    // The refused press neither captures the mouse nor hides the cursor, so its release has
    // nothing to undo.
    EXPECT_EQ(ci.hCapture, nullptr);
    EXPECT_EQ(ci.nShowCount, 0);
    YxTestMouse(wnd, WM_LBUTTONUP, 70, 50, 0);
    // Room for nine blocks of 64 colours, the size of the 3 x 3 rectangle asked for by the move.
    std::vector<COLORREF> none(9 * 64, 0);
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, none.data(), g_asks[1].bits.data(), g_asks[1].first, g_asks[1].last, 0), YX_OK);
    EXPECT_EQ(Y_UpdateMagGlassExt(wnd, none.data(), g_asks[2].bits.data(), g_asks[2].first, g_asks[2].last, 0), YX_OK);
    // The same call was refused while answers were owed, so its success shows that each answer was
    // counted off, even with 0 as the last argument.
    EXPECT_EQ(Y_UpdateMagGlassShape(wnd, 1, nullptr), YX_OK);
    EXPECT_EQ(Y_StopMagGlass(wnd), YX_OK);
}

} // namespace
