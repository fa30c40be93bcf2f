// Region geometry: the table's slots on their own, and kernel operations
// carrying regions as their pixels move (the region's mask must move as the
// same operation moves a mask bitmap).
#include "display_testkit.h"

#include <functional>

using namespace dtest;

namespace {

// Checks that a bitmap's region stays in step with its pixels, by two routes. Slots taken from the
// dispatch table are called directly and the row pairs they leave are compared with hand-worked
// numbers. Ordinary bitmap operations run on a bitmap with a region and on a mask drawn from that
// region beforehand, and the two outcomes are compared as pixel sets. The mask has to be drawn
// before the operation, because afterwards the region has already moved.
YorlDispatchTable Table() {
    YorlDispatchTable t{};
    EXPECT_EQ(Y_GetDisDispatch(&t), 1);
    return t;
}

// A region with a hole, a concave edge and rows of several pairs.
void Shape(struct_YORL_Bitmap &b) {
    const POINT star[] = {{3, 1}, {30, 6}, {5, 20}, {17, 0}, {25, 19}};
    // ASSERT needs a function that returns void, which is why this helper gives back no status; a
    // failure here leaves Shape but not the test that called it.
    ASSERT_EQ(Y_SetBitmapRgnPolygon(&b, nullptr, star, 5, Y_POLY_ALTERNATE, Y_RGN_SET), 1);
    const RECT e{20, 8, 36, 22};
    // XOR removes what the ellipse shares with the star and adds the rest. The ellipse's box ends
    // at column 35 and row 21, which fits the 37 x 23 bitmaps below but runs past the edges of the
    // 30 x 20 ones.
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b, nullptr, &e, Y_RGN_XOR), 1);
}

// Draws the region into a temporary mask, reads that into a set and frees the mask before
// returning, so the caller has nothing to release. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
PixelSet MaskOfRegion(struct_YORL_Bitmap &b) {
    struct_YORL_Bitmap m;
    EXPECT_EQ(Y_CreateMaskFromBitmapRgn(&b, &m), 1);
    PixelSet s = MaskSet(m);
    Y_FreeBitmap(&m);
    return s;
}

// Smallest half-open rectangle around the pixels: the single pixel (3, 1) gives {3, 1, 4, 2}. An
// empty set keeps the start values, with left above right, so it cannot be mistaken for a real
// rectangle.
RECT BoundsOf(const PixelSet &s) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (auto [x, y] : s.px) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
    return r;
}

} // namespace

TEST(RegionGeometry, ScaleByTwoAndByAHalf) {
    const YorlDispatchTable t = Table();
    Bmp b(10, 10);
    const RECT r{1, 1, 2, 2};
    ASSERT_EQ(Y_SetBitmapRgnRect(&b.b, nullptr, &r, Y_RGN_SET), 1);
    ASSERT_EQ(t.pfnScaleRgn(&b.b, 20, 20), 1);
    // Both edges double: the pair [1, 2) becomes [2, 4), and source row 1 is written to target
    // rows 2 and 3.
    EXPECT_EQ(Rows(b.b), (RowMap{{2, {2, 4}}, {3, {2, 4}}}));

    Bmp c(4, 4);
    HRGN h = CreateRectRgn(0, 0, 2, 4);
    HRGN p = CreateRectRgn(3, 1, 4, 2); // a second pair on row 1: [3, 4) -> [2, 2), gone
    CombineRgn(h, h, p, RGN_OR);
    ASSERT_EQ(Y_SetBitmapRgnHandle(&c.b, nullptr, h, Y_RGN_SET), 1);
    ASSERT_EQ(t.pfnScaleRgn(&c.b, 2, 2), 1);
    // source row 0 -> row 0, row 2 -> row 1, odd rows nowhere; [0, 2) -> [0, 1)
    EXPECT_EQ(Rows(c.b), (RowMap{{0, {0, 1}}, {1, {0, 1}}}));
    ExpectInvariants(c.b.pRgn);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    DeleteObject(reinterpret_cast<HGDIOBJ>(p));
    EXPECT_EQ(t.pfnScaleRgn(nullptr, 2, 2), -2);
    ASSERT_EQ(Y_SetBitmapRgnRect(&c.b, nullptr, &r, Y_RGN_SET), 1);
    // The region is set again first, so that the refusal comes from the zero width and not from a
    // bitmap without a region.
    c.b.nWidth = 0; // a current size of 0 cannot be scaled from
    EXPECT_EQ(t.pfnScaleRgn(&c.b, 2, 2), -13);
    c.b.nWidth = 4;
}

