// Pens, lines and shapes. Everything is worked out in device pixels after
// the DC transform: cosmetic lines step one pixel at a time (the end point
// left out, ties between two pixels going to the upper or left one),
// styled ones through their dash pattern; geometric pens are stroked as a
// region of their width. Shapes fill their interior with the brush and then
// draw their outline with the pen, both through the DC's ROP2, as the GDI
// oracle draws them.
#include "gdi.h"
#include "metafile.h"
#include "path.h"
#include "region_shapes.h"
#include "rows.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace yx::plat {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Bit (P << 1 | D) of code - 1 is the result.
uint32_t Rop2(int code, uint32_t p, uint32_t d) {
    switch (code) {
    case R2_COPYPEN: return p;
    case R2_NOP: return d;
    case R2_BLACK: return 0;
    case R2_WHITE: return ~0u;
    default: break;
    }
    const int c = code - 1;
    uint32_t r = 0;
    if (c & 1) r |= ~p & ~d;
    if (c & 2) r |= ~p & d;
    if (c & 4) r |= p & ~d;
    if (c & 8) r |= p & d;
    return r;
}

// Dash patterns of the cosmetic styles, in pixels: on, off, on, off...
const std::vector<int> &Pattern(const Pen &pen) {
    // never destroyed: library destructors may still draw
    static const auto *k = new std::vector<int>[6]{{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}, {1, 1}};
    switch (pen.style) {
    case PS_USERSTYLE: return pen.cosmetic ? pen.userPx : pen.user;
    case PS_ALTERNATE: return k[5];
    case PS_DASH: return k[1];
    case PS_DOT: return k[2];
    case PS_DASHDOT: return k[3];
    case PS_DASHDOTDOT: return k[4];
    default: return k[0];
    }
}

std::shared_ptr<Pen> StockPen(int index) {
    return GetGdiObject<Pen>(reinterpret_cast<void *>(StockPenHandle(index)), GdiKind::Pen);
}

// What a drawing call draws on: the DC's surface through its clip and ROP2.
// Caller holds dc.mu.
struct Canvas {
    Dc &dc;
    Bitmap &bm;
    uint32_t mask;
    int rop2;
    // a clip of one rectangle is tested without searching the region
    bool clipIsBox = false;
    RECT clipBox{};
    ClipRows clipRows;
    explicit Canvas(Dc &d) : dc(d), bm(*d.bitmap), mask(d.bitmap->RawMask()), rop2(d.rop2), clipRows(d.clip.get()) {
        if (dc.clip && dc.clip->bands.size() == 1 && dc.clip->bands[0].count == 1) {
            const Region::Band &b = dc.clip->bands[0];
            clipIsBox = true;
            clipBox = RECT{dc.clip->xs[b.first], b.top, dc.clip->xs[b.first + 1], b.bottom};
        }
    }
    // The ROP2 with pen value v as a function of the destination alone
    // (RopRun's one and zero).
    void RopPair(uint32_t v, uint32_t &one, uint32_t &zero) const {
        one = rop2 == R2_COPYPEN ? v : Rop2(rop2, v, ~0u);
        zero = rop2 == R2_COPYPEN ? v : Rop2(rop2, v, 0);
    }
    // a patterned pen's thin lines take their pixels from its brush
    const Tile *penTile = nullptr;
    // Pixels [x0, x1) of row y, those on the surface and inside the clip.
    void Run(int64_t y, int64_t x0, int64_t x1, uint32_t one, uint32_t zero) {
        if (y < 0 || y >= bm.height) return;
        x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, bm.width);
        if (x0 >= x1) return;
        const int yy = static_cast<int>(y);
        if (clipIsBox) {
            if (yy < clipBox.top || yy >= clipBox.bottom) return;
            x0 = std::max<int64_t>(x0, clipBox.left), x1 = std::min<int64_t>(x1, clipBox.right);
            if (x0 < x1) RopRun(bm, yy, static_cast<int>(x0), static_cast<int>(x1), one, zero);
            return;
        }
        clipRows(yy, static_cast<int>(x0), static_cast<int>(x1), [&](int a, int e) { RopRun(bm, yy, a, e, one, zero); });
    }
    // Asks for the memory of pixel (x, y) ahead of its use: outlines step
    // from row to row, a page apart on wide surfaces, which the hardware
    // does not foresee.
    void Prefetch(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= bm.width || y >= bm.height) return;
        __builtin_prefetch(RowOf(bm, static_cast<int>(y)) + static_cast<size_t>(x) * bm.bits / 8, 1, 1);
    }
    // The parts of [x0, x1) on row y that the clip lets through, each to
    // f(a, b): one search of the clip per span instead of one per pixel.
    template <class F> void ClipSpans(int y, int x0, int x1, F f) { clipRows(y, x0, x1, f); }
    // Every pixel of a region, its value from `at`.
    template <class F> void Fill(const Region &r, F at) {
        for (const Region::Band &b : r.bands) {
            const int y0 = std::max(b.top, 0), y1 = std::min(b.bottom, bm.height);
            for (int y = y0; y < y1; ++y)
                for (uint32_t k = 0; k < b.count; ++k) {
                    const int x0 = std::max(r.xs[b.first + 2 * k], 0), x1 = std::min(r.xs[b.first + 2 * k + 1], bm.width);
                    if (x0 >= x1) continue;
                    ClipSpans(y, x0, x1, [&](int a, int e) {
                        for (int x = a; x < e; ++x) bm.WriteRaw(x, y, Rop2(rop2, at(x, y), bm.ReadRaw(x, y)) & mask);
                    });
                }
        }
    }
    // The pixels of a region a tile draws: a hatch over a transparent
    // background leaves the pixels between its lines alone.
    void FillTile(const Region &r, const Tile &t, POINT org) {
        if (dc.bkMode == TRANSPARENT && !t.on.empty()) {
            for (const Region::Band &b : r.bands) {
                const int y0 = std::max(b.top, 0), y1 = std::min(b.bottom, bm.height);
                for (int y = y0; y < y1; ++y)
                    for (uint32_t k = 0; k < b.count; ++k) {
                        const int x0 = std::max(r.xs[b.first + 2 * k], 0), x1 = std::min(r.xs[b.first + 2 * k + 1], bm.width);
                        if (x0 < x1)
                            ClipSpans(y, x0, x1, [&](int a, int e) {
                                for (int x = a; x < e; ++x)
                                    if (t.On(x, y, org)) bm.WriteRaw(x, y, Rop2(rop2, t.At(x, y, org), bm.ReadRaw(x, y)) & mask);
                            });
                    }
            }
            return;
        }
        Fill(r, [&t, org](int x, int y) { return t.At(x, y, org); });
    }
    // Rows [top, bottom) of spans xs[0..n) (pairs) through the ROP2 as
    // RopPair gives it, a run at a time.
    void FillRows(int top, int bottom, const int *xs, size_t n, uint32_t one, uint32_t zero) {
        const int y0 = std::max(top, 0), y1 = std::min(bottom, bm.height);
        for (int y = y0; y < y1; ++y) {
            Prefetch(xs[0], y + 8);
            for (size_t k = 0; k < n; k += 2) {
                const int x0 = std::max(xs[k], 0), x1 = std::min(xs[k + 1], bm.width);
                if (x0 < x1) ClipSpans(y, x0, x1, [&](int a, int e) { RopRun(bm, y, a, e, one, zero); });
            }
        }
    }
    // Every pixel of a region through the ROP2 with pen value v.
    void FillSolid(const Region &r, uint32_t v) {
        uint32_t one, zero;
        RopPair(v, one, zero);
        for (const Region::Band &b : r.bands) FillRows(b.top, b.bottom, r.xs.data() + b.first, 2 * b.count, one, zero);
    }
    // False for the null brush (and an empty pattern): nothing to fill.
    bool BrushPaints() const {
        const Brush *b = dc.brush.get();
        return !(b && (b->lb.lbStyle == BS_NULL || (b->lb.lbStyle == BS_PATTERN && b->patWidth <= 0)));
    }
    void FillBrush(const Region &r) {
        if (!BrushPaints()) return;
        const Brush *b = dc.brush.get();
        const Tile t = BrushTile(dc, bm, b);
        if (t.w == 1 && t.h == 1) {
            FillSolid(r, t.v[0]);
            return;
        }
        FillTile(r, t, dc.brushOrg);
    }
};

const Pen &PenOf(const Dc &dc, std::shared_ptr<Pen> &keep) {
    if (!dc.pen) keep = StockPen(BLACK_PEN);
    return dc.pen ? *dc.pen : *keep;
}

// |v| clamped: INT_MIN, a width a script can give, has no int negation
int AbsSat(int v) { return v < 0 ? YxSatNeg(v) : v; }

// The pen's width in device pixels: cosmetic pens and CreatePen's width 0
// are one pixel wide; other widths are logical, scaled as x extents are, and
// held at 2^24 (wider covers any surface the same), as frames are.
int DeviceWidth(const Dc &dc, const Pen &pen) {
    if (pen.cosmetic) return 1;
    return std::clamp(AbsSat(dc.ToDeviceDx(pen.width)), 1, 1 << 24);
}


