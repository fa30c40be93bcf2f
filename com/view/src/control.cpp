// The view control's core: the aggregated Raster and its sink, the shared
// rules (design mode, errors, notifications), the stock and scale members,
// persistence, the window and the view core's host.
#include "view.h"

#include "about.h"
#include "cursor.h"
#include "status.h"

#include <cmath>
#include <cstring>

namespace yxrasterview {

namespace {

const YxComControl::Info kInfo = {&CLSID_YorlRasterView, &YxComCoClass_YorlRasterView, &IID_IYorlRasterView,
                                  &DIID__YorlRasterViewEvents, u"YorlRasterView.YorlRasterView", 131473, 320, 240};

// Turns other non-zero values into VARIANT_TRUE: 1 becomes -1, so later comparisons with
// VARIANT_TRUE hold.
VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

} // namespace

HRESULT CYorlRasterView::AboutBox() {
    yxcom::ShowAboutBox(Window(), "About YorlRasterView", "Yorl Raster View Control (12.1)");
    return S_OK;
}

// ---- the sink ------------------------------------------------------------------------------
void *CRasterSink::QueryItf(const IID &iid) {
    // The event interface is answered with the custom sink interface, so the Raster's reports
    // arrive at Change and RgnChange below.
    if (iid == IID_IDispatch || iid == IID_IIYorlRasterSink || iid == DIID__YorlRasterEvents)
        return static_cast<IIYorlRasterSink *>(this);
    return nullptr;
}
HRESULT CRasterSink::Change(LONG nChange, LONG r1, LONG r2) {
    // The Raster may hold the sink longer than the control lives. The control's destructor clears
    // view, and from then on a report is accepted and does nothing.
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
    // -701 is the container's ambient background colour. If the container does not offer it, the
    // button face stays.
    if (GetAmbient(-701, VT_I4, &v)) back = static_cast<OLE_COLOR>(v.lVal);
    PutBackColor(back);
    // The base class is called directly because the control's own setters would also recompute the
    // scale and announce a change, and the inner Raster does not exist yet.
    YxComControl::PutBorderStyle(1);
    YxComControl::PutAppearance(1);
    m_mark.rubberVisible = VARIANT_TRUE;
    m_floater.visible = VARIANT_FALSE;
    // the animation background's record, empty until a client gives one
    m_animMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
    if (m_animMem) m_animBitmap = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_animMem));
    // the inner Raster: aggregated, the control its controlling unknown
    CLSID clsid{};
    // m_constructed keeps the first failure, and the steps that follow test it. CreateView asks
    // for the outcome, since a constructor cannot return one.
    m_constructed = CLSIDFromProgID(u"YorlRaster.YorlRaster.121", &clsid);
    IClassFactory *factory = nullptr;
    if (SUCCEEDED(m_constructed))
        m_constructed = CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    // A success without a factory is turned into a failure, so that the next step does not call
    // through a null pointer.
    if (SUCCEEDED(m_constructed) && !factory) m_constructed = E_FAIL;
    if (SUCCEEDED(m_constructed)) {
        // COM requires an aggregated object to be asked for IUnknown at creation. m_inner is
        // therefore the Raster's own unknown, which controls its lifetime, while interfaces
        // queried from it count their references on this control.
        m_constructed = factory->CreateInstance(OuterUnknown(), IID_IUnknown, reinterpret_cast<void **>(&m_inner));
        factory->Release();
    }
    if (SUCCEEDED(m_constructed) && m_inner) {
        void *p = nullptr;
        if (SUCCEEDED(CreateSink(nullptr, IID_IUnknown, &p))) {
            IUnknown *unk = static_cast<IUnknown *>(p);
            IIYorlRasterSink *itf = nullptr;
            unk->QueryInterface(IID_IIYorlRasterSink, reinterpret_cast<void **>(&itf));
            // After this release the reference from QueryInterface is the one left, and m_sink
            // owns it until the destructor.
            unk->Release();
            m_sink = static_cast<CRasterSink *>(itf);
            // A plain back pointer, not a counted reference: the control owns the sink, and
            // counting both ways would keep the two alive for good.
            m_sink->view = this;
            IConnectionPointContainer *cpc = nullptr;
            if (SUCCEEDED(m_inner->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)))) {
                if (SUCCEEDED(cpc->FindConnectionPoint(DIID__YorlRasterEvents, &m_point))) {
                    // The cookie identifies this connection and is what the destructor hands to
                    // Unadvise. m_point is kept as an uncounted pointer, so it may be used as long
                    // as m_inner is held.
                    m_point->Advise(static_cast<IIYorlRasterSink *>(m_sink), &m_cookie);
                    m_point->Release(); // the point's references are the Raster's, which are ours
                }
                cpc->Release();
            }
        }
    }
    // The setters above may have marked the control as changed, but a new control has nothing to
    // save yet.
    SetDirty(false);
}

