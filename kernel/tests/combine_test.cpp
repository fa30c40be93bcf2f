// Combining bitmaps: every operation against numpy and ImageMagick's
// composite on 8- and 24-bit images, then the codes' edge cases.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <fstream>
#include <map>
#include <vector>

namespace {

using geom::Image;

// numpy's view of each code on 8-bit channels: d destination, s source.
const char *kNumpyScript = R"PY(
import sys, numpy as np
def read(p):
    data = open(p, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h, mv = int(parts[1]), int(parts[2]), int(parts[3])
    ch = 3 if parts[0] == b'P6' else 1
    return parts[0], w, h, np.frombuffer(parts[4], np.uint8)[: w * h * ch].astype(np.int64)
magic, w, h, d = read(sys.argv[1])
_, _, _, s = read(sys.argv[2])
m = 255
ops = {
  0x000: d & s, 0x100: d | s, 0x200: d ^ s,
  0x300: np.minimum(d + s, m),
  0x400: np.where(s < d, d - s, 0),
  0x500: np.where(d < s, s - d, 0),
  0x600: d * s // m,
  0x700: np.where(s == 0, m, np.minimum(m * d // np.maximum(s, 1), m)),
  0x800: np.where(d == 0, m, np.minimum(m * s // np.maximum(d, 1), m)),
  0x900: (d + s) >> 1,
  0xA00: np.minimum(d, s), 0xB00: np.maximum(d, s),
  0x301: np.minimum(d + (m - s), m),
  0x1400: m - np.where(s < d, d - s, 0),
  0xB10: np.maximum(m - d, s),
  0x911: ((m - d) + (m - s)) >> 1,
  0x1600: m - d * s // m,
  0x001: d & (m - s), 0x1200: m - (d ^ s),
}
for code, r in ops.items():
    with open('%s/want_%x.pnm' % (sys.argv[3], code), 'wb') as f:
        f.write(b'%s\n%d %d\n255\n' % (magic, w, h))
        f.write(r.astype(np.uint8).tobytes())
)PY";

// The parameter is the bit depth of both bitmaps. The suite needs python3 with numpy and
// ImageMagick's composite at the fixed paths under /usr/bin; a failed run of either ends the test
// through ASSERT_TRUE.
class CombineOracle : public ::testing::TestWithParam<int> {};

// File a is the destination and b the source throughout. The script computes the expected image
// for each code into the scratch directory first; the kernel's results are then compared with
// those files one code at a time.
TEST_P(CombineOracle, EveryOperationMatchesNumpyAndComposite) {
    const int bits = GetParam();
    geom::Scratch dir;
    const std::string a = dir.File("a.pnm"), b = dir.File("b.pnm");
    ASSERT_TRUE(geom::MakeNoise(dir, a, bits, 23, 17, 1));
    ASSERT_TRUE(geom::MakeNoise(dir, b, bits, 23, 17, 2));
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before python3 opens the script.
        std::ofstream(dir.File("ops.py")) << kNumpyScript;
    }
    // Argument order matters: the script takes its first file as d and the second as s, and
    // swapping them would break the asymmetric codes such as 0x400 (d - s) and 0x500 (s - d).
    ASSERT_TRUE(geom::Run("/usr/bin/python3 " + dir.File("ops.py") + " " + a + " " + b + " " + dir.path));
    const Image da = geom::ReadNetpbm(a), sb = geom::ReadNetpbm(b);

    // Combining overwrites the destination, so both bitmaps are rebuilt from the unchanged images
    // for each code. The result is taken out as an Image before the bitmaps are freed.
    auto combine = [&](uint32_t code) {
        struct_YORL_Bitmap d{}, s{};
        EXPECT_EQ(geom::ToBitmap(da, bits, TOP_LEFT, &d), YX_OK);
        EXPECT_EQ(geom::ToBitmap(sb, bits, BOTTOM_LEFT, &s), YX_OK); // displayed rows meet displayed rows
        EXPECT_EQ(Y_CombineBitmap(&d, 0, 0, 23, 17, &s, 0, 0, code), YX_OK);
        Image out = geom::FromBitmap(&d, 255);
        Y_FreeBitmap(&d);
        Y_FreeBitmap(&s);
        return out;
    };
    for (uint32_t code : {0x000u, 0x100u, 0x200u, 0x300u, 0x400u, 0x500u, 0x600u, 0x700u, 0x800u, 0x900u, 0xA00u,
                          0xB00u, 0x301u, 0x1400u, 0xB10u, 0x911u, 0x1600u, 0x001u, 0x1200u}) {
        // The name must match what the script wrote. Both sides format with %x, without padding
        // and in lower case: 0x001 gives want_1.pnm and 0xA00 gives want_a00.pnm. A code added to
        // this loop therefore needs an entry in the script's ops table too.
        char name[32];
        std::snprintf(name, sizeof name, "want_%x.pnm", code);
        EXPECT_EQ(combine(code), geom::ReadNetpbm(dir.File(name))) << "code " << std::hex << code;
    }
    // The same through ImageMagick, where its operators are ours exactly.
    const std::map<std::string, uint32_t> composite = {
        {"plus", CB_OP_ADD}, {"minus", CB_OP_SUBDST}, {"minus_src", CB_OP_SUBSRC},
        {"darken", CB_OP_MIN}, {"lighten", CB_OP_MAX}};
    // composite expects the overlay first and the background second, hence b (source) before a
    // (destination). The order decides the two subtractions; plus, darken and lighten are
    // symmetric.
    for (const auto &[op, code] : composite) {
        const std::string out = dir.File("im.pnm");
        ASSERT_TRUE(geom::Run("/usr/bin/composite -compose " + op + " " + b + " " + a + " -depth 8 " + out));
        EXPECT_EQ(combine(code), geom::ReadNetpbm(out)) << op;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CombineOracle, ::testing::Values(8, 24));

// ---- edge cases ---------------------------------------------------------------

struct Bmp {
    struct_YORL_Bitmap b{};
    // Perspective and order are set after Y_InitBitmap so that they replace its choices. An order
    // of -1 keeps the one Y_InitBitmap picked for the depth.
    Bmp(int w, int h, int bits, int vp = TOP_LEFT, int order = -1) {
        Y_InitBitmap(&b, w, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        b.nViewPerspective = vp;
        if (order >= 0)
            b.nOrder = order;
    }
    // Each object frees its own bitmap when it leaves scope, so helpers such as px below take a
    // Bmp by reference rather than by value.
    ~Bmp() { Y_FreeBitmap(&b); }
    // Sets whole stored lines, padding bytes included, which is why comparisons of full rows can
    // expect v beyond the last pixel.
    void Fill(uint8_t v) {
        std::vector<uint8_t> row(b.nBytesPerLine, v);
        for (int y = 0; y < b.nHeight; ++y)
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
    }
    // The bytes depend on nothing but position and seed, so two bitmaps of equal layout given the
    // same seed hold equal content; tests use this to rebuild a destination's starting state. With
    // seed 1, byte 4 of row 0 is (116 + 13) ^ 1 = 128; larger sums keep their low 8 bits.
    void Pattern(int seed) {
        std::vector<uint8_t> row(b.nBytesPerLine);
        for (int y = 0; y < b.nHeight; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t((i * 29 + y * 71 + seed * 13) ^ (i >> 2));
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
    // Returns the whole line with its padding, not just the pixels: a 10-pixel 8-bit row comes
    // back as 12 bytes.
    std::vector<uint8_t> Row(int y) {
        std::vector<uint8_t> row(b.nBytesPerLine);
        Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        return row;
    }
    // The row must hold at least nBytesPerLine bytes, since that is the size passed on. This is
    // why the 1-bit test below writes four bytes for eight pixels.
    void PutRow(int y, const std::vector<uint8_t> &row) { Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine); }
};

TEST(CombineCodes, UnchangedDestinationTouchesNothing) {
    Bmp d(8, 4, 8), s(8, 4, 24);
    d.Pattern(1);
    const auto before = geom::StoredBytes(&d.b);
    geom::ProgressLog log;
    geom::ProgressLog::Installed on(log);
    // CB_OP_AND + CB_SRC_1 leaves the destination: even a source of another depth passes.
    EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 8, 4, &s.b, 0, 0, CB_OP_AND | CB_SRC_1), YX_OK);
    // Progress is reported at both ends even though there is nothing to compute.
    EXPECT_EQ(log.seen, (std::vector<int>{0, 100}));
    EXPECT_EQ(geom::StoredBytes(&d.b), before);
    log.seen.clear();
    // Now the callback refuses at 0 percent: its answer becomes the return value and the report at
    // 100 does not follow.
    log.stopAt = 0;
    log.answer = -5;
    EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 8, 4, &s.b, 0, 0, CB_OP_AND | CB_SRC_1), -5);
    EXPECT_EQ(log.seen, std::vector<int>{0});
}

TEST(CombineCodes, CopiesInEveryDepth) {
    // Both codes reduce to a plain copy. With the destination read as 0, ADD gives 0 + s; with it
    // read as all ones, AND gives s.
    for (int bits : {1, 2, 4, 8, 12, 16, 24, 32, 48, 64})
        for (uint32_t code : {CB_OP_ADD | CB_DST_0, CB_OP_AND | CB_DST_1}) {
            Bmp d(21, 5, bits), s(21, 5, bits);
            if (bits == 12) {
                d.b.nOrder = s.b.nOrder = ORDER_GRAY;
            }
            d.Pattern(1);
            s.Pattern(2);
            // Columns 3..17 of rows 1..3 come from source columns 2..16 of rows 0..2.
            ASSERT_EQ(Y_CombineBitmap(&d.b, 3, 1, 15, 3, &s.b, 2, 0, code), YX_OK) << bits;
            // Same layout and seed as d had before the call, so this holds the values that pixels
            // outside the rectangle must still have.
            Bmp want(21, 5, bits);
            if (bits == 12)
                want.b.nOrder = ORDER_GRAY;
            want.Pattern(1);
            // The expected rows, pixel by pixel through the kernel's own rect copy.
            for (int y = 1; y <= 3; ++y) {
                std::vector<uint8_t> got = d.Row(y);
                for (int x = 0; x < 21; ++x) {
                    const bool inside = x >= 3 && x < 18;
                    // Reads pixel xx of stored row yy as one integer. At 12 bits two pixels share
                    // three bytes, low byte first: pixel 2 is the low 12 bits of bytes 3-4, pixel
                    // 3 the high 12 bits of bytes 4-5. Other depths are gathered bit by bit from
                    // the top of each byte, so the first byte in memory ends up most significant.
                    auto px = [&](Bmp &m, int yy, int xx) {
                        std::vector<uint8_t> r = m.Row(yy);
                        uint64_t v = 0;
                        const uint64_t bit0 = uint64_t(xx) * bits;
                        if (bits == 12) {
                            const uint32_t w16 = r[xx * 3 / 2] | r[xx * 3 / 2 + 1] << 8;
                            return uint64_t(xx & 1 ? w16 >> 4 : w16 & 0xFFF);
                        }
                        for (int k = 0; k < bits; ++k)
                            v = v << 1 | ((r[(bit0 + k) / 8] >> (7 - (bit0 + k) % 8)) & 1);
                        return v;
                    };
                    const uint64_t g = px(d, y, x);
                    // The destination starts at (3, 1) and the source at (2, 0), so both
                    // coordinates drop by one: column 3 comes from column 2 and column 17 from
                    // column 16.
                    const uint64_t w = inside ? px(s, y - 1, x - 1) : px(want, y, x);
                    // 32- and 64-bit pixels keep their alpha part.
                    uint64_t mask = ~uint64_t(0);
                    // Because px puts the first byte on top, a 32-bit pixel's fourth byte is the
                    // lowest 8 bits of the value, a 64-bit pixel's last two bytes the lowest 16,
                    // and the top bit of a 16-bit pixel's second byte is bit 7.
                    if (bits == 32) mask = 0xFFFFFF00ull;
                    if (bits == 64) mask = 0xFFFFFFFFFFFF0000ull;
                    if (bits == 16) mask = 0xFF7F; // bit 15 is the second byte's top bit
                    if (inside) {
                        ASSERT_EQ(g & mask, w & mask) << "bits " << bits << " code " << code << " x " << x;
                    } else {
                        // No mask here: neighbours must survive whole, even when they share a byte
                        // with copied pixels. At 1 bit, columns 2 and 3 both lie in byte 0.
                        ASSERT_EQ(g, w) << "bits " << bits << " outside x " << x;
                    }
                }
            }
            EXPECT_EQ(d.Row(0), want.Row(0));
            EXPECT_EQ(d.Row(4), want.Row(4));
        }
}

TEST(CombineCodes, ConstantResultsWithoutReading) {
    Bmp d(10, 3, 8), g(10, 3, 16, TOP_LEFT, ORDER_GRAY);
    d.Pattern(1);
    g.Pattern(1);
    // The window is bits 2 to 11, ten bits, so full scale is 0x3FF << 2 = 0x0FFC.
    g.b.nLowBit = 2;
    g.b.nHighBit = 11;
    // Depth and size both disagree with the destinations. Column 5, checked below, lies beyond
    // this bitmap's four columns, so cutting the rectangle to the source would leave it unset.
    Bmp other(4, 4, 24); // never read
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 10, 3, &other.b, 0, 0, CB_OP_OR | CB_RES_1), YX_OK);
    EXPECT_EQ(d.Row(1)[5], 0xFF);
    ASSERT_EQ(Y_CombineBitmap(&g.b, 0, 0, 10, 3, &other.b, 0, 0, CB_OP_OR | CB_RES_1), YX_OK);
    const auto r = g.Row(2);
    EXPECT_EQ(r[0] | r[1] << 8, 0x0FFC); // the whole window, bits outside it 0
}

TEST(CombineCodes, EightBitArithmetic) {
    struct Case {
        uint32_t code;
        uint8_t d, s, want;
    };
    // Sums clamp at 255 and differences at 0, while quotients truncate: 255 * 100 / 200 = 127, 128
    // * 128 / 255 = 64, (3 + 4) >> 1 = 3. A zero divisor gives 255. In the last case the source
    // counts as 255, so the 7 is ignored and 255 * 100 / 255 = 100.
    const Case cases[] = {
        {CB_OP_ADD, 200, 100, 255},  {CB_OP_SUBSRC, 50, 80, 0},  {CB_OP_DIVSRC, 100, 0, 255},
        {CB_OP_DIVSRC, 100, 200, 127}, {CB_OP_AVG, 3, 4, 3},     {CB_OP_MUL, 128, 128, 64},
        {CB_OP_DIVDST, 0, 9, 255},   {CB_OP_SUBDST, 80, 50, 0},  {CB_OP_DIVSRC | CB_SRC_1, 100, 7, 100},
    };
    for (const Case &c : cases) {
        Bmp d(4, 1, 8), s(4, 1, 8);
        d.Fill(c.d);
        s.Fill(c.s);
        ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 4, 1, &s.b, 0, 0, c.code), YX_OK);
        EXPECT_EQ(d.Row(0)[2], c.want) << std::hex << c.code << " " << std::dec << int(c.d) << " " << int(c.s);
    }
}

