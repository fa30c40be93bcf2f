// Creating, copying, cropping and re-sizing bitmaps: rectangles of every
// packing checked against netpbm's pamcut, storage forms through height
// changes and compression toggles, palettes of new bitmaps, the region
// entry of copies, and refused arguments.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using pnm_oracle::Image;

// Samples per pixel: 3 for 24 bits, else 1 (an index or gray value).
int Channels(int bits) { return bits == 24 ? 3 : 1; }

// Inverse of PixelAt. Samples are stored in the order given, so 24-bit triples go in as they are,
// without a channel swap. The row must be zeroed beforehand: the branch for the remaining depths
// only sets bits and never clears one.
void PackRow(const uint32_t *px, int w, int bits, uint8_t *row) {
    if (bits == 24) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uint8_t>(px[3 * x + c]);
    } else if (bits == 8) {
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uint8_t>(px[x]);
    } else if (bits == 12) {
        // Two 12-bit pixels share three bytes, low bits first, and the middle byte is split
        // between them. Pixels 0xABC and 0x123 give BC 3A 12.
        for (int x = 0; x < w; ++x) {
            uint8_t *q = row + (x / 2) * 3;
            if (x & 1) {
                // The odd pixel puts its low nibble in the upper half of the shared byte, so the
                // mask has to keep the lower half, which holds the top nibble of the even pixel.
                q[1] = static_cast<uint8_t>((q[1] & 0x0F) | (px[x] & 0xF) << 4);
                q[2] = static_cast<uint8_t>(px[x] >> 4);
            } else {
                q[0] = static_cast<uint8_t>(px[x]);
                // Relies on samples of at most 4095; the shift then leaves a nibble that fits
                // beside the kept upper half.
                q[1] = static_cast<uint8_t>((q[1] & 0xF0) | px[x] >> 8);
            }
        }
    } else {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bits; ++k) {
                // Bits run from the top of the byte downwards and a pixel may straddle two bytes.
                // With 3 bits, pixel 2 takes bits 6 to 8: the value 5 (binary 101) sets 0x02 in
                // byte 0 and 0x80 in byte 1.
                const int bit = x * bits + k;
                if ((px[x] >> (bits - 1 - k)) & 1)
                    row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
            }
    }
}

// Reads one sample back from a packed row. The channel c counts for 24 bits alone; the other
// depths have one sample per pixel and ignore it.
uint32_t PixelAt(const uint8_t *row, int x, int bits, int c) {
    if (bits == 24)
        return row[3 * x + c];
    if (bits == 8)
        return row[x];
    if (bits == 12) {
        const uint8_t *q = row + (x / 2) * 3;
        // Both pixels are read through a 16-bit little-endian window. From BC 3A 12 the even one
        // is 0x3ABC masked to 0xABC, the odd one 0x123A shifted down to 0x123.
        return (x & 1) ? static_cast<uint32_t>((q[1] | q[2] << 8) >> 4) : static_cast<uint32_t>((q[0] | q[1] << 8) & 0xFFF);
    }
    uint32_t v = 0;
    // Collects the bits highest first, the order PackRow writes them in, so depths such as 3 and 7
    // work across byte borders.
    for (int k = 0; k < bits; ++k) {
        const int bit = x * bits + k;
        v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return v;
}

// Stored rows of the bitmap as an image (stored row i is image row i).
Image ImageOf(struct_YORL_Bitmap *b) {
    Image im;
    im.width = b->nWidth, im.height = b->nHeight;
    im.channels = Channels(b->nBitsPerPixel);
    // The largest sample of the depth: 1 for 1 bit, 7 for 3 bits, 127 for 7 bits, 4095 for 12 bits
    // and 255 for 8 and 24.
    im.maxval = b->nBitsPerPixel >= 8 ? (b->nBitsPerPixel == 12 ? 4095 : 255) : (1 << b->nBitsPerPixel) - 1;
    Bytes row(b->nBytesPerLine);
    for (int y = 0; y < b->nHeight; ++y) {
        // Going through the row function instead of pData lets the same comparison serve
        // one-block, tiled and compressed bitmaps.
        Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < b->nWidth; ++x)
            for (int c = 0; c < im.channels; ++c)
                im.samples.push_back(PixelAt(row.data(), x, b->nBitsPerPixel, c));
    }
    return im;
}

