// Row helpers for the drawing paths: a row's stored bytes, the parts of a
// row that a clip region lets through, and a raster operation with a fixed
// pen or brush value applied to a run of pixels at once.
#pragma once

#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace yx::plat {

inline uint8_t *RowOf(const Bitmap &bm, int y) {
    return bm.pixels + static_cast<size_t>(bm.topDown ? y : bm.height - 1 - y) * bm.stride;
}

// The band of `clip` holding row y, or null when the row is empty.
inline const Region::Band *BandAt(const Region &clip, int y) {
    auto it = std::upper_bound(clip.bands.begin(), clip.bands.end(), y,
                               [](int v, const Region::Band &b) { return v < b.bottom; });
    if (it == clip.bands.end() || y < it->top) return nullptr;
    return &*it;
}

// The parts of [x0, x1) inside band b of clip, in order, each to f(a, e).
template <class F> void BandSpans(const Region &clip, const Region::Band &b, int x0, int x1, F f) {
    const int *xs = clip.xs.data() + b.first;
    const int *end = xs + 2 * b.count;
    // the first value above x0 is the end of the span holding x0 (odd
    // index) or the start of the next one (even)
    const ptrdiff_t k = std::upper_bound(xs, end, x0) - xs;
    for (const int *q = xs + (k & ~static_cast<ptrdiff_t>(1)); q < end; q += 2) {
        if (q[0] >= x1) break;
        const int a = std::max(x0, q[0]), e = std::min(x1, q[1]);
        if (a < e) f(a, e);
    }
}

// The parts of [x0, x1) on row y inside clip (everything without one), in
// order, each to f(a, b): one search of the region per row, not per pixel.
template <class F> void ClipRow(const Region *clip, int y, int x0, int x1, F f) {
    if (x0 >= x1) return;
    if (!clip) {
        f(x0, x1);
        return;
    }
    if (const Region::Band *b = BandAt(*clip, y)) BandSpans(*clip, *b, x0, x1, f);
}

// ClipRow for callers that visit rows mostly in order (glyph spans, fills
// row by row): the band found last is tried before searching.
class ClipRows {
public:
    explicit ClipRows(const Region *clip) : clip_(clip) {}
    template <class F> void operator()(int y, int x0, int x1, F f) {
        if (x0 >= x1) return;
        if (!clip_) {
            f(x0, x1);
            return;
        }
        if (const Region::Band *b = Find(y)) BandSpans(*clip_, *b, x0, x1, f);
    }

private:
    const Region::Band *Find(int y) {
        const std::vector<Region::Band> &bands = clip_->bands;
        if (hint_ < bands.size()) {
            const Region::Band &b = bands[hint_];
            if (y >= b.top && y < b.bottom) return &b;
            if (y >= b.bottom) {
                if (hint_ + 1 == bands.size()) return nullptr;
                const Region::Band &n = bands[hint_ + 1];
                if (y < n.top) return nullptr;
                if (y < n.bottom) return &bands[++hint_];
            }
        }
        const Region::Band *b = BandAt(*clip_, y);
        if (b) hint_ = static_cast<size_t>(b - bands.data());
        return b;
    }
    const Region *clip_;
    size_t hint_ = 0;
};

// n pixels of v from q: rows of 32-bit pixels are word aligned; long runs
// go to the C library's wide fill (tuned to the processor at run time),
// short ones four pixels at a store.
inline void Fill32(uint32_t *q, size_t n, uint32_t v) {
    static_assert(sizeof(wchar_t) == 4, "wide characters of 32 bits");
    if (n >= 64) {
        wchar_t w;
        std::memcpy(&w, &v, 4);
        std::wmemset(reinterpret_cast<wchar_t *>(q), w, n);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(q + i), four);
#endif
    for (; i < n; ++i) q[i] = v;
}