TEST(RegionGeometry, MirrorKeepsTheMiddlePairAndFlipReversesRows) {
    const YorlDispatchTable t = Table();
    Bmp b(20, 3);
    HRGN h = CreateRectRgn(1, 0, 3, 1);
    HRGN q = CreateRectRgn(6, 0, 11, 1), s = CreateRectRgn(15, 0, 16, 2);
    CombineRgn(h, h, q, RGN_OR);
    CombineRgn(h, h, s, RGN_OR);
    ASSERT_EQ(Y_SetBitmapRgnHandle(&b.b, nullptr, h, Y_RGN_SET), 1);
    ASSERT_EQ(t.pfnMirrorRgn(&b.b), 1);
    // Mirroring in a width of 20 turns [l, r) into [20 - r, 20 - l): [1, 3) becomes [17, 19), [6,
    // 11) becomes [9, 14) and [15, 16) becomes [4, 5). The pairs must also change order so that
    // each row still runs from left to right, and the middle one of three keeps its place.
    EXPECT_EQ(Rows(b.b), (RowMap{{0, {4, 5, 9, 14, 17, 19}}, {1, {4, 5}}}));
    EXPECT_EQ(b.b.pRgn->rcBounds.left, 4);
    EXPECT_EQ(b.b.pRgn->rcBounds.right, 19);
    ASSERT_EQ(t.pfnFlipRgn(&b.b), 1);
    // With three rows, row y goes to 2 - y: row 0 becomes row 2 and row 1 stays. The list has to
    // be reordered as well, so that rows still ascend.
    EXPECT_EQ(Rows(b.b), (RowMap{{1, {4, 5}}, {2, {4, 5, 9, 14, 17, 19}}}));
    ExpectInvariants(b.b.pRgn);
    for (HRGN x : {h, q, s}) DeleteObject(reinterpret_cast<HGDIOBJ>(x));
    EXPECT_EQ(t.pfnMirrorRgn(nullptr), -2);
    EXPECT_EQ(t.pfnFlipRgn(nullptr), -2);
    EXPECT_EQ(t.pfnMoveRgn(nullptr, 1, 1), -13);
    EXPECT_EQ(t.pfnReverseRgnRows(nullptr, 1), -13);
    Bmp none(5, 5);
    // A bitmap without a region is a success with nothing to do, and no empty record may be made
    // for it.
    EXPECT_EQ(t.pfnMirrorRgn(&none.b), 1);
    EXPECT_EQ(none.b.pRgn, nullptr);
}

TEST(RegionGeometry, WholeTurnsLeaveTheRecordAndItsCacheAlone) {
    const YorlDispatchTable t = Table();
    Bmp b(30, 20);
    Shape(b.b);
    HRGN h;
    int del;
    // Asking for the handle makes the record hold one in hRgn; the loop then compares against it,
    // so a turn that rebuilt the region would show even if the rows came out equal.
    ASSERT_EQ(Y_IntGetBitmapRgnHandle(&b.b, nullptr, &h, &del), 1);
    const RowMap before = Rows(b.b);
    // Angles are in hundredths of a degree, so these are no turn, one full turn and two full turns
    // backwards.
    for (int angle : {0, 36000, -72000}) {
        ASSERT_EQ(t.pfnRotateRgn(&b.b, 30, 20, angle), 1);
        EXPECT_EQ(b.b.pRgn->hRgn, h);
        EXPECT_EQ(Rows(b.b), before);
    }
}

