// The fixed wipes 2000-2042 and the diagonal staircase they share with the
// four-quarter wipes.
#include "effects.h"

#include <algorithm>

namespace yx::efx {
namespace {

using i64 = int64_t;

// Rounds up, so a partial last strip still gets its step: 10 over 4 gives 3. g must be above 0.
i64 Ceil(i64 p, i64 g) { return (p + g - 1) / g; }

// Column or row k of an extent e counted from the near (false) or far side.
struct Span {
    // Start and length of one strip, already cut to the extent.
    int at, len;
};
// The short strip falls at the end farthest from the start. For e = 10 and g = 4, Near gives 0-3,
// 4-7, 8-9, while Far gives 6-9, 2-5, 0-1. The two grids therefore differ unless g divides e. k
// must stay below Ceil(e, g).
Span Near(i64 k, i64 g, i64 e) {
    const i64 a = k * g;
    return {static_cast<int>(a), static_cast<int>(std::min(a + g, e) - a)};
}
Span Far(i64 k, i64 g, i64 e) {
    const i64 a = std::max<i64>(e - (k + 1) * g, 0);
    return {static_cast<int>(a), static_cast<int>(e - k * g - a)};
}

void Cell(const EFXCONTEXT *c, Span x, Span y) { Copy(c, x.at, y.at, x.len, y.len); }

// Paints a block and the block at its mirrored place, each from its own part of the source; the
// picture is not flipped. With W = 10, a block at x = 2 of width 3 has its horizontal partner at x
// = 5. Mirrors refer to the whole area.
void Mirrored(const EFXCONTEXT *c, int x, int y, int w, int h, Mirror m) {
    if (w <= 0 || h <= 0) return;
    Copy(c, x, y, w, h);
    const int W = c->nWidth, H = c->nHeight;
    switch (m) {
    case Mirror::Horizontal: Copy(c, W - x - w, y, w, h); break;
    case Mirror::Vertical: Copy(c, x, H - y - h, w, h); break;
    case Mirror::Point: Copy(c, W - x - w, H - y - h, w, h); break;
    case Mirror::None: break;
    }
}

// Makes a memory DC holding a w x h bar filled with crWand. On failure hdcWand is null again, so
// FreeWand has nothing to do; on success the caller must end with FreeWand.
int CreateWand(EFXCONTEXT *c, int w, int h) {
    c->hdcWand = CreateCompatibleDC(c->hdcDest);
    if (!c->hdcWand) return -1;
    // Made from the destination: a new memory DC holds a one-bit bitmap, and a bitmap compatible
    // with that would lose the bar's colour.
    c->hbmWand = CreateCompatibleBitmap(c->hdcDest, w, h);
    if (!c->hbmWand) {
        DeleteDC(c->hdcWand);
        c->hdcWand = nullptr;
        return -1;
    }
    c->hbmWandOld = (SelectObject(c->hdcWand, c->hbmWand));
    HBRUSH br = CreateSolidBrush(c->crWand);
    HBRUSH old = SelectObject(c->hdcWand, br);
    PatBlt(c->hdcWand, 0, 0, w, h, PATCOPY);
    SelectObject(c->hdcWand, old);
    if (br) DeleteObject(br);
    return 1;
}

// Does nothing without a wand, so Straight can call it on each normal way out. The bitmap is taken
// out of the DC before it is deleted, and the cleared handles make a second call harmless.
void FreeWand(EFXCONTEXT *c) {
    if (!c->hdcWand) return;
    SelectObject(c->hdcWand, c->hbmWandOld);
    DeleteObject(c->hbmWand);
    DeleteDC(c->hdcWand);
    c->hdcWand = nullptr, c->hbmWand = nullptr, c->hbmWandOld = nullptr;
}

void Bar(const EFXCONTEXT *c, int x, int y, int w, int h, int sx, int sy) {
    BitBlt(c->hdcDest, c->nXDest + x, c->nYDest + y, w, h, c->hdcWand, sx, sy, c->uStepROP);
}

// Copies held back for one call at most: a fine grain over a large area
// makes millions.
constexpr size_t kBatch = 4096;

// 2000-2003: straight sweeps, with the wand bar ahead of the edge.
int Straight(EFXCONTEXT *c, int code) {
    const i64 W = c->nWidth, H = c->nHeight, g = c->uGrain;
    // a negative width is no bar
    const int b = c->uWandWidth > 0x7FFFFFFFu ? 0 : static_cast<int>(c->uWandWidth);
    const bool cols = code < 2;
    if (b) {
        const int r = cols ? CreateWand(c, b, static_cast<int>(H)) : CreateWand(c, static_cast<int>(W), b);
        if (r != 1) return r;
    }
    const i64 e = cols ? W : H, n = Ceil(e, g);
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    // without a bar between them, unpaced strips go to the platform together
    std::vector<YxBltCopy> copies;
    // With the list set, strips gather in it instead of going out one by one. A bar needs its
    // strips drawn in turn with it, so that case goes without the list.
    if (!b && t.Unpaced()) c->pStepCopies = &copies;
    for (i64 k = 0; k < n && r == 1; ++k) {
        if (copies.size() >= kBatch) {
            YxBitBltMany(c->hdcDest, c->hdcSrc, copies.data(), static_cast<int>(copies.size()), c->uStepROP);
            copies.clear();
        }
        // Odd codes sweep from the far side: 0 goes right, 1 left, 2 down, 3 up.
        const Span s = (code & 1) ? Far(k, g, e) : Near(k, g, e);
        if (cols) Copy(c, s.at, 0, s.len, c->nHeight);
        else Copy(c, 0, s.at, c->nWidth, s.len);
        // The bar lies just beyond the strip, on ground that later strips cover, and shrinks to
        // the room left. With W = 10, g = 4, b = 3 and code 0, it is 3 wide after the first strip,
        // 2 after the second and gone after the third.
        if (b) {
            if (code == 0) Bar(c, s.at + s.len, 0, std::min(static_cast<int>(W) - s.at - s.len, b), c->nHeight, 0, 0);
            if (code == 1) {
                const int m = std::min(s.at, b);
                Bar(c, s.at - m, 0, m, c->nHeight, b - m, 0);
            }
            if (code == 2) Bar(c, 0, s.at + s.len, c->nWidth, std::min(static_cast<int>(H) - s.at - s.len, b), 0, 0);
            if (code == 3) {
                const int m = std::min(s.at, b);
                Bar(c, 0, s.at - m, c->nWidth, m, 0, b - m);
            }
        }
        r = t.Step();
    }
    // The list is a local, so the context must let go of it before the return. The strips still
    // held go out even when the sweep was stopped.
    if (c->pStepCopies) {
        c->pStepCopies = nullptr;
        YxBitBltMany(c->hdcDest, c->hdcSrc, copies.data(), static_cast<int>(copies.size()), c->uStepROP);
    }
    FreeWand(c);
    return r;
}

// Runs n steps, each painted by `step` with copies only: a step's copies
// go to the platform together (a fine grain makes thousands of small ones),
// and unpaced steps' copies go together too.
template <class F> int Steps(EFXCONTEXT *c, i64 n, F step) {
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(n));
    const bool together = t.Unpaced();
    std::vector<YxBltCopy> copies;
    for (i64 i = 0; i < n && r == 1; ++i) {
        // The list is set only while step runs, so nothing done inside Ticker::Step is held back
        // by it.
        c->pStepCopies = &copies;
        step(i);
        c->pStepCopies = nullptr;
        // Paced steps must reach the screen before Step is called. Unpaced ones gather until
        // kBatch is reached, and the rest goes out after the loop.
        if (!together || copies.size() >= kBatch) {
            YxBitBltMany(c->hdcDest, c->hdcSrc, copies.data(), static_cast<int>(copies.size()), c->uStepROP);
            copies.clear();
        }
        r = t.Step();
    }
    if (together) YxBitBltMany(c->hdcDest, c->hdcSrc, copies.data(), static_cast<int>(copies.size()), c->uStepROP);
    return r;
}

// Strips along x (cols) or y of the whole area.
void Strip(const EFXCONTEXT *c, bool cols, i64 at, i64 len) {
    if (len <= 0) return;
    if (cols) Copy(c, static_cast<int>(at), 0, static_cast<int>(len), c->nHeight);
    else Copy(c, 0, static_cast<int>(at), c->nWidth, static_cast<int>(len));
}

// Paints strips from both edges towards the middle, leaving out each second one, then fills the
// gaps in a second pass that starts one grain further in. For E = 10 and g = 2 the steps paint 0-1
// with 8-9, then 4-5, then 2-3 with 6-7, which is the (5 + 1) / 2 = 3 steps announced.
int EdgesInwards(EFXCONTEXT *c, bool cols) {
    const i64 E = cols ? c->nWidth : c->nHeight, g = c->uGrain;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>((Ceil(E, g) + 1) / 2));
    for (int phase = 0; phase < 2 && r == 1; ++phase) {
        i64 xl = phase ? g : 0, xr = phase ? E - g : E;
        while (xl < xr && r == 1) {
            i64 a = std::min(xr - xl, g);
            Strip(c, cols, xl, a);
            xl += a;
            a = std::min(xr - xl, g);
            if (a > 0) xr -= a, Strip(c, cols, xr, a);
            // Leaves the gaps for the second pass. The right side is cut by what the left one has
            // already taken, so the two cannot cross.
            if (xl < xr) {
                xl += std::min(xr - xl, g);
                xr -= std::min(xr - xl, g);
            }
            r = t.Step();
        }
    }
    return r;
}

