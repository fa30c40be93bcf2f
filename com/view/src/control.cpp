// The view control's core: the aggregated Raster and its sink, the shared
// rules (design mode, errors, notifications), the stock and scale members,
// persistence, the window and the view core's host.
#include "view.h"

#include "status.h"

#include <cmath>
#include <cstring>

namespace yxrasterview {

namespace {

const YxComControl::Info kInfo = {&CLSID_YorlRasterView, &YxComCoClass_YorlRasterView, &IID_IYorlRasterView,
                                  &DIID__YorlRasterViewEvents, u"YorlRasterView.YorlRasterView", 131473, 320, 240};

VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

// ---- the sink ------------------------------------------------------------------------------
void *CRasterSink::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IIYorlRasterSink || iid == DIID__YorlRasterEvents)
        return static_cast<IIYorlRasterSink *>(this);
    return nullptr;
}
HRESULT CRasterSink::Change(LONG nChange, LONG r1, LONG r2) {
    if (view) view->OnRasterChange(nChange, r1, r2);
    return S_OK;
}
HRESULT CRasterSink::RgnChange() {
    if (view) view->OnRasterRgnChange();
    return S_OK;
}
HRESULT CreateSink(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<CRasterSink>(outer, iid, ppv); }

// ---- construction ------------------------------------------------------------------------------
CYorlRasterView::CYorlRasterView(IUnknown *outer)
    : YxComControl(outer, kInfo),
      m_core(*this, yxview::ViewFields{st.ScaleMode, st.ScaleLeft, st.ScaleTop, st.ScaleWidth, st.ScaleHeight,
                                       st.AutoScroll, st.AutoSetRects, st.AutoRepaint, st.AutoSize,
                                       st.PaintSizeMode, st.PaintZoomFactor, st.PaintSizeUseDPI,
                                       st.PaintPalette, st.BitonalScaling, st.PaintScaling, st.PaintDither,
                                       st.PaintContrast, st.PaintIntensity, st.PaintGamma,
                                       st.ForePalette, st.Transparent, st.BackErase, st.PaintRgnOnly, st.EnablePaint,
                                       st.PaintROP3,
                                       st.FrameThickness, st.FrameInnerStyle, st.FrameInnerThickness,
                                       st.FrameOuterStyle, st.FrameOuterThickness,
                                       st.FrameColor, st.FrameInnerHiliteColor, st.FrameInnerShadowColor,
                                       st.FrameOuterHiliteColor, st.FrameOuterShadowColor,
                                       st.TransitionStyle, st.TransitionEffect, st.GradientStyle, st.GradientSteps,
                                       st.PatternStyle,
                                       st.GradientStartColor, st.GradientEndColor, st.PatternForeColor,
                                       st.PatternBackColor,
                                       st.PaintEffect, st.PaintEffectPass, st.PaintEffectMaxPasses, st.EffectGrain,
                                       st.EffectDelay, st.WandSize, st.PaintNotificationDelay,
                                       st.WandColor,
                                       st.PaintTransitionPass, st.PaintTransitionMaxPasses, st.TransitionDelay}) {
    OLE_COLOR back = 0x8000000F; // the button face, unless the container says otherwise
    VARIANT v;
    VariantInit(&v);
    if (GetAmbient(-701, VT_I4, &v)) back = static_cast<OLE_COLOR>(v.lVal);
    PutBackColor(back);
    YxComControl::PutBorderStyle(1);
    YxComControl::PutAppearance(1);
    // the inner Raster: aggregated, the control its controlling unknown
    CLSID clsid{};
    m_constructed = CLSIDFromProgID(u"YorlRaster.YorlRaster.121", &clsid);
    IClassFactory *factory = nullptr;
    if (SUCCEEDED(m_constructed))
        m_constructed = CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (SUCCEEDED(m_constructed) && !factory) m_constructed = E_FAIL;
    if (SUCCEEDED(m_constructed)) {
        m_constructed = factory->CreateInstance(OuterUnknown(), IID_IUnknown, reinterpret_cast<void **>(&m_inner));
        factory->Release();
    }
    if (SUCCEEDED(m_constructed) && m_inner) {
        void *p = nullptr;
        if (SUCCEEDED(CreateSink(nullptr, IID_IUnknown, &p))) {
            m_sink = static_cast<CRasterSink *>(static_cast<IIYorlRasterSink *>(nullptr) + 0); // set below
            IUnknown *unk = static_cast<IUnknown *>(p);
            IIYorlRasterSink *itf = nullptr;
            unk->QueryInterface(IID_IIYorlRasterSink, reinterpret_cast<void **>(&itf));
            unk->Release();
            m_sink = static_cast<CRasterSink *>(itf);
            m_sink->view = this;
            IConnectionPointContainer *cpc = nullptr;
            if (SUCCEEDED(m_inner->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)))) {
                if (SUCCEEDED(cpc->FindConnectionPoint(DIID__YorlRasterEvents, &m_point))) {
                    m_point->Advise(static_cast<IIYorlRasterSink *>(m_sink), &m_cookie);
                    m_point->Release(); // the point's references are the Raster's, which are ours
                }
                cpc->Release();
            }
        }
    }
    SetDirty(false);
}

