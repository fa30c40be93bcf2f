// PICT drawings: the drawing opcodes of a picture as objects of a vector
// drawing, and drawings written as pictures of drawing opcodes. The vector
// kernel is bound by name for each request.
#include "pct_vector.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace yx::flt;

namespace yx::pct {

namespace {

// ---- the kernel, bound by name ----------------------------------------------
struct Kernel {
    // Stays null unless Load binds everything. Importer, Exporter and OwnedDrawing hold references
    // to this object and call through its pointers, so it must outlive them.
    HMODULE mod = nullptr;
    decltype(&Y_VecGetSize) GetSize = nullptr;
    decltype(&Y_VecFree) Free = nullptr;
    decltype(&Y_VecInit) Init = nullptr;
    decltype(&Y_VecEmpty) Empty = nullptr;
    decltype(&Y_VecSetParallelogram) SetParallelogram = nullptr;
    decltype(&Y_VecSetOrigin) SetOrigin = nullptr;
    decltype(&Y_VecSetCamera) SetCamera = nullptr;
    decltype(&Y_VecInitObject) InitObject = nullptr;
    decltype(&Y_VecAddObject) AddObject = nullptr;
    decltype(&Y_VecPointCopy) PointCopy = nullptr;
    decltype(&Y_VecAddLayer) AddLayer = nullptr;
    decltype(&Y_VecSetActiveLayer) SetActiveLayer = nullptr;
    decltype(&Y_VecEnumLayers) EnumLayers = nullptr;
    decltype(&Y_VecEnumObjectsInLayer) EnumObjectsInLayer = nullptr;
    decltype(&Y_VecGetObject) GetObject = nullptr;
    decltype(&Y_VecFreeObject) FreeObject = nullptr;

    template <class F> bool Bind(F &f, const char *name) {
        // The address is copied byte for byte because FARPROC and the entry's real type differ;
        // the assertion makes sure both have the same size. Taking each member's type from the
        // header's declaration keeps calls checked by the compiler.
        FARPROC p = GetProcAddress(mod, name);
        static_assert(sizeof f == sizeof p);
        std::memcpy(&f, &p, sizeof f);
        return f != nullptr;
    }
    // All sixteen entries, or none.
    bool Load() {
        mod = LoadLibraryA("libyxveckernel");
        if (!mod) return false;
        const bool ok = Bind(GetSize, "Y_VecGetSize") && Bind(Free, "Y_VecFree") && Bind(Init, "Y_VecInit") &&
                        Bind(Empty, "Y_VecEmpty") && Bind(SetParallelogram, "Y_VecSetParallelogram") &&
                        Bind(SetOrigin, "Y_VecSetOrigin") && Bind(SetCamera, "Y_VecSetCamera") &&
                        Bind(InitObject, "Y_VecInitObject") && Bind(AddObject, "Y_VecAddObject") &&
                        Bind(PointCopy, "Y_VecPointCopy") && Bind(AddLayer, "Y_VecAddLayer") &&
                        Bind(SetActiveLayer, "Y_VecSetActiveLayer") && Bind(EnumLayers, "Y_VecEnumLayers") &&
                        Bind(EnumObjectsInLayer, "Y_VecEnumObjectsInLayer") && Bind(GetObject, "Y_VecGetObject") &&
                        Bind(FreeObject, "Y_VecFreeObject");
        // Clearing mod after the release keeps the destructor from freeing the library a second
        // time. Entries bound before the failing one still hold old addresses, so nothing may be
        // called after a false result.
        if (!ok) {
            FreeLibrary(mod);
            mod = nullptr;
        }
        return ok;
    }
    ~Kernel() {
        if (mod) FreeLibrary(mod);
    }
};

_VECTORPEN MakePen(int style) {
    // Fields not set here stay zero, so a new pen is black until a colour opcode changes it.
    // MakeBrush does the same.
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnStyle = static_cast<UINT>(style);
    p.LogPen.lopnWidth.x = 1;
    return p;
}
_VECTORBRUSH MakeBrush(int style) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = static_cast<UINT>(style);
    return b;
}

// QuickDraw's eight colour constants of the old colour opcodes.
COLORREF OldColour(uint32_t c) {
    switch (c) {
    case 30: return RGB(255, 255, 255);
    case 205: return RGB(255, 0, 0);
    case 341: return RGB(0, 255, 0);
    case 409: return RGB(0, 0, 255);
    case 273: return RGB(0, 255, 255);
    case 137: return RGB(255, 0, 255);
    case 69: return RGB(255, 255, 0);
    default: return RGB(0, 0, 0); // 33 and anything unknown
    }
}

// ---- import -------------------------------------------------------------------
class Importer {
public:
    Importer(Kernel &k, _VECTORHANDLE *h, YFILE f) : m_k(k), m_h(h), m_in(f) {}

