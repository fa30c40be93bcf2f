// YScreenCapture over the screen-capture library on the platform's virtual
// screen: captures equal what GetDC reads there, the options travel with the
// object, and a deleted object's hot key and series call nothing.
#include "pictures.h"

#include <cstring>

namespace {

constexpr int kScreenW = 320, kScreenH = 240;

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void FillWith(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Counts what it hears.
class Counted : public YScreenCapture {
public:
    using YScreenCapture::YScreenCapture;
    int ScreenCaptureCallBack() override {
        ++images;
        width = m_pBitmap->GetWidth();
        return 1;
    }
    int CaptureHotKeyCallBack(int, UINT) override {
        ++*hotKeys;
        return 1;
    }
    int images = 0, width = 0;
    int *hotKeys = &ownHotKeys;
    int ownHotKeys = 0;
};

class ScreenCaptures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_SCREENCAPTURE;
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    static void TearDownTestSuite() { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_SCREENCAPTURE); }
    void SetUp() override {
        YxTestSetScreen(24, kScreenW, kScreenH, nullptr, 0);
        YxTestResetInput();
        HDC s = GetDC(nullptr);
        FillWith(s, RECT{0, 0, kScreenW, kScreenH}, RGB(10, 120, 30));
        FillWith(s, RECT{0, 0, 50, 40}, RGB(200, 10, 10));
        ReleaseDC(nullptr, s);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "YxClCaptureWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "YxClCaptureWindow", "", WS_POPUP | WS_VISIBLE, 60, 50, 120, 90, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        HDC dc = GetDC(window);
        FillWith(dc, RECT{0, 0, 120, 90}, RGB(0, 0, 255));
        FillWith(dc, RECT{0, 0, 30, 20}, RGB(255, 255, 0));
        ReleaseDC(window, dc);
    }
    void TearDown() override {
        _pY_StopCapture();
        DestroyWindow(window);
        YxTestResetInput();
    }
    // The screen's pixels as GetDC(0) gives them, copied into a DIB.
    static std::vector<BYTE> ScreenRgb(int w, int h) {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
        EXPECT_TRUE(BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY));
        std::vector<BYTE> rgb(size_t(w) * size_t(h) * 3);
        EXPECT_TRUE(YxTestReadDc(mem, 0, 0, w, h, rgb.data()));
        SelectObject(mem, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return rgb;
    }
    HWND window = nullptr;
};

