// Circular wipes: one, two or four radii sweep round a centre like clock
// hands, each drawn as a ray of grain-sized cells to the grid's border.
#include "transitions.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace yx::efx {
namespace {

struct Cell {
    i64 x, y;
    bool operator==(const Cell &o) const { return x == o.x && y == o.y; }
};
// One ray end of every step of a run: e0 + i * de for i < n.
struct Lane {
    Cell e0, de;
    i64 n;
};
// Steps made together: step i holds the ray of each lane with i < n, in
// lane order.
struct Run {
    int nl = 0;
    Lane lane[4];
    i64 steps = 0;
    void Add(Cell e0, Cell de, i64 n) {
        if (n <= 0) return;
        lane[nl++] = {e0, de, n};
        steps = std::max(steps, n);
    }
};
// A walk's centre and runs on a rectangle of bw x bh: a few lanes, so that
// the walk costs nothing however large the rectangle.
struct Walk {
    Cell centre;
    int nr = 0;
    Run runs[5];
};

// Walk `base` (4000, 4001, 4010, 4011, 4017, 4022, 4023 or 4028).
Walk BaseWalk(int base, i64 bw, i64 bh, i64 g) {
    const i64 cx = (bw - g) / 2, cy = (bh - g) / 2;
    Walk wk;
    wk.centre = (base == 4010 || base == 4011 || base == 4022 || base == 4023) ? Cell{bw - g, cy} : Cell{cx, cy};
    const i64 X0 = wk.centre.x, Y0 = wk.centre.y;
    const i64 xlo = X0 + g * ((1 - g - X0) / g), xhi = X0 + g * ((bw + g - X0 - 1) / g) - g;
    const i64 ylo = Y0 + g * ((1 - g - Y0) / g), yhi = Y0 + g * ((bh + g - Y0 - 1) / g) - g;
    // counts of the loops from a by g while v <= b (Up), v < b (UpTo),
    // v >= b (Down) and v > b (DownTo)
    auto Up = [g](i64 a, i64 b) { return a <= b ? (b - a) / g + 1 : 0; };
    auto UpTo = [g](i64 a, i64 b) { return a < b ? (b - a - 1) / g + 1 : 0; };
    auto Down = [g](i64 a, i64 b) { return a >= b ? (a - b) / g + 1 : 0; };
    auto DownTo = [g](i64 a, i64 b) { return a > b ? (a - b - 1) / g + 1 : 0; };
    const Cell N{0, -g}, S{0, g}, E{g, 0}, W{-g, 0};
    auto run = [&]() -> Run & { return wk.runs[wk.nr++]; };
    switch (base) {
    case 4000:
        run().Add({xlo, cy}, N, Down(cy, ylo));
        run().Add({xlo + g, ylo}, E, Up(xlo + g, xhi));
        run().Add({xhi, ylo + g}, S, Up(ylo + g, yhi));
        run().Add({xhi - g, yhi}, W, Down(xhi - g, xlo));
        run().Add({xlo, yhi - g}, N, DownTo(yhi - g, cy));
        break;
    case 4001:
        run().Add({xlo, cy}, S, Up(cy, yhi));
        run().Add({xlo + g, yhi}, E, Up(xlo + g, xhi));
        run().Add({xhi, yhi - g}, N, Down(yhi - g, ylo));
        run().Add({xhi - g, ylo}, W, Down(xhi - g, xlo));
        run().Add({xlo, ylo + g}, S, UpTo(ylo + g, cy));
        break;
    case 4010:
        run().Add({bw - g, yhi}, W, Down(bw - g, xlo));
        run().Add({xlo, yhi - g}, N, Down(yhi - g, ylo));
        run().Add({xlo + g, ylo}, E, Up(xlo + g, xhi));
        break;
    case 4011:
        run().Add({bw - g, ylo}, W, Down(bw - g, xlo));
        run().Add({xlo, ylo + g}, S, Up(ylo + g, yhi));
        run().Add({xlo + g, yhi}, E, Up(xlo + g, xhi));
        break;
    case 4017: {
        Run &a = run();
        a.Add({xlo, cy}, S, Up(cy, yhi));
        a.Add({xhi, cy}, N, Down(cy, ylo));
        Run &b = run();
        b.Add({xlo + g, yhi}, E, Up(xlo + g, xhi));
        b.Add({xhi - g, ylo}, W, Down(xhi - g, xlo));
        Run &d = run();
        d.Add({xhi, yhi - g}, N, DownTo(yhi - g, cy));
        d.Add({xlo, ylo + g}, S, UpTo(ylo + g, cy));
        break;
    }
    case 4022: {
        Run &a = run();
        a.Add({bw - g, ylo}, W, Down(bw - g, xlo));
        a.Add({bw - g, yhi}, W, Down(bw - g, xlo));
        Run &b = run();
        b.Add({xlo, ylo + g}, S, UpTo(ylo + g, cy));
        b.Add({xlo, yhi - g}, N, Down(yhi - g, cy));
        break;
    }
    case 4023: {
        Run &a = run();
        a.Add({xlo, cy}, N, Down(cy, ylo));
        a.Add({xlo, cy + g}, S, Up(cy + g, yhi));
        Run &b = run();
        b.Add({xlo + g, ylo}, E, Up(xlo + g, xhi));
        b.Add({xlo + g, yhi}, E, Up(xlo + g, xhi));
        break;
    }
    default: { // 4028
        Run &a = run();
        a.Add({xlo, cy}, N, Down(cy, ylo));
        a.Add({xhi, cy}, N, Down(cy, ylo));
        a.Add({xlo, cy}, S, Up(cy, yhi));
        a.Add({xhi, cy}, S, Up(cy, yhi));
        Run &b = run();
        b.Add({xlo + g, ylo}, E, UpTo(xlo + g, cx));
        b.Add({xlo + g, yhi}, E, UpTo(xlo + g, cx));
        b.Add({xhi - g, ylo}, W, Down(xhi - g, cx));
        b.Add({xhi - g, yhi}, W, Down(xhi - g, cx));
        break;
    }
    }
    return wk;
}

// The ray's cells from (x0, y0) to (x1, y1), as EfxRayBlt makes them, that
// the shown part can see, in the order they are copied; `kind` tells the
// ray's shape (its major axis and which end it is walked from).
struct RayCells {
    int kind;
    std::vector<Cell> cells;
};
void VisibleRay(const EFXCONTEXT *c, const ShownPart &s, i64 x0, i64 y0, i64 x1, i64 y1, RayCells &out) {
    const i64 g = Grain(c);
    out.cells.clear();
    auto add = [&](i64 x, i64 y) {
        if (x < s.x1 && x + g > s.x0 && y < s.y1 && y + g > s.y0) out.cells.push_back({x, y});
    };
    if (x0 == x1 && y0 == y1) {
        out.kind = 0;
        add(x0, y0);
        return;
    }
    const i64 dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    auto minor = [g](i64 k, i64 D, i64 major) { return static_cast<i64>(static_cast<__int128>(k) * g * D / major); };
    // the cells along the major axis at p = start + k * g with p in (lo - g, hi)
    auto range = [g](i64 start, i64 end, i64 lo, i64 hi, i64 &k0, i64 &k1) {
        const i64 a = lo - g - start;
        k0 = std::max<i64>(0, (a >= 0 ? a / g : -((-a + g - 1) / g)) + 1);
        const i64 b = hi - start;
        k1 = std::min<i64>((end - start) / g, b > 0 ? (b - 1) / g : -((-b) / g) - 1);
    };
    i64 k0, k1;
    if (dx >= dy) {
        const bool firstLow = x0 < x1;
        out.kind = firstLow ? 1 : 2;
        const i64 sx = firstLow ? x0 : x1, sy = firstLow ? y0 : y1, ex = firstLow ? x1 : x0;
        const i64 D = (firstLow ? y1 : y0) - sy;
        range(sx, ex, s.x0, s.x1, k0, k1);
        for (i64 k = k0; k <= k1; ++k) add(sx + k * g, sy + minor(k, D, dx));
    } else {
        const bool firstLow = y0 < y1;
        out.kind = firstLow ? 3 : 4;
        const i64 sx = firstLow ? x0 : x1, sy = firstLow ? y0 : y1, ey = firstLow ? y1 : y0;
        const i64 D = (firstLow ? x1 : x0) - sx;
        range(sy, ey, s.y0, s.y1, k0, k1);
        for (i64 k = k0; k <= k1; ++k) add(sx + minor(k, D, dy), sy + k * g);
    }
}

enum Tf { kNone, kX, kT, kTY };

} // namespace

