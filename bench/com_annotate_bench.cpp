// The view control's repaint with 1,000 rectangle and 1,000 text
// annotations attached through the annotation object, beside the same
// Y_PaintDC and Y_AnnDraw calls made directly on the view's window DC, and
// beside the same view's repaint without the annotation object, in one run.
// the Raster's enum constants first: the libraries' headers name some of them as macros
#include "yxcomraster.h"
#include "yxcomannotate.h"

#include <benchmark/benchmark.h>
#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kPW = 1000, kPH = 800, kW = 1280, kH = 1024, kEach = 1000;

// Goes through uint32_t so that a handle with its top bit set is zero-extended. Straight from
// LONG, 0x80001000 would become 0xFFFFFFFF80001000 in a 64-bit pointer.
ANNHANDLE Ann(LONG h) { return reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h))); }

// Holds two views of the same picture, set up alike; only view gets the annotation object, so the
// difference between their repaints is the annotations' share.
struct Scene {
    std::string dir;
    std::unique_ptr<YxComTestHost> view, bare;
    IYorlRasterAnnotation *ann = nullptr;
    HWND wnd = nullptr;
    struct_YORL_Bitmap picture{};
    ANNHANDLE container = nullptr;

    Scene() {
        dir = bench_control::PrivateRegistry("yxcomannbench");
        CoInitialize(nullptr);
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        // Each server must be registered before the views and the annotation object are created by
        // program ID below. The modules are not closed again, so their code stays mapped.
        for (const char *so : {YX_COMRASTER_SO, YX_COMVIEW_SO, YX_COMANNOTATE_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            auto reg = m ? reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer")) : nullptr;
            if (!reg || FAILED(reg())) std::abort();
        }
        bench_control::MakePicture(&picture, kPW, kPH);
        view = std::make_unique<YxComTestHost>();
        if (FAILED(view->Create(u"YorlRasterView.YorlRasterView.121", "YorlBenchHost", kW, kH))) std::abort();
        view->Put(u"BorderStyle", I4(0));
        view->Put(u"Appearance", I4(0));
        VARIANT r;
        VariantInit(&r);
        view->Get(u"Raster", &r);
        IYorlRaster *raster = nullptr;
        // QueryInterface adds a reference of its own, so the variant can be cleared while raster
        // remains usable until its Release.
        if (r.vt != VT_DISPATCH || FAILED(r.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster))))
            std::abort();
        VariantClear(&r);
        HGLOBAL dib = Y_ConvertToDIB(&picture);
        // Starts at -1 so that a call which never writes its result is not taken for success.
        SHORT ret = -1;
        if (!dib || FAILED(raster->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(dib)), &ret)) || ret != 0) std::abort();
        GlobalFree(dib);
        raster->Release();
        wnd = view->ControlWindow();
        // the same view and picture without the annotation object, for the view's own share
        bare = std::make_unique<YxComTestHost>();
        if (FAILED(bare->Create(u"YorlRasterView.YorlRasterView.121", "YorlBenchHost", kW, kH))) std::abort();
        bare->Put(u"BorderStyle", I4(0));
        bare->Put(u"Appearance", I4(0));
        VariantInit(&r);
        bare->Get(u"Raster", &r);
        if (r.vt != VT_DISPATCH || FAILED(r.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster))))
            std::abort();
        VariantClear(&r);
        dib = Y_ConvertToDIB(&picture);
        if (!dib || FAILED(raster->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(dib)), &ret)) || ret != 0) std::abort();
        GlobalFree(dib);
        raster->Release();
        CLSID clsid{};
        // The annotation object is tied to view alone, and only once that view has its picture.
        if (FAILED(CLSIDFromProgID(u"YorlRasterAnnotation.YorlRasterAnnotation", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterAnnotation,
                                    reinterpret_cast<void **>(&ann))) ||
            FAILED(ann->put_AnnParentRasterView(view->Dispatch())))
            std::abort();
        ann->put_AnnUserMode(1);
        // The first 1,000 objects are rectangles and the next 1,000 texts, so the texts come later
        // in creation order.
        for (int i = 0; i < 2 * kEach; ++i) {
            LONG h = 0;
            const bool text = i >= kEach;
            ann->AnnCreate(text ? ANN_OBJECT_TEXT : ANN_OBJECT_RECT, VARIANT_TRUE, VARIANT_TRUE, &h, &ret);
            if (ret != 0) std::abort();
            // Scatters the objects the same way in every run: i = 30 gives 1110 % 940 = 170 and
            // 1590 % 770 = 50. The moduli leave room for the 60 x 30 size, so the largest corner
            // is (999, 799), inside the picture.
            const double x = (i * 37) % (kPW - 60), y = (i * 53) % (kPH - 30);
            ANNRECT rc{x, y, x + 60, y + 30};
            // The handle made through the COM object is used directly with the C annotation calls,
            // which works because both live in one process.
            Y_AnnSetRect(Ann(h), &rc);
            if (text) Y_AnnSetText(Ann(h), "Note", 0);
        }
        LONG c = 0;
        // Fetched for DirectPaint, which draws the very objects the view shows.
        ann->get_AnnContainer(&c);
        container = Ann(c);
        if (!container) std::abort();
    }
};

