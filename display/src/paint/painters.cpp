// The row painters: one template per family over a source reader, a
// quantiser and a dithering method, instantiated once per cell of the
// painter table so the pixel loop never tests depth, destination or method.
#include "paint_internal.h"

#include <cstring>

namespace yx::disp {
namespace {

// Converts one row of pixels at a time from a source depth to what a device can show, by error
// diffusion, ordered dithering or plain widening. WithReader picks a reader for the source format,
// the reader yields colours from pixel first onward, and Put or a direct store writes them
// starting at pixel 0 of the destination. The dithering painters apply the paint table themselves;
// the widening ones do not. Diffusion carries state between rows in the caller's error cells.
// Callers get a painter through the two Choose functions, which search the table at the end.
inline int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A buffer paint's bitmap may hold no data and so no paint lookup table.
struct IdentityTable {
    uint8_t t[256];
    constexpr IdentityTable() : t() {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    }
};
constexpr IdentityTable kIdentity;
inline const uint8_t *PaintTable(const struct_YORL_Bitmap *b) { return b->pPaintLUT ? b->pPaintLUT : kIdentity.t; }

// What every reader may need, set up once per call.
struct ReadCtx {
    const RGBQUAD *pal;
    const RGBQUAD *wl = nullptr; // window-level table
    uint32_t wlLast = 0;         // its last index
    uint32_t mask = 0xFF;
    int shift = 0;
    int n = 8;
    bool bgr = false;
    ReadCtx() : pal(nullptr) {}
    ReadCtx(const struct_YORL_Bitmap *b, const RGBQUAD *p, bool wideGray) : pal(p), bgr(b->nOrder == ORDER_BGR) {
        const int bpp = b->nBitsPerPixel;
        if ((bpp == 12 || bpp == 16) && (bpp == 12 || b->nOrder == ORDER_GRAY)) {
            // The length must be positive, or the last index would wrap and the clamp in Entry
            // would be useless.
            const bool table = b->pLUT && b->nLUTLength > 0;
            if (table) wl = b->pLUT, wlLast = static_cast<uint32_t>(b->nLUTLength - 1);
            // With a table the full pixel depth is asked for, as the value is an index; without
            // one 8 bits, as the value is itself the gray level.
            Y_GetGrayParams(bpp, table ? bpp : 8, b->nDataLowBit, b->nDataHighBit, &n, &mask, &shift);
            (void)wideGray;
        }
    }
    // A window-level index never reads past the table's end.
    const RGBQUAD &Entry(uint32_t v) const { return wl[v > wlLast ? wlLast : v]; }
};

// ---- source readers: index() for palette depths, rgb() for all ----------------
template <int N>
struct PackedReader {
    const uint8_t *s;
    uint64_t bit;
    const ReadCtx &c;
    // The bit position is 64 bits wide so that a large first pixel times N cannot overflow.
    PackedReader(const uint8_t *src, int first, const ReadCtx &ctx) : s(src), bit(uint64_t(first) * N), c(ctx) {}
    unsigned index() {
        const size_t byte = bit >> 3;
        const int off = static_cast<int>(bit & 7);
        unsigned v = unsigned(s[byte]) << 8;
        // The next byte is read only if the pixel straddles into it, so the last pixel of a row
        // does not read past the row. With N = 3, pixel 2 starts at bit 6 and needs both bytes.
        if (off + N > 8) v |= s[byte + 1];
        bit += N;
        return (v >> (16 - off - N)) & ((1u << N) - 1);
    }
    // The palette must have an entry for each index N bits can form, since no bound is checked
    // here.
    void rgb(int &r, int &g, int &b) {
        const RGBQUAD &q = c.pal[index()];
        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
    }
};
struct ByteReader {
    const uint8_t *s;
    const ReadCtx &c;
    ByteReader(const uint8_t *src, int first, const ReadCtx &ctx) : s(src + first), c(ctx) {}
    unsigned index() { return *s++; }
    void rgb(int &r, int &g, int &b) {
        const RGBQUAD &q = c.pal[*s++];
        r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
    }
};
// Gray 12 and 16 bits: value() is the windowed value v.
struct Gray12Reader {
    const uint8_t *s;
    uint32_t p;
    const ReadCtx &c;
    Gray12Reader(const uint8_t *src, int first, const ReadCtx &ctx) : s(src), p(static_cast<uint32_t>(first)), c(ctx) {}
    uint32_t raw() {
        const size_t j = size_t(p >> 1) * 3;
        // Two pixels share three bytes: the even one takes the first byte and the low half of the
        // second, the odd one the rest. Bytes BC FA DE hold ABC and DEF in hexadecimal.
        const uint32_t v = (p & 1) ? ((s[j + 1] | (uint32_t(s[j + 2]) << 8)) >> 4) : ((s[j] | (uint32_t(s[j + 1]) << 8)) & 0xFFF);
        ++p;
        return v;
    }
    uint32_t value() { return (raw() >> c.shift) & c.mask; }
    void rgb(int &r, int &g, int &b) {
        const uint32_t v = value();
        if (c.wl) {
            const RGBQUAD &q = c.Entry(v);
            r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
        } else {
            // A window narrower than 8 bits is shifted up to byte range: with 4 bits, 15 becomes
            // 240.
            r = g = b = c.n < 8 ? int(v << (8 - c.n)) : int(v);
        }
    }
};
struct Gray16Reader {
    const uint8_t *s;
    const ReadCtx &c;
    Gray16Reader(const uint8_t *src, int first, const ReadCtx &ctx) : s(src + size_t(first) * 2), c(ctx) {}
    uint32_t raw() {
        // Assembled from bytes, low byte first, so the row needs no alignment.
        const uint32_t v = s[0] | (uint32_t(s[1]) << 8);
        s += 2;
        return v;
    }
    uint32_t value() { return (raw() >> c.shift) & c.mask; }
    void rgb(int &r, int &g, int &b) {
        const uint32_t v = value();
        if (c.wl) {
            const RGBQUAD &q = c.Entry(v);
            r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
        } else {
            r = g = b = c.n < 8 ? int(v << (8 - c.n)) : int(v);
        }
    }
};
template <bool BGR>
struct Rgb555Reader {
    const uint8_t *s;
    Rgb555Reader(const uint8_t *src, int first, const ReadCtx &) : s(src + size_t(first) * 2) {}
    // Widens 5 bits to 8 by repeating the top bits at the bottom, so 31 becomes 255 and not 248.
    // The top bit of the 16-bit word is ignored.
    static int W(unsigned v) { return int(v * 8 + v / 4); }
    void rgb(int &r, int &g, int &b) {
        const unsigned w = s[0] | (unsigned(s[1]) << 8);
        s += 2;
        const int lo = W(w & 31), mid = W((w >> 5) & 31), hi = W((w >> 10) & 31);
        g = mid;
        if (BGR)
            b = lo, r = hi;
        else
            r = lo, b = hi;
    }
};
template <int STEP, bool BGR, bool WORDS>
struct BytesReader {
    const uint8_t *s;
    BytesReader(const uint8_t *src, int first, const ReadCtx &) : s(src + size_t(first) * STEP) {}
    void rgb(int &r, int &g, int &b) {
        // For 16-bit channels only the high byte is taken, at offsets 1, 3 and 5. A fourth channel
        // is skipped by STEP.
        const int o = WORDS ? 1 : 0, k = WORDS ? 2 : 1;
        const int c0 = s[o], c1 = s[o + k], c2 = s[o + 2 * k];
        s += STEP;
        g = c1;
        if (BGR)
            b = c0, r = c2;
        else
            r = c0, b = c2;
    }
};

// Calls f with the reader for depth S and the bitmap's colour order.
template <int S, class F>
void WithReader(const uint8_t *src, int first, const ReadCtx &c, const struct_YORL_Bitmap *bm, F &&f) {
    if constexpr (S <= 7) {
        PackedReader<S> r(src, first, c);
        f(r);
    } else if constexpr (S == 8) {
        ByteReader r(src, first, c);
        f(r);
    } else if constexpr (S == 12) {
        Gray12Reader r(src, first, c);
        f(r);
    } else if constexpr (S == 16) {
        if (bm->nOrder == ORDER_GRAY) {
            Gray16Reader r(src, first, c);
            f(r);
        } else if (c.bgr) {
            Rgb555Reader<true> r(src, first, c);
            f(r);
        } else {
            Rgb555Reader<false> r(src, first, c);
            f(r);
        }
    } else {
        constexpr int step = S / 8;
        constexpr bool words = S >= 48;
        if (c.bgr) {
            BytesReader<step, true, words> r(src, first, c);
            f(r);
        } else {
            BytesReader<step, false, words> r(src, first, c);
            f(r);
        }
    }
}

// ---- destination writers ----------------------------------------------------
template <int D>
inline void Put(uint8_t *dst, int k, unsigned v) {
    if constexpr (D == 1) {
        // The leftmost pixel is the highest bit. Only the pixel's own bit changes, so bits beyond
        // the row's end in the last byte survive.
        const uint8_t m = static_cast<uint8_t>(0x80u >> (k & 7));
        dst[k >> 3] = v ? (dst[k >> 3] | m) : (dst[k >> 3] & ~m);
    } else if constexpr (D == 4) {
        uint8_t &b = dst[k >> 1];
        // Even pixels go in the high half of the byte; v must be below 16, or it would spill into
        // the neighbour.
        b = (k & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
    } else {
        dst[k] = static_cast<uint8_t>(v);
    }
}

// The weights add up to 8, so the result stays within 0..255 and can index the paint table: white
// gives 255, pure green 159.
inline int Intensity(int r, int g, int b) { return (5 * g + 2 * r + b + 4) >> 3; }
inline unsigned Bits4(int R, int G, int B) {
    const unsigned bits = (R >= 128 ? 1u : 0u) | (G >= 128 ? 2u : 0u) | (B >= 128 ? 4u : 0u);
    // Adding 8 selects the bright half of the 16 colours; black alone stays at 0.
    return bits ? bits + 8 : 0;
}
inline unsigned Index8(int R, int G, int B, bool ns) {
    // Rounds each channel down to its level. (200, 100, 50) gives 36 * 3 + 6 * 1 + 0 = 114 in the
    // cube and 192 + 12 + 0 = 204 in 3-3-2.
    return ns ? unsigned(36 * (R / 51) + 6 * (G / 51) + B / 51) : unsigned((R & 0xE0) + 4 * (G / 32) + B / 64);
}

bool NetscapeMode() { return (ThreadDisplayMode() & DISPLAYMODE_NETSCAPEPALETTE) != 0; }

// ---- error diffusion ----------------------------------------------------------
template <int S, int D>
void RowDiffuse(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *bm, int first, int end, int, int,
                ErrorCell *c, const RGBQUAD *pal) {
    if (first >= end) return;
    const ReadCtx ctx(bm, pal, false);
    const uint8_t *T = PaintTable(bm);
    const bool ns = D == 8 && NetscapeMode();
    const RGBQUAD *P = DitherPalette(D, ns);
    const int n = end - first;
    WithReader<S>(src, first, ctx, bm, [&](auto &rd) {
        int er = c[0].r, eg = c[0].g, eb = c[0].b;
        for (int k = 0; k < n; ++k) {
            int r, g, b;
            rd.rgb(r, g, b);
            // The cells hold sixteenths, so the division by 16 happens only here. Clamping keeps
            // the sums valid as table indices.
            const int r1 = Clamp(r + er / 16), g1 = Clamp(g + eg / 16), b1 = Clamp(b + eb / 16);
            int dr, dg, db;
            if constexpr (D == 1) {
                // Level 100 with a neutral table becomes black and leaves error 100; a neighbour
                // of 100 then gets 700 / 16 = 43 more, turns white at 143 and leaves -112.
                const bool white = T[Intensity(r1, g1, b1)] >= 128;
                const int p = white ? 255 : 0;
                Put<1>(dst, k, white);
                dr = r1 - p, dg = g1 - p, db = b1 - p;
            } else {
                const int R = T[r1], G = T[g1], B = T[b1];
                const unsigned idx = D == 4 ? Bits4(R, G, B) : Index8(R, G, B, ns);
                Put<D>(dst, k, idx);
                // Here the error is measured after the paint table, against the colour the palette
                // really holds.
                dr = R - P[idx].rgbRed, dg = G - P[idx].rgbGreen, db = B - P[idx].rgbBlue;
            }
            if (k < n - 1) {
                // The error from the row above must be read out of the next cell before that cell
                // is reused for the row below. The last pixel has no right neighbour, and the test
                // keeps it from touching a cell past the end.
                er = c[k + 1].r + 7 * dr, eg = c[k + 1].g + 7 * dg, eb = c[k + 1].b + 7 * db;
                c[k + 1].r = dr, c[k + 1].g = dg, c[k + 1].b = db;
            }
            if (k == 0) {
                // Assigned and not added, because cell 0 still holds the error from the row above,
                // already used up; later cells were overwritten one step earlier.
                c[0].r = 5 * dr, c[0].g = 5 * dg, c[0].b = 5 * db;
            } else {
                c[k].r += 5 * dr, c[k].g += 5 * dg, c[k].b += 5 * db;
                c[k - 1].r += 3 * dr, c[k - 1].g += 3 * dg, c[k - 1].b += 3 * db;
            }
        }
    });
}

// ---- ordered dithering ----------------------------------------------------------
template <int S, int D>
void RowOrdered(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *bm, int first, int end, int px, int py,
                ErrorCell *, const RGBQUAD *pal) {
    if (first >= end) return;
    const ReadCtx ctx(bm, pal, false);
    const uint8_t *T = PaintTable(bm);
    const uint32_t mode = ThreadDisplayMode();
    const bool ns = D == 8 && (mode & DISPLAYMODE_NETSCAPEPALETTE);
    // The clustered matrix is used only for 1-bit output with the halftone flag set.
    const int which = (D == 1 && (mode & DISPLAYMODE_HALFTONESCREEN)) ? 0 : 1;
    const uint8_t *M = kThresholds[which][py & 7];
    const int n = end - first;
    WithReader<S>(src, first, ctx, bm, [&](auto &rd) {
        for (int k = 0; k < n; ++k) {
            int r, g, b;
            rd.rgb(r, g, b);
            const int m = M[(px + k) & 7];
            if constexpr (D == 1) {
                Put<1>(dst, k, m < T[Intensity(r, g, b)]);
            } else if constexpr (D == 4) {
                const unsigned bits = (m < T[r] ? 1u : 0u) | (m < T[g] ? 2u : 0u) | (m < T[b] ? 4u : 0u);
                Put<4>(dst, k, bits ? bits + 8 : 0);
            } else {
                // Turns the threshold into an offset around zero, -16..15 or -21..20 for the cube,
                // added before rounding down. Red 100 then varies from 84 to 115 and falls into
                // level 2 or 3 of the 3-3-2 palette.
                const int o = ns ? m / 6 - 21 : m / 8 - 16;
                Put<8>(dst, k, Index8(T[Clamp(r + o)], T[Clamp(g + o)], T[Clamp(b + o)], ns));
            }
        }
    });
}

// ---- widening -------------------------------------------------------------------
template <int S, int D>
void RowWidenIndex(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *, int first, int end) {
    if (first >= end) return;
    // Left empty, with no palette, since only index() is called; rgb() would read through a null
    // pointer.
    const ReadCtx ctx;
    PackedReader<S> rd(src, first, ctx);
    for (int k = 0; k < end - first; ++k) Put<D>(dst, k, rd.index());
}

template <int S, int D>
void RowWidenGray(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *bm, int first, int end) {
    if (first >= end) return;
    const ReadCtx ctx(bm, nullptr, true);
    const int n = end - first;
    auto run = [&](auto &rd) {
        if (ctx.wl) {
            for (int k = 0; k < n; ++k) {
                const RGBQUAD &q = ctx.Entry(rd.value());
                if constexpr (D == 8) {
                    // One component stands for the gray level, so this output suits only tables
                    // whose three components are equal.
                    dst[k] = q.rgbBlue;
                } else {
                    dst[3 * k] = q.rgbBlue, dst[3 * k + 1] = q.rgbGreen, dst[3 * k + 2] = q.rgbRed;
                }
            }
        } else {
            const uint32_t mask = ctx.mask;
            for (int k = 0; k < n; ++k) {
                const uint32_t v = rd.value();
                // Stretches a narrow window over the full range: with mask 15, value 15 becomes
                // 255 and 7 becomes 119.
                const uint8_t l = static_cast<uint8_t>(mask < 255 ? v * 255 / mask : v);
                if constexpr (D == 8) {
                    dst[k] = l;
                } else {
                    dst[3 * k] = dst[3 * k + 1] = dst[3 * k + 2] = l;
                }
            }
        }
    };
    if constexpr (S == 12) {
        Gray12Reader rd(src, first, ctx);
        run(rd);
    } else {
        Gray16Reader rd(src, first, ctx);
        run(rd);
    }
}

void RowWiden16To24(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *bm, int first, int end) {
    if (bm->nOrder == ORDER_GRAY) return RowWidenGray<16, 24>(dst, src, bm, first, end);
    if (first >= end) return;
    // DIB rows are blue first: RGB-order fields trade places
    const int lo = bm->nOrder == ORDER_RGB ? 2 : 0, hi = 2 - lo;
    const uint8_t *s = src + size_t(first) * 2;
    for (int k = 0; k < end - first; ++k, s += 2) {
        const unsigned w = s[0] | (unsigned(s[1]) << 8);
        const unsigned a = w & 31, b = (w >> 5) & 31, c = (w >> 10) & 31;
        dst[3 * k + lo] = static_cast<uint8_t>(a * 8 + a / 4);
        dst[3 * k + 1] = static_cast<uint8_t>(b * 8 + b / 4);
        dst[3 * k + hi] = static_cast<uint8_t>(c * 8 + c / 4);
    }
}

template <int STEP, bool WORDS>
void RowWidenTo24(uint8_t *dst, const uint8_t *src, const struct_YORL_Bitmap *bm, int first, int end) {
    if (first >= end) return;
    const uint8_t *s = src + size_t(first) * STEP;
    const int o = WORDS ? 1 : 0, k2 = WORDS ? 2 : 1;
    const int lo = bm->nOrder == ORDER_RGB ? 2 : 0, hi = 2 - lo;
    for (int k = 0; k < end - first; ++k, s += STEP) {
        dst[3 * k + lo] = s[o];
        dst[3 * k + 1] = s[o + k2];
        dst[3 * k + hi] = s[o + 2 * k2];
    }
}

// ---- the table ------------------------------------------------------------------
#define YX_DITHER(S, D)                                                                                              \
    PainterEntry{"RowDiffuse" #S "To" #D, S, D, PainterKind::Diffuse, RowDiffuse<S, D>, nullptr},                    \
        PainterEntry {                                                                                               \
        "RowOrdered" #S "To" #D, S, D, PainterKind::Ordered, RowOrdered<S, D>, nullptr                               \
    }
#define YX_DITHER_ROW(S) YX_DITHER(S, 1), YX_DITHER(S, 4), YX_DITHER(S, 8)

// The names are built from the macro arguments, so they follow the depths. One-bit sources have
// painters for 8-bit output only, which is why PaintMethod does not dither them below that depth.
const PainterEntry kPainters[] = {
    YX_DITHER(1, 8),
    YX_DITHER_ROW(2),
    YX_DITHER_ROW(3),
    YX_DITHER_ROW(4),
    YX_DITHER_ROW(5),
    YX_DITHER_ROW(6),
    YX_DITHER_ROW(7),
    YX_DITHER_ROW(8),
    YX_DITHER_ROW(12),
    YX_DITHER_ROW(16),
    YX_DITHER_ROW(24),
    YX_DITHER_ROW(32),
    YX_DITHER_ROW(48),
    YX_DITHER_ROW(64),
    {"RowWiden2To4", 2, 4, PainterKind::Widen, nullptr, RowWidenIndex<2, 4>},
    {"RowWiden3To4", 3, 4, PainterKind::Widen, nullptr, RowWidenIndex<3, 4>},
    {"RowWiden5To8", 5, 8, PainterKind::Widen, nullptr, RowWidenIndex<5, 8>},
    {"RowWiden6To8", 6, 8, PainterKind::Widen, nullptr, RowWidenIndex<6, 8>},
    {"RowWiden7To8", 7, 8, PainterKind::Widen, nullptr, RowWidenIndex<7, 8>},
    {"RowWiden12To8", 12, 8, PainterKind::Widen, nullptr, RowWidenGray<12, 8>},
    {"RowWiden12To24", 12, 24, PainterKind::Widen, nullptr, RowWidenGray<12, 24>},
    {"RowWiden16To8", 16, 8, PainterKind::Widen, nullptr, RowWidenGray<16, 8>},
    {"RowWiden16To24", 16, 24, PainterKind::Widen, nullptr, RowWiden16To24},
    {"RowWiden32To24", 32, 24, PainterKind::Widen, nullptr, RowWidenTo24<4, false>},
    {"RowWiden48To24", 48, 24, PainterKind::Widen, nullptr, RowWidenTo24<6, true>},
    {"RowWiden64To24", 64, 24, PainterKind::Widen, nullptr, RowWidenTo24<8, true>},
};
#undef YX_DITHER_ROW
#undef YX_DITHER
constexpr int kPainterCount = sizeof(kPainters) / sizeof(kPainters[0]);
// Two entries for 1-bit sources, six for each of 13 other depths and 12 wideners make 92; adding
// or removing a painter means changing this number.
static_assert(kPainterCount == 92, "one painter per cell of the table");

} // namespace

// The mode belongs to the calling thread, so a palette and the rows painted with it must be made
// on threads with the same mode.
uint32_t ThreadDisplayMode() {
    const YorlDisplayThreadData *d = Y_GetDisplayThreadData();
    return d ? d->uDisplayMode : DISPLAYMODE_DEFAULT;
}

const PainterEntry *PainterTable(int *pnCount) {
    if (pnCount) *pnCount = kPainterCount;
    return kPainters;
}

// Returns null when the table has no such pair, for instance 1-bit to 4-bit, so the result must be
// tested before use.
DitherPainter ChooseDitherPainter(int nSrcBits, int nDstBits, bool bOrdered) {
    const PainterKind want = bOrdered ? PainterKind::Ordered : PainterKind::Diffuse;
    for (const PainterEntry &e : kPainters)
        if (e.kind == want && e.nSrcBits == nSrcBits && e.nDstBits == nDstBits) return e.pfnDither;
    return nullptr;
}

// Depths 1, 4, 8 and 24 return null, as they need no widening. The output depth is written only on
// success, and its pointer may be null.
WidenPainter ChooseWidenPainter(int nSrcBits, bool bGray, int *pnOutBits) {
    int out = 0;
    switch (nSrcBits) {
    case 2:
    case 3: out = 4; break;
    case 5:
    case 6:
    case 7: out = 8; break;
    case 12:
    // The gray flag matters only here; the other depths ignore it.
    case 16: out = bGray ? 8 : 24; break;
    case 32:
    case 48:
    case 64: out = 24; break;
    default: return nullptr;
    }
    for (const PainterEntry &e : kPainters)
        if (e.kind == PainterKind::Widen && e.nSrcBits == nSrcBits && e.nDstBits == out) {
            if (pnOutBits) *pnOutBits = out;
            return e.pfnWiden;
        }
    return nullptr;
}

} // namespace yx::disp
