// Pixel pieces shared by the output converters: the colour transform of
// ITU-T T.871 from the transform's samples, the sample byte of a custom
// component, and one pixel written in the layout of each output unit.
#pragma once

#include "cmp_internal.h"

// (in a namespace of their own: other converters keep pixel types of their own)
namespace yx::cmp::px {

inline int32_t Luma(int32_t c) { return ((c + 32768) >> 2) & 0x3FFF; }
inline int32_t Q(int32_t a) { return (a & 0x8000) ? 0 : (a & 0x4000) ? 255 : a >> 6; }
inline int ChromaIndex(int32_t c) { return (c >> 6) & 0x3FF; }
inline int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int SampleByte(int32_t c) { return static_cast<int8_t>(static_cast<uint32_t>(c) >> 8 & 0xFF) + 128; }

struct Bgr {
    int b, g, r;
};

inline Bgr Ycc(int32_t y, int32_t cb, int32_t cr) {
    const int16_t *pb = g_CmpChroma.cb[ChromaIndex(cb)];
    const int16_t *pr = g_CmpChroma.cr[ChromaIndex(cr)];
    const int32_t l = Luma(y);
    return {Q(l + pb[0]), Q(l + pb[1] + pr[0]), Q(l + pr[1])};
}

// Writes one pixel of a colour image in the unit's layout.
inline void PutColour(uint8_t *row, int x, int y, int unit, Bgr p) {
    switch (unit) {
    case 1: {
        const int d = (kDither[y & 7][x & 7] >> 3) - 16;
        const int r = Clamp8(p.r + d), g = Clamp8(p.g + d), b = Clamp8(p.b + d);
        row[x] = static_cast<uint8_t>((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
        break;
    }
    case 2: {
        const uint32_t w = static_cast<uint32_t>((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
        row[2 * x] = static_cast<uint8_t>(w);
        row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        break;
    }
    case 3:
        row[3 * x] = static_cast<uint8_t>(p.b);
        row[3 * x + 1] = static_cast<uint8_t>(p.g);
        row[3 * x + 2] = static_cast<uint8_t>(p.r);
        break;
    case 4:
        row[4 * x] = static_cast<uint8_t>(p.b);
        row[4 * x + 1] = static_cast<uint8_t>(p.g);
        row[4 * x + 2] = static_cast<uint8_t>(p.r);
        break;
    case 10: {
        const int th = kDither[y & 7][x & 7];
        const int bits = (p.b > th ? 4 : 0) | (p.g > th ? 2 : 0) | (p.r > th ? 1 : 0);
        const int idx = bits ? bits + 8 : 0;
        if (x & 1) row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | idx << 4);
        else row[x >> 1] = static_cast<uint8_t>(idx);
        break;
    }
    default:
        break;
    }
}

inline void PutGrayPixel(uint8_t *row, int x, int y, int unit, int g) {
    switch (unit) {
    case 1: row[x] = static_cast<uint8_t>(g); break;
    case 10: {
        const int idx = g > kDither[y & 7][x & 7] ? 15 : 0;
        if (x & 1) row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | idx << 4);
        else row[x >> 1] = static_cast<uint8_t>(idx);
        break;
    }
    default: PutColour(row, x, y, unit, {g, g, g}); break;
    }
}


} // namespace yx::cmp::px

namespace yx::cmp {
// One CIELAB pixel from its three sample bytes (T.42 ranges), and the gray
// value of a lightness byte alone.
px::Bgr CmpLabPixel(int l8, int a8, int b8);
int CmpLabGray(int l8);
} // namespace yx::cmp
