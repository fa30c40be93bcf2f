// Pixels, fill and clear: colour values in and out of every depth, the
// neighbours of packed pixels, gray windows, fills inside a region given by
// a test-only region table, progress, and bad requests.
#include <yx/yxkernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the descriptor by value, so the caller has to pass it to Y_FreeBitmap. EXPECT is used
// because the ASSERT macros do not compile in a function that returns a value. The size is given
// as width, then height, while the pixel calls take the row before the column.
struct_YORL_Bitmap Make(int w, int h, int bits, int order = ORDER_BGR) {
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, w, h, bits, order, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    return b;
}

// Returns the whole stored line, so a comparison with nBytesPerLine zeros covers any padding too.
Bytes Row(struct_YORL_Bitmap *b, int y) {
    Bytes r(b->nBytesPerLine);
    Y_GetBitmapRow(b, r.data(), y, static_cast<uint32_t>(r.size()));
    return r;
}

// The top byte of a colour value tells its kind: 0x01 marks a palette index, 0x04 (below) a 16-bit
// gray level, and zero a plain RGB value.
constexpr uint32_t kIndex = 0x01000000u;
constexpr uint32_t kGray = 0x04000000u;

TEST(PixelColor, BadRequestsGiveNoColour) {
    // Five columns and three rows: column 5 and row 3 are the first ones outside.
    struct_YORL_Bitmap b = Make(5, 3, 24);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 5), Y_NO_COLOR);
    EXPECT_EQ(Y_GetPixelColor(&b, 3, 0), Y_NO_COLOR);
    EXPECT_EQ(Y_GetPixelColor(&b, -1, 0), Y_NO_COLOR);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, -1), Y_NO_COLOR);
    EXPECT_EQ(Y_GetPixelColor(nullptr, 0, 0), Y_NO_COLOR);
    EXPECT_EQ(Y_PutPixelColor(&b, 0, 5, 0), YX_ERR_RANGE);
    EXPECT_EQ(Y_PutPixelColor(&b, -1, 0, 0), YX_ERR_RANGE);
    EXPECT_EQ(Y_PutPixelColor(nullptr, 0, 0, 0), YX_ERR_BITMAP);
    // Y_FreeBitmap must leave the descriptor in a state that later calls recognise as empty, since
    // the same struct is passed in again below.
    Y_FreeBitmap(&b);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 0), Y_NO_COLOR);
    EXPECT_EQ(Y_PutPixelColor(&b, 0, 0, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_FillBitmap(&b, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ClearBitmap(nullptr), YX_ERR_BITMAP);
}

// Colours written and read back in the true-colour depths and both orders,
// with the stored bytes checked too.
TEST(PixelColor, TrueColourDepthsAndOrders) {
    // RGB() puts red in the lowest byte, so c is 0x00F09A12. Three different channels make a
    // swapped order visible.
    const uint32_t c = RGB(0x12, 0x9A, 0xF0);
    struct Case {
        int bits, order;
        Bytes stored; // bytes of the pixel after the write
        uint32_t back;
    };
    // At 48 and 64 bits each byte is stored twice, 0x12 as 0x1212, and a fourth channel keeps its
    // 0x7F. The BGR 5-5-5 pixel is 2 << 10 | 19 << 5 | 30 = 0x0A7E, stored low byte first. Reading
    // repeats the top three bits of each channel, so 19 becomes 19 << 3 | 4 = 156.
    const Case cases[] = {
        {24, ORDER_BGR, {0xF0, 0x9A, 0x12}, c},
        {24, ORDER_RGB, {0x12, 0x9A, 0xF0}, c},
        {32, ORDER_BGR, {0xF0, 0x9A, 0x12, 0x7F}, c},
        {48, ORDER_BGR, {0xF0, 0xF0, 0x9A, 0x9A, 0x12, 0x12}, c},
        {64, ORDER_RGB, {0x12, 0x12, 0x9A, 0x9A, 0xF0, 0xF0, 0x7F, 0x7F}, c},
        // 5-5-5: 0x12 >> 3 = 2, 0x9A >> 3 = 19, 0xF0 >> 3 = 30; bit 15 cleared.
        {16, ORDER_BGR, {(19 << 5 | 30) & 0xFF, (2 << 10 | 19 << 5) >> 8}, RGB(2 << 3 | 0, 19 << 3 | 4, 30 << 3 | 7)},
        {16, ORDER_RGB, {(19 << 5 | 2) & 0xFF, (30 << 10 | 19 << 5) >> 8}, RGB(2 << 3 | 0, 19 << 3 | 4, 30 << 3 | 7)},
    };
    for (const Case &k : cases) {
        struct_YORL_Bitmap b = Make(3, 2, k.bits, k.order);
        const int step = k.bits / 8;
        Bytes row(b.nBytesPerLine, 0x7F);
        if (k.bits == 16)
            row[2 * 1 + 1] = 0x80; // alpha bit set before
        Y_PutBitmapRow(&b, row.data(), 1, static_cast<uint32_t>(row.size()));
        ASSERT_EQ(Y_PutPixelColor(&b, 1, 1, c), YX_OK) << k.bits;
        const Bytes got = Row(&b, 1);
        EXPECT_EQ(Bytes(got.begin() + step, got.begin() + 2 * step), k.stored) << k.bits << "/" << k.order;
        EXPECT_EQ(got[0], 0x7F) << "neighbour untouched";
        EXPECT_EQ(Y_GetPixelColor(&b, 1, 1), k.back) << k.bits << "/" << k.order;
        Y_FreeBitmap(&b);
    }
}

// Palette depths: index colours land as indices, RGB colours as the nearest
// entry; packed neighbours (also across byte boundaries) keep their bits.
TEST(PixelColor, PaletteDepthsKeepNeighbours) {
    // At 3, 5, 6 and 7 bits some pixels straddle two bytes. The layout repeats after at most 8
    // pixels, so 19 of them meet every position within a byte.
    for (int bits : {1, 2, 3, 4, 5, 6, 7, 8}) {
        const int w = 19;
        struct_YORL_Bitmap b = Make(w, 2, bits);
        const uint32_t mask = (1u << bits) - 1;
        // The step 5 is odd, so neighbours get different indices; at 3 bits the row runs 3, 0, 5,
        // 2, 7. Reading waits for a loop of its own, so a write that spoils an earlier pixel is
        // noticed.
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(Y_PutPixelColor(&b, 1, x, kIndex + ((x * 5 + 3) & mask)), YX_OK);
        RGBQUAD pal[256];
        ASSERT_EQ(Y_GetBitmapColors(&b, 0, 1 << bits, pal), YX_OK);
        for (int x = 0; x < w; ++x) {
            const RGBQUAD &q = pal[(x * 5 + 3) & mask];
            EXPECT_EQ(Y_GetPixelColor(&b, 1, x), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << bits << " bits, x " << x;
        }
        // Row 0 untouched; an RGB colour picks the nearest entry.
        EXPECT_EQ(Row(&b, 0), Bytes(b.nBytesPerLine, 0));
        const RGBQUAD &last = pal[mask];
        ASSERT_EQ(Y_PutPixelColor(&b, 0, 4, RGB(last.rgbRed, last.rgbGreen, last.rgbBlue)), YX_OK);
        EXPECT_EQ(Y_GetPixelColor(&b, 0, 4), RGB(last.rgbRed, last.rgbGreen, last.rgbBlue)) << bits;
        EXPECT_EQ(Y_GetPixelColor(&b, 0, 3), RGB(pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue)) << bits;
        Y_FreeBitmap(&b);
    }
}

TEST(PixelColor, IndexThreeOnTwoBitsWhateverThePalette) {
    struct_YORL_Bitmap b = Make(4, 1, 2);
    // With four equal entries a colour search could not single out entry 3; the index has to be
    // stored as given.
    const RGBQUAD pal[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    ASSERT_EQ(Y_PutBitmapColors(&b, 0, 4, pal), YX_OK);
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 2, kIndex + 3), YX_OK);
    // The leftmost pixel takes the highest bits, so pixel 2 sits in bits 3 and 2: 3 << 2 = 0x0C.
    EXPECT_EQ(Row(&b, 0)[0], 0b00001100);
    Y_FreeBitmap(&b);
}

TEST(PixelColor, GrayBitmapsAndGrayLevels) {
    // 12 bits, full window: 4095 reads as level 65535.
    struct_YORL_Bitmap b = Make(3, 1, 12, ORDER_GRAY);
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 1, kGray + 65535), YX_OK);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 1), kGray + 65535);
    // Two 12-bit pixels share three bytes. Pixel 1 keeps its low four bits in the upper half of
    // byte 1 and the rest in byte 2; the lower half of byte 1 belongs to pixel 0.
    Bytes r = Row(&b, 0);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0xF0);
    EXPECT_EQ(r[2], 0xFF);
    // An RGB colour: ((5G + 2R + B + 4) >> 3) * 257 scaled to 12 bits.
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 2, RGB(0, 255, 0)), YX_OK);
    // Pure green gives (1275 + 4) >> 3 = 159 and the level 40863. Scaling to 12 bits rounds up to
    // 2554, and reading gives 2554 * 65535 / 4095 = 40873, so the level does not return unchanged.
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 2), kGray + (4095u * (159 * 257) + 65534) / 65535 * 65535 / 4095);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 1), kGray + 65535); // the other pixel of the pair stays
    Y_FreeBitmap(&b);

    // 16 bits with the window 4-11: values go in and come out of those bits.
    b = Make(2, 1, 16, ORDER_GRAY);
    // The window is eight bits wide, so 0xFFFF shrinks to 255 and moves up by four to 0x0FF0; on
    // reading, 255 widens to 65535 again.
    b.nLowBit = 4, b.nHighBit = 11;
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 0, kGray + 0xFFFF), YX_OK);
    r = Row(&b, 0);
    EXPECT_EQ(r[0] | r[1] << 8, 0x0FF0);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 0), kGray + 65535);
    b.nLowBit = 0, b.nHighBit = 15;
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 1, kGray + 0x1234), YX_OK);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 1), kGray + 0x1234); // 16 bits stored as they are
    Y_FreeBitmap(&b);

    // A gray level on a colour bitmap is (h, h, h) of its high byte.
    b = Make(1, 1, 24);
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 0, kGray + 0x8000), YX_OK);
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 0), RGB(128, 128, 128));
    Y_FreeBitmap(&b);

    // A gray table in use: pixels read as its entries.
    b = Make(2, 1, 12, ORDER_GRAY);
    b.pLUT = static_cast<RGBQUAD *>(Y_OsAllocInit(4096 * sizeof(RGBQUAD), 1));
    b.nLUTLength = 4096;
    b.uFlags |= BITMAP_USELUT;
    // Blue comes first in RGBQUAD, so this is red 10, green 20, blue 30.
    b.pLUT[9] = RGBQUAD{30, 20, 10, 0};
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 1, RGB(10, 20, 30)), YX_OK); // nearest entry: 9
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 1), RGB(10, 20, 30));
    EXPECT_EQ(Y_GetPixelColor(&b, 0, 0), RGB(0, 0, 0));
    Y_FreeBitmap(&b);
}

