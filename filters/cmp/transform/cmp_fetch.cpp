// Sample-fetch converters: one MCU of pixel rows to the sample blocks of its
// components (luminance blocks first, then Cb and Cr), with the colour
// transform of ITU-T T.871, the chroma subsampling of the sampling row and
// the level shift and scale the forward transform expects.
#include "cmp_internal.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace yx::cmp {
namespace {

// Per channel (0 blue, 1 green, 2 red) and byte: the Y, Cb and Cr terms in
// units of 1/128, truncated; then the same terms shifted for two and four
// pixels of subsampled chroma.
struct Terms {
    // Offsets are taken from 128 before scaling, so the level shift is already in the terms. The
    // three y factors add up to 1, which centres Y on zero, and the cb and cr factors add up to 0,
    // so chroma needs no offset of its own.
    int32_t y[3][256], cb[3][256], cr[3][256];
    int32_t cb2[3][256], cr2[3][256], cb4[3][256], cr4[3][256];
};

// The Y, Cb/4 and Cr/4 terms of one channel byte side by side, so that one
// vector addition per channel gives all three of a pixel (the same sums).
struct alignas(16) Quad {
    // The order fixes the vector lanes: Fetch420 reads y from lane 0, cb4 from lane 1 and cr4 from
    // lane 2. The last member fills the entry to 16 bytes, which the aligned loads in Terms3 rely
    // on.
    int32_t y, cb4, cr4, unused;
};
struct Quads {
    Quad q[3][256];
};

// Made by the compiler, not at every load of the plug-in. The conversions
// truncate toward zero as std::trunc did (every value fits).
constexpr double kTerm[3][3] = {{0.114, 0.5, -0.081312}, {0.587, -0.331264, -0.418688}, {0.299, -0.168736, 0.5}};
constexpr Terms MakeTerms() {
    Terms t{};
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 256; ++x) {
            // Runs from -16384 (x = 0) to 16256 (x = 255).
            const double v = (x - 128) * 128.0;
            // Each term is truncated before the three are added, so a sum can miss the exact value
            // slightly. White gives 1853 + 9542 + 4860 = 16255, not 16256.
            t.y[c][x] = static_cast<int32_t>(v * kTerm[c][0]);
            t.cb[c][x] = static_cast<int32_t>(v * kTerm[c][1]);
            t.cr[c][x] = static_cast<int32_t>(v * kTerm[c][2]);
            // These shifts round down, unlike the truncation above: green 129 has cb = -42, so cb2
            // = -21 and cb4 = -11. Shifting each term before the sum is part of the result; a
            // vector form that shifted the sum instead would give different samples.
            t.cb2[c][x] = t.cb[c][x] >> 1;
            t.cr2[c][x] = t.cr[c][x] >> 1;
            t.cb4[c][x] = t.cb[c][x] >> 2;
            t.cr4[c][x] = t.cr[c][x] >> 2;
        }
    return t;
}
constexpr Terms g_terms = MakeTerms();
constexpr Quads MakeQuads() {
    Quads t{};
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < 256; ++x) t.q[c][x] = {g_terms.y[c][x], g_terms.cb4[c][x], g_terms.cr4[c][x], 0};
    return t;
}
constexpr Quads g_quads = MakeQuads();
constexpr auto &g_quad = g_quads.q;

struct Bgr {
    int b, g, r;
};

// U is the pixel's size in bytes. One byte is a grey level used for all three channels; with four
// bytes the last one is ignored.
template <int U> inline Bgr Pixel(const uint8_t *row, int x) {
    if constexpr (U == 1) {
        const int v = row[x];
        return {v, v, v};
    } else if constexpr (U == 2) {
        // Low byte first, five bits per channel with blue lowest; the top bit is dropped. The
        // shift by 3 leaves the low bits zero, so a full channel becomes 248, not 255.
        const unsigned w = row[2 * x] | row[2 * x + 1] << 8;
        return {static_cast<int>((w & 31) << 3), static_cast<int>(((w >> 5) & 31) << 3),
                static_cast<int>(((w >> 10) & 31) << 3)};
    } else {
        const uint8_t *p = row + U * x;
        return {p[0], p[1], p[2]};
    }
}

