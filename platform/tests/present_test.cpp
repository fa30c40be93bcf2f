// The presenter on a virtual X server of the test's own: what the windows
// show on the X screen (read back by xwd), and X input (made by xdotool)
// reaching them as a person's would.
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>
#include <yxplat_xvfb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The one X server the tests share. It is made before the first test and deleted after the last,
// and helper threads use it too, so each of them must be joined before its test ends.
yxtest::Xvfb *g_x = nullptr;
// True only once the presenter has opened the server's display. The fixture's SetUp checks it, and
// the test that makes presenting end sets it again after reopening.
bool g_presenting = false;

// Runs once around all the tests. When a program is missing or the server does not start it
// returns quietly and leaves g_presenting false; the failure is then reported by each Present test
// through NEED_DISPLAY.
class XEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (!yxtest::HaveProgram("xdotool") || !yxtest::HaveProgram("xwd")) return;
        g_x = new yxtest::Xvfb;
        if (!g_x->Start()) return;
        g_presenting = YxPresentOpen(g_x->Display().c_str()) != FALSE;
    }
    void TearDown() override {
        delete g_x;
        g_x = nullptr;
    }
};
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto *g_env = testing::AddGlobalTestEnvironment(new XEnvironment);

// FAIL returns from the function it stands in, so this fits only functions that return void. Used
// in the fixture's SetUp, it makes GoogleTest skip the test's body but still run TearDown.
#define NEED_DISPLAY()                                                          \
    do {                                                                        \
        if (!g_presenting) FAIL() << "no Xvfb, xdotool or xwd here";           \
    } while (0)

// Given to WaitFor by the thread that owns the windows, so that their messages are handled while a
// condition is awaited. Without it paints and input would stay queued and the wait would run out.
void Pump() { YxTestPump(); }

// The pattern: every pixel a colour of its own place.
COLORREF PatternAt(int x, int y) { return RGB((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255); }

// Paints the pattern and writes the input it gets, as short texts, to the vector whose address is
// in GWLP_USERDATA; with 0 there nothing is logged. The vectors are locals of the tests, so a test
// must set the value back to 0 before it returns: TearDown destroys the window later. Except for
// WM_PAINT, messages go on to DefWindowProcA after being logged.
LRESULT CALLBACK PatternProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        std::vector<uint32_t> px(static_cast<size_t>(c.right) * c.bottom);
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right; ++x) {
                const COLORREF cr = PatternAt(x, y);
                // A COLORREF has red in its low byte, a 32-bit DIB pixel has blue there, so the
                // channels are swapped. At (1, 0) the colour is RGB(7, 0, 3), stored as 0x030007,
                // and the pixel becomes 0x070003.
                px[static_cast<size_t>(y) * c.right + x] = (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr);
            }
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = c.right;
        // A negative height means the rows run from the top down, which is the order px was filled
        // in.
        bi.bmiHeader.biHeight = -c.bottom;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        StretchDIBits(dc, 0, 0, c.right, c.bottom, 0, 0, c.right, c.bottom, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        EndPaint(h, &ps);
        return 0;
    }
    if (m == WM_LBUTTONDOWN) {
        auto *log = reinterpret_cast<std::vector<std::string> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // The coordinates are packed as signed 16-bit values; the cast to short keeps a point left
        // of or above the client area negative.
        if (log) log->push_back("down " + std::to_string(static_cast<short>(LOWORD(l))) + "," + std::to_string(static_cast<short>(HIWORD(l))));
    }
    // Sent in place of a second WM_LBUTTONDOWN, and only because the class has CS_DBLCLKS. A
    // double click therefore logs "down x,y" and then "double".
    if (m == WM_LBUTTONDBLCLK) {
        auto *log = reinterpret_cast<std::vector<std::string> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (log) log->push_back("double");
    }
    if (m == WM_VSCROLL) {
        auto *log = reinterpret_cast<std::vector<std::string> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // SB_ENDSCROLL, which closes a scroll action, is left out so that a click on an arrow logs
        // one line. The high word is a position only for the two thumb codes, so only they log it,
        // as in "vscroll 5 20".
        if (log && LOWORD(w) != SB_ENDSCROLL)
            log->push_back("vscroll " + std::to_string(LOWORD(w)) + (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION ? " " + std::to_string(HIWORD(w)) : ""));
    }
    if (m == WM_CHAR) {
        auto *log = reinterpret_cast<std::vector<std::string> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (log) log->push_back(std::string("char ") + static_cast<char>(w));
    }
    return DefWindowProcA(h, m, w, l);
}

