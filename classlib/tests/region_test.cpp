// YBitmapRgn against the display library's region calls made directly on a
// twin bitmap: the same masks for every setter, transform and combine mode;
// the change notification around each change, and the refusals.
#include "pictures.h"

#include <cstring>
#include <functional>

namespace {

constexpr int kW = 40, kH = 30;

// A 24-bit picture of two colours: a red block on grey, the same every time.
void Paint(struct_YORL_Bitmap *b) {
    // The buffer takes the bitmap's own bytes per line, as the put call is given the buffer's size
    // as its byte count. The vector starts zeroed, so bytes past the 40 pixels stay 0.
    std::vector<uint8_t> row(size_t(b->nBytesPerLine));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Both ranges are half open: columns 10 to 24 and rows 5 to 19, 15 by 15 or 225 red
            // pixels. Point (2, 2), where the wand setter starts, lies outside them on grey.
            const bool block = x >= 10 && x < 25 && y >= 5 && y < 20;
            row[size_t(3 * x)] = block ? 255 : 128;
            row[size_t(3 * x + 1)] = block ? 0 : 128;
            row[size_t(3 * x + 2)] = block ? 0 : 128;
        }
        ASSERT_GT(_pY_PutBitmapRow(b, row.data(), y, uint32_t(row.size())), 0);
    }
}

// Fills any bitmap object with the same picture, so two objects made here start out equal. Google
// Test's fatal assertions return from the function they stand in, which is why the helpers that
// use them return void.
void Make(YBitmapBase &b) {
    ASSERT_EQ(b.Create(kW, kH, 24, ORDER_RGB, nullptr, TOP_LEFT, ALLOC_MAPPED, nullptr, 0), 1);
    Paint(b.GetHandle());
}

// The mask the display library makes of a bitmap's region, as stored bytes.
std::vector<uint8_t> MaskOf(struct_YORL_Bitmap *b) {
    // A failure comes back as a single byte holding the negated status, cut to eight bits: -13
    // gives {13}. Two sides that fail with the same status therefore still compare equal.
    struct_YORL_Bitmap mask{};
    const int status = _pY_CreateMaskFromBitmapRgn(b, &mask);
    if (status != 1) return {uint8_t(-status)};
    std::vector<uint8_t> out = Stored(&mask);
    // Stored has already given the bytes as a vector, so the library's mask can go before the
    // return.
    _pY_FreeBitmap(&mask);
    return out;
}

// The bytes of a 1-bit mask object: the class's own mask of a region.
std::vector<uint8_t> ClassMask(YBitmapRgn &rgn) {
    YBitmapBase mask;
    const int status = rgn.CreateMaskFromBitmapRgn(&mask);
    if (status != 1) return {uint8_t(-status)};
    return Stored(mask.GetHandle());
}

class Region : public ::testing::Test {
protected:
    // Runs once for the whole suite. The returned bits must equal the requested ones, so a single
    // library that does not load fails the suite before any test relies on its function pointers.
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    static void TearDownTestSuite() { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY); }
};

