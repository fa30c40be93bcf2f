// The plain copy (also every code no stepper takes), no picture, zoom and
// drip transitions.
#include "effects.h"

#include <algorithm>

namespace yx::efx {

int EfxBltNone(EFXCONTEXT *c) {
    Ticker t(c);
    int r = t.Start(1);
    if (r != 1) return r;
    Copy(c, 0, 0, c->nWidth, c->nHeight);
    return t.Report();
}

int EfxNoPicture(EFXCONTEXT *) { return 1; }

int EfxZoomIn(EFXCONTEXT *c) {
    const int W = c->nWidth, H = c->nHeight, g = static_cast<int>(c->uGrain);
    const int64_t steps = ((static_cast<int64_t>(std::min(W, H)) + g - 1) / g + 1) / 2;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(steps));
    if (r != 1) return r;
    int xl = 0, yt = 0, xr = W, yb = H;
    while (xl < xr && yt < yb) {
        const int sw = xr - xl, sh = yb - yt;
        const int a = std::min(sw, g), nl = xl + a, b = std::min(xr - nl, g), nr = xr - b;
        const int cc = std::min(sh, g), nt = yt + cc, d = std::min(yb - nt, g), nb = yb - d;
        StretchBlt(c->hdcDest, c->nXDest + nl, c->nYDest + nt, nr - nl, nb - nt, c->hdcDest, c->nXDest + xl,
                   c->nYDest + yt, sw, sh, c->uStepROP);
        Copy(c, xl, yt, sw, cc);
        Copy(c, xl, nb, sw, d);
        Copy(c, xl, nt, a, nb - nt);
        Copy(c, nr, nt, b, nb - nt);
        xl = nl, yt = nt, xr = nr, yb = nb;
        if ((r = t.Step()) != 1) return r;
    }
    return 1;
}

int EfxZoomOut(EFXCONTEXT *c) {
    const int W = c->nWidth, H = c->nHeight;
    const int64_t g = c->uGrain;
    const int64_t c0 = std::min(W, H) / 2;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>((c0 + 2 * g - 1) / g));
    if (r != 1) return r;
    int64_t i = c0, xr = W - c0, yb = H - c0;
    while (i > -g) {
        const int64_t x0 = std::max<int64_t>(i, 0);
        StretchBlt(c->hdcDest, c->nXDest + static_cast<int>(x0), c->nYDest + static_cast<int>(x0),
                   static_cast<int>(std::min<int64_t>(W, xr) - x0), static_cast<int>(std::min<int64_t>(H, yb) - x0),
                   c->hdcSrc, c->nXSrc, c->nYSrc, W, H, c->uStepROP);
        i -= g;
        if ((r = t.Step()) != 1) return r;
        xr += g, yb += g;
    }
    return 1;
}

int EfxDrip(EFXCONTEXT *c) {
    const int W = c->nWidth, H = c->nHeight, g = static_cast<int>(c->uGrain);
    const int code = static_cast<int>(c->uEffect) - 10000;
    const int extent = code < 2 ? H : W;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>((static_cast<int64_t>(extent) + g - 1) / g));
    if (r != 1) return r;
    int rem = extent;
    while (rem > 0) {
        const int b = std::min(g, rem);
        int h = rem % b ? rem % b : b;
        for (int pos = 0; pos < rem; pos += h, h = b) {
            switch (code) {
            case 0: BitBlt(c->hdcDest, c->nXDest, c->nYDest + pos, W, h, c->hdcSrc, c->nXSrc, c->nYSrc + rem - h, c->uStepROP); break;
            case 1: BitBlt(c->hdcDest, c->nXDest, c->nYDest + H - pos - h, W, h, c->hdcSrc, c->nXSrc, c->nYSrc + H - rem, c->uStepROP); break;
            case 2: BitBlt(c->hdcDest, c->nXDest + pos, c->nYDest, h, H, c->hdcSrc, c->nXSrc + rem - h, c->nYSrc, c->uStepROP); break;
            default: BitBlt(c->hdcDest, c->nXDest + W - pos - h, c->nYDest, h, H, c->hdcSrc, c->nXSrc + W - rem, c->nYSrc, c->uStepROP); break;
            }
            EfxDelay(c->uDelay);
        }
        if ((r = t.Report()) != 1) return r;
        rem -= b;
    }
    return 1;
}

} // namespace yx::efx
