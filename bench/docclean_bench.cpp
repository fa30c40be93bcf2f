// Clean-up of a 2480x3508 300-dpi page (text strokes, rules, specks and a
// black border) beside leptonica in the same run, one thread: dot removal
// against pixConnComp + pixSelectBySize + pixSubtract, line removal against
// pixOpenBrick (80x1) + pixSubtract, and the 1-bit despeckle, border
// removal and smoothing on their own. bench/docclean_peers.sh times pbmclean
// (its file reading apart) and unpaper on the same page.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <yx/yximgproc.h>

#include "bench_bitmaps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A generated 1-bit page is cleaned by our functions and by leptonica, each working on a fresh
// copy because the clean-up changes the bitmap in place. PageBits draws the page from a fixed
// seed, so Page, LeptPage and BM_WritePage all start from identical bits. Ours wraps the
// benchmarks of our own functions and times the operation alone, while the leptonica ones spell
// out their steps. The stride is 310 bytes with no padding bits, as 2480 is a multiple of 8.
constexpr int kW = 2480, kH = 3508, kStride = (kW + 7) / 8;

// A set bit is black. Lines of "text" (short strokes), horizontal rules, a
// sprinkle of specks and a jittered border.
std::vector<uint8_t> PageBits() {
    std::vector<uint8_t> bits(size_t(kStride) * kH, 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 sets mask 0x20 in byte 1. There is
    // no bounds check, so the loops below must keep to the page themselves.
    auto set = [&](int y, int x) { bits[size_t(y) * kStride + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); };
    std::mt19937 rng(7);
    for (int line = 0; line < 60; ++line) {
        const int top = 300 + line * 48;
        for (int x = 250; x < kW - 250;) {
            const int w = 3 + int(rng() % 4), h = 20 + int(rng() % 12);
            for (int y = top; y < top + h; ++y)
                for (int k = 0; k < w; ++k) set(y, x + k);
            // Roughens the stroke's right side with 14 pixels in random rows. Those in column x +
            // w can touch the stroke, the others may lie loose up to 9 columns further out; the
            // gap of at least 14 keeps them off the next stroke.
            for (int k = 0; k < 14; ++k) set(top + int(rng() % unsigned(h)), x + w + k % 10);
            x += w + 14 + int(rng() % 10);
        }
    }
    // Eight rules, 3 rows thick and 2,080 pixels long. Some run through text: the one at row 1080
    // crosses the text line that starts at row 1068.
    for (int r = 0; r < 8; ++r)
        for (int y = 280 + r * 400; y < 283 + r * 400; ++y)
            for (int x = 200; x < kW - 200; ++x) set(y, x);
    for (int i = 0; i < 4000; ++i) {
        const int y = 100 + int(rng() % (kH - 200)), x = 100 + int(rng() % (kW - 200));
        set(y, x);
        // Every second speck is two pixels wide. x is at most 2379 here, so x + 1 stays on the
        // page.
        if (i & 1) set(y, x + 1);
    }
    // The border's width changes from row to row, 40 to 43 pixels on the left and 30 to 32 on the
    // right, so its inner edge is ragged. It is drawn last and covers the full height.
    for (int y = 0; y < kH; ++y) {
        const int l = 40 + int(rng() % 4), r = 30 + int(rng() % 3);
        for (int x = 0; x < l; ++x) set(y, x);
        for (int x = kW - r; x < kW; ++x) set(y, x);
    }
    return bits;
}

struct Page {
    static constexpr RGBQUAD kPal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};  // a set bit is black
    BenchBitmap bm{kW, kH, 1, kPal};
    Page() {
        const auto bits = PageBits();
        BenchFill(bm, bits.data(), kStride);
    }
};

