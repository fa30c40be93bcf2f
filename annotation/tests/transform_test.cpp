// Flip, reverse, rotate, resize and move against numpy's affine maps, and
// the per-kind rules (carried-along boxes, pictures that follow).
#include "ann_testkit.h"

#include <yx/yxkernel.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace transform_test {

using namespace anntest;

namespace {

struct Case {
    const char *op; // flip reverse rotate resize move
    uint32_t kind;
    double a, b;    // angle, or factors, or shift
    bool centre;    // the caller's centre (3, -7) or the object's own
};

ANNHANDLE MakeShape(uint32_t kind) {
    ANNHANDLE h = Make(kind);
    switch (kind) {
    case ANN_OBJECT_POLYLINE: case ANN_OBJECT_FREEHAND: case ANN_OBJECT_POLYGON: {
        const ANNPOINT p[5] = {{1.25, 2}, {40, 8.5}, {33, 61}, {-5, 20}, {12.5, 13}};
        EXPECT_EQ(Y_AnnSetPoints(h, p, 5), 1);
        break;
    }
    case ANN_OBJECT_POINTER: case ANN_OBJECT_LINE: case ANN_OBJECT_RULER: {
        const ANNPOINT p[2] = {{10, 20}, {70.5, 45}};
        EXPECT_EQ(Y_AnnSetPoints(h, p, 2), 1);
        break;
    }
    case ANN_OBJECT_PROTRACTOR: {
        const ANNPOINT p[3] = {{10, 20}, {50, 50}, {90, 12}};
        EXPECT_EQ(Y_AnnSetPoints(h, p, 3), 1);
        break;
    }
    default: {
        const ANNRECT r{12, 30, 52.5, 47};
        EXPECT_EQ(Y_AnnSetRect(h, &r), 1);
    }
    }
    return h;
}

} // namespace

// Every transform over rectangle, point and pointer kinds; numpy applies
// the map (about the given centre or the object's own middle) by the kind's
// rule: corners mapped, box carried along by its middle, or points mapped.
TEST(AnnTransform, StoredGeometryMatchesNumpy) {
    const uint32_t kinds[] = {ANN_OBJECT_RECT,    ANN_OBJECT_ELLIPSE, ANN_OBJECT_TEXT,     ANN_OBJECT_NOTE,
                              ANN_OBJECT_STAMP,   ANN_OBJECT_BUTTON,  ANN_OBJECT_POLYLINE, ANN_OBJECT_POINTER,
                              ANN_OBJECT_RULER,   ANN_OBJECT_PROTRACTOR, ANN_OBJECT_CONTAINER};
    std::vector<Case> cases;
    for (uint32_t k : kinds)
        for (bool c : {false, true}) {
            cases.push_back({"flip", k, 0, 0, c});
            cases.push_back({"reverse", k, 0, 0, c});
            cases.push_back({"rotate", k, 30, 0, c});
            cases.push_back({"rotate", k, -90, 0, c});
            cases.push_back({"resize", k, 2, 0.5, c});
        }
    for (uint32_t k : kinds) cases.push_back({"move", k, 7.25, -3.5, false});

    std::ostringstream in;
    in.precision(17);
    std::vector<std::vector<ANNPOINT>> got;
    for (const Case &c : cases) {
        ANNHANDLE h = MakeShape(c.kind);
        const std::vector<ANNPOINT> before = StoredPoints(h);
        ANNRECT extent{};
        Y_AnnGetRect(h, &extent);
        ANNPOINT centre{3, -7};
        ANNPOINT *pc = c.centre ? &centre : nullptr;
        const std::string op = c.op;
        int st = 0;
        if (op == "flip") st = Y_AnnFlip(h, pc, 0);
        if (op == "reverse") st = Y_AnnReverse(h, pc, 0);
        if (op == "rotate") st = Y_AnnRotate(h, c.a, pc, 0);
        if (op == "resize") st = Y_AnnResize(h, c.a, c.b, pc, 0);
        if (op == "move") st = Y_AnnMove(h, c.a, c.b, 0);
        EXPECT_EQ(st, 1) << op << " kind " << c.kind;
        got.push_back(StoredPoints(h));
        // the own centre of these kinds is the middle of the extent
        // (a protractor's is its vertex)
        const bool vertex = c.kind == ANN_OBJECT_PROTRACTOR;
        const double cx = c.centre ? 3 : vertex ? before[1].x : (extent.left + extent.right) / 2;
        const double cy = c.centre ? -7 : vertex ? before[1].y : (extent.top + extent.bottom) / 2;
        in << op << ' ' << c.kind << ' ' << c.a << ' ' << c.b << ' ' << cx << ' ' << cy << ' ' << before.size();
        for (const ANNPOINT &q : before) in << ' ' << q.x << ' ' << q.y;
        in << '\n';
        Y_AnnDestroy(h, 0);
    }
    const std::string py = R"PY(
import sys, numpy as np
corner_kinds = {"flip": {0,4,6,12,13}, "reverse": {0,4,6,12,13}, "rotate": {0,4,6,12,13,14,15}}
point_kinds = {1,5,8,10,11,17,18,19,20,23}
for line in open(sys.argv[1]):
    f = line.split()
    op, kind = f[0], int(f[1]); a, b, cx, cy = map(float, f[2:6]); n = int(f[6])
    P = np.array(list(map(float, f[7:7+2*n]))).reshape(n, 2)
    if op == "move":
        M = np.array([[1,0,a],[0,1,b],[0,0,1.0]])
    else:
        if op == "flip": core = np.diag([1.0,-1.0])
        elif op == "reverse": core = np.diag([-1.0,1.0])
        elif op == "resize": core = np.diag([a,b])
        else:
            r = a * 0.017453292519943278
            core = np.array([[np.cos(r), -np.sin(r)],[np.sin(r), np.cos(r)]])
        T = lambda x, y: np.array([[1,0,x],[0,1,y],[0,0,1.0]])
        C = np.eye(3); C[:2,:2] = core
        M = T(cx, cy) @ C @ T(-cx, -cy)
    H = np.hstack([P, np.ones((n,1))])
    if kind in point_kinds or op in ("move", "resize") or kind in corner_kinds[op]:
        Q = (M @ H.T).T[:, :2]
    else:
        box = np.vstack([P, P[0] - P[1] + P[2]])
        mid = (box.min(axis=0) + box.max(axis=0)) / 2
        moved = (M @ np.append(mid, 1.0))[:2]
        Q = P + (moved - mid)
    print(" ".join(repr(float(v)) for v in Q.ravel()))
)PY";
    std::istringstream out(Python(py, in.str()));
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(out, line)) << i;
        std::istringstream ls(line);
        for (const ANNPOINT &q : got[i]) {
            double x, y;
            ls >> x >> y;
            EXPECT_NEAR(q.x, x, 1e-9) << cases[i].op << " kind " << cases[i].kind << " centre " << cases[i].centre;
            EXPECT_NEAR(q.y, y, 1e-9) << cases[i].op << " kind " << cases[i].kind << " centre " << cases[i].centre;
        }
    }
}

