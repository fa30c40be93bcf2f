// Shear: geometry against netpbm's pnmshear, every depth, compressed pages,
// failures that leave the bitmap as it was.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <vector>

namespace {

using geom::Image;

// 8-bit gray bitmap, column 0 white (255), the rest 100.
struct_YORL_Bitmap MarkedColumn(int w, int h, int vp) {
    // Each row gets the same content, so after a horizontal shear the column of the 255 pixel in a
    // row is exactly the shift applied to that row. The bitmap comes back by value and the caller
    // must release it with Y_FreeBitmap.
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, w, h, 8);
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    b.hPalette = Y_CreateGrayPalette(8);
    b.nViewPerspective = vp;
    // The buffer spans the whole stored line, so padding bytes past w stay 0 and only real pixels
    // get 100.
    std::vector<uint8_t> row(b.nBytesPerLine, 0);
    std::fill(row.begin(), row.begin() + w, 100);
    row[0] = 255;
    for (int y = 0; y < h; ++y)
        Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
    return b;
}

// Column of the white pixel in each displayed row.
std::vector<int> Offsets(const Image &im) {
    std::vector<int> out;
    for (int y = 0; y < im.height; ++y) {
        // A row without a 255 pixel yields -1, so losing the marker shows up as a mismatch and the
        // vector still has one entry per row.
        int at = -1;
        for (int x = 0; x < im.width && at < 0; ++x)
            if (im.at(x, y) == 255)
                at = x;
        out.push_back(at);
    }
    return out;
}

TEST(ShearGeometry, MatchesPnmshear) {
    geom::Scratch dir;
    const int W = 11, H = 40;
    // Angles are hundredths of a degree: 730 is 7.3 degrees, and 4500 is the largest angle
    // accepted.
    for (int angle : {100, 730, 1500, 2250, 3000, 3700, 4400, 4500}) {
        // pnmshear anchors the top row; ours the bottom one: compare on the
        // image flipped top to bottom.
        struct_YORL_Bitmap b = MarkedColumn(W, H, TOP_LEFT);
        // The shear works in place, so the unsheared picture has to be read before the call.
        const Image src = geom::FromBitmap(&b, 255);
        {
            Image flipped = src;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    flipped.at(x, y) = src.at(x, H - 1 - y);
            std::ofstream o(dir.File("in.pgm"), std::ios::binary);
            o << "P5\n" << W << " " << H << "\n255\n";
            for (uint32_t v : flipped.s)
                o.put(char(v));
        }
        // Antialiasing would blend the white pixel with its neighbours and leave no exact 255 for
        // Offsets to find. The test needs pnmshear to be runnable.
        ASSERT_TRUE(geom::Run("pnmshear -noantialias " + std::to_string(angle / 100.0) + " " + dir.File("in.pgm") +
                              " > " + dir.File("out.pgm")));
        Image want = geom::ReadNetpbm(dir.File("out.pgm"));
        ASSERT_EQ(Y_ShearBitmap(&b, angle, 1, 0), YX_OK);
        const Image got = geom::FromBitmap(&b, 255);
        const double t = std::tan(angle / 100.0 * M_PI / 180.0);
        // pnmshear rounds the new width up, we truncate.
        EXPECT_GE(got.width, want.width - 1) << angle;
        EXPECT_LE(got.width, want.width) << angle;
        // The small addend keeps floor from losing a column when the product lands just under an
        // integer. At 4500 the tangent can come out slightly below 1, and 40 rows must still add
        // 40 columns, giving 51.
        EXPECT_EQ(got.width, W + int(std::floor(H * t + 1e-9))) << angle;
        const std::vector<int> ours = Offsets(got), theirs = Offsets(want);
        for (int y = 0; y < H; ++y) {
            // Row y of our result pairs with row k of the flipped output. The bottom row, y = 39,
            // has k = 0 and does not move; the top row has k = 39 and moves furthest.
            const int k = H - 1 - y; // rows from the anchored one
            const double exact = k * t;
            const bool onInteger = std::fabs(exact - std::round(exact)) < 1e-6;
            if (onInteger) // pnmshear's floating tangent falls just short there
                EXPECT_NEAR(ours[y], theirs[k], 1) << angle << " row " << y;
            else
                EXPECT_EQ(ours[y], theirs[k]) << angle << " row " << y;
        }
        // The uncovered pixels take the fill.
        if (got.width > W) {
            // The bottom row is unshifted, so its right end is the place sure to be uncovered once
            // the image has grown. At 100 the growth is 40 * 0.0175, below one column, so there is
            // nothing to check.
            EXPECT_EQ(got.at(got.width - 1, H - 1), 0u);
        }
        Y_FreeBitmap(&b);
    }
}

