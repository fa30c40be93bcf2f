// The mouse and the keys as the view's events, region marking and the rubber
// band (the core's), the region frame, and the annotation object's two
// window messages.
#include "view.h"

namespace yxrasterview {
namespace {

// Translates window messages into the view's events and feeds the same mouse points to panning or
// to region marking. A point passes ImagePoint first, which removes the frame, then FireMouse
// converts it to scale units; marking results come back through the Mark members, which notify the
// Raster. The paint hooks keep the overlays in step with each paint. EventsFrozen silences events
// but not panning or marking.
constexpr UINT kAnnEventMessage = 0x600, kAnnHyperlinkMessage = 0x601;

} // namespace

// ---- members ------------------------------------------------------------------------------------
HRESULT CYorlRasterView::get_RgnFrameType(RgnFrameTypeConstants *p) {
    if (!p) return E_POINTER;
    *p = static_cast<RgnFrameTypeConstants>(0);
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<RgnFrameTypeConstants>(m_mark.frameType);
    return S_OK;
}
HRESULT CYorlRasterView::put_RgnFrameType(RgnFrameTypeConstants v) {
    if (v < 0 || v > 3) return Reject();
    if (v == m_mark.frameType) return S_OK;
    // The old frame comes off while its own type is still stored, and the new one is drawn after
    // the change. Moving the assignment up would leave the erase working with a type that is not
    // the one on screen.
    m_mark.EraseFrame();
    m_mark.frameType = static_cast<SHORT>(v);
    m_mark.DrawFrameOnClient();
    return S_OK;
}
HRESULT CYorlRasterView::get_RgnFrameColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<OLE_COLOR>(m_rgnFrameColor);
    return S_OK;
}
HRESULT CYorlRasterView::put_RgnFrameColor(OLE_COLOR v) {
    COLORREF c = 0;
    // System colour indexes are resolved here, so a value such as 0x8000000F reads back as the
    // plain RGB it stood for at that moment. A value that cannot be translated is refused before
    // the frame is touched.
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return Reject();
    m_mark.EraseFrame();
    m_rgnFrameColor = c;
    m_mark.DrawFrameOnClient();
    return S_OK;
}
HRESULT CYorlRasterView::get_RgnMarkingMode(RgnMarkingModeConstants *p) {
    if (!p) return E_POINTER;
    *p = static_cast<RgnMarkingModeConstants>(0);
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<RgnMarkingModeConstants>(m_mark.mode);
    return S_OK;
}
HRESULT CYorlRasterView::put_RgnMarkingMode(RgnMarkingModeConstants v) {
    // the rubber band's constant (-1) is no marking mode
    if (v < 0 || v > 4) return Reject();
    // Choosing a marking mode, even the current one, turns the automatic rubber band off. The
    // reverse does not hold: put_AutoRubberBand leaves the mode as it is.
    m_mark.autoRubber = VARIANT_FALSE;
    m_mark.mode = static_cast<SHORT>(v);
    return S_OK;
}
HRESULT CYorlRasterView::get_AutoRubberBand(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_mark.autoRubber;
    return S_OK;
}
HRESULT CYorlRasterView::put_AutoRubberBand(VARIANT_BOOL v) {
    m_mark.autoRubber = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlRasterView::get_RubberBandVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_mark.rubberVisible;
    return S_OK;
}
HRESULT CYorlRasterView::put_RubberBandVisible(VARIANT_BOOL v) {
    m_mark.rubberVisible = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
// Takes the same edge numbers as RectGet: 0 left, 1 top, 2 width, 3 height. The put members below
// use them too but have no RunTime check.
HRESULT CYorlRasterView::RubberGet(int edge, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_mark.RubberEdge(edge));
    return S_OK;
}
HRESULT CYorlRasterView::get_RubberBandLeft(FLOAT *p) { return RubberGet(0, p); }
HRESULT CYorlRasterView::get_RubberBandTop(FLOAT *p) { return RubberGet(1, p); }
HRESULT CYorlRasterView::get_RubberBandWidth(FLOAT *p) { return RubberGet(2, p); }
HRESULT CYorlRasterView::get_RubberBandHeight(FLOAT *p) { return RubberGet(3, p); }
HRESULT CYorlRasterView::put_RubberBandLeft(FLOAT v) { return m_mark.PutRubberEdge(0, v), S_OK; }
HRESULT CYorlRasterView::put_RubberBandTop(FLOAT v) { return m_mark.PutRubberEdge(1, v), S_OK; }
HRESULT CYorlRasterView::put_RubberBandWidth(FLOAT v) { return m_mark.PutRubberEdge(2, v), S_OK; }
HRESULT CYorlRasterView::put_RubberBandHeight(FLOAT v) { return m_mark.PutRubberEdge(3, v), S_OK; }
HRESULT CYorlRasterView::SetRubberBandRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    m_mark.SetRubber(m_core.ScaledRect(l, t, w, h));
    // The answer is written directly, not through Report, and the caller may pass null for it.
    if (pRet) *pRet = 0;
    return S_OK;
}

