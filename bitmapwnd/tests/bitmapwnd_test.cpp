// The bitmap window on headless windows: pictures made by netpbm and
// ImageMagick, loaded by message or by window text and read back from the
// window; operations against the netpbm tools; layout, zoom, scrolling and
// the size checks of the parameter records.
#include <gtest/gtest.h>
#include <yx/yxbitmapwnd.h>
#include <yx/yxdisplay.h>
#include <yx/yxplugin.h>
#include <yx/yxtwain.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"
#include "twain_script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using pnm_oracle::Image;

// Filled by ParentProc and shared by every test. SetUp empties it, and tests empty it again just
// before a step whose notifications they count, because loading a picture adds entries too.
std::vector<std::pair<HWND, int>> g_notes; // (window, code)

// A control's notification arrives as WM_COMMAND with the control's handle in lParam and the code
// in the high word of wParam. The control id in the low word is not kept. The message still goes
// on to default processing.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) g_notes.push_back({reinterpret_cast<HWND>(l), HIWORD(w)});
    return DefWindowProcA(h, m, w, l);
}

// Adds up the comparison results, 0 or 1 for each entry. The sending window is not looked at, so a
// test with several children counts all of them together.
int Count(int code) {
    int n = 0;
    for (auto &e : g_notes) n += e.second == code;
    return n;
}

// A picture with no symmetry, so flips and turns show.
Image Pattern(int w, int h) {
    // Both sizes must be at least 2, since the ramps below divide by w - 1 and h - 1.
    Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red rises from 0 in the first column to exactly 255 in the last; at width 64, column
            // 1 gives 255 / 63 = 4. Green does the same down the rows.
            im.samples.push_back((x * 255) / (w - 1));
            im.samples.push_back((y * 255) / (h - 1));
            // Blue is at most 96 + 150 = 246, so it fits a byte. The bright block covers a third
            // of the width and a quarter of the height at the top left: at 64 x 48, pixel (20, 11)
            // gives 283 % 97 = 89, plus 150 = 239.
            im.samples.push_back(((x * 7 + y * 13) % 97) + (x < w / 3 && y < h / 4 ? 150 : 0));
        }
    return im;
}

// Returns three bytes a pixel, row after row without padding, the same layout Bytes gives for a
// picture read from a tool, so the two compare directly. The check is an EXPECT because gtest's
// ASSERT macros need a function returning void.
std::vector<uint8_t> Read(HWND h, int x, int y, int w, int hh) {
    std::vector<uint8_t> px(size_t(w) * hh * 3);
    EXPECT_TRUE(YxTestReadWindow(h, x, y, w, hh, px.data()));
    return px;
}

// Narrows each sample to a byte without scaling, so the result means the same as window pixels
// only for pictures with a maxval of 255.
std::vector<uint8_t> Bytes(const Image &im) { return std::vector<uint8_t>(im.samples.begin(), im.samples.end()); }

