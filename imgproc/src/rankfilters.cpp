// Average (running sums) and median (selection networks for 3 × 3 and
// 5 × 5, running histograms otherwise) over n × n squares.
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

// ---- average ----------------------------------------------------------------

template <class T, class Sum>
int AverageAs(struct_YORL_Bitmap *pBitmap, int n) {
    const int h = (n - 1) / 2;
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    const size_t uSamples = size_t(W) * 3;
    // horizontal sums of the distinct rows of a window and the row entering it
    const int nSlots = std::min(n, H) + 1;
    std::unique_ptr<Sum[]> pRowSums(new (std::nothrow) Sum[uSamples * size_t(nSlots)]);
    std::unique_ptr<Sum[]> pCol(new (std::nothrow) Sum[uSamples]);
    std::unique_ptr<int[]> pRowOf(new (std::nothrow) int[size_t(nSlots)]);
    if (!pRowSums || !pCol || !pRowOf) return YX_ERR_NO_MEMORY;
    std::fill(pRowOf.get(), pRowOf.get() + nSlots, -1);
    const Sum area = Sum(n) * Sum(n);
    constexpr Sum kMax = sizeof(T) == 1 ? 255 : 65535;
    const ClampedSpan first(-h, n, W);
    int nNext = 0;  // next window row (unclamped) to add
    // one row is enough: each row is read once, when first needed
    return RunNeighbourhood(pBitmap, 0, 1, 0, 0, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels();
        const int nS = W * C;
        auto sumsOf = [&](int yy) -> Sum * {
            yy = std::clamp(yy, 0, H - 1);
            const int slot = yy % nSlots;
            Sum *p = pRowSums.get() + size_t(slot) * uSamples;
            if (pRowOf[size_t(slot)] != yy) {
                const T *pRow = reinterpret_cast<const T *>(ring.Get(yy));
                for (int ch = 0; ch < C; ++ch) {
                    Sum s = 0;
                    for (int c = first.lo; c <= first.hi; ++c) s += Sum(first.Weight(c)) * pRow[c * C + ch];
                    p[ch] = s;
                    for (int x = 1; x < W; ++x) {
                        const int nIn = std::min(x - h + n - 1, W - 1), nOut = std::max(x - 1 - h, 0);
                        s += Sum(pRow[nIn * C + ch]) - Sum(pRow[nOut * C + ch]);
                        p[x * C + ch] = s;
                    }
                }
                pRowOf[size_t(slot)] = yy;
            }
            return p;
        };
        if (y == 0) {
            std::fill(pCol.get(), pCol.get() + nS, Sum(0));
            const ClampedSpan rows(-h, n, H);
            for (int r = rows.lo; r <= rows.hi; ++r) {
                const Sum *p = sumsOf(r);
                const Sum m = Sum(rows.Weight(r));
                for (int i = 0; i < nS; ++i) pCol[i] += m * p[i];
            }
            nNext = -h + n;
        } else {
            // rows beyond the edges are the edge row: entering and leaving it changes nothing
            if (std::clamp(nNext, 0, H - 1) != std::clamp(nNext - n, 0, H - 1)) {
                const Sum *pAdd = sumsOf(nNext);
                const Sum *pSub = sumsOf(nNext - n);
                for (int i = 0; i < nS; ++i) pCol[i] += pAdd[i] - pSub[i];
            }
            ++nNext;
        }
        T *pDst = reinterpret_cast<T *>(pOut);
        for (int i = 0; i < nS; ++i) pDst[i] = T(std::min<Sum>(pCol[i] / area, kMax));
        return YX_OK;
    });
}

