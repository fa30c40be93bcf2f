// Minimum and maximum over weighted square neighbourhoods: gray, colour and
// deep bitmaps through the row engine, 1-bit bitmaps a machine word of
// pixels at a time.
#include "filterloops.h"
#include "neighbourhood.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace yx::imgproc {
namespace {

// Replaces each pixel by the minimum or maximum of its weighted neighbours, where a weight is
// added to the neighbour's value and the weight 256 leaves it out. Y_BinaryFilterBitmap takes a
// built-in or caller's matrix, has it oriented to the bitmap and picks an engine by depth and
// weights. BinaryFilter1Bit combines shifted words with OR or AND, MinMaxBytes handles squares of
// zero weights on 8-bit samples, and MinMaxAs does the rest. The plain minimum and maximum filters
// build an all-zero matrix and go the same way.
constexpr int32_t kSkip = 256;

struct Builtin {
    int32_t bMaximum;
    int32_t m[9];
};

// Entries 0 to 3 are maxima and 4 to 7 the same shapes as minima: the full square, the middle row,
// the middle column, and the centre with its four corners.
constexpr Builtin kBuiltins[8] = {
    {1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, {256, 256, 256, 0, 0, 0, 256, 256, 256}},
    {1, {256, 0, 256, 256, 0, 256, 256, 0, 256}},
    {1, {0, 256, 0, 256, 0, 256, 0, 256, 0}},
    {0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, {256, 256, 256, 0, 0, 0, 256, 256, 256}},
    {0, {256, 0, 256, 256, 0, 256, 256, 0, 256}},
    {0, {0, 256, 0, 256, 0, 256, 0, 256, 0}},
};

// ---- gray, colour and deep bitmaps ------------------------------------------------

template <class T>
int MinMaxAs(struct_YORL_Bitmap *pBitmap, const FilterMatrix &m, bool bMax) {
    // For an even n the window reaches one pixel further right and down: n = 4 gives h = 1, with
    // one pixel before and two after.
    const int n = int(m.uDim), h = (n - 1) / 2;
    constexpr int64_t kTop = sizeof(T) == 1 ? 255 : 65535;
    // Weights are given on the 8-bit scale. 257 carries them to 16 bits, as 255 * 257 = 65535, so
    // a weight of -10 takes off 2570.
    constexpr int64_t kScale = sizeof(T) == 1 ? 1 : 257;
    const size_t uCount = size_t(n) * size_t(n);
    bool bPlain = true;  // every weight 0: a separable square
    for (size_t i = 0; i < uCount; ++i) bPlain = bPlain && m.pMatrix[i] == 0;
    // Room for a row padded by the window, with up to three channels.
    const size_t uSamples = (size_t(pBitmap->nWidth) + size_t(n) + 2) * 3;
    std::unique_ptr<T[]> pCol(new (std::nothrow) T[uSamples]);
    if (!pCol) return YX_ERR_NO_MEMORY;
    // The neutral value, which any sample can replace.
    const T start = bMax ? T(0) : T(kTop);
    return RunNeighbourhood(pBitmap, 0, n, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), nS = ring.Samples();
        T *pDst = reinterpret_cast<T *>(pOut);
        if (bPlain) {
            // down the n rows first, over the padded width, then across
            const int nPadded = (ring.Width() + n - 1) * C;
            T *pc = pCol.get();
            // Splitting the square into a pass down and a pass across costs about 2n comparisons a
            // sample instead of n * n. It works only because all the weights are 0.
            std::fill(pc, pc + nPadded, start);
            for (int r = 0; r < n; ++r) {
                // Starts h pixels left of the row, so the ring's rows must hold padding on both
                // sides. pc[0] then belongs to pixel -h.
                const T *p = reinterpret_cast<const T *>(ring.Get(y - h + r)) - h * C;
                if (bMax) for (int i = 0; i < nPadded; ++i) pc[i] = std::max(pc[i], p[i]);
                else for (int i = 0; i < nPadded; ++i) pc[i] = std::min(pc[i], p[i]);
            }
            std::fill(pDst, pDst + nS, start);
            for (int c = 0; c < n; ++c) {
                // Pixel i looks at pc from i to i + n - 1, which are the pixels i - h to i - h + n
                // - 1 of the page.
                const T *p = pc + c * C;
                if (bMax) for (int i = 0; i < nS; ++i) pDst[i] = std::max(pDst[i], p[i]);
                else for (int i = 0; i < nS; ++i) pDst[i] = std::min(pDst[i], p[i]);
            }
            return YX_OK;
        }
        std::fill(pDst, pDst + nS, start);
        for (int r = 0; r < n; ++r) {
            const T *pRow = reinterpret_cast<const T *>(ring.Get(y - h + r));
            for (int c = 0; c < n; ++c) {
                const int32_t w = m.pMatrix[size_t(r) * size_t(n) + size_t(c)];
                // Must be tested before the sum; otherwise 256 would be added as an ordinary
                // weight.
                if (w == kSkip) continue;
                const T *p = pRow + (c - h) * C;
                const int64_t add = int64_t{w} * kScale;
                for (int i = 0; i < nS; ++i) {
                    // The sum is held in range before the comparison, so a large weight saturates
                    // and does not wrap around in T.
                    const T v = T(std::clamp<int64_t>(int64_t{p[i]} + add, 0, kTop));
                    pDst[i] = bMax ? std::max(pDst[i], v) : std::min(pDst[i], v);
                }
            }
        }
        return YX_OK;
    });
}