// Height and width come from the image, not from the bitmap, so a taller bitmap keeps its further
// rows as they are. The height test uses this to write 30 rows into a bitmap of 47.
void Fill(struct_YORL_Bitmap *b, const Image &im) {
    Bytes row(b->nBytesPerLine);
    for (int y = 0; y < im.height; ++y) {
        // PackRow ORs bits into the row for the small depths, so bits of the previous row would
        // otherwise remain. It also gives the bytes behind the last pixel a fixed value of zero.
        std::fill(row.begin(), row.end(), 0);
        PackRow(&im.samples[static_cast<size_t>(y) * im.width * im.channels], im.width, b->nBitsPerPixel, row.data());
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// The same seed gives the same image on every run, so a failure can be repeated. The remainder by
// maxval + 1 lets samples take the whole range of the depth, both ends included.
Image RandomImage(int w, int h, int bits, unsigned seed) {
    Image im;
    im.width = w, im.height = h, im.channels = Channels(bits);
    im.maxval = bits == 24 ? 255 : (bits == 12 ? 4095 : (1 << bits) - 1);
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h * im.channels; ++i)
        im.samples.push_back(rng() % (im.maxval + 1));
    return im;
}

// Creates a bitmap of the image's size and writes the image into it. The caller owns the returned
// record and releases it with Y_FreeBitmap.
struct_YORL_Bitmap Make(const Image &im, int bits, int kind = ALLOC_MAPPED) {
    struct_YORL_Bitmap b;
    // EXPECT rather than ASSERT, since the fatal form can only be used in functions that return
    // void.
    EXPECT_EQ(Y_CreateBitmap(&b, kind, im.width, im.height, bits, bits == 12 ? ORDER_GRAY : ORDER_BGR, nullptr,
                             TOP_LEFT, nullptr, 0),
              YX_OK);
    Fill(&b, im);
    return b;
}

// The rectangle cut by netpbm from the source padded with black (0) all
// round (pamcut reads a negative edge from the far side, so pad first).
Image PamCut(const pnm_oracle::ScratchDir &dir, const Image &src, int col, int row, int w, int h) {
    const std::string in = dir.File("in.pnm"), out = dir.File("out.pnm");
    pnm_oracle::WritePnm(in, src);
    // Must equal the four margins in the command. Column -5 of the source becomes column 59 of the
    // padded image; a rectangle may reach at most 64 pixels past an edge.
    const int pad = 64;
    pnm_oracle::Run("pnmpad -black -left 64 -right 64 -top 64 -bottom 64 " + in + " | pamcut -left " +
                    std::to_string(col + pad) + " -top " + std::to_string(row + pad) + " -width " +
                    std::to_string(w) + " -height " + std::to_string(h) + " > " + out);
    return pnm_oracle::ReadPnm(out);
}

TEST(CopyBitmapRect, AgreesWithPamcutForEveryPacking) {
    pnm_oracle::ScratchDir dir;
    struct Rect {
        int col, row, w, h;
    };
    // Parts outside the source must come out as zeros. For the rectangle at 30,18 only 7 columns
    // and 5 rows come from the 37 by 23 source; the remainder of its 15 by 9 pixels is blank.
    const Rect rects[] = {
        {3, 2, 17, 9},   // inside, odd column (bits move inside the byte)
        {0, 0, 37, 23},  // the whole image
        {-5, -3, 12, 8}, // left and above: the pixels land further in
        {30, 18, 15, 9}, // past the right and bottom edges
        {-2, 5, 45, 4},  // wider than the image on both sides
        {13, 0, 1, 23},  // one column
    };
    // Depths 3 and 7 have pixels that straddle bytes, 12 has pairs sharing a byte, and 24 moves
    // whole bytes, so the shift of an odd column works out differently among them.
    for (int bits : {1, 3, 4, 7, 8, 12, 24}) {
        const Image src = RandomImage(37, 23, bits, static_cast<unsigned>(bits));
        for (const Rect &r : rects) {
            struct_YORL_Bitmap b = Make(src, bits);
            struct_YORL_Bitmap dst;
            ASSERT_EQ(Y_CopyBitmapRect(&dst, &b, r.col, r.row, r.w, r.h), YX_OK);
            // The sizes are checked on their own because the comparison below looks at the flat
            // list of samples, which would not tell 17 by 9 from 9 by 17.
            ASSERT_EQ(dst.nWidth, r.w);
            ASSERT_EQ(dst.nHeight, r.h);
            const Image expect = PamCut(dir, src, r.col, r.row, r.w, r.h);
            const Image got = ImageOf(&dst);
            EXPECT_EQ(got.samples, expect.samples) << bits << " bits, rect " << r.col << "," << r.row;
            Y_FreeBitmap(&dst);
            Y_FreeBitmap(&b);
        }
    }
}

TEST(CopyBitmapRect, CompressedSourceAndInPlaceCrop) {
    pnm_oracle::ScratchDir dir;
    const Image src = RandomImage(50, 12, 1, 11);
    struct_YORL_Bitmap b = Make(src, 1, ALLOC_MAPPED | ALLOC_COMPRESSED);
    ASSERT_TRUE(b.uFlags & BITMAP_COMPRESSED);
    struct_YORL_Bitmap dst;
    ASSERT_EQ(Y_CopyBitmapRect(&dst, &b, 3, 1, 20, 7), YX_OK);
    // The copy takes over the storage form of its source.
    EXPECT_TRUE(dst.uFlags & BITMAP_COMPRESSED);
    EXPECT_EQ(ImageOf(&dst).samples, PamCut(dir, src, 3, 1, 20, 7).samples);
    Y_FreeBitmap(&dst);
    // In place: null destination, then the same record as destination.
    ASSERT_EQ(Y_CopyBitmapRect(nullptr, &b, 5, 2, 30, 6), YX_OK);
    EXPECT_EQ(b.nWidth, 30);
    EXPECT_EQ(ImageOf(&b).samples, PamCut(dir, src, 5, 2, 30, 6).samples);
    // Rectangles refer to the bitmap as it is now. It already starts at 5,2 of the original, so
    // 1,1 here is 6,3 in src, which is what the expected cut uses.
    ASSERT_EQ(Y_CopyBitmapRect(&b, &b, 1, 1, 4, 4), YX_OK);
    EXPECT_EQ(ImageOf(&b).samples, PamCut(dir, src, 6, 3, 4, 4).samples);
    Y_FreeBitmap(&b);
}

TEST(CopyBitmapRect, OutsideGivesBlankAndInPlaceKeepsTheSource) {
    const Image src = RandomImage(10, 6, 8, 3);
    struct_YORL_Bitmap b = Make(src, 8);
    struct_YORL_Bitmap dst;
    // A rectangle wholly outside is no error with a separate destination: it succeeds and yields 5
    // by 4 zero pixels.
    ASSERT_EQ(Y_CopyBitmapRect(&dst, &b, 20, 20, 5, 4), YX_OK);
    EXPECT_EQ(dst.nWidth, 5);
    EXPECT_EQ(dst.nHeight, 4);
    EXPECT_EQ(ImageOf(&dst).samples, std::vector<uint32_t>(20, 0));
    Y_FreeBitmap(&dst);
    // The same situation in place also reports success, but the bitmap keeps its size and pixels
    // instead of being replaced by a blank one.
    ASSERT_EQ(Y_CopyBitmapRect(nullptr, &b, -20, 0, 5, 4), YX_OK);
    EXPECT_EQ(b.nWidth, 10);
    EXPECT_EQ(ImageOf(&b).samples, src.samples);
    // A rectangle too large for any bitmap is refused by the allocation, and
    // the source stays.
    struct_YORL_Bitmap wide = Make(RandomImage(4, 2, 24, 1), 24);
    // 2000000000 pixels of 24 bits need about 6 billion bytes a line, more than 32 bits can count.
    // The right edge, at 1000000000, still fits an int, so it is the size that is refused and not
    // the position.
    EXPECT_EQ(Y_CopyBitmapRect(&dst, &wide, -1000000000, 0, 2000000000, 1), YX_ERR_RANGE);
    Y_FreeBitmap(&wide);
    // The in-place form must fail before it gives up the old pixels; the checks around this one go
    // on using b.
    EXPECT_EQ(Y_CopyBitmapRect(nullptr, &b, 0, -2000000000, 4, 2100000000), YX_ERR_RANGE);
    EXPECT_EQ(b.nWidth, 10);
    // No rectangle, no source.
    EXPECT_EQ(Y_CopyBitmapRect(&dst, &b, 0, 0, 0, 4), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyBitmapRect(&dst, &b, 0, 0, 4, -1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyBitmapRect(&dst, nullptr, 0, 0, 4, 4), YX_ERR_PARAMETER);
    Y_FreeBitmap(&b);
    // The record itself is a local variable and may still be passed after the free; its state
    // tells the copy that there is no bitmap behind it.
    EXPECT_EQ(Y_CopyBitmapRect(&dst, &b, 0, 0, 4, 4), YX_ERR_PARAMETER); // no longer allocated
}

// Unlike Y_CopyBitmapRect, which fills the outside with zeros, trimming cuts the rectangle down to
// what the bitmap really has.
TEST(TrimBitmap, ClipsToTheBitmap) {
    pnm_oracle::ScratchDir dir;
    const Image src = RandomImage(16, 9, 4, 5);
    struct_YORL_Bitmap b = Make(src, 4);
    ASSERT_EQ(Y_TrimBitmap(&b, -4, -4, 100, 100), YX_OK);
    EXPECT_EQ(b.nWidth, 16);
    EXPECT_EQ(b.nHeight, 9);
    EXPECT_EQ(ImageOf(&b).samples, src.samples);
    // Column 3 of 16 leaves 13 columns, whatever larger width is asked for; the 2 rows from row 4
    // fit and stay 2. The odd column also moves 4-bit pixels by half a byte.
    ASSERT_EQ(Y_TrimBitmap(&b, 3, 4, 100, 2), YX_OK);
    EXPECT_EQ(b.nWidth, 13);
    EXPECT_EQ(b.nHeight, 2);
    EXPECT_EQ(ImageOf(&b).samples, PamCut(dir, src, 3, 4, 13, 2).samples);
    Y_FreeBitmap(&b);
    EXPECT_EQ(Y_TrimBitmap(nullptr, 0, 0, 1, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_TrimBitmap(&b, 0, 0, 1, 1), YX_ERR_PARAMETER);
}

// The region entry of the display library gets the offsets of the rectangle;
// a failure of it frees the destination and leaves the source alone.
int g_rgnCalls, g_rgnX, g_rgnY, g_rgnStatus;
int FakeCopyRgn(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *, int x, int y) {
    ++g_rgnCalls;
    g_rgnX = x, g_rgnY = y;
    // Leaves the destination without a region of its own, whichever status is returned.
    pDst->pRgn = nullptr;
    return g_rgnStatus;
}

TEST(CopyBitmapRect, RegionEntryGetsTheOffset) {
    YorlDispatchTable table = {};
    table.pfnMirrorRgn = [](struct_YORL_Bitmap *) { return 1; };
    table.pfnCopyRgnOffset = FakeCopyRgn;
    ASSERT_EQ(Y_SetDisDispatch(&table), YX_OK);
    const Image src = RandomImage(10, 6, 8, 3);
    struct_YORL_Bitmap b = Make(src, 8);
    struct_YORL_Bitmap dst;
    g_rgnCalls = 0, g_rgnStatus = YX_OK;
    ASSERT_EQ(Y_CopyBitmapRect(&dst, &b, 2, -3, 5, 4), YX_OK);
    // At least one call is asked for, not an exact number, so the test does not depend on how
    // often the copy uses the entry.
    EXPECT_GE(g_rgnCalls, 1);
    // The offsets are the negated corner of the rectangle: what lies at 2,-3 in the source comes
    // to 0,0 in the copy, a move by -2,3.
    EXPECT_EQ(g_rgnX, -2);
    EXPECT_EQ(g_rgnY, 3);
    Y_FreeBitmap(&dst);
    g_rgnStatus = YX_ERR_NO_MEMORY;
    // The error of the entry has to come back unchanged, and in place the source must still be
    // whole, as the next checks show.
    EXPECT_EQ(Y_CopyBitmapRect(nullptr, &b, 2, 1, 5, 4), YX_ERR_NO_MEMORY);
    EXPECT_EQ(b.nWidth, 10);
    EXPECT_EQ(ImageOf(&b).samples, src.samples);
    Y_FreeBitmap(&b);
    // The table is not tied to a bitmap and would outlive this test; an empty one keeps later
    // tests from calling FakeCopyRgn.
    const YorlDispatchTable none = {};
    Y_SetDisDispatch(&none);
}

TEST(CopyBitmap, IndependentCopyWithOwnPalette) {
    const Image src = RandomImage(9, 5, 8, 1);
    struct_YORL_Bitmap b = Make(src, 8);
    // Make creates with TOP_LEFT, so a different value shows that the copy takes the field from
    // the source and not from a default.
    b.nViewPerspective = RIGHT_BOTTOM;
    struct_YORL_Bitmap c;
    ASSERT_EQ(Y_CopyBitmap(&c, &b), YX_OK);
    // Separate handles and separate data are what let either bitmap be freed first; the reads
    // after the free of b depend on it.
    EXPECT_NE(c.hPalette, b.hPalette);
    EXPECT_NE(c.pData, b.pData);
    EXPECT_EQ(c.nViewPerspective, RIGHT_BOTTOM);
    EXPECT_EQ(ImageOf(&c).samples, src.samples);
    Y_FreeBitmap(&b);
    EXPECT_EQ(ImageOf(&c).samples, src.samples); // survives the source
    RGBQUAD q[256];
    EXPECT_EQ(Y_GetBitmapColors(&c, 0, 256, q), YX_OK);
    Y_FreeBitmap(&c);
    EXPECT_EQ(Y_CopyBitmap(nullptr, &c), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyBitmap(&b, &c), YX_ERR_PARAMETER); // source freed
    // The data copy reports an unusable bitmap with YX_ERR_BITMAP, where the full copy answers
    // YX_ERR_PARAMETER.
    EXPECT_EQ(Y_CopyBitmapData(&b, &c), YX_ERR_BITMAP);
    EXPECT_EQ(Y_CopyBitmapData(nullptr, nullptr), YX_ERR_BITMAP);
}

// Rows copied as bytes: the shared rows, each up to the shorter line, and
// nothing else of the destination touched, whatever the two storage forms.
TEST(CopyBitmap, DataBetweenGeometriesAndStorageForms) {
    struct Case {
        int sw, sh, skind, dw, dh, dkind;
    } cases[] = {
        {33, 20, ALLOC_MAPPED, 33, 20, ALLOC_MAPPED},    // one block each, one length of line
        {33, 20, ALLOC_MAPPED, 33, 27, ALLOC_MAPPED},    // taller destination
        {33, 20, ALLOC_MAPPED, 33, 9, ALLOC_MAPPED},     // shorter destination
        {33, 20, ALLOC_MAPPED, 41, 20, ALLOC_MAPPED},    // longer lines
        {41, 20, ALLOC_MAPPED, 33, 20, ALLOC_MAPPED},    // shorter lines
        {33, 20, ALLOC_TILESONLY, 33, 20, ALLOC_MAPPED}, // tiles to one block
        {33, 20, ALLOC_MAPPED, 33, 20, ALLOC_TILESONLY}, // one block to tiles
    };
    // Takes whole stored lines, including bytes behind the last pixel, which ImageOf would not
    // see.
    const auto rows = [](struct_YORL_Bitmap *b) {
        std::vector<Bytes> out;
        for (int y = 0; y < b->nHeight; ++y) {
            Bytes r(static_cast<size_t>(b->nBytesPerLine));
            Y_GetBitmapRow(b, r.data(), y, static_cast<uint32_t>(r.size()));
            out.push_back(r);
        }
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << "/" << c.skind << " -> " << c.dw << "x" << c.dh
                                        << "/" << c.dkind);
        struct_YORL_Bitmap src = Make(RandomImage(c.sw, c.sh, 24, 3), 24, c.skind);
        // The other seed gives the destination different content, so a row that was not copied, or
        // one overwritten by mistake, shows up.
        struct_YORL_Bitmap dst = Make(RandomImage(c.dw, c.dh, 24, 4), 24, c.dkind);
        const std::vector<Bytes> from = rows(&src);
        std::vector<Bytes> want = rows(&dst);
        // The expected result starts from the destination's old rows and is overlaid with the
        // shared part. From 20 rows to 27, rows 20 to 26 keep their old bytes; with longer lines
        // the tail of each line does.
        for (size_t y = 0; y < std::min(from.size(), want.size()); ++y) {
            const size_t n = std::min(from[y].size(), want[y].size());
            std::memcpy(want[y].data(), from[y].data(), n);
        }
        ASSERT_EQ(Y_CopyBitmapData(&dst, &src), YX_OK);
        EXPECT_EQ(rows(&dst), want);
        EXPECT_EQ(rows(&src), from);
        Y_FreeBitmap(&src);
        Y_FreeBitmap(&dst);
    }
}

TEST(CreateBitmap, PalettesOrdersAndCallerMemory) {
    struct_YORL_Bitmap b;
    // Depth 0: an 8-bit bitmap with the gray palette.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 4, 0, 0, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    EXPECT_EQ(b.nBitsPerPixel, 8);
    EXPECT_EQ(b.nViewPerspective, TOP_LEFT);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&b), GRAY_ORDEREDNORMAL);
    Y_FreeBitmap(&b);
    // A given palette.
    const RGBQUAD pal[4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 4, 2, 0, pal, BOTTOM_LEFT, nullptr, 0), YX_OK);
    RGBQUAD got[4];
    ASSERT_EQ(Y_GetBitmapColors(&b, 0, 4, got), YX_OK);
    // Compares all 16 bytes, so the order of the colours and the reserved bytes must survive as
    // well.
    EXPECT_EQ(std::memcmp(got, pal, sizeof pal), 0);
    Y_FreeBitmap(&b);
    // Without one: the fixed palette of the depth.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 4, 1, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_GetBitmapColors(&b, 0, 2, got), YX_OK);
    EXPECT_EQ(got[1].rgbRed, 255);
    Y_FreeBitmap(&b);
    // Above 8 bits the order is the given one.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 4, 24, ORDER_RGB, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    EXPECT_EQ(b.nOrder, ORDER_RGB);
    // Colours are in the pixels themselves at 24 bits, so no palette is made.
    EXPECT_EQ(b.hPalette, nullptr);
    Y_FreeBitmap(&b);
    // Caller memory: the block is taken when its size is right.
    std::vector<uint8_t> block(16 * 4);
    // 16 pixels of 8 bits by 4 rows are exactly 64 bytes, the size passed along with the block.
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_CALLERMEMORY, 16, 4, 8, 0, nullptr, BOTTOM_LEFT, block.data(), 64), YX_OK);
    EXPECT_EQ(b.pData, block.data());
    // The block belongs to the vector, which is still used below and releases the memory itself.
    Y_FreeBitmap(&b);
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_CALLERMEMORY, 16, 4, 8, 0, nullptr, BOTTOM_LEFT, block.data(), 63),
              YX_ERR_PARAMETER);
    // Even after this refusal the record counts as allocated, so it still has to go through
    // Y_FreeBitmap.
    EXPECT_TRUE(b.uFlags & BITMAP_ALLOCATED);
    Y_FreeBitmap(&b);
    EXPECT_EQ(Y_CreateBitmap(nullptr, ALLOC_MAPPED, 4, 4, 8, 0, nullptr, 0, nullptr, 0), YX_ERR_PARAMETER);
    // An unsupported depth has an error code of its own, apart from the one for other bad
    // arguments.
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 4, 9, 0, nullptr, 0, nullptr, 0), YX_ERR_BPP);
    EXPECT_EQ(Y_CreateBitmap(&b, 12, 4, 4, 8, 0, nullptr, 0, nullptr, 0), YX_ERR_PARAMETER);
}

