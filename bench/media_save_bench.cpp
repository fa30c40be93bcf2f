// Saving 100 edited 720 x 576 frames (101 loaded for editing, the first
// deleted) through the media stand-in's Y_MMSaveFile: as MPEG-2 (the
// toolkit's encoder, 4:2:0, 6 Mbit/s, N = 15) beside yxmpegenc encoding the
// same frames from PPM files, and as motion-JPEG AVI (quantiser 9, the
// options' default quality 7500) beside `ffmpeg -c:v mjpeg -q:v 9` of the
// same raw frames. Each reports frames per second and the processor seconds
// of one run (`cpu_s`: the process's own for the stand-in, the children's for
// the tools). Targets: MPEG-2 at least 0.95x yxmpegenc, motion JPEG at least
// 0.8x ffmpeg. Run it pinned to one core (taskset -c N).
#include <yx/yxmedia.h>
#include <yx/yxplugin.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef YXMPEGENC
#define YXMPEGENC "yxmpegenc"
#endif

namespace {

constexpr int kFrames = 100;

const std::string &Dir() {
    static const std::string &d = *[] {
        const char *t = std::getenv("TMPDIR");
        auto *dir =
            new std::string(std::string(t && *t ? t : "/tmp") + "/yx_media_save_bench_" + std::to_string(getpid()));
        std::system(("rm -rf " + *dir + " && mkdir -p " + *dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

double ChildCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double OwnCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

int Run(const std::string &cmd) { return std::system(("sh -c '" + cmd + "' >/dev/null 2>&1").c_str()); }

// Frames 1 to 100 of the source as PPM files and as raw BGR, made once; the
// source itself (lossless) for the stand-in.
const std::string &Frames() {
    static const std::string d = [] {
        const std::string src = "-f lavfi -i testsrc2=s=720x576:r=25 -frames:v " + std::to_string(kFrames + 1);
        const std::string skip = "-vf \"select=gte(n\\,1)\" -vsync 0";
        if (Run("ffmpeg -nostdin -y " + src + " -c:v ffv1 " + Dir() + "/src.avi") != 0 ||
            Run("ffmpeg -nostdin -y -i " + Dir() + "/src.avi " + skip + " " + Dir() + "/f%03d.ppm") != 0 ||
            Run("ffmpeg -nostdin -y -i " + Dir() + "/src.avi " + skip + " -f rawvideo -pix_fmt bgr24 " + Dir() +
                "/frames.bgr") != 0)
            std::abort();
        return Dir();
    }();
    return d;
}

struct Edited {
    uint8_t h[YX_MEDIA_HANDLE_SIZE];
    bool ok = false;
    Edited() {
        Y_MMInit(h);
        ok = Y_MMLoad((Frames() + "/src.avi").c_str(), h, 1) == 1 && Y_MMDeleteFrames(h, 0, 1, 3) == 1;
    }
    ~Edited() { Y_MMFree(h); }
};

void Save(benchmark::State &state, int type, const char *codec) {
    Edited m;
    if (!m.ok) {
        state.SkipWithError("the media did not load");
        return;
    }
    tagCOMPRESSIONOPTS o;
    Y_MMGetDefaultCompressionOpts(&o);
    o.nMpegFrameRate = 3, o.nFramesGOP = 15, o.nBitRate = 6000000, o.nAspectRatio = 2;
    const std::string out = Dir() + (type == FILE_AVI ? "/mm.avi" : "/mm.m2v");
    const double cpu0 = OwnCpu();
    for (auto _ : state)
        if (Y_MMSaveFile(out.c_str(), m.h, type, codec, nullptr, nullptr, &o) != 1) {
            state.SkipWithError("the save failed");
            return;
        }
    state.counters["cpu_s"] = (OwnCpu() - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void Tool(benchmark::State &state, const std::string &cmd) {
    Frames();
    const double cpu0 = ChildCpu();
    for (auto _ : state)
        if (Run(cmd) != 0) {
            state.SkipWithError("the tool failed");
            return;
        }
    state.counters["cpu_s"] = (ChildCpu() - cpu0) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SaveMpeg2(benchmark::State &state) { Save(state, FILE_MPEG2, nullptr); }
BENCHMARK(BM_SaveMpeg2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Yxmpegenc(benchmark::State &state) {
    Tool(state, std::string(YXMPEGENC) + " -q -2 -r 3 -N 15 -b 6000000 -o " + Dir() + "/yx.m2v " + Dir() + "/f*.ppm");
}
BENCHMARK(BM_Yxmpegenc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_SaveMjpegAvi(benchmark::State &state) { Save(state, FILE_AVI, "mjpeg"); }
BENCHMARK(BM_SaveMjpegAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FfmpegMjpeg(benchmark::State &state) {
    Tool(state, "ffmpeg -nostdin -y -threads 1 -f rawvideo -pix_fmt bgr24 -s 720x576 -r 25 -i " + Dir() +
                    "/frames.bgr -threads 1 -c:v mjpeg -q:v 9 -pix_fmt yuvj420p " + Dir() + "/ff.avi");
}
BENCHMARK(BM_FfmpegMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
