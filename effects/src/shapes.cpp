// Circle and ellipse wipes: the new picture shows through the difference of
// two elliptic regions as a shape grows, shrinks or travels across the area.
#include "transitions.h"

#include <cmath>

namespace yx::efx {
namespace {

enum : uint32_t {
    kCentre = 0x01, kLeft = 0x02, kRight = 0x04, kTop = 0x08, kBottom = 0x10, kPairLR = 0x20, kPairTB = 0x40,
    kUnused = 0x100, kCircle = 0x200, kEllipse = 0x400, kIn = 0x800, kOut = 0x1000, kInterlaced = 0x2000,
    kFarEnd = 0x4000, kFirstSet = 0x8000, kSecondSet = 0x10000,
};

constexpr i64 kMaxShapeGrain = 65536;

struct Slot {
    uint32_t flags = kUnused;
    EFXSHAPEWALK walk{};
    i64 counter = 0;
    HRGN prev = nullptr;
    bool hasPrev = false; // the shape of the step before, made into `prev` only when needed
    i64 pl = 0, pt = 0, pr = 0, pb = 0;
    bool finished = false;
};

// The ellipse inscribed in [l, r) x [t, b) holds the box [x0, x1) x [y0, y1)
// with a margin of two pixels (the region's edge pixels are not reckoned).
bool EllipseHolds(i64 l, i64 t, i64 r, i64 b, i64 x0, i64 y0, i64 x1, i64 y1) {
    const double a = (static_cast<double>(r) - l) / 2, e = (static_cast<double>(b) - t) / 2;
    if (a <= 2 || e <= 2) return false;
    const double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
    for (const double x : {static_cast<double>(x0), static_cast<double>(x1)})
        for (const double y : {static_cast<double>(y0), static_cast<double>(y1)}) {
            const double u = (std::fabs(x - cx) + 2) / (a - 2), v = (std::fabs(y - cy) + 2) / (e - 2);
            if (u * u + v * v > 1) return false;
        }
    return true;
}

// The slot words of a code of the circle class (the ellipse class swaps the
// circle bit for the ellipse bit); unused slots hold kUnused.
void SlotWords(int idx, uint32_t w[4]) {
    static const uint32_t kOrigin[5] = {kCentre, kLeft, kRight, kTop, kBottom};
    w[0] = w[1] = w[2] = w[3] = kUnused;
    if (idx < 10) {
        w[0] = (idx % 2 ? 0x1200u : 0xA00u) | kOrigin[idx / 2];
    } else if (idx < 30) {
        static const uint32_t kFirst[4] = {0xAA00, 0xB200, 0xAA00, 0xB200};
        static const uint32_t kSecond[4] = {0x12A00, 0x13200, 0x17200, 0x16A00};
        const uint32_t o = kOrigin[(idx - 10) / 4];
        w[0] = kFirst[(idx - 10) % 4] | o;
        w[2] = kSecond[(idx - 10) % 4] | o;
    } else if (idx < 32) {
        const uint32_t a = idx == 30 ? kLeft : kTop, b = idx == 30 ? kRight : kBottom;
        w[0] = 0xB200 | a, w[1] = 0xB200 | b, w[2] = 0x13200 | a, w[3] = 0x13200 | b;
    } else {
        const uint32_t pair = idx < 34 ? kPairLR : kPairTB;
        w[0] = w[1] = ((idx % 2) ? 0xA00u : 0x1200u) | pair;
    }
}

// The ellipse inscribed in [l, r) x [t, b), grown by two pixels, misses the
// box [x0, x1) x [y0, y1): scaled to a unit circle, the box's nearest point
// lies outside it.
bool EllipseMisses(i64 l, i64 t, i64 r, i64 b, i64 x0, i64 y0, i64 x1, i64 y1) {
    const double a = (static_cast<double>(r) - l) / 2 + 2, e = (static_cast<double>(b) - t) / 2 + 2;
    const double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
    const double nx = std::clamp(cx, static_cast<double>(x0), static_cast<double>(x1));
    const double ny = std::clamp(cy, static_cast<double>(y0), static_cast<double>(y1));
    const double u = (nx - cx) / a, v = (ny - cy) / e;
    return u * u + v * v > 1.0001;
}

} // namespace

void EfxShapeWalkStep(EFXSHAPEWALK *w) {
    w->x += w->xStep, w->y += w->yStep;
    w->remaining -= w->step;
    w->acc += w->remInc;
    if (w->acc >= w->major) w->acc -= w->major, w->x += w->xCarry, w->y += w->yCarry;
}

int EfxShapeWalk(EFXSHAPEWALK *w, int mode) {
    const i64 a = std::llabs(w->x1 - w->x0), d = std::llabs(w->y1 - w->y0);
    if (a == 0 && d == 0) return 0;
    if (d < a) {
        w->xStep = w->step, w->xCarry = 0, w->yCarry = 1;
        w->yStep = d * w->step / a, w->remInc = d * w->step % a, w->major = a;
    } else {
        w->yStep = w->step, w->yCarry = 0, w->xCarry = 1;
        w->xStep = a * w->step / d, w->remInc = a * w->step % d, w->major = d;
    }
    if (w->x1 < w->x0) w->xStep = -w->xStep, w->xCarry = -w->xCarry;
    if (w->y1 < w->y0) w->yStep = -w->yStep, w->yCarry = -w->yCarry;
    w->x = w->x0, w->y = w->y0, w->remaining = w->major, w->acc = w->major / 2;
    if (mode == 1) EfxShapeWalkStep(w);
    if (mode == 2) {
        EFXSHAPEWALK kept = *w;
        i64 k = 0;
        for (; w->remaining >= 0; ++k) {
            if (k % 2) kept = *w;
            EfxShapeWalkStep(w);
        }
        if (k % 2) kept = *w;
        *w = kept;
    }
    return 1;
}

int EfxShapeWipe(EFXCONTEXT *c) {
    const int code = static_cast<int>(c->uEffect);
    const int idx = code % 1000;
    if (idx > 35) return -13;
    const bool ellipse = code >= 16000;
    // the working area grows by the grain, and an elliptic region costs time
    // and memory by its height: larger grains draw as this one
    const i64 g = std::min<i64>(Grain(c), kMaxShapeGrain);
    const i64 X = c->nXDest, Y = c->nYDest, W = c->nWidth, H = c->nHeight;

    uint32_t words[4];
    SlotWords(idx, words);
    uint32_t origins = 0;
    for (uint32_t &w : words)
        if (w != kUnused) {
            if (ellipse) w = (w & ~kCircle) | kEllipse;
            origins |= w & 0x7F;
        }
    const bool centre = origins & kCentre;
    const bool horizontal = origins & (kLeft | kRight | kPairLR);

    // working area and half-extents (left r, right s, top v, bottom p2);
    // squares and scaled radii in 64 bits so that huge areas stay exact
    i64 Xw = X, Yw = Y, Ww = W, Hw = H, r = 0, s = 0, v = 0, p2 = 0;
    if (centre) {
        if (idx >= 10) Xw -= g, Yw -= g, Ww += 2 * g, Hw += 2 * g;
        if (ellipse) {
            r = s = static_cast<i64>(static_cast<double>(Ww) / std::sqrt(2.0)) + 1;
            v = p2 = static_cast<i64>(static_cast<double>(Hw) / std::sqrt(2.0)) + 1;
        } else {
            const double dw = static_cast<double>(Ww), dh = static_cast<double>(Hw);
            const i64 D = static_cast<i64>(std::sqrt(dw * dw + dh * dh + 1));
            s = p2 = D - D / 2;
        }
    } else {
        if (horizontal) Yw -= g, Hw += 2 * g;
        else Xw -= g, Ww += 2 * g;
        if (ellipse) {
            r = Ww / 2, s = Ww - Ww / 2 + 1, v = Hw / 2, p2 = Hw - Hw / 2 + 1;
        } else {
            const i64 e = horizontal ? Hw : Ww;
            r = v = e / 2, s = p2 = e - e / 2 + 1;
        }
    }

    Slot slots[4];
    i64 n = 0;
    bool degenerate = false;
    for (int k = 0; k < 4; ++k) {
        Slot &sl = slots[k];
        sl.flags = words[k];
        if (sl.flags == kUnused) continue;
        EFXSHAPEWALK &w = sl.walk;
        const bool odd = k % 2;
        switch (sl.flags & 0x7F) {
        case kCentre:
            if (Hw < Ww) w.x0 = 0, w.y0 = p2, w.x1 = s, w.y1 = p2;
            else w.x0 = s, w.y0 = 0, w.x1 = s, w.y1 = p2;
            break;
        case kLeft: w.x0 = -s, w.y0 = v, w.x1 = Ww, w.y1 = v; break;
        case kRight: w.x0 = Ww + s, w.y0 = v, w.x1 = 0, w.y1 = v; break;
        case kTop: w.x0 = r, w.y0 = -p2, w.x1 = r, w.y1 = Hw; break;
        case kBottom: w.x0 = r, w.y0 = Hw + p2, w.x1 = r, w.y1 = 0; break;
        case kPairLR:
            w.x0 = odd ? Ww + s : -s, w.y0 = v, w.x1 = Ww / 2, w.y1 = v;
            break;
        default:
            w.x0 = r, w.y0 = odd ? Hw + p2 : -p2, w.x1 = r, w.y1 = Hw / 2;
            break;
        }
        if (sl.flags & kIn) std::swap(w.x0, w.x1), std::swap(w.y0, w.y1);
        w.step = g;
        int ok;
        if (!(sl.flags & kSecondSet)) {
            ok = EfxShapeWalk(&w, 0);
        } else if (!(sl.flags & kFarEnd)) {
            ok = EfxShapeWalk(&w, 1);
            sl.counter = 1;
        } else {
            EFXSHAPEWALK back = w;
            std::swap(back.x0, back.x1), std::swap(back.y0, back.y1);
            ok = EfxShapeWalk(&back, 2);
            if (ok) {
                w.x0 = back.x, w.y0 = back.y;
                ok = EfxShapeWalk(&w, 0);
            }
        }
        if (!ok) degenerate = true;
        n += (w.remaining + g - 1) / g;
    }

    // the part of the area the DC shows, as DC coordinates grown by two
    // pixels: a step whose change lies outside it only reports
    const ShownPart shown = Shown(c);
    const i64 vx0 = X + shown.x0 - 2, vy0 = Y + shown.y0 - 2, vx1 = X + shown.x1 + 2, vy1 = Y + shown.y1 + 2;
    const bool nothingShown = shown.x1 <= shown.x0 || shown.y1 <= shown.y0;
    auto meets = [&](i64 l, i64 tp, i64 rt, i64 bt) { return l < vx1 && rt > vx0 && tp < vy1 && bt > vy0; };

    // the shape's box at walk position (x, y)
    auto shapeAt = [&](const Slot &sl, i64 x, i64 y, i64 &l, i64 &tp, i64 &rt, i64 &bt) {
        if (sl.flags & kCentre) {
            i64 rx = x, ry = y;
            if (sl.flags & kCircle) {
                if (Ww > Hw) ry = rx;
                else rx = ry;
            } else if (Ww > Hw) {
                ry = static_cast<i64>(static_cast<__int128>(rx) * Hw / Ww);
            } else {
                rx = static_cast<i64>(static_cast<__int128>(ry) * Ww / Hw);
            }
            l = Xw + Ww / 2 - rx, tp = Yw + Hw / 2 - ry;
            rt = Xw + Ww - Ww / 2 + rx, bt = Yw + Hw - Hw / 2 + ry;
        } else {
            l = Xw + x - r, tp = Yw + y - v, rt = Xw + x + s, bt = Yw + y + p2;
        }
    };
    // whether a step from the shape (pl..pb) to the shape (l..bt) can change
    // what is shown: one of the boxes meets it and not both shapes hold it
    const bool every = EfxDrawEveryStep();
    auto seenStep = [&](const Slot &, i64 l, i64 tp, i64 rt, i64 bt, i64 pl, i64 pt, i64 pr, i64 pb) {
        if (every) return true;
        return !nothingShown && (meets(l, tp, rt, bt) || meets(pl, pt, pr, pb)) &&
               !(EllipseHolds(l, tp, rt, bt, vx0, vy0, vx1, vy1) && EllipseHolds(pl, pt, pr, pb, vx0, vy0, vx1, vy1)) &&
               !(EllipseMisses(l, tp, rt, bt, vx0, vy0, vx1, vy1) && EllipseMisses(pl, pt, pr, pb, vx0, vy0, vx1, vy1));
    };
    // The number of steps from the slot's place that change nothing shown,
    // all but the last of the walk (0 where it cannot be told at once). The
    // walks run along one axis, so the shapes between two places lie in the
    // hull of their boxes, and hold the shown part when both do (growing,
    // shrinking or moving ellipses).
    auto unseenRun = [&](const Slot &sl) -> i64 {
        const EFXSHAPEWALK &w = sl.walk;
        if (every || w.remInc != 0 || w.step <= 0) return 0;
        const i64 most = w.remaining / w.step - 1; // the walk's own end is drawn as it comes
        if (most <= 0) return 0;
        i64 l0, t0, r0, b0;
        shapeAt(sl, w.x, w.y, l0, t0, r0, b0);
        const bool before = sl.hasPrev;
        auto clear = [&](i64 n) { // steps k .. k + n change nothing shown
            i64 l1, t1, r1, b1;
            shapeAt(sl, w.x + n * w.xStep, w.y + n * w.yStep, l1, t1, r1, b1);
            if (nothingShown) return true;
            if (!meets(std::min(l0, l1), std::min(t0, t1), std::max(r0, r1), std::max(b0, b1)) &&
                !(before && meets(sl.pl, sl.pt, sl.pr, sl.pb)))
                return true;
            if (!before) return false;
            if (EllipseHolds(sl.pl, sl.pt, sl.pr, sl.pb, vx0, vy0, vx1, vy1) &&
                EllipseHolds(l1, t1, r1, b1, vx0, vy0, vx1, vy1))
                return true;
            // missed at both ends: by every shape between when they grow or
            // shrink about one centre, or when a moving one stays on one
            // side of the shown part
            if (!EllipseMisses(sl.pl, sl.pt, sl.pr, sl.pb, vx0, vy0, vx1, vy1) ||
                !EllipseMisses(l1, t1, r1, b1, vx0, vy0, vx1, vy1))
                return false;
            if (sl.flags & kCentre) return true;
            const i64 vcx = vx0 + vx1, vcy = vy0 + vy1; // doubled centres
            const i64 a = (sl.pl + sl.pr) - vcx, b = (l1 + r1) - vcx, c2 = (sl.pt + sl.pb) - vcy, d = (t1 + b1) - vcy;
            return (a < 0) == (b < 0) && (c2 < 0) == (d < 0);
        };
        if (!clear(1)) return 0;
        i64 lo = 1, hi = most; // clear(lo) holds
        if (clear(hi)) return hi;
        while (hi - lo > 1) {
            const i64 m = lo + (hi - lo) / 2;
            (clear(m) ? lo : hi) = m;
        }
        return lo;
    };

    // n steps of a slot's walk gone by unseen: the shape before the next
    // step is remembered, not made
    auto advance = [&](Slot &sl, i64 n) {
        sl.walk.x += n * sl.walk.xStep, sl.walk.y += n * sl.walk.yStep;
        sl.walk.remaining -= n * sl.walk.step;
        sl.counter += n;
        if (sl.prev) DeleteObject(sl.prev), sl.prev = nullptr;
        i64 a, b, e, d;
        shapeAt(sl, sl.walk.x - sl.walk.xStep, sl.walk.y - sl.walk.yStep, a, b, e, d);
        sl.hasPrev = true, sl.pl = a, sl.pt = b, sl.pr = e, sl.pb = d;
    };

    Ticker t(c);
    int result = 1;
    int savedSrc = 0, savedDest = 0;
    // a walk of no length has nothing to show but the final copy
    if (!degenerate && (result = t.Start(static_cast<uint32_t>(n))) == 1) {
        if (c->hdcSrc) savedSrc = SaveDC(c->hdcSrc);
        savedDest = SaveDC(c->hdcDest);
        for (int phase = 0; phase < 2 && result == 1; ++phase) {
            Slot *ph = &slots[2 * phase];
            auto running = [&](const Slot &sl) {
                return sl.flags != kUnused && !sl.finished && sl.walk.remaining >= 0;
            };
            while (result == 1 && (running(ph[0]) || running(ph[1]))) {
                bool turnAgain = false; // both slots went on together: slot 0 takes the next turn
                for (int k = 0; k < 2 && result == 1 && !turnAgain; ++k) {
                    Slot &sl = ph[k];
                    if (sl.flags == kUnused || sl.finished) continue;
                    const EFXSHAPEWALK &w = sl.walk;
                    i64 l, tp, rt, bt;
                    shapeAt(sl, w.x, w.y, l, tp, rt, bt);
                    if (!sl.hasPrev || !seenStep(sl, l, tp, rt, bt, sl.pl, sl.pt, sl.pr, sl.pb)) {
                        // steps that change nothing shown go by as reports
                        // alone, many at once; a partner of the phase that
                        // still runs takes as many steps, each as unseen,
                        // so that the two keep their turns
                        Slot &other = ph[1 - k];
                        const bool both = running(other);
                        i64 n = unseenRun(sl);
                        if (n > 0 && both) {
                            i64 ol, ot, orr, ob;
                            shapeAt(other, other.walk.x, other.walk.y, ol, ot, orr, ob);
                            const bool otherUnseen =
                                other.hasPrev && !seenStep(other, ol, ot, orr, ob, other.pl, other.pt, other.pr, other.pb);
                            n = otherUnseen ? std::min(n, unseenRun(other)) : 0;
                        }
                        if (n > 0) {
                            // the turns go 0, 1, 0, 1 ...: from slot 0 both
                            // leave n, from slot 1 the partner (whose turn
                            // is next) one fewer
                            const i64 m = !both ? 0 : k == 0 ? n : n - 1;
                            if ((result = t.Skip(static_cast<uint64_t>(n + m))) != 1) break;
                            advance(sl, n);
                            if (m > 0) advance(other, m);
                            turnAgain = both && k == 0;
                            continue;
                        }
                    }
                    const bool hadPrev = sl.hasPrev;
                    // the change of this step lies in the shapes' boxes and,
                    // where both hold the shown part, outside it
                    const bool seen = hadPrev ? seenStep(sl, l, tp, rt, bt, sl.pl, sl.pt, sl.pr, sl.pb)
                                              : every || (!nothingShown && meets(l, tp, rt, bt));
                    HRGN cur = nullptr;
                    if (seen) {
                        cur = CreateEllipticRgn(static_cast<int>(l), static_cast<int>(tp), static_cast<int>(rt),
                                                static_cast<int>(bt));
                        if (cur && hadPrev && !sl.prev)
                            sl.prev = CreateEllipticRgn(static_cast<int>(sl.pl), static_cast<int>(sl.pt),
                                                        static_cast<int>(sl.pr), static_cast<int>(sl.pb));
                    }
                    if (!cur || (hadPrev && !sl.prev)) {
                        // nothing shown changes (or a shape too large for a region)
                        if (cur) DeleteObject(cur), cur = nullptr;
                        if (sl.prev) DeleteObject(sl.prev), sl.prev = nullptr;
                    } else if (hadPrev) {
                        if (sl.flags & kOut) CombineRgn(sl.prev, cur, sl.prev, RGN_DIFF);
                        else if (!((sl.flags & kCentre) && w.remaining == 0))
                            CombineRgn(sl.prev, sl.prev, cur, RGN_DIFF);
                        SelectClipRgn(c->hdcDest, sl.prev);
                    } else {
                        SelectClipRgn(c->hdcDest, cur);
                    }
                    const bool turn = !(sl.flags & kInterlaced) ||
                                      ((sl.flags & kFirstSet) && sl.counter % 2 == 0) ||
                                      ((sl.flags & kSecondSet) && sl.counter % 2 != 0);
                    if (cur && (hadPrev || (sl.flags & kOut)) && turn)
                    {
                        RECT bx;
                        GetRgnBox(hadPrev ? sl.prev : cur, &bx);
                        const i64 x0 = std::max<i64>(bx.left, X), y0 = std::max<i64>(bx.top, Y);
                        const i64 x1 = std::min<i64>(bx.right, X + W), y1 = std::min<i64>(bx.bottom, Y + H);
                        CopyFrom(c, x0 - X, y0 - Y, x1 - x0, y1 - y0, x0 - X, y0 - Y);
                    }
                    if (sl.prev) DeleteObject(sl.prev);
                    sl.prev = cur;
                    sl.hasPrev = true, sl.pl = l, sl.pt = tp, sl.pr = rt, sl.pb = bt;
                    if (sl.walk.remaining == 0) {
                        sl.finished = true;
                        continue;
                    }
                    EfxShapeWalkStep(&sl.walk);
                    ++sl.counter;
                    if (sl.walk.remaining < 0) sl.walk.x = w.x1, sl.walk.y = w.y1, sl.walk.remaining = 0;
                    result = t.Step();
                }
            }
            for (int k = 0; k < 2; ++k) {
                if (ph[k].prev) DeleteObject(ph[k].prev), ph[k].prev = nullptr;
                ph[k].hasPrev = false;
            }
        }
    }
    for (Slot &sl : slots)
        if (sl.prev) DeleteObject(sl.prev);
    if (savedDest) RestoreDC(c->hdcDest, savedDest);
    if (savedSrc) RestoreDC(c->hdcSrc, savedSrc);
    BitBlt(c->hdcDest, c->nXDest, c->nYDest, c->nWidth, c->nHeight, c->hdcSrc, c->nXSrc, c->nYSrc, c->uStepROP);
    return result;
}

} // namespace yx::efx
