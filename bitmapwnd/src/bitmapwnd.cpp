// The "yxbitmapwnd" window class: one bitmap in a window, with scroll bars,
// zoom, fit and centre modes and palette handling, and some forty image
// operations carried out on private messages.
#include "export_guard.h"

#include <yx/yxbitmapwnd.h>
#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>

#include <algorithm>
#include <cstring>

namespace {

// The state of one window, allocated zeroed in NcCreate and freed in Destroy; its handle lies in
// the window's extra bytes. Message handlers change the bitmap or the view, set bLayoutDirty or
// bPaletteDirty, and Update turns those flags into a new palette, layout and repaint.
struct Record {
    // Set while rcDisplay, given by BWM_SETDISPLAYRECT, decides the displayed size; BWM_SETZOOM
    // and ZoomAt clear it, and nZoom decides again.
    int32_t bUseDisplayRect;
    // Set for the span of Scroll's move and repaint, so that EraseBackground can leave the
    // background alone.
    int32_t bScrolling;
    int32_t bClip;
    RECT rcClip;
    // Where the whole bitmap lands in client coordinates. Left and top go negative when the view
    // is scrolled, and the rectangle may reach past the client area.
    RECT rcDisplay;
    HPALETTE hPalette;
    int32_t nZoom;
    // Cleared by Layout when it starts; the palette flag is cleared by QueryNewPalette, not by
    // MakePalette.
    int32_t bLayoutDirty;
    int32_t bPaletteDirty;
    // Guards Layout against itself: changing the scroll bars alters the client size, which sends
    // WM_SIZE while the first layout is still running.
    int32_t bInLayout;
    // The style as asked for. Its WS_HSCROLL and WS_VSCROLL mean that a bar may be shown on that
    // axis; the bits in the window's own GWL_STYLE tell whether it is shown now.
    uint32_t uStyle;
    int32_t nClientWidth, nClientHeight;
    int32_t nHMax, nVMax, nHPos, nVPos, nHStep, nVStep;
    HFONT hFont;
    struct_YORL_Bitmap bitmap;
    // The last window reached by following GetParent from this one, found at WM_CREATE; an MDI
    // child realizes its palette on this window's DC.
    HWND hTop;
};

// The record is locked only for the span of one message; nested messages
// lock it again (the lock count allows that).
struct Locked {
    HGLOBAL h;
    Record *r;
    // The handle is 0 before NcCreate has stored it and after Destroy has cleared it; r is then
    // null and the window procedure falls back to Default.
    explicit Locked(HWND w)
        : h(reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(w, 0))),
          r(h ? static_cast<Record *>(GlobalLock(h)) : nullptr) {}
    ~Locked() {
        if (r) GlobalUnlock(h);
    }
    // A copy would unlock the same handle a second time.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

bool Loaded(const Record *r) { return (r->bitmap.uFlags & BITMAP_ALLOCATED) != 0; }

// Sent, not posted: the parent's handler runs to its end before this returns, and may send
// messages back to this window in the meantime.
void Notify(HWND h, int code) {
    HWND parent = GetParent(h);
    if (!parent) return;
    const int id = GetDlgCtrlID(h);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(h));
}

int DisplayedWidth(const Record *r) {
    // The product is taken in 64 bits, so a large bitmap at a large zoom does not overflow before
    // the division. The result is cut down: 333 pixels at 50 % give 166.
    return r->bUseDisplayRect ? r->rcDisplay.right - r->rcDisplay.left
                              : static_cast<int>(int64_t(r->bitmap.nWidth) * r->nZoom / 100);
}
int DisplayedHeight(const Record *r) {
    return r->bUseDisplayRect ? r->rcDisplay.bottom - r->rcDisplay.top
                              : static_cast<int>(int64_t(r->bitmap.nHeight) * r->nZoom / 100);
}

// Keeps left and top; the largest rectangle of the bitmap's aspect ratio inside.
void AspectFit(RECT &rc, const Record *r) {
    const int bw = r->bitmap.nWidth, bh = r->bitmap.nHeight;
    // An empty bitmap has no aspect ratio; the rectangle stays as it came, and MulDiv is not asked
    // to divide by zero.
    if (bw <= 0 || bh <= 0) return;
    int W = rc.right - rc.left, H = rc.bottom - rc.top;
    // Compares W/H with bw/bh by cross-multiplying, without rounding. A 300 x 100 area for a 200 x
    // 100 bitmap: 30000 > 20000, so the height limits and W becomes 100 * 200 / 100 = 200.
    if (int64_t(W) * bh > int64_t(H) * bw)
        W = MulDiv(H, bw, bh);
    else
        H = MulDiv(W, bh, bw);
    rc.right = rc.left + W;
    rc.bottom = rc.top + H;
}

// Clears the flag in either case, so a second call does nothing. The other fields of the bitmap
// are not reset here; BWM_FREE zeroes the width and height itself.
void FreeBitmap(Record *r) {
    if (Loaded(r)) Y_FreeBitmap(&r->bitmap);
    r->bitmap.uFlags &= ~BITMAP_ALLOCATED;
}

