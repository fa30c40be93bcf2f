// Transitions and fills of the effects library on 1920 x 1080 32-bit memory
// DCs with no delay, each beside a peer doing the same pixel work:
// - wipe 2000 (grain 1) and the diagonal wipe 2004 (grain 8), beside pixman
//   making the same list of copies (as the GDI log records them) with
//   pixman_image_composite32 and PIXMAN_OP_SRC;
// - gradient styles 1000 and 4000 in 256 steps, beside cairo filling the same
//   256 bands (rectangles, or ellipses inside each other) without antialias;
// - the masked copy of the whole picture, beside pixman compositing the source
//   through an a1 mask.
// - extreme rectangles on a 64 x 48 DC (block shadows of depth 10^8 and
//   INT_MAX, frames of 2^31 - 1 rings, gradients over 10^6 x 10^6 and
//   (0, 0, INT_MAX, 5), blinds, circle and ellipse wipes over INT_MAX x
//   INT_MAX): their time follows
//   the DC, not the rectangle; "bound_ms" is what each must stay within.
// Under a loaded machine the CPU column is the steadier of the two.
#include "effects.h"
#include "effects_dib.h"

#include <yxplat_testing.h>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstring>
#include <vector>

namespace {

void BM_Wipe(benchmark::State &state) {
    Dib src(1), dst(2);
    const uint32_t code = static_cast<uint32_t>(state.range(0)), grain = static_cast<uint32_t>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Y_EfxEffectBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, code, grain, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY));
    state.counters["copies"] = static_cast<double>(CopyList(dst, src, code, grain).size());
}
BENCHMARK(BM_Wipe)->Args({2000, 1})->Args({2004, 8})->Unit(benchmark::kMillisecond);

void BM_Wipe_PixmanPeer(benchmark::State &state) {
    Dib src(1), dst(2);
    PixmanCopies(state, dst, src,
                 CopyList(dst, src, static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))));
}
BENCHMARK(BM_Wipe_PixmanPeer)->Args({2000, 1})->Args({2004, 8})->Unit(benchmark::kMillisecond);

void BM_Gradient(benchmark::State &state) {
    Dib dst(3);
    const RECT r{0, 0, kW, kH};
    const uint32_t style = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Y_EfxGradientFillRect(dst.dc, &r, style, RGB(0, 0, 255), RGB(255, 255, 0), 256));
}
BENCHMARK(BM_Gradient)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same 256 bands: band k from k * W / 256, or the ellipse inset by
// k * W / 512 and k * H / 512 (band 0 the whole rectangle).
void BM_Gradient_CairoPeer(benchmark::State &state) {
    Dib dst(3);
    cairo_surface_t *cs = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(dst.bits),
                                                              CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
    cairo_t *cr = cairo_create(cs);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const bool ellipse = state.range(0) == 4000;
    const int n = 256;
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) {
            cairo_set_source_rgb(cr, k / 255.0, k / 255.0, 1.0 - k / 255.0);
            if (!ellipse) {
                const int x0 = k * kW / n, x1 = (k + 1) * kW / n;
                cairo_rectangle(cr, x0, 0, x1 - x0, kH);
            } else if (k == 0) {
                cairo_rectangle(cr, 0, 0, kW, kH);
            } else {
                const double e = k * kW / (2 * n), f = k * kH / (2 * n);
                cairo_save(cr);
                cairo_translate(cr, kW / 2.0, kH / 2.0);
                cairo_scale(cr, (kW - 2 * e) / 2.0, (kH - 2 * f) / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 6.283185307);
                cairo_restore(cr);
            }
            cairo_fill(cr);
        }
        cairo_surface_flush(cs);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(cs);
}
BENCHMARK(BM_Gradient_CairoPeer)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A monochrome mask of scattered blocks, and the same bits as an a1 image.
struct Mask {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm;
    HGDIOBJ old;
    std::vector<uint32_t> a1;
    Mask() {
        const int stride = (kW + 31) / 32;
        std::vector<uint8_t> rows(static_cast<size_t>(stride) * 4 * kH);
        a1.assign(static_cast<size_t>(stride) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (((x / 24) ^ (y / 16)) * 40503u % 7 < 3) {
                    rows[static_cast<size_t>(y) * stride * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    a1[static_cast<size_t>(y) * stride + x / 32] |= 1u << (x % 32);  // pixman's a1: low bit first here
                }
        bm = CreateBitmap(kW, kH, 1, 1, rows.data());
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    }
    ~Mask() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
};

void BM_MaskedBlt(benchmark::State &state) {
    Dib src(4), dst(5);
    Mask m;
    for (auto _ : state)
        benchmark::DoNotOptimize(yx::efx::EfxMaskedBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, m.dc, 0, 0, SRCCOPY));
    // 1: the one-pass path drew it, 0: the scratch copies did
    state.counters["one_pass"] = YxMaskedBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, m.dc, 0, 0, SRCCOPY) ? 1 : 0;
}
BENCHMARK(BM_MaskedBlt)->Unit(benchmark::kMillisecond);

