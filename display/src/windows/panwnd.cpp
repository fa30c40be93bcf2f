// The pan window: a small captioned window, owned by the caller's view
// window, that shows the whole bitmap as a thumbnail with the visible part
// outlined. Dragging the outline reports bitmap rectangles to the caller.
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRedrawNoErase = 0x10000000u;

// Y_CreatePanWindow allocates the record, WM_CREATE stores its address in the window's extra
// bytes, and WM_DESTROY frees it. The record owns hPalette; the shown code never frees the bitmap
// or the cursor.
struct PanRecord {
    HWND hView;
    // Doubles as the window class name. RecordOf compares the two, so this must not change after
    // the class is registered, even when the title does.
    char szCaption[260];
    struct_YORL_Bitmap *pBitmap;
    uint32_t uDisplayFlags;
    COLORREF crRect;
    // The outline, in client pixels of the pan window rather than bitmap pixels.
    RECT rcView;
    int32_t bDragging;
    RECT rcPainted;
    int32_t nDisplayWidth;
    int32_t nDisplayHeight;
    HPALETTE hPalette;
    PANWNDCALLBACK pfnCallback;
    void *pUserData;
    HCURSOR hCursor;
    void *pData;
};

LRESULT PanWndProc(HWND h, UINT m, WPARAM w, LPARAM l);

HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&PanWndProc)); }

// These perspectives swap width and height, so a 400x300 bitmap displays as 300x400.
bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }
int DisplayWidth(const struct_YORL_Bitmap *b) { return Turned(b->nViewPerspective) ? b->nHeight : b->nWidth; }
int DisplayHeight(const struct_YORL_Bitmap *b) { return Turned(b->nViewPerspective) ? b->nWidth : b->nHeight; }

// Keeps left and top; the largest w:h rectangle inside.
void AspectFit(RECT &r, int w, int h) {
    if (w <= 0 || h <= 0) return;
    int H = std::abs(static_cast<int>(r.bottom - r.top));
    // Starts from the full height and falls back to the full width. For a 4:3 bitmap, 200x100
    // gives W = 133 and stays 133x100, while 100x100 also gives 133, which is too wide, and
    // becomes 100x75.
    int W = MulDiv(H, w, h);
    if (r.right - r.left < W) {
        W = r.right - r.left;
        H = MulDiv(W, h, w);
    }
    r.right = r.left + W;
    r.bottom = r.top + H;
}

// The result starts at client 0,0, so its right and bottom are also its width and height; MoveView
// relies on that.
RECT Thumbnail(HWND h, const PanRecord *r) {
    RECT t;
    GetClientRect(h, &t);
    AspectFit(t, r->nDisplayWidth, r->nDisplayHeight);
    return t;
}

// Events: 0 created, 1 view moved (the only one with a rectangle), 2 being destroyed, 3 window
// moved, 4 bitmap painted.
void CallBack(PanRecord *r, HWND h, uint32_t ev, RECT *rc) {
    if (r->pfnCallback) r->pfnCallback(h, r->hView, ev, rc, r->pUserData);
}

// The thread's display mode with the record's bits set, for one piece of work.
struct ModeScope {
    uint32_t saved;
    explicit ModeScope(uint32_t flags) : saved(Y_GetDisplayMode()) { Y_SetDisplayMode(flags, flags); }
    ~ModeScope() { Y_SetDisplayMode(0xFFFFFFFFu, saved); }
};

void MakePalette(HWND h, PanRecord *r) {
    if (r->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hPalette));
    r->hPalette = nullptr;
    // Without an allocated bitmap hPalette stays null, and the painting code then selects no
    // palette.
    if (!r->pBitmap || !(r->pBitmap->uFlags & BITMAP_ALLOCATED)) return;
    ModeScope mode(r->uDisplayFlags);
    HDC dc = GetDC(h);
    r->hPalette = Y_CreatePaintPalette(dc, r->pBitmap);
    ReleaseDC(h, dc);
}

