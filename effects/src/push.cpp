// Push transitions: the destination's content scrolls by a grain each step
// and the strip it uncovers fills from the source, so old and new pictures
// move together.
#include "transitions.h"

namespace yx::efx {
namespace {

// Scroll of the area block (x, y, w, h) by (dx, dy), clipped to the block.
void Scroll(const EFXCONTEXT *c, i64 x, i64 y, i64 w, i64 h, i64 dx, i64 dy) {
    const RECT q{static_cast<LONG>(c->nXDest + x), static_cast<LONG>(c->nYDest + y),
                 static_cast<LONG>(c->nXDest + x + w), static_cast<LONG>(c->nYDest + y + h)};
    ScrollDC(c->hdcDest, static_cast<int>(dx), static_cast<int>(dy), &q, &q, nullptr, nullptr);
}

// One step of a push in direction `dir` (0 left, 1 right, 2 top, 3 bottom)
// over the block (x, y, w, h), `done` of its extent pushed before, s now.
void PushStep(const EFXCONTEXT *c, int dir, i64 x, i64 y, i64 w, i64 h, i64 done, i64 s) {
    switch (dir) {
    case 0:
        Scroll(c, x, y, w, h, -s, 0);
        CopyFrom(c, x + w - s, y, s, h, x + done, y);
        break;
    case 1:
        Scroll(c, x, y, w, h, s, 0);
        CopyFrom(c, x, y, s, h, x + w - done - s, y);
        break;
    case 2:
        Scroll(c, x, y, w, h, 0, -s);
        CopyFrom(c, x, y + h - s, w, s, x, y + done);
        break;
    default:
        Scroll(c, x, y, w, h, 0, s);
        CopyFrom(c, x, y, w, s, x, y + h - done - s);
        break;
    }
}

} // namespace

int EfxPush(EFXCONTEXT *c) {
    const i64 W = c->nWidth, H = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 5000;
    // the halves' directions: first named half first
    static const int kDirs[8][2] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {0, 1}, {1, 0}, {2, 3}, {3, 2}};
    const bool across = code == 0 || code == 1 || code == 4 || code == 5;
    const i64 extent = across ? W : H;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(CeilDiv(extent, g)));
    if (r != 1) return r;
    for (i64 done = 0; done < extent;) {
        const i64 s = std::min(g, extent - done);
        if (code < 4) {
            PushStep(c, kDirs[code][0], 0, 0, W, H, done, s);
        } else if (code < 6) {
            PushStep(c, kDirs[code][0], 0, 0, W, H / 2, done, s);
            PushStep(c, kDirs[code][1], 0, H / 2, W, H - H / 2, done, s);
        } else {
            PushStep(c, kDirs[code][0], 0, 0, W / 2, H, done, s);
            PushStep(c, kDirs[code][1], W / 2, 0, W - W / 2, H, done, s);
        }
        if ((r = t.Step()) != 1) return r;
        done += s;
    }
    return 1;
}

int EfxPushQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4) {
    EFXQUARTERS q;
    EfxSplitQuarters(c, d1, d2, d3, d4, &q);
    const i64 g = Grain(c);
    i64 extent[4], done[4] = {}, n = 0;
    bool active[4] = {true, true, true, true};
    for (int k = 0; k < 4; ++k) {
        extent[k] = q.dir[k] < 2 ? q.w[k] : q.h[k];
        n += CeilDiv(extent[k], g);
    }
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    if (r != 1) return r;
    return CycleQuarters(active, [&](int k, int &status) {
        if (done[k] >= extent[k]) return false;
        const i64 s = std::min(g, extent[k] - done[k]);
        PushStep(c, q.dir[k], q.x[k], q.y[k], q.w[k], q.h[k], done[k], s);
        done[k] += s;
        status = t.Step();
        return true;
    });
}

} // namespace yx::efx
