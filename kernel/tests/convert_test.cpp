// Row conversion between depths and colour orders: refusals, the exact
// values of the conversion rules, lossless round trips for every pair that
// allows one, and 8 <-> 16-bit channels against netpbm's pamdepth.
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kGuard = 0xA5;

int Convert(Bytes &b, int width, int src, int dst, int order, int newOrder, uint32_t flags = 0, int low = -1,
            int high = -1, const RGBQUAD *pal = nullptr, const RGBQUAD *newPal = nullptr) {
    return Y_ConvertBufferExt(b.data(), width, src, dst, order, newOrder, pal, newPal, flags, low, high);
}

Bytes WithGuard(Bytes b, size_t total = 64) {
    b.resize(total, kGuard);
    return b;
}

// ---- refusals ------------------------------------------------------------

struct Refusal {
    const char *what;
    int width, src, dst, order, newOrder;
    uint32_t flags;
    int low, high;
};

TEST(ConvertBufferExt, RefusedArgumentsLeaveTheRowUntouched) {
    const Refusal cases[] = {
        {"width 0", 0, 24, 24, ORDER_RGB, ORDER_BGR, 0, -1, -1},
        {"negative width", -3, 24, 24, ORDER_RGB, ORDER_BGR, 0, -1, -1},
        {"both window flags", 4, 16, 16, ORDER_GRAY, ORDER_GRAY, CONVERT_SRC_LOWHIGH | CONVERT_DST_LOWHIGH, 2, 9},
        {"source window on colour", 4, 16, 24, ORDER_BGR, ORDER_BGR, CONVERT_SRC_LOWHIGH, 2, 9},
        {"target window on colour", 4, 16, 24, ORDER_GRAY, ORDER_BGR, CONVERT_DST_LOWHIGH, 2, 9},
        {"12-bit source not gray", 4, 12, 8, ORDER_BGR, ORDER_RGB, 0, -1, -1},
        {"12-bit target BGR", 4, 8, 12, ORDER_RGB, ORDER_BGR, 0, -1, -1},
        {"24-bit source gray", 4, 24, 32, ORDER_GRAY, ORDER_BGR, 0, -1, -1},
        {"24-bit source order 3", 4, 24, 32, ORDER_RGBORGRAY, ORDER_BGR, 0, -1, -1},
        {"24-bit source order 4", 4, 24, 8, ORDER_BGRORGRAY, ORDER_RGB, 0, -1, -1},
        {"48-bit source order 4", 4, 48, 24, ORDER_BGRORGRAY, ORDER_RGB, 0, -1, -1},
        {"24-bit target gray", 4, 8, 24, ORDER_RGB, ORDER_GRAY, 0, -1, -1},
        {"64-bit target order 3", 4, 24, 64, ORDER_RGB, ORDER_RGBORGRAY, 0, -1, -1},
        {"16-bit target order 3", 4, 24, 16, ORDER_BGR, ORDER_RGBORGRAY, 0, -1, -1},
        {"16-bit colour to order 4", 4, 16, 16, ORDER_BGR, ORDER_BGRORGRAY, 0, -1, -1},
        {"16-bit source order 3", 4, 16, 24, ORDER_RGBORGRAY, ORDER_BGR, 0, -1, -1},
        {"source depth 9", 4, 9, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"source depth 10", 4, 10, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"source depth 11", 4, 11, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"source depth 13", 4, 13, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"source depth 20", 4, 20, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"source depth -1", 4, -1, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"target depth 9", 4, 8, 9, ORDER_RGB, ORDER_RGB, 0, -1, -1},
        {"target depth 40", 4, 24, 40, ORDER_BGR, ORDER_BGR, 0, -1, -1},
        // Windows that keep no bit of the pixel.
        {"source window low above high", 4, 16, 8, ORDER_GRAY, ORDER_RGB, CONVERT_SRC_LOWHIGH, 9, 4},
        {"source window past the pixel", 4, 12, 24, ORDER_GRAY, ORDER_BGR, CONVERT_SRC_LOWHIGH, 4, 12},
        {"target window past the pixel", 4, 8, 16, ORDER_RGB, ORDER_GRAY, CONVERT_DST_LOWHIGH, 0, 40},
    };
    for (const Refusal &c : cases) {
        Bytes b = WithGuard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const Bytes before = b;
        EXPECT_EQ(Convert(b, c.width, c.src, c.dst, c.order, c.newOrder, c.flags, c.low, c.high), YX_ERR_PARAMETER)
            << c.what;
        EXPECT_EQ(b, before) << c.what;
    }
    EXPECT_EQ(Y_ConvertBufferExt(nullptr, 4, 24, 32, ORDER_BGR, ORDER_BGR, nullptr, nullptr, 0, -1, -1),
              YX_ERR_PARAMETER);
}

// ---- exact values of the rules -------------------------------------------

struct Exact {
    const char *what;
    int width, src, dst, order, newOrder;
    uint32_t flags;
    int low, high;
    Bytes in, out;
};