// Gives each test its own scratch directory, a visible parent that records notifications, and one
// 64 x 48 picture in two files. Tests load a file into a child window and compare what Read
// returns with what Tool makes of the same picture.
class BitmapWnd : public ::testing::Test {
protected:
    pnm_oracle::ScratchDir dir;
    HWND parent = nullptr;
    // Both files hold the same picture: ppm as written by WritePnm, png as the BMP that ppmtobmp
    // makes of it. Tool reads only ppm, so its output does not depend on which of the two the
    // window loaded.
    std::string ppm, png;
    void SetUp() override {
        // The screen outlives a fixture, and one test switches it to 8 bits, so each test sets 24
        // bits again. At that depth the colours read back are exactly those of the picture.
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        g_notes.clear();
        Y_UseBitmapClass();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x71000));
        wc.lpszClassName = "YxBwParent";
        // The result is not checked: when several tests run in one process, the class already
        // exists from the second one on, the call fails and the first registration serves.
        RegisterClassA(&wc);
        // Children are clipped to this 400 x 300 client area, so the areas that tests read back
        // have to lie inside it.
        parent = CreateWindowExA(0, "YxBwParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        ppm = dir.File("pic.ppm");
        png = dir.File("pic.bmp");
        pnm_oracle::WritePnm(ppm, Pattern(64, 48));
        ASSERT_TRUE(pnm_oracle::Run("ppmtobmp '" + ppm + "' > '" + png + "' 2>/dev/null"));
    }
    // Destroying the parent destroys its children too, so a test need not destroy what Child made.
    // Top-level windows have no parent here, and the tests that create them destroy them
    // themselves.
    void TearDown() override { DestroyWindow(parent); }
    // For a WS_CHILD window the menu argument carries the control id, here 77. The text is empty
    // by default because a path given as text would be loaded.
    HWND Child(DWORD style, int w, int h, const char *text = "") {
        HWND c = CreateWindowExA(0, YX_BITMAPWND_CLASS, text, WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                                 reinterpret_cast<HMENU>(uintptr_t(77)), nullptr, nullptr);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // Sends the load with wParam 1, which asks for an update, so that a Read straight afterwards
    // finds the new picture. The size can be set wrong on purpose to see the record refused.
    // Returns the message's answer: 1 on success, otherwise an error status.
    int Load(HWND c, const std::string &file, int size = BWLOADPARM_SIZE) {
        _BWLOADPARM p{};
        p.nSize = size;
        std::snprintf(p.szFile, sizeof p.szFile, "%s", file.c_str());
        return static_cast<int>(SendMessageA(c, BWM_LOAD, 1, reinterpret_cast<LPARAM>(&p)));
    }
    // What a tool makes of the picture, as bytes.
    std::vector<uint8_t> Tool(const std::string &cmd) {
        // The path of ppm is appended to the command, so "cat" yields the picture unchanged, and a
        // command ending in "<" gets the file on its standard input. The file is read at the time
        // of the call: a test that rewrites ppm changes what later calls return. Each call
        // overwrites tool.ppm, but the bytes are already copied out.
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
    // Lower bounds, because these counts run from SetUp and so include whatever the creation of
    // the child reported.
    EXPECT_GE(Count(BWN_CHANGING), 1);
    EXPECT_GE(Count(BWN_CHANGED), 1);
    EXPECT_GE(Count(BWN_PAINTED), 1);
    // around the picture: the parent's brush (none here) leaves the class's light gray
    _BWINFO info{};
    // The record size travels in wParam, not in the record: 16 bytes for its four 32-bit members.
    // The window writes nSize itself, which the next check reads back.
    EXPECT_EQ(SendMessageA(c, BWM_GETINFO, 16, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.nSize, 16);
    EXPECT_EQ(info.nWidth, 64);
    EXPECT_EQ(info.nHeight, 48);
    EXPECT_EQ(info.nBitsPerPixel, 24);
}

TEST_F(BitmapWnd, WindowTextWithoutCaptionIsLoaded) {
    // A child with neither caption nor load message: the path in the creation text alone must
    // bring up the picture.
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
    // The 300 slashes put the text over the limit however short the scratch path is. The 400 bytes
    // read back below hold it as long as the path itself stays under 100 characters.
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

// Each operation starts from a new window with a newly loaded picture, so no case sees the result
// of the one before. A quarter turn swaps the sides, 64 x 48 to 48 x 64, and the 100 x 80 child
// holds either at zoom 100.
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
        // The load has reported BWN_CHANGED as well. Without this the count of exactly one below
        // would include it.
        g_notes.clear();
        EXPECT_EQ(SendMessageA(c, k.msg, 1, k.l), 1);
        EXPECT_EQ(Count(BWN_CHANGED), 1);
        EXPECT_EQ(Read(c, 0, 0, k.w, k.h), Tool(k.tool));
        DestroyWindow(c);
    }
}

// The saved file is checked by programs that share no code with the window: identify and tiffinfo
// for the size, convert for the pixels.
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
    // A record one byte short must be refused before any file is created. The new name is what
    // makes the access check below meaningful, since out.tif exists already.
    p.nSize = BWSAVEPARM_SIZE - 1;
    const std::string other = dir.File("other.tif");
    std::snprintf(p.szFile, sizeof p.szFile, "%s", other.c_str());
    EXPECT_EQ(SendMessageA(c, BWM_SAVE, 0, reinterpret_cast<LPARAM>(&p)), YX_ERR_PARAMETER);
    EXPECT_NE(access(other.c_str(), F_OK), 0);
}

TEST_F(BitmapWnd, RecordSizesAreChecked) {
    HWND c = Child(0, 100, 80);
    // Sent while the window is still empty, so the null answer of BWM_GETBITMAP shows that the
    // refused record loaded nothing.
    EXPECT_EQ(Load(c, png, BWLOADPARM_SIZE + 1), YX_ERR_PARAMETER);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    ASSERT_EQ(Load(c, png), 1);
    // GETINFO: only 0 and 16 are written
    for (WPARAM size : {WPARAM(8), WPARAM(15), WPARAM(20)}) {
        // The -7 marks members nobody has written; a refused size must leave them so, not partly
        // filled.
        _BWINFO info{-7, -7, -7, -7};
        EXPECT_EQ(SendMessageA(c, BWM_GETINFO, size, reinterpret_cast<LPARAM>(&info)), YX_ERR_PARAMETER) << size;
        EXPECT_EQ(info.nSize, -7);
        EXPECT_EQ(info.nWidth, -7);
    }
    _BWINFO info{};
    // Size 0 is accepted and the record is filled as with 16.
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
    // The answer to BWM_PRINT is a device context, so a refusal is 0, no handle, and not an error
    // status as with the other records.
    EXPECT_EQ(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&pr)), 0);
    // the picture is untouched by all of these
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

