// Painting with an effect: the picture (a bitmap, a gradient or a pattern)
// is painted whole into a memory DC, which then is the source of the
// transition, so the transition reveals a finished picture.
#include "effects.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace yx::efx {

namespace {

// Absolute, so a rectangle with top and bottom exchanged still gives a usable bitmap height.
int Height(const RECT &r) { return std::abs(r.bottom - r.top); }

// A memory DC like hdc holding a bitmap of w x h; freed on leaving.
struct Offscreen {
    // A null dc is the one sign of failure: the constructor leaves it null if either the DC or the
    // bitmap can't be made, so callers must test it before drawing.
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    Offscreen(HDC hdc, int w, int h) {
        dc = CreateCompatibleDC(hdc);
        if (!dc) return;
        // Made compatible with hdc, not with dc: a fresh memory DC holds a monochrome bitmap, and
        // one modelled on it would be monochrome too.
        bm = CreateCompatibleBitmap(hdc, w, h);
        if (!bm) {
            DeleteDC(dc);
            dc = nullptr;
            return;
        }
        old = SelectObject(dc, bm);
    }
    ~Offscreen() {
        if (!dc) return;
        // The order matters: the bitmap has to be out of the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    // A copy would free the same handles twice. The picture is handed on by moving the unique_ptr
    // that holds it.
    Offscreen(const Offscreen &) = delete;
    Offscreen &operator=(const Offscreen &) = delete;
};

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The picture of the last Y_EfxPaintBitmap call while the thread holds it,
// with what it was painted from.
struct HeldPicture {
    // Says that the thread wants pictures kept; it may be true while no picture is there yet,
    // which is why the reuse test looks at off as well.
    bool hold = false;
    std::unique_ptr<Offscreen> off;
    // pal is owned here and stays selected in off->dc; oldPal is what it replaced there and is
    // needed to select it out again.
    HPALETTE pal = nullptr, oldPal = nullptr;
    HDC hdc = nullptr;
    struct_YORL_Bitmap bitmap{}; // the record as it was (pixels, palette, paint settings)
    // Compared as an address and never read through, so the bitmap may be gone by the time the
    // picture is dropped.
    const struct_YORL_Bitmap *pBitmap = nullptr;
    RECT src{}, srcClip{}, dst{}, area{};
    // These tell a null rectangle from one of all zeros, which would otherwise compare equal to
    // the stored default.
    bool hasSrc = false, hasSrcClip = false;
    uint32_t mode = 0;

