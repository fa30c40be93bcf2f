// The DWF plug-in (format 145): the reader turns the codec's objects into
// vector objects, the writer hands the codec one polyline or ellipse per
// piece of every object. The drawing parsed for the information request is
// kept in the engine's load context for the load that follows.
#include "dwf_codec.h"

#include <flt_io.h>
#include <vec_frame.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace yx::flt;
using namespace yx::vflt;
using namespace yx::dwf;

namespace {

// fltInfo and fltLoad both work from this one style, so a viewport left unset falls back to the
// same default width and height in either call.
constexpr RenderStyle kStyle{24, 640, 480, true};
// Marks a load cache as belonging to this plug-in. NewCache, LoadDrawing and FreeCacheData must
// all be given the same value, or a drawing parsed by fltInfo would not be recognised later.
constexpr uint32_t kCacheTag = 0x46574459;
// Seven significant digits are enough here: over a full turn the error is about 9e-7 radian, or
// 0.03 of a unit at a radius of 32000 file units.
constexpr double kDegToRad = 0.01745329;


// ---- stream actions over the redirected I/O ----------------------------------

struct Stream {
    // The codec knows the stream only as a void pointer, which the actions below cast straight to
    // Stream. Reader and Writer must therefore keep Stream as their first base and gain no virtual
    // functions, so that both pointers have the same address.
    YFILE f;
    int status = YX_OK; // the writer's: -5 once a write failed
};

int NoOp(File &) { return kSuccess; }
// A short read also answers kReadError, so the codec has to look at *got to learn how many bytes
// are usable. A negative result from the I/O layer is reported as 0 bytes.
int ReadAction(File &file, void *buf, int n, int *got) {
    auto *s = static_cast<Stream *>(file.stream_user_data());
    if (!s) return kInternalError;
    const int r = Y_RedirectedRead(s->f, buf, static_cast<uint32_t>(n));
    *got = r > 0 ? r : 0;
    return r == n ? kSuccess : kReadError;
}
// The distance is relative to the current position. *moved is all or nothing: the full distance on
// success, 0 on failure.
int SeekAction(File &file, int distance, int *moved) {
    auto *s = static_cast<Stream *>(file.stream_user_data());
    if (!s) return kInternalError;
    if (Y_RedirectedSeek(s->f, distance, SEEK_CUR) < 0) {
        *moved = 0;
        return kEndOfFile;
    }
    *moved = distance;
    return kSuccess;
}
int WriteAction(File &file, const void *buf, int n) {
    auto *s = static_cast<Stream *>(file.stream_user_data());
    if (!s) return kInternalError;
    const int r = Y_RedirectedWrite(s->f, buf, static_cast<uint32_t>(n));
    if (r <= 0 || r != n) {
        // The failure is kept in the stream because Writer ignores the results of the codec's
        // write calls. Writer::Status hands it on after each object, and nothing sets it back.
        s->status = YX_ERR_WRITE;
        return kReadError;
    }
    return kSuccess;
}

// ---- the reader ---------------------------------------------------------------------

struct Reader : Stream {
    // State of one Parse run, reached from every action through ReaderOf. The inherited status
    // holds the engine's error when an object could not be added, and that ends the parse loop.
    _VECTORHANDLE *d = nullptr;
    _VECTORLAYER layer{};
    // Set once a line, polyline or polygon has gone in. From then on PenOf leaves the ground
    // colour alone, and Parse answers success even if the rest of the file cannot be read.
    bool added = false;
    // Buffer reused for the points of each object. The descriptors built in OnLines point into it,
    // so it must not be resized between Points and AddObject.
    std::vector<_VECTORPOINT> pts;
    std::string text;
};

Reader *ReaderOf(File &f) { return static_cast<Reader *>(f.stream_user_data()); }

// Swaps red and blue, since the codec's word has blue in its lowest byte and a COLORREF has red
// there: 0x00FF0000 is red and becomes 0x000000FF. Alpha is dropped.
COLORREF ColorOf(RgbaWord w) { return RGB((w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF); }
COLORREF Inverse(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }


// A curved object's descriptor with its head, centre and pen; the caller
// sets the radii, angles and brush of its type.
template <class T> T Curved(int type, const _VECTORPOINT &c, const _VECTORPEN &pen) {
    T o{};
    o.Object = ObjectHead(type, sizeof(T));
    o.Point = c;
    o.Pen = pen;
    return o;
}

// Builds the pen from the current rendition, and may change the drawing's background as a side
// effect. Callers that need a brush as well call this before FillOf, which compares against the
// ground as it stands after that change.
_VECTORPEN PenOf(Reader &r, File &f) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnWidth.x = 1;
    p.LogPen.lopnColor = ColorOf(f.rendition().color);
    // white lines on the default white ground: the ground turns black
    if (!r.added && p.LogPen.lopnColor == Y_VecGetBackgroundColor(r.d))
        Y_VecSetBackgroundColor(r.d, Inverse(p.LogPen.lopnColor));
    return p;
}

_VECTORBRUSH FillOf(Reader &r, File &f) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    COLORREF c = ColorOf(f.rendition().color);
    // A fill in the ground colour would not show, so it is inverted. White on a white ground
    // normally does not get this far: PenOf has already turned the ground black, and the fill
    // stays white.
    if (c == Y_VecGetBackgroundColor(r.d)) c = Inverse(c);
    b.LogBrush.lbColor = c;
    return b;
}

