// Row formulas of the resize engines: linear ramps, box averages and the
// four-row spline window, applied sample by sample over whole rows.
#include "resample_internal.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

namespace yx::kernel::resample {
namespace {

inline int RowFloorDiv(int a, int n) {
    int q = a / n;
    if ((a % n) != 0 && a < 0)
        --q;
    return q;
}

// Splits b - a into a floor step and a remainder in 0..n-1 for each sample, leaving the state at
// row 0, which equals a. From 200 to 100 over 3 rows step is -34 and rest is 2, so the following
// rows are 166, 133 and 100. RampAdvance must be given the same n.
template <typename T>
void RampStart(const T *a, const T *b, int n, int nSamples, RampState &s) {
    if (n <= 0)
        n = 1;
    const FloorDivider div(n);
    for (int i = 0; i < nSamples; ++i) {
        const int d = int(b[i]) - int(a[i]);
        const int step = div(d);
        s.pValue[i] = a[i];
        s.pStep[i] = step;
        s.pRest[i] = d - step * n;
        s.pCarry[i] = 0;
    }
}

// Gives the value RampStart followed by m calls of RampAdvance would reach, for callers that need
// a single row. Row 0 is a itself, and a span without rows also yields a.
template <typename T>
void RampRow(const T *a, const T *b, int m, int n, int nSamples, T *pOut) {
    if (m == 0 || n <= 0) {
        std::memcpy(pOut, a, sizeof(T) * static_cast<size_t>(nSamples));
        return;
    }
    for (int i = 0; i < nSamples; ++i) {
        const int d = int(b[i]) - int(a[i]);
        // The product is formed in 64 bits because m * d can exceed an int for 16-bit samples in
        // long spans.
        const int64_t md = int64_t{m} * d;
        int64_t f = md / n;
        // Division truncates toward zero, so a negative product with a remainder needs one less:
        // -100 / 3 gives -33, corrected to -34.
        if (md % n != 0 && md < 0)
            --f;
        pOut[i] = static_cast<T>(int(a[i]) + static_cast<int>(f));
    }
}

template <typename T>
inline T Clamp(float v) {
    constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
    // The range is tested before the conversion, so only values that fit are cast to int.
    if (v <= 0.0f)
        return 0;
    if (v >= kMax)
        return static_cast<T>(kMax);
    return static_cast<T>(static_cast<int>(v));
}

// Solves the natural spline over four rows directly, with zero curvature at y0 and y3: 4 * Mj + Mk
// = 6 * Dj and Mj + 4 * Mk = 6 * Dk. Eliminating Mj leaves the factor 1 / 3.75 = 0.266667. Samples
// 0, 0, 10, 10 have Dj = 10 and Dk = -10, so Mk = -20 and Mj = 20.
template <typename T>
void Window(const T *y0, const T *y1, const T *y2, const T *y3, int nSamples, float *pMj, float *pMk) {
    for (int i = 0; i < nSamples; ++i) {
        const float Dj = static_cast<float>(int(y0[i]) - 2 * int(y1[i]) + int(y2[i]));
        const float Dk = static_cast<float>(int(y1[i]) - 2 * int(y2[i]) + int(y3[i]));
        const float A = 1.5f * Dj;
        const float Mk = 0.266667f * (6.0f * Dk - A);
        pMk[i] = Mk;
        pMj[i] = A - 0.25f * Mk;
    }
}

template <typename T>
void SplineRow(const T *yj, const T *yk, const float *pMj, const float *pMk, float t, int nSamples, T *pOut) {
    // At t == 0 the row is copied exactly and the derivatives are not read.
    if (t == 0.0f) {
        std::memcpy(pOut, yj, sizeof(T) * static_cast<size_t>(nSamples));
        return;
    }
    // t is the same for the whole row, so the four weights are computed once. With yj = 0, yk =
    // 10, Mj = 20, Mk = -20 and t = 0.25, v is 2.6875 including the 0.5 for rounding, and 2 is
    // stored.
    const float w0 = 1.0f - t;
    const float c0 = (w0 * w0 * w0 - w0) * 0.16666667f;
    const float c1 = (t * t * t - t) * 0.16666667f;
    for (int i = 0; i < nSamples; ++i) {
        const float v = w0 * static_cast<float>(yj[i]) + t * static_cast<float>(yk[i]) + c0 * pMj[i] + c1 * pMk[i] +
                        0.5f;
        pOut[i] = Clamp<T>(v);
    }
}

// n must be the number of rows added since the sums were last cleared. Clearing them here lets the
// next band start adding at once.
template <typename T>
void BoxStore(uint32_t *pSum, int n, int nSamples, T *pOut) {
    if (n <= 0)
        n = 1;
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    // The reciprocal is exact only while the largest sum times n stays below 2^32: up to n = 4104
    // for 8-bit samples and 256 for 16-bit ones. Larger boxes use the division below, which rounds
    // the same way.
    if (kMax * n * n < (uint64_t{1} << 32)) {
        const uint64_t m = (uint64_t{1} << 32) / static_cast<uint32_t>(n) + 1;
        for (int i = 0; i < nSamples; ++i) {
            pOut[i] = static_cast<T>((pSum[i] * m) >> 32);
            pSum[i] = 0;
        }
        return;
    }
    for (int i = 0; i < nSamples; ++i) {
        pOut[i] = static_cast<T>(pSum[i] / static_cast<uint32_t>(n));
        pSum[i] = 0;
    }
}

} // namespace

void RampStart8(const uint8_t *a, const uint8_t *b, int n, int nSamples, RampState &s) {
    RampStart(a, b, n, nSamples, s);
}
void RampStart16(const uint16_t *a, const uint16_t *b, int n, int nSamples, RampState &s) {
    RampStart(a, b, n, nSamples, s);
}

// Moves the state down one row, so a row has to be stored before this call. After n calls the
// values have reached b exactly.
void RampAdvance(int n, int nSamples, RampState &s) {
    int32_t *v = s.pValue, *c = s.pCarry;
    const int32_t *st = s.pStep, *re = s.pRest;
    for (int i = 0; i < nSamples; ++i) {
        int cv = c[i] + re[i];
        // Carry and remainder are both below n, so at most one unit carries over; taking it as 0
        // or 1 keeps the loop free of branches.
        const int over = cv >= n ? 1 : 0;
        c[i] = cv - over * n;
        v[i] += st[i] + over;
    }
}

// No clamp is needed within the span: from row 0 to row n the values lie between a and b.
void RampStore8(const RampState &s, int nSamples, uint8_t *pOut) {
    for (int i = 0; i < nSamples; ++i)
        pOut[i] = static_cast<uint8_t>(s.pValue[i]);
}
void RampStore16(const RampState &s, int nSamples, uint16_t *pOut) {
    for (int i = 0; i < nSamples; ++i)
        pOut[i] = static_cast<uint16_t>(s.pValue[i]);
}

void RampRow8(const uint8_t *a, const uint8_t *b, int m, int n, int nSamples, uint8_t *pOut) {
    RampRow(a, b, m, n, nSamples, pOut);
}
void RampRow16(const uint16_t *a, const uint16_t *b, int m, int n, int nSamples, uint16_t *pOut) {
    RampRow(a, b, m, n, nSamples, pOut);
}

void BoxAdd8(const uint8_t *pRow, uint32_t *pSum, int nSamples) {
    for (int i = 0; i < nSamples; ++i)
        pSum[i] += pRow[i];
}
// A 32-bit sum has room for 65537 rows of full-scale 16-bit samples.
void BoxAdd16(const uint16_t *pRow, uint32_t *pSum, int nSamples) {
    for (int i = 0; i < nSamples; ++i)
        pSum[i] += pRow[i];
}
void BoxStore8(uint32_t *pSum, int n, int nSamples, uint8_t *pOut) { BoxStore(pSum, n, nSamples, pOut); }

void BoxMean8(const uint8_t *const *pRows, int n, int nSamples, uint8_t *pOut) {
    // floor(sum / n) by a 16-bit reciprocal, exact while 255 * n * n < 65536
    const uint32_t m = 65536u / static_cast<uint32_t>(n) + 1;
    // Absent rows point at row 0, so pRows is not read beyond its n entries.
    const uint8_t *a = pRows[0], *b = pRows[n > 1 ? 1 : 0], *c = pRows[n > 2 ? 2 : 0], *d = pRows[n > 3 ? 3 : 0];
    int i0 = 0;
#if defined(__SSE2__)
    // A single row is left to the memcpy below, as its multiplier 65537 does not fit in 16 bits.
    // For n = 2 it is 32769, negative as a short but read as unsigned by _mm_mulhi_epu16. Four
    // rows sum to at most 1020, so the 16-bit lanes cannot overflow.
    if (n >= 2) {
        // sixteen samples a step: 16-bit sums, the high half of the product
        const __m128i zero = _mm_setzero_si128(), mm = _mm_set1_epi16(static_cast<short>(m));
        auto wide = [&](const uint8_t *p, int i, __m128i &lo, __m128i &hi) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            lo = _mm_unpacklo_epi8(v, zero);
            hi = _mm_unpackhi_epi8(v, zero);
        };
        for (; i0 + 16 <= nSamples; i0 += 16) {
            __m128i lo, hi, l2, h2;
            wide(a, i0, lo, hi);
            wide(b, i0, l2, h2);
            lo = _mm_add_epi16(lo, l2), hi = _mm_add_epi16(hi, h2);
            if (n >= 3) {
                wide(c, i0, l2, h2);
                lo = _mm_add_epi16(lo, l2), hi = _mm_add_epi16(hi, h2);
            }
            if (n >= 4) {
                wide(d, i0, l2, h2);
                lo = _mm_add_epi16(lo, l2), hi = _mm_add_epi16(hi, h2);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pOut + i0),
                             _mm_packus_epi16(_mm_mulhi_epu16(lo, mm), _mm_mulhi_epu16(hi, mm)));
        }
    }
