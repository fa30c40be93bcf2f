// The quantisation tables of both directions and the inverse transform in
// its plain 32-bit forms (8-bit and 12-bit precision). Arithmetic is signed
// 32-bit with wrap-around, written through unsigned operations so that
// corrupt coefficients cannot make the program's behaviour undefined.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

constexpr uint32_t kS[8] = {21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};
constexpr int kSH[8] = {0, 2, 1, 2, 0, 2, 1, 2};

inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t R14(int32_t c, int32_t x) { return Add(Mul(c, x), 8192) >> 14; }
inline int32_t R15(int32_t x) { return Add(x, 16384) >> 15; }

// One 8-point pass over y[0], y[s], ... y[7s], written back in place.
inline void Pass(int32_t *y, int s) {
    const int32_t y0 = y[0], y1 = y[s], y2 = y[2 * s], y3 = y[3 * s], y4 = y[4 * s], y5 = y[5 * s], y6 = y[6 * s],
                  y7 = y[7 * s];
    const int32_t s04 = Add(y0, y4), d04 = Sub(y0, y4), s17 = Add(y1, y7), d17 = Sub(y1, y7);
    const int32_t s26 = Add(y2, y6), d26 = Sub(y2, y6), s35 = Add(y3, y5), d35 = Sub(y3, y5);
    const int32_t t1 = Sub(R14(30274, d17), s17), w = Sub(R14(23170, d26), s26), t3 = Sub(R14(12540, d35), s35);
    const int32_t u = Add(s04, s26), v = Add(s17, s35), t4 = Add(t1, t3);
    const int32_t e = Sub(R14(23170, Sub(s17, s35)), t4), f = Sub(R14(23170, Sub(t1, t3)), v);
    const int32_t a = Add(d04, w), b = Sub(d04, w), c = Sub(s04, s26);
    y[0] = Add(u, v);
    y[7 * s] = Sub(u, v);
    y[s] = Add(a, t4);
    y[6 * s] = Sub(a, t4);
    y[2 * s] = Add(b, e);
    y[5 * s] = Sub(b, e);
    y[3 * s] = Add(c, f);
    y[4 * s] = Sub(c, f);
}

// The same pass on 64-bit values: the 12-bit path's sums do not fit 32 bits.
inline int64_t Round64(int64_t x, int bits) { return (x + (int64_t{1} << (bits - 1))) >> bits; }
inline void Pass64(int64_t *y, int s) {
    const int64_t y0 = y[0], y1 = y[s], y2 = y[2 * s], y3 = y[3 * s], y4 = y[4 * s], y5 = y[5 * s], y6 = y[6 * s],
                  y7 = y[7 * s];
    const int64_t s04 = y0 + y4, d04 = y0 - y4, s17 = y1 + y7, d17 = y1 - y7;
    const int64_t s26 = y2 + y6, d26 = y2 - y6, s35 = y3 + y5, d35 = y3 - y5;
    const int64_t t1 = Round64(30274 * d17, 14) - s17, w = Round64(23170 * d26, 14) - s26,
                  t3 = Round64(12540 * d35, 14) - s35;
    const int64_t u = s04 + s26, v = s17 + s35, t4 = t1 + t3;
    const int64_t e = Round64(23170 * (s17 - s35), 14) - t4, f = Round64(23170 * (t1 - t3), 14) - v;
    const int64_t a = d04 + w, b = d04 - w, c = s04 - s26;
    y[0] = u + v;
    y[7 * s] = u - v;
    y[s] = a + t4;
    y[6 * s] = a - t4;
    y[2 * s] = b + e;
    y[5 * s] = b - e;
    y[3 * s] = c + f;
    y[4 * s] = c - f;
}

bool OnlyDc(const int16_t *pCoef) {
    uint64_t any = 0;
    uint64_t w[16];
    std::memcpy(w, pCoef, sizeof(w));
    any = w[0] & ~uint64_t{0xFFFF};
    for (int i = 1; i < 16; ++i) any |= w[i];
    return any == 0;
}

} // namespace

