// Sequential and lossless encoding: MCUs of pixels (padded at the right and
// bottom edges) through the sample fetch, the forward transform and the
// Huffman codes of each block; lossless rows as coded differences from a
// prediction; restart markers after every interval.
#include "cmp_internal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace yx::cmp {
namespace {

constexpr int32_t kBlockRoom = 640; // a block's codes and bits, stuffed, fit

inline void PutCode(CmpBitOutput &o, const int32_t *table, int symbol) {
    CmpPutBits(o, static_cast<uint32_t>(table[2 * symbol + 1]), table[2 * symbol]);
}

// Pixel bytes of an MCU column offset x in a row of the unit's layout.
inline size_t ByteOffset(int unit, int32_t x) { return unit == 11 ? static_cast<size_t>(x) / 2 * 3 : static_cast<size_t>(x) * unit; }

uint32_t Sample12(const uint8_t *row, int32_t x) {
    const uint8_t *p = row + static_cast<size_t>(x >> 1) * 3;
    return (x & 1) ? (p[1] >> 4 | p[2] << 4) : (p[0] | (p[1] & 15) << 8);
}
void SetSample12(uint8_t *row, int32_t x, uint32_t v) {
    uint8_t *p = row + static_cast<size_t>(x >> 1) * 3;
    if (x & 1) {
        p[1] = static_cast<uint8_t>((p[1] & 0x0F) | (v & 15) << 4);
        p[2] = static_cast<uint8_t>(v >> 4);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>((p[1] & 0xF0) | ((v >> 8) & 15));
    }
}

// Fills the padded MCU rows from what the band has of this MCU.
void Pad(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t x, int32_t nPixels, int32_t nRows, uint8_t **ppOut) {
    const int unit = t.nOutputUnit;
    const int32_t Mw = t.nMcuW, Mh = t.nMcuH;
    int32_t avail = nPixels - x;
    if (avail > Mw) avail = Mw;
    int32_t rows = nRows < Mh ? nRows : Mh;
    const size_t stride = static_cast<size_t>(t.enc.nPaddedStride);
    // colour kind 9 keeps its pixels in pairs
    const int pix = t.params.nColourKind == 9 ? 4 : unit == 11 ? 0 : unit;
    if (t.params.nColourKind == 9 && avail > 0) avail = (avail + 1) / 2 * 2;
    for (int32_t y = 0; y < Mh; ++y) ppOut[y] = t.enc.pPadded + stride * y;
    if (avail <= 0 || rows <= 0) {
        std::memset(ppOut[0], 128, static_cast<size_t>(pix ? pix : 3));
        if (unit == 11) SetSample12(ppOut[0], 0, 2048);
        avail = 1;
        rows = 1;
    } else {
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(ppOut[y], ppRows[y] + ByteOffset(unit, x), unit == 11 ? (static_cast<size_t>(avail) * 3 + 1) / 2
                                                                           : static_cast<size_t>(avail) * unit);
    }
    for (int32_t y = 0; y < rows; ++y) {
        if (unit == 11) {
            const uint32_t v = Sample12(ppOut[y], avail - 1);
            for (int32_t i = avail; i < Mw; ++i) SetSample12(ppOut[y], i, v);
        } else {
            const int step = pix;
            const int32_t have = t.params.nColourKind == 9 ? avail / 2 : avail;
            const int32_t want = t.params.nColourKind == 9 ? Mw / 2 : Mw;
            for (int32_t i = have; i < want; ++i) std::memcpy(ppOut[y] + i * step, ppOut[y] + (have - 1) * step, step);
        }
    }
    for (int32_t y = rows; y < Mh; ++y) std::memcpy(ppOut[y], ppOut[rows - 1], stride);
}

int32_t LosslessInitial(int nRow) { return nRow == 10 ? 2048 : nRow == 11 ? 32768 : 128; }

} // namespace

namespace {

// The block writer's bits: up to 64 pending in a register, written eight
// bytes at a time where none of them is 0xFF.
struct Bits64 {
    uint64_t acc;
    int free; // places left in acc
    uint8_t *out;
    bool stuff;

    __attribute__((always_inline)) inline void Emit(uint64_t w) {
        const uint64_t nw = ~w;
        if (!stuff || ((nw - 0x0101010101010101ull) & ~nw & 0x8080808080808080ull) == 0) {
            const uint64_t be = __builtin_bswap64(w);
            std::memcpy(out, &be, 8);
            out += 8;
            return;
        }
        for (int k = 56; k >= 0; k -= 8) {
            const uint8_t b = static_cast<uint8_t>(w >> k);
            *out++ = b;
            if (b == 0xFF) *out++ = 0;
        }
    }
    // The low n bits of v (n 0..32, v below 2^n).
    __attribute__((always_inline)) inline void Put(uint32_t v, int n) {
        if (__builtin_expect(n <= free, 1)) {
            acc = (acc << n) | v; // n may be 0 only with free > 0, so the shift is below 64
            free -= n;
            return;
        }
        const int rest = n - free;
        Emit((acc << free) | (static_cast<uint64_t>(v) >> rest));
        acc = v; // bits above the rest were written; they leave by the shifts before the next write
        free = 64 - rest;
    }
};

} // namespace