// The scroll bar decisions of the layout: client size without the bars the
// window shows, then with the bars the extents need.
void ClientWithBars(HWND h, int &w, int &hh, int hExtent, int vExtent) {
    const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    // w and hh come in as the present client size. Adding back the bars now shown gives the room
    // there would be with none, so the decision below does not depend on the previous one.
    if (style & WS_VSCROLL) w += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) hh += GetSystemMetrics(SM_CYHSCROLL);
    // One bar takes room from the other axis and may make the second necessary. With bars 16
    // thick, room of 200 x 100 and extents of 190 x 150: the height is short, w drops to 184, that
    // is below 190, and so hh drops to 84. An extent of 0 asks for no bar.
    if (w < hExtent) {
        hh -= GetSystemMetrics(SM_CYHSCROLL);
        if (hh < vExtent) w -= GetSystemMetrics(SM_CXVSCROLL);
    } else if (hh < vExtent) {
        w -= GetSystemMetrics(SM_CXVSCROLL);
        if (w < hExtent) hh -= GetSystemMetrics(SM_CYHSCROLL);
    }
    // A window smaller than its bars would otherwise come out with a negative size.
    w = std::max(w, 0);
    hh = std::max(hh, 0);
}

// The size that scrolling has to cover. An axis gets 0, and hence no bar, when nothing is loaded,
// when the picture is fitted or centred, or when the style does not ask for a bar there.
void Extents(const Record *r, int &hExtent, int &vExtent) {
    hExtent = vExtent = 0;
    if (!Loaded(r) || (r->uStyle & (BWS_FITIMAGE | BWS_CENTER))) return;
    if (r->uStyle & WS_HSCROLL) hExtent = DisplayedWidth(r);
    if (r->uStyle & WS_VSCROLL) vExtent = DisplayedHeight(r);
}

// Works out the scroll limits, positions and rcDisplay for a client area of w x hh, then sets the
// bars. It is reached from WM_SIZE and, through LayoutNow, from Update.
void Layout(HWND h, Record *r, int sizeType, int w, int hh) {
    if (r->bInLayout) return;
    r->bInLayout = 1;
    r->bLayoutDirty = 0;
    // Minimized, the bitmap is fitted into the icon's area; scroll limits and positions stay as
    // they are for the return to normal size.
    if (sizeType == SIZE_MINIMIZED) {
        r->nClientWidth = w, r->nClientHeight = hh;
        r->rcDisplay = RECT{0, 0, w, hh};
        if (Loaded(r)) AspectFit(r->rcDisplay, r);
        r->bInLayout = 0;
        return;
    }
    int hExtent, vExtent;
    Extents(r, hExtent, vExtent);
    ClientWithBars(h, w, hh, hExtent, vExtent);
    r->nClientWidth = w, r->nClientHeight = hh;
    // A line step is a tenth of the client area, and at least 1 so that a tiny window still
    // scrolls.
    r->nHStep = std::max(w / 10, 1);
    r->nVStep = std::max(hh / 10, 1);
    // The limit is what does not fit: an extent of 500 in a client width of 300 gives 200, at
    // which the right edge of the picture meets that of the window.
    r->nHMax = std::max(hExtent - w, 0);
    r->nVMax = std::max(vExtent - hh, 0);
    // An axis without a bar style keeps its position unclamped, which lets a display rectangle
    // stand off the window's edge, as a negative position.
    if (r->uStyle & WS_HSCROLL) r->nHPos = std::clamp(r->nHPos, 0, r->nHMax);
    if (r->uStyle & WS_VSCROLL) r->nVPos = std::clamp(r->nVPos, 0, r->nVMax);
    if (Loaded(r)) {
        if (r->uStyle & BWS_FITIMAGE) {
            r->rcDisplay = RECT{0, 0, w, hh};
            AspectFit(r->rcDisplay, r);
        } else {
            // Both sizes are read before rcDisplay is overwritten, because with bUseDisplayRect
            // they come from rcDisplay itself.
            const int dw = DisplayedWidth(r), dh = DisplayedHeight(r);
            r->rcDisplay = RECT{-r->nHPos, -r->nVPos, dw - r->nHPos, dh - r->nVPos};
        }
    }
    // An empty range of 0 to 0 hides the bar, so these calls also show and hide the bars. Ranges
    // go in without redrawing; the positions that follow draw the bars once.
    SetScrollRange(h, SB_HORZ, 0, r->nHMax, FALSE);
    SetScrollRange(h, SB_VERT, 0, r->nVMax, FALSE);
    SetScrollPos(h, SB_HORZ, r->nHPos, TRUE);
    SetScrollPos(h, SB_VERT, r->nVPos, TRUE);
    // Centring comes last and replaces the left and top set above, keeping the fitted or zoomed
    // size. A picture larger than the window gets negative offsets and is cut evenly on both
    // sides.
    if (Loaded(r) && (r->uStyle & BWS_CENTER)) {
        const int dw = r->rcDisplay.right - r->rcDisplay.left, dh = r->rcDisplay.bottom - r->rcDisplay.top;
        const int left = w / 2 - dw / 2, top = hh / 2 - dh / 2;
        r->rcDisplay = RECT{left, top, left + dw, top + dh};
    }
    r->bInLayout = 0;
}

// For layouts not caused by WM_SIZE. A maximized window passes as restored, since Layout tells
// just the minimized state apart.
void LayoutNow(HWND h, Record *r) {
    RECT c;
    GetClientRect(h, &c);
    Layout(h, r, IsIconic(h) ? SIZE_MINIMIZED : SIZE_RESTORED, c.right, c.bottom);
}

// Replaces the palette used for painting, which the record owns, as opposed to bitmap.hPalette.
// With nothing loaded it ends up null, and the paint and palette handlers test for that.
void MakePalette(HWND h, Record *r) {
    if (r->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hPalette));
    r->hPalette = nullptr;
    if (!Loaded(r)) return;
    HDC dc = GetDC(h);
    r->hPalette = Y_CreatePaintPalette(dc, &r->bitmap);
    ReleaseDC(h, dc);
}

