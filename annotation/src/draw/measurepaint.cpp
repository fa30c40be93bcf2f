// Ruler, cross product and protractor: their lines, gauges, arcs and the
// placement of their length and angle labels, for painting and for bounds.
#include "measurepaint.h"
#include "draw.h"
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

constexpr double kPi = 3.14159265358979, kTwoPi = 6.28318530717958, kHalfPi = 1.570796326794895;

const MeasureLabel kNoLabel{nullptr, RECT{0, 0, 0, 0}, 0};

MeasureData *Data(AnnObject *p) {
    const uint32_t k = p->kind;
    if (k != ANN_OBJECT_RULER && k != ANN_OBJECT_CROSSPRODUCT && k != ANN_OBJECT_PROTRACTOR) return nullptr;
    return p->kindData.measure;
}

const char *TextOf(const MeasureLabel *l) { return l && l->text && *l->text ? l->text : nullptr; }

double Direction(const ANNPOINT &v, const ANNPOINT &q) {
    if (q.x != v.x) return std::atan2(q.y - v.y, q.x - v.x);
    return q.y >= v.y ? kHalfPi : -kHalfPi;
}

// 1 up-right, 2 up-left, 3 down-left, 4 down-right (up: smaller y; an
// equal x counts as right, an equal y as down).
template <class P> int Quadrant(const P &e, const P &o) {
    if (e.y < o.y) return e.x >= o.x ? 1 : 2;
    return e.x < o.x ? 3 : 4;
}

