// Flip, reverse and row mirroring, checked against netpbm's pamflip.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <tuple>
#include <vector>

namespace {

using geom::Image;

// ---- Y_MirrorLine ---------------------------------------------------------

TEST(MirrorLine, KnownRows) {
    // The expected bytes are written out by hand, so these rows also pin down what happens to the
    // unused bits at the end of a line.
    struct Case {
        int bits, width;
        std::vector<uint8_t> in, out;
    };
    // In the 12-bit row the pixels are 0x123, 0x456 and 0x789, stored low bits first, and their
    // order is reversed while each value stays whole. The 24-bit row likewise keeps the byte order
    // inside a pixel.
    const Case cases[] = {
        {1, 3, {0x9F}, {0x20}},                                     // 1 0 0 -> 0 0 1, trailing bits cleared
        {1, 1, {0x81}, {0x80}},                                     // one pixel: the rest of the byte cleared
        {2, 5, {0x1B, 0x00}, {0x39, 0x00}},                         // 0 1 2 3 0 -> 0 3 2 1 0
        {12, 3, {0x23, 0x61, 0x45, 0x89, 0x07}, {0x89, 0x67, 0x45, 0x23, 0x01}},
        {4, 3, {0x12, 0x3F}, {0x32, 0x10}},                         // odd width: half byte after the last 0
        {8, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {24, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {9, 4, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},                   // not a depth: untouched
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> buf = c.in;
        // The unsupported depth also returns YX_OK, so a caller cannot tell from the status that
        // nothing was mirrored.
        EXPECT_EQ(Y_MirrorLine(buf.data(), c.width, c.bits), YX_OK);
        EXPECT_EQ(buf, c.out) << "bits " << c.bits << " width " << c.width;
    }
}

// Every depth and a spread of widths: mirrored pixel by pixel, and the
// bytes beyond the line's pixels are not written (odd 12-bit keeps its nibble).
TEST(MirrorLine, EveryDepthPixelByPixel) {
    // An independent pixel reader. Depths below 8 are read from the top bit down, whole-byte
    // depths low byte first. The 12-bit case must come first, since 12 / 8 would read a single
    // byte. Its pixel 1 starts in byte 1 and takes that byte's high half.
    auto get = [](const std::vector<uint8_t> &row, int x, int bits) -> uint64_t {
        if (bits == 12) {
            const size_t o = size_t(x) * 3 / 2;
            const uint32_t w = row[o] | (row[o + 1] << 8);
            return x & 1 ? w >> 4 : w & 0xFFF;
        }
        if (bits >= 8) {
            uint64_t v = 0;
            for (int k = 0; k < bits / 8; ++k)
                v |= uint64_t(row[size_t(x) * bits / 8 + k]) << (8 * k);
            return v;
        }
        uint64_t v = 0;
        for (int k = 0; k < bits; ++k) {
            const size_t bit = size_t(x) * bits + k;
            v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
        }
        return v;
    };
    for (int bits : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64}) {
        for (int width : {1, 2, 3, 7, 8, 9, 13, 16, 31, 33}) {
            // Rounds up to whole bytes; the four bytes added after them act as guards against
            // writing too far.
            const size_t bytes = (size_t(width) * bits + 7) / 8;
            std::vector<uint8_t> row(bytes + 4);
            // Neighbouring bytes always differ, because each step adds 37 modulo 256, so an
            // exchange that was missed or made twice becomes visible.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t(i * 37 + bits * 11 + 5);
            std::vector<uint8_t> out = row;
            Y_MirrorLine(out.data(), width, bits);
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(get(out, x, bits), get(row, width - 1 - x, bits))
                    << "bits " << bits << " width " << width << " x " << x;
            for (size_t i = bytes; i < row.size(); ++i)
                ASSERT_EQ(out[i], row[i]) << "bits " << bits << " width " << width;
            if (bits == 12 && (width & 1)) { // the 4 bits after an odd last pixel keep their value
                EXPECT_EQ(out[bytes - 1] & 0xF0, row[bytes - 1] & 0xF0);
            }
        }
    }
}

// ---- bitmaps against pamflip ------------------------------------------------

struct FlipCase {
    // One combination of depth, stored orientation and kind of allocation.
    int bits;
    int vp;
    int kind;
};

class FlipOracle : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlipOracle, MatchesPamflip) {
    const FlipCase c = GetParam();
    geom::Scratch dir;
    // 37 by 23 has a middle row and column and ends inside a byte at low depths; 8 by 1 has a
    // single row that fills whole bytes at 1 bit.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{8, 1}, std::pair{530, 6}}) {
        const std::string src = dir.File("src.pnm");
        ASSERT_TRUE(geom::MakeNoise(dir, src, c.bits, w, h, w + h));
        const Image im = geom::ReadNetpbm(src);
        for (const char *op : {"-tb", "-lr"}) {
            ASSERT_TRUE(geom::Run(std::string("pamflip ") + op + " " + src + " > " + dir.File("want.pnm")));
            const Image want = geom::ReadNetpbm(dir.File("want.pnm"));
            struct_YORL_Bitmap b{};
            // The bitmap is rebuilt for each operation because both calls change it in place.
            ASSERT_EQ(geom::ToBitmap(im, c.bits, c.vp, &b, c.kind), YX_OK);
            // The top-to-bottom flip corresponds to Y_FlipBitmap and the left-to-right one to
            // Y_ReverseBitmap. The result is compared as displayed, so it must hold for either
            // stored orientation.
            const int rc = std::string(op) == "-tb" ? Y_FlipBitmap(&b) : Y_ReverseBitmap(&b);
            EXPECT_EQ(rc, YX_OK);
            EXPECT_EQ(geom::FromBitmap(&b, im.maxval), want) << op << " bits " << c.bits << " " << w << "x" << h;
            Y_FreeBitmap(&b);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FlipOracle,
                         ::testing::Values(FlipCase{1, TOP_LEFT, ALLOC_MAPPED}, FlipCase{1, BOTTOM_LEFT, ALLOC_MAPPED},
                                           FlipCase{1, TOP_LEFT, ALLOC_COMPRESSED},
                                           FlipCase{1, BOTTOM_LEFT, ALLOC_COMPRESSED},
                                           FlipCase{4, TOP_LEFT, ALLOC_MAPPED}, FlipCase{4, BOTTOM_LEFT, ALLOC_MAPPED},
                                           FlipCase{8, TOP_LEFT, ALLOC_MAPPED}, FlipCase{8, BOTTOM_LEFT, ALLOC_MAPPED},
                                           FlipCase{16, TOP_LEFT, ALLOC_MAPPED},
                                           FlipCase{24, BOTTOM_LEFT, ALLOC_MAPPED},
                                           FlipCase{24, TOP_LEFT, ALLOC_TILESONLY},
                                           FlipCase{32, TOP_LEFT, ALLOC_MAPPED},
                                           FlipCase{48, BOTTOM_LEFT, ALLOC_MAPPED}));

// ---- view perspectives ------------------------------------------------------

struct Small {
    // A bitmap with predictable contents: byte i of row y is 10 * y + i, so at the default size no
    // two bytes repeat. The destructor frees b, so a Small should remain its sole owner and not be
    // copied.
    struct_YORL_Bitmap b{};
    explicit Small(int w = 4, int h = 3, int bits = 8, int vp = TOP_LEFT) {
        Y_InitBitmap(&b, w, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        b.nViewPerspective = vp;
        std::vector<uint8_t> row(b.nBytesPerLine);
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t(10 * y + i);
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
    ~Small() { Y_FreeBitmap(&b); }
    std::vector<uint8_t> Row(int y) {
        std::vector<uint8_t> row(b.nBytesPerLine);
        Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        return row;
    }
};

TEST(FlipViewPerspective, CounterpartCodes) {
    // The tables are read by column: code 4 becomes 7 when flipped and 5 when reversed. Code 6 is
    // absent because flipping leaves it as it is, which is checked separately below.
    const int codes[] = {0, 1, 2, 3, 4, 5, 7, 8};
    const int tb[] = {2, 3, 0, 1, 7, 8, 4, 5};
    const int lr[] = {1, 0, 3, 2, 5, 4, 8, 7};
    for (int i = 0; i < 8; ++i) {
        Small s(4, 3, 8, codes[i]);
        const auto before = geom::StoredBytes(&s.b);
        EXPECT_EQ(Y_FlipBitmapViewPerspective(&s.b), YX_OK);
        EXPECT_EQ(s.b.nViewPerspective, tb[i]);
        // The second flip restores the starting code, so the reverse below begins from it and not
        // from the flipped one.
        EXPECT_EQ(Y_FlipBitmapViewPerspective(&s.b), YX_OK);
        EXPECT_EQ(s.b.nViewPerspective, codes[i]);
        EXPECT_EQ(Y_ReverseBitmapViewPerspective(&s.b), YX_OK);
        EXPECT_EQ(s.b.nViewPerspective, lr[i]);
        // Three code changes later the stored bytes are still the same: these calls alter how the
        // data is to be read, not the data.
        EXPECT_EQ(geom::StoredBytes(&s.b), before);
    }
    Small six(4, 3, 8, 6);
    EXPECT_EQ(Y_FlipBitmapViewPerspective(&six.b), YX_OK);
    EXPECT_EQ(six.b.nViewPerspective, 6);
    struct_YORL_Bitmap unallocated{};
    Y_InitBitmap(&unallocated, 4, 4, 8);
    EXPECT_EQ(Y_FlipBitmapViewPerspective(&unallocated), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ReverseBitmapViewPerspective(nullptr), YX_ERR_BITMAP);
}

TEST(FlipViewPerspective, CodeFlipShowsWhatDataFlipShows) {
    geom::Scratch dir;
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("a.pgm"), 8, 9, 5, 3));
    const Image im = geom::ReadNetpbm(dir.File("a.pgm"));
    struct_YORL_Bitmap a{}, b{};
    // Two copies of one picture are flipped in different ways, one by moving its rows and one by
    // changing its code. Reading both back as displayed must give the same image.
    ASSERT_EQ(geom::ToBitmap(im, 8, TOP_LEFT, &a), YX_OK);
    ASSERT_EQ(geom::ToBitmap(im, 8, TOP_LEFT, &b), YX_OK);
    EXPECT_EQ(Y_FlipBitmap(&a), YX_OK);
    EXPECT_EQ(Y_FlipBitmapViewPerspective(&b), YX_OK);
    EXPECT_EQ(b.nViewPerspective, BOTTOM_LEFT);
    EXPECT_EQ(geom::FromBitmap(&a, 255), geom::FromBitmap(&b, 255));
    Y_FreeBitmap(&a);
    Y_FreeBitmap(&b);
}

TEST(FlipBitmap, TurnedCodesSwapTheCores) {
    // RIGHT_TOP: a displayed flip mirrors every stored row, a reverse exchanges rows.
    Small flip(4, 3, 8, RIGHT_TOP), rev(4, 3, 8, RIGHT_TOP);
    const auto row0 = flip.Row(0), row2 = flip.Row(2);
    EXPECT_EQ(Y_FlipBitmap(&flip.b), YX_OK);
    auto mirrored = row0;
    // The expected row is built with Y_MirrorLine, which the tests above check on its own. All
    // bitmaps here start with the same contents, so this row also serves for code 6 further down.
    Y_MirrorLine(mirrored.data(), 4, 8);
    EXPECT_EQ(flip.Row(0), mirrored);
    EXPECT_EQ(Y_ReverseBitmap(&rev.b), YX_OK);
    EXPECT_EQ(rev.Row(0), row2);
    EXPECT_EQ(rev.Row(2), row0);

    // Code 6: flip refuses and changes nothing; reverse mirrors every row.
    Small six(4, 3, 8, 6);
    const auto before = geom::StoredBytes(&six.b);
    EXPECT_EQ(Y_FlipBitmap(&six.b), YX_ERR_PARAMETER);
    EXPECT_EQ(geom::StoredBytes(&six.b), before);
    EXPECT_EQ(Y_ReverseBitmap(&six.b), YX_OK);
    EXPECT_EQ(six.Row(0), mirrored);

    // A three-row flip exchanges rows 0 and 2 and keeps row 1; twice restores.
    Small three(4, 3, 8, TOP_LEFT);
    const auto r1 = three.Row(1);
    EXPECT_EQ(Y_FlipBitmap(&three.b), YX_OK);
    EXPECT_EQ(three.Row(0), row2);
    EXPECT_EQ(three.Row(1), r1);
    EXPECT_EQ(Y_FlipBitmap(&three.b), YX_OK);
    Small fresh(4, 3, 8, TOP_LEFT);
    EXPECT_EQ(geom::StoredBytes(&three.b), geom::StoredBytes(&fresh.b));

    EXPECT_EQ(Y_FlipBitmap(nullptr), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ReverseBitmap(nullptr), YX_ERR_BITMAP);
    struct_YORL_Bitmap unallocated{};
    Y_InitBitmap(&unallocated, 4, 4, 8);
    // A valid code is set so that the refusal can be put down to the lack of image memory.
    unallocated.nViewPerspective = TOP_LEFT;
    EXPECT_EQ(Y_FlipBitmap(&unallocated), YX_ERR_BITMAP);
    EXPECT_EQ(Y_IntReverseBitmap(&unallocated), YX_ERR_BITMAP);
}

// ---- progress and regions ---------------------------------------------------

TEST(FlipProgress, StepsStopsAndSingleRow) {
    {
        // Each case has its own block, so its log and the installed callback end before the next
        // case begins. With one row there is nothing to exchange, and the report at 0 is the only
        // one.
        Small one(5, 1);
        geom::ProgressLog log;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_FlipBitmap(&one.b), YX_OK);
        EXPECT_EQ(log.seen, std::vector<int>{0});
    }
    {
        // Four exchanges: 0, 25, 50, 75, 100.
        Small eight(3, 8);
        // A flip counts exchanges of two rows, so eight rows make four steps of 25.
        geom::ProgressLog log;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_FlipBitmap(&eight.b), YX_OK);
        EXPECT_EQ(log.seen, (std::vector<int>{0, 25, 50, 75, 100}));
    }
    {
        // Three rows reversed: 0, 33, 66, 100 (remainder carried).
        Small three(3, 3);
        // A reverse counts single rows. 100 / 3 leaves a remainder of 1 each time, and the third
        // step collects it: 33, 66, then 100 instead of 99.
        geom::ProgressLog log;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_ReverseBitmap(&three.b), YX_OK);
        EXPECT_EQ(log.seen, (std::vector<int>{0, 33, 66, 100}));
    }
    {
        // A refusal at the first report: nothing changes, its value returns.
        Small s(4, 6);
        const auto before = geom::StoredBytes(&s.b);
        geom::ProgressLog log;
        log.stopAt = 0;
        log.answer = 0;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_FlipBitmap(&s.b), 0);
        EXPECT_EQ(geom::StoredBytes(&s.b), before);
    }
    {
        // Stopped at 50 %: the value comes back, rows done so far stay done.
        Small s(4, 8);
        // The pairs are 0 and 7, 1 and 6, 2 and 5, 3 and 4, taken from the outside in. The report
        // of 50 follows the second exchange, so rows 0 and 7 have changed places and row 3 in the
        // innermost pair has not moved.
        const auto r0 = s.Row(0), r7 = s.Row(7), r3 = s.Row(3);
        geom::ProgressLog log;
        log.stopAt = 50;
        log.answer = -77;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_FlipBitmap(&s.b), -77);
        EXPECT_EQ(s.Row(0), r7);
        EXPECT_EQ(s.Row(7), r0);
        EXPECT_EQ(s.Row(3), r3); // the third exchange was never made
    }
}

