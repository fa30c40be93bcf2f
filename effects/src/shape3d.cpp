// Three-dimensional shapes: shadow, bands, border, fill and background
// composed off-screen and copied back in one piece, so the target is read
// once and written once.
#include "effects.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace yx::efx {
namespace {

using i64 = int64_t;

constexpr DWORD kBrushWhereBlack = 0x00B8074A; // the brush where the source is black, else the destination
constexpr DWORD kClearPattern = 0x000A0329;    // destination AND NOT pattern
constexpr DWORD kOrPattern = 0x00FA0089;       // destination OR pattern
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

bool FrameInside(uint32_t s) { return s == 1000 || s == 1001 || s == 2000 || s == 2001 || s == 7000 || s == 8000; }
bool SquareOrRectangle(uint32_t s) { return s == 1000 || s == 2000; }

int I(i64 v) { return static_cast<int>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

struct Rc {
    i64 l = 0, t = 0, r = 0, b = 0;
    i64 W() const { return r - l; }
    i64 H() const { return std::llabs(b - t); }
    Rc Shrunk(i64 n) const { return {l + n, t + n, r - n, b - n}; }
    Rc Moved(i64 dx, i64 dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
    RECT Get() const { return RECT{I(l), I(t), I(r), I(b)}; }
};

// GDI objects made during one call, deleted together at its end.
class Made {
public:
    template <class T> T Keep(T h) {
        if (h) objects_.push_back(reinterpret_cast<HGDIOBJ>(h));
        return h;
    }
    ~Made() {
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) ::DeleteObject(*it);
    }

private:
    std::vector<HGDIOBJ> objects_;
};

// A memory DC with a bitmap of its own: a 1-bit mask filled white, or a
// copy of a DC's area.
class Layer {
public:
    Layer(HDC like, i64 w, i64 h, bool mono) {
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
        dc_ = CreateCompatibleDC(like);
        bm_ = mono ? CreateBitmap(I(w), I(h), 1, 1, nullptr) : CreateCompatibleBitmap(like, I(w), I(h));
        if (!dc_ || !bm_) return;
        old_ = SelectObject(dc_, bm_);
        if (mono) PatBlt(dc_, 0, 0, I(w), I(h), WHITENESS);
    }
    ~Layer() {
        if (dc_ && old_) SelectObject(dc_, old_);
        if (bm_) DeleteObject(bm_);
        if (dc_) DeleteDC(dc_);
    }
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;
    HDC dc() const { return old_ ? dc_ : nullptr; }

private:
    HDC dc_ = nullptr;
    HBITMAP bm_ = nullptr, old_ = nullptr;
};

struct Objects {
    HPEN nullPen = nullptr, border = nullptr, blackMask = nullptr, whiteMask = nullptr;
    HBRUSH fill = nullptr, mask = nullptr;
};

struct Job {
    HDC work;
    uint32_t shape;
    const RECT *caller;
    HRGN rgn;
    COLORREF crBorder;
    uint32_t borderStyle, borderWidth;
    Objects o;
};

// The shape drawn black into a mask with the black mask pen.
void MaskShape(const Job &j, HDC mask, const Rc &r) {
    if (!mask) return;
    HBRUSH ob = SelectObject(mask, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HPEN op = j.o.blackMask ? SelectObject(mask, j.o.blackMask) : nullptr;
    const int fm = SetPolyFillMode(mask, WINDING);
    const RECT rc = r.Get();
    EfxDrawShape(mask, j.shape, &rc, j.rgn, j.caller, kBlack, j.borderStyle, j.borderWidth);
    SetPolyFillMode(mask, fm);
    if (op) SelectObject(mask, op);
    SelectObject(mask, ob);
}

// The colour painted on the work DC where the mask (w x h from its origin)
// is black.
void Through(HDC work, HDC mask, i64 x, i64 y, i64 w, i64 h, COLORREF colour) {
    if (!mask) return;
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush) return;
    HBRUSH old = SelectObject(work, brush);
    BitBlt(work, I(x), I(y), I(w), I(h), mask, 0, 0, kBrushWhereBlack);
    SelectObject(work, old);
    DeleteObject(brush);
}

// The diagonal joints of a band's two copies at the top-right and
// bottom-left corners of n.
void Seams(HDC work, const Rc &n, i64 a, COLORREF c1, COLORREF c2) {
    HPEN op = SelectObject(work, reinterpret_cast<HPEN>(GetStockObject(NULL_PEN)));
    const int fm = SetPolyFillMode(work, WINDING);
    auto quad = [&](COLORREF c, std::initializer_list<std::pair<i64, i64>> pts) {
        POINT p[4];
        int k = 0;
        for (const auto &[x, y] : pts) p[k++] = POINT{I(x), I(y)};
        HBRUSH brush = CreateSolidBrush(c);
        if (!brush) return;
        HBRUSH ob = SelectObject(work, brush);
        Polygon(work, p, 4);
        SelectObject(work, ob);
        DeleteObject(brush);
    };
    quad(c1, {{n.r, n.t}, {n.r + 2 * a, n.t}, {n.r + a, n.t + a}, {n.r, n.t + a}});
    quad(c2, {{n.r + 2 * a, n.t}, {n.r + 2 * a, n.t + 2 * a}, {n.r + a, n.t + 2 * a}, {n.r + a, n.t + a}});
    quad(c1, {{n.l, n.b}, {n.l, n.b + 2 * a}, {n.l + a, n.b + a}, {n.l + a, n.b}});
    quad(c2, {{n.l, n.b + 2 * a}, {n.l + 2 * a, n.b + 2 * a}, {n.l + 2 * a, n.b + a}, {n.l + a, n.b + a}});
    SetPolyFillMode(work, fm);
    SelectObject(work, op);
}

// The seams' rectangle of a square or rectangle: the shape's own box,
// placed by the centre of a0 and moved by `by`.
Rc SeamBox(uint32_t shape, const Rc &a0, i64 by) {
    Rc n{0, 0, a0.W(), a0.H()};
    if (shape == 1000) {
        const i64 m = std::min(a0.W(), a0.H());
        n = {0, 0, m, m};
    }
    return n.Moved((a0.r + a0.l - n.r) / 2 + by, (a0.t + a0.b - n.b) / 2 + by);
}

// Tiles of the image rectangle over [ox, w) x [oy, h) of dst.
void Tile(HDC dst, i64 ox, i64 oy, i64 w, i64 h, HDC image, const RECT &ir, DWORD rop) {
    if (!image) return;
    const i64 iw = i64{ir.right} - ir.left, ih = std::llabs(i64{ir.bottom} - ir.top);
    if (iw <= 0 || ih <= 0) return;
    for (i64 y = oy; y < h;) {
        const i64 th = std::min(h - y, ih);
        for (i64 x = ox; x < w;) {
            const i64 tw = std::min(w - x, iw);
            BitBlt(dst, I(x), I(y), I(tw), I(th), image, ir.left, ir.top, rop);
            x += tw;
        }
        y += th;
    }
}

// The background through the gaps: a mask of r's size where the fill
// pattern and the border are white, the rest of the shape black; the
// background then replaces the black pixels over r.
void Gaps(const Job &j, HDC bg, const Rc &r) {
    Layer mask(j.work, r.W(), r.H(), true);
    HDC m = mask.dc();
    if (!m) return;
    if (j.o.mask) UnrealizeObject(reinterpret_cast<HGDIOBJ>(j.o.mask));
    SetBrushOrgEx(m, I(-r.l) & 7, I(-r.t) & 7, nullptr);
    HBRUSH ob = j.o.mask ? SelectObject(m, j.o.mask) : nullptr;
    HPEN op = j.o.whiteMask ? SelectObject(m, j.o.whiteMask) : nullptr;
    SetPolyFillMode(m, WINDING);
    SetBkMode(m, OPAQUE);
    SetBkColor(m, kBlack);
    const RECT rc = Rc{0, 0, r.W(), r.H()}.Get();
    EfxDrawShape(m, j.shape, &rc, j.rgn, j.caller, kWhite, j.borderStyle, j.borderWidth);
    if (op) SelectObject(m, op);
    if (ob) SelectObject(m, ob);
    EfxMaskedBlt(j.work, I(r.l), I(r.t), I(r.W()), I(r.H()), bg, I(r.l), I(r.t), m, 0, 0, kSrcCopy);
}

} // namespace
} // namespace yx::efx

