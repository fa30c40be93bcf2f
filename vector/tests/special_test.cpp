// Clones, rasters and stock objects, and the stock shape library.
#include "vec_testkit.h"

#include <yx/yxplatform.h>

#include <cmath>

// own namespace: the tests of a program are compiled as one unit
namespace special_test {

using namespace vt;

namespace {

// EXPECT is used because ASSERT needs a function returning void. If the add fails, the test is
// marked failed but goes on with the zeroed reference returned here.
_VECTORGROUP AddGroup(_VECTORHANDLE *h, const char *name) {
    _VECTORGROUPDESC gd = GroupDesc(name);
    _VECTORGROUP g{};
    EXPECT_EQ(Y_VecAddGroup(h, &gd, &g, 0), YX_OK);
    return g;
}

// The line takes the default pen from Line(), colour 0. The clone tests rely on that to tell a
// member's own pen from the clone's pen, which is 0xFF0000.
_VECTOROBJECT AddToGroup(_VECTORHANDLE *h, const _VECTORGROUP &g, _VECTORPOINT a, _VECTORPOINT b) {
    _VECTORLINE l = Line(a, b);
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObjectToGroup(h, &g, VECTOR_LINE, &l, &o), YX_OK);
    return o;
}

// Builds a descriptor only; nothing is added yet. The pen and brush are filled in but Flags stays
// 0, so the members keep their own pens until a test sets VECTOR_CLONE_USE_PEN. The scale is the
// same on all three axes and rz is in degrees about z.
_VECTORCLONE Clone(const _VECTORGROUP &g, _VECTORPOINT at, double scale = 1, double rz = 0) {
    _VECTORCLONE c{};
    c.Object = Head(VECTOR_CLONE, 164);
    c.Point = at;
    c.Group = g;
    c.Pen = Pen(0xFF0000, 3);
    c.Brush = Brush(0x00FF00);
    c.Scale = P(scale, scale, scale);
    c.Rotation = P(0, 0, rz);
    return c;
}

// Collector for raw enumerations, handed over as the user pointer. It stores copies, so a test can
// look at the lines after the enumeration has returned.
struct Raw {
    std::vector<int> types;
    std::vector<_VECTORLINE> lines;
    static int Collect(_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        auto *r = static_cast<Raw *>(u);
        r->types.push_back(o->nType);
        // The cast is valid only after the type check: the object header is the first member of
        // the line descriptor, so the same pointer addresses the whole line.
        if (o->nType == VECTOR_LINE) r->lines.push_back(*reinterpret_cast<_VECTORLINE *>(o));
        return 1;
    }
};

using CountFn = int (*)();
using PointCountFn = int (*)(int);
using PolyFn = int (*)(int, _VECTORPOLYPOINT *);

// Holds the stock library open for as long as the object lives. The three function pointers lead
// into that library and must not be called after the destructor has run. If loading fails they
// stay null, which the catalogue test checks before its first call.
struct StockLib {
    // Member initializers run before the constructor body, so m is already set when the body tests
    // it.
    HMODULE m = LoadLibraryA("libyxvecstock.so");
    CountFn count = nullptr;
    PointCountFn points = nullptr;
    PolyFn poly = nullptr;
    StockLib() {
        if (!m) return;
        // The step through void * avoids the compiler warning about casting between unrelated
        // function pointer types. A name that is not exported gives null here.
        count = reinterpret_cast<CountFn>(reinterpret_cast<void *>(GetProcAddress(m, "Y_VecStockGetCount")));
        points = reinterpret_cast<PointCountFn>(reinterpret_cast<void *>(GetProcAddress(m, "Y_VecStockGetPointCount")));
        poly = reinterpret_cast<PolyFn>(reinterpret_cast<void *>(GetProcAddress(m, "Y_VecStockGetPolyPoint")));
    }
    ~StockLib() {
        if (m) FreeLibrary(m);
    }
};

// a and b are opposite corners of the box the shape is fitted into. DllName points at a string
// literal, so it must not be written to or freed. hDllInst stays null from the zeroing, which
// leaves the library to be found by name.
_VECTORSTOCK Stock(int id, _VECTORPOINT a, _VECTORPOINT b) {
    _VECTORSTOCK s{};
    s.Object = Head(VECTOR_STOCK, 136);
    s.StockID = id;
    s.DllName = const_cast<char *>("yxvecstock.dll");
    s.Point[0] = a;
    s.Point[1] = b;
    s.Pen = Pen(0x0000FF);
    s.Brush = Brush(0xFFFF00);
    return s;
}

} // namespace

