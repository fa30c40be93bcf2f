// Writing drawings as DRW records: every layer, and its objects as shape
// records with 16-bit coordinates scaled into 0 to 32000.
#include "drw_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yx::drw {

// Encodes a drawing as DRW records, with EncodeRecord as the run-length coder under every record.
// WriteDrw works on a copy with its clones exploded; Writer::Run then fixes the scale, puts the
// opening records and goes through layers and their objects. Object turns each descriptor into
// shape records, flattening curves and text paths into point lists. Records pass through Put,
// which remembers the first write error in m_status instead of returning it, so Run tests that
// once at the end. The offsets and shape numbers must agree with the reader's.
void EncodeRecord(int type, const uint8_t *data, size_t n, std::vector<uint8_t> &out) {
    // 255 itself already needs the long form, because a first byte of 0xFF announces it: it is
    // stored as FF FF 00. The long form carries 16 bits, so n must not exceed 65535.
    if (n < 255) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(0xFF);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
    }
    out.push_back(static_cast<uint8_t>(type));
    for (size_t i = 0; i < n;) {
        const uint8_t v = data[i];
        // A byte without an equal neighbour goes out as it is, except 0xFF, which a decoder would
        // take for the start of a run. The bytes 07 07 07 FF become FF 03 07 FF 01 FF.
        if (v != 0xFF && (i + 1 == n || data[i + 1] != v)) {
            out.push_back(v);
            ++i;
            continue;
        }
        // The count has one byte, so longer runs are split: 600 equal bytes become runs of 255,
        // 255 and 90.
        size_t run = 1;
        while (i + run < n && run < 255 && data[i + run] == v) ++run;
        out.push_back(0xFF);
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(v);
        i += run;
    }
}

namespace {

using yx::flt::PutLe16;
using yx::flt::PutLe32;

constexpr double kDegToRad = 0.01745329;

class Writer {
public:
    Writer(YFILE f, _VECTORHANDLE *d) : m_out(f), m_d(d) {}

