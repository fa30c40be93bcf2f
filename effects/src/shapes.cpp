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
    bool finished = false;
};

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
                for (int k = 0; k < 2 && result == 1; ++k) {
                    Slot &sl = ph[k];
                    if (sl.flags == kUnused || sl.finished) continue;
                    const EFXSHAPEWALK &w = sl.walk;
                    i64 l, tp, rt, bt;
                    if (sl.flags & kCentre) {
                        i64 rx = w.x, ry = w.y;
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
                        l = Xw + w.x - r, tp = Yw + w.y - v, rt = Xw + w.x + s, bt = Yw + w.y + p2;
                    }
                    HRGN cur = CreateEllipticRgn(static_cast<int>(l), static_cast<int>(tp), static_cast<int>(rt),
                                                 static_cast<int>(bt));
                    const bool hadPrev = sl.prev != nullptr;
                    if (hadPrev) {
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
                    if ((hadPrev || (sl.flags & kOut)) && turn)
                    {
                        RECT bx;
                        GetRgnBox(hadPrev ? sl.prev : cur, &bx);
                        const i64 x0 = std::max<i64>(bx.left, X), y0 = std::max<i64>(bx.top, Y);
                        const i64 x1 = std::min<i64>(bx.right, X + W), y1 = std::min<i64>(bx.bottom, Y + H);
                        CopyFrom(c, x0 - X, y0 - Y, x1 - x0, y1 - y0, x0 - X, y0 - Y);
                    }
                    if (sl.prev) DeleteObject(sl.prev);
                    sl.prev = cur;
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
            for (int k = 0; k < 2; ++k)
                if (ph[k].prev) DeleteObject(ph[k].prev), ph[k].prev = nullptr;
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