Scene &TheScene() {
    static Scene *s = new Scene; // kept for the process: the host's window outlives the benchmarks
    return *s;
}

// UpdateWindow sends WM_PAINT at once instead of leaving it to a message loop, so the painting is
// finished, and timed, when this returns.
__attribute__((noinline)) void WindowRepaint(HWND w) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
}

__attribute__((noinline)) void DirectPaint(HDC dc, struct_YORL_Bitmap *b, const RECT &src, const RECT &dst,
                                           ANNHANDLE container) {
    // The picture goes first, since annotations drawn before it would be painted over. Each
    // rectangle doubles as its own clip.
    Y_PaintDC(dc, b, &src, &src, &dst, &dst, SRCCOPY);
    Y_AnnDraw(dc, &dst, container);
}

void BM_ViewRepaintWithAnnotations(benchmark::State &state) {
    Scene &s = TheScene();
    for (auto _ : state) WindowRepaint(s.wnd);
}

void BM_ViewRepaintWithout(benchmark::State &state) {
    Scene &s = TheScene();
    HWND w = s.bare->ControlWindow();
    for (auto _ : state) WindowRepaint(w);
}

// The view's own rectangles, painted and drawn directly on its window DC.
void BM_PaintDCAndAnnDraw(benchmark::State &state) {
    Scene &s = TheScene();
    VARIANT r;
    LONG d[4] = {};
    const OLECHAR *names[4] = {u"DstLeft", u"DstTop", u"DstWidth", u"DstHeight"};
    // Asks the view where it shows the picture, so the direct paint covers the same area. Each
    // property is converted in place to a 32-bit integer before lVal is read.
    for (int i = 0; i < 4; ++i) {
        VariantInit(&r);
        s.view->Get(names[i], &r);
        VariantChangeType(&r, &r, 0, VT_I4);
        d[i] = r.lVal;
    }
    // The view reports width and height while RECT wants right and bottom: left 10 and width 100
    // give right 110.
    const RECT src{0, 0, kPW, kPH}, dst{d[0], d[1], d[0] + d[2], d[1] + d[3]};
    // Obtained once outside the loop, so the timing holds only the painting and drawing.
    HDC dc = GetDC(s.wnd);
    for (auto _ : state) DirectPaint(dc, &s.picture, src, dst, s.container);
    ReleaseDC(s.wnd, dc);
}

} // namespace

BENCHMARK(BM_ViewRepaintWithAnnotations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDCAndAnnDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepaintWithout)->Unit(benchmark::kMillisecond);
