// Underlay: a gray texture lightens and darkens a bitmap inside its region,
// checked against ImageMagick's Mathematics compose of the tiled underlay.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <random>

// own namespace: the tests of a program are compiled as one unit
namespace underlay_test {

namespace {

using dtest::Bmp;

// Reads a whole stored line, padding included, so a caller can index the last pixel's bytes
// directly at any depth.
std::vector<uint8_t> Row(struct_YORL_Bitmap &b, int y) {
    std::vector<uint8_t> r(static_cast<size_t>(b.nBytesPerLine));
    Y_GetBitmapRow(&b, r.data(), y, static_cast<uint32_t>(r.size()));
    return r;
}

// The bitmap holds one palette handle, so the old one is deleted before the new one takes its
// place. The new palette is made for the bitmap's own depth.
void GrayPalette(struct_YORL_Bitmap &b) {
    if (b.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(b.hPalette));
    b.hPalette = Y_CreateGrayPalette(b.nBitsPerPixel);
}

// 8-bit gray underlay of the given levels (row by row).
void FillGray(Bmp &u, const std::vector<uint8_t> &levels) {
    // The bitmap must be 8 bits deep and `levels` must hold nWidth * nHeight entries without
    // padding, as each line is taken from offset y * nWidth, one byte per pixel.
    GrayPalette(u.b);
    for (int y = 0; y < u.b.nHeight; ++y)
        Y_PutBitmapRow(&u.b, &levels[size_t(y) * size_t(u.b.nWidth)], y, uint32_t(u.b.nWidth));
}

// Covers null pointers, an unknown flag and a bitmap that is merely initialised, the last one
// tried in both positions.
TEST(Underlay, Refusals) {
    Bmp b(4, 4, 24), u(2, 2, 8);
    GrayPalette(u.b);
    EXPECT_EQ(Y_UnderlayBitmap(nullptr, &u.b, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_UnderlayBitmap(&b.b, nullptr, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_UnderlayBitmap(&b.b, &u.b, 2), YX_ERR_PARAMETER);
    struct_YORL_Bitmap empty;
    Y_InitBitmap(&empty, 4, 4, 8);
    EXPECT_EQ(Y_UnderlayBitmap(&b.b, &empty, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_UnderlayBitmap(&empty, &u.b, 1), YX_ERR_BITMAP);
}

// A colour picture under a smaller tiled gray texture, with and without a
// region: ImageMagick's Sc + Dc - 0.50196 inside, the picture outside.
TEST(Underlay, TiledGrayEqualsImageMagickCompose) {
    pnm_oracle::ScratchDir d;
    // Neither side is a multiple of the tile: 45 = 3 * 13 + 6 and 31 = 3 * 9 + 4, so the last
    // tiles are cut at the right and bottom edges.
    const int W = 45, H = 31, UW = 13, UH = 9;
    // A fixed seed gives the same picture and texture on each run, so a mismatch can be
    // reproduced.
    std::mt19937 rng(107);
    pnm_oracle::Image pic{W, H, 3, 255, {}}, tex{UW, UH, 1, 255, {}};
    for (int i = 0; i < W * H * 3; ++i) pic.samples.push_back(rng() % 256);
    std::vector<uint8_t> levels;
    // Each level goes both to the toolkit's underlay and to the file ImageMagick tiles, so the two
    // sides work from the same texture.
    for (int i = 0; i < UW * UH; ++i) levels.push_back(uint8_t(rng() % 256)), tex.samples.push_back(levels.back());
    pnm_oracle::WritePnm(d.File("pic.ppm"), pic);
    pnm_oracle::WritePnm(d.File("tex.pgm"), tex);
    // The four arguments weigh Sc*Dc, Sc, Dc and a constant. 0.50196 * 255 is 128, so a picture
    // value of 100 under a texture value of 200 becomes 172.
    ASSERT_TRUE(pnm_oracle::Run("convert " + d.File("pic.ppm") + " \\( -size " + std::to_string(W) + "x" +
                                std::to_string(H) + " tile:" + d.File("tex.pgm") +
                                " -colorspace sRGB \\) -compose Mathematics -define compose:args=0,1,1,-0.50196"
                                " -composite -depth 8 ppm:" + d.File("out.ppm")));
    const pnm_oracle::Image want = pnm_oracle::ReadPnm(d.File("out.ppm"));
    ASSERT_EQ(want.width, W);
    ASSERT_EQ(want.height, H);

    for (int order : {ORDER_BGR, ORDER_RGB})
        for (int bits : {24, 32})
            for (bool region : {false, true}) {
                // The underlay is applied in place, so each combination starts from fresh bitmaps.
                Bmp b(W, H, bits, order), u(UW, UH, 8);
                FillGray(u, levels);
                const int px = bits / 8;
                for (int y = 0; y < H; ++y) {
                    // The filler lands in the bytes no channel is written to, which lets the
                    // 32-bit case below see whether the fourth byte was touched.
                    std::vector<uint8_t> row(size_t(b.b.nBytesPerLine), 0x5A);
                    for (int x = 0; x < W; ++x)
                        for (int k = 0; k < 3; ++k)
                            row[size_t(x * px + (order == ORDER_BGR ? 2 - k : k))] =
                                uint8_t(pic.samples[size_t((y * W + x) * 3 + k)]);
                    Y_PutBitmapRow(&b.b, row.data(), y, uint32_t(row.size()));
                }
                // The ellipse stays clear of all four edges, so there are pixels outside it on
                // each side that must keep the picture's values.
                if (region) {
                    RECT e{5, 3, 38, 27};
                    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b.b, nullptr, &e, Y_RGN_SET), YX_OK);
                }
                const dtest::PixelSet inside = region ? dtest::PixelSet::Of(b.b) : dtest::PixelSet::Whole(W, H);
                ASSERT_EQ(Y_UnderlayBitmap(&b.b, &u.b, 0), YX_OK);
                for (int y = 0; y < H; ++y) {
                    const auto row = Row(b.b, y);
                    for (int x = 0; x < W; ++x) {
                        const bool in = inside.px.count({x, y}) != 0;
                        for (int k = 0; k < 3; ++k) {
                            const int got = row[size_t(x * px + (order == ORDER_BGR ? 2 - k : k))];
                            const size_t s = size_t((y * W + x) * 3 + k);
                            // The comparison is exact, with no tolerance for rounding: inside
                            // against the composed file, outside against the untouched samples.
                            ASSERT_EQ(got, int(in ? want.samples[s] : pic.samples[s]))
                                << "bits " << bits << " order " << order << " region " << region << " at " << x
                                << "," << y << " channel " << k;
                        }
                        if (bits == 32) ASSERT_EQ(row[size_t(x * 4 + 3)], 0x5A) << "the fourth byte is kept";
                    }
                }
            }
}

// A white-and-black underlay two pixels wide: tiled it alternates by
// column, stretched it covers each half once.
TEST(Underlay, TiledAndStretched) {
    for (uint32_t flag : {0u, 1u}) {
        Bmp b(40, 6, 24, ORDER_BGR), u(2, 1, 8);
        FillGray(u, {255, 0});
        // The temporary vector lives until the end of the full statement, so its data stays valid
        // during the call.
        for (int y = 0; y < 6; ++y) Y_PutBitmapRow(&b.b, std::vector<uint8_t>(size_t(b.b.nBytesPerLine), 100).data(), y, uint32_t(b.b.nBytesPerLine));
        ASSERT_EQ(Y_UnderlayBitmap(&b.b, &u.b, flag), YX_OK);
        EXPECT_EQ(u.b.nWidth, 2) << "the underlay is left alone";
        for (int y = 0; y < 6; ++y) {
            const auto row = Row(b.b, y);
            for (int x = 0; x < 40; ++x) {
                // Stretched, each of the two underlay pixels covers 20 of the 40 columns; tiled,
                // the even columns get the white one.
                const bool white = flag ? x < 20 : (x & 1) == 0;
                // White gives 100 + 255 - 128 = 227. Black gives 100 - 128 = -28, which must clamp
                // to 0 and not wrap round.
                ASSERT_EQ(row[size_t(3 * x)], white ? 227 : 0) << "flag " << flag << " at " << x << "," << y;
            }
        }
    }
}

// Paletted bitmaps keep their palette and are dithered back to it: middle
// gray changes nothing, white and black move the picture's mean.
TEST(Underlay, PalettedBitmapsAreDitheredBack) {
    for (int level : {128, 255, 0}) {
        Bmp b(64, 4, 4), u(3, 3, 8);
        GrayPalette(b.b); // 16 levels, 17 apart
        // Kept to check afterwards that the bitmap still has the very same handle, not just an
        // equal palette.
        HPALETTE pal = b.b.hPalette;
        FillGray(u, std::vector<uint8_t>(9, uint8_t(level)));
        std::vector<uint8_t> row(32);
        // Two pixels share a byte, the left one in the high half: x = 2 stores 0x23. The indices
        // run 0 to 15 and repeat four times across the line.
        for (int x = 0; x < 64; x += 2) row[size_t(x / 2)] = uint8_t(((x & 15) << 4) | ((x + 1) & 15));
        for (int y = 0; y < 4; ++y) Y_PutBitmapRow(&b.b, row.data(), y, 32);
        ASSERT_EQ(Y_UnderlayBitmap(&b.b, &u.b, 0), YX_OK);
        EXPECT_EQ(b.b.hPalette, pal);
        EXPECT_EQ(b.b.nBitsPerPixel, 4);
        double got = 0, want = 0;
        for (int y = 0; y < 4; ++y) {
            const auto r = Row(b.b, y);
            for (int x = 0; x < 64; ++x) {
                const int idx = (r[size_t(x / 2)] >> (x & 1 ? 0 : 4)) & 15;
                // An offset of zero leaves each colour exactly on a palette entry, so dithering
                // has no error to spread and the indices must match one by one.
                if (level == 128) ASSERT_EQ(idx, x & 15) << "middle gray at " << x << "," << y;
                got += 17 * idx;
                // The ideal value before dithering: index 8 is 136, which gives 255 after clamping
                // under white and 8 under black.
                want += std::clamp(17 * (x & 15) + level - 128, 0, 255);
            }
        }
        // Dithered pixels can take just multiples of 17, so single pixels may be off and the means
        // over the 64 * 4 = 256 pixels are compared instead.
        EXPECT_NEAR(got / 256, want / 256, 4.0) << "level " << level;
    }
    // 1-bit: middle gray keeps the picture
    Bmp b(19, 5, 1), u(4, 4, 8);
    GrayPalette(b.b);
    FillGray(u, std::vector<uint8_t>(16, 128));
    std::vector<std::vector<uint8_t>> before;
    for (int y = 0; y < 5; ++y) {
        std::vector<uint8_t> row(size_t(b.b.nBytesPerLine));
        // The cast wraps at 256, giving varied bit patterns: the first line starts 0x35, 0x80,
        // 0xCB.
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(0x35 * (y + 1) + i * 0x4B);
        Y_PutBitmapRow(&b.b, row.data(), y, uint32_t(row.size()));
        // The line is read back from the bitmap, so the later comparison is against what it really
        // stored.
        before.push_back(Row(b.b, y));
    }
    ASSERT_EQ(Y_UnderlayBitmap(&b.b, &u.b, 1), YX_OK);
    for (int y = 0; y < 5; ++y) {
        const auto got = Row(b.b, y);
        for (int x = 0; x < 19; ++x) {
            // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1. Stopping at 19 pixels
            // leaves the unused bits of the last byte out of the comparison.
            const int bit = 7 - (x & 7);
            ASSERT_EQ((got[size_t(x >> 3)] >> bit) & 1, (before[size_t(y)][size_t(x >> 3)] >> bit) & 1) << x << "," << y;
        }
    }
}

} // namespace

} // namespace underlay_test
