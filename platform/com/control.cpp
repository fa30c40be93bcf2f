// The control frame: OLE object, in-place activation into a child window of
// the site's window, drawing into any DC, ambient properties, stock
// properties and events, property browsing.
#include <yx/yxcomctl.h>

#include "comutil.h"
#include "fetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>


using namespace yx::com;

namespace {

// Nested hosts recognise a control frame's window by this class name.
const char kControlClass[] = "AfxOleControl";
const char kNotifyClass[] = "YxComNotifyWindow";
const UINT kDataMessage = WM_USER + 0x7A1;
const DWORD kClientEdge = 0x200; // WS_EX_CLIENTEDGE: the 3-D look of Appearance 1

int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

template <class T> void Put(T *&slot, T *v) {
    if (v) v->AddRef();
    if (slot) slot->Release();
    slot = v;
}

BSTR Bstr(const OLECHAR *s) { return SysAllocString(s ? s : u""); }

} // namespace

// Chunks travel from the fetching thread to the control's thread in posted
// messages; a chunk whose path is gone or restarted is dropped.
struct YxComDataPath::Chunk {
    YxComDataPath *path;
    uint64_t generation;
    std::string bytes;
    DWORD flags;
    HRESULT error;
};

YxComControl::YxComControl(IUnknown *outer, const Info &info)
    : YxComObjectRoot(outer), YxComClassInfo(info.coclass), YxComPersist(info.clsid), m_info(info),
      m_events(this, *info.eventIid), m_notify(this, IID_IPropertyNotifySink), m_thread(GetCurrentThreadId()),
      m_backColor(0x80000005u), m_foreColor(0x80000008u) {
    SetPoints({&m_events, &m_notify});
    const int dpi = ScreenDpi();
    m_extent.cx = YxHimetricFromPixels(info.width, dpi);
    m_extent.cy = YxHimetricFromPixels(info.height, dpi);
}

YxComControl::~YxComControl() {
    for (YxComDataPath *p : m_paths) p->m_owner = nullptr;
    if (m_hwnd) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    if (m_notifyWnd) {
        SetWindowLongPtrA(m_notifyWnd, GWLP_USERDATA, 0);
        MSG msg;
        while (PeekMessageA(&msg, m_notifyWnd, kDataMessage, kDataMessage, PM_REMOVE))
            delete reinterpret_cast<YxComDataPath::Chunk *>(msg.lParam);
        DestroyWindow(m_notifyWnd);
    }
    m_events.UnadviseAll();
    m_notify.UnadviseAll();
    if (m_ipSite) m_ipSite->Release();
    if (m_site) m_site->Release();
    if (m_oleAdvise) m_oleAdvise->Release();
    if (m_viewAdvise) m_viewAdvise->Release();
    if (m_font) m_font->Release();
    ExtraRelease();
}

void *YxComControl::ControlQueryItf(const IID &iid) {
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
    if (iid == IID_IPersist || iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit *>(this);
    if (iid == IID_IPersistStorage) return static_cast<IPersistStorage *>(this);
    if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag *>(this);
    if (iid == IID_IOleObject) return static_cast<IOleObject *>(this);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject *>(this);
    if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject *>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl *>(this);
    if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx)
        return static_cast<IViewObjectEx *>(this);
    if (iid == IID_IQuickActivate) return static_cast<IQuickActivate *>(this);
    if (iid == IID_IRunnableObject) return static_cast<IRunnableObject *>(this);
    if (iid == IID_IPointerInactive) return static_cast<IPointerInactive *>(this);
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages *>(this);
    if (iid == IID_IPerPropertyBrowsing) return static_cast<IPerPropertyBrowsing *>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
    return ExtraQueryItf(iid);
}

// ---- IOleObject ---------------------------------------------------------------------
HRESULT YxComControl::SetClientSite(IOleClientSite *site) {
    if (!site && m_inPlace) InPlaceDeactivate();
    Put(m_site, site);
    if (site) OnAmbientChanged(DISPID_UNKNOWN);
    return S_OK;
}

HRESULT YxComControl::GetClientSite(IOleClientSite **pp) {
    if (!pp) return E_POINTER;
    *pp = m_site;
    if (m_site) m_site->AddRef();
    return S_OK;
}

HRESULT YxComControl::Close(DWORD opt) {
    if (m_inPlace) InPlaceDeactivate();
    if (opt == OLECLOSE_SAVEIFDIRTY && IsDirty() == S_OK && m_site) m_site->SaveObject();
    if (m_oleAdvise) m_oleAdvise->OnClose();
    return S_OK;
}

HRESULT YxComControl::GetMoniker(DWORD, DWORD, IMoniker **ppmk) {
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT YxComControl::GetClipboardData(DWORD, IDataObject **pp) {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
}

HRESULT YxComControl::EnumVerbs(IEnumOLEVERB **pp) {
    if (pp) *pp = nullptr;
    return OLEOBJ_E_NOVERBS;
}

HRESULT YxComControl::DoVerb(LONG verb, MSG *, IOleClientSite *active, LONG, HWND parent, const RECT *pos) {
    IOleClientSite *site = active ? active : m_site;
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
        HRESULT hr = InPlaceActivate(site, parent, pos);
        if (FAILED(hr)) return hr;
        if (verb == OLEIVERB_UIACTIVATE && !m_uiActive && m_ipSite) {
            m_uiActive = true;
            m_ipSite->OnUIActivate();
        }
        if (m_hwnd) ShowWindow(m_hwnd, SW_SHOW);
        return S_OK;
    }
    case OLEIVERB_HIDE:
        if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
        return S_OK;
    case OLEIVERB_PROPERTIES: {
        IOleControlSite *cs = nullptr;
        if (!site || FAILED(site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void **>(&cs))))
            return E_NOTIMPL;
        HRESULT hr = cs->ShowPropertyFrame();
        cs->Release();
        return hr;
    }
    case OLEIVERB_DISCARDUNDOSTATE: return S_OK;
    default:
        if (verb > 0) {
            HRESULT hr = InPlaceActivate(site, parent, pos);
            return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
        }
        return E_NOTIMPL;
    }
}

