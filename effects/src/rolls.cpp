// Roll transitions: the new picture unrolls like a sheet, a curl showing
// the mirrored picture just beyond it running ahead of the settled part.
#include "transitions.h"

namespace yx::efx {
namespace {

// A roll over the block (x, y, w, h) in direction `dir` (as code 7000 + dir:
// 0 from the left, 1 from the right, 2 from the top, 3 from the bottom).
struct Roll {
    int dir;
    i64 x, y, w, h;
    i64 Extent() const { return dir < 2 ? w : h; }
    // Curl column (or row) k of a pass with settled extent s, curl end e.
    void Curl(const EFXCONTEXT *c, i64 e, i64 k) const {
        switch (dir) {
        case 0: CopyFrom(c, x + e - 1 - k, y, 1, h, x + e + k, y); break;
        case 1: CopyFrom(c, x + w - e + k, y, 1, h, x + w - e - 1 - k, y); break;
        case 2: CopyFrom(c, x, y + e - 1 - k, w, 1, x, y + e + k); break;
        default: CopyFrom(c, x, y + h - e + k, w, 1, x, y + h - e - 1 - k); break;
        }
    }
    void Strip(const EFXCONTEXT *c, i64 s, i64 n) const {
        switch (dir) {
        case 0: CopyFrom(c, x + s, y, n, h, x + s, y); break;
        case 1: CopyFrom(c, x + w - s - n, y, n, h, x + w - s - n, y); break;
        case 2: CopyFrom(c, x, y + s, w, n, x, y + s); break;
        default: CopyFrom(c, x, y + h - s - n, w, n, x, y + h - s - n); break;
        }
    }
};

// The roll size: twice the wand width (signed) when set, else a fifth of
// the longer side, at most 80.
i64 RollSize(const EFXCONTEXT *c) {
    if (c->uWandWidth) return 2 * static_cast<i64>(static_cast<int32_t>(c->uWandWidth));
    return std::min<i64>(std::max(c->nWidth, c->nHeight) / 5, 80);
}

} // namespace

int EfxRoll(EFXCONTEXT *c) {
    const i64 w = c->nWidth, h = c->nHeight, g = Grain(c), R = RollSize(c);
    const int code = static_cast<int>(c->uEffect) - 7000;
    // the halves: first named half first
    static const int kHalves[4][2] = {{1, 0}, {0, 1}, {3, 2}, {2, 3}};
    Roll parts[2];
    int count = 1;
    if (code < 4) {
        parts[0] = {code, 0, 0, w, h};
    } else if (code < 6) {
        parts[0] = {kHalves[code - 4][0], 0, 0, w, h / 2};
        parts[1] = {kHalves[code - 4][1], 0, h / 2, w, h - h / 2};
        count = 2;
    } else {
        parts[0] = {kHalves[code - 4][0], 0, 0, w / 2, h};
        parts[1] = {kHalves[code - 4][1], w / 2, 0, w - w / 2, h};
        count = 2;
    }
    // the halves share one s, e and c, walked over the whole area's extent
    const i64 extent = (code < 2 || code == 4 || code == 5) ? w : h;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(CeilDiv(extent, g)));
    if (r != 1) return r;
    for (i64 s = 0; s < extent;) {
        const i64 e = s + std::min(extent - s, R) / 2;
        for (i64 k = 0; k < e - s; ++k)
            for (int p = 0; p < count; ++p) parts[p].Curl(c, e, k);
        EfxDelay(c->uDelay);
        const i64 n = std::min(g, extent - s);
        for (int p = 0; p < count; ++p) parts[p].Strip(c, s, n);
        s += n;
        if ((r = t.Report()) != 1) return r;
    }
    return 1;
}

int EfxRollQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4) {
    EFXQUARTERS q;
    EfxSplitQuarters(c, d1, d2, d3, d4, &q);
    const i64 g = Grain(c), R = RollSize(c);
    // digit (where the picture travels) to the fixed roll it runs
    static const int kRoll[4] = {1, 0, 3, 2};
    Roll roll[4];
    i64 s[4] = {}, n = 0;
    bool active[4];
    for (int k = 0; k < 4; ++k) {
        active[k] = q.dir[k] >= 0 && q.dir[k] <= 3;
        if (!active[k]) continue;
        roll[k] = {kRoll[q.dir[k]], q.x[k], q.y[k], q.w[k], q.h[k]};
        n += CeilDiv(roll[k].Extent(), g);
    }
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    if (r != 1) return r;
    return CycleQuarters(active, [&](int k, int &status) {
        const i64 extent = roll[k].Extent();
        if (s[k] >= extent) return false;
        const i64 e = s[k] + std::min(extent - s[k], R) / 2;
        for (i64 i = 0; i < e - s[k]; ++i) roll[k].Curl(c, e, i);
        EfxDelay(c->uDelay);
        // a stop comes before this pass's strip
        if ((status = t.Report()) != 1) return true;
        const i64 cnt = std::min(g, extent - s[k]);
        roll[k].Strip(c, s[k], cnt);
        s[k] += cnt;
        return true;
    });
}

} // namespace yx::efx
