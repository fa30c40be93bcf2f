// Text with relief and shadow copies, plain and turned.
#include "effects.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::efx {
namespace {

// StyleLayout takes style 11 through its default case, so both entry points turn away anything
// above this before calling it.
constexpr uint32_t kStyleMax = 11;

// One extra drawing of the string, moved by (x, y), in crShadow or else crHilite. The text itself
// is not in the list; Compose draws it last.
struct TextCopy {
    int x, y;
    bool shadow;
};

// Sums are made in 64 bits and saturate here, so an extreme depth pins an edge at the limit
// instead of wrapping round.
int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The block shadow's copies walk from (dx, dy) towards the text and stop at
// the first offset with a zero coordinate: max(|dx|, |dy|) copies, the major
// coordinate moving one a copy, the minor one floor(k * minor / major) times
// by copy k, as an error-accumulating line steps. Only the copies that can
// reach the DC's clip box are made, so the work follows what can be seen.
struct Walk {
    int64_t dx = 0, dy = 0;
    bool on = false;
};

// The offset of copy k, for k from 0 to major - 1. From (5, -3) the copies are (5, -3), (4, -3),
// (3, -2), (2, -2), (1, -1). Each follows from k alone, which is what lets VisibleWalk search by
// bisection. The caller must keep out a walk with both depths 0, as major divides.
void WalkAt(const Walk &w, int64_t k, int64_t *x, int64_t *y) {
    const int64_t ax = w.dx < 0 ? -w.dx : w.dx, ay = w.dy < 0 ? -w.dy : w.dy;
    const int64_t major = std::max(ax, ay), minor = std::min(ax, ay);
    const int64_t sx = w.dx > 0 ? -1 : 1, sy = w.dy > 0 ? -1 : 1;
    const int64_t diag = k * minor / major; // both below 2^32
    if (ay < ax) {
        *x = w.dx + sx * k, *y = w.dy + sy * diag;
    } else {
        *y = w.dy + sy * k, *x = w.dx + sx * diag;
    }
}

// Narrows [lo, hi) to where a predicate that changes at most once holds.
template <class P>
void Narrow(int64_t &lo, int64_t &hi, P holds) {
    if (lo >= hi) return;
    // With at most one change, equal answers at both ends settle the whole range: it stays as it
    // is or becomes empty.
    const bool first = holds(lo), last = holds(hi - 1);
    if (first && last) return;
    if (!first && !last) {
        hi = lo;
        return;
    }
    // Bisects until l and h are neighbours across the change. For [0, 8) and a predicate true
    // below 5, (l, h) goes (0, 7), (3, 7), (3, 5), (4, 5), and hi becomes 5.
    int64_t l = lo, h = hi - 1; // holds(l) != holds(h)
    while (h - l > 1) {
        const int64_t m = l + (h - l) / 2;
        (holds(m) == first ? l : h) = m;
    }
    if (first) hi = l + 1;
    else lo = h;
}

// The walk's copies whose ink box (where the text's pixels can be, moved by
// the copy's offset) meets the clip box, farthest first.
void VisibleWalk(const Walk &w, const RECT &ink, const RECT &clip, std::vector<TextCopy> &out) {
    // A walk that starts on an axis already has a zero coordinate, so it makes no copies; WalkAt
    // also never divides by 0 this way.
    if (!w.on || w.dx == 0 || w.dy == 0) return;
    const int64_t count = std::max(w.dx < 0 ? -w.dx : w.dx, w.dy < 0 ? -w.dy : w.dy);
    int64_t lo = 0, hi = count;
    auto at = [&](int64_t k, bool wantX) {
        int64_t x, y;
        WalkAt(w, k, &x, &y);
        return wantX ? x : y;
    };
    // x and y each run one way as k grows, so each one-sided test changes at most once, as Narrow
    // needs. A single overlap test could go false, true, false, and Narrow would then drop visible
    // copies. The tests are strict because right and bottom lie just outside a RECT.
    Narrow(lo, hi, [&](int64_t k) { return int64_t{ink.left} + at(k, true) < clip.right; });
    Narrow(lo, hi, [&](int64_t k) { return int64_t{ink.right} + at(k, true) > clip.left; });
    Narrow(lo, hi, [&](int64_t k) { return int64_t{ink.top} + at(k, false) < clip.bottom; });
    Narrow(lo, hi, [&](int64_t k) { return int64_t{ink.bottom} + at(k, false) > clip.top; });
    for (int64_t k = lo; k < hi; ++k) {
        int64_t x, y;
        WalkAt(w, k, &x, &y);
        out.push_back({Clamp32(x), Clamp32(y), true});
    }
}

// The DC's clip box; nothing when the DC has none to give.
RECT ClipOf(HDC hdc) {
    RECT c{};
    const int type = GetClipBox(hdc, &c);
    if (type != SIMPLEREGION && type != COMPLEXREGION) c = RECT{0, 0, 0, 0};
    return c;
}

RECT Grown(int64_t l, int64_t t, int64_t r, int64_t b, int64_t by) {
    return RECT{Clamp32(l - by), Clamp32(t - by), Clamp32(r + by), Clamp32(b + by)};
}

// Takes the depth off the side the shadow falls to, so text and shadow both fit the given
// rectangle. For 0-100 across, dx = -5 leaves 5-100 for the text and the shadow lands on 0-95. The
// 64-bit parameters keep the subtraction from overflowing.
void DepthRoom(RECT &t, int64_t dx, int64_t dy) {
    if (dx < 0)
        t.left = Clamp32(t.left - dx);
    else
        t.right = Clamp32(t.right - dx);
    if (dy < 0)
        t.top = Clamp32(t.top - dy);
    else
        t.bottom = Clamp32(t.bottom - dy);
}

void Inset(RECT &t, int l, int tp, int r, int b) {
    t.left = Clamp32(int64_t{t.left} + l), t.top = Clamp32(int64_t{t.top} + tp);
    t.right = Clamp32(int64_t{t.right} - r), t.bottom = Clamp32(int64_t{t.bottom} - b);
}

// The style's text rectangle and its copies in drawing order: the block
// walk's (made once the text's place is known) before `copies`.
void StyleLayout(uint32_t style, int dx, int dy, RECT &t, Walk &walk, std::vector<TextCopy> &copies) {
    // The room taken off t matches the offsets, so the moved copies stay inside the caller's
    // rectangle. Later copies cover earlier ones. Styles 8 to 11 repeat 1 to 4 with two pixels in
    // place of one.
    switch (style) {
    case 0: copies = {{0, 0, false}}; break;
    case 1: Inset(t, 0, 0, 1, 1), copies = {{1, 1, false}}; break;
    case 2: Inset(t, 1, 1, 1, 1), copies = {{-1, -1, true}, {1, 1, false}}; break;
    case 3: Inset(t, 1, 1, 0, 0), copies = {{-1, -1, false}}; break;
    case 4: Inset(t, 1, 1, 1, 1), copies = {{-1, -1, false}, {1, 1, true}}; break;
    case 5:
        DepthRoom(t, dx, dy);
        copies = {{dx, dy, true}};
        break;
    case 6:
        DepthRoom(t, dx, dy);
        walk = Walk{dx, dy, true};
        break;
    case 7: {
        Inset(t, 1, 1, 1, 1);
        DepthRoom(t, dx, dy);
        // The outline already takes one pixel around the text, so the walk starts one pixel beyond
        // the depth: -3 becomes -4, and 0 becomes 1. Neither coordinate can be zero, which
        // VisibleWalk would take as no walk.
        const int64_t gx = dx < 0 ? int64_t{dx} - 1 : int64_t{dx} + 1;
        const int64_t gy = dy < 0 ? int64_t{dy} - 1 : int64_t{dy} + 1;
        walk = Walk{gx, gy, true};
        for (TextCopy c : {TextCopy{-1, 0, false}, {1, 0, false}, {0, -1, false}, {0, 1, false}})
            copies.push_back(c);
        break;
    }
    case 8: Inset(t, 0, 0, 2, 2), copies = {{2, 2, false}}; break;
    case 9: Inset(t, 2, 2, 2, 2), copies = {{-2, -2, true}, {2, 2, false}}; break;
    case 10: Inset(t, 2, 2, 0, 0), copies = {{-2, -2, false}}; break;
    default: Inset(t, 2, 2, 2, 2), copies = {{-2, -2, false}, {2, 2, true}}; break;
    }
}

RECT Moved(RECT r, int x, int y) {
    OffsetRect(&r, x, y);
    return r;
}

int Height(const RECT &t) { return static_cast<int>(std::abs(int64_t{t.bottom} - t.top)); }

// The mask, the copies and the text itself; `out` draws the string into a
// rectangle of a DC. `font` is the font the target holds for the call.
template <class Out>
void Compose(HDC hdc, const RECT &r, const RECT &t, const std::vector<TextCopy> &copies, COLORREF crText,
             COLORREF crShadow, COLORREF crHilite, HFONT font, HDC fg, bool turned, Out out) {
    HDC maskDc = nullptr;
    HBITMAP mask = nullptr, maskOld = nullptr;
    const int w = t.right - t.left, h = Height(t);
    // With a foreground picture the text becomes a stencil: black glyphs on white in a one-bit
    // bitmap whose origin is the corner of t.
    if (fg) {
        maskDc = CreateCompatibleDC(hdc);
        mask = CreateBitmap(w, h, 1, 1, nullptr);
        if (maskDc && mask) {
            maskOld = SelectObject(maskDc, mask);
            PatBlt(maskDc, 0, 0, w, h, WHITENESS);
            SetTextColor(maskDc, RGB(0, 0, 0));
            SetBkMode(maskDc, TRANSPARENT);
            if (turned) SetTextAlign(maskDc, TA_LEFT | TA_TOP);
            // A new memory DC holds a default font, so the target's font is selected here to give
            // the mask the same glyphs as the copies.
            HFONT maskFont = font ? SelectObject(maskDc, font) : nullptr;
            out(maskDc, Moved(t, -t.left, -t.top));
            if (font) SelectObject(maskDc, maskFont);
        }
    }
    for (const TextCopy &c : copies) {
        SetTextColor(hdc, c.shadow ? crShadow : crHilite);
        out(hdc, Moved(t, c.x, c.y));
    }
    if (fg) {
        // The source offset ties the picture's origin to the corner of r, not t: with r.left = 10
        // and t.left = 12 the text starts at picture column 2. Insets and alignment thus do not
        // shift the picture.
        if (maskDc && mask)
            EfxMaskedBlt(hdc, t.left, t.top, w, h, fg, t.left - r.left, t.top - r.top, maskDc, 0, 0, kSrcCopy);
        // GDI does not delete a bitmap while a DC holds it, so the old one goes back first.
        if (maskOld) SelectObject(maskDc, maskOld);
        if (mask) DeleteObject(mask);
        if (maskDc) DeleteDC(maskDc);
    } else {
        SetTextColor(hdc, crText);
        out(hdc, t);
    }
}

// Half away from zero.
int Rnd(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

} // namespace
} // namespace yx::efx