TEST(FlipRegions, RegionFollowsThePixels) {
    geom::rgn::Registered table;
    Small s(10, 6);
    // The region spans columns 1 to 4 and rows 0 to 2, with the right and bottom edges excluded.
    // In a height of 6 the flip gives top 6 - 2 = 4 and bottom 6 - 0 = 6; in a width of 10 the
    // reverse gives left 10 - 4 = 6 and right 10 - 1 = 9.
    s.b.pRgn = geom::rgn::Make(RECT{1, 0, 4, 2});
    EXPECT_EQ(Y_FlipBitmap(&s.b), YX_OK);
    EXPECT_EQ(s.b.pRgn->rcBounds.top, 4);
    EXPECT_EQ(s.b.pRgn->rcBounds.bottom, 6);
    EXPECT_EQ(Y_ReverseBitmap(&s.b), YX_OK);
    EXPECT_EQ(s.b.pRgn->rcBounds.left, 6);
    EXPECT_EQ(s.b.pRgn->rcBounds.right, 9);

    // Stopped by the callback: the region has not moved.
    geom::ProgressLog log;
    log.stopAt = 0;
    log.answer = 0;
    geom::ProgressLog::Installed on(log);
    // The region must move only once the pixels have; otherwise a stopped flip would leave it over
    // the wrong rows. A completed flip would have put its top back at 0.
    EXPECT_EQ(Y_FlipBitmap(&s.b), 0);
    EXPECT_EQ(s.b.pRgn->rcBounds.top, 4);
}

} // namespace