int CmpMakeQuantTable(int nMode, const int32_t *pStored, void **ppOut) {
    uint32_t Q[64];
    for (int i = 0; i < 64; ++i) Q[kZigZag[i]] = static_cast<uint32_t>(pStored[i]);
    if (nMode == 2) {
        auto *t = static_cast<CmpDequantTable *>(std::aligned_alloc(32, sizeof(CmpDequantTable)));
        if (!t) return kErrNoMemory;
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                const int n = 8 * u + v;
                const uint32_t q = Q[n] & 0xFFFF;
                int tl = 0;
                for (uint32_t x = q ? q : 1; x > 1; x >>= 1) ++tl;
                const uint32_t p = (kS[u] * kS[v] + 15000) / 30000;
                // 2^(14 - t) x p x Q; for t = 15 (16-bit tables) the half is floored
                const uint64_t scaled = (static_cast<uint64_t>(p) * q << 14) >> tl;
                uint64_t g = (scaled + 15000) / 30000;
                if (g > 32767) g = 32767;
                const int s = 4 + tl;
                // 16-bit tables whose multiplier passes 2^31 saturate
                const uint64_t m = static_cast<uint64_t>(g) << s;
                t->M[n] = m > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(m);
                t->g[n] = static_cast<int32_t>(g);
                t->shift[n] = s;
            }
        *ppOut = t;
        return kCmpOk;
    }
    if (nMode == 1) {
        // encoder: 64 (threshold, multiplier) words, then the zig-zag multipliers
        const size_t bytes = kQuantNatural16 + 64 * 2;
        auto *base = static_cast<uint8_t *>(std::aligned_alloc(32, (bytes + 31) / 32 * 32));
        if (!base) return kErrNoMemory;
        auto *entries = reinterpret_cast<uint32_t *>(base);
        auto *zz = reinterpret_cast<uint16_t *>(base + 64 * 4 + 32);
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                const int n = 8 * u + v;
                const uint32_t q = Q[n];
                const uint32_t p = (kS[u] * kS[v] + 15000) / 30000;
                const uint32_t c = 1u << (11 + kSH[u] + kSH[v]);
                uint32_t m = q ? ((c * p + 15000) / 30000 + q / 2) / q : 32767;
                if (m > 32767) m = 32767;
                const uint32_t thr = m ? 16384 / m : 0;
                entries[n] = (m << 16) | (thr & 0xFFFF);
            }
        for (int z = 0; z < 64; ++z) zz[z] = static_cast<uint16_t>(entries[kZigZag[z]] >> 16);
        auto *natural = reinterpret_cast<uint16_t *>(base + kQuantNatural16);
        for (int n = 0; n < 64; ++n) natural[n] = static_cast<uint16_t>(entries[n] >> 16);
        std::memcpy(base + 64 * 4, &zz, sizeof(zz)); // the pointer to the zig-zag array
        *ppOut = base;
        return kCmpOk;
    }
    return kCmpOk;
}

void CmpInverseDct(const int16_t *pCoef, int32_t *pOut, const CmpDequantTable *pTable) {
    if (OnlyDc(pCoef)) {
        int32_t x = R15(Mul(pCoef[0], pTable->M[0]));
        x = x >= 4096 ? 32760 : x < -4096 ? -32768 : 8 * x;
        for (int i = 0; i < 64; ++i) pOut[i] = x;
        return;
    }
    int32_t w[64];
    for (int n = 0; n < 64; ++n) {
        const int16_t c = pCoef[kNaturalToZigZag[n]];
        w[n] = c ? R15(Mul(c, pTable->M[n])) : 0;
    }
    for (int col = 0; col < 8; ++col) Pass(w + col, 8);
    for (int row = 0; row < 8; ++row) {
        int32_t *r = w + 8 * row;
        Pass(r, 1);
        for (int k = 0; k < 8; ++k) {
            const int32_t x = r[k];
            pOut[8 * row + k] = x >= 4096 ? 32760 : x < -4096 ? -32768 : 8 * x;
        }
    }
}

// 12-bit coefficients times their quantisers reach 2^31, and the butterflies
// of full-range edges grow past it: this form works in 64 bits throughout,
// which gives the 32-bit results wherever those do not wrap.
void CmpInverseDct12(const int16_t *pCoef, int32_t *pOut, const CmpDequantTable *pTable) {
    int64_t w[64];
    for (int n = 0; n < 64; ++n) {
        const int64_t c = pCoef[kNaturalToZigZag[n]];
        w[n] = c ? Round64(c * pTable->M[n], 15) : 0;
    }
    for (int col = 0; col < 8; ++col) Pass64(w + col, 8);
    // the negative limit keeps the 16-bit pattern 0x8000 in its low half
    for (int row = 0; row < 8; ++row) {
        int64_t *r = w + 8 * row;
        Pass64(r, 1);
        for (int k = 0; k < 8; ++k) {
            const int64_t x = r[k];
            pOut[8 * row + k] = x > 65535 ? 32767 : x < -65536 ? -32768 : static_cast<int32_t>(x >> 1);
        }
    }
}

} // namespace yx::cmp
