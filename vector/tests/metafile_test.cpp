// Drawings to and from metafiles: records of our own recorder, of pstoedit's
// EMF driver, and metafiles written from drawings played back.
#include "vec_testkit.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <gtest/gtest.h>
#include <uemf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace metafile_test {

using namespace vt;

namespace {

// An object's descriptor, freed at the end of its scope.
template <class T> struct Got {
    T d{};
    int type;
    // The descriptor has to state its size before it is filled. T must be the descriptor type that
    // fits o.nType, so the tests assert the list of types before they read objects. The type is
    // kept because freeing needs it too.
    Got(_VECTORHANDLE *h, const _VECTOROBJECT &o) : type(o.nType) {
        d.Object.nSize = sizeof(T);
        EXPECT_EQ(Y_VecGetObject(h, &o, o.nType, &d), YX_OK);
    }
    // Runs on an early return from a failed ASSERT as well. Don't copy a Got: the copy would hold
    // the same pointers and free them a second time.
    ~Got() { Y_VecFreeObject(type, &d); }
};

// The tolerance covers the arithmetic of the conversion, while z must be exactly 0, since metafile
// records are flat.
void Near(const _VECTORPOINT &p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_EQ(p.z, 0);
}

// An EMF recorded by the callback on a screen-compatible recording DC.
template <class F> HENHMETAFILE Emf(F &&draw) {
    // Without a reference DC or a file name the recording is kept in memory. The handle returned
    // at the end belongs to the caller, who passes it to Convert or deletes it.
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    draw(dc);
    return CloseEnhMetaFile(dc);
}

// Consumes the metafile: it is deleted whether the conversion succeeds or not, so callers must not
// touch the handle again. A test that converts one metafile several times calls the library
// directly.
int Convert(_VECTORHANDLE *h, HENHMETAFILE mf) {
    const int s = Y_VecConvertFromEMF(nullptr, h, mf);
    DeleteEnhMetaFile(mf);
    return s;
}

// A binary PPM (P6, 8 bits) as RGB bytes, the top row first.
struct Ppm {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    // Three bytes per pixel, rows without padding. The cast widens before the multiplication, and
    // the coordinates are not checked, so callers stay within w and h.
    const unsigned char *At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

Ppm ReadPpm(const std::filesystem::path &p) {
    Ppm img;
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int maxv = 0;
    in >> magic >> img.w >> img.h >> maxv;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general could swallow pixel bytes that happen to have such a value.
    in.get();
    EXPECT_EQ(magic, "P6") << p;
    EXPECT_EQ(maxv, 255) << p;
    // The size is checked before it is used to allocate. An unusable header gives an empty
    // picture, which the callers recognise by a width of 0.
    if (magic != "P6" || img.w <= 0 || img.h <= 0 || img.w > 10000 || img.h > 10000) return Ppm{};
    img.px.resize(static_cast<size_t>(img.w) * img.h * 3);
    in.read(reinterpret_cast<char *>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
    EXPECT_TRUE(in) << p;
    return img;
}

// The source picture of the raster saves: a colour per quadrant, each with a
// left-to-right ramp, from a palette of 64 entries (so one picture serves
// both the 8- and the 24-bit save). 48 x 32 keeps the extents unequal.
constexpr int kRasW = 48, kRasH = 32;
// q is 0 and 1 for the top left and right quadrants, 2 and 3 for the bottom ones; k runs from 0 to
// 15 across a quadrant. For (30, 20), q = 3 and k = 6 * 16 / 24 = 4, giving 70 + 16 = 86 in each
// channel. The largest value is 180 + 60 = 240, so a byte holds it. The table is red first but
// RGBQUAD starts with blue, hence the reversed indices.
RGBQUAD RasterColour(int x, int y) {
    static const int base[4][3] = {{180, 20, 20}, {20, 140, 30}, {30, 40, 180}, {70, 70, 70}};
    const int q = (y >= kRasH / 2) * 2 + (x >= kRasW / 2), k = (x % (kRasW / 2)) * 16 / (kRasW / 2);
    const int *c = base[q];
    return RGBQUAD{static_cast<BYTE>(c[2] + 4 * k), static_cast<BYTE>(c[1] + 4 * k), static_cast<BYTE>(c[0] + 4 * k), 0};
}

} // namespace

// Records one call of each kind and checks what it becomes. Window y grows downwards and drawing y
// upwards, so y values come back negated. The moves and state calls make no objects; they show in
// the objects after them.
TEST(Metafile, RecordsBecomeObjectsOnLayerZero) {
    Drawing d;
    HPEN wide = CreatePen(PS_SOLID, 20, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HENHMETAFILE mf = Emf([&](HDC dc) {
        HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(wide));
        HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(blue));
        Rectangle(dc, 10, 20, 110, 70);
        SelectObject(dc, oldPen);
        // The mode is set around the polyline alone, so the checks can tell that an object takes
        // the mode in force when it was recorded and not the last one.
        SetROP2(dc, R2_XORPEN);
        MoveToEx(dc, 5, 5, nullptr);
        const POINT to[2] = {{15, 5}, {15, 25}};
        PolylineTo(dc, to, 2);
        SetROP2(dc, R2_COPYPEN);
        const POINT two[2] = {{1, 2}, {3, 4}};
        // Two points cannot enclose an area: this polygon is expected back as a plain line.
        Polygon(dc, two, 2);
        // The recorder stores the box inclusively as (0, 0)-(10, 6), so the centre is (5, 3) and
        // the radii are 5 and 3.
        Ellipse(dc, 0, 0, 11, 7);
        SetPolyFillMode(dc, WINDING);
        const POINT tri[3] = {{0, 0}, {40, 0}, {20, 30}};
        Polygon(dc, tri, 3);
        MoveToEx(dc, 7, 8, nullptr);
        LineTo(dc, 9, 12);
        const POINT pd[4] = {{0, 0}, {5, 10}, {15, 10}, {20, 0}};
        const BYTE pdTypes[4] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
        PolyDraw(dc, pd, pdTypes, 4);
        // Puts the old brush back so that the blue one is no longer selected when it is deleted
        // below; the pen was put back after the rectangle.
        SelectObject(dc, oldBrush);
    });
    ASSERT_NE(mf, nullptr);
    ASSERT_EQ(Convert(&d, mf), YX_OK);

    ASSERT_EQ(Y_VecGetLayerCount(&d), 1);
    _VECTORLAYER l{};
    ASSERT_EQ(Y_VecGetLayerByName(&d, "0", &l), YX_OK);
    _VECTORLAYERDESC ld{};
    ASSERT_EQ(Y_VecGetLayer(&d, &l, &ld), YX_OK);
    EXPECT_TRUE(ld.bVisible);
    Y_VecFreeLayer(&ld);
    EXPECT_EQ(Y_VecGetBackgroundColor(&d), 0xFFFFFFu);