// Brings the window up to date with the dirty flags: BWN_CHANGING, palette, window size, layout,
// repaint, BWN_CHANGED. With update false just the palette is rebuilt; the flags stay set for a
// later call.
void Update(HWND h, Record *r, bool update) {
    if (r->bPaletteDirty) MakePalette(h, r);
    if (!update) return;
    Notify(h, BWN_CHANGING);
    // The handler of this message clears bPaletteDirty and realizes the new palette before the
    // repaint below uses it.
    if (r->bPaletteDirty) SendMessageA(h, WM_QUERYNEWPALETTE, 0, 0);
    // Remembered here because Layout clears the flag, and the choice of erasing comes after it.
    const bool layout = r->bLayoutDirty != 0;
    if (layout) {
        if ((r->uStyle & BWS_SIZEWINDOW) && !IsZoomed(h)) {
            // scroll bars count as client area
            RECT c{0, 0, DisplayedWidth(r), DisplayedHeight(r)};
            // The bars are left out of the frame calculation, and with them the caption and
            // borders alone are added to the picture's size.
            const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE) & ~LONG_PTR(WS_HSCROLL | WS_VSCROLL);
            AdjustWindowRectEx(&c, static_cast<DWORD>(style), FALSE, 0);
            SetWindowPos(h, nullptr, 0, 0, c.right - c.left, c.bottom - c.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Needed even after SetWindowPos, which sends no WM_SIZE when the size stays the same.
        LayoutNow(h, r);
    }
    // The background is erased just when the picture may have moved or shrunk; otherwise it covers
    // the same area and erasing would flicker.
    InvalidateRect(h, nullptr, layout ? TRUE : FALSE);
    // Paints at once instead of waiting for the message queue, so the parent hears BWN_CHANGED
    // after the new picture is on the screen.
    UpdateWindow(h);
    Notify(h, BWN_CHANGED);
}

// Realizes the record's palette on dc and puts the former one back, so dc can be released. Returns
// what RealizePalette reported; callers repaint when it is not zero.
int RealizeIn(HDC dc, Record *r, bool background) {
    HPALETTE old = SelectPalette(dc, r->hPalette, background ? TRUE : FALSE);
    const int changed = static_cast<int>(RealizePalette(dc));
    SelectPalette(dc, old, TRUE);
    return changed;
}

LRESULT QueryNewPalette(HWND h, Record *r, UINT m, WPARAM w, LPARAM l) {
    r->bPaletteDirty = 0;
    if (!Loaded(r) || !r->hPalette)
        return (r->uStyle & BWS_MDICHILD) ? DefMDIChildProc(h, m, w, l) : DefWindowProcA(h, m, w, l);
    const bool mdi = (r->uStyle & BWS_MDICHILD) != 0;
    // An MDI child realizes in the foreground on the DC of its top window; other windows use their
    // own DC, in the background if BWS_BACKGROUNDPALETTE asks for it.
    HWND target = mdi && r->hTop ? r->hTop : h;
    HDC dc = GetDC(target);
    const int changed = RealizeIn(dc, r, mdi ? false : (r->uStyle & BWS_BACKGROUNDPALETTE) != 0);
    ReleaseDC(target, dc);
    if (changed) InvalidateRect(h, nullptr, FALSE);
    return changed != 0;
}

void Paint(HWND h, Record *r) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even with no bitmap: they validate the update region, without
    // which WM_PAINT would keep coming.
    HDC dc = BeginPaint(h, &ps);
    if (dc && Loaded(r)) {
        HPALETTE old = nullptr;
        if (r->hPalette) {
            // An MDI child paints with its palette in the background; its foreground realization
            // is left to QueryNewPalette.
            const bool bg = (r->uStyle & (BWS_MDICHILD | BWS_BACKGROUNDPALETTE)) != 0;
            old = SelectPalette(dc, r->hPalette, bg ? TRUE : FALSE);
            RealizePalette(dc);
        }
        Y_PaintDC(dc, &r->bitmap, nullptr, r->bClip ? &r->rcClip : nullptr, &r->rcDisplay, &ps.rcPaint, SRCCOPY);
        if (old) SelectPalette(dc, old, TRUE);
    }
    EndPaint(h, &ps);
}

void Scroll(HWND h, Record *r, bool vertical, int code, int thumb) {
    // A reference, so the change below lands in the record's own position for the chosen axis.
    int &pos = vertical ? r->nVPos : r->nHPos;
    const int max = vertical ? r->nVMax : r->nHMax;
    const int step = vertical ? r->nVStep : r->nHStep;
    const int client = vertical ? r->nClientHeight : r->nClientWidth;
    int delta = 0;
    switch (code) {
    case SB_LINEUP: delta = -step; break;
    case SB_LINEDOWN: delta = step; break;
    // A page is the client size less one line step, which keeps a strip in view: client 300 and
    // step 30 move by 270.
    case SB_PAGEUP: delta = -std::max(step, client - step); break;
    case SB_PAGEDOWN: delta = std::max(step, client - step); break;
    case SB_THUMBPOSITION: delta = thumb - pos; break;
    case SB_THUMBTRACK:
        // Without BWS_TRACKTHUMB the picture stays put during the drag and jumps on
        // SB_THUMBPOSITION.
        if (r->uStyle & BWS_TRACKTHUMB) delta = thumb - pos;
        break;
    case SB_TOP: delta = -pos; break;
    case SB_BOTTOM: delta = max - pos; break;
    default: break;
    }
    // Limits the move to the range: at 190 of 200, a step of 30 gives 220, is cut to 200 and
    // leaves a delta of 10. At an end the delta is 0 and nothing is drawn or notified.
    delta = std::clamp(pos + delta, 0, std::max(max, 0)) - pos;
    if (!delta) return;
    r->bScrolling = 1;
    pos += delta;
    // rcDisplay moves by the same amount as the pixels on the screen; otherwise the uncovered
    // strip would be painted out of line with the rest.
    if (vertical)
        OffsetRect(&r->rcDisplay, 0, -delta);
    else
        OffsetRect(&r->rcDisplay, -delta, 0);
    // Moves the pixels already drawn and invalidates the uncovered strip, which UpdateWindow then
    // paints while bScrolling is still set.
    ScrollWindow(h, vertical ? 0 : -delta, vertical ? -delta : 0, nullptr, nullptr);
    SetScrollPos(h, vertical ? SB_VERT : SB_HORZ, pos, TRUE);
    Notify(h, BWN_SCROLLED);
    UpdateWindow(h);
    r->bScrolling = 0;
}