TEST(CombineCodes, ChannelsAndAlphaParts) {
    {
        // 16-bit colour: each 5-bit field saturates, bit 15 stays.
        Bmp d(2, 1, 16, TOP_LEFT, ORDER_BGR), s(2, 1, 16, TOP_LEFT, ORDER_BGR);
        d.PutRow(0, {0xF0, 0x83, 0x00, 0x00}); // fields 0, 31, 16 and bit 15; then 0
        // The first source pixel is 0x7C1F, fields 31, 0, 31. The sums are 31, 31 and 47, the last
        // clamped to 31, and the destination's bit 15 makes it 0xFFFF. The second pixel starts
        // with bit 15 clear and ends as 0x7FFF.
        s.PutRow(0, {0x1F, 0x7C, 0xFF, 0x7F});
        ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 2, 1, &s.b, 0, 0, CB_OP_ADD), YX_OK);
        const auto r = d.Row(0);
        EXPECT_EQ(r[0] | r[1] << 8, 0xFFFF);
        EXPECT_EQ(r[2] | r[3] << 8, 0x7FFF);
    }
    {
        Bmp d(1, 1, 32), s(1, 1, 32);
        d.PutRow(0, {10, 20, 30, 0x7F});
        // Adding the fourth bytes would give 0x83; the destination's 0x7F has to stay instead.
        s.PutRow(0, {1, 2, 3, 4});
        ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 1, 1, &s.b, 0, 0, CB_OP_ADD), YX_OK);
        EXPECT_EQ(d.Row(0), (std::vector<uint8_t>{11, 22, 33, 0x7F}));
    }
    {
        // 1 bit: ADD behaves as OR, SUBSRC as d and not s.
        Bmp d(8, 1, 1), s(8, 1, 1);
        for (auto [code, want] : {std::pair{CB_OP_ADD, 0xEC}, std::pair{CB_OP_SUBSRC, 0x44}}) {
            // Refilled on each pass because the previous code overwrote it. 0xCC | 0xA8 = 0xEC,
            // and 0xCC & ~0xA8 = 0x44.
            d.PutRow(0, {0xCC, 0, 0, 0});
            s.PutRow(0, {0xA8, 0, 0, 0});
            ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 8, 1, &s.b, 0, 0, code), YX_OK);
            EXPECT_EQ(d.Row(0)[0], want) << code;
        }
    }
}