// Registers the pattern class, keeps the windows a test makes and destroys those still there at
// the end, so that no window lies over the next test's on the shared screen.
class Present : public testing::Test {
protected:
    void SetUp() override {
        NEED_DISPLAY();
        // The class stays registered for the whole process, and a second registration under the
        // same name would fail, so only the first test does it.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = PatternProc;
            wc.lpszClassName = "YxPresentPattern";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
    }
    void TearDown() override {
        // A test may have closed its window already, by the close box for one, so each handle is
        // checked first. The pump afterwards lets the destruction be handled before the next test
        // begins.
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
        if (g_presenting) Pump();
    }
    // WS_VISIBLE is added to whatever style is given. A failed creation is recorded as a null
    // handle, which TearDown passes over; the caller has to check the result.
    HWND Make(const char *title, int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW) {
        HWND wnd = CreateWindowExA(0, "YxPresentPattern", title, style | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
        made_.push_back(wnd);
        return wnd;
    }
    // The client area on the X screen against the window's own surface with
    // its children drawn over it.
    static bool ScreenShowsClient(HWND h, std::string *why = nullptr) {
        RECT c;
        GetClientRect(h, &c);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        // Both pictures are packed RGB, three bytes a pixel with no row padding, so one memcmp of
        // 3 bytes compares a pixel.
        std::vector<BYTE> mine(static_cast<size_t>(c.right) * c.bottom * 3);
        if (!YxTestReadWindowTree(h, 0, 0, c.right, c.bottom, mine.data())) return false;
        std::vector<uint8_t> screen;
        if (!g_x->ReadScreen(screen)) return false;
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right; ++x) {
                const int sx = o.x + x, sy = o.y + y;
                // Pixels beyond the edge of the screen cannot be read back and are skipped. A
                // window wholly off the screen would thus compare as equal, so a test has to place
                // its window where it can be seen.
                if (sx < 0 || sy < 0 || sx >= yxtest::Xvfb::kWidth || sy >= yxtest::Xvfb::kHeight) continue;
                const uint8_t *s = &screen[(static_cast<size_t>(sy) * yxtest::Xvfb::kWidth + sx) * 3];
                const BYTE *m = &mine[(static_cast<size_t>(y) * c.right + x) * 3];
                // Stops at the first pixel that differs and describes it. Callers poll this
                // function, so the text they print belongs to the last mismatch found, and a
                // failed read leaves it as it was.
                if (memcmp(s, m, 3) != 0) {
                    if (why)
                        *why = "(" + std::to_string(x) + "," + std::to_string(y) + ") screen " + std::to_string(s[0]) + " " +
                               std::to_string(s[1]) + " " + std::to_string(s[2]) + " surface " + std::to_string(m[0]) +
                               " " + std::to_string(m[1]) + " " + std::to_string(m[2]);
                    return false;
                }
            }
        return true;
    }
    static std::string XId(const char *title) {
        // The title is matched as a whole, since xdotool takes a regular expression and would
        // otherwise find it inside longer titles. Of several ids, one to a line, the first is
        // used. An empty result means no such X window, which the tests use to wait for a window
        // both to appear and to go.
        std::string id = g_x->Tool(std::string("search --name '^") + title + "$'");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        const size_t nl = id.find('\n');
        return nl == std::string::npos ? id : id.substr(0, nl);
    }
    std::vector<HWND> made_;
};

TEST_F(Present, WindowShowsItsSurfaceExactlyAfterMoveAndResize) {
    HWND h = Make("pattern one", 50, 60, 320, 210);
    ASSERT_TRUE(h);
    std::string why;
    // Painting and presenting take their time after the window is made, so the comparison is
    // repeated for up to 5 seconds.
    EXPECT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    // the surface holds the pattern, so the screen does too
    BYTE px[3];
    // The comparison above would also hold if surface and screen were both blank. Reading one
    // pixel ties them to the pattern: at (17, 23) it is RGB(119, 115, 120).
    ASSERT_TRUE(YxTestReadWindow(h, 17, 23, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), PatternAt(17, 23));

    const std::string id = XId("pattern one");
    ASSERT_FALSE(id.empty());
    // The move is made on the X side, so the window can learn its new place only through the
    // presenter. The resize below goes the same way.
    g_x->Tool("windowmove " + id + " 300 250");
    EXPECT_TRUE(yxtest::WaitFor([&] {
        RECT r;
        GetWindowRect(h, &r);
        return r.left == 300 && r.top == 250;
    }, Pump, 5000));
    EXPECT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;

    g_x->Tool("windowsize " + id + " 400 330");
    EXPECT_TRUE(yxtest::WaitFor([&] {
        RECT r;
        GetWindowRect(h, &r);
        return r.right - r.left == 400 && r.bottom - r.top == 330;
    }, Pump, 5000));
    RECT c;
    GetClientRect(h, &c);
    // The frame takes 4 pixels on each side, which leaves 392 of the 400. The wait that follows
    // passes only when the larger area has been painted and shown.
    EXPECT_EQ(c.right, 400 - 8);
    EXPECT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
}

// The menu bar stands between the caption and the client area as the
// platform draws it; a click on a bar item opens its popup.
TEST_F(Present, MenuBarIsShownAndAClickOpensItsPopup) {
    HWND h = Make("bar one", 120, 80, 300, 200);
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 301, "&Open");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ASSERT_TRUE(SetMenu(h, bar));
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(h, bar, 0, &item));
    RECT c;
    GetClientRect(h, &c);
    const int cy = GetSystemMetrics(SM_CYMENU);
    // The bar is compared on its own because ScreenShowsClient covers only the client area. The
    // first item starts at the bar's left end, so its rectangle, in screen coordinates, serves as
    // the origin of the whole strip.
    std::vector<BYTE> mine(static_cast<size_t>(c.right) * cy * 3);
    ASSERT_TRUE(YxTestReadMenuBar(h, 0, 0, c.right, cy, mine.data()));
    std::vector<uint8_t> screen;
    ASSERT_TRUE(g_x->ReadScreen(screen));
    int differ = 0;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < c.right; ++x)
            if (memcmp(&screen[(static_cast<size_t>(item.top + y) * yxtest::Xvfb::kWidth + item.left + x) * 3],
                       &mine[(static_cast<size_t>(y) * c.right + x) * 3], 3) != 0)
                ++differ;
    EXPECT_EQ(differ, 0);
    // the popup that opens is answered by the script (which wins on a display too)
    struct Opened {
        HMENU menu = nullptr;
        POINT at{0, 0};
    } opened;
    // The lambda captures nothing, since it is passed as a plain function; what it learns goes
    // through the pointer to opened. That struct is a local, so the script has to be taken off
    // again before the test ends.
    YxTestSetMenuScript(
        [](HMENU m, HWND, int x, int y, void *p) -> UINT {
            auto *o = static_cast<Opened *>(p);
            o->menu = m, o->at = POINT{x, y};
            return 0;
        },
        &opened);
    g_x->Tool("mousemove " + std::to_string(item.left + 5) + " " + std::to_string(item.top + 5) + " click 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return opened.menu != nullptr; }, Pump, 5000));
    EXPECT_EQ(opened.menu, file);
    // The popup is expected with its top left corner at the bottom left corner of the item.
    EXPECT_EQ(opened.at.x, item.left);
    EXPECT_EQ(opened.at.y, item.bottom);
    YxTestSetMenuScript(nullptr, nullptr);
    // The bar is taken off the window before it is destroyed, so the window does not keep a dead
    // handle. DestroyMenu also destroys the File popup, which hangs from the bar.
    SetMenu(h, nullptr);
    DestroyMenu(bar);
}

