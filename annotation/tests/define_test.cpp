// Interactive definition and drags driven by window points: the outlines
// drawn into the window take themselves back exactly, and the geometry
// comes out as the mouse made it.
#include "ann_testkit.h"

#include <yxplat_testing.h>

#include <cmath>
#include <tuple>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace define_test {

using namespace anntest;

namespace {

constexpr int kW = 400, kH = 300;

struct Scene {
    EventWindow win;
    ANNHANDLE root = nullptr;
    Scene() {
        const ANNRECT all{0, 0, kW, kH};
        EXPECT_EQ(Y_AnnCreateContainer(win.hwnd, &all, 1, &root), 1);
        // a picture of stripes, so that an inverted pixel never equals its old value
        HDC dc = GetDC(win.hwnd);
        for (int y = 0; y < kH; y += 10) {
            HBRUSH b = CreateSolidBrush(RGB(40 + y % 200, 90, 200 - y % 150));
            const RECT r{0, y, kW, y + 10};
            FillRect(dc, &r, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
        ReleaseDC(win.hwnd, dc);
    }
    ~Scene() { Y_AnnDestroy(root, 0); }
    // the window's pixels, copied by a blit into a DIB section
    std::vector<uint8_t> Pixels(int w = kW, int h = kH) const {
        DibCanvas c(w, h);
        HDC dc = GetDC(win.hwnd);
        EXPECT_TRUE(BitBlt(c.dc, 0, 0, w, h, dc, 0, 0, 0x00CC0020));
        ReleaseDC(win.hwnd, dc);
        return c.Bytes();
    }
    ANNHANDLE Add(uint32_t kind) {
        ANNHANDLE h = Item(root, kind);
        Y_AnnSetWnd(h, win.hwnd);
        return h;
    }
    ANNHANDLE Rect(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Add(kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
};

int Define(ANNHANDLE h, int x, int y, uint32_t state) {
    POINT p{x, y};
    return Y_AnnDefine(h, &p, state);
}

ANNRECT Extent(ANNHANDLE h) {
    ANNRECT r{};
    EXPECT_EQ(Y_AnnGetRect(h, &r), 1);
    return r;
}

void ExpectPoints(const std::vector<ANNPOINT> &got, const std::vector<ANNPOINT> &want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
}

void ExpectExtent(ANNHANDLE h, double l, double t, double r, double b, double tol = 1e-9) {
    const ANNRECT e = Extent(h);
    EXPECT_NEAR(e.left, l, tol);
    EXPECT_NEAR(e.top, t, tol);
    EXPECT_NEAR(e.right, r, tol);
    EXPECT_NEAR(e.bottom, b, tol);
}

// Every kind defined by begin, moves and end: the rubber band shows while
// the mouse moves and is gone, pixel for pixel, after the end.
TEST(AnnDefine, OutlinesTakeThemselvesBack) {
    const uint32_t kinds[] = {ANN_OBJECT_RECT,     ANN_OBJECT_ELLIPSE,  ANN_OBJECT_HILITE,       ANN_OBJECT_TEXT,
                              ANN_OBJECT_POINTER,  ANN_OBJECT_LINE,     ANN_OBJECT_POLYLINE,     ANN_OBJECT_POLYGON,
                              ANN_OBJECT_RULER,    ANN_OBJECT_CROSSPRODUCT, ANN_OBJECT_PROTRACTOR};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        Scene s;
        ANNHANDLE h = s.Add(kind);
        Y_AnnSetLineWidth(h, 3, 0);
        const std::vector<uint8_t> before = s.Pixels(240, 160);
        ASSERT_EQ(Define(h, 50, 40, ANN_DEFINE_BEGINSET), 1);
        ASSERT_EQ(Define(h, 120, 95, ANN_DEFINE_UPDATE), 1);
        EXPECT_NE(s.Pixels(240, 160), before) << "no rubber band";
        // a protractor's first arm fixed: three points, the arc and the angle label in the band
        if (kind == ANN_OBJECT_PROTRACTOR) ASSERT_EQ(Define(h, 120, 95, ANN_DEFINE_APPEND), 1);
        ASSERT_EQ(Define(h, 160, 60, ANN_DEFINE_UPDATE), 1);
        ASSERT_EQ(Define(h, 170, 70, ANN_DEFINE_END), 1);
        EXPECT_EQ(Define(h, 180, 80, ANN_DEFINE_UPDATE), YX_ERR_PARAMETER); // after the end
        EXPECT_EQ(Define(h, 180, 80, ANN_DEFINE_END), YX_ERR_PARAMETER);
        // the same object dragged: moved, resized and turned
        for (uint32_t begin : {ANN_DEFINE_BEGINMOVE, ANN_DEFINE_BEGINRESIZE, ANN_DEFINE_BEGINROTATE}) {
            SCOPED_TRACE(begin);
            if (kind == ANN_OBJECT_CROSSPRODUCT && begin == ANN_DEFINE_BEGINRESIZE) continue; // by its handles only
            ASSERT_EQ(Define(h, 160, 60, begin), 1);
            ASSERT_EQ(Define(h, 175, 66, ANN_DEFINE_UPDATE), 1);
            ASSERT_EQ(Define(h, 190, 90, ANN_DEFINE_UPDATE), 1);
            ASSERT_EQ(Define(h, 200, 95, ANN_DEFINE_END), 1);
        }
        EXPECT_EQ(s.Pixels(240, 160), before);
    }
}

TEST(AnnDefine, FailuresAndFreshObjects) {
    Scene s;
    ANNHANDLE rect = s.Add(ANN_OBJECT_RECT);
    POINT p{1, 1};
    EXPECT_EQ(Y_AnnDefine(nullptr, &p, ANN_DEFINE_BEGINSET), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnDefine(rect, nullptr, ANN_DEFINE_BEGINSET), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnDefine(rect, &p, 12), YX_ERR_PARAMETER);
    // an update without a begin has no point list of its own to grow
    ANNHANDLE poly = s.Add(ANN_OBJECT_POLYLINE);
    EXPECT_EQ(Define(poly, 5, 5, ANN_DEFINE_UPDATE), YX_ERR_PARAMETER);
    // kinds that do not turn refuse before drawing anything
    const std::vector<uint8_t> before = s.Pixels();
    ANNHANDLE note = s.Rect(ANN_OBJECT_NOTE, 10, 10, 90, 60);
    EXPECT_EQ(Define(note, 50, 30, ANN_DEFINE_BEGINROTATE), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(s.Pixels(), before);
    // a point move needs a handle under the point; updates of it are refused
    ANNHANDLE line = s.Add(ANN_OBJECT_POLYLINE);
    const ANNPOINT pts[3] = {{20, 200}, {60, 220}, {100, 200}};
    ASSERT_EQ(Y_AnnSetPoints(line, pts, 3), 1);
    EXPECT_EQ(Define(line, 40, 150, ANN_DEFINE_BEGINMOVEPOINT), YX_ERR_PARAMETER);
    ASSERT_EQ(Define(line, 61, 221, ANN_DEFINE_BEGINMOVEPOINT), 1);
    EXPECT_EQ(Define(line, 70, 240, ANN_DEFINE_UPDATE), YX_ERR_PARAMETER);
    EXPECT_EQ(Define(line, 70, 240, ANN_DEFINE_APPEND), 1);
    EXPECT_EQ(Define(line, 81, 251, ANN_DEFINE_END), 1);
    ExpectPoints(StoredPoints(line), {{20, 200}, {80, 250}, {100, 200}});
    EXPECT_EQ(s.Pixels(), before);
}

struct Script {
    uint32_t kind;
    std::vector<std::pair<uint32_t, POINT>> steps;
    std::vector<ANNPOINT> want;
};

TEST(AnnDefine, DefinedGeometry) {
    const uint32_t B = ANN_DEFINE_BEGINSET, U = ANN_DEFINE_UPDATE, A = ANN_DEFINE_APPEND, E = ANN_DEFINE_END;
    const Script scripts[] = {
        // dragged up and to the left: stored left-top first
        {ANN_OBJECT_RECT, {{B, {100, 80}}, {U, {70, 50}}, {E, {40, 20}}}, {{40, 20}, {40, 80}, {100, 80}}},
        {ANN_OBJECT_RECT, {{B, {100, 80}}, {E, {100, 80}}}, {{100, 80}, {100, 80}, {100, 80}}},
        // the closing click on the first point is dropped
        {ANN_OBJECT_POLYGON,
         {{B, {10, 10}}, {U, {50, 10}}, {A, {50, 10}}, {U, {50, 50}}, {A, {50, 50}}, {U, {10, 10}}, {E, {10, 10}}},
         {{10, 10}, {50, 10}, {50, 50}}},
        {ANN_OBJECT_POLYLINE, {{B, {10, 10}}, {U, {60, 20}}, {A, {60, 20}}, {E, {60, 20}}}, {{10, 10}, {60, 20}}},
        {ANN_OBJECT_POLYLINE,
         {{B, {10, 10}}, {U, {60, 20}}, {A, {60, 20}}, {U, {90, 70}}, {E, {90, 70}}},
         {{10, 10}, {60, 20}, {90, 70}}},
        // the vertex first, one arm, an append, the other arm
        {ANN_OBJECT_PROTRACTOR,
         {{B, {100, 100}}, {U, {150, 100}}, {U, {160, 100}}, {A, {160, 100}}, {U, {100, 60}}, {E, {100, 40}}},
         {{160, 100}, {100, 100}, {100, 40}}},
        {ANN_OBJECT_POINTER, {{B, {30, 30}}, {U, {60, 90}}, {E, {80, 120}}}, {{30, 30}, {80, 120}}},
        {ANN_OBJECT_POINT, {{B, {5, 5}}, {U, {7, 9}}, {E, {10, 12}}}, {{10, 12}}},
        {ANN_OBJECT_FREEHAND, {{B, {5, 5}}, {U, {6, 9}}, {U, {8, 12}}, {U, {8, 12}}, {E, {8, 12}}},
         {{5, 5}, {6, 9}, {8, 12}, {8, 12}}},
    };
    for (const Script &sc : scripts) {
        SCOPED_TRACE(sc.kind);
        Scene s;
        ANNHANDLE h = s.Add(sc.kind);
        for (const auto &[state, pt] : sc.steps) ASSERT_EQ(Define(h, pt.x, pt.y, state), 1);
        ExpectPoints(StoredPoints(h), sc.want);
    }
}

// The second line stands square through the middle of the first; its ends
// beyond the container are cut back onto its edge.
TEST(AnnDefine, CrossProductSecondLineKeptInTheContainer) {
    Scene s;
    ANNHANDLE h = s.Add(ANN_OBJECT_CROSSPRODUCT);
    ASSERT_EQ(Define(h, 0, 150, ANN_DEFINE_BEGINSET), 1);
    ASSERT_EQ(Define(h, 380, 150, ANN_DEFINE_END), 1);
    const std::vector<ANNPOINT> p = StoredPoints(h);
    ASSERT_EQ(p.size(), 5u);
    ExpectPoints({p[0], p[1], p[2]}, {{0, 150}, {380, 150}, {190, 150}});
    EXPECT_NEAR(p[3].x, 190, 1e-9);
    EXPECT_NEAR(p[4].x, 190, 1e-9);
    EXPECT_NEAR(std::fmin(p[3].y, p[4].y), 0, 1e-9);
    EXPECT_NEAR(std::fmax(p[3].y, p[4].y), kH, 1e-9);
}

TEST(AnnDefine, DragsOfOneObject) {
    Scene s;
    const std::vector<uint8_t> before = s.Pixels();
    ANNHANDLE r = s.Rect(ANN_OBJECT_RECT, 0, 0, 100, 50);
    // a move whose end is its start changes nothing
    ASSERT_EQ(Define(r, 50, 25, ANN_DEFINE_BEGINMOVE), 1);
    ASSERT_EQ(Define(r, 70, 45, ANN_DEFINE_UPDATE), 1);
    ASSERT_EQ(Define(r, 50, 25, ANN_DEFINE_END), 1);
    ExpectExtent(r, 0, 0, 100, 50);
    ASSERT_EQ(Define(r, 50, 25, ANN_DEFINE_BEGINMOVE), 1);
    ASSERT_EQ(Define(r, 80, 45, ANN_DEFINE_END), 1);
    ExpectExtent(r, 30, 20, 130, 70);
    ASSERT_EQ(Define(r, 80, 45, ANN_DEFINE_BEGINMOVE), 1);
    ASSERT_EQ(Define(r, 50, 25, ANN_DEFINE_END), 1);
    // resized from the right-bottom: doubled about the left-top
    ASSERT_EQ(Define(r, 100, 50, ANN_DEFINE_BEGINRESIZE), 1);
    ASSERT_EQ(Define(r, 150, 70, ANN_DEFINE_UPDATE), 1);
    ASSERT_EQ(Define(r, 200, 100, ANN_DEFINE_END), 1);
    ExpectExtent(r, 0, 0, 200, 100);
    // from left of the middle: the left edge follows, the right stays
    ASSERT_EQ(Define(r, 20, 50, ANN_DEFINE_BEGINRESIZE), 1);
    ASSERT_EQ(Define(r, 40, 50, ANN_DEFINE_END), 1);
    ExpectExtent(r, 20, 0, 200, 100);
    // a horizontal line from its right end: the left end stays, the right
    // lands on the mouse, also when it leaves the line's direction
    ANNHANDLE line = s.Add(ANN_OBJECT_LINE);
    const ANNPOINT ends[2] = {{10, 200}, {110, 200}};
    ASSERT_EQ(Y_AnnSetPoints(line, ends, 2), 1);
    ASSERT_EQ(Define(line, 110, 200, ANN_DEFINE_BEGINRESIZE), 1);
    ASSERT_EQ(Define(line, 130, 220, ANN_DEFINE_UPDATE), 1);
    ASSERT_EQ(Define(line, 150, 240, ANN_DEFINE_END), 1);
    ExpectPoints(StoredPoints(line), {{10, 200}, {150, 240}});
    // a point object is only carried
    ANNHANDLE pt = s.Add(ANN_OBJECT_POINT);
    const ANNPOINT one{300, 100};
    ASSERT_EQ(Y_AnnSetPoints(pt, &one, 1), 1);
    ASSERT_EQ(Define(pt, 300, 100, ANN_DEFINE_BEGINRESIZE), 1);
    ASSERT_EQ(Define(pt, 320, 130, ANN_DEFINE_END), 1);
    ExpectPoints(StoredPoints(pt), {{320, 130}});
    // turned a quarter about its centre
    ANNHANDLE t = s.Rect(ANN_OBJECT_RECT, 200, 200, 260, 220);
    ASSERT_EQ(Define(t, 260, 210, ANN_DEFINE_BEGINROTATE), 1);
    ASSERT_EQ(Define(t, 230, 240, ANN_DEFINE_END), 1);
    ExpectExtent(t, 220, 180, 240, 240);
    EXPECT_EQ(s.Pixels(), before);
}

// The window answers the rotation's change event; a veto leaves the
// object as it was and stops a rotation of the selection.
TEST(AnnDefine, RotationVetoes) {
    Scene s;
    ANNHANDLE a = s.Rect(ANN_OBJECT_RECT, 100, 100, 140, 120);
    ANNHANDLE b = s.Rect(ANN_OBJECT_RECT, 200, 100, 240, 120);
    s.win.changing = [](ANNHANDLE) { return 0; };
    ASSERT_EQ(Define(a, 140, 110, ANN_DEFINE_BEGINROTATE), 1);
    EXPECT_EQ(Define(a, 120, 130, ANN_DEFINE_END), 0);
    ExpectExtent(a, 100, 100, 140, 120);
    ASSERT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGING).size(), 1u);
    Y_AnnSetSelected(a, 1, 0);
    Y_AnnSetSelected(b, 1, 0);
    ASSERT_EQ(Define(s.root, 240, 110, ANN_DEFINE_BEGINROTATESELECTED), 1);
    EXPECT_EQ(Define(s.root, 170, 180, ANN_DEFINE_END), 0);
    ExpectExtent(a, 100, 100, 140, 120);
    ExpectExtent(b, 200, 100, 240, 120);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGING).size(), 2u); // the walk stopped at the first
    s.win.changing = nullptr;
    // allowed: both turn a quarter about the middle of the selection's
    // pixels (99, 99)-(240, 120), that is (169.5, 109.5)
    ASSERT_EQ(Define(s.root, 240, 109, ANN_DEFINE_BEGINROTATESELECTED), 1);
    ASSERT_EQ(Define(s.root, 170, 180, ANN_DEFINE_END), 1);
    ExpectExtent(a, 159, 40, 179, 80, 1e-6);
    ExpectExtent(b, 159, 140, 179, 180, 1e-6);
}

TEST(AnnDefine, SelectionRectangleAndSelectedMoves) {
    Scene s;
    const std::vector<uint8_t> before = s.Pixels();
    ANNHANDLE in1 = s.Rect(ANN_OBJECT_RECT, 20, 20, 60, 50);
    ANNHANDLE in2 = s.Rect(ANN_OBJECT_ELLIPSE, 80, 30, 120, 70);
    ANNHANDLE out = s.Rect(ANN_OBJECT_RECT, 250, 200, 300, 260);
    ASSERT_EQ(Define(s.root, 150, 100, ANN_DEFINE_BEGINSELECT), 1);
    ASSERT_EQ(Define(s.root, 60, 60, ANN_DEFINE_UPDATE), 1);
    EXPECT_NE(s.Pixels(), before);
    ASSERT_EQ(Define(s.root, 10, 10, ANN_DEFINE_END), 1);
    EXPECT_EQ(s.Pixels(), before);
    int sel = 0;
    for (ANNHANDLE h : {in1, in2, out}) {
        int v = 0;
        Y_AnnGetSelected(h, &v);
        sel = sel * 2 + v;
    }
    EXPECT_EQ(sel, 0b110);
    ASSERT_EQ(Define(s.root, 40, 40, ANN_DEFINE_BEGINMOVESELECTED), 1);
    ASSERT_EQ(Define(s.root, 45, 48, ANN_DEFINE_UPDATE), 1);
    ASSERT_EQ(Define(s.root, 50, 45, ANN_DEFINE_END), 1);
    ExpectExtent(in1, 30, 25, 70, 55);
    ExpectExtent(in2, 90, 35, 130, 75);
    ExpectExtent(out, 250, 200, 300, 260);
    EXPECT_EQ(s.Pixels(), before);
}

} // namespace

