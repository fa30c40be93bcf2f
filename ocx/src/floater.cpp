// The floater members: the core's floater (CYorlCtrl::m_floater) with the
// control's status rules.
#include "interact.h"

namespace yxocx {

void CYorlCtrl::EraseFloater(HDC hdc) { m_floater.Erase(hdc); }
void CYorlCtrl::DrawFloater(HDC hdc) { m_floater.Draw(hdc); }

HRESULT CYorlCtrl::get_Floater(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_floater.Handle()));
    return S_OK;
}

HRESULT CYorlCtrl::put_Floater(OLE_HANDLE v) {
    if (CheckBitmap(false) != 1) EraseFloater(nullptr);
    const int status = m_floater.Put(static_cast<LONG>(v));
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::get_FloaterVisible(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_floater.visible;
    return S_OK;
}
HRESULT CYorlCtrl::put_FloaterVisible(VARIANT_BOOL v) {
    EraseFloater(nullptr);
    m_floater.visible = v ? VARIANT_TRUE : VARIANT_FALSE;
    DrawFloater(nullptr);
    return S_OK;
}

#define YX_FLOATER_EDGE(N, E, CLIP)                                                                             \
    HRESULT CYorlCtrl::get_Floater##N(FLOAT *p) {                                                              \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        *p = static_cast<FLOAT>(m_floater.Edge(E, CLIP));                                                      \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_Floater##N(FLOAT v) {                                                               \
        m_floater.PutEdge(E, v, CLIP);                                                                         \
        return S_OK;                                                                                           \
    }
YX_FLOATER_EDGE(DstLeft, 0, false)
YX_FLOATER_EDGE(DstTop, 1, false)
YX_FLOATER_EDGE(DstWidth, 2, false)
YX_FLOATER_EDGE(DstHeight, 3, false)
YX_FLOATER_EDGE(DstClipLeft, 0, true)
YX_FLOATER_EDGE(DstClipTop, 1, true)
YX_FLOATER_EDGE(DstClipWidth, 2, true)
YX_FLOATER_EDGE(DstClipHeight, 3, true)
#undef YX_FLOATER_EDGE

HRESULT CYorlCtrl::FloaterSize(bool vertical, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!m_floater.Allocated()) return ReportStatus(-2, true, false, &code);
    const SIZE s = m_floater.DisplaySize();
    *p = static_cast<FLOAT>(PixelsToScale(vertical ? s.cy : s.cx, true, vertical));
    return S_OK;
}
HRESULT CYorlCtrl::get_FloaterWidth(FLOAT *p) { return FloaterSize(false, p); }
HRESULT CYorlCtrl::get_FloaterHeight(FLOAT *p) { return FloaterSize(true, p); }

HRESULT CYorlCtrl::GetFloaterHandle(OLE_HANDLE *r) {
    if (!r) return E_POINTER;
    *r = 0;
    HRGN h = nullptr;
    const int status = m_floater.RegionHandle(&h);
    SHORT code = 0;
    if (status != 1) return ReportStatus(status, true, false, &code);
    *r = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h));
    return S_OK;
}

HRESULT CYorlCtrl::IsPtInFloater(FLOAT fx, FLOAT fy, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = VARIANT_FALSE;
    bool in = false;
    const int status = m_floater.PointIn(fx, fy, &in);
    SHORT code = 0;
    // an empty destination holds no point
    if (status == -2) return ReportStatus(status, true, false, &code);
    *r = in ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlCtrl::SetFloaterDstRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    m_floater.SetDst(ScaledRect(l, t, w, h));
    if (r) *r = 0;
    return S_OK;
}

HRESULT CYorlCtrl::SetFloaterDstClipRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    m_floater.SetClip(ScaledRect(l, t, w, h));
    if (r) *r = 0;
    return S_OK;
}

} // namespace yxocx