TEST_F(Present, ClicksDoubleClicksAndTypingReachTheWindow) {
    HWND h = Make("input one", 500, 100, 300, 200);
    std::vector<std::string> log;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // The click is given in screen coordinates, 40 right and 30 down from the client origin, and
    // must arrive as client coordinates: "down 40,30".
    g_x->Tool("mousemove " + std::to_string(o.x + 40) + " " + std::to_string(o.y + 30) + " click 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return !log.empty(); }, Pump, 5000));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "down 40,30");
    EXPECT_EQ(GetActiveWindow(), h);
    log.clear();
    // The pause is longer than the usual double-click time of 500 ms. The two clicks that follow
    // are 80 ms apart and so do make a pair; without the pause the first of them could pair with
    // the click above.
    usleep(600000); // not a double click with the click before
    g_x->Tool("click --repeat 2 --delay 80 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return log.size() >= 2; }, Pump, 5000));
    EXPECT_EQ(log, (std::vector<std::string>{"down 40,30", "double"}));
    log.clear();
    SetFocus(h);
    g_x->Tool("type --delay 20 'aZ.'");
    EXPECT_TRUE(yxtest::WaitFor([&] { return log.size() >= 3; }, Pump, 5000));
    EXPECT_EQ(log, (std::vector<std::string>{"char a", "char Z", "char ."}));
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
}

TEST_F(Present, CaptionDragMovesAndCloseBoxCloses) {
    HWND h = Make("drag one", 100, 400, 260, 160);
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    // the caption from (100 + 60, 400 + 10) to 80 right and 40 down
    g_x->Tool("mousemove 160 410 mousedown 1 mousemove 200 430 mousemove 240 450 mouseup 1");
    // The pointer goes from (160, 410) to (240, 450), so the window's corner must go from (100,
    // 400) to (180, 440).
    EXPECT_TRUE(yxtest::WaitFor([&] {
        RECT r;
        GetWindowRect(h, &r);
        return r.left == 180 && r.top == 440;
    }, Pump, 5000));
    EXPECT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    // the sizing corner dragged by (40, 30)
    RECT before;
    // The drag is held 2 pixels inside the corner and ends at right + 38 and bottom + 28, which is
    // 40 and 30 further on. The size goes from 260 by 160 to 300 by 190 while the top left corner
    // stays.
    GetWindowRect(h, &before);
    g_x->Tool("mousemove " + std::to_string(before.right - 2) + " " + std::to_string(before.bottom - 2) +
              " mousedown 1 mousemove " + std::to_string(before.right + 18) + " " + std::to_string(before.bottom + 13) +
              " mousemove " + std::to_string(before.right + 38) + " " + std::to_string(before.bottom + 28) + " mouseup 1");
    EXPECT_TRUE(yxtest::WaitFor([&] {
        RECT r;
        GetWindowRect(h, &r);
        return r.right - r.left == 300 && r.bottom - r.top == 190 && r.left == before.left && r.top == before.top;
    }, Pump, 5000));
    EXPECT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    // the close box at the caption's right end
    RECT r;
    GetWindowRect(h, &r);
    g_x->Tool("mousemove " + std::to_string(r.right - 4 - 7) + " " + std::to_string(r.top + 4 + 8) + " click 1");
    // First the window itself must be gone, as the default answer to a close request destroys it;
    // then its X window must vanish from the server too.
    EXPECT_TRUE(yxtest::WaitFor([&] { return !IsWindow(h); }, Pump, 5000));
    EXPECT_TRUE(yxtest::WaitFor([&] { return XId("drag one").empty(); }, Pump, 5000));
}

// Clicks a point of a window another thread waits in, once find() names it.
class Clicker {
public:
    // For calls that do not return until they are answered, such as MessageBoxA. The thread polls
    // find every 10 ms for up to 5 seconds and clicks the point it gives. Both functions run on
    // this thread and refer to the test's locals, so the Clicker must be declared after them: it
    // is then destroyed, and its thread joined, first.
    Clicker(std::function<bool(POINT *)> find, std::function<void()> unblock) {
        thread_ = std::thread([this, find, unblock] {
            POINT p{};
            bool found = false;
            for (uint64_t until = yxtest::NowMs() + 5000; !found && yxtest::NowMs() < until;) {
                found = find(&p);
                if (!found) usleep(10000);
            }
            if (found) {
                usleep(100000); // shown and painted
                g_x->Tool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
            }
            // never left waiting: the loop is ended if the click did not do it
            for (uint64_t until = yxtest::NowMs() + 5000; !done_ && yxtest::NowMs() < until;) usleep(10000);
            // done_ is set when the Clicker goes out of scope, after the blocked call has
            // returned. If it is still false 5 seconds after the click, or after the search gave
            // up, the call is still waiting and unblock has to end it.
            if (!done_) unblock();
        });
    }
    // The flag comes before the join, or the join would wait out the whole 5 seconds and unblock
    // would be run for a call that had already returned.
    ~Clicker() {
        done_ = true;
        thread_.join();
    }

private:
    // Written by the test's thread and read by the other, hence atomic. The thread starts in the
    // constructor's body, when this member is already initialised.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A window's own scroll bar: the arrows step, the trough pages, the thumb drags.
TEST_F(Present, ScrollBarArrowsTroughAndThumb) {
    HWND h = Make("bars one", 700, 60, 300, 300, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With 100 lines and a page of 25 the highest position is 99 - 25 + 1 = 75.
    si.nMin = 0, si.nMax = 99, si.nPage = 25, si.nPos = 0;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    std::vector<std::string> log;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    RECT c;
    GetClientRect(h, &c);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // The bar lies outside the client area, just right of it, so its middle is half a bar's width
    // past the client's right edge.
    const int barX = o.x + c.right + GetSystemMetrics(SM_CXVSCROLL) / 2, arrow = GetSystemMetrics(SM_CXVSCROLL); // square arrows
    // The thumb takes the page's share of the track, a quarter, and can travel over the other
    // three quarters. A drag of a fifth of the track is then 75 * (1/5) / (3/4) = 20 lines.
    const int track = c.bottom - 2 * arrow, thumb = track * 25 / 100;
    struct Case {
        std::string tool;
        std::vector<std::string> want;
    };
    auto at = [&](int y) { return std::to_string(barX) + " " + std::to_string(o.y + y); };
    // The window only logs the scroll codes and does not move its position, so the thumb is at the
    // top for every case. The last one relies on that when it takes hold of the thumb's middle.
    for (const Case &k : std::vector<Case>{
             {"mousemove " + at(c.bottom - arrow / 2) + " click 1", {"vscroll 1"}},                   // SB_LINEDOWN
             {"mousemove " + at(arrow / 2) + " click 1", {"vscroll 0"}},                             // SB_LINEUP
             {"mousemove " + at(c.bottom - arrow - 5) + " click 1", {"vscroll 3"}},                  // SB_PAGEDOWN
             {"mousemove " + at(arrow + thumb / 2) + " mousedown 1 mousemove " + at(arrow + thumb / 2 + track / 5) +
                  " mouseup 1",
              {"vscroll 5 ~20", "vscroll 4 ~20"}}}) { // SB_THUMBTRACK, SB_THUMBPOSITION near 75 * (1/5) / (3/4)
        log.clear();
        g_x->Tool(k.tool);
        EXPECT_TRUE(yxtest::WaitFor([&] { return log.size() >= k.want.size(); }, Pump, 5000)) << k.tool;
        // Fatal because the loop below indexes want by the log's length; it also catches a
        // notification too many.
        ASSERT_EQ(log.size(), k.want.size()) << k.tool;
        for (size_t i = 0; i < log.size(); ++i) {
            // A "~" marks a number that may be off by one, since the position comes from whole
            // pixels. In "vscroll 5 ~20" the text before the mark must match exactly and the
            // number after it need only be near.
            const size_t tilde = k.want[i].find('~');
            if (tilde == std::string::npos) {
                EXPECT_EQ(log[i], k.want[i]) << k.tool;
                continue;
            }
            // a thumb position, to the nearest line of the track's pixels
            EXPECT_EQ(log[i].substr(0, tilde), k.want[i].substr(0, tilde)) << k.tool;
            EXPECT_NEAR(atoi(log[i].c_str() + tilde), atoi(k.want[i].c_str() + tilde + 1), 1) << log[i];
        }
    }
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
}

TEST_F(Present, MessageBoxAnsweredByAClickOnItsButton) {
    HWND owner = Make("owner one", 40, 40, 400, 300);
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("owner one").empty(); }, Pump, 5000));
    // The log may hold boxes from earlier; clearing it makes the count of 2 below stand for the
    // two boxes of this loop.
    YxTestUserLogClear();
    for (int button : {IDNO, IDCANCEL}) {
        std::atomic<HWND> box{nullptr};
        Clicker c(
            [&](POINT *p) {
                // This runs on the Clicker's thread and counts on GetActiveWindow to report the
                // box that the test's thread has open. Until the box is active the owner may be
                // returned, so that one is passed over.
                HWND a = GetActiveWindow();
                HWND b = a && a != owner ? GetDlgItem(a, button) : nullptr;
                RECT r;
                if (!b || !GetWindowRect(b, &r)) return false;
                box = a;
                *p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                return true;
            },
            [&] { PostMessageA(box.load(), WM_COMMAND, IDOK, 0); });
        // Blocks until the box is answered. Should the click fail, unblock answers with IDOK,
        // which is neither of the buttons looked for, so the comparison fails instead of the test
        // hanging.
        EXPECT_EQ(MessageBoxA(owner, "Keep the changes?", "Question", MB_YESNOCANCEL), button);
    }
    ASSERT_EQ(YxTestUserLogCount(), 2);
    YxTestUserLogEntry e{};
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_EQ(e.nAnswer, IDNO);
    EXPECT_STREQ(e.szCaption, "Question");
    // an answer a test queued still wins
    YxTestQueueMessageBoxAnswer(IDYES);
    // No Clicker runs here, so only the queued answer can end this call.
    EXPECT_EQ(MessageBoxA(owner, "Again?", "Question", MB_YESNO), IDYES);
    YxTestUserLogClear();
}

TEST_F(Present, PopupMenuChosenWithTheMouse) {
    HWND owner = Make("menu owner", 40, 40, 400, 300);
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("menu owner").empty(); }, Pump, 5000));
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 101, "One");
    AppendMenuA(m, MF_STRING, 102, "Two");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING | MF_GRAYED, 103, "Three");
    AppendMenuA(m, MF_STRING, 104, "Four");
    struct Case {
        // The menu has a border of 1 and items 20 high, and the last 10 goes to an item's middle.
        // So 31 falls in the second item, and 1 + 20 + 20 + 8 + 20 + 10 = 79 in the fourth text
        // item.
        int dy;     // from the menu's top, -1000: outside it
        UINT want;
    };
    // the second item; the last (after the separator's 8 and the grayed item's 20); outside
    for (const Case &k : {Case{1 + 20 + 10, 102u}, Case{1 + 20 + 20 + 8 + 20 + 10, 104u}, Case{-1000, 0u}}) {
        std::atomic<HWND> menu{nullptr};
        Clicker c(
            [&](POINT *p) {
                // An open menu holds the mouse capture, which is how the other thread finds its
                // window. Until there is one, find returns false and is asked again.
                HWND w = GetCapture();
                RECT r;
                if (!w || !GetWindowRect(w, &r)) return false;
                menu = w;
                *p = k.dy == -1000 ? POINT{r.right + 100, r.bottom + 100} : POINT{r.left + 20, r.top + k.dy};
                return true;
            },
            [&] { PostMessageA(menu.load(), WM_KEYDOWN, VK_ESCAPE, 0); });
        // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND. Being
        // dismissed by a click outside, or by the Escape of unblock, gives 0.
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD, 300, 200, 0, owner, nullptr)), k.want) << k.dy;
    }
    DestroyMenu(m);
}

