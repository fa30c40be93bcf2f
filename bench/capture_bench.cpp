// Ten seconds of 640 x 480 at 30 frames a second captured by the capture
// stand-in (testsrc2 frames, uncompressed BGR into the AVI work file, no
// sound) beside `ffmpeg -f lavfi -i testsrc2=s=640x480:r=30 -t 10 -c:v
// rawvideo` writing an AVI (as given, which keeps 4:2:0 frames, and with
// -pix_fmt bgr24, the stand-in's own bytes). Each reports frames a second
// and the processor seconds of one run (`cpu_s`: the process's own for the
// stand-in, the children's for ffmpeg). Target: the stand-in at least 0.8x
// ffmpeg. Run it pinned to one core (taskset -c N).
#include <yx/yxcapture.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kFrames = 300;

const std::string &Dir() {
    static const std::string &d = *[] {
        const char *t = std::getenv("TMPDIR");
        auto *dir = new std::string(std::string(t && *t ? t : "/tmp") + "/yx_capture_bench_" + std::to_string(getpid()));
        std::system(("rm -rf " + *dir + " && mkdir -p " + *dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

double Cpu(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_CaptureRawvideo(benchmark::State &state) {
    const YxCapTestDriver driver = {"Bench", 0, 0x1, 640, 480, 30, 0};
    YxCapTestSetDrivers(&driver, 1);
    HWND cap = Y_CapCreateWin("bench", 0, 0, 0, 640, 480, nullptr);
    YXCAPOPTIONS o{};
    if (!cap || Y_CapConnect(cap, 0) != 1 || Y_CapGetOptions(cap, &o) != 1) {
        state.SkipWithError("no capture window");
        return;
    }
    o.fLimitEnabled = 1, o.wTimeLimit = 10, o.fFramesPerSec = 30.0f, o.fCaptureAudio = 0;
    const std::string out = Dir() + "/cap.avi";
    if (Y_CapSetOptions(cap, &o) != 1 || Y_CapSetWorkFile(cap, out.c_str(), -1) != 1) {
        state.SkipWithError("the options were refused");
        return;
    }
    const double cpu0 = Cpu(RUSAGE_SELF);
    for (auto _ : state)
        if (Y_CapStartCapture(cap) != 1) {
            state.SkipWithError("the capture failed");
            return;
        }
    state.counters["cpu_s"] = (Cpu(RUSAGE_SELF) - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    DestroyWindow(cap);
    YxCapTestSetDrivers(nullptr, 0);
}
BENCHMARK(BM_CaptureRawvideo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Ffmpeg(benchmark::State &state, const char *extra) {
    const std::string cmd = "ffmpeg -nostdin -y -threads 1 -filter_threads 1 -f lavfi -i testsrc2=s=640x480:r=30 -t 10 "
                            "-c:v rawvideo " + std::string(extra) + " " + Dir() + "/ff.avi >/dev/null 2>&1";
    const double cpu0 = Cpu(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    state.counters["cpu_s"] = (Cpu(RUSAGE_CHILDREN) - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}
void BM_FfmpegRawvideo(benchmark::State &state) { Ffmpeg(state, ""); }
BENCHMARK(BM_FfmpegRawvideo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_FfmpegRawvideoBgr(benchmark::State &state) { Ffmpeg(state, "-pix_fmt bgr24"); }
BENCHMARK(BM_FfmpegRawvideoBgr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
