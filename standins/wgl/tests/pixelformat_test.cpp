// Pixel formats of device contexts and the OpenGL contexts drawing into
// them (the wgl calls over Mesa).
#include <yx/yxplatform.h>
#include <yx/yxwgl.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// A memory DC over a top-down DIB section of the depth.
struct MemSurface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    // The bitmap the DC came with; it must go back in before the DC goes, as a bitmap still
    // selected into a DC cannot be deleted.
    HGDIOBJ old = nullptr;
    // Points into the DIB section's memory, so it is valid only as long as bmp and is not freed by
    // itself.
    void *bits = nullptr;
    int w, h;
    MemSurface(int bitsPerPixel, int width = 8, int height = 6) : w(width), h(height) {
        // BITMAPINFO declares a single colour entry; this layout leaves room for the 256 that an
        // 8-bit DIB section reads behind its header.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof(BITMAPINFOHEADER);
        bi.h.biWidth = width;
        // A negative height puts the top row first in memory.
        bi.h.biHeight = -height;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(bitsPerPixel);
        bi.h.biCompression = BI_RGB;
        // A gray ramp, read only at 8 bits and below; deeper bitmaps ignore the table.
        for (int i = 0; i < 256; ++i) bi.c[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    }
    ~MemSurface() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
    // A COLORREF holds red in its low byte: 0x0000FF is red, 0x00FF00 green and 0xFF0000 blue.
    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
};

// Fields not set here stay zero, which for the pixel type means RGBA.
PIXELFORMATDESCRIPTOR Asking(DWORD flags, int bits) {
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = sizeof p;
    p.nVersion = 1;
    p.dwFlags = flags;
    p.cColorBits = static_cast<BYTE>(bits);
    p.cDepthBits = 16;
    return p;
}

} // namespace

TEST(PixelFormat, FormatsFollowTheDepth) {
    EXPECT_EQ(sizeof(PIXELFORMATDESCRIPTOR), 40u);
    struct Case {
        int bits;
        int count;
        DWORD palette;
        // Widths and positions of the channels in a pixel. At 16 bits, 5 red bits from bit 11,
        // green from bit 5 and 5 blue bits from bit 0 leave green 6. At 8 bits red is lowest: 3
        // bits at 0, green at 3, 2 blue bits at 6.
        int redBits, redShift, greenShift, blueBits, blueShift;
    };
    const Case cases[] = {{32, 2, 0, 8, 16, 8, 8, 0},
                          {24, 2, 0, 8, 16, 8, 8, 0},
                          {16, 2, 0, 5, 11, 5, 5, 0},
                          {8, 2, PFD_NEED_PALETTE, 3, 0, 3, 2, 6},
                          {4, 0, 0, 0, 0, 0, 0, 0},
                          {1, 0, 0, 0, 0, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        MemSurface s(c.bits);
        // With no descriptor to fill, the call just answers the number of formats.
        EXPECT_EQ(DescribePixelFormat(s.dc, 0, 0, nullptr), c.count);
        if (!c.count) {
            const PIXELFORMATDESCRIPTOR want = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP, c.bits);
            EXPECT_EQ(ChoosePixelFormat(s.dc, &want), 0);
            continue;
        }
        PIXELFORMATDESCRIPTOR p{};
        // The answer is the highest format index, not the one asked for, hence 2 for format 1 as
        // well.
        ASSERT_EQ(DescribePixelFormat(s.dc, 1, sizeof p, &p), 2);
        // The flags are compared as a whole, so an extra one fails too; c.palette adds its flag
        // only at 8 bits.
        EXPECT_EQ(p.dwFlags, PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | c.palette);
        EXPECT_EQ(p.cColorBits, c.bits);
        EXPECT_EQ(p.cRedBits, c.redBits);
        EXPECT_EQ(p.cRedShift, c.redShift);
        EXPECT_EQ(p.cGreenShift, c.greenShift);
        EXPECT_EQ(p.cBlueBits, c.blueBits);
        EXPECT_EQ(p.cBlueShift, c.blueShift);
        ASSERT_EQ(DescribePixelFormat(s.dc, 2, sizeof p, &p), 2);
        EXPECT_TRUE(p.dwFlags & PFD_DRAW_TO_BITMAP);
        EXPECT_FALSE(p.dwFlags & PFD_DOUBLEBUFFER);
        EXPECT_EQ(DescribePixelFormat(s.dc, 3, sizeof p, &p), 0);
        // The two requests differ only in their flags, so these alone decide between format 2
        // (bitmap) and format 1 (double-buffered window).
        const PIXELFORMATDESCRIPTOR bitmap = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP, c.bits),
                                    window = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, c.bits);
        EXPECT_EQ(ChoosePixelFormat(s.dc, &bitmap), 2);
        EXPECT_EQ(ChoosePixelFormat(s.dc, &window), 1);
    }
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(PixelFormat, AWindowKeepsItsFormatAcrossItsDCs) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "YxTestPixelFormat";
    RegisterClassA(&wc);
    HWND wnd = CreateWindowExA(0, "YxTestPixelFormat", nullptr, 0, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    HDC a = GetDC(wnd);
    EXPECT_EQ(GetPixelFormat(a), 0);
    EXPECT_EQ(WindowFromDC(a), wnd);
    EXPECT_EQ(wglCreateContext(a), nullptr); // no format yet
    const PIXELFORMATDESCRIPTOR p = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32);
    ASSERT_TRUE(SetPixelFormat(a, 1, &p));
    // The format belongs to the window: after this DC is given back, a newly fetched one must
    // still report 1.
    ReleaseDC(wnd, a);
    HDC b = GetDC(wnd);
    EXPECT_EQ(GetPixelFormat(b), 1);
    EXPECT_TRUE(SetPixelFormat(b, 1, &p));  // the same again
    EXPECT_FALSE(SetPixelFormat(b, 2, &p)); // set once
    EXPECT_FALSE(SetPixelFormat(b, 7, &p));
    ReleaseDC(wnd, b);
    DestroyWindow(wnd);
    // A class can be unregistered only once its last window is destroyed.
    UnregisterClassA("YxTestPixelFormat", nullptr);
}

