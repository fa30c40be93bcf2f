// The annotation tool bar object: the buttons an application configures, the
// engine's tool bar window made by Create, and every change pushed to it.
// An object made by its class factory has no owning control: its members
// answer "not available" and touch nothing.
#include "interact.h"

#include "toolbuttons.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yxocx {

#define YX_ANN(name) (m_owner ? m_owner->Ann<decltype(&name)>(#name) : nullptr)

class CAnnToolbar final : public YxComObjectRoot, public IAnnToolbarUnbuilt {
public:
    static constexpr bool kAggregatable = false;
    explicit CAnnToolbar(IUnknown *outer, CYorlCtrl *owner = nullptr) : YxComObjectRoot(outer), m_owner(owner) {}
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool, SHORT *code) override {
        if (code) *code = 20016;
        return YxComRaise(YX_CTL_E(20016), u"Yorl", u"Yorl Error: Feature not available");
    }

    void Unbind() {
        DestroyToolWindow();
        m_owner = nullptr;
    }
    HWND Window() const { return m_buttons.Window(); }
    bool AutoSet() const { return m_autoSetTool != 0; }
    void ForgetWindow() { m_buttons.SetWindow(nullptr); }
    void DestroyToolWindow() {
        if (HWND w = m_buttons.Window()) {
            m_buttons.SetWindow(nullptr);
            DestroyWindow(w);
        }
        m_buttons.Release(Calls());
    }

    // ---- members ----
    HRESULT get_Visible(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!m_owner) return Report(-16);
        *p = m_visible;
        return S_OK;
    }
    HRESULT put_Visible(VARIANT_BOOL v) override {
        if (!m_owner) return Report(-16);
        m_visible = v ? VARIANT_TRUE : VARIANT_FALSE;
        if (HWND w = m_buttons.Window()) ShowWindow(w, v ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    HRESULT get_Tool(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (int s = Need(); s != 1) return Report(s);
        uint32_t tool = 0;
        const int s = Call(YX_ANN(Y_AnnGetToolBarChecked), m_buttons.Window(), &tool);
        if (s != 1) return Report(s);
        *p = static_cast<SHORT>(tool);
        return S_OK;
    }
    HRESULT put_Tool(SHORT v) override {
        if (!m_owner) return Report(-16);
        bool &guard = m_owner->ToolbarGuard();
        if (guard) return S_OK;
        guard = true;
        HWND w = m_buttons.Window();
        const int s = w ? Call(YX_ANN(Y_AnnSetToolBarChecked), w, static_cast<uint32_t>(static_cast<USHORT>(v))) : -317;
        guard = false;
        return Report(s);
    }
    HRESULT get_AutoSetTool(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!m_owner) return Report(-16);
        *p = m_autoSetTool;
        return S_OK;
    }
    HRESULT put_AutoSetTool(VARIANT_BOOL v) override {
        if (!m_owner) return Report(-16);
        m_autoSetTool = v ? VARIANT_TRUE : VARIANT_FALSE;
        m_owner->SetModified();
        return S_OK;
    }
    HRESULT get_ButtonCount(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (int s = Need(); s != 1) return Report(s);
        *p = static_cast<SHORT>(m_buttons.Count());
        return S_OK;
    }
    HRESULT put_ButtonCount(SHORT v) override {
        if (int s = Need(); s != 1) return Report(s);
        if (v < 0) return m_owner->InvalidIndex();
        if (!m_buttons.Grow(static_cast<uint32_t>(v))) return Report(-1);
        m_buttons.SetCount(static_cast<uint32_t>(v));
        const int s = Refresh(0, true);
        return s == 1 ? S_OK : Report(s);
    }
    HRESULT get_ButtonColumns(SHORT *p) override { return Info(p, false); }
    HRESULT put_ButtonColumns(SHORT v) override { return PutShape(v, false); }
    HRESULT get_ButtonRows(SHORT *p) override { return Info(p, true); }
    HRESULT put_ButtonRows(SHORT v) override { return PutShape(v, true); }
    HRESULT get_hWnd(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_buttons.Window()));
        if (!m_owner) return Report(-16);
        return S_OK;
    }
    HRESULT Create(FLOAT x, FLOAT y, SHORT align, SHORT *r) override {
        if (r) *r = 0;
        if (!m_owner) return Report(-16, r);
        auto create = YX_ANN(Y_AnnCreateToolBar);
        if (!create) return Report(-16, r);
        if (HWND w = m_buttons.Window()) {
            m_buttons.SetWindow(nullptr);
            DestroyWindow(w);
        }
        POINT pt{m_owner->ScaleToPixels(x, false, false), m_owner->ScaleToPixels(y, false, true)};
        HWND made = nullptr;
        const uint32_t count = m_buttons.Count();
        int s = create(m_owner->Window(), &pt, align, m_visible != 0, &made, count, count ? m_buttons.Entry(0) : nullptr);
        if (s == 1 && made) {
            m_buttons.SetWindow(made);
            s = m_buttons.ReadBack(Calls());
        } else if (s == 1) {
            s = -13;
        }
        return Report(s, r);
    }
    HRESULT get_ButtonVisible(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        BOOL v = FALSE;
        const int s = Call(YX_ANN(Y_AnnGetToolBarButtonVisible), m_buttons.Window(), b->tool, &v);
        *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return Report(s);
    }
    HRESULT put_ButtonVisible(SHORT i, VARIANT_BOOL v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        return Report(Call(YX_ANN(Y_AnnSetToolBarButtonVisible), m_buttons.Window(), b->tool, v ? TRUE : FALSE));
    }
    HRESULT get_ButtonTool(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        *p = static_cast<SHORT>(b->tool);
        return S_OK;
    }
    HRESULT put_ButtonTool(SHORT i, SHORT v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        if (!yxview::ToolButtons::ValidTool(v)) return m_owner->InvalidValue();
        b->tool = static_cast<uint32_t>(v);
        return RefreshReport(i);
    }
    HRESULT get_ButtonToolCount(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        *p = static_cast<SHORT>(b->subToolCount);
        return S_OK;
    }
    HRESULT put_ButtonToolCount(SHORT i, SHORT v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        if (v < 1) return m_owner->InvalidValue();
        if (int st = yxview::ToolButtons::SetMenuToolCount(*b, v); st != 1) return Report(st);
        return RefreshReport(i);
    }
    HRESULT get_ButtonMenuTool(SHORT i, SHORT t, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        *p = static_cast<SHORT>(e->tool);
        return S_OK;
    }
    HRESULT put_ButtonMenuTool(SHORT i, SHORT t, SHORT v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        if (!yxview::ToolButtons::ValidTool(v)) return m_owner->InvalidValue();
        e->tool = static_cast<uint32_t>(v);
        return RefreshReport(i);
    }
    HRESULT get_ButtonMenuTextID(SHORT i, SHORT t, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        *p = static_cast<SHORT>(e->textId);
        return S_OK;
    }
    HRESULT put_ButtonMenuTextID(SHORT i, SHORT t, SHORT v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        if (v < -1 || v > 291) return m_owner->InvalidValue();
        e->textId = v;
        return RefreshReport(i);
    }
    HRESULT get_ButtonMenuText(SHORT i, SHORT t, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) {
            *p = SysAllocString(u"");
            return hr;
        }
        *p = yxview::ToolButtons::TextOf(e->text);
        return S_OK;
    }
    HRESULT put_ButtonMenuText(SHORT i, SHORT t, BSTR v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        if (yxview::ToolButtons::SetText(e->text, v) != 1) return Report(-1);
        return RefreshReport(i);
    }
    HRESULT get_ButtonBitmapDown(SHORT i, OLE_HANDLE *p) override { return GetBitmap(i, true, p); }
    HRESULT put_ButtonBitmapDown(SHORT i, OLE_HANDLE v) override { return PutBitmap(i, true, v); }
    HRESULT get_ButtonBitmapUp(SHORT i, OLE_HANDLE *p) override { return GetBitmap(i, false, p); }
    HRESULT put_ButtonBitmapUp(SHORT i, OLE_HANDLE v) override { return PutBitmap(i, false, v); }
    HRESULT get_ButtonToolTipTextID(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        *p = static_cast<SHORT>(b->tooltipTextId);
        return S_OK;
    }
    HRESULT put_ButtonToolTipTextID(SHORT i, SHORT v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        if (v < -1 || v > 291) return m_owner->InvalidValue();
        b->tooltipTextId = v;
        return RefreshReport(i);
    }
    HRESULT get_ButtonToolTipText(SHORT i, BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) {
            *p = SysAllocString(u"");
            return hr;
        }
        *p = yxview::ToolButtons::TextOf(b->tooltipText);
        return S_OK;
    }
    HRESULT put_ButtonToolTipText(SHORT i, BSTR v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        if (yxview::ToolButtons::SetText(b->tooltipText, v) != 1) return Report(-1);
        return RefreshReport(i);
    }