// A click on an item with a submenu opens it beside the item (the window
// is told first); a click in it is the menu's choice.
TEST_F(Present, PopupSubmenuOpensBesideItsItem) {
    HWND owner = Make("submenu owner", 40, 40, 400, 300);
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("submenu owner").empty(); }, Pump, 5000));
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 201, "Inner");
    AppendMenuA(sub, MF_STRING, 202, "Other");
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 101, "One");
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    // The two threads work in turn through these: the first stores the outer menu, and the second
    // does nothing until it is there.
    std::atomic<HWND> outer{nullptr}, inner{nullptr};
    RECT outerRect{}, innerRect{};
    // the second item of the outer menu, then the second of the submenu
    Clicker first(
        [&](POINT *p) {
            HWND w = GetCapture();
            if (!w || !GetWindowRect(w, &outerRect)) return false;
            outer = w;
            *p = POINT{outerRect.left + 20, outerRect.top + 1 + 20 + 10};
            return true;
        },
        [&] { PostMessageA(outer.load(), WM_KEYDOWN, VK_ESCAPE, 0); });
    Clicker second(
        [&](POINT *p) {
            HWND w = GetCapture();
            // The capture stays with the outer menu until the submenu opens, so a holder other
            // than the outer one is the submenu.
            if (!w || !outer.load() || w == outer.load() || !GetWindowRect(w, &innerRect)) return false;
            inner = w;
            *p = POINT{innerRect.left + 20, innerRect.top + 1 + 20 + 10};
            return true;
        },
        [&] {
            // The submenu may not have opened at all. Then there is nothing to close here, and the
            // first Clicker's unblock ends the outer menu.
            if (inner.load()) PostMessageA(inner.load(), WM_KEYDOWN, VK_ESCAPE, 0);
        });
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, owner, nullptr)), 202u);
    EXPECT_GE(innerRect.left, outerRect.right - 4) << "beside the outer menu";
    // The item it opened from is the second, one row of 20 below the outer menu's border. The
    // submenu is therefore 20 lower than the outer menu, and the first items of the one line up
    // with the second of the other.
    EXPECT_EQ(innerRect.top + 1, outerRect.top + 1 + 20) << "its first item level with the item it opened from";
    DestroyMenu(m);
}

