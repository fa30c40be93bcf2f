// Blinds: slats of one grain fill a pixel line at a time, all together or
// each starting one step after its neighbour.
#include "transitions.h"

namespace yx::efx {

int EfxBlind(EFXCONTEXT *c) {
    const i64 W = c->nWidth, H = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 11000;
    auto row = [&](i64 y) { CopyFrom(c, 0, y, W, 1, 0, y); };
    auto col = [&](i64 x) { CopyFrom(c, x, 0, 1, H, x, 0); };
    Ticker t(c);
    int r;
    const ShownPart v = Shown(c);
    // the first line at or after `from` of pass i (lines i, i + g, ...)
    auto firstOf = [g](i64 i, i64 from) { return from <= i ? i : i + CeilDiv(from - i, g) * g; };
    if (code == 0 || code == 1 || code == 6) {
        if ((r = t.Start(static_cast<uint32_t>(g))) != 1) return r;
        // passes beyond the last line copy and wait nothing: only reports
        const i64 lines = std::min(g, code == 0 ? H : code == 1 ? W : std::max(W, H));
        // the next pass from i with a line shown (lines when none): passes
        // whose lines all lie outside the shown part are reports alone
        auto next = [&](i64 i, i64 lo, i64 hi) {
            if (hi <= lo) return lines;
            if (hi - lo >= g) return i;
            const i64 a = lo % g, b = (hi - 1) % g; // the residues shown, a .. b cyclically
            const i64 m = i % g;
            const bool in = a <= b ? (m >= a && m <= b) : (m >= a || m <= b);
            if (in) return i;
            return i - m + (m < a ? a : g + a); // the next start of the run
        };
        for (i64 i = 0; i < lines;) {
            i64 n = lines;
            if (code != 1) n = std::min(n, next(i, v.y0, v.y1));
            if (code != 0) n = std::min(n, next(i, v.x0, v.x1));
            n = std::min(n, lines);
            if (n > i) {
                if ((r = t.Skip(static_cast<uint64_t>(n - i))) != 1) return r;
                i = n;
                continue;
            }
            if (code != 1)
                for (i64 y = firstOf(i, v.y0); y < v.y1; y += g) row(y), EfxDelay(c->uDelay);
            if (code != 0)
                for (i64 x = firstOf(i, v.x0); x < v.x1; x += g) col(x), EfxDelay(c->uDelay);
            if ((r = t.Report()) != 1) return r;
            ++i;
        }
        return t.Skip(static_cast<uint64_t>(g - lines));
    }
    // growing: line c = k*g - i*(g - 1) of step k, for i = 0 .. g - 1 while
    // c >= 0; E and its steps in 64 bits so that huge grains still work
    const i64 m = code < 4 ? W : H;
    const i64 E = g * (g - 1) + m;
    if ((r = t.Start(static_cast<uint32_t>(CeilDiv(E, g)))) != 1) return r;
    const i64 steps = CeilDiv(E, g);
    // the lines l the shown part holds, [l0, l1)
    i64 l0, l1;
    switch (code) {
    case 2: l0 = v.x0, l1 = v.x1; break;
    case 3: l0 = m - v.x1, l1 = m - v.x0; break;
    case 4: l0 = v.y0, l1 = v.y1; break;
    default: l0 = m - v.y1, l1 = m - v.y0; break;
    }
    if ((code < 4 ? v.y1 <= v.y0 : v.x1 <= v.x0) || l1 <= l0) l0 = l1 = 0;
    // step k's lines lie in [k g - (g - 1)^2, k g]: the steps before the
    // first shown line and after the last are reports alone
    const i64 kFirst = l1 > l0 ? CeilDiv(l0, g) : steps;
    if (kFirst > 0 && (r = t.Skip(static_cast<uint64_t>(std::min(kFirst, steps)))) != 1) return r;
    for (i64 k = kFirst; k < steps; ++k) {
        if (k * g - (g - 1) * (g - 1) >= l1) return t.Skip(static_cast<uint64_t>(steps - k));
        // once even the newest line of a step lies beyond m, so do those of
        // all later steps: without a wait they are reports alone
        const i64 newest = k * g - std::min(k, g - 1) * (g - 1);
        if (newest >= m && c->uDelay == 0) return t.Skip(static_cast<uint64_t>(steps - k));
        // c falls with i: start at the first i whose line lies before the
        // last shown one
        i64 i = 0;
        if (g > 1 && k * g >= l1) i = (k * g - l1) / (g - 1) + 1;
        for (; i < g; ++i) {
            const i64 l = k * g - i * (g - 1);
            if (l < l0) break;
            if (l >= l1) continue;
            switch (code) {
            case 2: col(l); break;
            case 3: col(m - 1 - l); break;
            case 4: row(l); break;
            default: row(m - 1 - l); break;
            }
        }
        if ((r = t.Step()) != 1) return r;
    }
    return 1;
}

} // namespace yx::efx