// ---- height -------------------------------------------------------------------

struct HeightCase {
    // Shown in failure messages and, with its blanks replaced, used as the name of the test case.
    const char *name;
    int bits;
    int kind;
    uint64_t sectionLimit; // makes tiles of a few rows
};

class ChangeHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(ChangeHeight, KeepsRowsAndAddsZeroRows) {
    const HeightCase &c = GetParam();
    const Image src = RandomImage(21, 30, c.bits, 9);
    if (c.sectionLimit)
        YxTestSetSectionLimit(c.sectionLimit);
    struct_YORL_Bitmap b = Make(src, c.bits, c.kind);
    // The limit is not tied to a bitmap, so it is lifted once the bitmap exists; zero stands for
    // no special limit.
    YxTestSetSectionLimit(0);
    const int bpl = b.nBytesPerLine;
    if (c.sectionLimit) {
        ASSERT_TRUE(b.uFlags & BITMAP_TILED);
        YxTestSetSectionLimit(c.sectionLimit); // new tiles are as small
    }
    // Grow by 17 rows (one tile more and a part), then shrink below the start.
    ASSERT_EQ(Y_ChangeBitmapHeight(&b, 47), YX_OK) << c.name;
    EXPECT_EQ(b.nHeight, 47);
    Image got = ImageOf(&b);
    std::vector<uint32_t> expect = src.samples;
    // Samples are in row order, so rows added at the end are simply zeros at the end: 21 * 47
    // values for each channel, of which the first 30 rows are the source.
    expect.resize(static_cast<size_t>(21) * 47 * src.channels, 0);
    EXPECT_EQ(got.samples, expect) << c.name;
    // The data size of compressed storage does not follow from line length times height, so it is
    // checked for the other forms only.
    if (!(b.uFlags & BITMAP_COMPRESSED)) {
        EXPECT_EQ(b.uDataSize, static_cast<uint32_t>(bpl) * 47u);
    }
    // Written rows of the new part read back.
    Fill(&b, src);
    // Goes from 47 rows to 11, below the original 30, so both added and original rows are dropped.
    ASSERT_EQ(Y_ChangeBitmapHeight(&b, 11), YX_OK) << c.name;
    expect.assign(src.samples.begin(), src.samples.begin() + static_cast<size_t>(21) * 11 * src.channels);
    EXPECT_EQ(ImageOf(&b).samples, expect) << c.name;
    // Asking for the present height is accepted and changes nothing.
    ASSERT_EQ(Y_ChangeBitmapHeight(&b, 11), YX_OK);
    // Row 11 held source pixels before the shrink. Growing back by one row must give zeros there,
    // not the old content.
    ASSERT_EQ(Y_ChangeBitmapHeight(&b, 12), YX_OK);
    expect.resize(static_cast<size_t>(21) * 12 * src.channels, 0);
    EXPECT_EQ(ImageOf(&b).samples, expect) << c.name;
    YxTestSetSectionLimit(0);
    Y_FreeBitmap(&b);
}

