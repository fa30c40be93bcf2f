// Halftone conversion: the screen's thresholds, the gray level of every
// source form, the turned screen and the handle's life.
#include "display_testkit.h"
#include "paint_internal.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

using dtest::Bmp;
using yx::disp::kThresholds;

// Compares halftoned bitmaps with the screen's own threshold tables instead of stored pictures. A
// pixel becomes 1 when its threshold is strictly below its gray level, so the count of lower
// thresholds predicts the ones in an aligned 8 x 8 cell of one level. The helpers fill source rows
// and read back single bits or counts, while the tests vary the source form, screen type and
// angle. Conversion replaces the bitmap's contents, so expected gray values must be worked out or
// kept before the call.
int Below(int type, int g) {
    int n = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) n += kThresholds[type][r][c] < g;
    return n;
}

// Reads one pixel of a 1-bit bitmap, where the leftmost pixel is the highest bit of its byte: x =
// 10 is in byte 1, shifted down by 5. The whole row is fetched for each call, so this suits small
// bitmaps.
bool Bit(struct_YORL_Bitmap &b, int x, int y) {
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    Y_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    return (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
}

// Counts the 1 bits in a rectangle, fetching each row once. The rectangle must lie inside the
// bitmap, as nothing here clips it.
int Ones(struct_YORL_Bitmap &b, int x0, int y0, int w, int h) {
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        Y_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = x0; x < x0 + w; ++x) n += (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
    }
    return n;
}

// Writes the same row to each line, so the picture varies only across. The vector should hold a
// full line as the bitmap stores it, padding included.
void FillRows(struct_YORL_Bitmap &b, const std::vector<uint8_t> &row) {
    for (int y = 0; y < b.nHeight; ++y) Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
}

void GrayPalette(struct_YORL_Bitmap &b) {
    // The bitmap owns its palette, so the old one is deleted before its handle is overwritten;
    // otherwise it would be lost.
    if (b.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(b.hPalette));
    b.hPalette = Y_CreateGrayPalette(b.nBitsPerPixel);
}

