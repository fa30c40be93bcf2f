// GDI paths. Between BeginPath and EndPath the drawing calls add points to
// the DC's path instead of drawing; the path holds device points with their
// PT_ types, as GetPath hands them back (in logical units). Stroking,
// filling, regions and clip paths work on the path flattened into figures,
// through the same pens, brushes and polygon regions as the shape calls.
#include "path.h"
#include "metafile.h"

#include "region_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace yx::plat {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxPathPoints = size_t(1) << 24;
// Distance of a quarter ellipse's control points from its ends, per radius.
constexpr double kQuarter = 0.5522847498307936; // 4/3 (sqrt 2 - 1)

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

int RoundHalfUp(double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0)); }

void Add(Dc &dc, POINT p, BYTE type) {
    if (dc.pathPts.size() >= kMaxPathPoints) return;
    dc.pathPts.push_back(p);
    dc.pathTypes.push_back(type);
}

// A figure of its own: a move to its first point; later *To calls start a
// new figure at the current position.
void StartFigure(Dc &dc, POINT device) {
    Add(dc, device, PT_MOVETO);
    dc.pathNewFigure = false;
}

// Device rectangle without its right and bottom edges, as shapes cover.
RECT ShapeBox(const Dc &dc, int l, int t, int r, int b) {
    const POINT p = dc.ToDevice(l, t), q = dc.ToDevice(r, b);
    RECT d{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    --d.right, --d.bottom;
    return d;
}

// Points of an elliptic arc of the box from angle a0 to a1 (radians, y
// down, at most a quarter turn) as one Bezier piece; the start point only
// when `move`.
void ArcPiece(Dc &dc, double l, double t, double r, double b, double a0, double a1, bool move) {
    const double half = (a1 - a0) / 2;
    double x[4], y[4];
    x[0] = std::cos(a0), y[0] = std::sin(a0), x[3] = std::cos(a1), y[3] = std::sin(a1);
    if (std::abs(half) > 1e-8) {
        const double k = 4.0 / 3.0 * (1 - std::cos(half)) / std::sin(half);
        x[1] = x[0] - k * y[0], y[1] = y[0] + k * x[0];
        x[2] = x[3] + k * y[3], y[2] = y[3] - k * x[3];
    } else {
        x[1] = x[2] = x[3] = x[0], y[1] = y[2] = y[3] = y[0];
    }
    for (int i = move ? 0 : 1; i < 4; ++i)
        Add(dc, POINT{RoundHalfUp((x[i] + 1) / 2 * (r - l) + l), RoundHalfUp((y[i] + 1) / 2 * (b - t) + t)},
            i == 0 ? PT_MOVETO : PT_BEZIERTO);
}

} // namespace

bool PathOpen(const Dc &dc) { return dc.pathState == 1; }

void PathAddTo(Dc &dc, const POINT *p, size_t n, BYTE type) {
    if (!n) return;
    if (dc.pathNewFigure) StartFigure(dc, dc.ToDevice(dc.curPos.x, dc.curPos.y));
    for (size_t i = 0; i < n; ++i) Add(dc, dc.ToDevice(p[i].x, p[i].y), type);
}

void PathAddFigure(Dc &dc, const POINT *p, size_t n, BYTE type, bool close) {
    if (!n) return;
    StartFigure(dc, dc.ToDevice(p[0].x, p[0].y));
    for (size_t i = 1; i < n; ++i) Add(dc, dc.ToDevice(p[i].x, p[i].y), type);
    if (close) dc.pathTypes.back() |= PT_CLOSEFIGURE;
    dc.pathNewFigure = true;
}

// From the top right corner counter-clockwise on the screen, closed.
void PathAddRect(Dc &dc, int l, int t, int r, int b) {
    const RECT d = ShapeBox(dc, l, t, r, b);
    StartFigure(dc, POINT{d.right, d.top});
    Add(dc, POINT{d.left, d.top}, PT_LINETO);
    Add(dc, POINT{d.left, d.bottom}, PT_LINETO);
    Add(dc, POINT{d.right, d.bottom}, PT_LINETO | PT_CLOSEFIGURE);
    dc.pathNewFigure = true;
}

