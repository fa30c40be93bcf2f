// The bitmap window on headless windows: geometry of the zoom modes and
// conversions, the shown pixels against the display library's paint and
// ImageMagick's sampling, the parent's notifications for injected input,
// dropped files, subclassing, effect paints on the worker, painting while
// loading, and the mouse tools.
#include "pictures.h"
#include "slots.h"

#include <yx/yxcom.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_EFFECTS | YL_IMGPROC;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_EFFECTS | YL_IMGPROC); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// What the parent window was told: the code, the thread it arrived on and
// the record's fields that matter.
struct Note {
    UINT code;
    DWORD thread;
    int a, b;
};
std::vector<Note> g_notes;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= YBWN_LBUTTONDOWN && m <= YBWN_FLOATER) {
        Note n{m, GetCurrentThreadId(), 0, 0};
        switch (m) {
        case YBWN_LBUTTONDOWN:
        case YBWN_LBUTTONUP:
        case YBWN_RBUTTONDOWN:
        case YBWN_LCLICK:
        case YBWN_RCLICK:
        case YBWN_DBLCLK:
        case YBWN_MOUSEMOVE: {
            auto *r = reinterpret_cast<YBWMOUSEINFO *>(l);
            n.a = r->nX, n.b = r->nY;
            break;
        }
        case YBWN_ZOOM: n.a = int(reinterpret_cast<YBWZOOMINFO *>(l)->uPercent); break;
        case YBWN_PANWINDOW: n.a = int(reinterpret_cast<YBWPANINFO *>(l)->uEvent); break;
        case YBWN_PAINTPASS: {
            auto *r = reinterpret_cast<YBWPASSINFO *>(l);
            n.a = int(r->uPass), n.b = int(r->uKind);
            break;
        }
        case YBWN_DROPFILE: {
            auto *r = reinterpret_cast<YBWDROPINFO *>(l);
            n.a = int(r->uIndex), n.b = int(r->uCount);
            break;
        }
        default: break;
        }
        g_notes.push_back(n);
        (void)w;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

std::vector<UINT> Codes(std::initializer_list<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Note &n : g_notes)
        if (!only.size() || std::find(only.begin(), only.end(), n.code) != only.end()) out.push_back(n.code);
    return out;
}

int CountOf(UINT code) {
    return int(std::count_if(g_notes.begin(), g_notes.end(), [&](const Note &n) { return n.code == code; }));
}


class Window : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_notes.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x72000));
        wc.lpszClassName = "YxClWndParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxClWndParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        UnregisterClassA("YxClWndParent", reinterpret_cast<HINSTANCE>(uintptr_t(0x72000)));
        Pictures::TearDown();
    }
    // A created window of that client size (no scroll bars) showing the file.
    std::unique_ptr<YBitmapWindow> Shown(const std::string &file, int w, int h, DWORD style = 0) {
        auto bw = std::make_unique<YBitmapWindow>();
        HWND hw = bw->CreateWnd(parent, 7, WS_VISIBLE | style, 0, 0, w, h);
        EXPECT_NE(hw, nullptr);
        if (!file.empty()) {
            std::string name = file;
            EXPECT_EQ(bw->Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
        }
        YxTestPump();
        return bw;
    }
    RECT Dst(YBitmapWindow &bw) {
        RECT src, csrc, dst, cdst;
        bw.GetRects(&src, &csrc, &dst, &cdst);
        return dst;
    }
    std::vector<uint8_t> Read(HWND h, int w, int hh) {
        std::vector<uint8_t> px(size_t(w) * hh * 3);
        EXPECT_TRUE(YxTestReadWindow(h, 0, 0, w, hh, px.data()));
        return px;
    }
    HWND parent = nullptr;
};

TEST(BitmapWindowClass, VirtualSlotsInOrder) {
    using W = YBitmapWindow;
    EXPECT_EQ(Slot(&YBitmap::ContourFilter), 160u);
    EXPECT_EQ(Slot(&W::StatusCallBack), 0u);
    EXPECT_EQ(Slot(&W::StartChanging), 24u);
    EXPECT_EQ(Slot(&W::EndChanging), 25u);
    EXPECT_EQ(Slot(&W::EnableChangeNotification), 26u);
    EXPECT_EQ(Slot(&W::EnableAlwaysEndNotification), 28u);
    EXPECT_EQ(Slot(&W::CopyFromClipboard), 87u);
    EXPECT_EQ(Slot(&W::CopyToClipboard), 88u);
    EXPECT_EQ(Slot(static_cast<int (W::*)(int, int, _LOADFILEOPTION *, struct_file_information *)>(&W::Load)), 94u);
    EXPECT_EQ(Slot(&W::PicturizeCallBack), 110u);
    EXPECT_EQ(Slot(&W::PanWndCallBack), 161u);
    EXPECT_EQ(Slot(&W::MsgProcCallBack), 162u);
    EXPECT_EQ(Slot(&W::OnFileDropped), 163u);
    EXPECT_EQ(Slot(&W::PaintNotification), 166u);
    EXPECT_EQ(Slot(&W::IsPaintActive), 167u);
    EXPECT_EQ(Slot(&W::SetDisplayMode), 168u);
    EXPECT_EQ(Slot(&W::SetMagGlassOptions), 175u);
    (void)g_loaded;
}

TEST_F(Window, CreationAttachmentAndTheClass) {
    YBitmapWindow bw;
    EXPECT_EQ(bw.GetZoomMode(), 2u);
    EXPECT_FLOAT_EQ(bw.GetZoomFactor(), 1.3f);
    EXPECT_EQ(bw.GetHorzLineStep(), 5);
    EXPECT_EQ(bw.GetPatternForeColor(), COLORREF(0x187BFF));
    EXPECT_EQ(bw.GetPatternBackColor(), GetSysColor(COLOR_APPWORKSPACE));
    HWND w = bw.CreateWnd(parent, 9, WS_CAPTION | WS_VISIBLE, 0, 0, 100, 80);
    ASSERT_NE(w, nullptr);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STREQ(cls, "YorlBitmapControl");
    const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_NE(style & WS_CHILD, 0);
    EXPECT_EQ(GetParent(w), parent);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_ID), 9);
    // a second creation gives the same window
    EXPECT_EQ(bw.CreateWnd(parent, 10, 0, 0, 0, 50, 50), w);
    // an own window is not detached by a null handle; a second attachment is refused
    EXPECT_EQ(bw.SetWndHandle(nullptr), -1058);
    EXPECT_EQ(bw.SetWndHandle(parent), -1058);
    YBitmapWindow other;
    EXPECT_EQ(other.SetWndHandle(reinterpret_cast<HWND>(uintptr_t(0x1234))), -1002);
    // change notification stays on
    EXPECT_EQ(bw.EnableChangeNotification(0), 1u);
    EXPECT_EQ(bw.IsChangeNotificationEnabled(), 1u);
}

TEST_F(Window, ClassGoesWithTheLastObjectAndNothingIsLeft) {
    YxLiveCounts before{}, after{};
    YxTestLiveCounts(&before);
    HINSTANCE instance = nullptr;
    {
        auto a = Shown(Convert("-size 40x30 gradient:red-blue", "a.bmp"), 60, 50);
        auto b = std::make_unique<YBitmapWindow>();
        ASSERT_NE(b->CreateWnd(parent, 2, WS_VISIBLE, 0, 0, 30, 30), nullptr);
        instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(b->GetBitmapWnd(), GWLP_HINSTANCE));
        a->EnablePaintEffect(1);
        a->SetMaxEffectPasses(3);
        InvalidateRect(a->GetBitmapWnd(), nullptr, FALSE);
        UpdateWindow(a->GetBitmapWnd());
        a.reset(); // ends its worker
        WNDCLASSA wc{};
        EXPECT_TRUE(GetClassInfoA(instance, "YorlBitmapControl", &wc));
    }
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(instance, "YorlBitmapControl", &wc));
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nHandles, before.nHandles);
    EXPECT_EQ(after.nWindows, before.nWindows);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

