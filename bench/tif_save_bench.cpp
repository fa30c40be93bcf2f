// TIFF page saves through the engine next to libtiff in the same run: a
// 2480 x 3508 1-bit text page as group 4 and a 4000 x 3000 24-bit picture as
// LZW and as PackBits. libtiff's figure is `tiffcp -c g4/lzw/packbits` of an
// uncompressed copy of the same page into a file on tmpfs (one process each
// time, so it also pays reading the uncompressed strips). Besides wall time
// each row reports cpu_ms, the processor time per save (our process for the
// engine, the tiffcp children for libtiff). bench/tif_save_peers.sh times the
// same tiffcp runs from the shell.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string &Dir() {
    static const std::string d = BenchTmpfsDir("tif_save");
    return d;
}

bool Run(const std::string &cmd) { return BenchRun(cmd); }
double CpuMs(int who) { return BenchCpuMs(who); }

// The two uncompressed pages, made once per folder.
bool Prepare() {
    static const bool ok = [] {
        const std::string d = Dir();
        bool good = true;
        if (!Run("test -s '" + d + "/rgb.tif'"))
            good &= Run("convert -size 4000x3000 gradient:'#2040c0-#f0d020' -swirl 400 -depth 8 -attenuate 0.2 "
                        "+noise Uniform ppm:'" + d + "/rgb.ppm' && pnmtotiff -none '" + d + "/rgb.ppm' > '" + d +
                        "/rgb.tif' 2>/dev/null");
        if (!Run("test -s '" + d + "/page.tif'")) {
            std::string text;
            for (int i = 0; i < 60; ++i)
                text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor " +
                        std::to_string(i) + "\n";
            FILE *f = std::fopen((d + "/page.txt").c_str(), "w");
            if (f) {
                std::fputs(text.c_str(), f);
                std::fclose(f);
            }
            good &= Run("pbmtext -builtin fixed < '" + d + "/page.txt' | pnmenlarge 3 | pnmpad -white -width 2480 "
                        "-height 3508 | pamcut -width 2480 -height 3508 > '" + d + "/page.pbm' && pnmtotiff -none '" +
                        d + "/page.pbm' > '" + d + "/page.tif' 2>/dev/null");
        }
        return good;
    }();
    return ok;
}

void Engine(benchmark::State &state, const char *src, int format, int bits, int64_t pixels) {
    if (!Prepare()) {
        state.SkipWithError("prepare");
        return;
    }
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmap((Dir() + "/" + src).c_str(), &bmp, bits, ORDER_BGR, nullptr, nullptr) != YX_OK) {
        state.SkipWithError("load");
        return;
    }
    const std::string out = Dir() + "/engine.tif";
    const double cpu0 = CpuMs(RUSAGE_SELF);
    for (auto _ : state)
        if (Y_SaveFile(out.c_str(), &bmp, format, bits, 0, SAVE_OPTIMIZED_PALETTE, nullptr, nullptr, nullptr) != YX_OK)
            state.SkipWithError("save");
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pixels);
    Y_FreeBitmap(&bmp);
}

void Libtiff(benchmark::State &state, const char *src, const char *codec, int64_t pixels) {
    if (!Prepare()) {
        state.SkipWithError("prepare");
        return;
    }
    const std::string cmd =
        std::string("tiffcp -c ") + codec + " '" + Dir() + "/" + src + "' '" + Dir() + "/libtiff.tif'";
    const double cpu0 = CpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!Run(cmd)) state.SkipWithError("tiffcp");
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pixels);
}

constexpr int64_t kPage = 2480 * 3508, kPicture = 4000 * 3000;
void BM_EngineG4_2480x3508(benchmark::State &s) { Engine(s, "page.tif", FILE_CCITT_GROUP4, 1, kPage); }
void BM_LibtiffG4_2480x3508(benchmark::State &s) { Libtiff(s, "page.tif", "g4", kPage); }
void BM_EngineLzw24_4000x3000(benchmark::State &s) { Engine(s, "rgb.tif", FILE_TIFLZW, 24, kPicture); }
void BM_LibtiffLzw24_4000x3000(benchmark::State &s) { Libtiff(s, "rgb.tif", "lzw", kPicture); }
void BM_EnginePackBits24_4000x3000(benchmark::State &s) { Engine(s, "rgb.tif", FILE_TIF_PACKBITS, 24, kPicture); }
void BM_LibtiffPackBits24_4000x3000(benchmark::State &s) { Libtiff(s, "rgb.tif", "packbits", kPicture); }

BENCHMARK(BM_EngineG4_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffG4_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLzw24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffLzw24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnginePackBits24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffPackBits24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
