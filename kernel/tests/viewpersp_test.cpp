// View perspective: change parameters checked on real pixel grids against
// the codes' definition (flip, then clockwise turn), point and rectangle
// mapping, duplication with new dimensions, and the two small utilities.
#include <yx/yxkernel.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

const int kCodes[] = {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, RIGHT_TOP, LEFT_TOP, RIGHT_BOTTOM, LEFT_BOTTOM};

struct Grid {
    int w, h;
    std::vector<int> v; // row-major
    int At(int x, int y) const { return v[y * w + x]; }
    bool operator==(const Grid &o) const { return w == o.w && h == o.h && v == o.v; }
};

Grid Flip(const Grid &g) {
    Grid r{g.w, g.h, std::vector<int>(g.v.size())};
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            r.v[(g.h - 1 - y) * g.w + x] = g.At(x, y);
    return r;
}

// Clockwise as displayed: by 90 the pixel at (x, y) lands at (H-1-y, x).
Grid Turn(const Grid &g, int angle) {
    Grid r = g;
    for (int k = 0; k < angle / 90; ++k) {
        Grid t{r.h, r.w, std::vector<int>(r.v.size())};
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                t.v[x * t.w + (r.h - 1 - y)] = r.At(x, y);
        r = t;
    }
    return r;
}

// The displayed image of a stored grid under a code.
Grid Display(const Grid &stored, int code) {
    int flip = 0, angle = 0;
    switch (code) {
    case TOP_RIGHT: flip = 1, angle = 180; break;
    case BOTTOM_LEFT: flip = 1; break;
    case BOTTOM_RIGHT: angle = 180; break;
    case RIGHT_TOP: angle = 90; break;
    case LEFT_TOP: flip = 1, angle = 90; break;
    case RIGHT_BOTTOM: flip = 1, angle = 270; break;
    case LEFT_BOTTOM: angle = 270; break;
    default: break;
    }
    return Turn(flip ? Flip(stored) : stored, angle);
}

Grid Apply(const Grid &g, int flip, int angle) { return Turn(flip ? Flip(g) : g, angle); }

Grid Numbered(int w, int h) {
    Grid g{w, h, std::vector<int>(static_cast<size_t>(w) * h)};
    for (size_t i = 0; i < g.v.size(); ++i)
        g.v[i] = static_cast<int>(i);
    return g;
}

TEST(ViewPerspectiveParams, ListedPairs) {
    struct Case {
        int from, to, flip, angle;
    };
    const Case cases[] = {
        {BOTTOM_LEFT, TOP_LEFT, 1, 0}, {TOP_LEFT, TOP_RIGHT, 1, 180}, {TOP_LEFT, RIGHT_TOP, 0, 270},
        {RIGHT_TOP, TOP_LEFT, 0, 90},  {TOP_RIGHT, LEFT_BOTTOM, 1, 270},
    };
    for (const Case &c : cases) {
        int f = -1, a = -1;
        ASSERT_EQ(Y_GetChangeViewPerspectiveParams(c.from, c.to, &f, &a), YX_OK);
        EXPECT_EQ(f, c.flip) << c.from << "->" << c.to;
        EXPECT_EQ(a, c.angle) << c.from << "->" << c.to;
    }
    for (int bad : {6, -1, 9}) {
        int f = 77, a = 77;
        EXPECT_EQ(Y_GetChangeViewPerspectiveParams(bad, TOP_LEFT, &f, &a), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_GetChangeViewPerspectiveParams(TOP_LEFT, bad, &f, &a), YX_ERR_PARAMETER);
        EXPECT_EQ(f, 77);
        EXPECT_EQ(a, 77);
    }
}

// For every pair the parameters turn the stored image into one that shows
// the same picture under the target code, and back again.
TEST(ViewPerspectiveParams, EveryPairKeepsThePicture) {
    const Grid stored = Numbered(4, 3);
    for (int a : kCodes)
        for (int b : kCodes) {
            int f = 0, ang = 0, f2 = 0, ang2 = 0;
            ASSERT_EQ(Y_GetChangeViewPerspectiveParams(a, b, &f, &ang), YX_OK);
            const Grid moved = Apply(stored, f, ang);
            EXPECT_TRUE(Display(moved, b) == Display(stored, a)) << a << "->" << b;
            ASSERT_EQ(Y_GetChangeViewPerspectiveParams(b, a, &f2, &ang2), YX_OK);
            EXPECT_TRUE(Apply(moved, f2, ang2) == stored) << a << "->" << b << "->" << a;
        }
}

struct_YORL_Bitmap Header(int w, int h, int code) {
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_InitBitmap(&b, w, h, 8), YX_OK);
    b.nViewPerspective = code;
    return b;
}

