// Every vector writer's output read back by our own readers: the fuzz seeds
// of every vector plug-in, the office fixtures and a drawing of every object
// kind, saved in each drawing format and loaded again. A reload must succeed
// and give the objects the writer promises (kinds and counts); for the
// drawing of every kind also in the same places (union boxes per kind,
// relative to the drawing, within what the format's grid holds). Texts
// count but have no box here: theirs is the font's.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"

#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace roundtrip_test {

using namespace flttest;
using vt::P;

namespace {

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool Empty() const { return x0 > x1; }
    void Add(const _VECTORPOINT &a, const _VECTORPOINT &b) {
        x0 = std::min({x0, a.x, b.x});
        y0 = std::min({y0, a.y, b.y});
        x1 = std::max({x1, a.x, b.x});
        y1 = std::max({y1, a.y, b.y});
    }
};

struct Summary {
    std::map<int, int> count;  // objects by kind
    std::map<int, Box> boxes;  // their union box by kind
    Box all;
    int total = 0;
};

// Writers whose files hold only what shows: hidden layers left out, clones
// written as their groups' objects.
bool WritesWhatShows(int format) {
    return format == FILE_PLT || format == FILE_DWF || format == FILE_CGM || format == FILE_WMF ||
           format == FILE_EMF || format == FILE_DRW;
}

// The objects of the drawing; `shown`: of visible layers only, with each
// clone as its group's objects (whose kinds then get no box), as the raw
// walk hands them to the writers.
Summary Summarise(_VECTORHANDLE *h, bool shown) {
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
        return 1;
    };
    std::vector<_VECTOROBJECT> refs;
    Y_VecEnumObjects(h, cb, &refs, 0);
    Summary s;
    std::vector<int> boxless;
    for (const _VECTOROBJECT &o : refs) {
        if (shown) {
            _VECTORLAYERDESC ld{};
            const _VECTORLAYER l{8, o.nLayerIndex};
            if (Y_VecGetLayer(h, &l, &ld) == YX_OK && !ld.bVisible) continue;
        }
        _VECTORPOINT a{}, b{};
        const bool boxed =
            Y_VecGetObjectParallelogram(h, &o, &a, &b, 0) == YX_OK;
        if (shown && o.nType == VECTOR_CLONE) {
            _VECTORCLONE c{};
            if (Y_VecGetObject(h, &o, VECTOR_CLONE, &c) != YX_OK) continue;
            std::vector<_VECTOROBJECT> members;
            Y_VecEnumObjectsInGroup(h, &c.Group, cb, &members, 0);
            for (const _VECTOROBJECT &m : members) {
                ++s.count[m.nType];
                ++s.total;
                boxless.push_back(m.nType);
            }
            if (boxed) s.all.Add(a, b);
            continue;
        }
        if (o.nType != VECTOR_TEXT && boxed) {
            s.boxes[o.nType].Add(a, b);
            s.all.Add(a, b);
        }
        ++s.count[o.nType];
        ++s.total;
    }
    for (int k : boxless) s.boxes.erase(k);
    if (shown) { // the kinds as the writers get them
        s.count.clear();
        s.total = 0;
        Y_VecEnumObjectsRaw(
            h,
            [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
                auto *s = static_cast<Summary *>(u);
                ++s->count[o->nType];
                ++s->total;
                return 1;
            },
            &s);
    }
    return s;
}

// What a writer turns each kind into, where it is one object of one kind.
// Kinds not listed become several objects (paths, faces, segments) or
// nothing; their ink still counts in the drawing's box.
struct Writer {
    const char *name;
    int format;
    std::map<int, int> kept;
    double tolerance; // of the drawing's larger side
    bool flipsY;
};