TEST(RegionGeometry, CopyOffsetOverwritesWithoutReleasing) {
    const YorlDispatchTable t = Table();
    Bmp src(30, 20), dst(12, 9);
    Shape(src.b);
    YorlRgn *mine = src.b.pRgn; // the destination "was made from the source": its field is overwritten
    // Both bitmaps now point at one record. If the copy released what it finds in the destination,
    // the source would lose its region, and the comparison below would read freed memory.
    dst.b.pRgn = mine;
    ASSERT_EQ(t.pfnCopyRgnOffset(&dst.b, &src.b, -5, -3), 1);
    ASSERT_NE(dst.b.pRgn, mine);
    PixelSet want;
    // The expected set is the source's pixels shifted by (-5, -3) and cut to the 12 x 9
    // destination: (16, 11) lands on (11, 8), the last pixel kept, while (17, 11) would land on
    // column 12 and is dropped.
    for (auto [x, y] : PixelSet::Of(src.b).px)
        if (x - 5 >= 0 && x - 5 < 12 && y - 3 >= 0 && y - 3 < 9) want.px.emplace(x - 5, y - 3);
    EXPECT_EQ(PixelSet::Of(dst.b), want);
    ExpectInvariants(dst.b.pRgn);
    Bmp bare(4, 4);
    ASSERT_EQ(t.pfnCopyRgnOffset(&dst.b, &bare.b, 0, 0), 1);
    EXPECT_EQ(dst.b.pRgn, nullptr) << "no source region: none, and nothing released";
    EXPECT_EQ(t.pfnCopyRgnOffset(nullptr, &bare.b, 0, 0), -13);
}

TEST(RegionGeometry, KernelOperationsCarryTheRegionWithThePixels) {
    struct Op {
        const char *name;
        // Returns the operation's status and works on the bitmap in place, so that the same entry
        // can be run on the bitmap and on its mask.
        std::function<int(struct_YORL_Bitmap &)> run;
    };
    const Op ops[] = {
        {"flip", [](struct_YORL_Bitmap &b) { return Y_FlipBitmap(&b); }},
        {"reverse", [](struct_YORL_Bitmap &b) { return Y_ReverseBitmap(&b); }},
        {"turn clockwise", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap90(&b, 1, 0, 100); }},
        {"turn anticlockwise", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap90(&b, 0, 0, 100); }},
        {"half turn", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap(&b, 18000, 0, 0); }},
        {"quarter turn", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap(&b, 9000, ROTATE_RESIZE, 0); }},
        {"crop", [](struct_YORL_Bitmap &b) { return Y_CopyBitmapRect(nullptr, &b, 4, 3, 25, 15); }},
        {"copy",
         [](struct_YORL_Bitmap &b) {
             struct_YORL_Bitmap c;
             const int st = Y_CopyBitmap(&c, &b);
             if (st != YX_OK) return st;
             Y_FreeBitmap(&b);
             // The structure is copied whole, so b takes over what c owned. The old b has to be
             // freed before this, or its memory would be lost, and c must not be freed after it.
             b = c;
             return YX_OK;
         }},
        {"colour resolution",
         [](struct_YORL_Bitmap &b) {
             if (b.nBitsPerPixel == 1) return YX_OK; // the mask stays as it is
             struct_YORL_Bitmap c;
             const int st = Y_ColorResBitmap(&b, &c, 8, 1, nullptr, nullptr, 0, nullptr, nullptr);
             if (st != YX_OK) return st;
             Y_FreeBitmap(&b);
             b = c;
             return YX_OK;
         }},
    };
    for (const Op &op : ops)
        for (int vp : {TOP_LEFT, BOTTOM_LEFT, RIGHT_TOP}) {
            Bmp b(37, 23);
            // Set before Shape, so that the region is laid out under this view perspective and not
            // reinterpreted afterwards.
            b.b.nViewPerspective = vp;
            Shape(b.b);
            struct_YORL_Bitmap mask;
            ASSERT_EQ(Y_CreateMaskFromBitmapRgn(&b.b, &mask), 1);
            ASSERT_EQ(op.run(b.b), 1) << op.name;
            ASSERT_EQ(op.run(mask), 1) << op.name;
            // Exact equality is asked for here, because these operations move whole pixels or
            // leave them in place; nothing is resampled.
            EXPECT_EQ(MaskOfRegion(b.b), MaskSet(mask)) << op.name << " view perspective " << vp;
            ExpectInvariants(b.b.pRgn);
            Y_FreeBitmap(&mask);
        }
}

