// Dithering sessions: the threshold matrices recovered from the output, the
// error-diffusion arithmetic on small rows against a whole-image reference,
// palette kinds, source formats, output packing, bad arguments, and the
// statistics of Floyd-Steinberg against ImageMagick and netpbm.
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Arguments come in red, green, blue order, while RGBQUAD stores blue first, so the reordering
// happens here once. The flags go into the reserved byte; FlaggedEntriesAreNeverChosen uses them
// to mark palette entries.
RGBQUAD Q(int r, int g, int b, int flags = 0) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), static_cast<BYTE>(flags)};
}

// A record that only describes rows (sessions never touch image data).
struct_YORL_Bitmap Header(int nWidth, int nBits, int nMethod, int nOrder = ORDER_BGR) {
    // The height of 1 does not limit a session: the tests below feed nine or more rows through
    // such a record. Failures are reported with EXPECT because the ASSERT macros need a function
    // that returns void.
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_InitBitmap(&b, nWidth, 1, nBits), YX_OK);
    b.nDitheringMethod = nMethod;
    // The order is set for depths above 8 bits alone; at 8 bits and below the nOrder argument is
    // ignored and the field keeps what Y_InitBitmap left there.
    if (nBits > 8)
        b.nOrder = nOrder;
    return b;
}

// 24-bit BGR rows of (r, g, b) pixels.
Bytes Bgr(const std::vector<std::array<int, 3>> &px) {
    // The row is packed with no padding at its end, so it holds exactly three bytes per pixel.
    Bytes row;
    for (const auto &p : px) {
        row.push_back(static_cast<uint8_t>(p[2]));
        row.push_back(static_cast<uint8_t>(p[1]));
        row.push_back(static_cast<uint8_t>(p[0]));
    }
    return row;
}

// Indexed as [row & 7][column & 7]. The largest entry here is 248 and in the clustered table 252,
// so in the sweep below every cell turns white at some level no higher than 253.
constexpr int kOrdered[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},     {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152},   {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},    {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148},   {248, 124, 220, 92, 240, 116, 212, 84},
};
constexpr int kClustered[8][8] = {
    {112, 40, 72, 104, 144, 176, 208, 136}, {88, 8, 16, 48, 192, 232, 240, 168},
    {56, 24, 0, 80, 160, 224, 248, 200},    {96, 64, 32, 120, 128, 216, 184, 152},
    {148, 180, 212, 140, 116, 44, 76, 108}, {196, 236, 244, 172, 92, 12, 20, 52},
    {164, 228, 252, 204, 60, 28, 4, 84},    {132, 220, 188, 156, 100, 68, 36, 124},
};

// With the 2-colour palette an ordered method sets a pixel exactly when the
// threshold is below the gray level, so sweeping the level over a flat row
// gives back every threshold. Nine rows: the ninth uses matrix row 0 again.
TEST(DitherMatrices, RecoveredFromTwoColourOutput) {
    for (int method : {CRD_ORDEREDDITHERING, CRD_CLUSTEREDDITHERING}) {
        const auto &expect = method == CRD_ORDEREDDITHERING ? kOrdered : kClustered;
        // A cell holds -1 until its pixel is first seen white. After that it is left alone,
        // because higher levels also set the pixel and would overwrite the threshold.
        int found[9][8];
        for (auto &r : found)
            for (int &v : r)
                v = -1;
        // A new session is opened for every level. Y_DitherLine takes no row number, so the
        // session itself counts rows, and only a fresh one makes the loop's row 0 meet matrix row
        // 0 again.
        for (int g = 0; g <= 255; ++g) {
            struct_YORL_Bitmap b = Header(8, 24, method);
            ASSERT_EQ(Y_StartDithering(&b, nullptr, 2), YX_OK);
            const Bytes in = Bgr(std::vector<std::array<int, 3>>(8, {g, g, g}));
            for (int row = 0; row < 9; ++row) {
                // Y_StartDithering packs a 2-colour result at one bit per pixel, first pixel in
                // bit 7, so the eight pixels fill exactly this one byte.
                uint8_t out = 0;
                ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
                // Example: a cell with threshold 128 stays black at level 128 and is first set at
                // level 129, so 129 - 1 = 128 is recorded. A threshold of 0 is found at level 1.
                for (int c = 0; c < 8; ++c)
                    if (((out >> (7 - c)) & 1) && found[row][c] < 0)
                        found[row][c] = g - 1; // first level above the threshold
            }
            Y_StopDithering(&b);
        }
        for (int row = 0; row < 9; ++row)
            for (int c = 0; c < 8; ++c) {
                // Row 8 wraps to matrix row 0 through the mask, which checks that the pattern
                // repeats after eight rows.
                const int m = expect[row & 7][c];
                // A threshold of 255 or more is never passed.
                EXPECT_EQ(found[row][c], m >= 255 ? -1 : m) << "method " << method << " row " << row << " col " << c;
            }
    }
}

