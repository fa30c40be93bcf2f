// The headless control container of the tests and of yxcomsh.
#include "yxcom_testing.h"

#include "comutil.h"
#include "yxplat_testing.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace yx::com;

namespace {

// Bag and handler names are compared in this form, so their case does not matter.
std::u16string LowerText(const std::u16string &s) { return Lower(s.c_str()); }

// The caller passes the size from Stat, because a global block can be larger than the data written
// to it. The block is copied and stays with its owner; a null handle or a failed lock gives an
// empty string.
std::string GlobalBytes(HGLOBAL h, uint64_t size) {
    std::string out;
    if (!h) return out;
    const char *p = static_cast<const char *>(GlobalLock(h));
    if (p) out.assign(p, static_cast<size_t>(size));
    GlobalUnlock(h);
    return out;
}

HGLOBAL GlobalFromBytes(const std::string &bytes) {
    // A movable block of size zero has no memory to lock, so empty input still asks for one byte.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    if (!h) return nullptr;
    void *p = GlobalLock(h);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

} // namespace

// The site the control talks to: client site, in-place site, control site,
// ambient properties, view and property-change notifications, and a bag.
class YxComTestHost::Site final : public YxComObjectRoot,
                                  public IOleClientSite,
                                  public IOleInPlaceSite,
                                  public IOleControlSite,
                                  public IDispatch,
                                  public IAdviseSink,
                                  public IPropertyNotifySink,
                                  public IPropertyBag {
public:
    static constexpr bool kAggregatable = false;
    Site(IUnknown *outer, YxComTestHost *host) : YxComObjectRoot(outer), m_host(host) {}
    YX_COM_IUNKNOWN
    YxComTestHost *m_host;

    // IOleClientSite
    HRESULT SaveObject() override { return S_OK; }
    // The comma expression clears the out pointer before giving the error, so a caller that
    // ignores the result still sees null. The other stubs here use the same form.
    HRESULT GetMoniker(DWORD, DWORD, IMoniker **pp) override { return pp ? (*pp = nullptr, E_NOTIMPL) : E_POINTER; }
    HRESULT GetContainer(IOleContainer **pp) override { return pp ? (*pp = nullptr, E_NOINTERFACE) : E_POINTER; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow, IOleInPlaceSite
    HRESULT GetWindow(HWND *p) override { return p ? (*p = m_host ? m_host->m_hwnd : nullptr, S_OK) : E_POINTER; }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Without a host window there is nothing to activate in, so the control is told no with
    // S_FALSE.
    HRESULT CanInPlaceActivate() override { return m_host && m_host->m_hwnd ? S_OK : S_FALSE; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override {
        if (m_host) ++m_host->m_uiActivations;
        return S_OK;
    }
    // There is no real frame or document window: both interfaces come back null and the host
    // window stands in as the frame. The control gets m_pos as its place and the host's client
    // area as its clip.
    HRESULT GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **doc, RECT *pos, RECT *clip,
                             OLEINPLACEFRAMEINFO *fi) override {
        if (!frame || !doc || !pos || !clip) return E_POINTER;
        *frame = nullptr;
        *doc = nullptr;
        *pos = m_host->m_pos;
        GetClientRect(m_host->m_hwnd, clip);
        if (fi) {
            fi->fMDIApp = FALSE;
            fi->hwndFrame = m_host->m_hwnd;
            fi->haccel = nullptr;
            fi->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT Scroll(SIZE) override { return S_OK; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override { return S_OK; }
    // Grants whatever rectangle the control asks for: the request is logged for the test, becomes
    // the current position, and is confirmed through SetObjectRects. A control moves on that call,
    // not on its own request. One without IOleInPlaceObject still gets S_OK.
    HRESULT OnPosRectChange(const RECT *rc) override {
        if (!rc || !m_host) return E_INVALIDARG;
        m_host->m_posRequests.push_back(*rc);
        m_host->m_pos = *rc;
        IOleInPlaceObject *ip = nullptr;
        if (m_host->m_control &&
            SUCCEEDED(m_host->m_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&ip)))) {
            ip->SetObjectRects(rc, rc);
            ip->Release();
        }
        return S_OK;
    }
    // IOleControlSite
    HRESULT OnControlInfoChanged() override { return S_OK; }
    HRESULT LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT GetExtendedControl(IDispatch **pp) override { return pp ? (*pp = nullptr, E_NOTIMPL) : E_POINTER; }
    HRESULT TransformCoords(POINTL *, POINTF *, DWORD) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG *, DWORD) override { return S_FALSE; }
    HRESULT OnFocus(BOOL) override { return S_OK; }
    HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }
    // IDispatch: the ambient properties
    HRESULT GetTypeInfoCount(UINT *p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **pp) override { return pp ? (*pp = nullptr, E_NOTIMPL) : E_POINTER; }
    // Ambient properties are found by DISPID alone, so no name is ever resolved here.
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        // Ambients are read-only from the control's side; a put is answered as if the member did
        // not exist, and so is an id that was not set or has been removed. With a null result, a
        // known id still answers S_OK.
        if (!(flags & DISPATCH_PROPERTYGET) || !m_host) return DISP_E_MEMBERNOTFOUND;
        for (auto &a : m_host->m_ambients)
            if (a.first == id) return result ? VariantCopy(result, &a.second) : S_OK;
        return DISP_E_MEMBERNOTFOUND;
    }
    // IAdviseSink
    void OnDataChange(FORMATETC *, STGMEDIUM *) override {}
    void OnViewChange(DWORD, LONG) override {
        // Counts notifications that arrive through the SetAdvise connection made in Create.
        if (m_host) ++m_host->m_viewChanges;
    }
    void OnRename(IMoniker *) override {}
    void OnSave() override {}
    void OnClose() override {}
    // IPropertyNotifySink
    HRESULT OnChanged(DISPID id) override {
        if (m_host) m_host->m_changed.push_back(id);
        return S_OK;
    }
    // S_FALSE forbids the change, so a test can set m_refuseEdits to see how the control takes a
    // refusal.
    HRESULT OnRequestEdit(DISPID) override { return m_host && m_host->m_refuseEdits ? S_FALSE : S_OK; }
    // IPropertyBag over the host's bag
    HRESULT Read(LPCOLESTR name, VARIANT *v, IErrorLog *) override {
        // The type already in v is the type the control wants. VT_EMPTY takes the value as stored;
        // otherwise it is converted, so a stored VT_I4 of 5 read as VT_BSTR arrives as the string
        // "5".
        if (!name || !v || !m_host) return E_POINTER;
        const std::u16string key = Lower(name);
        for (auto &p : m_host->m_bag)
            if (LowerText(p.first) == key) {
                if (v->vt == VT_EMPTY) return VariantCopy(v, &p.second);
                VARIANT t;
                VariantInit(&t);
                HRESULT hr = VariantChangeType(&t, &p.second, 0, v->vt);
                // The caller's variant is still untouched here, so a failed conversion leaves it
                // as it was.
                if (FAILED(hr)) return hr;
                // The old content is freed first, then t is moved in by plain assignment. t must
                // not be cleared afterwards, because v now owns what it holds.
                VariantClear(v);
                *v = t;
                return S_OK;
            }
        // This is how a bag says that it has no such property, which lets a control fall back to
        // its default.
        return E_INVALIDARG;
    }
    // A name that matches apart from case has its value replaced and keeps its first spelling, so
    // the bag holds one entry per name. A new entry takes over the copy in c, which SaveBag or the
    // host's destructor later clears.
    HRESULT Write(LPCOLESTR name, VARIANT *v) override {
        if (!name || !v || !m_host) return E_POINTER;
        for (auto &p : m_host->m_bag)
            if (LowerText(p.first) == Lower(name)) return VariantCopy(&p.second, v);
        VARIANT c;
        VariantInit(&c);
        HRESULT hr = VariantCopy(&c, v);
        if (SUCCEEDED(hr)) m_host->m_bag.emplace_back(name, c);
        return hr;
    }

protected:
    // Each interface is a separate base with its own address inside the object. The result travels
    // as void *, so the cast to the exact interface has to happen here.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IOleClientSite) return static_cast<IOleClientSite *>(this);
        // IOleInPlaceSite derives from IOleWindow, so one pointer serves both.
        if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) return static_cast<IOleInPlaceSite *>(this);
        if (iid == IID_IOleControlSite) return static_cast<IOleControlSite *>(this);
        if (iid == IID_IDispatch) return static_cast<IDispatch *>(this);
        if (iid == IID_IAdviseSink) return static_cast<IAdviseSink *>(this);
        if (iid == IID_IPropertyNotifySink) return static_cast<IPropertyNotifySink *>(this);
        if (iid == IID_IPropertyBag) return static_cast<IPropertyBag *>(this);
        // Tests can add interfaces of their own through m_siteExtras. They are searched last, so
        // they cannot replace the ones above.
        if (m_host)
            for (const auto &e : m_host->m_siteExtras)
                if (e.first == iid) return e.second;
        return nullptr;
    }
};

