// The property-page base of the companion controls: a dialog shown inside
// the container's property frame, filled from the first selected object and
// written back to every selected object through their dispatch interfaces.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxcomctl.h>

#include <string>
#include <vector>

namespace yxctl {

// The frame's Apply button and a page's "Default" button.
constexpr int kApplyButton = 12321;
constexpr int kDefaultButton = 3;

class PropertyPage : public YxComObjectRoot, public IPropertyPage {
public:
    struct Desc {
        const YxDialogTemplate *dialog;
        const OLECHAR *title;
        SIZE size;              // pixels
        const char *helpFile;   // in the frame's help folder
        DISPID scaleMode;       // switched to pixels (3) while exchanging; 0 for none
    };
    PropertyPage(IUnknown *outer, const Desc &desc) : YxComObjectRoot(outer), m_desc(desc) {}
    YX_COM_IUNKNOWN

    HRESULT SetPageSite(IPropertyPageSite *site) override;
    HRESULT Activate(HWND parent, const RECT *rect, BOOL modal) override;
    HRESULT Deactivate() override;
    HRESULT GetPageInfo(PROPPAGEINFO *info) override;
    HRESULT SetObjects(ULONG count, IUnknown **objects) override;
    HRESULT Show(UINT cmd) override;
    HRESULT Move(const RECT *rect) override;
    HRESULT IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Apply() override;
    HRESULT Help(LPCOLESTR dir) override;
    HRESULT TranslateAccelerator(MSG *msg) override;

    // Members by DISPID, as the page reads and writes them.
    static HRESULT GetProp(IDispatch *object, DISPID id, VARIANT *out);
    static HRESULT PutProp(IDispatch *object, DISPID id, const VARIANT &value);

protected:
    ~PropertyPage() override;
    void *QueryItf(const IID &iid) override;
    // The dialog from the first object; the page's fields to one object, in
    // the page's order (false: a put failed and Apply stops there); the
    // defaults into the dialog (not applied).
    virtual void Fill(HWND dialog, IDispatch *first) = 0;
    virtual bool Write(HWND dialog, IDispatch *object) = 0;
    virtual void Defaults(HWND) {}
    // A control's notification (not while the dialog is being filled), after
    // the dirty flag was set for it.
    virtual void OnCommand(HWND, int /*id*/, UINT /*code*/) {}
    // what a change tells the site
    virtual DWORD DirtyStatus() const { return PROPPAGESTATUS_DIRTY; }
    HWND Dialog() const { return m_hwnd; }
    void SetDirty(bool dirty);

private:
    static INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l);
    bool Exchange(IDispatch *object, bool fill);
    Desc m_desc;
    IPropertyPageSite *m_site = nullptr;
    std::vector<IDispatch *> m_objects;
    HWND m_hwnd = nullptr;
    bool m_dirty = false;
    bool m_filling = false;
};

} // namespace yxctl
