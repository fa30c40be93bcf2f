// Version members, the about box and the bitmap's facts and resolutions.
#include "ocx.h"

#include "about.h"

#include <yx/yxannotate.h>

namespace yxocx {
namespace {

constexpr char kProduct[] = "Yorl Main Control";

HRESULT Text(BSTR *p, const char *s) {
    std::u16string u(s, s + std::strlen(s));
    *p = SysAllocString(u.c_str());
    return *p ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT CYorlCtrl::get_VersionLevel(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    struct_version_information v{};
    Y_VersionInfo(&v);
    *p = static_cast<SHORT>(v.nLevel);
    return S_OK;
}
HRESULT CYorlCtrl::get_VersionMajor(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = 12;
    return S_OK;
}
HRESULT CYorlCtrl::get_VersionMinor(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = 1;
    return S_OK;
}
HRESULT CYorlCtrl::get_VersionProduct(BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    return Text(p, kProduct);
}
HRESULT CYorlCtrl::get_VersionDate(BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    return Text(p, "Feb 19 2001");
}
HRESULT CYorlCtrl::get_VersionTime(BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    return Text(p, "11:19:08");
}

HRESULT CYorlCtrl::AboutBox() {
    yxcom::ShowAboutBox(Window(), "About Yorl", kProduct);
    return S_OK;
}

// 0 width, 1 height, 2 bits, 3 x resolution, 4 y resolution
HRESULT CYorlCtrl::GetFact(int which, LONG *out) {
    *out = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    if (!Allocated()) {
        SHORT code = 0;
        return ReportStatus(-2, true, false, &code);
    }
    const SIZE s = BitmapViewSize(false);
    switch (which) {
    case 0: *out = s.cx; break;
    case 1: *out = s.cy; break;
    case 2: *out = m_bitmap->nBitsPerPixel; break;
    case 3: *out = m_bitmap->nXResolution; break;
    default: *out = m_bitmap->nYResolution; break;
    }
    return S_OK;
}
HRESULT CYorlCtrl::get_BitmapWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    LONG v = 0;
    const HRESULT hr = GetFact(0, &v);
    *p = FAILED(hr) ? 0.0f : static_cast<FLOAT>(PixelsToScale(v, true, false));
    return hr;
}
HRESULT CYorlCtrl::get_BitmapHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    LONG v = 0;
    const HRESULT hr = GetFact(1, &v);
    *p = FAILED(hr) ? 0.0f : static_cast<FLOAT>(PixelsToScale(v, true, true));
    return hr;
}
HRESULT CYorlCtrl::get_BitmapBits(SHORT *p) {
    if (!p) return E_POINTER;
    LONG v = 0;
    const HRESULT hr = GetFact(2, &v);
    *p = static_cast<SHORT>(v);
    return hr;
}
HRESULT CYorlCtrl::get_BitmapXRes(SHORT *p) {
    if (!p) return E_POINTER;
    LONG v = 0;
    const HRESULT hr = GetFact(3, &v);
    *p = static_cast<SHORT>(v);
    return hr;
}
HRESULT CYorlCtrl::get_BitmapYRes(SHORT *p) {
    if (!p) return E_POINTER;
    LONG v = 0;
    const HRESULT hr = GetFact(4, &v);
    *p = static_cast<SHORT>(v);
    return hr;
}

HRESULT CYorlCtrl::PutRes(bool vertical, SHORT v) {
    if (!AmbientUserMode()) return SetNotPermitted();
    const int status = CheckBitmap(false);
    if (status != 1) {
        SHORT code = 0;
        return ReportStatus(status, true, false, &code);
    }
    (vertical ? m_bitmap->nYResolution : m_bitmap->nXResolution) = v;
    if (m_annContainer)
        if (auto f = Ann<int (*)(ANNHANDLE, double, uint32_t)>(vertical ? "Y_AnnSetBitmapDpiY" : "Y_AnnSetBitmapDpiX"))
            f(m_annContainer, v, 0);
    if (st.PaintSizeUseDPI) {
        AutoRects(false, nullptr, true);
        m_core.request |= 0x01;
        Sync();
        RefreshStep();
    }
    return S_OK;
}
HRESULT CYorlCtrl::put_BitmapXRes(SHORT v) { return PutRes(false, v); }
HRESULT CYorlCtrl::put_BitmapYRes(SHORT v) { return PutRes(true, v); }

} // namespace yxocx
