// Region records, set operations, the attach step and queries.
#include "display_testkit.h"

#include <cstring>

using namespace dtest;

// These tests check pixel regions attached to bitmaps: shapes are set or combined through the
// Y_SetBitmapRgn calls, then read back through the record, the queries and GDI handles. Expected
// results come from independent sources, either a PixelSet model compared with PixelSet::Of or GDI
// itself through PtInRegion, EqualRgn and GetRgnBox. Shapes and results may pass through an
// RGNXFORM, which holds a view perspective, a numerator and denominator for x and then y, and two
// offsets. A status of 1 means success and negative values mean refusal. A bitmap without a region
// counts as fully covered, which differs from one holding an empty region.
TEST(RegionTable, LoadingTheLibraryRegistersTheTable) {
    YorlDispatchTable t{};
    ASSERT_EQ(Y_GetDisDispatch(&t), 1);
    EXPECT_NE(t.pfnAttachRgn, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(t.pfnIsPtInBitmapRgn), reinterpret_cast<void *>(Y_IsPtInBitmapRgn));
    EXPECT_EQ(reinterpret_cast<void *>(t.pfnCopyYorlRgn), reinterpret_cast<void *>(Y_CopyYorlRgn));
    EXPECT_NE(RegisterClipboardFormatA("Yorvex 8.0 Region"), 0u);
}

TEST(RegionRecord, RowWriterInvariants) {
    Bmp b(20, 20);
    // a region whose first rows are empty: bounds start at the first row with pixels
    const RECT r{3, 5, 9, 8};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &r, Y_RGN_SET), 1);
    const YorlRgn *g = b.b.pRgn;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rcBounds.top, 5);
    EXPECT_EQ(g->rcBounds.bottom, 8);
    // The row table covers only rows from rcBounds.top up to but not including rcBounds.bottom.
    // Rows 5, 6 and 7 give three entries of 8 bytes each, and pRows[0] describes bitmap row 5, not
    // row 0.
    EXPECT_EQ(g->uRowTableSize, 3u * 8u);
    // Each row here holds one left/right pair of 4-byte integers, so the segments of the second
    // row start 8 bytes in. Code that treats nOffset as an element index would read the wrong
    // pair.
    EXPECT_EQ(g->pRows[1].nOffset, 8) << "row offsets are in bytes";
    EXPECT_EQ(g->uSegmentSize, 3u * 8u);
    // empty rows in the middle keep (0, 0)
    const POINT p[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    // The polygon covers columns 0 to 3 of rows 0 and 1. Joined with rows 5 to 7 it moves the top
    // of the bounds to 0, so table indexes now equal bitmap rows and rows 2 to 4 need empty
    // entries.
    ASSERT_EQ(Y_SetBitmapRgnPolygon(&b.b, nullptr, p, 4, Y_POLY_WINDING, Y_RGN_OR), 1);
    g = b.b.pRgn;
    EXPECT_EQ(g->rcBounds.top, 0);
    EXPECT_EQ(g->pRows[3].nCount, 0);
    EXPECT_EQ(g->pRows[3].nOffset, 0);
    EXPECT_EQ(Rows(b.b), (RowMap{{0, {0, 4}}, {1, {0, 4}}, {5, {3, 9}}, {6, {3, 9}}, {7, {3, 9}}}));
}

