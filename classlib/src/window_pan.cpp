// YBitmapWindow: the pan window and the magnifying glass, both drawn by the
// display library; the window keeps them in step with its view.
#include "window_internal.h"

#include <cstring>

using namespace yx::classlib;

namespace {

constexpr int kPanNotCreated = -1033;
// Result of StartMagGlass when it declines without calling the display library: the glass already
// runs, a pan window exists, or there is no window.
constexpr int kRefused = -13;
constexpr int kLibraryIcon = 133;

int Width(const RECT &r) { return r.right - r.left; }
int Height(const RECT &r) { return r.bottom - r.top; }

// A handle kept in a 32-bit field of the options record.
template <typename H> H HandleOf(int32_t nField) {
    // The cast through uint32_t widens with zeros, not with the sign: in a 64-bit build a field of
    // -1 becomes 0xFFFFFFFF.
    return reinterpret_cast<H>(uintptr_t(uint32_t(nField)));
}

// Y_StartMagGlass with the options' fields in its argument order. Field 10
// would be the mask colours' address, which 32 bits do not hold: none go.
int StartGlass(HWND hWnd, struct_YORL_Bitmap *pBitmap, const tagMAGGLASSDATA &options, RECT dst) {
    // dst comes by value, so the library gets the address of a copy and cannot change the window's
    // m_rcDst through it.
    if (!_pY_StartMagGlass) return kDisplayNotLoaded;
    const int32_t *f = options.nField;
    // The argument order is not the index order: field 8 goes before fields 4 to 7. Fields 10 and
    // 11 are not read; null and 0 take their places.
    return _pY_StartMagGlass(hWnd, pBitmap, &dst, f[0], f[1], f[2], COLORREF(f[3]), HandleOf<HCURSOR>(f[8]),
                             COLORREF(f[4]), f[5], f[6], f[7], uint32_t(f[9]), nullptr, 0, f[12], f[13], f[14]);
}

} // namespace

// ---- pan window ----------------------------------------------------------------------------

HWND YBitmapWindow::CreatePanWnd(unsigned long ulFlags, int nX, int nY, int nWidth, int nHeight, char *pszTitle,
                                 HICON hIcon, HCURSOR hCursor, UINT uStyle) {
    if (!IsAllocated()) {
        RecordError(kNotAllocated);
        return nullptr;
    }
    if (!m_hWnd) {
        RecordError(kWindowNotCreated);
        return nullptr;
    }
    // The window keeps one handle, so a second call first takes down the pan window of the first.
    if (m_hPanWnd) DestroyPanWnd();
    if (!hCursor) hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (!hIcon) hIcon = LoadIconA(ClassLibraryInstance(), MAKEINTRESOURCEA(kLibraryIcon));
    if (!_pY_CreatePanWindow) {
        RecordError(kDisplayNotLoaded);
        return nullptr;
    }
    // event 0 of the callback stores the handle
    const int r = _pY_CreatePanWindow(m_hWnd, GetHandle(), uint32_t(ulFlags), nX, nY, nWidth, nHeight, pszTitle,
                                      hIcon, hCursor, int(uStyle), PanWindowCS, this);
    // The status is recorded before the handle is checked, so null can come back with a status of
    // 1 if the callback stored no live window.
    RecordError(r);
    if (r != 1 || !m_hPanWnd || !IsWindow(m_hPanWnd)) return nullptr;
    // PanSubClass needs two things set here: the old procedure, to pass messages on to, and the
    // object pointer in the window's user data.
    m_pfnPanPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_hPanWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&YBitmapWindow::PanSubClass)));
    SetWindowLongPtrA(m_hPanWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    UpdatePanWnd(ulFlags, 0, " Pan Window ");
    return m_hPanWnd;
}

int YBitmapWindow::UpdatePanWnd(unsigned long ulFlags, unsigned long ulColor, const char *pszCaption) {
    // An empty client area, as in a minimised window, counts as success and leaves the stored
    // flags, colour and caption alone.
    if (IsRectEmpty(&m_rcClient)) return Recorded(1);
    if (!m_hPanWnd) return Recorded(kPanNotCreated);
    if (!pszCaption) return Recorded(kInvalidParameters);
    // UpdatePan passes m_szPanCaption itself; without this pointer test the memset would wipe the
    // caption before it was copied.
    if (pszCaption != m_szPanCaption) {
        memset(m_szPanCaption, 0, sizeof m_szPanCaption);
        // One byte less than the buffer: the zero from the memset stays as terminator and a longer
        // caption is cut.
        strncpy(m_szPanCaption, pszCaption, sizeof m_szPanCaption - 1);
    }
    m_ulPanFlags = ulFlags;
    m_crPanRect = COLORREF(ulColor);
    // Worked on as a copy, because a destination with top below bottom is turned over here while
    // m_rcDst must keep its direction.
    RECT shown = m_rcDst;
    if (shown.top > shown.bottom) std::swap(shown.top, shown.bottom);
    if (shown.left >= m_rcClient.left && shown.top >= m_rcClient.top && shown.right <= m_rcClient.right &&
        shown.bottom <= m_rcClient.bottom) {
        // the whole bitmap is visible: its fitted size from the corner
        const int bw = std::max(1, GetWidth()), bh = std::max(1, GetHeight());
        int h = Height(m_rcClient);
        // Fits by height first, then by width. Client 400 x 300, bitmap 1000 x 500: h = 300 gives
        // w = 600, too wide, so w = 400 and h = 200.
        int w = MulDiv(h, bw, bh);
        if (w > Width(m_rcClient)) {
            w = Width(m_rcClient);
            h = MulDiv(w, bh, bw);
        }
        shown = RECT{0, 0, w, h};
    }
    // A positive left is a margin beside the picture and is removed: 20..900 becomes 0..880. A
    // negative left is the scrolled distance and has to stay.
    if (shown.left > 0) OffsetRect(&shown, -shown.left, 0);
    if (shown.top > 0) OffsetRect(&shown, 0, -shown.top);
    if (!_pY_UpdatePanWindow) return Recorded(kDisplayNotLoaded);
    return Recorded(
        _pY_UpdatePanWindow(m_hPanWnd, GetHandle(), uint32_t(ulFlags), COLORREF(ulColor), m_szPanCaption, &shown));
}