// BWM_SETZOOM returns the zoom that was in force, so the first call answers the initial 100 and
// the second answers 200. Going back to 100 must restore the original pixels, which shows that
// zooming leaves the bitmap itself unchanged.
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
    // Each bar takes room from the other direction. With bars 17 pixels wide, for example, the
    // client would be 83 x 63 and the ranges would end at 300 - 83 = 217 and 200 - 63 = 137, the
    // positions at which the last column and row touch the edge.
    EXPECT_EQ(cr.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(cr.bottom, 80 - GetSystemMetrics(SM_CYHSCROLL));
    int lo, hi;
    ASSERT_TRUE(GetScrollRange(c, SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 200 - cr.bottom);
    ASSERT_TRUE(GetScrollRange(c, SB_HORZ, &lo, &hi));
    EXPECT_EQ(hi, 300 - cr.right);
    const Image full = Pattern(300, 200);
    // Cuts the expected view out of the generated picture, whose rows are 300 pixels of three
    // samples. Pixel (2, 1) starts at (1 * 300 + 2) * 3 = 906. The rectangle must lie within the
    // picture, as nothing is clipped.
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
    // Lets pending paints run before the pixels are read.
    YxTestPump();
    EXPECT_EQ(Read(c, 0, 0, cr.right, cr.bottom), crop(0, 200 - cr.bottom, cr.right, cr.bottom));
    // already at the bottom: nothing moves, nothing is reported
    SendMessageA(c, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Count(BWN_SCROLLED), 1);
    SendMessageA(c, WM_KEYDOWN, VK_RIGHT, 0);
    // One key step is a tenth of the client size, at least one pixel: 8 for a client 83 wide.
    EXPECT_EQ(GetScrollPos(c, SB_HORZ), std::max(cr.right / 10, 1));
    SendMessageA(c, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 0);
    // thumb tracking scrolls only with BWS_TRACKTHUMB
    SendMessageA(c, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30), 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 0);
    SendMessageA(c, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0);
    EXPECT_EQ(GetScrollPos(c, SB_VERT), 30);
    YxTestPump();
    // The view is still shifted right by the earlier VK_RIGHT: VK_HOME and the vertical thumb
    // message leave the horizontal position alone.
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
    // The margins are halved: (100 - 64) / 2 = 18 and (80 - 48) / 2 = 16.
    EXPECT_EQ(Read(c, 18, 16, 64, 48), Tool("cat"));
    // The odd height pins down the rounding: 151 / 2 - 24 = 75 - 24 = 51, so the spare row ends up
    // below the picture. Resizing alone must move the picture, without a new load.
    SetWindowPos(c, nullptr, 0, 0, 200, 151, SWP_NOMOVE | SWP_NOZORDER);
    YxTestPump();
    EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(Read(c, 100 - 32, 75 - 24, 64, 48), Tool("cat"));
}

TEST_F(BitmapWnd, FitImageScalesToTheClientAsConvertSample) {
    // The width allows a factor of 128 / 64 = 2, the height a little over 4. The smaller one
    // counts for both directions, which keeps the proportions and leaves the rows below 96 free.
    HWND c = Child(BWS_FITIMAGE, 128, 200);
    ASSERT_EQ(Load(c, png), 1);
    // 64 x 48 fitted into 128 x 200: 128 x 96 at the top left
    const std::vector<uint8_t> got = Read(c, 0, 0, 128, 96);
    const std::vector<uint8_t> want = Tool("convert - -sample 128x96! ppm:- <");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
}

// BWM_SETBITMAP lends the caller's bitmap to the window. The caller has to keep it alive while it
// is set and free it afterwards; neither detaching, nor BWM_FREE, nor destroying the window may
// release its data.
TEST_F(BitmapWnd, SetBitmapNullDropsWithoutFreeing) {
    struct_YORL_Bitmap mine{};
    ASSERT_EQ(Y_LoadBitmap(png.c_str(), &mine, 0, ORDER_BGR, nullptr, nullptr), 1);
    const uint32_t before = Y_GetPixelColor(&mine, 5, 7);
    HWND c = Child(0, 100, 80);
    EXPECT_EQ(SendMessageA(c, BWM_SETBITMAP, 1, reinterpret_cast<LPARAM>(&mine)), 1);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
    // A null lParam detaches the bitmap. BWM_FREE on the now empty window still answers 1.
    EXPECT_EQ(SendMessageA(c, BWM_SETBITMAP, 1, 0), 1);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    EXPECT_EQ(SendMessageA(c, BWM_FREE, 1, 0), 1);
    DestroyWindow(c);
    // the data is still the caller's
    EXPECT_TRUE(mine.uFlags & BITMAP_ALLOCATED);
    // Reads a pixel through the caller's struct after the window is gone; it must equal the value
    // taken before the bitmap was lent.
    EXPECT_EQ(Y_GetPixelColor(&mine, 5, 7), before);
    EXPECT_EQ(Y_FreeBitmap(&mine), 1);
}

TEST_F(BitmapWnd, CopyBitmapWithoutSourceFreesAndRefuses) {
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    // The order shows in the result: the old picture is dropped first, then the missing source is
    // refused, so a failed copy leaves the window empty.
    EXPECT_EQ(SendMessageA(c, BWM_COPYBITMAP, 1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0);
    struct_YORL_Bitmap src{};
    ASSERT_EQ(Y_LoadBitmap(png.c_str(), &src, 0, ORDER_BGR, nullptr, nullptr), 1);
    EXPECT_EQ(SendMessageA(c, BWM_COPYBITMAP, 1, reinterpret_cast<LPARAM>(&src)), 1);
    // Unlike with BWM_SETBITMAP the window has its own copy, so the caller may free the source as
    // soon as the message returns.
    Y_FreeBitmap(&src);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

// The acquisition library is bound by its entry names; without a source
// manager in the Windows folder both answer that it cannot be loaded.
TEST_F(BitmapWnd, ScanningWithoutASourceManagerAnswersTheLibrarysStatus) {
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, png), 1);
    const char *old = std::getenv("YX_WINDOWS_DIR");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards old only tells
    // whether the variable was set at all, since unset and empty are restored differently.
    const std::string keep = old ? old : "";
    setenv("YX_WINDOWS_DIR", "/nonexistent/windows", 1);
    EXPECT_EQ(SendMessageA(c, BWM_TWAINSELECT, 0, 0), -79);
    EXPECT_EQ(SendMessageA(c, BWM_TWAINACQUIRE, 1, 0), -79);
    EXPECT_EQ(SendMessageA(c, BWM_GETBITMAP, 0, 0), 0) << "acquisition frees the old picture first";
    if (old) setenv("YX_WINDOWS_DIR", keep.c_str(), 1);
    else unsetenv("YX_WINDOWS_DIR");
}

