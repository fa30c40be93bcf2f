// The vector control's automation mode beside the kernel call it stands on,
// in the same run: 500 rectangles drawn by test-mouse drags over a hosted
// control (container, automation library with its undo snapshots, drawing,
// repaint) beside the same 500 rectangles given to Y_VecAddObject on the
// hosted control's drawing, each repainted by the control's event callback.
#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yx/yxveckernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "variants.h"
#include "vectorlink.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Draws the same set of rectangles in two ways, by simulated mouse drags and by direct kernel
// calls. A shared fixture registers the control library once, and each pass then hosts a new
// control, so its drawing starts empty. Hosting, setup, counting and teardown run with the clock
// paused. The final object count proves that each drag or call produced one rectangle.
constexpr int kRects = 500, kW = 400, kH = 300;
constexpr LONG kRectTool = 4;

struct Fixture {
    void *module = nullptr;
    Fixture() {
        char t[] = "/tmp/yxcomvecautbench.XXXXXX";
        if (!mkdtemp(t)) std::abort();
        // mkdtemp has filled in the name within t. The variable must be set before the library
        // registers itself, so that registration goes to this private folder.
        setenv("YX_REGISTRY_DIR", t, 1);
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        CoInitialize(nullptr);
        module = dlopen(YX_COMVECTOR_SO, RTLD_NOW | RTLD_LOCAL);
        auto reg = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
        if (!reg || FAILED(reg())) std::abort();
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

std::unique_ptr<YxComTestHost> Hosted() {
    auto host = std::make_unique<YxComTestHost>();
    if (FAILED(host->Create(u"YorlVector.YorlVectorCtrl", "YxVectorAutBench", kW, kH))) std::abort();
    host->KeepEvents(false);
    return host;
}

// The property yields a 32-bit token, which the lookup turns into the drawing's pointer. The
// drawing is the hosted control's own, so use the pointer only until the host is destroyed.
_VECTORHANDLE *DrawingOf(YxComTestHost &host) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(host.Get(u"Vector", &v))) std::abort();
    return static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, v.lVal));
}

int CountObjects(_VECTORHANDLE *vec) {
    int n = 0;
    Y_VecEnumObjects(
        vec, [](_VECTORHANDLE *, _VECTOROBJECT *, void *u) { return ++*static_cast<int *>(u), 1; }, &n, 0);
    return n;
}

// The i-th rectangle's corners, spread over the window.
RECT Corners(int i) {
    // The moduli keep each rectangle inside the 400 x 300 window: x is at most 329 and the width
    // at most 69, so right stays within 398, and bottom likewise within 298. For i = 0 the result
    // is 10, 10, 50, 40.
    const int x = 10 + (i * 37) % (kW - 80), y = 10 + (i * 23) % (kH - 60);
    return RECT{x, y, x + 40 + i % 30, y + 30 + i % 20};
}

void BM_AutomationDrags(benchmark::State &state) {
    F();
    for (auto _ : state) {
        // A new control per pass keeps the expected count at exactly kRects and stops earlier
        // rectangles from adding to the repaint cost.
        state.PauseTiming();
        auto host = Hosted();
        if (FAILED(host->Put(u"VectorUserMode", I4(1)))) std::abort();
        VARIANT props;
        VariantInit(&props);
        if (FAILED(host->Get(u"AutomationProps", &props)) || props.vt != VT_DISPATCH) std::abort();
        DISPID tool = 0;
        // A writable array, because GetIDsOfNames takes non-const string pointers.
        OLECHAR name[] = u"CurrentTool";
        LPOLESTR names[] = {name};
        VARIANT rect = I4(kRectTool);
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS dp{&rect, &put, 1, 1};
        if (FAILED(props.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &tool)) ||
            FAILED(props.pdispVal->Invoke(tool, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr)))
            std::abort();
        // Drops the reference to the properties object, which is needed only to choose the tool.
        VariantClear(&props);
        HWND w = host->ControlWindow();
        _VECTORHANDLE *vec = DrawingOf(*host);
        state.ResumeTiming();
        for (int i = 0; i < kRects; ++i) {
            const RECT r = Corners(i);
            // One drag is a press, a move to the middle, a move to the far corner and a release
            // there. For i = 0 the points are 10,10, then 30,25, then 50,40 twice. The release
            // carries no button flag, since the button is up by then.
            YxTestMouse(w, WM_LBUTTONDOWN, r.left, r.top, MK_LBUTTON);
            YxTestMouse(w, WM_MOUSEMOVE, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
            YxTestMouse(w, WM_MOUSEMOVE, r.right, r.bottom, MK_LBUTTON);
            YxTestMouse(w, WM_LBUTTONUP, r.right, r.bottom, 0);
        }
        state.PauseTiming();
        // Counting must come before Destroy, while the control's drawing still exists.
        if (CountObjects(vec) != kRects) state.SkipWithError("the drags did not give 500 rectangles");
        host->Destroy();
        // The clock has to run again before the pass ends, because the next pass starts by pausing
        // it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutomationDrags)->Unit(benchmark::kMillisecond);

void BM_AddObjectAndRepaint(benchmark::State &state) {
    F();
    for (auto _ : state) {
        state.PauseTiming();
        auto host = Hosted();
        _VECTORHANDLE *vec = DrawingOf(*host);
        _VECTORLAYERDESC desc{};
        desc.nSize = sizeof desc;
        std::strcpy(desc.szName, "Layer 1");
        desc.bVisible = 1;
        _VECTORLAYER layer{8, 0};
        // Automation mode is not switched on here, so the benchmark adds a layer itself and names
        // it in each add below.
        if (Y_VecAddLayer(vec, &desc, &layer, 0) != 1) std::abort();
        state.ResumeTiming();
        for (int i = 0; i < kRects; ++i) {
            const RECT c = Corners(i);
            const POINT a{c.left, c.top}, b{c.right, c.bottom};
            _VECTORRECTANGLE r{};
            Y_VecInitObject(&r.Object);
            // Corners gives window pixels, while the object stores logical coordinates, so both
            // points are converted through this drawing. The conversion is part of the timed work.
            Y_VecPhysicalToLogical(vec, &r.Point[0], &a);
            Y_VecPhysicalToLogical(vec, &r.Point[1], &b);
            r.Pen.nSize = sizeof r.Pen;
            r.Pen.LogPen.lopnWidth.x = 1;
            r.Brush.nSize = sizeof r.Brush;
            _VECTOROBJECT made{};
            // the control's event callback repaints after the add
            if (Y_VecAddObject(vec, &layer, VECTOR_RECTANGLE, &r, &made) != 1) state.SkipWithError("add failed");
        }
        state.PauseTiming();
        if (CountObjects(vec) != kRects) state.SkipWithError("not 500 rectangles");
        host->Destroy();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddObjectAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace
