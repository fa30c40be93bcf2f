// The magnifying glass: a subclass of the caller's window that, while the
// left button is held, draws an enlarged piece of the bitmap under the
// pointer. In the extended mode the pixels of 8 x 8 blocks are asked of the
// application before they are shown for the first time.
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Runs a magnifying glass on a window by replacing its window procedure and keeping all state in a
// YorlMagData attached as a window property. A press captures the mouse and draws, moves redraw
// through DrawAt, and a release erases by invalidating what was covered; other messages go on to
// the previous procedure. With a callback, points over blocks not yet supplied are queued and the
// application is asked; its answers come back through Y_UpdateMagGlassExt, which stores the pixels
// and replays the queue in order. Stop frees the state, so code that may have reached it has to
// look the glass up again before using it.
constexpr const char *kProp = "YORLMAGDATA";
// Capacity of the queue of points waiting for an answer; the ring positions are taken modulo this.
constexpr int kRing = 500;
constexpr int kBlock = 8;

struct RingPoint {
    int32_t x, y;
};

// One per window, allocated by Y_StartMagGlassExt and freed by Stop. It lives in zeroed memory,
// and the clean-up depends on that: a null handle or pointer means there is nothing to release.
struct YorlMagData {
    uint32_t uReserved;
    HWND hWnd;
    WNDPROC pfnPrevious;
    HINSTANCE hInstance;
    HCURSOR hCursor;
    int32_t bActive;
    RECT rcDst;
    RECT rcGlass;
    int32_t nZoom;
    int32_t nWidth, nHeight;
    int32_t nLastX, nLastY;
    float fScale;
    // A copy of the caller's bitmap handle, shown in the plain mode; its region may be the
    // caller's own.
    struct_YORL_Bitmap Bitmap;
    RECT rcBitmap;
    HPEN hBorderPen;
    HBRUSH hBackBrush;
    int32_t bEllipse;
    int32_t nBorderSize;
    int32_t b3D;
    uint32_t uPaintFlags;
    COLORREF *pMaskColors;
    int32_t nMaskCount;
    // Working handles of ApplyMask, null outside it.
    HRGN hSavedA, hSavedB;
    int32_t nCrosshair;
    HPEN hCrossPen;
    int32_t bIgnoreRgn;
    int32_t bCenter;
    uint32_t uSavedStyle;
    MAGGLASSCALLBACKEXT pfnCallback;
    void *pCallbackData;
    uint32_t *pMsgRing;
    int32_t bSentToCallback;
    int32_t nMaskMode;
    RingPoint *pPointRing;
    // Running counters, not indices: write minus replay is the number of points waiting, and the
    // slot is the counter modulo kRing.
    int32_t nRingWrite, nRingReplay, nRingAnswer;
    // Answers still due after a release. Press starts no new glass until this is back at zero.
    int32_t nOutstanding;
    int32_t nShape;
    HRGN hCustomRgn;
    int32_t nStartWidth, nStartHeight;
    // One bit per 8 x 8 block, set once the application has supplied the block's pixels.
    uint8_t *pKnown;
    int32_t nBlocksAcross, nBlocksDown, nBlockCount;
    struct_YORL_Bitmap Private;
    // Number of coming answers that must not move the glass, since a newer point has already been
    // drawn.
    int32_t nMovesToSkip;
    // Zero unless the caller's bitmap was turned to TOP_LEFT at the start; FreeParts turns it
    // back.
    int32_t nSavedViewPerspective;
    // beyond the documented fields
    struct_YORL_Bitmap *pCaller; // turned back at stop
    int32_t bDrawn;              // a glass is on the window (rcGlass holds it)
    HBITMAP hSurface;            // the glass's drawing surface, kept between moves
    int32_t nSurfaceWidth, nSurfaceHeight;
};

LRESULT MagWndProc(HWND h, UINT m, WPARAM w, LPARAM l);

HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&MagWndProc)); }

// Null for a dead window as well as for one without a glass, so this also serves as the test for
// whether the glass survived a callback.
YorlMagData *Glass(HWND h) { return IsWindow(h) ? static_cast<YorlMagData *>(GetPropA(h, kProp)) : nullptr; }

bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

void DeleteGdi(HGDIOBJ o) {
    if (o) DeleteObject(o);
}

template <class T>
HGDIOBJ Obj(T h) {
    return reinterpret_cast<HGDIOBJ>(h);
}

// The bitmap the glass shows: the private one in the extended mode.
struct_YORL_Bitmap *Shown(YorlMagData *g) { return g->pfnCallback ? &g->Private : &g->Bitmap; }

// ---- the glass's shape -------------------------------------------------------

RECT GlassRect(const YorlMagData *g, int x, int y) {
    // The remainder of an odd size falls right and below: a width of 101 at x = 200 covers 150 to
    // 251.
    const int left = x - g->nWidth / 2, top = y - g->nHeight / 2;
    return RECT{left, top, left + g->nWidth, top + g->nHeight};
}

// The caller owns the region returned and deletes it.
HRGN ShapeRgn(const YorlMagData *g, const RECT &rc) {
    if (g->nShape == 1) return CreateEllipticRgn(rc.left, rc.top, rc.right, rc.bottom);
    if (g->nShape == 2 && g->hCustomRgn) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(r, g->hCustomRgn, nullptr, RGN_COPY);
        RECT box;
        GetRgnBox(g->hCustomRgn, &box);
        // The custom region may lie anywhere; its bounding box is moved so that its corner meets
        // that of rc.
        OffsetRgn(r, rc.left - box.left, rc.top - box.top);
        return r;
    }
    return CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom);
}

// Invalidates a region: inside the destination without erasing, the rest
// with erasing, each followed by an update of the window.
void InvalidateSplit(HWND h, const YorlMagData *g, HRGN r) {
    HRGN dst = CreateRectRgnIndirect(&g->rcDst);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    if (CombineRgn(part, r, dst, RGN_AND) != NULLREGION) {
        InvalidateRgn(h, part, FALSE);
        UpdateWindow(h);
    }
    if (CombineRgn(part, r, dst, RGN_DIFF) != NULLREGION) {
        InvalidateRgn(h, part, TRUE);
        UpdateWindow(h);
    }
    DeleteGdi(Obj(part));
    DeleteGdi(Obj(dst));
}

// ---- the mask ----------------------------------------------------------------

void ApplyMask(YorlMagData *g) {
    struct_YORL_Bitmap *b = Shown(g);
    // a region the glass made goes; one shared with the caller's bitmap is
    // only let go
    if (b->pRgn && (!g->pCaller || b->pRgn != g->pCaller->pRgn)) Y_FreeBitmapRgn(b);
    b->pRgn = nullptr;
    g->hSavedB = nullptr;
    // Fetched as a separate handle, so the mask can combine with the caller's region without
    // changing it.
    if (g->pCaller && g->pCaller->pRgn && !g->bIgnoreRgn) Y_GetBitmapRgnHandle(g->pCaller, nullptr, &g->hSavedB);
    if (g->nMaskMode == 1 && g->pMaskColors && g->nMaskCount > 0) {
        bool ok = true;
        for (int i = 0; i < g->nMaskCount && ok; ++i)
            ok = Y_SetBitmapRgnColor(b, g->pMaskColors[i], i ? Y_RGN_OR : Y_RGN_SET) == YX_OK;
        g->hSavedA = nullptr;
        if (ok && Y_GetBitmapRgnHandle(b, nullptr, &g->hSavedA) == YX_OK) {
            // The region so far holds the mask colours; its inverse is what stays visible. The
            // caller's region must be applied after the inversion, or it would be inverted too.
            ok = Y_SetBitmapRgnHandle(b, nullptr, g->hSavedA, Y_RGN_SETNOT) == YX_OK;
            if (ok && g->hSavedB) Y_SetBitmapRgnHandle(b, nullptr, g->hSavedB, Y_RGN_AND);
        }
        // A half-built mask is worse than none, so the glass then shows the bitmap unmasked.
        if (!ok) Y_FreeBitmapRgn(b);
    } else if (g->hSavedB) {
        Y_SetBitmapRgnHandle(b, nullptr, g->hSavedB, Y_RGN_SET);
    }
    DeleteGdi(Obj(g->hSavedA));
    DeleteGdi(Obj(g->hSavedB));
    g->hSavedA = g->hSavedB = nullptr;
}

// ---- drawing -------------------------------------------------------------------

RECT SourceRect(const YorlMagData *g, int x, int y) {
    const float s = g->fScale > 0 ? g->fScale : 1.0f;
    RECT r;
    r.left = static_cast<LONG>((x - g->rcDst.left - g->nWidth / 2) / s);
    r.top = static_cast<LONG>((y - g->rcDst.top - g->nHeight / 2) / s);
    r.right = r.left + static_cast<LONG>(g->nWidth / s);
    r.bottom = r.top + static_cast<LONG>(g->nHeight / s);
    return r;
}

void DrawCrosshair(HDC dc, const YorlMagData *g) {
    if (!g->nCrosshair || !g->hCrossPen) return;
    const int w = g->nWidth, h = g->nHeight, cx = w / 2, cy = h / 2;
    HGDIOBJ old = SelectObject(dc, Obj(g->hCrossPen));
    // Mode 2 draws with the inverted pen colour, mode 3 inverts what is on the surface, and other
    // values draw the plain pen.
    const int mode = g->nCrosshair == 2 ? R2_NOTCOPYPEN : g->nCrosshair == 3 ? R2_NOT : R2_COPYPEN;
    const int oldRop = SetROP2(dc, mode);
    auto line = [&](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    line(0, cy, w, cy);
    line(cx, 0, cx, h);
    if (g->nCrosshair >= 2) {
        // a line on either side of each, broken at the centre so that the
        // crossing itself stays clear
        for (int d : {-1, 1}) {
            // LineTo leaves out its end point, so with cx = 50 these two lines stop at 48 and
            // resume at 52, leaving 49 to 51 clear.
            line(0, cy + d, cx - 1, cy + d);
            line(cx + 2, cy + d, w, cy + d);
            line(cx + d, 0, cx + d, cy - 1);
            line(cx + d, cy + 2, cx + d, h);
        }
    }
    SetROP2(dc, oldRop);
    SelectObject(dc, old);
}

// Drawn last on the surface, over the picture. The null brush keeps the inside from being painted
// over.
void DrawBorder(HDC dc, const YorlMagData *g) {
    const int w = g->nWidth, h = g->nHeight;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, g->hBorderPen ? Obj(g->hBorderPen) : GetStockObject(NULL_PEN));
    if (g->nShape == 1) {
        Ellipse(dc, 0, 0, w - 1, h - 1);
    } else if (g->nShape == 2) {
        HRGN r = ShapeRgn(g, RECT{0, 0, w, h});
        // A custom shape gets a fixed frame two pixels wide; the border pen is not used for it.
        FrameRgn(dc, r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
        DeleteGdi(Obj(r));
    } else if (g->b3D) {
        RECT rc{0, 0, w, h};
        DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
    } else {
        Rectangle(dc, 0, 0, w, h);
    }
    // The pen must be out of the DC before it can be deleted later.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void Stop(HWND h, YorlMagData *g);

// Composes the glass on a memory surface and copies it to the window in one step, so no half-drawn
// state is visible. It can end in Stop, after which g no longer exists.
void DrawAt(HWND h, YorlMagData *g, int x, int y) {
    struct_YORL_Bitmap *b = Shown(g);
    if (!b->pData && !(b->uFlags & BITMAP_ALLOCATED)) {
        Stop(h, g);
        return;
    }
    const RECT glass = GlassRect(g, x, y);
    // 1. what the old glass covered and the new one does not
    if (g->bDrawn) {
        HRGN oldR = ShapeRgn(g, g->rcGlass), newR = ShapeRgn(g, glass), diff = CreateRectRgn(0, 0, 0, 0);
        // Uncovered parts are repainted before the new glass is drawn. Only the difference of the
        // shapes is invalidated, so the area common to both does not flicker.
        if (CombineRgn(diff, oldR, newR, RGN_DIFF) != NULLREGION) InvalidateSplit(h, g, diff);
        DeleteGdi(Obj(diff));
        DeleteGdi(Obj(newR));
        DeleteGdi(Obj(oldR));
    }
    // 2.-4. source, magnified and glass rectangles
    RECT src = SourceRect(g, x, y);
    Y_RectToBitmap(b, TOP_LEFT, &src);
    // Whole hundreds count: a zoom of 250 gives m = 2. At a window scale of 2, a glass 100 wide
    // takes 50 source pixels and spreads them over 200, so each becomes 4 wide.
    const int m = g->nZoom / 100;
    RECT mag{x - m * (g->nWidth / 2), y - m * (g->nHeight / 2), x + m * (g->nWidth / 2), y + m * (g->nHeight / 2)};

    // 5. a memory DC of the glass size
    HDC wdc = GetDC(h);
    HDC mem = CreateCompatibleDC(wdc);
    // The surface survives between moves and is replaced only when Y_UpdateMagGlassShape has
    // changed the size.
    if (!g->hSurface || g->nSurfaceWidth != g->nWidth || g->nSurfaceHeight != g->nHeight) {
        DeleteGdi(Obj(g->hSurface));
        g->hSurface = CreateCompatibleBitmap(wdc, g->nWidth, g->nHeight);
        g->nSurfaceWidth = g->nWidth, g->nSurfaceHeight = g->nHeight;
    }
    HGDIOBJ oldSurf = SelectObject(mem, Obj(g->hSurface));
    // The display mode is not part of the glass, so the previous one is put back after painting.
    const uint32_t savedMode = Y_GetDisplayMode();
    if (g->uPaintFlags) Y_SetDisplayMode(0xFFFFFFFFu, g->uPaintFlags);
    HPALETTE pal = Y_CreatePaintPalette(mem, b), oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(mem, pal, FALSE);
        RealizePalette(mem);
    }
    RECT whole{0, 0, g->nWidth, g->nHeight};

    // 6. the centring shift
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    const int mw = mag.right - mag.left, mh = mag.bottom - mag.top;
    const int hs = sw > 0 ? mw / sw / 2 : 0, vs = sh > 0 ? mh / sh / 2 : 0;
    const bool shiftX = g->bCenter ? sw % 2 == 0 : sw % 2 != 0;
    const bool shiftY = g->bCenter ? sh % 2 == 0 : sh % 2 != 0;
    // Subtracting the glass corner turns window coordinates into surface coordinates, where the
    // glass starts at (0, 0).
    const int dx = -glass.left - (shiftX ? hs : 0), dy = -glass.top - (shiftY ? vs : 0);
    mag.left += dx, mag.right += dx, mag.top += dy, mag.bottom += dy;
    // the background shows only where the paint leaves pixels: a source
    // inside the bitmap painted over the whole glass, without a region,
    // leaves none
    const bool covered = sw > 0 && sh > 0 && !b->pRgn && src.left >= 0 && src.top >= 0 && src.right <= b->nWidth &&
                         src.bottom <= b->nHeight && mag.left <= 0 && mag.top <= 0 && mag.right >= g->nWidth &&
                         mag.bottom >= g->nHeight;
    if (!covered) FillRect(mem, &whole, g->hBackBrush);

    // 7. the paint, only inside the glass's region when it has one
    if (sw > 0 && sh > 0) {
        if (b->pRgn)
            Y_PaintRgnDC(mem, b, &src, nullptr, &mag, &whole, SRCCOPY);
        else
            Y_PaintDC(mem, b, &src, nullptr, &mag, &whole, SRCCOPY);
    }
    // 8.-9. crosshair and border
    DrawCrosshair(mem, g);
    DrawBorder(mem, g);
    if (pal) {
        SelectPalette(mem, oldPal, FALSE);
        DeleteGdi(Obj(pal));
    }
    Y_SetDisplayMode(0xFFFFFFFFu, savedMode);

    // 10. onto the window, inside the shape
    HRGN clip = g->nShape ? ShapeRgn(g, glass) : nullptr;
    if (clip) SelectClipRgn(wdc, clip);
    BitBlt(wdc, glass.left, glass.top, g->nWidth, g->nHeight, mem, 0, 0, SRCCOPY);
    if (clip) {
        SelectClipRgn(wdc, nullptr);
        DeleteGdi(Obj(clip));
    }
    // The surface is kept for the next move, so it is taken out of the DC before the DC is
    // deleted.
    SelectObject(mem, oldSurf);
    DeleteDC(mem);
    ReleaseDC(h, wdc);
    g->nLastX = x, g->nLastY = y;
    // Recorded at the end, as the next DrawAt or EraseGlass needs the rectangle that is really on
    // the window.
    g->rcGlass = glass;
    g->bDrawn = 1;
}

void EraseGlass(HWND h, YorlMagData *g) {
    if (!g->bDrawn) return;
    // Cleared before invalidating, since UpdateWindow makes the window paint at once, and a second
    // call then finds nothing to do.
    g->bDrawn = 0;
    HRGN r = ShapeRgn(g, g->rcGlass);
    InvalidateSplit(h, g, r);
    DeleteGdi(Obj(r));
    // the corners of the rectangle outside the destination
    HRGN box = CreateRectRgnIndirect(&g->rcGlass), dst = CreateRectRgnIndirect(&g->rcDst);
    if (CombineRgn(box, box, dst, RGN_DIFF) != NULLREGION) {
        InvalidateRgn(h, box, TRUE);
        UpdateWindow(h);
    }
    DeleteGdi(Obj(box));
    DeleteGdi(Obj(dst));
}

// ---- the extended mode -----------------------------------------------------------

bool Known(const YorlMagData *g, int block) { return (g->pKnown[block / 8] >> (block % 8)) & 1; }

// Blocks under the glass at (x, y): first and last block numbers and the
// known bits of the block rectangle; true when all of them are known.
bool BlocksAt(YorlMagData *g, int x, int y, int *pFirst, int *pLast, std::vector<uint8_t> &bits) {
    RECT src = SourceRect(g, x, y);
    Y_RectToBitmap(&g->Private, TOP_LEFT, &src);
    auto clampTo = [](int v, int hi) { return std::clamp(v, 0, hi); };
    // With 10 blocks across, a source from x = 12 to 30 in the top row covers blocks 12 / 8 = 1 to
    // 29 / 8 = 3. Clamping keeps a glass hanging over the edge on existing blocks, and the minimum
    // size of one pixel makes an empty source still name a block.
    const int bx0 = clampTo(src.left / kBlock, g->nBlocksAcross - 1);
    const int by0 = clampTo(src.top / kBlock, g->nBlocksDown - 1);
    const int bx1 = clampTo((std::max<int>(src.right, src.left + 1) - 1) / kBlock, g->nBlocksAcross - 1);
    const int by1 = clampTo((std::max<int>(src.bottom, src.top + 1) - 1) / kBlock, g->nBlocksDown - 1);
    *pFirst = by0 * g->nBlocksAcross + bx0;
    *pLast = by1 * g->nBlocksAcross + bx1;
    const int n = (bx1 - bx0 + 1) * (by1 - by0 + 1);
    bits.assign(static_cast<size_t>((n + 7) / 8), 0);
    bool all = true;
    int k = 0;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx, ++k) {
            // k counts within the rectangle, not the bitmap. Y_UpdateMagGlassExt reads its pBits
            // with the same numbering.
            if (Known(g, by * g->nBlocksAcross + bx))
                bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
            else
                all = false;
        }
    return all;
}