// Through the stand-in source manager, whose scripted source's dialog
// scans once, an acquisition replaces the window's picture with the page:
// read back at zoom 100 it holds the source's samples.
TEST_F(BitmapWnd, ScanningFillsTheWindowWithTheAcquiredPage) {
    char exe[4096];
    // The Linux link to the running program gives the directory in which TWAIN_32.DLL is looked
    // for. readlink does not terminate its result, so the length n delimits the string.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string self(exe, size_t(n));
    const std::string win = dir.File("windows");
    ASSERT_EQ(mkdir(win.c_str(), 0700), 0);
    // The scratch directory plays the Windows folder and holds only a link to the library, so the
    // search by YX_WINDOWS_DIR finds it there.
    ASSERT_EQ(symlink((self.substr(0, self.rfind('/')) + "/TWAIN_32.DLL").c_str(), (win + "/TWAIN_32.DLL").c_str()), 0);
    const char *oldWin = std::getenv("YX_WINDOWS_DIR");
    const std::string keepWin = oldWin ? oldWin : "";
    setenv("YX_WINDOWS_DIR", win.c_str(), 1);
    // The reset comes first, as it would undo the script settings that follow. The page size is
    // taken from the script before the reset at the end.
    YxTwainScriptReset();
    YxTwainSetInstalled(1);
    std::strcpy(YxTwainScriptGet()->szUI, "s"); // the source's dialog: one scan
    const int pw = YxTwainScriptGet()->nWidth, ph = YxTwainScriptGet()->nHeight;
    tagTWAINPROPERTIES props;
    // Starts from the current properties and changes only the source name, so the other members
    // keep valid values.
    Y_TwainGetProps(&props);
    std::strcpy(props.szSourceName, "Test Source");
    ASSERT_EQ(Y_TwainSetProps(nullptr, &props, TWAIN_QUICK_UPDATE), 1);
    HWND c = Child(0, 120, 90);
    // The window holds another picture first, so the size and pixels checked below can only come
    // from the acquired page.
    ASSERT_EQ(Load(c, png), 1);
    EXPECT_EQ(SendMessageA(c, BWM_TWAINACQUIRE, 1, 0), 1); // and repainted
    _BWINFO info{};
    ASSERT_EQ(SendMessageA(c, BWM_GETINFO, 16, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.nWidth, pw);
    EXPECT_EQ(info.nHeight, ph);
    std::vector<uint8_t> want;
    // The source yields one gray sample for each pixel, which the window shows as three equal
    // channel bytes.
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) want.insert(want.end(), 3, YxTwainTestByte(0, 0, y, x));
    YxTestPump();
    EXPECT_EQ(Read(c, 0, 0, pw, ph), want);
    // The session ends while the scripted source and the library's folder are still in place; only
    // then are the script and the environment put back.
    Y_TwainCloseSession(nullptr);
    YxTwainScriptReset();
    if (oldWin) setenv("YX_WINDOWS_DIR", keepWin.c_str(), 1);
    else unsetenv("YX_WINDOWS_DIR");
}

TEST_F(BitmapWnd, TopLevelWindowEndsTheLoopUnlessNoQuit) {
    for (DWORD extra : {DWORD(0), DWORD(BWS_NOQUIT)}) {
        MSG msg;
        // Empties the queue, so that a WM_QUIT found later can only come from destroying the
        // window below.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        HWND top = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_POPUP | extra, 0, 0, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        DestroyWindow(top);
        // Removing the message also keeps it from the next round and from later tests. Only the
        // window without BWS_NOQUIT may have posted it.
        const bool quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
        EXPECT_EQ(quit, extra == 0);
    }
}

