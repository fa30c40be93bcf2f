// A 100,000-object drawing (lines, polylines, polygons, rectangles,
// ellipses, arcs) at 1920 x 1080: the OpenGL engine's repaint of its window
// (the display list replayed) next to the GDI engine's full render of the
// same view, in one run. The OpenGL view places the drawing by its own
// projection, so the two pictures differ in scale, not in work.
#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>
#include <yxplat_testing.h>

#include "bench_vector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int W = 1920, H = 1080, N = 100000;

// Both views show the same drawing, centred.
void Build(_VECTORHANDLE *h) {
    benchvec::Build(h, W, H, N, 11, benchvec::Sixth::Rectangle);
    const _VECTORPOINT origin{W / 2.0, H / 2.0, 0, 0};
    Y_VecSetOrigin(h, &origin);
    Y_VecSetCamera(h, nullptr);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

struct Views {
    _VECTORHANDLE gdi, gl;
    HWND wnd = nullptr;
    HDC mem = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    int attach = 0;
    Views() {
        YxTestSetScreen(32, W, H, nullptr, 0);
        Build(&gdi);
        Build(&gl);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxBenchGlView";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "YxBenchGlView", nullptr, 0, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
        attach = Y_VecAttachToWindow(wnd, &gl, VECTOR_ENGINE_OPENGL, 0);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        mem = CreateCompatibleDC(nullptr);
        old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
    }
    ~Views() {
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        gl.bLocked = 0;
        Y_VecFree(&gl);
        Y_VecFree(&gdi);
        DestroyWindow(wnd);
    }
};

Views &TheViews() {
    static Views v;
    return v;
}

double g_gdiMs = 0, g_glMs = 0;

void BM_GdiFullRender(benchmark::State &state) {
    Views &v = TheViews();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Y_VecRenderDC(v.mem, &v.gdi, 1) != YX_OK) state.SkipWithError("the GDI render failed");
        g_gdiMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
}
BENCHMARK(BM_GdiFullRender)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenGLRepaint(benchmark::State &state) {
    Views &v = TheViews();
    if (v.attach != YX_OK) {
        state.SkipWithError("the OpenGL engine did not attach");
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (Y_VecPaint(nullptr, &v.gl, 1) != YX_OK) state.SkipWithError("the OpenGL repaint failed");
        g_glMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    if (g_gdiMs > 0 && g_glMs > 0) state.counters["gdi_over_gl"] = g_gdiMs / g_glMs;
}
BENCHMARK(BM_OpenGLRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
