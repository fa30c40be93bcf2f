// The annotation tool bar object: the buttons an application configures, the
// engine's tool bar window made by Create, and every change pushed to it.
// An object made by its class factory has no owning control: its members
// answer "not available" and touch nothing.
#include "interact.h"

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
    HWND Window() const { return m_wnd; }
    bool AutoSet() const { return m_autoSetTool != 0; }
    void ForgetWindow() { m_wnd = nullptr; }
    void DestroyToolWindow() {
        if (m_wnd) {
            HWND w = m_wnd;
            m_wnd = nullptr;
            DestroyWindow(w);
        }
        ReleaseRecords();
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
        if (m_wnd) ShowWindow(m_wnd, v ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    HRESULT get_Tool(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (int s = Need(); s != 1) return Report(s);
        uint32_t tool = 0;
        const int s = Call(YX_ANN(Y_AnnGetToolBarChecked), m_wnd, &tool);
        if (s != 1) return Report(s);
        *p = static_cast<SHORT>(tool);
        return S_OK;
    }
    HRESULT put_Tool(SHORT v) override {
        if (!m_owner) return Report(-16);
        bool &guard = m_owner->ToolbarGuard();
        if (guard) return S_OK;
        guard = true;
        const int s = m_wnd ? Call(YX_ANN(Y_AnnSetToolBarChecked), m_wnd, static_cast<uint32_t>(static_cast<USHORT>(v))) : -317;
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
        *p = static_cast<SHORT>(m_count);
        return S_OK;
    }
    HRESULT put_ButtonCount(SHORT v) override {
        if (int s = Need(); s != 1) return Report(s);
        if (v < 0) return m_owner->InvalidIndex();
        if (!Grow(static_cast<uint32_t>(v))) return Report(-1);
        m_count = static_cast<uint32_t>(v);
        const int s = Refresh(0, true);
        return s == 1 ? S_OK : Report(s);
    }
    HRESULT get_ButtonColumns(SHORT *p) override { return Info(p, false); }
    HRESULT put_ButtonColumns(SHORT v) override { return PutShape(v, false); }
    HRESULT get_ButtonRows(SHORT *p) override { return Info(p, true); }
    HRESULT put_ButtonRows(SHORT v) override { return PutShape(v, true); }
    HRESULT get_hWnd(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_wnd));
        if (!m_owner) return Report(-16);
        return S_OK;
    }
    HRESULT Create(FLOAT x, FLOAT y, SHORT align, SHORT *r) override {
        if (r) *r = 0;
        if (!m_owner) return Report(-16, r);
        auto create = YX_ANN(Y_AnnCreateToolBar);
        if (!create) return Report(-16, r);
        if (m_wnd) {
            HWND w = m_wnd;
            m_wnd = nullptr;
            DestroyWindow(w);
        }
        POINT pt{m_owner->ScaleToPixels(x, false, false), m_owner->ScaleToPixels(y, false, true)};
        HWND made = nullptr;
        int s = create(m_owner->Window(), &pt, align, m_visible != 0, &made, m_count, m_count ? m_records : nullptr);
        if (s == 1 && made) {
            m_wnd = made;
            uint32_t n = 0;
            s = Call(YX_ANN(Y_AnnGetToolBarButtons), m_wnd, static_cast<ANNBUTTON *>(nullptr), &n);
            if (s == 1) {
                ReleaseRecords();
                m_records = static_cast<ANNBUTTON *>(std::calloc(std::max<uint32_t>(n, 1), sizeof(ANNBUTTON)));
                if (!m_records) {
                    s = -1;
                } else {
                    m_held = n;
                    s = n ? Call(YX_ANN(Y_AnnGetToolBarButtons), m_wnd, m_records, &n) : 1;
                    m_count = n;
                }
            }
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
        const int s = Call(YX_ANN(Y_AnnGetToolBarButtonVisible), m_wnd, b->tool, &v);
        *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return Report(s);
    }
    HRESULT put_ButtonVisible(SHORT i, VARIANT_BOOL v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        return Report(Call(YX_ANN(Y_AnnSetToolBarButtonVisible), m_wnd, b->tool, v ? TRUE : FALSE));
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
        if (!ValidTool(v)) return m_owner->InvalidValue();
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
        // the engine frees these lists with the C heap: they are made with it
        if (v == 1) {
            for (uint32_t k = 0; b->subTools && k < b->subToolCount; ++k) std::free(b->subTools[k].text);
            std::free(b->subTools);
            b->subTools = nullptr;
            b->subToolCount = 1;
        } else {
            const uint32_t n = static_cast<uint32_t>(v), had = b->subTools ? b->subToolCount : 0;
            for (uint32_t k = n; k < had; ++k) {
                std::free(b->subTools[k].text);
                b->subTools[k].text = nullptr;
            }
            auto *list = static_cast<ANNSUBTOOL *>(std::realloc(b->subTools, n * sizeof(ANNSUBTOOL)));
            if (!list) return Report(-1);
            for (uint32_t k = had; k < n; ++k) list[k] = ANNSUBTOOL{};
            b->subTools = list;
            b->flags |= ANNBUTTON_HASSUBTOOLS;
            b->subToolCount = n;
        }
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
        if (!ValidTool(v)) return m_owner->InvalidValue();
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
        *p = Wide(e->text);
        return S_OK;
    }
    HRESULT put_ButtonMenuText(SHORT i, SHORT t, BSTR v) override {
        ANNSUBTOOL *e = nullptr;
        if (HRESULT hr = Entry(i, t, &e); hr != S_OK) return hr;
        char *copy = Dup(v);
        if (!copy) return Report(-1);
        std::free(e->text);
        e->text = copy;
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
        *p = Wide(b->tooltipText);
        return S_OK;
    }
    HRESULT put_ButtonToolTipText(SHORT i, BSTR v) override {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        char *copy = Dup(v);
        if (!copy) return Report(-1);
        std::free(b->tooltipText);
        b->tooltipText = copy;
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
    static bool ValidTool(SHORT v) { return (v >= 0 && v <= 48) || (v >= 256 && v <= 512); }
    static BSTR Wide(const char *s) {
        std::u16string w;
        for (const char *p = s; p && *p; ++p) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
        return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    static char *Dup(BSTR v) {
        size_t n = 0;
        while (v && v[n]) ++n;
        auto *c = static_cast<char *>(std::malloc(n + 1));
        if (!c) return nullptr;
        for (size_t i = 0; i < n; ++i) c[i] = static_cast<char>(v[i] < 0x100 ? v[i] : '?');
        c[n] = 0;
        return c;
    }
    // 1 when the members can work, else the status they report.
    int Need() const { return !m_owner ? -16 : !m_wnd ? -317 : 1; }
    HRESULT Report(int status, SHORT *code = nullptr) {
        SHORT c = 0;
        if (!m_owner) {
            if (status >= 1) return S_OK;
            if (code) *code = static_cast<SHORT>(20000 - status);
            return YxComRaise(YX_CTL_E(20000 - status), u"Yorl", u"Yorl Error: Feature not available");
        }
        return m_owner->ReportStatus(status, false, false, code ? code : &c);
    }
    bool Grow(uint32_t index) {
        if (index < m_held) return true;
        auto *r = static_cast<ANNBUTTON *>(std::realloc(m_records, (index + 1) * sizeof(ANNBUTTON)));
        if (!r) return false;
        for (uint32_t k = m_held; k <= index; ++k) r[k] = ANNBUTTON{};
        m_records = r;
        m_held = index + 1;
        return true;
    }
    HRESULT Button(SHORT i, ANNBUTTON **out) {
        if (int s = Need(); s != 1) return Report(s);
        if (i < 0) return m_owner->InvalidIndex();
        if (!Grow(static_cast<uint32_t>(i))) return Report(-1);
        *out = &m_records[i];
        return S_OK;
    }
    HRESULT Entry(SHORT i, SHORT t, ANNSUBTOOL **out) {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        if (t < 0 || !b->subTools || static_cast<uint32_t>(t) >= b->subToolCount) return m_owner->InvalidIndex();
        *out = &b->subTools[t];
        return S_OK;
    }
    int Refresh(SHORT index, bool always) {
        if (!always && static_cast<uint32_t>(index) >= m_count) return 1;
        uint32_t checked = 0;
        Call(YX_ANN(Y_AnnGetToolBarChecked), m_wnd, &checked);
        const int s = Call(YX_ANN(Y_AnnSetToolBarButtons), m_wnd, static_cast<const ANNBUTTON *>(m_records), m_count);
        put_Tool(static_cast<SHORT>(checked));
        InvalidateRect(m_wnd, nullptr, TRUE);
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
        const int s = Call(YX_ANN(Y_AnnGetToolBarInfo), m_wnd, &info);
        if (s != 1) return Report(s);
        *p = static_cast<SHORT>(rows ? info.rows : info.columns);
        return S_OK;
    }
    HRESULT PutShape(SHORT v, bool rows) {
        if (int s = Need(); s != 1) return Report(s);
        if (v <= 0) return m_owner->InvalidValue();
        return Report(rows ? Call(YX_ANN(Y_AnnSetToolBarRows), m_wnd, static_cast<uint32_t>(v))
                           : Call(YX_ANN(Y_AnnSetToolBarColumns), m_wnd, static_cast<uint32_t>(v)));
    }
    void ReleaseRecords() {
        if (m_records) {
            if (auto f = YX_ANN(Y_AnnFreeToolBarButtons)) f(m_records, m_held);
            std::free(m_records);
        }
        m_records = nullptr;
        m_held = 0;
    }
    static int Notify(int code, BITMAPHANDOVER *block, void *owner) {
        auto *self = static_cast<CAnnToolbar *>(owner);
        (void)block;
        if (code == 1 || code == 3) {
            if (self && self->m_wnd) InvalidateRect(self->m_wnd, nullptr, TRUE);
            return 1;
        }
        return -16;
    }
    HRESULT GetBitmap(SHORT i, bool down, OLE_HANDLE *p) {
        if (!p) return E_POINTER;
        *p = 0;
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        struct_YORL_Bitmap *bm = down ? b->bitmapDown : b->bitmap;
        if (!bm || !(bm->uFlags & 1)) return S_OK;
        if (m_handOver.BuildHandOver(bm, &CAnnToolbar::Notify, this, 0)) *p = static_cast<OLE_HANDLE>(m_handOver.Value());
        return S_OK;
    }
    HRESULT PutBitmap(SHORT i, bool down, OLE_HANDLE v) {
        ANNBUTTON *b = nullptr;
        if (HRESULT hr = Button(i, &b); hr != S_OK) return hr;
        struct_YORL_Bitmap *&slot = down ? b->bitmapDown : b->bitmap;
        struct_YORL_Bitmap *other = down ? b->bitmap : b->bitmapDown;
        if (!v) {
            if (slot && slot != other) {
                Y_FreeBitmap(slot);
                std::free(slot);
            }
            slot = nullptr;
            return RefreshReport(i);
        }
        yxcom::HandOverView view;
        struct_YORL_Bitmap *src = yxcom::OpenHandOver(static_cast<LONG>(v), &view) == 1 ? view.Bitmap() : nullptr;
        int s = -13;
        if (src) {
            // up and down sharing one record get a record each
            if (!slot || slot == other) {
                slot = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
            } else {
                Y_FreeBitmap(slot);
            }
            s = slot ? (slot == src ? 1 : Y_CopyBitmap(slot, src)) : -1;
        }
        if (s != 1) return Report(s);
        return RefreshReport(i);
    }

    CYorlCtrl *m_owner;
    HWND m_wnd = nullptr;
    uint32_t m_count = 0;
    ANNBUTTON *m_records = nullptr;
    uint32_t m_held = 0;
    VARIANT_BOOL m_autoSetTool = VARIANT_TRUE;
    VARIANT_BOOL m_visible = VARIANT_TRUE;
    yxcom::HandOverBlock m_handOver;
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