using namespace yx::efx;

static int EfxDraw3dShapeBody(HDC hdc, uint32_t uShape, const RECT *pRect, COLORREF crBack, HDC hdcImage,
                            const RECT *pImageRect, uint32_t uBackStyle, COLORREF crFore, uint32_t uFillStyle,
                            COLORREF crBorder, uint32_t uBorderStyle, uint32_t uBorderWidth, COLORREF crInnerHilite,
                            COLORREF crInnerShadow, uint32_t uInnerStyle, uint32_t uInnerWidth,
                            COLORREF crOuterHilite, COLORREF crOuterShadow, uint32_t uOuterStyle,
                            uint32_t uOuterWidth, int32_t nShadowX, int32_t nShadowY, COLORREF crShadow, HRGN hRgn) {
    if (!hdc || !pRect) return -13;
    // styles without a drawing of their own are refused
    if (uBackStyle > 4 || uFillStyle > 7 || uBorderStyle > 5 || uInnerStyle > 2 || uOuterStyle > 2) return -13;
    const bool tiled = uBackStyle == 3 || uBackStyle == 4;
    // a tiled background needs an image to tile
    if (tiled && (!hdcImage || !pImageRect || IsRectEmpty(pImageRect))) return -13;

    const i64 W = i64{pRect->right} - pRect->left, H = std::llabs(i64{pRect->bottom} - pRect->top);
    if (W <= 0 || H <= 0) return 1;
    // widths past the shape's size change nothing but risk overflow
    const i64 cap = std::max(W, H);
    const i64 g = uOuterStyle ? std::min<i64>(uOuterWidth, cap) : 0;
    const i64 bw = std::min<i64>(uBorderWidth, cap);
    const i64 wi = uInnerStyle && uBorderStyle && SquareOrRectangle(uShape) ? std::min<i64>(uInnerWidth, cap) : 0;
    const i64 sx = nShadowX, sy = nShadowY;
    const bool shadow = sx || sy;

    // geometry, in work coordinates (the shape rectangle's top-left at 0, 0)
    Rc a{0, 0, W, H};
    i64 osx = 0, osy = 0;
    if (sx < 0) a.l -= sx, osx = sx - g;
    if (sx > 0) a.r -= sx, osx = sx + g;
    if (sy < 0) a.t -= sy, osy = sy - g;
    if (sy > 0) a.b -= sy, osy = sy + g;
    const Rc a0 = a.Shrunk(g);
    const Rc a1 = FrameInside(uShape) ? a0 : a0.Shrunk(bw / 2);
    const Rc in = a1.Shrunk(wi);
    const i64 tileX = std::max<i64>(0, -sx) + g + bw + wi, tileY = std::max<i64>(0, -sy) + g + bw + wi;
    // raised bands take the highlight first (up and left), inset ones the shadow
    const COLORREF outer1 = uOuterStyle == 2 ? crOuterHilite : crOuterShadow;
    const COLORREF outer2 = uOuterStyle == 2 ? crOuterShadow : crOuterHilite;
    const COLORREF inner1 = uInnerStyle == 2 ? crInnerHilite : crInnerShadow;
    const COLORREF inner2 = uInnerStyle == 2 ? crInnerShadow : crInnerHilite;

    // the work DC: the target's area under the target's palette
    Layer work(hdc, W, H, false);
    if (!work.dc()) return -1;
    HDC wdc = work.dc();
    HPALETTE pal = EfxPeekDcPalette(hdc), oldPal = nullptr;
    if (pal) oldPal = SelectPalette(wdc, pal, FALSE);
    BitBlt(wdc, 0, 0, I(W), I(H), hdc, pRect->left, pRect->top, kSrcCopy);

    Made made;
    Job j{wdc, uShape, pRect, hRgn, crBorder, uBorderStyle, static_cast<uint32_t>(bw), {}};

    // the background behind the fill's gaps
    // (none for the opaque style: its hatch gaps take the back colour)
    Layer background(hdc, uBackStyle == 1 ? 0 : W, H, false);
    HDC bg = background.dc();
    if (bg && uBackStyle != 3) BitBlt(bg, 0, 0, I(W), I(H), wdc, 0, 0, kSrcCopy);
    if (bg && (uBackStyle == 2 || uBackStyle == 4)) {
        HBRUSH dither = made.Keep(EfxCreateDitherBrush(0, 1));
        HBRUSH ob = dither ? SelectObject(bg, dither) : nullptr;
        if (uBackStyle == 2) {
            // the brush's pixels first cleared, then set to the back colour
            PatBlt(bg, 0, 0, I(W), I(H), kClearPattern);
            SetBkColor(bg, crBack);
            PatBlt(bg, 0, 0, I(W), I(H), kOrPattern);
        } else {
            Tile(bg, tileX, tileY, W, H, hdcImage, *pImageRect, kPassRop);
        }
        if (ob) SelectObject(bg, ob);
    }
    if (bg && uBackStyle == 3) Tile(bg, tileX, tileY, W, H, hdcImage, *pImageRect, kSrcCopy);

    // pens and brushes
    static const int kPenStyle[6] = {PS_NULL, PS_INSIDEFRAME, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    static const int kHatch[6] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    const int penStyle = kPenStyle[uBorderStyle];
    j.o.nullPen = reinterpret_cast<HPEN>(GetStockObject(NULL_PEN));
    j.o.border = made.Keep(CreatePen(penStyle, I(bw), crBorder));
    if (shadow || g > 0 || wi > 0) j.o.blackMask = made.Keep(CreatePen(penStyle, I(bw), kBlack));
    if (bg) j.o.whiteMask = made.Keep(CreatePen(penStyle, I(bw), kWhite));
    if (uFillStyle == 0) j.o.fill = made.Keep(CreateSolidBrush(crFore));
    else if (uFillStyle == 1) j.o.fill = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else j.o.fill = made.Keep(CreateHatchBrush(kHatch[uFillStyle - 2], crFore));
    if (bg) {
        if (uFillStyle == 0) j.o.mask = made.Keep(CreateSolidBrush(kWhite));
        else if (uFillStyle == 1) j.o.mask = made.Keep(CreateSolidBrush(kBlack));
        else j.o.mask = made.Keep(CreateHatchBrush(kHatch[uFillStyle - 2], kWhite));
    }

    // drop shadow of a square or rectangle: its own mask over the band too
    if (shadow && SquareOrRectangle(uShape)) {
        const Rc s = a0.Shrunk(-g);
        Layer m(wdc, s.W(), s.H(), true);
        MaskShape(j, m.dc(), Rc{0, 0, s.W(), s.H()});
        Through(wdc, m.dc(), s.l + sx, s.t + sy, s.W(), s.H(), crShadow);
    }
    // the band mask: the shadow of other shapes, and the outer band's copies
    if (shadow || g > 0) {
        Layer m(wdc, a0.W(), a0.H(), true);
        MaskShape(j, m.dc(), a1.Moved(-a0.l, -a0.t));
        if (shadow && !SquareOrRectangle(uShape))
            Through(wdc, m.dc(), a0.l + osx, a0.t + osy, a0.W(), a0.H(), crShadow);
        if (g > 0) {
            Through(wdc, m.dc(), a0.l - g, a0.t - g, a0.W(), a0.H(), outer1);
            Through(wdc, m.dc(), a0.l + g, a0.t + g, a0.W(), a0.H(), outer2);
        }
    }
    if (g > 0 && SquareOrRectangle(uShape)) {
        Rc n = SeamBox(uShape, a0, -g);
        i64 size = g;
        // without a border the copies meet a pixel further in
        if (uBorderStyle == 0) n.r -= 2, n.b -= 2, n.t -= 1, size = g + 1;
        Seams(wdc, n, size, outer1, outer2);
    }

    // the shape itself
    const int mode = uBackStyle == 1 ? OPAQUE : TRANSPARENT;
    auto drawMain = [&](const Rc &r, HPEN pen, uint32_t style, uint32_t width) {
        const int fm = SetPolyFillMode(wdc, WINDING), bm = SetBkMode(wdc, mode);
        const COLORREF bk = SetBkColor(wdc, crBack);
        HBRUSH ob = j.o.fill ? SelectObject(wdc, j.o.fill) : nullptr;
        HPEN op = pen ? SelectObject(wdc, pen) : nullptr;
        const RECT rc = r.Get();
        EfxDrawShape(wdc, uShape, &rc, hRgn, pRect, crBorder, style, width);
        if (op) SelectObject(wdc, op);
        if (ob) SelectObject(wdc, ob);
        SetBkColor(wdc, bk);
        SetBkMode(wdc, bm);
        SetPolyFillMode(wdc, fm);
    };
    drawMain(a1, j.o.border, uBorderStyle, static_cast<uint32_t>(bw));
    if (bg) Gaps(j, bg, a1);

    // the inner band inside the border, then the interior filled again
    if (wi > 0) {
        Layer m(wdc, in.W(), in.H(), true);
        MaskShape(j, m.dc(), Rc{0, 0, in.W(), in.H()}.Shrunk(bw));
        Through(wdc, m.dc(), in.l - wi, in.t - wi, in.W(), in.H(), inner1);
        Through(wdc, m.dc(), in.l + wi, in.t + wi, in.W(), in.H(), inner2);
        Seams(wdc, SeamBox(uShape, a0, -wi).Shrunk(wi + bw), wi, inner1, inner2);
        Rc refill = in.Shrunk(bw);
        refill.r += 1, refill.b += 1;
        drawMain(refill, j.o.nullPen, 0, 0);
        if (bg) Gaps(j, bg, in);
    }

    BitBlt(hdc, pRect->left, pRect->top, I(W), I(H), wdc, 0, 0, kSrcCopy);
    if (pal) SelectPalette(wdc, oldPal, FALSE);
    return 1;
}

YX_API int Y_EfxDraw3dShape(HDC hdc, uint32_t uShape, const RECT *pRect, COLORREF crBack, HDC hdcImage,
                            const RECT *pImageRect, uint32_t uBackStyle, COLORREF crFore, uint32_t uFillStyle,
                            COLORREF crBorder, uint32_t uBorderStyle, uint32_t uBorderWidth, COLORREF crInnerHilite,
                            COLORREF crInnerShadow, uint32_t uInnerStyle, uint32_t uInnerWidth,
                            COLORREF crOuterHilite, COLORREF crOuterShadow, uint32_t uOuterStyle,
                            uint32_t uOuterWidth, int32_t nShadowX, int32_t nShadowY, COLORREF crShadow, HRGN hRgn) try {
    return EfxDraw3dShapeBody(hdc, uShape, pRect, crBack, hdcImage, pImageRect, uBackStyle, crFore, uFillStyle, crBorder, uBorderStyle, uBorderWidth, crInnerHilite, crInnerShadow, uInnerStyle, uInnerWidth, crOuterHilite, crOuterShadow, uOuterStyle, uOuterWidth, nShadowX, nShadowY, crShadow, hRgn);
} YX_CATCH(-1)
