// Drawings to and from Windows metafiles. Writing renders the drawing with
// the GDI painter into a recording DC; reading walks an enhanced metafile a
// record at a time on a scratch DC, so that the pen, brush, font, colours and
// position of each drawing record are the DC's, and turns the drawing
// records into objects (a Windows metafile goes through SetWinMetaFileBits).
#include "veckernel_internal.h"
#include "export_guard.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace yx::vec;

namespace {

// Record types of the enhanced metafile format.
enum : uint32_t {
    kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6, kPolyPolyline = 7,
    kPolyPolygon = 8, kSetPixelV = 15, kAngleArc = 41, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kArc = 45,
    kChord = 46, kPie = 47, kCreatePalette = 49, kLineTo = 54, kArcTo = 55, kPolyDraw = 56, kSetArcDirection = 57,
    kBitBlt = 76, kSetDIBitsToDevice = 80, kStretchDIBits = 81, kExtTextOutA = 83, kExtTextOutW = 84,
    kPolyBezier16 = 85, kPolygon16 = 86, kPolyline16 = 87, kPolyBezierTo16 = 88, kPolylineTo16 = 89,
    kPolyPolyline16 = 90, kPolyPolygon16 = 91, kPolyDraw16 = 92
};
// Equals GDI's AD_CLOCKWISE. Reader::arcDir holds either this or 1, and ArcAngles compares against
// it.
constexpr int kClockwise = 2;

// The four readers copy bytes out with memcpy, so an offset need not be aligned for the type. They
// check no bounds: the caller must first have tested the end of the field with Rec::Has.
int32_t I32(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t U32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t I16(const uint8_t *p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float F32(const uint8_t *p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Metafile y grows downwards and the drawing's upwards, so y changes sign here: (10, 20) becomes
// (10, -20). Coordinates read from a record or from the DC must pass through here once, or shapes
// come out mirrored.
_VECTORPOINT Pt(double x, double y) { return _VECTORPOINT{x, -y, 0, 0}; }

// State that lasts from one record to the next. The drawing handle and the DC are borrowed from
// ReadEnhanced. status holds the failure that ended the walk, because the callback itself can only
// answer stop or go on.
struct Reader {
    _VECTORHANDLE *h;
    HDC dc;
    int arcDir = 1;
    int status = YX_OK;
};

// One record's bytes, bounded by its size.
struct Rec {
    uint32_t type;
    const uint8_t *p;
    uint32_t size;
    // end is the offset just past the last byte wanted, counted from the start of the record. It
    // is 64 bits wide so that the sum of two 32-bit fields cannot wrap round and pass the test.
    bool Has(uint64_t end) const { return end <= size; }
};

// The mix mode is read from the scratch DC, so it is the one set by the records played so far.
// size must be the descriptor size that belongs to type.
_VECTOROBJECT Head(Reader &r, int type, int size) {
    _VECTOROBJECT o;
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    o.nROP = GetROP2(r.dc);
    return o;
}

// An extended pen has its own structure, so it is told apart by object type and only its width and
// colour are taken, with the style set to 0. Widths are divided by 8 as integers: 20 becomes 2,
// and anything under 8 becomes 0.
_VECTORPEN CurrentPen(HDC dc) {
    _VECTORPEN pen{};
    pen.nSize = 20;
    HGDIOBJ obj = GetCurrentObject(dc, OBJ_PEN);
    if (obj && GetObjectType(obj) == OBJ_EXTPEN) {
        EXTLOGPEN e{};
        if (GetObjectA(obj, sizeof e, &e)) {
            pen.LogPen.lopnStyle = 0;
            pen.LogPen.lopnWidth.x = static_cast<LONG>(e.elpWidth);
            pen.LogPen.lopnColor = e.elpColor;
        }
    } else if (obj) {
        GetObjectA(obj, sizeof pen.LogPen, &pen.LogPen);
    } // no pen selected: the black stock pen (zeros)
    pen.LogPen.lopnWidth.x /= 8;
    pen.LogPen.lopnWidth.y /= 8;
    return pen;
}

// The white solid defaults are filled in first and are overwritten only when the DC has a brush to
// describe.
_VECTORBRUSH CurrentBrush(HDC dc) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = BS_SOLID;
    b.LogBrush.lbColor = 0xFFFFFF; // no brush selected: the white stock brush
    if (HGDIOBJ obj = GetCurrentObject(dc, OBJ_BRUSH)) GetObjectA(obj, sizeof b.LogBrush, &b.LogBrush);
    return b;
}

int Add(Reader &r, int type, void *desc) { return Y_VecAddObject(r.h, nullptr, type, desc, nullptr); }

// Points of a poly record: 32-bit pairs at `at`, or 16-bit ones.
bool ReadPoints(const Rec &rc, uint64_t at, uint64_t n, bool small, std::vector<_VECTORPOINT> &out) {
    // A point takes 4 bytes in the small form and 8 in the other. The count is tested against the
    // record before anything is pushed, so a wild count cannot cause a huge allocation. Three
    // small points at offset 28 need a record of at least 40 bytes.
    const uint64_t each = small ? 4 : 8;
    if (n > rc.size / each || !rc.Has(at + n * each)) return false;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t *q = rc.p + at + i * each;
        // Points are appended, not assigned: the "To" records rely on this, having already put the
        // current position in out.
        out.push_back(small ? Pt(I16(q), I16(q + 2)) : Pt(I32(q), I32(q + 4)));
    }
    return true;
}

int AddVertex(Reader &r, const _VECTORPOINT &p, const _VECTORPEN &pen) {
    _VECTORVERTEX v{};
    v.Object = Head(r, VECTOR_VERTEX, 80);
    v.Point = p;
    v.Pen = pen;
    return Add(r, VECTOR_VERTEX, &v);
}

int AddLine(Reader &r, const _VECTORPOINT &a, const _VECTORPOINT &b, const _VECTORPEN &pen) {
    _VECTORLINE l{};
    l.Object = Head(r, VECTOR_LINE, 108);
    l.Point[0] = a, l.Point[1] = b;
    l.Pen = pen;
    return Add(r, VECTOR_LINE, &l);
}

// A single point makes no curve and is passed over as success. For the "To" records the current
// position counts as one, so one point in the record is enough. The descriptor points into pts,
// which must stay unchanged until Add returns.
int AddOpen(Reader &r, int type, std::vector<_VECTORPOINT> &pts) {
    if (pts.size() < 2) return YX_OK;
    _VECTORCURVEOPENED c{};
    c.Object = Head(r, type, 60);
    c.Point = pts.data();
    c.PointCount = static_cast<int32_t>(pts.size());
    c.Pen = CurrentPen(r.dc);
    return Add(r, type, &c);
}

// One PointCount serves both arrays, so types must have exactly as many entries as pts. Both
// callers see to that before the call.
int AddPolyDraw(Reader &r, std::vector<_VECTORPOINT> &pts, std::vector<uint8_t> &types, const _VECTORBRUSH &brush) {
    if (pts.empty()) return YX_OK;
    _VECTORPOLYDRAW d{};
    d.Object = Head(r, VECTOR_POLYDRAW, 80);
    d.Point = pts.data();
    d.PointCount = static_cast<int32_t>(pts.size());
    d.PointType = types.data();
    d.Pen = CurrentPen(r.dc);
    d.Brush = brush;
    return Add(r, VECTOR_POLYDRAW, &d);
}

// Gives the position left by the earlier records, because Walk calls Handle before it plays the
// record in hand.
_VECTORPOINT Position(HDC dc) {
    POINT p{0, 0};
    GetCurrentPositionEx(dc, &p);
    return Pt(p.x, p.y);
}

// The box of an ellipse, arc, chord or pie: centre and half sizes.
struct Box {
    _VECTORPOINT centre;
    int32_t d, e;
};
Box BoxOf(const uint8_t *q) {
    // The corners are widened to 64 bits because the difference of two 32-bit coordinates can
    // overflow 32 bits. A box from (10, 20) to (110, 80) gives half sizes 50 and 30 and the centre
    // (60, -50).
    const int64_t x0 = I32(q), y0 = I32(q + 4), x1 = I32(q + 8), y1 = I32(q + 12);
    const int64_t d = (x1 - x0) / 2, e = (y1 - y0) / 2;
    return Box{Pt(static_cast<double>(x0 + d), static_cast<double>(y0 + e)), static_cast<int32_t>(d),
               static_cast<int32_t>(e)};
}

// Start and sweep from the start and end points, the sweep taken in the
// DC's arc direction (counter-clockwise on the page is counter-clockwise in
// the drawing, whose y grows upwards).
void ArcAngles(const Reader &r, const Box &b, const uint8_t *q, double &start, double &sweep) {
    const _VECTORPOINT s = Pt(I32(q), I32(q + 4)), e = Pt(I32(q + 8), I32(q + 12));
    start = Y_VecPointFindAngle(&b.centre, &s);
    sweep = Y_VecPointFindAngle(&b.centre, &e) - start;
    // The plain difference of the angles may point the wrong way round, so whole turns are added
    // until its sign fits the direction. From 90 to 0 the difference is -90: kept when clockwise,
    // 270 otherwise. Equal angles give a full turn, -360 or 360, not an empty arc.
    if (r.arcDir == kClockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
}

// A DIB held in the record, converted to a bitmap: false when it is not
// there or does not convert. The copies bound the decoder's reads.
bool RecordBitmap(const Rec &rc, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
                  struct_YORL_Bitmap *bm) {
    // A record without a source picture has zero sizes and stops here. The offsets count from the
    // start of the record and are added in 64 bits, so a large offset cannot wrap back inside it.
    if (!cbBmi || !cbBits || !rc.Has(uint64_t{offBmi} + cbBmi) || !rc.Has(uint64_t{offBits} + cbBits)) return false;
    HGLOBAL gh = GlobalAlloc(GMEM_MOVEABLE, cbBmi), gb = GlobalAlloc(GMEM_MOVEABLE, cbBits);
    bool ok = false;
    void *ph = gh ? GlobalLock(gh) : nullptr, *pb = gb ? GlobalLock(gb) : nullptr;
    if (ph && pb) {
        std::memcpy(ph, rc.p + offBmi, cbBmi);
        std::memcpy(pb, rc.p + offBits, cbBits);
        ok = Y_ConvertFromDIB(bm, ph, pb) == YX_OK;
    }
    // Each block is unlocked only if it was locked and freed only if it was allocated, so the same
    // lines clean up after success and after a failure at any step.
    if (ph) GlobalUnlock(gh);
    if (pb) GlobalUnlock(gb);
    if (gh) GlobalFree(gh);
    if (gb) GlobalFree(gb);
    return ok;
}

int AddRaster(Reader &r, const Rec &rc, int32_t x, int32_t y, int32_t w, int32_t hgt, bool ownSize, uint32_t offBmi,
              uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) {
    // converted in an aligned record, then copied into the packed descriptor
    struct_YORL_Bitmap bm{};
    // A picture that cannot be had is skipped as success, so that one bad bitmap does not end the
    // whole read.
    if (!RecordBitmap(rc, offBmi, cbBmi, offBits, cbBits, &bm)) return YX_OK;
    // With ownSize the picture keeps its pixel size, one unit per pixel, and the w and hgt passed
    // in are ignored. The size is known only after the conversion, so this cannot move up.
    if (ownSize) w = bm.nWidth, hgt = bm.nHeight;
    _VECTORRASTER ras{};
    ras.Object = Head(r, VECTOR_RASTER, 248);
    ras.Bitmap.nSize = 160;
    std::memcpy(&ras.Bitmap.Bitmap, &bm, sizeof bm);
    ras.Point[0] = Pt(x, y);
    // The far corner is summed in 64 bits, since x + w may not fit in 32.
    ras.Point[1] = Pt(static_cast<double>(int64_t{x} + w), static_cast<double>(int64_t{y} + hgt));
    // The status is kept so that the bitmap is released whether or not the object was added.
    const int s = Add(r, VECTOR_RASTER, &ras);
    Y_FreeBitmap(&bm);
    return s;
}

int AddText(Reader &r, const Rec &rc, bool wide) {
    if (!rc.Has(76)) return YX_OK;
    const uint32_t n = U32(rc.p + 44), off = U32(rc.p + 48);
    if (!n) return YX_OK;
    const uint64_t each = wide ? 2 : 1;
    // The count is compared with the record size before the string is allocated, so its length is
    // bounded by bytes that are really there. The offset of the string counts from the start of
    // the record, not from the text fields.
    if (n > rc.size || !rc.Has(off + uint64_t{n} * each)) return YX_OK;
    std::string text(n, '\0');
    for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<char>(rc.p[off + i * each]); // low byte of a unit
    _VECTORTEXT t{};
    t.Object = Head(r, VECTOR_TEXT, 184);
    t.Point = Pt(I32(rc.p + 36), I32(rc.p + 40));
    t.Text = text.data();
    // Text has no pen or brush of its own in the metafile, so both take the DC's text colour.
    const COLORREF colour = GetTextColor(r.dc);
    t.Pen.nSize = 20;
    t.Pen.LogPen.lopnWidth = POINT{1, 1};
    t.Pen.LogPen.lopnColor = colour;
    t.Brush.nSize = 16;
    t.Brush.LogBrush.lbColor = colour;
    t.Font.nSize = 64;
    if (HGDIOBJ font = GetCurrentObject(r.dc, OBJ_FONT)) GetObjectA(font, sizeof t.Font.LogFont, &t.Font.LogFont);
    SIZE ext{0, 0};
    // The height is measured with the font now selected in the scratch DC. If measuring fails, ext
    // stays zero and so does the height.
    GetTextExtentPoint32A(r.dc, text.data(), static_cast<int>(n), &ext);
    t.CharHeight = ext.cy;
    t.CharWidth = 0;
    const UINT align = GetTextAlign(r.dc);
    int flags = 0;
    // Centre alignment (6) contains the bit for right alignment (2), so the full mask must be
    // tested first or centred text would come out as right-aligned. The same holds below for
    // baseline (24), which contains bottom (8) and is stored as vertically centred.
    if ((align & 6) == 6) flags |= VECTOR_TEXT_HCENTER;
    else if (align & 2) flags |= VECTOR_TEXT_RIGHT;
    if ((align & 24) == 24) flags |= VECTOR_TEXT_VCENTER;
    else if (align & 8) flags |= VECTOR_TEXT_BOTTOM;
    t.Flags = flags;
    return Add(r, VECTOR_TEXT, &t);
}

int SetPaletteFrom(Reader &r, const Rec &rc) {
    if (!rc.Has(16)) return YX_OK;
    // The entry count is 16 bits and unsigned. The cast keeps a count above 32767 from turning
    // negative and then into a huge 32-bit number.
    const uint32_t n = static_cast<uint16_t>(I16(rc.p + 14));
    if (!n || !rc.Has(16 + uint64_t{n} * 4)) return YX_OK;
    std::vector<RGBQUAD> q(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *e = rc.p + 16 + i * 4;
        // A metafile entry is stored red, green, blue, flags, while RGBQUAD starts with blue. The
        // bytes 255, 128, 0 become {0, 128, 255, 0}, and the flags are dropped.
        q[i] = RGBQUAD{e[2], e[1], e[0], 0};
    }
    HPALETTE pal = Y_CreatePalette(q.data(), static_cast<int>(n));
    if (!pal) return YX_ERR_NO_MEMORY;
    const int s = Y_VecSetPalette(r.h, pal);
    // The palette made here is deleted whatever Y_VecSetPalette returned, so its status is saved
    // first.
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    return s;
}

// The object a drawing record makes (1 when it makes none).
int Handle(Reader &r, const Rec &rc) {
    // A record too short for its fields, or with counts that do not fit, returns YX_OK and is
    // passed over. Other codes come from building the palette or adding the object, and they end
    // the walk.
    const uint8_t *p = rc.p;
    switch (rc.type) {
    case kPolyBezier: case kPolyBezier16: case kPolyline: case kPolyline16:
    case kPolyBezierTo: case kPolyBezierTo16: case kPolylineTo: case kPolylineTo16: {
        if (!rc.Has(28)) return YX_OK;
        // Among the types of this case, the 16-bit ones are all numbered from kPolyBezier16 up and
        // the 32-bit ones all lie below it, so one comparison tells them apart.
        const bool small = rc.type >= kPolyBezier16;
        const bool to = rc.type == kPolyBezierTo || rc.type == kPolyBezierTo16 || rc.type == kPolylineTo ||
                        rc.type == kPolylineTo16;
        const bool bezier = rc.type == kPolyBezier || rc.type == kPolyBezier16 || rc.type == kPolyBezierTo ||
                            rc.type == kPolyBezierTo16;
        std::vector<_VECTORPOINT> pts;
        // These records hold only the points after the start. The start is the DC's current
        // position, and it must go in before ReadPoints appends the rest.
        if (to) pts.push_back(Position(r.dc));
        if (!ReadPoints(rc, 28, U32(p + 24), small, pts)) return YX_OK;
        return AddOpen(r, bezier ? VECTOR_POLYBEZIER : VECTOR_POLYLINE, pts);
    }
    case kPolygon: case kPolygon16: {
        if (!rc.Has(28)) return YX_OK;
        std::vector<_VECTORPOINT> pts;
        if (!ReadPoints(rc, 28, U32(p + 24), rc.type == kPolygon16, pts) || pts.empty()) return YX_OK;
        const _VECTORPEN pen = CurrentPen(r.dc);
        // A polygon of one or two points encloses nothing, so it is kept as a vertex or a line
        // with the same pen.
        if (pts.size() == 1) return AddVertex(r, pts[0], pen);
        if (pts.size() == 2) return AddLine(r, pts[0], pts[1], pen);
        _VECTORCURVECLOSED c{};
        c.Object = Head(r, VECTOR_POLYGON, 80);
        c.Point = pts.data();
        c.PointCount = static_cast<int32_t>(pts.size());
        c.Pen = pen;
        c.Brush = CurrentBrush(r.dc);
        c.PolyFillMode = GetPolyFillMode(r.dc);
        return Add(r, VECTOR_POLYGON, &c);
    }
    case kPolyPolyline: case kPolyPolyline16: case kPolyPolygon: case kPolyPolygon16: {
        if (!rc.Has(32)) return YX_OK;
        const bool small = rc.type == kPolyPolyline16 || rc.type == kPolyPolygon16;
        const bool closed = rc.type == kPolyPolygon || rc.type == kPolyPolygon16;
        const uint64_t figures = U32(p + 24), total = U32(p + 28);
        // The point counts of the figures come first, four bytes each, and the points of all the
        // figures follow them in one run.
        if (figures > rc.size / 4 || !rc.Has(32 + figures * 4)) return YX_OK;
        std::vector<_VECTORPOINT> pts;
        if (!ReadPoints(rc, 32 + figures * 4, total, small, pts)) return YX_OK;
        std::vector<uint8_t> types;
        uint64_t at = 0;
        for (uint64_t f = 0; f < figures; ++f) {
            const uint64_t n = U32(p + 32 + f * 4);
            // at never exceeds total, so the subtraction cannot wrap. A figure that claims more
            // points than are left drops the whole record.
            if (n > total - at) return YX_OK;
            for (uint64_t i = 0; i < n; ++i) {
                // Closed figures of 3 and 2 points give move, line, line+close, move, line+close.
                // A figure of one point is only a move, even when closed, because the test for the
                // first point comes first.
                uint8_t t = VECTOR_PT_LINETO;
                if (i == 0) t = VECTOR_PT_MOVETO;
                else if (i == n - 1 && closed) t = VECTOR_PT_LINETO | VECTOR_PT_CLOSEFIGURE;
                types.push_back(t);
            }
            at += n;
        }
        // The figures may use fewer points than the record's total. The surplus is cut off so that
        // points and types are equally long, as AddPolyDraw needs.
        pts.resize(static_cast<size_t>(at));
        // polylines stay open and unfilled
        _VECTORBRUSH brush = CurrentBrush(r.dc);
        if (!closed) brush.LogBrush.lbStyle = BS_NULL;
        return AddPolyDraw(r, pts, types, brush);
    }
    case kPolyDraw: case kPolyDraw16: {
        if (!rc.Has(28)) return YX_OK;
        const bool small = rc.type == kPolyDraw16;
        const uint64_t n = U32(p + 24);
        std::vector<_VECTORPOINT> pts;
        if (!ReadPoints(rc, 28, n, small, pts)) return YX_OK;
        // The type bytes follow the last point, one for each. With 3 small points they start at 28
        // + 12 = 40, and the record must reach 43.
        const uint64_t typesAt = 28 + n * (small ? 4 : 8);
        if (!rc.Has(typesAt + n)) return YX_OK;
        std::vector<uint8_t> types(p + typesAt, p + typesAt + n);
        return AddPolyDraw(r, pts, types, CurrentBrush(r.dc));
    }
    case kSetPixelV: {
        if (!rc.Has(20)) return YX_OK;
        // The pixel's colour is in the record itself, so the pen is built from that and not from
        // the DC. The mask leaves only the 24 bits of RGB.
        _VECTORPEN pen{};
        pen.nSize = 20;
        pen.LogPen.lopnWidth = POINT{1, 0};
        pen.LogPen.lopnColor = U32(p + 16) & 0xFFFFFF;
        return AddVertex(r, Pt(I32(p + 8), I32(p + 12)), pen);
    }
    case kAngleArc: {
        if (!rc.Has(28)) return YX_OK;
        _VECTORARC a{};
        a.Object = Head(r, VECTOR_ARC, 104);
        a.Point = Pt(I32(p + 8), I32(p + 12));
        a.Pen = CurrentPen(r.dc);
        // This record states its radius and its signed sweep outright, so neither BoxOf nor the
        // arc direction is used.
        a.Radius = U32(p + 16);
        a.StartAngle = F32(p + 20);
        a.SweepAngle = F32(p + 24);
        // The angles are raw floats from the record, so a NaN or an infinity is stopped here
        // before it can reach the drawing.
        if (!std::isfinite(a.StartAngle) || !std::isfinite(a.SweepAngle)) return YX_OK;
        return Add(r, VECTOR_ARC, &a);
    }
    case kEllipse: {
        if (!rc.Has(24)) return YX_OK;
        const Box b = BoxOf(p + 8);
        _VECTORELLIPSE el{};
        el.Object = Head(r, VECTOR_ELLIPSE, 112);
        el.Point = b.centre;
        el.Pen = CurrentPen(r.dc);
        el.Brush = CurrentBrush(r.dc);
        el.RadiusX = b.d, el.RadiusY = b.e;
        return Add(r, VECTOR_ELLIPSE, &el);
    }
    // A rounded rectangle is stored as a plain one from its two corners; its corner size is not
    // read.
    case kRectangle: case kRoundRect: {
        if (!rc.Has(24)) return YX_OK;
        _VECTORRECTANGLE re{};
        re.Object = Head(r, VECTOR_RECTANGLE, 124);
        re.Point[0] = Pt(I32(p + 8), I32(p + 12));
        re.Point[1] = Pt(I32(p + 16), I32(p + 20));
        re.Pen = CurrentPen(r.dc);
        re.Brush = CurrentBrush(r.dc);
        return Add(r, VECTOR_RECTANGLE, &re);
    }
    case kArc: case kArcTo: case kChord: case kPie: {
        if (!rc.Has(40)) return YX_OK;
        const Box b = BoxOf(p + 8);
        double start, sweep;
        ArcAngles(r, b, p + 24, start, sweep);
        // The arc, chord and pie objects have one radius, so an oval box is reduced to the circle
        // that fits inside it: a box of 100 by 60 gives radius 30.
        const double radius = std::min(b.d, b.e);
        if (rc.type == kArc || rc.type == kArcTo) {
            _VECTORARC a{};
            a.Object = Head(r, VECTOR_ARC, 104);
            a.Point = b.centre;
            a.Pen = CurrentPen(r.dc);
            a.Radius = radius, a.StartAngle = start, a.SweepAngle = sweep;
            return Add(r, VECTOR_ARC, &a);
        }
        const int type = rc.type == kChord ? VECTOR_CHORD : VECTOR_PIE;
        _VECTORPIE pie{};
        pie.Object = Head(r, type, 120);
        pie.Point = b.centre;
        pie.Pen = CurrentPen(r.dc);
        pie.Brush = CurrentBrush(r.dc);
        pie.Radius = radius, pie.StartAngle = start, pie.SweepAngle = sweep;
        return Add(r, type, &pie);
    }
    case kCreatePalette: return SetPaletteFrom(r, rc);
    case kLineTo: {
        if (!rc.Has(16)) return YX_OK;
        // The record holds only the end point. The start is still the DC's position, since playing
        // this record, which moves it, comes later in Walk.
        return AddLine(r, Position(r.dc), Pt(I32(p + 8), I32(p + 12)), CurrentPen(r.dc));
    }
    case kBitBlt:
        if (!rc.Has(100)) return YX_OK;
        // The size is passed as 0 by 0 because ownSize is true: the bitmap's own pixel size is
        // used. kStretchDIBits below is the case that takes the size from its record.
        return AddRaster(r, rc, I32(p + 24), I32(p + 28), 0, 0, true, U32(p + 84), U32(p + 88), U32(p + 92),
                         U32(p + 96));
    case kSetDIBitsToDevice:
        if (!rc.Has(76)) return YX_OK;
        return AddRaster(r, rc, I32(p + 24), I32(p + 28), 0, 0, true, U32(p + 48), U32(p + 52), U32(p + 56),
                         U32(p + 60));
    case kStretchDIBits:
        if (!rc.Has(80)) return YX_OK;
        return AddRaster(r, rc, I32(p + 24), I32(p + 28), I32(p + 72), I32(p + 76), false, U32(p + 48), U32(p + 52),
                         U32(p + 56), U32(p + 60));
    case kExtTextOutA: return AddText(r, rc, false);
    case kExtTextOutW: return AddText(r, rc, true);
    case kSetArcDirection:
        // The direction is remembered here for the ArcAngles calls that follow. Any value other
        // than clockwise counts as counter-clockwise.
        if (rc.Has(12)) r.arcDir = I32(p + 8) == kClockwise ? kClockwise : 1;
        return YX_OK;
    default: return YX_OK;
    }
}

int CALLBACK Walk(HDC dc, HANDLETABLE *table, const ENHMETARECORD *rec, int nObjects, LPARAM lParam) {
    auto *r = reinterpret_cast<Reader *>(lParam);
    const Rec rc{rec->iType, reinterpret_cast<const uint8_t *>(rec), rec->nSize};
    // The record is turned into an object first and played afterwards. In the other order a line
    // would start at its own end point, because playing it moves the current position.
    const int s = Handle(*r, rc);
    if (s != YX_OK) {
        r->status = s;
        return 0;
    }
    // Playing the record brings the pens, brushes, fonts and position of the scratch DC up to date
    // for the next one. It runs for drawing and state records alike.
    PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(nObjects));
    return 1;
}

int ReadEnhanced(HDC ref, _VECTORHANDLE *h, HENHMETAFILE mf) {
    // a handle that names no enhanced metafile leaves the drawing as it was
    ENHMETAHEADER head{};
    if (!GetEnhMetaFileHeader(mf, sizeof head, &head)) return YX_ERR_VEC_METAFILE;
    // The old contents go only once the header has proved readable. From here on, a failure no
    // longer leaves the drawing as it was.
    int s = Y_VecEmpty(h);
    if (s != YX_OK) return s;
    HDC dc = CreateCompatibleDC(ref);
    if (!dc) return YX_ERR_NO_MEMORY;
    Y_VecSetBackgroundColor(h, 0xFFFFFF);
    _VECTORLAYERDESC desc{};
    desc.nSize = 57;
    desc.szName[0] = '0';
    desc.bVisible = 1;
    _VECTORLAYER layer{};
    // The layer is added and made active before the walk starts. If either step fails, no record
    // is read.
    s = Y_VecAddLayer(h, &desc, &layer, 0);
    if (s == YX_OK) s = Y_VecSetActiveLayer(h, &layer);
    if (s == YX_OK) {
        const RECT bounds{head.rclBounds.left, head.rclBounds.top, head.rclBounds.right, head.rclBounds.bottom};
        Reader r{h, dc};
        EnumEnhMetaFile(dc, mf, Walk, &r, &bounds);
        // Walk stops the enumeration by returning 0 and leaves the reason in the reader, so the
        // outcome is taken from there.
        s = r.status;
    }
    DeleteDC(dc);
    // A read that fails part way frees the drawing, so the caller does not get half a picture.
    if (s != YX_OK) {
        Y_VecFree(h);
        return s;
    }
    // The view is reset last, when all the objects are in place.
    Y_VecSetParallelogram(h, nullptr, nullptr);
    Y_VecSetOrigin(h, nullptr);
    Y_VecSetCamera(h, nullptr);
    return YX_OK;
}

// A palette colour as the RGB value it stands for, so that a metafile
// without the drawing's palette shows it.
COLORREF PlainColour(const _VECTORHANDLE *h, COLORREF c) {
    // The top byte 1 marks a palette index held in the low 16 bits: 0x01000005 means entry 5.
    // Without a palette, or with an index past its end, the colour is black. For other colours the
    // top byte is just masked off.
    if ((c & 0xFF000000u) == 0x01000000u) { // PALETTEINDEX
        PALETTEENTRY pe{};
        if (h->hPalette && GetPaletteEntries(h->hPalette, c & 0xFFFF, 1, &pe) == 1) return RGB(pe.peRed, pe.peGreen, pe.peBlue);
        return 0;
    }
    return c & 0xFFFFFF;
}

// Pixels on the longer side of the frame of a drawing saved whole.
constexpr double kWholeFrame = 2048;
// Keeps both sides of the frame above zero, even for a drawing that has no width or no height.
constexpr long kMinSide = 16;

// A drawing without a viewport (and no rectangle given) is recorded whole:
// a copy with the view reset to its objects' extent, in a frame of the
// extent's shape.
struct WholeDrawing {
    _VECTORHANDLE copy{};
    // Set only after Y_VecInit succeeds, so the destructor does not free a handle that was never
    // set up.
    bool made = false;
    ~WholeDrawing() {
        if (made) Y_VecFree(&copy);
    }
    // Returns a pointer to the member copy, valid only while this object lives, or null on
    // failure. The caller's drawing keeps its own view, since the resets below touch only the
    // copy.
    _VECTORHANDLE *Make(_VECTORHANDLE *h) {
        if (Y_VecInit(&copy) != YX_OK) return nullptr;
        made = true;
        const int s = Y_VecCopy(&copy, h, VECTOR_FLAGS_IGNORE_LOCKS);
        // A copy that reports skipped items is still good enough to record; any other failure
        // gives up.
        if (s != YX_OK && s != YX_VEC_SKIPPED) return nullptr;
        Y_VecSetParallelogram(&copy, nullptr, nullptr);
        Y_VecSetOrigin(&copy, nullptr);
        Y_VecSetCamera(&copy, nullptr);
        const POINT none{0, 0};
        Y_VecSetPan(&copy, &none);
        copy.nViewMode = VECTOR_VIEWMODE_FIT;
        // the extent's shape, a few pixels at least on a side (a drawing of
        // one level line has no height)
        _VECTORPOINT lo{}, hi{};
        Y_VecGetParallelogram(&copy, &lo, &hi);
        const double dx = hi.x - lo.x, dy = hi.y - lo.y, side = std::max(dx, dy);
        long w = kMinSide, hgt = kMinSide;
        if (side > 0 && std::isfinite(side)) {
            // The longer side gets 2048 pixels and the other keeps the proportion: an extent of
            // 400 by 100 gives 2048 by 512, and 400 by 0 gives 2048 by 16. An empty drawing stays
            // at 16 by 16.
            w = std::max<long>(kMinSide, std::lround(kWholeFrame * dx / side));
            hgt = std::max<long>(kMinSide, std::lround(kWholeFrame * dy / side));
        }
        copy.rcViewport = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(hgt)};
        return &copy;
    }
};

// The recording DC gets the drawing's palette and, for a Windows metafile,
// a picture one unit per viewport pixel; the drawing is rendered into it.
HDC Record(HDC dc, _VECTORHANDLE *h, const RECT *rect, bool windows) {
    // Declared at the top level of the function because h may point into it until the rendering is
    // over.
    WholeDrawing whole;
    if (!rect && (h->rcViewport.right <= h->rcViewport.left || h->rcViewport.bottom <= h->rcViewport.top)) {
        _VECTORHANDLE *c = whole.Make(h);
        if (!c) {
            // On failure the recording DC is used up here, closed and its metafile deleted, so the
            // callers only see null and have nothing to release.
            if (windows) DeleteMetaFile(CloseMetaFile(dc));
            else DeleteEnhMetaFile(CloseEnhMetaFile(dc));
            return nullptr;
        }
        h = c;
    }
    // The viewport, background and palette of the drawing are changed for the recording and put
    // back afterwards. A return added between here and the restoring lines would leave the
    // caller's drawing altered.
    const RECT saved = h->rcViewport;
    const COLORREF background = h->crBackground;
    if (rect) h->rcViewport = *rect;
    // This must come before hPalette is cleared below, because PlainColour looks the index up in
    // that palette.
    h->crBackground = PlainColour(h, background);
    HPALETTE oldPal = nullptr;
    if (h->hPalette) {
        oldPal = SelectPalette(dc, h->hPalette, TRUE);
        RealizePalette(dc);
    }
    if (windows) {
        const int w = YxSatWidth(&h->rcViewport), hgt = YxSatHeight(&h->rcViewport); // a script's viewport
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        // Window and viewport get the same extents, which makes one logical unit equal to one
        // pixel while still writing the size of the picture into the metafile.
        SetWindowExtEx(dc, w, hgt, nullptr);
        SetViewportExtEx(dc, w, hgt, nullptr);
    }
    // colours as RGB values: other programs take a palette index of a
    // metafile for black
    const HPALETTE palette = h->hPalette;
    h->hPalette = nullptr;
    Y_VecRenderDC(dc, h, TRUE);
    h->hPalette = palette;
    h->rcViewport = saved;
    h->crBackground = background;
    // Done after hPalette is restored, since that field tells whether a palette was selected
    // above. It puts the DC's former palette back before the metafile is closed.
    if (h->hPalette) SelectPalette(dc, oldPal, TRUE);
    return dc;
}

} // namespace

