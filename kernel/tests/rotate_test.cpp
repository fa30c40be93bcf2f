// Turns: quarter and half turns against pamflip, buffer turns, compressed
// pages, the sine table, and turns by any angle against ImageMagick.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <vector>

namespace {

using geom::Image;

// ---- quarter and half turns against pamflip ---------------------------------

struct TurnCase {
    // Stored depth in bits per pixel. ALLOC_COMPRESSED is paired only with depth 1 in this file,
    // so a new compressed case has to keep bits at 1.
    int bits;
    // View perspective code given to the bitmap before the turn. It must come out unchanged,
    // because these turns move pixels and do not relabel the orientation.
    int vp;
    int kind;
};

// Carries no state of its own. Each case builds its bitmaps inside the test body, so a case can
// run alone or in any order.
class TurnOracle : public ::testing::TestWithParam<TurnCase> {};

// Takes the picture that pamflip writes as the truth and asks four kernel calls for the same one.
// Both sides are compared as decoded images, so row order, padding and storage form drop out of
// the comparison and are checked separately through the flags and the perspective code.
TEST_P(TurnOracle, MatchesPamflip) {
    const TurnCase c = GetParam();
    geom::Scratch dir;
    // 530 rows turn into a destination wider than one band of rows.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{530, 9}, std::pair{7, 300}}) {
        // The same file name is reused for each size, so src.pnm and want.pnm hold only the latest
        // picture and must be read before the next pass overwrites them.
        const std::string src = dir.File("src.pnm");
        ASSERT_TRUE(geom::MakeNoise(dir, src, c.bits, w, h, w * 3 + h));
        const Image im = geom::ReadNetpbm(src);
        // Pairs a pamflip option with the kernel entry that should match it. The number in kind
        // picks the branch of the switch below and is not a storage kind like TurnCase::kind.
        struct Op {
            const char *flag;
            int kind; // 0 quarter cw, 1 quarter ccw, 2 any-angle 18000, 3 any-angle -9000
        };
        // pamflip counts its angles counter-clockwise while the kernel counts clockwise. So -r270
        // goes with a clockwise quarter turn, and -r90 goes both with the counter-clockwise
        // quarter turn and with -9000, an angle in hundredths of a degree.
        for (const Op op : {Op{"-r270", 0}, Op{"-r90", 1}, Op{"-r180", 2}, Op{"-r90", 3}}) {
            ASSERT_TRUE(geom::Run(std::string("pamflip ") + op.flag + " " + src + " > " + dir.File("want.pnm")));
            const Image want = geom::ReadNetpbm(dir.File("want.pnm"));
            // A turn works in place and changes width, height and resolution, so each operation
            // starts again from a freshly loaded bitmap instead of the result of the previous one.
            struct_YORL_Bitmap b{};
            ASSERT_EQ(geom::ToBitmap(im, c.bits, c.vp, &b, c.kind), YX_OK);
            // The two resolutions differ on purpose: with equal values a quarter turn that forgot
            // to exchange them would pass unnoticed.
            b.nXResolution = 300;
            b.nYResolution = 200;
            int rc = 0;
            switch (op.kind) {
            case 0: rc = Y_RotateBitmap90(&b, 1, 0, 100); break;
            case 1: rc = Y_RotateBitmap90(&b, 0, 0, 100); break;
            // A half turn keeps width and height, so it needs no ROTATE_RESIZE. The -9000 case
            // below does, because without the flag the result stays in the old frame and is
            // clipped.
            case 2: rc = Y_RotateBitmap(&b, 18000, 0, 0); break;
            case 3: rc = Y_RotateBitmap(&b, -9000, ROTATE_RESIZE, 0); break;
            }
            ASSERT_EQ(rc, YX_OK);
            EXPECT_EQ(geom::FromBitmap(&b, im.maxval), want)
                << op.flag << "/" << op.kind << " bits " << c.bits << " vp " << c.vp << " " << w << "x" << h;
            EXPECT_EQ(b.nViewPerspective, c.vp);
            // Compares two booleans, so it fails both when a compressed page comes back expanded
            // and when a plain one comes back compressed.
            EXPECT_EQ((b.uFlags & BITMAP_COMPRESSED) != 0, c.kind == ALLOC_COMPRESSED);
            // Quarter turns exchange the axes, so 300 by 200 becomes 200 by 300. A half turn maps
            // each axis onto itself and is left out of this check.
            if (op.kind != 2) {
                EXPECT_EQ(b.nXResolution, 200);
                EXPECT_EQ(b.nYResolution, 300);
            }
            Y_FreeBitmap(&b);
        }
    }
}

// Compression appears only at 1 bit, under both row orders. The deeper cases mix the two
// perspectives and include one tiled bitmap, so the turn also has to work where rows do not come
// from a single mapped block.
INSTANTIATE_TEST_SUITE_P(Depths, TurnOracle,
                         ::testing::Values(TurnCase{1, TOP_LEFT, ALLOC_MAPPED}, TurnCase{1, BOTTOM_LEFT, ALLOC_MAPPED},
                                           TurnCase{1, TOP_LEFT, ALLOC_COMPRESSED},
                                           TurnCase{1, BOTTOM_LEFT, ALLOC_COMPRESSED},
                                           TurnCase{4, TOP_LEFT, ALLOC_MAPPED}, TurnCase{4, BOTTOM_LEFT, ALLOC_MAPPED},
                                           TurnCase{8, TOP_LEFT, ALLOC_MAPPED}, TurnCase{8, BOTTOM_LEFT, ALLOC_MAPPED},
                                           TurnCase{16, BOTTOM_LEFT, ALLOC_MAPPED},
                                           TurnCase{24, TOP_LEFT, ALLOC_MAPPED},
                                           TurnCase{24, BOTTOM_LEFT, ALLOC_TILESONLY},
                                           TurnCase{32, BOTTOM_LEFT, ALLOC_MAPPED},
                                           TurnCase{48, TOP_LEFT, ALLOC_MAPPED}));