// ---- fill and clear ------------------------------------------------------------

TEST(FillBitmap, EveryDepthTakesTheColour) {
    struct Case {
        int bits, order;
        uint32_t colour, back;
    };
    const Case cases[] = {
        {1, 0, RGB(255, 255, 255), RGB(255, 255, 255)},
        {2, 0, kIndex + 2, RGB(170, 170, 170)},
        {3, 0, RGB(255, 0, 255), RGB(255, 0, 255)},
        {4, 0, kIndex + 9, RGB(255, 0, 0)},
        {7, 0, kIndex + 127, RGB(255, 255, 255)},
        {8, 0, RGB(0, 0, 0), RGB(0, 0, 0)},
        {12, ORDER_GRAY, kGray + 0xFFFF, kGray + 0xFFFF},
        {16, ORDER_GRAY, RGB(0, 255, 0), kGray + 159 * 257},
        {16, ORDER_BGR, RGB(255, 0, 8), RGB(255, 0, 8)},
        {24, ORDER_BGR, kGray + 0x8000, RGB(128, 128, 128)},
        {32, ORDER_RGB, RGB(1, 2, 3), RGB(1, 2, 3)},
        {48, ORDER_BGR, RGB(7, 8, 9), RGB(7, 8, 9)},
        {64, ORDER_RGB, RGB(250, 0, 5), RGB(250, 0, 5)},
    };
    for (const Case &k : cases) {
        // Thirteen pixels end inside a byte at each packed depth, for example 39 bits at 3 bits
        // per pixel, so the fill meets a partial last byte.
        struct_YORL_Bitmap b = Make(13, 4, k.bits, k.order);
        ASSERT_EQ(Y_FillBitmap(&b, k.colour), YX_OK) << k.bits;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(Y_GetPixelColor(&b, y, x), k.back) << k.bits << " bits at " << x << "," << y;
        ASSERT_EQ(Y_ClearBitmap(&b), YX_OK);
        EXPECT_EQ(Row(&b, 2), Bytes(b.nBytesPerLine, 0)) << k.bits;
        Y_FreeBitmap(&b);
    }
}

