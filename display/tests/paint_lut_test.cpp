// Paint settings, window level, the row painters, the matrices and palettes,
// the paint method and the paint palette.
#include "display_testkit.h"
#include "paint_internal.h"

#include <cstring>
#include <set>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace paint_lut_test {

using dtest::Bmp;
using namespace yx::disp;

namespace {

// Copies the 256 entries into ints, so that range checks and failure messages deal with numbers
// and not characters.
std::vector<int> Lut(const struct_YORL_Bitmap &b) { return std::vector<int>(b.pPaintLUT, b.pPaintLUT + 256); }

// Restores the thread's display mode at the end of a test.
struct ModeGuard {
    // The mode is read when the guard is constructed, before the test sets anything, and the
    // destructor puts it back even when a failed ASSERT leaves the test early.
    uint32_t saved = Y_SetDisplayMode(0, 0);
    ~ModeGuard() { Y_SetDisplayMode(0xFFFFFFFFu, saved); }
    // The full mask replaces the whole mode, so flags from an earlier Set do not linger. Tests
    // therefore repeat DISPLAYMODE_DEFAULT each time they want it.
    void Set(uint32_t f) const { Y_SetDisplayMode(0xFFFFFFFFu, f); }
};

} // namespace

TEST(PaintLut, SettingsGiveTheTableTheirValues) {
    struct Case {
        int contrast, intensity, gamma;
        std::vector<std::pair<int, int>> entries; // index, value
    };
    // Gamma 200 uses the exponent 100 / 200: 255 * (128 / 255)^0.5 is about 180.7, stored as 181.
    // Intensity 500 lifts entry 0 to 128 and entry 100 to 228, and the sum is held at 255 from
    // entry 127 on. The ends are not symmetrical: intensity 1000 makes entry 0 white, while -1000
    // still leaves 1 in entry 255.
    const Case cases[] = {
        {0, 1000, 100, {{0, 255}, {128, 255}, {255, 255}}},
        {0, -1000, 100, {{0, 0}, {254, 0}, {255, 1}}},
        {0, 500, 100, {{0, 128}, {127, 255}, {100, 228}}},
        {0, 0, 200, {{128, 181}, {0, 0}, {255, 255}}},
        {1000, 0, 100, {{0, 0}, {31, 0}, {32, 0}, {165, 255}, {255, 255}, {98, 127}}},
        {100, 0, 100, {{2, 0}, {3, 0}, {231, 254}, {233, 255}}},
        {-500, 0, 100, {{0, 16}, {255, 16 + 179}}},
    };
    for (const Case &c : cases) {
        Bmp b(4, 4, 8);
        ASSERT_EQ(Y_SetPaintContrast(&b.b, c.contrast), YX_OK);
        ASSERT_EQ(Y_SetPaintIntensity(&b.b, c.intensity), YX_OK);
        ASSERT_EQ(Y_SetPaintGamma(&b.b, c.gamma), YX_OK);
        for (auto [i, v] : c.entries)
            EXPECT_EQ(b.b.pPaintLUT[i], v) << "C " << c.contrast << " I " << c.intensity << " G " << c.gamma << " [" << i << "]";
        // The flag tells whether the table differs from the identity; it has to go up with the
        // settings and come down again below.
        EXPECT_TRUE(b.b.uFlags & BITMAP_PAINTLUT);
        EXPECT_EQ(Y_GetPaintContrast(&b.b), c.contrast);
        EXPECT_EQ(Y_GetPaintIntensity(&b.b), c.intensity);
        EXPECT_EQ(Y_GetPaintGamma(&b.b), c.gamma);
        // back to neutral: the identity, flag cleared
        Y_SetPaintContrast(&b.b, 0), Y_SetPaintIntensity(&b.b, 0), Y_SetPaintGamma(&b.b, 100);
        // Neutral means contrast 0, intensity 0 and gamma 100, not gamma 0. The table must return
        // to the exact identity, so no rounding from the earlier settings may remain in it.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(b.b.pPaintLUT[i], i);
        EXPECT_FALSE(b.b.uFlags & BITMAP_PAINTLUT);
    }
}