using namespace yx::efx;

static int EfxDraw3dTextBody(HDC hdc, const char *pszText, const RECT *pRect, uint32_t uFlags, int32_t nDepthX,
                           int32_t nDepthY, COLORREF crText, COLORREF crShadow, COLORREF crHilite, HFONT hFont,
                           HDC hdcFore) {
    // The checks down to the style come before the DC is touched, so a refusal has nothing to
    // restore.
    if (!pszText || !pRect || !hdc) return -13;
    UINT format = DT_EXPANDTABS;
    switch (uFlags & 0xF0) {
    case 0x00: break;
    case 0x10: format |= DT_CENTER; break;
    case 0x20: format |= DT_RIGHT; break;
    default: return -13;
    }
    const uint32_t vert = uFlags & 0xF00;
    if (vert != 0 && vert != 0x100 && vert != 0x200) return -13;
    if (uFlags & 0x1000) format |= DT_WORDBREAK;
    const uint32_t style = uFlags & 0xF;
    if (style > kStyleMax) return -13;

    // the font the text is drawn in, lent to the mask as well
    HFONT oldFont = hFont ? SelectObject(hdc, hFont) : nullptr;
    HFONT used = hFont ? hFont : reinterpret_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
    // An opaque background would paint boxes over the copies drawn before.
    const int oldMode = SetBkMode(hdc, TRANSPARENT);

    RECT t = *pRect;
    Walk walk;
    std::vector<TextCopy> fixed, copies;
    StyleLayout(style, nDepthX, nDepthY, t, walk, fixed);
    // a depth that leaves the text no room: the text clips to nothing
    if (IsRectEmpty(&t)) {
        if (hFont) SelectObject(hdc, oldFont);
        SetBkMode(hdc, oldMode);
        return 1;
    }
    RECT calc = t;
    DrawTextA(hdc, pszText, -1, &calc, format | DT_CALCRECT);
    // Text taller than the rectangle is cut at the bottom in all three placements, since m then
    // equals the full height. A 40-high text in 0-100 lands on 0-40, 30-70 or 60-100.
    const int m = std::min(Height(t), calc.bottom - calc.top);
    if (vert == 0) {
        t.bottom = t.top + m;
    } else if (vert == 0x100) {
        t.top = static_cast<int>((int64_t{t.top} + t.bottom - m) / 2);
        t.bottom = t.top + m;
    } else {
        t.top = t.bottom - m;
    }
    if (walk.on) {
        // where the lines land in the rectangle, with a line's height of room
        // for overhangs
        const int64_t cw = int64_t{calc.right} - calc.left, tw = int64_t{t.right} - t.left;
        const int64_t left = (format & DT_CENTER) ? t.left + (tw - cw) / 2 : (format & DT_RIGHT) ? t.right - cw : t.left;
        TEXTMETRICA tm{};
        GetTextMetricsA(hdc, &tm);
        // The full text height counts here even where t was cut to m. A box too large only costs
        // unseen copies; one too small would lose visible ones.
        const RECT ink = Grown(left, t.top, left + cw, int64_t{t.top} + (calc.bottom - calc.top), tm.tmHeight + 2);
        VisibleWalk(walk, ink, ClipOf(hdc), copies);
    }
    // The walk's copies come first so that the outline of style 7 lies over its block shadow.
    copies.insert(copies.end(), fixed.begin(), fixed.end());
    const COLORREF oldColour = GetTextColor(hdc);
    Compose(hdc, *pRect, t, copies, crText, crShadow, crHilite, used, hdcFore, false, [&](HDC dc, RECT q) {
        DrawTextA(dc, pszText, -1, &q, format);
    });
    if (hFont) SelectObject(hdc, oldFont);
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    return 1;
}