// The event sink: records each event, then runs the handlers named for it.
class YxComTestHost::Sink final : public YxComObjectRoot, public IDispatch {
public:
    static constexpr bool kAggregatable = false;
    Sink(IUnknown *outer, YxComTestHost *host, const IID &iid) : YxComObjectRoot(outer), m_host(host), m_iid(iid) {}
    YX_COM_IUNKNOWN
    YxComTestHost *m_host;
    // The source interface found at run time in Create; the sink has to answer for it when a
    // connection point queries for it.
    IID m_iid;
    HRESULT GetTypeInfoCount(UINT *p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **pp) override { return pp ? (*pp = nullptr, E_NOTIMPL) : E_POINTER; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *, EXCEPINFO *, UINT *) override {
        // The event's result variant is left alone; a handler answers through by-reference
        // arguments instead.
        if (m_host) m_host->Record(id, dp);
        return S_OK;
    }

protected:
    void *QueryItf(const IID &iid) override {
        // A source dispinterface adds no methods to the IDispatch table, so the same pointer is
        // right for m_iid.
        if (iid == IID_IDispatch || iid == m_iid) return static_cast<IDispatch *>(this);
        return nullptr;
    }
};

// Sets the ambients a control may ask for as soon as it has its site. One variant is reused
// throughout; it holds plain numbers, so nothing needs clearing between uses.
YxComTestHost::YxComTestHost() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    SetAmbient(DISPID_AMBIENT_USERMODE, v);
    v.vt = VT_I4;
    // The value is above the largest LONG, so the cast keeps its bits and stores it as the
    // negative number -2147483643.
    v.lVal = static_cast<LONG>(0x80000005u);
    SetAmbient(DISPID_AMBIENT_BACKCOLOR, v);
    v.lVal = static_cast<LONG>(0x80000008u);
    SetAmbient(DISPID_AMBIENT_FORECOLOR, v);
    v.lVal = 0x409;
    SetAmbient(DISPID_AMBIENT_LOCALEID, v);
}

