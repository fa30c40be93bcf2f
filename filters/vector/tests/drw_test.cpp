// The DRW plug-in: the record coding's byte examples, hand-made files for
// the reader's rules and refusals, and write-then-read round trips of every
// object kind.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"
#include "vobj_read.h"

#include <yx/yxplugin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace flttest;
using namespace vobj;
using vt::P;

namespace {

// ---- a file built record by record (plain coding: every 0xFF as a run of one)
struct Drw {
    std::vector<uint8_t> b;
    Drw &Rec(int type, const std::vector<uint8_t> &data) {
        if (data.size() < 255) {
            b.push_back(static_cast<uint8_t>(data.size()));
        } else {
            b.push_back(0xFF);
            b.push_back(static_cast<uint8_t>(data.size()));
            b.push_back(static_cast<uint8_t>(data.size() >> 8));
        }
        b.push_back(static_cast<uint8_t>(type));
        for (uint8_t v : data) {
            if (v == 0xFF) b.insert(b.end(), {0xFF, 1, 0xFF});
            else b.push_back(v);
        }
        return *this;
    }
    Drw &Raw(const std::vector<uint8_t> &v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    static Drw Start(int version = 2, int kind = 4) {
        Drw d;
        d.Rec(255, {static_cast<uint8_t>(version)}).Rec(3, {2, 0, 2, 13});
        if (kind) d.Rec(33, {static_cast<uint8_t>(kind), 0});
        return d;
    }
    Drw &End() { return Rec(254, {}); }
};

void Set16(std::vector<uint8_t> &r, size_t at, int v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(std::vector<uint8_t> &r, size_t at, uint32_t v) {
    Set16(r, at, static_cast<int>(v & 0xFFFF));
    Set16(r, at + 2, static_cast<int>(v >> 16));
}
// A shape record of the given length; coordinates from byte 39.
std::vector<uint8_t> ShapeRec(int type, std::vector<int> coords, size_t len = 81, int fill = 0x40,
                              uint32_t penColor = 0x0000FF, uint32_t fillColor = 0x00FF00, int style = 0, int width = 2,
                              int ox = 0, int oy = 0) {
    std::vector<uint8_t> r(len, 0);
    r[0] = static_cast<uint8_t>(type);
    r[1] = static_cast<uint8_t>(style);
    Set16(r, 2, ox);
    Set16(r, 4, oy);
    Set32(r, 20, penColor);
    r[34] = static_cast<uint8_t>(fill);
    Set32(r, 35, fillColor);
    for (size_t i = 0; i < coords.size(); ++i) Set16(r, 39 + 2 * i, coords[i]);
    if (len > 61) Set16(r, 60, width);
    return r;
}
std::vector<uint8_t> LineRec(int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> r = ShapeRec(6, {}, 81, 0);
    Set16(r, 38, x1);
    Set16(r, 40, y1);
    Set16(r, 34, x2);
    Set16(r, 36, y2);
    return r;
}
std::vector<uint8_t> PointsRec(const std::vector<int> &xy) {
    std::vector<uint8_t> r(xy.size() * 2);
    for (size_t i = 0; i < xy.size(); ++i) Set16(r, 2 * i, xy[i]);
    return r;
}
std::vector<uint8_t> LayerRec(int index, int count) {
    std::vector<uint8_t> r(4);
    Set16(r, 0, index);
    Set16(r, 2, count);
    return r;
}

int Load(vt::Drawing &d, const std::vector<uint8_t> &b, const std::string &dir) {
    WriteFile(dir + "/t.drw", b);
    return PluginLoad("yxfdrw.so", dir + "/t.drw", &d);
}

// Saves with the drawing's extent recomputed (the writer scales by it).
std::vector<uint8_t> Save(vt::Drawing &d, const std::string &dir, int *status = nullptr) {
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    const std::string path = dir + "/s.drw";
    std::remove(path.c_str());
    const int s = Y_VecSaveFile(path.c_str(), &d, FILE_DRW, nullptr);
    if (status) *status = s;
    else EXPECT_EQ(s, YX_OK);
    return ReadFile(path);
}

bool Contains(const std::vector<uint8_t> &hay, const std::vector<uint8_t> &needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

_VECTORLAYERDESC LayerOf(vt::Drawing &d, int i) {
    _VECTORLAYERDESC desc{};
    _VECTORLAYER l{8, 0};
    Y_VecGetLayerByIndex(&d, i, &l);
    Y_VecGetLayer(&d, &l, &desc);
    Y_VecFreeLayer(&desc);
    return desc;
}

} // namespace

// The coding's examples: 300 bytes of 7 (a points record of 75 equal
// points), a lone 0xFF (the background colour's first byte), the scale 320
// of a 100 x 50 drawing, a flat drawing's zeros; each read back.
TEST(Drw, ByteExamples) {
    const std::string dir = TempDir("drwbytes");
    {
        vt::Drawing d;
        const _VECTORLAYER l = vt::ActiveLayer(&d);
        vt::AddLine(&d, P(0, 0), P(32000, 32000), &l);
        std::vector<_VECTORPOINT> pts(75, P(1799, 30201)); // file pair (0x0707, 0x0707)
        _VECTORCURVEOPENED c = vt::Curve(VECTOR_POLYLINE, pts);
        _VECTOROBJECT o{};
        ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_POLYLINE, &c, &o), YX_OK);
        Y_VecSetBackgroundColor(&d, RGB(255, 0, 0));
        const std::vector<uint8_t> f = Save(d, dir);
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[0], 0x01);
        EXPECT_EQ(f[1], 0xFF);
        EXPECT_TRUE(Contains(f, {0xFF, 0x2C, 0x01, 6, 0xFF, 0xFF, 7, 0xFF, 45, 7})) << "300 sevens";
        EXPECT_TRUE(Contains(f, {4, 1, 0xFF, 1, 0xFF, 0xFF, 3, 0})) << "background FF 00 00 00";
        vt::Drawing back;
        ASSERT_EQ(Load(back, f, dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&back);
        ASSERT_EQ(v.size(), 2u);
        ASSERT_EQ(v[1].pts.size(), 75u);
        for (const _VECTORPOINT &p : v[1].pts) {
            EXPECT_EQ(p.x, 1799);
            EXPECT_EQ(p.y, -1799);
        }
        EXPECT_EQ(Y_VecGetBackgroundColor(&back), RGB(255, 0, 0));
    }
    {
        vt::Drawing d;
        const _VECTORLAYER l = vt::ActiveLayer(&d);
        _VECTORRECTANGLE r = vt::Rect(P(10, 70), P(110, 20));
        _VECTOROBJECT o{};
        ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_RECTANGLE, &r, &o), YX_OK);
        const std::vector<uint8_t> f = Save(d, dir);
        // (x0, y1) -> (0, 0), (x1, y0) -> (32000, 16000): 0x7D00 and 0x3E80
        EXPECT_TRUE(Contains(f, {0xFF, 6, 0, 0x7D, 0x80, 0x3E})) << "scale 320";
        vt::Drawing back;
        ASSERT_EQ(Load(back, f, dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&back);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].pts[0].x, 0);
        EXPECT_EQ(v[0].pts[0].y, 0);
        EXPECT_EQ(v[0].pts[1].x, 32000);
        EXPECT_EQ(v[0].pts[1].y, -16000);
    }
    {
        vt::Drawing d;
        const _VECTORLAYER l = vt::ActiveLayer(&d);
        vt::AddLine(&d, P(5, 3), P(400, 3), &l);
        const std::vector<uint8_t> f = Save(d, dir);
        vt::Drawing back;
        ASSERT_EQ(Load(back, f, dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&back);
        // a drawing of no height scales by its width, not to one point
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].pts[0].x, 0);
        EXPECT_EQ(v[0].pts[1].x, 32000);
        EXPECT_EQ(v[0].pts[0].y, 0);
        EXPECT_EQ(v[0].pts[1].y, 0);
    }
}

