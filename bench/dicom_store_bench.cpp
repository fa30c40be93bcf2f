// C-STORE of 200 files of 2 MB on loopback, the four pairings of our user
// and provider (yxdicomscu, yxdicomscp) with dcmtk's (storescu, storescp), at
// a maximum PDU of 16 KB and 128 KB. Each provider runs for the whole
// benchmark and writes into a folder on the same disk as the sources; one
// iteration is one user process sending every file.
#include "bench_store.h"
#include "dicom_classes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 200;

// a CT object of 1024 x 1024 16-bit samples (2 MB), one instance UID each
benchstore::CtFiles &Inputs() {
    static benchstore::CtFiles f(1024, 1024, kFiles, "1.2.826.0.1.3680043.9.7777.20");
    return f;
}

void Store(benchmark::State &st, bool ourUser, bool ourProvider) {
    benchstore::CtFiles &f = Inputs();
    if (!f.ok) return st.SkipWithError("the source files could not be made");
    benchstore::Store(st, f.dir, f.paths, ourUser, ourProvider, std::to_string(st.range(0)), false);
    st.SetBytesProcessed(int64_t(st.iterations()) * kFiles * 2 * 1024 * 1024);
}

void BM_Store_OurUser_OurProvider(benchmark::State &st) { Store(st, true, true); }
void BM_Store_OurUser_Storescp(benchmark::State &st) { Store(st, true, false); }
void BM_Store_Storescu_OurProvider(benchmark::State &st) { Store(st, false, true); }
void BM_Store_Storescu_Storescp(benchmark::State &st) { Store(st, false, false); }

#define YX_STORE_BENCH(f) \
    BENCHMARK(f)->Arg(16384)->Arg(131072)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
YX_STORE_BENCH(BM_Store_Storescu_Storescp);
YX_STORE_BENCH(BM_Store_OurUser_OurProvider);
YX_STORE_BENCH(BM_Store_OurUser_Storescp);
YX_STORE_BENCH(BM_Store_Storescu_OurProvider);

} // namespace
