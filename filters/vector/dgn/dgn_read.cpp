// Reading design-file elements into one layer: lines, line strings, shapes,
// curves, B-spline poles, ellipses, arcs, texts and the colour table.
// Every length and count taken from an element is checked against the
// bytes the element actually holds before anything is read through it.
#include "dgn_internal.h"

#include <flt_io.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace yx::dgn {

// A VAX F-float is two little-endian words: the first holds the sign (bit 15), the exponent (bits
// 7-14) and the top seven mantissa bits, the second the low sixteen. Bytes 80 40 00 00 give
// exponent 129 and mantissa 0, hence 1.0. Callers pass the start of 8-byte fields too; the last
// four bytes, which only add precision, are not read.
double VaxFloat(const uint8_t *p) {
    const uint32_t a = yx::flt::Le32(p);
    const int e = static_cast<int>((a >> 7) & 0xFF);
    const uint32_t m = ((a & 0x7F) << 16) | (a >> 16);
    if (e == 0 && m == 0) return 0;
    double v = (1.0 + m / 8388608.0);
    v = std::ldexp(v, e - 129);
    return (a & 0x8000) ? -v : v;
}

namespace {

using yx::flt::Le16;

// 32-bit values are two little-endian words, the high word first.
int32_t Int32(const uint8_t *p) {
    // Swapping the halves restores the value: bytes 01 00 02 00 load as 0x00020001 and become
    // 0x00010002, 65538.
    const uint32_t v = yx::flt::Le32(p);
    return static_cast<int32_t>((v >> 16) | (v << 16));
}

constexpr COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }

// One pass over a design. A colour table changes m_colors for the elements after it, so elements
// must be handled in file order. m_el, m_points and m_text are scratch buffers reused from element
// to element.
class Reader {
public:
    // These colours hold until the design brings its own table; entries not set here stay black.
    Reader(YFILE h, _VECTORHANDLE *d) : m_in(h), m_d(d) {
        for (COLORREF &c : m_colors) c = 0;
        m_colors[1] = Rgb(0, 0, 255);
        m_colors[2] = Rgb(0, 255, 0);
        m_colors[3] = Rgb(255, 0, 0);
        m_colors[4] = Rgb(255, 255, 0);
        m_colors[5] = Rgb(255, 0, 255);
        m_colors[7] = Rgb(0, 255, 255);
        m_colors[9] = Rgb(63, 63, 63);
    }

    // Each element is read whole into m_el and then dispatched, so the handlers work on memory and
    // never touch the file. A file that stops before an end mark fails with YX_ERR_READ, and the
    // objects added so far stay in the drawing.
    int Run() {
        if (!m_in.Buffer(64 * 1024)) return YX_ERR_NO_MEMORY;
        uint8_t head[4];
        for (;;) {
            if (m_in.Read(head, 2) != YX_OK) return YX_ERR_READ;
            const int type = head[1] & 0x7F;
            // Must be tested before the length word is read, since the end mark may be the last
            // two bytes of the file.
            if (type == 127) break; // end of the design, a word alone
            if (m_in.Read(head + 2, 2) != YX_OK) return YX_ERR_READ;
            const uint32_t words = Le16(head + 2);
            // The count covers the words after the four header bytes: 34 words make a 72-byte
            // element, and the largest count, 65535, makes 131074 bytes.
            const size_t size = words * 2u + 4u;
            // The buffer grows but never shrinks, so it may hold bytes of an earlier element past
            // size. Handlers must go by the length they are given, not by m_el.size().
            if (m_el.size() < size) m_el.resize(size);
            std::memcpy(m_el.data(), head, 4);
            if (m_in.Read(m_el.data() + 4, size - 4) != YX_OK) return YX_ERR_READ;
            // The top bit of the type byte marks a deleted element; its body has been read by now,
            // so the next header lines up.
            if (!(head[1] & 0x80)) {
                const int s = Element(type, size);
                if (s != YX_OK) return s;
            }
            // An element without a body also ends the design, with success.
            if (words == 0) break;
        }
        yx::vflt::ResetView(m_d);
        return YX_OK;
    }

private:
    struct Symbology {
        _VECTORPEN pen{};
        _VECTORBRUSH brush{};
        bool hole = false;
    };