HRESULT YxComControl::GetUserClassID(CLSID *p) {
    if (!p) return E_POINTER;
    *p = *m_info.clsid;
    return S_OK;
}

HRESULT YxComControl::GetUserType(DWORD, LPOLESTR *pp) {
    if (!pp) return E_POINTER;
    const std::u16string n = m_info.name ? m_info.name : u"";
    *pp = static_cast<LPOLESTR>(CoTaskMemAlloc((n.size() + 1) * sizeof(OLECHAR)));
    if (!*pp) return E_OUTOFMEMORY;
    std::memcpy(*pp, n.c_str(), (n.size() + 1) * sizeof(OLECHAR));
    return S_OK;
}

HRESULT YxComControl::SetExtent(DWORD aspect, SIZEL *size) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size || size->cx < 0 || size->cy < 0) return E_INVALIDARG;
    if (size->cx == m_extent.cx && size->cy == m_extent.cy) return S_OK;
    m_extent = *size;
    SetModified();
    if (!m_inPlace) OnSizeChanged();
    return S_OK;
}

HRESULT YxComControl::GetExtent(DWORD aspect, SIZEL *size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *size = m_extent;
    return S_OK;
}

HRESULT YxComControl::Advise(IAdviseSink *sink, DWORD *cookie) {
    if (!sink || !cookie) return E_INVALIDARG;
    if (m_oleAdvise) return CONNECT_E_ADVISELIMIT;
    Put(m_oleAdvise, sink);
    *cookie = 1;
    return S_OK;
}

HRESULT YxComControl::Unadvise(DWORD cookie) {
    if (cookie != 1 || !m_oleAdvise) return OLE_E_NOCONNECTION;
    Put(m_oleAdvise, static_cast<IAdviseSink *>(nullptr));
    return S_OK;
}

HRESULT YxComControl::EnumAdvise(IEnumSTATDATA **pp) {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
}

HRESULT YxComControl::GetMiscStatus(DWORD, DWORD *status) {
    if (!status) return E_POINTER;
    *status = m_info.miscStatus;
    return S_OK;
}

// ---- in-place activation ------------------------------------------------------------------
HRESULT YxComControl::InPlaceActivate(IOleClientSite *site, HWND, const RECT *pos) {
    if (m_inPlace) return pos ? SetObjectRects(pos, pos) : S_OK;
    if (!site) return E_INVALIDARG;
    IOleInPlaceSite *ip = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&ip))) || !ip)
        return E_NOINTERFACE;
    if (ip->CanInPlaceActivate() != S_OK) {
        ip->Release();
        return E_FAIL;
    }
    HWND parent = nullptr;
    RECT rcPos{0, 0, 0, 0}, rcClip{0, 0, 0, 0};
    OLEINPLACEFRAMEINFO fi{};
    fi.cb = sizeof fi;
    IOleInPlaceFrame *frame = nullptr;
    IOleInPlaceUIWindow *doc = nullptr;
    if (FAILED(ip->GetWindow(&parent)) || !parent ||
        FAILED(ip->GetWindowContext(&frame, &doc, &rcPos, &rcClip, &fi))) {
        ip->Release();
        return E_FAIL;
    }
    if (frame) reinterpret_cast<IUnknown *>(frame)->Release();
    if (doc) reinterpret_cast<IUnknown *>(doc)->Release();
    if (pos) rcPos = *pos;
    ip->OnInPlaceActivate();

    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = kControlClass;
        RegisterClassA(&wc);
    });
    DWORD style = WS_CHILD | WS_VISIBLE | (m_borderStyle ? WS_BORDER : 0);
    HWND w = CreateWindowExA(m_appearance ? kClientEdge : 0u, kControlClass, "", style, rcPos.left, rcPos.top,
                             rcPos.right - rcPos.left, rcPos.bottom - rcPos.top, parent, nullptr, nullptr, this);
    if (!w) {
        ip->OnInPlaceDeactivate();
        ip->Release();
        return E_FAIL;
    }
    m_hwnd = w;
    m_ipSite = ip;
    m_inPlace = true;
    m_pos = rcPos;
    const int dpi = ScreenDpi();
    m_extent.cx = YxHimetricFromPixels(rcPos.right - rcPos.left, dpi);
    m_extent.cy = YxHimetricFromPixels(rcPos.bottom - rcPos.top, dpi);
    if (!m_enabled) EnableWindow(w, FALSE);
    site->ShowObject();
    OnActivated();
    return S_OK;
}

HRESULT YxComControl::GetWindow(HWND *p) {
    if (!p) return E_POINTER;
    *p = m_hwnd;
    return m_hwnd ? S_OK : E_FAIL;
}

HRESULT YxComControl::InPlaceDeactivate() {
    if (!m_inPlace) return S_OK;
    UIDeactivate();
    OnDeactivated();
    m_inPlace = false;
    // The window goes with the control still reachable from it: the
    // control's own WM_DESTROY work (drop targets, timers, captured mice,
    // the pan window) runs; WM_NCDESTROY detaches the two.
    if (m_hwnd) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    IOleInPlaceSite *ip = m_ipSite;
    m_ipSite = nullptr;
    if (ip) {
        ip->OnInPlaceDeactivate();
        ip->Release();
    }
    return S_OK;
}