// The reverse of EdgesInwards: the first pass starts on the centre strip, the second beside it.
// For E = 10 and g = 2, c0 is 4 and the steps paint 4-5, then 0-1 with 8-9, then 2-3 with 6-7.
int CentreOutwards(EFXCONTEXT *c, bool cols) {
    const i64 E = cols ? c->nWidth : c->nHeight, g = c->uGrain;
    const i64 c0 = std::max<i64>(E - g, 0) / 2;
    Ticker t(c);
    int r = t.Start(static_cast<uint32_t>(Ceil(E - c0, g)));
    for (int phase = 0; phase < 2 && r == 1; ++phase) {
        i64 xl = phase ? c0 : std::min(c0 + g, E), xr = phase ? std::min(c0 + g, E) : c0;
        while ((xl > 0 || xr < E) && r == 1) {
            i64 a = std::min(g, xl);
            if (a > 0) xl -= a, Strip(c, cols, xl, a);
            a = std::min(E - xr, g);
            if (a > 0) {
                // In the first round of the first pass both sides stand on the centre strip; this
                // test keeps it from being painted twice.
                if (xl < xr) Strip(c, cols, xr, a);
                xr += a;
            }
            xr += std::min(E - xr, g);
            xl -= std::min(xl, g);
            r = t.Step();
        }
    }
    return r;
}

