// Printing on the default printer, the window's device context, a paint
// palette, the window-level table again, tiles the processing object paints
// while it works, and the texts property browsers show.
#include "view.h"
#include "browse.h"
#include "viewlink.h"

#include <string>
#include <vector>

namespace yxrasterview {
namespace {

HDC AsDC(LONG h) { return reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(h))); }
LONG AsLong(const void *p) { return static_cast<LONG>(reinterpret_cast<uintptr_t>(p)); }

} // namespace

// ---- printing ---------------------------------------------------------------------------------
HRESULT CYorlRasterView::PrinterScale(bool vertical, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    double v = 0;
    if (!yxview::PrinterScale(m_core, st.ScaleMode, vertical, &v)) return Report(0, nullptr);
    *p = static_cast<FLOAT>(v);
    return S_OK;
}
HRESULT CYorlRasterView::get_PrinterScaleWidth(FLOAT *p) { return PrinterScale(false, p); }
HRESULT CYorlRasterView::get_PrinterScaleHeight(FLOAT *p) { return PrinterScale(true, p); }

HRESULT CYorlRasterView::PrintStart(LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = AsLong(m_printJobs.Start());
    return S_OK;
}
// Only a job this control started and has not ended is touched.
HRESULT CYorlRasterView::PrintNewPage(LONG hDC) {
    return hDC && m_printJobs.NewPage(AsDC(hDC)) ? S_OK : Report(-13, nullptr);
}
HRESULT CYorlRasterView::PrintEnd(LONG hDC) {
    return hDC && m_printJobs.End(AsDC(hDC)) ? S_OK : Report(-13, nullptr);
}

// ---- device contexts and palettes ----------------------------------------------------------------
HRESULT CYorlRasterView::GetClientDC(LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    HDC dc = m_client.Get(Window());
    if (!dc) return Report(0, nullptr);
    *pRet = AsLong(dc);
    return S_OK;
}
HRESULT CYorlRasterView::ReleaseClientDC(SHORT *pRet) {
    m_client.Release(Window());
    if (pRet) *pRet = 0;
    return S_OK;
}

HRESULT CYorlRasterView::GetPalette(LONG hDC, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    if (!m_core.Allocated()) return Report(-2, nullptr);
    m_core.ApplyPaintSettings();
    HPALETTE pal = Y_CreatePaintPalette(AsDC(hDC), m_bitmap);
    m_core.RestorePaintSettings();
    *pRet = AsLong(pal);
    return S_OK;
}

HRESULT CYorlRasterView::WindowLevel(SHORT *pRet) {
    if (!m_core.Allocated()) return Report(-2, nullptr);
    struct_YORL_Bitmap *b = m_bitmap;
    const uint32_t length = b->pLUT ? static_cast<uint32_t>(b->nLUTLength > 0 ? b->nLUTLength : 0) : 0;
    const int status = Y_WindowLevel(b, b->nDataLowBit, b->nDataHighBit, b->pLUT, length, 1);
    Pending(yxview::kData | yxview::kPalette);
    return Report(status, pRet);
}

// A tile the processing object made, painted where it shows. The record
// comes as the token the object registered for the call, or as a value the
// hand-over table knows; anything else paints nothing.
HRESULT CYorlRasterView::PicturizeCallBack(LONG pBitmap, LONG x, LONG y, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 1;
    auto *tile = static_cast<struct_YORL_Bitmap *>(YxComPointerLookup(yxcom::kTokenBitmap, pBitmap));
    yxcom::HandOverView handed;
    if (!tile && pBitmap && yxcom::OpenHandOver(pBitmap, &handed) == 1) tile = handed.Bitmap();
    if (!tile || !(tile->uFlags & 1)) return S_OK;
    LONG dcValue = 0;
    if (FAILED(GetClientDC(&dcValue)) || !dcValue) return S_OK;
    const RECT &S = m_core.rect[yxview::kSrc], &D = m_core.rect[yxview::kDst];
    const LONG sw = S.right - S.left, sh = S.bottom - S.top, dw = D.right - D.left, dh = D.bottom - D.top;
    if (sw > 0 && sh > 0) {
        const int fw = m_core.frameWidth;
        const auto mapX = [&](LONG e) { return MulDiv(e - S.left, dw, sw) + D.left + fw; };
        const auto mapY = [&](LONG e) { return MulDiv(e - S.top, dh, sh) + D.top + fw; };
        RECT rc{mapX(x), mapY(y), mapX(x + tile->nWidth), mapY(y + tile->nHeight)};
        RECT clip = m_core.rect[yxview::kDstClip];
        OffsetRect(&clip, fw, fw);
        Y_PaintDC(AsDC(dcValue), tile, nullptr, nullptr, &rc, &clip, SRCCOPY);
    }
    SHORT ignored = 0;
    ReleaseClientDC(&ignored);
    return S_OK;
}