CYorlRasterView::~CYorlRasterView() {
    EndPanAndMag();
    // Must run while the Raster still exists, because stopping a playback reads the Raster's
    // bitmap again.
    StopAnimation();
    if (m_animBitmap && (m_animBitmap->uFlags & 1)) Y_FreeBitmap(m_animBitmap);
    if (m_animMem) {
        GlobalUnlock(m_animMem);
        GlobalFree(m_animMem);
    }
    // Cleared before the connection is cut, so a report that arrives during the rest of the
    // teardown does not reach a half destroyed control.
    if (m_sink) m_sink->view = nullptr;
    // The connection point belongs to the Raster, so this has to precede the release of m_inner.
    if (m_point && m_cookie) m_point->Unadvise(m_cookie);
    if (m_sink) m_sink->Release();
    m_bitmap = nullptr;
    if (m_inner) m_inner->Release();
    if (m_cursor) DestroyCursor(m_cursor);
    if (m_mouseIcon) m_mouseIcon->Release();
    if (m_pan.icon) m_pan.icon->Release();
    if (m_pan.cursorPicture) m_pan.cursorPicture->Release();
    if (m_pan.cursor) DestroyCursor(m_pan.cursor);
    SysFreeString(m_pan.title);
    yxview::DeleteDropTarget(m_drop);
}

HRESULT CreateView(IUnknown *outer, const IID &iid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The control is itself the outer object of the Raster and does not take part in a further
    // aggregation.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *p = new (std::nothrow) CYorlRasterView(nullptr);
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->Constructed();
    if (SUCCEEDED(hr)) hr = p->InnerQueryInterface(iid, ppv);
    // Gives up the reference held since creation. On success the one that InnerQueryInterface took
    // for the caller keeps the control alive; on failure this was the last one and the control is
    // destroyed.
    p->InnerRelease();
    return hr;
}

void *CYorlRasterView::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IYorlRasterView) return static_cast<IYorlRasterView *>(this);
    if (iid == IID_IDropTarget) {
        // The drop target is made at the first request and then kept, so later requests get the
        // same object. The destructor deletes it.
        if (!m_drop) m_drop = yxview::NewDropTarget(*this);
        return m_drop;
    }
    // Through this a client can query the control for the Raster's interface and call the Raster
    // directly.
    if (iid == IID_IYorlRaster && m_inner) {
        // the aggregated object's interface; the reference it took is the caller's to take again
        void *p = nullptr;
        if (FAILED(m_inner->QueryInterface(iid, &p)) || !p) return nullptr;
        static_cast<IUnknown *>(p)->Release();
        return p;
    }
    return ControlQueryItf(iid);
}

// Returns a counted reference that the caller must release, or null when there is no inner Raster
// or it lacks the interface.
IYorlRaster *CYorlRasterView::RasterItf() {
    IYorlRaster *r = nullptr;
    if (!m_inner || FAILED(m_inner->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&r)))) return nullptr;
    return r;
}

// ---- the shared rules ----------------------------------------------------------------------------
HRESULT CYorlRasterView::Report(int status, SHORT *pRet, bool force) {
    // Property members have no place for a status code, so pRet may be null and the code then goes
    // into this throwaway.
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{st.EnableMethodErrors, &CLSID_YorlRasterView, &IID_IYorlRasterView};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
}

