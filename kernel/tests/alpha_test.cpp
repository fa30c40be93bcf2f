// Alpha channel: extracting it as a gray bitmap and writing a gray bitmap
// into it, for every depth that carries one.
#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include "geometry_testkit.h"

#include <vector>

namespace {

// Owns one record and frees it at the end of the scope, also when a failed ASSERT leaves the test
// early. The record starts zeroed, so one that was never filled can be released as well.
struct Bitmap {
    struct_YORL_Bitmap b{};
    ~Bitmap() { Y_FreeBitmap(&b); }
};

// A bitmap whose stored bytes are f(x, y, byte index in the pixel).
template <class F> void Fill(struct_YORL_Bitmap *b, int w, int h, int bits, F f, int order = -1) {
    // A failed ASSERT returns from this helper only, and the calling test runs on.
    ASSERT_EQ(Y_InitBitmap(b, w, h, bits), YX_OK);
    // The default of -1 keeps the order that Y_InitBitmap chose for the depth.
    if (order >= 0)
        b->nOrder = order;
    ASSERT_EQ(Y_AllocateBitmap(b, ALLOC_MAPPED), YX_OK);
    // With TOP_LEFT the stored row y is the row y shown, so the expectations can use f(x, y)
    // without turning rows over.
    b->nViewPerspective = TOP_LEFT;
    std::vector<uint8_t> row(b->nBytesPerLine);
    const int bytes = bits / 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bytes; ++k)
                row[x * bytes + k] = static_cast<uint8_t>(f(x, y, k));
        Y_PutBitmapRow(b, row.data(), y, b->nBytesPerLine);
    }
}

// Reads the pixels in stored row order. 16-bit values are put together low byte first, so bytes
// 0x34, 0x12 give 0x1234. Any other depth is read as one byte per pixel, which fits 8-bit bitmaps
// only.
std::vector<uint32_t> Values(struct_YORL_Bitmap *b) {
    std::vector<uint32_t> v;
    std::vector<uint8_t> row(b->nBytesPerLine);
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, b->nBytesPerLine);
        for (int x = 0; x < b->nWidth; ++x)
            v.push_back(b->nBitsPerPixel == 16 ? row[2 * x] | row[2 * x + 1] << 8 : row[x]);
    }
    return v;
}

TEST(Alpha, GetTakesTheFourthChannelOrTheTopBit) {
    struct Case {
        int bits;
        int order;
        int alphaBits;
    };
    // The first three cases carry alpha: byte 3 of 32 bits, bytes 6 and 7 of 64 bits, bit 15 of
    // 16-bit colour. The last three carry none and must still give an 8-bit result, all zero.
    for (const Case &c : {Case{32, ORDER_BGR, 8}, Case{64, ORDER_BGR, 16}, Case{16, ORDER_BGR, 8},
                          Case{24, ORDER_BGR, 8}, Case{16, ORDER_GRAY, 8}, Case{8, ORDER_RGB, 8}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, order " << c.order);
        Bitmap src, alpha;
        // Neighbouring channels differ by 5, so reading the wrong one is noticed: pixel (1, 0)
        // holds 37, 42, 47 and alpha 52.
        auto f = [](int x, int y, int k) { return (x * 37 + y * 11 + k * 5) & 0xFF; };
        Fill(&src.b, 7, 5, c.bits, f, c.order);
        if (c.bits == 8)
            src.b.hPalette = Y_CreateGrayPalette(8);
        // Differs from the set-up default of 150, so a result of 72 can only have been taken from
        // the source.
        src.b.nXResolution = 72;
        ASSERT_EQ(Y_GetBitmapAlpha(&src.b, &alpha.b), YX_OK);
        EXPECT_EQ(alpha.b.nBitsPerPixel, c.alphaBits);
        EXPECT_EQ(alpha.b.nWidth, 7);
        EXPECT_EQ(alpha.b.nViewPerspective, TOP_LEFT);
        EXPECT_EQ(alpha.b.nXResolution, 72);
        if (c.alphaBits == 8) {
            EXPECT_EQ(Y_IsGrayScaleBitmap(&alpha.b), GRAY_ORDEREDNORMAL);
        } else {
            EXPECT_EQ(alpha.b.nOrder, ORDER_GRAY);
        }
        const std::vector<uint32_t> got = Values(&alpha.b);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Stays 0 for the depths without alpha. For 16-bit colour the top bit is widened
                // to a full level: pixel (3, 2) has the high byte 111 + 22 + 5 = 138, whose bit 7
                // is set, so 255 is wanted.
                uint32_t want = 0;
                if (c.bits == 32)
                    want = f(x, y, 3);
                else if (c.bits == 64)
                    want = f(x, y, 6) | f(x, y, 7) << 8;
                else if (c.bits == 16 && c.order != ORDER_GRAY)
                    want = (f(x, y, 1) & 0x80) ? 255 : 0;
                ASSERT_EQ(got[y * 7 + x], want) << x << "," << y;
            }
    }
}

