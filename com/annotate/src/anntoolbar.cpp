// The annotation tool bar object: the engine's floating tool bar over a
// raster view, its buttons described by the client. A click on a button
// reaches the annotation object attached to the same view through the
// view's events; the annotation object's own tool changes come back here
// the same way and check the matching button.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "annotate.h"

#include "scale.h"
#include "status.h"
#include "toolbuttons.h"
#include "viewlink.h"

#include <yx/yxannotate.h>
#include <yx/yxcomobj.h>

#include <new>

namespace yxann {
namespace {

using yxview::ToolButtons;

constexpr UINT kAnnEventMessage = 1536;
constexpr LONG kToolAnnounced = 22;
constexpr DISPID kViewWindow = -515, kViewRaster = 1;
constexpr LONG kToolGuard = 0x100; // State bit: a Tool put is under way
constexpr int kNoWindow = -317;

const yxview::ToolBarCalls kCalls = {Y_AnnSetToolBarButtons, Y_AnnGetToolBarButtons, Y_AnnFreeToolBarButtons};

class AnnToolBar;

// The sink on the view's events: only the engine's notifications count.
class ToolBarSink final : public YxComDispatchImpl<IYorlToolbarRasterViewSink>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    ToolBarSink() : YxComObjectRoot(nullptr) {}
    YX_COM_IUNKNOWN

    void Point(AnnToolBar *owner) { m_owner = owner; }
    HRESULT YxAnnEvent(LONG uMsg, LONG wParam, LONG lParam) override;

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlToolbarRasterViewSink || iid == yxcom::kRasterViewEventsIid)
            return static_cast<IYorlToolbarRasterViewSink *>(this);
        return nullptr;
    }

private:
    AnnToolBar *m_owner = nullptr; // cleared when the tool bar object lets the view go
};