CYorlRasterView::~CYorlRasterView() {
    if (m_sink) m_sink->view = nullptr;
    if (m_point && m_cookie) m_point->Unadvise(m_cookie);
    if (m_sink) m_sink->Release();
    m_bitmap = nullptr;
    if (m_inner) m_inner->Release();
}

HRESULT CreateView(IUnknown *outer, const IID &iid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *p = new (std::nothrow) CYorlRasterView(nullptr);
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->Constructed();
    if (SUCCEEDED(hr)) hr = p->InnerQueryInterface(iid, ppv);
    p->InnerRelease();
    return hr;
}

void *CYorlRasterView::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IYorlRasterView) return static_cast<IYorlRasterView *>(this);
    if (iid == IID_IYorlRaster && m_inner) {
        // the aggregated object's interface; the reference it took is the caller's to take again
        void *p = nullptr;
        if (FAILED(m_inner->QueryInterface(iid, &p)) || !p) return nullptr;
        static_cast<IUnknown *>(p)->Release();
        return p;
    }
    return ControlQueryItf(iid);
}

IYorlRaster *CYorlRasterView::RasterItf() {
    IYorlRaster *r = nullptr;
    if (!m_inner || FAILED(m_inner->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&r)))) return nullptr;
    return r;
}

// ---- the shared rules ----------------------------------------------------------------------------
HRESULT CYorlRasterView::Report(int status, SHORT *pRet, bool force) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{st.EnableMethodErrors, &CLSID_YorlRasterView, &IID_IYorlRasterView};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
}

HRESULT CYorlRasterView::Unbuilt(bool, SHORT *code) { return Report(-16, code); }

void CYorlRasterView::Stored(DISPID id) {
    SetModified();
    PropertyChanged(id);
}

void CYorlRasterView::Pending(uint32_t flags) {
    m_core.request |= flags;
    if (st.AutoRepaint && Window()) m_core.Repaint(false);
}

void CYorlRasterView::ViewOverflow() {
    // the error information is set and the conversion goes on with 0
    ICreateErrorInfo *c = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&c)) && c) {
        c->SetGUID(IID_IYorlRasterView);
        c->SetDescription(const_cast<LPOLESTR>(u"Overflow in converting float to long/int"));
        IErrorInfo *e = nullptr;
        if (SUCCEEDED(c->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&e))) && e) {
            SetErrorInfo(0, e);
            e->Release();
        }
        c->Release();
    }
}

// ---- the Raster's reports ------------------------------------------------------------------------
void CYorlRasterView::ReadBitmap() {
    m_bitmap = nullptr;
    IYorlRaster *r = RasterItf();
    if (!r) return;
    LONG value = 0;
    if (SUCCEEDED(r->get_Bitmap(&value)) && value) {
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(value, &view) == 1) m_bitmap = view.Bitmap();
    }
    r->Release();
}

void CYorlRasterView::OnRasterChange(LONG nChange, LONG r1, LONG r2) {
    uint32_t flags = static_cast<uint32_t>(nChange);
    if (flags & 256) flags |= yxview::kDim | yxview::kData | yxview::kPalette;
    ReadBitmap();
    if (flags) {
        if (flags & (256 | yxview::kDim)) {
            m_core.mask[yxview::kDst] = 0;
            m_core.AutoRects(false, nullptr, true);
        }
        m_core.CacheFacts();
        m_core.ApplyAutoSize();
        m_core.request |= flags & 0xFFu;
        m_core.Repaint(false);
    }
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Change(Events(), nChange, r1, r2);
}

void CYorlRasterView::OnRasterRgnChange() {
    if (!EventsFrozen()) _YorlRasterViewEventsFire::RgnChange(Events());
}

// ---- 19.101 members -------------------------------------------------------------------------------
HRESULT CYorlRasterView::get_Raster(IYorlRaster **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = RasterItf();
    return *p ? S_OK : E_NOINTERFACE;
}

HRESULT CYorlRasterView::put_BackColor(OLE_COLOR v) {
    PutBackColor(v);
    if (Window() && st.AutoRepaint) {
        InvalidateRect(Window(), nullptr, FALSE);
        UpdateWindow(Window());
    }
    Stored(-501);
    return S_OK;
}