// The view geometry: each row starts from a fresh window of the client size
// showing a picture of the size, runs its steps and looks at the result.
struct GeometryCase {
    const char *name;
    int pw, ph, cw, ch;
    void (*steps)(YBitmapWindow &);
    RECT expect;   // the destination rectangle
    UINT percent;  // GetZoomPercent afterwards
};

TEST_F(Window, GeometryTable) {
    const GeometryCase cases[] = {
        {"fit 400x200 in 300x300", 400, 200, 300, 300, [](YBitmapWindow &w) { w.SetZoomMode(0, 1); },
         {0, 75, 300, 225}, 75},
        {"percent 0 shows 10", 400, 200, 300, 300, [](YBitmapWindow &w) { w.SetZoomPercent(0); },
         {130, 140, 170, 160}, 10},
        {"stretch then zoom in keeps the fitted size", 400, 200, 300, 300,
         [](YBitmapWindow &w) {
             w.SetZoomMode(1, 1);
             w.ZoomIn();
         },
         {0, 75, 300, 225}, 75},
        {"stretch 200x50 of 100x100 reads 100", 100, 100, 200, 50, [](YBitmapWindow &w) { w.SetZoomMode(1, 1); },
         {0, 0, 200, 50}, 100},
        {"natural size centred", 100, 60, 300, 200, [](YBitmapWindow &w) { w.SetZoomMode(2, 1); },
         {100, 70, 200, 130}, 100},
        {"fit width", 100, 50, 300, 300, [](YBitmapWindow &w) { w.SetZoomMode(3, 1); }, {0, 75, 300, 225}, 300},
        {"fit height", 100, 50, 300, 300, [](YBitmapWindow &w) { w.SetZoomMode(4, 1); },
         {0, 0, 568, 284}, 568},
        {"zoom out stops at 2 pixels", 300, 10, 300, 300,
         [](YBitmapWindow &w) {
             for (int i = 0; i < 40; ++i) w.ZoomOut();
         },
         {115, 149, 184, 151}, 20},
        {"the side that reaches 1 pixel stays at 1", 400, 12, 300, 300,
         [](YBitmapWindow &w) {
             w.SetZoomFactor(4.0f);
             for (int i = 0; i < 5; ++i) w.ZoomOut();
         },
         {133, 149, 166, 150}, 8},
        {"250 percent keeps every coordinate", 200, 100, 300, 300, [](YBitmapWindow &w) { w.SetZoomPercent(250); },
         {-100, 17, 400, 267}, 250},
    };
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto bw = Shown(Convert("-size " + std::to_string(c.pw) + "x" + std::to_string(c.ph) + " xc:gray50",
                                "g.bmp"),
                        c.cw, c.ch);
        c.steps(*bw);
        const RECT d = Dst(*bw);
        EXPECT_EQ(d.left, c.expect.left);
        EXPECT_EQ(d.top, c.expect.top);
        EXPECT_EQ(d.right, c.expect.right);
        EXPECT_EQ(d.bottom, c.expect.bottom);
        EXPECT_EQ(bw->GetZoomPercent(), c.percent);
    }
}

TEST_F(Window, ZoomLimitsAndRectangles) {
    auto bw = Shown(Convert("-size 400x200 xc:gray50", "z.bmp"), 300, 300);
    // the largest zoom stays inside 32-bit rectangles
    bw->SetZoomPercent(0xFFFFFFFFu);
    RECT d = Dst(*bw);
    EXPECT_GT(int64_t(d.right) - d.left, 0);
    EXPECT_GT(int64_t(d.bottom) - d.top, 0);
    EXPECT_EQ(int64_t(d.right) - d.left, int64_t(1) << 30);
    EXPECT_EQ(int64_t(d.bottom) - d.top, int64_t(1) << 29);
    EXPECT_EQ(bw->ZoomInPoint(POINT{150, 150}, 1), 1);
    d = Dst(*bw);
    EXPECT_LE(int64_t(d.right) - d.left, int64_t(1) << 30);
    EXPECT_GT(int64_t(d.right) - d.left, int64_t(1) << 29);

    // ZoomToRect at half the client width asks for 200 percent and scrolls there
    bw = Shown(Convert("-size 400x200 xc:gray50", "z.bmp"), 300, 300);
    // the picture shows from (0, 42); the rectangle starts 50 rows down it
    RECT r{0, 92, 150, 142};
    const RECT before = Dst(*bw);
    EXPECT_EQ(before.left, 0);
    EXPECT_EQ(before.top, 42);
    g_notes.clear();
    EXPECT_EQ(bw->ZoomToRect(r), 1);
    EXPECT_EQ(bw->GetZoomPercent(), 200u);
    d = Dst(*bw);
    EXPECT_EQ(d.right - d.left, 800);
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, -100);
    ASSERT_GE(CountOf(YBWN_ZOOM), 1);
    // a rectangle that meets nothing of the picture changes nothing
    RECT outside{400, 400, 500, 500};
    EXPECT_EQ(bw->ZoomToRect(outside), -1002);
    EXPECT_EQ(Dst(*bw).left, d.left);

    // line steps are bounded by the page, the client width
    RECT client;
    GetClientRect(bw->GetBitmapWnd(), &client);
    EXPECT_EQ(bw->SetHorzLineStep(1000), 5);
    EXPECT_EQ(bw->GetHorzLineStep(), client.right);
    // a too-wide picture never leaves a gap on the left
    RECT wide{3, 0, 313, 10};
    const POINT moved = bw->FixRectangle(&wide);
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(moved.x, 0);
    RECT narrow{0, 0, 100, 10};
    bw->FixRectangle(&narrow);
    EXPECT_EQ(narrow.left, (client.right - 100) / 2);
    EXPECT_EQ(bw->SetZoomMode(6, 1), 0);
}

// The client corner given for a pixel converts back to that pixel at every
// zoom of 100 percent and above, in every view perspective.
TEST_F(Window, ConversionsRoundTrip) {
    const std::string file = Convert("-size 37x23 xc:gray50", "c.bmp");
    for (int view : {1, 2, 3, 4, 5, 7, 8, 9}) {
        auto bw = Shown(file, 200, 150);
        if (view != 1) ASSERT_EQ(bw->ChangeViewPerspective(view), 1);
        for (UINT percent : {100u, 130u, 250u, 333u, 800u}) {
            bw->SetZoomPercent(percent);
            SCOPED_TRACE("view " + std::to_string(view) + " at " + std::to_string(percent));
            for (int bx = 0; bx < bw->GetWidth(); bx += 5)
                for (int by = 0; by < bw->GetHeight(); by += 4) {
                    const short cx = bw->XClientToBitmapInverse(short(bx));
                    const short cy = bw->YClientToBitmapInverse(short(by));
                    ASSERT_EQ(bw->XClientToBitmap(cx), bx);
                    ASSERT_EQ(bw->YClientToBitmap(cy), by);
                    POINTS p{int16_t(cx + 0), int16_t(cy + 0)};
                    bw->PixelizePoint(&p);
                    EXPECT_EQ(p.x, cx);
                    EXPECT_EQ(p.y, cy);
                }
        }
    }
}