HRESULT CYorlRasterView::Unbuilt(bool, SHORT *code) { return Report(-16, code); }

void CYorlRasterView::Stored(DISPID id) {
    // The common last step of the setters: the change is marked for saving first, then the
    // container is told which property changed.
    SetModified();
    PropertyChanged(id);
}

void CYorlRasterView::Pending(uint32_t flags) {
    // The flags add up in the core's request. Without AutoRepaint or without a window they simply
    // wait there for a later repaint.
    m_core.request |= flags;
    if (st.AutoRepaint && Window()) m_core.Repaint(false);
}

void CYorlRasterView::ViewOverflow() {
    // the error information is set and the conversion goes on with 0
    ICreateErrorInfo *c = nullptr;
    // SetErrorInfo takes its own reference, so both interface pointers are released here. If no
    // error object can be made, the overflow passes without error information.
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
    // Cleared first, so that a failure on the way leaves null and not a pointer to a bitmap that
    // may be gone. The pointer is borrowed: the bitmap stays the Raster's.
    m_bitmap = nullptr;
    IYorlRaster *r = RasterItf();
    if (!r) return;
    LONG value = 0;
    if (SUCCEEDED(r->get_Bitmap(&value)) && value) {
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(value, &view) == 1) m_bitmap = view.Bitmap();
    }
    r->Release();
    NoteAnimationFacts();
}

void CYorlRasterView::OnRasterChange(LONG nChange, LONG r1, LONG r2) {
    uint32_t flags = static_cast<uint32_t>(nChange);
    // A change with bit 256 counts as new dimensions, data and palette together, whether or not
    // the Raster set those flags too.
    if (flags & 256) flags |= yxview::kDim | yxview::kData | yxview::kPalette;
    if (flags && m_playback && m_frameAppended) {
        // the changes of a load that appends frames to the playback (the
        // Raster finding its list grown, then the load's new bitmap): it goes
        // on playing
        if (flags & 256) m_frameAppended = false;
        m_core.AutoRects(false, nullptr, true);
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Change(Events(), nChange, r1, r2);
        return;
    }
    // A change value of 0 leaves a playback running and asks for no repaint, yet the bitmap is
    // still read again and the event still fires.
    if (flags) StopAnimation();
    ReadBitmap();
    if (flags) BitmapSwitched();
    if (flags) {
        // New dimensions drop the destination's mask and set the rectangles anew. A change of data
        // or palette alone keeps them.
        if (flags & (256 | yxview::kDim)) {
            m_core.mask[yxview::kDst] = 0;
            m_core.AutoRects(false, nullptr, true);
        }
        m_core.CacheFacts();
        m_core.ApplyAutoSize();
        // Bit 256 falls outside the mask and is not a paint request; what it stands for was added
        // as separate flags above. The repaint that follows does not depend on AutoRepaint.
        m_core.request |= flags & 0xFFu;
        m_core.Repaint(false);
    }
    // Fired last, so a handler that asks the control finds the state after the change.
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Change(Events(), nChange, r1, r2);
}

void CYorlRasterView::OnRasterRgnChange() {
    if (!EventsFrozen()) _YorlRasterViewEventsFire::RgnChange(Events());
}

// ---- the Raster, stock and scale members ------------------------------------------------------
HRESULT CYorlRasterView::get_Raster(IYorlRaster **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    // During a playback the view shows its own target and not the Raster's bitmap, so the Raster
    // is refused with -2. Otherwise the reference RasterItf takes passes to the caller.
    if (m_playback) return Report(-2, nullptr);
    *p = RasterItf();
    return *p ? S_OK : E_NOINTERFACE;
}

