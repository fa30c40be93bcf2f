// Reading DRW records: framing, run-length decoding, layers and shapes.
#include "drw_internal.h"

#include <flt_io.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace yx::drw {

namespace {

using yx::flt::Le16;
using yx::flt::Le32;

// Turns a stream of DRW records into layers and objects of the caller's drawing. Run checks two
// opening records, then alternates Record, which decodes one record into m_data and m_len, with
// Dispatch, which acts on its type. The current layer is the last entry of m_layers, and the kind,
// the origin and the layers carry over from record to record. Shape builds one object from a
// fixed-length record and, for point lists, calls Record again itself. The file's y axis points
// down, so y is negated on the way in.
int16_t S16(const uint8_t *p) { return static_cast<int16_t>(Le16(p)); }

// One layer added to the drawing. The lock is parked here because shapes, names and visibility
// still have to be written to the layer after its lock record has been read.
struct LayerState {
    _VECTORLAYER ref{};
    int kept = 0;  // the layer record's first value
    int lock = 0;  // applied when the drawing ends
};

class Reader {
public:
    Reader(YFILE h, _VECTORHANDLE *d) : m_in(h), m_d(d) {}

    int Run() {
        if (!m_in.Buffer(64 * 1024)) return YX_ERR_NO_MEMORY;
        int type, s;
        if ((s = Record(&type)) != YX_OK) return s;
        // The opening record must decode to a single byte, 1 or 2, and the second must have type
        // 3. Both are consumed before Dispatch sees anything.
        if (m_len != 1 || (m_data[0] != 1 && m_data[0] != 2)) return YX_ERR_FORMAT;
        if ((s = Record(&type)) != YX_OK) return s;
        if (type != 3) return YX_ERR_FORMAT;
        // The loop ends on an empty record of type 254. Data that stops earlier fails in Record
        // with YX_ERR_READ, so a truncated file is not taken for a complete one.
        for (;;) {
            if ((s = Record(&type)) != YX_OK) return s;
            if (type == 254) {
                if (m_len != 0) return YX_ERR_FORMAT;
                break;
            }
            if ((s = Dispatch(type)) != YX_OK) return s;
        }
        // Locks go on last, after the final object is in place. The descriptor is released before
        // the status is tested, so a failed set does not leak it.
        for (LayerState &l : m_layers) {
            _VECTORLAYERDESC desc{};
            if ((s = Y_VecGetLayer(m_d, &l.ref, &desc)) != YX_OK) return s;
            desc.bLocked = l.lock ? 1 : 0;
            s = Y_VecSetLayer(m_d, &l.ref, &desc);
            Y_VecFreeLayer(&desc);
            if (s != YX_OK && s != YX_VEC_SKIPPED) return s;
        }
        yx::vflt::ResetView(m_d);
        return YX_OK;
    }

private:
    // One record decoded into m_data (m_len bytes).
    int Record(int *type) {
        // The length counts decoded bytes, not stored ones. It takes one byte, or 0xFF and a
        // 16-bit value: 300 is stored as FF 2C 01. The type byte follows the length.
        uint8_t b[3];
        if (m_in.Read(b, 1) != YX_OK) return YX_ERR_READ;
        uint32_t len = b[0];
        if (len == 0xFF) {
            if (m_in.Read(b, 2) != YX_OK) return YX_ERR_READ;
            len = Le16(b);
        }
        if (m_in.Read(b, 1) != YX_OK) return YX_ERR_READ;
        *type = b[0];
        m_len = len;
        uint32_t at = 0;
        while (at < len) {
            const int c = m_in.Byte();
            if (c < 0) return YX_ERR_READ;
            // Any byte but 0xFF stands for itself. 0xFF starts a run of a count and a value, so a
            // literal 0xFF has to be stored as a run too.
            if (c != 0xFF) {
                m_data[at++] = static_cast<uint8_t>(c);
                continue;
            }
            if (m_in.Read(b, 2) != YX_OK) return YX_ERR_READ;
            // With 81 bytes due, 70 decoded and a run of 20, 11 are written. This cut keeps memset
            // inside m_data. A count of 0 adds nothing, but its three bytes are used up.
            const uint32_t n = std::min<uint32_t>(b[0], len - at); // a run is cut where the record ends
            std::memset(m_data + at, b[1], n);
            at += n;
        }
        return YX_OK;
    }