// Stored bytes of a bitmap of any depth filled with a pattern.
void FillPattern(struct_YORL_Bitmap *b, int seed) {
    std::vector<uint8_t> row(b->nBytesPerLine);
    // The state of this xorshift generator must not be zero, since shifting and xoring zero gives
    // zero for ever. The small seeds used in this file keep the sum away from that value, and
    // equal seeds give equal pictures.
    uint32_t x = 2463534242u + seed;
    for (int y = 0; y < b->nHeight; ++y) {
        // The whole stored row is filled first, padding included, and the padding is cleared
        // afterwards. One generator runs on through the rows, so neighbouring rows differ.
        for (auto &v : row) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            v = uint8_t(x);
        }
        // Keep the padding bits zero, as a turn leaves them.
        const uint64_t used = uint64_t(b->nWidth) * b->nBitsPerPixel;
        // Walks the bits after the last pixel, most significant bit first. For 29 pixels of 1 bit,
        // bits 29 to 31 are cleared and byte 3 keeps only its upper five bits. Left set, they
        // would make the byte comparisons after a round trip fail, because a turn writes zeros
        // there.
        for (uint64_t bit = used; bit < uint64_t(b->nBytesPerLine) * 8; ++bit)
            row[bit / 8] &= uint8_t(~(0x80 >> bit % 8));
        if (b->nBitsPerPixel == 12 && (b->nWidth & 1)) // 12 bits are a little-endian stream
            row[size_t(b->nWidth) * 3 / 2] &= 0x0F;
        Y_PutBitmapRow(b, row.data(), y, b->nBytesPerLine);
    }
}

// Needs no outside tool: four quarter turns, or one each way, are the identity, so the stored
// bytes themselves can be compared. This reaches depths and perspectives that the pamflip cases do
// not cover.
TEST(QuarterTurn, FourTurnsGiveTheOriginal) {
    for (int bits : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64})
        for (int vp : {TOP_LEFT, BOTTOM_LEFT, RIGHT_TOP, LEFT_TOP})
            for (int kind : {ALLOC_MAPPED, ALLOC_COMPRESSED}) {
                // Compressed storage is tried at 1 bit only, so the other thirteen depths run with
                // mapped storage alone.
                if (kind == ALLOC_COMPRESSED && bits != 1)
                    continue;
                struct_YORL_Bitmap b{};
                // 29 and 13 are both odd and not multiples of 8, so at packed depths the rows end
                // inside a byte before and after a turn. The unequal sides also make a missing
                // exchange of width and height visible.
                ASSERT_EQ(Y_InitBitmap(&b, 29, 13, bits), YX_OK);
                ASSERT_EQ(Y_AllocateBitmap(&b, kind), YX_OK);
                b.nViewPerspective = vp;
                FillPattern(&b, bits * 10 + vp);
                const auto before = geom::StoredBytes(&b);
                // The size goes 29x13, 13x29, 29x13, 13x29 and back to 29x13. The flag matters:
                // without ROTATE_RESIZE the first turn would clip the picture and the lost columns
                // could not come back.
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(Y_RotateBitmap(&b, 9000, ROTATE_RESIZE, 0), YX_OK);
                EXPECT_EQ(b.nWidth, 29);
                EXPECT_EQ(geom::StoredBytes(&b), before) << "bits " << bits << " vp " << vp << " kind " << kind;
                // A clockwise quarter turn and a counter-clockwise one restore it too.
                ASSERT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), YX_OK);
                // Checked between the two turns, since comparing only the end state would also
                // accept two calls that did nothing.
                EXPECT_EQ(b.nWidth, 13);
                ASSERT_EQ(Y_RotateBitmap90(&b, 0, 0, 100), YX_OK);
                EXPECT_EQ(geom::StoredBytes(&b), before) << "bits " << bits << " vp " << vp;
                Y_FreeBitmap(&b);
            }
}

// One picture is stored under two perspectives and both copies get the same clockwise request.
// Their stored bytes need not agree, so the check goes through FromBitmap, which gives the picture
// as it is seen.
TEST(QuarterTurn, BothFamiliesShowTheSameTurn) {
    geom::Scratch dir;
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("a.pgm"), 8, 11, 6, 9));
    const Image im = geom::ReadNetpbm(dir.File("a.pgm"));
    struct_YORL_Bitmap top{}, bottom{};
    ASSERT_EQ(geom::ToBitmap(im, 8, TOP_LEFT, &top), YX_OK);
    ASSERT_EQ(geom::ToBitmap(im, 8, BOTTOM_LEFT, &bottom), YX_OK);
    ASSERT_EQ(Y_RotateBitmap90(&top, 1, 0, 100), YX_OK);
    ASSERT_EQ(Y_RotateBitmap90(&bottom, 1, 0, 100), YX_OK);
    EXPECT_EQ(geom::FromBitmap(&top, 255), geom::FromBitmap(&bottom, 255));
    Y_FreeBitmap(&top);
    Y_FreeBitmap(&bottom);
}