class AnnToolBar final : public YxComDispatchImpl<IYorlRasterAnnToolBar>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit AnnToolBar(IUnknown *outer) : YxComObjectRoot(outer) {}
    ~AnnToolBar() override {
        Detach();
        m_buttons.Release(kCalls);
    }
    YX_COM_IUNKNOWN

    // ---- from the view ----------------------------------------------------------------------
    void OnEngineEvent(LONG msg, LONG wParam, LONG lParam) {
        if (static_cast<UINT>(msg) != kAnnEventMessage) return;
        if (wParam == ANN_EVENT_TOOLDESTROY) {
            // only our own window's end: one we destroy ourselves is forgotten first
            HWND w = m_buttons.Window();
            if (w && lParam == static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)))) {
                m_buttons.SetWindow(nullptr);
                Detach();
            }
        } else if (wParam == kToolAnnounced) {
            put_Tool(static_cast<SHORT>(lParam));
        }
    }

    // ---- members ----------------------------------------------------------------------------
    HRESULT get_Tool(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!WindowOk()) return Hr(kNoWindow);
        uint32_t tool = 0;
        const int s = Y_AnnGetToolBarChecked(m_buttons.Window(), &tool);
        if (s != 1) return Hr(s);
        *p = static_cast<SHORT>(tool);
        return S_OK;
    }
    HRESULT put_Tool(SHORT v) override {
        if (v == static_cast<SHORT>(ANN_TOOL_VIDEO)) return Hr(-16);
        if (m_state & kToolGuard) return S_OK;
        m_state |= kToolGuard;
        const int s = WindowOk() ? Y_AnnSetToolBarChecked(m_buttons.Window(), static_cast<uint32_t>(static_cast<USHORT>(v)))
                                 : kNoWindow;
        m_state &= ~kToolGuard;
        return Hr(s);
    }
    HRESULT get_ButtonCount(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!WindowOk()) return Hr(kNoWindow);
        *p = static_cast<SHORT>(m_buttons.Count());
        return S_OK;
    }
    HRESULT put_ButtonCount(SHORT v) override {
        if (!WindowOk()) return Hr(kNoWindow);
        if (v <= 0) return S_OK;
        if (!m_buttons.Grow(static_cast<uint32_t>(v))) return Hr(-1);
        m_buttons.SetCount(static_cast<uint32_t>(v));
        Push();
        return S_OK;
    }
    HRESULT get_ButtonColumns(SHORT *p) override { return Info(p, false); }
    HRESULT put_ButtonColumns(SHORT v) override { return PutShape(v, false); }
    HRESULT get_ButtonRows(SHORT *p) override { return Info(p, true); }
    HRESULT put_ButtonRows(SHORT v) override { return PutShape(v, true); }
    HRESULT get_ToolBarhWnd(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        *p = WindowOk() ? static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_buttons.Window())) : 0;
        return S_OK;
    }
    HRESULT get_ButtonVisible(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        if (!WindowOk()) return Hr(kNoWindow);
        // the engine takes the index as a tool and finds the button carrying it
        BOOL v = FALSE;
        const int s = Y_AnnGetToolBarButtonVisible(m_buttons.Window(), static_cast<uint32_t>(static_cast<USHORT>(i)), &v);
        if (s != 1) return Hr(s);
        *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ButtonVisible(SHORT i, VARIANT_BOOL v) override {
        if (!WindowOk()) return Hr(kNoWindow);
        return Hr(Y_AnnSetToolBarButtonVisible(m_buttons.Window(), static_cast<uint32_t>(static_cast<USHORT>(i)),
                                               v ? TRUE : FALSE));
    }
    HRESULT get_ButtonTool(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Index(i, &b); !b) return FAILED(hr) ? hr : S_FALSE;
        *p = static_cast<SHORT>(b->tool);
        return S_OK;
    }
    HRESULT put_ButtonTool(SHORT i, SHORT v) override {
        if (!ToolButtons::ValidTool(v)) return Hr(-13);
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        b->tool = static_cast<uint32_t>(v);
        return Pushed(i);
    }
    HRESULT get_ButtonToolCount(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Index(i, &b); !b) return FAILED(hr) ? hr : Hr(0); // a bad index: status 0
        *p = static_cast<SHORT>(b->subToolCount);
        return S_OK;
    }
    HRESULT put_ButtonToolCount(SHORT i, SHORT v) override {
        if (v <= 0) return Hr(-13);
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        if (int s = ToolButtons::SetMenuToolCount(*b, v); s != 1) return Hr(s);
        return Pushed(i);
    }
    HRESULT get_ButtonMenuTool(SHORT i, SHORT t, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        *p = static_cast<SHORT>(e->tool);
        return S_OK;
    }
    HRESULT put_ButtonMenuTool(SHORT i, SHORT t, SHORT v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        if (!ToolButtons::ValidTool(v)) return Hr(-13);
        e->tool = static_cast<uint32_t>(v);
        return Pushed(i);
    }
    HRESULT get_ButtonMenuTextID(SHORT i, SHORT t, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        *p = static_cast<SHORT>(e->textId);
        return S_OK;
    }
    HRESULT put_ButtonMenuTextID(SHORT i, SHORT t, SHORT v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        e->textId = v;
        return Pushed(i);
    }
    HRESULT get_ButtonMenuText(SHORT i, SHORT t, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        *p = ToolButtons::TextOf(e->text);
        return S_OK;
    }
    HRESULT put_ButtonMenuText(SHORT i, SHORT t, BSTR v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Item(i, t, &e); !e) return hr;
        if (ToolButtons::SetText(e->text, v) != 1) return Hr(-1);
        return Pushed(i);
    }
    HRESULT get_ButtonBitmapDown(SHORT i, OLE_HANDLE *p) override { return GetBitmap(i, true, p); }
    HRESULT put_ButtonBitmapDown(SHORT i, OLE_HANDLE v) override { return PutBitmap(i, true, v); }
    HRESULT get_ButtonBitmapUp(SHORT i, OLE_HANDLE *p) override { return GetBitmap(i, false, p); }
    HRESULT put_ButtonBitmapUp(SHORT i, OLE_HANDLE v) override { return PutBitmap(i, false, v); }
    HRESULT get_ButtonToolTipTextID(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = -1;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Index(i, &b); !b) return FAILED(hr) ? hr : Hr(0); // -1 and status 0
        *p = static_cast<SHORT>(b->tooltipTextId);
        return S_OK;
    }
    HRESULT put_ButtonToolTipTextID(SHORT i, SHORT v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        b->tooltipTextId = v;
        return Pushed(i);
    }
    HRESULT get_ButtonToolTipText(SHORT i, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Index(i, &b); !b) return FAILED(hr) ? hr : S_OK;
        *p = ToolButtons::TextOf(b->tooltipText);
        return S_OK;
    }
    HRESULT put_ButtonToolTipText(SHORT i, BSTR v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        if (ToolButtons::SetText(b->tooltipText, v) != 1) return Hr(-1);
        return Pushed(i);
    }
    HRESULT put_AnnParentRasterView(IDispatch *view) override;
    HRESULT get_Visible(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = m_visible;
        return S_OK;
    }
    HRESULT put_Visible(VARIANT_BOOL v) override {
        m_visible = v ? VARIANT_TRUE : VARIANT_FALSE;
        if (WindowOk()) ShowWindow(m_buttons.Window(), v ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    HRESULT get_State(LONG *p) override {
        if (!p) return E_POINTER;
        *p = m_state;
        return S_OK;
    }
    HRESULT put_State(LONG v) override {
        m_state = v;
        return S_OK;
    }
    HRESULT Create(FLOAT x, FLOAT y, SHORT align, SHORT *r) override;
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = m_methodErrors;
        return S_OK;
    }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = v ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterAnnToolBar) return static_cast<IYorlRasterAnnToolBar *>(this);
        return nullptr;
    }