// Destroy goes first, because a closing control may still ask the site for ambients or write to
// the host's lists. After it the site and sink no longer point here, and the stored variants can
// be freed.
YxComTestHost::~YxComTestHost() {
    Destroy();
    ClearEvents();
    for (auto &a : m_ambients) VariantClear(&a.second);
    for (auto &b : m_bag) VariantClear(&b.second);
    SysFreeString(m_excep.bstrSource);
    SysFreeString(m_excep.bstrDescription);
    SysFreeString(m_excep.bstrHelpFile);
}

// Stores a copy, so the caller keeps its own variant. The control is not told; call AmbientChanged
// afterwards if it is already running.
void YxComTestHost::SetAmbient(DISPID id, const VARIANT &v) {
    for (auto &a : m_ambients)
        if (a.first == id) {
            VariantCopy(&a.second, &v);
            return;
        }
    VARIANT c;
    VariantInit(&c);
    VariantCopy(&c, &v);
    m_ambients.emplace_back(id, c);
}

void YxComTestHost::RemoveAmbient(DISPID id) {
    for (auto it = m_ambients.begin(); it != m_ambients.end(); ++it)
        if (it->first == id) {
            // A VARIANT has no destructor, so erasing the entry would not free a string or object
            // held in it.
            VariantClear(&it->second);
            m_ambients.erase(it);
            return;
        }
}

// Makes the control read an ambient again after SetAmbient or RemoveAmbient. It needs a created
// control, and a control without IOleControl gives that query's error.
HRESULT YxComTestHost::AmbientChanged(DISPID id) {
    if (!m_control) return E_UNEXPECTED;
    IOleControl *c = nullptr;
    HRESULT hr = m_control->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&c));
    if (FAILED(hr)) return hr;
    hr = c->OnAmbientPropertyChange(id);
    c->Release();
    return hr;
}

