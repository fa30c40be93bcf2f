// Hit testing and the vertex walk.
#include "vec_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <random>

// own namespace: the tests of a program are compiled as one unit
namespace hittest_test {

using namespace vt;

namespace {

// A 200 x 200 view in which window pixel (X, Y) shows the drawing point
// (X + 0.5, 200 - Y + 0.5): half units keep the truncating projection on
// the intended pixel.
struct View {
    Drawing d;
    View() {
        ActiveLayer(&d);
        const RECT vp{0, 0, 200, 200};
        // Viewport and extent both span 200 units, so one drawing unit covers one pixel, and
        // together with the origin and pan below, drawing point (0, 0) falls at the lower left
        // corner. At() holds for just these values: change one and its formula must follow.
        Y_VecSetViewport(&d, &vp);
        const _VECTORPOINT lo = P(0, 0), hi = P(200, 200), origin = P(0, 0);
        Y_VecSetParallelogram(&d, &lo, &hi);
        Y_VecSetOrigin(&d, &origin);
        Y_VecSetCamera(&d, nullptr);
        const POINT pan{100, -100};
        Y_VecSetPan(&d, &pan);
    }
    // Drawing y runs upwards while window y runs downwards, hence 200 - y: pixel (10, 10) gives
    // the point (10.5, 190.5).
    static _VECTORPOINT At(int x, int y) { return P(x + 0.5, 200 - y + 0.5); }
    // Returns the library's status as it is. A caller that needs to know which object was hit
    // passes o; the others let the answer go to a local.
    int Hit(int x, int y, _VECTOROBJECT *o = nullptr) {
        _VECTOROBJECT tmp{};
        const POINT p{x, y};
        return Y_VecHitTest(&d, &p, o ? o : &tmp);
    }
    // Replaces the whole settings record, flags included, so a test that changes one flag has to
    // repeat the others it still wants.
    void Settings(int distance, uint32_t flags) {
        const _VECTORHITTEST t{12, distance, flags};
        Y_VecSetHitTest(&d, &t);
    }
};

// Adds to the given layer, or passes null on when the caller names none. The returned identity
// carries the slot and layer indices the tests compare. The check is an EXPECT because a function
// that returns a value cannot use ASSERT.
_VECTOROBJECT AddRect(_VECTORHANDLE *h, _VECTORPOINT a, _VECTORPOINT b, const _VECTORLAYER *l = nullptr) {
    _VECTORRECTANGLE r = Rect(a, b);
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, l, VECTOR_RECTANGLE, &r, &o), YX_OK);
    return o;
}

} // namespace

// Guards the fixture itself: the other tests name window pixels through At(), so a wrong mapping
// there would make their hits and misses meaningless.
TEST(VectorHitTest, TheViewMapsDrawingPointsToTheIntendedPixels) {
    View v;
    for (auto [x, y] : {std::pair{10, 10}, {100, 10}, {0, 199}, {57, 123}}) {
        POINT w{};
        const _VECTORPOINT p = View::At(x, y);
        ASSERT_EQ(Y_VecLogicalToPhysical(&v.d, &w, &p), YX_OK);
        EXPECT_EQ(w.x, x);
        EXPECT_EQ(w.y, y);
    }
}