// Runs 3 transforms by 7 modes by 8 setters, 168 rounds. Each round changes one bitmap through the
// class and its twin through the direct call, then compares status, mask, area and bounds.
TEST_F(Region, EverySetterMakesTheDisplayCallsMaskOverTransformsAndModes) {
    // The star's edges cross each other, so the fill rule handed to the polygon setter affects
    // which pixels belong to the region.
    POINT star[5] = {{20, 2}, {30, 28}, {5, 10}, {35, 10}, {10, 28}};
    RECT rect{4, 3, 30, 22}, ellipse{2, 2, 36, 26}, round{6, 4, 34, 25};
    // One handle serves both sides in all 21 rounds of the handle setter, so neither call may
    // consume it; the test deletes it after the loops.
    HRGN handle = CreateEllipticRgn(12, 1, 39, 20);
    // a mask from a region of its own
    YBitmapBase maskSource;
    Make(maskSource);
    RECT maskRect{15, 8, 38, 29};
    ASSERT_EQ(_pY_SetBitmapRgnEllipse(maskSource.GetHandle(), nullptr, &maskRect, Y_RGN_SET), 1);
    YBitmapBase mask;
    {
        struct_YORL_Bitmap made{};
        ASSERT_EQ(_pY_CreateMaskFromBitmapRgn(maskSource.GetHandle(), &made), 1);
        // The raw struct is handed to the object here, so this block does not free it as MaskOf
        // does with its own mask.
        mask.SetHandle(&made, 1);
    }
    // Pairs a class call with its direct counterpart. The class call has no transform or mode
    // argument, because those are state of the YBitmapRgn; the direct call takes them each time.
    struct Setter {
        const char *name;
        std::function<int(YBitmapRgn &)> viaClass;
        std::function<int(struct_YORL_Bitmap *, RGNXFORM *, int)> direct;
    };
    // The lambdas capture by reference, so the shapes, handle and mask must outlive the loops. The
    // wand passes 0x105 to the class and 5 to the library: the low bytes agree, and the masks are
    // expected to agree too.
    const std::vector<Setter> setters = {
        {"rect", [&](YBitmapRgn &r) { return r.SetRgnRect(&rect); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) { return _pY_SetBitmapRgnRect(b, x, &rect, m); }},
        {"ellipse", [&](YBitmapRgn &r) { return r.SetRgnEllipse(&ellipse); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) { return _pY_SetBitmapRgnEllipse(b, x, &ellipse, m); }},
        {"round", [&](YBitmapRgn &r) { return r.SetRgnRoundRect(&round, 9, 7); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) { return _pY_SetBitmapRgnRoundRect(b, x, &round, 9, 7, m); }},
        {"polygon", [&](YBitmapRgn &r) { return r.SetRgnPolygon(star, 5, 1); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) { return _pY_SetBitmapRgnPolygon(b, x, star, 5, 1, m); }},
        {"handle", [&](YBitmapRgn &r) { return r.SetRgnHandle(handle); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) { return _pY_SetBitmapRgnHandle(b, x, handle, m); }},
        {"mask", [&](YBitmapRgn &r) { return r.SetRgnFromMask(mask); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *x, int m) {
             return _pY_SetBitmapRgnFromMask(b, x, mask.GetHandle(), m);
         }},
        // the two without a transform
        {"colour", [&](YBitmapRgn &r) { return r.SetRgnColor(RGB(255, 0, 0)); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *, int m) { return _pY_SetBitmapRgnColor(b, RGB(255, 0, 0), m); }},
        {"wand", [&](YBitmapRgn &r) { return r.SetRgnMagicWand(2, 2, 0x105); },
         [&](struct_YORL_Bitmap *b, RGNXFORM *, int m) { return _pY_SetBitmapRgnMagicWand(b, 2, 2, 5, m); }},
    };
    RGNXFORM identity{0, 1, 1, 1, 1, 0, 0};
    // False means the class is given no transform while the direct call still gets the identity,
    // so the first entry also shows that the two are equivalent. The second scales x by 2/1 and y
    // by 1/2, the third x by 1/2 and y by 3/2, each with offsets.
    std::vector<std::pair<bool, RGNXFORM>> transforms = {
        {false, identity}, {true, RGNXFORM{0, 2, 1, 1, 2, 3, -2}}, {true, RGNXFORM{0, 1, 2, 3, 2, -4, 5}}};
    // The seed overlaps the shapes only in part, so that combining has something to act on. With
    // the plain rectangle it shares columns 4 to 21 and rows 3 to 15, 18 by 13 pixels.
    RECT seed{0, 0, 22, 16};
    for (const auto &[use, xform] : transforms)
        for (int mode = 0; mode <= 6; ++mode)
            for (const auto &s : setters) {
                SCOPED_TRACE(std::string(s.name) + " mode " + std::to_string(mode) + " xform " +
                             std::to_string(xform.nXScalarNum));
                // New bitmaps in every round, since a setter changes the region that the next mode
                // would otherwise combine with.
                YBitmapBase ours, twin;
                Make(ours);
                Make(twin);
                ASSERT_EQ(_pY_SetBitmapRgnRect(ours.GetHandle(), nullptr, &seed, Y_RGN_SET), 1);
                ASSERT_EQ(_pY_SetBitmapRgnRect(twin.GetHandle(), nullptr, &seed, Y_RGN_SET), 1);
                YBitmapRgn rgn(&ours, UINT(mode));
                // A local copy, because the loop's record is const and both calls take a pointer
                // to a changeable one.
                RGNXFORM x = xform;
                if (use) rgn.SetRgnXForm(&x);
                const int got = s.viaClass(rgn);
                const int want = s.direct(twin.GetHandle(), &x, mode);
                EXPECT_EQ(got, want);
                EXPECT_EQ(ClassMask(rgn), MaskOf(twin.GetHandle()));
                unsigned long area = 0;
                int twinArea = 0;
                EXPECT_EQ(rgn.GetRgnArea(&area), 1);
                _pY_GetBitmapRgnArea(twin.GetHandle(), &twinArea);
                EXPECT_EQ(area, static_cast<unsigned long>(twinArea));
                // Both start zeroed, so the byte comparison also holds when neither call writes
                // its rectangle.
                RECT a{}, b{};
                EXPECT_EQ(rgn.GetRgnBounds(&a), _pY_GetBitmapRgnBounds(twin.GetHandle(), &x, &b));
                EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
            }
    DeleteObject(reinterpret_cast<HGDIOBJ>(handle));
}

