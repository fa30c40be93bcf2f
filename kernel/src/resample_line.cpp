// Resampling line kernels: box average and linear ramps with integer
// stepping, a natural cubic spline for growing lines, and the row formulas
// that combine whole resampled lines.
#include "resample_internal.h"

#include <cstring>
#include <limits>

namespace yx::kernel::resample {
namespace {

// Rounds toward minus infinity for positive n, where C++ division truncates toward zero:
// FloorDiv(-7, 2) is -4, not -3. GrowLine relies on floor rounding to keep the remainder of a
// falling ramp non-negative.
inline int FloorDiv(int a, int n) {
    int q = a / n;
    if ((a % n) != 0 && (a < 0))
        --q;
    return q;
}

// Exact floor(x / n) by one multiplication while x * n < 2^32.
struct Divider {
    uint32_t n = 1;
    uint64_t m = 0;
    bool bFast = false;
    // xMax must be the largest value that will be divided, since the choice between multiplying
    // and dividing is made once here. For 16-bit sums xMax is 65535 * d, so the multiplication
    // serves up to d = 256 and d = 257 falls back to division, with the same quotients either way.
    void Set(uint32_t d, uint32_t xMax) {
        n = d;
        bFast = static_cast<uint64_t>(xMax) * d < (uint64_t{1} << 32);
        // The + 1 lifts the reciprocal just above 1 / d so that exact multiples do not come out
        // one short: for d = 3, x = 9 gives 3 and x = 8 still gives 2.
        m = (uint64_t{1} << 32) / d + 1;
    }
    uint32_t operator()(uint32_t x) const { return bFast ? static_cast<uint32_t>((x * m) >> 32) : x / n; }
};

// Each source pixel owns a run of q or q + 1 outputs, the longer one when acc reaches nSrcWidth,
// and the run ramps from that pixel toward the next. Growing 10, 20 from 2 to 8 pixels (q = 4, r =
// 0) gives 10, 10, 10, 12, 15, 17, 20, 20: two lead-in copies, one ramp, then the last pixel held
// until nCount is reached.
template <typename T, int C>
void GrowLine(int nStartSrc, int q, int acc, int r, const T *pSrc, T *pDst, int nCount, int nSrcWidth) {
    if (nCount <= 0)
        return;
    const int nLeft = nSrcWidth - nStartSrc; // pixels from pSrc to the end of the line
    int idx = 0;
    T a[C], b[C];
    for (int c = 0; c < C; ++c)
        a[c] = pSrc[c];
    int written = 0;
    bool bFirst = true;
    T *out = pDst;
    const FloorDivider divQ(q > 0 ? q : 1), divQ1(q + 1);
    while (written < nCount) {
        acc += r;
        int n = q;
        if (acc >= nSrcWidth) {
            acc -= nSrcWidth;
            ++n;
        }
        if (n <= 0)
            n = 1;
        // At the last source pixel b repeats a, so the closing run is flat and nothing beyond the
        // line is read.
        const bool bNext = idx + 1 < nLeft;
        for (int c = 0; c < C; ++c)
            b[c] = bNext ? pSrc[(idx + 1) * C + c] : a[c];
        // Only at the real start of the line is the first pixel repeated for half a run, which
        // centres the ramps on their source pixels. A piece that starts further in must not repeat
        // it, or its content would shift. The limit keeps one or two outputs back for the ramp,
        // and a very small nCount gets no copies.
        if (bFirst && nStartSrc == 0) {
            int extra = n / 2;
            const int limit = (sizeof(T) == 1 && C > 1) ? nCount - 1 : nCount - 2;
            if (extra > limit)
                extra = limit > 0 ? limit : 0;
            for (int e = 0; e < extra; ++e, ++written)
                for (int c = 0; c < C; ++c)
                    *out++ = a[c];
        }
        bFirst = false;
        // m only cuts the number of outputs written; n remains the divisor, so a clipped ramp
        // keeps its slope.
        int m = n;
        if (m > nCount - written)
            m = nCount - written;
        bool bFlat = true;
        for (int c = 0; c < C; ++c)
            bFlat = bFlat && a[c] == b[c];
        if (bFlat) {
            for (int k = 0; k < m; ++k)
                for (int c = 0; c < C; ++c)
                    *out++ = a[c];
        } else {
            int v[C], step[C], rest[C], carry[C];
            for (int c = 0; c < C; ++c) {
                const int d = int(b[c]) - int(a[c]);
                // The two dividers are prepared for the usual run lengths. Floor rounding puts
                // rest in 0..n-1 for falling ramps too: 20 to 10 over 4 outputs has step -3 and
                // rest 2, giving 20, 17, 15, 12.
                step[c] = n == q ? divQ(d) : n == q + 1 ? divQ1(d) : FloorDiv(d, n);
                rest[c] = d - step[c] * n;
                v[c] = a[c];
                carry[c] = 0;
            }
            for (int k = 0; k < m; ++k) {
                for (int c = 0; c < C; ++c) {
                    *out++ = static_cast<T>(v[c]);
                    v[c] += step[c];
                    carry[c] += rest[c];
                    // Both carry and rest are below n, so one subtraction is enough. This keeps v
                    // at a + floor(k * d / n) without a division per output.
                    if (carry[c] >= n) {
                        carry[c] -= n;
                        ++v[c];
                    }
                }
            }
        }
        written += m;
        for (int c = 0; c < C; ++c)
            a[c] = b[c];
        ++idx;
    }
}

// Each output is the rounded-down mean of the next q or q + 1 source pixels, and s moves on by the
// number just used, so boxes neither overlap nor leave gaps. Shrinking 7 pixels to 3 (q = 2, r =
// 1, acc = 0) takes boxes of 2, 2 and 3.
template <typename T, int C>
void ShrinkLine(int q, int acc, int r, const T *pSrc, T *pDst, int nCount, int nDstWidth) {
    constexpr uint32_t kMax = (1u << (8 * sizeof(T))) - 1;
    Divider dq, dq1;
    dq.Set(q > 0 ? q : 1, kMax * (q > 0 ? q : 1));
    dq1.Set(q + 1, kMax * (q + 1));
    const T *s = pSrc;
    for (int i = 0; i < nCount; ++i) {
        acc += r;
        int n = q;
        if (acc >= nDstWidth) {
            acc -= nDstWidth;
            ++n;
        }
        if (n <= 0) { // never for a shrinking line; keep one pixel
            for (int c = 0; c < C; ++c)
                pDst[i * C + c] = s[c];
            continue;
        }
        const Divider &d = n == q ? dq : dq1;
        uint32_t sum[C] = {};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < C; ++c)
                sum[c] += s[k * C + c];
        for (int c = 0; c < C; ++c)
            pDst[i * C + c] = static_cast<T>(d(sum[c]));
        s += n * C;
    }
}

// The same for 8-bit samples and a whole quotient Q known at compile time:
// Q pixels a cell, one more where the remainder says, divided by one of two
// multiplications (exact for these sums).
template <int C, int Q>
void ShrinkLine8(int acc, int r, const uint8_t *s, uint8_t *pDst, int nCount, int nDstWidth) {
    // 16-bit reciprocals: exact while 255 * n * n < 65536, n <= 5 here
    const uint32_t m = 65536u / Q + 1, m1 = 65536u / (Q + 1) + 1;
    for (int i = 0; i < nCount; ++i) {
        acc += r;
        const bool extra = acc >= nDstWidth;
        if (extra)
            acc -= nDstWidth;
        uint32_t sum[C];
#pragma GCC unroll 4
        // Q is at least 1, so the sums start from the first pixel instead of zero and the next
        // loop begins at k = 1.
        for (int c = 0; c < C; ++c)
            sum[c] = s[c];
#pragma GCC unroll 4
        for (int k = 1; k < Q; ++k)
#pragma GCC unroll 4
            for (int c = 0; c < C; ++c)
                sum[c] += s[k * C + c];
        if (extra)
#pragma GCC unroll 4
            for (int c = 0; c < C; ++c)
                sum[c] += s[Q * C + c];
        // The multiplier must match the number of pixels summed. With Q = 2, a sum of 5 gives 5 *
        // 32769 >> 16 = 2, and the largest sum, 510, gives 255.
        const uint32_t mm = extra ? m1 : m;
#pragma GCC unroll 4
        for (int c = 0; c < C; ++c)
            pDst[i * C + c] = static_cast<uint8_t>((sum[c] * mm) >> 16);
        s += (Q + (extra ? 1 : 0)) * C;
    }
}

// Turns the run-time q into a template argument. A false result means nothing was written, and the
// caller still has to run the general loop.
template <int C>
bool ShrinkLine8Known(int q, int acc, int r, const uint8_t *s, uint8_t *pDst, int nCount, int nDstWidth) {
    switch (q) {
    case 1: ShrinkLine8<C, 1>(acc, r, s, pDst, nCount, nDstWidth); return true;
    case 2: ShrinkLine8<C, 2>(acc, r, s, pDst, nCount, nDstWidth); return true;
    case 3: ShrinkLine8<C, 3>(acc, r, s, pDst, nCount, nDstWidth); return true;
    case 4: ShrinkLine8<C, 4>(acc, r, s, pDst, nCount, nDstWidth); return true;
    default: return false;
    }
}

// acc is taken by value and its final state is not handed back, so a caller that builds a line in
// pieces has to supply the right acc for each piece itself.
template <typename T>
void Resample(int nStartSrc, int q, int acc, int r, const T *pSrc, T *pDst, int nCount, int nSrcWidth, int nDstWidth,
              bool bGrowing, int nChannels) {
    if (nCount <= 0 || !pSrc || !pDst)
        return;
    if constexpr (sizeof(T) == 1) {
        // a shrinking line steps q or q + 1 pixels a cell (r < nDstWidth)
        if (!bGrowing && r >= 0 && r < nDstWidth) {
            const int C = Channels(nChannels);
            if ((C == 3 && ShrinkLine8Known<3>(q, acc, r, pSrc, pDst, nCount, nDstWidth)) ||
                (C == 4 && ShrinkLine8Known<4>(q, acc, r, pSrc, pDst, nCount, nDstWidth)) ||
                (C == 1 && ShrinkLine8Known<1>(q, acc, r, pSrc, pDst, nCount, nDstWidth)))
                return;
        }
    }
    switch (Channels(nChannels)) {
    case 3:
        return bGrowing ? GrowLine<T, 3>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth)
                        : ShrinkLine<T, 3>(q, acc, r, pSrc, pDst, nCount, nDstWidth);
    case 4:
        return bGrowing ? GrowLine<T, 4>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth)
                        : ShrinkLine<T, 4>(q, acc, r, pSrc, pDst, nCount, nDstWidth);
    default:
        return bGrowing ? GrowLine<T, 1>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth)
                        : ShrinkLine<T, 1>(q, acc, r, pSrc, pDst, nCount, nDstWidth);
    }
}

