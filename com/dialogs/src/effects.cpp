// The filter, window-level and contour dialogs, the effect dialogs over
// their parameter records, and the dialog library's texts.
#include "dialogs.h"

#include "levels.h"
#include "rasterlink.h"

#include <vector>

namespace yxcomdlg {

namespace {

VARIANT_BOOL Bool(uint32_t v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }
uint32_t Widen(SHORT v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// The paint-effect fields that the effect and transition records share.
template <class Record> void FillEffect(Record &p, SHORT effect, SHORT grain, SHORT delay, SHORT maxPass,
                                        VARIANT_BOOL transparent, OLE_COLOR transparentColor, SHORT wandWidth,
                                        OLE_COLOR wandColor) {
    p.uEffect = Widen(effect);
    p.uGrain = Widen(grain);
    p.uDelay = Widen(delay);
    p.uMaxPass = Widen(maxPass);
    p.bTransparent = transparent ? TRUE : FALSE;
    p.crTransparent = yxctl::Translate(transparentColor);
    p.uWandWidth = Widen(wandWidth);
    p.crWand = yxctl::Translate(wandColor);
}
template <class Record> void StoreEffect(const Record &p, SHORT &effect, SHORT &grain, SHORT &delay, SHORT &maxPass,
                                         VARIANT_BOOL &transparent, OLE_COLOR &transparentColor, SHORT &wandWidth,
                                         OLE_COLOR &wandColor) {
    effect = static_cast<SHORT>(p.uEffect);
    grain = static_cast<SHORT>(p.uGrain);
    delay = static_cast<SHORT>(p.uDelay);
    maxPass = static_cast<SHORT>(p.uMaxPass);
    transparent = Bool(static_cast<uint32_t>(p.bTransparent));
    transparentColor = p.crTransparent;
    wandWidth = static_cast<SHORT>(p.uWandWidth);
    wandColor = p.crWand;
}

} // namespace

struct_YORL_Bitmap *CYorlRasterDlg::Take(IYorlRaster *raster, Taken *t) {
    yxcom::GetRasterBitmap(raster, &t->view, &t->bitmap, false);
    return t->bitmap;
}

HRESULT CYorlRasterDlg::GetFilter(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    Taken t;
    Take(m_Raster, &t);
    ApplyDialogFont();
    void *spatial = nullptr, *binary = nullptr;
    uint32_t kind = 0;
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgGetFilter(Owner(hWnd), t.bitmap, &spatial, &binary, &kind, flags, Help(), nullptr);
    if (status == 1) {
        const intptr_t s = reinterpret_cast<intptr_t>(spatial), b = reinterpret_cast<intptr_t>(binary);
        if (kind) {
            m_FilterType = 0;
            if (s >= 8 && s <= 32) m_SpatialFilterType = static_cast<SHORT>(s);
        } else {
            m_FilterType = 1;
            if (b >= 0 && b <= 7) m_BinaryFilterType = static_cast<SHORT>(b);
        }
    }
    return Finish(status, m_Raster, (flags & DLG_IMG_AUTOPROCESS) != 0, 2, pRet);
}

HRESULT CYorlRasterDlg::GetWindowLevel(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    COLORREF start = yxctl::Translate(m_StartColor), end = yxctl::Translate(m_EndColor);
    Taken t;
    struct_YORL_Bitmap *b = Take(m_Raster, &t);
    if (!b) return Status(-2, pRet);
    if (b->nBitsPerPixel != 12 && b->nBitsPerPixel != 16) return Status(-27, pRet);
    // the bitmap's bit range as the level table takes it (a high bit of -1
    // meaning bits - 1, a negative low bit 0); one of no bits or of more
    // bits than the bitmap has calls for no table
    int st = 1;
    const int length = yxcom::LevelTableLength(b, &st);
    if (st == -16) return Status(-13, pRet);
    if (st != 1 || length > (1 << b->nBitsPerPixel)) return Status(-13, pRet);
    std::vector<RGBQUAD> table;
    try {
        table.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        return Status(-1, pRet);
    }
    uint32_t low = static_cast<uint32_t>(m_LowLevel) & 0xFFFFu, high = static_cast<uint32_t>(m_HighLevel) & 0xFFFFu;
    ApplyDialogFont();
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    const int status = Y_DlgWindowLevel(Owner(hWnd), b, table.data(), static_cast<uint32_t>(length), m_LowBit,
                                        m_HighBit, &low, &high, &start, &end, flags, Help(), nullptr);
    if (status == 1) {
        m_StartColor = start;
        m_EndColor = end;
        m_LowLevel = static_cast<LONG>(low);
        m_HighLevel = static_cast<LONG>(high);
    }
    return Finish(status, m_Raster, (flags & DLG_WL_AUTOPROCESS) != 0, 2, pRet);
}

HRESULT CYorlRasterDlg::GetContourFilter(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    Taken t;
    Take(m_Raster, &t);
    ApplyDialogFont();
    const uint32_t flags = static_cast<uint32_t>(m_UIFlags);
    // the record is the control's state, edited in place
    const int status = Y_DlgContourFilter(Owner(hWnd), t.bitmap, &m_contour, flags, Help(), nullptr);
    return Finish(status, m_Raster, (flags & DLG_CONTOUR_AUTOPROCESS) != 0, 2, pRet);
}

HRESULT CYorlRasterDlg::GetEffect(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    EFXDLGPARM p{};
    p.uStructSize = sizeof p;
    FillEffect(p, m_Effect, m_Grain, m_Delay, m_MaxPass, m_Transparent, m_TransparentColor, m_WandWidth, m_WandColor);
    Taken t;
    Take(m_Raster, &t);
    ApplyDialogFont();
    const int status = Y_DlgGetEffect(Owner(hWnd), t.bitmap, &p, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status == 1) {
        StoreEffect(p, m_Effect, m_Grain, m_Delay, m_MaxPass, m_Transparent, m_TransparentColor, m_WandWidth,
                    m_WandColor);
    }
    return Finish(status, nullptr, false, 0, pRet);
}

HRESULT CYorlRasterDlg::GetGradient(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    GRADDLGPARM p{};
    p.uStructSize = sizeof p;
    p.uStyle = Widen(m_GradientStyle);
    p.crStart = yxctl::Translate(m_StartColor);
    p.crEnd = yxctl::Translate(m_EndColor);
    p.uSteps = Widen(m_GradientSteps);
    Taken t;
    Take(m_Raster, &t);
    ApplyDialogFont();
    const int status = Y_DlgGetGradient(Owner(hWnd), t.bitmap, &p, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status == 1) {
        m_GradientStyle = static_cast<SHORT>(p.uStyle);
        m_StartColor = p.crStart;
        m_EndColor = p.crEnd;
        m_GradientSteps = static_cast<SHORT>(p.uSteps);
    }
    return Finish(status, nullptr, false, 0, pRet);
}

HRESULT CYorlRasterDlg::GetTransition(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    TRANSDLGPARM p{};
    p.uStructSize = sizeof p;
    p.uStyle = Widen(m_Transition);
    p.crBack = yxctl::Translate(m_BackColor);
    p.crFore = yxctl::Translate(m_ForeColor);
    p.uGradientSteps = Widen(m_GradientSteps);
    FillEffect(p, m_Effect, m_Grain, m_Delay, m_MaxPass, m_Transparent, m_TransparentColor, m_WandWidth, m_WandColor);
    Taken t;
    Take(m_Raster, &t);
    ApplyDialogFont();
    const int status =
        Y_DlgGetTransition(Owner(hWnd), t.bitmap, &p, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status == 1) {
        m_Transition = static_cast<SHORT>(p.uStyle);
        m_BackColor = m_StartColor = p.crBack;
        m_ForeColor = m_EndColor = p.crFore;
        m_GradientSteps = static_cast<SHORT>(p.uGradientSteps);
        StoreEffect(p, m_Effect, m_Grain, m_Delay, m_MaxPass, m_Transparent, m_TransparentColor, m_WandWidth,
                    m_WandColor);
    }
    return Finish(status, nullptr, false, 0, pRet);
}

HRESULT CYorlRasterDlg::Get3dShape(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    SHAPEDLGPARM p{};
    p.uStructSize = sizeof p;
    p.uShape = Widen(m_Shape);
    p.crBack = yxctl::Translate(m_BackColor);
    p.uBackStyle = Widen(m_ShapeBackStyle);
    p.crFill = yxctl::Translate(m_ForeColor);
    p.uFillStyle = Widen(m_ShapeFillStyle);
    p.crBorder = yxctl::Translate(m_ShapeBorderColor);
    p.uBorderStyle = Widen(m_ShapeBorderStyle);
    p.uBorderWidth = Widen(m_ShapeBorderWidth);
    p.crInnerHilite = yxctl::Translate(m_ShapeInnerHiliteColor);
    p.crInnerShadow = yxctl::Translate(m_ShapeInnerShadowColor);
    p.uInnerStyle = Widen(m_ShapeInnerStyle);
    p.uInnerWidth = Widen(m_ShapeInnerWidth);
    p.crOuterHilite = yxctl::Translate(m_ShapeOuterHiliteColor);
    p.crOuterShadow = yxctl::Translate(m_ShapeOuterShadowColor);
    p.uOuterStyle = Widen(m_ShapeOuterStyle);
    p.uOuterWidth = Widen(m_ShapeOuterWidth);
    p.nShadowX = m_ShadowXDepth;
    p.nShadowY = m_ShadowYDepth;
    p.crShadow = yxctl::Translate(m_ShadowColor);
    Taken t, back;
    Take(m_Raster, &t);
    Take(m_ShapeBackgroundBitmap, &back);
    ApplyDialogFont();
    const int status =
        Y_DlgGetShape(Owner(hWnd), t.bitmap, back.bitmap, &p, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    if (status == 1) {
        m_Shape = static_cast<SHORT>(p.uShape);
        m_BackColor = p.crBack;
        m_ShapeBackStyle = static_cast<SHORT>(p.uBackStyle);
        m_ForeColor = p.crFill;
        m_ShapeFillStyle = static_cast<SHORT>(p.uFillStyle);
        m_ShapeBorderColor = p.crBorder;
        m_ShapeBorderStyle = static_cast<SHORT>(p.uBorderStyle);
        m_ShapeBorderWidth = static_cast<SHORT>(p.uBorderWidth);
        m_ShapeInnerHiliteColor = p.crInnerHilite;
        m_ShapeInnerShadowColor = p.crInnerShadow;
        m_ShapeInnerStyle = static_cast<SHORT>(p.uInnerStyle);
        m_ShapeInnerWidth = static_cast<SHORT>(p.uInnerWidth);
        m_ShapeOuterHiliteColor = p.crOuterHilite;
        m_ShapeOuterShadowColor = p.crOuterShadow;
        m_ShapeOuterStyle = static_cast<SHORT>(p.uOuterStyle);
        m_ShapeOuterWidth = static_cast<SHORT>(p.uOuterWidth);
        m_ShadowXDepth = static_cast<SHORT>(p.nShadowX);
        m_ShadowYDepth = static_cast<SHORT>(p.nShadowY);
        m_ShadowColor = p.crShadow;
    }
    // the background picture may have been loaded whatever AUTOPROCESS says
    return Finish(status, m_ShapeBackgroundBitmap, true, 258, pRet);
}

HRESULT CYorlRasterDlg::GetDlgString(LONG index, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    uint32_t length = 0;
    int status = Y_DlgGetStringLen(static_cast<uint32_t>(index), &length);
    if (status != 1) return Status(status);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    status = Y_DlgGetString(static_cast<uint32_t>(index), text.data());
    if (status != 1) return Status(status);
    *p = yxctl::Wide(text.data(), text.size());
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlRasterDlg::SetDlgString(LONG index, BSTR text, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    const std::string ansi = yxctl::Ansi(text);
    const int status = Y_DlgSetString(static_cast<uint32_t>(index), text ? ansi.c_str() : nullptr);
    return status == 1 ? S_OK : Status(status, pRet);
}

} // namespace yxcomdlg
