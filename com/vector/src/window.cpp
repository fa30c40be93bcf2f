// The vector control's window: attaching the drawing, painting, scroll
// bars, cursors, input events, and the look and render-engine members.
#include "vector.h"

#include "cursor.h"

namespace yxvector {

namespace {
// Any nonzero input becomes VARIANT_TRUE, which is -1. A caller that sets a boolean property to 1
// therefore reads -1 back, and callers that compare with VARIANT_TRUE get a match.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
// An OLE_COLOR may name a system colour instead of an RGB value. It has to be resolved to a
// COLORREF before GDI or the drawing can use it.
COLORREF Translate(OLE_COLOR c) {
    COLORREF cr = 0;
    OleTranslateColor(c, nullptr, &cr);
    return cr;
}
} // namespace

// Hands the drawing the current m_engine and m_doubleBuffer. Those members must be assigned before
// this runs, as put_VectorEngine and put_UseDoubleBuffer do; changing them afterwards has no
// effect on the drawing until the next attach.
void CYorlVector::AttachWindow() {
    Y_VecAttachToWindow(Window(), &m_vec, m_engine, m_doubleBuffer ? 1u : 0u);
}

// The window exists now: scroll bars hidden, the drawing attached to it,
// the look applied and a pending data path started.
void CYorlVector::OnActivated() {
    HWND w = Window();
    if (!w) return;
    // Both scroll styles are added to whatever style bits the window already has, so the range and
    // position calls below have bars to work on.
    SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
    // While this is true UpdateScrollBars returns at once, so a size message caused by the bar
    // calls below cannot start a second pass over half-prepared bars.
    m_inScrollUpdate = true;
    for (int bar : {SB_HORZ, SB_VERT}) {
        // Range 0 to 2 with position 1 means "in the middle". UpdateScrollBars later scales it:
        // for a drawing 600 wide the new position is 1 * 600 / 2 = 300, again the middle.
        SetScrollRange(w, bar, 0, 2, FALSE);
        SetScrollPos(w, bar, 1, FALSE);
    }
    ShowScrollBar(w, SB_BOTH, FALSE);
    m_inScrollUpdate = false;
    AttachWindow();
    m_attached = true;
    Refresh();
    // The stored look is sent through its own setters once more, because the window and the
    // attached drawing they act on exist only from this point.
    put_BorderStyle(m_borderStyle);
    put_Appearance(m_appearance);
    put_BackColor(BackColor());
    if (!m_path.Path().empty()) {
        // The setter gets its own BSTR copy of the path, so it can replace the string held by
        // m_path without pulling its argument away. The copy is freed here after the call.
        BSTR p = SysAllocString(m_path.Path().c_str());
        put_VectorDataPath(p);
        SysFreeString(p);
    }
}

// The window goes: the drawing is freed (and left empty) and detached.
void CYorlVector::Detach() {
    // Makes a repeated call harmless: m_attached is cleared at the end, so the drawing is freed
    // once per attach.
    if (!m_attached) return;
    // the OpenGL engine keeps the drawing locked while attached, and a
    // locked drawing refuses to be freed
    Y_VecSetLocked(&m_vec, 0);
    Y_VecFree(&m_vec);
    m_attached = false;
}

// Keeps the drawing's viewport equal to the client area and then tells the container. The Resize
// event fires whenever a window exists, even if the viewport already matched or nothing is
// attached yet.
void CYorlVector::OnSizeChanged() {
    HWND w = Window();
    if (!w) return;
    if (m_attached) {
        RECT client, vp{};
        GetClientRect(w, &client);
        Y_VecGetViewport(&m_vec, &vp);
        // An unchanged size skips both the viewport change and the scroll bar pass, which itself
        // can alter the client area.
        if (!SameRect(client, vp)) {
            Y_VecSetViewport(&m_vec, &client);
            UpdateScrollBars();
        }
    }
    _YorlVectorEventsFire::Resize(Events());
}

// Shows bars sized to the drawing's extent for the GDI engine with AutoScroll on and a non-empty
// drawing, and hides them otherwise. The relative position survives a change of extent, since the
// old position is rescaled from the old range to the new one.
void CYorlVector::UpdateScrollBars() {
    HWND w = Window();
    // showing a bar resizes the client area, whose WM_SIZE comes back here
    if (!w || m_inScrollUpdate) return;
    // Sets the flag on construction and clears it on every way out, including the early return
    // below. Without the reset, later calls would all stop at the check above.
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{m_inScrollUpdate = true};
    if (Y_VecGetEngine(&m_vec) != VECTOR_ENGINE_GDI || !m_autoScroll || Y_VecIsEmpty(&m_vec)) {
        ShowScrollBar(w, SB_BOTH, FALSE);
        return;
    }
    RECT all{};
    Y_VecGetObjectRect(&m_vec, nullptr, &all, 0);
    const int extent[2] = {all.right - all.left, all.bottom - all.top};
    const int bars[2] = {SB_HORZ, SB_VERT};
    int pos[2], mx[2];
    for (int i = 0; i < 2; ++i) {
        int mn = 0;
        // The old range and position are read before anything is changed, because they are the
        // input for the rescaling below.
        GetScrollRange(w, bars[i], &mn, &mx[i]);
        pos[i] = GetScrollPos(w, bars[i]);
    }
    ShowScrollBar(w, SB_BOTH, TRUE);
    for (int i = 0; i < 2; ++i) {
        // A bar at 50 of 200 moves to 50 * 600 / 200 = 150 when the extent becomes 600. A zero
        // maximum would divide by zero, so that case takes the middle. The product is formed in 64
        // bits, as 50000 * 50000 already exceeds a 32-bit int.
        const int np =
            mx[i] == 0 ? extent[i] / 2 : static_cast<int>(static_cast<long long>(pos[i]) * extent[i] / mx[i]);
        SetScrollRange(w, bars[i], 0, extent[i], TRUE);
        SetScrollPos(w, bars[i], np, TRUE);
    }
}

// Paints into the given DC. The background is filled here when there is nothing to draw, or when
// the GDI viewport is narrower than the bounds and would leave a strip uncovered.
void CYorlVector::OnDraw(HDC hdc, const RECT &bounds, const RECT &) {
    RECT vp{};
    Y_VecGetViewport(&m_vec, &vp);
    const bool empty = Y_VecIsEmpty(&m_vec) != 0;
    if (empty || (m_engine == VECTOR_ENGINE_GDI && vp.right - vp.left < bounds.right - bounds.left)) {
        HBRUSH br = CreateSolidBrush(Translate(BackColor()));
        FillRect(hdc, &bounds, br);
        // FillRect does not take the brush over, so leaving this out would leak a GDI object on
        // each such paint.
        DeleteObject(reinterpret_cast<HGDIOBJ>(br));
    }
    if (empty) return;
    // The drawing's palette must be selected and realized before Y_VecPaint, so that its colours
    // map correctly on a palette display. The former palette goes back afterwards because the DC
    // belongs to the caller.
    HPALETTE pal = Y_VecGetPalette(&m_vec), old = nullptr;
    if (pal) {
        old = SelectPalette(hdc, pal, TRUE);
        RealizePalette(hdc);
    }
    Y_VecPaint(hdc, &m_vec, m_backErase ? 1 : 0);
    if (pal) SelectPalette(hdc, old, TRUE);
}

void CYorlVector::ApplyCursor() {
    // In design mode the cursor is left alone, so the container's own designer cursors stay in
    // effect.
    if (!AmbientUserMode()) return;
    yxcom::SetPointerCursor(m_mousePointer, m_mouseIcon, &m_cursor);
}

// Returns true when the message has been answered here, with the reply in *result, and false when
// the caller should continue with it. *result starts at 0, so cases that need another reply set it
// themselves.
bool CYorlVector::OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
    HWND w = Window();
    const double x = static_cast<double>(lp & 0xFFFF), y = static_cast<double>((lp >> 16) & 0xFFFF);
    SHORT shift = 0;
    // GetKeyState reports a held key in the sign bit, hence the test for negative. The bits add
    // up: Shift with Ctrl gives 1 | 2 = 3, and Alt adds 4.
    if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
    if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
    if (GetKeyState(VK_MENU) < 0) shift |= 4;
    *result = 0;
    switch (msg) {
    // The drawing is released while the window still exists, and false lets normal destruction go
    // on.
    case WM_DESTROY: Detach(); return false;
    case WM_ERASEBKGND: {
        // With no drawing attached the message is answered with 0, which tells Windows that the
        // background was not erased.
        if (!m_attached) return true;
        HDC dc = reinterpret_cast<HDC>(wp);
        HPALETTE pal = Y_VecGetPalette(&m_vec), old = nullptr;
        if (pal) {
            old = SelectPalette(dc, pal, TRUE);
            RealizePalette(dc);
        }
        RECT rc;
        GetClientRect(w, &rc);
        HBRUSH br = CreateSolidBrush(Y_VecGetBackgroundColor(&m_vec));
        FillRect(dc, &rc, br);
        DeleteObject(reinterpret_cast<HGDIOBJ>(br));
        if (pal) SelectPalette(dc, old, TRUE);
        *result = 1;
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        if (Y_VecGetEngine(&m_vec) != VECTOR_ENGINE_GDI) return true;
        const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        RECT rc;
        GetClientRect(w, &rc);
        const int extent = bar == SB_HORZ ? rc.right - rc.left : rc.bottom - rc.top;
        int mn = 0, mx = 0;
        GetScrollRange(w, bar, &mn, &mx);
        const int old = GetScrollPos(w, bar);
        int pos = old;
        switch (LOWORD(wp)) {
        // Steps depend on the visible size, not on the drawing: in a client area 400 wide a line
        // moves 40 and a page 100.
        case SB_LINEUP: pos -= extent / 10; break;
        case SB_LINEDOWN: pos += extent / 10; break;
        case SB_PAGEUP: pos -= extent / 4; break;
        case SB_PAGEDOWN: pos += extent / 4; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: pos = static_cast<SHORT>(HIWORD(wp)); break;
        case SB_TOP: pos = mn; break;
        case SB_BOTTOM: pos = mx; break;
        default: break;
        }
        if (pos != old) {
            SetScrollPos(w, bar, pos, TRUE);
            POINT pan{};
            Y_VecGetPan(&m_vec, &pan);
            // The pan moves by the same amount as the bar and on the bar's axis alone, which keeps
            // the drawing and the thumb in step.
            if (bar == SB_HORZ) pan.x += pos - old;
            else pan.y += pos - old;
            Y_VecSetPan(&m_vec, &pan);
            InvalidateRect(w, nullptr, FALSE);
        }
        return true;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (msg == WM_SETFOCUS) FocusToContainer();
        // The site is told of focus changes only while the control is in-place active. ControlSite
        // hands back a reference that has to be released here.
        if (InPlaceActive())
            if (IOleControlSite *cs = ControlSite()) {
                cs->OnFocus(msg == WM_SETFOCUS);
                cs->Release();
            }
        return false;
    case WM_SETCURSOR:
        // Borders and scroll bars lie outside HTCLIENT, and returning false leaves their cursors
        // to the default handling.
        if (LOWORD(lp) != HTCLIENT) return false;
        ApplyCursor();
        *result = 1;
        return true;
    case WM_MOUSEMOVE: {
        // One button is reported per move. If both are held the left one wins and the event
        // carries 1.
        const SHORT b = (wp & MK_LBUTTON) ? 1 : (wp & MK_RBUTTON) ? 2 : 0;
        _YorlVectorEventsFire::MouseMove(Events(), b, shift, x, y);
        return true;
    }
    case WM_LBUTTONDOWN:
        // Click is fired on the press and ahead of MouseDown, so handlers see the two events in
        // that order.
        _YorlVectorEventsFire::Click(Events());
        _YorlVectorEventsFire::MouseDown(Events(), 1, shift, x, y);
        return true;
    case WM_RBUTTONDOWN: _YorlVectorEventsFire::MouseDown(Events(), 2, shift, x, y); return true;
    case WM_LBUTTONUP: _YorlVectorEventsFire::MouseUp(Events(), 1, shift, x, y); return true;
    case WM_RBUTTONUP: _YorlVectorEventsFire::MouseUp(Events(), 2, shift, x, y); return true;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        _YorlVectorEventsFire::DblClick(Events());
        *result = DefWindowProcA(w, msg, wp, lp);
        return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: *result = DefWindowProcA(w, msg, wp, lp); return true;
    case WM_KEYDOWN: _YorlVectorEventsFire::KeyDown(Events(), static_cast<SHORT>(wp), shift); return true;
    case WM_KEYUP: _YorlVectorEventsFire::KeyUp(Events(), static_cast<SHORT>(wp), shift); return true;
    case WM_CHAR: _YorlVectorEventsFire::KeyPress(Events(), static_cast<SHORT>(wp)); return true;
    case WM_GETDLGCODE: *result = 133; return true;
    case WM_MOVE: return true;
    case WM_MOUSEACTIVATE:
        // UI activation comes first, so the control is already active when the default handling
        // below decides the activation reply.
        if (AmbientUserMode() && !UIActive()) DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, 0, GetParent(w), nullptr);
        *result = DefWindowProcA(w, msg, wp, lp);
        return true;
    case WM_PALETTECHANGED:
        // This window's own RealizePalette caused the message; reacting to it would realize again
        // and could loop.
        if (reinterpret_cast<HWND>(wp) == w) return false;
        [[fallthrough]];
    case WM_SYSCOLORCHANGE:
    case WM_QUERYNEWPALETTE: {
        if (!m_attached) return false;
        HPALETTE pal = Y_VecGetPalette(&m_vec);
        // Palette and system colour changes made elsewhere always repaint. For WM_QUERYNEWPALETTE
        // this starts false, so a drawing without a palette is not repainted.
        bool changed = msg != WM_QUERYNEWPALETTE;
        if (pal) {
            HDC dc = GetDC(w);
            HPALETTE old = SelectPalette(dc, pal, TRUE);
            const UINT n = RealizePalette(dc);
            SelectPalette(dc, old, TRUE);
            ReleaseDC(w, dc);
            // a palette that took no new entries needs no repaint on focus
            if (msg == WM_QUERYNEWPALETTE) changed = n != 0 && n != GDI_ERROR;
        }
        if (changed) InvalidateRect(w, nullptr, FALSE);
        *result = 1;
        return true;
    }
    default: return false;
    }
}