// A cosmetic line from a to b, b left out; `pos` counts the pixels drawn so
// far so that styles run on across the segments of one call.
void ThinLine(Canvas &c, POINT a, POINT b, const Pen &pen, uint32_t fg, uint32_t bk, bool opaque, int64_t &pos) {
    const int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x), dy = std::abs(static_cast<int64_t>(b.y) - a.y);
    const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    const int64_t major = std::max(dx, dy), minorD = std::min(dx, dy);
    if (major == 0) return;
    const std::vector<int> &pat = Pattern(pen);
    int total = 0;
    for (int n : pat) total += n;
    const bool xMajor = dx >= dy;
    const int minorStep = xMajor ? sy : sx;
    // halfway between two pixels: the upper or left one
    auto minorAt = [&](int64_t i) {
        // 128 bits: both lengths can reach 2^32
        return static_cast<int64_t>((__int128{2} * i * minorD + major - (minorStep > 0 ? 1 : 0)) / (__int128{2} * major));
    };
    // Only the steps that can land on the surface are walked: a line from a
    // hostile file may run for billions of pixels outside it.
    int64_t lo = 0, hi = major - 1;
    {
        const int64_t start = xMajor ? a.x : a.y, lim = xMajor ? c.bm.width : c.bm.height;
        const int s = xMajor ? sx : sy;
        if (s > 0) {
            lo = std::max(lo, -start);
            hi = std::min(hi, lim - 1 - start);
        } else {
            lo = std::max(lo, start - (lim - 1));
            hi = std::min(hi, start);
        }
    }
    if (lo <= hi) {
        // the minor coordinate moves one way as i grows: search both ends
        const int64_t start = xMajor ? a.y : a.x, lim = xMajor ? c.bm.height : c.bm.width;
        const int s = xMajor ? sy : sx;
        auto inside = [&](int64_t i) {
            const int64_t v = start + s * minorAt(i);
            return v >= 0 && v < lim;
        };
        auto before = [&](int64_t i) { // not yet reached the surface
            const int64_t v = start + s * minorAt(i);
            return s > 0 ? v < 0 : v >= lim;
        };
        int64_t l = lo, h = hi + 1;
        while (l < h) {
            const int64_t mid = l + (h - l) / 2;
            if (before(mid)) l = mid + 1;
            else h = mid;
        }
        lo = l;
        l = lo, h = hi + 1;
        while (l < h) { // first step past the surface
            const int64_t mid = l + (h - l) / 2;
            if (mid == lo || inside(mid)) l = mid + 1;
            else h = mid;
        }
        hi = l - 1;
        if (lo <= hi && !inside(lo)) hi = lo - 1;
    }
    const int64_t pos0 = pos;
    pos += major;
    // minorAt(i) stepped along: the quotient and remainder of its division
    // carried from one step to the next (2 * minorD <= 2 * major)
    const int64_t den = 2 * major, step = 2 * minorD;
    int64_t m = 0, rem = 0;
    if (lo <= hi) {
        const __int128 num = __int128{2} * lo * minorD + major - (minorStep > 0 ? 1 : 0);
        m = static_cast<int64_t>(num / den);
        rem = static_cast<int64_t>(num % den);
    }
    // pixels next to each other on a row, of one kind, go as one run
    uint32_t on1, on0, off1, off0;
    c.RopPair(fg, on1, on0);
    c.RopPair(bk, off1, off0);
    int64_t runY = 0, runX0 = 0, runX1 = 0;
    bool runOn = true;
    auto flush = [&] {
        if (runX0 < runX1) c.Run(runY, runX0, runX1, runOn ? on1 : off1, runOn ? on0 : off0);
        runX0 = runX1 = 0;
    };
    for (int64_t i = lo; i <= hi; ++i, rem += step) {
        if (i > lo && rem >= den) {
            rem -= den;
            ++m;
        }
        const int64_t x = a.x + sx * (xMajor ? i : m), y = a.y + sy * (xMajor ? m : i);
        if (!xMajor) c.Prefetch(x, y + 8 * sy);
        bool on = true;
        if (total) {
            int k = static_cast<int>((pos0 + i) % total), seg = 0;
            while (k >= pat[static_cast<size_t>(seg)]) k -= pat[static_cast<size_t>(seg++)];
            on = seg % 2 == 0;
        }
        if (!on && !opaque) continue;
        if (c.penTile) { // each pixel its own value; a hatch's gaps over a transparent background stay
            if (c.dc.bkMode == TRANSPARENT && !c.penTile->On(static_cast<int>(x), static_cast<int>(y), c.dc.brushOrg))
                continue;
            uint32_t one, zero;
            c.RopPair(c.penTile->At(static_cast<int>(x), static_cast<int>(y), c.dc.brushOrg), one, zero);
            c.Run(y, x, x + 1, one, zero);
            continue;
        }
        if (runX0 < runX1 && y == runY && on == runOn && (x == runX1 || x == runX0 - 1)) {
            if (x == runX1) ++runX1;
            else --runX0;
            continue;
        }
        flush();
        runY = y, runX0 = x, runX1 = x + 1, runOn = on;
    }
    flush();
}

// A disc of diameter w centred on the pixel p.
void AddDisc(Region &acc, POINT p, int w) {
    Region r;
    const int l = static_cast<int>(p.x) - w / 2, t = static_cast<int>(p.y) - w / 2;
    const int rr = static_cast<int>(p.x) + (w + 1) / 2 + 1, bb = static_cast<int>(p.y) + (w + 1) / 2 + 1;
    if (!RoundRectRegion(r, l, t, rr, bb, rr - l, bb - t)) return;
    CombineRegion(acc, acc, r, RGN_OR);
}


// Where a wide segment meets what comes before or after it: the corners of
// its end, on the side a perpendicular to its left (a) and to its right (b)
// lie, as the joins take them.
struct Face {
    POINT a, b;
};

// The region of one segment from p to q of a pen w wide (q != p), square
// caps added where asked; its two end faces come back for the joins.
void Segment(Region &acc, POINT p, POINT q, int w, bool capP, bool capQ, Face &fp, Face &fq) {
    const int64_t dx = static_cast<int64_t>(q.x) - p.x, dy = static_cast<int64_t>(q.y) - p.y;
    Region r;
    if (dy == 0 || dx == 0) {
        // axis-aligned: a band of rows or columns, the half width rounded down before it
        const int lo = (dy == 0 ? p.y : p.x) - w / 2, hi = lo + w;
        int s0 = dy == 0 ? std::min(p.x, q.x) : std::min(p.y, q.y), s1 = dy == 0 ? std::max(p.x, q.x) : std::max(p.y, q.y);
        const bool forward = (dy == 0 ? dx : dy) > 0;
        if ((capP && forward) || (capQ && !forward)) s0 -= w / 2;
        if ((capQ && forward) || (capP && !forward)) s1 += w / 2;
        if (dy == 0) SetRectRegion(r, s0, lo, s1, hi);
        else SetRectRegion(r, lo, s0, hi, s1);
        CombineRegion(acc, acc, r, RGN_OR);
        // the ends' faces lie on the first and the last pixel of the segment
        const int first = forward ? s0 : s1, last = forward ? s1 - 1 : s0 + 1;
        // a: the side left of the direction of travel on the screen (y down)
        if (dy == 0) {
            const int left = forward ? lo : hi, right = forward ? hi : lo;
            fp = Face{POINT{first, left}, POINT{first, right}};
            fq = Face{POINT{last, left}, POINT{last, right}};
        } else {
            const int left = forward ? hi : lo, right = forward ? lo : hi;
            fp = Face{POINT{left, first}, POINT{right, first}};
            fq = Face{POINT{left, last}, POINT{right, last}};
        }
        return;
    }
    // slanted: half widths across each axis rounded, the wider half on the
    // far side; the corners are whole pixels
    const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const double wx = w * std::abs(static_cast<double>(dy)) / len, wy = w * std::abs(static_cast<double>(dx)) / len;
    POINT narrow{static_cast<LONG>(std::floor(wx / 2 + 0.5)), static_cast<LONG>(std::floor(wy / 2 + 0.5))};
    POINT wide{static_cast<LONG>(std::floor((wx + 1) / 2 + 0.5)), static_cast<LONG>(std::floor((wy + 1) / 2 + 0.5))};
    if ((dx < 0) != (dy < 0)) wide.y = -wide.y, narrow.y = -narrow.y;
    POINT c[4] = {POINT{p.x - narrow.x, p.y + narrow.y}, POINT{p.x + wide.x, p.y - wide.y},
                  POINT{q.x + wide.x, q.y - wide.y}, POINT{q.x - narrow.x, q.y + narrow.y}};
    // square caps: half a width more along the segment, the narrower half at
    // the upper end
    auto cap = [&](int extra, POINT &u, POINT &v, int sign) {
        const int ex = static_cast<int>(std::floor((wy + extra) / 2 + 0.5)) * (dx > 0 ? sign : -sign);
        const int ey = static_cast<int>(std::floor((wx + extra) / 2 + 0.5)) * (dy > 0 ? sign : -sign);
        u.x += ex, u.y += ey, v.x += ex, v.y += ey;
    };
    if (capP) cap(dy < 0 ? 1 : 0, c[0], c[1], -1);
    if (capQ) cap(dy < 0 ? 0 : 1, c[2], c[3], 1);
    const int n = 4;
    if (PolyPolygonRegion(r, c, &n, 1, ALTERNATE)) CombineRegion(acc, acc, r, RGN_OR);
    // which pair lies left of the direction of travel (screen, y down)
    auto leftOf = [&](POINT x) { return dx * (static_cast<int64_t>(x.y) - p.y) - dy * (static_cast<int64_t>(x.x) - p.x) < 0; };
    fp = leftOf(c[0]) ? Face{c[0], c[1]} : Face{c[1], c[0]};
    fq = leftOf(c[3]) ? Face{c[3], c[2]} : Face{c[2], c[3]};
}

// The region a geometric pen of width w covers along the points.
void Stroke(Region &acc, const std::vector<POINT> &in, bool closed, int w, DWORD endcap, DWORD join) {
    std::vector<POINT> pts;
    for (const POINT &p : in)
        if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
    if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    const size_t n = pts.size();
    if (n == 0) return;
    if (n == 1) {
        if (endcap == PS_ENDCAP_ROUND) AddDisc(acc, pts[0], w);
        return;
    }
    if (n == 2) closed = false;
    const size_t segs = closed ? n : n - 1;
    std::vector<Face> starts(segs), ends(segs);
    for (size_t i = 0; i < segs; ++i) {
        const bool capP = !closed && i == 0 && endcap == PS_ENDCAP_SQUARE;
        const bool capQ = !closed && i == segs - 1 && endcap == PS_ENDCAP_SQUARE;
        Segment(acc, pts[i], pts[(i + 1) % n], w, capP, capQ, starts[i], ends[i]);
    }
    if (!closed && endcap == PS_ENDCAP_ROUND) AddDisc(acc, pts[0], w), AddDisc(acc, pts[n - 1], w);
    const double limit = 10.0 * w / 2;
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const size_t before = (i + segs - 1) % segs, after = i % segs;
        const POINT prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        if (join == PS_JOIN_ROUND) {
            AddDisc(acc, cur, w);
            continue;
        }
        const double d1x = cur.x - prev.x, d1y = cur.y - prev.y, d2x = next.x - cur.x, d2y = next.y - cur.y;
        const double cross = d1x * d2y - d1y * d2x;
        if (cross == 0) continue;
        // turning right on the screen (y down) leaves the left side outside
        const POINT o1 = cross > 0 ? ends[before].a : ends[before].b, o2 = cross > 0 ? starts[after].a : starts[after].b;
        const POINT i1 = cross > 0 ? ends[before].b : ends[before].a, i2 = cross > 0 ? starts[after].b : starts[after].a;
        std::vector<POINT> poly{i1, o1};
        if (join == PS_JOIN_MITER) {
            const double t = ((o2.x - o1.x) * d2y - (o2.y - o1.y) * d2x) / cross;
            const double mx = o1.x + t * d1x, my = o1.y + t * d1y;
            if (std::hypot(mx - cur.x, my - cur.y) <= limit)
                poly.push_back(POINT{static_cast<LONG>(std::floor(mx + 0.5)), static_cast<LONG>(std::floor(my + 0.5))});
        }
        poly.push_back(o2);
        poly.push_back(i2);
        Region r;
        const int m = static_cast<int>(poly.size());
        if (PolyPolygonRegion(r, poly.data(), &m, 1, ALTERNATE)) CombineRegion(acc, acc, r, RGN_OR);
    }
}