TEST(RegionCombine, ModesAgainstAPixelModel) {
    // every mode, with and without an existing region, against sets of pixels
    for (int mode = 0; mode <= 6; ++mode)
        for (bool existing : {false, true}) {
            Bmp b(16, 12);
            // Without a region the old operand is the whole bitmap, not the empty set. AND
            // therefore yields just the clipped new rectangle, and OR yields every pixel.
            PixelSet have = PixelSet::Whole(16, 12);
            if (existing) {
                const RECT e{2, 1, 10, 9};
                ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &e, Y_RGN_SET), 1);
                have = PixelSet::Rect(e);
            }
            // Clipping leaves columns 6 to 15 of rows 0 to 4, which is 50 pixels. The existing
            // rectangle has 64 pixels and shares 16 with it, so OR must give 98 and XOR 82.
            const RECT n{6, -3, 20, 5}; // partly outside: clipped in every mode
            ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &n, mode), 1) << mode;
            const PixelSet nw = PixelSet::Rect(n).Clip(16, 12), whole = PixelSet::Whole(16, 12);
            PixelSet want;
            switch (mode) {
            case Y_RGN_AND: want = have & nw; break;
            case Y_RGN_SET: want = nw; break;
            // The two ANDNOT modes are the same subtraction in opposite directions. With the
            // existing region this one keeps 50 - 16 = 34 pixels of the new shape, while the next
            // keeps 64 - 16 = 48 pixels of the old one.
            case Y_RGN_ANDNOTBITMAP: want = nw - have; break;
            case Y_RGN_ANDNOTRGN: want = have - nw; break;
            case Y_RGN_OR: want = have | nw; break;
            case Y_RGN_XOR: want = (nw - have) | (have - nw); break;
            // The remaining mode takes the complement of the new shape within the bitmap and
            // ignores any existing region.
            default: want = whole - nw; break;
            }
            EXPECT_EQ(PixelSet::Of(b.b), want) << "mode " << mode << " existing " << existing;
            ExpectInvariants(b.b.pRgn);
        }
}

TEST(RegionCombine, TouchingSegmentsMergeAndDisjointAndIsEmpty) {
    Bmp b(20, 4);
    // Right edges are exclusive, so the first rectangle ends at column 4 and the second starts at
    // column 5. They touch but share no pixel, which makes OR one continuous run and AND empty.
    const RECT a{0, 0, 5, 1}, c{5, 0, 9, 1};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &a, Y_RGN_SET), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &c, Y_RGN_OR), 1);
    EXPECT_EQ(Rows(b.b), (RowMap{{0, {0, 9}}}));
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &a, Y_RGN_SET), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &c, Y_RGN_AND), 1);
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 1) << "an empty result stays attached";
    int area = -1;
    EXPECT_EQ(Y_GetBitmapRgnArea(&b.b, &area), 1);
    EXPECT_EQ(area, 0);
    // Each pixel must answer 0 here, although the same query answers 1 inside a bitmap with no
    // region. The query takes the row before the column.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(Y_IsPtInBitmapRgn(&b.b, y, x), 0);
    const YorlRgn *g = b.b.pRgn;
    // The bitwise OR of the four edges is 0 only when each edge is 0, so one check covers the
    // whole rectangle.
    EXPECT_EQ(g->rcBounds.left | g->rcBounds.top | g->rcBounds.right | g->rcBounds.bottom, 0);
    EXPECT_EQ(g->pRows, nullptr);
    EXPECT_EQ(g->pSegments, nullptr);
}

TEST(RegionCombine, EmptyRectangleWithSetAndOr) {
    Bmp b(30, 30);
    // Left equals right, so the rectangle holds no pixel although it spans ten rows. OR must then
    // change nothing, while SET must replace the old region with an attached empty one.
    const RECT e{10, 10, 10, 20};
    const RECT k{1, 1, 4, 4};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, Y_RGN_SET), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &e, Y_RGN_OR), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(k));
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &e, Y_RGN_SET), 1);
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 1);
    EXPECT_TRUE(PixelSet::Of(b.b).Empty());
}

