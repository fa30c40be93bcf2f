// Output converters of the custom sampling rows: every component repeated
// over its own factors (no interpolation), then converted by what the
// components mean: Y Cb Cr, R G B without a transform, Y Cb Cr K with the
// Adobe inversion, or CIELAB coded with the ranges of ITU-T T.42.
#include "cmp_pixels.h"

#include <cmath>

namespace yx::cmp {

using namespace px;

namespace {

// Sample of component i at pixel (x, y) of a custom-sampled MCU.
struct CustomWalk {
    const int32_t *base[4];
    int h[4], repH[4], repV[4];
    int n;
    explicit CustomWalk(YorlCmpThreadData &t) {
        const CmpSampling &s = t.sampling[t.nSamplingRow];
        n = s.nComponents < 4 ? s.nComponents : 4;
        int off = 0;
        for (int i = 0; i < n; ++i) {
            base[i] = t.aSamples + 64 * off;
            h[i] = s.h[i] > 0 ? s.h[i] : 1;
            const int v = s.v[i] > 0 ? s.v[i] : 1;
            repH[i] = t.nMcuW / (8 * h[i]);
            repV[i] = t.nMcuH / (8 * v);
            if (repH[i] < 1) repH[i] = 1;
            if (repV[i] < 1) repV[i] = 1;
            off += h[i] * v;
        }
    }
    int32_t At(int i, int x, int y) const {
        const int sx = x / repH[i], sy = y / repV[i];
        return base[i][64 * ((sy >> 3) * h[i] + (sx >> 3)) + (sy & 7) * 8 + (sx & 7)];
    }
};

// The constants are the single-precision values of the format's ranges.
constexpr double F(float v) { return static_cast<double>(v); }

double Lightness(int l8) {
    const double lum = (l8 * F(0.39215687f) - F(11.171234f)) * F(1.2315764f);
    return lum < F(0.0f) ? F(0.0f) : lum > F(100.0f) ? F(100.0f) : lum;
}

int Limit(double v) {
    const int i = static_cast<int>(std::trunc(v));
    return i < 0 ? 0 : i > 254 ? 255 : i;
}

} // namespace

Bgr CmpLabPixel(int l8, int a8, int b8) {
    const double as = (a8 - 128) * F(0.6666667f);
    const double bs = (b8 - 96) * F(0.78431374f);
    const double lum = Lightness(l8);
    const double fy = (lum + 16) * F(0.00862069f);
    const double ap = as - (F(0.242278f) + F(0.00410599f) * lum);
    const double bp = bs + F(0.04001228f) * lum;
    const double fx = fy + ap * F(0.002f);
    const double fz = fy - bp * F(0.005f);
    const double X = fx * fx * fx * F(250.155f);
    const double Y = fy * fy * fy * F(255.0f);
    const double Z = fz * fz * fz * F(300.135f);
    const int r = Limit(F(1.91f) * X - 0.534 * Y - 0.289 * Z);
    const int g = Limit(F(-0.984f) * X + 1.999 * Y - 0.028 * Z);
    const int b = Limit(F(0.058f) * X - 0.119 * Y + 0.902 * Z);
    return {b, g, r};
}

int CmpLabGray(int l8) {
    double lum = ((l8 * 100) * F(0.003921569f) - F(11.171234f)) * F(1.2315764f);
    lum = lum < 0 ? 0 : lum > 100 ? 100 : lum;
    return static_cast<int>(std::trunc(F(2.55f) * lum));
}

void CmpPutCustomYcc(uint8_t **rows, YorlCmpThreadData &t) {
    const CustomWalk w(t);
    const int unit = t.nOutputUnit;
    for (int y = 0; y < t.nMcuH; ++y)
        for (int x = 0; x < t.nMcuW; ++x) {
            if (w.n == 3) PutColour(rows[y], x, y, unit, Ycc(w.At(0, x, y), w.At(1, x, y), w.At(2, x, y)));
            else PutGrayPixel(rows[y], x, y, unit, SampleByte(w.At(0, x, y)));
        }
}

namespace {

// Block b of every component lies at the same place of the MCU: each pixel
// takes its three samples from one offset, as the walk above finds them.
template <typename S>
void PutSameFactors(uint8_t **rows, YorlCmpThreadData &t) {
    const CmpSampling &s = t.sampling[t.nSamplingRow];
    const int h = s.h[0], n = s.h[0] * s.v[0];
    const S *base = reinterpret_cast<const S *>(t.aSamples);
    const int unit = t.nOutputUnit;
    for (int b = 0; b < n; ++b) {
        const S *ys = base + 64 * b, *cb = ys + 64 * n, *cr = cb + 64 * n;
        const int x0 = (b % h) * 8, y0 = (b / h) * 8;
        for (int y = 0; y < 8; ++y) {
            uint8_t *row = rows[y0 + y];
            const int k = 8 * y;
            if (unit == 3) {
                uint8_t *o = row + 3 * x0;
                for (int x = 0; x < 8; ++x) {
                    const Bgr p = Ycc(ys[k + x], cb[k + x], cr[k + x]);
                    o[3 * x] = static_cast<uint8_t>(p.b);
                    o[3 * x + 1] = static_cast<uint8_t>(p.g);
                    o[3 * x + 2] = static_cast<uint8_t>(p.r);
                }
            } else {
                for (int x = 0; x < 8; ++x) PutColour(row, x0 + x, y0 + y, unit, Ycc(ys[k + x], cb[k + x], cr[k + x]));
            }
        }
    }
}

} // namespace

bool CmpSameFactorsYcc(const YorlCmpThreadData &t) {
    const CmpSampling &s = t.sampling[t.nSamplingRow];
    if (s.nComponents != 3 || s.h[0] < 1 || s.v[0] < 1 || s.h[0] > 4 || s.v[0] > 4) return false;
    if (t.nMcuW != 8 * s.h[0] || t.nMcuH != 8 * s.v[0]) return false;
    for (int i = 1; i < 3; ++i)
        if (s.h[i] != s.h[0] || s.v[i] != s.v[0]) return false;
    return true;
}

void CmpPutSameFactorsYcc(uint8_t **rows, YorlCmpThreadData &t) { PutSameFactors<int32_t>(rows, t); }
void CmpPutSameFactorsYccPacked(uint8_t **rows, YorlCmpThreadData &t) { PutSameFactors<int16_t>(rows, t); }

void CmpPutCustomRgb(uint8_t **rows, YorlCmpThreadData &t) {
    const CustomWalk w(t);
    const int unit = t.nOutputUnit;
    for (int y = 0; y < t.nMcuH; ++y)
        for (int x = 0; x < t.nMcuW; ++x) {
            if (w.n >= 3)
                PutColour(rows[y], x, y, unit,
                          {SampleByte(w.At(2, x, y)), SampleByte(w.At(1, x, y)), SampleByte(w.At(0, x, y))});
            else PutGrayPixel(rows[y], x, y, unit, SampleByte(w.At(0, x, y)));
        }
}

void CmpPutCustomYcck(uint8_t **rows, YorlCmpThreadData &t) {
    const CustomWalk w(t);
    const int unit = t.nOutputUnit;
    // the Adobe forms store inverted inks (255 is no ink): C M Y K as they
    // are (transform 0), or C M Y from Y Cb Cr (transform 2); each channel
    // is then its ink's inverse times K's, as a CMYK-to-RGB conversion
    // without a profile gives it
    const bool adobe = (t.params.uFlags & kFlagAdobe) && w.n >= 4;
    const bool ycck = adobe && (t.params.uFlags & kFlagAdobeYcck);
    for (int y = 0; y < t.nMcuH; ++y)
        for (int x = 0; x < t.nMcuW; ++x) {
            if (w.n < 3) {
                PutGrayPixel(rows[y], x, y, unit, SampleByte(w.At(0, x, y)));
                continue;
            }
            if (!adobe) {
                PutColour(rows[y], x, y, unit, Ycc(w.At(0, x, y), w.At(1, x, y), w.At(2, x, y)));
                continue;
            }
            int c, m, ye;
            if (ycck) {
                const Bgr q = Ycc(w.At(0, x, y), w.At(1, x, y), w.At(2, x, y));
                c = 255 - q.r, m = 255 - q.g, ye = 255 - q.b;
            } else {
                c = SampleByte(w.At(0, x, y)), m = SampleByte(w.At(1, x, y)), ye = SampleByte(w.At(2, x, y));
            }
            const int k = SampleByte(w.At(3, x, y));
            auto times = [k](int v) { return (v * k + 127) / 255; };
            PutColour(rows[y], x, y, unit, {times(ye), times(m), times(c)});
        }
}

void CmpPutCustomLab(uint8_t **rows, YorlCmpThreadData &t) {
    const CustomWalk w(t);
    const int unit = t.nOutputUnit;
    for (int y = 0; y < t.nMcuH; ++y)
        for (int x = 0; x < t.nMcuW; ++x) {
            const int l8 = SampleByte(w.At(0, x, y));
            if (w.n >= 3) PutColour(rows[y], x, y, unit, CmpLabPixel(l8, SampleByte(w.At(1, x, y)), SampleByte(w.At(2, x, y))));
            else PutGrayPixel(rows[y], x, y, unit, CmpLabGray(l8));
        }
}

} // namespace yx::cmp