HRESULT CYorlRasterView::put_BackColor(OLE_COLOR v) {
    PutBackColor(v);
    if (Window() && st.AutoRepaint) {
        // No erasing is requested, since WM_ERASEBKGND is answered without drawing. UpdateWindow
        // then paints at once instead of waiting for the queue.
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
    // The border takes room from the client area, so derived scale values must be computed again.
    // In mode 0 the scale values are the client's own and stay.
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
    // The container may refuse the edit. The property then stays as it was and the caller gets
    // S_FALSE, which is not an error.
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

HRESULT CYorlRasterView::get_MousePointer(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_mousePointer;
    return S_OK;
}
HRESULT CYorlRasterView::put_MousePointer(LONG v) {
    if (v < 0 || v > 99) return Reject();
    // 16 is stored as 99, so a client that sets 16 reads back 99.
    m_mousePointer = v == 16 ? 99 : v;
    // Applied at once in a running container; otherwise the pointer is set when WM_SETCURSOR next
    // arrives.
    if (Window() && AmbientUserMode()) yxcom::SetPointerCursor(m_mousePointer, m_mouseIcon, &m_cursor);
    Stored(-521);
    return S_OK;
}
HRESULT CYorlRasterView::get_MouseIcon(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_mouseIcon;
    // The caller gets its own reference. Without an icon the result is null and still S_OK.
    if (m_mouseIcon) m_mouseIcon->AddRef();
    return S_OK;
}
// The control keeps a copy of its own; the container may refuse the change.
HRESULT CYorlRasterView::put_MouseIcon(IDispatch *v) {
    if (!RequestEdit(-522)) return S_FALSE;
    IDispatch *copy = yxcom::CopyPicture(v);
    // A null v clears the icon and is not an error. The copy is made before the old icon is
    // released, so a picture that cannot be copied leaves the old one in place.
    if (v && !copy) return Reject();
    if (m_mouseIcon) m_mouseIcon->Release();
    m_mouseIcon = copy;
    Stored(-522);
    InvalidateControl();
    return S_OK;
}

HRESULT CYorlRasterView::get_EnableMethodErrors(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableMethodErrors;
    return S_OK;
}
HRESULT CYorlRasterView::put_EnableMethodErrors(VARIANT_BOOL v) {
    // The Raster is set first, and its refusal ends the call before the control's value changes,
    // which keeps the two settings in step.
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
    // The mode is pushed last, so the one in st is in force at the end, whatever the Raster does
    // with its mode when single scale values are set.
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
        // The Raster judges the mode: if it refuses, its error is returned and the control keeps
        // the old mode.
        const HRESULT hr = r->put_ScaleMode(static_cast<RasterScaleModeConstants>(v));
        if (FAILED(hr)) {
            r->Release();
            return hr;
        }
    }
    st.ScaleMode = static_cast<SHORT>(v);
    // Mode 0 means values chosen by the client, so they are neither computed nor pushed. Other
    // modes derive them from the client size and pass them on.
    if (v != 0) {
        m_core.RecomputeScale();
        if (r) PushScale(r);
    }
    if (r) r->Release();
    Stored(5);
    return S_OK;
}

// Shared by the four scale setters: slot is the field in st and put the matching member of the
// Raster. The Raster goes first, so a refused value is not stored.
HRESULT CYorlRasterView::PutScaleValue(FLOAT *slot, FLOAT v, DISPID id, HRESULT (IYorlRaster::*put)(FLOAT)) {
    if (IYorlRaster *r = RasterItf()) {
        const HRESULT hr = (r->*put)(v);
        r->Release();
        if (FAILED(hr)) return hr;
    }
    *slot = v;
    // Setting one value by hand turns the scale into a custom one. Since mode 0 skips the
    // recomputation, the value just stored survives; with 3 here it would be overwritten.
    put_ScaleMode(0);
    Stored(id);
    return S_OK;
}
// Makes the getter and setter of one scale member. The getter reads st; the setter leaves the work
// to PutScaleValue.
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
namespace {

// The property map: saved names in order, each read and written through the
// control's own dispatch (so loading runs every setter with its checks).
struct MapEntry {
    const char16_t *name;
    DISPID id;
    VARTYPE vt; // VT_EMPTY: a picture
    // A double can hold the default of each numeric type in the table. Strings and pictures do not
    // use it.
    double def;
};
// The order matters when loading. The setters of the four scale values switch ScaleMode to 0, so
// ScaleMode has to follow them: with a saved mode of 3 the values load first, the mode drops to 0,
// and the last entry of the group brings back 3 and computes the scale.
const MapEntry kMap[80] = {
    {u"BackColor", -501, VT_I4, static_cast<double>(0x8000000F)}, {u"BorderStyle", -504, VT_I4, 1},
    {u"Appearance", -520, VT_I4, 1}, {u"MousePointer", -521, VT_I4, 0}, {u"MouseIcon", -522, VT_EMPTY, 0},
    {u"EnableMethodErrors", 4, VT_BOOL, -1}, {u"ScaleTop", 6, VT_R4, 0}, {u"ScaleLeft", 7, VT_R4, 0},
    {u"ScaleHeight", 8, VT_R4, 0}, {u"ScaleWidth", 9, VT_R4, 0}, {u"ScaleMode", 5, VT_I4, 3},
    {u"AutoRepaint", 10, VT_BOOL, -1}, {u"AutoScroll", 11, VT_BOOL, -1}, {u"AutoSetRects", 12, VT_BOOL, -1},
    {u"ForePalette", 29, VT_BOOL, 0}, {u"EnablePaint", 30, VT_BOOL, -1}, {u"PaintDither", 32, VT_I4, 0},
    {u"BitonalScaling", 33, VT_I4, 0}, {u"PaintPalette", 34, VT_I4, 0}, {u"PaintZoomFactor", 36, VT_R4, 100},
    {u"PaintSizeUseDPI", 37, VT_BOOL, 0}, {u"PaintSizeMode", 35, VT_I4, 0}, {u"PaintRgnOnly", 38, VT_BOOL, 0},
    {u"PaintContrast", 39, VT_I2, 0}, {u"PaintGamma", 40, VT_I2, 100}, {u"PaintIntensity", 41, VT_I2, 0},
    {u"BackErase", 2, VT_BOOL, -1}, {u"PaintScaling", 42, VT_I4, 0}, {u"AutoSize", 43, VT_BOOL, 0},
    {u"FrameThickness", 44, VT_R4, 0}, {u"FrameColor", 45, VT_I4, 0}, {u"FrameInnerStyle", 46, VT_I4, 0},
    {u"FrameInnerThickness", 47, VT_R4, 0}, {u"FrameInnerHiliteColor", 48, VT_I4, 0xFFFFFF},
    {u"FrameInnerShadowColor", 49, VT_I4, 0x808080}, {u"FrameOuterStyle", 50, VT_I4, 0},
    {u"FrameOuterThickness", 51, VT_R4, 0}, {u"FrameOuterHiliteColor", 52, VT_I4, 0xFFFFFF},
    {u"FrameOuterShadowColor", 53, VT_I4, 0x808080}, {u"AutoPan", 54, VT_BOOL, 0},
    {u"EnableZoomInRect", 55, VT_BOOL, -1}, {u"PanWinX", 66, VT_R4, 0}, {u"PanWinY", 67, VT_R4, 0},
    {u"PanWinWidth", 68, VT_R4, 150}, {u"PanWinHeight", 69, VT_R4, 150}, {u"PanWinRectColor", 70, VT_I4, 0x0000FF},
    {u"PanWinTitle", 71, VT_BSTR, 0}, {u"PanWinSysMenu", 72, VT_BOOL, -1}, {u"PanWinPaintPalette", 73, VT_I4, 0},
    {u"PanWinBitonalScaling", 74, VT_I4, 0}, {u"PanWinPaintDither", 75, VT_I4, 0},
    {u"PanWinPaintScaling", 76, VT_I4, 0}, {u"PanWinIcon", 77, VT_EMPTY, 0}, {u"PanWinCursor", 78, VT_EMPTY, 0},
    {u"PanWinPointer", 79, VT_I4, 0}, {u"PaintEffect", 96, VT_I2, 0}, {u"TransitionStyle", 97, VT_I4, 0},
    {u"TransitionEffect", 98, VT_I2, 0}, {u"GradientStyle", 99, VT_I2, 0}, {u"GradientStartColor", 100, VT_I4, 0},
    {u"GradientEndColor", 101, VT_I4, 0}, {u"GradientSteps", 102, VT_I2, 0}, {u"PatternStyle", 103, VT_I4, 0},
    {u"PatternForeColor", 104, VT_I4, 0}, {u"PatternBackColor", 105, VT_I4, 0}, {u"PaintPass", 106, VT_I2, 1},
    {u"EffectGrain", 108, VT_I2, 5}, {u"EffectDelay", 109, VT_I2, 0}, {u"WandSize", 110, VT_I2, 0},
    {u"WandColor", 111, VT_I4, 0}, {u"PaintNotificationDelay", 112, VT_I2, 0},
    {u"EnableProgressEvent", 113, VT_BOOL, -1}, {u"PaintEffectMaxPasses", 107, VT_I2, 1},
    {u"AutoAnimate", 148, VT_BOOL, 0}, {u"AutoAnimationLoop", 150, VT_I4, 0}, {u"PaintWhileLoad", 159, VT_BOOL, 0},
    {u"TransitionDelay", 170, VT_I2, 0}, {u"PaintTransitionPass", 171, VT_I2, 1},
    {u"PaintTransitionMaxPasses", 172, VT_I2, 1}, {u"OleDropAutoLoad", 175, VT_BOOL, 0}};

// The string default is allocated here, so the caller must clear the result with VariantClear.
VARIANT Default(const MapEntry &e) {
    VARIANT v;
    VariantInit(&v);
    v.vt = e.vt;
    switch (e.vt) {
    case VT_BOOL: v.boolVal = e.def ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I2: v.iVal = static_cast<SHORT>(e.def); break;
    // The detour through 64 bits keeps the bits of colours above the signed range: 0x8000000F is
    // 2147483663, which does not fit a LONG, and narrowing it gives -2147483633 with the same
    // bits.
    case VT_I4: v.lVal = static_cast<LONG>(static_cast<int64_t>(e.def)); break;
    case VT_R4: v.fltVal = static_cast<FLOAT>(e.def); break;
    case VT_BSTR: v.bstrVal = SysAllocString(u"PanWindow"); break;
    default: v.vt = VT_EMPTY; break;
    }
    return v;
}

// Gives the address of the value inside the VARIANT, so it is good while v lives and keeps its
// type. VT_I4 takes the default branch.
void *ValueOf(VARIANT &v) {
    switch (v.vt) {
    case VT_BOOL: return &v.boolVal;
    case VT_I2: return &v.iVal;
    case VT_R4: return &v.fltVal;
    case VT_BSTR: return &v.bstrVal;
    default: return &v.lVal;
    }
}

} // namespace

HRESULT CYorlRasterView::OwnGet(DISPID id, VARIANT *out) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Goes through Invoke like a call from a script, so saving sees the values a client would
    // read.
    return static_cast<IYorlRasterView *>(this)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr,
                                                        nullptr);
}