TEST(RegionAttach, InvalidArgumentsReleaseTheRegionAndKeepTheBitmaps) {
    Bmp b(10, 10);
    const RECT k{1, 1, 4, 4};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, Y_RGN_SET), 1);
    const PixelSet before = PixelSet::Of(b.b);
    // The snapshot is taken after the first region is attached, so its memory is part of the
    // baseline. A refused call that left its half-built record behind would raise the count
    // compared at the end.
    const YxLiveCounts live = Live();
    // The first two transforms carry view perspectives that are refused, and the last two a zero
    // denominator, first for x and then for y. Each refusal must leave the pixels already attached
    // unchanged.
    for (RGNXFORM x : {RGNXFORM{6, 1, 1, 1, 1, 0, 0}, RGNXFORM{9, 1, 1, 1, 1, 0, 0}, RGNXFORM{0, 1, 0, 1, 1, 0, 0},
                       RGNXFORM{0, 1, 1, 1, 0, 0, 0}}) {
        EXPECT_EQ(Y_SetBitmapRgnRect(&b.b, &x, &k, Y_RGN_OR), -13);
        EXPECT_EQ(PixelSet::Of(b.b), before);
    }
    // Modes run from 0 to 6, so 7 and -1 are the nearest values outside the range.
    EXPECT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, 7), -13);
    EXPECT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, -1), -13);
    // A null bitmap answers -2 here, but the ellipse, round rectangle and handle setters answer
    // -13 for the same mistake. Callers can't treat one code as the null-bitmap status everywhere.
    EXPECT_EQ(Y_SetBitmapRgnRect(nullptr, nullptr, &k, 1), -2);
    EXPECT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, nullptr, 1), -13);
    EXPECT_EQ(PixelSet::Of(b.b), before);
    const YxLiveCounts after = Live();
    EXPECT_EQ(after.nGlobalBlocks, live.nGlobalBlocks) << "the refused records were released";
}

TEST(RegionAttach, HugeRectangleIsBuiltOnlyWhereTheBitmapIs) {
    Bmp b(64, 48);
    // Each edge fits in 32 bits but the width and height of 4,000,000,000 do not. The result must
    // come from clipping to the bitmap, not from walking the rows of the rectangle.
    const RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &huge, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(64, 48));
    // Scaling x by 3 takes 2,000,000,000 to 6,000,000,000, beyond 32 bits, and the shape must
    // still cover the whole bitmap. The bitmap gets the same perspective as the transform, leaving
    // only scale and offset to apply.
    RGNXFORM x{TOP_LEFT, 3, 1, 2, 1, -5, 7};
    b.b.nViewPerspective = TOP_LEFT;
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, &x, &huge, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(64, 48));
    // an empty rectangle four billion rows tall is just empty
    const RECT thin{5, -2000000000, 5, 2000000000};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &thin, Y_RGN_OR), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(64, 48));
    // GDI refuses a shape four billion rows tall; the region stays as it was
    EXPECT_EQ(Y_SetBitmapRgnEllipse(&b.b, nullptr, &huge, Y_RGN_AND), -1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(64, 48));
}

TEST(RegionCopy, CopyDuplicatesRowsAndTheCachedHandle) {
    Bmp b(10, 10);
    const RECT k{1, 2, 7, 9};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b.b, nullptr, &k, Y_RGN_SET), 1);
    HRGN h = nullptr;
    int del = -1;
    // Asking for the handle first makes sure the record holds a cached one for the copy to
    // duplicate. A delete flag of 0 means the handle stays with the region, so the caller must not
    // delete it.
    ASSERT_EQ(Y_IntGetBitmapRgnHandle(&b.b, nullptr, &h, &del), 1);
    EXPECT_EQ(del, 0);
    YorlRgn *copy = nullptr;
    ASSERT_EQ(Y_CopyYorlRgn(&copy, b.b.pRgn), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pRows, b.b.pRgn->pRows);
    EXPECT_NE(copy->hRgn, nullptr);
    // The two records need separate GDI objects with equal contents. With a shared handle,
    // releasing or moving one region's handle would affect the other.
    EXPECT_NE(copy->hRgn, b.b.pRgn->hRgn);
    EXPECT_TRUE(EqualRgn(copy->hRgn, b.b.pRgn->hRgn));
    EXPECT_EQ(copy->hFrameMask, nullptr);
    Bmp c(10, 10);
    c.b.pRgn = copy;
    EXPECT_EQ(PixelSet::Of(c.b), PixelSet::Of(b.b));
    // The pointer starts as a non-null dummy so the test can tell that copying a null region
    // succeeds by writing null, rather than leaving the output alone.
    YorlRgn *none = reinterpret_cast<YorlRgn *>(1);
    EXPECT_EQ(Y_CopyYorlRgn(&none, nullptr), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Y_CopyYorlRgn(nullptr, b.b.pRgn), -13);
}