// A raw enumeration replaces a clone by the members of its group, moved and scaled by the clone,
// so the clone's own type must not turn up in the list.
TEST(VectorClone, RawEnumerationFlattensClonesWithTheirTransformation) {
    Drawing d;
    ActiveLayer(&d);
    const _VECTORGROUP g = AddGroup(&d, "G");
    AddToGroup(&d, g, P(-1, 0), P(1, 0));
    // Scale first, then move: the member's ends at x = -1 and 1 become -2 and 2, then 8 and 12
    // around x = 10. Its y of 0 stays 0 under the scale and lands on 5.
    _VECTORCLONE c = Clone(g, P(10, 5), 2);
    _VECTOROBJECT co{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &c, &co), YX_OK);
    Raw raw;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, Raw::Collect, &raw), YX_OK);
    ASSERT_EQ(raw.types, std::vector<int>{VECTOR_LINE});
    EXPECT_NEAR(raw.lines[0].Point[0].x, 8, 1e-9);
    EXPECT_NEAR(raw.lines[0].Point[1].x, 12, 1e-9);
    EXPECT_NEAR(raw.lines[0].Point[0].y, 5, 1e-9);
    EXPECT_EQ(raw.lines[0].Pen.LogPen.lopnColor, 0u); // the group object's own pen

    // a clone of a group of three, with its own pen: three objects, never a clone
    Drawing e;
    // A second drawing keeps the first clone's line out of the count of three.
    ActiveLayer(&e);
    const _VECTORGROUP g3 = AddGroup(&e, "three");
    for (int i = 0; i < 3; ++i) AddToGroup(&e, g3, P(i, 0), P(i, 1));
    _VECTORCLONE c3 = Clone(g3, P(0, 0));
    // This flag is the only setting that differs from the first half as far as pens go; with it
    // the clone's 0xFF0000 replaces the members' colour 0.
    c3.Flags = VECTOR_CLONE_USE_PEN;
    ASSERT_EQ(Y_VecAddObject(&e, nullptr, VECTOR_CLONE, &c3, nullptr), YX_OK);
    Raw raw3;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&e, Raw::Collect, &raw3), YX_OK);
    EXPECT_EQ(raw3.types, std::vector<int>(3, VECTOR_LINE));
    for (const auto &l : raw3.lines) EXPECT_EQ(l.Pen.LogPen.lopnColor, 0xFF0000u);
}

// A group that reached itself through clones could not be flattened, since the walk would have no
// end. Both ways in are tried, adding and setting, with a direct loop (A in A) and one through a
// second group (A in B in A).
TEST(VectorClone, GroupsThatWouldHoldThemselvesAreRefused) {
    Drawing d;
    ActiveLayer(&d);
    const _VECTORGROUP a = AddGroup(&d, "A"), b = AddGroup(&d, "B");
    AddToGroup(&d, a, P(0, 0), P(1, 1));
    AddToGroup(&d, b, P(0, 0), P(1, 1));
    _VECTORCLONE self = Clone(a, P(0, 0));
    EXPECT_EQ(Y_VecAddObjectToGroup(&d, &a, VECTOR_CLONE, &self, nullptr), YX_ERR_PARAMETER);
    _VECTORCLONE ab = Clone(b, P(0, 0));
    _VECTOROBJECT inA{};
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &a, VECTOR_CLONE, &ab, &inA), YX_OK); // A shows B
    _VECTORCLONE ba = Clone(a, P(0, 0));
    EXPECT_EQ(Y_VecAddObjectToGroup(&d, &b, VECTOR_CLONE, &ba, nullptr), YX_ERR_PARAMETER); // B would show A
    // setting the clone in A to show A itself is refused too, and it stays
    _VECTORCLONE to = Clone(a, P(0, 0));
    // inA shows B at this point, which is allowed. Setting has to make the same check as adding,
    // or a loop could be made out of a valid clone.
    EXPECT_EQ(Y_VecSetObject(&d, &inA, VECTOR_CLONE, &to), YX_ERR_PARAMETER);
    _VECTORCLONE back{};
    // Reading the clone back shows that the refused set did not leave it half changed: it still
    // refers to B.
    ASSERT_EQ(Y_VecGetObject(&d, &inA, VECTOR_CLONE, &back), YX_OK);
    EXPECT_EQ(back.Group.nIndex, b.nIndex);
    // a missing group
    _VECTORCLONE gone = Clone(_VECTORGROUP{8, 99}, P(0, 0));
    EXPECT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &gone, nullptr), YX_ERR_VEC_GROUP_NOT_FOUND);
    // a clone on a layer of A (which holds B) enumerates both lines, hits, and has a box
    _VECTORCLONE top = Clone(a, P(100, 0));
    _VECTOROBJECT t{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &top, &t), YX_OK);
    Raw raw;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, Raw::Collect, &raw), YX_OK);
    // One line is A's own, the other is B's, reached through the clone inside A, so nested clones
    // are flattened too. Exactly two also shows that none of the refused clones was stored.
    EXPECT_EQ(raw.types, std::vector<int>(2, VECTOR_LINE));
}