TEST(ConvertBufferExt, ExactValues) {
    const Exact cases[] = {
        {"24 to 24 same order", 2, 24, 24, ORDER_RGB, ORDER_RGB, 0, -1, -1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"24 RGB to BGR", 2, 24, 24, ORDER_RGB, ORDER_BGR, 0, -1, -1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"32 BGR to RGB keeps alpha", 1, 32, 32, ORDER_BGR, ORDER_RGB, 0, -1, -1, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {"48 swap", 1, 48, 48, ORDER_BGR, ORDER_RGB, 0, -1, -1, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {"64 swap keeps alpha", 1, 64, 64, ORDER_RGB, ORDER_BGR, 0, -1, -1, {1, 2, 3, 4, 5, 6, 7, 8},
         {5, 6, 3, 4, 1, 2, 7, 8}},
        {"red to 5-5-5 BGR", 1, 24, 16, ORDER_RGB, ORDER_BGR, 0, -1, -1, {255, 0, 0}, {0x00, 0x7C}},
        {"red to 5-5-5 RGB", 1, 24, 16, ORDER_RGB, ORDER_RGB, 0, -1, -1, {255, 0, 0}, {0x1F, 0x00}},
        {"alpha 0x80 sets bit 15", 1, 32, 16, ORDER_BGR, ORDER_BGR, 0, -1, -1, {0, 0, 0, 0x80}, {0x00, 0x80}},
        {"alpha 0x7F leaves bit 15", 1, 32, 16, ORDER_BGR, ORDER_BGR, 0, -1, -1, {0, 0, 0, 0x7F}, {0x00, 0x00}},
        {"64-bit alpha never sets bit 15", 1, 64, 16, ORDER_BGR, ORDER_BGR, 0, -1, -1, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
         {0x00, 0x00}},
        {"gray levels", 3, 24, 0, ORDER_RGB, ORDER_GRAY, 0, -1, -1, {0, 255, 0, 255, 255, 255, 255, 0, 0},
         {159, 255, 64}},
        {"gray levels of 48 use high bytes", 1, 48, 0, ORDER_RGB, ORDER_RGB, 0, -1, -1, {0xFF, 0, 0xFF, 0xFF, 0xFF, 0},
         {159}},
        {"gray 128 and 255 to 12 bits", 2, 0, 12, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {128, 255}, {0x07, 0xF8, 0xFF}},
        {"gray 128 to 16 bits", 1, 0, 16, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {128}, {0x80, 0x80}},
        {"gray into a 12-bit window 4..11", 2, 0, 12, ORDER_GRAY, ORDER_GRAY, CONVERT_DST_LOWHIGH, 4, 11, {200, 1},
         {0x80, 0x0C, 0x01}},
        {"gray 200 to 5-5-5", 1, 0, 16, ORDER_GRAY, ORDER_BGR, 0, -1, -1, {200}, {0x39, 0x67}},
        {"48 to 12 bits by the 16-bit rule", 1, 48, 12, ORDER_RGB, ORDER_GRAY, 0, -1, -1,
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, {0x08, 0x88}},
        {"8 to 32 gives alpha 0", 1, 8, 32, ORDER_RGB, ORDER_BGR, 0, -1, -1, {0xFF}, {0xFF, 0xFF, 0xFF, 0x00}},
        {"32 to 64 gives alpha x 257", 1, 32, 64, ORDER_RGB, ORDER_RGB, 0, -1, -1, {1, 2, 3, 0x12},
         {1, 1, 2, 2, 3, 3, 0x12, 0x12}},
        {"64 to 32 gives the alpha high byte", 1, 64, 32, ORDER_RGB, ORDER_RGB, 0, -1, -1,
         {0, 1, 0, 2, 0, 3, 0x34, 0x12}, {1, 2, 3, 0x12}},
        {"12 to 12 without window", 2, 12, 12, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {1, 2, 3}, {1, 2, 3}},
        {"12 window 4..11 moved down", 2, 12, 12, ORDER_GRAY, ORDER_GRAY, CONVERT_SRC_LOWHIGH, 4, 11,
         {0x34, 0x12, 0xAB}, {0x23, 0xB0, 0x0A}},
        {"12 to 16 gray", 2, 12, 16, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {0xFF, 0x0F, 0x80}, {0xFF, 0xFF, 0x07, 0x80}},
        {"12 to gray levels", 2, 12, 0, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {0xFF, 0x0F, 0x80}, {255, 128}},
        {"12 window 0..3 to gray levels", 2, 12, 0, ORDER_GRAY, ORDER_GRAY, CONVERT_SRC_LOWHIGH, 0, 3,
         {0x0F, 0x10, 0x00}, {255, 17}},
        {"16 gray to 12 bits", 2, 16, 12, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {0x34, 0x12, 0xFF, 0xFF},
         {0x23, 0xF1, 0xFF}},
        {"16 gray window 0..9 to 12 bits", 1, 16, 12, ORDER_GRAY, ORDER_GRAY, CONVERT_SRC_LOWHIGH, 0, 9, {0xFF, 0x03},
         {0xFF, 0x0F}},
        {"16 gray to 32", 1, 16, 32, ORDER_GRAY, ORDER_BGR, 0, -1, -1, {0x00, 0x80}, {0x80, 0x80, 0x80, 0x00}},
        {"16 gray to 64", 1, 16, 64, ORDER_GRAY, ORDER_BGR, 0, -1, -1, {0x34, 0x12},
         {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0, 0}},
        {"16 gray to gray levels takes the high byte", 1, 16, 0, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {0x34, 0x12},
         {0x12}},
        {"16 gray stays without window", 1, 16, 16, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, {0x34, 0x12}, {0x34, 0x12}},
        {"16 gray 5-5-5 of any other order uses RGB", 1, 16, 16, ORDER_GRAY, ORDER_RGBORGRAY, 0, -1, -1, {0, 0xFF},
         {0xFF, 0x7F}},
        {"5-5-5 with alpha to 32", 1, 16, 32, ORDER_BGR, ORDER_BGR, 0, -1, -1, {0x00, 0xFC}, {0, 0, 255, 255}},
        {"5-5-5 order swap keeps bit 15", 2, 16, 16, ORDER_BGR, ORDER_RGB, 0, -1, -1, {0x00, 0x7C, 0x00, 0xFC},
         {0x1F, 0x00, 0x1F, 0x80}},
        {"5-5-5 white to 16 gray", 1, 16, 16, ORDER_BGR, ORDER_GRAY, 0, -1, -1, {0xFF, 0x7F}, {0xFF, 0xFF}},
        {"5-5-5 to 12 bits", 1, 16, 12, ORDER_RGB, ORDER_GRAY, 0, -1, -1, {0xFF, 0x7F}, {0xF0, 0x7F}},
        {"5-5-5 to 64 with alpha", 1, 16, 64, ORDER_RGB, ORDER_RGB, 0, -1, -1, {0x1F, 0x80},
         {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"12 into its own window 2..11", 2, 12, 12, ORDER_GRAY, ORDER_GRAY, CONVERT_DST_LOWHIGH, 2, 11,
         {0x23, 0x41, 0x56}, {0x20, 0x41, 0x56}},
        {"16 gray into a window 4..11", 1, 16, 16, ORDER_GRAY, ORDER_GRAY, CONVERT_DST_LOWHIGH, 4, 11, {0xCD, 0xAB},
         {0xB0, 0x0A}},
        {"16 gray into a 12-bit window 0..7", 1, 16, 12, ORDER_GRAY, ORDER_GRAY, CONVERT_DST_LOWHIGH, 0, 7,
         {0xCD, 0xAB}, {0xAB, 0xA0}},
        {"5-5-5 into a 12-bit window 8..11", 1, 16, 12, ORDER_BGR, ORDER_GRAY, CONVERT_DST_LOWHIGH, 8, 11,
         {0xFF, 0x7F}, {0x00, 0x7F}},
        {"12 to 48 stretched", 2, 12, 48, ORDER_GRAY, ORDER_RGB, 0, -1, -1, {0xFF, 0x0F, 0x80},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0x07, 0x80, 0x07, 0x80}},
    };
    for (const Exact &c : cases) {
        Bytes b = WithGuard(c.in);
        EXPECT_EQ(Convert(b, c.width, c.src, c.dst, c.order, c.newOrder, c.flags, c.low, c.high), YX_OK) << c.what;
        EXPECT_EQ(Bytes(b.begin(), b.begin() + c.out.size()), c.out) << c.what;
        for (size_t i = std::max(c.in.size(), c.out.size()); i < b.size(); ++i)
            ASSERT_EQ(b[i], kGuard) << c.what << ": byte " << i << " past the row written";
    }
}

TEST(ConvertBufferExt, PaletteRowsMapThroughNearestEntries) {
    // 8 to 8 with both palettes null and 1 to 1 with equal palettes: untouched.
    Bytes b = WithGuard({0, 7, 200, 255});
    const Bytes before = b;
    EXPECT_EQ(Convert(b, 4, 8, 8, ORDER_RGB, ORDER_RGB), YX_OK);
    EXPECT_EQ(b, before);
    RGBQUAD pal1[2] = {{9, 9, 9, 1}, {200, 100, 50, 0}};
    RGBQUAD same1[2] = {{9, 9, 9, 1}, {200, 100, 50, 0}};
    Bytes bits = WithGuard({0x5A});
    EXPECT_EQ(Convert(bits, 8, 1, 1, ORDER_RGB, ORDER_RGB, 0, -1, -1, pal1, same1), YX_OK);
    EXPECT_EQ(bits[0], 0x5A);
    // A reserved byte that differs makes the palettes different: the map is
    // then built by nearest colour, which here is still the identity.
    same1[0].rgbReserved = 0;
    EXPECT_EQ(Convert(bits, 8, 1, 1, ORDER_RGB, ORDER_RGB, 0, -1, -1, pal1, same1), YX_OK);
    EXPECT_EQ(bits[0], 0x5A);

    // 1 to 8 in place with fixed palettes: black 0, white 255 of the 3-3-2 cube.
    Bytes one = WithGuard({0xA5, 0x80});
    EXPECT_EQ(Convert(one, 9, 1, 8, ORDER_RGB, ORDER_RGB), YX_OK);
    EXPECT_EQ(Bytes(one.begin(), one.begin() + 9), (Bytes{255, 0, 255, 0, 0, 255, 0, 255, 255}));

    // Target palette that begins with the source palette: identity map.
    RGBQUAD src4[16], dst8[256] = {};
    for (int i = 0; i < 16; ++i)
        src4[i] = dst8[i] = RGBQUAD{BYTE(i * 3), BYTE(i * 5), BYTE(i * 7), 0};
    for (int i = 16; i < 256; ++i)
        dst8[i] = src4[i & 15]; // duplicates later in the palette are never chosen
    Bytes nib = WithGuard({0x01, 0x23, 0xEF});
    EXPECT_EQ(Convert(nib, 6, 4, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1, src4, dst8), YX_OK);
    EXPECT_EQ(Bytes(nib.begin(), nib.begin() + 6), (Bytes{0, 1, 2, 3, 14, 15}));

    // Gray levels to a palette: each level to its nearest entry.
    RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Bytes gray = WithGuard({0, 127, 128, 255, 10, 250, 100, 200});
    EXPECT_EQ(Convert(gray, 8, 0, 1, ORDER_GRAY, ORDER_RGB, 0, -1, -1, nullptr, bw), YX_OK);
    EXPECT_EQ(gray[0], 0x35); // 0 0 1 1 0 1 0 1

    // Palette rows to gray levels use the gray level of each entry.
    RGBQUAD p2[4] = {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    Bytes two = WithGuard({0x1B});
    EXPECT_EQ(Convert(two, 4, 2, 0, ORDER_RGB, ORDER_GRAY, 0, -1, -1, p2), YX_OK);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 4), (Bytes{0, 159, 64, 255}));

    // A target window means nothing to a palette target.
    RGBQUAD grayPal[256];
    ASSERT_EQ(Y_GetFixedPalette(grayPal, 0), YX_OK);
    Bytes a = WithGuard({10, 20, 30, 240, 250, 9}), c = a;
    EXPECT_EQ(Convert(a, 2, 24, 8, ORDER_RGB, ORDER_GRAY, CONVERT_DST_LOWHIGH, 2, 5, nullptr, grayPal), YX_OK);
    EXPECT_EQ(Convert(c, 2, 24, 8, ORDER_RGB, ORDER_GRAY, 0, -1, -1, nullptr, grayPal), YX_OK);
    EXPECT_EQ(a, c);
}

TEST(ConvertBufferExt, StraddlingPixelsReadAndWriteLikeAlignedOnes) {
    // Every value of 3 and 5 bits, written through 8 bits and back: pixels
    // that cross a byte boundary come out as the others.
    for (int depth : {3, 5, 6, 7}) {
        const int n = 1 << depth;
        Bytes row = WithGuard(Bytes(n), 300);
        for (int i = 0; i < n; ++i)
            row[i] = static_cast<uint8_t>(i);
        const RGBQUAD *fixed = Y_IntGetFixedPalette(depth);
        ASSERT_NE(fixed, nullptr);
        RGBQUAD wide[256] = {};
        std::memcpy(wide, fixed, n * sizeof(RGBQUAD));
        EXPECT_EQ(Convert(row, n, 8, depth, ORDER_RGB, ORDER_RGB, 0, -1, -1, wide, fixed), YX_OK) << depth;
        for (size_t i = n; i < row.size(); ++i)
            ASSERT_EQ(row[i], kGuard) << depth;
        // Pixel 2 of a 3-bit row sits in bits 6-8.
        if (depth == 3) {
            EXPECT_EQ(row[0], 0x05); // 000 001 01|0 ...
        }
        EXPECT_EQ(Convert(row, n, depth, 8, ORDER_RGB, ORDER_RGB, 0, -1, -1, fixed, wide), YX_OK) << depth;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(row[i], i) << "depth " << depth << " pixel " << i;
    }
}

TEST(ConvertBufferExt, DeepGrayTablesAndPaletteTargets) {
    // A 12-bit row to a 1-bit palette maps each pixel as its top 8 bits do.
    std::mt19937 rng(12);
    Bytes deep(3 * 20), top(40);
    for (auto &v : deep)
        v = static_cast<uint8_t>(rng());
    for (int i = 0; i < 40; ++i) {
        const uint8_t *q = deep.data() + (i / 2) * 3;
        const uint32_t x = (i & 1) ? (q[1] >> 4) | q[2] << 4 : q[0] | (q[1] & 15) << 8;
        top[i] = static_cast<uint8_t>(x >> 4);
    }
    EXPECT_EQ(Convert(deep, 40, 12, 1, ORDER_GRAY, ORDER_RGB), YX_OK);
    EXPECT_EQ(Convert(top, 40, 0, 1, ORDER_GRAY, ORDER_RGB), YX_OK);
    EXPECT_EQ(Bytes(deep.begin(), deep.begin() + 5), Bytes(top.begin(), top.begin() + 5));

    // A table is ignored for a 12-bit row going to 16-bit gray, used for 24.
    std::vector<RGBQUAD> lut(4096, RGBQUAD{1, 2, 3, 0});
    Bytes a = WithGuard({0xFF, 0x0F, 0x80}), b = a;
    EXPECT_EQ(Convert(a, 2, 12, 16, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, lut.data()), YX_OK);
    EXPECT_EQ(Convert(b, 2, 12, 16, ORDER_GRAY, ORDER_GRAY), YX_OK);
    EXPECT_EQ(a, b);
    Bytes c = WithGuard({0xFF, 0x0F, 0x80});
    EXPECT_EQ(Convert(c, 2, 12, 24, ORDER_GRAY, ORDER_RGB, 0, -1, -1, lut.data()), YX_OK);
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 6), (Bytes{3, 2, 1, 3, 2, 1}));

    // A 16-bit gray table: whole-pixel index; to 16-bit gray its level x 256.
    std::vector<RGBQUAD> lut16(65536, RGBQUAD{0, 0, 0, 0});
    lut16[0x1234] = RGBQUAD{255, 255, 255, 0};
    Bytes d = WithGuard({0x34, 0x12, 0x35, 0x12});
    EXPECT_EQ(Convert(d, 2, 16, 16, ORDER_GRAY, ORDER_GRAY, 0, -1, -1, lut16.data()), YX_OK);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{0x00, 0xFF, 0x00, 0x00}));
    // ... with a source window the level x 257, indexed by the windowed value.
    std::vector<RGBQUAD> lut8(256, RGBQUAD{0, 0, 0, 0});
    lut8[0x12] = RGBQUAD{128, 128, 128, 0};
    Bytes e = WithGuard({0x34, 0x12});
    EXPECT_EQ(Convert(e, 1, 16, 16, ORDER_GRAY, ORDER_GRAY, CONVERT_SRC_LOWHIGH, 8, 15, lut8.data()), YX_OK);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 2), (Bytes{0x80, 0x80}));
}

