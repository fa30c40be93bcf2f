// The paint: the palette and its snapshot, the update step, the paint with
// its frame, background, transition and effect passes, and the redraw
// requests that keep transparent neighbours right.
#include "viewcore.h"

#include <yx/yxeffects.h>
#include <yx/yxregion.h>

#include <algorithm>
#include <cstring>

namespace yxview {
namespace {

// Fills rc less the hole (both device coordinates) with the brush.
void FillOutside(HDC hdc, const RECT &rc, const RECT &hole, HBRUSH brush) {
    // The difference of two regions handles a hole that overlaps rc partly or not at all. When the
    // hole covers rc, nothing is filled.
    HRGN all = CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom);
    HRGN cut = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
    CombineRgn(all, all, cut, RGN_DIFF);
    FillRgn(hdc, all, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(cut));
    DeleteObject(reinterpret_cast<HGDIOBJ>(all));
}

RECT ToClient(HWND w, const RECT &rc) {
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ScreenToClient(w, &tl);
    ScreenToClient(w, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// The pause between passes, measured on the tick count (the effects' own
// delays are too), resting the thread meanwhile.
void PassDelay(DWORD ms) {
    if (!ms) return;
    const DWORD t0 = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    for (DWORD now = t0; now - t0 < ms; now = GetTickCount()) Sleep(1);
}

// Filled by position, so the order here has to follow the fields of EffectCalls.
const EffectCalls kLibrary = {&Y_EfxPaintBitmap,       &Y_EfxPaintTransition, &Y_EfxDrawFrame, &Y_EfxGradientFillRect,
                              &Y_EfxDrawRotated3dText, &Y_EfxDraw3dShape,     &Y_EfxHoldPicture};

} // namespace

const EffectCalls &LibraryEffectCalls() { return kLibrary; }

bool ValidEffectCode(int c) {
    // Inclusive ranges; the gaps between them, such as 114 to 999, are refused.
    static const int ranges[][2] = {{0, 113},       {1000, 1001},   {2000, 2554},   {3000, 3005},   {4000, 4029},
                                    {5000, 5263},   {6000, 6525},   {7000, 7263},   {8000, 8259},   {9000, 9001},
                                    {10000, 10003}, {11000, 11006}, {12000, 12009}, {13000, 13007}, {14000, 14007},
                                    {15000, 15035}, {16000, 16035}};
    for (const auto &r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

bool ValidGradientStyle(int s) {
    static const int ranges[][2] = {{0, 15}, {1000, 1015}, {2000, 2007}, {3000, 3001}, {4000, 4001}, {5000, 5007}};
    for (const auto &r : ranges)
        if (s >= r[0] && s <= r[1]) return true;
    return false;
}

// Gives the type number paintTransition expects. Gradient styles 0 to 15 move up by 7, so 3
// becomes 10, while 1000 and above pass unchanged. Pattern style 5 becomes 4, and styles below 2
// give 0.
uint32_t TransitionType(int transitionStyle, int gradientStyle, int patternStyle) {
    if (transitionStyle == 1) return static_cast<uint32_t>(gradientStyle <= 15 ? gradientStyle + 7 : gradientStyle);
    return patternStyle >= 2 ? static_cast<uint32_t>(patternStyle - 1) : 0u;
}

RECT ToScreen(HWND w, const RECT &rc) {
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ClientToScreen(w, &tl);
    ClientToScreen(w, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

// Redraws around w according to the bits of req: 0x01 w itself, 0x02 the siblings above it, 0x04
// those below, 0x20 its children, 0x40 its parent. 0x08 validates instead of invalidating, and
// 0x10 also erases. rc is in client coordinates of w, and null means the whole window. The depth
// limit bounds the recursion through children and parents.
void RedrawRequest(HWND w, uint32_t req, const RECT *rc, int depth) {
    if (!IsWindow(w) || depth > 32) return;
    RECT area{};
    if (rc) area = ToScreen(w, *rc);
    else GetWindowRect(w, &area);
    if (IsRectEmpty(&area)) return;
    const UINT flags = ((req & 0x08) ? (RDW_VALIDATE | RDW_NOCHILDREN) : (RDW_INVALIDATE | RDW_ALLCHILDREN)) |
                       RDW_FRAME | ((req & 0x10) ? RDW_ERASE : 0);
    auto one = [&](HWND h, const RECT &screen) {
        const RECT r = ToClient(h, screen);
        RedrawWindow(h, &r, nullptr, flags);
    };
    // Hidden windows are passed over, and out receives just the part of the window inside the
    // area.
    auto overlap = [&](HWND h, RECT *out) {
        RECT wr{};
        return IsWindowVisible(h) && GetWindowRect(h, &wr) && IntersectRect(out, &wr, &area);
    };
    if (req & 0x01) one(w, area);
    RECT x{};
    if (req & 0x02)
        for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
            if (overlap(s, &x)) one(s, x);
    if (req & 0x04)
        for (HWND s = GetWindow(w, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT))
            if (overlap(s, &x)) one(s, x);
    if (req & 0x20)
        for (HWND k = GetWindow(w, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
            if (overlap(k, &x)) {
                // the child itself, the same way, and what lies inside it
                const RECT r = ToClient(k, x);
                // The mask keeps validate, erase and children and drops the sibling and parent
                // bits, so the walk down does not climb back up.
                RedrawRequest(k, (req & 0x38u) | 0x01, &r, depth + 1);
            }
    if (req & 0x40)
        if ((GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) && GetParent(w)) {
            const RECT r = ToClient(GetParent(w), area);
            // Bits 0x04 and 0x20 are dropped, or the parent would redraw its lower siblings and
            // all its children. A request of 0x55 goes on as 0x51: the parent, erased, and then
            // its own parent.
            RedrawRequest(GetParent(w), (req | 0x01) & ~0x24u, &r, depth + 1);
        }
}

bool ViewCore::TransparentAbove(const RECT *screenArea) const {
    HWND w = m_host.ViewWindow();
    if (!w) return false;
    RECT area{}, x{}, wr{};
    if (screenArea) area = *screenArea;
    else GetWindowRect(w, &area);
    // Siblings above w are tested in z-order, and the first visible one with WS_EX_TRANSPARENT
    // that meets the area decides.
    for (HWND s = ::GetWindow(w, GW_HWNDPREV); s; s = ::GetWindow(s, GW_HWNDPREV))
        if ((GetWindowLongPtrA(s, GWL_EXSTYLE) & WS_EX_TRANSPARENT) && IsWindowVisible(s) && GetWindowRect(s, &wr) &&
            IntersectRect(&x, &wr, &area))
            return true;
    return false;
}

// ---- the snapshot, paint settings and palette ------------------------------------------------
void ViewCore::CacheFacts() {
    Facts n;
    n.allocated = Allocated();
    if (n.allocated) {
        struct_YORL_Bitmap *b = Bitmap();
        n.width = b->nWidth, n.height = b->nHeight;
        n.xres = b->nXResolution, n.yres = b->nYResolution;
        n.bits = b->nBitsPerPixel, n.colors = b->nColors, n.order = b->nOrder;
        // Colours are read only where the count fits the 256 entries; NoteChangedFacts compares
        // under the same limits.
        if (n.bits <= 8 && n.colors <= 256 && n.colors > 0) n.hasPalette = Y_GetBitmapColors(b, 0, n.colors, n.palette) > 0;
    }
    facts = n;
}

void ViewCore::ApplyPaintSettings() {
    // The display mode is shared library state and savedMode has room for one value. Each call
    // needs its RestorePaintSettings before the next, or the saved mode is overwritten by an
    // altered one.
    savedMode = Y_GetDisplayMode();
    switch (f.PaintPalette) {
    case 1: Y_SetDisplayMode(0x80, 0x80); break;
    case 2: Y_SetDisplayMode(0x80, 0), Y_SetDisplayMode(0x100, 0x100); break;
    case 3: Y_SetDisplayMode(0x80, 0x80), Y_SetDisplayMode(0x100, 0x100); break;
    default: Y_SetDisplayMode(0x80, 0); break;
    }
    // The first argument is the mask of bits to change, the second their new value, so a choice of
    // 0 clears both bits of the group.
    Y_SetDisplayMode(0x50, f.BitonalScaling == 1 ? 0x40 : f.BitonalScaling == 2 ? 0x10 : 0);
    Y_SetDisplayMode(0x600, f.PaintScaling == 1 ? 0x200 : f.PaintScaling == 2 ? 0x400 : 0);
    if (f.PaintDither == 1) Y_SetDisplayMode(0x01, 0);
    else Y_SetDisplayMode(0x21, 0x21);
    if (Allocated()) {
        struct_YORL_Bitmap *b = Bitmap();
        // each set rebuilds the bitmap's paint table: only a changed value is set
        if (Y_GetPaintContrast(b) != f.PaintContrast) Y_SetPaintContrast(b, f.PaintContrast);
        if (Y_GetPaintIntensity(b) != f.PaintIntensity) Y_SetPaintIntensity(b, f.PaintIntensity);
        // Taken as an unsigned 16-bit value: -1 compares and is set as 65535.
        const int gamma = static_cast<USHORT>(f.PaintGamma);
        if (Y_GetPaintGamma(b) != gamma) Y_SetPaintGamma(b, gamma);
    }
}

// The full mask puts every bit back, including those RenderOnto clears on top of the settings.
void ViewCore::RestorePaintSettings() { Y_SetDisplayMode(0xFFFFFFFFu, savedMode); }

void ViewCore::RebuildPalette() {
    request &= ~kPalette;
    CacheFacts();
    if (palette) DeleteObject(reinterpret_cast<HGDIOBJ>(palette));
    palette = nullptr;
    if (Allocated()) {
        // The palette is made under the paint settings, because the PaintPalette mode is part of
        // them.
        ApplyPaintSettings();
        HDC screen = GetDC(nullptr);
        palette = Y_CreatePaintPalette(screen, Bitmap());
        ReleaseDC(nullptr, screen);
        RestorePaintSettings();
    }
    // The top window is asked to realize palettes anew. The new palette is already in place by
    // then, since SendMessage may lead back into QueryNewPalette before it returns.
    if (HWND w = m_host.ViewWindow(); w && !f.ForePalette) {
        HWND top = w;
        while (HWND p = GetParent(top)) top = p;
        SendMessageA(top, WM_QUERYNEWPALETTE, 0, 0);
    }
}

LRESULT ViewCore::QueryNewPalette(bool neighbours) {
    HWND w = m_host.ViewWindow();
    HDC dc = w ? GetDC(w) : nullptr;
    if (!dc) return 0;
    screenDepth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    LRESULT answer = 0;
    if (palette && !f.ForePalette) {
        // Selected as a foreground palette just to learn how many entries change. The old one goes
        // back before the DC is released.
        HPALETTE old = SelectPalette(dc, palette, FALSE);
        const UINT changed = RealizePalette(dc);
        SelectPalette(dc, old, FALSE);
        // GDI_ERROR is the largest unsigned value, so the test for more than 0 alone would take a
        // failure for a change.
        if (changed > 0 && changed != GDI_ERROR) {
            if (neighbours) RedrawRequest(w, 0x03, nullptr);
            else InvalidateRect(w, nullptr, FALSE);
            answer = 1;
        }
    }
    ReleaseDC(w, dc);
    return answer;
}

void ViewCore::PaletteChanged(HWND changer) {
    HWND w = m_host.ViewWindow();
    // A change caused by this window is ignored: realizing again in answer to it could set off an
    // endless exchange of palette messages.
    if (!w || changer == w || !palette || f.ForePalette) return;
    HDC dc = GetDC(w);
    if (!dc) return;
    HPALETTE old = SelectPalette(dc, palette, TRUE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(w, dc);
    // A transparent control repaints even when its own entries stayed, since what shows through it
    // may have changed colour.
    if ((changed > 0 && changed != GDI_ERROR) || f.Transparent) InvalidateRect(w, nullptr, FALSE);
}

void ViewCore::NoteChangedFacts() {
    // Compares the bitmap with the cached facts and collects request bits; Repaint acts on them
    // later.
    uint32_t flags = 0;
    const Facts &c = facts;
    struct_YORL_Bitmap *bm = Bitmap();
    const struct_YORL_Bitmap &b = *bm;
    if (b.nWidth != c.width || b.nHeight != c.height) flags |= kDim | kData;
    bool colours = b.nBitsPerPixel != c.bits || b.nColors != c.colors || b.nOrder != c.order;
    // The tables are compared only when the colour counts agree, so memcmp covers the same entries
    // on both sides.
    if (!colours && b.nBitsPerPixel <= 8 && b.nColors <= 256 && b.nColors > 0) {
        RGBQUAD now[256] = {};
        Y_GetBitmapColors(bm, 0, b.nColors, now);
        colours = std::memcmp(now, c.palette, sizeof(RGBQUAD) * static_cast<size_t>(b.nColors)) != 0;
    }
    // The facts do not hold a lookup table, so a bitmap with one is taken as changed each time.
    if ((b.nBitsPerPixel == 12 || (b.nBitsPerPixel == 16 && b.nOrder == 2)) && b.pLUT) colours = true;
    if (colours) flags |= kData | kPalette;
    if (b.nXResolution != c.xres || b.nYResolution != c.yres) flags |= kDim | kData;
    if (flags & kDim) AutoRects(false, nullptr, true);
    request |= flags;
}

HRGN ViewCore::PaintRegion(int *status) {
    *status = 1;
    // Status 1 with a null handle means there is nothing to clip to, as opposed to a failed call.
    // A handle that is returned belongs to the caller.
    struct_YORL_Bitmap *b = Bitmap();
    if (!f.PaintRgnOnly || !Allocated() || !Y_BitmapHasRgn(b)) return nullptr;
    const RECT &d = rect[kDst], &s = rect[kSrc];
    const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d), sw = YxSatWidth(&s), sh = YxSatHeight(&s);
    if (!dw || !dh || !sw || !sh) return nullptr;
    const int fw = frameWidth;
    RGNXFORM xf{0, dw, sw, dh, sh, YxSatLong(d.left - static_cast<int64_t>(s.left) * dw / sw + fw),
                YxSatLong(d.top - static_cast<int64_t>(s.top) * dh / sh + fw)};
    HRGN h = nullptr;
    *status = Y_GetBitmapRgnHandle(b, &xf, &h);
    return *status == 1 ? h : nullptr;
}

// ---- the update step ----------------------------------------------------------------------
void ViewCore::Repaint(bool force) {
    // Tells a running PaintImage loop that its held picture is stale, even when no paint follows
    // from here.
    ++pictureStamp;
    if (request & kBackground) {
        request &= ~kBackground;
        // A new background matters only if the last image painted had transparent bits through
        // which it shows.
        if (lastTransparent) force = true;
    }
    if (request & kDim) {
        if (f.PaintSizeUseDPI) AutoRects(false, nullptr, true);
        // Looks at kData and kZoom, so both must still be set here; they are cleared further down.
        if (request & (kData | kZoom)) ApplyAutoSize();
        RecomputeScrollBars();
        request &= ~kDim;
        m_host.ViewDimensionsChanged();
        force = true;
    }
    if (request & kPalette) {
        RebuildPalette();
        force = true;
    }
    if (request & kData) {
        request &= ~kData;
        force = true;
    }
    request &= ~kZoom;
    HWND w = m_host.ViewWindow();
    // During a paint, as when a notification handler calls in, the requests are worked off but no
    // second paint starts.
    if (force && paintNesting == 0 && w) {
        if (f.Transparent) {
            // what shows through: the parent's and the lower siblings' area, then the control
            RedrawRequest(w, 0x55, nullptr);
        } else {
            InvalidateRect(w, nullptr, FALSE);
            UpdateWindow(w);
        }
        // The siblings above and the children are drawn again, because the new picture may have
        // covered them.
        if (TransparentAbove(nullptr)) RedrawRequest(w, 0x22, nullptr);
        m_host.ViewRepainted();
    }
    m_host.ViewUpdated();
}

void ViewCore::RepaintRect(RECT rc, bool erase) {
    if (request & kPalette) RebuildPalette();
    // The flag acts during the synchronous UpdateWindow below: Paint then leaves more of the old
    // ground standing and PaintBehindImage runs without its effect. It has to be cleared
    // afterwards, or later paints would skip their erasing too.
    if (!erase) noErase = true;
    if (HWND w = m_host.ViewWindow()) {
        OffsetRect(&rc, frameWidth, frameWidth);
        InvalidateRect(w, &rc, FALSE);
        UpdateWindow(w);
    }
    noErase = false;
}

int ViewCore::RenderOnto(HDC dc, const RECT &dst, RECT *srcOut, RECT *srcClipOut) {
    constexpr DWORD kMetaDC = 4, kEnhMetaDC = 12;
    struct_YORL_Bitmap *bitmap = Bitmap();
    ApplyPaintSettings();
    const DWORD kind = GetObjectType(reinterpret_cast<HGDIOBJ>(dc));
    const bool metafile = kind == kMetaDC || kind == kEnhMetaDC;
    const int colours = GetDeviceCaps(dc, NUMCOLORS);
    const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    // the bitonal scaling bits are for monochrome devices only
    if (colours > 2 || colours < 0 || metafile || depth > 1) Y_SetDisplayMode(12, 0);
    HPALETTE pal = Y_CreatePaintPalette(dc, bitmap), oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
    }
    // Copies are converted, so the stored rectangles stay as they are. The caller gets the
    // converted ones.
    RECT src = rect[kSrc], srcClip = rect[kSrcClip];
    Y_RectToBitmap(bitmap, 0, &src);
    Y_RectToBitmap(bitmap, 0, &srcClip);
    const int status = Y_PaintDC(dc, bitmap, &src, &srcClip, &dst, nullptr, static_cast<DWORD>(f.PaintROP3));
    RestorePaintSettings();
    if (pal) {
        // The palette has to be out of the DC before it can be deleted.
        SelectPalette(dc, oldPal, TRUE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    if (srcOut) *srcOut = src;
    if (srcClipOut) *srcClipOut = srcClip;
    return status;
}

// ---- the paint ------------------------------------------------------------------------------
ViewCore::PaintResult ViewCore::Paint(HDC hdc, const RECT &boundsIn, const RECT &invalid) {
    // what must be drawn again after this paint: children over a transparent
    // control, and transparent windows above it
    HWND wnd = m_host.ViewWindow();
    RECT box{};
    GetClipBox(hdc, &box);
    // Both questions are settled before anything is drawn, as handlers called during the paint may
    // change the windows.
    const bool redrawChildren = wnd && f.Transparent && ::GetWindow(wnd, GW_CHILD);
    const bool redrawAbove = wnd && [&] {
        const RECT s = ToScreen(wnd, invalid);
        return TransparentAbove(&s);
    }();
    auto requests = [&] {
        if (!wnd) return;
        // 0x4C validates the lower siblings and the parent in the painted area, so that their
        // pending paints do not draw over the control. The next two lines then invalidate the
        // children and the siblings above.
        if (f.Transparent) RedrawRequest(wnd, 0x4C, &box);
        if (redrawChildren) RedrawRequest(wnd, 0x20, &box);
        if (redrawAbove) RedrawRequest(wnd, 0x02, &box);
    };
    if (!f.EnablePaint) {
        requests();
        return kPainted;
    }
    if (GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY) return kNotDisplay;
    RECT bounds = boundsIn;
    // Without in-place activation the layout follows the bounds passed in, so it is worked out for
    // this paint.
    if (!m_host.ViewInPlaceActive()) {
        AutoRects(false, &bounds, false);
        lastBounds = bounds;
    }
    const int depth = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    // A palette fits one colour depth. The rebuild comes before the back colour is translated with
    // that palette.
    if (depth != screenDepth || (request & kPalette)) {
        RebuildPalette();
        screenDepth = depth;
    }
    // Keeps Repaint from painting recursively. Every return from here on has to count down again
    // and delete the brush.
    ++paintNesting;
    COLORREF back = 0;
    OleTranslateColor(m_host.ViewBackColor(), palette, &back);
    HBRUSH brush = CreateSolidBrush(back);
    m_host.ViewBeforePaint(hdc, invalid);
    const int saved = SaveDC(hdc);
    if (palette) {
        SelectPalette(hdc, palette, f.ForePalette ? FALSE : TRUE);
        RealizePalette(hdc);
    }
    const int fw = frameWidth;
    RECT area{};
    PaintFrame(hdc, bounds);
    // The frame is drawn at the full bounds; from here on bounds is the image area inside it.
    if (fw) InflateRect(&bounds, -fw, -fw);
    const bool empty = !IntersectRect(&area, &invalid, &bounds);
    if (empty || IsRectEmpty(&bounds)) {
        RestoreDC(hdc, saved);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        --paintNesting;
        requests();
        return kPainted;
    }
    RECT clip = rect[kDstClip];
    // The stored rectangles start at the image area, so the frame width is added to get device
    // positions.
    OffsetRect(&clip, fw, fw);
    IntersectRect(&clip, &clip, &area);
    RECT dst = rect[kDst];
    OffsetRect(&dst, fw, fw);
    struct_YORL_Bitmap *bitmap = Bitmap();
    const bool allocated = Allocated();
    const bool transparentBits = allocated && (bitmap->uFlags & 0x80);
    // Without BackErase just the ground around the image is filled, which avoids flicker under it.
    if (!f.Transparent && !f.BackErase && !noErase && allocated) FillOutside(hdc, area, dst, brush);
    if (allocated) {
        RECT src = rect[kSrc], srcClip = rect[kSrcClip];
        Y_RectToBitmap(bitmap, 0, &src);
        Y_RectToBitmap(bitmap, 0, &srcClip);
        if (!f.Transparent && (f.BackErase || transparentBits)) {
            // When erasing is held off, the old image may stay as long as the new one covers it
            // fully. A region-only paint or transparent bits would leave old pixels showing, so
            // then the whole area is filled.
            if (noErase && !f.PaintRgnOnly && !transparentBits) FillOutside(hdc, area, dst, brush);
            else FillRect(hdc, &area, brush);
        }
        PaintBehindImage(hdc, area, clip, brush);
        ApplyPaintSettings();
        IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
        // The region from the host is owned here. ExtSelectClipRgn works on a copy, so it can be
        // deleted at once.
        if (HRGN only = m_host.ViewRegionClip()) {
            ExtSelectClipRgn(hdc, only, RGN_AND);
            DeleteObject(reinterpret_cast<HGDIOBJ>(only));
        }
        m_host.ViewPaintNotification(0, 1);
        m_host.ViewPassUpdate();
        PaintImage(hdc, src, srcClip, dst, clip);
        RestorePaintSettings();
        lastTransparent = transparentBits;
    } else {
        if (!f.Transparent) FillRect(hdc, &area, brush);
        PaintBehindImage(hdc, area, clip, brush);
        if (!f.Transparent) m_host.ViewPaintNoBitmap(hdc, dst);
    }
    // Undoes the clip and the palette selection before the host draws in ViewAfterPaint.
    RestoreDC(hdc, saved);
    m_host.ViewAfterPaint(hdc, area);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    // Counted down before the host is told, so a Repaint from its handler can paint again.
    --paintNesting;
    m_host.ViewPainted();
    requests();
    return kPainted;
}

void ViewCore::PaintFrame(HDC hdc, const RECT &client) {
    if (!frameWidth) return;
    RECT rc = client;
    // The two styles share one number: inner 2 with outer 3 gives 2 + 3 * 16 = 50.
    efx->drawFrame(hdc, &rc, static_cast<uint32_t>(f.FrameInnerStyle + f.FrameOuterStyle * 16),
                   static_cast<uint32_t>(f.FrameThickness), static_cast<COLORREF>(f.FrameColor),
                   static_cast<uint32_t>(f.FrameInnerThickness), static_cast<COLORREF>(f.FrameInnerShadowColor),
                   static_cast<COLORREF>(f.FrameInnerHiliteColor), static_cast<uint32_t>(f.FrameOuterThickness),
                   static_cast<COLORREF>(f.FrameOuterShadowColor), static_cast<COLORREF>(f.FrameOuterHiliteColor));
}

void ViewCore::PaintBehindImage(HDC hdc, const RECT &area, const RECT &clip, HBRUSH back) {
    // PaintImage sets this after effect 1001. The flag lasts for one paint and is cleared whether
    // or not the ground is filled.
    if (noPicture) {
        // the last image paint left no picture: its ground goes first
        noPicture = false;
        if (!f.Transparent) FillRect(hdc, &area, back);
    }
    if (f.TransitionStyle == 0) return;
    const bool progress = f.TransitionEffect != 0 || f.TransitionMaxPasses > 1;
    if (progress) m_host.ViewBeginProgress();
    m_host.ViewPaintNotification(0, 0);
    m_host.ViewPassUpdate();
    const bool gradient = f.TransitionStyle == 1;
    const uint32_t type = TransitionType(f.TransitionStyle, f.GradientStyle, f.PatternStyle);
    const COLORREF c1 = static_cast<COLORREF>(gradient ? f.GradientStartColor : f.PatternBackColor);
    const COLORREF c2 = static_cast<COLORREF>(gradient ? f.GradientEndColor : f.PatternForeColor);
    // A paint that must not erase shows the transition without its effect.
    const uint32_t effect = noErase ? 0u : static_cast<uint32_t>(f.TransitionEffect);
    struct_YORL_Bitmap *b = Bitmap();
    const bool allocated = Allocated();
    const bool transparent = allocated && (b->uFlags & 0x80);
    const COLORREF key = allocated ? b->crTransparency : 0;
    int status = 1;
    // TransitionPass may start past 1, and a status other than 1 ends the loop after that pass has
    // been announced.
    for (int pass = f.TransitionPass; pass <= f.TransitionMaxPasses && status == 1; ++pass) {
        // Pattern style 1 draws nothing, but its pauses and notifications still run.
        if (gradient || f.PatternStyle != 1)
            status = efx->paintTransition(hdc, type, c1, c2, static_cast<uint32_t>(f.GradientSteps), &clip, effect,
                                          static_cast<uint32_t>(f.EffectGrain), static_cast<uint32_t>(f.TransitionDelay), pass,
                                          static_cast<uint32_t>(f.TransitionMaxPasses), transparent, key,
                                          static_cast<uint32_t>(f.WandSize), static_cast<COLORREF>(f.WandColor),
                                          static_cast<uint32_t>(f.PaintROP3));
        PassDelay(static_cast<DWORD>(f.PaintNotificationDelay));
        m_host.ViewPaintNotification(static_cast<SHORT>(pass), 0);
        m_host.ViewPassUpdate();
    }
    // A later start applies to one paint; the next begins at pass 1.
    f.TransitionPass = 1;
    if (progress) m_host.ViewEndProgress(status);
}

void ViewCore::PaintImage(HDC hdc, const RECT &src, const RECT &srcClip, const RECT &dst, const RECT &clip) {
    struct_YORL_Bitmap *bitmap = Bitmap();
    const int effect = f.PaintEffect;
    const bool real = effect != 0 && effect != 1000;
    const bool transparent = (bitmap->uFlags & 0x80) != 0;
    // Code 1000 counts as no effect. An opaque image in a single pass goes straight to Y_PaintDC,
    // with no progress or pass notifications.
    if (!real && f.PaintMaxPasses <= 1 && !transparent) {
        Y_PaintDC(hdc, bitmap, &src, &srcClip, &dst, &clip, static_cast<DWORD>(f.PaintROP3));
        return;
    }
    // the first notification and pan-window update come before every image paint
    const bool several = real || f.PaintMaxPasses > 1;
    if (several) m_host.ViewBeginProgress();
    // Every pass paints the same picture: the library keeps it from one pass
    // to the next unless something between them (a notification's handler)
    // changed the image or asked for a repaint.
    const bool hold = efx->holdPicture && f.PaintMaxPasses > f.PaintPass;
    // The call answers whether a hold was already in force. In that case it belongs to an outer
    // paint and is not released at the end.
    const BOOL wasHeld = hold ? efx->holdPicture(TRUE) : FALSE;
    uint32_t stamp = pictureStamp;
    int status = 1;
    for (int pass = f.PaintPass; pass <= f.PaintMaxPasses && status == 1; ++pass) {
        // Letting go and holding again drops the kept picture, so this pass is built from the
        // changed image.
        if (hold && pictureStamp != stamp) {
            efx->holdPicture(FALSE);
            efx->holdPicture(TRUE);
        }
        stamp = pictureStamp;
        // Fetched again for each pass, because a handler may have put another bitmap in place.
        bitmap = Bitmap();
        status = efx->paintBitmap(hdc, bitmap, &src, &srcClip, &dst, &clip, static_cast<uint32_t>(effect),
                                  static_cast<uint32_t>(f.EffectGrain), static_cast<uint32_t>(f.EffectDelay), pass,
                                  static_cast<uint32_t>(f.PaintMaxPasses), transparent, bitmap->crTransparency,
                                  static_cast<uint32_t>(f.WandSize), static_cast<COLORREF>(f.WandColor),
                                  static_cast<uint32_t>(f.PaintROP3));
        if (several) {
            PassDelay(static_cast<DWORD>(f.PaintNotificationDelay));
            m_host.ViewPaintNotification(static_cast<SHORT>(pass), 1);
            m_host.ViewPassUpdate();
        }
    }
    if (hold && !wasHeld) efx->holdPicture(FALSE);
    // Makes the next PaintBehindImage fill the ground first.
    if (effect == 1001) noPicture = true;
    f.PaintPass = 1;
    if (several) m_host.ViewEndProgress(status);
}

} // namespace yxview