TEST_F(Region, OffsetPointsHandleAndTheTransformRecord) {
    YBitmapBase b;
    Make(b);
    YBitmapRgn rgn(&b, Y_RGN_SET);
    RECT r{2, 3, 10, 8};
    ASSERT_EQ(rgn.SetRgnRect(&r), 1);
    EXPECT_EQ(rgn.BitmapHasRgn(), 1);
    // Left 2 and top 3 become left 8 and top 7. The checks below use that corner: row 7, column 8
    // is inside, while the old corner at row 3, column 2 no longer is.
    ASSERT_EQ(rgn.Offset(4, 6), 1); // rows, then columns
    EXPECT_EQ(rgn.IsPtInRgn(7, 8), 1);
    EXPECT_EQ(rgn.IsPtInRgn(3, 2), 0);
    // a point's y is the row
    POINT inside{8, 7}, swapped{7, 8};
    EXPECT_EQ(rgn.IsPtInRgn(&inside), 1);
    EXPECT_EQ(rgn.IsPtInRgn(&swapped), 0);
    // The test owns this handle and deletes it. The object's region must survive that, as its
    // bounds are read again below.
    HRGN h = rgn.GetRgnHandle();
    ASSERT_NE(h, nullptr);
    RECT box{};
    GetRgnBox(h, &box);
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.top, 7);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    // the transform: kept, then the identity in its place with the record kept
    RGNXFORM x{0, 2, 1, 2, 1, 0, 0}, back{};
    EXPECT_EQ(rgn.SetRgnXForm(&x), 1);
    EXPECT_EQ(rgn.GetRgnXForm(&back), 1);
    EXPECT_EQ(memcmp(&back, &x, sizeof x), 0);
    RECT scaled{};
    ASSERT_EQ(rgn.GetRgnBounds(&scaled), 1);
    // The left edge 8 times 2/1 gives 16; with the transform removed the same call gives 8 again.
    EXPECT_EQ(scaled.left, 16);
    EXPECT_EQ(rgn.SetRgnXForm(nullptr), 1);
    // Filling the record with 0x55 first proves that the call writes zeros into it even though it
    // returns 0. The offsets were 0 already and would otherwise show nothing.
    memset(&back, 0x55, sizeof back);
    EXPECT_EQ(rgn.GetRgnXForm(&back), 0);
    EXPECT_EQ(back.nXScalarNum, 0);
    EXPECT_EQ(back.nYOffset, 0);
    ASSERT_EQ(rgn.GetRgnBounds(&scaled), 1);
    EXPECT_EQ(scaled.left, 8);
    // The setter returns the mode it replaces, here the one given to the constructor.
    EXPECT_EQ(rgn.SetRgnCombineMode(Y_RGN_OR), UINT(Y_RGN_SET));
    EXPECT_EQ(rgn.GetRgnCombineMode(), UINT(Y_RGN_OR));
    EXPECT_EQ(rgn.Free(), 1);
    EXPECT_EQ(rgn.BitmapHasRgn(), 0);
    // a mask of no region: what the display library makes of it, the
    // target's old image gone either way
    YBitmapBase target;
    // The target starts with a 24-bit image, so a depth other than 24 afterwards shows that the
    // old image was dropped.
    Make(target);
    struct_YORL_Bitmap direct{};
    const int want = _pY_CreateMaskFromBitmapRgn(b.GetHandle(), &direct);
    EXPECT_EQ(rgn.CreateMaskFromBitmapRgn(&target), want);
    EXPECT_EQ(target.IsAllocated(), (direct.uFlags & BITMAP_ALLOCATED) != 0);
    EXPECT_NE(target.GetHandle()->nBitsPerPixel, 24);
    if (direct.uFlags & BITMAP_ALLOCATED) _pY_FreeBitmap(&direct);
    // The pointer leads to a live object that is not a bitmap, and the call must refuse it with
    // -1002 rather than write a mask into it.
    EXPECT_EQ(rgn.CreateMaskFromBitmapRgn(reinterpret_cast<YBitmapBase *>(&rgn)), -1002);
    EXPECT_EQ(rgn.SetRgnRect(nullptr), -1002);
    EXPECT_EQ(rgn.SetRgnPolygon(nullptr, 3, 0), -1002);
    EXPECT_EQ(rgn.SetRgnHandle(nullptr), -1002);
}