    const auto objs = Objects(&d);
    ASSERT_EQ(Types(&d), (std::vector<int>{VECTOR_RECTANGLE, VECTOR_POLYLINE, VECTOR_LINE, VECTOR_ELLIPSE,
                                           VECTOR_POLYGON, VECTOR_LINE, VECTOR_POLYDRAW}));
    {
        Got<_VECTORRECTANGLE> r(&d, objs[0]);
        Near(r.d.Point[0], 10, -20);
        Near(r.d.Point[1], 109, -69); // the recorder keeps the box inclusive
        EXPECT_EQ(r.d.Pen.LogPen.lopnWidth.x, 2); // widths are taken in eighths
        EXPECT_EQ(r.d.Pen.LogPen.lopnColor, RGB(255, 0, 0));
        EXPECT_EQ(r.d.Brush.LogBrush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(r.d.Brush.LogBrush.lbColor, RGB(0, 0, 255));
        EXPECT_EQ(r.d.Object.nROP, R2_COPYPEN);
    }
    {
        Got<_VECTORCURVEOPENED> p(&d, objs[1]);
        // PolylineTo was given two points; the third, and first in order, is the current position
        // left by MoveToEx at (5, 5).
        ASSERT_EQ(p.d.PointCount, 3);
        Near(p.d.Point[0], 5, -5);
        Near(p.d.Point[2], 15, -25);
        EXPECT_EQ(p.d.Object.nROP, R2_XORPEN);
    }
    {
        Got<_VECTORLINE> ln(&d, objs[2]);
        Near(ln.d.Point[0], 1, -2);
        Near(ln.d.Point[1], 3, -4);
    }
    {
        Got<_VECTORELLIPSE> e(&d, objs[3]); // box (0, 0, 10, 6)
        Near(e.d.Point, 5, -3);
        EXPECT_EQ(e.d.RadiusX, 5);
        EXPECT_EQ(e.d.RadiusY, 3);
    }
    {
        Got<_VECTORCURVECLOSED> g(&d, objs[4]);
        EXPECT_EQ(g.d.PointCount, 3);
        EXPECT_EQ(g.d.PolyFillMode, WINDING);
    }
    {
        // LineTo takes its start from the MoveToEx before it, not from the polygon drawn in
        // between.
        Got<_VECTORLINE> ln(&d, objs[5]);
        Near(ln.d.Point[0], 7, -8);
        Near(ln.d.Point[1], 9, -12);
    }
    {
        Got<_VECTORPOLYDRAW> p(&d, objs[6]);
        ASSERT_EQ(p.d.PointCount, 4);
        // 6 is a move and 4 a Bézier point, the same values as the PT_ constants given to
        // PolyDraw.
        EXPECT_EQ(std::vector<uint8_t>(p.d.PointType, p.d.PointType + 4), (std::vector<uint8_t>{6, 4, 4, 4}));
        Near(p.d.Point[3], 20, 0);
        EXPECT_EQ(p.d.Brush.LogBrush.lbColor, RGB(0, 0, 255));
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(wide));
    DeleteObject(reinterpret_cast<HGDIOBJ>(blue));
}

// An EMF of one record of each kind, written by libUEMF, with what each
// becomes. Boxes are taken as the records hold them.
namespace {

struct UemfFile {
    std::string path;
    EMFTRACK *et = nullptr;
    EMFHANDLES *eht = nullptr;
    // The header has to be the first record. Its sizes agree with each other: 1000 pixels over 250
    // mm is 4 per mm, the frame of 5000 hundredths of a millimetre is 50 mm, and 50 * 4 gives the
    // 200 pixels of the bounds.
    explicit UemfFile(const std::string &p) : path(p) {
        emf_start(p.c_str(), 100000, 25000, &et);
        htable_create(128, 128, &eht);
        const U_RECTL bounds = rectl_set(point32_set(0, 0), point32_set(199, 199));
        const U_RECTL frame = rectl_set(point32_set(0, 0), point32_set(5000, 5000));
        Put(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(1000, 1000), sizel_set(250, 250), 0));
    }
    // The append takes a copy and frees the record it was given, so the result of a record
    // function can be passed straight in and must not be used afterwards.
    void Put(char *rec) { emf_append(reinterpret_cast<U_ENHMETARECORD *>(rec), et, U_REC_FREE); }
    // The end record comes last, then the track is written to the file and both tables are
    // released. Call it once, after the last Put and before the file is opened for reading.
    void Finish() {
        Put(U_EMREOF_set(0, nullptr, et));
        emf_finish(et, eht);
        emf_free(&et);
        htable_free(&eht);
    }
};

U_RECTL Box(int x0, int y0, int x1, int y1) { return rectl_set(point32_set(x0, y0), point32_set(x1, y1)); }

} // namespace

TEST(MetafileOracle, LibuemfRecordsBecomeTheirObjects) {
    // The process id in the name keeps test programs that run at the same time from writing to one
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("yx_uemf_" + std::to_string(::getpid()) + ".emf")).string();
    UemfFile f(path);
    const U_RECTL none = Box(0, 0, 0, 0);
    // The trailing numbers are the indices of the resulting objects, which the checks below use. A
    // record without a number only changes the state that later records draw with.
    f.Put(U_EMRRECTANGLE_set(Box(10, 20, 110, 70)));                                 // 0
    f.Put(U_EMRMOVETOEX_set(point32_set(5, 5)));
    const U_POINT16 to[2] = {point16_set(15, 5), point16_set(15, 25)};
    f.Put(U_EMRPOLYLINETO16_set(none, 2, to));                                        // 1
    const U_POINT16 two[2] = {point16_set(1, 2), point16_set(3, 4)};
    f.Put(U_EMRPOLYGON16_set(none, 2, two));                                          // 2 line
    f.Put(U_EMRPOLYGON16_set(none, 1, two));                                          // 3 vertex
    f.Put(U_EMRELLIPSE_set(Box(0, 0, 11, 7)));                                        // 4
    uint32_t pen = 0;
    // The call writes the new handle into pen, which the next record selects. From here on shapes
    // carry a red pen whose width of 20 comes out as 2, as in the recorder's test.
    f.Put(createpen_set(&pen, f.eht, logpen_set(U_PS_SOLID, point32_set(20, 0), U_RGB(255, 0, 0))));
    f.Put(selectobject_set(pen, f.eht));
    // The corner size has no place in the result: a rounded rectangle becomes an ordinary one.
    f.Put(U_EMRROUNDRECT_set(Box(1, 2, 3, 4), sizel_set(5, 5)));                      // 5 rectangle
    // In the box with centre (50, 50) the start point (50, 0) is straight up, 90 degrees, and the
    // end point (100, 50) is at 0. Counter-clockwise from 90 to 0 is 270 degrees; the same record
    // after the clockwise setting gives -90.
    f.Put(U_EMRARC_set(Box(0, 0, 100, 100), point32_set(50, 0), point32_set(100, 50))); // 6: 90, 270
    f.Put(U_EMRSETARCDIRECTION_set(U_AD_CLOCKWISE));
    f.Put(U_EMRARC_set(Box(0, 0, 100, 100), point32_set(50, 0), point32_set(100, 50))); // 7: 90, -90
    f.Put(U_EMRSETARCDIRECTION_set(U_AD_COUNTERCLOCKWISE));
    // The box is not square, and the chord takes the smaller half extent as its radius: min(50,
    // 30) = 30. Its centre stays that of the box.
    f.Put(U_EMRCHORD_set(Box(0, 0, 100, 60), point32_set(100, 30), point32_set(50, 0))); // 8: 0, 90, r 30
    f.Put(U_EMRPIE_set(Box(0, 0, 100, 100), point32_set(50, 100), point32_set(0, 50)));  // 9: 270, 270
    f.Put(U_EMRANGLEARC_set(point32_set(40, 40), 20, 30.0f, 60.0f));                     // 10
    f.Put(U_EMRLINETO_set(point32_set(9, 9)));                                           // 11
    // A pixel brings its own colour and a width of 1, whatever pen is selected at that moment.
    f.Put(U_EMRSETPIXELV_set(point32_set(3, 4), U_RGB(1, 2, 3)));                        // 12
    const uint32_t counts[2] = {2, 3};
    const U_POINT16 five[5] = {point16_set(0, 0), point16_set(10, 0), point16_set(0, 10), point16_set(10, 10),
                               point16_set(20, 20)};
    f.Put(U_EMRPOLYPOLYLINE16_set(none, 2, counts, 5, five));                            // 13
    f.Put(U_EMRPOLYPOLYGON16_set(none, 2, counts, 5, five));                             // 14
    const U_POINT16 bez[4] = {point16_set(0, 0), point16_set(5, 10), point16_set(15, 10), point16_set(20, 0)};
    f.Put(U_EMRPOLYBEZIER16_set(none, 4, bez));                                          // 15
    // (libUEMF's poly-draw records lose a type byte: ours are tested with the recorder's)
    f.Finish();