// Two results for two readers: the codec gets only success or kInternalError, while the engine's
// own error stays in r.status, which Parse prefers over the codec's number. An object the engine
// skipped counts as added.
int AddObject(Reader &r, int type, _VECTOROBJECT *o) {
    int s = Y_VecAddObject(r.d, &r.layer, type, o, nullptr);
    if (s == YX_VEC_SKIPPED) s = YX_OK;
    if (s != YX_OK) r.status = s;
    return s == YX_OK ? kSuccess : kInternalError;
}

void Points(Reader &r, const std::vector<LogicalPoint> &in) {
    r.pts.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) r.pts[i] = _VECTORPOINT{double(in[i].x), double(in[i].y), 0, 0};
}

int OnBackground(File &f, RgbaWord c) {
    Reader *r = ReaderOf(f);
    if (!r) return kInternalError;
    Y_VecSetBackgroundColor(r->d, ColorOf(c));
    return kSuccess;
}

int OnLines(File &f, const std::vector<LogicalPoint> &in, bool closed) {
    Reader *r = ReaderOf(f);
    if (!r) return kInternalError;
    // Hidden or degenerate objects answer success, because any other result would end the parse
    // loop in Parse.
    if (!f.rendition().visible || in.empty() || (closed && in.size() < 2)) return kSuccess;
    Points(*r, in);
    // The pen comes before the brush in the closed case below, as PenOf may change the ground that
    // FillOf tests.
    const _VECTORPEN pen = PenOf(*r, f);
    int s;
    // The descriptor follows the number of points: closed input becomes a polygon, one point a
    // vertex, two a line and three or more a polyline.
    if (closed) {
        _VECTORCURVECLOSED c{};
        c.Object = ObjectHead(VECTOR_POLYGON, 80);
        c.Point = r->pts.data();
        c.PointCount = static_cast<int32_t>(r->pts.size());
        c.Pen = pen;
        c.Brush = FillOf(*r, f);
        c.PolyFillMode = 1;
        s = AddObject(*r, VECTOR_POLYGON, &c.Object);
    } else if (in.size() == 1) {
        _VECTORVERTEX v{};
        v.Object = ObjectHead(VECTOR_VERTEX, 80);
        v.Point = r->pts[0];
        v.Pen = pen;
        return AddObject(*r, VECTOR_VERTEX, &v.Object);
    } else if (in.size() == 2) {
        _VECTORLINE l{};
        l.Object = ObjectHead(VECTOR_LINE, 108);
        l.Point[0] = r->pts[0];
        l.Point[1] = r->pts[1];
        l.Pen = pen;
        s = AddObject(*r, VECTOR_LINE, &l.Object);
    } else {
        _VECTORCURVEOPENED c{};
        c.Object = ObjectHead(VECTOR_POLYLINE, 60);
        c.Point = r->pts.data();
        c.PointCount = static_cast<int32_t>(r->pts.size());
        c.Pen = pen;
        s = AddObject(*r, VECTOR_POLYLINE, &c.Object);
    }
    if (s == kSuccess) r->added = true;
    return s;
}

int OnPolyline(File &f, const std::vector<LogicalPoint> &in) { return OnLines(f, in, false); }
int OnPolygon(File &f, const std::vector<LogicalPoint> &in) { return OnLines(f, in, true); }
// A strip is drawn as the open line through its points in file order. Fewer than two points are
// dropped here, since OnLines would turn a single one into a vertex.
int OnPolytriangle(File &f, const std::vector<LogicalPoint> &in) {
    return in.size() < 2 ? kSuccess : OnLines(f, in, false);
}