TEST(QuarterTurn, PaddingBitsOfOddSizesStayZero) {
    // 1 bit, height 13: the 3 bits after the last pixel of every new row are 0;
    // 4 bits, height 5: the low half of each new row's last byte is 0.
    for (auto [bits, h] : {std::pair{1, 13}, std::pair{4, 5}}) {
        struct_YORL_Bitmap b{};
        Y_InitBitmap(&b, 9, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        // The ones cover the padding of the source rows as well. A turn that took bits from beyond
        // column 8 of the 9 pixel wide source would carry them into the result.
        std::vector<uint8_t> ones(b.nBytesPerLine, 0xFF);
        for (int y = 0; y < h; ++y)
            Y_PutBitmapRow(&b, ones.data(), y, b.nBytesPerLine);
        ASSERT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), YX_OK);
        // Sized after the turn, because nBytesPerLine now belongs to rows of h pixels. A buffer
        // made from the old value could be of the wrong length for the reads below.
        std::vector<uint8_t> row(b.nBytesPerLine);
        for (int y = 0; y < b.nHeight; ++y) {
            Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
            if (bits == 1) {
                EXPECT_EQ(row[0], 0xFF);
                // A new row holds 13 pixels: eight fill byte 0 and five remain for the top of byte
                // 1, giving 11111000. At 4 bits, five pixels take 20 bits, so byte 2 keeps only
                // its high half.
                EXPECT_EQ(row[1], 0xF8);
            } else {
                EXPECT_EQ(row[2], 0xF0);
            }
        }
        Y_FreeBitmap(&b);
    }
}

// A turn either finishes or leaves the bitmap as it was. The three ways to fail here are no
// bitmap, a bitmap without storage, and a progress callback that asks for a stop.
TEST(QuarterTurn, FailuresLeaveTheBitmap) {
    EXPECT_EQ(Y_RotateBitmap90(nullptr, 1, 0, 100), YX_ERR_BITMAP);
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, 6, 4, 8);
    EXPECT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), YX_ERR_BITMAP);
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    FillPattern(&b, 1);
    const auto before = geom::StoredBytes(&b);
    // A stop at 0 comes before any row is reported done, a stop at 50 after half of the four rows.
    // The second one shows that rows already turned must not reach the bitmap before the whole
    // turn has succeeded.
    for (int stopAt : {0, 50}) {
        geom::ProgressLog log;
        log.stopAt = stopAt;
        log.answer = stopAt == 0 ? 0 : -50;
        geom::ProgressLog::Installed on(log);
        // The callback's answer is passed through unchanged as the return code, zero as well as
        // -50, so a caller can tell its own stop from a kernel error.
        EXPECT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), log.answer);
        EXPECT_EQ(b.nWidth, 6);
        EXPECT_EQ(geom::StoredBytes(&b), before);
        // The stopping value is the last one logged: after the refusal the turn makes no further
        // progress calls.
        EXPECT_EQ(log.seen.back(), stopAt);
    }
    {
        // Four rows: 0, 25, 50, 75, 100; a range 20..40 gives 20, 25, 30, 35, 40.
        geom::ProgressLog log;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_RotateBitmap90(&b, 1, 20, 40), YX_OK);
        EXPECT_EQ(log.seen, (std::vector<int>{20, 25, 30, 35, 40}));
    }
    Y_FreeBitmap(&b);
}

TEST(QuarterTurn, RegionFollowsThePixels) {
    geom::rgn::Registered table;
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, 10, 6, 8);
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    b.nViewPerspective = TOP_LEFT;
    // Right and bottom are exclusive, so the rectangle covers columns 1 to 3 and rows 0 to 1.
    // After the clockwise turn these are columns 4 to 5 and rows 1 to 3, which gives the bounds 4,
    // 1, 6, 4 checked below.
    b.pRgn = geom::rgn::Make(RECT{1, 0, 4, 2});
    ASSERT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), YX_OK);
    ASSERT_NE(b.pRgn, nullptr);
    // Clockwise: (x, y) -> (5 - y, x).
    EXPECT_EQ(b.pRgn->rcBounds.left, 4);
    EXPECT_EQ(b.pRgn->rcBounds.top, 1);
    EXPECT_EQ(b.pRgn->rcBounds.right, 6);
    EXPECT_EQ(b.pRgn->rcBounds.bottom, 4);
    // The bitmap is now 6 wide and 10 high, so a half turn sends (x, y) to (5 - x, 9 - y). Columns
    // 4 to 5 become 0 to 1 and rows 1 to 3 become 6 to 8, hence left 0 and top 6.
    ASSERT_EQ(Y_RotateBitmap(&b, 18000, 0, 0), YX_OK);
    EXPECT_EQ(b.pRgn->rcBounds.left, 0);
    EXPECT_EQ(b.pRgn->rcBounds.top, 6);
    // Any other angle: the region entry rebuilds it for the new size.
    ASSERT_EQ(Y_RotateBitmap(&b, 1000, ROTATE_RESIZE, 0), YX_OK);
    EXPECT_EQ(b.pRgn->rcBounds.right, b.nWidth);
    EXPECT_EQ(b.pRgn->rcBounds.bottom, b.nHeight);
    Y_FreeBitmap(&b);
}

// ---- compressed pages -------------------------------------------------------

