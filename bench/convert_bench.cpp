// Row conversion on a 4000 x 3000 image, row by row as the file engine and
// the colour operations call it, next to memcpy of the same output bytes and
// next to ImageMagick's gray conversion of the same image.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// A photo-like 24-bit BGR image: smooth gradients with some noise.
const std::vector<uint8_t> &Image24() {
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(kPixels * 3);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                uint8_t *p = &v[(size_t(y) * kWidth + x) * 3];
                p[0] = static_cast<uint8_t>((x * 255 / kWidth) ^ ((seed >> 16) & 7));
                p[1] = static_cast<uint8_t>((y * 255 / kHeight) + ((seed >> 20) & 3));
                p[2] = static_cast<uint8_t>(((x + y) * 255 / (kWidth + kHeight)));
            }
        return v;
    }();
    return img;
}

const std::vector<uint8_t> &Image8() {
    static const std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(kPixels);
        const auto &c = Image24();
        for (size_t i = 0; i < kPixels; ++i)
            v[i] = static_cast<uint8_t>((c[3 * i] & 0xE0) | ((c[3 * i + 1] >> 3) & 0x1C) | (c[3 * i + 2] >> 6));
        return v;
    }();
    return img;
}

void Memcpy(benchmark::State &state, size_t bytes) {
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Memcpy24(benchmark::State &state) {
    Memcpy(state, kPixels * 3);
}
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);

void BM_Memcpy8(benchmark::State &state) {
    Memcpy(state, kPixels);
}
BENCHMARK(BM_Memcpy8)->Unit(benchmark::kMillisecond);

// 24-bit BGR to RGB in place: the image is converted back and forth.
void BM_Convert24BgrToRgb(benchmark::State &state) {
    std::vector<uint8_t> img = Image24();
    int order = ORDER_BGR;
    for (auto _ : state) {
        const int next = order == ORDER_BGR ? ORDER_RGB : ORDER_BGR;
        for (int y = 0; y < kHeight; ++y)
            Y_ConvertBufferExt(img.data() + size_t(y) * kWidth * 3, kWidth, 24, 24, order, next, nullptr, nullptr, 0,
                               -1, -1);
        order = next;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 3));
}
BENCHMARK(BM_Convert24BgrToRgb)->Unit(benchmark::kMillisecond);

// 8-bit palette rows to 24 bits: each 8-bit row is put at the start of its
// 24-bit row (the caller's buffer) and widened in place; the copy is timed.
void BM_Convert8PaletteTo24(benchmark::State &state) {
    const std::vector<uint8_t> &src = Image8();
    std::vector<uint8_t> out(kPixels * 3);
    RGBQUAD pal[256];
    Y_GetFixedPalette(pal, 8);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t *row = out.data() + size_t(y) * kWidth * 3;
            std::memcpy(row, src.data() + size_t(y) * kWidth, kWidth);
            Y_ConvertBufferExt(row, kWidth, 8, 24, ORDER_RGB, ORDER_BGR, pal, nullptr, 0, -1, -1);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 3));
}
BENCHMARK(BM_Convert8PaletteTo24)->Unit(benchmark::kMillisecond);

// 24-bit colour to 8-bit gray levels in place; the image is restored
// between iterations outside the timing.
void BM_Convert24ToGray8(benchmark::State &state) {
    const std::vector<uint8_t> &src = Image24();
    std::vector<uint8_t> img(src.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.data(), src.data(), src.size());
        state.ResumeTiming();
        for (int y = 0; y < kHeight; ++y)
            Y_ConvertBufferExt(img.data() + size_t(y) * kWidth * 3, kWidth, 24, 0, ORDER_BGR, ORDER_GRAY, nullptr,
                               nullptr, 0, -1, -1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
BENCHMARK(BM_Convert24ToGray8)->Unit(benchmark::kMillisecond);

// ImageMagick on the same image, one run each: the gray conversion and a
// plain read and write, so that the difference is the conversion itself.
std::string WritePpm() {
    static const std::string file = [] {
        char tmpl[] = "/tmp/yxconvbenchXXXXXX";
        const char *dir = mkdtemp(tmpl);
        std::string f = std::string(dir ? dir : "/tmp") + "/image.ppm";
        FILE *o = std::fopen(f.c_str(), "wb");
        if (o) {
            std::fprintf(o, "P6\n%d %d\n255\n", kWidth, kHeight);
            const auto &c = Image24();
            std::vector<uint8_t> rgb(c.size());
            for (size_t i = 0; i < kPixels; ++i) {
                rgb[3 * i] = c[3 * i + 2];
                rgb[3 * i + 1] = c[3 * i + 1];
                rgb[3 * i + 2] = c[3 * i];
            }
            std::fwrite(rgb.data(), 1, rgb.size(), o);
            std::fclose(o);
        }
        return f;
    }();
    return file;
}

void RunMagick(benchmark::State &state, const std::string &args) {
    const std::string in = WritePpm();
    const std::string cmd = "convert " + in + " " + args + " " + in + ".out.pgm";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ImageMagick convert failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

void BM_ImageMagickGray(benchmark::State &state) {
    RunMagick(state, "-colorspace gray");
}
BENCHMARK(BM_ImageMagickGray)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImageMagickReadWrite(benchmark::State &state) {
    RunMagick(state, "-depth 8");
}
BENCHMARK(BM_ImageMagickReadWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
