// The vector control's Load of a 50,000-entity DXF, to the end of its
// repaint, beside the direct calls it stands on: Y_VecLoadFile and one
// Y_VecPaintDC of the same window size, in the same run.
#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "variants.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kEntities = 50000, kW = 640, kH = 480;

// An R12 drawing on three layers: lines, circles and arcs in a grid.
void WriteDxf(const std::string &path) {
    std::ofstream f(path);
    f << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n";
    for (const char *l : {"a", "b", "c"}) f << "0\nLAYER\n2\n" << l << "\n70\n0\n62\n1\n6\nCONTINUOUS\n";
    f << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kEntities; ++i) {
        const double x = (i % 250) * 4.0, y = (i / 250) * 4.0;
        const char *layer = i % 3 == 0 ? "a" : i % 3 == 1 ? "b" : "c";
        switch (i % 3) {
        case 0: f << "0\nLINE\n8\n" << layer << "\n10\n" << x << "\n20\n" << y << "\n11\n" << x + 3 << "\n21\n" << y + 2 << "\n"; break;
        case 1: f << "0\nCIRCLE\n8\n" << layer << "\n10\n" << x << "\n20\n" << y << "\n40\n1.5\n"; break;
        default:
            f << "0\nARC\n8\n" << layer << "\n10\n" << x << "\n20\n" << y << "\n40\n1.2\n50\n15\n51\n200\n";
            break;
        }
    }
    f << "0\nENDSEC\n0\nEOF\n";
}

struct Fixture {
    std::string dir, file;
    void *module = nullptr;
    Fixture() {
        char t[] = "/tmp/yxcomvectorbench.XXXXXX";
        if (!mkdtemp(t)) std::abort();
        dir = t;
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        file = dir + "/grid.dxf";
        WriteDxf(file);
        CoInitialize(nullptr);
        module = dlopen(YX_COMVECTOR_SO, RTLD_NOW | RTLD_LOCAL);
        auto reg = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
        if (!reg || FAILED(reg())) std::abort();
    }
    ~Fixture() {
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_ControlLoad(benchmark::State &state) {
    Fixture &f = F();
    std::u16string wide(f.file.begin(), f.file.end());
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(wide.c_str());
    // a fresh control each time: the kernel's empty keeps the pools of the
    // drawing before, which later loads pay for
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"YorlVector.YorlVectorCtrl", "YxVectorBench", kW, kH))) std::abort();
        state.ResumeTiming();
        VARIANT r;
        VariantInit(&r);
        if (FAILED(host->Call(u"Load", {name}, &r)) || r.iVal != 0) state.SkipWithError("Load failed");
        state.PauseTiming();
        state.counters["events"] = static_cast<double>(host->Events().size());
        host->Destroy();
        state.ResumeTiming();
    }
    VariantClear(&name);
}
BENCHMARK(BM_ControlLoad)->Unit(benchmark::kMillisecond);

void BM_DirectLoadAndPaintDC(benchmark::State &state) {
    Fixture &f = F();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    const RECT all{0, 0, kW, kH};
    for (auto _ : state) {
        state.PauseTiming();
        _VECTORHANDLE h{};
        h.nSize = 737;
        Y_VecInit(&h);
        state.ResumeTiming();
        if (Y_VecLoadFile(f.file.c_str(), &h, nullptr, nullptr) != 1) state.SkipWithError("load failed");
        Y_VecSetViewport(&h, &all);
        Y_VecPaintDC(dc, &h, kW, kH, &all, &all, &all, &all, 1);
        state.PauseTiming();
        Y_VecFree(&h);
        state.ResumeTiming();
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
}
BENCHMARK(BM_DirectLoadAndPaintDC)->Unit(benchmark::kMillisecond);

} // namespace
