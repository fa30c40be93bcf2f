// The vector window on headless windows: its class over several objects,
// the parent's notifications for injected input, the shown pixels against
// the kernel's own paint, dropped files, the change hooks and changes made
// on another thread.
#include <yx/yxclasslib.h>
#include <yx/yxplugin.h>

#include "shell.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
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
    ExpectShownAsPainted(vw, true);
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
    ExpectShownAsPainted(vw, true);
}

} // namespace
