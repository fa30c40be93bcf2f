// The forward transform in 32-bit lanes of AVX2 registers: eight rows (then
// eight columns) at a time with exactly the plain form's arithmetic, so both
// forms give the same coefficients. Built with -mavx2 and only called when
// the processor has it.
#include "cmp_internal.h"

#include <immintrin.h>

namespace yx::cmp {
namespace {

inline __m256i H(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_add_epi32(a, b), 1); }
inline __m256i D(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_sub_epi32(a, b), 1); }
inline __m256i M15(int c, __m256i x) {
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(c), x), _mm256_set1_epi32(16384)),
                             15);
}

inline void Pass(__m256i *x) {
    const __m256i a07 = H(x[0], x[7]), d07 = D(x[0], x[7]);
    const __m256i a16 = H(x[1], x[6]), d16 = D(x[1], x[6]);
    const __m256i a25 = H(x[2], x[5]), d25 = D(x[2], x[5]);
    const __m256i a34 = H(x[3], x[4]), d34 = D(x[3], x[4]);
    const __m256i b0 = H(a07, a34), b1 = D(a07, a34), b2 = H(a16, a25), b3 = D(a16, a25);
    const __m256i m3 = M15(23170, b3), m34 = M15(23170, d34), m25 = M15(23170, d25);
    const __m256i q16 = D(d16, d25), q07 = D(d07, d34);
    const __m256i e1 = H(q16, m34), e2 = D(q16, m34), f1 = H(q07, m25), f2 = D(q07, m25);
    const __m256i g = D(f2, e2), s2 = M15(12540, e2), c1 = M15(30274, e1), k = D(b1, b3), t = D(f1, e1);
    x[0] = H(b0, b2);
    x[4] = D(b0, b2);
    x[2] = H(k, m3);
    x[6] = D(k, m3);
    x[3] = H(g, s2);
    x[5] = D(g, s2);
    x[1] = H(t, c1);
    x[7] = D(t, c1);
}

inline void Transpose(__m256i *v) {
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

void ForwardDctAvx2(const int32_t *pSamples, int16_t *pCoef, const void *pTable, bool bTwelve) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r) v[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pSamples + 8 * r));
    Transpose(v); // register k: column k of every row
    Pass(v);      // rows: register k holds X_k of every row
    Transpose(v); // register i: row i of the work block
    Pass(v);      // columns: register u holds frequency u of every column
    const auto *entries = static_cast<const uint32_t *>(pTable);
    const __m256i round = _mm256_set1_epi32(bTwelve ? 1024 : 16384);
    alignas(32) int32_t nat[64];
    for (int u = 0; u < 8; ++u) {
        const __m256i y = _mm256_slli_epi32(v[u], 1);
        const __m256i m = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(entries + 8 * u)), 16);
        const __m256i p = _mm256_add_epi32(_mm256_mullo_epi32(y, m), round);
        _mm256_store_si256(reinterpret_cast<__m256i *>(nat + 8 * u),
                           bTwelve ? _mm256_srai_epi32(p, 11) : _mm256_srai_epi32(p, 15));
    }
    for (int z = 0; z < 64; ++z) pCoef[z] = static_cast<int16_t>(nat[kZigZag[z]]);
}

} // namespace

void (*g_pfnForwardDctPacked)(const int32_t *, int16_t *, const void *, bool) = ForwardDctAvx2;

} // namespace yx::cmp
