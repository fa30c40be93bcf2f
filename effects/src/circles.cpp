// Circular wipes: one, two or four radii sweep round a centre like clock
// hands, each drawn as a ray of grain-sized cells to the grid's border.
#include "transitions.h"

#include <vector>

namespace yx::efx {
namespace {

struct Cell {
    i64 x, y;
};
// The rays of one step, in order.
struct Step {
    int n = 0;
    Cell end[4];
    void Add(i64 x, i64 y) { end[n++] = {x, y}; }
};

// A walk's centre and steps on a rectangle of bw x bh.
struct Walk {
    Cell centre;
    std::vector<Step> steps;
};

// Walk `base` (4000, 4001, 4010, 4011, 4017, 4022, 4023 or 4028).
Walk BaseWalk(int base, i64 bw, i64 bh, i64 g) {
    const i64 cx = (bw - g) / 2, cy = (bh - g) / 2;
    Walk wk;
    wk.centre = (base == 4010 || base == 4011 || base == 4022 || base == 4023) ? Cell{bw - g, cy} : Cell{cx, cy};
    const i64 X0 = wk.centre.x, Y0 = wk.centre.y;
    const i64 xlo = X0 + g * ((1 - g - X0) / g), xhi = X0 + g * ((bw + g - X0 - 1) / g) - g;
    const i64 ylo = Y0 + g * ((1 - g - Y0) / g), yhi = Y0 + g * ((bh + g - Y0 - 1) / g) - g;
    auto &S = wk.steps;
    auto one = [&](i64 x, i64 y) {
        Step s;
        s.Add(x, y);
        S.push_back(s);
    };
    // paired runs: a(i) / b(i) add the i-th rays and answer false past the end
    auto pair = [&](auto a, auto b) {
        for (i64 i = 0;; ++i) {
            Step s;
            const bool more = a(i, s) | b(i, s);
            if (!more) break;
            S.push_back(s);
        }
    };
    switch (base) {
    case 4000:
        for (i64 y = cy; y >= ylo; y -= g) one(xlo, y);
        for (i64 x = xlo + g; x <= xhi; x += g) one(x, ylo);
        for (i64 y = ylo + g; y <= yhi; y += g) one(xhi, y);
        for (i64 x = xhi - g; x >= xlo; x -= g) one(x, yhi);
        for (i64 y = yhi - g; y > cy; y -= g) one(xlo, y);
        break;
    case 4001:
        for (i64 y = cy; y <= yhi; y += g) one(xlo, y);
        for (i64 x = xlo + g; x <= xhi; x += g) one(x, yhi);
        for (i64 y = yhi - g; y >= ylo; y -= g) one(xhi, y);
        for (i64 x = xhi - g; x >= xlo; x -= g) one(x, ylo);
        for (i64 y = ylo + g; y < cy; y += g) one(xlo, y);
        break;
    case 4010:
        for (i64 x = bw - g; x >= xlo; x -= g) one(x, yhi);
        for (i64 y = yhi - g; y >= ylo; y -= g) one(xlo, y);
        for (i64 x = xlo + g; x <= xhi; x += g) one(x, ylo);
        break;
    case 4011:
        for (i64 x = bw - g; x >= xlo; x -= g) one(x, ylo);
        for (i64 y = ylo + g; y <= yhi; y += g) one(xlo, y);
        for (i64 x = xlo + g; x <= xhi; x += g) one(x, yhi);
        break;
    case 4017:
        pair([&](i64 i, Step &s) { const i64 y = cy + i * g; return y <= yhi && (s.Add(xlo, y), true); },
             [&](i64 i, Step &s) { const i64 y = cy - i * g; return y >= ylo && (s.Add(xhi, y), true); });
        pair([&](i64 i, Step &s) { const i64 x = xlo + g + i * g; return x <= xhi && (s.Add(x, yhi), true); },
             [&](i64 i, Step &s) { const i64 x = xhi - g - i * g; return x >= xlo && (s.Add(x, ylo), true); });
        pair([&](i64 i, Step &s) { const i64 y = yhi - g - i * g; return y > cy && (s.Add(xhi, y), true); },
             [&](i64 i, Step &s) { const i64 y = ylo + g + i * g; return y < cy && (s.Add(xlo, y), true); });
        break;
    case 4022:
        for (i64 x = bw - g; x >= xlo; x -= g) {
            Step s;
            s.Add(x, ylo), s.Add(x, yhi);
            S.push_back(s);
        }
        pair([&](i64 i, Step &s) { const i64 y = ylo + g + i * g; return y < cy && (s.Add(xlo, y), true); },
             [&](i64 i, Step &s) { const i64 y = yhi - g - i * g; return y >= cy && (s.Add(xlo, y), true); });
        break;
    case 4023:
        pair([&](i64 i, Step &s) { const i64 y = cy - i * g; return y >= ylo && (s.Add(xlo, y), true); },
             [&](i64 i, Step &s) { const i64 y = cy + g + i * g; return y <= yhi && (s.Add(xlo, y), true); });
        for (i64 x = xlo + g; x <= xhi; x += g) {
            Step s;
            s.Add(x, ylo), s.Add(x, yhi);
            S.push_back(s);
        }
        break;
    default: // 4028
        pair(
            [&](i64 i, Step &s) {
                const i64 y = cy - i * g;
                return y >= ylo && (s.Add(xlo, y), s.Add(xhi, y), true);
            },
            [&](i64 i, Step &s) {
                const i64 y = cy + i * g;
                return y <= yhi && (s.Add(xlo, y), s.Add(xhi, y), true);
            });
        pair(
            [&](i64 i, Step &s) {
                const i64 x = xlo + g + i * g;
                return x < cx && (s.Add(x, ylo), s.Add(x, yhi), true);
            },
            [&](i64 i, Step &s) {
                const i64 x = xhi - g - i * g;
                return x >= cx && (s.Add(x, ylo), s.Add(x, yhi), true);
            });
        break;
    }
    return wk;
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
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(wk.steps.size()));
    if (r != 1) return r;
    for (const Step &s : wk.steps) {
        for (int i = 0; i < s.n; ++i) {
            const Cell e = map(s.end[i]);
            EfxRayBlt(c, ctr.x, ctr.y, e.x, e.y);
        }
        if ((r = t.Step()) != 1) return r;
    }
    return 1;
}

} // namespace yx::efx