protected:
    ~CAnnToolbar() override {
        DestroyToolWindow();
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == DIID_IAnnToolbar) return static_cast<IAnnToolbar *>(this);
        return nullptr;
    }

private:
    template <class F, class... A> static int Call(F f, A... a) { return f ? f(a...) : -16; }
    yxview::ToolBarCalls Calls() const {
        return {YX_ANN(Y_AnnSetToolBarButtons), YX_ANN(Y_AnnGetToolBarButtons), YX_ANN(Y_AnnFreeToolBarButtons)};
    }
    // 1 when the members can work, else the status they report.
    int Need() const { return !m_owner ? -16 : !m_buttons.Window() ? -317 : 1; }
    HRESULT Report(int status, SHORT *code = nullptr) {
        SHORT c = 0;
        if (!m_owner) {
            if (status >= 1) return S_OK;
            if (code) *code = static_cast<SHORT>(20000 - status);
            return YxComRaise(YX_CTL_E(20000 - status), u"Yorl", u"Yorl Error: Feature not available");
        }
        return m_owner->ReportStatus(status, false, false, code ? code : &c);
    }
    HRESULT Button(SHORT i, ANNBUTTON **out) {
        if (int s = Need(); s != 1) return Report(s);
        if (i < 0) return m_owner->InvalidIndex();
        *out = m_buttons.Entry(static_cast<uint32_t>(i));
        return *out ? S_OK : Report(-1);
    }
    HRESULT Entry(SHORT i, SHORT t, ANNSUBTOOL **out) {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        *out = yxview::ToolButtons::MenuTool(*b, t);
        return *out ? S_OK : m_owner->InvalidIndex();
    }
    int Refresh(SHORT index, bool always) {
        if (!always && static_cast<uint32_t>(index) >= m_buttons.Count()) return 1;
        uint32_t checked = 0;
        Call(YX_ANN(Y_AnnGetToolBarChecked), m_buttons.Window(), &checked);
        const int s = m_buttons.Push(Calls(), TRUE);
        put_Tool(static_cast<SHORT>(checked));
        return s;
    }
    HRESULT RefreshReport(SHORT i) {
        const int s = Refresh(i, false);
        return s == 1 ? S_OK : Report(s);
    }
    HRESULT Info(SHORT *p, bool rows) {
        if (!p) return E_POINTER;
        *p = 0;
        if (int s = Need(); s != 1) return Report(s);
        ANNTOOLBARINFO info{};
        const int s = Call(YX_ANN(Y_AnnGetToolBarInfo), m_buttons.Window(), &info);
        if (s != 1) return Report(s);
        *p = static_cast<SHORT>(rows ? info.rows : info.columns);
        return S_OK;
    }
    HRESULT PutShape(SHORT v, bool rows) {
        if (int s = Need(); s != 1) return Report(s);
        if (v <= 0) return m_owner->InvalidValue();
        HWND w = m_buttons.Window();
        return Report(rows ? Call(YX_ANN(Y_AnnSetToolBarRows), w, static_cast<uint32_t>(v))
                           : Call(YX_ANN(Y_AnnSetToolBarColumns), w, static_cast<uint32_t>(v)));
    }
    HRESULT GetBitmap(SHORT i, bool down, OLE_HANDLE *p) {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        *p = static_cast<OLE_HANDLE>(m_buttons.Bitmap(*b, down));
        return S_OK;
    }
    HRESULT PutBitmap(SHORT i, bool down, OLE_HANDLE v) {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        const int s = m_buttons.SetBitmap(*b, down, static_cast<LONG>(v));
        if (s != 1) return Report(s);
        return RefreshReport(i);
    }

    CYorlCtrl *m_owner;
    VARIANT_BOOL m_autoSetTool = VARIANT_TRUE;
    VARIANT_BOOL m_visible = VARIANT_TRUE;
    yxview::ToolButtons m_buttons;
};

