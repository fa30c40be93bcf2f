// FlashPix saves: a 4096 x 4096 24-bit picture as JPEG tiles of quality
// factor 50 through the engine, next to vips writing the same pixels as a
// tiled JPEG TIFF pyramid of 64 x 64 tiles (the closest peer: every
// resolution, every tile coded); and reading every comment group of a file.
#include "bench_files.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string &Dir() {
    static const std::string d = BenchDir("fpxsave");
    return d;
}

// The picture, in memory and as the PPM vips reads.
struct_YORL_Bitmap *Picture() {
    static struct_YORL_Bitmap *bmp = []() -> struct_YORL_Bitmap * {
        auto *b = new struct_YORL_Bitmap;
        Y_InitBitmap(b, 0, 0, 0);
        if (Y_CreateBitmap(b, ALLOC_MAPPED, 4096, 4096, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0) != YX_OK)
            return nullptr;
        std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
        Y_AccessBitmap(b);
        for (int y = 0; y < 4096; ++y) {
            for (int x = 0; x < 4096; ++x)
                for (int c = 0; c < 3; ++c)
                    row[static_cast<size_t>(3 * x + c)] =
                        static_cast<uint8_t>(128 + 100 * std::sin(x / 53.0 + c) * std::cos(y / 71.0 - c));
            Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(b);
        if (Y_SaveBitmap((Dir() + "/in.ppm").c_str(), b, FILE_PPM_BINARY, 24, 0, nullptr) != YX_OK) return nullptr;
        return b;
    }();
    return bmp;
}

void BM_Engine_Fpx83_Q50(benchmark::State &state) {
    struct_YORL_Bitmap *bmp = Picture();
    if (!bmp) return state.SkipWithError("prepare");
    const std::string out = Dir() + "/out.fpx";
    for (auto _ : state) {
        if (Y_SaveBitmap(out.c_str(), bmp, FILE_FPX_JPEG_QFACTOR, 24, 50, nullptr) != YX_OK) {
            state.SkipWithError("save");
            break;
        }
    }
}

void BM_Vips_TiledJpegPyramid_Q75(benchmark::State &state) {
    if (!Picture()) return state.SkipWithError("prepare");
    const std::string cmd = "vips tiffsave '" + Dir() + "/in.ppm' '" + Dir() +
                            "/out.tif' --tile --tile-width 64 --tile-height 64 --pyramid --compression jpeg --Q 75";
    for (auto _ : state)
        if (!BenchRun(cmd)) {
            state.SkipWithError("vips");
            break;
        }
}

// Every comment group of a file that holds some of each.
void BM_Engine_ReadAllCommentGroups(benchmark::State &state) {
    struct_YORL_Bitmap *bmp = Picture();
    if (!bmp) return state.SkipWithError("prepare");
    const std::string f = Dir() + "/props.fpx";
    static bool made = false;
    if (!made) {
        struct_YORL_Bitmap small;
        Y_InitBitmap(&small, 0, 0, 0);
        Y_CreateBitmap(&small, ALLOC_MAPPED, 256, 256, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0);
        // a title, a list of names and a capture date staged for the save
        const uint8_t title[] = {16, 0, 0, 0, 7, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0};
        const uint8_t people[] = {24, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 12 + 4, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 'x', 0, 0, 0};
        Y_SetComment(68, title, sizeof title);
        Y_SetComment(100, people, sizeof people);
        made = Y_SaveBitmap(f.c_str(), &small, FILE_FPX, 24, 0, nullptr) == YX_OK;
        Y_SetComment(68, nullptr, 0);
        Y_SetComment(100, nullptr, 0);
        Y_FreeBitmap(&small);
        if (!made) return state.SkipWithError("prepare");
    }
    std::vector<uint8_t> buf(1 << 16);
    for (auto _ : state) {
        uint32_t used = static_cast<uint32_t>(buf.size());
        if (Y_ReadFileCommentExt(f.c_str(), 0xFFFF, nullptr, buf.data(), &used, nullptr) != YX_OK) {
            state.SkipWithError("read");
            break;
        }
        benchmark::DoNotOptimize(used);
    }
}

BENCHMARK(BM_Engine_Fpx83_Q50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips_TiledJpegPyramid_Q75)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Engine_ReadAllCommentGroups)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
