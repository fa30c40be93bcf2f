// Frames per second the media stand-in delivers from a 640x480 motion-JPEG
// (4:2:0, as cameras write it)
// AVI (every frame stepped to and painted into its window), beside ffmpeg
// decoding the same file on one thread (`ffmpeg -threads 1 -i F.avi -f null
// -`); and the time the annotation tool bar takes to paint its 24 buttons.
#include <yx/yxannotate.h>
#include <yx/yxmedia.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kW = 640, kH = 480, kFrames = 250;

struct File {
    std::string dir, path;
    File() {
        char tmpl[] = "/tmp/yxmediabenchXXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        path = dir + "/f.avi";
        const std::string cmd = "ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=25 -frames:v " +
                                std::to_string(kFrames) + " -c:v mjpeg -pix_fmt yuvj420p -q:v 3 " + path;
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
    ~File() { std::system(("rm -rf " + dir).c_str()); }
};
File &TheFile() {
    static File f;
    return f;
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND Host() {
    static HWND h = [] {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x40000));
        wc.lpszClassName = "YxMediaBenchHost";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "YxMediaBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }();
    return h;
}

// Every frame decoded and painted (scaled 1:1) into the play window.
void BM_StandInFrames(benchmark::State &state) {
    uint8_t media[YX_MEDIA_HANDLE_SIZE];
    Y_MMInit(media);
    if (Y_MMLoad(TheFile().path.c_str(), media, 0) != 1) {
        state.SkipWithError("the stand-in cannot open the file");
        return;
    }
    Y_MMSetPlayExt(media, Host(), 0, 0, kW, kH, WS_CHILD | WS_VISIBLE);
    for (auto _ : state)
        for (int k = 0; k < kFrames; ++k) Y_MMSetCurrentPos(media, k);
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    Y_MMFree(media);
}
BENCHMARK(BM_StandInFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// ffmpeg decoding the same frames on one thread, as a whole process.
void BM_FfmpegFrames(benchmark::State &state) {
    const std::string cmd = "ffmpeg -v error -threads 1 -i " + TheFile().path + " -f null -";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.counters["fps"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default tool bar (24 buttons, one checked) painted whole.
void BM_ToolBarPaint(benchmark::State &state) {
    HWND tb = nullptr;
    Y_AnnCreateToolBar(Host(), nullptr, ANN_TOOLALIGN_NONE, TRUE, &tb, 0, nullptr);
    if (!tb) {
        state.SkipWithError("no tool bar");
        return;
    }
    Y_AnnSetToolBarColumns(tb, 6);
    for (auto _ : state) {
        InvalidateRect(tb, nullptr, TRUE);
        UpdateWindow(tb);
    }
    DestroyWindow(tb);
}
BENCHMARK(BM_ToolBarPaint)->Unit(benchmark::kMicrosecond);

} // namespace
