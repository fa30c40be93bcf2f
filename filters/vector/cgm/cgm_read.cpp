// The binary CGM reader: one walk over the element stream, a small
// attribute state, one vector object per supported primitive.
#include "cgm_internal.h"

#include <flt_io.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace yx::cgm {
namespace {

// The colour table outlives a request: what one file sets, later files of
// the process see, as they always have. Requests on other threads take turns.
std::mutex g_tableLock;

struct ColourTable {
    COLORREF c[256];
    ColourTable() {
        std::memset(c, 0, sizeof c);
        c[3] = 0xFC36F6;
        c[4] = 0x0000FF;
        c[5] = 0x00FFFF;
        c[6] = 0x18FF05;
        c[7] = 0xF8F868;
        c[13] = 0xFF7D11;
        c[46] = 0xF9975B;
    }
};
ColourTable &Table() {
    static ColourTable t;
    return t;
}
COLORREF TableEntry(unsigned i) {
    // g_tableLock is not recursive: code that holds it, as the colour table case of Attribute
    // does, must not come here.
    std::lock_guard<std::mutex> g(g_tableLock);
    return Table().c[i & 0xFF];
}

int16_t S16(const uint8_t *p) { return static_cast<int16_t>(yx::flt::Be16(p)); }

// Reads elements; long parameter lists may come in partitions, which are
// joined (each grows the buffer only by what was read).
class Elements {
public:
    explicit Elements(YFILE f) : m_r(f) {}
    bool Start() { return m_r.Buffer(0x10000); }
    // 1 with an element, or a failure (-7 short).
    int Next() {
        uint8_t h[2];
        if (m_r.Read(h, 2) != YX_OK) return YX_ERR_READ;
        // The header word is 4 bits class, 7 bits id and 5 bits length: 0x4028 is class 4, id 1
        // with 8 bytes, a polyline of two points at 2 bytes a coordinate. cls, id and data hold
        // until the next call.
        const uint16_t w = yx::flt::Be16(h);
        cls = w >> 12;
        id = (w >> 5) & 0x7F;
        int len = w & 0x1F;
        data.clear();
        if (len < 31) return Part(len);
        // Length 31 announces the long form: words of a 15-bit length, whose top bit says that
        // another part follows. 0x8004 with 4 bytes, then 0x0002 with 2, give 6 bytes in data.
        for (;;) {
            if (m_r.Read(h, 2) != YX_OK) return YX_ERR_READ;
            const uint16_t lw = yx::flt::Be16(h);
            const int s = Part(lw & 0x7FFF);
            if (s != YX_OK) return s;
            if (!(lw & 0x8000)) return YX_OK;
        }
    }
    int cls = 0, id = 0;
    std::vector<uint8_t> data;

private:
    int Part(int len) {
        const size_t at = data.size();
        size_t done = 0;
        while (done < static_cast<size_t>(len)) {
            const size_t k = std::min<size_t>(static_cast<size_t>(len) - done, 0x10000);
            data.resize(at + done + k);
            if (m_r.Read(data.data() + at + done, k) != YX_OK) return YX_ERR_READ;
            done += k;
        }
        // An odd part is followed by a fill byte that stays out of data; left unread, it would put
        // the next header one byte off.
        if (len & 1) {
            uint8_t pad;
            if (m_r.Read(&pad, 1) != YX_OK) return YX_ERR_READ;
        }
        return YX_OK;
    }
    yx::flt::Reader m_r;
};

// Run walks the elements, Element sorts them by class, Attribute changes the state, and Primitive
// makes objects with the pen, brush and font state of that moment. An attribute therefore acts
// only on primitives after it in the file.
class Parser {
public:
    Parser(YFILE f, _VECTORHANDLE *d, bool info) : m_e(f), m_d(d), m_info(info) {
        m_pen.nSize = 20;
        m_pen.LogPen.lopnWidth.x = 1;
        m_brush.nSize = 16;
        m_brush.LogBrush.lbStyle = VECTOR_BS_HOLLOW;
        m_brush.LogBrush.lbColor = 0xFFFFFF;
    }
    int Run();

private:
    int Element();
    int Primitive();
    int Attribute();
    // Direct colours are told apart by length: 6 bytes or more are 2-byte components, 3 to 5 are
    // single bytes. In index mode the byte at indexAt is looked up. Parameters too short give 0,
    // black.
    COLORREF Colour(const uint8_t *p, size_t n, size_t indexAt = 0) const {
        if (m_direct) {
            if (n >= 6) return Direct(p, 2);
            if (n >= 3) return Direct(p, 1);
            return 0;
        }
        return n > indexAt ? TableEntry(p[indexAt]) : 0;
    }
    // A direct colour of 1- or 2-byte components, scaled from the colour value
    // extent (default: the whole range of the component) to 0-255.
    COLORREF Direct(const uint8_t *p, int bytes) const {
        uint8_t c[3];
        for (int i = 0; i < 3; ++i) {
            const double v = bytes == 2 ? yx::flt::Be16(p + 2 * i) : p[i];
            const double lo = m_valueExtent ? m_cmin[i] : 0, hi = m_valueExtent ? m_cmax[i] : bytes == 2 ? 65535 : 255;
            // Values outside the extent are clamped and the result rounded: with an extent of 0 to
            // 1000, 500 gives 0.5 * 255 + 0.5 = 128.
            const double t = hi > lo ? (v - lo) / (hi - lo) : 0;
            c[i] = static_cast<uint8_t>(std::clamp(t, 0.0, 1.0) * 255 + 0.5);
        }
        return RGB(c[0], c[1], c[2]);
    }
    size_t VdcSize() const { return m_real ? 4 : 2; }
    // Coordinates are whole numbers from the leading 16-bit word; of a 4-byte one the last two
    // bytes are passed over, so 00 0A 80 00 gives 10.
    double Vdc(const uint8_t *p) const { return S16(p); }
    _VECTORPOINT Pt(size_t at) const {
        const size_t k = VdcSize();
        return _VECTORPOINT{Vdc(&m_e.data[at]), Vdc(&m_e.data[at + k]), 0, 0};
    }
    // The result is the shared m_pts, overwritten by the next call. An incomplete last pair is
    // dropped: 10 bytes at 2 per coordinate give two points.
    std::vector<_VECTORPOINT> &Points(size_t from) {
        m_pts.clear();
        const size_t k = 2 * VdcSize();
        for (size_t at = from; at + k <= m_e.data.size(); at += k) m_pts.push_back(Pt(at));
        return m_pts;
    }
    // Works on a copy, so hidden edges affect closed shapes only and m_pen keeps its style for
    // lines and open arcs.
    _VECTORPEN ClosedPen() const {
        _VECTORPEN p = m_pen;
        if (m_edgesInvisible) p.LogPen.lopnStyle = VECTOR_PS_NULL;
        return p;
    }
    int Add(int type, _VECTOROBJECT *o);
    int Text(size_t skip);
    int ArcElement(bool close);
    int EllipseElement();