TEST_F(Region, ABitmapWatchesEveryChangeAndCanVeto) {
    Logged b;
    Make(b);
    b.EnableChangeNotification(1);
    // The companion belongs to the bitmap and is made once, so the test neither deletes it nor
    // gets a second one.
    YBitmapRgn *rgn = static_cast<YBitmapRgn *>(b.Region());
    ASSERT_NE(rgn, nullptr);
    EXPECT_EQ(b.Region(), rgn) << "one companion";
    RECT r{1, 1, 9, 9};
    b.log.clear();
    EXPECT_EQ(rgn->SetRgnRect(&r), 1);
    EXPECT_EQ(rgn->Offset(1, 1), 1);
    EXPECT_EQ(rgn->Free(), 1);
    unsigned long area = 0;
    rgn->GetRgnArea(&area); // reads do not notify
    // Each change logs a pair that differs in the last number: 0 before the work and 2 after
    // success. The first number tells the operation: 18 for a setter, 17 for the offset, 16 for
    // the free.
    EXPECT_EQ(b.log, (ChangeLog{{18, 11, 0}, {18, 11, 2}, {17, 11, 0}, {17, 11, 2}, {16, 11, 0}, {16, 11, 2}}));
    // a veto is the result, the region untouched
    b.log.clear();
    b.refuse = -77;
    EXPECT_EQ(rgn->SetRgnEllipse(&r), -77);
    EXPECT_EQ(YBase::GetErrorFromList(0), -77);
    EXPECT_EQ(rgn->BitmapHasRgn(), 0);
    EXPECT_EQ(b.log, (ChangeLog{{18, 11, 0}}));
    b.refuse = 0;
    // a failure ends only with always-end
    b.log.clear();
    // The rectangle's four values are read as the two points (1, 1) and (9, 9). The starting
    // notice is logged, so the failure comes after it, unlike a veto, which ends the call there.
    EXPECT_EQ(rgn->SetRgnPolygon(&reinterpret_cast<POINT &>(r), 2, 7), -13);
    EXPECT_EQ(b.log, (ChangeLog{{18, 11, 0}}));
    b.EnableAlwaysEndNotification(1);
    b.log.clear();
    EXPECT_EQ(rgn->SetRgnPolygon(&reinterpret_cast<POINT &>(r), 2, 7), -13);
    EXPECT_EQ(b.log, (ChangeLog{{18, 11, 0}, {18, 11, 3}}));
}

