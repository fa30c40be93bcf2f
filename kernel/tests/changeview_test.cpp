// Changing a bitmap's stored layout to another view perspective.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <vector>

namespace {

// The eight view perspectives. The first four keep width and height, the last four swap them.
const int kCodes[] = {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, RIGHT_TOP, LEFT_TOP, RIGHT_BOTTOM, LEFT_BOTTOM};

// Builds an 8-bit bitmap with a pattern that shows where each pixel went: at 5 x 3 the stored rows
// are 1 to 5, 17 to 21 and 33 to 37, all different. Larger sizes wrap at 256 and repeat values.
// The caller frees the result.
struct_YORL_Bitmap Numbered(int w, int h, int vp) {
    struct_YORL_Bitmap b{};
    Y_InitBitmap(&b, w, h, 8);
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    b.hPalette = Y_CreateGrayPalette(8);
    // Only the label is set, the rows are written in stored order. The same bytes therefore show a
    // different picture for each perspective.
    b.nViewPerspective = vp;
    // Full line length and zero filled, so the padding bytes have known values when stored bytes
    // are compared.
    std::vector<uint8_t> row(b.nBytesPerLine, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t(1 + x + 16 * y);
        Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
    }
    return b;
}

// The picture as displayed (TOP_LEFT layout), through the kernel's point mapping.
std::vector<std::vector<uint8_t>> Displayed(struct_YORL_Bitmap *b) {
    // In these four layouts a stored row is a displayed column, so the displayed size is the
    // stored size with its sides swapped: 5 x 3 stored shows as 3 x 5.
    const bool turned = b->nViewPerspective == RIGHT_TOP || b->nViewPerspective == LEFT_TOP ||
                        b->nViewPerspective == RIGHT_BOTTOM || b->nViewPerspective == LEFT_BOTTOM;
    const int w = turned ? b->nHeight : b->nWidth, h = turned ? b->nWidth : b->nHeight;
    std::vector<std::vector<uint8_t>> out(h, std::vector<uint8_t>(w));
    std::vector<uint8_t> row(b->nBytesPerLine);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mapping overwrites its arguments, so it works on copies of the loop counters.
            int sx = x, sy = y;
            Y_PointToBitmap(b, TOP_LEFT, &sx, &sy);
            // The row is read again for each pixel, because in a turned layout sy changes as x
            // advances.
            Y_GetBitmapRow(b, row.data(), sy, b->nBytesPerLine);
            out[y][x] = row[sx];
        }
    return out;
}

// Runs all 64 pairs, including a perspective to itself. The picture must survive the change, and
// going back must restore the stored bytes exactly, which rules out a change of the label alone.
TEST(ChangeViewPerspective, EveryPairKeepsThePicture) {
    for (int from : kCodes)
        for (int to : kCodes) {
            struct_YORL_Bitmap b = Numbered(5, 3, from);
            const auto picture = Displayed(&b);
            const auto stored = geom::StoredBytes(&b);
            // A null destination means in place.
            ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, to), YX_OK);
            EXPECT_EQ(b.nViewPerspective, to);
            EXPECT_EQ(Displayed(&b), picture) << from << " -> " << to;
            ASSERT_EQ(Y_ChangeBitmapViewPerspective(&b, &b, from), YX_OK); // same handle: in place
            EXPECT_EQ(geom::StoredBytes(&b), stored) << from << " -> " << to << " -> " << from;
            Y_FreeBitmap(&b);
        }
}

TEST(ChangeViewPerspective, StoredLayouts) {
    struct_YORL_Bitmap b = Numbered(5, 3, BOTTOM_LEFT);
    std::vector<uint8_t> row0(b.nBytesPerLine), row2(b.nBytesPerLine);
    Y_GetBitmapRow(&b, row0.data(), 0, b.nBytesPerLine);
    Y_GetBitmapRow(&b, row2.data(), 2, b.nBytesPerLine);
    // From bottom-up to top-down the row order reverses, so stored row 0 must now equal the former
    // row 2 of three.
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, TOP_LEFT), YX_OK);
    EXPECT_EQ(b.nWidth, 5);
    EXPECT_EQ(b.nHeight, 3);
    std::vector<uint8_t> now0(b.nBytesPerLine);
    Y_GetBitmapRow(&b, now0.data(), 0, b.nBytesPerLine);
    EXPECT_EQ(now0, row2);
    // A quarter turn swaps the stored sides, 5 x 3 to 3 x 5, and the header must follow.
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, RIGHT_TOP), YX_OK);
    EXPECT_EQ(b.nWidth, 3);
    EXPECT_EQ(b.nHeight, 5);
    Y_FreeBitmap(&b);
}

