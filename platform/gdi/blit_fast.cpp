// Unscaled SRCCOPY without a clip region: rows copied as they are stored
// where source and destination store pixels alike, or looked up once per
// pixel from a palette source onto true colour, or widened and narrowed
// between 24 and 32 bits. Anything else is left to the
// general engine (the caller falls back when this answers false).
#include "gdi.h"
#include "rows.h"

#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace yx::plat {
namespace {

bool SameColours(const Bitmap &s, const Bitmap &d) {
    if (s.colors.size() != d.colors.size()) return false;
    for (size_t i = 0; i < s.colors.size(); ++i)
        if (s.colors[i].rgbRed != d.colors[i].rgbRed || s.colors[i].rgbGreen != d.colors[i].rgbGreen ||
            s.colors[i].rgbBlue != d.colors[i].rgbBlue)
            return false;
    return true;
}

bool StandardTrueColour(const Bitmap &d) {
    if (d.bits == 24) return true;
    return d.bits == 32 && (d.compression != BI_BITFIELDS ||
                            (d.masks[0] == 0xFF0000 && d.masks[1] == 0xFF00 && d.masks[2] == 0xFF));
}

// The same judged by the masks alone: a caller's DIB viewed in place keeps
// its masks but not its compression.
bool StandardMasks(const Bitmap &b) {
    return b.bits == 24 || (b.bits == 32 && b.masks[0] == 0xFF0000 && b.masks[1] == 0xFF00 && b.masks[2] == 0xFF);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle; 16 bytes are read for the 12 used, so the last
// pixels are left to the plain loop.
// A large copy (a paint's band of 256 KiB or more) streams past the cache:
// its rows will not be read again soon.
__attribute__((target("ssse3"))) int WidenSsse3(const uint8_t *s, uint8_t *d, int n, bool stream) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    int i = 0;
    if (stream && (reinterpret_cast<uintptr_t>(d) & 15) == 0) {
        for (; i + 6 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 3 * static_cast<size_t>(i)));
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + 4 * static_cast<size_t>(i)), _mm_shuffle_epi8(v, spread));
        }
        _mm_sfence();
        return i;
    }
    for (; i + 6 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 3 * static_cast<size_t>(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * static_cast<size_t>(i)), _mm_shuffle_epi8(v, spread));
    }
    return i;
}
// Eight pixels a step: two groups of four, one to each half of the register.
__attribute__((target("avx2"))) int WidenAvx2(const uint8_t *s, uint8_t *d, int n, bool stream) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2, -128,
                                            3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    int i = 0;
    const bool aligned = stream && (reinterpret_cast<uintptr_t>(d) & 31) == 0;
    for (; i + 10 <= n; i += 8) {
        const uint8_t *p = s + 3 * static_cast<size_t>(i);
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 12)), 1);
        const __m256i w = _mm256_shuffle_epi8(v, spread);
        if (aligned)
            _mm256_stream_si256(reinterpret_cast<__m256i *>(d + 4 * static_cast<size_t>(i)), w);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * static_cast<size_t>(i)), w);
    }
    if (aligned) _mm_sfence();
    return i;
}
bool HaveAvx2() {
    static const bool have = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
    return have;
}
bool HaveSsse3() {
    static const bool have = IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    return have;
}
#endif

void WidenRow24To32(const uint8_t *s, uint8_t *d, int n, bool stream) {
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HaveAvx2()) i = WidenAvx2(s, d, n, stream);
    else if (HaveSsse3()) i = WidenSsse3(s, d, n, stream);
#else
    (void)stream;
#endif
    // four bytes read at a time but for the last pixel, whose fourth is not ours
    for (; i + 1 < n; ++i) {
        uint32_t v;
        std::memcpy(&v, s + 3 * static_cast<size_t>(i), 4);
        v &= 0x00FFFFFFu;
        std::memcpy(d + 4 * static_cast<size_t>(i), &v, 4);
    }
    if (i < n) {
        const uint8_t *p = s + 3 * static_cast<size_t>(i);
        uint8_t *q = d + 4 * static_cast<size_t>(i);
        q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 0;
    }
}