// Second derivatives of a natural spline over n points (stride C), per channel.
template <typename T, int C>
void Derivatives(const T *y, int n, float *pM, float *pU) {
    // Solves M[i-1] + 4 * M[i] + M[i+1] = D with M zero at both ends, where D is six times the
    // second difference. For samples 0, 10, 0 D is -120 and the middle M becomes -30.
    for (int c = 0; c < C; ++c) {
        pM[c] = 0.0f;
        pU[c] = 0.0f;
        if (n > 1) {
            pM[(n - 1) * C + c] = 0.0f;
            pU[(n - 1) * C + c] = 0.0f;
        }
    }
    if (n < 3)
        return;
    // Forward sweep: until the backward pass, pM holds the factor of the next unknown and pU the
    // constant part, each built from the entry before it.
    for (int i = 1; i <= n - 2; ++i) {
        for (int c = 0; c < C; ++c) {
            const int D = 6 * (int(y[(i - 1) * C + c]) - 2 * int(y[i * C + c]) + int(y[(i + 1) * C + c]));
            // A point in line with its neighbours gets zero curvature and restarts the sweep, so
            // flat or evenly sloping stretches are interpolated linearly.
            if (D != 0) {
                const float e = -1.0f / (pM[(i - 1) * C + c] + 4.0f);
                pM[i * C + c] = e;
                pU[i * C + c] = (pU[(i - 1) * C + c] - static_cast<float>(D)) * e;
            } else {
                pM[i * C + c] = 0.0f;
                pU[i * C + c] = 0.0f;
            }
        }
    }
    // Back substitution has to run from the end, because each M needs the finished M to its right;
    // it overwrites the factors in place.
    for (int i = n - 2; i >= 1; --i)
        for (int c = 0; c < C; ++c)
            pM[i * C + c] = pM[i * C + c] * pM[(i + 1) * C + c] + pU[i * C + c];
}