RECT Join(const RECT &a, const RECT &b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

int PenPixels(const Matrix &m, const AnnObject *p) { return Px(p->lineWidth * SizeScale(m)); }

SIZE MeasureOn(HDC dc, HFONT font, const char *text) {
    SIZE s{0, 0};
    const int n = static_cast<int>(std::strlen(text));
    if (dc && GetTextExtentPoint32A(dc, text, n, &s)) return s;
    HDC screen = GetDC(nullptr);
    if (!screen) return SIZE{0, 0};
    HGDIOBJ old = font ? SelectObject(screen, reinterpret_cast<HGDIOBJ>(font)) : nullptr;
    if (!GetTextExtentPoint32A(screen, text, n, &s)) s = SIZE{0, 0};
    if (old) SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return s;
}

// The container's pixel rectangle for labels: the parent's corners through
// the given matrix, the object's inverse and the parent's matrix; without a
// matrix, the parent's pixel bounds.
RECT ContainerRect(const Matrix *m, const AnnObject *p) {
    if (!m) return p->parent->pixelBounds;
    ANNPOINT c[4];
    CornerPoints(nullptr, p->parent->corners, c);
    POINT q[4];
    for (int i = 0; i < 4; ++i) {
        const ANNPOINT a = MapDouble(&p->inverseMatrix, MapDouble(m, c[i]));
        q[i] = MapPoint(&p->parent->matrix, a);
    }
    return PointsBounds(q, 4);
}

void Offset(RECT &r, LONG dx, LONG dy) {
    r.left += dx, r.right += dx;
    r.top += dy, r.bottom += dy;
}

// The container rule and the keep-clear rule shared by both labels.
void FitLabel(const Matrix *m, const AnnObject *p, RECT &label, const RECT *keep) {
    RECT c{0, 0, 32000, 32000};
    if (p->parent) {
        c = ContainerRect(m, p);
        KeepInside(label, c);
    }
    if (!keep) return;
    const bool meets = label.left < keep->right && keep->left < label.right && label.top < keep->bottom &&
                       keep->top < label.bottom;
    if (!meets || (label.left != keep->left && label.top != keep->top)) return;
    const LONG up = keep->top - label.bottom;
    if (label.top + up < c.top)
        Offset(label, 0, keep->bottom - label.top);
    else
        Offset(label, 0, up);
    if (p->parent) KeepInside(label, c);
}

void PlaceLengthLabel(const Matrix *m, POINT o, POINT e, SIZE t, const AnnObject *p, RECT *label, int pw,
                      const RECT *keep) {
    const int mg = std::max(static_cast<int>(pw * 0.7), 3);
    RECT r{e.x, e.y, e.x + t.cx, e.y + t.cy};
    LONG dx = 0, dy = 0;
    switch (Quadrant(e, o)) {
    case 1: dx = mg, dy = -mg - t.cy; break;
    case 2: dx = -mg - t.cx, dy = -mg - t.cy; break;
    case 3: dx = -mg - t.cx, dy = e.y == o.y ? t.cy / -2 : mg; break;
    default: dx = mg, dy = e.y == o.y ? t.cy / -2 : mg; break;
    }
    Offset(r, dx, dy);
    FitLabel(m, p, r, keep);
    *label = r;
}

// The label end E and the other end O by the painter's flags 1 and 2 (or
// the bounds' 8 and 16); otherwise the end with the larger x (y on a tie).
void LabelEnds(const ANNPOINT &a, const ANNPOINT &b, bool first, bool second, ANNPOINT &e, ANNPOINT &o) {
    bool atA;
    if (first)
        atA = true;
    else if (second)
        atA = false;
    else
        atA = a.x != b.x ? a.x > b.x : a.y > b.y;
    e = atA ? a : b;
    o = atA ? b : a;
}

POINT Rounded(const ANNPOINT &q) { return POINT{Px(q.x), Px(q.y)}; }

ANNPOINT PointAlong(const ANNPOINT &from, const ANNPOINT &to, double d) {
    const double len = std::hypot(to.x - from.x, to.y - from.y);
    if (len < 0.1) return ANNPOINT{from.x + d, from.y};
    return ANNPOINT{from.x + (to.x - from.x) * d / len, from.y + (to.y - from.y) * d / len};
}

// Which arm the arc starts from: 0 the first, 2 the second, 1 none (the
// arms coincide and only the acute arc was asked for).
int ArcStartArm(const ANNPOINT q[3], bool acute) {
    const ANNPOINT &v = q[1];
    double d = Direction(v, q[0]) - Direction(v, q[2]);
    while (d < 0) d += kTwoPi;
    while (d >= kTwoPi) d -= kTwoPi;
    const int h = (d >= kTwoPi - 0.001 || d <= 0.001) ? 1 : d > kPi ? 2 : 0;
    return acute ? h : 2 - h;
}

// The box of the arc drawn counter-clockwise on the screen from a to b.
RECT ArcBounds(const ANNPOINT &a, const ANNPOINT &v, const ANNPOINT &b, double r, bool acute) {
    double l = std::min(a.x, b.x), t = std::min(a.y, b.y), rt = std::max(a.x, b.x), bt = std::max(a.y, b.y);
    const int qa = Quadrant(a, v), qb = Quadrant(b, v);
    if (qa == qb) {
        if (!acute) l = v.x - r, t = v.y - r, rt = v.x + r, bt = v.y + r;
    } else {
        int passed = 0, last = 0;
        for (int q = qa; q != qb; q = q % 4 + 1) {
            ++passed;
            last = q;
            switch (q) {
            case 1: t = std::min(t, v.y - r); break;   // over the top
            case 2: l = std::min(l, v.x - r); break;   // over the left
            case 3: bt = std::max(bt, v.y + r); break; // over the bottom
            default: rt = std::max(rt, v.x + r); break; // over the right
            }
        }
        if (passed == 1) {
            switch (last) {
            case 1: bt = v.y; break;
            case 2: rt = v.x; break;
            case 3: t = v.y; break;
            default: l = v.x; break;
            }
        }
    }
    return RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(rt + 0.9), static_cast<LONG>(bt + 0.9)};
}