TEST(FillBitmap, ThirtyTwoBitsFillsTheFourthByteWithZeroAndPutKeepsIt) {
    struct_YORL_Bitmap b = Make(2, 1, 32);
    ASSERT_EQ(Y_FillBitmap(&b, RGB(1, 2, 3)), YX_OK);
    EXPECT_EQ(Row(&b, 0), (Bytes{3, 2, 1, 0, 3, 2, 1, 0}));
    const Bytes alpha = {0, 0, 0, 0x7F, 0, 0, 0, 0x7F};
    Y_PutBitmapRow(&b, alpha.data(), 0, 8);
    ASSERT_EQ(Y_PutPixelColor(&b, 0, 1, RGB(255, 255, 255)), YX_OK);
    EXPECT_EQ(Row(&b, 0), (Bytes{0, 0, 0, 0x7F, 255, 255, 255, 0x7F}));
    Y_FreeBitmap(&b);
}

// A test-only region table: a rectangle of columns [2, 6) and rows [1, 3).
int RgnBounds(struct_YORL_Bitmap *pBitmap, RGNXFORM *, RECT *pRect) {
    // The rectangle below is left, top, right, bottom, with right and bottom not included.
    if (!pBitmap)
        return YX_ERR_BITMAP;
    *pRect = RECT{2, 1, 6, 3};
    return YX_OK;
}
// Counts column values, not segments: one start and one end per row, the most that RgnSegments
// writes.
int RgnMax(struct_YORL_Bitmap *, uint32_t *puMax) {
    *puMax = 2;
    return YX_OK;
}
int RgnSegments(struct_YORL_Bitmap *, int nRow, int32_t *pSeg, uint32_t *puCount) {
    *puCount = 0;
    if (nRow >= 1 && nRow < 3) {
        pSeg[0] = 2, pSeg[1] = 6;
        *puCount = 2;
    }
    return YX_OK;
}
// Has to describe the same rectangle as RgnBounds and RgnSegments, with the same excluded edges,
// or the region would differ from one query to the next.
int RgnPoint(struct_YORL_Bitmap *, int nRow, int nCol) { return nRow >= 1 && nRow < 3 && nCol >= 2 && nCol < 6; }

