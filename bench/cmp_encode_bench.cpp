// JPEG encoding through the engine and the CMP/JPEG plug-in, next to cjpeg
// (libjpeg-turbo with its SIMD, accurate integer transform) in the same run:
// a 4000 x 3000 24-bit photo-like image at quality 85 with 4:2:0 sampling,
// baseline and progressive with optimal tables. Our quality factor F scales
// the tables by 2F %, so quality 85 of cjpeg (30 %) is our factor 15; cjpeg
// also runs with exactly our tables (-qtables), and the file sizes of both
// are reported (counter bytes). Single thread everywhere; the plain path is
// the same save with the packed forms switched off (save-option flag 0x2000).
#include "bench_files.h"

#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

constexpr int kW = 4000, kH = 3000, kFactor = 15;
const std::string &Dir() {
    static const std::string d = BenchDir("cmp_encode");
    return d;
}

// Writes a binary PPM row by row. If the file can't be opened it returns quietly, and the missing
// picture is noticed later by the width test in Save.
void WritePicture(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
    std::vector<unsigned char> row(static_cast<size_t>(kW) * 3);
    // A fixed seed gives the same pixels in every run, so file sizes can be compared between runs.
    uint32_t seed = 7;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // A linear congruential step; the unsigned overflow wraps modulo 2^32 by definition.
            // The top five bits, 0 to 31, less 16 give noise from -16 to 15.
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> 27) - 16;
            const double s = std::sin(x / 37.0) * std::cos(y / 53.0);
            const int r = static_cast<int>(128 + 90 * s) + n;
            // A checkerboard of 64-pixel tiles with a ramp in each, for hard edges beside the
            // smooth red and blue. At x = 70, y = 0 the tile sum is 1, so green is 200 - 6 = 194
            // before noise.
            const int g = ((x / 64 + y / 64) % 2) ? 200 - (x % 64) : 60 + (y % 64);
            const int b = static_cast<int>(128 + 100 * std::sin((x + y) / 19.0)) + n / 2;
            // The formulas already stay inside 0 to 255 (red spans 22 to 233 at most), so the
            // clamps matter only if the amplitudes are changed.
            row[3 * x] = static_cast<unsigned char>(std::clamp(r, 0, 255));
            row[3 * x + 1] = static_cast<unsigned char>(std::clamp(g + n, 0, 255));
            row[3 * x + 2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// cjpeg's file of our tables at factor 15 (natural order; read at -quality 50).
void WriteTables(const std::string &path) {
    static const int luma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int chroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                   24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                   99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return;
    // The order matters: cjpeg numbers the tables as they come in the file, luma as 0 and chroma
    // as 1, and -qslots refers to those numbers.
    for (const int *t : {luma, chroma})
        for (int i = 0; i < 64; ++i) {
            // Integer division rounds down: 16 becomes 240 / 50 = 4, and 99 becomes 29. At factor
            // 15 the smallest entry, 10, gives 3, so neither limit below is reached.
            int v = kFactor * t[i] / 50;
            v = v <= 2 ? 2 : v > 255 ? 255 : v;
            std::fprintf(f, "%d%c", v, i % 8 == 7 ? '\n' : ' ');
        }
    std::fclose(f);
}

// Constructing it writes both input files before the picture is loaded, so the cjpeg runs depend
// on it as much as our own saves do.
struct Source {
    struct_YORL_Bitmap bmp;
    Source() {
        WritePicture(Dir() + "/photo.ppm");
        WriteTables(Dir() + "/tables.txt");
        Y_InitBitmap(&bmp, 0, 0, 0);
        Y_LoadBitmap((Dir() + "/photo.ppm").c_str(), &bmp, 24, ORDER_BGR, nullptr, nullptr);
    }
};
Source &TheSource() {
    static Source s;
    return s;
}

// Gives 0 when the file can't be examined, so a counter of 0 bytes means no output.
double FileBytes(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

// The callers pass passes = 0 for baseline and -1 for progressive, and flags are added to the
// default ones.
void Save(benchmark::State &state, int passes, uint32_t flags) {
    Source &s = TheSource();
    if (s.bmp.nWidth != kW) {
        state.SkipWithError("no source");
        return;
    }
    _SAVEFILEOPTION opt;
    Y_GetDefaultSaveFileOption(&opt);
    opt.Passes = passes;
    opt.Flags |= flags;
    // Both baseline variants write ours0.jpg. The size is read straight after each one's own loop,
    // so the counter still belongs to the right variant.
    const std::string out = Dir() + "/ours" + std::to_string(passes) + ".jpg";
    for (auto _ : state) {
        if (Y_SaveBitmap(out.c_str(), &s.bmp, FILE_YORL1JFIF, 24, kFactor, &opt) != YX_OK) {
            state.SkipWithError("save failed (progressive encoding not built yet?)");
            return;
        }
    }
    // The value is pixels per iteration, 12,000,000, which the library turns into a rate: 100 ms
    // an iteration shows as 120M/s.
    state.counters["MP/s"] = benchmark::Counter(kW * double(kH), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = FileBytes(out);
}

// Covers only children that have ended and been waited for, which std::system does before it
// returns. The total runs over the whole process, so callers must take a difference.
double ChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void Peer(benchmark::State &state, const std::string &options, const char *name) {
    // Called for its side effect: photo.ppm and tables.txt must exist before cjpeg starts.
    TheSource();
    const std::string out = Dir() + "/" + name + ".jpg";
    const std::string cmd = "cjpeg -dct int " + options + " -outfile " + out + " " + Dir() + "/photo.ppm";
    const double before = ChildCpuMs();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("cjpeg failed");
    // Averaged over the iterations; the shell that std::system starts is included.
    state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
    state.counters["MP/s"] = benchmark::Counter(kW * double(kH), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = FileBytes(out);
}

void BM_Baseline420_Ours(benchmark::State &s) { Save(s, 0, 0); }
void BM_Baseline420_OursPlain(benchmark::State &s) { Save(s, 0, 0x2000); }
void BM_Baseline420_CjpegSameTables(benchmark::State &s) {
    // Quality 50 is cjpeg's 100 % scale, so the table file is used unchanged. The slots give luma
    // table 0 and both chroma components table 1.
    Peer(s, "-quality 50 -baseline -qtables " + Dir() + "/tables.txt -qslots 0,1,1 -sample 2x2", "cjpeg_tables");
}
void BM_Baseline420_CjpegQ85(benchmark::State &s) { Peer(s, "-quality 85 -sample 2x2", "cjpeg_q85"); }
void BM_ProgressiveOptimised420_Ours(benchmark::State &s) { Save(s, -1, 0); }
void BM_ProgressiveOptimised420_Cjpeg(benchmark::State &s) {
    Peer(s, "-quality 50 -baseline -qtables " + Dir() + "/tables.txt -qslots 0,1,1 -sample 2x2 -progressive -optimize",
         "cjpeg_progressive");
}

// Real time is needed for a fair comparison, since cjpeg's work happens in a child process and is
// missing from this process's own CPU time.
BENCHMARK(BM_Baseline420_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline420_OursPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline420_CjpegSameTables)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline420_CjpegQ85)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressiveOptimised420_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressiveOptimised420_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
