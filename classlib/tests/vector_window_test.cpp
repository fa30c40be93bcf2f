// The vector window on headless windows: its class over several objects,
// the parent's notifications for injected input, the shown pixels against
// the kernel's own paint, dropped files, the change hooks and changes made
// on another thread.
#include <yx/yxclasslib.h>
#include <yx/yxplugin.h>

#include "shell.h"
#include "slots.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned long kLibs = YL_KERNEL | YL_FILE | YL_DISPLAY | YL_VECKERNEL;

class Loaded : public ::testing::Environment {
    void SetUp() override { ASSERT_EQ(YBase::LoadLibraries(kLibs), kLibs); }
    void TearDown() override { YBase::UnloadLibraries(kLibs); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

struct Note {
    UINT code;
    DWORD thread;
    int a, b;
    void *object;
};
std::vector<Note> g_notes;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= VWN_LBUTTONDOWN && m <= VWN_CHANGED) {
        Note n{m, GetCurrentThreadId(), 0, 0, nullptr};
        switch (m) {
        case VWN_LBUTTONDOWN:
        case VWN_LBUTTONUP:
        case VWN_RBUTTONDOWN:
        case VWN_LCLICK:
        case VWN_RCLICK:
        case VWN_DBLCLK:
        case VWN_MOUSEMOVE: {
            auto *r = reinterpret_cast<VWNOTIFYMOUSE *>(l);
            n.a = r->nX, n.b = r->nY, n.object = r->pObject;
            break;
        }
        case VWN_SIZE: {
            auto *r = reinterpret_cast<VWNOTIFYSIZE *>(l);
            n.a = r->uWidth, n.b = r->uHeight, n.object = r->pObject;
            break;
        }
        case VWN_DROPFILES: {
            auto *r = reinterpret_cast<VWNOTIFYDROP *>(l);
            n.a = int(r->uIndex), n.b = int(r->uCount), n.object = r->pObject;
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

std::vector<UINT> Codes(std::initializer_list<UINT> only) {
    std::vector<UINT> out;
    for (const Note &n : g_notes)
        if (std::find(only.begin(), only.end(), n.code) != only.end()) out.push_back(n.code);
    return out;
}

int CountOf(UINT code) {
    return int(std::count_if(g_notes.begin(), g_notes.end(), [&](const Note &n) { return n.code == code; }));
}

// Lines on an active layer "A" of the drawing.
void Lines(YVectorBase &d, int n, unsigned long colour = 0x2040C0) {
    YVectorLayer layer;
    _VECTORLAYERDESC desc;
    layer.GetLayerDesc(&desc);
    strcpy(desc.szName, "A");
    layer.SetLayerDesc(&desc);
    ASSERT_EQ(d.AddLayer(&layer, 0), 1);
    ASSERT_EQ(d.SetActiveLayer(&layer), 1);
    for (int i = 0; i < n; ++i) {
        _VECTORLINE line;
        YVectorLine::DefaultRecord(&line);
        line.Point[0] = _VECTORPOINT{double(i), 0, 0, 0};
        line.Point[1] = _VECTORPOINT{double(i) + 3, 10, 0, 0};
        line.Pen.LogPen.lopnColor = colour;
        YVectorLine wrapper(&line);
        ASSERT_EQ(d.AddObject(&wrapper), 1);
    }
}

class VectorWnd : public ::testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_notes.clear();
        char dir[] = "/tmp/yxclvwXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x73000));
        wc.lpszClassName = "YxClVwParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxClVwParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        UnregisterClassA("YxClVwParent", reinterpret_cast<HINSTANCE>(uintptr_t(0x73000)));
        Shell("rm -rf '" + m_dir + "'");
    }
    std::string Path(const std::string &name) const { return m_dir + "/" + name; }
    // A DXF of n lines made by ezdxf.
    std::string Dxf(const std::string &name, int n) {
        const std::string file = Path(name);
        std::ofstream(Path("p.py")) << "import ezdxf\ndoc = ezdxf.new('R2000')\nm = doc.modelspace()\n"
                                    << "for i in range(" << n << "): m.add_line((i, 0), (i + 3, 10))\n"
                                    << "doc.saveas('" << file << "')\n";
        int rc = 0;
        const std::string out = Shell("/usr/bin/python3 '" + Path("p.py") + "' 2>&1", &rc);
        EXPECT_EQ(rc, 0) << out;
        return file;
    }
    // The window's pixels against the kernel's paint of the same drawing
    // and viewport into a memory DC (through Y_VecPaintDC, or the drawing's
    // own engine with byEngine).
    void ExpectShownAsPainted(YVectorWindow &vw, bool byEngine = false) {
        YxTestPump();
        RECT client;
        ASSERT_TRUE(GetClientRect(vw.GetVectorWnd(), &client));
        const int w = client.right, h = client.bottom;
        std::vector<uint8_t> shown(size_t(w) * h * 3);
        ASSERT_TRUE(YxTestReadWindow(vw.GetVectorWnd(), 0, 0, w, h, shown.data()));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
        RECT vp;
        ASSERT_EQ(vw.GetVectorVisibleRect(&vp), 1);
        if (byEngine)
            ASSERT_EQ(_pY_VecPaint(dc, vw.GetHandle(), 1), 1);
        else
            ASSERT_EQ(_pY_VecPaintDC(dc, vw.GetHandle(), w, h, nullptr, nullptr, &vp, nullptr, 1), 1);
        const auto *px = static_cast<const uint8_t *>(bits);
        size_t differ = 0;
        for (int i = 0; i < w * h; ++i)
            if (shown[i * 3] != px[i * 4 + 2] || shown[i * 3 + 1] != px[i * 4 + 1] || shown[i * 3 + 2] != px[i * 4])
                ++differ;
        EXPECT_EQ(differ, 0u);
        size_t same = 0; // something of the drawing is shown
        for (int i = 0; i < w * h; ++i) same += memcmp(&shown[i * 3], &shown[0], 3) == 0;
        EXPECT_LT(same, size_t(w) * h);
        SelectObject(dc, old);
        DeleteDC(dc);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
    HWND parent = nullptr;
    std::string m_dir;
};

// The class goes with the last object; a second CreateWnd changes nothing;
// a window still carrying the property of a gone object is left to the
// system.
TEST_F(VectorWnd, ClassOverTwoWindowsAndAGoneObject) {
    auto a = std::make_unique<YVectorWindow>();
    auto b = std::make_unique<YVectorWindow>();
    const HWND wa = a->CreateWnd(parent, 1, WS_VISIBLE | 0x00C00000 | 0x2, 0, 0, 50, 40);
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(a->CreateWnd(parent, 9, 0, 5, 5, 10, 10), wa);
    EXPECT_EQ(GetWindowLongPtrA(wa, GWLP_ID), 1);
    EXPECT_EQ(GetWindowLongPtrA(wa, GWL_STYLE) & (0x00C00000 | WS_CHILD), LONG_PTR(WS_CHILD));
    EXPECT_EQ(a->IsControl(), 1);
    EXPECT_EQ(a->IsKeyBoardEnabled(), 1u);
    const HWND wb = b->CreateWnd(parent, 2, WS_VISIBLE, 0, 50, 50, 40);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(b->IsKeyBoardEnabled(), 0u);
    char name[64] = {};
    GetClassNameA(wa, name, sizeof name);
    EXPECT_STREQ(name, "YorlVectorControl");
    WNDCLASSA wc;
    const HINSTANCE lib = reinterpret_cast<HINSTANCE>(GetClassLongPtrA(wa, GCLP_HMODULE));
    const int before = YVectorWindow::m_nVectorWindowInstanceCount;
    EXPECT_EQ(before, 2);
    a.reset();
    EXPECT_FALSE(IsWindow(wa));
    EXPECT_EQ(YVectorWindow::m_bVectorWindowRegistered, 1);
    EXPECT_TRUE(GetClassInfoA(lib, "YorlVectorControl", &wc));
    // a message for a gone object goes to the system's procedure
    HWND foreign = CreateWindowExA(0, "YxClVwParent", "f", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                   reinterpret_cast<HINSTANCE>(uintptr_t(0x73000)), nullptr);
    {
        auto gone = std::make_unique<YVectorWindow>();
        ASSERT_EQ(gone->SetWndHandle(foreign), 1);
        EXPECT_EQ(SendMessageA(foreign, WM_GETDLGCODE, 0, 0), 6);
        SetPropA(foreign, "VW_THIS", static_cast<HANDLE>(gone.get()));
        YVectorWindow *dead = gone.get();
        ASSERT_EQ(gone->SetWndHandle(nullptr), 1);
        SetWindowLongPtrA(foreign, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&YVectorWindow::VectorWindowProcCS));
        SetPropA(foreign, "VW_THIS", static_cast<HANDLE>(dead));
        gone.reset();
        EXPECT_EQ(SendMessageA(foreign, WM_GETDLGCODE, 0, 0), 0);
        EXPECT_EQ(SendMessageA(foreign, WM_ERASEBKGND, 0, 0), DefWindowProcA(foreign, WM_ERASEBKGND, 0, 0));
    }
    DestroyWindow(foreign);
    EXPECT_EQ(YVectorWindow::m_bVectorWindowRegistered, 1);
    b.reset();
    EXPECT_EQ(YVectorWindow::m_nVectorWindowInstanceCount, 0);
    EXPECT_EQ(YVectorWindow::m_bVectorWindowRegistered, 0);
    EXPECT_FALSE(GetClassInfoA(lib, "YorlVectorControl", &wc));
}

// Injected input against the notification sequence the parent receives.
TEST_F(VectorWnd, MessagesTable) {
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
         {VWN_LBUTTONDOWN, VWN_LBUTTONUP, VWN_LCLICK}},
        {"right button up", [](HWND w) { YxTestMouse(w, WM_RBUTTONUP, 5, 6, 0); }, {VWN_RBUTTONDOWN, VWN_RCLICK}},
        {"right down", [](HWND w) { YxTestMouse(w, WM_RBUTTONDOWN, 5, 6, MK_RBUTTON); }, {VWN_RBUTTONDOWN}},
        {"left double click", [](HWND w) { YxTestMouse(w, WM_LBUTTONDBLCLK, 5, 6, MK_LBUTTON); },
         {VWN_DBLCLK, VWN_LCLICK}},
        {"right double click", [](HWND w) { YxTestMouse(w, WM_RBUTTONDBLCLK, 5, 6, MK_RBUTTON); },
         {VWN_DBLCLK, VWN_RCLICK}},
        {"move", [](HWND w) { YxTestMouse(w, WM_MOUSEMOVE, 7, 8, 0); }, {VWN_MOUSEMOVE}},
        {"keys", [](HWND w) {
             SendMessageA(w, WM_KEYDOWN, 'A', 1);
             SendMessageA(w, WM_CHAR, 'a', 1);
             SendMessageA(w, WM_KEYUP, 'A', 1);
         },
         {VWN_KEYDOWN, VWN_CHAR, VWN_KEYUP}},
        {"focus, enable, scroll", [](HWND w) {
             SendMessageA(w, WM_SETFOCUS, 0, 0);
             SendMessageA(w, WM_KILLFOCUS, 0, 0);
             SendMessageA(w, WM_ENABLE, 1, 0);
             SendMessageA(w, WM_ENABLE, 0, 0);
             SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
         },
         {VWN_SETFOCUS, VWN_KILLFOCUS, VWN_ENABLE, VWN_DISABLE, VWN_SCROLL}},
        {"size", [](HWND w) { SendMessageA(w, WM_SIZE, 0, MAKELPARAM(70, 50)); }, {VWN_SIZE}},
        // fixed answers: neither the parent nor the hook hears them
        {"fixed answers", [](HWND w) {
             EXPECT_EQ(SendMessageA(w, WM_GETDLGCODE, 0, 0), 6);
             EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), -1);
             EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, 0, 0), 1);
         },
         {}},
    };
    YVectorWindow vw;
    const HWND w = vw.CreateWnd(parent, 7, WS_VISIBLE, 0, 0, 100, 80);
    ASSERT_NE(w, nullptr);
    YxTestPump();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        c.input(w);
        EXPECT_EQ(Codes({VWN_LBUTTONDOWN, VWN_LBUTTONUP, VWN_RBUTTONDOWN, VWN_LCLICK, VWN_RCLICK, VWN_DBLCLK,
                         VWN_MOUSEMOVE, VWN_KEYDOWN, VWN_KEYUP, VWN_CHAR, VWN_SIZE, VWN_SETFOCUS, VWN_KILLFOCUS,
                         VWN_ENABLE, VWN_DISABLE, VWN_SCROLL}),
                  c.expect);
        for (const Note &n : g_notes) {
            if (n.code == VWN_RCLICK || n.code == VWN_MOUSEMOVE) EXPECT_GT(n.a, 4);
            if (n.code == VWN_SIZE) EXPECT_EQ(n.a * 1000 + n.b, 70050);
            if (n.object) EXPECT_EQ(n.object, &vw);
        }
    }
    RECT vp, client;
    EXPECT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    EXPECT_EQ(vw.GetVectorVisibleRect(&vp), 1);
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_TRUE(EqualRect(&vp, &client));
    EXPECT_EQ(vw.GetVectorVisibleRect(nullptr), -1002);
    vw.Free();
    EXPECT_EQ(vw.GetVectorVisibleRect(&vp), -1000);
    YVectorWindow none;
    EXPECT_EQ(none.GetVectorRect(&vp), -1057);
    EXPECT_EQ(none.FitToParent(0), -1057);
}