HRESULT YxComControl::UIDeactivate() {
    if (!m_uiActive) return S_OK;
    m_uiActive = false;
    if (m_ipSite) m_ipSite->OnUIDeactivate(FALSE);
    return S_OK;
}

HRESULT YxComControl::SetObjectRects(const RECT *pos, const RECT *) {
    if (!pos || pos->right < pos->left || pos->bottom < pos->top) return E_INVALIDARG;
    const bool resized = pos->right - pos->left != m_pos.right - m_pos.left ||
                         pos->bottom - pos->top != m_pos.bottom - m_pos.top;
    m_pos = *pos;
    if (m_hwnd) MoveWindow(m_hwnd, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    if (resized) {
        const int dpi = ScreenDpi();
        m_extent.cx = YxHimetricFromPixels(pos->right - pos->left, dpi);
        m_extent.cy = YxHimetricFromPixels(pos->bottom - pos->top, dpi);
        OnSizeChanged();
    }
    return S_OK;
}

HRESULT YxComControl::EnableModeless(BOOL) { return S_OK; }

bool YxComControl::SetRectInContainer(const RECT *rc) {
    if (!rc || rc->right < rc->left || rc->bottom < rc->top) return false;
    if (m_inPlace && m_ipSite) return SUCCEEDED(m_ipSite->OnPosRectChange(rc));
    const int dpi = ScreenDpi();
    SIZEL s{YxHimetricFromPixels(rc->right - rc->left, dpi), YxHimetricFromPixels(rc->bottom - rc->top, dpi)};
    m_pos = *rc;
    return SUCCEEDED(SetExtent(DVASPECT_CONTENT, &s));
}

bool YxComControl::GetRectInContainer(RECT *rc) const {
    if (!rc || !m_inPlace) return false;
    *rc = m_pos;
    return true;
}

SIZE YxComControl::ControlSize() const {
    if (m_hwnd) {
        RECT rc;
        GetClientRect(m_hwnd, &rc);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    const int dpi = ScreenDpi();
    return SIZE{YxPixelsFromHimetric(m_extent.cx, dpi), YxPixelsFromHimetric(m_extent.cy, dpi)};
}

// ---- IOleControl ----------------------------------------------------------------------
HRESULT YxComControl::GetControlInfo(CONTROLINFO *ci) {
    if (!ci) return E_POINTER;
    ci->hAccel = nullptr;
    ci->cAccel = 0;
    ci->dwFlags = 0;
    return S_OK;
}

HRESULT YxComControl::OnAmbientPropertyChange(DISPID id) {
    OnAmbientChanged(id);
    if (id == DISPID_UNKNOWN || id == DISPID_AMBIENT_BACKCOLOR || id == DISPID_AMBIENT_PALETTE) InvalidateControl();
    return S_OK;
}

HRESULT YxComControl::FreezeEvents(BOOL freeze) {
    if (freeze) ++m_freeze;
    else if (m_freeze > 0) --m_freeze;
    return S_OK;
}

// ---- IViewObject2 -----------------------------------------------------------------------
HRESULT YxComControl::Draw(DWORD aspect, LONG, void *, DVTARGETDEVICE *, HDC, HDC hdc, const RECTL *bounds,
                           const RECTL *, YxViewContinue, ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_DOCPRINT) return DV_E_DVASPECT;
    if (!hdc) return E_INVALIDARG;
    RECT rc;
    if (bounds) {
        rc = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
    } else if (m_hwnd) {
        GetClientRect(m_hwnd, &rc);
    } else {
        return E_INVALIDARG;
    }
    const int saved = SaveDC(hdc);
    SelectAmbientPalette(hdc);
    if (GetDeviceCaps(hdc, TECHNOLOGY) == DT_METAFILE) OnDrawMetafile(hdc, rc);
    else OnDraw(hdc, rc, rc);
    if (saved) RestoreDC(hdc, saved);
    return S_OK;
}

HRESULT YxComControl::GetColorSet(DWORD, LONG, void *, DVTARGETDEVICE *, HDC, LOGPALETTE **pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    return S_FALSE;
}

HRESULT YxComControl::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink *sink) {
    m_viewAspects = aspects;
    m_viewAdvf = advf;
    Put(m_viewAdvise, sink);
    return S_OK;
}

HRESULT YxComControl::GetAdvise(DWORD *aspects, DWORD *advf, IAdviseSink **pp) {
    if (aspects) *aspects = m_viewAspects;
    if (advf) *advf = m_viewAdvf;
    if (pp) {
        *pp = m_viewAdvise;
        if (m_viewAdvise) m_viewAdvise->AddRef();
    }
    return S_OK;
}

HRESULT YxComControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE *, SIZEL *size) {
    return GetExtent(aspect, size);
}

// ---- IViewObjectEx ------------------------------------------------------------------
HRESULT YxComControl::GetRect(DWORD aspect, RECTL *rc) {
    if (!rc) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *rc = RECTL{0, 0, m_extent.cx, m_extent.cy};
    return S_OK;
}

HRESULT YxComControl::GetViewStatus(DWORD *status) {
    if (!status) return E_POINTER;
    *status = ViewStatus();
    return S_OK;
}

