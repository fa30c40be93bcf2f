// The packed inverse transform: eight columns (then eight rows) at a time in
// 32-bit lanes of AVX2 registers. Lane arithmetic wraps exactly as the plain
// form's 32-bit arithmetic does, so both forms give the same samples; this
// one writes them as 16-bit values. Built with -mavx2 and only called when
// the processor has it.
#include "cmp_internal.h"

#include <immintrin.h>

namespace yx::cmp {
namespace {

struct V8 {
    __m256i r[8];
};

inline __m256i R14(__m256i c, __m256i x) {
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c, x), _mm256_set1_epi32(8192)), 14);
}

// Pass, Transpose and Transform are inlined and the row loops unrolled: the
// block then stays in registers (through the stack it took a third longer).
[[gnu::always_inline]] inline void Pass(V8 &v) {
    const __m256i c1 = _mm256_set1_epi32(30274), c2 = _mm256_set1_epi32(23170), c3 = _mm256_set1_epi32(12540);
    const __m256i s04 = _mm256_add_epi32(v.r[0], v.r[4]), d04 = _mm256_sub_epi32(v.r[0], v.r[4]);
    const __m256i s17 = _mm256_add_epi32(v.r[1], v.r[7]), d17 = _mm256_sub_epi32(v.r[1], v.r[7]);
    const __m256i s26 = _mm256_add_epi32(v.r[2], v.r[6]), d26 = _mm256_sub_epi32(v.r[2], v.r[6]);
    const __m256i s35 = _mm256_add_epi32(v.r[3], v.r[5]), d35 = _mm256_sub_epi32(v.r[3], v.r[5]);
    const __m256i t1 = _mm256_sub_epi32(R14(c1, d17), s17);
    const __m256i w = _mm256_sub_epi32(R14(c2, d26), s26);
    const __m256i t3 = _mm256_sub_epi32(R14(c3, d35), s35);
    const __m256i u = _mm256_add_epi32(s04, s26), vv = _mm256_add_epi32(s17, s35), t4 = _mm256_add_epi32(t1, t3);
    const __m256i e = _mm256_sub_epi32(R14(c2, _mm256_sub_epi32(s17, s35)), t4);
    const __m256i f = _mm256_sub_epi32(R14(c2, _mm256_sub_epi32(t1, t3)), vv);
    const __m256i a = _mm256_add_epi32(d04, w), b = _mm256_sub_epi32(d04, w), c = _mm256_sub_epi32(s04, s26);
    v.r[0] = _mm256_add_epi32(u, vv);
    v.r[7] = _mm256_sub_epi32(u, vv);
    v.r[1] = _mm256_add_epi32(a, t4);
    v.r[6] = _mm256_sub_epi32(a, t4);
    v.r[2] = _mm256_add_epi32(b, e);
    v.r[5] = _mm256_sub_epi32(b, e);
    v.r[3] = _mm256_add_epi32(c, f);
    v.r[4] = _mm256_sub_epi32(c, f);
}