// Sets zoom and scroll positions so that the given client point, or the window's middle with
// bCenter, comes to the centre of the client area as far as the limits allow. It draws nothing:
// the caller runs Update. Returns the former zoom, also for a null p.
LRESULT ZoomAt(HWND h, Record *r, const _BWZOOMPARM *p) {
    const LRESULT previous = r->nZoom;
    if (!p) return previous;
    r->bUseDisplayRect = 0;
    RECT c;
    GetClientRect(h, &c);
    int x = p->nX, y = p->nY;
    if (p->bCenter) x = c.right / 2, y = c.bottom / 2;
    const int zoom = p->nZoom;
    const int dw = static_cast<int>(int64_t(r->bitmap.nWidth) * zoom / 100);
    const int dh = static_cast<int>(int64_t(r->bitmap.nHeight) * zoom / 100);
    int w = c.right, hh = c.bottom;
    const bool scrolls = Loaded(r) && !(r->uStyle & (BWS_FITIMAGE | BWS_CENTER));
    // Foresees the client size under the new zoom, since bars may come or go with it and the
    // centre depends on it.
    ClientWithBars(h, w, hh, scrolls && (r->uStyle & WS_HSCROLL) ? dw : 0,
                   scrolls && (r->uStyle & WS_VSCROLL) ? dh : 0);
    r->nVMax = std::max(dh - hh - 1, 0);
    r->nHMax = std::max(dw - w - 1, 0);
    r->nHStep = std::max(w / 10, 1);
    r->nVStep = std::max(hh / 10, 1);
    const int ow = r->rcDisplay.right - r->rcDisplay.left, oh = r->rcDisplay.bottom - r->rcDisplay.top;
    // Guards the division; with an empty display rectangle the old positions are kept and just
    // clamped.
    if (ow) {
        // Carries the point over to the new scale, then sets it half a window back. With left
        // -100, old width 400 and x 100, the point is 200 into the picture; at a new width of 800
        // that is 400, and a client width of 300 gives position 250.
        r->nHPos = static_cast<int>(int64_t(x - r->rcDisplay.left) * dw / ow) - w / 2;
        if (oh) r->nVPos = static_cast<int>(int64_t(y - r->rcDisplay.top) * dh / oh) - hh / 2;
    }
    r->nHPos = std::clamp(r->nHPos, 0, r->nHMax);
    r->nVPos = std::clamp(r->nVPos, 0, r->nVMax);
    r->nZoom = zoom;
    r->bLayoutDirty = 1;
    return previous;
}

// A non-empty window text under 260 characters is loaded as a file; longer
// texts cannot be a file name the load record holds, and load nothing.
bool HasFullCaption(HWND h) {
    const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    // WS_CAPTION consists of two bits, one of which is WS_BORDER, so the whole mask is compared: a
    // window with just a border does not count as captioned.
    return (style & WS_CAPTION) == WS_CAPTION;
}

int LoadInto(HWND h, Record *r, const char *file, _LOADFILEOPTION *options);

void LoadWindowText(HWND h, Record *r, const char *text) {
    // With a full caption the text is a title, not a file name.
    if (HasFullCaption(h) || !text || !*text) return;
    if (std::strlen(text) >= 260) return;
    LoadInto(h, r, text, nullptr);
    // Runs whatever the load answered: the old picture has been freed by then and must leave the
    // screen.
    Update(h, r, true);
}

int LoadInto(HWND h, Record *r, const char *file, _LOADFILEOPTION *options) {
    (void)h;
    // The old picture goes before the new one is read, so a failed load does not bring it back.
    FreeBitmap(r);
    r->nHPos = r->nVPos = 0;
    // the "or gray" orders keep 12- and 16-bit gray pictures gray: the plain
    // colour orders would take their 16-bit pixels as 5-5-5 colour
    const int order = (r->uStyle & BWS_ORDERRGB) ? ORDER_RGBORGRAY : ORDER_BGRORGRAY;
    int status = Y_LoadBitmap(file, &r->bitmap, 0, order, options, nullptr);
    if (status == YX_OK && (r->uStyle & BWS_DITHERLOAD) && r->bitmap.nBitsPerPixel <= 8) {
        r->bitmap.nDitheringMethod = CRD_FLOYDSTEINDITHERING;
        status = Y_ColorResBitmap(&r->bitmap, &r->bitmap, r->bitmap.nBitsPerPixel, 0x10001u, nullptr, nullptr, 0,
                                  nullptr, nullptr);
        // the reduction lays the bitmap out anew with the thread's default mode
        if (status == YX_OK) r->bitmap.nDitheringMethod = CRD_FLOYDSTEINDITHERING;
        // A failed reduction drops the loaded picture too; the caller gets the reduction's status.
        if (status != YX_OK) FreeBitmap(r);
    }
    // Set on failure as well, so that the next Update shows the window without its old picture.
    r->bLayoutDirty = r->bPaletteDirty = 1;
    return status;
}

