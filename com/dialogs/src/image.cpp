// The Show-method protocol and the image dialogs: the properties into the
// dialog's arguments, the results back on OK, the Raster told when the
// dialog changed its bitmap.
#include "dialogs.h"

#include "rasterlink.h"

namespace yxcomdlg {

namespace {

VARIANT_BOOL Bool(uint32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

void CYorlRasterDlg::ApplyDialogFont() {
    HFONT font = nullptr;
    IFont *f = nullptr;
    if (m_dlgFont && SUCCEEDED(m_dlgFont->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
        if (FAILED(f->get_hFont(&font))) font = nullptr;
        f->Release();
    }
    Y_DlgSetFont(font);
}

HRESULT CYorlRasterDlg::NotifyRaster(IYorlRaster *raster, LONG flags) {
    if (!raster) return S_OK;
    return raster->NotifyChange(3, flags, 0, 0);
}

HRESULT CYorlRasterDlg::Finish(int status, IYorlRaster *raster, bool tell, LONG flags, SHORT *pRet) {
    if (status != 1) return Status(status, pRet);
    if (tell) {
        const HRESULT hr = NotifyRaster(raster, flags);
        if (FAILED(hr)) return hr;
    }
    *pRet = 0;
    return S_OK;
}

// The image dialogs share the steps before the call: this control is the
// one help goes to, the Raster's bitmap is taken and the font applied.
#define YXDLG_BEGIN(b)                                                                                                 \
    if (!pRet) return E_POINTER;                                                                                       \
    *pRet = 0;                                                                                                         \
    BeginShow();                                                                                                       \
    Taken b;                                                                                                           \
    Take(m_Raster, &b);                                                                                                \
    ApplyDialogFont();

HRESULT CYorlRasterDlg::GetAngle(LONG hWnd, SHORT *pRet) {
    YXDLG_BEGIN(b)
    int32_t angle = m_Angle;
    uint32_t flag = m_AngleFlag ? 1u : 0u;
    uint32_t resize = static_cast<uint32_t>(m_resizeFlags);
    COLORREF back = yxctl::Translate(m_BackColor);
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgGetAngle(Owner(hWnd), b.bitmap, &angle, &flag, &resize, &back, flags, Help(), nullptr);
    // the dialog writes its state back even when cancelled: kept only on OK
    if (status == 1) {
        m_Angle = angle;
        m_AngleFlag = Bool(flag);
        m_resizeFlags = static_cast<LONG>(resize);
        m_BackColor = back;
    }
    return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 2, pRet);
}

HRESULT CYorlRasterDlg::GetSize(LONG hWnd, SHORT *pRet) {
    YXDLG_BEGIN(b)
    int32_t w = m_NewWidth, h = m_NewHeight;
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgGetSize(Owner(hWnd), b.bitmap, &w, &h, flags, Help(), nullptr);
    // stored whatever the status
    m_NewWidth = static_cast<SHORT>(w);
    m_NewHeight = static_cast<SHORT>(h);
    return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 3, pRet);
}

HRESULT CYorlRasterDlg::GetColorRes(LONG hWnd, SHORT *pRet) {
    YXDLG_BEGIN(b)
    int32_t bits = m_BitsPerPixel;
    uint32_t cr = (static_cast<uint32_t>(m_DitherFlags & 0xFF) << 16) | static_cast<uint32_t>(m_PaletteFlags & 0xFF);
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgColorRes(Owner(hWnd), b.bitmap, &bits, &cr, flags, Help(), nullptr);
    if (status == 1) {
        m_BitsPerPixel = static_cast<SHORT>(bits);
        m_PaletteFlags = static_cast<SHORT>(cr & 0xFF);
        m_DitherFlags = static_cast<SHORT>((cr >> 16) & 0xFF);
    }
    return Finish(status, m_Raster, (flags & DLG_CR_AUTOPROCESS) != 0, 2, pRet);
}

// The dialogs of one or two unsigned values in place.
#define YXDLG_TWO(member, fn, a, b_)                                                                                   \
    HRESULT CYorlRasterDlg::member(LONG hWnd, SHORT *pRet) {                                                           \
        YXDLG_BEGIN(b)                                                                                                 \
        uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(m_##a));                                               \
        uint32_t y = static_cast<uint32_t>(static_cast<int32_t>(m_##b_));                                              \
        const uint32_t flags = static_cast<uint32_t>(m_UIFlags);                                                       \
        const int status = fn(Owner(hWnd), b.bitmap, &x, &y, flags, Help(), nullptr);                                 \
        if (status == 1) {                                                                                             \
            m_##a = static_cast<SHORT>(x);                                                                             \
            m_##b_ = static_cast<SHORT>(y);                                                                            \
        }                                                                                                              \
        return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 2, pRet);                                  \
    }
YXDLG_TWO(GetEmboss, Y_DlgGetEmboss, Direction, Depth)
YXDLG_TWO(GetNoise, Y_DlgGetNoise, Range, Channel)
YXDLG_TWO(GetRange, Y_DlgGetRange, Low, High)
#undef YXDLG_TWO

HRESULT CYorlRasterDlg::GetGamma(LONG hWnd, SHORT *pRet) {
    YXDLG_BEGIN(b)
    uint32_t gamma = static_cast<uint32_t>(static_cast<int32_t>(m_Gamma));
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgGetGamma(Owner(hWnd), b.bitmap, &gamma, flags, Help(), nullptr);
    if (status == 1) m_Gamma = static_cast<SHORT>(gamma);
    return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 2, pRet);
}

HRESULT CYorlRasterDlg::GetChange(LONG hWnd, SHORT *pRet) {
    YXDLG_BEGIN(b)
    int32_t change = m_Change;
    uint32_t process = static_cast<uint32_t>(m_Process);
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgGetChange(Owner(hWnd), b.bitmap, &change, &process, flags, Help(), nullptr);
    if (status == 1) {
        m_Process = static_cast<LONG>(process);
        m_Change = static_cast<SHORT>(change);
    }
    return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 2, pRet);
}

#undef YXDLG_BEGIN

} // namespace yxcomdlg