// 2026-2029: half-strips of the near half and their mirrors; even ones
// outwards (in increasing k), then odd ones back (decreasing k).
int MirroredHalves(EFXCONTEXT *c, bool cols, bool centreFirst) {
    // H2 rounds up so that a middle pixel belongs to the near half; c1 is the near half of the
    // centre strip. For E = 10 and g = 4, centre first, k = 0 covers 3-4 and its mirror 5-6, then
    // k = 1 covers 0-2 and 7-9.
    const i64 E = cols ? c->nWidth : c->nHeight, g = c->uGrain, H2 = (E + 1) / 2;
    const i64 c1 = std::min((g + 1) / 2, H2);
    const i64 K = centreFirst ? 1 + Ceil(H2 - c1, g) : Ceil(H2, g);
    auto half = [&](i64 k) -> std::pair<i64, i64> {
        if (!centreFirst) return {k * g, std::min((k + 1) * g, H2)};
        if (k == 0) return {H2 - c1, H2};
        return {std::max<i64>(H2 - c1 - k * g, 0), H2 - c1 - (k - 1) * g};
    };
    return Steps(c, K, [&](i64 i) {
        const i64 evens = (K + 1) / 2;
        // Maps the step to its strip: K = 5 runs 0, 2, 4, 3, 1 and K = 4 runs 0, 2, 3, 1.
        const i64 k = i < evens ? 2 * i : (K % 2 ? K - 2 : K - 1) - 2 * (i - evens);
        const auto [a, e] = half(k);
        Strip(c, cols, a, e - a);
        Strip(c, cols, E - e, e - a);
    });
}

} // namespace