// Ordered offsets on a fixed kind: the 8-colour palette (kind 4) adds
// m / 3 - 42 to each channel before taking the top bits.
TEST(DitherMatrices, OrderedOffsetOfEightColours) {
    struct_YORL_Bitmap b = Header(8, 24, CRD_ORDEREDDITHERING);
    ASSERT_EQ(Y_StartDithering(&b, nullptr, 8), YX_OK);
    // The channels differ so that they react differently to one offset. In column 0 the offset is
    // -42, giving 58, 86 and 158, hence 001; in column 1 it is 128 / 3 - 42 = 0, giving 011.
    const Bytes in = Bgr(std::vector<std::array<int, 3>>(8, {100, 128, 200}));
    // Eight pixels of 3 bits fill exactly 24 bits.
    Bytes out(3, 0);
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    for (int c = 0; c < 8; ++c) {
        const int m = kOrdered[0][c] / 3 - 42;
        // Clamping comes before the shift, so a sum outside 0 to 255 cannot spill into a
        // neighbouring channel's bit. The shift leaves 1 for values from 128 up.
        auto top = [&](int v) { return std::min(std::max(v + m, 0), 255) >> 7; };
        const int expect = top(100) << 2 | top(128) << 1 | top(200);
        const unsigned bitPos = 3 * c;
        // A 3-bit index may straddle two bytes, so two are joined before shifting. Column 2 starts
        // at bit 6: the shift is 13 - 6 = 7 and takes two bits from the first byte and one from
        // the second. The last pixel starts at bit 21, in the final byte, and there the missing
        // second byte counts as 0.
        const unsigned word = out[bitPos / 8] << 8 | (bitPos / 8 + 1 < 3 ? out[bitPos / 8 + 1] : 0);
        EXPECT_EQ((word >> (13 - bitPos % 8)) & 7, static_cast<unsigned>(expect)) << c;
    }
    Y_StopDithering(&b);
}

// ---- error diffusion ------------------------------------------------------

struct Tap {
    // One share of a pixel's error: the rows down and columns across to the pixel that receives
    // it, and its weight before the division.
    int dy, dx, w;
};
// In the six diffusion filters the weights add up to the divisor, for example 7 + 3 + 5 + 1 = 16.
// Apart from truncation, clamping and shares that fall off the image, the whole error is therefore
// passed on.
struct FilterDef {
    int divisor;
    std::vector<Tap> taps;
};
// The weights as published for each method, in a form unlike the kernel's:
// every pixel gathers from all earlier pixels of a whole image.
const FilterDef &Filter(int method) {
    // The position in the table is the method number, so the order of the entries matters. Entry 0
    // has no taps and a divisor of 1, which carries nothing and still divides validly. The index
    // is not checked; callers pass 1 to 6.
    static const FilterDef defs[7] = {
        {1, {}},
        {16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
        {42, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
              {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}},
        {32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
        {32, {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
              {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}},
        {200, {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12}, {2, 0, 26},
               {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}},
        {48, {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
              {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}},
    };
    return defs[method];
}

// Reference: gray image, 4-gray fixed palette (levels 0, 85, 170, 255).
std::vector<int> ReferenceGray4(const std::vector<int> &img, int w, int h, int method) {
    const FilterDef &f = Filter(method);
    // Holds the undivided weighted errors pushed to each pixel by earlier ones. Dividing once per
    // pixel matters: with a divisor of 16, shares of 5 * 2 and 3 * 2 add up to 16 and carry 1,
    // while divided singly both would become 0.
    std::vector<long> acc(static_cast<size_t>(w) * h, 0);
    std::vector<int> out(img.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const long carried = acc[y * w + x] / f.divisor; // C++ division truncates toward zero
            int v = img[y * w + x] + static_cast<int>(carried);
            // The value is clamped before the error is taken, so any excess is dropped and not
            // diffused: 250 with a carry of 20 becomes 255, which is level 3 with error 0.
            v = std::min(std::max(v, 0), 255);
            // The three terms are the red, green and blue weights applied to one gray value. They
            // add up to 8v, so the index changes at multiples of 64: 63 gives 508 >> 9 = 0 and 64
            // gives 516 >> 9 = 1.
            const int idx = ((2 * v + 5 * v + v + 4) >> 9) & 3;
            out[y * w + x] = idx;
            // The levels are 85 apart but the index changes every 64, so the error can be large at
            // the ends: 63 maps to black with error 63, and 192 maps to white with error -63.
            const int err = v - idx * 85;
            for (const Tap &t : f.taps) {
                const int xx = x + t.dx, yy = y + t.dy;
                // Shares that fall beyond the left, right or bottom edge are lost, not given to
                // other pixels. The top needs no test because no tap points upward. Taps within
                // the row point right, so they reach pixels that have not been read yet.
                if (xx >= 0 && xx < w && yy < h)
                    acc[yy * w + xx] += static_cast<long>(t.w) * err;
            }
        }
    return out;
}

TEST(DitherDiffusion, EveryMethodMatchesWholeImageReference) {
    // The size lets the taps that reach three columns sideways land inside the row as well as
    // beyond both edges. Nine rows exceed the furthest reach of three rows down, so errors held
    // for later rows are consumed and replaced repeatedly.
    const int w = 13, h = 9;
    // The fixed seed and the plain remainder give the same image everywhere, since the standard
    // defines the generator's sequence. A distribution object would not promise that across
    // library implementations.
    std::mt19937 rng(7);
    std::vector<int> img(static_cast<size_t>(w) * h);
    for (int &v : img)
        v = static_cast<int>(rng() % 256);
    for (int method = 1; method <= 6; ++method) {
        struct_YORL_Bitmap b = Header(w, 24, method);
        // With no palette, 4 colours select the fixed gray levels that the reference assumes.
        // Asking for 8 output bits gives one index per byte, which can be compared without
        // unpacking.
        ASSERT_EQ(Y_StartDitheringExt(&b, nullptr, 4, 8, nullptr), YX_OK);
        const std::vector<int> expect = ReferenceGray4(img, w, h, method);
        for (int y = 0; y < h; ++y) {
            std::vector<std::array<int, 3>> px;
            // With three equal channels the error is the same in each, so a reference with a
            // single accumulator is enough.
            for (int x = 0; x < w; ++x)
                px.push_back({img[y * w + x], img[y * w + x], img[y * w + x]});
            const Bytes in = Bgr(px);
            // The fill is no valid index, since those run from 0 to 3, so a pixel that was not
            // written shows up as a mismatch.
            Bytes out(w, 0xEE);
            ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
            // The test stops at the first difference: a wrong index feeds a wrong error into the
            // pixels after it, and further mismatches would only hide where it began.
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out[x], expect[y * w + x]) << "method " << method << " at " << x << "," << y;
        }
        Y_StopDithering(&b);
    }
}

// Worked by hand: gray 100 on the 2-colour palette with Floyd-Steinberg.
// Row 0: 100 -> 0 (error 100); 100 + 700/16 = 143 -> 1 (error -112);
// 100 - 784/16 = 51 -> 0. Row 1 gathers 164, -307 + 153 = ... -> 0, 1, 0.
TEST(DitherDiffusion, FloydSteinbergByHand) {
    struct_YORL_Bitmap b = Header(3, 24, CRD_FLOYDSTEINDITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, nullptr, 2, 8, nullptr), YX_OK);
    const Bytes in = Bgr({{100, 100, 100}, {100, 100, 100}, {100, 100, 100}});
    Bytes out(3);
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{0, 1, 0}));
    // This row depends on what the session carried over. The middle pixel receives 100 - 560 + 153
    // = -307 from above and 7 * 110 = 770 from its left: 463 / 16 = 28 makes it 128, just on the
    // white side. That leaves -127, which pulls the last pixel down to 54.
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{0, 1, 0}));
    Y_StopDithering(&b);
}