HRESULT CYorlRasterView::get_BorderStyle(LONG *p) {
    if (!p) return E_POINTER;
    *p = st.BorderStyle;
    return S_OK;
}
HRESULT CYorlRasterView::put_BorderStyle(LONG v) {
    if (v < 0 || v > 1) return Reject();
    st.BorderStyle = v;
    YxComControl::PutBorderStyle(static_cast<SHORT>(v));
    if (st.ScaleMode != 0) RecomputeScale();
    Stored(-504);
    return S_OK;
}
HRESULT CYorlRasterView::get_Appearance(RasterViewAppearanceConstants *p) {
    if (!p) return E_POINTER;
    *p = static_cast<RasterViewAppearanceConstants>(st.Appearance);
    return S_OK;
}
HRESULT CYorlRasterView::put_Appearance(RasterViewAppearanceConstants v) {
    if (v < 0 || v > 1) return Reject();
    st.Appearance = v;
    YxComControl::PutAppearance(static_cast<SHORT>(v));
    if (st.ScaleMode != 0) RecomputeScale();
    Stored(-520);
    return S_OK;
}
HRESULT CYorlRasterView::put_Enabled(VARIANT_BOOL v) {
    if (!RequestEdit(-514)) return S_FALSE;
    PutEnabled(v);
    Stored(-514);
    InvalidateControl();
    return S_OK;
}
HRESULT CYorlRasterView::get_Window(LONG *p) {
    if (!p) return E_POINTER;
    *p = static_cast<LONG>(reinterpret_cast<intptr_t>(Window()));
    return S_OK;
}

HRESULT CYorlRasterView::get_EnableMethodErrors(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableMethodErrors;
    return S_OK;
}
HRESULT CYorlRasterView::put_EnableMethodErrors(VARIANT_BOOL v) {
    if (IYorlRaster *r = RasterItf()) {
        const HRESULT hr = r->put_EnableMethodErrors(v);
        r->Release();
        if (FAILED(hr)) return hr;
    }
    st.EnableMethodErrors = Norm(v);
    Stored(4);
    return S_OK;
}

// The scale values of the control's client size, pushed to the Raster in order.
void CYorlRasterView::RecomputeScale() {
    m_core.RecomputeScale();
    if (IYorlRaster *r = RasterItf()) {
        PushScale(r);
        r->Release();
    }
}
void CYorlRasterView::PushScale(IYorlRaster *r) {
    const SIZE c = m_core.ClientSizeWithBars();
    r->put_ScaleLeft(st.ScaleLeft);
    r->put_ScaleTop(st.ScaleTop);
    r->put_ScaleWidth(st.ScaleWidth);
    r->put_ScaleHeight(st.ScaleHeight);
    r->put_ClientX(c.cx);
    r->put_ClientY(c.cy);
    r->put_ScaleMode(static_cast<RasterScaleModeConstants>(st.ScaleMode));
}

HRESULT CYorlRasterView::get_ScaleMode(LONG *p) {
    if (!p) return E_POINTER;
    *p = st.ScaleMode;
    return S_OK;
}
HRESULT CYorlRasterView::put_ScaleMode(LONG v) {
    IYorlRaster *r = RasterItf();
    if (r) {
        const HRESULT hr = r->put_ScaleMode(static_cast<RasterScaleModeConstants>(v));
        if (FAILED(hr)) {
            r->Release();
            return hr;
        }
    }
    st.ScaleMode = static_cast<SHORT>(v);
    if (v != 0) {
        m_core.RecomputeScale();
        if (r) PushScale(r);
    }
    if (r) r->Release();
    Stored(5);
    return S_OK;
}

HRESULT CYorlRasterView::PutScaleValue(FLOAT *slot, FLOAT v, DISPID id, HRESULT (IYorlRaster::*put)(FLOAT)) {
    if (IYorlRaster *r = RasterItf()) {
        const HRESULT hr = (r->*put)(v);
        r->Release();
        if (FAILED(hr)) return hr;
    }
    *slot = v;
    put_ScaleMode(0);
    Stored(id);
    return S_OK;
}
#define YX_SCALE(N, ID)                                                                                          \
    HRESULT CYorlRasterView::get_Scale##N(FLOAT *p) {                                                          \
        if (!p) return E_POINTER;                                                                              \
        *p = st.Scale##N;                                                                                      \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlRasterView::put_Scale##N(FLOAT v) { return PutScaleValue(&st.Scale##N, v, ID, &IYorlRaster::put_Scale##N); }
YX_SCALE(Top, 6)
YX_SCALE(Left, 7)
YX_SCALE(Height, 8)
YX_SCALE(Width, 9)
#undef YX_SCALE

