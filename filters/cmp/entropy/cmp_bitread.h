// Inline pieces of the bit reader shared by the sequential, progressive and
// lossless decoders: the fill of the left-aligned 64-bit bit buffer, dropping
// bits, sign extension, the Huffman lookups and a code followed by its
// additional bits.
#pragma once

#include "cmp_internal.h"

#include <cstring>

namespace yx::cmp {

// Loads bytes one at a time into t.in until more than 56 bits are loaded,
// a marker is hit or the input ends (stuffing, fill bytes, chunk ends).
int CmpFillSlow(YorlCmpThreadData &t);

// A byte of 0xFF among the eight bytes of w.
inline bool HasFF(uint64_t w) {
    const uint64_t v = ~w;
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// Tops the buffer up to more than 56 bits. Eight bytes without a 0xFF among
// them go in at once; anything else goes byte by byte. Bits behind a marker
// or the end of the input stay 0.
inline int Fill(YorlCmpThreadData &t, CmpBitInput &b) {
    if (b.nValid > 56 || b.bMarker) return kCmpOk;
    if (b.pEnd - b.pCursor >= 8 && b.nValid >= 0) {
        uint64_t w;
        std::memcpy(&w, b.pCursor, 8);
        w = __builtin_bswap64(w);
        if (!HasFF(w)) {
            const int n = (64 - b.nValid) >> 3; // whole bytes that fit
            b.uBits |= (w >> (64 - 8 * n)) << (64 - b.nValid - 8 * n);
            b.pCursor += n;
            b.nValid += 8 * n;
            return kCmpOk;
        }
    }
    if (&b == &t.in) return CmpFillSlow(t);
    t.in = b;
    const int status = CmpFillSlow(t);
    b = t.in;
    return status;
}

// The decoders' refill, once per code and its bits: at least 32 bits unless
// a marker or the end of the input comes first.
inline int Refill(YorlCmpThreadData &t, CmpBitInput &b) { return b.nValid < 32 ? Fill(t, b) : kCmpOk; }

// The restart points act on a marker once at most 24 bits stand in front of
// it, whatever the look-ahead: with the buffer topped up before the check,
// the decision depends on the stream alone.
inline bool MarkerDue(const CmpBitInput &b) { return b.bMarker && b.nValid <= 24; }

inline void Drop(CmpBitInput &b, int n) {
    b.uBits <<= n;
    b.nValid -= n;
}

inline int32_t Extend(uint32_t v, int s) { return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v); }

// The s bits (1..32) after the first len bits of the buffer.
inline uint32_t BitsAfter(const CmpBitInput &b, int len, int s) {
    return static_cast<uint32_t>((b.uBits << len) >> (64 - s));
}

// Two-level lookups on the top 16 bits (B: the top 32 bits of the buffer).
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
inline uint32_t Top32(const CmpBitInput &b) { return static_cast<uint32_t>(b.uBits >> 32); }
inline uint32_t FastIndex(const CmpBitInput &b) { return static_cast<uint32_t>(b.uBits >> (64 - kFastBits)); }

// A DC difference through the DC tables, with at least 32 bits loaded (or
// zeros behind a marker): the bits it takes and the difference.
inline void DcDifference(const uint32_t *pFast, const uint32_t *pLook, const CmpBitInput &b, int *pn, int32_t *pv) {
    const uint32_t e = pFast[FastIndex(b)];
    if (!(e & kFastSlow)) {
        *pn = static_cast<int>(e & 63);
        *pv = static_cast<int32_t>(e) >> 16;
        return;
    }
    const uint32_t e2 = LookDc(pLook, Top32(b));
    const int len = static_cast<int>(e2 >> 8);
    int s = static_cast<int>(e2 & 0xFF);
    if (s > 16) s = 0; // no such category: a difference of 0
    *pn = len + s;
    *pv = s ? Extend(BitsAfter(b, len, s), s) : 0;
}

// A band-table entry made from the two-level lookup, for patterns the fast
// table leaves to it.
inline uint32_t SlowBandEntry(const uint32_t *pLook, const CmpBitInput &b) {
    const uint32_t e2 = LookAc(pLook, Top32(b));
    const int len = static_cast<int>(e2 >> 8);
    const uint32_t r = (e2 >> 4) & 15, s = e2 & 15;
    int n = len;
    uint32_t value = 0;
    if (s) {
        n += static_cast<int>(s);
        value = static_cast<uint16_t>(Extend(BitsAfter(b, len, static_cast<int>(s)), static_cast<int>(s)));
    } else if (r != 15 && r) {
        n += static_cast<int>(r);
        value = BitsAfter(b, len, static_cast<int>(r));
    }
    return static_cast<uint32_t>(n) | r << 8 | s << 12 | value << 16;
}

// Reads a code of length len followed by s more bits: the extended value.
inline int CodeAndBits(YorlCmpThreadData &t, CmpBitInput &b, int len, int s, int32_t *pv) {
    if (s == 0) {
        Drop(b, len);
        *pv = 0;
        return Fill(t, b);
    }
    if (b.nValid >= len + s) {
        const uint32_t v = BitsAfter(b, len, s);
        Drop(b, len + s);
        *pv = Extend(v, s);
        return Fill(t, b);
    }
    Drop(b, len);
    int status = Fill(t, b);
    if (status != kCmpOk) return status;
    const uint32_t v = BitsAfter(b, 0, s);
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
    *pv = BitsAfter(b, 0, n);
    Drop(b, n);
    return kCmpOk;
}

} // namespace yx::cmp