// ---- lossless round trips -------------------------------------------------

// Clears the bits of a row's last byte that belong to no pixel.
void MaskTail(Bytes &row, int width, int depth) {
    if (depth == 12 && (width & 1))
        row.back() &= 0x0F;
    else if (depth >= 1 && depth < 8 && (width * depth) % 8)
        row.back() &= static_cast<uint8_t>(0xFF00 >> ((width * depth) % 8));
}

struct Trip {
    int src, srcOrder, dst, dstOrder;
    enum { kFixed, kDistinct, kGray } palette;
};

TEST(ConvertBufferExt, LosslessPairsRoundTrip) {
    const Trip trips[] = {
        {8, ORDER_RGB, 24, ORDER_BGR, Trip::kDistinct}, {8, ORDER_RGB, 24, ORDER_RGB, Trip::kDistinct},
        {8, ORDER_RGB, 32, ORDER_BGR, Trip::kDistinct}, {8, ORDER_RGB, 48, ORDER_RGB, Trip::kDistinct},
        {1, ORDER_RGB, 24, ORDER_BGR, Trip::kFixed},    {2, ORDER_RGB, 24, ORDER_BGR, Trip::kFixed},
        {3, ORDER_RGB, 24, ORDER_BGR, Trip::kFixed},    {4, ORDER_RGB, 24, ORDER_BGR, Trip::kFixed},
        {5, ORDER_RGB, 32, ORDER_RGB, Trip::kFixed},    {6, ORDER_RGB, 24, ORDER_BGR, Trip::kFixed},
        {7, ORDER_RGB, 16, ORDER_BGR, Trip::kFixed},    {4, ORDER_RGB, 8, ORDER_RGB, Trip::kFixed},
        {24, ORDER_BGR, 32, ORDER_BGR, Trip::kFixed},   {24, ORDER_RGB, 32, ORDER_BGR, Trip::kFixed},
        {24, ORDER_BGR, 24, ORDER_RGB, Trip::kFixed},   {24, ORDER_BGR, 48, ORDER_RGB, Trip::kFixed},
        {32, ORDER_BGR, 64, ORDER_BGR, Trip::kFixed},   {32, ORDER_RGB, 64, ORDER_BGR, Trip::kFixed},
        {48, ORDER_BGR, 48, ORDER_RGB, Trip::kFixed},   {64, ORDER_BGR, 64, ORDER_RGB, Trip::kFixed},
        {16, ORDER_GRAY, 48, ORDER_BGR, Trip::kFixed},  {16, ORDER_GRAY, 64, ORDER_RGB, Trip::kFixed},
        {12, ORDER_GRAY, 16, ORDER_GRAY, Trip::kFixed}, {0, ORDER_GRAY, 12, ORDER_GRAY, Trip::kFixed},
        {0, ORDER_GRAY, 16, ORDER_GRAY, Trip::kFixed},  {0, ORDER_GRAY, 8, ORDER_GRAY, Trip::kGray},
        {0, ORDER_GRAY, 24, ORDER_BGR, Trip::kFixed},   {0, ORDER_GRAY, 48, ORDER_RGB, Trip::kFixed},
        {16, ORDER_BGR, 32, ORDER_BGR, Trip::kFixed},   {16, ORDER_RGB, 32, ORDER_BGR, Trip::kFixed},
        {16, ORDER_BGR, 16, ORDER_RGB, Trip::kFixed},   {16, ORDER_RGB, 64, ORDER_RGB, Trip::kFixed},
    };
    RGBQUAD distinct[256], gray[256];
    for (int i = 0; i < 256; ++i)
        distinct[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i), 0};
    ASSERT_EQ(Y_GetFixedPalette(gray, 0), YX_OK);
    std::mt19937 rng(2026);
    const int width = 37; // odd: a lone last 12-bit pixel, pixels across bytes
    for (const Trip &t : trips) {
        const RGBQUAD *pal = t.palette == Trip::kDistinct ? distinct
                             : t.palette == Trip::kGray   ? gray
                                                          : nullptr;
        const size_t srcBytes = (size_t(width) * (t.src ? t.src : 8) + 7) / 8;
        const size_t dstBytes = (size_t(width) * (t.dst ? t.dst : 8) + 7) / 8;
        Bytes row(srcBytes);
        for (auto &v : row)
            v = static_cast<uint8_t>(rng());
        if (t.src == 16 && t.srcOrder != ORDER_GRAY && t.dst != 32 && t.dst != 16) // only 32-bit alpha comes back
            for (size_t i = 1; i < srcBytes; i += 2)
                row[i] &= 0x7F;
        Bytes b = WithGuard(row, std::max(srcBytes, dstBytes) + 16);
        // A destination palette only where the target has indices.
        const RGBQUAD *dstPal = t.dst <= 8 ? pal : nullptr;
        ASSERT_EQ(Convert(b, width, t.src, t.dst, t.srcOrder, t.dstOrder, 0, -1, -1, pal, dstPal), YX_OK)
            << t.src << " to " << t.dst;
        for (size_t i = std::max(srcBytes, dstBytes); i < b.size(); ++i)
            ASSERT_EQ(b[i], kGuard) << t.src << " to " << t.dst << " wrote past the row";
        ASSERT_EQ(Convert(b, width, t.dst, t.src, t.dstOrder, t.srcOrder, 0, -1, -1, dstPal, pal), YX_OK)
            << t.dst << " back to " << t.src;
        Bytes back(b.begin(), b.begin() + srcBytes);
        MaskTail(back, width, t.src);
        MaskTail(row, width, t.src);
        EXPECT_EQ(back, row) << t.src << " <-> " << t.dst;
    }
}