TEST(RegionQuery, WithoutARegion) {
    Bmp b(7, 5);
    EXPECT_EQ(Y_IsPtInBitmapRgn(&b.b, 0, 0), 1);
    EXPECT_EQ(Y_IsPtInBitmapRgn(&b.b, 5, 0), 0);
    EXPECT_EQ(Y_IsPtInBitmapRgn(nullptr, 0, 0), 0);
    int v = 0;
    EXPECT_EQ(Y_GetBitmapRgnArea(&b.b, &v), 1);
    EXPECT_EQ(v, 35);
    EXPECT_EQ(Y_GetBitmapRgnArea(nullptr, &v), -2);
    EXPECT_EQ(Y_GetBitmapClipSegmentsMax(&b.b, &v), 1);
    // The maximum counts integers, not segments: one segment needs a left and a right value.
    // Callers can size the buffer for Y_GetBitmapClipSegments from it directly.
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Y_GetBitmapClipSegmentsMax(&b.b, nullptr), -13);
    int seg[2] = {}, n = 0;
    EXPECT_EQ(Y_GetBitmapClipSegments(&b.b, 3, seg, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(seg[1], 7);
    EXPECT_EQ(Y_GetBitmapClipSegments(&b.b, 3, seg, nullptr), -13);
    EXPECT_EQ(Y_GetBitmapClipSegments(nullptr, 3, seg, &n), -2);
    RECT r{};
    EXPECT_EQ(Y_GetBitmapRgnBounds(&b.b, nullptr, &r), 1);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 0);
    EXPECT_EQ(Y_BitmapHasRgn(nullptr), 0);
    EXPECT_EQ(Y_FreeBitmapRgn(nullptr), -13);
}

TEST(RegionQuery, SegmentsMaxBoundsAndTransformedBounds) {
    Bmp b(40, 40);
    b.b.nViewPerspective = TOP_LEFT;
    const RECT k{1, 1, 3, 3};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, Y_RGN_SET), 1);
    int v = 0;
    ASSERT_EQ(Y_GetBitmapClipSegmentsMax(&b.b, &v), 1);
    EXPECT_EQ(v, 2);
    int seg[4], n = -1;
    ASSERT_EQ(Y_GetBitmapClipSegments(&b.b, 0, seg, &n), 1);
    EXPECT_EQ(n, 0) << "a row above the bounds has no segment";
    // With x * 2 + 10 and y * 2 + 0, the stored edges 1 and 3 become 12 and 16 across and 2 and 6
    // down.
    RGNXFORM x{TOP_LEFT, 2, 1, 2, 1, 10, 0};
    RECT r{};
    ASSERT_EQ(Y_GetBitmapRgnBounds(&b.b, &x, &r), 1);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 6);
    RGNXFORM bad{6, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(Y_GetBitmapRgnBounds(&b.b, &bad, &r), -13);
}

TEST(RegionQuery, HandlesAndTheirCache) {
    Bmp b(30, 20);
    HRGN h1 = nullptr, h2 = nullptr;
    int del = -1;
    ASSERT_EQ(Y_IntGetBitmapRgnHandle(&b.b, nullptr, &h1, &del), 1);
    EXPECT_EQ(del, 1) << "without a region the caller owns the rectangle";
    DeleteObject(reinterpret_cast<HGDIOBJ>(h1));
    const RECT k{2, 3, 17, 15};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b.b, nullptr, &k, Y_RGN_SET), 1);
    ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, nullptr, &h1), 1);
    ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, nullptr, &h2), 1);
    // The public call gives a separate handle each time, which the caller must delete, while the
    // internal call may lend the cached one and reports this through its delete flag.
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(EqualRgn(h1, h2));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_EQ(PtInRegion(h1, x, y) != 0, Y_IsPtInBitmapRgn(&b.b, y, x) != 0);
    HRGN cached = nullptr;
    ASSERT_EQ(Y_IntGetBitmapRgnHandle(&b.b, nullptr, &cached, &del), 1);
    EXPECT_EQ(del, 0);
    // a transform that only moves reuses the cached handle, moved
    RGNXFORM x{b.b.nViewPerspective, 1, 1, 1, 1, 5, -2};
    HRGN moved = nullptr;
    // The cached GDI object is moved in place, so the handle obtained earlier now describes the
    // shifted shape too. The record's bounds stay in bitmap coordinates, which is why the expected
    // box adds 5 and -2 to them. A lent handle is valid only until the next call that moves or
    // drops it.
    ASSERT_EQ(Y_IntGetBitmapRgnHandle(&b.b, &x, &moved, &del), 1);
    EXPECT_EQ(moved, cached);
    RECT box;
    GetRgnBox(moved, &box);
    RECT want = b.b.pRgn->rcBounds;
    EXPECT_EQ(box.left, want.left + 5);
    EXPECT_EQ(box.top, want.top - 2);
    // an offset of (0, 0) keeps the cache, any other drops it
    ASSERT_EQ(Y_OffsetBitmapRgn(&b.b, 0, 0), 1);
    EXPECT_NE(b.b.pRgn->hRgn, nullptr);
    // Moving the region by one row makes the cached handle stale, so it must be gone afterwards
    // and be built again on demand.
    ASSERT_EQ(Y_OffsetBitmapRgn(&b.b, 1, 0), 1);
    EXPECT_EQ(b.b.pRgn->hRgn, nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h1));
    DeleteObject(reinterpret_cast<HGDIOBJ>(h2));
    EXPECT_EQ(Y_GetBitmapRgnHandle(&b.b, nullptr, nullptr), -13);
}