// ---- property browsing ---------------------------------------------------------------------------
namespace {

struct BrowseTable {
    std::initializer_list<DISPID> ids;
    std::initializer_list<const char16_t *> strings;
};

const BrowseTable kTables[] = {
    {{-504}, {u"0 - None", u"1 - Fixed Single"}},
    {{-520}, {u"0 - Flat", u"1 - 3D"}},
    {{-521, 79},
     {u"0 - Default", u"1 - Arrow", u"2 - Cross", u"3 - I-Beam", u"4 - Icon", u"5 - Size", u"6 - Size NE SW",
      u"7 - Size N S", u"8 - Size NW SE", u"9 - Size W E", u"10 - Up Arrow", u"11 - Hourglass", u"12 - No Drop",
      u"13 - Arrow and Hourglass", u"14 - Arrow and Question", u"15 - Size All", u"99 - Custom"}},
    {{5},
     {u"0 - User", u"1 - Twip", u"2 - Point", u"3 - Pixel", u"4 - Character", u"5 - Inch", u"6 - Millimeter",
      u"7 - Centimeter"}},
    {{32, 75}, {u"0 - Ordered", u"1 - Diffused"}},
    {{33, 74}, {u"0 - Normal", u"1 - Favor Black", u"2 - Scale To Gray"}},
    {{34, 73}, {u"0 - Auto", u"1 - Fixed", u"2 - Auto Netscape", u"3 - Fixed Netscape"}},
    {{35}, {u"0 - Normal", u"1 - Stretch", u"2 - Fit Sides", u"3 - Fit", u"4 - Zoom"}},
    {{42, 76}, {u"0 - Normal", u"1 - Resample", u"2 - Bicubic"}},
    {{46, 50}, {u"0 - Inset", u"1 - Raised"}},
    {{97}, {u"0 - None", u"1 - Gradient", u"2 - Pattern"}},
    {{103},
     {u"0 - Solid", u"1 - Transparent", u"2 - Horizontal Line", u"3 - Vertical Line", u"4 - Downward Diagonal",
      u"5 - Upward Diagonal", u"6 - Cross", u"7 - Diagonal Cross"}},
    {{150}, {u"0 - Default", u"1 - Infinite"}},
};
// BackErase, EnableMethodErrors, AutoRepaint, AutoScroll, AutoSetRects, ForePalette, EnablePaint,
// PaintSizeUseDPI, PaintRgnOnly, AutoSize, AutoPan, EnableZoomInRect, PanWinSysMenu,
// EnableProgressStatus, AutoAnimate, PaintWhileLoad, OleDropAutoLoad
const DISPID kBooleans[] = {2, 4, 10, 11, 12, 29, 30, 37, 38, 43, 54, 55, 72, 113, 148, 159, 175};
constexpr DISPID kPaintEffect = 96, kTransitionEffect = 98, kGradientStyle = 99;

const BrowseTable *Find(DISPID id) {
    for (const BrowseTable &t : kTables)
        for (DISPID d : t.ids)
            if (d == id) return &t;
    return nullptr;
}
bool IsBoolean(DISPID id) {
    for (DISPID d : kBooleans)
        if (d == id) return true;
    return false;
}
LONG ValueOf(const char16_t *s) {
    LONG v = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) v = v * 10 + (*s - u'0');
    return v;
}

} // namespace

bool CYorlRasterView::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) {
    if (id == kPaintEffect || id == kTransitionEffect) {
        for (const yxview::CodeText &e : yxview::EffectTexts()) out->push_back({e.text, static_cast<DWORD>(e.code)});
        return true;
    }
    if (id == kGradientStyle) {
        for (const yxview::CodeText &g : yxview::GradientTexts()) out->push_back({g.text, static_cast<DWORD>(g.code)});
        return true;
    }
    if (IsBoolean(id)) {
        out->push_back({u"False", 0});
        out->push_back({u"True", 1});
        return true;
    }
    const BrowseTable *t = Find(id);
    if (!t) return false;
    for (const char16_t *s : t->strings) out->push_back({s, static_cast<DWORD>(ValueOf(s))});
    return true;
}

bool CYorlRasterView::OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    VariantInit(out);
    if (IsBoolean(id)) {
        out->vt = VT_BOOL;
        out->boolVal = cookie ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    if (!Find(id) && id != kPaintEffect && id != kTransitionEffect && id != kGradientStyle) return false;
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(cookie);
    return true;
}

bool CYorlRasterView::OnGetDisplayString(DISPID id, std::u16string *out) {
    const bool boolean = IsBoolean(id), effect = id == kPaintEffect || id == kTransitionEffect;
    const BrowseTable *t = Find(id);
    if (!boolean && !effect && !t && id != kGradientStyle) return false;
    // the current value as a script reads it (members still to come have none)
    VARIANT v;
    VariantInit(&v);
    if (FAILED(OwnGet(id, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) {
        VariantClear(&v);
        return false;
    }
    const LONG value = v.lVal;
    if (boolean) {
        *out = value ? u"True" : u"False";
    } else if (effect) {
        *out = yxview::EffectText(value);
    } else if (id == kGradientStyle) {
        *out = yxview::GradientText(value);
    } else {
        for (const char16_t *s : t->strings)
            if (ValueOf(s) == value) return *out = s, true;
        return false;
    }
    return true;
}

bool CYorlRasterView::OnMapPropertyToPage(DISPID id, CLSID *clsid) {
    // BackColor, FrameColor and its four band colours, RgnFrameColor, PanWinRectColor, the
    // gradient and pattern colours, WandColor, AnimationBackColor: the colour page
    static const DISPID kColours[] = {-501, 45, 48, 49, 52, 53, 58, 70, 100, 101, 104, 105, 111, 144};
    for (DISPID c : kColours)
        if (c == id) return *clsid = CLSID_StockColorPage, true;
    // MouseIcon, PanWinIcon, PanWinCursor: the picture page
    if (id == -522 || id == 77 || id == 78) return *clsid = CLSID_StockPicturePage, true;
    return false;
}

} // namespace yxrasterview
