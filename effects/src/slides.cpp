// Slide transitions: the new picture travels into the area from an edge or
// a corner, its far end showing first next to the entry side.
#include "transitions.h"

namespace yx::efx {
namespace {

// Edge slide pass over the block (x, y, w, h) with r still hidden:
// dir 0 enters at the right edge moving left, 1 left edge, 2 bottom, 3 top.
void EdgePass(const EFXCONTEXT *c, int dir, i64 x, i64 y, i64 w, i64 h, i64 r) {
    // Each case ties one end of the source block to the entry side, so the picture moves as r
    // falls. With w = 10 and r = 6, dir 0 puts source columns 0-3 at offsets 6-9, and dir 1 puts
    // source columns 6-9 at offsets 0-3. With r = 0 the copy is in place.
    switch (dir) {
    case 0: CopyFrom(c, x + r, y, w - r, h, x, y); break;
    case 1: CopyFrom(c, x, y, w - r, h, x + r, y); break;
    case 2: CopyFrom(c, x, y + r, w, h - r, x, y); break;
    default: CopyFrom(c, x, y, w, h - r, x, y + r); break;
    }
}

// Corner slide state: offsets cx, cy (0 or below) along the diagonal.
struct Corner {
    i64 w, h, major, m, q, e = 0, cx, cy;
    bool xMajor;
    Corner(i64 w_, i64 h_, i64 g) : w(w_), h(h_), cx(-w_), cy(-h_) {
        xMajor = w >= h;
        major = xMajor ? w : h;
        const i64 minor = xMajor ? h : w;
        // m and q are the quotient and remainder of the minor side's share of one grain: a 10 x 6
        // block with g = 3 gives 18 / 10, so m = 1 and q = 8. The test on major keeps an empty
        // block from dividing by zero.
        m = major ? minor * g / major : 0;
        q = major ? minor * g % major : 0;
    }
    bool Done() const { return cx >= 0 && cy >= 0; }
    void Advance(i64 g) {
        e += q;
        i64 &mj = xMajor ? cx : cy, &mn = xMajor ? cy : cx;
        mj += g, mn += m;
        // The remainders add up in e and buy an extra pixel when they reach major. For the 10 x 6
        // block, cx goes -10, -7, -4, -1, 0 and cy goes -6, -5, -3, -1, 0; the clamp below cuts
        // the last overshoot.
        if (e >= major) ++mn, e -= major;
        cx = std::min<i64>(cx, 0), cy = std::min<i64>(cy, 0);
    }
};

// The copy of a corner slide as code 6004 + kind over the block at (x, y).
void CornerPass(const EFXCONTEXT *c, int kind, i64 x, i64 y, const Corner &k) {
    // The offsets are 0 or below, so these are the visible sizes. Kind 0 enters at the top left
    // corner, 1 top right, 2 bottom left, 3 bottom right.
    const i64 w = k.w + k.cx, h = k.h + k.cy;
    switch (kind) {
    case 0: CopyFrom(c, x, y, w, h, x - k.cx, y - k.cy); break;
    case 1: CopyFrom(c, x - k.cx, y, w, h, x, y - k.cy); break;
    case 2: CopyFrom(c, x, y - k.cy, w, h, x - k.cx, y); break;
    default: CopyFrom(c, x - k.cx, y - k.cy, w, h, x, y); break;
    }
}

} // namespace

int EfxSlide(EFXCONTEXT *c) {
    const i64 w = c->nWidth, h = c->nHeight, g = Grain(c);
    const int code = static_cast<int>(c->uEffect) - 6000;
    Ticker t(c);
    int r;
    if (code >= 4 && code <= 7) {
        Corner k(w, h, g);
        // The minor side arrives on the same advance as the major one, so the count given to Start
        // equals the number of Step calls. An answer other than 1 ends the slide.
        if ((r = t.Start(static_cast<uint32_t>(CeilDiv(std::max(w, h), g)))) != 1) return r;
        while (k.cx < 0 || k.cy < 0) {
            k.Advance(g);
            CornerPass(c, code - 4, 0, 0, k);
            if ((r = t.Step()) != 1) return r;
        }
        return 1;
    }
    if (code == 8 || code == 9) {
        const bool rows = code == 8;
        const i64 extent = rows ? w : h, across = rows ? h : w;
        if ((r = t.Start(static_cast<uint32_t>(CeilDiv(extent, g)))) != 1) return r;
        for (i64 done = 0; done < extent;) {
            const i64 s = done + std::min(g, extent - done);
            i64 band = 0;
            // Neighbouring bands enter from opposite sides: even ones from the left or top, odd
            // ones from the right or bottom. The last band may be thinner than g.
            for (i64 b = 0; b < across; b += g, ++band) {
                const i64 bl = std::min(g, across - b);
                const bool even = band % 2 == 0;
                if (rows) {
                    if (even) CopyFrom(c, 0, b, s, bl, w - s, b);
                    else CopyFrom(c, w - s, b, s, bl, 0, b);
                } else {
                    if (even) CopyFrom(c, b, 0, bl, s, b, h - s);
                    else CopyFrom(c, b, h - s, bl, s, b, 0);
                }
            }
            if ((r = t.Step()) != 1) return r;
            done = s;
        }
        return 1;
    }
    // edge slides and the two-half slides (first half, second half)
    static const int kHalves[4][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
    // This must agree with the directions in kHalves: codes 10 and 11 move along the width, 12 and
    // 13 along the height, and rem counts down that extent.
    const bool across = code < 2 || code == 10 || code == 11;
    const i64 extent = across ? w : h;
    if ((r = t.Start(static_cast<uint32_t>(CeilDiv(extent, g)))) != 1) return r;
    for (i64 rem = extent; rem > 0;) {
        rem -= std::min(g, rem);
        if (code < 4) {
            EdgePass(c, code, 0, 0, w, h, rem);
        } else if (code < 12) {
            // The second half takes the odd pixel: h = 5 splits into 2 and 3.
            EdgePass(c, kHalves[code - 10][0], 0, 0, w, h / 2, rem);
            EdgePass(c, kHalves[code - 10][1], 0, h / 2, w, h - h / 2, rem);
        } else {
            EdgePass(c, kHalves[code - 10][0], 0, 0, w / 2, h, rem);
            EdgePass(c, kHalves[code - 10][1], w / 2, 0, w - w / 2, h, rem);
        }
        if ((r = t.Step()) != 1) return r;
    }
    return 1;
}

int EfxSlideQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4) {
    EFXQUARTERS q;
    EfxSplitQuarters(c, d1, d2, d3, d4, &q);
    const i64 g = Grain(c);
    // the corner slide each diagonal digit runs (as 6004 + kind)
    static const int kCornerKind[4] = {3, 1, 2, 0};
    Corner corner[4] = {{q.w[0], q.h[0], g}, {q.w[1], q.h[1], g}, {q.w[2], q.h[2], g}, {q.w[3], q.h[3], g}};
    i64 rem[4] = {}, n = 0;
    bool active[4];
    for (int k = 0; k < 4; ++k) {
        const int d = q.dir[k];
        active[k] = true;
        if (d == 0 || d == 1) rem[k] = q.w[k], n += CeilDiv(q.w[k], g);
        else if (d == 2 || d == 3) rem[k] = q.h[k], n += CeilDiv(q.h[k], g);
        else if (d >= 4 && d <= 7 && q.w[k] > 0 && q.h[k] > 0) n += CeilDiv(std::max(q.w[k], q.h[k]), g);
        else active[k] = false;
    }
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    if (r != 1) return r;
    return CycleQuarters(active, [&](int k, int &status) {
        const int d = q.dir[k];
        // Both corner offsets reach 0 on the same advance when the quarter is not empty, so
        // testing either one is enough.
        if (d < 4 ? rem[k] < 1 : (corner[k].cx >= 0 || corner[k].cy >= 0)) return false;
        if (d < 4) {
            rem[k] -= std::min(g, rem[k]);
            EdgePass(c, d, q.x[k], q.y[k], q.w[k], q.h[k], rem[k]);
        } else {
            corner[k].Advance(g);
            CornerPass(c, kCornerKind[d - 4], q.x[k], q.y[k], corner[k]);
        }
        status = t.Step();
        return true;
    });
}

} // namespace yx::efx