TEST(RegionQuery, MaskOfTheRegion) {
    Bmp b(23, 9);
    struct_YORL_Bitmap m;
    ASSERT_EQ(Y_CreateMaskFromBitmapRgn(&b.b, &m), 1);
    EXPECT_EQ(MaskSet(m), PixelSet::Whole(23, 9)) << "no region: all index 1";
    // The mask is a bitmap of its own and must be freed before the same structure receives the
    // next one, or its storage would leak.
    Y_FreeBitmap(&m);
    const POINT p[] = {{1, 1}, {20, 2}, {4, 8}};
    ASSERT_EQ(Y_SetBitmapRgnPolygon(&b.b, nullptr, p, 3, Y_POLY_ALTERNATE, Y_RGN_SET), 1);
    ASSERT_EQ(Y_CreateMaskFromBitmapRgn(&b.b, &m), 1);
    EXPECT_EQ(MaskSet(m), PixelSet::Of(b.b));
    EXPECT_EQ(m.pRgn, nullptr);
    Y_FreeBitmap(&m);
    EXPECT_EQ(Y_CreateMaskFromBitmapRgn(nullptr, &m), -13);
    EXPECT_EQ(Y_CreateMaskFromBitmapRgn(&b.b, nullptr), -13);
}

TEST(RegionShapes, ArgumentErrors) {
    Bmp b(10, 10);
    const RECT k{1, 1, 5, 5};
    const POINT p[] = {{0, 0}, {5, 0}, {0, 5}};
    EXPECT_EQ(Y_SetBitmapRgnPolygon(&b.b, nullptr, p, 3, 2, Y_RGN_SET), -13);
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 0);
    EXPECT_EQ(Y_SetBitmapRgnPolygon(&b.b, nullptr, nullptr, 3, 0, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnEllipse(&b.b, nullptr, nullptr, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnEllipse(nullptr, nullptr, &k, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnRoundRect(nullptr, nullptr, &k, 2, 2, Y_RGN_SET), -13);
    // a null handle frees the region whatever the mode
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, Y_RGN_SET), 1);
    // The null handle detaches the region instead of combining with an empty shape. AND with an
    // empty shape would leave an attached region covering nothing, whereas here the bitmap counts
    // as fully covered again.
    EXPECT_EQ(Y_SetBitmapRgnHandle(&b.b, nullptr, nullptr, Y_RGN_AND), 1);
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 0);
    EXPECT_EQ(Y_SetBitmapRgnHandle(nullptr, nullptr, nullptr, Y_RGN_AND), -13);
}

