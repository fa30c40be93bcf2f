// A 300-dpi colour page of libsane's test device by TWAIN memory transfer
// (the stand-in source manager's "SANE test"), beside scanimage of the same
// page to /dev/null, in one run. Target: at least 0.8 times scanimage's rate.
#include <benchmark/benchmark.h>
#include <yx/yxtwain.h>

#include "bench_twain.h"

#include <cstring>

namespace {

BenchTwainManager &Once() {
    static BenchTwainManager s;
    return s;
}

void BM_TwainMemoryTransfer(benchmark::State &state) {
    Once();
    tagTWAINPROPERTIES p;
    Y_TwainSetProps(nullptr, nullptr, 0);
    Y_TwainGetProps(&p);
    std::strcpy(p.szSourceName, "SANE test");
    p.nPixelType = 2;
    p.nBits = 8;
    p.nRes = 300;
    Y_TwainSetProps(nullptr, &p, TWAIN_QUICK_UPDATE);
    for (auto _ : state) {
        struct_YORL_Bitmap bm{};
        if (Y_TwainAcquireExt(nullptr, &bm, 0, nullptr, nullptr) != 1) state.SkipWithError("acquisition failed");
        Y_FreeBitmap(&bm);
    }
    Y_TwainCloseSession(nullptr);
}
BENCHMARK(BM_TwainMemoryTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scanimage(benchmark::State &state) {
    Once();
    for (auto _ : state) {
        if (!BenchScanimage(300)) state.SkipWithError("scanimage failed");
    }
}
BENCHMARK(BM_Scanimage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