// From the right edge's upper end counter-clockwise: a quarter ellipse at
// each corner, the straight edges between them when there is room.
void PathAddRound(Dc &dc, int l, int t, int r, int b, int ew, int eh, bool ellipse) {
    const RECT d = ShapeBox(dc, l, t, r, b);
    // (in doubles: a box of the whole int range has no int extent)
    const double dw = static_cast<double>(d.right) - d.left, dh = static_cast<double>(d.bottom) - d.top;
    double w = ellipse ? dw : std::min(std::fabs(static_cast<double>(dc.ToDeviceDx(ew))), dw);
    double h = ellipse ? dh : std::min(std::fabs(static_cast<double>(dc.ToDeviceDy(eh))), dh);
    const double rx = w / 2, ry = h / 2, kx = rx * kQuarter, ky = ry * kQuarter;
    const double L = d.left, T = d.top, R = d.right, B = d.bottom;
    auto pt = [](double x, double y) { return POINT{RoundHalfUp(x), RoundHalfUp(y)}; };
    auto line = [&](double x, double y) {
        const POINT p = pt(x, y);
        if (p.x != dc.pathPts.back().x || p.y != dc.pathPts.back().y) Add(dc, p, PT_LINETO);
    };
    auto corner = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        Add(dc, pt(x1, y1), PT_BEZIERTO);
        Add(dc, pt(x2, y2), PT_BEZIERTO);
        Add(dc, pt(x3, y3), PT_BEZIERTO);
    };
    StartFigure(dc, pt(R, T + ry));
    corner(R, T + ry - ky, R - rx + kx, T, R - rx, T);
    line(L + rx, T);
    corner(L + rx - kx, T, L, T + ry - ky, L, T + ry);
    line(L, B - ry);
    corner(L, B - ry + ky, L + rx - kx, B, L + rx, B);
    line(R - rx, B);
    corner(R - rx + kx, B, R, B - ry + ky, R, B - ry);
    // an ellipse ends on the whole-pixel half height (its start rounds)
    if (ellipse) dc.pathPts.back().y = (d.top + d.bottom) / 2;
    dc.pathTypes.back() |= PT_CLOSEFIGURE;
    dc.pathNewFigure = true;
}

// Counter-clockwise on the screen from the start radial to the end one, one
// Bezier piece per quarter of the ellipse it crosses; chords close back to
// the start, pies through the centre. The radials' angles are taken in the
// whole rectangle, the points placed without its right and bottom edges.
void PathAddArc(Dc &dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, int kind) {
    const RECT d = ShapeBox(dc, l, t, r, b);
    const double L = d.left, T = d.top, R = d.right, B = d.bottom;
    if (R <= L || B <= T) return;
    auto angle = [&](int x, int y) {
        const POINT p = dc.ToDevice(x, y);
        return std::atan2((p.y - T) / (B + 1 - T) * 2 - 1, (p.x - L) / (R + 1 - L) * 2 - 1);
    };
    const double a0 = angle(xs, ys);
    double a1 = angle(xe, ye);
    if (a1 >= a0) a1 -= 2 * kPi;
    double from = a0, to = (std::ceil(a0 / (kPi / 2)) - 1) * (kPi / 2);
    for (bool first = true;; first = false) {
        const bool last = a1 > to;
        if (last) to = a1;
        ArcPiece(dc, L, T, R, B, from, to, first);
        if (last) break;
        from = to, to -= kPi / 2;
    }
    dc.pathNewFigure = true;
    if (kind == 2) Add(dc, POINT{(d.left + d.right) / 2, (d.top + d.bottom) / 2}, PT_LINETO);
    if (kind) dc.pathTypes.back() |= PT_CLOSEFIGURE;
}

