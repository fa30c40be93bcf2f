// The rows of a 32-bit stretch, by the shape of its columns' spans. AND and
// OR give the same answer whatever the grouping and when a pixel is taken
// twice, so a span of w to 2w columns is the merge of two windows of w that
// overlap: the merge of every w columns from each place is worked out once
// a row (a few passes over it), and then each destination pixel takes two
// values, eight pixels at a time from a stretch of sixteen on AVX2.
#include "row_merge.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace yx::plat {
namespace {

template <bool And> inline uint32_t Op(uint32_t u, uint32_t v) { return And ? u & v : u | v; }

// Value v of destination pixel k, after the rows merged before it.
template <bool And, bool First, bool Last> inline void Put(uint32_t *acc, uint32_t *d, size_t k, uint32_t v) {
    if constexpr (!First) v = Op<And>(acc[k], v);
    if constexpr (Last) d[k] = v;
    else acc[k] = v;
}

// Four pixels at a time in the compiler's vectors (whatever the machine has).
typedef uint32_t V4 __attribute__((vector_size(16)));
inline V4 Load4(const uint32_t *p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store4(uint32_t *p, V4 v) { std::memcpy(p, &v, sizeof v); }
template <bool And> inline V4 Op4(V4 u, V4 v) { return And ? u & v : u | v; }

template <bool And, bool First, bool Last> void RunRow(const uint32_t *s, uint32_t *acc, uint32_t *d, size_t n) {
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        V4 v = Load4(s + k);
        if constexpr (!First) v = Op4<And>(Load4(acc + k), v);
        Store4(Last ? d + k : acc + k, v);
    }
    for (; k < n; ++k) Put<And, First, Last>(acc, d, k, s[k]);
}

// m[p] = the merge of s[p .. p + w) for p <= count - w (w = 2, 4 or 8).
template <bool And> void LevelsPortable(const uint32_t *s, uint32_t *m, int count, int w) {
    int p = 0, n = count - 1;
    for (; p + 4 <= n; p += 4) Store4(m + p, Op4<And>(Load4(s + p), Load4(s + p + 1)));
    for (; p < n; ++p) m[p] = Op<And>(s[p], s[p + 1]);
    // in place from the left: each place is read before it is written
    for (int d = 2; d < w; d *= 2) {
        n = count - 2 * d + 1;
        for (p = 0; p + 4 <= n; p += 4) Store4(m + p, Op4<And>(Load4(m + p), Load4(m + p + d)));
        for (; p < n; ++p) m[p] = Op<And>(m[p], m[p + d]);
    }
}

template <bool And, bool First, bool Last>
void WindowsPortable(const uint32_t *m, const int32_t *a, const int32_t *b, size_t n, uint32_t *acc, uint32_t *d) {
    for (size_t k = 0; k < n; ++k) Put<And, First, Last>(acc, d, k, Op<And>(m[a[k]], m[b[k]]));
}

// Spans of any length: the long ones two pixels a 64-bit word, folded at
// the end.
template <bool And, bool First, bool Last>
void SpansRow(const uint32_t *s, const int *lo, const int *hi, size_t n, uint32_t *acc, uint32_t *d) {
    auto op64 = [](uint64_t u, uint64_t w) { return And ? u & w : u | w; };
    auto word = [](const uint32_t *q) {
        uint64_t w;
        std::memcpy(&w, q, sizeof w);
        return w;
    };
    for (size_t k = 0; k < n; ++k) {
        const uint32_t *q = s + lo[k], *e = s + hi[k];
        uint32_t v = *q++;
        if (e - q >= 8) {
            uint64_t w = word(q);
            for (q += 2; e - q >= 8; q += 8) w = op64(w, op64(op64(word(q), word(q + 2)), op64(word(q + 4), word(q + 6))));
            for (; e - q >= 2; q += 2) w = op64(w, word(q));
            v = Op<And>(v, Op<And>(static_cast<uint32_t>(w), static_cast<uint32_t>(w >> 32)));
        }
        for (; q < e; ++q) v = Op<And>(v, *q);
        Put<And, First, Last>(acc, d, k, v);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define YX_MERGE_AVX2 1
__attribute__((target("avx2"))) inline __m256i Load8(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}
template <bool And> __attribute__((target("avx2"))) inline __m256i Op8(__m256i u, __m256i v) {
    return And ? _mm256_and_si256(u, v) : _mm256_or_si256(u, v);
}
// Lane i (0 .. 15) of the sixteen pixels v[0], v[1] (S = 16), or (0 .. 31)
// of the thirty-two v[0 .. 3] (S = 32).
__attribute__((target("avx2"))) inline __m256i Blend(__m256i u, __m256i v, __m256i sign) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(u), _mm256_castsi256_ps(v), _mm256_castsi256_ps(sign)));
}
__attribute__((target("avx2"))) inline __m256i Pick(__m256i v0, __m256i v1, __m256i i) {
    return Blend(_mm256_permutevar8x32_epi32(v0, i), _mm256_permutevar8x32_epi32(v1, i), _mm256_slli_epi32(i, 28));
}
__attribute__((target("avx2"))) inline __m256i Pick(__m256i v0, __m256i v1, __m256i v2, __m256i v3, __m256i i) {
    return Blend(Pick(v0, v1, i), Pick(v2, v3, i), _mm256_slli_epi32(i, 27));
}

