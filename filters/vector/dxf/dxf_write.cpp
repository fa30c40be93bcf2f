// Writing drawings as R12 text DXF files ("AC1009") from a copy of the
// drawing: clones DXF cannot express become plain objects first.
#include "dxf_internal.h"

#include <yx/yxplatform.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace yx::dxf {
namespace {

// Pi / 180 cut to eight decimals, so 180 degrees gives 3.1415922. It turns the drawing's degrees
// into radians for the cos and sin calls and for the ellipse parameters.
constexpr double kDegToRad = 0.01745329;

// State shared by everything written to one file. Write() sets layer and layerColour before it
// passes objects to Object(), and Head() and Color() read them, so a caller that changes layer
// must set both or entities end up with the wrong layer or colour.
struct Saver {
    _VECTORHANDLE *d;
    yx::vflt::TextOut out;
    HPALETTE pal = nullptr;
    std::string layer;
    int layerColour = -1; // the current layer's colour number: its entities of that colour go BYLAYER
    // The next entity handle, printed in hex, so the first one is 100. Head() is the only place
    // that advances it, which keeps handles unique across blocks and entities.
    unsigned handle = 256;

    // Opens an entity: type, subclass marker, layer and a fresh handle. The groups a caller adds
    // afterwards belong to this entity until the next group 0, so its points and colour must
    // follow before another Head().
    int Head(const char *entity, const char *subclass) {
        return out.Add("0\n%s\n100\nAcDbEntity\n100\n%s\n8\n%s\n5\n%X\n", entity, subclass, layer.c_str(), handle++);
    }
    // Looks for an exact match in the colour table first, and the lowest index wins if a colour is
    // there twice. Failing that, it asks the palette for the nearest entry. Without a palette, or
    // if that lookup fails, the result is 0.
    int ColorNumber(COLORREF c) const {
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        for (int i = 0; i < 256; ++i)
            if (yx::vflt::kAciColors[i][0] == r && yx::vflt::kAciColors[i][1] == g && yx::vflt::kAciColors[i][2] == b) return i;
        if (!pal) return 0;
        const UINT n = GetNearestPaletteIndex(pal, c);
        return n == CLR_INVALID ? 0 : static_cast<int>(n);
    }
    // 256 means BYLAYER. In the BLOCKS section layerColour is still -1, which no colour number
    // equals, so block contents carry explicit colours and do not depend on the layer they sit on.
    int Color(COLORREF c) {
        const int n = ColorNumber(c);
        return out.Add("62\n%d\n", n == layerColour ? 256 : n);
    }
    // The brush's colour when it is not hollow, else the pen's.
    static COLORREF Source(const _VECTORPEN &pen, const _VECTORBRUSH *brush, bool *filled) {
        const bool f = brush && brush->LogBrush.lbStyle != VECTOR_BS_HOLLOW;
        if (filled) *filled = f;
        return f ? brush->LogBrush.lbColor : pen.LogPen.lopnColor;
    }
    int Point3(int code, const _VECTORPOINT &p) {
        return out.Add("%d\n%f\n%d\n%f\n%d\n%f\n", code, p.x, code + 10, p.y, code + 20, p.z);
    }
    int Line(const _VECTORPOINT &a, const _VECTORPOINT &b, COLORREF c) {
        Head("LINE", "AcDbLine");
        Point3(10, a);
        Point3(11, b);
        return Color(c);
    }
    // Takes four corners in order round the outline. A filled face becomes a SOLID in the brush
    // colour, an unfilled one a 3DFACE in the pen colour.
    int Face(const _VECTORPOINT *q, const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
        bool filled = false;
        const COLORREF c = Source(pen, brush, &filled);
        if (filled) Head("SOLID", "AcDbTrace");
        else Head("3DFACE", "AcDbFace");
        // SOLID expects its third and fourth corners crossed over, in a zigzag. Written in outline
        // order, a filled square would come out as a bow tie.
        static const int solidOrder[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            const _VECTORPOINT &p = q[filled ? solidOrder[i] : i];
            out.Add("%d\n%f\n%d\n%f\n%d\n%f\n", 10 + i, p.x, 20 + i, p.y, 30 + i, p.z);
        }
        return Color(c);
    }
    // Flattens a cubic curve into ten LINE entities at t = 0.1 to 1. At t = 0.5 the four points
    // weigh 0.125, 0.375, 0.375 and 0.125; at t = 1 the result is p[3] exactly, so consecutive
    // curves join. The whole curve lies at the z of p[0].
    int Bezier(const _VECTORPOINT *p, COLORREF c) {
        _VECTORPOINT prev = p[0];
        for (int k = 1; k <= 10; ++k) {
            const double t = k / 10.0, u = 1 - t;
            _VECTORPOINT q{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                           u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y,
                           p[0].z, 0};
            const _VECTORPOINT a{prev.x, prev.y, p[0].z, 0};
            int s = Line(a, q, c);
            if (s != YX_OK) return s;
            prev = q;
        }
        return YX_OK;
    }
    // Start and end angles of an arc: a negative sweep runs clockwise, so
    // DXF (always counter-clockwise) gets it from its far end.
    static void Ends(double start, double sweep, double *from, double *to) {
        if (sweep < 0) {
            *from = start + sweep;
            *to = start;
        } else {
            *from = start;
            *to = start + sweep;
        }
    }
    // DXF describes an ellipse by its major axis vector and a minor to major ratio of at most 1,
    // so the longer radius has to be found first. With rx 2 and ry 4 the vector is (0, 4) and the
    // ratio 0.5. A zero major radius gets ratio 1 instead of a division by zero.
    int Ellipse(const _VECTORPOINT &c, double rx, double ry, bool whole, double start, double sweep, COLORREF col) {
        Head("ELLIPSE", "AcDbEllipse");
        Point3(10, c);
        const bool xMajor = !(ry > rx);
        const double major = xMajor ? rx : ry, minor = xMajor ? ry : rx;
        out.Add("11\n%f\n21\n%f\n31\n%f\n40\n%f\n", xMajor ? rx : 0.0, xMajor ? 0.0 : ry, 0.0,
                major != 0 ? minor / major : 1.0);
        if (!whole) {
            double a, b;
            Ends(start, sweep, &a, &b);
            // Start and end parameters count from the major axis. With a vertical major axis, 90
            // degrees in the drawing becomes 0; with a horizontal one, taking off 360 is a full
            // turn and leaves the direction as it was.
            const double off = xMajor ? 360 : 90;
            out.Add("41\n%f\n42\n%f\n", (a - off) * kDegToRad, (b - off) * kDegToRad);
        }
        return Color(col);
    }
    int Object(const _VECTOROBJECT &ref);
    int LayerColour(const _VECTORLAYER &l);
};

// Writes one object as one or more entities. It fetches the object's data into the union, writes
// it by type and frees it at the end, so the cases leave with break, not return, once the fetch
// has succeeded.
int Saver::Object(const _VECTOROBJECT &ref) {
    const int type = ref.nType;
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
        _VECTORELLIPTICALARC earc;
        _VECTORPIE pie;
        _VECTORTEXT text;
        _VECTORCLONE clone;
        uint8_t raw[512];
    } u;
    std::memset(&u, 0, sizeof u);
    // Unsupported types are turned away before anything is fetched and count as success, so one
    // raster does not stop the whole drawing.
    switch (type) {
    case VECTOR_VERTEX: case VECTOR_LINE: case VECTOR_RECTANGLE: case VECTOR_POLYLINE: case VECTOR_POLYBEZIER:
    case VECTOR_POLYGON: case VECTOR_ELLIPSE: case VECTOR_CIRCLE: case VECTOR_ARC: case VECTOR_ELLIPTICALARC:
    case VECTOR_PIE: case VECTOR_CHORD: case VECTOR_POLYDRAW: case VECTOR_TEXT: case VECTOR_CLONE: break;
    default: return YX_OK; // rasters and others have no DXF form here
    }
    int s = Y_VecGetObject(d, &ref, type, &u);
    if (s != YX_OK) return s;
    switch (type) {
    case VECTOR_VERTEX:
        Head("POINT", "AcDbPoint");
        Point3(10, u.vertex.Point);
        Color(u.vertex.Pen.LogPen.lopnColor);
        break;
    case VECTOR_LINE: Line(u.line.Point[0], u.line.Point[1], u.line.Pen.LogPen.lopnColor); break;
    case VECTOR_RECTANGLE: {
        const _VECTORPOINT &a = u.rect.Point[0], &b = u.rect.Point[1];
        // The four corners from two opposite ones, in outline order as Face() needs them, all at
        // the z of the first corner.
        const _VECTORPOINT q[4] = {{a.x, a.y, a.z, 0}, {a.x, b.y, a.z, 0}, {b.x, b.y, a.z, 0}, {b.x, a.y, a.z, 0}};
        Face(q, u.rect.Pen, &u.rect.Brush);
        break;
    }
    case VECTOR_POLYLINE:
        Head("POLYLINE", "AcDb3dPolyline");
        // 66 = 1 announces that VERTEX entities follow, and they run until SEQEND. The colour goes
        // on the POLYLINE alone, before its vertices.
        out.Add("70\n0\n66\n1\n");
        Color(u.curve.Pen.LogPen.lopnColor);
        for (int32_t i = 0; i < u.curve.PointCount; ++i) {
            Head("VERTEX", "AcDbVertex");
            Point3(10, u.curve.Point[i]);
        }
        out.Add("0\nSEQEND\n");
        break;
    case VECTOR_POLYBEZIER:
        // Neighbouring curves share an end point, hence the step of 3: seven points make two
        // curves, starting at 0 and 3. Leftover points that do not complete a curve are not drawn.
        for (int32_t i = 0; i + 3 < u.curve.PointCount; i += 3) Bezier(u.curve.Point + i, u.curve.Pen.LogPen.lopnColor);
        break;
    case VECTOR_POLYGON:
        for (int32_t i = 0; i < u.polygon.PointCount; i += 4) {
            _VECTORPOINT q[4];
            // The index is held at the last point, so a triangle fills the four corners as 0, 1,
            // 2, 2.
            for (int k = 0; k < 4; ++k) q[k] = u.polygon.Point[std::min(i + k, u.polygon.PointCount - 1)];
            Face(q, u.polygon.Pen, &u.polygon.Brush);
        }
        break;
    case VECTOR_ELLIPSE:
        Ellipse(u.ellipse.Point, u.ellipse.RadiusX, u.ellipse.RadiusY, true, 0, 360,
                Source(u.ellipse.Pen, &u.ellipse.Brush, nullptr));
        break;
    case VECTOR_CIRCLE:
        Head("CIRCLE", "AcDbCircle");
        Point3(10, u.circle.Point);
        out.Add("40\n%f\n", u.circle.Radius);
        Color(Source(u.circle.Pen, &u.circle.Brush, nullptr));
        break;
    // Pies and chords are an ARC plus straight lines. A chord is read through the pie member too,
    // so the two structures must keep the same layout.
    case VECTOR_ARC: case VECTOR_PIE: case VECTOR_CHORD: {
        const bool isArc = type == VECTOR_ARC;
        const _VECTORPOINT c = isArc ? u.arc.Point : u.pie.Point;
        const double r = isArc ? u.arc.Radius : u.pie.Radius;
        const double start = isArc ? u.arc.StartAngle : u.pie.StartAngle;
        const double sweep = isArc ? u.arc.SweepAngle : u.pie.SweepAngle;
        const COLORREF col = isArc ? u.arc.Pen.LogPen.lopnColor : u.pie.Pen.LogPen.lopnColor;
        double a, b;
        Ends(start, sweep, &a, &b);
        Head("ARC", "AcDbCircle");
        Point3(10, c);
        out.Add("40\n%f\n50\n%f\n51\n%f\n", r, a, b);
        Color(col);
        if (!isArc) {
            // The end points use the original start and sweep, not the swapped a and b; the pair
            // of points is the same either way. With r = 10, start 0 and sweep 90 they lie 10 to
            // the right of the centre and 10 above it.
            const _VECTORPOINT ps{c.x + r * std::cos(start * kDegToRad), c.y + r * std::sin(start * kDegToRad), c.z, 0};
            const double e = start + sweep;
            const _VECTORPOINT pe{c.x + r * std::cos(e * kDegToRad), c.y + r * std::sin(e * kDegToRad), c.z, 0};
            if (type == VECTOR_PIE) {
                Line(c, ps, col);
                Line(c, pe, col);
            } else {
                Line(ps, pe, col);
            }
        }
        break;
    }
    case VECTOR_ELLIPTICALARC: {
        // Only exactly 0 and 360 count as whole. A full turn from another start angle is written
        // with its start and end parameters.
        const bool whole = u.earc.StartAngle == 0 && u.earc.SweepAngle == 360;
        Ellipse(u.earc.Point, u.earc.RadiusX, u.earc.RadiusY, whole, u.earc.StartAngle, u.earc.SweepAngle,
                u.earc.Pen.LogPen.lopnColor);
        break;
    }
    case VECTOR_POLYDRAW: {
        const COLORREF col = u.polydraw.Pen.LogPen.lopnColor;
        _VECTORPOINT cur{};
        for (int32_t i = 0; i < u.polydraw.PointCount; ++i) {
            // The close flag shares the byte with the point type, so it is masked off before the
            // comparisons.
            const uint8_t t = u.polydraw.PointType[i] & ~VECTOR_PT_CLOSEFIGURE;
            if (t == VECTOR_PT_MOVETO) {
                cur = u.polydraw.Point[i];
            } else if (t == VECTOR_PT_LINETO) {
                Line(cur, u.polydraw.Point[i], col);
                // cur is the pen position: each move, line or curve leaves it at its end point,
                // where the next segment starts.
                cur = u.polydraw.Point[i];
            } else if (t == VECTOR_PT_BEZIERTO && i + 2 < u.polydraw.PointCount) {
                const _VECTORPOINT q[4] = {cur, u.polydraw.Point[i], u.polydraw.Point[i + 1], u.polydraw.Point[i + 2]};
                Bezier(q, col);
                cur = q[3];
                // A curve uses three points; this skips two and the loop's own increment takes the
                // third.
                i += 2;
            }
        }
        break;
    }
    case VECTOR_TEXT: {
        if (!u.text.Text || !*u.text.Text) break;
        _VECTORPOINT at = u.text.Point;
        const LONG esc = u.text.Font.LogFont.lfEscapement;
        if (esc != 0) {
            _VECTORPOINT size{};
            // If the measuring fails, the anchor simply stays where it was.
            if (Y_VecCalculateTextParallelogram(d, &u.text, &size) == YX_OK) at.y -= size.y;
        }
        // the text's anchor as the alignment point: left, centre or right;
        // top, middle or bottom
        const int flags = u.text.Flags;
        const int h = (flags & VECTOR_TEXT_HCENTER) ? 1 : (flags & VECTOR_TEXT_RIGHT) ? 2 : 0;
        const int v = (flags & VECTOR_TEXT_VCENTER) ? 2 : (flags & VECTOR_TEXT_BOTTOM) ? 1 : 3;
        // The written height is two thirds of the character height, while lines stay a full
        // character height apart. With CharHeight 12 and the anchor at y = 100, the height is 8,
        // the first line is aligned at 100 and the second at 88.
        const double height = 2.0 / 3.0 * u.text.CharHeight;
        // R12 has no multi-line text: one TEXT a line, a character height apart
        const char *p = u.text.Text;
        for (int line = 0; *p && out.status() == YX_OK; ++line) {
            const char *e = p;
            while (*e && *e != '\n' && *e != '\r') ++e;
            // At most 255 bytes of a line are written. p then moves to the real end of the line,
            // so the remainder is dropped, not carried into another TEXT.
            std::string value(p, static_cast<size_t>(std::min<ptrdiff_t>(e - p, 255)));
            p = e;
            // CR LF counts as one line break, otherwise each pair would add an empty line.
            if (*p == '\r' && p[1] == '\n') ++p;
            if (*p) ++p;
            // A blank line writes no entity, but the loop still counts it, so the lines below keep
            // their distance.
            if (value.empty()) continue;
            const double y = at.y - line * u.text.CharHeight;
            Head("TEXT", "AcDbText");
            out.Add("10\n%f\n20\n%f\n30\n%f\n", at.x, y - height, at.z);
            out.Add("40\n%f\n", height);
            out.AddRaw("1\n", 2);
            out.AddRaw(value.data(), value.size());
            out.AddRaw("\n", 1);
            // lfEscapement is in tenths of a degree: 450 is written as 45.
            if (esc != 0) out.Add("50\n%f\n", static_cast<double>(esc / 10));
            out.Add("72\n%d\n11\n%f\n21\n%f\n31\n%f\n73\n%d\n", h, at.x, y, at.z, v);
            Color(Source(u.text.Pen, &u.text.Brush, nullptr));
        }
        break;
    }
    case VECTOR_CLONE: {
        _VECTORGROUPDESC g{};
        // The INSERT refers to its block by name, so the group's name is needed here and must be
        // the one Write() gives the BLOCK. On failure s keeps the error, and the break still
        // reaches the release of the object.
        if ((s = Y_VecGetGroup(d, &u.clone.Group, &g)) != YX_OK) break;
        Head("INSERT", "AcDbBlockReference");
        out.Add("2\n%s\n", g.szName);
        Point3(10, u.clone.Point);
        out.Add("41\n%f\n42\n%f\n43\n%f\n50\n%f\n", u.clone.Scale.x, u.clone.Scale.y, u.clone.Scale.z, u.clone.Rotation.z);
        // a clone drawn in its own pen keeps that colour
        if (u.clone.Flags & VECTOR_CLONE_USE_PEN) Color(u.clone.Pen.LogPen.lopnColor);
        Y_VecFreeGroup(&g);
        break;
    }
    default: break;
    }
    Y_VecFreeObject(type, &u);
    // Results of the single Add calls are mostly ignored above; the writer's status reports them
    // here, after any error of the object itself.
    return s != YX_OK ? s : out.status();
}

