// Curved objects: tessellation, sweep rules, transformations with their
// conversions, explosion, raw enumeration.
#include "vec_testkit.h"

#include <cmath>

// own namespace: the tests of a program are compiled as one unit
namespace curved_test {

using namespace vt;

namespace {

_VECTORCIRCLE Circle(_VECTORPOINT c, double r) {
    _VECTORCIRCLE d{};
    d.Object = Head(VECTOR_CIRCLE, 104);
    d.Point = c;
    d.Pen = Pen(0x0000FF);
    d.Brush = Brush(0x00FF00);
    d.Radius = r;
    return d;
}

_VECTORELLIPSE Ellipse(_VECTORPOINT c, double rx, double ry) {
    _VECTORELLIPSE d{};
    d.Object = Head(VECTOR_ELLIPSE, 112);
    d.Point = c;
    d.Pen = Pen(0x0000FF);
    d.Brush = Brush(0x00FF00);
    d.RadiusX = rx;
    d.RadiusY = ry;
    return d;
}

// Angles are in degrees. The pen colour differs from that of circles and ellipses, and no brush is
// set; the tests look for both after storing and converting an arc.
_VECTORARC Arc(_VECTORPOINT c, double r, double start, double sweep) {
    _VECTORARC d{};
    d.Object = Head(VECTOR_ARC, 104);
    d.Point = c;
    d.Pen = Pen(0x123456);
    d.Radius = r;
    d.StartAngle = start;
    d.SweepAngle = sweep;
    return d;
}

// Serves pies and chords, which share one descriptor. The centre is left at the zeroed (0, 0).
_VECTORPIE Pie(int type, double r, double start, double sweep) {
    _VECTORPIE d{};
    d.Object = Head(type, 120);
    d.Pen = Pen();
    d.Brush = Brush();
    d.Radius = r;
    d.StartAngle = start;
    d.SweepAngle = sweep;
    return d;
}

// Owns the path built from a descriptor and frees it at the end of the scope. Copying a Path would
// free the same points twice.
struct Path {
    _VECTORPOLYPOINT p{};
    explicit Path(const void *desc) { EXPECT_EQ(Y_VecCreatePolyPoint(desc, &p), YX_OK); }
    ~Path() { Y_VecFreePolyPoint(&p); }
};

// Point of a cubic Bezier piece at parameter u: 0 gives q[0], 1 gives q[3], and 0.5 weighs the
// four points 1/8, 3/8, 3/8, 1/8.
_VECTORPOINT Bez(const _VECTORPOINT *q, double u) {
    const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u), d = u * u * u;
    return P(a * q[0].x + b * q[1].x + c * q[2].x + d * q[3].x, a * q[0].y + b * q[1].y + c * q[2].y + d * q[3].y);
}

// Largest relative distance from the true ellipse of the path's points on
// the curve: the piece ends, and the points each piece is fitted through
// (quarter and three-quarter parameter for arcs, the middle for ellipses).
double WorstError(const _VECTORPOLYPOINT &p, double cx, double cy, double rx, double ry, bool arc = true) {
    double worst = 0;
    // Dividing by the radii maps the ellipse to the unit circle, so the error is relative: with
    // radius 10, a point 10.003 from the centre along an axis gives 0.0003. Both radii must be
    // non-zero.
    auto err = [&](const _VECTORPOINT &b) { return std::fabs(std::hypot((b.x - cx) / rx, (b.y - cy) / ry) - 1); };
    if (p.PointCount > 0) worst = err(p.Point[0]);
    // Each piece adds three points and starts at the last point of the piece before, so 13 points
    // give k = 1, 4, 7, 10. A path of one point skips the loop and only its start is measured.
    for (int32_t k = 1; k + 2 < p.PointCount; k += 3) {
        const _VECTORPOINT q[4] = {p.Point[k - 1], p.Point[k], p.Point[k + 1], p.Point[k + 2]};
        worst = std::max(worst, err(q[3]));
        for (double u : arc ? std::vector<double>{0.25, 0.75} : std::vector<double>{0.5}) worst = std::max(worst, err(Bez(q, u)));
    }
    return worst;
}

} // namespace

