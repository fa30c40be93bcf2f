// Neighbourhood filters beside their peers, in the same run and held to one
// thread, on 4000x3000 8-bit gray and 24-bit images: median and maximum
// against libvips' rank, integer convolution and a 15x15 box against
// libvips' conv, and the 1-bit 3x3 erosion of a 2480x3508 page against
// leptonica's pixErodeBrick. bench/filters_peers.sh times OpenCV and
// ImageMagick on the same sizes.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <vips/vips.h>
#include <yx/yximgproc.h>

#include "bench_bitmaps.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 4000, kH = 3000;

using Bitmap = BenchBitmap;

// Both sides of a pair call this with equal arguments and so filter the same picture.
std::vector<uint8_t> PhotoBytes(size_t n, int w) { return BenchPhotoBytes(n, w, 31); }
void Fill(Bitmap &bm, const uint8_t *bytes, int rowBytes) { BenchFill(bm, bytes, rowBytes); }

// A fresh copy of the picture for every iteration: the filters work in place.
template <class Op>
void Ours(benchmark::State &state, int bands, Op op) {
    // Rows are packed without padding, kW * bands bytes each: 4,000 for gray and 12,000 for
    // 24-bit, or 36,000,000 bytes in all for the latter.
    const auto bytes = PhotoBytes(size_t(kW) * kH * bands, kW * bands);
    Bitmap src(kW, kH, bands * 8);
    Fill(src, bytes.data(), kW * bands);
    BenchOnCopies(state, src, op);
}

// Runs `op` on one shared input. libvips does not copy the memory it is given, so `bytes` must
// outlive `in`. `op` hands over a new reference, which is dropped in each iteration.
template <class Op>
void WithVips(benchmark::State &state, int bands, Op op) {
    BenchVipsReady("filters_bench");
    auto bytes = PhotoBytes(size_t(kW) * kH * bands, kW * bands);
    VipsImage *in = vips_image_new_from_memory(bytes.data(), bytes.size(), kW, kH, bands, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        VipsImage *out = op(in);
        size_t n = 0;
        // libvips computes lazily: `op` only sets up the work, and writing the result to memory
        // makes it happen. The buffer belongs to the caller and is freed with g_free.
        void *mem = vips_image_write_to_memory(out, &n);
        benchmark::DoNotOptimize(mem);
        g_free(mem);
        g_object_unref(out);
    }
    g_object_unref(in);
}

// `index` counts from 0 in the sorted n * n window. The median of 3 x 3 is therefore 4 of 0..8,
// that of 7 x 7 is 24 of 0..48, and the maximum of 3 x 3 is 8.
VipsImage *Rank(VipsImage *in, int n, int index) {
    VipsImage *out = nullptr;
    vips_rank(in, &out, n, n, index, nullptr);
    return out;
}

VipsImage *Conv(VipsImage *in, const std::vector<double> &m, int n, VipsPrecision precision) {
    VipsImage *mask = vips_image_new_matrix_from_array(n, n, m.data(), int(m.size()));
    VipsImage *conv = nullptr, *out = nullptr;
    vips_conv(in, &conv, mask, "precision", precision, nullptr);
    vips_cast(conv, &out, VIPS_FORMAT_UCHAR, nullptr);  // back to bytes, as ours stays
    // `out` keeps its own references to what it still has to read, so both can be dropped before
    // the pixels are computed.
    g_object_unref(conv);
    g_object_unref(mask);
    return out;
}

// Centre n * n and -1 elsewhere, so the weights sum to 1 and flat areas keep their value. For n =
// 3 the centre is 9 at index 4, and a flat 100 gives 900 - 800 = 100.
std::vector<double> Sharp(int n) {
    std::vector<double> m(size_t(n) * n, -1.0);
    m[size_t(n) * n / 2] = double(n * n);
    return m;
}

// The same kernel as Sharp in the engine's form: three leading words, the third being n, then the
// n * n weights. For n = 3 that is 12 words with the centre at 3 + 4 = 7. The words are read as a
// tagSPATIALFLT, so their order must follow that struct.
int Spatial(struct_YORL_Bitmap *b, int n) {
    std::vector<int32_t> words(3 + size_t(n) * n, -1);
    words[0] = 1;
    words[1] = 0;
    words[2] = n;
    words[3 + size_t(n) * n / 2] = n * n;
    return Y_SpatialFilterBitmap(b, reinterpret_cast<tagSPATIALFLT *>(words.data()));
}