// Turns the file's angles into a start and a positive sweep in degrees, then picks the engine type
// by three questions: is it a part or the whole, are the radii equal, and is it filled.
int OnEllipse(File &f, const yx::dwf::Ellipse &e, bool filled) {
    Reader *r = ReaderOf(f);
    if (!r) return kInternalError;
    if (!f.rendition().visible) return kSuccess;
    // 65536 units are one turn, so a start of 16384 is 90 degrees. The codec delivers an end above
    // the start, by up to 65536, so it can exceed 360 degrees and is brought back into range
    // below.
    double s = e.start * (360.0 / 65536), en = e.end * (360.0 / 65536);
    while (en <= s) en += 360;
    while (s < 0) s += 360;
    while (en < 0) en += 360;
    while (s > 360) s -= 360;
    while (en > 360) en -= 360;
    // After the reduction an end can lie at or below the start, meaning the part passes through 0.
    // A start of 270 and an end of 450 become 270 and 90, so the sweep is 90 + 360 - 270 = 180.
    const double sweep = (s < en ? en : en + 360) - s;
    // Whole means starting at 0 and sweeping 360, both within 0.1 degree, which absorbs the
    // rounding of the angle units. A full turn from another start, such as 90 to 450, still counts
    // as partial and keeps its start angle with a sweep of 360.
    const bool partial = std::fabs(s) >= 0.1 || std::fabs(sweep - 360) >= 0.1;
    const double rx = e.major, ry = e.minor;
    const _VECTORPOINT c{double(e.position.x), double(e.position.y), 0, 0};
    // PenOf first, then FillOf: for a white object on the initial white ground the pen turns the
    // ground black and the fill remains white. The other way round the fill would be inverted to
    // black and vanish into the new ground.
    const _VECTORPEN pen = PenOf(*r, f);
    _VECTORBRUSH brush = FillOf(*r, f);
    // An outline keeps the brush but marks it hollow, so the whole circle and ellipse below need
    // no separate outline path.
    if (!filled) brush.LogBrush.lbStyle = VECTOR_BS_HOLLOW;
    if (partial && rx != ry) {
        auto a = Curved<_VECTORELLIPTICALARC>(VECTOR_ELLIPTICALARC, c, pen);
        a.RadiusX = rx, a.RadiusY = ry, a.StartAngle = s, a.SweepAngle = sweep;
        return AddObject(*r, VECTOR_ELLIPTICALARC, &a.Object);
    }
    // a filled part of a circle is its chord, an outline its arc
    if (partial && !filled) {
        auto a = Curved<_VECTORARC>(VECTOR_ARC, c, pen);
        a.Radius = rx, a.StartAngle = s, a.SweepAngle = sweep;
        return AddObject(*r, VECTOR_ARC, &a.Object);
    }
    if (partial) {
        auto p = Curved<_VECTORPIE>(VECTOR_CHORD, c, pen);
        p.Brush = brush, p.Radius = rx, p.StartAngle = s, p.SweepAngle = sweep;
        return AddObject(*r, VECTOR_CHORD, &p.Object);
    }
    if (rx != ry) {
        auto el = Curved<_VECTORELLIPSE>(VECTOR_ELLIPSE, c, pen);
        el.Brush = brush, el.RadiusX = rx, el.RadiusY = ry;
        return AddObject(*r, VECTOR_ELLIPSE, &el.Object);
    }
    auto ci = Curved<_VECTORCIRCLE>(VECTOR_CIRCLE, c, pen);
    ci.Brush = brush, ci.Radius = rx;
    return AddObject(*r, VECTOR_CIRCLE, &ci.Object);
}
int OnFilled(File &f, const yx::dwf::Ellipse &e) { return OnEllipse(f, e, true); }
int OnOutline(File &f, const yx::dwf::Ellipse &e) { return OnEllipse(f, e, false); }

int OnText(File &f, LogicalPoint at, const std::string &s) {
    Reader *r = ReaderOf(f);
    if (!r) return kInternalError;
    if (!f.rendition().visible) return kSuccess;
    // Taking c_str() cuts the string at an embedded NUL. The copy lives in the reader because the
    // descriptor needs a writable pointer that stays valid through AddObject.
    r->text = s.c_str();
    const Font &font = f.rendition().font;
    _VECTORTEXT t{};
    t.Object = ObjectHead(VECTOR_TEXT, 184);
    t.Point = _VECTORPOINT{double(at.x), double(at.y), 0, 0};
    t.Text = r->text.data();
    t.Pen = PenOf(*r, f);
    t.Brush = FillOf(*r, f);
    t.Font.nSize = 64;
    LOGFONTA &lf = t.Font.LogFont;
    lf.lfHeight = font.height;
    // LOGFONT angles are tenths of a degree, so a rotation of 90 becomes 900.
    lf.lfEscapement = lf.lfOrientation = font.rotation * 10;
    lf.lfWeight = font.bold ? 700 : 0;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfCharSet = static_cast<BYTE>(font.charset);
    lf.lfPitchAndFamily = static_cast<BYTE>(font.pitchAndFamily);
    // The descriptor was zeroed, so copying at most one byte less than the array leaves the last
    // byte as the terminator. Longer face names are cut.
    std::strncpy(lf.lfFaceName, font.name.c_str(), sizeof lf.lfFaceName - 1);
    return AddObject(*r, VECTOR_TEXT, &t.Object);
}

