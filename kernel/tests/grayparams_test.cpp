// Gray window parameters, negative pixels and colour counts; counts checked
// against ppmhist and ImageMagick's identify on images they make.
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// RGBQUAD stores blue first, then green, red and the reserved byte, so the arguments are turned
// round for the initialiser.
RGBQUAD Rgb(int r, int g, int b, int flags = 0) {
    return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(flags)};
}

// Owns the pixel memory for one test: allocated in the constructor, freed in the destructor. Tests
// reach the bare structure through b to set flags, palette and table.
struct Bitmap {
    struct_YORL_Bitmap b;
    // A negative order keeps the one Y_InitBitmap chose; 16-bit tests pass theirs, because the
    // same depth can hold gray or colour.
    Bitmap(int bits, int w, int h, int order = -1) {
        Y_InitBitmap(&b, w, h, bits);
        if (order >= 0)
            b.nOrder = order;
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
    void PutRow(int y, const std::vector<uint8_t> &row) {
        // Works on a copy stretched with zeros to the full line, so tests list only the bytes that
        // matter. The assertion below leaves this helper alone; the calling test goes on.
        std::vector<uint8_t> r(row);
        r.resize(b.nBytesPerLine);
        ASSERT_EQ(Y_PutBitmapRow(&b, r.data(), y, b.nBytesPerLine), b.nBytesPerLine);
    }
    std::vector<uint8_t> GetRow(int y) {
        std::vector<uint8_t> r(b.nBytesPerLine);
        // EXPECT, because the fatal assertions of GoogleTest need a function that returns void.
        EXPECT_EQ(Y_GetBitmapRow(&b, r.data(), y, b.nBytesPerLine), b.nBytesPerLine);
        return r;
    }
};

// The expected rows follow one rule: a negative low means 0, a negative high means depth - 1, bits
// is the smaller of window width and cap, mask is that many ones, and shift is high - bits + 1.
// For {12, 8, 0, 11} the window has 12 bits, 8 are kept, and 11 - 8 + 1 = 4 low bits are dropped.
TEST(GrayParams, WindowParameters) {
    struct {
        int depth, cap, low, high, bits;
        uint32_t mask;
        int shift;
    } cases[] = {
        {12, 8, 0, 11, 8, 255, 4},   {16, 16, -1, -1, 16, 65535, 0}, {12, 12, 2, 7, 6, 63, 2},
        {16, 8, -1, -1, 8, 255, 8},  {12, 12, -5, 3, 4, 15, 0},     {16, 12, 4, -1, 12, 4095, 4},
    };
    for (const auto &c : cases) {
        // Start values that no case expects, so an output left unwritten shows up.
        int bits = -99, shift = -99;
        uint32_t mask = 0;
        Y_GetGrayParams(c.depth, c.cap, c.low, c.high, &bits, &mask, &shift);
        EXPECT_EQ(bits, c.bits) << c.depth << " " << c.cap << " " << c.low << " " << c.high;
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(shift, c.shift);
        Y_GetGrayParams(c.depth, c.cap, c.low, c.high, nullptr, &mask, &shift); // bit count optional
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(GrayParams, InitAndCopy) {
    struct_YORL_Bitmap a, b;
    Y_InitBitmap(&a, 4, 4, 12);
    a.nLowBit = 3;
    a.nHighBit = 9;
    a.nMaxVal = 77;
    // Taken from the library's allocator, because Y_InitGrayParams below releases the table.
    a.pLUT = static_cast<RGBQUAD *>(Y_OsAlloc(4 * sizeof(RGBQUAD)));
    a.nLUTLength = 4;
    for (int i = 0; i < 4; ++i)
        a.pLUT[i] = Rgb(i, 2 * i, 3 * i);
    a.uFlags |= BITMAP_USELUT;
    // The target starts with default parameters, so the values checked below can only have come
    // from the copy.
    Y_InitBitmap(&b, 4, 4, 12);
    ASSERT_EQ(Y_CopyGrayParams(&b, &a), YX_OK);
    EXPECT_EQ(b.nLowBit, 3);
    EXPECT_EQ(b.nHighBit, 9);
    EXPECT_EQ(b.nMaxVal, 77);
    EXPECT_TRUE(b.uFlags & BITMAP_USELUT);
    ASSERT_NE(b.pLUT, nullptr);
    // Separate tables matter because each structure releases its own; a shared one would dangle
    // once a is reset.
    EXPECT_NE(b.pLUT, a.pLUT); // an own copy
    EXPECT_EQ(b.nLUTLength, 4);
    EXPECT_EQ(std::memcmp(a.pLUT, b.pLUT, 4 * sizeof(RGBQUAD)), 0);

    // For 12 bits the defaults are the full range: bits 0 to 11 and values 0 to 4095, in place of
    // the 3, 9 and 77 set above.
    Y_InitGrayParams(&a);
    EXPECT_EQ(a.nLowBit, 0);
    EXPECT_EQ(a.nHighBit, 11);
    EXPECT_EQ(a.nDataLowBit, 0);
    EXPECT_EQ(a.nDataHighBit, 11);
    EXPECT_EQ(a.nMinVal, 0);
    EXPECT_EQ(a.nMaxVal, 4095);
    EXPECT_EQ(a.pLUT, nullptr);
    EXPECT_EQ(a.nLUTLength, 0);
    // So BITMAP_USELUT alone does not prove there is a table; pLUT has to be looked at too.
    EXPECT_TRUE(a.uFlags & BITMAP_USELUT); // flags are not touched

    // A source without a table leaves the copy without one.
    struct_YORL_Bitmap c;
    Y_InitBitmap(&c, 4, 4, 12);
    ASSERT_EQ(Y_CopyGrayParams(&c, &a), YX_OK);
    EXPECT_EQ(c.pLUT, nullptr);
    EXPECT_EQ(c.nLUTLength, 0);
    EXPECT_EQ(c.nMaxVal, 4095);
    // b is a bare structure without a destructor, so its copied table has to be given back by
    // hand.
    Y_InitGrayParams(&b); // releases b's table
    EXPECT_EQ(Y_CopyGrayParams(nullptr, &a), YX_ERR_BITMAP);
}

TEST(ClearNegativePixels, SignedValuesBecomeZero) {
    // Samples are little endian: 0xFB 0xFF is 0xFFFB, or -5. The second row takes the limits:
    // 0x8000 and 0x8001 become 0, while the largest positive value 0x7FFF stays.
    Bitmap g16(16, 3, 2, ORDER_GRAY);
    g16.b.uFlags |= BITMAP_SIGNED;
    g16.PutRow(0, {0xFB, 0xFF, 0x00, 0x00, 0x07, 0x00}); // -5, 0, 7
    g16.PutRow(1, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80});
    ASSERT_EQ(Y_ClearNegativePixels(&g16.b), YX_OK);
    // Clearing the flag is part of the contract, since the remaining values read the same signed
    // or unsigned.
    EXPECT_FALSE(g16.b.uFlags & BITMAP_SIGNED);
    auto r0 = g16.GetRow(0), r1 = g16.GetRow(1);
    EXPECT_EQ(std::vector<uint8_t>(r0.begin(), r0.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 0, 7, 0}));
    EXPECT_EQ(std::vector<uint8_t>(r1.begin(), r1.begin() + 6), (std::vector<uint8_t>{0, 0, 0xFF, 0x7F, 0, 0}));
    // Once unsigned, nothing more happens.
    g16.PutRow(0, {0xFB, 0xFF});
    ASSERT_EQ(Y_ClearNegativePixels(&g16.b), YX_OK);
    // The high byte of 0xFFFB survives, because without the flag the value counts as 65531.
    EXPECT_EQ(g16.GetRow(0)[1], 0xFF);

    // 12 bits: 0x800, 0x7FF, 0xFFF -> 0, 0x7FF, 0.
    Bitmap g12(12, 3, 1);
    g12.b.uFlags |= BITMAP_SIGNED;
    // Two pixels share three bytes. The low half of byte 1 is the top of the first pixel (0x800),
    // its high half the bottom of the second (0x7FF), and the third starts anew at byte 3 with
    // 0xFFF.
    g12.PutRow(0, {0x00, 0xF8, 0x7F, 0xFF, 0x0F});
    ASSERT_EQ(Y_ClearNegativePixels(&g12.b), YX_OK);
    auto r12 = g12.GetRow(0);
    // Byte 1 goes from 0xF8 to 0xF0: clearing the first pixel must leave the neighbour's half byte
    // alone.
    EXPECT_EQ(std::vector<uint8_t>(r12.begin(), r12.begin() + 5), (std::vector<uint8_t>{0x00, 0xF0, 0x7F, 0x00, 0x00}));

    // 16-bit colour is never signed data.
    Bitmap c16(16, 2, 1, ORDER_BGR);
    c16.b.uFlags |= BITMAP_SIGNED;
    // Both pixels have their top bit set and would become 0 if the depth alone decided.
    c16.PutRow(0, {0xFF, 0xFF, 0x00, 0x80});
    ASSERT_EQ(Y_ClearNegativePixels(&c16.b), YX_OK);
    EXPECT_EQ(c16.GetRow(0)[1], 0xFF);

    // 24 bits: every byte with its top bit set, padding included.
    Bitmap c24(24, 1, 1);
    c24.b.uFlags |= BITMAP_SIGNED;
    // One pixel takes three bytes, and the line is filled up to four; 0x90 is that padding byte
    // and is cleared with the rest.
    c24.PutRow(0, {0x80, 0x7F, 0xFF, 0x90});
    ASSERT_EQ(Y_ClearNegativePixels(&c24.b), YX_OK);
    EXPECT_EQ(c24.GetRow(0), (std::vector<uint8_t>{0, 0x7F, 0, 0}));

    // Palette bitmaps: the palette's channels instead of the rows.
    Bitmap p4(4, 2, 1);
    // Entry 0 mixes channels above and below 0x80, so the test sees that each is judged by itself.
    // The flag byte 2 must come through unchanged.
    const RGBQUAD pal[16] = {Rgb(0x80, 0x10, 0xFF, 2), Rgb(1, 2, 3)};
    p4.b.hPalette = Y_CreatePalette(pal, 16);
    p4.b.uFlags |= BITMAP_SIGNED;
    // One byte holds both pixels, index 0 and then index 1. Indices are not values with a sign, so
    // the row must stay as it is.
    p4.PutRow(0, {0x01});
    ASSERT_EQ(Y_ClearNegativePixels(&p4.b), YX_OK);
    RGBQUAD q[2];
    ASSERT_EQ(Y_GetBitmapColors(&p4.b, 0, 2, q), YX_OK);
    EXPECT_EQ(q[0].rgbRed, 0);
    EXPECT_EQ(q[0].rgbGreen, 0x10);
    EXPECT_EQ(q[0].rgbBlue, 0);
    EXPECT_EQ(q[0].rgbReserved, 2);
    EXPECT_EQ(p4.GetRow(0)[0], 0x01);

    EXPECT_EQ(Y_ClearNegativePixels(nullptr), YX_ERR_BITMAP);
    // Initialised but never given pixel memory, which has to be reported as a bitmap error.
    struct_YORL_Bitmap bare;
    Y_InitBitmap(&bare, 2, 2, 16);
    EXPECT_EQ(Y_ClearNegativePixels(&bare), YX_ERR_BITMAP);
}

// Logs each percentage and asks for a stop from 50 on. -77 is an arbitrary code, chosen so the
// test can recognise its own answer in the return value.
int StopAt50(int nPercent, void *pUser) {
    static_cast<std::vector<int> *>(pUser)->push_back(nPercent);
    return nPercent >= 50 ? -77 : 1;
}

TEST(ClearNegativePixels, StatusCallbackStopsTheWork) {
    // Ten rows make each row worth 10 percent, so the percentages map directly to row numbers.
    Bitmap g(16, 2, 10, ORDER_GRAY);
    for (int y = 0; y < 10; ++y)
        g.PutRow(y, {0xFF, 0xFF, 0xFF, 0xFF});
    g.b.uFlags |= BITMAP_SIGNED;
    std::vector<int> seen;
    Y_SetStatusCallBack(StopAt50, &seen);
    EXPECT_EQ(Y_ClearNegativePixels(&g.b), -77);
    // Must run before the test ends, because the callback writes into the local vector. The check
    // above is therefore a non-fatal one.
    Y_SetStatusCallBack(nullptr, nullptr);
    // Progress is reported before each row: the call with 50 comes ahead of row 5, which leaves
    // rows 0 to 4 done.
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    // The flag goes even when the work is cut short, so a second call would not finish the
    // remaining rows.
    EXPECT_FALSE(g.b.uFlags & BITMAP_SIGNED);
    EXPECT_EQ(g.GetRow(4)[0], 0);    // done rows stay done
    EXPECT_EQ(g.GetRow(5)[0], 0xFF); // the rest is untouched
}

// ---- colour count --------------------------------------------------------

// A 24-bit BGR bitmap of a PPM.
void LoadPpm(Bitmap &bm, const pnm_oracle::Image &im) {
    // Expects three 8-bit samples per pixel. Samples come as red, green, blue and are stored as
    // blue, green, red, so byte c takes sample 2 - c.
    for (int y = 0; y < im.height; ++y) {
        std::vector<uint8_t> row(size_t(im.width) * 3);
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uint8_t>(im.samples[(size_t(y) * im.width + x) * 3 + (2 - c)]);
        bm.PutRow(y, row);
    }
}

TEST(ColorCount, AgreesWithPpmhistAndIdentify) {
    pnm_oracle::ScratchDir dir;
    const std::string img = dir.File("plasma.ppm");
    ASSERT_TRUE(pnm_oracle::Run("convert -size 96x64 -seed 1139 plasma:fractal -colors 300 +dither -depth 8 " + img));
    const pnm_oracle::Image im = pnm_oracle::ReadPnm(img);
    const std::string hist = pnm_oracle::Capture("ppmhist -noheader " + img);
    // Without its header ppmhist prints one line per colour, so the newlines are the colour count.
    size_t lines = 0;
    for (char ch : hist)
        lines += ch == '\n';
    const std::string k = pnm_oracle::Capture("identify -format %k " + img);
    // Guards against a nearly uniform image, on which a wrong count could agree by chance.
    ASSERT_GT(lines, 10u);
    // The two outside tools have to agree with each other before either is used to judge the
    // library.
    EXPECT_EQ(std::to_string(lines), k);

    Bitmap bm(24, im.width, im.height);
    LoadPpm(bm, im);
    // Without an array the incoming value is no limit; 0 goes in and the full count comes out.
    uint32_t count = 0;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&bm.b, &count, nullptr), YX_OK);
    EXPECT_EQ(count, lines);

    // Listed: the same colours ppmhist lists.
    std::vector<RGBQUAD> colours(lines);
    // With an array the count works both ways: room in entries going in, colours found coming out.
    count = static_cast<uint32_t>(lines);
    ASSERT_EQ(Y_GetBitmapColorCountExt(&bm.b, &count, colours.data()), YX_OK);
    EXPECT_EQ(count, lines);
    // Sets, because the library lists colours in the order met and ppmhist in an order of its own.
    // The reserved byte is left out of the key.
    std::set<uint32_t> ours, theirs;
    for (const RGBQUAD &c : colours)
        ours.insert(uint32_t{c.rgbRed} << 16 | c.rgbGreen << 8 | c.rgbBlue);
    std::istringstream in(hist);
    // Each ppmhist line holds red, green, blue, luminosity and the number of pixels; only the
    // first three matter here.
    int r, g, b, lum, n;
    while (in >> r >> g >> b >> lum >> n)
        theirs.insert(uint32_t(r) << 16 | g << 8 | b);
    EXPECT_EQ(ours, theirs);

    // The same image as 48 and 32 bits, and as gray levels through a palette.
    for (int depth : {32, 48}) {
        // Widening 8-bit channels keeps different colours different, so the count must not change
        // with the depth.
        Bitmap deep(depth, im.width, im.height);
        for (int y = 0; y < im.height; ++y) {
            std::vector<uint8_t> row = bm.GetRow(y);
            // The conversion works in place and the row grows: 96 pixels take 288 bytes at 24 bits
            // but 576 at 48. Eight bytes per pixel and eight more leave room for both depths, and
            // PutRow cuts the row back to the line length.
            row.resize(size_t(im.width) * 8 + 8);
            ASSERT_EQ(Y_ConvertBufferExt(row.data(), im.width, 24, depth, ORDER_BGR, ORDER_BGR, nullptr, nullptr, 0,
                                         -1, -1),
                      YX_OK);
            deep.PutRow(y, row);
        }
        ASSERT_EQ(Y_GetBitmapColorCountExt(&deep.b, &count, nullptr), YX_OK);
        EXPECT_EQ(count, lines) << depth;
    }
    const std::string pgm = dir.File("gray.pgm");
    ASSERT_TRUE(pnm_oracle::Run("ppmtopgm " + img + " > " + pgm));
    const pnm_oracle::Image gim = pnm_oracle::ReadPnm(pgm);
    const std::string gk = pnm_oracle::Capture("identify -format %k " + pgm);
    Bitmap g8(8, gim.width, gim.height);
    // The gray palette gives each index its own level, so counting colours equals counting the
    // distinct gray values identify sees.
    g8.b.hPalette = Y_CreateGrayPalette(8);
    for (int y = 0; y < gim.height; ++y) {
        std::vector<uint8_t> row(gim.width);
        for (int x = 0; x < gim.width; ++x)
            row[x] = static_cast<uint8_t>(gim.samples[size_t(y) * gim.width + x]);
        g8.PutRow(y, row);
    }
    ASSERT_EQ(Y_GetBitmapColorCountExt(&g8.b, &count, nullptr), YX_OK);
    EXPECT_EQ(std::to_string(count), gk);
}

