// A 300-dpi colour page of libsane's test device through the TWAIN object's
// TwainAcquire into a Raster (the stand-in source manager's "SANE test"; the
// page handed over and copied into the Raster's list), beside scanimage of
// the same page to /dev/null, in one run. Target: at least 0.8 times
// scanimage's rate.
#include "yxcomraster.h" // the generated headers before the library headers, whose macros share their enumerators
#include "yxcomtwain.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include "bench_raster.h"
#include "bench_twain.h"

namespace {

struct Servers {
    BenchTwainManager manager; // before the servers: the library reads its folder at the first scan
    BenchServers servers{YX_COMRASTER_SO, YX_COMTWAIN_SO};
};
Servers &Once() {
    static Servers s;
    return s;
}

void BM_TwainAcquire(benchmark::State &state) {
    BenchServers &s = Once().servers;
    IYorlRaster *raster = s.New<IYorlRaster>(u"YorlRaster.YorlRaster", IID_IYorlRaster);
    auto *tw = s.New<IYorlRasterTwain>(u"YorlRasterTwain.YorlRasterTwain", IID_IYorlRasterTwain);
    BSTR name = SysAllocString(u"SANE test");
    tw->put_TwainSourceName(name);
    SysFreeString(name);
    tw->put_TwainFlags(static_cast<TwainFlagsConstants>(0));
    tw->put_TwainPixelType(TWAIN_PIX_RGB);
    tw->put_TwainBits(8);
    tw->put_TwainRes(300);
    for (auto _ : state) {
        SHORT ret = -1;
        if (FAILED(tw->TwainAcquire(raster, 0, &ret)) || ret != 0) state.SkipWithError("acquisition failed");
    }
    SHORT ret = 0;
    tw->TwainCloseSession(0, &ret);
    tw->Release();
    raster->Release();
}
BENCHMARK(BM_TwainAcquire)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scanimage(benchmark::State &state) {
    Once();
    for (auto _ : state)
        if (!BenchScanimage(300)) state.SkipWithError("scanimage failed");
}
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