void BM_MaskedBlt_PixmanPeer(benchmark::State &state) {
    Dib src(4), dst(5);
    Mask m;
    pixman_image_t *s = src.Pixman(), *d = dst.Pixman();
    pixman_image_t *mk = pixman_image_create_bits(PIXMAN_a1, kW, kH, m.a1.data(), (kW + 31) / 32 * 4);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, s, mk, d, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(mk);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_MaskedBlt_PixmanPeer)->Unit(benchmark::kMillisecond);

// Calls whose rectangles (or depths, or ring counts) dwarf the DC.
void BM_ExtremeRectangle(benchmark::State &state) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen), sdc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 48), sbm = CreateCompatibleBitmap(screen, 64, 48);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)), sold = SelectObject(sdc, reinterpret_cast<HGDIOBJ>(sbm));
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    const int which = static_cast<int>(state.range(0));
    const RECT mega{0, 0, 1000000, 1000000}, thin{0, 0, INT32_MAX, 5}, text{-100000100, -100000000, 64, 48};
    auto run = [&]() -> int {
        switch (which) {
        case 0: return Y_EfxDraw3dText(dc, "Relief", &text, 0x26, -100000000, -100000000, 0, 0x808080, 0xFFFF, font, nullptr);
        case 1: return Y_EfxDraw3dText(dc, "Relief", &mega, 0x7, INT32_MAX, INT32_MIN, 0, 0x808080, 0xFFFF, font, nullptr);
        case 2: {
            RECT r{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
            return Y_EfxDrawFrame(dc, &r, 0x100, 0x7FFFFFFFu, 0xFF, 0x7FFFFFFFu, 0, 0xFFFFFF, 0x7FFFFFFFu, 0, 0xFFFFFF);
        }
        case 3: return Y_EfxGradientFillRect(dc, &mega, 1004, 0, 0xFF0000, 256);
        case 4: return Y_EfxGradientFillRect(dc, &mega, 1015, 0, 0xFF0000, 256);
        case 5: return Y_EfxGradientFillRect(dc, &mega, 5003, 0, 0xFF0000, 256);
        case 6: return Y_EfxGradientFillRect(dc, &mega, 5007, 0, 0xFF0000, 256);
        case 7: return Y_EfxGradientFillRect(dc, &thin, 5003, 0, 0xFF0000, 256);
        default: {
            // blinds, circle and ellipse wipes (from the centre, from the left, a pair), then
            // circular wipes (one ray, from the right edge, four rays, and one ray with the
            // centre in the DC)
            static const uint32_t kCodes[] = {11000, 11002, 11004, 11006, 15000, 16000, 15002, 16033,
                                              4000,  4010,  4028,  4000};
            const int at = which == 19 ? -(INT32_MAX / 2 - 32) : 0;
            return Y_EfxEffectBlt(dc, at, at, INT32_MAX, INT32_MAX, sdc, 0, 0, kCodes[which - 8], 8, 0, 1, 1, FALSE, 0,
                                  0, 0, SRCCOPY);
        }
        }
    };
    for (auto _ : state) benchmark::DoNotOptimize(run());
    state.counters["bound_ms"] = 1000;
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    SelectObject(dc, old);
    SelectObject(sdc, sold);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteObject(reinterpret_cast<HGDIOBJ>(sbm));
    DeleteDC(dc);
    DeleteDC(sdc);
}
BENCHMARK(BM_ExtremeRectangle)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

} // namespace
