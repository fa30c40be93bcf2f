// Random bars, lines and blocks: grain-sized pieces in the scrambled order
// of the digital-dissolve shift register, cell 0 last.
#include "transitions.h"

#include <cstdlib>

namespace yx::efx {

void *(*g_efxBarAlloc)(size_t, size_t) = std::calloc;

namespace {

// Published maximal-length tap masks, by the bit length of N - 1.
const uint32_t kMasks[33] = {
    0x1,      0x1,       0x3,       0x6,       0xC,        0x14,       0x30,       0x60,       0xB8,
    0x110,    0x240,     0x500,     0xCA0,     0x1B00,     0x3500,     0x6000,     0xB400,     0x12000,
    0x20400,  0x72000,   0x90000,   0x140000,  0x300000,   0x400000,   0xD80000,   0x1200000,  0x3880000,
    0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000,
};

// Visits every index 1 .. N - 1 once; `visit` answers other than 1 stop it.
template <class F> int Dissolve(uint64_t N, F visit) {
    if (N <= 1) return 1;
    int b = 0;
    for (uint64_t v = N - 1; v; v >>= 1) ++b;
    if (b > 32) b = 32; // areas beyond 2^32 cells are not drawn cell by cell
    const uint64_t m = kMasks[b];
    uint64_t v = 1;
    do {
        if (v < N) {
            const int r = visit(v);
            if (r != 1) return r;
        }
        v = (v & 1) ? (v >> 1) ^ m : v >> 1;
    } while (v != 1);
    return 1;
}

} // namespace

int EfxRandom(EFXCONTEXT *c) {
    const i64 w = c->nWidth, h = c->nHeight, g = Grain(c);
    const i64 cols = CeilDiv(w, g), rows = CeilDiv(h, g);
    const int code = static_cast<int>(c->uEffect) - 12000;
    auto cell = [&](i64 X, i64 Y) { CopyFrom(c, X, Y, std::min(g, w - X), std::min(g, h - Y), X, Y); };
    Ticker t(c);
    int r;
    if (code < 4) {
        const bool rowBars = code < 2;
        const uint64_t N = static_cast<uint64_t>(rows * cols);
        const i64 bars = rowBars ? rows : cols;
        auto *count = static_cast<int32_t *>(g_efxBarAlloc(static_cast<size_t>(bars), sizeof(int32_t)));
        if (!count) return -1;
        auto block = [&](i64 bar) {
            const i64 k = count[bar];
            switch (code) {
            case 0: {
                const i64 E = w - k * g, bw = std::min(E, g);
                CopyFrom(c, E - bw, bar * g, bw, std::min(g, h - bar * g), E - bw, bar * g);
                break;
            }
            case 1: cell(k * g, bar * g); break;
            case 2: {
                const i64 E = h - k * g, bh = std::min(E, g);
                CopyFrom(c, bar * g, E - bh, std::min(g, w - bar * g), bh, bar * g, E - bh);
                break;
            }
            default: cell(bar * g, k * g); break;
            }
            ++count[bar];
        };
        r = t.Start(static_cast<uint32_t>(N));
        if (r == 1)
            r = Dissolve(N, [&](uint64_t v) {
                block(static_cast<i64>(v) / (rowBars ? cols : rows));
                return t.Step();
            });
        if (r == 1) {
            block(0);
            r = t.Report();
        }
        std::free(count);
        return r;
    }
    if (code == 4 || code == 5) {
        const uint64_t N = static_cast<uint64_t>(code == 4 ? cols + rows : rows * cols);
        if ((r = t.Start(static_cast<uint32_t>(N))) != 1) return r;
        r = Dissolve(N, [&](uint64_t uv) {
            const i64 v = static_cast<i64>(uv);
            if (code == 5) cell(v % cols * g, v / cols * g);
            else if (v < cols) CopyFrom(c, v * g, 0, std::min(g, w - v * g), h, v * g, 0);
            else CopyFrom(c, 0, (v - cols) * g, w, std::min(g, h - (v - cols) * g), 0, (v - cols) * g);
            return t.Step();
        });
        if (r != 1) return r;
        if (code == 5) cell(0, 0);
        else CopyFrom(c, 0, 0, std::min(g, w), h, 0, 0);
        return t.Report();
    }
    // bands of 4 grains, each dissolving on its own
    const bool vertical = code == 6 || code == 7, fromFar = code == 6 || code == 8;
    const i64 extent = vertical ? w : h, band = 4 * g;
    if ((r = t.Start(static_cast<uint32_t>(CeilDiv(extent, band)))) != 1) return r;
    for (i64 done = 0; done < extent;) {
        const i64 bl = std::min(band, extent - done);
        const i64 a = fromFar ? extent - done - bl : done;
        const i64 f = CeilDiv(bl, g);
        const uint64_t M = static_cast<uint64_t>(vertical ? f * rows : f * cols);
        Dissolve(M, [&](uint64_t uv) {
            const i64 v = static_cast<i64>(uv);
            if (vertical) cell(a + v % f * g, v / f * g);
            else cell(v % cols * g, a + v / cols * g);
            EfxDelay(c->uDelay);
            return 1;
        });
        if (vertical) cell(a, 0);
        else cell(0, a);
        if ((r = t.Step()) != 1) return r;
        done += bl;
    }
    return 1;
}

} // namespace yx::efx
