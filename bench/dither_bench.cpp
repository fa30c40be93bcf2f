// 24-bit to 8-bit dithering sessions on a 4000 x 3000 image (ordered and
// Floyd-Steinberg, a fixed and a free palette), as output bytes per second
// next to memcpy of the same output bytes and next to one run of
// ImageMagick's Floyd-Steinberg reduction to 256 colours of the same image.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One synthetic image, built once and then shared, feeds the dithering sessions, and the
// ImageMagick run gets the same pixels through a temporary PPM file. Four small wrappers pick a
// method and a palette and hand over to Dither, which in each iteration opens a session, passes
// the image through it row by row and closes it again. The benchmarks count kWidth * kHeight
// output bytes per iteration, 12,000,000, so their rates can be compared directly.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// BGR rows: colour gradients with noise, so that many colours occur.
const std::vector<uint8_t> &Image() {
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight * 3);
        // The fixed seed gives the same noise, and so the same image, on each run.
        std::mt19937 rng(1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t *p = &v[(static_cast<size_t>(y) * kWidth + x) * 3];
                const int n = static_cast<int>(rng() % 17) - 8;
                // The noise n lies between -8 and 8, and the clamp has to come before the cast: at
                // x = 0 with n = -8 the sum is -8, which would wrap to 248 as a byte.
                p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + n, 0, 255));
                p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + n, 0, 255));
                p[2] = static_cast<uint8_t>(std::clamp(((x + y) / 30) % 256 + n, 0, 255));
            }
        return v;
    }();
    return img;
}

// 256 colours that are no fixed palette: a 8 x 8 x 4 grid, offset.
const std::vector<RGBQUAD> &FreePalette() {
    static const std::vector<RGBQUAD> pal = [] {
        std::vector<RGBQUAD> p;
        // Blue varies fastest, so grid point (r, g, b) is entry r * 32 + g * 4 + b. Entry 37 is
        // (1, 1, 1): blue 87, green 40, red 38. The largest values are 247, 250 and 248, so the
        // casts lose nothing.
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b)
                    p.push_back(RGBQUAD{static_cast<BYTE>(b * 80 + 7), static_cast<BYTE>(g * 35 + 5),
                                        static_cast<BYTE>(r * 35 + 3), 0});
        return p;
    }();
    return pal;
}

void Dither(benchmark::State &state, int method, bool freePalette) {
    const std::vector<uint8_t> &img = Image();
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight);
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, kWidth, kHeight, 24);
    b.nDitheringMethod = method;
    for (auto _ : state) {
        // Opening and closing the session are inside the timed loop, so their cost is part of the
        // result. A null palette stands for the fixed one.
        if (Y_StartDithering(&b, freePalette ? FreePalette().data() : nullptr, 256) != YX_OK) {
            state.SkipWithError("session refused");
            return;
        }
        // Rows must go in from top to bottom, since Floyd-Steinberg passes the error of one row on
        // to the next. Input rows are 12,000 bytes apart, output rows 4,000.
        for (int y = 0; y < kHeight; ++y)
            Y_DitherLine(&b, &img[static_cast<size_t>(y) * kWidth * 3], &out[static_cast<size_t>(y) * kWidth]);
        Y_StopDithering(&b);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_OrderedFixed256(benchmark::State &s) { Dither(s, CRD_ORDEREDDITHERING, false); }
void BM_OrderedFree256(benchmark::State &s) { Dither(s, CRD_ORDEREDDITHERING, true); }
void BM_FloydSteinbergFixed256(benchmark::State &s) { Dither(s, CRD_FLOYDSTEINDITHERING, false); }
void BM_FloydSteinbergFree256(benchmark::State &s) { Dither(s, CRD_FLOYDSTEINDITHERING, true); }

void BM_MemcpyOutput(benchmark::State &state) {
    std::vector<uint8_t> src(static_cast<size_t>(kWidth) * kHeight, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

// One run of ImageMagick on the same image (read from a PPM file, result
// discarded); its time includes reading the file and choosing the palette.
void BM_ImageMagickFloydSteinberg256(benchmark::State &state) {
    char path[] = "/tmp/yxditherbenchXXXXXX";
    // mkstemp writes the final name into path, which is why path is a writable array and not a
    // string literal.
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    {
        FILE *f = fdopen(fd, "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 3);
        const std::vector<uint8_t> &img = Image();
        for (int y = 0; y < kHeight; ++y) {
            // PPM stores red first while the image stores blue first: c = 0 reads offset 2 and c =
            // 2 reads offset 0.
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = img[(static_cast<size_t>(y) * kWidth + x) * 3 + 2 - c];
            std::fwrite(row.data(), 1, row.size(), f);
        }
        // Closing flushes the buffered rows and closes fd as well; convert must find the complete
        // file.
        std::fclose(f);
    }
    const std::string cmd = std::string("convert ") + path + " -dither FloydSteinberg -colors 256 gif:/dev/null";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0)
            state.SkipWithError("ImageMagick convert failed");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderedFixed256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderedFree256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloydSteinbergFixed256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloydSteinbergFree256)->Unit(benchmark::kMillisecond);
// The time comes from SetIterationTime, so writing the PPM file above is left out.
BENCHMARK(BM_ImageMagickFloydSteinberg256)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