TEST(VectorCurved, CirclePathFollowsTheQuarterPieces) {
    _VECTORCIRCLE c = Circle(P(0, 0), 10);
    Path path(&c);
    ASSERT_EQ(path.p.PointCount, 13);
    // Control point distance for a quarter circle, 4/3 * (sqrt(2) - 1) = 0.5522847..., times the
    // radius 10. The path starts at the leftmost point and goes to (0, -10) first.
    const double k = 5.522847498308;
    const double want[4][2] = {{-10, 0}, {-10, -k}, {-k, -10}, {0, -10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(path.p.Point[i].x, want[i][0], 1e-9) << i;
        EXPECT_NEAR(path.p.Point[i].y, want[i][1], 1e-9) << i;
    }
    EXPECT_EQ(path.p.PointType[0], VECTOR_PT_MOVETO);
    EXPECT_EQ(path.p.PointType[12], 5);
    // Four pieces of three points after the start make 13, and the last one must land exactly on
    // the start.
    EXPECT_DOUBLE_EQ(path.p.Point[12].x, -10);
    EXPECT_LT(WorstError(path.p, 0, 0, 10, 10, false), 0.0003);
}

// The expected count is 1 + 3 * pieces, with one piece for each started 90 degrees of the reduced
// sweep. 90.5 needs two pieces and so 7 points, -250 needs three and so 10, and 725 is reduced to
// 5 and needs one, so 4. A sweep of 0 leaves a single point, while 360 stays a full turn.
TEST(VectorCurved, ArcPathsHaveTheirPointCountsAndStayOnTheEllipse) {
    struct Case {
        double start, sweep;
        int points;
    } cases[] = {{0, 0, 1}, {0, 90, 4}, {0, 90.5, 7}, {10, 180, 7}, {0, 360, 13}, {30, -250, 10}, {0, 725, 4}};
    for (const auto &c : cases) {
        _VECTORELLIPTICALARC e{};
        e.Object = Head(VECTOR_ELLIPTICALARC, 112);
        e.Point = P(5, -3);
        e.RadiusX = 40;
        e.RadiusY = 15;
        e.StartAngle = c.start;
        e.SweepAngle = c.sweep;
        Path path(&e);
        ASSERT_EQ(path.p.PointCount, c.points) << c.start << " " << c.sweep;
        // Expected of the last point whatever the sweep, even when it is also the first.
        EXPECT_EQ(path.p.PointType[c.points - 1] & VECTOR_PT_CLOSEFIGURE, VECTOR_PT_CLOSEFIGURE);
        EXPECT_LT(WorstError(path.p, 5, -3, 40, 15), 0.0003) << c.sweep;
    }
    // a sweep of 180 has its middle end point at 90 degrees
    _VECTORARC half = Arc(P(0, 0), 10, 0, 180);
    Path h(&half);
    // x may be looser than y because the curve is flat here: a slip of 1e-4 along it changes y by
    // only about 1e-8 / 20 = 5e-10.
    EXPECT_NEAR(h.p.Point[3].x, 0, 1e-4);
    EXPECT_NEAR(h.p.Point[3].y, 10, 1e-9);
    // a negative sweep runs from the smaller angle upwards
    _VECTORARC neg = Arc(P(0, 0), 10, 0, -90), pos = Arc(P(0, 0), 10, -90, 90);
    Path a(&neg), b(&pos);
    ASSERT_EQ(a.p.PointCount, b.p.PointCount);
    for (int i = 0; i < a.p.PointCount; ++i) {
        EXPECT_DOUBLE_EQ(a.p.Point[i].x, b.p.Point[i].x);
        EXPECT_DOUBLE_EQ(a.p.Point[i].y, b.p.Point[i].y);
    }
    EXPECT_NEAR(a.p.Point[0].y, -10, 1e-6);
}

TEST(VectorCurved, PiesCloseThroughTheCentreAndChordsAcross) {
    _VECTORPIE pie = Pie(VECTOR_PIE, 10, 0, 90), chord = Pie(VECTOR_CHORD, 10, 0, 90);
    Path p(&pie), c(&chord);
    ASSERT_EQ(p.p.PointCount, 6);
    ASSERT_EQ(c.p.PointCount, 5);
    // Read as GDI PolyDraw types, 6 is a move, 4 a Bezier point, 2 a line, and 1 added to a type
    // closes the figure. The pie draws its arc, a line to the centre and a closing line to the
    // start; the chord goes straight back to the start.
    const uint8_t pieTypes[] = {6, 4, 4, 4, 2, 3}, chordTypes[] = {6, 4, 4, 4, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.p.PointType[i], pieTypes[i]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.p.PointType[i], chordTypes[i]) << i;
    EXPECT_DOUBLE_EQ(p.p.Point[4].x, 0);
    EXPECT_DOUBLE_EQ(p.p.Point[5].x, p.p.Point[0].x);
}

TEST(VectorCurved, StoredSweepsAreNormalised) {
    Drawing d;
    ActiveLayer(&d);
    // Whole turns are taken off and the sign is kept: 725 - 720 = 5. A sweep of exactly 360 or
    // -360 must not collapse to 0, which a plain remainder would give.
    for (auto [in, out] : {std::pair{725.0, 5.0}, {-725.0, -5.0}, {-360.0, -360.0}, {360.0, 360.0}, {45.0, 45.0}}) {
        _VECTORARC a = Arc(P(0, 0), 3, 0, in);
        _VECTOROBJECT o{};
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_ARC, &a, &o), YX_OK);
        _VECTORARC back{};
        ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_ARC, &back), YX_OK);
        EXPECT_EQ(back.SweepAngle, out) << in;
        EXPECT_EQ(back.Pen.LogPen.lopnColor, 0x123456u);
    }
    // set rebuilds the path and the bounds
    _VECTORCIRCLE c = Circle(P(0, 0), 1);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, &o), YX_OK);
    // Both radius and centre change, so stale data would show: the new circle spans x from 6 to 14
    // and y from -4 to 4, the old one -1 to 1 in both.
    c.Radius = 4;
    c.Point = P(10, 0);
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_CIRCLE, &c), YX_OK);
    _VECTORPOINT lo, hi;
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, 0), YX_OK);
    EXPECT_DOUBLE_EQ(lo.x, 6);
    EXPECT_DOUBLE_EQ(hi.y, 4);
    const _VECTORPOLYPOINT *path = Y_VecObjectGetPolyPoint(&d, &o);
    ASSERT_NE(path, nullptr);
    // A circle's path starts at its leftmost point, 10 - 4 = 6. This path is not freed here,
    // unlike those made by Y_VecCreatePolyPoint.
    EXPECT_DOUBLE_EQ(path->Point[0].x, 6);
}