// The scanning entries are bound when first asked for: the window works
// without the acquisition library and answers that it is not available.
using TwainSelectFn = int (*)(HWND);
using TwainAcquireFn = int (*)(HWND, struct_YORL_Bitmap *);
FARPROC TwainEntry(const char *name) {
    // Loaded at the first call and kept. A failed load is remembered as well: later calls answer
    // null without trying again.
    static HMODULE lib = LoadLibraryA("libyxtwain.so");
    return lib ? GetProcAddress(lib, name) : nullptr;
}

// Message words come unsigned; the cast restores negative arguments, so 0xFFF6 reads as -10.
int16_t Signed(LPARAM l) { return static_cast<int16_t>(LOWORD(l)); }
int16_t SignedHigh(LPARAM l) { return static_cast<int16_t>(HIWORD(l)); }

// Bits that can be combined, as in kLayout | kPalette for a wholly new picture.
enum : int { kNone = 0, kPalette = 1, kLayout = 2 };

// An operation on the window's bitmap, the dirty flags it sets, then the update.
template <class F>
LRESULT Op(HWND h, Record *r, WPARAM w, int dirty, F &&f) {
    const int status = f(&r->bitmap);
    // The flags are set whatever the status, and the update runs on failure too; the caller still
    // receives the operation's own status.
    if (dirty & kPalette) r->bPaletteDirty = 1;
    if (dirty & kLayout) r->bLayoutDirty = 1;
    Update(h, r, w != 0);
    return status;
}

