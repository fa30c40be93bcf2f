// Window level made permanent, and the smallest and largest samples and
// bits of deep gray bitmaps (against pamsumm).
#include "imgproc_testkit.h"

namespace {

using ipt::Bitmap;

// The height is the sample count divided by w, so w must not be 0 and the count should be a
// multiple of it. Each row is built at full line length with zeroed padding, and samples are
// copied in the byte order of the machine.
void Fill16(Bitmap &bmp, const std::vector<uint16_t> &s, int w) {
    const int h = int(s.size()) / w;
    ipt::Make(bmp, w, h, 16, ORDER_GRAY, nullptr);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
        std::memcpy(r.data(), s.data() + size_t(y) * w, size_t(w) * 2);
        ipt::PutRow(bmp.get(), y, r);
    }
}

TEST(MinMax, SixteenAndTwelveBitEqualPamsumm) {
    ipt::ScratchDir dir;
    // Samples are written as big-endian 16-bit values, as PGM requires for a maximum above 255.
    // The constant seed gives the same picture on every run.
    ipt::Run(std::string(ipt::Python()) + " -c \"import numpy as np; "
             "a = np.random.default_rng(3).integers(700, 60000, (19, 33)).astype('>u2'); "
             "open('" + dir.File("g.pgm") + "', 'wb').write(b'P5\\n33 19\\n65535\\n' + a.tobytes())\"");
    const auto num = [&](const char *what) {
        return uint32_t(std::stoul(ipt::Capture("pamsumm " + std::string(what) + " -brief " + dir.File("g.pgm"))));
    };
    const uint32_t lo = num("-min"), hi = num("-max");
    for (const int bpp : {16, 12}) {
        SCOPED_TRACE(bpp);
        Bitmap bmp;
        // Loaded anew in each pass, because the 12-bit pass converts the bitmap in place.
        ASSERT_EQ(ipt::Load(dir.File("g.pgm"), bmp, 0, ORDER_GRAY), YX_OK);
        ASSERT_EQ(bmp->nBitsPerPixel, 16);
        uint32_t mn = 0, mx = 0;
        if (bpp == 12) {
            ASSERT_EQ(Y_GrayScaleBitmap(bmp.get(), 12), YX_OK);
            // the 12-bit samples as pamdepth scales them
            ipt::Run("pamdepth 4095 " + dir.File("g.pgm") + " > " + dir.File("g12.pgm"));
            ASSERT_EQ(Y_GetMinMaxVal(bmp.get(), &mn, &mx), YX_OK);
            const auto n12 = [&](const char *what) {
                return uint32_t(std::stoul(ipt::Capture("pamsumm " + std::string(what) + " -brief " + dir.File("g12.pgm"))));
            };
            // A tolerance of 1 allows for different rounding when 16 bits are scaled down to 12.
            EXPECT_NEAR(double(mn), double(n12("-min")), 1.0);
            EXPECT_NEAR(double(mx), double(n12("-max")), 1.0);
        } else {
            ASSERT_EQ(Y_GetMinMaxVal(bmp.get(), &mn, &mx), YX_OK);
            EXPECT_EQ(mn, lo);
            EXPECT_EQ(mx, hi);
        }
        // raw samples: the window plays no part
        bmp->nLowBit = 3;
        bmp->nHighBit = 6;
        uint32_t mn2 = 0, mx2 = 0;
        ASSERT_EQ(Y_GetMinMaxVal(bmp.get(), &mn2, &mx2), YX_OK);
        EXPECT_EQ(mn2, mn);
        EXPECT_EQ(mx2, mx);
        // Both outputs are optional: the call succeeds with neither.
        EXPECT_EQ(Y_GetMinMaxVal(bmp.get(), nullptr, nullptr), YX_OK);
    }
}

