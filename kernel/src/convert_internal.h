// Row conversion internals shared by the convert*.cpp files only.
#pragma once

#include "kernel_internal.h"

#include <cstdint>

namespace yx::kernel::convert {

// What each converted pixel becomes.
enum class Kind { Index, Gray8, Gray12, Gray16, W555, C24, C32, C48, C64 };

struct Target {
    Kind kind;
    int nDepth;       // 0 for Gray8
    bool bBgr;        // channel order of C24-C64; 5-5-5 layout (red in bits 10-14)
    const RGBQUAD *pPalette; // Index: the target palette (never null)
    int nColors;      // Index: its entries
};

// One target value per pixel: r holds the whole value of Index, Gray and
// W555 targets; r, g, b, a the channels of C24-C64 (8-bit for C24/C32,
// 16-bit for C48/C64).
struct Px {
    uint16_t r, g, b, a;
};

constexpr int kChunk = 512;

// Bits a pixel takes in the row (depth 0 is one byte).
inline int RowBits(int nDepth) {
    return nDepth == 0 ? 8 : nDepth;
}

// Packed indices of 1-8 bits, most significant bits first, a pixel may
// straddle two bytes.
inline uint32_t ReadPacked(const uint8_t *p, int i, int d) {
    if (d == 8)
        return p[i];
    const uint32_t bit = static_cast<uint32_t>(i) * d;
    const uint32_t byte = bit >> 3, off = bit & 7;
    if (off + d <= 8)
        return (p[byte] >> (8 - off - d)) & ((1u << d) - 1);
    const uint32_t w = (uint32_t{p[byte]} << 8) | p[byte + 1];
    return (w >> (16 - off - d)) & ((1u << d) - 1);
}

inline void WritePacked(uint8_t *p, int i, int d, uint32_t v) {
    if (d == 8) {
        p[i] = static_cast<uint8_t>(v);
        return;
    }
    const uint32_t bit = static_cast<uint32_t>(i) * d;
    const uint32_t byte = bit >> 3, off = bit & 7;
    const uint32_t m = (1u << d) - 1;
    v &= m;
    if (off + d <= 8) {
        const uint32_t sh = 8 - off - d;
        p[byte] = static_cast<uint8_t>((p[byte] & ~(m << sh)) | (v << sh));
        return;
    }
    const uint32_t sh = 16 - off - d; // position inside the two bytes
    const uint32_t w = ((uint32_t{p[byte]} << 8) | p[byte + 1]) & ~(m << sh);
    const uint32_t nw = w | (v << sh);
    p[byte] = static_cast<uint8_t>(nw >> 8);
    p[byte + 1] = static_cast<uint8_t>(nw);
}

// 12-bit gray pairs: p0 + p1 * 4096 little-endian in three bytes.
inline uint32_t Read12(const uint8_t *p, int i) {
    const uint8_t *q = p + (i >> 1) * 3;
    if (!(i & 1))
        return q[0] | (uint32_t{q[1]} & 0x0F) << 8;
    return (q[1] >> 4) | uint32_t{q[2]} << 4;
}

inline void Write12(uint8_t *p, int i, uint32_t v) {
    uint8_t *q = p + (i >> 1) * 3;
    if (!(i & 1)) {
        q[0] = static_cast<uint8_t>(v);
        q[1] = static_cast<uint8_t>((q[1] & 0xF0) | ((v >> 8) & 0x0F));
    } else {
        q[1] = static_cast<uint8_t>((q[1] & 0x0F) | ((v & 0x0F) << 4));
        q[2] = static_cast<uint8_t>(v >> 4);
    }
}

inline uint32_t Read16(const uint8_t *p) {
    return p[0] | uint32_t{p[1]} << 8;
}
inline void Write16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// An 8-bit gray level to a gray value of n bits at shift s.
inline uint32_t Gray8To(uint32_t g, int n, int s) {
    uint32_t v;
    if (n > 8)
        v = g * ((1u << n) - 1) / 255;
    else if (n == 8)
        v = g;
    else
        v = g >> (8 - n);
    return v << s;
}

// A 16-bit gray level to a gray value of n bits at shift s.
inline uint32_t Gray16To(uint32_t level, int n, int s) {
    return (level >> (16 - n)) << s;
}

// 5-5-5 word of 8-bit channels (alpha bit apart).
inline uint32_t Pack555(uint32_t r8, uint32_t g8, uint32_t b8, bool bBgr) {
    const uint32_t r = r8 >> 3, g = g8 >> 3, b = b8 >> 3;
    return bBgr ? (r << 10 | g << 5 | b) : (b << 10 | g << 5 | r);
}

// Remembers the last colour searched so runs of one colour cost one search.
struct NearestMemo {
    const RGBQUAD *pPalette;
    int nColors;
    uint32_t uLast = 0xFFFFFFFFu;
    int nLast = 0;
    int Find(uint32_t r, uint32_t g, uint32_t b) {
        const uint32_t key = r | g << 8 | b << 16;
        if (key != uLast) {
            uLast = key;
            nLast = Y_FindPaletteIndex(pPalette, nColors, static_cast<int>(r), static_cast<int>(g),
                                       static_cast<int>(b));
            if (nLast < 0)
                nLast = 0;
        }
        return nLast;
    }
};

// Writes count target values starting at pixel first.
void WritePixels(uint8_t *pBuffer, int nFirst, int nCount, const Px *pPx, const Target &t);

// Runs decode(first, count, px) over the row in chunks, in the order that
// keeps an in-place conversion from overwriting pixels not yet read, and
// writes each chunk.
template <class Decode>
void RunChunks(uint8_t *pBuffer, int nWidth, int nSrcBits, int nDstBits, const Target &t, Decode &&decode) {
    Px px[kChunk];
    if (nDstBits > nSrcBits) {
        for (int end = nWidth; end > 0;) {
            const int first = end > kChunk ? end - kChunk : 0;
            decode(first, end - first, px);
            WritePixels(pBuffer, first, end - first, px, t);
            end = first;
        }
    } else {
        for (int first = 0; first < nWidth; first += kChunk) {
            const int count = nWidth - first < kChunk ? nWidth - first : kChunk;
            decode(first, count, px);
            WritePixels(pBuffer, first, count, px, t);
        }
    }
}

// Validated arguments as the families receive them.
struct Request {
    uint8_t *pBuffer;
    int nWidth;
    int nSrc, nDst; // depths
    int nOrder, nNewOrder;
    const RGBQUAD *pPalette, *pNewPalette;
    uint32_t uFlags; // normalised
    int nLowBit, nHighBit;
};

Target MakeTarget(const Request &r);

// The families; each answers 1 (arguments already checked).
int ConvertFromColor(const Request &r);  // sources 0, 1-8, 24, 32, 48, 64
int ConvertFrom12(const Request &r);
int ConvertFrom16Gray(const Request &r);
int ConvertFrom16Color(const Request &r);

// Specialised row loops for the common conversions; false when the
// request has none and the general path must run.
bool ConvertFast(const Request &r);

// Packed (SIMD) form of the 24-bit first/third byte exchange where the CPU
// has one: the number of leading pixels done (0 when none).
int Swap24Packed(uint8_t *pRow, int nPixels);

} // namespace yx::kernel::convert
