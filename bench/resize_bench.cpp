// Bilinear and bicubic resize of a 24-bit 4000x3000 image: down to 1000x750
// and up 2x. Peers (libvips with one thread, ImageMagick) are timed on the
// same image by resize_peers.sh.
#include <benchmark/benchmark.h>
#include <yx/yxkernel.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Every resize benchmark works from one generated picture, built once at the first call of Image()
// and kept for the run. Resize makes a private copy for each iteration with the timer stopped, so
// only Y_SizeBitmap is measured and the shared source stays unchanged. The benchmarks differ only
// in target size and filter flag.
struct Source {
    struct_YORL_Bitmap b{};
    Source() {
        Y_CreateBitmap(&b, ALLOC_MAPPED, 4000, 3000, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0);
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        uint32_t seed = 1;
        for (int y = 0; y < 3000; ++y) {
            for (int x = 0; x < 4000; ++x) {
                // The unsigned product wraps at 32 bits by design. The noise below comes from the
                // high bits, as the low bits of such a generator repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                // Diagonal steps 8 pixels wide. At x + y = 800 the base is 100 and the three bytes
                // are 100, 300 - 256 = 44 and 700 - 512 = 188, each plus noise of 0 to 7.
                const int base = ((x + y) / 8) % 256;
                row[3 * x] = static_cast<uint8_t>(base + (seed >> 29));
                row[3 * x + 1] = static_cast<uint8_t>(base * 3 + (seed >> 26 & 7));
                row[3 * x + 2] = static_cast<uint8_t>(base * 7 + (seed >> 23 & 7));
            }
            Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        }
    }
    ~Source() { Y_FreeBitmap(&b); }
};

Source &Image() {
    static Source s;
    return s;
}

void Resize(benchmark::State &state, int w, int h, uint32_t flags) {
    Source &src = Image();
    for (auto _ : state) {
        state.PauseTiming();
        struct_YORL_Bitmap work{};
        // The resize changes its bitmap, so each iteration needs a fresh full-size copy.
        Y_CopyBitmap(&work, &src.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Y_SizeBitmap(&work, w, h, flags));
        state.PauseTiming();
        Y_FreeBitmap(&work);
        state.ResumeTiming();
    }
    // Counts target pixels, 750,000 for the small size and 48,000,000 for the large one, so rates
    // can be compared between sizes.
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}

} // namespace

BENCHMARK_CAPTURE(Resize, bilinear_down_1000x750, 1000, 750, RESIZE_RESAMPLE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, bicubic_down_1000x750, 1000, 750, RESIZE_BICUBIC)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, bilinear_up_8000x6000, 8000, 6000, RESIZE_RESAMPLE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, bicubic_up_8000x6000, 8000, 6000, RESIZE_BICUBIC)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, nearest_down_1000x750, 1000, 750, RESIZE_NORMAL)->Unit(benchmark::kMillisecond);
