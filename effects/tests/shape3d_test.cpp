// Three-dimensional shapes: the layers' masks, places and primitives
// through the GDI log, the pixels of bands, shadow, border and fill, the
// backgrounds through the fill's gaps (opaque, translucent, tiled), the
// target read once and written once, refused arguments, and the DC and the
// live GDI objects left as they were.
#include "efx_fixture.h"

#include <functional>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace shape3d_test {

namespace {

constexpr COLORREF kBack = RGB(250, 200, 10), kFore = RGB(20, 40, 220), kBorder = RGB(200, 0, 0),
                   kInHi = RGB(255, 255, 180), kInSh = RGB(60, 60, 0), kOutHi = RGB(230, 230, 255),
                   kOutSh = RGB(0, 0, 90), kShadow = RGB(70, 70, 70);

struct Args {
    uint32_t shape = 2000;
    RECT r{0, 0, 100, 60};
    uint32_t backStyle = 1;
    uint32_t fill = 0;
    uint32_t borderStyle = 1, borderWidth = 3;
    uint32_t innerStyle = 0, innerWidth = 0;
    uint32_t outerStyle = 0, outerWidth = 0;
    int sx = 0, sy = 0;
    HDC image = nullptr;
    RECT imageRect{};
    HRGN rgn = nullptr;
    int Run(HDC dc) const {
        return Y_EfxDraw3dShape(dc, shape, &r, kBack, image, &imageRect, backStyle, kFore, fill, kBorder, borderStyle,
                                borderWidth, kInHi, kInSh, innerStyle, innerWidth, kOutHi, kOutSh, outerStyle,
                                outerWidth, sx, sy, kShadow, rgn);
    }
};

// The worked example: a rectangle with a solid border of 3, a raised
// outer band of 4, a raised inner band of 3 and a shadow at (5, 6).
Args Example() {
    Args a;
    a.innerStyle = 2, a.innerWidth = 3, a.outerStyle = 2, a.outerWidth = 4, a.sx = 5, a.sy = 6;
    return a;
}

struct Logged {
    std::vector<YxTestGdiLogEntry> entries;
    std::vector<std::vector<POINT>> points;
    HDC work = nullptr; // the DC copied to the target at the end
};

Logged Log(HDC target, const std::function<void()> &run) {
    YxTestGdiLogStart();
    run();
    YxTestGdiLogStop();
    Logged l;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        std::vector<POINT> p(static_cast<size_t>(e.nPoints));
        if (e.nPoints) YxTestGdiLogPoints(i, p.data(), e.nPoints);
        l.entries.push_back(e);
        l.points.push_back(std::move(p));
        if (e.nKind == YX_GDILOG_BITBLT && e.hDC == target) l.work = e.hSrcDC;
    }
    return l;
}

using Box = std::array<int, 4>; // x, y, w, h

// The copies through masks (ROP 0xB8074A) onto the work DC.
std::vector<Box> MaskCopies(const Logged &l) {
    std::vector<Box> v;
    for (const auto &e : l.entries)
        if (e.nKind == YX_GDILOG_BITBLT && e.hDC == l.work && e.dwRop == 0x00B8074A)
            v.push_back({e.xDest, e.yDest, e.wDest, e.hDest});
    return v;
}

// Rectangles (left, top, right, bottom) drawn on the work DC.
std::vector<Box> Rectangles(const Logged &l) {
    std::vector<Box> v;
    for (const auto &e : l.entries)
        if (e.nKind == YX_GDILOG_RECTANGLE && e.hDC == l.work)
            v.push_back({e.xDest, e.yDest, e.xDest + e.wDest, e.yDest + e.hDest});
    return v;
}

// Bounding boxes (left, top, right, bottom) of the polygons drawn on the
// work DC with `n` vertices.
std::vector<Box> PolygonBoxes(const Logged &l, int n) {
    std::vector<Box> v;
    for (size_t i = 0; i < l.entries.size(); ++i) {
        const auto &e = l.entries[i];
        if (e.nKind != YX_GDILOG_POLYGON || e.hDC != l.work || e.nPoints != n) continue;
        Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const POINT &p : l.points[i])
            b = {std::min<int>(b[0], p.x), std::min<int>(b[1], p.y), std::max<int>(b[2], p.x), std::max<int>(b[3], p.y)};
        v.push_back(b);
    }
    return v;
}

