// Gradient and pattern fills of a rectangle.
#include "effects.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace yx::efx {
namespace {

// Fills a rectangle with a colour gradient or a hatch pattern. The gradient call checks the style,
// swaps the two colours for reversed styles, narrows the clip to the rectangle and then paints one
// solid-coloured band after another, with BandColour giving the colour and GradientBand the shape.
// Bands go from first to last because in several styles a later band covers the middle of the
// earlier ones. The gradient saves and restores the whole DC state, while the pattern fill puts
// back each setting it changed.
bool GradientSwapped(int s) {
    // An odd code is the even code before it with the colours reversed: 1001 paints the bands of
    // 1000 from the end colour to the start colour.
    if (s >= 1000 && s <= 1015) return s & 1;
    return (s >= 2004 && s <= 2007) || s == 3001 || s == 4001;
}
bool GradientKnown(int s) {
    return (s >= 1000 && s <= 1015) || (s >= 2000 && s <= 2007) || s == 3000 || s == 3001 || s == 4000 ||
           s == 4001 || (s >= 5000 && s <= 5007);
}

// Band i's component: c1 + i * (c2 - c1) / (n - 1), truncating toward zero.
uint32_t BandColour(COLORREF a, COLORREF b, int i, int n) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c1 = static_cast<int>(a >> shift & 0xFF), c2 = static_cast<int>(b >> shift & 0xFF);
        // Needs n of at least 2, which the caller checks. From 0 to 255 in 4 bands this gives 0,
        // 85, 170 and 255, so the last band has exactly the end colour.
        out |= static_cast<uint32_t>((c1 + i * (c2 - c1) / (n - 1)) & 0xFF) << shift;
    }
    return out;
}

// Saturates instead of wrapping, so that a huge rectangle does not come out on the wrong side of
// the origin.
int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Converting a double outside the range of int is undefined, so the clamp must come before the
// cast.
int Clamp32(double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); }

