// The bodies of the loops of filterloops.h, written once over GCC vectors of
// YX_FILTER_BYTES bytes and compiled into namespace YX_FILTER_NS by each
// file that includes this one (with its own target options). A row is taken
// a whole vector at a time and its tail one sample at a time with the same
// code on vectors of one lane. Everything here has internal linkage, and no
// library template is called, so that no AVX2 code can stand in for a
// portable function at link time.
#include "filterloops.h"
#include "median5_network.h"

#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#ifndef YX_FILTER_BYTES
#error "define YX_FILTER_BYTES and YX_FILTER_NS before including this file"
#endif

namespace yx::imgproc::loops::YX_FILTER_NS {
namespace {

// Runs the inner loops of the row filters. Each cuts a row into vectors and then single samples
// and hands its callback the lane count as a compile-time constant, so one body serves both.
// Weighted sums gather in wrapping 16-bit lanes through AddTaps; Sum8 stores them as they are,
// while SumTo8 finishes them to bytes through Quotients. The rank filters work on bytes: Sort3 and
// Sort5 write planes of sorted columns, which Median3 and Median5 read afterwards together with
// their neighbours to the left and right. The functions are reached through the kLoops table.
template <class T, int N>
struct VecOf {
    typedef T type __attribute__((vector_size(sizeof(T) * N)));
};
template <class T, int N>
using V = typename VecOf<T, N>::type;

template <class Vt>
inline Vt Load(const void *p) {
    Vt v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class Vt>
inline void Store(void *p, const Vt &v) {
    std::memcpy(p, &v, sizeof v);
}
template <class Vt>
inline Vt Min(Vt a, Vt b) {
    return a < b ? a : b;
}
template <class Vt>
inline Vt Max(Vt a, Vt b) {
    return a < b ? b : a;
}
// Both results are computed before either argument is overwritten; assigning a first would lose a
// value that Max still needs.
template <class Vt>
inline void Sort(Vt &a, Vt &b) {
    const Vt lo = Min(a, b);
    b = Max(a, b);
    a = lo;
}

// f(lanes, i) over [0, n): whole vectors of L lanes, then single lanes.
template <int L, class F>
inline void Each(int n, F f) {
    // With n = 70 and L = 32 the vector calls start at 0 and 32 and the single-lane calls cover 64
    // to 69. No vector reaches past n, and an n of 0 calls nothing.
    int i = 0;
    for (; i + L <= n; i += L) f(std::integral_constant<int, L>{}, i);
    for (; i < n; ++i) f(std::integral_constant<int, 1>{}, i);
}

constexpr int kBytes = YX_FILTER_BYTES;

// L bytes widened to 16 bits.
template <int L>
inline V<uint16_t, L> Widen(const uint8_t *p) {
#if defined(__AVX2__)
    if constexpr (L == 16)
        return V<uint16_t, L>(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
#endif
    return __builtin_convertvector(Load<V<uint8_t, L>>(p), V<uint16_t, L>);
}

// Two vectors of values 0..255 stored as 2L bytes in order.
template <int L>
inline void StoreBytes(uint8_t *p, V<int32_t, L> lo, V<int32_t, L> hi) {
#if defined(__AVX2__)
    if constexpr (L == 8) {
        __m256i x = _mm256_packs_epi32(__m256i(lo), __m256i(hi));  // lanes: lo0-3 hi0-3 | lo4-7 hi4-7
        // The pack works inside each 128-bit half. 0xD8 picks the quarters 0, 2, 1, 3, which puts
        // all of lo before all of hi; without it the middle samples would come out swapped.
        x = _mm256_permute4x64_epi64(x, 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                         _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (L == 4) {
        const __m128i x = _mm_packs_epi32(__m128i(lo), __m128i(hi));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(x, x));
        return;
    }
#endif
    for (int k = 0; k < L; ++k) p[k] = uint8_t(lo[k]), p[L + k] = uint8_t(hi[k]);
}

// The high 16 bits of a × m.
template <int L>
inline V<uint16_t, L> MulHigh(V<uint16_t, L> a, uint16_t m) {
#if defined(__AVX2__)
    if constexpr (L == 16) return V<uint16_t, L>(_mm256_mulhi_epu16(__m256i(a), _mm256_set1_epi16(int16_t(m))));
#endif
#if defined(__SSE2__)
    if constexpr (L == 8) return V<uint16_t, L>(_mm_mulhi_epu16(__m128i(a), _mm_set1_epi16(int16_t(m))));
#endif
    // The product is formed in 32 bits, where even 65535 × 65535 fits. For example 765 × 21846 is
    // 16712190, whose high half is 255, the same as 765 / 3.
    return __builtin_convertvector((__builtin_convertvector(a, V<uint32_t, L>) * uint32_t(m)) >> 16, V<uint16_t, L>);
}

// a - b, or 0 where b is larger.
template <int L>
inline V<uint16_t, L> SubFloor(V<uint16_t, L> a, V<uint16_t, L> b) {
#if defined(__AVX2__)
    if constexpr (L == 16) return V<uint16_t, L>(_mm256_subs_epu16(__m256i(a), __m256i(b)));
#endif
#if defined(__SSE2__)
    if constexpr (L == 8) return V<uint16_t, L>(_mm_subs_epu16(__m128i(a), __m128i(b)));
#endif
    return a > b ? a - b : V<uint16_t, L>{};
}

// clamp(a + b, 0, 255) of 16-bit values stored as L bytes.
template <int L>
inline void StoreSum(uint8_t *p, V<int16_t, L> a, int16_t b) {
#if defined(__AVX2__)
    if constexpr (L == 16) {
        // The saturating add matters near the top: 32000 + 1000 stops at 32767 and packs to 255,
        // while a wrapping add would turn negative and pack to 0.
        const __m256i x = _mm256_adds_epi16(__m256i(a), _mm256_set1_epi16(b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                         _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
        return;
    }
#endif
#if defined(__SSE2__)
    if constexpr (L == 8) {
        const __m128i x = _mm_adds_epi16(__m128i(a), _mm_set1_epi16(b));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(x, x));
        return;
    }
#endif
    for (int k = 0; k < L; ++k) {
        const int32_t v = int32_t(a[k]) + b;
        p[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// L sums to L samples through q.
template <int L>
inline void Quotients(V<uint16_t, L> acc, const Quotient &q, uint8_t *pOut) {
    // The quotient has to stay below 32768, because StoreSum reads the lanes as signed.
    if (q.bMagic && !q.uZero && !q.bNegative && !q.nBias) {
        // sums never below 0: one quotient
        StoreSum<L>(pOut, V<int16_t, L>(MulHigh<L>(acc, q.uMagic) >> q.nShift), 0);
        return;
    }
    if (q.bMagic) {
        using W = V<uint16_t, L>;
        // The sums are read as raised by uZero, so that negative totals fit unsigned lanes.
        // Dividing each side of zero on its own rounds toward zero: with uZero 1000, uMagic 21846
        // and nShift 0, a lane of 900 means -100 and gives up = 0, down = 33, hence -33 and not
        // -34.
        const W zero = W{} + q.uZero;
        // the quotients of the positive and of the negative sums
        const W up = MulHigh<L>(SubFloor<L>(acc, zero), q.uMagic) >> q.nShift;
        const W down = MulHigh<L>(SubFloor<L>(zero, acc), q.uMagic) >> q.nShift;
        // In each lane at least one of up and down is 0, so the wrapped difference is a signed
        // quotient; bNegative swaps the operands to flip its sign.
        const W v = q.bNegative ? down - up : up - down;
        StoreSum<L>(pOut, V<int16_t, L>(v), int16_t(q.nBias));
        return;
    }
    constexpr int H = L == 1 ? 1 : L / 2;
    using I = V<int32_t, H>;
    const float fDivisor = float(q.nDivisor);
    // Used when there is no multiplier. The float quotient is cut toward zero by the conversion,
    // and nBias and the clamp come after it; StoreBytes relies on that clamp.
    auto value = [&](I v) {
        v += q.nBase;
        if (q.nDivisor != 1) v = __builtin_convertvector(__builtin_convertvector(v, V<float, H>) / fDivisor, I);
        v += q.nBias;
        v = v < 0 ? I{} : v;
        return v > 255 ? I{} + 255 : v;
    };
    if constexpr (L == 1) {
        pOut[0] = uint8_t(value(I{int32_t(acc[0])})[0]);
    } else {
        V<uint16_t, H> lo, hi;
        std::memcpy(&lo, &acc, sizeof lo);
        std::memcpy(&hi, reinterpret_cast<const uint8_t *>(&acc) + sizeof lo, sizeof hi);
        StoreBytes<H>(pOut, value(__builtin_convertvector(lo, I)), value(__builtin_convertvector(hi, I)));
    }
}

// Weights and products are kept modulo 65536, so a negative weight works as its two's complement:
// 10 × -1 is 65526, and added to a start of 1000 it gives 990. Wraps on the way do no harm as long
// as the final sum fits in 16 bits.
template <int L>
inline V<uint16_t, L> AddTaps(V<uint16_t, L> acc, const Tap8 *pTaps, int nTaps, int i) {
#pragma GCC unroll 4
    for (int t = 0; t < nTaps; ++t) acc += Widen<L>(pTaps[t].p + i) * uint16_t(pTaps[t].w);
    return acc;
}

// bUnit may be true only if each weight is 1, since the weights are then not read.
template <int L>
inline V<uint16_t, L> AddTaps(V<uint16_t, L> acc, const Tap16 *pTaps, int nTaps, int i, bool bUnit) {
    using W = V<uint16_t, L>;
    // running sums of a box: additions alone
    if (bUnit) {
#pragma GCC unroll 4
        for (int t = 0; t < nTaps; ++t) acc += Load<W>(pTaps[t].p + i);
    } else {
#pragma GCC unroll 4
        for (int t = 0; t < nTaps; ++t) acc += Load<W>(pTaps[t].p + i) * uint16_t(pTaps[t].w);
    }
    return acc;
}

void Sum8(const Tap8 *pTaps, int nTaps, int nCount, uint16_t uInit, uint16_t *pOut) {
    Each<kBytes / 2>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        Store(pOut + i, AddTaps<L>(V<uint16_t, L>{} + uInit, pTaps, nTaps, i));
    });
}

void SumTo8(const Tap16 *pWide, int nWide, const Tap8 *pTaps, int nTaps, int nCount, uint16_t uInit,
            const Quotient &q, uint8_t *pOut) {
    bool bUnit = true;
    // Checked once per row, not per vector; with nWide of 0 it stays true and the wide loop adds
    // nothing.
    for (int t = 0; t < nWide; ++t) bUnit = bUnit && pWide[t].w == 1;
    Each<kBytes / 2>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        V<uint16_t, L> acc = AddTaps<L>(V<uint16_t, L>{} + uInit, pWide, nWide, i, bUnit);
        Quotients<L>(AddTaps<L>(acc, pTaps, nTaps, i), q, pOut + i);
    });
}

void Add16(const uint16_t *a, const uint16_t *b, int nCount, uint16_t *pOut) {
    Each<kBytes / 2>(nCount, [&](auto lanes, int i) {
        using W = V<uint16_t, decltype(lanes)::value>;
        Store(pOut + i, Load<W>(a + i) + Load<W>(b + i));
    });
}

// Updates running column sums in place instead of summing the window again: a column at 300 that
// gains 20 and loses 50 becomes 270. The sums in pCol must already include the samples of pSub.
void Slide(uint16_t *pCol, const uint8_t *pAdd, const uint8_t *pSub, int nCount) {
    Each<kBytes / 2>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using W = V<uint16_t, L>;
        const W a = __builtin_convertvector(Load<V<uint8_t, L>>(pAdd + i), W);
        const W s = __builtin_convertvector(Load<V<uint8_t, L>>(pSub + i), W);
        Store(pCol + i, Load<W>(pCol + i) + a - s);
    });
}

// The fold starts from the first tap, so nTaps must be at least 1; the weights play no part.
void MinMax(const Tap8 *pTaps, int nTaps, int nCount, bool bMax, uint8_t *pOut) {
    auto run = [&](auto bIsMax) {
        Each<kBytes>(nCount, [&](auto lanes, int i) {
            constexpr int L = decltype(lanes)::value;
            using B = V<uint8_t, L>;
            B acc = Load<B>(pTaps[0].p + i);
            for (int t = 1; t < nTaps; ++t) {
                const B x = Load<B>(pTaps[t].p + i);
                acc = decltype(bIsMax)::value ? Max(acc, x) : Min(acc, x);
            }
            Store(pOut + i, acc);
        });
    };
    if (bMax) run(std::true_type{});
    else run(std::false_type{});
}

// The fused 3 x 3 minimum or maximum of samples [i, i + L).
template <int L, bool kMax>
inline V<uint8_t, L> MinMax3At(const uint8_t *a, const uint8_t *b, const uint8_t *c, int C, int i) {
    using B = V<uint8_t, L>;
    auto op = [](B x, B y) { return kMax ? Max(x, y) : Min(x, y); };
    // The loads reach from i - C to i + L + C - 1, so each row needs C readable samples beyond
    // both ends. Samples before i are read again, so the output must not overwrite these rows.
    const B down0 = op(op(Load<B>(a + i - C), Load<B>(b + i - C)), Load<B>(c + i - C));
    const B down1 = op(op(Load<B>(a + i), Load<B>(b + i)), Load<B>(c + i));
    const B down2 = op(op(Load<B>(a + i + C), Load<B>(b + i + C)), Load<B>(c + i + C));
    return op(op(down0, down1), down2);
}

// Vector k of the samples p .. p + 2L shifted by S: lanes S .. S + L - 1.
template <int L, int S, size_t... I>
inline V<uint8_t, L> Window(V<uint8_t, L> lo, V<uint8_t, L> hi, std::index_sequence<I...>) {
    // lo and hi count as lanes 0 to 2L - 1. With L = 32 and S = 29 the result is lanes 29 to 31 of
    // lo, then lanes 0 to 28 of hi.
    return __builtin_shufflevector(lo, hi, int(I + S)...);
}

// Each column's minimum (maximum) of three rows computed once, then the
// neighbours' from the vectors before and after, shifted in registers.
template <int C, bool kMax>
void MinMax3Shifted(const uint8_t *a, const uint8_t *b, const uint8_t *c, int nCount, uint8_t *pOut) {
    constexpr int L = kBytes;
    using B = V<uint8_t, L>;
    auto op = [](B x, B y) { return kMax ? Max(x, y) : Min(x, y); };
    auto down = [&](int i) { return op(op(Load<B>(a + i), Load<B>(b + i)), Load<B>(c + i)); };
    int i = 0;
    if (nCount >= 3 * L) {
        // The first block cannot take its left neighbours from a previous vector: down(-L) would
        // read a whole vector before the row, where just C samples are required.
        Store(pOut, MinMax3At<L, kMax>(a, b, c, C, 0));
        B prev = down(0), cur = down(L);
        // next covers samples i + L to i + 2L - 1, hence the bound. With 100 samples and L = 32,
        // this loop does the block at 32, and the loops after it do the block at 64 and samples 96
        // to 99.
        for (i = L; i + 2 * L <= nCount; i += L) {
            const B next = down(i + L);
            const B left = Window<L, L - C>(prev, cur, std::make_index_sequence<L>{});
            const B right = Window<L, C>(cur, next, std::make_index_sequence<L>{});
            Store(pOut + i, op(op(left, cur), right));
            prev = cur;
            cur = next;
        }
    }
    for (; i + L <= nCount; i += L) Store(pOut + i, MinMax3At<L, kMax>(a, b, c, C, i));
    for (; i < nCount; ++i) Store(pOut + i, MinMax3At<1, kMax>(a, b, c, C, i));
}

// The register shifts need C at compile time, so just 1 and 3 use them; other distances reload the
// neighbours from memory.
void MinMax3(const uint8_t *a, const uint8_t *b, const uint8_t *c, int C, int nCount, bool bMax, uint8_t *pOut) {
    if (C == 1) bMax ? MinMax3Shifted<1, true>(a, b, c, nCount, pOut) : MinMax3Shifted<1, false>(a, b, c, nCount, pOut);
    else if (C == 3) bMax ? MinMax3Shifted<3, true>(a, b, c, nCount, pOut) : MinMax3Shifted<3, false>(a, b, c, nCount, pOut);
    else if (bMax) Each<kBytes>(nCount, [&](auto l, int i) { Store(pOut + i, MinMax3At<decltype(l)::value, true>(a, b, c, C, i)); });
    else Each<kBytes>(nCount, [&](auto l, int i) { Store(pOut + i, MinMax3At<decltype(l)::value, false>(a, b, c, C, i)); });
}

// After the first two exchanges r holds the largest of the column, and the third puts the
// remaining pair in order.
void Sort3(const uint8_t *a, const uint8_t *b, const uint8_t *c, int nCount, uint8_t *pLo, uint8_t *pMid,
           uint8_t *pHi) {
    Each<kBytes>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using B = V<uint8_t, L>;
        B p = Load<B>(a + i), q = Load<B>(b + i), r = Load<B>(c + i);
        Sort(p, q);
        Sort(q, r);
        Sort(p, q);
        Store(pLo + i, p);
        Store(pMid + i, q);
        Store(pHi + i, r);
    });
}

// For the sorted columns (1, 5, 9), (2, 6, 7) and (3, 4, 8), lo is 3, the middle of 5, 6 and 4 is
// 5, and hi is 7; the median of those three, 5, is the median of all nine samples. The planes must
// be readable C samples beyond both ends.
void Median3(const uint8_t *pLo, const uint8_t *pMid, const uint8_t *pHi, int C, int nCount, uint8_t *pOut) {
    Each<kBytes>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using B = V<uint8_t, L>;
        const B lo = Max(Max(Load<B>(pLo + i - C), Load<B>(pLo + i)), Load<B>(pLo + i + C));
        const B hi = Min(Min(Load<B>(pHi + i - C), Load<B>(pHi + i)), Load<B>(pHi + i + C));
        B m0 = Load<B>(pMid + i - C), m1 = Load<B>(pMid + i), m2 = Load<B>(pMid + i + C);
        Sort(m0, m1);
        Sort(m1, m2);
        Sort(m0, m1);
        // the median of the largest low, the middle middle and the smallest high
        Store(pOut + i, Max(Min(lo, m1), Min(Max(lo, m1), hi)));
    });
}