// Exploding puts transformed copies of the members in place of the clone. Both vertex binding
// modes are run because copies that shared vertices with the group would drag its line along when
// they are transformed.
TEST(VectorClone, ExplodingMakesTransformedCopiesAndLeavesTheGroupAlone) {
    for (int mode : {VECTOR_BIND_VERTICES, VECTOR_UNBIND_VERTICES}) {
        Drawing d;
        // Set before the first object is added, so that all vertices of this drawing are stored
        // under the same mode.
        d->nBindVertices = mode;
        ActiveLayer(&d);
        const _VECTORGROUP g = AddGroup(&d, "G");
        const _VECTOROBJECT member = AddToGroup(&d, g, P(-1, 0), P(1, 0));
        // Turned by 90 degrees, the end (-1, 0) goes to x = 0 and y = 1 or -1, and the move then
        // puts it at x = 10. The test takes the absolute y, so it does not pin down the direction
        // of the turn.
        _VECTORCLONE c = Clone(g, P(10, 0), 1, 90);
        c.Flags = VECTOR_CLONE_USE_PEN;
        _VECTOROBJECT co{};
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &c, &co), YX_OK);
        ASSERT_EQ(Y_VecExplodeObject(&d, &co, 0), YX_OK);
        const auto objs = Objects(&d);
        // One object in all: the clone has gone and its single member has taken its place.
        ASSERT_EQ(objs.size(), 1u);
        _VECTORLINE l{};
        ASSERT_EQ(Y_VecGetObject(&d, &objs[0], VECTOR_LINE, &l), YX_OK);
        EXPECT_NEAR(l.Point[0].x, 10, 1e-6);
        EXPECT_NEAR(std::fabs(l.Point[0].y), 1, 1e-6);
        EXPECT_EQ(l.Pen.LogPen.lopnColor, 0xFF0000u);
        _VECTORLINE orig{};
        ASSERT_EQ(Y_VecGetObject(&d, &member, VECTOR_LINE, &orig), YX_OK);
        // Compared exactly, without a tolerance, because the member's stored coordinates must not
        // have been through any arithmetic.
        EXPECT_EQ(orig.Point[0].x, -1) << mode; // the group's own line did not move
        EXPECT_EQ(orig.Point[0].y, 0) << mode;
    }
}