    int Run() {
        if (m_out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
        _VECTORPOINT lo{}, hi{};
        yx::vflt::ObjectExtent(m_d, &lo, &hi);
        int s;
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        // The left and top edges become 0, and y is counted downwards from the top. With x from 10
        // to 110 and y from 0 to 50 the scale is 320, and the point (60, 0) maps to (16000,
        // 16000). One scale serves both axes, so circles stay round.
        m_x0 = lo.x;
        m_y1 = hi.y;
        // a drawing of one line (a side of 0) scales by its other side
        m_scale = std::max(w, h) > 0 ? 32000 / std::max(w, h) : 0;
        // Kind 4 promises shape records of 81 bytes, the size of Shape::r. The reader wants these
        // records first, and the kind ahead of any shape.
        const uint8_t first[1] = {2}, second[4] = {2, 0, 2, 13}, kind[2] = {4, 0};
        uint8_t bg[4];
        PutLe32(bg, Y_VecGetBackgroundColor(m_d));
        Put(255, first, 1);
        Put(3, second, 4);
        Put(33, kind, 2);
        Put(1, bg, 4);
        // The layers are gathered first, so that the loop below can stop at the first status Layer
        // returns.
        std::vector<_VECTORLAYER> layers;
        Y_VecEnumLayers(
            m_d,
            [](_VECTORHANDLE *, _VECTORLAYER *l, void *u) {
                static_cast<std::vector<_VECTORLAYER> *>(u)->push_back(*l);
                return 1;
            },
            &layers);
        for (const _VECTORLAYER &l : layers)
            if ((s = Layer(l)) != YX_OK) return s;
        Put(254, nullptr, 0);
        // Line, ArcShape and the other callers of Put do not see write errors; they come to light
        // here, before the buffer is flushed.
        if (m_status != YX_OK) return m_status;
        return m_out.Flush() == YX_OK ? YX_OK : YX_ERR_WRITE;
    }

private:
    // Encodes into m_rec, which is reused. The data must therefore never point into m_rec, as it
    // is cleared first.
    void Put(int type, const uint8_t *data, size_t n) {
        m_rec.clear();
        EncodeRecord(type, data, n, m_rec);
        if (m_out.Write(m_rec.data(), m_rec.size()) != YX_OK && m_status == YX_OK) m_status = YX_ERR_WRITE;
    }

    // A drawing point as the file's pair.
    void Map(const _VECTORPOINT &p, int *x, int *y) const {
        *x = static_cast<int>((p.x - m_x0) * m_scale + 0.5);
        *y = static_cast<int>((m_y1 - p.y) * m_scale + 0.5);
    }
    // For lengths such as radii, which are scaled and rounded but not shifted by the origin as
    // points are.
    int Scaled(double r) const { return static_cast<int>(r * m_scale + 0.5); }

    int Layer(const _VECTORLAYER &l) {
        // Collected before anything is written, because the layer record holding the count
        // precedes the objects. The count is of objects, not of shape records: one object may give
        // none or several.
        std::vector<_VECTOROBJECT> objs;
        Y_VecEnumObjectsInLayer(
            m_d, &l,
            [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
                static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
                return 1;
            },
            &objs, 0);
        _VECTORLAYERDESC desc{};
        int s = Y_VecGetLayer(m_d, &l, &desc);
        if (s != YX_OK) return s;
        uint8_t b[4];
        PutLe16(b, static_cast<uint32_t>(l.nIndex));
        PutLe16(b + 2, static_cast<uint32_t>(objs.size()));
        // The layer record goes first, since the reader applies the visibility and lock records to
        // the layer it added last.
        Put(5, b, 4);
        PutLe16(b, static_cast<uint32_t>(desc.bVisible));
        Put(17, b, 2);
        PutLe16(b, static_cast<uint32_t>(desc.bLocked));
        Put(29, b, 2);
        Y_VecFreeLayer(&desc);
        for (const _VECTOROBJECT &o : objs)
            if ((s = Object(o)) != YX_OK) return s;
        return YX_OK;
    }

    // An 81-byte shape record with the pen and, where given, the brush.
    struct Shape {
        // Zeroed, which leaves the origin at bytes 2 to 5 at (0, 0). Coordinates can then be
        // written as they come from Map, with no offset taken off.
        uint8_t r[81] = {};
        Shape(int type, const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
            r[0] = static_cast<uint8_t>(type);
            const UINT style = pen.LogPen.lopnStyle;
            // Styles above 4 become 5, which reads back as the null pen.
            r[1] = static_cast<uint8_t>(style <= 4 ? style : 5);
            PutLe32(r + 20, pen.LogPen.lopnColor);
            PutLe16(r + 60, static_cast<uint32_t>(pen.LogPen.lopnWidth.x));
            if (brush) {
                const LOGBRUSH lb = brush->LogBrush; // a copy: the record is packed
                // The fill byte holds the style and, for hatches, the index: hatch 3 is 0xC3, and
                // an index above 4 is stored as 5. Other styles, like a missing brush, leave 0,
                // which reads as hollow.
                r[34] = lb.lbStyle == VECTOR_BS_SOLID     ? 0x40
                        : lb.lbStyle == VECTOR_BS_HATCHED ? static_cast<uint8_t>(0xC0 + (lb.lbHatch <= 4 ? lb.lbHatch : 5))
                                                          : 0;
                PutLe32(r + 35, lb.lbColor);
            }
        }
        // Stores the low 16 bits of each value. A coordinate of -1 becomes FF FF and is read back
        // as -1, because the reader treats the pairs as signed.
        void At(int off, int x, int y) {
            PutLe16(r + off, static_cast<uint32_t>(x));
            PutLe16(r + off + 2, static_cast<uint32_t>(y));
        }
    };

    void PutPoint(Shape &sh, int off, const _VECTORPOINT &p) {
        int x, y;
        Map(p, &x, &y);
        sh.At(off, x, y);
    }

    void Line(const _VECTORPOINT &a, const _VECTORPOINT &b, const _VECTORPEN &pen) {
        // A line keeps its second point at offset 34 and its first at 38. These bytes are the
        // brush in other shapes, hence no brush here.
        Shape sh(6, pen, nullptr);
        PutPoint(sh, 38, a);
        int x, y;
        Map(b, &x, &y);
        PutLe16(sh.r + 34, static_cast<uint32_t>(x));
        PutLe16(sh.r + 36, static_cast<uint32_t>(y));
        Put(7, sh.r, 81);
    }

    // A polyline (8) or polygon (1) and its points record. Polylines longer
    // than one points record can hold go out as several sharing their ends;
    // a polygon cannot be cut and is refused.
    int Poly(int type, const _VECTORPOINT *p, size_t n, const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
        // Nothing is written for an empty list, as the reader expects no points record after a
        // count of 0.
        if (n == 0) return YX_OK;
        if (type == 1 && n > static_cast<size_t>(kMaxPoints)) return YX_ERR_PARAMETER;
        size_t at = 0;
        do {
            // kMaxPoints is 16383. A polyline of 20000 points goes out as 16383 points and then
            // 3618, the second piece starting at index 16382.
            const size_t k = std::min(n - at, static_cast<size_t>(kMaxPoints));
            Shape sh(type, pen, brush);
            PutLe16(sh.r + 41, static_cast<uint32_t>(k));
            Put(7, sh.r, 81);
            // A buffer of its own, since Put rebuilds m_rec while it reads this data.
            m_pts.resize(4 * k);
            for (size_t i = 0; i < k; ++i) {
                int x, y;
                Map(p[at + i], &x, &y);
                PutLe16(&m_pts[4 * i], static_cast<uint32_t>(x));
                PutLe16(&m_pts[4 * i + 2], static_cast<uint32_t>(y));
            }
            Put(6, m_pts.data(), m_pts.size());
            at += k;
            // Stepping back happens only while points remain, so a following piece has at least
            // two points and the loop moves on.
            if (at < n) --at; // the next piece starts where this one ends
        } while (at < n);
        return YX_OK;
    }

    // Points with point types as the figures they draw, Bézier steps
    // flattened: each figure a polyline, or (type 1) a polygon with the
    // brush.
    int Figures(int type, const _VECTORPOINT *p, const uint8_t *kinds, int32_t n, const _VECTORPEN &pen,
                const _VECTORBRUSH *brush) {
        std::vector<_VECTORPOINT> fig;
        int s = YX_OK;
        auto flush = [&] {
            // Figures too short to draw are dropped: fewer than three points for a polygon, two
            // for a polyline. After a failure nothing more is written, and that first status is
            // returned.
            if (fig.size() >= (type == 1 ? 3u : 2u) && s == YX_OK) s = Poly(type, fig.data(), fig.size(), pen, brush);
            fig.clear();
        };
        for (int32_t i = 0; i < n; ++i) {
            const int k = kinds[i] & ~VECTOR_PT_CLOSEFIGURE;
            if (k == VECTOR_PT_MOVETO) {
                flush();
                fig.push_back(p[i]);
            } else if (k == VECTOR_PT_LINETO && !fig.empty()) {
                fig.push_back(p[i]);
            } else if (k == VECTOR_PT_BEZIERTO && !fig.empty() && i + 2 < n) {
                Flatten(fig.back(), p[i], p[i + 1], p[i + 2], fig);
                // Moves i to the last point of the Bézier step, so the close flag tested below is
                // the one on the step's end point.
                i += 2;
            } else {
                // Skips unknown kinds, and lines or curves that have no start point to continue
                // from.
                continue;
            }
            // an open figure that closes gets its closing side as a line
            if ((kinds[i] & VECTOR_PT_CLOSEFIGURE) && type != 1 && !fig.empty()) {
                fig.push_back(fig.front());
                flush();
            }
        }
        flush();
        return s;
    }
    // The start point is taken by value because Figures passes fig.back() and fig together:
    // growing the vector could leave a reference dangling.
    static void Flatten(_VECTORPOINT a, const _VECTORPOINT &b, const _VECTORPOINT &c, const _VECTORPOINT &d,
                        std::vector<_VECTORPOINT> &out) {
        // Sixteen chords. The start point is left out, as the list already holds it, and k = 16
        // gives t = 1 and so the exact end point. Joined steps thus repeat no point.
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0, u = 1 - t;
            out.push_back(_VECTORPOINT{u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                                       u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y,
                                       0, 0});
        }
    }
    // A curve or text by the kernel's path of its descriptor.
    int PathOf(int type, const void *desc, const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
        // Figures has put its records before the path is released, so nothing keeps a pointer into
        // it. A failed creation returns with nothing to free.
        _VECTORPOLYPOINT path{};
        int s = Y_VecCreatePolyPoint(desc, &path);
        if (s != YX_OK) return s;
        if (path.PointCount > 0 && path.Point && path.PointType)
            s = Figures(type, path.Point, path.PointType, path.PointCount, pen, brush);
        Y_VecFreePolyPoint(&path);
        return s;
    }