    // Empties the drawing, checks the header, then alternates ReadOpcode, which loads one opcode's
    // data into m_data, with Handle, which acts on it. An error part way leaves the objects added
    // so far in the drawing; VectorLoad frees them.
    int Parse() {
        int s = m_k.Empty(m_h);
        if (s != YX_OK) return s;
        if (!m_in.Buffer(1024)) return YX_ERR_NO_MEMORY;
        uint8_t head[20];
        if (m_in.Seek(512) != YX_OK || m_in.Read(head, 12) != YX_OK) return YX_ERR_READ;
        if (head[10] == 0x11 && head[11] == 0x01) {
            // The first opcode follows at 524, where the reader already stands.
            m_version = 1;
        } else {
            if (m_in.Read(head + 12, 8) != YX_OK) return YX_ERR_READ;
            if (head[10] != 0x00 || head[11] != 0x11 || head[12] != 0x02 || head[13] != 0xFF || head[14] != 0x0C ||
                head[15] != 0x00)
                return YX_ERR_READ;
            m_version = 2;
            // Passes over the rest of the header opcode's data, whatever its form, to the first
            // drawing opcode.
            if (m_in.Seek(552) != YX_OK) return YX_ERR_READ;
        }
        for (;;) {
            uint32_t op;
            s = ReadOpcode(op);
            if (s != YX_OK) return s;
            // The end opcode is the one way out of the loop with success. A picture that breaks
            // off before it fails in ReadOpcode.
            if (op == 0xFF) break;
            s = Handle(op);
            if (s != YX_OK) return s;
        }
        m_k.SetParallelogram(m_h, nullptr, nullptr);
        m_k.SetOrigin(m_h, nullptr);
        m_k.SetCamera(m_h, nullptr);
        return YX_OK;
    }

private:
    // Replaces the previous opcode's data. With n of 0 the vector is left empty and the reader is
    // not asked for anything, which is how opcodes without data succeed.
    int Read(size_t n) {
        m_data.resize(n);
        return n ? m_in.Read(m_data.data(), n) : YX_OK;
    }
    int More(size_t n) { // appends n bytes to the data
        const size_t at = m_data.size();
        // Resizing may move the buffer, so the write position is kept as an offset and the pointer
        // is taken afterwards.
        m_data.resize(at + n);
        return n ? m_in.Read(m_data.data() + at, n) : YX_OK;
    }

    // Leaves the opcode's whole data in m_data, with any size word or count included, since Handle
    // and Polygon work from fixed offsets in it. The exception is the range with 32-bit lengths,
    // which leaves it empty.
    int ReadOpcode(uint32_t &op) {
        uint8_t b[2];
        if (m_in.Read(b, m_version == 1 ? 1 : 2) != YX_OK) return YX_ERR_READ;
        op = m_version == 1 ? b[0] : Be16(b);
        // Bitmap opcodes end the import here, unlike in Scan, which looks for them. Codes above
        // 0xFF are refused as well, so the chain below only has to cover one byte.
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || (op >= 0x12 && op <= 0x14) ||
            (op >= 0x75 && op <= 0x77) || (op >= 0x85 && op <= 0x87) || op > 0xFF)
            return YX_ERR_FORMAT;
        int s;
        size_t fixed = 0;
        bool sized = true;
        if (op == 0x00 || (op >= 0x17 && op <= 0x19) || op == 0x1C || op == 0x1E || (op >= 0x38 && op <= 0x3F) ||
            (op >= 0x48 && op <= 0x4F) || (op >= 0x58 && op <= 0x5F) || (op >= 0x78 && op <= 0x7F) ||
            (op >= 0x88 && op <= 0x8B) || (op >= 0x8D && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF) || op == 0xFF)
            fixed = 0;
        else if (op == 0x04 || op == 0x11 || op == 0x8C) fixed = 1;
        else if (op == 0x03 || op == 0x05 || op == 0x08 || op == 0x0D || op == 0x15 || op == 0x16 || op == 0x23 ||
                 op == 0xA0)
            fixed = 2;
        else if (op == 0x06 || op == 0x07 || op == 0x0B || op == 0x0C || op == 0x0E || op == 0x0F || op == 0x21 ||
                 (op >= 0x68 && op <= 0x6F))
            fixed = 4;
        else if (op == 0x1A || op == 0x1B || op == 0x1D || op == 0x1F || op == 0x22) fixed = 6;
        else if (op == 0x02 || op == 0x09 || op == 0x0A || op == 0x10 || op == 0x20 || (op >= 0x30 && op <= 0x37) ||
                 (op >= 0x40 && op <= 0x47) || (op >= 0x50 && op <= 0x57))
            fixed = 8;
        else if (op >= 0x60 && op <= 0x67) fixed = 12;
        else sized = false;
        if (sized) {
            s = Read(fixed);
        } else if (op == 0x01 || (op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) ||
                   (op >= 0x70 && op <= 0x74) || (op >= 0x80 && op <= 0x84) || (op >= 0x92 && op <= 0x97) ||
                   (op >= 0x9A && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) {
            s = Read(2); // the first word counts itself
            // A triangle has a size of 22, so 20 bytes follow the first word. The lower limit of 2
            // keeps a size of 0 or 1 from wrapping around to a huge length.
            if (s == YX_OK) s = More(std::max<size_t>(Be16(m_data.data()), 2) - 2);
        } else if (op == 0x28) {
            s = Read(5);
            if (s == YX_OK) s = More(m_data[4]);
        } else if (op == 0x29 || op == 0x2A) {
            s = Read(2);
            if (s == YX_OK) s = More(m_data[1]);
        } else if (op == 0x2B) {
            s = Read(3);
            if (s == YX_OK) s = More(m_data[2]);
        } else if (op == 0xA1) {
            s = Read(4);
            // This length does not count the four bytes already read, so nothing is taken off.
            if (s == YX_OK) s = More(Be16(m_data.data() + 2));
        } else { // 0xD0-0xFE: skipped by their 32-bit length
            // The length may run to gigabytes, so the data is skipped rather than stored.
            uint8_t len[4];
            s = m_in.Read(len, 4);
            if (s == YX_OK) s = m_in.Skip(Be32(len));
            if (s != YX_OK) s = YX_ERR_READ;
            m_data.clear();
            return s;
        }
        if (s != YX_OK) return YX_ERR_READ;
        // Version 2 opcodes start on even offsets, so one byte of data is followed by one of
        // padding. The pad is not added to m_data, because Handle compares its size with exact
        // values.
        if (m_version == 2 && (m_data.size() & 1)) {
            uint8_t pad;
            if (m_in.Read(&pad, 1) != YX_OK) return YX_ERR_READ;
        }
        return YX_OK;
    }