// Level 0 of 2 of the ordered dither: the pixels the translucent
// backgrounds take, at (x, y) of the work area.
bool DitherPixel(int x, int y) {
    static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                     {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                     {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                     {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    return kBayer[y & 7][x & 7] < 32;
}

// The background mode (set and put back: there is no query of its own).
int BkMode(HDC dc) {
    const int m = SetBkMode(dc, OPAQUE);
    SetBkMode(dc, m);
    return m;
}

COLORREF PixelOf(const std::vector<uint8_t> &rgb, int w, int x, int y) {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return RGB(p[0], p[1], p[2]);
}

} // namespace

// The worked example through the log: the shadow through a 95 x 54 mask at
// (5, 6), the outer band's two copies of an 87 x 46 mask at (0, 0) and
// (8, 8), its seams, the rectangle itself, the inner band's copies of an
// 81 x 40 mask and the refilled interior; then its pixels.
TEST(Shape3d, WorkedRectangleLayersAndPixels) {
    Surface s(110, 70);
    s.Fill(7);
    const auto before = s.Read();
    const Args a = Example();
    int rc = 0;
    const Logged l = Log(s.dc, [&] { rc = a.Run(s.dc); });
    ASSERT_EQ(rc, 1);
    ASSERT_NE(l.work, nullptr);
    EXPECT_EQ(MaskCopies(l), (std::vector<Box>{{5, 6, 95, 54}, {0, 0, 87, 46}, {8, 8, 87, 46}, {4, 4, 81, 40},
                                               {10, 10, 81, 40}}));
    EXPECT_EQ(Rectangles(l), (std::vector<Box>{{4, 4, 91, 50}, {10, 10, 86, 45}}));
    // seams: the outer band's at the corners of (0, 0, 87, 46), the inner
    // band's at those of (7, 7, 82, 41)
    EXPECT_EQ(PolygonBoxes(l, 4), (std::vector<Box>{{87, 0, 95, 4}, {91, 0, 95, 8}, {0, 46, 4, 54}, {0, 50, 8, 54},
                                                    {82, 7, 88, 10}, {85, 7, 88, 13}, {7, 41, 10, 47}, {7, 44, 13, 47}}));
    const auto px = s.Read();
    const struct {
        int x, y;
        COLORREF want;
        const char *what;
    } at[] = {
        {1, 1, kOutHi, "outer band, up-left copy"},     {93, 30, kOutSh, "outer band, down-right copy"},
        {45, 52, kOutSh, "outer band's bottom"},        {97, 58, kShadow, "shadow"},
        {5, 20, kBorder, "border"},                     {89, 30, kBorder, "border"},
        {8, 20, kInHi, "inner band, up-left copy"},     {86, 30, kInSh, "inner band, down-right copy"},
        {50, 30, kFore, "interior"},                    {12, 12, kFore, "refilled interior"},
        {93, 6, kOutSh, "outer seam's second colour"},  {88, 1, kOutHi, "outer seam's first colour"},
    };
    for (const auto &p : at) EXPECT_EQ(s.At(p.x, p.y), p.want) << p.what << " at " << p.x << ", " << p.y;
    // outside the shape and its shadow the target is as it was
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 110; ++x) {
            const bool touched = x < 100 && y < 60 && (x < 95 || y >= 6) && (y < 54 || x >= 5);
            if (!touched) ASSERT_EQ(PixelOf(px, 110, x, y), PixelOf(before, 110, x, y)) << x << ", " << y;
        }
    EXPECT_EQ(PixelOf(px, 110, 98, 2), PixelOf(before, 110, 98, 2)); // right of the shape, above its shadow
    EXPECT_EQ(PixelOf(px, 110, 2, 57), PixelOf(before, 110, 2, 57)); // below it, left of the shadow
}

// The same with the equilateral triangle: no inner band, everything in the
// rectangle shrunk by half the border, the shadow through the band mask.
TEST(Shape3d, WorkedTriangleHasNoInnerBand) {
    Surface s(110, 70);
    Args a = Example();
    a.shape = 5002;
    const Logged l = Log(s.dc, [&] { EXPECT_EQ(a.Run(s.dc), 1); });
    EXPECT_EQ(MaskCopies(l), (std::vector<Box>{{13, 14, 87, 46}, {0, 0, 87, 46}, {8, 8, 87, 46}}));
    EXPECT_TRUE(PolygonBoxes(l, 4).empty()); // no seams
    // the triangle of (5, 5, 90, 49): its box is 50 x 44 at (22, 5)
    std::vector<std::vector<POINT>> tris;
    for (size_t i = 0; i < l.entries.size(); ++i)
        if (l.entries[i].nKind == YX_GDILOG_POLYGON && l.entries[i].hDC == l.work) tris.push_back(l.points[i]);
    ASSERT_EQ(tris.size(), 1u);
    ASSERT_EQ(tris[0].size(), 3u);
    const std::array<LONG, 6> got{tris[0][0].x, tris[0][0].y, tris[0][1].x, tris[0][1].y, tris[0][2].x, tris[0][2].y};
    EXPECT_EQ(got, (std::array<LONG, 6>{47, 5, 71, 48, 22, 48}));
}

// An inner band needs a border; without the border style the shape has one
// rectangle and no inner mask; inset bands swap their colours.
TEST(Shape3d, InnerBandNeedsABorderInsetSwapsColours) {
    Surface s(110, 70);
    Args a = Example();
    a.borderStyle = 0;
    Logged l = Log(s.dc, [&] { EXPECT_EQ(a.Run(s.dc), 1); });
    EXPECT_EQ(MaskCopies(l), (std::vector<Box>{{5, 6, 95, 54}, {0, 0, 87, 46}, {8, 8, 87, 46}}));
    EXPECT_EQ(Rectangles(l).size(), 1u);
    // without a border the outer seams grow by one and sit a pixel further in
    EXPECT_EQ(PolygonBoxes(l, 4), (std::vector<Box>{{85, -1, 95, 4}, {90, -1, 95, 9}, {0, 44, 5, 54}, {0, 49, 10, 54}}));
    a = Example();
    a.innerStyle = 1, a.outerStyle = 1;
    PatBlt(s.dc, 0, 0, 110, 70, WHITENESS);
    ASSERT_EQ(a.Run(s.dc), 1);
    EXPECT_EQ(s.At(1, 1), kOutSh);
    EXPECT_EQ(s.At(93, 30), kOutHi);
    EXPECT_EQ(s.At(8, 20), kInSh);
    EXPECT_EQ(s.At(86, 30), kInHi);
}

// Negative shadow offsets put the shadow up and left and the shape right
// and down inside its rectangle.
TEST(Shape3d, NegativeShadowGoesUpAndLeft) {
    Surface s(110, 70);
    PatBlt(s.dc, 0, 0, 110, 70, WHITENESS);
    Args a;
    a.sx = -5, a.sy = -6;
    ASSERT_EQ(a.Run(s.dc), 1);
    EXPECT_EQ(s.At(1, 1), kShadow);
    EXPECT_EQ(s.At(6, 7), kBorder);        // the rectangle's top-left
    EXPECT_EQ(s.At(98, 58), kBorder);      // its bottom-right
    EXPECT_EQ(s.At(50, 30), kFore);
    EXPECT_EQ(s.At(97, 2), RGB(255, 255, 255)); // right of the shadow, above the shape
}

// The hollow fill over the opaque back style leaves the interior as it was;
// a hatch over it paints its gaps in the back colour.
TEST(Shape3d, HollowOverOpaqueLeavesTheInteriorHatchGapsInTheBackColour) {
    Surface s(110, 70);
    s.Fill(3);
    const auto before = s.Read();
    Args a;
    a.r = RECT{5, 4, 105, 64};
    a.fill = 1;
    ASSERT_EQ(a.Run(s.dc), 1);
    const auto px = s.Read();
    for (int y = 4 + 3; y < 64 - 3; ++y)
        for (int x = 5 + 3; x < 105 - 3; ++x)
            ASSERT_EQ(PixelOf(px, 110, x, y), PixelOf(before, 110, x, y)) << x << ", " << y;
    EXPECT_EQ(s.At(5, 30), kBorder);
    a.fill = 6; // the cross hatch
    ASSERT_EQ(a.Run(s.dc), 1);
    int fore = 0, back = 0;
    for (int y = 4 + 3; y < 64 - 3; ++y)
        for (int x = 5 + 3; x < 105 - 3; ++x) {
            const COLORREF c = s.At(x, y);
            ASSERT_TRUE(c == kFore || c == kBack) << x << ", " << y;
            fore += c == kFore, back += c == kBack;
            // the hatch repeats every 8 pixels of the work area
            if (x + 8 < 105 - 3) ASSERT_EQ(c, s.At(x + 8, y)) << x << ", " << y;
        }
    EXPECT_GT(fore, 500);
    EXPECT_GT(back, 3000);
}

// The diagonal fills: 4 falls to the right (HS_FDIAGONAL), 5 rises to it
// (HS_BDIAGONAL), the other way round from the pattern fill's codes.
TEST(Shape3d, DiagonalFillsFallAndRise) {
    Surface s(110, 70);
    for (uint32_t fill : {4u, 5u}) {
        PatBlt(s.dc, 0, 0, 110, 70, WHITENESS);
        Args a;
        a.fill = fill;
        ASSERT_EQ(a.Run(s.dc), 1);
        int falling = 0, rising = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 90; ++x) {
                if (s.At(x, y) != kFore) continue;
                falling += s.At(x + 1, y + 1) == kFore;
                rising += s.At(x + 1, y - 1) == kFore;
            }
        EXPECT_GT(fill == 4 ? falling : rising, 300) << fill;
        EXPECT_EQ(fill == 4 ? rising : falling, 0) << fill;
    }
}