private:
    HRESULT Ret(int status, SHORT *r) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError({m_methodErrors, &CLSID_YorlRasterAnnToolBar, &IID_IYorlRasterAnnToolBar},
                                        status, r ? r : &scratch, false);
    }
    HRESULT Hr(int status) { return Ret(status, nullptr); }

    // The window check: a handle that is still a window, else forgotten.
    bool WindowOk() {
        if (m_buttons.Window() && IsWindow(m_buttons.Window())) return true;
        m_buttons.SetWindow(nullptr);
        return false;
    }
    // The index check. The entry, or null with what the member answers:
    // the window check's report, else S_OK for a bad index, the gets' own
    // answer; indexes count from 0.
    HRESULT Index(SHORT i, ANNBUTTON **out) {
        *out = nullptr;
        if (!WindowOk()) return Hr(kNoWindow);
        if (i < 0) return S_OK;
        *out = m_buttons.Entry(static_cast<uint32_t>(i));
        return *out ? S_OK : Hr(-1);
    }
    // As Index for the puts: a bad index is reported (-13).
    HRESULT IndexPut(SHORT i, ANNBUTTON **out) {
        const HRESULT hr = Index(i, out);
        if (*out || FAILED(hr) || !m_buttons.Window()) return hr;
        return i < 0 ? Hr(-13) : hr;
    }
    HRESULT Item(SHORT i, SHORT t, ANNSUBTOOL **out) {
        *out = nullptr;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        *out = ToolButtons::MenuTool(*b, t);
        return *out ? S_OK : Hr(-13);
    }
    // The push: the buttons to the window and a repaint; its failure is
    // reported but leaves the member's answer alone.
    void Push() {
        if (const int s = m_buttons.Push(kCalls, FALSE); s != 1) Hr(s);
    }
    HRESULT Pushed(SHORT i) {
        if (static_cast<uint32_t>(i) < m_buttons.Count()) Push();
        return S_OK;
    }
    HRESULT Info(SHORT *p, bool rows) {
        if (!p) return E_POINTER;
        *p = 0;
        if (!WindowOk()) return Hr(kNoWindow);
        ANNTOOLBARINFO info{};
        const int s = Y_AnnGetToolBarInfo(m_buttons.Window(), &info);
        if (s != 1) return Hr(s);
        *p = static_cast<SHORT>(rows ? info.rows : info.columns);
        return S_OK;
    }
    HRESULT PutShape(SHORT v, bool rows) {
        if (v <= 0) return Hr(-13);
        if (!WindowOk()) return Hr(kNoWindow);
        const auto n = static_cast<uint32_t>(v);
        return Hr(rows ? Y_AnnSetToolBarRows(m_buttons.Window(), n) : Y_AnnSetToolBarColumns(m_buttons.Window(), n));
    }
    HRESULT GetBitmap(SHORT i, bool down, OLE_HANDLE *p) {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Index(i, &b); !b) return hr;
        *p = static_cast<OLE_HANDLE>(m_buttons.Bitmap(*b, down));
        return S_OK;
    }
    HRESULT PutBitmap(SHORT i, bool down, OLE_HANDLE v) {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = IndexPut(i, &b); !b) return hr;
        if (const int s = m_buttons.SetBitmap(*b, down, static_cast<LONG>(v)); s != 1) return Hr(s);
        return Pushed(i);
    }
    void DestroyToolWindow() {
        HWND w = m_buttons.Window();
        m_buttons.SetWindow(nullptr); // its end is then no detaching news
        if (w && IsWindow(w)) DestroyWindow(w);
    }
    // Unadvised from the view and let it go; the window stays.
    void ReleaseView();
    // The view let go and the tool bar window destroyed.
    void Detach();

    VARIANT_BOOL m_methodErrors = VARIANT_FALSE;
    HWND m_parent = nullptr;
    yxcom::ScaleSettings m_scale;
    ToolButtons m_buttons;
    VARIANT_BOOL m_visible = VARIANT_TRUE;
    LONG m_state = 0;
    IDispatch *m_view = nullptr;
    ToolBarSink *m_sink = nullptr;
    DWORD m_cookie = 0;
};