int OnNothing(File &) { return kSuccess; }
// Layer changes in the file do not divide the drawing: every object goes into the single layer
// that Parse creates.
int OnLayer(File &, int, const std::string &) { return kSuccess; }

// Parses the open file from its start into the drawing.
int Parse(YFILE f, _VECTORHANDLE *d) {
    int s = Y_VecEmpty(d);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    Reader r;
    r.f = f;
    r.d = d;
    if ((s = AddActiveLayer(d, "Layer", &r.layer)) != YX_OK) return s;
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_READ;
    auto *file = new (std::nothrow) File;
    if (!file) return YX_ERR_NO_MEMORY;
    file->set_filename("file.dwf");
    file->set_file_mode(File::kRead);
    Actions &a = file->actions();
    a.open = a.close = NoOp;
    a.read = ReadAction;
    a.seek = SeekAction;
    a.background = OnBackground;
    a.layer = OnLayer;
    a.viewport = OnNothing;
    a.polyline = OnPolyline;
    a.polygon = OnPolygon;
    a.polytriangle = OnPolytriangle;
    a.filledEllipse = OnFilled;
    a.outlineEllipse = OnOutline;
    a.text = OnText;
    file->set_stream_user_data(&r);
    file->open();
    r.status = YX_OK;
    // The ground must be white before the first object, since PenOf and FillOf compare with it. A
    // background in the file replaces it through OnBackground.
    Y_VecSetBackgroundColor(d, 0xFFFFFF);
    int t = kSuccess;
    // The status is tested before another object is read, so an engine failure stops the loop even
    // if the codec were to report success for that object.
    while (r.status == YX_OK && (t = file->process_next_object()) == kSuccess) {
    }
    file->close();
    delete file;
    // The engine's error outranks the codec's number, which after a failed AddObject is just
    // kInternalError and would be mapped to a format error.
    int result = r.status;
    if (result == YX_OK) {
        switch (t) {
        case kSuccess: case kEndOfDwf: result = YX_OK; break;
        case 1: case 2: case 3: case 4: result = YX_ERR_READ; break;
        case 5: result = YX_ERR_NO_MEMORY; break;
        case 6: case 7: case 9: result = kErrCreate; break;
        case 8: result = YX_ERR_WRITE; break;
        default: result = YX_ERR_FORMAT; break;
        }
    }
    // what was read before damage is kept
    if (r.added || result == YX_OK) {
        ResetView(d);
        result = YX_OK;
    }
    return result;
}

// Checks the first six bytes and puts the position back to the start whether or not they match. A
// file shorter than six bytes is refused as a format error.
int Signature(YFILE f) {
    char b[6];
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_FORMAT;
    const int n = Y_RedirectedRead(f, b, 6);
    Y_RedirectedSeek(f, 0, SEEK_SET);
    if (n < 6 || std::memcmp(b, "(DWF V", 6) != 0) return YX_ERR_FORMAT;
    return YX_OK;
}

// ---- the writer ---------------------------------------------------------------------

struct Writer : Stream {
    // State of one Save run. Each object arrives in Object, is broken into calls of Polyline and
    // Ellipse, and those map the points, choose a colour index and hand the result to the codec.
    _VECTORHANDLE *d = nullptr;
    File *file = nullptr;
    HPALETTE palette = nullptr;
    double scale = 0, minX = 0, minY = 0;
    std::vector<LogicalPoint> pts;
    int status2 = YX_OK; // -1 when points cannot be had

