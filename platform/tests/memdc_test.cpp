// Memory device contexts: the default bitmap, selecting bitmaps, clipping
// through regions of x-spans, reading pixels back, and no leaks.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstring>
#include <vector>

namespace {

HBITMAP Rgb24(int w, int h) {
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

TEST(MemDc, StartsWithOneMonochromePixelAndSwapsBitmaps) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ASSERT_NE(dc, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(YxTestDcSize(dc, &w, &h));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    HBITMAP a = Rgb24(3, 2), b = Rgb24(5, 4);
    HGDIOBJ stock = SelectObject(dc, reinterpret_cast<HGDIOBJ>(a));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(b)), reinterpret_cast<HGDIOBJ>(a));
    // one bitmap, one DC
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, reinterpret_cast<HGDIOBJ>(b)), nullptr);
    EXPECT_NE(SelectObject(other, reinterpret_cast<HGDIOBJ>(a)), nullptr);
    ASSERT_TRUE(YxTestDcSize(dc, &w, &h));
    EXPECT_EQ(w, 5);
    // the stock bitmap is never deleted and may sit in many DCs
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(SelectObject(dc, stock), reinterpret_cast<HGDIOBJ>(b));
    EXPECT_EQ(SelectObject(other, stock), reinterpret_cast<HGDIOBJ>(a));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(screen)); // not a memory DC
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(a)));
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(b)));
    ReleaseDC(nullptr, screen);
}

TEST(MemDc, ClipRegionLimitsDrawingAndIsCopied) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = Rgb24(6, 4);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    HRGN r = CreateRectRgn(4, 1, 1, 3); // corners in either order
    EXPECT_EQ(SelectClipRgn(dc, r), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(r))); // the DC keeps its own copy
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) SetPixel(dc, x, y, RGB(255, 255, 255));
    SelectClipRgn(dc, nullptr);
    std::vector<BYTE> rgb(6 * 4 * 3);
    ASSERT_TRUE(YxTestReadDc(dc, 0, 0, 6, 4, rgb.data()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(rgb[(y * 6 + x) * 3], inside ? 255 : 0) << x << "," << y;
        }
    // a region beyond the bitmap is cut to it; an empty one hides everything
    HRGN big = CreateRectRgn(-5, -5, 100, 2);
    EXPECT_EQ(SelectClipRgn(dc, big), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.top, 0);
    HRGN empty = CreateRectRgn(2, 2, 2, 9);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(empty)), reinterpret_cast<HGDIOBJ>(NULLREGION));
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
    DeleteObject(reinterpret_cast<HGDIOBJ>(big));
    DeleteObject(reinterpret_cast<HGDIOBJ>(empty));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
}

TEST(MemDc, ForgedAndStaleHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = Rgb24(2, 2);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)), nullptr);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(intptr_t(12345))), nullptr);
    EXPECT_EQ(SelectClipRgn(reinterpret_cast<HDC>(intptr_t(12345)), nullptr), RGN_ERROR);
    EXPECT_EQ(SetPixel(dc, 5, 5, 0), CLR_INVALID);
    BYTE rgb[3];
    EXPECT_FALSE(YxTestReadDc(dc, 0, 0, 2, 1, rgb));
    DeleteDC(dc);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
}

TEST(MemDc, NothingLeaks) {
    DeleteDC(CreateCompatibleDC(nullptr)); // the stock bitmap exists from here on
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = Rgb24(8, 8);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    HRGN r = CreateRectRgn(0, 0, 2, 2);
    SelectClipRgn(dc, r);
    DeleteObject(reinterpret_cast<HGDIOBJ>(r));
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

} // namespace
