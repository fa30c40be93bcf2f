// The vector and animation windows' costs beside their peers, in one run:
// a repaint of a 50,000-entity drawing in a 1000 x 800 vector window
// (WM_PAINT through the window; from the engine's back buffer, and rendered
// again as after a change) beside Y_VecPaintDC of the same drawing and
// view into a DIB section of that size (target 0.95x or better); and the 100
// frames of a 640 x 480 GIF composed and shown by the animation window's
// timer steps on the virtual clock beside ImageMagick's
// `convert -coalesce null:` on one thread (the whole command, as a user runs
// it; target 2x or better). Headless windows on the platform's virtual
// screen.
#include "bench_dib.h"
#include "bench_vector.h"

#include <yx/yxclasslib.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kVW = 1000, kVH = 800, kEntities = 50000;
constexpr int kAW = 640, kAH = 480, kFrames = 100;

int g_paints = 0;
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == VWN_PAINT) ++g_paints;
    return DefWindowProcA(h, m, w, l);
}

struct Setup {
    Setup() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_VECKERNEL;
        if (YBase::LoadLibraries(want) != want) std::abort();
        YxTestSetScreen(32, 2560, 1600, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x75000));
        wc.lpszClassName = "YxBenchVecAnimParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxBenchVecAnimParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 1000, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        // the drawing, shown without scroll bars so that the client is the
        // whole 1000 x 800
        vector = std::make_unique<YVectorWindow>();
        if (!vector->CreateWnd(parent, 1, WS_VISIBLE, 0, 0, kVW, kVH)) std::abort();
        vector->EnableAutoScroll(0);
        _VECTORHANDLE built;
        benchvec::Build(&built, kVW, kVH, kEntities, 7, benchvec::Sixth::Rectangle);
        if (vector->SetHandle(&built, 1) != 1) std::abort();
        if (vector->SetEngine(VECTOR_ENGINE_GDI, 1) != 1) std::abort();
        vector->ResetView(127);
        YxTestPump();
        // the animation: 100 frames by ffmpeg's GIF encoder
        char dir[] = "/tmp/yxbenchvaXXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder = dir;
        gif = folder + "/anim.gif";
        const std::string make = "ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 100 '" + gif + "'";
        if (std::system(make.c_str()) != 0) std::abort();
        anim = std::make_unique<YAnimationWindow>();
        if (!anim->CreateWnd(parent, 2, WS_VISIBLE, 0, 0, kAW, kAH)) std::abort();
        std::string name = gif;
        if (anim->Load(name.data(), 24, ORDER_BGR, 0, nullptr) != 1 || anim->GetCount() != kFrames) std::abort();
        YxTestPump();
    }
    ~Setup() { std::system(("rm -rf '" + folder + "'").c_str()); }
    HWND parent = nullptr;
    std::unique_ptr<YVectorWindow> vector;
    std::unique_ptr<YAnimationWindow> anim;
    bench_dib::Dib32 target{kVW, kVH, 1};
    std::string folder, gif;
};

Setup &S() {
    static Setup s;
    return s;
}

void BM_VectorWindowRepaint(benchmark::State &state) {
    Setup &s = S();
    for (auto _ : state) {
        const int before = g_paints;
        InvalidateRect(s.vector->GetVectorWnd(), nullptr, FALSE);
        UpdateWindow(s.vector->GetVectorWnd());
        if (g_paints != before + 1) state.SkipWithError("no VWN_PAINT");
    }
    state.counters["entities"] = kEntities;
}
BENCHMARK(BM_VectorWindowRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the drawing marked changed, as every change of it does:
// the engine renders it again instead of showing its back buffer.
void BM_VectorWindowRepaintRendered(benchmark::State &state) {
    Setup &s = S();
    for (auto _ : state) {
        const int before = g_paints;
        s.vector->GetHandle()->dwRepaint |= 1;
        InvalidateRect(s.vector->GetVectorWnd(), nullptr, FALSE);
        UpdateWindow(s.vector->GetVectorWnd());
        if (g_paints != before + 1) state.SkipWithError("no VWN_PAINT");
    }
    state.counters["entities"] = kEntities;
}
BENCHMARK(BM_VectorWindowRepaintRendered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VecPaintDC(benchmark::State &state) {
    Setup &s = S();
    RECT vp;
    s.vector->GetVectorVisibleRect(&vp);
    for (auto _ : state) {
        if (_pY_VecPaintDC(s.target.dc, s.vector->GetHandle(), kVW, kVH, nullptr, nullptr, &vp, nullptr, 1) != 1)
            state.SkipWithError("Y_VecPaintDC failed");
        benchmark::DoNotOptimize(s.target.bits[0]);
    }
}
BENCHMARK(BM_VecPaintDC)->Unit(benchmark::kMillisecond)->UseRealTime();

bool PlayToTheEnd(YAnimationWindow &anim) {
    if (anim.PlayAnimation() != 1) return false;
    YxTestAdvanceClock(10);
    YxTestPump();
    while (anim.IsPlaying()) {
        const int wait = anim.GetRemainingDelay();
        YxTestAdvanceClock(DWORD(wait > 10 ? wait : 10));
        YxTestPump();
    }
    return true;
}

// One playback from the first tick to the end: each step the clock moves
// by the frame's remaining delay and the window's thread reads its timer.
void BM_AnimationTimerSteps(benchmark::State &state) {
    Setup &s = S();
    for (auto _ : state) {
        if (!PlayToTheEnd(*s.anim)) state.SkipWithError("no playback");
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_AnimationTimerSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the file's load first, as convert reads it too.
void BM_AnimationLoadAndTimerSteps(benchmark::State &state) {
    Setup &s = S();
    for (auto _ : state) {
        std::string name = s.gif;
        if (s.anim->Load(name.data(), 24, ORDER_BGR, 0, nullptr) != 1) state.SkipWithError("no load");
        if (!PlayToTheEnd(*s.anim)) state.SkipWithError("no playback");
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_AnimationLoadAndTimerSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertCoalesce(benchmark::State &state) {
    Setup &s = S();
    const std::string command = "convert -limit thread 1 '" + s.gif + "' -coalesce null:";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_ConvertCoalesce)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