TEST(CombineCodes, RefusedCodesAndOperands) {
    // s24rgb has the same depth as d24 but another channel order, and that alone is enough for a
    // refusal.
    Bmp d(4, 4, 8), s24(4, 4, 24), d24(4, 4, 24), s24rgb(4, 4, 24, TOP_LEFT, ORDER_RGB);
    EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 4, 4, &s24.b, 0, 0, CB_OP_ADD), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CombineBitmap(&d24.b, 0, 0, 4, 4, &s24rgb.b, 0, 0, CB_OP_ADD), YX_ERR_PARAMETER);
    // The destination doubles as source here, so depth and order agree and the code is the one
    // thing left to refuse.
    for (uint32_t bad : {0xC00u, 0x10000u, 0x4u, 0x40u, 0x4000u})
        EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 4, 4, &d.b, 0, 0, bad), YX_ERR_PARAMETER) << bad;
    EXPECT_EQ(Y_CombineBitmap(nullptr, 0, 0, 4, 4, &d.b, 0, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 4, 4, nullptr, 0, 0, 0), YX_ERR_PARAMETER);
}

TEST(CombineCodes, SourceRectangleCutToTheSource) {
    Bmp d(10, 2, 8), s(6, 2, 8);
    d.Fill(1);
    s.Fill(9);
    // Source columns 3..8 asked; only 3..5 exist.
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 6, 2, &s.b, 3, 0, CB_OP_ADD | CB_DST_0), YX_OK);
    // Three pixels are copied, not six. The row has ten pixels and two padding bytes, which still
    // hold the 1 from Fill.
    EXPECT_EQ(d.Row(0), (std::vector<uint8_t>{9, 9, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(CombineCodes, SameBitmapOverlapping) {
    Bmp d(6, 30, 8), copy(6, 30, 8);
    d.Pattern(3);
    copy.Pattern(3);
    // Source rows 0-14 and destination rows 10-24 share rows 10-14. Row 20 must be combined with
    // row 10 as it was before the call; a plain top-down pass would use the row 10 already
    // changed. The separate copy below gives the expected result.
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 10, 6, 15, &d.b, 0, 0, CB_OP_XOR), YX_OK);
    Bmp want(6, 30, 8);
    want.Pattern(3);
    ASSERT_EQ(Y_CombineBitmap(&want.b, 0, 10, 6, 15, &copy.b, 0, 0, CB_OP_XOR), YX_OK);
    EXPECT_EQ(geom::StoredBytes(&d.b), geom::StoredBytes(&want.b));
}

TEST(CombineCodes, RegionsOfBothBitmaps) {
    // Declared before the bitmaps, so it is destroyed after them and outlasts the regions they
    // point to.
    geom::rgn::Registered table;
    Bmp d(8, 6, 8), s(8, 6, 8);
    d.Fill(1);
    s.Fill(5);
    // Right and bottom are exclusive: columns 2-5 of rows 1-4 may change. The checks probe both
    // sides of the left edge and the last corner at row 4, column 5.
    d.b.pRgn = geom::rgn::Make(RECT{2, 1, 6, 5});
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 8, 6, &s.b, 0, 0, CB_OP_ADD), YX_OK);
    EXPECT_EQ(d.Row(0)[3], 1);
    EXPECT_EQ(d.Row(2)[1], 1);
    EXPECT_EQ(d.Row(2)[2], 6);
    EXPECT_EQ(d.Row(4)[5], 6);
    EXPECT_EQ(d.b.pRgn->rcBounds.left, 2); // the destination's own region is back
    EXPECT_EQ(d.b.pRgn->rcBounds.right, 6);

    // A source region: only pixels whose source pixel lies inside change.
    Bmp d2(8, 6, 8), s2(8, 6, 8);
    d2.Fill(1);
    s2.Fill(5);
    // Source pixel (0, 0) lands on (4, 3), so the 2 by 2 region opens columns 4-5 of rows 3-4. Row
    // 5 corresponds to source row 2, outside the region.
    s2.b.pRgn = geom::rgn::Make(RECT{0, 0, 2, 2});
    ASSERT_EQ(Y_CombineBitmap(&d2.b, 4, 3, 4, 3, &s2.b, 0, 0, CB_OP_ADD), YX_OK);
    EXPECT_EQ(d2.Row(3)[4], 6);
    EXPECT_EQ(d2.Row(4)[5], 6);
    EXPECT_EQ(d2.Row(5)[4], 1);
    EXPECT_EQ(d2.Row(3)[6], 1);
    // The destination had no region of its own, and none may be left behind after the source's
    // region was applied.
    EXPECT_EQ(d2.b.pRgn, nullptr);
}

