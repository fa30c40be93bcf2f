// The view's geometry members: the four rectangles, the size modes and the
// zoom, point conversions.
#include "view.h"

#include <cmath>

namespace yxrasterview {

namespace {
// Maps the control's rectangle, size and zoom members onto the state in st and the core's
// rectangles. Setters check or normalise the value first, store it, have the core recompute its
// rectangles where the size depends on it, then announce the change by dispatch id and queue
// follow-up work with Pending. Each rectangle has a mask with one bit per edge, set when a caller
// assigns that edge; changes of mode or zoom clear the masks while AutoSetRects is on.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
} // namespace

// Edges are numbered 0 left, 1 top, 2 width and 3 height. The output is zeroed before the RunTime
// check, so a refused read still leaves a defined value.
HRESULT CYorlRasterView::RectGet(int kind, int edge, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_core.RectEdge(kind, edge);
    return S_OK;
}

HRESULT CYorlRasterView::RectPut(int kind, int edge, FLOAT v, DISPID notify) {
    m_core.PutRectEdge(m_core.rect[kind], edge, v);
    // Records that this edge was set by hand and keeps the bits of the others: with left already
    // set (1), putting the width adds 1 << 2 and gives 5.
    m_core.mask[kind] |= 1 << edge;
    if (notify) Stored(notify);
    Pending(yxview::kDim);
    return S_OK;
}

// D is the dispatch id of the left edge and the other three follow it, so 13 covers 13 to 16. A D
// of 0 means no notification, which is why it is tested before adding: otherwise top, width and
// height would announce ids 1 to 3.
#define YX_RECT(N, K, D)                                                                                         \
    HRESULT CYorlRasterView::get_##N##Left(FLOAT *p) { return RectGet(K, 0, p); }                              \
    HRESULT CYorlRasterView::put_##N##Left(FLOAT v) { return RectPut(K, 0, v, (D) ? (D) : 0); }                \
    HRESULT CYorlRasterView::get_##N##Top(FLOAT *p) { return RectGet(K, 1, p); }                               \
    HRESULT CYorlRasterView::put_##N##Top(FLOAT v) { return RectPut(K, 1, v, (D) ? (D) + 1 : 0); }             \
    HRESULT CYorlRasterView::get_##N##Width(FLOAT *p) { return RectGet(K, 2, p); }                             \
    HRESULT CYorlRasterView::put_##N##Width(FLOAT v) { return RectPut(K, 2, v, (D) ? (D) + 2 : 0); }           \
    HRESULT CYorlRasterView::get_##N##Height(FLOAT *p) { return RectGet(K, 3, p); }                            \
    HRESULT CYorlRasterView::put_##N##Height(FLOAT v) { return RectPut(K, 3, v, (D) ? (D) + 3 : 0); }
YX_RECT(Dst, yxview::kDst, 13)
YX_RECT(DstClip, yxview::kDstClip, 0)
YX_RECT(Src, yxview::kSrc, 0)
YX_RECT(SrcClip, yxview::kSrcClip, 0)
#undef YX_RECT

HRESULT CYorlRasterView::SetRectMember(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, DISPID notify, SHORT *pRet) {
    m_core.rect[kind] = m_core.ScaledRect(l, t, w, h);
    // 15 is 1 + 2 + 4 + 8: all four edges count as set at once, whatever the mask held before.
    m_core.mask[kind] = 15;
    if (notify) PropertyChanged(notify);
    Pending(yxview::kDim);
    return Report(1, pRet);
}
HRESULT CYorlRasterView::SetDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    return SetRectMember(yxview::kDst, l, t, w, h, 126, pRet);
}
HRESULT CYorlRasterView::SetDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    return SetRectMember(yxview::kDstClip, l, t, w, h, 0, pRet);
}
HRESULT CYorlRasterView::SetSrcRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    return SetRectMember(yxview::kSrc, l, t, w, h, 0, pRet);
}
HRESULT CYorlRasterView::SetSrcClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    return SetRectMember(yxview::kSrcClip, l, t, w, h, 0, pRet);
}

#define YX_GET(T, N, V)                                                                                          \
    HRESULT CYorlRasterView::get_##N(T *p) {                                                                   \
        if (!p) return E_POINTER;                                                                              \
        *p = static_cast<T>(V);                                                                                \
        return S_OK;                                                                                           \
    }
