// A ten-page LZW pass-through ISIS scan into one TIFF (the driver-manager
// stand-in's pages, compressed once by libtiff as a scanner would), beside
// `tiffcp -c lzw` of the same pages, in one run. Target: at least twice
// tiffcp's rate.
#include <benchmark/benchmark.h>
#include <yx/yxfile.h>
#include <yx/yxisis.h>

#include "isis_script.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kPages = 10, kWidth = 1700, kHeight = 2200;

struct Setup {
    std::string root;
    Setup() {
        char tmpl[] = "/tmp/yxisisbenchXXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
        // the same pages uncompressed, for tiffcp
        Pages(1);
        int pages = 0;
        Y_ISISLoadDriver(nullptr);
        Y_ISISAcquireMulti(nullptr, (root + "/plain.tif").c_str(), 0, FILE_TIF, 1, &pages, nullptr, nullptr);
        // the scanner's compressed pages are made before the timing
        Pages(5);
        Y_ISISAcquireMulti(nullptr, (root + "/warm.tif").c_str(), 0, FILE_TIFLZW, 1, &pages, nullptr, nullptr);
    }
    ~Setup() {
        Y_ISISUnloadDriver();
        if (!root.empty()) (void)std::system(("rm -rf '" + root + "'").c_str());
    }
    static void Pages(int compression) {
        YxIsisScriptReset();
        YxIsisSetPages(kPages, 1, YXIS_PAGES_PATTERN);
        YxIsisSetTag(256, kWidth, kWidth);
        YxIsisSetTag(257, kHeight, kHeight);
        YxIsisSetTag(259, compression, 1);
    }
};
Setup &Once() {
    static Setup s;
    return s;
}

void BM_IsisLzwPassThrough(benchmark::State &state) {
    Setup &s = Once();
    const std::string out = s.root + "/lzw.tif";
    for (auto _ : state) {
        state.PauseTiming();
        unlink(out.c_str());
        Setup::Pages(5);
        state.ResumeTiming();
        int pages = 0;
        if (Y_ISISAcquireMulti(nullptr, out.c_str(), 0, FILE_TIFLZW, 1, &pages, nullptr, nullptr) != 1)
            state.SkipWithError("scan failed");
    }
}
BENCHMARK(BM_IsisLzwPassThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpLzw(benchmark::State &state) {
    Setup &s = Once();
    const std::string cmd = "tiffcp -c lzw '" + s.root + "/plain.tif' '" + s.root + "/cp.tif'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tiffcp failed");
    }
}
BENCHMARK(BM_TiffcpLzw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