HRESULT CYorlRasterView::OwnPut(DISPID id, VARIANT value) {
    // Automation expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
    // The VARIANT is passed as a shallow copy, so the caller still owns its contents and clears
    // them.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&value, &named, 1, 1};
    return static_cast<IYorlRasterView *>(this)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr,
                                                        nullptr);
}

// One pass serves both directions: when saving, values are read from the control before the
// exchange; when loading, they are put into it afterwards.
void CYorlRasterView::DoPropExchange(YxPropExchange &px) {
    USHORT major = 1, minor = 0;
    px.Version(&major, &minor);
    for (const MapEntry &e : kMap) {
        if (e.vt == VT_EMPTY) {
            IDispatch *pic = nullptr;
            if (!px.Loading()) {
                VARIANT cur;
                VariantInit(&cur);
                if (SUCCEEDED(OwnGet(e.id, &cur)) && cur.vt == VT_DISPATCH && cur.pdispVal) {
                    pic = cur.pdispVal;
                    // Clearing cur gives back the getter's reference, so pic needs one of its own
                    // to last through the exchange.
                    pic->AddRef();
                }
                VariantClear(&cur);
            }
            px.Picture(e.name, &pic);
            if (px.Loading()) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_DISPATCH;
                // v borrows the reference of pic and is not cleared; the release below gives it up
                // once. A null picture is put as well, which removes an icon set earlier.
                v.pdispVal = pic;
                OwnPut(e.id, v);
            }
            if (pic) pic->Release();
            continue;
        }
        // v starts as the default, so a property that cannot be read or converted is saved with
        // its default value.
        VARIANT def = Default(e), v = Default(e);
        if (!px.Loading()) {
            VARIANT cur;
            VariantInit(&cur);
            // Getters may answer with another type than the saved one, so the value is converted
            // in place to the type of the entry.
            if (SUCCEEDED(OwnGet(e.id, &cur)) && SUCCEEDED(VariantChangeType(&cur, &cur, 0, e.vt))) {
                VariantClear(&v);
                // The contents move from cur to v. Clearing cur as well would free a string twice,
                // which is why that happens in the other branch alone.
                v = cur;
            } else {
                VariantClear(&cur);
            }
        }
        px.Prop(e.name, e.vt, ValueOf(v), &def);
        // a value a setter refuses leaves the property as it was
        if (px.Loading()) OwnPut(e.id, v);
        VariantClear(&v);
        VariantClear(&def);
    }
    // The setters run by the load have marked the control as modified, though it now matches what
    // was saved.
    if (px.Loading()) SetDirty(false);
}