// Nine exchanges sort each column of five. They form a fixed network, so their order matters.
void Sort5(const uint8_t *const *ppRows, int nCount, uint8_t *const *ppPlanes) {
    Each<kBytes>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using B = V<uint8_t, L>;
        B s[5];
        for (int r = 0; r < 5; ++r) s[r] = Load<B>(ppRows[r] + i);
        Sort(s[0], s[1]), Sort(s[3], s[4]), Sort(s[2], s[4]);
        Sort(s[2], s[3]), Sort(s[1], s[4]), Sort(s[0], s[3]);
        Sort(s[0], s[2]), Sort(s[1], s[3]), Sort(s[1], s[2]);
        for (int r = 0; r < 5; ++r) Store(ppPlanes[r] + i, s[r]);
    });
}

void Median5(const uint8_t *const *ppPlanes, int C, int nCount, uint8_t *pOut) {
    const uint8_t *p0 = ppPlanes[0], *p1 = ppPlanes[1], *p2 = ppPlanes[2], *p3 = ppPlanes[3], *p4 = ppPlanes[4];
    Each<kBytes>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using B = V<uint8_t, L>;
        // a to e are the five columns of the window, so the planes must be readable 2C samples
        // beyond both ends.
        const int a = i - 2 * C, b = i - C, d = i + C, e = i + 2 * C;
        // w0 to w24 run by plane, then by column: w0 to w4 are the smallest samples of the five
        // columns, w20 to w24 the largest. The network macro is not passed them, so it depends on
        // these names.
        B w0 = Load<B>(p0 + a), w1 = Load<B>(p0 + b), w2 = Load<B>(p0 + i), w3 = Load<B>(p0 + d), w4 = Load<B>(p0 + e);
        B w5 = Load<B>(p1 + a), w6 = Load<B>(p1 + b), w7 = Load<B>(p1 + i), w8 = Load<B>(p1 + d), w9 = Load<B>(p1 + e);
        B w10 = Load<B>(p2 + a), w11 = Load<B>(p2 + b), w12 = Load<B>(p2 + i), w13 = Load<B>(p2 + d),
          w14 = Load<B>(p2 + e);
        B w15 = Load<B>(p3 + a), w16 = Load<B>(p3 + b), w17 = Load<B>(p3 + i), w18 = Load<B>(p3 + d),
          w19 = Load<B>(p3 + e);
        B w20 = Load<B>(p4 + a), w21 = Load<B>(p4 + b), w22 = Load<B>(p4 + i), w23 = Load<B>(p4 + d),
          w24 = Load<B>(p4 + e);
        YX_MEDIAN5_NETWORK(Sort, Min, Max);
        Store(pOut + i, YX_MEDIAN5_RESULT);
    });
}

