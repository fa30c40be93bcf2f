// The control object: construction, the stored properties and their
// versions, the stock puts and what property browsers are offered.
#include "ocx.h"

#include <cstring>
#include <mutex>
#include <set>

namespace yxocx {
namespace {

constexpr DWORD kMiscStatus = 0x38191;

const YxComControl::Info kInfo = {&CLSID_Yorl, &YxComCoClass_Yorl, &DIID__DYorl, &DIID__DYorlEvents,
                                  u"Yorl", kMiscStatus, 100, 50};

// Live controls of this library: a stored hand-over value counts only when
// it is the token of one of them.
std::mutex g_liveLock;
// Guarded by g_liveLock. A control enters as the last act of its constructor and leaves as the
// first act of its destructor, so a search meets no half-built object.
std::set<CYorlCtrl *> g_live;

} // namespace

// Turns a stored number into a control of this library, or null. The token lookup alone could
// yield some other object, so the result must also be in g_live with the same token and signature.
// The reference from the lookup is released again: the caller gets a bare pointer and must not
// release it.
CYorlCtrl *LiveControl(LONG token) {
    if (token <= 0) return nullptr;
    IUnknown *u = YxComTokenLookup(token);
    if (!u) return nullptr;
    CYorlCtrl *found = nullptr;
    {
        std::lock_guard<std::mutex> g(g_liveLock);
        for (CYorlCtrl *c : g_live)
            if (c->Token() == token && std::strcmp(c->Signature(), "CYorlCtrl") == 0) found = c;
    }
    u->Release();
    return found;
}

CYorlCtrl::CYorlCtrl(IUnknown *outer)
    : YxComControl(outer, kInfo), m_bitmapPath(this), m_annPath(this), m_core(*this, CoreFields()) {
    // the bitmap records: the image, the backup, the load target and the previous page
    struct_YORL_Bitmap **records[] = {&m_bitmap, &m_backup, &m_loadTarget, &m_prevPage};
    for (int i = 0; i < 4; ++i) {
        // GHND gives zeroed, movable memory, which stays locked for the control's lifetime. If the
        // allocation fails the record pointer is null; the destructor tests both the pointer and
        // the handle.
        m_bitmapMem[i] = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        *records[i] = m_bitmapMem[i] ? static_cast<struct_YORL_Bitmap *>(GlobalLock(m_bitmapMem[i])) : nullptr;
    }
    // Set before InitNew below, because DoPropExchange offers the current title as its own
    // default.
    m_panWinTitle = SysAllocString(u"PanWindow");
    HDC screen = GetDC(nullptr);
    if (screen) {
        m_core.screenDepth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
    }
    std::strcpy(m_signature, "CYorlCtrl");
    // Without the engine the table is left alone; an entry the engine lacks becomes null, which is
    // why entries are tested before they are called.
    if (HMODULE engine = AnnotationEngine())
        for (int i = 0; i < kAnnEntryCount; ++i)
            m_ann[i] = reinterpret_cast<void *>(GetProcAddress(engine, kAnnEntryNames[i]));
    // The module is found from the address of LiveControl, a function of this library, so the
    // window belongs to the library rather than to the host program.
    m_hidden = CreateWindowExA(0, kHiddenClass, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                               YxModuleFromAddress(reinterpret_cast<const void *>(&LiveControl)), nullptr);
    // Ties the window to this control. The destructor destroys the window, so the pointer does not
    // outlive the object.
    if (m_hidden) SetWindowLongPtrA(m_hidden, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pdf.uStructSize = sizeof m_pdf;
    Y_GetPDFOptions(&m_pdf, sizeof m_pdf);
    // initial values of the members that are not stored
    m_token = YxComTokenFor(static_cast<IOleObject *>(this));
    // the stored properties start at their defaults, as after a reset
    static_cast<IPersistStreamInit *>(this)->InitNew();
    // Last, so that LiveControl cannot hand out a control whose members are still being set up.
    std::lock_guard<std::mutex> g(g_liveLock);
    g_live.insert(this);
}

// The order matters: the control leaves g_live first so that LiveControl no longer finds it, then
// feeds and animation stop, then windows, annotations and the list go, and only after those the
// bitmap records.
CYorlCtrl::~CYorlCtrl() {
    {
        std::lock_guard<std::mutex> g(g_liveLock);
        g_live.erase(this);
    }
    // a running feed's worker still calls back into the control
    IoShutdown();
    StopAnimationOnDestroy();
    if (m_hidden) DestroyWindow(m_hidden);
    if (m_mag.running && Window()) Y_StopMagGlass(Window());
    if (m_panWnd) {
        HWND pan = m_panWnd;
        // Cleared before the call, so code that runs while the window is being destroyed finds no
        // pan window.
        m_panWnd = nullptr;
        Y_DestroyPanWindow(pan);
    }
    if (m_annContainer)
        if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(m_annContainer, 0);
    if (m_annAuto)
        if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(m_annAuto, 0);
    for (HGLOBAL h : m_hyperlinks) GlobalFree(h);
    FreeAnnTagBlock();
    // the shown image belongs to the list while there is one
    if (m_list) {
        // Wipes the record without freeing. The loop below frees whatever m_bitmap still holds,
        // and as the list destroys the same image, it would be freed twice.
        if (m_bitmap) Y_InitBitmap(m_bitmap, 0, 0, 0);
        Y_DestroyBitmapList(m_list);
    }
    if (m_core.palette) DeleteObject(reinterpret_cast<HGDIOBJ>(m_core.palette));
    m_core.palette = nullptr;
    if (m_customCursor) DestroyCursor(m_customCursor);
    if (m_panCursor) DestroyCursor(m_panCursor);
    for (int i = 0; i < 4; ++i) {
        struct_YORL_Bitmap *b[] = {m_bitmap, m_backup, m_loadTarget, m_prevPage};
        // The bitmap goes before its memory block: the record naming the pixels lives in that
        // block.
        if (b[i]) Y_FreeBitmap(b[i]);
        if (m_bitmapMem[i]) {
            GlobalUnlock(m_bitmapMem[i]);
            GlobalFree(m_bitmapMem[i]);
        }
    }
    SysFreeString(m_dataField);
    SysFreeString(m_panWinTitle);
    for (IDispatch *p : {m_mouseIcon, m_panWinIcon, m_panWinCursor})
        if (p) p->Release();
}

// Three sources are asked in turn and the first hit wins: the control's own dispatch interface,
// the data binding, then the base control. IID_IDispatch is answered first, so here it always
// means _DYorl.
void *CYorlCtrl::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == DIID__DYorl) return static_cast<_DYorl *>(this);
    if (void *p = BindingQueryItf(iid)) return p;
    return ControlQueryItf(iid);
}

