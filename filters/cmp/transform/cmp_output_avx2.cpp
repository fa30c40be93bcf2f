// Packed output converters for 8-bit gray and 24-bit colour: eight pixels a
// step in 16-bit lanes, reading the 16-bit samples of the packed transform.
// Built with -mavx2 and only chosen when the processor has it.
#include "cmp_internal.h"

#include <immintrin.h>

#include <utility>

namespace yx::cmp {
namespace {

// 1.402 in units of 2^-14
constexpr short kCrRed = 22970;

struct Bgr8 {
    __m128i b, g, r; // eight 16-bit results each
};

inline Bgr8 Convert8(__m128i c, __m128i cb, __m128i cr) {
    const __m128i y = _mm_srli_epi16(_mm_xor_si128(c, _mm_set1_epi16(static_cast<short>(0x8000))), 2);
    const __m128i half = _mm_set1_epi16(32);
    const __m128i b = _mm_add_epi16(y, _mm_mulhi_epi16(cb, _mm_set1_epi16(29028)));
    const __m128i g = _mm_sub_epi16(
        y, _mm_add_epi16(_mm_mulhi_epi16(cb, _mm_set1_epi16(5638)), _mm_mulhi_epi16(cr, _mm_set1_epi16(11700))));
    const __m128i r = _mm_add_epi16(y, _mm_mulhi_epi16(cr, _mm_set1_epi16(kCrRed)));
    return {_mm_srai_epi16(_mm_add_epi16(b, half), 6), _mm_srai_epi16(_mm_add_epi16(g, half), 6),
            _mm_srai_epi16(_mm_add_epi16(r, half), 6)};
}

// Where the bytes of 16 blue, green and red values go in each of the three
// 16-byte thirds of B G R B G R ... (-1: from another colour).
alignas(16) constexpr int8_t kInterleave[3][3][16] = {
    {{0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5},
     {-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1},
     {-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1}},
    {{-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1},
     {5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10},
     {-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1}},
    {{-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1},
     {-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1},
     {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15}},
};
inline __m128i Interleave(int third, int colour) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(kInterleave[third][colour]));
}

// Interleaves 16 blue, green and red bytes into 48 bytes B G R B G R ...
// (R G B R G B ... when Rgb)
template <bool Rgb = false>
inline void Store48(uint8_t *out, __m128i b, __m128i g, __m128i r) {
    if constexpr (Rgb) std::swap(b, r);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const __m128i o = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, Interleave(i, 0)),
                                                    _mm_shuffle_epi8(g, Interleave(i, 1))),
                                       _mm_shuffle_epi8(r, Interleave(i, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out) + i, o);
    }
}

inline __m128i Load8(const int16_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
// Chroma of 8 pixels from 4 samples, each repeated twice.
inline __m128i Twice(const int16_t *p) {
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    return _mm_unpacklo_epi16(c, c);
}

const int16_t *Samples16(YorlCmpThreadData &t) { return reinterpret_cast<const int16_t *>(t.aSamples); }

void PutGrayPacked(uint8_t **rows, YorlCmpThreadData &t) {
    const int16_t *s = Samples16(t);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    for (int y = 0; y < 8; y += 2) {
        const __m128i a = _mm_srli_epi16(_mm_xor_si128(Load8(s + 8 * y), flip), 8);
        const __m128i b = _mm_srli_epi16(_mm_xor_si128(Load8(s + 8 * y + 8), flip), 8);
        const __m128i v = _mm_packus_epi16(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(rows[y]), v);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(rows[y + 1]), _mm_srli_si128(v, 8));
    }
}

template <bool Rgb>
void Put444Packed(uint8_t **rows, YorlCmpThreadData &t) {
    const int16_t *s = Samples16(t);
    for (int y = 0; y < 8; ++y) {
        const Bgr8 p = Convert8(Load8(s + 8 * y), Load8(s + 64 + 8 * y), Load8(s + 128 + 8 * y));
        const __m128i z = _mm_setzero_si128();
        alignas(16) uint8_t tmp[48];
        Store48<Rgb>(tmp, _mm_packus_epi16(p.b, z), _mm_packus_epi16(p.g, z), _mm_packus_epi16(p.r, z));
        __builtin_memcpy(rows[y], tmp, 24);
    }
}

template <int VB, bool Rgb>
void PutSubsampledPacked(uint8_t **rows, YorlCmpThreadData &t) {
    const int16_t *s = Samples16(t);
    const int16_t *cb = s + 64 * 2 * VB, *cr = cb + 64;
    for (int y = 0; y < 8 * VB; ++y) {
        const int16_t *yl = s + 64 * ((y >> 3) * 2) + (y & 7) * 8;
        const int ci = (y / VB) * 8;
        const Bgr8 left = Convert8(Load8(yl), Twice(cb + ci), Twice(cr + ci));
        const Bgr8 right = Convert8(Load8(yl + 64), Twice(cb + ci + 4), Twice(cr + ci + 4));
        Store48<Rgb>(rows[y], _mm_packus_epi16(left.b, right.b), _mm_packus_epi16(left.g, right.g),
                _mm_packus_epi16(left.r, right.r));
    }
}