int Pending(const YorlMagData *g) { return g->nRingWrite - g->nRingReplay; }

// Press (513), move (512) or release (514) in the extended mode.
void ExtendedPoint(HWND h, YorlMagData *g, int x, int y, uint32_t msg) {
    int first, last;
    std::vector<uint8_t> bits;
    if (BlocksAt(g, x, y, &first, &last, bits)) {
        g->bSentToCallback = 0;
        if (msg == WM_LBUTTONUP) EraseGlass(h, g);
        else DrawAt(h, g, x, y);
        // later answers must not take the glass back: the newest queued
        // point becomes this one and the older ones are skipped
        const int pending = Pending(g);
        if (pending > 0) {
            // With three points waiting, the newest slot takes this point and two are skipped, so
            // the third answer draws the present position.
            const int i = (g->nRingWrite - 1) % kRing;
            g->pPointRing[i] = RingPoint{x, y};
            g->pMsgRing[i] = msg;
            g->nMovesToSkip = pending - 1;
        }
    } else {
        g->bSentToCallback = 1;
        if (Pending(g) < kRing) {
            const int i = g->nRingWrite % kRing;
            // Queued before the callback runs, since the application may answer from inside it and
            // the answer replays this entry.
            g->pPointRing[i] = RingPoint{x, y};
            g->pMsgRing[i] = msg;
            ++g->nRingWrite;
        }
        g->pfnCallback(h, first, last, bits.data(), static_cast<int>(bits.size()), g->pCallbackData);
        if (!Glass(h)) return; // the callback stopped the glass
    }
    // Every point still queued at the release is owed one answer.
    if (msg == WM_LBUTTONUP) g->nOutstanding = Pending(g);
}

// ---- start and stop -----------------------------------------------------------------