// The order is window, object, site, initial state, event connections, activation. A failure in a
// required step ends in Destroy, so Create can be tried again; the event and view connections are
// optional and do not fail it. With from set, the state comes from what an earlier Save call or
// LoadStorageFile left in this host.
HRESULT YxComTestHost::Create(const OLECHAR *progId, const char *className, int width, int height, const RECT *pos,
                              Saved from) {
    if (m_control) return E_UNEXPECTED;
    if (!progId || !className || width <= 0 || height <= 0) return E_INVALIDARG;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc); // already there from an earlier host: fine
    m_hwnd = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                             nullptr);
    if (!m_hwnd) return E_FAIL;
    m_pos = pos ? *pos : RECT{0, 0, width, height};

    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&m_control));
    if (SUCCEEDED(hr)) {
        m_site = new (std::nothrow) Site(nullptr, this);
        if (!m_site) hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        Destroy();
        return hr;
    }
    DWORD misc = 0;
    IOleClientSite *cs = static_cast<IOleClientSite *>(m_site);
    // An object without IOleObject is accepted: m_ole stays null, and the client site and
    // activation are then skipped.
    if (SUCCEEDED(m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&m_ole)))) {
        m_ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
        // With this flag the control wants its site before its state is loaded, for instance to
        // read ambients while loading. Others get the site after the switch.
        if (misc & OLEMISC_SETCLIENTSITEFIRST) m_ole->SetClientSite(cs);
    }
    // initial state: new, or from what was saved
    switch (from) {
    case Saved::None: {
        IPersistStreamInit *p = nullptr;
        hr = m_control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&p));
        if (SUCCEEDED(hr)) {
            // A control expects either InitNew or a Load, not both, so this case alone calls
            // InitNew.
            hr = p->InitNew();
            p->Release();
        }
        break;
    }
    case Saved::Stream: {
        IPersistStreamInit *p = nullptr;
        IStream *stm = nullptr;
        hr = m_control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&p));
        // The stream gets its own copy of the bytes and frees it on release (TRUE), so m_stream
        // can be loaded again by a later Create.
        if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(GlobalFromBytes(m_stream), TRUE, &stm);
        if (SUCCEEDED(hr)) hr = p->Load(stm);
        if (stm) stm->Release();
        if (p) p->Release();
        break;
    }
    // The same idea as the stream, one layer deeper: bytes, then a lock-bytes object over them,
    // then a compound file opened read-only on that. The pointers start null so that the releases
    // below work after a failure at any step.
    case Saved::Storage: {
        IPersistStorage *p = nullptr;
        ILockBytes *lb = nullptr;
        IStorage *stg = nullptr;
        hr = m_control->QueryInterface(IID_IPersistStorage, reinterpret_cast<void **>(&p));
        if (SUCCEEDED(hr)) hr = CreateILockBytesOnHGlobal(GlobalFromBytes(m_storage), TRUE, &lb);
        if (SUCCEEDED(hr)) hr = StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg);
        if (SUCCEEDED(hr)) hr = p->Load(stg);
        if (stg) stg->Release();
        if (lb) lb->Release();
        if (p) p->Release();
        break;
    }
    case Saved::Bag: {
        IPersistPropertyBag *p = nullptr;
        hr = m_control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void **>(&p));
        if (SUCCEEDED(hr)) {
            // The site itself serves as the bag, so the control's reads arrive in Site::Read and
            // are answered from m_bag. No error log is offered.
            hr = p->Load(static_cast<IPropertyBag *>(m_site), nullptr);
            p->Release();
        }
        break;
    }
    }
    if (SUCCEEDED(hr) && m_ole && !(misc & OLEMISC_SETCLIENTSITEFIRST)) m_ole->SetClientSite(cs);
    // Members are called by name through this pointer, so a control without IDispatch is refused
    // here.
    if (SUCCEEDED(hr)) hr = m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&m_dispatch));
    if (FAILED(hr)) {
        Destroy();
        return hr;
    }

    // events: the default source interface and its names
    IProvideClassInfo2 *ci = nullptr;
    if (SUCCEEDED(m_control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void **>(&ci)))) {
        // m_eventIid stays IID_NULL when the control names no default source, and the connection
        // below is then skipped.
        ci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &m_eventIid);
        ITypeInfo *cls = nullptr;
        if (SUCCEEDED(ci->GetClassInfo(&cls))) {
            TYPEATTR *ta = nullptr;
            if (SUCCEEDED(cls->GetTypeAttr(&ta))) {
                // Looks for the interface marked both source and default. If a class lists its
                // default incoming interface first and its default event interface second, i = 0
                // lacks the source flag and i = 1 is taken. The loop ends once m_eventInfo is set;
                // that reference is kept for EventName and released in Destroy.
                for (UINT i = 0; i < ta->cImplTypes && !m_eventInfo; ++i) {
                    INT flags = 0;
                    HREFTYPE ref = 0;
                    if (SUCCEEDED(cls->GetImplTypeFlags(i, &flags)) && (flags & IMPLTYPEFLAG_FSOURCE) &&
                        (flags & IMPLTYPEFLAG_FDEFAULT) && SUCCEEDED(cls->GetRefTypeOfImplType(i, &ref)))
                        cls->GetRefTypeInfo(ref, &m_eventInfo);
                }
                cls->ReleaseTypeAttr(ta);
            }
            cls->Release();
        }
        ci->Release();
    }
    IConnectionPointContainer *cpc = nullptr;
    if (SUCCEEDED(m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)))) {
        if (m_eventIid != IID_NULL && SUCCEEDED(cpc->FindConnectionPoint(m_eventIid, &m_eventPoint))) {
            // If Advise fails the cookie stays 0, and Destroy then releases the point without
            // calling Unadvise.
            m_sink = new (std::nothrow) Sink(nullptr, this, m_eventIid);
            if (m_sink) m_eventPoint->Advise(static_cast<IDispatch *>(m_sink), &m_eventCookie);
        }
        if (SUCCEEDED(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &m_notifyPoint)))
            m_notifyPoint->Advise(static_cast<IPropertyNotifySink *>(m_site), &m_notifyCookie);
        cpc->Release();
    }
    IViewObject *vo = nullptr;
    if (SUCCEEDED(m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void **>(&vo)))) {
        // From here the site's OnViewChange counts the control's redraw notices.
        vo->SetAdvise(DVASPECT_CONTENT, 0, static_cast<IAdviseSink *>(m_site));
        vo->Release();
    }
    // Activation comes last so that events and changes raised while the control activates are
    // already being recorded.
    hr = Activate(&m_pos);
    if (FAILED(hr)) Destroy();
    return hr;
}

