// The I/O object's Load of a 6000 x 4000 baseline JPEG into a Raster (call
// to return) beside djpeg of the same file, the main control's Load and the
// engine's own Y_LoadFile, and FeedLoad in 64 KiB chunks beside Load, in one
// run.
#include "yxcomraster.h"

#include "yxcomio.h"

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Makes the test picture and both objects once for the whole run. A missing piece aborts the
// program, so the benchmarks use the members without checking them.
struct Fixture {
    Fixture() {
        char t[] = "/tmp/yxiobenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // The Raster's library is registered beside the I/O object's because both classes are
        // created below by ProgID.
        for (const char *so : {YX_COMRASTER_SO, YX_COMIO_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) std::abort();
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
        file = dir + "/big.jpg";
        // The fixed seed gives the same plasma picture on each run with the same tools. The path
        // is in single quotes for the shell, which works because the mkdtemp template has no quote
        // in it.
        const std::string make = "convert -size 6000x4000 -seed 3 plasma:fractal -depth 8 ppm:- | cjpeg -quality 85 > '" +
                                 file + "'";
        if (std::system(make.c_str()) != 0) std::abort();
        // The whole file is kept in memory so that the feed benchmark reads no disk inside its
        // loop.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        CLSID c;
        CLSIDFromProgID(u"YorlRaster.YorlRaster", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        CLSIDFromProgID(u"YorlRasterIO.YorlRasterIO", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterIO, reinterpret_cast<void **>(&io));
        if (!raster || !io) std::abort();
        // Char-by-char widening is enough here, since the path is plain ASCII. The string serves
        // both BM_IoLoad and BM_ControlLoad.
        std::u16string w(file.begin(), file.end());
        name = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir, file, bytes;
    IYorlRaster *raster = nullptr;
    IYorlRasterIO *io = nullptr;
    BSTR name = nullptr;
};

// Each benchmark calls this before its loop, so building the fixture falls outside the measured
// time.
Fixture &F() {
    static Fixture f;
    return f;
}

void BM_IoLoad(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        SHORT r = -1;
        // Each pass loads into the same Raster, over the picture the last pass left. r starts at
        // -1 so that an unwritten result reads as a failure.
        f.io->Load(f.raster, f.name, 0, 1, 1, &r);
        if (r != 0) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_IoLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineLoad(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        // The bitmap starts zeroed and is freed inside the loop, so the measured time includes
        // allocating and releasing the pixels. Success is 1 here, against 0 for the object.
        struct_YORL_Bitmap b{};
        if (Y_LoadBitmap(f.file.c_str(), &b, 0, 4, nullptr, nullptr) != 1) state.SkipWithError("load failed");
        Y_FreeBitmap(&b);
    }
}
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main control hosted as a form hosts it, loading the same file.
void BM_ControlLoad(benchmark::State &state) {
    // The library may call this function several times while it settles on an iteration count. The
    // control and its host are static, so they are created once, and outside the loop.
    Fixture &f = F();
    static bench_control::ControlLibrary lib = bench_control::LoadControl();
    static std::unique_ptr<YxComTestHost> host;
    if (!host) {
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"Yorl.YorlCtrl.121", "YorlIoBench", 640, 480))) std::abort();
    }
    // n only borrows the fixture's string. Calling VariantClear on it would free the name that
    // other benchmarks still use.
    VARIANT n;
    VariantInit(&n);
    n.vt = VT_BSTR;
    n.bstrVal = f.name;
    for (auto _ : state) {
        VARIANT r;
        VariantInit(&r);
        // FAILED covers the call itself and iVal the control's own return code, which is read only
        // when the call went through.
        if (FAILED(host->Call(u"Load", {n, I2(0), I4(1), I4(1)}, &r)) || r.iVal != 0)
            state.SkipWithError("control load failed");
    }
    (void)lib;
}
BENCHMARK(BM_ControlLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each pass also pays for starting a shell and the djpeg process. The output goes to /dev/null, so
// no disk write is counted.
void BM_Djpeg(benchmark::State &state) {
    Fixture &f = F();
    const std::string cmd = "djpeg '" + f.file + "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
}
// The decoding runs in a child process, whose CPU time is not this process's, so wall time is the
// figure to compare.
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 65,536-byte array carries each chunk in turn, and the copy into it is part of the measured
// time.
void BM_IoFeedLoad64K(benchmark::State &state) {
    Fixture &f = F();
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, 65536);
    VARIANT v;
    VariantInit(&v);
    // v borrows the array; the single SafeArrayDestroy after the loop frees it.
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    for (auto _ : state) {
        SHORT r = -1;
        f.io->StartFeedLoad(f.raster, 0, 1, 1, &r);
        for (size_t at = 0; at < f.bytes.size(); at += 65536) {
            // The last chunk may be short: 150,000 bytes would go as 65,536, 65,536 and 18,928.
            // FeedLoad is told n because the array keeps its full size.
            const size_t n = std::min<size_t>(65536, f.bytes.size() - at);
            void *p = nullptr;
            SafeArrayAccessData(sa, &p);
            std::memcpy(p, f.bytes.data() + at, n);
            // Releases the lock taken by SafeArrayAccessData before the array is handed to the
            // object.
            SafeArrayUnaccessData(sa);
            f.io->FeedLoad(&v, static_cast<LONG>(n), &r);
        }
        f.io->StopFeedLoad(&r);
        if (r != 0) state.SkipWithError("feed failed");
    }
    SafeArrayDestroy(sa);
}
BENCHMARK(BM_IoFeedLoad64K)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