    HENHMETAFILE mf = GetEnhMetaFileA(path.c_str());
    // Removed before the assertion, so that a failure to load doesn't leave the file behind.
    std::filesystem::remove(path);
    ASSERT_NE(mf, nullptr);
    Drawing d;
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    const auto o = Objects(&d);
    ASSERT_EQ(Types(&d), (std::vector<int>{VECTOR_RECTANGLE, VECTOR_POLYLINE, VECTOR_LINE, VECTOR_VERTEX,
                                           VECTOR_ELLIPSE, VECTOR_RECTANGLE, VECTOR_ARC, VECTOR_ARC, VECTOR_CHORD,
                                           VECTOR_PIE, VECTOR_ARC, VECTOR_LINE, VECTOR_VERTEX, VECTOR_POLYDRAW,
                                           VECTOR_POLYDRAW, VECTOR_POLYBEZIER}));
    {
        Got<_VECTORRECTANGLE> r(&d, o[0]);
        Near(r.d.Point[0], 10, -20);
        Near(r.d.Point[1], 110, -70);
    }
    {
        Got<_VECTORCURVEOPENED> p(&d, o[1]);
        ASSERT_EQ(p.d.PointCount, 3);
        Near(p.d.Point[0], 5, -5);
        Near(p.d.Point[1], 15, -5);
    }
    {
        Got<_VECTORVERTEX> v(&d, o[3]);
        Near(v.d.Point, 1, -2);
    }
    {
        Got<_VECTORELLIPSE> e(&d, o[4]);
        Near(e.d.Point, 5, -3);
        EXPECT_EQ(e.d.RadiusX, 5);
        EXPECT_EQ(e.d.RadiusY, 3);
    }
    {
        Got<_VECTORRECTANGLE> r(&d, o[5]);
        EXPECT_EQ(r.d.Pen.LogPen.lopnWidth.x, 2);
        EXPECT_EQ(r.d.Pen.LogPen.lopnColor, RGB(255, 0, 0));
    }
    // start angle, sweep: the end point at a smaller angle than the start
    // takes the long way round counter-clockwise, the short one clockwise
    const struct {
        int at;
        double cx, cy, r, start, sweep;
    } arcs[] = {{6, 50, -50, 50, 90, 270}, {7, 50, -50, 50, 90, -90}, {8, 50, -30, 30, 0, 90},
                {9, 50, -50, 50, 270, 270}, {10, 40, -40, 20, 30, 60}};
    for (const auto &a : arcs) {
        // Arcs have their own descriptor. The chord at index 8 and the pie at index 9 are both
        // read through the pie descriptor.
        if (o[a.at].nType == VECTOR_ARC) {
            Got<_VECTORARC> g(&d, o[a.at]);
            Near(g.d.Point, a.cx, a.cy);
            EXPECT_EQ(g.d.Radius, a.r) << a.at;
            EXPECT_NEAR(g.d.StartAngle, a.start, 1e-6) << a.at;
            EXPECT_NEAR(g.d.SweepAngle, a.sweep, 1e-6) << a.at;
        } else {
            Got<_VECTORPIE> g(&d, o[a.at]);
            Near(g.d.Point, a.cx, a.cy);
            EXPECT_EQ(g.d.Radius, a.r) << a.at;
            EXPECT_NEAR(g.d.StartAngle, a.start, 1e-6) << a.at;
            EXPECT_NEAR(g.d.SweepAngle, a.sweep, 1e-6) << a.at;
        }
    }
    {
        Got<_VECTORLINE> l(&d, o[11]); // from where the angle arc ended
        Near(l.d.Point[1], 9, -9);
    }
    {
        Got<_VECTORVERTEX> v(&d, o[12]);
        Near(v.d.Point, 3, -4);
        EXPECT_EQ(v.d.Pen.LogPen.lopnColor, RGB(1, 2, 3));
        EXPECT_EQ(v.d.Pen.LogPen.lopnWidth.x, 1);
    }
    // The counts 2 and 3 split the five points into two figures, each opened by a move (6) and
    // continued by lines (2). In the closed form the last point of a figure also carries the close
    // bit, 2 | 1 = 3. The open form must come back unfilled.
    for (int at : {13, 14}) {
        Got<_VECTORPOLYDRAW> p(&d, o[at]);
        ASSERT_EQ(p.d.PointCount, 5);
        const bool closed = at == 14;
        const std::vector<uint8_t> want = {6, static_cast<uint8_t>(closed ? 3 : 2), 6, 2,
                                           static_cast<uint8_t>(closed ? 3 : 2)};
        EXPECT_EQ(std::vector<uint8_t>(p.d.PointType, p.d.PointType + 5), want) << at;
        if (!closed) EXPECT_EQ(p.d.Brush.LogBrush.lbStyle, static_cast<UINT>(BS_NULL));
    }
}

// The rest of the conversion table from libUEMF's records: the 32-bit
// point forms, the 16-bit forms not above, ARCTO, the three bitmap records
// (a bitmap's own size for BITBLT and SETDIBITSTODEVICE, the destination
// size for STRETCHDIBITS; a BITBLT without a bitmap makes nothing) and
// both text records (one without characters makes nothing).
TEST(MetafileOracle, LibuemfRecordsOfTheOtherKinds) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("yx_uemf2_" + std::to_string(::getpid()) + ".emf")).string();
    // Uses the same writer as the test above, again with the object indices after the records.
    UemfFile f(path);
    const U_RECTL none = Box(0, 0, 0, 0);
    const U_POINTL four[4] = {point32_set(0, 0), point32_set(5, 10), point32_set(15, 10), point32_set(20, 0)};
    f.Put(U_EMRPOLYBEZIER_set(none, 4, four));                                           // 0 Bézier
    f.Put(U_EMRPOLYGON_set(none, 3, four));                                              // 1 polygon
    f.Put(U_EMRPOLYLINE_set(none, 3, four));                                             // 2 polyline
    f.Put(U_EMRMOVETOEX_set(point32_set(5, 5)));
    // Passing four + 1 leaves out the first point. The current position (5, 5) takes its place, so
    // the curve again has a start, two controls and an end.
    f.Put(U_EMRPOLYBEZIERTO_set(none, 3, four + 1));                                     // 3 Bézier from (5, 5)
    f.Put(U_EMRMOVETOEX_set(point32_set(1, 1)));
    f.Put(U_EMRPOLYLINETO_set(none, 2, four));                                           // 4 polyline from (1, 1)
    const uint32_t counts[2] = {2, 2};
    f.Put(U_EMRPOLYPOLYLINE_set(none, 2, counts, 4, four));                              // 5 poly-draw, open
    f.Put(U_EMRPOLYPOLYGON_set(none, 2, counts, 4, four));                               // 6 poly-draw, closed
    const U_POINT16 three16[3] = {point16_set(2, 3), point16_set(4, 5), point16_set(6, 7)};
    f.Put(U_EMRPOLYLINE16_set(none, 3, three16));                                        // 7 polyline
    f.Put(U_EMRMOVETOEX_set(point32_set(9, 9)));
    f.Put(U_EMRPOLYBEZIERTO16_set(none, 3, three16));                                    // 8 Bézier from (9, 9)
    f.Put(U_EMRARCTO_set(Box(0, 0, 100, 100), point32_set(100, 50), point32_set(50, 0)));  // 9 arc 0, 90
    // a 3 x 2 bitmap of 24 bits, rows padded to 12 bytes
    const U_BITMAPINFOHEADER bh = bitmapinfoheader_set(3, 2, 1, 24, U_BI_RGB, 24, 0, 0, 0, 0);
    // One bitmap description serves the three bitmap records below. The record functions copy it
    // together with the pixels, so it stays ours to free after the last of them.
    PU_BITMAPINFO bmi = bitmapinfo_set(bh, nullptr);
    char px[24] = {};
    const U_XFORM id = xform_set(1, 0, 0, 1, 0, 0);
    // The destination is given as 30 x 30, yet the raster is expected at the bitmap's own 3 x 2.
    f.Put(U_EMRBITBLT_set(none, point32_set(10, 20), point32_set(30, 30), point32_set(0, 0), id, U_RGB(0, 0, 0),
                          U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 24, px));                    // 10 raster, its own size
    f.Put(U_EMRSETDIBITSTODEVICE_set(none, point32_set(30, 40), point32_set(0, 0), point32_set(3, 2),
                                     U_DIB_RGB_COLORS, 0, 2, bmi, 24, px));              // 11 raster
    // Here the destination size counts: 20 x 10 from (50, 60) gives the corners (50, -70) and (70,
    // -60).
    f.Put(U_EMRSTRETCHDIBITS_set(none, point32_set(50, 60), point32_set(20, 10), point32_set(0, 0),
                                 point32_set(3, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, 24, px)); // 12 raster, stretched
    f.Put(U_EMRBITBLT_set(none, point32_set(0, 0), point32_set(5, 5), point32_set(0, 0), id, U_RGB(0, 0, 0),
                          U_DIB_RGB_COLORS, 0x00F00021, nullptr, 0, nullptr));         // a pattern fill: nothing
    std::free(bmi);
    uint32_t dx[2] = {8, 8};
    char ascii[] = "Hi";
    // The text block is allocated by the library and copied into the record, so each one is freed
    // right after its record has been put.
    char *t = emrtext_set(point32_set(7, 8), 2, 1, ascii, U_ETO_NONE, none, dx);
    f.Put(U_EMREXTTEXTOUTA_set(none, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(t)));  // 13 "Hi"
    std::free(t);
    uint16_t wide[2] = {0x57, 0x1F6}; // a unit beyond Latin-1 keeps its low byte
    t = emrtext_set(point32_set(11, 12), 2, 2, wide, U_ETO_NONE, none, dx);
    f.Put(U_EMREXTTEXTOUTW_set(none, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(t)));  // 14 "W\xF6"
    std::free(t);
    // The same wide string with a count of 0: the count decides, not the buffer, and no object
    // appears for it.
    t = emrtext_set(point32_set(11, 12), 0, 2, wide, U_ETO_NONE, none, dx);
    f.Put(U_EMREXTTEXTOUTW_set(none, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(t)));  // no characters: nothing
    std::free(t);
    f.Finish();

    HENHMETAFILE mf = GetEnhMetaFileA(path.c_str());
    std::filesystem::remove(path);
    ASSERT_NE(mf, nullptr);
    Drawing d;
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    const auto o = Objects(&d);
    ASSERT_EQ(Types(&d), (std::vector<int>{VECTOR_POLYBEZIER, VECTOR_POLYGON, VECTOR_POLYLINE, VECTOR_POLYBEZIER,
                                           VECTOR_POLYLINE, VECTOR_POLYDRAW, VECTOR_POLYDRAW, VECTOR_POLYLINE,
                                           VECTOR_POLYBEZIER, VECTOR_ARC, VECTOR_RASTER, VECTOR_RASTER, VECTOR_RASTER,
                                           VECTOR_TEXT, VECTOR_TEXT}));
    // the points of each poly object: the current position first for the -TO forms
    const struct {
        int at;
        std::vector<std::pair<double, double>> pts;
    } polys[] = {{0, {{0, 0}, {5, -10}, {15, -10}, {20, 0}}},
                 {1, {{0, 0}, {5, -10}, {15, -10}}},
                 {2, {{0, 0}, {5, -10}, {15, -10}}},
                 {3, {{5, -5}, {5, -10}, {15, -10}, {20, 0}}},
                 {4, {{1, -1}, {0, 0}, {5, -10}}},
                 {7, {{2, -3}, {4, -5}, {6, -7}}},
                 {8, {{9, -9}, {2, -3}, {4, -5}, {6, -7}}}};
    for (const auto &p : polys) {
        SCOPED_TRACE(p.at);
        // A polygon is read through the closed-curve descriptor; polylines and Béziers share the
        // opened one. Both hold a point count and a point array, so the comparison is the same.
        if (o[p.at].nType == VECTOR_POLYGON) {
            Got<_VECTORCURVECLOSED> g(&d, o[p.at]);
            ASSERT_EQ(g.d.PointCount, static_cast<int>(p.pts.size()));
            for (size_t i = 0; i < p.pts.size(); ++i) Near(g.d.Point[i], p.pts[i].first, p.pts[i].second);
        } else {
            Got<_VECTORCURVEOPENED> g(&d, o[p.at]);
            ASSERT_EQ(g.d.PointCount, static_cast<int>(p.pts.size()));
            for (size_t i = 0; i < p.pts.size(); ++i) Near(g.d.Point[i], p.pts[i].first, p.pts[i].second);
        }
    }
    for (int at : {5, 6}) {
        Got<_VECTORPOLYDRAW> p(&d, o[at]);
        ASSERT_EQ(p.d.PointCount, 4);
        const uint8_t last = at == 6 ? 3 : 2;
        EXPECT_EQ(std::vector<uint8_t>(p.d.PointType, p.d.PointType + 4), (std::vector<uint8_t>{6, last, 6, last}));
        Near(p.d.Point[3], 20, 0);
    }
    {
        Got<_VECTORARC> a(&d, o[9]);
        Near(a.d.Point, 50, -50);
        EXPECT_EQ(a.d.Radius, 50);
        EXPECT_NEAR(a.d.StartAngle, 0, 1e-6);
        EXPECT_NEAR(a.d.SweepAngle, 90, 1e-6);
    }
    // The corners are the lower left and upper right in drawing units. For index 10, two rows
    // downwards from y = 20 reach 22, so y runs from -22 to -20, and three columns run from x = 10
    // to 13.
    const struct {
        int at;
        double x0, y0, x1, y1;
    } rasters[] = {{10, 10, -22, 13, -20}, {11, 30, -42, 33, -40}, {12, 50, -70, 70, -60}};
    for (const auto &r : rasters) {
        SCOPED_TRACE(r.at);
        _VECTORPOINT lo{}, hi{};
        ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o[r.at], &lo, &hi, 0), YX_OK);
        Near(lo, r.x0, r.y0);
        Near(hi, r.x1, r.y1);
    }
    {
        Got<_VECTORTEXT> a(&d, o[13]);
        EXPECT_STREQ(a.d.Text, "Hi");
        Near(a.d.Point, 7, -8);
        Got<_VECTORTEXT> w(&d, o[14]);
        EXPECT_STREQ(w.d.Text, "W\xF6");
        Near(w.d.Point, 11, -12);
    }
}