void FreeParts(YorlMagData *g) {
    // A region shared with the caller's bitmap belongs to the caller and is only detached.
    if (g->Bitmap.pRgn && (!g->pCaller || g->Bitmap.pRgn != g->pCaller->pRgn)) Y_FreeBitmapRgn(&g->Bitmap);
    g->Bitmap.pRgn = nullptr;
    DeleteGdi(Obj(g->hSavedA));
    DeleteGdi(Obj(g->hSavedB));
    DeleteGdi(Obj(g->hBorderPen));
    DeleteGdi(Obj(g->hCrossPen));
    DeleteGdi(Obj(g->hBackBrush));
    DeleteGdi(Obj(g->hCustomRgn));
    DeleteGdi(Obj(g->hSurface));
    g->hSurface = nullptr;
    if (g->pMaskColors) Y_OsFree(g->pMaskColors);
    if (g->pPointRing) Y_OsFree(g->pPointRing);
    if (g->pMsgRing) Y_OsFree(g->pMsgRing);
    if (g->pKnown) Y_OsFree(g->pKnown);
    if (g->Private.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&g->Private);
    // The caller's bitmap goes back to the view it had before the start.
    if (g->pCaller && g->nSavedViewPerspective) Y_ChangeBitmapViewPerspective(nullptr, g->pCaller, g->nSavedViewPerspective);
}

// Also used from inside drawing and message handling. g is freed on return, so callers must not
// touch it afterwards.
void Stop(HWND h, YorlMagData *g) {
    if (g->bActive) {
        g->bActive = 0;
        ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        // ShowCursor keeps a counter, so this balances the hiding done by Press.
        ShowCursor(TRUE);
    }
    // The previous procedure returns before anything is freed; the WM_SETCURSOR below then already
    // reaches it and lets it choose its own cursor.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g->pfnPrevious));
    if (GetCapture() == h) ReleaseCapture();
    SendMessageA(h, WM_SETCURSOR, 0, 0);
    FreeParts(g);
    if (g->uSavedStyle & 0x8) SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>(g->uSavedStyle));
    // Removed before the memory is freed, so that Glass cannot find a dangling pointer.
    RemovePropA(h, kProp);
    Y_OsFree(g);
}

void Press(HWND h, YorlMagData *g, int x, int y, UINT msg) {
    // With the capture, moves and the release arrive even when the pointer is outside the window.
    SetCapture(h);
    ShowCursor(FALSE);
    g->bActive = 1;
    if (!g->pfnCallback) {
        DrawAt(h, g, x, y);
        return;
    }
    // A new press would mix its points with answers meant for the old one, so it undoes the
    // capture and the hidden cursor and waits.
    if (g->nOutstanding > 0) {
        // answers of an earlier press are still to come
        ReleaseCapture();
        ShowCursor(TRUE);
        g->bActive = 0;
        return;
    }
    ExtendedPoint(h, g, x, y, WM_LBUTTONDOWN);
}

LRESULT MagWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    YorlMagData *g = Glass(h);
    if (!g) return DefWindowProcA(h, m, w, l);
    // Read before the switch, because Stop may free g there and the message is still passed on at
    // the end.
    const WNDPROC prev = g->pfnPrevious;
    // Extracted as signed values, since captured moves left of or above the window have negative
    // coordinates.
    const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
    switch (m) {
    case WM_SETCURSOR:
        if (LOWORD(l) != HTCLIENT) return DefWindowProcA(h, m, w, l);
        // While the glass is active the cursor is hidden. Returning TRUE ends the processing, so
        // no other cursor is set.
        if (!g->bActive) SetCursor(g->hCursor);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: Press(h, g, x, y, m); break;
    case WM_MOUSEMOVE:
        if (GetCapture() == h && (w & MK_LBUTTON) && g->bActive) {
            if (g->pfnCallback) ExtendedPoint(h, g, x, y, WM_MOUSEMOVE);
            else DrawAt(h, g, x, y);
        } else {
            SetCursor(g->hCursor);
        }
        break;
    case WM_LBUTTONUP:
        if (g->bActive) {
            ReleaseCapture();
            // Cleared before ExtendedPoint, so an answer arriving after the release erases the
            // glass and does not draw it again.
            g->bActive = 0;
            if (g->pfnCallback) ExtendedPoint(h, g, x, y, WM_LBUTTONUP);
            else EraseGlass(h, g);
            if (Glass(h) == g) ShowCursor(TRUE);
        }
        break;
    case WM_KILLFOCUS:
        if (g->bActive) {
            ReleaseCapture();
            g->bActive = 0;
            // The whole window is invalidated with erasing, which removes the glass too, so
            // EraseGlass has nothing left to do.
            g->bDrawn = 0;
            InvalidateRect(h, nullptr, TRUE);
            ShowCursor(TRUE);
        }
        break;
    // The window may be about to go, so the glass is taken off first and the previous procedure
    // then handles the close.
    case WM_CLOSE: Stop(h, g); break;
    default: break;
    }
    return CallWindowProcA(prev, h, m, w, l);
}

// ---- the default cursors: a lens with a handle, round or square ----------------------