// ---- what marking reports -----------------------------------------------------------------------
void CYorlRasterView::MarkFreeRegion() {
    IYorlRaster *r = RasterItf();
    if (!r) return;
    SHORT ignored = 0;
    // Change events are off while the region is freed, so this step does not announce itself;
    // NotifyRegionChanged does the announcing separately. The enabling call and the Release must
    // both be reached, so an early return added between them would leave the Raster silent or leak
    // a reference.
    r->EnableChangeEvents(VARIANT_FALSE, &ignored);
    r->FreeRgn(&ignored);
    r->EnableChangeEvents(VARIANT_TRUE, &ignored);
    r->Release();
}
void CYorlRasterView::NotifyRegionChanged() {
    // the Raster fires RgnChange, which the sink passes on as the view's
    if (IYorlRaster *r = RasterItf()) {
        r->NotifyChange(4, 0, 0, 0);
        r->Release();
    }
}
void CYorlRasterView::MarkRegionChanged() {
    // The region affects the picture only while painting is confined to it, so new paint work is
    // queued in that case alone. The notification goes out either way.
    if (st.PaintRgnOnly) Pending(yxview::kData);
    NotifyRegionChanged();
}
void CYorlRasterView::MarkRubberBandDone() {
    if (!EventsFrozen()) _YorlRasterViewEventsFire::RubberBand(Events());
    NotifyRegionChanged();
}

// The overlays around a paint: the floater and the band taken off before it; the frame, the
// band and the floater, on top, after it.
void CYorlRasterView::ViewBeforePaint(HDC hdc, const RECT &invalid) {
    // Overlays come off in the reverse of the order in which ViewAfterPaint puts them on.
    // DrawRubberBand serves both for removing and for redrawing the band, so the two hooks have to
    // stay paired.
    m_floater.Erase(hdc);
    m_mark.DrawRubberBand(hdc, &invalid);
}
void CYorlRasterView::ViewAfterPaint(HDC hdc, const RECT &area) {
    m_mark.DrawFrame(hdc, &area);
    m_mark.DrawRubberBand(hdc, &area);
    m_floater.Draw(hdc);
}

// ---- the mouse and the keys ------------------------------------------------------------------------
// A mouse point into image-area pixels: false outside the image area when a frame is drawn.
bool CYorlRasterView::ImagePoint(LPARAM lp, bool signedPoint, int *x, int *y) const {
    // Each coordinate is 16 bits of lp. With signedPoint, 0xFFFB becomes -5, as a move left of the
    // window needs while the mouse is captured; without it the value stays 65531.
    const int lx = static_cast<int>(lp & 0xFFFF), ly = static_cast<int>((lp >> 16) & 0xFFFF);
    *x = signedPoint ? static_cast<SHORT>(lx) : lx;
    *y = signedPoint ? static_cast<SHORT>(ly) : ly;
    const int f = m_core.frameWidth;
    // Without a frame there is nothing to subtract and no bounds test, so a captured move can
    // yield points beyond the image area.
    if (f <= 0) return true;
    const SIZE in = m_core.InnerClientSize();
    // The far edges are exclusive: with a frame of 3 and an inner width of 100, x from 3 to 102
    // passes and becomes 0 to 99.
    if (*x < f || *y < f || *x >= f + in.cx || *y >= f + in.cy) return false;
    *x -= f, *y -= f;
    return true;
}

// kind is 0 for down, 1 for move and 2 or anything else for up; button is 1 for left, 2 for right
// and 0 for none. x and y are image-area pixels.
void CYorlRasterView::FireMouse(int kind, SHORT button, int x, int y) {
    if (EventsFrozen()) return;
    const SHORT shift = yxview::ShiftState();
    const FLOAT fx = static_cast<FLOAT>(m_core.PixelsToScale(x, false, false));
    const FLOAT fy = static_cast<FLOAT>(m_core.PixelsToScale(y, false, true));
    if (kind == 0) _YorlRasterViewEventsFire::MouseDown(Events(), button, shift, fx, fy);
    else if (kind == 1) _YorlRasterViewEventsFire::MouseMove(Events(), button, shift, fx, fy);
    else _YorlRasterViewEventsFire::MouseUp(Events(), button, shift, fx, fy);
}

