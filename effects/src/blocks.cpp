// Block transitions: grain-sized blocks laid in a serpentine along rows or
// columns, or in a rectangular spiral to or from the centre.
#include "transitions.h"

namespace yx::efx {

// Returns 1 when the transition has run to its end; any other result of the ticker ends it at once
// and is handed to the caller.
int EfxBlocks(EFXCONTEXT *c) {
    const i64 w = c->nWidth, h = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 14000;
    Ticker t(c);
    int r;
    if (code < 4) {
        const bool rows = code < 2, fromFar = code == 1 || code == 3;
        const i64 extent = rows ? h : w, along = rows ? w : h;
        const i64 lines = CeilDiv(extent, g), per = CeilDiv(along, g);
        // One step is announced for each block: an extent of 100 with grain 30 makes 4 lines, the
        // last one 10 thick.
        if ((r = t.Start(static_cast<uint32_t>(lines * per))) != 1) return r;
        for (i64 i = 0; i < lines; ++i) {
            const i64 th = std::min(g, extent - i * g), at = fromFar ? extent - i * g - th : i * g;
            for (i64 k = 0; k < per; ++k) {
                // even lines cut from the near end, odd ones from the far end
                i64 a, n;
                // With a length of 100 and grain 30, even lines cut at 0, 30, 60, 90 and odd ones
                // at 70, 40, 10, 0. The short block comes last in both, so the seams of
                // neighbouring lines differ.
                if (i % 2 == 0) a = k * g, n = std::min(g, along - a);
                else n = std::min(g, along - k * g), a = along - k * g - n;
                if (rows) CopyFrom(c, a, at, n, th, a, at);
                else CopyFrom(c, at, a, th, n, at, a);
                if ((r = t.Step()) != 1) return r;
            }
        }
        return 1;
    }
    // swirls; 14006 and 14007 mirror 14004 and 14005
    const bool mirrorX = code == 6, mirrorY = code == 7;
    // Mirroring must subtract the block's size as well, as x is its left edge: x = 0, bw = 30 in a
    // width of 100 becomes 70. The delay is here because the rings below report just once each.
    auto block = [&](i64 x, i64 y, i64 bw, i64 bh) {
        if (mirrorX) x = w - x - bw;
        if (mirrorY) y = h - y - bh;
        CopyFrom(c, x, y, bw, bh, x, y);
        EfxDelay(c->uDelay);
    };
    // the blocks of span a..b cut from a (forward) or from b
    auto span = [&](i64 a, i64 b, bool fromA, auto put) {
        if (fromA)
            for (i64 p = a; p < b; p += g) put(p, std::min(g, b - p));
        else
            for (i64 p = b; p > a; p -= g) put(std::max(a, p - g), p - std::max(a, p - g));
    };
    i64 yt, xl, xr, yb;
    if (code == 4 || code == 6) {
        // A ring takes a column from both sides, so the rings are half the columns, rounded up:
        // width 100 with grain 30 has 4 columns and 2 rings. If the height runs out first, the
        // remaining rings only report.
        if ((r = t.Start(static_cast<uint32_t>((CeilDiv(w, g) + 1) / 2))) != 1) return r;
        yt = 0, xl = 0, xr = w, yb = h;
        while (xl < xr) {
            i64 th = std::min(g, yb - yt);
            if (th > 0) {
                span(xl, xr, true, [&](i64 x, i64 bw) { block(x, yt, bw, th); });
                yt += th;
            }
            i64 cw = std::min(g, xr - xl);
            if (cw > 0) {
                // The right and bottom edges move before their blocks are laid and the top and
                // left edges after, because x and y name a block's near corner.
                xr -= cw;
                span(yt, yb, true, [&](i64 y, i64 bh) { block(xr, y, cw, bh); });
            }
            th = std::min(g, yb - yt);
            if (th > 0) {
                yb -= th;
                span(xl, xr, false, [&](i64 x, i64 bw) { block(x, yb, bw, th); });
            }
            cw = std::min(g, xr - xl);
            if (cw > 0) {
                span(yt, yb, false, [&](i64 y, i64 bh) { block(xl, y, cw, bh); });
                xl += cw;
            }
            if ((r = t.Report()) != 1) return r;
        }
        return 1;
    }
    // The core starts d from the left, right and top edges. For 100 x 80 with grain 20, d is 30
    // and the core spans 30..70 by 30..50. A grain above the short side gives d = 0.
    const i64 d = std::max<i64>(std::min(w, h) - g, 0) / 2;
    yt = d, xl = d, xr = w - d, yb = std::min(d + g, h);
    // The larger count wins because a tall area grows mostly downwards: 20 x 100 with grain 20 has
    // d = 0 but needs 80 / 20 = 4 rings.
    if ((r = t.Start(static_cast<uint32_t>(std::max(1 + CeilDiv(d, g), CeilDiv(h - yb, g))))) != 1) return r;
    // the top band of the first ring is the core itself
    i64 band = std::min(g, yb - yt);
    for (;;) {
        if (band > 0) span(xl, xr, true, [&](i64 x, i64 bw) { block(x, yt, bw, band); });
        i64 cw = std::min(g, w - xr);
        if (cw > 0) {
            // The edge moves before the column is drawn, so that the bottom band that follows also
            // covers the new corner.
            xr += cw;
            span(yt, yb, true, [&](i64 y, i64 bh) { block(xr - cw, y, cw, bh); });
        }
        const i64 th = std::min(g, h - yb);
        if (th > 0) {
            yb += th;
            span(xl, xr, false, [&](i64 x, i64 bw) { block(x, yb - th, bw, th); });
        }
        cw = std::min(g, xl);
        if (cw > 0) {
            xl -= cw;
            span(yt, yb, false, [&](i64 y, i64 bh) { block(xl, y, cw, bh); });
        }
        if ((r = t.Report()) != 1) return r;
        // Tested after the report, so the last ring is counted too; all four edges must have been
        // reached.
        if (yt <= 0 && yb >= h && xl <= 0 && xr >= w) return 1;
        // Becomes 0 once the top edge is reached, and the next ring then skips its top band.
        band = std::min(g, yt);
        yt -= band;
    }
}

} // namespace yx::efx