TEST(ShearGeometry, EdgeAngles) {
    // 0: a copy; 4500: width W + H, the last row handled moved by H - 1.
    struct_YORL_Bitmap b = MarkedColumn(9, 6, TOP_LEFT);
    const Image before = geom::FromBitmap(&b, 255);
    ASSERT_EQ(Y_ShearBitmap(&b, 0, 1, 0), YX_OK);
    EXPECT_EQ(geom::FromBitmap(&b, 255), before);
    ASSERT_EQ(Y_ShearBitmap(&b, 4500, 1, 0), YX_OK);
    // Six rows at 45 degrees add six columns to the nine. The top row moves by only 5 and covers
    // columns 5 to 13, so column 14 is fill in every row.
    EXPECT_EQ(b.nWidth, 15);
    EXPECT_EQ(Offsets(geom::FromBitmap(&b, 255)), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    Y_FreeBitmap(&b);

    // -4500 on TOP_LEFT leans the other way: the top moves left against the
    // bottom, which now ends at the right edge.
    struct_YORL_Bitmap n = MarkedColumn(9, 6, TOP_LEFT);
    ASSERT_EQ(Y_ShearBitmap(&n, -4500, 1, 0), YX_OK);
    EXPECT_EQ(n.nWidth, 15);
    // The bottom row starts at 6 and its nine pixels end at column 14, the right edge. The spare
    // column is now column 0.
    EXPECT_EQ(Offsets(geom::FromBitmap(&n, 255)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    Y_FreeBitmap(&n);

    // The same displayed picture stored bottom-up shears the same way.
    struct_YORL_Bitmap bl = MarkedColumn(9, 6, BOTTOM_LEFT);
    ASSERT_EQ(Y_ShearBitmap(&bl, 4500, 1, 0), YX_OK);
    EXPECT_EQ(Offsets(geom::FromBitmap(&bl, 255)), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    Y_FreeBitmap(&bl);

    struct_YORL_Bitmap r = MarkedColumn(9, 6, TOP_LEFT);
    const auto stored = geom::StoredBytes(&r);
    // The limit of 4500 is inclusive. It is tried just outside on both signs and in both
    // directions, and the stored bytes must be unchanged after the refusals.
    EXPECT_EQ(Y_ShearBitmap(&r, 4501, 1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ShearBitmap(&r, -4501, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(geom::StoredBytes(&r), stored);
    EXPECT_EQ(Y_ShearBitmap(nullptr, 100, 1, 0), YX_ERR_BITMAP);
    Y_FreeBitmap(&r);
}

TEST(ShearGeometry, VerticalShearGrowsTheHeight) {
    struct_YORL_Bitmap b = MarkedColumn(20, 7, TOP_LEFT);
    ASSERT_EQ(Y_ShearBitmap(&b, 2000, 0, 0), YX_OK);
    // The sine of 70 degrees is the cosine of 20, so sn / cs is the tangent and the scale of the
    // table cancels out. Multiplying by the width first keeps the integer division from truncating
    // the ratio to 0: 20 * 0.364 is about 7.28, so 7 rows are added.
    const int sn = Y_SinValue(2000), cs = Y_SinValue(7000);
    EXPECT_EQ(b.nWidth, 20);
    EXPECT_EQ(b.nHeight, 7 + sn * 20 / cs);
    // Columns keep their pixels: the white column 0 stays one run of 7.
    const Image im = geom::FromBitmap(&b, 255);
    // The count leaves open where in the taller column the seven pixels sit.
    int whites = 0;
    for (int y = 0; y < im.height; ++y)
        whites += im.at(0, y) == 255;
    EXPECT_EQ(whites, 7);
    Y_FreeBitmap(&b);
}

// Any depth: the sheared image equals the 8-bit shear of the same indexes.
TEST(ShearDepths, PackedPixelsLandAtEveryOffset) {
    for (int bits : {1, 2, 3, 4, 5, 6, 7, 12, 16, 24, 48})
        for (int w : {1, 3, 7, 13}) {
            const int h = 9;
            struct_YORL_Bitmap b{}, ref{};
            Y_InitBitmap(&b, w, h, bits);
            Y_AllocateBitmap(&b, ALLOC_MAPPED);
            b.nViewPerspective = TOP_LEFT;
            if (bits == 16)
                b.nOrder = ORDER_GRAY;
            // The reference keeps each index in its own four bytes, so its pixels never share a
            // byte and can be compared with any packed depth.
            Y_InitBitmap(&ref, w, h, 32);
            Y_AllocateBitmap(&ref, ALLOC_MAPPED);
            ref.nViewPerspective = TOP_LEFT;
            // Shifting a 32-bit value by 32 or more is undefined, so the 48-bit case takes the
            // full mask directly.
            const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            std::vector<uint8_t> row(b.nBytesPerLine), rrow(ref.nBytesPerLine);
            for (int y = 0; y < h; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < w; ++x) {
                    // Values stay within 24 bits because the comparison below reads at most three
                    // bytes per pixel. At 1 bit the replacement of 0 makes each pixel 1, so the
                    // source is a solid block against the fill.
                    const uint32_t v = (uint32_t(x * 7 + y * 3 + 1) * 2654435761u >> 7) & mask & 0xFFFFFF;
                    const uint32_t v1 = v ? v : 1; // never the fill value 0
                    if (bits == 12) {
                        // Two pixels share three bytes, low bits first. Pixel 2 takes byte 3 and
                        // the low half of byte 4; pixel 3 takes the high half of byte 4 and byte
                        // 5. The masks preserve the neighbour's half.
                        uint8_t *p = row.data() + x * 3 / 2;
                        if (x & 1) p[0] = uint8_t((p[0] & 0x0F) | (v1 << 4)), p[1] = uint8_t(v1 >> 4);
                        else p[0] = uint8_t(v1), p[1] = uint8_t((p[1] & 0xF0) | (v1 >> 8));
                    } else if (bits >= 8) {
                        for (int k = 0; k < bits / 8; ++k)
                            row[size_t(x) * bits / 8 + k] = uint8_t(k < 3 ? v1 >> (8 * k) : 1);
                    } else {
                        // Pixels are packed from the top bit down and may straddle bytes: at 3
                        // bits, pixel 2 uses the last two bits of byte 0 and the first bit of byte
                        // 1.
                        for (int k = 0; k < bits; ++k)
                            if (v1 >> (bits - 1 - k) & 1) {
                                const int bit = x * bits + k;
                                row[bit / 8] |= uint8_t(0x80 >> bit % 8);
                            }
                    }
                    std::memcpy(&rrow[4 * x], &v1, 4);
                }
                Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
                Y_PutBitmapRow(&ref, rrow.data(), y, ref.nBytesPerLine);
            }
            // Over nine rows, 33 degrees gives shifts from 0 to 5, so packed pixels land at
            // varying bit positions within a byte.
            ASSERT_EQ(Y_ShearBitmap(&b, 3300, 1, 0), YX_OK) << bits;
            ASSERT_EQ(Y_ShearBitmap(&ref, 3300, 1, 0), YX_OK);
            ASSERT_EQ(b.nWidth, ref.nWidth);
            std::vector<uint8_t> got(b.nBytesPerLine), want(ref.nBytesPerLine);
            for (int y = 0; y < h; ++y) {
                Y_GetBitmapRow(&b, got.data(), y, b.nBytesPerLine);
                Y_GetBitmapRow(&ref, want.data(), y, ref.nBytesPerLine);
                // The loop runs over the new width, so the uncovered pixels are compared as well
                // as the moved ones.
                for (int x = 0; x < b.nWidth; ++x) {
                    uint32_t v = 0;
                    if (bits == 12) {
                        const uint8_t *p = got.data() + x * 3 / 2;
                        const uint32_t w16 = p[0] | p[1] << 8;
                        v = x & 1 ? w16 >> 4 : w16 & 0xFFF;
                    } else if (bits >= 8) {
                        for (int k = 0; k < std::min(bits / 8, 3); ++k)
                            v |= uint32_t(got[size_t(x) * bits / 8 + k]) << (8 * k);
                    } else {
                        for (int k = 0; k < bits; ++k) {
                            const int bit = x * bits + k;
                            v = v << 1 | ((got[bit / 8] >> (7 - bit % 8)) & 1);
                        }
                    }
                    uint32_t r;
                    std::memcpy(&r, &want[4 * x], 4);
                    ASSERT_EQ(v, r & 0xFFFFFF) << "bits " << bits << " w " << w << " x " << x << " y " << y;
                }
            }
            Y_FreeBitmap(&b);
            Y_FreeBitmap(&ref);
        }
}

TEST(ShearDepths, CompressedPageStaysCompressed) {
    for (COLORREF fill : {COLORREF(0), COLORREF(0x01000001)})
        for (int angle : {1700, -2500}) {
            struct_YORL_Bitmap c{}, p{};
            // Both bitmaps receive identical rows and differ only in how they are allocated, which
            // makes the mapped one the reference for the compressed one.
            for (auto *b : {&c, &p}) {
                Y_InitBitmap(b, 21, 12, 1);
                Y_AllocateBitmap(b, b == &c ? ALLOC_COMPRESSED : ALLOC_MAPPED);
                b->nViewPerspective = BOTTOM_LEFT;
                for (int y = 0; y < 12; ++y) {
                    // Rows starting with 0-bits, with 1-bits, empty and full.
                    uint8_t row[4] = {uint8_t(y * 37), uint8_t(0xF0 | y), uint8_t(y % 3 ? 0x80 : 0xF8), 0};
                    // The 21 pixels take two bytes and the top five bits of the third, so 0xF8
                    // there completes a row of ones without setting padding bits.
                    if (y == 4) row[0] = row[1] = row[2] = 0;
                    if (y == 5) row[0] = row[1] = 0xFF, row[2] = 0xF8;
                    if (y != 7) // row 7 is never stored
                        Y_PutBitmapRow(b, row, y, 4);
                }
            }
            ASSERT_EQ(Y_ShearBitmap(&c, angle, 1, fill), YX_OK);
            ASSERT_EQ(Y_ShearBitmap(&p, angle, 1, fill), YX_OK);
            EXPECT_TRUE(c.uFlags & BITMAP_COMPRESSED);
            ASSERT_EQ(c.nWidth, p.nWidth);
            EXPECT_EQ(geom::StoredBytes(&c), geom::StoredBytes(&p)) << "fill " << fill << " angle " << angle;
            Y_FreeBitmap(&c);
            Y_FreeBitmap(&p);
        }
}

TEST(ShearFailures, StopsAndRefusalsLeaveTheBitmap) {
    for (int horizontal : {1, 0})
        for (int angle : {2000, -2000}) {
            struct_YORL_Bitmap b = MarkedColumn(30, 17, BOTTOM_LEFT);
            const auto before = geom::StoredBytes(&b);
            geom::ProgressLog log;
            log.stopAt = 50;
            // The shear must hand this answer back unchanged as its own return value.
            log.answer = -7;
            {
                geom::ProgressLog::Installed on(log);
                EXPECT_EQ(Y_ShearBitmap(&b, angle, horizontal, 0), -7);
                // The caller's callback is in place again.
                void *user = nullptr;
                // This is checked while the installed log is still in scope, since it is the
                // shear's own restoring of the callback that matters.
                EXPECT_EQ(Y_GetStatusCallBack(&user), &geom::ProgressLog::Callback);
                EXPECT_EQ(user, &log);
            }
            // A horizontal shear would change the width and a vertical one the height, so both are
            // checked along with the pixels.
            EXPECT_EQ(b.nWidth, 30);
            EXPECT_EQ(b.nHeight, 17);
            EXPECT_EQ(geom::StoredBytes(&b), before) << horizontal << " " << angle;
            Y_FreeBitmap(&b);
        }
    // Rows of the sheared image above 32768 bytes are refused.
    struct_YORL_Bitmap wide{};
    // The source row is 30000 bytes and fits. At 30 degrees 2000 rows add 1154 columns, and 11154
    // pixels need 33462 bytes, so it is the result that breaks the limit.
    Y_InitBitmap(&wide, 10000, 2000, 24);
    Y_AllocateBitmap(&wide, ALLOC_MAPPED);
    EXPECT_EQ(Y_ShearBitmap(&wide, 3000, 1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(wide.nWidth, 10000);
    Y_FreeBitmap(&wide);
}

TEST(ShearRegions, RegionFollowsTheShear) {
    geom::rgn::Registered table;
    struct_YORL_Bitmap b = MarkedColumn(10, 10, TOP_LEFT);
    b.pRgn = geom::rgn::Make(RECT{2, 2, 5, 5});
    // Kept only to compare addresses; the old region is not read after the shear.
    YorlRgn *pOld = b.pRgn;
    ASSERT_EQ(Y_ShearBitmap(&b, 4500, 1, 0), YX_OK);
    ASSERT_NE(b.pRgn, nullptr);
    EXPECT_NE(b.pRgn, pOld); // the result carries its own sheared copy
    // The bounds must reach the full new width of 20. The sheared rectangle itself ends near
    // column 12, as its top row, 2, moves by 7 from a right edge of 5.
    EXPECT_EQ(b.pRgn->rcBounds.right, b.nWidth);
    Y_FreeBitmap(&b);
}

} // namespace