template <typename T>
inline T ClampSample(float v) {
    constexpr float kMax = static_cast<float>(std::numeric_limits<T>::max());
    int iv = static_cast<int>(v); // truncation toward zero
    // A spline can overshoot its samples, so results are limited to the range of T. The caller has
    // already added 0.5, which turns the truncation into rounding.
    if (v <= 0.0f || iv < 0)
        return 0;
    if (v >= kMax)
        return static_cast<T>(kMax);
    return static_cast<T>(iv);
}

template <typename T, int C>
void SplineGrow(int nStartSrc, int nStartDst, const T *pSrc, int nSrcCount, int nCount, int nSrcWidth,
                int nDstWidth, T *pDst, float *pM, float *pScratch) {
    if (nCount <= 0 || nSrcCount <= 0)
        return;
    Derivatives<T, C>(pSrc, nSrcCount, pM, pScratch);
    const float x = static_cast<float>(nSrcWidth) / static_cast<float>(nDstWidth);
    const float p = static_cast<float>(nStartDst) * x;
    float t = p - static_cast<float>(static_cast<int>(p));
    // pSrc is taken to begin min(nStartSrc, 5) pixels before the start pixel, so j skips that
    // margin. The margin still takes part in the derivatives, which depend on neighbours on both
    // sides.
    int j = nStartSrc != 0 ? (nStartSrc < 5 ? nStartSrc : 5) : 0;
    if (j > nSrcCount - 1)
        j = nSrcCount - 1;
    const int last = nSrcCount - 1;
    constexpr float kSixth = 0.16666667f;
    int written = 0;
    bool bFirst = true;
    while (written < nCount) {
        // On the last pixel k equals j, and M is zero there, so the output stays at that pixel's
        // value whatever t is.
        const int k = j < last ? j + 1 : j;
        const float w0 = 1.0f - t;
        const float c0 = (w0 * w0 * w0 - w0) * kSixth;
        const float c1 = (t * t * t - t) * kSixth;
        T *out = pDst + static_cast<size_t>(written) * C;
        for (int c = 0; c < C; ++c) {
            const float v = w0 * static_cast<float>(pSrc[j * C + c]) + t * static_cast<float>(pSrc[k * C + c]) +
                            c0 * pM[j * C + c] + c1 * pM[k * C + c] + 0.5f;
            out[c] = ClampSample<T>(v);
        }
        ++written;
        if (bFirst) {
            bFirst = false;
            if (nStartSrc == 0) {
                // Half a source pixel's worth of copies leads the line, like the lead-in of
                // GrowLine: 100 to 400 pixels has x = 0.25 and adds 2 copies.
                int extra = static_cast<int>(0.5f / x);
                for (int e = 0; e < extra && written < nCount; ++e, ++written)
                    for (int c = 0; c < C; ++c)
                        pDst[static_cast<size_t>(written) * C + c] = out[c];
            }
        }
        t += x;
        // One subtraction suffices because x does not exceed 1 when the line grows.
        if (t >= 1.0f) {
            t -= 1.0f;
            if (j < last)
                ++j;
        }
    }
}

