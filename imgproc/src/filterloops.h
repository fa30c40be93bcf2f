// The inner loops of the 8-bit neighbourhood filters, over whole rows of
// samples. Each is built twice, for AVX2 and for any x86-64 (or other)
// processor; the set in use is chosen once at first call from what the
// processor has, and YX_IMGPROC_PORTABLE=1 forces the portable set.
#pragma once

#include <cstdint>

namespace yx::imgproc::loops {

// One term of a weighted sum: the samples at p + i, times w.
struct Tap8 {
    const uint8_t *p;
    int16_t w;
};
struct Tap16 {
    const int16_t *p;
    int16_t w;
};

// How a sum becomes a sample: clamp(trunc((base + acc) / divisor) + bias,
// 0, 255), exact while |base + acc| < 2^24. Where it can, the quotient of
// each side of 0 is (|v| × magic) >> (16 + shift) in 16 bits, the multiplier
// checked for every sum the filter can make.
struct Quotient {
    int32_t nBase = 0, nDivisor = 1, nBias = 0;
    bool bMagic = false;
    uint16_t uMagic = 0;
    int nShift = 0;
    uint16_t uZero = 0;    // the acc whose sum is 0: -base
    bool bNegative = false; // divisor below 0
};
// The quotient for sums base + 0 .. base + nMaxAcc.
Quotient MakeQuotient(int32_t nBase, int32_t nDivisor, int32_t nBias, uint32_t nMaxAcc);

struct FilterLoops {
    // out[i] = init + sum of w * p[i] over the taps, in 16-bit wrapping
    // arithmetic: exact whenever the true sums span at most 65536 values.
    void (*pfnSum8)(const Tap8 *pTaps, int nTaps, int nCount, uint16_t uInit, uint16_t *pOut);
    // Such sums over 16-bit and 8-bit taps together, turned to samples by q.
    void (*pfnSumTo8)(const Tap16 *pWide, int nWide, const Tap8 *pTaps, int nTaps, int nCount, uint16_t uInit,
                      const Quotient &q, uint8_t *pOut);
    // out[i] = a[i] + b[i], wrapping
    void (*pfnAdd16)(const uint16_t *a, const uint16_t *b, int nCount, uint16_t *pOut);
    // pCol[i] += pAdd[i] - pSub[i], wrapping
    void (*pfnSlide)(uint16_t *pCol, const uint8_t *pAdd, const uint8_t *pSub, int nCount);
    // out[i] = the minimum (maximum) of p[i] over the taps (weights unused)
    void (*pfnMinMax)(const Tap8 *pTaps, int nTaps, int nCount, bool bMax, uint8_t *pOut);
    // out[i] = the minimum (maximum) of the 3 x 3 square around sample i of
    // rows a, b, c (C samples a pixel, one pixel readable on either side).
    void (*pfnMinMax3)(const uint8_t *a, const uint8_t *b, const uint8_t *c, int C, int nCount, bool bMax,
                       uint8_t *pOut);
    // The three samples of each column of rows a, b, c sorted into lo, mid, hi.
    void (*pfnSort3)(const uint8_t *a, const uint8_t *b, const uint8_t *c, int nCount, uint8_t *pLo,
                     uint8_t *pMid, uint8_t *pHi);
    // Median of nine from the sorted columns at i - C, i, i + C.
    void (*pfnMedian3)(const uint8_t *pLo, const uint8_t *pMid, const uint8_t *pHi, int C, int nCount,
                       uint8_t *pOut);
    // The five samples of each column of five rows sorted into five planes.
    void (*pfnSort5)(const uint8_t *const *ppRows, int nCount, uint8_t *const *ppPlanes);
    // Median of 25 from the sorted columns at i - 2C .. i + 2C.
    void (*pfnMedian5)(const uint8_t *const *ppPlanes, int C, int nCount, uint8_t *pOut);
    // Despeckle's choice: the centre where it lies within nLimit of the
    // median (in pOut), the median otherwise.
    void (*pfnKeepNear)(const uint8_t *pCentre, int nLimit, int nCount, uint8_t *pOut);
};

// The set for this processor.
const FilterLoops &Filters();

// The two sets; avx2 is null where the processor or build has no AVX2.
const FilterLoops &PortableFilters();
const FilterLoops *Avx2Filters();

} // namespace yx::imgproc::loops
