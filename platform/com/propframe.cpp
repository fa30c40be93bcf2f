// The property frame: the platform's property sheet with one tab per page
// object; each tab's dialog is an empty host in which the page shows its own
// window, and the page's site turns the sheet's Apply button on and off.
#include <yx/yxcomctl.h>

#include "comutil.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_helpLock;
// Both callers hold g_helpLock while they use the returned reference, and any new caller must too.
std::u16string &HelpDir() {
    static std::u16string dir;
    return dir;
}

class PageSite;

// The page site, the dialog template and the sheet's lParam hold plain pointers to this object or
// into it, so a Tab must keep its address until the sheet has closed and the page has let go of
// its site.
struct Tab {
    IPropertyPage *page = nullptr;
    PageSite *site = nullptr;
    HWND host = nullptr; // the sheet's page dialog
    SIZE size{0, 0};
    std::string title;
    YxDialogTemplate tmpl{};
};

class PageSite final : public IPropertyPageSite {
public:
    // The count starts at 1 for the creator. OleCreatePropertyFrame gives that reference back in
    // its cleanup, after the page has been released.
    explicit PageSite(Tab *tab, LCID lcid) : m_tab(tab), m_lcid(lcid) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPropertyPageSite) {
            *ppv = static_cast<IPropertyPageSite *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG r = --m_refs;
        if (!r) delete this;
        return r;
    }
    HRESULT OnStatusChange(DWORD flags) override {
        // The host is set only between WM_INITDIALOG and WM_DESTROY of the tab's dialog. A status
        // change outside that time has no button to switch and succeeds without effect.
        HWND sheet = m_tab->host ? GetParent(m_tab->host) : nullptr;
        if (!sheet) return S_OK;
        // Dirty wins when both flags are set, and other flags alone send nothing.
        if (flags & PROPPAGESTATUS_DIRTY)
            SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(m_tab->host), 0);
        else if (flags & PROPPAGESTATUS_CLEAN)
            SendMessageA(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_tab->host), 0);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID *p) override {
        if (!p) return E_POINTER;
        *p = m_lcid;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT TranslateAccelerator(MSG *) override { return S_FALSE; }

private:
    Tab *m_tab;
    LCID m_lcid;
    ULONG m_refs = 1;
};

