// Writing drawings as DRW records: every layer, and its objects as shape
// records with 16-bit coordinates scaled into 0 to 32000.
#include "drw_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yx::drw {

void EncodeRecord(int type, const uint8_t *data, size_t n, std::vector<uint8_t> &out) {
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
        if (v != 0xFF && (i + 1 == n || data[i + 1] != v)) {
            out.push_back(v);
            ++i;
            continue;
        }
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
        m_x0 = lo.x;
        m_y1 = hi.y;
        // a drawing of one line (a side of 0) scales by its other side
        m_scale = std::max(w, h) > 0 ? 32000 / std::max(w, h) : 0;
        const uint8_t first[1] = {2}, second[4] = {2, 0, 2, 13}, kind[2] = {4, 0};
        uint8_t bg[4];
        PutLe32(bg, Y_VecGetBackgroundColor(m_d));
        Put(255, first, 1);
        Put(3, second, 4);
        Put(33, kind, 2);
        Put(1, bg, 4);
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
        if (m_status != YX_OK) return m_status;
        return m_out.Flush() == YX_OK ? YX_OK : YX_ERR_WRITE;
    }

private:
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
    int Scaled(double r) const { return static_cast<int>(r * m_scale + 0.5); }

    int Layer(const _VECTORLAYER &l) {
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
        uint8_t r[81] = {};
        Shape(int type, const _VECTORPEN &pen, const _VECTORBRUSH *brush) {
            r[0] = static_cast<uint8_t>(type);
            const UINT style = pen.LogPen.lopnStyle;
            r[1] = static_cast<uint8_t>(style <= 4 ? style : 5);
            PutLe32(r + 20, pen.LogPen.lopnColor);
            PutLe16(r + 60, static_cast<uint32_t>(pen.LogPen.lopnWidth.x));
            if (brush) {
                const LOGBRUSH lb = brush->LogBrush; // a copy: the record is packed
                r[34] = lb.lbStyle == VECTOR_BS_SOLID     ? 0x40
                        : lb.lbStyle == VECTOR_BS_HATCHED ? static_cast<uint8_t>(0xC0 + (lb.lbHatch <= 4 ? lb.lbHatch : 5))
                                                          : 0;
                PutLe32(r + 35, lb.lbColor);
            }
        }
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
        if (n == 0) return YX_OK;
        if (type == 1 && n > static_cast<size_t>(kMaxPoints)) return YX_ERR_PARAMETER;
        size_t at = 0;
        do {
            const size_t k = std::min(n - at, static_cast<size_t>(kMaxPoints));
            Shape sh(type, pen, brush);
            PutLe16(sh.r + 41, static_cast<uint32_t>(k));
            Put(7, sh.r, 81);
            m_pts.resize(4 * k);
            for (size_t i = 0; i < k; ++i) {
                int x, y;
                Map(p[at + i], &x, &y);
                PutLe16(&m_pts[4 * i], static_cast<uint32_t>(x));
                PutLe16(&m_pts[4 * i + 2], static_cast<uint32_t>(y));
            }
            Put(6, m_pts.data(), m_pts.size());
            at += k;
            if (at < n) --at; // the next piece starts where this one ends
        } while (at < n);
        return YX_OK;
    }

    // Points with point types: each line step a two-point shape, each
    // Bézier step a four-point one.
    int Walk(int type, const _VECTORPOINT *p, const uint8_t *kinds, int32_t n, const _VECTORPEN &pen,
             const _VECTORBRUSH *brush) {
        _VECTORPOINT cur{};
        for (int32_t i = 0; i < n; ++i) {
            const int k = kinds[i] & ~VECTOR_PT_CLOSEFIGURE;
            if (kinds[i] < 2 || kinds[i] > 7) continue;
            if (k == VECTOR_PT_MOVETO) {
                cur = p[i];
            } else if (k == VECTOR_PT_LINETO) {
                const _VECTORPOINT seg[2] = {cur, p[i]};
                Poly(type, seg, 2, pen, brush);
                cur = p[i];
            } else if (k == VECTOR_PT_BEZIERTO && i + 2 < n) {
                const _VECTORPOINT seg[4] = {cur, p[i], p[i + 1], p[i + 2]};
                Poly(type, seg, 4, pen, brush);
                cur = p[i + 2];
                i += 2;
            }
        }
        return YX_OK;
    }

    void Box(Shape &sh, const _VECTORPOINT &c, double rx, double ry, int off) {
        int x, y;
        Map(c, &x, &y);
        const int sx = Scaled(rx), sy = Scaled(ry);
        sh.At(off, x - sx, y - sy);
        sh.At(off + 4, x + sx, y + sy);
    }

    int Object(const _VECTOROBJECT &o) {
        alignas(8) uint8_t buf[512] = {};
        int s = Y_VecGetObject(m_d, &o, o.nType, buf);
        if (s != YX_OK) return s;
        switch (o.nType) {
        case VECTOR_VERTEX: {
            auto *d = reinterpret_cast<_VECTORVERTEX *>(buf);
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
        case VECTOR_POLYLINE:
        case VECTOR_POLYBEZIER: {
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
            s = Poly(8, d->Point, static_cast<size_t>(d->PointCount), d->Pen, nullptr);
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
            Shape sh(o.nType == VECTOR_PIE ? 9 : 13, d->Pen, &d->Brush);
            const double a = d->StartAngle * kDegToRad;
            const double e = (d->StartAngle + d->SweepAngle - (d->SweepAngle < 0 ? 360 : 0)) * kDegToRad;
            const _VECTORPOINT ps{d->Point.x + d->Radius * std::cos(a), d->Point.y + d->Radius * std::sin(a), 0, 0};
            const _VECTORPOINT pe{d->Point.x + d->Radius * std::cos(e), d->Point.y + d->Radius * std::sin(e), 0, 0};
            PutPoint(sh, 39, ps);
            PutPoint(sh, 43, pe);
            Box(sh, d->Point, d->Radius, d->Radius, 47);
            Put(7, sh.r, 81);
            break;
        }
        case VECTOR_ARC:
        case VECTOR_TEXT: {
            const _VECTORPOLYPOINT *pp = Y_VecObjectGetPolyPoint(m_d, &o);
            if (pp && pp->PointCount > 0 && pp->PointType) {
                if (o.nType == VECTOR_ARC) {
                    s = Walk(8, pp->Point, pp->PointType, pp->PointCount, reinterpret_cast<_VECTORARC *>(buf)->Pen,
                             nullptr);
                } else {
                    auto *d = reinterpret_cast<_VECTORTEXT *>(buf);
                    s = Walk(1, pp->Point, pp->PointType, pp->PointCount, d->Pen, &d->Brush);
                }
            }
            break;
        }
        case VECTOR_POLYDRAW: {
            auto *d = reinterpret_cast<_VECTORPOLYDRAW *>(buf);
            s = Walk(8, d->Point, d->PointType, d->PointCount, d->Pen, nullptr);
            break;
        }
        default: break; // elliptical arcs, rasters, stock shapes and clones have no shape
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
    YFILE f = Y_RedirectedOpen(pszFile, yx::flt::kOpenCreate, Y_S_IWRITE);
    if (f < 0) return yx::vflt::kErrCreate;
    int s;
    {
        Writer w(f, d);
        s = w.Run();
    }
    Y_RedirectedClose(f);
    return s;
}

} // namespace yx::drw