TEST(RegionShapes, OffsetWithoutRegionAndScaledTransform) {
    Bmp b(100, 100);
    // The offset takes rows first, then columns. The implied full region moves down ten rows, and
    // the part pushed past the bottom is clipped, leaving rows 10 to 99.
    ASSERT_EQ(Y_OffsetBitmapRgn(&b.b, 10, 0), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(RECT{0, 10, 100, 100}));
    EXPECT_EQ(Y_OffsetBitmapRgn(nullptr, 1, 1), -2);
    // a shape given with scale 2/1 covers twice the size
    Bmp c(60, 60);
    c.b.nViewPerspective = TOP_LEFT;
    RGNXFORM x{TOP_LEFT, 2, 1, 2, 1, 0, 0};
    const RECT k{3, 4, 10, 9};
    ASSERT_EQ(Y_SetBitmapRgnRect(&c.b, &x, &k, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(c.b), PixelSet::Rect(RECT{6, 8, 20, 18}));
}

TEST(RegionShapes, HandleRegionIsReadAsItsPixels) {
    Bmp b(40, 30);
    HRGN h = CreateEllipticRgn(3, 2, 31, 25);
    HRGN hole = CreateRectRgn(10, 10, 20, 14);
    // Cutting the hole splits rows 10 to 13 into two runs each, so the reader must keep several
    // segments per row and not just the outer edges.
    CombineRgn(h, h, hole, RGN_DIFF);
    ASSERT_EQ(Y_SetBitmapRgnHandle(&b.b, nullptr, h, Y_RGN_SET), 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Y_IsPtInBitmapRgn(&b.b, y, x) != 0, PtInRegion(h, x, y) != 0);
    EXPECT_TRUE(PtInRegion(h, 5, 12)) << "the caller's handle is untouched";
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    DeleteObject(reinterpret_cast<HGDIOBJ>(hole));
}

TEST(RegionTransform, ShapesInAnotherViewComeBackAsTheyWereGiven) {
    // a shape given in caller coordinates of one view perspective is stored in
    // the bitmap's; asking for it in the caller's view gives it back
    const POINT p[] = {{2, 1}, {17, 3}, {9, 12}, {3, 8}};
    for (int vp : {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, RIGHT_TOP, LEFT_TOP, RIGHT_BOTTOM, LEFT_BOTTOM}) {
        // Perspectives from RIGHT_TOP upward swap rows and columns. The bitmap is then made 15 by
        // 21 so that it still measures 21 by 15 in the caller's view and the polygon fits
        // unclipped.
        const bool turned = vp >= RIGHT_TOP;
        Bmp b(turned ? 15 : 21, turned ? 21 : 15);
        b.b.nViewPerspective = vp;
        RGNXFORM x{TOP_LEFT, 1, 1, 1, 1, 0, 0};
        ASSERT_EQ(Y_SetBitmapRgnPolygon(&b.b, &x, p, 4, Y_POLY_WINDING, Y_RGN_SET), 1) << vp;
        HRGN shape = CreatePolygonRgn(p, 4, WINDING);
        int area = 0;
        Y_GetBitmapRgnArea(&b.b, &area);
        RECT box;
        GetRgnBox(shape, &box);
        HRGN back = nullptr;
        ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, &x, &back), 1);
        // The irregular polygon makes a wrong flip or turn visible. The same transform is used for
        // setting and reading, so storing and returning must be exact inverses for each
        // perspective.
        EXPECT_TRUE(EqualRgn(back, shape)) << "view perspective " << vp;
        RECT bounds;
        ASSERT_EQ(Y_GetBitmapRgnBounds(&b.b, &x, &bounds), 1);
        EXPECT_EQ(std::memcmp(&bounds, &box, sizeof box), 0) << "view perspective " << vp;
        const PixelSet pixels = PixelSet::Of(b.b);
        EXPECT_EQ(static_cast<int>(pixels.px.size()), area);
        DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
        DeleteObject(reinterpret_cast<HGDIOBJ>(back));
        ExpectInvariants(b.b.pRgn);
    }
}