TEST(VectorCurved, TransformsAdaptParametersOrConvert) {
    // An object keeps its type while its own parameters can express the result: a quarter turn
    // swaps the radii 10 and 5, and an arc starting at 350 turned by 20 starts at 10. Otherwise it
    // becomes a VECTOR_POLYDRAW, which the stretch along x also expects. rx and ry are compared
    // for ellipse results, start for arc results.
    struct Case {
        const char *what;
        int type;
        _VECTORPOINT scale, rotation;
        int wantType;
        double rx, ry, start;
    } cases[] = {
        {"uniform scale", VECTOR_ELLIPSE, P(2, 2, 2), P(0, 0, 0), VECTOR_ELLIPSE, 20, 10, 0},
        {"stretch", VECTOR_ELLIPSE, P(2, 1, 1), P(0, 0, 0), VECTOR_POLYDRAW, 0, 0, 0},
        {"quarter turn", VECTOR_ELLIPSE, P(1, 1, 1), P(0, 0, 90), VECTOR_ELLIPSE, 5, 10, 0},
        {"30 degrees", VECTOR_ELLIPSE, P(1, 1, 1), P(0, 0, 30), VECTOR_POLYDRAW, 0, 0, 0},
        {"circle at 30", VECTOR_CIRCLE, P(1, 1, 1), P(0, 0, 30), VECTOR_CIRCLE, 10, 10, 0},
        {"arc at 20", VECTOR_ARC, P(1, 1, 1), P(0, 0, 20), VECTOR_ARC, 10, 10, 10},
        {"arc tilted", VECTOR_ARC, P(1, 1, 1), P(30, 0, 0), VECTOR_POLYDRAW, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Drawing d;
        ActiveLayer(&d);
        _VECTOROBJECT o{};
        if (c.type == VECTOR_ELLIPSE) {
            _VECTORELLIPSE e = Ellipse(P(0, 0), 10, 5);
            ASSERT_EQ(Y_VecAddObject(&d, nullptr, c.type, &e, &o), YX_OK);
        } else if (c.type == VECTOR_CIRCLE) {
            _VECTORCIRCLE e = Circle(P(0, 0), 10);
            ASSERT_EQ(Y_VecAddObject(&d, nullptr, c.type, &e, &o), YX_OK);
        } else {
            _VECTORARC e = Arc(P(0, 0), 10, 350, 40);
            ASSERT_EQ(Y_VecAddObject(&d, nullptr, c.type, &e, &o), YX_OK);
        }
        // Selected beforehand so that the check below can tell whether the flag survives a
        // conversion.
        ASSERT_EQ(Y_VecSelectObject(&d, &o, 1), YX_OK);
        const _VECTORPOINT origin = P(0, 0);
        // Each case runs either a scale or a rotation. A scale must differ from 1 in x or y to be
        // noticed here; one in z alone would run the rotation instead.
        if (c.scale.x != 1 || c.scale.y != 1) {
            ASSERT_EQ(Y_VecSetScale(&d, &c.scale, &o, &origin, 0), YX_OK) << c.what;
        } else {
            ASSERT_EQ(Y_VecSetRotation(&d, &c.rotation, &o, &origin, 0), YX_OK) << c.what;
        }
        const auto objs = Objects(&d);
        ASSERT_EQ(objs.size(), 1u) << c.what;
        EXPECT_EQ(objs[0].nType, c.wantType) << c.what;
        // A converted object has to keep its slot, so that a reference taken before the
        // transformation still finds it.
        EXPECT_EQ(objs[0].nIndex, o.nIndex) << c.what;
        EXPECT_EQ(objs[0].dwFlags & VECTOR_OBJECT_SELECTED, 1u) << c.what; // selection kept
        if (c.wantType == VECTOR_POLYDRAW) {
            _VECTORPOLYDRAW pd{};
            ASSERT_EQ(Y_VecGetObject(&d, &objs[0], VECTOR_POLYDRAW, &pd), YX_OK);
            EXPECT_EQ(pd.Pen.LogPen.lopnColor, c.type == VECTOR_ARC ? 0x123456u : 0x0000FFu) << c.what;
            // An arc has no brush to pass on, so its conversion is expected to be hollow, while
            // the ellipse keeps its solid one.
            EXPECT_EQ(pd.Brush.LogBrush.lbStyle, c.type == VECTOR_ARC ? (UINT)VECTOR_BS_HOLLOW : (UINT)VECTOR_BS_SOLID);
            // The fetched copy of a VECTOR_POLYDRAW is released by the caller, unlike the
            // fixed-size ellipse and arc descriptors below.
            Y_VecFreeObject(VECTOR_POLYDRAW, &pd);
            // the centre vertex went with the old record
            for (const auto &v : Vertices(&d)) EXPECT_FALSE(v.x == 0 && v.y == 0) << c.what;
        } else if (c.wantType == VECTOR_ELLIPSE) {
            _VECTORELLIPSE e{};
            ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_ELLIPSE, &e), YX_OK);
            EXPECT_DOUBLE_EQ(e.RadiusX, c.rx) << c.what;
            EXPECT_DOUBLE_EQ(e.RadiusY, c.ry) << c.what;
        } else if (c.wantType == VECTOR_ARC) {
            _VECTORARC e{};
            ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_ARC, &e), YX_OK);
            EXPECT_NEAR(e.StartAngle, c.start, 1e-9) << c.what;
        }
    }
}

