// The HP-GL writer: one command sequence per object, in plotter units with
// the drawing's shorter side spanning 8636 units.
#include "plt_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yx::plt {
namespace {

// Turns a drawing into HP-GL text by visiting its objects once and writing commands for each.
// WritePlt measures the drawing first, because the scale and origin must be set before any
// coordinate is converted. It then writes the opening commands and passes one Saver through the
// enumeration as the user pointer. Saver::Object picks the commands by object type, and curves
// without a direct command go through Path and Bezier as pen strokes. The Saver also remembers the
// last pen, line type and fill across objects, so these are written only when they change.
constexpr double kDegToRad = 0.01745329;
constexpr double kMaxUnits = 1e9; // the largest coordinate written

// Truncated toward zero, kept inside int's range.
int Trunc(double v) { return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int>(v) : 0; }

// State for one output file. A fresh Saver is needed for each file, since the remembered
// attributes describe what that file already contains.
struct Saver {
    _VECTORHANDLE *d;
    yx::vflt::TextOut out;
    double scale = 0;
    _VECTORPOINT origin{};
    // No real pen, line type or fill number is -1, so the first object that uses an attribute
    // always writes it, even when it is 0.
    int lastPen = -1, lastLine = -1, lastFill = -1;
    uint32_t flags = 0;
    bool drew = false;

    // Adding 0.5 before truncation rounds coordinates at or above the origin to the nearest unit:
    // 2.7 becomes 3.2 and then 3. X and Y share one scale, which keeps the proportions. NaN and
    // results outside int's range come out as 0.
    int X(double x) const { return Trunc((x - origin.x) * scale + 0.5); }
    int Y(double y) const { return Trunc((y - origin.y) * scale + 0.5); }
    int R(double r) const { return Trunc(r * scale + 0.5); }

    // Must run before the object's geometry, because the commands affect what is drawn after them.
    // A null brush means the object has no fill, and leaves the remembered fill type untouched.
    void Attributes(const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
        // One pen draws both outline and fill, so a brush that is not hollow decides the colour
        // and the pen's own colour is then ignored.
        const COLORREF c = brush && brush->LogBrush.lbStyle != VECTOR_BS_HOLLOW ? brush->LogBrush.lbColor
                                                                                 : pen.LogPen.lopnColor;
        // Pen 1 is the fallback for a colour that matches none of the entries 1 to 7; the match is
        // exact, not nearest.
        int n = 1;
        for (int i = 1; i < 8; ++i)
            if (kDefaultPenColors[i] == c) {
                n = i;
                break;
            }
        if (n != lastPen) out.Add("SP%d;\n", lastPen = n);
        int lt = 0;
        switch (pen.LogPen.lopnStyle) {
        case VECTOR_PS_DASH: lt = 2; break;
        case VECTOR_PS_DOT: lt = 1; break;
        case VECTOR_PS_DASHDOT: lt = 4; break;
        case VECTOR_PS_DASHDOTDOT: lt = 6; break;
        default: break;
        }
        if (lt != lastLine) {
            // A solid line is LT without a number, so 0 is only the internal mark for it and is
            // never written.
            if (lt) out.Add("LT%d;\n", lt);
            else out.Add("LT;\n");
            lastLine = lt;
        }
        if (!brush) return;
        int ft = 0;
        if (brush->LogBrush.lbStyle == VECTOR_BS_SOLID) ft = 2;
        else if (brush->LogBrush.lbStyle == VECTOR_BS_HATCHED) ft = brush->LogBrush.lbHatch == 3 ? 3 : 4;
        if (ft != lastFill) out.Add("FT%d;\n", lastFill = ft);
    }
    void Segment(const _VECTORPOINT &a, const _VECTORPOINT &b) {
        out.Add("PU%d,%d;\nPD%d,%d;\n", X(a.x), Y(a.y), X(b.x), Y(b.y));
    }
    void Bezier(const _VECTORPOINT *p) {
        // With the flag set the curve is kept as one BZ command, whose control points are absolute
        // here and which starts at the current pen position. Otherwise it is flattened to straight
        // strokes.
        if (flags & kSaveBezier) {
            out.Add("PU%d,%d;\nPD;\n", X(p[0].x), Y(p[0].y));
            out.Add("BZ%d,%d,%d,%d,%d,%d;\n", X(p[1].x), Y(p[1].y), X(p[2].x), Y(p[2].y), X(p[3].x), Y(p[3].y));
            return;
        }
        _VECTORPOINT prev = p[0];
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0, u = 1 - t;
            // Cubic Bernstein weights, which add up to 1. At i = 5, t is 0.5 and they are 0.125,
            // 0.375, 0.375 and 0.125; at i = 10 only p[3] counts, so the curve ends exactly on its
            // last point.
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
            const _VECTORPOINT q{a * p[0].x + b * p[1].x + c * p[2].x + e * p[3].x,
                                 a * p[0].y + b * p[1].y + c * p[2].y + e * p[3].y, 0, 0};
            Segment(prev, q);
            prev = q;
        }
    }
    // Walks the points with cur as the pen position. Line and curve entries before the first move
    // are skipped, as they have no start. cur points into the path's own array, so the path must
    // outlive the walk.
    void Path(const _VECTORPOLYPOINT &path) {
        const _VECTORPOINT *cur = nullptr;
        for (int32_t i = 0; i < path.PointCount; ++i) {
            // The close flag is combined with the point type, so it is masked off before the
            // comparisons.
            const int t = path.PointType[i] & ~VECTOR_PT_CLOSEFIGURE;
            if (t == VECTOR_PT_MOVETO) {
                cur = &path.Point[i];
            } else if (t == VECTOR_PT_LINETO && cur) {
                Segment(*cur, path.Point[i]);
                cur = &path.Point[i];
            } else if (t == VECTOR_PT_BEZIERTO && cur && i + 2 < path.PointCount) {
                const _VECTORPOINT seg[4] = {*cur, path.Point[i], path.Point[i + 1], path.Point[i + 2]};
                Bezier(seg);
                cur = &path.Point[i + 2];
                // A curve uses three entries: one at i = 1 takes points 1 to 3, i becomes 3 here,
                // and the loop moves on to 4.
                i += 2;
            }
        }
    }
    // Angles are in degrees. AA takes the centre and sweep and starts from the pen position, so
    // the start point is computed and moved to first.
    void Arc(const _VECTORPOINT &c, double r, double start, double sweep) {
        const _VECTORPOINT s{c.x + r * std::cos(start * kDegToRad), c.y + r * std::sin(start * kDegToRad), 0, 0};
        // a negative sweep runs clockwise: it is written as it is
        int v = Trunc(sweep);
        // A sweep below one degree would truncate to 0 and lose the arc, so 0.4 is written as 1
        // and -0.4 as -1.
        if (v == 0 && sweep != 0) v = sweep > 0 ? 1 : -1;
        // AA draws only with the pen down
        out.Add("PU%d,%d;\nPD;\nAA%d,%d,%d;\n", X(s.x), Y(s.y), X(c.x), Y(c.y), v);
    }
    int Object(_VECTOROBJECT *head);
};