// Checks that colour, alignment and position are those in force at the call: the state is changed
// between the texts, and each keeps its own.
TEST(Metafile, TextTakesTheDcState) {
    Drawing d;
    HENHMETAFILE mf = Emf([&](HDC dc) {
        SetTextColor(dc, RGB(0, 128, 0));
        SetTextAlign(dc, TA_BOTTOM);
        TextOutA(dc, 30, 40, "Yorvex", 6);
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        // 0x142 loses its high byte and becomes 0x42, the letter B, so the text is expected as
        // "AB".
        const WCHAR w[2] = {0x41, 0x142}; // a unit beyond Latin-1 keeps its low byte
        ExtTextOutW(dc, 5, 6, 0, nullptr, w, 2, nullptr);
        // Right alignment alone leaves the vertical part at its default, the top, which sets no
        // flag of its own.
        SetTextAlign(dc, 2); // TA_RIGHT
        TextOutA(dc, 1, 1, "R", 1);
        // An empty string makes no object, which is why three are counted after four calls.
        TextOutA(dc, 1, 1, "", 0);
    });
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    const auto objs = Objects(&d);
    ASSERT_EQ(objs.size(), 3u);
    {
        Got<_VECTORTEXT> t(&d, objs[0]);
        EXPECT_STREQ(t.d.Text, "Yorvex");
        Near(t.d.Point, 30, -40);
        EXPECT_EQ(t.d.Flags, VECTOR_TEXT_BOTTOM);
        // Text takes the DC's text colour for both its outline and its fill; the pen and brush
        // selected in the DC play no part.
        EXPECT_EQ(t.d.Pen.LogPen.lopnColor, RGB(0, 128, 0));
        EXPECT_EQ(t.d.Brush.LogBrush.lbColor, RGB(0, 128, 0));
        // The height comes from the DC's default font, so only its sign is checked.
        EXPECT_GT(t.d.CharHeight, 0);
        EXPECT_EQ(t.d.CharWidth, 0);
    }
    {
        Got<_VECTORTEXT> t(&d, objs[1]);
        EXPECT_STREQ(t.d.Text, "A\x42");
        EXPECT_EQ(t.d.Flags, VECTOR_TEXT_HCENTER | VECTOR_TEXT_VCENTER);
    }
    {
        Got<_VECTORTEXT> t(&d, objs[2]);
        EXPECT_EQ(t.d.Flags, VECTOR_TEXT_RIGHT);
    }
}

TEST(Metafile, PalettesBecomeTheDrawingsPalette) {
    Drawing d;
    // LOGPALETTE declares a single entry, so this struct repeats its layout with room for two and
    // is cast when the palette is created.
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, 2, {{10, 20, 30, 0}, {200, 100, 50, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE *>(&lp));
    HENHMETAFILE mf = Emf([&](HDC dc) {
        // The palette has to be selected and realized while recording, or the metafile would have
        // no palette record to convert.
        SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
        Rectangle(dc, 0, 0, 2, 2);
    });
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    // The handle used while recording is deleted before the result is read, so the entries below
    // must come from what the metafile carried.
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    HPALETTE got = Y_VecGetPalette(&d);
    ASSERT_NE(got, nullptr);
    PALETTEENTRY e[2]{};
    ASSERT_EQ(GetPaletteEntries(got, 0, 2, e), 2u);
    EXPECT_EQ(e[0].peRed, 10);
    EXPECT_EQ(e[0].peGreen, 20);
    EXPECT_EQ(e[0].peBlue, 30);
    EXPECT_EQ(e[1].peRed, 200);
    EXPECT_EQ(e[1].peBlue, 50);
}

TEST(Metafile, BitmapsBecomeRasters) {
    Drawing d;
    struct {
        BITMAPINFOHEADER h;
    } bmi{};
    bmi.h.biSize = 40;
    bmi.h.biWidth = 3;
    bmi.h.biHeight = 2;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 24;
    // Rows of a DIB are padded to a multiple of four bytes: 3 pixels of 3 bytes make 9, so each
    // row takes 12 and the last three stay zero.
    const uint8_t bits[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 9, 9, 9}};
    HENHMETAFILE mf = Emf([&](HDC dc) {
        // The 3 x 2 source is stretched to 30 x 40 at (10, 20). Its bottom edge is at 60, which
        // gives the corners (10, -60) and (40, -20) below.
        StretchDIBits(dc, 10, 20, 30, 40, 0, 0, 3, 2, bits, reinterpret_cast<const BITMAPINFO *>(&bmi),
                      DIB_RGB_COLORS, SRCCOPY);
        PatBlt(dc, 0, 0, 5, 5, BLACKNESS); // no bitmap: nothing
    });
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    const auto objs = Objects(&d);
    ASSERT_EQ(objs.size(), 1u);
    ASSERT_EQ(objs[0].nType, VECTOR_RASTER);
    // (the descriptor's bitmap record is not aligned: the corners are read instead)
    _VECTORPOINT lo{}, hi{};
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &objs[0], &lo, &hi, 0), YX_OK);
    Near(lo, 10, -60);
    Near(hi, 40, -20);
}