TEST(RegionTransform, ScaledHandleRoundsAsTheBoundsDo) {
    Bmp b(10, 10);
    b.b.nViewPerspective = TOP_LEFT;
    const RECT k{1, 2, 4, 5};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &k, Y_RGN_SET), 1);
    // x is enlarged by 3/2 and y reduced to 1/3, so both rounding directions are exercised. The
    // three stored rows 2 to 4 collapse into the single row 1, and the handle must round exactly
    // as the bounds do.
    RGNXFORM x{TOP_LEFT, 3, 2, 1, 3, 4, 1};
    HRGN h = nullptr;
    ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, &x, &h), 1);
    RECT box, bounds;
    GetRgnBox(h, &box);
    ASSERT_EQ(Y_GetBitmapRgnBounds(&b.b, &x, &bounds), 1);
    // x: ceil(1 * 3 / 2) + 4 = 6, ceil(4 * 3 / 2) + 4 = 10; y: floor(2 / 3) + 1 = 1, floor(5 / 3) + 1 = 2
    EXPECT_EQ(bounds.left, 6);
    EXPECT_EQ(bounds.right, 10);
    EXPECT_EQ(bounds.top, 1);
    EXPECT_EQ(bounds.bottom, 2);
    EXPECT_EQ(std::memcmp(&bounds, &box, sizeof box), 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

// Every shape, offset and transform a script can give, at the 32-bit limits:
// each call answers a status, no arithmetic wraps (the sanitized build checks
// it), and what is built stays within the bitmap.
TEST(RegionShapes, ScriptValuesAtTheLimitsAnswerAStatus) {
    // These values sit where plain 32-bit arithmetic breaks: INT_MIN can't be negated, and INT_MAX
    // can't be increased by one.
    const int32_t L[] = {0, 1, -1, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    const RECT rects[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX},
                          {INT_MIN, 0, INT_MIN + 1, 10}, {3, 4, 20, 30}};
    for (int32_t num : L)
        for (int32_t den : {1, -1, 0, INT_MAX, INT_MIN})
            for (int32_t off : {0, INT_MAX, INT_MIN}) {
                RGNXFORM x{TOP_LEFT, num, den, num, den, off, off};
                // The perspectives cover an unflipped view, one mirrored on both axes and one with
                // rows and columns swapped, since each takes a different path through the
                // coordinate arithmetic.
                for (int vp : {TOP_LEFT, BOTTOM_RIGHT, LEFT_BOTTOM}) {
                    Bmp b(40, 30);
                    b.b.nViewPerspective = vp;
                    for (const RECT &r : rects) {
                        // The statuses are not compared, because some combinations, such as a zero
                        // denominator, are refused while others succeed. Regions build up over the
                        // four rectangles, so later calls also combine with earlier results.
                        Y_SetBitmapRgnRect(&b.b, &x, &r, Y_RGN_OR);
                        Y_SetBitmapRgnRoundRect(&b.b, &x, &r, num, num, Y_RGN_XOR);
                        Y_SetBitmapRgnEllipse(&b.b, &x, &r, Y_RGN_SETNOT);
                        const POINT pts[] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}};
                        Y_SetBitmapRgnPolygon(&b.b, &x, pts, 3, Y_POLY_WINDING, Y_RGN_OR);
                    }
                    RECT box;
                    Y_GetBitmapRgnBounds(&b.b, &x, &box);
                    HRGN h = nullptr;
                    if (Y_GetBitmapRgnHandle(&b.b, &x, &h) == 1 && h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
                    int area = -1;
                    // The area query must succeed whether the shapes above were accepted or
                    // refused. Its upper limit is 40 * 30 = 1200, which is also the answer when no
                    // region was attached.
                    ASSERT_EQ(Y_GetBitmapRgnArea(&b.b, &area), 1);
                    EXPECT_LE(area, 40 * 30);
                    // Offsets accumulate on the same bitmap, so later values act on a region
                    // already moved or emptied. The cast turns negative values into large unsigned
                    // ones, for example -1 into 4294967295, for the last numeric argument of the
                    // magic wand.
                    for (int32_t d : L) {
                        Y_OffsetBitmapRgn(&b.b, d, d);
                        Y_IsPtInBitmapRgn(&b.b, d, d);
                        Y_SetBitmapRgnMagicWand(&b.b, d, d, static_cast<uint32_t>(d), Y_RGN_OR);
                    }
                }
            }
}
