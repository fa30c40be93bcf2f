// Row loops of the conversions that move most pixels: channel reorders,
// 24 <-> 32 bits, 8-bit palette rows to colour and colour rows to gray
// levels. Each gives exactly what the general path gives.
#include "convert_internal.h"

#include <cstring>

namespace yx::kernel::convert {
namespace {

void Swap24(uint8_t *p, int n) {
    const int done = Swap24Packed(p, n);
    p += size_t(done) * 3;
    for (int i = done; i < n; ++i, p += 3) {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

void Swap32(uint8_t *p, int n) {
    for (int i = 0; i < n; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
        std::memcpy(p, &v, 4);
    }
}

void Swap16Channels(uint8_t *p, int n, int step) {
    for (int i = 0; i < n; ++i, p += step) {
        uint8_t t[2] = {p[0], p[1]};
        p[0] = p[4];
        p[1] = p[5];
        p[4] = t[0];
        p[5] = t[1];
    }
}

// 24 to 32 bits, from the last pixel back; fourth byte 0.
void Widen24To32(uint8_t *p, int n, bool swap) {
    for (int i = n - 1; i >= 0; --i) {
        const uint8_t *s = p + size_t(i) * 3;
        const uint32_t c0 = s[0], c1 = s[1], c2 = s[2];
        const uint32_t v = swap ? (c2 | c1 << 8 | c0 << 16) : (c0 | c1 << 8 | c2 << 16);
        std::memcpy(p + size_t(i) * 4, &v, 4);
    }
}

// 32 to 24 bits, from the first pixel on; alpha dropped.
void Narrow32To24(uint8_t *p, int n, bool swap) {
    for (int i = 0; i < n; ++i) {
        const uint8_t *s = p + size_t(i) * 4;
        const uint8_t c0 = s[0], c1 = s[1], c2 = s[2];
        uint8_t *d = p + size_t(i) * 3;
        d[0] = swap ? c2 : c0;
        d[1] = c1;
        d[2] = swap ? c0 : c2;
    }
}

// 8-bit indices (or gray levels through a table) to 24 or 32 bits, from the
// last pixel back.
void Expand8(uint8_t *p, int n, const uint32_t *lut, int step) {
    if (step == 4) {
        for (int i = n - 1; i >= 0; --i)
            std::memcpy(p + size_t(i) * 4, &lut[p[i]], 4);
        return;
    }
    for (int i = n - 1; i >= 0; --i) {
        const uint32_t v = lut[p[i]];
        uint8_t *d = p + size_t(i) * 3;
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
        d[2] = static_cast<uint8_t>(v >> 16);
    }
}

// Colour to gray levels, from the first pixel on.
void GrayOf(uint8_t *p, int n, int step, bool bgr) {
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    const uint8_t *s = p;
    for (int i = 0; i < n; ++i, s += step)
        p[i] = static_cast<uint8_t>((2u * s[ri] + 5u * s[1] + s[bi] + 4u) >> 3);
}

// Table of the 24/32-bit pixels of 256 palette entries in the target order.
void PixelTable(const RGBQUAD *pal, bool gray, bool bgr, uint32_t *lut) {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t r = gray ? i : pal[i].rgbRed, g = gray ? i : pal[i].rgbGreen, b = gray ? i : pal[i].rgbBlue;
        lut[i] = bgr ? (b | g << 8 | r << 16) : (r | g << 8 | b << 16);
    }
}

} // namespace

bool ConvertFast(const Request &r) {
    const int s = r.nSrc, d = r.nDst;
    uint8_t *p = r.pBuffer;
    const int n = r.nWidth;
    const bool swap = r.nOrder != r.nNewOrder;
    const bool colorSrc = s == 24 || s == 32 || s == 48 || s == 64;
    if (colorSrc && s == d) {
        if (swap) {
            if (s == 24)
                Swap24(p, n);
            else if (s == 32)
                Swap32(p, n);
            else
                Swap16Channels(p, n, s / 8);
        }
        return true;
    }
    if (s == 24 && d == 32) {
        Widen24To32(p, n, swap);
        return true;
    }
    if (s == 32 && d == 24) {
        Narrow32To24(p, n, swap);
        return true;
    }
    if ((s == 8 || s == 0) && (d == 24 || d == 32)) {
        uint32_t lut[256];
        PixelTable(r.pPalette ? r.pPalette : FixedPalette(8), s == 0, r.nNewOrder == ORDER_BGR, lut);
        Expand8(p, n, lut, d / 8);
        return true;
    }
    if ((s == 24 || s == 32) && d == 0) {
        GrayOf(p, n, s / 8, r.nOrder == ORDER_BGR);
        return true;
    }
    return false;
}

} // namespace yx::kernel::convert
