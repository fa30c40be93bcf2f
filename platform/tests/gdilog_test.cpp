// The GDI log's copies and clip selections, copies of a DC onto itself,
// ScrollDC, the stepping test clock and the system version.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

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

// Shapes: their rectangles, corner ellipse, radial points, and a polygon's
// vertices with the fill mode it was filled in; a refused polygon too.
TEST(GdiLog, RecordsShapesWithTheirPoints) {
    HDC screen = GetDC(nullptr);
    HDC a = CreateCompatibleDC(screen);
    HBITMAP ba = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oa = SelectObject(a, reinterpret_cast<HGDIOBJ>(ba));
    const POINT tri[3] = {{1, 1}, {9, 2}, {4, 8}};
    YxTestGdiLogStart();
    Rectangle(a, 1, 2, 7, 9);
    RoundRect(a, 0, 0, 10, 6, 3, 2);
    Ellipse(a, 2, 3, 4, 5);
    Pie(a, 0, 0, 9, 9, 4, 0, 0, 4);
    SetPolyFillMode(a, WINDING);
    Polygon(a, tri, 3);
    Polygon(a, tri, 1);
    YxTestGdiLogStop();
    ASSERT_EQ(YxTestGdiLogCount(), 6);
    struct Row {
        int kind, x, y, w, h, xs, ys, ws, hs, points;
        bool operator==(const Row &) const = default;
    };
    const Row want[6] = {{YX_GDILOG_RECTANGLE, 1, 2, 6, 7, 0, 0, 0, 0, 0}, {YX_GDILOG_ROUNDRECT, 0, 0, 10, 6, 0, 0, 3, 2, 0},
                         {YX_GDILOG_ELLIPSE, 2, 3, 2, 2, 0, 0, 0, 0, 0},   {YX_GDILOG_PIE, 0, 0, 9, 9, 4, 0, 0, 4, 0},
                         {YX_GDILOG_POLYGON, 0, 0, 0, 0, 0, 0, 0, 0, 3},   {YX_GDILOG_POLYGON, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        YxTestGdiLogEntry e;
        ASSERT_TRUE(YxTestGdiLogGet(i, &e));
        EXPECT_EQ((Row{e.nKind, e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc, e.wSrc, e.hSrc, e.nPoints}), want[i])
            << "entry " << i;
        EXPECT_EQ(e.hDC, a);
        EXPECT_EQ(e.nResult, i == 5 ? FALSE : TRUE) << "entry " << i;
        if (e.nKind == YX_GDILOG_POLYGON) EXPECT_EQ(e.dwRop, static_cast<DWORD>(WINDING));
    }
    POINT got[4] = {};
    EXPECT_EQ(YxTestGdiLogPoints(4, got, 2), 3); // the count, only two copied
    EXPECT_EQ(got[1].x, 9);
    EXPECT_EQ(got[2].x, 0);
    EXPECT_EQ(YxTestGdiLogPoints(4, got, 4), 3);
    EXPECT_EQ((std::array<LONG, 6>{got[0].x, got[0].y, got[1].x, got[1].y, got[2].x, got[2].y}),
              (std::array<LONG, 6>{1, 1, 9, 2, 4, 8}));
    EXPECT_EQ(YxTestGdiLogPoints(0, got, 4), 0);
    EXPECT_EQ(YxTestGdiLogPoints(99, got, 4), 0);
    SelectObject(a, oa);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ba));
    DeleteDC(a);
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

namespace {

// A 32-bit memory DC whose pixel (x, y) starts as Colour(x, y).
struct Picture {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    int w, h;
    static COLORREF Colour(int x, int y) { return RGB(x * 7 + 1, y * 11 + 3, (x ^ y) * 5); }
    Picture(int width, int height) : w(width), h(height) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, Colour(x, y));
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    // Every pixel equals want(x, y).
    void Expect(const std::function<COLORREF(int, int)> &want, const char *what) const {
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(dc, x, y) != want(x, y) && bad++ < 3) ADD_FAILURE() << what << " at " << x << "," << y;
    }
};