const std::vector<Writer> &Writers() {
    static const std::vector<Writer> w = {
        {"VEC", FILE_VECTOR_DUMP,
         {{VECTOR_VERTEX, VECTOR_VERTEX}, {VECTOR_LINE, VECTOR_LINE}, {VECTOR_RECTANGLE, VECTOR_RECTANGLE},
          {VECTOR_POLYLINE, VECTOR_POLYLINE}, {VECTOR_POLYBEZIER, VECTOR_POLYBEZIER}, {VECTOR_POLYGON, VECTOR_POLYGON},
          {VECTOR_ELLIPSE, VECTOR_ELLIPSE}, {VECTOR_CIRCLE, VECTOR_CIRCLE}, {VECTOR_ARC, VECTOR_ARC},
          {VECTOR_ELLIPTICALARC, VECTOR_ELLIPTICALARC}, {VECTOR_PIE, VECTOR_PIE}, {VECTOR_CHORD, VECTOR_CHORD},
          {VECTOR_POLYDRAW, VECTOR_POLYDRAW}, {VECTOR_TEXT, VECTOR_TEXT}, {VECTOR_CLONE, VECTOR_CLONE}},
         1e-9, false},
        {"DXF", FILE_DXF,
         {{VECTOR_LINE, VECTOR_LINE}, {VECTOR_POLYLINE, VECTOR_POLYLINE}, {VECTOR_CIRCLE, VECTOR_CIRCLE},
          {VECTOR_ARC, VECTOR_ARC}, {VECTOR_TEXT, VECTOR_TEXT}, {VECTOR_CLONE, VECTOR_CLONE}},
         1e-5, false},
        {"DRW", FILE_DRW,
         {{VECTOR_LINE, VECTOR_LINE}, {VECTOR_RECTANGLE, VECTOR_RECTANGLE}, {VECTOR_POLYLINE, VECTOR_POLYLINE},
          {VECTOR_POLYGON, VECTOR_POLYGON}, {VECTOR_ELLIPSE, VECTOR_ELLIPSE}, {VECTOR_PIE, VECTOR_PIE},
          {VECTOR_CHORD, VECTOR_CHORD}},
         2e-3, false},
        {"PLT", FILE_PLT, {{VECTOR_RECTANGLE, VECTOR_RECTANGLE}, {VECTOR_CIRCLE, VECTOR_CIRCLE}}, 2e-3, false},
        {"CGM", FILE_CGM,
         {{VECTOR_RECTANGLE, VECTOR_RECTANGLE}, {VECTOR_POLYGON, VECTOR_POLYGON}, {VECTOR_CIRCLE, VECTOR_CIRCLE},
          {VECTOR_ARC, VECTOR_ARC}, {VECTOR_PIE, VECTOR_PIE}, {VECTOR_CHORD, VECTOR_CHORD},
          {VECTOR_ELLIPSE, VECTOR_ELLIPSE}},
         2e-3, false},
        {"DWF", FILE_DWF, {}, 2e-3, false},
        {"WMF", FILE_WMF, {}, 2e-2, false},
        {"EMF", FILE_EMF, {}, 2e-2, false},
        {"PCT", FILE_PCT, {}, 2e-2, false},
        {"TIF", FILE_TIF_DXF, {}, 1e-5, false},
    };
    return w;
}