// Each case casts head to the struct that nType promises, so the tag must be right.
int Saver::Object(_VECTOROBJECT *head) {
    drew = true;
    switch (head->nType) {
    case VECTOR_VERTEX: {
        auto *o = reinterpret_cast<_VECTORVERTEX *>(head);
        Attributes(o->Pen, nullptr);
        // A stroke of no length: the pen goes down on the point and leaves a dot.
        Segment(o->Point, o->Point);
        break;
    }
    case VECTOR_LINE: {
        auto *o = reinterpret_cast<_VECTORLINE *>(head);
        Attributes(o->Pen, nullptr);
        Segment(o->Point[0], o->Point[1]);
        break;
    }
    case VECTOR_RECTANGLE: {
        auto *o = reinterpret_cast<_VECTORRECTANGLE *>(head);
        Attributes(o->Pen, &o->Brush);
        out.Add("PU%d,%d;\nRA%d,%d;\n", X(o->Point[0].x), Y(o->Point[0].y), X(o->Point[1].x), Y(o->Point[1].y));
        break;
    }
    case VECTOR_POLYLINE: case VECTOR_POLYGON: {
        const _VECTORPOINT *pts;
        int32_t n;
        if (head->nType == VECTOR_POLYGON) {
            auto *o = reinterpret_cast<_VECTORCURVECLOSED *>(head);
            Attributes(o->Pen, nullptr);
            pts = o->Point;
            n = o->PointCount;
        } else {
            auto *o = reinterpret_cast<_VECTORCURVEOPENED *>(head);
            Attributes(o->Pen, nullptr);
            pts = o->Point;
            n = o->PointCount;
        }
        // Guards the read of pts[0] below.
        if (n < 1) break;
        // With two points a closing side would only retrace the single line.
        const bool closed = head->nType == VECTOR_POLYGON && n > 2;
        // one PD of every following point, so that it reads back as one line
        out.Add("PU%d,%d;\nPD", X(pts[0].x), Y(pts[0].y));
        for (int32_t i = 1; i < n; ++i) out.Add(i > 1 ? ",%d,%d" : "%d,%d", X(pts[i].x), Y(pts[i].y));
        if (closed) out.Add(",%d,%d", X(pts[0].x), Y(pts[0].y)); // the closing side
        out.Add(";\n");
        break;
    }
    case VECTOR_POLYBEZIER: {
        auto *o = reinterpret_cast<_VECTORCURVEOPENED *>(head);
        Attributes(o->Pen, nullptr);
        // Neighbouring curves share an end point: 7 points give curves starting at 0 and 3.
        // Leftover points that do not complete a curve are ignored.
        for (int32_t i = 0; i + 3 < o->PointCount; i += 3) Bezier(o->Point + i);
        break;
    }
    case VECTOR_ELLIPSE: {
        auto *o = reinterpret_cast<_VECTORELLIPSE *>(head);
        Attributes(o->Pen, nullptr);
        _VECTORPOLYPOINT path{};
        const int s = Y_VecCreatePolyPoint(o, &path);
        if (s != YX_OK) return s;
        Path(path);
        // The ellipse's path is created for this call and has to be freed here, unlike the one
        // obtained for arcs and text below.
        Y_VecFreePolyPoint(&path);
        break;
    }
    case VECTOR_ELLIPTICALARC: case VECTOR_TEXT: {
        const _VECTORPEN &pen = head->nType == VECTOR_TEXT ? reinterpret_cast<_VECTORTEXT *>(head)->Pen
                                                           : reinterpret_cast<_VECTORELLIPTICALARC *>(head)->Pen;
        const _VECTORPOLYPOINT *path = Y_VecObjectGetPolyPoint(d, head);
        if (!path) break;
        Attributes(pen, nullptr);
        Path(*path);
        break;
    }
    case VECTOR_CIRCLE: {
        auto *o = reinterpret_cast<_VECTORCIRCLE *>(head);
        Attributes(o->Pen, &o->Brush);
        out.Add("PU%d,%d;\nCI%d;\n", X(o->Point.x), Y(o->Point.y), R(o->Radius));
        break;
    }
    case VECTOR_ARC: {
        auto *o = reinterpret_cast<_VECTORARC *>(head);
        Attributes(o->Pen, nullptr);
        Arc(o->Point, o->Radius, o->StartAngle, o->SweepAngle);
        break;
    }
    case VECTOR_PIE: {
        auto *o = reinterpret_cast<_VECTORPIE *>(head);
        Attributes(o->Pen, &o->Brush);
        out.Add("PU%d,%d;\nWG%d,%d,%d;\n", X(o->Point.x), Y(o->Point.y), R(o->Radius), Trunc(o->StartAngle),
                Trunc(o->SweepAngle));
        break;
    }
    case VECTOR_CHORD: {
        // A chord is read through the pie struct, so the two must keep the same layout.
        auto *o = reinterpret_cast<_VECTORPIE *>(head);
        Attributes(o->Pen, &o->Brush);
        Arc(o->Point, o->Radius, o->StartAngle, o->SweepAngle);
        const double a = o->StartAngle * kDegToRad, b = (o->StartAngle + o->SweepAngle) * kDegToRad;
        const _VECTORPOINT s{o->Point.x + o->Radius * std::cos(a), o->Point.y + o->Radius * std::sin(a), 0, 0};
        const _VECTORPOINT e{o->Point.x + o->Radius * std::cos(b), o->Point.y + o->Radius * std::sin(b), 0, 0};
        Segment(s, e);
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *o = reinterpret_cast<_VECTORPOLYDRAW *>(head);
        Attributes(o->Pen, nullptr);
        // Only wraps the object's own arrays, so it must not be freed.
        const _VECTORPOLYPOINT path{o->PointCount, o->Point, o->PointType};
        Path(path);
        break;
    }
    default: break;
    }
    // The results of the single Add calls are not checked above; a write failure reaches the
    // enumeration through this status.
    return out.status();
}

} // namespace