// 8-bit samples and n × n × 255 within 16 bits: column sums slid down the
// rows, the window's sum across them, all 16-bit; the same sums and quotient
// as above.
int AverageBytes(struct_YORL_Bitmap *pBitmap, int n) {
    const loops::FilterLoops &L = loops::Filters();
    const int h = (n - 1) / 2;
    // a row is taken in pieces whose sums stay in the first-level cache
    constexpr int kPiece = 2048;
    // whole cache lines each: stores across two lines cost twice
    const size_t uPadded = ((size_t(pBitmap->nWidth) + size_t(n)) * 3 + 31) & ~size_t(31);
    const size_t uLocal = (size_t(kPiece) + size_t(n) * 3 + 31) & ~size_t(31);
    // level k: sums of 2^k neighbouring column sums (level 0 the column sums, kept for the whole row)
    int nLevels = 1;
    while ((2 << (nLevels - 1)) <= n) ++nLevels;
    std::unique_ptr<uint16_t[]> pMemory(new (std::nothrow) uint16_t[uPadded + uLocal * size_t(nLevels) + 32]);
    if (!pMemory) return YX_ERR_NO_MEMORY;
    uint16_t *pCol = reinterpret_cast<uint16_t *>((reinterpret_cast<uintptr_t>(pMemory.get()) + 63) & ~uintptr_t{63});
    uint16_t *pLevels = pCol + uPadded;
    const loops::Quotient q = loops::MakeQuotient(0, n * n, 0, uint32_t(n * n * 255));
    std::vector<loops::Tap8> down(static_cast<size_t>(n));
    std::vector<loops::Tap16> across;
    const int H = pBitmap->nHeight;
    // the window's rows and the one leaving it are read once each
    return RunNeighbourhood(pBitmap, 0, n + 1, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), nS = ring.Samples(), nMargin = (n - 1) * C;
        auto row = [&](int yy) { return ring.Get(yy) - h * C; };
        const uint8_t *pAdd = nullptr, *pSub = nullptr;
        if (y == 0) {
            for (int r = 0; r < n; ++r) down[size_t(r)] = {row(r - h), 1};
            L.pfnSum8(down.data(), n, nS + nMargin, 0, pCol);
        } else {
            const int nAdd = y + n - 1 - h, nSub = y - h - 1;
            // rows beyond the edges are the edge row: entering and leaving it changes nothing
            if (std::clamp(nAdd, 0, H - 1) != std::clamp(nSub, 0, H - 1)) {
                pAdd = row(nAdd);
                pSub = row(nSub);
            }
        }
        int nSlid = 0;
        for (int o = 0; o < nS; o += kPiece) {
            const int k = std::min(kPiece, nS - o);
            // the column sums this piece reads, each moved down once
            if (pAdd && o + k + nMargin > nSlid) {
                L.pfnSlide(pCol + nSlid, pAdd + nSlid, pSub + nSlid, o + k + nMargin - nSlid);
                nSlid = o + k + nMargin;
            }
            // the n sums across from doubled spans: 15 = 8 + 4 + 2 + 1
            const uint16_t *level[16] = {pCol + o};
            for (int v = 1; v < nLevels; ++v) {
                const int nSpan = 1 << (v - 1);
                uint16_t *pTo = pLevels + uLocal * size_t(v);
                L.pfnAdd16(level[v - 1], level[v - 1] + nSpan * C, k + nMargin - (2 * nSpan - 1) * C, pTo);
                level[v] = pTo;
            }
            across.clear();
            int nAt = 0;
            for (int v = nLevels - 1; v >= 0; --v)
                if (n & (1 << v)) {
                    across.push_back({reinterpret_cast<const int16_t *>(level[v]) + nAt * C, 1});
                    nAt += 1 << v;
                }
            L.pfnSumTo8(across.data(), int(across.size()), nullptr, 0, k, 0, q, pOut + o);
        }
        return YX_OK;
    });
}

bool WorksOn16Bits(const struct_YORL_Bitmap *b) {
    const int bpp = b->nBitsPerPixel;
    if (bpp >= 48) return true;
    return (bpp == 12 || bpp == 16) && b->nOrder == ORDER_GRAY && Y_IsGrayScaleBitmap(b) > 0;
}

// ---- median 3 × 3 ---------------------------------------------------------------

template <class T>
inline void Sort2(T &a, T &b) {
    const T lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}