// An error of -1 carried with weight 7 is -7 / 16 = 0, not -1: 128 stays
// 128 and becomes white (2R + 5G + B + 4 = 1028); 127 would be black.
TEST(DitherDiffusion, CarriedErrorTruncatesTowardZero) {
    struct_YORL_Bitmap b = Header(2, 24, CRD_FLOYDSTEINDITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, nullptr, 2, 8, nullptr), YX_OK);
    // 254 becomes white with an error of exactly -1. An arithmetic shift in place of the division
    // would turn -7 >> 4 into -1 and lower the second pixel to 127, so the second index tells the
    // two apart.
    const Bytes in = Bgr({{254, 254, 254}, {128, 128, 128}});
    Bytes out(2);
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{1, 1}));
    Y_StopDithering(&b);
}

// ---- palette kinds ---------------------------------------------------------

TEST(DitherKinds, BlackWhiteAndMidGrayWithoutDithering) {
    struct_YORL_Bitmap b = Header(3, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDithering(&b, nullptr, 2), YX_OK);
    const Bytes in = Bgr({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
    uint8_t out = 0;
    ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
    // The three pixels sit in the top three bits, and the shift drops the five below them.
    EXPECT_EQ(out >> 5, 0b011);
    Y_StopDithering(&b);
}

// These three grays are treated as the fixed 4-gray palette, so the index comes from arithmetic:
// (8 * 255 + 4) >> 9 = 3. It lies past the three entries passed in; a nearest-colour search would
// have answered 2. A caller must be ready for such an index.
TEST(DitherKinds, ThreeColoursOfTheGrayPaletteGiveIndexThree) {
    const RGBQUAD pal[3] = {Q(0, 0, 0), Q(85, 85, 85), Q(170, 170, 170)};
    struct_YORL_Bitmap b = Header(2, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
    const Bytes in = Bgr({{255, 255, 255}, {90, 90, 90}});
    Bytes out(2);
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{3, 1}));
    Y_StopDithering(&b);
}

// The fixed kinds by bit arithmetic, one colour each, no dithering.
TEST(DitherKinds, FixedPaletteRules) {
    // Each colour count selects its own fixed rule, and the expected index is written as the
    // channel bits that make it up, so a wrong field position is easy to spot.
    struct Case {
        uint32_t colours;
        std::array<int, 3> rgb;
        int index;
    };
    // The red, green and blue fields take 2, 2 and 1 bits for 32 colours, 2, 2 and 2 for 64, 2, 3
    // and 2 for 128, and 3, 3 and 2 for 256. For 128: 200 >> 6 = 3, 100 >> 5 = 3 and 130 >> 6 = 2
    // give 96 + 12 + 2 = 110.
    const Case cases[] = {
        {8, {200, 10, 130}, 0b101},          // top bit of red, green, blue
        {16, {200, 10, 130}, 8 | 0b101},      // bright: blue, green, red bits
        {16, {10, 10, 10}, 0},                // black stays 0
        {32, {200, 100, 130}, 3 << 3 | 1 << 1 | 1},
        {64, {200, 100, 130}, 3 << 4 | 1 << 2 | 2},
        {128, {200, 100, 130}, 3 << 5 | 3 << 2 | 2},
        {256, {200, 100, 130}, 6 << 5 | 3 << 2 | 2},
    };
    for (const Case &c : cases) {
        struct_YORL_Bitmap b = Header(1, 24, CRD_NODITHERING);
        // The output is fixed at 8 bits whatever the colour count, so the index fills the byte and
        // needs no unpacking.
        ASSERT_EQ(Y_StartDitheringExt(&b, nullptr, c.colours, 8, nullptr), YX_OK);
        const Bytes in = Bgr({c.rgb});
        uint8_t out = 0;
        ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
        EXPECT_EQ(out, c.index) << c.colours;
        Y_StopDithering(&b);
    }
}

TEST(DitherKinds, CubePaletteIsRecognised) {
    // The cube fills the first 216 entries, and the remaining 40 stay zero. Red is the slowest
    // index and blue the fastest.
    RGBQUAD cube[256] = {};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int bl = 0; bl < 6; ++bl)
                cube[36 * r + 6 * g + bl] = Q(51 * r, 51 * g, 51 * bl);
    struct_YORL_Bitmap b = Header(1, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDithering(&b, cube, 256), YX_OK);
    // Blue 50 is the telling value: it is one step from level 51, so a nearest match would choose
    // index 193, while truncating division gives level 0 and index 192.
    const Bytes in = Bgr({{255, 110, 50}});
    uint8_t out = 0;
    ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
    EXPECT_EQ(out, 5 * 36 + 2 * 6 + 0); // 110 / 51 = 2, 50 / 51 = 0: the cube's rule, not the nearest
    Y_StopDithering(&b);
}