    // Writes the corners around a centre. Centre (1000, 800) with scaled radii 300 and 200 gives
    // (700, 600) and (1300, 1000). The offset is 39 for ellipses but 47 for arcs, whose end points
    // fill 39 to 46.
    void Box(Shape &sh, const _VECTORPOINT &c, double rx, double ry, int off) {
        int x, y;
        Map(c, &x, &y);
        const int sx = Scaled(rx), sy = Scaled(ry);
        sh.At(off, x - sx, y - sy);
        sh.At(off + 4, x + sx, y + sy);
    }

    // Arc shapes run counter-clockwise from their start point to their end
    // point: a clockwise sweep is written from its far end.
    void ArcShape(Shape &sh, const _VECTORPOINT &c, double r, double start, double sweep) {
        double a = start, e = start + sweep;
        // A start of 90 with a sweep of -90 ends at 0; after the swap the arc runs from 0 up to 90
        // and covers the same quarter.
        if (sweep < 0) std::swap(a, e);
        const _VECTORPOINT ps{c.x + r * std::cos(a * kDegToRad), c.y + r * std::sin(a * kDegToRad), 0, 0};
        const _VECTORPOINT pe{c.x + r * std::cos(e * kDegToRad), c.y + r * std::sin(e * kDegToRad), 0, 0};
        PutPoint(sh, 39, ps);
        PutPoint(sh, 43, pe);
        Box(sh, c, r, r, 47);
        Put(7, sh.r, 81);
    }

