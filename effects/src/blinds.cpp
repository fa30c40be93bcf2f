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
    if (code == 0 || code == 1 || code == 6) {
        if ((r = t.Start(static_cast<uint32_t>(g))) != 1) return r;
        // passes beyond the last line copy and wait nothing: only reports
        const i64 lines = std::min(g, code == 0 ? H : code == 1 ? W : std::max(W, H));
        for (i64 i = 0; i < lines; ++i) {
            if (code != 1)
                for (i64 y = i; y < H; y += g) row(y), EfxDelay(c->uDelay);
            if (code != 0)
                for (i64 x = i; x < W; x += g) col(x), EfxDelay(c->uDelay);
            if ((r = t.Report()) != 1) return r;
        }
        return t.Skip(static_cast<uint64_t>(g - lines));
    }
    // growing: line c = k*g - i*(g - 1) of step k, for i = 0 .. g - 1 while
    // c >= 0; E and its steps in 64 bits so that huge grains still work
    const i64 m = code < 4 ? W : H;
    const i64 E = g * (g - 1) + m;
    if ((r = t.Start(static_cast<uint32_t>(CeilDiv(E, g)))) != 1) return r;
    const i64 steps = CeilDiv(E, g);
    for (i64 k = 0; k < steps; ++k) {
        // once even the newest line of a step lies beyond m, so do those of
        // all later steps: without a wait they are reports alone
        const i64 newest = k * g - std::min(k, g - 1) * (g - 1);
        if (newest >= m && c->uDelay == 0) return t.Skip(static_cast<uint64_t>(steps - k));
        // c falls with i: start at the first i whose line lies before m
        i64 i = 0;
        if (g > 1 && k * g >= m) i = (k * g - m) / (g - 1) + 1;
        for (; i < g; ++i) {
            const i64 l = k * g - i * (g - 1);
            if (l < 0) break;
            if (l >= m) continue;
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