TEST(OpenGLContext, DrawsIntoTheMemoryDCItIsBoundTo) {
    MemSurface s(24);
    // Filled before the context is bound, because binding copies the DC's pixels into the
    // context's buffer.
    s.Fill(0x00FF00);
    const PIXELFORMATDESCRIPTOR p = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP, 24);
    ASSERT_TRUE(SetPixelFormat(s.dc, ChoosePixelFormat(s.dc, &p), &p));
    HGLRC rc = wglCreateContext(s.dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(s.dc, rc));
    EXPECT_EQ(wglGetCurrentContext(), rc);
    EXPECT_EQ(wglGetCurrentDC(), s.dc);
    // one pixel drawn: the others keep the DC's green
    glViewport(0, 0, s.w, s.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left.
    glOrtho(0, s.w, 0, s.h, -1, 1);
    glBegin(GL_POINTS);
    glColor3ub(255, 0, 0);
    // With a height of 6 this is (2.5, 5.5), the centre of column 2 and of GL row 5, which is row
    // 0 of the DC.
    glVertex2d(2.5, s.h - 0.5); // the top row in GL's bottom-up numbering
    glEnd();
    EXPECT_FALSE(SwapBuffers(s.dc)); // single-buffered
    // Releasing a single-buffered context copies its pixels into the DC; until then GetPixel would
    // still find the green there.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(GetPixel(s.dc, 2, 0), 0x0000FFu);
    EXPECT_EQ(GetPixel(s.dc, 3, 0), 0x00FF00u);
    // Were the rows copied upside down, the red point would turn up here.
    EXPECT_EQ(GetPixel(s.dc, 2, s.h - 1), 0x00FF00u);
    // clearing takes the whole DC
    ASSERT_TRUE(wglMakeCurrent(s.dc, rc));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(wglDeleteContext(rc)); // current: released first
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Blue is here without a separate release, as deleting a current context writes its pixels
    // back first.
    EXPECT_EQ(GetPixel(s.dc, 5, 5), 0xFF0000u);
    // The handle has left the set of live contexts, so both calls refuse it without touching the
    // freed object.
    EXPECT_FALSE(wglDeleteContext(rc));
    EXPECT_FALSE(wglMakeCurrent(s.dc, rc));
}

TEST(OpenGLContext, SharedListsReachAFreshContext) {
    MemSurface one(32), two(32);
    const PIXELFORMATDESCRIPTOR p = Asking(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP, 32);
    ASSERT_TRUE(SetPixelFormat(one.dc, 2, &p));
    ASSERT_TRUE(SetPixelFormat(two.dc, 2, &p));
    HGLRC a = wglCreateContext(one.dc), b = wglCreateContext(two.dc), c = wglCreateContext(two.dc);
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(wglMakeCurrent(one.dc, a));
    // GL_COMPILE only records the commands; nothing is cleared until the list is called.
    glNewList(1, GL_COMPILE);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEndList();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // b was never current, so its Mesa context can be replaced by one sharing a's lists while the
    // handle b stays the same.
    EXPECT_TRUE(wglShareLists(a, b));
    ASSERT_TRUE(wglMakeCurrent(two.dc, b));
    EXPECT_TRUE(glIsList(1));
    glCallList(1);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    // The list recorded under a cleared the surface of b: red and green at full make yellow,
    // 0x00FFFF as a COLORREF.
    EXPECT_EQ(GetPixel(two.dc, 1, 1), 0x00FFFFu);
    EXPECT_FALSE(wglShareLists(a, b)); // used since
    EXPECT_FALSE(wglShareLists(a, a));
    // an unshared context has no such list
    ASSERT_TRUE(wglMakeCurrent(two.dc, c));
    // c was made on the same DC as b, but lists are shared by context, not by DC.
    EXPECT_FALSE(glIsList(1));
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(b));
    EXPECT_TRUE(wglDeleteContext(c));
    EXPECT_TRUE(wglDeleteContext(a));
}