    void Forget() {
        // The palette has to leave the DC while the DC still exists, so this comes before
        // off.reset(). The hold flag is left as it is, since dropping a stale picture does not end
        // the hold.
        if (off && pal) {
            SelectPalette(off->dc, oldPal, FALSE);
            DeleteObject(pal);
        }
        off.reset();
        pal = oldPal = nullptr;
        pBitmap = nullptr;
    }
    ~HeldPicture() { Forget(); }
};

HeldPicture &Held() {
    // One holder per thread, so no lock is needed, and its destructor frees a picture still held
    // when the thread ends.
    thread_local HeldPicture h;
    return h;
}

// The record as far as it shapes the picture (its row cache moves with
// every read), byte for byte: compared with memcmp, so its padding is copied
// too, which a plain assignment need not do.
void PictureFacts(const struct_YORL_Bitmap &b, struct_YORL_Bitmap *out) {
    std::memcpy(out, &b, sizeof *out);
    out->nCachedRowOffset = out->nCachedRow = 0;
}

bool SameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The transparent colour as the painted picture shows it.
void MatchPaintedColour(struct_YORL_Bitmap *bm, COLORREF *cr) {
    // With a paint table the picture's colours have been changed channel by channel, so the
    // transparent colour goes through the same table. An index form (0x01000000 set) is first
    // turned into RGB by way of the bitmap's palette.
    if ((bm->uFlags & BITMAP_PAINTLUT) && bm->pPaintLUT) {
        COLORREF c = *cr;
        if (c & 0x01000000u) {
            PALETTEENTRY pe{};
            if (GetPaletteEntries(bm->hPalette, c & 0xFF, 1, &pe) == 1) c = RGB(pe.peRed, pe.peGreen, pe.peBlue);
        }
        const uint8_t *t = bm->pPaintLUT;
        *cr = RGB(t[GetRValue(c)], t[GetGValue(c)], t[GetBValue(c)]);
    } else if (bm->nBitsPerPixel <= 8 && (*cr >> 24) == 0) {
        // Without a table, a plain RGB value for a bitmap of 8 bits or less becomes an index into
        // its palette. Deeper bitmaps and colours with a high byte set stay as given.
        EfxColorToPaletteIndex(bm, cr);
    }
}

} // namespace

void EfxMapPaintRect(struct_YORL_Bitmap *bm, const RECT *pSrc, const RECT *pSrcClip, const RECT *pDst,
                     const RECT *pClip, RECT *pOut) {
    // Missing rectangles fall back to the whole: the full bitmap, then the whole source for its
    // clip, and the destination for the destination clip.
    RECT S = pSrc ? *pSrc : RECT{0, 0, bm->nWidth, bm->nHeight};
    RECT SC = pSrcClip ? *pSrcClip : S;
    const RECT D = *pDst;
    RECT DC = pClip ? *pClip : D;
    // A clip that does not meet its rectangle becomes empty here.
    IntersectRect(&SC, &SC, &S);
    IntersectRect(&DC, &DC, &D);
    // Both go through the same conversion, so the clip can still be measured against the source
    // below.
    if (bm->nViewPerspective != 0) {
        Y_RectFromBitmap(bm, 0, &S);
        Y_RectFromBitmap(bm, 0, &SC);
    }
    *pOut = RECT{0, 0, 0, 0};
    // 64-bit products: 32-bit ones overflow on pictures or destinations
    // beyond about 46,000 pixels
    const int64_t dw = static_cast<int64_t>(D.right) - D.left, dh = std::abs(static_cast<int64_t>(D.bottom) - D.top);
    const int64_t sw = static_cast<int64_t>(S.right) - S.left, sh = std::abs(static_cast<int64_t>(S.bottom) - S.top);
    // The zero rectangle set above is the answer if there is nothing to scale, and it keeps the
    // divisions below from dividing by zero.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // each edge one truncating division after the comparison; the vertical
    // ones anchored on the bottom edges
    pOut->left = Clamp32(std::max(sw * D.left + dw * (static_cast<int64_t>(SC.left) - S.left), sw * DC.left) / sw);
    pOut->top = Clamp32(std::max(sh * D.bottom + dh * (static_cast<int64_t>(SC.top) - S.bottom), sh * DC.top) / sh);
    pOut->right = Clamp32(std::min(sw * D.left + dw * (static_cast<int64_t>(SC.right) - S.left), sw * DC.right) / sw);
    pOut->bottom =
        Clamp32(std::min(sh * D.bottom + dh * (static_cast<int64_t>(SC.bottom) - S.bottom), sh * DC.bottom) / sh);
}

int EfxColorToPaletteIndex(struct_YORL_Bitmap *bm, COLORREF *pColour) {
    RGBQUAD entries[256] = {};
    const int n = Y_GetPaletteEntries(bm->hPalette, 0, std::clamp(bm->nColors, 0, 256), entries);
    // Leaves the colour untouched on failure, so a caller that ignores the result goes on with its
    // RGB value.
    if (n <= 0) return -13;
    const COLORREF c = *pColour;
    // only the entries read take part
    *pColour = 0x01000000u |
               static_cast<uint32_t>(Y_FindPaletteIndex(entries, std::min(n, 256), GetRValue(c), GetGValue(c), GetBValue(c)));
    return 1;
}

} // namespace yx::efx

using namespace yx::efx;

