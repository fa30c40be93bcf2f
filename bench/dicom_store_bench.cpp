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

struct Files {
    std::string dir;
    std::vector<std::string> paths;
    bool ok = false;
    Files() {
        char t[] = "/tmp/yxdicstoreXXXXXX";
        if (!mkdtemp(t)) return;
        dir = t;
        // a CT object of 1024 x 1024 16-bit samples (2 MB), one instance UID each
        YDicomDS ds;
        auto put = [&](uint32_t tag, const char *text) {
            return ds.FindSetValue(nullptr, tag, text, static_cast<uint32_t>(std::strlen(text)), VALUE_KIND_CHAR);
        };
        put(0x00020010, "1.2.840.10008.1.2.1");
        put(0x00080016, "1.2.840.10008.5.1.4.1.1.2");
        put(0x00100010, "Bench^Store");
        put(0x0020000D, "1.2.826.0.1.3680043.9.7777.20.1");
        put(0x0020000E, "1.2.826.0.1.3680043.9.7777.20.2");
        put(0x00280004, "MONOCHROME2");
        const uint32_t one = 1, n = 1024, sixteen = 16, twelve = 12, eleven = 11, zero = 0;
        ds.FindSetValue(nullptr, 0x00280002, &one, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280010, &n, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280011, &n, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280100, &sixteen, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280101, &twelve, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280102, &eleven, 1, VALUE_KIND_LONG);
        ds.FindSetValue(nullptr, 0x00280103, &zero, 1, VALUE_KIND_LONG);
        std::vector<uint16_t> px(size_t(n) * n);
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>((i * 7 + i / n * 3) & 0xFFF);
        DICOMELEMENT *p = ds.InsertElement(nullptr, 0, 0x7FE00010, VR_OW, 0, ELEMENT_INDEX_MAX);
        if (!p || !ds.SetBinaryValue(p, px.data(), static_cast<uint32_t>(px.size() * 2))) return;
        for (int i = 0; i < kFiles; ++i) {
            const std::string uid = "1.2.826.0.1.3680043.9.7777.20.3." + std::to_string(i + 1);
            put(0x00080018, uid.c_str());
            put(0x00020003, uid.c_str());
            paths.push_back(dir + "/src" + std::to_string(i) + ".dcm");
            if (ds.SaveDS(paths.back().c_str(), DS_METAHEADER_PRESENT) != DICOM_SUCCESS) return;
        }
        ok = true;
    }
    ~Files() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Files &Inputs() {
    static Files f;
    return f;
}

void Store(benchmark::State &st, bool ourUser, bool ourProvider) {
    Files &f = Inputs();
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