template <typename T>
void Spline(int nStartSrc, int q, int acc, int r, int nStartDst, const T *pSrc, int nSrcCount, int nCount,
            int nSrcWidth, int nDstWidth, bool bGrowing, T *pDst, float *pM, float *pScratch, int nChannels) {
    // The shrinking path uses neither pM nor pScratch, so they are checked only after this return.
    if (!bGrowing)
        return Resample<T>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth, nDstWidth, false, nChannels);
    if (!pSrc || !pDst || !pM || !pScratch || nDstWidth <= 0)
        return;
    switch (Channels(nChannels)) {
    case 3:
        return SplineGrow<T, 3>(nStartSrc, nStartDst, pSrc, nSrcCount, nCount, nSrcWidth, nDstWidth, pDst, pM,
                                pScratch);
    case 4:
        return SplineGrow<T, 4>(nStartSrc, nStartDst, pSrc, nSrcCount, nCount, nSrcWidth, nDstWidth, pDst, pM,
                                pScratch);
    default:
        return SplineGrow<T, 1>(nStartSrc, nStartDst, pSrc, nSrcCount, nCount, nSrcWidth, nDstWidth, pDst, pM,
                                pScratch);
    }
}

} // namespace

void ResampleLine8(int nStartSrc, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst, int nCount, int nSrcWidth,
                   int nDstWidth, bool bGrowing, int nChannels) {
    Resample<uint8_t>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth, nDstWidth, bGrowing, nChannels);
}
void ResampleLine16(int nStartSrc, int q, int acc, int r, const uint16_t *pSrc, uint16_t *pDst, int nCount,
                    int nSrcWidth, int nDstWidth, bool bGrowing, int nChannels) {
    Resample<uint16_t>(nStartSrc, q, acc, r, pSrc, pDst, nCount, nSrcWidth, nDstWidth, bGrowing, nChannels);
}
void SplineResampleLine8(int nStartSrc, int q, int acc, int r, int nStartDst, const uint8_t *pSrc, int nSrcCount,
                         int nCount, int nSrcWidth, int nDstWidth, bool bGrowing, uint8_t *pDst, float *pM,
                         float *pScratch, int nChannels) {
    Spline<uint8_t>(nStartSrc, q, acc, r, nStartDst, pSrc, nSrcCount, nCount, nSrcWidth, nDstWidth, bGrowing, pDst,
                    pM, pScratch, nChannels);
}
void SplineResampleLine16(int nStartSrc, int q, int acc, int r, int nStartDst, const uint16_t *pSrc, int nSrcCount,
                          int nCount, int nSrcWidth, int nDstWidth, bool bGrowing, uint16_t *pDst, float *pM,
                          float *pScratch, int nChannels) {
    Spline<uint16_t>(nStartSrc, q, acc, r, nStartDst, pSrc, nSrcCount, nCount, nSrcWidth, nDstWidth, bGrowing, pDst,
                     pM, pScratch, nChannels);
}

} // namespace yx::kernel::resample