static int EfxPaintBitmapBody(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                            const RECT *pDst, const RECT *pDstClip, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay,
                            int nPass, uint32_t uMaxPass, BOOL fTransparency, COLORREF crTransparency,
                            uint32_t uWandWidth, COLORREF crWand, uint32_t uROP) {
    if (uMaxPass == 0) uMaxPass = 1;
    if (!pBitmap || !hdc || !pDst || !(pBitmap->uFlags & BITMAP_ALLOCATED) || uGrain == 0) return -13;
    // the clip box of the DC, narrowed to pDstClip
    RECT box, clipRect;
    // If the DC reports no usable clip region, pDstClip alone (or null) is what limits the
    // painting.
    const RECT *clip = pDstClip;
    const int type = GetClipBox(hdc, &box);
    if (type == SIMPLEREGION || type == COMPLEXREGION) {
        clipRect = box;
        if (pDstClip) IntersectRect(&clipRect, &box, pDstClip);
        clip = &clipRect;
    }
    RECT R;
    // R is the part of the destination that really changes, and the memory picture is made just
    // that large. An empty one counts as success.
    EfxMapPaintRect(pBitmap, pSrc, pSrcClip, pDst, clip, &R);
    if (IsRectEmpty(&R)) return 1;
    const int w = R.right - R.left, h = Height(R);
    // bitmaps of 8 bits or less are painted in colours, not palette indices
    const uint32_t oldMode = Y_SetDisplayMode(0x4, 0);
    HeldPicture &held = Held();
    // The picture is reused only if everything it was painted from matches. Effect, grain, pass,
    // transparency and raster operation are left out on purpose of the test: they shape the
    // reveal, so they may differ from pass to pass.
    const bool same = held.hold && held.off && held.pBitmap == pBitmap && held.hdc == hdc &&
                      [&] {
                          struct_YORL_Bitmap now;
                          PictureFacts(*pBitmap, &now);
                          return std::memcmp(&held.bitmap, &now, sizeof now) == 0;
                      }() &&
                      held.mode == oldMode &&
                      held.hasSrc == (pSrc != nullptr) && held.hasSrcClip == (pSrcClip != nullptr) &&
                      (!pSrc || SameRect(held.src, *pSrc)) && (!pSrcClip || SameRect(held.srcClip, *pSrcClip)) &&
                      SameRect(held.dst, *pDst) && SameRect(held.area, R);
    std::unique_ptr<Offscreen> off;
    HPALETTE pal = nullptr, oldPal = nullptr;
    int r = 1;
    if (same) {
        // Ownership leaves the holder for the length of the reveal. If the status callback ends
        // the hold meanwhile, Forget() finds nothing to free and the DC and palette in use here
        // stay alive.
        off = std::move(held.off);
        pal = held.pal, oldPal = held.oldPal;
        held.pal = held.oldPal = nullptr;
    } else {
        // The outdated picture is freed before the new one is allocated, so the two don't take up
        // memory together.
        held.Forget();
        off = std::make_unique<Offscreen>(hdc, w, h);
        if (!off->dc) {
            Y_SetDisplayMode(0xFFFFFFFFu, oldMode);
            return -1;
        }
        pal = Y_CreatePaintPalette(hdc, pBitmap);
        if (pal) {
            oldPal = SelectPalette(off->dc, pal, TRUE);
            RealizePalette(off->dc);
        }
        // The whole destination is shifted so that R's corner falls on (0, 0), which keeps the
        // scale of the full picture. With pDst from 100 to 300 and R.left = 150, D runs from -50
        // to 150, and C cuts off what lies outside the bitmap.
        RECT D{0, 0, pDst->right - pDst->left, Height(*pDst)};
        OffsetRect(&D, pDst->left - R.left, pDst->top - R.top);
        const RECT C{0, 0, w, h};
        r = Y_PaintDC(off->dc, pBitmap, pSrc, pSrcClip, &D, &C, kSrcCopy);
    }
    // Recorded now, because r is about to take the result of the reveal.
    const bool painted = r == 1;
    // The display mode goes back before the reveal, so that code run from there sees the caller's
    // setting.
    Y_SetDisplayMode(0xFFFFFFFFu, oldMode);
    if (r == 1) {
        if (fTransparency) MatchPaintedColour(pBitmap, &crTransparency);
        r = Y_EfxEffectBlt(hdc, R.left, R.top, R.right - R.left, R.bottom - R.top, off->dc, 0, 0, uEffect, uGrain,
                           uDelay, nPass, uMaxPass, fTransparency, crTransparency, uWandWidth, crWand, uROP);
    }
    // kept for the next pass when the picture was made (whatever the reveal
    // answered) and the thread still holds (the reveal's status callback
    // may have ended that)
    if (held.hold && painted) {
        held.off = std::move(off);
        held.pal = pal, held.oldPal = oldPal;
        held.hdc = hdc, held.pBitmap = pBitmap, held.mode = oldMode;
        PictureFacts(*pBitmap, &held.bitmap);
        held.hasSrc = pSrc != nullptr, held.hasSrcClip = pSrcClip != nullptr;
        held.src = pSrc ? *pSrc : RECT{}, held.srcClip = pSrcClip ? *pSrcClip : RECT{};
        held.dst = *pDst, held.area = R;
        return r;
    }
    // Not kept, so the palette is freed here; off follows at return, after the palette has been
    // selected out of its DC.
    if (pal) {
        SelectPalette(off->dc, oldPal, FALSE);
        DeleteObject(pal);
    }
    return r;
}

YX_API int Y_EfxPaintBitmap(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                            const RECT *pDst, const RECT *pDstClip, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay,
                            int nPass, uint32_t uMaxPass, BOOL fTransparency, COLORREF crTransparency,
                            uint32_t uWandWidth, COLORREF crWand, uint32_t uROP) try {
    return EfxPaintBitmapBody(hdc, pBitmap, pSrc, pSrcClip, pDst, pDstClip, uEffect, uGrain, uDelay, nPass, uMaxPass, fTransparency, crTransparency, uWandWidth, crWand, uROP);
} YX_CATCH(-1)