#endif
    // The scalar code finishes the samples the vector loop left over, or the whole row where that
    // loop did not run.
    a += i0, b += i0, c += i0, d += i0, pOut += i0, nSamples -= i0;
    switch (n) {
    case 1: std::memcpy(pOut, a, static_cast<size_t>(nSamples)); return;
    case 2:
        for (int i = 0; i < nSamples; ++i) pOut[i] = static_cast<uint8_t>(((uint32_t(a[i]) + b[i]) * m) >> 16);
        return;
    case 3:
        for (int i = 0; i < nSamples; ++i) pOut[i] = static_cast<uint8_t>(((uint32_t(a[i]) + b[i] + c[i]) * m) >> 16);
        return;
    default:
        for (int i = 0; i < nSamples; ++i)
            pOut[i] = static_cast<uint8_t>(((uint32_t(a[i]) + b[i] + c[i] + d[i]) * m) >> 16);
        return;
    }
}
void BoxStore16(uint32_t *pSum, int n, int nSamples, uint16_t *pOut) { BoxStore(pSum, n, nSamples, pOut); }

void SplineWindow8(const uint8_t *y0, const uint8_t *y1, const uint8_t *y2, const uint8_t *y3, int nSamples,
                   float *pMj, float *pMk) {
    Window(y0, y1, y2, y3, nSamples, pMj, pMk);
}
void SplineWindow16(const uint16_t *y0, const uint16_t *y1, const uint16_t *y2, const uint16_t *y3, int nSamples,
                    float *pMj, float *pMk) {
    Window(y0, y1, y2, y3, nSamples, pMj, pMk);
}
void SplineRow8(const uint8_t *yj, const uint8_t *yk, const float *pMj, const float *pMk, float t, int nSamples,
                uint8_t *pOut) {
    SplineRow(yj, yk, pMj, pMk, t, nSamples, pOut);
}
void SplineRow16(const uint16_t *yj, const uint16_t *yk, const float *pMj, const float *pMk, float t, int nSamples,
                 uint16_t *pOut) {
    SplineRow(yj, yk, pMj, pMk, t, nSamples, pOut);
}

} // namespace yx::kernel::resample