// A raster operation whose pen (or brush) value is fixed is, bit by bit, a
// function of the destination alone: each bit becomes `one`'s where the
// destination's is 1 and `zero`'s where it is 0, so d -> zero ^ (d & (one ^
// zero)). Applies that to pixels [x0, x1) of row y (within the surface);
// one == zero stores the value.
inline void RopRun(const Bitmap &bm, int y, int x0, int x1, uint32_t one, uint32_t zero) {
    if (x0 >= x1) return;
    const uint32_t m = bm.RawMask();
    one &= m, zero &= m;
    const uint32_t flip = one ^ zero;
    uint8_t *row = RowOf(bm, y);
    switch (bm.bits) {
    case 8: {
        uint8_t *p = row + x0;
        const size_t n = static_cast<size_t>(x1 - x0);
        if (!flip) {
            std::memset(p, static_cast<int>(zero), n);
        } else {
            const uint8_t z = static_cast<uint8_t>(zero), f = static_cast<uint8_t>(flip);
            for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(z ^ (p[i] & f));
        }
        return;
    }
    case 16: {
        uint8_t *p = row + 2 * static_cast<size_t>(x0);
        for (int x = x0; x < x1; ++x, p += 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v = static_cast<uint16_t>(zero ^ (v & flip));
            std::memcpy(p, &v, 2);
        }
        return;
    }
    case 24: {
        const uint8_t z[3] = {static_cast<uint8_t>(zero), static_cast<uint8_t>(zero >> 8), static_cast<uint8_t>(zero >> 16)};
        const uint8_t f[3] = {static_cast<uint8_t>(flip), static_cast<uint8_t>(flip >> 8), static_cast<uint8_t>(flip >> 16)};
        uint8_t *p = row + 3 * static_cast<size_t>(x0);
        if (!flip) {
            int x = x0;
            if (x1 - x0 >= 8) { // four pixels at a time
                uint8_t four[12];
                for (int i = 0; i < 12; i += 3) four[i] = z[0], four[i + 1] = z[1], four[i + 2] = z[2];
                for (; x + 4 <= x1; x += 4, p += 12) std::memcpy(p, four, 12);
            }
            for (; x < x1; ++x, p += 3) p[0] = z[0], p[1] = z[1], p[2] = z[2];
        } else {
            for (int x = x0; x < x1; ++x, p += 3)
                p[0] = static_cast<uint8_t>(z[0] ^ (p[0] & f[0])), p[1] = static_cast<uint8_t>(z[1] ^ (p[1] & f[1])),
                p[2] = static_cast<uint8_t>(z[2] ^ (p[2] & f[2]));
        }
        return;
    }
    case 32: {
        uint8_t *p = row + 4 * static_cast<size_t>(x0);
        if (!flip) {
            Fill32(reinterpret_cast<uint32_t *>(p), static_cast<size_t>(x1 - x0), zero);
        } else {
            for (int x = x0; x < x1; ++x, p += 4) {
                uint32_t v;
                std::memcpy(&v, p, 4);
                v = zero ^ (v & flip);
                std::memcpy(p, &v, 4);
            }
        }
        return;
    }
    default: break;
    }
    // 1 and 4 bits: whole bytes at once, the partial ones at the ends masked
    const int bits = bm.bits;
    const uint8_t z8 = static_cast<uint8_t>(bits == 1 ? (zero ? 0xFF : 0) : zero * 0x11);
    const uint8_t f8 = static_cast<uint8_t>(bits == 1 ? (flip ? 0xFF : 0) : flip * 0x11);
    const size_t b0 = static_cast<size_t>(x0) * bits, b1 = static_cast<size_t>(x1) * bits; // bit offsets, MSB first
    size_t i0 = b0 >> 3;
    const size_t i1 = (b1 - 1) >> 3;
    auto put = [&](size_t i, uint8_t keep) {
        const uint8_t v = row[i];
        row[i] = static_cast<uint8_t>((v & keep) | ((z8 ^ (v & f8)) & ~keep));
    };
    const uint8_t head = static_cast<uint8_t>(0xFF00 >> (b0 & 7)); // bits before b0 kept
    const uint8_t tail = static_cast<uint8_t>(0xFF >> (((b1 - 1) & 7) + 1)); // bits after b1 kept
    if (i0 == i1) {
        put(i0, static_cast<uint8_t>(head | tail));
        return;
    }
    if (b0 & 7) put(i0++, head);
    size_t last = i1;
    if (b1 & 7) put(i1, tail);
    else last = i1 + 1;
    if (!f8) {
        std::memset(row + i0, z8, last - i0);
    } else {
        for (size_t i = i0; i < last; ++i) row[i] = static_cast<uint8_t>(z8 ^ (row[i] & f8));
    }
}

} // namespace yx::plat
