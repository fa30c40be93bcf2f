// Geometry functions over caller memory.
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace yx::ann {

int Px(double v) {
    // coordinates from files can be anything: far values stop at +-2^30, so
    // that growing a rectangle by a pen cannot overflow either
    constexpr double kFar = 1073741824.0;
    // The negated test catches NaN as well as far negative values, since any comparison with NaN
    // is false; NaN then gives 0. Casting either one straight to int would be undefined.
    if (!(v > -kFar)) return v != v ? 0 : -static_cast<int>(kFar);
    if (v >= kFar) return static_cast<int>(kFar);
    // The cast drops the fraction, so the half is added on the value's own side of zero: 2.5
    // becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

// A matrix maps x to a x + b y + e and y to c x + d y + f. The shift of m passes through n as
// well, so order matters: a shift by 10 followed by a doubling has e = 20, the other way round e =
// 10.
Matrix Compose(const Matrix &m, const Matrix &n) {
    return Matrix{n.a * m.a + n.b * m.c, n.a * m.b + n.b * m.d, n.c * m.a + n.d * m.c,
                  n.c * m.b + n.d * m.d, n.a * m.e + n.b * m.f + n.e, n.c * m.e + n.d * m.f + n.f};
}

ANNPOINT MapDouble(const Matrix *m, const ANNPOINT &p) {
    if (!m || IsIdentity(*m)) return p;
    return ANNPOINT{m->a * p.x + m->b * p.y + m->e, m->c * p.x + m->d * p.y + m->f};
}

POINT MapPoint(const Matrix *m, const ANNPOINT &p) {
    const ANNPOINT q = MapDouble(m, p);
    return POINT{Px(q.x), Px(q.y)};
}

// The geometric mean of the two axis factors: a = 2 and d = 8 give 4. The absolute value keeps a
// mirrored axis from putting a negative number under the root.
double SizeScale(const Matrix &m) { return IsIdentity(m) ? 1.0 : std::sqrt(std::fabs(m.a * m.d)); }

void CornerPoints(const Matrix *m, const ANNPOINT c[3], ANNPOINT out[4]) {
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    // Completes the parallelogram opposite c[1]: (0,10), (0,0), (20,0) give (20,10).
    out[3] = ANNPOINT{c[0].x - c[1].x + c[2].x, c[0].y - c[1].y + c[2].y};
    for (int i = 0; i < 4; ++i) out[i] = MapDouble(m, out[i]);
}

bool UprightRect(const Matrix *m, const ANNPOINT c[3], RECT *r) {
    ANNPOINT d[4];
    CornerPoints(nullptr, c, d);
    POINT p[4];
    for (int i = 0; i < 4; ++i) p[i] = MapPoint(m, d[i]);
    // The corners are compared after rounding, so a tilt too small to move a corner to another
    // pixel still counts as upright. The two cases are a first edge that runs vertically and one
    // that runs horizontally, as after a quarter turn.
    const bool upright = (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
                         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
    // The caller's rectangle is left unwritten here.
    if (!upright) return false;
    const RECT b = PointsBounds(p, 4);
    auto clip = [](LONG v) { return std::clamp<LONG>(v, -32000, 32000); };
    *r = RECT{clip(b.left), clip(b.top), clip(b.right + 1), clip(b.bottom + 1)};
    return true;
}

// Needs at least one point, as p[0] is read before n is looked at. Right and bottom are the
// largest coordinates themselves, not one past them.
RECT PointsBounds(const POINT *p, size_t n) {
    RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (size_t i = 1; i < n; ++i) {
        r.left = std::min(r.left, p[i].x);
        r.top = std::min(r.top, p[i].y);
        r.right = std::max(r.right, p[i].x);
        r.bottom = std::max(r.bottom, p[i].y);
    }
    return r;
}

// Shifts r into b with its size kept, and cuts it only where it is larger than b. With b from 0 to
// 100, a span of 90 to 130 becomes 60 to 100.
void KeepInside(RECT &r, const RECT &b) {
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < b.left) {
        r.left = b.left, r.right = b.left + w;
    } else if (r.right > b.right) {
        // A rectangle wider than b would be pushed out on the left by the plain shift; the maximum
        // pins it to b.left and the trimming at the end cuts the right side.
        r.left = std::max(b.left, b.right - w), r.right = r.left + w;
    }
    if (r.top < b.top) {
        r.top = b.top, r.bottom = b.top + h;
    } else if (r.bottom > b.bottom) {
        r.top = std::max(b.top, b.bottom - h), r.bottom = r.top + h;
    }
    r.left = std::max(r.left, b.left);
    r.top = std::max(r.top, b.top);
    r.right = std::min(r.right, b.right);
    r.bottom = std::min(r.bottom, b.bottom);
}

void PointerOutline(const Matrix *m, const ANNPOINT ends[2], double s, POINT out[6]) {
    const ANNPOINT t = MapDouble(m, ends[0]), b = MapDouble(m, ends[1]);
    const double len = std::hypot(t.x - b.x, t.y - b.y);
    // The unit vector from the base b to the tip t. Ends that coincide have no direction, so the
    // head then points along positive x instead of dividing by zero.
    const double cs = len != 0 ? (t.x - b.x) / len : 1, sn = len != 0 ? (t.y - b.y) / len : 0;
    auto head = [&](double x, double y) {
        return POINT{Px(cs * x - sn * y + t.x), Px(sn * x + cs * y + t.y)};
    };
    // Head points are given relative to the tip, with the shaft along x. For s = 10 the wings lie
    // 10 behind the tip and 5 to either side, the notch 5 behind it. As s is added after the
    // mapping, it must already be in mapped units.
    const POINT w1 = head(-s, s / 2), n = head(-s / 2, 0), w2 = head(-s, -s / 2);
    out[0] = POINT{Px(t.x), Px(t.y)};
    out[1] = w1;
    out[2] = n;
    out[3] = POINT{Px(b.x), Px(b.y)};
    // The notch is entered a second time so that the outline runs down the shaft to the base and
    // back along the same line.
    out[4] = n;
    out[5] = w2;
}

RECT PointerBounds(const Matrix *m, const ANNPOINT ends[2], double s) {
    POINT o[6];
    PointerOutline(m, ends, s, o);
    RECT r{o[0].x, o[0].y, o[0].x, o[0].y};
    for (int i = 1; i < 6; ++i) {
        r.left = std::min(r.left, o[i].x);
        r.top = std::min(r.top, o[i].y);
        r.right = std::max(r.right, o[i].x + 1);
        r.bottom = std::max(r.bottom, o[i].y + 1);
    }
    return r;
}

std::vector<POINT> EllipsePolygon(const Matrix *m, const ANNPOINT c[3]) {
    const ANNPOINT centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    const ANNPOINT u{(c[2].x - c[1].x) / 2, (c[2].y - c[1].y) / 2};
    const ANNPOINT v{(c[0].x - c[1].x) / 2, (c[0].y - c[1].y) / 2};
    // Takes the unit circle to the ellipse: (cos t, sin t) becomes centre + u cos t + v sin t,
    // with u and v half the edges that meet in c[1]. Composing with m therefore maps the whole
    // curve at once.
    Matrix e{u.x, v.x, u.y, v.y, centre.x, centre.y};
    if (m) e = Compose(e, *m);
    // h is half a diagonal of the mapped parallelogram and sets about 4h steps for the full turn.
    // A circle of radius 100 has h = 141.4 and a step of 0.0111, which is 1.11 pixels of arc.
    double h = std::sqrt((e.b - e.a) * (e.b - e.a) + (e.d - e.c) * (e.d - e.c));
    // Keeps the step finite for an ellipse shrunk to a point, whose samples then collapse into a
    // single polygon point.
    if (h < 1) h = 1;
    // an ellipse from a file can be astronomically large (or not a number):
    // past 65536 points the polygon only grows, it gets no finer on any screen
    if (!(h <= 16384)) h = 16384;
    const double step = 1.570796326794895 / h;
    std::vector<POINT> pts;
    pts.reserve(static_cast<size_t>(4 * h) + 1);
    for (double t = 0; t < 6.28318530717958; t += step) {
        const POINT p{Px(e.a * std::cos(t) + e.b * std::sin(t) + e.e), Px(e.c * std::cos(t) + e.d * std::sin(t) + e.f)};
        if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
    }
    return pts;
}

bool PointRect(const Matrix *m, const AnnObject *p, RECT *r) {
    if (p->pointCount < 1 || !p->points) return false;
    const ANNPOINT q = MapDouble(m, p->points[0]);
    const double w = (p->bitmap.uFlags & 1) ? p->bitmap.nWidth : 0;
    const double h = (p->bitmap.uFlags & 1) ? p->bitmap.nHeight : 0;
    // The size goes through the linear part only, without the shift. A picture 32 wide at x = 100
    // with no matrix spans 84 to 116, the 116.5 being truncated.
    const double ex = m ? m->a * w + m->b * h : w, ey = m ? m->c * w + m->d * h : h;
    // truncated toward zero, far values held like Px's
    auto trunc = [](double v) { return static_cast<LONG>(Px(std::trunc(v))); };
    *r = RECT{trunc(q.x - ex / 2), trunc(q.y - ey / 2), trunc(q.x + ex / 2 + 0.5), trunc(q.y + ey / 2 + 0.5)};
    return true;
}

} // namespace yx::ann

namespace yx::ann {

void ClipPolygon(std::vector<POINT> &pts, const RECT &w) {
    if (pts.size() < 3) return;
    // nothing to do for a polygon inside the window
    const RECT box = PointsBounds(pts.data(), pts.size());
    if (box.left >= w.left && box.top >= w.top && box.right <= w.right && box.bottom <= w.bottom) return;
    struct P {
        double x, y;
    };
    std::vector<P> in(pts.size()), out;
    for (size_t i = 0; i < pts.size(); ++i) in[i] = P{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
    // one half-plane at a time: inside(p) and the crossing of an edge with its line
    auto pass = [&](auto inside, auto cross) {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            // The index wraps, so the edge from the last point back to the first is cut too.
            const P &a = in[i], &b = in[(i + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            // The crossing is computed only for ends on different sides of the line, so the
            // divisors in atX and atY cannot be zero.
            if (ia != ib) out.push_back(cross(a, b));
        }
        in.swap(out);
    };
    const double l = w.left, t = w.top, r = w.right, bt = w.bottom;
    // Linear interpolation along the edge: from (0,0) to (10,20), a cut at x = 4 gives y = 8.
    auto atX = [](const P &a, const P &b, double x) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    auto atY = [](const P &a, const P &b, double y) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    pass([&](const P &p) { return p.x >= l; }, [&](const P &a, const P &b) { return atX(a, b, l); });
    pass([&](const P &p) { return p.x <= r; }, [&](const P &a, const P &b) { return atX(a, b, r); });
    pass([&](const P &p) { return p.y >= t; }, [&](const P &a, const P &b) { return atY(a, b, t); });
    pass([&](const P &p) { return p.y <= bt; }, [&](const P &a, const P &b) { return atY(a, b, bt); });
    // A polygon wholly outside the window can end up empty here, and rounding can merge
    // neighbours, so callers may get back fewer than three points.
    pts.clear();
    for (const P &p : in) {
        const POINT q{Px(p.x), Px(p.y)};
        if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y) pts.push_back(q);
    }
}

RECT ClipWindow(const RECT &clip, int pen) {
    // far enough out that the new corners, rounded to pixels, bend no edge
    // by a visible amount: only shapes reaching thousands of pixels beyond
    // the window are cut at all
    const int m = pen + 4096;
    return RECT{clip.left - m, clip.top - m, clip.right + m, clip.bottom + m};
}

} // namespace yx::ann