// ---- look and engine ---------------------------------------------------------

HRESULT CYorlVector::get_BackColor(OLE_COLOR *p) { return GetBackColor(p); }
HRESULT CYorlVector::put_BackColor(OLE_COLOR v) {
    PutBackColor(v);
    // The property keeps the value as given, while the drawing receives the resolved COLORREF. A
    // system colour therefore reads back as the system colour.
    Y_VecSetBackgroundColor(&m_vec, Translate(v));
    Repaint();
    Changed(-501);
    return S_OK;
}
HRESULT CYorlVector::get_BorderStyle(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_borderStyle;
    return S_OK;
}
HRESULT CYorlVector::put_BorderStyle(LONG v) {
    if (v != 0 && v != 1) return Reject(nullptr);
    m_borderStyle = static_cast<SHORT>(v);
    YxComControl::PutBorderStyle(m_borderStyle);
    // A border takes space from the client area, so the bars are worked out again.
    UpdateScrollBars();
    return S_OK;
}
HRESULT CYorlVector::get_Appearance(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_appearance;
    return S_OK;
}
HRESULT CYorlVector::put_Appearance(LONG v) {
    if (v != 0 && v != 1) return Reject(nullptr);
    m_appearance = static_cast<SHORT>(v);
    YxComControl::PutAppearance(m_appearance);
    UpdateScrollBars();
    return S_OK;
}
HRESULT CYorlVector::get_Window(LONG *p) {
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(reinterpret_cast<intptr_t>(Window()));
    return S_OK;
}
HRESULT CYorlVector::get_MouseIcon(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_mouseIcon;
    // The caller receives its own reference and must release it.
    if (m_mouseIcon) m_mouseIcon->AddRef();
    return S_OK;
}
// The container may refuse the change; null clears the icon.
HRESULT CYorlVector::put_MouseIcon(IDispatch *v) {
    if (!RequestEdit(-522)) return CTL_E_SETNOTPERMITTED;
    IUnknown *pic = nullptr;
    // The query only tests that the object is a picture. Its reference is dropped at once, and the
    // IDispatch pointer is what the control keeps.
    if (v && FAILED(v->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return Reject(nullptr);
    if (pic) pic->Release();
    // The new icon is referenced before the old one is released, so assigning the current icon to
    // itself cannot destroy it in between.
    if (v) v->AddRef();
    if (m_mouseIcon) m_mouseIcon->Release();
    m_mouseIcon = v;
    Changed(-522);
    InvalidateControl();
    return S_OK;
}
HRESULT CYorlVector::get_MousePointer(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_mousePointer;
    return S_OK;
}
HRESULT CYorlVector::put_MousePointer(LONG v) {
    if (v < 0 || v > 99) return Reject(nullptr);
    // 16 is stored as 99, so get_MousePointer then returns 99 and not the value that was passed.
    m_mousePointer = v == 16 ? 99 : v;
    if (Window()) ApplyCursor();
    Changed(-521);
    return S_OK;
}
HRESULT CYorlVector::get_BackErase(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_backErase;
    return S_OK;
}
HRESULT CYorlVector::put_BackErase(VARIANT_BOOL v) {
    m_backErase = Norm(v);
    Changed(9);
    return S_OK;
}
HRESULT CYorlVector::get_VectorEngine(SHORT *p) {
    if (!p) return E_POINTER;
    // At run time the attached drawing is asked, and its answer replaces m_engine, so the property
    // reports the engine in use and not merely the one requested.
    if (AmbientUserMode() && m_attached) m_engine = static_cast<SHORT>(Y_VecGetEngine(&m_vec));
    *p = m_engine;
    return S_OK;
}
HRESULT CYorlVector::put_VectorEngine(SHORT v) {
    if (v < 0 || v > 2) return Reject(nullptr);
    if (Window()) {
        m_engine = v;
        // A locked drawing is unlocked before it is attached again with the new engine.
        // AttachWindow reads m_engine, which is why the assignment comes first.
        Y_VecSetLocked(&m_vec, 0);
        AttachWindow();
        Refresh();
        UpdateScrollBars();
        Repaint();
    }
    Changed(11);
    return S_OK;
}
HRESULT CYorlVector::get_UseDoubleBuffer(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_doubleBuffer;
    return S_OK;
}
HRESULT CYorlVector::put_UseDoubleBuffer(VARIANT_BOOL v) {
    m_doubleBuffer = Norm(v);
    if (Window()) AttachWindow();
    Refresh();
    Repaint();
    Changed(76);
    return S_OK;
}
HRESULT CYorlVector::get_AutoScroll(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_autoScroll;
    return S_OK;
}
HRESULT CYorlVector::put_AutoScroll(VARIANT_BOOL v) {
    if (v) {
        m_autoScroll = VARIANT_TRUE;
        ForceRepaint();
    } else {
        m_autoScroll = VARIANT_FALSE;
    }
    Changed(98);
    if (HWND w = Window()) {
        // This runs for both values: turning AutoScroll off takes the branch that hides the bars.
        UpdateScrollBars();
        InvalidateRect(w, nullptr, FALSE);
        UpdateWindow(w);
    }
    return S_OK;
}
HRESULT CYorlVector::ForceRepaint() {
    if (HWND w = Window()) {
        InvalidateRect(w, nullptr, FALSE);
        // UpdateWindow sends the paint message at once, so the repaint is finished before this
        // returns and does not wait in the message queue.
        UpdateWindow(w);
    }
    return S_OK;
}

} // namespace yxvector