// A drawing of every kind on two layers, the second hidden, with a clone of
// a group.
void EveryKind(_VECTORHANDLE *h) {
    _VECTORLAYER shown = vt::ActiveLayer(h, "A");
    _VECTOROBJECT o{};
    auto add = [&](int type, void *desc) { ASSERT_EQ(Y_VecAddObject(h, nullptr, type, desc, &o), YX_OK); };
    _VECTORVERTEX vx{};
    vx.Object = vt::Head(VECTOR_VERTEX, 80);
    vx.Point = P(5, 5);
    vx.Pen = vt::Pen();
    add(VECTOR_VERTEX, &vx);
    _VECTORLINE line = vt::Line(P(0, 0), P(100, 60), vt::Pen(RGB(255, 0, 0)));
    add(VECTOR_LINE, &line);
    _VECTORRECTANGLE rc = vt::Rect(P(10, 10), P(30, 20), vt::Pen(), vt::Brush(RGB(0, 0, 255)));
    add(VECTOR_RECTANGLE, &rc);
    std::vector<_VECTORPOINT> pl{P(0, 60), P(25, 45), P(50, 60)};
    _VECTORCURVEOPENED c1 = vt::Curve(VECTOR_POLYLINE, pl);
    add(VECTOR_POLYLINE, &c1);
    std::vector<_VECTORPOINT> bz{P(60, 0), P(70, 20), P(80, 20), P(90, 0)};
    _VECTORCURVEOPENED c2 = vt::Curve(VECTOR_POLYBEZIER, bz);
    add(VECTOR_POLYBEZIER, &c2);
    std::vector<_VECTORPOINT> pg{P(60, 30), P(90, 30), P(75, 50)};
    _VECTORCURVECLOSED c3 = vt::Polygon(pg, 2, vt::Pen(), vt::Brush(RGB(0, 128, 0), VECTOR_BS_HOLLOW));
    add(VECTOR_POLYGON, &c3);
    ASSERT_EQ(AddRound(h, VECTOR_ELLIPSE, P(50, 30), 12, 6, vt::Pen(), vt::Brush()), YX_OK);
    ASSERT_EQ(AddRound(h, VECTOR_CIRCLE, P(20, 40), 8, 8, vt::Pen(), vt::Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    ASSERT_EQ(AddArc(h, VECTOR_ARC, P(40, 10), 6, 0, 180, vt::Pen()), YX_OK);
    ASSERT_EQ(AddArc(h, VECTOR_PIE, P(80, 45), 5, 0, 90, vt::Pen(), vt::Brush()), YX_OK);
    ASSERT_EQ(AddArc(h, VECTOR_CHORD, P(10, 50), 5, 90, 90, vt::Pen(), vt::Brush()), YX_OK);
    _VECTORELLIPTICALARC ea{};
    ea.Object = vt::Head(VECTOR_ELLIPTICALARC, sizeof ea);
    ea.Point = P(30, 25);
    ea.RadiusX = 8;
    ea.RadiusY = 4;
    ea.StartAngle = 0;
    ea.SweepAngle = 120;
    ea.Pen = vt::Pen();
    add(VECTOR_ELLIPTICALARC, &ea);
    std::vector<_VECTORPOINT> pd{P(0, 20), P(8, 20), P(8, 28), P(12, 28), P(16, 20)};
    std::vector<uint8_t> pt{VECTOR_PT_MOVETO, VECTOR_PT_LINETO, VECTOR_PT_BEZIERTO, VECTOR_PT_BEZIERTO,
                            VECTOR_PT_BEZIERTO};
    _VECTORPOLYDRAW pdo = vt::PolyDraw(pd, pt);
    add(VECTOR_POLYDRAW, &pdo);
    _VECTORTEXT tx{};
    tx.Object = vt::Head(VECTOR_TEXT, 184);
    tx.Point = P(40, 55);
    tx.Text = const_cast<char *>("Ab");
    tx.CharHeight = 4;
    tx.Pen = vt::Pen();
    tx.Brush = vt::Brush(0);
    tx.Font.nSize = 60;
    std::strcpy(tx.Font.LogFont.lfFaceName, "Arial");
    add(VECTOR_TEXT, &tx);
    // a group and a clone of it
    _VECTORGROUPDESC gd = vt::GroupDesc("G");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(h, &gd, &g, 0), YX_OK);
    _VECTORLINE gl = vt::Line(P(0, 0), P(4, 4));
    ASSERT_EQ(Y_VecAddObjectToGroup(h, &g, VECTOR_LINE, &gl, nullptr), YX_OK);
    _VECTORCLONE cl{};
    cl.Object = vt::Head(VECTOR_CLONE, sizeof cl);
    cl.Group = g;
    cl.Point = P(70, 55);
    cl.Scale = P(1, 1, 1);
    cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
    add(VECTOR_CLONE, &cl);
    // a hidden layer's line
    _VECTORLAYERDESC hd = vt::LayerDesc("H", 0);
    _VECTORLAYER hidden{};
    ASSERT_EQ(Y_VecAddLayer(h, &hd, &hidden, 0), YX_OK);
    _VECTORLINE hl = vt::Line(P(0, 0), P(50, 50));
    ASSERT_EQ(Y_VecAddObject(h, &hidden, VECTOR_LINE, &hl, &o), YX_OK);
    (void)shown;
    Y_VecSetParallelogram(h, nullptr, nullptr);
}

// A box relative to the drawing's: 0..1 on the larger side.
Box Relative(const Box &b, const Box &all, bool flip) {
    const double side = std::max(all.x1 - all.x0, all.y1 - all.y0);
    const double k = side > 0 ? 1 / side : 0;
    Box r;
    r.x0 = (b.x0 - all.x0) * k;
    r.x1 = (b.x1 - all.x0) * k;
    if (flip) {
        r.y0 = (all.y1 - b.y1) * k;
        r.y1 = (all.y1 - b.y0) * k;
    } else {
        r.y0 = (b.y0 - all.y0) * k;
        r.y1 = (b.y1 - all.y0) * k;
    }
    return r;
}

std::string Text(const Box &b) {
    char s[160];
    std::snprintf(s, sizeof s, "(%.4f,%.4f)-(%.4f,%.4f)", b.x0, b.y0, b.x1, b.y1);
    return s;
}

// `places`: the boxes are compared too (a drawing made here, whose view is
// the plain one; a loaded file's view may turn what the writers that write
// what shows put out).
void Check(const std::string &what, _VECTORHANDLE *src, const Writer &w, const std::string &dir, bool places) {
    SCOPED_TRACE(what + " as " + w.name);
    const Summary before = Summarise(src, WritesWhatShows(w.format));
    const std::string file = dir + "/out." + w.name;
    std::remove(file.c_str());
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), src, w.format, nullptr), YX_OK);
    vt::Drawing back;
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &back, nullptr, nullptr), YX_OK);
    const Summary after = Summarise(&back, false);
    if (before.total == 0) return;
    ASSERT_GT(after.total, 0) << "reloads empty";
    // kinds kept one for one
    std::map<int, int> want;
    for (const auto &[kind, n] : before.count) {
        const auto k = w.kept.find(kind);
        if (k != w.kept.end()) want[k->second] += n;
    }
    for (const auto &[kind, n] : want) {
        const auto a = after.count.find(kind);
        const int got = a == after.count.end() ? 0 : a->second;
        if (w.format == FILE_VECTOR_DUMP) EXPECT_EQ(got, n) << "kind " << kind;
        else EXPECT_GE(got, n) << "kind " << kind;
    }
    if (!places) return;
    // the drawing's shape, and where each kept kind lies in it
    const double tol = w.tolerance;
    const auto close = [&](const Box &a, const Box &b) {
        return std::fabs(a.x0 - b.x0) <= tol && std::fabs(a.y0 - b.y0) <= tol && std::fabs(a.x1 - b.x1) <= tol &&
               std::fabs(a.y1 - b.y1) <= tol;
    };
    const Box ra = Relative(before.all, before.all, false), rb = Relative(after.all, after.all, false);
    EXPECT_TRUE(close(ra, rb)) << "drawing " << Text(ra) << " reloads as " << Text(rb);
    for (const auto &[kind, n] : want) {
        if (after.count.count(kind) == 0 || after.count.at(kind) != n || after.boxes.count(kind) == 0) continue;
        Box from;
        for (const auto &[k, box] : before.boxes)
            if (w.kept.count(k) && w.kept.at(k) == kind && !box.Empty()) {
                from.Add(P(box.x0, box.y0), P(box.x1, box.y1));
            }
        const Box x = Relative(from, before.all, false), y = Relative(after.boxes.at(kind), after.all, w.flipsY);
        EXPECT_TRUE(close(x, y)) << "kind " << kind << " at " << Text(x) << " reloads at " << Text(y);
    }
}

} // namespace

TEST(VectorRoundTrip, EveryWriterReadsBackTheSeeds) {
    const std::string dir = TempDir("roundtrip");
    Y_2DSetViewport(640, 480);
    int loaded = 0;
    for (const std::string &f : VectorSeeds()) {
        vt::Drawing d;
        if (Y_VecLoadFile(f.c_str(), &d, nullptr, nullptr) != YX_OK) continue;
        ++loaded;
        for (const Writer &w : Writers()) Check(f.substr(f.rfind("/data/") + 6), &d, w, dir, false);
    }
    EXPECT_GE(loaded, 15);
}

TEST(VectorRoundTrip, EveryWriterReadsBackEveryKind) {
    const std::string dir = TempDir("roundkinds");
    vt::Drawing d;
    EveryKind(&d);
    for (const Writer &w : Writers()) Check("every kind", &d, w, dir, true);
}

} // namespace roundtrip_test