// Injected input against the notification sequence the parent receives.
TEST_F(Window, MessagesTable) {
    struct Case {
        const char *name;
        void (*input)(HWND);
        std::vector<UINT> expect;
    };
    const Case cases[] = {
        {"left click", [](HWND w) {
             YxTestMouse(w, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);
             YxTestMouse(w, WM_LBUTTONUP, 10, 12, 0);
         },
         {YBWN_LBUTTONDOWN, YBWN_LBUTTONUP, YBWN_LCLICK}},
        {"right button up", [](HWND w) { YxTestMouse(w, WM_RBUTTONUP, 5, 6, 0); }, {YBWN_RBUTTONDOWN, YBWN_RCLICK}},
        {"right down", [](HWND w) { YxTestMouse(w, WM_RBUTTONDOWN, 5, 6, MK_RBUTTON); }, {YBWN_RBUTTONDOWN}},
        {"left double click", [](HWND w) { YxTestMouse(w, WM_LBUTTONDBLCLK, 5, 6, MK_LBUTTON); },
         {YBWN_DBLCLK, YBWN_LCLICK}},
        {"right double click", [](HWND w) { YxTestMouse(w, WM_RBUTTONDBLCLK, 5, 6, MK_RBUTTON); },
         {YBWN_DBLCLK, YBWN_RCLICK}},
        {"move", [](HWND w) { YxTestMouse(w, WM_MOUSEMOVE, 7, 8, 0); }, {YBWN_MOUSEMOVE}},
        {"key", [](HWND w) { SendMessageA(w, WM_KEYDOWN, 'A', 1); SendMessageA(w, WM_CHAR, 'a', 1); SendMessageA(w, WM_KEYUP, 'A', 1); },
         {YBWN_KEYDOWN, YBWN_CHAR, YBWN_KEYUP}},
        {"focus and enable", [](HWND w) {
             SendMessageA(w, WM_SETFOCUS, 0, 0);
             SendMessageA(w, WM_KILLFOCUS, 0, 0);
             SendMessageA(w, WM_ENABLE, 1, 0);
             SendMessageA(w, WM_ENABLE, 0, 0);
         },
         {YBWN_SETFOCUS, YBWN_KILLFOCUS, YBWN_ENABLED, YBWN_DISABLED}},
    };
    auto bw = Shown(Convert("-size 100x80 xc:gray50", "m.bmp"), 100, 80);
    const HWND w = bw->GetBitmapWnd();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        c.input(w);
        EXPECT_EQ(Codes({YBWN_LBUTTONDOWN, YBWN_LBUTTONUP, YBWN_RBUTTONDOWN, YBWN_LCLICK, YBWN_RCLICK, YBWN_DBLCLK,
                         YBWN_MOUSEMOVE, YBWN_KEYDOWN, YBWN_KEYUP, YBWN_CHAR, YBWN_SETFOCUS, YBWN_KILLFOCUS,
                         YBWN_ENABLED, YBWN_DISABLED}),
                  c.expect);
        for (const Note &n : g_notes)
            if (n.code == YBWN_MOUSEMOVE || n.code == YBWN_RCLICK) EXPECT_GT(n.a, 4);
    }
    EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 6);
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), -1);
}

// Home, End, Page Up and Page Down with and without Ctrl, and the arrows.
TEST_F(Window, KeyboardScrolls) {
    // with both bars shown the client area is 100 x 80
    auto bw = Shown(Convert("-size 400x300 xc:gray50", "k.bmp"), 100 + GetSystemMetrics(SM_CXVSCROLL),
                    80 + GetSystemMetrics(SM_CYHSCROLL));
    const HWND w = bw->GetBitmapWnd();
    RECT client;
    GetClientRect(w, &client);
    ASSERT_EQ(client.right, 100);
    ASSERT_EQ(client.bottom, 80);

    struct Case {
        UINT key;
        bool ctrl;
        POINT start;
        int x, y; // the position afterwards
    };
    // maxima 300 and 220, pages 100 and 80, lines 5
    const Case cases[] = {
        {VK_NEXT, false, {0, 0}, 0, 80},   {VK_NEXT, true, {0, 0}, 0, 220},  {VK_PRIOR, false, {0, 200}, 0, 120},
        {VK_PRIOR, true, {0, 200}, 0, 0},  {VK_END, false, {0, 0}, 300, 0},  {VK_END, true, {0, 0}, 100, 0},
        {VK_HOME, false, {250, 0}, 0, 0},  {VK_HOME, true, {250, 0}, 150, 0}, {VK_DOWN, false, {0, 0}, 0, 5},
        {VK_UP, false, {0, 0}, 0, 0},      {VK_RIGHT, false, {0, 0}, 5, 0},   {VK_LEFT, false, {10, 0}, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key) * 10 + c.ctrl);
        bw->ScrollTo(c.start.x, c.start.y);
        g_notes.clear();
        YxTestSetKeyState(VK_CONTROL, c.ctrl);
        SendMessageA(w, WM_KEYDOWN, c.key, 1);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        const RECT d = Dst(*bw);
        EXPECT_EQ(-d.left, c.x);
        EXPECT_EQ(-d.top, c.y);
        EXPECT_EQ(GetScrollPos(w, SB_HORZ), c.x);
        EXPECT_EQ(GetScrollPos(w, SB_VERT), c.y);
    }
    // the scroll bar's own messages, the thumb at its track position
    bw->ScrollTo(0, 0);
    g_notes.clear();
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(-Dst(*bw).left, 5);
    EXPECT_EQ(Codes({YBWN_SCROLL}), std::vector<UINT>{YBWN_SCROLL});
    // + and - zoom about the centre
    g_notes.clear();
    SendMessageA(w, WM_KEYDOWN, VK_ADD, 1);
    EXPECT_EQ(bw->GetZoomPercent(), 130u);
    SendMessageA(w, WM_KEYDOWN, VK_SUBTRACT, 1);
    EXPECT_EQ(bw->GetZoomPercent(), 100u);
    EXPECT_EQ(CountOf(YBWN_ZOOM), 2);
}

// The client area painted by Y_PaintDC with the same rectangles into a
// memory device context over the background colour.
std::vector<uint8_t> Reference(YBitmapWindow &bw, int w, int h, COLORREF back) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    HBRUSH brush = CreateSolidBrush(back);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    RECT src, csrc, dst, cdst;
    bw.GetRects(&src, &csrc, &dst, &cdst);
    EXPECT_EQ(_pY_PaintDC(dc, bw.GetHandle(), nullptr, nullptr, &dst, &all, SRCCOPY), 1);
    std::vector<uint8_t> px(size_t(w) * h * 3);
    EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, px.data()));
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return px;
}

TEST_F(Window, ShownPixelsAtEveryZoom) {
    const std::string file = Convert("-size 300x200 xc: -channel R -fx i/w -channel G -fx j/h -channel B "
                                     "-fx '(i+j)/(w+h)' +channel -type TrueColor",
                                     "p.bmp", "BMP3:");
    struct Case {
        const char *name;
        int percent; // -1 fit
        POINT scroll;
    };
    const Case cases[] = {{"fit", -1, {0, 0}}, {"100", 100, {0, 0}}, {"250 scrolled", 250, {130, 90}},
                          {"33", 33, {0, 0}}, {"100 scrolled", 100, {40, 25}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bw = Shown(file, 260, 180);
        bw->SetPatternBackColor(RGB(10, 200, 30));
        if (c.percent < 0)
            bw->SetZoomMode(0, 1);
        else
            bw->SetZoomPercent(UINT(c.percent));
        YxTestPump();
        if (c.scroll.x || c.scroll.y) {
            const RECT before = Dst(*bw);
            // in steps, so that the window paints the uncovered strips
            for (int i = 0; i < 5; ++i) bw->ScrollBy(c.scroll.x / 5, c.scroll.y / 5);
            EXPECT_EQ(Dst(*bw).left, before.left - c.scroll.x);
            EXPECT_EQ(Dst(*bw).top, before.top - c.scroll.y);
        }
        YxTestPump();
        RECT client;
        GetClientRect(bw->GetBitmapWnd(), &client);
        const int w = client.right, h = client.bottom;
        const std::vector<uint8_t> shown = Read(bw->GetBitmapWnd(), w, h);
        EXPECT_EQ(shown, Reference(*bw, w, h, RGB(10, 200, 30)));

        const RECT d = Dst(*bw);
        const int dw = d.right - d.left, dh = d.bottom - d.top;
        const std::vector<uint8_t> sample = Rgb(file, "-sample " + std::to_string(dw) + "x" + std::to_string(dh) + "!");
        ASSERT_EQ(sample.size(), size_t(dw) * dh * 3);
        size_t inside = 0, near = 0, background = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = &shown[(size_t(y) * w + x) * 3];
                const int bx = x - d.left, by = y - d.top;
                if (bx < 0 || by < 0 || bx >= dw || by >= dh) {
                    ++outside;
                    background += p[0] == 10 && p[1] == 200 && p[2] == 30;
                    continue;
                }
                ++inside;
                const uint8_t *q = &sample[(size_t(by) * dw + bx) * 3];
                near += std::abs(p[0] - q[0]) <= 4 && std::abs(p[1] - q[1]) <= 4 && std::abs(p[2] - q[2]) <= 4;
            }
        EXPECT_GE(double(near), 0.99 * double(inside)) << near << " of " << inside;
        EXPECT_EQ(background, outside);
    }
}