// 4:2:0: sixteen pixels of two rows a step in 256-bit lanes; the chroma
// terms of a chroma row serve both luma rows it covers, and the two rows are
// packed and interleaved together, one in each lane. The same arithmetic as
// Convert8 (the rounding half is added to the chroma terms, 16-bit sums wrap
// alike).
struct Chroma16 {
    __m256i b, g, r; // what Cb and Cr add to each pixel's luma, the half included
};
inline __m256i Twice16(const int16_t *p) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return _mm256_set_m128i(_mm_unpackhi_epi16(c, c), _mm_unpacklo_epi16(c, c));
}
// The 16 luma terms of a row: its left block's 8 samples, then its right one's.
inline __m256i Luma16(const int16_t *yl) {
    const __m256i c = _mm256_set_m128i(Load8(yl + 64), Load8(yl));
    return _mm256_srli_epi16(_mm256_xor_si256(c, _mm256_set1_epi16(static_cast<short>(0x8000))), 2);
}
// 16 bytes of each of two rows' values, the first row in the low lane.
inline __m256i Pack2(__m256i a, __m256i b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
// Store48 on both lanes at once: 48 bytes into each of two rows.
template <bool Rgb>
inline void Store48x2(uint8_t *out0, uint8_t *out1, __m256i b, __m256i g, __m256i r) {
    if constexpr (Rgb) std::swap(b, r);
    const auto m = [](int third, int colour) { return _mm256_broadcastsi128_si256(Interleave(third, colour)); };
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const __m256i o = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, m(i, 0)), _mm256_shuffle_epi8(g, m(i, 1))),
                                          _mm256_shuffle_epi8(r, m(i, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out0) + i, _mm256_castsi256_si128(o));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out1) + i, _mm256_extracti128_si256(o, 1));
    }
}
template <bool Rgb>
void Put420Packed(uint8_t **rows, YorlCmpThreadData &t) {
    const int16_t *s = Samples16(t);
    const int16_t *cb = s + 64 * 4, *cr = cb + 64;
    const __m256i half = _mm256_set1_epi16(32);
    for (int ci = 0; ci < 8; ++ci) {
        const __m256i vb = Twice16(cb + 8 * ci), vr = Twice16(cr + 8 * ci);
        const Chroma16 k{_mm256_add_epi16(_mm256_mulhi_epi16(vb, _mm256_set1_epi16(29028)), half),
                         _mm256_sub_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(vb, _mm256_set1_epi16(5638)),
                                                           _mm256_mulhi_epi16(vr, _mm256_set1_epi16(11700))),
                                          half),
                         _mm256_add_epi16(_mm256_mulhi_epi16(vr, _mm256_set1_epi16(kCrRed)), half)};
        // luma rows 2ci and 2ci + 1 lie in the same pair of blocks
        const int16_t *yl = s + 64 * ((ci >> 2) * 2) + (2 * ci & 7) * 8;
        const __m256i y0 = Luma16(yl), y1 = Luma16(yl + 8);
        const __m256i b = Pack2(_mm256_srai_epi16(_mm256_add_epi16(y0, k.b), 6),
                                _mm256_srai_epi16(_mm256_add_epi16(y1, k.b), 6));
        const __m256i g = Pack2(_mm256_srai_epi16(_mm256_sub_epi16(y0, k.g), 6),
                                _mm256_srai_epi16(_mm256_sub_epi16(y1, k.g), 6));
        const __m256i r = Pack2(_mm256_srai_epi16(_mm256_add_epi16(y0, k.r), 6),
                                _mm256_srai_epi16(_mm256_add_epi16(y1, k.r), 6));
        Store48x2<Rgb>(rows[2 * ci], rows[2 * ci + 1], b, g, r);
    }
}

__attribute__((constructor)) void RegisterPacked() {
    g_pfnPutGrayPacked = PutGrayPacked;
    g_pfnPut444Packed = Put444Packed<false>;
    g_pfnPut422Packed = PutSubsampledPacked<1, false>;
    g_pfnPut420Packed = Put420Packed<false>;
    g_pfnPut444PackedRgb = Put444Packed<true>;
    g_pfnPut422PackedRgb = PutSubsampledPacked<1, true>;
    g_pfnPut420PackedRgb = Put420Packed<true>;
}

} // namespace
} // namespace yx::cmp
