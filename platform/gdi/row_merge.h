// The rows of a stretch between 32-bit surfaces: each destination column
// takes a span of source columns, the same on every row, merged by AND
// (black on white) or OR (white on black), or one column (no merge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::plat {

class RowMerger {
public:
    // Destination column k (0 .. n-1) takes source columns [lo[k], hi[k]),
    // never empty, both ends not decreasing with k; a source row holds
    // `width` readable pixels. `both`: AND, else OR. A large destination may
    // be written past the cache from `head` pixels into each row (its first
    // 32-byte boundary, the same on every row); -1: never.
    RowMerger(const int *lo, const int *hi, size_t n, bool both, int width, int head = -1);
    ~RowMerger();
    RowMerger(const RowMerger &) = delete;
    RowMerger &operator=(const RowMerger &) = delete;
    // Source row s merged into destination row d (n pixels): the first
    // source row of a destination row starts its merge, the last stores it.
    void Row(const uint32_t *s, uint32_t *d, bool first, bool last);

private:
    // Run: the columns in a row, one each. Windows: every span lies
    // between w and 2w columns (w a power of two up to 8), so it is the
    // merge of its first w columns and its last w. Spans: anything else.
    enum class Shape { Run, Windows, Spans };
    Shape shape_ = Shape::Spans;
    size_t n_;
    bool both_;
    bool avx2_ = false, stream_ = false;
    size_t head_ = 0;
    int base_ = 0, count_ = 0, w_ = 1, stretch_ = 16;
    // Windows: where in the source (from base_) the two windows of k start;
    // and per group of eight columns whose windows all lie in a stretch of
    // 16 or 32 pixels, its start (-1 for none) and the windows' places in it
    std::vector<int32_t> a_, b_, at_, ga_, gb_;
    std::vector<int> lo_, hi_;
    std::vector<uint32_t> acc_, level_;
};

} // namespace yx::plat
