// The raster view control's fitted repaint of a 4000 x 3000 24-bit picture
// in a 1280 x 1024 control, beside the display library's Y_PaintDC with the
// same rectangles on the same device context and beside the main control's
// fitted repaint, in one run.
// the Raster's enum constants first: the libraries' headers name some of them as macros
#include "yxcomraster.h"

#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kPW = 4000, kPH = 3000, kW = 1280, kH = 1024;

struct Views {
    std::string dir;
    std::unique_ptr<YxComTestHost> view, main;
    HWND viewWnd = nullptr, mainWnd = nullptr;
    struct_YORL_Bitmap picture{};

    Views() {
        dir = bench_control::PrivateRegistry("yxcomviewbench");
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        bench_control::ControlLibrary lib = bench_control::LoadControl();
        for (const char *so : {YX_COMRASTER_SO, YX_COMVIEW_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            auto reg = m ? reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer")) : nullptr;
            if (!reg || FAILED(reg())) std::abort();
        }
        bench_control::MakePicture(&picture, kPW, kPH);
        view = std::make_unique<YxComTestHost>();
        if (FAILED(view->Create(u"YorlRasterView.YorlRasterView.121", "YorlBenchHost", kW, kH))) std::abort();
        view->Put(u"BorderStyle", I4(0));
        view->Put(u"Appearance", I4(0));
        view->Put(u"PaintSizeMode", I2(3));
        VARIANT r;
        VariantInit(&r);
        view->Get(u"Raster", &r);
        IYorlRaster *raster = nullptr;
        if (r.vt != VT_DISPATCH || FAILED(r.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster))))
            std::abort();
        VariantClear(&r);
        // the picture goes over as a packed DIB
        HGLOBAL dib = Y_ConvertToDIB(&picture);
        SHORT ret = -1;
        if (!dib || FAILED(raster->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(dib)), &ret)) || ret != 0) std::abort();
        GlobalFree(dib);
        raster->Release();
        viewWnd = view->ControlWindow();
        main = std::make_unique<YxComTestHost>();
        if (FAILED(main->Create(u"Yorl.YorlCtrl.121", "YorlBenchHost", kW, kH))) std::abort();
        if (lib.setBitmap(main->Control(), &picture) != 1) std::abort();
        main->Put(u"PaintSizeMode", I2(3));
        mainWnd = main->ControlWindow();
    }
};

Views &TheViews() {
    static Views *v = new Views; // kept for the process: the hosts' windows outlive the benchmarks
    return *v;
}

// One repaint; kept out of line so that an instruction count can be taken
// of it alone (valgrind --toggle-collect).
__attribute__((noinline)) void WindowRepaint(HWND w) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
}

__attribute__((noinline)) void DirectPaint(HDC dc, struct_YORL_Bitmap *b, const RECT &src, const RECT &dst) {
    Y_PaintDC(dc, b, &src, &src, &dst, &dst, SRCCOPY);
}

void BM_ViewFitRepaint(benchmark::State &state) {
    Views &v = TheViews();
    for (auto _ : state) WindowRepaint(v.viewWnd);
}

// Y_PaintDC on the view's window DC with the rectangles the view paints with.
void BM_PaintDCFit(benchmark::State &state) {
    Views &v = TheViews();
    VARIANT r;
    LONG d[4] = {};
    const OLECHAR *names[4] = {u"DstLeft", u"DstTop", u"DstWidth", u"DstHeight"};
    for (int i = 0; i < 4; ++i) {
        VariantInit(&r);
        v.view->Get(names[i], &r);
        VariantChangeType(&r, &r, 0, VT_I4);
        d[i] = r.lVal;
    }
    const RECT src{0, 0, kPW, kPH}, dst{d[0], d[1], d[0] + d[2], d[1] + d[3]};
    HDC dc = GetDC(v.viewWnd);
    for (auto _ : state) DirectPaint(dc, &v.picture, src, dst);
    ReleaseDC(v.viewWnd, dc);
}

void BM_MainControlFitRepaint(benchmark::State &state) {
    Views &v = TheViews();
    for (auto _ : state) WindowRepaint(v.mainWnd);
}

} // namespace

BENCHMARK(BM_ViewFitRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDCFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainControlFitRepaint)->Unit(benchmark::kMillisecond);
