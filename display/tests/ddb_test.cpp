// Device-dependent bitmaps: round trips on true-colour screens, the DDB kinds
// made for 1-bit bitmaps, orientation, a failing read-back, screen capture.
#include "display_testkit.h"

#include <cstring>
#include <random>

// own namespace: the tests of a program are compiled as one unit
namespace ddb_test {

using namespace dtest;

namespace {

// Fills whole stored rows, padding included, without regard to pixel format or view. In palette
// bitmaps the bytes are indices, so the colours depend on the palette set by the caller.
void FillRandom(struct_YORL_Bitmap &b, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (auto &v : row) v = static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Sets the simulated screen for one scope; the destructor puts it back to 32 bits, even when an
// ASSERT leaves the test early. Declared before the bitmaps of its scope, it outlives them.
struct Screen {
    explicit Screen(int bits, int w = 320, int h = 200) { YxTestSetScreen(bits, w, h, nullptr, 0); }
    ~Screen() { YxTestSetScreen(32, 0, 0, nullptr, 0); }
};

BITMAP Describe(HBITMAP h) {
    // Zeroed first, so a failed query yields a description of zeros along with the recorded
    // failure.
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(h), sizeof bm, &bm), static_cast<int>(sizeof bm));
    return bm;
}

// Displayed pixel (x, y) of a bitmap, whatever its view perspective.
COLORREF Shown(struct_YORL_Bitmap &b, int x, int y) {
    // Y_PointToBitmap turns the displayed position into a stored one in place, which lets bitmaps
    // with different view perspectives be compared point by point.
    int px = x, py = y;
    Y_PointToBitmap(&b, TOP_LEFT, &px, &py);
    const uint32_t c = Y_GetPixelColor(&b, py, px);
    // A value flagged 0x01000000 is a palette index; it is looked up so that results of different
    // depths compare as plain colours.
    if (!(c & 0x01000000u)) return c;
    RGBQUAD q{};
    Y_GetBitmapColors(&b, static_cast<int>(c & 0xFF), 1, &q);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

} // namespace

TEST(Ddb, RoundTripsAreExactOnTrueColourScreens) {
    for (int depth : {24, 32}) {
        Screen screen(depth);
        for (int vp : {TOP_LEFT, BOTTOM_LEFT, RIGHT_TOP}) {
            SCOPED_TRACE(testing::Message() << "screen " << depth << " vp " << vp);
            // The sides differ, so a quarter turn shows in the size, and a row of 37 * 3 = 111
            // bytes needs padding to reach a multiple of four.
            Bmp b(37, 21);
            b.b.nViewPerspective = vp;
            FillRandom(b.b, static_cast<unsigned>(depth + vp));
            // Sets a mode other than the default before converting, so the next check can tell a
            // restored mode from one reset to the default.
            const uint32_t mode = Y_SetDisplayMode(0xFFFFFFFFu, DISPLAYMODE_DEFAULT | DISPLAYMODE_FAVORBLACK);
            HBITMAP ddb = Y_ConvertToDDB(nullptr, &b.b);
            EXPECT_EQ(Y_GetDisplayMode(), DISPLAYMODE_DEFAULT | DISPLAYMODE_FAVORBLACK) << "the mode is back";
            Y_SetDisplayMode(0xFFFFFFFFu, mode);
            ASSERT_NE(ddb, nullptr);
            const BITMAP bm = Describe(ddb);
            // RIGHT_TOP displays the bitmap turned by a quarter, so the DDB, which is made as
            // displayed, has width and height swapped.
            const bool turned = vp == RIGHT_TOP;
            EXPECT_EQ(bm.bmWidth, turned ? 21 : 37);
            EXPECT_EQ(bm.bmHeight, turned ? 37 : 21);
            EXPECT_EQ(bm.bmBitsPixel, depth);
            struct_YORL_Bitmap out;
            // Starting as a 1 x 1 bitmap of 1 bit, the record can only get the size and depth
            // checked below from the conversion.
            Y_InitBitmap(&out, 1, 1, 1);
            ASSERT_EQ(Y_ConvertFromDDB(nullptr, &out, ddb, nullptr), 1);
            EXPECT_EQ(out.nBitsPerPixel, 24) << "deep DDBs come back as 24 bits";
            // The sizes must match before the loop, because it reads both bitmaps at the same
            // displayed positions.
            ASSERT_EQ(out.nWidth, bm.bmWidth);
            ASSERT_EQ(out.nHeight, bm.bmHeight);
            for (int y = 0; y < out.nHeight; ++y)
                for (int x = 0; x < out.nWidth; ++x) ASSERT_EQ(Shown(out, x, y), Shown(b.b, x, y)) << x << "," << y;
            // This is a plain record, not a Bmp, so the test has to release the image data itself.
            Y_FreeBitmap(&out);
            DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
        }
    }
}

TEST(Ddb, PaletteScreensGetPaletteDdbsAndNothingLeaks) {
    Screen screen(8);
    Bmp b(33, 17, 8);
    FillRandom(b.b, 3);
    Y_CreateBitmapFixedPalette(&b.b);
    // Counted after b is allocated, so b appears in both counts and a difference can only come
    // from the conversions.
    const YxLiveCounts start = Live();
    HBITMAP ddb = Y_ConvertToDDB(nullptr, &b.b);
    ASSERT_NE(ddb, nullptr);
    EXPECT_EQ(Describe(ddb).bmBitsPixel, 8);
    struct_YORL_Bitmap out;
    Y_InitBitmap(&out, 1, 1, 1);
    ASSERT_EQ(Y_ConvertFromDDB(nullptr, &out, ddb, nullptr), 1);
    EXPECT_EQ(out.nBitsPerPixel, 8);
    EXPECT_EQ(out.nWidth, 33);
    // The converted bitmap and the DDB must go before the second count, or they would show up as
    // leaks.
    Y_FreeBitmap(&out);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
    const YxLiveCounts end = Live();
    EXPECT_EQ(end.nGdiObjects, start.nGdiObjects) << "the paint palette and the memory DC are gone";
    EXPECT_EQ(end.nGlobalBlocks, start.nGlobalBlocks);
}

TEST(Ddb, OneBitBitmapsGetMonochromeOrColourDdbs) {
    Screen screen(24);
    Bmp b(19, 7, 1);
    FillRandom(b.b, 5);
    Y_CreateBitmapFixedPalette(&b.b);
    // RGBQUAD lists blue first, so the coloured pair is red 200 and green 220.
    RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}}, wb[2] = {bw[1], bw[0]}, coloured[2] = {{0, 0, 200, 0}, {0, 220, 0, 0}};
    // Black and white in either order yield a monochrome DDB; another pair of colours takes the
    // screen's 24 bits.
    struct Case {
        RGBQUAD *pal;
        int bits;
    } cases[] = {{bw, 1}, {wb, 1}, {coloured, 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits == 1 ? (c.pal == bw ? "black-white" : "white-black") : "coloured");
        ASSERT_EQ(Y_PutBitmapColors(&b.b, 0, 2, c.pal), 1);
        HBITMAP ddb = Y_ConvertToDDB(nullptr, &b.b);
        ASSERT_NE(ddb, nullptr);
        EXPECT_EQ(Describe(ddb).bmBitsPixel, c.bits);
        struct_YORL_Bitmap out;
        Y_InitBitmap(&out, 1, 1, 1);
        ASSERT_EQ(Y_ConvertFromDDB(nullptr, &out, ddb, nullptr), 1);
        EXPECT_EQ(out.nBitsPerPixel, c.bits);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x) ASSERT_EQ(Shown(out, x, y), Shown(b.b, x, y)) << x << "," << y;
        Y_FreeBitmap(&out);
        DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
    }
}