TEST(VectorHitTest, SegmentsHitWithinTheDistanceAndTheirEnlargedBox) {
    View v;
    v.Settings(2, 0);
    AddLine(&v.d, View::At(10, 10), View::At(100, 10));
    // The line's box (10..100, 10..10) grown by 2 covers x from 8 up to but not including 102, and
    // y from 8 up to but not including 12. That is why 8 hits and 12 misses although both lie
    // exactly 2 pixels from the line.
    struct Case {
        int x, y, want;
    } cases[] = {{50, 11, YX_OK}, {50, 12, YX_ERR_VEC_OBJECT_NOT_FOUND}, {50, 8, YX_OK}, {50, 7, YX_ERR_VEC_OBJECT_NOT_FOUND},
                 {101, 10, YX_OK}, {102, 10, YX_ERR_VEC_OBJECT_NOT_FOUND}, {8, 10, YX_OK}, {7, 10, YX_ERR_VEC_OBJECT_NOT_FOUND}};
    for (const auto &c : cases) EXPECT_EQ(v.Hit(c.x, c.y), c.want) << c.x << "," << c.y;
    // a slanted segment: the distance is measured across the line
    View s;
    s.Settings(2, 0);
    AddLine(&s.d, View::At(0, 0), View::At(100, 100));
    EXPECT_EQ(s.Hit(52, 50), YX_OK);                       // 1.4 pixels off
    // This point is well inside the segment's enlarged box, so the distance alone refuses it: 3 /
    // sqrt(2) = 2.12, over the limit of 2, against 2 / sqrt(2) = 1.41 above.
    EXPECT_EQ(s.Hit(53, 50), YX_ERR_VEC_OBJECT_NOT_FOUND); // 2.1 pixels off
}

TEST(VectorHitTest, OrderLayersSelectionAndVisibility) {
    View v;
    // The probe (50, 50) is 30 pixels from the outlines of these squares, so it can hit them only
    // through their interiors, which this flag turns on.
    v.Settings(2, VECTOR_HITTEST_CLOSEDFIGURES);
    // Names the layer the fixture made active, by its index, so that it can still be addressed
    // once a second layer has become the active one.
    const _VECTORLAYER first{8, v.d->nActiveLayer};
    const _VECTOROBJECT a = AddRect(&v.d, View::At(20, 20), View::At(80, 80), &first);
    const _VECTOROBJECT b = AddRect(&v.d, View::At(20, 20), View::At(80, 80), &first);
    _VECTOROBJECT o{};
    ASSERT_EQ(v.Hit(50, 50, &o), YX_OK);
    EXPECT_EQ(o.nIndex, a.nIndex); // same layer: the lower slot
    const _VECTORLAYER second = ActiveLayer(&v.d, "upper");
    const _VECTOROBJECT c = AddRect(&v.d, View::At(20, 20), View::At(80, 80), &second);
    ASSERT_EQ(v.Hit(50, 50, &o), YX_OK);
    EXPECT_EQ(o.nLayerIndex, second.nIndex); // the higher layer slot wins
    EXPECT_EQ(o.nIndex, c.nIndex);
    // selected objects are passed over when asked
    _VECTOROBJECT sel = c;
    ASSERT_EQ(Y_VecSelectObject(&v.d, &sel, 1), YX_OK);
    v.Settings(2, VECTOR_HITTEST_CLOSEDFIGURES | VECTOR_HITTEST_IGNORESELECTED);
    ASSERT_EQ(v.Hit(50, 50, &o), YX_OK);
    // With c selected and passed over, the search goes on to the lower layer instead of reporting
    // a miss.
    EXPECT_EQ(o.nLayerIndex, first.nIndex);
    // an invisible layer is never hit; nor are hidden objects
    _VECTORLAYERDESC ld{};
    ASSERT_EQ(Y_VecGetLayer(&v.d, &first, &ld), YX_OK);
    ld.bVisible = 0;
    ASSERT_EQ(Y_VecSetLayer(&v.d, &first, &ld), YX_OK);
    // c is still selected and ignored, and the layer of a and b is now invisible, so nothing is
    // left to hit.
    EXPECT_EQ(v.Hit(50, 50), YX_ERR_VEC_OBJECT_NOT_FOUND);
    // Dropping the ignore flag makes the selected c a candidate again, so the miss below comes
    // from hiding it and not from its selection.
    v.Settings(2, VECTOR_HITTEST_CLOSEDFIGURES);
    _VECTOROBJECT hide = c;
    ASSERT_EQ(Y_VecHideObject(&v.d, &hide, 1), YX_OK);
    EXPECT_EQ(v.Hit(50, 50), YX_ERR_VEC_OBJECT_NOT_FOUND);
    (void)b;
}

