// Image processing beside its peers, in the same run and held to one thread:
// a table applied to 4000x3000 8-bit gray and 24-bit images against libvips'
// maplut, histograms against libvips' hist_find, and the skew of a
// 2480x3508 1-bit page against leptonica's pixFindSkew (with the whole
// deskew against pixDeskew); on a text page set by Ghostscript, the 1-bit
// median, dot removal against pixSelectBySize and deskew against pixDeskew.
// bench/imgproc_peers.sh times convert -deskew.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <vips/vips.h>
#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>

#include "bench_bitmaps.h"
#include "bench_page.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bitmap = BenchBitmap;

// Photo-like bytes: ramps with a little noise.
std::vector<uint8_t> PhotoBytes(size_t n, int w) { return BenchPhotoBytes(n, w, 15); }
void Fill(Bitmap &bm, const std::vector<uint8_t> &bytes, int rowBytes) { BenchFill(bm, bytes.data(), rowBytes); }

void VipsReady() { BenchVipsReady("imgproc_bench"); }

uint8_t g_table[256];
void MakeTable() {
    for (int i = 0; i < 256; ++i) g_table[i] = uint8_t(255 - i / 2);
}

void RemapOurs(benchmark::State &state, int bits) {
    MakeTable();
    const int w = 4000, h = 3000, bpp = bits / 8;
    Bitmap bm(w, h, bits);
    Fill(bm, PhotoBytes(size_t(w) * h * bpp, w * bpp), w * bpp);
    for (auto _ : state) benchmark::DoNotOptimize(Y_RemapBitmapIntensity(&bm.b, g_table, CHANNEL_MASTER));
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * bpp);
}
void BM_Remap_Ours_Gray8_PaletteOnly(benchmark::State &s) { RemapOurs(s, 8); }
void BM_Remap_Ours_24bit(benchmark::State &s) { RemapOurs(s, 24); }
BENCHMARK(BM_Remap_Ours_Gray8_PaletteOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Remap_Ours_24bit)->Unit(benchmark::kMillisecond)->UseRealTime();