TEST_F(Present, ComboListDropsDownAndAClickSelects) {
    HWND owner = Make("combo owner", 600, 300, 300, 250);
    // For a drop-down combo box the height of 120 includes the list, not just the closed field.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 20, 20, 150, 120, owner,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(combo);
    for (const char *s : {"red", "green", "blue", "black"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(owner, &why); }, Pump, 5000)) << why;
    RECT r;
    GetWindowRect(combo, &r);
    // The drop button is at the right end of the field, so the click goes 5 pixels in from that
    // edge.
    g_x->Tool("mousemove " + std::to_string(r.right - 5) + " " + std::to_string(r.top + 5) + " click 1");
    ASSERT_TRUE(yxtest::WaitFor([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, Pump, 5000));
    // The open list holds the capture; that gives its window without knowing its class.
    HWND list = GetCapture();
    ASSERT_TRUE(list);
    RECT lr;
    GetWindowRect(list, &lr);
    // the list shows on the screen before it is clicked
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(list, &why); }, Pump, 5000)) << why;
    const int rows = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(rows, 0);
    // Below the border of 1 come two whole rows, and half a row more reaches the middle of the
    // third: index 2, "blue".
    g_x->Tool("mousemove " + std::to_string(lr.left + 10) + " " + std::to_string(lr.top + 1 + 2 * rows + rows / 2) + " click 1");
    EXPECT_TRUE(yxtest::WaitFor([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }, Pump, 5000));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
}