// Before a drawing the window shows its background; after each change the
// window shows what the kernel paints of the same drawing and view.
TEST_F(VectorWnd, ShownPixelsFollowEveryChange) {
    constexpr int W = 120, H = 90;
    YVectorWindow vw;
    ASSERT_NE(vw.CreateWnd(parent, 3, WS_VISIBLE, 0, 0, W, H), nullptr);
    vw.Free();
    unsigned long back = 1;
    EXPECT_EQ(vw.GetBackgroundColor(&back), 1);
    EXPECT_EQ(back, 0u);
    EXPECT_EQ(vw.SetBackgroundColor(0x336699), 1);
    EXPECT_EQ(vw.GetBackgroundColor(&back), 1);
    EXPECT_EQ(back, 0x336699u);
    YxTestPump();
    RECT client;
    ASSERT_TRUE(GetClientRect(vw.GetVectorWnd(), &client));
    const int cw = client.right, ch = client.bottom;
    std::vector<uint8_t> px(size_t(cw) * ch * 3);
    ASSERT_TRUE(YxTestReadWindow(vw.GetVectorWnd(), 0, 0, cw, ch, px.data()));
    for (int i : {0, cw * ch / 2, cw * ch - 1}) EXPECT_EQ(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2], 0x996633);

    struct Painting : YVectorWindow {
        void OnDraw(HDC, RECT &) override { ++draws; }
        int draws = 0;
    } pw;
    ASSERT_NE(pw.CreateWnd(parent, 4, WS_VISIBLE, 0, 0, W, H), nullptr);
    ASSERT_EQ(pw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(pw, 6);
    ExpectShownAsPainted(pw);
    const int draws = pw.draws;
    EXPECT_GT(draws, 0);
    g_notes.clear();
    _VECTORPOINT scale{2, 2, 2, 0};
    ASSERT_EQ(pw.SetScale(&scale, nullptr, 0), 1);
    EXPECT_GT(pw.draws, draws);
    EXPECT_EQ(CountOf(VWN_CHANGED), 1);
    EXPECT_GE(CountOf(VWN_PAINT), 1);
    ExpectShownAsPainted(pw);
    _VECTORPOINT rotation{0, 0, 30, 0};
    ASSERT_EQ(pw.SetRotation(&rotation, nullptr, 0), 1);
    ExpectShownAsPainted(pw);
    ASSERT_EQ(pw.SetBackgroundColor(0x00FF00), 1);
    ExpectShownAsPainted(pw);
}