INSTANTIATE_TEST_SUITE_P(Forms, ChangeHeight,
                         ::testing::Values(HeightCase{"one block", 8, ALLOC_MAPPED, 0},
                                           HeightCase{"one block 24", 24, ALLOC_NOTILES, 0},
                                           HeightCase{"compressed", 1, ALLOC_MAPPED | ALLOC_COMPRESSED, 0},
                                           HeightCase{"tiles", 8, ALLOC_MAPPED, 24 * 7}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "one block 24" becomes "one_block_24".
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST(ChangeHeightArguments, RefusedStates) {
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_ChangeBitmapHeight(nullptr, 5), YX_ERR_BITMAP);
    ASSERT_EQ(Y_InitBitmap(&b, 8, 8, 8), YX_OK);
    // The record has been initialised with a size but not created as a bitmap, and is refused like
    // a null one.
    EXPECT_EQ(Y_ChangeBitmapHeight(&b, 5), YX_ERR_BITMAP);
    std::vector<uint8_t> block(64);
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_CALLERMEMORY, 8, 8, 8, 0, nullptr, 0, block.data(), 64), YX_OK);
    // The block is the caller's, so the library cannot replace it by one of another size.
    EXPECT_EQ(Y_ChangeBitmapHeight(&b, 5), YX_ERR_PARAMETER);
    Y_FreeBitmap(&b);
    ASSERT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 8, 8, 8, 0, nullptr, 0, nullptr, 0), YX_OK);
    EXPECT_EQ(Y_ChangeBitmapHeight(&b, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ChangeBitmapHeight(&b, -3), YX_ERR_PARAMETER);
    // A refused height leaves the bitmap as it was.
    EXPECT_EQ(b.nHeight, 8);
    Y_FreeBitmap(&b);
}

