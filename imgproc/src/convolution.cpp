// Convolution with a square integer matrix: the built-in matrices, sharpen
// and emboss, on every working format of the row engine.
#include "filterloops.h"
#include "neighbourhood.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace yx::imgproc {
namespace {

struct Builtin {
    int32_t nBias;
    int32_t m[9];
};

// Divisor 1 for all of them.
constexpr Builtin kBuiltins[33] = {
    {128, {0, 1, 0, 0, 0, 0, 0, -1, 0}},      {128, {0, 0, 1, 0, 0, 0, -1, 0, 0}},
    {128, {0, 0, 0, -1, 0, 1, 0, 0, 0}},      {128, {-1, 0, 0, 0, 0, 0, 0, 0, 1}},
    {128, {0, -1, 0, 0, 0, 0, 0, 1, 0}},      {128, {0, 0, -1, 0, 0, 0, 1, 0, 0}},
    {128, {0, 0, 0, 1, 0, -1, 0, 0, 0}},      {128, {1, 0, 0, 0, 0, 0, 0, 0, -1}},
    {0, {1, 1, 1, 1, -2, 1, -1, -1, -1}},     {0, {1, 1, 1, -1, -2, 1, -1, -1, 1}},
    {0, {-1, 1, 1, -1, -2, 1, -1, 1, 1}},     {0, {-1, -1, 1, -1, -2, 1, 1, 1, 1}},
    {0, {-1, -1, -1, 1, -2, 1, 1, 1, 1}},     {0, {1, -1, -1, 1, -2, -1, 1, 1, 1}},
    {0, {1, 1, -1, 1, -2, -1, 1, 1, -1}},     {0, {1, 1, 1, 1, -2, -1, 1, -1, -1}},
    {0, {0, -1, 0, -1, 4, -1, 0, -1, 0}},     {0, {-1, -1, -1, -1, 8, -1, -1, -1, -1}},
    {0, {1, -2, 1, -2, 4, -2, 1, -2, 1}},     {0, {-1, 0, -1, 0, 4, 0, -1, 0, -1}},
    {0, {0, -1, 0, 0, 2, 0, 0, -1, 0}},       {0, {0, 0, 0, -1, 2, -1, 0, 0, 0}},
    {0, {1, 2, 1, 0, 0, 0, -1, -2, -1}},      {0, {1, 0, -1, 2, 0, -2, 1, 0, -1}},
    {0, {-1, -1, -1, 0, 0, 0, 1, 1, 1}},      {0, {1, 0, -1, 1, 0, -1, 1, 0, -1}},
    {0, {-1, 0, 0, 0, 1, 0, 0, 0, 0}},        {0, {0, -1, 0, 0, 1, 0, 0, 0, 0}},
    {0, {0, 0, 0, -1, 1, 0, 0, 0, 0}},        {0, {-1, -1, -1, 2, 2, 2, -1, -1, -1}},
    {0, {-1, 2, -1, -1, 2, -1, -1, 2, -1}},   {0, {-1, -1, 2, -1, 2, -1, 2, -1, -1}},
    {0, {2, -1, -1, -1, 2, -1, -1, -1, 2}},
};

// Accumulates Σ m[r][c] × p(x - h + c, y - h + r) over all samples of a row.
// Acc is 32-bit when no sum can leave it, 64-bit otherwise.
template <class T, class Acc>
int ConvolveRow(RowRing &ring, int y, uint8_t *pOut, const FilterMatrix &m, Acc *pAcc) {
    const int n = int(m.uDim), h = (n - 1) / 2, C = ring.Channels();
    const int nSamples = ring.Samples();
    std::fill(pAcc, pAcc + nSamples, Acc(0));
    for (int r = 0; r < n; ++r) {
        const T *pRow = reinterpret_cast<const T *>(ring.Get(y - h + r));
        for (int c = 0; c < n; ++c) {
            const Acc w = m.pMatrix[size_t(r) * size_t(n) + size_t(c)];
            if (!w) continue;
            const T *p = pRow + (c - h) * C;
            for (int i = 0; i < nSamples; ++i) pAcc[i] += w * Acc(p[i]);
        }
    }
    constexpr int64_t kMax = std::numeric_limits<T>::max();
    const Acc bias = Acc(m.nBias) * Acc(kMax == 255 ? 1 : 257);
    const Acc div = m.nDivisor;
    T *pDst = reinterpret_cast<T *>(pOut);
    if (div == 1) {
        for (int i = 0; i < nSamples; ++i) pDst[i] = T(std::clamp<Acc>(pAcc[i] + bias, 0, Acc(kMax)));
    } else {
        for (int i = 0; i < nSamples; ++i) pDst[i] = T(std::clamp<Acc>(pAcc[i] / div + bias, 0, Acc(kMax)));
    }
    return YX_OK;
}

template <class T, class Acc>
int ConvolveAs(struct_YORL_Bitmap *pBitmap, const FilterMatrix &m) {
    const int n = int(m.uDim), h = (n - 1) / 2;
    const size_t uSamples = size_t(pBitmap->nWidth) * 3 + 8;
    std::unique_ptr<Acc[]> pAcc(new (std::nothrow) Acc[uSamples]);
    if (!pAcc) return YX_ERR_NO_MEMORY;
    return RunNeighbourhood(pBitmap, 0, n, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        return ConvolveRow<T, Acc>(ring, y, pOut, m, pAcc.get());
    });
}