// Change hooks: a busy window refuses every change, which leaves the
// drawing as it was and tells the parent nothing; the notifications stay on.
TEST_F(VectorWnd, BusyWindowRefusesChanges) {
    struct Busy : YVectorWindow {
        void SetBusy(int b) { m_bBusy = b; }
    } vw;
    ASSERT_NE(vw.CreateWnd(parent, 5, WS_VISIBLE, 0, 0, 60, 60), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 2);
    EXPECT_EQ(vw.EnableChangeNotification(0), 1u);
    EXPECT_EQ(vw.IsChangeNotificationEnabled(), 1u);
    vw.EnableAlwaysEndNotification(0);
    EXPECT_EQ(vw.IsAlwaysEndNotification(), 1u);
    EXPECT_EQ(vw.StartChanging(142, 13), 1);
    EXPECT_EQ(vw.StartChanging(142, 1), -1058);
    vw.SetBusy(1);
    EXPECT_EQ(vw.StartChanging(142, 13), -1058);
    g_notes.clear();
    _VECTORPOINT before{}, after{};
    vw.GetScale(&before);
    _VECTORPOINT scale{3, 3, 3, 0};
    EXPECT_NE(vw.SetScale(&scale, nullptr, 0), 1);
    vw.GetScale(&after);
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(CountOf(VWN_CHANGED), 0);
    vw.SetBusy(0);
    EXPECT_EQ(vw.SetScale(&scale, nullptr, 0), 1);
    EXPECT_EQ(CountOf(VWN_CHANGED), 1);
}

// Three dropped files of which the second loads: the loads stop there and
// the parent hears of the first two with the count 3.
TEST_F(VectorWnd, DroppedFilesStopAtTheFirstThatLoads) {
    struct Counting : YVectorWindow {
        int OnFileDropped(char *pszFile, UINT uIndex, UINT uCount) override {
            names.push_back(pszFile);
            return YVectorWindow::OnFileDropped(pszFile, uIndex, uCount);
        }
        std::vector<std::string> names;
    } vw;
    ASSERT_NE(vw.CreateWnd(parent, 3, WS_VISIBLE, 0, 0, 80, 60), nullptr);
    const std::string bad = Path("not-a-drawing.dxf");
    std::ofstream(bad) << "text\n";
    const std::string good = Dxf("good.dxf", 4), third = Dxf("third.dxf", 2);
    const char *files[] = {bad.c_str(), good.c_str(), third.c_str()};
    g_notes.clear();
    ASSERT_EQ(YxTestDropFiles(vw.GetVectorWnd(), files, 3, 5, 5), vw.GetVectorWnd());
    YxTestPump();
    EXPECT_EQ(vw.names, (std::vector<std::string>{bad, good}));
    std::vector<std::pair<int, int>> drops;
    for (const Note &n : g_notes)
        if (n.code == VWN_DROPFILES) drops.push_back({n.a, n.b});
    EXPECT_EQ(drops, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
    EXPECT_GE(vw.GetLayerCount(), 1);
    ExpectShownAsPainted(vw);
    ExpectShownAsPainted(vw, true);
    EXPECT_EQ(vw.OnDropFile(nullptr), -1002);
    vw.EnableDragAcceptFiles(0);
    EXPECT_EQ(YxTestDropFiles(vw.GetVectorWnd(), files, 3, 5, 5), nullptr);
}

// An application's window keeps its procedure, which answers last; its
// parent hears nothing; detaching gives the procedure back.
std::vector<UINT> g_own;
LRESULT CALLBACK OwnProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    g_own.push_back(m);
    if (m == WM_LBUTTONUP) return 77;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(VectorWnd, SubclassedWindowKeepsItsProcedure) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x73000));
    wc.lpszClassName = "YxClVwOwn";
    RegisterClassA(&wc);
    HWND own = CreateWindowExA(0, "YxClVwOwn", "o", WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, parent, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(own, nullptr);
    {
        struct Hooked : YVectorWindow {
            LRESULT MsgProcCallBack(HWND h, UINT m, WPARAM w, LPARAM l) override {
                if (m == WM_LBUTTONUP) hooked = true;
                return YVectorWindow::MsgProcCallBack(h, m, w, l);
            }
            bool hooked = false;
        } vw;
        EXPECT_EQ(vw.SetWndHandle(reinterpret_cast<HWND>(uintptr_t(0x1234))), -1002);
        ASSERT_EQ(vw.SetWndHandle(own), 1);
        EXPECT_EQ(vw.SetWndHandle(own), -1058);
        EXPECT_EQ(vw.IsControl(), 0);
        g_notes.clear();
        g_own.clear();
        EXPECT_EQ(YxTestMouse(own, WM_LBUTTONUP, 3, 3, 0), 77);
        EXPECT_TRUE(vw.hooked);
        EXPECT_EQ(std::count(g_own.begin(), g_own.end(), UINT(WM_LBUTTONUP)), 1);
        EXPECT_TRUE(g_notes.empty());
        EXPECT_EQ(vw.FitToParent(0), 1);
        RECT rc;
        GetClientRect(own, &rc);
        EXPECT_EQ(rc.right * 1000 + rc.bottom, 800600);
        ASSERT_EQ(vw.SetWndHandle(nullptr), 1);
        EXPECT_EQ(GetWindowLongPtrA(own, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OwnProc));
        ASSERT_EQ(vw.SetWndHandle(own), 1);
    }
    // the destructor destroys even an application's window
    EXPECT_FALSE(IsWindow(own));
    UnregisterClassA("YxClVwOwn", reinterpret_cast<HINSTANCE>(uintptr_t(0x73000)));
}

