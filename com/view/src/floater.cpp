// The floater members over the core's floater.
#include "view.h"

namespace yxrasterview {

HRESULT CYorlRasterView::get_Floater(LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<LONG>(reinterpret_cast<uintptr_t>(m_floater.Handle()));
    return S_OK;
}
HRESULT CYorlRasterView::put_Floater(LONG v) {
    m_floater.Erase(nullptr);
    const int status = m_floater.Put(v);
    // a refused value leaves the old floater shown again
    m_floater.Draw(nullptr);
    return Report(status, nullptr);
}
HRESULT CYorlRasterView::get_FloaterVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_floater.visible;
    return S_OK;
}
HRESULT CYorlRasterView::put_FloaterVisible(VARIANT_BOOL v) {
    m_floater.Erase(nullptr);
    m_floater.visible = v ? VARIANT_TRUE : VARIANT_FALSE;
    m_floater.Draw(nullptr);
    return S_OK;
}

HRESULT CYorlRasterView::FloaterGet(int edge, bool clip, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_floater.Edge(edge, clip));
    return S_OK;
}
#define YX_VIEW_FLOATER_EDGE(N, E, CLIP)                                                                        \
    HRESULT CYorlRasterView::get_Floater##N(FLOAT *p) { return FloaterGet(E, CLIP, p); }                       \
    HRESULT CYorlRasterView::put_Floater##N(FLOAT v) { return m_floater.PutEdge(E, v, CLIP), S_OK; }
YX_VIEW_FLOATER_EDGE(DstLeft, 0, false)
YX_VIEW_FLOATER_EDGE(DstTop, 1, false)
YX_VIEW_FLOATER_EDGE(DstWidth, 2, false)
YX_VIEW_FLOATER_EDGE(DstHeight, 3, false)
YX_VIEW_FLOATER_EDGE(DstClipLeft, 0, true)
YX_VIEW_FLOATER_EDGE(DstClipTop, 1, true)
YX_VIEW_FLOATER_EDGE(DstClipWidth, 2, true)
YX_VIEW_FLOATER_EDGE(DstClipHeight, 3, true)
#undef YX_VIEW_FLOATER_EDGE

HRESULT CYorlRasterView::FloaterSize(bool vertical, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    if (!m_floater.Allocated()) return Report(-2, nullptr);
    const SIZE s = m_floater.DisplaySize();
    *p = static_cast<FLOAT>(m_core.PixelsToScale(vertical ? s.cy : s.cx, true, vertical));
    return S_OK;
}
HRESULT CYorlRasterView::get_FloaterWidth(FLOAT *p) { return FloaterSize(false, p); }
HRESULT CYorlRasterView::get_FloaterHeight(FLOAT *p) { return FloaterSize(true, p); }

HRESULT CYorlRasterView::SetFloaterDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    m_floater.SetDst(m_core.ScaledRect(l, t, w, h));
    if (pRet) *pRet = 0;
    return S_OK;
}
HRESULT CYorlRasterView::SetFloaterDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *pRet) {
    m_floater.SetClip(m_core.ScaledRect(l, t, w, h));
    if (pRet) *pRet = 0;
    return S_OK;
}

HRESULT CYorlRasterView::IsPtInFloater(FLOAT fx, FLOAT fy, VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = VARIANT_FALSE;
    bool in = false;
    const int status = m_floater.PointIn(fx, fy, &in);
    if (status != 1) return Report(status, nullptr);
    *pRet = in ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlRasterView::GetFloaterHandle(LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    HRGN h = nullptr;
    const int status = m_floater.RegionHandle(&h);
    if (status != 1) return Report(status, nullptr);
    *pRet = static_cast<LONG>(reinterpret_cast<uintptr_t>(h));
    return S_OK;
}

} // namespace yxrasterview