TEST(QuarterTurn, LargeCompressedPageTurnsWithoutExpanding) {
    // 12000 x 12001 1-bit: 18,001,500 bytes uncompressed, above the limit.
    const int W = 12000, H = 12001;
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, W, H, 1), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_COMPRESSED), YX_OK);
    b.nViewPerspective = TOP_LEFT;
    // A few marks: a solid block, a long vertical line, one pixel.
    std::vector<uint8_t> row(b.nBytesPerLine, 0);
    // Sets one pixel in a row with the leftmost pixel in the top bit: x = 7 sets 0x01 in byte 0.
    // It only adds bits, so the row must be cleared before each new use.
    auto set = [&](int x) { row[x / 8] |= uint8_t(0x80 >> (x % 8)); };
    for (int y = 0; y < H; ++y) {
        std::fill(row.begin(), row.end(), 0);
        set(11999);
        // The marks give the turned page four kinds of row: empty, one lone pixel, a 40 pixel
        // block, and completely black from column 11999. Each stresses the run coding differently.
        if (y >= 100 && y < 140)
            for (int x = 50; x < 90; ++x)
                set(x);
        if (y == 5000)
            set(7);
        Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
    }
    ASSERT_EQ(Y_RotateBitmap90(&b, 1, 0, 100), YX_OK);
    EXPECT_EQ(b.nWidth, H);
    EXPECT_EQ(b.nHeight, W);
    EXPECT_TRUE(b.uFlags & BITMAP_COMPRESSED);
    // Clockwise: source (x, y) lands at (H-1-y, x).
    {
        std::vector<uint8_t> r7(b.nBytesPerLine);
        Y_GetBitmapRow(&b, r7.data(), 7, b.nBytesPerLine);
        // The pixel at (7, 5000) goes to column 12001 - 1 - 5000 = 7000 of row 7, which is the top
        // bit of byte 875. The next column is checked to be clear, so a run that is too long is
        // noticed as well.
        const int col = H - 1 - 5000;
        EXPECT_EQ((r7[col / 8] >> (7 - col % 8)) & 1, 1);
        EXPECT_EQ((r7[(col + 1) / 8] >> (7 - (col + 1) % 8)) & 1, 0);
    }
    // Room for the leading 32-bit count and for one 16-bit length per pixel, plus a few spare. A
    // row cannot have more runs than pixels, apart from the zero-length ones that such spare room
    // allows for.
    std::vector<uint8_t> runs(4 + 2 * (size_t(H) + 8));
    for (int r : {0, 7, 60, 11999}) {
        ASSERT_GE(Y_GetBitmapRowCompressed(&b, nullptr, runs.data(), r, 1), 0);
        int32_t n;
        // Count and lengths are copied out with memcpy because they lie in a byte buffer, where
        // reading them through a cast pointer would break the aliasing rules.
        std::memcpy(&n, runs.data(), 4);
        uint32_t total = 0;
        for (int k = 0; k < n; ++k) {
            uint16_t len;
            std::memcpy(&len, runs.data() + 4 + 2 * k, 2);
            EXPECT_LE(len, 32767);
            // Run lengths of a row have to add up to its width, here 12001. The empty and the full
            // row are the likeliest to go wrong, as one colour fills them from end to end.
            total += len;
        }
        EXPECT_EQ(total, uint32_t(H)) << "row " << r;
    }
    // Row 11999 (the source's last column) is all 1-bits but for nothing.
    std::vector<uint8_t> plain(b.nBytesPerLine);
    Y_GetBitmapRow(&b, plain.data(), 11999, b.nBytesPerLine);
    EXPECT_EQ(plain[0], 0xFF);
    // H / 8 - 1 is byte 1499, the last one filled completely. Pixel 12000 lies alone in byte 1500,
    // so that byte is not expected to be 0xFF.
    EXPECT_EQ(plain[H / 8 - 1], 0xFF);
    // And back: every stored row as before.
    ASSERT_EQ(Y_RotateBitmap90(&b, 0, 0, 100), YX_OK);
    EXPECT_EQ(b.nWidth, W);
    std::vector<uint8_t> got(b.nBytesPerLine);
    // The rows sit on both sides of each change in the drawing: 99 and 100 at the top of the
    // block, 139 at its last row, 5000 with the single pixel, and the first and last rows of the
    // page.
    for (int y : {0, 99, 100, 120, 139, 5000, 11995, 12000}) {
        std::fill(row.begin(), row.end(), 0);
        set(11999);
        if (y >= 100 && y < 140)
            for (int x = 50; x < 90; ++x)
                set(x);
        if (y == 5000)
            set(7);
        Y_GetBitmapRow(&b, got.data(), y, b.nBytesPerLine);
        EXPECT_EQ(got, row) << "row " << y;
    }
    Y_FreeBitmap(&b);
}

// ---- buffers ----------------------------------------------------------------

