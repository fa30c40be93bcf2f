// TIFF page loads through the engine next to libtiff in the same run: an LZW
// 24-bit 4000 x 3000 page and a Group 4 2480 x 3508 text page (pbmtext,
// netpbm, tiffcp -c g4). libtiff's figure is `tiffcp -c none` decoding the
// same file into an uncompressed copy on tmpfs (one process each time).
// Besides wall time each row reports cpu_ms, the processor time per load
// (user + system: our process for the engine, the tiffcp children for
// libtiff), which stays comparable on a loaded machine.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string &Dir() {
    static const std::string d = BenchTmpfsDir("tiff_read");
    return d;
}

bool Run(const std::string &cmd) { return BenchRun(cmd); }
double CpuMs(int who) { return BenchCpuMs(who); }

// The two files, made once per folder.
bool Prepare() {
    static const bool ok = [] {
        const std::string d = Dir();
        bool good = true;
        if (!Run("test -s '" + d + "/lzw24.tif'"))
            good &= Run("convert -size 4000x3000 gradient:'#2040c0-#f0d020' -swirl 400 -depth 8 -attenuate 0.2 "
                        "+noise Uniform ppm:'" + d + "/src.ppm' && pnmtotiff -lzw '" + d + "/src.ppm' > '" + d +
                        "/lzw24.tif' 2>/dev/null && rm -f '" + d + "/src.ppm'");
        if (!Run("test -s '" + d + "/g4.tif'")) {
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
                        "-height 3508 | pamcut -width 2480 -height 3508 | pnmtotiff > '" + d +
                        "/page.tif' 2>/dev/null && tiffcp -c g4 -r 3508 '" + d + "/page.tif' '" + d + "/g4.tif'");
        }
        return good;
    }();
    return ok;
}

// bStore: the rows go into an allocated bitmap (Y_LoadBitmap); otherwise the
// engine decodes and hands the rows on without keeping them.
void Engine(benchmark::State &state, const char *name, int bits, int64_t pixels, bool bStore = true) {
    if (!Prepare()) {
        state.SkipWithError("prepare");
        return;
    }
    const std::string f = Dir() + "/" + name;
    const double cpu0 = CpuMs(RUSAGE_SELF);
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int st = bStore ? Y_LoadBitmap(f.c_str(), &bmp, bits, ORDER_RGB, nullptr, nullptr)
                              : Y_LoadFile(f.c_str(), &bmp, bits, ORDER_RGB, 0, nullptr, nullptr, nullptr, nullptr);
        if (st != YX_OK) state.SkipWithError("load");
        Y_FreeBitmap(&bmp);
    }
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pixels);
}

void Libtiff(benchmark::State &state, const char *name, int64_t pixels) {
    if (!Prepare()) {
        state.SkipWithError("prepare");
        return;
    }
    const std::string cmd = "tiffcp -c none '" + Dir() + "/" + name + "' '" + Dir() + "/out.tif'";
    const double cpu0 = CpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!Run(cmd)) state.SkipWithError("tiffcp");
    state.counters["cpu_ms"] = (CpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_EngineLzw24_4000x3000(benchmark::State &s) { Engine(s, "lzw24.tif", 24, 4000 * 3000); }
void BM_EngineLzw24NoStore_4000x3000(benchmark::State &s) { Engine(s, "lzw24.tif", 24, 4000 * 3000, false); }
void BM_LibtiffLzw24_4000x3000(benchmark::State &s) { Libtiff(s, "lzw24.tif", 4000 * 3000); }
void BM_EngineG4_2480x3508(benchmark::State &s) { Engine(s, "g4.tif", 1, 2480 * 3508); }
void BM_LibtiffG4_2480x3508(benchmark::State &s) { Libtiff(s, "g4.tif", 2480 * 3508); }

BENCHMARK(BM_EngineLzw24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLzw24NoStore_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffLzw24_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineG4_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibtiffG4_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