TEST(Alpha, GetCarriesTheRegion) {
    geom::rgn::Registered table;
    Bitmap src, alpha;
    Fill(&src.b, 6, 6, 32, [](int, int, int) { return 200; });
    src.b.pRgn = geom::rgn::Make(RECT{1, 1, 4, 5});
    ASSERT_EQ(Y_GetBitmapAlpha(&src.b, &alpha.b), YX_OK);
    ASSERT_NE(alpha.b.pRgn, nullptr);
    // The region must be a copy: both records release their own at the end of the scope, and a
    // shared one would be freed twice.
    EXPECT_NE(alpha.b.pRgn, src.b.pRgn);
    EXPECT_EQ(alpha.b.pRgn->rcBounds.right, 4);
}

TEST(Alpha, SetWritesOnlyTheOverlapAndKeepsTheColours) {
    Bitmap dst, a;
    auto colour = [](int x, int y, int k) { return (x * 3 + y * 7 + k) & 0xFF; };
    // The alpha is 4x3 on a 9x6 bitmap, so only the top left corner may change. Pixel (2, 1) gets
    // 100 + 2 + 10 = 112, while pixel (5, 0) keeps its old fourth byte, 15 + 3 = 18.
    Fill(&dst.b, 9, 6, 32, colour);
    Fill(&a.b, 4, 3, 8, [](int x, int y, int) { return 100 + x + 10 * y; }, ORDER_RGB);
    a.b.hPalette = Y_CreateGrayPalette(8);
    ASSERT_EQ(Y_SetBitmapAlpha(&dst.b, &a.b), YX_OK);
    std::vector<uint8_t> row(dst.b.nBytesPerLine);
    for (int y = 0; y < 6; ++y) {
        Y_GetBitmapRow(&dst.b, row.data(), y, dst.b.nBytesPerLine);
        for (int x = 0; x < 9; ++x) {
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(row[4 * x + k], colour(x, y, k));
            const int want = (x < 4 && y < 3) ? 100 + x + 10 * y : colour(x, y, 3);
            ASSERT_EQ(row[4 * x + 3], want) << x << "," << y;
        }
    }
}

TEST(Alpha, SetConvertsTheBitmapAndTheAlphaWhereNeeded) {
    // 24 bits become 32 (BGR) first; a 1-bit alpha in another view
    // perspective is made gray and turned to the bitmap's.
    Bitmap dst, a;
    Fill(&dst.b, 8, 4, 24, [](int x, int, int k) { return x * 20 + k; });
    ASSERT_EQ(Y_InitBitmap(&a.b, 8, 4, 1), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&a.b, ALLOC_MAPPED), YX_OK);
    a.b.hPalette = Y_CreateFixedPalette(1);
    a.b.nViewPerspective = BOTTOM_LEFT; // stored row 0 is the bottom row shown
    std::vector<uint8_t> bits(a.b.nBytesPerLine, 0);
    // Sets the four leftmost pixels of stored row 0. That row is shown at the bottom, so after the
    // turn the 255s belong in row 3, x 0 to 3.
    bits[0] = 0xF0;
    Y_PutBitmapRow(&a.b, bits.data(), 0, a.b.nBytesPerLine);
    ASSERT_EQ(Y_SetBitmapAlpha(&dst.b, &a.b), YX_OK);
    ASSERT_EQ(dst.b.nBitsPerPixel, 32);
    EXPECT_EQ(dst.b.nOrder, ORDER_BGR);
    std::vector<uint8_t> row(dst.b.nBytesPerLine);
    for (int y = 0; y < 4; ++y) {
        Y_GetBitmapRow(&dst.b, row.data(), y, dst.b.nBytesPerLine);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(row[4 * x], x * 20);
            EXPECT_EQ(row[4 * x + 3], (y == 3 && x < 4) ? 255 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(a.b.nViewPerspective, BOTTOM_LEFT) << "the caller's alpha is untouched";

    // 5-5-5 colour: bit 15 from a 1-bit alpha used as it is, then from 8 bits.
    Bitmap w;
    // The high byte 0x7F has every bit set but bit 15, so the result can only be 0x7F or 0xFF, and
    // a change to any colour bit shows.
    Fill(&w.b, 8, 1, 16, [](int x, int, int k) { return k == 0 ? x : 0x7F; });
    Bitmap one;
    ASSERT_EQ(Y_InitBitmap(&one.b, 8, 1, 1), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&one.b, ALLOC_MAPPED), YX_OK);
    one.b.hPalette = Y_CreateFixedPalette(1);
    one.b.nViewPerspective = TOP_LEFT;
    uint8_t pattern[4] = {0xA5, 0, 0, 0};
    Y_PutBitmapRow(&one.b, pattern, 0, 4);
    ASSERT_EQ(Y_SetBitmapAlpha(&w.b, &one.b), YX_OK);
    std::vector<uint8_t> r16(w.b.nBytesPerLine);
    Y_GetBitmapRow(&w.b, r16.data(), 0, w.b.nBytesPerLine);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(r16[2 * x], x);
        // The leftmost pixel is the highest bit. For x = 2, 0xA5 >> 5 is 5, whose lowest bit is
        // set, so 0xFF is wanted. Pixels 0, 2, 5 and 7 get the bit.
        EXPECT_EQ(r16[2 * x + 1], ((0xA5 >> (7 - x)) & 1) ? 0xFF : 0x7F) << x;
    }
}

