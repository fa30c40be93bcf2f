// The browser plug-in played by the host harness: a 6000 x 4000 baseline
// JPEG and a 6000 x 4000 LZW TIFF streamed in 64 KiB writes into an instance
// with progressive painting and a 1280 x 800 window (new instance, set
// window, stream, stream as file, destroy), beside djpeg and tifftopnm
// decoding the same files to /dev/null in the same run. The figure is the
// peer's time over ours (target 0.6 or more), medians of five repetitions:
// the two threads of the feed alternate for every band, which a crowded
// machine punishes more than a one-thread peer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "yxnphost.h"

namespace {

const std::string kDir = "/tmp/yx_browserplugin_bench";

void WritePicture(const std::string &path, int w, int h) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    uint32_t seed = 11;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> 28) - 8;
            const double s = std::sin(x / 41.0) * std::cos(y / 57.0);
            row[3 * x] = static_cast<unsigned char>(std::min(255, std::max(0, static_cast<int>(128 + 90 * s) + n)));
            row[3 * x + 1] = static_cast<unsigned char>(((x / 80 + y / 80) % 2) ? 200 - (x % 80) : 60 + (y % 80));
            row[3 * x + 2] = static_cast<unsigned char>(128 + 100 * std::sin((x + y) / 23.0));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

struct Files {
    std::vector<uint8_t> jpeg, tiff;
    Files() {
        jpeg = yxnphost::ReadFile(kDir + "/big.jpg");
        tiff = yxnphost::ReadFile(kDir + "/big.tif");
        if (!jpeg.empty() && !tiff.empty()) return; // made by an earlier run
        std::system(("mkdir -p " + kDir).c_str());
        WritePicture(kDir + "/big.ppm", 6000, 4000);
        std::system(("cjpeg -baseline -quality 85 -outfile " + kDir + "/big.jpg " + kDir + "/big.ppm").c_str());
        std::system(("pnmtotiff -lzw -truecolor " + kDir + "/big.ppm > " + kDir + "/big.tif 2>/dev/null").c_str());
        jpeg = yxnphost::ReadFile(kDir + "/big.jpg");
        tiff = yxnphost::ReadFile(kDir + "/big.tif");
    }
};
const Files &TheFiles() {
    static Files f;
    return f;
}

yxnphost::Module &TheModule() {
    static yxnphost::Module *m = [] {
        YxTestSetScreen(24, 0, 0, nullptr, 0);
        auto *mod = new yxnphost::Module;
        if (mod->Load(YX_NP_MODULE) != 0) std::fprintf(stderr, "cannot load %s\n", YX_NP_MODULE);
        return mod;
    }();
    return *m;
}

void Stream(benchmark::State &state, const std::vector<uint8_t> &data, const std::string &file, const char *mime) {
    yxnphost::Module &m = TheModule();
    if (data.empty() || !m.hLib) {
        state.SkipWithError("no file or module");
        return;
    }
    for (auto _ : state) {
        yxnphost::Instance inst(&m, {{"pwload", "true"}}, mime, 1280, 800);
        inst.Stream_(data, 64 * 1024, file.c_str());
        YxTestPump();
    }
    state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

double ChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void Peer(benchmark::State &state, const std::string &cmd) {
    TheFiles();
    const double before = ChildCpuMs();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("peer failed");
    state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
    state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Jpeg6000x4000_PluginStream(benchmark::State &s) {
    Stream(s, TheFiles().jpeg, kDir + "/big.jpg", "Yorl/cmp");
}
void BM_Jpeg6000x4000_Djpeg(benchmark::State &s) { Peer(s, "djpeg -outfile /dev/null " + kDir + "/big.jpg"); }
void BM_TiffLzw6000x4000_PluginStream(benchmark::State &s) {
    Stream(s, TheFiles().tiff, kDir + "/big.tif", "Yorl/tif");
}
void BM_TiffLzw6000x4000_Tifftopnm(benchmark::State &s) {
    Peer(s, "tifftopnm " + kDir + "/big.tif > /dev/null 2>&1");
}

BENCHMARK(BM_Jpeg6000x4000_PluginStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Jpeg6000x4000_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TiffLzw6000x4000_PluginStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TiffLzw6000x4000_Tifftopnm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