// Transparent and translucent backgrounds: the gaps of a hatch show the
// target, and with the translucent style the back colour exactly on the
// pixels of dither level 0 of 2 (counted from the work area's origin).
TEST(Shape3d, GapsShowTheTargetOrTheTranslucentBackColour) {
    Surface s(120, 80);
    for (uint32_t style : {0u, 2u}) {
        s.Fill(11);
        const auto before = s.Read();
        Args a;
        a.r = RECT{13, 7, 113, 67};
        a.backStyle = style, a.fill = 7, a.borderStyle = 0, a.borderWidth = 0;
        ASSERT_EQ(a.Run(s.dc), 1);
        const auto px = s.Read();
        int fore = 0, back = 0, old = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                const COLORREF c = PixelOf(px, 120, x, y), was = PixelOf(before, 120, x, y);
                // a rectangle without a pen leaves its last column and row
                const bool in = x >= 13 && x < 112 && y >= 7 && y < 66;
                if (!in) {
                    ASSERT_EQ(c, was) << x << ", " << y;
                    continue;
                }
                if (c == kFore) {
                    ++fore;
                    continue;
                }
                const COLORREF gap = style == 2 && DitherPixel(x - 13, y - 7) ? kBack : was;
                ASSERT_EQ(c, gap) << "style " << style << " at " << x << ", " << y;
                back += c == kBack && gap == kBack, old += c == was;
            }
        EXPECT_GT(fore, 1000);
        EXPECT_GT(old, 1500);
        if (style == 2) EXPECT_GT(back, 1500);
    }
}

