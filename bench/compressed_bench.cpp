// Compressed 1-bit rows: encoding and decoding an A4 text page at 300 dpi
// (2480 x 3508), next to memcpy of the page's uncompressed bytes.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Measures the run-list coder on one generated page, held in memory and shared by all the
// benchmarks. Plain memcpy sets the baseline, then encoding and decoding are timed together,
// apart, and through a compressed bitmap's row calls. Each reports throughput in uncompressed page
// bytes, so the rates compare directly. The two round trips also check, after timing, that the
// page came back unchanged.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
// Rows are rounded up to 4 bytes: (2480 + 31) / 32 = 78 words, or 312 bytes, of which 310 hold
// pixels.
constexpr int kStride = ((kWidth + 31) / 32) * 4;

// A deterministic text-like page: lines of 5 x 7 glyphs drawn 4 pixels to a
// dot, words of 2-9 letters, margins and paragraph gaps.
const std::vector<uint8_t> &TextPage() {
    // Built on the first call only. The benchmarks fetch the page before their loops, so
    // generating it is not timed.
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kStride) * kHeight, 0);
        uint32_t seed = 12345;
        // A linear congruential generator modulo 2^32. The shift drops the low bits, which repeat
        // soonest, and leaves a 24-bit value.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        // Tops run from 200 to 3250 in steps of 50, which makes 62 line slots. Five of them are
        // paragraph gaps, so 57 lines are drawn.
        for (int top = 200, line = 0; top + 28 < kHeight - 200; top += 50, ++line) {
            if (line % 12 == 11) continue; // paragraph gap
            int x = 150;
            int left = 2 + next() % 8;
            while (x + 24 < kWidth - 150) {
                // The test sees the count before the decrement: with left = 2, two letters are
                // drawn and the third test gives the space.
                if (left-- == 0) {
                    x += 24; // space between words
                    left = 2 + next() % 8;
                    continue;
                }
                // One draw supplies 24 bits; the second, shifted by 24, fills the top 8.
                const uint32_t glyph = next() | (next() << 24);
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 5; ++gx) {
                        // The 35 dots share 32 bits, so the index wraps: dot 34 reads bit 2. Every
                        // third dot stays blank, which breaks up long runs.
                        if (!((glyph >> ((gy * 5 + gx) % 32)) & 1) || (gy * 5 + gx) % 3 == 0) continue;
                        for (int dy = 0; dy < 4; ++dy)
                            for (int dx = 0; dx < 4; ++dx) {
                                const int px = x + gx * 4 + dx, py = top + gy * 4 + dy;
                                // The leftmost pixel is the highest bit: px = 150 falls in byte 18
                                // with mask 0x80 >> 6 = 0x02.
                                p[static_cast<size_t>(py) * kStride + px / 8] |= 0x80 >> (px % 8);
                            }
                    }
                x += 24;
            }
        }
        return p;
    }();
    return page;
}

void SetPageBytes(benchmark::State &state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStride * kHeight);
}

void BM_PageMemcpy(benchmark::State &state) {
    const auto &page = TextPage();
    std::vector<uint8_t> dst(page.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), page.data(), page.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetPageBytes(state);
}
BENCHMARK(BM_PageMemcpy);

// Bits to run lists and back, the whole page per iteration.
void BM_PageEncodeDecode(benchmark::State &state) {
    const auto &page = TextPage();
    // Room for a 4-byte count and up to kWidth + 2 two-byte entries per row, 4968 bytes, however
    // badly the row compresses.
    std::vector<uint8_t> runs(static_cast<size_t>(kHeight) * (4 + 2 * (kWidth + 2)));
    std::vector<uint8_t> back(page.size());
    for (auto _ : state) {
        Y_CompressRows(runs.data(), page.data(), kWidth, kHeight);
        Y_ExpandRows(runs.data(), back.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    // Compares whole rows, padding included, once after the loop, so it checks what the last pass
    // left.
    if (back != page) state.SkipWithError("page changed on the way");
    SetPageBytes(state);
}
BENCHMARK(BM_PageEncodeDecode);

void BM_PageEncode(benchmark::State &state) {
    const auto &page = TextPage();
    std::vector<uint8_t> runs(static_cast<size_t>(kHeight) * (4 + 2 * (kWidth + 2)));
    for (auto _ : state) {
        Y_CompressRows(runs.data(), page.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(runs.data());
        benchmark::ClobberMemory();
    }
    SetPageBytes(state);
}
BENCHMARK(BM_PageEncode);

void BM_PageDecode(benchmark::State &state) {
    const auto &page = TextPage();
    std::vector<uint8_t> runs(static_cast<size_t>(kHeight) * (4 + 2 * (kWidth + 2)));
    std::vector<uint8_t> back(page.size());
    // Encoded once ahead of the loop, so that only the expansion is timed.
    Y_CompressRows(runs.data(), page.data(), kWidth, kHeight);
    size_t uListBytes = 0;
    for (int y = 0; y < kHeight; ++y) {
        int32_t n;
        // Each row is a 4-byte count n followed by n two-byte entries, with the next row directly
        // behind. With n = 3 a row takes 10 bytes, so the next count may be misaligned for an
        // int32_t; memcpy reads it regardless.
        std::memcpy(&n, runs.data() + uListBytes, 4);
        uListBytes += 4 + 2 * static_cast<size_t>(n);
    }
    for (auto _ : state) {
        Y_ExpandRows(runs.data(), back.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.counters["run_list_bytes"] = static_cast<double>(uListBytes);
    SetPageBytes(state);
}
BENCHMARK(BM_PageDecode);

// The page stored row by row into a compressed bitmap and read back, through
// the plain row calls (heap allocation included; rewrites re-use the blocks).
void BM_CompressedBitmapRows(benchmark::State &state) {
    const auto &page = TextPage();
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, kWidth, kHeight, 1);
    if (Y_AllocateBitmap(&bmp, ALLOC_MAPPED | ALLOC_COMPRESSED) != YX_OK) {
        state.SkipWithError("no compressed bitmap");
        return;
    }
    std::vector<uint8_t> back(page.size());
    for (auto _ : state) {
        // All rows are stored before any is read back. From the second pass on, each put replaces
        // a row that already holds data.
        for (int y = 0; y < kHeight; ++y) Y_PutBitmapRow(&bmp, page.data() + static_cast<size_t>(y) * kStride, y, kStride);
        for (int y = 0; y < kHeight; ++y) Y_GetBitmapRow(&bmp, back.data() + static_cast<size_t>(y) * kStride, y, kStride);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    if (back != page) state.SkipWithError("page changed on the way");
    // Taken while the bitmap still holds the page, before it is freed.
    state.counters["heap_bytes"] = bmp.uDataSize;
    Y_FreeBitmap(&bmp);
    SetPageBytes(state);
}
BENCHMARK(BM_CompressedBitmapRows);

} // namespace