void MakeCursorPlanes(bool round, uint8_t *andPlane, uint8_t *xorPlane) {
    std::memset(andPlane, 0xFF, 128);
    std::memset(xorPlane, 0, 128);
    auto set = [&](int x, int y, bool white) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
        // The leftmost pixel is the highest bit: (10, 2) is byte 2 * 4 + 1 = 9, bit 0x20.
        const int i = y * 4 + x / 8;
        const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
        andPlane[i] &= static_cast<uint8_t>(~bit);
        if (white) xorPlane[i] |= bit;
        else xorPlane[i] &= static_cast<uint8_t>(~bit);
    };
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            const int dx = x - 10, dy = y - 10;
            const int d2 = dx * dx + dy * dy;
            // The lens is centred on (10, 10) and its rim lies between distances 8 and 10; the
            // square one measures the larger of the two offsets. The pixel (18, 10) has d2 = 64
            // and is just on the rim.
            const bool rim = round ? (d2 <= 100 && d2 >= 64) : (std::max(std::abs(dx), std::abs(dy)) >= 8 &&
                                                               std::max(std::abs(dx), std::abs(dy)) <= 10);
            if (rim) set(x, y, false);
        }
    // The handle runs diagonally from (17, 17) for ten rows, three pixels wide.
    for (int k = 0; k < 10; ++k)
        for (int t = 0; t < 3; ++t) set(17 + k + t, 17 + k, false);
}

// Runs when the module is loaded, so the two cursors exist before Y_StartMagGlassExt asks
// LoadCursorA for them.
__attribute__((constructor)) void RegisterCursors() {
    uint8_t a[128], x[128];
    MakeCursorPlanes(true, a, x);
    YxRegisterCursorResource(ThisModule(), MAKEINTRESOURCE(25000), 10, 10, 32, 32, a, x);
    MakeCursorPlanes(false, a, x);
    YxRegisterCursorResource(ThisModule(), MAKEINTRESOURCE(25001), 10, 10, 32, 32, a, x);
}

__attribute__((destructor)) void DropCursors() { YxUnregisterModuleResources(ThisModule()); }

// Window pixels per bitmap pixel, taken from the widths alone and used for both directions: a
// destination 400 wide over a 200 pixel bitmap gives 2.0. A bitmap without width gives 1.0, which
// avoids a division by zero.
float ScaleOf(const RECT &dst, const RECT &bm) {
    return bm.right > 0 ? static_cast<float>(dst.right - dst.left) / static_cast<float>(bm.right) : 1.0f;
}

} // namespace

