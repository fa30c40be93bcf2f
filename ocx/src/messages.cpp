// The control window's message map beyond the view's own messages: the
// annotation engine's messages, the palette messages, destruction, the mouse
// with the decorative frame taken off, position corrections for the hosts
// that need them, the timers of the region frame and the screen zoom, and
// keyboard scrolling before translation.
#include "interact.h"

#include <algorithm>
#include <cmath>

namespace yxocx {
namespace {

// Answers a window message by number in MapMessage, which returns true with *result set when the
// message is finished and false when the caller is to go on with it. Mouse points first pass
// FrameAdjust; a point refused there ends the message, while an accepted one goes on to the
// marking code, the mouse events or both. Handlers that move windows set a flag in the Interact
// state beforehand, because moving a window sends the same messages again. OnDestroyMessage takes
// down what hangs on the window, and PreTranslate turns cursor keys into scroll messages before
// normal dispatch.
bool SameRect(const RECT *a, const RECT *b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Looks an engine entry up by its own name and casts it to the type declared for that name, so a
// misspelt entry fails to compile. The result is null when the entry is not bound, so test it
// before the call.
#define YX_ANN(name) Ann<decltype(&name)>(#name)

constexpr UINT kHyperlinkMessage = 0x601;

// Packs the held buttons into bits: left 1, right 2, middle 4, so left and middle together give 5.
// The Shift and Ctrl bits that share the same wParam are dropped.
SHORT ButtonsOf(WPARAM keys) {
    return static_cast<SHORT>(((keys & MK_LBUTTON) ? 1 : 0) | ((keys & MK_RBUTTON) ? 2 : 0) | ((keys & MK_MBUTTON) ? 4 : 0));
}

} // namespace

// ---- what goes with the window ----------------------------------------------------------------
void CYorlCtrl::ReleaseClientDCOnDestroy() {
    io.client.Drop(Window());
}
void CYorlCtrl::RevokeDropOnDestroy() {
    // the registration made at activation or by OLEDropAllowed; a new window registers again
    if (io.dropRegistered && Window()) RevokeDragDrop(Window());
    // Cleared even when there was no window to revoke, so a second pass does not revoke again.
    io.dropRegistered = false;
}

// ---- paint hooks ------------------------------------------------------------------------------
void CYorlCtrl::PaintOverlaysOff(HDC hdc, const RECT &invalid) {
    EraseFloater(hdc);
    DrawRubberBand(hdc, &invalid);
    // OnAmbientPropertyChange sets the flag and nothing here clears it, so after one palette
    // notice this call is made at every later paint.
    if (Ix().ambientPalette) Y_SetDisplayMode(0x04, 0);
}

void CYorlCtrl::PaintOverlaysOn(HDC hdc, const RECT &area) {
    // The order is the stacking order: what is drawn later covers what came before, so the floater
    // ends up over the rubber band and the band over the region frame.
    DrawRgnFrame(hdc, &area);
    DrawRubberBand(hdc, &area);
    DrawFloater(hdc);
}

// ---- the frame taken off mouse points ----------------------------------------------------------
bool CYorlCtrl::FrameAdjust(LPARAM lp, int *x, int *y, bool) {
    *x = static_cast<SHORT>(lp & 0xFFFF);
    *y = static_cast<SHORT>((lp >> 16) & 0xFFFF);
    const int f = FrameWidth();
    // Without a frame every point is accepted, including points outside the client area, such as
    // the negative ones a captured drag can give.
    if (f <= 0) return true;
    RECT inner{};
    if (Window()) GetClientRect(Window(), &inner);
    // A client of 200 by 100 with a frame of 2 leaves 2,2 to 198,98. The point 2,2 then becomes
    // 0,0, while 198,50 is refused because PtInRect leaves out the right and bottom edges.
    InflateRect(&inner, -f, -f);
    const POINT pt{*x, *y};
    // On refusal x and y keep the raw client position, so callers must stop on false. With a frame
    // but no window the rectangle is empty and each point is refused.
    if (!PtInRect(&inner, pt)) return false;
    *x -= f, *y -= f;
    return true;
}

// ---- palettes ----------------------------------------------------------------------------------
LRESULT CYorlCtrl::OnQueryNewPalette() { return m_core.QueryNewPalette(false); }

void CYorlCtrl::OnPaletteChanged(HWND changer) { m_core.PaletteChanged(changer); }

// ---- destruction ---------------------------------------------------------------------------------
bool CYorlCtrl::OnDestroyMessage() {
    HWND w = Window();
    if (m_mag.running) {
        if (w) Y_StopMagGlass(w);
        m_mag.running = false;
    }
    ReleaseClientDCOnDestroy();
    StopAnimationOnDestroy();
    RevokeDropOnDestroy();
    // These are the ids MapMessage serves: 2 steps the region frame, 3 the screen zoom. A null
    // m_ix means there is no interaction state yet, and the timers are left alone.
    if (m_ix && w) KillTimer(w, 2), KillTimer(w, 3);
    if (m_zoom.Running()) EndZoomIn();
    if (m_panWnd) {
        HWND pan = m_panWnd;
        // The member is cleared before the window is destroyed, so code that runs during the call
        // already finds no pan window. The hidden window below is treated the same way.
        m_panWnd = nullptr;
        Y_DestroyPanWindow(pan);
    }
    if (m_hidden) {
        HWND h = m_hidden;
        m_hidden = nullptr;
        DestroyWindow(h);
    }
    // EngineLoaded tests one entry, so the entries used inside are still checked one by one.
    if (EngineLoaded()) {
        if (m_ix && m_ix->toolbar) ToolbarDestroyWindow(m_ix->toolbar);
        if (m_annAuto)
            if (auto f = YX_ANN(Y_AnnSetActiveState)) f(m_annAuto, 0);
        auto destroy = YX_ANN(Y_AnnDestroy);
        if (m_annAuto && destroy) destroy(m_annAuto, 0);
        m_annAuto = nullptr;
        if (m_annContainer && destroy) destroy(m_annContainer, 0);
        m_annContainer = nullptr;
        // The blocks are freed after the annotation objects are destroyed, and the list is emptied
        // so that a second pass cannot free them twice.
        for (HGLOBAL h : m_hyperlinks) GlobalFree(h);
        m_hyperlinks.clear();
    }
    // False leaves the message unfinished, so the caller's own handling of WM_DESTROY still
    // follows.
    return false;
}

// ---- position corrections --------------------------------------------------------------------------
void CYorlCtrl::OnWindowPosChanged(const WINDOWPOS *pos) {
    Interact &x = Ix();
    HWND w = Window();
    if (!pos || !w) return;
    const int kind = ContainerKind(w);
    if (kind == 2 || kind == 3) {
        // SetWindowPos below sends WM_WINDOWPOSCHANGED back into this method before it returns;
        // the flag ends that inner call.
        if (x.positionCorrection) return;
        RECT rc{};
        if (!GetRectInContainer(&rc)) return;
        const LONG rw = YxSatWidth(&rc), rh = std::abs(YxSatHeight(&rc));
        if (pos->x != rc.left || pos->y != rc.top || pos->cx != rw || pos->cy != rh) {
            x.positionCorrection = true;
            SetWindowPos(w, nullptr, rc.left, rc.top, rw, rh, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
            x.positionCorrection = false;
        }
        return;
    }
    if (kind != 0 || x.browserReentry) return;
    // Moving the windows and SizeHandling can both bring this message back, so the flag stays set
    // until both are done.
    x.browserReentry = true;
    HWND parent = GetParent(w);
    RECT pr{}, cr{};
    if (parent && GetWindowRect(parent, &pr) && GetWindowRect(w, &cr) && !SameRect(&pr, &cr)) {
        HWND grand = GetParent(parent);
        POINT tl{cr.left, cr.top};
        // MoveWindow wants a child's position in its parent's client coordinates. A control at
        // screen 110,70 under a grandparent whose client area starts at 100,50 puts the parent at
        // 10,20. Without a grandparent the screen position is used as it is.
        if (grand) ScreenToClient(grand, &tl);
        MoveWindow(parent, tl.x, tl.y, YxSatWidth(&cr), YxSatHeight(&cr), TRUE);
        RECT now{};
        GetWindowRect(w, &now);
        // A child travels with its parent. If the parent went from 100,50 to 110,70, a control at
        // 110,70 now stands at 120,90 and has to be put back, measured against the parent's new
        // place.
        if (!SameRect(&now, &cr)) {
            POINT o{cr.left, cr.top};
            ScreenToClient(parent, &o);
            MoveWindow(w, o.x, o.y, YxSatWidth(&cr), YxSatHeight(&cr), TRUE);
        }
    }
    SizeHandling();
    x.browserReentry = false;
}

void CYorlCtrl::OnMoveMessage(int mx, int my) {
    Interact &x = Ix();
    if (AmbientUserMode() && !x.moveCorrection) {
        RECT rc{};
        if (GetRectInContainer(&rc)) {
            SHORT border = 0, appearance = 0;
            GetBorderStyle(&border);
            GetAppearance(&appearance);
            // The offset is the gap between the window's reported origin and the container's
            // rectangle. It is learned on the first move and again when border or appearance
            // changes. With rc.left 20 and mx 22 it is 2; a later mx of 52 gives nx 50, and the
            // rectangle shifts by 30.
            if (!x.moveOffsetKnown || border != x.offsetBorder || appearance != x.offsetAppearance) {
                x.moveOffsetX = mx - rc.left;
                x.moveOffsetY = my - rc.top;
                x.offsetBorder = border, x.offsetAppearance = appearance;
                x.moveOffsetKnown = true;
            }
            x.moveCorrection = true;
            const LONG nx = mx - x.moveOffsetX, ny = my - x.moveOffsetY;
            if ((nx != rc.left || ny != rc.top) && ContainerKind(Window()) == 2) {
                OffsetRect(&rc, nx - rc.left, ny - rc.top);
                SetRectInContainer(&rc);
            }
            x.moveCorrection = false;
        }
    }
    // What lies behind a transparent control differs at the new place, so the old pixels no longer
    // fit. This also holds outside user mode.
    if (st.Transparent) Repaint(true);
}

// ---- keyboard scrolling before translation ---------------------------------------------------------
BOOL CYorlCtrl::PreTranslate(MSG *msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)) return FALSE;
    const WPARAM k = msg->wParam;
    const bool vertical = k == VK_PRIOR || k == VK_NEXT || k == VK_UP || k == VK_DOWN;
    const bool horizontal = k == VK_LEFT || k == VK_RIGHT;
    if (!vertical && !horizontal) return FALSE;
    HWND w = Window();
    // A key release gets past the filter but scrolls nothing, and neither does a press during
    // marking, where scrolling would shift the image under an unfinished mark.
    if (msg->message == WM_KEYDOWN && w && !MarkingActive()) {
        const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
        if (vertical && GetSystemMetrics(SM_CXVSCROLL) != 0 && (style & WS_VSCROLL)) {
            const WPARAM code = k == VK_UP ? SB_LINEUP : k == VK_DOWN ? SB_LINEDOWN : k == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN;
            SendMessageA(w, WM_VSCROLL, code, 0);
        } else if (horizontal && GetSystemMetrics(SM_CYHSCROLL) != 0 && (style & WS_HSCROLL)) {
            SendMessageA(w, WM_HSCROLL, k == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
        }
    }
    // The key is dispatched here and TRUE keeps the caller from dispatching it again. This happens
    // even when nothing scrolled, so the host does not get these keys for its own navigation.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

HRESULT CYorlCtrl::TranslateAccelerator(MSG *msg) { return PreTranslate(msg) ? S_OK : S_FALSE; }

HRESULT CYorlCtrl::OnAmbientPropertyChange(DISPID id) {
    // The id -1 means that several ambient properties may have changed, so the palette has to be
    // counted among them.
    if (id == DISPID_AMBIENT_PALETTE || id == -1) Ix().ambientPalette = true;
    return YxComControl::OnAmbientPropertyChange(id);
}

// ---- the map --------------------------------------------------------------------------------------
bool CYorlCtrl::MapMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
    int x = 0, y = 0;
    switch (msg) {
    case WM_ANNEVENT: *result = AnnEventMessage(wp, lp); return true;
    case kHyperlinkMessage: *result = AnnHyperlinkMessage(wp, lp); return true;
    case WM_QUERYNEWPALETTE: *result = OnQueryNewPalette(); return true;
    case WM_PALETTECHANGED:
        OnPaletteChanged(reinterpret_cast<HWND>(wp));
        *result = 0;
        return true;
    case WM_DESTROY: return OnDestroyMessage();
    case WM_USER:
        CloseBitmapDownload();
        *result = 0;
        return true;
    case WM_TIMER:
        if (wp == 2) {
            m_mark.FrameTick();
            *result = 0;
            return true;
        }
        if (wp == 3) {
            m_zoom.Tick();
            *result = 0;
            return true;
        }
        // Other timer ids stay unanswered and go back to the caller.
        return false;
    case WM_LBUTTONDOWN:
        *result = 0;
        if (!FrameAdjust(lp, &x, &y, true)) return true;
        if (Enabled()) {
            Ix().leftDown = true;
            // On a press the event comes before the marking step, so changes made in the handler
            // are in place when MarkDown runs. On a move or a release the marking step comes
            // first.
            FireMouseDown(1, yxview::ShiftState(), x, y);
        }
        MarkDown(x, y, wp);
        return true;
    case WM_MOUSEMOVE:
        *result = 0;
        if (m_annWndPending && Window()) {
            // Cleared before the call so that a nested mouse move does not repeat it. The step
            // stands ahead of the frame test, so a move over the frame triggers it too.
            m_annWndPending = false;
            ApplyAnnUserMode();
        }
        if (!FrameAdjust(lp, &x, &y, true)) return true;
        MarkMove(x, y, wp);
        if (Enabled()) FireMouseMove(ButtonsOf(wp), yxview::ShiftState(), x, y);
        return true;
    case WM_LBUTTONUP:
        *result = 0;
        if (!FrameAdjust(lp, &x, &y, true)) return true;
        MarkUp(x, y, wp);
        if (Enabled()) {
            FireMouseUp(1, yxview::ShiftState(), x, y);
            if (Ix().leftDown) {
                // Cleared before the event, so a message loop run by the Click handler cannot fire
                // the same click again.
                Ix().leftDown = false;
                FireClick();
            }
        }
        return true;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        *result = 0;
        if (!FrameAdjust(lp, &x, &y, true)) return true;
        if (Enabled()) {
            if (msg == WM_LBUTTONDBLCLK) {
                // Windows sends another button-up after a double click; with the flag cleared,
                // that release fires MouseUp but no second Click.
                Ix().leftDown = false;
                FireDblClick();
            } else if (msg == WM_RBUTTONUP) {
                FireMouseUp(2, yxview::ShiftState(), x, y);
            } else {
                // Reached by the right press and also by the right double click, which thus counts
                // as one more press of button 2.
                FireMouseDown(2, yxview::ShiftState(), x, y);
            }
        }
        if (msg == WM_RBUTTONDOWN && Window()) SetFocus(Window());
        return true;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<const WINDOWPOS *>(lp));
        *result = 0;
        return true;
    case WM_MOVE:
        OnMoveMessage(static_cast<SHORT>(lp & 0xFFFF), static_cast<SHORT>((lp >> 16) & 0xFFFF));
        *result = 0;
        return true;
    default: return false;
    }
}

} // namespace yxocx