HRESULT YxComTestHost::Activate(const RECT *pos) {
    if (!m_ole) return S_OK; // not an OLE object: an automation object alone
    // The control calls back into the site during this verb, for the window and its place, so
    // m_site and m_hwnd must exist by now.
    return m_ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite *>(m_site), 0, m_hwnd, pos);
}

// Takes the control down in steps and nulls each pointer, so a second call does nothing. It serves
// a failed Create, the destructor and callers who want to create again. Recorded events and saved
// state are kept, which allows a save, Destroy and Create round trip on one host.
void YxComTestHost::Destroy() {
    if (m_eventPoint) {
        // Disconnecting before the control closes keeps its shutdown out of the recorded events.
        if (m_eventCookie) m_eventPoint->Unadvise(m_eventCookie);
        m_eventPoint->Release();
        m_eventPoint = nullptr;
        m_eventCookie = 0;
    }
    if (m_notifyPoint) {
        if (m_notifyCookie) m_notifyPoint->Unadvise(m_notifyCookie);
        m_notifyPoint->Release();
        m_notifyPoint = nullptr;
        m_notifyCookie = 0;
    }
    if (m_control) {
        IViewObject *vo = nullptr;
        if (SUCCEEDED(m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void **>(&vo)))) {
            // The view connection has no cookie; setting a null sink is what makes the control
            // drop its reference to the site.
            vo->SetAdvise(0, 0, nullptr);
            vo->Release();
        }
    }
    if (m_ole) {
        // Close comes before the site is taken away, since the control may still call it while
        // deactivating. OLECLOSE_NOSAVE discards unsaved changes.
        m_ole->Close(OLECLOSE_NOSAVE);
        m_ole->SetClientSite(nullptr);
        m_ole->Release();
        m_ole = nullptr;
    }
    if (m_eventInfo) m_eventInfo->Release();
    m_eventInfo = nullptr;
    if (m_dispatch) m_dispatch->Release();
    m_dispatch = nullptr;
    if (m_control) m_control->Release();
    m_control = nullptr;
    if (m_sink) {
        // The control or another holder may still have a reference to the sink, so it is cut off
        // from the host before ours is released. The site below is treated the same way.
        m_sink->m_host = nullptr;
        m_sink->Inner()->Release();
        m_sink = nullptr;
    }
    if (m_site) {
        m_site->m_host = nullptr;
        m_site->Inner()->Release();
        m_site = nullptr;
    }
    // The control has closed by now, so its window is not torn down from under it as a child of
    // this one.
    if (m_hwnd) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    // A later Create may load a control without events, and must not find the old interface id.
    m_eventIid = IID_NULL;
}

// The control as a form host wraps it: the extended control answers its
// first method with the control inside.
namespace {
class Extender final : public YxComObjectRoot, public IYxControlExtender {
public:
    static constexpr bool kAggregatable = false;
    // Holds a reference on the control until the destructor, so the control object lives at least
    // as long as its extender, even past the host's Destroy.
    Extender(IUnknown *outer, IUnknown *inner) : YxComObjectRoot(outer), m_inner(inner) { m_inner->AddRef(); }
    YX_COM_IUNKNOWN
    HRESULT GetControl(const IID &riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        // The caller picks the interface, and the query goes straight to the inner control with
        // its result unchanged.
        return m_inner->QueryInterface(riid, ppv);
    }

protected:
    ~Extender() override { m_inner->Release(); }
    void *QueryItf(const IID &iid) override {
        return iid == IID_IYxControlExtender ? static_cast<IYxControlExtender *>(this) : nullptr;
    }

private:
    IUnknown *m_inner;
};
} // namespace