std::vector<_VECTOROBJECT> Collect(_VECTORHANDLE *d, const _VECTORLAYER *l, const _VECTORGROUP *g);

// A layer's colour: the one most of its objects have (7 for a layer without
// any), so that they are written BYLAYER.
int Saver::LayerColour(const _VECTORLAYER &l) {
    int count[256] = {};
    for (const _VECTOROBJECT &o : Collect(d, &l, nullptr)) {
        // Clones have no vote, as their colour comes from the group or from their own pen.
        if (o.nType == VECTOR_CLONE) continue;
        _VECTORPEN pen{};
        _VECTORBRUSH brush{};
        int rop = 0;
        if (Y_VecGetObjectAttributes(d, &o, &rop, &pen, &brush, nullptr) != YX_OK) continue;
        // Must list the same types for which Object() takes the brush into account. Otherwise the
        // vote would count colours the entities are not written in.
        const bool hasBrush = o.nType == VECTOR_RECTANGLE || o.nType == VECTOR_POLYGON || o.nType == VECTOR_ELLIPSE ||
                              o.nType == VECTOR_CIRCLE || o.nType == VECTOR_TEXT;
        const int n = ColorNumber(Source(pen, hasBrush ? &brush : nullptr, nullptr));
        // 0 is what ColorNumber() returns when it finds nothing, and it could not carry the minus
        // sign that marks a hidden layer.
        if (n > 0 && n < 256) ++count[n];
    }
    // Starting at 7 with a strict comparison lets 7 win ties; among other colours the lowest
    // number wins. Four objects each of 3 and 5, and none of 7, give 3.
    int best = 7;
    for (int i = 1; i < 256; ++i)
        if (count[i] > count[best]) best = i;
    return best;
}