// The table is set for the kernel as a whole, not for one bitmap. TearDown therefore installs an
// empty one, so that later tests work on whole bitmaps again.
class WithRegion : public ::testing::Test {
protected:
    void SetUp() override {
        YorlDispatchTable t = {};
        t.pfnMirrorRgn = [](struct_YORL_Bitmap *) { return 1; };
        t.pfnGetBitmapRgnBounds = RgnBounds;
        t.pfnGetBitmapClipSegmentsMax = RgnMax;
        t.pfnGetBitmapClipSegments = RgnSegments;
        t.pfnIsPtInBitmapRgn = RgnPoint;
        ASSERT_EQ(Y_SetDisDispatch(&t), YX_OK);
    }
    void TearDown() override {
        const YorlDispatchTable none = {};
        Y_SetDisDispatch(&none);
    }
};

TEST_F(WithRegion, FillAndClearChangeOnlyTheRegion) {
    for (int bits : {1, 4, 8, 12, 24}) {
        struct_YORL_Bitmap b = Make(9, 4, bits, bits == 12 ? ORDER_GRAY : ORDER_BGR);
        const uint32_t white = bits == 12 ? kGray + 0xFFFF : RGB(255, 255, 255);
        ASSERT_EQ(Y_FillBitmap(&b, white), YX_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool in = y >= 1 && y < 3 && x >= 2 && x < 6;
                const uint32_t c = Y_GetPixelColor(&b, y, x);
                EXPECT_EQ(c == white, in) << bits << " bits at " << x << "," << y;
            }
        // Clear the whole bitmap outside the table, then the region only.
        const YorlDispatchTable none = {};
        Y_SetDisDispatch(&none);
        ASSERT_EQ(Y_FillBitmap(&b, white), YX_OK);
        // Called by hand to bring the region back after the full fill.
        SetUp();
        ASSERT_EQ(Y_ClearBitmap(&b), YX_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool in = y >= 1 && y < 3 && x >= 2 && x < 6;
                EXPECT_EQ(Y_GetPixelColor(&b, y, x) == white, !in) << bits << " bits at " << x << "," << y;
            }
        Y_FreeBitmap(&b);
    }
}