// A plain square on 8-bit samples, a vector of samples at a time: 3 × 3 in
// one pass, larger squares down the n rows over the padded width, then across.
int MinMaxBytes(struct_YORL_Bitmap *pBitmap, int n, bool bMax) {
    const loops::FilterLoops &L = loops::Filters();
    const int h = (n - 1) / 2;
    // One buffer serves all rows, as does taps, so the rows must be worked one after another.
    std::unique_ptr<uint8_t[]> pCol(new (std::nothrow) uint8_t[(size_t(pBitmap->nWidth) + size_t(n)) * 3]);
    if (!pCol) return YX_ERR_NO_MEMORY;
    std::vector<loops::Tap8> taps(static_cast<size_t>(n));
    return RunNeighbourhood(pBitmap, 0, n, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels();
        // With n = 3, h is 1 and the three rows are y - 1 to y + 1.
        if (n == 3) {
            L.pfnMinMax3(ring.Get(y - 1), ring.Get(y), ring.Get(y + 1), C, ring.Samples(), bMax, pOut);
            return YX_OK;
        }
        // taps first points at the n padded source rows, then, once pCol is filled, at n copies of
        // that row each one pixel further on. The second call must therefore follow the first.
        for (int r = 0; r < n; ++r) taps[size_t(r)] = {ring.Get(y - h + r) - h * C, 0};
        L.pfnMinMax(taps.data(), n, (ring.Width() + n - 1) * C, bMax, pCol.get());
        for (int c = 0; c < n; ++c) taps[size_t(c)] = {pCol.get() + c * C, 0};
        L.pfnMinMax(taps.data(), n, ring.Samples(), bMax, pOut);
        return YX_OK;
    });
}

// 12-bit and 16-bit bitmaps count only when they are ordered gray; other 16-bit ones take the
// 8-bit path.
bool WorksOn16Bits(const struct_YORL_Bitmap *b) {
    const int bpp = b->nBitsPerPixel;
    if (bpp >= 48) return true;
    return (bpp == 12 || bpp == 16) && b->nOrder == ORDER_GRAY && Y_IsGrayScaleBitmap(b) > 0;
}

// ---- 1-bit bitmaps -----------------------------------------------------------------

