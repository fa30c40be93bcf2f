// The 1920 x 1080 32-bit DIB sections the effects benchmarks draw on, and
// the copies a transition makes as the GDI log records them.
#pragma once

#include "bench_dib.h"

#include <yx/yxeffects.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// A 32-bit top-down DIB section in a memory DC.
struct Dib : bench_dib::Dib32 {
    explicit Dib(uint32_t seed) : Dib32(kW, kH, seed) {}
    pixman_image_t *Pixman() const {
        return pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bits, kW * 4);
    }
};

struct Copy {
    int x, y, w, h, sx, sy;
};

// The copies from src into dst that one transition makes.
std::vector<Copy> CopyList(const Dib &dst, const Dib &src, uint32_t code, uint32_t grain) {
    YxTestGdiLogStart();
    Y_EfxEffectBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, code, grain, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY);
    YxTestGdiLogStop();
    std::vector<Copy> v;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        if (!YxTestGdiLogGet(i, &e) || e.nKind != YX_GDILOG_BITBLT || e.hDC != dst.dc || e.hSrcDC != src.dc) continue;
        v.push_back({e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc});
    }
    return v;
}

// The copies of `list` made with pixman, each a PIXMAN_OP_SRC composite.
void PixmanCopies(benchmark::State &state, const Dib &dst, const Dib &src, const std::vector<Copy> &list) {
    pixman_image_t *s = src.Pixman(), *d = dst.Pixman();
    for (auto _ : state)
        for (const Copy &c : list) pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, c.sx, c.sy, 0, 0, c.x, c.y, c.w, c.h);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.counters["copies"] = static_cast<double>(list.size());
}

} // namespace