// Gathers the object references of a layer or, if l is null, of a group, in enumeration order.
// With both null the list is empty.
std::vector<_VECTOROBJECT> Collect(_VECTORHANDLE *d, const _VECTORLAYER *l, const _VECTORGROUP *g) {
    std::vector<_VECTOROBJECT> all;
    // The lambda captures nothing, so it can serve as a plain callback; the vector reaches it
    // through the user pointer.
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
        return 1;
    };
    if (l) Y_VecEnumObjectsInLayer(d, l, cb, &all, 0);
    else if (g) Y_VecEnumObjectsInGroup(d, g, cb, &all, 0);
    return all;
}

int Write(Saver &sv) {
    _VECTORHANDLE *d = sv.d;
    yx::vflt::TextOut &o = sv.out;
    // Zeroed because the result of the call below is not checked.
    _VECTORPOINT lo{}, hi{};
    Y_VecGetParallelogram(d, &lo, &hi);
    o.Add("0\nSECTION\n2\n%s\n", "HEADER");
    o.Add("9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n%f\n20\n%f\n30\n%f\n9\n$EXTMAX\n10\n%f\n20\n%f\n30\n%f\n", lo.x,
          lo.y, lo.z, hi.x, hi.y, hi.z);
    o.Add("0\nENDSEC\n");
    o.Add("0\nSECTION\n2\n%s\n", "TABLES");
    o.Add("0\nTABLE\n2\n%s\n", "LAYER");
    const int layers = Y_VecGetLayerCount(d);
    std::vector<_VECTORLAYER> refs;
    std::vector<std::string> names;
    std::vector<int> colours;
    for (int i = 0; i < layers; ++i) {
        _VECTORLAYER l{};
        _VECTORLAYERDESC desc{};
        // A layer that cannot be read is left out of all three lists together, so refs, names and
        // colours keep matching indexes for the ENTITIES loop.
        if (Y_VecGetLayerByIndex(d, i, &l) != YX_OK || Y_VecGetLayer(d, &l, &desc) != YX_OK) continue;
        refs.push_back(l);
        names.emplace_back(desc.szName);
        const int colour = sv.LayerColour(l);
        colours.push_back(colour);
        // A negative colour number marks a layer as switched off: a hidden layer of colour 3 is
        // written as -3.
        o.Add("0\nLAYER\n2\n%s\n62\n%d\n70\n0\n6\nCONTINUOUS\n", desc.szName, desc.bVisible ? colour : -colour);
        Y_VecFreeLayer(&desc);
    }
    o.Add("0\nENDTAB\n0\nENDSEC\n");
    o.Add("0\nSECTION\n2\n%s\n", "BLOCKS");
    if (!names.empty()) {
        // Block contents need some layer name, and the first layer serves for all of them. A
        // drawing without readable layers gets an empty BLOCKS section.
        sv.layer = names.front();
        const int groups = Y_VecGetGroupCount(d);
        for (int i = 0; i < groups && o.status() == YX_OK; ++i) {
            _VECTORGROUP g{};
            _VECTORGROUPDESC desc{};
            if (Y_VecGetGroupByIndex(d, i, &g) != YX_OK || Y_VecGetGroup(d, &g, &desc) != YX_OK) continue;
            sv.Head("BLOCK", "AcDbBlockBegin");
            // Flag 64 marks the block as referenced, and 1 is added for an anonymous block, whose
            // name begins with an asterisk. The base point is zero, so an INSERT's point is the
            // plain offset of the group's coordinates.
            o.Add("2\n%s\n70\n%d\n10\n0.0\n20\n0.0\n30\n0.0\n3\n%s\n", desc.szName, 64 + (desc.szName[0] == '*' ? 1 : 0),
                  desc.szName);
            Y_VecFreeGroup(&desc);
            for (const _VECTOROBJECT &obj : Collect(d, nullptr, &g)) {
                const int s = sv.Object(obj);
                if (s != YX_OK) return s;
            }
            sv.Head("ENDBLK", "AcDbBlockEnd");
        }
    }
    o.Add("0\nENDSEC\n");
    o.Add("0\nSECTION\n2\n%s\n", "ENTITIES");
    for (size_t i = 0; i < refs.size() && o.status() == YX_OK; ++i) {
        sv.layer = names[i];
        // From here on, entities in their layer's main colour are written as BYLAYER. This has to
        // match the colour given in the LAYER table.
        sv.layerColour = colours[i];
        for (const _VECTOROBJECT &obj : Collect(d, &refs[i], nullptr)) {
            const int s = sv.Object(obj);
            // Stops before the closing EOF; WriteDxf() still closes the file and passes the error
            // on.
            if (s != YX_OK) return s;
        }
    }
    o.Add("0\nENDSEC\n0\nEOF\n");
    return o.status();
}

} // namespace