// 8-bit gray through its rows: a region over the whole image keeps the
// palette and changes the pixels.
void BM_Remap_Ours_Gray8_Rows(benchmark::State &state) {
    MakeTable();
    const int w = 4000, h = 3000;
    Bitmap bm(w, h, 8);
    Fill(bm, PhotoBytes(size_t(w) * h, w), w);
    const RECT all{0, 0, w, h};
    Y_SetBitmapRgnRect(&bm.b, nullptr, &all, Y_RGN_SET);
    for (auto _ : state) benchmark::DoNotOptimize(Y_RemapBitmapIntensity(&bm.b, g_table, CHANNEL_MASTER));
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_Remap_Ours_Gray8_Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A table through our rows for 8-bit gray: the same bitmap stored as 16-bit
// gray would go by the high byte; the row path of 8-bit gray is reached by a
// one-channel table on 24-bit rows, so gray rows are timed as 24-bit one
// channel.
void BM_Remap_Ours_24bit_OneChannel(benchmark::State &state) {
    MakeTable();
    const int w = 4000, h = 3000;
    Bitmap bm(w, h, 24);
    Fill(bm, PhotoBytes(size_t(w) * h * 3, w * 3), w * 3);
    for (auto _ : state) benchmark::DoNotOptimize(Y_RemapBitmapIntensity(&bm.b, g_table, CHANNEL_GREEN));
}
BENCHMARK(BM_Remap_Ours_24bit_OneChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

void RemapVips(benchmark::State &state, int bands) {
    VipsReady();
    MakeTable();
    const int w = 4000, h = 3000;
    auto bytes = PhotoBytes(size_t(w) * h * bands, w * bands);
    VipsImage *in = vips_image_new_from_memory(bytes.data(), bytes.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    VipsImage *lut = vips_image_new_from_memory(g_table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage *out = nullptr;
        vips_maplut(in, &out, lut, nullptr);
        size_t n = 0;
        void *mem = vips_image_write_to_memory(out, &n);
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        g_object_unref(out);
    }
    g_object_unref(lut);
    g_object_unref(in);
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * bands);
}
void BM_Remap_Vips_Gray8(benchmark::State &s) { RemapVips(s, 1); }
void BM_Remap_Vips_24bit(benchmark::State &s) { RemapVips(s, 3); }
BENCHMARK(BM_Remap_Vips_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Remap_Vips_24bit)->Unit(benchmark::kMillisecond)->UseRealTime();

void HistOurs(benchmark::State &state, int bits, uint32_t channel) {
    const int w = 4000, h = 3000, bpp = bits / 8;
    Bitmap bm(w, h, bits);
    Fill(bm, PhotoBytes(size_t(w) * h * bpp, w * bpp), w * bpp);
    uint32_t hist[256];
    for (auto _ : state) benchmark::DoNotOptimize(Y_GetBitmapHistogram(&bm.b, hist, channel));
}
void BM_Hist_Ours_Gray8(benchmark::State &s) { HistOurs(s, 8, CHANNEL_MASTER); }
void BM_Hist_Ours_24bit_Master(benchmark::State &s) { HistOurs(s, 24, CHANNEL_MASTER); }
void BM_Hist_Ours_24bit_Red(benchmark::State &s) { HistOurs(s, 24, CHANNEL_RED); }
BENCHMARK(BM_Hist_Ours_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hist_Ours_24bit_Master)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hist_Ours_24bit_Red)->Unit(benchmark::kMillisecond)->UseRealTime();

void HistVips(benchmark::State &state, int bands, int band) {
    VipsReady();
    const int w = 4000, h = 3000;
    auto bytes = PhotoBytes(size_t(w) * h * bands, w * bands);
    VipsImage *in = vips_image_new_from_memory(bytes.data(), bytes.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage *out = nullptr;
        vips_hist_find(in, &out, "band", band, nullptr);
        size_t n = 0;
        void *mem = vips_image_write_to_memory(out, &n);
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        g_object_unref(out);
    }
    g_object_unref(in);
}
void BM_Hist_Vips_Gray8(benchmark::State &s) { HistVips(s, 1, -1); }
void BM_Hist_Vips_24bit_AllBands(benchmark::State &s) { HistVips(s, 3, -1); }
void BM_Hist_Vips_24bit_OneBand(benchmark::State &s) { HistVips(s, 3, 2); }
BENCHMARK(BM_Hist_Vips_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hist_Vips_24bit_AllBands)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hist_Vips_24bit_OneBand)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 2480x3508 page of text-like lines turned by about 3 degrees: rows of
// word-sized dark blobs, the lines rising 1 row in 19 columns.
constexpr int kPageW = 2480, kPageH = 3508;
std::vector<uint8_t> PageBits(int rise19) {
    const int stride = (kPageW + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * kPageH, 0);
    uint32_t r = 12345u;
    for (int line = 150; line < kPageH - 150; line += 48) {
        for (int x = 150; x < kPageW - 150; ++x) {
            r = r * 1103515245u + 12345u;
            if (((x / 9) % 7) == 6) continue;  // gaps between words
            for (int dy = 0; dy < 22; ++dy) {
                r = r * 1103515245u + 12345u;
                if ((r >> 16) % 3) continue;
                const int y = line + dy - (rise19 ? x / 19 : 0) + (rise19 ? kPageW / 38 : 0);
                if (y < 0 || y >= kPageH) continue;
                bits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
    }
    return bits;
}

void PageBitmap(Bitmap &bm, const std::vector<uint8_t> &bits) {
    const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    Y_FreeBitmap(&bm.b);
    Y_CreateBitmap(&bm.b, ALLOC_MAPPED, kPageW, kPageH, 1, 0, bw, TOP_LEFT, nullptr, 0);
    Fill(bm, bits, (kPageW + 7) / 8);
}

PIX *PagePix(const std::vector<uint8_t> &bits) {
    PIX *pix = pixCreate(kPageW, kPageH, 1);
    const int stride = (kPageW + 7) / 8;
    for (int y = 0; y < kPageH; ++y) {
        l_uint32 *line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (int b = 0; b < stride; ++b) SET_DATA_BYTE(line, b, bits[size_t(y) * stride + size_t(b)]);
    }
    return pix;
}

// Measurement only: a page with no skew goes on to a rotation by 0, which
// returns at once.
void BM_Skew_Ours_MeasureStraight_2480x3508(benchmark::State &state) {
    Bitmap bm(8, 8, 8);
    PageBitmap(bm, PageBits(0));
    int32_t angle = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Y_DeskewBitmap2(&bm.b, &angle, RGB(255, 255, 255)));
    state.counters["angle"] = angle / 100.0;
}
BENCHMARK(BM_Skew_Ours_MeasureStraight_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Skew_Leptonica_FindSkew_2480x3508(benchmark::State &state) {
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *pix = PagePix(PageBits(0));
    l_float32 angle = 0, conf = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pixFindSkew(pix, &angle, &conf));
    pixDestroy(&pix);
    state.counters["angle"] = angle;
}
BENCHMARK(BM_Skew_Leptonica_FindSkew_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole deskew of the turned page: measurement, fill level, rotation.
void BM_Deskew_Ours_2480x3508(benchmark::State &state) {
    Bitmap bm(8, 8, 8);
    PageBitmap(bm, PageBits(1));
    struct_YORL_Bitmap copy{};
    int32_t angle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Y_CopyBitmap(&copy, &bm.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Y_DeskewBitmap(&copy, &angle));
        state.PauseTiming();
        Y_FreeBitmap(&copy);
        state.ResumeTiming();
    }
    state.counters["angle"] = angle / 100.0;
}
BENCHMARK(BM_Deskew_Ours_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel's turn alone, which the whole deskew ends with.
void BM_Deskew_KernelTurnOnly_2480x3508(benchmark::State &state) {
    Bitmap bm(8, 8, 8);
    PageBitmap(bm, PageBits(1));
    struct_YORL_Bitmap copy{};
    for (auto _ : state) {
        state.PauseTiming();
        Y_CopyBitmap(&copy, &bm.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Y_IntRotateBitmap(&copy, 313, 0, RGB(255, 255, 255), 67, 100));
        state.PauseTiming();
        Y_FreeBitmap(&copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Deskew_KernelTurnOnly_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Deskew_Leptonica_2480x3508(benchmark::State &state) {
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *pix = PagePix(PageBits(1));
    for (auto _ : state) {
        PIX *out = pixDeskew(pix, 0);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_Deskew_Leptonica_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the 1-bit text page set by Ghostscript (bench_page.h) -------------------------

void TextBitmap(Bitmap &bm, const BenchPage &page) {
    const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    Y_FreeBitmap(&bm.b);
    Y_CreateBitmap(&bm.b, ALLOC_MAPPED, BenchPage::kW, BenchPage::kH, 1, 0, bw, TOP_LEFT, nullptr, 0);
    Fill(bm, page.bits, BenchPage::kStride);
}

PIX *TextPix(const BenchPage &page) {
    PIX *pix = pixCreate(BenchPage::kW, BenchPage::kH, 1);
    for (int y = 0; y < BenchPage::kH; ++y) {
        l_uint32 *line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (int b = 0; b < BenchPage::kStride; ++b)
            SET_DATA_BYTE(line, b, page.bits[size_t(y) * BenchPage::kStride + size_t(b)]);
    }
    return pix;
}

// Ours on a fresh copy of the page each time; the copy is not timed.
template <class Op>
void OnTextPage(benchmark::State &state, const BenchPage &page, Op op) {
    Bitmap bm(8, 8, 8);
    TextBitmap(bm, page);
    struct_YORL_Bitmap copy{};
    for (auto _ : state) {
        state.PauseTiming();
        Y_CopyBitmap(&copy, &bm.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(op(&copy));
        state.PauseTiming();
        Y_FreeBitmap(&copy);
        state.ResumeTiming();
    }
}

// 1-bit 3x3 median next to our own 1-bit erosion (3x3) of the same page.
void BM_Text_Median3_1bit_Ours(benchmark::State &state) {
    OnTextPage(state, BenchTextPage(0, true, true), [](auto *b) { return Y_MedianFilterBitmap(b, 3); });
}
void BM_Text_Erode3_1bit_Ours(benchmark::State &state) {
    OnTextPage(state, BenchTextPage(0, true, true), [](auto *b) { return Y_BinaryFilterBitmap(b, nullptr); });
}
BENCHMARK(BM_Text_Median3_1bit_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Erode3_1bit_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// Dot removal of specks up to 2x2 and 3x3 (4-connected) against leptonica's
// pixSelectBySize picking the same components, subtracted from the page.
void DotsOurs(benchmark::State &state, int n) {
    OnTextPage(state, BenchTextPage(0, true, true), [n](auto *b) {
        tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, n, n, nullptr, nullptr};
        return Y_DotRemoveBitmap(b, &r, nullptr, nullptr);
    });
}
void DotsLeptonica(benchmark::State &state, int n) {
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *pix = TextPix(BenchTextPage(0, true, true));
    for (auto _ : state) {
        PIX *work = pixCopy(nullptr, pix);
        PIX *dots = pixSelectBySize(work, n, n, 4, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr);
        pixSubtract(work, work, dots);
        benchmark::DoNotOptimize(work);
        pixDestroy(&dots);
        pixDestroy(&work);
    }
    pixDestroy(&pix);
}
void BM_Text_Dots2x2_Ours(benchmark::State &s) { DotsOurs(s, 2); }
void BM_Text_Dots2x2_Leptonica(benchmark::State &s) { DotsLeptonica(s, 2); }
void BM_Text_Dots3x3_Ours(benchmark::State &s) { DotsOurs(s, 3); }
void BM_Text_Dots3x3_Leptonica(benchmark::State &s) { DotsLeptonica(s, 3); }
BENCHMARK(BM_Text_Dots2x2_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Dots2x2_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Dots3x3_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Dots3x3_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// Deskew of the text page turned by 3 degrees: measurement, fill, rotation.
void BM_Text_Deskew3deg_Ours(benchmark::State &state) {
    int32_t angle = 0;
    OnTextPage(state, BenchTextPage(3, true, false), [&angle](auto *b) { return Y_DeskewBitmap(b, &angle); });
    state.counters["angle"] = angle / 100.0;
}
void BM_Text_Deskew3deg_Leptonica(benchmark::State &state) {
    setMsgSeverity(L_SEVERITY_NONE);
    PIX *pix = TextPix(BenchTextPage(3, true, false));
    for (auto _ : state) {
        PIX *out = pixDeskew(pix, 0);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    }
    pixDestroy(&pix);
}
void BM_Text_Turn3deg_KernelOnly(benchmark::State &state) {
    OnTextPage(state, BenchTextPage(3, true, false),
               [](auto *b) { return Y_IntRotateBitmap(b, -300, 0, RGB(255, 255, 255), 0, 100); });
}
BENCHMARK(BM_Text_Deskew3deg_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Deskew3deg_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Text_Turn3deg_KernelOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