bool In(int x, int y, const RECT &r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

// A copy onto itself whose rectangles overlap reads every source pixel
// before it writes, whichever way it moves.
TEST(SelfCopy, OverlappingRectanglesReadTheSourceFirst) {
    for (const auto &m : std::vector<std::array<int, 2>>{{2, 1}, {-2, -1}, {3, -2}, {0, 1}}) {
        Picture p(20, 16);
        const RECT d{5, 4, 15, 12};
        BitBlt(p.dc, d.left, d.top, 10, 8, p.dc, d.left - m[0], d.top - m[1], SRCCOPY);
        p.Expect([&](int x, int y) { return In(x, y, d) ? Picture::Colour(x - m[0], y - m[1]) : Picture::Colour(x, y); },
                 "BitBlt");
    }
    // the zoom's shrink of the destination onto itself, against the same
    // shrink from an untouched copy
    Picture p(24, 20), q(24, 20), r(24, 20);
    StretchBlt(p.dc, 3, 2, 17, 14, p.dc, 0, 0, 24, 20, SRCCOPY);
    StretchBlt(q.dc, 3, 2, 17, 14, r.dc, 0, 0, 24, 20, SRCCOPY);
    q.Expect([&](int x, int y) { return GetPixel(p.dc, x, y); }, "StretchBlt");
}

// Copies made together: the pixels and the log entries of the same copies
// made one BitBlt at a time, onto another DC, onto itself (a later copy
// reading what an earlier one wrote) and with pattern operations under a
// solid and a patterned brush; runs of strips edge to edge (side by side,
// stacked, over the edge, with a change of source offset inside); bad
// handles fail as BitBlt fails.
TEST(CopyList, ManyCopiesAtOnceAreTheCopiesOneByOne) {
    const std::vector<YxBltCopy> copies = {
        {0, 0, 4, 3, 2, 2},   {3, 1, 5, 5, 0, 0},   {-2, 6, 6, 4, 9, 1},  {10, 8, 0, 3, 1, 1},  {12, 9, 9, 9, 3, 4},
        {1, 1, 3, 3, 0, 0},   {0, 10, 1, 6, 3, 0},  {1, 10, 1, 6, 4, 0},  {2, 10, 2, 6, 5, 0},  {4, 10, 1, 6, 6, 1},
        {14, 0, 5, 2, 0, 0},  {14, 2, 5, 2, 0, 2},  {14, 4, 5, 3, 0, 4},  {18, 12, 1, 4, 1, 1}, {19, 12, 1, 4, 2, 1},
        {20, 12, 1, 4, 3, 1}, {5, 3, 2, 2, 7, 7},   {7, 3, 2, 2, 9, 7},   {7, 5, 2, 2, 9, 9}};
    auto entries = [] {
        std::vector<std::array<int, 9>> v;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e;
            YxTestGdiLogGet(i, &e);
            v.push_back({e.nKind, e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc, static_cast<int>(e.dwRop), e.nResult});
        }
        return v;
    };
    // rows of one-bit bitmaps are padded to 16 bits
    const BYTE dots[16] = {0x55, 0, 0xAA, 0, 0x11, 0, 0x88, 0, 0xF0, 0, 0x0F, 0, 0x3C, 0, 0xC3, 0};
    HBITMAP tile = CreateBitmap(8, 8, 1, 1, dots);
    for (HBRUSH brush : {CreateSolidBrush(RGB(40, 90, 200)), CreatePatternBrush(tile)}) {
    for (const DWORD rop : {SRCCOPY, SRCINVERT, 0x00CA0749u, 0x00B8074Au})
        for (const bool self : {false, true}) {
            Picture one(20, 16), each(20, 16), from(20, 16);
            PatBlt(from.dc, 0, 0, 20, 16, DSTINVERT);
            for (HDC dc : {one.dc, each.dc}) SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
            HDC s1 = self ? one.dc : from.dc, s2 = self ? each.dc : from.dc;
            YxTestGdiLogStart();
            EXPECT_TRUE(YxBitBltMany(one.dc, s1, copies.data(), static_cast<int>(copies.size()), rop));
            YxTestGdiLogStop();
            const auto many = entries();
            YxTestGdiLogStart();
            for (const YxBltCopy &c : copies) BitBlt(each.dc, c.xDest, c.yDest, c.nWidth, c.nHeight, s2, c.xSrc, c.ySrc, rop);
            YxTestGdiLogStop();
            EXPECT_EQ(many, entries()) << rop << " " << self;
            each.Expect([&](int x, int y) { return GetPixel(one.dc, x, y); }, self ? "onto itself" : "onto another");
            for (HDC dc : {one.dc, each.dc}) SelectObject(dc, GetStockObject(WHITE_BRUSH));
        }
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(tile));
    Picture p(4, 4);
    EXPECT_FALSE(YxBitBltMany(p.dc, nullptr, copies.data(), 2, SRCCOPY));
    EXPECT_TRUE(YxBitBltMany(p.dc, nullptr, nullptr, 0, SRCCOPY));
    EXPECT_FALSE(YxBitBltMany(p.dc, p.dc, nullptr, 1, SRCCOPY));
}

