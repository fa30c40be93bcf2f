// Resampling line kernels and row formulas shared by the resize engines and
// the row/column resize session. Samples are interleaved channels of 8 or 16
// bits; a channel count other than 3 or 4 is one channel.
#pragma once

#include "kernel_internal.h"

#include <cstdint>

namespace yx::kernel::resample {

inline int Channels(int n) { return n == 3 || n == 4 ? n : 1; }

// floor(x / n) for |x| < n * 65536 by one multiplication (a division when
// n is too large for the reciprocal to stay exact).
struct FloorDivider {
    int32_t n = 1;
    uint64_t m = 0;
    bool bFast = false;
    explicit FloorDivider(int d = 1) { Set(d); }
    void Set(int d) {
        n = d > 0 ? d : 1;
        bFast = uint64_t{2} * 65536 * static_cast<uint64_t>(n) * static_cast<uint64_t>(n) < (uint64_t{1} << 32);
        m = (uint64_t{1} << 32) / static_cast<uint64_t>(n) + 1;
    }
    int32_t operator()(int32_t x) const {
        if (bFast) {
            const uint32_t xs = static_cast<uint32_t>(x + n * 65536);
            return static_cast<int32_t>((xs * m) >> 32) - 65536;
        }
        int32_t q = x / n;
        if ((x % n) != 0 && x < 0)
            --q;
        return q;
    }
};

// Box average when shrinking, linear ramps when growing, integer stepping.
void ResampleLine8(int nStartSrc, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst, int nCount, int nSrcWidth,
                   int nDstWidth, bool bGrowing, int nChannels);
void ResampleLine16(int nStartSrc, int q, int acc, int r, const uint16_t *pSrc, uint16_t *pDst, int nCount,
                    int nSrcWidth, int nDstWidth, bool bGrowing, int nChannels);

// Natural cubic spline when growing (ResampleLine otherwise). pM and pScratch
// hold nSrcCount * channels floats.
void SplineResampleLine8(int nStartSrc, int q, int acc, int r, int nStartDst, const uint8_t *pSrc, int nSrcCount,
                         int nCount, int nSrcWidth, int nDstWidth, bool bGrowing, uint8_t *pDst, float *pM,
                         float *pScratch, int nChannels);
void SplineResampleLine16(int nStartSrc, int q, int acc, int r, int nStartDst, const uint16_t *pSrc, int nSrcCount,
                          int nCount, int nSrcWidth, int nDstWidth, bool bGrowing, uint16_t *pDst, float *pM,
                          float *pScratch, int nChannels);

// Row formulas over nSamples samples of whole rows.
// Linear ramp row m of a span of n rows from a to b: a + floor(m * (b - a) / n).
struct RampState {
    int32_t *pValue; // current row
    int32_t *pStep;
    int32_t *pRest;
    int32_t *pCarry;
};
void RampStart8(const uint8_t *a, const uint8_t *b, int n, int nSamples, RampState &s);
void RampStart16(const uint16_t *a, const uint16_t *b, int n, int nSamples, RampState &s);
void RampAdvance(int n, int nSamples, RampState &s);
void RampStore8(const RampState &s, int nSamples, uint8_t *pOut);
void RampStore16(const RampState &s, int nSamples, uint16_t *pOut);
// Direct ramp row (a + floor(m * (b - a) / n)) without state.
void RampRow8(const uint8_t *a, const uint8_t *b, int m, int n, int nSamples, uint8_t *pOut);
void RampRow16(const uint16_t *a, const uint16_t *b, int m, int n, int nSamples, uint16_t *pOut);

// Box: sums of rows, then the truncated average.
void BoxAdd8(const uint8_t *pRow, uint32_t *pSum, int nSamples);
void BoxAdd16(const uint16_t *pRow, uint32_t *pSum, int nSamples);
void BoxStore8(uint32_t *pSum, int n, int nSamples, uint8_t *pOut);   // clears the sums
// The mean (rounded down) of n rows, 1 <= n <= 4, sample by sample.
void BoxMean8(const uint8_t *const *pRows, int n, int nSamples, uint8_t *pOut);
void BoxStore16(uint32_t *pSum, int n, int nSamples, uint16_t *pOut); // clears the sums

// Spline window of four rows: second derivatives of the middle pair, then
// the row at fraction t (t == 0 copies row j).
void SplineWindow8(const uint8_t *y0, const uint8_t *y1, const uint8_t *y2, const uint8_t *y3, int nSamples,
                   float *pMj, float *pMk);
void SplineWindow16(const uint16_t *y0, const uint16_t *y1, const uint16_t *y2, const uint16_t *y3, int nSamples,
                    float *pMj, float *pMk);
void SplineRow8(const uint8_t *yj, const uint8_t *yk, const float *pMj, const float *pMk, float t, int nSamples,
                uint8_t *pOut);
void SplineRow16(const uint16_t *yj, const uint16_t *yk, const float *pMj, const float *pMk, float t, int nSamples,
                 uint16_t *pOut);

} // namespace yx::kernel::resample