// ---- 8-bit samples in 16-bit sums ----------------------------------------------
//
// Integer sums are the same whatever their order, so a matrix that is the
// product of a column and a row is applied down the rows and then across,
// and any sum whose values span at most 65536 is kept in 16 bits, wrapping,
// from an offset that brings its lowest value to 0.

// m = u × vᵀ in integers, when it is.
bool Factor(const FilterMatrix &m, std::vector<int32_t> &u, std::vector<int32_t> &v) {
    const int n = int(m.uDim);
    auto at = [&](int r, int c) { return m.pMatrix[size_t(r) * size_t(n) + size_t(c)]; };
    int r0 = 0;
    while (r0 < n && std::all_of(m.pMatrix + size_t(r0) * n, m.pMatrix + size_t(r0 + 1) * n, [](int32_t w) { return !w; }))
        ++r0;
    if (r0 == n) return false;
    int32_t g = 0;
    for (int c = 0; c < n; ++c) g = std::gcd(g, at(r0, c));
    v.assign(size_t(n), 0);
    for (int c = 0; c < n; ++c) v[size_t(c)] = at(r0, c) / g;
    int c0 = 0;
    while (!v[size_t(c0)]) ++c0;
    u.assign(size_t(n), 0);
    for (int r = 0; r < n; ++r) {
        if (at(r, c0) % v[size_t(c0)]) return false;
        u[size_t(r)] = at(r, c0) / v[size_t(c0)];
        for (int c = 0; c < n; ++c)
            if (int64_t{u[size_t(r)]} * v[size_t(c)] != at(r, c)) return false;
    }
    return true;
}

// The lowest and highest sum of weights × 8-bit samples.
void SumRange(const int32_t *w, size_t uCount, int64_t &lo, int64_t &hi) {
    lo = hi = 0;
    for (size_t i = 0; i < uCount; ++i) (w[i] < 0 ? lo : hi) += int64_t{w[i]} * 255;
}

// Whether the 16-bit loops give this matrix's exact result on 8-bit samples.
bool FitsBytes(const FilterMatrix &m) {
    int64_t lo, hi;
    SumRange(m.pMatrix, size_t(m.uDim) * m.uDim, lo, hi);
    return hi - lo <= 65535 && std::abs(int64_t{m.nBias}) <= (int64_t{1} << 24);
}

// A matrix whose weights around the centre are all one value w: w times
// the all-ones matrix plus the centre's difference.
bool BoxAndCentre(const FilterMatrix &m, std::vector<int32_t> &u, std::vector<int32_t> &v, int32_t &nCentre) {
    const int n = int(m.uDim), h = n / 2;
    if (n % 2 == 0 || n < 3) return false;
    const int32_t w = m.pMatrix[0];
    for (int i = 0; i < n * n; ++i)
        if (i != h * n + h && m.pMatrix[i] != w) return false;
    u.assign(size_t(n), 1);
    v.assign(size_t(n), w);
    nCentre = m.pMatrix[h * n + h] - w;
    return w != 0;
}

