// Shape outlines: every shape code as one GDI primitive in a rectangle,
// drawn with whatever pen, brush and modes the caller has selected.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace yx::efx {
namespace {

using i64 = int64_t;

// Ratios of the equilateral triangle, the pentagon and the polygon insets,
// over 32767.
constexpr i64 kTriHeight = 28377, kPentWidth = 31163, kPentDip = 12515, kPentFoot = 6579, kOctCut = 10113,
              kStar4Inner = 4600, kUnit = 32767;

// Multiplies before dividing, in 64 bits, so the fraction is lost only once and toward zero:
// Mul(100, 28377, 32767) is 2837700 / 32767 = 86.
i64 Mul(i64 v, i64 n, i64 d) { return v * n / d; }

// Saturates at the 32-bit limits instead of wrapping, so an extreme coordinate stays on its own
// side of the picture.
LONG L(i64 v) { return static_cast<LONG>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// Edges follow the RECT convention with right and bottom exclusive, while X1 and Y1 name the last
// pixel inside. Polygon vertices are built from X1 and Y1; Rectangle, RoundRect and Ellipse get
// the exclusive edges.
struct Box {
    i64 left, top, right, bottom;
    i64 X0() const { return left; }
    i64 Y0() const { return top; }
    i64 X1() const { return right - 1; }
    i64 Y1() const { return bottom - 1; }
    i64 W() const { return right - left; }
    // The height loses its sign here, the width keeps it.
    i64 H() const { return std::llabs(bottom - top); }
};

// Centres a box of the given size in r and may stick out if the size is larger; the callers choose
// the size first. For r from 0 to 101 and bw = 50, left is 51 / 2 = 25 and right is 75.
Box Fitted(const Box &r, i64 bw, i64 bh) {
    Box b;
    b.left = (r.right + r.left - bw) / 2;
    b.top = (r.top + r.bottom - bh) / 2;
    b.right = b.left + bw;
    b.bottom = b.top + bh;
    return b;
}

// The side is the shorter of the two, so 100 x 60 at the origin gives a square from 20 to 80
// across and 0 to 60 down.
Box Square(const Box &r) {
    const i64 s = std::min(r.W(), r.H());
    return Fitted(r, s, s);
}

// The points are stored in the order given, which is the order Polygon joins them in before
// closing the figure. The array in g must have room for the whole list, as nothing is checked
// here. The constant true lets the shape switch return the call directly.
bool Poly(EFXSHAPEDRAW *g, std::initializer_list<std::pair<i64, i64>> pts) {
    g->kind = EFXSHAPEDRAW::Polygon;
    g->nPoints = 0;
    for (const auto &[x, y] : pts) g->pts[g->nPoints++] = POINT{L(x), L(y)};
    return true;
}

// What the four extra values mean depends on the kind: a pie reads them as two radial end points
// (x, y, x, y), a rounded rectangle reads the last two as the width and height of its corner
// ellipse, and the other kinds leave them at zero.
bool Primitive(EFXSHAPEDRAW *g, int kind, const Box &b, i64 a = 0, i64 c = 0, i64 d = 0, i64 e = 0) {
    g->kind = kind;
    g->r = RECT{L(b.left), L(b.top), L(b.right), L(b.bottom)};
    g->v[0] = L(a), g->v[1] = L(c), g->v[2] = L(d), g->v[3] = L(e);
    return true;
}

// Equilateral triangles pointing left or right: the box's width is the
// triangle's height.
Box SidewaysBox(const Box &r) {
    // Height leads when the rectangle is wide: 100 x 60 gives bh = 60 and bw = 60 * 28377 / 32767
    // = 51. Otherwise width leads, and since the triangle's side is longer than its height, the
    // result may not fit: 50 x 50 first gives bh = 57, which exceeds 50, so the box becomes 43 x
    // 50.
    const i64 W = r.W(), H = r.H();
    i64 bw, bh;
    if (H < W) {
        bh = H, bw = Mul(H, kTriHeight, kUnit);
        if (W < bw) bw = W, bh = Mul(W, kUnit, kTriHeight);
    } else {
        bw = W, bh = Mul(W, kUnit, kTriHeight);
        if (H < std::llabs(bh)) bw = Mul(W, kTriHeight, kUnit), bh = H;
    }
    return Fitted(r, bw, bh);
}

// Triangles pointing up or down, and the hexagon.
Box UprightBox(const Box &r) {
    // The ratio is the reverse of the sideways one, as the width is now the longer measure. A 65 x
    // 60 rectangle first gives bw = 60 * 32767 / 28377 = 69, too wide, and falls back to 65 x 56.
    // In the else branch the height comes out smaller than the width, so it needs no second check.
    const i64 W = r.W(), H = r.H();
    i64 bw, bh;
    if (H < W) {
        bh = H, bw = Mul(H, kUnit, kTriHeight);
        if (W < bw) bw = W, bh = Mul(W, kTriHeight, kUnit);
    } else {
        bw = W, bh = Mul(W, kTriHeight, kUnit);
    }
    return Fitted(r, bw, bh);
}

// The box is slightly wider than tall. A 100 x 60 rectangle gives bw = 60 * 32767 / 31163 = 63
// with the full height, and a 50 x 80 one gives 50 x 47.
Box PentagonBox(const Box &r) {
    const i64 W = r.W(), H = r.H();
    i64 bw, bh;
    if (H < W) {
        bh = H, bw = Mul(H, kUnit, kPentWidth);
        if (W < bw) bw = W, bh = Mul(W, kTriHeight, kPentWidth);
    } else {
        bw = W, bh = Mul(W, kPentWidth, kUnit);
    }
    return Fitted(r, bw, bh);
}

bool Pentagon(EFXSHAPEDRAW *g, const Box &r, bool star) {
    const Box b = PentagonBox(r);
    const i64 X0 = b.X0(), Y0 = b.Y0(), X1 = b.X1(), Y1 = b.Y1(), W = b.W(), H = b.H();
    // f is how far the two side vertices lie below the top, gx how far the feet stand in from the
    // sides. A 63 x 60 box gives f = 22 and gx = 12.
    const i64 f = Mul(H, kPentDip, kUnit), gx = Mul(W, kPentFoot, kUnit);
    const std::pair<i64, i64> p[5] = {{X0 + W / 2, Y0}, {X1, Y0 + f}, {X1 - gx, Y1}, {X0 + gx, Y1}, {X0, Y0 + f}};
    // The vertices run clockwise from the top, so taking every second one draws the five-pointed
    // star in one crossing line. Whether its centre is filled depends on the polygon fill mode
    // selected in the DC.
    if (star) return Poly(g, {p[0], p[2], p[4], p[1], p[3]});
    return Poly(g, {p[0], p[1], p[2], p[3], p[4]});
}

// Stars of n / 2 points in the square box: the outer vertices on the box's
// inscribed circle, the inner ones on a circle of s * k / 32767.
bool Star(EFXSHAPEDRAW *g, const Box &r, int n, i64 k) {
    const Box b = Square(r);
    const i64 s = b.W(), d = s / 2, h = s / 2, K = Mul(s, k, kUnit), M = Mul(s, k, kUnit);
    g->kind = EFXSHAPEDRAW::Polygon;
    g->nPoints = n;
    double a = 0;
    // Even steps give the outer vertices and odd steps the inner ones, so n must be even for the
    // outline to close properly. The angle starts at zero, to the right, and as y grows downward
    // the vertices run clockwise.
    for (int i = 0; i < n; ++i) {
        const double rx = i % 2 ? static_cast<double>(K) : static_cast<double>(d);
        const double ry = i % 2 ? static_cast<double>(M) : static_cast<double>(h);
        // Offsets are truncated toward the centre, which treats both sides alike. With s = 100, n
        // = 8 and k = 4600 the first tip lies 50 to the right of the centre; the next vertex has
        // radius 14 at 45 degrees, and 9.9 becomes 9 in both directions.
        g->pts[i] = POINT{L(b.X0() + d + static_cast<i64>(std::trunc(rx * std::cos(a)))),
                          L(b.Y0() + h + static_cast<i64>(std::trunc(ry * std::sin(a))))};
        a += 6.283185307 / n;
    }
    return true;
}

// Pies of the circle class (in the square box) and the ellipse class (in
// the whole rectangle), from one radial end point to the next
// counter-clockwise.
bool Slice(EFXSHAPEDRAW *g, const Box &b, int index) {
    enum { Top, Left, Right, Bottom };
    // Rows 0 to 3 are quarters, 4 to 7 halves and 8 to 11 three-quarters. This rests on the
    // counter-clockwise default of GDI: Top to Left is the upper left quarter, while Left to Top
    // goes the long way round and leaves that quarter out.
    static const int kFromTo[12][2] = {{Top, Left},     {Left, Bottom}, {Right, Top},   {Bottom, Right},
                                       {Top, Bottom},   {Bottom, Top},  {Right, Left},  {Left, Right},
                                       {Left, Top},     {Bottom, Left}, {Top, Right},   {Right, Bottom}};
    const i64 X0 = b.X0(), Y0 = b.Y0(), X1 = b.X1(), Y1 = b.Y1(), W = b.W(), H = b.H();
    // Both arrays are indexed by the enum above, so its order must match theirs. They hold the
    // middle of each side of the box.
    const i64 px[4] = {X0 + W / 2 - 1, X0, X1, X0 + W / 2 - 1}, py[4] = {Y0, Y0 + H / 2 - 1, Y0 + H / 2 - 1, Y1};
    const int f = kFromTo[index][0], t = kFromTo[index][1];
    // The pie is bounded by X1 and Y1, one less than the edges that the full circle and ellipse
    // codes pass on.
    return Primitive(g, EFXSHAPEDRAW::Pie, Box{X0, Y0, X1, Y1}, px[f], py[f], px[t], py[t]);
}

} // namespace

// Fills g without touching a DC, so the geometry can be had without drawing. g is reset first, and
// an unknown code leaves it in that state and returns false.
bool EfxShapeGeometry(uint32_t uShape, const RECT &rc, EFXSHAPEDRAW *g) {
    *g = EFXSHAPEDRAW{};
    const Box r{rc.left, rc.top, rc.right, rc.bottom};
    const i64 X0 = r.X0(), Y0 = r.Y0(), X1 = r.X1(), Y1 = r.Y1(), W = r.W(), H = r.H();
    // Each fraction is truncated on its own, so they need not add up: W = 100 gives w4 = 25 but w8
    // = 12. The outlines below therefore measure from both edges rather than summing parts across
    // the box.
    const i64 w2 = W / 2, w4 = W / 4, w8 = W / 8, h2 = H / 2, h4 = H / 4, h8 = H / 8;
    // The codes are consecutive and their offset is the row in the slice table, so 7005 is row 4,
    // the left half. The bounds keep that index within the twelve rows.
    if (uShape >= 7001 && uShape <= 7012) return Slice(g, Square(r), static_cast<int>(uShape - 7001));
    if (uShape >= 8001 && uShape <= 8012) return Slice(g, r, static_cast<int>(uShape - 8001));
    switch (uShape) {
    case 1000: return Primitive(g, EFXSHAPEDRAW::Rectangle, Square(r));
    case 1001: {
        const Box b = Square(r);
        // The corner ellipse is a quarter of the square's side in both directions, so the corners
        // stay circular; code 2001 takes a quarter of each dimension and its corners stretch with
        // the rectangle.
        return Primitive(g, EFXSHAPEDRAW::RoundRect, b, 0, 0, b.W() / 4, b.W() / 4);
    }
    case 2000: return Primitive(g, EFXSHAPEDRAW::Rectangle, r);
    case 2001: return Primitive(g, EFXSHAPEDRAW::RoundRect, r, 0, 0, W / 4, H / 4);
    case 7000: return Primitive(g, EFXSHAPEDRAW::Ellipse, Square(r));
    case 8000: return Primitive(g, EFXSHAPEDRAW::Ellipse, r);
    // Nothing is computed for this code beyond the kind; EfxDrawShape sees it and turns to the
    // caller's region.
    case 6005: return Primitive(g, EFXSHAPEDRAW::Region, r);
    case 5000:
    case 5001:
    case 5002:
    case 5003:
    case 6003: {
        // The first two codes point sideways; the remaining three share the upright box, the
        // hexagon because its height relates to its width as the triangle's height to its side.
        const Box b = uShape <= 5001 ? SidewaysBox(r) : UprightBox(r);
        const i64 x0 = b.X0(), y0 = b.Y0(), x1 = b.X1(), y1 = b.Y1(), bw = b.W(), bh = b.H();
        if (uShape == 5000) return Poly(g, {{x0, y0 + bh / 2}, {x1, y1}, {x1, y0}});
        if (uShape == 5001) return Poly(g, {{x1, y0 + bh / 2}, {x0, y0}, {x0, y1}});
        if (uShape == 5002) return Poly(g, {{x0 + bw / 2, y0}, {x1, y1}, {x0, y1}});
        if (uShape == 5003) return Poly(g, {{x0, y0}, {x0 + bw / 2, y1}, {x1, y0}});
        // Cutting a quarter of the width at either end leaves a top side of about half the width,
        // the length of the slanted sides: bw = 100 puts it from x0 + 25 to x1 - 25.
        const i64 q = bw / 4, c = y0 + bh / 2;
        return Poly(g, {{x0, c}, {x0 + q, y0}, {x1 - q, y0}, {x1, c}, {x1 - q, y1}, {x0 + q, y1}});
    }
    case 6000: {
        const Box b = Square(r);
        // c is the length cut off at each corner: a side of 100 gives 1011300 / 32767 = 30, so the
        // top side runs from x0 + 30 to x1 - 30.
        const i64 x0 = b.X0(), y0 = b.Y0(), x1 = b.X1(), y1 = b.Y1(), c = Mul(b.W(), kOctCut, kUnit);
        return Poly(g, {{x0 + c, y0}, {x1 - c, y0}, {x1, y0 + c}, {x1, y1 - c}, {x1 - c, y1}, {x0 + c, y1},
                              {x0, y1 - c}, {x0, y0 + c}});
    }
    case 6001: {
        const Box b = Square(r);
        const i64 x0 = b.X0(), y0 = b.Y0(), x1 = b.X1(), y1 = b.Y1(), s2 = b.W() / 2;
        return Poly(g, {{x0 + s2, y0}, {x1, y0 + s2}, {x0 + s2, y1}, {x0, y0 + s2}});
    }
    case 6002: return Pentagon(g, r, false);
    case 9001: return Pentagon(g, r, true);
    // The count is of vertices, outer and inner together, so 8 draws four tips and the codes after
    // it 8, 16, 24 and 32. The largest, 64, is also the most points that g has to hold. The inner
    // radius is about 14 percent of the side here and 38 percent in the others, against 50 for the
    // tips.
    case 9000: return Star(g, r, 8, kStar4Inner);
    case 9002: return Star(g, r, 16, kPentDip);
    case 9003: return Star(g, r, 32, kPentDip);
    case 9004: return Star(g, r, 48, kPentDip);
    case 9005: return Star(g, r, 64, kPentDip);
    case 10000: {
        // Taking three eighths off each side leaves arms of a quarter: W = 80 gives a = 30 and an
        // upright bar from X0 + 30 to X0 + 49.
        const i64 a = (3 * W) / 8, b = (3 * H) / 8;
        return Poly(g, {{X0 + a, Y0}, {X0 + a, Y0 + b}, {X0, Y0 + b}, {X0, Y1 - b}, {X0 + a, Y1 - b}, {X0 + a, Y1},
                              {X1 - a, Y1}, {X1 - a, Y1 - b}, {X1, Y1 - b}, {X1, Y0 + b}, {X1 - a, Y0 + b}, {X1 - a, Y0}});
    }
    case 3000: // parallelogram_l
        // The slant is always a quarter of the dimension it runs along. Here the bottom side is
        // shifted right against the top; the next code mirrors that.
        return Poly(g, {{X0, Y0}, {X1 - w4, Y0}, {X1, Y1}, {X0 + w4, Y1}});
    case 3001: // parallelogram_r
        return Poly(g, {{X0 + w4, Y0}, {X1, Y0}, {X1 - w4, Y1}, {X0, Y1}});
    case 3002: // parallelogram_t
        return Poly(g, {{X1, Y0}, {X1, Y1 - h4}, {X0, Y1}, {X0, Y0 + h4}});
    case 3003: // parallelogram_b
        return Poly(g, {{X0, Y0}, {X1, Y0 + h4}, {X1, Y1}, {X0, Y1 - h4}});
    case 4000: // trapezoid_l
        // The suffix names the short side, which is drawn in by a quarter at both ends.
        return Poly(g, {{X1, Y0}, {X1, Y1}, {X0, Y1 - h4}, {X0, Y0 + h4}});
    case 4001: // trapezoid_r
        return Poly(g, {{X0, Y0}, {X1, Y0 + h4}, {X1, Y1 - h4}, {X0, Y1}});
    case 4002: // trapezoid_t
        return Poly(g, {{X0, Y1}, {X1, Y1}, {X1 - w4, Y0}, {X0 + w4, Y0}});
    case 4003: // trapezoid_b
        return Poly(g, {{X0, Y0}, {X0 + w4, Y1}, {X1 - w4, Y1}, {X1, Y0}});
    case 5004: // triangle_isosceles_l
        // The isosceles forms touch all four sides of the rectangle and stretch with it, unlike
        // codes 5000 to 5003, which keep their proportions inside a fitted box.
        return Poly(g, {{X0, Y0 + h2}, {X1, Y0}, {X1, Y1}});
    case 5005: // triangle_isosceles_r
        return Poly(g, {{X0, Y0}, {X1, Y0 + h2}, {X0, Y1}});
    case 5006: // triangle_isosceles_t
        return Poly(g, {{X0 + w2, Y0}, {X1, Y1}, {X0, Y1}});
    case 5007: // triangle_isosceles_b
        return Poly(g, {{X0, Y0}, {X1, Y0}, {X0 + w2, Y1}});
    case 5008: // triangle_right_lt
        // The two suffix letters name the corner that holds the right angle.
        return Poly(g, {{X0, Y0}, {X1, Y0}, {X0, Y1}});
    case 5009: // triangle_right_lb
        return Poly(g, {{X0, Y0}, {X0, Y1}, {X1, Y1}});
    case 5010: // triangle_right_rt
        return Poly(g, {{X0, Y0}, {X1, Y0}, {X1, Y1}});
    case 5011: // triangle_right_rb
        return Poly(g, {{X1, Y0}, {X1, Y1}, {X0, Y1}});
    case 6004: // line
        // Two vertices make Polygon draw there and back over the same line. The end is the
        // rectangle's exclusive corner, one pixel beyond X1 and Y1.
        return Poly(g, {{X0, Y0}, {X1 + 1, Y1 + 1}});
    case 10001: // cross_medium
        // Same twelve vertices as 10000 with smaller cuts: a quarter off each side leaves arms of
        // half the size, and the eighth used by 10002 leaves three quarters.
        return Poly(g, {{X0 + w4, Y0}, {X0 + w4, Y0 + h4}, {X0, Y0 + h4}, {X0, Y1 - h4}, {X0 + w4, Y1 - h4}, {X0 + w4, Y1}, {X1 - w4, Y1}, {X1 - w4, Y1 - h4}, {X1, Y1 - h4}, {X1, Y0 + h4}, {X1 - w4, Y0 + h4}, {X1 - w4, Y0}});
    case 10002: // cross_large
        return Poly(g, {{X0 + w8, Y0}, {X0 + w8, Y0 + h8}, {X0, Y0 + h8}, {X0, Y1 - h8}, {X0 + w8, Y1 - h8}, {X0 + w8, Y1}, {X1 - w8, Y1}, {X1 - w8, Y1 - h8}, {X1, Y1 - h8}, {X1, Y0 + h8}, {X1 - w8, Y0 + h8}, {X1 - w8, Y0}});
    case 11000: // arrow_l
        // The head is a quarter of the length deep and spans the full height; the shaft takes the
        // middle half. The other three single arrows are the same figure turned.
        return Poly(g, {{X0, Y0 + h2}, {X0 + w4, Y1}, {X0 + w4, Y1 - h4}, {X1, Y1 - h4}, {X1, Y0 + h4}, {X0 + w4, Y0 + h4}, {X0 + w4, Y0}});
    case 11001: // arrow_r
        return Poly(g, {{X1, Y0 + h2}, {X1 - w4, Y0}, {X1 - w4, Y0 + h4}, {X0, Y0 + h4}, {X0, Y1 - h4}, {X1 - w4, Y1 - h4}, {X1 - w4, Y1}});
    case 11002: // arrow_t
        return Poly(g, {{X0 + w2, Y0}, {X0, Y0 + h4}, {X0 + w4, Y0 + h4}, {X0 + w4, Y1}, {X1 - w4, Y1}, {X1 - w4, Y0 + h4}, {X1, Y0 + h4}});
    case 11003: // arrow_b
        return Poly(g, {{X0 + w2, Y1}, {X1, Y1 - h4}, {X1 - w4, Y1 - h4}, {X1 - w4, Y0}, {X0 + w4, Y0}, {X0 + w4, Y1 - h4}, {X0, Y1 - h4}});
    case 11004: // arrow2_l_and_r
        return Poly(g, {{X0, Y0 + h2}, {X0 + w4, Y1}, {X0 + w4, Y1 - h4}, {X1 - w4, Y1 - h4}, {X1 - w4, Y1}, {X1, Y0 + h2}, {X1 - w4, Y0}, {X1 - w4, Y0 + h4}, {X0 + w4, Y0 + h4}, {X0 + w4, Y0}});
    case 11005: // arrow2_t_and_b
        return Poly(g, {{X0 + w2, Y0}, {X0, Y0 + h4}, {X0 + w4, Y0 + h4}, {X0 + w4, Y1 - h4}, {X0, Y1 - h4}, {X0 + w2, Y1}, {X1, Y1 - h4}, {X1 - w4, Y1 - h4}, {X1 - w4, Y0 + h4}, {X1, Y0 + h4}});
    case 11006: // arrow2_l_and_t
        // In the bent and branched arrows a head is an eighth deep and two quarters wide, with a
        // shaft between cuts of an eighth on either side. W = 80 gives a head 40 wide. The tips
        // here lie at the lower left and upper right, joined by an elbow at the lower right.
        return Poly(g, {{X0, Y1 - h4}, {X0 + w8, Y1}, {X0 + w8, Y1 - h8}, {X1 - w8, Y1 - h8}, {X1 - w8, Y0 + h8}, {X1, Y0 + h8}, {X1 - w4, Y0}, {X1 - 2 * w4, Y0 + h8}, {X1 - 2 * w4 + w8, Y0 + h8}, {X1 - 2 * w4 + w8, Y1 - 2 * h4 + h8}, {X0 + w8, Y1 - 2 * h4 + h8}, {X0 + w8, Y1 - 2 * h4}});
    case 11007: // arrow2_l_and_b
        return Poly(g, {{X0, Y0 + h4}, {X0 + w8, Y0 + 2 * h4}, {X0 + w8, Y0 + 2 * h4 - h8}, {X1 - 2 * w4 + w8, Y0 + 2 * h4 - h8}, {X1 - 2 * w4 + w8, Y1 - h8}, {X1 - 2 * w4, Y1 - h8}, {X1 - w4, Y1}, {X1, Y1 - h8}, {X1 - w8, Y1 - h8}, {X1 - w8, Y0 + h8}, {X0 + w8, Y0 + h8}, {X0 + w8, Y0}});
    case 11008: // arrow2_r_and_t
        return Poly(g, {{X0 + w4, Y0}, {X0, Y0 + h8}, {X0 + w8, Y0 + h8}, {X0 + w8, Y1 - h8}, {X1 - w8, Y1 - h8}, {X1 - w8, Y1}, {X1, Y1 - h4}, {X1 - w8, Y1 - 2 * h4}, {X1 - w8, Y1 - 2 * h4 + h8}, {X0 + 2 * w4 - w8, Y1 - 2 * h4 + h8}, {X0 + 2 * w4 - w8, Y0 + h8}, {X0 + 2 * w4, Y0 + h8}});
    case 11009: // arrow2_r_and_b
        return Poly(g, {{X0 + w4, Y1}, {X0 + 2 * w4, Y1 - h8}, {X0 + 2 * w4 - w8, Y1 - h8}, {X0 + 2 * w4 - w8, Y0 + 2 * h4 - h8}, {X1 - w8, Y0 + 2 * h4 - h8}, {X1 - w8, Y0 + 2 * h4}, {X1, Y0 + h4}, {X1 - w8, Y0}, {X1 - w8, Y0 + h8}, {X0 + w8, Y0 + h8}, {X0 + w8, Y1 - h8}, {X0, Y1 - h8}});
    case 11010: // arrow3_l_and_t_and_r
        // The lower edge is measured from Y1 + 1, the rectangle's exclusive bottom, so the
        // crossbar sits one pixel lower than it would from Y1. Code 11013 does the same with X1 +
        // 1 at its right edge.
        return Poly(g, {{X0, Y1 + 1 - h4}, {X0 + w8, Y1 + 1}, {X0 + w8, Y1 + 1 - h8}, {X1 - w8, Y1 + 1 - h8}, {X1 - w8, Y1 + 1}, {X1, Y1 + 1 - h4}, {X1 - w8, Y1 + 1 - 2 * h4}, {X1 - w8, Y1 + 1 - 2 * h4 + h8}, {X0 + w2 + w4 - w8, Y1 + 1 - 2 * h4 + h8}, {X0 + w2 + w4 - w8, Y0 + h8}, {X0 + w2 + w4, Y0 + h8}, {X0 + w2, Y0}, {X0 + w2 - w4, Y0 + h8}, {X0 + w2 - w4 + w8, Y0 + h8}, {X0 + w2 - w4 + w8, Y1 + 1 - 2 * h4 + h8}, {X0 + w8, Y1 + 1 - 2 * h4 + h8}, {X0 + w8, Y1 + 1 - 2 * h4}});
    case 11011: // arrow3_t_and_r_and_b
        return Poly(g, {{X0 + w8, Y1 - h8}, {X0, Y1 - h8}, {X0 + w4, Y1}, {X0 + 2 * w4, Y1 - h8}, {X0 + 2 * w4 - w8, Y1 - h8}, {X0 + 2 * w4 - w8, Y0 + h2 + h4 - h8}, {X1 - w8, Y0 + h2 + h4 - h8}, {X1 - w8, Y0 + h2 + h4}, {X1, Y0 + h2}, {X1 - w8, Y0 + h2 - h4}, {X1 - w8, Y0 + h2 - h4 + h8}, {X0 + 2 * w4 - w8, Y0 + h2 - h4 + h8}, {X0 + 2 * w4 - w8, Y0 + h8}, {X0 + 2 * w4, Y0 + h8}, {X0 + w4, Y0}, {X0, Y0 + h8}, {X0 + w8, Y0 + h8}});
    case 11012: // arrow3_l_and_b_and_r
        return Poly(g, {{X0, Y0 + h4}, {X0 + w8, Y0 + 2 * h4}, {X0 + w8, Y0 + 2 * h4 - h8}, {X0 + w2 - w4 + w8, Y0 + 2 * h4 - h8}, {X0 + w2 - w4 + w8, Y1 - h8}, {X0 + w2 - w4, Y1 - h8}, {X0 + w2, Y1}, {X0 + w2 + w4, Y1 - h8}, {X0 + w2 + w4 - w8, Y1 - h8}, {X0 + w2 + w4 - w8, Y0 + 2 * h4 - h8}, {X1 - w8, Y0 + 2 * h4 - h8}, {X1 - w8, Y0 + 2 * h4}, {X1, Y0 + h4}, {X1 - w8, Y0}, {X1 - w8, Y0 + h8}, {X0 + w8, Y0 + h8}, {X0 + w8, Y0}});
    case 11013: // arrow3_l_and_t_and_b
        return Poly(g, {{X0, Y0 + h2}, {X0 + w8, Y0 + h2 + h4}, {X0 + w8, Y0 + h2 + h4 - h8}, {X1 + 1 - 2 * w4 + w8, Y0 + h2 + h4 - h8}, {X1 + 1 - 2 * w4 + w8, Y1 - h8}, {X1 + 1 - 2 * w4, Y1 - h8}, {X1 + 1 - w4, Y1}, {X1 + 1, Y1 - h8}, {X1 + 1 - w8, Y1 - h8}, {X1 + 1 - w8, Y0 + h8}, {X1 + 1, Y0 + h8}, {X1 + 1 - w4, Y0}, {X1 + 1 - 2 * w4, Y0 + h8}, {X1 + 1 - 2 * w4 + w8, Y0 + h8}, {X1 + 1 - 2 * w4 + w8, Y0 + h2 - h4 + h8}, {X0 + w8, Y0 + h2 - h4 + h8}, {X0 + w8, Y0 + h2 - h4}});
    case 11014: // arrow4_l_and_t_and_r_and_b
        // The heads are placed about the midpoints w2 and h2, since four tips have to share one
        // centre.
        return Poly(g, {{X0, Y0 + h2}, {X0 + w8, Y0 + h2 + h4}, {X0 + w8, Y0 + h2 + h4 - h8}, {X0 + w2 - w4 + w8, Y0 + h2 + h4 - h8}, {X0 + w2 - w4 + w8, Y1 - h8}, {X0 + w2 - w4, Y1 - h8}, {X0 + w2, Y1}, {X0 + w2 + w4, Y1 - h8}, {X0 + w2 + w4 - w8, Y1 - h8}, {X0 + w2 + w4 - w8, Y0 + h2 + h4 - h8}, {X1 - w8, Y0 + h2 + h4 - h8}, {X1 - w8, Y0 + h2 + h4}, {X1, Y0 + h2}, {X1 - w8, Y0 + h2 - h4}, {X1 - w8, Y0 + h2 - h4 + h8}, {X0 + w2 + w4 - w8, Y0 + h2 - h4 + h8}, {X0 + w2 + w4 - w8, Y0 + h8}, {X0 + w2 + w4, Y0 + h8}, {X0 + w2, Y0}, {X0 + w2 - w4, Y0 + h8}, {X0 + w2 - w4 + w8, Y0 + h8}, {X0 + w2 - w4 + w8, Y0 + h2 - h4 + h8}, {X0 + w8, Y0 + h2 - h4 + h8}, {X0 + w8, Y0 + h2 - h4}});

    default: return false;
    }
}

// Returns 1 on every path: a null rectangle or an unknown shape code draws nothing, and the
// results of the GDI calls are not passed on.
int EfxDrawShape(HDC hdc, uint32_t uShape, const RECT *pRect, HRGN hRgn, const RECT *pCaller, COLORREF crBorder,
                 uint32_t uBorderStyle, uint32_t uBorderWidth) {
    if (!pRect) return 1;
    EFXSHAPEDRAW g;
    if (!EfxShapeGeometry(uShape, *pRect, &g)) return 1;
    switch (g.kind) {
    case EFXSHAPEDRAW::Rectangle: Rectangle(hdc, g.r.left, g.r.top, g.r.right, g.r.bottom); break;
    case EFXSHAPEDRAW::RoundRect: RoundRect(hdc, g.r.left, g.r.top, g.r.right, g.r.bottom, g.v[2], g.v[3]); break;
    case EFXSHAPEDRAW::Ellipse: Ellipse(hdc, g.r.left, g.r.top, g.r.right, g.r.bottom); break;
    case EFXSHAPEDRAW::Pie:
        Pie(hdc, g.r.left, g.r.top, g.r.right, g.r.bottom, g.v[0], g.v[1], g.v[2], g.v[3]);
        break;
    case EFXSHAPEDRAW::Polygon: Polygon(hdc, g.pts, g.nPoints); break;
    // The region path gets the caller's own rectangle, not the copy in g, as it does its own
    // widening by the border.
    case EFXSHAPEDRAW::Region: EfxDrawRegionShape(hdc, *pRect, hRgn, pCaller, crBorder, uBorderStyle, uBorderWidth); break;
    default: break;
    }
    return 1;
}

// The caller's region, given over the caller's rectangle, scaled into the
// working rectangle grown by the border width (through a 1-bit bitmap's
// region, which does the scaling), painted and framed.
void EfxDrawRegionShape(HDC hdc, const RECT &rc, HRGN hRgn, const RECT *pCaller, COLORREF crBorder,
                        uint32_t uBorderStyle, uint32_t uBorderWidth) {
    if (!hRgn || !pCaller) return;
    // The cap keeps the width within an int for FrameRgn below, whatever 32-bit value comes in.
    const i64 w = std::min<i64>(uBorderWidth, INT32_MAX / 4);
    const i64 cw = i64{pCaller->right} - pCaller->left, ch = std::llabs(i64{pCaller->bottom} - pCaller->top);
    // a caller rectangle without area gives no scale
    if (cw == 0 || ch == 0) return;
    // Computed in 64 bits, as growing a rectangle near the coordinate limits would overflow a
    // LONG. A rectangle of 10, 10, 110, 60 with w = 5 becomes 5, 5, 115, 65, so gw = 110 and gh =
    // 60.
    const i64 gl = rc.left - w, gt = rc.top - w, gr = rc.right + w, gb = rc.bottom + w;
    const i64 gw = gr - gl, gh = std::llabs(gb - gt);
    // Sizes beyond INT32_MAX would not survive the casts made for the bitmap and the transform.
    if (gw <= 0 || gh <= 0 || gw > INT32_MAX || gh > INT32_MAX || cw > INT32_MAX || ch > INT32_MAX) return;
    struct_YORL_Bitmap bm{};
    if (Y_InitBitmap(&bm, static_cast<int>(gw), static_cast<int>(gh), 1) != 1) return;
    // Each axis pairs the new size with the caller's size and shifts the caller's corner to zero.
    // A caller rectangle 220 wide with gw = 110 halves the region across.
    RGNXFORM to{0, static_cast<int32_t>(gw), static_cast<int32_t>(cw), static_cast<int32_t>(gh), static_cast<int32_t>(ch),
                -pCaller->left, -pCaller->top};
    HRGN shape = nullptr;
    if (Y_SetBitmapRgnHandle(&bm, &to, hRgn, 1) == 1) {
        // One to one without an offset, because the scaling already happened on the way into the
        // bitmap.
        RGNXFORM same{0, 1, 1, 1, 1, 0, 0};
        if (Y_GetBitmapRgnHandle(&bm, &same, &shape) != 1) shape = nullptr;
    }
    if (shape) {
        // The region read back starts at the bitmap's corner, so it has to move to the grown
        // rectangle before painting.
        OffsetRgn(shape, L(gl), L(gt));
        PaintRgn(hdc, shape);
        // The frame comes after the fill because it covers the fill's outer pixels. A zero style
        // or a zero width leaves the fill alone.
        if (uBorderStyle && w) {
            HBRUSH frame = CreateSolidBrush(crBorder);
            if (frame) {
                FrameRgn(hdc, shape, frame, static_cast<int>(w), static_cast<int>(w));
                DeleteObject(frame);
            }
        }
        DeleteObject(shape);
    }
    Y_FreeBitmap(&bm);
}

} // namespace yx::efx