TEST_F(Region, AGoneBitmapAndAMissingDisplayLibrary) {
    RECT r{1, 1, 9, 9};
    POINT p{1, 1};
    unsigned long area = 7;
    {
        // On the heap so that it can be destroyed while the region object bound to it lives on.
        auto *b = new YBitmapBase;
        Make(*b);
        YBitmapRgn rgn(b, Y_RGN_SET);
        delete b;
        const std::vector<std::pair<const char *, std::function<int()>>> calls = {
            {"free", [&] { return rgn.Free(); }},
            {"offset", [&] { return rgn.Offset(1, 1); }},
            {"colour", [&] { return rgn.SetRgnColor(0); }},
            {"wand", [&] { return rgn.SetRgnMagicWand(1, 1, 3); }},
            {"rect", [&] { return rgn.SetRgnRect(&r); }},
            {"ellipse", [&] { return rgn.SetRgnEllipse(&r); }},
            {"round", [&] { return rgn.SetRgnRoundRect(&r, 2, 2); }},
            {"polygon", [&] { return rgn.SetRgnPolygon(&p, 1, 0); }},
            {"bounds", [&] { return rgn.GetRgnBounds(&r); }},
            {"mask", [&] { return rgn.CreateMaskFromBitmapRgn(nullptr); }},
        };
        for (const auto &[name, call] : calls) {
            SCOPED_TRACE(name);
            // Each of these must notice the dead bitmap before touching it, even the mask call
            // with its null target.
            EXPECT_EQ(call(), -1017);
            EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
        }
        // The area and handle calls report -1000 where the others report -1017. The handle call
        // can only return null, so its code is read from the error list.
        EXPECT_EQ(rgn.GetRgnArea(&area), -1000);
        EXPECT_EQ(rgn.GetRgnHandle(), nullptr);
        EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
        // These two answer a plain 0, the same as for no region or a point outside; only the error
        // list tells the difference.
        EXPECT_EQ(rgn.BitmapHasRgn(), 0);
        EXPECT_EQ(rgn.IsPtInRgn(1, 1), 0);
        EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
        EXPECT_EQ(rgn.IsValid(), 0);
    }
    Logged b;
    Make(b);
    b.EnableChangeNotification(1);
    b.EnableAlwaysEndNotification(1);
    YBitmapRgn rgn(&b, Y_RGN_SET);
    YBase::UnloadLibraries(YL_DISPLAY);
    // Unloading clears the library's function pointers. This makes sure that the calls below
    // really meet a null pointer.
    ASSERT_EQ(_pY_SetBitmapRgnColor, nullptr);
    EXPECT_EQ(rgn.SetRgnColor(RGB(1, 2, 3)), -1040);
    // The missing function is found after the starting notice, so with always-end switched on the
    // closing notice with 3 still arrives.
    EXPECT_EQ(b.log, (ChangeLog{{18, 11, 0}, {18, 11, 3}}));
    EXPECT_EQ(rgn.GetRgnArea(&area), -1040);
    // A missing library gives a negative code here, while a gone bitmap gave 0, so callers cannot
    // treat every nonzero answer as yes.
    EXPECT_EQ(rgn.BitmapHasRgn(), -1040);
    // Loaded again because the suite's teardown unloads it. Only the display bit is tested, as the
    // result may carry others.
    ASSERT_TRUE(YBase::LoadLibraries(YL_DISPLAY) & YL_DISPLAY);
}

} // namespace