inline int32_t Y(const Bgr &p) { return g_terms.y[0][p.b] + g_terms.y[1][p.g] + g_terms.y[2][p.r]; }
inline int32_t Cb(const Bgr &p) { return g_terms.cb[0][p.b] + g_terms.cb[1][p.g] + g_terms.cb[2][p.r]; }
inline int32_t Cr(const Bgr &p) { return g_terms.cr[0][p.b] + g_terms.cr[1][p.g] + g_terms.cr[2][p.r]; }
inline int32_t Cb2(const Bgr &p) { return g_terms.cb2[0][p.b] + g_terms.cb2[1][p.g] + g_terms.cb2[2][p.r]; }
inline int32_t Cr2(const Bgr &p) { return g_terms.cr2[0][p.b] + g_terms.cr2[1][p.g] + g_terms.cr2[2][p.r]; }
inline int32_t Cb4(const Bgr &p) { return g_terms.cb4[0][p.b] + g_terms.cb4[1][p.g] + g_terms.cb4[2][p.r]; }
inline int32_t Cr4(const Bgr &p) { return g_terms.cr4[0][p.b] + g_terms.cr4[1][p.g] + g_terms.cr4[2][p.r]; }

template <int U> void FetchGray(const uint8_t *const *rows, int32_t *out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A grey byte skips the tables and is scaled exactly, so 255 gives 16256 here, while
            // the three truncated terms would add up to 16255.
            if constexpr (U == 1) out[8 * y + x] = (rows[y][x] - 128) * 128;
            else out[8 * y + x] = Y(Pixel<U>(rows[y], x));
        }
}

// Fills 192 values: Y at 0, Cb at 64, Cr at 128. For one-byte pixels the chroma comes out near
// zero rather than exactly zero, again through truncation: 255 gives Cb = 8128 - 5385 - 2742 = 1.
template <int U> void Fetch444(const uint8_t *const *rows, int32_t *out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Bgr p = Pixel<U>(rows[y], x);
            out[8 * y + x] = Y(p);
            out[64 + 8 * y + x] = Cb(p);
            out[128 + 8 * y + x] = Cr(p);
        }
}

// Reads 16 x 8 pixels and fills 256 values: two Y blocks, then Cb and Cr. Here x counts chroma
// columns, each covering two pixels.
template <int U> void Fetch422(const uint8_t *const *rows, int32_t *out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Bgr p0 = Pixel<U>(rows[y], 2 * x), p1 = Pixel<U>(rows[y], 2 * x + 1);
            // For x = 5 the pixels are 10 and 11, which land in the second Y block at columns 2
            // and 3.
            const int blk = x < 4 ? 0 : 64;
            const int xx = (2 * x) & 7;
            out[blk + 8 * y + xx] = Y(p0);
            out[blk + 8 * y + xx + 1] = Y(p1);
            // Both addends are already halved, so the sum is the pair's average and stays in the
            // range of a full sample.
            out[128 + 8 * y + x] = Cb2(p0) + Cb2(p1);
            out[192 + 8 * y + x] = Cr2(p0) + Cr2(p1);
        }
}

#ifdef __SSE2__
inline __m128i Terms3(const uint8_t *p) {
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i *>(&g_quad[0][p[0]]));
    const __m128i g = _mm_load_si128(reinterpret_cast<const __m128i *>(&g_quad[1][p[1]]));
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i *>(&g_quad[2][p[2]]));
    return _mm_add_epi32(_mm_add_epi32(b, g), r);
}
#endif

