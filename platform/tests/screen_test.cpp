#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

namespace {

struct CapsCase {
    int index;
    int trueColour; // default screen
    int palette;    // 8-bit palette device of 800 x 600
};

const CapsCase kCaps[] = {
    {HORZRES, 1024, 800},   {VERTRES, 768, 600},     {BITSPIXEL, 32, 8},       {PLANES, 1, 1},
    {LOGPIXELSX, 96, 96},   {LOGPIXELSY, 96, 96},    {SIZEPALETTE, 0, 256},    {NUMCOLORS, -1, 20},
    {NUMRESERVED, 0, 20},   {COLORRES, 24, 18},      {9999, 0, 0},
};

class Screen : public testing::Test {
protected:
    void TearDown() override { YxTestSetScreen(32, 1024, 768, nullptr, 0); }
};

TEST_F(Screen, DeviceCapsOfBothKinds) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const CapsCase &c : kCaps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.trueColour) << c.index;
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    PALETTEENTRY pe[4];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 4, pe), 0u); // no system palette in true colour

    YxTestSetScreen(8, 800, 600, nullptr, 0);
    for (const CapsCase &c : kCaps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.palette) << c.index;
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    YxTestSetScreen(24, 0, 0, nullptr, 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    YxTestSetScreen(4, 10, 10, nullptr, 0); // not a depth the screen takes
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0); // a released DC is refused
}

TEST_F(Screen, DefaultSystemPalette) {
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    PALETTEENTRY pe[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, pe), 256u);
    struct Fixed {
        int index;
        BYTE r, g, b;
    };
    const Fixed statics[] = {{0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},   {8, 192, 220, 192},
                             {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
                             {249, 255, 0, 0},     {252, 0, 0, 255},     {255, 255, 255, 255}};
    for (const Fixed &f : statics) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(pe[f.index].peRed, f.r);
        EXPECT_EQ(pe[f.index].peGreen, f.g);
        EXPECT_EQ(pe[f.index].peBlue, f.b);
    }
    // A rising gray ramp in between.
    for (int i = 10; i < 246; ++i) {
        EXPECT_EQ(pe[i].peRed, pe[i].peGreen);
        EXPECT_EQ(pe[i].peRed, pe[i].peBlue);
        if (i > 10) { EXPECT_GT(pe[i].peRed, pe[i - 1].peRed) << i; }
    }
    EXPECT_EQ(pe[10].peRed, 0);
    EXPECT_EQ(pe[245].peRed, 255);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 10, pe), 6u);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 256, 1, pe), 0u);
    ReleaseDC(nullptr, dc);
}

TEST_F(Screen, GivenSystemPalette) {
    PALETTEENTRY mine[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    YxTestSetScreen(8, 0, 0, mine, 3);
    HDC dc = GetDC(nullptr);
    PALETTEENTRY pe[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, pe), 256u);
    EXPECT_EQ(pe[2].peBlue, 9);
    EXPECT_EQ(pe[255].peRed, 255); // the rest stays as by default
    ReleaseDC(nullptr, dc);
}

TEST_F(Screen, EachGetDcIsItsOwnObject) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    HDC a = GetDC(nullptr), b = GetDC(nullptr);
    EXPECT_NE(a, b);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects + 2);
    EXPECT_EQ(ReleaseDC(nullptr, a), 1);
    EXPECT_EQ(GetDeviceCaps(b, PLANES), 1);
    EXPECT_EQ(ReleaseDC(nullptr, b), 1);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(GetDeviceCaps(nullptr, PLANES), 0);
}

} // namespace