    // Works on the record already in m_data. Unknown types succeed, since Record has consumed
    // their data and the stream stands at the next record.
    int Dispatch(int type) {
        switch (type) {
        case 33:
            if (m_len != 2) return YX_ERR_FORMAT;
            // The kind selects the length Shape demands, so this record has to come before the
            // first shape. The range test also keeps the index into kShapeLength valid.
            m_kind = Le16(m_data);
            if (m_kind < 1 || m_kind > 5) return YX_ERR_FORMAT;
            return YX_OK;
        case 1:
            if (m_len != 4) return YX_ERR_FORMAT;
            {
                const int s = Y_VecSetBackgroundColor(m_d, Le32(m_data));
                return s == YX_VEC_SKIPPED ? YX_OK : s;
            }
        case 5:
            if (m_len != 4) return YX_ERR_FORMAT;
            return AddLayer(Le16(m_data));
        case 17:
            if (m_len != 2) return YX_ERR_FORMAT;
            return Shown(Le16(m_data));
        case 29:
            if (m_len != 2) return YX_ERR_FORMAT;
            // Kept for Run's closing loop. A lock record before the first layer has nothing to act
            // on and is ignored.
            if (!m_layers.empty()) m_layers.back().lock = Le16(m_data);
            return YX_OK;
        case 9:
            return m_len == 4 ? YX_OK : YX_ERR_FORMAT;
        case 10:
            return m_len == 2 ? YX_OK : YX_ERR_FORMAT;
        case 23:
            return Name();
        case 7:
            return Shape();
        default:
            return YX_OK;
        }
    }

    int AddLayer(int value) {
        _VECTORLAYERDESC desc{};
        desc.nSize = 57;
        desc.bVisible = 1;
        LayerState l;
        l.kept = value;
        const int s = Y_VecAddLayer(m_d, &desc, &l.ref, VECTOR_FLAGS_RENAME_DUPLICATES);
        if (s == YX_VEC_SKIPPED) return YX_OK;
        if (s != YX_OK) return s;
        // Pushed once the drawing has accepted it, because back() is what Shown, Name and Add take
        // as the current layer.
        m_layers.push_back(l);
        return YX_OK;
    }

