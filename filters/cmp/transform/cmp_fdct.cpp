// The forward transform of the encoders: an integer DCT of averaging
// butterflies (each sum and difference halved as it is formed) whose scale
// factors live in the encoder's quantisation multipliers, then quantisation
// and the zig-zag order.
#include "cmp_internal.h"

namespace yx::cmp {
namespace {

inline int32_t H(int32_t a, int32_t b) { return (a + b) >> 1; }
inline int32_t D(int32_t a, int32_t b) { return (a - b) >> 1; }
inline int32_t R15(int32_t x) { return (x + 16384) >> 15; }

// One 8-point pass over x[0], x[s], ... x[7s]; X_k goes to out[k * so].
inline void Pass(const int32_t *x, int s, int32_t *out, int so, int shift) {
    const int32_t a07 = H(x[0], x[7 * s]), d07 = D(x[0], x[7 * s]);
    const int32_t a16 = H(x[s], x[6 * s]), d16 = D(x[s], x[6 * s]);
    const int32_t a25 = H(x[2 * s], x[5 * s]), d25 = D(x[2 * s], x[5 * s]);
    const int32_t a34 = H(x[3 * s], x[4 * s]), d34 = D(x[3 * s], x[4 * s]);
    const int32_t b0 = H(a07, a34), b1 = D(a07, a34), b2 = H(a16, a25), b3 = D(a16, a25);
    const int32_t m3 = R15(23170 * b3), m34 = R15(23170 * d34), m25 = R15(23170 * d25);
    const int32_t q16 = D(d16, d25), q07 = D(d07, d34);
    const int32_t e1 = H(q16, m34), e2 = D(q16, m34), f1 = H(q07, m25), f2 = D(q07, m25);
    const int32_t g = D(f2, e2), s2 = R15(12540 * e2), c1 = R15(30274 * e1), k = D(b1, b3), t = D(f1, e1);
    out[0] = H(b0, b2) << shift;
    out[4 * so] = D(b0, b2) << shift;
    out[2 * so] = H(k, m3) << shift;
    out[6 * so] = D(k, m3) << shift;
    out[3 * so] = H(g, s2) << shift;
    out[5 * so] = D(g, s2) << shift;
    out[so] = H(t, c1) << shift;
    out[7 * so] = D(t, c1) << shift;
}

} // namespace

void CmpForwardDct(const int32_t *pSamples, int16_t *pCoef, const void *pTable, bool bTwelve) {
    int32_t w[64], y[64];
    for (int r = 0; r < 8; ++r) Pass(pSamples + 8 * r, 1, w + 8 * r, 1, 0);
    for (int c = 0; c < 8; ++c) Pass(w + c, 8, y + c, 8, 1);
    const auto *entries = static_cast<const uint32_t *>(pTable);
    for (int n = 0; n < 64; ++n) {
        const int32_t m = static_cast<int32_t>(entries[n] >> 16);
        const int32_t thr = static_cast<int32_t>(entries[n] & 0xFFFF);
        const int32_t v = y[n];
        int32_t q;
        if (bTwelve) q = (v * m + 1024) >> 11;
        else q = (v < thr && v > -thr) ? 0 : (v * m + 16384) >> 15;
        pCoef[kNaturalToZigZag[n]] = static_cast<int16_t>(q);
    }
}

} // namespace yx::cmp
