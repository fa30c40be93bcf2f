// Test pictures for the image-processing benchmarks: kernel bitmaps filled
// from photo-like bytes, and libvips held to one thread without its cache so
// that its figures compare with ours.
#pragma once

#include <vips/vips.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct BenchBitmap {
    struct_YORL_Bitmap b{};
    BenchBitmap(int w, int h, int bits, const RGBQUAD *pal = nullptr) {
        Y_CreateBitmap(&b, ALLOC_MAPPED, w, h, bits == 8 ? 0 : bits, ORDER_BGR, pal, TOP_LEFT, nullptr, 0);
    }
    ~BenchBitmap() { Y_FreeBitmap(&b); }
    BenchBitmap(const BenchBitmap &) = delete;
    BenchBitmap &operator=(const BenchBitmap &) = delete;
};

// Photo-like bytes: ramps plus noise below noiseMask + 1.
inline std::vector<uint8_t> BenchPhotoBytes(size_t n, int w, uint32_t noiseMask) {
    std::vector<uint8_t> v(n);
    uint32_t x = 88172645u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v[i] = uint8_t((i % size_t(w)) / 16 + (i / size_t(w)) / 16 + (x & noiseMask));
    }
    return v;
}

inline void BenchFill(BenchBitmap &bm, const uint8_t *bytes, int rowBytes) {
    std::vector<uint8_t> row(size_t(bm.b.nBytesPerLine));
    for (int y = 0; y < bm.b.nHeight; ++y) {
        std::memcpy(row.data(), bytes + size_t(y) * rowBytes, size_t(rowBytes));
        Y_PutBitmapRow(&bm.b, row.data(), y, uint32_t(row.size()));
    }
}

// Times op on a fresh copy of src in every iteration (the filters work in
// place); the copying is not timed.
template <class State, class Op>
void BenchOnCopies(State &state, const BenchBitmap &src, Op op) {
    for (auto _ : state) {
        state.PauseTiming();
        struct_YORL_Bitmap work{};
        Y_CopyBitmap(&work, const_cast<struct_YORL_Bitmap *>(&src.b));
        state.ResumeTiming();
        const int nStatus = op(&work);
        state.PauseTiming();
        Y_FreeBitmap(&work);
        state.ResumeTiming();
        (void)nStatus;
    }
}

inline void BenchVipsReady(const char *name) {
    static const bool ready = [name] {
        VIPS_INIT(name);
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}