uint32_t PixelOf(const std::vector<uint8_t> &buf, size_t stride, int x, int y, int bits) {
    const uint8_t *row = buf.data() + stride * y;
    if (bits == 12) {
        // Two 12-bit pixels share three bytes. Pixel 3 starts at byte 4, in its upper half, so the
        // 16 bits read there are shifted down by 4; an even pixel starts on a whole byte and takes
        // the low 12 bits.
        const uint8_t *p = row + size_t(x) * 3 / 2;
        const uint32_t w = p[0] | (p[1] << 8);
        return x & 1 ? w >> 4 : w & 0xFFF;
    }
    if (bits >= 8) {
        uint32_t v = 0;
        // The result has room for four bytes, so at 48 and 64 bits it is a value for comparing
        // pixels and not the full pixel. At 64 bits the last byte is folded into it as well.
        for (int k = 0; k < std::min(bits / 8, 4); ++k)
            v |= uint32_t(row[size_t(x) * bits / 8 + k]) << (8 * k);
        return v ^ (bits == 64 ? row[size_t(x) * 8 + 7] : 0);
    }
    uint32_t v = 0;
    for (int k = 0; k < bits; ++k) {
        const size_t bit = size_t(x) * bits + k;
        // Collects the bits most significant first and may cross a byte: pixel 2 at 3 bits uses
        // bits 6, 7 and 8.
        v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
}

TEST(BufferTurns, EveryDepthPixelByPixel) {
    for (int bits : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64})
        for (auto [w, h] : {std::pair{13, 7}, std::pair{1, 9}, std::pair{16, 16}}) {
            // Strides are rounded up to 4 bytes, and the target's is taken from h because a turned
            // row holds h pixels. At 3 bits, 13 pixels need 39 bits and get 8 bytes; 7 pixels need
            // 21 bits and get 4.
            const size_t ss = ((size_t(w) * bits + 31) / 32) * 4, ds = ((size_t(h) * bits + 31) / 32) * 4;
            std::vector<uint8_t> src(ss * h);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i * 131 + bits);
            for (int cw : {1, 0}) {
                std::vector<uint8_t> dst(ds * w, 0);
                ASSERT_EQ(Y_RotateBuffer90(src.data(), dst.data(), cw, w, h, bits), YX_OK);
                // j runs over source columns and i over source rows, so each source pixel is
                // compared once. For 13x7 clockwise, target (0, 0) must hold source (0, 6), the
                // lower left corner.
                for (int j = 0; j < w; ++j)
                    for (int i = 0; i < h; ++i) {
                        // clockwise (row 0 on top): dst(i, j) = src(j, h-1-i); else dst(i, w-1-j) = src(j, i)
                        const uint32_t got = cw ? PixelOf(dst, ds, i, j, bits) : PixelOf(dst, ds, i, w - 1 - j, bits);
                        const uint32_t want = cw ? PixelOf(src, ss, j, h - 1 - i, bits) : PixelOf(src, ss, j, i, bits);
                        ASSERT_EQ(got, want) << "bits " << bits << " cw " << cw << " " << w << "x" << h;
                    }
            }
            std::vector<uint8_t> half(src.size()), back(src.size());
            ASSERT_EQ(Y_RotateBuffer180(src.data(), half.data(), w, h, bits), YX_OK);
            EXPECT_EQ(PixelOf(half, ss, 0, 0, bits), PixelOf(src, ss, w - 1, h - 1, bits));
            ASSERT_EQ(Y_RotateBuffer180(half.data(), back.data(), w, h, bits), YX_OK);
            // Compared pixel by pixel and not as whole buffers: the pattern also fills the padding
            // of the source, and a turn need not carry that along.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(PixelOf(back, ss, x, y, bits), PixelOf(src, ss, x, y, bits)) << "bits " << bits;
        }
}

TEST(BufferTurns, ClockwiseMatchesPamflip) {
    geom::Scratch dir;
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("a.pgm"), 8, 21, 10, 4));
    ASSERT_TRUE(geom::Run("pamflip -cw " + dir.File("a.pgm") + " > " + dir.File("b.pgm")));
    const Image im = geom::ReadNetpbm(dir.File("a.pgm")), want = geom::ReadNetpbm(dir.File("b.pgm"));
    // Strides are written out by hand: 21 bytes round up to 24 and 10 round up to 12. They must
    // follow the picture size if that is ever changed.
    std::vector<uint8_t> src(24 * 10), dst(12 * 21);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 21; ++x)
            src[y * 24 + x] = uint8_t(im.at(x, y));
    ASSERT_EQ(Y_RotateBuffer90(src.data(), dst.data(), 1, 21, 10, 8), YX_OK);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(dst[y * 12 + x], want.at(x, y));
}

// ---- view perspective turns ---------------------------------------------------

TEST(RotateViewPerspective, CodesTurnInTheirFamilies) {
    struct_YORL_Bitmap b{};
    // No storage is allocated, since this call changes only the perspective code. That also sets
    // it apart from the turns above, which refuse such a bitmap.
    Y_InitBitmap(&b, 4, 2, 8);
    struct Case {
        int from, degrees, to, rc;
    };
    // The codes form two separate rings, and 90 degrees moves one step along a ring. -450 reduces
    // to 270, so BOTTOM_LEFT takes three steps through LEFT_TOP and TOP_RIGHT to RIGHT_BOTTOM. An
    // angle that is no multiple of 90, or an unknown code, is refused.
    const Case cases[] = {
        {TOP_LEFT, 90, RIGHT_TOP, 1},      {TOP_LEFT, 180, BOTTOM_RIGHT, 1}, {TOP_LEFT, 270, LEFT_BOTTOM, 1},
        {TOP_LEFT, -90, LEFT_BOTTOM, 1},   {BOTTOM_LEFT, 90, LEFT_TOP, 1},   {LEFT_TOP, 90, TOP_RIGHT, 1},
        {TOP_RIGHT, 90, RIGHT_BOTTOM, 1},  {RIGHT_BOTTOM, 90, BOTTOM_LEFT, 1}, {BOTTOM_LEFT, 360, BOTTOM_LEFT, 1},
        {BOTTOM_LEFT, -450, RIGHT_BOTTOM, 1},
        {TOP_LEFT, 45, TOP_LEFT, YX_ERR_PARAMETER}, {6, 90, 6, YX_ERR_PARAMETER},
    };
    for (const Case &c : cases) {
        b.nViewPerspective = c.from;
        EXPECT_EQ(Y_RotateBitmapViewPerspective(&b, c.degrees), c.rc) << c.from << " " << c.degrees;
        // Also holds for the refused cases, where to equals from: an error must leave the code
        // untouched.
        EXPECT_EQ(b.nViewPerspective, c.to) << c.from << " " << c.degrees;
    }
    EXPECT_EQ(Y_RotateBitmapViewPerspective(nullptr, 90), YX_ERR_BITMAP);
}

// ---- sine table -------------------------------------------------------------