// Messages are sent directly, so exactly one notification per message is expected, in the same
// order. The count is an ASSERT because the entries are indexed right after it.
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
    // Inside a dialog this answer makes the arrow keys reach the window, where they scroll, and
    // not move the focus between controls.
    EXPECT_EQ(SendMessageA(c, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

// Window and client size in one place.
SIZE ClientSize(HWND h) {
    // A client rectangle always starts at (0, 0), so right and bottom are the width and height.
    RECT r;
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
}

TEST_F(BitmapWnd, PrintPutsTheWindowsPictureOnPrinterPages) {
    // Keeps the profile in the scratch directory, so the default printer entry written below goes
    // there.
    setenv("YX_PROFILE_DIR", dir.path.c_str(), 1);
    YxTestClearPrinters();
    YxTestPrinter pr{"BwColour", nullptr, 24, 300, 250, 330};
    ASSERT_TRUE(YxTestAddPrinter(&pr));
    // The "device" entry names the default printer as name, driver and port. The window falls back
    // on it when the print record carries no device context.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "BwColour,winspool,LPT1:"));
    HWND c = Child(0, 100, 80);
    ASSERT_EQ(Load(c, ppm), 1);
    auto page = [](int job, int x, int y) {
        std::vector<uint8_t> v(64 * 48 * 3);
        EXPECT_TRUE(YxTestReadPrintPage(job, 0, x, y, 64, 48, v.data()));
        return v;
    };
    auto job = [](int i) {
        YxTestPrintJob j{};
        EXPECT_TRUE(YxTestGetPrintJob(i, &j));
        return j;
    };
    g_notes.clear();
    // one picture, the job ended
    _BWPRINTPARM p{BWPRINTPARM_SIZE, nullptr, 10, 20, 64, 48, 1};
    // Jobs are numbered through, so the ones made here are found relative to this count.
    const int first = YxTestPrintJobCount();
    EXPECT_NE(SendMessageA(c, BWM_PRINT, 1, reinterpret_cast<LPARAM>(&p)), 0);
    ASSERT_EQ(YxTestPrintJobCount(), first + 1);
    EXPECT_EQ(job(first).nState, YX_JOB_DONE);
    EXPECT_EQ(job(first).nPages, 1);
    EXPECT_EQ(page(first, 10, 20), Tool("cat"));
    EXPECT_TRUE(g_notes.empty()) << "printing is no update";
    // a kept job: the device context comes back and takes the next picture
    p.fEndDoc = 0;
    HDC dc = reinterpret_cast<HDC>(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&p)));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(job(first + 1).nState, YX_JOB_PRINTING);
    // Inverting between the two calls makes the pictures on the page differ, so each place shows
    // which call painted it.
    ASSERT_EQ(SendMessageA(c, BWM_INVERT, 0, 0), 1);
    // Passing the context back continues the same job and the same page, so the job count rises by
    // only one for the two calls. fEndDoc 1 then finishes the job.
    _BWPRINTPARM q{BWPRINTPARM_SIZE, dc, 100, 200, 64, 48, 1};
    EXPECT_EQ(reinterpret_cast<HDC>(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&q))), dc);
    ASSERT_EQ(YxTestPrintJobCount(), first + 2);
    EXPECT_EQ(job(first + 1).nState, YX_JOB_DONE);
    EXPECT_EQ(page(first + 1, 10, 20), Tool("cat"));
    EXPECT_EQ(page(first + 1, 100, 200), Tool("pnminvert"));
    // a printer that refuses the document: 0, and the job is gone
    ASSERT_TRUE(YxTestFailPrinterCalls("BwColour", YX_PRINTFAIL_STARTDOC));
    p.fEndDoc = 1;
    EXPECT_EQ(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&p)), 0);
    // no picture: nothing is printed
    ASSERT_TRUE(YxTestFailPrinterCalls("BwColour", 0));
    SendMessageA(c, BWM_FREE, 0, 0);
    const int before = YxTestPrintJobCount();
    EXPECT_EQ(SendMessageA(c, BWM_PRINT, 0, reinterpret_cast<LPARAM>(&p)), 0);
    // A job may have been started before the missing picture was noticed, but none may have been
    // completed.
    for (int i = before; i < YxTestPrintJobCount(); ++i) EXPECT_NE(job(i).nState, YX_JOB_DONE);
    YxTestClearPrinters();
    unsetenv("YX_PROFILE_DIR");
}