    // The 36-byte minimum makes the header fields up to e[35] readable here. An element of another
    // type is passed over without an error.
    int Element(int type, size_t size) {
        if (size < 36) return YX_OK; // no whole header: nothing to draw
        const uint8_t *e = m_el.data();
        size_t len = size;
        const uint16_t props = Le16(e + 32);
        if (props & 0x0800) {
            // the linkage index points at the attribute data, never past the element
            const size_t at = Le16(e + 30) * 2u + 32u;
            // Cutting the attribute data off lets the handlers tell 2D from 3D by exact length: an
            // index of 20 ends the element at 72 bytes. The cut can leave as few as 32 bytes, so
            // handlers check len before reading past the header.
            if (at < len) len = at;
        }
        switch (type) {
        case 3: return Line(e, len);
        case 4:
        case 6:
        case 11:
        case 21: return Poly(type, e, len);
        case 5:
            if ((e[0] & 0x3F) == 1) ColorTable(e, len);
            return YX_OK;
        case 15: return Ellipse(e, len);
        case 16: return Arc(e, len);
        case 17: return Text(e, len);
        default: return YX_OK;
        }
    }

    // Byte 34 packs the line style in its low three bits and the weight in the five above. 0x4A is
    // style 2 and weight 9, a dashed pen of width 3; weights 0 to 6 give width 0.
    Symbology SymbologyOf(const uint8_t *e) const {
        Symbology s;
        const uint16_t props = Le16(e + 32);
        const int style = e[34] & 7, weight = (e[34] >> 3) & 0x1F, index = e[35];
        // Colour index 0 is drawn with entry 1.
        const COLORREF c = m_colors[index == 0 ? 1 : index];
        static const int styles[8] = {VECTOR_PS_SOLID, VECTOR_PS_DOT,      VECTOR_PS_DASH,       VECTOR_PS_DASH,
                                      VECTOR_PS_DASHDOT, VECTOR_PS_DASH, VECTOR_PS_DASHDOTDOT, VECTOR_PS_DASHDOT};
        s.pen.nSize = 20;
        s.pen.LogPen.lopnStyle = static_cast<UINT>(styles[style]);
        s.pen.LogPen.lopnWidth.x = weight >= 7 ? weight - 6 : 0;
        s.pen.LogPen.lopnWidth.y = 1;
        s.pen.LogPen.lopnColor = c;
        s.brush.nSize = 16;
        s.hole = (props & 0x8000) != 0;
        s.brush.LogBrush.lbStyle = s.hole ? VECTOR_BS_HOLLOW : VECTOR_BS_SOLID;
        s.brush.LogBrush.lbColor = s.hole ? 0 : c;
        return s;
    }

    static _VECTOROBJECT HeadOf(int type, int size) { return yx::vflt::ObjectHead(type, size); }

    // The single layer is made with the first object, so a design with nothing to draw gets none.
    int Layer() {
        if (m_layer) return YX_OK;
        _VECTORLAYERDESC desc{};
        desc.nSize = 57;
        std::strcpy(desc.szName, "0");
        desc.bVisible = 1;
        int s = Y_VecAddLayer(m_d, &desc, &m_ref, 0);
        if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
        s = Y_VecSetActiveLayer(m_d, &m_ref);
        if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
        m_layer = true;
        return YX_OK;
    }