// A change made on another thread is repainted and told to the parent on
// the window's thread, once that thread reads its messages; the other
// thread never waits for the window.
TEST_F(VectorWnd, ChangesFromAnotherThreadArriveOnTheWindowsThread) {
    YVectorWindow vw;
    ASSERT_NE(vw.CreateWnd(parent, 6, WS_VISIBLE, 0, 0, 64, 48), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 3);
    YxTestPump();
    g_notes.clear();
    std::atomic<int> result{0};
    std::thread worker([&] {
        _VECTORPOINT scale{2, 2, 2, 0};
        result = vw.SetScale(&scale, nullptr, 0);
    });
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(CountOf(VWN_CHANGED), 0);
    YxTestPump();
    ASSERT_EQ(CountOf(VWN_CHANGED), 1);
    for (const Note &n : g_notes) EXPECT_EQ(n.thread, GetCurrentThreadId());
    ExpectShownAsPainted(vw);
}

// The scale step by the factor (the keypad's plus and minus), told to the
// parent with the new scale; the factor's and zoom step's least values.
TEST_F(VectorWnd, ScaleStepsFactorAndZoomPercent) {
    struct Scaled : YVectorWindow {
        void OnScale(_VECTORPOINT s) override { seen.push_back(s.x); }
        std::vector<double> seen;
    } vw;
    ASSERT_NE(vw.CreateWnd(parent, 9, WS_VISIBLE | 0x2, 0, 0, 80, 60), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 3);
    const _VECTORPOINT f0 = vw.GetScaleFactor();
    EXPECT_EQ(f0.x, 1.2999999523162842);
    EXPECT_EQ(f0.z, 1.2999999523162842);
    EXPECT_EQ(vw.GetZoomPercent(), 130u);
    _VECTORPOINT f{2, 2, 2, 0};
    vw.SetScaleFactor(&f);
    g_notes.clear();
    SendMessageA(vw.GetVectorWnd(), WM_KEYDOWN, VK_ADD, 1);
    _VECTORPOINT s{};
    vw.GetScale(&s);
    EXPECT_EQ(s.x, 2.0);
    EXPECT_EQ(s.y, 2.0);
    EXPECT_EQ(Codes({VWN_KEYDOWN, VWN_SCALE, VWN_CHANGED}), (std::vector<UINT>{VWN_CHANGED, VWN_SCALE, VWN_KEYDOWN}));
    vw.ScaleOut();
    vw.ScaleOut();
    vw.GetScale(&s);
    EXPECT_EQ(s.x, 0.5);
    EXPECT_EQ(vw.seen, (std::vector<double>{2.0, 1.0, 0.5}));
    ExpectShownAsPainted(vw);
    _VECTORPOINT edge{0.05, 2, -1, 0};
    vw.SetScaleFactor(&edge);
    const _VECTORPOINT got = vw.GetScaleFactor();
    EXPECT_EQ(got.x, 0.10000000149011612);
    EXPECT_EQ(got.y, 2.0);
    EXPECT_EQ(got.z, 0.10000000149011612);
    vw.SetZoomPercent(50);
    EXPECT_EQ(vw.GetZoomPercent(), 100u);
    vw.SetZoomPercent(250);
    EXPECT_EQ(vw.GetZoomPercent(), 250u);
    // the cursors of the tools
    EXPECT_EQ(vw.SetToolType(VW_TOOL_PAN), 1);
    EXPECT_EQ(vw.GetToolType(), VW_TOOL_PAN);
    EXPECT_EQ(vw.SetToolType(VW_TOOL_SELECT), 1);
    EXPECT_EQ(vw.SetToolType(VW_TOOL_ROTATE), 1);
    EXPECT_NE(YVectorWindow::m_hHandCursor, nullptr);
    EXPECT_NE(YVectorWindow::m_hSelectCursor, nullptr);
    EXPECT_NE(YVectorWindow::m_hRotateCursorXY, nullptr);
    EXPECT_NE(YVectorWindow::m_hRotateCursorZ, nullptr);
    EXPECT_EQ(vw.SetToolType(7), 1);
    EXPECT_EQ(vw.GetToolType(), 7);
}

// A drawing fed in 4 KiB pieces reports its changes on the file engine's
// worker while this thread waits in FeedLoad: the feed ends, and the
// window then shows the whole drawing, told to the parent on its thread.
TEST_F(VectorWnd, FeedLoadIntoAShownDrawingEnds) {
    // a plain R12 entities section: ezdxf takes seconds over so many lines
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; text.size() < (size_t(5) << 20) + 4096; ++i)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(i % 500) + ".25\n20\n0.0\n30\n0.0\n11\n" +
                std::to_string(i % 500 + 3) + ".5\n21\n" + std::to_string(10 + i % 7) + ".0\n31\n0.0\n";
    text += "0\nENDSEC\n0\nEOF\n";
    const std::vector<char> bytes(text.begin(), text.end());
    ASSERT_GT(bytes.size(), size_t(5) << 20);
    YVectorWindow vw;
    ASSERT_NE(vw.CreateWnd(parent, 8, WS_VISIBLE, 0, 0, 96, 72), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 2);
    YxTestPump();
    g_notes.clear();
    YVectorFile file(&vw);
    ASSERT_EQ(file.StartFeedLoad(nullptr, nullptr), 1);
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        YBuffer piece(bytes.data() + at, std::min(bytes.size() - at, size_t(4096)));
        ASSERT_EQ(file.FeedLoad(&piece), 1);
    }
    ASSERT_EQ(file.StopFeedLoad(), 1);
    YxTestPump();
    EXPECT_GE(CountOf(VWN_CHANGED), 1);
    for (const Note &n : g_notes) EXPECT_EQ(n.thread, GetCurrentThreadId());
    ExpectShownAsPainted(vw);
}

