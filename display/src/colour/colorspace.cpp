// Colour space conversion through 24-bit BGR, in the toolkit's own integer
// formulas (32-bit signed arithmetic, division truncating toward zero, byte
// results wrapping unless a clamp is stated).
#include "region_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::disp {
namespace {

// Converts pixels between colour spaces in two steps: ToBgr brings the source to 24-bit BGR and
// FromBgr takes that to the target, with BGR sources skipping the first step. Y_ConvertColorSpace
// checks the arguments and runs both over a buffer, while Y_RGBtoHSV and Y_HSVtoRGB handle one
// packed colour with the same HSV helpers. The divisions truncate, so a round trip may not give
// back the exact bytes.
inline uint8_t B8(int v) { return static_cast<uint8_t>(v & 0xFF); }
inline int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Little-endian on any host, and signed: the bytes FF FF read as -1, which the colour differences
// need.
int16_t Get16(const uint8_t *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t *p, int v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

} // namespace

// Packs hue in the low byte, then saturation, then value. Pure green gives hue 85, saturation 255
// and value 255, so 0xFFFF55.
uint32_t RgbToHsv(int R, int G, int B) {
    const int mn = std::min({R, G, B}), mx = std::max({R, G, B});
    // Greys leave here with hue and saturation 0, which also keeps zero out of every divisor
    // below.
    if (mn == mx) return static_cast<uint32_t>(mx) << 16;
    const int S = (mx - mn) * 255 / mx;
    int h;
    // The hue is in 1/256 degree: 30720 is 120 degrees, and the added 180 rounds the division by
    // 360 to nearest.
    if (B == mn)
        h = (G - mn) * 30720 / (G + R - 2 * mn) + 180;
    else if (R == mn)
        h = (B - mn) * 30720 / (B + G - 2 * mn) + 30900;
    else
        h = (R - mn) * 30720 / (B + R - 2 * mn) + 61620;
    // Hues just below the full circle round up to 256 and must wrap to 0: R 255, G 0, B 1 gives
    // 92220 / 360 = 256.
    const int H = (h / 360) & 0xFF;
    return static_cast<uint32_t>(H) | (static_cast<uint32_t>(S) << 8) | (static_cast<uint32_t>(mx) << 16);
}

void HsvToRgb(int H, int S, int V, int *R, int *G, int *B) {
    // Whole degrees, 0 to 358 for a byte hue. Hue 85 becomes 119, not 120, so pure green comes
    // back as R 2, G 255, B 0.
    const int a = (H * 360) >> 8;
    if (S == 0) {
        *R = *G = *B = V;
        return;
    }
    // m is the smallest channel and V the largest. Each branch below solves the hue ratio of
    // RgbToHsv for the middle channel, with a divisor of at least 60.
    const int m = (255 - S) * V / 255, d = V - m;
    int r, g, b;
    if (a <= 60) {
        r = V, g = m + d * a / (120 - a), b = m;
    } else if (a <= 120) {
        r = m + d * (120 - a) / a, g = V, b = m;
    } else if (a <= 180) {
        r = m, g = V, b = m + d * (a - 120) / (240 - a);
    } else if (a <= 240) {
        r = m, g = m + d * (240 - a) / (a - 120), b = V;
    } else if (a <= 300) {
        r = m + d * (a - 240) / (360 - a), g = m, b = V;
    } else {
        r = V, g = m, b = m + d * (360 - a) / (a - 240);
    }
    *R = B8(r), *G = B8(g), *B = B8(b);
}

namespace {

void RgbToHls(int R, int G, int B, uint8_t *out) {
    const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const int L = (mx + mn) / 2;
    int S = 0, H = 0;
    // Neither divisor can be 0 when mx and mn differ: their sum is at least 1 and at most 509.
    if (mx != mn) S = L <= 127 ? (mx - mn) * 255 / (mx + mn) : (mx - mn) * 255 / (510 - mx - mn);
    if (S != 0) {
        const int d = mx - mn;
        int h;
        if (mx == R)
            h = (G - B) * 255 / (6 * d);
        else if (mx == G)
            h = (B - R) * 255 / (6 * d) + 85;
        else
            h = (R - G) * 255 / (6 * d) + 170;
        // The circle has 255 steps here, not 256. Magenta gives -42 and becomes 213.
        if (h < 0) h += 255;
        H = h;
    }
    out[0] = B8(H), out[1] = B8(L), out[2] = B8(S);
}

// Reads one channel off the hue circle: it climbs from m1 to m2 up to 42, holds to 127, falls
// until 170 and stays at m1 for the rest.
int HlsChannel(int m1, int m2, int t) {
    while (t < 0) t += 255;
    while (t > 255) t -= 255;
    if (t <= 42) return m1 + (m2 - m1) * t * 6 / 255;
    if (t <= 127) return m2;
    if (t <= 170) return m1 + (m2 - m1) * (170 - t) * 6 / 255;
    return m1;
}

void HlsToRgb(int H, int L, int S, uint8_t *bgr) {
    if (S == 0) {
        bgr[0] = bgr[1] = bgr[2] = B8(L);
        return;
    }
    const int m2 = L <= 127 ? L * (S + 255) / 255 : L + S - L * S / 255;
    const int m1 = 2 * L - m2;
    // The channels are the same curve read a third of the circle (85 steps) apart.
    bgr[0] = B8(HlsChannel(m1, m2, H - 85));
    bgr[1] = B8(HlsChannel(m1, m2, H));
    bgr[2] = B8(HlsChannel(m1, m2, H + 85));
}

void ToBgr(const uint8_t *s, uint8_t *d, int count, int from) {
    for (int i = 0; i < count; ++i, d += 3) {
        switch (from) {
        case CS_YUV: {
            const uint8_t *p = s + 6 * i;
            const int Y = Get16(p), BY = Get16(p + 2), RY = Get16(p + 4);
            // The stored words are Y, B-Y and R-Y with 16384 as full scale, so adding Y restores
            // blue and red; green then follows from the luma weights 587, 299 and 114.
            const int Bp = Y + BY, Rp = Y + RY;
            d[0] = B8(Bp * 255 / 16384);
            d[2] = B8(Rp * 255 / 16384);
            d[1] = B8((1000 * Y - 299 * Rp - 114 * Bp) / 587 * 255 / 16384);
            break;
        }
        case CS_CMYK: {
            const uint8_t *p = s + 4 * i;
            const int C = p[0], M = p[1], Y = p[2], K = p[3];
            // Ink and black together can exceed 255, so this is clamped: Y 200 with K 100 gives 0
            // instead of wrapping to 211.
            d[0] = static_cast<uint8_t>(Clamp255(255 - Y - K));
            d[1] = static_cast<uint8_t>(Clamp255(255 - M - K));
            d[2] = static_cast<uint8_t>(Clamp255(255 - C - K));
            break;
        }
        case CS_HSV: {
            const uint8_t *p = s + 3 * i;
            int R, G, B;
            HsvToRgb(p[0], p[1], p[2], &R, &G, &B);
            d[0] = B8(B), d[1] = B8(G), d[2] = B8(R);
            break;
        }
        case CS_HLS: {
            const uint8_t *p = s + 3 * i;
            HlsToRgb(p[0], p[1], p[2], d);
            break;
        }
        case CS_YIQ: {
            const uint8_t *p = s + 6 * i;
            const int Y = Get16(p), I = Get16(p + 2), Q = Get16(p + 4);
            d[0] = B8((1008 * Y - 1110 * I + 1700 * Q) / 1000 * 255 / 16384);
            d[1] = B8((997 * Y - 271 * I - 645 * Q) / 1000 * 255 / 16384);
            d[2] = B8((1003 * Y + 955 * I + 618 * Q) / 1000 * 255 / 16384);
            break;
        }
        // Relies on the caller having checked the range, as any other value would be read as CMY.
        default: { // CS_CMY
            const uint8_t *p = s + 3 * i;
            d[0] = B8(255 - p[2]), d[1] = B8(255 - p[1]), d[2] = B8(255 - p[0]);
            break;
        }
        }
    }
}

void FromBgr(const uint8_t *s, uint8_t *d, int count, int to) {
    if (to == CS_BGR) {
        // memmove lets source and destination overlap when nothing is converted.
        std::memmove(d, s, static_cast<size_t>(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i, s += 3) {
        // Reading the pixel first allows three-byte targets to be written in place. CMYK, YUV and
        // YIQ write more bytes than they read, so from a BGR source their buffers must not
        // overlap.
        const int B = s[0], G = s[1], R = s[2];
        switch (to) {
        case CS_YUV: {
            // Truncation here and in ToBgr costs one step for blue and red between 1 and 254: 128
            // becomes 8224 and returns as 127.
            const int Bp = B * 16384 / 255, Gp = G * 16384 / 255, Rp = R * 16384 / 255;
            const int Y = (587 * Gp + 299 * Rp + 114 * Bp) / 1000;
            uint8_t *p = d + 6 * i;
            Put16(p, Y), Put16(p + 2, Bp - Y), Put16(p + 4, Rp - Y);
            break;
        }
        case CS_CMYK: {
            // The shared part of the inks moves to K: R 200, G 100, B 50 gives 0, 100, 150, 55.
            const int C = 255 - R, M = 255 - G, Y = 255 - B, K = std::min({C, M, Y});
            uint8_t *p = d + 4 * i;
            p[0] = B8(C - K), p[1] = B8(M - K), p[2] = B8(Y - K), p[3] = B8(K);
            break;
        }
        case CS_HSV: {
            const uint32_t v = RgbToHsv(R, G, B);
            uint8_t *p = d + 3 * i;
            p[0] = B8(static_cast<int>(v)), p[1] = B8(static_cast<int>(v >> 8)), p[2] = B8(static_cast<int>(v >> 16));
            break;
        }
        case CS_HLS: RgbToHls(R, G, B, d + 3 * i); break;
        case CS_YIQ: {
            const int Bp = B * 16384 / 255, Gp = G * 16384 / 255, Rp = R * 16384 / 255;
            uint8_t *p = d + 6 * i;
            Put16(p, (587 * Gp + 114 * Bp + 299 * Rp) / 1000);
            Put16(p + 2, (596 * Rp - 321 * Bp - 275 * Gp) / 1000);
            Put16(p + 4, (311 * Bp + 212 * Rp - 528 * Gp) / 1000);
            break;
        }
        default: { // CS_CMY
            uint8_t *p = d + 3 * i;
            p[0] = B8(255 - R), p[1] = B8(255 - G), p[2] = B8(255 - B);
            break;
        }
        }
    }
}

} // namespace
} // namespace yx::disp

using namespace yx::disp;

YX_API int Y_ConvertColorSpace(const void *pSource, void *pDestination, int nCount, int nFrom, int nTo) try {
    // The unsigned cast rejects negative codes in the same test.
    if (static_cast<unsigned>(nFrom) > CS_CMY) return kBadArg;
    if (!pSource || !pDestination || nCount < 0) return kBadArg;
    const uint8_t *bgr = static_cast<const uint8_t *>(pSource);
    std::vector<uint8_t> mid;
    if (nFrom != CS_BGR) {
        try {
            mid.resize(static_cast<size_t>(nCount) * 3);
        } catch (...) {
            // Caught here so that a failed allocation has its own result code.
            return kNoMemory;
        }
        ToBgr(bgr, mid.data(), nCount, nFrom);
        bgr = mid.data();
    }
    // Checked before anything is written, so a bad target leaves the destination untouched.
    if (static_cast<unsigned>(nTo) > CS_CMY) return kBadArg;
    FromBgr(bgr, static_cast<uint8_t *>(pDestination), nCount, nTo);
    return kOk;
} YX_CATCH(-1)

YX_API uint32_t Y_RGBtoHSV(COLORREF crColor) try {
    return RgbToHsv(GetRValue(crColor), GetGValue(crColor), GetBValue(crColor));
} YX_CATCH(0)

YX_API COLORREF Y_HSVtoRGB(uint32_t uHSV) try {
    int R, G, B;
    // The top byte of uHSV is ignored.
    HsvToRgb(static_cast<int>(uHSV & 0xFF), static_cast<int>((uHSV >> 8) & 0xFF), static_cast<int>((uHSV >> 16) & 0xFF),
             &R, &G, &B);
    return RGB(R, G, B);
} YX_CATCH(0)
