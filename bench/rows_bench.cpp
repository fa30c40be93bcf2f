// Row read and write through the row functions, next to memcpy of the same
// bytes from the same memory (the physical limit): a 2480 x 3508 1-bit page
// and a 4000 x 3000 24-bit image, each row into (or from) one row buffer.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Each benchmark at the end picks an image, a direction and a kind of storage, and hands them to
// one of two templates. RowCalls goes through the library's row functions, and RowMemcpy copies
// the same number of bytes directly. Both walk all rows of a Bitmap that was filled beforehand and
// report through the same function, so their byte rates compare directly.
struct Image {
    int nWidth, nHeight, nBits;
};
constexpr Image kPage{2480, 3508, 1};
constexpr Image kPhoto{4000, 3000, 24};

// A bitmap whose every row has been written once, so no page is touched first
// inside the timed loop.
class Bitmap {
public:
    Bitmap(const Image &image, int nKind) {
        // b has no initialiser of its own, so this must come first. The destructor frees b even
        // when the allocation failed.
        Y_InitBitmap(&b, image.nWidth, image.nHeight, image.nBits);
        m_ok = Y_AllocateBitmap(&b, nKind) == YX_OK;
        // One full line, padding included: at least 2480 / 8 = 310 bytes for the page and 12,000
        // for the photo.
        row.assign(static_cast<size_t>(b.nBytesPerLine), 0x5A);
        for (int r = 0; m_ok && r < b.nHeight; ++r) Y_PutBitmapRow(&b, row.data(), r, b.nBytesPerLine);
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
    bool Ok() const { return m_ok; }
    struct_YORL_Bitmap b;
    std::vector<uint8_t> row;

private:
    bool m_ok = false;
};

// Counts whole lines, padding included, since that is what both templates move. Dividing by the
// row count gives the cost of one row.
void Report(benchmark::State &state, const struct_YORL_Bitmap &b) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * b.nBytesPerLine * b.nHeight);
    state.counters["rows"] = static_cast<double>(b.nHeight);
}

// The direction is a template argument, so the choice is made at compile time and adds no branch
// to the timed loop.
template <bool kWrite>
void RowCalls(benchmark::State &state, const Image &image, int nKind) {
    Bitmap bm(image, nKind);
    if (!bm.Ok()) {
        state.SkipWithError("allocation failed");
        return;
    }
    const uint32_t uLine = static_cast<uint32_t>(bm.b.nBytesPerLine);
    for (auto _ : state) {
        for (int r = 0; r < bm.b.nHeight; ++r) {
            if constexpr (kWrite) Y_PutBitmapRow(&bm.b, bm.row.data(), r, uLine);
            else Y_GetBitmapRow(&bm.b, bm.row.data(), r, uLine);
            // Makes the compiler treat memory as used after each row. Otherwise it could drop
            // copies into a buffer that the next row overwrites.
            benchmark::ClobberMemory();
        }
    }
    Report(state, bm.b);
}

// The same bytes moved by memcpy between the bitmap's own block and the row.
template <bool kWrite>
void RowMemcpy(benchmark::State &state, const Image &image) {
    // The pointer arithmetic below needs all lines in one contiguous block, hence no tiles. The
    // tiled benchmarks are therefore read against this same baseline.
    Bitmap bm(image, ALLOC_NOTILES);
    if (!bm.Ok()) {
        state.SkipWithError("allocation failed");
        return;
    }
    const size_t uLine = static_cast<size_t>(bm.b.nBytesPerLine);
    auto *pData = static_cast<uint8_t *>(bm.b.pData);
    for (auto _ : state) {
        for (int r = 0; r < bm.b.nHeight; ++r) {
            // Steps through the block in memory order. For a byte rate it does not matter which
            // image row a line holds.
            uint8_t *pRow = pData + static_cast<size_t>(r) * uLine;
            if constexpr (kWrite) std::memcpy(pRow, bm.row.data(), uLine);
            else std::memcpy(bm.row.data(), pRow, uLine);
            benchmark::ClobberMemory();
        }
    }
    Report(state, bm.b);
}

void BM_Page1Bit_Read_memcpy(benchmark::State &s) { RowMemcpy<false>(s, kPage); }
void BM_Page1Bit_Read_Y_GetBitmapRow(benchmark::State &s) { RowCalls<false>(s, kPage, ALLOC_NOTILES); }
// Same page and calls as the line above, but stored in tiles, so the difference between the two is
// the cost of the tiled storage.
void BM_Page1Bit_Read_Y_GetBitmapRow_Tiles(benchmark::State &s) { RowCalls<false>(s, kPage, ALLOC_TILESONLY); }
void BM_Page1Bit_Write_memcpy(benchmark::State &s) { RowMemcpy<true>(s, kPage); }
void BM_Page1Bit_Write_Y_PutBitmapRow(benchmark::State &s) { RowCalls<true>(s, kPage, ALLOC_NOTILES); }
void BM_Page1Bit_Write_Y_PutBitmapRow_Tiles(benchmark::State &s) { RowCalls<true>(s, kPage, ALLOC_TILESONLY); }

void BM_Photo24Bit_Read_memcpy(benchmark::State &s) { RowMemcpy<false>(s, kPhoto); }
void BM_Photo24Bit_Read_Y_GetBitmapRow(benchmark::State &s) { RowCalls<false>(s, kPhoto, ALLOC_NOTILES); }
void BM_Photo24Bit_Read_Y_GetBitmapRow_Tiles(benchmark::State &s) { RowCalls<false>(s, kPhoto, ALLOC_TILESONLY); }
void BM_Photo24Bit_Write_memcpy(benchmark::State &s) { RowMemcpy<true>(s, kPhoto); }
void BM_Photo24Bit_Write_Y_PutBitmapRow(benchmark::State &s) { RowCalls<true>(s, kPhoto, ALLOC_NOTILES); }
void BM_Photo24Bit_Write_Y_PutBitmapRow_Tiles(benchmark::State &s) { RowCalls<true>(s, kPhoto, ALLOC_TILESONLY); }

} // namespace

// Registration order is print order, so each memcpy limit stands above the two row function
// results it belongs to.
BENCHMARK(BM_Page1Bit_Read_memcpy);
BENCHMARK(BM_Page1Bit_Read_Y_GetBitmapRow);
BENCHMARK(BM_Page1Bit_Read_Y_GetBitmapRow_Tiles);
BENCHMARK(BM_Page1Bit_Write_memcpy);
BENCHMARK(BM_Page1Bit_Write_Y_PutBitmapRow);
BENCHMARK(BM_Page1Bit_Write_Y_PutBitmapRow_Tiles);
BENCHMARK(BM_Photo24Bit_Read_memcpy);
BENCHMARK(BM_Photo24Bit_Read_Y_GetBitmapRow);
BENCHMARK(BM_Photo24Bit_Read_Y_GetBitmapRow_Tiles);
BENCHMARK(BM_Photo24Bit_Write_memcpy);
BENCHMARK(BM_Photo24Bit_Write_Y_PutBitmapRow);
BENCHMARK(BM_Photo24Bit_Write_Y_PutBitmapRow_Tiles);