// ---- widening against pamdepth --------------------------------------------

TEST(ConvertBufferExt, ChannelWideningMatchesPamdepth) {
    pnm_oracle::ScratchDir dir;
    pnm_oracle::Image im;
    im.width = 64;
    im.height = 4;
    im.channels = 3;
    im.maxval = 255;
    std::mt19937 rng(257);
    for (int i = 0; i < im.width * im.height * 3; ++i)
        im.samples.push_back(i < 768 ? static_cast<uint32_t>(i % 256) : rng() & 255);
    pnm_oracle::WritePnm(dir.File("in.ppm"), im);
    ASSERT_TRUE(pnm_oracle::Run("pamdepth 65535 " + dir.File("in.ppm") + " > " + dir.File("wide.ppm")));
    ASSERT_TRUE(pnm_oracle::Run("pamdepth 255 " + dir.File("wide.ppm") + " > " + dir.File("back.ppm")));
    const pnm_oracle::Image wide = pnm_oracle::ReadPnm(dir.File("wide.ppm"));
    const pnm_oracle::Image back = pnm_oracle::ReadPnm(dir.File("back.ppm"));
    ASSERT_EQ(wide.maxval, 65535);
    ASSERT_EQ(wide.samples.size(), im.samples.size());

    for (int y = 0; y < im.height; ++y) {
        // PPM rows are RGB: the 24-bit row in ORDER_RGB, widened to 48 bits.
        Bytes row(size_t(im.width) * 6);
        for (int i = 0; i < im.width * 3; ++i)
            row[i] = static_cast<uint8_t>(im.samples[size_t(y) * im.width * 3 + i]);
        ASSERT_EQ(Convert(row, im.width, 24, 48, ORDER_RGB, ORDER_RGB), YX_OK);
        for (int i = 0; i < im.width * 3; ++i) {
            const uint32_t got = row[2 * i] | row[2 * i + 1] << 8;
            ASSERT_EQ(got, wide.samples[size_t(y) * im.width * 3 + i]) << "sample " << i;
        }
        // And back: 48 to 24 against pamdepth 255 of the wide image.
        ASSERT_EQ(Convert(row, im.width, 48, 24, ORDER_RGB, ORDER_RGB), YX_OK);
        for (int i = 0; i < im.width * 3; ++i)
            ASSERT_EQ(row[i], back.samples[size_t(y) * im.width * 3 + i]) << "sample " << i;
    }
}

