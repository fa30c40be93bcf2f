// Operations restricted to the bitmap's region (through the display
// library): only the region's pixels change, histograms count only them
// (against numpy's masked counts), palettized bitmaps are dithered back.
#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>

// own namespace: the tests of a program are compiled as one unit
namespace region_test {

namespace {

using ipt::Bitmap;

// An ellipse with a rectangle cut out: rows of one, two or no segments.
void OddRegion(struct_YORL_Bitmap *b) {
    const RECT e{3, 2, b->nWidth - 4, b->nHeight - 1};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(b, nullptr, &e, Y_RGN_SET), YX_OK);
    const RECT hole{b->nWidth / 2 - 3, b->nHeight / 3, b->nWidth / 2 + 4, b->nHeight / 2 + 2};
    ASSERT_EQ(Y_SetBitmapRgnRect(b, nullptr, &hole, Y_RGN_ANDNOTRGN), YX_OK);
}

std::vector<uint8_t> Levels(int w, int h, uint32_t seed) {
    std::vector<uint8_t> v(size_t(w) * h);
    for (auto &x : v) {
        seed = seed * 1103515245u + 12345u;
        x = uint8_t(seed >> 16);
    }
    return v;
}

// Inverting 1-bit rows whose region starts inside a byte: exactly the
// region's bits flip, the bits before it in the same byte stay.
TEST(Region, OneBitFromColumn13) {
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Bitmap bmp;
    ipt::Make(bmp, 40, 6, 1, 0, bw);
    for (int y = 0; y < 6; ++y) ipt::PutRow(bmp.get(), y, std::vector<uint8_t>(size_t(bmp->nBytesPerLine), 0x5A));
    const RECT r{13, 1, 29, 5};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    for (int y = 0; y < 6; ++y) {
        const auto row = ipt::Row(bmp.get(), y);
        for (int x = 0; x < 40; ++x) {
            const bool inside = y >= 1 && y < 5 && x >= 13 && x < 29;
            const uint32_t before = (0x5A >> (7 - x % 8)) & 1;
            EXPECT_EQ(ipt::Index(row.data(), x, 1), inside ? 1 - before : before) << y << "," << x;
        }
    }
}

// 8-bit gray, rising: rows changed exactly, no dithering; falling: worked as
// gray levels and dithered back into its own palette, whose colours the
// kernel's ditherer matches at 5 bits a channel: near each pixel, exact on
// average; a region that is empty changes nothing and still reports 0 and 100.
TEST(Region, GrayRowsExactInsideOnly) {
    const int w = 37, h = 21;
    const auto levels = Levels(w, h, 9);
    for (const bool falling : {false, true}) {
        SCOPED_TRACE(falling ? "falling" : "rising");
        Bitmap bmp;
        ipt::MakeGray8(bmp, w, h, levels);
        if (falling) {
            RGBQUAD pal[256];
            for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
            ASSERT_EQ(Y_PutBitmapColors(bmp.get(), 0, 256, pal), YX_OK);
        }
        OddRegion(bmp.get());
        const auto before = ipt::PaletteColours(bmp.get());
        ASSERT_EQ(Y_SolarizeBitmap(bmp.get(), 100), YX_OK);
        const auto after = ipt::PaletteColours(bmp.get());
        int inside = 0;
        long sumGot = 0, sumWant = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int b = int(before[size_t(y * w + x)] & 0xFF), a = int(after[size_t(y * w + x)] & 0xFF);
                if (Y_IsPtInBitmapRgn(bmp.get(), y, x)) {
                    ++inside;
                    const int want = b < 100 ? b : 255 - b;
                    sumGot += a;
                    sumWant += want;
                    if (falling) EXPECT_NEAR(a, want, 8) << y << "," << x;
                    else EXPECT_EQ(a, want) << y << "," << x;
                } else {
                    EXPECT_EQ(a, b) << y << "," << x;
                }
            }
        EXPECT_GT(inside, 100);
        // error carried to pixels outside the region is lost with them
        EXPECT_NEAR(double(sumGot) / inside, double(sumWant) / inside, 1.0);
    }
    // an empty region
    Bitmap bmp;
    ipt::MakeGray8(bmp, w, h, levels);
    const RECT a{0, 0, 5, 5}, b{10, 10, 15, 15};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &a, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &b, Y_RGN_AND), YX_OK);
    ASSERT_TRUE(Y_BitmapHasRgn(bmp.get()));
    const auto before = ipt::PixelBytes(bmp.get());
    ipt::ProgressLog log;
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
    EXPECT_EQ(ipt::PixelBytes(bmp.get()), before);
    uint32_t mn, mx;
    Bitmap deep;
    ipt::Make(deep, 4, 4, 12, ORDER_GRAY, nullptr);
    ASSERT_EQ(Y_SetBitmapRgnRect(deep.get(), nullptr, &a, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_SetBitmapRgnRect(deep.get(), nullptr, &b, Y_RGN_AND), YX_OK);
    EXPECT_EQ(Y_GetMinMaxVal(deep.get(), &mn, &mx), YX_ERR_IMAGE_EMPTY);
    int lo, hi;
    EXPECT_EQ(Y_GetMinMaxBits(deep.get(), &lo, &hi), YX_ERR_IMAGE_EMPTY);
}