void NarrowRow32To24(const uint8_t *s, uint8_t *d, int n) {
    for (int i = 0; i < n; ++i) {
        const uint8_t *p = s + 4 * static_cast<size_t>(i);
        uint8_t *q = d + 3 * static_cast<size_t>(i);
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
    }
}

// The pattern chooses: source bytes where the pattern's are set, the
// destination's elsewhere.
inline void ChooseRow(const uint8_t *sr, uint8_t *dr, const uint8_t *pr, size_t bytes) {
    size_t k = 0;
#if defined(__SSE2__)
    if (bytes >= 16) {
        auto blend = [&](size_t at) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sr + at));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dr + at));
            const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pr + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dr + at),
                             _mm_or_si128(_mm_and_si128(sv, pv), _mm_andnot_si128(pv, dv)));
        };
        for (; k + 16 <= bytes; k += 16) blend(k);
        // the last block again, overlapping: choosing twice chooses the same
        if (k < bytes) blend(bytes - 16);
        return;
    }
#endif
    if (bytes >= 8) {
        auto blend = [&](size_t at) {
            uint64_t sv, dv, pv;
            std::memcpy(&sv, sr + at, 8);
            std::memcpy(&dv, dr + at, 8);
            std::memcpy(&pv, pr + at, 8);
            dv = (sv & pv) | (dv & ~pv);
            std::memcpy(dr + at, &dv, 8);
        };
        for (; k + 8 <= bytes; k += 8) blend(k);
        if (k < bytes) blend(bytes - 8);
        return;
    }
    for (; k < bytes; ++k) dr[k] = static_cast<uint8_t>((sr[k] & pr[k]) | (dr[k] & ~pr[k]));
}

} // namespace

