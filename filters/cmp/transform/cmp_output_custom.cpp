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