// The host does not keep or release the extender, so the reference belongs to the caller. Null
// means there is no control or the creation failed.
IUnknown *YxComTestHost::NewExtender() const {
    if (!m_control) return nullptr;
    IUnknown *u = nullptr;
    return SUCCEEDED(YxComCreate<Extender>(nullptr, IID_IUnknown, reinterpret_cast<void **>(&u), m_control)) ? u : nullptr;
}

// Asks the control on every call instead of caching, because the window can come and go with
// activation. The result is null when there is no control, no IOleWindow or no window yet.
HWND YxComTestHost::ControlWindow() const {
    IOleWindow *w = nullptr;
    HWND h = nullptr;
    if (m_control && SUCCEEDED(m_control->QueryInterface(IID_IOleWindow, reinterpret_cast<void **>(&w)))) {
        w->GetWindow(&h);
        w->Release();
    }
    return h;
}

// ---- members by name ----------------------------------------------------------------------
HRESULT YxComTestHost::Invoke(const OLECHAR *name, WORD flags, VARIANT *args, UINT count, VARIANT *result) {
    // The strings from the last call belong to m_excep and are freed before it is reset. This
    // precedes the first check, so an early return leaves no stale error text behind.
    SysFreeString(m_excep.bstrSource);
    SysFreeString(m_excep.bstrDescription);
    SysFreeString(m_excep.bstrHelpFile);
    m_excep = EXCEPINFO{};
    if (!m_dispatch) return E_UNEXPECTED;
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> rev(args, args + count);
    // DISPPARAMS lists arguments last to first, while callers here pass them in declared order.
    // These are shallow copies, so the caller still owns and clears the arguments.
    std::reverse(rev.begin(), rev.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{rev.empty() ? nullptr : rev.data(), nullptr, count, 0};
    // A put has to name its new value with DISPID_PROPERTYPUT, and named arguments come first in
    // the array. Setting item 2 to 7 arrives as {2, 7}, is reversed to {7, 2}, and the one named
    // argument is the 7.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        dp.rgdispidNamedArgs = &put;
        dp.cNamedArgs = 1;
    }
    // Gives the control somewhere to put a return value the caller did not ask for, which is then
    // cleared so that a returned string or object does not leak.
    VARIANT local;
    VariantInit(&local);
    UINT argErr = 0;
    hr = m_dispatch->Invoke(id, IID_NULL, 0x409, flags, &dp, result ? result : &local, &m_excep, &argErr);
    VariantClear(&local);
    return hr;
}

// The index values serve properties that take parameters; for a plain property the list is empty
// and count is 0.
HRESULT YxComTestHost::Get(const OLECHAR *name, VARIANT *result, std::initializer_list<VARIANT> index) {
    std::vector<VARIANT> a(index.begin(), index.end());
    return Invoke(name, DISPATCH_PROPERTYGET, a.data(), static_cast<UINT>(a.size()), result);
}

HRESULT YxComTestHost::Put(const OLECHAR *name, const VARIANT &value, std::initializer_list<VARIANT> index) {
    std::vector<VARIANT> a(index.begin(), index.end());
    // The value goes last so that the reversal in Invoke brings it to the front, where the named
    // argument must be.
    a.push_back(value);
    return Invoke(name, DISPATCH_PROPERTYPUT, a.data(), static_cast<UINT>(a.size()), nullptr);
}

HRESULT YxComTestHost::Call(const OLECHAR *name, std::initializer_list<VARIANT> args, VARIANT *result) {
    std::vector<VARIANT> a(args.begin(), args.end());
    // Both flags are passed, so a name that turns out to be a property with arguments can be
    // called like a method.
    return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, a.data(), static_cast<UINT>(a.size()), result);
}

// ---- events -----------------------------------------------------------------------------------
std::u16string YxComTestHost::EventName(DISPID id) {
    // Without type information events are still recorded, by id and with an empty name.
    if (!m_eventInfo) return std::u16string();
    BSTR name = nullptr;
    UINT n = 0;
    std::u16string out;
    if (SUCCEEDED(m_eventInfo->GetNames(id, &name, 1, &n)) && n == 1 && name) out.assign(name, SysStringLen(name));
    // GetNames allocates the string, and freeing null is allowed, so this covers the failed case
    // as well.
    SysFreeString(name);
    return out;
}

