// The Raster object's two hot paths beside the kernel calls they wrap, in
// the same run: the Bitmap put by copy of a 24-bit 4000 x 3000 bitmap
// through IDispatch::Invoke beside Y_CopyBitmap (each freeing the previous
// copy, as the put does), and the Pixel get of 100,000 pixels through the
// dual interface beside Y_PointToBitmap with Y_GetPixelColor.
#include "yxcomraster.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include "bench_raster.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// Times both Raster paths against the kernel calls on identical pictures. A single server, built
// on first use, registers the Raster library in a throwaway registry folder and hands out new
// objects. The benchmarks draw a filled 24-bit picture from one helper and release their objects
// after timing. The kernel variants reach into the same object for its bitmap, so both sides of a
// pair read equally laid out pixels.
struct Server {
    Server() {
        char t[] = "/tmp/yxrasterbenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        module = dlopen(YX_COMRASTER_SO, RTLD_NOW | RTLD_LOCAL);
        if (!module) std::abort();
        reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"))();
    }
    ~Server() { std::system(("rm -rf '" + dir + "'").c_str()); }
    IYorlRaster *New() {
        CLSID clsid;
        CLSIDFromProgID(u"YorlRaster.YorlRaster", &clsid);
        IYorlRaster *r = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRaster, reinterpret_cast<void **>(&r));
        if (!r) std::abort();
        return r;
    }
    std::string dir;
    void *module = nullptr;
};

Server &TheServer() {
    static Server s;
    return s;
}

// The caller owns the returned reference and must release it. A bitmap pointer taken from the
// object with Current is used only before that release.
IYorlRaster *Source(int w, int h) {
    IYorlRaster *r = TheServer().New();
    SHORT ret = 0;
    r->CreateBitmap(static_cast<float>(w), static_cast<float>(h), 24, &ret);
    struct_YORL_Bitmap *bm = Current(r);
    // The access and release calls bracket the direct write through pData.
    Y_AccessBitmap(bm);
    // Filling by uDataSize covers whole rows, and one repeated byte gives each pixel the same
    // three components, 0x5A.
    std::memset(bm->pData, 0x5A, bm->uDataSize);
    Y_ReleaseBitmap(bm);
    return r;
}

void BM_BitmapPutInvoke(benchmark::State &state) {
    IYorlRaster *src = Source(4000, 3000), *dst = TheServer().New();
    LONG value = 0;
    // This value stands for src's bitmap in each put of the loop, so src is released only after
    // the last one.
    src->get_Bitmap(&value);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = value;
    // Automation requires the new value of a property put to be a named argument with this id,
    // hence one argument and one name in dp.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, &named, 1, 1};
    for (auto _ : state) {
        const HRESULT hr = dst->Invoke(0, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
        if (hr != S_OK) state.SkipWithError("the put failed");
    }
    // 4000 x 3000 pixels x 3 bytes is 36,000,000. A row of 12,000 bytes is already a multiple of
    // 4, so no padding is left out.
    state.SetBytesProcessed(state.iterations() * 36000000);
    dst->Release();
    src->Release();
}
BENCHMARK(BM_BitmapPutInvoke)->Unit(benchmark::kMillisecond);

void BM_CopyBitmap(benchmark::State &state) {
    IYorlRaster *src = Source(4000, 3000);
    struct_YORL_Bitmap *from = Current(src), copy;
    // Zeroed flags make the first pass skip the free below.
    std::memset(&copy, 0, sizeof copy);
    for (auto _ : state) {
        // Freeing belongs inside the timed loop, because the put also drops its previous copy. The
        // last copy is freed after the loop.
        if (copy.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&copy);
        if (Y_CopyBitmap(&copy, from) != 1) state.SkipWithError("the copy failed");
    }
    Y_FreeBitmap(&copy);
    state.SetBytesProcessed(state.iterations() * 36000000);
    src->Release();
}
BENCHMARK(BM_CopyBitmap)->Unit(benchmark::kMillisecond);

constexpr int kW = 400, kH = 250; // 100,000 pixels

void BM_PixelGetDual(benchmark::State &state) {
    IYorlRaster *r = Source(kW, kH);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                OLE_COLOR c = 0;
                r->get_Pixel(static_cast<float>(x), static_cast<float>(y), &c);
                // The unsigned sum may wrap harmlessly. It exists so that the colours read are
                // used.
                sum += c;
            }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    r->Release();
}
BENCHMARK(BM_PixelGetDual)->Unit(benchmark::kMillisecond);

void BM_PointToBitmapGetPixelColor(benchmark::State &state) {
    IYorlRaster *r = Source(kW, kH);
    struct_YORL_Bitmap *bm = Current(r);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Y_PointToBitmap rewrites the point in place, so it gets copies and the loop
                // counters stay intact.
                int px = x, py = y;
                Y_PointToBitmap(bm, TOP_LEFT, &px, &py);
                // The row comes before the column here, the reverse of get_Pixel's x, y order.
                sum += Y_GetPixelColor(bm, py, px);
            }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    r->Release();
}
BENCHMARK(BM_PointToBitmapGetPixelColor)->Unit(benchmark::kMillisecond);

} // namespace