// The colour and font dialogs are shown for a person; a test script still
// drives them, and Escape on the display cancels.
TEST_F(Present, ColourAndFontDialogsOnTheDisplay) {
    HWND owner = Make("dialog owner", 40, 40, 300, 200);
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("dialog owner").empty(); }, Pump, 5000));
    // What the script does to a dialog: it types the fields in order, then clicks the checks, then
    // OK. The old texts are gathered in seen, each followed by a semicolon.
    struct Typed {
        std::vector<std::pair<int, const char *>> fields;
        std::vector<int> checks;
        std::string seen; // what the dialog showed first
    };
    auto script = [](HWND d, void *ctx) -> BOOL {
        auto *t = static_cast<Typed *>(ctx);
        char buf[64];
        for (auto &f : t->fields) {
            // Read before the typing replaces it, so seen shows what the dialog was filled with
            // from the caller's structure.
            GetDlgItemTextA(d, f.first, buf, sizeof buf);
            t->seen += std::string(buf) + ";";
            YxTestDlgType(d, f.first, f.second);
        }
        for (int id : t->checks) YxTestDlgClick(d, id);
        YxTestDlgClick(d, IDOK);
        return TRUE; // the dialog has ended: not asked again
    };
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = RGB(1, 2, 3);
    cc.Flags = CC_RGBINIT;
    // The three ids are the red, green and blue fields. They show 1, 2 and 3 because CC_RGBINIT
    // makes the dialog start from rgbResult.
    Typed colour{{{706, "10"}, {707, "200"}, {708, "300"}}, {}, ""};
    YxTestSetDialogScript(script, &colour);
    EXPECT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(colour.seen, "1;2;3;");
    EXPECT_EQ(cc.rgbResult, RGB(10, 200, 255)) << "a part over 255 is 255";

    LOGFONTA lf{};
    strcpy(lf.lfFaceName, "Courier New");
    lf.lfHeight = -16;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // The fields are the face name and the point size, and the check is the one that makes the
    // font bold. A height of -16 is 12 points at 96 dots an inch (16 * 72 / 96), the size seen
    // first. Typing 18 gives 18 * 96 / 72 = 24 pixels, and iPointSize counts tenths of a point, so
    // 180.
    Typed font{{{1136, "Times New Roman"}, {1138, "18"}}, {1040}, ""};
    YxTestSetDialogScript(script, &font);
    EXPECT_TRUE(ChooseFontA(&cf));
    // Must come before the part with Escape: a script still in place would press OK itself before
    // the key arrived.
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(font.seen, "Courier New;12;");
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(cf.iPointSize, 180);

    // Escape pressed on the display cancels, and the colour stays
    std::atomic<HWND> box{nullptr};
    // ChooseColorA blocks the test's thread, so the key is pressed from here once a window with
    // the red field is active. If the box is still open 5 seconds later it is ended with OK; the
    // call then returns TRUE and the test fails rather than hangs.
    std::thread escape([&] {
        for (uint64_t until = yxtest::NowMs() + 5000; yxtest::NowMs() < until; usleep(10000)) {
            HWND a = GetActiveWindow();
            if (a && a != owner && GetDlgItem(a, 706)) {
                box = a;
                usleep(100000);
                g_x->Tool("key Escape");
                break;
            }
        }
        for (uint64_t until = yxtest::NowMs() + 5000; box.load() && IsWindow(box.load()) && yxtest::NowMs() < until;) usleep(10000);
        if (box.load() && IsWindow(box.load())) PostMessageA(box.load(), WM_COMMAND, IDOK, 0);
    });
    cc.rgbResult = RGB(7, 8, 9);
    EXPECT_FALSE(ChooseColorA(&cc));
    // Joined before box and owner go out of scope, as the thread refers to both.
    escape.join();
    EXPECT_EQ(cc.rgbResult, RGB(7, 8, 9));
}

TEST_F(Present, TimersTickInRealTime) {
    HWND h = Make("timer one", 900, 500, 200, 100);
    // Taken before the timer is set, so a measured time can come out longer than the true one but
    // not shorter.
    const DWORD start = GetTickCount();
    SetTimer(h, 1, 50, nullptr);
    int ticks = 0;
    DWORD last = start;
    std::vector<DWORD> at; // each tick's time since the timer was set
    for (uint64_t until = yxtest::NowMs() + 3000; ticks < 5 && yxtest::NowMs() < until;) {
        MSG m;
        // The messages are taken one at a time here rather than through Pump, so that each
        // WM_TIMER can be counted and timed.
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER && m.hwnd == h) {
                const DWORD now = GetTickCount();
                at.push_back(now - start);
                last = now, ++ticks;
            }
            DispatchMessageA(&m);
        } else {
            usleep(1000);
        }
    }
    KillTimer(h, 1);
    ASSERT_EQ(ticks, 5);
    // the k-th tick no sooner than k periods (a millisecond clock may round down)
    for (size_t k = 0; k < at.size(); ++k) EXPECT_GE(at[k], 50u * (k + 1) - 1) << k;
    EXPECT_LT(last - start, 1500u) << "timers ran slow";
}

TEST_F(Present, WindowGoneWithItsInputStillQueuedIsForgotten) {
    HWND h = Make("gone one", 300, 300, 200, 150);
    std::string why;
    ASSERT_TRUE(yxtest::WaitFor([&] { return ScreenShowsClient(h, &why); }, Pump, 5000)) << why;
    // All this input falls inside the window, which covers 300 to 500 by 300 to 450. Nothing is
    // pumped between here and DestroyWindow, so the messages are still waiting when their window
    // goes.
    g_x->Tool("mousemove 350 350 click 1 mousemove 360 360 key a");
    usleep(50000); // the presenter has queued what it got for the window's thread
    DestroyWindow(h);
    Pump();
    EXPECT_TRUE(yxtest::WaitFor([&] { return XId("gone one").empty(); }, Pump, 5000));
    // The presenter still answers, so the input left over for the dead window did not end it.
    EXPECT_TRUE(YxTestPresentSync(5000));
}

// A window whose bar is made anew whenever one of its menus opens, as the
// component layer's forms do when an item's OnClick changes what shows:
// every popup handle it had is gone by the time the popup would show.
struct Rebuilt {
    int rebuilds = 0;
    std::vector<UINT> commands;
};

