// The main control's floater: a 300 x 300 sprite with an elliptic region
// moved over a 1920 x 1080 picture (background kept, restored and the sprite
// drawn through its shape at each place), beside pixman compositing the same
// sprite through an A8 mask of the same ellipse (OVER) at the same places,
// in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets the control's own floater move against a plain pixman masked blend, both fed by Place so
// that they walk the same path. TheControl builds one hosted control on first use: its constructor
// registers the library, hands over the picture, then the sprite with its region. After that each
// timed step is a single MoveTo. The pixman side keeps picture, sprite and mask in its own
// vectors, filled with the same colour formulas.
constexpr int kW = 1920, kH = 1080, kS = 300;

// The places a move goes to: a diagonal walk that stays inside the picture.
POINT Place(int64_t i) {
    // Both axes run as triangle waves: the remainder counts up to twice the span and its upper
    // half is folded back. With spans 1620 and 780, i = 300 gives 2100 and 1500, which fold to
    // (1140, 60). The far end, x = 1620, puts the sprite's right edge exactly at 1920.
    const int span = kW - kS, spanY = kH - kS;
    const int x = static_cast<int>((i * 7) % (2 * span)), y = static_cast<int>((i * 5) % (2 * spanY));
    return POINT{x < span ? x : 2 * span - x, y < spanY ? y : 2 * spanY - y};
}

VARIANT R4(float v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R4;
    r.fltVal = v;
    return r;
}

struct Control {
    std::string dir;
    void *module = nullptr;
    std::unique_ptr<YxComTestHost> host;

    Control() {
        char t[] = "/tmp/yxocxfloaterbench.XXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        YxTestSetScreen(32, 2048, 1200, nullptr, 0);
        CoInitialize(nullptr);
        module = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
        if (!module) std::abort();
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        auto set = reinterpret_cast<int (*)(IUnknown *, struct_YORL_Bitmap *)>(dlsym(module, "Y_SetControlBitmap"));
        if (!reg || !set || FAILED(reg())) std::abort();
        host = std::make_unique<YxComTestHost>();
        if (FAILED(host->Create(u"Yorl.YorlCtrl.121", "YorlBenchHost", kW, kH))) std::abort();
        VARIANT off;
        VariantInit(&off);
        off.vt = VT_BOOL;
        off.boolVal = VARIANT_FALSE;
        host->Put(u"AutoScroll", off);
        struct_YORL_Bitmap b{};
        Y_CreateBitmap(&b, 1, kW, kH, 24, 1, nullptr, 0, nullptr, 0);
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                row[3 * size_t(x)] = static_cast<uint8_t>(x * 7 + y);
                row[3 * size_t(x) + 1] = static_cast<uint8_t>(y * 3);
                row[3 * size_t(x) + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            }
            Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        if (set(host->Control(), &b) != 1) std::abort();
        Y_FreeBitmap(&b);
        // the sprite with its elliptic region, handed over as a bitmap record
        HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
        Y_CreateBitmap(rec, 1, kS, kS, 24, 1, nullptr, 0, nullptr, 0);
        std::vector<uint8_t> srow(static_cast<size_t>(rec->nBytesPerLine));
        for (int y = 0; y < kS; ++y) {
            for (int x = 0; x < kS; ++x) {
                srow[3 * size_t(x)] = 0x20, srow[3 * size_t(x) + 1] = static_cast<uint8_t>(x), srow[3 * size_t(x) + 2] = 0xE0;
            }
            Y_PutBitmapRow(rec, srow.data(), y, static_cast<uint32_t>(srow.size()));
        }
        RGNXFORM id{0, 1, 1, 1, 1, 0, 0};
        const RECT box{0, 0, kS + 1, kS + 1};
        Y_SetBitmapRgnEllipse(rec, &id, &box, Y_RGN_SET);
        // The block is announced before the Floater property names it and forgotten after; it
        // stays locked throughout, since rec points into it.
        YxHandOverRecord(mem, YXHANDOVER_RECORD);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(reinterpret_cast<uintptr_t>(mem));
        if (FAILED(host->Put(u"Floater", v))) std::abort();
        YxHandOverForget(mem);
        // Frees what the record holds while rec is still valid; after GlobalUnlock the pointer may
        // no longer be used.
        Y_FreeBitmap(rec);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    void MoveTo(POINT p) {
        VARIANT r;
        VariantInit(&r);
        host->Call(u"SetFloaterDstRect", {R4(static_cast<float>(p.x)), R4(static_cast<float>(p.y)), R4(kS), R4(kS)}, &r);
    }
};

Control &TheControl() {
    static Control *c = new Control; // kept for the process: the host's window outlives the benchmarks
    return *c;
}

void BM_ControlFloaterMove(benchmark::State &state) {
    Control &c = TheControl();
    int64_t i = 0;
    // TheControl was called above the loop, so set-up is not timed. Pre-increment makes the first
    // place (7, 5), here and in the pixman loop.
    for (auto _ : state) c.MoveTo(Place(++i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControlFloaterMove)->Unit(benchmark::kMicrosecond);

void BM_PixmanMaskedSpriteOver(benchmark::State &state) {
    std::vector<uint32_t> dst(static_cast<size_t>(kW) * kH), src(static_cast<size_t>(kS) * kS);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            dst[size_t(y) * kW + x] = (uint32_t((x ^ y) & 0xFF) << 16) | (uint32_t((y * 3) & 0xFF) << 8) | ((x * 7 + y) & 0xFF);
    // Same bytes as the control's sprite: blue 0x20, green the low byte of x (x = 299 gives 43),
    // red 0xE0.
    for (int y = 0; y < kS; ++y)
        for (int x = 0; x < kS; ++x) src[size_t(y) * kS + x] = 0xFFE00020u | (uint32_t(x & 0xFF) << 8);
    // pixman wants row strides in multiples of four bytes; 300 already is one, and the rounding
    // keeps this right for other sizes.
    const int stride = (kS + 3) & ~3;
    std::vector<uint8_t> mask(static_cast<size_t>(stride) * kS, 0);
    const double r = kS / 2.0;
    for (int y = 0; y < kS; ++y)
        for (int x = 0; x < kS; ++x) {
            // Tests the pixel's centre against a circle of radius 150. At y = 150, x = 0 gives
            // about 0.993 and is inside; the corner (0, 0) gives about 1.987 and is outside.
            const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
            mask[size_t(y) * stride + x] = dx * dx + dy * dy <= 1.0 ? 0xFF : 0;
        }
    // pixman draws straight into the vectors' memory and does not own it, so the vectors must
    // outlive the images.
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dst.data(), kW * 4);
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kS, kS, src.data(), kS * 4);
    pixman_image_t *m = pixman_image_create_bits(PIXMAN_a8, kS, kS, reinterpret_cast<uint32_t *>(mask.data()), stride);
    int64_t i = 0;
    for (auto _ : state) {
        const POINT p = Place(++i);
        // x8r8g8b8 has no alpha, so the mask alone decides what shows. The background is not put
        // back between places, so this times the blend only. The casts lose nothing, as places end
        // at (1620, 780).
        pixman_image_composite(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), kS, kS);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(m);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanMaskedSpriteOver)->Unit(benchmark::kMicrosecond);

} // namespace
