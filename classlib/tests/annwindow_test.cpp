// The annotation window on headless windows: the container mapped on the
// zoomed, scrolled view (outline pixels where the bitmap's pixels show),
// the bitmap's flips and turns followed, loads that fail keeping the
// annotations, the parent's notifications, the clipboard pair and the
// shared tool bar.
#include "pictures.h"

#include <yx/yxannotate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_IMGPROC | YL_ANNOTATE;
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_FILE | YL_IMGPROC | YL_ANNOTATE); }
};
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

std::vector<std::pair<UINT, WPARAM>> g_notes;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= YBWN_ANNSELECT && m <= YBWN_ANNENDSET) {
        g_notes.push_back({m, w});
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// Bounds of the pure red pixels shown in the window.
RECT RedBounds(HWND h) { return ColourBounds(h, 255, 0, 0); }

class AnnWindow : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_notes.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "YxClAnnParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxClAnnParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        picture = Convert("-size 100x80 gradient:gray30-gray70", "ann.bmp");
    }
    void TearDown() override {
        DestroyWindow(parent);
        UnregisterClassA("YxClAnnParent", nullptr);
        Pictures::TearDown();
    }
    std::unique_ptr<YAnnotationWindow> Shown() {
        auto aw = std::make_unique<YAnnotationWindow>(parent, 7, WS_VISIBLE, 0, 0, 200, 150);
        EXPECT_NE(aw->GetBitmapWnd(), nullptr);
        std::string name = picture;
        EXPECT_EQ(aw->Load(name.data(), 24, ORDER_BGR, 0, nullptr), 1);
        YxTestPump();
        return aw;
    }
    // A red rectangle over bitmap pixels (10, 10)-(30, 20).
    void Draw(YAnnotationWindow &aw, YAnnRectangle &r) {
        ANNRECT at{10, 10, 30, 20};
        ASSERT_EQ(r.SetRect(&at), 1);
        r.SetForeColor(RGB(255, 0, 0), 0);
        r.SetLineWidth(1, 0);
        r.SetVisible(1, 0, nullptr);
        ASSERT_EQ(aw.GetContainerObject()->Insert(r, 0), 1);
        aw.Repaint(nullptr);
        YxTestPump();
    }
    RECT Dst(YAnnotationWindow &aw) {
        RECT src, csrc, dst, cdst;
        aw.GetRects(&src, &csrc, &dst, &cdst);
        return dst;
    }
    HWND parent = nullptr;
    std::string picture;
};

TEST_F(AnnWindow, ContainerFollowsZoomScrollAndTheBitmapsTurns) {
    auto aw = Shown();
    ANNRECT area{};
    ASSERT_EQ(aw->GetContainerObject()->GetRect(&area), 1);
    EXPECT_EQ(area.right, 100); // bitmap pixels
    EXPECT_EQ(area.bottom, 80);
    aw->SetZoomPercent(200);
    aw->ScrollTo(20, 10);
    YAnnRectangle r(1);
    Draw(*aw, r);
    RECT d = Dst(*aw);
    RECT red = RedBounds(aw->GetBitmapWnd());
    EXPECT_NEAR(red.left, d.left + 20, 2);
    EXPECT_NEAR(red.top, d.top + 20, 2);
    EXPECT_NEAR(red.right, d.left + 60, 2);
    EXPECT_NEAR(red.bottom, d.top + 40, 2);

    // a flip mirrors it about the horizontal centre line: rows 60-70
    ASSERT_EQ(aw->Flip(), 1);
    YxTestPump();
    d = Dst(*aw);
    red = RedBounds(aw->GetBitmapWnd());
    EXPECT_NEAR(red.top, d.top + 2 * 60, 2);
    EXPECT_NEAR(red.bottom, d.top + 2 * 70, 2);
    EXPECT_NEAR(red.left, d.left + 20, 2);
    // a reverse mirrors it about the vertical one: columns 70-90
    ASSERT_EQ(aw->Reverse(), 1);
    YxTestPump();
    d = Dst(*aw);
    red = RedBounds(aw->GetBitmapWnd());
    EXPECT_NEAR(red.left, d.left + 2 * 70, 2);
    EXPECT_NEAR(red.right, d.left + 2 * 90, 2);
    r.SetHandle(nullptr); // the container owns it from here
}