// Tiled images start on the grid moved by the negative shadow, the outer
// band, the border and the inner band, and repeat right and down; the
// translucent tiling shows them on the dither pixels only.
TEST(Shape3d, TilesStartOnTheGrid) {
    Surface image(20, 12), s(130, 90);
    image.Fill(5);
    const auto tile = image.Read();
    const RECT ir{3, 2, 10, 7}; // a 7 x 5 tile
    struct Case {
        uint32_t backStyle, outer, border;
        int sx, sy;
    };
    for (const Case &c : {Case{3, 0, 0, -3, -2}, Case{3, 4, 2, -3, -2}, Case{4, 0, 0, 2, 3}, Case{3, 0, 0, 0, 0}}) {
        s.Fill(9);
        const auto before = s.Read();
        Args a;
        a.r = RECT{6, 4, 126, 84};
        a.backStyle = c.backStyle, a.fill = 1, a.borderStyle = 0, a.borderWidth = c.border;
        a.outerStyle = c.outer ? 2 : 0, a.outerWidth = c.outer;
        a.sx = c.sx, a.sy = c.sy;
        a.image = image.dc, a.imageRect = ir;
        ASSERT_EQ(a.Run(s.dc), 1);
        const auto px = s.Read();
        const int ox = std::max(0, -c.sx) + static_cast<int>(c.outer + c.border),
                  oy = std::max(0, -c.sy) + static_cast<int>(c.outer + c.border);
        // the interior: the shape's rectangle less shadow and band, without
        // the last column and row (no pen)
        const int x1 = 120 - std::max(0, c.sx) - static_cast<int>(c.outer) - 1,
                  y1 = 80 - std::max(0, c.sy) - static_cast<int>(c.outer) - 1;
        int checked = 0;
        for (int y = oy; y < y1; ++y)
            for (int x = ox; x < x1; ++x) {
                const COLORREF t = PixelOf(tile, 20, ir.left + (x - ox) % 7, ir.top + (y - oy) % 5);
                const COLORREF want = c.backStyle == 4 && !DitherPixel(x, y) ? PixelOf(before, 130, x + 6, y + 4) : t;
                ASSERT_EQ(PixelOf(px, 130, x + 6, y + 4), want)
                    << "back style " << c.backStyle << " outer " << c.outer << " at " << x << ", " << y;
                ++checked;
            }
        EXPECT_GT(checked, 6000);
    }
}