TEST(HalfTone, RefusalsLeaveTheBitmap) {
    Bmp b(8, 8, 8);
    GrayPalette(b.b);
    const void *data = b.b.pData;
    EXPECT_EQ(Y_HalfToneBitmap(&b.b, 2), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_HalfToneBitmapExt(&b.b, 7, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(b.b.nBitsPerPixel, 8);
    EXPECT_EQ(b.b.pData, data);
    EXPECT_EQ(Y_HalfToneBitmap(nullptr, 0), YX_ERR_BITMAP);
    struct_YORL_Bitmap empty;
    // This bitmap is initialised but given no pixels, and must be refused as a bitmap error, like
    // the null pointer.
    Y_InitBitmap(&empty, 8, 8, 24);
    EXPECT_EQ(Y_HalfToneBitmap(&empty, 0), YX_ERR_BITMAP);
    // a paletted bitmap without its palette
    HPALETTE keep = b.b.hPalette;
    b.b.hPalette = nullptr;
    EXPECT_EQ(Y_HalfToneBitmap(&b.b, 0), YX_ERR_BITMAP);
    // The palette goes back before b is destroyed, so that it is released along with the bitmap.
    b.b.hPalette = keep;
    EXPECT_EQ(b.b.nBitsPerPixel, 8);
}

// Every level of an 8-bit gray page: each 8 x 8 cell holds one bit per
// threshold below the level (white all ones, black all zeros).
TEST(HalfTone, EachLevelSetsTheThresholdsBelowIt) {
    for (int type = 0; type < 2; ++type) {
        Bmp b(8 * 256, 8, 8);
        GrayPalette(b.b);
        std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
        // Each level is eight pixels wide, so level g fills exactly the cell that starts at column
        // 8 * g: column 2047 gets 255.
        for (int x = 0; x < 8 * 256; ++x) row[size_t(x)] = static_cast<uint8_t>(x / 8);
        FillRows(b.b, row);
        ASSERT_EQ(Y_HalfToneBitmap(&b.b, static_cast<uint32_t>(type)), YX_OK);
        ASSERT_EQ(b.b.nBitsPerPixel, 1);
        for (int g = 0; g < 256; ++g) {
            ASSERT_EQ(Ones(b.b, 8 * g, 0, 8, 8), Below(type, g)) << "type " << type << " level " << g;
            for (int k = 0; k < 64; ++k) {
                const int x = 8 * g + (k & 7), y = k >> 3;
                // The count alone would also accept the right number of dots in the wrong places,
                // so each of the 64 positions is compared with its own threshold. Cells begin at
                // multiples of 8, so x & 7 is the matrix column.
                ASSERT_EQ(Bit(b.b, x, y), kThresholds[type][y][x & 7] < g) << type << " " << g << " " << k;
            }
        }
        // The two ends follow from the strict comparison: level 0 lies above no threshold, while
        // 255 must lie above all 64, or white paper would show black dots.
        EXPECT_EQ(Below(type, 255), 64);
        EXPECT_EQ(Below(type, 0), 0);
    }
}

// A colour picture: each screen-aligned 8 x 8 block's share of white tracks
// its mean gray within 1/64.
TEST(HalfTone, BlockDensityTracksTheGray) {
    // A fixed seed gives the same colours on each run, so a failing block can be reproduced.
    std::mt19937 rng(27);
    for (int type = 0; type < 2; ++type) {
        // An angle of -1 stands for the call that takes no angle; 0 and 9000 go through the
        // extended one. A quarter turn only rearranges the matrix, so the aligned blocks still
        // hold each threshold once.
        for (int angle : {-1, 0, 9000}) {
            const int W = 96, H = 64;
            Bmp b(W, H, 24, ORDER_BGR);
            std::vector<double> mean((W / 8) * (H / 8));
            std::vector<int> level((W / 8) * (H / 8));
            std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
            std::vector<std::vector<uint8_t>> rows(H, row);
            for (int by = 0; by < H / 8; ++by)
                for (int bx = 0; bx < W / 8; ++bx) {
                    // one colour per block, gray from the luminance rule
                    int r = int(rng() % 256), g = int(rng() % 256), bl = int(rng() % 256);
                    if (bx == 0) r = g = bl = 226 + by; // the top levels, one per block row
                    // The weights add up to 8, so equal channels keep their value: for 230 this is
                    // (8 * 230 + 4) >> 3 = 230. Adding 4 makes the shift round to nearest.
                    const int gray = (5 * g + 2 * r + bl + 4) >> 3;
                    mean[size_t(by * (W / 8) + bx)] = gray / 255.0;
                    level[size_t(by * (W / 8) + bx)] = gray;
                    for (int y = by * 8; y < by * 8 + 8; ++y)
                        for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                            uint8_t *p = &rows[size_t(y)][size_t(x) * 3];
                            p[0] = uint8_t(bl), p[1] = uint8_t(g), p[2] = uint8_t(r);
                        }
                }
            for (int y = 0; y < H; ++y) Y_PutBitmapRow(&b.b, rows[size_t(y)].data(), y, uint32_t(row.size()));
            ASSERT_EQ(angle < 0 ? Y_HalfToneBitmap(&b.b, uint32_t(type)) : Y_HalfToneBitmapExt(&b.b, uint32_t(type), angle),
                      YX_OK);
            for (int by = 0; by < H / 8; ++by)
                for (int bx = 0; bx < W / 8; ++bx) {
                    // Share of ones in the block, on the same 0 to 1 scale as the mean.
                    const double d = Ones(b.b, bx * 8, by * 8, 8, 8) / 64.0;
                    // the dispersed screen holds 232 twice: one dot too many at 233..236
                    const int g = level[size_t(by * (W / 8) + bx)];
                    const double bound = (type == 1 && g > 232 && g <= 236 ? 2.0 : 1.0) / 64;
                    // The small extra term absorbs floating-point rounding when the difference
                    // sits exactly on the bound.
                    EXPECT_LE(std::fabs(d - mean[size_t(by * (W / 8) + bx)]), bound + 1e-9)
                        << "type " << type << " angle " << angle << " block " << bx << "," << by;
                }
        }
    }
}

// One colour (red 200, green 100, blue 40) in every source form; the count
// of ones in an 8 x 8 page names the gray level that was read.
struct Form {
    const char *name;
    int bits, order;
    int gray; // expected level
    // One pixel's bytes in memory order. Its length is also the step between pixels when a row is
    // filled, so it must equal bits / 8.
    std::vector<uint8_t> pixel;
};

TEST(HalfTone, GrayOfEverySourceForm) {
    // Each channel loses its low three bits: 200 >> 3 = 25, 100 >> 3 = 12, 40 >> 3 = 5. Scaled
    // back to 8 bits they are 206, 99 and 41, and (495 + 412 + 41 + 4) >> 3 = 119, one above the
    // 118 of the full colour.
    const int r5 = 25, g5 = 12, b5 = 5; // 5-5-5 of (200, 100, 40)
    const uint16_t bgr555 = uint16_t(r5 << 10 | g5 << 5 | b5), rgb555 = uint16_t(b5 << 10 | g5 << 5 | r5);
    // For (200, 100, 40) the gray is (500 + 400 + 40 + 4) >> 3 = 118. The spare bytes are filled
    // on purpose: the fourth channel of the 32 and 64-bit forms and the low bytes of the 16-bit
    // channels must not change the level.
    const std::vector<Form> forms = {
        {"24 BGR", 24, ORDER_BGR, 118, {40, 100, 200}},
        {"24 RGB", 24, ORDER_RGB, 118, {200, 100, 40}},
        {"32 BGR", 32, ORDER_BGR, 118, {40, 100, 200, 9}},
        {"32 RGB", 32, ORDER_RGB, 118, {200, 100, 40, 9}},
        {"48 BGR", 48, ORDER_BGR, 118, {0xFF, 40, 0x11, 100, 0x77, 200}},
        {"48 RGB", 48, ORDER_RGB, 118, {0xFF, 200, 0x11, 100, 0x77, 40}},
        {"64 BGR", 64, ORDER_BGR, 118, {0xFF, 40, 0x11, 100, 0x77, 200, 0xFF, 0xFF}},
        {"16 555 BGR", 16, ORDER_BGR, 119, {uint8_t(bgr555), uint8_t(bgr555 >> 8)}},
        {"16 555 RGB", 16, ORDER_RGB, 119, {uint8_t(rgb555), uint8_t(rgb555 >> 8)}},
    };
    for (const Form &f : forms) {
        for (int type = 0; type < 2; ++type) {
            Bmp b(8, 8, f.bits, f.order);
            std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
            for (size_t x = 0; x < 8; ++x) std::memcpy(&row[x * f.pixel.size()], f.pixel.data(), f.pixel.size());
            FillRows(b.b, row);
            ASSERT_EQ(Y_HalfToneBitmap(&b.b, uint32_t(type)), YX_OK) << f.name;
            // Swapped channels would show here, since red and blue carry different weights: with
            // 40 and 200 exchanged the gray would be 98 instead of 118.
            EXPECT_EQ(Ones(b.b, 0, 0, 8, 8), Below(type, f.gray)) << f.name << " type " << type;
        }
    }
}

// Paletted and gray sources: 4-bit through its palette, 12 and 16-bit gray
// through the window (with and without a window-level table).
TEST(HalfTone, PaletteAndWindowedGray) {
    {
        Bmp b(8, 8, 4);
        RGBQUAD pal[16] = {};
        pal[5] = RGBQUAD{40, 100, 200, 0}; // gray 118
        if (b.b.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(b.b.hPalette));
        b.b.hPalette = Y_CreatePalette(pal, 16);
        // Both halves of 0x55 are 5, so each pixel picks entry 5 whichever half is read first. The
        // other entries are black, so a wrong index would leave no ones at all.
        FillRows(b.b, std::vector<uint8_t>(size_t(b.b.nBytesPerLine), 0x55));
        ASSERT_EQ(Y_HalfToneBitmap(&b.b, 1), YX_OK);
        EXPECT_EQ(Ones(b.b, 0, 0, 8, 8), Below(1, 118));
    }
    for (int ext = 0; ext < 2; ++ext) {
        // 16-bit gray, window over all 16 bits: the top 8 bits are the level
        Bmp b(8, 8, 16, ORDER_GRAY);
        Y_InitGrayParams(&b.b);
        std::vector<uint8_t> row(16);
        // The low byte comes first, giving the word 0x9634. Its top byte is 150, and the 0x34
        // below it must not matter.
        for (int x = 0; x < 8; ++x) row[size_t(2 * x)] = 0x34, row[size_t(2 * x + 1)] = 150;
        FillRows(b.b, row);
        ASSERT_EQ(ext ? Y_HalfToneBitmapExt(&b.b, 0, 0) : Y_HalfToneBitmap(&b.b, 0), YX_OK);
        EXPECT_EQ(Ones(b.b, 0, 0, 8, 8), Below(0, 150)) << "ext " << ext;
    }
    {
        // 12-bit pairs: first pixel low 12 bits of the word at byte 0, second
        // the high 12 bits of the word at byte 1; levels 0xAB0 and 0x120
        Bmp b(8, 8, 12, ORDER_GRAY);
        Y_InitGrayParams(&b.b);
        std::vector<uint8_t> row(size_t(b.b.nBytesPerLine));
        // The word at byte 0 is 0x0AB0, whose low 12 bits are 0xAB0; the word at byte 1 is 0x120A,
        // and shifted down by 4 it is 0x120. With the window over the full 12 bits, the levels are
        // 0xAB and 0x12.
        for (int p = 0; p < 4; ++p) row[size_t(3 * p)] = 0xB0, row[size_t(3 * p + 1)] = 0x0A, row[size_t(3 * p + 2)] = 0x12;
        FillRows(b.b, row);
        ASSERT_EQ(Y_HalfToneBitmapExt(&b.b, 1, 0), YX_OK);
        int even = 0, odd = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) (x & 1 ? odd : even) += Bit(b.b, x, y);
        int wantEven = 0, wantOdd = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) (x & 1 ? wantOdd : wantEven) += kThresholds[1][y][x] < (x & 1 ? 0x12 : 0xAB);
        EXPECT_EQ(even, wantEven);
        EXPECT_EQ(odd, wantOdd);
    }
    {
        // an active window-level table picks the colour of the entry
        Bmp b(8, 8, 16, ORDER_GRAY);
        Y_InitGrayParams(&b.b);
        std::vector<RGBQUAD> lut(65536, RGBQUAD{0, 0, 0, 0});
        lut[1000] = RGBQUAD{40, 100, 200, 0};
        ASSERT_EQ(Y_WindowLevel(&b.b, 0, 15, lut.data(), 65536, 0), YX_OK);
        // The flag makes the table active. Without the table, word 1000 (0x03E8) would be read
        // through its top byte as level 3 instead of the 118 of entry 1000.
        b.b.uFlags |= BITMAP_USELUT;
        std::vector<uint8_t> row(16);
        for (int x = 0; x < 8; ++x) row[size_t(2 * x)] = 1000 & 0xFF, row[size_t(2 * x + 1)] = 1000 >> 8;
        FillRows(b.b, row);
        ASSERT_EQ(Y_HalfToneBitmap(&b.b, 0), YX_OK);
        EXPECT_EQ(Ones(b.b, 0, 0, 8, 8), Below(0, 118));
    }
}