TEST(PaintLut, RefusalsAndUnchangedValues) {
    Bmp b(4, 4, 24);
    EXPECT_EQ(Y_SetPaintIntensity(nullptr, 1), YX_ERR_BITMAP);
    // A structure that has only been through Y_InitBitmap is refused with the same code as a null
    // pointer.
    struct_YORL_Bitmap empty;
    Y_InitBitmap(&empty, 4, 4, 8);
    EXPECT_EQ(Y_SetPaintContrast(&empty, 1), YX_ERR_BITMAP);
    // Intensity and contrast run from -1000 to 1000, and 1001 and -1001 are the first values
    // outside. Gamma 0 is refused because the exponent 100 / gamma has no value there. The getter
    // after these calls shows that a refusal leaves the stored setting alone.
    EXPECT_EQ(Y_SetPaintIntensity(&b.b, 1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetPaintContrast(&b.b, -1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetPaintGamma(&b.b, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetPaintGamma(&b.b), 100);
    // a value equal to the stored one does not rebuild the table
    b.b.pPaintLUT[7] = 99;
    // The planted 99 is the witness: a rebuild from neutral settings would put 7 back into entry
    // 7. Setters must compare with the stored value before they touch the table, or entries
    // written directly by a caller would be lost.
    EXPECT_EQ(Y_SetPaintIntensity(&b.b, 0), YX_OK);
    EXPECT_EQ(Y_SetPaintGamma(&b.b, 100), YX_OK);
    EXPECT_EQ(b.b.pPaintLUT[7], 99);
}

TEST(PaintLut, NegativeGammaStaysInsideTheByte) {
    // A negative gamma makes the exponent negative, so dark entries grow far beyond 255 and entry
    // 0 divides by zero. The result has to be limited before it is converted to a byte. At the top
    // entry the base is 255 / 255 = 1, which gives 255 under any exponent.
    for (int g : {-100, -1, -300}) {
        Bmp b(2, 2, 8);
        ASSERT_EQ(Y_SetPaintGamma(&b.b, g), YX_OK);
        const std::vector<int> t = Lut(b.b);
        EXPECT_EQ(t[0], 255) << "entry 0 is infinite: the largest value";
        for (int v : t) EXPECT_TRUE(v >= 0 && v <= 255);
        // 255 * (n / 255)^(-100/g) + 0.5 where it fits
        if (g == -100) EXPECT_EQ(t[255], 255);
    }
}

TEST(WindowLevel, BitsTablesAndRefusals) {
    Bmp b(8, 2, 12, ORDER_GRAY);
    RGBQUAD table[16] = {};
    // RGBQUAD lists blue, green, red, so this entry has red 3, the value looked for in the copy
    // below.
    table[3] = RGBQUAD{1, 2, 3, 0};
    EXPECT_EQ(Y_WindowLevel(nullptr, 0, 11, nullptr, 0, 0), YX_ERR_BITMAP);
    // Each call breaks one rule: the low bit above the high bit, a length without a table, and a
    // flag other than 0 or 1.
    EXPECT_EQ(Y_WindowLevel(&b.b, 5, 4, nullptr, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevel(&b.b, 0, 11, nullptr, 4, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevel(&b.b, 0, 11, nullptr, 0, 2), YX_ERR_PARAMETER);
    // a negative high bit is the top bit
    ASSERT_EQ(Y_WindowLevel(&b.b, -3, -1, table, 16, 0), YX_OK);
    // The negative low bit -3 becomes 0, and the high bit -1 becomes 12 - 1 = 11.
    EXPECT_EQ(b.b.nDataLowBit, 0);
    EXPECT_EQ(b.b.nDataHighBit, 11);
    // The bitmap holds its own copy, so the caller's array may change or go out of scope after the
    // call.
    ASSERT_NE(b.b.pLUT, nullptr);
    EXPECT_NE(b.b.pLUT, table) << "the table is copied";
    EXPECT_EQ(b.b.nLUTLength, 16);
    EXPECT_EQ(b.b.pLUT[3].rgbRed, 3);
    EXPECT_FALSE(b.b.uFlags & BITMAP_USELUT);
    // flag 1 with bits 4..11 on a 0..11 bitmap: bits, minimum and maximum follow
    ASSERT_EQ(Y_WindowLevel(&b.b, 4, 11, table, 16, 1), YX_OK);
    // Bits 4 to 11 make a window 8 bits wide, so the values run from 0 to 2^8 - 1 = 255.
    EXPECT_EQ(b.b.nLowBit, 4);
    EXPECT_EQ(b.b.nHighBit, 11);
    EXPECT_EQ(b.b.nMinVal, 0);
    EXPECT_EQ(b.b.nMaxVal, 255);
    EXPECT_TRUE(b.b.uFlags & BITMAP_USELUT);
    // 77 is a marker that a recalculation would replace by 255. It shows that the extremes are
    // derived only when the bits really change.
    b.b.nMaxVal = 77; // a second identical call changes neither
    ASSERT_EQ(Y_WindowLevel(&b.b, 4, 11, table, 16, 1), YX_OK);
    EXPECT_EQ(b.b.nMaxVal, 77);
    // the bitmap's own table given back keeps its storage, never a longer count
    RGBQUAD *own = b.b.pLUT;
    // Here source and destination are the same memory, so the call must not free the table before
    // reading it. The claimed length of 1000 has to be cut to the 16 entries that exist, or later
    // lookups would run past the storage.
    ASSERT_EQ(Y_WindowLevel(&b.b, 4, 11, own, 1000, 1), YX_OK);
    EXPECT_EQ(b.b.pLUT, own);
    EXPECT_EQ(b.b.nLUTLength, 16);
    // A null table of length 0 is the way to remove the table; pointer and count are cleared
    // together.
    ASSERT_EQ(Y_WindowLevel(&b.b, 0, 11, nullptr, 0, 0), YX_OK);
    EXPECT_EQ(b.b.pLUT, nullptr);
    EXPECT_EQ(b.b.nLUTLength, 0);
}

TEST(WindowLevel, FillLutRampsAndNeverWritesPastTheTable) {
    auto entry = [](const RGBQUAD &q) { return std::to_string(q.rgbRed) + "," + std::to_string(q.rgbGreen) + "," + std::to_string(q.rgbBlue); };
    // An rgbReserved of 9 marks an entry that nobody has written.
    constexpr RGBQUAD kCanary{9, 9, 9, 9};
    {
        // colours inside the window: black below, ramp, white above; entry lo - 1 and the last untouched
        std::vector<RGBQUAD> t(16, kCanary);
        // With flag 1 the ramp runs over entries 4 to 8. Entry 6 is halfway: red climbs from 0 to
        // 50 of 100 and blue falls from 200 to 100. Entry 3, just below the window, and entry 15,
        // the maximum, keep the canary.
        ASSERT_EQ(Y_WindowLevelFillLUT(t.data(), 16, RGB(0, 0, 200), RGB(100, 0, 0), 4, 8, 0, 11, 0, 15, 1), YX_OK);
        EXPECT_EQ(entry(t[0]), "0,0,0");
        EXPECT_EQ(entry(t[2]), "0,0,0");
        EXPECT_EQ(t[3].rgbReserved, 9);
        EXPECT_EQ(entry(t[4]), "0,0,200");
        EXPECT_EQ(entry(t[6]), "50,0,100");
        EXPECT_EQ(entry(t[8]), "100,0,0");
        EXPECT_EQ(entry(t[9]), "255,255,255");
        EXPECT_EQ(entry(t[14]), "255,255,255");
        EXPECT_EQ(t[15].rgbReserved, 9);
    }
    {
        // gray inside, colours outside; uLow below the minimum starts at the minimum
        std::vector<RGBQUAD> t(16, kCanary);
        // With flag 0 the gap is at the low end of the window itself: entry 2 is skipped, the gray
        // ramp goes from black at 3 to white at 11, and the end colour already starts at entry 12.
        // The two flags thus differ by one entry at both edges, which callers see in their tables.
        ASSERT_EQ(Y_WindowLevelFillLUT(t.data(), 16, RGB(255, 0, 0), RGB(0, 255, 0), 0, 12, 0, 11, 2, 15, 0), YX_OK);
        EXPECT_EQ(entry(t[0]), "255,0,0");
        EXPECT_EQ(entry(t[1]), "255,0,0");
        EXPECT_EQ(t[2].rgbReserved, 9) << "entry lo is left as it was";
        EXPECT_EQ(entry(t[3]), "0,0,0");
        EXPECT_EQ(entry(t[11]), "255,255,255");
        EXPECT_EQ(entry(t[12]), "0,255,0");
        EXPECT_EQ(entry(t[14]), "0,255,0");
        EXPECT_EQ(t[15].rgbReserved, 9);
    }
    // a window past the table's end: nothing at or past uLUTLength is written
    for (uint32_t flags : {0u, 1u}) {
        // The vector has 64 entries but the call is told 8, so a write past the stated length
        // lands in the vector and is noticed. The first window starts inside the table and ends
        // far beyond it, the second lies wholly outside, and both calls still succeed.
        std::vector<RGBQUAD> t(64, kCanary);
        ASSERT_EQ(Y_WindowLevelFillLUT(t.data(), 8, RGB(1, 2, 3), RGB(4, 5, 6), 2, 4000, 0, 11, 0, 4095, flags), YX_OK);
        for (size_t i = 8; i < t.size(); ++i) ASSERT_EQ(t[i].rgbReserved, 9) << "entry " << i << " flags " << flags;
        std::vector<RGBQUAD> u(64, kCanary);
        ASSERT_EQ(Y_WindowLevelFillLUT(u.data(), 8, RGB(1, 2, 3), RGB(4, 5, 6), 100, 200, 0, 11, 0, 4095, flags), YX_OK);
        for (size_t i = 8; i < u.size(); ++i) ASSERT_EQ(u[i].rgbReserved, 9) << "entry " << i << " flags " << flags;
    }
    RGBQUAD one[1];
    // One fault per call: no table, high bit 2 below low bit 3, maximum 4 below minimum 5, window
    // end 2 below its start 3.
    EXPECT_EQ(Y_WindowLevelFillLUT(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelFillLUT(one, 1, 0, 0, 0, 0, 3, 2, 0, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelFillLUT(one, 1, 0, 0, 0, 0, 0, 0, 5, 4, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_WindowLevelFillLUT(one, 1, 0, 0, 3, 2, 0, 0, 0, 9, 0), YX_ERR_PARAMETER);
}

TEST(Painters, TableHasEveryCellOnceByName) {
    int n = 0;
    const PainterEntry *t = PainterTable(&n);
    EXPECT_EQ(n, 92);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) {
        const std::string kind = t[i].kind == PainterKind::Diffuse ? "Diffuse" : t[i].kind == PainterKind::Ordered ? "Ordered" : "Widen";
        // The name is rebuilt from the kind and the two depths, so an entry filed under the wrong
        // source or destination depth fails here.
        EXPECT_EQ(t[i].pszName, "Row" + kind + std::to_string(t[i].nSrcBits) + "To" + std::to_string(t[i].nDstBits));
        names.insert(t[i].pszName);
    }
    // As many different names as entries means that no cell is listed twice. A new painter changes
    // both numbers.
    EXPECT_EQ(names.size(), 92u);
    // cells marked none have no painter
    EXPECT_EQ(ChooseDitherPainter(1, 1, false), nullptr);
    EXPECT_EQ(ChooseDitherPainter(1, 4, true), nullptr);
    // Depth pairs without a painter return null, so code that picks one has to test the pointer
    // before calling through it. From 1 bit there is an ordered painter to 8 bits, but none to 4.
    EXPECT_NE(ChooseDitherPainter(1, 8, true), nullptr);
    EXPECT_EQ(ChooseDitherPainter(24, 24, false), nullptr);
    int out = 0;
    EXPECT_EQ(ChooseWidenPainter(4, false, &out), nullptr);
    EXPECT_NE(ChooseWidenPainter(16, true, &out), nullptr);
    // The last argument receives the depth the chosen painter writes: 8 bits when gray output is
    // asked for, 24 otherwise. The caller needs it to size the row buffer, and callers that know
    // the depth pass null.
    EXPECT_EQ(out, 8);
    EXPECT_NE(ChooseWidenPainter(16, false, &out), nullptr);
    EXPECT_EQ(out, 24);
}

TEST(Painters, MatricesAndPalettes) {
    // The clustered matrix holds each multiple of 4 from 0 to 252 exactly once, so the 64
    // thresholds are all different.
    std::multiset<int> clustered(&kThresholds[0][0][0], &kThresholds[0][0][0] + 64);
    for (int v = 0; v < 256; v += 4) EXPECT_EQ(clustered.count(v), 1u) << v;
    std::multiset<int> dispersed(&kThresholds[1][0][0], &kThresholds[1][0][0] + 64);
    // The dispersed matrix is not such a permutation: 232 stands in it twice and 252 is absent.
    // Evening it out would change dithered output.
    EXPECT_EQ(dispersed.count(232), 2u);
    EXPECT_EQ(dispersed.count(252), 0u);
    EXPECT_EQ(kThresholds[1][7][4], 240);
    const RGBQUAD *cube = CubePalette216();
    // The cube index is 36 * red + 6 * green + blue with levels 0 to 5 in steps of 51, so levels
    // 1, 2, 5 give 51, 102, 255. The cube ends at 215, and entry 230 behind it is black.
    EXPECT_EQ(cube[36 + 6 * 2 + 5].rgbRed, 51);
    EXPECT_EQ(cube[36 + 6 * 2 + 5].rgbGreen, 102);
    EXPECT_EQ(cube[36 + 6 * 2 + 5].rgbBlue, 255);
    EXPECT_EQ(cube[230].rgbRed | cube[230].rgbGreen | cube[230].rgbBlue, 0);
    const RGBQUAD *f = Fixed256Palette();
    // The index packs three bits of red, three of green and two of blue. One step of red or green
    // is 255 / 7 = 36, and blue level 2 is 2 * 255 / 3 = 170.
    EXPECT_EQ(f[0xFF].rgbRed, 255);
    EXPECT_EQ(f[0x20].rgbRed, 36);
    EXPECT_EQ(f[0x04].rgbGreen, 36);
    EXPECT_EQ(f[0x02].rgbBlue, 170);
    const RGBQUAD *k = Y_IntGetFixedPalette(8);
    EXPECT_EQ(std::memcmp(k, f, 1024), 0) << "the kernel's fixed palette is the same";
    EXPECT_EQ(std::memcmp(Y_IntGetFixedPalette(4), Fixed16Palette(), 64), 0);
}

namespace {

// A 1-row bitmap whose row the painters read.
struct RowBmp {
    // The tests hand the pixels over in separate buffers, so this bitmap supplies the byte order,
    // window bits and tables. It is 64 pixels wide, enough for the longest row painted through it.
    Bmp bm;
    RowBmp(int bits, int order = ORDER_BGR) : bm(64, 1, bits, order) {}
    struct_YORL_Bitmap *operator->() { return &bm.b; }
    struct_YORL_Bitmap *get() { return &bm.b; }
};

RGBQUAD Gray(int v) { return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0}; }

} // namespace

TEST(Painters, SourceReadingAcrossLayouts) {
    ModeGuard mode;
    // 3-bit first = 3 starts at bit 9; widened into the high nibble of byte 0
    {
        RowBmp b(3);
        const uint8_t src[4] = {0x00, 0x50, 0x00, 0x00}; // pixel 3 = bits 9..11 = 101
        // The preset bits are guards. The low nibble F of byte 0 belongs to the next pixel and
        // must survive, as must the whole second byte.
        uint8_t dst[2] = {0x0F, 0xFF};
        ChooseWidenPainter(3, false, nullptr)(dst, src, b.get(), 3, 4);
        EXPECT_EQ(dst[0], 0x5F);
        EXPECT_EQ(dst[1], 0xFF);
    }
    // 12-bit odd first: the high 12 bits of the word at byte 3 * (first / 2) + 1
    {
        RowBmp b(12, ORDER_GRAY);
        // For pixel 3 the word starts at byte 3 * (3 / 2) + 1 = 4. The bytes 0x50, 0xAB read as
        // 0xAB50, and shifting out the low four bits leaves 0xAB5.
        uint8_t src[6] = {0, 0, 0, 0x00, 0x50, 0xAB}; // pixel 3 = 0xAB5
        uint8_t dst[1] = {};
        b->nDataLowBit = 0, b->nDataHighBit = 11;
        ChooseWidenPainter(12, true, nullptr)(dst, src, b.get(), 3, 4); // 8-bit window: top 8 bits
        EXPECT_EQ(dst[0], 0xAB);
    }
    // a 4-bit window without a table: 240 when dithered, 255 when widened
    {
        RowBmp b(16, ORDER_GRAY);
        b->nDataLowBit = 4, b->nDataHighBit = 7;
        // Through bits 4 to 7 the words 0x00F0 and 0x0010 give 15 and 1. Widening multiplies by
        // 17, so the full window reaches 255 and the second pixel becomes 17.
        const uint8_t src[4] = {0xF0, 0x00, 0x10, 0x00};
        uint8_t w[2] = {};
        ChooseWidenPainter(16, true, nullptr)(w, src, b.get(), 0, 2);
        EXPECT_EQ(w[0], 255);
        EXPECT_EQ(w[1], 17);
        // ordered to 8 bits on the fixed palette reads v << 4: 240 with offset -16..15
        uint8_t d[2] = {};
        ChooseDitherPainter(16, 8, true)(d, src, b.get(), 0, 1, 0, 0, nullptr, nullptr);
        // matrix (0,0) = 0: offset -16; 240 - 16 = 224 -> red 7, green 7, blue 3
        EXPECT_EQ(d[0], (224 & 0xE0) + 4 * (224 / 32) + 224 / 64);
    }
    // 1 bit to 8: the palette's colours, ordered on the fixed palette
    {
        RowBmp b(1);
        RGBQUAD pal[256] = {};
        pal[0] = RGBQUAD{0, 0, 255, 0}, pal[1] = RGBQUAD{255, 0, 0, 0}; // red, blue
        const uint8_t src[1] = {0x40}; // pixels 0, 1, 0
        uint8_t d[3] = {};
        // The offset is the threshold / 8 - 16, so 4, 132 and 36 give -16, 0 and -12. Red 255
        // becomes 239, then 243 in the third pixel, and blue stays 255 in the second. Channels at
        // 0 must stop at 0 when the offset is negative; wrapping round would set their bits.
        ChooseDitherPainter(1, 8, true)(d, src, b.get(), 0, 3, 4, 4, nullptr, pal);
        // matrix row 4: 4, 132, 36 at columns 4, 5, 6: offsets -16, 0, -12
        EXPECT_EQ(d[0], (239 & 0xE0) + 0 + 0);
        EXPECT_EQ(d[1], 0 + 0 + 255 / 64);
        EXPECT_EQ(d[2], (243 & 0xE0));
    }
    // RGB and BGR: the same colour when the first and third bytes swap
    {
        // Both pixels are painted at position 3, 5 and so meet the same threshold; the byte order
        // is the one thing that differs.
        RowBmp a(24, ORDER_RGB), c(24, ORDER_BGR);
        const uint8_t rgb[3] = {200, 30, 10}, bgr[3] = {10, 30, 200};
        uint8_t x = 0, y = 0;
        ChooseDitherPainter(24, 8, true)(&x, rgb, a.get(), 0, 1, 3, 5, nullptr, nullptr);
        ChooseDitherPainter(24, 8, true)(&y, bgr, c.get(), 0, 1, 3, 5, nullptr, nullptr);
        EXPECT_EQ(x, y);
    }
    // widening colour depths: the output is a DIB row (blue first) whatever
    // the source's order
    {
        struct Case {
            int order;
            uint16_t word;
            uint32_t bgr; // output bytes 0, 1, 2
        } const words[] = {{ORDER_RGB, 0x001F, 0x0000FF}, {ORDER_BGR, 0x001F, 0xFF0000}, {ORDER_RGB, 0x7C00, 0xFF0000},
                           {ORDER_RGB, 0x7FFF, 0xFFFFFF}, {ORDER_RGB, 0xFFFF, 0xFFFFFF}, {ORDER_RGB, 0x8000, 0}};
        // These words are 5-5-5 with the top bit ignored: 0xFFFF paints like 0x7FFF, and 0x8000 is
        // black. The low five bits are red under ORDER_RGB and blue under ORDER_BGR, and a full 31
        // must widen to 255.
        for (const Case &c : words) {
            RowBmp b(16, c.order);
            const uint8_t src[2] = {static_cast<uint8_t>(c.word), static_cast<uint8_t>(c.word >> 8)};
            uint8_t d[3] = {};
            ChooseWidenPainter(16, false, nullptr)(d, src, b.get(), 0, 1);
            EXPECT_EQ(uint32_t(d[0]) << 16 | d[1] << 8 | d[2], c.bgr) << std::hex << c.word << " order " << c.order;
        }
        for (int order : {ORDER_BGR, ORDER_RGB}) {
            SCOPED_TRACE(order);
            const bool rgb = order == ORDER_RGB;
            RowBmp q(32, order), s(48, order), e(64, order);
            // The fourth byte of a 32-bit pixel never reaches the output, as the 40 here shows.
            const uint8_t p32[4] = {10, 20, 30, 40};
            uint8_t d[3];
            ChooseWidenPainter(32, false, nullptr)(d, p32, q.get(), 0, 1);
            EXPECT_EQ(d[0] << 16 | d[1] << 8 | d[2], rgb ? 30 << 16 | 20 << 8 | 10 : 10 << 16 | 20 << 8 | 30);
            // Samples of 16 bits are little-endian and keep their high byte: 0x1234, 0x5678,
            // 0x9ABC become 0x12, 0x56, 0x9A. In the 64-bit row below, the fourth sample is
            // dropped.
            const uint8_t p48[6] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
            ChooseWidenPainter(48, false, nullptr)(d, p48, s.get(), 0, 1);
            EXPECT_EQ(d[0] << 16 | d[1] << 8 | d[2], rgb ? 0x9A << 16 | 0x56 << 8 | 0x12 : 0x12 << 16 | 0x56 << 8 | 0x9A);
            const uint8_t p64[8] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 1, 2};
            ChooseWidenPainter(64, false, nullptr)(d, p64, e.get(), 0, 1);
            EXPECT_EQ(d[0] << 16 | d[1] << 8 | d[2], rgb ? 0x9A << 16 | 0x56 << 8 | 0x12 : 0x12 << 16 | 0x56 << 8 | 0x9A);
        }
    }
}

TEST(Painters, ShortWindowLevelTableIsClampedToItsLastEntry) {
    // a 12-bit gray bitmap with an 8-bit window but a 4-entry table
    RowBmp b(12, ORDER_GRAY);
    // The last entry has three different members, blue 1, green 2 and red 3, so the checks can
    // tell which one an output byte came from. In 8-bit output it is the blue one.
    RGBQUAD t[4] = {Gray(0), Gray(10), Gray(20), RGBQUAD{1, 2, 3, 0}};
    // The window can produce 0 to 255 while the table ends at 3. Each lookup must therefore limit
    // the index to the stored length, or 255 would read far behind the table.
    ASSERT_EQ(Y_WindowLevel(b.get(), 4, 11, t, 4, 0), YX_OK);
    const uint8_t src[3] = {0xF0, 0xFF, 0xFF}; // both pixels 0xFF0 / 0xFFF: v = 255
    uint8_t d8[2] = {}, d24[6] = {};
    ChooseWidenPainter(12, true, nullptr)(d8, src, b.get(), 0, 2);
    ChooseWidenPainter(12, false, nullptr)(d24, src, b.get(), 0, 2);
    EXPECT_EQ(d8[0], 1);
    EXPECT_EQ(d24[0] << 16 | d24[1] << 8 | d24[2], 1 << 16 | 2 << 8 | 3);
    uint8_t o = 0;
    ChooseDitherPainter(12, 8, true)(&o, src, b.get(), 0, 1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(o, 0) << "the last entry (3, 2, 1) is near black";
}

TEST(Painters, QuantisersAndDiffusion) {
    ModeGuard mode;
    mode.Set(DISPLAYMODE_DEFAULT);
    RowBmp b(8);
    RGBQUAD pal[256];
    // A gray ramp, in which an index is its own brightness; entries 1 to 4 are then replaced by
    // reds just around the limits of the quantisers.
    for (int i = 0; i < 256; ++i) pal[i] = Gray(i);
    pal[1] = RGBQUAD{0, 0, 128, 0};   // red 128
    pal[2] = RGBQUAD{0, 0, 127, 0};   // red 127
    pal[3] = RGBQUAD{0, 0, 50, 0};    // red 50
    pal[4] = RGBQUAD{0, 0, 51, 0};    // red 51
    // 4 bits: exactly 128 sets the channel's bit, 127 does not
    {
        const uint8_t src[2] = {1, 2};
        uint8_t d[1] = {};
        ErrorCell e[2] = {};
        ChooseDitherPainter(8, 4, false)(d, src, b.get(), 0, 2, 0, 0, e, pal);
        EXPECT_EQ(d[0] >> 4, 9);
        // The 127 is painted again on its own with a fresh record, because the error left by a
        // neighbour could push it across the limit.
        ErrorCell e2[2] = {};
        const uint8_t one[1] = {2};
        ChooseDitherPainter(8, 4, false)(d, one, b.get(), 0, 1, 0, 0, e2, pal);
        EXPECT_EQ(d[0] >> 4, 0);
        // single pixel: c[0] = 5 d and nothing else
        EXPECT_EQ(e2[0].r, 5 * 127);
        EXPECT_EQ(e2[1].r, 0);
    }
    // netscape cube: 50 is level 0, 51 level 1 (index step 36)
    {
        mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_NETSCAPEPALETTE);
        const uint8_t src[2] = {3, 4};
        uint8_t d[2] = {};
        ErrorCell e[2] = {};
        // The level is the value divided by 51 and cut, not rounded: 50 is closer to 51 but still
        // gets level 0. One step of red moves the index by 36.
        ChooseDitherPainter(8, 8, false)(d, src, b.get(), 0, 1, 0, 0, e, pal);
        EXPECT_EQ(d[0], 0);
        ErrorCell e2[2] = {};
        ChooseDitherPainter(8, 8, false)(d, src + 1, b.get(), 0, 1, 0, 0, e2, pal);
        EXPECT_EQ(d[0], 36);
        mode.Set(DISPLAYMODE_DEFAULT);
    }
    // a running error of -15 adds nothing, +16 adds one
    {
        const uint8_t src[1] = {127};
        uint8_t d[1] = {};
        ErrorCell e[1] = {{16, 16, 16}};
        ChooseDitherPainter(8, 1, false)(d, src, b.get(), 0, 1, 0, 0, e, pal);
        EXPECT_EQ(d[0] >> 7, 1) << "127 + 1 is white";
        // The division has to cut toward zero. An arithmetic shift would turn -15 into -1, making
        // 128 into 127 and the pixel black.
        ErrorCell f[1] = {{-15, -15, -15}};
        const uint8_t s2[1] = {128};
        ChooseDitherPainter(8, 1, false)(d, s2, b.get(), 0, 1, 0, 0, f, pal);
        EXPECT_EQ(d[0] >> 7, 1) << "-15 / 16 is 0";
    }
    // the three-row error pattern of a row: c[k] = d(k-1) + 5 d(k) + 3 d(k+1)
    {
        const uint8_t src[3] = {100, 200, 30};
        // The row is three pixels long, so the low five bits of this byte lie outside it and must
        // keep their ones.
        uint8_t d[1] = {0x1F};
        ErrorCell e[3] = {};
        ChooseDitherPainter(8, 1, false)(d, src, b.get(), 0, 3, 0, 0, e, pal);
        // 100 -> black d 100; 200 + 700/16=43 -> 243 white d -12; 30 + (-84/16=-5) = 25 black d 25
        EXPECT_EQ(d[0], 0x1F | 0x40) << "only the top three bits change";
        // These are the Floyd-Steinberg weights: 7 go to the right within the row, and 3, 5 and 1
        // to the row below. With the errors 100, -12 and 25 the record becomes 500 - 36 = 464,
        // then 100 - 60 + 75 = 115, then -12 + 125 = 113.
        EXPECT_EQ(e[0].r, 5 * 100 + 3 * -12);
        EXPECT_EQ(e[1].r, 100 + 5 * -12 + 3 * 25);
        EXPECT_EQ(e[2].r, -12 + 5 * 25);
        // first >= end writes nothing and keeps the record
        ChooseDitherPainter(8, 1, false)(d, src, b.get(), 2, 2, 0, 0, e, pal);
        EXPECT_EQ(e[0].r, 464);
    }
}

TEST(Painters, OrderedMatchesTheMatrices) {
    ModeGuard mode;
    RowBmp b(24);
    for (uint32_t flags : {0u, DISPLAYMODE_HALFTONESCREEN}) {
        mode.Set(DISPLAYMODE_DEFAULT | flags);
        // Ordered dithering uses the dispersed matrix 1 by default, and DISPLAYMODE_HALFTONESCREEN
        // switches to the clustered matrix 0.
        const int which = flags ? 0 : 1;
        for (int level : {0, 128, 255}) {
            int whites = 0;
            for (int py = 0; py < 8; ++py) {
                std::vector<uint8_t> src(8 * 3, static_cast<uint8_t>(level));
                uint8_t d[1] = {};
                ChooseDitherPainter(24, 1, true)(d, src.data(), b.get(), 0, 8, 0, py, nullptr, nullptr);
                for (int k = 0; k < 8; ++k) {
                    const bool white = (d[0] >> (7 - k)) & 1;
                    // The comparison is strict, so a threshold of 0 does not turn level 0 white.
                    // Level 128 passes the 32 thresholds below it, which is half the cell, and 255
                    // passes all 64.
                    EXPECT_EQ(white, kThresholds[which][py][k] < level) << level << " at " << k << "," << py;
                    whites += white;
                }
            }
            if (level == 0) EXPECT_EQ(whites, 0);
            if (level == 255) EXPECT_EQ(whites, 64);
            if (level == 128) EXPECT_EQ(whites, 32);
        }
    }
    // a table mapping everything to 0 paints black in every member
    std::memset(b->pPaintLUT, 0, 256);
    mode.Set(DISPLAYMODE_DEFAULT);
    std::vector<uint8_t> white(16 * 3, 255);
    for (int D : {1, 4, 8})
        for (bool ordered : {false, true}) {
            std::vector<uint8_t> d(16, 0xAA);
            std::vector<ErrorCell> e(16);
            // The table was overwritten directly, without setting BITMAP_PAINTLUT, and the
            // painters must apply it all the same. The buffer starts at 0xAA, so a byte that was
            // never painted cannot pass for black.
            ChooseDitherPainter(24, D, ordered)(d.data(), white.data(), b.get(), 0, 16, 0, 0, e.data(), nullptr);
            for (int k = 0; k < 16 * D / 8; ++k) EXPECT_EQ(d[k], 0) << D << " " << ordered;
        }
}

TEST(Painters, DitheredBlocksKeepTheirMean) {
    // a smooth 64 x 64 picture dithered to 1, 4 and 8 bits keeps the mean of
    // every 16 x 16 block, by diffusion and by ordered dithering
    ModeGuard mode;
    mode.Set(DISPLAYMODE_DEFAULT);
    RowBmp b(24);
    const int W = 64, H = 64;
    for (int D : {1, 4, 8})
        for (bool ordered : {false, true}) {
            // colours for 4 and 8 bits; grays for 1 bit (its errors are kept
            // per channel and clamped, so strong colours lose some)
            auto colour = [D](int x, int y, int c) {
                // The values stay between 20 and 209, and the colours below between 40 and 186,
                // which leaves the errors room on both sides before clamping sets in.
                if (D == 1) return 20 + 2 * x + y;
                return c == 0 ? 40 + x * 2 : c == 1 ? 60 + y * 2 : 50 + x + y;
            };
            const RGBQUAD *pal = DitherPalette(D, false);
            // One record serves all 64 rows of a picture, since each row reads the errors of the
            // row above and leaves its own. It starts at zero for every depth and method.
            std::vector<ErrorCell> e(W);
            std::vector<double> sum(16, 0.0), want(16, 0.0);
            for (int y = 0; y < H; ++y) {
                std::vector<uint8_t> src(W * 3), dst(W);
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < 3; ++c) src[3 * x + c] = static_cast<uint8_t>(colour(x, y, 2 - c));
                ChooseDitherPainter(24, D, ordered)(dst.data(), src.data(), b.get(), 0, W, 0, y, e.data(), nullptr);
                for (int x = 0; x < W; ++x) {
                    // Takes pixel x out of the packed row: in 4 bits the even pixel is the high
                    // nibble, and in 1 bit the leftmost pixel is the top bit.
                    const int idx = D == 8 ? dst[x] : D == 4 ? ((x & 1) ? dst[x / 2] & 15 : dst[x / 2] >> 4) : (dst[x / 8] >> (7 - x % 8)) & 1;
                    // Blocks are numbered across, four to a row: x = 20, y = 40 falls into block 2
                    // * 4 + 1 = 9.
                    const int blk = (y / 16) * 4 + x / 16;
                    // compare intensity for 1 bit, the sum of channels otherwise
                    if (D == 1) {
                        sum[blk] += pal[idx].rgbRed;
                        want[blk] += (5 * colour(x, y, 1) + 2 * colour(x, y, 0) + colour(x, y, 2) + 4) / 8;
                    } else {
                        sum[blk] += pal[idx].rgbRed + pal[idx].rgbGreen + pal[idx].rgbBlue;
                        want[blk] += colour(x, y, 0) + colour(x, y, 1) + colour(x, y, 2);
                    }
                }
            }
            // A block has 256 pixels, and the deeper modes add up three channels, so after the
            // division the limits below are levels per channel. Four bits get the widest one, 36.
            const double scale = D == 1 ? 256.0 : 3 * 256.0;
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(sum[k] / scale, want[k] / scale, D == 1 ? 14 : D == 4 ? 36 : 12) << "D " << D << " ordered " << ordered << " block " << k;
        }
}

TEST(PaintMethod, TheChoiceTable) {
    const uint32_t dd = DISPLAYMODE_DEVICEDITHER, fp = DISPLAYMODE_FIXEDPALETTE, stg = DISPLAYMODE_SCALETOGRAY,
                   fb = DISPLAYMODE_FAVORBLACK;
    struct Case {
        int bits, order, device;
        uint32_t flags;
        int method;
        const char *what;
    };
    // The same source changes method with the device and the flags: 12-bit gray on an 8-bit device
    // gives 1, but 2 once the fixed palette is asked for, and 4-bit pixels give 0 on 4 bits but 2
    // on 1 bit.
    const Case cases[] = {
        {1, ORDER_BGR, 24, stg, 3, "black then white, gray"},
        {1, ORDER_BGR, 1, stg, 0, "no gray on a 1-bit device"},
        {1, ORDER_BGR, 1, stg | fb, 5, "favor black there"},
        {1, ORDER_BGR, 8, dd | fp, 2, ""},
        {1, ORDER_BGR, 24, 0, 0, ""},
        {3, ORDER_BGR, 24, dd, 1, ""},
        {3, ORDER_BGR, 4, dd, 2, ""},
        {3, ORDER_BGR, 8, dd, 1, ""},
        {3, ORDER_BGR, 8, dd | fp, 2, ""},
        {4, ORDER_BGR, 4, dd, 0, "the fixed 16 colours"},
        {4, ORDER_BGR, 1, dd, 2, ""},
        {4, ORDER_BGR, 8, dd, 0, ""},
        {8, ORDER_BGR, 4, dd, 2, ""},
        {8, ORDER_BGR, 8, dd | fp, 0, "the fixed 256 colours"},
        {12, ORDER_GRAY, 24, dd, 1, ""},
        {12, ORDER_GRAY, 8, dd, 1, ""},
        {12, ORDER_GRAY, 8, dd | fp, 2, ""},
        {16, ORDER_BGR, 8, dd, 2, ""},
        {24, ORDER_BGR, 8, dd, 2, ""},
        {24, ORDER_BGR, 24, dd, 0, ""},
        {32, ORDER_BGR, 24, dd, 1, ""},
        {48, ORDER_BGR, 8, 0, 1, ""},
    };
    for (const Case &c : cases) {
        Bmp b(4, 4, c.bits, c.order);
        // For indexed bitmaps the choice depends on the actual colours, so the palette must be in
        // place before PaintMethod is asked.
        if (c.bits <= 8) Y_CreateBitmapFixedPalette(&b.b);
        EXPECT_EQ(PaintMethod(&b.b, c.device, c.flags), c.method) << c.bits << " bits on " << c.device << " " << c.what;
    }
    // the palettes that decide
    Bmp inv(4, 4, 1);
    // White first reverses the polarity, which turns method 3 into 4 and method 5 into 6.
    RGBQUAD wb[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
    Y_PutBitmapColors(&inv.b, 0, 2, wb);
    EXPECT_EQ(PaintMethod(&inv.b, 24, stg), 4);
    EXPECT_EQ(PaintMethod(&inv.b, 24, fb), 6);
    Bmp red(4, 4, 1);
    // Red and black is neither of the two black and white palettes, so scale to gray does not
    // apply. What remains is dithering if the flags ask for it and a painter exists, and otherwise
    // 0.
    RGBQUAD rb[2] = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 0, 0, 0}};
    Y_PutBitmapColors(&red.b, 0, 2, rb);
    EXPECT_EQ(PaintMethod(&red.b, 24, stg | dd | fp), 2);
    EXPECT_EQ(PaintMethod(&red.b, 4, stg | dd | fp), 0) << "no painter takes 1 bit to 4";
    EXPECT_EQ(PaintMethod(&red.b, 24, stg), 0);
    Bmp four(4, 4, 4);
    RGBQUAD g16[16];
    // Sixteen even grays, 0 to 255 in steps of 17, differ from the fixed 16 colours, so the 4-bit
    // device that took the fixed palette with method 0 now needs method 2.
    for (int i = 0; i < 16; ++i) g16[i] = Gray(i * 17);
    Y_PutBitmapColors(&four.b, 0, 16, g16);
    EXPECT_EQ(PaintMethod(&four.b, 4, dd), 2);
}

TEST(PaintPalette, FollowsThePaint) {
    ModeGuard mode;
    HDC screen = GetDC(nullptr);
    auto entries = [](HPALETTE h) {
        std::vector<RGBQUAD> v(256);
        // A failed or empty read shrinks the vector to 0 entries, which the size checks report
        // before anything is compared.
        v.resize(static_cast<size_t>(std::max(0, Y_GetPaletteEntries(h, 0, 256, v.data()))));
        return v;
    };
    Bmp rgb(8, 8, 24), bw(8, 8, 1), pal8(8, 8, 8);
    Y_CreateBitmapFixedPalette(&bw.b);
    // The tests set the depth of the screen themselves. At 24 bits no palette is needed and null
    // is the normal answer, so callers must not take it for an error.
    YxTestSetScreen(24, 0, 0, nullptr, 0);
    mode.Set(DISPLAYMODE_DEFAULT);
    EXPECT_EQ(Y_CreatePaintPalette(screen, &rgb.b), nullptr);
    YxTestSetScreen(8, 0, 0, nullptr, 0);
    // Each palette returned belongs to the caller, so each one is deleted before the handle is
    // used again.
    HPALETTE h = Y_CreatePaintPalette(screen, &rgb.b);
    ASSERT_NE(h, nullptr);
    auto e = entries(h);
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(std::memcmp(e.data(), Fixed256Palette(), 1024), 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_NETSCAPEPALETTE);
    h = Y_CreatePaintPalette(screen, &rgb.b);
    e = entries(h);
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(std::memcmp(e.data(), CubePalette216(), 1024), 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_SCALETOGRAY);
    h = Y_CreatePaintPalette(screen, &bw.b);
    e = entries(h);
    ASSERT_EQ(e.size(), 256u);
    // Scale to gray needs grays in the device palette, so a bitmap of two colours gets the full
    // ramp of 256.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(e[i].rgbGreen, i);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    ASSERT_EQ(Y_SetPaintIntensity(&bw.b, 1000), YX_OK);
    h = Y_CreatePaintPalette(screen, &bw.b);
    e = entries(h);
    // Intensity 1000 maps everything to 255. The palette is passed through the paint table, so it
    // has to be created again after the paint settings change.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(e[i].rgbRed, 255);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    mode.Set(0);
    RGBQUAD p[256];
    // Blue rises, green falls and red stays at 7, so exchanged channels or reordered entries would
    // show.
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
    Y_PutBitmapColors(&pal8.b, 0, 256, p);
    h = Y_CreatePaintPalette(screen, &pal8.b);
    e = entries(h);
    ASSERT_EQ(e.size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(e[i].rgbBlue, i);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    Y_SetPaintContrast(&pal8.b, 1000);
    h = Y_CreatePaintPalette(screen, &pal8.b);
    e = entries(h);
    // The colours pass through the contrast table, not the indices: entry 10 has blue 10, which
    // goes to 0, and entry 200 has blue 200, which goes to 255.
    EXPECT_EQ(e[10].rgbBlue, 0);
    EXPECT_EQ(e[200].rgbBlue, 255);
    EXPECT_EQ(e[100].rgbRed, 0) << "red 7 maps to 0";
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    // ModeGuard restores the display mode but not the screen, so the test moves it off 8 bits
    // itself before other tests run.
    YxTestSetScreen(32, 0, 0, nullptr, 0);
    ReleaseDC(nullptr, screen);
}

} // namespace paint_lut_test
