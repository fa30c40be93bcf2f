// Checkerboards: a first sweep copies every other square of each line, a
// second sweep the squares left between them.
#include "transitions.h"

namespace yx::efx {

int EfxChecker(EFXCONTEXT *c) {
    const i64 w = c->nWidth, h = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 13000;
    // rows bands for 13000, 13001, 13004, 13005; the first sweep's edge
    const bool rows = code == 0 || code == 1 || code == 4 || code == 5;
    const bool fromFar = code == 1 || code == 3 || code == 5 || code == 7;
    const bool turning = code >= 4;
    const i64 extent = rows ? h : w, along = rows ? w : h;
    const i64 lines = CeilDiv(extent, g);
    // line i of the first sweep's grid: its offset and thickness
    auto line = [&](i64 i, i64 *at, i64 *t) {
        *t = std::min(g, extent - i * g);
        *at = fromFar ? extent - i * g - *t : i * g;
    };
    auto paint = [&](i64 at, i64 t, bool odd) {
        for (i64 a = odd ? g : 0; a < along;) {
            const i64 n = std::min(g, along - a);
            if (rows) CopyFrom(c, a, at, n, t, a, at);
            else CopyFrom(c, at, a, t, n, at, a);
            a += n;
            if (a < along) a += std::min(g, along - a);
        }
    };
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(2 * lines));
    if (r != 1) return r;
    for (int sweep = 0; sweep < 2; ++sweep)
        for (i64 j = 0; j < lines; ++j) {
            // the turning boards walk the first sweep's grid backwards, so
            // each line still gets the parity the first sweep left out
            const i64 i = sweep && turning ? lines - 1 - j : j;
            i64 at, th;
            line(i, &at, &th);
            paint(at, th, (i % 2 != 0) != (sweep == 1));
            if ((r = t.Step()) != 1) return r;
        }
    return 1;
}

} // namespace yx::efx
