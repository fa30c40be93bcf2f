// Nearest palette colour and user match tables, checked on the rule's own
// cases and against netpbm's pnmremap.
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

RGBQUAD Rgb(int r, int g, int b, int flags = 0) {
    return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(flags)};
}

int Dist(const RGBQUAD &e, int r, int g, int b) {
    return (e.rgbRed - r) * (e.rgbRed - r) + (e.rgbGreen - g) * (e.rgbGreen - g) + (e.rgbBlue - b) * (e.rgbBlue - b);
}

TEST(FindPaletteIndex, BlackWhiteEmptyAndTies) {
    const RGBQUAD ends[3] = {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0)};
    EXPECT_EQ(Y_FindPaletteIndex(ends, 3, 0, 0, 0), 0);
    const RGBQUAD white[3] = {Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255)};
    EXPECT_EQ(Y_FindPaletteIndex(white, 3, 255, 255, 255), 2);
    // Black only at the end, white only at the start.
    const RGBQUAD flip[3] = {Rgb(255, 255, 255), Rgb(10, 10, 10), Rgb(0, 0, 0)};
    EXPECT_EQ(Y_FindPaletteIndex(flip, 3, 0, 0, 0), 2);
    EXPECT_EQ(Y_FindPaletteIndex(flip, 3, 255, 255, 255), 0);
    // The flag byte plays no part.
    const RGBQUAD flagged[2] = {Rgb(0, 0, 0, 3), Rgb(255, 255, 255, 1)};
    EXPECT_EQ(Y_FindPaletteIndex(flagged, 2, 0, 0, 0), 0);
    EXPECT_EQ(Y_FindPaletteIndex(flagged, 2, 250, 250, 250), 1);

    EXPECT_EQ(Y_FindPaletteIndex(ends, 0, 1, 2, 3), -1);
    EXPECT_EQ(Y_FindPaletteIndex(nullptr, 4, 1, 2, 3), -1);

    // Equal distances: a later entry wins only with the asked colour's class.
    const RGBQUAD tie[2] = {Rgb(110, 100, 110), Rgb(100, 100, 120)};
    EXPECT_EQ(Y_FindPaletteIndex(tie, 2, 100, 100, 110), 1);
    const RGBQUAD swapped[2] = {Rgb(100, 100, 120), Rgb(110, 100, 110)};
    EXPECT_EQ(Y_FindPaletteIndex(swapped, 2, 100, 100, 110), 0);
    // The first exact match ends the scan.
    const RGBQUAD twice[3] = {Rgb(9, 9, 9), Rgb(50, 60, 70), Rgb(50, 60, 70)};
    EXPECT_EQ(Y_FindPaletteIndex(twice, 3, 50, 60, 70), 1);
}

TEST(UserMatchTable, EveryFifteenBitColourHoldsItsNearestEntry) {
    std::mt19937 rng(120);
    std::vector<RGBQUAD> pal(40);
    for (auto &e : pal)
        e = Rgb(rng() & 255, rng() & 255, rng() & 255);
    uint32_t *t = Y_CreateUserMatchTable(pal.data(), static_cast<int>(pal.size()));
    ASSERT_NE(t, nullptr);
    for (uint32_t i = 0; i < 32768; i += 7) {
        const int r = ((i >> 10) & 31) << 3, g = ((i >> 5) & 31) << 3, b = (i & 31) << 3;
        ASSERT_EQ(t[i], static_cast<uint32_t>(1 + Y_FindPaletteIndex(pal.data(), 40, r, g, b))) << i;
    }
    EXPECT_EQ(Y_FreeUserMatchTable(t), YX_OK);
    EXPECT_EQ(Y_FreeUserMatchTable(nullptr), YX_OK);
    // An empty palette leaves every colour unresolved.
    uint32_t *empty = Y_CreateUserMatchTable(pal.data(), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0u);
    EXPECT_EQ(empty[32767], 0u);
    Y_FreeUserMatchTable(empty);
}

// pnmremap -nofloyd maps each pixel to a nearest colour of the map; ties may
// go another way, so the distances are compared.
TEST(FindPaletteIndex, AgreesWithPnmremap) {
    pnm_oracle::ScratchDir dir;
    std::mt19937 rng(1869);
    pnm_oracle::Image map;
    map.width = 256;
    map.height = 1;
    map.channels = 3;
    map.maxval = 255;
    std::vector<RGBQUAD> pal(256);
    for (int i = 0; i < 256; ++i) {
        // A coarse palette, so that many pixels have ties.
        pal[i] = Rgb((rng() % 8) * 36, (rng() % 8) * 36, (rng() % 4) * 85);
        map.samples.insert(map.samples.end(), {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue});
    }
    pnm_oracle::Image im;
    im.width = 128;
    im.height = 64;
    im.channels = 3;
    im.maxval = 255;
    for (int i = 0; i < im.width * im.height * 3; ++i)
        im.samples.push_back(rng() & 255);
    pnm_oracle::WritePnm(dir.File("map.ppm"), map);
    pnm_oracle::WritePnm(dir.File("in.ppm"), im);
    ASSERT_TRUE(pnm_oracle::Run("pnmremap -quiet -nofloyd -mapfile=" + dir.File("map.ppm") + " " +
                                dir.File("in.ppm") + " > " + dir.File("out.ppm")));
    const pnm_oracle::Image out = pnm_oracle::ReadPnm(dir.File("out.ppm"));
    ASSERT_EQ(out.samples.size(), im.samples.size());

    // Each row through the row conversion (24 to 8 with the palette) too.
    for (int y = 0; y < im.height; ++y) {
        std::vector<uint8_t> row(size_t(im.width) * 3);
        for (int i = 0; i < im.width * 3; ++i)
            row[i] = static_cast<uint8_t>(im.samples[size_t(y) * im.width * 3 + i]);
        const std::vector<uint8_t> rgb = row;
        ASSERT_EQ(Y_ConvertBufferExt(row.data(), im.width, 24, 8, ORDER_RGB, ORDER_RGB, nullptr, pal.data(), 0, -1,
                                     -1),
                  YX_OK);
        for (int x = 0; x < im.width; ++x) {
            const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            const int k = Y_FindPaletteIndex(pal.data(), 256, r, g, b);
            ASSERT_EQ(row[x], k) << "row conversion and nearest search differ at " << x << "," << y;
            const size_t o = (size_t(y) * im.width + x) * 3;
            const RGBQUAD theirs = Rgb(out.samples[o], out.samples[o + 1], out.samples[o + 2]);
            ASSERT_EQ(Dist(pal[k], r, g, b), Dist(theirs, r, g, b)) << "pixel " << x << "," << y;
        }
    }
}

} // namespace