// Follows who owns the pixels: the caller frees what it allocated and what a get returned, while
// the drawing frees its own copy.
TEST(VectorRaster, BitmapsAreCopiedInAndOut) {
    Drawing d;
    ActiveLayer(&d);
    _VECTORRASTER r{};
    r.Object = Head(VECTOR_RASTER, 248);
    r.Point[0] = P(0, 0);
    r.Point[1] = P(20, 10);
    r.Bitmap.nSize = 160;
    // the descriptor is packed: bitmaps are made aside and copied in
    struct_YORL_Bitmap image{};
    // Y_InitBitmap sets the size and depth that Y_AllocateBitmap then needs to make room for the
    // pixels, so the order is fixed.
    ASSERT_EQ(Y_InitBitmap(&image, 4, 3, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&image, ALLOC_NOTILES), YX_OK);
    r.Bitmap.Bitmap = image;
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RASTER, &r, &o), YX_OK);
    // Freed before the object is read back, so a drawing that had kept the caller's pixel pointer
    // would be left with a dangling one.
    Y_FreeBitmap(&image); // the drawing keeps its own copy
    _VECTORRASTER back{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_RASTER, &back), YX_OK);
    EXPECT_EQ(back.Bitmap.Bitmap.nWidth, 4);
    EXPECT_EQ(back.Point[1].x, 20);
    // set replaces the bitmap; a raw enumeration hands out a fresh copy
    Y_VecFreeObject(VECTOR_RASTER, &back);
    struct_YORL_Bitmap other{};
    ASSERT_EQ(Y_InitBitmap(&other, 7, 2, 8), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&other, ALLOC_NOTILES), YX_OK);
    // back still carries the object header and the two points from the get; only its bitmap was
    // freed above. This assignment copies the bitmap record, not the pixels, so back and other now
    // refer to the same image.
    back.Bitmap.Bitmap = other;
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_RASTER, &back), YX_OK);
    // This also releases the pixels made through other, which back shares. Calling Y_FreeBitmap on
    // other as well would free them twice.
    Y_VecFreeObject(VECTOR_RASTER, &back);
    int width = 0;
    // The lambda captures nothing, so it converts to the plain function pointer the call takes;
    // the result travels through the user pointer instead.
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *obj, void *u) {
        *static_cast<int *>(u) = reinterpret_cast<_VECTORRASTER *>(obj)->Bitmap.Bitmap.nWidth;
        return 1;
    };
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, cb, &width), YX_OK);
    EXPECT_EQ(width, 7);
    // One live entry means that the set released the old 4 x 3 image and that enumerating left no
    // extra entry in the pool.
    EXPECT_EQ(d->Geometry.Bitmaps.nLive, 1);
}