HRESULT YxComControl::QueryHitPoint(DWORD aspect, const RECT *bounds, POINT pt, LONG, DWORD *hit) {
    if (!bounds || !hit) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *hit = PtInRect(bounds, pt) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT YxComControl::QueryHitRect(DWORD aspect, const RECT *bounds, const RECT *loc, LONG, DWORD *hit) {
    if (!bounds || !loc || !hit) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    RECT both;
    *hit = IntersectRect(&both, bounds, loc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

// ---- IQuickActivate -----------------------------------------------------------------
// The steps a container would otherwise take one by one: the site, the view
// sink, the two connection points; then the control's statuses.
HRESULT YxComControl::QuickActivate(QACONTAINER *qc, QACONTROL *ctl) {
    if (!qc || !ctl) return E_POINTER;
    if (qc->cbSize < sizeof(QACONTAINER) || ctl->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
    ctl->dwEventCookie = ctl->dwPropNotifyCookie = 0;
    HRESULT hr = SetClientSite(qc->pClientSite);
    if (FAILED(hr)) return hr;
    if (qc->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, qc->pAdviseSink);
    if (qc->pPropertyNotifySink) m_notify.Advise(qc->pPropertyNotifySink, &ctl->dwPropNotifyCookie);
    if (qc->pUnkEventSink) m_events.Advise(qc->pUnkEventSink, &ctl->dwEventCookie);
    GetMiscStatus(DVASPECT_CONTENT, &ctl->dwMiscStatus);
    GetViewStatus(&ctl->dwViewStatus);
    GetActivationPolicy(&ctl->dwPointerActivationPolicy);
    return S_OK;
}

HRESULT YxComControl::SetContentExtent(SIZEL *size) { return SetExtent(DVASPECT_CONTENT, size); }
HRESULT YxComControl::GetContentExtent(SIZEL *size) { return GetExtent(DVASPECT_CONTENT, size); }

// ---- IRunnableObject, IPointerInactive -----------------------------------------------
HRESULT YxComControl::GetRunningClass(CLSID *clsid) {
    if (!clsid) return E_POINTER;
    *clsid = *m_info.clsid;
    return S_OK;
}

HRESULT YxComControl::GetActivationPolicy(DWORD *policy) {
    if (!policy) return E_POINTER;
    *policy = 0;
    return S_OK;
}

HRESULT YxComControl::OnInactiveSetCursor(const RECT *, LONG, LONG, DWORD, BOOL always) {
    if (!always) return S_FALSE;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return S_OK;
}

void YxComControl::OnDraw(HDC hdc, const RECT &bounds, const RECT &) { DrawBackground(hdc, bounds); }

// Palette-index colours of the control's properties index the container's
// palette.
void YxComControl::SelectAmbientPalette(HDC hdc) {
    HPALETTE pal = AmbientPalette();
    if (!pal) return;
    SelectPalette(hdc, pal, TRUE);
    RealizePalette(hdc);
}

void YxComControl::DrawBackground(HDC hdc, const RECT &rc) {
    COLORREF cr = 0;
    if (FAILED(OleTranslateColor(m_backColor, AmbientPalette(), &cr))) cr = GetSysColor(COLOR_WINDOW);
    HBRUSH b = CreateSolidBrush(cr);
    FillRect(hdc, &rc, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// ---- pages and browsing ----------------------------------------------------------------------
HRESULT YxComControl::GetPages(CAUUID *pages) {
    if (!pages) return E_POINTER;
    const std::vector<CLSID> list = PropertyPages();
    pages->cElems = 0;
    pages->pElems = nullptr;
    if (list.empty()) return S_OK;
    pages->pElems = static_cast<GUID *>(CoTaskMemAlloc(list.size() * sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    std::copy(list.begin(), list.end(), pages->pElems);
    pages->cElems = static_cast<ULONG>(list.size());
    return S_OK;
}

HRESULT YxComControl::GetDisplayString(DISPID id, BSTR *p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    std::u16string s;
    if (!OnGetDisplayString(id, &s)) return E_NOTIMPL;
    *p = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT YxComControl::MapPropertyToPage(DISPID id, CLSID *p) {
    if (!p) return E_POINTER;
    *p = IID_NULL;
    return OnMapPropertyToPage(id, p) ? S_OK : PERPROP_E_NOPAGEAVAILABLE;
}

HRESULT YxComControl::GetPredefinedStrings(DISPID id, CALPOLESTR *strings, CADWORD *cookies) {
    if (!strings || !cookies) return E_POINTER;
    strings->cElems = cookies->cElems = 0;
    strings->pElems = nullptr;
    cookies->pElems = nullptr;
    std::vector<YxComPredefined> list;
    if (!OnGetPredefinedStrings(id, &list) || list.empty()) return E_NOTIMPL;
    strings->pElems = static_cast<LPOLESTR *>(CoTaskMemAlloc(list.size() * sizeof(LPOLESTR)));
    cookies->pElems = static_cast<DWORD *>(CoTaskMemAlloc(list.size() * sizeof(DWORD)));
    if (!strings->pElems || !cookies->pElems) {
        CoTaskMemFree(strings->pElems);
        CoTaskMemFree(cookies->pElems);
        strings->pElems = nullptr;
        cookies->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const size_t bytes = (list[i].text.size() + 1) * sizeof(OLECHAR);
        strings->pElems[i] = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (strings->pElems[i]) std::memcpy(strings->pElems[i], list[i].text.c_str(), bytes);
        cookies->pElems[i] = list[i].cookie;
    }
    strings->cElems = cookies->cElems = static_cast<ULONG>(list.size());
    return S_OK;
}

HRESULT YxComControl::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    return OnGetPredefinedValue(id, cookie, out) ? S_OK : E_NOTIMPL;
}

HRESULT YxComControl::InterfaceSupportsErrorInfo(const IID &iid) {
    return iid == *m_info.dispIid || iid == IID_IDispatch ? S_OK : S_FALSE;
}

// ---- ambient properties -------------------------------------------------------------------------
bool YxComControl::GetAmbient(DISPID id, VARTYPE vt, VARIANT *out) {
    VariantInit(out);
    if (!m_site) return false;
    IDispatch *d = nullptr;
    if (FAILED(m_site->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d))) || !d) return false;
    DISPPARAMS dp{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &dp, &v, nullptr, nullptr);
    d->Release();
    if (FAILED(hr)) {
        VariantClear(&v);
        return false;
    }
    hr = vt == VT_VARIANT ? VariantCopy(out, &v) : VariantChangeType(out, &v, 0, vt);
    VariantClear(&v);
    return SUCCEEDED(hr);
}

bool YxComControl::AmbientUserMode() {
    VARIANT v;
    if (!GetAmbient(DISPID_AMBIENT_USERMODE, VT_BOOL, &v)) return true;
    return v.boolVal != VARIANT_FALSE;
}

OLE_COLOR YxComControl::AmbientBackColor() {
    VARIANT v;
    if (!GetAmbient(DISPID_AMBIENT_BACKCOLOR, VT_UI4, &v)) return 0x80000005u;
    return v.ulVal;
}

HPALETTE YxComControl::AmbientPalette() {
    VARIANT v;
    if (!GetAmbient(DISPID_AMBIENT_PALETTE, VT_I4, &v) || v.lVal == 0) return nullptr;
    return reinterpret_cast<HPALETTE>(static_cast<intptr_t>(v.lVal));
}

LCID YxComControl::AmbientLocaleID() {
    VARIANT v;
    if (!GetAmbient(DISPID_AMBIENT_LOCALEID, VT_UI4, &v)) return 0x409;
    return v.ulVal;
}

// ---- errors ----------------------------------------------------------------------------------------
HRESULT YxComControl::ThrowError(HRESULT hr, const OLECHAR *description) {
    return YxComRaise(hr, m_info.name, description);
}
HRESULT YxComControl::InvalidValue() { return ThrowError(CTL_E_INVALIDPROPERTYVALUE, u"Invalid property value"); }
HRESULT YxComControl::InvalidIndex() {
    return ThrowError(CTL_E_INVALIDPROPERTYARRAYINDEX, u"Invalid property array index");
}
HRESULT YxComControl::SetNotSupported() { return ThrowError(CTL_E_SETNOTSUPPORTED, u"Property is read-only"); }
HRESULT YxComControl::GetNotSupported() { return ThrowError(CTL_E_GETNOTSUPPORTED, u"Property is write-only"); }
HRESULT YxComControl::SetNotPermitted() { return ThrowError(CTL_E_SETNOTPERMITTED, u"Property cannot be set"); }
HRESULT YxComControl::RunTimeOnly() { return AmbientUserMode() ? S_OK : GetNotSupported(); }

bool YxComControl::RequestEdit(DISPID id) {
    if (m_notify.FireOnRequestEdit(id) == S_FALSE) {
        SetNotPermitted();
        return false;
    }
    return true;
}

void YxComControl::PropertyChanged(DISPID id) { m_notify.FireOnChanged(id); }

void YxComControl::InvalidateControl(const RECT *rc) {
    if (m_hwnd) InvalidateRect(m_hwnd, rc, FALSE);
    else SendViewChange();
}

void YxComControl::SendViewChange() {
    if (m_viewAdvise && (m_viewAspects & DVASPECT_CONTENT)) m_viewAdvise->OnViewChange(DVASPECT_CONTENT, -1);
    ExtraDataChanged();
}

// ---- events -------------------------------------------------------------------------------------------
void YxComControl::FireEvent(DISPID id, std::initializer_list<VARIANT> args) {
    if (m_freeze > 0) return;
    std::vector<VARIANT> rev(args.begin(), args.end());
    std::reverse(rev.begin(), rev.end());
    DISPPARAMS dp{rev.empty() ? nullptr : rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    AddRef(); // a handler may drop the container's last reference
    m_events.FireDispatch(id, &dp);
    Release();
}

namespace {
VARIANT I2(SHORT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I2;
    x.iVal = v;
    return x;
}
VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT RefI2(SHORT *p) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I2 | VT_BYREF;
    x.piVal = p;
    return x;
}
} // namespace

void YxComControl::FireClick() { FireEvent(DISPID_CLICK, {}); }
void YxComControl::FireDblClick() { FireEvent(DISPID_DBLCLICK, {}); }
void YxComControl::FireKeyDown(SHORT *k, SHORT s) { FireEvent(DISPID_KEYDOWN, {RefI2(k), I2(s)}); }
void YxComControl::FireKeyPress(SHORT *k) { FireEvent(DISPID_KEYPRESS, {RefI2(k)}); }
void YxComControl::FireKeyUp(SHORT *k, SHORT s) { FireEvent(DISPID_KEYUP, {RefI2(k), I2(s)}); }
void YxComControl::FireMouseDown(SHORT b, SHORT s, LONG x, LONG y) {
    FireEvent(DISPID_MOUSEDOWN, {I2(b), I2(s), I4(x), I4(y)});
}
void YxComControl::FireMouseMove(SHORT b, SHORT s, LONG x, LONG y) {
    FireEvent(DISPID_MOUSEMOVE, {I2(b), I2(s), I4(x), I4(y)});
}
void YxComControl::FireMouseUp(SHORT b, SHORT s, LONG x, LONG y) {
    FireEvent(DISPID_MOUSEUP, {I2(b), I2(s), I4(x), I4(y)});
}

bool YxComControl::FireError(SCODE scode, const OLECHAR *description) {
    BSTR desc = Bstr(description);
    BSTR source = Bstr(m_info.name);
    BSTR help = Bstr(u"");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT vdesc, vcode, vsrc, vhelp, vcancel;
    VariantInit(&vdesc);
    vdesc.vt = VT_BSTR | VT_BYREF;
    vdesc.pbstrVal = &desc;
    VariantInit(&vcode);
    vcode.vt = VT_ERROR;
    vcode.scode = scode;
    VariantInit(&vsrc);
    vsrc.vt = VT_BSTR;
    vsrc.bstrVal = source;
    VariantInit(&vhelp);
    vhelp.vt = VT_BSTR;
    vhelp.bstrVal = help;
    VariantInit(&vcancel);
    vcancel.vt = VT_BOOL | VT_BYREF;
    vcancel.pboolVal = &cancel;
    FireEvent(DISPID_ERROREVENT, {I2(static_cast<SHORT>(scode & 0xFFFF)), vdesc, vcode, vsrc, vhelp, I4(0), vcancel});
    SysFreeString(desc);
    SysFreeString(source);
    SysFreeString(help);
    return cancel != VARIANT_FALSE;
}

// ---- stock properties ------------------------------------------------------------------------------
HRESULT YxComControl::GetBackColor(OLE_COLOR *p) { return p ? (*p = m_backColor, S_OK) : E_POINTER; }
HRESULT YxComControl::GetForeColor(OLE_COLOR *p) { return p ? (*p = m_foreColor, S_OK) : E_POINTER; }

namespace {
// RGB, palette index and palette-relative forms, and known system colours.
bool ValidColor(OLE_COLOR v) {
    COLORREF cr;
    const unsigned form = v >> 24;
    return form == 0 || form == 1 || form == 2 || (form == 0x80 && SUCCEEDED(OleTranslateColor(v, nullptr, &cr)));
}
} // namespace

HRESULT YxComControl::PutBackColor(OLE_COLOR v) {
    if (!ValidColor(v)) return InvalidValue();
    if (!RequestEdit(DISPID_BACKCOLOR)) return CTL_E_SETNOTPERMITTED;
    m_backColor = v;
    SetModified();
    OnBackColorChanged();
    PropertyChanged(DISPID_BACKCOLOR);
    return S_OK;
}

HRESULT YxComControl::PutForeColor(OLE_COLOR v) {
    if (!ValidColor(v)) return InvalidValue();
    if (!RequestEdit(DISPID_FORECOLOR)) return CTL_E_SETNOTPERMITTED;
    m_foreColor = v;
    SetModified();
    OnForeColorChanged();
    PropertyChanged(DISPID_FORECOLOR);
    return S_OK;
}

HRESULT YxComControl::GetEnabled(VARIANT_BOOL *p) {
    return p ? (*p = m_enabled ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER;
}

HRESULT YxComControl::PutEnabled(VARIANT_BOOL v) {
    const bool e = v != VARIANT_FALSE;
    if (e == m_enabled) return S_OK;
    if (!RequestEdit(DISPID_ENABLED)) return CTL_E_SETNOTPERMITTED;
    m_enabled = e;
    SetModified();
    if (m_hwnd) EnableWindow(m_hwnd, e);
    OnEnabledChanged();
    PropertyChanged(DISPID_ENABLED);
    return S_OK;
}

HRESULT YxComControl::GetBorderStyle(SHORT *p) { return p ? (*p = m_borderStyle, S_OK) : E_POINTER; }
HRESULT YxComControl::GetAppearance(SHORT *p) { return p ? (*p = m_appearance, S_OK) : E_POINTER; }

// BorderStyle and Appearance: 0 or 1, a window style bit, and a change step.
HRESULT YxComControl::PutFrameStyle(SHORT v, SHORT *slot, DISPID id, int index, LONG_PTR bit,
                                    void (YxComControl::*changed)()) {
    if (v != 0 && v != 1) return InvalidValue();
    if (v == *slot) return S_OK;
    if (!RequestEdit(id)) return CTL_E_SETNOTPERMITTED;
    SetModified();
    *slot = v;
    if (m_hwnd) {
        const LONG_PTR style = GetWindowLongPtrA(m_hwnd, index);
        SetWindowLongPtrA(m_hwnd, index, v ? (style | bit) : (style & ~bit));
        SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    (this->*changed)();
    PropertyChanged(id);
    return S_OK;
}

HRESULT YxComControl::PutBorderStyle(SHORT v) {
    return PutFrameStyle(v, &m_borderStyle, DISPID_BORDERSTYLE, GWL_STYLE, WS_BORDER,
                         &YxComControl::OnBorderStyleChanged);
}

HRESULT YxComControl::PutAppearance(SHORT v) {
    return PutFrameStyle(v, &m_appearance, DISPID_APPEARANCE, GWL_EXSTYLE, kClientEdge,
                         &YxComControl::OnAppearanceChanged);
}

namespace {
// A font of the control's own like f (the default font when f is null).
IFont *CopyFont(IUnknown *f) {
    IFont *src = nullptr, *copy = nullptr;
    if (f && SUCCEEDED(f->QueryInterface(IID_IFont, reinterpret_cast<void **>(&src)))) {
        src->Clone(&copy);
        src->Release();
        return copy;
    }
    if (f) return nullptr;
    OleCreateFontIndirect(nullptr, IID_IFont, reinterpret_cast<void **>(&copy));
    return copy;
}
} // namespace

HRESULT YxComControl::GetFont(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (!m_font) {
        VARIANT a;
        IUnknown *ambient = GetAmbient(DISPID_AMBIENT_FONT, VT_DISPATCH, &a) ? a.punkVal : nullptr;
        m_font = CopyFont(ambient);
        if (!m_font && ambient) m_font = CopyFont(nullptr);
        if (ambient) VariantClear(&a);
        if (!m_font) return E_OUTOFMEMORY;
    }
    return m_font->QueryInterface(IID_IFontDisp, reinterpret_cast<void **>(p));
}

HRESULT YxComControl::PutFont(IDispatch *font) {
    IFont *copy = CopyFont(font);
    if (!copy) return InvalidValue();
    if (!RequestEdit(DISPID_FONT)) {
        copy->Release();
        return CTL_E_SETNOTPERMITTED;
    }
    if (m_font) m_font->Release();
    m_font = copy;
    SetModified();
    OnFontChanged();
    PropertyChanged(DISPID_FONT);
    return S_OK;
}

HFONT YxComControl::FontHandle() {
    IDispatch *d = nullptr;
    if (FAILED(GetFont(&d))) return nullptr;
    d->Release();
    HFONT h = nullptr;
    return SUCCEEDED(m_font->get_hFont(&h)) ? h : nullptr;
}

HRESULT YxComControl::GetHwnd(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = static_cast<OLE_HANDLE>(reinterpret_cast<intptr_t>(m_hwnd));
    return S_OK;
}

HRESULT YxComControl::GetReadyState(LONG *p) { return p ? (*p = m_readyState, S_OK) : E_POINTER; }

void YxComControl::InternalSetReadyState(LONG state) {
    if (state == m_readyState) return;
    m_readyState = state;
    FireEvent(DISPID_READYSTATECHANGE, {I4(state)});
    PropertyChanged(DISPID_READYSTATE);
}

void YxComControl::ExchangeStockProps(YxPropExchange &px, DWORD mask) {
    px.Long(u"_ExtentX", &m_extent.cx, YxHimetricFromPixels(m_info.width, ScreenDpi()));
    px.Long(u"_ExtentY", &m_extent.cy, YxHimetricFromPixels(m_info.height, ScreenDpi()));
    if (mask & YXCOM_STOCK_BACKCOLOR) {
        LONG v = static_cast<LONG>(m_backColor);
        px.Long(u"BackColor", &v, static_cast<LONG>(AmbientBackColor()));
        m_backColor = static_cast<OLE_COLOR>(v);
    }
    if (mask & YXCOM_STOCK_FORECOLOR) {
        LONG v = static_cast<LONG>(m_foreColor);
        px.Long(u"ForeColor", &v, static_cast<LONG>(0x80000008u));
        m_foreColor = static_cast<OLE_COLOR>(v);
    }
    if (mask & YXCOM_STOCK_ENABLED) {
        VARIANT_BOOL e = m_enabled ? VARIANT_TRUE : VARIANT_FALSE;
        px.Bool(u"Enabled", &e, true);
        m_enabled = e != VARIANT_FALSE;
    }
    if (mask & YXCOM_STOCK_BORDERSTYLE) {
        px.Short(u"BorderStyle", &m_borderStyle, 0);
        if (m_borderStyle != 0 && m_borderStyle != 1) m_borderStyle = 0;
    }
    if (mask & YXCOM_STOCK_APPEARANCE) {
        px.Short(u"Appearance", &m_appearance, 0);
        if (m_appearance != 0 && m_appearance != 1) m_appearance = 0;
    }
    if (mask & YXCOM_STOCK_FONT) ExchangeFont(px);
    if (m_extent.cx < 0) m_extent.cx = 0;
    if (m_extent.cy < 0) m_extent.cy = 0;
}

void YxComControl::ExchangeFont(YxPropExchange &px) {
    IDispatch *d = nullptr;
    if (FAILED(GetFont(&d))) return;
    d->Release();
    YxComFontParts f;
    YxComReadFont(m_font, &f);
    BSTR name = AllocBstr(f.name);
    VARIANT_BOOL vi = f.italic ? VARIANT_TRUE : VARIANT_FALSE, vu = f.underline ? VARIANT_TRUE : VARIANT_FALSE,
                 vs = f.strike ? VARIANT_TRUE : VARIANT_FALSE;
    // loading: the current font (the ambient one after a reset) is the default of every part
    VARIANT def;
    VariantInit(&def);
    def.vt = VT_CY;
    def.cyVal = f.size;
    px.BeginGroup();
    px.Text(u"FontName", &name, f.name.c_str());
    px.Prop(u"FontSize", VT_CY, &f.size, &def);
    px.Short(u"FontWeight", &f.weight, f.weight);
    px.Short(u"FontCharset", &f.charset, f.charset);
    px.Bool(u"FontItalic", &vi, f.italic);
    px.Bool(u"FontUnderline", &vu, f.underline);
    px.Bool(u"FontStrikethrough", &vs, f.strike);
    px.EndGroup();
    if (px.Loading()) {
        if (f.size.int64 <= 0) f.size.int64 = 80000;
        FONTDESC fd{sizeof(FONTDESC), name, f.size, f.weight, f.charset, vi != VARIANT_FALSE, vu != VARIANT_FALSE,
                    vs != VARIANT_FALSE};
        IFont *made = nullptr;
        if (SUCCEEDED(OleCreateFontIndirect(&fd, IID_IFont, reinterpret_cast<void **>(&made)))) {
            m_font->Release();
            m_font = made;
        }
    }
    SysFreeString(name);
}

// ---- the window ------------------------------------------------------------------------------------------
SHORT YxComControl::ShiftState() const {
    SHORT s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= YX_SHIFT_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) s |= YX_SHIFT_CTRL;
    if (GetKeyState(VK_MENU) < 0) s |= YX_SHIFT_ALT;
    return s;
}

LRESULT CALLBACK YxComControl::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto *self = reinterpret_cast<YxComControl *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    return self->HandleMessage(hwnd, msg, wp, lp);
}

// The notify window hands data-path chunks over on the control's thread; a
// chunk whose path went away or restarted is dropped.
LRESULT CALLBACK YxComControl::NotifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    if (msg != kDataMessage) return DefWindowProcA(hwnd, msg, wp, lp);
    auto *c = reinterpret_cast<YxComDataPath::Chunk *>(lp);
    auto *self = reinterpret_cast<YxComControl *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
        self->AddRef();
        YxComDataPath *path = nullptr;
        for (YxComDataPath *p : self->m_paths)
            if (p == c->path) path = p;
        if (path && path->m_generation == c->generation) path->Deliver(c);
        self->Release();
    }
    delete c;
    return 0;
}

LRESULT YxComControl::HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    AddRef(); // a handler may release the control
    struct Hold {
        YxComControl *c;
        ~Hold() { c->Release(); }
    } hold{this};
    if (msg == WM_NCDESTROY) {
        OnWindowMessage(msg, wp, lp, &result);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (m_hwnd == hwnd) m_hwnd = nullptr;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    if (OnWindowMessage(msg, wp, lp, &result)) return result;
    const LONG x = static_cast<SHORT>(lp & 0xFFFF), y = static_cast<SHORT>((lp >> 16) & 0xFFFF);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            SelectAmbientPalette(dc);
            OnDraw(dc, rc, ps.rcPaint);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSizeChanged(); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        if (!m_enabled) return 0;
        const SHORT b = msg == WM_LBUTTONDOWN ? YX_BUTTON_LEFT : msg == WM_RBUTTONDOWN ? YX_BUTTON_RIGHT
                                                                                      : YX_BUTTON_MIDDLE;
        if (msg == WM_LBUTTONDOWN) m_lButtonDown = true;
        FireMouseDown(b, ShiftState(), x, y);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (!m_enabled) return 0;
        const SHORT b = msg == WM_LBUTTONUP ? YX_BUTTON_LEFT : msg == WM_RBUTTONUP ? YX_BUTTON_RIGHT
                                                                                  : YX_BUTTON_MIDDLE;
        FireMouseUp(b, ShiftState(), x, y);
        if (msg == WM_LBUTTONUP && m_lButtonDown) {
            m_lButtonDown = false;
            FireClick();
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (!m_enabled) return 0;
        m_lButtonDown = false;
        FireDblClick();
        return 0;
    case WM_MOUSEMOVE: {
        if (!m_enabled) return 0;
        SHORT b = 0;
        if (wp & MK_LBUTTON) b |= YX_BUTTON_LEFT;
        if (wp & MK_RBUTTON) b |= YX_BUTTON_RIGHT;
        if (wp & MK_MBUTTON) b |= YX_BUTTON_MIDDLE;
        FireMouseMove(b, ShiftState(), x, y);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
        if (!m_enabled) return 0;
        SHORT k = static_cast<SHORT>(wp);
        if (msg == WM_KEYDOWN) FireKeyDown(&k, ShiftState());
        else FireKeyUp(&k, ShiftState());
        return 0;
    }
    case WM_CHAR: {
        if (!m_enabled) return 0;
        SHORT k = static_cast<SHORT>(wp);
        FireKeyPress(&k);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND YxComControl::NotifyWindow() {
    if (m_notifyWnd) return m_notifyWnd;
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = NotifyProc;
        wc.lpszClassName = kNotifyClass;
        RegisterClassA(&wc);
    });
    m_notifyWnd = CreateWindowExA(0, kNotifyClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, this);
    return m_notifyWnd;
}

// ---- data paths ---------------------------------------------------------------------------------------------
YxComDataPath::YxComDataPath(YxComControl *owner) : m_owner(owner) {
    if (owner) owner->m_paths.push_back(this);
}

YxComDataPath::~YxComDataPath() {
    Stop();
    if (m_owner) {
        auto &v = m_owner->m_paths;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void YxComDataPath::SetPath(const OLECHAR *path) {
    Stop();
    m_path = path ? path : u"";
    m_received = 0;
}

void YxComDataPath::Stop() {
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join();
        m_cancel = false;
    }
    ++m_generation; // chunks still queued are dropped
    m_done = true;
}

HRESULT YxComDataPath::Open() {
    Stop();
    if (m_path.empty()) return E_INVALIDARG;
    if (!m_owner) return E_UNEXPECTED;
    HWND notify = m_owner->NotifyWindow();
    if (!notify) return E_FAIL;
    m_received = 0;
    m_done = false;
    const uint64_t gen = ++m_generation;
    try {
        m_thread = std::thread(&YxComDataPath::Run, this, Utf8(m_path.c_str()), gen, notify);
    } catch (...) {
        m_done = true;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void YxComDataPath::Deliver(Chunk *c) {
    if (!m_owner) return;
    if (FAILED(c->error)) {
        m_done = true;
        m_owner->OnDataPathError(this, c->error);
        return;
    }
    m_received += c->bytes.size();
    if (c->flags & BSCF_LASTDATANOTIFICATION) m_done = true;
    m_owner->OnDataAvailable(this, reinterpret_cast<const BYTE *>(c->bytes.data()), c->bytes.size(), c->flags);
}

void YxComDataPath::Run(std::string path, uint64_t generation, HWND notify) {
    FetchParts(std::move(path), false, m_cancel, [&](std::string bytes, DWORD flags, HRESULT error) {
        auto *c = new (std::nothrow) Chunk{this, generation, std::move(bytes), flags, error};
        if (!c) return false;
        if (!PostMessageA(notify, kDataMessage, 0, reinterpret_cast<LPARAM>(c))) {
            delete c;
            return false;
        }
        return true;
    });
}
