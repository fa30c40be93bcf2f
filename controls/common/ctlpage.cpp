// The property-page base.
#include "ctlpage.h"

#include <cstring>

namespace yxctl {

// Runs a dialog as one page of a container's property frame and moves values between its fields
// and the selected objects. The frame sets the site and the objects, then Activate creates the
// dialog, whose pointer to the page travels through WM_INITDIALOG into Proc. Exchange wraps both
// directions, filling from the first object and writing to each in turn. Edits reach SetDirty
// through Proc, and Apply clears the flag once the writes succeed. Destruction closes the window
// before dropping the objects and the site.
PropertyPage::~PropertyPage() {
    if (m_hwnd) DestroyWindow(m_hwnd);
    SetObjects(0, nullptr);
    SetPageSite(nullptr);
}

void *PropertyPage::QueryItf(const IID &iid) {
    return iid == IID_IPropertyPage ? static_cast<IPropertyPage *>(this) : nullptr;
}

HRESULT PropertyPage::SetPageSite(IPropertyPageSite *site) {
    // AddRef comes before Release so that passing the current site again cannot drop its last
    // reference.
    if (site) site->AddRef();
    if (m_site) m_site->Release();
    m_site = site;
    return S_OK;
}

HRESULT PropertyPage::SetObjects(ULONG count, IUnknown **objects) {
    if (count && !objects) return E_POINTER;
    for (IDispatch *d : m_objects) d->Release();
    m_objects.clear();
    for (ULONG i = 0; i < count; ++i) {
        IDispatch *d = nullptr;
        // QueryInterface hands over a reference, which the vector owns until the next SetObjects.
        // Objects without IDispatch are skipped, so front() is the first scriptable one.
        if (objects[i] && SUCCEEDED(objects[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d))) && d)
            m_objects.push_back(d);
    }
    return S_OK;
}