// ---- storage forms of 1-bit bitmaps ----------------------------------------------

TEST(ToggleCompression, TwiceGivesBackTheSamePixels) {
    // 70 pixels are 8 bytes and 6 bits, so lines end inside a byte and both conversions have to
    // handle the partial one.
    const Image src = RandomImage(70, 9, 1, 4);
    struct_YORL_Bitmap b = Make(src, 1);
    // Taken after Make, so the counts include the bitmap's own objects. Two toggles must come back
    // to the same numbers, which shows that each replaced storage was released.
    const YxLiveCounts before = [] {
        YxLiveCounts c;
        YxTestLiveCounts(&c);
        return c;
    }();
    ASSERT_FALSE(b.uFlags & BITMAP_COMPRESSED);
    ASSERT_EQ(Y_ToggleBitmapCompression(&b), YX_OK);
    EXPECT_TRUE(b.uFlags & BITMAP_COMPRESSED);
    EXPECT_EQ(ImageOf(&b).samples, src.samples);
    ASSERT_EQ(Y_ToggleBitmapCompression(&b), YX_OK);
    EXPECT_FALSE(b.uFlags & BITMAP_COMPRESSED);
    EXPECT_EQ(ImageOf(&b).samples, src.samples);
    RGBQUAD q[2];
    EXPECT_EQ(Y_GetBitmapColors(&b, 0, 2, q), YX_OK); // the palette came along
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nViews, before.nViews);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    Y_FreeBitmap(&b);

    // Only 1-bit bitmaps have the two forms; an 8-bit one is refused.
    struct_YORL_Bitmap e = Make(RandomImage(4, 4, 8, 1), 8);
    EXPECT_EQ(Y_ToggleBitmapCompression(&e), YX_ERR_BITMAP);
    Y_FreeBitmap(&e);
    EXPECT_EQ(Y_ToggleBitmapCompression(nullptr), YX_ERR_BITMAP);
}

