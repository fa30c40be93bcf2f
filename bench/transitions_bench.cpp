// The transition families on 1920 x 1080 32-bit memory DCs with no delay,
// each beside pixman doing the same copies (as the GDI log records them)
// with pixman_image_composite32 and PIXMAN_OP_SRC:
// Every family (its first code, grain 8; and 8002, 9001) also runs beside as
// many full-frame BitBlt calls as it has steps (its progress reports), the
// plain copies a transition's per-step work is measured against.
// - circle 15001 (grain 4): each step a pixman_region32 of the platform's
//   elliptic spans, less the previous one, as the clip of a whole-area copy;
// - circular wipe 4000 (grain 8), roll 7000 (grain 8, curls of one-pixel
//   columns), random blocks 12005 (grain 4) and blinds 11000 (grain 16):
//   their lists of copies.
#include "effects.h"
#include "effects_dib.h"

#include <yxplat_testing.h>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <vector>

namespace {

int Run(const Dib &dst, const Dib &src, uint32_t code, uint32_t grain) {
    return Y_EfxEffectBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, code, grain, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY);
}

void BM_Transition(benchmark::State &state) {
    Dib src(1), dst(2);
    const auto code = static_cast<uint32_t>(state.range(0)), grain = static_cast<uint32_t>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(Run(dst, src, code, grain));
    state.counters["copies"] = static_cast<double>(CopyList(dst, src, code, grain).size());
}
BENCHMARK(BM_Transition)
    ->Args({15001, 4})
    ->Args({4000, 8})
    ->Args({7000, 8})
    ->Args({12005, 4})
    ->Args({11000, 16})
    ->Unit(benchmark::kMillisecond);

// The steps of one transition: the reports of the thread's status callback.
int Steps(const Dib &dst, const Dib &src, uint32_t code, uint32_t grain) {
    int n = 0;
    void *oldUser = nullptr;
    STATUSCALLBACK old = Y_GetStatusCallBack(&oldUser);
    Y_SetStatusCallBack([](int, void *u) { return ++*static_cast<int *>(u), 1; }, &n);
    Run(dst, src, code, grain);
    Y_SetStatusCallBack(old, oldUser);
    return n;
}

void BM_Family(benchmark::State &state) {
    Dib src(1), dst(2);
    const auto code = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Run(dst, src, code, 8));
    state.counters["steps"] = Steps(dst, src, code, 8);
}

void BM_Family_PlainCopies(benchmark::State &state) {
    Dib src(1), dst(2);
    const int n = Steps(dst, src, static_cast<uint32_t>(state.range(0)), 8);
    for (auto _ : state)
        for (int i = 0; i < n; ++i) BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
    state.counters["steps"] = n;
}

void Families(benchmark::internal::Benchmark *b) {
    for (int64_t code = 1000; code <= 16000; code += 1000) b->Arg(code);
    // rotate down (rows merged), zoom out (a stretch of the whole source)
    b->Arg(8002)->Arg(9001);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Family)->Apply(Families);
BENCHMARK(BM_Family_PlainCopies)->Apply(Families);

// One step of rotate 8000: the whole area squeezed into a strip `w`
// columns wide (the destination's default black-on-white merge: each
// destination pixel the AND of 1920 / w source pixels).
void BM_RotateStep(benchmark::State &state) {
    Dib src(1), dst(2);
    const int w = static_cast<int>(state.range(0));
    for (auto _ : state) StretchBlt(dst.dc, 0, 0, w, kH, src.dc, 0, 0, kW, kH, SRCCOPY);
}
BENCHMARK(BM_RotateStep)->Arg(8)->Arg(64)->Arg(240)->Arg(480)->Arg(700)->Arg(960)->Arg(1440)->Arg(1912)->Unit(benchmark::kMillisecond);

// One full-frame copy: the unit of the families' plain copies.
void BM_PlainCopy(benchmark::State &state) {
    Dib src(1), dst(2);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_Transition_PixmanPeer(benchmark::State &state) {
    Dib src(1), dst(2);
    PixmanCopies(state, dst, src,
                 CopyList(dst, src, static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))));
}
BENCHMARK(BM_Transition_PixmanPeer)
    ->Args({4000, 8})
    ->Args({7000, 8})
    ->Args({12005, 4})
    ->Args({11000, 16})
    ->Unit(benchmark::kMillisecond);

// 15001's discs: radius 0, g, 2g ... up to half the diagonal, about the
// centre; each step's clip is the disc less the one before.
void BM_Circle_PixmanPeer(benchmark::State &state) {
    Dib src(1), dst(2);
    const int g = 4;
    const int D = static_cast<int>(std::sqrt(static_cast<double>(kW) * kW + static_cast<double>(kH) * kH + 1));
    const int s = D - D / 2;
    // the platform's spans of each disc, as the rectangles pixman takes
    std::vector<std::vector<pixman_box32_t>> discs;
    for (int r = 0;; r = std::min(r + g, s)) {
        HRGN rgn = CreateEllipticRgn(kW / 2 - r, kH / 2 - r, kW - kW / 2 + r, kH - kH / 2 + r);
        const DWORD size = GetRegionData(rgn, 0, nullptr);
        std::vector<char> buf(size);
        auto *data = reinterpret_cast<RGNDATA *>(buf.data());
        GetRegionData(rgn, size, data);
        const RECT *rc = reinterpret_cast<const RECT *>(data->Buffer);
        std::vector<pixman_box32_t> boxes;
        for (DWORD i = 0; i < data->rdh.nCount; ++i) boxes.push_back({rc[i].left, rc[i].top, rc[i].right, rc[i].bottom});
        discs.push_back(boxes);
        DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
        if (r == s) break;
    }
    pixman_image_t *si = src.Pixman(), *di = dst.Pixman();
    for (auto _ : state) {
        pixman_region32_t prev, cur, ring;
        pixman_region32_init(&prev);
        for (const auto &b : discs) {
            pixman_region32_init_rects(&cur, b.data(), static_cast<int>(b.size()));
            pixman_region32_init(&ring);
            pixman_region32_subtract(&ring, &cur, &prev);
            pixman_image_set_clip_region32(di, &ring);
            pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_region32_fini(&ring);
            pixman_region32_fini(&prev);
            prev = cur;
        }
        pixman_region32_fini(&prev);
        pixman_image_set_clip_region32(di, nullptr);
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, kW, kH);
    }
    pixman_image_unref(si);
    pixman_image_unref(di);
    state.counters["steps"] = static_cast<double>(discs.size());
}
BENCHMARK(BM_Circle_PixmanPeer)->Unit(benchmark::kMillisecond);

} // namespace