void PlaceAngleLabel(const Matrix *m, const ANNPOINT q[3], SIZE t, RECT *label, const AnnObject *p, int pw, int rp,
                     const RECT *keep) {
    const ANNPOINT &v = q[1];
    const int q0 = Quadrant(q[0], v), q2 = Quadrant(q[2], v);
    const double a0 = Direction(v, q[0]), a2 = Direction(v, q[2]);
    static const int side[4][4] = {{3, 4, 0, 2}, {4, 4, 1, 0}, {0, 1, 1, 1}, {2, 0, 1, 2}};
    int s = side[q0 - 1][q2 - 1];
    if (s == 0) {
        if (q0 == 1) s = a2 - a0 > kPi ? 4 : 2;
        else if (q0 == 2) s = a2 - a0 > kPi ? 1 : 3;
        else if (q0 == 3) s = a0 - a2 > kPi ? 4 : 2;
        else s = a0 - a2 > kPi ? 1 : 3;
    }
    const int mg = std::max(static_cast<int>(pw * 0.5), 3);
    const int rr = p->acute ? 0 : rp;
    RECT r{0, 0, t.cx, t.cy};
    Offset(r, static_cast<LONG>(v.x), static_cast<LONG>(v.y));
    switch (s) {
    case 1: Offset(r, mg, -mg - rr - t.cy); break;
    case 2: Offset(r, -(rr + mg) - t.cx, -mg - t.cy); break;
    case 3: Offset(r, -(rr + mg) - t.cx, mg); break;
    default: Offset(r, rr + mg, mg); break;
    }
    FitLabel(m, p, r, keep);
    *label = r;
}

// Draws a label in the object's font scaled by fm at the place that
// place(text size) gives, reversibly (XNOR) for rubber bands.
template <class F> void DrawLabel(HDC dc, const Matrix &fm, AnnObject *p, const char *text, bool xnor, F place) {
    HFONT font = ScaledFont(fm, p, 0);
    HGDIOBJ old = font ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(font)) : nullptr;
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const SIZE size = MeasureOn(dc, font, text);
    const RECT label = place(size);
    const int n = static_cast<int>(std::strlen(text));
    if (xnor)
        PaintXnorText(dc, label.left, label.top, text, n, font, size);
    else
        TextOutA(dc, label.left, label.top, text, n);
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
}

int PaintArc(HDC dc, const Matrix &m, const ANNPOINT pts[3], int r, bool acute) {
    if (r <= 0) return 1;
    ANNPOINT q[3];
    for (int i = 0; i < 3; ++i) q[i] = MapDouble(&m, pts[i]);
    const int n = ArcStartArm(q, acute);
    if (acute && n == 1) return 1;
    const POINT v = Rounded(q[1]), s = Rounded(q[n]), e = Rounded(q[2 - n]);
    return Arc(dc, v.x - r, v.y - r, v.x + r, v.y + r, s.x, s.y, e.x, e.y);
}

void PaintAngleLabel(HDC dc, const Matrix &m, AnnObject *p, const ANNPOINT pts[3], uint32_t flags) {
    MeasureData *md = Data(p);
    if (!(flags & kRulerDrawLabel) || !md || !TextOf(&md->angle)) return;
    ANNPOINT q[3];
    for (int i = 0; i < 3; ++i) q[i] = MapDouble(&m, pts[i]);
    const bool xnor = flags & kRulerXnorLabel;
    const int rp = Px(p->arcRadius * SizeScale(m));
    DrawLabel(dc, xnor ? p->matrix : m, p, md->angle.text, xnor, [&](SIZE size) {
        RECT label;
        PlaceAngleLabel(xnor ? nullptr : &m, q, size, &label, p, PenPixels(m, p), rp, xnor ? &md->angle.rect : nullptr);
        return label;
    });
}

} // namespace

void RotateOffsets(const ANNPOINT &p0, const ANNPOINT &p1, ANNPOINT o[2]) {
    const double len = std::hypot(p0.x - p1.x, p0.y - p1.y);
    if (len < 0.001) return;
    const double c = (p0.x - p1.x) / len, s = (p0.y - p1.y) / len;
    for (int i = 0; i < 2; ++i) o[i] = ANNPOINT{c * o[i].x - s * o[i].y, s * o[i].x + c * o[i].y};
}