// Each call gives new handles with the same ids and texts, so one bar can take the place of
// another unnoticed. The popups belong to what they are appended to, so destroying the returned
// bar destroys all of them.
HMENU MakeWalkBar() {
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 21, "&Inner");
    HMENU one = CreatePopupMenu();
    AppendMenuA(one, MF_STRING, 11, "&Alpha");
    AppendMenuA(one, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Sub");
    HMENU two = CreatePopupMenu();
    AppendMenuA(two, MF_STRING, 12, "&Beta");
    HMENU three = CreatePopupMenu();
    AppendMenuA(three, MF_STRING, 13, "&Gamma");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(one), "&One");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(two), "&Two");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(three), "T&hree");
    return bar;
}

// Makes a new bar for each popup about to open and counts how often. The new bar is set before the
// old one is destroyed, so the window is not left with a dead one in between. The record is null
// while the window is being created, and nothing is rebuilt then.
LRESULT CALLBACK RebuildingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *r = reinterpret_cast<Rebuilt *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (r && m == WM_INITMENUPOPUP) {
        HMENU old = GetMenu(h);
        SetMenu(h, MakeWalkBar());
        DestroyMenu(old);
        ++r->rebuilds;
        return 0;
    }
    if (r && m == WM_COMMAND) r->commands.push_back(LOWORD(w));
    return DefWindowProcA(h, m, w, l);
}

// The popup a person has open (the window holding the capture) once it
// shows on the X screen as the platform drew it; its place.
bool OpenPopup(HWND *popup, RECT *at, HWND not1 = nullptr, HWND not2 = nullptr) {
    HWND c = GetCapture();
    char cls[32] = {};
    // Popups already seen are ruled out by not1 and not2, because right after a key the capture
    // may still be with the one before. The class name rules out other windows that hold the
    // capture.
    if (!c || c == not1 || c == not2 || !GetClassNameA(c, cls, sizeof cls) || std::string(cls) != "YxPresentMenu") return false;
    RECT r;
    if (!GetWindowRect(c, &r)) return false;
    std::vector<uint8_t> screen;
    if (!g_x->ReadScreen(screen)) return false;
    // its border and its face, not what lay there before
    const uint8_t *edge = &screen[(static_cast<size_t>(r.top) * yxtest::Xvfb::kWidth + r.left) * 3];
    const uint8_t *face = &screen[(static_cast<size_t>(r.top + 3) * yxtest::Xvfb::kWidth + r.right - 4) * 3];
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // The point inside must have the menu colour and the corner must not, as the border is drawn
    // in another. Plain background would fail one of the two. The results are stored only when
    // everything holds.
    if (RGB(face[0], face[1], face[2]) != menu || RGB(edge[0], edge[1], edge[2]) == menu) return false;
    *popup = c, *at = r;
    return true;
}

TEST_F(Present, MenuBarRebuiltAsItOpensOpensAndTheArrowsWalkIt) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RebuildingProc;
    wc.lpszClassName = "YxPresentRebuilds";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowExA(0, "YxPresentRebuilds", "walk one", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 420, 300,
                             nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    Rebuilt rec;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&rec));
    ASSERT_TRUE(SetMenu(h, MakeWalkBar()));
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("walk one").empty(); }, Pump, 5000));
    RECT item[3];
    // Measured once, before any rebuild. The places stay good because each new bar has the same
    // texts.
    for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(GetMenuItemRect(h, GetMenu(h), i, &item[i]));

    // the steps a person takes, from a thread of their own while the
    // window's thread runs the menus; each waits for what it should show
    std::vector<std::string> failed;
    std::atomic<bool> over{false};
    std::thread person([&] {
        // Does one action and waits for its effect. After a failure the remaining steps return at
        // once, since each starts from the menu the one before left open; failed thus holds at
        // most one entry.
        auto step = [&](const std::string &what, const std::string &tool, const std::function<bool()> &shows) {
            if (!failed.empty()) return;
            if (!tool.empty()) g_x->Tool(tool);
            // The pump is empty because the windows belong to the test's thread, which handles
            // their messages in the wait below.
            if (!yxtest::WaitFor(shows, [] {}, 5000)) failed.push_back(what);
            usleep(50000);
        };
        HWND one = nullptr, two = nullptr, again = nullptr, sub = nullptr;
        RECT r1{}, r2{}, r3{}, rs{};
        auto at = [](const RECT &r, int dx, int dy) { return std::to_string(r.left + dx) + " " + std::to_string(r.top + dy); };
        step("a click on One opens its popup below it", "mousemove " + at(item[0], 5, 5) + " click 1",
             [&] { return OpenPopup(&one, &r1) && r1.left == item[0].left && r1.top == item[0].bottom; });
        // The old popup must also be destroyed, not just covered by the new one.
        step("Right opens Two's in its place", "key Right",
             [&] { return OpenPopup(&two, &r2, one) && r2.left == item[1].left && !IsWindow(one); });
        step("Left goes back to One's", "key Left",
             [&] { return OpenPopup(&again, &r3, one, two) && r3.left == item[0].left; });
        // There is no click in this step. The point is 31 below the popup's top, the middle of the
        // second item, and the popup it hangs from must stay open.
        step("the pointer resting on Sub opens the submenu beside it", "mousemove " + at(r3, 20, 1 + 20 + 10),
             [&] { return OpenPopup(&sub, &rs, again) && rs.left >= r3.right - 4 && IsWindow(again); });
        step("a click in the submenu chooses its item", "mousemove " + at(rs, 20, 1 + 10) + " click 1",
             [&] { return !GetCapture(); });
        over = true;
    });
    // The menus run inside this wait, on the window's own thread. The time allowed is above the
    // five steps of up to 5 seconds each.
    EXPECT_TRUE(yxtest::WaitFor([&] { return over.load() && !rec.commands.empty(); }, Pump, 30000));
    // One Escape for each level that may still be open, so that a failed walk does not leave a
    // menu up and the thread waiting.
    if (!over) g_x->Tool("key Escape Escape Escape");
    person.join();
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_EQ(rec.commands, std::vector<UINT>{21});
    // One, Two, One again and the submenu make four openings.
    EXPECT_GE(rec.rebuilds, 4) << "every opening made the bar anew";
    // The record is a local, so the window must stop using it. The window is then destroyed here
    // and not left to TearDown, since a class cannot be unregistered while it has a window.
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
    UnregisterClassA("YxPresentRebuilds", nullptr);
}

