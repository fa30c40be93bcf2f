// The annotation menu object: a client's view of a menu handle (the context
// menu the annotation object announces with AnnMenu), edited by position
// through the menu items the controls share. It never owns the menu.
#include "annotate.h"

#include "convert.h"
#include "menuitems.h"
#include "status.h"

#include <yx/yxcomobj.h>

#include <string>

namespace yxann {
namespace {

// Works as a thin view: each member wraps m_menu in a fresh MenuItems for the one call, so nothing
// about the items is cached and a menu destroyed elsewhere is noticed at the next use.
class AnnMenu final : public YxComDispatchImpl<IYorlRasterAnnMenu>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit AnnMenu(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN

    HRESULT get_Count(SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        // The out value already holds its neutral answer here, so a dead menu yields 0 together
        // with the -13 status.
        if (!Live()) return Hr(-13);
        *p = static_cast<SHORT>(Items().Count());
        return S_OK;
    }
    HRESULT get_ItemString(SHORT i, BSTR *p) override {
        if (!p) return E_POINTER;
        // The failing path still allocates an empty string, so the caller gets a BSTR to free
        // whichever way the call ends.
        if (!Live() || !Items().Has(i)) {
            *p = SysAllocString(u"");
            return Hr(-13);
        }
        *p = yxcom::AnsiBstr(Items().Text(i).c_str());
        return S_OK;
    }
    HRESULT put_ItemString(SHORT i, BSTR v) override {
        // A null BSTR counts as empty text. The length comes from the BSTR itself, not from a
        // terminator.
        const std::string text = v ? YxComAnsi(v, SysStringLen(v)) : std::string();
        return Live() && Items().SetText(i, text) ? S_OK : Hr(-13);
    }
    HRESULT get_ItemID(SHORT i, LONG *p) override {
        if (!p) return E_POINTER;
        *p = -1;
        if (!Live()) return Hr(-13);
        const long id = Items().Id(i);
        // An id of -1 is read as "no such item" and becomes the -13 status; *p keeps its preset
        // -1.
        if (id == -1) return Hr(-13);
        *p = static_cast<LONG>(id);
        return S_OK;
    }
    HRESULT put_ItemID(SHORT i, LONG v) override { return Live() && Items().SetId(i, v) ? S_OK : Hr(-13); }
    HRESULT get_ItemType(SHORT i, SHORT *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!Live() || !Items().Has(i)) return Hr(-13);
        *p = Items().TypeOf(i);
        return S_OK;
    }
    HRESULT get_ItemChecked(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        if (!Live() || !Items().Has(i)) return Hr(-13);
        *p = Items().Checked(i) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ItemChecked(SHORT i, VARIANT_BOOL v) override {
        return Live() && Items().SetChecked(i, v != 0) ? S_OK : Hr(-13);
    }
    HRESULT get_ItemEnabled(SHORT i, VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        if (!Live() || !Items().Has(i)) return Hr(-13);
        *p = Items().Enabled(i) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_ItemEnabled(SHORT i, VARIANT_BOOL v) override {
        return Live() && Items().SetEnabled(i, v != 0) ? S_OK : Hr(-13);
    }
    // Live() stands first in the chain, so a missing menu gives -13 without an edit being tried.
    HRESULT DeleteItem(SHORT i, SHORT *r) override { return Ret(Live() && Items().Delete(i) ? 1 : -13, r); }
    HRESULT AddItem(BSTR text, SHORT type, LONG id, SHORT before, SHORT *r) override {
        const std::string t = text ? YxComAnsi(text, SysStringLen(text)) : std::string();
        return Ret(Live() && Items().Add(t, type, id, before) ? 1 : -13, r);
    }
    HRESULT GetSubMenu(SHORT i, IDispatch **pp, SHORT *r) override {
        if (pp) *pp = nullptr;
        HMENU sub = Live() ? Items().Submenu(i) : nullptr;
        if (!sub) return Ret(-13, r);
        // The submenu gets an object of the same class. Its creation reference is held in made and
        // dropped at the end; a caller who passed pp then holds the one QueryInterface added, and
        // without pp the new object goes away again.
        IYorlRasterAnnMenu *made = nullptr;
        if (FAILED(YxComCreate<AnnMenu>(nullptr, IID_IYorlRasterAnnMenu, reinterpret_cast<void **>(&made))) || !made)
            return Ret(0, r);
        SHORT ignored = 0;
        // The handle travels as a 32-bit LONG and SetAnnMenu widens it back through uint32_t.
        // Without that step a value such as 0x80000001 would be sign-extended to
        // 0xFFFFFFFF80000001 in a 64-bit process.
        made->SetAnnMenu(static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sub))), &ignored);
        HRESULT hr = S_OK;
        if (pp) hr = made->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(pp));
        made->Release();
        return FAILED(hr) ? hr : Ret(1, r);
    }
    HRESULT SetAnnMenu(LONG h, SHORT *r) override {
        HMENU menu = reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<uint32_t>(h)));
        // A refused handle leaves the previous m_menu in place.
        if (!menu || !IsMenu(menu)) return Ret(-13, r);
        m_menu = menu;
        return Ret(1, r);
    }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = m_methodErrors;
        return S_OK;
    }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        // Stored as VARIANT_TRUE or VARIANT_FALSE, so a client that sets 1 reads back -1.
        m_methodErrors = v ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterAnnMenu) return static_cast<IYorlRasterAnnMenu *>(this);
        return nullptr;
    }

private:
    bool Live() const { return Items().Valid(); }
    yxview::MenuItems Items() const { return yxview::MenuItems(m_menu); }
    HRESULT Ret(int status, SHORT *r) {
        // r may be null, as it is for the property members that come through Hr; the status then
        // lands in scratch.
        SHORT scratch = 0;
        return yxcom::ReturnMethodError({m_methodErrors, &CLSID_YorlRasterAnnMenu, &IID_IYorlRasterAnnMenu}, status,
                                        r ? r : &scratch, false);
    }
    HRESULT Hr(int status) { return Ret(status, nullptr); }

    // Borrowed: nothing here destroys it, and Live() tests it before use.
    HMENU m_menu = nullptr;
    VARIANT_BOOL m_methodErrors = VARIANT_FALSE;
};

} // namespace

HRESULT CreateAnnMenu(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<AnnMenu>(outer, iid, ppv); }

} // namespace yxann