TEST(Metafile, EventsAndFailures) {
    Drawing d;
    EXPECT_EQ(Y_VecConvertFromEMF(nullptr, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecConvertFromEMF(nullptr, &d, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecConvertFromWMF(nullptr, &d, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecConvertToEMF(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Y_VecConvertToWMF(nullptr, nullptr, nullptr), nullptr);

    EventLog log;
    log.Attach(&d);
    HENHMETAFILE mf = Emf([](HDC dc) { Rectangle(dc, 0, 0, 4, 4); });
    // Calls the library and not Convert(), because this one metafile is converted again several
    // times further down.
    EXPECT_EQ(Y_VecConvertFromEMF(nullptr, &d, mf), YX_OK);
    ASSERT_FALSE(log.seen.empty());
    // A conversion is framed by metafile events: one before anything else happens and one at the
    // end, which carries the final status.
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_METAFILE);
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_METAFILE);
    EXPECT_EQ(log.seen.back().status, YX_OK);

    // a refusal before the conversion is the answer, and nothing changes
    log.answer = [](const _VECTOREVENT &e, int) { return e.nEvent == VECTOREVENT_METAFILE ? -77 : 1; };
    EXPECT_EQ(Y_VecConvertFromEMF(nullptr, &d, mf), -77);
    // The one object is from the first conversion: a refused call must not have emptied the
    // drawing or added to it.
    EXPECT_EQ(Objects(&d).size(), 1u);
    log.answer = nullptr;

    // integers that name no metafile are refused before the drawing empties
    for (intptr_t forged : {12345, -7}) {
        EXPECT_EQ(Y_VecConvertFromEMF(nullptr, &d, reinterpret_cast<HENHMETAFILE>(forged)), YX_ERR_VEC_METAFILE);
        EXPECT_EQ(Y_VecConvertFromWMF(nullptr, &d, reinterpret_cast<HMETAFILE>(forged)), YX_ERR_VEC_METAFILE);
    }
    EXPECT_EQ(Objects(&d).size(), 1u);

    // a failing add (a locked layer's drawing refuses) frees the drawing
    d->pfnCallback = nullptr;
    Y_VecSetLocked(&d, 1);
    EXPECT_EQ(Y_VecConvertFromEMF(nullptr, &d, mf), YX_ERR_VEC_LOCKED);
    Y_VecSetLocked(&d, 0);
    // Convert() was not used on this metafile, so it has to be deleted here.
    DeleteEnhMetaFile(mf);
}

// Bounds and frames that span the whole 32-bit range (as LibreOffice writes
// for some pictures) play without overflowing the fitting arithmetic.
TEST(Metafile, BoundsOfTheWholeRange) {
    HENHMETAFILE mf = Emf([](HDC dc) {
        Rectangle(dc, 0, 0, 40, 30);
        MoveToEx(dc, 5, 5, nullptr);
        LineTo(dc, 35, 25);
    });
    // The first call, without a buffer, gives the size; the second fetches the bytes, which are
    // then patched in place.
    std::vector<uint8_t> bits(GetEnhMetaFileBits(mf, 0, nullptr));
    ASSERT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(bits.size()), bits.data()), bits.size());
    DeleteEnhMetaFile(mf);
    // Copies four bytes to an offset in the record. memcpy avoids writing through a cast pointer
    // into a byte buffer.
    auto put = [&](size_t at, int32_t v) { std::memcpy(bits.data() + at, &v, 4); };
    struct Case {
        int32_t bounds[4], frame[4];
    };
    // A width from INT32_MIN to INT32_MAX is 2^32 - 1, which 32 bits with a sign cannot hold. The
    // last case has its edges swapped and a frame without height.
    const Case cases[] = {
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 0, 0}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
        {{0, 0, 40, 30}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
        {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {INT32_MAX, 0, INT32_MIN, 0}},
    };
    for (const Case &c : cases) {
        // The header starts with type and size, 4 bytes each. The bounds follow at 8 and, 16 bytes
        // later, the frame at 24. Each case writes all eight values, so nothing stays from the one
        // before.
        for (int i = 0; i < 4; ++i) put(8 + 4 * size_t(i), c.bounds[i]), put(24 + 4 * size_t(i), c.frame[i]);
        HENHMETAFILE hostile = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
        ASSERT_NE(hostile, nullptr);
        Drawing d;
        const int s = Convert(&d, hostile);
        // Both a conversion and a refusal as a bad metafile are accepted. What counts is that the
        // call returns one of the two and does no overflowing arithmetic on the way.
        EXPECT_TRUE(s == YX_OK || s == YX_ERR_VEC_METAFILE) << s;
    }
}

// A viewport a script set at the 32-bit limits: the conversions to both
// metafile kinds and the paints answer, no extent wrapping (the sanitized
// build checks it).
TEST(Metafile, ViewportsAtTheLimitsConvertAndPaint) {
    Drawing d;
    ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(100, -50));
    _VECTORRECTANGLE r = Rect(P(20, -10), P(60, -40), Pen(RGB(255, 0, 0), 1), Brush(RGB(0, 0, 255)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    const LONG lo = INT32_MIN, hi = INT32_MAX;
    // The whole range, the same with its edges swapped, and two that are extreme in one direction
    // only, so that width and height are each tried beside an ordinary value.
    const RECT vps[] = {{lo, lo, hi, hi}, {hi, hi, lo, lo}, {0, lo, 200, hi}, {lo, 0, hi, 100}};
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, 40, 20, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, 1), YX_OK);
    HDC dc = Y_CreateYorlDC(&b);
    for (const RECT &vp : vps) {
        // The library may turn down a viewport; then there is nothing to convert, and the loop
        // goes on with the next.
        if (Y_VecSetViewport(&d, &vp) != YX_OK) continue;
        // No metafile is an acceptable answer here too, so a handle is deleted only if there is
        // one.
        if (HMETAFILE wmf = Y_VecConvertToWMF(nullptr, &d, nullptr)) DeleteMetaFile(wmf);
        if (HENHMETAFILE emf = Y_VecConvertToEMF(nullptr, &d, nullptr)) DeleteEnhMetaFile(emf);
        // The same rectangle once more, this time as the viewport argument of the conversion and
        // not just as the drawing's own setting.
        if (HENHMETAFILE emf = Y_VecConvertToEMF(nullptr, &d, &vp)) DeleteEnhMetaFile(emf);
        Y_VecPaint(dc, &d, TRUE);
    }
    // The DC draws into the bitmap, so it goes first and the bitmap's memory after it.
    Y_DeleteYorlDC(dc);
    Y_FreeBitmap(&b);
}