TEST(ViewPerspectivePoints, ListedCases) {
    struct_YORL_Bitmap rt = Header(4, 2, RIGHT_TOP);
    int x = 0, y = 0;
    ASSERT_EQ(Y_PointFromBitmap(&rt, TOP_LEFT, &x, &y), YX_OK);
    EXPECT_EQ(x, 1); EXPECT_EQ(y, 0);
    ASSERT_EQ(Y_PointToBitmap(&rt, TOP_LEFT, &x, &y), YX_OK);
    EXPECT_EQ(x, 0); EXPECT_EQ(y, 0);
    x = 3, y = 1;
    ASSERT_EQ(Y_PointFromBitmap(&rt, TOP_LEFT, &x, &y), YX_OK);
    EXPECT_EQ(x, 0); EXPECT_EQ(y, 3);
    ASSERT_EQ(Y_PointToBitmap(&rt, TOP_LEFT, &x, &y), YX_OK);
    EXPECT_EQ(x, 3); EXPECT_EQ(y, 1);

    struct_YORL_Bitmap bl = Header(4, 2, BOTTOM_LEFT);
    x = 1, y = 3;
    ASSERT_EQ(Y_PointToBitmap(&bl, LEFT_TOP, &x, &y), YX_OK);
    EXPECT_EQ(x, 3); EXPECT_EQ(y, 0);
    ASSERT_EQ(Y_PointFromBitmap(&bl, LEFT_TOP, &x, &y), YX_OK);
    EXPECT_EQ(x, 1); EXPECT_EQ(y, 3);
    x = 2, y = 1;
    ASSERT_EQ(Y_PointFromBitmap(&bl, BOTTOM_LEFT, &x, &y), YX_OK);
    EXPECT_EQ(x, 2); EXPECT_EQ(y, 1);

    EXPECT_EQ(Y_PointFromBitmap(nullptr, TOP_LEFT, &x, &y), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PointToBitmap(nullptr, TOP_LEFT, &x, &y), YX_ERR_PARAMETER);
    RECT r = {0, 0, 1, 1};
    EXPECT_EQ(Y_RectFromBitmap(nullptr, TOP_LEFT, &r), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_RectToBitmap(nullptr, TOP_LEFT, &r), YX_ERR_PARAMETER);
    // A value that is no code leaves the point as it is.
    x = 2, y = 1;
    ASSERT_EQ(Y_PointFromBitmap(&bl, 6, &x, &y), YX_OK);
    EXPECT_EQ(x, 2); EXPECT_EQ(y, 1);
}

// Every stored pixel lands where the displayed picture shows it, for every
// code of the bitmap, and the inverse brings it back; rectangles agree with
// the bounding box of their mapped pixels.
TEST(ViewPerspectivePoints, AgreeWithTheDisplayedPicture) {
    const Grid stored = Numbered(5, 3);
    for (int code : kCodes) {
        struct_YORL_Bitmap b = Header(5, 3, code);
        const Grid shown = Display(stored, code);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                int px = x, py = y;
                ASSERT_EQ(Y_PointFromBitmap(&b, TOP_LEFT, &px, &py), YX_OK);
                ASSERT_TRUE(px >= 0 && px < shown.w && py >= 0 && py < shown.h) << code;
                EXPECT_EQ(shown.At(px, py), stored.At(x, y)) << "code " << code;
                ASSERT_EQ(Y_PointToBitmap(&b, TOP_LEFT, &px, &py), YX_OK);
                EXPECT_EQ(px, x); EXPECT_EQ(py, y);
            }
        for (int other : kCodes) {
            // Rectangle of stored columns 1-3, rows 0-1.
            RECT r = {1, 0, 4, 2};
            ASSERT_EQ(Y_RectFromBitmap(&b, other, &r), YX_OK);
            int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
            for (int y = 0; y < 2; ++y)
                for (int x = 1; x < 4; ++x) {
                    int px = x, py = y;
                    Y_PointFromBitmap(&b, other, &px, &py);
                    minX = std::min(minX, px), maxX = std::max(maxX, px);
                    minY = std::min(minY, py), maxY = std::max(maxY, py);
                }
            EXPECT_EQ(r.left, minX) << code << "->" << other;
            EXPECT_EQ(r.top, minY) << code << "->" << other;
            EXPECT_EQ(r.right, maxX + 1) << code << "->" << other;
            EXPECT_EQ(r.bottom, maxY + 1) << code << "->" << other;
            ASSERT_EQ(Y_RectToBitmap(&b, other, &r), YX_OK);
            EXPECT_EQ(r.left, 1); EXPECT_EQ(r.top, 0); EXPECT_EQ(r.right, 4); EXPECT_EQ(r.bottom, 2);
        }
    }
}