// A row of bits as big-endian words (pixel 0 the top bit of word 0) with
// whole words on either side holding the edge pixels repeated, so that a
// shift by dx reads pixel clamp(x + dx) for every x of the row.
class BitRows {
public:
    int Init(int nWidth, int nHeight, int nSlots, int nLeftPixels, int nRightPixels) {
        W = nWidth;
        H = nHeight;
        // Needs as many slots as the window has rows. Consecutive rows then fall into different
        // slots, so fetching one row does not overwrite another that the window still points to.
        // In a bitmap with fewer rows, each row has a slot of its own.
        slots = std::max(1, std::min(nSlots, nHeight));
        words = (W + 63) / 64;
        // One word more than the left reach needs, and spare words on the right, because Shifted
        // also reads the word after the one it starts in.
        left = (nLeftPixels + 63) / 64 + 1;
        stride = size_t(left) + size_t(words) + size_t((nRightPixels + 63) / 64) + 2;
        bytes.assign(size_t(words) * 8 + 8, 0);
        data.assign(stride * size_t(slots), 0);
        rowOf.assign(size_t(slots), -1);
        return YX_OK;
    }
    // Rows above the first or below the last give the nearest edge row. The cached copy matters
    // for more than speed: results are written into the same bitmap, and the window must go on
    // seeing the old pixels.
    const uint64_t *Get(struct_YORL_Bitmap *b, int y) {
        y = std::clamp(y, 0, H - 1);
        const int slot = y % slots;
        uint64_t *p = data.data() + size_t(slot) * stride;
        if (rowOf[size_t(slot)] == y) return p;
        std::fill(bytes.begin(), bytes.end(), 0);
        Y_GetBitmapRow(b, bytes.data(), y, uint32_t((W + 7) / 8));
        uint64_t *q = p + left;
        for (int i = 0; i < words; ++i) {
            uint64_t w;
            std::memcpy(&w, bytes.data() + size_t(i) * 8, 8);
            // The first byte holds the leftmost pixels, so swapping puts pixel 0 into the top bit
            // and a shift moves pixels across byte borders in order.
            q[i] = __builtin_bswap64(w);
        }
        const uint64_t first = (q[0] >> 63) ? ~uint64_t{0} : 0;
        // With W = 70 the last pixel is bit 5 of word 1, counted from the top, and keep covers the
        // top six bits. A full last word has its own case because a shift by 64 is undefined.
        const int lastBit = (W - 1) & 63;
        const bool lastOn = (q[words - 1] >> (63 - lastBit)) & 1;
        const uint64_t last = lastOn ? ~uint64_t{0} : 0;
        // bits after the last pixel repeat it
        const uint64_t keep = lastBit == 63 ? ~uint64_t{0} : ~(~uint64_t{0} >> (lastBit + 1));
        q[words - 1] = (q[words - 1] & keep) | (last & ~keep);
        // Whole words of the first and last pixel stand in for the neighbours beyond the row's
        // ends.
        std::fill(p, q, first);
        std::fill(q + words, p + stride, last);
        rowOf[size_t(slot)] = y;
        return p;
    }
    // Word j of the row shifted so that pixel x reads pixel x + dx.
    uint64_t Shifted(const uint64_t *p, int dx, int j) const {
        // off is a bit position from the start of the padding. With left = 2, dx = -1 and j = 0 it
        // is 127: the result is the last bit of word 1 followed by the top 63 bits of word 2. For
        // r = 0 a single word is enough, and a shift by 64 is avoided.
        const int64_t off = int64_t{left} * 64 + dx + int64_t{j} * 64;
        const int64_t q = off >> 6;
        const int r = int(off & 63);
        return r ? (p[q] << r) | (p[q + 1] >> (64 - r)) : p[q];
    }
    int Words() const { return words; }

private:
    int W = 0, H = 0, slots = 1, words = 0, left = 0;
    size_t stride = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> data;
    std::vector<int> rowOf;
};