// Carries out the messages from BWM_LOAD to BWM_PRINT. For those that change the picture or view,
// a nonzero w asks for an immediate update; with 0 the dirty flags gather, so several changes can
// share one repaint.
LRESULT Private(HWND h, Record *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case BWM_LOAD: {
        auto *p = reinterpret_cast<_BWLOADPARM *>(l);
        // The size field must match exactly before other fields are read, so a record laid out
        // differently is refused.
        if (!p || p->nSize != BWLOADPARM_SIZE) return YX_ERR_PARAMETER;
        char file[260];
        // Copies the whole fixed field and forces a terminator, so a name that fills all 260 bytes
        // is cut to 259 characters instead of being read past its end.
        std::memcpy(file, p->szFile, sizeof file);
        file[259] = 0;
        const int status = LoadInto(h, r, file, p->pLoadOptions);
        Update(h, r, w != 0);
        return status;
    }
    case BWM_SAVE: {
        auto *p = reinterpret_cast<_BWSAVEPARM *>(l);
        if (!p || p->nSize != BWSAVEPARM_SIZE) return YX_ERR_PARAMETER;
        char file[260];
        std::memcpy(file, p->szFile, sizeof file);
        file[259] = 0;
        return Y_SaveBitmap(file, &r->bitmap, p->nFormat, p->nBitsPerPixel, p->nQFactor, p->pSaveOptions);
    }
    case BWM_FREE:
        FreeBitmap(r);
        // FreeBitmap leaves the measures alone; zeroed here, BWM_GETINFO reports 0 x 0 afterwards.
        r->bitmap.nWidth = r->bitmap.nHeight = 0;
        r->bLayoutDirty = r->bPaletteDirty = 1;
        Update(h, r, w != 0);
        return 1;
    case BWM_FLIP: return Op(h, r, w, kNone, Y_FlipBitmap);
    case BWM_ROTATE: {
        // The low word is the signed angle, passed on times 100, so 90 becomes 9000; a nonzero
        // high word lets the bitmap change size.
        const int angle = Signed(l), resize = HIWORD(l) != 0;
        const int status = Y_RotateBitmap(&r->bitmap, angle * 100, resize ? 1u : 0u, 0);
        r->bLayoutDirty = resize;
        Update(h, r, w != 0);
        return status;
    }
    case BWM_INTENSITY:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_ChangeBitmapIntensity(b, Signed(l)); });
    case BWM_REVERSE: return Op(h, r, w, kNone, Y_ReverseBitmap);
    case BWM_GETINFO: {
        // a caller's record of another size than ours (0: unsized) gets nothing written
        if (w != 0 && w != BWINFO_SIZE) return YX_ERR_PARAMETER;
        auto *p = reinterpret_cast<_BWINFO *>(l);
        if (!p) return YX_ERR_PARAMETER;
        p->nSize = BWINFO_SIZE;
        p->nWidth = r->bitmap.nWidth;
        p->nHeight = r->bitmap.nHeight;
        p->nBitsPerPixel = r->bitmap.nBitsPerPixel;
        return 1;
    }
    // The bitmap's own palette, not the one MakePalette builds for painting.
    case BWM_GETPALETTE: return Loaded(r) ? reinterpret_cast<LRESULT>(r->bitmap.hPalette) : 0;
    case BWM_SETSTYLE: {
        r->uStyle = static_cast<uint32_t>(l);
        const LONG_PTR cur = GetWindowLongPtrA(h, GWL_STYLE);
        const LONG_PTR bars = WS_HSCROLL | WS_VSCROLL;
        // The bar bits keep what the window shows now, while uStyle takes the requested ones.
        // ClientWithBars relies on the window's bits being true when it adds back the bars.
        SetWindowLongPtrA(h, GWL_STYLE, (static_cast<LONG_PTR>(static_cast<uint32_t>(l)) & ~bars) | (cur & bars));
        r->bLayoutDirty = 1;
        Update(h, r, w != 0);
        return 1;
    }
    // Points into the window's record, not to a copy, so changes made through it are changes to
    // the window's bitmap; BWM_UPDATE marks what they affect.
    case BWM_GETBITMAP: return Loaded(r) ? reinterpret_cast<LRESULT>(&r->bitmap) : 0;
    // Copies the structure, not the pixels it refers to. If BITMAP_ALLOCATED is set in it, the
    // window frees those pixels later, so the caller must give up its own claim to them.
    case BWM_SETBITMAP: {
        auto *p = reinterpret_cast<struct_YORL_Bitmap *>(l);
        if (p)
            r->bitmap = *p;
        else
            r->bitmap.uFlags &= ~BITMAP_ALLOCATED; // dropped, not freed: the caller keeps the data
        r->nHPos = r->nVPos = 0;
        r->bLayoutDirty = r->bPaletteDirty = 1;
        Update(h, r, w != 0);
        return 1;
    }
    case BWM_AVERAGE:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_AverageFilterBitmap(b, LOWORD(l)); });
    case BWM_MEDIAN:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_MedianFilterBitmap(b, LOWORD(l)); });
    case BWM_CONTRAST:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_ChangeBitmapContrast(b, Signed(l)); });
    case BWM_HUE: return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_ChangeBitmapHue(b, Signed(l)); });
    case BWM_SATURATION:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_ChangeBitmapSaturation(b, Signed(l)); });
    case BWM_GRAYSCALE:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_GrayScaleBitmap(b, 8); });
    case BWM_HALFTONE:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) {
            // The sign is spread over 32 bits before the cast: 0xFFFF is passed as 0xFFFFFFFF, not
            // as 65535.
            return Y_HalfToneBitmap(b, static_cast<uint32_t>(static_cast<int32_t>(Signed(l))));
        });
    case BWM_HISTOEQUALIZE: return Op(h, r, w, kPalette, Y_HistoEqualizeBitmap);
    case BWM_INVERT: return Op(h, r, w, kPalette, Y_InvertBitmap);
    case BWM_SPATIALFILTER:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) {
            return Y_SpatialFilterBitmap(b, reinterpret_cast<const tagSPATIALFLT *>(l));
        });
    case BWM_MOSAIC:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_MosaicBitmap(b, LOWORD(l)); });
    case BWM_POSTERIZE:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_PosterizeBitmap(b, LOWORD(l)); });
    case BWM_SETZOOM: {
        const LRESULT previous = r->nZoom;
        r->bUseDisplayRect = 0;
        r->nZoom = LOWORD(l);
        r->bLayoutDirty = 1;
        Update(h, r, w != 0);
        return previous;
    }
    case BWM_SIZE:
        return Op(h, r, w, kLayout, [&](struct_YORL_Bitmap *b) { return Y_SizeBitmap(b, LOWORD(l), HIWORD(l), 0); });
    case BWM_COLORRES: {
        auto *p = reinterpret_cast<_BWCOLORRESPARM *>(l);
        if (!p || p->nSize != BWCOLORRESPARM_SIZE) return YX_ERR_PARAMETER;
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) {
            return Y_ColorResBitmap(b, b, p->nBitsPerPixel, p->uFlags, p->pPalette, nullptr, p->nColors, nullptr,
                                    nullptr);
        });
    }
    case BWM_SHARPEN:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_SharpenBitmap(b, Signed(l)); });
    case BWM_SETDISPLAYRECT: {
        auto *p = reinterpret_cast<const RECT *>(l);
        if (!p) return YX_ERR_PARAMETER;
        r->bUseDisplayRect = 1;
        r->rcDisplay = *p;
        // Positions are the negated corner, so that Layout's -nHPos gives the same left again:
        // left 30 is stored as -30 and comes back as 30, unless the axis has a bar style and is
        // clamped.
        r->nHPos = -p->left;
        r->nVPos = -p->top;
        r->bLayoutDirty = 1;
        Update(h, r, w != 0);
        return 1;
    }
    case BWM_COPYTOCLIPBOARD: return Y_CopyToClipboard(h, &r->bitmap);
    case BWM_PASTE: {
        // Freed before the clipboard is read, so a failed paste leaves the former picture gone.
        FreeBitmap(r);
        return Op(h, r, w, kLayout | kPalette, [&](struct_YORL_Bitmap *b) { return Y_CopyFromClipboard(h, b); });
    }
    case BWM_COPYBITMAP: {
        auto *src = reinterpret_cast<struct_YORL_Bitmap *>(l);
        // Happens before the copy and before src is tested: a null source still empties the
        // window, and the source must not be the window's own bitmap.
        FreeBitmap(r);
        return Op(h, r, w, kLayout | kPalette, [&](struct_YORL_Bitmap *b) {
            return src ? Y_CopyBitmap(b, src) : YX_ERR_PARAMETER;
        });
    }
    case BWM_TWAINSELECT: {
        auto fn = reinterpret_cast<TwainSelectFn>(reinterpret_cast<void (*)()>(TwainEntry("Y_TwainSelect")));
        return fn ? fn(h) : YX_ERR_NOT_AVAILABLE;
    }
    case BWM_TWAINACQUIRE: {
        auto fn = reinterpret_cast<TwainAcquireFn>(reinterpret_cast<void (*)()>(TwainEntry("Y_TwainAcquire")));
        // The picture is given up even when the library is not available; the answer is then
        // YX_ERR_NOT_AVAILABLE.
        FreeBitmap(r);
        return Op(h, r, w, kLayout | kPalette,
                  [&](struct_YORL_Bitmap *b) { return fn ? fn(h, b) : YX_ERR_NOT_AVAILABLE; });
    }
    // Just marks what is out of date, the low word for layout and the high word for palette; the
    // next message that updates does the work.
    case BWM_UPDATE:
        if (LOWORD(l)) r->bLayoutDirty = 1;
        if (HIWORD(l)) r->bPaletteDirty = 1;
        return 1;
    case BWM_SETCLIPRECT:
        if (l) {
            // Copied, so the caller's rectangle need not outlive the message. Neither branch
            // repaints.
            r->rcClip = *reinterpret_cast<const RECT *>(l);
            r->bClip = 1;
        } else {
            r->bClip = 0;
        }
        return 1;
    case BWM_ZOOMAT: {
        const LRESULT previous = ZoomAt(h, r, reinterpret_cast<const _BWZOOMPARM *>(l));
        Update(h, r, w != 0);
        return previous;
    }
    case BWM_ADDNOISE:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_AddBitmapNoise(b, LOWORD(l), HIWORD(l)); });
    case BWM_CLEAR: return Op(h, r, w, kNone, Y_ClearBitmap);
    case BWM_FILL:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) { return Y_FillBitmap(b, static_cast<uint32_t>(l)); });
    case BWM_GAMMA:
        return Op(h, r, w, kPalette, [&](struct_YORL_Bitmap *b) { return Y_GammaCorrectBitmap(b, LOWORD(l)); });
    case BWM_RESAMPLE:
        return Op(h, r, w, kLayout,
                  [&](struct_YORL_Bitmap *b) { return Y_SizeBitmap(b, Signed(l), SignedHigh(l), 2); });
    case BWM_SHEAR: {
        auto *p = reinterpret_cast<_BWSHEARPARM *>(l);
        if (!p || p->nSize != BWSHEARPARM_SIZE) return YX_ERR_PARAMETER;
        return Op(h, r, w, kLayout, [&](struct_YORL_Bitmap *b) {
            return Y_ShearBitmap(b, p->nAngle, p->bHorizontal, p->crBackground);
        });
    }
    case BWM_INTENSITYDETECT:
        return Op(h, r, w, kPalette,
                  [&](struct_YORL_Bitmap *b) { return Y_IntensityDetectBitmap(b, LOWORD(l), HIWORD(l)); });
    case BWM_BINARYFILTER:
        return Op(h, r, w, kNone, [&](struct_YORL_Bitmap *b) {
            return Y_BinaryFilterBitmap(b, reinterpret_cast<const tagBINARYFLT *>(l));
        });
    case BWM_DESKEW:
        return Op(h, r, w, kNone,
                  [&](struct_YORL_Bitmap *b) { return Y_DeskewBitmap(b, reinterpret_cast<int32_t *>(l)); });
    case BWM_DESPECKLE: return Op(h, r, w, kNone, Y_DespeckleBitmap);
    case BWM_PRINT: {
        auto *p = reinterpret_cast<_BWPRINTPARM *>(l);
        // Answers 0 instead of an error status, because the normal answer is a converted handle
        // and a status could be mistaken for one.
        if (!p || p->nSize != BWPRINTPARM_SIZE) return 0;
        return reinterpret_cast<LRESULT>(
            Y_PrintBitmapExt(p->hDC, &r->bitmap, p->nX, p->nY, p->nWidth, p->nHeight, p->fEndDoc));
    }
    default: return 0;
    }
}