TEST(MinMax, BitsAndErrors) {
    Bitmap bmp;
    // 0x0010 sets bit 4 and 0x0300 sets bits 8 and 9, so over all samples the lowest set bit is 4
    // and the highest 9.
    Fill16(bmp, {0x0010, 0x0300, 0, 0x0300}, 2);
    int lo = 0, hi = 0;
    ASSERT_EQ(Y_GetMinMaxBits(bmp.get(), &lo, &hi), YX_OK);
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 9);
    Bitmap zero;
    // No bit is set anywhere, and the results cross: low 16 is above high -1, which tells an empty
    // bitmap from one that uses bit 0.
    Fill16(zero, {0, 0, 0}, 3);
    ASSERT_EQ(Y_GetMinMaxBits(zero.get(), &lo, &hi), YX_OK);
    EXPECT_EQ(lo, 16);
    EXPECT_EQ(hi, -1);
    // Starting at 1 shows that the zeros checked below were really written.
    uint32_t mn = 1, mx = 1;
    ASSERT_EQ(Y_GetMinMaxVal(zero.get(), &mn, &mx), YX_OK);
    EXPECT_EQ(mn, 0u);
    EXPECT_EQ(mx, 0u);
    Bitmap top;
    // 0x0001 supplies bit 0 and 0x8000 bit 15, the two ends of a 16-bit sample.
    Fill16(top, {0x8000, 0xFFFF, 0x0001}, 3);
    ASSERT_EQ(Y_GetMinMaxBits(top.get(), &lo, &hi), YX_OK);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 15);

    EXPECT_EQ(Y_GetMinMaxVal(nullptr, &mn, &mx), YX_ERR_BITMAP);
    Bitmap rgb;
    ipt::Make(rgb, 2, 2, 24, ORDER_BGR, nullptr);
    EXPECT_EQ(Y_GetMinMaxVal(rgb.get(), &mn, &mx), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetMinMaxBits(rgb.get(), &lo, &hi), YX_ERR_PARAMETER);
    // a window whose high bit lies below its low bit is refused before any row
    bmp->nLowBit = 9;
    bmp->nHighBit = 3;
    EXPECT_EQ(Y_GetMinMaxVal(bmp.get(), &mn, &mx), YX_ERR_BITMAP);
}