TEST(CombineCodes, BottomUpSourceRegionMeetsDisplayedRows) {
    geom::rgn::Registered table;
    Bmp d(8, 6, 8, TOP_LEFT), s(8, 6, 8, BOTTOM_LEFT);
    d.Fill(1);
    s.Fill(5);
    s.b.pRgn = geom::rgn::Make(RECT{0, 0, 2, 2}); // stored rows 0-1: displayed rows 4-5
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 8, 6, &s.b, 0, 0, CB_OP_ADD), YX_OK);
    EXPECT_EQ(d.Row(4)[0], 6);
    EXPECT_EQ(d.Row(5)[1], 6);
    EXPECT_EQ(d.Row(0)[0], 1);
    EXPECT_EQ(d.Row(4)[2], 1);
    // In displayed rows the region would start at 4; a top of 0 shows it still holds stored
    // coordinates.
    EXPECT_EQ(s.b.pRgn->rcBounds.top, 0); // the source keeps its region
}

TEST(CombineCodes, StopAtHalfway) {
    Bmp d(5, 8, 8), s(5, 8, 8);
    d.Fill(1);
    s.Fill(2);
    geom::ProgressLog log;
    // With eight rows, 50 percent falls after row 3: rows 0-3 are combined (1 + 2 = 3), row 4 is
    // untouched, and the callback's answer is returned.
    log.stopAt = 50;
    log.answer = -9;
    geom::ProgressLog::Installed on(log);
    EXPECT_EQ(Y_CombineBitmap(&d.b, 0, 0, 5, 8, &s.b, 0, 0, CB_OP_ADD), -9);
    EXPECT_EQ(d.Row(0)[0], 3); // rows done stay done
    EXPECT_EQ(d.Row(3)[0], 3);
    EXPECT_EQ(d.Row(4)[0], 1);
}

TEST(CombineCodes, TurnedSourceLaidOutLikeTheDestination) {
    // A RIGHT_TOP source is copied through a temporary in the destination's layout.
    Bmp d(4, 3, 8), s(3, 4, 8, RIGHT_TOP);
    d.Fill(0);
    std::vector<uint8_t> row(s.b.nBytesPerLine);
    // Each value encodes its stored place, ten times the row plus the column, so a wrong turn
    // shows up directly. Displayed (0, 0) must be 30, from stored row 3, column 0; displayed (3,
    // 2) must be 2, from row 0, column 2.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x)
            row[x] = uint8_t(10 * y + x);
        s.PutRow(y, row);
    }
    ASSERT_EQ(Y_CombineBitmap(&d.b, 0, 0, 4, 3, &s.b, 0, 0, CB_OP_ADD | CB_DST_0), YX_OK);
    // Displayed pixel (x, y) of the source is stored at (y, 3 - x).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.Row(y)[x], 10 * (3 - x) + y) << x << "," << y;
}

} // namespace