std::vector<CLSID> CYorlCtrl::PropertyPages() { return {CLSID_StockFontPage, CLSID_StockColorPage}; }

void CYorlCtrl::OnActivated() {
    m_container = ContainerKind(Window());
    if (HWND w = Window()) {
        // Starts without kNoParentNotify; the step below adds it only for container kind 4, so a
        // window activated again in another container does not keep it.
        LONG_PTR ex = GetWindowLongPtrA(w, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(kNoParentNotify);
        if (st.Transparent) ex |= WS_EX_TRANSPARENT;
        SetWindowLongPtrA(w, GWL_EXSTYLE, ex);
    }
    if (m_container == 4 && Window())
        SetWindowLongPtrA(Window(), GWL_EXSTYLE, GetWindowLongPtrA(Window(), GWL_EXSTYLE) | kNoParentNotify);
    RegisterDrop();
}

void CYorlCtrl::OnResetState() {
    m_bitmapPath.SetPath(u"");
    m_annPath.SetPath(u"");
}

// ---- stock puts ---------------------------------------------------------------------
HRESULT CYorlCtrl::PutFrame(SHORT v, bool border) {
    if (v != 0 && v != 1) return InvalidValue();
    SHORT cur = 0;
    // Comparing first means that putting the current value causes no rescale, permission request
    // or notification.
    border ? GetBorderStyle(&cur) : GetAppearance(&cur);
    if (cur == v) return S_OK;
    RecomputeScale();
    // the frame's put asks for permission, toggles the window style and notifies
    return border ? PutBorderStyle(v) : PutAppearance(v);
}
HRESULT CYorlCtrl::put_BorderStyle(SHORT v) { return PutFrame(v, true); }
HRESULT CYorlCtrl::put_Appearance(SHORT v) { return PutFrame(v, false); }

// ---- stored properties -----------------------------------------------------------------
void CYorlCtrl::ExchangeHandOver(YxPropExchange &px) {
    // While saving, the token goes out only if the control holds a cursor; otherwise 0 is written,
    // which the loading side takes as nothing to share.
    if (!px.Loading()) {
        // a control holding a data cursor hands itself over by its token
        LONG v = HoldsCursor() ? m_token : 0;
        px.Long(u"CYorlCtrl", &v, 0);
        st.HandOver = 0;
        return;
    }
    LONG v = 0;
    px.Long(u"CYorlCtrl", &v, 0);
    st.HandOver = 0;
    // 0 and the control's own token are ignored. A number that matches no live control, such as
    // one saved by a process that has ended, gives null and nothing is shared.
    CYorlCtrl *other = v && v != m_token ? LiveControl(v) : nullptr;
    if (other) ShareCursorOf(other);
}

// One routine both reads and writes: px decides the direction, and each call names the property,
// its slot and its default. The block up to AutoPan is exchanged for every version; later
// properties sit behind the minor-version tests below. A new one belongs at the end under a higher
// minor number, so that older data still loads.
void CYorlCtrl::DoPropExchange(YxPropExchange &px) {
    // a reset reads nothing and keeps the version asked for: every group then takes its named default
    USHORT major = px.Loading() ? 0xFFFF : 1, minor = 3;
    // While loading, major goes in as 0xFFFF. If it is still that afterwards, no version was read
    // and this is a reset: major becomes 1 and minor stays 3, so no group is left out. Saving
    // passes 1 and 3.
    px.Version(&major, &minor);
    const bool reset = major == 0xFFFF;
    if (reset) major = 1;
    if (px.Loading()) m_loadedMajor = major, m_loadedMinor = minor;
    ExchangeStockProps(px, YXCOM_STOCK_BACKCOLOR | YXCOM_STOCK_FONT | YXCOM_STOCK_ENABLED | YXCOM_STOCK_APPEARANCE |
                               YXCOM_STOCK_BORDERSTYLE);
    int fellBack = 0;
    auto B = [&](const OLECHAR *n, VARIANT_BOOL *v, bool d) { fellBack += !px.Bool(n, v, d); };
    auto S = [&](const OLECHAR *n, SHORT *v, SHORT d) { fellBack += !px.Short(n, v, d); };
    auto L = [&](const OLECHAR *n, LONG *v, LONG d) { fellBack += !px.Long(n, v, d); };
    auto F = [&](const OLECHAR *n, FLOAT *v, FLOAT d) { fellBack += !px.Float(n, v, d); };
    auto C = [&](const OLECHAR *n, LONG *v, LONG d) { fellBack += !px.Long(n, v, d); };
    Persisted &p = st;
    B(u"AutoRepaint", &p.AutoRepaint, true);
    B(u"AutoScroll", &p.AutoScroll, true);
    B(u"AutoSetRects", &p.AutoSetRects, true);
    B(u"BackErase", &p.BackErase, false);
    S(u"BitonalScaling", &p.BitonalScaling, 0);
    B(u"EnableMethodErrors", &p.EnableMethodErrors, true);
    B(u"EnableProgressEvent", &p.EnableProgressEvent, false);
    B(u"EnableTwainEvent", &p.EnableTwainEvent, false);
    B(u"ForePalette", &p.ForePalette, false);
    fellBack += !px.Picture(u"MouseIcon", &m_mouseIcon);
    S(u"MousePointer", &p.MousePointer, 0);
    S(u"PaintDither", &p.PaintDither, 0);
    S(u"PaintEffect", &p.PaintEffect, 1000);
    S(u"PaintPalette", &p.PaintPalette, 0);
    B(u"PaintWhileLoad", &p.PaintWhileLoad, false);
    F(u"ScaleHeight", &p.ScaleHeight, 0);
    F(u"ScaleLeft", &p.ScaleLeft, 0);
    S(u"ScaleMode", &p.ScaleMode, 3);
    F(u"ScaleTop", &p.ScaleTop, 0);
    F(u"ScaleWidth", &p.ScaleWidth, 0);
    {
        // stored without a default: a reset keeps the constructed text
        BSTR keep = m_dataField;
        if (!px.Text(u"DataField", &m_dataField, keep ? keep : u"")) ++fellBack;
    }
    S(u"DataLoadBits", &p.DataLoadBits, 24);
    S(u"DataSaveBits", &p.DataSaveBits, 24);
    S(u"DataSaveFormat", &p.DataSaveFormat, 5);
    S(u"DataSaveQuality", &p.DataSaveQuality, -1);
    {
        // The path passes through a temporary BSTR, copied by length. While saving, m_bitmapPath
        // is not set again; while loading, SetPath gets the text before the BSTR is freed. The
        // same variable then serves the annotation path.
        BSTR path = SysAllocStringLen(m_bitmapPath.Path().data(), static_cast<UINT>(m_bitmapPath.Path().size()));
        if (!px.Text(u"BitmapDataPath", &path, u"")) ++fellBack;
        if (px.Loading()) m_bitmapPath.SetPath(path ? path : u"");
        SysFreeString(path);
        path = SysAllocStringLen(m_annPath.Path().data(), static_cast<UINT>(m_annPath.Path().size()));
        if (!px.Text(u"AnnDataPath", &path, u"")) ++fellBack;
        if (px.Loading()) m_annPath.SetPath(path ? path : u"");
        SysFreeString(path);
    }
    S(u"PaintSizeMode", &p.PaintSizeMode, 0);
    F(u"PaintZoomFactor", &p.PaintZoomFactor, 100);
    B(u"AutoAnimate", &p.AutoAnimate, false);
    S(u"AutoAnimationLoop", &p.AutoAnimationLoop, 0);
    B(u"AutoSize", &p.AutoSize, false);
    B(u"OLEDropAllowed", &p.OLEDropAllowed, false);
    B(u"PaintSizeUseDPI", &p.PaintSizeUseDPI, false);
    B(u"DrawPersistence", &p.DrawPersistence, false);
    S(u"DrawMode", &p.DrawMode, 13);
    S(u"DrawPenStyle", &p.DrawPenStyle, 0);
    S(u"DrawFillStyle", &p.DrawFillStyle, 1);
    S(u"DrawPenWidth", &p.DrawPenWidth, 1);
    C(u"DrawPenColor", &p.DrawPenColor, 0);
    C(u"DrawFillColor", &p.DrawFillColor, 0);
    C(u"DrawFontColor", &p.DrawFontColor, 0);
    S(u"PaintContrast", &p.PaintContrast, 0);
    S(u"PaintGamma", &p.PaintGamma, 100);
    S(u"PaintIntensity", &p.PaintIntensity, 0);
    B(u"LoadUseViewPerspective", &p.LoadUseViewPerspective, false);
    B(u"AutoAnnRotate", &p.AnnAutoRotate, true);
    S(u"TransitionStyle", &p.TransitionStyle, 0);
    S(u"TransitionEffect", &p.TransitionEffect, 1000);
    S(u"GradientStyle", &p.GradientStyle, 0);
    // Colours are COLORREF values with blue in the third byte: 0xFF0000 is pure blue, and the
    // 0x0000FF of PanWinRectColor is pure red.
    C(u"GradientStartColor", &p.GradientStartColor, 0xFF0000);
    C(u"GradientEndColor", &p.GradientEndColor, 0);
    S(u"GradientSteps", &p.GradientSteps, 16);
    S(u"PatternStyle", &p.PatternStyle, 0);
    C(u"PatternForeColor", &p.PatternForeColor, 0);
    C(u"PatternBackColor", &p.PatternBackColor, 0);
    S(u"PaintPass", &p.PaintPass, 1);
    S(u"PaintMaxPasses", &p.PaintMaxPasses, 1);
    S(u"EffectGrain", &p.EffectGrain, 5);
    S(u"EffectDelay", &p.EffectDelay, 0);
    S(u"WandSize", &p.WandSize, 0);
    C(u"WandColor", &p.WandColor, 0);
    B(u"PaintRgnOnly", &p.PaintRgnOnly, false);
    S(u"ShapeLeft", &p.ShapeLeft, 0);
    S(u"ShapeTop", &p.ShapeTop, 0);
    S(u"ShapeWidth", &p.ShapeWidth, 0);
    S(u"ShapeHeight", &p.ShapeHeight, 0);
    S(u"ShapeBorderStyle", &p.ShapeBorderStyle, 0);
    S(u"ShapeBorderThickness", &p.ShapeBorderThickness, 0);
    C(u"ShapeBorder", &p.ShapeBorderColor, 0);
    S(u"ShapeInnerBandStyle", &p.ShapeInnerBandStyle, 0);
    S(u"ShapeInnerBandThickness", &p.ShapeInnerBandThickness, 0);
    C(u"ShapeInnerBandHiliteColor", &p.ShapeInnerBandHiliteColor, 0xFFFFFF);
    C(u"ShapeInnerBandShadowColor", &p.ShapeInnerBandShadowColor, 0x808080);
    S(u"ShapeOuterBandStyle", &p.ShapeOuterBandStyle, 0);
    S(u"ShapeOuterBandThickness", &p.ShapeOuterBandThickness, 0);
    C(u"ShapeOuterBandHiliteColor", &p.ShapeOuterBandHiliteColor, 0xFFFFFF);
    C(u"ShapeOuterBandShadowColor", &p.ShapeOuterBandShadowColor, 0x808080);
    S(u"ShapeBackgroundStyle", &p.ShapeBackgroundStyle, 0);
    S(u"BackgroundImageLeft", &p.BackgroundImageLeft, 0);
    S(u"BackgroundImageTop", &p.BackgroundImageTop, 0);
    S(u"BackgroundImageWidth", &p.BackgroundImageWidth, 0);
    S(u"BackgroundImageHeight", &p.BackgroundImageHeight, 0);
    S(u"ShadowXDepth", &p.ShadowXDepth, 0);
    S(u"ShadowYDepth", &p.ShadowYDepth, 0);
    C(u"ShadowColor", &p.ShadowColor, 0);
    C(u"TextHiliteColor", &p.TextHiliteColor, 0xFFFFFF);
    S(u"TextLeft", &p.TextLeft, 0);
    S(u"TextTop", &p.TextTop, 0);
    S(u"TextWidth", &p.TextWidth, 0);
    S(u"TextHeight", &p.TextHeight, 0);
    S(u"TextAngle", &p.TextAngle, 0);
    S(u"TextStyle", &p.TextStyle, 0);
    S(u"TextAlign", &p.TextAlign, 0);
    B(u"TextWordWrap", &p.TextWordWrap, false);
    C(u"FrameColor", &p.FrameColor, 0);
    S(u"FrameThickness", &p.FrameThickness, 0);
    S(u"FrameInnerStyle", &p.FrameInnerStyle, 0);
    S(u"FrameInnerThickness", &p.FrameInnerThickness, 0);
    C(u"FrameInnerHiliteColor", &p.FrameInnerHiliteColor, 0xFFFFFF);
    C(u"FrameInnerShadowColor", &p.FrameInnerShadowColor, 0x808080);
    S(u"FrameOuterStyle", &p.FrameOuterStyle, 0);
    S(u"FrameOuterThickness", &p.FrameOuterThickness, 0);
    C(u"FrameOuterHiliteColor", &p.FrameOuterHiliteColor, 0xFFFFFF);
    C(u"FrameOuterShadowColor", &p.FrameOuterShadowColor, 0x808080);
    S(u"PaintNotificationDelay", &p.PaintNotificationDelay, 0);
    B(u"Transparent", &p.Transparent, false);
    B(u"AnnShowLockedIcon", &p.AnnShowLockedIcon, true);
    B(u"AnnHyperlinkMenuEnable", &p.AnnHyperlinkMenuEnable, false);
    B(u"EnableZoomInRect", &p.EnableZoomInRect, true);
    F(u"PanWinX", &p.PanWinX, 0);
    F(u"PanWinY", &p.PanWinY, 0);
    F(u"PanWinWidth", &p.PanWinWidth, 150);
    F(u"PanWinHeight", &p.PanWinHeight, 150);
    C(u"PanWinRectColor", &p.PanWinRectColor, 0x0000FF);
    {
        BSTR keep = m_panWinTitle;
        // The present title is its own default, so a reset keeps it; PanWindow steps in only when
        // there is none.
        if (!px.Text(u"PanWinTitle", &m_panWinTitle, keep ? keep : u"PanWindow")) ++fellBack;
    }
    B(u"PanWinSysMenu", &p.PanWinSysMenu, true);
    S(u"PanWinPaintDither", &p.PanWinPaintDither, 0);
    S(u"PanWinPaintPalette", &p.PanWinPaintPalette, 0);
    S(u"PanWinBitonalScaling", &p.PanWinBitonalScaling, 0);
    fellBack += !px.Picture(u"PanWinIcon", &m_panWinIcon);
    S(u"PanWinPointer", &p.PanWinPointer, 0);
    fellBack += !px.Picture(u"PanWinCursor", &m_panWinCursor);
    ExchangeHandOver(px);
    // Derived from the three thicknesses exchanged above, so it has to follow them: 2 + 3 + 1
    // gives 6.
    m_core.frameWidth = p.FrameThickness + p.FrameOuterThickness + p.FrameInnerThickness;
    L(u"SavePage", &p.SavePage, 1);
    B(u"OLEDropAutoLoad", &p.OLEDropAutoLoad, true);
    L(u"WMFResolution", &p.WMFResolution, 0);
    B(u"RefBitmap", &p.RefBitmap, false);
    B(u"WindowLevelBitmap", &p.WindowLevelBitmap, true);
    S(u"SaveResolutionCount", &p.SaveResolutionCount, 0);
    B(u"AutoPan", &p.AutoPan, false);

    (void)fellBack;
    // A reset counts as loading for px but not here: it passes each version test, and its defaults
    // are not replaced by a fallback.
    const bool loading = px.Loading() && !reset;
    // Exchanges related properties between BeginGroup and EndGroup. The fallback runs only when
    // stored data was being read and the group's body failed, and only after the group is closed.
    auto group = [&](auto body, auto fallback) {
        px.BeginGroup();
        const bool ok = body();
        px.EndGroup();
        if (loading && !ok) fallback();
    };
    auto none = [] {};
    // Data with minor 0 ends here, minor 1 after LoadCompressed, minor 2 after the two scaling
    // values. What is skipped keeps the value it had before the load.
    if (loading && minor < 1) return;
    group([&] { return px.Bool(u"LoadCompressed", &p.LoadCompressed, true); }, none);
    if (loading && minor < 2) return;
    // A single & rather than &&, here and in the groups below: both properties must be exchanged
    // even if one fails, whereas && would skip the second and leave it unread.
    group([&] { return px.Short(u"PaintScaling", &p.PaintScaling, 0) & px.Short(u"PanWinPaintScaling", &p.PanWinPaintScaling, 0); },
          none);
    if (loading && minor < 3) return;
    group([&] { return px.Bool(u"EnablePaint", &p.EnablePaint, true) & px.Bool(u"RefBitmapList", &p.RefBitmapList, false); },
          none);
    group([&] { return px.Long(u"RgnFrameColor", &p.RgnFrameColor, 0x0000FF); }, none);
    group([&] {
        return px.Bool(u"EnableTwainFileEvent", &p.EnableTwainFileEvent, false) &
               px.Bool(u"EnableTwainFileFormatEvent", &p.EnableTwainFileFormatEvent, false);
    },
          none);
    group([&] { return px.Short(u"MagGlassFlags", &p.MagGlassFlags, 0) & px.Bool(u"EnableMagGlassEvent", &p.EnableMagGlassEvent, false); },
          none);
    group([&] { return px.Bool(u"AutoAnnResize", &p.AnnAutoResize, true); }, none);
    // the PDF options go through a copy of the record, written back after
    FILEPDFOPTIONS pdf = m_pdf;
    // Saving must write the options now in m_pdf, so they are copied into the stored members
    // first. While loading, the group overwrites them with what it reads.
    p.PDFXResolution = pdf.nXResolution, p.PDFYResolution = pdf.nYResolution, p.PDFDisplayDepth = pdf.nDisplayDepth;
    p.PDFTextAlpha = pdf.nTextAlpha, p.PDFGraphicsAlpha = pdf.nGraphicsAlpha;
    p.PDFUseLibFonts = pdf.bUseLibFonts ? VARIANT_TRUE : VARIANT_FALSE;
    group(
        [&] {
            return px.Long(u"PDFXResolution", &p.PDFXResolution, 96) & px.Long(u"PDFYResolution", &p.PDFYResolution, 96) &
                   px.Long(u"PDFDisplayDepth", &p.PDFDisplayDepth, 24) & px.Long(u"PDFTextAlpha", &p.PDFTextAlpha, 4) &
                   px.Long(u"PDFGraphicsAlpha", &p.PDFGraphicsAlpha, 1) &
                   px.Bool(u"PDFUseLibFonts", &p.PDFUseLibFonts, true);
        },
        [&] {
            // One failed value replaces all six by the toolkit's current options, so the set does
            // not mix stored and default values. uStructSize is filled in before the call, as in
            // the constructor.
            FILEPDFOPTIONS cur{};
            cur.uStructSize = sizeof cur;
            Y_GetPDFOptions(&cur, sizeof cur);
            p.PDFXResolution = cur.nXResolution, p.PDFYResolution = cur.nYResolution;
            p.PDFDisplayDepth = cur.nDisplayDepth, p.PDFTextAlpha = cur.nTextAlpha;
            p.PDFGraphicsAlpha = cur.nGraphicsAlpha, p.PDFUseLibFonts = cur.bUseLibFonts ? VARIANT_TRUE : VARIANT_FALSE;
        });
    // Back into the copy, whose other fields still hold what m_pdf had, and then into m_pdf as a
    // whole. Loading an older minor version returns before this and leaves m_pdf unchanged.
    pdf.nXResolution = p.PDFXResolution, pdf.nYResolution = p.PDFYResolution, pdf.nDisplayDepth = p.PDFDisplayDepth;
    pdf.nTextAlpha = p.PDFTextAlpha, pdf.nGraphicsAlpha = p.PDFGraphicsAlpha, pdf.bUseLibFonts = p.PDFUseLibFonts != 0;
    m_pdf = pdf;
    group(
        [&] {
            return px.Short(u"RasterizeViewportWidth", &p.RasterizeViewportWidth, 640) &
                   px.Short(u"RasterizeViewportHeight", &p.RasterizeViewportHeight, 480) &
                   px.Short(u"RasterizeViewMode", &p.RasterizeViewMode, 0);
        },
        [&] {
            // The presets equal the group's defaults and stand if Y_2DGetViewport does not set
            // them. Width, height and view mode are replaced together, as with the PDF options.
            int w = 640, h = 480;
            Y_2DGetViewport(&w, &h);
            p.RasterizeViewportWidth = static_cast<SHORT>(w), p.RasterizeViewportHeight = static_cast<SHORT>(h);
            p.RasterizeViewMode = static_cast<SHORT>(Y_2DGetViewMode());
        });
    // the automatic rectangles (view geometry) come with the painting part
}

} // namespace yxocx