int WritePlt(const char *pszFile, _VECTORHANDLE *d, uint32_t uFlags) {
    Saver sv{d, {}};
    sv.flags = uFlags;
    _VECTORPOINT lo{}, hi{};
    yx::vflt::ObjectExtent(d, &lo, &hi);
    const double dx = hi.x - lo.x, dy = hi.y - lo.y;
    // the shorter side spans 8636 units; a drawing of one line (a side of
    // 0) takes its other side, and a very long one is kept inside the
    // plotter's number range
    const double shorter = dx > 0 && dy > 0 ? std::min(dx, dy) : std::max(dx, dy);
    // Without a usable size the scale is 0, which avoids a division by zero and puts every
    // coordinate at 0.
    sv.scale = shorter > 0 && std::isfinite(shorter) ? 8636.0 / shorter : 0;
    // For 1000000 by 1 the scale of 8636 would give 8.636e9 units, so it drops to 1000 and the
    // long side is exactly 1e9.
    if (sv.scale > 0 && std::max(dx, dy) * sv.scale > kMaxUnits) sv.scale = kMaxUnits / std::max(dx, dy);
    sv.origin = lo;
    int s = sv.out.Open(pszFile);
    if (s != YX_OK) return s;
    s = sv.out.Add("IN;\nPU;\nPA;\n");
    if (s == YX_OK) {
        s = Y_VecEnumObjectsRaw(
            d, [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) { return static_cast<Saver *>(u)->Object(o); }, &sv);
    }
    // a pen position starts a drawing: one without objects reads back as an empty page
    if (s == YX_OK && sv.out.status() == YX_OK && !sv.drew) s = sv.out.Add("PU0,0;\n");
    // Close runs after a failed write too, and its own result is returned only when nothing failed
    // earlier.
    const int c = sv.out.Close();
    return s != YX_OK ? s : c;
}

} // namespace yx::plt