TEST(ChangeViewPerspective, SeparateDestinationOwnsCopies) {
    geom::rgn::Registered table;
    struct_YORL_Bitmap src = Numbered(6, 4, BOTTOM_LEFT);
    src.pRgn = geom::rgn::Make(RECT{1, 1, 3, 2});
    const auto stored = geom::StoredBytes(&src);
    const auto picture = Displayed(&src);
    // Zeroed, so it starts without image memory, palette or region of its own.
    struct_YORL_Bitmap dst{};
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(&dst, &src, LEFT_BOTTOM), YX_OK);
    EXPECT_EQ(dst.nViewPerspective, LEFT_BOTTOM);
    EXPECT_EQ(Displayed(&dst), picture);
    EXPECT_EQ(src.nViewPerspective, BOTTOM_LEFT);
    EXPECT_EQ(geom::StoredBytes(&src), stored);
    // The destination needs its own palette and region. With shared ones, the two frees at the end
    // would release the same objects twice.
    EXPECT_NE(dst.hPalette, nullptr);
    EXPECT_NE(dst.hPalette, src.hPalette);
    ASSERT_NE(dst.pRgn, nullptr);
    EXPECT_NE(dst.pRgn, src.pRgn);
    // The copy's region may be turned along with its pixels; the source's bounds must keep the
    // values set above.
    EXPECT_EQ(src.pRgn->rcBounds.left, 1); // the source's region is untouched
    EXPECT_EQ(src.pRgn->rcBounds.bottom, 2);
    Y_FreeBitmap(&dst);
    Y_FreeBitmap(&src);
}

TEST(ChangeViewPerspective, CallbackSuspendedAndRestored) {
    struct_YORL_Bitmap b = Numbered(40, 30, BOTTOM_LEFT);
    geom::ProgressLog log;
    geom::ProgressLog::Installed on(log);
    // The change must run without reporting progress to the installed callback, and afterwards
    // both the function and its user pointer must be in place again.
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, LEFT_TOP), YX_OK);
    EXPECT_TRUE(log.seen.empty());
    void *user = nullptr;
    EXPECT_EQ(Y_GetStatusCallBack(&user), &geom::ProgressLog::Callback);
    EXPECT_EQ(user, &log);
    Y_FreeBitmap(&b);
}

TEST(ChangeViewPerspective, BadArguments) {
    EXPECT_EQ(Y_ChangeBitmapViewPerspective(nullptr, nullptr, TOP_LEFT), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_IntChangeBitmapViewPerspective(nullptr, nullptr, TOP_LEFT, 0), YX_ERR_PARAMETER);
    struct_YORL_Bitmap b{};
    // Initialised but not allocated: a header without pixels is refused as a source.
    Y_InitBitmap(&b, 4, 4, 8);
    EXPECT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, TOP_LEFT), YX_ERR_PARAMETER);
    // A destination made without image memory cannot take the copy.
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    // A zeroed record is not null, so it counts as a separate destination and fails with a bitmap
    // error, not a parameter error.
    struct_YORL_Bitmap header{};
    EXPECT_EQ(Y_IntChangeBitmapViewPerspective(&header, &b, TOP_LEFT, 0), YX_ERR_BITMAP);
    // A value that is no code moves no data; the bitmap takes the value.
    const auto stored = geom::StoredBytes(&b);
    EXPECT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &b, 6), YX_OK);
    EXPECT_EQ(b.nViewPerspective, 6);
    EXPECT_EQ(geom::StoredBytes(&b), stored);
    Y_FreeBitmap(&b);
}

} // namespace
