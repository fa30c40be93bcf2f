// The GDI log's copies and clip selections, the stepping test clock and the
// system version.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <array>

TEST(GdiLog, RecordsCopiesAndClips) {
    HDC screen = GetDC(nullptr);
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    HBITMAP ba = CreateCompatibleBitmap(screen, 16, 16), bb = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oa = SelectObject(a, reinterpret_cast<HGDIOBJ>(ba)), ob = SelectObject(b, reinterpret_cast<HGDIOBJ>(bb));
    HRGN rgn = CreateRectRgn(1, 2, 5, 9);
    YxTestGdiLogStart();
    BitBlt(a, 1, 2, 3, 4, b, 5, 6, SRCCOPY);
    StretchBlt(a, 0, 0, 8, 8, a, 2, 2, 4, 4, SRCINVERT);
    PatBlt(b, 3, 3, 0, 2, PATCOPY);
    SelectClipRgn(a, rgn);
    SelectClipRgn(a, nullptr);
    YxTestGdiLogStop();
    BitBlt(a, 0, 0, 1, 1, b, 0, 0, SRCCOPY);  // not recorded
    ASSERT_EQ(YxTestGdiLogCount(), 5);
    YxTestGdiLogEntry e;
    YxTestGdiLogGet(0, &e);
    EXPECT_EQ(e.nKind, YX_GDILOG_BITBLT);
    EXPECT_EQ(e.hDC, a);
    EXPECT_EQ(e.hSrcDC, b);
    EXPECT_EQ((std::array<int, 6>{e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc}), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(e.dwRop, SRCCOPY);
    YxTestGdiLogGet(1, &e);
    EXPECT_EQ(e.nKind, YX_GDILOG_STRETCHBLT);
    EXPECT_EQ((std::array<int, 4>{e.wDest, e.hDest, e.wSrc, e.hSrc}), (std::array<int, 4>{8, 8, 4, 4}));
    EXPECT_EQ(e.dwRop, SRCINVERT);
    YxTestGdiLogGet(2, &e);
    EXPECT_EQ(e.nKind, YX_GDILOG_PATBLT);
    EXPECT_EQ(e.hDC, b);
    EXPECT_EQ(e.wDest, 0);  // empty copies too
    YxTestGdiLogGet(3, &e);
    EXPECT_EQ(e.nKind, YX_GDILOG_SELECTCLIPRGN);
    EXPECT_EQ((std::array<int, 4>{e.xDest, e.yDest, e.wDest, e.hDest}), (std::array<int, 4>{1, 2, 4, 7}));
    EXPECT_EQ(e.nResult, SIMPLEREGION);
    YxTestGdiLogGet(4, &e);
    EXPECT_EQ(e.wDest, 0);
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ba));
    DeleteObject(reinterpret_cast<HGDIOBJ>(bb));
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Clock, StepsAtEveryReadWhenAsked) {
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(GetTickCount(), t0);
    YxTestSetClockStep(3);
    EXPECT_EQ(GetTickCount(), t0 + 3);
    EXPECT_EQ(GetTickCount(), t0 + 6);
    YxTestSetClockStep(0);
    EXPECT_EQ(GetTickCount(), t0 + 6);
    EXPECT_EQ(GetVersion() & 0x80000000u, 0u);  // the NT family
}