// Works on a temporary copy because exploding clones and resetting the parallelogram and origin
// change the drawing, and src must stay as it is.
int WriteDxf(const char *pszFile, _VECTORHANDLE *src) {
    yx::vflt::TempDrawing copy;
    if (!copy.ok()) return YX_ERR_NO_MEMORY;
    int s = Y_VecCopy(copy.h, src, 0);
    // A copy that had to skip something is still worth writing; other failures end here, before
    // the file is opened.
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    // clones that an INSERT cannot express become their objects
    s = yx::vflt::ExplodeClones(copy.h, [](const _VECTORCLONE &c) {
        return (c.Flags & VECTOR_CLONE_USE_POINT_AS_ORIGIN) && c.Rotation.x == 0 && c.Rotation.y == 0;
    });
    if (s != YX_OK) return s;
    Y_VecSetParallelogram(copy.h, nullptr, nullptr);
    Y_VecSetOrigin(copy.h, nullptr);
    Saver sv;
    sv.d = copy.h;
    // Opened before the palette is made, so this early return has no palette to delete.
    if ((s = sv.out.Open(pszFile)) != YX_OK) return s;
    sv.pal = MakePalette();
    s = Write(sv);
    // The file is closed even when writing failed. An error from Write() takes precedence over one
    // from closing.
    const int c = sv.out.Close();
    if (sv.pal) DeleteObject(reinterpret_cast<HGDIOBJ>(sv.pal));
    return s != YX_OK ? s : c;
}

} // namespace yx::dxf