YX_API int Y_StartMagGlassExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, const RECT *prcDst, int nWidth, int nHeight,
                              int nZoom, COLORREF crPen, HCURSOR hCursor, COLORREF crBack, int bEllipse,
                              int nBorderSize, int b3D, uint32_t uPaintFlags, const COLORREF *pMaskColors,
                              int nMaskCount, uint32_t uMaskFlags, int nCrosshair, int bIgnoreRgn, int bCenter,
                              MAGGLASSCALLBACKEXT pfnCallback, void *pCallbackData) try {
    // A window carries one glass at a time; the property is the mark.
    if (!IsWindow(hWnd) || GetPropA(hWnd, kProp)) return YX_ERR_PARAMETER;
    auto *g = static_cast<YorlMagData *>(Y_OsAllocInit(sizeof(YorlMagData), 1));
    if (!g) return YX_ERR_NO_MEMORY;
    // attached tells whether the property is already set. From then on the parts have to be
    // released and the caller's view restored as well, but the window procedure is not handled
    // here.
    auto fail = [&](int st, bool attached) {
        if (attached) {
            FreeParts(g);
            RemovePropA(hWnd, kProp);
        }
        Y_OsFree(g);
        return st;
    };
    if (nZoom < 100 || nWidth < 10 || nHeight < 10) return fail(YX_ERR_PARAMETER, false);
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return fail(YX_ERR_BITMAP, false);
    if (!prcDst) return fail(YX_ERR_PARAMETER, false);
    if (!SetPropA(hWnd, kProp, static_cast<HANDLE>(g))) return fail(YX_ERR_NO_MEMORY, false);
    g->hWnd = hWnd;
    g->pCaller = pBitmap;
    // The caller's own bitmap is turned for as long as the glass runs, and FreeParts turns it
    // back.
    if (pBitmap->nViewPerspective != TOP_LEFT) {
        g->nSavedViewPerspective = pBitmap->nViewPerspective;
        const int st = Y_ChangeBitmapViewPerspective(nullptr, pBitmap, TOP_LEFT);
        if (st != YX_OK) {
            // The turn did not happen, so FreeParts must not try to undo it.
            g->nSavedViewPerspective = 0;
            return fail(st, true);
        }
    }
    g->hInstance = ThisModule();
    g->hCursor = hCursor ? hCursor : LoadCursorA(g->hInstance, MAKEINTRESOURCE(bEllipse ? 25000 : 25001));
    g->rcDst = *prcDst;
    g->nWidth = g->nStartWidth = nWidth;
    g->nHeight = g->nStartHeight = nHeight;
    g->nZoom = nZoom;
    g->bEllipse = bEllipse;
    g->nBorderSize = nBorderSize;
    g->b3D = b3D;
    g->uPaintFlags = uPaintFlags;
    g->nCrosshair = nCrosshair;
    g->bIgnoreRgn = bIgnoreRgn;
    g->bCenter = bCenter;
    g->nShape = bEllipse ? 1 : 0;
    // Bit 1 wins when both are set, and only mode 1 makes ApplyMask use the colours.
    g->nMaskMode = (uMaskFlags & 1) ? 1 : (uMaskFlags & 2) ? 2 : 0;

    if (pfnCallback) {
        g->pPointRing = static_cast<RingPoint *>(Y_OsAllocInit(kRing * sizeof(RingPoint), 1));
        g->pMsgRing = static_cast<uint32_t *>(Y_OsAllocInit(kRing * sizeof(uint32_t), 1));
        // Rounded up so that a partial block at the edge counts: 100 x 50 pixels give 13 x 7 = 91
        // blocks.
        g->nBlocksAcross = (pBitmap->nWidth + kBlock - 1) / kBlock;
        g->nBlocksDown = (pBitmap->nHeight + kBlock - 1) / kBlock;
        g->nBlockCount = g->nBlocksAcross * g->nBlocksDown;
        g->pKnown = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(g->nBlockCount / 8 + 2), 1));
        g->pfnCallback = pfnCallback;
        g->pCallbackData = pCallbackData;
        RGBQUAD pal[256] = {};
        // Only bitmaps of up to 8 bits per pixel bring a palette to copy.
        const int n = pBitmap->nBitsPerPixel <= 8 ? std::clamp(pBitmap->nColors, 0, 256) : 0;
        if (n) Y_GetBitmapColors(pBitmap, 0, n, pal);
        if (!g->pPointRing || !g->pMsgRing || !g->pKnown ||
            Y_CreateBitmap(&g->Private, ALLOC_MAPPED, pBitmap->nWidth, pBitmap->nHeight, pBitmap->nBitsPerPixel,
                           pBitmap->nOrder, n ? pal : nullptr, pBitmap->nViewPerspective, nullptr, 0) != YX_OK)
            return fail(YX_ERR_NO_MEMORY, true);
    }

    // Saved before the replacement, as MagWndProc forwards through it.
    g->pfnPrevious = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MagWndProc));

    if (pMaskColors && nMaskCount > 0) {
        g->pMaskColors = static_cast<COLORREF *>(Y_OsAlloc(static_cast<uint32_t>(nMaskCount) * sizeof(COLORREF)));
        if (!g->pMaskColors) {
            // The subclass has to come off here, since fail does not do it and would leave
            // MagWndProc on a window without a glass.
            SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g->pfnPrevious));
            return fail(YX_ERR_NO_MEMORY, true);
        }
        std::memcpy(g->pMaskColors, pMaskColors, static_cast<size_t>(nMaskCount) * sizeof(COLORREF));
        g->nMaskCount = nMaskCount;
    }
    Y_CopyBitmapHandle(&g->Bitmap, pBitmap);
    // Needs pCaller, the mask colours and the bitmap handle, so it comes after all of them.
    ApplyMask(g);

    const bool turned = Turned(pBitmap->nViewPerspective);
    g->rcBitmap = RECT{0, 0, turned ? pBitmap->nHeight : pBitmap->nWidth, turned ? pBitmap->nWidth : pBitmap->nHeight};
    g->fScale = ScaleOf(g->rcDst, g->rcBitmap);

    // no border: the stock null pen (not kept)
    g->hBorderPen = nBorderSize > 0 ? CreatePen(PS_SOLID, nBorderSize + (bEllipse ? 1 : 0), crPen) : nullptr;
    if (nCrosshair) g->hCrossPen = CreatePen(PS_SOLID, 1, crPen);
    g->hBackBrush = CreateSolidBrush(crBack);

    g->uSavedStyle = static_cast<uint32_t>(GetWindowLongPtrA(hWnd, GWL_STYLE));
    SetWindowLongPtrA(hWnd, GWL_STYLE, static_cast<LONG_PTR>(g->uSavedStyle & ~0x8u));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StartMagGlass(HWND hWnd, struct_YORL_Bitmap *pBitmap, const RECT *prcDst, int nWidth, int nHeight,
                           int nZoom, COLORREF crPen, HCURSOR hCursor, COLORREF crBack, int bEllipse, int nBorderSize,
                           int b3D, uint32_t uPaintFlags, const COLORREF *pMaskColors, int nMaskCount,
                           int nCrosshair, int bIgnoreRgn, int bCenter) try {
    // The plain mode is the extended one without a callback; the mask flag 1 makes the given
    // colours the hidden ones.
    return Y_StartMagGlassExt(hWnd, pBitmap, prcDst, nWidth, nHeight, nZoom, crPen, hCursor, crBack, bEllipse,
                              nBorderSize, b3D, uPaintFlags, pMaskColors, nMaskCount, 1, nCrosshair, bIgnoreRgn,
                              bCenter, nullptr, nullptr);
} YX_CATCH(-1)

