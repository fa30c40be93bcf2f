// Palettes: fixed and gray palettes, handles and arrays, a bitmap's palette,
// and the grayscale tests.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// RGBQUAD keeps blue first, so the arguments are reordered here. The flags go into rgbReserved,
// and BYTE() keeps the low eight bits of each value.
RGBQUAD Rgb(int r, int g, int b, int flags = 0) {
    return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(flags)};
}

// rgbReserved takes no part; checks that care about the flag byte use memcmp instead.
bool SameRgb(const RGBQUAD &a, const RGBQUAD &b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Channel level i of an n-bit channel.
int Level(int i, int n) {
    // Adding 0.5 rounds to the nearest level: for 3 bits, i = 2 gives 72.86 and so 73.
    // Y_CreateGrayPalette rounds down to 72 there, so this helper does not fit its palettes.
    const double max = (1 << n) - 1;
    return static_cast<int>(255.0 * i / max + 0.5);
}

TEST(FixedPalette, EveryDepthFollowsItsChannelBits) {
    struct {
        // The channel bits add up to the depth, as in 7 = 2 + 3 + 2. Depths 1, 2 and 4 are not
        // split this way and are checked one by one below.
        int bits, rBits, gBits, bBits;
    } packed[] = {{3, 1, 1, 1}, {5, 2, 2, 1}, {6, 2, 2, 2}, {7, 2, 3, 2}, {8, 3, 3, 2}};
    for (const auto &p : packed) {
        RGBQUAD pal[256];
        ASSERT_EQ(Y_GetFixedPalette(pal, p.bits), YX_OK);
        ASSERT_EQ(std::memcmp(pal, Y_IntGetFixedPalette(p.bits), (1u << p.bits) * sizeof(RGBQUAD)), 0);
        for (int i = 0; i < (1 << p.bits); ++i) {
            // Blue sits in the low bits of the index, green above it and red on top. At 8 bits,
            // entry 181 (10110101) splits into b = 1, g = 5 and r = 5, which is the colour (182,
            // 182, 85).
            const int b = i & ((1 << p.bBits) - 1);
            const int g = (i >> p.bBits) & ((1 << p.gBits) - 1);
            const int r = i >> (p.bBits + p.gBits);
            ASSERT_TRUE(SameRgb(pal[i], Rgb(Level(r, p.rBits), Level(g, p.gBits), Level(b, p.bBits))))
                << p.bits << " bits, entry " << i;
            ASSERT_EQ(pal[i].rgbReserved, 0);
        }
    }
    RGBQUAD pal[256];
    ASSERT_EQ(Y_GetFixedPalette(pal, 1), YX_OK);
    EXPECT_TRUE(SameRgb(pal[0], Rgb(0, 0, 0)) && SameRgb(pal[1], Rgb(255, 255, 255)));
    ASSERT_EQ(Y_GetFixedPalette(pal, 2), YX_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameRgb(pal[i], Rgb(85 * i, 85 * i, 85 * i))) << i;
    ASSERT_EQ(Y_GetFixedPalette(pal, 4), YX_OK);
    // In entries 0 to 7, bit 0 of the index adds red, bit 1 green and bit 2 blue, each at 128;
    // entries 9 to 15 do the same at 255. Entry 8 breaks the pattern with the lighter gray 192.
    const int sixteen[16][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {128, 128, 128},
                                {192, 192, 192}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                                {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SameRgb(pal[i], Rgb(sixteen[i][0], sixteen[i][1], sixteen[i][2]))) << i;
    // Depth 0: the identity gray palette.
    ASSERT_EQ(Y_GetFixedPalette(pal, 0), YX_OK);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(SameRgb(pal[i], Rgb(i, i, i))) << i;
    EXPECT_EQ(Y_GetFixedPalette(pal, 9), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetFixedPalette(pal, -1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetFixedPalette(nullptr, 8), YX_ERR_PARAMETER);
    // The pointer form has no table for depth 0, although Y_GetFixedPalette fills in 256 grays for
    // it.
    EXPECT_EQ(Y_IntGetFixedPalette(0), nullptr);
    EXPECT_EQ(Y_IntGetFixedPalette(9), nullptr);
    EXPECT_EQ(Y_IntGetFixedPalette(8), Y_IntGetFixedPalette(8)); // shared, not copied
}

TEST(PaletteHandle, EntriesAndFlagsTravelBothWays) {
    std::vector<RGBQUAD> in(20);
    // The flag byte cycles through 0 to 3, so the memcmp below also notices lost flags.
    for (int i = 0; i < 20; ++i)
        in[i] = Rgb(i * 10, 255 - i, i * 3, i % 4);
    HPALETTE h = Y_CreatePalette(in.data(), 20);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Y_GetPaletteSize(h), 20);
    std::vector<RGBQUAD> out(20);
    EXPECT_EQ(Y_GetPaletteEntries(h, 0, 20, out.data()), 20);
    EXPECT_EQ(std::memcmp(in.data(), out.data(), 20 * sizeof(RGBQUAD)), 0);
    // A range that runs past the end is shortened, not refused: 20 - 18 leaves 2 entries.
    EXPECT_EQ(Y_GetPaletteEntries(h, 18, 5, out.data()), 2); // only what the handle holds
    EXPECT_EQ(std::memcmp(&out[0], &in[18], 2 * sizeof(RGBQUAD)), 0);

    const RGBQUAD two[2] = {Rgb(1, 2, 3, 1), Rgb(4, 5, 6, 2)};
    // Written before the copy is made, so finding both entries in d shows that Y_DupPalette takes
    // the current contents, not those given at creation.
    EXPECT_EQ(Y_SetPaletteEntries(h, 5, 2, two), 2);
    HPALETTE d = Y_DupPalette(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Y_GetPaletteEntries(d, 0, 20, out.data()), 20);
    EXPECT_EQ(std::memcmp(&out[5], two, sizeof two), 0);

    // Flag bytes are not compared.
    in[5] = Rgb(1, 2, 3, 0);
    in[6] = Rgb(4, 5, 6, 0);
    EXPECT_EQ(Y_CompareHandleToPalette(d, in.data(), 20), 1);
    // Green of entry 7 goes from 248 to 249; one level is enough to make the palettes differ.
    in[7].rgbGreen ^= 1;
    EXPECT_EQ(Y_CompareHandleToPalette(d, in.data(), 20), 0);
    EXPECT_EQ(Y_CompareHandleToPalette(d, in.data(), 7), 1); // up to count
    EXPECT_EQ(Y_CompareHandleToPalette(nullptr, in.data(), 7), 1); // no entries delivered

    EXPECT_EQ(Y_CreatePalette(in.data(), 257), nullptr);
    EXPECT_EQ(Y_GetPaletteSize(nullptr), 0);
    EXPECT_EQ(Y_DupPalette(nullptr), nullptr);
    EXPECT_EQ(Y_GetPaletteEntries(nullptr, 0, 4, out.data()), 0);
    // d is a palette of its own, so each handle needs its own delete.
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    DeleteObject(reinterpret_cast<HGDIOBJ>(d));
}

TEST(PaletteHandle, FixedGrayAndSystemPalettes) {
    RGBQUAD q[256];
    // Depth 0 makes the same two-entry black and white palette as depth 1 here, whereas
    // Y_GetFixedPalette and Y_CreateGrayPalette take depth 0 as 256 grays.
    HPALETTE f0 = Y_CreateFixedPalette(0), f1 = Y_CreateFixedPalette(1);
    ASSERT_NE(f0, nullptr);
    EXPECT_EQ(Y_GetPaletteSize(f0), 2);
    EXPECT_EQ(Y_CompareHandleToPalette(f0, Y_IntGetFixedPalette(1), 2), 1);
    EXPECT_EQ(Y_CompareHandleToPalette(f1, Y_IntGetFixedPalette(1), 2), 1);
    HPALETTE f8 = Y_CreateFixedPalette(8);
    EXPECT_EQ(Y_GetPaletteSize(f8), 256);
    EXPECT_EQ(Y_CompareHandleToPalette(f8, Y_IntGetFixedPalette(8), 256), 1);
    EXPECT_EQ(Y_CreateFixedPalette(9), nullptr);

    // Gray levels rounded down: 3 bits give 0, 36, 72, 109, 145, 182, 218, 255.
    HPALETTE g3 = Y_CreateGrayPalette(3);
    ASSERT_EQ(Y_GetPaletteEntries(g3, 0, 8, q), 8);
    const int levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SameRgb(q[i], Rgb(levels[i], levels[i], levels[i]))) << i;
    HPALETTE g0 = Y_CreateGrayPalette(0);
    EXPECT_EQ(Y_GetPaletteSize(g0), 256);
    EXPECT_EQ(Y_CreateGrayPalette(9), nullptr);

    // True-colour screen: no system palette; a palette screen: its entries.
    YxTestSetScreen(24, 640, 480, nullptr, 0);
    EXPECT_EQ(Y_CreateSystemPalette(), nullptr);
    PALETTEENTRY sys[256];
    // PALETTEENTRY stores red first and RGBQUAD blue first, so the channels have to be swapped on
    // the way. They run differently to make a mix-up visible: entry 10 must come back as (10, 245,
    // 5).
    for (int i = 0; i < 256; ++i)
        sys[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    YxTestSetScreen(8, 640, 480, sys, 256);
    HPALETTE s = Y_CreateSystemPalette();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Y_GetPaletteEntries(s, 0, 256, q), 256);
    EXPECT_TRUE(SameRgb(q[10], Rgb(10, 245, 5)));
    // The screen setting outlives this test, so it goes back to 24 bits.
    YxTestSetScreen(24, 640, 480, nullptr, 0);
    for (HPALETTE h : {f0, f1, f8, g3, g0, s})
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

// Ties a kernel bitmap's storage to a scope: the constructor sets up the descriptor and then
// allocates, and the destructor frees, also when a failed ASSERT leaves the test early. Tests pass
// &b to the kernel and change its fields directly.
struct Bitmap {
    struct_YORL_Bitmap b;
    explicit Bitmap(int bits, int w = 8, int h = 4) {
        Y_InitBitmap(&b, w, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
};

TEST(BitmapPalette, ReadReplaceAndFixed) {
    Bitmap bm(8);
    ASSERT_EQ(Y_CreateBitmapFixedPalette(&bm.b), YX_OK);
    RGBQUAD q[256];
    ASSERT_EQ(Y_GetBitmapColors(&bm.b, 0, 256, q), YX_OK);
    EXPECT_EQ(std::memcmp(q, Y_IntGetFixedPalette(8), sizeof q), 0);

    const RGBQUAD repl[3] = {Rgb(1, 2, 3, 1), Rgb(4, 5, 6), Rgb(7, 8, 9, 2)};
    ASSERT_EQ(Y_PutBitmapColors(&bm.b, 100, 3, repl), YX_OK);
    // Reads entries 99 to 103, one more on each side than the 100 to 102 just written, so q[0] and
    // q[4] show whether a neighbour was overwritten.
    ASSERT_EQ(Y_GetBitmapColors(&bm.b, 99, 5, q), YX_OK);
    EXPECT_EQ(std::memcmp(&q[1], repl, sizeof repl), 0);
    EXPECT_EQ(std::memcmp(&q[0], &Y_IntGetFixedPalette(8)[99], sizeof(RGBQUAD)), 0);
    EXPECT_EQ(std::memcmp(&q[4], &Y_IntGetFixedPalette(8)[103], sizeof(RGBQUAD)), 0);

    // 250 + 10 passes the end of the 256 entries. Unlike Y_GetPaletteEntries, the bitmap calls
    // fail here instead of handling a shorter range.
    EXPECT_EQ(Y_PutBitmapColors(&bm.b, 250, 10, repl), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PutBitmapColors(&bm.b, -1, 2, repl), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PutBitmapColors(nullptr, 0, 2, repl), YX_ERR_BITMAP);
    EXPECT_EQ(Y_GetBitmapColors(&bm.b, 0, 0, q), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapColors(&bm.b, 250, 10, q), YX_ERR_PARAMETER); // fewer read than asked
    EXPECT_EQ(Y_GetBitmapColors(nullptr, 0, 1, q), YX_ERR_BITMAP);

    struct_YORL_Bitmap bare;
    Y_InitBitmap(&bare, 4, 4, 8);
    EXPECT_EQ(Y_PutBitmapColors(&bare, 0, 1, repl), YX_ERR_BITMAP); // not allocated
    Bitmap deep(24);
    EXPECT_EQ(Y_GetBitmapColors(&deep.b, 0, 1, q), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PutBitmapColors(&deep.b, 0, 0, repl), YX_ERR_PARAMETER);

    // The fixed palette by colour count; other counts change nothing.
    Bitmap four(4);
    ASSERT_EQ(Y_CreateBitmapFixedPalette(&four.b), YX_OK);
    EXPECT_EQ(Y_CompareHandleToPalette(four.b.hPalette, Y_IntGetFixedPalette(4), 16), 1);
    // The palette is picked by nColors, not by the depth. 12 fits no fixed palette, so the call
    // has to leave the old handle in place.
    four.b.nColors = 12;
    HPALETTE before = four.b.hPalette;
    EXPECT_EQ(Y_CreateBitmapFixedPalette(&four.b), 0);
    EXPECT_EQ(four.b.hPalette, before);
    four.b.nColors = 16;
    EXPECT_EQ(Y_CreateBitmapFixedPalette(nullptr), YX_ERR_BITMAP);
}

TEST(GrayScale, Palettes) {
    std::vector<RGBQUAD> ramp16(16), down256(256);
    for (int i = 0; i < 16; ++i)
        ramp16[i] = Rgb(17 * i, 17 * i, 17 * i);
    for (int i = 0; i < 256; ++i)
        down256[i] = Rgb(255 - i, 255 - i, 255 - i);
    // Rising from black to white is not enough: with 128 in the middle this still counts as not
    // ordered.
    const RGBQUAD three[3] = {Rgb(0, 0, 0), Rgb(128, 128, 128), Rgb(255, 255, 255)};
    const RGBQUAD bw[2] = {Rgb(0, 0, 0), Rgb(255, 255, 255, 7)};
    const RGBQUAD wb[2] = {Rgb(255, 255, 255), Rgb(0, 0, 0)};
    // Two grays that stop at 128 miss the white end, so they are not ordered either.
    const RGBQUAD bg[2] = {Rgb(0, 0, 0), Rgb(128, 128, 128)};
    const RGBQUAD colour[2] = {Rgb(0, 0, 0), Rgb(255, 255, 254)};
    const RGBQUAD one[1] = {Rgb(0, 0, 0)};
    struct {
        const RGBQUAD *p;
        int n, expected;
    } cases[] = {
        {ramp16.data(), 16, GRAY_ORDEREDNORMAL}, {down256.data(), 256, GRAY_ORDEREDREVERSE},
        {three, 3, GRAY_NOTORDERED},             {bw, 2, GRAY_ORDEREDNORMAL},
        {wb, 2, GRAY_ORDEREDREVERSE},            {bg, 2, GRAY_NOTORDERED},
        {colour, 2, GRAY_NO},                    {one, 1, GRAY_ORDEREDNORMAL},
        {one, 0, GRAY_NO},                       {nullptr, 4, GRAY_NO},
        {Y_IntGetFixedPalette(2), 4, GRAY_ORDEREDNORMAL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Y_IsGrayScalePalette(c.p, c.n), c.expected) << c.n;
}

TEST(GrayScale, Bitmaps) {
    EXPECT_EQ(Y_IsGrayScaleBitmap(nullptr), GRAY_NO);
    Bitmap pal(8);
    HPALETTE g = Y_CreateGrayPalette(8);
    // The test leaves g attached to the bitmap and does not delete it itself.
    pal.b.hPalette = g;
    EXPECT_EQ(Y_IsGrayScaleBitmap(&pal.b), GRAY_ORDEREDNORMAL);
    Bitmap fixed(4);
    Y_CreateBitmapFixedPalette(&fixed.b);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&fixed.b), GRAY_NO);
    Bitmap none(4);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&none.b), GRAY_NO); // no palette to read
    Bitmap colour(24);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&colour.b), GRAY_NO);

    // Deep gray: gray without a table in use; with one, only the entries the
    // window can reach are looked at, never past the table's end.
    Bitmap deep(16);
    deep.b.nOrder = ORDER_GRAY;
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_ORDEREDNORMAL);
    auto *lut = static_cast<RGBQUAD *>(Y_OsAlloc(256 * sizeof(RGBQUAD)));
    for (int i = 0; i < 256; ++i)
        lut[i] = Rgb(i, i, i);
    // The one entry that is not gray; the results below turn on whether the window reaches it.
    lut[200] = Rgb(200, 0, 0);
    deep.b.pLUT = lut;
    deep.b.nLUTLength = 256;
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_ORDEREDNORMAL); // table not in use
    // With the flag set the table counts. Bits 8 to 15 make an 8-bit window that reaches entries 0
    // to 255, and so entry 200.
    deep.b.uFlags |= BITMAP_USELUT;
    deep.b.nLowBit = 8;
    deep.b.nHighBit = 15;
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_NO);
    deep.b.nLowBit = 9; // 7 bits: entries 0-127
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_ORDEREDNORMAL);
    // Sixteen bits could address 65536 entries; nLUTLength holds the scan to 256, which still
    // takes in entry 200.
    deep.b.nLowBit = 0; // a 16-bit window over a 256-entry table
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_NO);
    lut[200] = Rgb(200, 200, 200);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&deep.b), GRAY_ORDEREDNORMAL);
}

} // namespace
