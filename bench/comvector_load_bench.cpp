// The vector control's Load of a 50,000-entity DXF written by ezdxf, to the
// end of its repaint, beside the direct calls it stands on (Y_VecLoadFile
// and one Y_VecPaintDC of the same window size) and beside ezdxf's own
// readfile, in the same run.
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

const char kFixtures[] = YX_SOURCE_DIR "/com/vector/tests/vector_fixtures.py";

std::string Output(const std::string &cmd) {
    std::string out;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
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
        // an R12 drawing ezdxf writes: lines, circles and arcs on three layers
        file = dir + "/grid.dxf";
        Output(std::string("/usr/bin/python3 ") + kFixtures + " big " + file + " " + std::to_string(kEntities));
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
        // the events reach the container, which keeps none: its recording
        // is the test container's own cost, not the control's
        host->KeepEvents(false);
        state.ResumeTiming();
        VARIANT r;
        VariantInit(&r);
        if (FAILED(host->Call(u"Load", {name}, &r)) || r.iVal != 0) state.SkipWithError("Load failed");
        state.PauseTiming();
        state.counters["events"] = static_cast<double>(host->EventCount());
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

// ezdxf's readfile of the same file, timed inside the interpreter.
void BM_EzdxfReadfile(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        const std::string out = Output(std::string("/usr/bin/python3 ") + kFixtures + " read " + f.file);
        const size_t sp = out.find(' ');
        if (sp == std::string::npos || std::atoi(out.c_str()) != kEntities) {
            state.SkipWithError("ezdxf did not read the file");
            break;
        }
        state.SetIterationTime(std::atof(out.c_str() + sp + 1));
    }
}
BENCHMARK(BM_EzdxfReadfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
