// Part of imgproc_bench: the neighbourhood filters beside OpenCV's, one
// thread each, on a 4000x3000 photo-like picture (8-bit gray and 24-bit)
// made in the run. bench/imgproc_opencv_table.py runs the pairs pinned to
// one core, interleaved and repeated, and prints the ratios.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <yx/yximgproc.h>

#include "bench_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times in-place bitmap filters against the matching OpenCV calls on one synthetic picture.
// Picture builds the gray and colour bytes once from PhotoPlane; Ours loads them into a bitmap for
// BenchOnCopies, while WithOpenCV wraps the same bytes in a cv::Mat and filters into a second one.
// Integer kernels laid out by Record reach OpenCV through Kernel and, for Gauss5 and
// SharpenPlain3, our own filter through Spatial. CV_PAIR defines and registers both halves of a
// pair; the BM_Own_ benchmarks at the end have no OpenCV half.
constexpr int kW = 4000, kH = 3000;

// Smooth shading at several scales, hard-edged shapes and grain, so that
// medians and sums meet flat parts, edges and texture as in a photograph.
std::vector<uint8_t> PhotoPlane(uint32_t seed) {
    // Xorshift generator whose state is the by-value seed parameter, so a given seed repeats the
    // same plane. The seed must not be zero, because zero shifts and xors to zero again. Adding or
    // moving a draw changes everything drawn after it, and with it the picture being timed.
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return seed;
    };
    std::vector<float> v(size_t(kW) * kH, 0.0f);
    for (int cell : {512, 128, 32, 8}) {
        // The two spare grid points leave room for the right and lower neighbours. With cell 512,
        // column 3999 falls in grid column 7 and also reads column 8, and gw is 4000 / 512 + 2 =
        // 9.
        const int gw = kW / cell + 2, gh = kH / cell + 2;
        std::vector<float> g(size_t(gw) * gh);
        for (float &f : g) f = float(next() % 1000) / 1000.0f;
        // Coarse grids weigh more: amp is about 113 for cell 512 and 14 for cell 8. As s lies
        // between 0 and 1 and loses 0.5, a scale moves a pixel by at most half its amp either way.
        const float amp = 40.0f * std::sqrt(float(cell) / 64.0f);
        for (int y = 0; y < kH; ++y) {
            const float fy = float(y) / float(cell);
            const int iy = int(fy);
            const float ty = fy - float(iy);
            for (int x = 0; x < kW; ++x) {
                const float fx = float(x) / float(cell);
                const int ix = int(fx);
                const float tx = fx - float(ix);
                const float *r0 = &g[size_t(iy) * gw + size_t(ix)], *r1 = r0 + gw;
                const float s = (r0[0] * (1 - tx) + r0[1] * tx) * (1 - ty) + (r1[0] * (1 - tx) + r1[1] * tx) * ty;
                v[size_t(y) * kW + size_t(x)] += amp * (s - 0.5f);
            }
        }
    }
    // discs and bars with sharp edges
    for (int k = 0; k < 300; ++k) {
        const int cx = int(next() % kW), cy = int(next() % kH), r = 10 + int(next() % 120);
        // The draw becomes an int before 80 is taken off, since an unsigned difference would wrap
        // for draws below 80. Shades run from -80 to 79.
        const float shade = float(int(next() % 160) - 80);
        // Every third shape is a bar, 2r wide before clipping, the others discs. For r = 10 the
        // integer r / 4 is 2, so the bar covers the three rows cy - 1 to cy + 1.
        const bool bar = k % 3 == 0;
        for (int y = std::max(0, cy - r); y < std::min(kH, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(kW, cx + r); ++x)
                if (bar ? std::abs(y - cy) < r / 4 : (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                    v[size_t(y) * kW + size_t(x)] += shade;
    }
    std::vector<uint8_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const float grain = float(int(next() % 17) - 8);
        // Shading and shapes can add up to values outside 0 to 255, and converting such a float to
        // uint8_t is undefined, so the clamp must come before the cast.
        out[i] = uint8_t(std::clamp(128.0f + v[i] + grain, 0.0f, 255.0f));
    }
    return out;
}

// The picture, made once: gray, and three related planes interleaved.
const std::vector<uint8_t> &Picture(int bands) {
    // gray has to be initialised before colour, whose lambda reads it. The first call builds both,
    // whichever number of bands it asks for.
    static const std::vector<uint8_t> gray = PhotoPlane(2463534242u);
    static const std::vector<uint8_t> colour = [] {
        const std::vector<uint8_t> p1 = PhotoPlane(88675123u), p2 = PhotoPlane(521288629u);
        std::vector<uint8_t> c(size_t(kW) * kH * 3);
        for (size_t i = 0; i < gray.size(); ++i) {
            // Three parts gray to one part of another plane keep the channels alike but not equal:
            // 200 and 100 give 700 / 4 = 175. The largest sum, 1020, gives 255, so the cast loses
            // nothing.
            c[3 * i] = uint8_t((gray[i] * 3 + p1[i]) / 4);
            c[3 * i + 1] = gray[i];
            c[3 * i + 2] = uint8_t((gray[i] * 3 + p2[i]) / 4);
        }
        return c;
    }();
    return bands == 1 ? gray : colour;
}

template <class Op>
void Ours(benchmark::State &state, int bands, Op op) {
    // Fetched before BenchOnCopies starts the loop, so making the picture is not timed. Its rows
    // are packed, kW * bands bytes each, as BenchFill is told.
    const auto &bytes = Picture(bands);
    BenchBitmap src(kW, kH, bands * 8);
    BenchFill(src, bytes.data(), kW * bands);
    BenchOnCopies(state, src, op);
}

template <class Op>
void WithOpenCV(benchmark::State &state, int bands, Op op) {
    cv::setNumThreads(1);
    auto &bytes = const_cast<std::vector<uint8_t> &>(Picture(bands));
    // The Mat neither copies nor owns the bytes, which works because Picture's vectors are static.
    // The const_cast only satisfies the constructor's void pointer; an op that wrote to src would
    // change the picture for every later benchmark. OpenCV takes rows first, then columns.
    const cv::Mat src(kH, kW, bands == 1 ? CV_8UC1 : CV_8UC3, bytes.data());
    // Allocated with the size and type the filters produce, so OpenCV reuses this memory instead
    // of allocating inside the loop.
    cv::Mat dst(src.size(), src.type());
    op(src, dst);  // the first call sets OpenCV up and maps dst's pages: not timed
    for (auto _ : state) {
        op(src, dst);
        benchmark::DoNotOptimize(dst.data);
    }
}

// Integer kernels as our filter takes them, and the same as OpenCV's floats.
std::vector<int32_t> Record(int n, int divisor, const std::vector<int32_t> &m) {
    // The order is divisor, zero, side length, then the n * n weights row by row. Kernel reads the
    // same positions, so the two must change together.
    std::vector<int32_t> r{divisor, 0, n};
    r.insert(r.end(), m.begin(), m.end());
    return r;
}
const std::vector<int32_t> &Gauss5() {
    static const std::vector<int32_t> r = [] {
        // The outer product of this row with itself gives 25 weights that sum to 16 * 16 = 256,
        // the divisor, so flat areas keep their value. The middle weight is 36 / 256.
        const int g[5] = {1, 4, 6, 4, 1};
        std::vector<int32_t> m;
        for (int a : g)
            for (int b : g) m.push_back(a * b);
        return Record(5, 256, m);
    }();
    return r;
}
// Y_SharpenBitmap(500): -1 around, 44 in the middle, divided by 36.
const std::vector<int32_t> &Sharpen3() {
    // The weights sum to 44 - 8 = 36, the divisor. Only the OpenCV half uses this record; ours
    // passes 500 to Y_SharpenBitmap, so a new strength there needs new numbers here.
    static const std::vector<int32_t> r = Record(3, 36, {-1, -1, -1, -1, 44, -1, -1, -1, -1});
    return r;
}
// -1 around, 9 in the middle, divisor 1: the plain sharpening matrix.
const std::vector<int32_t> &SharpenPlain3() {
    static const std::vector<int32_t> r = Record(3, 1, {-1, -1, -1, -1, 9, -1, -1, -1, -1});
    return r;
}
// Dividing here puts the divisor into the weights, as filter2D has none: 44 / 36 becomes about
// 1.222. filter2D correlates without flipping the kernel, which makes no difference to these
// symmetric ones.
cv::Mat Kernel(const std::vector<int32_t> &r) {
    const int n = r[2];
    cv::Mat k(n, n, CV_32F);
    for (int i = 0; i < n * n; ++i) k.at<float>(i / n, i % n) = float(r[size_t(3 + i)]) / float(r[0]);
    return k;
}
// The vector's memory is read as the filter struct itself, so Record's order of values must match
// that struct's fields.
int Spatial(struct_YORL_Bitmap *b, const std::vector<int32_t> &r) {
    return Y_SpatialFilterBitmap(b, reinterpret_cast<const tagSPATIALFLT *>(r.data()));
}

// The name is pasted into both function names. Commas in a lambda argument must stay inside
// parentheses, or the preprocessor splits the argument there.
#define CV_PAIR(name, bands, ours, peer)                                                                   \
    void BM_Cv_##name##_Ours(benchmark::State &s) { Ours(s, bands, ours); }                               \
    void BM_Cv_##name##_OpenCV(benchmark::State &s) { WithOpenCV(s, bands, peer); }                       \
    BENCHMARK(BM_Cv_##name##_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();                         \
    BENCHMARK(BM_Cv_##name##_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();

// blur and filter2D are given BORDER_REPLICATE because their default mirrors the edge; medianBlur
// already replicates it. Point(-1, -1) centres the kernel, and filter2D's depth of -1 keeps the
// source's 8 bits.
CV_PAIR(Median5_Gray8, 1, [](auto *b) { return Y_MedianFilterBitmap(b, 5); },
        [](const cv::Mat &s, cv::Mat &d) { cv::medianBlur(s, d, 5); })
CV_PAIR(Median5_24bit, 3, [](auto *b) { return Y_MedianFilterBitmap(b, 5); },
        [](const cv::Mat &s, cv::Mat &d) { cv::medianBlur(s, d, 5); })
CV_PAIR(Box15_Gray8, 1, [](auto *b) { return Y_AverageFilterBitmap(b, 15); },
        [](const cv::Mat &s, cv::Mat &d) { cv::blur(s, d, cv::Size(15, 15), cv::Point(-1, -1), cv::BORDER_REPLICATE); })
CV_PAIR(Box15_24bit, 3, [](auto *b) { return Y_AverageFilterBitmap(b, 15); },
        [](const cv::Mat &s, cv::Mat &d) { cv::blur(s, d, cv::Size(15, 15), cv::Point(-1, -1), cv::BORDER_REPLICATE); })
CV_PAIR(Gauss5_Gray8, 1, [](auto *b) { return Spatial(b, Gauss5()); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(Gauss5()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(Gauss5_24bit, 3, [](auto *b) { return Spatial(b, Gauss5()); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(Gauss5()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(Sharpen3_Gray8, 1, [](auto *b) { return Y_SharpenBitmap(b, 500); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(Sharpen3()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(Sharpen3_24bit, 3, [](auto *b) { return Y_SharpenBitmap(b, 500); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(Sharpen3()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(SharpenPlain3_Gray8, 1, [](auto *b) { return Spatial(b, SharpenPlain3()); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(SharpenPlain3()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(SharpenPlain3_24bit, 3, [](auto *b) { return Spatial(b, SharpenPlain3()); },
        [](const cv::Mat &s, cv::Mat &d) { cv::filter2D(s, d, -1, Kernel(SharpenPlain3()), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); })
CV_PAIR(Min3_Gray8, 1, [](auto *b) { return Y_MinFilterBitmap(b, 3); },
        [](const cv::Mat &s, cv::Mat &d) { cv::erode(s, d, cv::Mat::ones(3, 3, CV_8U)); })
CV_PAIR(Max3_Gray8, 1, [](auto *b) { return Y_MaxFilterBitmap(b, 3); },
        [](const cv::Mat &s, cv::Mat &d) { cv::dilate(s, d, cv::Mat::ones(3, 3, CV_8U)); })

// Despeckle is held to our own 3x3 median of the same picture.
void BM_Own_Despeckle_Gray8(benchmark::State &s) { Ours(s, 1, [](auto *b) { return Y_DespeckleBitmap(b); }); }
// Baseline for the despeckle of the same band count, run through the same Ours path so that only
// the filter differs.
void BM_Own_Median3_Gray8(benchmark::State &s) { Ours(s, 1, [](auto *b) { return Y_MedianFilterBitmap(b, 3); }); }
void BM_Own_Despeckle_24bit(benchmark::State &s) { Ours(s, 3, [](auto *b) { return Y_DespeckleBitmap(b); }); }
void BM_Own_Median3_24bit(benchmark::State &s) { Ours(s, 3, [](auto *b) { return Y_MedianFilterBitmap(b, 3); }); }
// The floor of an in-place neighbourhood filter: every row read into the
// row ring and written back, nothing computed (a 1x1 minimum).
void BM_Own_RowsOnly_Gray8(benchmark::State &s) { Ours(s, 1, [](auto *b) { return Y_MinFilterBitmap(b, 1); }); }
// Subtracting this time from another 24-bit in-place filter's gives a rough cost of its arithmetic
// alone.
void BM_Own_RowsOnly_24bit(benchmark::State &s) { Ours(s, 3, [](auto *b) { return Y_MinFilterBitmap(b, 1); }); }
// Registered by hand, since CV_PAIR would demand an OpenCV peer.
BENCHMARK(BM_Own_RowsOnly_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_RowsOnly_24bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_Despeckle_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_Median3_Gray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_Despeckle_24bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Own_Median3_24bit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