TEST_F(AnnWindow, LoadsThatFailKeepTheAnnotations) {
    auto aw = Shown();
    YAnnRectangle r(1);
    Draw(*aw, r);
    void *held = aw->GetContainerObject()->GetHandle();
    std::string missing = m_dir + "/none.ann";
    const int status = aw->AnnLoad(missing.data(), nullptr);
    EXPECT_NE(status, 1);
    EXPECT_EQ(YBase::GetErrorFromList(0), status);
    EXPECT_EQ(aw->GetContainerObject()->GetHandle(), held);
    EXPECT_NE(RedBounds(aw->GetBitmapWnd()).left, INT32_MAX) << "still shown";
    EXPECT_EQ(aw->AnnSave(nullptr, 0, 0), -1002);
    EXPECT_EQ(aw->AnnLoad(nullptr, nullptr), -1002);
    // a saved file loads back into a new container, tied to the window
    std::string saved = m_dir + "/saved.ann";
    ASSERT_EQ(aw->AnnSave(saved.data(), ANN_FMT_NATIVE, 0), 1);
    r.SetHandle(nullptr);
    ASSERT_EQ(aw->AnnLoad(saved.data(), nullptr), 1);
    EXPECT_NE(aw->GetContainerObject()->GetHandle(), held);
    YxTestPump();
    EXPECT_NE(RedBounds(aw->GetBitmapWnd()).left, INT32_MAX);
}

TEST_F(AnnWindow, EventsReachTheParentAndTheClipboardTakesBoth) {
    auto aw = Shown();
    SendMessageA(aw->GetBitmapWnd(), WM_ANNEVENT, ANN_EVENT_AUTOCHANGED, 5);
    SendMessageA(aw->GetBitmapWnd(), WM_ANNEVENT, ANN_EVENT_AUTOENDSET, 0);
    SendMessageA(aw->GetBitmapWnd(), WM_ANNEVENT, ANN_EVENT_ACTIVATE, 0);
    std::vector<std::pair<UINT, WPARAM>> want{{YBWN_ANNCHANGED, 7}, {YBWN_ANNENDSET, 7}};
    std::vector<std::pair<UINT, WPARAM>> got;
    for (auto &n : g_notes)
        if (n.first != YBWN_ANNDRAWN) got.push_back(n);
    EXPECT_EQ(got, want);
    // a stamp tool from the tool bar is not passed on
    aw->GetAutomationObject()->SetTool(3);
    SendMessageA(aw->GetBitmapWnd(), WM_ANNEVENT, ANN_EVENT_TOOLCHECKED, 30);
    EXPECT_EQ(aw->GetAutomationObject()->GetTool(), 3u);
    SendMessageA(aw->GetBitmapWnd(), WM_ANNEVENT, ANN_EVENT_TOOLCHECKED, 5);
    EXPECT_EQ(aw->GetAutomationObject()->GetTool(), 5u);

    YAnnRectangle r(1);
    Draw(*aw, r);
    ASSERT_EQ(aw->CopyToClipboard(parent, COPY_EMPTY | COPY_DIB | 0x4000), 1);
    ASSERT_TRUE(OpenClipboard(parent));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Yorvex 11.0 Annotation")));
    CloseClipboard();
    ASSERT_EQ(aw->CopyToClipboard(parent, COPY_EMPTY | COPY_DIB), 1);
    ASSERT_TRUE(OpenClipboard(parent));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Yorvex 11.0 Annotation")));
    CloseClipboard();
    r.SetHandle(nullptr);
}