bool FastSourceRop(const Bitmap &s, uint32_t s0, uint32_t s1, Bitmap &d, uint8_t code, int x, int y, int sx, int sy,
                   int x0, int x1, int y0, int y1) {
    if (x1 <= x0 || y1 <= y0) return true;
    if (sx + x0 < 0 || sy + y0 < 0 || sx + x1 > s.width || sy + y1 > s.height) return false;
    if (!s.pixels || !d.pixels || d.bits != 32) return false;
    const bool mono = s.bits == 1;
    if (!mono && !(s.bits == 32 && (std::memcmp(s.masks, d.masks, sizeof s.masks) == 0 ||
                                    (StandardTrueColour(s) && StandardTrueColour(d)))))
        return false;
    // the code's results for (S, D) = (0, 0), (0, 1), (1, 0), (1, 1) as whole
    // words (the pattern plays no part)
    const uint32_t t00 = code & 0x01 ? ~0u : 0, t01 = code & 0x02 ? ~0u : 0, t10 = code & 0x04 ? ~0u : 0,
                   t11 = code & 0x08 ? ~0u : 0;
    auto op = [=](uint32_t sv, uint32_t dv) {
        return (~sv & ~dv & t00) | (~sv & dv & t01) | (sv & ~dv & t10) | (sv & dv & t11);
    };
    const int n = x1 - x0;
    // a caller's DIB read in place need not be word aligned: words go
    // through memcpy
    auto load = [](const uint8_t *p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    for (int j = y0; j < y1; ++j) {
        uint8_t *dr = RowOf(d, y + j) + static_cast<size_t>(x + x0) * 4;
        if (mono) {
            const uint8_t *sr = RowOf(s, sy + j);
            for (int i = 0; i < n; ++i) {
                const int b = sx + x0 + i;
                const uint32_t v = op((sr[b >> 3] >> (7 - (b & 7))) & 1 ? s1 : s0, load(dr + 4 * i));
                std::memcpy(dr + 4 * i, &v, 4);
            }
        } else {
            const uint8_t *sr = RowOf(s, sy + j) + static_cast<size_t>(sx + x0) * 4;
            for (int i = 0; i < n; ++i) {
                const uint32_t v = op(load(sr + 4 * i), load(dr + 4 * i));
                std::memcpy(dr + 4 * i, &v, 4);
            }
        }
    }
    return true;
}

bool FastPatternRop(const Bitmap &s, Bitmap &d, const Tile &tile, POINT org, uint8_t code, uint32_t mask, int x, int y,
                    int sx, int sy, int x0, int x1, int y0, int y1) {
    if (x1 <= x0 || y1 <= y0) return true;
    if (sx + x0 < 0 || sy + y0 < 0 || sx + x1 > s.width || sy + y1 > s.height) return false;
    if (!s.pixels || !d.pixels || s.bits != d.bits || (d.bits != 24 && d.bits != 32)) return false;
    if (!StandardMasks(s) || !StandardMasks(d) || tile.w <= 0 || tile.h <= 0 ||
        tile.v.size() < static_cast<size_t>(tile.w) * tile.h)
        return false;
    // the code's eight minterms as whole words
    uint32_t t[8];
    for (int k = 0; k < 8; ++k) t[k] = code & (1u << k) ? ~0u : 0;
    auto op = [&t](uint32_t p, uint32_t sv, uint32_t dv) {
        const uint32_t np = ~p, ns = ~sv, nd = ~dv;
        return (np & ns & nd & t[0]) | (np & ns & dv & t[1]) | (np & sv & nd & t[2]) | (np & sv & dv & t[3]) |
               (p & ns & nd & t[4]) | (p & ns & dv & t[5]) | (p & sv & nd & t[6]) | (p & sv & dv & t[7]);
    };
    const int bpp = d.bits / 8, n = x1 - x0;
    // the reveal's code (the pattern chooses source or destination) the most often
    const bool choose = code == 0xCA;
    auto row = [&](const uint32_t *pat, int tx, const uint8_t *sr, uint8_t *dr, auto width) {
        constexpr size_t kBytes = decltype(width)::value;
        for (int i = 0; i < n; ++i, sr += kBytes, dr += kBytes) {
            uint32_t sv = 0, dv = 0;
            std::memcpy(&sv, sr, kBytes);
            std::memcpy(&dv, dr, kBytes);
            const uint32_t p = pat[tx];
            const uint32_t v = (choose ? (sv & p) | (dv & ~p) : op(p, sv, dv)) & mask;
            std::memcpy(dr, &v, kBytes);
            if (++tx == tile.w) tx = 0;
        }
    };
    int tx0 = (x + x0 - static_cast<int>(org.x)) % tile.w;
    if (tx0 < 0) tx0 += tile.w;
    if (choose && tile.h <= 64) {
        // each pattern row laid out once as the bytes of a destination row:
        // the choice is then a byte blend
        const size_t bytes = static_cast<size_t>(n) * bpp;
        // a strip's rows fit on the stack; a whole area's go to the heap
        uint8_t local[2048];
        std::vector<uint8_t> heap;
        const size_t all = bytes * static_cast<size_t>(tile.h);
        if (all > sizeof local) heap.resize(all);
        uint8_t *const rows = all > sizeof local ? heap.data() : local;
        // a pattern row of none but 0 bytes keeps the destination row as it
        // is, one of none but 0xFF bytes takes the source row: the reveal of
        // one dither level of many leaves most rows alone
        uint8_t kind[64];
        const uint32_t bytesMask = bpp == 4 ? ~0u : 0xFFFFFFu;
        for (int ty = 0; ty < tile.h; ++ty) {
            const uint32_t *pat = tile.v.data() + static_cast<size_t>(ty) * tile.w;
            uint32_t any = 0, every = bytesMask;
            for (int i = 0, tx = tx0; i < n && i < tile.w; ++i, tx = tx + 1 == tile.w ? 0 : tx + 1)
                any |= pat[tx] & bytesMask, every &= pat[tx];
            kind[ty] = any == 0 ? 0 : (every & bytesMask) == bytesMask ? 1 : 2;
            if (kind[ty] != 2) continue;
            uint8_t *q = rows + bytes * static_cast<size_t>(ty);
            for (int i = 0, tx = tx0; i < n; ++i, q += bpp, tx = tx + 1 == tile.w ? 0 : tx + 1)
                std::memcpy(q, &pat[tx], static_cast<size_t>(bpp));
        }
        // rows are visited a pattern row at a time, so that rows left alone
        // cost nothing; each row is written once, so the order is free
        int ty0 = (y + y0 - static_cast<int>(org.y)) % tile.h;
        if (ty0 < 0) ty0 += tile.h;
        const ptrdiff_t sstep = (s.topDown ? 1 : -1) * static_cast<ptrdiff_t>(s.stride) * tile.h;
        const ptrdiff_t dstep = (d.topDown ? 1 : -1) * static_cast<ptrdiff_t>(d.stride) * tile.h;
        for (int ty = 0; ty < tile.h; ++ty) {
            if (kind[ty] == 0) continue;
            const int j0 = y0 + (ty - ty0 + tile.h) % tile.h;
            if (j0 >= y1) continue;
            const uint8_t *pr = rows + bytes * static_cast<size_t>(ty);
            const uint8_t *sr = RowOf(s, sy + j0) + static_cast<size_t>(sx + x0) * bpp;
            uint8_t *dr = RowOf(d, y + j0) + static_cast<size_t>(x + x0) * bpp;
            const int count = (y1 - 1 - j0) / tile.h + 1;
            if (kind[ty] == 1) {
                for (int k = 0; k < count; ++k, sr += k < count ? sstep : 0, dr += k < count ? dstep : 0)
                    std::memmove(dr, sr, bytes);
            } else if (bytes >= 8 && bytes <= 16) {
                // a strip of a few pixels: two words, the second overlapping
                uint64_t p0, p1;
                std::memcpy(&p0, pr, 8);
                std::memcpy(&p1, pr + bytes - 8, 8);
                for (int k = 0; k < count; ++k, sr += k < count ? sstep : 0, dr += k < count ? dstep : 0) {
                    uint64_t s0, s1, d0, d1;
                    std::memcpy(&s0, sr, 8);
                    std::memcpy(&d0, dr, 8);
                    d0 = (s0 & p0) | (d0 & ~p0);
                    std::memcpy(dr, &d0, 8);
                    std::memcpy(&s1, sr + bytes - 8, 8);
                    std::memcpy(&d1, dr + bytes - 8, 8);
                    d1 = (s1 & p1) | (d1 & ~p1);
                    std::memcpy(dr + bytes - 8, &d1, 8);
                }
            } else {
                for (int k = 0; k < count; ++k, sr += k < count ? sstep : 0, dr += k < count ? dstep : 0)
                    ChooseRow(sr, dr, pr, bytes);
            }
        }
        return true;
    }
    for (int j = y0; j < y1; ++j) {
        const int py = y + j;
        int ty = (py - static_cast<int>(org.y)) % tile.h;
        if (ty < 0) ty += tile.h;
        const int tx = tx0;
        const uint32_t *pat = tile.v.data() + static_cast<size_t>(ty) * tile.w;
        const uint8_t *sr = RowOf(s, sy + j) + static_cast<size_t>(sx + x0) * bpp;
        uint8_t *dr = RowOf(d, py) + static_cast<size_t>(x + x0) * bpp;
        if (bpp == 4) row(pat, tx, sr, dr, std::integral_constant<size_t, 4>{});
        else row(pat, tx, sr, dr, std::integral_constant<size_t, 3>{});
    }
    return true;
}

bool FastSourceCopy(const Bitmap &s, bool monoDevice, Bitmap &d, int x, int y, int sx, int sy, int x0, int x1, int y0,
                    int y1) {
    if (x1 <= x0 || y1 <= y0) return true;
    if (sx + x0 < 0 || sy + y0 < 0 || sx + x1 > s.width || sy + y1 > s.height) return false;
    if (!s.pixels || !d.pixels) return false;
    const int n = x1 - x0;
    if (s.bits == d.bits && s.bits >= 8 &&
        (s.bits == 24 || (s.bits == 8 ? SameColours(s, d) : std::memcmp(s.masks, d.masks, sizeof s.masks) == 0))) {
        const int bpp = s.bits / 8;
        for (int j = y0; j < y1; ++j)
            std::memmove(RowOf(d, y + j) + static_cast<size_t>(x + x0) * bpp,
                         RowOf(s, sy + j) + static_cast<size_t>(sx + x0) * bpp, static_cast<size_t>(n) * bpp);
        return true;
    }
    if (s.bits != d.bits && s.bits >= 24 && StandardMasks(s) && StandardMasks(d)) {
        // 24 and 32 bits in the standard layout: blue, green, red (and a 0)
        const bool stream = int64_t{y1 - y0} * n * 4 >= (int64_t{256} << 10);
        for (int j = y0; j < y1; ++j) {
            const uint8_t *sr = RowOf(s, sy + j) + static_cast<size_t>(sx + x0) * (s.bits / 8);
            uint8_t *dr = RowOf(d, y + j) + static_cast<size_t>(x + x0) * (d.bits / 8);
            if (s.bits == 24)
                WidenRow24To32(sr, dr, n, stream);
            else
                NarrowRow32To24(sr, dr, n);
        }
        return true;
    }
    if (s.bits <= 8 && !monoDevice && (s.bits == 1 || s.bits == 4 || s.bits == 8) && StandardTrueColour(d)) {
        uint8_t lut[256][4] = {};
        for (size_t i = 0; i < s.colors.size() && i < 256; ++i)
            lut[i][0] = s.colors[i].rgbBlue, lut[i][1] = s.colors[i].rgbGreen, lut[i][2] = s.colors[i].rgbRed;
        const int step = d.bits / 8;
        if (s.bits == 8) {
            // a pixel a 4-byte store, the next one writing over the fourth byte
            uint32_t wide[256];
            for (int i = 0; i < 256; ++i) wide[i] = lut[i][0] | uint32_t(lut[i][1]) << 8 | uint32_t(lut[i][2]) << 16;
            for (int j = y0; j < y1; ++j) {
                const uint8_t *sr = RowOf(s, sy + j) + sx + x0;
                uint8_t *dr = RowOf(d, y + j) + static_cast<size_t>(x + x0) * step;
                int i = 0;
                if (step == 4) {
                    // the fourth byte of a 32-bit pixel is left as it was
                    for (; i < n; ++i) {
                        uint32_t v;
                        std::memcpy(&v, dr + 4 * static_cast<size_t>(i), 4);
                        v = (v & 0xFF000000u) | wide[sr[i]];
                        std::memcpy(dr + 4 * static_cast<size_t>(i), &v, 4);
                    }
                    continue;
                }
                for (; i + 1 < n; ++i) std::memcpy(dr + 3 * static_cast<size_t>(i), &wide[sr[i]], 4);
                uint8_t *q = dr + 3 * static_cast<size_t>(i);
                q[0] = lut[sr[i]][0], q[1] = lut[sr[i]][1], q[2] = lut[sr[i]][2];
            }
            return true;
        }
        for (int j = y0; j < y1; ++j) {
            const uint8_t *sr = RowOf(s, sy + j);
            uint8_t *dr = RowOf(d, y + j) + static_cast<size_t>(x + x0) * step;
            for (int i = 0; i < n; ++i, dr += step) {
                const int p = sx + x0 + i;
                const unsigned v = s.bits == 8 ? sr[p] : s.bits == 4 ? ((p & 1) ? sr[p >> 1] & 15 : sr[p >> 1] >> 4)
                                                                     : (sr[p >> 3] >> (7 - (p & 7))) & 1;
                dr[0] = lut[v][0], dr[1] = lut[v][1], dr[2] = lut[v][2];
            }
        }
        return true;
    }
    return false;
}

} // namespace yx::plat