// Drawings written as metafiles: the viewport comes back, the pictures play
// as the painter draws, and they read back as the objects drawn.
TEST(Metafile, DrawingsRoundTripThroughBothFormats) {
    Drawing d;
    ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(100, -50));
    _VECTORRECTANGLE r = Rect(P(20, -10), P(60, -40), Pen(RGB(255, 0, 0), 1), Brush(RGB(0, 0, 255)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    const RECT vp{0, 0, 200, 100};
    ASSERT_EQ(Y_VecSetViewport(&d, &vp), YX_OK);
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    Y_VecSetOrigin(&d, nullptr);
    Y_VecSetCamera(&d, nullptr);

    // A viewport other than the drawing's own, passed for this one conversion. The drawing may use
    // it while recording, but must have its own back afterwards.
    const RECT other{0, 0, 100, 50};
    HENHMETAFILE emf = Y_VecConvertToEMF(nullptr, &d, &other);
    ASSERT_NE(emf, nullptr);
    RECT after{};
    Y_VecGetViewport(&d, &after);
    EXPECT_EQ(std::memcmp(&after, &vp, sizeof vp), 0);
    DeleteEnhMetaFile(emf);

    // the EMF played one unit to a pixel equals the drawing realized
    emf = Y_VecConvertToEMF(nullptr, &d, nullptr);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER head{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof head, &head), 0u);
    // The bounds in the header include their last row and column, while a RECT ends before its
    // right and bottom edge. Adding 1 makes the target as large as the picture, so that nothing is
    // scaled.
    const RECT at{head.rclBounds.left, head.rclBounds.top, head.rclBounds.right + 1, head.rclBounds.bottom + 1};
    struct_YORL_Bitmap want{}, got{};
    for (auto *b : {&want, &got}) {
        ASSERT_EQ(Y_InitBitmap(b, 200, 100, 24), YX_OK);
        ASSERT_EQ(Y_AllocateBitmap(b, 1), YX_OK);
        // Both bitmaps start from the same grey, which differs from the colours drawn, so an area
        // painted in only one of them shows up.
        Y_FillBitmap(b, 0x808080);
    }
    ASSERT_EQ(Y_VecRealize(&want, &d, TRUE), YX_OK);
    HDC dc = Y_CreateYorlDC(&got);
    EXPECT_TRUE(PlayEnhMetaFile(dc, emf, &at));
    Y_DeleteYorlDC(dc);
    // every pixel of either has its colour within a pixel in the other (the
    // fit of the picture's frame may move a line's steps by one)
    std::vector<std::vector<uint32_t>> px(2, std::vector<uint32_t>(200 * 100));
    // One row buffer serves both bitmaps, since they are created with the same size and depth.
    std::vector<uint8_t> row(static_cast<size_t>(want.nBytesPerLine));
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 100; ++y) {
            Y_GetBitmapRow(k ? &got : &want, row.data(), y, static_cast<uint32_t>(row.size()));
            for (int x = 0; x < 200; ++x)
                px[k][y * 200 + x] = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
        }
    int unmatched = 0;
    // Compares in both directions: want against got finds things the metafile lost, got against
    // want finds things it added. A single direction would let one of the two pass.
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const uint32_t c = px[k][y * 200 + x];
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        // The range check comes before the lookup, so neighbours beyond the border
                        // count as no match and are not read.
                        found = xx >= 0 && yy >= 0 && xx < 200 && yy < 100 && px[1 - k][yy * 200 + xx] == c;
                    }
                unmatched += !found;
            }
    EXPECT_EQ(unmatched, 0);
    Y_FreeBitmap(&want);
    Y_FreeBitmap(&got);

    Drawing back;
    ASSERT_EQ(Y_VecConvertFromEMF(nullptr, &back, emf), YX_OK);
    DeleteEnhMetaFile(emf);
    int lines = 0, fills = 0;
    // A line may come back as a line or a polyline and the rectangle as a rectangle or a polygon,
    // so either form is counted.
    for (int t : Types(&back)) lines += t == VECTOR_LINE || t == VECTOR_POLYLINE, fills += t == VECTOR_RECTANGLE || t == VECTOR_POLYGON;
    EXPECT_GE(lines, 1);
    EXPECT_GE(fills, 1);

    HMETAFILE wmf = Y_VecConvertToWMF(nullptr, &d, nullptr);
    ASSERT_NE(wmf, nullptr);
    Drawing fromWmf;
    ASSERT_EQ(Y_VecConvertFromWMF(nullptr, &fromWmf, wmf), YX_OK);
    DeleteMetaFile(wmf);
    // Both formats record the same drawing, so their conversions should give the same kinds of
    // objects in the same order.
    EXPECT_EQ(Types(&fromWmf), Types(&back));
}

// A drawing without a viewport is recorded whole: its objects' extent in a
// frame of that shape (2048 pixels on the longer side), whatever its stored
// extent and view; colours, the background too, as RGB values though the
// drawing has a palette; the caller's drawing is left as it was.
TEST(Metafile, DrawingsWithoutAViewportAreRecordedWhole) {
    Drawing d;
    ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(100, 50));
    // An extent twenty times as wide as the line. If the conversion used it, the picture's shape
    // would be square and the bounds checked below would not fit.
    const _VECTORPOINT far0 = P(-1000, -1000), far1 = P(1000, 1000); // a stale extent
    ASSERT_EQ(Y_VecSetParallelogram(&d, &far0, &far1), YX_OK);
    RGBQUAD q[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    HPALETTE pal = Y_CreatePalette(q, 2);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(Y_VecSetPalette(&d, pal), YX_OK);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    // The top byte 1 marks the value as an index into the palette, and entry 1 above is white.
    ASSERT_EQ(Y_VecSetBackgroundColor(&d, 0x01000001), YX_OK); // PALETTEINDEX(1): white
    HENHMETAFILE emf = Y_VecConvertToEMF(nullptr, &d, nullptr);
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER head{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof head, &head), 0u);
    // The line spans 100 x 50, so its frame is 2048 x 1024 pixels. Bounds include their last
    // pixel, which makes the differences 2047 and 1023.
    EXPECT_NEAR(head.rclBounds.right - head.rclBounds.left, 2047, 2);
    EXPECT_NEAR(head.rclBounds.bottom - head.rclBounds.top, 1023, 2);
    // no colour of a pen, brush or background is a palette index
    const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> bits(n);
    GetEnhMetaFileBits(emf, n, bits.data());
    DeleteEnhMetaFile(emf);
    int brushes = 0;
    // Walks the metafile record by record: each starts with its type and its size in bytes, and
    // the size leads to the next.
    for (size_t at = 0; at + 8 <= bits.size();) {
        uint32_t type, size;
        std::memcpy(&type, &bits[at], 4);
        std::memcpy(&size, &bits[at + 4], 4);
        // A size under 8 could not even cover the two fields just read, and a size of 0 would keep
        // the loop in place. One that runs past the end stops the walk too.
        if (size < 8 || at + size > bits.size()) break;
        uint32_t colour = 0;
        if (type == 39 && size >= 24) { // EMR_CREATEBRUSHINDIRECT: style, colour, hatch
            std::memcpy(&colour, &bits[at + 16], 4);
            // The background is painted before the objects, so its brush is the first one created.
            // Its colour must be the palette's white and not the index.
            if (brushes++ == 0) EXPECT_EQ(colour, 0xFFFFFFu) << "the background";
        }
        // The pen record has a handle, a style and a width of two values after its type and size,
        // which puts the colour at 24, against 16 in the brush record.
        if (type == 38 && size >= 28) std::memcpy(&colour, &bits[at + 24], 4); // EMR_CREATEPEN
        // A set top byte would mean a palette index. Records of other kinds leave colour at 0 and
        // pass without being examined.
        EXPECT_EQ(colour & 0xFF000000u, 0u) << "record " << type;
        at += size;
    }
    EXPECT_GE(brushes, 1);
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(&d, &lo, &hi);
    // The old extent, the indexed background and the empty viewport are all still there: the
    // choices made for the recording did not reach the caller's drawing.
    EXPECT_EQ(lo.x, -1000);
    EXPECT_EQ(Y_VecGetBackgroundColor(&d), 0x01000001u);
    RECT vp{1, 1, 1, 1};
    Y_VecGetViewport(&d, &vp);
    EXPECT_EQ(vp.right - vp.left, 0);
}