// A quarter turn with the size following: the container takes the new size
// and the rectangle lands where the turn puts the pixels it covered
// (ImageMagick's -rotate tells the direction the picture turned).
TEST_F(AnnWindow, QuarterTurnMovesTheAnnotationsWithThePixels) {
    auto aw = Shown();
    aw->SetZoomPercent(100);
    YAnnRectangle r(1);
    Draw(*aw, r);
    ASSERT_EQ(aw->Rotate(9000, ROTATE_RESIZE, 0), 1);
    YxTestPump();
    ANNRECT area{};
    aw->GetContainerObject()->GetRect(&area);
    EXPECT_EQ(area.right, 80);
    EXPECT_EQ(area.bottom, 100);
    const bool clockwise = ShownRgb(*aw) == Rgb(picture, "-rotate 90");
    ASSERT_TRUE(clockwise || ShownRgb(*aw) == Rgb(picture, "-rotate -90"));
    // (x, y) goes to (H - 1 - y, x) clockwise, to (y, W - 1 - x) the other way
    const RECT want = clockwise ? RECT{60, 10, 70, 30} : RECT{10, 70, 20, 90};
    const RECT d = Dst(*aw);
    const RECT red = RedBounds(aw->GetBitmapWnd());
    EXPECT_NEAR(red.left, d.left + want.left, 2);
    EXPECT_NEAR(red.top, d.top + want.top, 2);
    EXPECT_NEAR(red.right, d.left + want.right, 2);
    EXPECT_NEAR(red.bottom, d.top + want.bottom, 2);
    r.SetHandle(nullptr);
}

// Drawing with the automation's rectangle tool by an injected drag: the
// parent hears of the change and of the end of the drawing, with the
// window's identifier, and the container holds the new rectangle.
TEST_F(AnnWindow, DrawingWithTheRectangleToolNotifiesTheParent) {
    auto aw = Shown();
    ASSERT_EQ(aw->GetAutomationObject()->SetTool(ANN_TOOL_RECT), 1);
    HWND w = aw->GetBitmapWnd();
    g_notes.clear();
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 40, 35, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 60, 50, 0);
    YxTestPump();
    auto has = [&](UINT code) {
        return std::any_of(g_notes.begin(), g_notes.end(),
                           [&](const std::pair<UINT, WPARAM> &n) { return n.first == code && n.second == 7; });
    };
    EXPECT_TRUE(has(YBWN_ANNCHANGED));
    EXPECT_TRUE(has(YBWN_ANNENDSET));
    std::unique_ptr<YAnnotation> first(aw->GetContainerObject()->GetItem());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), 12u);
    first->SetHandle(nullptr);
}

// The pan window's picture gets the annotations at its own scale.
TEST_F(AnnWindow, AnnotationsAppearInThePanWindow) {
    auto aw = Shown();
    YAnnRectangle r(1);
    Draw(*aw, r);
    char title[] = "Pan";
    HWND pan = aw->CreatePanWnd(0, 0, 0, 200, 200, title, nullptr, nullptr, 1);
    ASSERT_NE(pan, nullptr);
    YxTestPump();
    InvalidateRect(pan, nullptr, FALSE);
    UpdateWindow(pan);
    RECT pc;
    GetClientRect(pan, &pc);
    const double s = double(pc.right) / 100.0; // the picture fills the pan window's width
    const RECT red = RedBounds(pan);
    EXPECT_NEAR(red.left, 10 * s, 2);
    EXPECT_NEAR(red.top, 10 * s, 2);
    EXPECT_NEAR(red.right, 30 * s, 2);
    EXPECT_NEAR(red.bottom, 20 * s, 2);
    r.SetHandle(nullptr);
}

// A subclassed application window hears nothing of this class, but the
// events still reach OnAnnEvent; pasting brings the annotations back.
struct Hooked : YAnnotationWindow {
    int OnAnnEvent(UINT uEvent, ULONG ulParam) override {
        events.push_back(uEvent);
        return YAnnotationWindow::OnAnnEvent(uEvent, ulParam);
    }
    std::vector<UINT> events;
};