// Empty rectangles grow by one pixel (up or left unless at 0).
void Widen(RECT &v) {
    // For example, 40..40 becomes 39..40 and 0..0 becomes 0..1. Without this, a tiny visible part
    // would give an outline with nothing to draw.
    if (v.top == v.bottom) {
        if (v.top == 0) ++v.bottom;
        else --v.top;
    }
    if (v.left == v.right) {
        if (v.left == 0) ++v.right;
        else --v.left;
    }
}

// The record of a pan window, or null for any other window.
PanRecord *RecordOf(HWND h) {
    // The extra bytes hold a PanRecord only in windows of this procedure, so the procedure is
    // checked before they are read.
    if (!IsWindow(h) || GetClassLongPtrA(h, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&PanWndProc)) return nullptr;
    auto *r = reinterpret_cast<PanRecord *>(GetWindowLongPtrA(h, 0));
    if (!r) return nullptr;
    char cls[260] = {};
    GetClassNameA(h, cls, sizeof cls);
    return std::strcmp(cls, r->szCaption) == 0 ? r : nullptr;
}

void DestroyAndUnregister(HWND h, PanRecord *r) {
    char caption[260];
    // The name is needed after DestroyWindow, when the record holding it is gone.
    std::memcpy(caption, r->szCaption, sizeof caption);
    DestroyWindow(h); // frees the record
    UnregisterClassA(caption, ThisModule()); // refused while another window of it lives
}

// Centres the outline on the point, keeps its size and holds it inside the thumbnail. In a 200x150
// thumbnail, a 50x30 outline moved to (190, 10) becomes 150,0,200,30; for a 1600x1200 bitmap the
// callback gets 1200,0,1600,240.
void MoveView(HWND h, PanRecord *r, int x, int y) {
    const RECT old = r->rcView;
    const RECT t = Thumbnail(h, r);
    const int vh = std::abs(static_cast<int>(r->rcView.bottom - r->rcView.top));
    const int vw = r->rcView.right - r->rcView.left;
    int top = y - vh / 2;
    top = top < 0 ? 0 : std::min<int>(top, t.bottom - vh);
    int left = x - vw / 2;
    left = left < 0 ? 0 : std::min<int>(left, t.right - vw);
    RECT v{left, top, left + vw, top + vh};
    Widen(v);
    r->rcView = v;
    const int wt = t.right - t.left;
    RECT bm = v;
    if (wt > 0) {
        // The thumbnail keeps the bitmap's proportions, so the width ratio serves both axes. The
        // products are 64-bit because coordinate times width can exceed 32 bits.
        const int64_t dw = r->nDisplayWidth;
        bm = RECT{static_cast<LONG>(v.left * dw / wt), static_cast<LONG>(v.top * dw / wt),
                  static_cast<LONG>(v.right * dw / wt), static_cast<LONG>(v.bottom * dw / wt)};
    }
    // Only the old outline needs its pixels restored, since Paint draws the new one outside the
    // update region too. UpdateWindow paints at once, so the screen is current before event 1 is
    // reported.
    InvalidateRect(h, &old, FALSE);
    UpdateWindow(h);
    CallBack(r, h, 1, &bm);
}

