// The annotation window's repaint beside the libraries called directly, in
// one run: 1,000 rectangle and text annotations over a 2000 x 1500 24-bit
// picture in a 1280 x 960 window at fit zoom (WM_PAINT to YBWN_ANNDRAWN)
// beside Y_PaintDC and Y_AnnDraw of the same container into a DIB section
// (target 0.9x or better). Headless windows on the platform's virtual screen.
#include "bench_classlib.h"
#include "bench_dib.h"

#include <yx/yxclasslib.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Times a full repaint of an annotation window against the same painting done by direct calls. One
// Setup, built on first use, holds the window, its 1,000 annotations and an off-screen DC, and
// both benchmarks draw from its bitmap and container. Before any timing it checks that the window
// really shows annotations. The window's notices reach ParentProc, whose counter tells the repaint
// benchmark that the annotations were drawn.
constexpr int kW = 2000, kH = 1500, kCW = 1280, kCH = 960, kObjects = 1000;

int g_drawn = 0;
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == YBWN_ANNDRAWN) ++g_drawn;
    return DefWindowProcA(h, m, w, l);
}

struct Setup {
    Setup() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_ANNOTATE;
        if ((YBase::LoadLibraries(want) & want) != want) std::abort();
        YxTestSetScreen(32, 2560, 1600, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "YxBenchAnnParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxBenchAnnParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, kCW, kCH, nullptr,
                                 nullptr, nullptr, nullptr);
        window = std::make_unique<YAnnotationWindow>(parent, 1, WS_VISIBLE, 0, 0, kCW, kCH);
        if (!window->GetBitmapWnd()) std::abort();
        YBitmap picture(kW, kH, 24, ORDER_BGR, nullptr, TOP_LEFT, 0, ALLOC_MAPPED);
        bench_classlib::FillPicture(picture, kW, kH);
        window->Copy(picture);
        // At fit zoom the scale is 0.64 both ways (1280 / 2000 and 960 / 1500), so the picture
        // fills the client area exactly.
        window->SetZoomMode(0, 1);
        YAnnContainer *c = window->GetContainerObject();
        char text[] = "note";
        for (int i = 0; i < kObjects; ++i) {
            // Spreads the objects while keeping each 100 x 40 box inside the picture: i = 100
            // gives x = 3700 % 1880 = 1820 and y = 5300 % 1440 = 980.
            const double x = (i * 37) % (kW - 120), y = (i * 53) % (kH - 60);
            YAnnotation *o = i % 2 ? static_cast<YAnnotation *>(new YAnnRectangle(1))
                                   : static_cast<YAnnotation *>(new YAnnText(1));
            ANNRECT r{x, y, x + 100, y + 40};
            o->SetRect(&r);
            o->SetForeColor(RGB(i & 0xFF, 0, 255 - (i & 0xFF)), 0);
            if (i % 2 == 0) static_cast<YAnnText *>(o)->SetText(text, 0);
            o->SetVisible(1, 0, nullptr);
            c->Insert(*o, 0);
            o->SetHandle(nullptr); // the container keeps it
            // Frees only the C++ wrapper, which is why its handle has to be cleared first.
            delete o;
        }
        YxTestPump();
        dc = target.dc;
        // the window shows the annotations: it differs from the picture alone
        RECT src, csrc, dst, cdst;
        // The window's own destination rectangle places the plain copy where the window paints, so
        // the comparison below lines up pixel for pixel.
        window->GetRects(&src, &csrc, &dst, &cdst);
        RECT client{0, 0, kCW, kCH};
        PatBlt(dc, 0, 0, kCW, kCH, BLACKNESS);
        _pY_PaintDC(dc, window->GetHandle(), nullptr, nullptr, &dst, &client, SRCCOPY);
        std::vector<uint8_t> plain(size_t(kCW) * kCH * 3), shown(plain.size());
        YxTestReadDc(dc, 0, 0, kCW, kCH, plain.data());
        InvalidateRect(window->GetBitmapWnd(), nullptr, FALSE);
        // UpdateWindow sends WM_PAINT directly instead of queueing it, so the paint is over before
        // the pixels are read.
        UpdateWindow(window->GetBitmapWnd());
        YxTestReadWindow(window->GetBitmapWnd(), 0, 0, kCW, kCH, shown.data());
        size_t differ = 0;
        for (size_t i = 0; i < plain.size(); ++i) differ += plain[i] != shown[i];
        // The count is of bytes, three to a pixel, so at least 3,334 pixels must differ.
        if (differ < 10000) std::abort();
    }
    HWND parent = nullptr;
    std::unique_ptr<YAnnotationWindow> window;
    bench_dib::Dib32 target{kCW, kCH, 1};
    // Borrowed from target, which owns it; set late in the constructor.
    HDC dc = nullptr;
};

Setup &S() {
    static Setup s;
    return s;
}

void BM_AnnWindowRepaint(benchmark::State &state) {
    Setup &s = S();
    for (auto _ : state) {
        const int before = g_drawn;
        InvalidateRect(s.window->GetBitmapWnd(), nullptr, FALSE);
        UpdateWindow(s.window->GetBitmapWnd());
        // The repaint is synchronous, so exactly one notice must have arrived by now; otherwise
        // the timing would not cover one complete drawing.
        if (g_drawn != before + 1) state.SkipWithError("no YBWN_ANNDRAWN");
    }
}
BENCHMARK(BM_AnnWindowRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintDCAndAnnDraw(benchmark::State &state) {
    Setup &s = S();
    RECT src, csrc, dst, cdst;
    // Fetched once outside the loop, which holds as long as nothing here resizes or zooms the
    // window.
    s.window->GetRects(&src, &csrc, &dst, &cdst);
    RECT client{0, 0, kCW, kCH};
    ANNHANDLE c = static_cast<ANNHANDLE>(s.window->GetContainerObject()->GetHandle());
    for (auto _ : state) {
        PatBlt(s.dc, 0, 0, kCW, kCH, BLACKNESS);
        benchmark::DoNotOptimize(_pY_PaintDC(s.dc, s.window->GetHandle(), nullptr, nullptr, &dst, &client, SRCCOPY));
        benchmark::DoNotOptimize(_pY_AnnDraw(s.dc, &client, c));
    }
}
BENCHMARK(BM_PaintDCAndAnnDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
