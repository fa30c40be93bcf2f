// Building the drawing from the DWG object records: the colour rules,
// blocks as groups, inserts and dimensions as clones, every entity kind and
// the text passes.
#include "dwg_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace yx::dwg {

// Every %% code takes three characters and is matched by case. An unlisted letter vanishes with
// its code, while a "%%" at the very end stays as plain text because no letter follows it. "45%%d"
// becomes "45", the single byte 0xB0 and a space. The flag is set for the whole string and is not
// cleared here, so the caller must start it at false.
std::string TextPass(const std::string &s, bool *underline) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char c = s[i + 2];
            if (c == 'U') *underline = true;
            else if (c == 'P') out += '\n';
            else if (c == 'd') out += "\xB0 ";
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

// One pass over the string in which each branch leaves i on the last character it used, because
// the loop's own ++i then steps past it. The face and underline found here apply to the whole
// text, and a later font code overwrites an earlier one.
std::string MTextPass(const std::string &s, bool *underline, std::string *face) {
    std::string out;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < n) {
            const char k = s[i + 1];
            if (k == 'F' || k == 'f') {
                size_t e = s.find(';', i + 2);
                // Without a closing ';' the name runs to the end of the string, and setting i to n
                // ends the loop.
                if (e == std::string::npos) e = n;
                *face = s.substr(i + 2, e - i - 2);
                i = e;
            } else if (k == 'L') {
                *underline = true;
                i += 1;
            } else if (k == 'P') {
                out += '\n';
                i += 1;
            } else if (k == 'U') {
                if (s.compare(i, 7, "\\U+2205") == 0) {
                    out += "\xD8 ";
                    i += 6;
                } else if (s.compare(i, 7, "\\U+00B0") == 0) {
                    out += "\xB0 ";
                    i += 6;
                } else {
                    // An unlisted code point is dropped up to its ';'. The -1 makes ++i land on
                    // the ';' itself, which is then copied as text.
                    const size_t e = s.find(';', i + 2);
                    i = (e == std::string::npos ? n : e) - 1; // the ';' stays
                }
            } else {
                // Other codes are skipped through their ';', so "\H2.5;abc" leaves "abc".
                const size_t e = s.find(';', i + 2);
                i = e == std::string::npos ? n : e;
            }
            continue;
        }
        if (c == '{') {
            size_t e = s.find('}', i + 1);
            // An unclosed brace takes in the rest of the string.
            if (e == std::string::npos) e = n;
            for (size_t j = i + 1; j < e; ++j) {
                if (s[j] == '\\') {
                    if (s.compare(j, 7, "\\U+2205") == 0) out += "\xD8 ";
                    continue;
                }
                out += s[j];
            }
            i = e;
            continue;
        }
        if (c == '%' && i + 2 < n && s[i + 1] == '%') {
            if (s[i + 2] == 'd') out += "\xB0 ";
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

constexpr double kRadToDeg = 57.29578778556937;
constexpr int64_t kMostClones = 100000; // per insert: a tiny file cannot ask for millions

using yx::vflt::AciColor;

_VECTOROBJECT HeadOf(int type, int size) { return yx::vflt::ObjectHead(type, size); }

// Folds an angle into 0 to 360 with both ends allowed: -30 gives 330, 725 gives 5, and 360 stays
// 360 so that a full turn does not shrink to nothing. A non-finite value becomes 0.
double Raise(double a) {
    if (!std::isfinite(a)) return 0;
    if (a < 0) a += 360 * std::ceil(-a / 360);
    if (a > 360) a -= 360 * std::ceil((a - 360) / 360);
    return a;
}

// Start and sweep from start and end in degrees, as the arc rule has it.
void ArcAngles(double s, double e, double *start, double *sweep) {
    if (!std::isfinite(s) || !std::isfinite(e)) {
        *start = 0;
        *sweep = 360;
        return;
    }
    // The end is lifted above the start in one step, and the loop after it covers rounding. Equal
    // angles count as a full turn: 90 and 90 become 90 and 450, fold back to 90 and 90, and yield
    // a sweep of 360.
    if (e <= s) e += 360 * std::floor((s - e) / 360 + 1);
    while (e <= s) e += 360;
    // Each end is folded by itself, so the end can drop below the start again. For 350 and 10 the
    // end goes to 370 and back to 10, and the sweep is 10 - 350 + 360 = 20.
    s = Raise(s);
    e = Raise(e);
    *start = s;
    *sweep = e > s ? e - s : e - s + 360;
}

// Turns the records of one State into drawing objects. Convert sets the current layer, block, pen
// and brush as members, and the entity methods and Add read them from there, so those methods only
// make sense when called through Convert.
class Builder {
public:
    // The stamps in m_seen are sized from the record list here, and Visit indexes them by record,
    // so the list must not grow during the build.
    explicit Builder(State &st) : m_st(st), m_d(st.d), m_seen(st.objs.size(), 0) {
        m_pen.nSize = 20;
        m_pen.LogPen.lopnStyle = VECTOR_PS_SOLID;
        m_pen.LogPen.lopnWidth.x = 1;
        m_pen.LogPen.lopnColor = 0xFFFFFF;
        m_brush.nSize = 16;
        m_brush.LogBrush.lbStyle = VECTOR_BS_HOLLOW;
        m_brush.LogBrush.lbColor = 0xFFFFFF;
    }

    // Blocks runs before the top-level records, so that the groups are filled by the time the
    // drawing's own inserts and dimensions clone them. The first status other than YX_OK ends the
    // build and is returned.
    int Run() {
        Y_VecSetBackgroundColor(m_d, 0xFFFFFF);
        _VECTORPOINT lo = m_st.ext.lo, hi = m_st.ext.hi;
        Y_VecSetParallelogram(m_d, &lo, &hi);
        Y_VecSetOrigin(m_d, nullptr);
        Y_VecSetCamera(m_d, nullptr);
        Y_VecSetPolygonMode(m_d, 2);
        if (m_st.layerControl >= 0)
            for (uint32_t h : m_st.objs[static_cast<size_t>(m_st.layerControl)].entries) m_layerEntries.push_back(h);
        // LayerOf uses a binary search on this copy, which needs sorted handles. The control
        // record keeps its own order, which LayerOf needs to pick the first layer.
        std::sort(m_layerEntries.begin(), m_layerEntries.end());
        int s;
        if ((s = Blocks()) != YX_OK) return s;
        // Records with mode 0 are passed over here and left to the chain walks.
        for (Obj &o : m_st.objs)
            if (o.read && o.mode != 0 && (s = Convert(o, nullptr)) != YX_OK) return s;
        _VECTORLAYER active{};
        // If layers exist but none is active, the first one becomes active. A failure here does
        // not fail the build.
        if (Y_VecGetLayerCount(m_d) > 0 && Y_VecGetActiveLayer(m_d, &active) == YX_ERR_VEC_LAYER_NOT_FOUND) {
            _VECTORLAYER first{};
            if (Y_VecGetLayerByIndex(m_d, 0, &first) == YX_OK) Y_VecSetActiveLayer(m_d, &first);
        }
        return YX_OK;
    }

private:
    // Marks a record seen by the current walk; false when it was already.
    bool Visit(const Obj &o) {
        // Stamping with the walk number saves clearing the list: raising m_walk makes all older
        // stamps stale. Stamps start at 0, so m_walk has to be raised before the first walk.
        if (m_seen[static_cast<size_t>(o.index)] == m_walk) return false;
        m_seen[static_cast<size_t>(o.index)] = m_walk;
        return true;
    }

    int Blocks() {
        if (m_st.blockControl < 0) return YX_OK;
        const std::vector<uint32_t> entries = m_st.objs[static_cast<size_t>(m_st.blockControl)].entries;
        for (uint32_t h : entries) {
            if (h == 0) continue;
            Obj *header = m_st.Find(h);
            if (!header || header->type != 49 || !header->n[0]) continue;
            Obj *block = m_st.Find(header->h[0]);
            if (!block || block->type != 4 || !block->hasGroup) continue;
            ++m_walk;
            // h[1] names the first entity of the block and h[2] the last, with nextH linking them.
            // The last one is converted before the loop breaks, and a handle that finds no record
            // also ends the chain.
            Obj *e = m_st.Find(header->h[1]);
            while (e && e->read && Visit(*e)) {
                const int s = Convert(*e, block);
                if (s != YX_OK) return s;
                if (e->handle == header->h[2]) break;
                e = m_st.Find(e->nextH);
            }
        }
        return YX_OK;
    }

    // Puts the object in the current block's group if there is one, otherwise on the current
    // layer. A skipped object counts as success, so that one the library declines does not stop
    // the whole build.
    int Add(int type, void *desc) {
        _VECTOROBJECT o{};
        const int s = m_block ? yx::vflt::AddObjectToGroup(m_d, &m_block->group, type, desc, &o)
                              : yx::vflt::AddObject(m_d, &m_layer->layer, type, desc, &o);
        return s == YX_VEC_SKIPPED ? YX_OK : s;
    }

    // Finds the layer record for an entity. A null result makes Convert return an error, and that
    // ends the build.
    Obj *LayerOf(const Obj &o) {
        if (m_st.layerControl < 0) return nullptr;
        // The handle 255 is not looked up: it stands for the first usable layer in the control
        // record's order.
        if (o.layerH == 255) {
            for (uint32_t h : m_st.objs[static_cast<size_t>(m_st.layerControl)].entries) {
                Obj *l = m_st.Find(h);
                if (l && l->type == 51 && l->hasLayer) return l;
            }
            return nullptr;
        }
        // The handle must be listed in the layer control; finding a layer record under it is not
        // enough.
        if (!std::binary_search(m_layerEntries.begin(), m_layerEntries.end(), o.layerH)) return nullptr;
        Obj *l = m_st.Find(o.layerH);
        return l && l->type == 51 && l->hasLayer ? l : nullptr;
    }

    int Convert(Obj &o, Obj *block) {
        m_layer = LayerOf(o);
        if (!m_layer) return YX_ERR_VEC_LAYER_NOT_FOUND;
        m_block = block;
        // A layer that is switched off stores its colour as a negative number, so the sign is
        // dropped before the colour is used as an index.
        const int layerColor = std::abs(static_cast<int>(m_layer->color));
        const bool layer0 = strcasecmp(m_layer->text.c_str(), "0") == 0;
        int c = o.color;
        // Colour 256 means by layer and 0 means by block. With 0 on a layer of colour 3 that is
        // not named "0", an entity gets 3 inside a block and 7 outside. On layer "0" it stays 0
        // inside a block and takes the layer's colour outside.
        if (!block) {
            if (c == 256) c = layerColor;
            else if (c == 0) c = layer0 ? layerColor : 7;
        } else {
            if (c == 256) c = layerColor;
            else if (c == 0) c = layer0 ? 0 : layerColor;
        }
        m_pen.LogPen.lopnColor = AciColor(c);
        m_brush.LogBrush.lbColor = AciColor(c);
        switch (o.type) {
        case 1: return Text(o);
        case 7:
        case 8: return Insert(o);
        case 15:
        case 16:
        case 29:
        case 30: return Polyline(o);
        case 17: {
            _VECTORARC d{};
            d.Object = HeadOf(VECTOR_ARC, 104);
            d.Point = o.p[0];
            d.Radius = o.d[0];
            ArcAngles(o.d[1] * kRadToDeg, o.d[2] * kRadToDeg, &d.StartAngle, &d.SweepAngle);
            d.Pen = m_pen;
            return Add(VECTOR_ARC, &d);
        }
        case 18: {
            _VECTORCIRCLE d{};
            d.Object = HeadOf(VECTOR_CIRCLE, 104);
            d.Point = o.p[0];
            d.Radius = o.d[0];
            d.Pen = m_pen;
            d.Brush = m_brush;
            return Add(VECTOR_CIRCLE, &d);
        }
        case 19: {
            _VECTORLINE d{};
            d.Object = HeadOf(VECTOR_LINE, 108);
            d.Point[0] = o.p[0];
            d.Point[1] = o.p[1];
            d.Pen = m_pen;
            return Add(VECTOR_LINE, &d);
        }
        // A dimension is drawn as a single clone of the block that holds its finished picture.
        case 20: case 21: case 22: case 23: case 24: case 25: case 26: return Clones(o, o.h[0], 1, 1, 0, 0, true);
        case 27: {
            _VECTORVERTEX d{};
            d.Object = HeadOf(VECTOR_VERTEX, 80);
            d.Point = o.p[0];
            d.Pen = m_pen;
            return Add(VECTOR_VERTEX, &d);
        }
        case 28:
        case 31:
        case 32: {
            _VECTORPOINT q[4] = {o.p[0], o.p[1], o.p[2], o.p[3]};
            _VECTORBRUSH brush = m_brush;
            if (o.type != 28) {
                // These two kinds store their corners in zigzag order. Swapping the last two makes
                // the outline go round: (0,0) (1,0) (0,1) (1,1) becomes (0,0) (1,0) (1,1) (0,1).
                // Without it the sides would cross. The corners and the brush are copies, so the
                // record and m_brush stay unchanged.
                std::swap(q[2], q[3]);
                brush.LogBrush.lbStyle = VECTOR_BS_SOLID;
            }
            return Quad(q, brush);
        }
        case 35: return Ellipse(o);
        case 36: {
            std::vector<_VECTORPOINT> pts = o.pts;
            if (pts.empty()) return YX_OK;
            // A closed curve repeats its first point at the end, on a copy so that the record is
            // not altered.
            if (o.n[0] != 2 && o.n[1]) pts.push_back(pts.front());
            return PolylineOf(pts);
        }
        case 44: return MText(o);
        case 45:
            if (o.pts.size() > 2) return PolylineOf(o.pts);
            if (o.pts.size() == 2) {
                _VECTORLINE d{};
                d.Object = HeadOf(VECTOR_LINE, 108);
                d.Point[0] = o.pts[0];
                d.Point[1] = o.pts[1];
                d.Pen = m_pen;
                return Add(VECTOR_LINE, &d);
            }
            return YX_OK;
        case 1500: {
            if (o.pts.empty()) return YX_OK;
            std::vector<_VECTORPOINT> pts = o.pts;
            // The record holds one elevation for all its points, so it is written into each z.
            for (_VECTORPOINT &p : pts) p.z = o.d[0];
            if (o.n[0] & 0x200) pts.push_back(pts.front());
            return PolylineOf(pts);
        }
        default: return YX_OK;
        }
    }

    // A four-corner polygon, alternate fill, with the current pen.
    int Quad(_VECTORPOINT *q, const _VECTORBRUSH &brush) {
        _VECTORCURVECLOSED d{};
        d.Object = HeadOf(VECTOR_POLYGON, 80);
        d.Point = q;
        d.PointCount = 4;
        d.Pen = m_pen;
        d.Brush = brush;
        d.PolyFillMode = 1;
        return Add(VECTOR_POLYGON, &d);
    }

    int PolylineOf(std::vector<_VECTORPOINT> &pts) {
        _VECTORCURVEOPENED d{};
        d.Object = HeadOf(VECTOR_POLYLINE, 60);
        // The descriptor only points into pts, so the vector must outlive the Add call and not be
        // resized before it.
        d.Point = pts.data();
        d.PointCount = static_cast<int32_t>(pts.size());
        d.Pen = m_pen;
        return Add(VECTOR_POLYLINE, &d);
    }

    // Clones of a block's group: rows x columns for inserts, one for dimensions.
    int Clones(const Obj &o, uint32_t headerH, int rows, int cols, double colSpace, double rowSpace, bool dimension) {
        // The handle leads to a block header, and the header to the block that owns the group. If
        // either step fails, nothing is drawn and the build goes on.
        Obj *header = m_st.Find(headerH);
        if (!header || header->type != 49) return YX_OK;
        Obj *block = m_st.Find(header->h[0]);
        if (!block || block->type != 4 || !block->hasGroup) return YX_OK;
        // The product is taken in 64 bits, since two large int counts could overflow before being
        // compared with the limit.
        if (rows <= 0 || cols <= 0 || int64_t{rows} * cols > kMostClones) return YX_OK;
        _VECTORCLONE c{};
        c.Object = HeadOf(VECTOR_CLONE, 164);
        c.Group = block->group;
        c.Pen = m_pen;
        c.Brush = m_brush;
        c.Brush.LogBrush.lbStyle = VECTOR_BS_SOLID;
        // A dimension keeps its block's size and has no rotation, so its d values are not read. An
        // insert takes its scale from d[0] to d[2] and its angle in radians from d[3].
        if (dimension) {
            c.Scale = _VECTORPOINT{1, 1, 1, 0};
            c.Flags = 7;
        } else {
            c.Scale = _VECTORPOINT{o.d[0], o.d[1], o.d[2], 0};
            c.Rotation = _VECTORPOINT{0, 0, o.d[3] * kRadToDeg, 0};
            c.Flags = o.color == 256 ? VECTOR_CLONE_USE_POINT_AS_ORIGIN : 7;
        }
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                c.Point = _VECTORPOINT{o.p[0].x + header->p[0].x + j * colSpace,
                                       o.p[0].y + header->p[0].y + i * rowSpace, o.p[0].z + header->p[0].z, 0};
                const int s = Add(VECTOR_CLONE, &c);
                if (s != YX_OK) return s;
            }
        return YX_OK;
    }

    // n[2] is the row count and n[1] the column count. Both must be at least 1 even for a single
    // insert, because Clones draws nothing for zero.
    int Insert(const Obj &o) { return Clones(o, o.h[0], o.n[2], o.n[1], o.d[4], o.d[5], false); }

    int Polyline(const Obj &o) {
        m_pts.clear();
        const double elevation = o.type == 15 ? o.d[0] : 0;
        ++m_walk;
        Obj *v = m_st.Find(o.h[0]);
        // The chain ends at a record that is not a vertex, at one already visited, or after the
        // last vertex h[1], so a chain that loops back on itself still stops.
        while (v && v->type >= 10 && v->type <= 13 && Visit(*v)) {
            // Flags of exactly 0x80 mark a face record of a polyface mesh, which carries no
            // position. A real mesh vertex has further bits set and is kept.
            if (v->n[0] != 0x80) {
                _VECTORPOINT p = v->p[0];
                p.z += elevation;
                m_pts.push_back(p);
            }
            if (v->handle == o.h[1]) break;
            v = m_st.Find(v->nextH);
        }
        if (m_pts.empty()) return YX_OK;
        const int flags = o.n[0];
        if (o.type != 29 && (flags & 16)) {
            const int64_t M = o.n[1], N = o.n[2];
            if (M <= 0 || N <= 0) return YX_OK;
            // An open direction has one strip fewer than it has points, while a closed one gets an
            // extra strip back to the start. A 3 by 4 mesh gives 2 x 3 = 6 quads when open and 3 x
            // 4 = 12 when closed both ways.
            const int64_t rows = (flags & 1) ? M : M - 1, cols = (flags & 32) ? N : N - 1;
            // the rows and columns run over the points collected, not over the counts
            for (int64_t r = 0; r < rows && r * N < static_cast<int64_t>(m_pts.size()); ++r)
                for (int64_t c = 0; c < cols && c < static_cast<int64_t>(m_pts.size()); ++c) {
                    // Points lie row after row, N to a row, and the modulo wraps the closing
                    // strips. With M = 3, N = 4, r = 2 and c = 3 the corners are 11, 8, 0 and 3,
                    // in order round the quad.
                    const int64_t idx[4] = {(r % M) * N + c % N, (r % M) * N + (c + 1) % N,
                                            ((r + 1) % M) * N + (c + 1) % N, ((r + 1) % M) * N + c % N};
                    _VECTORPOINT q[4];
                    bool inside = true;
                    for (int k = 0; k < 4; ++k) {
                        // The counts may promise more points than the chain held, so a quad with a
                        // corner out of range is left out.
                        if (idx[k] >= static_cast<int64_t>(m_pts.size())) inside = false;
                        else q[k] = m_pts[static_cast<size_t>(idx[k])];
                    }
                    if (!inside) continue;
                    const int s = Quad(q, m_brush);
                    if (s != YX_OK) return s;
                }
            return YX_OK;
        }
        if (o.type != 29 && (flags & 1)) m_pts.push_back(m_pts.front());
        return PolylineOf(m_pts);
    }

    int Ellipse(const Obj &o) {
        double s = o.d[1] * kRadToDeg, e = o.d[2] * kRadToDeg;
        const double x = o.p[1].x, y = o.p[1].y;
        const double a = std::sqrt(x * x + y * y), b = a * o.d[0];
        double rx, ry, shift;
        // p[1] is the major axis as a vector from the centre and d[0] the ratio of minor to major.
        // The object takes only an x and a y radius, so the major axis goes to whichever direction
        // it is nearer: (0,5) with ratio 0.4 gives rx = 2 and ry = 5.
        if (std::fabs(y) <= std::fabs(x)) {
            rx = a;
            ry = b;
            shift = x >= 0 ? 360 : 180;
        } else {
            rx = b;
            ry = a;
            shift = 90;
        }
        // The tolerance lets a full turn converted from radians count as a closed ellipse, which
        // can carry a brush; anything else becomes an arc.
        if (std::fabs(s) < 0.1 && std::fabs(e - 360) < 0.1) {
            _VECTORELLIPSE d{};
            d.Object = HeadOf(VECTOR_ELLIPSE, 112);
            d.Point = o.p[0];
            d.RadiusX = rx;
            d.RadiusY = ry;
            d.Pen = m_pen;
            d.Brush = m_brush;
            return Add(VECTOR_ELLIPSE, &d);
        }
        _VECTORELLIPTICALARC d{};
        d.Object = HeadOf(VECTOR_ELLIPTICALARC, 112);
        d.Point = o.p[0];
        d.RadiusX = rx;
        d.RadiusY = ry;
        ArcAngles(s + shift, e + shift, &d.StartAngle, &d.SweepAngle);
        d.Pen = m_pen;
        return Add(VECTOR_ELLIPTICALARC, &d);
    }

    static void Face(_VECTORFONT &f, const std::string &face, bool underline) {
        f.nSize = 64;
        // At most size - 1 bytes are copied, so a long name is cut. The final zero byte comes from
        // the caller's zeroed descriptor.
        std::strncpy(f.LogFont.lfFaceName, face.c_str(), sizeof f.LogFont.lfFaceName - 1);
        f.LogFont.lfUnderline = underline ? 1 : 0;
    }

    int Text(const Obj &o) {
        bool underline = false;
        std::string text = TextPass(o.text, &underline);
        if (text.empty()) return YX_OK;
        const double h = o.d[2];
        _VECTORTEXT d{};
        d.Object = HeadOf(VECTOR_TEXT, 184);
        d.Point = o.p[0];
        // The point is raised by the text height and the character height is one and a half times
        // that, so a height of 2 moves the point up by 2 and asks for 3.
        d.Point.y += h;
        d.CharHeight = 1.5 * h;
        d.Pen = m_pen;
        d.Brush = m_brush;
        Face(d.Font, "txt", underline);
        d.Text = text.data();
        const double deg = o.d[1] * kRadToDeg;
        if (deg > 0.999 && deg < 1e9) {
            // The font wants tenths of a degree, so 45 becomes 450. The measuring call below reads
            // the descriptor, so the angle, font and text must be set before it. If it fails, the
            // point stays where it was.
            d.Font.LogFont.lfEscapement = static_cast<LONG>(deg * 10);
            d.Font.LogFont.lfOrientation = d.Font.LogFont.lfEscapement;
            _VECTORPOINT size{};
            if (Y_VecCalculateTextParallelogram(m_d, &d, &size) == YX_OK) d.Point.y += size.y;
        }
        return Add(VECTOR_TEXT, &d);
    }

    int MText(const Obj &o) {
        bool underline = false;
        // This face is used when the text has no font code of its own.
        std::string face = "txt";
        std::string text = MTextPass(o.text, &underline, &face);
        if (text.empty()) return YX_OK;
        static const int align[10] = {0, 0, 2, 1, 8, 10, 9, 4, 6, 5};
        _VECTORTEXT d{};
        d.Object = HeadOf(VECTOR_TEXT, 184);
        d.Point = o.p[0];
        d.CharHeight = 1.5 * o.d[0];
        // The attachment value runs from 1 to 9, so entry 0 of the table is only filler, and a
        // value outside the range gets flags of 0.
        d.Flags = o.n[0] >= 1 && o.n[0] <= 9 ? align[o.n[0]] : 0;
        d.Pen = m_pen;
        d.Brush = m_brush;
        Face(d.Font, face, underline);
        d.Text = text.data();
        return Add(VECTOR_TEXT, &d);
    }

    State &m_st;
    _VECTORHANDLE *m_d;
    std::vector<uint32_t> m_seen;
    uint32_t m_walk = 0;
    std::vector<uint32_t> m_layerEntries;
    // Scratch list that Polyline clears and refills, kept as a member so its storage is reused.
    std::vector<_VECTORPOINT> m_pts;
    _VECTORPEN m_pen{};
    _VECTORBRUSH m_brush{};
    Obj *m_layer = nullptr;
    // Null while top-level records are converted, which is how Add tells the two targets apart.
    Obj *m_block = nullptr;
};

} // namespace

// The State must already hold the read records, with the layers and block groups created, since
// the builder only looks them up. Objects added before an error stay in the drawing.
int BuildDwg(State &st) {
    Builder b(st);
    return b.Run();
}

} // namespace yx::dwg