TEST_F(ScreenCaptures, FullScreenAndAWindowEqualWhatTheirDcsShow) {
    YBitmapBase b;
    auto *capture = static_cast<YScreenCapture *>(b.ScreenCapture());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(b.ScreenCapture(), capture);
    // at once, not on the default hot key
    YORLCAPTUREOPTION now{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    ASSERT_EQ(capture->SetCaptureOptions(&now), 1);
    // the screen alone as GetDC(0) reads it
    ShowWindow(window, SW_HIDE);
    ASSERT_EQ(capture->CaptureFullScreen(), 1);
    ASSERT_EQ(b.GetWidth(), kScreenW);
    ASSERT_EQ(b.GetHeight(), kScreenH);
    EXPECT_EQ(ShownRgb(b), ScreenRgb(kScreenW, kScreenH));
    // with the window shown, its pixels are composed over it
    ShowWindow(window, SW_SHOWNA);
    HDC dc = GetDC(window);
    FillWith(dc, RECT{0, 0, 120, 90}, RGB(0, 0, 255));
    FillWith(dc, RECT{0, 0, 30, 20}, RGB(255, 255, 0));
    ReleaseDC(window, dc);
    std::vector<BYTE> shown(120 * 90 * 3);
    ASSERT_TRUE(YxTestReadWindow(window, 0, 0, 120, 90, shown.data()));
    ASSERT_EQ(capture->CaptureFullScreen(), 1);
    const std::vector<BYTE> all = ShownRgb(b);
    std::vector<BYTE> part;
    for (int y = 50; y < 140; ++y)
        part.insert(part.end(), all.begin() + (y * kScreenW + 60) * 3, all.begin() + (y * kScreenW + 180) * 3);
    EXPECT_EQ(part, shown);
    ASSERT_EQ(capture->CaptureWindow(window, WINDOWCAPTURE_WINDOW), 1);
    ASSERT_EQ(b.GetWidth(), 120);
    ASSERT_EQ(b.GetHeight(), 90);
    EXPECT_EQ(ShownRgb(b), shown);
    // the information record of the last capture
    EXPECT_EQ(capture->GetCaptureInfo()->hWnd, window);
    EXPECT_EQ(capture->GetCaptureInfo()->rcArea.left, 60);
}

TEST_F(ScreenCaptures, NoBitmapCallsNothingAndAFailureStillFrees) {
    // the library's options, set directly, stay as they are
    YORLCAPTUREOPTION theirs{nullptr, nullptr, 0, 0, 27, 0, 1, 77};
    ASSERT_EQ(_pY_SetCaptureOption(&theirs), 1);
    YScreenCapture alone;
    EXPECT_EQ(alone.IsValid(), 0);
    EXPECT_EQ(alone.CaptureFullScreen(), -1001);
    EXPECT_EQ(alone.CaptureWindow(window, WINDOWCAPTURE_CLIENT_AREA), -1001);
    YORLCAPTUREOPTION now{};
    ASSERT_EQ(_pY_GetCaptureOption(&now), 1);
    EXPECT_EQ(now.nInterval, 77) << "no option was handed to the library";
    // a failed capture has freed the bound image first
    YBitmapBase b(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, ALLOC_MAPPED, nullptr, 0);
    ASSERT_TRUE(b.IsAllocated());
    alone.SetBitmap(&b);
    EXPECT_NE(alone.CaptureWindow(nullptr, WINDOWCAPTURE_WINDOW), 1);
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_EQ(alone.SetCaptureOptions(nullptr), -1002);
    EXPECT_EQ(alone.GetCaptureAreaOptions(nullptr), -1002);
}

TEST_F(ScreenCaptures, OptionsAreCopiedTheBitmapIsNot) {
    YBitmapBase b;
    YScreenCapture first(&b);
    YORLCAPTUREOPTION o{};
    ASSERT_EQ(first.GetCaptureOptions(&o), 1);
    EXPECT_EQ(o.nHotKey, 122);
    EXPECT_EQ(o.nCancelKey, 27);
    EXPECT_EQ(o.nCount, 1);
    EXPECT_EQ(o.nInterval, 10);
    YORLCAPTUREAREAOPTION defaults{}, area{};
    ASSERT_EQ(_pY_GetDefaultAreaOption(&defaults), 1);
    ASSERT_EQ(first.GetCaptureAreaOptions(&area), 1);
    EXPECT_EQ(memcmp(&area, &defaults, sizeof area), 0);
    o.nDelay = 250;
    area.nAreaType = SCR_CAP_AREA_ELLIPSE;
    YORLCAPTUREOBJECTOPTION object{CAPTURE_OBJECT_INVERT, 7, nullptr};
    first.SetCaptureOptions(&o);
    first.SetCaptureAreaOptions(&area);
    first.SetCaptureObjectOptions(&object);
    YScreenCapture copy(&first);
    EXPECT_EQ(copy.IsValid(), 0) << "no bitmap";
    YORLCAPTUREOPTION o2{};
    YORLCAPTUREAREAOPTION a2{};
    YORLCAPTUREOBJECTOPTION b2{};
    copy.GetCaptureOptions(&o2);
    copy.GetCaptureAreaOptions(&a2);
    copy.GetCaptureObjectOptions(&b2);
    EXPECT_EQ(o2.nDelay, 250);
    EXPECT_EQ(a2.nAreaType, SCR_CAP_AREA_ELLIPSE);
    EXPECT_EQ(b2.nBorderWidth, 7);
    copy.SetBitmap(&b);
    EXPECT_EQ(copy.IsValid(), 1);
    // a cancelled option dialog reports 1 and leaves the options
    YxTestSetDialogScript([](HWND, void *) -> BOOL { return FALSE; }, nullptr);
    EXPECT_EQ(copy.CaptureAreaOptionDlg(nullptr), 1);
    EXPECT_EQ(copy.SetCaptureOptionDlg(nullptr), 1);
    EXPECT_EQ(copy.CaptureObjectOptionDlg(nullptr), 1);
    YxTestSetDialogScript(nullptr, nullptr);
    copy.GetCaptureAreaOptions(&a2);
    EXPECT_EQ(a2.nAreaType, SCR_CAP_AREA_ELLIPSE);
}

TEST_F(ScreenCaptures, CallbacksOnlyWhileSwitchedOnAndNothingAfterDelete) {
    YBitmapBase b;
    YORLCAPTUREOPTION hotKey{nullptr, nullptr, 122, SCR_MOD_CONTROL, 27, 0, 1, 10};
    {
        Counted c(&b);
        c.SetCaptureOptions(&hotKey);
        ASSERT_EQ(c.CaptureFullScreen(), 1);
        ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
        YxTestPump();
        EXPECT_EQ(c.images, 0) << "callbacks off";
        EXPECT_EQ(c.ownHotKeys, 0);
        EXPECT_TRUE(b.IsAllocated());
        _pY_StopCapture();
    }
    int heard = 0;
    auto *gone = new Counted(&b);
    gone->hotKeys = &heard;
    gone->EnableCallBack(1);
    gone->SetCaptureOptions(&hotKey);
    ASSERT_EQ(gone->CaptureFullScreen(), 1);
    ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
    YxTestPump();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(gone->images, 1);
    EXPECT_EQ(gone->width, kScreenW);
    delete gone;
    // the library neither calls the freed object on the hot key nor runs
    // its series on
    YxTestPressHotKey(MOD_CONTROL, 122);
    YxTestPump();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(_pY_IsCaptureActive(), 0);

    // an object deleted after another installed its hot-key callback leaves
    // that one in place
    int firstHeard = 0, secondHeard = 0;
    auto *first = new Counted(&b);
    first->hotKeys = &firstHeard;
    first->EnableCallBack(1);
    Counted second(&b);
    second.hotKeys = &secondHeard;
    second.EnableCallBack(1);
    second.SetCaptureOptions(&hotKey);
    YORLCAPTUREOPTION once{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    first->SetCaptureOptions(&once);
    ASSERT_EQ(first->CaptureFullScreen(), 1);
    EXPECT_EQ(first->images, 1);
    ASSERT_EQ(second.CaptureFullScreen(), 1);
    delete first;
    ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
    YxTestPump();
    EXPECT_EQ(secondHeard, 1);
    EXPECT_EQ(firstHeard, 0);
    EXPECT_EQ(second.images, 1);
}

TEST_F(ScreenCaptures, WithoutTheLibrary) {
    YBase::UnloadLibraries(YL_SCREENCAPTURE);
    YBitmapBase b(8, 8, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, ALLOC_MAPPED, nullptr, 0);
    YScreenCapture c(&b);
    EXPECT_EQ(c.CaptureFullScreen(), -1047);
    EXPECT_EQ(c.IsCaptureActive(), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1047);
    ASSERT_TRUE(YBase::LoadLibraries(YL_SCREENCAPTURE) & YL_SCREENCAPTURE);
}

} // namespace
