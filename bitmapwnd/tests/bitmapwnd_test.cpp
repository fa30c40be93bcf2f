// The bitmap window on headless windows: pictures made by netpbm and
// ImageMagick, loaded by message or by window text and read back from the
// window; operations against the netpbm tools; layout, zoom, scrolling and
// the size checks of the parameter records.
#include <gtest/gtest.h>
#include <yx/yxbitmapwnd.h>
#include <yx/yxdisplay.h>
#include <yx/yxplugin.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using pnm_oracle::Image;

std::vector<std::pair<HWND, int>> g_notes; // (window, code)

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) g_notes.push_back({reinterpret_cast<HWND>(l), HIWORD(w)});
    return DefWindowProcA(h, m, w, l);
}

int Count(int code) {
    int n = 0;
    for (auto &e : g_notes) n += e.second == code;
    return n;
}

// A picture with no symmetry, so flips and turns show.
Image Pattern(int w, int h) {
    Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            im.samples.push_back((x * 255) / (w - 1));
            im.samples.push_back((y * 255) / (h - 1));
            im.samples.push_back(((x * 7 + y * 13) % 97) + (x < w / 3 && y < h / 4 ? 150 : 0));
        }
    return im;
}

std::vector<uint8_t> Read(HWND h, int x, int y, int w, int hh) {
    std::vector<uint8_t> px(size_t(w) * hh * 3);
    EXPECT_TRUE(YxTestReadWindow(h, x, y, w, hh, px.data()));
    return px;
}

std::vector<uint8_t> Bytes(const Image &im) { return std::vector<uint8_t>(im.samples.begin(), im.samples.end()); }

class BitmapWnd : public ::testing::Test {
protected:
    pnm_oracle::ScratchDir dir;
    HWND parent = nullptr;
    std::string ppm, png;
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_notes.clear();
        Y_UseBitmapClass();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x71000));
        wc.lpszClassName = "YxBwParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxBwParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        ppm = dir.File("pic.ppm");
        png = dir.File("pic.bmp");
        pnm_oracle::WritePnm(ppm, Pattern(64, 48));
        ASSERT_TRUE(pnm_oracle::Run("ppmtobmp '" + ppm + "' > '" + png + "' 2>/dev/null"));
    }
    void TearDown() override { DestroyWindow(parent); }
    HWND Child(DWORD style, int w, int h, const char *text = "") {
        HWND c = CreateWindowExA(0, YX_BITMAPWND_CLASS, text, WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                                 reinterpret_cast<HMENU>(uintptr_t(77)), nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        return c;
    }
    int Load(HWND c, const std::string &file, int size = BWLOADPARM_SIZE) {
        _BWLOADPARM p{};
        p.nSize = size;
        std::snprintf(p.szFile, sizeof p.szFile, "%s", file.c_str());
        return static_cast<int>(SendMessageA(c, BWM_LOAD, 1, reinterpret_cast<LPARAM>(&p)));
    }
    // What a tool makes of the picture, as bytes.
    std::vector<uint8_t> Tool(const std::string &cmd) {
        const std::string out = dir.File("tool.ppm");
        EXPECT_TRUE(pnm_oracle::Run(cmd + " '" + ppm + "' > '" + out + "'"));
        return Bytes(pnm_oracle::ReadPnm(out));
    }
};

TEST_F(BitmapWnd, LoadShowsThePictureAsConvertReadsIt) {
    HWND c = Child(0, 100, 80);
    EXPECT_EQ(Load(c, png), 1);
    const std::string out = dir.File("conv.ppm");
    ASSERT_TRUE(pnm_oracle::Run("convert '" + png + "' ppm:'" + out + "'"));
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Bytes(pnm_oracle::ReadPnm(out)));
    EXPECT_GE(Count(BWN_CHANGING), 1);
    EXPECT_GE(Count(BWN_CHANGED), 1);
    EXPECT_GE(Count(BWN_PAINTED), 1);
    // around the picture: the parent's brush (none here) leaves the class's light gray
    _BWINFO info{};
    EXPECT_EQ(SendMessageA(c, BWM_GETINFO, 16, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.nSize, 16);
    EXPECT_EQ(info.nWidth, 64);
    EXPECT_EQ(info.nHeight, 48);
    EXPECT_EQ(info.nBitsPerPixel, 24);
}