    // Finds the palette entry for a colour: an exact match first, the lowest index winning among
    // duplicates, then the nearest entry by GDI, or 0 when there is no palette. The last answer is
    // remembered, as neighbouring objects often share a colour.
    int Index(COLORREF c) {
        if (c == lastColor) return lastIndex;
        static const std::vector<uint32_t> map = [] {
            std::vector<uint32_t> m(256);
            for (int i = 0; i < 256; ++i) m[static_cast<size_t>(i)] = File::MapEntry(i) & 0xFFFFFF;
            return m;
        }();
        // Red goes into bits 16 to 23 to match the codec's word with its alpha masked off.
        // Comparing the COLORREF directly would swap red and blue.
        const uint32_t rgb =
            static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
        int index = -1;
        for (int i = 0; i < 256 && index < 0; ++i)
            if (map[static_cast<size_t>(i)] == rgb) index = i;
        if (index < 0) index = palette ? static_cast<int>(GetNearestPaletteIndex(palette, c)) : 0;
        lastColor = c;
        return lastIndex = index;
    }
    // No RGB colour has its top byte set, so this start value cannot match the first colour asked
    // for.
    COLORREF lastColor = 0xFFFFFFFF;
    int lastIndex = 0;
    // Values outside the 32-bit range become 0, and so does NaN because both comparisons fail.
    // Converting them directly would be undefined.
    static int32_t Trunc(double v) { return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int32_t>(v) : 0; }
    // Moves the drawing's lower corner to 0,0 and scales to file units. Inside the extent the
    // results are not negative, so adding 0.5 before truncating rounds to nearest: with minX 10
    // and scale 320, an x of 35 gives 8000.
    LogicalPoint Map(const _VECTORPOINT &p) const {
        return LogicalPoint{Trunc((p.x - minX) * scale + 0.5), Trunc((p.y - minY) * scale + 0.5)};
    }
    int Status() const {
        if (status != YX_OK) return status;
        return status2;
    }
    // Each call writes its colour before its points, because a colour applies to what follows it
    // in the stream. The codec's results are not looked at; Status reports a failed write.
    int Polyline(const _VECTORPOINT *p, int count, COLORREF color, bool closed) {
        if (count <= 0) return Status();
        // A lone point is doubled into a line of zero length, and a closed figure repeats its
        // first point at the end. Four corners closed make 5 points; one point left open makes 2.
        const int n = count + (closed ? 1 : 0) + (count == 1 ? 1 : 0);
        pts.resize(static_cast<size_t>(n));
        for (int i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = Map(p[i]);
        if (count == 1) pts[1] = pts[0];
        if (closed) pts[static_cast<size_t>(n - 1)] = pts[0];
        file->write_color(Index(color));
        file->write_polyline(pts.data(), n);
        return Status();
    }
    int Ellipse(const _VECTORPOINT &c, double rx, double ry, double start, double sweep, const _VECTORPEN &pen,
                const _VECTORBRUSH *brush) {
        yx::dwf::Ellipse e{};
        e.position = Map(c);
        e.major = static_cast<uint32_t>(Trunc(rx * scale + 0.5));
        e.minor = static_cast<uint32_t>(Trunc(ry * scale + 0.5));
        // 182.0444 is 65536 / 360. The cast to 16 bits wraps by whole turns, which the format
        // allows for: 270 plus a sweep of 180 is 450 degrees, or 81920 units, stored as 16384.
        // That is not above the start of 49152, so it reads as one turn more.
        e.start = static_cast<uint16_t>(Trunc(start * 182.04444444444445));
        e.end = static_cast<uint16_t>(Trunc((start + sweep) * 182.04444444444445));
        // Arcs pass no brush and are written as outlines. A filled shape takes the brush colour
        // and an outline the pen colour, as only one colour is written per ellipse.
        const bool filled = brush && brush->LogBrush.lbStyle != VECTOR_BS_HOLLOW;
        file->write_color(Index(filled ? brush->LogBrush.lbColor : pen.LogPen.lopnColor));
        file->write_ellipse(e, filled);
        return Status();
    }
    // Flattens one cubic curve into separate two-point lines, each starting where the previous one
    // ended.
    int Bezier(const _VECTORPOINT *P, COLORREF color) {
        _VECTORPOINT prev = P[0];
        // Ten additions of 0.1 give a double just under 1, so the loop runs an eleventh time and
        // reaches the end point to within rounding. The first pass, at t = 0, gives a line of zero
        // length at P[0].
        for (double t = 0; t < 1; t += 0.1) {
            // The cubic is evaluated around its middle: u runs from -1 to 1, where the
            // coefficients sum to P[0] and P[3] at the ends. At u = 0 only a0 is left, which
            // equals (p0 + 3 p1 + 3 p2 + p3) / 8.
            const double u = 2 * t - 1;
            _VECTORPOINT q{0, 0, 0, 0};
            double *out[2] = {&q.x, &q.y};
            for (int k = 0; k < 2; ++k) {
                const double p0 = k ? P[0].y : P[0].x, p1 = k ? P[1].y : P[1].x, p2 = k ? P[2].y : P[2].x,
                             p3 = k ? P[3].y : P[3].x;
                const double a3 = (p3 - p0 + 3 * (p1 - p2)) / 8, a2 = 3 * (p0 - p1 - p2 + p3) / 8;
                const double a1 = (p3 - p0) / 2 - a3, a0 = (p0 + p3) / 2 - a2;
                *out[k] = a3 * u * u * u + a2 * u * u + a1 * u + a0;
            }
            const _VECTORPOINT seg[2] = {prev, q};
            const int s = Polyline(seg, 2, color, false);
            if (s != YX_OK) return s;
            prev = q;
        }
        return Status();
    }
    // Walks a typed point list, with cur as the pen position. Until a move has set cur, lines and
    // curves are passed over, since they have no start point.
    int Path(const _VECTORPOLYPOINT &path, COLORREF color) {
        const _VECTORPOINT *cur = nullptr;
        for (int32_t i = 0; i < path.PointCount;) {
            // The close flag shares the byte with the point type and must be masked off before the
            // comparisons.
            const int t = path.PointType[i] & ~VECTOR_PT_CLOSEFIGURE;
            int s = YX_OK;
            if (t == VECTOR_PT_MOVETO) {
                cur = &path.Point[i];
                ++i;
            } else if (t == VECTOR_PT_LINETO && cur) {
                const _VECTORPOINT seg[2] = {*cur, path.Point[i]};
                s = Polyline(seg, 2, color, false);
                cur = &path.Point[i];
                ++i;
            } else if (t == VECTOR_PT_BEZIERTO && cur && i + 2 < path.PointCount) {
                const _VECTORPOINT seg[4] = {*cur, path.Point[i], path.Point[i + 1], path.Point[i + 2]};
                s = Bezier(seg, color);
                cur = &path.Point[i + 2];
                i += 3;
            } else {
                ++i;
            }
            if (s != YX_OK) return s;
        }
        return YX_OK;
    }
    // The points on the circle at the start angle and at start plus sweep. The sweep may be
    // negative here; that only exchanges the two points, which does not matter to the lines drawn
    // between them.
    int Ends(const _VECTORPIE &p, _VECTORPOINT *a, _VECTORPOINT *b) const {
        const double s = p.StartAngle * kDegToRad, e = (p.StartAngle + p.SweepAngle) * kDegToRad;
        *a = _VECTORPOINT{p.Point.x + p.Radius * std::cos(s), p.Point.y + p.Radius * std::sin(s), 0, 0};
        *b = _VECTORPOINT{p.Point.x + p.Radius * std::cos(e), p.Point.y + p.Radius * std::sin(e), 0, 0};
        return YX_OK;
    }
    int Object(_VECTOROBJECT *head);
};

// Dispatches on the object type, which also fixes what the head pointer may be cast to. Types
// without a case answer YX_OK, so the enumeration goes on without them.
int Writer::Object(_VECTOROBJECT *head) {
    switch (head->nType) {
    case VECTOR_VERTEX: {
        auto *o = reinterpret_cast<_VECTORVERTEX *>(head);
        return Polyline(&o->Point, 1, o->Pen.LogPen.lopnColor, false);
    }
    case VECTOR_LINE: {
        auto *o = reinterpret_cast<_VECTORLINE *>(head);
        return Polyline(o->Point, 2, o->Pen.LogPen.lopnColor, false);
    }
    case VECTOR_RECTANGLE: {
        auto *o = reinterpret_cast<_VECTORRECTANGLE *>(head);
        const _VECTORPOINT a = o->Point[0], b = o->Point[1];
        // The corners go round the rectangle in order, and closing adds the fifth point. There is
        // one colour per figure, so a brush that is not hollow wins over the pen.
        const _VECTORPOINT q[4] = {{a.x, a.y, 0, 0}, {a.x, b.y, 0, 0}, {b.x, b.y, 0, 0}, {b.x, a.y, 0, 0}};
        const COLORREF c = o->Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW ? o->Brush.LogBrush.lbColor : o->Pen.LogPen.lopnColor;
        return Polyline(q, 4, c, true);
    }
    case VECTOR_POLYLINE: {
        auto *o = reinterpret_cast<_VECTORCURVEOPENED *>(head);
        return Polyline(o->Point, o->PointCount, o->Pen.LogPen.lopnColor, false);
    }
    case VECTOR_POLYBEZIER: {
        auto *o = reinterpret_cast<_VECTORCURVEOPENED *>(head);
        // Consecutive curves share a point: the end of one is the start of the next. Seven points
        // therefore give two curves, starting at 0 and 3, and an incomplete last group is left
        // out.
        for (int32_t i = 0; i + 3 < o->PointCount; i += 3) {
            const int s = Bezier(o->Point + i, o->Pen.LogPen.lopnColor);
            if (s != YX_OK) return s;
        }
        return Status();
    }
    case VECTOR_POLYGON: {
        auto *o = reinterpret_cast<_VECTORCURVECLOSED *>(head);
        const COLORREF c = o->Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW ? o->Brush.LogBrush.lbColor : o->Pen.LogPen.lopnColor;
        return Polyline(o->Point, o->PointCount, c, true);
    }
    case VECTOR_ELLIPSE: {
        auto *o = reinterpret_cast<_VECTORELLIPSE *>(head);
        // A sweep of 0 makes start and end both 0, which the format takes as a whole ellipse.
        return Ellipse(o->Point, o->RadiusX, o->RadiusY, 0, 0, o->Pen, &o->Brush);
    }
    case VECTOR_CIRCLE: {
        auto *o = reinterpret_cast<_VECTORCIRCLE *>(head);
        return Ellipse(o->Point, o->Radius, o->Radius, 0, 0, o->Pen, &o->Brush);
    }
    case VECTOR_ARC: {
        auto *o = reinterpret_cast<_VECTORARC *>(head);
        // a clockwise arc is the counter-clockwise one from its end
        double start = o->StartAngle, sweep = o->SweepAngle;
        // A start of 30 with a sweep of -90 becomes -60 with 90. The negative start needs no
        // correction here, as the 16-bit cast in Ellipse wraps it to the matching angle near 300.
        if (sweep < 0) {
            start += sweep;
            sweep = -sweep;
        }
        return Ellipse(o->Point, o->Radius, o->Radius, start, sweep, o->Pen, nullptr);
    }
    case VECTOR_ELLIPTICALARC: {
        auto *o = reinterpret_cast<_VECTORELLIPTICALARC *>(head);
        double start = o->StartAngle, sweep = o->SweepAngle;
        if (sweep < 0) {
            start += sweep;
            sweep = -sweep;
        }
        return Ellipse(o->Point, o->RadiusX, o->RadiusY, start, sweep, o->Pen, nullptr);
    }
    case VECTOR_PIE: case VECTOR_CHORD: {
        auto *o = reinterpret_cast<_VECTORPIE *>(head);
        double start = o->StartAngle, sweep = o->SweepAngle;
        if (sweep < 0) {
            start += sweep;
            sweep = -sweep;
        }
        // The result can be dropped because a write failure stays in status and comes back from
        // the next Polyline. The curved part is written first, then the straight edges in the pen
        // colour: one for a chord, two from the centre for a pie.
        Ellipse(o->Point, o->Radius, o->Radius, start, sweep, o->Pen, &o->Brush);
        _VECTORPOINT a, b;
        Ends(*o, &a, &b);
        const COLORREF c = o->Pen.LogPen.lopnColor;
        if (head->nType == VECTOR_CHORD) {
            const _VECTORPOINT seg[2] = {a, b};
            return Polyline(seg, 2, c, false);
        }
        const _VECTORPOINT s1[2] = {o->Point, a};
        int s = Polyline(s1, 2, c, false);
        if (s != YX_OK) return s;
        const _VECTORPOINT s2[2] = {o->Point, b};
        return Polyline(s2, 2, c, false);
    }
    case VECTOR_POLYDRAW: {
        auto *o = reinterpret_cast<_VECTORPOLYDRAW *>(head);
        // Only a view of the object's own arrays, so that polydraws and text outlines share Path.
        const _VECTORPOLYPOINT path{o->PointCount, o->Point, o->PointType};
        return Path(path, o->Pen.LogPen.lopnColor);
    }
    case VECTOR_TEXT: {
        auto *o = reinterpret_cast<_VECTORTEXT *>(head);
        // Text is written as its outline, not as characters. When the engine yields no outline the
        // object is passed over without an error.
        const _VECTORPOLYPOINT *path = Y_VecObjectGetPolyPoint(d, head);
        return path ? Path(*path, o->Pen.LogPen.lopnColor) : YX_OK;
    }
    default: return YX_OK;
    }
}

// Writes the whole drawing, scaled so that its longer side spans 32000 units. The palette and the
// file handle are released on each way out after they were obtained.
int Save(const char *pszFile, _VECTORHANDLE *d) {
    Writer w;
    w.d = d;
    _VECTORPOINT lo{}, hi{};
    ObjectExtent(d, &lo, &hi);
    const double dx = hi.x - lo.x, dy = hi.y - lo.y;
    // a drawing of one line (a side of 0) scales by its other side
    w.scale = std::max(dx, dy) > 0 ? 32000.0 / std::max(dx, dy) : 0;
    w.minX = lo.x;
    w.minY = lo.y;
    RGBQUAD q[256];
    for (int i = 0; i < 256; ++i) {
        const RgbaWord c = File::MapEntry(i);
        // RGBQUAD begins with blue, then green and red, as does the codec's word. Entry i must
        // stay at position i, because Index uses the position GDI finds as the colour number in
        // the file.
        q[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    w.palette = Y_CreatePalette(q, 256);
    w.f = Y_RedirectedOpen(pszFile, kOpenCreate, Y_S_IWRITE);
    if (w.f < 0) {
        if (w.palette) DeleteObject(reinterpret_cast<HGDIOBJ>(w.palette));
        return kErrCreate;
    }
    auto *file = new (std::nothrow) File;
    int s = YX_ERR_NO_MEMORY;
    if (file) {
        w.file = file;
        file->set_filename("file.dwf");
        file->set_file_mode(File::kWrite);
        Actions &a = file->actions();
        a.open = a.close = NoOp;
        a.write = WriteAction;
        a.seek = SeekAction;
        file->set_stream_user_data(&w);
        file->open();
        file->set_compression(true);
        // The background goes out before the first object, and needs the palette created above
        // when its colour has no exact entry.
        file->write_background(w.Index(Y_VecGetBackgroundColor(d)));
        s = Y_VecEnumObjectsRaw(
            d, [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) { return static_cast<Writer *>(u)->Object(o); }, &w);
        file->close();
        // Asked after close, so that a write failing during close is reported too. An error from
        // the enumeration is kept in preference.
        if (s == YX_OK) s = w.Status();
        delete file;
    }
    Y_RedirectedClose(w.f);
    if (w.palette) DeleteObject(reinterpret_cast<HGDIOBJ>(w.palette));
    return s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    int s = Signature(p->hFile);
    if (s != YX_OK) return s;
    const bool vector = p->nSourceKind == 1 && p->pVector;
    // The drawing is either the caller's, to be filled in place, or a new one. Ownership follows
    // from that: the cache is told to own only a new drawing, and the failure path below frees
    // only that one.
    _VECTORHANDLE *d = vector ? static_cast<_VECTORHANDLE *>(p->pVector) : NewDrawing();
    if (!d) return YX_ERR_NO_MEMORY;
    DrawingCache *cache = NewCache(d, !vector, kCacheTag);
    if (!cache) {
        if (!vector) FreeDrawing(d);
        return YX_ERR_NO_MEMORY;
    }
    s = Parse(p->hFile, d);
    // Parsing leaves the position somewhere in the file, so it is put back for whoever reads next.
    Y_RedirectedSeek(p->hFile, 0, SEEK_SET);
    uint32_t w = static_cast<uint32_t>(p->nViewportWidth > 0 ? p->nViewportWidth : kStyle.nDefaultWidth);
    uint32_t h = static_cast<uint32_t>(p->nViewportHeight > 0 ? p->nViewportHeight : kStyle.nDefaultHeight);
    // Snap mode reports the viewport size or the defaults unchanged; in the other modes the engine
    // adjusts w and h to the drawing.
    if (s == YX_OK && p->nViewMode != VECTOR_VIEWMODE_SNAP) s = Y_VecGetSize(d, p->nViewMode, &w, &h);
    if (s != YX_OK) {
        FreeCache(cache);
        return s;
    }
    // From here the load context holds the cache, so nothing after this line may free it.
    KeepCache(p->pLoadContext, cache);
    DescribePicture(p->pFileInfo, FILE_DWF, w, h, kStyle, p->LoadOptions);
    p->pFileInfo->Order = ORDER_BGR;
    return YX_OK;
}

// Passes the tag and style used by fltInfo, with Parse as the routine that reads the file.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) { return LoadDrawing(p, kCacheTag, kStyle, Parse); }

extern "C" YX_EXPORT int fltFreeData(void *pData, int nKeep) { return FreeCacheData(pData, nKeep, kCacheTag); }

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    const int s = CheckSaveKind(p);
    if (s != YX_OK) return s;
    return Save(p->pszFile, static_cast<_VECTORHANDLE *>(p->pVector));
}