LRESULT Default(HWND h, const Record *r, UINT m, WPARAM w, LPARAM l) {
    // Without a record the style is read from the window itself, so messages outside the record's
    // lifetime still reach the right default procedure.
    const bool mdi = r ? (r->uStyle & BWS_MDICHILD) != 0 : (GetWindowLongPtrA(h, GWL_STYLE) & BWS_MDICHILD) != 0;
    return mdi ? DefMDIChildProc(h, m, w, l) : DefWindowProcA(h, m, w, l);
}

LRESULT NcCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(Record));
    // A 0 answer to WM_NCCREATE makes the window's creation fail.
    if (!mem) return 0;
    auto *r = static_cast<Record *>(GlobalLock(mem));
    const LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    // Taken before the bar bits are removed below; uStyle thus remembers which bars are wanted,
    // and the window starts with none until Layout needs them.
    r->uStyle = static_cast<uint32_t>(style);
    r->nZoom = 100;
    GlobalUnlock(mem);
    SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(mem));
    SetWindowLongPtrA(h, GWL_STYLE, style & ~LONG_PTR(WS_HSCROLL | WS_VSCROLL));
    return DefWindowProcA(h, m, w, l);
}

LRESULT Destroy(HWND h, Record *r, HGLOBAL mem) {
    FreeBitmap(r);
    if (r->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hPalette));
    r->hPalette = nullptr;
    // A window without a parent ends the message loop when it goes, unless BWS_NOQUIT is set.
    if (!(r->uStyle & BWS_NOQUIT) && !GetParent(h)) PostQuitMessage(0);
    // Cleared before the memory is freed, so messages that follow WM_DESTROY find no record and go
    // to Default.
    SetWindowLongPtrA(h, 0, 0);
    // Releases the lock taken by the window procedure's Locked, which therefore must not unlock
    // again.
    GlobalUnlock(mem);
    GlobalFree(mem);
    return 0;
}

LRESULT EraseBackground(HWND h, Record *r, HDC dc) {
    // During a scroll the strip is painted over directly, and filling it first would flicker. With
    // a clip rectangle the picture may not cover it, so the fill goes ahead.
    if (r->bScrolling && !r->bClip) return 1;
    HWND parent = GetParent(h);
    // Asks the parent for a brush as a static control does; a window without a parent uses its
    // class brush.
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC,
                                                                  reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(h)))
                          : reinterpret_cast<HBRUSH>(GetClassLongPtrA(h, GCLP_HBRBACKGROUND));
    if (!brush) return 0;
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, brush);
    return 1;
}

} // namespace

