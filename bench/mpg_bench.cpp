// The last page of a 300-frame 720 x 576 MPEG-2 stream (GOP 12, two B
// pictures) loaded through the engine: every frame decoded, one converted to
// 24-bit rows; beside ffmpeg on one thread (`ffmpeg -threads 1 -i F -f null -`)
// and libmpeg2's C path (`mpeg2dec -c -o null F`), both whole processes.
// Then all frames of a 250-frame stream of the same kind as 24-bit bitmaps:
// as one list (Y_LoadBitmapList, every frame kept), page after page
// (Y_LoadBitmap of pages 1 to 250, as yxconvert --page all loads them), and
// ffmpeg's own (`ffmpeg -threads 1 -i F -pix_fmt rgb24 -f rawvideo`).
// Beside the real time, each reports the processor seconds one run takes
// (`cpu_s`, the children's for the tools), which a busy machine disturbs less.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kFrames = 300;

// Kept to the end of the process: the exit handler removes it.
const std::string &Dir() {
    static const std::string &d = *[] {
        const char *t = std::getenv("TMPDIR");
        auto *dir = new std::string(std::string(t && *t ? t : "/tmp") + "/yx_mpg_bench_" + std::to_string(getpid()));
        std::system(("rm -rf " + *dir + " && mkdir -p " + *dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Processor seconds per run since cpu0, and frames a second.
void Count(benchmark::State &state, int who, double cpu0, int frames) {
    state.counters["cpu_s"] = (CpuSeconds(who) - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

int Run(const std::string &cmd) {
    return std::system(("env HOME=" + Dir() + " XDG_CONFIG_HOME=" + Dir() + " XDG_CACHE_HOME=" + Dir() +
                        " TMPDIR=" + Dir() + " sh -c '" + cmd + "' >/dev/null 2>&1")
                           .c_str());
}

// A broadcast-like stream: 720 x 576 at 25 frames a second, 6 Mbit/s.
std::string MakeStream(const std::string &name, int frames) {
    const std::string path = Dir() + "/" + name;
    if (Run("ffmpeg -nostdin -y -f lavfi -i testsrc2=s=720x576:r=25 -frames:v " + std::to_string(frames) +
            " -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -bf 2 -g 12 -f mpeg2video " + path) != 0)
        std::abort();
    return path;
}

const std::string &Stream() {
    static const std::string f = MakeStream("sd.m2v", kFrames);
    return f;
}

void BM_EngineLastPage(benchmark::State &state) {
    const std::string &f = Stream();
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = kFrames;
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        // a file whose time changed is decoded from its start again (the
        // same page of the same file would come from the stream kept)
        utime(f.c_str(), nullptr);
        struct_YORL_Bitmap bm;
        Y_InitBitmap(&bm, 0, 0, 0);
        if (Y_LoadBitmap(f.c_str(), &bm, 24, ORDER_BGR, &lo, nullptr) != YX_OK) {
            state.SkipWithError("the load failed");
            return;
        }
        Y_FreeBitmap(&bm);
    }
    Count(state, RUSAGE_SELF, cpu0, kFrames);
}
BENCHMARK(BM_EngineLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kAllFrames = 250;

const std::string &AllStream() {
    static const std::string f = MakeStream("sd250.m2v", kAllFrames);
    return f;
}

void BM_EngineAllPagesList(benchmark::State &state) {
    const std::string &f = AllStream();
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        HBITMAPLIST list = nullptr;
        uint32_t n = 0;
        if (Y_LoadBitmapList(f.c_str(), &list, 24, ORDER_BGR, nullptr, nullptr) != YX_OK ||
            Y_GetBitmapListCount(list, &n) != YX_OK || n != kAllFrames) {
            state.SkipWithError("the list load failed");
            if (list) Y_DestroyBitmapList(list);
            return;
        }
        Y_DestroyBitmapList(list);
    }
    Count(state, RUSAGE_SELF, cpu0, kAllFrames);
}
BENCHMARK(BM_EngineAllPagesList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineAllPagesInOrder(benchmark::State &state) {
    const std::string &f = AllStream();
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        for (int p = 1; p <= kAllFrames; ++p) {
            _LOADFILEOPTION lo;
            Y_GetDefaultLoadFileOption(&lo);
            lo.PageNumber = p;
            struct_YORL_Bitmap bm;
            Y_InitBitmap(&bm, 0, 0, 0);
            if (Y_LoadBitmap(f.c_str(), &bm, 24, ORDER_BGR, &lo, nullptr) != YX_OK) {
                state.SkipWithError("a page load failed");
                return;
            }
            Y_FreeBitmap(&bm);
        }
    }
    Count(state, RUSAGE_SELF, cpu0, kAllFrames);
}
BENCHMARK(BM_EngineAllPagesInOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegAllFramesRgb24(benchmark::State &state) {
    const std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i " + AllStream() +
                            " -pix_fmt rgb24 -f rawvideo -y /dev/null";
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Run(cmd) != 0) state.SkipWithError("ffmpeg failed");
    Count(state, RUSAGE_CHILDREN, cpu0, kAllFrames);
}
BENCHMARK(BM_FfmpegAllFramesRgb24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegOneThread(benchmark::State &state) {
    const std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i " + Stream() + " -f null -";
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Run(cmd) != 0) state.SkipWithError("ffmpeg failed");
    Count(state, RUSAGE_CHILDREN, cpu0, kFrames);
}
BENCHMARK(BM_FfmpegOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mpeg2decC(benchmark::State &state) {
    const std::string cmd = "mpeg2dec -c -o null " + Stream();
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Run(cmd) != 0) state.SkipWithError("mpeg2dec failed");
    Count(state, RUSAGE_CHILDREN, cpu0, kFrames);
}
BENCHMARK(BM_Mpeg2decC)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