YX_GET(VARIANT_BOOL, AutoScroll, st.AutoScroll)
HRESULT CYorlRasterView::put_AutoScroll(VARIANT_BOOL v) {
    st.AutoScroll = Norm(v);
    Stored(11);
    Pending(yxview::kDim);
    return S_OK;
}
YX_GET(VARIANT_BOOL, AutoSetRects, st.AutoSetRects)
HRESULT CYorlRasterView::put_AutoSetRects(VARIANT_BOOL v) {
    st.AutoSetRects = Norm(v);
    Stored(12);
    return S_OK;
}
YX_GET(PaintSizeModeConstants, PaintSizeMode, st.PaintSizeMode)
HRESULT CYorlRasterView::put_PaintSizeMode(PaintSizeModeConstants v) {
    if (v < 0 || v > 4) return Reject();
    // An unchanged mode leaves before the masks are touched, so assigning the current mode again
    // does not discard edges set by hand.
    if (v == st.PaintSizeMode) return S_OK;
    st.PaintSizeMode = static_cast<SHORT>(v);
    if (st.AutoSetRects)
        for (int &m : m_core.mask) m = 0;
    m_core.AutoRects(false, nullptr, true);
    Stored(35);
    Pending(yxview::kDim | yxview::kZoom);
    return S_OK;
}
YX_GET(FLOAT, PaintZoomFactor, st.PaintZoomFactor)
HRESULT CYorlRasterView::put_PaintZoomFactor(FLOAT v) {
    // NaN needs its own test because NaN < 0 is false and would pass the range check. Zero is
    // accepted.
    if (std::isnan(v) || v < 0) return Reject();
    st.PaintZoomFactor = v;
    // The zoom decides the size mode: exactly 100 selects mode 0 and any other factor, such as
    // 150, selects mode 4. This must precede AutoRects, which then runs with the new mode in
    // place.
    st.PaintSizeMode = v == 100.0f ? 0 : 4;
    if (st.AutoSetRects)
        for (int &m : m_core.mask) m = 0;
    m_core.AutoRects(false, nullptr, true);
    Stored(36);
    Pending(yxview::kDim | yxview::kZoom);
    return S_OK;
}
YX_GET(VARIANT_BOOL, PaintSizeUseDPI, st.PaintSizeUseDPI)
HRESULT CYorlRasterView::put_PaintSizeUseDPI(VARIANT_BOOL v) {
    // Normalised before the comparison: a caller's 1 becomes VARIANT_TRUE (-1), so it matches a
    // stored true and causes no needless recompute.
    v = Norm(v);
    if (v == st.PaintSizeUseDPI) return S_OK;
    st.PaintSizeUseDPI = v;
    m_core.AutoRects(false, nullptr, true);
    Stored(37);
    Pending(yxview::kDim);
    return S_OK;
}
YX_GET(VARIANT_BOOL, AutoSize, st.AutoSize)
HRESULT CYorlRasterView::put_AutoSize(VARIANT_BOOL v) {
    st.AutoSize = Norm(v);
    Stored(43);
    return S_OK;
}
YX_GET(VARIANT_BOOL, AutoPan, st.AutoPan)
HRESULT CYorlRasterView::put_AutoPan(VARIANT_BOOL v) {
    // the magnifying glass owns the mouse while it runs
    if (v && m_mag.running) return Reject();
    st.AutoPan = Norm(v);
    // Switching the property off in the middle of a drag ends the drag too; otherwise the window
    // would keep the mouse capture and go on scrolling.
    if (!st.AutoPan) EndPanning();
    Stored(54);
    return S_OK;
}
#undef YX_GET

void CYorlRasterView::EndPanning() {
    if (!m_panning) return;
    // The flag drops first because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
    // Capture is released only if this window still holds it, so another window's capture is left
    // alone.
    m_panning = false;
    if (GetCapture() == Window()) ReleaseCapture();
}

HRESULT CYorlRasterView::ZoomToRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    const int status = m_core.ZoomToRect(m_core.ScaledRect(l, t, w, h));
    // Just status 1 is announced and queues new work; other results go to the caller through
    // Report without a notification from here.
    if (status == 1) {
        PropertyChanged(155);
        Pending(yxview::kDim);
    }
    return Report(status, pRet);
}

HRESULT CYorlRasterView::get_ConvertX(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_core.PixelsToScale(m_core.convX, false, false));
    return S_OK;
}
HRESULT CYorlRasterView::get_ConvertY(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_core.PixelsToScale(m_core.convY, false, true));
    return S_OK;
}
// The point is taken in the image area: the frame comes off first.
HRESULT CYorlRasterView::ClientToBitmap(FLOAT x, FLOAT y, SHORT *pRet) {
    // The frame width is in pixels while x and y are in scale units, so it is converted once for
    // each axis. Where one unit is one pixel, a frame of 5 turns x = 20 into 15.
    const int f = m_core.frameWidth;
    const FLOAT fx = static_cast<FLOAT>(m_core.PixelsToScale(f, true, false));
    const FLOAT fy = static_cast<FLOAT>(m_core.PixelsToScale(f, true, true));
    return Report(m_core.ConvertPoint(true, x - fx, y - fy, m_core.Allocated() ? 1 : -2), pRet);
}
HRESULT CYorlRasterView::BitmapToClient(FLOAT x, FLOAT y, SHORT *pRet) {
    return Report(m_core.ConvertPoint(false, x, y, m_core.Allocated() ? 1 : -2), pRet);
}

} // namespace yxrasterview