HRESULT CreateAnnToolbarObject(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CAnnToolbar>(outer, iid, ppv);
}

CAnnToolbar *NewEmbeddedToolbar(CYorlCtrl *owner) {
    auto *t = new (std::nothrow) CAnnToolbar(nullptr, owner);
    return t; // holds the creator's reference
}
void ReleaseEmbeddedToolbar(CAnnToolbar *t) {
    if (!t) return;
    t->Unbind();
    t->Release();
}
IDispatch *ToolbarDispatch(CAnnToolbar *t) {
    IDispatch *d = nullptr;
    t->QueryInterface(DIID_IAnnToolbar, reinterpret_cast<void **>(&d));
    return d;
}
HWND ToolbarWindow(CAnnToolbar *t) { return t ? t->Window() : nullptr; }
bool ToolbarAutoSetTool(CAnnToolbar *t) { return t && t->AutoSet(); }
void ToolbarForgetWindow(CAnnToolbar *t) {
    if (t) t->ForgetWindow();
}
void ToolbarDestroyWindow(CAnnToolbar *t) {
    if (t) t->DestroyToolWindow();
}
HRESULT ToolbarPutTool(CAnnToolbar *t, SHORT tool) { return t ? t->put_Tool(tool) : S_OK; }

} // namespace yxocx