// Defines and registers both halves of a comparison from one `bands` value, so they cannot differ
// in format. The two filters are pasted in as macro arguments, so any comma in them has to stand
// inside parentheses.
#define PAIR(name, bands, ours, peer)                                                                       \
    void BM_##name##_Ours(benchmark::State &s) { Ours(s, bands, ours); }                                   \
    void BM_##name##_Vips(benchmark::State &s) { WithVips(s, bands, peer); }                               \
    BENCHMARK(BM_##name##_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);                \
    BENCHMARK(BM_##name##_Vips)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// Gray and 24-bit rows use the same window and index, because libvips ranks and convolves each
// band by itself.
PAIR(Median3_Gray8, 1, [](auto *b) { return Y_MedianFilterBitmap(b, 3); }, [](VipsImage *i) { return Rank(i, 3, 4); })
PAIR(Median3_24bit, 3, [](auto *b) { return Y_MedianFilterBitmap(b, 3); }, [](VipsImage *i) { return Rank(i, 3, 4); })
PAIR(Median7_Gray8, 1, [](auto *b) { return Y_MedianFilterBitmap(b, 7); }, [](VipsImage *i) { return Rank(i, 7, 24); })
PAIR(Median7_24bit, 3, [](auto *b) { return Y_MedianFilterBitmap(b, 7); }, [](VipsImage *i) { return Rank(i, 7, 24); })
PAIR(Max3_Gray8, 1, [](auto *b) { return Y_MaxFilterBitmap(b, 3); }, [](VipsImage *i) { return Rank(i, 3, 8); })
PAIR(Max3_24bit, 3, [](auto *b) { return Y_MaxFilterBitmap(b, 3); }, [](VipsImage *i) { return Rank(i, 3, 8); })
PAIR(Conv3_Gray8, 1, [](auto *b) { return Spatial(b, 3); },
     [](VipsImage *i) { return Conv(i, Sharp(3), 3, VIPS_PRECISION_INTEGER); })
PAIR(Conv3_24bit, 3, [](auto *b) { return Spatial(b, 3); },
     [](VipsImage *i) { return Conv(i, Sharp(3), 3, VIPS_PRECISION_INTEGER); })
PAIR(Conv5_Gray8, 1, [](auto *b) { return Spatial(b, 5); },
     [](VipsImage *i) { return Conv(i, Sharp(5), 5, VIPS_PRECISION_INTEGER); })
PAIR(Conv5_24bit, 3, [](auto *b) { return Spatial(b, 5); },
     [](VipsImage *i) { return Conv(i, Sharp(5), 5, VIPS_PRECISION_INTEGER); })
PAIR(Average15_Gray8, 1, [](auto *b) { return Y_AverageFilterBitmap(b, 15); },
     [](VipsImage *i) { return Conv(i, std::vector<double>(225, 1.0), 15, VIPS_PRECISION_INTEGER); })
PAIR(Average15_24bit, 3, [](auto *b) { return Y_AverageFilterBitmap(b, 15); },
     [](VipsImage *i) { return Conv(i, std::vector<double>(225, 1.0), 15, VIPS_PRECISION_INTEGER); })

// The 1-bit page: text-like blobs.
constexpr int kPageW = 2480, kPageH = 3508;
// Lines of 22 inked rows and 26 blank ones, for example 192 to 213 and then 214 to 239, inside
// margins of 150 rows and 20 bytes (160 pixels). The fixed seed gives both erosion benchmarks the
// same page.
std::vector<uint8_t> PageBits() {
    const int stride = (kPageW + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * kPageH, 0);
    uint32_t r = 12345u;
    for (int y = 150; y < kPageH - 150; ++y)
        for (int b = 20; b < stride - 20; ++b) {
            // Unsigned arithmetic wraps at 2^32 as this generator needs. The byte is taken from
            // bit 16 up because the low bits of such a generator repeat after short periods.
            r = r * 1103515245u + 12345u;
            if ((y % 48) < 22) bits[size_t(y) * stride + size_t(b)] = uint8_t(r >> 16);
        }
    return bits;
}

void BM_Erode3_1bit_Page_Ours(benchmark::State &state) {
    // Entry 0 is white and entry 1 black, so the set bits of PageBits are the ink.
    const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    Bitmap page(kPageW, kPageH, 1, wb);
    const auto bits = PageBits();
    Fill(page, bits.data(), (kPageW + 7) / 8);
    for (auto _ : state) benchmark::DoNotOptimize(Y_BinaryFilterBitmap(&page.b, nullptr));
}
BENCHMARK(BM_Erode3_1bit_Page_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_Erode3_1bit_Page_Leptonica(benchmark::State &state) {
    const auto bits = PageBits();
    PIX *pix = pixCreate(kPageW, kPageH, 1);
    const int stride = (kPageW + 7) / 8;
    for (int y = 0; y < kPageH; ++y) {
        // leptonica pads lines to 32-bit words: 2480 pixels take 78 words, or 312 bytes, against
        // 310 in the source. The rows are therefore copied one at a time.
        l_uint32 *line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        // SET_DATA_BYTE puts byte b where leptonica expects it inside its words; a plain memory
        // copy would swap the bytes on a little-endian machine.
        for (int b = 0; b < stride; ++b) SET_DATA_BYTE(line, b, bits[size_t(y) * stride + size_t(b)]);
    }
    // Reused as the destination, so `pix` stays unchanged and each iteration erodes the same page
    // without creating a new result image.
    PIX *out = pixCreateTemplate(pix);
    for (auto _ : state) benchmark::DoNotOptimize(pixErodeBrick(out, pix, 3, 3));
    pixDestroy(&out);
    pixDestroy(&pix);
}
BENCHMARK(BM_Erode3_1bit_Page_Leptonica)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace
