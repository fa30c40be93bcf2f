// Regions: CombineRgn on two regions of 5,000 random rectangles each, beside
// pixman_region32 doing the same in the same run; a colour-range region of
// a 4000 x 3000 24-bit picture beside a memcpy of its pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <yx/yxdisplay.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Random rectangles from fixed seeds are turned into a GDI region and a pixman region, so both
// libraries combine exactly the same input. Pair holds two such operands and a reused result for
// each library, and is built before the timed loop. The second half builds a noisy striped
// picture, times making a region from a colour range in it, and sets a plain memory copy of
// 36,000,000 bytes beside it.
std::vector<RECT> Rects(uint32_t seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pos(0, 4000), side(1, 120);
    std::vector<RECT> v;
    for (int i = 0; i < n; ++i) {
        const int l = pos(rng), t = pos(rng);
        v.push_back(RECT{l, t, l + side(rng), t + side(rng)});
    }
    return v;
}

// ExtCreateRegion wants one block with the header followed directly by the rectangles: 32 + 5,000
// * 16 = 80,032 bytes here. The caller owns the region.
HRGN Gdi(const std::vector<RECT> &rects) {
    std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    d->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), 0, RECT{}};
    std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), d);
}

// Expects r to be uninitialised, since init_rects overwrites it. The caller must call
// pixman_region32_fini on it.
void Pixman(const std::vector<RECT> &rects, pixman_region32_t *r) {
    std::vector<pixman_box32_t> b;
    for (const RECT &rc : rects) b.push_back(pixman_box32_t{rc.left, rc.top, rc.right, rc.bottom});
    pixman_region32_init_rects(r, b.data(), static_cast<int>(b.size()));
}

struct Pair {
    HRGN a, b, out;
    pixman_region32_t pa, pb, pout;
    Pair() {
        const std::vector<RECT> ra = Rects(1, 5000), rb = Rects(2, 5000);
        // CombineRgn writes into a region that already exists, so out starts as an empty one.
        a = Gdi(ra), b = Gdi(rb), out = CreateRectRgn(0, 0, 0, 0);
        Pixman(ra, &pa);
        Pixman(rb, &pb);
        pixman_region32_init(&pout);
    }
    ~Pair() {
        for (HRGN h : {a, b, out}) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        pixman_region32_fini(&pa);
        pixman_region32_fini(&pb);
        pixman_region32_fini(&pout);
    }
};

void BM_CombineRgn(benchmark::State &state) {
    Pair p;
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(CombineRgn(p.out, p.a, p.b, mode));
}
BENCHMARK(BM_CombineRgn)->Arg(RGN_OR)->Arg(RGN_AND)->Arg(RGN_DIFF)->Unit(benchmark::kMicrosecond);

void BM_PixmanRegion32(benchmark::State &state) {
    Pair p;
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        switch (mode) {
        case RGN_OR: pixman_region32_union(&p.pout, &p.pa, &p.pb); break;
        case RGN_AND: pixman_region32_intersect(&p.pout, &p.pa, &p.pb); break;
        // Takes RGN_DIFF and subtracts pb from pa, the same order as a and b in BM_CombineRgn.
        default: pixman_region32_subtract(&p.pout, &p.pa, &p.pb); break;
        }
        benchmark::DoNotOptimize(p.pout.data);
    }
}
BENCHMARK(BM_PixmanRegion32)->Arg(RGN_OR)->Arg(RGN_AND)->Arg(RGN_DIFF)->Unit(benchmark::kMicrosecond);

struct Picture {
    struct_YORL_Bitmap b{};
    Picture() {
        Y_InitBitmap(&b, 4000, 3000, 24);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
        // The row has the bitmap's full line length, padding included, as it is handed over whole.
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        // A xorshift generator must not start at 0, or it would stay there. The fixed start gives
        // the same picture in every run.
        uint32_t x = 2463534242u;
        for (int y = 0; y < b.nHeight; ++y) {
            for (size_t i = 0; i < row.size(); ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                // Diagonal bands 16 pixels wide step by 9, with noise of 0 to 15 on each byte,
                // wrapping at 256. In row 0, pixel 64 gives 64 / 16 * 9 = 36 plus noise, so 36 to
                // 51. That straddles the range's lower red limit of 40, so the region's edges are
                // ragged.
                row[i] = static_cast<uint8_t>((i / 3 + y) / 16 * 9 + (x & 15));
            }
            Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
        }
    }
    ~Picture() { Y_FreeBitmap(&b); }
};

void BM_RgbRangeRegion_4000x3000(benchmark::State &state) {
    Picture p;
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_SetBitmapRgnColorRGBRange(&p.b, RGB(40, 60, 20), RGB(160, 200, 140), Y_RGN_SET));
    state.SetBytesProcessed(int64_t(state.iterations()) * p.b.nBytesPerLine * p.b.nHeight);
}
BENCHMARK(BM_RgbRangeRegion_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy_4000x3000x3(benchmark::State &state) {
    const size_t n = size_t(4000) * 3000 * 3;
    // Filling both vectors touches their pages before the timing starts.
    std::vector<uint8_t> a(n, 7), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Memcpy_4000x3000x3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