TEST(DitherKinds, FlaggedEntriesAreNeverChosen) {
    for (int flag : {1, 2, 3}) {
        // The flagged white is an exact match for the first pixel, so answering with the light
        // gray at index 2 shows that the entry was passed over and not merely outranked.
        const RGBQUAD pal[3] = {Q(0, 0, 0), Q(255, 255, 255, flag), Q(200, 200, 200)};
        struct_YORL_Bitmap b = Header(2, 24, CRD_NODITHERING);
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
        const Bytes in = Bgr({{255, 255, 255}, {10, 10, 10}});
        Bytes out(2);
        ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
        EXPECT_EQ(out, (Bytes{2, 0})) << flag;
        Y_StopDithering(&b);
    }
    // Flag 4 is no reason to skip an entry.
    const RGBQUAD pal[3] = {Q(0, 0, 0), Q(255, 255, 255, 4), Q(200, 200, 200)};
    struct_YORL_Bitmap b = Header(1, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
    const Bytes in = Bgr({{255, 255, 255}});
    // Starts as a value that is no palette index, so a call that wrote nothing would be noticed.
    uint8_t out = 9;
    ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
    EXPECT_EQ(out, 1);
    Y_StopDithering(&b);
}

TEST(DitherKinds, EarlierEntryWinsForTheSameFifteenBitColour) {
    // Colours are matched by their top 5 bits per channel. 100, 101, 102 and 103 all give 12 after
    // a shift by 3, so entries 1 and 2 share one key. Even the pixel that equals entry 2 exactly
    // therefore gets index 1.
    const RGBQUAD pal[3] = {Q(0, 0, 0), Q(100, 100, 100), Q(101, 102, 103)};
    struct_YORL_Bitmap b = Header(2, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
    const Bytes in = Bgr({{101, 102, 103}, {100, 100, 100}});
    Bytes out(2);
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{1, 1}));
    Y_StopDithering(&b);
}

TEST(DitherKinds, UserMatchTableIsUsedAndKeepsResolvedEntries) {
    const RGBQUAD pal[4] = {Q(0, 0, 0), Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255)};
    // One slot for each 15-bit colour. Zero means not resolved yet, so answers are stored as index
    // + 1; a plain index 0 could not be told from an empty slot. The caller owns the table and
    // must keep it alive while the session runs.
    std::vector<uint32_t> table(32768, 0);
    const uint32_t key = (200 >> 3) << 10 | (30 >> 3) << 5 | (20 >> 3);
    // The planted answer is deliberately not the closest colour: (200, 30, 20) is nearest to red
    // at index 1, so getting blue proves that the table was consulted. The key is 25 << 10 | 3 <<
    // 5 | 2 = 25698.
    table[key] = 3 + 1; // the caller's answer for this colour: blue
    struct_YORL_Bitmap b = Header(2, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 4, 2, table.data()), YX_OK);
    const Bytes in = Bgr({{200, 30, 20}, {10, 240, 10}});
    uint8_t out = 0;
    ASSERT_EQ(Y_DitherLine(&b, in.data(), &out), YX_OK);
    // Two pixels of 2 bits fill the high half of the byte: 3, then 2, making 1110.
    EXPECT_EQ(out >> 4, 3 << 2 | 2);
    EXPECT_EQ(table[(10 >> 3) << 10 | (240 >> 3) << 5 | (10 >> 3)], 3u); // resolved into the caller's table
    // Stopping ends the session but must neither clear nor free a table it was given, which the
    // next check reads.
    EXPECT_EQ(Y_StopDithering(&b), YX_OK);
    EXPECT_EQ(table[key], 4u); // the caller's table stays
}