// The turned screen: angle 0 is the plain screen; a quarter turn walks the
// matrix rows along a row (the opposite way for flipped view perspectives).
TEST(HalfTone, TurnedScreen) {
    auto ramp = [](Bmp &b) {
        GrayPalette(b.b);
        for (int y = 0; y < b.b.nHeight; ++y) {
            std::vector<uint8_t> row(size_t(b.b.nBytesPerLine));
            for (int x = 0; x < b.b.nWidth; ++x) row[size_t(x)] = uint8_t((x * 7 + y * 13) & 0xFF);
            Y_PutBitmapRow(&b.b, row.data(), y, uint32_t(row.size()));
        }
    };
    // Neither side is a multiple of 8, so the last blocks are cut off at the right and at the
    // bottom.
    const int W = 37, H = 21;
    for (int type = 0; type < 2; ++type) {
        Bmp a(W, H, 8), e(W, H, 8);
        ramp(a), ramp(e);
        ASSERT_EQ(Y_HalfToneBitmap(&a.b, uint32_t(type)), YX_OK);
        ASSERT_EQ(Y_HalfToneBitmapExt(&e.b, uint32_t(type), 0), YX_OK);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ASSERT_EQ(Bit(a.b, x, y), Bit(e.b, x, y)) << x << "," << y;
        // By now e is a 1-bit bitmap, and this call is checked for its status alone.
        EXPECT_EQ(Y_HalfToneBitmapExt(&e.b, uint32_t(type), 36000), YX_OK) << "a full turn is angle 0";
    }
    struct Case {
        int vp, angle;
        int rowSign, colSign; // matrix row = rowSign * x, column = colSign * y
    };
    for (const Case c : {Case{TOP_LEFT, 9000, -1, 1}, Case{BOTTOM_LEFT, 9000, 1, -1}, Case{TOP_LEFT, -27000, -1, 1},
                         Case{TOP_LEFT, 27000, 1, -1}}) {
        Bmp b(W, H, 8);
        ramp(b);
        // Assigned after the rows are written: the stored pixels stay where they are and only the
        // way they are viewed changes, so g below still matches them row by row.
        b.b.nViewPerspective = c.vp;
        std::vector<uint8_t> g(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) g[size_t(y * W + x)] = uint8_t((x * 7 + y * 13) & 0xFF);
        ASSERT_EQ(Y_HalfToneBitmapExt(&b.b, 0, c.angle), YX_OK);
        EXPECT_EQ(b.b.nViewPerspective, c.vp);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(Bit(b.b, x, y), kThresholds[0][(c.rowSign * x) & 7][(c.colSign * y) & 7] < g[size_t(y * W + x)])
                    << "vp " << c.vp << " angle " << c.angle << " at " << x << "," << y;
    }
}