// pOut is input as well as output: where its sample differs from the centre by at most nLimit, the
// centre replaces it. A centre of 100 against 110 is taken at a limit of 10 but not at 9. nLimit
// must not be negative, as it is narrowed to a byte.
void KeepNear(const uint8_t *pCentre, int nLimit, int nCount, uint8_t *pOut) {
    if (nLimit >= 255) {  // every centre is near
        std::memcpy(pOut, pCentre, size_t(nCount));
        return;
    }
    const uint8_t uLimit = uint8_t(nLimit);
    Each<kBytes>(nCount, [&](auto lanes, int i) {
        constexpr int L = decltype(lanes)::value;
        using B = V<uint8_t, L>;
        const B c = Load<B>(pCentre + i), m = Load<B>(pOut + i);
        const B d = Max(c, m) - Min(c, m);
        Store(pOut + i, d <= uLimit ? c : m);
    });
}

} // namespace

// A const at namespace scope has internal linkage by default; this declaration first gives the
// table external linkage, so that other files can name it.
extern const FilterLoops kLoops;
// Entries are matched by position, so their order must follow the members of FilterLoops.
const FilterLoops kLoops = {Sum8, SumTo8, Add16, Slide, MinMax, MinMax3, Sort3, Median3, Sort5, Median5, KeepNear};

} // namespace yx::imgproc::loops::YX_FILTER_NS