TEST_F(AnnWindow, SubclassedWindowAndThePaste) {
    HWND own = CreateWindowExA(0, "YxClAnnParent", "own", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, parent, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    {
        Hooked h;
        ASSERT_EQ(h.SetWndHandle(own), 1);
        ASSERT_TRUE(h.GetContainerObject()->IsCreated());
        g_notes.clear();
        SendMessageA(own, WM_ANNEVENT, ANN_EVENT_AUTOCHANGED, 1);
        EXPECT_TRUE(g_notes.empty());
        EXPECT_EQ(std::count(h.events.begin(), h.events.end(), UINT(ANN_EVENT_AUTOCHANGED)), 1);
        EXPECT_EQ(h.SetWndHandle(nullptr), 1);
    }
    DestroyWindow(own);

    // copied with the bitmap, pasted into another window: the same objects
    auto a = Shown();
    YAnnRectangle r(1);
    Draw(*a, r);
    r.SetHandle(nullptr);
    ASSERT_EQ(a->CopyToClipboard(parent, COPY_EMPTY | COPY_DIB | 0x4000), 1);
    auto b = std::make_unique<YAnnotationWindow>(parent, 9, WS_VISIBLE, 0, 0, 200, 150);
    ASSERT_EQ(b->CopyFromClipboard(parent), 1);
    EXPECT_EQ(b->GetWidth(), 100);
    std::unique_ptr<YAnnotation> pasted(b->GetContainerObject()->GetItem());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetType(), 12u);
    ANNRECT at{};
    pasted->GetRect(&at);
    EXPECT_EQ(at.left, 10);
    EXPECT_EQ(at.bottom, 20);
    pasted->SetHandle(nullptr);
}

TEST_F(AnnWindow, SharedToolBarOutlivesItsParentWindow) {
    auto a = Shown();
    auto b = std::make_unique<YAnnotationWindow>(parent, 8, WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_EQ(a->GetToolBar(), b->GetToolBar());
    HWND bar = a->GetToolBar()->Create(a->GetBitmapWnd(), nullptr, 0, 1, 0, nullptr);
    ASSERT_NE(bar, nullptr);
    DestroyWindow(a->GetBitmapWnd());
    EXPECT_TRUE(IsWindow(bar)) << "the tool bar outlives its parent window";
    a.reset();
    EXPECT_TRUE(IsWindow(bar));
    b.reset(); // the last annotation window takes it along
    EXPECT_FALSE(IsWindow(bar));
}

} // namespace

namespace annprint {

// A 32-bit top-down section of w x h, white, in a memory DC.
struct Page {
    Page(int w, int h) : width(w), height(h) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
        std::memset(bits, 0xFF, size_t(w) * h * 4);
    }
    ~Page() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    // Bounds of the pure red pixels.
    RECT Red() const {
        GdiFlush();
        RECT out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        const auto *p = static_cast<const uint8_t *>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t *q = p + (size_t(y) * width + x) * 4;
                if (q[0] == 0 && q[1] == 0 && q[2] == 255) {
                    out.left = std::min<LONG>(out.left, x), out.top = std::min<LONG>(out.top, y);
                    out.right = std::max<LONG>(out.right, x + 1), out.bottom = std::max<LONG>(out.bottom, y + 1);
                }
            }
        return out;
    }
    int width, height;
    HDC screen, dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void *bits = nullptr;
};

// The annotations printed into a rectangle of a DC: the 100 x 80 container
// fitted into it whatever the view's zoom, the red (10, 10)-(30, 20) at the
// rectangle's scale; a null DC is refused.
TEST_F(AnnWindow, AnnPrintFitsTheAnnotationsIntoTheRectangle) {
    auto aw = Shown();
    YAnnRectangle r(1);
    Draw(*aw, r);
    aw->SetZoomPercent(300);
    struct Case {
        int x, y;
        UINT w, h;
        RECT want;
    } const cases[] = {
        {0, 0, 100, 80, {10, 10, 31, 21}},
        {50, 40, 200, 160, {70, 60, 112, 82}},
        {5, 5, 50, 40, {10, 10, 21, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        Page page(300, 250);
        EXPECT_EQ(aw->AnnPrint(page.dc, c.x, c.y, c.w, c.h), 1);
        const RECT got = page.Red();
        EXPECT_NEAR(got.left, c.want.left, 1);
        EXPECT_NEAR(got.top, c.want.top, 1);
        EXPECT_NEAR(got.right, c.want.right, 2);
        EXPECT_NEAR(got.bottom, c.want.bottom, 2);
    }
    EXPECT_EQ(aw->AnnPrint(nullptr, 0, 0, 100, 80), -1002);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
}

} // namespace annprint
