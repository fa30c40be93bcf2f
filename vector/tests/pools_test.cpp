// The bitmap pool from the inside (the raster objects that use it come
// later): entries are never shared, and releasing one frees its image.
#include "../kernel/veckernel_internal.h"
#include "../../platform/testing/yxplat_testing.h"

#include "vec_testkit.h"

// own namespace: the tests of a program are compiled as one unit
namespace pools_test {

using namespace yx::vec;

namespace {

int GlobalBlocks() {
    YxLiveCounts c{};
    YxTestLiveCounts(&c);
    return c.nGlobalBlocks;
}

TEST(VectorBitmapPool, ReleasingAnEntryFreesItsImage) {
    vt::Drawing d;
    _VECTORBITMAP b{};
    b.nSize = 160;
    struct_YORL_Bitmap image;
    ASSERT_EQ(Y_InitBitmap(&image, 16, 8, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&image, ALLOC_NOTILES), YX_OK);
    b.Bitmap = image;
    const int base = GlobalBlocks();
    int32_t first = -1, second = -1;
    ASSERT_EQ(AcquireBitmap(&d, &b, &first), YX_OK);
    ASSERT_EQ(AcquireBitmap(&d, &b, &second), YX_OK);
    EXPECT_NE(first, second) << "equal bitmaps are not shared";
    EXPECT_GT(GlobalBlocks(), base);
    _VECTORBITMAP out{};
    ASSERT_EQ(ReadBitmap(&d, first, &out), YX_OK);
    EXPECT_EQ(+out.nSize, 160);
    struct_YORL_Bitmap got = out.Bitmap;
    EXPECT_EQ(+got.nWidth, 16);
    EXPECT_NE(+got.pData, +image.pData) << "handed out as a copy";
    Y_FreeBitmap(&got);
    const int held = GlobalBlocks();
    ASSERT_EQ(ReleaseBitmap(&d, first), YX_OK);
    EXPECT_LT(GlobalBlocks(), held) << "the image goes with its entry";
    EXPECT_EQ(+d->Geometry.Bitmaps.nLive, 1);
    EXPECT_EQ(ReleaseBitmap(&d, first), YX_ERR_VEC_BITMAP);
    EXPECT_EQ(ReleaseBitmap(&d, 99), YX_ERR_VEC_BITMAP);
    int32_t blank = -1;
    ASSERT_EQ(AcquireBitmap(&d, nullptr, &blank), YX_OK);
    ASSERT_EQ(ReplaceBitmap(&d, &blank, &b), YX_OK);
    Y_FreeBitmap(&image);
    // the drawing frees what is left
}

TEST(VectorBitmapPool, PoolReadsCheckTheirIndices) {
    vt::Drawing d;
    _VECTORPOINT p;
    _VECTORPEN pen;
    _VECTORBRUSH brush;
    _VECTORFONT font;
    EXPECT_EQ(ReadVertex(&d, 0, &p), YX_ERR_VEC_VERTEX);
    EXPECT_EQ(ReadPen(&d, -1, &pen), YX_ERR_VEC_PEN);
    EXPECT_EQ(ReadBrush(&d, 3, &brush), YX_ERR_VEC_BRUSH);
    EXPECT_EQ(ReadFont(&d, 0, &font), YX_ERR_VEC_FONT);
    const int32_t bad[] = {5};
    EXPECT_EQ(ReleaseVertices(&d, bad, 1), YX_ERR_VEC_VERTEX);
    _VECTORFONT f{};
    f.nSize = 64;
    std::strcpy(f.LogFont.lfFaceName, "Arial");
    int32_t a = -1, b = -1;
    ASSERT_EQ(AcquireFont(&d, &f, &a), YX_OK);
    ASSERT_EQ(AcquireFont(&d, &f, &b), YX_OK);
    EXPECT_EQ(a, b) << "equal fonts share one entry";
    bool changed = true;
    ASSERT_EQ(ReplaceFont(&d, &a, &f, &changed), YX_OK);
    EXPECT_FALSE(changed);
    f.LogFont.lfWeight = 700;
    ASSERT_EQ(ReplaceFont(&d, &a, &f, &changed), YX_OK);
    EXPECT_TRUE(changed);
    EXPECT_NE(a, b);
}

} // namespace

namespace {

// Unbound vertices of one object go in at the end in one step when no slot
// is free: the same slots, bytes, counts and capacity as one at a time,
// also across the move into a large block (past 4 MB); freed slots are
// still filled first, the last freed one before the lowest.
TEST(VectorVertexPool, ManyVerticesAtOnceAsOneByOne) {
    vt::Drawing a, b;
    _VECTORPOINT pts[6];
    int32_t ia[6], ib[1];
    for (int round = 0; round < 26000; ++round) { // 156,000 vertices of 28 bytes
        for (int k = 0; k < 6; ++k) pts[k] = _VECTORPOINT{double(round), double(k), 0.5, 77};
        ASSERT_EQ(AcquireVertices(&a, pts, 6, ia), YX_OK);
        for (int k = 0; k < 6; ++k) {
            ASSERT_EQ(AcquireVertices(&b, &pts[k], 1, ib), YX_OK);
            ASSERT_EQ(ib[0], ia[k]);
        }
    }
    const _VECTORARRAY &va = a->Geometry.Vertices, &vb = b->Geometry.Vertices;
    ASSERT_GT(static_cast<int64_t>(va.nCount) * va.nElementSize, int64_t(4) << 20);
    EXPECT_EQ(va.nCount, vb.nCount);
    EXPECT_EQ(va.nLive, vb.nLive);
    EXPECT_EQ(va.nCapacity, vb.nCapacity);
    EXPECT_EQ(std::memcmp(va.pData, vb.pData, static_cast<size_t>(va.nCount) * va.nElementSize), 0);
    EXPECT_EQ(VertexAt(&a, 7)->nRefCount, 1);
    const int32_t freed[2] = {5, 9};
    ASSERT_EQ(ReleaseVertices(&a, freed, 2), YX_OK);
    const int32_t count = va.nCount;
    ASSERT_EQ(AcquireVertices(&a, pts, 3, ia), YX_OK);
    EXPECT_EQ(ia[0], 9);
    EXPECT_EQ(ia[1], 5);
    EXPECT_EQ(ia[2], count);
}

} // namespace

} // namespace pools_test