// All layers happen off-screen: the target gets one copy out and one copy
// back, and no drawing call of its own.
TEST(Shape3d, TargetReadOnceAndWrittenOnce) {
    Surface image(16, 16), s(110, 70);
    HRGN rgn = CreateEllipticRgn(0, 0, 100, 60);
    for (uint32_t shape : {2000u, 6002u, 6005u, 9003u}) {
        for (uint32_t back : {0u, 1u, 2u, 3u, 4u}) {
            Args a = Example();
            a.shape = shape, a.backStyle = back, a.fill = 4, a.image = image.dc, a.imageRect = RECT{0, 0, 16, 16};
            a.rgn = rgn;
            const Logged l = Log(s.dc, [&] { EXPECT_EQ(a.Run(s.dc), 1); });
            int reads = 0, writes = 0, other = 0;
            for (const auto &e : l.entries) {
                if (e.nKind == YX_GDILOG_SELECTPALETTE) continue; // the palette peek
                if (e.nKind == YX_GDILOG_BITBLT && e.hSrcDC == s.dc && e.hDC != s.dc) ++reads;
                else if (e.nKind == YX_GDILOG_BITBLT && e.hDC == s.dc) ++writes;
                else if (e.hDC == s.dc || e.hSrcDC == s.dc) ++other;
            }
            EXPECT_EQ(reads, 1) << shape << " back " << back;
            EXPECT_EQ(writes, 1) << shape << " back " << back;
            EXPECT_EQ(other, 0) << shape << " back " << back;
        }
    }
    DeleteObject(rgn);
}

// The work area is composed under the target's palette.
TEST(Shape3d, WorkAreaTakesTheTargetsPalette) {
    Surface s(110, 70);
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE *>(&lp));
    HPALETTE old = SelectPalette(s.dc, pal, FALSE);
    const Args a = Example();
    const Logged l = Log(s.dc, [&] { EXPECT_EQ(a.Run(s.dc), 1); });
    int selected = 0;
    for (const auto &e : l.entries)
        if (e.nKind == YX_GDILOG_SELECTPALETTE && e.hDC == l.work && e.hPalette == pal && !e.bForceBackground) ++selected;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(reinterpret_cast<HPALETTE>(GetCurrentObject(s.dc, OBJ_PAL)), pal);
    SelectPalette(s.dc, old, FALSE);
    DeleteObject(pal);
}

