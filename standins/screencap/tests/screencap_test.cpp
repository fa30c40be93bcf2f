// The screen-capture library on the virtual screen (a wallpaper and test
// windows painted with known blocks), its series on the virtual clock, hot
// and cancel keys, areas drawn by injected drags; resources of a DLL built
// here by MinGW against wrestool, icotool and bmptopnm; an Xvfb screen
// against xwd.
#include <gtest/gtest.h>

#include <yx/yxdisplay.h>
#include <yx/yxscreencapture.h>

#include <yxplat_testing.h>
#include <yxplat_xvfb.h>

#include "../../../examples/tests/command_line_util.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using cltest::Sh;

// Size of the virtual screen in pixels. The composed picture in Screen::expected uses the same
// width as its row stride, so pixel (x, y) sits at y * kW + x.
constexpr int kW = 320, kH = 240;

// Owns one library bitmap for the length of a scope. The struct starts zeroed, so a capture that
// was refused leaves BITMAP_ALLOCATED clear and the destructor releases nothing. Hand it around by
// reference: a copy would carry the same flag and the same memory would be released twice.
struct Bitmap {
    struct_YORL_Bitmap b{};
    ~Bitmap() {
        if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
    }
    // 0x00RRGGBB at (x, y)
    uint32_t At(int x, int y) {
        // The library call takes the row before the column and gives a COLORREF, which has red in
        // its low byte. Swapping the outer bytes turns RGB(10, 120, 30), stored as 0x001E780A,
        // into 0x0A781E.
        const uint32_t c = Y_GetPixelColor(&b, y, x);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
};

// What the callbacks saw.
struct Seen {
    // A copy of each record at the time of its callback; ids holds the matching resource
    // identifier as text at the same position.
    std::vector<YORLCAPTUREINFO> infos;
    std::vector<std::string> ids;
    int hotKeys = 0;
    // What OnImage returns to the library: 1 lets a series go on, 0 ends it after the current
    // image.
    int answer = 1;
};
// Shared by the callbacks and all fixtures, so it is reset to Seen{} before a test or a case
// counts anything. Its address is also the user pointer that OnImage expects back.
Seen g_seen;

// Records one delivered image. The checks on g_seen.infos.size() count these calls, so a callback
// that comes too early, too late or twice shows up as a wrong size.
int OnImage(struct_YORL_Bitmap *, YORLCAPTUREINFO *pInfo, void *pUser) {
    EXPECT_EQ(pUser, &g_seen);
    g_seen.infos.push_back(*pInfo);
    // A resource identifier is either a small integer put in the pointer or a real string pointer.
    // Values up to 0xFFFF are integers and must not be dereferenced: MAKEINTRESOURCEA(5) is kept
    // as "5", while a pointer to "LOGO" is kept as "LOGO".
    const uintptr_t id = reinterpret_cast<uintptr_t>(pInfo->pszResID);
    g_seen.ids.push_back(id > 0xFFFF ? std::string(pInfo->pszResID) : std::to_string(id));
    return g_seen.answer;
}

int OnHotKey(int, UINT, void *) {
    ++g_seen.hotKeys;
    return 1;
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Paints one solid rectangle; right and bottom are exclusive, as FillRect has them. The brush
// lives only for this call.
void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Turns a COLORREF into the 0x00RRGGBB layout that Bitmap::At returns, so that painted and
// captured colours can be compared directly.
uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// Builds a known screen twice: once with real drawing calls on the virtual screen, once as plain
// numbers in expected. A capture is right when its pixels equal the matching crop of expected, so
// whatever is drawn in SetUp must be repeated there.
class Screen : public ::testing::Test {
protected:
    static constexpr COLORREF kPaper = RGB(10, 120, 30), kPaperBlock = RGB(200, 10, 10);
    static constexpr COLORREF kA = RGB(0, 0, 255), kABlock = RGB(255, 255, 0), kB = RGB(90, 90, 90);
    HWND a = nullptr, b = nullptr;
    // The two windows overlap in x 100 to 140 and y 80 to 110, so a capture of a also shows
    // whether the window above it is included.
    RECT ra{40, 30, 140, 110}, rb{100, 80, 220, 200};
    std::vector<uint32_t> expected; // the screen as composed

    void SetUp() override {
        g_seen = Seen{};
        // Gives a 24-bit screen of known size; it comes before any drawing, since the device
        // context and the windows below belong to that screen.
        YxTestSetScreen(24, kW, kH, nullptr, 0);
        HDC s = GetDC(nullptr);
        Fill(s, RECT{0, 0, kW, kH}, kPaper);
        Fill(s, RECT{0, 0, 50, 50}, kPaperBlock);
        ReleaseDC(nullptr, s);
        // A window class stays registered for the whole process, while SetUp runs before each
        // test; registering the name a second time would fail.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Plain;
            wc.lpszClassName = "ScrTestWindow";
            RegisterClassA(&wc);
            registered = true;
        }
        // a below b
        a = Popup(ra, kA, kABlock);
        b = Popup(rb, kB, kB);
        // The same layers as drawn above, from bottom to top: wallpaper, its block, a, a's block,
        // b. Each Paint overwrites what lies under it, so the order decides what is seen in the
        // overlaps.
        expected.assign(static_cast<size_t>(kW) * kH, Rgb(kPaper));
        Paint(RECT{0, 0, 50, 50}, Rgb(kPaperBlock));
        Paint(ra, Rgb(kA));
        Paint(RECT{ra.left, ra.top, ra.left + 20, ra.top + 10}, Rgb(kABlock));
        Paint(rb, Rgb(kB));
        // No hot key, Escape (27) as cancel key, no delay, one image, 10 ms interval. The options
        // are global to the library, so they are set again here to undo what an earlier test left.
        YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
        ASSERT_EQ(Y_SetCaptureOption(&o), 1);
        Y_CaptureSetHotKeyCallback(OnHotKey, nullptr);
    }
    void TearDown() override {
        // A test may end with a series or a drawing still pending, for instance after a failed
        // assertion. It is stopped before the windows go, so that it can't run on into the next
        // test.
        Y_StopCapture();
        DestroyWindow(a);
        DestroyWindow(b);
    }
    // Makes a frameless window, whose client area therefore covers its whole rectangle, and paints
    // it at once through its own device context. The 20 x 10 block in the top-left corner reveals
    // a shifted or mirrored capture; passing the same colour twice gives a plain window.
    HWND Popup(const RECT &r, COLORREF body, COLORREF block) {
        HWND h = CreateWindowExA(0, "ScrTestWindow", "", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        HDC dc = GetDC(h);
        Fill(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top}, body);
        Fill(dc, RECT{0, 0, 20, 10}, block);
        ReleaseDC(h, dc);
        return h;
    }
    // Writes a rectangle of the composed picture, right and bottom exclusive like Fill. There is
    // no clipping, so r has to lie within kW x kH.
    void Paint(const RECT &r, uint32_t px) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) expected[static_cast<size_t>(y) * kW + x] = px;
    }
    // the bitmap equals the composed screen's crop at r
    void ExpectCrop(Bitmap &bm, const RECT &r) {
        // The size is checked first, since the loop reads the bitmap over the whole of r. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(bm.b.nWidth, r.right - r.left);
        ASSERT_EQ(bm.b.nHeight, r.bottom - r.top);
        int bad = 0;
        // Counts every differing pixel but prints only the first three, because bad++ runs for
        // each mismatch and the message only while the old count is below 3.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (bm.At(x - r.left, y - r.top) != expected[static_cast<size_t>(y) * kW + x] && bad++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << bm.At(x - r.left, y - r.top)
                                  << " against " << expected[static_cast<size_t>(y) * kW + x];
        EXPECT_EQ(bad, 0);
    }
};