// Every pixel inside the region set to one bit value.
int FillBits(struct_YORL_Bitmap *b, bool bOn) {
    uint32_t uMax = 0;
    // If the number of segments cannot be had, there is room for one pair.
    if (RgnSegmentsMax(b, &uMax) != YX_OK || !uMax) uMax = 2;
    std::vector<int32_t> seg(size_t(uMax) + 2);
    std::vector<uint8_t> row(size_t(b->nBytesPerLine) + 8, bOn ? 0xFF : 0x00);
    const int nLock = Y_LockBitmap(b);
    Progress progress;
    int nStatus = progress.Start(0, 100, uint32_t(b->nHeight));
    for (int y = 0; nStatus == YX_OK && y < b->nHeight; ++y) {
        uint32_t n = 0;
        // A row whose segments cannot be read is left unchanged.
        if (RgnSegments(b, y, seg.data(), &n) != YX_OK) n = 0;
        if (n) Y_PutBitmapRowSegments(b, row.data(), y, 0, seg.data(), n, 1);
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(b, nLock);
    return nStatus;
}

// Works on 1-bit pixels as if they were 0 and 255 with a cut at the middle, so that each weight
// either matters not at all, forces the answer, or acts like 0.
int BinaryFilter1Bit(struct_YORL_Bitmap *b, const FilterMatrix &m, bool bMax, int nGray) {
    const int n = int(m.uDim), h = (n - 1) / 2;
    const bool bFalling = nGray == GRAY_ORDEREDREVERSE;
    // which neighbours take part; a weight may force the answer
    std::vector<std::pair<int, int>> taking;
    bool bForced = false;
    for (int r = 0; r < n && !bForced; ++r)
        for (int c = 0; c < n; ++c) {
            const int32_t w = m.pMatrix[size_t(r) * size_t(n) + size_t(c)];
            if (w == kSkip) continue;
            // For the maximum, a weight above 127 turns even a black neighbour white: 0 + 128 is
            // past the middle. Below -127 the minimum gets black from any neighbour. One such
            // weight settles every pixel.
            if (bMax ? w > 127 : w < -127) {
                bForced = true;
                break;
            }
            // From -127 to 127 a neighbour keeps its side: 255 - 127 = 128 is still white and 0 +
            // 127 still black. Larger weights of the other sign, such as -200 for the maximum,
            // push any neighbour to the side that cannot win, so they are dropped.
            if (w >= -127 && w <= 127) taking.emplace_back(r, c);
        }
    if (bForced || taking.empty()) {
        // forced: white for the maximum, black for the minimum; nothing taking part: the reverse
        const bool bWhite = bForced ? bMax : !bMax;
        // The bit for white is 1 with a rising palette and 0 with a falling one.
        return FillBits(b, bWhite != bFalling);
    }
    // bit value 1 is white with a rising palette: the maximum is an OR
    const bool bOr = bMax != bFalling;
    BitRows rows;
    rows.Init(b->nWidth, b->nHeight, n, h, n - 1 - h);
    const int nWords = rows.Words();
    std::vector<uint64_t> acc(static_cast<size_t>(nWords));
    std::vector<uint8_t> out(size_t(nWords) * 8 + 8);
    uint32_t uMax = 0;
    if (RgnSegmentsMax(b, &uMax) != YX_OK || !uMax) uMax = 2;
    std::vector<int32_t> seg(size_t(uMax) + 2);
    std::vector<const uint64_t *> window(static_cast<size_t>(n));
    const int nLock = Y_LockBitmap(b);
    Progress progress;
    int nStatus = progress.Start(0, 100, uint32_t(b->nHeight));
    for (int y = 0; nStatus == YX_OK && y < b->nHeight; ++y) {
        // All rows of the window are fetched before row y is written, so row y is in the cache
        // with its old pixels when later rows need it.
        for (int r = 0; r < n; ++r) window[size_t(r)] = rows.Get(b, y - h + r);
        // The neutral start: zeros for OR, ones for AND.
        std::fill(acc.begin(), acc.end(), bOr ? uint64_t{0} : ~uint64_t{0});
        // Each neighbour is applied to 64 pixels at once by shifting its row by c - h.
        for (const auto &[r, c] : taking) {
            const uint64_t *p = window[size_t(r)];
            const int dx = c - h;
            if (bOr) for (int j = 0; j < nWords; ++j) acc[size_t(j)] |= rows.Shifted(p, dx, j);
            else for (int j = 0; j < nWords; ++j) acc[size_t(j)] &= rows.Shifted(p, dx, j);
        }
        for (int j = 0; j < nWords; ++j) {
            // Back to the byte order of a bitmap row.
            const uint64_t w = __builtin_bswap64(acc[size_t(j)]);
            std::memcpy(out.data() + size_t(j) * 8, &w, 8);
        }
        uint32_t uSeg = 0;
        if (RgnSegments(b, y, seg.data(), &uSeg) != YX_OK) uSeg = 0;
        if (uSeg) Y_PutBitmapRowSegments(b, out.data(), y, 0, seg.data(), uSeg, 1);
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(b, nLock);
    return nStatus;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_BinaryFilterBitmap(struct_YORL_Bitmap *pBitmap, const tagBINARYFLT *pFilter) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    FilterMatrix m;
    bool bMax;
    // A pointer value below 0x10000 is not an address but the number of a built-in filter, 0 to 7.
    // A null pointer therefore selects the first, the 3 by 3 maximum.
    const auto uValue = reinterpret_cast<uintptr_t>(pFilter);
    if (uValue < 0x10000) {
        if (uValue > 7) return YX_ERR_PARAMETER;
        bMax = kBuiltins[uValue].bMaximum != 0;
        m.uDim = 3;
        m.pMatrix = kBuiltins[uValue].m;
    } else {
        bMax = pFilter->bMaximum != 0;
        m.uDim = pFilter->uDim;
        m.pMatrix = pFilter->nMatrix;
    }
    if (m.uDim == 0) return YX_ERR_PARAMETER;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, int64_t{m.uDim}, 8)) return YX_ERR_NO_MEMORY;
    // OrientFilterMatrix may put an array here that m then uses, so it must live until the filter
    // has run. Every path below reaches the delete[], which accepts null.
    int32_t *pOwned = nullptr;
    int nStatus = OrientFilterMatrix(pBitmap, m, pOwned);
    if (nStatus == YX_OK) {
        if (pBitmap->nBitsPerPixel == 1) {
            // OR and AND stand for maximum and minimum only when the two palette entries are
            // ordered grays, so any other palette is refused.
            const int nGray = Y_IsGrayScaleBitmap(pBitmap);
            if (nGray != GRAY_ORDEREDNORMAL && nGray != GRAY_ORDEREDREVERSE) nStatus = YX_ERR_PARAMETER;
            else nStatus = BinaryFilter1Bit(pBitmap, m, bMax, nGray);
        } else {
            const size_t uCount = size_t(m.uDim) * m.uDim;
            const bool bPlain = std::all_of(m.pMatrix, m.pMatrix + uCount, [](int32_t w) { return w == 0; });
            // Depth is asked first: the byte engine must not see 16-bit samples, even when all the
            // weights are 0.
            if (WorksOn16Bits(pBitmap)) nStatus = MinMaxAs<uint16_t>(pBitmap, m, bMax);
            else if (bPlain) nStatus = MinMaxBytes(pBitmap, int(m.uDim), bMax);
            else nStatus = MinMaxAs<uint8_t>(pBitmap, m, bMax);
        }
    }
    delete[] pOwned;
    // Done only after success; a failed or stopped filter returns its status at once.
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
} YX_CATCH(-1)

