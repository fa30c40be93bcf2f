// The binary CGM writer: one picture, 16-bit integer VDCs, direct colour.
#include "cgm_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace yx::cgm {
namespace {

constexpr double kDegToRad = 0.01745329;
constexpr size_t kPiecePoints = kMaxParams / 4; // points of one POLYLINE element

// Truncated toward zero, kept inside int's range.
int Trunc(double v) { return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int>(v) : 0; }

class Saver {
public:
    Saver(YFILE f, _VECTORHANDLE *d) : m_w(f), d(d) {}
    int Run();

private:
    // ---- elements
    void Begin(int cls, int id) {
        m_cls = cls;
        m_id = id;
        m_p.clear();
    }
    void U8(int v) { m_p.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) {
        U8(v >> 8);
        U8(v);
    }
    void Rgb(COLORREF c) {
        U8(GetRValue(c));
        U8(GetGValue(c));
        U8(GetBValue(c));
    }
    void Point(const _VECTORPOINT &p) {
        U16(Trunc((p.x - m_origin.x) * m_scale + 0.5));
        U16(Trunc((p.y - m_origin.y) * m_scale + 0.5));
    }
    void Length(double r) { U16(Trunc(r * m_scale + 0.5)); }
    void Word(uint16_t w) {
        uint8_t b[2];
        b[0] = static_cast<uint8_t>(w >> 8);
        b[1] = static_cast<uint8_t>(w);
        Put(b, 2);
    }
    void Put(const void *p, size_t n) {
        if (m_status == YX_OK) {
            const int s = m_w.Write(p, n);
            if (s != YX_OK) m_status = s;
        }
    }
    // The element with its parameters; lists beyond one piece go out in
    // partitions.
    void End() {
        const size_t n = m_p.size();
        const uint16_t head = static_cast<uint16_t>(m_cls << 12 | m_id << 5);
        if (n <= 30) {
            Word(static_cast<uint16_t>(head | n));
        } else {
            Word(static_cast<uint16_t>(head | 31));
            for (size_t at = 0;;) {
                const size_t k = std::min<size_t>(n - at, kMaxParams - 3); // whole points before the last
                const bool more = at + k < n;
                Word(static_cast<uint16_t>((more ? 0x8000 : 0) | k));
                Put(m_p.data() + at, k);
                if (k & 1) U8Raw(0);
                at += k;
                if (!more) break;
            }
            return;
        }
        Put(m_p.data(), n);
        if (n & 1) U8Raw(0);
    }
    void U8Raw(uint8_t b) { Put(&b, 1); }

    // ---- attributes
    void LineAttributes(const _VECTORPEN &pen) {
        int type = 1;
        switch (pen.LogPen.lopnStyle) {
        case VECTOR_PS_DASH: type = 2; break;
        case VECTOR_PS_DOT: type = 3; break;
        case VECTOR_PS_DASHDOT: type = 4; break;
        case VECTOR_PS_DASHDOTDOT: type = 5; break;
        default: break;
        }
        const int width = static_cast<int>(pen.LogPen.lopnWidth.x);
        const COLORREF c = pen.LogPen.lopnColor & 0xFFFFFF;
        const bool force = m_forceLine;
        m_forceLine = false;
        if (force || type != m_lineType) {
            Begin(5, 2);
            U16(m_lineType = type);
            End();
        }
        if (force || width != m_lineWidth) {
            // a scaled width is a real: 32-bit fixed point, whole part first
            Begin(5, 3);
            U16(m_lineWidth = width);
            U16(0);
            End();
        }
        if (force || c != m_lineColour) {
            Begin(5, 4);
            Rgb(m_lineColour = c);
            End();
        }
    }
    void FillAttributes(const _VECTORBRUSH &b) {
        const int style = b.LogBrush.lbStyle == VECTOR_BS_SOLID ? 1 : b.LogBrush.lbStyle == VECTOR_BS_HATCHED ? 3 : 2;
        int hatch = 1;
        switch (b.LogBrush.lbHatch) {
        case 1: hatch = 2; break;
        case 2: hatch = 4; break;
        case 3: hatch = 3; break;
        case 4: hatch = 5; break;
        case 5: hatch = 6; break;
        default: break;
        }
        const COLORREF c = b.LogBrush.lbColor & 0xFFFFFF;
        const bool force = m_forceFill;
        m_forceFill = false;
        if (force || style != m_style) {
            Begin(5, 22);
            U16(m_style = style);
            End();
        }
        if (force || hatch != m_hatch) {
            Begin(5, 24);
            U16(m_hatch = hatch);
            End();
        }
        if (force || c != m_fillColour) {
            Begin(5, 23);
            Rgb(m_fillColour = c);
            End();
        }
    }