// Each column of three is sorted once; the median of nine is then the median
// of the largest low, the middle middle and the smallest high of three columns.
template <class T>
int Median3Row(RowRing &ring, int y, uint8_t *pOut, T *pLo, T *pMid, T *pHi) {
    const int C = ring.Channels();
    const int nS = ring.Samples() + 2 * C;
    const T *a = reinterpret_cast<const T *>(ring.Get(y - 1)) - C;
    const T *b = reinterpret_cast<const T *>(ring.Get(y)) - C;
    const T *c = reinterpret_cast<const T *>(ring.Get(y + 1)) - C;
    for (int i = 0; i < nS; ++i) {
        T p = a[i], q = b[i], r = c[i];
        Sort2(p, q);
        Sort2(q, r);
        Sort2(p, q);
        pLo[i] = p;
        pMid[i] = q;
        pHi[i] = r;
    }
    T *pDst = reinterpret_cast<T *>(pOut);
    const int nOut = ring.Samples();
    for (int i = 0; i < nOut; ++i) {
        const int j = i + C;
        const T lo = std::max(std::max(pLo[j - C], pLo[j]), pLo[j + C]);
        const T hi = std::min(std::min(pHi[j - C], pHi[j]), pHi[j + C]);
        T m0 = pMid[j - C], m1 = pMid[j], m2 = pMid[j + C];
        Sort2(m0, m1);
        Sort2(m1, m2);
        Sort2(m0, m1);
        T u = lo, v = m1, w = hi;
        Sort2(u, v);
        Sort2(v, w);
        Sort2(u, v);
        pDst[i] = v;
    }
    return YX_OK;
}

template <class T>
int Median3As(struct_YORL_Bitmap *pBitmap) {
    const size_t uSamples = (size_t(pBitmap->nWidth) + 2) * 3;
    std::unique_ptr<T[]> pWork(new (std::nothrow) T[uSamples * 3]);
    if (!pWork) return YX_ERR_NO_MEMORY;
    T *pLo = pWork.get(), *pMid = pLo + uSamples, *pHi = pMid + uSamples;
    return RunNeighbourhood(pBitmap, 0, 3, 1, 1, [&](RowRing &ring, int y, uint8_t *pOut) {
        return Median3Row<T>(ring, y, pOut, pLo, pMid, pHi);
    });
}

int Median3Bytes(struct_YORL_Bitmap *pBitmap) {
    std::unique_ptr<uint8_t[]> pWork(new (std::nothrow) uint8_t[(size_t(pBitmap->nWidth) + 2) * 9]);
    if (!pWork) return YX_ERR_NO_MEMORY;
    return RunNeighbourhood(pBitmap, 0, 3, 1, 1, [&](RowRing &ring, int y, uint8_t *pOut) {
        Median3Bytes(ring, y, pOut, pWork.get());
        return YX_OK;
    });
}

// ---- median 5 × 5 -------------------------------------------------------------------

// Each column of five is sorted once for the five windows that share it;
// the median of the window then comes from a network on the sorted columns.
// The samples are those the histogram median below works on.
int Median5(struct_YORL_Bitmap *pBitmap) {
    const loops::FilterLoops &L = loops::Filters();
    const uint32_t uFlags = ROWENGINE_NO48 | (pBitmap->nOrder == ORDER_GRAY ? ROWENGINE_GRAY8 : 0);
    const size_t uPadded = (size_t(pBitmap->nWidth) + 4) * 3;
    std::unique_ptr<uint8_t[]> pWork(new (std::nothrow) uint8_t[uPadded * 5]);
    if (!pWork) return YX_ERR_NO_MEMORY;
    uint8_t *planes[5];
    for (int r = 0; r < 5; ++r) planes[r] = pWork.get() + size_t(r) * uPadded;
    return RunNeighbourhood(pBitmap, uFlags, 5, 2, 2, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels();
        const uint8_t *rows[5];
        for (int r = 0; r < 5; ++r) rows[r] = ring.Get(y - 2 + r) - 2 * C;
        L.pfnSort5(rows, ring.Samples() + 4 * C, planes);
        const uint8_t *sorted[5];
        for (int r = 0; r < 5; ++r) sorted[r] = planes[r] + 2 * C;
        L.pfnMedian5(sorted, C, ring.Samples(), pOut);
        return YX_OK;
    });
}

// ---- median n × n through running histograms ---------------------------------