namespace {

// The shared writer's state in the block writer's form, and back to fewer
// than 32 pending bits.
inline Bits64 Load(const CmpBitOutput &o) {
    Bits64 w{o.uBits, 64 - o.nBits, o.pCursor, o.bStuffing != 0};
    if (o.nBits == 0) w.acc = 0;
    return w;
}
inline void Store(const Bits64 &w, CmpBitOutput &o) {
    int pending = 64 - w.free;
    uint64_t acc = w.acc;
    o.pCursor = w.out;
    if (pending >= 32) {
        pending -= 32;
        const uint32_t word = static_cast<uint32_t>(acc >> pending);
        const uint32_t nw = ~word;
        if (!o.bStuffing || ((nw - 0x01010101u) & ~nw & 0x80808080u) == 0) {
            const uint32_t be = __builtin_bswap32(word);
            std::memcpy(o.pCursor, &be, 4);
            o.pCursor += 4;
        } else {
            for (int k = 24; k >= 0; k -= 8) {
                const uint8_t b = static_cast<uint8_t>(word >> k);
                *o.pCursor++ = b;
                if (b == 0xFF) *o.pCursor++ = 0;
            }
        }
    }
    o.uBits = pending ? acc & ((uint64_t{1} << pending) - 1) : 0;
    o.nBits = pending;
}

__attribute__((always_inline)) inline void EncodeInto(Bits64 &state, const int16_t *c, int32_t *pPredictor, const int32_t *pDc, const int32_t *pAc) {
    // a local copy: the byte stores through out could alias the caller's
    // state, which would keep the pending bits in memory between codes
    Bits64 w = state;
    const int32_t d = c[0] - *pPredictor;
    *pPredictor = c[0];
    int s = CmpCategory(d);
    uint32_t bits = static_cast<uint32_t>(d < 0 ? d - 1 : d) & ((1u << s) - 1);
    w.Put(static_cast<uint32_t>(pDc[2 * s + 1]) << s | bits, pDc[2 * s] + s);
    uint64_t nz = 0;
#if defined(__SSE2__)
    // one bit a non-zero coefficient, sixteen coefficients at a time
    const __m128i zero = _mm_setzero_si128();
    auto zeros16 = [&](int k) {
        const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + k)), zero);
        const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(c + k + 8)), zero);
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))));
    };
    nz = ~(zeros16(0) | zeros16(16) << 16 | zeros16(32) << 32 | zeros16(48) << 48);
#else
    for (int k = 1; k < 64; ++k) nz |= static_cast<uint64_t>(c[k] != 0) << k;
#endif
    // the coefficients 1..63 at their own bits, taken lowest first
    nz &= ~uint64_t{1};
    const bool ends = (nz >> 63) == 0; // the last coefficient is zero: an end of block follows
    unsigned next = 1;                 // the coefficient after the last one coded
    while (nz) {
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(nz));
        nz &= nz - 1;
        unsigned r = k - next;
        next = k + 1;
        if (__builtin_expect(r >= 16, 0)) {
            const uint32_t zrl = static_cast<uint32_t>(pAc[2 * 0xF0 + 1]);
            const int zlen = pAc[2 * 0xF0];
            do {
                w.Put(zrl, zlen);
                r -= 16;
            } while (r >= 16);
        }
        const int32_t v = c[k];
        int32_t sign = v >> 31;
#if defined(__GNUC__)
        // kept opaque: seen as v's sign, low ^ sign becomes a 16-bit abs of
        // three instructions in place of one exclusive or
        __asm__("" : "+r"(sign));
#endif
        const int32_t low = v + sign; // v - 1 below zero: its low s bits are the additional bits
        s = 32 - __builtin_clz(static_cast<uint32_t>(low ^ sign)); // |v|, never 0
        uint64_t e;
        std::memcpy(&e, pAc + 2 * static_cast<size_t>(r << 4 | static_cast<unsigned>(s)), 8); // length, then code
        // a negative value's ones above its s bits cancel against the
        // complemented code: the code, then the s bits, in one word
        const uint32_t word = ((static_cast<uint32_t>(e >> 32) ^ static_cast<uint32_t>(sign)) << s) ^ static_cast<uint32_t>(low);
        w.Put(word, static_cast<int>(static_cast<uint32_t>(e)) + s);
    }
    if (ends) w.Put(static_cast<uint32_t>(pAc[1]), pAc[0]);
    state = w;
}

} // namespace