TEST(RegionGeometry, ResizeRotationAndShearFollowWithinAPixel) {
    struct Op {
        const char *name;
        std::function<int(struct_YORL_Bitmap &)> run;
    };
    const Op ops[] = {
        {"enlarge", [](struct_YORL_Bitmap &b) { return Y_SizeBitmap(&b, 81, 52, RESIZE_NORMAL); }},
        {"shrink", [](struct_YORL_Bitmap &b) { return Y_SizeBitmap(&b, 20, 13, RESIZE_NORMAL); }},
        {"rotate 30", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap(&b, 3000, ROTATE_RESIZE, 0); }},
        {"rotate -125", [](struct_YORL_Bitmap &b) { return Y_RotateBitmap(&b, -12500, 0, 0); }},
        {"shear", [](struct_YORL_Bitmap &b) { return Y_ShearBitmap(&b, 2500, 1, 0); }},
        {"shear back", [](struct_YORL_Bitmap &b) { return Y_ShearBitmap(&b, -4000, 1, 0); }},
    };
    for (const Op &op : ops)
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            Bmp b(37, 23);
            b.b.nViewPerspective = vp;
            Shape(b.b);
            struct_YORL_Bitmap mask;
            ASSERT_EQ(Y_CreateMaskFromBitmapRgn(&b.b, &mask), 1);
            ASSERT_EQ(op.run(b.b), 1) << op.name;
            ASSERT_EQ(op.run(mask), 1) << op.name;
            // Bounds can be compared only in images of the same size, so a difference in width
            // ends the test before the tolerances are applied.
            ASSERT_EQ(b.b.nWidth, mask.nWidth);
            const PixelSet got = PixelSet::Of(b.b), want = MaskSet(mask);
            const RECT gb = BoundsOf(got), wb = BoundsOf(want);
            EXPECT_LE(std::abs(gb.left - wb.left), 1) << op.name << " vp " << vp;
            EXPECT_LE(std::abs(gb.top - wb.top), 1) << op.name << " vp " << vp;
            EXPECT_LE(std::abs(gb.right - wb.right), 1) << op.name << " vp " << vp;
            EXPECT_LE(std::abs(gb.bottom - wb.bottom), 1) << op.name << " vp " << vp;
            // the areas differ by at most the pixels along the outline
            const double a = static_cast<double>(got.px.size()), m = static_cast<double>(want.px.size());
            // The allowance grows with the mask: for 200 mask pixels the region may have up to 24
            // more or fewer.
            EXPECT_LE(std::abs(a - m), 0.12 * m) << op.name << " vp " << vp << ": " << a << " vs " << m;
            ExpectInvariants(b.b.pRgn);
            Y_FreeBitmap(&mask);
        }
}

TEST(RegionGeometry, CombineIsRestrictedToTheSourceRegionAndKeepsTheDestinations) {
    Bmp src(20, 20), dst(30, 30);
    src.b.nViewPerspective = dst.b.nViewPerspective = TOP_LEFT; // stored rows are the displayed ones
    Y_FillBitmap(&src.b, RGB(255, 255, 255));
    Y_FillBitmap(&dst.b, RGB(0, 0, 0));
    const RECT s{2, 2, 12, 9}, d{5, 0, 30, 30};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&src.b, nullptr, &s, Y_RGN_SET), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&dst.b, nullptr, &d, Y_RGN_SET), 1);
    const PixelSet dstRegion = PixelSet::Of(dst.b), srcRegion = PixelSet::Of(src.b);
    // White is combined by OR into black, so each pixel the operation reaches turns white and can
    // be counted. The source's (0, 0) lands on the destination's (1, 4).
    ASSERT_EQ(Y_CombineBitmap(&dst.b, 1, 4, 20, 20, &src.b, 0, 0, CB_OP_OR), 1);
    EXPECT_EQ(PixelSet::Of(dst.b), dstRegion) << "the destination's region is put back";
    PixelSet moved;
    for (auto [x, y] : srcRegion.px) moved.px.emplace(x + 1, y + 4);
    // A pixel must lie in both regions. The destination's begins at column 5 and the shift is 1,
    // so source columns 2 and 3 of the ellipse are cut away.
    const PixelSet want = moved & dstRegion;
    PixelSet white;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (Y_GetPixelColor(&dst.b, y, x) == RGB(255, 255, 255)) white.px.emplace(x, y);
    EXPECT_EQ(white, want);
}
