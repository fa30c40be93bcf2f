// The annotation menu object: the shared menu items over one menu handle,
// addressed by position, reporting failures through the owning control.
#include "interact.h"
#include "menuitems.h"

#include <string>

namespace yxocx {
namespace {

class CAnnMenu final : public YxComObjectRoot, public IAnnMenuUnbuilt {
public:
    static constexpr bool kAggregatable = false;
    CAnnMenu(IUnknown *outer, HMENU menu = nullptr, CYorlCtrl *owner = nullptr)
        : YxComObjectRoot(outer), m_menu(menu), m_owner(owner) {
        if (m_owner) static_cast<IUnknown *>(static_cast<IOleObject *>(m_owner))->AddRef();
    }
    YX_COM_IUNKNOWN
    HRESULT Unbuilt(bool, SHORT *code) override { return Fail(code); }

    HRESULT get_Count(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        const int n = Items().Count();
        if (n < 0) return Fail(nullptr);
        *p = static_cast<SHORT>(n);
        return S_OK;
    }
    HRESULT DeleteItem(SHORT i, SHORT *r) override {
        if (r) *r = 0;
        return Items().Delete(i) ? S_OK : Fail(r);
    }
    HRESULT AddItem(BSTR text, SHORT type, LONG id, SHORT before, SHORT *r) override {
        if (r) *r = 0;
        return Items().Add(Narrow(text), type, id, before) ? S_OK : Fail(r);
    }
    HRESULT GetSubMenu(SHORT i, IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        HMENU sub = Items().Submenu(i);
        if (!sub) return Fail(nullptr);
        *p = NewAnnMenu(sub, m_owner);
        return S_OK;
    }
    HRESULT get_ItemString(SHORT i, BSTR *p) override {
        if (!p) return E_POINTER;
        if (!Items().Has(i)) {
            *p = SysAllocString(u"");
            return Fail(nullptr);
        }
        *p = Wide(Items().Text(i).c_str());
        return S_OK;
    }
    HRESULT put_ItemString(SHORT i, BSTR v) override { return Items().SetText(i, Narrow(v)) ? S_OK : Fail(nullptr); }
    HRESULT get_ItemID(SHORT i, LONG *p) override {
        if (!p) return E_POINTER;
        *p = -1;
        if (!Items().Has(i)) return Fail(nullptr);
        *p = static_cast<LONG>(Items().Id(i));
        return S_OK;
    }
    HRESULT put_ItemID(SHORT i, LONG v) override { return Items().SetId(i, v) ? S_OK : Fail(nullptr); }
    HRESULT get_ItemType(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Items().Has(i)) return Fail(p);
        *p = Items().TypeOf(i);
        return S_OK;
    }
    HRESULT get_ItemChecked(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Items().Has(i)) return Fail(nullptr);
        *p = Items().Checked(i) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ItemChecked(SHORT i, VARIANT_BOOL v) override { return Items().SetChecked(i, v != 0) ? S_OK : Fail(nullptr); }
    HRESULT get_ItemEnabled(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Items().Has(i)) return Fail(nullptr);
        *p = Items().Enabled(i) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ItemEnabled(SHORT i, VARIANT_BOOL v) override { return Items().SetEnabled(i, v != 0) ? S_OK : Fail(nullptr); }

protected:
    ~CAnnMenu() override {
        if (m_owner) static_cast<IUnknown *>(static_cast<IOleObject *>(m_owner))->Release();
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == DIID_IAnnMenu) return static_cast<IAnnMenu *>(this);
        return nullptr;
    }

private:
    static std::string Narrow(BSTR s) {
        std::string out;
        for (size_t i = 0; s && s[i]; ++i) out += static_cast<char>(s[i] < 0x100 ? s[i] : '?');
        return out;
    }
    static BSTR Wide(const char *s) {
        std::u16string w;
        for (const char *p = s; p && *p; ++p) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
        return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    yxview::MenuItems Items() const { return yxview::MenuItems(m_menu); }
    // A failure: status -13 through the owner; nothing without one.
    HRESULT Fail(SHORT *code) {
        if (code) *code = 20013;
        if (!m_owner) return S_OK;
        SHORT c = 0;
        return m_owner->ReportStatus(-13, false, false, code ? code : &c);
    }

    HMENU m_menu;
    CYorlCtrl *m_owner;
};

} // namespace

HRESULT CreateAnnMenuObject(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<CAnnMenu>(outer, iid, ppv); }

IDispatch *NewAnnMenu(HMENU menu, CYorlCtrl *owner) {
    IDispatch *d = nullptr;
    if (FAILED(YxComCreate<CAnnMenu>(nullptr, DIID_IAnnMenu, reinterpret_cast<void **>(&d), menu, owner))) return nullptr;
    return d;
}

} // namespace yxocx