TEST(VectorCurved, ExplodingToLinesFlattensEveryPiece) {
    Drawing d;
    ActiveLayer(&d);
    _VECTORCIRCLE c = Circle(P(0, 0), 10);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, &o), YX_OK);
    ASSERT_EQ(Y_VecExplodeObject(&d, &o, 0), YX_OK);
    EXPECT_EQ(Types(&d), std::vector<int>{VECTOR_CIRCLE}); // without the flag nothing happens
    ASSERT_EQ(Y_VecExplodeObject(&d, &o, VECTOR_FLAGS_EXPLODE_TO_LINES), YX_OK);
    // The circle is replaced by lines alone. 44 lines over four quarter pieces come to 11 a piece
    // on average, so this number moves with the fineness of the flattening.
    EXPECT_EQ(Types(&d), std::vector<int>(44, VECTOR_LINE));
}

TEST(VectorCurved, RawEnumerationScalesOrConverts) {
    Drawing d;
    ActiveLayer(&d);
    _VECTORELLIPSE e = Ellipse(P(3, 4), 10, 5);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_ELLIPSE, &e, nullptr), YX_OK);
    std::vector<int> seen;
    // Captures nothing, so that it converts to a plain callback; the list of types travels through
    // the user pointer.
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<int> *>(u)->push_back(o->nType);
        if (o->nType == VECTOR_ELLIPSE) {
            // The reference is the head of a full descriptor, so the cast is valid only after
            // nType has been checked.
            auto *el = reinterpret_cast<_VECTORELLIPSE *>(o);
            EXPECT_DOUBLE_EQ(el->RadiusX, 10);
            EXPECT_DOUBLE_EQ(el->Point.x, 3);
            EXPECT_EQ(el->Pen.LogPen.lopnColor, 0x0000FFu);
        }
        return 1;
    };
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, cb, &seen), YX_OK);
    // Also proves that the callback ran; without a call, its own checks would pass unnoticed.
    EXPECT_EQ(seen, std::vector<int>{VECTOR_ELLIPSE});
}

} // namespace curved_test
