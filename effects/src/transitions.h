// The transition families beyond the wipes: their steppers and the copy
// helpers they share.
#pragma once

#include "effects.h"

#include <algorithm>
#include <cstdint>

namespace yx::efx {

using i64 = int64_t;

inline i64 CeilDiv(i64 p, i64 g) { return (p + g - 1) / g; }
inline i64 Grain(const EFXCONTEXT *c) { return static_cast<i64>(c->uGrain); }

// A copy of a w x h block from source offset (u, v) to area offset (x, y);
// nothing for an empty block. Offsets are worked out in 64 bits and always
// lie in the area when the block is not empty.
inline void CopyFrom(const EFXCONTEXT *c, i64 x, i64 y, i64 w, i64 h, i64 u, i64 v) {
    if (w <= 0 || h <= 0) return;
    BitBlt(c->hdcDest, c->nXDest + static_cast<int>(x), c->nYDest + static_cast<int>(y), static_cast<int>(w),
           static_cast<int>(h), c->hdcSrc, c->nXSrc + static_cast<int>(u), c->nYSrc + static_cast<int>(v),
           c->uStepROP);
}

// The part of the area the destination's clip box shows, as area offsets
// [x0, x1) x [y0, y1) (all of it where the DC tells no box, as a metafile
// does); steppers leave the rest alone, so that their work follows what can
// be seen, not the size of the area.
struct ShownPart {
    i64 x0, y0, x1, y1;
};
// Set by the tests for their reference runs: every step drawn as if all of
// the area were shown, nothing left out.
inline bool &EfxDrawEveryStep() {
    static bool every = false;
    return every;
}
inline ShownPart Shown(const EFXCONTEXT *c) {
    ShownPart s{0, 0, c->nWidth, c->nHeight};
    if (EfxDrawEveryStep()) return s;
    RECT b{};
    const int type = GetClipBox(c->hdcDest, &b);
    if (type != SIMPLEREGION && type != COMPLEXREGION) return s;
    s.x0 = std::max<i64>(0, i64{std::min(b.left, b.right)} - c->nXDest);
    s.x1 = std::min<i64>(c->nWidth, i64{std::max(b.left, b.right)} - c->nXDest);
    s.y0 = std::max<i64>(0, i64{std::min(b.top, b.bottom)} - c->nYDest);
    s.y1 = std::min<i64>(c->nHeight, i64{std::max(b.top, b.bottom)} - c->nYDest);
    if (s.x1 < s.x0) s.x1 = s.x0;
    if (s.y1 < s.y0) s.y1 = s.y0;
    return s;
}

// A copy in place, clipped to the area.
inline void CopyClipped(const EFXCONTEXT *c, i64 x, i64 y, i64 w, i64 h) {
    const i64 x0 = std::max<i64>(x, 0), y0 = std::max<i64>(y, 0);
    const i64 x1 = std::min<i64>(x + w, c->nWidth), y1 = std::min<i64>(y + h, c->nHeight);
    CopyFrom(c, x0, y0, x1 - x0, y1 - y0, x0, y0);
}

// Stretch of the source block (u, v, sw, sh) into the area block (x, y, w, h).
inline void StretchFrom(const EFXCONTEXT *c, i64 x, i64 y, i64 w, i64 h, i64 u, i64 v, i64 sw, i64 sh) {
    StretchBlt(c->hdcDest, c->nXDest + static_cast<int>(x), c->nYDest + static_cast<int>(y), static_cast<int>(w),
               static_cast<int>(h), c->hdcSrc, c->nXSrc + static_cast<int>(u), c->nYSrc + static_cast<int>(v),
               static_cast<int>(sw), static_cast<int>(sh), c->uStepROP);
}

int EfxRectWipe(EFXCONTEXT *c);                                  // 3000-3005
int EfxCircleWipe(EFXCONTEXT *c);                                // 4000-4029
int EfxPush(EFXCONTEXT *c);                                      // 5000-5007
int EfxPushQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4);
int EfxSlide(EFXCONTEXT *c);                                     // 6000-6013
int EfxSlideQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4);
int EfxRoll(EFXCONTEXT *c);                                      // 7000-7007
int EfxRollQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4);
int EfxRotate(EFXCONTEXT *c);                                    // 8000-8003
int EfxRotateQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4);
int EfxBlind(EFXCONTEXT *c);                                     // 11000-11006
int EfxRandom(EFXCONTEXT *c);                                    // 12000-12009
int EfxChecker(EFXCONTEXT *c);                                   // 13000-13007
int EfxBlocks(EFXCONTEXT *c);                                    // 14000-14007
int EfxShapeWipe(EFXCONTEXT *c);                                 // 15000-16999

// The cycles of a four-quarter stepper: quarters 0-3 in turn while any is
// active. visit(k, status) answers false when quarter k is done (it drops
// out, nothing counted) and true after a move, with the status of its
// report in `status`; a status other than 1 ends the cycles.
template <class F> int CycleQuarters(bool active[4], F visit) {
    for (bool any = true; any;) {
        any = false;
        for (int k = 0; k < 4; ++k) {
            if (!active[k]) continue;
            int status = 1;
            if (!visit(k, status)) {
                active[k] = false;
                continue;
            }
            any = true;
            if (status != 1) return status;
        }
    }
    return 1;
}

// The ray of cells from centre cell (x0, y0) to end cell (x1, y1).
int EfxRayBlt(const EFXCONTEXT *c, i64 x0, i64 y0, i64 x1, i64 y1);

// The walk of a shape's centre or radii, advanced by the grain.
struct EFXSHAPEWALK {
    i64 x0, y0, x1, y1, step;
    i64 xStep, xCarry, yStep, yCarry, remInc, major, remaining, acc, x, y;
};
int EfxShapeWalk(EFXSHAPEWALK *w, int mode);
void EfxShapeWalkStep(EFXSHAPEWALK *w);

// The bar counters' allocation; a test swaps it for a failing one.
extern void *(*g_efxBarAlloc)(size_t count, size_t size);

} // namespace yx::efx