// One band; `rows` is the span of rows (from the rectangle's top) the clip
// box shows, so that work per row follows what can be seen.
void GradientBand(HDC dc, int left, int top, int64_t W, int64_t H, int style, int i, int n, double base,
                  int64_t rowLo, int64_t rowHi) {
    // Takes positions relative to the rectangle's top left and paints with the brush selected in
    // the DC.
    auto fill = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
        PatBlt(dc, Clamp32(left + x), Clamp32(top + y), Clamp32(w), Clamp32(h), PATCOPY);
    };
    const int64_t w = W, h = H, k = i, nn = n;
    const int geo = style >= 1000 && style <= 1015 ? style & ~1 : style;
    switch (geo) {
    // The width is the difference of two rounded edges, so neighbouring bands meet without a gap:
    // a width of 10 in 4 bands has edges 0, 2, 5, 7, 10.
    case 1000: fill(k * w / nn, 0, (k + 1) * w / nn - k * w / nn, h); break;
    case 1002: fill(0, k * h / nn, w, (k + 1) * h / nn - k * h / nn); break;
    // Nested bands: each is inset on both sides and covers the middle of the one before. At width
    // 100 with 5 bands the insets are 0, 10, 20, 30 and 40, leaving a last band 20 wide.
    case 1008: { const int64_t e = k * w / (2 * nn); fill(e, 0, w - 2 * e, h); break; }
    case 1010: { const int64_t e = k * h / (2 * nn); fill(0, e, w, h - 2 * e); break; }
    case 1004: case 1006: case 1012: case 1014: {
        const bool dbl = geo >= 1012;
        // A band holds the pixels whose x + j lies from S up to S + D. The doubled styles cover
        // half of the w + h range and paint the other half by mirroring; the others double S and D
        // to cross it all. With w + h of 10 and 5 bands, band 2 starts at 2 doubled and at 4
        // otherwise.
        int64_t S = k * (w + h) / (2 * nn), D = (k + 1) * (w + h) / (2 * nn) - S;
        if (!dbl) S *= 2, D *= 2;
        // 1005 and 1006 (geometry 1004 and 1006) mirror each row; 1014/1015 too
        const bool mirror = style == 1005 || style == 1006 || geo == 1014;
        int64_t j0, s0;
        // Starts at the first row where the band's left edge falls inside the width, skipping rows
        // with nothing to paint. In both cases j0 + s0 equals S.
        if (S < w) j0 = 0, s0 = S;
        else j0 = S - w + 1, s0 = w - 1;
        // the band's rows run from j0 while s > -D; the doubled form also
        // paints row h - 1 - j, so the mirrored span of visible rows counts
        auto rows = [&](int64_t lo, int64_t hi) {
            const int64_t end = std::min({h, hi, j0 + s0 + D});
            for (int64_t j = std::max(j0, lo); j < end; ++j) {
                const int64_t s = s0 - (j - j0);
                const int64_t x0 = std::max<int64_t>(s, 0), x1 = std::min<int64_t>(s + D, w);
                if (!dbl) {
                    if (mirror) fill(w - x1, j, x1 - x0, 1);
                    else fill(x0, j, x1 - x0, 1);
                } else if (!mirror) {
                    fill(x0, j, x1 - x0, 1);
                    fill(w - x1, h - 1 - j, x1 - x0, 1);
                } else {
                    fill(w - x1, j, x1 - x0, 1);
                    fill(x0, h - 1 - j, x1 - x0, 1);
                }
            }
        };
        rows(rowLo, rowHi);
        // Row j also paints row h - 1 - j, so rows whose mirror image is visible are needed too.
        // With h 100 and rows 0 to 9 visible, this adds rows 90 to 99. Rows in both spans are
        // painted twice in the same colour, which changes nothing.
        if (dbl) rows(h - rowHi, h - rowLo);
        break;
    }
    case 2000: case 2001: case 2002: case 2003: case 2004: case 2005: case 2006: case 2007: {
        auto U = [&](int64_t q) { return q * w / nn; };
        auto T = [&](int64_t q) { return q * h / nn; };
        // Each band is an L of one horizontal and one vertical strip, growing from a corner. The
        // strips reach back to the start of the previous band, so they overlap it at the bend.
        const int64_t u = U(k), t = T(k), v = U(k + 1) - u, o = T(k + 1) - t;
        const int64_t up = k ? U(k - 1) : 0, tp = k ? T(k - 1) : 0;
        switch (geo % 4) {
        case 0: fill(0, h - t - o, w - up, o), fill(w - u - v, 0, v, h - tp); break;
        // The vertical strip has the full height although it starts at tp, so it runs past the
        // bottom; the clip set by the caller cuts it off.
        case 1: fill(0, t, w - up, o), fill(w - u - v, tp, v, h); break;
        case 2: fill(up, h - t - o, w, o), fill(u, 0, v, h - tp); break;
        default: fill(up, t, w, o), fill(u, tp, v, h); break;
        }
        break;
    }
    case 3000: case 3001: {
        const int64_t e = k * w / (2 * nn), f = k * h / (2 * nn);
        fill(e, f, w - 2 * e, h - 2 * f);
        break;
    }
    case 4000: case 4001: {
        // The first band fills the whole rectangle, so the corners that the ellipses leave out
        // show the first colour.
        if (i == 0) {
            fill(0, 0, w, h);
            break;
        }
        const int64_t e = k * w / (2 * nn), f = k * h / (2 * nn);
        Ellipse(dc, Clamp32(left + e), Clamp32(top + f), Clamp32(left + w - e), Clamp32(top + h - f));
        break;
    }
    default: {
        // The radius is the longer side, so the wedges reach the corners: with only 2 bands a
        // wedge spans 90 degrees and its flat edge is still about 0.71 R from the centre, as far
        // as the corner of a square.
        const double R = static_cast<double>(std::max(W, H));
        const int64_t cx = W / 2, cy = H / 2;
        const double a = i * 3.1415926535 / n, b = (i + 1) * 3.1415926535 / n;
        auto P = [&](double t) {
            return POINT{Clamp32(static_cast<double>(left + cx) + std::trunc(R * std::cos(t))),
                         Clamp32(static_cast<double>(top + cy) - std::trunc(R * std::sin(t)))};
        };
        const POINT c{Clamp32(left + cx), Clamp32(top + cy)};
        // Two wedges per band, mirrored about the direction `base`, sweep half a turn each and
        // meet on the opposite side.
        const POINT t1[3] = {c, P(base + a), P(base + b)}, t2[3] = {c, P(base - a), P(base - b)};
        Polygon(dc, t1, 3);
        Polygon(dc, t2, 3);
        break;
    }
    }
}

} // namespace
} // namespace yx::efx

using namespace yx::efx;