YX_API BOOL Y_EfxHoldPicture(BOOL fHold) try {
    HeldPicture &held = Held();
    // The former state is returned so that a nested user can put it back. Ending the hold frees
    // the picture at once, while holding again leaves an existing one in place.
    const BOOL was = held.hold ? TRUE : FALSE;
    if (!fHold) held.Forget();
    held.hold = fHold != FALSE;
    return was;
} YX_CATCH(FALSE)

static int EfxPaintTransitionBody(HDC hdc, uint32_t uTransition, COLORREF crBack, COLORREF crFore,
                                uint32_t uGradientSteps, const RECT *pRect, uint32_t uEffect, uint32_t uGrain,
                                uint32_t uDelay, int nPass, uint32_t uMaxPass, BOOL fTransparency,
                                COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand, uint32_t uROP) {
    if (uMaxPass == 0) uMaxPass = 1;
    if (!hdc || !pRect) return -13;
    if (IsRectEmpty(pRect)) return 1;
    const int w = pRect->right - pRect->left, h = Height(*pRect);
    // A local object, so the picture is freed on each return below; unlike the bitmap path,
    // nothing is kept between passes and each call fills it anew.
    Offscreen off(hdc, w, h);
    if (!off.dc) return -1;
    const RECT F{0, 0, w, h};
    // Codes from 1000 up are gradients and go through unchanged. Lower ones are patterns, passed
    // on one higher except for 0: 5 becomes 6.
    int r = uTransition >= 1000 ? Y_EfxGradientFillRect(off.dc, &F, uTransition, crBack, crFore, uGradientSteps)
                                : Y_EfxPatternFillRect(off.dc, &F, uTransition == 0 ? 0 : uTransition + 1, crBack, crFore);
    if (r == 1)
        r = Y_EfxEffectBlt(hdc, pRect->left, pRect->top, w, pRect->bottom - pRect->top, off.dc, 0, 0, uEffect, uGrain,
                           uDelay, nPass, uMaxPass, fTransparency, crTransparency, uWandWidth, crWand, uROP);
    return r;
}

YX_API int Y_EfxPaintTransition(HDC hdc, uint32_t uTransition, COLORREF crBack, COLORREF crFore,
                                uint32_t uGradientSteps, const RECT *pRect, uint32_t uEffect, uint32_t uGrain,
                                uint32_t uDelay, int nPass, uint32_t uMaxPass, BOOL fTransparency,
                                COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand, uint32_t uROP) try {
    return EfxPaintTransitionBody(hdc, uTransition, crBack, crFore, uGradientSteps, pRect, uEffect, uGrain, uDelay, nPass, uMaxPass, fTransparency, crTransparency, uWandWidth, crWand, uROP);
} YX_CATCH(-1)

static int PaintDCEffectBody(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                           const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect) {
    // A complete reveal in one call: grain 1, no delay, pass 1 of 1, no transparency and no wand.
    // Note that the raster operation and the effect change places in the argument list.
    return Y_EfxPaintBitmap(hdc, pBitmap, pSrc, pSrcClip, pDst, pDstClip, uEffect, 1, 0, 1, 1, FALSE, 0, 0, 0, uROP);
}

YX_API int Y_PaintDCEffect(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                           const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect) try {
    return PaintDCEffectBody(hdc, pBitmap, pSrc, pSrcClip, pDst, pDstClip, uROP, uEffect);
} YX_CATCH(-1)

static int PaintRgnDCEffectBody(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                              const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect) {
    if (!pBitmap) return -2;
    if (!pDst) return -13;
    HRGN rgn = nullptr;
    int del = 0;
    // del reports whether the region has to be deleted here; it is used after the region has been
    // selected.
    int r = Y_GetResizedRgnHandle(pBitmap, pSrc, pDst, &rgn, &del);
    if (r != 1) return r;
    // the clip box becomes the region's box: the transition covers it and
    // only the pixels inside the region change
    SaveDC(hdc);
    // SelectClipRgn works with a copy, so the region can go right away. The painting then finds
    // the region's box through GetClipBox, and RestoreDC brings back the caller's own clipping
    // whatever the result.
    SelectClipRgn(hdc, rgn);
    if (del) DeleteObject(rgn);
    r = Y_PaintDCEffect(hdc, pBitmap, pSrc, pSrcClip, pDst, pDstClip, uROP, uEffect);
    RestoreDC(hdc, -1);
    return r;
}

YX_API int Y_PaintRgnDCEffect(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                              const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect) try {
    return PaintRgnDCEffectBody(hdc, pBitmap, pSrc, pSrcClip, pDst, pDstClip, uROP, uEffect);
} YX_CATCH(-1)