void RulerOutline(const Matrix *m, const ANNPOINT &a, const ANNPOINT &b, double g, POINT out[6]) {
    const ANNPOINT p0 = MapDouble(m, a), p1 = MapDouble(m, b);
    ANNPOINT o[2] = {{0, -g / 2}, {0, g / 2}};
    RotateOffsets(p0, p1, o);
    out[0] = Rounded(ANNPOINT{p0.x + o[0].x, p0.y + o[0].y});
    out[1] = Rounded(ANNPOINT{p0.x + o[1].x, p0.y + o[1].y});
    out[2] = Rounded(p0);
    out[3] = Rounded(p1);
    out[4] = Rounded(ANNPOINT{p1.x + o[0].x, p1.y + o[0].y});
    out[5] = Rounded(ANNPOINT{p1.x + o[1].x, p1.y + o[1].y});
}

void SquareCrossProduct(const Matrix *m, ANNPOINT pts[5]) {
    if (m && !IsIdentity(*m))
        for (int i = 0; i < 5; ++i) pts[i] = MapDouble(m, pts[i]);
    const ANNPOINT &c = pts[2];
    const double dot = (pts[0].x - c.x) * (pts[3].x - c.x) + (pts[0].y - c.y) * (pts[3].y - c.y);
    if (std::fabs(dot) < 0.01) return;
    const double f = std::hypot(pts[3].x - c.x, pts[3].y - c.y), g = std::hypot(pts[4].x - c.x, pts[4].y - c.y);
    ANNPOINT o[2] = {{0, f}, {0, -g}};
    RotateOffsets(pts[0], pts[1], o);
    pts[3] = ANNPOINT{c.x + o[0].x, c.y + o[0].y};
    pts[4] = ANNPOINT{c.x + o[1].x, c.y + o[1].y};
}

RECT RulerBounds(const Matrix &m, AnnObject *p, RECT *label, const char *text, const ANNPOINT *pts, uint32_t n,
                 uint32_t flags) {
    if (n < 2 || !pts) return RECT{0, 0, 0, 0};
    RECT r;
    const ANNPOINT a = MapDouble(&m, pts[0]), b = MapDouble(&m, pts[1]);
    if (p->gaugeLength < 1 || !(p->showFlags & ANN_SHOW_GAUGE)) {
        const POINT qa = Rounded(a), qb = Rounded(b);
        r = RECT{std::min(qa.x, qb.x), std::min(qa.y, qb.y), std::max(qa.x, qb.x) + 1, std::max(qa.y, qb.y) + 1};
    } else {
        POINT o[6];
        RulerOutline(&m, pts[0], pts[1], Px(p->gaugeLength * SizeScale(m)), o);
        r = RECT{o[0].x, o[0].y, o[0].x, o[0].y};
        for (int i = 1; i < 6; ++i) {
            r.left = std::min(r.left, o[i].x), r.top = std::min(r.top, o[i].y);
            r.right = std::max(r.right, o[i].x + 1), r.bottom = std::max(r.bottom, o[i].y + 1);
        }
    }
    if ((flags & 1) || !text || !*text || !(p->showFlags & ANN_SHOW_LENGTH)) return r;
    ANNPOINT e, o;
    LabelEnds(a, b, flags & kRulerBoundsFirst, flags & kRulerBoundsSecond, e, o);
    HFONT font = ScaledFont(m, p, 0);
    const SIZE size = MeasureOn(nullptr, font, text);
    if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    RECT l;
    PlaceLengthLabel(&m, Rounded(o), Rounded(e), size, p, &l, PenPixels(m, p), nullptr);
    if (label) *label = l;
    return Join(r, l);
}