// The reader's rules on small files, one table.
TEST(Drw, ReaderRules) {
    const std::string dir = TempDir("drwrules");
    using Check = std::function<void(vt::Drawing &, const std::vector<Obj> &)>;
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        size_t objects;
        Check check;
    };
    std::vector<uint8_t> named(11, 0);
    std::memcpy(named.data(), "TenLetters", 10);
    const Case cases[] = {
        {"version byte 1 reads like 2", Drw::Start(1).Rec(7, LineRec(1, 2, 3, 4)).End().b, 1,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].type, VECTOR_LINE);
             EXPECT_EQ(v[0].pts[0].x, 1);
             EXPECT_EQ(v[0].pts[0].y, -2);
             EXPECT_EQ(v[0].pts[1].x, 3);
             EXPECT_EQ(v[0].pts[1].y, -4);
         }},
        {"fill bytes: C3 hatched back-diagonal, 20 hollow, 80 solid, FF diagonal cross",
         Drw::Start()
             .Rec(7, ShapeRec(10, {0, 0, 10, 10}, 81, 0xC3))
             .Rec(7, ShapeRec(10, {0, 0, 10, 10}, 81, 0x20))
             .Rec(7, ShapeRec(10, {0, 0, 10, 10}, 81, 0x80))
             .Rec(7, ShapeRec(10, {0, 0, 10, 10}, 81, 0xFF))
             .End()
             .b,
         4,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HATCHED));
             EXPECT_EQ(v[0].brush.LogBrush.lbHatch, static_cast<ULONG_PTR>(HS_BDIAGONAL));
             EXPECT_EQ(v[0].brush.LogBrush.lbColor, 0x00FF00u);
             EXPECT_EQ(v[1].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HOLLOW));
             EXPECT_EQ(v[2].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_SOLID));
             EXPECT_EQ(v[3].brush.LogBrush.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
             EXPECT_EQ(v[0].pen.LogPen.lopnColor, 0x0000FFu);
             EXPECT_EQ(v[0].pen.LogPen.lopnWidth.x, 2);
         }},
        {"pen styles 3 and 9 -> dash-dot and null; ellipse from its box moved by the origin",
         Drw::Start().Rec(7, ShapeRec(3, {0, 0, 40, 20}, 81, 0, 0, 0, 3, 1, 100, 50)).Rec(7, ShapeRec(11, {0, 0, 8, 8}, 81, 0, 0, 0, 9)).End().b, 2,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_DASHDOT));
             EXPECT_EQ(v[1].pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_NULL));
             EXPECT_EQ(v[0].type, VECTOR_ELLIPSE);
             EXPECT_EQ(v[0].r1, 20);
             EXPECT_EQ(v[0].r2, 10);
             EXPECT_EQ(v[0].pts[0].x, 120);
             EXPECT_EQ(v[0].pts[0].y, -60);
         }},
        {"arc, pie and chord from start, end and box", Drw::Start()
             .Rec(7, ShapeRec(0, {20, 10, 10, 0, 0, 0, 20, 20}))
             .Rec(7, ShapeRec(9, {20, 10, 10, 0, 0, 0, 20, 20}))
             .Rec(7, ShapeRec(13, {20, 10, 10, 0, 0, 0, 20, 40}))
             .End()
             .b,
         3,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].type, VECTOR_ARC);
             EXPECT_EQ(v[1].type, VECTOR_PIE);
             EXPECT_EQ(v[2].type, VECTOR_CHORD);
             for (const Obj &o : v) {
                 EXPECT_EQ(o.r1, 10);
                 EXPECT_EQ(o.pts[0].x, 10);
                 EXPECT_EQ(o.pts[0].y, -10);
                 EXPECT_NEAR(o.a1, 0, 1e-3);   // (20, -10) east of the centre
                 EXPECT_NEAR(o.a2, 90, 1e-3);  // (10, 0) north of it
             }
         }},
        {"kind 1: a line adds nothing, a rectangle is drawn with width 1",
         Drw::Start(2, 1).Rec(7, ShapeRec(6, {1, 2, 3, 4}, 55)).Rec(7, ShapeRec(10, {1, 2, 3, 4}, 55)).End().b, 1,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].type, VECTOR_RECTANGLE);
             EXPECT_EQ(v[0].pen.LogPen.lopnWidth.x, 1);
         }},
        {"kinds 3 and 5 lengths; polygon and polyline take the next record",
         Drw::Start(2, 3).Rec(7, ShapeRec(10, {0, 0, 5, 5}, 68)).Rec(33, {5, 0}).Rec(7, ShapeRec(1, {0, 3}, 83)).Rec(6, PointsRec({0, 0, 10, 0, 10, 10})).Rec(7, ShapeRec(8, {0, 2}, 83)).Rec(99, PointsRec({1, 2, 3, 4})).End().b, 3,
         [](vt::Drawing &, const std::vector<Obj> &v) {
             EXPECT_EQ(v[1].type, VECTOR_POLYGON);
             EXPECT_EQ(v[1].pts.size(), 3u);
             EXPECT_EQ(v[1].fill, 1);
             EXPECT_EQ(v[2].type, VECTOR_POLYLINE);
             EXPECT_EQ(v[2].pts.size(), 2u) << "the points record's type is not checked";
         }},
        {"layers: shown, locked at the end, named; shapes before any layer make one",
         Drw::Start().Rec(7, LineRec(0, 0, 1, 1)).Rec(5, LayerRec(7, 1)).Rec(17, {0, 0}).Rec(29, {1, 0}).Rec(23, named).Rec(9, {1, 2, 3, 0}).Rec(10, {0, 0}).Rec(7, LineRec(0, 0, 2, 2)).End().b, 2,
         [](vt::Drawing &d, const std::vector<Obj> &v) {
             ASSERT_EQ(Y_VecGetLayerCount(&d), 2);
             EXPECT_EQ(v[1].layer, 1);
             const _VECTORLAYERDESC a = LayerOf(d, 0), b = LayerOf(d, 1);
             EXPECT_EQ(a.bVisible, 1);
             EXPECT_EQ(a.bLocked, 0);
             EXPECT_EQ(b.bVisible, 0);
             EXPECT_EQ(b.bLocked, 1);
             EXPECT_STREQ(b.szName, "TenLetters");
         }},
        {"runs cut where the record ends", Drw::Start().Raw({81, 7, 6}).Raw({0xFF, 1, 0}).Raw({0xFF, 250, 0}).End().b, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vt::Drawing d;
        ASSERT_EQ(Load(d, c.file, dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&d);
        ASSERT_EQ(v.size(), c.objects);
        if (c.check) c.check(d, v);
    }
}