void CmpEncodeBlock(CmpBitOutput &o, const int16_t *c, int32_t *pPredictor, const int32_t *pDc, const int32_t *pAc) {
    Bits64 w = Load(o);
    EncodeInto(w, c, pPredictor, pDc, pAc);
    Store(w, o);
}

int CmpRestartCountDown(YorlCmpThreadData &t) {
    CmpEncodeState &e = t.enc;
    if (!e.nRestart || --e.nRestartLeft > 0) return kCmpOk;
    const int status = CmpBitMarker(t, 0xD0 + e.nRestartNumber);
    e.nRestartNumber = (e.nRestartNumber + 1) & 7;
    e.nRestartLeft = e.nRestart;
    const int32_t v = (t.params.uFlags & kFlagLossless) ? LosslessInitial(t.params.nSamplingRow) : 0;
    for (int32_t &p : e.aPredictor) p = v;
    if (t.params.uFlags & kFlagLossless) e.bFirstRow = 1;
    return status;
}

void CmpTransformMcu(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t x, int32_t nPixels, int32_t nRows) {
    uint8_t *rows[16];
    const int32_t Mw = t.nMcuW, Mh = t.nMcuH;
    if (x + Mw <= nPixels && nRows >= Mh) {
        const size_t off = ByteOffset(t.nOutputUnit, x);
        for (int32_t y = 0; y < Mh; ++y) rows[y] = ppRows[y] + off;
    } else {
        Pad(t, ppRows, x, nPixels, nRows, rows);
    }
    const bool packed = t.nVariant != 0 && g_pfnForwardDctPacked;
    if (CmpFetch16Path(t)) {
        // the colour step and down-sampling straight to 16-bit samples
        auto *s16 = reinterpret_cast<int16_t *>(t.aSamples);
        t.enc.pfnFetch16(rows, s16);
        for (int b = 0; b < t.enc.nBlocksPerMcu; b += 2)
            g_pfnForwardDctPair16(s16 + 64 * b, s16 + 64 * (b + 1), t.aBlocks[b], t.aBlocks[b + 1],
                                  t.apDerived[0][t.enc.aBlockComponent[b]], t.apDerived[0][t.enc.aBlockComponent[b + 1]]);
        return;
    }
    t.enc.pfnFetch(rows, t.aSamples);
    int b = 0;
    if (packed && g_pfnForwardDctPair && !t.enc.bTwelve) {
        for (; b + 1 < t.enc.nBlocksPerMcu; b += 2)
            g_pfnForwardDctPair(t.aSamples + 64 * b, t.aSamples + 64 * (b + 1), t.aBlocks[b], t.aBlocks[b + 1],
                                t.apDerived[0][t.enc.aBlockComponent[b]], t.apDerived[0][t.enc.aBlockComponent[b + 1]]);
    }
    for (; b < t.enc.nBlocksPerMcu; ++b) {
        const void *q = t.apDerived[0][t.enc.aBlockComponent[b]];
        if (packed) g_pfnForwardDctPacked(t.aSamples + 64 * b, t.aBlocks[b], q, t.enc.bTwelve);
        else CmpForwardDct(t.aSamples + 64 * b, t.aBlocks[b], q, t.enc.bTwelve);
    }
}

namespace {

__attribute__((always_inline)) inline int EncodeBand(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels,
                                                     int32_t nRows) {
    CmpEncodeState &e = t.enc;
    for (int32_t x = 0; x < nPixels; x += t.nMcuW) {
        CmpTransformMcu(t, ppRows, x, nPixels, nRows);
        // the MCU's blocks share the block writer's 64 pending bits; the
        // window is changed between blocks, as each block's room asks
        Bits64 w = Load(t.out);
        for (int b = 0; b < e.nBlocksPerMcu; ++b) {
            const int c = e.aBlockComponent[b];
            if (!w.out || t.out.pEnd - w.out < kBlockRoom) {
                Store(w, t.out);
                const int status = CmpOutEnsure(t, kBlockRoom);
                if (status != kCmpOk) return status;
                w = Load(t.out);
            }
            EncodeInto(w, t.aBlocks[b], &e.aPredictor[c], static_cast<const int32_t *>(t.apDerived[1][c]),
                       static_cast<const int32_t *>(t.apDerived[2][c]));
        }
        Store(w, t.out);
        const int status = CmpRestartCountDown(t);
        if (status != kCmpOk) return status;
    }
    return kCmpOk;
}

#if defined(__x86_64__) && defined(__GNUC__)
// the emit mostly shifts by variable counts and walks set bits: the same
// loop built with BMI2's shifts, BMI1's bit clears and LZCNT
__attribute__((target("bmi,bmi2,lzcnt"))) int EncodeBandBmi2(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels,
                                                             int32_t nRows) {
    return EncodeBand(t, ppRows, nPixels, nRows);
}
// asked of cpuid at the first encode: __builtin_cpu_supports would link
// libgcc's detection, run by a constructor at every load of the plug-in
bool HasBmi2() {
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & bit_BMI) || !(b & bit_BMI2)) return false;
        return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT);
    }();
    return has;
}
#endif

} // namespace