// ---- persistence -------------------------------------------------------------------------------
void CYorlRasterView::DoPropExchange(YxPropExchange &px) {
    USHORT major = 1, minor = 0;
    px.Version(&major, &minor);
    OLE_COLOR back = BackColor();
    px.Long(u"BackColor", reinterpret_cast<LONG *>(&back), static_cast<LONG>(0x8000000F));
    px.Long(u"BorderStyle", &st.BorderStyle, 1);
    px.Long(u"Appearance", &st.Appearance, 1);
    px.Bool(u"EnableMethodErrors", &st.EnableMethodErrors, true);
    px.Float(u"ScaleTop", &st.ScaleTop, 0);
    px.Float(u"ScaleLeft", &st.ScaleLeft, 0);
    px.Float(u"ScaleHeight", &st.ScaleHeight, 0);
    px.Float(u"ScaleWidth", &st.ScaleWidth, 0);
    px.Short(u"ScaleMode", &st.ScaleMode, 3);
    px.Bool(u"AutoRepaint", &st.AutoRepaint, true);
    px.Bool(u"AutoScroll", &st.AutoScroll, true);
    px.Bool(u"AutoSetRects", &st.AutoSetRects, true);
    px.Short(u"PaintSizeMode", &st.PaintSizeMode, 0);
    px.Float(u"PaintZoomFactor", &st.PaintZoomFactor, 100);
    px.Bool(u"BackErase", &st.BackErase, true);
    if (px.Loading()) PutBackColor(back);
}

// ---- the window -------------------------------------------------------------------------------------
void CYorlRasterView::OnActivated() {
    HWND w = Window();
    if (!w) return;
    SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    if (IYorlRaster *r = RasterItf()) {
        r->put_EnableMethodErrors(st.EnableMethodErrors);
        r->Release();
    }
    m_core.refW = m_core.refH = 0;
    RecomputeScale();
    HDC screen = GetDC(nullptr);
    if (screen) {
        m_core.screenDepth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
    }
    m_core.AutoRects(false, nullptr, true);
    m_core.RecomputeScrollBars();
}

void CYorlRasterView::OnSizeChanged() {
    m_core.SizeStep();
    if (IYorlRaster *r = RasterItf()) {
        PushScale(r);
        r->Release();
    }
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Resize(Events());
}

bool CYorlRasterView::OnWindowMessage(UINT msg, WPARAM wp, LPARAM, LRESULT *result) {
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (Enabled()) m_core.OnScrollMessage(msg == WM_VSCROLL, static_cast<int>(wp & 0xFFFF), static_cast<int>((wp >> 16) & 0xFFFF));
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Scroll(Events());
        *result = 0;
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    default: return false;
    }
}

// ---- the view core's host ---------------------------------------------------------------------------
void CYorlRasterView::ViewPaintNotification(SHORT pass, SHORT kind) {
    if (!EventsFrozen()) _YorlRasterViewEventsFire::PaintNotification(Events(), pass, kind);
}
void CYorlRasterView::ViewPainted() {
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Paint(Events(), static_cast<LONG>(reinterpret_cast<intptr_t>(m_paintDC)));
}

int CYorlRasterView::ProgressCallback(int percent, void *user) {
    auto *self = static_cast<CYorlRasterView *>(user);
    if (!self) return 1;
    if (self->st.EnableProgressStatus && !self->EventsFrozen())
        _YorlRasterViewEventsFire::ProgressStatus(self->Events(), static_cast<SHORT>(percent));
    return self->st.EnableProgressStatus ? 1 : -100;
}
void CYorlRasterView::ViewBeginProgress() {
    m_savedCallback = Y_GetStatusCallBack(&m_savedUser);
    if (st.EnableProgressStatus) Y_SetStatusCallBack(&CYorlRasterView::ProgressCallback, this);
}
void CYorlRasterView::ViewEndProgress(int) { Y_SetStatusCallBack(m_savedCallback, m_savedUser); }

int CYorlRasterView::ViewBorderPixels() const {
    return (st.BorderStyle == 1 ? 1 : 0) * GetSystemMetrics(SM_CXBORDER) + (st.Appearance == 1 ? 2 : 0) * GetSystemMetrics(SM_CXBORDER);
}

void CYorlRasterView::ViewApplyExtent(SIZE size) {
    // the content extent in HIMETRIC, then the position rectangle the site is told of
    HDC screen = GetDC(nullptr);
    const int dx = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96, dy = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    SIZEL hm{MulDiv(size.cx, 2540, dx > 0 ? dx : 96), MulDiv(size.cy, 2540, dy > 0 ? dy : 96)};
    SetExtent(DVASPECT_CONTENT, &hm);
    RECT rc{};
    if (!GetRectInContainer(&rc)) rc = RECT{0, 0, 0, 0};
    rc.right = rc.left + size.cx;
    rc.bottom = rc.top + size.cy;
    SetRectInContainer(&rc);
    if (Window()) SetFocus(Window());
}

} // namespace yxrasterview