int MedianHistogram(struct_YORL_Bitmap *pBitmap, int n) {
    const int h = (n - 1) / 2;
    const uint32_t uFlags = ROWENGINE_NO48 | (pBitmap->nOrder == ORDER_GRAY ? ROWENGINE_GRAY8 : 0);
    const uint64_t k = (uint64_t(n) * uint64_t(n) + 1) / 2;
    // the distinct rows of a window, each with the window rows it stands for
    const size_t nRows = size_t(std::min(n, pBitmap->nHeight));
    std::unique_ptr<const uint8_t *[]> pRows(new (std::nothrow) const uint8_t *[nRows]);
    std::unique_ptr<uint64_t[]> pWeight(new (std::nothrow) uint64_t[nRows]);
    if (!pRows || !pWeight) return YX_ERR_NO_MEMORY;
    return RunNeighbourhood(pBitmap, uFlags, n, 0, 0, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), W = ring.Width();
        const ClampedSpan rows(y - h, n, ring.Height()), first(-h, n, W);
        const int R = rows.Count();
        for (int r = 0; r < R; ++r) {
            pRows[size_t(r)] = ring.Get(rows.lo + r);
            pWeight[size_t(r)] = uint64_t(rows.Weight(rows.lo + r));
        }
        for (int ch = 0; ch < C; ++ch) {
            uint64_t hist[256] = {};
            for (int r = 0; r < R; ++r) {
                const uint8_t *p = pRows[size_t(r)] + ch;
                for (int c = first.lo; c <= first.hi; ++c) hist[p[c * C]] += pWeight[size_t(r)] * uint64_t(first.Weight(c));
            }
            // med: the smallest v whose cumulative count reaches k; lt counts below it
            uint64_t lt = 0;
            int med = 0;
            while (lt + hist[med] < k) lt += hist[med++];
            pOut[ch] = uint8_t(med);
            for (int x = 1; x < W; ++x) {
                const int nLeave = std::max(x - 1 - h, 0), nEnter = std::min(x - h + n - 1, W - 1);
                // the repeated edge column leaving and entering changes nothing
                if (nLeave != nEnter) {
                    for (int r = 0; r < R; ++r) {
                        const uint8_t *p = pRows[size_t(r)];
                        const uint64_t m = pWeight[size_t(r)];
                        const uint8_t u = p[nLeave * C + ch], w = p[nEnter * C + ch];
                        hist[u] -= m;
                        hist[w] += m;
                        if (w < med) lt += m;
                        if (u < med) lt -= m;
                    }
                    while (lt >= k) lt -= hist[--med];
                    while (lt + hist[med] < k) lt += hist[med++];
                }
                pOut[x * C + ch] = uint8_t(med);
            }
        }
        return YX_OK;
    });
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_AverageFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim) try {
    if (nDim < 1) return YX_ERR_PARAMETER;
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, nDim, 8)) return YX_ERR_NO_MEMORY;
    const bool b16 = WorksOn16Bits(pBitmap);
    if (!b16 && nDim <= 16) return AverageBytes(pBitmap, nDim);
    // 32-bit sums while n × n × the largest sample fits them
    const bool bWide = int64_t{nDim} * nDim * (b16 ? 65535 : 255) > int64_t{UINT32_MAX};
    if (b16) return bWide ? AverageAs<uint16_t, uint64_t>(pBitmap, nDim) : AverageAs<uint16_t, uint32_t>(pBitmap, nDim);
    return bWide ? AverageAs<uint8_t, uint64_t>(pBitmap, nDim) : AverageAs<uint8_t, uint32_t>(pBitmap, nDim);
} YX_CATCH(-1)

YX_API int Y_MedianFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim) try {
    if (nDim < 1) return YX_ERR_PARAMETER;
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, nDim, 8)) return YX_ERR_NO_MEMORY;
    if (nDim == 3 && pBitmap->nBitsPerPixel == 1) {
        const int nStatus = BilevelMedian3(pBitmap);
        if (nStatus != kNotBilevel) return nStatus;
    }
    if (nDim == 3) return WorksOn16Bits(pBitmap) ? Median3As<uint16_t>(pBitmap) : Median3Bytes(pBitmap);
    if (nDim == 5) return Median5(pBitmap);
    return MedianHistogram(pBitmap, nDim);
} YX_CATCH(-1)