    // ---- primitives
    void Polyline(const _VECTORPOINT *p, size_t n) {
        // long lines go out as joined pieces: each starts where the last ended
        size_t at = 0;
        do {
            const size_t k = std::min(n - at, kPiecePoints);
            Begin(4, 1);
            for (size_t i = 0; i < k; ++i) Point(p[at + i]);
            End();
            if (at + k >= n) break;
            at += k - 1;
        } while (m_status == YX_OK);
    }
    void Polygon(const _VECTORPOINT *p, size_t n) {
        Begin(4, 7);
        for (size_t i = 0; i < n; ++i) Point(p[i]);
        End();
    }
    void Vector(const _VECTORPOINT &c, double r, double angle) {
        U16(Trunc(r * std::cos(angle * kDegToRad) * m_scale + 0.5));
        U16(Trunc(r * std::sin(angle * kDegToRad) * m_scale + 0.5));
        (void)c;
    }
    void ArcBody(const _VECTORPOINT &c, double r, double start, double sweep) {
        Point(c);
        // a clockwise arc is the counter-clockwise one from its end to its start
        double end = start + sweep;
        if (sweep < 0) std::swap(start, end);
        Vector(c, r, start);
        Vector(c, r, end);
        Length(r);
    }
    void Path(const _VECTORPOLYPOINT &path) {
        const _VECTORPOINT *cur = nullptr;
        for (int32_t i = 0; i < path.PointCount && m_status == YX_OK; ++i) {
            const int t = path.PointType[i] & ~VECTOR_PT_CLOSEFIGURE;
            if (t == VECTOR_PT_MOVETO) {
                cur = &path.Point[i];
            } else if (t == VECTOR_PT_LINETO && cur) {
                const _VECTORPOINT seg[2] = {*cur, path.Point[i]};
                Polyline(seg, 2);
                cur = &path.Point[i];
            } else if (t == VECTOR_PT_BEZIERTO && cur && i + 2 < path.PointCount) {
                const _VECTORPOINT seg[4] = {*cur, path.Point[i], path.Point[i + 1], path.Point[i + 2]};
                Polyline(seg, 4);
                cur = &path.Point[i + 2];
                i += 2;
            }
        }
    }
    int Object(const _VECTOROBJECT &ref);
    static int LayerProc(_VECTORHANDLE *, _VECTORLAYER *l, void *u);
    static int ObjectProc(_VECTORHANDLE *, _VECTOROBJECT *o, void *u);