static int EfxGradientFillRectBody(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crStart, COLORREF crEnd,
                                 uint32_t uSteps) {
    if (!hDC || !pRect || uSteps < 2 || uSteps > 256) return -13;
    const int64_t W = int64_t{pRect->right} - pRect->left, H = std::llabs(int64_t{pRect->bottom} - pRect->top);
    // Tested before the style, so an empty rectangle succeeds even with an unknown style.
    if (W == 0 || H == 0) return 1;
    const int style = static_cast<int>(uStyle);
    if (uStyle > 5007 || !GradientKnown(style)) return -13;
    if (GradientSwapped(style)) std::swap(crStart, crEnd);
    // The angle of the rectangle's diagonal, which lets styles 5004 to 5007 start exactly at a
    // corner: top left, bottom left, top right and bottom right. Style 5001 keeps 0 and starts to
    // the right.
    const double atn = std::atan2(static_cast<double>(H), static_cast<double>(W));
    double base = 0;
    switch (style) {
    case 5000: base = 3.1415926535; break;
    case 5002: base = 1.57079632675; break;
    case 5003: base = 4.71238898025; break;
    case 5004: base = 3.1415926535 - atn; break;
    case 5005: base = atn + 3.1415926535; break;
    case 5006: base = atn; break;
    case 5007: base = 6.283185307 - atn; break;
    default: break;
    }
    // Must come before the clip is changed, since RestoreDC brings the caller's clip back from
    // here.
    SaveDC(hDC);
    // the rows of the rectangle the DC's surface can show (the fill's own
    // clip replaces the DC's)
    SelectClipRgn(hDC, nullptr);
    RECT box{};
    int64_t rowLo = 0, rowHi = H;
    const int type = GetClipBox(hDC, &box);
    // With an empty or failed clip box the full span of rows stays.
    if (type == SIMPLEREGION || type == COMPLEXREGION) {
        const int64_t top = pRect->top; // the bands run down from it
        // For a top of 100, a height of 200 and a box ending at 150, only rows 0 to 49 are
        // visited.
        rowLo = std::max<int64_t>(0, int64_t{std::min(box.top, box.bottom)} - top);
        rowHi = std::min<int64_t>(H, int64_t{std::max(box.top, box.bottom)} - top);
    }
    HRGN clip = CreateRectRgn(pRect->left, pRect->top, pRect->right, pRect->bottom);
    SelectClipRgn(hDC, clip);
    const int n = static_cast<int>(uSteps);
    int result = 1;
    for (int i = 0; i < n; ++i) {
        HBRUSH br = CreateSolidBrush(BandColour(crStart, crEnd, i, n));
        if (!br) {
            result = -1;
            // Bands already painted stay; the clean-up below still runs.
            break;
        }
        HBRUSH oldBr = SelectObject(hDC, br);
        // Without the null pen, Ellipse and Polygon would outline each band in the DC's own pen.
        HGDIOBJ oldPen = ::SelectObject(hDC, GetStockObject(NULL_PEN));
        GradientBand(hDC, pRect->left, pRect->top, W, H, style, i, n, base, rowLo, rowHi);
        SelectObject(hDC, oldBr);
        DeleteObject(br);
        ::SelectObject(hDC, oldPen);
    }
    SelectClipRgn(hDC, nullptr);
    DeleteObject(clip);
    RestoreDC(hDC, -1);
    return result;
}

YX_API int Y_EfxGradientFillRect(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crStart, COLORREF crEnd,
                                 uint32_t uSteps) try {
    return EfxGradientFillRectBody(hDC, pRect, uStyle, crStart, crEnd, uSteps);
} YX_CATCH(-1)

static int EfxPatternFillRectBody(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crBack, COLORREF crFore) {
    if (!hDC || !pRect) return -13;
    const int w = pRect->right - pRect->left, h = std::abs(pRect->bottom - pRect->top);
    if (uStyle > 7) return -13;
    // Style 1 is an accepted style that paints nothing.
    if (uStyle == 1) return 1;
    if (uStyle == 0) {
        HBRUSH br = CreateSolidBrush(crBack);
        if (!br) return -1;
        HBRUSH old = SelectObject(hDC, br);
        PatBlt(hDC, pRect->left, pRect->top, w, h, PATCOPY);
        SelectObject(hDC, old);
        DeleteObject(br);
        return 1;
    }
    static const int kHatch[] = {HS_HORIZONTAL, HS_VERTICAL, HS_BDIAGONAL, HS_FDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    // Styles 0, 1 and those above 7 have returned by now, so the index runs from 0 to 5; style 4
    // takes HS_BDIAGONAL.
    HBRUSH br = CreateHatchBrush(kHatch[uStyle - 2], crFore);
    if (!br) return -1;
    // In opaque mode the gaps between the hatch lines take crBack; in transparent mode the old
    // pixels would show through.
    const int mode = SetBkMode(hDC, OPAQUE);
    HBRUSH old = SelectObject(hDC, br);
    const COLORREF bk = SetBkColor(hDC, crBack);
    PatBlt(hDC, pRect->left, pRect->top, w, h, PATCOPY);
    SetBkMode(hDC, mode);
    SetBkColor(hDC, bk);
    SelectObject(hDC, old);
    DeleteObject(br);
    return 1;
}

YX_API int Y_EfxPatternFillRect(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crBack, COLORREF crFore) try {
    return EfxPatternFillRectBody(hDC, pRect, uStyle, crBack, crFore);
} YX_CATCH(-1)