    // The vertical value comes first and grows downwards in a picture, while y grows upwards in
    // the drawing, so it changes sign: 00 0A 00 14 is v 10, h 20 and gives (20, -10).
    _VECTORPOINT Point(const uint8_t *p) const { // (v, h)
        return _VECTORPOINT{static_cast<double>(static_cast<int16_t>(Be16(p + 2))),
                            -static_cast<double>(static_cast<int16_t>(Be16(p))), 0, 0};
    }

    int Add(int type, int size, _VECTOROBJECT &head) {
        // The single layer is made with the first object, so a picture that draws nothing gets
        // none. The flag is set only after both calls succeed.
        if (!m_layered) {
            _VECTORLAYERDESC d{};
            d.nSize = 57;
            d.szName[0] = '0';
            d.bVisible = 1;
            _VECTORLAYER layer{};
            int s = m_k.AddLayer(m_h, &d, &layer, 0);
            if (s == YX_OK) s = m_k.SetActiveLayer(m_h, &layer);
            if (s != YX_OK) return s;
            m_layered = true;
        }
        // Size and type are filled in after this call, so that it cannot overwrite them. The size
        // is that of the whole record around head, not of head alone.
        m_k.InitObject(&head);
        head.nSize = size;
        head.nType = type;
        return m_k.AddObject(m_h, nullptr, type, &head, nullptr);
    }

    int AddLine(const _VECTORPOINT &a, const _VECTORPOINT &b) {
        _VECTORLINE l{};
        l.Point[0] = a, l.Point[1] = b;
        l.Pen = m_pen;
        return Add(VECTOR_LINE, 108, l.Object);
    }

    // pen and brush of a verb: frame, paint or fill
    void Verb(uint32_t op, _VECTORPEN &pen, _VECTORBRUSH &brush) const {
        // The low three bits are the verb, and the same numbers serve every shape: 0x30, 0x38 and
        // 0x50 all give 0. Handle lets through only 0, 1 and 4, so the default here means 4.
        switch (op & 7) {
        case 0: pen = m_pen, brush = m_hollow; break;
        case 1: pen = m_pen, brush = m_fill; break;
        default: pen = m_noPen, brush = m_fill; break; // fill
        }
    }

    int Rectangle(uint32_t op, const _VECTORPOINT *c) {
        _VECTORRECTANGLE r{};
        m_k.PointCopy(&r.Point[0], &c[0]);
        m_k.PointCopy(&r.Point[1], &c[1]);
        Verb(op, r.Pen, r.Brush);
        return Add(VECTOR_RECTANGLE, 124, r.Object);
    }

    int Oval(uint32_t op, const _VECTORPOINT *c) {
        _VECTORELLIPSE e{};
        e.Point = _VECTORPOINT{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2, 0, 0};
        e.RadiusX = (c[1].x - c[0].x) / 2;
        e.RadiusY = (c[1].y - c[0].y) / 2;
        Verb(op, e.Pen, e.Brush);
        return Add(VECTOR_ELLIPSE, 112, e.Object);
    }

    int ArcOf(const _VECTORPOINT *c, uint16_t a, uint16_t b) {
        _VECTORARC arc{};
        arc.Point = _VECTORPOINT{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2, 0, 0};
        // The arc has one radius, so it takes half the shorter side of its box: 40 by 20 gives 10.
        arc.Radius = std::min(std::fabs(c[1].x - c[0].x), std::fabs(c[1].y - c[0].y)) / 2;
        arc.StartAngle = a;
        arc.SweepAngle = static_cast<double>(b) - a;
        arc.Pen = m_pen;
        return Add(VECTOR_ARC, 104, arc.Object);
    }