template <bool And> __attribute__((target("avx2"))) void LevelsAvx2(const uint32_t *s, uint32_t *m, int count, int w) {
    int p = 0, n = count - 1;
    for (; p + 8 <= n; p += 8) _mm256_storeu_si256(reinterpret_cast<__m256i *>(m + p), Op8<And>(Load8(s + p), Load8(s + p + 1)));
    for (; p < n; ++p) m[p] = Op<And>(s[p], s[p + 1]);
    for (int d = 2; d < w; d *= 2) {
        n = count - 2 * d + 1;
        for (p = 0; p + 8 <= n; p += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(m + p), Op8<And>(Load8(m + p), Load8(m + p + d)));
        for (; p < n; ++p) m[p] = Op<And>(m[p], m[p + d]);
    }
}

// Groups of eight from `head` on (the destination's 32-byte boundaries when
// it streams), the pixels before and after one at a time.
template <int S, bool And, bool First, bool Last>
__attribute__((target("avx2"))) void WindowsAvx2(const uint32_t *m, const int32_t *a, const int32_t *b,
                                                 const int32_t *at, const int32_t *ga, const int32_t *gb, size_t n,
                                                 size_t head, bool stream, uint32_t *acc, uint32_t *d) {
    size_t k = 0;
    for (; k < head && k < n; ++k) Put<And, First, Last>(acc, d, k, Op<And>(m[a[k]], m[b[k]]));
    for (size_t q = 0; k + 8 <= n; ++q, k += 8) {
        const int32_t g = at[q];
        __m256i r;
        if (g < 0) {
            // the hardware's gathers where the windows lie far apart
            r = Op8<And>(_mm256_i32gather_epi32(reinterpret_cast<const int *>(m), Load8(a + k), 4),
                         _mm256_i32gather_epi32(reinterpret_cast<const int *>(m), Load8(b + k), 4));
        } else if constexpr (S == 16) {
            const __m256i v0 = Load8(m + g), v1 = Load8(m + g + 8);
            r = Op8<And>(Pick(v0, v1, Load8(ga + k)), Pick(v0, v1, Load8(gb + k)));
        } else {
            const __m256i v0 = Load8(m + g), v1 = Load8(m + g + 8), v2 = Load8(m + g + 16), v3 = Load8(m + g + 24);
            r = Op8<And>(Pick(v0, v1, v2, v3, Load8(ga + k)), Pick(v0, v1, v2, v3, Load8(gb + k)));
        }
        if constexpr (!First) r = Op8<And>(Load8(acc + k), r);
        if (Last && stream) _mm256_stream_si256(reinterpret_cast<__m256i *>(d + k), r);
        else _mm256_storeu_si256(reinterpret_cast<__m256i *>(Last ? d + k : acc + k), r);
    }
    for (; k < n; ++k) Put<And, First, Last>(acc, d, k, Op<And>(m[a[k]], m[b[k]]));
}

__attribute__((target("avx2"))) void Fence() { _mm_sfence(); }
#endif

} // namespace