    yx::flt::Writer m_w;
    _VECTORHANDLE *d;
    int m_status = YX_OK;
    int m_cls = 0, m_id = 0;
    std::vector<uint8_t> m_p;
    double m_scale = 0;
    _VECTORPOINT m_origin{};
    int m_lineType = -1, m_lineWidth = -1, m_style = -1, m_hatch = -1;
    COLORREF m_lineColour = 0xFFFFFFFF, m_fillColour = 0xFFFFFFFF;
    bool m_forceLine = true, m_forceFill = true;
    std::vector<_VECTOROBJECT> m_objects;
};

int Saver::Object(const _VECTOROBJECT &ref) {
    union {
        _VECTORVERTEX vertex;
        _VECTORLINE line;
        _VECTORRECTANGLE rect;
        _VECTORCURVEOPENED curve;
        _VECTORCURVECLOSED polygon;
        _VECTORPOLYDRAW polydraw;
        _VECTORELLIPSE ellipse;
        _VECTORCIRCLE circle;
        _VECTORARC arc;
        _VECTORPIE pie;
        uint8_t raw[512];
    } u;
    std::memset(&u, 0, sizeof u);
    const int type = ref.nType;
    switch (type) {
    case VECTOR_VERTEX: case VECTOR_LINE: case VECTOR_RECTANGLE: case VECTOR_POLYLINE: case VECTOR_POLYBEZIER:
    case VECTOR_POLYGON: case VECTOR_ELLIPSE: case VECTOR_CIRCLE: case VECTOR_ARC: case VECTOR_PIE:
    case VECTOR_CHORD: case VECTOR_POLYDRAW: break;
    default: return YX_OK;
    }
    const int s = Y_VecGetObject(d, &ref, type, &u);
    if (s != YX_OK) return s;
    switch (type) {
    case VECTOR_VERTEX:
        LineAttributes(u.vertex.Pen);
        Polyline(&u.vertex.Point, 1);
        break;
    case VECTOR_LINE:
        LineAttributes(u.line.Pen);
        Polyline(u.line.Point, 2);
        break;
    case VECTOR_RECTANGLE:
        LineAttributes(u.rect.Pen);
        FillAttributes(u.rect.Brush);
        Begin(4, 11);
        Point(u.rect.Point[0]);
        Point(u.rect.Point[1]);
        End();
        break;
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER:
        LineAttributes(u.curve.Pen);
        if (u.curve.PointCount > 0) Polyline(u.curve.Point, static_cast<size_t>(u.curve.PointCount));
        break;
    case VECTOR_POLYGON:
        LineAttributes(u.polygon.Pen);
        FillAttributes(u.polygon.Brush);
        if (u.polygon.PointCount > 0) Polygon(u.polygon.Point, static_cast<size_t>(u.polygon.PointCount));
        break;
    case VECTOR_ELLIPSE: {
        LineAttributes(u.ellipse.Pen);
        FillAttributes(u.ellipse.Brush);
        const _VECTORPOINT c = u.ellipse.Point;
        Begin(4, 17);
        Point(c);
        Point(_VECTORPOINT{c.x + u.ellipse.RadiusX, c.y, 0, 0});
        Point(_VECTORPOINT{c.x, c.y + u.ellipse.RadiusY, 0, 0});
        End();
        break;
    }
    case VECTOR_CIRCLE:
        LineAttributes(u.circle.Pen);
        FillAttributes(u.circle.Brush);
        Begin(4, 12);
        Point(u.circle.Point);
        Length(u.circle.Radius);
        End();
        break;
    case VECTOR_ARC:
        LineAttributes(u.arc.Pen);
        Begin(4, 15);
        ArcBody(u.arc.Point, u.arc.Radius, u.arc.StartAngle, u.arc.SweepAngle);
        End();
        break;
    case VECTOR_PIE: case VECTOR_CHORD:
        LineAttributes(u.pie.Pen);
        FillAttributes(u.pie.Brush);
        Begin(4, 16);
        ArcBody(u.pie.Point, u.pie.Radius, u.pie.StartAngle, u.pie.SweepAngle);
        U16(type == VECTOR_PIE ? 0 : 1);
        End();
        break;
    case VECTOR_POLYDRAW: {
        LineAttributes(u.polydraw.Pen);
        const _VECTORPOLYPOINT path{u.polydraw.PointCount, u.polydraw.Point, u.polydraw.PointType};
        Path(path);
        break;
    }
    default: break;
    }
    Y_VecFreeObject(type, &u);
    return m_status;
}

int Saver::ObjectProc(_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
    static_cast<Saver *>(u)->m_objects.push_back(*o);
    return 1;
}

int Saver::LayerProc(_VECTORHANDLE *h, _VECTORLAYER *l, void *u) {
    auto *sv = static_cast<Saver *>(u);
    sv->m_objects.clear();
    int s = Y_VecEnumObjectsInLayer(h, l, ObjectProc, sv, 0);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    for (const _VECTOROBJECT &o : sv->m_objects)
        if ((s = sv->Object(o)) != YX_OK) return s;
    return 1;
}

int Saver::Run() {
    if (m_w.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    _VECTORPOINT lo{}, hi{};
    yx::vflt::ObjectExtent(d, &lo, &hi);
    const double dx = hi.x - lo.x, dy = hi.y - lo.y;
    // a drawing of one line (a side of 0) scales by its other side
    m_scale = std::max(dx, dy) > 0 ? 32000.0 / std::max(dx, dy) : 0;
    m_origin = lo;
    Begin(0, 1);
    End();
    Begin(1, 1);
    U16(1);
    End();
    Begin(1, 19);
    U8(1);
    End();
    Begin(0, 3);
    U8(7);
    for (const char *c = "PICTURE"; *c; ++c) U8(*c);
    End();
    Begin(2, 7);
    Rgb(Y_VecGetBackgroundColor(d));
    End();
    Begin(2, 2);
    U16(1);
    End();
    Begin(2, 6);
    U16(0);
    U16(0);
    U16(Trunc(dx * m_scale + 0.5));
    U16(Trunc(dy * m_scale + 0.5));
    End();
    Begin(0, 4);
    End();
    int s = Y_VecEnumLayers(d, LayerProc, this);
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    if (s == YX_OK) {
        Begin(0, 5);
        End();
        Begin(0, 2);
        End();
    }
    const int f = m_w.Flush();
    if (s != YX_OK) return s;
    if (m_status != YX_OK) return m_status;
    return f;
}

} // namespace

int WriteCgm(const char *pszFile, _VECTORHANDLE *d) {
    const YFILE f = Y_RedirectedOpen(pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
    if (f < 0) return yx::vflt::kErrCreate;
    int s;
    {
        auto *sv = new (std::nothrow) Saver(f, d);
        s = sv ? sv->Run() : YX_ERR_NO_MEMORY;
        delete sv;
    }
    Y_RedirectedClose(f);
    return s;
}

} // namespace yx::cgm