// Every refusal of the reader.
TEST(Drw, BadFiles) {
    const std::string dir = TempDir("drwbad");
    const struct {
        const char *name;
        std::vector<uint8_t> file;
        int status;
    } cases[] = {
        {"empty", {}, YX_ERR_READ},
        {"no end record", Drw::Start().Rec(7, LineRec(0, 0, 1, 1)).b, YX_ERR_READ},
        {"cut in a run", [] { auto b = Drw::Start().b; b.insert(b.end(), {4, 1, 0xFF, 9}); return b; }(), YX_ERR_READ},
        {"cut in a long length", {1, 0xFF, 2, 4, 3, 2, 0, 2, 13, 0xFF, 0x10}, YX_ERR_READ},
        {"first record's data 3", Drw::Start(3).End().b, YX_ERR_FORMAT},
        {"first record two bytes", Drw().Rec(255, {2, 2}).Rec(3, {2, 0, 2, 13}).End().b, YX_ERR_FORMAT},
        {"second record not type 3", Drw().Rec(255, {2}).Rec(4, {2, 0, 2, 13}).End().b, YX_ERR_FORMAT},
        {"kind 6", Drw::Start(2, 6).End().b, YX_ERR_FORMAT},
        {"kind record of 3 bytes", Drw::Start(2, 0).Rec(33, {4, 0, 0}).End().b, YX_ERR_FORMAT},
        {"shape before any kind", Drw::Start(2, 0).Rec(7, LineRec(0, 0, 1, 1)).End().b, YX_ERR_FORMAT},
        {"shape of kind 1 length under kind 4", Drw::Start().Rec(7, ShapeRec(10, {}, 55)).End().b, YX_ERR_FORMAT},
        {"background of 3 bytes", Drw::Start().Rec(1, {1, 2, 3}).End().b, YX_ERR_FORMAT},
        {"layer record of 2 bytes", Drw::Start().Rec(5, {1, 0}).End().b, YX_ERR_FORMAT},
        {"shown record of 4 bytes", Drw::Start().Rec(5, LayerRec(0, 0)).Rec(17, {1, 0, 0, 0}).End().b, YX_ERR_FORMAT},
        {"end with data", Drw::Start().Rec(254, {0}).b, YX_ERR_FORMAT},
        {"polygon of 4 with 3 pairs", Drw::Start().Rec(7, ShapeRec(1, {0, 4})).Rec(6, PointsRec({0, 0, 1, 1, 2, 2})).End().b, YX_ERR_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vt::Drawing d;
        EXPECT_EQ(Load(d, c.file, dir), c.status);
    }
    Plugin pl("yxfdrw.so");
    ASSERT_TRUE(pl.info && pl.load && pl.save);
    struct_file_information fi{};
    WriteFile(dir + "/i.drw", {0x01, 0xFE, 2, 3});
    EXPECT_EQ(PluginInfo("yxfdrw.so", dir + "/i.drw", fi), YX_ERR_FORMAT);
    WriteFile(dir + "/i.drw", {0x01});
    EXPECT_EQ(PluginInfo("yxfdrw.so", dir + "/i.drw", fi), YX_ERR_READ);
    vt::Drawing d;
    FLTLOADPARAMS lp{};
    lp.pszFile = "/nonexistent/x.drw";
    lp.nSourceKind = 1;
    lp.pVector = &d;
    EXPECT_EQ(pl.load(&lp), -14);
    lp.nSourceKind = 3;
    EXPECT_EQ(pl.load(&lp), YX_ERR_FORMAT);
    lp.nSourceKind = 1;
    lp.pVector = nullptr;
    EXPECT_EQ(pl.load(&lp), YX_ERR_PARAMETER);
    FLTSAVEPARAMS sp{};
    const std::string out = dir + "/o.drw";
    sp.pszFile = out.c_str();
    sp.pVector = &d;
    EXPECT_EQ(pl.save(&sp), YX_ERR_FORMAT);
    sp.nSourceKind = 1;
    sp.pVector = nullptr;
    EXPECT_EQ(pl.save(&sp), YX_ERR_PARAMETER);
    sp.pVector = &d;
    sp.pszFile = "/nonexistent/o.drw";
    EXPECT_EQ(pl.save(&sp), -14);
}

// Every object kind written and read back: kinds, places on the 0..32000
// grid, pens and brushes; elliptical arcs leave only their layer records.
TEST(Drw, RoundTrips) {
    const std::string dir = TempDir("drwround");
    vt::Drawing d;
    _VECTORLAYERDESC ld = vt::LayerDesc("A", 1, 0);
    _VECTORLAYER a{}, b{};
    ASSERT_EQ(Y_VecAddLayer(&d, &ld, &a, 0), YX_OK);
    _VECTOROBJECT o{};
    auto add = [&](const _VECTORLAYER &l, int type, void *desc) { ASSERT_EQ(Y_VecAddObject(&d, &l, type, desc, &o), YX_OK); };
    _VECTORLINE line = vt::Line(P(0, 0), P(100, 100), vt::Pen(RGB(1, 2, 3), 3, VECTOR_PS_DOT));
    add(a, VECTOR_LINE, &line);
    _VECTORVERTEX vx{};
    vx.Object = vt::Head(VECTOR_VERTEX, 80);
    vx.Point = P(50, 50);
    vx.Pen = vt::Pen();
    add(a, VECTOR_VERTEX, &vx);
    _VECTORRECTANGLE rc = vt::Rect(P(10, 10), P(30, 20), vt::Pen(), vt::Brush(RGB(9, 8, 7), VECTOR_BS_HATCHED));
    rc.Brush.LogBrush.lbHatch = HS_CROSS;
    add(a, VECTOR_RECTANGLE, &rc);
    std::vector<_VECTORPOINT> pl{P(0, 100), P(25, 75), P(50, 100)};
    _VECTORCURVEOPENED c1 = vt::Curve(VECTOR_POLYLINE, pl);
    add(a, VECTOR_POLYLINE, &c1);
    std::vector<_VECTORPOINT> bz{P(0, 0), P(10, 20), P(20, 20), P(30, 0)};
    _VECTORCURVEOPENED c2 = vt::Curve(VECTOR_POLYBEZIER, bz);
    add(a, VECTOR_POLYBEZIER, &c2);
    std::vector<_VECTORPOINT> pg{P(60, 10), P(90, 10), P(75, 40)};
    _VECTORCURVECLOSED c3 = vt::Polygon(pg, 2, vt::Pen(), vt::Brush(RGB(200, 0, 0)));
    add(a, VECTOR_POLYGON, &c3);
    ld = vt::LayerDesc("B", 0, 1);
    ASSERT_EQ(Y_VecAddLayer(&d, &ld, &b, 0), YX_OK);
    ld.bLocked = 0;
    Y_VecSetLayer(&d, &b, &ld); // unlocked while filling, locked again below
    // a curve of a type at a centre, default pen (and brush where it has one)
    auto curve = [&](auto d, int type, int size, _VECTORPOINT at, auto set) {
        d.Object = vt::Head(type, size);
        d.Point = at;
        d.Pen = vt::Pen();
        if constexpr (requires { d.Brush; }) d.Brush = vt::Brush();
        set(d);
        add(b, type, &d);
    };
    curve(_VECTORELLIPSE{}, VECTOR_ELLIPSE, 112, P(50, 50), [](auto &e) { e.RadiusX = 20, e.RadiusY = 10; });
    curve(_VECTORCIRCLE{}, VECTOR_CIRCLE, 104, P(20, 80), [](auto &c) { c.Radius = 10; });
    for (int type : {VECTOR_PIE, VECTOR_CHORD})
        curve(_VECTORPIE{}, type, 120, P(80, 80), [](auto &p) { p.Radius = 10, p.StartAngle = 0, p.SweepAngle = 90; });
    curve(_VECTORARC{}, VECTOR_ARC, 104, P(50, 20), [](auto &a) { a.Radius = 10, a.StartAngle = 0, a.SweepAngle = 180; });
    std::vector<_VECTORPOINT> pd{P(0, 0), P(10, 0), P(10, 10), P(20, 10), P(30, 0)};
    std::vector<uint8_t> pt{VECTOR_PT_MOVETO, VECTOR_PT_LINETO, VECTOR_PT_BEZIERTO, VECTOR_PT_BEZIERTO,
                            VECTOR_PT_BEZIERTO};
    _VECTORPOLYDRAW pdo = vt::PolyDraw(pd, pt);
    add(b, VECTOR_POLYDRAW, &pdo);
    ld.bLocked = 1;
    Y_VecSetLayer(&d, &b, &ld);
    Y_VecSetParallelogram(&d, nullptr, nullptr);
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(&d, &lo, &hi);
    const double scale = 32000 / std::max(hi.x - lo.x, hi.y - lo.y);
    auto mapped = [&](const _VECTORPOINT &p) {
        return P(static_cast<int>((p.x - lo.x) * scale + 0.5), -static_cast<int>((hi.y - p.y) * scale + 0.5));
    };

    vt::Drawing back;
    ASSERT_EQ(Load(back, Save(d, dir), dir), YX_OK);
    ASSERT_EQ(Y_VecGetLayerCount(&back), 2);
    EXPECT_EQ(LayerOf(back, 0).bVisible, 1);
    EXPECT_EQ(LayerOf(back, 1).bVisible, 0);
    EXPECT_EQ(LayerOf(back, 1).bLocked, 1);
    const std::vector<Obj> v = ReadAll(&back);
    std::vector<int> types;
    for (const Obj &x : v) types.push_back(x.type);
    // the Bézier curve and the poly-draw become polylines through the curve
    // (16 steps a segment), the arc an arc shape
    const std::vector<int> all{VECTOR_LINE,    VECTOR_LINE,    VECTOR_RECTANGLE, VECTOR_POLYLINE,
                               VECTOR_POLYLINE, VECTOR_POLYGON, VECTOR_ELLIPSE,   VECTOR_ELLIPSE,
                               VECTOR_PIE,      VECTOR_CHORD,   VECTOR_ARC,       VECTOR_POLYLINE};
    ASSERT_EQ(types, all);
    EXPECT_EQ(v[11].pts.size(), 18u);
    EXPECT_NEAR(v[11].pts.back().x, mapped(P(30, 0)).x, 1);
    EXPECT_NEAR(v[10].a1, 0, 0.5);
    EXPECT_NEAR(v[10].a2, 180, 0.5);
    EXPECT_NEAR(v[10].r1, 10 * scale, 1);
    // places and attributes
    EXPECT_EQ(v[0].pts[0].x, mapped(P(0, 0)).x);
    EXPECT_EQ(v[0].pts[1].y, mapped(P(100, 100)).y);
    EXPECT_EQ(v[0].pen.LogPen.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(v[0].pen.LogPen.lopnWidth.x, 3);
    EXPECT_EQ(v[0].pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_DOT));
    EXPECT_EQ(v[1].pts[0].x, v[1].pts[1].x);
    EXPECT_EQ(v[2].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HATCHED));
    EXPECT_EQ(v[2].brush.LogBrush.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    EXPECT_EQ(v[2].brush.LogBrush.lbColor, RGB(9, 8, 7));
    ASSERT_EQ(v[3].pts.size(), 3u);
    EXPECT_EQ(v[3].pts[1].x, mapped(P(25, 75)).x);
    EXPECT_EQ(v[3].pts[1].y, mapped(P(25, 75)).y);
    EXPECT_EQ(v[4].pts.size(), 17u);
    EXPECT_NEAR(v[4].pts[8].y, mapped(P(15, 15)).y, 1); // the curve's middle, not a control point
    EXPECT_EQ(v[5].brush.LogBrush.lbColor, RGB(200, 0, 0));
    EXPECT_NEAR(v[6].r1, 20 * scale, 1);
    EXPECT_NEAR(v[6].r2, 10 * scale, 1);
    EXPECT_NEAR(v[7].r1, 10 * scale, 1);
    EXPECT_NEAR(v[8].a1, 0, 0.5);
    EXPECT_NEAR(v[8].a2, 90, 0.5);
    EXPECT_NEAR(v[8].pts[0].x, mapped(P(80, 80)).x, 1);

    // a hatch of 4 is written as the fill byte C4
    const std::vector<uint8_t> f = ReadFile(dir + "/s.drw");
    EXPECT_TRUE(Contains(f, {0xC4, 9, 8, 7, 0}));

    // an elliptical arc alone: a polyline along it
    vt::Drawing e;
    const _VECTORLAYER el0 = vt::ActiveLayer(&e);
    _VECTORELLIPTICALARC ea{};
    ea.Object = vt::Head(VECTOR_ELLIPTICALARC, 112);
    ea.Point = P(5, 5);
    ea.RadiusX = 4;
    ea.RadiusY = 2;
    ea.SweepAngle = 90;
    ea.Pen = vt::Pen();
    ASSERT_EQ(Y_VecAddObject(&e, &el0, VECTOR_ELLIPTICALARC, &ea, &o), YX_OK);
    vt::Drawing eback;
    ASSERT_EQ(Load(eback, Save(e, dir), dir), YX_OK);
    const std::vector<Obj> ev = ReadAll(&eback);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, VECTOR_POLYLINE);
    EXPECT_GT(ev[0].pts.size(), 4u);
}

