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

} // namespace

bool SixBitPacked() {
    static const bool cpu = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    const char *e = std::getenv("YX_ANN_PORTABLE");
    return cpu && !(e && std::strcmp(e, "1") == 0);
}

void EncodeSixBitLinesPacked(const uint8_t *p, size_t lines, char *o) { LinesSsse3(p, lines, o); }

#else

bool SixBitPacked() { return false; }
void EncodeSixBitLinesPacked(const uint8_t *, size_t, char *) {}

#endif

} // namespace yx::ann