TEST(VectorHitTest, InteriorsNeedClosedFiguresAndFollowTheShape) {
    View v;
    v.Settings(2, 0);
    AddRect(&v.d, View::At(20, 20), View::At(80, 80));
    EXPECT_EQ(v.Hit(50, 50), YX_ERR_VEC_OBJECT_NOT_FOUND);
    EXPECT_EQ(v.Hit(20, 50), YX_OK); // the outline
    // The same rectangle and probe as above; only the setting differs between the miss and the
    // hit.
    v.Settings(2, VECTOR_HITTEST_CLOSEDFIGURES);
    EXPECT_EQ(v.Hit(50, 50), YX_OK);

    // an ellipse's interior; an arc's chord region never
    View e;
    e.Settings(1, VECTOR_HITTEST_CLOSEDFIGURES);
    _VECTORELLIPSE el{};
    el.Object = Head(VECTOR_ELLIPSE, 112);
    el.Point = View::At(100, 100);
    el.RadiusX = 50;
    el.RadiusY = 30;
    el.Pen = Pen();
    el.Brush = Brush();
    ASSERT_EQ(Y_VecAddObject(&e.d, nullptr, VECTOR_ELLIPSE, &el, nullptr), YX_OK);
    EXPECT_EQ(e.Hit(100, 100), YX_OK);
    // Offsets of 45 and 20 from the centre give (45/50)^2 + (20/30)^2 = 0.81 + 0.44 = 1.25, more
    // than 1 and so outside, while the box reaches x = 150 and y = 130.
    EXPECT_EQ(e.Hit(145, 120), YX_ERR_VEC_OBJECT_NOT_FOUND); // inside the box, outside the ellipse
    EXPECT_EQ(e.Hit(150, 100), YX_OK);                       // on the outline
    View a;
    a.Settings(1, VECTOR_HITTEST_CLOSEDFIGURES);
    _VECTORARC arc{};
    arc.Object = Head(VECTOR_ARC, 104);
    arc.Point = View::At(100, 100);
    arc.Radius = 50;
    arc.StartAngle = 0;
    arc.SweepAngle = 180;
    arc.Pen = Pen();
    ASSERT_EQ(Y_VecAddObject(&a.d, nullptr, VECTOR_ARC, &arc, nullptr), YX_OK);
    // The probe lies 30 pixels above the centre, between the half circle and its chord and 20
    // pixels from the curve. An open arc has no interior to hit, even with the closed-figure flag
    // set.
    EXPECT_EQ(a.Hit(100, 70), YX_ERR_VEC_OBJECT_NOT_FOUND);
    EXPECT_EQ(a.Hit(100, 50), YX_OK);
}

