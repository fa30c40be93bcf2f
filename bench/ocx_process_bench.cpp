// The control's processing members on a 4000 x 3000 24-bit picture: Invert
// and Median 3 called through Invoke by name, beside the same library calls
// made directly on the control's own record and beside ImageMagick's negate
// and 3 x 3 median on the picture already in memory, all on one thread, in
// the same run.
#include <benchmark/benchmark.h>
#include <wand/MagickWand.h>
#include <yx/yxcomctl.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include "bench_control.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 4000, kH = 3000;

void Fill(struct_YORL_Bitmap *b) {
    if (Y_CreateBitmap(b, 1, kW, kH, 24, 1, nullptr, 0, nullptr, 0) != 1) std::abort();
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            row[3 * size_t(x)] = static_cast<uint8_t>(x * 7 + y);
            row[3 * size_t(x) + 1] = static_cast<uint8_t>(y * 3 + (x >> 3));
            row[3 * size_t(x) + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// One control made by its class, without a window: the member's own work
// and the dispatch, no repaint.
struct Control {
    IDispatch *disp = nullptr;
    Control() {
        bench_control::PrivateRegistry("yxocxprocbench");
        const bench_control::ControlLibrary lib = bench_control::LoadControl();
        auto set = lib.setBitmap;
        if (!set) std::abort();
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(u"Yorl.YorlCtrl.121", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, 1, IID_IDispatch, reinterpret_cast<void **>(&disp))))
            std::abort();
        setBitmap = set;
        Reset();
    }
    // a fresh picture, as every benchmark starts from the same pixels
    void Reset() {
        struct_YORL_Bitmap b{};
        Fill(&b);
        if (setBitmap(disp, &b) != 1) std::abort();
        Y_FreeBitmap(&b);
    }
    int (*setBitmap)(IUnknown *, struct_YORL_Bitmap *) = nullptr;
    // The control's own record, through its hand-over block: the direct
    // calls work on the very pixels the members do.
    struct_YORL_Bitmap *Record() {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(u"Bitmap");
        if (FAILED(disp->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id))) std::abort();
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT r;
        VariantInit(&r);
        if (FAILED(disp->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr))) std::abort();
        auto h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(r.lVal)));
        struct Block {
            char magic[4];
            int32_t size;
            struct_YORL_Bitmap *bitmap;
        };
        auto *b = static_cast<Block *>(GlobalLock(h));
        if (!b) std::abort();
        struct_YORL_Bitmap *rec = b->bitmap;
        GlobalUnlock(h);
        return rec;
    }
    // A member by name, as a script calls it.
    SHORT Call(const OLECHAR *name, VARIANT *args, UINT count) {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        if (FAILED(disp->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id))) std::abort();
        DISPPARAMS dp{args, nullptr, count, 0};
        VARIANT r;
        VariantInit(&r);
        if (FAILED(disp->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &r, nullptr, nullptr)) || r.iVal != 0)
            std::abort();
        return r.iVal;
    }
};

Control &TheControl() {
    static Control *c = new Control;
    return *c;
}

MagickWand *TheWand() {
    static MagickWand *w = [] {
        MagickWandGenesis();
        SetMagickResourceLimit(ThreadResource, 1);
        MagickWand *m = NewMagickWand();
        struct_YORL_Bitmap b{};
        Fill(&b);
        std::vector<uint8_t> rgb(size_t(kW) * kH * 3), row(static_cast<size_t>(b.nBytesPerLine));
        for (int y = 0; y < kH; ++y) {
            Y_GetBitmapRow(&b, row.data(), y, kW * 3);
            std::copy(row.begin(), row.begin() + kW * 3, rgb.begin() + size_t(y) * kW * 3);
        }
        Y_FreeBitmap(&b);
        if (MagickConstituteImage(m, kW, kH, "BGR", CharPixel, rgb.data()) != MagickTrue) std::abort();
        return m;
    }();
    return w;
}

void BM_ControlInvert(benchmark::State &state) {
    Control &c = TheControl();
    c.Reset();
    for (auto _ : state) c.Call(u"Invert", nullptr, 0);
}
void BM_DirectInvert(benchmark::State &state) {
    Control &c = TheControl();
    c.Reset();
    struct_YORL_Bitmap *b = c.Record();
    for (auto _ : state)
        if (Y_InvertBitmap(b) != 1) std::abort();
}
void BM_MagickNegate(benchmark::State &state) {
    MagickWand *w = TheWand();
    for (auto _ : state)
        if (MagickNegateImage(w, MagickFalse) != MagickTrue) std::abort();
}
void BM_ControlMedian3(benchmark::State &state) {
    Control &c = TheControl();
    c.Reset();
    VARIANT dim;
    VariantInit(&dim);
    dim.vt = VT_I2;
    dim.iVal = 3;
    for (auto _ : state) c.Call(u"Median", &dim, 1);
}
void BM_DirectMedian3(benchmark::State &state) {
    Control &c = TheControl();
    c.Reset();
    struct_YORL_Bitmap *b = c.Record();
    for (auto _ : state)
        if (Y_MedianFilterBitmap(b, 3) != 1) std::abort();
}
void BM_MagickMedian3(benchmark::State &state) {
    MagickWand *w = TheWand();
    for (auto _ : state)
        if (MagickStatisticImage(w, MedianStatistic, 3, 3) != MagickTrue) std::abort();
}

} // namespace

BENCHMARK(BM_ControlInvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectInvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickNegate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ControlMedian3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectMedian3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickMedian3)->Unit(benchmark::kMillisecond)->UseRealTime();