[[gnu::always_inline]] inline void Transpose(V8 &v) {
    const __m256i t0 = _mm256_unpacklo_epi32(v.r[0], v.r[1]), t1 = _mm256_unpackhi_epi32(v.r[0], v.r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v.r[2], v.r[3]), t3 = _mm256_unpackhi_epi32(v.r[2], v.r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(v.r[4], v.r[5]), t5 = _mm256_unpackhi_epi32(v.r[4], v.r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(v.r[6], v.r[7]), t7 = _mm256_unpackhi_epi32(v.r[6], v.r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    v.r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    v.r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    v.r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    v.r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    v.r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    v.r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    v.r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    v.r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// clamp(x, -4096, 4095) x 8 in 16 bits: a value past 16 bits saturates in
// the pack and still clamps to the same bound
inline __m256i Limit16(__m256i a, __m256i b) {
    const __m256i lo = _mm256_set1_epi16(-4096), hi = _mm256_set1_epi16(4095);
    return _mm256_slli_epi16(_mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(a, b), lo), hi), 3);
}

// Dequantised rows through both passes to the 16-bit samples.
[[gnu::always_inline]] inline void Transform(V8 &v, int16_t *pOut) {
    Pass(v);      // columns: register r holds row r of every column
    Transpose(v); // register k now holds column k of every row
    Pass(v);      // rows
    // back to rows in 16 bits, the clamp taken first (it is per sample).
    // a[m] holds columns 2m and 2m + 1, rows 0-3 in the low lane, 4-7 in the high
    const __m256i a0 = Limit16(v.r[0], v.r[1]), a1 = Limit16(v.r[2], v.r[3]);
    const __m256i a2 = Limit16(v.r[4], v.r[5]), a3 = Limit16(v.r[6], v.r[7]);
    const __m256i b0 = _mm256_unpacklo_epi16(a0, a1), b1 = _mm256_unpackhi_epi16(a0, a1);
    const __m256i b2 = _mm256_unpacklo_epi16(a2, a3), b3 = _mm256_unpackhi_epi16(a2, a3);
    const __m256i c0 = _mm256_unpacklo_epi16(b0, b1), c1 = _mm256_unpackhi_epi16(b0, b1);
    const __m256i c2 = _mm256_unpacklo_epi16(b2, b3), c3 = _mm256_unpackhi_epi16(b2, b3);
    // rows 0 and 4, 1 and 5, 2 and 6, 3 and 7
    const __m256i d0 = _mm256_unpacklo_epi64(c0, c2), d1 = _mm256_unpackhi_epi64(c0, c2);
    const __m256i d2 = _mm256_unpacklo_epi64(c1, c3), d3 = _mm256_unpackhi_epi64(c1, c3);
    __m256i *o = reinterpret_cast<__m256i *>(pOut);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(d0, d1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(d2, d3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(d0, d1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(d2, d3, 0x31));
}

// True (with the samples written) when every AC coefficient is 0.
inline bool DcOnly(const int16_t *pCoef, int16_t *pOut, const CmpDequantTable *pTable) {
    const __m256i *c = reinterpret_cast<const __m256i *>(pCoef);
    const __m256i ac = _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(c + 1), _mm256_loadu_si256(c + 2)),
                                       _mm256_loadu_si256(c + 3));
    const __m256i noDc = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i first = _mm256_and_si256(_mm256_loadu_si256(c), noDc);
    if (!_mm256_testz_si256(_mm256_or_si256(ac, first), _mm256_or_si256(ac, first))) return false;
    // every sample is the dequantised DC value
    const uint32_t prod = static_cast<uint32_t>(pCoef[0]) * static_cast<uint32_t>(pTable->M[0]);
    const int32_t x = static_cast<int32_t>(prod + 16384u) >> 15;
    const int16_t s = static_cast<int16_t>(x >= 4096 ? 32760 : x < -4096 ? -32768 : 8 * x);
    const __m256i all = _mm256_set1_epi16(s);
    __m256i *o = reinterpret_cast<__m256i *>(pOut);
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(o + i, all);
    return true;
}

// The same transform of a block whose coefficients stand in natural order.
void InverseDctNaturalAvx2(const int16_t *pCoef, int16_t *pOut, const CmpDequantTable *pTable) {
    if (DcOnly(pCoef, pOut, pTable)) return;
    V8 v;
    const __m256i round = _mm256_set1_epi32(16384);
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pCoef + 8 * r)));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pTable->M + 8 * r));
        v.r[r] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(x, m), round), 15);
    }
    Transform(v, pOut);
}

void InverseDctAvx2(const int16_t *pCoef, int16_t *pOut, const CmpDequantTable *pTable) {
    if (DcOnly(pCoef, pOut, pTable)) return;
    alignas(32) int32_t nat[64];
    for (int n = 0; n < 64; ++n) nat[n] = pCoef[kNaturalToZigZag[n]];
    V8 v;
    const __m256i round = _mm256_set1_epi32(16384);
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i *>(nat + 8 * r));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pTable->M + 8 * r));
        v.r[r] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(x, m), round), 15);
    }
    Transform(v, pOut);
}

} // namespace

void (*g_pfnInverseDctPacked)(const int16_t *, int16_t *, const CmpDequantTable *) = InverseDctAvx2;
void (*g_pfnInverseDctPackedNatural)(const int16_t *, int16_t *, const CmpDequantTable *) = InverseDctNaturalAvx2;

} // namespace yx::cmp
