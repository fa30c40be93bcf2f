// The main control's effects and animation: a 1920 x 1080 picture painted
// with a 16-pass wipe beside 16 plain Y_PaintDC paints of it into the same
// window, in the same run; and the 100 frames of a 640 x 480 GIF composed and
// shown by the control's timer step on the virtual clock beside ImageMagick's
// `convert anim.gif -coalesce null:` on one thread.
#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"
#include "bench_files.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kGifW = 640, kGifH = 480, kFrames = 100;

using namespace bench_control;

const std::string &Dir() {
    static const std::string d = BenchDir("ocx_effects");
    return d;
}

struct Controls {
    std::string reg;
    ControlLibrary lib;
    std::unique_ptr<YxComTestHost> picture, animation;
    struct_YORL_Bitmap bitmap{};

    Controls() {
        reg = PrivateRegistry("yxocxfxbench");
        YxTestSetScreen(24, 2560, 1600, nullptr, 0);
        lib = LoadControl();
        if (!lib.setBitmap) std::abort();
        picture = std::make_unique<YxComTestHost>();
        if (FAILED(picture->Create(u"Yorl.YorlCtrl.121", "YorlFxBenchHost", kW, kH))) std::abort();
        MakePicture(&bitmap, kW, kH);
        if (lib.setBitmap(picture->Control(), &bitmap) != 1) std::abort();
        picture->Put(u"AutoScroll", Bool(false));

        // the animation: loaded once, handed to its control as a list
        const std::string gif = Dir() + "/anim.gif";
        std::system(("test -f '" + gif + "' || convert -seed 3 -size 640x480 plasma:fractal -depth 8 -duplicate 99 "
                     "-distort SRT '%[fx:t*3.6]' -colors 256 -delay 4 -loop 0 '" + gif + "'")
                        .c_str());
        HBITMAPLIST list = nullptr;
        if (Y_LoadBitmapList(gif.c_str(), &list, 0, 0, nullptr, nullptr) != 1) std::abort();
        animation = std::make_unique<YxComTestHost>();
        if (FAILED(animation->Create(u"Yorl.YorlCtrl.121", "YorlFxBenchHost", kGifW, kGifH))) std::abort();
        animation->Put(u"BitmapList", I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(list))));
        Y_DestroyBitmapList(list);
        animation->Put(u"AnimationWidth", R4(kGifW));
        animation->Put(u"AnimationHeight", R4(kGifH));
        animation->Put(u"AnimationLoop", Bool(false));
        // frames with palettes of their own compose into a full-colour canvas
        animation->Put(u"AnimationBitsPerPixel", I2(24));
    }
};

Controls &TheControls() {
    static Controls *c = new Controls; // kept for the process: the windows outlive the benchmarks
    return *c;
}

// One repaint of the control revealing the picture in passes of an effect
// (arguments: the effect, the passes); the figure is 2000 (a wipe), 16.
void BM_ControlEffectPasses(benchmark::State &state) {
    Controls &c = TheControls();
    c.picture->Put(u"PaintEffect", I2(static_cast<SHORT>(state.range(0))));
    c.picture->Put(u"PaintMaxPasses", I2(static_cast<SHORT>(state.range(1))));
    c.picture->Put(u"EffectDelay", I2(0));
    HWND wnd = c.picture->ControlWindow();
    for (auto _ : state) {
        InvalidateRect(wnd, nullptr, FALSE);
        UpdateWindow(wnd);
    }
    c.picture->Put(u"PaintMaxPasses", I2(1));
    c.picture->Put(u"PaintEffect", I2(1000));
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

// Sixteen plain paints of the same picture into the same window.
void BM_PaintDC16Times(benchmark::State &state) {
    Controls &c = TheControls();
    HWND wnd = c.picture->ControlWindow();
    HDC dc = GetDC(wnd);
    const RECT all{0, 0, kW, kH};
    for (auto _ : state)
        for (int i = 0; i < 16; ++i) Y_PaintDC(dc, &c.bitmap, &all, &all, &all, &all, SRCCOPY);
    ReleaseDC(wnd, dc);
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

// The 100 frames played to their end by timer 1 on the virtual clock: each
// frame composed into the canvas and its changed part painted.
void BM_ControlTimerStep100Frames(benchmark::State &state) {
    Controls &c = TheControls();
    VARIANT r;
    VariantInit(&r);
    for (auto _ : state) {
        c.animation->Put(u"AnimationEnable", Bool(true));
        for (int guard = 0; guard < 4 * kFrames; ++guard) {
            YxTestAdvanceClock(40);
            YxTestPump();
            c.animation->Get(u"AnimationEnable", &r);
            if (!r.boolVal) break;
        }
        if (r.boolVal) state.SkipWithError("the animation did not end");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

// ImageMagick decoding and coalescing the same file on one thread.
void BM_ImageMagickCoalesce(benchmark::State &state) {
    TheControls();
    const std::string cmd = "MAGICK_THREAD_LIMIT=1 convert -limit thread 1 '" + Dir() + "/anim.gif' -coalesce null:";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!BenchRun(cmd)) state.SkipWithError("convert");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

} // namespace

BENCHMARK(BM_ControlEffectPasses)->Args({2000, 16})->Args({2000, 1})->Args({1000, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDC16Times)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlTimerStep100Frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickCoalesce)->Unit(benchmark::kMillisecond)->UseManualTime();
