// The test property frame: one page in a host child of a frame window that
// holds the Apply button, with a site that records what the page says.
#include "yxcom_testing.h"

#include <new>

namespace {

constexpr int kApply = 12321;
const char kFrameClass[] = "YxTestPropertyFrame";
const char kHostClass[] = "YxTestPropertyHost";

// Both window classes share this procedure, since the frame and the host need nothing beyond the
// default handling.
LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

} // namespace

// The page receives this in SetPageSite and may hold its own reference, so the site is counted
// apart from the frame. The count starts at 1 for the frame's reference, which Close drops.
class YxComTestPropertyFrame::Site final : public IPropertyPageSite {
public:
    explicit Site(YxComTestPropertyFrame *frame) : m_frame(frame) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = iid == IID_IUnknown || iid == IID_IPropertyPageSite ? static_cast<IPropertyPageSite *>(this) : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    HRESULT OnStatusChange(DWORD flags) override {
        // After Close m_frame is null, so a late status change is accepted and dropped.
        if (m_frame) m_frame->m_status.push_back(flags);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID *p) override {
        if (!p) return E_POINTER;
        *p = 0x409;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    // S_FALSE tells the page that the site made no use of the key.
    HRESULT TranslateAccelerator(MSG *) override { return S_FALSE; }
    YxComTestPropertyFrame *m_frame;

private:
    ULONG m_refs = 1;
};

// Builds the windows, then takes the page through site, objects, activation and show. The first
// failure skips the remaining steps, Close undoes what was done, and that failure is returned.
HRESULT YxComTestPropertyFrame::Open(const CLSID &page, ULONG count, IUnknown **objects, const RECT *rc) {
    if (m_page) return E_UNEXPECTED;
    for (const char *name : {kFrameClass, kHostClass}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = name;
        RegisterClassA(&wc); // already there from an earlier frame: fine
    }
    m_frame = CreateWindowExA(0, kFrameClass, "Properties", WS_POPUP | WS_VISIBLE, 0, 0, 560, 300, nullptr, nullptr,
                              nullptr, nullptr);
    if (!m_frame) return E_FAIL;
    m_host = CreateWindowExA(0, kHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 560, 260, m_frame, nullptr, nullptr,
                             nullptr);
    m_apply = CreateWindowExA(0, "BUTTON", "&Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 480, 268, 72, 24, m_frame,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kApply)), nullptr, nullptr);
    HRESULT hr = m_host && m_apply ? S_OK : E_FAIL;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(page, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                              reinterpret_cast<void **>(&m_page));
    if (SUCCEEDED(hr)) {
        m_site = new (std::nothrow) Site(this);
        hr = m_site ? m_page->SetPageSite(m_site) : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) hr = m_page->SetObjects(count, objects);
    if (SUCCEEDED(hr)) {
        // Without rc the page fills the host, whose bottom edge at 260 lies above the Apply
        // button's top at 268.
        const RECT whole{0, 0, 560, 260};
        hr = m_page->Activate(m_host, rc ? rc : &whole, FALSE);
    }
    if (SUCCEEDED(hr)) hr = m_page->Show(SW_SHOW);
    if (FAILED(hr)) Close();
    return hr;
}

// Works from a half-finished Open too, because it tests each pointer first. The page gives up its
// objects and its site before its last reference goes.
void YxComTestPropertyFrame::Close() {
    if (m_page) {
        m_page->Deactivate();
        m_page->SetObjects(0, nullptr);
        m_page->SetPageSite(nullptr);
        m_page->Release();
        m_page = nullptr;
    }
    if (m_site) {
        m_site->m_frame = nullptr;
        m_site->Release();
        m_site = nullptr;
    }
    // Destroying the frame window takes its child windows along, so the three handles are cleared
    // together.
    if (m_frame) DestroyWindow(m_frame);
    m_frame = m_host = m_apply = nullptr;
}

HWND YxComTestPropertyFrame::PageWindow() const { return m_host ? GetWindow(m_host, GW_CHILD) : nullptr; }

bool YxComTestPropertyFrame::ApplyEnabled() const { return m_apply && IsWindowEnabled(m_apply); }

HRESULT YxComTestPropertyFrame::Apply() {
    if (!m_page) return E_UNEXPECTED;
    const HRESULT hr = m_page->Apply();
    // IsPageDirty answers S_OK while changes are waiting. Another answer greys the button,
    // whatever Apply returned.
    if (m_page->IsPageDirty() != S_OK) EnableWindow(m_apply, FALSE);
    return hr;
}

// Hands the page a made-up message without queueing or dispatching it. The result shows whether
// the page used it; without a target it is addressed to the page's own window.
HRESULT YxComTestPropertyFrame::Translate(UINT message, WPARAM wParam, LPARAM lParam, HWND target) {
    if (!m_page) return E_UNEXPECTED;
    MSG msg{};
    msg.hwnd = target ? target : PageWindow();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return m_page->TranslateAccelerator(&msg);
}