TEST(ColorCount, StopsWhenNoNewColourCanCome) {
    // 256-entry palette with three distinct colours: at most 3.
    Bitmap p(8, 16, 4);
    // Entries not changed below share one gray, so 256 entries hold only three colours: (9, 9, 9),
    // (1, 2, 3) and (200, 0, 0).
    std::vector<RGBQUAD> pal(256, Rgb(9, 9, 9));
    pal[5] = Rgb(1, 2, 3);
    pal[6] = Rgb(1, 2, 3, 1); // same colour, other flag byte
    pal[200] = Rgb(200, 0, 0);
    p.b.hPalette = Y_CreatePalette(pal.data(), 256);
    for (int y = 0; y < 4; ++y) {
        std::vector<uint8_t> row(16);
        // The pattern meets index 5 at x = 7, y = 2 (259 + 2 = 261, less 256) but never 200, which
        // is why the check below is an upper bound and not an exact 3.
        for (int x = 0; x < 16; ++x)
            row[x] = static_cast<uint8_t>((x * 37 + y) & 255);
        p.PutRow(y, row);
    }
    uint32_t count = 0;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&p.b, &count, nullptr), YX_OK);
    EXPECT_LE(count, 3u);
    std::vector<RGBQUAD> list(8);
    // PutRow fills the other eleven pixels with index 0. The colours are thus met in the order 5,
    // 200, 0, with 6 a repeat of 5.
    p.PutRow(0, {5, 6, 200, 0, 6});
    count = 8;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&p.b, &count, list.data()), YX_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(&list[0], &pal[5], 4), 0); // the entry met first, flag byte and all
    // Second and not third, because index 6 before it added no new colour despite its different
    // flag byte.
    EXPECT_EQ(std::memcmp(&list[1], &pal[200], 4), 0);

    // Ten colours, room for four: count 5, the first four in the order met.
    Bitmap c(24, 10, 1);
    // Blue, green and red are x, 2x and 3x; the largest, 27, fits a byte, so all ten pixels
    // differ.
    std::vector<uint8_t> row;
    for (int x = 0; x < 10; ++x)
        row.insert(row.end(), {uint8_t(x), uint8_t(2 * x), uint8_t(3 * x)});
    c.PutRow(0, row);
    RGBQUAD four[4];
    count = 4;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&c.b, &count, four), YX_OK);
    // One more than the room given tells the caller that the list is incomplete. It is not the
    // true total of ten, and no fifth entry is stored.
    EXPECT_EQ(count, 5u);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(std::memcmp(&four[x], std::vector<uint8_t>{uint8_t(x), uint8_t(2 * x), uint8_t(3 * x), 0}.data(), 4),
                  0)
            << x;

    EXPECT_EQ(Y_GetBitmapColorCountExt(&c.b, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapColorCountExt(nullptr, &count, nullptr), YX_ERR_BITMAP);
}