int ConvolveBytes(struct_YORL_Bitmap *pBitmap, const FilterMatrix &m) {
    const loops::FilterLoops &L = loops::Filters();
    const int n = int(m.uDim), h = (n - 1) / 2;
    int64_t lo, hi;
    SumRange(m.pMatrix, size_t(n) * n, lo, hi);
    const uint16_t uInit = uint16_t(-lo);  // the lowest sum lands on 0
    // sums down then across (wrapping 16-bit sums stay exact mod 2^16, and
    // the whole sum's span fits), with at most the centre apart
    std::vector<int32_t> u, v;
    int32_t nCentre = 0;
    const bool bSeparable = Factor(m, u, v) || BoxAndCentre(m, u, v, nCentre);
    // a row is taken in pieces whose sums stay in the first-level cache
    constexpr int kPiece = 2048;
    std::unique_ptr<uint16_t[]> pMemory(new (std::nothrow) uint16_t[size_t(kPiece) + size_t(n) * 3 + 32]);
    if (!pMemory) return YX_ERR_NO_MEMORY;
    // on a cache line: stores across two lines cost twice
    uint16_t *pCol = reinterpret_cast<uint16_t *>((reinterpret_cast<uintptr_t>(pMemory.get()) + 63) & ~uintptr_t{63});
    const loops::Quotient q = loops::MakeQuotient(int32_t(lo), m.nDivisor, m.nBias, uint32_t(hi - lo));
    std::vector<loops::Tap8> taps, downTaps;
    std::vector<loops::Tap16> across;
    return RunNeighbourhood(pBitmap, 0, n, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), nS = ring.Samples();
        taps.clear();
        across.clear();
        if (bSeparable) {
            std::vector<loops::Tap8> &down = downTaps;
            down.clear();
            for (int r = 0; r < n; ++r)
                if (u[size_t(r)]) down.push_back({ring.Get(y - h + r) - h * C, int16_t(u[size_t(r)])});
            for (int c = 0; c < n; ++c)
                if (v[size_t(c)])
                    across.push_back({reinterpret_cast<const int16_t *>(pCol) + c * C, int16_t(v[size_t(c)])});
            const uint8_t *pCentre = ring.Get(y);
            for (int o = 0; o < nS; o += kPiece) {
                const int k = std::min(kPiece, nS - o);
                // the column sums of the piece and its margin, then across
                for (auto &t : down) t.p += o;
                L.pfnSum8(down.data(), int(down.size()), k + (n - 1) * C, 0, pCol);
                for (auto &t : down) t.p -= o;
                taps.clear();
                if (nCentre) taps.push_back({pCentre + o, int16_t(nCentre)});
                L.pfnSumTo8(across.data(), int(across.size()), taps.data(), int(taps.size()), k, uInit, q, pOut + o);
            }
            return YX_OK;
        } else {
            for (int r = 0; r < n; ++r) {
                const uint8_t *pRow = ring.Get(y - h + r);
                for (int c = 0; c < n; ++c) {
                    const int32_t w = m.pMatrix[size_t(r) * size_t(n) + size_t(c)];
                    if (w) taps.push_back({pRow + (c - h) * C, int16_t(w)});
                }
            }
        }
        L.pfnSumTo8(across.data(), int(across.size()), taps.data(), int(taps.size()), nS, uInit, q, pOut);
        return YX_OK;
    });
}

// 16-bit samples when the engine will work on them.
bool WorksOn16Bits(const struct_YORL_Bitmap *b) {
    const int bpp = b->nBitsPerPixel;
    if (bpp >= 48) return true;
    return (bpp == 12 || bpp == 16) && b->nOrder == ORDER_GRAY && Y_IsGrayScaleBitmap(b) > 0;
}