bool PathAddPolyDraw(Dc &dc, const POINT *p, const BYTE *types, size_t n) {
    // checked first: nothing is added from a malformed list
    for (size_t i = 0; i < n; ++i) {
        const BYTE k = types[i] & ~PT_CLOSEFIGURE;
        if (k == PT_BEZIERTO) {
            if (i + 2 >= n || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO || (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return false;
            i += 2;
        } else if (k != PT_MOVETO && k != PT_LINETO) {
            return false;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const BYTE k = types[i] & ~PT_CLOSEFIGURE;
        if (k == PT_MOVETO) {
            dc.pathNewFigure = true;
            dc.curPos = p[i];
            continue;
        }
        const size_t m = k == PT_BEZIERTO ? 3 : 1;
        PathAddTo(dc, p + i, m, k);
        i += m - 1;
        dc.curPos = p[i];
        if (types[i] & PT_CLOSEFIGURE) {
            dc.pathTypes.back() |= PT_CLOSEFIGURE;
            dc.pathNewFigure = true;
        }
    }
    return true;
}

bool PathAppendDevice(Dc &dc, const POINT *pts, const BYTE *types, size_t n) {
    if (!PathOpen(dc) || (n && (!pts || !types))) return false;
    for (size_t i = 0; i < n; ++i) {
        const BYTE k = types[i] & ~PT_CLOSEFIGURE;
        if ((i == 0 && k != PT_MOVETO) || (k != PT_MOVETO && k != PT_LINETO && k != PT_BEZIERTO)) return false;
    }
    for (size_t i = 0; i < n; ++i) Add(dc, pts[i], types[i]);
    if (n) dc.pathNewFigure = true;
    return true;
}

// ---- flattening --------------------------------------------------------

namespace {

// Points in 1/16 pixel.
constexpr int kSub = 4;
int Down(int v) { return (v + (1 << (kSub - 1))) >> kSub; }
POINT Mid(POINT a, POINT b) {
    return POINT{static_cast<LONG>((int64_t{a.x} + b.x + 1) >> 1), static_cast<LONG>((int64_t{a.y} + b.y + 1) >> 1)};
}

// Flat enough: both control points lie between the ends along the chord's
// major axis and within a pixel of the chord across it.
bool Flat(const POINT *p) {
    int64_t major = p[3].x - p[0].x, minor = p[3].y - p[0].y;
    const bool across = std::abs(minor) <= std::abs(major);
    auto maj = [across](const POINT &q) -> int64_t { return across ? q.x : q.y; };
    auto mnr = [across](const POINT &q) -> int64_t { return across ? q.y : q.x; };
    if (!across) std::swap(major, minor);
    for (int i = 1; i <= 2; ++i) {
        const int64_t c = maj(p[i]), s = maj(p[0]), e = maj(p[3]);
        if (c < s ? c < e : c > e) return false;
    }
    const int64_t steps = (major + (1 << (kSub - 1))) >> kSub;
    if (steps == 0) return true;
    const int64_t slope = minor / steps; // whole sub-pixels per pixel, as integer division leaves it
    for (int i = 1; i <= 2; ++i) {
        const int64_t along = (maj(p[i]) - maj(p[0]) + (1 << (kSub - 1))) >> kSub;
        if (std::abs(mnr(p[i]) - mnr(p[0]) - slope * along) > (1 << kSub)) return false;
    }
    return true;
}

void Subdivide(POINT *p, int level, std::vector<POINT> &out) {
    if (level == 0 || Flat(p)) {
        out.push_back(POINT{Down(p[3].x), Down(p[3].y)});
        return;
    }
    const POINT p12 = Mid(p[1], p[2]), p23 = Mid(p[2], p[3]), p01 = Mid(p[0], p[1]);
    const POINT m1 = Mid(p01, p12), m2 = Mid(p12, p23), m = Mid(m1, m2);
    POINT a[4] = {p[0], p01, m1, m}, b[4] = {m, m2, p23, p[3]};
    Subdivide(a, level - 1, out);
    Subdivide(b, level - 1, out);
}

} // namespace

void FlattenBezier(const POINT *p, size_t n, std::vector<POINT> &out) {
    auto up = [](POINT q) {
        return POINT{static_cast<LONG>(std::clamp<int64_t>(q.x, -(1 << 26), 1 << 26) << kSub),
                     static_cast<LONG>(std::clamp<int64_t>(q.y, -(1 << 26), 1 << 26) << kSub)};
    };
    for (size_t i = 0; i + 3 < n; i += 3) {
        POINT seg[4] = {up(p[i]), up(p[i + 1]), up(p[i + 2]), up(p[i + 3])};
        Subdivide(seg, 8, out);
    }
}

namespace {

// The path as flattened figures; a figure of a single point is kept (it
// strokes nothing and fills nothing).
std::vector<PathFigure> Figures(const Dc &dc) {
    std::vector<PathFigure> figs;
    const auto &pts = dc.pathPts;
    const auto &types = dc.pathTypes;
    for (size_t i = 0; i < pts.size();) {
        const BYTE k = types[i] & ~PT_CLOSEFIGURE;
        if (k == PT_MOVETO || figs.empty()) figs.emplace_back();
        PathFigure &f = figs.back();
        if (k == PT_BEZIERTO && i + 2 < pts.size() && !f.pts.empty()) {
            const POINT seg[4] = {f.pts.back(), pts[i], pts[i + 1], pts[i + 2]};
            FlattenBezier(seg, 4, f.pts);
            if (types[i + 2] & PT_CLOSEFIGURE) f.closed = true;
            i += 3;
            continue;
        }
        f.pts.push_back(pts[i]);
        if (types[i] & PT_CLOSEFIGURE) f.closed = true;
        ++i;
    }
    return figs;
}

// The path as a flattened path (FlattenPath).
void Flatten(Dc &dc) {
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    for (const PathFigure &f : Figures(dc)) {
        for (size_t i = 0; i < f.pts.size(); ++i) {
            pts.push_back(f.pts[i]);
            types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        }
        if (f.closed && !types.empty()) types.back() |= PT_CLOSEFIGURE;
    }
    dc.pathPts = std::move(pts);
    dc.pathTypes = std::move(types);
}

// ---- widening: each figure becomes the outline of its stroke ----------------

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// Points of a circular arc about c of radius r from angle a0 turning by
// sweep (radians), the first point left out.
void ArcPoints(std::vector<Vec> &out, Vec c, double r, double a0, double sweep) {
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) * std::sqrt(std::max(r, 1.0)) / 0.9)), 2, 256);
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back(Vec{c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

struct Outline {
    double half;
    DWORD cap, join;

    // One side of a polyline: the offset of each segment by the normal
    // (left of the direction of travel), joined as the pen joins.
    void Side(std::vector<Vec> &out, const std::vector<Vec> &p, bool closed) const {
        const size_t n = p.size(), segs = closed ? n : n - 1;
        std::vector<Vec> dir(segs), nrm(segs);
        for (size_t i = 0; i < segs; ++i) {
            const Vec d = p[(i + 1) % n] - p[i];
            const double len = std::hypot(d.x, d.y);
            dir[i] = d * (1 / len);
            nrm[i] = Vec{dir[i].y, -dir[i].x};
        }
        for (size_t i = 0; i < segs; ++i) {
            const Vec a = p[i] + nrm[i] * half, b = p[(i + 1) % n] + nrm[i] * half;
            if (i > 0 || closed) {
                const size_t j = i > 0 ? i - 1 : segs - 1; // the segment before
                Join(out, p[i], dir[j], nrm[j], dir[i], nrm[i]);
            } else {
                out.push_back(a);
            }
            if (i + 1 < segs || !closed) out.push_back(b);
        }
    }
    void Join(std::vector<Vec> &out, Vec at, Vec d0, Vec n0, Vec d1, Vec n1) const {
        const Vec a = at + n0 * half, b = at + n1 * half;
        const double turn = Cross(d0, d1);
        // y grows downwards: a positive turn bends right, opening the left side
        const bool outer = turn > 0;
        if (std::fabs(turn) < 1e-9 && d0.x * d1.x + d0.y * d1.y > 0) {
            out.push_back(a);
            return;
        }
        if (!outer) { // inside the turn both ends, crossing as GDI's outlines cross
            out.push_back(a), out.push_back(b);
            return;
        }
        if (join == PS_JOIN_ROUND) {
            out.push_back(a);
            double a0 = std::atan2(n0.y, n0.x), a1 = std::atan2(n1.y, n1.x), sweep = a1 - a0;
            while (sweep > M_PI) sweep -= 2 * M_PI;
            while (sweep < -M_PI) sweep += 2 * M_PI;
            ArcPoints(out, at, half, a0, sweep);
            return;
        }
        if (join == PS_JOIN_MITER) {
            const double den = Cross(d0, d1);
            const double t = Cross(b - a, d1) / den;
            const Vec m = a + d0 * t;
            if (std::hypot(m.x - at.x, m.y - at.y) <= 10 * half) { // the default miter limit
                out.push_back(m);
                return;
            }
        }
        out.push_back(a), out.push_back(b); // bevel
    }
    // The end of a line at p going in direction d: from its left offset
    // round to its right one.
    void Cap(std::vector<Vec> &out, Vec p, Vec d) const {
        const Vec n{d.y, -d.x};
        if (cap == PS_ENDCAP_ROUND) {
            ArcPoints(out, p, half, std::atan2(n.y, n.x), M_PI);
        } else if (cap == PS_ENDCAP_SQUARE) {
            out.push_back(p + n * half + d * half);
            out.push_back(p - n * half + d * half);
            out.push_back(p - n * half);
        } else {
            out.push_back(p - n * half);
        }
    }
};

void Widen(Dc &dc, int width, DWORD cap, DWORD join) {
    const Outline o{width / 2.0, cap, join};
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    auto emit = [&](const std::vector<Vec> &v) {
        if (v.size() < 3) return;
        for (size_t i = 0; i < v.size(); ++i) {
            pts.push_back(POINT{static_cast<LONG>(std::lround(std::clamp(v[i].x, -1e9, 1e9))),
                                static_cast<LONG>(std::lround(std::clamp(v[i].y, -1e9, 1e9)))});
            types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        }
        types.back() |= PT_CLOSEFIGURE;
    };
    for (const PathFigure &f : Figures(dc)) {
        std::vector<Vec> p;
        for (const POINT &q : f.pts)
            if (p.empty() || p.back().x != q.x || p.back().y != q.y) p.push_back(Vec{double(q.x), double(q.y)});
        if (f.closed && p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
        std::vector<Vec> out;
        if (p.size() == 1) { // a dot: the pen's end shape
            if (cap == PS_ENDCAP_ROUND) ArcPoints(out, p[0], o.half, 0, 2 * M_PI);
            else if (cap == PS_ENDCAP_SQUARE)
                out = {p[0] + Vec{-o.half, -o.half}, p[0] + Vec{o.half, -o.half}, p[0] + Vec{o.half, o.half},
                       p[0] + Vec{-o.half, o.half}};
            emit(out);
            continue;
        }
        if (p.size() < 2) continue;
        if (f.closed && p.size() > 2) { // two loops, the inner one reversed
            o.Side(out, p, true);
            emit(out);
            std::vector<Vec> back(p.rbegin(), p.rend()), in;
            o.Side(in, back, true);
            emit(in);
            continue;
        }
        // left side there, the end, the other side back, the start
        o.Side(out, p, false);
        const Vec dEnd = p.back() - p[p.size() - 2], dStart = p[0] - p[1];
        o.Cap(out, p.back(), dEnd * (1 / std::hypot(dEnd.x, dEnd.y)));
        std::vector<Vec> back(p.rbegin(), p.rend());
        o.Side(out, back, false);
        o.Cap(out, p[0], dStart * (1 / std::hypot(dStart.x, dStart.y)));
        emit(out);
    }
    dc.pathPts = std::move(pts);
    dc.pathTypes = std::move(types);
}

void Discard(Dc &dc) {
    dc.pathState = 0;
    dc.pathPts.clear();
    dc.pathTypes.clear();
    dc.pathNewFigure = true;
}

// The path's area in the DC's fill mode, device units.
void PathRegion(const Dc &dc, Region &out) {
    std::vector<POINT> all;
    std::vector<int> counts;
    for (const PathFigure &f : Figures(dc)) {
        if (f.pts.size() < 2) continue;
        all.insert(all.end(), f.pts.begin(), f.pts.end());
        counts.push_back(static_cast<int>(f.pts.size()));
    }
    if (counts.empty() || !PolyPolygonRegion(out, all.data(), counts.data(), static_cast<int>(counts.size()), dc.polyFillMode))
        out.Assign(Region());
}

template <class F> BOOL WithEndedPath(HDC h, F f) {
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (dc->pathState != 2) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    return f(*dc);
}

// Stroke and/or fill, then the path is gone.
BOOL Paint(HDC h, bool fill, bool stroke) {
    std::shared_ptr<Dc> surface = GetSurfaceDc(h);
    return WithEndedPath(h, [&](Dc &dc) {
        if (surface) {
            std::vector<PathFigure> figs = Figures(dc);
            if (fill) {
                FillFigures(dc, figs);
                for (PathFigure &f : figs) f.closed = true; // filling closes every figure
            }
            if (stroke) StrokeFigures(dc, figs);
        }
        Discard(dc);
        return TRUE;
    });
}

} // namespace

std::vector<PathFigure> PathFigures(const Dc &dc) { return Figures(dc); }
void PathFlatten(Dc &dc) { Flatten(dc); }
void PathDiscard(Dc &dc) { Discard(dc); }
void PathWiden(Dc &dc, int width, DWORD cap, DWORD join) { Widen(dc, width, cap, join); }

} // namespace yx::plat

using namespace yx::plat;

// A path being recorded is kept and goes on (as the oracle answers); an
// ended one is dropped.
YXPLAT_API BOOL BeginPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::BeginPath, {});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (dc->pathState == 1) return TRUE;
    Discard(*dc);
    dc->pathState = 1;
    return TRUE;
}