    int Polygon(uint32_t op) {
        // The shortest record is the size word and the rectangle, 2 + 8 bytes. Shorter ones, and
        // those with fewer than two points, are ignored without failing the import.
        if (m_data.size() < 10) return YX_OK;
        // the size word, the bounding rectangle, then the points
        const size_t n = (std::min<size_t>(Be16(m_data.data()), m_data.size()) - 10) / 4;
        if (Be16(m_data.data()) < 10 || n < 2) return YX_OK;
        m_points.clear();
        for (size_t i = 0; i < n; ++i) m_points.push_back(Point(m_data.data() + 10 + 4 * i));
        // Two points enclose no area, so they become a line with the current pen, whatever the
        // verb. Exporter writes the line steps of a polydraw object as such two-point polygons.
        if (n == 2) return AddLine(m_points[0], m_points[1]);
        _VECTORCURVECLOSED poly{};
        // Points straight into m_points, which therefore must not change until Add has returned.
        poly.Point = m_points.data();
        poly.PointCount = static_cast<int32_t>(n);
        Verb(op, poly.Pen, poly.Brush);
        poly.PolyFillMode = 1;
        return Add(VECTOR_POLYGON, 80, poly.Object);
    }

    static COLORREF Rgb(const uint8_t *d) { return RGB(d[1], d[3], d[5]); }

    int Handle(uint32_t op) {
        // May be null when the opcode has no data. The colour cases read d without a test because
        // ReadOpcode has fixed their sizes at 4 or 6 bytes.
        const uint8_t *d = m_data.data();
        const size_t n = m_data.size();
        switch (op) {
        case 0x07:
            // Only the first of the two pen size words is used, as the drawing's pen has a single
            // width. 0xFFFF is taken as 1.
            if (n == 4) m_pen.LogPen.lopnWidth.x = Be16(d) == 0xFFFF ? 1 : Be16(d);
            return YX_OK;
        case 0x0E: m_pen.LogPen.lopnColor = OldColour(Be32(d)); return YX_OK;
        case 0x0F: m_fill.LogBrush.lbColor = OldColour(Be32(d)); return YX_OK;
        case 0x1A: m_pen.LogPen.lopnColor = Rgb(d); return YX_OK;
        case 0x1B: m_fill.LogBrush.lbColor = Rgb(d); return YX_OK;
        case 0x20: return n == 8 ? AddLine(Point(d), Point(d + 4)) : YX_OK;
        case 0x30: case 0x31: case 0x34: case 0x40: case 0x41: case 0x44:
            if (n != 8) return YX_OK;
            // Kept for the opcodes from 0x38 and 0x48, which carry no data and repeat the last
            // rectangle. Rectangles and the 0x40 group share this memory and are both drawn as
            // plain rectangles. Ovals and arcs each have their own.
            m_rect[0] = Point(d), m_rect[1] = Point(d + 4);
            return Rectangle(op, m_rect);
        case 0x38: case 0x39: case 0x3C: case 0x48: case 0x49: case 0x4C: return Rectangle(op, m_rect);
        case 0x50: case 0x51: case 0x54:
            if (n != 8) return YX_OK;
            m_oval[0] = Point(d), m_oval[1] = Point(d + 4);
            return Oval(op, m_oval);
        case 0x58: case 0x59: case 0x5C: return Oval(op, m_oval);
        case 0x60: case 0x61: case 0x64:
            if (n != 12) return YX_OK;
            m_arc[0] = Point(d), m_arc[1] = Point(d + 4);
            return ArcOf(m_arc, Be16(d + 8), Be16(d + 10));
        // Draws in the last arc's box, with new angles.
        case 0x68: case 0x69: case 0x6C: return n == 4 ? ArcOf(m_arc, Be16(d), Be16(d + 2)) : YX_OK;
        case 0x70: case 0x71: case 0x74: return Polygon(op);
        // Opcodes without a case, such as text and clipping, are skipped; their data has already
        // been read, so the reader stands at the next opcode.
        default: return YX_OK;
        }
    }

    Kernel &m_k;
    _VECTORHANDLE *m_h;
    Reader m_in;
    int m_version = 0;
    std::vector<uint8_t> m_data;
    bool m_layered = false;
    // m_pen and m_fill are the current state, changed by colour and size opcodes and copied into
    // each object as it is added. m_noPen and m_hollow stay as made here.
    _VECTORPEN m_pen = MakePen(VECTOR_PS_SOLID), m_noPen = MakePen(VECTOR_PS_NULL);
    _VECTORBRUSH m_fill = MakeBrush(VECTOR_BS_SOLID), m_hollow = MakeBrush(VECTOR_BS_HOLLOW);
    _VECTORPOINT m_rect[2]{}, m_oval[2]{}, m_arc[2]{};
    std::vector<_VECTORPOINT> m_points;
};

// ---- export -------------------------------------------------------------------
class Exporter {
public:
    Exporter(Kernel &k, _VECTORHANDLE *h, Writer &out) : m_k(k), m_h(h), m_out(out) {
        const _VECTORPOINT &lo = h->Geometry.ExtentMin, &hi = h->Geometry.ExtentMax;
        m_minX = lo.x, m_minY = lo.y, m_maxY = hi.y;
        const double w = hi.x - lo.x, hgt = hi.y - lo.y;
        // The shorter side becomes 8636 units: an extent of 200 by 100 has a scale of 86.36 and a
        // frame of 17272 by 8636. The test avoids a division by zero; with scale 0 every
        // coordinate is written as 0.
        m_scale = w > 0 && hgt > 0 ? 8636 / std::min(w, hgt) : 0;
        m_w = Word(m_scale * w), m_h16 = Word(m_scale * hgt);
    }