    int Shown(int value) {
        if (m_layers.empty()) return YX_OK;
        _VECTORLAYERDESC desc{};
        int s = Y_VecGetLayer(m_d, &m_layers.back().ref, &desc);
        if (s != YX_OK) return s;
        desc.bVisible = value;
        s = Y_VecSetLayer(m_d, &m_layers.back().ref, &desc);
        Y_VecFreeLayer(&desc);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    int Name() {
        // The test for 0 matters: below, 1 is taken from an unsigned length, which would wrap.
        if (m_len == 0 || m_layers.empty()) return YX_OK;
        // At most 39 characters are taken, and the record's last byte is never one of them: 12
        // bytes give up to 11 characters, 100 bytes give 39. An earlier zero byte ends the name.
        const size_t most = std::min<size_t>(m_len, 40) - 1;
        size_t n = 0;
        while (n < most && m_data[n]) ++n;
        _VECTORLAYERDESC desc{};
        int s = Y_VecGetLayer(m_d, &m_layers.back().ref, &desc);
        if (s != YX_OK) return s;
        std::memset(desc.szName, 0, sizeof desc.szName);
        std::memcpy(desc.szName, m_data, n);
        s = Y_VecSetLayer(m_d, &m_layers.back().ref, &desc);
        Y_VecFreeLayer(&desc);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    // Offsets are relative to the shape's origin. With origin (100, 200), the pair (5, -10)
    // becomes (105, -190).
    _VECTORPOINT At(int x, int y) const {
        return _VECTORPOINT{static_cast<double>(m_ox + x), -static_cast<double>(m_oy + y), 0, 0};
    }

    int Add(int type, void *desc) {
        _VECTOROBJECT o{};
        const int s = Y_VecAddObject(m_d, &m_layers.back().ref, type, desc, &o);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    static _VECTOROBJECT HeadOf(int type, int size) { return yx::vflt::ObjectHead(type, size); }

    int Shape() {
        if (m_kind == 0) return YX_ERR_FORMAT;
        // The exact length is what makes the fixed offsets below valid, as they are not checked
        // one by one.
        if (static_cast<int>(m_len) != kShapeLength[m_kind]) return YX_ERR_FORMAT;
        int s;
        // A shape ahead of any layer record gets a layer made for it.
        if (m_layers.empty() && (s = AddLayer(0)) != YX_OK) return s;
        if (m_layers.empty()) return YX_OK; // the callback skipped the layer
        const uint8_t *r = m_data;
        const int shape = r[0];
        m_ox = S16(r + 2);
        m_oy = S16(r + 4);
        _VECTORPEN pen{};
        pen.nSize = 20;
        const int style = r[1] & 15;
        pen.LogPen.lopnStyle = static_cast<UINT>(style <= 4 ? style : VECTOR_PS_NULL);
        // Kind 1 records are 55 bytes long and have no width at offset 60, so 1 is used.
        pen.LogPen.lopnWidth.x = m_kind == 1 ? 1 : S16(r + 60);
        pen.LogPen.lopnColor = Le32(r + 20);
        _VECTORBRUSH brush{};
        brush.nSize = 16;
        // The fill byte picks the style by range, and hatches keep their index in the low six
        // bits: 0xC2 is hatch 2, 0xC9 falls back to HS_DIAGCROSS. For shape 6 these bytes hold an
        // end point, and the brush goes unused.
        const int f = r[34];
        brush.LogBrush.lbColor = Le32(r + 35);
        if (f >= 0x40 && f <= 0xBF) {
            brush.LogBrush.lbStyle = VECTOR_BS_SOLID;
        } else if (f >= 0xC0) {
            brush.LogBrush.lbStyle = VECTOR_BS_HATCHED;
            brush.LogBrush.lbHatch = (f & 0x3F) <= 4 ? (f & 0x3F) : HS_DIAGCROSS;
        } else {
            brush.LogBrush.lbStyle = VECTOR_BS_HOLLOW;
        }
        const bool arcs = shape == 0 || shape == 9 || shape == 13 || shape == 14;
        if (m_kind == 1 && !arcs && shape != 10) return YX_OK;
        if (shape == 6) {
            _VECTORLINE d{};
            d.Object = HeadOf(VECTOR_LINE, 108);
            d.Point[0] = At(S16(r + 38), S16(r + 40));
            d.Point[1] = At(S16(r + 34), S16(r + 36));
            d.Pen = pen;
            return Add(VECTOR_LINE, &d);
        }
        if (shape == 10) {
            _VECTORRECTANGLE d{};
            d.Object = HeadOf(VECTOR_RECTANGLE, 124);
            d.Point[0] = At(S16(r + 39), S16(r + 41));
            d.Point[1] = At(S16(r + 43), S16(r + 45));
            d.Pen = pen;
            d.Brush = brush;
            return Add(VECTOR_RECTANGLE, &d);
        }
        if (shape == 3 || shape == 11) {
            const double l = S16(r + 39), t = S16(r + 41), rt = S16(r + 43), b = S16(r + 45);
            _VECTORELLIPSE d{};
            d.Object = HeadOf(VECTOR_ELLIPSE, 112);
            d.RadiusX = (rt - l) / 2;
            d.RadiusY = (b - t) / 2;
            d.Point = _VECTORPOINT{m_ox + l + d.RadiusX, -(m_oy + t + d.RadiusY), 0, 0};
            d.Pen = pen;
            d.Brush = brush;
            return Add(VECTOR_ELLIPSE, &d);
        }
        if (arcs) {
            const double l = S16(r + 47), t = S16(r + 49), rt = S16(r + 51), b = S16(r + 53);
            const double radius = std::min((rt - l) / 2, (b - t) / 2);
            const _VECTORPOINT c{m_ox + l + radius, -(m_oy + t + radius), 0, 0};
            const _VECTORPOINT a = At(S16(r + 39), S16(r + 41)), e = At(S16(r + 43), S16(r + 45));
            // The difference is brought into the range above 0 up to 360. From 350 to 10 it is
            // -340, which becomes 20; equal points give 360, a full turn.
            const double start = Y_VecPointFindAngle(&c, &a);
            // counter-clockwise from the start point to the end point
            double sweep = Y_VecPointFindAngle(&c, &e) - start;
            while (sweep <= 0) sweep += 360;
            while (sweep > 360) sweep -= 360;
            auto fill = [&](auto &d, int type, int size) {
                d.Object = HeadOf(type, size);
                d.Point = c;
                d.Radius = radius;
                d.StartAngle = start;
                d.SweepAngle = sweep;
                d.Pen = pen;
            };
            if (shape == 0 || shape == 14) {
                _VECTORARC d{};
                fill(d, VECTOR_ARC, 104);
                return Add(VECTOR_ARC, &d);
            }
            // Pie and chord share one descriptor layout and differ in the type passed along.
            const int type = shape == 9 ? VECTOR_PIE : VECTOR_CHORD;
            _VECTORPIE d{};
            fill(d, type, 120);
            d.Brush = brush;
            return Add(type, &d);
        }
        if (shape == 1 || shape == 8) {
            const int n = Le16(r + 41);
            if (n == 0) return YX_OK;
            int type;
            // This overwrites m_data, so r no longer shows the shape record. Shape number, count,
            // origin, pen and brush have all been taken from it by now.
            if ((s = Record(&type)) != YX_OK) return s;
            if (m_len != 4u * static_cast<uint32_t>(n)) return YX_ERR_FORMAT;
            m_points.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) m_points[i] = At(S16(m_data + 4 * i), S16(m_data + 4 * i + 2));
            if (shape == 1) {
                _VECTORCURVECLOSED d{};
                d.Object = HeadOf(VECTOR_POLYGON, 80);
                d.Point = m_points.data();
                d.PointCount = n;
                d.Pen = pen;
                d.Brush = brush;
                d.PolyFillMode = 1;
                return Add(VECTOR_POLYGON, &d);
            }
            _VECTORCURVEOPENED d{};
            d.Object = HeadOf(VECTOR_POLYLINE, 60);
            d.Point = m_points.data();
            d.PointCount = n;
            d.Pen = pen;
            return Add(VECTOR_POLYLINE, &d);
        }
        return YX_OK;
    }

    yx::flt::Reader m_in;
    _VECTORHANDLE *m_d;
    // One byte more than the longest length a record can state, 65535.
    uint8_t m_data[65536];
    uint32_t m_len = 0;
    int m_kind = 0;
    int m_ox = 0, m_oy = 0;
    std::vector<LayerState> m_layers;
    std::vector<_VECTORPOINT> m_points;
};

} // namespace

int ReadDrw(YFILE h, _VECTORHANDLE *d) {
    // On the heap, because the reader carries its 64 KB record buffer inside it.
    auto r = std::make_unique<Reader>(h, d);
    return r->Run();
}

} // namespace yx::drw
