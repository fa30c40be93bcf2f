// Rectangle wipes: concentric rings of one grain, inward from the edges or
// outward from the centre, plain or interlaced in two sweeps.
#include "transitions.h"

namespace yx::efx {
namespace {

struct Ring {
    i64 xl, yt, xr, yb;
};

// The outermost ring of the bounds, painted or skipped; the bounds shrink.
void Inward(const EFXCONTEXT *c, Ring &b, i64 g, bool paint) {
    const i64 h1 = std::min(b.yb - b.yt, g);
    if (paint) CopyClipped(c, b.xl, b.yt, b.xr - b.xl, h1);
    b.yt += h1;
    const i64 h2 = std::min(b.yb - b.yt, g);
    b.yb -= h2;
    if (paint) CopyClipped(c, b.xl, b.yb, b.xr - b.xl, h2);
    const i64 w1 = std::min(g, b.xr - b.xl);
    if (paint) CopyClipped(c, b.xl, b.yt, w1, b.yb - b.yt);
    b.xl += w1;
    const i64 w2 = std::min(b.xr - b.xl, g);
    b.xr -= w2;
    if (paint) CopyClipped(c, b.xr, b.yt, w2, b.yb - b.yt);
}

// The ring just inside the bounds, painted or skipped; the bounds grow.
void Outward(const EFXCONTEXT *c, Ring &b, i64 g, bool paint) {
    if (paint) {
        const i64 th = std::min(b.yb - b.yt, g);
        CopyClipped(c, b.xl, b.yt, b.xr - b.xl, th);
        CopyClipped(c, b.xl, b.yb - th, b.xr - b.xl, th);
        const i64 cw = std::min(g, b.xr - b.xl);
        CopyClipped(c, b.xl, b.yt + th, cw, b.yb - b.yt - 2 * th);
        CopyClipped(c, b.xr - cw, b.yt + th, cw, b.yb - b.yt - 2 * th);
    }
    b.xl -= g, b.yt -= g, b.xr += g, b.yb += g;
}

bool Open(const Ring &b) { return b.xl < b.xr && b.yt < b.yb; }

} // namespace

int EfxRectWipe(EFXCONTEXT *c) {
    const i64 W = c->nWidth, H = c->nHeight, g = Grain(c), c0 = std::min(W, H) / 2;
    const int code = static_cast<int>(c->uEffect) - 3000;
    const bool fromEdges = code == 0 || code == 2 || code == 4;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(fromEdges ? (CeilDiv(std::min(W, H), g) + 1) / 2 : (c0 + 2 * g - 1) / g));
    if (r != 1) return r;
    const Ring area{0, 0, W, H}, centre{c0, c0, W - c0, H - c0};
    // the area less its outermost ring
    auto inner = [&] {
        Ring b;
        b.yt = std::min(g, H), b.yb = H - std::min(H - b.yt, g);
        b.xl = std::min(g, W), b.xr = W - std::min(W - b.xl, g);
        return b;
    };
    Ring b;
    switch (code) {
    case 0:
        for (b = area; Open(b);) {
            Inward(c, b, g, true);
            if ((r = t.Step()) != 1) return r;
        }
        return 1;
    case 1:
        b = centre;
        do {
            Outward(c, b, g, true);
            if ((r = t.Step()) != 1) return r;
        } while (b.xl > -g);
        return 1;
    case 2:
        for (b = area; Open(b);) {
            Inward(c, b, g, true), Inward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        }
        for (b = inner(); Open(b);) {
            Inward(c, b, g, true), Inward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        }
        return 1;
    case 3:
        b = centre;
        do {
            Outward(c, b, g, true);
            if (b.xl > -g) Outward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        } while (b.xl > -g);
        for (b = Ring{c0 - g, c0 - g, W - c0 + g, H - c0 + g}; b.xl > -g;) {
            Outward(c, b, g, true);
            if (b.xl > -g) Outward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        }
        return 1;
    case 4: {
        Ring m = area;
        for (b = area; Open(b);) {
            Inward(c, b, g, true);
            m = b;
            Inward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        }
        // the innermost skipped ring; with none (the first ring took the
        // whole area) there is nothing left for a second sweep, whose one
        // empty ring would report beyond 100
        b = inner();
        if (!Open(b)) return 1;
        while (Open(b)) {
            m = b;
            Inward(c, b, g, false), Inward(c, b, g, false);
        }
        for (b = m; b.xl > -g;) {
            Outward(c, b, g, true);
            if (b.xl > -g) Outward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        }
        return 1;
    }
    default: {
        Ring last = centre;
        b = centre;
        do {
            last = b;
            Outward(c, b, g, true);
            if (b.xl > -g) Outward(c, b, g, false);
            if ((r = t.Step()) != 1) return r;
        } while (b.xl > -g);
        // the ring one grain outside the last painted one (the skipped
        // ring beyond it), also when that was the thin centre line
        b = Ring{last.xl - g, last.yt - g, last.xr + g, last.yb + g};
        while (Open(b)) {
            Inward(c, b, g, true), Inward(c, b, g, false);
            // once the reports reach 100 the last rings follow at once
            if (t.Percent() < 100 && (r = t.Step()) != 1) return r;
        }
        return 1;
    }
    }
}

} // namespace yx::efx
