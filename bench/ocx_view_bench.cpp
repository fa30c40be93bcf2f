// The main control's view: repainting a 4000 x 3000 24-bit picture fitted
// into a 1280 x 1024 control on a 32-bit screen, beside pixman's
// nearest-filter composite of the same sizes, in the same run; and a one-line
// scroll (pixels moved plus the uncovered band) beside a full repaint of the
// same view.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPW = 4000, kPH = 3000, kW = 1280, kH = 1024;
constexpr int kFitW = 1280, kFitH = 960; // the picture's aspect in the control

struct Control {
    std::string dir;
    bench_control::ControlLibrary lib;
    std::unique_ptr<YxComTestHost> host;
    HWND wnd = nullptr;

    Control() {
        dir = bench_control::PrivateRegistry("yxocxviewbench");
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        lib = bench_control::LoadControl();
        if (!lib.setBitmap) std::abort();
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"Yorl.YorlCtrl.121", "YorlBenchHost", kW, kH))) std::abort();
        wnd = host->ControlWindow();
        struct_YORL_Bitmap b{};
        bench_control::MakePicture(&b, kPW, kPH);
        if (lib.setBitmap(host->Control(), &b) != 1) std::abort();
        Y_FreeBitmap(&b);
    }
    void Mode(SHORT mode) {
        host->Put(u"PaintSizeMode", I2(mode));
        InvalidateRect(wnd, nullptr, FALSE);
        UpdateWindow(wnd);
    }
};

Control &TheControl() {
    static Control *c = new Control; // kept for the process: the host's window outlives the benchmarks
    return *c;
}

void BM_ControlFitRepaint(benchmark::State &state) {
    Control &c = TheControl();
    c.Mode(3);
    for (auto _ : state) {
        InvalidateRect(c.wnd, nullptr, FALSE);
        UpdateWindow(c.wnd);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFitW * kFitH);
}

void BM_PixmanNearestFit(benchmark::State &state) {
    const int sstride = (kPW * 3 + 3) / 4 * 4, dstride = kFitW * 4;
    std::vector<uint32_t> src(static_cast<size_t>(sstride) * kPH / 4 + 1), dst(static_cast<size_t>(kFitW) * kFitH);
    auto *sb = reinterpret_cast<uint8_t *>(src.data());
    for (int y = 0; y < kPH; ++y)
        for (int x = 0; x < kPW; ++x) {
            uint8_t *p = sb + size_t(y) * sstride + size_t(x) * 3;
            p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    pixman_image_t *si = pixman_image_create_bits(PIXMAN_r8g8b8, kPW, kPH, src.data(), sstride);
    pixman_image_t *di = pixman_image_create_bits(PIXMAN_x8r8g8b8, kFitW, kFitH, dst.data(), dstride);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kPW) / kFitW), pixman_double_to_fixed(double(kPH) / kFitH));
    pixman_image_set_transform(si, &t);
    pixman_image_set_filter(si, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, 0, 0, kFitW, kFitH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFitW * kFitH);
    pixman_image_unref(si);
    pixman_image_unref(di);
}

// The picture at its own size: the view scrolls one line down and back, so
// the source rows of both bands stay in the cache as the full repaint's do.
void BM_ControlLineScroll(benchmark::State &state) {
    Control &c = TheControl();
    c.Mode(0);
    bool down = true;
    for (auto _ : state) {
        SendMessageA(c.wnd, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
        down = !down;
    }
}

// The view scrolls line by line to the bottom, then back to the top, and so
// on: every band shows source rows not read for a while.
void BM_ControlLineScrollSweep(benchmark::State &state) {
    Control &c = TheControl();
    c.Mode(0);
    bool down = true;
    for (auto _ : state) {
        const int before = GetScrollPos(c.wnd, SB_VERT);
        SendMessageA(c.wnd, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
        if (GetScrollPos(c.wnd, SB_VERT) == before) {
            down = !down;
            SendMessageA(c.wnd, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
        }
    }
}

void BM_ControlFullRepaint(benchmark::State &state) {
    Control &c = TheControl();
    c.Mode(0);
    for (auto _ : state) {
        InvalidateRect(c.wnd, nullptr, FALSE);
        UpdateWindow(c.wnd);
    }
}

} // namespace

BENCHMARK(BM_ControlFitRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearestFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlLineScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlLineScrollSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlFullRepaint)->Unit(benchmark::kMicrosecond);