TEST(ColorCount, DeepGrayWindowAndTable) {
    // 16-bit gray without table: full values without an array, top 8 bits
    // of the window with one.
    Bitmap g(16, 4, 1, ORDER_GRAY);
    // The little-endian samples are 0x1201, 0x1202, 0x1300 and 0x1201: three distinct values, but
    // only two distinct high bytes, 0x12 and 0x13.
    g.PutRow(0, {0x01, 0x12, 0x02, 0x12, 0x00, 0x13, 0x01, 0x12});
    uint32_t count = 0;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&g.b, &count, nullptr), YX_OK);
    EXPECT_EQ(count, 3u);
    RGBQUAD list[4];
    count = 4;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&g.b, &count, list), YX_OK);
    // 0x1201 and 0x1202 fall together once only the top 8 bits of the 16-bit window are listed.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0].rgbRed, 0x12);
    EXPECT_EQ(list[1].rgbBlue, 0x13);

    // With a table in use: colours of the table entries.
    g.b.pLUT = static_cast<RGBQUAD *>(Y_OsAlloc(65536 * sizeof(RGBQUAD)));
    for (int i = 0; i < 65536; ++i)
        g.b.pLUT[i] = Rgb(i >> 8, 0, 0);
    g.b.nLUTLength = 65536;
    // The table counts only with this flag set. Red is the sample's high byte, so 0x1201 and
    // 0x1202 again give one colour and 0x1300 the other.
    g.b.uFlags |= BITMAP_USELUT;
    count = 4;
    ASSERT_EQ(Y_GetBitmapColorCountExt(&g.b, &count, list), YX_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[1].rgbRed, 0x13);
    // A table shorter than the window's values is refused, never overread.
    g.b.nLUTLength = 256;
    // The default window still yields indices up to 65535, far beyond the 256 entries now
    // declared.
    EXPECT_EQ(Y_GetBitmapColorCountExt(&g.b, &count, list), YX_ERR_PARAMETER);
}

