// The inner loop of colour-box regions on 24-bit rows: every channel byte is
// tested against its range sixteen pixels at a time (SSE2, part of every
// x86-64 processor), the three channel results of each pixel joined through
// bit masks; elsewhere one pixel at a time.
#include "region_color_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yx::disp {
namespace {

inline uint8_t InBox(const uint8_t *p, const uint8_t lo[3], const uint8_t span[3]) {
    return static_cast<uint8_t>(static_cast<uint8_t>(p[0] - lo[0]) <= span[0]) &
           static_cast<uint8_t>(static_cast<uint8_t>(p[1] - lo[1]) <= span[1]) &
           static_cast<uint8_t>(static_cast<uint8_t>(p[2] - lo[2]) <= span[2]);
}

#if defined(__SSE2__)
// bits 3i of a 12-bit value, for i = 0..3, as a 4-bit value
struct Every3rd {
    uint8_t t[4096];
    Every3rd() {
        for (int v = 0; v < 4096; ++v)
            t[v] = static_cast<uint8_t>((v & 1) | ((v >> 2) & 2) | ((v >> 4) & 4) | ((v >> 6) & 8));
    }
};
// 8 mask bits as 8 bytes of 0 or 1
struct Spread {
    uint64_t t[256];
    Spread() {
        for (int v = 0; v < 256; ++v) {
            uint64_t b = 0;
            for (int i = 0; i < 8; ++i) b |= static_cast<uint64_t>((v >> i) & 1) << (8 * i);
            t[v] = b;
        }
    }
};
const Every3rd g_every3rd;
const Spread g_spread;
#endif

} // namespace

void MarkChannelBox24(const uint8_t *row, int width, const uint8_t lo[3], const uint8_t span[3], uint8_t *member) {
    int x = 0;
#if defined(__SSE2__)
    // the channel pattern of 48 bytes (16 pixels) over three registers
    alignas(16) uint8_t l[48], s[48];
    for (int i = 0; i < 48; ++i) l[i] = lo[i % 3], s[i] = span[i % 3];
    const __m128i l0 = _mm_load_si128(reinterpret_cast<const __m128i *>(l));
    const __m128i l1 = _mm_load_si128(reinterpret_cast<const __m128i *>(l + 16));
    const __m128i l2 = _mm_load_si128(reinterpret_cast<const __m128i *>(l + 32));
    const __m128i s0 = _mm_load_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i s1 = _mm_load_si128(reinterpret_cast<const __m128i *>(s + 16));
    const __m128i s2 = _mm_load_si128(reinterpret_cast<const __m128i *>(s + 32));
    auto in = [](const uint8_t *p, __m128i lo8, __m128i span8) {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), lo8);
        // unsigned d <= span exactly when min(d, span) == d
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, span8), d))));
    };
    for (; x + 16 <= width; x += 16) {
        const uint8_t *p = row + 3 * static_cast<size_t>(x);
        const uint64_t m = in(p, l0, s0) | in(p + 16, l1, s1) << 16 | in(p + 32, l2, s2) << 32;
        const uint64_t all = m & (m >> 1) & (m >> 2); // bit 3i: every channel of pixel i
        const uint32_t bits = g_every3rd.t[all & 0xFFF] | g_every3rd.t[(all >> 12) & 0xFFF] << 4 |
                              g_every3rd.t[(all >> 24) & 0xFFF] << 8 | g_every3rd.t[(all >> 36) & 0xFFF] << 12;
        std::memcpy(member + x, &g_spread.t[bits & 0xFF], 8);
        std::memcpy(member + x + 8, &g_spread.t[bits >> 8], 8);
    }
#endif
    for (; x < width; ++x) member[x] = InBox(row + 3 * static_cast<size_t>(x), lo, span);
}

} // namespace yx::disp