// The handle is forgotten whatever the library answers, and having no pan window counts as
// success.
int YBitmapWindow::DestroyPanWnd() {
    int r = 1;
    if (m_hPanWnd) r = _pY_DestroyPanWindow ? _pY_DestroyPanWindow(m_hPanWnd) : kDisplayNotLoaded;
    m_hPanWnd = nullptr;
    return Recorded(r);
}

// The handle alone proves little, so Windows is asked whether the window still exists.
UINT YBitmapWindow::IsPanWndCreated() { return m_hPanWnd && IsWindow(m_hPanWnd) ? 1 : 0; }
HWND YBitmapWindow::GetPanWnd() { return m_hPanWnd; }

LRESULT YBitmapWindow::PanWindowCS(HWND hPanWnd, HWND, uint32_t uEvent, RECT *pRect, void *pUser) {
    auto *self = static_cast<YBitmapWindow *>(pUser);
    // pUser is the object given to CreatePanWnd; it is checked before use because a callback may
    // come when the object is gone.
    if (!self || !IsLiveBitmap(self)) return 0;
    // Stored before PanWindowCB runs, so the notification for event 0 already carries the handle.
    if (uEvent == 0) self->m_hPanWnd = hPanWnd;
    self->PanWindowCB(uEvent, pRect);
    return 0;
}

void YBitmapWindow::PanWindowCB(UINT uEvent, RECT *pRect) {
    if (uEvent == 1 && pRect) {
        // The rectangle is in bitmap pixels and the scroll position in zoomed ones: left 100 at
        // scale 1.5 scrolls to 150.
        int x = int(pRect->left * m_fZoomScale);
        // At the last column the maximum is taken instead, since the truncated product could stop
        // short of the end.
        if (pRect->right >= GetWidth() - 1) x = m_nHScrollMax;
        int y = int(pRect->top * m_fZoomScale);
        if (pRect->bottom >= GetHeight() - 1) y = m_nVScrollMax;
        // the pan window moved its own rectangle already
        const UINT kept = std::exchange(m_bUpdatePanOnScroll, 0u);
        ScrollTo(x, y);
        m_bUpdatePanOnScroll = kept;
    } else if (uEvent == 4) {
        // A null DC leaves out the main window, so the floater is drawn on the pan window only,
        // followed by its frame.
        DrawFloater(nullptr, 1, 1);
        DrawShapeOnPanWindow();
    }
    PanWndCallBack(uEvent, pRect);
    // info is a local, so its address is good only until this method returns.
    YBWPANINFO info{m_hWnd, this, m_hPanWnd, uEvent, pRect};
    Send(YBWN_PANWINDOW, reinterpret_cast<LPARAM>(&info));
}