int EfxRayBlt(const EFXCONTEXT *c, i64 x0, i64 y0, i64 x1, i64 y1) {
    const i64 g = Grain(c);
    auto cell = [&](i64 x, i64 y) { CopyClipped(c, x, y, g, g); };
    if (x0 == x1 && y0 == y1) {
        cell(x0, y0);
        return 1;
    }
    const i64 dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    // k·g·D can pass 64 bits with grains near 2^31
    auto minor = [g](i64 k, i64 D, i64 major) { return static_cast<i64>(static_cast<__int128>(k) * g * D / major); };
    if (dx >= dy) {
        const bool firstLow = x0 < x1;
        const i64 sx = firstLow ? x0 : x1, sy = firstLow ? y0 : y1, ex = firstLow ? x1 : x0;
        const i64 D = (firstLow ? y1 : y0) - sy;
        for (i64 k = 0; sx + k * g <= ex; ++k) cell(sx + k * g, sy + minor(k, D, dx));
    } else {
        const bool firstLow = y0 < y1;
        const i64 sx = firstLow ? x0 : x1, sy = firstLow ? y0 : y1, ey = firstLow ? y1 : y0;
        const i64 D = (firstLow ? x1 : x0) - sx;
        for (i64 k = 0; sy + k * g <= ey; ++k) cell(sx + minor(k, D, dy), sy + k * g);
    }
    return 1;
}