struct Calls {
    std::vector<int> seen;
    // A stopAt of -1 means never stop. An answer of 1 lets the conversion go on; another value
    // ends it.
    int stopAt = -1, answer = 1;
};
int Status(int nPercent, void *p) {
    auto *c = static_cast<Calls *>(p);
    c->seen.push_back(nPercent);
    // The test for stopAt >= 0 is needed because each percentage is at least -1, so the default
    // would otherwise stop at the first report.
    return nPercent >= c->stopAt && c->stopAt >= 0 ? c->answer : 1;
}

TEST(HalfTone, StatusAndTheHandle) {
    // A failed ASSERT returns from the test at once, so the callback is taken off in a destructor;
    // a later test would otherwise report into a Calls object that is gone.
    struct Restore {
        ~Restore() { Y_SetStatusCallBack(nullptr, nullptr); }
    } restore;
    {
        // stopped at once or half way: the caller's bitmap is untouched
        for (int stop : {0, 50}) {
            Bmp b(10, 30, 8);
            GrayPalette(b.b);
            Calls calls;
            // The two answers, 0 and 2, differ so that the status returned can be seen to be the
            // callback's own and not a fixed code.
            calls.stopAt = stop, calls.answer = stop ? 2 : 0;
            Y_SetStatusCallBack(Status, &calls);
            // Taken after the source bitmap and its palette exist, so that the difference covers
            // only what the stopped conversion made.
            const auto before = dtest::Live();
            EXPECT_EQ(Y_HalfToneBitmap(&b.b, 0), calls.answer);
            EXPECT_EQ(b.b.nBitsPerPixel, 8);
            const auto after = dtest::Live();
            EXPECT_EQ(after.nGdiObjects, before.nGdiObjects) << "the new bitmap's palette is freed";
            EXPECT_EQ(after.nGlobalBlocks + after.nViews + after.nHandles,
                      before.nGlobalBlocks + before.nViews + before.nHandles) << "the new bitmap is freed";
            ASSERT_FALSE(calls.seen.empty());
            EXPECT_EQ(calls.seen.front(), 0);
        }
    }
    {
        // progress climbs to 100, each value once
        Bmp b(10, 30, 8);
        GrayPalette(b.b);
        Calls calls;
        Y_SetStatusCallBack(Status, &calls);
        ASSERT_EQ(Y_HalfToneBitmapExt(&b.b, 1, 4500), YX_OK);
        ASSERT_GE(calls.seen.size(), 2u);
        EXPECT_EQ(calls.seen.back(), 100);
        // Strictly greater, so a value reported twice fails as well as one that goes back.
        for (size_t i = 1; i < calls.seen.size(); ++i) EXPECT_GT(calls.seen[i], calls.seen[i - 1]);
        Y_SetStatusCallBack(nullptr, nullptr);
    }
    {
        // the new handle keeps view perspective, resolution and region
        Bmp b(40, 20, 24);
        b.b.nViewPerspective = BOTTOM_LEFT;
        b.b.nXResolution = 300, b.b.nYResolution = 150;
        RECT rc{3, 4, 17, 11};
        ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &rc, Y_RGN_SET), YX_OK);
        // The region is kept as a plain set because the conversion replaces the bitmap's contents,
        // and the old record may not be there to compare with.
        const dtest::PixelSet region = dtest::PixelSet::Of(b.b);
        ASSERT_EQ(Y_HalfToneBitmap(&b.b, 0), YX_OK);
        EXPECT_EQ(b.b.nBitsPerPixel, 1);
        EXPECT_EQ(b.b.nWidth, 40);
        EXPECT_EQ(b.b.nHeight, 20);
        EXPECT_EQ(b.b.nViewPerspective, BOTTOM_LEFT);
        EXPECT_EQ(b.b.nXResolution, 300);
        EXPECT_EQ(b.b.nYResolution, 150);
        EXPECT_EQ(dtest::PixelSet::Of(b.b), region);
        RGBQUAD pal[2];
        ASSERT_EQ(Y_GetPaletteEntries(b.b.hPalette, 0, 2, pal), 2);
        EXPECT_EQ(pal[0].rgbRed + pal[0].rgbGreen + pal[0].rgbBlue, 0);
        // Each channel is at most 255, so a sum of 765 can only be white, just as a sum of 0 can
        // only be black. A 1 bit, set where the level is above the threshold, therefore shows as
        // white.
        EXPECT_EQ(pal[1].rgbRed + pal[1].rgbGreen + pal[1].rgbBlue, 3 * 255);
    }
}

} // namespace