// ---- sizes, the short form, colour values -------------------------------

TEST(ConvertBuffer, DerivesGrayFlagsFromOrders) {
    Bytes a = WithGuard({0xFF, 0x0F, 0x80});
    EXPECT_EQ(Y_ConvertBuffer(a.data(), 2, 12, 0, ORDER_GRAY, ORDER_GRAY, nullptr, nullptr), YX_OK);
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[1], 128);
    Bytes b = WithGuard({1, 2, 3});
    EXPECT_EQ(Y_ConvertBuffer(b.data(), 2, 12, 0, ORDER_RGB, ORDER_GRAY, nullptr, nullptr), YX_ERR_PARAMETER);
}

TEST(CalcConvertSize, RoomForEveryStage) {
    struct {
        int w, b, nw, nb, size;
    } cases[] = {{10, 1, 10, 24, 32}, {3, 0, 3, 0, 4}, {100, 8, 200, 1, 200}, {1, 12, 1, 12, 4}, {7, 48, 3, 8, 44}};
    for (const auto &c : cases)
        EXPECT_EQ(Y_CalcConvertSize(c.w, c.b, c.nw, c.nb), c.size) << c.w << "," << c.b << "," << c.nw << "," << c.nb;
    // A size past the int range is refused, not wrapped.
    EXPECT_EQ(Y_CalcConvertSize(0x7FFFFFFF, 64, 1, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CalcConvertSize(-1, 8, 1, 1), YX_ERR_PARAMETER);
}

TEST(TranslateBitmapColor, ColourValuesWithoutPalettes) {
    EXPECT_EQ(Y_TranslateBitmapColor(nullptr, nullptr, 0x01000005u), 0x01000005u);
    struct_YORL_Bitmap src, dst;
    ASSERT_EQ(Y_InitBitmap(&src, 4, 4, 24), YX_OK);
    ASSERT_EQ(Y_InitBitmap(&dst, 4, 4, 24), YX_OK);
    // A palette-index colour from a 24-bit source to a 24-bit target: black.
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x01000005u), 0u);
    // Plain colours stay plain for deep targets; gray levels become plain.
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x00123456u), 0x00123456u);
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x04008000u), 0x00808080u);
    // A gray target keeps gray levels while no table is in use.
    struct_YORL_Bitmap g;
    ASSERT_EQ(Y_InitBitmap(&g, 4, 4, 16), YX_OK);
    g.nOrder = ORDER_GRAY;
    EXPECT_EQ(Y_TranslateBitmapColor(&g, &src, 0x04001234u), 0x04001234u);
    RGBQUAD lut[4] = {{0, 0, 0, 0}, {0x10, 0x10, 0x10, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0xFF, 0xFF, 0}};
    g.pLUT = lut;
    g.nLUTLength = 4;
    g.uFlags |= BITMAP_USELUT;
    EXPECT_EQ(Y_TranslateBitmapColor(&g, &src, 0x04787878u), 0x01000002u);

    // Animation attributes travel with their colours translated.
    src.uFlags |= BITMAP_TRANSPARENCY;
    src.nLeft = 3;
    src.nTop = 4;
    src.nDelay = 50;
    src.nDisposalMethod = 2;
    src.crBackground = 0x04004000u;
    src.crTransparency = 0x00010203u;
    EXPECT_EQ(Y_CopyPlaybackParms(&dst, &src), YX_OK);
    EXPECT_EQ(dst.uFlags & (BITMAP_TRANSPARENCY | BITMAP_WAITUSERINPUT), BITMAP_TRANSPARENCY);
    EXPECT_EQ(dst.nLeft, 3);
    EXPECT_EQ(dst.nTop, 4);
    EXPECT_EQ(dst.nDelay, 50);
    EXPECT_EQ(dst.nDisposalMethod, 2);
    EXPECT_EQ(dst.crBackground, 0x00404040u);
    EXPECT_EQ(dst.crTransparency, 0x00010203u);
    EXPECT_EQ(Y_CopyPlaybackParms(nullptr, &src), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyPlaybackParms(&dst, nullptr), YX_ERR_PARAMETER);
}

} // namespace

