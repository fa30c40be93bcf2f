// FlashPix loads: a 4096 x 4096 24-bit page of JPEG tiles through the engine,
// whole and at a wanted width of 1024 (read from the stored 1024 x 1024
// resolution), next to Pillow's Image.open(F).load() (timed inside Python,
// without the interpreter's start).
#include "bench_files.h"
#include "fpx_image.h"

#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// (made once: BenchDir runs mkdir)
const std::string &File() {
    // BenchDir's result is kept with the file name appended, so later calls return the same string
    // and the reference stays valid for the whole run.
    static const std::string f = BenchDir("fpx") + "/big.fpx";
    return f;
}

// The lambda runs on the first call only and its result is kept, failure included, so later
// benchmarks neither rebuild the picture nor try again.
bool Prepare() {
    static const bool ok = [] {
        const std::string f = File();
        // A non-empty file left by an earlier run is used as it is; test -s is false for a missing
        // or empty one.
        if (BenchRun("test -s '" + f + "'")) return true;
        yx::fpx::Pixels p{4096, 4096, 3, {}};
        p.data.resize(size_t{4096} * 4096 * 3);
        // Sine times cosine stays within -1 to 1, so samples lie between 28 and 228 and the cast
        // to a byte never wraps.
        for (uint32_t y = 0; y < 4096; ++y)
            for (uint32_t x = 0; x < 4096; ++x)
                for (int c = 0; c < 3; ++c)
                    p.data[(size_t{y} * 4096 + x) * 3 + static_cast<size_t>(c)] =
                        static_cast<uint8_t>(128 + 100 * std::sin(x / 53.0 + c) * std::cos(y / 71.0 - c));
        // Each byte becomes one UTF-16 unit, which keeps the name intact for an ASCII path.
        const std::u16string name(f.begin(), f.end());
        IStorage *root = nullptr;
        if (FAILED(StgCreateDocfile(name.c_str(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_CREATE, 0, &root)))
            return false;
        const int e = yx::fpx::WriteImage(root, p, yx::fpx::kJpeg, 90);
        // The storage was opened with STGM_SHARE_EXCLUSIVE, so it has to be released before a load
        // opens the file by name.
        root->Release();
        return e == 0;
    }();
    return ok;
}

void Engine(benchmark::State &state, int wantedWidth) {
    if (!Prepare()) return state.SkipWithError("prepare");
    // The wanted size is a setting outside the bitmap, so it is made once before timing and put
    // back to 0 below, also after a failed load; otherwise the next benchmark would inherit it.
    Y_SetLoadResolution(FILE_FPX, wantedWidth, 0);
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(File().c_str(), &bmp, 24, ORDER_RGB, nullptr, nullptr) != YX_OK) {
            state.SkipWithError("load");
            break;
        }
        benchmark::DoNotOptimize(bmp.nWidth);
        Y_FreeBitmap(&bmp);
    }
    Y_SetLoadResolution(FILE_FPX, 0, 0);
}

void Pillow(benchmark::State &state) {
    if (!Prepare()) return state.SkipWithError("prepare");
    // The script prints only its own elapsed seconds, and the file name reaches it as sys.argv[1].
    const std::string cmd = "/usr/bin/python3 -c \"import sys, time\nfrom PIL import Image\n"
                            "t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load()\n"
                            "print(time.perf_counter() - t)\" '" + File() + "'";
    for (auto _ : state) {
        // A negative value marks failure: if popen fails or no number can be read, it is still -1
        // after the block.
        double seconds = -1;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
            pclose(p);
        }
        if (seconds < 0) {
            state.SkipWithError("Pillow");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_Engine_Full4096(benchmark::State &s) { Engine(s, 0); }
void BM_Engine_Width1024(benchmark::State &s) { Engine(s, 1024); }
void BM_Pillow_Full4096(benchmark::State &s) { Pillow(s); }

BENCHMARK(BM_Engine_Full4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Engine_Width1024)->Unit(benchmark::kMillisecond)->UseRealTime();
// UseManualTime makes the library take the seconds given to SetIterationTime, so starting the
// process is not counted.
BENCHMARK(BM_Pillow_Full4096)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