TEST(Ddb, DeviceBitmapsOfEveryDepthComeBack) {
    // a 16-bit DDB widens to 24 bits, 4 and 8 bits keep their depth
    Screen screen(24);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        HBITMAP ddb = CreateBitmap(9, 5, 1, static_cast<UINT>(bits), nullptr);
        ASSERT_NE(ddb, nullptr);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(ddb));
        // Two off-centre marks expose mix-ups of rows or columns: (2, 1) would move to (2, 3) if
        // the picture were flipped, and (8, 4) is the last pixel of the last row.
        SetPixel(mem, 2, 1, RGB(255, 255, 255));
        SetPixel(mem, 8, 4, RGB(255, 255, 255));
        // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before
        // the conversion.
        SelectObject(mem, old);
        DeleteDC(mem);
        struct_YORL_Bitmap out;
        Y_InitBitmap(&out, 1, 1, 1);
        ASSERT_EQ(Y_ConvertFromDDB(nullptr, &out, ddb, nullptr), 1) << bits;
        EXPECT_EQ(out.nBitsPerPixel, bits <= 8 ? bits : 24) << bits;
        EXPECT_EQ(Shown(out, 2, 1), RGB(255, 255, 255)) << bits;
        EXPECT_EQ(Shown(out, 8, 4), RGB(255, 255, 255)) << bits;
        EXPECT_EQ(Shown(out, 0, 0), RGB(0, 0, 0)) << bits;
        Y_FreeBitmap(&out);
        DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
    }
}