// Creates the record on WM_NCCREATE, before there is anything to lock, and otherwise holds the
// lock for the whole message. An exception ends in the guard at the bottom, which answers 0.
YX_API LRESULT Y_BitmapWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    if (uMsg == WM_NCCREATE) return NcCreate(hWnd, uMsg, wParam, lParam);
    Locked lock(hWnd);
    Record *r = lock.r;
    if (!r) return Default(hWnd, nullptr, uMsg, wParam, lParam);
    // Takes in the whole range of numbers between the two; a number there without a case in
    // Private answers 0.
    if (uMsg >= BWM_LOAD && uMsg <= BWM_PRINT) return Private(hWnd, r, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_CREATE: {
        // One byte more than a file name needs: a text of 260 characters arrives whole and is
        // refused by length, where a buffer of 260 would cut it to 259 and load the wrong name.
        char text[261] = {};
        GetWindowTextA(hWnd, text, 261);
        LoadWindowText(hWnd, r, text);
        HWND top = hWnd;
        for (HWND p = GetParent(top); p; p = GetParent(p)) top = p;
        r->hTop = top;
        return 0;
    }
    case WM_DESTROY: {
        const LRESULT res = Destroy(hWnd, r, lock.h);
        // Destroy has already unlocked and freed the record; the null keeps the destructor from
        // touching the handle.
        lock.r = nullptr;
        return res;
    }
    case WM_SIZE: Layout(hWnd, r, static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_PAINT:
        Paint(hWnd, r);
        Notify(hWnd, BWN_PAINTED);
        return 0;
    case WM_ERASEBKGND: return EraseBackground(hWnd, r, reinterpret_cast<HDC>(wParam));
    case WM_SETFONT:
        r->hFont = reinterpret_cast<HFONT>(wParam);
        if (lParam) Update(hWnd, r, true);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r->hFont);
    case WM_SETTEXT:
        // The default procedure stores the text first; the load follows from the caller's string.
        Default(hWnd, r, uMsg, wParam, lParam);
        LoadWindowText(hWnd, r, reinterpret_cast<const char *>(lParam));
        return 0;
    // Within a dialog, arrow and other navigation keys would otherwise be taken by the dialog's
    // own keyboard handling.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN: {
        const LONG_PTR style = GetWindowLongPtrA(hWnd, GWL_STYLE);
        int vcode = -1, hcode = -1;
        switch (wParam) {
        case VK_PRIOR: vcode = SB_PAGEUP; break;
        case VK_NEXT: vcode = SB_PAGEDOWN; break;
        case VK_HOME: vcode = SB_TOP; break;
        case VK_END: vcode = SB_BOTTOM; break;
        case VK_UP: vcode = SB_LINEUP; break;
        case VK_DOWN: vcode = SB_LINEDOWN; break;
        case VK_LEFT: hcode = SB_LINELEFT; break;
        case VK_RIGHT: hcode = SB_LINERIGHT; break;
        default: break;
        }
        // Tests the window's style, not uStyle, so a key scrolls just while the bar is shown.
        if (vcode >= 0 && (style & WS_VSCROLL)) SendMessageA(hWnd, WM_VSCROLL, MAKEWPARAM(vcode, 0), 0);
        if (hcode >= 0 && (style & WS_HSCROLL)) SendMessageA(hWnd, WM_HSCROLL, MAKEWPARAM(hcode, 0), 0);
        // The parent gets the key as well, whether or not it scrolled here.
        if (HWND parent = GetParent(hWnd)) SendMessageA(parent, WM_KEYDOWN, wParam, lParam);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(hWnd, r, uMsg == WM_VSCROLL, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    case WM_SETFOCUS: Notify(hWnd, BWN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hWnd, BWN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: Notify(hWnd, BWN_CLICKED); return 0;
    case WM_LBUTTONDBLCLK: Notify(hWnd, BWN_DBLCLK); return 0;
    case WM_QUERYNEWPALETTE: return QueryNewPalette(hWnd, r, uMsg, wParam, lParam);
    case WM_PALETTECHANGED: {
        // The change came from this window's own realization; answering it with another would go
        // round in circles.
        if (reinterpret_cast<HWND>(wParam) == hWnd) return 0;
        if (!Loaded(r) || !r->hPalette) return Default(hWnd, r, uMsg, wParam, lParam);
        HDC dc = GetDC(hWnd);
        const int changed = RealizeIn(dc, r, (r->uStyle & (BWS_MDICHILD | BWS_BACKGROUNDPALETTE)) != 0);
        ReleaseDC(hWnd, dc);
        if (changed) InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    }
    default: return Default(hWnd, r, uMsg, wParam, lParam);
    }
} YX_CATCH(0)

YX_API void Y_UseBitmapClass(void) try {} YX_CATCH()

namespace {

int g_attaches = 0;

// Finds the library's module from the address of one of its functions; registering and
// unregistering thus name the same owner.
HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Y_BitmapWndProc)); }

// Runs when the library is loaded, so the class exists before a program asks for a window of it.
// The counter makes repeated calls harmless.
__attribute__((constructor)) void ProcessAttach() {
    if (g_attaches++) return;
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules create windows of the class without naming this library's
    // instance.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Y_BitmapWndProc;
    // Room for the record's handle at offset 0, where NcCreate stores it and Locked reads it.
    wc.cbWndExtra = sizeof(HGLOBAL);
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = YX_BITMAPWND_CLASS;
    RegisterClassA(&wc);
}

__attribute__((destructor)) void ProcessDetach() {
    // The class goes with the last detach, when the count is back to 0.
    if (--g_attaches == 0) UnregisterClassA(YX_BITMAPWND_CLASS, ThisModule());
}

} // namespace