TEST_F(Screen, FullScreenWindowsAndWallpaper) {
    Bitmap bm;
    YORLCAPTUREINFO info{};
    // With no hot key and no delay a single capture is finished when the call returns: the
    // callback has run once and nothing stays active.
    ASSERT_EQ(Y_CaptureFullScreen(&bm.b, &info, OnImage, &g_seen), 1);
    ExpectCrop(bm, RECT{0, 0, kW, kH});
    ASSERT_EQ(g_seen.infos.size(), 1u);
    EXPECT_EQ(info.rcArea.right, kW);
    EXPECT_EQ(Y_IsCaptureActive(), 0);

    // the wallpaper has no windows on it
    Bitmap paper;
    // The info record and the callback may both be null; the bitmap alone is then filled.
    ASSERT_EQ(Y_CaptureWallPaper(&paper.b, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(paper.At(100, 100), Rgb(kPaper));
    EXPECT_EQ(paper.At(10, 10), Rgb(kPaperBlock));

    // the active window and its client, the window under the cursor
    SetActiveWindow(a);
    Bitmap act;
    ASSERT_EQ(Y_CaptureActiveWindow(&act.b, &info, OnImage, &g_seen), 1);
    ExpectCrop(act, ra); // b lies over a's corner and shows in it
    EXPECT_EQ(info.hWnd, a);
    Bitmap client;
    // For a frameless window the client area is the window itself, so the same crop is expected;
    // the framed window below tells the two apart.
    ASSERT_EQ(Y_CaptureActiveClient(&client.b, &info, nullptr, nullptr), 1);
    ExpectCrop(client, ra);
    // This point lies in b (100 to 220, 80 to 200) and outside a, though a is still the active
    // window, so the cursor must decide.
    SetCursorPos(150, 150);
    Bitmap under;
    ASSERT_EQ(Y_CaptureWindowUnderCursor(&under.b, &info, nullptr, nullptr), 1);
    EXPECT_EQ(info.hWnd, b);
    ExpectCrop(under, rb);
    Bitmap byHandle;
    ASSERT_EQ(Y_CaptureWindow(&byHandle.b, b, SCR_CAP_WINDOW, nullptr, nullptr, nullptr), 1);
    ExpectCrop(byHandle, rb);
    // no menu is open
    EXPECT_EQ(Y_CaptureMenuUnderCursor(&under.b, nullptr, nullptr, nullptr), ERROR_CAPTURE_NO_MENU);
}

// A popup menu shows as a window while it is tracked: the menu under the
// cursor is that window's picture.
struct MenuSeen {
    // Starts at 0 so that a menu script that did not run fails the later comparison with 1.
    int rc = 0;
    HWND window = nullptr;
    RECT rect{};
    int width = 0;
};
// Runs while TrackPopupMenu is tracking, the only time the menu has a window. It copies its
// findings into the context, because the window is gone by the time the test can check them.
UINT CaptureTheMenu(HMENU, HWND, int x, int y, void *context) {
    auto *seen = static_cast<MenuSeen *>(context);
    // Five pixels inside the menu's top-left corner, so the cursor is over the menu and not beside
    // it.
    SetCursorPos(x + 5, y + 5);
    Bitmap bm;
    YORLCAPTUREINFO info{};
    seen->rc = Y_CaptureMenuUnderCursor(&bm.b, &info, nullptr, nullptr);
    seen->window = info.hWnd;
    seen->rect = info.rcArea;
    seen->width = bm.b.nWidth;
    return 0;
}

TEST_F(Screen, MenuUnderTheCursorWhileTracked) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Open");
    AppendMenuA(menu, MF_STRING, 2, "Capture the screen");
    MenuSeen seen;
    // The script and the address of the local seen are set only around the tracking call, then
    // cleared, so that no later menu writes to a dead object.
    YxTestSetMenuScript(CaptureTheMenu, &seen);
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 20, 0, a, nullptr);
    YxTestSetMenuScript(nullptr, nullptr);
    DestroyMenu(menu);
    ASSERT_EQ(seen.rc, 1);
    EXPECT_NE(seen.window, nullptr);
    EXPECT_FALSE(IsWindow(seen.window)); // closed with the menu
    EXPECT_EQ(seen.rect.left, 150);
    EXPECT_EQ(seen.rect.top, 20);
    EXPECT_EQ(seen.width, seen.rect.right - seen.rect.left);
    EXPECT_GT(seen.width, 100);
    // no menu once it is closed
    Bitmap bm;
    // The same point the script used, (150 + 5, 20 + 5). Only the closing of the menu can explain
    // the different result.
    SetCursorPos(155, 25);
    EXPECT_EQ(Y_CaptureMenuUnderCursor(&bm.b, nullptr, nullptr, nullptr), ERROR_CAPTURE_NO_MENU);
}