// Pins the whole catalogue: the point and figure counts of each shape, closed figures, and a box
// of exactly -1 to 1 on both axes.
TEST(VectorStockShapes, CatalogueCountsBoxesAndFigures) {
    StockLib lib;
    ASSERT_NE(lib.m, nullptr);
    ASSERT_TRUE(lib.count && lib.points && lib.poly);
    ASSERT_EQ(lib.count(), 105);
    // points and figures per shape, in catalogue order
    const int points[105] = {4,   2,   5,   8,   4,   4,   4,   68,  8,   3,   3,   13,  6,   12,  5,   358, 25,  32,
                             30,  373, 260, 262, 128, 92,  11,  121, 123, 33,  68,  118, 68,  54,  72,  95,  87,  7,
                             7,   7,   7,   10,  24,  17,  63,  104, 12,  9,   380, 323, 383, 380, 15,  8,   5,   6,
                             11,  11,  11,  11,  18,  18,  32,  103, 4,   68,  4,   4,   12,  60,  136, 82,  6,   4,
                             4,   13,  5,   5,   129, 262, 262, 4,   10,  3,   3,   86,  67,  115, 307, 267, 44,  24,
                             28,  8,   10,  16,  32,  48,  64,  244, 204, 158, 188, 391, 315, 114, 210};
    // Shapes have one figure unless listed in multi, whose pairs are catalogue index and figure
    // count: {15, 4} says that shape 15 has four figures.
    int figures[105];
    for (int &f : figures) f = 1;
    const std::pair<int, int> multi[] = {{2, 2},  {3, 3},  {15, 4}, {16, 7}, {17, 10}, {18, 4}, {19, 5}, {20, 2},
                                         {21, 3}, {25, 9}, {28, 2}, {29, 2}, {46, 4},  {47, 4}, {48, 4}, {49, 4},
                                         {50, 3}, {66, 4}, {68, 4}, {77, 4}, {78, 4},  {80, 3}, {86, 3}, {87, 3},
                                         {97, 8}, {98, 8}, {99, 8}, {100, 8}, {101, 8}, {102, 8}};
    for (auto [i, n] : multi) figures[i] = n;
    int total = 0;
    for (int i = 0; i < 105; ++i) {
        const int n = lib.points(i);
        // ASSERT, because n sizes the two buffers below; going on with an error code or a wrong
        // count would give poly too little room.
        ASSERT_EQ(n, points[i]) << i;
        total += n;
        std::vector<_VECTORPOINT> pts(static_cast<size_t>(n));
        std::vector<uint8_t> types(static_cast<size_t>(n));
        // The caller provides both arrays and the library fills them. PointCount goes in as 0 and
        // must come back as n, so the library is not told how much room there is.
        _VECTORPOLYPOINT pp{0, pts.data(), types.data()};
        ASSERT_EQ(lib.poly(i, &pp), YX_OK);
        ASSERT_EQ(pp.PointCount, n);
        // Starting values outside the expected box, so the first point replaces all four.
        double x0 = 9, x1 = -9, y0 = 9, y1 = -9;
        int figs = 0, curves = 0;
        EXPECT_EQ(types[0], VECTOR_PT_MOVETO) << i;
        for (int k = 0; k < n; ++k) {
            x0 = std::min(x0, pts[k].x), x1 = std::max(x1, pts[k].x);
            y0 = std::min(y0, pts[k].y), y1 = std::max(y1, pts[k].y);
            EXPECT_EQ(pts[k].z, 0);
            // A new figure may only start once the one before it has been closed. The last figure
            // has no successor, so it is checked after the loop.
            if (types[k] == VECTOR_PT_MOVETO) {
                ++figs;
                if (k > 0) EXPECT_TRUE(types[k - 1] & VECTOR_PT_CLOSEFIGURE) << i << " figure before " << k;
            }
            // Clearing the low bit lets a curve point that also closes its figure count as a curve
            // point: 5 becomes 4.
            if ((types[k] & ~1) == VECTOR_PT_BEZIERTO) ++curves;
        }
        EXPECT_TRUE(types[n - 1] & VECTOR_PT_CLOSEFIGURE) << i;
        EXPECT_EQ(figs, figures[i]) << i;
        EXPECT_EQ(curves > 0, i == 11 || i == 73) << i;
        // The extremes are compared exactly. Fitting a shape into an object's box depends on them,
        // as a smaller outline would not reach the corners.
        EXPECT_EQ(x0, -1) << i;
        EXPECT_EQ(x1, 1) << i;
        EXPECT_EQ(y0, -1) << i;
        EXPECT_EQ(y1, 1) << i;
    }
    // Each count was already held against the table, so this sum guards the table itself against a
    // mistyped entry.
    EXPECT_EQ(total, 8561);
    // the entries given in full
    _VECTORPOINT two[2];
    uint8_t t2[2];
    _VECTORPOLYPOINT line{0, two, t2};
    ASSERT_EQ(lib.poly(1, &line), YX_OK);
    EXPECT_EQ(line.PointCount, 2);
    // The type bytes are checked as plain numbers: 6 is a move, 3 is a line to the point that also
    // closes the figure.
    EXPECT_EQ(t2[0], 6);
    EXPECT_EQ(t2[1], 3);
    EXPECT_EQ(two[0].x, -1);
    EXPECT_EQ(two[0].y, 1);
    // out of range, the record untouched
    EXPECT_EQ(lib.points(104), 210);
    for (int bad : {105, -1}) {
        EXPECT_EQ(lib.points(bad), YX_ERR_RANGE);
        // With null arrays, any attempt to write points would crash, and the 77 shows whether the
        // count was written.
        _VECTORPOLYPOINT untouched{77, nullptr, nullptr};
        EXPECT_EQ(lib.poly(bad, &untouched), YX_ERR_RANGE);
        EXPECT_EQ(untouched.PointCount, 77);
    }
}