TEST_F(BitmapWnd, ZoomAtBringsThePointToTheCentre) {
    HWND c = Child(WS_HSCROLL | WS_VSCROLL, 100, 70);
    ASSERT_EQ(Load(c, ppm), 1);
    // 64 x 48 at 400 % is 256 x 192; crop relies on that row length of 256.
    const std::vector<uint8_t> big = Tool("convert - -sample 256x192! ppm:- <"); // 400 %
    auto crop = [&](int x0, int y0, int w, int h) {
        std::vector<uint8_t> v;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int k = 0; k < 3; ++k) v.push_back(big[(size_t(y) * 256 + x) * 3 + k]);
        return v;
    };
    struct Case {
        int x, y;     // where the user points, in the unzoomed picture
        bool centre;  // or the client centre
    } cases[] = {{16, 12, false}, {40, 30, false}, {50, 35, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << (k.centre ? " centre" : ""));
        // After the first member the record holds the zoom, the centre flag and the point. Going
        // back to 100 removes the bars left by the previous case, so each case starts from the
        // full 100 x 70 client.
        _BWZOOMPARM back{0, 100, 0, 0, 0};
        SendMessageA(c, BWM_ZOOMAT, 1, reinterpret_cast<LPARAM>(&back));
        const SIZE before = ClientSize(c);
        ASSERT_EQ(before.cx, 100);
        _BWZOOMPARM z{-1, 400, k.centre, k.x, k.y};
        g_notes.clear();
        EXPECT_EQ(SendMessageA(c, BWM_ZOOMAT, 1, reinterpret_cast<LPARAM>(&z)), 100);
        EXPECT_EQ(Count(BWN_CHANGED), 1);
        const SIZE cs = ClientSize(c);
        EXPECT_EQ(cs.cx, 100 - GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_EQ(cs.cy, 70 - GetSystemMetrics(SM_CYHSCROLL));
        const int hpos = GetScrollPos(c, SB_HORZ), vpos = GetScrollPos(c, SB_VERT);
        EXPECT_EQ(Read(c, 0, 0, cs.cx, cs.cy), crop(hpos, vpos, cs.cx, cs.cy));
        // the pointed pixel, four times larger, starts at the client centre
        const int px = k.x, py = k.y; // the centre of 100 x 70 is (50, 35)
        // With bars 17 wide, for example, the client is 83 x 53 and point (16, 12) lands at (64,
        // 48) in the enlarged picture; the positions are then 64 - 41 = 23 and 48 - 26 = 22. The
        // halves are those of the client with bars, not of the one before zooming.
        EXPECT_EQ(px * 4 - hpos, cs.cx / 2);
        EXPECT_EQ(py * 4 - vpos, cs.cy / 2);
    }
    // a point near the corner: the view stops at the end of the picture
    _BWZOOMPARM z{0, 400, 0, 63, 47};
    EXPECT_EQ(SendMessageA(c, BWM_ZOOMAT, 1, reinterpret_cast<LPARAM>(&z)), 400);
    const SIZE cs = ClientSize(c);
    int lo, hi;
    ASSERT_TRUE(GetScrollRange(c, SB_HORZ, &lo, &hi));
    EXPECT_EQ(hi, 256 - cs.cx);
    EXPECT_GE(GetScrollPos(c, SB_HORZ), hi - 1);
    EXPECT_LE(GetScrollPos(c, SB_HORZ), hi);
    const int hpos = GetScrollPos(c, SB_HORZ), vpos = GetScrollPos(c, SB_VERT);
    EXPECT_EQ(Read(c, 0, 0, cs.cx, cs.cy), crop(hpos, vpos, cs.cx, cs.cy));
    // zooming clears a display rectangle
    RECT dr{0, 0, 32, 24};
    SendMessageA(c, BWM_SETDISPLAYRECT, 1, reinterpret_cast<LPARAM>(&dr));
    _BWZOOMPARM one{0, 100, 1, 0, 0};
    EXPECT_EQ(SendMessageA(c, BWM_ZOOMAT, 1, reinterpret_cast<LPARAM>(&one)), 400);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

TEST_F(BitmapWnd, SizeWindowFitsTheWindowToTheDisplayedPicture) {
    // The border makes window and client size differ, so the checks show that the client area is
    // what gets fitted. Both bar styles are given, yet a client exactly as large as the picture
    // needs neither.
    HWND c = Child(BWS_SIZEWINDOW | WS_BORDER | WS_HSCROLL | WS_VSCROLL, 300, 200);
    auto expect = [&](int w, int h) {
        const SIZE cs = ClientSize(c);
        EXPECT_EQ(cs.cx, w);
        EXPECT_EQ(cs.cy, h);
        EXPECT_FALSE(GetWindowLongPtrA(c, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) << "no bars needed";
    };
    ASSERT_EQ(Load(c, ppm), 1);
    expect(64, 48);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
    SendMessageA(c, BWM_SETZOOM, 1, 200);
    expect(128, 96);
    // The zoom is still 200 here: the rectangle is measured in displayed pixels, and the client
    // becomes 30 x 20, not 60 x 40.
    RECT dr{0, 0, 30, 20};
    SendMessageA(c, BWM_SETDISPLAYRECT, 1, reinterpret_cast<LPARAM>(&dr));
    expect(30, 20);
    // without an update asked for, nothing moves
    SendMessageA(c, BWM_SETZOOM, 0, 100);
    expect(30, 20);
    // a maximized window keeps its size
    ShowWindow(c, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(c));
    RECT before, after;
    GetWindowRect(c, &before);
    SendMessageA(c, BWM_SETZOOM, 1, 300);
    GetWindowRect(c, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    // without the style the window never changes size
    HWND plain = Child(WS_BORDER, 300, 200);
    ASSERT_EQ(Load(plain, ppm), 1);
    RECT wr;
    GetWindowRect(plain, &wr);
    EXPECT_EQ(wr.right - wr.left, 300);
    EXPECT_EQ(wr.bottom - wr.top, 200);
}

TEST_F(BitmapWnd, DitherLoadReducesPalettePicturesToTheFixedPalette) {
    // a 200-colour picture kept as an 8-bit BMP
    const std::string bmp8 = dir.File("pic8.bmp");
    // 200 colours are too many for 4 bits, so ppmtobmp writes an 8-bit palette.
    ASSERT_TRUE(pnm_oracle::Run("pnmquant 200 '" + ppm + "' 2>/dev/null | ppmtobmp > '" + bmp8 + "' 2>/dev/null"));
    const std::string conv = dir.File("conv8.ppm");
    // The expected pixels come from the reduced BMP and not from ppm, whose colours pnmquant has
    // already changed.
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm '" + bmp8 + "' > '" + conv + "' 2>/dev/null"));
    const std::vector<uint8_t> picture = Bytes(pnm_oracle::ReadPnm(conv));
    RGBQUAD fixed[256];
    ASSERT_EQ(Y_GetFixedPalette(fixed, 8), 1);
    std::vector<uint32_t> fixedSet;
    // Packed as 0xRRGGBB, the same way as the shown pixels below, so membership is a plain integer
    // comparison; (1, 2, 3) becomes 0x010203.
    for (const RGBQUAD &q : fixed) fixedSet.push_back(uint32_t(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue);

    HWND plain = Child(0, 100, 80);
    ASSERT_EQ(Load(plain, bmp8), 1);
    EXPECT_EQ(Read(plain, 0, 0, 64, 48), picture) << "without the style the picture is as loaded";

    HWND c = Child(BWS_DITHERLOAD, 100, 80);
    ASSERT_EQ(Load(c, bmp8), 1);
    // The answer points to the window's own bitmap: it is for looking at, must not be freed here,
    // and is of no use once another picture is loaded.
    auto *b = reinterpret_cast<struct_YORL_Bitmap *>(SendMessageA(c, BWM_GETBITMAP, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nBitsPerPixel, 8);
    EXPECT_EQ(b->nDitheringMethod, CRD_FLOYDSTEINDITHERING);
    const std::vector<uint8_t> shown = Read(c, 0, 0, 64, 48);
    double sumShown[3] = {}, sumPicture[3] = {};
    // Single pixels may differ widely from the picture after dithering, so each one is only
    // required to be a palette colour, while the sums collect what should survive, the average.
    for (size_t i = 0; i < shown.size(); i += 3) {
        const uint32_t rgb = uint32_t(shown[i]) << 16 | shown[i + 1] << 8 | shown[i + 2];
        ASSERT_NE(std::find(fixedSet.begin(), fixedSet.end(), rgb), fixedSet.end()) << "pixel " << i / 3;
        for (int k = 0; k < 3; ++k) sumShown[k] += shown[i + k], sumPicture[k] += picture[i + k];
    }
    // error diffusion keeps the mean colour
    const double n = double(shown.size() / 3);
    // The means are taken over 64 * 48 = 3072 pixels, and 4 levels out of 255 are allowed for
    // rounding and for error lost at the edges.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sumShown[k] / n, sumPicture[k] / n, 4.0) << "channel " << k;

    // a true-colour picture is left alone
    ASSERT_EQ(Load(c, ppm), 1);
    EXPECT_EQ(Read(c, 0, 0, 64, 48), Tool("cat"));
}

// The palette selections a step makes (the stock palette put back excluded).
std::vector<YxTestGdiLogEntry> Selections(const std::function<void()> &step, int *realized) {
    // Runs the step between starting and stopping the GDI log, so that only its own calls are
    // seen. The selections come back in call order, and realized receives the number of
    // realizations that changed at least one palette entry.
    YxTestGdiLogStart();
    step();
    YxTestGdiLogStop();
    const auto stock = reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::vector<YxTestGdiLogEntry> v;
    *realized = 0;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        EXPECT_TRUE(YxTestGdiLogGet(i, &e));
        if (e.nKind == YX_GDILOG_REALIZEPALETTE && e.nResult > 0) ++*realized;
        if (e.nKind == YX_GDILOG_SELECTPALETTE && e.hPalette && e.hPalette != stock) v.push_back(e);
    }
    return v;
}

TEST_F(BitmapWnd, PaletteIsRealizedOnAnEightBitScreen) {
    // 16 colours none of which the default system palette holds
    const std::string bmp = dir.File("pic16.bmp");
    ASSERT_TRUE(pnm_oracle::Run("pnmquant 16 '" + ppm + "' 2>/dev/null | ppmtobmp > '" + bmp + "' 2>/dev/null"));
    // netpbm's reading: ImageMagick gives a 4-bit BMP a maxval of 15
    const std::string conv = dir.File("conv16.ppm");
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm '" + bmp + "' > '" + conv + "' 2>/dev/null"));
    const std::vector<uint8_t> picture = Bytes(pnm_oracle::ReadPnm(conv));

    // A background selection makes do with the colours already on the screen where it can, a
    // foreground one claims entries. BWS_MDICHILD is the mixed case: it paints in the background
    // but answers WM_QUERYNEWPALETTE in the foreground.
    struct Case {
        DWORD style;
        BOOL paintBackground; // how paints select the palette
        BOOL queryBackground; // how WM_QUERYNEWPALETTE does
    } cases[] = {{0, FALSE, FALSE}, {BWS_BACKGROUNDPALETTE, TRUE, TRUE}, {BWS_MDICHILD, TRUE, FALSE}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "style " << k.style);
        // Repeated in each round, because the palette realized in the round before would otherwise
        // already hold the picture's colours and nothing would need realizing.
        YxTestSetScreen(8, 1024, 768, nullptr, 0); // the default system palette again
        HWND c = Child(k.style, 100, 80);
        int realized = 0;
        auto loads = Selections([&] { ASSERT_EQ(Load(c, bmp), 1); }, &realized);
        EXPECT_GE(realized, 1) << "the load realizes the picture's palette";
        ASSERT_FALSE(loads.empty());
        YxTestPump();
        EXPECT_EQ(Read(c, 0, 0, 64, 48), picture) << "the picture's own colours reach the screen";
        auto paints = Selections(
            [&] {
                InvalidateRect(c, nullptr, FALSE);
                YxTestPump();
            },
            &realized);
        ASSERT_FALSE(paints.empty());
        for (const auto &e : paints) EXPECT_EQ(e.bForceBackground, k.paintBackground);
        auto queries = Selections([&] { SendMessageA(c, WM_QUERYNEWPALETTE, 0, 0); }, &realized);
        ASSERT_FALSE(queries.empty());
        for (const auto &e : queries) EXPECT_EQ(e.bForceBackground, k.queryBackground);
        // a palette change made by this window itself is ignored; another's is answered
        EXPECT_TRUE(Selections([&] { SendMessageA(c, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(c), 0); }, &realized)
                        .empty());
        auto changed = Selections(
            [&] { EXPECT_EQ(SendMessageA(c, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(parent), 0), 0); }, &realized);
        ASSERT_FALSE(changed.empty());
        for (const auto &e : changed) EXPECT_EQ(e.bForceBackground, k.paintBackground);
        // without a picture the message falls to default processing
        SendMessageA(c, BWM_FREE, 0, 0);
        EXPECT_EQ(SendMessageA(c, WM_QUERYNEWPALETTE, 0, 0), 0);
        DestroyWindow(c);
    }
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
}

TEST_F(BitmapWnd, MinimizedWindowFitsTheDisplayAndRestores) {
    // A top-level window, since the test minimizes and restores it. BWS_NOQUIT keeps its
    // destruction from posting WM_QUIT.
    HWND top = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | BWS_NOQUIT,
                               0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    pnm_oracle::WritePnm(ppm, Pattern(300, 200));
    ASSERT_EQ(Load(top, ppm), 1);
    ASSERT_TRUE(GetWindowLongPtrA(top, GWL_STYLE) & WS_HSCROLL);
    // Taken while the window has its normal size, for comparison with the range found while it is
    // minimized.
    const int hmax = [&] {
        int lo, hi;
        GetScrollRange(top, SB_HORZ, &lo, &hi);
        return hi;
    }();
    ShowWindow(top, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(top));
    int lo, hi;
    ASSERT_TRUE(GetScrollRange(top, SB_HORZ, &lo, &hi));
    EXPECT_EQ(hi, hmax) << "the bars are left alone while minimized";
    ShowWindow(top, SW_RESTORE);
    // Scrolling to the end after the restore uses the client size of the restored window; a layout
    // left over from the minimized state would give another end position.
    SendMessageA(top, WM_KEYDOWN, VK_END, 0);
    YxTestPump();
    const SIZE cs = ClientSize(top);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 200 - cs.cy);
    // the restored layout paints the picture where the scroll bars say
    const Image full = Pattern(300, 200);
    std::vector<uint8_t> want;
    // The expected view is the last cs.cy rows from column 0, as only the vertical position was
    // moved.
    for (int y = 200 - cs.cy; y < 200; ++y)
        for (int x = 0; x < cs.cx; ++x)
            for (int k = 0; k < 3; ++k) want.push_back(uint8_t(full.samples[(size_t(y) * 300 + x) * 3 + k]));
    EXPECT_EQ(Read(top, 0, 0, cs.cx, cs.cy), want);
    DestroyWindow(top);
}

} // namespace

namespace {
// Gray ramps deeper than eight bits, as netpbm writes them, stay gray in the
// window's bitmap with every level they hold (read as colour they would come
// out as 5-5-5 pixels with 32 levels).
TEST_F(BitmapWnd, DeepGrayPicturesKeepEveryLevel) {
    // 12-bit and 16-bit gray. Both ranges are wider than the 1024 columns, so the ramp can climb
    // by about 4 or 64 levels a column and no two columns need share one.
    for (const int maxval : {4095, 65535}) {
        SCOPED_TRACE(maxval);
        const std::string pgm = dir.File("ramp.pgm");
        ASSERT_TRUE(pnm_oracle::Run("pgmramp -lr -maxval " + std::to_string(maxval) + " 1024 3 > '" + pgm + "'"));
        HWND c = Child(0, 200, 100);
        ASSERT_EQ(Load(c, pgm), 1);
        auto *b = reinterpret_cast<struct_YORL_Bitmap *>(SendMessageA(c, BWM_GETBITMAP, 0, 0));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->nOrder, ORDER_GRAY);
        ASSERT_GT(b->nBitsPerPixel, 8);
        ASSERT_EQ(b->nWidth, 1024);
        // The row is taken from the bitmap itself, not with Read, because the window's pixels have
        // only eight bits a channel and could not tell 1024 levels apart.
        std::vector<uint8_t> row(b->nBytesPerLine);
        ASSERT_EQ(Y_GetBitmapRow(b, row.data(), 0, static_cast<uint32_t>(row.size())), static_cast<int>(row.size()));
        std::vector<uint16_t> levels;
        // Two bytes a pixel, low byte first: 0x34, 0x12 is level 0x1234.
        for (int x = 0; x < 1024; ++x) levels.push_back(static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
        // the ramp rises across the row, one new level per column
        EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
        // std::unique removes only equal neighbours, so the count of distinct levels is right only
        // because the order was checked first. It also shuffles the vector, so this has to stay
        // the last use.
        EXPECT_EQ(std::unique(levels.begin(), levels.end()) - levels.begin(), 1024);
        DestroyWindow(c);
    }
}
} // namespace