TEST_F(Window, PaintBeforeAnyBitmapAndWithAutoPaintOff) {
    auto bw = Shown("", 50, 40);
    bw->SetPatternBackColor(RGB(1, 2, 3));
    InvalidateRect(bw->GetBitmapWnd(), nullptr, FALSE);
    YxTestPump();
    std::vector<uint8_t> px = Read(bw->GetBitmapWnd(), 50, 40);
    for (size_t i = 0; i < px.size(); i += 3) ASSERT_EQ(px[i] + px[i + 1] * 256 + px[i + 2] * 65536, 0x030201);
    // with auto paint off a paint only validates
    std::string name = Convert("-size 50x40 xc:white", "w.bmp");
    bw->EnableAutoPaint(0);
    g_notes.clear();
    ASSERT_EQ(bw->Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    InvalidateRect(bw->GetBitmapWnd(), nullptr, FALSE);
    YxTestPump();
    EXPECT_EQ(Read(bw->GetBitmapWnd(), 50, 40), px);
    EXPECT_EQ(CountOf(YBWN_PAINTDONE), 0);
    EXPECT_EQ(CountOf(YBWN_BITMAPCHANGED), 1);
    bw->EnableAutoPaint(1);
    YxTestPump();
    EXPECT_EQ(Read(bw->GetBitmapWnd(), 50, 40), std::vector<uint8_t>(px.size(), 255));
    EXPECT_EQ(CountOf(YBWN_PAINTDONE), 1);
}

TEST_F(Window, DroppedFilesLoadUntilOneLoads) {
    struct Counting : YBitmapWindow {
        int OnFileDropped(char *pszFile, UINT uIndex, UINT uCount) override {
            names.push_back(pszFile);
            return YBitmapWindow::OnFileDropped(pszFile, uIndex, uCount);
        }
        std::vector<std::string> names;
    } bw;
    ASSERT_NE(bw.CreateWnd(parent, 3, WS_VISIBLE, 0, 0, 80, 60), nullptr);
    const std::string bad = m_dir + "/not-a-picture.bmp";
    Shell("echo text > '" + bad + "'");
    const std::string good = Convert("-size 20x10 xc:red", "good.bmp");
    const std::string third = Convert("-size 30x10 xc:blue", "third.bmp");
    const char *files[] = {bad.c_str(), good.c_str(), third.c_str()};
    g_notes.clear();
    ASSERT_EQ(YxTestDropFiles(bw.GetBitmapWnd(), files, 3, 5, 5), bw.GetBitmapWnd());
    YxTestPump();
    EXPECT_EQ(bw.names, (std::vector<std::string>{bad, good}));
    ASSERT_EQ(CountOf(YBWN_DROPFILE), 2);
    for (const Note &n : g_notes)
        if (n.code == YBWN_DROPFILE) EXPECT_EQ(n.b, 3);
    EXPECT_EQ(bw.GetWidth(), 20);
    EXPECT_EQ(bw.OnDropFile(nullptr), -1002);
    // not accepting files: nothing is dropped
    bw.EnableDragAcceptFiles(0);
    EXPECT_EQ(YxTestDropFiles(bw.GetBitmapWnd(), files, 3, 5, 5), nullptr);
}

// An application window keeps its own procedure, which runs last; its
// parent hears nothing; detaching gives the procedure back.
std::vector<UINT> g_own;
LRESULT CALLBACK OwnProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_own.push_back(m);
    if (m == WM_LBUTTONUP) return 77;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(Window, SubclassedWindowKeepsItsProcedure) {
    struct Watching : YBitmapWindow {
        LRESULT MsgProcCallBack(HWND h, UINT m, WPARAM w, LPARAM l) override {
            seen.push_back({m, g_own.size()});
            return YBitmapWindow::MsgProcCallBack(h, m, w, l);
        }
        std::vector<std::pair<UINT, size_t>> seen;
    } bw;
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x72000));
    wc.lpszClassName = "YxClOwnWindow";
    RegisterClassA(&wc);
    HWND own = CreateWindowExA(0, "YxClOwnWindow", "own", WS_CHILD | WS_VISIBLE, 0, 0, 120, 90, parent, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(bw.SetWndHandle(own), 1);
    EXPECT_EQ(bw.SetWndHandle(own), -1058);
    SendMessageA(own, WM_SIZE, 0, MAKELPARAM(120, 90));
    std::string name = Convert("-size 60x40 xc:orange", "o.bmp");
    ASSERT_EQ(bw.Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    EXPECT_EQ(Dst(bw).left, 30);
    g_notes.clear();
    g_own.clear();
    bw.seen.clear();
    YxTestMouse(own, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_EQ(YxTestMouse(own, WM_LBUTTONUP, 10, 10, 0), 77);
    EXPECT_TRUE(g_notes.empty());
    // our end of the procedure came before the application's, for each message
    ASSERT_FALSE(bw.seen.empty());
    ASSERT_EQ(bw.seen.size(), g_own.size());
    for (size_t i = 0; i < bw.seen.size(); ++i) {
        EXPECT_EQ(bw.seen[i].second, i);
        EXPECT_EQ(bw.seen[i].first, g_own[i]);
    }
    // the window shows the picture
    YxTestPump();
    std::vector<uint8_t> px(3);
    ASSERT_TRUE(YxTestReadWindow(own, 60, 45, 1, 1, px.data()));
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 165, 0}));
    EXPECT_EQ(bw.SetWndHandle(nullptr), 1);
    EXPECT_EQ(GetWindowLongPtrA(own, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnProc));
    DestroyWindow(own);
    UnregisterClassA("YxClOwnWindow", wc.hInstance);
}

// Records the passes it is told of and the thread they ran on; can press
// Escape in its window at a pass.
struct Effects : YBitmapWindow {
    void PaintNotification(int nPass, int nKind) override {
        passes.push_back({nPass, nKind});
        thread = GetCurrentThreadId();
        threads.push_back(thread);
        ++reached;
        if (escapeAt >= 0 && int(passes.size()) == escapeAt + 1) SendMessageA(GetBitmapWnd(), WM_KEYDOWN, VK_ESCAPE, 1);
        // held at its first pass until a stop is asked for
        while (hold && !m_bStopRequest) Sleep(1);
    }
    // what the worker sends to the parent arrives while this thread waits
    void WaitForPaint() {
        for (int i = 0; i < 2000 && IsPaintActive(); ++i)
            MsgWaitForMultipleObjects(1, &m_hPaintThread, FALSE, 2, QS_SENDMESSAGE);
        YxTestPump();
    }
    // the parent's notifications of that code, all on this thread
    int CountOnThisThread(UINT code) const {
        return int(std::count_if(g_notes.begin(), g_notes.end(), [&](const Note &n) {
            return n.code == code && n.thread == GetCurrentThreadId();
        }));
    }
    std::vector<std::pair<int, int>> passes;
    DWORD thread = 0;
    std::vector<DWORD> threads;
    int escapeAt = -1;
    std::atomic<bool> hold{false};
    std::atomic<int> reached{0};
};