YXPLAT_API BOOL EndPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::EndPath, {});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (dc->pathState != 1) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    dc->pathState = 2;
    return TRUE;
}

YXPLAT_API BOOL AbortPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::AbortPath, {});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Discard(*dc);
    return TRUE;
}

YXPLAT_API BOOL CloseFigure(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::CloseFigure, {});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (dc->pathState != 1) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    if (!dc->pathTypes.empty() && !dc->pathNewFigure) dc->pathTypes.back() |= PT_CLOSEFIGURE;
    dc->pathNewFigure = true;
    return TRUE;
}

YXPLAT_API int GetPath(HDC hDC, POINT *pPoints, BYTE *pTypes, int nSize) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return -1;
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        if (dc->pathState != 2 || nSize < 0) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return -1;
        }
        n = static_cast<int>(dc->pathPts.size());
        if (nSize == 0) return n;
        if (nSize < n || !pPoints || !pTypes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        std::copy(dc->pathPts.begin(), dc->pathPts.end(), pPoints);
        std::copy(dc->pathTypes.begin(), dc->pathTypes.end(), pTypes);
    }
    return DPtoLP(hDC, pPoints, n) ? n : -1; // the path keeps device units
}

YXPLAT_API BOOL StrokePath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::StrokePath, {});
    return Paint(hDC, false, true);
}
YXPLAT_API BOOL FillPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::FillPath, {});
    return Paint(hDC, true, false);
}
YXPLAT_API BOOL StrokeAndFillPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::StrokeAndFillPath, {});
    return Paint(hDC, true, true);
}

