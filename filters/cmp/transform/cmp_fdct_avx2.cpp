// The forward transform in 32-bit lanes of AVX2 registers: eight rows (then
// eight columns) at a time with exactly the plain form's arithmetic, so both
// forms give the same coefficients. Built with -mavx2 and only called when
// the processor has it.
#include "cmp_internal.h"

#include <immintrin.h>

namespace yx::cmp {
namespace {

// The butterflies of one 8-point pass, in 32-bit lanes (Lanes32) or in
// 16-bit lanes (Lanes16): averaging sums and differences, rounded products.
struct Lanes32 {
    static __m256i H(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_add_epi32(a, b), 1); }
    static __m256i D(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_sub_epi32(a, b), 1); }
    static __m256i M(int c, __m256i x) {
        return _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(c), x), _mm256_set1_epi32(16384)), 15);
    }
};
struct Lanes16 {
    static __m256i H(__m256i a, __m256i b) { return _mm256_srai_epi16(_mm256_add_epi16(a, b), 1); }
    static __m256i D(__m256i a, __m256i b) { return _mm256_srai_epi16(_mm256_sub_epi16(a, b), 1); }
    static __m256i M(int c, __m256i x) { return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(static_cast<short>(c))); }
};

template <class L> inline void Pass(__m256i *x) {
    const __m256i a07 = L::H(x[0], x[7]), d07 = L::D(x[0], x[7]);
    const __m256i a16 = L::H(x[1], x[6]), d16 = L::D(x[1], x[6]);
    const __m256i a25 = L::H(x[2], x[5]), d25 = L::D(x[2], x[5]);
    const __m256i a34 = L::H(x[3], x[4]), d34 = L::D(x[3], x[4]);
    const __m256i b0 = L::H(a07, a34), b1 = L::D(a07, a34), b2 = L::H(a16, a25), b3 = L::D(a16, a25);
    const __m256i m3 = L::M(23170, b3), m34 = L::M(23170, d34), m25 = L::M(23170, d25);
    const __m256i q16 = L::D(d16, d25), q07 = L::D(d07, d34);
    const __m256i e1 = L::H(q16, m34), e2 = L::D(q16, m34), f1 = L::H(q07, m25), f2 = L::D(q07, m25);
    const __m256i g = L::D(f2, e2), s2 = L::M(12540, e2), c1 = L::M(30274, e1), k = L::D(b1, b3), t = L::D(f1, e1);
    x[0] = L::H(b0, b2);
    x[4] = L::D(b0, b2);
    x[2] = L::H(k, m3);
    x[6] = L::D(k, m3);
    x[3] = L::H(g, s2);
    x[5] = L::D(g, s2);
    x[1] = L::H(t, c1);
    x[7] = L::D(t, c1);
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
    Transpose(v);     // register k: column k of every row
    Pass<Lanes32>(v); // rows: register k holds X_k of every row
    Transpose(v);     // register i: row i of the work block
    Pass<Lanes32>(v); // columns: register u holds frequency u of every column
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

// ---- two 8-bit blocks at once in 16-bit lanes ------------------------------------------
// Every value of the plain form stays within -16384..16383 (samples are
// there, and each averaging step keeps its result there), so 16-bit lanes
// hold them without loss; the rounded products (c x + 2^14) >> 15 are what
// mulhrs computes, and so is the quantisation (2y m + 2^14) >> 15 with
// m < 2^15. The low lane of each register holds a row of block A, the high
// lane the same row of block B.

// 8 x 8 transpose of 16-bit values within each lane.
inline void Transpose16(__m256i *r) {
    const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// The zig-zag order as byte shuffles: output register j (positions 8j..8j+7)
// takes from source row r the bytes kPick[j][r] (-1: none); kUses[j][r] says
// whether row r gives anything.
constexpr uint8_t kZz[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
struct Picks {
    alignas(32) int8_t pick[8][8][32];
    bool uses[8][8];
};
constexpr Picks MakePicks() {
    Picks p{};
    for (int j = 0; j < 8; ++j)
        for (int r = 0; r < 8; ++r) {
            p.uses[j][r] = false;
            for (int k = 0; k < 8; ++k) {
                const int n = kZz[8 * j + k];
                const bool here = n / 8 == r;
                for (int lane = 0; lane < 2; ++lane) {
                    p.pick[j][r][16 * lane + 2 * k] = static_cast<int8_t>(here ? 2 * (n % 8) : -1);
                    p.pick[j][r][16 * lane + 2 * k + 1] = static_cast<int8_t>(here ? 2 * (n % 8) + 1 : -1);
                }
                if (here) p.uses[j][r] = true;
            }
        }
    return p;
}
constexpr Picks kPicks = MakePicks();

// v: row r of block A | row r of block B.
inline void PairCore(__m256i *v, int16_t *pCoefA, int16_t *pCoefB, const void *pTableA, const void *pTableB) {
    Transpose16(v);
    Pass<Lanes16>(v);
    Transpose16(v);
    Pass<Lanes16>(v);
    const auto *ma = reinterpret_cast<const __m128i *>(static_cast<const uint8_t *>(pTableA) + kQuantNatural16);
    const auto *mb = reinterpret_cast<const __m128i *>(static_cast<const uint8_t *>(pTableB) + kQuantNatural16);
    for (int u = 0; u < 8; ++u) {
        const __m256i m = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(ma + u)), _mm_load_si128(mb + u), 1);
        v[u] = _mm256_mulhrs_epi16(_mm256_slli_epi16(v[u], 1), m);
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        __m256i o = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r)
            if (kPicks.uses[j][r])
                o = _mm256_or_si256(o, _mm256_shuffle_epi8(v[r], _mm256_load_si256(reinterpret_cast<const __m256i *>(kPicks.pick[j][r]))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pCoefA + 8 * j), _mm256_castsi256_si128(o));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pCoefB + 8 * j), _mm256_extracti128_si256(o, 1));
    }
}

void ForwardDctPairAvx2(const int32_t *pA, const int32_t *pB, int16_t *pCoefA, int16_t *pCoefB, const void *pTableA,
                        const void *pTableB) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pA + 8 * r));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pB + 8 * r));
        v[r] = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); // row r of A | row r of B
    }
    PairCore(v, pCoefA, pCoefB, pTableA, pTableB);
}

void ForwardDctPair16Avx2(const int16_t *pA, const int16_t *pB, int16_t *pCoefA, int16_t *pCoefB, const void *pTableA,
                          const void *pTableB) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r)
        v[r] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pA + 8 * r))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(pB + 8 * r)), 1);
    PairCore(v, pCoefA, pCoefB, pTableA, pTableB);
}

} // namespace

void (*g_pfnForwardDctPacked)(const int32_t *, int16_t *, const void *, bool) = ForwardDctAvx2;
void (*g_pfnForwardDctPair)(const int32_t *, const int32_t *, int16_t *, int16_t *, const void *, const void *) =
    ForwardDctPairAvx2;
void (*g_pfnForwardDctPair16)(const int16_t *, const int16_t *, int16_t *, int16_t *, const void *, const void *) =
    ForwardDctPair16Avx2;

} // namespace yx::cmp