// Four values, enough for the two start and end pairs TestSegs writes on a row.
int TestSegMax(struct_YORL_Bitmap *, uint32_t *pMax) {
    *pMax = 4;
    return YX_OK;
}
// Ends are exclusive, so 1, 3 covers columns 1 and 2, and 5, 6 covers column 5 alone. Rows other
// than 1 and 2 report no segments.
int TestSegs(struct_YORL_Bitmap *, int nRow, int32_t *pSegs, uint32_t *pCount) {
    *pCount = 0;
    if (nRow == 1 || nRow == 2) { // columns 1-2 and 5
        pSegs[0] = 1;
        pSegs[1] = 3;
        pSegs[2] = 5;
        pSegs[3] = 6;
        *pCount = 4;
    }
    return YX_OK;
}
// The smallest rectangle round both segments: columns 1 to 5 of rows 1 and 2. Column 4 lies inside
// it but outside the segments, so counting by bounds alone would give a wrong result.
int TestBounds(struct_YORL_Bitmap *, RGNXFORM *, RECT *pRect) {
    *pRect = RECT{1, 1, 6, 3};
    return YX_OK;
}
// The region of these stubs is fixed and ignores the bitmap, so there is nothing to turn round.
int TestMirror(struct_YORL_Bitmap *) {
    return YX_OK;
}