RECT ProtractorBounds(const Matrix &m, AnnObject *p, bool labels) {
    MeasureData *md = Data(p);
    if (p->pointCount != 3 || !md) return RECT{0, 0, 0, 0};
    ANNPOINT q[3];
    for (int i = 0; i < 3; ++i) q[i] = MapDouble(&m, p->points[i]);
    RECT r;
    if (p->showFlags) {
        const uint32_t no = labels ? 0 : 1;
        r = Join(RulerBounds(m, p, &md->length1.rect, TextOf(&md->length1), p->points, 2, kRulerBoundsFirst | no),
                 RulerBounds(m, p, &md->length2.rect, TextOf(&md->length2), p->points + 1, 2,
                             kRulerBoundsSecond | no));
    } else {
        POINT px[3];
        for (int i = 0; i < 3; ++i) px[i] = Rounded(q[i]);
        r = PointsBounds(px, 3);
    }
    if (r.right == r.left) ++r.right;
    if (r.bottom == r.top) ++r.bottom;
    const double k = SizeScale(m);
    if (const char *text = labels ? TextOf(&md->angle) : nullptr) {
        HFONT font = ScaledFont(m, p, 0);
        const SIZE size = MeasureOn(nullptr, font, text);
        if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
        PlaceAngleLabel(&m, q, size, &md->angle.rect, p, PenPixels(m, p), Px(p->arcRadius * k), nullptr);
        r = Join(r, md->angle.rect);
    }
    const double rad = p->arcRadius * k;
    if (rad > 1) {
        const int n = ArcStartArm(q, p->acute != 0);
        const ANNPOINT a = PointAlong(q[1], q[n], rad), b = PointAlong(q[1], q[2 - n], rad);
        r = Join(r, ArcBounds(a, q[1], b, rad, p->acute != 0));
    }
    return r;
}

RECT MeasureBounds(const Matrix &m, AnnObject *p, uint32_t flags) {
    MeasureData *md = Data(p);
    if (!md) return RECT{0, 0, 0, 0};
    const uint32_t noLabels = flags & 1;
    switch (p->kind) {
    case ANN_OBJECT_RULER:
        return RulerBounds(m, p, &md->length1.rect, TextOf(&md->length1), p->points, std::min(p->pointCount, 2u),
                           noLabels);
    case ANN_OBJECT_CROSSPRODUCT: {
        RECT r = (flags & 2) ? RECT{0, 0, 0, 0}
                             : RulerBounds(m, p, &md->length1.rect, TextOf(&md->length1), p->points,
                                           std::min(p->pointCount, 2u), noLabels);
        if (p->pointCount >= 5 && !(flags & 4))
            r = Join(r, RulerBounds(m, p, &md->length2.rect, TextOf(&md->length2), p->points + 3, 2, noLabels));
        return r;
    }
    default:
        return ProtractorBounds(m, p, !noLabels);
    }
}

int PaintRuler(HDC dc, const Matrix &m, AnnObject *p, const ANNPOINT &a, const ANNPOINT &b, const char *text,
               uint32_t flags, const RECT *keepClear) {
    MeasureData *md = Data(p);
    if (p->pointCount < 2 || !md) return 0;
    int st;
    if (p->gaugeLength < 1 || !(p->showFlags & ANN_SHOW_GAUGE)) {
        const POINT q[2] = {MapPoint(&m, a), MapPoint(&m, b)};
        st = Polyline(dc, q, 2);
    } else {
        if (flags & kRulerRefreshGauge) md->pixelGaugeLength = p->gaugeLength * SizeScale(m);
        POINT o[6];
        RulerOutline(&m, a, b, md->pixelGaugeLength, o);
        const int g0 = Polyline(dc, o, 2), line = Polyline(dc, o + 2, 2), g1 = Polyline(dc, o + 4, 2);
        st = g0 && line && g1;
    }
    ANNPOINT e, o;
    const ANNPOINT pa = MapDouble(&m, a), pb = MapDouble(&m, b);
    LabelEnds(pa, pb, flags & kRulerLabelAtFirst, flags & kRulerLabelAtSecond, e, o);
    if ((flags & kRulerDrawLabel) && text && *text && (p->showFlags & ANN_SHOW_LENGTH)) {
        const bool xnor = flags & kRulerXnorLabel;
        DrawLabel(dc, xnor ? p->matrix : m, p, text, xnor, [&](SIZE size) {
            RECT label;
            PlaceLengthLabel(xnor ? nullptr : &m, Rounded(o), Rounded(e), size, p, &label, PenPixels(m, p),
                             xnor ? keepClear : nullptr);
            return label;
        });
    }
    return st;
}