// Paints one diagonal of grain cells in the region (rx, ry, wg, hg), from its upper right cell
// down to the left. pos is the diagonal's distance from the corner and a multiple of g in the
// calls here. The two flags choose the corner it starts from; a mirror adds the partner of each
// cell.
void Staircase(const EFXCONTEXT *c, int rx, int ry, int wg, int hg, int64_t pos, bool colsFromRight,
               bool rowsFromBottom, Mirror mirror) {
    const i64 g = c->uGrain, wr = g * Ceil(wg, g);
    i64 col, row;
    // Past the last column the diagonal starts further down the right side. For 10 x 8 with g = 4,
    // wr is 12: pos 8 starts at column 8, row 0, and pos 12 at column 8, row 4. pos 16 starts at
    // row 8, outside the region, and paints nothing.
    if (pos < wr) col = pos, row = 0;
    else col = wr - g, row = pos - wr + g;
    while (col > -g && row < hg) {
        const i64 x0 = std::max<i64>(col, 0), x1 = std::min<i64>(col + g, wg);
        const i64 h = std::min<i64>(hg - row, g);
        // Flipping after the cells are cut to the region puts partial cells on the side away from
        // the starting corner.
        const i64 x = colsFromRight ? wg - x1 : x0;
        const i64 y = rowsFromBottom ? hg - row - h : row;
        Mirrored(c, static_cast<int>(rx + x), static_cast<int>(ry + y), static_cast<int>(x1 - x0), static_cast<int>(h),
                 mirror);
        col -= g, row += h;
    }
}