// ---- source formats --------------------------------------------------------

TEST(DitherSources, EveryDepthReadsItsColours) {
    // Target: black, red, green, blue, white (kind 0).
    const RGBQUAD pal[5] = {Q(0, 0, 0), Q(255, 0, 0), Q(0, 255, 0), Q(0, 0, 255), Q(255, 255, 255)};
    // Pixels red, green, blue, white in each source form.
    const Bytes expect = {1, 2, 3, 4};
    // Red and blue have different target indices, so a source read in the wrong channel order
    // would answer 3, 2, 1, 4.
    struct Src {
        const char *name;
        int bits, order;
        Bytes row;
    };
    // Builds the sample bytes low byte first, independently of the byte order of the machine
    // running the test.
    auto le16 = [](std::initializer_list<unsigned> v) {
        Bytes r;
        for (unsigned x : v) {
            r.push_back(static_cast<uint8_t>(x));
            r.push_back(static_cast<uint8_t>(x >> 8));
        }
        return r;
    };
    // The fourth byte of the 32-bit pixels and the fourth word of the 64-bit ones carry no colour.
    // They set the step from pixel to pixel, so a wrong step would shift the channels of later
    // pixels.
    const Src srcs[] = {
        {"24 BGR", 24, ORDER_BGR, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}},
        {"24 RGB", 24, ORDER_RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
        {"32 BGR", 32, ORDER_BGR, {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9, 255, 255, 255, 9}},
        {"16 BGR", 16, ORDER_BGR, le16({31u << 10, 31u << 5, 31u, 0x7FFF})},
        {"16 RGB", 16, ORDER_RGB, le16({31u, 31u << 5, 31u << 10, 0xFFFF})},
        {"48 BGR", 48, ORDER_BGR, le16({0, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFF00, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF})},
        {"64 RGB", 64, ORDER_RGB,
         le16({0xFFFF, 0, 0, 1, 0, 0xFFFF, 0, 1, 0, 0, 0xFF80, 1, 0xFFFF, 0xFFFF, 0xFFFF, 1})},
    };
    for (const Src &s : srcs) {
        struct_YORL_Bitmap b = Header(4, s.bits, CRD_NODITHERING, s.order);
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 5, 8, nullptr), YX_OK) << s.name;
        Bytes out(4);
        ASSERT_EQ(Y_DitherLine(&b, s.row.data(), out.data()), YX_OK);
        EXPECT_EQ(out, expect) << s.name;
        Y_StopDithering(&b);
    }
}

TEST(DitherSources, PaletteSourceAcrossByteBoundaries) {
    // A 3-bit source whose palette holds red at 5 and blue at 6.
    struct_YORL_Bitmap b;
    // A palette source needs its own colours, which Header does not supply, so a real bitmap is
    // allocated here and has to be freed at the end.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 3, 1, 3, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    RGBQUAD src[8] = {};
    src[5] = Q(255, 0, 0);
    src[6] = Q(0, 0, 255);
    ASSERT_EQ(Y_PutBitmapColors(&b, 0, 8, src), YX_OK);
    b.nDitheringMethod = CRD_NODITHERING;
    // Blue and red stand in the opposite order to the source palette and at other positions, so
    // copying or shifting the source indices cannot produce the expected result.
    const RGBQUAD pal[3] = {Q(0, 0, 0), Q(0, 0, 255), Q(255, 0, 0)};
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
    // Pixels 5, 6, 5: 101 110 10|1 (the third straddles the bytes).
    const uint8_t in[2] = {0b10111010, 0b10000000};
    Bytes out(3);
    ASSERT_EQ(Y_DitherLine(&b, in, out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{2, 1, 2}));
    // The record holds the pointer to its session, so the session is ended before the bitmap is
    // freed.
    Y_StopDithering(&b);
    Y_FreeBitmap(&b);
}