// ---- the window -------------------------------------------------------------------------------------
void CYorlRasterView::OnActivated() {
    HWND w = Window();
    if (!w) return;
    // both bars hidden: the scroll-bar step shows them when the picture needs them
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    if (IYorlRaster *r = RasterItf()) {
        // The Raster gets the control's setting again at activation, so both report errors alike.
        r->put_EnableMethodErrors(st.EnableMethodErrors);
        r->Release();
    }
    m_core.refW = m_core.refH = 0;
    RecomputeScale();
    HDC screen = GetDC(nullptr);
    if (screen) {
        // Colour depth is bits per pixel times planes: 32 bits in 1 plane give 32, and 1 bit in 4
        // planes gives 4.
        m_core.screenDepth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
    }
    m_core.AutoRects(false, nullptr, true);
    m_core.RecomputeScrollBars();
    RegisterDrop(m_dropAllowed != VARIANT_FALSE);
}

void CYorlRasterView::OnSizeChanged() {
    m_core.SizeStep();
    if (IYorlRaster *r = RasterItf()) {
        // Comes after SizeStep, so the Raster gets the scale values and client size as they stand
        // after the change. The Resize event follows when both are up to date.
        PushScale(r);
        r->Release();
    }
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Resize(Events());
}

// True means the message is dealt with and *result is its answer; false lets the default handling
// go on.
bool CYorlRasterView::OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
    switch (msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The low word of wp is the scroll code and the high word the thumb position, which is
        // thus limited to 16 bits. A disabled control does not scroll, but the event still fires.
        if (Enabled()) m_core.OnScrollMessage(msg == WM_VSCROLL, static_cast<int>(wp & 0xFFFF), static_cast<int>((wp >> 16) & 0xFFFF));
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Scroll(Events());
        *result = 0;
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_QUERYNEWPALETTE:
        *result = m_core.QueryNewPalette(true);
        return true;
    case WM_PALETTECHANGED:
        // wp names the window that changed the palette, which lets a window tell its own change
        // from another's.
        m_core.PaletteChanged(reinterpret_cast<HWND>(wp));
        *result = 0;
        return true;
    case WM_GETDLGCODE:
        *result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        return true;
    case WM_SETFOCUS:
        if (InPlaceActive()) {
            IOleClientSite *site = nullptr;
            if (SUCCEEDED(GetClientSite(&site)) && site) {
                IOleControlSite *cs = nullptr;
                if (SUCCEEDED(site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void **>(&cs))) && cs) {
                    // The container learns here that the control has the focus. The message still
                    // goes on to the default handling.
                    cs->OnFocus(TRUE);
                    cs->Release();
                }
                site->Release();
            }
        }
        return false;
    case WM_CLOSE:
        EndPanAndMag();
        return false;
    case WM_DESTROY:
        // The window handle is still valid here, so whatever hangs on it is undone now: the drop
        // registration, the timers and a running playback. The control can outlive its window, and
        // its destructor then finds the playback already stopped.
        EndPanAndMag();
        if (m_dropRegistered) RevokeDragDrop(Window());
        m_dropRegistered = false;
        m_client.Drop(Window());
        KillTimer(Window(), yxview::Marking::kFrameTimer);
        StopAnimation();
        m_zoom.End();
        return false;
    case WM_MOVE:
        // what shows through a transparent control moved with it
        if (st.Transparent && Window()) yxview::RedrawRequest(Window(), 0x55, nullptr);
        return false;
    case WM_SETCURSOR:
        // design mode and other hit codes: the default handling
        if ((lp & 0xFFFF) != HTCLIENT || !AmbientUserMode()) return false;
        // If no cursor could be set, the default handling chooses one.
        if (!yxcom::SetPointerCursor(m_mousePointer, m_mouseIcon, &m_cursor)) return false;
        *result = TRUE;
        return true;
    default: return OnInputMessage(msg, wp, lp, result);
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
    // The library calls a plain function, so the control comes back through the user pointer.
    // Without one the answer is 1 and no event fires.
    if (!self) return 1;
    if (self->st.EnableProgressStatus && !self->EventsFrozen())
        _YorlRasterViewEventsFire::ProgressStatus(self->Events(), static_cast<SHORT>(percent));
    // Read again after the event: a handler that turns EnableProgressStatus off changes the answer
    // of this same call from 1 to -100.
    return self->st.EnableProgressStatus ? 1 : -100;
}
void CYorlRasterView::ViewBeginProgress() {
    // The library's previous callback is put aside for ViewEndProgress to restore. There is one
    // place for it, so the two calls must come in pairs and not nested.
    m_savedCallback = Y_GetStatusCallBack(&m_savedUser);
    if (st.EnableProgressStatus) Y_SetStatusCallBack(&CYorlRasterView::ProgressCallback, this);
}
// Restores the saved callback even if none was installed at the start; in that case it sets the
// same one again.
void CYorlRasterView::ViewEndProgress(int) { Y_SetStatusCallBack(m_savedCallback, m_savedUser); }