int EfxWipe(EFXCONTEXT *c, bool *handled) {
    *handled = true;
    const int code = static_cast<int>(c->uEffect) - 2000;
    const i64 W = c->nWidth, H = c->nHeight, g = c->uGrain, C = Ceil(W, g), R = Ceil(H, g);
    switch (code) {
    case 0: case 1: case 2: case 3: return Straight(c, code);
    // The corner is top left for 4, bottom left for 5, top right for 6 and bottom right for 7.
    case 4: case 5: case 6: case 7:
        return Steps(c, Ceil(W + H, g), [&](i64 i) {
            Staircase(c, 0, 0, c->nWidth, c->nHeight, i * g, code >= 6, code & 1, Mirror::None);
        });
    // A checkerboard in two sweeps: even rows first, then odd rows, which code 10 sweeps back from
    // the right. Each row is swept on a single grid, so it is filled even where Near and Far cut W
    // differently.
    case 8: case 10:
        return Steps(c, 2 * C, [&](i64 i) {
            const bool odd = i >= C;
            const i64 k = odd ? i - C : i;
            const Span x = odd && code == 10 ? Far(k, g, W) : Near(k, g, W);
            for (i64 j = odd ? 1 : 0; j < R; j += 2) Cell(c, x, Near(j, g, H));
        });
    case 9: case 11:
        return Steps(c, 2 * R, [&](i64 i) {
            const bool odd = i >= R;
            const i64 k = odd ? i - R : i;
            const Span y = odd && code == 11 ? Far(k, g, H) : Near(k, g, H);
            for (i64 j = odd ? 1 : 0; j < C; j += 2) Cell(c, Near(j, g, W), y);
        });
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: {
        const bool cols = code == 12 || code == 13 || code == 16 || code == 17;
        const bool far = code == 13 || code == 15 || code == 17 || code == 19;
        const bool back = code >= 16;
        const i64 E = cols ? W : H, n = cols ? C : R, evens = (n + 1) / 2;
        return Steps(c, n, [&](i64 i) {
            // Even strips come first. For n = 5 the odd ones follow as 1, 3, or as 3, 1 when
            // running back.
            i64 k;
            if (i < evens) k = 2 * i;
            else if (!back) k = 2 * (i - evens) + 1;
            else k = (n % 2 ? n - 2 : n - 1) - 2 * (i - evens);
            const Span s = far ? Far(k, g, E) : Near(k, g, E);
            Strip(c, cols, s.at, s.len);
        });
    }
    case 20:
        return Steps(c, C, [&](i64 k) {
            for (i64 j = 0; j < R; ++j) Cell(c, j % 2 ? Far(k, g, W) : Near(k, g, W), Near(j, g, H));
        });
    case 21:
        return Steps(c, R, [&](i64 k) {
            for (i64 j = 0; j < C; ++j) Cell(c, Near(j, g, W), j % 2 ? Far(k, g, H) : Near(k, g, H));
        });
    case 22: case 24: return EdgesInwards(c, code == 22);
    case 23: case 25: return CentreOutwards(c, code == 23);
    case 26: case 28: return MirroredHalves(c, code == 26, false);
    case 27: case 29: return MirroredHalves(c, code == 27, true);
    // Half the diagonals are enough, because the point mirror paints the other half from the
    // opposite corner; the length is rounded up so that they meet.
    case 30: case 31:
        return Steps(c, Ceil((W + H + 1) / 2, g), [&](i64 i) {
            Staircase(c, 0, 0, c->nWidth, c->nHeight, i * g, false, code == 31, Mirror::Point);
        });
    case 32: case 33: {
        const i64 M = (W + H + 1) / 2;
        return Steps(c, Ceil(M, g), [&](i64 i) {
            // Starts at the middle diagonal and works out to the corner. For 10 x 8 with g = 4, M
            // is 9 and s runs 5, 1, -3, so cells can begin left of the area and are cut at 0.
            // Cells wholly beyond the right edge get a width of 0 or less, which Mirrored skips.
            const i64 s = M - (i + 1) * g;
            for (i64 j = 0; s - j * g > -g && j < R; ++j) {
                const i64 col = s - j * g;
                const i64 x0 = std::max<i64>(col, 0), x1 = std::min<i64>(col + g, W);
                const Span y = code == 32 ? Near(j, g, H) : Far(j, g, H);
                Mirrored(c, static_cast<int>(x0), y.at, static_cast<int>(x1 - x0), y.len, Mirror::Point);
            }
        });
    }
    // Only the left half is walked and its mirror paints the right one, so the wipe starts at two
    // corners: the bottom ones for 34, the top ones for 35.
    case 34: case 35: {
        const i64 HW = (W + 1) / 2;
        return Steps(c, Ceil(H + HW, g), [&](i64 i) {
            Staircase(c, 0, 0, static_cast<int>(HW), c->nHeight, i * g, false, code == 34, Mirror::Horizontal);
        });
    }
    // The same over the top half, from the two right corners for 36 and the two left ones for 37.
    case 36: case 37: {
        const i64 HH = (H + 1) / 2;
        return Steps(c, Ceil(W + HH, g), [&](i64 i) {
            Staircase(c, 0, 0, c->nWidth, static_cast<int>(HH), i * g, code == 36, false, Mirror::Vertical);
        });
    }
    case 38:
        // The left half fills downwards while the right half fills upwards; the right one takes
        // the odd column.
        return Steps(c, R, [&](i64 k) {
            const Span y = Near(k, g, H);
            const int w2 = static_cast<int>(W / 2);
            Copy(c, 0, y.at, w2, y.len);
            Copy(c, w2, static_cast<int>(H) - y.at - y.len, static_cast<int>(W) - w2, y.len);
        });
    case 39:
        return Steps(c, C, [&](i64 k) {
            const Span x = Near(k, g, W);
            const int h2 = static_cast<int>(H / 2);
            Copy(c, x.at, 0, x.len, h2);
            Copy(c, static_cast<int>(W) - x.at - x.len, h2, x.len, static_cast<int>(H) - h2);
        });
    // A cross that widens from the centre. The first step paints a full-height column and a
    // full-width row one grain thick; later steps eat into the four corner rectangles left over,
    // [0, xl) x [0, yt) and its three counterparts.
    case 40: {
        const i64 c0 = std::max<i64>(W - g, 0) / 2, e0 = std::max<i64>(H - g, 0) / 2;
        i64 xl = std::min(c0 + g, W), xr = c0, yt = std::min(e0 + g, H), yb = e0;
        Ticker t(c);
        int r = t.Start(static_cast<uint32_t>(std::max(Ceil(W - c0, g), Ceil(H - e0, g))));
        auto cp = [&](i64 x, i64 y, i64 w, i64 h) {
            if (w > 0 && h > 0) Copy(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
        };
        while ((xl > 0 || xr < W || yt > 0 || yb < H) && r == 1) {
            i64 a = std::min(g, xl);
            xl -= a;
            // The columns use yt and yb from before this step, the rows below use the new xl and
            // xr. That order fills the corner where the widened arms meet without painting it
            // again.
            cp(xl, 0, a, yt), cp(xl, yb, a, H - yb);
            a = std::min(W - xr, g);
            cp(xr, 0, a, yt), cp(xr, yb, a, H - yb);
            xr += a;
            a = std::min(g, yt);
            yt -= a;
            cp(0, yt, xl, a), cp(xr, yt, W - xr, a);
            a = std::min(H - yb, g);
            cp(0, yb, xl, a), cp(xr, yb, W - xr, a);
            yb += a;
            r = t.Step();
        }
        return r;
    }
    case 41: case 42: {
        // The middle band is rows q1 to q3 - 1; H = 10 gives 2 and 7. Code 41 opens it from the
        // centre and then spreads to the top and bottom edges; 42 closes in from those edges first
        // and then fills the band from its sides.
        const i64 q1 = H / 4, q3 = 3 * H / 4, c0 = std::max<i64>(W - g, 0) / 2;
        auto cp = [&](i64 x, i64 y, i64 w, i64 h) {
            if (w > 0 && h > 0) Copy(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
        };
        Ticker t(c);
        int r;
        if (code == 41) {
            r = t.Start(static_cast<uint32_t>(Ceil(std::max(q1, H - q3), g) +
                                              Ceil(std::max(std::min(c0 + g, W), W - c0), g)));
            for (i64 xl = std::min(c0 + g, W), xr = c0; (xl > 0 || xr < W) && r == 1;) {
                i64 a = std::min(g, xl);
                xl -= a;
                cp(xl, q1, a, q3 - q1);
                a = std::min(W - xr, g);
                cp(xr, q1, a, q3 - q1);
                xr += a;
                r = t.Step();
            }
            for (i64 yt = q1, yb = q3; (yt > 0 || yb < H) && r == 1;) {
                i64 a = std::min(g, yt);
                yt -= a;
                cp(0, yt, W, a);
                a = std::min(H - yb, g);
                cp(0, yb, W, a);
                yb += a;
                r = t.Step();
            }
            return r;
        }
        // The second part is counted only when the band has rows. q1 equals q3 for a height of 1,
        // and the return after the first loop matches that.
        r = t.Start(static_cast<uint32_t>(Ceil(std::max(q1, H - q3), g) + (q3 != q1 ? (C + 1) / 2 : 0)));
        for (i64 yt = 0, yb = H; (yt < q1 || yb > q3) && r == 1;) {
            i64 a = std::min(q1 - yt, g);
            if (a > 0) cp(0, yt, W, a), yt += a;
            a = std::min(yb - q3, g);
            if (a > 0) yb -= a, cp(0, yb, W, a);
            r = t.Step();
        }
        if (q3 == q1) return r;
        for (i64 xl = 0, xr = W; xl < xr && r == 1;) {
            const i64 a = std::min(xr - xl, g);
            cp(xl, q1, a, q3 - q1);
            // Measured after the left strip is taken, so the two strips of a step never overlap
            // and the last step may have just one.
            const i64 a2 = std::min(xr - a - xl, g);
            if (a2 > 0) xr -= a2, cp(xr, q1, a2, q3 - q1);
            xl += a;
            r = t.Step();
        }
        return r;
    }
    // An unknown code draws nothing and still answers 1; handled is what tells the caller.
    default: *handled = false; return 1;
    }
}

} // namespace yx::efx
