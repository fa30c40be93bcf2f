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

// Turns a vector drawing into a binary CGM picture. WriteCgm opens the target and hands it to a
// Saver, whose Run writes the header elements, walks the drawing's objects through Object and ends
// the picture. An element's parameters gather in one buffer between Begin and End, because their
// length goes out ahead of them. Run settles the origin and scale before the first coordinate is
// written; the longer side of the extent then spans 32000 units. Attributes are written on first
// use and when they change. The first write error sticks in m_status and silences later writes.
constexpr double kDegToRad = 0.01745329;
// A point is two 16-bit numbers, so it takes four bytes of the parameter list.
constexpr size_t kPiecePoints = kMaxParams / 4; // points of one POLYLINE element

// Truncated toward zero, kept inside int's range.
int Trunc(double v) { return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int>(v) : 0; }

// One Saver writes one picture: the scale, the last written attributes and the error status all
// live as long as the object. It borrows the drawing and does not free it.
class Saver {
public:
    Saver(YFILE f, _VECTORHANDLE *d) : m_w(f), d(d) {}
    int Run();

private:
    // ---- elements
    void Begin(int cls, int id) {
        // Only one element can be open at a time, since m_p is shared. An attribute element must
        // therefore be ended before the primitive that uses it begins; starting it in between
        // would throw away the points gathered so far.
        m_cls = cls;
        m_id = id;
        m_p.clear();
    }
    void U8(int v) { m_p.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) {
        // High byte first, as CGM wants. Only the low 16 bits of v survive, so a caller keeps its
        // values within that range; the 32000 unit scale does so for points inside the extent.
        U8(v >> 8);
        U8(v);
    }
    void Rgb(COLORREF c) {
        U8(GetRValue(c));
        U8(GetGValue(c));
        U8(GetBValue(c));
    }
    void Point(const _VECTORPOINT &p) {
        // Adding a half before truncating rounds values from zero up to the nearest unit: 12.6
        // becomes 13.1 and then 13. Points at or above the extent's low corner give such values.
        U16(Trunc((p.x - m_origin.x) * m_scale + 0.5));
        U16(Trunc((p.y - m_origin.y) * m_scale + 0.5));
    }
    // Unlike Point, a length is scaled but not shifted by the origin.
    void Length(double r) { U16(Trunc(r * m_scale + 0.5)); }
    void Word(uint16_t w) {
        uint8_t b[2];
        b[0] = static_cast<uint8_t>(w >> 8);
        b[1] = static_cast<uint8_t>(w);
        Put(b, 2);
    }
    void Put(const void *p, size_t n) {
        // Once a write has failed nothing more is sent, so the status keeps the first error and
        // callers need not test each element.
        if (m_status == YX_OK) {
            const int s = m_w.Write(p, n);
            if (s != YX_OK) m_status = s;
        }
    }
    // The element with its parameters; lists beyond one piece go out in
    // partitions.
    void End() {
        const size_t n = m_p.size();
        // Class in the top four bits, element id in the next seven, length in the low five. A
        // rectangle, class 4 and id 11 with two points, has 8 bytes of parameters: 0x4000, 0x0160
        // and 8 make 0x4168.
        const uint16_t head = static_cast<uint16_t>(m_cls << 12 | m_id << 5);
        if (n <= 30) {
            Word(static_cast<uint16_t>(head | n));
        } else {
            // A length field of 31 announces the long form, where the real length follows in a
            // word of its own. That is why 30 is the largest count the short form can hold.
            Word(static_cast<uint16_t>(head | 31));
            for (size_t at = 0;;) {
                const size_t k = std::min<size_t>(n - at, kMaxParams - 3); // whole points before the last
                const bool more = at + k < n;
                // The top bit of a partition's length word says that another partition follows;
                // the last one has it clear.
                Word(static_cast<uint16_t>((more ? 0x8000 : 0) | k));
                Put(m_p.data() + at, k);
                // Data is padded to a 16-bit boundary. The pad byte is not counted in the length
                // word, so a reader has to skip it on its own.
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
        // The force flag is true only until the first call, which writes all three attributes so
        // that a reader's defaults never matter. After that each one is compared with the value
        // last written.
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
    // A closed shape's fill, and its outline as the edge: the pen's colour,
    // seen unless the pen is null. An unfilled shape is hollow (style 0),
    // its boundary in the pen's colour.
    void FillAttributes(const _VECTORBRUSH &b, const _VECTORPEN &pen) {
        // A brush that is neither solid nor hatched counts as hollow, whatever its colour. Its
        // fill colour element then carries the pen's colour, chosen further down.
        const bool hollow = b.LogBrush.lbStyle != VECTOR_BS_SOLID && b.LogBrush.lbStyle != VECTOR_BS_HATCHED;
        const int style = hollow ? 0 : b.LogBrush.lbStyle == VECTOR_BS_SOLID ? 1 : 3;
        const int edge = pen.LogPen.lopnStyle == VECTOR_PS_NULL ? 0 : 1;
        const COLORREF ec = pen.LogPen.lopnColor & 0xFFFFFF;
        // m_forceFill is read here but cleared only after the edge elements, so the first call
        // forces these as well as the fill attributes.
        if (m_forceFill || edge != m_edge) {
            Begin(5, 30);
            U16(m_edge = edge);
            End();
        }
        // The colour of an invisible edge is left out, and m_edgeColour then keeps its old value.
        // If the first shape has a null pen, it stays at 0xFFFFFFFF, which no masked colour can
        // equal, so the next visible edge still writes its colour.
        if (edge && (m_forceFill || ec != m_edgeColour)) {
            Begin(5, 29);
            Rgb(m_edgeColour = ec);
            End();
        }
        // The drawing's hatch numbers start at 0 and CGM's at 1, but the order differs too: 2
        // becomes 4 while 3 stays 3. Adding one would mix up the two diagonals.
        int hatch = 1;
        switch (b.LogBrush.lbHatch) {
        case 1: hatch = 2; break;
        case 2: hatch = 4; break;
        case 3: hatch = 3; break;
        case 4: hatch = 5; break;
        case 5: hatch = 6; break;
        default: break;
        }
        const COLORREF c = (hollow ? pen.LogPen.lopnColor : b.LogBrush.lbColor) & 0xFFFFFF;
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
        // With pieces of 100 points, a line of 250 goes out as points 0 to 99, 99 to 198 and 198
        // to 249. The shared point keeps the line unbroken. Callers pass at least one point.
        do {
            const size_t k = std::min(n - at, kPiecePoints);
            Begin(4, 1);
            for (size_t i = 0; i < k; ++i) Point(p[at + i]);
            End();
            if (at + k >= n) break;
            at += k - 1;
        } while (m_status == YX_OK);
    }
    // A polygon cannot be cut into pieces as a polyline can, since each piece would be closed and
    // filled by itself. It stays one element, and End partitions its parameters if they are long.
    void Polygon(const _VECTORPOINT *p, size_t n) {
        Begin(4, 7);
        for (size_t i = 0; i < n; ++i) Point(p[i]);
        End();
    }
    void Vector(const _VECTORPOINT &c, double r, double angle) {
        // The result is an offset from the centre, so neither the centre nor the origin enters
        // into it; only the scale applies. Angles come in degrees.
        U16(Trunc(r * std::cos(angle * kDegToRad) * m_scale + 0.5));
        U16(Trunc(r * std::sin(angle * kDegToRad) * m_scale + 0.5));
        (void)c;
    }
    void ArcBody(const _VECTORPOINT &c, double r, double start, double sweep) {
        Point(c);
        // a clockwise arc is the counter-clockwise one from its end to its start
        double end = start + sweep;
        // A start of 90 with a sweep of -60 gives an end of 30; after the swap the arc runs from
        // 30 to 90, the same points in the direction the element expects.
        if (sweep < 0) std::swap(start, end);
        Vector(c, r, start);
        Vector(c, r, end);
        Length(r);
    }
    void Path(const _VECTORPOLYPOINT &path) {
        // cur points into the path's own array and stays null until the first MOVETO, so segments
        // that come before one are skipped.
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
    void Text(const _VECTORTEXT &t);
    int Object(const _VECTOROBJECT *head);

    // Run must call Start on the writer before the first element goes out.
    yx::flt::Writer m_w;
    _VECTORHANDLE *d;
    int m_status = YX_OK;
    int m_cls = 0, m_id = 0;
    std::vector<uint8_t> m_p;
    double m_scale = 0;
    _VECTORPOINT m_origin{};
    // Minus one marks a value not written yet. Text has no force flag and relies on these starting
    // values, and on the colours' 0xFFFFFFFF, to get its first attributes written.
    int m_lineType = -1, m_lineWidth = -1, m_style = -1, m_hatch = -1, m_edge = -1, m_charHeight = -1;
    COLORREF m_lineColour = 0xFFFFFFFF, m_fillColour = 0xFFFFFFFF, m_edgeColour = 0xFFFFFFFF,
             m_textColour = 0xFFFFFFFF;
    int m_alignH = -1, m_alignV = -1;
    bool m_forceLine = true, m_forceFill = true;
};

// TEXT with its height, colour and alignment: the point is where the
// kernel anchors the text (its top left unless the flags say otherwise).
void Saver::Text(const _VECTORTEXT &t) {
    if (!t.Text || !*t.Text) return;
    const bool filled = t.Brush.LogBrush.lbStyle == VECTOR_BS_SOLID;
    // A solid brush gives the text its colour; with any other brush the pen's colour is used.
    const COLORREF c = (filled ? t.Brush.LogBrush.lbColor : t.Pen.LogPen.lopnColor) & 0xFFFFFF;
    const int height = Trunc(t.CharHeight * m_scale + 0.5);
    if (height != m_charHeight) {
        Begin(5, 15);
        U16(m_charHeight = height);
        End();
    }
    if (c != m_textColour) {
        Begin(5, 14);
        Rgb(m_textColour = c);
        End();
    }
    const int h = (t.Flags & VECTOR_TEXT_HCENTER) ? 2 : (t.Flags & VECTOR_TEXT_RIGHT) ? 3 : 1;
    const int v = (t.Flags & VECTOR_TEXT_VCENTER) ? 3 : (t.Flags & VECTOR_TEXT_BOTTOM) ? 5 : 1;
    if (h != m_alignH || v != m_alignV) {
        Begin(5, 18);
        U16(m_alignH = h);
        U16(m_alignV = v);
        for (int i = 0; i < 4; ++i) U16(0); // continuous alignment: two reals of 0
        End();
    }
    // one TEXT a line, each a character height below the last
    const char *p = t.Text;
    // line counts empty lines too, so a blank line still moves the next text down although it
    // writes no element.
    for (int line = 0; *p; ++line) {
        const char *e = p;
        while (*e && *e != '\n' && *e != '\r') ++e;
        // The length goes into a single byte, and 255 there would announce CGM's long string form.
        // A line beyond 254 bytes is cut.
        const size_t n = std::min<size_t>(static_cast<size_t>(e - p), 254);
        if (n > 0) {
            Begin(4, 4);
            Point(_VECTORPOINT{t.Point.x, t.Point.y - line * t.CharHeight, 0, 0});
            U16(1); // final
            U8(static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) U8(static_cast<uint8_t>(p[i]));
            End();
        }
        p = e;
        // CR LF is one line break: the CR is stepped over here and the LF below. A lone CR or LF
        // is taken by the second step only.
        if (*p == '\r' && p[1] == '\n') ++p;
        if (*p) ++p;
    }
}

int Saver::Object(const _VECTOROBJECT *head) {
    switch (head->nType) {
    case VECTOR_VERTEX: {
        auto *o = reinterpret_cast<const _VECTORVERTEX *>(head);
        LineAttributes(o->Pen);
        Polyline(&o->Point, 1);
        break;
    }
    case VECTOR_LINE: {
        auto *o = reinterpret_cast<const _VECTORLINE *>(head);
        LineAttributes(o->Pen);
        Polyline(o->Point, 2);
        break;
    }
    case VECTOR_RECTANGLE: {
        auto *o = reinterpret_cast<const _VECTORRECTANGLE *>(head);
        LineAttributes(o->Pen);
        FillAttributes(o->Brush, o->Pen);
        Begin(4, 11);
        Point(o->Point[0]);
        Point(o->Point[1]);
        End();
        break;
    }
    case VECTOR_POLYLINE: case VECTOR_POLYBEZIER: {
        auto *o = reinterpret_cast<const _VECTORCURVEOPENED *>(head);
        LineAttributes(o->Pen);
        if (o->PointCount > 0) Polyline(o->Point, static_cast<size_t>(o->PointCount));
        break;
    }
    case VECTOR_POLYGON: {
        auto *o = reinterpret_cast<const _VECTORCURVECLOSED *>(head);
        LineAttributes(o->Pen);
        FillAttributes(o->Brush, o->Pen);
        if (o->PointCount > 0) Polygon(o->Point, static_cast<size_t>(o->PointCount));
        break;
    }
    case VECTOR_ELLIPSE: {
        auto *o = reinterpret_cast<const _VECTORELLIPSE *>(head);
        LineAttributes(o->Pen);
        FillAttributes(o->Brush, o->Pen);
        const _VECTORPOINT c = o->Point;
        Begin(4, 17);
        Point(c);
        // CGM describes an ellipse by its centre and the ends of two conjugate diameters; here
        // these lie on the axes, one radius to the side and one up.
        Point(_VECTORPOINT{c.x + o->RadiusX, c.y, 0, 0});
        Point(_VECTORPOINT{c.x, c.y + o->RadiusY, 0, 0});
        End();
        break;
    }
    case VECTOR_CIRCLE: {
        auto *o = reinterpret_cast<const _VECTORCIRCLE *>(head);
        LineAttributes(o->Pen);
        FillAttributes(o->Brush, o->Pen);
        Begin(4, 12);
        Point(o->Point);
        Length(o->Radius);
        End();
        break;
    }
    case VECTOR_ARC: {
        auto *o = reinterpret_cast<const _VECTORARC *>(head);
        LineAttributes(o->Pen);
        Begin(4, 15);
        ArcBody(o->Point, o->Radius, o->StartAngle, o->SweepAngle);
        End();
        break;
    }
    case VECTOR_PIE: case VECTOR_CHORD: {
        auto *o = reinterpret_cast<const _VECTORPIE *>(head);
        LineAttributes(o->Pen);
        FillAttributes(o->Brush, o->Pen);
        Begin(4, 16);
        ArcBody(o->Point, o->Radius, o->StartAngle, o->SweepAngle);
        // Both shapes are read through the pie's record, so pie and chord must keep the same
        // layout. The closing word alone tells them apart: 0 joins the ends through the centre, 1
        // joins them directly.
        U16(head->nType == VECTOR_PIE ? 0 : 1);
        End();
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *o = reinterpret_cast<const _VECTORPOLYDRAW *>(head);
        LineAttributes(o->Pen);
        const _VECTORPOLYPOINT path{o->PointCount, o->Point, o->PointType};
        Path(path);
        break;
    }
    case VECTOR_ELLIPTICALARC: {
        auto *o = reinterpret_cast<const _VECTORELLIPTICALARC *>(head);
        LineAttributes(o->Pen);
        _VECTORPOLYPOINT path{};
        if (Y_VecCreatePolyPoint(o, &path) == YX_OK) {
            Path(path);
            // The path's arrays belong to this case once the call has succeeded, and are released
            // after the last segment is written.
            Y_VecFreePolyPoint(&path);
        }
        break;
    }
    case VECTOR_TEXT: Text(*reinterpret_cast<const _VECTORTEXT *>(head)); break;
    default: break; // rasters and stock shapes have no CGM form here
    }
    // 1 lets the enumeration go on; after a failed write the error code is returned in its place.
    return m_status == YX_OK ? 1 : m_status;
}

int Saver::Run() {
    if (m_w.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    _VECTORPOINT lo{}, hi{};
    // The scale comes from the extent: a drawing of 200 by 100 gets 160, so it fills 32000 by
    // 16000 units, inside the signed 16-bit range. If both sides are 0 the scale is 0 and every
    // point lands on 0.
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
    // Mode 1 selects direct colour, which the three-byte colours of Rgb depend on.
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
    // what shows: visible layers, clones as their groups' objects
    int s = Y_VecEnumObjectsRaw(
        d, [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) { return static_cast<Saver *>(u)->Object(o); }, this);
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    if (s == YX_OK) {
        Begin(0, 5);
        End();
        Begin(0, 2);
        End();
    }
    // The buffer is flushed even after a failure. An error from the walk is reported first, then a
    // write error, then the flush's own.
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
        // The Saver goes before the handle is closed, because its writer still holds that handle.
        delete sv;
    }
    Y_RedirectedClose(f);
    return s;
}

} // namespace yx::cgm
