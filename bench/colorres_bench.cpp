// 24-bit to 8-bit colour resolution with an optimised palette on a 4000 x
// 3000 image: the palette built from the image, then every row matched
// (no dithering, and Floyd-Steinberg), next to a plain copy of the same
// image. ImageMagick's `convert -colors 256` on the same image is timed by
// colorres_peers.sh.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The same picture as colorres_peers.sh writes: smooth colour fields with
// noise, so that many colours occur.
void MakeImage(struct_YORL_Bitmap *b) {
    Y_InitBitmap(b, kWidth, kHeight, 24);
    Y_AllocateBitmap(b, ALLOC_MAPPED);
    b->nOrder = ORDER_RGB;
    b->nViewPerspective = TOP_LEFT;
    std::vector<uint8_t> row(b->nBytesPerLine);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t h = static_cast<uint32_t>(x) * 2654435761u + static_cast<uint32_t>(y) * 40503u;
            const int n = static_cast<int>((h >> 13) % 9) - 4;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + n, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + n, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(((x / 7 + y / 5) % 200) + n, 0, 255));
        }
        Y_PutBitmapRow(b, row.data(), y, b->nBytesPerLine);
    }
}

struct_YORL_Bitmap &Source() {
    static struct_YORL_Bitmap b = [] {
        struct_YORL_Bitmap s;
        MakeImage(&s);
        return s;
    }();
    return b;
}

void Optimised(benchmark::State &state, uint32_t flags) {
    struct_YORL_Bitmap &src = Source();
    for (auto _ : state) {
        struct_YORL_Bitmap dst;
        if (Y_ColorResBitmap(&src, &dst, 8, flags, nullptr, nullptr, 0, nullptr, nullptr) != YX_OK) {
            state.SkipWithError("conversion failed");
            return;
        }
        benchmark::DoNotOptimize(dst.pData);
        Y_FreeBitmap(&dst);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_OptimisedPalette256(benchmark::State &s) { Optimised(s, CRP_OPTIMIZEDPALETTE); }
void BM_OptimisedPalette256NearestMatch(benchmark::State &s) {
    Optimised(s, CRP_OPTIMIZEDPALETTE | CRP_NEARESTMATCH);
}
void BM_OptimisedPalette256FloydSteinberg(benchmark::State &s) {
    Optimised(s, CRP_OPTIMIZEDPALETTE | (CRD_FLOYDSTEINDITHERING << 16));
}

// The baseline: a plain copy of the same 24-bit image into a new bitmap.
void BM_PlainCopy24(benchmark::State &state) {
    struct_YORL_Bitmap &src = Source();
    for (auto _ : state) {
        struct_YORL_Bitmap dst;
        std::memset(&dst, 0, sizeof dst);
        if (Y_CopyBitmap(&dst, &src) != YX_OK) {
            state.SkipWithError("copy failed");
            return;
        }
        benchmark::DoNotOptimize(dst.pData);
        Y_FreeBitmap(&dst);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

} // namespace

BENCHMARK(BM_PlainCopy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimisedPalette256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimisedPalette256NearestMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimisedPalette256FloydSteinberg)->Unit(benchmark::kMillisecond);