TEST_F(Window, EffectPaintsRunOnTheWorker) {
    Effects bw;
    ASSERT_NE(bw.CreateWnd(parent, 4, WS_VISIBLE, 0, 0, 90, 70), nullptr);
    const std::string file = Convert("-size 90x70 gradient:yellow-navy", "e.bmp");
    std::string name = file;
    ASSERT_EQ(bw.Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    YxTestPump();
    bw.EnablePaintTransition(1);
    EXPECT_EQ(bw.SetMaxTransitionPasses(8), 1);
    bw.EnablePaintEffect(1);
    EXPECT_EQ(bw.SetMaxEffectPasses(4), 1);
    g_notes.clear();
    InvalidateRect(bw.GetBitmapWnd(), nullptr, FALSE);
    UpdateWindow(bw.GetBitmapWnd());
    bw.WaitForPaint();
    EXPECT_NE(bw.thread, GetCurrentThreadId());
    ASSERT_EQ(bw.passes.size(), 12u);
    EXPECT_EQ(bw.passes[0], (std::pair<int, int>{0, 0}));
    EXPECT_EQ(bw.passes[8], (std::pair<int, int>{0, 1}));
    EXPECT_EQ(CountOf(YBWN_PAINTPASS), 12);
    EXPECT_EQ(CountOf(YBWN_PAINTDONE), 1);
    // sent by the worker, received on the parent's own thread
    EXPECT_EQ(bw.CountOnThisThread(YBWN_PAINTPASS), 12);
    EXPECT_EQ(bw.CountOnThisThread(YBWN_PAINTDONE), 1);
    // after the passes the picture is shown plainly
    EXPECT_EQ(Read(bw.GetBitmapWnd(), 90, 70), Reference(bw, 90, 70, 0));

    // Escape stops before the next pass
    bw.passes.clear();
    bw.escapeAt = 2;
    g_notes.clear();
    InvalidateRect(bw.GetBitmapWnd(), nullptr, FALSE);
    UpdateWindow(bw.GetBitmapWnd());
    bw.WaitForPaint();
    EXPECT_EQ(bw.passes.size(), 3u);
    EXPECT_EQ(CountOf(YBWN_PAINTPASS), 3);
    EXPECT_EQ(CountOf(YBWN_PAINTDONE), 1);
    bw.escapeAt = -1;

    // a partial repaint paints plainly
    bw.passes.clear();
    g_notes.clear();
    RECT part{10, 10, 30, 30};
    InvalidateRect(bw.GetBitmapWnd(), &part, FALSE);
    UpdateWindow(bw.GetBitmapWnd());
    EXPECT_EQ(bw.IsPaintActive(), 0);
    EXPECT_TRUE(bw.passes.empty());
    EXPECT_EQ(CountOf(YBWN_PAINTDONE), 1);

    // an operation during the paint stops the worker and waits for it
    bw.passes.clear();
    bw.threads.clear();
    bw.hold = true;
    bw.reached = 0;
    InvalidateRect(bw.GetBitmapWnd(), nullptr, FALSE);
    UpdateWindow(bw.GetBitmapWnd());
    for (int i = 0; i < 5000 && !bw.reached; ++i) Sleep(1);
    ASSERT_EQ(bw.reached, 1);
    EXPECT_EQ(bw.IsPaintActive(), 1);
    EXPECT_EQ(bw.Flip(), 1);
    bw.hold = false;
    // the worker stopped at the pass it was in (the flip's repaint runs on a new one)
    ASSERT_FALSE(bw.threads.empty());
    EXPECT_EQ(std::count(bw.threads.begin(), bw.threads.end(), bw.threads[0]), 1);
    EXPECT_EQ(ShownRgb(bw), Rgb(file, "-flip"));
    // the flip repaints, with the effects again
    bw.WaitForPaint();
    EXPECT_EQ(Read(bw.GetBitmapWnd(), 90, 70), Reference(bw, 90, 70, 0));
}

TEST_F(Window, PaintParameters) {
    YBitmapWindow bw;
    _EFXDLGPARM p{};
    p.uStructSize = sizeof p;
    bw.GetEffectParameters(&p);
    for (auto [given, kept] : {std::pair<UINT, UINT>{65, 1}, {64, 64}, {0, 1}, {130, 1}, {7, 7}}) {
        p.uMaxPass = given;
        EXPECT_EQ(bw.SetEffectParameters(&p), 1);
        EXPECT_EQ(bw.GetMaxEffectPasses(), kept) << given;
    }
    EXPECT_EQ(bw.SetEffectParameters(nullptr), -1002);
    EXPECT_EQ(bw.SetPatternStyle(8), -1002);
    EXPECT_EQ(bw.GetPatternStyle(), 6u);
    EXPECT_EQ(bw.SetTransition(3002), 1);
    EXPECT_EQ(bw.GetTransition(), 3002u);
    _TRANSDLGPARM t{};
    t.uStructSize = sizeof t;
    bw.GetTransitionParameters(&t);
    EXPECT_EQ(t.uStyle, 3002u);
    EXPECT_EQ(t.uGradientSteps, 5u);
    tagMAGGLASSDATA mag{};
    EXPECT_EQ(bw.GetMagGlassOptions(nullptr), -13);
    EXPECT_EQ(bw.GetMagGlassOptions(&mag), 1);
    EXPECT_EQ(mag.nField[0], 200);
    EXPECT_EQ(mag.nField[9], 0x28F);
}

// Loads with the rows painted as they arrive end showing what a plain load
// and paint shows; the rows of each pass come top down.
TEST_F(Window, PaintWhileLoad) {
    const std::string gif = Convert("-size 320x240 gradient:red-blue -colors 200 -interlace GIF", "big.gif");
    const std::string jpeg = Convert("-size 320x240 gradient:green-white -interlace JPEG -quality 90", "prog.jpg");
    for (const std::string &file : {gif, jpeg}) {
        SCOPED_TRACE(file);
        auto bw = Shown("", 330, 250);
        bw->EnablePaintWhileLoad(1);
        std::string name = file;
        YxTestGdiLogStart();
        ASSERT_EQ(bw->Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
        YxTestGdiLogStop();
        // painted in bands while loading, each pass top down
        int bands = 0, lastTop = -1, passes = 1;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e{};
            ASSERT_TRUE(YxTestGdiLogGet(i, &e));
            if (e.nKind != YX_GDILOG_STRETCHDIBITS || e.hDest >= 240) continue;
            ++bands;
            if (e.yDest < lastTop) ++passes;
            lastTop = e.yDest;
        }
        EXPECT_GT(bands, 2);
        EXPECT_LE(passes, 8);
        YxTestPump();
        YBitmap plain;
        Load(file, plain);
        EXPECT_EQ(ShownRgb(*bw), ShownRgb(plain));
        EXPECT_EQ(Read(bw->GetBitmapWnd(), 330, 250), Reference(*bw, 330, 250, bw->GetPatternBackColor()));
    }
}

// Rows handed over as runs are expanded from the engine's own buffer, which
// is shorter than the rows would be.
TEST_F(Window, PaintWhileLoadExpandsRuns) {
    const int w = 123, h = 45;
    YBitmap plain(UINT(w), UINT(h), 1, ORDER_GRAY, nullptr, TOP_LEFT, 0, ALLOC_MAPPED);
    ASSERT_TRUE(plain.IsAllocated());
    std::vector<uint8_t> rows(size_t(16) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= 20 + y % 10 && x < 60) rows[size_t(y) * 16 + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    for (int y = 0; y < h; ++y) {
        YBuffer row(&rows[size_t(y) * 16], 16);
        ASSERT_GT(plain.PutRow(row, y), 0);
    }
    std::vector<uint8_t> runs(size_t(h) * (2 * w + 6));
    ASSERT_EQ(_pY_CompressRows(runs.data(), rows.data(), w, h), 1);
    size_t made = 0;
    for (int y = 0; y < h; ++y) {
        int32_t n;
        memcpy(&n, runs.data() + made, 4);
        made += 4 + 2 * size_t(n);
    }
    ASSERT_LT(made, rows.size());
    // only what the engine holds: reading past it is caught by the sanitizer
    std::vector<uint8_t> held(runs.begin(), runs.begin() + long(made));
    auto bw = Shown("", 130, 50);
    bw->EnablePaintWhileLoad(1);
    struct_YORL_Bitmap engine = *plain.GetHandle();
    const UINT flags = READ_FIRST_PASS | READ_FIRST_ROW | READ_COMPRESSED;
    ASSERT_EQ(YBitmapWindow::PaintWhileLoadCS(nullptr, &engine, held.data(), flags, 0, h, bw.get()), 1);
    // the rows shown are the plain rows
    RECT d = Dst(*bw);
    std::vector<uint8_t> px(size_t(w) * h * 3);
    ASSERT_TRUE(YxTestReadWindow(bw->GetBitmapWnd(), d.left, d.top, w, h, px.data()));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool set = rows[size_t(y) * 16 + size_t(x / 8)] & (0x80 >> (x % 8));
            ASSERT_EQ(px[(size_t(y) * w + x) * 3] != 0, set) << x << "," << y;
        }
    // the window shares the engine's image: it must not free it
    bw->SetHandle(nullptr, 0);
}

void Drag(HWND w, POINT from, POINT to, int steps = 4) {
    YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    for (int i = 1; i <= steps; ++i)
        YxTestMouse(w, WM_MOUSEMOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                    MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, to.x, to.y, 0);
}

TEST_F(Window, PanAndZoomTools) {
    auto bw = Shown(Convert("-size 400x300 xc:gray50", "t.bmp"), 200, 150);
    const HWND w = bw->GetBitmapWnd();
    bw->SetToolType(1);
    bw->ScrollTo(50, 50);
    const RECT before = Dst(*bw);
    Drag(w, {100, 100}, {80, 90});
    EXPECT_EQ(Dst(*bw).left, before.left - 20);
    EXPECT_EQ(Dst(*bw).top, before.top - 10);
    // an operation during a drag is refused and changes nothing
    YxTestMouse(w, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    EXPECT_EQ(bw->Flip(), -1058);
    EXPECT_EQ(bw->SetZoomMode(0, 1), -1058);
    YxTestMouse(w, WM_LBUTTONUP, 50, 50, 0);
    EXPECT_EQ(bw->Flip(), 1);

    // a zoom rectangle of no size does nothing; one half the client wide zooms to 200
    bw->SetToolType(2);
    bw->SetZoomMode(2, 1);
    Drag(w, {40, 40}, {40, 40});
    EXPECT_EQ(bw->GetZoomPercent(), 100u);
    EXPECT_EQ(bw->GetZoomMode(), 2u);
    RECT client;
    GetClientRect(w, &client);
    Drag(w, {0, 0}, {client.right / 2, 30});
    EXPECT_EQ(bw->GetZoomPercent(), 200u);

    // zoom on click: left in, right out, a left double click in again
    bw->SetToolType(4);
    bw->SetZoomPercent(100);
    YxTestMouse(w, WM_LBUTTONDOWN, 60, 60, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 60, 60, 0);
    EXPECT_EQ(bw->GetZoomPercent(), 130u);
    YxTestMouse(w, WM_RBUTTONDOWN, 60, 60, MK_RBUTTON);
    EXPECT_EQ(bw->GetZoomPercent(), 100u);
    YxTestMouse(w, WM_LBUTTONDBLCLK, 60, 60, MK_LBUTTON);
    EXPECT_NEAR(bw->GetZoomPercent(), 130u, 1u);
}

TEST_F(Window, RegionToolsAndTheFloater) {
    const std::string file = Convert("-size 100x80 xc: -channel R -fx i/w -channel G -fx j/h -channel B "
                                     "-fx '(i*j)/(w*h)' +channel -type TrueColor",
                                     "r.bmp", "BMP3:");
    auto bw = Shown(file, 100, 80);
    const HWND w = bw->GetBitmapWnd();
    const std::vector<uint8_t> original = ShownRgb(*bw);
    bw->SetAutoRgnToFloater(0);
    bw->SetToolType(3);
    bw->SetRegionType(1);
    g_notes.clear();
    // a rectangle drawn with the tool becomes a floater even with auto region off
    Drag(w, {10, 12}, {40, 50});
    ASSERT_EQ(bw->HasFloater(), 1u);
    EXPECT_EQ(CountOf(YBWN_FLOATER), 1);
    std::unique_ptr<YBitmap> lifted(bw->GetFloater());
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->GetWidth(), 30);
    EXPECT_EQ(lifted->GetHeight(), 38);
    EXPECT_EQ(ShownRgb(*lifted), Rgb(file, "-crop 30x38+10+12"));
    EXPECT_EQ(bw->IsPtInFloaterRgn(POINT{20, 20}), 1);
    EXPECT_EQ(bw->IsPtInFloaterRgn(POINT{60, 20}), 0);

    // an operation on the pixels goes to the floater; clean-up is refused
    EXPECT_EQ(bw->Invert(), 1);
    EXPECT_EQ(ShownRgb(*bw), original);
    lifted.reset(bw->GetFloater());
    EXPECT_EQ(ShownRgb(*lifted), Rgb(file, "-crop 30x38+10+12 -negate"));
    tagSMOOTH smooth{};
    EXPECT_EQ(bw->Smooth(&smooth), -1058);
    EXPECT_EQ(bw->Invert(), 1); // back again
    EXPECT_EQ(bw->GetWidth(), 100);

    // dragged 40 pixels right, then a click outside combines it there
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    for (int x = 30; x <= 60; x += 10) YxTestMouse(w, WM_MOUSEMOVE, x, 20, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 60, 20, 0);
    ASSERT_EQ(bw->HasFloater(), 1u);
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 75, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 5, 75, 0);
    EXPECT_EQ(bw->HasFloater(), 0u);
    const std::string moved = m_dir + "/moved.bmp";
    Shell("convert '" + file + "' \\( '" + file + "' -crop 30x38+10+12 +repage \\) -geometry +50+12 -composite '" +
          moved + "'");
    EXPECT_EQ(ShownRgb(*bw), Rgb(moved));
    YxTestPump();
    EXPECT_EQ(Read(w, 100, 80), Reference(*bw, 100, 80, 0));

    // a polygon closed by a double click stays a region
    bw->CancelRgn();
    bw->SetRegionType(0);
    for (POINT p : {POINT{60, 10}, POINT{90, 10}, POINT{90, 40}}) {
        YxTestMouse(w, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        YxTestMouse(w, WM_LBUTTONUP, p.x, p.y, 0);
    }
    YxTestMouse(w, WM_LBUTTONDBLCLK, 60, 40, MK_LBUTTON);
    EXPECT_EQ(bw->HasFloater(), 0u);
    ASSERT_EQ(bw->HasRgn(), 1);
    RGNXFORM shown{TOP_LEFT, 1, 1, 1, 1, 0, 0};
    RECT bounds{};
    ASSERT_EQ(_pY_GetBitmapRgnBounds(bw->GetHandle(), &shown, &bounds), 1);
    EXPECT_EQ(bounds.left, 60);
    EXPECT_EQ(bounds.top, 10);
    EXPECT_GE(bounds.right, 89);
    EXPECT_GE(bounds.bottom, 39);
    YxTestCursorInfo cursor{};
    YxTestCursorState(&cursor);
    EXPECT_EQ(cursor.hCapture, nullptr);
}

// The window with its floater's own region object in reach.
struct FloaterPeek : YBitmapWindow {
    YBitmapRgn *FloaterRegion() { return static_cast<YBitmapRgn *>(m_Floater.Region()); }
};

TEST_F(Window, FloaterRegionInEachSpaceLeavesItsTransform) {
    const std::string file = Convert("-size 100x80 xc:gray50 -type TrueColor", "g.bmp", "BMP3:");
    FloaterPeek bw;
    const HWND w = bw.CreateWnd(parent, 7, WS_VISIBLE, 0, 0, 100, 80);
    ASSERT_NE(w, nullptr);
    std::string name = file;
    ASSERT_EQ(bw.Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    YxTestPump();
    RGNXFORM half{0, 1, 2, 1, 2, 5, 6};
    for (UINT type : {0u, 1u, 2u}) EXPECT_EQ(bw.GetFloaterRgn(type, &half), nullptr) << "no floater yet";
    bw.SetToolType(3);
    bw.SetRegionType(1);
    Drag(w, {10, 12}, {40, 50});
    ASSERT_EQ(bw.HasFloater(), 1u);
    ASSERT_NE(bw.FloaterRegion(), nullptr);
    // a transform of the floater's own, which every call must leave alone
    RGNXFORM own{0, 3, 1, 3, 1, 7, 7};
    bw.FloaterRegion()->SetRgnXForm(&own);
    struct Case {
        UINT type;
        RGNXFORM *xform;
        bool made;
        RECT box;
    } cases[] = {
        {0, nullptr, true, {0, 0, 30, 38}},   // the floater's own pixels
        {0, &half, true, {0, 0, 30, 38}},     // the transform is only for type 2
        {1, nullptr, true, {10, 12, 40, 50}}, // the client area
        {2, &half, true, {5, 6, 20, 25}},     // through the caller's transform
        {2, nullptr, false, {}},
        {3, &half, false, {}},
    };
    for (const Case &c : cases) {
        HRGN r = bw.GetFloaterRgn(c.type, c.xform);
        EXPECT_EQ(r != nullptr, c.made) << c.type;
        if (r) {
            RECT box{};
            GetRgnBox(r, &box);
            EXPECT_EQ(box.left, c.box.left) << c.type;
            EXPECT_EQ(box.top, c.box.top) << c.type;
            EXPECT_EQ(box.right, c.box.right) << c.type;
            EXPECT_EQ(box.bottom, c.box.bottom) << c.type;
            DeleteObject(reinterpret_cast<HGDIOBJ>(r));
        }
        RGNXFORM after{};
        EXPECT_EQ(bw.FloaterRegion()->GetRgnXForm(&after), 1) << c.type;
        EXPECT_EQ(std::memcmp(&after, &own, sizeof own), 0) << c.type;
    }
    // the client region is the one the screen call gives, before clipping
    bw.FloaterRegion()->SetRgnXForm(nullptr);
    HRGN screen = bw.GetScreenFloaterRgn();
    HRGN client = bw.GetFloaterRgn(1, nullptr);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(EqualRgn(screen, client));
    DeleteObject(reinterpret_cast<HGDIOBJ>(screen));
    DeleteObject(reinterpret_cast<HGDIOBJ>(client));
    RGNXFORM after{};
    EXPECT_EQ(bw.FloaterRegion()->GetRgnXForm(&after), 0) << "no transform of its own stays none";
}

TEST_F(Window, ClipboardWithAndWithoutTheFloater) {
    const std::string file = Convert("-size 60x40 gradient:white-black -type TrueColor", "cb.bmp", "BMP3:");
    auto bw = Shown(file, 60, 40);
    const HWND w = bw->GetBitmapWnd();
    auto pasted = [&] {
        YBitmap b;
        EXPECT_EQ(b.CopyFromClipboard(w), 1);
        return std::make_pair(b.GetWidth(), ShownRgb(b));
    };
    YxTestClipboardReset();
    // no floater: the flag changes nothing, the bitmap goes
    ASSERT_EQ(bw->CopyToClipboard(w, 0x8000 | 15), 1);
    EXPECT_EQ(pasted().second, ShownRgb(*bw));
    bw->SetToolType(3);
    bw->SetRegionType(1);
    Drag(w, {10, 5}, {30, 25});
    ASSERT_EQ(bw->HasFloater(), 1u);
    ASSERT_EQ(bw->Invert(), 1);
    // the floater alone
    ASSERT_EQ(bw->CopyToClipboard(w, 0x8000 | 15), 1);
    auto alone = pasted();
    EXPECT_EQ(alone.first, 20);
    EXPECT_EQ(alone.second, Rgb(file, "-crop 20x20+10+5 -negate"));
    // the bitmap with the floater in place
    ASSERT_EQ(bw->CopyToClipboard(w, 15), 1);
    const std::string combined = m_dir + "/combined.bmp";
    Shell("convert '" + file + "' \\( '" + file + "' -crop 20x20+10+5 +repage -negate \\) -geometry +10+5 -composite '" +
          combined + "'");
    auto whole = pasted();
    EXPECT_EQ(whole.first, 60);
    EXPECT_EQ(whole.second, Rgb(combined));
    YxTestClipboardReset();
}


// ---- pan window and magnifier ---------------------------------------------------------------

std::vector<UINT> PanEvents() {
    std::vector<UINT> out;
    for (const Note &n : g_notes)
        if (n.code == YBWN_PANWINDOW) out.push_back(UINT(n.a));
    return out;
}

TEST_F(Window, PanWindowFollowsAndScrollsTheView) {
    const std::string file = Convert("-size 400x300 gradient:gray20-gray80", "pan.bmp");
    auto bw = Shown(file, 200, 150);
    bw->SetZoomMode(0, 1);
    g_notes.clear();
    char title[] = "Pan test";
    HWND pan = bw->CreatePanWnd(0, 10, 20, 200, 200, title, nullptr, nullptr, 1);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(bw->GetPanWnd(), pan);
    EXPECT_EQ(bw->IsPanWndCreated(), 1u);
    ASSERT_FALSE(PanEvents().empty());
    EXPECT_EQ(PanEvents()[0], 0u);
    // a null icon is the library's icon 133, a null cursor the arrow
    const HINSTANCE library = YxModuleFromAddress(reinterpret_cast<const void *>(&YBase::RecordError));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(pan, WM_GETICON, ICON_SMALL, 0)),
              LoadIconA(library, MAKEINTRESOURCEA(133)));
    YxTestMouse(pan, WM_MOUSEMOVE, 5, 5, 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));

    // fitted, the whole bitmap is visible: the view rectangle is the whole picture
    ASSERT_EQ(bw->UpdatePanWnd(0, RGB(0, 255, 0), "Pan test"), 1);
    YxTestPump();
    RECT pc;
    GetClientRect(pan, &pc);
    const RECT whole = ColourBounds(pan, 0, 255, 0);
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.top, 0);
    EXPECT_NEAR(whole.right, pc.right, 1);
    EXPECT_NEAR(whole.bottom, pc.bottom, 1);

    // at 250 percent the pan window follows the zoom: the visible part of
    // the picture (the client less the scroll bars, over 2.5) at the pan
    // picture's scale
    bw->SetZoomPercent(250);
    YxTestPump();
    const RECT part = ColourBounds(pan, 0, 255, 0);
    RECT vc;
    GetClientRect(bw->GetBitmapWnd(), &vc);
    EXPECT_NEAR(part.right - part.left, vc.right / 2.5 * pc.right / 400.0, 2.0);
    EXPECT_NEAR(part.bottom - part.top, vc.bottom / 2.5 * pc.bottom / 300.0, 2.0);

    // dragging the view rectangle to the right edge scrolls to the maximum
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    const int cx = (part.left + part.right) / 2, cy = (part.top + part.bottom) / 2;
    g_notes.clear();
    YxTestMouse(pan, WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
    YxTestMouse(pan, WM_MOUSEMOVE, pc.right + 50, cy, MK_LBUTTON);
    YxTestMouse(pan, WM_LBUTTONUP, pc.right + 50, cy, 0);
    YxTestPump();
    ASSERT_TRUE(GetScrollInfo(bw->GetBitmapWnd(), SB_HORZ, &si));
    EXPECT_GT(si.nPos, 0);
    EXPECT_EQ(bw->ScrollBy(1000, 0).x, 0) << "already at the right end";
    const std::vector<UINT> events = PanEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), 1u), events.end());

    // the magnifier does not start while a pan window exists
    EXPECT_EQ(bw->StartMagGlass(), -13);

    EXPECT_EQ(bw->DestroyPanWnd(), 1);
    EXPECT_EQ(bw->GetPanWnd(), nullptr);
    EXPECT_FALSE(IsWindow(pan));
    EXPECT_EQ(bw->UpdatePanWnd(0, 0, "x"), -1033);

    // closed by the user; and a new bitmap takes it away
    pan = bw->CreatePanWnd(0, 10, 20, 200, 200, title, nullptr, nullptr, 1);
    ASSERT_NE(pan, nullptr);
    SendMessageA(pan, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(pan));
    EXPECT_EQ(bw->IsPanWndCreated(), 0u);
    EXPECT_EQ(bw->GetPanWnd(), nullptr);
    pan = bw->CreatePanWnd(0, 10, 20, 200, 200, title, nullptr, nullptr, 1);
    ASSERT_NE(pan, nullptr);
    std::string name = file;
    ASSERT_EQ(bw->Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    EXPECT_FALSE(IsWindow(pan));
    EXPECT_EQ(bw->GetPanWnd(), nullptr);
}