TEST(DitherSources, GrayWindowAndLookupTable) {
    // 16-bit gray, window bits 4-11: (x >> 4) & 255 is the level.
    const RGBQUAD pal[3] = {Q(0, 0, 0), Q(128, 128, 128), Q(255, 255, 255)};
    {
        struct_YORL_Bitmap b = Header(3, 16, CRD_NODITHERING, ORDER_GRAY);
        b.nLowBit = 4;
        b.nHighBit = 11;
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
        // Stored low byte first. 0xF000 has bits only above the window and gives 0, 0x0800 gives
        // 128, and 0x0FF0 gives 255. Without the mask the first value would not come out black.
        const uint8_t in[6] = {0x00, 0xF0, 0x00, 0x08, 0xF0, 0x0F}; // 0xF000, 0x0800, 0x0FF0
        Bytes out(3);
        ASSERT_EQ(Y_DitherLine(&b, in, out.data()), YX_OK);
        EXPECT_EQ(out, (Bytes{0, 1, 2}));
        Y_StopDithering(&b);
    }
    {
        // 12-bit gray, window bits 0-5: v * 255 / 63.
        struct_YORL_Bitmap b = Header(2, 12, CRD_NODITHERING, ORDER_GRAY);
        b.nLowBit = 0;
        b.nHighBit = 5;
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
        // Two 12-bit pixels share three bytes: the low half of the middle byte tops the first, its
        // high half starts the second. Level 63 becomes 255, and 32 becomes 32 * 255 / 63 = 129,
        // nearest to the middle gray.
        const uint8_t in[3] = {63, 0x00 | (32 & 0xF) << 4, 32 >> 4}; // 63, 32
        Bytes out(2);
        ASSERT_EQ(Y_DitherLine(&b, in, out.data()), YX_OK);
        EXPECT_EQ(out, (Bytes{2, 1}));
        Y_StopDithering(&b);
    }
    {
        // A lookup table in use gives the colour of the windowed value.
        std::vector<RGBQUAD> lut(4096, Q(0, 0, 0));
        // As a plain gray level 7 would be almost black, so white for it can only come from the
        // table. Its neighbour 8 stays black, which catches a lookup that is off by one.
        lut[7] = Q(255, 255, 255);
        struct_YORL_Bitmap b = Header(2, 12, CRD_NODITHERING, ORDER_GRAY);
        b.pLUT = lut.data();
        b.nLUTLength = 4096;
        b.uFlags |= BITMAP_USELUT;
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 3, 8, nullptr), YX_OK);
        const uint8_t in[3] = {7, 0x80, 0x00}; // 7, 8
        Bytes out(2);
        ASSERT_EQ(Y_DitherLine(&b, in, out.data()), YX_OK);
        EXPECT_EQ(out, (Bytes{2, 0}));
        Y_StopDithering(&b);
        // The vector owns the table and the record merely borrowed it, so the pointer is dropped
        // here.
        b.pLUT = nullptr;
    }
}

// ---- output packing ----------------------------------------------------------

TEST(DitherOutput, IndicesPackAcrossBytesAndKeepUncoveredBits) {
    // The reds are 10 apart so that they stay distinct after matching drops the low 3 bits: 0, 1,
    // 2, 3, 5, 6, 7 and 8.
    const RGBQUAD pal[8] = {Q(0, 0, 0), Q(10, 0, 0), Q(20, 0, 0), Q(30, 0, 0),
                            Q(40, 0, 0), Q(50, 0, 0), Q(60, 0, 0), Q(70, 0, 0)};
    struct_YORL_Bitmap b = Header(3, 24, CRD_NODITHERING);
    ASSERT_EQ(Y_StartDitheringExt(&b, pal, 8, 3, nullptr), YX_OK);
    const Bytes in = Bgr({{70, 0, 0}, {30, 0, 0}, {50, 0, 0}}); // 7, 3, 5
    Bytes out = {0x00, 0xFF};
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    // 111 011 10|1 then the remaining 7 bits of 0xFF stay set.
    EXPECT_EQ(out, (Bytes{0b11101110, 0b11111111}));
    // The same row is written over the opposite fill. The first run shows that ones are set over
    // zeros, this one that stale ones are cleared, and that the seven bits after the last pixel
    // are left as they were.
    out = {0xFF, 0x00};
    ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
    EXPECT_EQ(out, (Bytes{0b11101110, 0b10000000}));
    Y_StopDithering(&b);
}

// ---- arguments -----------------------------------------------------------------