TEST(SineTable, ValuesAndSymmetry) {
    EXPECT_EQ(Y_SinValue(0), 0);
    EXPECT_EQ(Y_SinValue(3000), 8192);
    EXPECT_EQ(Y_SinValue(4500), 11585);
    EXPECT_EQ(Y_SinValue(9000), 16384);
    EXPECT_EQ(Y_SinValue(27000), -16384);
    EXPECT_EQ(Y_CosValue(18000), -16384);
    EXPECT_EQ(Y_CosValue(36000), 16384);
    EXPECT_EQ(Y_CosValue(0), 16384);
    // A step of 7 shares no factor with 100, so the loop meets each fraction of a degree that the
    // table distinguishes instead of landing on the same few again and again.
    for (int a = 0; a <= 36000; a += 7) {
        const double r = a / 100.0 * M_PI / 180.0;
        // Values are scaled by 16384 and rounded to the nearest integer, so they may be off by one
        // half at most; the extra 0.0001 absorbs floating point error in the reference.
        EXPECT_NEAR(Y_SinValue(a), 16384 * std::sin(r), 0.5001) << a;
        EXPECT_NEAR(Y_CosValue(a), 16384 * std::cos(r), 0.5001) << a;
    }
    // Out of range angles are reduced, never read past the table.
    EXPECT_EQ(Y_SinValue(39000), Y_SinValue(3000));
    EXPECT_EQ(Y_SinValue(-6000), Y_SinValue(30000));
}

// ---- turns by any angle -------------------------------------------------------

struct_YORL_Bitmap MakeGray(int w, int h, int vp = TOP_LEFT) {
    // The returned struct refers to storage that the caller then owns and must release with
    // Y_FreeBitmap. The pattern is seeded with w * h, so two calls with the same size give
    // identical pixels.
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, w, h, 8);
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    b.hPalette = Y_CreateGrayPalette(8);
    b.nViewPerspective = vp;
    FillPattern(&b, w * h);
    return b;
}

TEST(AnyAngle, SizesAndShortcuts) {
    struct Case {
        int w, h, angle;
        uint32_t flags;
        int vp, outW, outH;
    };
    // A 100x100 square at 45 degrees needs about 100 * (cos 45 + sin 45) = 141.4 pixels. The
    // expected sizes pin the rounding to 141 by 140, exchanged when the sign changes. The 1x1
    // cases make sure that a size never shrinks to zero.
    const Case cases[] = {
        {100, 50, 9000, ROTATE_RESIZE, TOP_LEFT, 50, 100},   {100, 50, 9000, 0, TOP_LEFT, 100, 50},
        {100, 50, 18000, 0, TOP_LEFT, 100, 50},               {100, 50, 18000, ROTATE_RESIZE, BOTTOM_LEFT, 100, 50},
        {100, 100, 4500, ROTATE_RESIZE, TOP_LEFT, 141, 140}, {100, 100, -4500, ROTATE_RESIZE, TOP_LEFT, 140, 141},
        {1, 1, 1234, ROTATE_RESIZE, TOP_LEFT, 1, 1},          {1, 1, 4500, ROTATE_RESIZE, BOTTOM_LEFT, 1, 1},
        {60, 40, 750, 0, BOTTOM_LEFT, 60, 40},
    };
    for (const Case &c : cases) {
        struct_YORL_Bitmap b = MakeGray(c.w, c.h, c.vp);
        EXPECT_EQ(Y_RotateBitmap(&b, c.angle, c.flags, 0), YX_OK);
        EXPECT_EQ(b.nWidth, c.outW) << c.w << "x" << c.h << " " << c.angle;
        EXPECT_EQ(b.nHeight, c.outH) << c.w << "x" << c.h << " " << c.angle;
        Y_FreeBitmap(&b);
    }
    // 9000 with the flag is the lossless quarter turn; without it the turned
    // image is clipped and the corners take the fill colour.
    struct_YORL_Bitmap a = MakeGray(100, 50), q = MakeGray(100, 50);
    ASSERT_EQ(Y_RotateBitmap(&a, 9000, ROTATE_RESIZE, 0), YX_OK);
    ASSERT_EQ(Y_RotateBitmap90(&q, 1, 0, 100), YX_OK);
    EXPECT_EQ(geom::StoredBytes(&a), geom::StoredBytes(&q));
    Y_FreeBitmap(&a);
    Y_FreeBitmap(&q);
    struct_YORL_Bitmap clipped = MakeGray(100, 50);
    ASSERT_EQ(Y_RotateBitmap(&clipped, 9000, 0, 0x010000FD), YX_OK);
    EXPECT_EQ(Y_GetPixelColor(&clipped, 0, 0), Y_GetPixelColor(&clipped, 49, 10));
    std::vector<uint8_t> row(clipped.nBytesPerLine);
    Y_GetBitmapRow(&clipped, row.data(), 0, clipped.nBytesPerLine);
    // The turned picture is 50 pixels wide in a frame of 100, so columns 0 and 99 lie outside it.
    // The fill value has 0x01 in its top byte, the Windows form for a palette index, and therefore
    // arrives as the plain index 0xFD.
    EXPECT_EQ(row[0], 0xFD);
    EXPECT_EQ(row[99], 0xFD);
    Y_FreeBitmap(&clipped);
}

TEST(AnyAngle, FullCircleLeavesTheBitmapAndReportsTheRange) {
    for (int angle : {36000, -36000, 0}) {
        struct_YORL_Bitmap b = MakeGray(7, 5);
        const auto before = geom::StoredBytes(&b);
        geom::ProgressLog log;
        geom::ProgressLog::Installed on(log);
        EXPECT_EQ(Y_IntRotateBitmap(&b, angle, ROTATE_RESIZE, 0, 10, 60), YX_OK);
        // With nothing to turn, the callback still gets the start and the end of its range, so a
        // caller's progress display runs to completion.
        EXPECT_EQ(log.seen, (std::vector<int>{10, 60}));
        EXPECT_EQ(geom::StoredBytes(&b), before);
        Y_FreeBitmap(&b);
    }
    EXPECT_EQ(Y_RotateBitmap(nullptr, 100, 0, 0), YX_ERR_BITMAP);
}