TEST_F(Window, PanWindowRefusals) {
    char title[] = "Pan test";
    YBitmapWindow none;
    EXPECT_EQ(none.CreatePanWnd(0, 0, 0, 100, 100, title, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
    const std::string file = Convert("-size 40x30 gradient:gray20-gray80", "small.bmp");
    std::string name = file;
    YBitmapWindow windowless;
    ASSERT_EQ(windowless.Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
    EXPECT_EQ(windowless.CreatePanWnd(0, 0, 0, 100, 100, title, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1057);
    auto bw = Shown(file, 100, 80);
    EXPECT_EQ(bw->UpdatePanWnd(0, 0, "x"), -1033);
    EXPECT_EQ(bw->DestroyPanWnd(), 1);
    ASSERT_NE(bw->CreatePanWnd(0, 0, 0, 100, 100, title, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(bw->UpdatePanWnd(0, 0, nullptr), -1002);
}

TEST_F(Window, MagnifierStartsWithItsToolAndKeepsItsOptions) {
    const std::string file = Convert("-size 120x90 gradient:gray20-gray80", "mag.bmp");
    auto bw = Shown(file, 120, 90);
    EXPECT_EQ(bw->StartMagGlass(), 1);
    EXPECT_EQ(bw->StartMagGlass(), -13); // already running
    EXPECT_EQ(bw->StopMagGlass(), 1);
    // tool 5 starts it, any other tool stops it
    bw->SetToolType(5);
    EXPECT_EQ(bw->StartMagGlass(), -13);
    bw->SetZoomPercent(200); // restarted with the new rectangle
    EXPECT_EQ(bw->StartMagGlass(), -13);
    bw->SetToolType(0);
    EXPECT_EQ(bw->StartMagGlass(), 1);
    EXPECT_EQ(bw->StopMagGlass(), 1);
    YBitmapWindow windowless;
    EXPECT_EQ(windowless.StartMagGlass(), -13);

    // null restores all fifteen fields
    tagMAGGLASSDATA mag;
    for (int i = 0; i < 15; ++i) mag.nField[i] = 1000 + i;
    EXPECT_EQ(bw->SetMagGlassOptions(&mag), 1);
    tagMAGGLASSDATA back{};
    EXPECT_EQ(bw->GetMagGlassOptions(&back), 1);
    EXPECT_EQ(memcmp(&back, &mag, sizeof mag), 0);
    EXPECT_EQ(bw->SetMagGlassOptions(nullptr), 1);
    EXPECT_EQ(bw->GetMagGlassOptions(&back), 1);
    const int32_t want[15] = {200, 150, 400, 0xFF, int32_t(bw->GetPatternBackColor()), 0, 3, 1, 0, 0x28F,
                              0,   0,   0,   0,    0};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(back.nField[i], want[i]) << "field " << i;
    EXPECT_EQ(bw->GetMagGlassOptions(nullptr), -13);
}

} // namespace

namespace panshape {

// Bounds of the pixels the shape's inverting pen turned from the picture's
// grey 128 into 127 between two reads of a client area (the view rectangle
// in its own colour is left out).
RECT Changed(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int w, int h) {
    RECT out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a[(size_t(y) * w + x) * 3] == 128 && b[(size_t(y) * w + x) * 3] == 127) {
                out.left = std::min<LONG>(out.left, x), out.top = std::min<LONG>(out.top, y);
                out.right = std::max<LONG>(out.right, x + 1), out.bottom = std::max<LONG>(out.bottom, y + 1);
            }
    return out;
}

// The region rectangle being drawn shows in the pan window at the pan
// picture's scale, fitted and scrolled: the view's (40, 30)-(160, 120) on a
// 400 x 300 bitmap fitted into 200 x 150 is the bitmap's (80, 60)-(320, 240),
// a quarter of that in a 100 x 75 pan picture.
TEST_F(Window, ShapeBeingDrawnShowsInThePanWindow) {
    auto bw = Shown(Convert("-size 400x300 xc:'rgb(128,128,128)'", "shape.bmp"), 200, 150);
    const HWND w = bw->GetBitmapWnd();
    bw->SetZoomMode(0, 1);
    char title[] = "Shapes";
    HWND pan = bw->CreatePanWnd(0, 300, 20, 200, 200, title, nullptr, nullptr, 1);
    ASSERT_NE(pan, nullptr);
    // a client of the bitmap's own proportions, 100 x 75
    RECT wr, cr;
    GetWindowRect(pan, &wr);
    GetClientRect(pan, &cr);
    SetWindowPos(pan, nullptr, 0, 0, 100 + (wr.right - wr.left - cr.right), 75 + (wr.bottom - wr.top - cr.bottom),
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(pan, &cr);
    ASSERT_EQ(cr.right, 100);
    ASSERT_EQ(cr.bottom, 75);
    bw->SetToolType(3);
    bw->SetRegionType(1);

    struct Case {
        const char *what;
        int zoom; // 0: fitted
        POINT scroll;
        POINT from, to; // in the view
        RECT want;      // in the pan window
    } const cases[] = {
        {"fitted", 0, {0, 0}, {40, 30}, {160, 120}, {20, 15, 80, 60}},
        // at 200 percent scrolled by (100, 60): the view's (20, 10)-(120, 90) is the bitmap's (60, 35)-(110, 75)
        {"zoomed and scrolled", 200, {100, 60}, {20, 10}, {120, 90}, {15, 8, 28, 19}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.zoom) {
            bw->SetZoomPercent(UINT(c.zoom));
            bw->ScrollTo(c.scroll.x, c.scroll.y);
        }
        YxTestPump();
        InvalidateRect(pan, nullptr, FALSE);
        UpdateWindow(pan);
        const std::vector<uint8_t> plain = Read(pan, 100, 75);
        // the button held: the shape exists until it is let go
        YxTestMouse(w, WM_LBUTTONDOWN, c.from.x, c.from.y, MK_LBUTTON);
        YxTestMouse(w, WM_MOUSEMOVE, (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2, MK_LBUTTON);
        YxTestMouse(w, WM_MOUSEMOVE, c.to.x, c.to.y, MK_LBUTTON);
        InvalidateRect(pan, nullptr, FALSE);
        UpdateWindow(pan);
        const std::vector<uint8_t> drawn = Read(pan, 100, 75);
        const RECT got = Changed(plain, drawn, 100, 75);
        EXPECT_NEAR(got.left, c.want.left, 1);
        EXPECT_NEAR(got.top, c.want.top, 1);
        EXPECT_NEAR(got.right, c.want.right, 1);
        EXPECT_NEAR(got.bottom, c.want.bottom, 1);
        YxTestMouse(w, WM_LBUTTONUP, c.to.x, c.to.y, 0);
        bw->CancelRgn();
        if (bw->HasFloater()) bw->DestroyFloater();
    }
    EXPECT_EQ(bw->DestroyPanWnd(), 1);
}

} // namespace panshape