// Stroke for a figure that may reach far beyond the surface (a drawing
// zoomed far in): the segments that pass within reach of the w x h surface
// are stroked in runs, their ends outside cut back to a margin that no cap,
// join or miter crosses; the rest is left out. A figure that fits is stroked
// as it is.
void StrokeNear(Region &acc, const std::vector<POINT> &in, bool closed, int w, DWORD endcap, DWORD join, int width,
                int height) {
    // a pen many times wider than the surface (a hostile file's) is drawn as
    // one a few surfaces wide: its shapes would otherwise span millions of rows
    w = std::min<int64_t>(w, 4 * (static_cast<int64_t>(width) + height) + 64);
    const double m = 6.0 * w + 8;
    const double x0 = -m, y0 = -m, x1 = width + m, y1 = height + m;
    bool fits = true;
    for (const POINT &p : in) fits = fits && p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    if (fits) return Stroke(acc, in, closed, w, endcap, join);
    // a closed figure is walked from a corner outside, so that every cut
    // falls outside too
    std::vector<POINT> pts(in);
    if (closed) {
        size_t k = 0;
        while (k < pts.size() && pts[k].x >= x0 && pts[k].x <= x1 && pts[k].y >= y0 && pts[k].y <= y1) ++k;
        std::rotate(pts.begin(), pts.begin() + static_cast<long>(k), pts.end());
    }
    // the part of segment a-b inside the box (Liang-Barsky); false when none
    auto clip = [&](POINT a, POINT b, POINT *ca, POINT *cb) {
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        double t0 = 0, t1 = 1;
        const double pq[4][2] = {{-dx, a.x - x0}, {dx, x1 - a.x}, {-dy, a.y - y0}, {dy, y1 - a.y}};
        for (const auto &e : pq) {
            if (e[0] == 0) {
                if (e[1] < 0) return false;
                continue;
            }
            const double t = e[1] / e[0];
            if (e[0] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
        *ca = POINT{static_cast<LONG>(std::lround(a.x + t0 * dx)), static_cast<LONG>(std::lround(a.y + t0 * dy))};
        *cb = POINT{static_cast<LONG>(std::lround(a.x + t1 * dx)), static_cast<LONG>(std::lround(a.y + t1 * dy))};
        return true;
    };
    std::vector<POINT> run;
    auto flush = [&] {
        if (run.size() >= 2) Stroke(acc, run, false, w, endcap, join);
        run.clear();
    };
    const size_t n = pts.size(), segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const POINT a = pts[i], b = pts[(i + 1) % n];
        POINT ca, cb;
        if (!clip(a, b, &ca, &cb)) {
            flush();
            continue;
        }
        if (run.empty() || ca.x != a.x || ca.y != a.y) {
            flush();
            run.push_back(ca);
        }
        run.push_back(cb);
        if (cb.x != b.x || cb.y != b.y) flush();
    }
    flush();
}

// A wide line cut into the dashes of a user style: lengths in logical
// units, measured along the device polyline.
std::vector<std::vector<POINT>> Dashes(const Dc &dc, const Pen &pen, const std::vector<POINT> &pts, bool closed) {
    std::vector<double> pat;
    double total = 0;
    for (int v : pen.user) {
        pat.push_back(std::max(0.0, std::fabs(static_cast<double>(dc.ToDeviceDx(v)))));
        total += pat.back();
    }
    std::vector<std::vector<POINT>> out;
    if (total <= 0 || pts.empty()) return out;
    std::vector<POINT> line = pts;
    if (closed) line.push_back(pts.front());
    size_t k = 0;        // the pattern entry
    double left = pat[0]; // what is left of it
    std::vector<POINT> cur;
    auto at = [](POINT a, POINT b, double t) {
        return POINT{static_cast<LONG>(std::lround(a.x + (b.x - static_cast<double>(a.x)) * t)),
                     static_cast<LONG>(std::lround(a.y + (b.y - static_cast<double>(a.y)) * t))};
    };
    if (k % 2 == 0) cur.push_back(line[0]);
    size_t pieces = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const POINT a = line[i], b = line[i + 1];
        const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        double t0 = 0;
        while (len > 0 && (len - t0 * len) > left) {
            t0 += left / len;
            const POINT p = at(a, b, t0);
            if (k % 2 == 0) {
                cur.push_back(p);
                out.push_back(std::move(cur));
                cur.clear();
            } else {
                cur.push_back(p);
            }
            k = (k + 1) % pat.size();
            left = pat[k];
            // a hostile pattern of tiny dashes over a long line is cut short
            if (++pieces > (1u << 20)) return out;
        }
        left -= len - t0 * len;
        if (k % 2 == 0) cur.push_back(b);
    }
    if (k % 2 == 0 && cur.size() >= 2) out.push_back(std::move(cur));
    return out;
}

// Draws a path (device points) with the DC's pen.
void DrawPath(Canvas &c, const std::vector<POINT> &pts, bool closed) {
    std::shared_ptr<Pen> keep;
    const Pen &pen = PenOf(c.dc, keep);
    if (pen.style == PS_NULL || pts.empty()) return;
    const uint32_t fg = ColourToRaw(c.dc, c.bm, pen.color);
    const int w = DeviceWidth(c.dc, pen);
    Tile tile;
    if (pen.brush) tile = BrushTile(c.dc, c.bm, pen.brush.get());
    if (w <= 1) {
        const uint32_t bk = ColourToRaw(c.dc, c.bm, c.dc.bkColor);
        int64_t pos = 0;
        const size_t segs = closed ? pts.size() : pts.size() - 1;
        c.penTile = pen.brush ? &tile : nullptr;
        for (size_t i = 0; i < segs; ++i)
            ThinLine(c, pts[i], pts[(i + 1) % pts.size()], pen, fg, bk, c.dc.bkMode == OPAQUE, pos);
        c.penTile = nullptr;
        return;
    }
    Region stroke;
    const DWORD cap = pen.geometric ? pen.endcap : PS_ENDCAP_ROUND, join = pen.geometric ? pen.join : PS_JOIN_ROUND;
    if (pen.style == PS_USERSTYLE && !pen.user.empty()) {
        // each dash stroked on its own, with the pen's ends
        for (const std::vector<POINT> &dash : Dashes(c.dc, pen, pts, closed))
            StrokeNear(stroke, dash, false, w, cap, join, c.bm.width, c.bm.height);
    } else {
        StrokeNear(stroke, pts, closed, w, cap, join, c.bm.width, c.bm.height);
    }
    if (pen.brush) {
        c.FillTile(stroke, tile, c.dc.brushOrg);
    } else {
        c.FillSolid(stroke, fg);
    }
}

std::shared_ptr<Dc> DrawDc(HDC h) { return GetSurfaceDc(h); }

// Inside BeginPath/EndPath the call adds to the path (f) instead of drawing.
template <class F> bool RecordInPath(HDC h, F f) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(h, GdiKind::Dc);
    if (!dc) return false;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (!PathOpen(*dc)) return false;
    f(*dc);
    return true;
}