LRESULT CALLBACK YBitmapWindow::PanSubClass(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto *self = reinterpret_cast<YBitmapWindow *>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (!self || !IsLiveBitmap(self)) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (self->m_bFloaterSaved) self->RestoreFloater();
    // Read before WM_DESTROY clears the member, so that message too still reaches the old
    // procedure.
    WNDPROC previous = self->m_pfnPanPrevProc;
    if (uMsg == WM_DESTROY) {
        // The handle is compared because the object may already hold that of another pan window.
        if (self->m_hPanWnd == hWnd) self->m_hPanWnd = nullptr;
        if (previous) SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        self->m_pfnPanPrevProc = nullptr;
    }
    return previous ? CallWindowProcA(previous, hWnd, uMsg, wParam, lParam)
                    : DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Size of the whole bitmap fitted into the pan window's client area, with its proportions kept.
// Pan window 200 x 100, bitmap 400 x 100: a height of 100 would need a width of 400, so the result
// is 200 x 50. Without a pan window both sizes are 0.
void YBitmapWindow::PanPicture(double dW, double dH, double *pW, double *pH) {
    RECT pan{0, 0, 0, 0};
    if (m_hPanWnd) GetClientRect(m_hPanWnd, &pan);
    const double PW = Width(pan), PH = Height(pan);
    dW = std::max(1.0, dW), dH = std::max(1.0, dH);
    double w = dW * PH / dH, h = PH;
    if (w > PW) {
        w = PW;
        h = dH * PW / dW;
    }
    *pW = w, *pH = h;
}

void YBitmapWindow::DrawShapeOnPanWindow() {
    if (!m_pShape || !m_hPanWnd) return;
    double pw, ph;
    PanPicture(GetDPIWidth(), GetDPIHeight(), &pw, &ph);
    const int dw = std::max(1, Width(m_rcDst)), dh = std::max(1, std::abs(Height(m_rcDst)));
    const double sx = pw / dw, sy = ph / dh;
    // The scrolled-off part in pan pixels: left -300 at sx 0.1 gives 30. When it is 0, the window
    // origin below takes up the picture's margin in the client area instead.
    const int vx = m_rcDst.left > 0 ? 0 : int(-m_rcDst.left * sx);
    const int vy = m_rcDst.top > 0 ? 0 : int(-m_rcDst.top * sy);
    const int wx = vx == 0 ? m_rcDst.left - m_rcClient.left : 0;
    const int wy = vy == 0 ? m_rcDst.top - m_rcClient.top : 0;
    RECT pan;
    GetClientRect(m_hPanWnd, &pan);
    HDC dc = GetDC(m_hPanWnd);
    const int saved = SaveDC(dc);
    // The mode has to come first, as GDI ignores the extents in most other mapping modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, dw, dh, nullptr);
    SetViewportExtEx(dc, Width(pan), Height(pan), nullptr);
    SetViewportOrgEx(dc, vx, vy, nullptr);
    SetWindowOrgEx(dc, wx, wy, nullptr);
    m_pShape->Draw(dc);
    RestoreDC(dc, saved);
    ReleaseDC(m_hPanWnd, dc);
}

// Transform from floater pixels to the pan window, used for the frame there. The sizes go in as
// fractions, kept at 1 or more. Bitmap 1000 wide, picture 200 wide, floater offset 250: the frame
// starts at 250 * 200 / 1000 = 50.
void YBitmapWindow::PrepareXFormPanFloater(RGNXFORM *pXForm) {
    if (!pXForm) return;
    const int bw = std::max(1, GetWidth()), bh = std::max(1, GetHeight());
    double pw, ph;
    PanPicture(bw, bh, &pw, &ph);
    *pXForm = RGNXFORM{0,
                       std::max(1, int(pw)),
                       bw,
                       std::max(1, int(ph)),
                       bh,
                       int(m_ptFloaterOffset.x * pw / bw),
                       int(m_ptFloaterOffset.y * ph / bh)};
}

void YBitmapWindow::UpdatePan() {
    // Extra flags count for one update; they are used up even when there is no pan window.
    const unsigned long extra = std::exchange(m_ulPanExtraFlags, 0ul);
    if (!m_hPanWnd) return;
    const unsigned long stored = m_ulPanFlags;
    UpdatePanWnd(stored | extra, m_crPanRect, m_szPanCaption);
    // UpdatePanWnd has stored the combined flags, so the lasting ones are put back or the extras
    // would stick.
    m_ulPanFlags = stored;
}

void YBitmapWindow::ViewChanged() {
    UpdatePan();
    ResetMagGlass();
}

// ---- magnifying glass --------------------------------------------------------------------

int YBitmapWindow::StartMagGlass() {
    if (m_hPanWnd || m_bMagGlass || !m_hWnd) return Recorded(kRefused);
    const int r = StartGlass(m_hWnd, GetHandle(), m_MagGlass, m_rcDst);
    // The glass counts as active only when the library answers 1, so a failed start can be tried
    // again.
    if (r == 1) m_bMagGlass = 1;
    return Recorded(r);
}

int YBitmapWindow::StopMagGlass() {
    // inactive first: the glass's going sets the cursor, which looks at the tool
    m_bMagGlass = 0;
    return Recorded(_pY_StopMagGlass ? _pY_StopMagGlass(m_hWnd) : kDisplayNotLoaded);
}

// The glass was started with the destination rectangle of that moment, so a changed view needs a
// stop and a new start. If the start fails, the glass stays inactive and no status is recorded
// here.
void YBitmapWindow::ResetMagGlass() {
    if (!m_bMagGlass || !m_hWnd || !_pY_StopMagGlass || !_pY_StartMagGlass) return;
    m_bMagGlass = 0;
    _pY_StopMagGlass(m_hWnd);
    if (StartGlass(m_hWnd, GetHandle(), m_MagGlass, m_rcDst) == 1) m_bMagGlass = 1;
}

int YBitmapWindow::UpdateMagGlassRect(RECT *pRect) {
    if (!_pY_UpdateMagGlassRect) return Recorded(kDisplayNotLoaded);
    return Recorded(_pY_UpdateMagGlassRect(m_hWnd, pRect));
}