// Interiors of random polygons (alternate rule) against matplotlib's
// crossing test, for points away from the edges.
TEST(VectorHitTest, PolygonInteriorsAgreeWithMatplotlib) {
    // The fixed seed gives the same polygons and probes on each run. With 3 to 8 random corners
    // the outlines may cross themselves, which is where the fill rule matters.
    std::mt19937 rng(44);
    std::uniform_int_distribution<int> coord(10, 190);
    char script[] = "/tmp/yx_vec_hit_XXXXXX";
    const int fd = mkstemp(script);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    fprintf(f, "import sys\nfrom matplotlib.path import Path\nimport numpy as np\ncases = [\n");
    struct Case {
        std::vector<POINT> poly;
        std::vector<POINT> probes;
    };
    std::vector<Case> cases(12);
    for (auto &c : cases) {
        const int n = 3 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) c.poly.push_back(POINT{coord(rng), coord(rng)});
        for (int i = 0; i < 40; ++i) c.probes.push_back(POINT{coord(rng), coord(rng)});
        fprintf(f, "([");
        for (auto p : c.poly) fprintf(f, "(%d,%d),", p.x, p.y);
        fprintf(f, "],[");
        for (auto p : c.probes) fprintf(f, "(%d,%d),", p.x, p.y);
        fprintf(f, "]),\n");
    }
    // a probe counts only when it is more than 3 pixels from every edge
    fprintf(f, "]\n"
               "def far(p, poly):\n"
               "    for i in range(len(poly)):\n"
               "        a, b = np.array(poly[i], float), np.array(poly[(i + 1) %% len(poly)], float)\n"
               "        d = b - a; t = np.clip(np.dot(np.array(p) - a, d) / max(np.dot(d, d), 1e-9), 0, 1)\n"
               "        if np.linalg.norm(np.array(p) - (a + t * d)) <= 3: return False\n"
               "    return True\n"
               "for poly, probes in cases:\n"
               "    path = Path(poly + [poly[0]], closed=True)\n"
               "    print(' '.join(('2' if not far(p, poly) else '1' if path.contains_point(p) else '0') for p in probes))\n");
    // Closing flushes the script to disk, so it must happen before the interpreter is started on
    // it.
    fclose(f);
    const std::string cmd = std::string("/usr/bin/python3 ") + script;
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int compared = 0;
    for (auto &c : cases) {
        View v;
        // Distance 0 leaves the interior as the thing under test; probes near an edge are sorted
        // out by the script.
        v.Settings(0, VECTOR_HITTEST_CLOSEDFIGURES);
        std::vector<_VECTORPOINT> pts;
        for (auto p : c.poly) pts.push_back(View::At(p.x, p.y));
        _VECTORCURVECLOSED poly = Polygon(pts, 1);
        ASSERT_EQ(Y_VecAddObject(&v.d, nullptr, VECTOR_POLYGON, &poly, nullptr), YX_OK);
        for (auto p : c.probes) {
            int want = -1;
            // The script prints one answer per probe in the order they were written. Each must be
            // read, even a 2 that is then skipped, or the later answers would be matched with the
            // wrong probes.
            ASSERT_EQ(fscanf(pipe, "%d", &want), 1) << "python3-matplotlib is needed";
            if (want == 2) continue;
            ++compared;
            EXPECT_EQ(v.Hit(p.x, p.y) == YX_OK, want == 1) << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(script);
    // 12 polygons with 40 probes make 480 answers; this keeps the test from passing because nearly
    // all of them were skipped as too close to an edge.
    EXPECT_GT(compared, 200);
}

TEST(VectorHitTest, VertexWalkReportsSharedVerticesPerObject) {
    Drawing d;
    d->nBindVertices = VECTOR_BIND_VERTICES;
    ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(1, 1));
    AddLine(&d, P(1, 1), P(2, 0));
    ASSERT_EQ(Vertices(&d).size(), 3u); // bind mode shares (1, 1)
    std::vector<_VECTORPOINT> seen;
    // The lambda captures nothing, so it converts to a plain function pointer, and the vector
    // travels through the user pointer instead. Returning 1 lets the walk go on.
    auto cb = [](_VECTORHANDLE *, _VECTORPOINT *p, void *u) {
        static_cast<std::vector<_VECTORPOINT> *>(u)->push_back(*p);
        return 1;
    };
    ASSERT_EQ(Y_VecEnumVertices(&d, cb, &seen, 0), YX_OK);
    ASSERT_EQ(seen.size(), 4u);
    // Entries 1 and 2 are the same stored vertex, once as the end of the first line and once as
    // the start of the second: three vertices, four reports.
    EXPECT_EQ(seen[1].x, 1);
    EXPECT_EQ(seen[2].x, 1);
    EXPECT_EQ(Y_VecEnumVertices(&d, nullptr, nullptr, 0), YX_ERR_PARAMETER);
    // a stop answer ends the walk and is returned
    auto stop = [](_VECTORHANDLE *, _VECTORPOINT *, void *) { return 7; };
    EXPECT_EQ(Y_VecEnumVertices(&d, stop, nullptr, 0), 7);
}

} // namespace hittest_test