template <int U> void Fetch420(const uint8_t *const *rows, int32_t *out) {
#ifdef __SSE2__
    // Terms3 indexes the tables with whole channel bytes, so only three- and four-byte pixels can
    // take this path; two-byte pixels use the loop further down, which has the same output layout.
    if constexpr (U == 3 || U == 4) {
        for (int j = 0; j < 8; ++j) {
            const uint8_t *r0 = rows[2 * j], *r1 = rows[2 * j + 1];
            const int by = (2 * j) & 7;
            const int base = j < 4 ? 0 : 128;
            for (int x = 0; x < 8; ++x) {
                const __m128i a = Terms3(r0 + U * 2 * x), b = Terms3(r0 + U * (2 * x + 1));
                const __m128i c = Terms3(r1 + U * 2 * x), d = Terms3(r1 + U * (2 * x + 1));
                int32_t *yb = out + base + (x < 4 ? 0 : 64) + 8 * by + ((2 * x) & 7);
                yb[0] = _mm_cvtsi128_si32(a);
                yb[1] = _mm_cvtsi128_si32(b);
                yb[8] = _mm_cvtsi128_si32(c);
                yb[9] = _mm_cvtsi128_si32(d);
                // Lanes 1 and 2 now hold the 2 x 2 averages of Cb and Cr, since the table entries
                // are quarters. Lane 0 adds up four full Y values and is not used.
                const __m128i s = _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d));
                out[256 + 8 * j + x] = _mm_cvtsi128_si32(_mm_shuffle_epi32(s, 1));
                out[320 + 8 * j + x] = _mm_cvtsi128_si32(_mm_shuffle_epi32(s, 2));
            }
        }
        return;
    }
#endif
    for (int j = 0; j < 8; ++j) {
        const uint8_t *r0 = rows[2 * j], *r1 = rows[2 * j + 1];
        const int by = (2 * j) & 7;
        const int base = j < 4 ? 0 : 128;
        for (int x = 0; x < 8; ++x) {
            const Bgr a = Pixel<U>(r0, 2 * x), b = Pixel<U>(r0, 2 * x + 1);
            const Bgr c = Pixel<U>(r1, 2 * x), d = Pixel<U>(r1, 2 * x + 1);
            // Top left of the 2 x 2 luminance group. With j = 5 and x = 6 the pixels are 12 and 13
            // of rows 10 and 11, and the offset is 128 + 64 + 16 + 4 = 212. The row within the
            // block is at most 6, so yb[8] and yb[9] stay inside it.
            int32_t *yb = out + base + (x < 4 ? 0 : 64) + 8 * by + ((2 * x) & 7);
            yb[0] = Y(a);
            yb[1] = Y(b);
            yb[8] = Y(c);
            yb[9] = Y(d);
            out[256 + 8 * j + x] = Cb4(a) + Cb4(b) + Cb4(c) + Cb4(d);
            out[320 + 8 * j + x] = Cr4(a) + Cr4(b) + Cr4(c) + Cr4(d);
        }
    }
}

template <int U> void FetchGray12(const uint8_t *const *rows, int32_t *out) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int32_t v;
            // Unit 11 is a tag, not a byte count: two 12-bit samples share three bytes.
            if constexpr (U == 11) {
                const uint8_t *p = rows[y] + (x >> 1) * 3;
                // Bytes BC 3A 12 (hex) give the even sample ABC and the odd sample 123.
                const uint32_t s = (x & 1) ? (p[1] >> 4 | p[2] << 4) : (p[0] | (p[1] & 15) << 8);
                // The factor 8 brings 12-bit samples to the scale that 128 gives 8-bit ones:
                // -16384 to 16376.
                v = (static_cast<int32_t>(s) - 2048) * 8;
            } else if constexpr (U == 1) {
                v = (rows[y][x] - 128) * 128;
            } else {
                const uint8_t *p = rows[y] + U * x;
                // Integer weights 5, 2 and 1 for green, red and blue add up to 8, so the rounded
                // result cannot exceed 255. They differ from the table weights, so grey values
                // differ slightly from FetchGray.
                const int gray = (5 * p[1] + 2 * p[2] + p[0] + 4) >> 3;
                v = (gray - 128) * 128;
            }
            out[8 * y + x] = v;
        }
}

