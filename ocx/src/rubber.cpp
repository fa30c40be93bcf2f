// The rubber band, panning by dragging, zooming onto a rectangle and the
// screen zoom with its overlay window over the whole screen.
#include "interact.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace yxocx {
namespace {

HINSTANCE OwnModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&OwnModule)); }

} // namespace

// ---- the rubber band --------------------------------------------------------------------
void CYorlCtrl::DrawRubberBand(HDC hdc, const RECT *clip) { m_mark.DrawRubberBand(hdc, clip); }
void CYorlCtrl::DrawRubberBandOnClient() { m_mark.DrawRubberBandOnClient(); }

HRESULT CYorlCtrl::get_RubberBandVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.rubberVisible;
    return S_OK;
}
HRESULT CYorlCtrl::put_RubberBandVisible(VARIANT_BOOL v) {
    DrawRubberBandOnClient();
    m_mark.rubberVisible = v ? VARIANT_TRUE : VARIANT_FALSE;
    DrawRubberBandOnClient();
    return S_OK;
}

HRESULT CYorlCtrl::RubberPut(int edge, FLOAT v) {
    m_mark.PutRubberEdge(edge, v);
    return S_OK;
}

#define YX_RUBBER(N, E)                                                                                         \
    HRESULT CYorlCtrl::get_RubberBand##N(FLOAT *p) {                                                           \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = static_cast<FLOAT>(m_mark.RubberEdge(E));                                                         \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_RubberBand##N(FLOAT v) { return RubberPut(E, v); }
YX_RUBBER(Left, 0)
YX_RUBBER(Top, 1)
YX_RUBBER(Width, 2)
YX_RUBBER(Height, 3)
#undef YX_RUBBER

HRESULT CYorlCtrl::SetRubberBandRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    m_mark.SetRubber(ScaledRect(l, t, w, h));
    if (r) *r = 0;
    return S_OK;
}

HRESULT CYorlCtrl::get_AutoRubberBand(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.autoRubber;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoRubberBand(VARIANT_BOOL v) {
    m_mark.mode = 0;
    m_mark.autoRubber = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- panning --------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_AutoPan(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoPan;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoPan(VARIANT_BOOL v) {
    const HRESULT hr = PutAutoPan(v);
    if (SUCCEEDED(hr) && !v && Ix().panning) {
        Ix().panning = false;
        if (Window() && GetCapture() == Window()) ReleaseCapture();
    }
    return hr;
}

HRESULT CYorlCtrl::get_EnableZoomInRect(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableZoomInRect;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableZoomInRect(VARIANT_BOOL v) {
    st.EnableZoomInRect = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (v) SetModified();
    return S_OK;
}

// ---- zooming onto a rectangle -------------------------------------------------------------------
HRESULT CYorlCtrl::ZoomToRect(FLOAT l, FLOAT t, FLOAT fw, FLOAT fh, SHORT *r) {
    const int status = m_core.ZoomToRect(ScaledRect(l, t, fw, fh));
    if (status == 1) MarkChanged(0x01, false);
    return ReportStatus(status, false, false, r);
}

// ---- the screen zoom (the core's, m_zoom) ------------------------------------------------------
HRESULT CYorlCtrl::ZoomIn(SHORT *r) { return ReportStatus(m_zoom.Start(), false, false, r); }

void CYorlCtrl::EndZoomIn() { m_zoom.End(); }

HCURSOR CYorlCtrl::ZoomCursor(bool in) {
    HCURSOR c = LoadCursorA(OwnModule(), MAKEINTRESOURCEA(in ? 203 : 204));
    return c ? c : LoadCursorA(nullptr, in ? IDC_CROSS : IDC_UPARROW);
}

void CYorlCtrl::ZoomStarted() {
    Interact &x = Ix();
    x.savedAutoScroll = st.AutoScroll, x.savedAutoRepaint = st.AutoRepaint, x.savedBackErase = st.BackErase;
    x.savedPaintEffect = st.PaintEffect, x.savedMaxPasses = st.PaintMaxPasses;
    st.AutoScroll = VARIANT_FALSE, st.AutoRepaint = VARIANT_FALSE, st.BackErase = VARIANT_FALSE;
    st.PaintEffect = 1000, st.PaintMaxPasses = 1;
    st.AutoRepaint = VARIANT_TRUE;
}

void CYorlCtrl::ZoomEnded(LONG zx, LONG zy) {
    Interact &x = Ix();
    st.AutoScroll = x.savedAutoScroll, st.AutoRepaint = x.savedAutoRepaint, st.BackErase = x.savedBackErase;
    st.PaintEffect = x.savedPaintEffect, st.PaintMaxPasses = x.savedMaxPasses;
    if (!EventsFrozen()) _DYorlEventsFire::ZoomInDone(Events(), zx, zy);
}

bool CYorlCtrl::ZoomMayCapture(bool first) {
    if (CheckBitmap(true) != 1) return false;
    if (first) EmptyBitmap();
    return true;
}

void CYorlCtrl::ZoomTake(struct_YORL_Bitmap &shot, int status, bool first) {
    if (status != 1) {
        const RECT &rc = m_zoom.capture;
        char text[160];
        std::snprintf(text, sizeof text, "Error capturing: rcCapture = (%d,%d,%d,%d)", static_cast<int>(rc.left),
                      static_cast<int>(rc.top), static_cast<int>(rc.right), static_cast<int>(rc.bottom));
        OutputDebugStringA(text);
        return;
    }
    Y_FreeBitmap(m_bitmap);
    *m_bitmap = shot;
    if (first) {
        AfterNewBitmap(false);
    } else {
        // the shown record belongs to the list: its image is replaced in place
        Sync();
        AutoRects(false, nullptr, true);
        MarkChanged(0x03, false);
    }
}

void CYorlCtrl::ZoomSetFactor(float z) { put_PaintZoomFactor(z); }

} // namespace yxocx