TEST(Alpha, SixtyFourBitsTakeASixteenBitAlpha) {
    Bitmap dst, a;
    Fill(&dst.b, 3, 2, 48, [](int x, int y, int k) { return x + y + k; });
    // Both bytes of the gray level carry data, such as 0xAB21 at (2, 1), so an alpha cut down to 8
    // bits on the way would not compare equal when read back.
    Fill(&a.b, 3, 2, 16, [](int x, int y, int k) { return k ? 0xAB : x * 16 + y; }, ORDER_GRAY);
    ASSERT_EQ(Y_SetBitmapAlpha(&dst.b, &a.b), YX_OK);
    ASSERT_EQ(dst.b.nBitsPerPixel, 64);
    Bitmap back;
    ASSERT_EQ(Y_GetBitmapAlpha(&dst.b, &back.b), YX_OK);
    EXPECT_EQ(Values(&back.b), Values(&a.b));
}

// 16-bit gray has no alpha bit: it is made 32-bit colour first, so its gray
// levels survive instead of losing their top bit.
TEST(Alpha, SixteenBitGrayBecomesColourFirst) {
    Bitmap dst, a;
    // Every level has its top bit set. Row 1, x = 2 holds 0x8200 and must come out as 0x82, which
    // it could not if bit 15 had been used for alpha.
    Fill(&dst.b, 4, 2, 16, [](int x, int, int k) { return k ? 0x80 + x : 0; }, ORDER_GRAY);
    Fill(&a.b, 4, 2, 8, [](int x, int, int) { return 10 * x; }, ORDER_RGB);
    a.b.hPalette = Y_CreateGrayPalette(8);
    ASSERT_EQ(Y_SetBitmapAlpha(&dst.b, &a.b), YX_OK);
    ASSERT_EQ(dst.b.nBitsPerPixel, 32);
    std::vector<uint8_t> row(dst.b.nBytesPerLine);
    Y_GetBitmapRow(&dst.b, row.data(), 1, dst.b.nBytesPerLine);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(row[4 * x], 0x80 + x) << x; // the top byte of the gray level
        EXPECT_EQ(row[4 * x + 3], 10 * x);
    }
}

TEST(Alpha, RefusedArguments) {
    Bitmap ok, empty;
    Fill(&ok.b, 2, 2, 32, [](int, int, int) { return 1; });
    // Has a size and a depth but was never allocated, so it stands for a valid record without
    // data, both as the bitmap and as the alpha.
    Y_InitBitmap(&empty.b, 2, 2, 32);
    struct_YORL_Bitmap out{};
    EXPECT_EQ(Y_GetBitmapAlpha(nullptr, &out), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapAlpha(&empty.b, &out), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapAlpha(&ok.b, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapAlpha(nullptr, &ok.b), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapAlpha(&ok.b, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapAlpha(&ok.b, &empty.b), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapAlpha(&empty.b, &ok.b), YX_ERR_PARAMETER);
}

} // namespace
