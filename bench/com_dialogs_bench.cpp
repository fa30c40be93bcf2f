// The dialog control: the property grid's 2,018 Effect strings through
// GetPredefinedStrings, beside the same counted string array built straight
// from the effects library's names table; and GetAngle with a script that
// presses OK at once, beside Y_DlgGetAngle called directly with the same
// bitmap and script, in one run.
// the type libraries' enum constants first: the dialog library's header names some of them as macros
#include "yxcomraster.h"
#include "yxcomdialogs.h"

#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxdialogs.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct EffectName {
    int code;
    const char *name;
};
const EffectName kEffectNames[] = {
#include "effect_names.inc"
};

struct Dialogs {
    std::unique_ptr<YxComTestHost> host;
    IYorlRasterDlg *control = nullptr;
    IPerPropertyBrowsing *browse = nullptr;
    IYorlRaster *raster = nullptr;
    struct_YORL_Bitmap *bitmap = nullptr;

    Dialogs() {
        std::string dir = "/tmp/yxcomdlgbench.XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        for (const char *so : {YX_COMRASTER_SO, YX_COMDLG_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            auto reg = m ? reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer")) : nullptr;
            if (!reg || FAILED(reg())) std::abort();
        }
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"YorlRasterDlg.YorlRasterDlg", "YorlBenchHost", 32, 32))) std::abort();
        IUnknown *c = host->Control();
        if (FAILED(c->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&control))) ||
            FAILED(c->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&browse))))
            std::abort();
        CLSID cls{};
        SHORT r = -1;
        if (FAILED(CLSIDFromProgID(u"YorlRaster.YorlRaster", &cls)) ||
            FAILED(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster,
                                    reinterpret_cast<void **>(&raster))) ||
            FAILED(raster->CreateBitmap(64.0f, 64.0f, 24, &r)))
            std::abort();
        control->put_Raster(raster);
        control->put_UIFlags(DLG_IMG_ROTATE);
        // the Raster's own bitmap, as the control takes it
        LONG block = 0;
        raster->get_Bitmap(&block);
        HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(block));
        auto *b = h ? static_cast<BITMAPHANDOVER *>(GlobalLock(h)) : nullptr;
        bitmap = b ? b->pBitmap : nullptr;
        if (h) GlobalUnlock(h);
        if (!bitmap) std::abort();
    }
};

Dialogs &TheDialogs() {
    static Dialogs *d = new Dialogs; // kept for the process: the host's window outlives the benchmarks
    return *d;
}

void FreeStrings(CALPOLESTR &s, CADWORD &c) {
    for (ULONG i = 0; i < s.cElems; ++i) CoTaskMemFree(s.pElems[i]);
    CoTaskMemFree(s.pElems);
    CoTaskMemFree(c.pElems);
}

// Kept out of line so that an instruction count can be taken of each alone
// (valgrind --toggle-collect).
__attribute__((noinline)) void ControlStrings(IPerPropertyBrowsing *browse, CALPOLESTR *s, CADWORD *c) {
    if (browse->GetPredefinedStrings(71, s, c) != S_OK) std::abort();
}

// What a control hands the grid: code, " - " and name, each a task string.
__attribute__((noinline)) void DirectStrings(CALPOLESTR *s, CADWORD *c) {
    const size_t n = sizeof kEffectNames / sizeof kEffectNames[0];
    s->pElems = static_cast<LPOLESTR *>(CoTaskMemAlloc(n * sizeof(LPOLESTR)));
    c->pElems = static_cast<DWORD *>(CoTaskMemAlloc(n * sizeof(DWORD)));
    for (size_t i = 0; i < n; ++i) {
        char text[160];
        const int len = std::snprintf(text, sizeof text, "%d - %s", kEffectNames[i].code, kEffectNames[i].name);
        auto *w = static_cast<LPOLESTR>(CoTaskMemAlloc((static_cast<size_t>(len) + 1) * sizeof(OLECHAR)));
        for (int k = 0; k <= len; ++k) w[k] = static_cast<unsigned char>(text[k]);
        s->pElems[i] = w;
        c->pElems[i] = static_cast<DWORD>(kEffectNames[i].code);
    }
    s->cElems = c->cElems = static_cast<ULONG>(n);
}

void BM_EffectStringsFromControl(benchmark::State &state) {
    Dialogs &d = TheDialogs();
    for (auto _ : state) {
        CALPOLESTR s{};
        CADWORD c{};
        ControlStrings(d.browse, &s, &c);
        benchmark::DoNotOptimize(s.pElems);
        FreeStrings(s, c);
    }
}

void BM_EffectStringsFromNamesTable(benchmark::State &state) {
    for (auto _ : state) {
        CALPOLESTR s{};
        CADWORD c{};
        DirectStrings(&s, &c);
        benchmark::DoNotOptimize(s.pElems);
        FreeStrings(s, c);
    }
}

BOOL PressOk(HWND dialog, void *) {
    YxTestDlgClick(dialog, IDOK);
    return TRUE;
}

__attribute__((noinline)) void ShowMethod(IYorlRasterDlg *control) {
    SHORT r = -1;
    if (FAILED(control->GetAngle(0, &r)) || r != 0) std::abort();
}

__attribute__((noinline)) void DirectDialog(struct_YORL_Bitmap *bitmap) {
    int32_t angle = 0;
    uint32_t flag = 1, resize = 0;
    COLORREF back = 0xFF0000;
    if (Y_DlgGetAngle(nullptr, bitmap, &angle, &flag, &resize, &back, DLG_IMG_ROTATE, nullptr, nullptr) != 1)
        std::abort();
}

void BM_GetAngleShowMethod(benchmark::State &state) {
    Dialogs &d = TheDialogs();
    YxTestSetDialogScript(PressOk, nullptr);
    for (auto _ : state) ShowMethod(d.control);
    YxTestSetDialogScript(nullptr, nullptr);
}

void BM_GetAngleDirect(benchmark::State &state) {
    Dialogs &d = TheDialogs();
    YxTestSetDialogScript(PressOk, nullptr);
    for (auto _ : state) DirectDialog(d.bitmap);
    YxTestSetDialogScript(nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_EffectStringsFromControl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectStringsFromNamesTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetAngleShowMethod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetAngleDirect)->Unit(benchmark::kMicrosecond);