TEST(Ddb, ChangeFormsFreeWhatTheyConverted) {
    Screen screen(24);
    Bmp b(12, 8);
    FillRandom(b.b, 9);
    const YxLiveCounts start = Live();
    HBITMAP ddb = Y_ChangeToDDB(nullptr, &b.b);
    ASSERT_NE(ddb, nullptr);
    EXPECT_FALSE(b.b.uFlags & BITMAP_ALLOCATED) << "the image data was freed";
    // Created after the first count and then handed to Y_ChangeFromDDB, which deletes it together
    // with the DDB; that is why the GDI count can return to its start.
    HPALETTE pal = Y_CreateFixedPalette(8);
    struct_YORL_Bitmap out;
    Y_InitBitmap(&out, 1, 1, 1);
    ASSERT_EQ(Y_ChangeFromDDB(nullptr, &out, ddb, pal), 1);
    BITMAP gone{};
    // GetObjectA answers 0 for a handle that no longer exists.
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(ddb), sizeof gone, &gone), 0) << "the DDB was deleted";
    Y_FreeBitmap(&out);
    EXPECT_EQ(Live().nGdiObjects, start.nGdiObjects) << "DDB and palette deleted";
    // refused: no data, no DDB
    EXPECT_EQ(Y_ConvertToDDB(nullptr, nullptr), nullptr);
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 4, 4, 24);
    EXPECT_EQ(Y_ConvertToDDB(nullptr, &none), nullptr);
    EXPECT_EQ(Y_ConvertFromDDB(nullptr, &out, nullptr, nullptr), -13);
}

TEST(Ddb, AFailedReadBackAnswersWithoutUsingTheFreedBlock) {
    Screen screen(24);
    HBITMAP ddb = CreateBitmap(8, 8, 1, 24, nullptr);
    HDC gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone); // GetDIBits on a deleted DC fails
    struct_YORL_Bitmap out;
    Y_InitBitmap(&out, 3, 3, 8);
    // A byte copy of the record, compared after both failures to show that neither call changed a
    // field.
    const struct_YORL_Bitmap before = out;
    const YxLiveCounts start = Live();
    EXPECT_EQ(Y_ConvertFromDDB(gone, &out, ddb, nullptr), -13);
    EXPECT_EQ(Y_ChangeFromDDB(gone, &out, ddb, nullptr), -13);
    // The block allocated for the read-back must also be released when the read fails.
    EXPECT_EQ(Live().nGlobalBlocks, start.nGlobalBlocks);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "the bitmap is untouched";
    // The change form deletes the DDB only after a successful conversion, so the caller still owns
    // it here and deletes it below.
    EXPECT_EQ(Describe(ddb).bmWidth, 8) << "a failed change keeps the DDB";
    DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
}

TEST(Ddb, CaptureReadsBackWhatWasOnTheScreen) {
    for (int depth : {24, 32}) {
        Screen screen(depth, 200, 100);
        HDC dc = GetDC(nullptr);
        Bmp pic(200, 100);
        FillRandom(pic.b, 21);
        const RECT all{0, 0, 200, 100};
        ASSERT_EQ(Y_PaintDC(dc, &pic.b, nullptr, nullptr, &all, nullptr, SRCCOPY), 1);
        std::vector<uint8_t> screenRgb(200 * 100 * 3);
        // Reads the screen through the test hook as packed RGB rows without padding, a reference
        // that does not depend on the capture code.
        ASSERT_TRUE(YxTestReadDc(dc, 0, 0, 200, 100, screenRgb.data()));
        // (10, 20, 110, 0): 100 x 20 from row 20 down
        const RECT rc{10, 20, 110, 0};
        struct_YORL_Bitmap out;
        Y_InitBitmap(&out, 1, 1, 1);
        // The height is top minus bottom, 20 - 0, and top is the first screen row taken, so rows
        // 20 to 39 are captured.
        ASSERT_EQ(Y_ScreenCaptureBitmap(dc, &out, &rc), 1);
        ASSERT_EQ(out.nWidth, 100);
        ASSERT_EQ(out.nHeight, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) {
                // Output pixel (0, 0) is screen pixel (10, 20), at byte (20 * 200 + 10) * 3 =
                // 12030.
                const uint8_t *p = &screenRgb[(static_cast<size_t>(y + 20) * 200 + x + 10) * 3];
                ASSERT_EQ(Shown(out, x, y), RGB(p[0], p[1], p[2])) << x << "," << y;
            }
        Y_FreeBitmap(&out);
        // The first has no height because top equals bottom; the second has its right edge left of
        // its left edge.
        const RECT flat{10, 20, 110, 20}, backwards{50, 0, 40, 10};
        EXPECT_EQ(Y_ScreenCaptureBitmap(dc, &out, &flat), -13);
        EXPECT_EQ(Y_ScreenCaptureBitmap(dc, &out, &backwards), -13);
        EXPECT_EQ(Y_ScreenCaptureBitmap(dc, &out, nullptr), -13);
        EXPECT_EQ(Y_ScreenCaptureBitmap(dc, nullptr, &rc), -13);
        // edges at the 32-bit limits: sizes past INT_MAX refused, never wrapped
        const LONG lo = -0x7FFFFFFF - 1, hi = 0x7FFFFFFF;
        for (const RECT &huge : {RECT{lo, 0, hi, 10}, RECT{0, lo, 10, hi}, RECT{0, hi, 10, lo}})
            EXPECT_EQ(Y_ScreenCaptureBitmap(dc, &out, &huge), -13);
        ReleaseDC(nullptr, dc);
    }
}

} // namespace ddb_test