TEST_F(BitmapWnd, WindowTextWithoutCaptionIsLoaded) {
    HWND c = Child(0, 100, 80, png.c_str());
    EXPECT_NE(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
    // a later text loads again; an empty one leaves the picture
    SendMessageA(c, BWM_FREE, 0, 0);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    SetWindowTextA(c, png.c_str());
    EXPECT_NE(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    SetWindowTextA(c, "");
    EXPECT_NE(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    // 260 characters or more: the text is set, nothing is loaded
    SendMessageA(c, BWM_FREE, 0, 0);
    const std::string longName = png + std::string(300, '/');
    SetWindowTextA(c, longName.c_str());
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    char back[400] = {};
    GetWindowTextA(c, back, sizeof back);
    EXPECT_EQ(std::string(back), longName);
    // with a full caption the text is only a caption
    HWND top = CreateWindowExA(0, YX_BITMAPWND_CLASS, png.c_str(), WS_OVERLAPPEDWINDOW | BWS_NOQUIT, 0, 0, 200, 200,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(SendMessageA(top, BWM_GETBITMAP, 0, 0), 0);
    DestroyWindow(top);
}

TEST_F(BitmapWnd, OperationsMatchNetpbm) {
    struct Case {
        UINT msg;
        LPARAM l;
        const char *tool;
        int w, h;
    } cases[] = {
        {BWM_INVERT, 0, "pnminvert", 64, 48},
        {BWM_FLIP, 0, "pamflip -tb", 64, 48},
        {BWM_REVERSE, 0, "pamflip -lr", 64, 48},
        {BWM_ROTATE, MAKELPARAM(90, 1), "pamflip -cw", 48, 64},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.tool);
        HWND c = Child(0, 100, 80);
        ASSERT_EQ(Load(c, ppm), 1);
        g_notes.clear();
        EXPECT_EQ(SendMessageA(c, k.msg, 1, k.l), 1);
        EXPECT_EQ(Count(BWN_CHANGED), 1);
        EXPECT_EQ(Read(c, 0, 0, k.w, k.h), Tool(k.tool));
        DestroyWindow(c);
    }
}

TEST_F(BitmapWnd, SaveIsReadByIdentifyAndTiffinfo) {
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    _BWSAVEPARM p{};
    p.nSize = BWSAVEPARM_SIZE;
    const std::string tif = dir.File("out.tif");
    std::snprintf(p.szFile, sizeof p.szFile, "%s", tif.c_str());
    p.nFormat = FILE_TIF;
    EXPECT_EQ(SendMessageA(c, BWM_SAVE, 0, reinterpret_cast<LPARAM>(&p)), 1);
    EXPECT_EQ(pnm_oracle::Capture("identify -format '%w %h' '" + tif + "'"), "64 48");
    EXPECT_NE(pnm_oracle::Capture("tiffinfo '" + tif + "' 2>&1").find("Image Width: 64 Image Length: 48"),
              std::string::npos);
    const std::string out = dir.File("back.ppm");
    ASSERT_TRUE(pnm_oracle::Run("convert '" + tif + "' ppm:'" + out + "'"));
    EXPECT_EQ(Bytes(pnm_oracle::ReadPnm(out)), Tool("cat"));
    p.nSize = BWSAVEPARM_SIZE - 1;
    const std::string other = dir.File("other.tif");
    std::snprintf(p.szFile, sizeof p.szFile, "%s", other.c_str());
    EXPECT_EQ(SendMessageA(c, BWM_SAVE, 0, reinterpret_cast<LPARAM>(&p)), YX_ERR_PARAMETER);
    EXPECT_NE(access(other.c_str(), F_OK), 0);
}

TEST_F(BitmapWnd, RecordSizesAreChecked) {
    HWND c = Child(0, 100, 80);
    EXPECT_EQ(Load(c, png, BWLOADPARM_SIZE + 1), YX_ERR_PARAMETER);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    ASSERT_EQ(Load(c, png), 1);
    // GETINFO: only 0 and 16 are written
    for (WPARAM size : {WPARAM(8), WPARAM(15), WPARAM(20)}) {
        _BWINFO info{-7, -7, -7, -7};
        EXPECT_EQ(SendMessageA(c, BWM_GETINFO, size, reinterpret_cast<LPARAM>(&info)), YX_ERR_PARAMETER) << size;
        EXPECT_EQ(info.nSize, -7);
        EXPECT_EQ(info.nWidth, -7);
    }
    _BWINFO info{};
    EXPECT_EQ(SendMessageA(c, BWM_GETINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.nWidth, 64);
    _BWCOLORRESPARM cr{};
    cr.nSize = 19;
    cr.nBitsPerPixel = 8;
    EXPECT_EQ(SendMessageA(c, BWM_COLORRES, 0, reinterpret_cast<LPARAM>(&cr)), YX_ERR_PARAMETER);
    _BWSHEARPARM sh{15, 10, 1, 0};
    EXPECT_EQ(SendMessageA(c, BWM_SHEAR, 0, reinterpret_cast<LPARAM>(&sh)), YX_ERR_PARAMETER);
    _BWPRINTPARM pr{};
    pr.nSize = 27;
    EXPECT_EQ(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&pr)), 0);
    // the picture is untouched by all of these
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

TEST_F(BitmapWnd, ZoomAnswersThePreviousAndDoublesPixels) {
    HWND c = Child(0, 200, 150);
    ASSERT_EQ(Load(c, png), 1);
    EXPECT_EQ(SendMessageA(c, BWM_SETZOOM, 1, 200), 100);
    // at 200 every pixel doubles, as convert -sample does
    EXPECT_EQ(Read(c, 0, 0, 128, 96), Tool("convert - -sample 128x96! ppm:- <"));
    EXPECT_EQ(SendMessageA(c, BWM_SETZOOM, 1, 100), 200);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

TEST_F(BitmapWnd, ScrollBarsFollowTheExtentAndKeysScroll) {
    // a 300 x 200 picture in a 100 x 80 client
    pnm_oracle::WritePnm(ppm, Pattern(300, 200));
    HWND c = Child(WS_HSCROLL | WS_VSCROLL, 100, 80);
    EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) << "removed at creation";
    ASSERT_EQ(Load(c, ppm), 1);
    const LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    RECT cr;
    GetClientRect(c, &cr);
    EXPECT_EQ(cr.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(cr.bottom, 80 - GetSystemMetrics(SM_CYHSCROLL));
    int lo, hi;
    ASSERT_TRUE(GetScrollRange(c, SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 200 - cr.bottom);
    ASSERT_TRUE(GetScrollRange(c, SB_HORZ, &lo, &hi));
    EXPECT_EQ(hi, 300 - cr.right);
    const Image full = Pattern(300, 200);
    auto crop = [&](int x0, int y0, int w, int h) {
        std::vector<uint8_t> v;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int k = 0; k < 3; ++k) v.push_back(uint8_t(full.samples[(size_t(y) * 300 + x) * 3 + k]));
        return v;
    };
    g_notes.clear();
    SendMessageA(c, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 200 - cr.bottom);
    EXPECT_EQ(Count(BWN_SCROLLED), 1);
    YxTestPump();
    EXPECT_EQ(Read(c, 0, 0, cr.right, cr.bottom), crop(0, 200 - cr.bottom, cr.right, cr.bottom));
    // already at the bottom: nothing moves, nothing is reported
    SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Count(BWN_SCROLLED), 1);
    SendMessageA(c, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(GetScrollPos(c, SB_HORZ), std::max(cr.right / 10, 1));
    SendMessageA(c, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 0);
    // thumb tracking scrolls only with BWS_TRACKTHUMB
    SendMessageA(c, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 0);
    SendMessageA(c, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 30);
    YxTestPump();
    EXPECT_EQ(Read(c, 0, 0, cr.right, cr.bottom), crop(cr.right / 10, 30, cr.right, cr.bottom));
    // freeing hides the bars again
    SendMessageA(c, BWM_FREE, 1, 0);
    EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    GetClientRect(c, &cr);
    EXPECT_EQ(cr.right, 100);
}

TEST_F(BitmapWnd, CenterKeepsASmallPictureCentredWithoutBars) {
    HWND c = Child(BWS_CENTER | WS_HSCROLL | WS_VSCROLL, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    EXPECT_EQ(Read(c, 18, 16, 64, 48), Tool("cat"));
    SetWindowPos(c, nullptr, 0, 0, 200, 151, SWP_NOMOVE | SWP_NOZORDER);
    YxTestPump();
    EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(Read(c, 100 - 32, 75 - 24, 64, 48), Tool("cat"));
}

TEST_F(BitmapWnd, FitImageScalesToTheClientAsConvertSample) {
    HWND c = Child(BWS_FITIMAGE, 128, 200);
    ASSERT_EQ(Load(c, png), 1);
    // 64 x 48 fitted into 128 x 200: 128 x 96 at the top left
    const std::vector<uint8_t> got = Read(c, 0, 0, 128, 96);
    const std::vector<uint8_t> want = Tool("convert - -sample 128x96! ppm:- <");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
}

TEST_F(BitmapWnd, SetBitmapNullDropsWithoutFreeing) {
    struct_YORL_Bitmap mine{};
    ASSERT_EQ(Y_LoadBitmap(png.c_str(), &mine, 0, ORDER_BGR, nullptr, nullptr), 1);
    const uint32_t before = Y_GetPixelColor(&mine, 5, 7);
    HWND c = Child(0, 100, 80);
    EXPECT_EQ(SendMessageA(c, BWM_SETBITMAP, 1, reinterpret_cast<LPARAM>(&mine)), 1);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
    EXPECT_EQ(SendMessageA(c, BWM_SETBITMAP, 1, 0), 1);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    EXPECT_EQ(SendMessageA(c, BWM_FREE, 1, 0), 1);
    DestroyWindow(c);
    // the data is still the caller's
    EXPECT_TRUE(mine.uFlags & BITMAP_ALLOCATED);
    EXPECT_EQ(Y_GetPixelColor(&mine, 5, 7), before);
    EXPECT_EQ(Y_FreeBitmap(&mine), 1);
}

TEST_F(BitmapWnd, CopyBitmapWithoutSourceFreesAndRefuses) {
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    EXPECT_EQ(SendMessageA(c, BWM_COPYBITMAP, 1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    struct_YORL_Bitmap src{};
    ASSERT_EQ(Y_LoadBitmap(png.c_str(), &src, 0, ORDER_BGR, nullptr, nullptr), 1);
    EXPECT_EQ(SendMessageA(c, BWM_COPYBITMAP, 1, reinterpret_cast<LPARAM>(&src)), 1);
    Y_FreeBitmap(&src);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

// The acquisition library is bound by its entry names; without a source
// manager in the Windows folder both answer that it cannot be loaded.
TEST_F(BitmapWnd, ScanningWithoutASourceManagerAnswersTheLibrarysStatus) {
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    const char *old = std::getenv("YX_WINDOWS_DIR");
    const std::string keep = old ? old : "";
    setenv("YX_WINDOWS_DIR", "/nonexistent/windows", 1);
    EXPECT_EQ(SendMessageA(c, BWM_TWAINSELECT, 0, 0), -79);
    EXPECT_EQ(SendMessageA(c, BWM_TWAINACQUIRE, 1, 0), -79);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0) << "acquisition frees the old picture first";
    if (old) setenv("YX_WINDOWS_DIR", keep.c_str(), 1);
    else unsetenv("YX_WINDOWS_DIR");
}

TEST_F(BitmapWnd, TopLevelWindowEndsTheLoopUnlessNoQuit) {
    for (DWORD extra : {DWORD(0), DWORD(BWS_NOQUIT)}) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        HWND top = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_POPUP | extra, 0, 0, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        DestroyWindow(top);
        const bool quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
        EXPECT_EQ(quit, extra == 0);
    }
}

TEST_F(BitmapWnd, MouseAndFocusNotifyTheParent) {
    HWND c = Child(0, 100, 80);
    g_notes.clear();
    SendMessageA(c, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(c, WM_LBUTTONDBLCLK, 0, 0);
    SendMessageA(c, WM_SETFOCUS, 0, 0);
    SendMessageA(c, WM_KILLFOCUS, 0, 0);
    ASSERT_EQ(g_notes.size(), 4u);
    EXPECT_EQ(g_notes[0].second, BWN_CLICKED);
    EXPECT_EQ(g_notes[1].second, BWN_DBLCLK);
    EXPECT_EQ(g_notes[2].second, BWN_SETFOCUS);
    EXPECT_EQ(g_notes[3].second, BWN_KILLFOCUS);
    EXPECT_EQ(g_notes[0].first, c);
    EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

} // namespace