// The 16-bit limits: a polyline of 20,000 points goes out as two shapes
// sharing a point, a polygon of 20,000 points is refused.
TEST(Drw, LongPolylinesAreSplitAndLongPolygonsRefused) {
    const std::string dir = TempDir("drwlong");
    std::vector<_VECTORPOINT> pts;
    for (int i = 0; i < 20000; ++i) pts.push_back(P(i % 1000, i / 20));
    {
        vt::Drawing d;
        const _VECTORLAYER l = vt::ActiveLayer(&d);
        _VECTORCURVEOPENED c = vt::Curve(VECTOR_POLYLINE, pts);
        _VECTOROBJECT o{};
        ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_POLYLINE, &c, &o), YX_OK);
        vt::Drawing back;
        ASSERT_EQ(Load(back, Save(d, dir), dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&back);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].pts.size(), 16383u);
        EXPECT_EQ(v[1].pts.size(), 20000u - 16383u + 1);
        EXPECT_EQ(v[0].pts.back().x, v[1].pts.front().x);
        EXPECT_EQ(v[0].pts.back().y, v[1].pts.front().y);
    }
    vt::Drawing d;
    const _VECTORLAYER l = vt::ActiveLayer(&d);
    _VECTORCURVECLOSED c = vt::Polygon(pts);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_POLYGON, &c, &o), YX_OK);
    int s = 0;
    Save(d, dir, &s);
    EXPECT_EQ(s, YX_ERR_PARAMETER);
}