// The work sits in a separate body so that all of it, with the vectors that can throw as they
// grow, runs inside this function try block.
YX_API int Y_EfxDraw3dText(HDC hdc, const char *pszText, const RECT *pRect, uint32_t uFlags, int32_t nDepthX,
                           int32_t nDepthY, COLORREF crText, COLORREF crShadow, COLORREF crHilite, HFONT hFont,
                           HDC hdcFore) try {
    return EfxDraw3dTextBody(hdc, pszText, pRect, uFlags, nDepthX, nDepthY, crText, crShadow, crHilite, hFont, hdcFore);
} YX_CATCH(-1)

static int EfxDrawRotated3dTextBody(HDC hdc, const char *pszText, const RECT *pRect, int32_t nAngle, uint32_t uFlags,
                                  int32_t nDepthX, int32_t nDepthY, COLORREF crText, COLORREF crShadow,
                                  COLORREF crHilite, HFONT hFont, HDC hdcFore) {
    // Tenths of a degree, as in LOGFONT, so 900 is a quarter turn counterclockwise.
    const double rad = nAngle * 0.0017453292519444444;
    const double s = std::sin(rad), c = std::cos(rad);
    if (nAngle == 0)
        return Y_EfxDraw3dText(hdc, pszText, pRect, uFlags, nDepthX, nDepthY, crText, crShadow, crHilite, hFont,
                               hdcFore);
    if (!pszText || !pRect || !hdc) return -13;
    const uint32_t style = uFlags & 0xF;
    if (style > kStyleMax) return -13;

    LOGFONTA lf{};
    HFONT base = hFont ? hFont : reinterpret_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
    HFONT turned = nullptr;
    // hFont itself is never selected: a turned font is made from its description, and this
    // function owns and deletes it. Escapement turns the line and orientation the glyphs; GDI's
    // default graphics mode needs them equal.
    if (GetObjectA(reinterpret_cast<HGDIOBJ>(base), sizeof lf, &lf) == static_cast<int>(sizeof lf)) {
        lf.lfEscapement = lf.lfOrientation = nAngle;
        turned = CreateFontIndirectA(&lf);
    }
    HFONT oldFont = turned ? SelectObject(hdc, turned) : nullptr;
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    // The start point computed below is the top left corner of the text's own cell, so a caller's
    // other alignment would misplace the run.
    const UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);

    RECT t = *pRect;
    Walk walk;
    std::vector<TextCopy> fixed, copies;
    StyleLayout(style, nDepthX, nDepthY, t, walk, fixed);
    const int len = static_cast<int>(strlen(pszText));
    SIZE ext{};
    GetTextExtentPoint32A(hdc, pszText, len, &ext);
    const double cx = ext.cx, cy = ext.cy, as = std::fabs(s), ac = std::fabs(c);
    // The upright box around the turned cell; GetTextExtentPoint32A measures the line as if
    // unturned. A 100 x 20 line at 300 (30 degrees) gives w2 = 97, h2 = 67.
    const int w2 = Rnd(cx * ac + cy * as), h2 = Rnd(cx * as + cy * ac);
    int x = 0, y = 0;
    const int64_t tw = int64_t{t.right} - t.left;
    if ((uFlags & 0xF0) == 0x10)
        x = static_cast<int>((tw - w2) / 2);
    else if ((uFlags & 0xF0) == 0x20)
        x = Clamp32(tw - w2);
    if ((uFlags & 0xF00) == 0x100)
        y = (Height(t) - h2) / 2;
    else if ((uFlags & 0xF00) == 0x200)
        y = Height(t) - h2;
    // Moves from the box's top left corner to the cell's start corner, which depends on the
    // quadrant. At 30 degrees the 100-wide line rises, so it starts 50 below the top of the box;
    // at 180 degrees it starts at the bottom right corner.
    if (s >= 0 && c >= 0) {
        y += Rnd(cx * as);
    } else if (s >= 0) {
        x += Rnd(cx * ac), y += h2;
    } else if (c >= 0) {
        x += Rnd(cy * as);
    } else {
        x += w2, y += Rnd(cy * ac);
    }
    if (walk.on) {
        // the turned run lies within its box's size around its start point
        const int64_t ox = int64_t{t.left} + x, oy = int64_t{t.top} + y;
        const RECT ink = Grown(ox - w2, oy - h2, ox + w2, oy + h2, std::max<int64_t>(ext.cy, 1) + 2);
        VisibleWalk(walk, ink, ClipOf(hdc), copies);
    }
    copies.insert(copies.end(), fixed.begin(), fixed.end());
    const COLORREF oldColour = GetTextColor(hdc);
    // x and y are relative to the corner of q, so one lambda serves the mask, where t sits at the
    // origin, as well as the moved copies and the text.
    Compose(hdc, *pRect, t, copies, crText, crShadow, crHilite, turned, hdcFore, true, [&](HDC dc, RECT q) {
        ExtTextOutA(dc, Clamp32(int64_t{x} + q.left), Clamp32(int64_t{q.top} + y), ETO_CLIPPED, &q, pszText,
                    static_cast<UINT>(len), nullptr);
    });
    // The font has to leave the DC before it can be deleted.
    if (turned) {
        SelectObject(hdc, oldFont);
        DeleteObject(turned);
    }
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    SetTextAlign(hdc, oldAlign);
    return 1;
}

YX_API int Y_EfxDrawRotated3dText(HDC hdc, const char *pszText, const RECT *pRect, int32_t nAngle, uint32_t uFlags,
                                  int32_t nDepthX, int32_t nDepthY, COLORREF crText, COLORREF crShadow,
                                  COLORREF crHilite, HFONT hFont, HDC hdcFore) try {
    return EfxDrawRotated3dTextBody(hdc, pszText, pRect, nAngle, uFlags, nDepthX, nDepthY, crText, crShadow, crHilite, hFont, hdcFore);
} YX_CATCH(-1)