TEST(ViewPerspectiveRects, BottomLeftToTopLeft) {
    struct_YORL_Bitmap b = Header(10, 10, BOTTOM_LEFT);
    RECT r = {0, 0, 10, 3};
    ASSERT_EQ(Y_RectFromBitmap(&b, TOP_LEFT, &r), YX_OK);
    EXPECT_EQ(r.left, 0); EXPECT_EQ(r.top, 7); EXPECT_EQ(r.right, 10); EXPECT_EQ(r.bottom, 10);
    // A value that is no code leaves the rectangle as it is.
    RECT s = {1, 2, 3, 4};
    EXPECT_EQ(Y_ChangeRectViewPerspective(6, 10, 10, TOP_LEFT, &s), YX_OK);
    EXPECT_EQ(s.left, 1); EXPECT_EQ(s.top, 2); EXPECT_EQ(s.right, 3); EXPECT_EQ(s.bottom, 4);
}

// Points and edges a script gives reach these far from the bitmap: they
// clamp at the 32-bit limits instead of wrapping (no signed overflow), and
// a point in range still maps exactly.
TEST(ViewPerspectiveRects, ScriptValuesAtTheLimitsClamp) {
    const struct {
        int code;
        int x, y;
        int wantX, wantY; // to TOP_LEFT from a 10 x 6 bitmap of the code
    } points[] = {
        {BOTTOM_LEFT, 0, INT_MIN, 0, INT_MAX},
        {BOTTOM_LEFT, 0, INT_MAX, 0, -INT_MAX + 5},
        {TOP_RIGHT, INT_MIN, INT_MIN, INT_MAX, INT_MIN}, // two mirrors of y cancel exactly
        {RIGHT_TOP, INT_MIN, 2, 3, INT_MIN},
        {LEFT_BOTTOM, INT_MAX, INT_MIN, INT_MIN, -INT_MAX + 9},
        {BOTTOM_RIGHT, INT_MAX, 1, -INT_MAX + 9, 4},
    };
    for (const auto &p : points) {
        struct_YORL_Bitmap b = Header(10, 6, p.code);
        int x = p.x, y = p.y;
        ASSERT_EQ(Y_PointFromBitmap(&b, TOP_LEFT, &x, &y), YX_OK);
        EXPECT_EQ(x, p.wantX) << p.code;
        EXPECT_EQ(y, p.wantY) << p.code;
        x = p.x, y = p.y;
        ASSERT_EQ(Y_PointToBitmap(&b, TOP_LEFT, &x, &y), YX_OK);
    }
    const RECT rects[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-720, INT_MIN, INT_MAX, -720}, {0, 0, INT_MAX, 1}};
    for (const RECT &in : rects)
        for (int code : kCodes) {
            RECT r = in;
            ASSERT_EQ(Y_ChangeRectViewPerspective(code, 10, 6, TOP_LEFT, &r), YX_OK);
            ASSERT_EQ(Y_ChangeRectViewPerspective(TOP_LEFT, INT_MAX, INT_MIN, code, &r), YX_OK);
        }
    RECT r = {INT_MIN, 0, 5, INT_MAX};
    ASSERT_EQ(Y_ChangeRectViewPerspective(BOTTOM_LEFT, 10, 6, TOP_LEFT, &r), YX_OK);
    EXPECT_EQ(r.left, INT_MIN);
    EXPECT_EQ(r.top, -INT_MAX + 6);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 6);
}

TEST(ViewPerspectiveDup, FlagsZeroSharesEverythingAndHasNoImage) {
    struct_YORL_Bitmap src;
    ASSERT_EQ(Y_CreateBitmap(&src, ALLOC_MAPPED, 8, 4, 8, 0, nullptr, TOP_RIGHT, nullptr, 0), YX_OK);
    src.nXResolution = 300;
    src.uFlags |= 0x20;
    struct_YORL_Bitmap dup;
    ASSERT_EQ(Y_DupBitmapNewDim(&dup, &src, 3, 5, 8, 0), YX_OK);
    EXPECT_EQ(dup.nWidth, 3);
    EXPECT_EQ(dup.nHeight, 5);
    EXPECT_EQ(dup.hPalette, src.hPalette);
    EXPECT_EQ(dup.pRgn, src.pRgn);
    EXPECT_FALSE(dup.uFlags & BITMAP_ALLOCATED);
    EXPECT_TRUE(dup.uFlags & 0x20);
    EXPECT_EQ(dup.nViewPerspective, TOP_RIGHT);
    EXPECT_EQ(dup.nXResolution, 300);
    EXPECT_EQ(Y_FreeDuplicateBitmap(&dup, 0), YX_OK);
    EXPECT_EQ(dup.hPalette, nullptr);
    // The source's palette is still good.
    RGBQUAD q[2];
    EXPECT_EQ(Y_GetBitmapColors(&src, 0, 2, q), YX_OK);
    Y_FreeBitmap(&src);
}