INT_PTR TabProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // WM_INITDIALOG brings the Tab in the page's lParam; later messages find it in DWLP_USER.
    // Messages that arrive before WM_INITDIALOG find null there and get the default handling.
    Tab *tab = m == WM_INITDIALOG
                   ? reinterpret_cast<Tab *>(reinterpret_cast<const PROPSHEETPAGEA *>(l)->lParam)
                   : reinterpret_cast<Tab *>(GetWindowLongPtrA(h, DWLP_USER));
    if (!tab) return FALSE;
    switch (m) {
    case WM_INITDIALOG: {
        // The pointer and the host are stored before Activate because the page may send messages
        // or report a status change while it builds its window, and both paths need them.
        SetWindowLongPtrA(h, DWLP_USER, reinterpret_cast<LONG_PTR>(tab));
        tab->host = h;
        RECT r{0, 0, tab->size.cx, tab->size.cy};
        tab->page->Activate(h, &r, TRUE);
        tab->page->Show(SW_SHOW);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto *hdr = reinterpret_cast<const NMHDR *>(l);
        if (hdr->code == PSN_APPLY) {
            // Apply's own result is not used: the second IsPageDirty call decides. A page that is
            // still dirty yields PSNRET_INVALID_NOCHANGEPAGE, which keeps the sheet open on this
            // tab.
            if (tab->page->IsPageDirty() == S_OK) tab->page->Apply();
            // a page that kept its values (one was refused) stays open and dirty
            const bool refused = tab->page->IsPageDirty() == S_OK;
            // A dialog procedure hands its answer to a notification over in DWLP_MSGRESULT, and
            // the sheet reads it only if the procedure returns TRUE.
            SetWindowLongPtrA(h, DWLP_MSGRESULT, refused ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP: {
        std::u16string dir;
        {
            // The directory is copied under the lock and Help is called after it is released. A
            // page whose Help led back to YxComSetPropertyFrameHelpDir would otherwise block on
            // this non-recursive mutex.
            std::lock_guard<std::mutex> g(g_helpLock);
            dir = HelpDir();
        }
        tab->page->Help(dir.c_str());
        return TRUE;
    }
    case WM_DESTROY:
        // This undoes the Activate of WM_INITDIALOG. The page deactivates while the host window
        // still exists, and only then is the host forgotten.
        tab->page->Deactivate();
        tab->host = nullptr;
        return FALSE;
    default: (void)w; return FALSE;
    }
}

} // namespace

// The text is copied, so the caller may free its buffer on return. Frames already open use the new
// directory at their next WM_HELP.
YXPLAT_API void YxComSetPropertyFrameHelpDir(LPCOLESTR dir) {
    std::lock_guard<std::mutex> g(g_helpLock);
    HelpDir() = dir ? dir : u"";
}

// Creates and connects all pages first, shows the sheet only if that worked, then disconnects the
// pages on success and failure alike. With no pages it shows nothing and returns S_OK.
YXPLAT_API HRESULT OleCreatePropertyFrame(HWND owner, UINT, UINT, LPCOLESTR caption, ULONG cObjects, IUnknown **objects,
                                          ULONG cPages, const CLSID *pages, LCID lcid, DWORD, void *) {
    if ((cObjects && !objects) || (cPages && !pages)) return E_POINTER;
    // Each Tab is allocated on its own, so its address stays fixed while the vector grows.
    std::vector<std::unique_ptr<Tab>> tabs;
    HRESULT hr = S_OK;
    for (ULONG i = 0; i < cPages && SUCCEEDED(hr); ++i) {
        auto tab = std::make_unique<Tab>();
        hr = CoCreateInstance(pages[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                              reinterpret_cast<void **>(&tab->page));
        // The failed Tab holds no page or site yet, so it can be dropped here. Tabs already in the
        // vector still go through the cleanup below.
        if (FAILED(hr)) break;
        tab->site = new PageSite(tab.get(), lcid);
        tab->page->SetPageSite(tab->site);
        hr = tab->page->SetObjects(cObjects, objects);
        PROPPAGEINFO info{};
        info.cb = sizeof info;
        // A page that can't give its info is not an error: it keeps a zero size and no title. The
        // three strings belong to the caller once GetPageInfo succeeds.
        if (SUCCEEDED(hr) && SUCCEEDED(tab->page->GetPageInfo(&info))) {
            tab->size = info.size;
            tab->title = yx::com::Utf8(info.pszTitle);
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
        }
        // The tab is added even when SetObjects failed, so the cleanup releases its page and site.
        // The loop condition then ends the loop.
        tabs.push_back(std::move(tab));
    }
    if (SUCCEEDED(hr) && !tabs.empty()) {
        std::vector<PROPSHEETPAGEA> psp(tabs.size());
        for (size_t i = 0; i < tabs.size(); ++i) {
            Tab &t = *tabs[i];
            // an empty host of the page's size (dialog units of the default font: 2 pixels each)
            t.tmpl.style = WS_CHILD;
            // The added unit makes up for the rounding of the division: 201 pixels give 100 + 1 =
            // 101 units, or 202 pixels.
            t.tmpl.cx = static_cast<short>(t.size.cx / 2 + 1);
            t.tmpl.cy = static_cast<short>(t.size.cy / 2 + 1);
            t.tmpl.pszTitle = t.title.c_str();
            psp[i].dwSize = sizeof psp[i];
            psp[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
            psp[i].pszTemplate = reinterpret_cast<LPCSTR>(&t.tmpl);
            psp[i].pszTitle = t.title.c_str();
            psp[i].pfnDlgProc = TabProc;
            psp[i].lParam = reinterpret_cast<LPARAM>(&t);
        }
        const std::string title = yx::com::Utf8(caption);
        PROPSHEETHEADERA h{};
        h.dwSize = sizeof h;
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE;
        h.hwndParent = owner;
        h.pszCaption = title.c_str();
        h.nPages = static_cast<UINT>(psp.size());
        h.ppsp = psp.data();
        // The call is modal, so title, psp and tabs outlive the sheet that points into them. Only
        // a negative result is a failure; closing the sheet with Cancel still returns S_OK.
        if (PropertySheetA(&h) < 0) hr = E_FAIL;
    }
    for (auto &t : tabs) {
        if (!t->page) continue;
        // The page drops its objects and its site before its own release. The site has a plain
        // pointer to the Tab, so a page that kept the site could reach a Tab that is gone.
        t->page->SetObjects(0, nullptr);
        t->page->SetPageSite(nullptr);
        t->page->Release();
        if (t->site) t->site->Release();
    }
    return hr;
}