    int Object(const _VECTOROBJECT &o) {
        // Holds whichever descriptor the type calls for, aligned for its doubles. Once it is
        // filled, the cases leave by break, never by return, so that Y_VecFreeObject below is
        // reached.
        alignas(8) uint8_t buf[512] = {};
        int s = Y_VecGetObject(m_d, &o, o.nType, buf);
        if (s != YX_OK) return s;
        switch (o.nType) {
        case VECTOR_VERTEX: {
            auto *d = reinterpret_cast<_VECTORVERTEX *>(buf);
            // A point is written as a line whose two ends coincide.
            Line(d->Point, d->Point, d->Pen);
            break;
        }
        case VECTOR_LINE: {
            auto *d = reinterpret_cast<_VECTORLINE *>(buf);
            Line(d->Point[0], d->Point[1], d->Pen);
            break;
        }
        case VECTOR_RECTANGLE: {
            auto *d = reinterpret_cast<_VECTORRECTANGLE *>(buf);
            Shape sh(10, d->Pen, &d->Brush);
            PutPoint(sh, 39, d->Point[0]);
            PutPoint(sh, 43, d->Point[1]);
            Put(7, sh.r, 81);
            break;
        }
        case VECTOR_POLYLINE: {
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
            s = Poly(8, d->Point, static_cast<size_t>(d->PointCount), d->Pen, nullptr);
            break;
        }
        case VECTOR_POLYBEZIER: { // the curve, not its control points
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
            if (d->PointCount < 4) break;
            std::vector<_VECTORPOINT> pts{d->Point[0]};
            // Each segment takes three new points and shares one with the segment before. Seven
            // points make two segments and 33 output points; leftovers that fill no segment are
            // ignored.
            for (int32_t i = 0; i + 3 < d->PointCount; i += 3) Flatten(d->Point[i], d->Point[i + 1], d->Point[i + 2], d->Point[i + 3], pts);
            s = Poly(8, pts.data(), pts.size(), d->Pen, nullptr);
            break;
        }
        case VECTOR_POLYGON: {
            auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(buf);
            s = Poly(1, d->Point, static_cast<size_t>(d->PointCount), d->Pen, &d->Brush);
            break;
        }
        case VECTOR_ELLIPSE: {
            auto *d = reinterpret_cast<_VECTORELLIPSE *>(buf);
            Shape sh(3, d->Pen, &d->Brush);
            Box(sh, d->Point, d->RadiusX, d->RadiusY, 39);
            Put(7, sh.r, 81);
            break;
        }
        case VECTOR_CIRCLE: {
            auto *d = reinterpret_cast<_VECTORCIRCLE *>(buf);
            Shape sh(3, d->Pen, &d->Brush);
            Box(sh, d->Point, d->Radius, d->Radius, 39);
            Put(7, sh.r, 81);
            break;
        }
        case VECTOR_PIE:
        case VECTOR_CHORD: {
            auto *d = reinterpret_cast<_VECTORPIE *>(buf);
            // 9 and 13 are the numbers the reader turns back into pie and chord.
            Shape sh(o.nType == VECTOR_PIE ? 9 : 13, d->Pen, &d->Brush);
            ArcShape(sh, d->Point, d->Radius, d->StartAngle, d->SweepAngle);
            break;
        }
        case VECTOR_ARC: {
            auto *d = reinterpret_cast<_VECTORARC *>(buf);
            Shape sh(0, d->Pen, nullptr);
            ArcShape(sh, d->Point, d->Radius, d->StartAngle, d->SweepAngle);
            break;
        }
        case VECTOR_ELLIPTICALARC: {
            auto *d = reinterpret_cast<_VECTORELLIPTICALARC *>(buf);
            s = PathOf(8, d, d->Pen, nullptr);
            break;
        }
        case VECTOR_TEXT: { // the outlines of its letters, filled with its brush
            auto *d = reinterpret_cast<_VECTORTEXT *>(buf);
            s = PathOf(1, d, d->Pen, &d->Brush);
            break;
        }
        case VECTOR_POLYDRAW: {
            auto *d = reinterpret_cast<_VECTORPOLYDRAW *>(buf);
            s = Figures(8, d->Point, d->PointType, d->PointCount, d->Pen, nullptr);
            break;
        }
        default: break; // rasters and stock shapes have no shape; clones were exploded
        }
        Y_VecFreeObject(o.nType, buf);
        return s;
    }

    yx::flt::Writer m_out;
    _VECTORHANDLE *m_d;
    double m_x0 = 0, m_y1 = 0, m_scale = 0;
    std::vector<uint8_t> m_rec, m_pts;
    int m_status = YX_OK;
};

} // namespace

int WriteDrw(const char *pszFile, _VECTORHANDLE *d) {
    // the format has no block references: clones go as their objects
    yx::vflt::TempDrawing copy;
    if (!copy.ok()) return YX_ERR_NO_MEMORY;
    // Exploding clones changes the drawing, so it is done to a copy and the caller's drawing stays
    // as it was.
    int s = Y_VecCopy(copy.h, d, VECTOR_FLAGS_IGNORE_LOCKS);
    if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
    if ((s = yx::vflt::ExplodeClones(copy.h)) != YX_OK) return s;
    // Opened after the copying and exploding have succeeded, so a failure there does not touch a
    // file already at this path.
    YFILE f = Y_RedirectedOpen(pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
    if (f < 0) return yx::vflt::kErrCreate;
    {
        // The inner scope ends the writer, which uses the handle, before the handle is closed.
        Writer w(f, copy.h);
        s = w.Run();
    }
    Y_RedirectedClose(f);
    return s;
}

} // namespace yx::drw
