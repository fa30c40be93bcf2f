// The process object's operations beside the library calls they wrap, in
// the same run, on a 24-bit 4000 x 3000 bitmap: Median 3 and ColorRes to 8
// bits (optimized palette, Floyd-Steinberg), each through the object's dual
// interface (quiet, and with EnableProgressEvent True: the backup and the
// events to a connected sink, also after one untimed operation of the same
// object, whose backup block the timed ones reuse) and as the Y_ call made
// directly. The bitmap
// is put back between runs with the timer stopped. The backup's copy alone
// is measured too, into fresh memory (what each operation with progress
// events pays), the fresh pages alone, and into memory that already has its
// pages.
#include "yxcomraster.h" // the generated headers before the kernel headers, whose macros share their enumerators
#include "yxcomproc.h"

#include <yx/yxcomraster.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include "bench_raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#undef CRP_OPTIMIZEDPALETTE
#undef CRD_FLOYDSTEINDITHERING

namespace {

constexpr int kW = 4000, kH = 3000;

BenchServers &TheServer() {
    static BenchServers s{YX_COMRASTER_SO, YX_COMPROC_SO};
    return s;
}

// A picture with gradients and grain, made once.
const struct_YORL_Bitmap &Original() {
    static struct_YORL_Bitmap b = [] {
        struct_YORL_Bitmap o{};
        Y_InitBitmap(&o, kW, kH, 24);
        if (Y_AllocateBitmap(&o, 1) != 1) std::abort();
        std::vector<uint8_t> row(static_cast<size_t>(o.nBytesPerLine));
        uint32_t seed = 12345;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int grain = static_cast<int>((seed >> 16) & 31) - 16;
                row[3 * x] = static_cast<uint8_t>(std::clamp(x * 255 / kW + grain, 0, 255));
                row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / kH + grain, 0, 255));
                row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (kW + kH) - grain, 0, 255));
            }
            Y_PutBitmapRow(&o, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        return o;
    }();
    return b;
}

void Restore(struct_YORL_Bitmap *b) {
    if (b->uFlags & 1) Y_FreeBitmap(b);
    if (Y_CopyBitmap(b, const_cast<struct_YORL_Bitmap *>(&Original())) != 1) std::abort();
}

// A sink that hears the progress events and does nothing with them.
struct QuietSink final : IDispatch {
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__YorlRasterProcessEvents) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT *n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, const IID &, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        ++heard;
        return S_OK;
    }
    long heard = 0;
};

enum class Way { Direct, Object, ObjectWithProgress, ObjectWithProgressWarm };

template <class ObjectCall, class DirectCall>
void Run(benchmark::State &state, Way way, ObjectCall objectCall, DirectCall directCall) {
    IYorlRaster *raster = TheServer().New<IYorlRaster>(u"YorlRaster.YorlRaster", IID_IYorlRaster);
    auto *proc = TheServer().New<IYorlRasterProcess>(u"YorlRasterProcess.YorlRasterProcess", IID_IYorlRasterProcess);
    SHORT ret = 0;
    raster->CreateBitmap(1, 1, 24, &ret);
    QuietSink sink;
    IConnectionPoint *point = nullptr;
    DWORD cookie = 0;
    const bool progress = way == Way::ObjectWithProgress || way == Way::ObjectWithProgressWarm;
    if (progress) {
        proc->put_EnableProgressEvent(VARIANT_TRUE);
        IConnectionPointContainer *cpc = nullptr;
        proc->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc));
        cpc->FindConnectionPoint(DIID__YorlRasterProcessEvents, &point);
        point->Advise(&sink, &cookie);
        cpc->Release();
    }
    struct_YORL_Bitmap *b = Current(raster);
    if (way == Way::ObjectWithProgressWarm) {
        // one operation before the timing: the backups' spare block exists
        Restore(b);
        objectCall(proc, raster);
        sink.heard = 0;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Restore(b);
        state.ResumeTiming();
        const int status = way == Way::Direct ? directCall(b) : objectCall(proc, raster);
        if (status != 1) state.SkipWithError("the operation failed");
    }
    if (point) {
        point->Unadvise(cookie);
        point->Release();
        state.counters["events"] = static_cast<double>(sink.heard) / static_cast<double>(state.iterations());
    }
    proc->Release();
    raster->Release();
}

