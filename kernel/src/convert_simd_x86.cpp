// Packed form of the 24-bit channel swap (SSSE3 byte shuffles) where the
// CPU has it; YX_CONVERT_PORTABLE=1 in the environment keeps the portable
// loop.
#include "convert_internal.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define YX_HAVE_X86 1
#endif

namespace yx::kernel::convert {

#ifdef YX_HAVE_X86
namespace {

// Shuffle masks for 16 pixels (48 bytes = three 16-byte blocks): output
// block o takes from input block i the bytes masks[o][i] names (0x80: none).
struct SwapMasks {
    alignas(16) uint8_t m[3][3][16];
    SwapMasks() {
        for (int o = 0; o < 3; ++o)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 16; ++j) {
                    const int out = 16 * o + j;
                    const int px = out / 3, c = out % 3;
                    const int src = 3 * px + (2 - c);
                    m[o][i][j] = static_cast<uint8_t>(src / 16 == i ? src % 16 : 0x80);
                }
    }
};
const SwapMasks kMasks;

__attribute__((target("ssse3"))) int Swap24Ssse3(uint8_t *p, int n) {
    __m128i mk[3][3];
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i)
            mk[o][i] = _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.m[o][i]));
    int done = 0;
    for (; done + 16 <= n; done += 16, p += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, mk[0][0]), _mm_shuffle_epi8(b, mk[0][1]));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mk[1][0]), _mm_shuffle_epi8(b, mk[1][1])),
                                        _mm_shuffle_epi8(c, mk[1][2]));
        const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, mk[2][1]), _mm_shuffle_epi8(c, mk[2][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 32), o2);
    }
    return done;
}

// The CPU is asked once; the switch is read per row so that tests can run
// both forms in one process.
bool UsePacked() {
    static const bool cpu = IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    const char *e = std::getenv("YX_CONVERT_PORTABLE");
    return cpu && !(e && std::strcmp(e, "1") == 0);
}

} // namespace

int Swap24Packed(uint8_t *p, int n) {
    return UsePacked() ? Swap24Ssse3(p, n) : 0;
}

#else

int Swap24Packed(uint8_t *, int) {
    return 0;
}

#endif

} // namespace yx::kernel::convert