namespace {
int PlainMinMax(struct_YORL_Bitmap *pBitmap, int nDim, bool bMax) {
    if (!IsValid(pBitmap) || nDim < 1) return YX_ERR_PARAMETER;
    // Worked out in 64 bits and limited, so that the allocation size below cannot overflow; the
    // largest nDim allowed is 16384.
    const uint64_t uCount = uint64_t(nDim) * uint64_t(nDim);
    if (uCount > (uint64_t{1} << 28)) return YX_ERR_NO_MEMORY;
    // The record already contains one weight, hence the - 1. calloc leaves every weight 0, which
    // makes the filter a plain square.
    auto *pRecord = static_cast<tagBINARYFLT *>(
        std::calloc(1, sizeof(tagBINARYFLT) + sizeof(int32_t) * (size_t(uCount) - 1)));
    if (!pRecord) return YX_ERR_NO_MEMORY;
    pRecord->bMaximum = bMax ? 1 : 0;
    pRecord->uDim = uint32_t(nDim);
    const int nStatus = Y_BinaryFilterBitmap(pBitmap, pRecord);
    std::free(pRecord);
    return nStatus;
}
} // namespace

YX_API int Y_MinFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim) try {
    return PlainMinMax(pBitmap, nDim, false);
} YX_CATCH(-1)
YX_API int Y_MaxFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim) try {
    return PlainMinMax(pBitmap, nDim, true);
} YX_CATCH(-1)