// Runs inside the control's own event call. With m_keepEvents off only the count moves: nothing is
// stored and no handler runs.
void YxComTestHost::Record(DISPID id, DISPPARAMS *dp) {
    ++m_eventCount;
    if (!m_keepEvents) return;
    Event e;
    e.id = id;
    e.name = EventName(id);
    const UINT count = dp ? dp->cArgs : 0;
    std::vector<VARIANT> declared;
    for (UINT i = 0; i < count; ++i) {
        // Undoes the reversed order of DISPPARAMS: with three arguments, i = 0 reads rgvarg[2],
        // the first one declared.
        VARIANT &src = dp->rgvarg[count - 1 - i];
        // A shallow copy keeps by-reference pointers aimed at the control's variables, so a
        // handler can write an answer back. It is not cleared, because the control owns the
        // content.
        declared.push_back(src);
        VARIANT v;
        VariantInit(&v);
        // The log gets the value behind a reference, as it was before a handler could change it.
        // If the copy fails, an empty variant holds the place so later arguments keep their
        // positions.
        if (FAILED(VariantCopyInd(&v, &src))) VariantInit(&v);
        e.args.push_back(v);
    }
    m_events.push_back(std::move(e));
    // The event is stored before the handlers run, so they can find it in the log. The key is a
    // separate copy, because a handler may raise further events or clear the list.
    const std::u16string key = LowerText(m_events.back().name);
    for (auto &h : m_handlers)
        if (h.first == key) h.second(*this, id, declared.data(), count);
}

// Frees the argument copies before dropping the events, since the variants do not free themselves.
// Handlers stay registered, and m_eventCount is left as it stands.
void YxComTestHost::ClearEvents() {
    for (auto &e : m_events)
        for (VARIANT &v : e.args) VariantClear(&v);
    m_events.clear();
    m_changed.clear();
    m_posRequests.clear();
    m_viewChanges = 0;
    m_uiActivations = 0;
}

void YxComTestHost::OnEvent(const OLECHAR *name, Handler handler) {
    // Stored in lower case to match the key in Record. Several handlers for one event are kept and
    // run in the order they were added.
    m_handlers.emplace_back(Lower(name), std::move(handler));
}

// ---- saving and loading ------------------------------------------------------------------------
HRESULT YxComTestHost::SaveStream() {
    // m_stream is replaced only after the whole save has succeeded, so a failure leaves the
    // earlier bytes in place.
    if (!m_control) return E_UNEXPECTED;
    IPersistStreamInit *p = nullptr;
    IStream *stm = nullptr;
    HRESULT hr = m_control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&p));
    if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stm);
    // TRUE lets the control clear its dirty flag after saving.
    if (SUCCEEDED(hr)) hr = p->Save(stm, TRUE);
    if (SUCCEEDED(hr)) {
        STATSTG st{};
        HGLOBAL h = nullptr;
        // STATFLAG_NONAME avoids an allocated name that would have to be freed.
        hr = stm->Stat(&st, STATFLAG_NONAME);
        if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stm, &h);
        // The block belongs to the stream and goes with it, so the bytes are copied before the
        // release below.
        if (SUCCEEDED(hr)) m_stream = GlobalBytes(h, st.cbSize.QuadPart);
    }
    if (stm) stm->Release();
    if (p) p->Release();
    return hr;
}

HRESULT YxComTestHost::SaveStorage() {
    if (!m_control) return E_UNEXPECTED;
    IPersistStorage *p = nullptr;
    ILockBytes *lb = nullptr;
    IStorage *stg = nullptr;
    HRESULT hr = m_control->QueryInterface(IID_IPersistStorage, reinterpret_cast<void **>(&p));
    if (SUCCEEDED(hr)) hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
    if (SUCCEEDED(hr)) hr = StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
    if (SUCCEEDED(hr)) hr = p->Save(stg, FALSE);
    // After Save the control may not write to its storage until SaveCompleted returns it to
    // normal; null means it has no new storage to switch to.
    if (SUCCEEDED(hr)) hr = p->SaveCompleted(nullptr);
    if (SUCCEEDED(hr)) hr = stg->Commit(0);
    // The storage is released before the bytes are read, so the compound file is finished and no
    // longer in use. lb has to live longer, since it owns the memory.
    if (stg) stg->Release();
    if (SUCCEEDED(hr)) {
        STATSTG st{};
        HGLOBAL h = nullptr;
        hr = lb->Stat(&st, STATFLAG_NONAME);
        if (SUCCEEDED(hr)) hr = GetHGlobalFromILockBytes(lb, &h);
        if (SUCCEEDED(hr)) m_storage = GlobalBytes(h, st.cbSize.QuadPart);
    }
    if (lb) lb->Release();
    if (p) p->Release();
    return hr;
}