    Elements m_e;
    _VECTORHANDLE *m_d;
    bool m_info;
    // colour precision in bits (16 by default) and the colour value extent
    int m_colourBits = 16;
    bool m_valueExtent = false;
    double m_cmin[3] = {}, m_cmax[3] = {};
    bool m_direct = false, m_extentSeen = false, m_real = false, m_edgesInvisible = false, m_layerMade = false;
    _VECTORPOINT m_emin{}, m_emax{};
    _VECTORPEN m_pen{};
    _VECTORBRUSH m_brush{};
    _VECTORLAYER m_layer{};
    std::vector<uint8_t> m_fonts;
    bool m_haveFonts = false;
    int m_fontIndex = 0;
    double m_charHeight = 12;
    std::vector<_VECTORPOINT> m_pts;
};

int Parser::Run() {
    if (!m_e.Start()) return YX_ERR_NO_MEMORY;
    int s = m_e.Next();
    if (s != YX_OK) return s;
    if (m_e.cls != 0 || m_e.id != 1) return YX_ERR_FORMAT;
    for (;;) {
        if ((s = m_e.Next()) != YX_OK) return s;
        if (m_e.cls == 0 && m_e.id == 2) break;
        s = Element();
        if (s == 2) break; // the extent an information request waits for
        if (s != YX_OK) return s;
    }
    // The extent goes out as read. A load, or an information request that met no extent and so
    // walked the whole file, has the view set by ResetView instead.
    if (m_info && m_extentSeen) {
        m_d->Geometry.ExtentMin = m_emin;
        m_d->Geometry.ExtentMax = m_emax;
        return YX_OK;
    }
    yx::vflt::ResetView(m_d);
    return YX_OK;
}

int Parser::Element() {
    const std::vector<uint8_t> &p = m_e.data;
    const size_t n = p.size();
    switch (m_e.cls) {
    case 1:
        if (m_e.id == 3 && n >= 2) m_real = yx::flt::Be16(p.data()) == 1;
        if (m_e.id == 7 && n >= 2) m_colourBits = yx::flt::Be16(p.data());
        if (m_e.id == 10) {
            // minimum and maximum red, green and blue, each of the colour precision
            const size_t k = m_colourBits == 16 ? 2 : m_colourBits == 8 ? 1 : 0;
            // Precisions other than 8 and 16 bits leave the extent as it was. The precision (id 7)
            // has to come earlier in the file to count here; at 8 bits, 00 00 00 FF FF FF is 0 to
            // 255 for each channel.
            if (k && n >= 6 * k) {
                for (int i = 0; i < 6; ++i) {
                    const double v = k == 2 ? yx::flt::Be16(p.data() + 2 * i) : p[i];
                    (i < 3 ? m_cmin[i] : m_cmax[i - 3]) = v;
                }
                m_valueExtent = m_cmax[0] > m_cmin[0] && m_cmax[1] > m_cmin[1] && m_cmax[2] > m_cmin[2];
            }
        }
        if (m_e.id == 13) {
            m_fonts = p;
            m_haveFonts = true;
        }
        return YX_OK;
    case 2:
        if (m_e.id == 2 && n == 2) m_direct = yx::flt::Be16(p.data()) != 0;
        if (m_e.id == 6 && n == 4 * VdcSize()) {
            m_emin = Pt(0);
            m_emax = Pt(2 * VdcSize());
            m_extentSeen = true;
            if (m_info) return 2;
        }
        if (m_e.id == 7 && (n == 3 || n == 6)) {
            const COLORREF c = Direct(p.data(), n == 6 ? 2 : 1);
            return Y_VecSetBackgroundColor(m_d, c);
        }
        return YX_OK;
    case 4:
        Primitive(); // a primitive that cannot be made is skipped
        return YX_OK;
    case 5: return Attribute();
    default: return YX_OK;
    }
}

int Parser::Add(int type, _VECTOROBJECT *o) {
    // The layer is made with the first object, so a file without primitives adds none; a failure
    // leaves m_layerMade false and the next primitive tries again.
    if (!m_layerMade) {
        const int s = yx::vflt::AddActiveLayer(m_d, "0", &m_layer);
        if (s != YX_OK) return s;
        m_layerMade = true;
    }
    const int s = yx::vflt::AddObject(m_d, &m_layer, type, o, nullptr);
    // A skipped object counts as done, which lets the line loop in Primitive go on to its next
    // pair.
    return s == YX_VEC_SKIPPED ? YX_OK : s;
}

int Parser::Primitive() {
    const size_t n = m_e.data.size();
    const size_t v = VdcSize();
    switch (m_e.id) {
    case 1: case 26: {
        auto &pts = Points(m_e.id == 26 ? v : 0);
        if (pts.size() < 2) return YX_OK;
        _VECTORCURVEOPENED c{};
        const int type = m_e.id == 1 ? VECTOR_POLYLINE : VECTOR_POLYBEZIER;
        c.Object = yx::vflt::ObjectHead(type, sizeof c);
        c.Point = pts.data();
        c.PointCount = static_cast<int32_t>(pts.size());
        c.Pen = m_pen;
        return Add(type, &c.Object);
    }
    case 2: {
        auto pts = Points(0);
        int s = YX_OK;
        // Points are taken in pairs, each a line of its own; of 5 points the last is left out.
        for (size_t i = 0; i + 1 < pts.size() && s == YX_OK; i += 2) {
            _VECTORLINE l{};
            l.Object = yx::vflt::ObjectHead(VECTOR_LINE, sizeof l);
            l.Point[0] = pts[i];
            l.Point[1] = pts[i + 1];
            l.Pen = m_pen;
            s = Add(VECTOR_LINE, &l.Object);
        }
        return s;
    }
    case 4: return Text(0);
    case 5: return Text(4);
    case 7: {
        auto &pts = Points(0);
        if (pts.size() < 2) return YX_OK;
        _VECTORCURVECLOSED c{};
        c.Object = yx::vflt::ObjectHead(VECTOR_POLYGON, sizeof c);
        c.Point = pts.data();
        c.PointCount = static_cast<int32_t>(pts.size());
        c.Pen = ClosedPen();
        c.Brush = m_brush;
        c.PolyFillMode = 1;
        return Add(VECTOR_POLYGON, &c.Object);
    }
    case 11: {
        // The exact length is required before Pt and Vdc index into the data, as they check no
        // range themselves; the same holds for the circle, arc and ellipse below.
        if (n != 4 * v) return YX_OK;
        _VECTORRECTANGLE r{};
        r.Object = yx::vflt::ObjectHead(VECTOR_RECTANGLE, sizeof r);
        r.Point[0] = Pt(0);
        r.Point[1] = Pt(2 * v);
        r.Pen = ClosedPen();
        r.Brush = m_brush;
        return Add(VECTOR_RECTANGLE, &r.Object);
    }
    case 12: {
        if (n != 3 * v) return YX_OK;
        _VECTORCIRCLE c{};
        c.Object = yx::vflt::ObjectHead(VECTOR_CIRCLE, sizeof c);
        c.Point = Pt(0);
        c.Radius = Vdc(&m_e.data[2 * v]);
        c.Pen = ClosedPen();
        c.Brush = m_brush;
        return Add(VECTOR_CIRCLE, &c.Object);
    }
    case 15: return n == 7 * v ? ArcElement(false) : YX_OK;
    case 16: return n == 7 * v + 2 ? ArcElement(true) : YX_OK;
    case 17: return n == 6 * v ? EllipseElement() : YX_OK;
    default: return YX_OK;
    }
}

int Parser::ArcElement(bool close) {
    const size_t v = VdcSize();
    const _VECTORPOINT c = Pt(0), sv = Pt(2 * v), ev = Pt(4 * v);
    // The vectors are relative to the centre, while the angle function gets points, so the centre
    // is added.
    const _VECTORPOINT s{c.x + sv.x, c.y + sv.y, 0, 0}, e{c.x + ev.x, c.y + ev.y, 0, 0};
    const double start = Y_VecPointFindAngle(&c, &s), end = Y_VecPointFindAngle(&c, &e);
    // arcs run counter-clockwise from the start vector to the end vector
    double sweep = std::fmod(end - start, 360.0);
    // Keeps the sweep above 0 and at most 360: from 270 to 90, fmod gives -180 and the sweep is
    // 180; equal angles make a full circle.
    if (sweep <= 0) sweep += 360;
    const double r = Vdc(&m_e.data[6 * v]);
    if (!close) {
        _VECTORARC a{};
        a.Object = yx::vflt::ObjectHead(VECTOR_ARC, sizeof a);
        a.Point = c;
        a.Radius = r;
        a.StartAngle = start;
        a.SweepAngle = sweep;
        a.Pen = m_pen;
        return Add(VECTOR_ARC, &a.Object);
    }
    const int type = yx::flt::Be16(&m_e.data[7 * v]) == 0 ? VECTOR_PIE : VECTOR_CHORD;
    _VECTORPIE p{};
    p.Object = yx::vflt::ObjectHead(type, sizeof p);
    p.Point = c;
    p.Radius = r;
    p.StartAngle = start;
    p.SweepAngle = sweep;
    p.Pen = ClosedPen();
    p.Brush = m_brush;
    return Add(type, &p.Object);
}

int Parser::EllipseElement() {
    const size_t v = VdcSize();
    const _VECTORPOINT c = Pt(0);
    double rx = 0, ry = 0;
    for (size_t k = 1; k <= 2; ++k) {
        const _VECTORPOINT q = Pt(2 * v * k);
        // The two end points may come in either order: centre (100,50) with (130,50) and (100,70)
        // gives rx 30 and ry 20. If both lie on one axis, the other radius stays 0 and the test
        // below drops the ellipse.
        if (q.x == c.x) ry = std::fabs(q.y - c.y);
        else if (q.y == c.y) rx = std::fabs(q.x - c.x);
        else return YX_OK; // oblique diameters are not read
    }
    if (rx < 0.001 || ry < 0.001) return YX_OK;
    _VECTORELLIPSE e{};
    e.Object = yx::vflt::ObjectHead(VECTOR_ELLIPSE, sizeof e);
    e.Point = c;
    e.RadiusX = rx;
    e.RadiusY = ry;
    e.Pen = ClosedPen();
    e.Brush = m_brush;
    return Add(VECTOR_ELLIPSE, &e.Object);
}

int Parser::Text(size_t skip) {
    const std::vector<uint8_t> &p = m_e.data;
    // Seven fixed bytes come before the characters: the position in 0 to 3, two bytes not used
    // here and the length in byte 6, which is cut to what the element really holds.
    if (p.size() < 7 + skip) return YX_OK;
    const uint8_t *q = p.data() + skip;
    const size_t room = p.size() - skip - 7;
    const size_t len = std::min<size_t>(q[6], room);
    std::string text(reinterpret_cast<const char *>(q + 7), len);
    text.resize(std::strlen(text.c_str())); // up to an embedded zero
    _VECTORTEXT t{};
    t.Object = yx::vflt::ObjectHead(VECTOR_TEXT, sizeof t);
    t.Point = _VECTORPOINT{static_cast<double>(S16(q)), static_cast<double>(S16(q + 2)), 0, 0};
    t.Text = text.data();
    t.CharHeight = m_charHeight;
    t.Pen = m_pen;
    t.Brush = m_brush;
    t.Font.nSize = 60;
    t.Font.LogFont.lfCharSet = 1;
    if (m_haveFonts) {
        // the list's strings, each a length byte and its characters
        std::vector<std::string> names;
        for (size_t at = 0; at < m_fonts.size();) {
            const size_t k = std::min<size_t>(m_fonts[at], m_fonts.size() - at - 1);
            names.emplace_back(reinterpret_cast<const char *>(&m_fonts[at + 1]), k);
            at += 1 + k;
        }
        std::string face;
        if (!names.empty()) {
            face = names[0];
            // The font index counts from 1. The first name stands in when the index is below 2 or
            // past the list, or when a name up to it is empty: with three names, index 3 takes the
            // third, index 7 the first.
            if (m_fontIndex > 1 && static_cast<size_t>(m_fontIndex) <= names.size()) {
                bool empty = false;
                for (int i = 0; i < m_fontIndex; ++i) empty = empty || names[static_cast<size_t>(i)].empty();
                if (!empty) face = names[static_cast<size_t>(m_fontIndex - 1)];
            }
        }
        const size_t colon = face.find(':');
        if (colon != std::string::npos) face = face.substr(colon + 1);
        // 31 characters and the closing zero fill a LOGFONT face name; strcpy itself checks no
        // length.
        face = face.substr(0, 31).c_str();
        std::strcpy(t.Font.LogFont.lfFaceName, face.c_str());
    }
    return Add(VECTOR_TEXT, &t.Object);
}

int Parser::Attribute() {
    const std::vector<uint8_t> &p = m_e.data;
    const size_t n = p.size();
    const int v16 = n >= 2 ? S16(p.data()) : 0;
    switch (m_e.id) {
    case 2:
        if (n != 2) break;
        switch (v16) {
        case 2: m_pen.LogPen.lopnStyle = VECTOR_PS_DASH; break;
        case 3: m_pen.LogPen.lopnStyle = VECTOR_PS_DOT; break;
        case 4: m_pen.LogPen.lopnStyle = VECTOR_PS_DASHDOT; break;
        case 5: m_pen.LogPen.lopnStyle = VECTOR_PS_DASHDOTDOT; break;
        default: m_pen.LogPen.lopnStyle = VECTOR_PS_SOLID; break;
        }
        break;
    case 3:
        // Two bytes count in eighths: 20 gives a width of 2, and 7 gives 0.
        if (n == 2) m_pen.LogPen.lopnWidth.x = v16 / 8;
        if (n == 4) m_pen.LogPen.lopnWidth.x = v16; // a scaled width as we write it: the whole part
        break;
    // One pen serves lines and edges: ids 4 and 29 set the same colour, so the later one holds for
    // both.
    case 4: case 29:
        if (n >= 1) m_pen.LogPen.lopnColor = Colour(p.data(), n);
        break;
    case 10:
        if (n == 2) m_fontIndex = v16;
        break;
    case 15:
        if (n == 2) m_charHeight = yx::flt::Be16(p.data());
        break;
    case 22:
        if (n == 2) m_brush.LogBrush.lbStyle = v16 == 1 ? VECTOR_BS_SOLID : v16 == 3 ? VECTOR_BS_HATCHED : VECTOR_BS_HOLLOW;
        break;
    case 23:
        // A two-byte index has its low byte second, so 00 05 picks entry 5.
        if (n >= 1) m_brush.LogBrush.lbColor = Colour(p.data(), n, n == 2 ? 1 : 0);
        break;
    case 24: {
        if (n != 2) break;
        // The styles move down by one, except that 3 and 4 trade places: 3 gives 3 and 4 gives 2.
        // Values outside 1 to 6 give 0.
        static const int kHatch[7] = {0, 0, 1, 3, 2, 4, 5};
        m_brush.LogBrush.lbHatch = static_cast<ULONG_PTR>(v16 >= 1 && v16 <= 6 ? kHatch[v16] : 0);
        break;
    }
    case 30:
        if (n == 2) m_edgesInvisible = v16 == 0;
        break;
    case 34: {
        std::lock_guard<std::mutex> g(g_tableLock);
        COLORREF *t = Table().c;
        // Up to 766 bytes hold a one-byte start index and 3 bytes a colour, which is room for (766
        // - 1) / 3 = 255 colours; longer lists have a two-byte start and 6 bytes a colour. Seven
        // bytes starting with 10 set entries 10 and 11; a start of 254 sets at most two.
        if (n < 767) {
            if (n < 1) break;
            size_t at = p[0];
            for (size_t i = 0; i < (n - 1) / 3 && i < 255 && at + i < 256; ++i)
                t[at + i] = Direct(&p[1 + 3 * i], 1);
        } else {
            const size_t at = yx::flt::Be16(p.data());
            for (size_t i = 0; i < (n - 2) / 6 && i < 255 && at + i < 256; ++i)
                t[at + i] = Direct(&p[2 + 6 * i], 2);
        }
        break;
    }
    default: break;
    }
    return YX_OK;
}

} // namespace

int ReadCgm(YFILE f, _VECTORHANDLE *d, bool infoMode) {
    // Each read gets a new Parser, so pen, brush, fonts and extents start from their defaults;
    // only the colour table carries over.
    auto *p = new (std::nothrow) Parser(f, d, infoMode);
    if (!p) return YX_ERR_NO_MEMORY;
    const int s = p->Run();
    delete p;
    return s;
}

} // namespace yx::cgm