namespace {

// A defined shape paints exactly like the same shape set by its properties
// (whose painting the draw tests hold against cairo's aliased shapes).
TEST(AnnDefine, DefinedShapesPaintLikeSetOnes) {
    const uint32_t B = ANN_DEFINE_BEGINSET, U = ANN_DEFINE_UPDATE, A = ANN_DEFINE_APPEND, E = ANN_DEFINE_END;
    auto paint = [](ANNHANDLE root) {
        DibCanvas c(160, 100);
        EXPECT_EQ(Y_AnnDraw(c.dc, nullptr, root), 1);
        return c.Bytes();
    };
    for (uint32_t kind : {ANN_OBJECT_ELLIPSE, ANN_OBJECT_RECT, ANN_OBJECT_POLYGON}) {
        SCOPED_TRACE(kind);
        Scene defined, set;
        ANNHANDLE d = defined.Add(kind), s = set.Add(kind);
        for (ANNHANDLE h : {d, s}) {
            Y_AnnSetLineWidth(h, 2, 0);
            Y_AnnSetForeColor(h, RGB(200, 0, 0), 0);
        }
        if (kind == ANN_OBJECT_POLYGON) {
            for (auto [state, x, y] : {std::tuple{B, 30, 20}, {U, 110, 30}, {A, 110, 30}, {U, 70, 80}, {E, 70, 80}})
                ASSERT_EQ(Define(d, x, y, state), 1);
            const ANNPOINT p[3] = {{30, 20}, {110, 30}, {70, 80}};
            ASSERT_EQ(Y_AnnSetPoints(s, p, 3), 1);
        } else {
            ASSERT_EQ(Define(d, 110, 70, B), 1);
            ASSERT_EQ(Define(d, 60, 40, U), 1);
            ASSERT_EQ(Define(d, 30, 20, E), 1);
            const ANNRECT r{30, 20, 110, 70};
            ASSERT_EQ(Y_AnnSetRect(s, &r), 1);
        }
        const std::vector<uint8_t> want = paint(set.root);
        EXPECT_NE(want, DibCanvas(160, 100).Bytes()); // something was painted
        EXPECT_EQ(paint(defined.root), want);
    }
}

} // namespace

} // namespace define_test
