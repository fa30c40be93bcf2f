// YMB through the engine: save and load of a 2480 x 3508 text page (netpbm's
// pbmtext, padded to A4 at 300 dpi), the coded size reported beside the
// times; bench/ymb_peers.sh times JBIG (jbigkit) and Group 4 (libtiff) on
// the same page.
#include <yx/yxfile.h>

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

const std::string &Dir() {
    static const std::string d = BenchDir("ymb");
    return d;
}

std::string P(const char *n) { return Dir() + "/" + n; }

// About sixty lines of running text, enlarged to a printed page's size.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    BenchTextPage(P("page.pbm"));
}

long FileSize(const std::string &f) {
    struct stat st;
    return stat(f.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void SaveYmb(benchmark::State &state) {
    Prepare();
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    if (Y_LoadBitmap(P("page.pbm").c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr) != YX_OK) {
        state.SkipWithError("page");
        return;
    }
    for (auto _ : state)
        if (Y_SaveBitmap(P("page.ymb").c_str(), &bmp, FILE_YORL1BIT, 1, 0, nullptr) != YX_OK) state.SkipWithError("save");
    Y_FreeBitmap(&bmp);
    state.counters["bytes"] = static_cast<double>(FileSize(P("page.ymb")));
}
BENCHMARK(SaveYmb)->Unit(benchmark::kMillisecond);

void LoadYmb(benchmark::State &state) {
    Prepare();
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(P("page.ymb").c_str(), &bmp, 1, ORDER_BGR, nullptr, nullptr) != YX_OK) state.SkipWithError("load");
        Y_FreeBitmap(&bmp);
    }
}
BENCHMARK(LoadYmb)->Unit(benchmark::kMillisecond);

} // namespace