// Palettized bitmaps: without region only the palette changes; with one the
// palette stays and the region's pixels are recomputed and dithered into it.
TEST(Region, PalettizedWithAndWithoutRegion) {
    RGBQUAD pal[16];
    for (int k = 0; k < 16; ++k) pal[k] = RGBQUAD{uint8_t(17 * k), uint8_t(255 - 17 * k), uint8_t(k * 40 % 256), 0};
    auto make = [&](Bitmap &bmp) {
        ipt::Make(bmp, 30, 12, 4, 0, pal);
        for (int y = 0; y < 12; ++y) {
            std::vector<uint8_t> r(size_t(bmp->nBytesPerLine));
            for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t((i * 37 + y * 11) & 0xFF);
            ipt::PutRow(bmp.get(), y, r);
        }
    };
    Bitmap plain;
    make(plain);
    const auto bytes = ipt::PixelBytes(plain.get());
    ASSERT_EQ(Y_InvertBitmap(plain.get()), YX_OK);
    EXPECT_EQ(ipt::PixelBytes(plain.get()), bytes);
    RGBQUAD now[16];
    ASSERT_EQ(Y_GetPaletteEntries(plain->hPalette, 0, 16, now), 16);
    EXPECT_EQ(now[3].rgbBlue, 255 - pal[3].rgbBlue);

    Bitmap regioned;
    make(regioned);
    const RECT r{5, 3, 23, 9};
    ASSERT_EQ(Y_SetBitmapRgnRect(regioned.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    // the palette holds the inverse of entry 0 as entry 15: a region of index
    // 0 pixels inverts onto index 15
    for (int k = 0; k < 16; ++k) pal[k] = RGBQUAD{uint8_t(k * 17), uint8_t(k * 17), uint8_t(k * 17), 0};
    ASSERT_EQ(Y_PutBitmapColors(regioned.get(), 0, 16, pal), YX_OK);
    const auto before = ipt::PixelBytes(regioned.get());
    ASSERT_EQ(Y_InvertBitmap(regioned.get()), YX_OK);
    ASSERT_EQ(Y_GetPaletteEntries(regioned->hPalette, 0, 16, now), 16);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(now[k].rgbRed, pal[k].rgbRed);
    std::vector<uint8_t> after = ipt::PixelBytes(regioned.get());
    const size_t stride = (30 * 4 + 7) / 8;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint32_t b = ipt::Index(before.data() + y * stride, x, 4);
            const uint32_t a = ipt::Index(after.data() + y * stride, x, 4);
            const bool inside = x >= 5 && x < 23 && y >= 3 && y < 9;
            // a gray ramp of 16 holds every inverse exactly: no dithering error
            EXPECT_EQ(a, inside ? 15 - b : b) << y << "," << x;
        }
}

// One channel on an 8-bit gray bitmap with a region: worked on 24-bit rows,
// only green changed, written back as gray.
TEST(Region, OneChannelOnGrayGoesThroughColour) {
    const int w = 16, h = 4;
    const auto levels = Levels(w, h, 3);
    Bitmap bmp;
    ipt::MakeGray8(bmp, w, h, levels);
    const RECT r{2, 1, 12, 3};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(255 - i);
    ASSERT_EQ(Y_RemapBitmapIntensity(bmp.get(), t, CHANNEL_GREEN), YX_OK);
    const auto after = ipt::PaletteColours(bmp.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = levels[size_t(y * w + x)];
            // the kernel's own conversion of (v, 255 - v, v) to a gray level
            uint8_t px[4] = {v, uint8_t(255 - v), v, 0};
            ASSERT_EQ(Y_ConvertBufferExt(px, 1, 24, 0, ORDER_BGR, 0, nullptr, nullptr, 0, 0, 0), YX_OK);
            const bool inside = x >= 2 && x < 12 && y >= 1 && y < 3;
            EXPECT_EQ(after[size_t(y * w + x)] & 0xFF, inside ? px[0] : v) << y << "," << x;
        }
}

// Histograms of a region against numpy's counts of the masked image.
TEST(Region, HistogramsEqualNumpyMaskedCounts) {
    ipt::ScratchDir dir;
    const int w = 45, h = 31;
    const auto levels = Levels(w, h, 21);
    Bitmap gray;
    ipt::MakeGray8(gray, w, h, levels);
    OddRegion(gray.get());
    ipt::Pnm img{w, h, 1, 255, {}}, mask{w, h, 1, 255, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            img.samples.push_back(levels[size_t(y * w + x)]);
            mask.samples.push_back(Y_IsPtInBitmapRgn(gray.get(), y, x) ? 255 : 0);
        }
    ipt::WritePnm(dir.File("img.pgm"), img);
    ipt::WritePnm(dir.File("mask.pgm"), mask);
    const std::string counts = ipt::Capture(
        std::string(ipt::Python()) + " -c \"import numpy as np, cv2; i = cv2.imread('" + dir.File("img.pgm") +
        "', -1); m = cv2.imread('" + dir.File("mask.pgm") +
        "', -1); print(' '.join(map(str, np.bincount(i[m > 0], minlength=256))))\"");
    std::vector<uint32_t> want;
    std::istringstream in(counts);
    uint32_t c;
    while (in >> c) want.push_back(c);
    ASSERT_EQ(want.size(), 256u);
    uint32_t hist[256];
    ASSERT_EQ(Y_GetBitmapHistogram(gray.get(), hist, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(std::vector<uint32_t>(hist, hist + 256), want);
    // the same through 24-bit rows, one channel
    Bitmap rgb;
    ASSERT_EQ(Y_CreateBitmap(rgb.get(), 1, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> r(size_t(rgb->nBytesPerLine), 0);
        for (int x = 0; x < w; ++x) r[size_t(3 * x + 2)] = levels[size_t(y * w + x)];
        ipt::PutRow(rgb.get(), y, r);
    }
    OddRegion(rgb.get());
    ASSERT_EQ(Y_GetBitmapHistogram(rgb.get(), hist, CHANNEL_RED), YX_OK);
    EXPECT_EQ(std::vector<uint32_t>(hist, hist + 256), want);
}

// A 1-bit row whose region covers columns 3 to 12 counts those 10 pixels;
// equalisation divides by the region's area.
TEST(Region, OneBitCountsAndEqualiseArea) {
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Bitmap bmp;
    ipt::Make(bmp, 20, 3, 1, 0, bw);
    const RECT r{3, 1, 13, 2};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    ipt::PutRow(bmp.get(), 1, std::vector<uint8_t>(size_t(bmp->nBytesPerLine), 0xF0));
    uint32_t hist[256];
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), hist, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(hist[0] + hist[255], 10u);
    EXPECT_EQ(hist[255], 5u);  // columns 3-7 and 12-15 of 0xF0 0xF0: 3..7 are 4 set (4-7), 12..12 one

    const int w = 10, h = 10;
    std::vector<uint8_t> levels(size_t(w * h), 10);
    for (int i = 0; i < 50; ++i) levels[size_t(i)] = 200;
    Bitmap gray;
    ipt::MakeGray8(gray, w, h, levels);
    const RECT half{0, 0, 10, 5};  // only the 200s
    ASSERT_EQ(Y_SetBitmapRgnRect(gray.get(), nullptr, &half, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_HistoEqualizeBitmap(gray.get()), YX_OK);
    const auto c = ipt::PaletteColours(gray.get());
    EXPECT_EQ(c[0] & 0xFF, 255u);   // all of the region at 200: the top
    EXPECT_EQ(c[99] & 0xFF, 10u);   // outside kept
}

// A window-levelled gray bitmap with a region becomes plain gray first.
TEST(Region, WindowLevelledWithRegionBecomesPlainGray) {
    Bitmap bmp;
    ipt::Make(bmp, 6, 2, 16, ORDER_GRAY, nullptr);
    auto *lut = static_cast<RGBQUAD *>(Y_OsAlloc(65536 * 4));
    for (int i = 0; i < 65536; ++i) lut[i] = RGBQUAD{uint8_t(i >> 8), uint8_t(i >> 8), uint8_t(i >> 8), 0};
    bmp->pLUT = lut;
    bmp->nLUTLength = 65536;
    bmp->uFlags |= BITMAP_USELUT;
    const RECT r{0, 0, 3, 2};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    EXPECT_FALSE(bmp->pLUT && (bmp->uFlags & BITMAP_USELUT));
    const auto row = ipt::Row(bmp.get(), 0);
    EXPECT_EQ(row[0] | row[1] << 8, 0xFFFF);
    EXPECT_EQ(row[6] | row[7] << 8, 0);
}

// Auto-trim searches the region's bounds only.
TEST(Region, AutoTrimWithinRegion) {
    const int w = 40, h = 30;
    std::vector<uint8_t> levels(size_t(w * h), 255);
    levels[size_t(3 * w + 3)] = 0;     // outside the region
    levels[size_t(15 * w + 20)] = 0;   // inside
    Bitmap bmp;
    ipt::MakeGray8(bmp, w, h, levels);
    const RECT r{10, 10, 35, 25};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    RECT rc{};
    ASSERT_EQ(Y_GetAutoTrimRect(bmp.get(), 0, &rc), YX_OK);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 15);
    EXPECT_EQ(rc.right, 21);
    EXPECT_EQ(rc.bottom, 16);
}

} // namespace

} // namespace region_test