// What the format has no record for comes back as shapes: a text as the
// filled outlines of its letters, a clone as its group's objects; arcs
// across 0 degrees and clockwise ones keep their span.
TEST(Drw, TextsClonesAndArcsComeBack) {
    const std::string dir = TempDir("drwkinds");
    vt::Drawing d;
    const _VECTORLAYER l = vt::ActiveLayer(&d);
    _VECTORTEXT tx{};
    tx.Object = vt::Head(VECTOR_TEXT, 184);
    tx.Point = P(0, 100);
    tx.Text = const_cast<char *>("IO");
    tx.CharHeight = 20;
    tx.Pen = vt::Pen();
    tx.Brush = vt::Brush(RGB(0, 0, 255));
    tx.Font.nSize = 60;
    std::strcpy(tx.Font.LogFont.lfFaceName, "Arial");
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_TEXT, &tx, &o), YX_OK);
    _VECTORGROUPDESC gd = vt::GroupDesc("G");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(&d, &gd, &g, 0), YX_OK);
    _VECTORLINE gl = vt::Line(P(0, 0), P(10, 0));
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &gl, nullptr), YX_OK);
    _VECTORCLONE cl{};
    cl.Object = vt::Head(VECTOR_CLONE, 164);
    cl.Group = g;
    cl.Point = P(90, 0);
    cl.Scale = P(1, 1, 1);
    cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_CLONE, &cl, &o), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(50, 50), 10, 300, 120, vt::Pen()), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_PIE, P(50, 20), 10, 90, -90, vt::Pen(), vt::Brush()), YX_OK);
    int status = 0;
    const std::vector<uint8_t> f = Save(d, dir, &status);
    ASSERT_EQ(status, YX_OK);
    vt::Drawing back;
    ASSERT_EQ(Load(back, f, dir), YX_OK);
    int polygons = 0, lines = 0;
    std::vector<Obj> arcs;
    for (const Obj &x : ReadAll(&back)) {
        if (x.type == VECTOR_POLYGON) {
            ++polygons;
            EXPECT_EQ(x.brush.LogBrush.lbColor, RGB(0, 0, 255));
        }
        if (x.type == VECTOR_LINE) ++lines;
        if (x.type == VECTOR_ARC || x.type == VECTOR_PIE) arcs.push_back(x);
    }
    EXPECT_GE(polygons, 2) << "the letters' outlines";
    EXPECT_EQ(lines, 1) << "the clone's line";
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0].a1, 300, 0.5);
    EXPECT_NEAR(arcs[0].a2, 120, 0.5);
    EXPECT_NEAR(std::fmod(arcs[1].a1 + 360, 360), 0, 0.5); // from 0 to 90 counter-clockwise
    EXPECT_NEAR(arcs[1].a2, 90, 0.5);
}