TEST(AnnTransform, ExactRules) {
    // flipping twice about one centre gives the corners back exactly; once
    // about its own centre the first corner moves to the left bottom
    ANNHANDLE r = MakeShape(ANN_OBJECT_RECT);
    const std::vector<ANNPOINT> start = StoredPoints(r);
    ANNPOINT c{5, 9};
    ASSERT_EQ(Y_AnnFlip(r, &c, 0), 1);
    ASSERT_EQ(Y_AnnFlip(r, &c, 0), 1);
    std::vector<ANNPOINT> again = StoredPoints(r);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(again[i].x == start[i].x && again[i].y == start[i].y) << i;
    ANNRECT before{}, after{};
    Y_AnnGetRect(r, &before);
    ASSERT_EQ(Y_AnnFlip(r, nullptr, 0), 1);
    Y_AnnGetRect(r, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_DOUBLE_EQ(StoredPoints(r)[0].y, 47);

    // rotate (10, 0) by 90 degrees about the origin
    ANNHANDLE line = Make(ANN_OBJECT_LINE);
    const ANNPOINT lp[2] = {{10, 0}, {20, 0}};
    Y_AnnSetPoints(line, lp, 2);
    ANNPOINT o{0, 0};
    ASSERT_EQ(Y_AnnRotate(line, 90, &o, 0), 1);
    EXPECT_NEAR(StoredPoints(line)[0].x, 0, 1e-12);
    EXPECT_NEAR(StoredPoints(line)[0].y, 10, 1e-12);

    // resize about the left-top corner keeps that corner and doubles the size
    ANNHANDLE r2 = MakeShape(ANN_OBJECT_RECT);
    ANNPOINT lt{12, 30};
    ASSERT_EQ(Y_AnnResize(r2, 2, 2, &lt, 0), 1);
    Y_AnnGetRect(r2, &after);
    EXPECT_EQ(after.left, 12);
    EXPECT_EQ(after.top, 30);
    EXPECT_EQ(after.right, 12 + 2 * 40.5);
    EXPECT_EQ(after.bottom, 30 + 2 * 17);

    // a point object given directly cannot be resized; moving by nothing is 1
    ANNHANDLE pt = Make(ANN_OBJECT_POINT);
    const ANNPOINT pp{4, 4};
    Y_AnnSetPoints(pt, &pp, 1);
    EXPECT_EQ(Y_AnnResize(pt, 2, 2, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnMove(r2, 0, 0, 0), 1);
    Y_AnnGetRect(r2, &before);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(Y_AnnFlip(nullptr, nullptr, 0), YX_ERR_PARAMETER);

    // a note turned about its own middle does not move at all
    ANNHANDLE note = MakeShape(ANN_OBJECT_NOTE);
    const std::vector<ANNPOINT> n0 = StoredPoints(note);
    ASSERT_EQ(Y_AnnRotate(note, 37, nullptr, 0), 1);
    const std::vector<ANNPOINT> n1 = StoredPoints(note);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(n0[i].x == n1[i].x && n0[i].y == n1[i].y);
    for (ANNHANDLE h : {r, line, r2, pt, note}) Y_AnnDestroy(h, 0);
}

TEST(AnnTransform, WalkFlags) {
    ANNRECT all{0, 0, 100, 100};
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    ANNHANDLE a = Item(root, ANN_OBJECT_RECT), b = Item(root, ANN_OBJECT_RECT);
    ANNHANDLE autom = Item(root, ANN_OBJECT_AUTOMATION);
    const ANNRECT r{10, 10, 20, 20};
    Y_AnnSetRect(a, &r);
    Y_AnnSetRect(b, &r);
    // the container alone: its children stay
    ASSERT_EQ(Y_AnnMove(root, 5, 5, 0), 1);
    ANNRECT got{};
    Y_AnnGetRect(a, &got);
    EXPECT_EQ(got.left, 10);
    // with recursion every object moves but the automation object
    ASSERT_EQ(Y_AnnMove(root, 5, 5, ANN_FLAG_RECURSE), 1);
    Y_AnnGetRect(a, &got);
    EXPECT_EQ(got.left, 15);
    // selected only, without recursion: an unselected object is refused untouched
    EXPECT_EQ(Y_AnnMove(a, 1, 1, ANN_FLAG_SELECTED), YX_ERR_NOT_AVAILABLE);
    Y_AnnGetRect(a, &got);
    EXPECT_EQ(got.left, 15);
    Y_AnnSetSelected(b, 1, 0);
    ASSERT_EQ(Y_AnnMove(root, 1, 0, ANN_FLAG_NOTTHIS | ANN_FLAG_SELECTED | ANN_FLAG_RECURSE), 1);
    Y_AnnGetRect(a, &got);
    EXPECT_EQ(got.left, 15);
    Y_AnnGetRect(b, &got);
    EXPECT_EQ(got.left, 16);
    (void)autom;
    Y_AnnDestroy(root, 0);
}

// Pictures: a flip turns a stamp's picture upside down, a reverse leaves it
// and mirrors a redaction's.
TEST(AnnTransform, PicturesFollow) {
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_CreateBitmap(&pic, 1, 4, 2, 24, 0, nullptr, 0, nullptr, 0), 1);
    const uint8_t top[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, bottom[12] = {0};
    Y_PutBitmapRow(&pic, top, 0, 12);
    Y_PutBitmapRow(&pic, bottom, 1, 12);
    auto row = [](ANNHANDLE h, int y) {
        struct_YORL_Bitmap b{};
        EXPECT_EQ(Y_AnnGetBitmap(h, &b), 1);
        std::vector<uint8_t> v(12);
        Y_GetBitmapRow(&b, v.data(), y, 12);
        return v;
    };
    ANNHANDLE stamp = MakeShape(ANN_OBJECT_STAMP), redact = MakeShape(ANN_OBJECT_REDACT);
    ASSERT_EQ(Y_AnnSetBitmap(stamp, &pic, 0), 1);
    ASSERT_EQ(Y_AnnSetBitmap(redact, &pic, 0), 1);
    const std::vector<uint8_t> first(top, top + 12);
    ASSERT_EQ(Y_AnnReverse(stamp, nullptr, 0), 1);
    EXPECT_EQ(row(stamp, 0), first);
    ASSERT_EQ(Y_AnnFlip(stamp, nullptr, 0), 1);
    EXPECT_EQ(row(stamp, 1), first);
    ASSERT_EQ(Y_AnnReverse(redact, nullptr, 0), 1);
    const std::vector<uint8_t> mirrored = {10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3};
    EXPECT_EQ(row(redact, 0), mirrored);
    Y_FreeBitmap(&pic);
    Y_AnnDestroy(stamp, 0);
    Y_AnnDestroy(redact, 0);
}

} // namespace transform_test