int EfxCircleWipe(EFXCONTEXT *c) {
    // base walk and transformation of each code
    static const struct {
        short base;
        char tf;
    } kCodes[30] = {
        {4000, kNone}, {4001, kNone}, {4001, kX},    {4000, kX},    {4001, kT},  {4000, kT},
        {4000, kTY},   {4001, kTY},   {4010, kX},    {4011, kX},    {4010, kNone}, {4011, kNone},
        {4011, kTY},   {4010, kTY},   {4011, kT},    {4010, kT},    {4017, kX},  {4017, kNone},
        {4017, kT},    {4017, kTY},   {4022, kX},    {4023, kX},    {4022, kNone}, {4023, kNone},
        {4022, kTY},   {4023, kTY},   {4022, kT},    {4023, kT},    {4028, kNone}, {4028, kT},
    };
    const i64 W = c->nWidth, H = c->nHeight, g = Grain(c);
    const auto &k = kCodes[c->uEffect - 4000];
    const bool transposed = k.tf == kT || k.tf == kTY;
    Walk wk = BaseWalk(k.base, transposed ? H : W, transposed ? W : H, g);
    auto map = [&](Cell p) {
        switch (k.tf) {
        case kX: return Cell{W - g - p.x, p.y};
        case kT: return Cell{p.y, p.x};
        case kTY: return Cell{p.y, H - g - p.x};
        default: return p;
        }
    };
    const Cell ctr = map(wk.centre);
    // the lanes in the area's own coordinates (the maps are affine)
    const Cell zero = map(Cell{0, 0});
    i64 total = 0;
    for (int r = 0; r < wk.nr; ++r) {
        for (int j = 0; j < wk.runs[r].nl; ++j) {
            Lane &l = wk.runs[r].lane[j];
            const Cell d = map(l.de);
            l.e0 = map(l.e0);
            l.de = {d.x - zero.x, d.y - zero.y};
        }
        total += wk.runs[r].steps;
    }
    const ShownPart shown = Shown(c);
    // Every step copy is SRCCOPY or the pass pattern's choice between source
    // and destination, so a pixel copied once is not changed by copying it
    // again: a step whose shown cells are those of the step before paints
    // nothing new and only reports. Along a lane each cell's place moves one
    // way, so the steps that repeat a step's cells are a run found by search.
    const bool skip = !EfxDrawEveryStep();
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(total));
    if (r != 1) return r;
    std::vector<RayCells> now(4), probe(4);
    auto cellsOf = [&](const Run &run, i64 i, std::vector<RayCells> &out) {
        for (int j = 0; j < run.nl; ++j) {
            const Lane &l = run.lane[j];
            if (i >= l.n) {
                out[j].kind = -1;
                out[j].cells.clear();
                continue;
            }
            VisibleRay(c, shown, ctr.x, ctr.y, l.e0.x + i * l.de.x, l.e0.y + i * l.de.y, out[j]);
        }
    };
    auto same = [&](const Run &run) {
        for (int j = 0; j < run.nl; ++j)
            if (probe[j].kind != now[j].kind || probe[j].cells != now[j].cells) return false;
        return true;
    };
    for (int ri = 0; ri < wk.nr; ++ri) {
        const Run &run = wk.runs[ri];
        bool ahead = false; // the probe holds step i
        for (i64 i = 0; i < run.steps;) {
            if (ahead) std::swap(now, probe);
            else cellsOf(run, i, now);
            ahead = false;
            for (int j = 0; j < run.nl; ++j)
                for (const Cell &e : now[j].cells) CopyClipped(c, e.x, e.y, g, g);
            if ((r = t.Step()) != 1) return r;
            ++i;
            if (!skip || i >= run.steps) continue;
            cellsOf(run, i, probe);
            if (!same(run)) {
                ahead = true;
                continue;
            }
            // the last step that repeats them: doubling, then halving
            i64 lo = i, step = 1;
            i64 hi = run.steps;
            while (lo + step < run.steps) {
                cellsOf(run, lo + step, probe);
                if (!same(run)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
                step *= 2;
            }
            while (hi - lo > 1) {
                const i64 mid = lo + (hi - lo) / 2;
                cellsOf(run, mid, probe);
                if (same(run)) lo = mid;
                else hi = mid;
            }
            if ((r = t.Skip(static_cast<uint64_t>(lo - i + 1))) != 1) return r;
            i = lo + 1;
        }
    }
    return 1;
}

} // namespace yx::efx