// Colour kind 9: four bytes Y0, Cb, Y1, Cr for two pixels.
template <int Row> void FetchYcc(const uint8_t *const *rows, int32_t *out) {
    constexpr int W = Row == 2 ? 8 : 16, Hh = Row == 3 ? 16 : 8;
    // One Y block for row 2, two for row 1 and four for row 3; the chroma blocks follow directly.
    constexpr int nY = (W / 8) * (Hh / 8);
    int32_t *cb = out + 64 * nY, *cr = cb + 64;
    for (int y = 0; y < Hh; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t *q = rows[y] + (x >> 1) * 4;
            const int blk = (y >> 3) * (W / 8) + (x >> 3);
            out[64 * blk + 8 * (y & 7) + (x & 7)] = (q[(x & 1) * 2] - 128) * 128;
            // Chroma is stored once per pixel pair, at the even pixel.
            if (x & 1) continue;
            if constexpr (Row == 2) {
                // No chroma subsampling in this row, so the pair's single value is written to both
                // columns.
                cb[8 * y + x] = cb[8 * y + x + 1] = (q[1] - 128) * 128;
                cr[8 * y + x] = cr[8 * y + x + 1] = (q[3] - 128) * 128;
            } else if constexpr (Row == 1) {
                cb[8 * y + x / 2] = (q[1] - 128) * 128;
                cr[8 * y + x / 2] = (q[3] - 128) * 128;
            } else {
                const int at = 8 * (y >> 1) + x / 2;
                // Chroma is averaged over two rows, so it waits for the odd row and looks back at
                // the one before. Values 130 and 133 give (263 - 256) x 64 = 448, which is 3.5 x
                // 128, so the half is kept.
                if (y & 1) {
                    const uint8_t *u = rows[y - 1] + (x >> 1) * 4;
                    cb[at] = (u[1] + q[1] - 256) * 64;
                    cr[at] = (u[3] + q[3] - 256) * 64;
                }
            }
        }
}

} // namespace

// Returns nullptr for a combination without a converter, so the result must be tested before it is
// called. The choice also fixes how many rows are read (8, or 16 for sampling row 3) and how many
// samples are written.
CmpFetchProc CmpChooseFetch(int nSamplingRow, int nColourKind, int nUnit) {
    // The pixel layout is fixed for this kind, so nUnit is not looked at.
    if (nColourKind == 9) {
        switch (nSamplingRow) {
        case 1: return FetchYcc<1>;
        case 2: return FetchYcc<2>;
        case 3: return FetchYcc<3>;
        default: return nullptr;
        }
    }
    // Always a single 8 x 8 block, whatever nSamplingRow says.
    if (nColourKind == 6) {
        switch (nUnit) {
        case 11: return FetchGray12<11>;
        case 1: return FetchGray12<1>;
        case 3: return FetchGray12<3>;
        case 4: return FetchGray12<4>;
        default: return nullptr;
        }
    }
    switch (nSamplingRow) {
    case 0:
        switch (nUnit) {
        case 1: return FetchGray<1>;
        case 2: return FetchGray<2>;
        case 3: return FetchGray<3>;
        case 4: return FetchGray<4>;
        default: return nullptr;
        }
    case 2:
        switch (nUnit) {
        case 1: return Fetch444<1>;
        case 2: return Fetch444<2>;
        case 3: return Fetch444<3>;
        case 4: return Fetch444<4>;
        default: return nullptr;
        }
    // One-byte pixels have no converter with subsampled chroma, here or in row 3.
    case 1:
        switch (nUnit) {
        case 2: return Fetch422<2>;
        case 3: return Fetch422<3>;
        case 4: return Fetch422<4>;
        default: return nullptr;
        }
    case 3:
        switch (nUnit) {
        case 2: return Fetch420<2>;
        case 3: return Fetch420<3>;
        case 4: return Fetch420<4>;
        default: return nullptr;
        }
    default:
        return nullptr;
    }
}

} // namespace yx::cmp