HRESULT PropertyPage::GetPageInfo(PROPPAGEINFO *info) {
    if (!info) return E_POINTER;
    auto dup = [](const OLECHAR *s) -> LPOLESTR {
        if (!s) return nullptr;
        const size_t n = std::char_traits<char16_t>::length(s) + 1;
        // The frame frees these strings with CoTaskMemFree, so they must come from the COM
        // allocator. A four-letter title takes 5 units, 10 bytes with its terminator.
        auto *p = static_cast<LPOLESTR>(CoTaskMemAlloc(n * sizeof(OLECHAR)));
        if (p) std::memcpy(p, s, n * sizeof(OLECHAR));
        return p;
    };
    info->cb = sizeof *info;
    info->pszTitle = dup(m_desc.title);
    info->size = m_desc.size;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT PropertyPage::Activate(HWND parent, const RECT *rect, BOOL) {
    if (m_hwnd) return E_UNEXPECTED;
    m_hwnd = CreateDialogIndirectParamA(nullptr, m_desc.dialog, parent, &PropertyPage::Proc,
                                        reinterpret_cast<LPARAM>(this));
    if (!m_hwnd) return E_OUTOFMEMORY;
    if (rect) Move(rect);
    // Comes before SetDirty(false), so the page starts clean after its fields were set.
    if (!m_objects.empty()) Exchange(m_objects.front(), true);
    SetDirty(false);
    // the frame starts with nothing to apply
    if (HWND frame = GetParent(parent)) EnableWindow(GetDlgItem(frame, kApplyButton), FALSE);
    return S_OK;
}

HRESULT PropertyPage::Deactivate() {
    if (m_hwnd) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    return S_OK;
}

HRESULT PropertyPage::Show(UINT cmd) {
    if (m_hwnd) ShowWindow(m_hwnd, static_cast<int>(cmd));
    return S_OK;
}

HRESULT PropertyPage::Move(const RECT *rect) {
    if (!rect) return E_POINTER;
    if (m_hwnd) MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT PropertyPage::Apply() {
    // Without a dialog there are no fields to read, so a deactivated page reports success.
    // Otherwise objects are written in order, and those before a failing one keep their new
    // values.
    if (!m_hwnd) return S_OK;
    for (IDispatch *d : m_objects)
        if (!Exchange(d, false)) return S_OK; // still dirty
    SetDirty(false);
    return S_OK;
}

HRESULT PropertyPage::Help(LPCOLESTR dir) {
    std::string path = dir ? YxComAnsi(dir, std::char_traits<char16_t>::length(dir)) : std::string();
    path += "\\";
    path += m_desc.helpFile ? m_desc.helpFile : "";
    WinHelpA(m_hwnd, path.c_str(), HELP_FINDER, 0);
    return S_OK;
}

// The first change tells the site and turns the frame's Apply on; later
// ones have nothing new to say.
void PropertyPage::SetDirty(bool dirty) {
    const bool first = dirty && !m_dirty;
    m_dirty = dirty;
    if (!dirty) {
        if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_CLEAN);
        return;
    }
    // With the flag already set, a second edit stops here. Going clean is reported to the site
    // each time.
    if (!first) return;
    if (m_site) m_site->OnStatusChange(DirtyStatus());
    // The page's dialog sits in a host window inside the frame, hence two parent steps; Activate
    // is given the host and needs one.
    HWND host = m_hwnd ? GetParent(m_hwnd) : nullptr;
    if (HWND frame = host ? GetParent(host) : nullptr) EnableWindow(GetDlgItem(frame, kApplyButton), TRUE);
}

// Keys and the mouse go through the page's dialog, so that tabbing, mnemonics
// and default buttons work inside the frame.
HRESULT PropertyPage::TranslateAccelerator(MSG *msg) {
    if (!msg) return E_POINTER;
    if (!m_hwnd) return S_FALSE;
    const bool key = msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR;
    const bool mouse = msg->message >= WM_MOUSEMOVE && msg->message <= WM_MBUTTONDBLCLK;
    if (!key && !mouse) return S_FALSE;
    return IsDialogMessageA(m_hwnd, msg) ? S_OK : S_FALSE;
}

bool PropertyPage::Exchange(IDispatch *object, bool fill) {
    // pages that exchange pixels see the object in pixel mode meanwhile
    VARIANT mode;
    VariantInit(&mode);
    // If the mode can't be read, nothing is switched, and so nothing is put back below.
    const bool switched = m_desc.scaleMode && SUCCEEDED(GetProp(object, m_desc.scaleMode, &mode));
    if (switched) {
        VARIANT pixels;
        VariantInit(&pixels);
        pixels.vt = VT_I2;
        pixels.iVal = 3;
        PutProp(object, m_desc.scaleMode, pixels);
    }
    // Setting a field's text sends EN_CHANGE, which Proc would otherwise take for a user's edit.
    m_filling = fill;
    bool ok = true;
    if (fill)
        Fill(m_hwnd, object);
    else
        ok = Write(m_hwnd, object);
    m_filling = false;
    // Runs after a failed Write too, so the object gets back the mode it had.
    if (switched) PutProp(object, m_desc.scaleMode, mode);
    VariantClear(&mode);
    return ok;
}

INT_PTR CALLBACK PropertyPage::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *self = reinterpret_cast<PropertyPage *>(m == WM_INITDIALOG ? l : GetWindowLongPtrA(h, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no page pointer yet.
    if (!self) return FALSE;
    switch (m) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(h, DWLP_USER, l);
        self->m_hwnd = h;
        return TRUE;
    case WM_STYLECHANGING:
        // the frame's keyboard navigation enters the page whatever is set
        if (w == static_cast<WPARAM>(static_cast<intptr_t>(GWL_EXSTYLE)))
            reinterpret_cast<STYLESTRUCT *>(l)->styleNew |= WS_EX_CONTROLPARENT;
        return FALSE;
    case WM_COMMAND: {
        const UINT code = HIWORD(w);
        if (LOWORD(w) == kDefaultButton && code == BN_CLICKED) {
            self->Defaults(h);
            // Marks the page dirty even when the defaults equal what the fields already held.
            self->SetDirty(true);
            return TRUE;
        }
        if (!self->m_filling && (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE)) self->SetDirty(true);
        if (!self->m_filling) self->OnCommand(h, LOWORD(w), code);
        return FALSE;
    }
    default: return FALSE;
    }
}

HRESULT PropertyPage::GetProp(IDispatch *object, DISPID id, VARIANT *out) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(out);
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

HRESULT PropertyPage::PutProp(IDispatch *object, DISPID id, const VARIANT &value) {
    VARIANT v = value;
    // A property put must name its value argument DISPID_PROPERTYPUT. The copy is shallow, so the
    // caller still owns the contents.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&v, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
}

} // namespace yxctl