RowMerger::RowMerger(const int *lo, const int *hi, size_t n, bool both, int width, int head)
    : n_(n), both_(both) {
    acc_.resize(n);
    if (n == 0) return;
    bool run = true;
    int lmin = hi[0] - lo[0], lmax = lmin, base = lo[0], end = hi[0];
    for (size_t k = 0; k < n; ++k) {
        const int l = hi[k] - lo[k];
        run = run && l == 1 && lo[k] == lo[0] + static_cast<int>(k);
        lmin = std::min(lmin, l), lmax = std::max(lmax, l);
        base = std::min(base, lo[k]), end = std::max(end, hi[k]);
    }
    base_ = base, count_ = end - base;
    if (run) {
        shape_ = Shape::Run;
        return;
    }
    while (2 * w_ < lmax && w_ * 2 <= lmin) w_ *= 2;
    if (w_ > 8 || lmax > 2 * w_) {
        lo_.assign(lo, lo + n), hi_.assign(hi, hi + n);
        return;
    }
    shape_ = Shape::Windows;
    a_.resize(n), b_.resize(n);
    for (size_t k = 0; k < n; ++k) a_[k] = lo[k] - base, b_[k] = hi[k] - w_ - base;
    // the merged windows (from w = 2) kept a row at a time, with room for a
    // last stretch of sixteen read whole
    // the windows of eight pixels lie within sixteen source pixels where
    // no span is longer than two, else within thirty-two where none is
    // longer than four
    stretch_ = lmax <= 2 ? 16 : 32;
    if (w_ > 1) level_.resize(static_cast<size_t>(count_) + 32);
    // pixels readable from the windows' first column
    const int64_t room = w_ > 1 ? static_cast<int64_t>(level_.size()) : int64_t{width} - base;
#ifdef YX_MERGE_AVX2
    avx2_ = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
    if (!avx2_) return;
    // a destination that streams starts its groups on a 32-byte boundary
    if (head >= 0) stream_ = true, head_ = static_cast<size_t>(head);
    ga_.resize(n), gb_.resize(n);
    for (size_t k = head_; k + 8 <= n; k += 8) {
        int32_t g = a_[k];
        for (size_t i = k; i < k + 8; ++i) g = std::min({g, a_[i], b_[i]});
        bool fits = g + int64_t{stretch_} <= room;
        for (size_t i = k; i < k + 8; ++i) {
            ga_[i] = a_[i] - g, gb_[i] = b_[i] - g;
            fits = fits && std::max(ga_[i], gb_[i]) < stretch_;
        }
        at_.push_back(fits ? g : -1);
    }
#else
    (void)room, (void)head;
#endif
}

RowMerger::~RowMerger() {
#ifdef YX_MERGE_AVX2
    if (stream_) Fence();
#endif
}

void RowMerger::Row(const uint32_t *s, uint32_t *d, bool first, bool last) {
    auto go = [&](auto both, auto first, auto last) {
        constexpr bool A = decltype(both)::value, F = decltype(first)::value, L = decltype(last)::value;
        uint32_t *acc = acc_.data();
        switch (shape_) {
        case Shape::Run: RunRow<A, F, L>(s + base_, acc, d, n_); return;
        case Shape::Spans: SpansRow<A, F, L>(s, lo_.data(), hi_.data(), n_, acc, d); return;
        case Shape::Windows: break;
        }
        const uint32_t *m = s + base_;
        if (w_ > 1) {
#ifdef YX_MERGE_AVX2
            if (avx2_) LevelsAvx2<A>(m, level_.data(), count_, w_);
            else
#endif
                LevelsPortable<A>(m, level_.data(), count_, w_);
            m = level_.data();
        }
#ifdef YX_MERGE_AVX2
        if (avx2_) {
            auto *f = stretch_ == 16 ? WindowsAvx2<16, A, F, L> : WindowsAvx2<32, A, F, L>;
            f(m, a_.data(), b_.data(), at_.data(), ga_.data(), gb_.data(), n_, head_, stream_, acc, d);
            return;
        }
#endif
        WindowsPortable<A, F, L>(m, a_.data(), b_.data(), n_, acc, d);
    };
    using T = std::true_type;
    using F = std::false_type;
    // the merge and the row's place fixed at compile time, outside the pixel loops
    auto place = [&](auto both) {
        if (first && last) go(both, T{}, T{});
        else if (first) go(both, T{}, F{});
        else if (last) go(both, F{}, T{});
        else go(both, F{}, F{});
    };
    if (both_) place(T{});
    else place(F{});
}

} // namespace yx::plat