TEST_F(WithRegion, PutOutsideTheRegionIsRefused) {
    struct_YORL_Bitmap b = Make(9, 4, 8);
    EXPECT_EQ(Y_PutPixelColor(&b, 0, 3, kIndex + 5), YX_ERR_RANGE);
    // Column 6 is the excluded right edge; column 5 below is the last one inside.
    EXPECT_EQ(Y_PutPixelColor(&b, 1, 6, kIndex + 5), YX_ERR_RANGE);
    EXPECT_EQ(Row(&b, 0), Bytes(b.nBytesPerLine, 0));
    EXPECT_EQ(Y_PutPixelColor(&b, 1, 5, kIndex + 5), YX_OK);
    EXPECT_EQ(Row(&b, 1)[5], 5);
    Y_FreeBitmap(&b);
}

std::vector<int> g_progress;
int Record(int nPercent, void *pUser) {
    g_progress.push_back(nPercent);
    // The registered pointer carries the return value, so a test chooses it in
    // Y_SetStatusCallBack: 1 goes on, -5 stops.
    return static_cast<int>(reinterpret_cast<intptr_t>(pUser));
}

TEST(FillBitmap, ProgressOnceAtStartAndEndAndStops) {
    struct_YORL_Bitmap b = Make(8, 50, 8);
    // With fifty rows, progress reported row by row would show up as extra entries.
    g_progress.clear();
    Y_SetStatusCallBack(Record, reinterpret_cast<void *>(1));
    EXPECT_EQ(Y_FillBitmap(&b, kIndex + 9), YX_OK);
    EXPECT_EQ(g_progress, (std::vector<int>{0, 100}));
    g_progress.clear();
    Y_SetStatusCallBack(Record, reinterpret_cast<void *>(static_cast<intptr_t>(-5)));
    // The callback's negative value ends the clear at its first report and becomes the result of
    // the call.
    EXPECT_EQ(Y_ClearBitmap(&b), -5);
    Y_SetStatusCallBack(nullptr, nullptr);
    EXPECT_EQ(g_progress, std::vector<int>{0});
    EXPECT_EQ(Row(&b, 10)[0], 9); // stopped before any row
    Y_FreeBitmap(&b);
}

} // namespace