    // Layer() has to come first, because the object is passed on without naming a layer. AddObject
    // also charges the work budget; its refusal comes back as a status that ends the read.
    int Add(int type, void *desc, _VECTOROBJECT *out = nullptr) {
        int s = Layer();
        if (s != YX_OK) return s;
        _VECTOROBJECT o{};
        s = yx::vflt::AddObject(m_d, nullptr, type, desc, out ? out : &o);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    static _VECTORPOINT Point2(const uint8_t *p) {
        return _VECTORPOINT{static_cast<double>(Int32(p)), static_cast<double>(Int32(p + 4)), 0, 0};
    }
    static _VECTORPOINT Point3(const uint8_t *p) {
        return _VECTORPOINT{static_cast<double>(Int32(p)), static_cast<double>(Int32(p + 4)),
                            static_cast<double>(Int32(p + 8)), 0};
    }

    int Line(const uint8_t *e, size_t len) {
        const Symbology sy = SymbologyOf(e);
        if (sy.hole) return YX_OK;
        _VECTORLINE d{};
        d.Object = HeadOf(VECTOR_LINE, 108);
        // 52 bytes are the header and two 8-byte points, 60 the header and two 12-byte points. Any
        // other length is skipped.
        if (len == 52) {
            d.Point[0] = Point2(e + 36);
            d.Point[1] = Point2(e + 44);
        } else if (len == 60) {
            d.Point[0] = Point3(e + 36);
            d.Point[1] = Point3(e + 48);
        } else {
            return YX_OK;
        }
        d.Pen = sy.pen;
        return Add(VECTOR_LINE, &d);
    }

    int Poly(int type, const uint8_t *e, size_t len) {
        if (len < 38) return YX_OK;
        const size_t n = Le16(e + 36);
        if (n < 2) return YX_OK;
        size_t step;
        // The length must match the count exactly, which also bounds the reads below: three points
        // take 62 bytes in 2D and 74 in 3D.
        if (len == 38 + 8 * n) step = 8;
        else if (len == 38 + 12 * n) step = 12;
        else return YX_OK;
        m_points.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_points[i] = step == 8 ? Point2(e + 38 + 8 * i) : Point3(e + 38 + 12 * i);
        const Symbology sy = SymbologyOf(e);
        // Only type 6 is closed and filled; the other types, curves and B-spline poles included,
        // become straight segments through their points.
        if (type == 6) {
            _VECTORCURVECLOSED d{};
            d.Object = HeadOf(VECTOR_POLYGON, 80);
            // The descriptor borrows m_points, which the next such element overwrites.
            d.Point = m_points.data();
            d.PointCount = static_cast<int32_t>(n);
            d.Pen = sy.pen;
            d.Brush = sy.brush;
            d.PolyFillMode = 1;
            return Add(VECTOR_POLYGON, &d);
        }
        _VECTORCURVEOPENED d{};
        d.Object = HeadOf(VECTOR_POLYLINE, 60);
        d.Point = m_points.data();
        d.PointCount = static_cast<int32_t>(n);
        d.Pen = sy.pen;
        return Add(VECTOR_POLYLINE, &d);
    }

    void ColorTable(const uint8_t *e, size_t len) {
        if (len < 38 + 256 * 3) return;
        // the first triplet is the background, entry 255; entries 0 to 254 follow
        for (int i = 0; i < 256; ++i) {
            // The mask wraps the index: entry 0 takes the second triplet, entry 255 the first.
            const uint8_t *c = e + 38 + 3 * ((i + 1) & 0xFF);
            m_colors[i] = Rgb(c[0], c[1], c[2]);
        }
        if (m_colors[1] == m_colors[0]) m_colors[1] = 0;
    }

    int Ellipse(const uint8_t *e, size_t len) {
        _VECTORELLIPSE d{};
        d.Object = HeadOf(VECTOR_ELLIPSE, 112);
        // 72 is a centre of two 8-byte values at offset 56, 92 one of three at offset 68.
        if (len == 72) {
            d.Point = _VECTORPOINT{VaxFloat(e + 56), VaxFloat(e + 64), 0, 0};
        } else if (len == 92) {
            d.Point = _VECTORPOINT{VaxFloat(e + 68), VaxFloat(e + 76), VaxFloat(e + 84), 0};
        } else {
            return YX_OK;
        }
        d.RadiusX = VaxFloat(e + 36);
        d.RadiusY = VaxFloat(e + 44);
        const Symbology sy = SymbologyOf(e);
        d.Pen = sy.pen;
        d.Brush = sy.brush;
        return Add(VECTOR_ELLIPSE, &d);
    }

    int Arc(const uint8_t *e, size_t len) {
        _VECTORARC d{};
        d.Object = HeadOf(VECTOR_ARC, 104);
        if (len == 80) {
            d.Point = _VECTORPOINT{VaxFloat(e + 64), VaxFloat(e + 72), 0, 0};
        } else if (len == 92) {
            d.Point = _VECTORPOINT{VaxFloat(e + 68), VaxFloat(e + 76), VaxFloat(e + 84), 0};
        } else {
            return YX_OK;
        }
        // Angles count 360000 to the degree: 16200000 gives 45.
        d.StartAngle = Int32(e + 36) / 360000;
        d.SweepAngle = Int32(e + 40) / 360000;
        const double a = VaxFloat(e + 44), b = VaxFloat(e + 52);
        // The arc is circular, so unequal axes are reduced to the smaller one.
        d.Radius = a < b ? a : b;
        d.Pen = SymbologyOf(e).pen;
        return Add(VECTOR_ARC, &d);
    }

    int Text(const uint8_t *e, size_t len) {
        if (len < 60) return YX_OK;
        const int just = e[37];
        bool is3d;
        size_t n;
        // elements are whole words: an odd count leaves a pad byte
        auto fits = [len](size_t head, size_t count) { return len == head + count || (count & 1 && len == head + count + 1); };
        // The form is the one whose character count explains the length: five characters in 2D
        // make 65 bytes, or 66 with the pad. e[74] is read only once len reaches 76.
        if (fits(60, e[58])) {
            is3d = false;
            n = e[58];
        } else if (len >= 76 && fits(76, e[74])) {
            is3d = true;
            n = e[74];
        } else {
            return YX_OK;
        }
        _VECTORTEXT d{};
        d.Object = HeadOf(VECTOR_TEXT, 184);
        double rotation = 0;
        if (!is3d) {
            const int32_t lengthMult = Int32(e + 38), heightMult = Int32(e + 42);
            if (lengthMult == heightMult) {
                // as GDAL writes them: both from the text's height, in thousandths
                // of a sixth of a unit; characters of their natural width
                d.CharWidth = 0;
                d.CharHeight = heightMult * 6.0 / 1000;
            } else {
                d.CharWidth = lengthMult / 50;
                d.CharHeight = heightMult / 50;
            }
            rotation = Int32(e + 46) * (1.0 / 360000);
            d.Point = Point2(e + 50);
        } else {
            d.CharWidth = Int32(e + 38) * 6.0;
            d.CharHeight = Int32(e + 42) * 6.0;
            d.Point = Point3(e + 62);
        }
        m_text.assign(e + (is3d ? 76 : 60), e + (is3d ? 76 : 60) + n);
        // The element's text carries no terminator of its own.
        m_text.push_back(0);
        d.Text = reinterpret_cast<char *>(m_text.data());
        static const struct {
            int just, flags;
        } align[] = {{1, 8}, {2, 4}, {6, 2}, {7, 10}, {8, 6}, {12, 1}, {13, 9}, {14, 5}};
        // Justifications not in the table leave the flags at 0. Combined ones add up: 7 gets 10,
        // the 8 of 1 plus the 2 of 6.
        for (const auto &a : align)
            if (a.just == just) d.Flags = a.flags;
        const Symbology sy = SymbologyOf(e);
        d.Pen = sy.pen;
        d.Brush = sy.brush;
        d.Font.nSize = 64;
        d.Font.LogFont.lfCharSet = 1;
        std::strcpy(d.Font.LogFont.lfFaceName, "Arial");
        _VECTOROBJECT o{};
        int s = Add(VECTOR_TEXT, &d, &o);
        if (s != YX_OK) return s; // the first failure is the text's status
        _VECTORPOINT r{};
        if ((s = Y_VecGetRotation(m_d, &r)) != YX_OK) return s;
        // The text's own angle is added to the rotation the drawing reports, and the sum is
        // applied to the new object alone, with its insertion point.
        r.z += rotation;
        if (r.x == 0 && r.y == 0 && r.z == 0) return YX_OK; // turning by nothing
        s = Y_VecSetRotation(m_d, &r, &o, &d.Point, 0);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    yx::flt::Reader m_in;
    _VECTORHANDLE *m_d;
    _VECTORLAYER m_ref{};
    bool m_layer = false;
    COLORREF m_colors[256];
    std::vector<uint8_t> m_el = std::vector<uint8_t>(1024);
    std::vector<_VECTORPOINT> m_points;
    std::vector<uint8_t> m_text;
};

} // namespace

// The caller keeps ownership of both the handle and the drawing.
int ReadDgn(YFILE h, _VECTORHANDLE *d) {
    Reader r(h, d);
    return r.Run();
}

} // namespace yx::dgn