// ---- the tools, keys and scroll bars ----------------------------------------------------

// A line of the drawing's active layer.
void AddLine(YVectorBase &d, double x0, double y0, double x1, double y1) {
    _VECTORLINE line;
    YVectorLine::DefaultRecord(&line);
    line.Point[0] = _VECTORPOINT{x0, y0, 0, 0};
    line.Point[1] = _VECTORPOINT{x1, y1, 0, 0};
    YVectorLine wrapper(&line);
    ASSERT_EQ(d.AddObject(&wrapper), 1);
}

int CountObjects(YVectorBase &d, bool selectedOnly) {
    struct Count {
        bool selectedOnly;
        int n;
    } c{selectedOnly, 0};
    _pY_VecEnumObjects(
        d.GetHandle(),
        [](_VECTORHANDLE *, _VECTOROBJECT *o, void *user) {
            auto *c = static_cast<Count *>(user);
            if (!c->selectedOnly || (o->dwFlags & VECTOR_OBJECT_SELECTED)) ++c->n;
            return 1;
        },
        &c, 0);
    return c.n;
}

POINT OnScreen(YVectorBase &d, double x, double y) {
    POINT p{-1, -1};
    const _VECTORPOINT v{x, y, 0, 0};
    EXPECT_EQ(d.LogicalToPhysical(&p, &v), 1);
    return p;
}

// An angle difference in degrees brought into -180..180.
double Turn(double d) { return std::remainder(d, 360.0); }

HWND Capture() {
    YxTestCursorInfo info{};
    YxTestCursorState(&info);
    return info.hCapture;
}