int CmpEncodeSequentialBand(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels, int32_t nRows) {
#if defined(__x86_64__) && defined(__GNUC__)
    // the portable form (variant 0) keeps the plain build
    if (t.nVariant != 0 && HasBmi2()) return EncodeBandBmi2(t, ppRows, nPixels, nRows);
#endif
    return EncodeBand(t, ppRows, nPixels, nRows);
}

int CmpEncodeLosslessRow(YorlCmpThreadData &t, const uint8_t *pRow, int32_t nPixels) {
    CmpEncodeState &e = t.enc;
    const int row = t.params.nSamplingRow;
    if (row < 9 || row > 12) return kErrFormatNumber;
    const int nc = row == 12 ? 3 : 1;
    const int32_t init = LosslessInitial(row);
    int32_t *above = e.pLosslessAbove;
    const int sel = e.nPredictor >= 1 && e.nPredictor <= 7 ? e.nPredictor : 1;
    for (int32_t x = 0; x < nPixels; ++x) {
        int32_t s[3];
        switch (row) {
        case 9: s[0] = pRow[x]; break;
        case 10: s[0] = static_cast<int32_t>(Sample12(pRow, x)); break;
        case 11: s[0] = pRow[2 * x] | pRow[2 * x + 1] << 8; break;
        default: // B, G, R bytes; components R, G, B
            s[0] = pRow[3 * x + 2];
            s[1] = pRow[3 * x + 1];
            s[2] = pRow[3 * x];
            break;
        }
        const int status = CmpOutEnsure(t, 8 * nc);
        if (status != kCmpOk) return status;
        int32_t left[3] = {e.aPredictor[0], e.aPredictor[1], e.aPredictor[2]};
        for (int c = 0; c < nc; ++c) {
            int32_t pred;
            const int32_t *up = above + c;
            if (e.bFirstRow) pred = x == 0 ? init : e.aPredictor[c];
            else if (x == 0) pred = up[0];
            else {
                const int32_t ra = e.aPredictor[c], rb = up[nc * x], rc = up[nc * (x - 1)];
                switch (sel) {
                case 1: pred = ra; break;
                case 2: pred = rb; break;
                case 3: pred = rc; break;
                case 4: pred = ra + rb - rc; break;
                case 5: pred = ra + ((rb - rc) >> 1); break;
                case 6: pred = rb + ((ra - rc) >> 1); break;
                default: pred = (ra + rb) / 2; break;
                }
            }
            // differences are taken modulo 2^16 (ITU-T T.81 H.1.2.1). Category
            // 16 carries 16 bits like the others (-32768 as 0x7FFF), which our
            // decoder and ffmpeg read; strict T.81 readers expect none there,
            // and get none when the caller asks for that form
            const int32_t d = static_cast<int16_t>(static_cast<uint16_t>(s[c] - pred));
            const int cat = d == -32768 ? 16 : CmpCategory(d);
            const int32_t *dc = static_cast<const int32_t *>(t.apDerived[1][c]);
            if (cat == 0) {
                CmpPutBits(t.out, static_cast<uint32_t>(dc[1]), dc[0]);
            } else if (cat == 16) {
                CmpPutBits(t.out, static_cast<uint32_t>(dc[2 * cat + 1]), dc[2 * cat]);
                if (!(t.params.uFlags & kFlagT81Category16))
                    CmpPutBits(t.out, static_cast<uint32_t>(d - 1) & 0xFFFF, 16);
            } else {
                const uint32_t bits = static_cast<uint32_t>(d < 0 ? d - 1 : d) & ((1u << cat) - 1);
                CmpPutBits(t.out, static_cast<uint32_t>(dc[2 * cat + 1]) << cat | bits, dc[2 * cat] + cat);
            }
            e.aPredictor[c] = s[c];
        }
        // the row above for the next row: the left neighbour is no longer
        // needed as Rc
        if (x > 0)
            for (int c = 0; c < nc; ++c) above[nc * (x - 1) + c] = left[c];
        if (x == nPixels - 1) {
            for (int c = 0; c < nc; ++c) above[nc * x + c] = s[c];
            e.bFirstRow = 0;
        }
        const int st = CmpRestartCountDown(t);
        if (st != kCmpOk) return st;
    }
    return kCmpOk;
}

} // namespace yx::cmp