// Adding a stock descriptor stores an ordinary poly-draw object, so the library is needed while
// adding and the object is read back as VECTOR_POLYDRAW.
TEST(VectorStockShapes, StockObjectsBecomePolyDrawObjectsInTheirBox) {
    Drawing d;
    ActiveLayer(&d);
    // The shape's -1 to 1 is stretched over the box: the centre is (20, 40) and the half sizes are
    // 10 and 20, so (-1, 1) lands on (10, 60) and (1, -1) on (30, 20).
    _VECTORSTOCK s = Stock(0, P(10, 20), P(30, 60));
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_STOCK, &s, &o), YX_OK);
    EXPECT_EQ(o.nType, VECTOR_POLYDRAW);
    _VECTORPOLYDRAW pd{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_POLYDRAW, &pd), YX_OK);
    ASSERT_EQ(pd.PointCount, 4);
    EXPECT_EQ(pd.Point[0].x, 10);
    EXPECT_EQ(pd.Point[0].y, 60);
    EXPECT_EQ(pd.Point[2].x, 30);
    EXPECT_EQ(pd.Point[2].y, 20);
    EXPECT_EQ(pd.Brush.LogBrush.lbColor, 0xFFFF00u);
    Y_VecFreeObject(VECTOR_POLYDRAW, &pd);
    // In order: a box without height, corners at different z, and an index just past either end of
    // the catalogue. A bad index comes back as YX_ERR_VEC_BAD_TYPE, not as the library's own
    // YX_ERR_RANGE.
    struct Case {
        _VECTORSTOCK s;
        int want;
    } cases[] = {{Stock(3, P(0, 0), P(10, 0)), YX_ERR_PARAMETER},
                 {Stock(3, P(0, 0), P(10, 10, 1)), YX_ERR_PARAMETER},
                 {Stock(105, P(0, 0), P(10, 10)), YX_ERR_VEC_BAD_TYPE},
                 {Stock(-1, P(0, 0), P(10, 10)), YX_ERR_VEC_BAD_TYPE}};
    for (auto &c : cases) EXPECT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_STOCK, &c.s, nullptr), c.want);
    _VECTORSTOCK missing = Stock(0, P(0, 0), P(1, 1));
    missing.DllName = const_cast<char *>("yxnosuchstock.dll");
    EXPECT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_STOCK, &missing, nullptr), YX_ERR_VEC_ENGINE);
    // a module the caller holds
    StockLib lib;
    _VECTORSTOCK held = Stock(11, P(-2, -2), P(2, 2));
    // Without a name, the module handle alone says where the shape comes from.
    held.DllName = nullptr;
    held.hDllInst = reinterpret_cast<HINSTANCE>(lib.m);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_STOCK, &held, &o), YX_OK);
    _VECTORPOINT lo, hi;
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, 0), YX_OK);
    EXPECT_EQ(lo.x, -2);
    EXPECT_EQ(hi.y, 2);
    // Two objects, the first shape and this one: the five refused adds left nothing behind.
    EXPECT_EQ(Types(&d), (std::vector<int>{VECTOR_POLYDRAW, VECTOR_POLYDRAW}));
}

// Group indices mean something only within one drawing, so a copied clone has to be pointed at the
// group of the same name in its new drawing.
TEST(VectorClone, CopiesBetweenDrawingsBringTheirGroupsByName) {
    Drawing src;
    ActiveLayer(&src);
    // Takes the first place in src, so "shape" does not sit where it would in an empty drawing.
    // Copying the index unchanged would then show up as a wrong reference.
    AddGroup(&src, "first");
    const _VECTORGROUP g = AddGroup(&src, "shape");
    AddToGroup(&src, g, P(-1, 0), P(1, 0));
    // Three times the line from -1 to 1, moved to x = 10, runs from 7 to 13; the checks below use
    // both ends.
    _VECTORCLONE c = Clone(g, P(10, 0), 3);
    _VECTOROBJECT co{};
    ASSERT_EQ(Y_VecAddObject(&src, nullptr, VECTOR_CLONE, &c, &co), YX_OK);
    // one object into a drawing without groups: the group comes along
    Drawing dst;
    ActiveLayer(&dst);
    _VECTOROBJECT made{};
    ASSERT_EQ(Y_VecCopyObject(&dst, nullptr, &made, &src, &co), YX_OK);
    _VECTORGROUP there{};
    ASSERT_EQ(Y_VecGetGroupByName(&dst, "shape", &there), YX_OK);
    _VECTORCLONE back{};
    ASSERT_EQ(Y_VecGetObject(&dst, &made, VECTOR_CLONE, &back), YX_OK);
    EXPECT_EQ(back.Group.nIndex, there.nIndex);
    Raw raw;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&dst, Raw::Collect, &raw), YX_OK);
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_NEAR(raw.lines[0].Point[1].x, 13, 1e-9);
    // a whole drawing: boxes of clones follow their groups
    Drawing whole;
    ASSERT_EQ(Y_VecCopy(&whole, &src, VECTOR_FLAGS_REPLACE), YX_OK);
    _VECTORPOINT lo, hi;
    const auto objs = Objects(&whole);
    ASSERT_EQ(objs.size(), 1u);
    // The clone has no points of its own to measure: its box comes from the group, which must
    // therefore be in place in the copy as well.
    ASSERT_EQ(Y_VecGetObjectParallelogram(&whole, &objs[0], &lo, &hi, 0), YX_OK);
    EXPECT_NEAR(lo.x, 7, 1e-9);
    EXPECT_NEAR(hi.x, 13, 1e-9);
}

} // namespace special_test
