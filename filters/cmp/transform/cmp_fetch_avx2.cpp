// The colour step fused with the down-sampling for 24-bit B G R rows of a
// 4:2:0 MCU, sixteen pixels a step in 16-bit lanes, writing the 16-bit
// samples the paired forward transform reads. Each channel's term of the
// plain fetch, trunc((x - 128) x 128 k), is |x - 128| x W + the high half of
// |x - 128| x F with the sign of x - 128 put back; a check on first use
// holds all 256 values of each against the plain form's, and the form stays
// off when one differs. Built with -mavx2 and only called
// when the processor has it.
#include "cmp_internal.h"

#include <immintrin.h>

#include <cmath>

namespace yx::cmp {
namespace {

// Per channel (blue, green, red) and component (Y, Cb, Cr): the factor k of
// the plain fetch.
constexpr double kFactor[3][3] = {{0.114, 0.5, -0.081312}, {0.587, -0.331264, -0.418688}, {0.299, -0.168736, 0.5}};

// |term| = |d| x W + (|d| x F) >> 16, negated for negative factors; the
// first use's check holds these against the plain values.
struct Term {
    int whole, frac;
    bool negative;
};
constexpr Term kTerm[3][3] = {{{14, 38798, false}, {64, 0, false}, {10, 26734, true}},
                              {{75, 8913, false}, {42, 26332, true}, {53, 38802, true}},
                              {{38, 17826, false}, {21, 39204, true}, {64, 0, false}}};
int32_t Plain(int c, int k, int x) { return static_cast<int32_t>(std::trunc((x - 128) * 128.0 * kFactor[c][k])); }

bool Check() {
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 256; ++x) {
                const Term &t = kTerm[c][k];
                const int d = x - 128, a = d < 0 ? -d : d;
                int32_t m = a * t.whole + ((a * t.frac) >> 16);
                if (d < 0) m = -m;
                if (t.negative) m = -m;
                if (m != Plain(c, k, x)) return false;
            }
    return true;
}

// The term of channel C, component K for sixteen offsets d (a = |d|).
template <int C, int K> inline __m256i TermOf(__m256i a, __m256i d) {
    constexpr Term t = kTerm[C][K];
    if constexpr (t.frac == 0 && t.whole == 64) {
        return _mm256_slli_epi16(t.negative ? _mm256_sub_epi16(_mm256_setzero_si256(), d) : d, 6);
    } else {
        // kept opaque: known, the factor becomes a chain of shifts and adds
        // longer than the one multiplication
        __m256i w = _mm256_set1_epi16(static_cast<short>(t.whole));
        __asm__("" : "+x"(w));
        __m256i m = _mm256_add_epi16(_mm256_mullo_epi16(a, w),
                                     _mm256_mulhi_epu16(a, _mm256_set1_epi16(static_cast<short>(t.frac))));
        m = _mm256_sign_epi16(m, d);
        return t.negative ? _mm256_sub_epi16(_mm256_setzero_si256(), m) : m;
    }
}

// Byte shuffles that gather channel o (bytes o, o + 3, ... o + 45) from the
// three 16-byte thirds of sixteen pixels.
struct Gather {
    alignas(16) int8_t m[3][3][16];
};
constexpr Gather MakeGather() {
    Gather g{};
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 16; ++i) {
            const int at = o + 3 * i;
            g.m[o][0][i] = static_cast<int8_t>(at < 16 ? at : -1);
            g.m[o][1][i] = static_cast<int8_t>(at >= 16 && at < 32 ? at - 16 : -1);
            g.m[o][2][i] = static_cast<int8_t>(at >= 32 ? at - 32 : -1);
        }
    return g;
}
constexpr Gather kGather = MakeGather();

// Sixteen B G R pixels as three vectors of 16-bit values.
inline void Split(const uint8_t *p, __m256i *ch) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
#pragma GCC unroll 3
    for (int o = 0; o < 3; ++o) {
        const auto *m = reinterpret_cast<const __m128i *>(kGather.m[o]);
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p0, _mm_load_si128(m)),
                                                    _mm_shuffle_epi8(p1, _mm_load_si128(m + 1))),
                                       _mm_shuffle_epi8(p2, _mm_load_si128(m + 2)));
        ch[o] = _mm256_cvtepu8_epi16(v);
    }
}

// One row of sixteen pixels: its Y values stored, its Cb and Cr summed over
// pixel pairs (32-bit) into cb and cr.
template <bool Red>
__attribute__((always_inline)) inline void Row420(const uint8_t *row, int16_t *yb, __m256i &cb, __m256i &cr) {
    const __m256i bias = _mm256_set1_epi16(128), ones = _mm256_set1_epi16(1);
    __m256i ch[3];
    Split(row, ch);
    const __m256i d0 = _mm256_sub_epi16(ch[Red ? 2 : 0], bias), a0 = _mm256_abs_epi16(d0);
    const __m256i d1 = _mm256_sub_epi16(ch[1], bias), a1 = _mm256_abs_epi16(d1);
    const __m256i d2 = _mm256_sub_epi16(ch[Red ? 0 : 2], bias), a2 = _mm256_abs_epi16(d2);
    const __m256i yy =
        _mm256_add_epi16(_mm256_add_epi16(TermOf<0, 0>(a0, d0), TermOf<1, 0>(a1, d1)), TermOf<2, 0>(a2, d2));
    const __m256i b = _mm256_add_epi16(_mm256_add_epi16(_mm256_srai_epi16(TermOf<0, 1>(a0, d0), 2),
                                                        _mm256_srai_epi16(TermOf<1, 1>(a1, d1), 2)),
                                       _mm256_srai_epi16(TermOf<2, 1>(a2, d2), 2));
    const __m256i r = _mm256_add_epi16(_mm256_add_epi16(_mm256_srai_epi16(TermOf<0, 2>(a0, d0), 2),
                                                        _mm256_srai_epi16(TermOf<1, 2>(a1, d1), 2)),
                                       _mm256_srai_epi16(TermOf<2, 2>(a2, d2), 2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(yb), _mm256_castsi256_si128(yy));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(yb + 64), _mm256_extracti128_si256(yy, 1));
    // pairs of pixels summed
    cb = _mm256_madd_epi16(b, ones);
    cr = _mm256_madd_epi16(r, ones);
}

// rows: 16 rows of at least 48 bytes, B G R (or R G B: Red first). out: Y0
// Y1 Y2 Y3 Cb Cr, 64 values each. Two rows a step, the chroma of a row pair
// kept in registers.
template <bool Red> void Fetch420(const uint8_t *const *rows, int16_t *out) {
    for (int y = 0; y < 16; y += 2) {
        int16_t *yb = out + (y < 8 ? 0 : 128) + 8 * (y & 7);
        __m256i b0, r0, b1, r1;
        Row420<Red>(rows[y], yb, b0, r0);
        Row420<Red>(rows[y + 1], yb + 8, b1, r1);
        // then pairs of rows
        const __m256i sb = _mm256_add_epi32(b0, b1), sr = _mm256_add_epi32(r0, r1);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(sb, sr), 0xD8); // Cb 0-7 | Cr 0-7
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 256 + 8 * (y >> 1)), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 320 + 8 * (y >> 1)), _mm256_extracti128_si256(packed, 1));
    }
}

} // namespace

CmpFetch16Proc CmpFetch420Bgr16() {
    static const bool ready = Check(); // on first use, once
    return ready ? Fetch420<false> : nullptr;
}
CmpFetch16Proc CmpFetch420Rgb16() { return CmpFetch420Bgr16() ? Fetch420<true> : nullptr; }

} // namespace yx::cmp