// pstoedit's EMF driver: a filled triangle and a stroked line of a
// PostScript page come back as a filled polygon and a line.
TEST(MetafileOracle, PstoeditEmfReadsAsItsShapes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("yx_vecmf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream ps(dir / "a.ps");
        ps << "%!PS\nnewpath 100 100 moveto 200 100 lineto 200 150 lineto closepath 0 0 1 setrgbcolor fill\n"
              "newpath 50 300 moveto 250 300 lineto 2 setlinewidth 1 0 0 setrgbcolor stroke\nshowpage\n";
    }
    const std::string cmd = "pstoedit -q -f emf '" + (dir / "a.ps").string() + "' '" + (dir / "a.emf").string() +
                            "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "pstoedit is needed";
    HENHMETAFILE mf = GetEnhMetaFileA((dir / "a.emf").string().c_str());
    ASSERT_NE(mf, nullptr);
    Drawing d;
    ASSERT_EQ(Convert(&d, mf), YX_OK);
    fs::remove_all(dir);
    bool blueFill = false, redStroke = false;
    double triangleWidth = 0, lineLength = 0;
    for (const auto &o : Objects(&d)) {
        if (o.nType == VECTOR_POLYDRAW) { // its filled paths are poly-polygons
            Got<_VECTORPOLYDRAW> g(&d, o);
            // Other filled paths are passed over: the triangle is recognised by its colour and by
            // having at least three points.
            if (g.d.Brush.LogBrush.lbColor == RGB(0, 0, 255) && g.d.PointCount >= 3) {
                // the triangle's width is twice its height, whatever the scale
                double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
                for (int i = 0; i < g.d.PointCount; ++i) {
                    x0 = std::min(x0, g.d.Point[i].x), x1 = std::max(x1, g.d.Point[i].x);
                    y0 = std::min(y0, g.d.Point[i].y), y1 = std::max(y1, g.d.Point[i].y);
                }
                EXPECT_NEAR((x1 - x0) / (y1 - y0), 2.0, 0.05);
                triangleWidth = x1 - x0;
                // The page closed the path, and that has to arrive as the close bit on the last
                // point, not merely as a line back to the start.
                EXPECT_EQ(g.d.PointType[g.d.PointCount - 1], VECTOR_PT_LINETO | VECTOR_PT_CLOSEFIGURE);
                blueFill = true;
            }
        } else if (o.nType == VECTOR_LINE) {
            Got<_VECTORLINE> c(&d, o);
            if (c.d.Pen.LogPen.lopnColor == RGB(255, 0, 0)) {
                EXPECT_EQ(c.d.Point[0].y, c.d.Point[1].y); // horizontal
                lineLength = std::fabs(c.d.Point[1].x - c.d.Point[0].x);
                redStroke = true;
            }
        }
    }
    EXPECT_TRUE(blueFill);
    EXPECT_TRUE(redStroke);
    EXPECT_NEAR(lineLength / triangleWidth, 2.0, 0.02); // 200 and 100 points on the page
}