YX_API int Y_StopMagGlass(HWND hWnd) try {
    YorlMagData *g = Glass(hWnd);
    if (!g) return YX_ERR_PARAMETER;
    Stop(hWnd, g);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_UpdateMagGlassRect(HWND hWnd, const RECT *prcDst) try {
    YorlMagData *g = Glass(hWnd);
    // Not allowed while the button is held, since the glass on the window was placed with the old
    // rectangle.
    if (!g || g->bActive || !prcDst) return YX_ERR_PARAMETER;
    g->rcDst = *prcDst;
    g->fScale = ScaleOf(g->rcDst, g->rcBitmap);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_UpdateMagGlassPaintFlags(HWND hWnd, uint32_t uPaintFlags) try {
    YorlMagData *g = Glass(hWnd);
    if (!g || g->bActive) return YX_ERR_PARAMETER;
    g->uPaintFlags = uPaintFlags;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_UpdateMagGlassShape(HWND hWnd, int nShape, HRGN hRgn) try {
    YorlMagData *g = Glass(hWnd);
    if (!g || g->bActive || g->nOutstanding > 0) return YX_ERR_PARAMETER;
    if (nShape < 0 || nShape > 2 || (nShape == 2 && !hRgn)) {
        // An invalid shape does more than return an error: it ends the glass and frees it.
        Stop(hWnd, g);
        return YX_ERR_PARAMETER;
    }
    if (nShape == 2) {
        // Copied so that the caller keeps its own region, and copied first so that a failure
        // leaves the present shape in place.
        HRGN copy = CreateRectRgn(0, 0, 0, 0);
        if (!copy || CombineRgn(copy, hRgn, nullptr, RGN_COPY) == RGN_ERROR) {
            DeleteGdi(Obj(copy));
            return YX_ERR_PARAMETER;
        }
        DeleteGdi(Obj(g->hCustomRgn));
        g->hCustomRgn = copy;
        RECT box;
        GetRgnBox(copy, &box);
        // A custom shape sets the size of the glass from its box; the other shapes return to the
        // size given at the start.
        g->nWidth = box.right - box.left;
        g->nHeight = box.bottom - box.top;
    } else {
        g->nWidth = g->nStartWidth;
        g->nHeight = g->nStartHeight;
    }
    g->nShape = nShape;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_UpdateMagGlassExt(HWND hWnd, const COLORREF *pColors, const uint8_t *pBits, int nFirstBlock,
                               int nLastBlock, int bUpdateBitmap) try {
    YorlMagData *g = Glass(hWnd);
    if (!g) return YX_ERR_PARAMETER;
    // Counted before the other checks, since Press waits for this to reach zero.
    if (g->nOutstanding > 0) --g->nOutstanding;
    if (!g->pfnCallback) return 0;
    if (nFirstBlock < 0 || nFirstBlock >= g->nBlockCount || nLastBlock < 0 || nLastBlock >= g->nBlockCount ||
        nLastBlock < nFirstBlock)
        return YX_ERR_PARAMETER;
    if (!(g->Private.uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    if (!pColors) return YX_ERR_PARAMETER;
    const int across = g->nBlocksAcross;
    const int by0 = nFirstBlock / across, by1 = nLastBlock / across;
    // First and last are opposite corners of a block rectangle. With 13 across, 15 and 30 mean
    // columns 2 to 4 in rows 1 to 2.
    const int bx0 = nFirstBlock % across, bx1 = nLastBlock % across;
    if (bx1 < bx0) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *p = &g->Private;
    Y_AccessBitmap(p);
    size_t at = 0;
    int k = 0;
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx, ++k) {
            const int x0 = bx * kBlock, y0 = by * kBlock;
            // Blocks at the right and bottom edges are smaller: in a bitmap 100 wide, column 12
            // starts at 96 and is 4 wide.
            const int w = std::min(kBlock, p->nWidth - x0), h = std::min(kBlock, p->nHeight - y0);
            // A set bit means the block was known already and its colours are not read; null pBits
            // means all are supplied.
            const bool supplied = !pBits || !((pBits[k / 8] >> (k % 8)) & 1);
            if (supplied) {
                const int block = by * across + bx;
                g->pKnown[block / 8] |= static_cast<uint8_t>(1u << (block % 8));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        int px = x0 + x, py = y0 + y;
                        Y_PointFromBitmap(p, TOP_LEFT, &px, &py);
                        // Colours are stored block after block, each in rows of its own width: in
                        // a full block, x = 3, y = 2 is at + 19. The point is converted first, as
                        // the bitmap's own view decides where it is stored.
                        Y_PutPixelColor(p, py, px, pColors[at + static_cast<size_t>(y) * w + x]);
                    }
            }
            // every block of the rectangle has its slot in the colours
            at += static_cast<size_t>(w) * h;
        }
    Y_ReleaseBitmap(p);
    // The mask depends on pixel colours, so new pixels require a new region.
    ApplyMask(g);
    if (bUpdateBitmap && g->pCaller) {
        const int x0 = bx0 * kBlock, y0 = by0 * kBlock;
        const int w = std::min((bx1 + 1) * kBlock, p->nWidth) - x0, h = std::min((by1 + 1) * kBlock, p->nHeight) - y0;
        YorlRgn *kept = p->pRgn;
        p->pRgn = nullptr; // the whole rectangle goes over, not the masked part
        const int st = Y_CombineBitmap(g->pCaller, x0, y0, w, h, p, x0, y0, CB_OP_ADD | CB_DST_0);
        // Put back so that the glass goes on painting through its mask.
        p->pRgn = kept;
        if (st != YX_OK) return 0;
    }
    // the oldest waiting point is replayed, or one skip is used up
    if (Pending(g) > 0) {
        const int i = g->nRingReplay % kRing;
        ++g->nRingReplay;
        g->nRingAnswer = g->nRingReplay;
        if (g->nMovesToSkip > 0) {
            // The queue entry is consumed without drawing, because a newer point is already on the
            // window.
            --g->nMovesToSkip;
        } else if (g->pMsgRing[i] == WM_LBUTTONUP || !g->bActive) {
            // Either the queued message was the release or the button has come up since, so the
            // glass must not appear again.
            EraseGlass(hWnd, g);
        } else {
            DrawAt(hWnd, g, g->pPointRing[i].x, g->pPointRing[i].y);
        }
    }
    return YX_OK;
} YX_CATCH(-1)