// Refused arguments answer -13 and draw nothing; every call leaves the DC's
// objects, colours and modes as they were and no GDI object behind.
TEST(Shape3d, RefusalsStateAndObjects) {
    Surface image(16, 16), s(110, 70);
    s.Fill(2);
    const auto before = s.Read();
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_DOT, 1, RGB(4, 5, 6));
    HBRUSH oldBrush = SelectObject(s.dc, brush);
    HPEN oldPen = SelectObject(s.dc, pen);
    SetBkMode(s.dc, OPAQUE);
    SetBkColor(s.dc, RGB(7, 8, 9));
    SetTextColor(s.dc, RGB(10, 11, 12));
    SetPolyFillMode(s.dc, ALTERNATE);
    SetROP2(s.dc, R2_COPYPEN);
    auto state = [&] {
        return std::array<uintptr_t, 10>{reinterpret_cast<uintptr_t>(GetCurrentObject(s.dc, OBJ_BRUSH)),
                                        reinterpret_cast<uintptr_t>(GetCurrentObject(s.dc, OBJ_PEN)),
                                        reinterpret_cast<uintptr_t>(GetCurrentObject(s.dc, OBJ_FONT)),
                                        reinterpret_cast<uintptr_t>(GetCurrentObject(s.dc, OBJ_BITMAP)),
                                        GetBkColor(s.dc), GetTextColor(s.dc),
                                        static_cast<uintptr_t>(GetPolyFillMode(s.dc)),
                                        static_cast<uintptr_t>(GetROP2(s.dc)),
                                        static_cast<uintptr_t>(BkMode(s.dc)),
                                        static_cast<uintptr_t>(GetTextAlign(s.dc))};
    };
    const auto st0 = state();
    YxLiveCounts c0{}, c1{};
    YxTestLiveCounts(&c0);
    std::vector<Args> bad(10, Example());
    bad[0].backStyle = 3, bad[0].image = image.dc, bad[0].imageRect = RECT{0, 0, 0, 0};
    bad[1].backStyle = 4, bad[1].image = image.dc, bad[1].imageRect = RECT{5, 5, 2, 9};
    bad[2].backStyle = 3, bad[2].image = nullptr, bad[2].imageRect = RECT{0, 0, 8, 8};
    bad[3].backStyle = 5;
    bad[4].fill = 8;
    bad[5].borderStyle = 6;
    bad[6].innerStyle = 3;
    bad[7].outerStyle = 3;
    bad[8].backStyle = 4, bad[8].image = image.dc, bad[8].imageRect = RECT{0, 0, 16, 0};
    bad[9].backStyle = 0xFFFFFFFF;
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(bad[i].Run(s.dc), -13) << i;
    const Args ok = Example();
    EXPECT_EQ(Y_EfxDraw3dShape(nullptr, 2000, &ok.r, 0, nullptr, nullptr, 1, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, nullptr),
              -13);
    EXPECT_EQ(Y_EfxDraw3dShape(s.dc, 2000, nullptr, 0, nullptr, nullptr, 1, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, nullptr),
              -13);
    EXPECT_EQ(s.Read(), before);
    YxTestLiveCounts(&c1);
    EXPECT_EQ(c1.nGdiObjects, c0.nGdiObjects);
    EXPECT_EQ(state(), st0);

    // every shape with every back, fill and border style, bands, shadows
    HRGN rgn = CreateRoundRectRgn(3, 2, 90, 55, 30, 20);
    int n = 0;
    for (uint32_t shape : {1000u, 1001u, 1002u, 2000u, 2001u, 3001u, 4002u, 5003u, 5007u, 6000u, 6001u, 6002u, 6003u,
                           6004u, 6005u, 6006u, 7000u, 7005u, 8000u, 8011u, 9000u, 9001u, 9005u, 10002u, 11009u,
                           11014u}) {
        Args a = Example();
        a.shape = shape;
        a.backStyle = static_cast<uint32_t>(n % 5), a.fill = static_cast<uint32_t>(n % 8);
        a.borderStyle = static_cast<uint32_t>(n % 6), a.borderWidth = static_cast<uint32_t>(n % 4);
        a.sx = n % 3 - 1, a.sy = 1 - n % 3;
        a.image = image.dc, a.imageRect = RECT{0, 0, 16, 16}, a.rgn = rgn;
        EXPECT_EQ(a.Run(s.dc), 1) << shape;
        ++n;
    }
    // degenerate rectangles draw nothing, or something, without failing
    for (const RECT r : {RECT{0, 0, 0, 0}, RECT{10, 10, 11, 40}, RECT{50, 60, 10, 20}, RECT{0, 0, 3, 3}}) {
        Args a = Example();
        a.r = r;
        EXPECT_EQ(a.Run(s.dc), 1);
    }
    // widths and offsets at the ends of their ranges
    for (uint32_t shape : {2000u, 6005u, 9005u}) {
        Args a = Example();
        a.shape = shape, a.rgn = rgn, a.backStyle = 2, a.fill = 5;
        a.borderWidth = a.innerWidth = a.outerWidth = 0xFFFFFFFFu;
        EXPECT_EQ(a.Run(s.dc), 1) << shape;
        a = Example();
        a.shape = shape, a.rgn = rgn;
        a.sx = INT32_MIN, a.sy = INT32_MAX;
        EXPECT_EQ(a.Run(s.dc), 1) << shape;
    }
    // a rectangle no bitmap can hold: no work area, nothing drawn
    Args huge = Example();
    huge.r = RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(huge.Run(s.dc), -1);
    DeleteObject(rgn);
    YxTestLiveCounts(&c1);
    EXPECT_EQ(c1.nGdiObjects, c0.nGdiObjects);
    EXPECT_EQ(state(), st0);
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

} // namespace shape3d_test