void AnnToolBar::ReleaseView() {
    if (!m_view) return;
    if (m_sink) m_sink->Point(nullptr);
    IConnectionPointContainer *cpc = nullptr;
    if (m_cookie && SUCCEEDED(m_view->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))) &&
        cpc) {
        IConnectionPoint *cp = nullptr;
        if (SUCCEEDED(cpc->FindConnectionPoint(yxcom::kRasterViewEventsIid, &cp)) && cp) {
            cp->Unadvise(m_cookie);
            cp->Release();
        }
        cpc->Release();
    }
    m_cookie = 0;
    m_sink = nullptr;
    m_view->Release();
    m_view = nullptr;
}

void AnnToolBar::Detach() {
    ReleaseView();
    DestroyToolWindow();
    m_parent = nullptr;
}

HRESULT AnnToolBar::put_AnnParentRasterView(IDispatch *view) {
    ReleaseView();
    if (!view) {
        Detach();
        return S_OK;
    }
    IUnknown *typed = nullptr;
    if (FAILED(view->QueryInterface(yxcom::kRasterViewIid, reinterpret_cast<void **>(&typed))) || !typed)
        return Hr(-13);
    typed->Release();
    view->AddRef();
    m_view = view;
    m_parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(LongProperty(view, kViewWindow))));
    // a tool bar window moves along to the new view
    if (WindowOk() && m_parent) Y_AnnSetToolBarParent(m_buttons.Window(), m_parent);

    auto *sink = new (std::nothrow) ToolBarSink;
    if (!sink) return S_OK;
    IConnectionPointContainer *cpc = nullptr;
    IConnectionPoint *cp = nullptr;
    if (SUCCEEDED(view->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))) && cpc &&
        SUCCEEDED(cpc->FindConnectionPoint(yxcom::kRasterViewEventsIid, &cp)) && cp &&
        SUCCEEDED(cp->Advise(static_cast<IYorlToolbarRasterViewSink *>(sink), &m_cookie))) {
        sink->Point(this); // the connection point holds the sink from here on
        m_sink = sink;
    } else {
        m_cookie = 0; // not reported
    }
    if (cp) cp->Release();
    if (cpc) cpc->Release();
    static_cast<IYorlToolbarRasterViewSink *>(sink)->Release();
    return S_OK;
}

HRESULT AnnToolBar::Create(FLOAT x, FLOAT y, SHORT align, SHORT *r) {
    if (!m_parent) return Ret(-13, r);
    DestroyToolWindow();
    VARIANT raster;
    if (GetProperty(m_view, kViewRaster, VT_DISPATCH, &raster)) {
        IYorlRaster *typed = nullptr;
        if (raster.pdispVal) raster.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&typed));
        if (typed) {
            yxcom::ReadRasterScale<RasterScaleModeConstants>(typed, &m_scale);
            typed->Release();
        }
        VariantClear(&raster);
    }
    const yxcom::ScaleErrorSource src{&CLSID_YorlRasterAnnToolBar, &IID_IYorlRasterAnnToolBar};
    POINT pt{yxcom::ScaleToPixels(m_scale, x, false, yxcom::Axis::X, nullptr, src),
             yxcom::ScaleToPixels(m_scale, y, false, yxcom::Axis::Y, nullptr, src)};
    HWND made = nullptr;
    const uint32_t count = m_buttons.Count();
    int s = Y_AnnCreateToolBar(m_parent, &pt, align, m_visible != 0, &made, count, count ? m_buttons.Entry(0) : nullptr);
    if (s == 1 && made) {
        m_buttons.SetWindow(made);
        s = m_buttons.ReadBack(kCalls);
    } else if (s == 1) {
        s = -13;
    }
    return Ret(s, r);
}

HRESULT ToolBarSink::YxAnnEvent(LONG uMsg, LONG wParam, LONG lParam) {
    if (m_owner) m_owner->OnEngineEvent(uMsg, wParam, lParam);
    return S_OK;
}

} // namespace

HRESULT CreateAnnToolBar(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<AnnToolBar>(outer, iid, ppv); }

} // namespace yxann
