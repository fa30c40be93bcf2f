// Geometry of the kernel: quarter turns of a 24-bit photo and a 1-bit page,
// a turn by 7.5 degrees, flip and reverse. bench/geometry_peers.sh times
// libvips and ImageMagick on images of the same sizes.
#include <benchmark/benchmark.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Owns a mapped bitmap filled with repeatable pixels and frees it on destruction, so a benchmark
// has nothing to release.
struct Bitmap {
    struct_YORL_Bitmap b{};
    Bitmap(int w, int h, int bits) {
        Y_InitBitmap(&b, w, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        b.nViewPerspective = TOP_LEFT;
        std::vector<uint8_t> row(b.nBytesPerLine);
        // The seed must not be zero, since this xor-shift generator would then give zero for ever.
        // Being fixed, it gives the same picture in every run.
        uint32_t x = 88172645u;
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i) {
                // Smooth ramps with a little noise: photo-like, and for 1 bit mostly white.
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                // At 1 bit, about 63 bytes in 64 are 0 and the rest take noise. At 24 bits the
                // ramp rises by one every 8 bytes, with 0 to 7 added, and wraps past 255: i + y =
                // 2048 gives 256 and starts again at 0.
                row[i] = bits == 1 ? ((x & 63) ? 0 : uint8_t(x >> 8)) : uint8_t((i + y) / 8 + (x & 7));
            }
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
};

void BM_QuarterTurn24_6000x4000(benchmark::State &state) {
    Bitmap bm(6000, 4000, 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_RotateBitmap90(&bm.b, 1, 0, 100));
    // The product is the same whichever way round the picture ends: 18,000 x 4,000 and 12,000 x
    // 6,000 are both 72,000,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * bm.b.nBytesPerLine * bm.b.nHeight);
}
BENCHMARK(BM_QuarterTurn24_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurn1_2480x3508(benchmark::State &state) {
    Bitmap bm(2480, 3508, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_RotateBitmap90(&bm.b, 1, 0, 100));
}
BENCHMARK(BM_QuarterTurn1_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurn1Compressed_2480x3508(benchmark::State &state) {
    Bitmap plain(2480, 3508, 1);
    struct_YORL_Bitmap c{};
    Y_InitBitmap(&c, 2480, 3508, 1);
    Y_AllocateBitmap(&c, ALLOC_COMPRESSED);
    // The compressed bitmap gets its pixels from the plain one, so both 1-bit benchmarks turn the
    // same page. It has no wrapper and is freed by hand.
    Y_CopyBitmapData(&c, &plain.b);
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_RotateBitmap90(&c, 1, 0, 100));
    Y_FreeBitmap(&c);
}
BENCHMARK(BM_QuarterTurn1Compressed_2480x3508)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HalfTurn24_6000x4000(benchmark::State &state) {
    Bitmap bm(6000, 4000, 24);
    // Angles are in hundredths of a degree: 18000 is a half turn, and 750 below is 7.5 degrees.
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_RotateBitmap(&bm.b, 18000, 0, 0));
}
BENCHMARK(BM_HalfTurn24_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnyAngle24_4000x3000_7_5(benchmark::State &state) {
    // The canvas grows to hold the turned image, as vips rotate's does.
    for (auto _ : state) {
        state.PauseTiming();
        // Since the turn enlarges the bitmap, each pass needs a fresh one, or the work would grow
        // from pass to pass. Making and freeing it happen with the clock paused.
        auto bm = std::make_unique<Bitmap>(4000, 3000, 24);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Y_RotateBitmap(&bm->b, 750, ROTATE_RESIZE, 0));
        state.PauseTiming();
        bm.reset();
        state.ResumeTiming();
    }
}
// The fixed count also bounds the untimed work, as every pass fills a new 36,000,000-byte picture.
BENCHMARK(BM_AnyAngle24_4000x3000_7_5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Flip24_6000x4000(benchmark::State &state) {
    Bitmap bm(6000, 4000, 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_FlipBitmap(&bm.b));
}
BENCHMARK(BM_Flip24_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reverse24_6000x4000(benchmark::State &state) {
    Bitmap bm(6000, 4000, 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_ReverseBitmap(&bm.b));
}
BENCHMARK(BM_Reverse24_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
