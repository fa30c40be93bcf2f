// Hit testing and selection: filled shapes against python3-cairo's in_fill
// (winding) away from their outlines, and the exact tolerance rules.
#include "ann_testkit.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace hittest_test {

using namespace anntest;

namespace {

// A tree whose root maps annotation units one to one onto pixels.
struct Tree {
    ANNHANDLE root = nullptr;
    Tree() {
        ANNRECT all{0, 0, 300, 300};
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
    ANNHANDLE Rect(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(root, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
    ANNHANDLE Points(uint32_t kind, std::vector<ANNPOINT> p) {
        ANNHANDLE h = Item(root, kind);
        EXPECT_EQ(Y_AnnSetPoints(h, p.data(), static_cast<uint32_t>(p.size())), 1);
        return h;
    }
    // kind of hit and the object hit
    std::pair<uint32_t, ANNHANDLE> At(int x, int y, POINT *back = nullptr) {
        POINT p{x, y};
        uint32_t kind = 99;
        ANNHANDLE hit = nullptr;
        EXPECT_EQ(Y_AnnHitTest(root, &p, &kind, &hit), 1);
        if (back) *back = p;
        return {kind, hit};
    }
    bool Hits(ANNHANDLE h, int x, int y) { return At(x, y).second == h; }
};

} // namespace

// Each filled shape alone in a tree; every pixel of a grid around it is
// classified and compared with cairo's in_fill at the pixel's centre,
// leaving out pixels within 1.5 pixels of the outline.
TEST(AnnHitTest, FilledShapesAgreeWithCairo) {
    struct Shape {
        const char *name;
        std::function<ANNHANDLE(Tree &)> make;
        std::string path; // cairo path: "poly x y x y ..." or "ellipse cx cy rx ry" or "rect x y w h"
    };
    const std::vector<Shape> shapes = {
        {"filled rect",
         [](Tree &t) {
             ANNHANDLE h = t.Rect(ANN_OBJECT_RECT, 12, 15, 60, 40);
             Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
             return h;
         },
         "rect 12 15 49 26"},
        {"hilite", [](Tree &t) { return t.Rect(ANN_OBJECT_HILITE, 30, 8, 41, 70); }, "rect 30 8 12 63"},
        {"filled concave polygon",
         [](Tree &t) {
             ANNHANDLE h = t.Points(ANN_OBJECT_POLYGON, {{10, 10}, {70, 12}, {40, 30}, {75, 60}, {8, 55}});
             Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
             return h;
         },
         "poly 10 10 70 12 40 30 75 60 8 55"},
        {"self-crossing freehand hotspot",
         [](Tree &t) {
             return t.Points(ANN_OBJECT_FREEHANDHOTSPOT, {{40, 5}, {62, 70}, {5, 28}, {75, 28}, {18, 70}});
         },
         "poly 40 5 62 70 5 28 75 28 18 70"},
        {"filled ellipse",
         [](Tree &t) {
             ANNHANDLE h = t.Rect(ANN_OBJECT_ELLIPSE, 20, 20, 80, 60);
             Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
             return h;
         },
         // the rectangle of the corners one beyond, widened by half the 3-pixel band
         "ellipse 50.5 40.5 31.5 21.5"},
        {"turned text",
         [](Tree &t) {
             ANNHANDLE h = t.Rect(ANN_OBJECT_TEXT, 20, 20, 70, 45);
             ANNPOINT c{45, 32.5};
             Y_AnnRotate(h, 30, &c, 0);
             return h;
         },
         ""},
    };
    std::ostringstream in;
    for (const Shape &s : shapes) {
        Tree t;
        ANNHANDLE h = s.make(t);
        std::string path = s.path;
        if (path.empty()) { // the turned box: its stored corners rounded to pixels
            std::vector<ANNPOINT> c = StoredPoints(h);
            c.push_back(ANNPOINT{c[0].x - c[1].x + c[2].x, c[0].y - c[1].y + c[2].y});
            std::ostringstream p;
            p << "poly";
            for (const ANNPOINT &q : c) p << ' ' << std::lround(q.x) << ' ' << std::lround(q.y);
            path = p.str();
        }
        in << s.name << '|' << path << '|';
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 90; ++x) in << (t.Hits(h, x, y) ? '1' : '0');
        in << '\n';
    }
    const std::string py = R"PY(
import sys, cairo
surf = cairo.ImageSurface(cairo.FORMAT_A8, 4, 4)
for line in open(sys.argv[1]):
    name, path, bits = line.rstrip("\n").split("|")
    ctx = cairo.Context(surf)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    f = path.split()
    v = list(map(float, f[1:]))
    if f[0] == "rect":
        ctx.rectangle(*v)
    elif f[0] == "ellipse":
        ctx.save(); ctx.translate(v[0], v[1]); ctx.scale(v[2], v[3]); ctx.arc(0, 0, 1, 0, 6.283185307179586); ctx.restore()
    else:
        ctx.move_to(v[0], v[1])
        for i in range(2, len(v), 2): ctx.line_to(v[i], v[i+1])
        ctx.close_path()
    ctx.set_line_width(3)
    bad = []
    for y in range(80):
        for x in range(90):
            cx, cy = x + 0.5, y + 0.5
            if ctx.in_stroke(cx, cy): continue
            if ctx.in_fill(cx, cy) != (bits[y * 90 + x] == "1"): bad.append((x, y))
    print(name, len(bad), bad[:8])
)PY";
    std::istringstream out(Python(py, in.str()));
    std::string line;
    int lines = 0;
    while (std::getline(out, line)) {
        ++lines;
        EXPECT_NE(line.find(" 0 []"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, static_cast<int>(shapes.size()));
}

TEST(AnnHitTest, LineTolerances) {
    Tree t;
    ANNHANDLE diag = t.Points(ANN_OBJECT_LINE, {{10, 10}, {60, 60}});
    EXPECT_TRUE(t.Hits(diag, 30, 32));
    EXPECT_TRUE(t.Hits(diag, 30, 28));
    EXPECT_FALSE(t.Hits(diag, 30, 33));
    EXPECT_FALSE(t.Hits(diag, 30, 27));
    Y_AnnSetLineWidth(diag, 9, 0);
    EXPECT_TRUE(t.Hits(diag, 30, 35));
    EXPECT_FALSE(t.Hits(diag, 30, 36));
    Y_AnnDestroy(diag, 0);

    // a horizontal 1-pixel line: 2 above to 1 below, 2 beyond the left end and 1 beyond the right
    // (selected in run mode, so that its area is widened for the handles but no handle answers)
    ANNHANDLE flat = t.Points(ANN_OBJECT_LINE, {{10, 20}, {50, 20}});
    Y_AnnSetSelected(flat, 1, 0);
    Y_AnnSetUserMode(t.root, 1);
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{30, 18, true}, {30, 17, false}, {30, 21, true}, {30, 22, false},
                 {8, 20, true},  {7, 20, false},  {51, 20, true}, {52, 20, false}};
    for (const auto &c : cases) EXPECT_EQ(t.Hits(flat, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(AnnHitTest, BodiesByKind) {
    Tree t;
    // an unfilled rectangle only on its 3-pixel edge ring; filled everywhere inside
    ANNHANDLE frame = t.Rect(ANN_OBJECT_RECT, 20, 20, 80, 60);
    EXPECT_TRUE(t.Hits(frame, 20, 40));
    EXPECT_TRUE(t.Hits(frame, 19, 40));
    EXPECT_TRUE(t.Hits(frame, 21, 40));
    EXPECT_FALSE(t.Hits(frame, 22, 40));
    EXPECT_FALSE(t.Hits(frame, 50, 40));
    Y_AnnSetFillMode(frame, ANN_MODE_OPAQUE, 0);
    EXPECT_TRUE(t.Hits(frame, 50, 40));
    Y_AnnDestroy(frame, 0);

    // a stamp anywhere on its area; audio and video objects only on the black of
    // their icons' hit shapes, audio not beyond its icon part
    ANNHANDLE stamp = t.Rect(ANN_OBJECT_STAMP, 100, 20, 140, 50);
    EXPECT_TRUE(t.Hits(stamp, 120, 35));
    ANNHANDLE audio = t.Rect(ANN_OBJECT_AUDIO, 150, 20, 229, 140);
    RECT ab{};
    Y_AnnGetBoundingRect(audio, &ab);
    const int split = ab.left + MulDiv(ab.right - ab.left, 7813, 14982);
    const int iw = split - ab.left, ih = ab.bottom - ab.top;
    auto at = [&](const RECT &r, int w, int h, int x, int y, int iconW, int iconH) {
        return POINT{r.left + MulDiv(x, w, iconW), r.top + MulDiv(y, h, iconH)};
    };
    POINT body = at(ab, iw, ih, 30, 60, 78, 120), background = at(ab, iw, ih, 72, 8, 78, 120);
    EXPECT_TRUE(t.Hits(audio, body.x, body.y));
    EXPECT_FALSE(t.Hits(audio, background.x, background.y));
    EXPECT_FALSE(t.Hits(audio, split, body.y));
    ANNHANDLE video = t.Rect(ANN_OBJECT_VIDEO, 240, 20, 390, 120);
    RECT vb{};
    Y_AnnGetBoundingRect(video, &vb);
    body = at(vb, vb.right - vb.left, vb.bottom - vb.top, 50, 56, 150, 100);
    background = at(vb, vb.right - vb.left, vb.bottom - vb.top, 120, 8, 150, 100);
    EXPECT_TRUE(t.Hits(video, body.x, body.y));
    EXPECT_FALSE(t.Hits(video, background.x, background.y));
    Y_AnnDestroy(video, 0);

    // a protractor: on the arc between its arms, not on the other side of the circle
    ANNHANDLE pro = t.Points(ANN_OBJECT_PROTRACTOR, {{200, 60}, {150, 100}, {100, 60}});
    Y_AnnSetShowFlags(pro, 0, 0);
    EXPECT_TRUE(t.Hits(pro, 150, 70));  // radius 30 straight up, between the arms
    EXPECT_FALSE(t.Hits(pro, 120, 95)); // the same circle outside the arms
    EXPECT_FALSE(t.Hits(pro, 150, 60)); // between the arms off the arc

    // a pushpin in run mode and inactive, without its closed icon, is missed everywhere
    ANNHANDLE pin = t.Rect(ANN_OBJECT_PUSHPIN, 20, 150, 60, 190);
    Y_AnnSetSecondaryBitmap(pin, nullptr, 0); // new pushpins get the library's closed icon
    EXPECT_TRUE(t.Hits(pin, 40, 170));
    Y_AnnSetUserMode(t.root, 1);
    EXPECT_FALSE(t.Hits(pin, 40, 170));
}

TEST(AnnHitTest, OrderHandlesAndVisibility) {
    Tree t;
    ANNHANDLE under = t.Rect(ANN_OBJECT_HILITE, 10, 10, 60, 60);
    ANNHANDLE over = t.Rect(ANN_OBJECT_HILITE, 40, 40, 90, 90);
    EXPECT_EQ(t.At(50, 50).second, over);
    EXPECT_EQ(t.At(20, 20).second, under);
    // empty space inside the root's area is the root's
    auto [kind, hit] = t.At(200, 200);
    EXPECT_EQ(kind, static_cast<uint32_t>(ANN_HIT_BODY));
    EXPECT_EQ(hit, t.root);

    // handles of a selected object in design mode: 3 left and above a corner is the corner
    Y_AnnSetSelected(over, 1, 0);
    POINT back{};
    auto h = t.At(87, 87, &back);
    EXPECT_EQ(h.first, static_cast<uint32_t>(ANN_HIT_HANDLE));
    EXPECT_EQ(back.x, 90);
    EXPECT_EQ(back.y, 90);
    EXPECT_NE(t.At(94, 90).first, static_cast<uint32_t>(ANN_HIT_HANDLE));
    Y_AnnSetUserMode(t.root, 1);
    EXPECT_EQ(t.At(87, 87).first, static_cast<uint32_t>(ANN_HIT_BODY));
    Y_AnnSetUserMode(t.root, 0);

    // invisible objects and everything inside an invisible nested container are passed over
    Y_AnnSetVisible(over, 0, 0, nullptr);
    EXPECT_EQ(t.At(50, 50).second, under);
    ANNHANDLE box = nullptr;
    ASSERT_EQ(Y_AnnCreateItem(t.root, ANN_OBJECT_CONTAINER, 1, &box), 1);
    const ANNRECT br{0, 100, 100, 200};
    Y_AnnSetRect(box, &br);
    ANNHANDLE inner = Item(box, ANN_OBJECT_HILITE);
    const ANNRECT ir{10, 10, 50, 50};
    Y_AnnSetRect(inner, &ir);
    EXPECT_EQ(t.At(30, 130).second, inner);
    EXPECT_EQ(t.At(80, 180).second, t.root); // the nested container itself never
    Y_AnnSetVisible(box, 0, 0, nullptr);
    EXPECT_EQ(t.At(30, 130).second, t.root);

    uint32_t k;
    ANNHANDLE o;
    POINT p{1, 1};
    EXPECT_EQ(Y_AnnHitTest(nullptr, &p, &k, &o), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnHitTest(t.root, nullptr, &k, &o), YX_ERR_PARAMETER);
}

TEST(AnnHitTest, Selection) {
    Tree t;
    ANNHANDLE a = t.Rect(ANN_OBJECT_HILITE, 10, 10, 30, 30);
    ANNHANDLE b = t.Rect(ANN_OBJECT_HILITE, 50, 10, 90, 30);
    ANNHANDLE c = t.Rect(ANN_OBJECT_HILITE, 10, 50, 30, 70);
    Y_AnnSetSelected(c, 1, 0);
    RECT r{0, 0, 70, 40}; // all of a, half of b
    ASSERT_EQ(Y_AnnSelectRect(t.root, &r), 1);
    int sel = 0;
    Y_AnnGetSelected(a, &sel);
    EXPECT_EQ(sel, 1);
    Y_AnnGetSelected(b, &sel);
    EXPECT_EQ(sel, 0);
    Y_AnnGetSelected(c, &sel);
    EXPECT_EQ(sel, 1);

    POINT empty{200, 200};
    ASSERT_EQ(Y_AnnSelectPoint(b, &empty), 1);
    Y_AnnGetSelected(t.root, &sel);
    EXPECT_EQ(sel, 0); // the root container is not selected by a point
    POINT onB{70, 20};
    ASSERT_EQ(Y_AnnSelectPoint(a, &onB), 1);
    Y_AnnGetSelected(b, &sel);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(Y_AnnSelectRect(t.root, nullptr), YX_ERR_PARAMETER);
}

} // namespace hittest_test