// TrackMouseEvent on a display: the pointer going from the window to the
// desktop posts WM_MOUSELEAVE.
LRESULT CALLBACK TrackingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *leaves = reinterpret_cast<std::atomic<int> *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (leaves && m == WM_MOUSEMOVE) {
        // A leave message ends the tracking, so it is asked for again on every move; otherwise the
        // second round of the test would get no message.
        TRACKMOUSEEVENT e{sizeof e, TME_LEAVE, h, HOVER_DEFAULT};
        TrackMouseEvent(&e);
    }
    if (leaves && m == WM_MOUSELEAVE) ++*leaves;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(Present, PointerLeavingForTheDesktopPostsMouseLeave) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrackingProc;
    wc.lpszClassName = "YxPresentTracks";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowExA(0, "YxPresentTracks", "track one", WS_POPUP | WS_VISIBLE, 200, 200, 160, 120, nullptr,
                             nullptr, nullptr, nullptr);
    made_.push_back(h);
    std::atomic<int> leaves{0};
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&leaves));
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("track one").empty(); }, Pump, 5000));
    for (int round = 0; round < 2; ++round) {
        g_x->Tool("mousemove 250 250 sleep 0.1 mousemove 260 255");
        // TME_QUERY only reads the present state into the structure. Waiting for this window to
        // appear there makes sure the tracking is on before the pointer leaves.
        TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
        EXPECT_TRUE(yxtest::WaitFor([&] { return TrackMouseEvent(&q) && q.hwndTrack == h; }, Pump, 5000)) << round;
        // Entering the window and moving about in it must not count as leaving, so only the
        // earlier rounds have added to the count.
        EXPECT_EQ(leaves.load(), round);
        g_x->Tool("mousemove 1000 700");
        EXPECT_TRUE(yxtest::WaitFor([&] { return leaves.load() == round + 1; }, Pump, 5000)) << round;
    }
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
    UnregisterClassA("YxPresentTracks", nullptr);
}

// Its text is what the test looks for in the presenter's message, so the two must be changed
// together.
struct Thrown : std::runtime_error {
    Thrown() : std::runtime_error("the procedure's own fault") {}
};

LRESULT CALLBACK ThrowingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN) throw Thrown();
    return DefWindowProcA(h, m, w, l);
}

// Presenting ends with a message and no crash; it can be opened again.
TEST_F(Present, ProcedureThatThrowsEndsPresentingWithAMessage) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ThrowingProc;
    wc.lpszClassName = "YxPresentThrows";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowExA(0, "YxPresentThrows", "throws", WS_POPUP | WS_VISIBLE, 100, 100, 120, 90, nullptr, nullptr,
                             nullptr, nullptr);
    made_.push_back(h);
    ASSERT_TRUE(yxtest::WaitFor([&] { return !XId("throws").empty(); }, Pump, 5000));
    // Started before the click, because the message may be written as soon as the press is
    // handled.
    testing::internal::CaptureStderr();
    g_x->Tool("mousemove 150 150 click 1");
    // The sync call fails once presenting has ended, and that is the sign waited for. The captured
    // text is fetched right after it and before any check, so stderr is restored even when a check
    // fails.
    const bool ended = yxtest::WaitFor([&] { return !YxTestPresentSync(50); }, Pump, 5000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_NE(err.find("a window procedure threw (the procedure's own fault)"), std::string::npos) << err;
    EXPECT_TRUE(IsWindow(h)) << "the window stays, off screen";
    // the next tests present again
    g_presenting = YxPresentOpen(g_x->Display().c_str()) != FALSE;
    ASSERT_TRUE(g_presenting);
    // The window was made before the display was reopened, so finding its title again shows that
    // windows already there are presented anew.
    EXPECT_TRUE(yxtest::WaitFor([&] { return YxTestPresentSync(50) && !XId("throws").empty(); }, Pump, 5000));
    DestroyWindow(h);
    UnregisterClassA("YxPresentThrows", nullptr);
}

TEST(PresentLinking, NoLibraryLinksTheXClientLibrary) {
    // the platform with what it loads, and what every library beside it names
    std::string dir = YX_PLATFORM_SO;
    dir = dir.substr(0, dir.rfind('/'));
    // ldd follows the platform library's dependencies all the way down, while readelf lists only
    // what each library in the directory names itself.
    const std::string cmd = std::string("ldd ") + YX_PLATFORM_SO + " 2>&1; readelf -d '" + dir + "'/*.so 2>&1 | grep NEEDED";
    FILE *f = popen(cmd.c_str(), "r");
    ASSERT_TRUE(f);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    // The checks below look for names that must be absent and would pass on empty output too.
    // Finding libc first shows that the commands did list something.
    ASSERT_NE(out.find("libc.so"), std::string::npos) << out;
    EXPECT_EQ(out.find("libX11"), std::string::npos) << out;
    EXPECT_EQ(out.find("libXext"), std::string::npos) << out;
    EXPECT_EQ(out.find("libxcb"), std::string::npos) << out;
}

} // namespace