YX_API HMETAFILE Y_VecConvertToWMF(HDC hDC, _VECTORHANDLE *pVector, const RECT *pRect) try {
    (void)hDC;
    if (!pVector) return nullptr;
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc) return nullptr;
    dc = Record(dc, pVector, pRect, true);
    // Closing the DC yields the metafile handle, which then belongs to the caller. A null from
    // Record means that the DC is already gone.
    return dc ? CloseMetaFile(dc) : nullptr;
} YX_CATCH(0)

YX_API HENHMETAFILE Y_VecConvertToEMF(HDC hDC, _VECTORHANDLE *pVector, const RECT *pRect) try {
    if (!pVector) return nullptr;
    HDC dc = CreateEnhMetaFileA(hDC, nullptr, nullptr, nullptr);
    if (!dc) return nullptr;
    dc = Record(dc, pVector, pRect, false);
    return dc ? CloseEnhMetaFile(dc) : nullptr;
} YX_CATCH(0)

YX_API int Y_VecConvertFromEMF(HDC hDC, _VECTORHANDLE *pVector, HENHMETAFILE hEMF) try {
    if (!pVector || !hEMF) return YX_ERR_PARAMETER;
    // Before may refuse the change, and then the drawing is not touched. Otherwise the result of
    // the read goes through After, whose return value is the answer.
    Event ev(pVector, VECTOREVENT_METAFILE);
    const int s = ev.Before();
    if (s != YX_OK) return s;
    return ev.After(ReadEnhanced(hDC, pVector, hEMF));
} YX_CATCH(-1)