// Checks that a window capture includes the frame and a client capture leaves it out, which the
// frameless popups can't show.
TEST_F(Screen, FramedWindowShowsFrameAndClient) {
    HWND f = CreateWindowExA(0, "ScrTestWindow", "Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 20, 120, 100, nullptr,
                             nullptr, nullptr, nullptr);
    HDC dc = GetDC(f);
    RECT c{};
    GetClientRect(f, &c);
    Fill(dc, c, RGB(1, 2, 3));
    ReleaseDC(f, dc);
    // The client's top-left corner in screen coordinates; the frame and caption lie between it and
    // the window's corner at (150, 20).
    POINT o{0, 0};
    ClientToScreen(f, &o);
    // the frame as the platform's screen draws it, the client as painted
    HDC s = GetDC(nullptr);
    // The frame's look isn't known in advance, so the window's whole area is read back from the
    // screen into expected. The client part is then overwritten with the known colour below, so
    // that part doesn't rest on the read-back.
    for (int y = 20; y < 120; ++y)
        for (int x = 150; x < 270; ++x) expected[static_cast<size_t>(y) * kW + x] = Rgb(GetPixel(s, x, y));
    ReleaseDC(nullptr, s);
    // Pins one corner pixel to the system frame colour, so the copied area is known to hold a
    // frame.
    EXPECT_EQ(expected[20 * kW + 150], Rgb(GetSysColor(COLOR_WINDOWFRAME)));
    Paint(RECT{o.x, o.y, o.x + c.right, o.y + c.bottom}, 0x010203);
    SetActiveWindow(f);
    Bitmap w, cl;
    ASSERT_EQ(Y_CaptureActiveWindow(&w.b, nullptr, nullptr, nullptr), 1);
    ExpectCrop(w, RECT{150, 20, 270, 120});
    ASSERT_EQ(Y_CaptureActiveClient(&cl.b, nullptr, nullptr, nullptr), 1);
    ExpectCrop(cl, RECT{o.x, o.y, o.x + c.right, o.y + c.bottom});
    DestroyWindow(f);
}

TEST_F(Screen, SeriesOnTheClock) {
    // Three images, 500 ms apart, no delay: they are due at 0, 500 and 1000 ms of the virtual
    // clock.
    YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 3, 500};
    ASSERT_EQ(Y_SetCaptureOption(&o), 1);
    Bitmap bm;
    // The first image is taken within the call; the others wait for the clock, so bm has to live
    // until the series is over.
    ASSERT_EQ(Y_CaptureFullScreen(&bm.b, nullptr, OnImage, &g_seen), 1);
    EXPECT_EQ(g_seen.infos.size(), 1u);
    EXPECT_EQ(Y_IsCaptureActive(), 1);
    // a second capture while one runs
    Bitmap other;
    // A refused second capture must leave both its own bitmap and the running series untouched.
    EXPECT_EQ(Y_CaptureWallPaper(&other.b, nullptr, OnImage, &g_seen), ERROR_CAPTURE_STILL_IN_PROCESS);
    EXPECT_EQ(other.b.uFlags & BITMAP_ALLOCATED, 0u);
    // Time moves only when the test advances it, and the pump then delivers what has come due. At
    // 499 ms nothing may arrive, one more millisecond brings the second image.
    YxTestAdvanceClock(499), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 1u);
    YxTestAdvanceClock(1), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 2u);
    YxTestAdvanceClock(500), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 3u);
    EXPECT_EQ(Y_IsCaptureActive(), 0);
    // Four more intervals pass without an image, so the timer ended with the series.
    YxTestAdvanceClock(2000), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 3u);

    // a delay first; a callback's 0 ends the series
    o.nDelay = 1000;
    ASSERT_EQ(Y_SetCaptureOption(&o), 1);
    g_seen = Seen{};
    // Set after the reset, since Seen{} puts the answer back to 1. The count is still 3, so it is
    // the 0 alone that stops the series after one image.
    g_seen.answer = 0;
    ASSERT_EQ(Y_CaptureFullScreen(&bm.b, nullptr, OnImage, &g_seen), 1);
    // With a delay even the first image has to wait: the call returns 1 with nothing taken yet.
    EXPECT_EQ(g_seen.infos.size(), 0u);
    YxTestAdvanceClock(1000), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 1u);
    EXPECT_EQ(Y_IsCaptureActive(), 0);
}

// With a hot key set the capture call only arms the key. Each press runs a full series of two
// images, and the key stays armed until the cancel key ends everything.
TEST_F(Screen, HotKeyStartsEachSeriesAndCancelKeyEnds) {
    YORLCAPTUREOPTION o{nullptr, nullptr, 122, SCR_MOD_CONTROL, 27, 0, 2, 100};
    ASSERT_EQ(Y_SetCaptureOption(&o), 1);
    Bitmap bm;
    ASSERT_EQ(Y_CaptureFullScreen(&bm.b, nullptr, OnImage, &g_seen), 1);
    YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 0u);
    EXPECT_FALSE(YxTestPressHotKey(0, 122)); // without its modifier
    ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
    YxTestPump();
    EXPECT_EQ(g_seen.hotKeys, 1);
    EXPECT_EQ(g_seen.infos.size(), 1u);
    // Completes the first series: one image at the press, one 100 ms later.
    YxTestAdvanceClock(100), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 2u);
    // waiting for the next press
    EXPECT_EQ(Y_IsCaptureActive(), 1);
    ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
    YxTestPump();
    EXPECT_EQ(g_seen.hotKeys, 2);
    EXPECT_EQ(g_seen.infos.size(), 3u);
    // The cancel key arrives when the second series has taken one of its two images. The
    // outstanding one must not follow, which the 1000 ms advance below confirms by the count
    // staying at 3.
    ASSERT_TRUE(YxTestPressHotKey(0, 27));
    YxTestPump();
    EXPECT_EQ(Y_IsCaptureActive(), 0);
    EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL, 122)); // no longer registered
    YxTestAdvanceClock(1000), YxTestPump();
    EXPECT_EQ(g_seen.infos.size(), 3u);
}

