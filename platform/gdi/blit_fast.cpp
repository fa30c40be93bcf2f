// Unscaled SRCCOPY without a clip region: rows copied as they are stored
// where source and destination store pixels alike, or looked up once per
// pixel from a palette source onto true colour. Anything else is left to the
// general engine (the caller falls back when this answers false).
#include "gdi.h"
#include "rows.h"

#include <cstring>

namespace yx::plat {
namespace {

bool SameColours(const Bitmap &s, const Bitmap &d) {
    if (s.colors.size() != d.colors.size()) return false;
    for (size_t i = 0; i < s.colors.size(); ++i)
        if (s.colors[i].rgbRed != d.colors[i].rgbRed || s.colors[i].rgbGreen != d.colors[i].rgbGreen ||
            s.colors[i].rgbBlue != d.colors[i].rgbBlue)
            return false;
    return true;
}

bool StandardTrueColour(const Bitmap &d) {
    if (d.bits == 24) return true;
    return d.bits == 32 && (d.compression != BI_BITFIELDS ||
                            (d.masks[0] == 0xFF0000 && d.masks[1] == 0xFF00 && d.masks[2] == 0xFF));
}

} // namespace

bool FastSourceCopy(const Bitmap &s, bool monoDevice, Bitmap &d, int x, int y, int sx, int sy, int x0, int x1, int y0,
                    int y1) {
    if (x1 <= x0 || y1 <= y0) return true;
    if (sx + x0 < 0 || sy + y0 < 0 || sx + x1 > s.width || sy + y1 > s.height) return false;
    if (!s.pixels || !d.pixels) return false;
    const int n = x1 - x0;
    if (s.bits == d.bits && s.bits >= 8 &&
        (s.bits == 24 || (s.bits == 8 ? SameColours(s, d) : std::memcmp(s.masks, d.masks, sizeof s.masks) == 0))) {
        const int bpp = s.bits / 8;
        for (int j = y0; j < y1; ++j)
            std::memmove(RowOf(d, y + j) + static_cast<size_t>(x + x0) * bpp,
                         RowOf(s, sy + j) + static_cast<size_t>(sx + x0) * bpp, static_cast<size_t>(n) * bpp);
        return true;
    }
    if (s.bits <= 8 && !monoDevice && (s.bits == 1 || s.bits == 4 || s.bits == 8) && StandardTrueColour(d)) {
        uint8_t lut[256][4] = {};
        for (size_t i = 0; i < s.colors.size() && i < 256; ++i)
            lut[i][0] = s.colors[i].rgbBlue, lut[i][1] = s.colors[i].rgbGreen, lut[i][2] = s.colors[i].rgbRed;
        const int step = d.bits / 8;
        for (int j = y0; j < y1; ++j) {
            const uint8_t *sr = RowOf(s, sy + j);
            uint8_t *dr = RowOf(d, y + j) + static_cast<size_t>(x + x0) * step;
            for (int i = 0; i < n; ++i, dr += step) {
                const int p = sx + x0 + i;
                const unsigned v = s.bits == 8 ? sr[p] : s.bits == 4 ? ((p & 1) ? sr[p >> 1] & 15 : sr[p >> 1] >> 4)
                                                                     : (sr[p >> 3] >> (7 - (p & 7))) & 1;
                dr[0] = lut[v][0], dr[1] = lut[v][1], dr[2] = lut[v][2];
            }
        }
        return true;
    }
    return false;
}

} // namespace yx::plat