// LibreOffice draws the metafiles our conversions write as our own player
// plays them: the ink of each, cut to its extent, within a pixel. (A WMF has
// no paths: the ellipse, which the painter draws as one, is in neither
// picture of the WMF.) The same soffice call draws the file engine's raster
// EMF and WMF saves, compared with their source bitmap.
TEST(MetafileOracle, LibreOfficeDrawsOurMetafiles) {
    namespace fs = std::filesystem;
    Drawing d;
    ActiveLayer(&d);
    _VECTORRECTANGLE r = Rect(P(0, 0), P(80, -60), Pen(0, 1), Brush(RGB(0, 0, 255)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    _VECTORLINE ln = Line(P(100, -10), P(200, -100), Pen(RGB(255, 0, 0), 1));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &ln, nullptr), YX_OK);
    std::vector<_VECTORPOINT> tri = {P(20, -95), P(70, -95), P(45, -70)};
    _VECTORCURVECLOSED pg = Polygon(tri, 1, Pen(0, 1), Brush(RGB(0, 128, 0)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &pg, nullptr), YX_OK);
    _VECTORELLIPSE el{};
    el.Object = Head(VECTOR_ELLIPSE, sizeof el);
    el.Point = P(140, -70);
    el.RadiusX = 25, el.RadiusY = 12;
    el.Pen = Pen(0, 1), el.Brush = Brush(RGB(128, 0, 128));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_ELLIPSE, &el, nullptr), YX_OK);
    const RECT vp{0, 0, 200, 100};
    ASSERT_EQ(Y_VecSetViewport(&d, &vp), YX_OK);
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    Y_VecSetOrigin(&d, nullptr);
    Y_VecSetCamera(&d, nullptr);

    const fs::path dir = fs::temp_directory_path() / ("yx_vecmflo_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The assertions below leave the function early when they fail; the destructor removes the
    // directory on those ways out too.
    struct Cleanup {
        fs::path p;
        ~Cleanup() { fs::remove_all(p); }
    } cleanup{dir};
    // our plays, 200 x 100 on white
    std::vector<struct_YORL_Bitmap> ours(2);
    for (auto &b : ours) {
        ASSERT_EQ(Y_InitBitmap(&b, 200, 100, 24), YX_OK);
        ASSERT_EQ(Y_AllocateBitmap(&b, 1), YX_OK);
        // White, because the comparison further down counts dark pixels as ink, and unpainted
        // ground must not be among them.
        Y_FillBitmap(&b, 0xFFFFFF);
    }
    {
        HENHMETAFILE emf = Y_VecConvertToEMF(nullptr, &d, nullptr);
        ASSERT_NE(emf, nullptr);
        std::vector<char> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
        GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE *>(bytes.data()));
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before another program opens it.
        std::ofstream(dir / "ve.emf", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ENHMETAHEADER head{};
        GetEnhMetaFileHeader(emf, sizeof head, &head);
        const RECT at{head.rclBounds.left, head.rclBounds.top, head.rclBounds.right + 1, head.rclBounds.bottom + 1};
        HDC dc = Y_CreateYorlDC(&ours[0]);
        EXPECT_TRUE(PlayEnhMetaFile(dc, emf, &at));
        Y_DeleteYorlDC(dc);
        DeleteEnhMetaFile(emf);
    }
    {
        HMETAFILE wmf = Y_VecConvertToWMF(nullptr, &d, nullptr);
        ASSERT_NE(wmf, nullptr);
        std::vector<char> bytes(GetMetaFileBitsEx(wmf, 0, nullptr));
        GetMetaFileBitsEx(wmf, static_cast<UINT>(bytes.size()), bytes.data());
        std::ofstream(dir / "vw.wmf", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        HDC dc = Y_CreateYorlDC(&ours[1]);
        // A WMF is played without a target rectangle, so its own mapping decides where it lands.
        // The comparison cuts both pictures to their ink, which makes the position unimportant.
        EXPECT_TRUE(PlayMetaFile(dc, wmf));
        Y_DeleteYorlDC(dc);
        DeleteMetaFile(wmf);
    }
    // the file engine's raster saves (one stretched DIB each) of one picture
    // at 24 and 8 bits, drawn by the same soffice call
    const char *const rasters[4] = {"re24.emf", "rw24.wmf", "re8.emf", "rw8.wmf"};
    {
        RGBQUAD pal[64];
        // Samples the picture once per palette entry: for step k the column is the first that
        // yields k, k * 24 / 16 rounded up. For k = 5 that is (120 + 15) / 16 = 8, and
        // RasterColour turns column 8 into 8 * 16 / 24 = 5 again.
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < 16; ++k)
                pal[q * 16 + k] = RasterColour((q % 2) * (kRasW / 2) + (k * (kRasW / 2) + 15) / 16, (q / 2) * (kRasH / 2));
        for (int r = 0; r < 4; ++r) {
            const int bits = r < 2 ? 24 : 8;
            struct_YORL_Bitmap bmp;
            ASSERT_EQ(Y_InitBitmap(&bmp, kRasW, kRasH, bits), YX_OK);
            // The rows below are filled blue first, so the bitmap is told that order before its
            // memory is allocated.
            if (bits == 24) bmp.nOrder = ORDER_BGR;
            ASSERT_EQ(Y_AllocateBitmap(&bmp, 1), YX_OK);
            if (bits == 8) ASSERT_EQ(Y_PutBitmapColors(&bmp, 0, 64, pal), YX_OK);
            std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
            Y_AccessBitmap(&bmp);
            for (int y = 0; y < kRasH; ++y) {
                // rows are stored in the bitmap's own order
                const int top = bmp.nViewPerspective == BOTTOM_LEFT ? kRasH - 1 - y : y;
                for (int x = 0; x < kRasW; ++x) {
                    // top is the row counted from the picture's upper edge. In a bitmap stored
                    // from the bottom up, row 0 is filled with the colours of row 31.
                    const RGBQUAD c = RasterColour(x, top);
                    if (bits == 8) {
                        int i = 0;
                        while (i < 63 && std::memcmp(&pal[i], &c, 3) != 0) ++i;
                        // The search stops at entry 63 whether it matches or not, so the match is
                        // checked here. Three bytes are compared, leaving out the reserved one.
                        ASSERT_EQ(std::memcmp(&pal[i], &c, 3), 0) << x << "," << top;
                        row[x] = static_cast<uint8_t>(i);
                    } else {
                        row[3 * x] = c.rgbBlue, row[3 * x + 1] = c.rgbGreen, row[3 * x + 2] = c.rgbRed;
                    }
                }
                Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            Y_ReleaseBitmap(&bmp);
            const bool emf = r % 2 == 0;
            EXPECT_EQ(Y_SaveBitmap((dir / rasters[r]).c_str(), &bmp, emf ? FILE_EMF : FILE_WMF, bits, 0, nullptr), YX_OK)
                << rasters[r];
            Y_FreeBitmap(&bmp);
        }
    }
    // LibreOffice puts each picture on a page: its ink is cut out
    const std::string q = "'" + dir.string() + "/";
    // One start of the office program converts all six files. convert then drops the alpha
    // channel, trims the blank page around each picture and writes 8 bits per channel, the form
    // ReadPpm accepts. The first failure ends the loop with an error.
    const std::string cmd = "cd " + q + "' && soffice --headless --convert-to png ve.emf vw.wmf "
                            "re24.emf rw24.wmf re8.emf rw8.wmf >/dev/null 2>&1 && for f in ve vw re24 rw24 re8 rw8; "
                            "do convert $f.png -alpha off -trim +repage -depth 8 $f.ppm 2>/dev/null || exit 1; done";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "soffice (LibreOffice) and convert are needed";

    // ink: anything darker than light grey, as rows of booleans cut to the ink's box
    using Mask = std::vector<std::vector<bool>>;
    auto cut = [](const Mask &m) {
        // The limits start crossed over. If there is no ink they stay so, the copy loop below does
        // not run, and the result is an empty mask, which the callers assert against.
        size_t y0 = m.size(), y1 = 0, x0 = SIZE_MAX, x1 = 0;
        for (size_t y = 0; y < m.size(); ++y)
            for (size_t x = 0; x < m[y].size(); ++x)
                if (m[y][x]) y0 = std::min(y0, y), y1 = std::max(y1, y), x0 = std::min(x0, x), x1 = std::max(x1, x);
        Mask out;
        for (size_t y = y0; y <= y1 && y0 <= y1; ++y) out.emplace_back(m[y].begin() + static_cast<long>(x0), m[y].begin() + static_cast<long>(x1) + 1);
        return out;
    };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k ? "wmf" : "emf");
        Mask mine(100, std::vector<bool>(200));
        std::vector<uint8_t> row(static_cast<size_t>(ours[k].nBytesPerLine));
        for (int y = 0; y < 100; ++y) {
            Y_GetBitmapRow(&ours[k], row.data(), y, static_cast<uint32_t>(row.size()));
            // Brings our bitmap into the row order of the PPM, top row first; otherwise one
            // picture would be compared upside down.
            const int top = ours[k].nViewPerspective == BOTTOM_LEFT ? 99 - y : y;
            // Ink is a pixel whose channels average below 200. The pure blue of the rectangle sums
            // to 255, far under the limit of 600, while white has 765.
            for (int x = 0; x < 200; ++x) mine[top][x] = row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 3 * 200;
        }
        Mask lo;
        {
            const Ppm img = ReadPpm(dir / (k ? "vw.ppm" : "ve.ppm"));
            ASSERT_GT(img.w, 0);
            lo.assign(img.h, std::vector<bool>(img.w));
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x) {
                    const unsigned char *p = img.At(x, y);
                    lo[y][x] = p[0] + p[1] + p[2] < 3 * 200;
                }
        }
        const Mask a = cut(mine), b = cut(lo);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_LE(std::abs(static_cast<int>(a.size()) - static_cast<int>(b.size())), 1);
        EXPECT_LE(std::abs(static_cast<int>(a[0].size()) - static_cast<int>(b[0].size())), 1);
        // The sizes may differ by one pixel, so just the part both masks have is compared.
        const size_t h = std::min(a.size(), b.size()), w = std::min(a[0].size(), b[0].size());
        // The range test comes first, so a neighbour outside the common area counts as blank and
        // is not read.
        auto ink = [&](const Mask &m, long x, long y) {
            return x >= 0 && y >= 0 && static_cast<size_t>(x) < w && static_cast<size_t>(y) < h && m[y][x];
        };
        int inkA = 0, inkB = 0, lonely = 0;
        for (long y = 0; y < static_cast<long>(h); ++y)
            for (long x = 0; x < static_cast<long>(w); ++x) {
                inkA += ink(a, x, y), inkB += ink(b, x, y);
                // Each position is looked at from both sides, so ink that only one program drew is
                // counted whichever of the two it was.
                for (int s = 0; s < 2; ++s) {
                    const Mask &m = s ? b : a, &o = s ? a : b;
                    if (!ink(m, x, y)) continue;
                    bool near = false;
                    for (long dy = -1; dy <= 1 && !near; ++dy)
                        for (long dx = -1; dx <= 1 && !near; ++dx) near = ink(o, x + dx, y + dy);
                    lonely += !near;
                }
            }
        // The rectangle alone covers about 80 x 60 = 4800 pixels, so a picture that lost its fills
        // cannot pass.
        EXPECT_GT(inkA, 4000);
        EXPECT_NEAR(inkA, inkB, inkB / 10);
        // One percent of the ink may have no partner within a pixel, which leaves room for
        // differences in how edges and thin lines are rounded.
        EXPECT_LE(lonely, (inkA + inkB) / 100);
    }
    for (auto &b : ours) Y_FreeBitmap(&b);

    // The raster saves: LibreOffice sizes the picture by its own rule (the
    // EMF at its frame, 48 x 32; the placeable WMF by its units per inch,
    // 96 x 64 in 7.4) and smooths what it scales, so its render is sampled
    // back to the source size by box averages. A render at the source size
    // must be exact. Otherwise the quadrant means (within 6 levels) catch a
    // flip, a swap of red and blue or a wrong palette, and the mean
    // difference (4 levels; LibreOffice 7.4 gives 1.4) allows the blur its
    // smoothing leaves at the quadrants' edges and along the ramps.
    for (const char *name : rasters) {
        SCOPED_TRACE(name);
        const std::string stem(name, std::strchr(name, '.'));
        const Ppm img = ReadPpm(dir / (stem + ".ppm"));
        ASSERT_GT(img.w, 0);
        // trimmed to the picture itself: its shape is the source's, scaled
        EXPECT_NEAR(static_cast<double>(img.w) / img.h, static_cast<double>(kRasW) / kRasH, 0.06)
            << img.w << " x " << img.h;
        EXPECT_GE(img.w, kRasW / 2);
        double diff = 0, quad[4][3] = {}, want[4][3] = {};
        int exact = 0;
        for (int y = 0; y < kRasH; ++y)
            for (int x = 0; x < kRasW; ++x) {
                // Each source pixel covers a box of the render: at 96 pixels wide, column 10 takes
                // 20 and 21. In a render smaller than the source the box would be empty, so it is
                // at least one pixel wide, and likewise high.
                const int x0 = x * img.w / kRasW, x1 = std::max(x0 + 1, (x + 1) * img.w / kRasW);
                const int y0 = y * img.h / kRasH, y1 = std::max(y0 + 1, (y + 1) * img.h / kRasH);
                double got[3] = {};
                for (int v = y0; v < y1; ++v)
                    for (int u = x0; u < x1; ++u)
                        for (int c = 0; c < 3; ++c) got[c] += img.At(u, v)[c];
                const RGBQUAD s = RasterColour(x, y);
                // Put into the PPM's order, red first, so that index c means the same channel on
                // both sides.
                const double src[3] = {double(s.rgbRed), double(s.rgbGreen), double(s.rgbBlue)};
                // At the source size each box holds a single pixel, so the sums are the pixel's
                // own values and can be compared for equality.
                if (img.w == kRasW && img.h == kRasH)
                    exact += got[0] == src[0] && got[1] == src[1] && got[2] == src[2];
                const int qd = (y >= kRasH / 2) * 2 + (x >= kRasW / 2);
                for (int c = 0; c < 3; ++c) {
                    got[c] /= (x1 - x0) * (y1 - y0);
                    diff += std::fabs(got[c] - src[c]);
                    // The sums over a quadrant let blur cancel out, while a wrong placement or a
                    // wrong channel order stays visible.
                    quad[qd][c] += got[c], want[qd][c] += src[c];
                }
            }
        diff /= kRasW * kRasH * 3;
        if (img.w == kRasW && img.h == kRasH) EXPECT_EQ(exact, kRasW * kRasH);
        EXPECT_LE(diff, 4.0);
        // A quadrant has 48 * 32 / 4 = 384 samples. Swapping red and blue would move the means of
        // the first one by 180 - 20 = 160 levels, far beyond the 6 allowed.
        for (int qd = 0; qd < 4; ++qd)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(quad[qd][c] / (kRasW * kRasH / 4), want[qd][c] / (kRasW * kRasH / 4), 6.0)
                    << "quadrant " << qd << " channel " << c;
    }
}

} // namespace metafile_test