// The control writes its properties through Site::Write into m_bag. The bag is emptied first so
// that no old property remains, which also means that a failed save does not bring back the
// earlier content.
HRESULT YxComTestHost::SaveBag() {
    if (!m_control) return E_UNEXPECTED;
    for (auto &b : m_bag) VariantClear(&b.second);
    m_bag.clear();
    IPersistPropertyBag *p = nullptr;
    HRESULT hr = m_control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void **>(&p));
    if (SUCCEEDED(hr)) {
        // The two flags clear the dirty state and ask for all properties, including those still at
        // their defaults.
        hr = p->Save(static_cast<IPropertyBag *>(m_site), TRUE, TRUE);
        p->Release();
    }
    return hr;
}

// m_storage is refreshed as well, so Create can load the same state without the file. A failed
// write gives STG_E_MEDIUMFULL, whatever the cause.
HRESULT YxComTestHost::SaveStorageFile(const char *path) {
    if (!path) return E_INVALIDARG;
    HRESULT hr = SaveStorage();
    if (FAILED(hr)) return hr;
    return SaveFileAtomic(path, m_storage) ? S_OK : STG_E_MEDIUMFULL;
}

// Only fills m_storage; the control sees it at the next Create with Saved::Storage, which is also
// where content that is no compound file is refused.
HRESULT YxComTestHost::LoadStorageFile(const char *path) {
    if (!path) return E_INVALIDARG;
    // Binary mode keeps the bytes exact; text mode could translate line ends and damage the
    // compound file.
    std::ifstream f(path, std::ios::binary);
    if (!f) return STG_E_FILENOTFOUND;
    std::ostringstream s;
    s << f.rdbuf();
    m_storage = s.str();
    return S_OK;
}

// ---- input and output --------------------------------------------------------------------------------
HRESULT YxComTestHost::DragFiles(const std::vector<std::string> &files, LONG x, LONG y, DWORD *effect) {
    HWND target = ControlWindow();
    // A control without a window of its own is reached through the host window.
    if (!target) target = m_hwnd;
    std::vector<const char *> names;
    // The pointers borrow from files, which outlives the call below.
    for (const std::string &f : files) names.push_back(f.c_str());
    // Goes in as the effect offered and comes back as the one chosen, which is reported even when
    // the call fails.
    DWORD e = DROPEFFECT_COPY;
    HRESULT hr = YxTestDragFiles(target, names.data(), static_cast<int>(names.size()), x, y, 0, &e);
    if (effect) *effect = e;
    return hr;
}

bool YxComTestHost::ReadPixels(int x, int y, int width, int height, BYTE *rgb) {
    if (!m_hwnd) return false;
    // Messages are pumped first so that painting still waiting in the queue shows up in the
    // pixels.
    YxTestPump();
    return YxTestReadWindowTree(m_hwnd, x, y, width, height, rgb) != FALSE;
}

// The condition is tested before the deadline, so a timeout of 0 still gives one pump and one
// test. The steady clock keeps the wait unaffected by changes to the system time.
bool YxComTestHost::PumpUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        YxTestPump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        MSG msg;
        // Sleeps only when the queue is empty, so waiting does not keep a processor busy.
        // PM_NOREMOVE leaves a found message for the next pump.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// ---- the C entry points -------------------------------------------------------------------
YxComTestHost *YxTestHostNew(void) { return new (std::nothrow) YxComTestHost(); }

void YxTestHostSetAmbient(YxComTestHost *host, DISPID id, const VARIANT *value) {
    if (host && value) host->SetAmbient(id, *value);
}

// Uses Create's default arguments for the position and the saved state. Null arguments give
// E_POINTER here, while Create itself would answer E_INVALIDARG.
HRESULT YxTestHostCreate(YxComTestHost *host, const OLECHAR *progId, const char *className, int width, int height) {
    if (!host || !progId || !className) return E_POINTER;
    return host->Create(progId, className, width, height);
}

IDispatch *YxTestHostDispatch(YxComTestHost *host) { return host ? host->Dispatch() : nullptr; }

HWND YxTestHostControlWindow(YxComTestHost *host) { return host ? host->ControlWindow() : nullptr; }

void YxTestHostDelete(YxComTestHost *host) {
    if (!host) return;
    // The destructor calls Destroy again, which then finds nothing left to do.
    host->Destroy();
    delete host;
}
