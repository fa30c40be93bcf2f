// A full-screen capture of a 1920 x 1080 virtual screen with a window on it,
// next to a plain BitBlt of the screen's DC into a DIB section (what a
// program capturing by hand would do: the same pixels, but no bitmap of the
// toolkit).
#include <benchmark/benchmark.h>

#include <yx/yxscreencapture.h>

#include <yxplat_testing.h>

namespace {

constexpr int kW = 1920, kH = 1080;

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void Screen() {
    static bool done = false;
    if (done) return;
    done = true;
    YxTestSetScreen(24, kW, kH, nullptr, 0);
    HDC s = GetDC(nullptr);
    HBRUSH b = CreateSolidBrush(RGB(10, 120, 30));
    RECT r{0, 0, kW, kH};
    FillRect(s, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    ReleaseDC(nullptr, s);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "ScrBenchWindow";
    RegisterClassA(&wc);
    CreateWindowExA(0, "ScrBenchWindow", "", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr, nullptr, nullptr, nullptr);
    YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    Y_SetCaptureOption(&o);
}

void BM_CaptureFullScreen(benchmark::State &state) {
    Screen();
    struct_YORL_Bitmap bm{};
    for (auto _ : state) {
        if (Y_CaptureFullScreen(&bm, nullptr, nullptr, nullptr) != 1) state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(bm.nWidth);
    }
    Y_FreeBitmap(&bm);
}
BENCHMARK(BM_CaptureFullScreen)->Unit(benchmark::kMillisecond);

// As the control captures: its image freed first, a new bitmap each time.
void BM_CaptureFullScreenFreshBitmap(benchmark::State &state) {
    Screen();
    struct_YORL_Bitmap bm{};
    for (auto _ : state) {
        if (bm.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bm);
        if (Y_CaptureFullScreen(&bm, nullptr, nullptr, nullptr) != 1) state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(bm.nWidth);
    }
    Y_FreeBitmap(&bm);
}
BENCHMARK(BM_CaptureFullScreenFreshBitmap)->Unit(benchmark::kMillisecond);

void BM_BitBltScreenDC(benchmark::State &state) {
    Screen();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    for (auto _ : state) {
        // a new section each time, as each capture makes its own image
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
        HDC s = GetDC(nullptr);
        BitBlt(mem, 0, 0, kW, kH, s, 0, 0, SRCCOPY);
        ReleaseDC(nullptr, s);
        benchmark::DoNotOptimize(bits);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
    }
}
BENCHMARK(BM_BitBltScreenDC)->Unit(benchmark::kMillisecond);

} // namespace