int Convolve(struct_YORL_Bitmap *pBitmap, const FilterMatrix &m) {
    // the largest sum the matrix can make decides the accumulator's width
    int64_t nWeights = 0;
    const size_t uCount = size_t(m.uDim) * size_t(m.uDim);
    for (size_t i = 0; i < uCount; ++i) nWeights += std::abs(int64_t{m.pMatrix[i]});
    const bool b16 = WorksOn16Bits(pBitmap);
    if (!b16 && FitsBytes(m)) return ConvolveBytes(pBitmap, m);
    const int64_t nReach = nWeights * (b16 ? 65535 : 255) + int64_t{std::abs(int64_t{m.nBias})} * 257;
    const bool bWide = nReach > std::numeric_limits<int32_t>::max() / 2;
    if (b16) return bWide ? ConvolveAs<uint16_t, int64_t>(pBitmap, m) : ConvolveAs<uint16_t, int32_t>(pBitmap, m);
    return bWide ? ConvolveAs<uint8_t, int64_t>(pBitmap, m) : ConvolveAs<uint8_t, int32_t>(pBitmap, m);
}

} // namespace

} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_SpatialFilterBitmap(struct_YORL_Bitmap *pBitmap, const tagSPATIALFLT *pFilter) try {
    FilterMatrix m;
    const auto uValue = reinterpret_cast<uintptr_t>(pFilter);
    if (uValue < 0x10000) {
        if (uValue > 32) return YX_ERR_PARAMETER;
        m.nDivisor = 1;
        m.nBias = kBuiltins[uValue].nBias;
        m.uDim = 3;
        m.pMatrix = kBuiltins[uValue].m;
    } else {
        m.nDivisor = pFilter->nDivisor;
        m.nBias = pFilter->nBias;
        m.uDim = pFilter->uDim;
        m.pMatrix = pFilter->nMatrix;
    }
    if (!pBitmap) return YX_ERR_BITMAP;
    if (m.nDivisor == 0 || m.uDim == 0) return YX_ERR_PARAMETER;
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, int64_t{m.uDim}, 8)) return YX_ERR_NO_MEMORY;
    int32_t *pOwned = nullptr;
    int nStatus = OrientFilterMatrix(pBitmap, m, pOwned);
    if (nStatus == YX_OK) nStatus = Convolve(pBitmap, m);
    delete[] pOwned;
    Y_TrimBitmapHeap(pBitmap);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_SharpenBitmap(struct_YORL_Bitmap *pBitmap, int nSharpness) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (nSharpness == 0) return YX_OK;
    if (nSharpness < -1000 || nSharpness > 1000) return YX_ERR_PARAMETER;
    int32_t words[12] = {};
    auto *f = reinterpret_cast<tagSPATIALFLT *>(words);
    int32_t *w = words + 3;
    int k;
    if (nSharpness < 0) {
        k = (71 * nSharpness + 71000) / 999;
        for (int i = 0; i < 9; ++i) w[i] = 1;
        w[4] = k + 1;
        f->nDivisor = k + 9;
    } else {
        k = (71000 - 71 * nSharpness) / 999;
        for (int i = 0; i < 9; ++i) w[i] = -1;
        w[4] = k + 9;
        f->nDivisor = k + 1;
    }
    f->nBias = 0;
    f->uDim = 3;
    return Y_SpatialFilterBitmap(pBitmap, f);
} YX_CATCH(-1)

YX_API int Y_EmbossBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uDirection, uint32_t uDepth) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (uDirection > 7 || uDepth > 1000) return YX_ERR_PARAMETER;
    int32_t words[12] = {};
    auto *f = reinterpret_cast<tagSPATIALFLT *>(words);
    int32_t *w = words + 3;
    const int nDepth = int(uDepth);
    int k = 1;
    if (nDepth > 500) {
        f->nDivisor = 1;
        k = (16 * nDepth - 7750) / 500 + 1;
    } else {
        f->nDivisor = (8250 - 16 * nDepth) / 500 + 1;
    }
    f->nBias = 128;
    f->uDim = 3;
    // compass position of each direction, N first, clockwise
    static constexpr int kPos[8] = {1, 2, 5, 8, 7, 6, 3, 0};
    w[kPos[uDirection]] = k;
    w[8 - kPos[uDirection]] = -k;
    return Y_SpatialFilterBitmap(pBitmap, f);
} YX_CATCH(-1)