int MedianObject(IYorlRasterProcess *p, IYorlRaster *r) {
    SHORT ret = -1;
    p->Median(r, 3, &ret);
    return ret == 0 ? 1 : -ret;
}
int MedianDirect(struct_YORL_Bitmap *b) { return Y_MedianFilterBitmap(b, 3); }
int ColorResObject(IYorlRasterProcess *p, IYorlRaster *r) {
    SHORT ret = -1;
    p->ColorRes(r, 8, CRP_OPTIMIZEDPALETTE, CRD_FLOYDSTEINDITHERING, 256, &ret);
    return ret == 0 ? 1 : -ret;
}
int ColorResDirect(struct_YORL_Bitmap *b) {
    return Y_ColorResBitmap(b, b, 8, 2u | 1u << 16, nullptr, nullptr, 256, nullptr, nullptr);
}

void BM_MedianDirect(benchmark::State &s) { Run(s, Way::Direct, MedianObject, MedianDirect); }
void BM_MedianObject(benchmark::State &s) { Run(s, Way::Object, MedianObject, MedianDirect); }
void BM_MedianObjectProgress(benchmark::State &s) { Run(s, Way::ObjectWithProgress, MedianObject, MedianDirect); }
void BM_MedianObjectProgressWarm(benchmark::State &s) { Run(s, Way::ObjectWithProgressWarm, MedianObject, MedianDirect); }
void BM_ColorResDirect(benchmark::State &s) { Run(s, Way::Direct, ColorResObject, ColorResDirect); }
void BM_ColorResObject(benchmark::State &s) { Run(s, Way::Object, ColorResObject, ColorResDirect); }
void BM_ColorResObjectProgress(benchmark::State &s) { Run(s, Way::ObjectWithProgress, ColorResObject, ColorResDirect); }

// What the backup alone costs: the copy into fresh memory and its release.
void BM_BackupCopy(benchmark::State &state) {
    struct_YORL_Bitmap b{}, backup{};
    Restore(&b);
    for (auto _ : state) {
        if (Y_CopyBitmap(&backup, &b) != 1) state.SkipWithError("the copy failed");
        Y_FreeBitmap(&backup);
    }
    Y_FreeBitmap(&b);
}

// Fresh pages of the backup's size, one byte written per page, and their
// release: the system's zeroing of new memory, which no copy into fresh
// memory avoids (the floor under BM_BackupCopy).
void BM_BackupPagesOnly(benchmark::State &state) {
    const long page = sysconf(_SC_PAGESIZE);
    for (auto _ : state) {
        struct_YORL_Bitmap fresh{};
        Y_InitBitmap(&fresh, kW, kH, 24);
        if (Y_AllocateBitmap(&fresh, 1) != 1) state.SkipWithError("the allocation failed");
        auto *p = static_cast<volatile uint8_t *>(fresh.pData);
        const size_t n = static_cast<size_t>(fresh.nBytesPerLine) * kH;
        for (size_t i = 0; i < n; i += static_cast<size_t>(page)) p[i] = 1;
        Y_FreeBitmap(&fresh);
    }
}

// The same copy into a bitmap of the same geometry that already has its
// pages: what any backup that reuses memory would still pay.
void BM_BackupCopyWarm(benchmark::State &state) {
    struct_YORL_Bitmap b{}, backup{};
    Restore(&b);
    Restore(&backup);
    for (auto _ : state)
        if (Y_CopyBitmapData(&backup, &b) != 1) state.SkipWithError("the copy failed");
    Y_FreeBitmap(&backup);
    Y_FreeBitmap(&b);
}

BENCHMARK(BM_BackupCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackupPagesOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackupCopyWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MedianDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MedianObject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MedianObjectProgress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MedianObjectProgressWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColorResDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColorResObject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColorResObjectProgress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