TEST(DupExpanded, BothWaysKeepPixelsAndTheSource) {
    const Image src = RandomImage(33, 7, 1, 8);
    struct_YORL_Bitmap plain = Make(src, 1);
    struct_YORL_Bitmap packed;
    // The duplicate gets the opposite form of its source: plain becomes compressed here, and
    // compressed becomes plain below.
    ASSERT_EQ(Y_IntDupExpandedBitmap(&packed, &plain), YX_OK);
    EXPECT_TRUE(packed.uFlags & BITMAP_COMPRESSED);
    EXPECT_FALSE(plain.uFlags & BITMAP_COMPRESSED);
    EXPECT_EQ(ImageOf(&packed).samples, src.samples);
    struct_YORL_Bitmap back;
    ASSERT_EQ(Y_IntDupExpandedBitmap(&back, &packed), YX_OK);
    EXPECT_FALSE(back.uFlags & BITMAP_COMPRESSED);
    EXPECT_TRUE(packed.uFlags & BITMAP_COMPRESSED);
    EXPECT_EQ(ImageOf(&back).samples, src.samples);
    // The duplicates share the palette handle: release them as such.
    Y_FreeImage(&back, 0);
    Y_FreeImage(&packed, 0);
    // The one full release, which takes the shared palette with it; doing the same for the
    // duplicates would free that handle more than once.
    Y_FreeBitmap(&plain);
}

} // namespace
