// Encoding 300 frames of 720 x 576 4:2:0 at 6 Mbit/s, N = 15: yxmpegenc (the
// encoder exports, frames loaded from PPM files through the engine) beside
// mpeg2enc (`mpeg2enc -f 3 -b 6000`, from a YUV4MPEG file) and ffmpeg on one
// thread (`-c:v mpeg2video -b:v 6M -g 15 -bf 2`, from the same file); all
// whole processes. Each reports frames per second and the processor seconds
// of one run (`cpu_s`, the children's), which a busy machine disturbs less.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#ifndef YXMPEGENC
#define YXMPEGENC "yxmpegenc"
#endif

namespace {

constexpr int kFrames = 300;

const std::string &Dir() {
    static const std::string &d = *[] {
        const char *t = std::getenv("TMPDIR");
        auto *dir =
            new std::string(std::string(t && *t ? t : "/tmp") + "/yx_mpg_encode_bench_" + std::to_string(getpid()));
        std::system(("rm -rf " + *dir + " && mkdir -p " + *dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

int Run(const std::string &cmd) {
    return std::system(("env HOME=" + Dir() + " XDG_CONFIG_HOME=" + Dir() + " XDG_CACHE_HOME=" + Dir() +
                        " TMPDIR=" + Dir() + " sh -c '" + cmd + "' >/dev/null 2>&1")
                           .c_str());
}

// The same frames as PPM files and as one YUV4MPEG file, made once.
const std::string &Frames() {
    static const std::string d = [] {
        const std::string src = "-f lavfi -i testsrc2=s=720x576:r=25 -frames:v " + std::to_string(kFrames);
        if (Run("ffmpeg -nostdin -y " + src + " " + Dir() + "/f%03d.ppm") != 0 ||
            Run("ffmpeg -nostdin -y " + src + " -pix_fmt yuv420p " + Dir() + "/in.y4m") != 0)
            std::abort();
        return Dir();
    }();
    return d;
}

void Measure(benchmark::State &state, const std::string &cmd) {
    const double cpu0 = CpuSeconds();
    for (auto _ : state)
        if (Run(cmd) != 0) {
            state.SkipWithError("the encoder failed");
            return;
        }
    state.counters["cpu_s"] = (CpuSeconds() - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Yxmpegenc(benchmark::State &state) {
    const std::string &d = Frames();
    Measure(state, std::string(YXMPEGENC) + " -q -2 -r 3 -N 15 -b 6000000 -o " + d + "/yx.m2v " + d + "/f*.ppm");
}
BENCHMARK(BM_Yxmpegenc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Mpeg2enc(benchmark::State &state) {
    const std::string &d = Frames();
    Measure(state, "mpeg2enc -v 0 -f 3 -b 6000 -o " + d + "/me.m2v < " + d + "/in.y4m");
}
BENCHMARK(BM_Mpeg2enc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_FfmpegOneThread(benchmark::State &state) {
    const std::string &d = Frames();
    Measure(state, "ffmpeg -nostdin -y -threads 1 -i " + d + "/in.y4m -threads 1 -c:v mpeg2video -b:v 6M -g 15 -bf 2 " +
                       d + "/ff.m2v");
}
BENCHMARK(BM_FfmpegOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