int PaintCrossProduct(HDC dc, const Matrix &m, AnnObject *p, uint32_t flags) {
    MeasureData *md = Data(p);
    if (!md || p->pointCount < 2) return 0;
    ANNPOINT pts[5];
    const Matrix *use = &m;
    static const Matrix kIdentity{1, 0, 0, 1, 0, 0};
    const uint32_t n = std::min(p->pointCount, 5u);
    std::memcpy(pts, p->points, n * sizeof(ANNPOINT));
    if (!(flags & kRulerBoundsFirst) && n == 5) {
        SquareCrossProduct(&m, pts);
        if (!IsIdentity(m)) use = &kIdentity;
    }
    // the painter's own flags 1 and 2 choose label ends; 8 only meant "as stored"
    const uint32_t f = flags & ~(kRulerBoundsFirst | kRulerLabelAtFirst | kRulerLabelAtSecond);
    PaintRuler(dc, *use, p, pts[0], pts[1], TextOf(&md->length1), f, &md->length1.rect);
    if (n < 5) return 1;
    return PaintRuler(dc, *use, p, pts[3], pts[4], TextOf(&md->length2), f, &md->length2.rect);
}

int PaintProtractor(HDC dc, const Matrix &m, AnnObject *p, uint32_t flags) {
    MeasureData *md = Data(p);
    if (!md || p->pointCount < 2) return 0;
    int st = 1;
    if (p->showFlags) {
        PaintRuler(dc, m, p, p->points[0], p->points[1], TextOf(&md->length1), flags | kRulerLabelAtFirst,
                   &md->length1.rect);
        if (p->pointCount >= 3)
            PaintRuler(dc, m, p, p->points[1], p->points[2], TextOf(&md->length2), flags | kRulerLabelAtSecond,
                       &md->length2.rect);
    } else {
        std::vector<POINT> q(p->pointCount);
        for (uint32_t i = 0; i < p->pointCount; ++i) q[i] = MapPoint(&m, p->points[i]);
        st = Polyline(dc, q.data(), static_cast<int>(q.size()));
    }
    if (p->pointCount == 3) {
        if (!PaintArc(dc, m, p->points, static_cast<int>(p->arcRadius * SizeScale(m)), p->acute != 0)) st = 0;
        PaintAngleLabel(dc, m, p, p->points, flags);
    }
    return st;
}

int PaintXnorText(HDC dc, int x, int y, const char *text, int len, HFONT font, SIZE size) {
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return YX_ERR_PARAMETER;
    HBITMAP bm = CreateCompatibleBitmap(mem, size.cx, size.cy);
    if (!bm) {
        DeleteDC(mem);
        return YX_ERR_NO_MEMORY;
    }
    HGDIOBJ oldBm = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bm));
    HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
    HGDIOBJ oldFont = font ? SelectObject(mem, reinterpret_cast<HGDIOBJ>(font)) : nullptr;
    Rectangle(mem, 0, 0, size.cx + 1, size.cy + 1);
    SetTextAlign(mem, TA_LEFT | TA_TOP);
    SetBkMode(mem, TRANSPARENT);
    TextOutA(mem, 0, 0, text, len);
    BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, 0x00990066);
    if (oldFont) SelectObject(mem, oldFont);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBm);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(mem);
    return 1;
}

} // namespace yx::ann