TEST(DitherArguments, RefusedWithParameterStatus) {
    struct_YORL_Bitmap b = Header(4, 24, CRD_NODITHERING);
    uint8_t row[16] = {}, out[4] = {};
    // The accepted ranges are 1 to 256 colours and 1 to 8 output bits; the values tried lie just
    // outside each end.
    EXPECT_EQ(Y_StartDithering(&b, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartDithering(&b, nullptr, 257), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartDitheringExt(&b, nullptr, 2, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartDitheringExt(&b, nullptr, 2, 9, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartDithering(nullptr, nullptr, 2), YX_ERR_PARAMETER);
    b.nDitheringMethod = 9;
    EXPECT_EQ(Y_StartDithering(&b, nullptr, 2), YX_ERR_PARAMETER);
    // Each bad field is restored before the next one is spoilt, so a refusal has a single cause.
    b.nDitheringMethod = 0;
    b.nBitsPerPixel = 10;
    EXPECT_EQ(Y_StartDithering(&b, nullptr, 2), YX_ERR_PARAMETER);
    b.nBitsPerPixel = 24;
    // A refused start must leave no session behind; the next call relies on that.
    EXPECT_EQ(b.pDitherSession, nullptr);
    EXPECT_EQ(Y_DitherLine(&b, row, out), YX_ERR_PARAMETER); // no session
    ASSERT_EQ(Y_StartDithering(&b, nullptr, 2), YX_OK);
    EXPECT_EQ(Y_DitherLine(nullptr, row, out), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DitherLine(&b, nullptr, out), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DitherLine(&b, row, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StopDithering(&b), YX_OK);
    EXPECT_EQ(b.pDitherSession, nullptr);
    // Stopping without a session is accepted, as is a null record, so cleanup code may call it
    // unconditionally.
    EXPECT_EQ(Y_StopDithering(&b), YX_OK);
    EXPECT_EQ(Y_StopDithering(nullptr), YX_OK);
}

// A palette with no usable entry must not send a session outside its records.
TEST(DitherArguments, NoUsableEntryStaysInside) {
    const RGBQUAD pal[2] = {Q(0, 0, 0, 1), Q(255, 255, 255, 2)};
    // Plain matching, error diffusion and ordered dithering are all tried. The test does not fix
    // which index comes back, just that it stays within the two entries.
    for (int method : {CRD_NODITHERING, CRD_FLOYDSTEINDITHERING, CRD_ORDEREDDITHERING}) {
        struct_YORL_Bitmap b = Header(5, 24, method);
        ASSERT_EQ(Y_StartDitheringExt(&b, pal, 2, 8, nullptr), YX_OK);
        const Bytes in = Bgr({{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {200, 9, 9}, {255, 255, 255}});
        Bytes out(5, 0x77);
        ASSERT_EQ(Y_DitherLine(&b, in.data(), out.data()), YX_OK);
        for (uint8_t v : out)
            EXPECT_LT(v, 2);
        Y_StopDithering(&b);
    }
}

// ---- statistics against outside tools ---------------------------------------

using pnm_oracle::Image;

// Dithers a gray or colour PNM image row by row through a 24-bit session.
Image DitherImage(const Image &src, const RGBQUAD *pal, uint32_t n, int method) {
    // The palette is indexed with whatever the session returns, so pass one whose answers stay
    // below n; the 3-gray palette above, which can answer 3, would not do. Samples are used as
    // bytes without scaling, so the source must have a maximum of 255.
    struct_YORL_Bitmap b = Header(src.width, 24, method);
    EXPECT_EQ(Y_StartDitheringExt(&b, pal, n, 8, nullptr), YX_OK);
    Image out = src;
    out.channels = 3;
    out.maxval = 255;
    out.samples.assign(static_cast<size_t>(src.width) * src.height * 3, 0);
    Bytes row(static_cast<size_t>(src.width) * 3), idx(src.width);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // A gray source has one sample per pixel, which is reused for all three channels.
                // Below, 2 - c turns red, green, blue into the session's blue-first order.
                const size_t s = (static_cast<size_t>(y) * src.width + x) * src.channels + (src.channels == 3 ? c : 0);
                row[3 * x + 2 - c] = static_cast<uint8_t>(src.samples[s]);
            }
        EXPECT_EQ(Y_DitherLine(&b, row.data(), idx.data()), YX_OK);
        for (int x = 0; x < src.width; ++x) {
            const RGBQUAD &q = pal[idx[x]];
            const size_t d = (static_cast<size_t>(y) * src.width + x) * 3;
            out.samples[d] = q.rgbRed;
            out.samples[d + 1] = q.rgbGreen;
            out.samples[d + 2] = q.rgbBlue;
        }
    }
    Y_StopDithering(&b);
    return out;
}

// Mean of channel c over columns [x0, x1) of all rows.
double BandMean(const Image &im, int c, int x0, int x1) {
    // Values are scaled to 0 to 255 by the image's own maximum, so images of different depth
    // compare directly. A gray image ignores c. The band must not be empty, since its width is a
    // divisor.
    double sum = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = x0; x < x1; ++x)
            sum += im.samples[(static_cast<size_t>(y) * im.width + x) * im.channels + (im.channels == 3 ? c : 0)] *
                   255.0 / im.maxval;
    return sum / (static_cast<double>(im.height) * (x1 - x0));
}

// pamditherbw dithers in linear light (it undoes the BT.709 transfer first),
// so the session is given the ramp made linear the same way.
TEST(DitherOracle, FloydSteinbergBilevelAgreesWithPamditherbw) {
    pnm_oracle::ScratchDir dir;
    const std::string ramp = dir.File("ramp.pgm"), lin = dir.File("lin.pgm"), fsg = dir.File("fs.pgm");
    ASSERT_TRUE(pnm_oracle::Run("pgmramp -lr 256 96 > " + ramp));
    ASSERT_TRUE(pnm_oracle::Run("pnmgamma -bt709tolinear " + ramp + " > " + lin));
    // The tool receives the original ramp because it linearises the input itself; giving it the
    // prepared file would apply the transfer twice. Its output is then brought to 8 bits and to a
    // plain PNM for ReadPnm.
    ASSERT_TRUE(pnm_oracle::Run("pamditherbw -fs " + ramp + " | pamdepth 255 2>/dev/null | pamtopnm > " + fsg));
    const Image src = pnm_oracle::ReadPnm(lin);
    const Image theirs = pnm_oracle::ReadPnm(fsg);
    ASSERT_EQ(theirs.width, 256);
    // The temporary palette lives until the end of this full expression, so its pointer stays
    // valid throughout the call.
    const Image ours = DitherImage(src, std::array<RGBQUAD, 2>{Q(0, 0, 0), Q(255, 255, 255)}.data(), 2,
                                   CRD_FLOYDSTEINDITHERING);
    // No bias over the whole image, and bands of 32 columns keep their level.
    double meanErr = 0;
    for (int band = 0; band < 8; ++band) {
        const double in = BandMean(src, 0, band * 32, band * 32 + 32);
        const double us = BandMean(ours, 1, band * 32, band * 32 + 32);
        const double them = BandMean(theirs, 0, band * 32, band * 32 + 32);
        // A band holds 32 * 96 = 3072 pixels, so a single white pixel moves its mean by about
        // 0.08. The tolerance of 3 levels allows roughly 36 misplaced pixels.
        EXPECT_NEAR(us, in, 3.0) << "band " << band;
        EXPECT_NEAR(us, them, 4.0) << "band " << band;
        // The differences are summed with their sign, so scatter between bands cancels and a
        // steady drift remains.
        meanErr += us - in;
    }
    EXPECT_LT(std::fabs(meanErr / 8), 1.0);
}

TEST(DitherOracle, FloydSteinbergRemapAgreesWithImageMagick) {
    pnm_oracle::ScratchDir dir;
    const std::string grad = dir.File("grad.ppm"), map = dir.File("map.ppm"), im = dir.File("im.ppm");
    // The gradient runs from top to bottom, and the rotation turns it into 256 columns by 96 rows.
    // The colour then changes across the columns, which is what the bands measure.
    ASSERT_TRUE(pnm_oracle::Run("convert -size 96x256 gradient:'rgb(250,20,40)'-'rgb(10,200,230)' -rotate 90 "
                                "-depth 8 " + grad));
    // A 12-colour map that is no fixed palette; its hull (the cube's corners)
    // holds every colour, so error diffusion can keep each band's mean.
    const std::array<std::array<int, 3>, 12> cols = {{{0, 0, 0},       {255, 255, 255}, {255, 0, 0},
                                                      {0, 255, 0},     {0, 0, 255},     {128, 128, 128},
                                                      {0, 255, 255},   {255, 0, 255},   {255, 255, 0},
                                                      {64, 160, 64},   {200, 120, 60},  {40, 40, 160}}};
    Image mapImg;
    mapImg.width = 12, mapImg.height = 1, mapImg.channels = 3, mapImg.maxval = 255;
    std::vector<RGBQUAD> pal;
    for (const auto &c : cols) {
        mapImg.samples.insert(mapImg.samples.end(), {uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2])});
        // Both tools get the same colours, but the images are compared by colour means, so their
        // palette indices need not agree.
        pal.push_back(Q(c[0], c[1], c[2]));
    }
    pnm_oracle::WritePnm(map, mapImg);
    ASSERT_TRUE(pnm_oracle::Run("convert " + grad + " -dither FloydSteinberg -remap " + map + " -depth 8 " + im));
    const Image src = pnm_oracle::ReadPnm(grad);
    const Image theirs = pnm_oracle::ReadPnm(im);
    ASSERT_EQ(src.width, 256);
    ASSERT_EQ(theirs.width, 256);
    const Image ours = DitherImage(src, pal.data(), static_cast<uint32_t>(pal.size()), CRD_FLOYDSTEINDITHERING);
    // Matching works on 5-bit channels, so a band may drift a few levels more
    // than ImageMagick's; over the image the mean error stays small.
    for (int c = 0; c < 3; ++c) {
        // The signed sums show a steady shift, the absolute ones how far bands stray in either
        // direction. Bands at +5 and -5 give no bias but a deviation of 5.
        double bias = 0, theirsBias = 0, dev = 0, theirsDev = 0;
        for (int band = 0; band < 8; ++band) {
            const double in = BandMean(src, c, band * 32, band * 32 + 32);
            const double us = BandMean(ours, c, band * 32, band * 32 + 32);
            const double them = BandMean(theirs, c, band * 32, band * 32 + 32);
            EXPECT_NEAR(us, in, 12.0) << "channel " << c << " band " << band;
            EXPECT_NEAR(us, them, 12.0) << "channel " << c << " band " << band;
            bias += us - in;
            theirsBias += them - in;
            dev += std::fabs(us - in);
            theirsDev += std::fabs(them - in);
        }
        EXPECT_LT(std::fabs(bias / 8), 4.0) << "channel " << c;
        // The bound is relative to ImageMagick's own bias, because part of the error comes from
        // the palette and the picture, not from the session.
        EXPECT_LT(std::fabs(bias / 8), std::fabs(theirsBias / 8) + 3.0) << "channel " << c;
        EXPECT_LT(dev / 8, theirsDev / 8 + 4.0) << "channel " << c;
        std::printf("channel %d: mean error %.2f (ImageMagick %.2f), mean band deviation %.2f (%.2f)\n", c,
                    bias / 8, theirsBias / 8, dev / 8, theirsDev / 8);
    }
}

} // namespace
