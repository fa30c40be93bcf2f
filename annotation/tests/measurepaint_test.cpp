// Measuring painters: ruler gauges and lines, cross products and protractor
// arcs against cairo; label placement by its rules; everything drawn lies
// inside the object's bounds.
#include "ann_drawkit.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace measurepaint_test {

using namespace anntest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0;

ANNHANDLE Measure(Tree &t, uint32_t kind, std::vector<ANNPOINT> pts, uint32_t show) {
    ANNHANDLE h = Item(t.root, kind);
    EXPECT_EQ(Y_AnnSetPoints(h, pts.data(), static_cast<uint32_t>(pts.size())), 1);
    Y_AnnSetForeColor(h, kBlack, 0);
    Y_AnnSetFillMode(h, ANN_MODE_TRANSPARENT, 0);
    Y_AnnSetShowFlags(h, show, 0);
    Y_AnnSetFontSize(h, 14, 0);
    return h;
}

} // namespace

// Lines, gauges and arcs in kinds x scalars against cairo's segments and
// arcs (ANTIALIAS_NONE, one-pixel lines): equal in a band of 3 pixels about
// the strokes but within one pixel of them (two for arcs); rulers and cross products (no
// length labels here) draw nothing outside the band. The protractors' angle
// labels stand clear of their arcs.
TEST(AnnMeasurePaint, LinesGaugesAndArcsAgreeWithCairo) {
    struct Case {
        const char *name;
        uint32_t kind;
        std::vector<ANNPOINT> pts;
        int acute;
    };
    const Case cases[] = {
        {"ruler", ANN_OBJECT_RULER, {{20, 30}, {110, 90}}, 1},
        {"ruler", ANN_OBJECT_RULER, {{110, 40}, {20, 40}}, 1},
        {"cross", ANN_OBJECT_CROSSPRODUCT, {{20, 60}, {120, 60}, {70, 60}, {70, 20}, {70, 100}}, 1},
        {"protractor", ANN_OBJECT_PROTRACTOR, {{110, 70}, {60, 70}, {60, 20}}, 1},
        {"protractor", ANN_OBJECT_PROTRACTOR, {{110, 70}, {60, 70}, {60, 20}}, 0},
        {"protractor", ANN_OBJECT_PROTRACTOR, {{100, 30}, {60, 70}, {20, 40}}, 1},
    };
    constexpr int W = 280, H = 240;
    std::ostringstream meta;
    meta.precision(17);
    std::string pixels;
    int n = 0;
    for (const Case &k : cases)
        for (double s : {1.0, 2.0}) {
            Tree t(s, s);
            ANNHANDLE h = Measure(t, k.kind, k.pts, ANN_SHOW_GAUGE);
            Y_AnnSetGaugeLength(h, 16, 0);
            if (k.kind == ANN_OBJECT_PROTRACTOR) {
                Y_AnnSetShowFlags(h, 0, 0); // plain arms
                Y_AnnSetProtractorOptions(h, k.acute, ANN_ANGLE_DEGREES, nullptr, 0, 25, 0);
            }
            Canvas c(W, H);
            ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
            const auto v = c.Rgb();
            pixels.append(v.begin(), v.end());
            meta << k.name << ' ' << s << ' ' << k.acute;
            for (const ANNPOINT &q : k.pts) meta << ' ' << q.x << ' ' << q.y;
            meta << '\n';
            ++n;
        }
    const std::string py = R"PY(
import sys, math, cairo, numpy as np
W, H = 280, 240
data = open(sys.argv[1], "rb").read()
m = int.from_bytes(data[:4], "little"); lines = data[4:4 + m].decode().splitlines()
raw = np.frombuffer(data[4 + m:], dtype=np.uint8)
px = lambda v: int(v + 0.5) if v >= 0 else -int(-v + 0.5)
def seg(c, a, b):
    c.move_to(px(a[0]) + .5, px(a[1]) + .5); c.line_to(px(b[0]) + .5, px(b[1]) + .5)
def ruler(c, a, b, g):
    L = math.hypot(a[0] - b[0], a[1] - b[1]); co, si = (a[0] - b[0]) / L, (a[1] - b[1]) / L
    o = [(si * g / 2, -co * g / 2), (-si * g / 2, co * g / 2)]
    for e in (a, b): seg(c, (e[0] + o[0][0], e[1] + o[0][1]), (e[0] + o[1][0], e[1] + o[1][1]))
    seg(c, a, b)
def draw(c, name, s, acute, P):
    if name == "ruler": ruler(c, P[0], P[1], 16 * s)
    elif name == "cross": ruler(c, P[0], P[1], 16 * s); ruler(c, P[3], P[4], 16 * s)
    else:
        seg(c, P[0], P[1]); seg(c, P[1], P[2])
        r = int(25 * s); V = (px(P[1][0]), px(P[1][1]))
        d = lambda q: math.atan2(q[1] - P[1][1], q[0] - P[1][0])
        a0, a2 = d(P[0]), d(P[2]); D = (a0 - a2) % (2 * math.pi)
        small = D < math.pi
        # counter-clockwise on the screen is the negative direction in cairo
        start, end = (a0, a2) if (small if acute else not small) else (a2, a0)
        c.new_sub_path(); c.arc_negative(V[0], V[1], r - .5, start, end)
for i, line in enumerate(lines):
    f = line.split(); name = f[0]; s = float(f[1]); acute = int(f[2])
    P = [(float(f[3 + 2*j]) * s, float(f[4 + 2*j]) * s) for j in range((len(f) - 3) // 2)]
    img = cairo.ImageSurface(cairo.FORMAT_A8, W, H); c = cairo.Context(img); c.set_antialias(cairo.ANTIALIAS_NONE)
    draw(c, name, s, acute, P); c.set_line_width(1); c.stroke()
    theirs = np.ndarray((H, img.get_stride()), np.uint8, img.get_data())[:, :W] > 0
    def band(w):
        b = cairo.ImageSurface(cairo.FORMAT_A8, W, H); c = cairo.Context(b); c.set_antialias(cairo.ANTIALIAS_NONE)
        draw(c, name, s, acute, P); c.set_line_width(w); c.set_line_cap(cairo.LINE_CAP_SQUARE); c.stroke()
        return np.ndarray((H, b.get_stride()), np.uint8, b.get_data())[:, :W] > 0
    # the arcs of the platform step in four-connected runs: up to two pixels
    near, zone = band(4 if name == "protractor" else 3), band(6)
    ours = (raw[i*W*H*3:(i+1)*W*H*3].reshape(H, W, 3) != 255).any(axis=2)
    print(name, s, acute, int(((ours != theirs) & zone & ~near).sum()), int(ours.sum()), int((ours & ~zone).sum()))
)PY";
    std::string input;
    const std::string m = meta.str();
    const uint32_t len = static_cast<uint32_t>(m.size());
    input.append(reinterpret_cast<const char *>(&len), 4);
    input += m + pixels;
    std::istringstream out(Python(py, input));
    std::string line;
    int lines = 0;
    while (std::getline(out, line)) {
        ++lines;
        std::istringstream f(line);
        std::string name;
        double s;
        int acute, bad, ink, far;
        f >> name >> s >> acute >> bad >> ink >> far;
        EXPECT_EQ(bad, 0) << line;
        EXPECT_GT(ink, 100) << line;
        if (name != "protractor") EXPECT_EQ(far, 0) << line;
    }
    EXPECT_EQ(lines, n);
}

// A horizontal ruler drawn from right to left puts its length label at the
// right end, vertically centred on the line, 3 pixels beyond it: the whole
// picture equals the line and the text drawn there by hand.
TEST(AnnMeasurePaint, RulerLabelBesideTheRightEnd) {
    Tree t;
    ANNHANDLE h = Measure(t, ANN_OBJECT_RULER, {{150, 50}, {30, 50}}, ANN_SHOW_LENGTH);
    double first = 0, second = 0;
    ASSERT_EQ(Y_AnnGetDistance(h, &first, &second), 1);
    EXPECT_NEAR(first, 120 / 150.0 * 25.4, 1e-9);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f mm", first);
    Canvas ours(260, 100), want(260, 100);
    ASSERT_EQ(Y_AnnDraw(ours.dc, nullptr, t.root), 1);
    HFONT font = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(want.dc, reinterpret_cast<HGDIOBJ>(font));
    SIZE size{};
    GetTextExtentPoint32A(want.dc, text, static_cast<int>(std::strlen(text)), &size);
    const POINT line[2] = {{150, 50}, {30, 50}};
    Polyline(want.dc, line, 2);
    SetBkMode(want.dc, TRANSPARENT);
    TextOutA(want.dc, 153, 50 - size.cy / 2, text, static_cast<int>(std::strlen(text)));
    SelectObject(want.dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    EXPECT_EQ(ours.Rgb(), want.Rgb());
}

// Whatever a measuring object draws (lines, gauges, arcs, all its labels)
// lies inside its bounding rectangle, at scalars 1 and 2; labels that would
// leave a small container are pushed back inside it.
TEST(AnnMeasurePaint, DrawingStaysInsideBounds) {
    struct Case {
        uint32_t kind;
        std::vector<ANNPOINT> pts;
        int acute;
    };
    const Case cases[] = {
        {ANN_OBJECT_RULER, {{90, 80}, {20, 20}}, 1},
        {ANN_OBJECT_RULER, {{20, 90}, {90, 90}}, 1},
        {ANN_OBJECT_CROSSPRODUCT, {{20, 60}, {120, 60}, {70, 60}, {70, 20}, {70, 100}}, 1},
        {ANN_OBJECT_PROTRACTOR, {{110, 70}, {60, 70}, {60, 20}}, 1},
        {ANN_OBJECT_PROTRACTOR, {{110, 70}, {60, 70}, {60, 20}}, 0},
        {ANN_OBJECT_PROTRACTOR, {{30, 30}, {60, 70}, {100, 40}}, 0},
    };
    for (const Case &k : cases)
        for (double s : {1.0, 2.0}) {
            Tree t(s, s);
            ANNHANDLE h = Measure(t, k.kind, k.pts, ANN_SHOW_LENGTH | ANN_SHOW_GAUGE);
            if (k.kind == ANN_OBJECT_PROTRACTOR)
                Y_AnnSetProtractorOptions(h, k.acute, ANN_ANGLE_DEGREES, nullptr, 1, 25, 0);
            Canvas c(300, 260);
            ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
            const RECT ink = c.Ink(c.Rgb());
            RECT b{};
            ASSERT_EQ(Y_AnnGetBoundingRect(h, &b), 1);
            EXPECT_TRUE(ink.left >= b.left && ink.top >= b.top && ink.right <= b.right && ink.bottom <= b.bottom)
                << "kind " << k.kind << " scalar " << s << " ink " << ink.left << "," << ink.top << "-" << ink.right
                << "," << ink.bottom << " bounds " << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
        }

    Tree t(1, 1, ANNRECT{0, 0, 199, 99});
    Measure(t, ANN_OBJECT_RULER, {{100, 50}, {195, 50}}, ANN_SHOW_LENGTH);
    Canvas c(300, 120);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const RECT ink = c.Ink(c.Rgb());
    EXPECT_LE(ink.right, 200);
    EXPECT_GE(ink.right, 190);
}

// Without acute the protractor draws the larger arc and its angle label
// moves outward by the arc radius; arms pointing the same way draw no acute
// arc; a radius under one pixel draws none.
TEST(AnnMeasurePaint, ProtractorArcAndAngleLabel) {
    constexpr int W = 240, H = 200;
    auto draw = [](int acute, std::vector<ANNPOINT> pts, double radius, double scalar = 1) {
        Tree t(scalar, scalar);
        ANNHANDLE h = Measure(t, ANN_OBJECT_PROTRACTOR, pts, 0);
        Y_AnnSetProtractorOptions(h, acute, ANN_ANGLE_DEGREES, nullptr, 0, radius, 0);
        Canvas c(W, H);
        Y_AnnDraw(c.dc, nullptr, t.root);
        return c.Rgb();
    };
    auto white = [](const std::vector<uint8_t> &v, int x, int y) {
        const uint8_t *p = &v[(static_cast<size_t>(y) * W + x) * 3];
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    // the label's right edge, up-left of the vertex (110, 120), left of column xmax
    auto labelRight = [&](const std::vector<uint8_t> &v, int xmax) {
        int r = -1;
        for (int y = 60; y < 120; ++y)
            for (int x = 0; x < xmax; ++x)
                if (!white(v, x, y)) r = std::max(r, x);
        return r;
    };
    const std::vector<ANNPOINT> square = {{160, 120}, {110, 120}, {110, 60}};
    const auto small = draw(1, square, 25), large = draw(0, square, 25);
    const int a = labelRight(small, 108), b = labelRight(large, 110 - 27);
    ASSERT_GT(b, 0);
    EXPECT_EQ(a - b, 25);
    // the small arc passes up-right of the vertex only; the large one left and below
    EXPECT_FALSE(white(small, 110 + 17, 120 - 18));
    EXPECT_TRUE(white(small, 110 - 25, 120 + 1));
    EXPECT_FALSE(white(large, 110 - 25, 120));
    EXPECT_FALSE(white(large, 110, 120 + 24));
    EXPECT_TRUE(white(large, 110 + 17, 120 - 18));

    // arms the same way: the acute arc is not drawn, as with radius 0
    const std::vector<ANNPOINT> same = {{160, 120}, {110, 120}, {190, 120}};
    EXPECT_EQ(draw(1, same, 25), draw(1, same, 0));
    // 30 units at scalar 0.02 are 0.6 pixels: no arc
    EXPECT_EQ(draw(1, square, 30, 0.02), draw(1, square, 0, 0.02));
}

} // namespace measurepaint_test
