// The VCL packages' acquisition components beside their peers, in one run:
// TYORLThumb::BrowseDir of 200 camera-sized JPEGs (3000 x 2000) into 96 x 96
// thumbnails beside mogrify -thumbnail 96x96 of the same files written as
// copies elsewhere (target 1.5x or better); and a 300 dpi colour page of
// libsane's test device through TYorlTwain beside scanimage of the same page
// to /dev/null (0.8x or better). The peers run as processes: their times are
// wall times of the whole command, as a user would see them. Pin the run to
// one core (taskset) so that both sides get the same.
#include "Thumbvcl.h"
#include "Twainvcl.h"

#include "bench_files.h"
#include "bench_twain.h"

#include <benchmark/benchmark.h>
#include <twain_script.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Command(benchmark::State &state, const std::string &command) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!BenchRun(command)) state.SkipWithError(command.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_ThumbBrowseDir(benchmark::State &state) {
    const std::string &dir = BenchCameraFolder();
    yorlvcl::TYORLThumb thumb(nullptr);
    thumb.SetFilter("*.jpg");
    thumb.SetThumbnailWidth(96);
    thumb.SetThumbnailHeight(96);
    thumb.SetLoadStamp(false);
    thumb.SetForceSize(false);
    int thumbnails = 0;
    thumb.ThumbnailEvent = [&](vcl::TObject *, struct_YORL_Bitmap *b, const std::string &, int status, int) {
        if (status == 0 && b) ++thumbnails;
        thumb.ContinueBrowse = true;
    };
    for (auto _ : state) {
        thumbnails = 0;
        if (thumb.BrowseDir(dir) != 1 || thumbnails != 200) state.SkipWithError("the walk missed files");
    }
}

void BM_Mogrify(benchmark::State &state) {
    const std::string &dir = BenchCameraFolder();
    const std::string out = BenchDir("vcl_packages") + "/thumbs";
    BenchRun("mkdir -p '" + out + "'");
    Command(state, "mogrify -path '" + out + "' -thumbnail 96x96 '" + dir + "'/*.jpg");
    BenchRun("rm -rf '" + out + "'");
}

BenchTwainManager &Manager() {
    static BenchTwainManager m;
    return m;
}

void BM_TwainComponentPage(benchmark::State &state) {
    Manager();
    yorlvcl::TYorlTwain twain(nullptr);
    twain.SetTwainSourceName("SANE test");
    twain.SetTwainPixelType(2);
    twain.SetTwainBits(8);
    twain.SetTwainRes(300);
    for (auto _ : state) {
        // the component shows the source's interface: it scans at once
        std::strcpy(YxTwainScriptGet()->szUI, "sssssssssssssss");
        if (twain.TwainAcquire() != 1 || !twain.GetBitmap() || twain.GetBitmap()->nWidth < 900)
            state.SkipWithError("acquisition failed");
    }
    twain.TwainCloseSession();
}

void BM_Scanimage(benchmark::State &state) {
    Manager();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!BenchScanimage(300)) state.SkipWithError("scanimage failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_ThumbBrowseDir)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Mogrify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_TwainComponentPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
