// Inline pieces of the bit reader shared by the sequential, progressive and
// lossless decoders: the fill of the left-aligned bit buffer, dropping bits,
// sign extension, the two-level Huffman lookups and a code followed by its
// additional bits.
#pragma once

#include "cmp_internal.h"

namespace yx::cmp {

// Loads bytes while at least 8 bit positions are free (slow path: chunk ends).
int CmpFillSlow(YorlCmpThreadData &t, CmpBitInput &b);

inline int Fill(YorlCmpThreadData &t, CmpBitInput &b) {
    while (b.nFree > 7) {
        if (b.bMarker) return kCmpOk;
        if (b.pEnd - b.pCursor < 2) return CmpFillSlow(t, b);
        const uint32_t x = *b.pCursor;
        if (x == 0xFF) {
            const uint8_t y = b.pCursor[1];
            if (y == 0) b.pCursor += 2;
            else if (y == 0xFF) b.pCursor += 1;
            else {
                b.pCursor += 1;
                b.bMarker = 1;
                return kCmpOk;
            }
        } else {
            ++b.pCursor;
        }
        b.uBits |= x << (b.nFree - 8);
        b.nFree -= 8;
        b.nValid += 8;
    }
    return kCmpOk;
}

inline void Drop(CmpBitInput &b, int n) {
    b.uBits = n >= 32 ? 0 : b.uBits << n;
    b.nFree += n;
    b.nValid -= n;
}

inline int32_t Extend(uint32_t v, int s) { return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v); }

inline uint32_t LookDc(const uint32_t *t, uint32_t B) {
    uint32_t e = t[B >> 21];
    if (e & 0x8000) e = t[2048 + ((e & 0x7FFF) << 5) + ((B >> 16) & 31)];
    return e;
}
inline uint32_t LookAc(const uint32_t *t, uint32_t B) {
    uint32_t e = t[B >> 22];
    if (e & 0x8000) e = t[1024 + ((e & 0x7FFF) << 6) + ((B >> 16) & 63)];
    return e;
}

// Reads a code of length len followed by s more bits: the extended value.
inline int CodeAndBits(YorlCmpThreadData &t, CmpBitInput &b, int len, int s, int32_t *pv) {
    if (s == 0) {
        Drop(b, len);
        *pv = 0;
        return Fill(t, b);
    }
    if (b.nValid >= len + s) {
        const uint32_t v = (b.uBits << len) >> (32 - s);
        Drop(b, len + s);
        *pv = Extend(v, s);
        return Fill(t, b);
    }
    Drop(b, len);
    int status = Fill(t, b);
    if (status != kCmpOk) return status;
    const uint32_t v = b.uBits >> (32 - s);
    Drop(b, s);
    *pv = Extend(v, s);
    return Fill(t, b);
}

// The next n bits (1..16) as an unsigned number; bits behind a marker or
// the end of the input read as 0.
inline int GetBits(YorlCmpThreadData &t, CmpBitInput &b, int n, uint32_t *pv) {
    if (b.nValid < n) {
        const int status = Fill(t, b);
        if (status != kCmpOk) return status;
    }
    *pv = b.uBits >> (32 - n);
    Drop(b, n);
    return Fill(t, b);
}

} // namespace yx::cmp
