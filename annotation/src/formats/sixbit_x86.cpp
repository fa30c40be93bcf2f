// Packed forms of the six-bit lines (SSSE3 byte shuffles) where the CPU has
// them; YX_ANN_PORTABLE=1 in the environment keeps the portable loops.
#include "bytedata.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YX_ANN_HAVE_X86 1
#endif

namespace yx::ann {

#ifdef YX_ANN_HAVE_X86
namespace {

// Twelve bytes (four groups of three) to sixteen characters: each group's
// bytes a b c go to a 32-bit lane as b a c b, the four six-bit fields are
// moved into the lane's bytes by two multiplies, and 32 is added.
__attribute__((target("ssse3"))) inline __m128i Sixteen(const uint8_t *p) {
    const __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                        _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m128i hi = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i lo = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    return _mm_add_epi8(_mm_or_si128(hi, lo), _mm_set1_epi8(32));
}

__attribute__((target("ssse3"))) void LinesSsse3(const uint8_t *p, size_t lines, char *o) {
    for (; lines; --lines, p += 45, o += 62) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), Sixteen(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), Sixteen(p + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 32), Sixteen(p + 24));
        // the last nine bytes: twelve characters, and the rest of the
        // store is overwritten by the line end and what follows
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 48), Sixteen(p + 36));
        o[60] = '\r';
        o[61] = '\n';
    }
}

// Sixteen characters to twelve bytes: each less 32, six bits each; pairs
// of fields joined by one multiply-add, pairs of pairs by another, and the
// three bytes of each lane put in order.
__attribute__((target("ssse3"))) inline __m128i Twelve(__m128i chars) {
    const __m128i six = _mm_and_si128(_mm_sub_epi8(chars, _mm_set1_epi8(32)), _mm_set1_epi8(63));
    const __m128i pairs = _mm_maddubs_epi16(six, _mm_set1_epi32(0x01400140));
    const __m128i lanes = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(lanes, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

__attribute__((target("ssse3"))) bool LineSsse3(const uint8_t *line, uint8_t *out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 44));
    // every character from 32 to 127 (signed: the top half is negative)
    const __m128i low = _mm_set1_epi8(31);
    const __m128i ok = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi8(a, low), _mm_cmpgt_epi8(b, low)),
                                     _mm_and_si128(_mm_cmpgt_epi8(c, low), _mm_cmpgt_epi8(d, low)));
    if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), Twelve(a));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), Twelve(b));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 24), Twelve(c));
    // characters 44 to 59 (the first four again): bytes 33 to 44
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 33), Twelve(d));
    return true;
}

} // namespace

bool SixBitPacked() {
    static const bool cpu = IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    const char *e = std::getenv("YX_ANN_PORTABLE");
    return cpu && !(e && std::strcmp(e, "1") == 0);
}

void EncodeSixBitLinesPacked(const uint8_t *p, size_t lines, char *o) { LinesSsse3(p, lines, o); }

bool DecodeSixBitLinePacked(const uint8_t *line, uint8_t *out) { return LineSsse3(line, out); }

#else

bool SixBitPacked() { return false; }
void EncodeSixBitLinesPacked(const uint8_t *, size_t, char *) {}
bool DecodeSixBitLinePacked(const uint8_t *, uint8_t *) { return false; }

#endif

} // namespace yx::ann