YXPLAT_API BOOL FlattenPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::FlattenPath, {});
    return WithEndedPath(hDC, [](Dc &dc) {
        Flatten(dc);
        return TRUE;
    });
}

// A pen one pixel wide widens nothing: the path is then only flattened.
YXPLAT_API BOOL WidenPath(HDC hDC) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::WidenPath, {});
    return WithEndedPath(hDC, [](Dc &dc) {
        std::shared_ptr<Pen> pen = dc.pen;
        int width = 1;
        DWORD cap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
        if (pen) {
            std::lock_guard<std::mutex> lock(pen->mu);
            if (!pen->cosmetic && pen->style != PS_NULL) width = std::max(1, std::abs(dc.ToDeviceDx(pen->width)));
            if (pen->geometric) cap = pen->endcap, join = pen->join;
        }
        width = std::min(width, 1 << 16);
        if (width <= 1) Flatten(dc);
        else Widen(dc, width, cap, join);
        return TRUE;
    });
}

// The region is in device units; the path is gone afterwards.
YXPLAT_API HRGN PathToRegion(HDC hDC) {
    auto rgn = std::make_shared<Region>();
    if (!WithEndedPath(hDC, [&](Dc &dc) {
            PathRegion(dc, *rgn);
            Discard(dc);
            return TRUE;
        }))
        return nullptr;
    return reinterpret_cast<HRGN>(InsertGdiObject(rgn));
}

YXPLAT_API BOOL SelectClipPath(HDC hDC, int nMode) {
    if (nMode < RGN_AND || nMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::SelectClipPath, {nMode});
    HRGN rgn = PathToRegion(hDC);
    if (!rgn) return FALSE;
    const int r = ExtSelectClipRgn(hDC, rgn, nMode);
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    return r != RGN_ERROR;
}