void Paint(HWND h, PanRecord *r) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    if (r->pBitmap && (r->pBitmap->uFlags & BITMAP_ALLOCATED)) {
        const RECT t = Thumbnail(h, r);
        HPALETTE old = nullptr;
        if (r->hPalette) {
            old = SelectPalette(dc, r->hPalette, FALSE);
            RealizePalette(dc);
        }
        {
            ModeScope mode(r->uDisplayFlags);
            Y_PaintDC(dc, r->pBitmap, nullptr, nullptr, &t, &ps.rcPaint, SRCCOPY);
        }
        // A palette must be out of the DC before MakePalette or WM_DESTROY can delete it.
        if (old) SelectPalette(dc, old, FALSE);
    }
    CallBack(r, h, 4, nullptr);
    // BeginPaint has already cleared the update region, so this drops whatever the callback
    // invalidated during event 4, which would otherwise bring another WM_PAINT.
    ValidateRect(h, nullptr);
    EndPaint(h, &ps);
    // the outline goes over whatever is there, not only the update region
    HDC wdc = GetDC(h);
    HPEN pen = CreatePen(PS_SOLID, 1, r->crRect);
    HGDIOBJ oldPen = SelectObject(wdc, reinterpret_cast<HGDIOBJ>(pen));
    // The null brush leaves the thumbnail visible inside the outline.
    HGDIOBJ oldBrush = SelectObject(wdc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out the right and bottom edges, so the outline lies wholly within rcView
    // and invalidating rcView is enough to remove it.
    Rectangle(wdc, r->rcView.left, r->rcView.top, r->rcView.right, r->rcView.bottom);
    SelectObject(wdc, oldBrush);
    SelectObject(wdc, oldPen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    ReleaseDC(h, wdc);
}

// In the foreground, repaints only if realizing changed some palette entries. In the background it
// always repaints, because another window has changed the system palette.
void RealizeOwn(HWND h, PanRecord *r, BOOL background) {
    HDC dc = GetDC(h);
    HPALETTE old = r->hPalette ? SelectPalette(dc, r->hPalette, background) : nullptr;
    const UINT n = r->hPalette ? RealizePalette(dc) : 0;
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(h, dc);
    if (background || (n != 0 && n != GDI_ERROR)) InvalidateRect(h, nullptr, FALSE);
}

LRESULT PanWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Messages that arrive before this one find a null record and go to DefWindowProcA.
    if (m == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(l);
        if (!cs || !cs->lpCreateParams) return -1;
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    auto *r = reinterpret_cast<PanRecord *>(GetWindowLongPtrA(h, 0));
    if (!r) return DefWindowProcA(h, m, w, l);
    switch (m) {
    case WM_PAINT: Paint(h, r); return 0;
    case WM_LBUTTONDOWN:
        MoveView(h, r, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        r->bDragging = 1;
        // Capture keeps the drag going, and the button release arriving, when the mouse leaves the
        // window.
        SetCapture(h);
        return 0;
    case WM_MOUSEMOVE:
        if (r->bDragging) {
            RECT c;
            GetClientRect(h, &c);
            // Captured moves can lie outside the client area: at width 200, -30 becomes 0 and 260
            // becomes 199. The inner max keeps the upper bound from going below 0, which
            // std::clamp does not allow.
            const int x = std::clamp<int>(GET_X_LPARAM(l), 0, std::max<int>(0, c.right - 1));
            const int y = std::clamp<int>(GET_Y_LPARAM(l), 0, std::max<int>(0, c.bottom - 1));
            MoveView(h, r, x, y);
        }
        return 0;
    case WM_LBUTTONUP:
        if (r->bDragging) {
            ReleaseCapture();
            r->bDragging = 0;
        }
        return 0;
    case WM_SETCURSOR:
        SetCursor(r->hCursor && LOWORD(l) == HTCLIENT ? r->hCursor : LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    case WM_QUERYNEWPALETTE:
        MakePalette(h, r);
        RealizeOwn(h, r, FALSE);
        return TRUE;
    case WM_PALETTECHANGED:
        // Realizing its own palette sends this message back to the window; answering it would
        // loop.
        if (reinterpret_cast<HWND>(w) != h) RealizeOwn(h, r, TRUE);
        return 0;
    case WM_MOVE:
        // The callback's result becomes the result of the message.
        if (r->pfnCallback) return r->pfnCallback(h, r->hView, 3, nullptr, r->pUserData);
        break;
    case WM_DESTROY:
        ShowWindow(h, SW_HIDE);
        if (r->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(r->hPalette));
        r->hPalette = nullptr;
        // The callback can still use the window handle here, but the palette is already gone.
        CallBack(r, h, 2, nullptr);
        // Cleared before the free, so later messages such as WM_NCDESTROY do not reach a freed
        // record.
        SetWindowLongPtrA(h, 0, 0);
        Y_OsFree(r);
        return 0;
    default: break;
    }
    return DefWindowProcA(h, m, w, l);
}

} // namespace

YX_API int Y_CreatePanWindow(HWND hViewWnd, struct_YORL_Bitmap *pBitmap, uint32_t uDisplayFlags, int x, int y,
                             int nWidth, int nHeight, const char *pszCaption, HICON hSmallIcon, HCURSOR hCursor,
                             int bSysMenu, PANWNDCALLBACK pfnCallback, void *pUserData) try {
    if (!hViewWnd || !IsWindow(hViewWnd) || !pszCaption || !*pszCaption) return YX_ERR_PARAMETER;
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    auto *r = static_cast<PanRecord *>(Y_OsAllocInit(sizeof(PanRecord), 1));
    if (!r) return YX_ERR_NO_MEMORY;
    r->hView = hViewWnd;
    r->pBitmap = pBitmap;
    r->nDisplayWidth = DisplayWidth(pBitmap);
    r->nDisplayHeight = DisplayHeight(pBitmap);
    r->uDisplayFlags = uDisplayFlags;
    r->pUserData = pUserData;
    r->pfnCallback = pfnCallback;
    r->hCursor = hCursor;
    std::strncpy(r->szCaption, pszCaption, sizeof r->szCaption - 1);

    WNDCLASSA wc{};
    wc.lpfnWndProc = PanWndProc;
    // Room for the record pointer at offset 0.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = ThisModule();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = r->szCaption;
    // Clears any stale error, so the code read below belongs to RegisterClassA. An existing class
    // is accepted, as windows with the same caption share one.
    SetLastError(0);
    if (!RegisterClassA(&wc)) {
        const DWORD e = GetLastError();
        if (e != 0 && e != ERROR_CLASS_ALREADY_EXISTS) {
            Y_OsFree(r);
            return -91;
        }
    }
    RECT rc{0, 0, std::max(nWidth, GetSystemMetrics(SM_CXMIN)), std::max(nHeight, GetSystemMetrics(SM_CYMIN))};
    // Fitted before the frame is added, so that the client area, not the whole window, has the
    // bitmap's proportions.
    AspectFit(rc, r->nDisplayWidth, r->nDisplayHeight);
    // Without WS_VISIBLE the window stays hidden until the first Y_UpdatePanWindow. Without
    // WS_CHILD the view window becomes its owner, and Windows destroys it along with that owner.
    const DWORD style = WS_CAPTION | (bSysMenu ? WS_SYSMENU : 0);
    AdjustWindowRect(&rc, style, FALSE);
    // a script's size: the framed one clamps at the limits
    HWND h = CreateWindowExA(0, r->szCaption, r->szCaption, style, x, y, YxSatWidth(&rc), YxSatHeight(&rc), hViewWnd,
                             nullptr, ThisModule(), r);
    if (!h) {
        Y_OsFree(r);
        return -91;
    }
    SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hSmallIcon));
    MakePalette(h, r);
    // The function returns only a status, so this event is how the caller learns the window
    // handle.
    CallBack(r, h, 0, nullptr);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_UpdatePanWindow(HWND hPanWnd, struct_YORL_Bitmap *pBitmap, uint32_t uDisplayFlags, COLORREF crRect,
                             const char *pszCaption, const RECT *prcPainted) try {
    // The width is a divisor below.
    if (!prcPainted || prcPainted->right == prcPainted->left || prcPainted->bottom == prcPainted->top)
        return YX_ERR_PARAMETER;
    if (pBitmap && pBitmap->nWidth == 0) return YX_ERR_PARAMETER;
    PanRecord *r = RecordOf(hPanWnd);
    if (!r) return YX_ERR_PARAMETER;
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) {
        // Updating with no usable bitmap closes the pan window; the handle is dead afterwards.
        DestroyAndUnregister(hPanWnd, r);
        return YX_ERR_BITMAP;
    }
    bool full = (uDisplayFlags & kRedrawNoErase) != 0, erase = false;
    r->pBitmap = pBitmap;
    r->uDisplayFlags = uDisplayFlags & ~kRedrawNoErase;
    // Must follow the two assignments above, since it reads the new bitmap and flags.
    MakePalette(hPanWnd, r);
    r->crRect = crRect;
    r->rcPainted = *prcPainted;

    const int dw = DisplayWidth(pBitmap), dh = DisplayHeight(pBitmap);
    // The new shape is fitted inside the present client area, so the window never grows: 200x150
    // with a 100x200 bitmap becomes 75x150.
    if (dw != r->nDisplayWidth || dh != r->nDisplayHeight) {
        r->nDisplayWidth = dw;
        r->nDisplayHeight = dh;
        RECT c;
        GetClientRect(hPanWnd, &c);
        AspectFit(c, dw, dh);
        AdjustWindowRect(&c, static_cast<DWORD>(GetWindowLongPtrA(hPanWnd, GWL_STYLE)), FALSE);
        SetWindowPos(hPanWnd, nullptr, 0, 0, c.right - c.left, c.bottom - c.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        full = erase = true;
    }
    // Compares addresses only. Pixels changed in place go unnoticed, and the caller must pass
    // kRedrawNoErase to have them repainted.
    if (pBitmap->pData != r->pData) {
        r->pData = pBitmap->pData;
        full = erase = true;
    }
    if (IsIconic(r->hView)) return YX_ERR_PARAMETER;

    // the view window's client area in bitmap, then in thumbnail coordinates
    RECT c;
    GetClientRect(r->hView, &c);
    const RECT t = Thumbnail(hPanWnd, r);
    // prcPainted is where the whole bitmap lies in view client coordinates. With a 400x300 client,
    // painted at -200,-100,600,500, and a 1600x1200 bitmap, the visible part is 400,200,1200,800;
    // in a 200x150 thumbnail that is 50,25,150,100.
    const int64_t Dw = dw, Pw = prcPainted->right - prcPainted->left, Wt = t.right - t.left;
    const int64_t xl = (c.left - prcPainted->left) * Dw / Pw, yt = (c.top - prcPainted->top) * Dw / Pw;
    const int64_t xr = std::min<int64_t>((c.right - prcPainted->left) * Dw / Pw, dw);
    const int64_t yb = std::min<int64_t>((c.bottom - prcPainted->top) * Dw / Pw, dh);
    const RECT old = r->rcView;
    // Left and top round up, right and bottom round down, so the outline does not claim more than
    // is visible. A very small part can collapse to nothing, which Widen then corrects.
    RECT v{static_cast<LONG>((xl * Wt + Dw - 1) / Dw), static_cast<LONG>((yt * Wt + Dw - 1) / Dw),
           static_cast<LONG>(xr * Wt / Dw), static_cast<LONG>(yb * Wt / Dw)};
    Widen(v);
    r->rcView = v;

    // Only the title changes; szCaption keeps the class name.
    SetWindowTextA(hPanWnd, pszCaption ? pszCaption : r->szCaption);
    if (!IsWindowVisible(hPanWnd)) ShowWindow(hPanWnd, SW_SHOWNOACTIVATE);
    // Without a full repaint, only the old outline is invalidated, as in MoveView.
    if (full)
        InvalidateRect(hPanWnd, nullptr, erase ? TRUE : FALSE);
    else
        InvalidateRect(hPanWnd, &old, FALSE);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DestroyPanWindow(HWND hPanWnd) try {
    PanRecord *r = RecordOf(hPanWnd);
    // A second call with the same handle ends here, as the window no longer exists.
    if (!r) return YX_ERR_PARAMETER;
    DestroyAndUnregister(hPanWnd, r);
    return YX_OK;
} YX_CATCH(-1)