// Rotation by dragging: a left drag down turns about X by the pixels over
// the x scale, a right drag turns about Z by the angle swept around the
// viewport's centre; the whole drag is one change, the mouse held by the
// window in between. A double click starts nothing.
TEST_F(VectorWnd, RotateToolDragsAndTurns) {
    constexpr int W = 100, H = 80;
    YVectorWindow vw;
    ASSERT_NE(vw.CreateWnd(parent, 10, WS_VISIBLE, 0, 0, W, H), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 4);
    ASSERT_EQ(vw.SetToolType(VW_TOOL_ROTATE), 1);
    RECT vp;
    ASSERT_EQ(vw.GetVectorVisibleRect(&vp), 1);
    const int cx = (vp.right - vp.left) / 2, cy = (vp.bottom - vp.top) / 2;
    struct Case {
        const char *name;
        _VECTORPOINT start;
        UINT down, up;
        POINT from, to;
        _VECTORPOINT expect;
    };
    const Case cases[] = {
        {"left drag 10 down at x scale 2", {10, 20, 30, 0}, WM_LBUTTONDOWN, WM_LBUTTONUP, {30, 20}, {30, 30},
         {15, 20, 30, 0}},
        {"right quarter turn", {0, 0, 10, 0}, WM_RBUTTONDOWN, WM_RBUTTONUP, {cx + 20, cy}, {cx, cy + 20},
         {0, 0, -80, 0}},
    };
    const _VECTORPOINT scale{2, 1, 1, 0};
    ASSERT_EQ(vw.SetScale(&scale, nullptr, 0), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vw.SetRotation(&c.start, nullptr, 0), 1);
        YxTestPump();
        g_notes.clear();
        YxTestMouse(vw.GetVectorWnd(), c.down, c.from.x, c.from.y, c.down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        EXPECT_EQ(Capture(), vw.GetVectorWnd());
        YxTestMouse(vw.GetVectorWnd(), WM_MOUSEMOVE, (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2, 0);
        YxTestMouse(vw.GetVectorWnd(), WM_MOUSEMOVE, c.to.x, c.to.y, 0);
        YxTestCursorInfo cursor{};
        YxTestCursorState(&cursor);
        EXPECT_EQ(cursor.hCursor, c.down == WM_RBUTTONDOWN ? YVectorWindow::m_hRotateCursorZ
                                                            : YVectorWindow::m_hRotateCursorXY);
        EXPECT_EQ(CountOf(VWN_CHANGED), 0);
        YxTestMouse(vw.GetVectorWnd(), c.up, c.to.x, c.to.y, 0);
        EXPECT_EQ(Capture(), nullptr);
        EXPECT_EQ(CountOf(VWN_CHANGED), 1);
        _VECTORPOINT got{};
        ASSERT_EQ(vw.GetRotation(&got), 1);
        EXPECT_NEAR(Turn(got.x - c.expect.x), 0, 1e-6);
        EXPECT_NEAR(Turn(got.y - c.expect.y), 0, 1e-6);
        EXPECT_NEAR(Turn(got.z - c.expect.z), 0, 1e-6);
        ExpectShownAsPainted(vw);
    }
    // a drag sideways: a turn about Y before the start rotation
    const _VECTORPOINT none{0, 0, 0, 0};
    ASSERT_EQ(vw.SetRotation(&none, nullptr, 0), 1);
    YxTestMouse(vw.GetVectorWnd(), WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    YxTestMouse(vw.GetVectorWnd(), WM_MOUSEMOVE, 50, 30, 0);
    YxTestMouse(vw.GetVectorWnd(), WM_LBUTTONUP, 50, 30, 0);
    _VECTORPOINT got{};
    vw.GetRotation(&got);
    EXPECT_NEAR(got.y, 20.0, 1e-6);
    EXPECT_NEAR(got.x, 0.0, 1e-6);

    g_notes.clear();
    ASSERT_EQ(vw.SetRotation(&none, nullptr, 0), 1);
    g_notes.clear();
    YxTestMouse(vw.GetVectorWnd(), WM_LBUTTONDBLCLK, 30, 30, MK_LBUTTON);
    EXPECT_EQ(Capture(), nullptr);
    YxTestMouse(vw.GetVectorWnd(), WM_MOUSEMOVE, 30, 60, 0);
    YxTestMouse(vw.GetVectorWnd(), WM_LBUTTONUP, 30, 60, 0);
    vw.GetRotation(&got);
    EXPECT_EQ(got.x, 0.0);
    EXPECT_EQ(CountOf(VWN_CHANGED), 0);
}

// The derived classes' rotation: one degree a pixel, Z from the start.
TEST_F(VectorWnd, RotateZYXForDerivedClasses) {
    struct Zyx : YVectorWindow {
        void Press(int button, POINT p, _VECTORPOINT start) {
            m_nRotateButton = button;
            m_ptLast = p;
            m_vpStartRotation = start;
        }
    } vw;
    ASSERT_NE(vw.CreateWnd(parent, 11, WS_VISIBLE, 0, 0, 100, 80), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 2);
    _VECTORPOINT got{};
    vw.Press(1, POINT{10, 10}, _VECTORPOINT{0, 0, 0, 0});
    vw.VectorToolRotateZYX(LONG(MAKELPARAM(10, 25)));
    vw.GetRotation(&got);
    EXPECT_NEAR(got.x, 15.0, 1e-6);
    EXPECT_NEAR(got.y, 0.0, 1e-6);
    vw.VectorToolRotateZYX(LONG(MAKELPARAM(22, 10)));
    vw.GetRotation(&got);
    EXPECT_NEAR(got.y, 12.0, 1e-6);
    EXPECT_NEAR(got.x, 0.0, 1e-6);
    // the right button: z from the press's start, x and y as they are
    const _VECTORPOINT now{5, 6, 7, 0};
    vw.SetRotation(&now, nullptr, 0);
    vw.Press(2, POINT{50 + 20, 40}, _VECTORPOINT{0, 0, 30, 0});
    vw.VectorToolRotateZYX(LONG(MAKELPARAM(50, 40 - 20)));
    vw.GetRotation(&got);
    EXPECT_NEAR(got.x, 5.0, 1e-6);
    EXPECT_NEAR(got.y, 6.0, 1e-6);
    EXPECT_NEAR(Turn(got.z - 120.0), 0, 1e-6);
}

// Selection: a click on an object selects it with the left button and
// deselects it with the right; a click on empty space runs the pass over
// the click's point; a band selects what lies inside it and leaves the
// window as it was once let go; double clicks select and deselect all;
// Delete removes the selected objects.
TEST_F(VectorWnd, SelectToolClicksBandsAndDelete) {
    constexpr int kW = 120, kH = 90;
    struct Selecting : YVectorWindow {
        int EnumObjectsCallBack(_VECTORHANDLE *v, _VECTOROBJECT *o) override {
            passes.push_back({m_bSelectInRect, m_rcSelectIn});
            return YVectorWindow::EnumObjectsCallBack(v, o);
        }
        std::vector<std::pair<int, RECT>> passes;
    } vw;
    const HWND w = vw.CreateWnd(parent, 12, WS_VISIBLE | 0x2, 0, 0, kW, kH);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(vw.EnableAutoScroll(0), 1u);
    RECT client;
    GetClientRect(w, &client);
    const int W = client.right, H = client.bottom;
    ASSERT_EQ(W * 1000 + H, kW * 1000 + kH);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 1);
    AddLine(vw, 20, 0, 20, 40);
    AddLine(vw, 40, 0, 40, 40);
    AddLine(vw, 60, 0, 60, 40);
    ASSERT_EQ(vw.ResetView(127), 1);
    ASSERT_EQ(CountObjects(vw, false), 4);
    ASSERT_EQ(vw.SetToolType(VW_TOOL_SELECT), 1);
    const POINT a = OnScreen(vw, 20, 20), b = OnScreen(vw, 40, 20);
    ASSERT_TRUE(a.x > 0 && a.x < W && a.y > 0 && a.y < H) << a.x << "," << a.y;
    ASSERT_TRUE(b.x > a.x + 4 && b.x < W) << b.x;

    auto click = [&](UINT down, UINT up, POINT p) {
        YxTestMouse(w, down, p.x, p.y, 0);
        YxTestMouse(w, up, p.x, p.y, 0);
    };
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, a);
    EXPECT_EQ(CountObjects(vw, true), 1);
    EXPECT_TRUE(vw.passes.empty());
    click(WM_RBUTTONDOWN, WM_RBUTTONUP, a);
    EXPECT_EQ(CountObjects(vw, true), 0);
    EXPECT_EQ(Capture(), nullptr);
    // empty space: the pass over the point
    const POINT empty{a.x, H - 3};
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, empty);
    ASSERT_EQ(vw.passes.size(), 4u); // one a drawing's object
    EXPECT_EQ(vw.passes[0].first, 1);
    const RECT r = vw.passes[0].second;
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{empty.x, empty.y, empty.x, empty.y}));
    EXPECT_EQ(CountObjects(vw, true), 0);

    // a band from right to left around the line at a: drawn while held
    // (dotted, xor), gone once let go
    ExpectShownAsPainted(vw);
    std::vector<uint8_t> before(size_t(W) * H * 3), during(before.size());
    ASSERT_TRUE(YxTestReadWindow(w, 0, 0, W, H, before.data()));
    const POINT from{(a.x + b.x) / 2, H - 2}, to{a.x - 3, 1};
    YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    EXPECT_EQ(Capture(), w);
    YxTestMouse(w, WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
    ASSERT_TRUE(YxTestReadWindow(w, 0, 0, W, H, during.data()));
    int inverted = 0, elsewhere = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = (size_t(y) * W + x) * 3;
            const bool differs = memcmp(&before[i], &during[i], 3) != 0;
            const bool edge = ((x == to.x || x == from.x - 1) && y >= to.y && y < from.y) ||
                              ((y == to.y || y == from.y - 1) && x >= to.x && x < from.x);
            if (differs) {
                if (!edge) ++elsewhere;
                else if (during[i] == uint8_t(255 - before[i])) ++inverted;
            }
        }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GT(inverted, (from.x - to.x) / 2); // dotted: about every other pixel
    EXPECT_LT(inverted, 2 * ((from.x - to.x) + (from.y - to.y)));
    vw.passes.clear();
    YxTestMouse(w, WM_LBUTTONUP, to.x, to.y, 0);
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(CountObjects(vw, true), 1);
    ASSERT_FALSE(vw.passes.empty());
    EXPECT_EQ(vw.passes[0].second.left, to.x);
    EXPECT_EQ(vw.passes[0].second.bottom, from.y);
    ExpectShownAsPainted(vw);

    // double clicks: all, then none
    YxTestMouse(w, WM_LBUTTONDBLCLK, 5, 5, 0);
    YxTestMouse(w, WM_LBUTTONUP, 5, 5, 0);
    EXPECT_EQ(CountObjects(vw, true), 4);
    YxTestMouse(w, WM_RBUTTONDBLCLK, 5, 5, 0);
    YxTestMouse(w, WM_RBUTTONUP, 5, 5, 0);
    EXPECT_EQ(CountObjects(vw, true), 0);
    EXPECT_EQ(vw.SelectAllObjects(1, nullptr), 1);
    EXPECT_EQ(CountObjects(vw, true), 4);

    // Delete: nothing while none is selected, else the selected ones
    click(WM_RBUTTONDOWN, WM_RBUTTONUP, a);
    click(WM_RBUTTONDOWN, WM_RBUTTONUP, b);
    ASSERT_EQ(CountObjects(vw, true), 2);
    SendMessageA(w, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(CountObjects(vw, false), 2);
    EXPECT_EQ(CountObjects(vw, true), 0);
    SendMessageA(w, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(CountObjects(vw, false), 2);
    ExpectShownAsPainted(vw);

    // selected only: the scale first back to one, then the tools' changes
    // go to the selected objects alone
    const _VECTORPOINT two{2, 2, 2, 0};
    ASSERT_EQ(vw.SetScale(&two, nullptr, 0), 1);
    EXPECT_EQ(vw.SetSelectedOnly(1), 0u);
    _VECTORPOINT s{};
    vw.GetScale(&s);
    EXPECT_EQ(s.x, 1.0);
    EXPECT_EQ(vw.GetSelectedOnly(), 1u);
    EXPECT_EQ(vw.SetSelectedOnly(0), 1u);
}

// The pan tool: the view follows the drag, the mouse held in between.
TEST_F(VectorWnd, PanToolMovesTheView) {
    YVectorWindow vw;
    const HWND w = vw.CreateWnd(parent, 13, WS_VISIBLE, 0, 0, 100, 80);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 5);
    ASSERT_EQ(vw.SetToolType(VW_TOOL_PAN), 1);
    POINT before{}, after{};
    vw.GetPan(&before);
    YxTestMouse(w, WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
    EXPECT_EQ(Capture(), w);
    YxTestMouse(w, WM_MOUSEMOVE, 35, 38, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 30, 35, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 30, 35, 0);
    EXPECT_EQ(Capture(), nullptr);
    vw.GetPan(&after);
    EXPECT_EQ(after.x - before.x, 10);
    EXPECT_EQ(after.y - before.y, 5);
    ExpectShownAsPainted(vw, true);
    ExpectShownAsPainted(vw);
    YxTestMouse(w, WM_MOUSEMOVE, 10, 10, 0);
    vw.GetPan(&before);
    EXPECT_EQ(before.x, after.x);
}

SCROLLBARINFO BarInfo(HWND w, LONG bar) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetScrollBarInfo(w, bar, &info));
    return info;
}