YX_API int Y_VecConvertFromWMF(HDC hDC, _VECTORHANDLE *pVector, HMETAFILE hWMF) try {
    if (!pVector || !hWMF) return YX_ERR_PARAMETER;
    // The first call, without a buffer, only asks for the size; the second must deliver exactly
    // that many bytes.
    const UINT size = GetMetaFileBitsEx(hWMF, 0, nullptr);
    if (!size) return YX_ERR_VEC_METAFILE;
    std::vector<BYTE> bits;
    try {
        bits.resize(size);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    if (GetMetaFileBitsEx(hWMF, size, bits.data()) != size) return YX_ERR_VEC_METAFILE;
    // The conversion makes a new enhanced metafile, and the caller's hWMF stays as it was. It
    // comes before the event, so a failure here raises none.
    HENHMETAFILE mf = SetWinMetaFileBits(size, bits.data(), hDC, nullptr);
    if (!mf) return YX_ERR_NO_MEMORY;
    Event ev(pVector, VECTOREVENT_METAFILE);
    int s = ev.Before();
    if (s == YX_OK) s = ev.After(ReadEnhanced(hDC, pVector, mf));
    // The temporary metafile is deleted here even when the event refused the change or the read
    // failed.
    DeleteEnhMetaFile(mf);
    return s;
} YX_CATCH(-1)
