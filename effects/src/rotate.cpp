// Rotations: the whole new picture squeezed into a strip that grows from
// one edge, so it seems to turn into view about that edge.
#include "transitions.h"

namespace yx::efx {

int EfxRotate(EFXCONTEXT *c) {
    const i64 W = c->nWidth, H = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 8000;
    const i64 extent = code < 2 ? W : H;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(CeilDiv(extent, g)));
    if (r != 1) return r;
    for (i64 s = 0; s < extent;) {
        s += std::min(g, extent - s);
        switch (code) {
        case 0: StretchFrom(c, 0, 0, s, H, 0, 0, W, H); break;
        case 1: StretchFrom(c, W - s, 0, s, H, 0, 0, W, H); break;
        case 2: StretchFrom(c, 0, 0, W, s, 0, 0, W, H); break;
        default: StretchFrom(c, 0, H - s, W, s, 0, 0, W, H); break;
        }
        if ((r = t.Step()) != 1) return r;
    }
    return 1;
}

int EfxRotateQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4) {
    EFXQUARTERS q;
    EfxSplitQuarters(c, d1, d2, d3, d4, &q);
    const i64 g = Grain(c);
    i64 e[4], n = 0;
    bool active[4] = {true, true, true, true};
    for (int k = 0; k < 4; ++k) {
        const int d = q.dir[k];
        e[k] = d == 0 ? q.w[k] : d == 2 ? q.h[k] : 0;
        n += CeilDiv(d < 2 ? q.w[k] : q.h[k], g);
    }
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    if (r != 1) return r;
    return CycleQuarters(active, [&](int k, int &status) {
        const i64 qx = q.x[k], qy = q.y[k], qw = q.w[k], qh = q.h[k];
        switch (q.dir[k]) {
        case 1:
            if (e[k] >= qw) return false;
            e[k] += std::min(qw - e[k], g);
            StretchFrom(c, qx, qy, e[k], qh, qx, qy, qw, qh);
            break;
        case 0:
            if (e[k] < 1) return false;
            e[k] -= std::min(g, e[k]);
            StretchFrom(c, qx + e[k], qy, qw - e[k], qh, qx, qy, qw, qh);
            break;
        case 3:
            if (e[k] >= qh) return false;
            e[k] += std::min(qh - e[k], g);
            StretchFrom(c, qx, qy, qw, e[k], qx, qy, qw, qh);
            break;
        default:
            if (e[k] < 1) return false;
            e[k] -= std::min(g, e[k]);
            StretchFrom(c, qx, qy + e[k], qw, qh - e[k], qx, qy, qw, qh);
            break;
        }
        // here the delay comes before the report
        EfxDelay(c->uDelay);
        status = t.Report();
        return true;
    });
}

} // namespace yx::efx
