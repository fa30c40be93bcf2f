// The annotation menu object: a thin wrapper over one menu handle, addressed
// by item position, that reports its failures through the owning control.
#include "interact.h"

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
        const int n = IsMenu(m_menu) ? GetMenuItemCount(m_menu) : -1;
        if (n < 0) return Fail(nullptr);
        *p = static_cast<SHORT>(n);
        return S_OK;
    }
    HRESULT DeleteItem(SHORT i, SHORT *r) override {
        if (r) *r = 0;
        if (!Item(i) || !DeleteMenu(m_menu, static_cast<UINT>(i), MF_BYPOSITION)) return Fail(r);
        return S_OK;
    }
    HRESULT AddItem(BSTR text, SHORT type, LONG id, SHORT before, SHORT *r) override {
        if (r) *r = 0;
        if (!IsMenu(m_menu)) return Fail(r);
        const std::string t = Narrow(text);
        BOOL ok = FALSE;
        switch (type) {
        case 0: ok = InsertMenuA(m_menu, static_cast<UINT>(before), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(id), t.c_str()); break;
        case 1: ok = InsertMenuA(m_menu, static_cast<UINT>(before), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr); break;
        case 2: {
            HMENU sub = CreatePopupMenu();
            ok = sub && InsertMenuA(m_menu, static_cast<UINT>(before), MF_BYPOSITION | MF_POPUP,
                                    reinterpret_cast<UINT_PTR>(sub), t.c_str());
            if (!ok && sub) DestroyMenu(sub);
            break;
        }
        default: ok = InsertMenuA(m_menu, static_cast<UINT>(before), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(id), nullptr); break;
        }
        if (!ok) return Fail(r);
        return S_OK;
    }
    HRESULT GetSubMenu(SHORT i, IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        HMENU sub = Item(i) ? ::GetSubMenu(m_menu, i) : nullptr;
        if (!sub) return Fail(nullptr);
        *p = NewAnnMenu(sub, m_owner);
        return S_OK;
    }
    HRESULT get_ItemString(SHORT i, BSTR *p) override {
        if (!p) return E_POINTER;
        char buf[181] = {};
        if (!Item(i)) {
            *p = SysAllocString(u"");
            return Fail(nullptr);
        }
        GetMenuStringA(m_menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
        *p = Wide(buf);
        return S_OK;
    }
    HRESULT put_ItemString(SHORT i, BSTR v) override {
        if (!Item(i)) return Fail(nullptr);
        const UINT state = GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION);
        const std::string t = Narrow(v);
        HMENU sub = ::GetSubMenu(m_menu, i);
        const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
        const BOOL ok = sub ? ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP | keep,
                                          reinterpret_cast<UINT_PTR>(sub), t.c_str())
                            : ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | keep,
                                          GetMenuItemID(m_menu, i), t.c_str());
        return ok ? S_OK : Fail(nullptr);
    }
    HRESULT get_ItemID(SHORT i, LONG *p) override {
        if (!p) return E_POINTER;
        *p = -1;
        if (!Item(i)) return Fail(nullptr);
        const UINT state = GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION);
        *p = (state & (MF_POPUP | MF_SEPARATOR)) ? -1 : static_cast<LONG>(GetMenuItemID(m_menu, i));
        return S_OK;
    }
    HRESULT put_ItemID(SHORT i, LONG v) override {
        if (!Item(i)) return Fail(nullptr);
        const UINT state = GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & (MF_POPUP | MF_SEPARATOR)) return Fail(nullptr);
        char buf[181] = {};
        GetMenuStringA(m_menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
        const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
        return ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | keep, static_cast<UINT_PTR>(v), buf)
                   ? S_OK
                   : Fail(nullptr);
    }
    HRESULT get_ItemType(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Item(i)) return Fail(p);
        const UINT state = GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION);
        *p = ::GetSubMenu(m_menu, i) ? 2 : (state & MF_SEPARATOR) ? 1 : 0;
        return S_OK;
    }
    HRESULT get_ItemChecked(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Item(i)) return Fail(nullptr);
        *p = (GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ItemChecked(SHORT i, VARIANT_BOOL v) override {
        if (!Item(i)) return Fail(nullptr);
        CheckMenuItem(m_menu, static_cast<UINT>(i), MF_BYPOSITION | (v ? MF_CHECKED : MF_UNCHECKED));
        return S_OK;
    }
    HRESULT get_ItemEnabled(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Item(i)) return Fail(nullptr);
        const UINT state = GetMenuState(m_menu, static_cast<UINT>(i), MF_BYPOSITION);
        *p = (state & (MF_GRAYED | MF_DISABLED)) ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT put_ItemEnabled(SHORT i, VARIANT_BOOL v) override {
        if (!Item(i)) return Fail(nullptr);
        EnableMenuItem(m_menu, static_cast<UINT>(i), MF_BYPOSITION | (v ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
        return S_OK;
    }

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
    bool Item(SHORT i) const {
        if (!m_menu || !IsMenu(m_menu) || i < 0) return false;
        return i < GetMenuItemCount(m_menu);
    }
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