TEST(WindowLevel, GrayAndColourTables) {
    // 12-bit samples 0, 0x123, 0xABC, 0xFFF
    auto make12 = [](Bitmap &bmp) {
        ipt::Make(bmp, 4, 1, 12, ORDER_GRAY, nullptr);
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
        // Two samples share three bytes, low bits first: 0x00, 0x30, 0x12 give 0x000 and 0x123,
        // and 0xBC, 0xFA, 0xFF give 0xABC and 0xFFF.
        const uint8_t packed[6] = {0x00, 0x30, 0x12, 0xBC, 0xFA, 0xFF};
        std::memcpy(r.data(), packed, 6);
        ipt::PutRow(bmp.get(), 0, r);
    };
    {
        // low -5 and high -1: the whole window, stored in the record
        Bitmap bmp;
        make12(bmp);
        // A negative low bit becomes 0 and a high bit of -1 the top bit, 11. Sample 0xABC is 2748,
        // and 2748 * 255 / 4095 gives 171.
        ASSERT_EQ(Y_WindowLevelBitmap(bmp.get(), -5, -1, nullptr, 0, 0), YX_OK);
        EXPECT_EQ(bmp->nBitsPerPixel, 8);
        EXPECT_EQ(Y_IsGrayScaleBitmap(bmp.get()), GRAY_ORDEREDNORMAL);
        const auto r = ipt::Row(bmp.get(), 0);
        EXPECT_EQ(r[0], 0);
        EXPECT_EQ(r[3], 255);
        EXPECT_NEAR(r[2], 0xABC * 255 / 4095, 1);
    }
    std::vector<RGBQUAD> gray(4096), colour(4096);
    for (int v = 0; v < 4096; ++v) {
        // Equal channels make a gray table, which yields an 8-bit result. Sample 0x123 shifted by
        // 4 is 0x12, so its gray is 255 - 18 = 237.
        const uint8_t g = uint8_t(255 - (v >> 4));
        gray[size_t(v)] = RGBQUAD{g, g, g, 0};
        // Unequal channels force 24-bit output and expose a swap of red and blue: sample 0xABC has
        // blue 0xBC, green 0xAB and red 0x80.
        colour[size_t(v)] = RGBQUAD{uint8_t(v & 255), uint8_t(v >> 4), 0x80, 0};
    }
    {
        Bitmap bmp;
        make12(bmp);
        ASSERT_EQ(Y_WindowLevelBitmap(bmp.get(), 0, 11, gray.data(), 4096, 0), YX_OK);
        EXPECT_EQ(bmp->nBitsPerPixel, 8);
        const auto c = ipt::PaletteColours(bmp.get());
        EXPECT_EQ(c[0] & 0xFF, 255u);
        EXPECT_EQ(c[1] & 0xFF, uint32_t(255 - 0x12));
        EXPECT_EQ(c[3] & 0xFF, 0u);
    }
    for (const int order : {0, 1}) {
        SCOPED_TRACE(order);
        Bitmap bmp;
        make12(bmp);
        // Order 1 stores blue first, order 0 red first; green is in the middle either way.
        ASSERT_EQ(Y_WindowLevelBitmap(bmp.get(), 0, 11, colour.data(), 4096, order), YX_OK);
        ASSERT_EQ(bmp->nBitsPerPixel, 24);
        EXPECT_EQ(bmp->nOrder, order == 1 ? ORDER_BGR : ORDER_RGB);
        const auto r = ipt::Row(bmp.get(), 0);
        const uint16_t samples[4] = {0, 0x123, 0xABC, 0xFFF};
        for (int x = 0; x < 4; ++x) {
            const RGBQUAD &q = colour[samples[x]];
            const uint8_t *p = r.data() + 3 * x;
            EXPECT_EQ(p[order == 1 ? 0 : 2], q.rgbBlue) << x;
            EXPECT_EQ(p[1], q.rgbGreen) << x;
            EXPECT_EQ(p[order == 1 ? 2 : 0], q.rgbRed) << x;
        }
    }
}

TEST(WindowLevel, Errors) {
    Bitmap gray8;
    ipt::MakeGray8(gray8, 2, 1, {1, 2});
    EXPECT_EQ(Y_WindowLevelBitmap(gray8.get(), 0, 7, nullptr, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelBitmap(nullptr, 0, 7, nullptr, 0, 0), YX_ERR_BITMAP);
    Bitmap bmp;
    ipt::Make(bmp, 2, 1, 12, ORDER_GRAY, nullptr);
    // Refused in turn: an order other than 0 or 1, a table length of 16 without a table, and a low
    // bit above the high bit.
    EXPECT_EQ(Y_WindowLevelBitmap(bmp.get(), 0, 11, nullptr, 0, 2), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelBitmap(bmp.get(), 0, 11, nullptr, 16, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelBitmap(bmp.get(), 5, 3, nullptr, 0, 0), YX_ERR_PARAMETER);
    // a failing call keeps the bits it corrected and stored
    bmp->nLowBit = 4;
    // Low bit -1 is corrected to 0 and stored before high bit 12, past the top bit 11, is refused;
    // the 4 set above is gone.
    EXPECT_EQ(Y_WindowLevelBitmap(bmp.get(), -1, 12, nullptr, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(bmp->nLowBit, 0);
    bmp->nHighBit = 2;
    // High bit -1 means the top bit and not the stored 2, which would lie below low bit 5 and be
    // refused.
    EXPECT_EQ(Y_WindowLevelBitmap(bmp.get(), 5, -1, nullptr, 0, 0), YX_OK);
    EXPECT_EQ(bmp->nBitsPerPixel, 8);
}

} // namespace