// Device rectangle of a logical one, normalised.
RECT DeviceRect(const Dc &dc, int l, int t, int r, int b) {
    const POINT p = dc.ToDevice(l, t), q = dc.ToDevice(r, b);
    return RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

bool TooLarge(const RECT &r) {
    return static_cast<int64_t>(r.right) - r.left > kMaxShapeRows || static_cast<int64_t>(r.bottom) - r.top > kMaxShapeRows;
}

// Pixels of a region that have a 4-neighbour outside it.
void Outline(Region &out, const Region &r) { RegionOutline(out, r); }

// The boundary pixels of a rounded rectangle (ellipse when ew, eh span it)
// as a closed path, in order round the shape from its rightmost point,
// counter-clockwise on the screen (y down): through the top first.
std::vector<POINT> RingPath(const Region &ring, double cx, double cy) {
    std::vector<std::pair<double, POINT>> pts;
    for (const Region::Band &b : ring.bands)
        for (int y = b.top; y < b.bottom; ++y)
            for (uint32_t k = 0; k < b.count; ++k)
                for (int x = ring.xs[b.first + 2 * k]; x < ring.xs[b.first + 2 * k + 1]; ++x) {
                    double a = std::atan2(-(y - cy), x - cx);
                    if (a < 0) a += 2 * kPi;
                    pts.push_back({a, POINT{x, y}});
                }
    std::sort(pts.begin(), pts.end(), [](const auto &p, const auto &q) { return p.first < q.first; });
    std::vector<POINT> out;
    for (const auto &p : pts) out.push_back(p.second);
    return out;
}

double Angle(double x, double y, double cx, double cy) {
    double a = std::atan2(-(y - cy), x - cx);
    return a < 0 ? a + 2 * kPi : a;
}

// The outline of a rounded rectangle as a path from the top of its right
// edge, the pixel (eh - 1) / 2 rows down (the rightmost point of an ellipse,
// or of a rectangle whose corners are as tall as it), counter-clockwise.
std::vector<POINT> RoundPath(const Region &ring, const RECT &d, int eh) {
    const double cx = (d.left + d.right - 1) / 2.0, cy = (d.top + d.bottom - 1) / 2.0;
    std::vector<POINT> path = RingPath(ring, cx, cy);
    const double start = Angle(d.right - 1, eh < d.bottom - d.top ? d.top + (eh - 1) / 2 : cy, cx, cy);
    size_t k = 0;
    while (k < path.size() && Angle(path[k].x, path[k].y, cx, cy) < start - 1e-9) ++k;
    std::rotate(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(k), path.end());
    return path;
}

enum class ArcKind { Arc, Chord, Pie };

// A curved shape's box for a wide inside-frame pen: the stroke centred on
// the shrunk outline keeps inside the whole box (an even width's extra
// pixel falls on the right and bottom).
void InsideFrame(RECT &d, int w) {
    d.left += w / 2, d.top += w / 2, d.right -= (w - 1) / 2, d.bottom -= (w - 1) / 2;
}

int FloorHalf(int64_t v) { return static_cast<int>(v >= 0 ? v / 2 : -((-v + 1) / 2)); }

// The outline pixels of the ellipse filling d (right and bottom edges
// included), counter-clockwise on the screen from the right end of the
// horizontal axis, and the pixels an arc of it from the radial through
// (xs, ys) to the one through (xe, ye) takes. The ellipse is split at the
// centre pixel (cx, cy) = floor of the box's middle; an even width or height
// puts the left or upper half one pixel before it. Each quarter is one list
// of offsets from its own centre, mirrored into the four quarters, and a
// radial picks the first pixel of its quarter that lies on or past it, ties
// of the quarters whose list runs clockwise going the other way.
struct ArcRing {
    std::vector<POINT> quarter; // offsets (x right, y up) from the x axis to the y axis
    int cx = 0, cy = 0, cxl = 0, cyt = 0;

    explicit ArcRing(const RECT &d) {
        const int w = d.right - d.left, h = d.bottom - d.top;
        cx = FloorHalf(static_cast<int64_t>(d.left) + d.right);
        cy = FloorHalf(static_cast<int64_t>(d.top) + d.bottom);
        cxl = cx - (w % 2 == 0 ? 1 : 0);
        cyt = cy - (h % 2 == 0 ? 1 : 0);
        Region ell, ring;
        RoundRectRegion(ell, d.left, d.top, d.right + 1, d.bottom + 1, w + 1, h + 1);
        Outline(ring, ell);
        for (const Region::Band &b : ring.bands)
            for (int y = std::max(b.top, d.top); y < b.bottom && y <= cyt; ++y)
                for (uint32_t k = 0; k < b.count; ++k)
                    for (int x = std::max(ring.xs[b.first + 2 * k], cx); x < ring.xs[b.first + 2 * k + 1]; ++x)
                        quarter.push_back(POINT{x - cx, cyt - y});
        std::sort(quarter.begin(), quarter.end(),
                  [](const POINT &a, const POINT &b) { return a.x != b.x ? a.x > b.x : a.y < b.y; });
    }
    size_t Size() const { return 4 * quarter.size(); }
    // Pixel k of the whole ring (k < Size()).
    POINT At(size_t k) const {
        const size_t n = quarter.size(), q = k / n, i = q % 2 ? n - 1 - k % n : k % n;
        const POINT o = quarter[i];
        return POINT{q == 0 || q == 3 ? cx + o.x : cxl - o.x, q < 2 ? cyt - o.y : cy + o.y};
    }
    // Ring index of the radial through device point p.
    size_t Find(POINT p) const {
        const int64_t X = static_cast<int64_t>(p.x) - cx, Y = static_cast<int64_t>(cy) - p.y;
        const int64_t ax = std::abs(X), ay = std::abs(Y);
        const size_t n = quarter.size();
        // first offset on or past the radial (strict: past it) in list order
        auto first = [&](bool strict) {
            size_t i = 0;
            for (; i < n; ++i) {
                const int64_t c = quarter[i].x * ay - quarter[i].y * ax;
                if (strict ? c < 0 : c <= 0) break;
            }
            return i;
        };
        if (Y >= 0) return X >= 0 ? first(false) : 2 * n - first(true);
        return X >= 0 ? 4 * n - first(false) : 2 * n + first(true);
    }
    // The arc's pixels from the start radial's up to the end radial's, the
    // latter left out; where quarters meet on an axis the pixel comes twice
    // (a line drawn through these points leaves the last one out too).
    std::vector<POINT> Arc(POINT s, POINT e) const {
        std::vector<POINT> out;
        const size_t total = Size();
        if (!total) return out;
        const size_t from = Find(s) % total;
        size_t to = Find(e) % total;
        if (to <= from) to += total;
        for (size_t k = from; k < to; ++k) out.push_back(At(k % total));
        return out;
    }
};

BOOL ArcShape(HDC hDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    if (RecordInPath(hDC, [&](Dc &dc) { PathAddArc(dc, l, t, r, b, xs, ys, xe, ye, static_cast<int>(kind)); }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    RECT d = DeviceRect(*dc, l, t, r, b);
    if (TooLarge(d)) return FALSE;
    std::shared_ptr<Pen> keep;
    const Pen &pen = PenOf(*dc, keep);
    if (pen.style == PS_INSIDEFRAME && DeviceWidth(*dc, pen) > 1) InsideFrame(d, DeviceWidth(*dc, pen));
    if (d.right - d.left < 1 || d.bottom - d.top < 1) return TRUE;
    Canvas c(*dc);
    const ArcRing ring(d);
    std::vector<POINT> path = ring.Arc(dc->ToDevice(xs, ys), dc->ToDevice(xe, ye));
    if (path.empty()) return TRUE;
    if (kind == ArcKind::Pie) path.push_back(POINT{ring.cx, ring.cy});
    if (kind != ArcKind::Arc) {
        Region fill;
        const int n = static_cast<int>(path.size());
        if (n >= 3 && PolyPolygonRegion(fill, path.data(), &n, 1, ALTERNATE)) c.FillBrush(fill);
    }
    DrawPath(c, path, kind != ArcKind::Arc);
    return TRUE;
}

// Ellipses and rounded rectangles: the shape's region spans the rectangle
// with its right and bottom edges; a one-pixel pen draws the pixels of it
// with a 4-neighbour outside, the brush fills the rest.
BOOL RoundShape(HDC hDC, int l, int t, int r, int b, int ew, int eh, bool ellipse) {
    if (RecordInPath(hDC, [&](Dc &dc) { PathAddRound(dc, l, t, r, b, ew, eh, ellipse); })) return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    RECT d = DeviceRect(*dc, l, t, r, b);
    if (TooLarge(d)) return FALSE;
    Canvas c(*dc);
    std::shared_ptr<Pen> keep;
    const Pen &pen = PenOf(*dc, keep);
    const int w = pen.style == PS_NULL ? 0 : DeviceWidth(*dc, pen);
    if (ellipse) ew = d.right - d.left, eh = d.bottom - d.top;
    else ew = AbsSat(dc->ToDeviceDx(ew)), eh = AbsSat(dc->ToDeviceDy(eh));
    if (w > 1 && pen.style == PS_INSIDEFRAME) {
        InsideFrame(d, w);
        if (ellipse) ew = d.right - d.left, eh = d.bottom - d.top;
    }
    if (d.right <= d.left || d.bottom <= d.top) return TRUE;
    Region shape;
    RoundRectRegion(shape, d.left, d.top, d.right + 1, d.bottom + 1, ellipse ? ew + 1 : ew, ellipse ? eh + 1 : eh);
    if (w == 0) {
        c.FillBrush(shape); // the whole shape, outline included
        return TRUE;
    }
    const uint32_t fg = ColourToRaw(*dc, c.bm, pen.color);
    if (w <= 1 && (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME) && !c.BrushPaints() && !pen.brush) {
        // an outline alone (a drag's): its rows go straight to the surface
        uint32_t one, zero;
        c.RopPair(fg, one, zero);
        RegionOutlineRows(shape, [&](int y0, int y1, const int *x, size_t n) { c.FillRows(y0, y1, x, n, one, zero); });
        return TRUE;
    }
    Region ring;
    Outline(ring, shape);
    if (c.BrushPaints()) {
        Region inside;
        CombineRegion(inside, shape, ring, RGN_DIFF);
        c.FillBrush(inside);
    }
    if (w <= 1) {
        if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME) {
            c.FillSolid(ring, fg);
        } else {
            DrawPath(c, RoundPath(ring, d, eh), true);
        }
        return TRUE;
    }
    DrawPath(c, RoundPath(ring, d, eh), true);
    return TRUE;
}

// Points of a path in device units.
std::vector<POINT> ToDevice(const Dc &dc, const POINT *p, size_t n) {
    std::vector<POINT> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = dc.ToDevice(p[i].x, p[i].y);
    return out;
}

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

} // namespace

uintptr_t StockPenHandle(int index) {
    static const uintptr_t *handles = [] {
        static uintptr_t h[3];
        const COLORREF colours[3] = {0xFFFFFF, 0x000000, 0x000000};
        for (int i = 0; i < 3; ++i) {
            auto pen = std::make_shared<Pen>();
            pen->style = i == 2 ? PS_NULL : PS_SOLID;
            pen->color = colours[i];
            pen->stock = true;
            h[i] = InsertGdiObject(pen);
            if (h[i]) LiveCounter(Live::GdiObjects)--;
        }
        return h;
    }();
    return index >= WHITE_PEN && index <= NULL_PEN ? handles[index - WHITE_PEN] : 0;
}

void StrokeFigures(Dc &dc, const std::vector<PathFigure> &figs) {
    Canvas c(dc);
    for (const PathFigure &f : figs)
        if (f.pts.size() >= 2) DrawPath(c, f.pts, f.closed);
}

void FillFigures(Dc &dc, const std::vector<PathFigure> &figs) {
    std::vector<POINT> all;
    std::vector<int> counts;
    for (const PathFigure &f : figs) {
        if (f.pts.size() < 2) continue;
        all.insert(all.end(), f.pts.begin(), f.pts.end());
        counts.push_back(static_cast<int>(f.pts.size()));
    }
    Region fill;
    Canvas c(dc);
    if (!counts.empty() && PolyPolygonRegion(fill, all.data(), counts.data(), static_cast<int>(counts.size()), dc.polyFillMode))
        c.FillBrush(fill);
}

HGDIOBJ SelectPen(Dc &dc, std::shared_ptr<Pen> pen, uintptr_t hPen) {
    std::lock_guard<std::mutex> lock(dc.mu);
    const uintptr_t previous = dc.hPen ? dc.hPen : StockPenHandle(BLACK_PEN);
    dc.pen = std::move(pen);
    dc.hPen = hPen;
    return reinterpret_cast<HGDIOBJ>(previous);
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HPEN CreatePen(int nStyle, int nWidth, COLORREF crColor) {
    if (nStyle < PS_SOLID || nStyle > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    pen->width = std::max(nWidth, 0);
    pen->color = crColor & 0x03FFFFFF;
    // wide pens draw solid (GDI has no wide dashes from CreatePen)
    pen->style = pen->width > 1 && nStyle != PS_NULL && nStyle != PS_INSIDEFRAME ? PS_SOLID : nStyle;
    pen->geometric = pen->width > 1;
    return reinterpret_cast<HPEN>(InsertGdiObject(pen));
}

YXPLAT_API HPEN CreatePenIndirect(const LOGPEN *pLogPen) {
    if (!pLogPen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(pLogPen->lopnStyle), pLogPen->lopnWidth.x, pLogPen->lopnColor);
}

namespace {

// LOGBRUSH's style for a packed DIB given by pointer.
constexpr UINT kBsDibPatternPt = 6;

// The brush of a geometric pen that is not solid: hatched, a bitmap's
// pattern, or a packed DIB's (null for others or a bad one).
std::shared_ptr<Brush> PenBrush(const LOGBRUSH &lb) {
    std::shared_ptr<Brush> b;
    if (lb.lbStyle == kBsDibPatternPt) {
        const auto *bmi = reinterpret_cast<const BITMAPINFO *>(lb.lbHatch);
        if (!bmi) return nullptr;
        const size_t hdr = DibHeaderBytes(reinterpret_cast<const uint8_t *>(bmi), SIZE_MAX);
        return hdr ? DibPatternBrush(bmi, reinterpret_cast<const uint8_t *>(bmi) + hdr) : nullptr;
    }
    HBRUSH h = lb.lbStyle == BS_HATCHED || lb.lbStyle == BS_PATTERN ? CreateBrushIndirect(&lb) : nullptr;
    if (h) {
        b = GetGdiObject<Brush>(h, GdiKind::Brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    }
    return b;
}

} // namespace

YXPLAT_API HPEN ExtCreatePen(DWORD dwPenStyle, DWORD dwWidth, const LOGBRUSH *pBrush, DWORD dwStyleCount,
                             const DWORD *pStyle) {
    const int style = static_cast<int>(dwPenStyle & PS_STYLE_MASK);
    const bool geometric = (dwPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    // a user style takes 1 to 16 lengths, not all zero; other styles none
    bool lengths = style == PS_USERSTYLE ? dwStyleCount >= 1 && dwStyleCount <= 16 && pStyle : dwStyleCount == 0;
    if (lengths && style == PS_USERSTYLE) {
        uint64_t sum = 0;
        for (DWORD i = 0; i < dwStyleCount; ++i) sum += pStyle[i] > (1u << 20) ? (1u << 21) : pStyle[i];
        lengths = sum > 0 && sum < (1u << 21);
    }
    if (!pBrush || !lengths || style > PS_ALTERNATE || (style == PS_ALTERNATE && geometric) ||
        (!geometric && dwWidth > 1) ||
        (pBrush->lbStyle != BS_SOLID && pBrush->lbStyle != BS_NULL && !geometric) || dwWidth > (1u << 16) ||
        (dwPenStyle & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (dwPenStyle & PS_JOIN_MASK) > PS_JOIN_MITER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    if (pBrush->lbStyle != BS_SOLID && pBrush->lbStyle != BS_NULL) {
        pen->brush = PenBrush(*pBrush);
        if (!pen->brush) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    pen->width = static_cast<int>(dwWidth);
    pen->color = pen->brush ? (pBrush->lbStyle == BS_HATCHED ? pBrush->lbColor & 0x03FFFFFF : 0) : pBrush->lbColor & 0x03FFFFFF;
    pen->style = pBrush->lbStyle == BS_NULL ? PS_NULL : style;
    pen->geometric = geometric;
    pen->cosmetic = !geometric;
    pen->endcap = dwPenStyle & PS_ENDCAP_MASK;
    pen->join = dwPenStyle & PS_JOIN_MASK;
    if (style == PS_USERSTYLE && pen->style != PS_NULL) {
        pen->user.assign(pStyle, pStyle + dwStyleCount);
        // an odd count runs twice, dashes becoming gaps the second time
        if (dwStyleCount % 2) pen->user.insert(pen->user.end(), pStyle, pStyle + dwStyleCount);
        for (int v : pen->user) pen->userPx.push_back(3 * v);
    }
    if (geometric && pen->style != PS_NULL && pen->style != PS_INSIDEFRAME && pen->style != PS_USERSTYLE)
        pen->style = PS_SOLID;
    pen->extended = true;
    return reinterpret_cast<HPEN>(InsertGdiObject(pen));
}

namespace yx::plat {

// A pen as LOGPEN, or as EXTLOGPEN for ExtCreatePen's pens.
int GetPenObject(const Pen &pen, int cbBuffer, void *pvObject) {
    if (pen.extended) {
        EXTLOGPEN e{};
        e.elpPenStyle = static_cast<DWORD>(pen.style) | (pen.geometric ? PS_GEOMETRIC : PS_COSMETIC) | pen.endcap | pen.join;
        e.elpWidth = static_cast<DWORD>(pen.width);
        e.elpBrushStyle = pen.style == PS_NULL ? BS_NULL : pen.brush ? pen.brush->lb.lbStyle : BS_SOLID;
        if (pen.brush && pen.brush->lb.lbStyle == BS_HATCHED) e.elpHatch = pen.brush->lb.lbHatch;
        e.elpColor = pen.color;
        const int size = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry));
        if (!pvObject) return size;
        if (cbBuffer < size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(pvObject, &e, static_cast<size_t>(size));
        return size;
    }
    if (!pvObject) return static_cast<int>(sizeof(LOGPEN));
    if (cbBuffer < static_cast<int>(sizeof(LOGPEN))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const LOGPEN lp{static_cast<UINT>(pen.style), POINT{pen.width, 0}, pen.color};
    std::memcpy(pvObject, &lp, sizeof lp);
    return static_cast<int>(sizeof lp);
}

} // namespace yx::plat

YXPLAT_API int SetROP2(HDC hDC, int nDrawMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetRop2, {nDrawMode});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || nDrawMode < R2_BLACK || nDrawMode > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->rop2, nDrawMode);
}

YXPLAT_API int GetROP2(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->rop2;
}

YXPLAT_API int SetPolyFillMode(HDC hDC, int nMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetPolyFillMode, {nMode});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || (nMode != ALTERNATE && nMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->polyFillMode, nMode);
}

YXPLAT_API int GetPolyFillMode(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->polyFillMode;
}

YXPLAT_API BOOL MoveToEx(HDC hDC, int x, int y, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::MoveTo, {x, y});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (pPrevious) *pPrevious = dc->curPos;
    dc->curPos = POINT{x, y};
    if (PathOpen(*dc)) dc->pathNewFigure = true;
    return TRUE;
}

YXPLAT_API BOOL GetCurrentPositionEx(HDC hDC, POINT *pPoint) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !pPoint) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    *pPoint = dc->curPos;
    return TRUE;
}

YXPLAT_API BOOL LineTo(HDC hDC, int x, int y) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::LineTo, {x, y});
    const POINT to{x, y};
    if (RecordInPath(hDC, [&](Dc &dc) {
            PathAddTo(dc, &to, 1, PT_LINETO);
            dc.curPos = to;
        }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Canvas c(*dc);
    DrawPath(c, {dc->ToDevice(dc->curPos.x, dc->curPos.y), dc->ToDevice(x, y)}, false);
    dc->curPos = POINT{x, y};
    return TRUE;
}

YXPLAT_API BOOL Polyline(HDC hDC, const POINT *pPoints, int nCount) {
    if (IsMetaDc(hDC)) return nCount >= 2 && MetaPoly(hDC, MetaPolyKind::Polyline, pPoints, &nCount, 1);
    if (!pPoints || nCount < 2 || nCount > (1 << 24)) return FALSE;
    if (RecordInPath(hDC, [&](Dc &dc) { PathAddFigure(dc, pPoints, static_cast<size_t>(nCount), PT_LINETO, false); }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Canvas c(*dc);
    DrawPath(c, ToDevice(*dc, pPoints, static_cast<size_t>(nCount)), false);
    return TRUE;
}

YXPLAT_API BOOL PolylineTo(HDC hDC, const POINT *pPoints, DWORD nCount) {
    if (IsMetaDc(hDC)) {
        const int n = static_cast<int>(std::min<DWORD>(nCount, 1u << 20));
        return n >= 1 && MetaPoly(hDC, MetaPolyKind::PolylineTo, pPoints, &n, 1);
    }
    if (!pPoints || nCount < 1 || nCount > (1u << 24)) return FALSE;
    if (RecordInPath(hDC, [&](Dc &dc) {
            PathAddTo(dc, pPoints, nCount, PT_LINETO);
            dc.curPos = pPoints[nCount - 1];
        }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::vector<POINT> pts{dc->ToDevice(dc->curPos.x, dc->curPos.y)};
    for (DWORD i = 0; i < nCount; ++i) pts.push_back(dc->ToDevice(pPoints[i].x, pPoints[i].y));
    Canvas c(*dc);
    DrawPath(c, pts, false);
    dc->curPos = pPoints[nCount - 1];
    return TRUE;
}

YXPLAT_API BOOL PolyPolygon(HDC hDC, const POINT *pPoints, const int *pCounts, int nPolygons) {
    if (IsMetaDc(hDC)) return pCounts && MetaPoly(hDC, MetaPolyKind::PolyPolygon, pPoints, pCounts, nPolygons);
    if (!pPoints || !pCounts || nPolygons < 1) return FALSE;
    int64_t total = 0;
    for (int i = 0; i < nPolygons; ++i) {
        if (pCounts[i] < 2) return FALSE;
        total += pCounts[i];
    }
    if (total > (1 << 24)) return FALSE;
    if (RecordInPath(hDC, [&](Dc &d) {
            size_t at = 0;
            for (int i = 0; i < nPolygons; ++i) {
                PathAddFigure(d, pPoints + at, static_cast<size_t>(pCounts[i]), PT_LINETO, true);
                at += static_cast<size_t>(pCounts[i]);
            }
        }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    const std::vector<POINT> pts = ToDevice(*dc, pPoints, static_cast<size_t>(total));
    Canvas c(*dc);
    Region fill;
    // the rows of the surface are all a fill can reach
    if (PolyPolygonRegion(fill, pts.data(), pCounts, nPolygons, dc->polyFillMode, 0, c.bm.height)) {
        // a wide pen's band is left out of the fill, as for Rectangle, so
        // that a mixing ROP2 meets each pixel once
        std::shared_ptr<Pen> keep;
        const Pen &pen = PenOf(*dc, keep);
        const int w = pen.style == PS_NULL ? 0 : DeviceWidth(*dc, pen);
        if (w > 1) {
            Region band;
            for (size_t at = 0, i = 0; i < static_cast<size_t>(nPolygons); at += static_cast<size_t>(pCounts[i++]))
                StrokeNear(band, std::vector<POINT>(pts.begin() + at, pts.begin() + at + pCounts[i]), true, w,
                           pen.geometric ? pen.endcap : PS_ENDCAP_ROUND, pen.geometric ? pen.join : PS_JOIN_ROUND,
                           c.bm.width, c.bm.height);
            CombineRegion(fill, fill, band, RGN_DIFF);
        }
        c.FillBrush(fill);
    }
    size_t at = 0;
    for (int i = 0; i < nPolygons; ++i) {
        DrawPath(c, std::vector<POINT>(pts.begin() + at, pts.begin() + at + pCounts[i]), true);
        at += static_cast<size_t>(pCounts[i]);
    }
    return TRUE;
}

YXPLAT_API BOOL Polygon(HDC hDC, const POINT *pPoints, int nCount) {
    BOOL ok;
    if (IsMetaDc(hDC)) ok = nCount >= 2 && MetaPoly(hDC, MetaPolyKind::Polygon, pPoints, &nCount, 1);
    else ok = nCount >= 2 && PolyPolygon(hDC, pPoints, &nCount, 1);
    LogShape(YX_GDILOG_POLYGON, hDC, 0, 0, 0, 0, 0, 0, 0, 0, pPoints, nCount, static_cast<DWORD>(GetPolyFillMode(hDC)),
             ok);
    return ok;
}

// A one-pixel pen frames [l, r) x [t, b) and the brush fills inside; without
// a pen the brush fills [l, r - 1) x [t, b - 1); wide pens are centred on
// the frame (inside it for PS_INSIDEFRAME).
namespace {
BOOL DrawRectangle(HDC hDC, int nLeft, int nTop, int nRight, int nBottom) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::Rectangle, {nLeft, nTop, nRight, nBottom});
    if (RecordInPath(hDC, [&](Dc &dc) { PathAddRect(dc, nLeft, nTop, nRight, nBottom); })) return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    RECT d = DeviceRect(*dc, nLeft, nTop, nRight, nBottom);
    Canvas c(*dc);
    std::shared_ptr<Pen> keep;
    const Pen &pen = PenOf(*dc, keep);
    const int w = pen.style == PS_NULL ? 0 : DeviceWidth(*dc, pen);
    Region fill;
    if (w == 0) {
        SetRectRegion(fill, d.left, d.top, d.right - 1, d.bottom - 1);
        c.FillBrush(fill);
        return TRUE;
    }
    if (w > 1 && pen.style == PS_INSIDEFRAME) {
        const int in = w / 2;
        d.left += in, d.top += in, d.right -= w - in - 1, d.bottom -= w - in - 1;
    }
    if (d.right <= d.left || d.bottom <= d.top) return TRUE;
    // the brush fills inside the pen's band
    SetRectRegion(fill, d.left + (w + 1) / 2, d.top + (w + 1) / 2, d.right - 1 - w / 2, d.bottom - 1 - w / 2);
    c.FillBrush(fill);
    // counter-clockwise on the screen from the top right corner, as styles run
    DrawPath(c, {POINT{d.right - 1, d.top}, POINT{d.left, d.top}, POINT{d.left, d.bottom - 1}, POINT{d.right - 1, d.bottom - 1}},
             true);
    return TRUE;
}
} // namespace

YXPLAT_API BOOL Rectangle(HDC hDC, int nLeft, int nTop, int nRight, int nBottom) {
    const BOOL ok = DrawRectangle(hDC, nLeft, nTop, nRight, nBottom);
    LogShape(YX_GDILOG_RECTANGLE, hDC, nLeft, nTop, nRight, nBottom, 0, 0, 0, 0, nullptr, 0, 0, ok);
    return ok;
}

YXPLAT_API BOOL Ellipse(HDC hDC, int nLeft, int nTop, int nRight, int nBottom) {
    const BOOL ok = IsMetaDc(hDC) ? MetaRecord(hDC, MetaOp::Ellipse, {nLeft, nTop, nRight, nBottom})
                                  : RoundShape(hDC, nLeft, nTop, nRight, nBottom, 0, 0, true);
    LogShape(YX_GDILOG_ELLIPSE, hDC, nLeft, nTop, nRight, nBottom, 0, 0, 0, 0, nullptr, 0, 0, ok);
    return ok;
}

YXPLAT_API BOOL RoundRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight) {
    const BOOL ok = IsMetaDc(hDC)
                        ? MetaRecord(hDC, MetaOp::RoundRect, {nLeft, nTop, nRight, nBottom, nWidth, nHeight})
                        : RoundShape(hDC, nLeft, nTop, nRight, nBottom, nWidth, nHeight, false);
    LogShape(YX_GDILOG_ROUNDRECT, hDC, nLeft, nTop, nRight, nBottom, 0, 0, nWidth, nHeight, nullptr, 0, 0, ok);
    return ok;
}

YXPLAT_API BOOL Arc(HDC hDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::Arc, {l, t, r, b, xs, ys, xe, ye});
    return ArcShape(hDC, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}

YXPLAT_API BOOL Chord(HDC hDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::Chord, {l, t, r, b, xs, ys, xe, ye});
    return ArcShape(hDC, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

YXPLAT_API BOOL Pie(HDC hDC, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    const BOOL ok = IsMetaDc(hDC) ? MetaRecord(hDC, MetaOp::Pie, {l, t, r, b, xs, ys, xe, ye})
                                  : ArcShape(hDC, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
    LogShape(YX_GDILOG_PIE, hDC, l, t, r, b, xs, ys, xe, ye, nullptr, 0, 0, ok);
    return ok;
}

YXPLAT_API BOOL PolyBezier(HDC hDC, const POINT *pPoints, DWORD nCount) {
    if (IsMetaDc(hDC)) {
        const int n = static_cast<int>(std::min<DWORD>(nCount, 1u << 20));
        return n >= 4 && (n - 1) % 3 == 0 && MetaPoly(hDC, MetaPolyKind::PolyBezier, pPoints, &n, 1);
    }
    if (!pPoints || nCount < 4 || (nCount - 1) % 3 != 0 || nCount > (1u << 20)) return FALSE;
    if (RecordInPath(hDC, [&](Dc &dc) { PathAddFigure(dc, pPoints, nCount, PT_BEZIERTO, false); })) return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    const std::vector<POINT> p = ToDevice(*dc, pPoints, nCount);
    std::vector<POINT> path{p[0]};
    FlattenBezier(p.data(), p.size(), path);
    Canvas c(*dc);
    DrawPath(c, path, false);
    return TRUE;
}

YXPLAT_API BOOL PolyBezierTo(HDC hDC, const POINT *pPoints, DWORD nCount) {
    if (!pPoints || nCount < 3 || nCount % 3 != 0 || nCount > (1u << 20)) return FALSE;
    if (IsMetaDc(hDC)) {
        const int n = static_cast<int>(nCount);
        return MetaPoly(hDC, MetaPolyKind::PolyBezierTo, pPoints, &n, 1);
    }
    if (RecordInPath(hDC, [&](Dc &dc) {
            PathAddTo(dc, pPoints, nCount, PT_BEZIERTO);
            dc.curPos = pPoints[nCount - 1];
        }))
        return TRUE;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::vector<POINT> p{dc->ToDevice(dc->curPos.x, dc->curPos.y)};
    for (DWORD i = 0; i < nCount; ++i) p.push_back(dc->ToDevice(pPoints[i].x, pPoints[i].y));
    std::vector<POINT> path{p[0]};
    FlattenBezier(p.data(), p.size(), path);
    Canvas c(*dc);
    DrawPath(c, path, false);
    dc->curPos = pPoints[nCount - 1];
    return TRUE;
}

// Drawn as a path of its own would be: the figures stroked with the pen,
// nothing filled; the current position follows the points.
YXPLAT_API BOOL PolyDraw(HDC hDC, const POINT *pPoints, const BYTE *pTypes, int nCount) {
    if (nCount < 0 || nCount > (1 << 24) || (nCount && (!pPoints || !pTypes))) return FALSE;
    if (IsMetaDc(hDC)) return MetaPolyDraw(hDC, pPoints, pTypes, nCount);
    const size_t n = static_cast<size_t>(nCount);
    bool ok = true;
    if (RecordInPath(hDC, [&](Dc &dc) { ok = PathAddPolyDraw(dc, pPoints, pTypes, n); })) return ok;
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    // record into a scratch path on this DC, then stroke it
    const int state = dc->pathState;
    std::vector<POINT> pts = std::move(dc->pathPts);
    std::vector<BYTE> types = std::move(dc->pathTypes);
    const bool fresh = dc->pathNewFigure;
    dc->pathPts.clear(), dc->pathTypes.clear(), dc->pathNewFigure = true;
    ok = PathAddPolyDraw(*dc, pPoints, pTypes, n);
    if (ok) {
        std::vector<PathFigure> figs;
        for (size_t i = 0; i < dc->pathPts.size();) {
            const BYTE k = dc->pathTypes[i] & ~PT_CLOSEFIGURE;
            if (k == PT_MOVETO || figs.empty()) figs.emplace_back();
            PathFigure &f = figs.back();
            if (k == PT_BEZIERTO && !f.pts.empty()) {
                const POINT seg[4] = {f.pts.back(), dc->pathPts[i], dc->pathPts[i + 1], dc->pathPts[i + 2]};
                FlattenBezier(seg, 4, f.pts);
                f.closed = f.closed || (dc->pathTypes[i + 2] & PT_CLOSEFIGURE);
                i += 3;
                continue;
            }
            f.pts.push_back(dc->pathPts[i]);
            f.closed = f.closed || (dc->pathTypes[i] & PT_CLOSEFIGURE);
            ++i;
        }
        StrokeFigures(*dc, figs);
    }
    dc->pathState = state, dc->pathPts = std::move(pts), dc->pathTypes = std::move(types), dc->pathNewFigure = fresh;
    return ok;
}

namespace {

// Fills a device rectangle with a brush (PATCOPY) or inverts it.
int RectOp(HDC hDC, const RECT *pRect, HBRUSH hBrush, bool frame, bool invert) {
    if (IsMetaDc(hDC)) return MetaRectOp(hDC, pRect, hBrush, invert ? 2 : frame ? 1 : 0);
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc || !pRect) return 0;
    std::shared_ptr<Brush> br;
    if (!invert && !(br = GetGdiObject<Brush>(hBrush, GdiKind::Brush))) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    RECT d = DeviceRect(*dc, pRect->left, pRect->top, pRect->right, pRect->bottom);
    if (pRect->right <= pRect->left || pRect->bottom <= pRect->top) return 1;
    // a mirrored axis covers the pixels after its device end, as the oracle does
    const POINT p0 = dc->ToDevice(pRect->left, pRect->top), p1 = dc->ToDevice(pRect->right, pRect->bottom);
    if (p0.x > p1.x) ++d.left, ++d.right;
    if (p0.y > p1.y) ++d.top, ++d.bottom;
    Canvas c(*dc);
    c.rop2 = invert ? R2_NOT : R2_COPYPEN;
    Region r;
    SetRectRegion(r, d.left, d.top, d.right, d.bottom);
    if (frame) {
        Region inner;
        SetRectRegion(inner, d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
        CombineRegion(r, r, inner, RGN_DIFF);
    }
    if (invert) {
        c.FillSolid(r, 0);
        return 1;
    }
    if (br->lb.lbStyle == BS_NULL) return 1;
    const Tile t = BrushTile(*dc, c.bm, br.get());
    if (t.v.size() == 1) {
        c.FillSolid(r, t.v[0]);
        return 1;
    }
    c.FillTile(r, t, dc->brushOrg);
    return 1;
}

} // namespace

YXPLAT_API int FillRect(HDC hDC, const RECT *pRect, HBRUSH hBrush) { return RectOp(hDC, pRect, hBrush, false, false); }
YXPLAT_API int FrameRect(HDC hDC, const RECT *pRect, HBRUSH hBrush) { return RectOp(hDC, pRect, hBrush, true, false); }
YXPLAT_API BOOL InvertRect(HDC hDC, const RECT *pRect) { return RectOp(hDC, pRect, nullptr, false, true); }


namespace {

// The system colours of the oracle's default scheme.
DWORD SysColour(int index) {
    switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWFRAME: return 0x9E9E9E;
    case COLOR_BTNFACE: return 0xF5F5F5;
    case COLOR_BTNSHADOW: return 0xA6A6A6;
    case COLOR_GRAYTEXT: return 0xA6A6A6;
    case COLOR_BTNTEXT: return 0x000000;
    case COLOR_INACTIVECAPTIONTEXT: return 0xC8C8C8;
    case COLOR_BTNHIGHLIGHT: return 0xFFFFFF;
    case COLOR_3DDKSHADOW: return 0x6A6A6A;
    case COLOR_3DLIGHT: return 0xE3E3E3;
    // beyond the oracle's table: the selection and tooltip colours
    case COLOR_SCROLLBAR: return 0xC8C8C8;
    case COLOR_MENU: return 0xF5F5F5;
    case COLOR_HIGHLIGHT: return 0xD77800;
    case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;
    case COLOR_INFOBK: return 0xE1FFFF;
    case COLOR_APPWORKSPACE: return 0xABABAB;
    default: return 0;
    }
}

} // namespace

YXPLAT_API DWORD GetSysColor(int nIndex) { return SysColour(nIndex); }

namespace {
thread_local DWORD t_batchLimit = 20;
} // namespace

YXPLAT_API DWORD GdiSetBatchLimit(DWORD dwLimit) { return std::exchange(t_batchLimit, dwLimit ? dwLimit : 20); }
YXPLAT_API DWORD GdiGetBatchLimit(void) { return t_batchLimit; }

namespace {

// Edge colours (system colour indices, -1 none) by edge type, the outer
// bits (BDR_RAISEDOUTER, BDR_SUNKENOUTER) in the low two bits and the inner
// ones above them.
constexpr signed char kLTInnerNormal[16] = {-1, -1, -1, -1, -1, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, -1,
                                            -1, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, -1, -1, -1, -1, -1};
constexpr signed char kLTOuterNormal[16] = {-1, COLOR_3DLIGHT, COLOR_BTNSHADOW, -1, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT,
                                            COLOR_BTNSHADOW, -1, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW, -1,
                                            -1, COLOR_3DLIGHT, COLOR_BTNSHADOW, -1};
constexpr signed char kRBInnerNormal[16] = {-1, -1, -1, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1,
                                            -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1, -1, -1, -1, -1};
constexpr signed char kRBOuterNormal[16] = {-1, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, -1, COLOR_BTNSHADOW,
                                            COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, -1, COLOR_3DLIGHT, COLOR_3DDKSHADOW,
                                            COLOR_BTNHIGHLIGHT, -1, -1, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, -1};
constexpr signed char kLTInnerSoft[16] = {-1, -1, -1, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1,
                                          -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1, -1, -1, -1, -1};
constexpr signed char kLTOuterSoft[16] = {-1, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, -1, COLOR_3DLIGHT,
                                          COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, -1, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                                          COLOR_3DDKSHADOW, -1, -1, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, -1};
constexpr signed char kOuterMono[16] = {-1, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                        COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                        COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
                                        COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
constexpr signed char kInnerMono[16] = {-1, -1, -1, -1, -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW,
                                        -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW, -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW};
constexpr signed char kOuterFlat[16] = {-1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNSHADOW,
                                        COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNSHADOW,
                                        COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNSHADOW,
                                        COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNSHADOW};
constexpr signed char kInnerFlat[16] = {-1, -1, -1, -1, -1, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE,
                                        -1, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE, -1, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE};

// The system colours (-1: none) of an edge's inner and outer lines, top
// and left, then bottom and right.
void EdgeColours(UINT uEdge, UINT uFlags, int &ltIn, int &ltOut, int &rbIn, int &rbOut) {
    const unsigned type = uEdge & 0xF;
    if (uFlags & BF_MONO) {
        ltIn = rbIn = kInnerMono[type], ltOut = rbOut = kOuterMono[type];
    } else if (uFlags & BF_FLAT) {
        ltIn = rbIn = kInnerFlat[type], ltOut = rbOut = kOuterFlat[type];
    } else if (uFlags & BF_SOFT) {
        ltIn = kLTInnerSoft[type], ltOut = kLTOuterSoft[type], rbIn = kRBInnerNormal[type], rbOut = kRBOuterNormal[type];
    } else {
        ltIn = kLTInnerNormal[type], ltOut = kLTOuterNormal[type], rbIn = kRBInnerNormal[type], rbOut = kRBOuterNormal[type];
    }
}

// A diagonal edge across the square of side min(width, height) at the
// rectangle's left: rising from its lower left corner, or falling from its
// upper left one when the edge ends top left or bottom right. The outer line
// lies on the diagonal, the inner one beside it towards the end named by the
// flags' other corner's opposite (the side BF_MIDDLE fills); the top-ending
// edges take the top-left colours, the others the bottom-right ones.
void DiagonalEdge(Canvas &c, const RECT &r, UINT flags, int outer, int inner) {
    const int side = std::min(r.right - r.left, r.bottom - r.top);
    if (side <= 0) return;
    const UINT ends = flags & (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM);
    const bool falling = ends == BF_TOPLEFT || ends == BF_BOTTOMRIGHT;
    // where the inner line and the middle lie: +1 right of / below a falling
    // line or right of / below a rising one, -1 on the other side
    const int toward = ends == BF_TOPLEFT || ends == BF_TOPRIGHT ? 1 : -1;
    const int x0 = r.left, y0 = falling ? r.top : r.bottom - 1, dy = falling ? 1 : -1;
    int k = 0; // lines drawn so far, each one step further inside
    for (int colour : {outer, inner}) {
        if (colour < 0) continue;
        const uint32_t v = ColourToRaw(c.dc, c.bm, SysColour(colour));
        // the k-th line: its first pixel moved k steps across (x for the
        // upper-right side, y for the lower-left one), one pixel shorter each
        POINT a{x0, y0};
        if (k) {
            if (toward > 0) a.x += k;
            else a.y += falling ? k : -k;
        }
        const int n = side - k;
        if (n <= 0) break;
        POINT b{a.x + n, a.y + n * dy};
        const POINT da = c.dc.ToDevice(a.x, a.y), db = c.dc.ToDevice(b.x, b.y);
        Pen pen;
        int64_t pos = 0;
        ThinLine(c, da, db, pen, v, v, false, pos);
        ++k;
    }
    if (!(flags & BF_MIDDLE)) return;
    // a polygon, outline included, from where a next line would lie to the
    // rectangle's corners on that side
    POINT a{x0, y0};
    if (toward > 0) a.x += k;
    else a.y += falling ? k : -k;
    const int n = side - k - 1;
    if (n < 0) return;
    std::vector<POINT> poly{a, POINT{a.x + n, a.y + n * dy}};
    if (ends == BF_TOPRIGHT) poly.push_back(POINT{r.right - 1, r.top + k}), poly.push_back(POINT{r.right - 1, r.bottom - 1});
    if (ends == BF_TOPLEFT) poly.push_back(POINT{r.right - 1, r.bottom - 1 - k}), poly.push_back(POINT{r.right - 1, r.top});
    if (ends == BF_BOTTOMLEFT) poly.push_back(POINT{r.left, r.top});
    if (ends == BF_BOTTOMRIGHT) poly.push_back(POINT{r.left, r.bottom - 1});
    for (POINT &q : poly) q = c.dc.ToDevice(q.x, q.y);
    const uint32_t v = ColourToRaw(c.dc, c.bm, SysColour((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    Region fill;
    const int m = static_cast<int>(poly.size());
    if (PolyPolygonRegion(fill, poly.data(), &m, 1, ALTERNATE)) c.FillSolid(fill, v);
    Pen pen;
    int64_t pos = 0;
    for (size_t i = 0; i < poly.size(); ++i) ThinLine(c, poly[i], poly[(i + 1) % poly.size()], pen, v, v, false, pos);
}

} // namespace

// Rectangle edges: the outer line (top and left, then bottom and right) and
// the inner one inside it, each side in its system colour (-1: none), a
// line's end left out. Gives the rectangle inside the lines.
RECT yx::plat::EdgeLines(const RECT &r, UINT uEdge, UINT uFlags, const std::function<void(int, int, int, int, int)> &line) {
    int ltIn, ltOut, rbIn, rbOut;
    EdgeColours(uEdge, uFlags, ltIn, ltOut, rbIn, rbOut);
    const int lt = (uFlags & BF_TOPLEFT) == BF_TOPLEFT, lb = (uFlags & BF_BOTTOMLEFT) == BF_BOTTOMLEFT;
    const int rt = (uFlags & BF_TOPRIGHT) == BF_TOPRIGHT, rb = (uFlags & BF_BOTTOMRIGHT) == BF_BOTTOMRIGHT;
    auto draw = [&](int colour, int x0, int y0, int x1, int y1) {
        if (colour >= 0) line(colour, x0, y0, x1, y1);
    };
    if (uFlags & BF_TOP) draw(ltOut, r.left, r.top, r.right, r.top);
    if (uFlags & BF_LEFT) draw(ltOut, r.left, r.top, r.left, r.bottom);
    if (uFlags & BF_BOTTOM) draw(rbOut, r.left, r.bottom - 1, r.right, r.bottom - 1);
    if (uFlags & BF_RIGHT) draw(rbOut, r.right - 1, r.top, r.right - 1, r.bottom);
    if (uFlags & BF_TOP) draw(ltIn, r.left + lt, r.top + 1, r.right - rt, r.top + 1);
    if (uFlags & BF_LEFT) draw(ltIn, r.left + 1, r.top + lt, r.left + 1, r.bottom - lb);
    if (uFlags & BF_BOTTOM) draw(rbIn, r.left + lb, r.bottom - 2, r.right - rb, r.bottom - 2);
    if (uFlags & BF_RIGHT) draw(rbIn, r.right - 2, r.top + rt, r.right - 2, r.bottom - rb);
    const int add = (ltIn >= 0 || rbIn >= 0 ? 1 : 0) + (ltOut >= 0 || rbOut >= 0 ? 1 : 0);
    RECT inner = r;
    if (uFlags & BF_LEFT) inner.left += add;
    if (uFlags & BF_TOP) inner.top += add;
    if (uFlags & BF_RIGHT) inner.right -= add;
    if (uFlags & BF_BOTTOM) inner.bottom -= add;
    return inner;
}

// BF_MIDDLE fills what is inside the lines. Diagonal edges draw the same
// lines across the square of the rectangle's shorter side (DiagonalEdge).
YXPLAT_API BOOL DrawEdge(HDC hDC, RECT *pRect, UINT uEdge, UINT uFlags) {
    if (IsMetaDc(hDC)) return MetaDrawEdge(hDC, pRect, uEdge, uFlags);
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc || !pRect) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Canvas c(*dc);
    c.rop2 = R2_COPYPEN;
    if (uFlags & BF_DIAGONAL) {
        int ltIn, ltOut, rbIn, rbOut;
        EdgeColours(uEdge, uFlags, ltIn, ltOut, rbIn, rbOut);
        const RECT r = *pRect;
        DiagonalEdge(c, r, uFlags, (uFlags & BF_TOP) ? ltOut : rbOut, (uFlags & BF_TOP) ? ltIn : rbIn);
        // BF_ADJUST moves the named sides in by the lines drawn
        const int add = (ltIn >= 0 || rbIn >= 0 ? 1 : 0) + (ltOut >= 0 || rbOut >= 0 ? 1 : 0);
        RECT inner = r;
        if (uFlags & BF_LEFT) inner.left += add;
        if (uFlags & BF_TOP) inner.top += add;
        if (uFlags & BF_RIGHT) inner.right -= add;
        if (uFlags & BF_BOTTOM) inner.bottom -= add;
        if (uFlags & BF_ADJUST) *pRect = inner;
        return TRUE;
    }
    // a one-pixel line from (x0, y0) to (x1, y1), the end left out
    const RECT inner = EdgeLines(*pRect, uEdge, uFlags, [&](int colour, int x0, int y0, int x1, int y1) {
        const uint32_t v = ColourToRaw(*dc, c.bm, SysColour(colour));
        const POINT a = dc->ToDevice(x0, y0), b = dc->ToDevice(x1, y1);
        Pen pen;
        int64_t pos = 0;
        ThinLine(c, a, b, pen, v, v, false, pos);
    });
    if ((uFlags & BF_MIDDLE) && inner.left < inner.right && inner.top < inner.bottom) {
        const uint32_t v = ColourToRaw(*dc, c.bm, SysColour((uFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
        const RECT d = DeviceRect(*dc, inner.left, inner.top, inner.right, inner.bottom);
        Region m;
        SetRectRegion(m, d.left, d.top, d.right, d.bottom);
        c.FillSolid(m, v);
    }
    if (uFlags & BF_ADJUST) *pRect = inner;
    return TRUE;
}

namespace {

// A logical region in device units: moved by the origins, and under
// scaling mapping modes each band's spans taken through the transform.
bool LogicalRegion(HRGN h, Region &out) {
    std::shared_ptr<Region> r = GetGdiObject<Region>(h, GdiKind::Region);
    if (!r) return false;
    std::lock_guard<std::mutex> lock(r->mu);
    out.Assign(*r);
    return true;
}

bool DeviceRegion(const Dc &dc, const Region &src, Region &out) {
    if (dc.mapMode == MM_TEXT) {
        out.Assign(src);
        const POINT o = dc.ToDevice(0, 0);
        for (auto &b : out.bands) b.top += o.y, b.bottom += o.y;
        for (int &x : out.xs) x += o.x;
        return true;
    }
    out.Assign(Region());
    for (const Region::Band &b : src.bands) {
        std::vector<int> xs;
        int top = 0, bottom = 0;
        for (uint32_t k = 0; k < b.count; ++k) {
            const POINT p = dc.ToDevice(src.xs[b.first + 2 * k], b.top), q = dc.ToDevice(src.xs[b.first + 2 * k + 1], b.bottom);
            top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
            xs.push_back(std::min(p.x, q.x));
            xs.push_back(std::max(p.x, q.x));
        }
        if (top >= bottom) continue;
        // a mirrored x reverses the spans; spans squeezed together may touch
        Region band;
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i] >= xs[i + 1]) continue;
            Region span;
            SetRectRegion(span, xs[i], top, xs[i + 1], bottom);
            CombineRegion(band, band, span, RGN_OR);
        }
        CombineRegion(out, out, band, RGN_OR);
    }
    return true;
}

// The region less its erosion by w across and h down.
void FrameOf(Region &out, const Region &r, int w, int h) {
    Region inner, shifted;
    inner.Assign(r);
    for (const auto &[dx, dy] : {std::pair{-w, 0}, std::pair{w, 0}, std::pair{0, -h}, std::pair{0, h}}) {
        shifted.Assign(r);
        for (auto &b : shifted.bands) b.top += dy, b.bottom += dy;
        for (int &x : shifted.xs) x += dx;
        CombineRegion(inner, inner, shifted, RGN_AND);
    }
    CombineRegion(out, r, inner, RGN_DIFF);
}

BOOL RegionOp(HDC hDC, HRGN hRgn, HBRUSH hBrush, int kind, int w = 0, int h = 0) {
    if (IsMetaDc(hDC)) return MetaRegionOp(hDC, kind, hRgn, hBrush, w, h);
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::shared_ptr<Brush> br;
    if ((kind == 0 || kind == 3) && !(br = GetGdiObject<Brush>(hBrush, GdiKind::Brush))) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Region r;
    if (!LogicalRegion(hRgn, r)) return FALSE;
    if (kind == 3) { // framed in logical units, then taken to the device
        if (w < 0 || h < 0) return FALSE;
        Region f;
        FrameOf(f, r, std::min(w, 1 << 24), std::min(h, 1 << 24));
        r.Assign(f);
    }
    Region logical;
    logical.Assign(r);
    DeviceRegion(*dc, logical, r);
    Canvas c(*dc);
    if (kind == 2) {
        c.rop2 = R2_NOT;
        c.FillSolid(r, 0);
        return TRUE;
    }
    std::shared_ptr<Brush> keep = dc->brush;
    if (br) dc->brush = br;
    c.FillBrush(r);
    dc->brush = keep;
    return TRUE;
}

} // namespace

BOOL yx::plat::InvertLogicalRegion(HDC hDC, const Region &logical) {
    std::shared_ptr<Dc> dc = DrawDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    Region r;
    DeviceRegion(*dc, logical, r);
    Canvas c(*dc);
    c.rop2 = R2_NOT;
    c.FillSolid(r, 0);
    return TRUE;
}

YXPLAT_API BOOL FillRgn(HDC hDC, HRGN hRgn, HBRUSH hBrush) { return RegionOp(hDC, hRgn, hBrush, 0); }
YXPLAT_API BOOL PaintRgn(HDC hDC, HRGN hRgn) { return RegionOp(hDC, hRgn, nullptr, 1); }
YXPLAT_API BOOL InvertRgn(HDC hDC, HRGN hRgn) { return RegionOp(hDC, hRgn, nullptr, 2); }
YXPLAT_API BOOL FrameRgn(HDC hDC, HRGN hRgn, HBRUSH hBrush, int nWidth, int nHeight) {
    return RegionOp(hDC, hRgn, hBrush, 3, nWidth, nHeight);
}
