// The DICOM control's LoadDS and GetBitmapListValue of every frame of a
// 100-frame 512 x 512 16-bit lossless JPEG file (made by dcmcjpeg +e1 from a
// series pydicom writes), beside dcmdjpeg decoding the same file as a whole
// process. Run with --benchmark_enable_random_interleaving=true so that the
// two alternate on a shared machine.
#include "yxcomdicom.h" // before the engine's header, whose constants are macros

#include <yx/yxkernel.h>

#include "bench_dicom.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Fixture {
    Fixture() {
        char t[] = "/tmp/yxcomdicombenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        void *m = dlopen(YX_COMDICOM_SO, RTLD_NOW | RTLD_LOCAL);
        if (!m) std::abort();
        reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        const std::string native = dir + "/native16.dcm";
        file = dir + "/lossless16.dcm";
        if (!MakeDicomSeries(native, 16, 16, 100) || std::system(("dcmcjpeg +e1 '" + native + "' '" + file + "'").c_str()) != 0)
            std::abort();
        CLSID c;
        CLSIDFromProgID(u"YorlDICOM.YorlDICOMCtrl.121", &c);
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlDICOM, reinterpret_cast<void **>(&dc));
        if (!dc) std::abort();
        std::u16string w(file.begin(), file.end());
        name = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir, file;
    IYorlDICOM *dc = nullptr;
    BSTR name = nullptr;
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_ControlLoadAndDecode(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        SHORT r = 0;
        f.dc->LoadDS(f.name, 0, &r);
        f.dc->FindFirstElement(0x7FE00010, VARIANT_FALSE, &r);
        f.dc->GetBitmapListValue(0, 100, 0, 2, &r);
        LONG n = 0;
        f.dc->get_BitmapListCount(&n);
        if (r != 0 || n != 100) state.SkipWithError("decode failed");
    }
}

double ChildSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// the peer's processor time (user and system) as a counter: steadier than
// wall time on a busy machine, and comparable with the CPU column of ours
void BM_Dcmdjpeg(benchmark::State &state) {
    Fixture &f = F();
    const std::string cmd = "dcmdjpeg '" + f.file + "' '" + f.dir + "/out.dcm'";
    double cpu = 0;
    for (auto _ : state) {
        const double before = ChildSeconds();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("dcmdjpeg failed");
        cpu += ChildSeconds() - before;
    }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ControlLoadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Dcmdjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