TEST(AnyAngle, StopAtHalfwayLeavesTheBitmap) {
    struct_YORL_Bitmap b = MakeGray(40, 30);
    const auto before = geom::StoredBytes(&b);
    geom::ProgressLog log;
    log.stopAt = 50;
    log.answer = -321;
    geom::ProgressLog::Installed on(log);
    EXPECT_EQ(Y_RotateBitmap(&b, 1000, ROTATE_RESIZE, 0), -321);
    EXPECT_EQ(b.nWidth, 40);
    EXPECT_EQ(geom::StoredBytes(&b), before);
    EXPECT_EQ(log.seen.back(), 50);
    Y_FreeBitmap(&b);
}

TEST(AnyAngle, ResolutionOfAHalfQuarterTurn) {
    struct_YORL_Bitmap b = MakeGray(64, 64);
    b.nXResolution = 300;
    b.nYResolution = 150;
    ASSERT_EQ(Y_RotateBitmap(&b, 4500, ROTATE_RESIZE, 0), YX_OK);
    // At 45 degrees both axes take an equal share of the old ones. 200 is the harmonic mean, 2 *
    // 300 * 150 / 450; the arithmetic mean would be 225.
    EXPECT_EQ(b.nXResolution, 200);
    EXPECT_EQ(b.nYResolution, 200);
    Y_FreeBitmap(&b);
}

// Compares the rectangle from (x0, y0) up to but not including (x1, y1) of a with the same area of
// b shifted by (bx, by). The caller has to make sure that the shifted area lies inside b and that
// both have the same channels.
double Psnr(const Image &a, const Image &b, int x0, int y0, int x1, int y1, int bx, int by) {
    double se = 0;
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < a.channels; ++c) {
                const double d = double(a.at(x, y, c)) - double(b.at(x + bx, y + by, c));
                se += d * d;
                ++n;
            }
    // Identical areas have zero error, which would divide by zero, so they get a fixed high score
    // instead.
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

TEST(AnyAngle, PhotoAgainstImageMagick) {
    geom::Scratch dir;
    const std::string src = dir.File("photo.ppm");
    // The fixed seed makes the picture repeatable, and the slight blur removes hard edges, where a
    // sampling point half a pixel away would cost far more than it says about the turn.
    ASSERT_TRUE(geom::Run("/usr/bin/convert -size 320x240 -seed 7 plasma:fractal -blur 0x1.5 -depth 8 " + src));
    const Image im = geom::ReadNetpbm(src);
    for (int angle : {750, -2000, 4500}) {
        const std::string out = dir.File("im.ppm");
        ASSERT_TRUE(geom::Run("/usr/bin/convert " + src + " -filter point -background black -rotate " +
                              std::to_string(angle / 100.0) + " +repage -depth 8 " + out));
        const Image want = geom::ReadNetpbm(out);
        struct_YORL_Bitmap b{};
        ASSERT_EQ(geom::ToBitmap(im, 24, BOTTOM_LEFT, &b), YX_OK);
        ASSERT_EQ(Y_RotateBitmap(&b, angle, ROTATE_RESIZE, 0), YX_OK);
        const Image got = geom::FromBitmap(&b, 255);
        // ImageMagick's canvas is sized by its own rounding, a few pixels apart.
        EXPECT_LE(std::abs(got.width - want.width), 4) << angle;
        EXPECT_LE(std::abs(got.height - want.height), 4) << angle;
        // Centres aligned; compared over the middle, away from the corners.
        const int bx = (want.width - got.width) / 2, by = (want.height - got.height) / 2;
        // Uses the middle half in both directions. The corners hold background, and the two
        // programs may place its border differently.
        const double psnr = Psnr(got, want, got.width / 4, got.height / 4, got.width * 3 / 4, got.height * 3 / 4,
                                 bx, by);
        std::printf("PSNR of a %.2f degree turn against ImageMagick -filter point -rotate: %.2f dB\n",
                    angle / 100.0, psnr);
        // 25 dB allows a mean squared error of about 206, or some 14 levels out of 255. A turn the
        // wrong way or around another centre would be expected to fall below this.
        EXPECT_GT(psnr, 25.0) << angle;
        Y_FreeBitmap(&b);
    }
}

TEST(AnyAngle, InterpolationOnlyOnGrayRampsAndDeepPixels) {
    // A palette that is no rising gray ramp: indexes are never blended.
    for (int palette : {0, 1, 2}) {
        struct_YORL_Bitmap b{};
        Y_InitBitmap(&b, 40, 40, 8);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        b.nViewPerspective = TOP_LEFT;
        std::vector<RGBQUAD> pal(256);
        for (int i = 0; i < 256; ++i) {
            // Palette 0 has green at half strength and is no gray at all, palette 1 is gray but
            // falling, and palette 2 is the rising ramp. Only in the last does an index between
            // two others mean a shade between theirs.
            const uint8_t v = palette == 1 ? uint8_t(255 - i) : uint8_t(i);
            pal[i] = RGBQUAD{v, palette == 0 ? uint8_t(i / 2) : v, v, 0};
        }
        b.hPalette = Y_CreatePalette(pal.data(), 256);
        std::vector<uint8_t> row(b.nBytesPerLine);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x)
                row[x] = (x + y) % 2 ? 10 : 250;
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
        // The fill is index 10, already one of the two values in the checkerboard. Any third value
        // in the result can therefore only come from blending.
        ASSERT_EQ(Y_RotateBitmap(&b, 1100, ROTATE_BICUBIC, 0x01000000 | 10), YX_OK);
        bool blended = false;
        for (int y = 0; y < 40; ++y) {
            Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
            for (int x = 0; x < 40; ++x)
                blended |= row[x] != 10 && row[x] != 250;
        }
        EXPECT_EQ(blended, palette == 2) << "palette " << palette;
        Y_FreeBitmap(&b);
    }
}