// True means the message was taken and *result is 0, which also holds when a disabled control or a
// point on the frame made the case stop early. False leaves *result untouched and the message to
// the caller.
bool CYorlRasterView::OnInputMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
    int x = 0, y = 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (!Enabled() || !ImagePoint(lp, false, &x, &y)) break;
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Click(Events());
        FireMouse(0, 1, x, y);
        // AutoPan is read after Click and MouseDown have fired, so a handler that changes it
        // decides what this same press does.
        if (st.AutoPan) {
            SetCapture(Window());
            m_panAt = POINT{x, y};
            m_panning = true;
        } else if (AmbientUserMode() && !m_playback && !m_mag.running) {
            // a playing animation's frames are not the Raster's to mark, and the glass owns the mouse
            m_mark.Down(x, y);
        }
        break;
    case WM_MOUSEMOVE:
        if (!ImagePoint(lp, true, &x, &y)) break;
        if (m_panning) {
            if (wp & MK_LBUTTON) {
                // Scrolls by the old point minus the new one: dragging from x = 100 to 90 scrolls
                // by 10, and the picture follows the mouse. The anchor then moves along, so each
                // step counts once. Pan moves reach neither marking nor MouseMove.
                m_core.ScrollBy(m_panAt.x - x, m_panAt.y - y, -1);
                m_panAt = POINT{x, y};
                break;
            }
            // A move without the left button means the release was not handled here, so the pan
            // ends now and the move goes on as an ordinary one.
            EndPanning();
        }
        m_mark.Move(x, y);
        FireMouse(1, (wp & MK_LBUTTON) ? 1 : (wp & MK_RBUTTON) ? 2 : 0, x, y);
        break;
    case WM_LBUTTONUP:
        if (!Enabled()) break;
        // outside the image area a marking goes on until a release inside it
        if (!ImagePoint(lp, false, &x, &y)) break;
        if (m_panning) EndPanning();
        // Marking gets the release before MouseUp is fired, so a MouseUp handler runs after the
        // marking has dealt with it.
        m_mark.Up(x, y);
        FireMouse(2, 1, x, y);
        break;
    case WM_RBUTTONDOWN:
        if (!Enabled() || !ImagePoint(lp, false, &x, &y)) break;
        SetFocus(Window());
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Click(Events());
        FireMouse(0, 2, x, y);
        break;
    case WM_RBUTTONUP:
        if (!Enabled() || !ImagePoint(lp, false, &x, &y)) break;
        FireMouse(2, 2, x, y);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (Enabled() && ImagePoint(lp, false, &x, &y) && !EventsFrozen()) _YorlRasterViewEventsFire::DblClick(Events());
        break;
    case WM_CHAR:
        if (Enabled() && !EventsFrozen()) _YorlRasterViewEventsFire::KeyPress(Events(), static_cast<SHORT>(wp));
        break;
    case WM_KEYDOWN:
        if (Enabled() && !EventsFrozen())
            _YorlRasterViewEventsFire::KeyDown(Events(), static_cast<SHORT>(wp), yxview::ShiftState());
        break;
    case WM_KEYUP:
        if (Enabled() && !EventsFrozen())
            _YorlRasterViewEventsFire::KeyUp(Events(), static_cast<SHORT>(wp), yxview::ShiftState());
        break;
    case kAnnEventMessage:
    case kAnnHyperlinkMessage:
        if (!EventsFrozen()) {
            // the engine's mouse record lives on its stack: it crosses as a token
            const bool mouse = msg == kAnnEventMessage && wp >= 17 && wp <= 19 && lp;
            // Only the event message with wp 17 to 19 and a non-null lp carries a record; any
            // other lp is passed on as a plain long. The token also avoids cutting a 64-bit
            // pointer down to a LONG.
            const LONG arg = mouse ? YxComPointerToken(yxcom::kTokenAnnMouse, reinterpret_cast<void *>(lp))
                                   : static_cast<LONG>(lp);
            _YorlRasterViewEventsFire::YxAnnEvent(Events(), static_cast<LONG>(msg), static_cast<LONG>(wp), arg);
            // Revoked as soon as the event returns, since the record does not outlive the message.
            // A handler must use the token during the event and not keep it.
            if (mouse) YxComPointerRevoke(arg);
        }
        break;
    case WM_TIMER:
        // Timers are told apart by id; an unknown id returns false, so timers of other owners are
        // not swallowed.
        if (wp == yxview::Marking::kFrameTimer) m_mark.FrameTick();
        else if (wp == yxview::ScreenZoom::kTimer) m_zoom.Tick();
        else if (wp == yxview::kAnimationTimer) AnimationTick();
        else return false;
        break;
    default: return false;
    }
    *result = 0;
    return true;
}

} // namespace yxrasterview