TEST(ViewPerspectiveDup, OwnMemoryPaletteAndGrayParameters) {
    struct_YORL_Bitmap src;
    ASSERT_EQ(Y_CreateBitmap(&src, ALLOC_MAPPED, 8, 4, 12, ORDER_GRAY, nullptr, LEFT_TOP, nullptr, 0), YX_OK);
    src.nLowBit = 2;
    src.nHighBit = 9;
    src.pLUT = static_cast<RGBQUAD *>(Y_OsAllocInit(256 * sizeof(RGBQUAD), 1));
    ASSERT_NE(src.pLUT, nullptr);
    src.pLUT[5] = RGBQUAD{1, 2, 3, 0};
    src.nLUTLength = 256;
    src.uFlags |= BITMAP_USELUT | BITMAP_SIGNED;
    src.pPaintLUT[7] = 99;
    struct_YORL_Bitmap dup;
    ASSERT_EQ(Y_DupBitmapNewDim(&dup, &src, 8, 4, 12, 7), YX_OK);
    EXPECT_TRUE(dup.uFlags & BITMAP_ALLOCATED);
    EXPECT_TRUE(dup.uFlags & BITMAP_SIGNED);
    EXPECT_TRUE(dup.uFlags & BITMAP_USELUT);
    EXPECT_EQ(dup.nOrder, ORDER_GRAY);
    EXPECT_EQ(dup.nLowBit, 2);
    EXPECT_EQ(dup.nHighBit, 9);
    ASSERT_NE(dup.pLUT, nullptr);
    EXPECT_NE(dup.pLUT, src.pLUT);
    EXPECT_EQ(dup.pLUT[5].rgbRed, 3);
    ASSERT_NE(dup.pPaintLUT, nullptr);
    EXPECT_EQ(dup.pPaintLUT[7], 99);
    EXPECT_EQ(dup.nViewPerspective, LEFT_TOP);
    EXPECT_EQ(Y_FreeDuplicateBitmap(&dup, 7), YX_OK);
    Y_FreeBitmap(&src);

    // A palette bitmap duplicated with its own palette copy.
    struct_YORL_Bitmap pal;
    ASSERT_EQ(Y_CreateBitmap(&pal, ALLOC_MAPPED, 4, 4, 4, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_DupBitmapNewDim(&dup, &pal, 2, 2, 4, 3), YX_OK);
    EXPECT_NE(dup.hPalette, nullptr);
    EXPECT_NE(dup.hPalette, pal.hPalette);
    EXPECT_EQ(dup.nColors, 16);
    Y_FreeDuplicateBitmap(&dup, 3);
    Y_FreeBitmap(&pal);
}

TEST(ViewPerspectiveDup, RefusesMissingHandles) {
    struct_YORL_Bitmap src, dup;
    ASSERT_EQ(Y_InitBitmap(&src, 4, 4, 8), YX_OK);
    EXPECT_EQ(Y_DupBitmapNewDim(&dup, &src, 4, 4, 8, 1), YX_ERR_BITMAP); // not allocated
    EXPECT_EQ(Y_DupBitmapNewDim(&dup, nullptr, 4, 4, 8, 1), YX_ERR_BITMAP);
    EXPECT_EQ(Y_DupBitmapNewDim(nullptr, &src, 4, 4, 8, 1), YX_ERR_BITMAP);
}

TEST(ViewPerspectiveUtilities, SquareRootAndBitCounts) {
    const struct {
        uint32_t n, r;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {99, 9}, {100, 10}, {0xFFFFFFFFu, 65535},
                 {0xFFFE0001u, 65535}, {0xFFFE0000u, 65534}};
    for (const auto &c : cases)
        EXPECT_EQ(Y_SQRT(c.n), c.r) << c.n;
    // Floor of the square root over a sweep of values.
    for (uint64_t n = 1; n < 0xFFFFFFFFull; n = n * 3 + 7) {
        const uint64_t r = Y_SQRT(static_cast<uint32_t>(n));
        EXPECT_LE(r * r, n);
        EXPECT_GT((r + 1) * (r + 1), n);
    }
    const uint8_t *t = Y_Get1BitOnTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 8);
    EXPECT_EQ(t[0x96], 4);
    EXPECT_EQ(t[0x80], 1);
}

} // namespace