TEST(ColorCount, OnlyPixelsInsideTheRegionCount) {
    // Blue is the column and green the row, so each of the 32 pixels has a colour of its own and
    // the count equals the number of pixels visited.
    Bitmap c(24, 8, 4);
    for (int y = 0; y < 4; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 8; ++x)
            row.insert(row.end(), {uint8_t(x), uint8_t(y), 0});
        c.PutRow(y, row);
    }
    YorlDispatchTable t{};
    t.pfnMirrorRgn = TestMirror;
    t.pfnGetBitmapClipSegmentsMax = TestSegMax;
    t.pfnGetBitmapClipSegments = TestSegs;
    t.pfnGetBitmapRgnBounds = TestBounds;
    ASSERT_EQ(Y_SetDisDispatch(&t), YX_OK);
    uint32_t count = 0;
    // The result is kept and checked only after the table is removed; a fatal assertion here would
    // return early and leave the stubs registered for later tests.
    const int status = Y_GetBitmapColorCountExt(&c.b, &count, nullptr);
    const YorlDispatchTable none{};
    Y_SetDisDispatch(&none);
    ASSERT_EQ(status, YX_OK);
    EXPECT_EQ(count, 6u); // columns 1, 2, 5 of rows 1 and 2
    ASSERT_EQ(Y_GetBitmapColorCountExt(&c.b, &count, nullptr), YX_OK);
    EXPECT_EQ(count, 32u); // without the table: the whole bitmap
}

} // namespace