namespace {

// The packed and the portable channel exchange give the same rows at every
// width around the packed block size.
TEST(ConvertBufferExt, PackedAndPortableSwapAgree) {
    std::mt19937 rng(48);
    for (int width = 1; width <= 70; ++width) {
        Bytes row(size_t(width) * 3);
        for (auto &v : row)
            v = static_cast<uint8_t>(rng());
        Bytes expect = row;
        for (int i = 0; i < width; ++i)
            std::swap(expect[3 * i], expect[3 * i + 2]);
        for (const char *portable : {"0", "1"}) {
            setenv("YX_CONVERT_PORTABLE", portable, 1);
            Bytes b = WithGuard(row, row.size() + 16);
            ASSERT_EQ(Convert(b, width, 24, 24, ORDER_BGR, ORDER_RGB), YX_OK);
            EXPECT_EQ(Bytes(b.begin(), b.begin() + row.size()), expect) << width << " portable " << portable;
            for (size_t i = row.size(); i < b.size(); ++i)
                ASSERT_EQ(b[i], kGuard) << width;
        }
        unsetenv("YX_CONVERT_PORTABLE");
    }
}

} // namespace

namespace {

// ---- every pair of the colour family against a per-pixel model ------------

struct Model {
    uint32_t r16, g16, b16, a16; // 16-bit channels (8-bit sources x 257)
    int index;                   // palette index or gray level of depths 0-8, else -1
};

uint32_t ReadBits(const Bytes &b, int i, int d) {
    uint32_t v = 0;
    for (int k = 0; k < d; ++k) {
        const int bit = i * d + k;
        v = v << 1 | ((b[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
}

uint32_t Le16(const Bytes &b, size_t o) {
    return b[o] | b[o + 1] << 8;
}

Model Decode(const Bytes &b, int i, int depth, int order, const RGBQUAD *pal) {
    const bool bgr = order == ORDER_BGR;
    if (depth == 0)
        return {b[i] * 257u, b[i] * 257u, b[i] * 257u, 0, b[i]};
    if (depth <= 8) {
        const int k = static_cast<int>(ReadBits(b, i, depth));
        return {pal[k].rgbRed * 257u, pal[k].rgbGreen * 257u, pal[k].rgbBlue * 257u, 0, k};
    }
    if (depth == 24 || depth == 32) {
        const size_t o = size_t(i) * (depth / 8);
        const uint32_t c0 = b[o], c2 = b[o + 2];
        return {(bgr ? c2 : c0) * 257, b[o + 1] * 257u, (bgr ? c0 : c2) * 257, depth == 32 ? b[o + 3] * 257u : 0, -1};
    }
    const size_t o = size_t(i) * (depth / 8);
    const uint32_t c0 = Le16(b, o), c2 = Le16(b, o + 4);
    return {bgr ? c2 : c0, Le16(b, o + 2), bgr ? c0 : c2, depth == 64 ? Le16(b, o + 6) : 0, -1};
}

// The target value of one pixel as the rules state it, read back the same way.
uint64_t Expected(const Model &m, int src, int dst, int newOrder, const RGBQUAD *srcPal, const RGBQUAD *dstPal) {
    const uint32_t r = m.r16 >> 8, g = m.g16 >> 8, b = m.b16 >> 8;
    const uint32_t gray8 = (2 * r + 5 * g + b + 4) >> 3;
    const bool bgr = newOrder == ORDER_BGR;
    if (dst == 0)
        return src == 0 ? static_cast<uint32_t>(m.index) : gray8;
    if (dst <= 8)
        return static_cast<uint64_t>(Y_FindPaletteIndex(dstPal, 1 << dst, static_cast<int>(r), static_cast<int>(g),
                                                         static_cast<int>(b)));
    if (dst == 12 || (dst == 16 && newOrder == ORDER_GRAY)) {
        if (src == 48 || src == 64)
            return ((2 * m.r16 + 5 * m.g16 + m.b16 + 4) >> 3) >> (16 - dst);
        return gray8 * ((1u << dst) - 1) / 255;
    }
    if (dst == 16) {
        const uint32_t w = bgr ? ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3) : ((b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
        return w | (src == 32 && (m.a16 >> 8) >= 128 ? 0x8000u : 0u);
    }
    if (dst == 24 || dst == 32) {
        const uint64_t c = bgr ? (b | g << 8 | r << 16) : (r | g << 8 | b << 16);
        return dst == 32 ? c | uint64_t(m.a16 >> 8) << 24 : c;
    }
    const uint64_t c = bgr ? (m.b16 | uint64_t(m.g16) << 16 | uint64_t(m.r16) << 32)
                           : (m.r16 | uint64_t(m.g16) << 16 | uint64_t(m.b16) << 32);
    return dst == 64 ? c | uint64_t(m.a16) << 48 : c;
}

uint64_t ReadTarget(const Bytes &b, int i, int dst) {
    if (dst == 0)
        return b[i];
    if (dst <= 8)
        return ReadBits(b, i, dst);
    if (dst == 12) {
        const size_t o = size_t(i / 2) * 3;
        return (i & 1) ? (b[o + 1] >> 4) | b[o + 2] << 4 : b[o] | (b[o + 1] & 15) << 8;
    }
    const int bytes = dst / 8;
    uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = v << 8 | b[size_t(i) * bytes + k];
    return v;
}

TEST(ConvertBufferExt, EveryColourPairFollowsThePixelRules) {
    std::mt19937 rng(1110);
    const int sources[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 24, 32, 48, 64};
    struct Dst {
        int depth, order;
    } targets[] = {{0, ORDER_GRAY}, {1, ORDER_RGB},  {2, ORDER_RGB},  {3, ORDER_RGB},  {4, ORDER_RGB},
                   {5, ORDER_RGB},  {6, ORDER_RGB},  {7, ORDER_RGB},  {8, ORDER_RGB},  {12, ORDER_GRAY},
                   {16, ORDER_GRAY}, {16, ORDER_BGR}, {16, ORDER_RGB}, {24, ORDER_BGR}, {24, ORDER_RGB},
                   {32, ORDER_BGR}, {32, ORDER_RGB}, {48, ORDER_BGR}, {48, ORDER_RGB}, {64, ORDER_BGR},
                   {64, ORDER_RGB}};
    const int width = 37;
    for (int src : sources)
        for (int srcOrder : {ORDER_RGB, ORDER_BGR})
            for (const Dst &t : targets) {
                if (src == 0 && srcOrder == ORDER_BGR)
                    continue;
                RGBQUAD srcPal[256], dstPal[256];
                for (int i = 0; i < 256; ++i) {
                    srcPal[i] = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
                    dstPal[i] = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
                }
                const int order = src == 0 ? ORDER_GRAY : srcOrder;
                const size_t srcBytes = (size_t(width) * (src ? src : 8) + 7) / 8;
                const size_t dstBytes = (size_t(width) * (t.depth ? t.depth : 8) + 7) / 8;
                Bytes row(srcBytes);
                for (auto &v : row)
                    v = static_cast<uint8_t>(rng());
                Bytes b = WithGuard(row, std::max(srcBytes, dstBytes) + 8);
                ASSERT_EQ(Convert(b, width, src, t.depth, order, t.order, 0, -1, -1, srcPal, dstPal), YX_OK)
                    << src << " to " << t.depth;
                for (int i = 0; i < width; ++i) {
                    const Model m = Decode(row, i, src, order, srcPal);
                    ASSERT_EQ(ReadTarget(b, i, t.depth), Expected(m, src, t.depth, t.order, srcPal, dstPal))
                        << src << " (order " << order << ") to " << t.depth << " (order " << t.order << ") pixel "
                        << i;
                }
                for (size_t i = std::max(srcBytes, dstBytes); i < b.size(); ++i)
                    ASSERT_EQ(b[i], kGuard) << src << " to " << t.depth;
            }
}

} // namespace

namespace {

TEST(TranslateBitmapColor, PaletteTargetsTakeTheNearestIndex) {
    struct_YORL_Bitmap src, dst;
    ASSERT_EQ(Y_InitBitmap(&src, 4, 4, 8), YX_OK);
    ASSERT_EQ(Y_InitBitmap(&dst, 4, 4, 4), YX_OK);
    std::vector<RGBQUAD> sp(256, RGBQUAD{0, 0, 0, 0}), dp(16, RGBQUAD{0, 0, 0, 0});
    sp[3] = RGBQUAD{0, 0, 250, 0};   // red 250
    sp[4] = RGBQUAD{10, 200, 10, 0}; // greenish
    dp[3] = RGBQUAD{0, 0, 250, 5};   // same colour at the same index, other flag byte
    dp[9] = RGBQUAD{0, 210, 0, 0};
    src.hPalette = Y_CreatePalette(sp.data(), 256);
    dst.hPalette = Y_CreatePalette(dp.data(), 16);
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x01000003u), 0x01000003u);
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x01000004u), 0x01000009u);
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, RGB(5, 205, 0)), 0x01000009u);
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, nullptr, 0x01000004u), 0x01000000u); // black
    struct_YORL_Bitmap deep;
    ASSERT_EQ(Y_InitBitmap(&deep, 4, 4, 24), YX_OK);
    EXPECT_EQ(Y_TranslateBitmapColor(&deep, &src, 0x01000004u), RGB(10, 200, 10));
    // A gray level to a palette target: the nearest entry of its gray colour.
    EXPECT_EQ(Y_TranslateBitmapColor(&dst, &src, 0x04000000u), 0x01000000u);
    Y_FreeBitmap(&src);
    Y_FreeBitmap(&dst);
}

} // namespace