TEST(ScrollDc, MovesThePixelsInsideTheClipAndIsLogged) {
    Picture p(20, 16);
    const RECT scroll{2, 2, 12, 10}, clip{0, 0, 10, 16};
    YxTestGdiLogStart();
    EXPECT_TRUE(ScrollDC(p.dc, 2, 1, &scroll, &clip, nullptr, nullptr));
    YxTestGdiLogStop();
    // the moved rectangle within the clip shows what lay 2 left and 1 up
    const RECT moved{4, 3, 10, 11};
    p.Expect([&](int x, int y) { return In(x, y, moved) ? Picture::Colour(x - 2, y - 1) : Picture::Colour(x, y); },
             "ScrollDC");
    ASSERT_EQ(YxTestGdiLogCount(), 1);
    YxTestGdiLogEntry e;
    YxTestGdiLogGet(0, &e);
    EXPECT_EQ(e.nKind, YX_GDILOG_SCROLLDC);
    EXPECT_EQ((std::array<int, 6>{e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc}),
              (std::array<int, 6>{2, 2, 10, 8, 2, 1}));
    // no clip: the DC's clip box; pixels moved off the picture are lost
    Picture q(8, 6);
    EXPECT_TRUE(ScrollDC(q.dc, -3, 0, nullptr, nullptr, nullptr, nullptr));
    q.Expect([](int x, int y) { return x < 5 ? Picture::Colour(x + 3, y) : Picture::Colour(x, y); }, "whole DC");
    // an update region or rectangle is not worked out, so it is refused
    RECT update;
    EXPECT_FALSE(ScrollDC(q.dc, 1, 1, nullptr, nullptr, nullptr, &update));
    EXPECT_FALSE(ScrollDC(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

TEST(GdiObjects, UnrealizeObjectTakesBrushesAndPalettes) {
    HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE pal = CreatePalette(&lp);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    EXPECT_TRUE(UnrealizeObject(reinterpret_cast<HGDIOBJ>(br)));
    EXPECT_TRUE(UnrealizeObject(reinterpret_cast<HGDIOBJ>(pal)));
    EXPECT_FALSE(UnrealizeObject(reinterpret_cast<HGDIOBJ>(rgn)));
    EXPECT_FALSE(UnrealizeObject(nullptr));
    DeleteObject(reinterpret_cast<HGDIOBJ>(br));
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    EXPECT_EQ(lstrlenA("effects"), 7);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

// A palette index as the background colour names the entry of the DC's
// palette: the colour to monochrome copy whitens exactly that colour.
TEST(GdiObjects, PaletteIndexBackgroundMakesTheMask) {
    Picture p(6, 4);
    LOGPALETTE lp{0x300, 1, {{0, 0, 0, 0}}};
    const COLORREF key = Picture::Colour(2, 1);
    lp.palPalEntry[0] = PALETTEENTRY{GetRValue(key), GetGValue(key), GetBValue(key), 0};
    HPALETTE pal = CreatePalette(&lp);
    HPALETTE old = SelectPalette(p.dc, pal, TRUE);
    SetBkColor(p.dc, 0x01000000u);
    HDC mdc = CreateCompatibleDC(p.dc);
    HBITMAP mbm = CreateBitmap(6, 4, 1, 1, nullptr);
    HGDIOBJ mold = SelectObject(mdc, reinterpret_cast<HGDIOBJ>(mbm));
    BitBlt(mdc, 0, 0, 6, 4, p.dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(GetPixel(mdc, x, y), Picture::Colour(x, y) == key ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
    SelectObject(mdc, mold);
    DeleteObject(reinterpret_cast<HGDIOBJ>(mbm));
    DeleteDC(mdc);
    SelectPalette(p.dc, old, FALSE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
}
