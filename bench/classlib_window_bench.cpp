// The bitmap window's costs beside the display library's, in one run: a
// full repaint of a 4000 x 3000 24-bit picture in a 1920 x 1080 window at
// fit zoom (WM_PAINT to YBWN_PAINTDONE) beside Y_PaintDC of the same
// rectangles into a DIB section, and a 100-step ScrollBy pan at 100 percent
// beside as many Y_PaintDC paints of the uncovered strips (targets 0.9x or
// better each). Headless windows on the platform's virtual screen.
#include "bench_classlib.h"
#include "bench_dib.h"

#include <yx/yxclasslib.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 4000, kH = 3000, kCW = 1920, kCH = 1080;

int g_done = 0;
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == YBWN_PAINTDONE) ++g_done;
    return DefWindowProcA(h, m, w, l);
}

struct Setup {
    Setup() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_EFFECTS;
        if (YBase::LoadLibraries(want) != want) std::abort();
        YxTestSetScreen(32, 2560, 1600, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x73000));
        wc.lpszClassName = "YxBenchParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxBenchParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, kCW, kCH, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        window = std::make_unique<YBitmapWindow>();
        if (!window->CreateWnd(parent, 1, WS_VISIBLE, 0, 0, kCW, kCH)) std::abort();
        YBitmap picture(kW, kH, 24, ORDER_BGR, nullptr, TOP_LEFT, 0, ALLOC_MAPPED);
        bench_classlib::FillPicture(picture, kW, kH);
        window->Copy(picture);
        YxTestPump();
        // the peer's target: a DIB section of the client size
        dc = target.dc;
    }
    RECT Dst() {
        RECT s, cs, d, cd;
        window->GetRects(&s, &cs, &d, &cd);
        return d;
    }
    HWND parent = nullptr;
    std::unique_ptr<YBitmapWindow> window;
    bench_dib::Dib32 target{kCW, kCH, 1};
    HDC dc = nullptr;
};

Setup &S() {
    static Setup s;
    return s;
}

void BM_WindowRepaintFit(benchmark::State &state) {
    Setup &s = S();
    s.window->SetZoomMode(0, 1);
    YxTestPump();
    for (auto _ : state) {
        const int before = g_done;
        InvalidateRect(s.window->GetBitmapWnd(), nullptr, FALSE);
        UpdateWindow(s.window->GetBitmapWnd());
        if (g_done != before + 1) state.SkipWithError("no YBWN_PAINTDONE");
    }
}
BENCHMARK(BM_WindowRepaintFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintDCFit(benchmark::State &state) {
    Setup &s = S();
    s.window->SetZoomMode(0, 1);
    YxTestPump();
    const RECT dst = s.Dst();
    RECT client{0, 0, kCW, kCH};
    // the window's paint: the background outside the picture, then the picture
    for (auto _ : state) {
        PatBlt(s.dc, 0, 0, kCW, kCH, BLACKNESS);
        benchmark::DoNotOptimize(_pY_PaintDC(s.dc, s.window->GetHandle(), nullptr, nullptr, &dst, &client, SRCCOPY));
    }
}
BENCHMARK(BM_PaintDCFit)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSteps = 100, kStep = 10;

void BM_WindowScrollPan(benchmark::State &state) {
    Setup &s = S();
    s.window->SetZoomPercent(100);
    YxTestPump();
    int direction = 1;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) s.window->ScrollBy(direction * kStep, 0);
        direction = -direction;
    }
}
BENCHMARK(BM_WindowScrollPan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintDCStrips(benchmark::State &state) {
    Setup &s = S();
    s.window->SetZoomPercent(100);
    YxTestPump();
    RECT dst = s.Dst();
    int direction = 1;
    for (auto _ : state) {
        // as the window pans: there and back on alternate rounds, each step
        // the picture moved and the strip it uncovered painted
        for (int i = 0; i < kSteps; ++i) {
            OffsetRect(&dst, -direction * kStep, 0);
            if (direction > 0) {
                BitBlt(s.dc, 0, 0, kCW - kStep, kCH, s.dc, kStep, 0, SRCCOPY);
                RECT strip{kCW - kStep - 3, 0, kCW, kCH};
                benchmark::DoNotOptimize(
                    _pY_PaintDC(s.dc, s.window->GetHandle(), nullptr, nullptr, &dst, &strip, SRCCOPY));
            } else {
                BitBlt(s.dc, kStep, 0, kCW - kStep, kCH, s.dc, 0, 0, SRCCOPY);
                RECT strip{0, 0, kStep + 3, kCH};
                benchmark::DoNotOptimize(
                    _pY_PaintDC(s.dc, s.window->GetHandle(), nullptr, nullptr, &dst, &strip, SRCCOPY));
            }
        }
        direction = -direction;
    }
}
BENCHMARK(BM_PaintDCStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