// Tries values on both sides of each limit: a delay of 60999 is taken and 61000 refused, a count
// of 120 is taken and 121 refused. A refusal has to leave the stored options and the bitmaps as
// they were.
TEST(Options, Refusals) {
    YORLCAPTUREOPTION good{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    ASSERT_EQ(Y_SetCaptureOption(&good), 1);
    // One field of the good options is replaced per case; field picks it through the pointer array
    // in the loop, so the two orders must agree.
    struct Case {
        int field; // 0 delay, 1 count, 2 interval, 3 hot key
        int value;
        uint32_t mods;
        int want;
    } cases[] = {
        {0, -1, 0, ERROR_CAPTURE_DELAY_LESS_THAN_ZERO}, {0, 61000, 0, ERROR_CAPTURE_INVALID_DELAY},
        {0, 60999, 0, 1},                               {1, 121, 0, ERROR_CAPTURE_INVALID_COUNT},
        {1, 120, 0, 1},                                 {1, -1, 0, ERROR_CAPTURE_INVALID_COUNT},
        {2, 61000, 0, ERROR_CAPTURE_INVALID_INTERVAL},  {2, -5, 0, ERROR_CAPTURE_INVALID_INTERVAL},
        {3, 27, 0, 1}, {3, 27, SCR_MOD_ALT, 1}, {3, 256, 0, -13},
    };
    for (const Case &c : cases) {
        YORLCAPTUREOPTION o = good;
        int *f[] = {&o.nDelay, &o.nCount, &o.nInterval, &o.nHotKey};
        *f[c.field] = c.value;
        o.uHotKeyModifiers = c.mods;
        EXPECT_EQ(Y_SetCaptureOption(&o), c.want) << c.field << " " << c.value;
        YORLCAPTUREOPTION back{};
        Y_GetCaptureOption(&back);
        // The distance from nDelay to the changed field, counted in ints, finds the same field in
        // the options read back and in good. An accepted value must be read back; after a refused
        // one the old value must still be there.
        EXPECT_EQ(*(&back.nDelay + (f[c.field] - &o.nDelay)), c.want == 1 ? c.value : *(&good.nDelay + (f[c.field] - &o.nDelay)));
        // Accepted cases change the global options. Without this the next refused case would be
        // compared with the previous case's value and not with good.
        Y_SetCaptureOption(&good);
    }
    EXPECT_EQ(Y_SetCaptureOption(nullptr), ERROR_CAPTURE_NO_OPTION_STRUCTURE);
    // the hot key equal to the cancel key without modifiers starts nothing
    YORLCAPTUREOPTION same = good;
    // Setting this pair is accepted, as the case with hot key 27 above shows; the clash is
    // reported only when a capture starts.
    same.nHotKey = 27;
    ASSERT_EQ(Y_SetCaptureOption(&same), 1);
    Bitmap none;
    EXPECT_EQ(Y_CaptureFullScreen(&none.b, nullptr, nullptr, nullptr), ERROR_CAPTURE_HOTKEY_CONFILCTS_WITH_CANCELKEY);
    EXPECT_EQ(none.b.uFlags & BITMAP_ALLOCATED, 0u);
    // Removes the clash, so that the area captures below are judged by their own options.
    Y_SetCaptureOption(&good);
    YORLCAPTUREAREAOPTION a{};
    ASSERT_EQ(Y_GetDefaultAreaOption(&a), 1);
    EXPECT_EQ(a.uStructSize, 68u);
    Bitmap bm;
    const struct {
        int YORLCAPTUREAREAOPTION::*field;
        int value, want;
    } areas[] = {
        {&YORLCAPTUREAREAOPTION::nAreaType, 7, ERROR_CAPTURE_INVALID_AREA_TYPE},
        {&YORLCAPTUREAREAOPTION::nFillPattern, 7, ERROR_CAPTURE_INVALID_FILL_PATTERN},
        {&YORLCAPTUREAREAOPTION::nLineStyle, 5, ERROR_CAPTURE_INVALID_LINE_STYLE},
        {&YORLCAPTUREAREAOPTION::nInfoLeft, -3, ERROR_CAPTURE_INVALID_INFOWND_POS},
        {&YORLCAPTUREAREAOPTION::nInfoTop, -1, ERROR_CAPTURE_INVALID_INFOWND_POS},
        {&YORLCAPTUREAREAOPTION::nInfoWidth, -6, ERROR_CAPTURE_INVALID_INFOWND_SIZE},
    };
    // Each case starts from the defaults with a single field spoiled, so the error code can come
    // only from that field.
    for (const auto &c : areas) {
        YORLCAPTUREAREAOPTION x = a;
        x.*c.field = c.value;
        EXPECT_EQ(Y_CaptureArea(&bm.b, &x, nullptr, nullptr, nullptr), c.want) << c.value;
    }
    EXPECT_EQ(Y_CaptureArea(&bm.b, nullptr, nullptr, nullptr, nullptr), ERROR_CAPTURE_NO_OPTION_STRUCTURE);
    EXPECT_EQ(Y_IsCaptureActive(), 0);
}

TEST_F(Screen, AreasDrawnWithTheMouse) {
    YORLCAPTUREAREAOPTION a{};
    Y_GetDefaultAreaOption(&a);
    Bitmap bm;
    YORLCAPTUREINFO info{};
    // Returns 1 as soon as drawing begins. The image and info are filled later, when the shape is
    // complete, so both must outlive the mouse messages.
    ASSERT_EQ(Y_CaptureArea(&bm.b, &a, &info, OnImage, &g_seen), 1);
    EXPECT_EQ(Y_IsCaptureActive(), 1);
    // While drawing, the library's input window holds the mouse capture; that is how the test
    // finds where to send the mouse.
    HWND input = GetCapture();
    ASSERT_NE(input, nullptr);
    YxTestMouse(input, WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    YxTestMouse(input, WM_MOUSEMOVE, 60, 60, MK_LBUTTON);
    YxTestMouse(input, WM_MOUSEMOVE, 130, 100, MK_LBUTTON);
    // Releasing the button finishes the rectangle. The end point is exclusive: from (30, 20) to
    // (130, 100) gives 100 x 80 pixels.
    YxTestMouse(input, WM_LBUTTONUP, 130, 100, 0);
    ASSERT_EQ(g_seen.infos.size(), 1u);
    EXPECT_EQ(Y_IsCaptureActive(), 0);
    ExpectCrop(bm, RECT{30, 20, 130, 100});
    EXPECT_EQ(Y_BitmapHasRgn(&bm.b), 0);

    // an ellipse dragged backwards, with its region
    a.nAreaType = SCR_CAP_AREA_ELLIPSE;
    // Stays set in a for the triangle below too; the rectangle above ran without it and so has no
    // region.
    a.uFlags |= CAPTURE_AREA_BITMAP_WITH_REGION;
    ASSERT_EQ(Y_CaptureArea(&bm.b, &a, &info, OnImage, &g_seen), 1);
    input = GetCapture();
    // Dragged from bottom right to top left; the corners have to be put in order, giving the same
    // 100 x 100 box as a forward drag.
    YxTestMouse(input, WM_LBUTTONDOWN, 200, 180, MK_LBUTTON);
    YxTestMouse(input, WM_LBUTTONUP, 100, 80, 0);
    ASSERT_EQ(g_seen.infos.size(), 2u);
    ExpectCrop(bm, RECT{100, 80, 200, 180});
    ASSERT_EQ(Y_BitmapHasRgn(&bm.b), 1);
    // In the box of 100 the centre (50, 50) and the top middle (50, 1) are in the ellipse, while
    // (2, 2) and (97, 97) fall in the cut-off corners: 48/50 squared, taken twice, is about 1.84,
    // more than 1.
    EXPECT_TRUE(Y_IsPtInBitmapRgn(&bm.b, 50, 50));
    EXPECT_FALSE(Y_IsPtInBitmapRgn(&bm.b, 2, 2));
    EXPECT_FALSE(Y_IsPtInBitmapRgn(&bm.b, 97, 97));
    EXPECT_TRUE(Y_IsPtInBitmapRgn(&bm.b, 50, 1));

    // a triangle of three clicks
    a.nAreaType = SCR_CAP_AREA_TRIANGLE;
    ASSERT_EQ(Y_CaptureArea(&bm.b, &a, &info, OnImage, &g_seen), 1);
    input = GetCapture();
    // Three button presses give the three corners, and the third completes the shape without any
    // release.
    for (POINT p : {POINT{10, 10}, POINT{90, 10}, POINT{10, 60}}) YxTestMouse(input, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    ASSERT_EQ(g_seen.infos.size(), 3u);
    // The corners themselves count here, unlike a dragged box's end point: x from 10 to 90 is 81
    // pixels, y from 10 to 60 is 51.
    EXPECT_EQ(bm.b.nWidth, 81);
    EXPECT_EQ(bm.b.nHeight, 51);
    EXPECT_TRUE(Y_IsPtInBitmapRgn(&bm.b, 5, 5));
    EXPECT_FALSE(Y_IsPtInBitmapRgn(&bm.b, 45, 75));

    // Escape while drawing ends the capture without an image
    ASSERT_EQ(Y_CaptureArea(&bm.b, &a, &info, OnImage, &g_seen), 1);
    // The cancel key works as a registered key during drawing as well. It must release the mouse
    // capture and bring no callback, so the count stays at 3.
    ASSERT_TRUE(YxTestPressHotKey(0, 27));
    YxTestPump();
    EXPECT_EQ(Y_IsCaptureActive(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(g_seen.infos.size(), 3u);
}

TEST_F(Screen, SelectedObjectByClickOrKey) {
    YORLCAPTUREOBJECTOPTION o{};
    ASSERT_EQ(Y_GetDefaultObjectOption(&o), 1);
    Bitmap bm;
    YORLCAPTUREINFO info{};
    ASSERT_EQ(Y_CaptureSelectedObject(&bm.b, &o, &info, OnImage, &g_seen), 1);
    // The point lies in a and outside b. The click delivers the image without a pump in between.
    YxTestMouse(GetCapture(), WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    ASSERT_EQ(g_seen.infos.size(), 1u);
    EXPECT_EQ(info.hWnd, a);
    ExpectCrop(bm, ra);
    // the keyboard picks the window under the cursor
    SetCursorPos(210, 190);
    // The cursor is now at (210, 190), inside b only, and Return takes the place of the click.
    ASSERT_EQ(Y_CaptureSelectedObject(&bm.b, &o, &info, OnImage, &g_seen), 1);
    YxTestKey(VK_RETURN, '\r');
    ASSERT_EQ(g_seen.infos.size(), 2u);
    EXPECT_EQ(info.hWnd, b);
}

TEST_F(Screen, MouseCursorOverTheTransparentColour) {
    // a 16 x 16 cursor: a black square in the top-left quarter, the rest clear
    std::vector<uint8_t> andPlane(32, 0xFF), xorPlane(32, 0);
    // Each row of a 16-pixel mask is two bytes, so index y * 2 is the left half of row y. AND 0
    // with XOR 0 draws black; AND 1 with XOR 0 leaves the background, which the capture fills with
    // the given colour.
    for (int y = 0; y < 8; ++y) andPlane[y * 2] = 0x00;
    HCURSOR c = CreateCursor(nullptr, 0, 0, 16, 16, andPlane.data(), xorPlane.data());
    ASSERT_NE(c, nullptr);
    SetCursor(c);
    Bitmap bm;
    ASSERT_EQ(Y_CaptureMouseCursor(&bm.b, RGB(255, 0, 255), nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(bm.b.nWidth, 16);
    EXPECT_EQ(bm.At(3, 3), 0u);
    EXPECT_EQ(bm.At(12, 3), 0xFF00FFu);
    EXPECT_EQ(bm.At(3, 12), 0xFF00FFu);
    // The cursor is taken out of use before it is destroyed, so the system isn't left pointing at
    // a dead one.
    SetCursor(nullptr);
    DestroyCursor(c);
}

// ---- executables ---------------------------------------------------------

class Exe : public ::testing::Test {
protected:
    static std::string dir;
    // True only when the test DLL was built in full; SetUp skips every test of this fixture
    // otherwise.
    static bool built;
    // Builds the DLL once for all tests of the fixture, since the tool chain is slow to run and
    // the tests only read the result or write changed copies beside it.
    static void SetUpTestSuite() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char t[] = "/tmp/yxscr-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        for (const char *tool : {"x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-gcc", "wrestool", "icotool", "convert",
                                 "bmptopnm"})
            if (!yxtest::HaveProgram(tool)) return;
        // three icons, two cursors, a numbered and a named bitmap
        const std::string script =
            "cd '" + dir + "' && "
            "convert -size 16x16 xc:red -fill blue -draw 'rectangle 0,0 7,7' -alpha set -fill none -draw 'color 15,15 point' i16.png && "
            "convert -size 32x32 xc:lime -fill yellow -draw 'rectangle 4,4 20,20' -alpha set -fill none -draw 'color 31,31 floodfill' i32.png && "
            "convert -size 24x24 xc:navy BMP3:i24.bmp && "
            "convert i16.png i32.png a.ico && convert i24.bmp -type TrueColor b.ico && "
            "convert -size 48x48 xc:'#808000' -fill white -draw 'circle 24,24 24,10' -type Palette -colors 16 c.ico && "
            "convert -size 32x32 xc:none -fill magenta -draw 'rectangle 2,2 12,12' c1.png && "
            "convert -size 32x32 xc:black -fill white -draw 'rectangle 10,10 20,20' c2.png && "
            "icotool -c --cursor --hotspot-x=3 --hotspot-y=4 -o c1.cur c1.png && "
            "icotool -c --cursor --hotspot-x=1 --hotspot-y=1 -o c2.cur c2.png && "
            "convert -size 20x10 xc:orange -fill navy -draw 'rectangle 0,0 4,4' BMP3:b1.bmp && "
            "convert -size 7x5 xc:white -fill red -draw 'point 1,1' -type Palette BMP3:b2.bmp && "
            "printf '1 ICON \"a.ico\"\\n7 ICON \"b.ico\"\\nAPPICON ICON \"c.ico\"\\n3 CURSOR \"c1.cur\"\\n"
            "HAND CURSOR \"c2.cur\"\\n5 BITMAP \"b1.bmp\"\\nLOGO BITMAP \"b2.bmp\"\\n' > r.rc && "
            "x86_64-w64-mingw32-windres r.rc -O coff -o r.o && printf 'int f(void){return 1;}\\n' > d.c && "
            "x86_64-w64-mingw32-gcc -shared -s -o t.dll d.c r.o";
        int rc = 0;
        // The brackets run the chain in a subshell, so the redirection covers every step. The
        // steps are joined by &&, so the first failure gives a non-zero code and leaves built
        // false.
        Sh("(" + script + ") >/dev/null 2>&1", &rc);
        built = rc == 0;
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void SetUp() override {
        if (!built) GTEST_SKIP() << "MinGW, icoutils or ImageMagick missing";
        g_seen = Seen{};
        YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
        Y_SetCaptureOption(&o);
    }
    std::string Dll() const { return dir + "/t.dll"; }
    // RGB pixels and alpha of an image file through ImageMagick
    static std::vector<uint32_t> Rgba(const std::string &file, int &w, int &h) {
        // The [0] picks the first image, as an icon file may hold several. If the size can't be
        // read, w and h keep the caller's zeros and the comparison with the captured size fails.
        const std::string size = Sh("identify -format '%w %h' '" + file + "[0]'");
        if (std::sscanf(size.c_str(), "%d %d", &w, &h) != 2) return {};
        const std::string raw = Sh("convert '" + file + "[0]' -depth 8 rgba:-");
        std::vector<uint32_t> px(raw.size() / 4);
        // Packs alpha, red, green and blue from the top byte down. The casts to uint8_t matter: a
        // plain char may be signed, and a byte of 0x80 or more would spread ones over the higher
        // bits.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint8_t>(raw[i * 4]) << 16 | static_cast<uint8_t>(raw[i * 4 + 1]) << 8 |
                    static_cast<uint8_t>(raw[i * 4 + 2]) | static_cast<uint32_t>(static_cast<uint8_t>(raw[i * 4 + 3])) << 24;
        return px;
    }
    // Compares a captured resource with a picture from the reference tools. Pixels with alpha 0
    // must show the transparent colour given to the capture; for the others the alpha is dropped
    // and the colour compared as it is.
    void ExpectPixels(Bitmap &bm, const std::string &file, uint32_t transparent) {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = Rgba(file, w, h);
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h) << file;
        ASSERT_EQ(bm.b.nWidth, w);
        ASSERT_EQ(bm.b.nHeight, h);
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[static_cast<size_t>(y) * w + x];
                const uint32_t want = (p >> 24) == 0 ? transparent : p & 0xFFFFFF;
                if (bm.At(x, y) != want && bad++ < 3)
                    ADD_FAILURE() << file << " " << x << "," << y << ": " << std::hex << bm.At(x, y) << " against " << want;
            }
        EXPECT_EQ(bad, 0);
    }
};
std::string Exe::dir;
bool Exe::built = false;

// Counts groups and not single images: icon 1 holds a 16 and a 32 pixel picture but is one
// resource. The DLL has three icons, two cursors and two bitmaps.
TEST_F(Exe, CountsAgreeWithWrestool) {
    const std::string list = Sh("wrestool -l '" + Dll() + "'");
    auto count = [&](const char *type) {
        int n = 0;
        // Starting again at at + 1 steps past the match just found, so each listing entry is
        // counted once.
        for (size_t at = list.find(type); at != std::string::npos; at = list.find(type, at + 1)) ++n;
        return n;
    };
    const struct {
        int type;
        int want;
    } cases[] = {{SCR_CAP_BITMAP, count("[type=bitmap ")},
                 {SCR_CAP_ICON, count("[type=group_icon ")},
                 {SCR_CAP_CURSOR, count("[type=group_cursor ")},
                 {SCR_CAP_ALL, count("[type=bitmap ") + count("[type=group_icon ") + count("[type=group_cursor ")}};
    // Guards the comparison itself: if wrestool printed nothing, every count would be 0 and could
    // agree with a library that found nothing.
    EXPECT_EQ(cases[1].want, 3);
    for (const auto &c : cases) {
        int32_t n = -1;
        EXPECT_EQ(Y_CaptureGetResCount(Dll().c_str(), c.type, &n), 1);
        EXPECT_EQ(n, c.want) << c.type;
    }
    // Starts at 9 so that the check for 0 proves an unknown type clears the output.
    int32_t n = 9;
    EXPECT_EQ(Y_CaptureGetResCount(Dll().c_str(), 3, &n), ERROR_CAPTURE_INVALID_RESOURCE_TYPE);
    EXPECT_EQ(n, 0);
    // A missing file and a file that exists but isn't an executable, here the resource script,
    // must give different errors.
    EXPECT_EQ(Y_CaptureGetResCount((dir + "/none.dll").c_str(), 0, &n), ERROR_CAPTURE_FILE_ACCESS_FAILED);
    EXPECT_EQ(Y_CaptureGetResCount((dir + "/r.rc").c_str(), 0, &n), ERROR_CAPTURE_INVALID_32BIT_EXE_OR_DLL);
}

TEST_F(Exe, IconsCursorsAndBitmapsAgreeWithIcoutilsAndNetpbm) {
    const COLORREF tc = RGB(255, 0, 255);
    const std::string x = "cd '" + dir + "' && ";
    // icons by identifier, by name and by index, against wrestool and icotool
    Sh(x + "wrestool -x --type=group_icon --name=1 t.dll > g1.ico && wrestool -x --type=group_icon --name=APPICON t.dll > g3.ico"
           " && icotool -x -w 32 g1.ico -o g1.png && icotool -x g3.ico -o g3.png"
           " && wrestool -x --type=bitmap --name=5 t.dll | bmptopnm > b5.ppm 2>/dev/null"
           " && wrestool -x --type=bitmap --name=LOGO t.dll | bmptopnm > blogo.ppm 2>/dev/null"
           // icotool refuses the group wrestool rebuilds for a cursor: the cursor put in
           " && icotool -x c1.cur -o c3.png");
    // With byIndex 0, id is a number or a name; with 1 it is a position counted from 0. index and
    // idText are what the callback must report, whichever way the resource was asked for. The
    // lowercase "appicon" checks that names match without regard to case.
    const struct {
        int type;
        const char *id;
        int byIndex;
        const char *file;
        int index;
        const char *idText;
    } cases[] = {
        // names come first in the directory, then numbers in order
        {SCR_CAP_ICON, MAKEINTRESOURCEA(1), 0, "g1.png", 1, "1"},
        {SCR_CAP_ICON, "appicon", 0, "g3.png", 0, "APPICON"},
        {SCR_CAP_ICON, MAKEINTRESOURCEA(0), 1, "g3.png", 0, "APPICON"},
        {SCR_CAP_BITMAP, MAKEINTRESOURCEA(5), 0, "b5.ppm", 1, "5"},
        {SCR_CAP_BITMAP, "LOGO", 0, "blogo.ppm", 0, "LOGO"},
        {SCR_CAP_CURSOR, MAKEINTRESOURCEA(3), 0, "c3.png", 1, "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Reset per case, so infos[0] and ids[0] belong to the capture just made.
        g_seen = Seen{};
        Bitmap bm;
        ASSERT_EQ(Y_CaptureFromExe(&bm.b, Dll().c_str(), c.type, c.id, c.byIndex, tc, OnImage, &g_seen), 1);
        ASSERT_EQ(g_seen.infos.size(), 1u);
        EXPECT_EQ(g_seen.infos[0].nResType, c.type);
        EXPECT_EQ(g_seen.infos[0].nResIndex, c.index);
        EXPECT_EQ(g_seen.ids[0], c.idText);
        // Icon 1 has two sizes and g1.png was extracted from the 32 pixel one, so this also checks
        // which picture of a group is chosen.
        ExpectPixels(bm, dir + "/" + c.file, Rgb(tc));
    }
    Bitmap bm;
    // The three icons have positions 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(Y_CaptureFromExe(&bm.b, Dll().c_str(), SCR_CAP_ICON, MAKEINTRESOURCEA(3), 1, tc, nullptr, nullptr),
              ERROR_CAPTURE_INVALID_RESOURCE_INDEX);
    EXPECT_EQ(Y_CaptureFromExe(&bm.b, Dll().c_str(), SCR_CAP_ICON, "NOPE", 0, tc, nullptr, nullptr),
              ERROR_CAPTURE_STRING_ID_NOT_DEFINED);
    EXPECT_EQ(Y_CaptureFromExe(&bm.b, Dll().c_str(), 8, MAKEINTRESOURCEA(1), 0, tc, nullptr, nullptr),
              ERROR_CAPTURE_INVALID_RESOURCE_TYPE);
}

// Gives the whole file as bytes; one that can't be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const std::string &path, const std::vector<uint8_t> &b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Reads a little-endian 32-bit value; at + 3 must be within b. The top byte is widened before the
// shift, since 0x80 or more moved up by 24 doesn't fit a signed int.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The same file with a PE32 optional header (the 32-bit one's fields, its
// directories 16 bytes earlier, the section table moved up behind it).
std::vector<uint8_t> ToPe32(std::vector<uint8_t> b) {
    // The offset at 0x3C leads to the PE signature. The optional header starts 24 bytes on, after
    // the 4-byte signature and the 20-byte file header.
    const uint32_t pe = U32(b, 0x3C), opt = pe + 24;
    const uint16_t size = static_cast<uint16_t>(b[pe + 20] | b[pe + 21] << 8), nsec = static_cast<uint16_t>(b[pe + 6] | b[pe + 7] << 8);
    // A copy, because the original bytes are zeroed and overwritten further down while the new
    // header is put together from them.
    const std::vector<uint8_t> o(b.begin() + opt, b.begin() + opt + size);
    const uint32_t ndirs = U32(o, 108);
    // The first 24 bytes are laid out alike in both formats. From there the pieces add up to 96 +
    // 8 * ndirs bytes against 112 + 8 * ndirs before; with 16 directories that is 224 against 240.
    std::vector<uint8_t> n(o.begin(), o.begin() + 24);
    n.insert(n.end(), 4, 0);                                  // BaseOfData
    n.insert(n.end(), o.begin() + 24, o.begin() + 28);        // ImageBase, low half
    n.insert(n.end(), o.begin() + 32, o.begin() + 72);
    for (int f : {72, 80, 88, 96}) n.insert(n.end(), o.begin() + f, o.begin() + f + 4); // stack and heap sizes
    // Loader flags, the directory count and the directories themselves, taken over unchanged.
    n.insert(n.end(), o.begin() + 104, o.begin() + 112 + 8 * ndirs);
    // The magic 0x10B that marks a PE32 optional header, low byte first.
    n[0] = 0x0B, n[1] = 0x01;
    // Section headers are 40 bytes each. They are saved before the fill, as they have to move up:
    // a reader finds them directly behind the optional header by its stated size, which is updated
    // below.
    const std::vector<uint8_t> secs(b.begin() + opt + size, b.begin() + opt + size + 40 * nsec);
    std::fill(b.begin() + opt, b.begin() + opt + size + 40 * nsec, 0);
    std::copy(n.begin(), n.end(), b.begin() + opt);
    std::copy(secs.begin(), secs.end(), b.begin() + opt + n.size());
    b[pe + 20] = static_cast<uint8_t>(n.size()), b[pe + 21] = static_cast<uint8_t>(n.size() >> 8);
    // Machine type 0x14C, the 32-bit x86 one. Only the headers change, the code inside stays
    // 64-bit, so the result is good for reading resources and not for loading.
    b[pe + 4] = 0x4C, b[pe + 5] = 0x01;
    return b;
}

TEST_F(Exe, Pe32FileReadsAsWrestoolReadsIt) {
    const std::string path = dir + "/t32.dll";
    WriteAll(path, ToPe32(ReadAll(Dll())));
    // The search text doesn't match "PE32+ executable", so this proves the conversion took effect.
    ASSERT_NE(Sh("file '" + path + "'").find("PE32 executable"), std::string::npos);
    const std::string list = Sh("wrestool -l '" + path + "'");
    int icons = 0;
    for (size_t at = list.find("[type=group_icon "); at != std::string::npos; at = list.find("[type=group_icon ", at + 1)) ++icons;
    ASSERT_EQ(icons, 3);
    int32_t n = 0;
    EXPECT_EQ(Y_CaptureGetResCount(path.c_str(), SCR_CAP_ICON, &n), 1);
    EXPECT_EQ(n, icons);
    // The resources are the same bytes in both files, so the 32-bit path must give exactly the
    // picture of the 64-bit one.
    Bitmap a, b;
    ASSERT_EQ(Y_CaptureFromExe(&a.b, path.c_str(), SCR_CAP_ICON, "APPICON", 0, 0, nullptr, nullptr), 1);
    ASSERT_EQ(Y_CaptureFromExe(&b.b, Dll().c_str(), SCR_CAP_ICON, "APPICON", 0, 0, nullptr, nullptr), 1);
    ASSERT_EQ(a.b.nWidth, b.b.nWidth);
    for (int y = 0; y < a.b.nHeight; ++y)
        for (int x = 0; x < a.b.nWidth; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y));
}

// Makes four broken copies of the DLL, each with a different fault in its resource tree. Counting
// and extracting must both refuse them with an error, without looping or reading outside the file.
TEST_F(Exe, DamagedFilesGive333) {
    const std::vector<uint8_t> good = ReadAll(Dll());
    ASSERT_GT(good.size(), 1024u);
    // the resource directory's file offset, from the section holding it
    const uint32_t pe = U32(good, 0x3C), opt = pe + 24;
    // Data directories start at 112 in a PE32+ optional header and take 8 bytes each; the resource
    // one is the third, hence 16 more.
    const uint32_t rva = U32(good, opt + 112 + 16);
    const uint16_t nsec = static_cast<uint16_t>(good[pe + 6] | good[pe + 7] << 8);
    const uint32_t secs = opt + (good[pe + 20] | good[pe + 21] << 8);
    uint32_t root = 0;
    for (uint32_t i = 0; i < nsec; ++i) {
        // A section header has its address at 12, its raw size at 16 and its file offset at 20. An
        // address of 0x9010 in a section at 0x9000 stored at 0x2600 would be at 0x2610 in the
        // file.
        const uint32_t s = secs + i * 40, va = U32(good, s + 12);
        if (rva >= va && rva < va + U32(good, s + 16)) root = U32(good, s + 20) + (rva - va);
    }
    ASSERT_NE(root, 0u);
    std::vector<std::vector<uint8_t>> bad;
    // cut inside the resources
    bad.emplace_back(good.begin(), good.begin() + root + 40);
    // the first type's directory points back at the root
    std::vector<uint8_t> loop = good;
    // The directory header is 16 bytes, and each entry is an identifier followed by an offset.
    // This is the offset of the first entry. Set to 0x80000000 it says "subdirectory at 0", which
    // is the root again, so a walk that trusted it would go round.
    const size_t entry = root + 16 + 4;
    loop[entry] = 0, loop[entry + 1] = 0, loop[entry + 2] = 0, loop[entry + 3] = 0x80;
    bad.push_back(loop);
    // a directory claiming 65535 entries
    std::vector<uint8_t> many = good;
    // Bytes 14 and 15 hold the count of numbered entries. So many 8-byte entries need over 500 KB.
    many[root + 14] = 0xFF, many[root + 15] = 0xFF;
    bad.push_back(many);
    // a data entry past the end of the file
    bad.push_back(good);
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string path = dir + "/bad" + std::to_string(i) + ".dll";
        if (i == 3) {
            // the data entries (rva, size, code page, 0) made to run past the file
            std::vector<uint8_t> &b = bad[i];
            // Looks through the first 4 KB of the resources for four words shaped like a data
            // entry: an address near the resources, a size from 1 to 0xFFFF and a zero at the end.
            // Changing the size's top byte turns 0x2E8 into 0x7F0002E8, far past the end.
            for (size_t at = root; at + 16 <= b.size() && at < root + 4096; at += 4)
                if (U32(b, at) >= rva && U32(b, at) < rva + 0x10000 && U32(b, at + 4) > 0 && U32(b, at + 4) < 0x10000 &&
                    U32(b, at + 12) == 0)
                    b[at + 7] = 0x7F;
        }
        WriteAll(path, bad[i]);
        int32_t n = 0;
        EXPECT_EQ(Y_CaptureGetResCount(path.c_str(), SCR_CAP_ALL, &n), ERROR_CAPTURE_INVALID_32BIT_EXE_OR_DLL) << i;
        Bitmap bm;
        // Asks for the first icon by position, so the broken tree has to be walked before any
        // resource is found.
        EXPECT_EQ(Y_CaptureFromExe(&bm.b, path.c_str(), SCR_CAP_ICON, MAKEINTRESOURCEA(0), 1, 0, nullptr, nullptr),
                  ERROR_CAPTURE_INVALID_32BIT_EXE_OR_DLL)
            << i;
    }
}

// ---- an X display ----------------------------------------------------------

TEST(XDisplay, FullScreenAndAreaEqualXwd) {
    for (const char *tool : {"Xvfb", "xwd", "convert", "display"})
        if (!yxtest::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
    yxtest::Xvfb x;
    ASSERT_TRUE(x.Start(200, 150));
    char t[] = "/tmp/yxscrx-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string dir = t, env = "DISPLAY=" + x.Display() + " ";
    // The picture becomes the root window's background, so the X screen shows known colours
    // without a window manager.
    Sh("cd '" + dir + "' && convert -size 200x150 gradient:red-blue -fill lime -draw 'rectangle 20,30 80,90' p.png && " +
       env + "display -window root p.png >/dev/null 2>&1");
    // xwd reads the same root window on its own; converted to raw RGB it gives three bytes per
    // pixel, row by row.
    const std::string raw = Sh(env + "xwd -root -silent | convert xwd:- rgb:-");
    ASSERT_EQ(raw.size(), 200u * 150 * 3);
    // Points the library at the X display instead of the virtual screen. It is unset right after
    // the capture and before the result is asserted, so a failure can't carry it into later tests.
    setenv("YX_SCREENCAP_X_DISPLAY", x.Display().c_str(), 1);
    YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    Y_SetCaptureOption(&o);
    Bitmap bm;
    const int rc = Y_CaptureFullScreen(&bm.b, nullptr, nullptr, nullptr);
    unsetenv("YX_SCREENCAP_X_DISPLAY");
    ASSERT_EQ(rc, 1);
    ASSERT_EQ(bm.b.nWidth, 200);
    ASSERT_EQ(bm.b.nHeight, 150);
    int bad = 0;
    for (int y = 0; y < 150; ++y)
        for (int xx = 0; xx < 200; ++xx) {
            const size_t i = (static_cast<size_t>(y) * 200 + xx) * 3;
            const uint32_t want = static_cast<uint8_t>(raw[i]) << 16 | static_cast<uint8_t>(raw[i + 1]) << 8 |
                                  static_cast<uint8_t>(raw[i + 2]);
            if (bm.At(xx, y) != want) ++bad;
        }
    EXPECT_EQ(bad, 0);
    // A point inside the green rectangle. It proves the picture was really drawn, since two blank
    // screens would also agree with each other.
    EXPECT_EQ(bm.At(50, 60), 0x00FF00u);

    // an area drawn on the virtual screen takes the display's pixels
    setenv("YX_SCREENCAP_X_DISPLAY", x.Display().c_str(), 1);
    YORLCAPTUREAREAOPTION a{};
    Y_GetDefaultAreaOption(&a);
    Bitmap area;
    ASSERT_EQ(Y_CaptureArea(&area.b, &a, nullptr, nullptr, nullptr), 1);
    YxTestMouse(GetCapture(), WM_LBUTTONDOWN, 10, 20, MK_LBUTTON);
    // The image is taken when the button is released, so the variable has to stay set until after
    // this line.
    YxTestMouse(GetCapture(), WM_LBUTTONUP, 90, 100, 0);
    unsetenv("YX_SCREENCAP_X_DISPLAY");
    ASSERT_EQ(area.b.nWidth, 80);
    ASSERT_EQ(area.b.nHeight, 80);
    bad = 0;
    for (int y = 0; y < 80; ++y)
        for (int xx = 0; xx < 80; ++xx) {
            // Moves from the area to the whole screen by its corner (10, 20): the area's pixel (0,
            // 0) is (20 * 200 + 10) * 3 = 12030 bytes into the xwd data.
            const size_t i = (static_cast<size_t>(y + 20) * 200 + xx + 10) * 3;
            const uint32_t want = static_cast<uint8_t>(raw[i]) << 16 | static_cast<uint8_t>(raw[i + 1]) << 8 |
                                  static_cast<uint8_t>(raw[i + 2]);
            if (area.At(xx, y) != want) ++bad;
        }
    EXPECT_EQ(bad, 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
