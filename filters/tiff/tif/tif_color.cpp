// Colour conversions of TIFF samples: separated (CMYK), CIELab and YCbCr to
// RGB, and the page's colour map.
#include "tif_load.h"

#include <algorithm>
#include <cmath>

namespace yx::tif {

namespace {
inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline uint16_t Clamp16(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }
} // namespace

// Converts in place and packs the result at the start of the row. The writer advances 3 or 4
// samples per pixel and must not overtake the reader, so nStride must be at least 4, or 5 with
// alpha. K and alpha are saved before the first write, which may land on them.
void CmykToRgb8(uint8_t *row, uint32_t nPixels, int nStride, bool bAlpha) {
    const uint8_t *s = row;
    uint8_t *d = row;
    for (uint32_t i = 0; i < nPixels; ++i, s += nStride) {
        const int k = s[3];
        const uint8_t a = bAlpha ? s[4] : 0;
        // Black is subtracted from each channel: C=100, K=50 gives red 105, while C=200, K=100
        // gives -45, clipped to 0.
        const uint8_t r = Clamp8(255 - s[0] - k), g = Clamp8(255 - s[1] - k), b = Clamp8(255 - s[2] - k);
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d += 3;
        if (bAlpha) *d++ = a;
    }
}

void CmykToRgb16(uint16_t *row, uint32_t nPixels, int nStride, bool bAlpha) {
    const uint16_t *s = row;
    uint16_t *d = row;
    for (uint32_t i = 0; i < nPixels; ++i, s += nStride) {
        const int k = s[3];
        const uint16_t a = bAlpha ? s[4] : 0;
        const uint16_t r = Clamp16(65535 - s[0] - k), g = Clamp16(65535 - s[1] - k), b = Clamp16(65535 - s[2] - k);
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d += 3;
        if (bAlpha) *d++ = a;
    }
}

// The index bits are C=8, M=4, Y=2 and K=1. Index 8 gives red 0 with green and blue 255, which is
// cyan; each odd index is black.
void CmykPalette16(RGBQUAD pal[16]) {
    for (int i = 0; i < 16; ++i) {
        const bool k = i & 1;
        pal[i].rgbRed = (k || (i & 8)) ? 0 : 255;
        pal[i].rgbGreen = (k || (i & 4)) ? 0 : 255;
        pal[i].rgbBlue = (k || (i & 2)) ? 0 : 255;
        pal[i].rgbReserved = 0;
    }
}

namespace {

// Lab to RGB through XYZ with the plug-in's fixed matrix; scale 255 or 65535.
template <int kMax>
void LabToRgb(double v, double a, double b, double lscale, double ascale, double bscale, double xs, double ys,
              double zs, int out[3]) {
    // v is rescaled to a lightness of 0..100, so full scale gives fy = 1 and y = ys. The cube is
    // used over the whole range, without a linear part for dark values. For 8-bit white with a = b
    // = 0 the matrix yields about 254.9, 255.2 and 254.9, which lim truncates and clips to 254,
    // 255, 254.
    const double fy = (v * 100.0 / lscale + 16.0) / 116.0;
    const double fx = fy + a * ascale, fz = fy - b * bscale;
    const double x = fx * fx * fx * xs, y = fy * fy * fy * ys, z = fz * fz * fz * zs;
    const double r = 1.91 * x - 0.534 * y - 0.289 * z;
    const double g = -0.984 * x + 1.999 * y - 0.028 * z;
    const double bl = 0.058 * x - 0.119 * y + 0.902 * z;
    auto lim = [](double d) { return d < 0 ? 0 : d > kMax ? kMax : static_cast<int>(d); };
    out[0] = lim(r);
    out[1] = lim(g);
    out[2] = lim(bl);
}

} // namespace

void LabColor8(uint8_t l, int8_t a, int8_t b, uint8_t rgb[3]) {
    int o[3];
    LabToRgb<255>(l, a, b, 255.0, 0.002, 0.005, 250.155, 255.0, 300.135, o);
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(o[i]);
}

// Works in place like CmykToRgb8, but alpha is the fourth sample, so nStride must be at least 3,
// or 4 with alpha.
void LabToRgb8(uint8_t *row, uint32_t nPixels, int nStride, bool bAlpha) {
    const uint8_t *s = row;
    uint8_t *d = row;
    for (uint32_t i = 0; i < nPixels; ++i, s += nStride) {
        const uint8_t alpha = bAlpha ? s[3] : 0;
        uint8_t rgb[3];
        LabColor8(s[0], static_cast<int8_t>(s[1]), static_cast<int8_t>(s[2]), rgb);
        d[0] = rgb[0];
        d[1] = rgb[1];
        d[2] = rgb[2];
        d += 3;
        if (bAlpha) *d++ = alpha;
    }
}

void LabToRgb16(uint16_t *row, uint32_t nPixels, int nStride, bool bAlpha) {
    const uint16_t *s = row;
    uint16_t *d = row;
    for (uint32_t i = 0; i < nPixels; ++i, s += nStride) {
        const uint16_t alpha = bAlpha ? s[3] : 0;
        int o[3];
        // The a and b factors are the 8-bit ones divided by 256, because the samples are 256 times
        // larger: 25600 here and 100 in LabColor8 both add 0.2 to fx.
        LabToRgb<65535>(s[0], static_cast<int16_t>(s[1]), static_cast<int16_t>(s[2]), 65535.0, 0.0000078125,
                        0.00001953125, 64289.8359375, 65535.0, 77134.6953125, o);
        d[0] = static_cast<uint16_t>(o[0]);
        d[1] = static_cast<uint16_t>(o[1]);
        d[2] = static_cast<uint16_t>(o[2]);
        d += 3;
        if (bAlpha) *d++ = alpha;
    }
}

// Tabulates the conversion per sample value so that YccToRgb mostly adds and looks up. All
// divisions truncate toward zero.
void BuildYcc(const TiffPageInfo &pg, YccTables &t) {
    const int yb = pg.nRefBW[0], yw = pg.nRefBW[1], cbb = pg.nRefBW[2], cbw = pg.nRefBW[3], crb = pg.nRefBW[4],
              crw = pg.nRefBW[5];
    // the directory reader keeps Kg above 0 and black below white
    const int64_t kr = pg.nKr, kg = pg.nKg > 0 ? pg.nKg : 587, kb = pg.nKb, u = pg.nKg > 0 ? pg.nKUnit : 1000;
    for (int i = 0; i < 256; ++i) {
        // With black 16 and white 235, luma 16 maps to 0, 235 to 255 and 0 to -18. Entries may
        // therefore lie outside 0..255 and are clipped only after chroma is added.
        t.t0[i] = (i - yb) * 255 / std::max(yw - yb, 1);
        t.tb[i] = static_cast<int32_t>(int64_t{(i - cbb) * 127 / std::max(cbw - cbb, 1)} * (kr + kg) * 2 / u);
        t.tr[i] = static_cast<int32_t>(int64_t{(i - crb) * 127 / std::max(crw - crb, 1)} * (kg + kb) * 2 / u);
        t.tg[i] = static_cast<int32_t>(u * t.t0[i] / kg);
        t.tgb[i] = static_cast<int32_t>(i * kb / kg);
        t.tgr[i] = static_cast<int32_t>(i * kr / kg);
    }
    t.kr = static_cast<int32_t>(kr);
    t.kg = static_cast<int32_t>(kg);
    t.kb = static_cast<int32_t>(kb);
}

void YccToRgb(const YccTables &t, const uint8_t *src, uint32_t width, int hsub, int vsub, uint8_t *dst,
              size_t nStride, int nRows) {
    // A unit is hsub * vsub luma bytes followed by one Cb and one Cr, so 2x2 takes 6 bytes. Width
    // 5 with hsub 2 needs 3 units, and the sixth column is dropped below.
    const uint32_t units = (width + hsub - 1) / hsub;
    const int unitBytes = hsub * vsub + 2;
    for (uint32_t u = 0; u < units; ++u) {
        const uint8_t *p = src + static_cast<size_t>(u) * unitBytes;
        const int cb = p[hsub * vsub], cr = p[hsub * vsub + 1];
        for (int y = 0; y < vsub; ++y) {
            if (y >= nRows) break;
            uint8_t *row = dst + static_cast<size_t>(y) * nStride;
            for (int x = 0; x < hsub; ++x) {
                const uint32_t col = u * hsub + x;
                if (col >= width) break;
                const int luma = p[y * hsub + x];
                // tgb and tgr are filled for 0..255 only, so they can be indexed with r and b but
                // not with rr and br; out-of-range values take the division instead.
                const int rr = t.t0[luma] + t.tr[cr], br = t.t0[luma] + t.tb[cb];
                const int r = Clamp8(rr), b = Clamp8(br);
                // green from red and blue before they are clipped: clipped
                // ones would shift it for saturated colours
                const int g = (r == rr && b == br) ? Clamp8(t.tg[luma] - t.tgb[b] - t.tgr[r])
                                                   : Clamp8(t.tg[luma] - br * t.kb / t.kg - rr * t.kr / t.kg);
                uint8_t *q = row + 3 * static_cast<size_t>(col);
                q[0] = static_cast<uint8_t>(r);
                q[1] = static_cast<uint8_t>(g);
                q[2] = static_cast<uint8_t>(b);
            }
        }
    }
}

// Fills only the first min(nColorCount, 256) entries of pal and leaves the rest as they were. It
// relies on nColorMapCount being at least 3 * nColorCount, as DirReader::ColorMap sets it.
int ReadColorMap(const TiffFileCursor &c, const TiffPageInfo &pg, RGBQUAD pal[256]) {
    const uint32_t n = static_cast<uint32_t>(pg.nColorMapCount);
    std::vector<uint8_t> raw(2 * static_cast<size_t>(n));
    if (static_cast<uint64_t>(pg.uColorMapOffset) + raw.size() > c.uFileSize) return YX_ERR_READ;
    const int st = flt::ReadAt(c.hFile, pg.uColorMapOffset, raw.data(), static_cast<uint32_t>(raw.size()));
    if (st != YX_OK) return st;
    std::vector<uint16_t> v(n);
    // A map whose values merely count 0, 1, 2... carries no colours and is replaced by a grey
    // ramp. One value of 256 or more marks the whole map as 16-bit.
    bool ramp = true, wide = false;
    for (uint32_t i = 0; i < n; ++i) {
        v[i] = c.U16(raw.data() + 2 * i);
        if (v[i] != i) ramp = false;
        if (v[i] >= 256) wide = true;
    }
    const int colors = std::min(pg.nColorCount, 256);
    for (int i = 0; i < colors; ++i) {
        if (ramp) {
            const uint8_t g = static_cast<uint8_t>(255 * i / pg.nColorCount);
            pal[i] = {g, g, g, 0};
            continue;
        }
        // The map stores all reds, then all greens, then all blues: with 16 colours, entry 3 uses
        // values 3, 19 and 35. A wide 0xFF00 becomes 0xFF.
        auto pick = [&](uint32_t k) { return static_cast<uint8_t>(wide ? v[k] >> 8 : v[k] & 0xFF); };
        pal[i].rgbRed = pick(static_cast<uint32_t>(i));
        pal[i].rgbGreen = pick(static_cast<uint32_t>(pg.nColorCount + i));
        pal[i].rgbBlue = pick(static_cast<uint32_t>(2 * pg.nColorCount + i));
        pal[i].rgbReserved = 0;
    }
    // In a Lab page the three fields hold L, a and b at this point. RGBQUAD starts with blue,
    // hence the reversed order when the result is stored.
    if (pg.nPhotometric == kLab) {
        for (int i = 0; i < colors; ++i) {
            uint8_t rgb[3];
            LabColor8(pal[i].rgbRed, static_cast<int8_t>(pal[i].rgbGreen), static_cast<int8_t>(pal[i].rgbBlue), rgb);
            pal[i] = {rgb[2], rgb[1], rgb[0], 0};
        }
    }
    return YX_OK;
}

} // namespace yx::tif
