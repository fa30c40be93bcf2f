// Four-quarter wipes: each quarter of the area wiped in a direction of its
// own, the four advancing together, one move per quarter in turn.
#include "transitions.h"

#include <algorithm>

namespace yx::efx {

void EfxSplitQuarters(const EFXCONTEXT *c, int d1, int d2, int d3, int d4, EFXQUARTERS *q) {
    const int W = c->nWidth, H = c->nHeight, w2 = W / 2, h2 = H / 2;
    *q = EFXQUARTERS{{0, w2, 0, w2}, {0, 0, h2, h2}, {w2, W - w2, w2, W - w2}, {h2, h2, H - h2, H - h2}, {d1, d2, d3, d4}};
}

int EfxWipeQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4) {
    EFXQUARTERS q;
    EfxSplitQuarters(c, d1, d2, d3, d4, &q);
    const int64_t g = c->uGrain;
    auto ceil = [g](int64_t p) { return (p + g - 1) / g; };
    bool active[4];
    int64_t X[4] = {}, Y[4] = {}, D[4] = {}, n = 0;
    for (int k = 0; k < 4; ++k) {
        active[k] = true;
        switch (q.dir[k]) {
        case 0: X[k] = q.w[k], n += ceil(q.w[k]); break;
        case 1: X[k] = 0, n += ceil(q.w[k]); break;
        case 2: Y[k] = q.h[k], n += ceil(q.h[k]); break;
        case 3: Y[k] = 0, n += ceil(q.h[k]); break;
        default: D[k] = 0, n += ceil(static_cast<int64_t>(q.w[k]) + q.h[k]); break;
        }
    }
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    if (r != 1) return r;
    return CycleQuarters(active, [&](int k, int &status) {
        const int x = q.x[k], y = q.y[k], w = q.w[k], h = q.h[k];
        switch (q.dir[k]) {
        case 0: {
            if (X[k] <= 0) return false;
            const int64_t a = std::min(g, X[k]);
            X[k] -= a;
            Copy(c, x + static_cast<int>(X[k]), y, static_cast<int>(a), h);
            break;
        }
        case 1: {
            if (X[k] >= w) return false;
            const int64_t a = std::min(w - X[k], g);
            Copy(c, x + static_cast<int>(X[k]), y, static_cast<int>(a), h);
            X[k] += a;
            break;
        }
        case 2: {
            if (Y[k] <= 0) return false;
            const int64_t a = std::min(g, Y[k]);
            Y[k] -= a;
            Copy(c, x, y + static_cast<int>(Y[k]), w, static_cast<int>(a));
            break;
        }
        case 3: {
            if (Y[k] >= h) return false;
            const int64_t a = std::min(h - Y[k], g);
            Copy(c, x, y + static_cast<int>(Y[k]), w, static_cast<int>(a));
            Y[k] += a;
            break;
        }
        default: {
            if (D[k] >= static_cast<int64_t>(w) + h) return false;
            const int dir = q.dir[k];
            Staircase(c, x, y, w, h, D[k], dir == 4 || dir == 5, dir == 4 || dir == 6, Mirror::None);
            D[k] += g;
            break;
        }
        }
        status = t.Step();
        return true;
    });
}

} // namespace yx::efx