int CYorlRasterView::ViewBorderPixels() const {
    // The plain border counts one border width and the 3D appearance two. With both on and
    // SM_CXBORDER at 1 the result is 3 pixels.
    return (st.BorderStyle == 1 ? 1 : 0) * GetSystemMetrics(SM_CXBORDER) + (st.Appearance == 1 ? 2 : 0) * GetSystemMetrics(SM_CXBORDER);
}

void CYorlRasterView::ViewApplyExtent(SIZE size) {
    // the content extent in HIMETRIC, then the position rectangle the site is told of
    HDC screen = GetDC(nullptr);
    const int dx = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96, dy = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // An inch has 2540 HIMETRIC units, so at 96 dots per inch 320 pixels become 8467 after
    // rounding. 96 also stands in when the screen's resolution cannot be read.
    SIZEL hm{MulDiv(size.cx, 2540, dx > 0 ? dx : 96), MulDiv(size.cy, 2540, dy > 0 ? dy : 96)};
    SetExtent(DVASPECT_CONTENT, &hm);
    RECT rc{};
    // The top left corner stays where the container has it and the size alone changes. If the
    // position is unknown, the rectangle starts at 0, 0.
    if (!GetRectInContainer(&rc)) rc = RECT{0, 0, 0, 0};
    rc.right = rc.left + size.cx;
    rc.bottom = rc.top + size.cy;
    SetRectInContainer(&rc);
    if (Window()) SetFocus(Window());
}

} // namespace yxrasterview