    int Run() {
        // Header and frame come to 552 bytes, 512 + 40, so the first drawing opcode lands where
        // Recognise and Importer seek to. The version word after 0x0C00 is 0xFFFF rather than
        // 0xFFFE, so Recognise keeps the frame written here.
        std::vector<uint8_t> head(512, 0);
        auto put16 = [&](uint32_t v) { head.push_back(static_cast<uint8_t>(v >> 8)), head.push_back(static_cast<uint8_t>(v)); };
        auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
        put16(0);
        put16(0), put16(0), put16(static_cast<uint16_t>(m_h16)), put16(static_cast<uint16_t>(m_w));
        put16(0x0011), put16(0x02FF), put16(0x0C00), put32(0xFFFFFFFFu);
        // The sizes are 16.16 fixed-point numbers, hence the shift: 17272 is 0x4378 and is written
        // as 0x43780000.
        put32(0), put32(0), put32(static_cast<uint32_t>(m_w) << 16), put32(static_cast<uint32_t>(m_h16) << 16);
        put32(0);
        int s = m_out.Write(head.data(), head.size());
        if (s != YX_OK) return s;
        // Calls Layer for the layers, which passes their objects to Obj and so to Object, where
        // the records are written.
        s = m_k.EnumLayers(m_h, Layer, this);
        if (s != YX_OK) return s;
        const uint8_t end[2] = {0x00, 0xFF};
        s = m_out.Write(end, 2);
        // The end opcode has to be written before the flush, whose result is returned so that a
        // late write error still reaches the caller.
        return s == YX_OK ? m_out.Flush() : s;
    }

private:
    // Rounded, and kept inside a signed 16-bit word.
    static int16_t Word(double v) {
        // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. The limits are applied before the
        // cast, which could not represent larger values.
        const double r = std::floor(v + 0.5);
        return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
    }
    void Pt(std::vector<uint8_t> &b, const _VECTORPOINT &p) const {
        // Vertical comes first, measured down from the top of the extent. With x from 0 to 200, y
        // from 0 to 100 and scale 86.36, the point (50, 75) gives v 2159 and h 4318.
        Put16(b, static_cast<uint16_t>(Word(m_scale * (m_maxY - p.y))));
        Put16(b, static_cast<uint16_t>(Word(m_scale * (p.x - m_minX))));
    }
    static void Put16(std::vector<uint8_t> &b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    // Keeps the three colour bytes and writes pure white as black. The cached pen and brush
    // colours are the converted ones, so comparisons must use this result too.
    static COLORREF Colour(COLORREF c) { return (c & 0xFFFFFF) == 0xFFFFFF ? 0 : c & 0xFFFFFF; }
    // An RGB colour record; each component fills its 16-bit word.
    static void ColourRecord(std::vector<uint8_t> &b, uint32_t op, COLORREF c) {
        Put16(b, op);
        // A COLORREF has red in its lowest byte, so this order gives red, green, blue. A component
        // of 0x80 becomes 0x8080, and reading either byte returns the same value.
        for (int shift : {0, 8, 16}) {
            const uint32_t v = (c >> shift) & 0xFF;
            Put16(b, v << 8 | v);
        }
    }

    void PenOps(std::vector<uint8_t> &b, const _VECTORPEN &pen) {
        const COLORREF c = Colour(pen.LogPen.lopnColor);
        const int width = pen.LogPen.lopnWidth.x;
        // Writes only what differs from the last pen written. The flag forces both records for the
        // first pen, since the cached zeros could match it by chance and nothing would be written.
        if (m_forcePen || c != m_penColour) ColourRecord(b, 0x1A, c), m_penColour = c;
        if (m_forcePen || width != m_penWidth) {
            // the pen's own size: a size of 0 draws nothing in other readers
            const auto size = static_cast<uint16_t>(std::clamp(width, 1, 0x7FFF));
            Put16(b, 0x07);
            Put16(b, size);
            Put16(b, size);
            // Keeps the width before clamping, as the test above compares unclamped widths.
            m_penWidth = width;
        }
        m_forcePen = false;
    }
    void BrushOp(std::vector<uint8_t> &b, const _VECTORBRUSH &brush) {
        const COLORREF c = Colour(brush.LogBrush.lbColor);
        if (m_forceBrush || c != m_brushColour) ColourRecord(b, 0x1B, c), m_brushColour = c;
        m_forceBrush = false;
    }

    // A rectangle or oval record over two corners, top-left first.
    void Box(std::vector<uint8_t> &b, uint32_t op, const _VECTORPOINT &a, const _VECTORPOINT &c) {
        const double ax = a.x, ay = a.y, cx = c.x, cy = c.y; // packed fields, read by value
        // The top has the larger y here, because Pt turns the axis over. Corners (0, 0) and (10,
        // 5) become (0, 5) and (10, 0), so callers may pass them in either order.
        const _VECTORPOINT tl{std::min(ax, cx), std::max(ay, cy), 0, 0};
        const _VECTORPOINT br{std::max(ax, cx), std::min(ay, cy), 0, 0};
        Put16(b, op);
        Pt(b, tl);
        Pt(b, br);
    }

    void Line(std::vector<uint8_t> &b, const _VECTORPOINT &a, const _VECTORPOINT &c) {
        Put16(b, 0x20);
        Pt(b, a);
        Pt(b, c);
    }

    void Polygon(std::vector<uint8_t> &b, uint32_t op, const _VECTORPOINT *p, size_t n) {
        // The size word has 16 bits, which leaves room for 16381 points: 10 + 4 * 16381 = 65534.
        // Points beyond that are dropped. There must be at least one, as p[0] is read below, so
        // callers test the count first.
        if (n > (0xFFFF - 10) / 4) n = (0xFFFF - 10) / 4;
        Put16(b, op);
        Put16(b, static_cast<uint32_t>(10 + 4 * n));
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (size_t i = 1; i < n; ++i) {
            const double x = p[i].x, y = p[i].y;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        // The bounding rectangle, top-left corner first; the top is the largest y.
        Pt(b, _VECTORPOINT{x0, y1, 0, 0});
        Pt(b, _VECTORPOINT{x1, y0, 0, 0});
        for (size_t i = 0; i < n; ++i) Pt(b, p[i]);
    }

    static uint32_t Choose(const _VECTORPEN &pen, const _VECTORBRUSH *brush, uint32_t frame) {
        // Adds the verb that Importer's Verb reads back: 0x30 becomes 0x34 without a pen and 0x31
        // with a visible brush. A null pen is tested first and wins even over a hollow brush. Open
        // curves pass no brush.
        if (pen.LogPen.lopnStyle == VECTOR_PS_NULL) return frame + 4;
        if (brush && brush->LogBrush.lbStyle != VECTOR_BS_HOLLOW) return frame + 1;
        return frame;
    }

    static void EndPoints(const _VECTORPOINT &c, double r, double start, double sweep, _VECTORPOINT &a,
                          _VECTORPOINT &e) {
        double end = start + sweep;
        // A whole turn does not move the point: start 90 with sweep -30 gives -300, the same place
        // as 60. The factor below turns degrees into radians.
        if (sweep < 0) end -= 360;
        a = _VECTORPOINT{c.x + r * std::cos(start * 0.01745329), c.y + r * std::sin(start * 0.01745329), c.z, 0};
        e = _VECTORPOINT{c.x + r * std::cos(end * 0.01745329), c.y + r * std::sin(end * 0.01745329), c.z, 0};
    }

    void Arc(std::vector<uint8_t> &b, const _VECTORPOINT &c, double r, double start, double sweep) {
        double end = start + sweep;
        if (sweep < 0) end -= 360;
        Put16(b, 0x60);
        // The square around the circle, top-left corner first, so y + r comes before y - r.
        Pt(b, _VECTORPOINT{c.x - r, c.y + r, 0, 0});
        Pt(b, _VECTORPOINT{c.x + r, c.y - r, 0, 0});
        // Angles are cut to whole degrees, so 45.7 is written as 45.
        Put16(b, static_cast<uint16_t>(static_cast<int32_t>(start)));
        Put16(b, static_cast<uint16_t>(static_cast<int32_t>(end)));
    }

    int Object(_VECTOROBJECT *o) {
        std::vector<uint8_t> b;
        // One buffer big enough for any of the records; GetObject fills in the one that belongs to
        // type, and only that member may be read afterwards.
        union {
            _VECTOROBJECT head;
            _VECTORVERTEX vertex;
            _VECTORLINE line;
            _VECTORRECTANGLE rect;
            _VECTORCURVEOPENED open;
            _VECTORCURVECLOSED poly;
            _VECTORELLIPSE ellipse;
            _VECTORCIRCLE circle;
            _VECTORARC arc;
            _VECTORPIE pie;
            _VECTORPOLYDRAW draw;
        } d;
        std::memset(&d, 0, sizeof d);
        int type = o->nType;
        if (type == VECTOR_CHORD) type = VECTOR_PIE; // fetched as pie records
        // Types that are not written return YX_OK, so that one of them does not fail the whole
        // save.
        if (type < VECTOR_VERTEX || type > VECTOR_POLYDRAW || type == VECTOR_ELLIPTICALARC) return YX_OK;
        int s = m_k.GetObject(m_h, o, type, &d);
        if (s != YX_OK) return s;
        switch (type) {
        case VECTOR_VERTEX:
            PenOps(b, d.vertex.Pen);
            // A point is written as a line that ends where it starts.
            Line(b, d.vertex.Point, d.vertex.Point);
            break;
        case VECTOR_LINE:
            PenOps(b, d.line.Pen);
            Line(b, d.line.Point[0], d.line.Point[1]);
            break;
        case VECTOR_RECTANGLE: {
            const bool noPen = d.rect.Pen.LogPen.lopnStyle == VECTOR_PS_NULL;
            // Without a pen the verb becomes fill, so its records would have no effect on the
            // shape; the cached pen also stays valid for the next object. The brush is treated
            // alike.
            if (!noPen) PenOps(b, d.rect.Pen);
            if (d.rect.Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) BrushOp(b, d.rect.Brush);
            Box(b, Choose(d.rect.Pen, &d.rect.Brush, 0x30), d.rect.Point[0], d.rect.Point[1]);
            break;
        }
        case VECTOR_POLYLINE: case VECTOR_POLYBEZIER:
            PenOps(b, d.open.Pen);
            if (d.open.PointCount > 0) Polygon(b, Choose(d.open.Pen, nullptr, 0x70), d.open.Point, d.open.PointCount);
            break;
        case VECTOR_POLYGON:
            PenOps(b, d.poly.Pen);
            if (d.poly.Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) BrushOp(b, d.poly.Brush);
            if (d.poly.PointCount > 0)
                Polygon(b, Choose(d.poly.Pen, &d.poly.Brush, 0x70), d.poly.Point, d.poly.PointCount);
            break;
        case VECTOR_ELLIPSE: case VECTOR_CIRCLE: {
            // The two types have different records, so each value is taken from the one that was
            // fetched; a circle uses its radius for both axes.
            const _VECTORPEN &pen = type == VECTOR_ELLIPSE ? d.ellipse.Pen : d.circle.Pen;
            const _VECTORBRUSH &brush = type == VECTOR_ELLIPSE ? d.ellipse.Brush : d.circle.Brush;
            const _VECTORPOINT &c = type == VECTOR_ELLIPSE ? d.ellipse.Point : d.circle.Point;
            const double rx = type == VECTOR_ELLIPSE ? d.ellipse.RadiusX : d.circle.Radius;
            const double ry = type == VECTOR_ELLIPSE ? d.ellipse.RadiusY : d.circle.Radius;
            if (pen.LogPen.lopnStyle != VECTOR_PS_NULL) PenOps(b, pen);
            if (brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) BrushOp(b, brush);
            // These are the bottom-left and top-right corners; Box sorts them.
            Box(b, Choose(pen, &brush, 0x50), _VECTORPOINT{c.x - rx, c.y - ry, 0, 0},
                _VECTORPOINT{c.x + rx, c.y + ry, 0, 0});
            break;
        }
        case VECTOR_ARC:
            PenOps(b, d.arc.Pen);
            Arc(b, d.arc.Point, d.arc.Radius, d.arc.StartAngle, d.arc.SweepAngle);
            break;
        case VECTOR_PIE: {
            // The arc opcode and lines below draw with the pen only, so a visible brush passes its
            // colour to this copy of the pen. The width remains the pen's own.
            _VECTORPEN pen = d.pie.Pen;
            if (d.pie.Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) {
                pen.LogPen.lopnStyle = VECTOR_PS_SOLID;
                pen.LogPen.lopnColor = d.pie.Brush.LogBrush.lbColor;
            }
            PenOps(b, pen);
            Arc(b, d.pie.Point, d.pie.Radius, d.pie.StartAngle, d.pie.SweepAngle);
            _VECTORPOINT a, e;
            EndPoints(d.pie.Point, d.pie.Radius, d.pie.StartAngle, d.pie.SweepAngle, a, e);
            // Tests the object's own type, because type was changed to pie for chords. A pie gets
            // two lines through its centre, a chord one line between the ends of its arc.
            if (o->nType == VECTOR_PIE) {
                Line(b, a, d.pie.Point);
                Line(b, d.pie.Point, e);
            } else {
                Line(b, a, e);
            }
            break;
        }
        case VECTOR_POLYDRAW: {
            const uint32_t op = Choose(d.draw.Pen, &d.draw.Brush, 0x70);
            PenOps(b, d.draw.Pen);
            if (d.draw.Brush.LogBrush.lbStyle != VECTOR_BS_HOLLOW) BrushOp(b, d.draw.Brush);
            const _VECTORPOINT *p = d.draw.Point;
            const int32_t n = d.draw.PointCount;
            bool have = false; // no current point before the first move
            _VECTORPOINT cur{};
            // Steps by one or by three points, so the index moves in the body. A curve step needs
            // all three: with 4 points, a move at 0 and a curve at 1, the test is 3 < 4. One cut
            // short is handled as a move.
            for (int32_t i = 0; i < n;) {
                // Without a type array each point counts as a move, and nothing is drawn.
                const uint8_t t = d.draw.PointType ? d.draw.PointType[i] : VECTOR_PT_MOVETO;
                if (t == 2 || t == 3) {
                    if (have) {
                        const _VECTORPOINT seg[2] = {cur, p[i]};
                        // Each segment is a polygon record of its own, so gaps made by moves need
                        // no special handling.
                        Polygon(b, op, seg, 2);
                    }
                    cur = p[i], have = true, ++i;
                } else if ((t == 4 || t == 5) && i + 2 < n) {
                    if (have) {
                        const _VECTORPOINT tri[3] = {cur, p[i], p[i + 1]};
                        Polygon(b, op, tri, 3);
                    }
                    cur = p[i + 2], have = true, i += 3;
                } else { // moves, and types this walk does not draw
                    cur = p[i], have = true, ++i;
                }
            }
            break;
        }
        default: break;
        }
        // The cases end in break rather than return so that this call is reached. It must stay
        // after the switch, as the cases read point arrays through the fetched record.
        m_k.FreeObject(type, &d);
        return b.empty() ? YX_OK : m_out.Write(b.data(), b.size());
    }

    // The kernel calls back plain functions, so the exporter itself travels in u. Results of
    // Object are handed back through both enumerations.
    static int Layer(_VECTORHANDLE *h, _VECTORLAYER *layer, void *u) {
        auto *self = static_cast<Exporter *>(u);
        return self->m_k.EnumObjectsInLayer(h, layer, Obj, u, 0);
    }
    static int Obj(_VECTORHANDLE *, _VECTOROBJECT *o, void *u) { return static_cast<Exporter *>(u)->Object(o); }

    Kernel &m_k;
    _VECTORHANDLE *m_h;
    Writer &m_out;
    double m_scale = 0, m_minX = 0, m_minY = 0, m_maxY = 0;
    int16_t m_w = 0, m_h16 = 0;
    // The values last written to the file, meaningful only once the matching force flag below has
    // been cleared.
    COLORREF m_penColour = 0, m_brushColour = 0;
    int m_penWidth = 0;
    bool m_forcePen = true, m_forceBrush = true;
};

// A drawing this plug-in made for a request, freed with it.
struct OwnedDrawing {
    Kernel &k;
    _VECTORHANDLE h{};
    // Init is called through the kernel, so Load must have succeeded before.
    explicit OwnedDrawing(Kernel &kernel) : k(kernel) { k.Init(&h); }
    ~OwnedDrawing() { k.Free(&h); }
};

} // namespace

int VectorInfo(FLTINFOPARAMS *p) {
    Kernel k;
    if (!k.Load()) return YX_ERR_NO_VECTOR_KERNEL;
    if (Y_RedirectedSeek(p->hFile, 0, SEEK_SET) != 0) return YX_ERR_READ;
    // Declared after k so that it is destroyed first: Free is called while the library is still
    // loaded.
    OwnedDrawing d(k);
    Importer in(k, &d.h, p->hFile);
    // The size depends on the objects, so the whole picture is imported into a temporary drawing
    // just to measure it.
    int s = in.Parse();
    if (s != YX_OK) return s;
    uint32_t w = p->nViewportWidth > 0 ? static_cast<uint32_t>(p->nViewportWidth) : 400;
    uint32_t h = p->nViewportHeight > 0 ? static_cast<uint32_t>(p->nViewportHeight) : 400;
    // Mode 1 reports the viewport as given, or 400 for a side that is not positive. In other modes
    // these values go into GetSize, which can change them.
    if (p->nViewMode != 1) {
        s = k.GetSize(&d.h, p->nViewMode, &w, &h);
        if (s != YX_OK) return s;
    }
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_PCT;
    fi->ViewPerspective = 0;
    fi->Order = 0;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->XResolution = p->LoadOptions.XResolution;
    fi->YResolution = p->LoadOptions.YResolution;
    // A drawing has no depth of its own; 24 is reported, and the memory size is worked out from
    // the same figure.
    fi->BitsPerPixel = 24;
    fi->SizeMem = ImageBytes32(w, h, 24);
    std::strcpy(fi->Compression, "None");
    return YX_OK;
}

int VectorLoad(FLTLOADPARAMS *p) {
    auto *h = static_cast<_VECTORHANDLE *>(p->pVector);
    if (!h) return YX_ERR_PARAMETER;
    Kernel k;
    if (!k.Load()) return YX_ERR_NO_VECTOR_KERNEL;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return -14;
    int s;
    {
        // The inner block ends the importer and then the closer before the drawing is freed on
        // failure.
        FileCloser closer{f};
        Importer in(k, h, f);
        s = in.Parse();
    }
    if (s != YX_OK) k.Free(h); // the caller's handle itself stays the caller's
    return s;
}

int VectorSave(FLTSAVEPARAMS *p) {
    auto *h = static_cast<_VECTORHANDLE *>(p->pVector);
    if (!h) return YX_ERR_PARAMETER;
    Kernel k;
    if (!k.Load()) return YX_ERR_NO_VECTOR_KERNEL;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (f < 0) return -14;
    // Declared before the writer, so it is destroyed after it. Run has flushed the writer by the
    // time it reports success.
    FileCloser closer{f};
    Writer out(f);
    if (out.Start(32000) != YX_OK) return YX_ERR_NO_MEMORY;
    Exporter e(k, h, out);
    return e.Run();
}

} // namespace yx::pct
