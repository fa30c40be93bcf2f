// GIF through the engine: load and save of a 1600 x 1200 8-bit image and of
// a 100-frame 320 x 240 animation (every page loaded through one page
// context; saved page by page). The files to load are made by netpbm's
// pamtogif and ImageMagick; bench/gif_peers.sh times giflib, netpbm and
// ImageMagick on the same files.
#include <yx/yxfile.h>

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string &Dir() {
    static const std::string d = BenchDir("gif");
    return d;
}

std::string P(const char *n) { return Dir() + "/" + n; }

// A photo-like 256-colour picture and an animation of 100 frames, made once.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string d = Dir();
    std::system(("test -f " + d + "/big.gif || (convert -seed 7 -size 1600x1200 plasma:fractal -blur 0x2 "
                 "-depth 8 ppm:- | pnmquant 256 > " + d + "/big.ppm 2>/dev/null && pamtogif " + d +
                 "/big.ppm > " + d + "/big.gif 2>/dev/null && giftopnm " + d + "/big.gif | pamtopnm > " + d +
                 "/big.ref.ppm && convert " + d + "/big.ppm -depth 8 rgb:" + d + "/big.rgb)")
                    .c_str());
    std::system(("test -f " + d + "/anim.gif || convert -seed 3 -size 320x240 plasma:fractal -depth 8 "
                 "-duplicate 99 -distort SRT '%[fx:t*3.6]' -colors 256 -delay 4 -loop 0 " + d + "/anim.gif")
                    .c_str());
}

void LoadBig(benchmark::State &state) {
    Prepare();
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(P("big.gif").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr) != YX_OK)
            state.SkipWithError("load");
        Y_FreeBitmap(&bmp);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{1600} * 1200);
}
BENCHMARK(LoadBig)->Unit(benchmark::kMillisecond);

void SaveBig(benchmark::State &state) {
    Prepare();
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    Y_LoadBitmap(P("big.gif").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr);
    for (auto _ : state)
        if (Y_SaveBitmap(P("ours_big.gif").c_str(), &bmp, FILE_GIF, 8, 0, nullptr) != YX_OK)
            state.SkipWithError("save");
    Y_FreeBitmap(&bmp);
    state.SetItemsProcessed(state.iterations() * int64_t{1600} * 1200);
}
BENCHMARK(SaveBig)->Unit(benchmark::kMillisecond);

void LoadAnimation(benchmark::State &state) {
    Prepare();
    for (auto _ : state) {
        HBITMAPLIST list = nullptr;
        if (Y_LoadBitmapList(P("anim.gif").c_str(), &list, 8, ORDER_RGB, nullptr, nullptr) != YX_OK)
            state.SkipWithError("load");
        else
            Y_DestroyBitmapList(list);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(LoadAnimation)->Unit(benchmark::kMillisecond);

void SaveAnimation(benchmark::State &state) {
    Prepare();
    HBITMAPLIST list = nullptr;
    Y_LoadBitmapList(P("anim.gif").c_str(), &list, 8, ORDER_RGB, nullptr, nullptr);
    for (auto _ : state)
        if (Y_SaveBitmapList(P("ours_anim.gif").c_str(), list, FILE_GIF, 8, 0, nullptr) != YX_OK)
            state.SkipWithError("save");
    Y_DestroyBitmapList(list);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(SaveAnimation)->Unit(benchmark::kMillisecond);

} // namespace