// Runs op on a new copy of the page in each iteration, with the clock stopped while the copy is
// made and freed; without the copy, later iterations would get a page that is already clean. The
// static page is made once for each type of op, before the loop starts.
template <class Op>
void Ours(benchmark::State &state, Op op) {
    static Page page;
    for (auto _ : state) {
        state.PauseTiming();
        struct_YORL_Bitmap work{};
        Y_CopyBitmap(&work, &page.bm.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(op(&work));
        state.PauseTiming();
        Y_FreeBitmap(&work);
        state.ResumeTiming();
    }
}

// Sets the pixels one at a time because leptonica keeps rows in 32-bit words, whose byte order in
// memory depends on the machine, so the packed rows cannot simply be copied. A set bit is black
// there too. The caller owns the result and must destroy it.
PIX *LeptPage() {
    const auto bits = PageBits();
    PIX *p = pixCreate(kW, kH, 1);
    l_uint32 *data = pixGetData(p);
    const int wpl = pixGetWpl(p);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (bits[size_t(y) * kStride + size_t(x >> 3)] & (0x80 >> (x & 7))) SET_DATA_BIT(data + y * wpl, x);
    return p;
}

void BM_DotRemove_Ours(benchmark::State &state) {
    Ours(state, [](struct_YORL_Bitmap *b) { return Y_DotRemoveBitmap(b, nullptr, nullptr, nullptr); });
}
BENCHMARK(BM_DotRemove_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DotRemove_Leptonica(benchmark::State &state) {
    PIX *src = LeptPage();
    for (auto _ : state) {
        PIX *work = pixCopy(nullptr, src);
        BOXA *boxa = pixConnComp(work, nullptr, 4);
        PIXA *pixa = nullptr;
        boxaDestroy(&boxa);
        boxa = pixConnComp(work, &pixa, 4);
        // Keeps the components that are at most 2 pixels in both width and height. pixaDisplay
        // then paints them at their old places on an empty page, which is subtracted from the
        // copy.
        PIXA *small = pixaSelectBySize(pixa, 2, 2, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr);
        PIX *dots = pixaDisplay(small, kW, kH);
        pixSubtract(work, work, dots);
        benchmark::DoNotOptimize(work);
        pixDestroy(&dots);
        pixaDestroy(&small);
        pixaDestroy(&pixa);
        boxaDestroy(&boxa);
        pixDestroy(&work);
    }
    pixDestroy(&src);
}
BENCHMARK(BM_DotRemove_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineRemove_Ours(benchmark::State &state) {
    Ours(state, [](struct_YORL_Bitmap *b) {
        // Built anew for each call, so nothing written into it carries over to the next iteration.
        // The values are positional and depend on the order of the fields.
        tagLINEREMOVE r{44, 0, 80, 4, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL, nullptr, nullptr};
        return Y_LineRemoveBitmap(b, &r, nullptr, nullptr);
    });
}
BENCHMARK(BM_LineRemove_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineRemove_Leptonica(benchmark::State &state) {
    PIX *src = LeptPage();
    for (auto _ : state) {
        PIX *work = pixCopy(nullptr, src);
        // Opening with an 80 x 1 brick keeps only horizontal runs of at least 80 pixels. A rule of
        // 2,080 pixels survives and is subtracted below; a stroke 3 to 6 pixels wide vanishes here
        // and so stays on the page.
        PIX *lines = pixOpenBrick(nullptr, work, 80, 1);
        pixSubtract(work, work, lines);
        benchmark::DoNotOptimize(work);
        pixDestroy(&lines);
        pixDestroy(&work);
    }
    pixDestroy(&src);
}
BENCHMARK(BM_LineRemove_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Despeckle_Ours(benchmark::State &state) {
    Ours(state, [](struct_YORL_Bitmap *b) { return Y_DespeckleBitmap(b); });
}
BENCHMARK(BM_Despeckle_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BorderRemove_Ours(benchmark::State &state) {
    Ours(state, [](struct_YORL_Bitmap *b) { return Y_BorderRemoveBitmap(b, nullptr, nullptr, nullptr); });
}
BENCHMARK(BM_BorderRemove_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Smooth_Ours(benchmark::State &state) {
    Ours(state, [](struct_YORL_Bitmap *b) { return Y_SmoothBitmap(b, nullptr, nullptr, nullptr); });
}
BENCHMARK(BM_Smooth_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page as a PBM for the command-line peers.
void BM_WritePage(benchmark::State &state) {
    const char *out = std::getenv("YX_DOCCLEAN_PAGE");
    for (auto _ : state) {
        // Without YX_DOCCLEAN_PAGE in the environment nothing is written.
        if (!out) continue;
        const auto bits = PageBits();
        std::ofstream o(out, std::ios::binary);
        o << "P4\n" << kW << " " << kH << "\n";
        // Binary PBM packs its rows like PageBits, highest bit first and 1 for black, so they go
        // out unchanged.
        for (int y = 0; y < kH; ++y) o.write(reinterpret_cast<const char *>(&bits[size_t(y) * kStride]), (kW + 7) / 8);
    }
}
BENCHMARK(BM_WritePage)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