// Scrolling: the bars span the drawing's extent; keys move them by lines,
// pages or to the ends, and only where they can move; ScrollTo clamps and
// answers the movement applied, the window showing the moved view.
TEST_F(VectorWnd, ScrollBarsKeysAndScrollTo) {
    constexpr int W = 100, H = 80;
    YVectorWindow vw;
    const HWND w = vw.CreateWnd(parent, 14, WS_VISIBLE | 0x2, 0, 0, W, H);
    ASSERT_NE(w, nullptr);
    // without a drawing: shown, centred and disabled
    vw.Free();
    EXPECT_EQ(vw.EnableAutoScroll(1), 0u); // freeing switched it off
    for (int bar : {SB_HORZ, SB_VERT}) {
        int lo = -1, hi = -1;
        GetScrollRange(w, bar, &lo, &hi);
        EXPECT_EQ(lo * 100 + hi * 10 + GetScrollPos(w, bar), 21);
        const SCROLLBARINFO info = BarInfo(w, bar == SB_HORZ ? OBJID_HSCROLL : OBJID_VSCROLL);
        EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
    }

    ASSERT_EQ(vw.Initialize(), 1);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    EXPECT_EQ(vw.EnableAutoScroll(1), 1u);
    Lines(vw, 60);
    ASSERT_EQ(vw.ResetView(127), 1);
    const _VECTORPOINT big{8, 8, 8, 0};
    ASSERT_EQ(vw.SetScale(&big, nullptr, 0), 1);
    // once: the bars that come up take the client's edges, and the ranges
    // are those of the smaller client
    vw.AdjustScrollBars();
    EXPECT_EQ(BarInfo(w, OBJID_VSCROLL).rgstate[0], 0u);
    RECT all{};
    ASSERT_EQ(vw.GetObjectRect(&all, 0), 1);
    int lo = 0, hMax = 0, vMax = 0;
    GetScrollRange(w, SB_HORZ, &lo, &hMax);
    GetScrollRange(w, SB_VERT, &lo, &vMax);
    EXPECT_EQ(hMax, all.right - all.left);
    EXPECT_EQ(vMax, all.bottom - all.top);
    ASSERT_GT(hMax, 40);
    ASSERT_GT(vMax, 40);
    RECT client;
    GetClientRect(w, &client);

    POINT pan0{};
    vw.GetPan(&pan0);
    ExpectShownAsPainted(vw);
    vw.ScrollTo(hMax / 2, vMax / 2);
    const int h0 = GetScrollPos(w, SB_HORZ), v0 = GetScrollPos(w, SB_VERT);
    ASSERT_EQ(h0 * 1000 + v0, hMax / 2 * 1000 + vMax / 2);
    vw.GetPan(&pan0);
    const POINT moved = vw.ScrollTo(-5, 10000);
    EXPECT_EQ(moved.x, -h0);
    EXPECT_EQ(moved.y, vMax - v0);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), vMax);
    POINT pan{};
    vw.GetPan(&pan);
    EXPECT_EQ(pan.x - pan0.x, moved.x);
    EXPECT_EQ(pan.y - pan0.y, moved.y);
    ExpectShownAsPainted(vw);
    EXPECT_EQ(vw.ScrollBy(0, 0).x, 0);
    EXPECT_EQ(vw.ScrollTo(0, vMax).y, 0);

    struct Key {
        const char *name;
        UINT vk;
        bool ctrl;
        int bar;
        int from, to; // bar positions; -1 the maximum
    };
    const int page = client.right / 4, vPage = client.bottom / 4, line = client.bottom / 10;
    const Key keys[] = {
        {"Page Down at the bottom", VK_NEXT, false, SB_VERT, -1, -1},
        {"Down at the bottom", VK_DOWN, false, SB_VERT, -1, -1},
        {"Page Up", VK_PRIOR, false, SB_VERT, -1, vMax - vPage},
        {"Up", VK_UP, false, SB_VERT, -1, vMax - line},
        {"Ctrl+Page Up", VK_PRIOR, true, SB_VERT, 30, 0},
        {"Ctrl+Page Down", VK_NEXT, true, SB_VERT, 5, -1},
        {"Home", VK_HOME, false, SB_HORZ, 30, 0},
        {"Ctrl+Home", VK_HOME, true, SB_HORZ, 30, 30 - page},
        {"Home at the left", VK_HOME, false, SB_HORZ, 0, 0},
        {"End", VK_END, false, SB_HORZ, 3, -1},
        {"Ctrl+End", VK_END, true, SB_HORZ, 3, 3 + page},
        {"Right", VK_RIGHT, false, SB_HORZ, 3, 3 + client.right / 10},
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.name);
        const int max = k.bar == SB_VERT ? vMax : hMax;
        const int from = k.from < 0 ? max : k.from, to = k.to < 0 ? max : k.to;
        if (k.bar == SB_VERT) vw.ScrollTo(GetScrollPos(w, SB_HORZ), from);
        else vw.ScrollTo(from, GetScrollPos(w, SB_VERT));
        ASSERT_EQ(GetScrollPos(w, k.bar), from);
        vw.GetPan(&pan0);
        YxTestSetKeyState(VK_CONTROL, k.ctrl);
        SendMessageA(w, WM_KEYDOWN, k.vk, 1);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        EXPECT_EQ(GetScrollPos(w, k.bar), to);
        vw.GetPan(&pan);
        EXPECT_EQ(k.bar == SB_VERT ? pan.y - pan0.y : pan.x - pan0.x, to - from);
    }
    ExpectShownAsPainted(vw);

    // a thumb dragged on the bar: the track position counts
    vw.GetPan(&pan0);
    const int hpos = GetScrollPos(w, SB_HORZ);
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), hpos); // the bar's own track position is where it is
    SetScrollPos(w, SB_HORZ, 7, TRUE);
    vw.OnHScroll(nullptr, SB_THUMBTRACK, 9);
    vw.GetPan(&pan);
    EXPECT_EQ(pan.x - pan0.x, 2);

    // off: both bars hidden, keys and scroll messages do nothing
    EXPECT_EQ(vw.EnableAutoScroll(0), 1u);
    EXPECT_EQ(vw.IsAutoScrollEnabled(), 0u);
    EXPECT_EQ(BarInfo(w, OBJID_HSCROLL).rgstate[0], STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(BarInfo(w, OBJID_VSCROLL).rgstate[0], STATE_SYSTEM_INVISIBLE);
    vw.GetPan(&pan0);
    SendMessageA(w, WM_KEYDOWN, VK_HOME, 1);
    SendMessageA(w, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    vw.GetPan(&pan);
    EXPECT_EQ(pan.x * 1000 + pan.y, pan0.x * 1000 + pan0.y);
    EXPECT_EQ(vw.EnableAutoScroll(0), 0u);
    EXPECT_EQ(vw.EnableAutoScroll(1), 0u);
    EXPECT_EQ(vw.IsAutoScrollEnabled(), 1u);
    // the bars came back and took the client's edges: the ranges are the
    // extent in the smaller client
    ASSERT_EQ(vw.GetObjectRect(&all, 0), 1);
    GetScrollRange(w, SB_HORZ, &lo, &hMax);
    GetScrollRange(w, SB_VERT, &lo, &vMax);
    EXPECT_EQ(hMax, all.right - all.left);
    EXPECT_EQ(vMax, all.bottom - all.top);

    // without a window
    YVectorWindow none;
    YBase::ClearErrorList();
    EXPECT_EQ(none.EnableAutoScroll(1), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1057);
    YBase::ClearErrorList();
    const POINT nothing = none.ScrollTo(3, 3);
    EXPECT_EQ(nothing.x * 10 + nothing.y, 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1057);
}

// The OpenGL engine has no pan, select or scroll bars of the window's.
TEST_F(VectorWnd, ThreeDEngineRefusesPanSelectAndScrolling) {
    YVectorWindow vw;
    ASSERT_NE(vw.CreateWnd(parent, 15, WS_VISIBLE, 0, 0, 64, 48), nullptr);
    ASSERT_EQ(vw.CreateNew(VECTOR_ENGINE_GDI, 1), 1);
    Lines(vw, 2);
    ASSERT_EQ(vw.SetToolType(VW_TOOL_SELECT), 1);
    ASSERT_EQ(vw.SetEngine(VECTOR_ENGINE_OPENGL, 0), 1);
    ASSERT_EQ(vw.GetEngine(), VECTOR_ENGINE_OPENGL);
    EXPECT_EQ(vw.SetToolType(VW_TOOL_PAN), -1068);
    EXPECT_EQ(vw.GetToolType(), VW_TOOL_SELECT);
    EXPECT_EQ(vw.SetToolType(VW_TOOL_ROTATE), 1);
    // asking switches auto scrolling off, and it stays off
    EXPECT_EQ(vw.IsAutoScrollEnabled(), 0u);
    YBase::ClearErrorList();
    EXPECT_EQ(vw.EnableAutoScroll(1), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1068);
    ASSERT_EQ(vw.SetEngine(VECTOR_ENGINE_GDI, 1), 1);
    EXPECT_EQ(vw.IsAutoScrollEnabled(), 0u);
    EXPECT_EQ(vw.EnableAutoScroll(1), 0u);
    EXPECT_EQ(vw.IsAutoScrollEnabled(), 1u);
    EXPECT_EQ(vw.SetToolType(VW_TOOL_PAN), 1);
    // the OpenGL engine locked the drawing, and the kernel frees no locked
    // drawing: the window's destructor frees it all the same (the leak checker
    // sees to it)
    unsigned locked = 0;
    EXPECT_EQ(vw.IsLocked(&locked), 1);
    EXPECT_EQ(locked, 1u);
}

// The window's virtual members: the base's overridden in their places,
// the eight new ones after the base's last (AddObject at 127); the
// drawing's destructor takes two entries at 26.
TEST(VectorWindowClass, VirtualSlotsInOrder) {
    using W = YVectorWindow;
    auto slot = [](auto m) { return Slot<26>(m); };
    EXPECT_EQ(slot(&W::Dialog), 1u);
    EXPECT_EQ(slot(&W::BarCode), 16u);
    EXPECT_EQ(slot(&W::StartChanging), slot(&YVectorBase::StartChanging));
    EXPECT_EQ(slot(&W::EnumObjectsCallBack), slot(&YVectorBase::EnumObjectsCallBack));
    EXPECT_EQ(slot(&W::ResetView), slot(&YVectorBase::ResetView));
    EXPECT_EQ(slot(&W::Reset), 63u);
    EXPECT_EQ(slot(&W::SetBackgroundColor), slot(&YVectorBase::SetBackgroundColor));
    EXPECT_EQ(slot(&YVectorBase::AddObject), 127u);
    EXPECT_EQ(slot(&W::MsgProcCallBack), 128u);
    EXPECT_EQ(slot(&W::OnFileDropped), 129u);
    EXPECT_EQ(slot(&W::OnDraw), 130u);
    EXPECT_EQ(slot(&W::OnZoom), 131u);
    EXPECT_EQ(slot(&W::OnScale), 132u);
    EXPECT_EQ(slot(static_cast<int (W::*)(char *, int, unsigned long, _LOADFILEOPTION *, struct_file_information *)>(
                  &W::Load)),
              133u);
    EXPECT_EQ(slot(static_cast<int (W::*)(int, unsigned long, _LOADFILEOPTION *, struct_file_information *)>(&W::Load)),
              134u);
    EXPECT_EQ(slot(&W::CreateNew), 135u);
}

} // namespace
