// Internals of the effects library: the context every transition stepper
// gets, the progress ticker, the pass delay and the shared GDI helpers.
#pragma once

#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <cstdint>
#include <vector>

namespace yx::efx {

constexpr DWORD kSrcCopy = 0x00CC0020;
// pattern bit 1 takes the source, 0 keeps the destination
constexpr DWORD kPassRop = 0x00CA0749;

struct EFXCONTEXT {
    HDC hdcDest;
    int32_t nXDest, nYDest, nWidth, nHeight;
    HDC hdcSrc;
    int32_t nXSrc, nYSrc;
    uint32_t uEffect, uGrain, uStepROP, uDelay, uWandWidth;
    COLORREF crWand;
    HDC hdcWand;
    HBITMAP hbmWand, hbmWandOld;
    HBRUSH hbrPassOld;
    HBITMAP hbmCompose, hbmComposeOld;
    // while a step is gathered: its copies, made together when it ends
    std::vector<YxBltCopy> *pStepCopies;
};

// Typed handles through the object calls: the previous object comes back as
// the type that was selected.
template <class T> T SelectObject(HDC dc, T h) {
    return reinterpret_cast<T>(::SelectObject(dc, reinterpret_cast<HGDIOBJ>(h)));
}
template <class T> BOOL DeleteObject(T h) { return ::DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }

// One copy (x, y, w, h) of the area from the same place of the source.
inline void Copy(const EFXCONTEXT *c, int x, int y, int w, int h) {
    if (c->pStepCopies)
        c->pStepCopies->push_back({c->nXDest + x, c->nYDest + y, w, h, c->nXSrc + x, c->nYSrc + y});
    else
        BitBlt(c->hdcDest, c->nXDest + x, c->nYDest + y, w, h, c->hdcSrc, c->nXSrc + x, c->nYSrc + y, c->uStepROP);
}

void EfxDelay(uint32_t ms);

// Progress of one stepper over N steps; each answer other than 1 stops it.
class Ticker {
public:
    explicit Ticker(const EFXCONTEXT *c) : ctx_(c) { cb_ = Y_GetStatusCallBack(&user_); }
    // Reports 0 (when a callback is set).
    int Start(uint32_t n);
    // After a step's painting: reports, then the pass delay (unless stopped).
    int Step();
    // As Step, without the delay.
    int Report();
    // As `count` steps that paint nothing and wait nothing: the same
    // reports, without going through each step.
    int Skip(uint64_t count);
    // The percentage reported last (0 without a callback).
    uint32_t Percent() const { return percent_; }
    // No callback to tell and no delay to wait: nothing can look between
    // two steps, so their copies may go to the platform together.
    bool Unpaced() const;

private:
    const EFXCONTEXT *ctx_;
    STATUSCALLBACK cb_ = nullptr;
    void *user_ = nullptr;
    uint32_t n_ = 1, q_ = 0, r_ = 0, percent_ = 0, carry_ = 0;
};

int EfxBltNone(EFXCONTEXT *c);
int EfxNoPicture(EFXCONTEXT *c);
int EfxZoomIn(EFXCONTEXT *c);
int EfxZoomOut(EFXCONTEXT *c);
int EfxDrip(EFXCONTEXT *c);
// Codes 2000-2042; 0 for a code it does not draw.
int EfxWipe(EFXCONTEXT *c, bool *handled);
int EfxWipeQuarters(EFXCONTEXT *c, int d1, int d2, int d3, int d4);

struct EFXQUARTERS {
    int32_t x[4], y[4], w[4], h[4], dir[4];
};
void EfxSplitQuarters(const EFXCONTEXT *c, int d1, int d2, int d3, int d4, EFXQUARTERS *q);

// One step of the diagonal staircase over the region (rx, ry, Wg x Hg):
// the cells of anti-diagonal `pos` / g, each followed by `mirror` of it.
enum class Mirror { None, Horizontal, Vertical, Point };
void Staircase(const EFXCONTEXT *c, int rx, int ry, int wg, int hg, int64_t pos, bool colsFromRight,
               bool rowsFromBottom, Mirror mirror);

HBRUSH EfxCreateDitherBrush(uint32_t k, uint32_t n);
int EfxMaskedBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HDC mask, int mx, int my, DWORD rop);
// The same through two scratch bitmaps and six copies: every case the
// one-pass path leaves (and the reference it is tested against).
int EfxMaskedBltCopies(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HDC mask, int mx, int my,
                       DWORD rop);
HPALETTE EfxGetDcPalette(HDC hdc);
HPALETTE EfxPeekDcPalette(HDC hdc);
int EfxMapDisplayColor(HDC hdc, COLORREF *pColour);
int EfxComposeTransparent(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, COLORREF colour, DWORD rop);

// The destination rectangle that a paint of the bitmap changes.
void EfxMapPaintRect(struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip, const RECT *pDst,
                     const RECT *pClip, RECT *pOut);
// An RGB colour to the palette-index form of the bitmap palette's nearest
// entry; 1, -13 when the palette cannot be read.
int EfxColorToPaletteIndex(struct_YORL_Bitmap *pBitmap, COLORREF *pColour);

// One shape code as the GDI primitive that draws it.
struct EFXSHAPEDRAW {
    enum { None, Rectangle, RoundRect, Ellipse, Pie, Polygon, Region };
    int kind = None;
    RECT r{};      // bounding rectangle (Rectangle, RoundRect, Ellipse, Pie; Region: the working rectangle)
    int32_t v[4]{}; // Pie: start and end radial points; RoundRect: corner ellipse in v[2], v[3]
    int nPoints = 0;
    POINT pts[64]{};
};
// false for a code that draws nothing.
bool EfxShapeGeometry(uint32_t uShape, const RECT &rc, EFXSHAPEDRAW *g);
// Draws the shape in *pRect with the DC's pen, brush and modes; 1 always.
// The region shape uses the region given over the caller's rectangle and
// frames it in the border colour when border style and width are not 0.
int EfxDrawShape(HDC hdc, uint32_t uShape, const RECT *pRect, HRGN hRgn, const RECT *pCaller, COLORREF crBorder,
                 uint32_t uBorderStyle, uint32_t uBorderWidth);
void EfxDrawRegionShape(HDC hdc, const RECT &rc, HRGN hRgn, const RECT *pCaller, COLORREF crBorder,
                        uint32_t uBorderStyle, uint32_t uBorderWidth);

} // namespace yx::efx