TEST(AnyAngle, UniformStaysUniformAndAlphaBitKept) {
    // An empty pixel marks the 12-bit case, whose pixels do not fill whole bytes and are written
    // as pairs further down.
    struct Case {
        int bits, order;
        std::vector<uint8_t> pixel;
    };
    const Case cases[] = {
        {12, ORDER_GRAY, {}},
        {16, ORDER_GRAY, {0x34, 0x92}},
        {16, ORDER_BGR, {0x5A, 0xC3}}, // bit 15 set
        {24, ORDER_BGR, {1, 128, 255}},
        {32, ORDER_BGR, {9, 8, 7, 200}},
        {48, ORDER_RGB, {0x10, 0x20, 0x30, 0x40, 0xFF, 0xFF}},
        {64, ORDER_RGB, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case &c : cases)
        for (uint32_t flags : {uint32_t(0), uint32_t(ROTATE_RESAMPLE), uint32_t(ROTATE_BICUBIC)}) {
            struct_YORL_Bitmap b{};
            Y_InitBitmap(&b, 30, 20, c.bits);
            Y_AllocateBitmap(&b, ALLOC_MAPPED);
            b.nOrder = c.order;
            b.nViewPerspective = TOP_LEFT;
            std::vector<uint8_t> row(b.nBytesPerLine, 0);
            if (c.bits == 12) {
                for (int x = 0; x < 30; x += 2)
                    row[x / 2 * 3] = 0xAB, row[x / 2 * 3 + 1] = 0xBA, row[x / 2 * 3 + 2] = 0xAA; // 0xAAB pairs
            } else {
                for (int x = 0; x < 30; ++x)
                    std::memcpy(&row[size_t(x) * c.pixel.size()], c.pixel.data(), c.pixel.size());
            }
            for (int y = 0; y < 20; ++y)
                Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
            // Without ROTATE_RESIZE the bitmap keeps 30x20, so row still has the right length to
            // serve as the expected content. ROTATE_RESIZE must not be added to the flag list
            // without changing that.
            ASSERT_EQ(Y_RotateBitmap(&b, 1000, flags, 0), YX_OK);
            // The middle of the turned image still shows the uniform pixel.
            std::vector<uint8_t> got(b.nBytesPerLine);
            for (int y = 7; y < 13; ++y) {
                Y_GetBitmapRow(&b, got.data(), y, b.nBytesPerLine);
                // At 12 bits, bytes 15 to 26 are pixels 10 to 17; at the other depths the range is
                // pixels 10 to 19. Staying in the middle keeps clear of the fill colour, which
                // blending mixes into pixels along the edges.
                const size_t from = c.bits == 12 ? 15 : 10 * c.pixel.size();
                const size_t to = c.bits == 12 ? 27 : 20 * c.pixel.size();
                for (size_t i = from; i < to; ++i)
                    ASSERT_EQ(got[i], row[i]) << "bits " << c.bits << " flags " << flags << " y " << y;
            }
            Y_FreeBitmap(&b);
        }
}

TEST(AnyAngle, FillColourOfDeepPixels) {
    for (int bits : {48, 64}) {
        struct_YORL_Bitmap b{};
        Y_InitBitmap(&b, 20, 20, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        b.nOrder = ORDER_RGB;
        b.nViewPerspective = TOP_LEFT;
        // The fill has red in its lowest byte: red 0x10, green 0x20, blue 0x30. After 30 degrees
        // the enlarged frame has empty corners, so the first pixel of row 0 is pure fill.
        ASSERT_EQ(Y_RotateBitmap(&b, 3000, ROTATE_RESIZE | ROTATE_RESAMPLE, 0x00302010), YX_OK);
        std::vector<uint8_t> row(b.nBytesPerLine);
        Y_GetBitmapRow(&b, row.data(), 0, b.nBytesPerLine);
        // An 8-bit value is widened by 257, which repeats the byte: 0x10 becomes 0x1010 and 0xFF
        // becomes 0xFFFF, so full strength stays full strength.
        EXPECT_EQ(row[0] | row[1] << 8, 0x10 * 257);
        EXPECT_EQ(row[2] | row[3] << 8, 0x20 * 257);
        EXPECT_EQ(row[4] | row[5] << 8, 0x30 * 257);
        Y_FreeBitmap(&b);
    }
}

TEST(AnyAngle, CompressedPageComesBackCompressed) {
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, 50, 30, 1);
    Y_AllocateBitmap(&b, ALLOC_COMPRESSED);
    b.nViewPerspective = TOP_LEFT;
    FillPattern(&b, 3);
    ASSERT_EQ(Y_RotateBitmap(&b, 1500, ROTATE_RESIZE, 0), YX_OK);
    EXPECT_TRUE(b.uFlags & BITMAP_COMPRESSED);
    // At 15 degrees the frame needs about 50 * cos 15 + 30 * sin 15, or 56 columns, so a width
    // still at 50 would mean that the resize flag was lost on the compressed path.
    EXPECT_GT(b.nWidth, 50);
    Y_FreeBitmap(&b);
}

} // namespace
