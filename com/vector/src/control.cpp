// The vector control's core: construction and destruction, the shared
// rules, the core properties, persistence, browsing and the kernel's event
// callback.
#include "vector.h"


#include "vectorlink.h"
#include "wrappers.h"

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <string>

namespace yxvector {

namespace {

const DWORD kMisc = 131473;
const YxComControl::Info kInfo = {&CLSID_YorlVector, &YxComCoClass_YorlVector, &IID_IYorlVector,
                                  &DIID__YorlVectorEvents, u"YorlVector.YorlVectorCtrl", kMisc, 240, 180};
const HRESULT kDesignRefused = static_cast<HRESULT>(0x8000FEBF);
// The control's own bracket code around its refresh step: never fired.
const int kBracketEvent = 20000;

const CLSID kStockColorPage = {0x7EBDAAE1, 0x8120, 0x11CF, {0x89, 0x9F, 0x00, 0xAA, 0x00, 0x68, 0x8B, 0x10}};
const CLSID kStockPicturePage = {0x7EBDAAE2, 0x8120, 0x11CF, {0x89, 0x9F, 0x00, 0xAA, 0x00, 0x68, 0x8B, 0x10}};

VARIANT_BOOL Norm(VARIANT_BOOL v) { return v ? VARIANT_TRUE : VARIANT_FALSE; }

const char *const kAutNames[36] = {
    "Y_AutIsValid", "Y_AutInit", "Y_AutCreate", "Y_AutFree", "Y_AutSetUndoLevel", "Y_AutGetUndoLevel",
    "Y_AutCanUndo", "Y_AutCanRedo", "Y_AutUndo", "Y_AutRedo", "Y_AutSelect", "Y_AutClipboardDataReady",
    "Y_AutCut", "Y_AutCopy", "Y_AutPaste", "Y_AutDelete", "Y_AutPrint", "Y_AutSetUndoEnabled",
    "Y_AutAddUndoNode", "Y_AutAddContainer", "Y_AutRemoveContainer", "Y_AutSetActiveContainer",
    "Y_AutGetActiveContainer", "Y_AutEnumContainers", "Y_AutSetPaintProperty", "Y_AutGetPaintProperty",
    "Y_AutSetPaintBkColor", "Y_AutGetPaintBkColor", "Y_AutSetVectorProperty", "Y_AutGetVectorProperty",
    "Y_AutEditVectorObject", "Y_AutUpdateVectorToolbar", "Y_AutSetToolbar", "Y_AutGetToolbar",
    "Y_AutSetCurrentTool", "Y_AutGetCurrentTool"};
const char *const kContainerNames[25] = {
    "Y_ContainerIsValid", "Y_ContainerInit", "Y_ContainerCreate", "Y_ContainerFree", "Y_ContainerUpdate",
    "Y_ContainerReset", "Y_ContainerEditObject", "Y_ContainerSetOwner", "Y_ContainerSetMetrics",
    "Y_ContainerSetOffset", "Y_ContainerSetScalar", "Y_ContainerSetObjectType", "Y_ContainerSetObjectCursor",
    "Y_ContainerSetEnabled", "Y_ContainerSetCallback", "Y_ContainerSetOwnerDraw", "Y_ContainerGetOwner",
    "Y_ContainerGetMetrics", "Y_ContainerGetOffset", "Y_ContainerGetScalar", "Y_ContainerGetObjectType",
    "Y_ContainerGetObjectCursor", "Y_ContainerGetCallback", "Y_ContainerIsEnabled", "Y_ContainerIsOwnerDraw"};

// A library from the control's own folder, by absolute path (never through
// a search order), with every one of its entry points bound.
void *BindLibrary(const char *file, const char *const *names, int count, void **entries) {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&CreateVector), &self) || !self.dli_fname) return nullptr;
    std::string dir(self.dli_fname);
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return nullptr;
    void *m = dlopen((dir.substr(0, slash + 1) + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) return nullptr;
    for (int i = 0; i < count; ++i) {
        entries[i] = dlsym(m, names[i]);
        if (!entries[i]) {
            for (int k = 0; k < count; ++k) entries[k] = nullptr;
            dlclose(m);
            return nullptr;
        }
    }
    return m;
}

} // namespace

void RuntimeLibs::Load() {
    automation = BindLibrary("yxautomation.so", kAutNames, 36, autEntries);
    container = BindLibrary("libyxcontainer.so", kContainerNames, 25, containerEntries);
}

void RuntimeLibs::Unload() {
    if (automation) dlclose(automation);
    if (container) dlclose(container);
    automation = container = nullptr;
}

CYorlVector::CYorlVector(IUnknown *outer) : YxComControl(outer, kInfo), m_path(this) {
    PutBackColor(0xFFFFFF);
    YxComControl::PutBorderStyle(1);
    YxComControl::PutAppearance(1);
    SetDirty(false);
    std::memset(&m_vec, 0, sizeof m_vec);
    m_vec.nSize = 737;
    Y_VecInit(&m_vec);
    Y_VecSetEventCallback(&m_vec, &VectorEventCB, this, &m_prevCB, &m_prevUser);
    m_camera.nSize = 60;
    m_camera.Distance = 1.0;
    m_camera.UsePerspective = 1;
    m_scale.x = m_scale.y = m_scale.z = 1.0;
    m_marker.nSize = 44;
    m_marker.dwFlags = 11;
    m_marker.Pen.nSize = 20;
    m_marker.Pen.LogPen.lopnStyle = 2;
    m_marker.Pen.LogPen.lopnWidth.x = 1;
    m_marker.Brush.nSize = 16;
    m_marker.Brush.LogBrush.lbStyle = 2;
    m_marker.Brush.LogBrush.lbHatch = 4;
    m_hitTest = {12, 4, 1};
    m_ambient = Y_VecGetAmbientColor(&m_vec);
    m_loadFormat.Format = -1;
    m_loadFormat.Flags = 4096;
    m_dlg.camera = m_camera;
    m_dlg.hitTest = m_hitTest;
    m_dlg.ambient = m_ambient;
    m_dlg.newLayer.nSize = sizeof m_dlg.newLayer;
    std::strcpy(m_dlg.newLayer.szName, "NewLayer");
    m_dlg.newLayer.bVisible = 1;
    m_dlg.newGroup.nSize = sizeof m_dlg.newGroup;
    std::strcpy(m_dlg.newGroup.szName, "NewGroup");
    m_autProps.size = 108;
    m_autProps.mask = 7;
    m_autProps.penSize = 20;
    m_autProps.penWidthX = 1;
    m_autProps.brushSize = 16;
    m_autProps.fontSize = 64;
    std::strcpy(m_autProps.faceName, "Arial");
    m_libs.Load();
    m_selfToken = YxComPointerToken(yxcom::kTokenVecControl, this);
}

CYorlVector::~CYorlVector() {
    AutomationOff();
    if (m_toolbarCtl) m_toolbarCtl->Release();
    m_toolbarCtl = nullptr;
    if (m_points) GlobalFree(m_points);
    m_points = nullptr;
    SysFreeString(m_autString);
    m_autString = nullptr;
    // the wrappers still held answer "invalid parameter" from now on
    if (m_selfToken) YxComPointerRevoke(m_selfToken);
    for (HDC dc : m_printing) {
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
    }
    StopFeed();
    m_path.Stop();
    Y_VecSetEventCallback(&m_vec, m_prevCB, m_prevUser, nullptr, nullptr);
    if (m_cursor) DestroyCursor(m_cursor);
    m_libs.Unload();
    if (m_vectorToken) YxComPointerRevoke(m_vectorToken);
    // a drawing that never had a window still holds what its init allocated
    Y_VecFree(&m_vec);
    m_attached = false;
    if (m_mouseIcon) m_mouseIcon->Release();
    ReleaseDialogFont();
}

void *CYorlVector::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IYorlVector) return static_cast<IYorlVector *>(this);
    return ControlQueryItf(iid);
}

// The final step makes the default dialog font; without it there is no control.
HRESULT CreateVector(IUnknown *outer, const IID &iid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto *p = new (std::nothrow) CYorlVector(outer);
    if (!p) return E_OUTOFMEMORY;
    const HRESULT hr = p->MakeDialogFont() ? p->InnerQueryInterface(iid, ppv) : E_FAIL;
    p->InnerRelease();
    return hr;
}

// ---- the shared rules --------------------------------------------------------

HRESULT CYorlVector::Report(int status, SHORT *pRet) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlVector, &IID_IYorlVector};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, false);
}

// A property has no pRet to carry the status, so it always raises.
HRESULT CYorlVector::Unbuilt(bool property, SHORT *code) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlVector, &IID_IYorlVector};
    return yxcom::ReturnMethodError(src, -16, code ? code : &ignored, property);
}

IOleControlSite *CYorlVector::ControlSite() {
    IOleClientSite *site = nullptr;
    if (FAILED(GetClientSite(&site)) || !site) return nullptr;
    IOleControlSite *cs = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void **>(&cs)))) cs = nullptr;
    site->Release();
    return cs;
}

HRESULT CYorlVector::TranslateAccelerator(MSG *msg) {
    IOleControlSite *cs = ControlSite();
    if (!cs) return S_FALSE;
    const HRESULT hr = cs->TranslateAccelerator(msg, 0);
    cs->Release();
    return hr;
}

HRESULT CYorlVector::DesignRefused() {
    if (AmbientUserMode()) return S_OK;
    return ThrowError(kDesignRefused, u"Get not supported in design mode");
}

void CYorlVector::Repaint() {
    HWND w = Window();
    if (!w || !m_autoRepaint) return;
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
}

void CYorlVector::Announce(int code, int phase) {
    _VECTOREVENT ev{};
    ev.nSize = VECTOREVENT_SIZE;
    ev.nEvent = code;
    ev.nStatus = phase;
    ev.nErrorCode = 1;
    Y_VecEvent(&m_vec, &ev);
}

void CYorlVector::Bracket(int phase) {
    if (phase == 0) AutomationBracket(true);
    Announce(kBracketEvent, phase);
    if (phase == 1) AutomationBracket(false);
}

// The kernel's view state into the control's copies, and the viewport to
// the client rectangle.
void CYorlVector::Refresh() {
    HWND w = Window();
    if (!w) return;
    Bracket(0);
    const VARIANT_BOOL repaint = m_autoRepaint;
    m_autoRepaint = VARIANT_FALSE;
    Y_VecGetCamera(&m_vec, &m_camera);
    Y_VecGetTranslation(&m_vec, &m_translation);
    Y_VecGetRotation(&m_vec, &m_rotation);
    Y_VecGetScale(&m_vec, &m_scale);
    Y_VecGetParallelogram(&m_vec, &m_paraMin, &m_paraMax);
    RECT client, vp{};
    GetClientRect(w, &client);
    Y_VecGetViewport(&m_vec, &vp);
    if (!SameRect(client, vp)) Y_VecSetViewport(&m_vec, &client);
    Y_VecSetMarker(&m_vec, &m_marker);
    Y_VecSetHitTest(&m_vec, &m_hitTest);
    Bracket(1);
    m_autoRepaint = repaint;
}

int CYorlVector::EventCB(_VECTORHANDLE *vec, uint32_t level, _VECTOREVENT *ev, void *user) {
    auto *self = static_cast<CYorlVector *>(user);
    const int code = ev->nEvent;
    if (level == 0 && ev->nStatus == VECTOREVENT_STATUS_AFTER) {
        const bool repaint = (code >= 10001 && code <= 10003) || (code >= 10007 && code <= 10018) ||
                             (code >= 10024 && code <= 10032) || (code >= 10034 && code <= 10041) ||
                             (code >= 10043 && code <= 10047) || code == 10049;
        if (repaint) {
            self->Refresh();
            self->Repaint();
        } else if (code == VECTOREVENT_VIEWPORT) {
            self->Refresh();
        }
    }
    if (code != kBracketEvent && !self->EventsFrozen()) {
        const _VECTORPOINT *a = ev->pPoint1, *b = ev->pPoint2;
        const SHORT err = ev->nErrorCode == 1 ? 0 : static_cast<SHORT>(20000 - ev->nErrorCode);
        IYorlVectorObject *obj = ev->pObject ? NewObject(self, *ev->pObject, false) : nullptr;
        IYorlVectorLayer *layer = ev->pLayer ? NewLayer(self, *ev->pLayer) : nullptr;
        _YorlVectorEventsFire::VectorEvent(self->Events(), static_cast<SHORT>(code), static_cast<SHORT>(ev->nStatus),
                                           static_cast<LONG>(level), err, obj, layer, a ? a->x : 0.0,
                                           a ? a->y : 0.0, a ? a->z : 0.0, b ? b->x : 0.0, b ? b->y : 0.0,
                                           b ? b->z : 0.0, static_cast<LONG>(ev->dwFlags));
        if (obj) obj->Release();
        if (layer) layer->Release();
    }
    if (self->m_prevCB) return self->m_prevCB(vec, level, ev, self->m_prevUser);
    return 1;
}

// ---- core properties ---------------------------------------------------------

HRESULT CYorlVector::get_EnableMethodErrors(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_enableErrors;
    return S_OK;
}
HRESULT CYorlVector::put_EnableMethodErrors(VARIANT_BOOL v) {
    m_enableErrors = Norm(v);
    Changed(1);
    return S_OK;
}
HRESULT CYorlVector::get_AutoRepaint(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_autoRepaint;
    return S_OK;
}
HRESULT CYorlVector::put_AutoRepaint(VARIANT_BOOL v) {
    if (!v) m_autoRepaint = VARIANT_FALSE;
    else if (!m_autoRepaint) {
        m_autoRepaint = VARIANT_TRUE;
        ForceRepaint();
    }
    Changed(12);
    return S_OK;
}
HRESULT CYorlVector::get_StopEnum(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = m_stopEnum;
    return S_OK;
}
HRESULT CYorlVector::put_StopEnum(VARIANT_BOOL v) {
    m_stopEnum = Norm(v);
    Changed(22);
    return S_OK;
}
// A token for the drawing, never its address: a script's integer names
// nothing unless the control handed it out.
HRESULT CYorlVector::get_Vector(LONG *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    if (!m_vectorToken) m_vectorToken = YxComPointerToken(yxcom::kTokenDrawing, &m_vec);
    *p = m_vectorToken;
    return S_OK;
}
HRESULT CYorlVector::put_Vector(LONG h) {
    auto *src = static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, h));
    if (!src) return Reject(nullptr);
    if (src == &m_vec) return Report(1, nullptr);
    return Report(Y_VecCopy(&m_vec, src, static_cast<uint32_t>(m_copyFlags)), nullptr);
}
HRESULT CYorlVector::get_CopyFlags(LONG *p) {
    if (!p) return E_POINTER;
    const HRESULT hr = DesignRefused();
    if (FAILED(hr)) return hr;
    *p = m_copyFlags;
    return S_OK;
}
HRESULT CYorlVector::put_CopyFlags(LONG v) {
    m_copyFlags = v;
    Changed(118);
    return S_OK;
}

// ---- persistence and browsing ------------------------------------------------

void CYorlVector::DoPropExchange(YxPropExchange &px) {
    USHORT major = 1, minor = 0;
    px.Version(&major, &minor);
    px.Bool(u"EnableMethodErrors", &m_enableErrors, true);
    OLE_COLOR back = BackColor();
    px.Long(u"BackColor", reinterpret_cast<LONG *>(&back), 0xFFFFFF);
    LONG border = m_borderStyle, appearance = m_appearance;
    px.Long(u"BorderStyle", &border, 1);
    // the name the stored controls carry
    px.Long(u"Apprearnace", &appearance, 1);
    px.Long(u"MousePointer", &m_mousePointer, 0);
    px.Picture(u"MouseIcon", &m_mouseIcon);
    px.Bool(u"BackErase", &m_backErase, true);
    px.Short(u"PolygonMode", &m_polygonMode, 1);
    px.Bool(u"AutoRepaint", &m_autoRepaint, true);
    px.Short(u"ViewMode", &m_viewMode, 0);
    px.Bool(u"UseLights", &m_useLights, true);
    px.Short(u"VertexBindMode", &m_bindMode, 0);
    px.Bool(u"UseDoubleBuffer", &m_doubleBuffer, true);
    LONG ambient = static_cast<LONG>(m_ambient);
    px.Long(u"AmbientColor", &ambient, static_cast<LONG>(Y_VecGetAmbientColor(&m_vec)));
    px.Bool(u"AutoScroll", &m_autoScroll, true);
    BSTR path = SysAllocString(m_path.Path().c_str());
    px.Text(u"VectorDataPath", &path, u"");
    if (px.Loading()) {
        for (VARIANT_BOOL *b : {&m_enableErrors, &m_backErase, &m_autoRepaint, &m_useLights, &m_doubleBuffer,
                                &m_autoScroll})
            *b = Norm(*b);
        PutBackColor(back);
        m_borderStyle = border == 0 ? 0 : 1;
        m_appearance = appearance == 0 ? 0 : 1;
        YxComControl::PutBorderStyle(m_borderStyle);
        YxComControl::PutAppearance(m_appearance);
        m_ambient = static_cast<OLE_COLOR>(ambient);
        Y_VecSetPolygonMode(&m_vec, m_polygonMode);
        m_path.SetPath(path);
    }
    SysFreeString(path);
}

std::vector<CLSID> CYorlVector::PropertyPages() { return {kStockColorPage, kStockPicturePage}; }

namespace {

struct Browse {
    DISPID id;
    std::vector<const char16_t *> strings;
};

const std::vector<Browse> &BrowseTable() {
    static const std::vector<Browse> t = {
        {1, {u"False", u"True"}},
        {9, {u"False", u"True"}},
        {12, {u"False", u"True"}},
        {14, {u"False", u"True"}},
        {76, {u"False", u"True"}},
        {98, {u"False", u"True"}},
        {10, {u"0 - Points Only", u"1 - Wireframe", u"2 - Solid Polygons", u"3 - Raster Always"}},
        {11, {u"0 - GDI", u"1 - OpenGL", u"2 - DirectX"}},
        {13, {u"0 - Fit", u"1 - Snap"}},
        {75, {u"0 - Bound", u"1 - Unbound"}},
        {-504, {u"0 - None", u"1 - Fixed Single"}},
        {-520, {u"0 - Flat", u"1 - 3D"}},
        {-521, {u"0 - Default", u"1 - Arrow", u"2 - Cross", u"3 - I-Beam", u"4 - Icon", u"5 - Size",
                u"6 - Size NE SW", u"7 - Size N S", u"8 - Size NW SE", u"9 - Size W E", u"10 - Up Arrow",
                u"11 - Hourglass", u"12 - No Drop", u"13 - Arrow and Hourglass", u"14 - Arrow and Question",
                u"15 - Size All", u"99 - Custom"}},
    };
    return t;
}

const Browse *FindBrowse(DISPID id) {
    for (const Browse &b : BrowseTable())
        if (b.id == id) return &b;
    return nullptr;
}

} // namespace

bool CYorlVector::OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) {
    const Browse *b = FindBrowse(id);
    if (!b) return false;
    for (size_t i = 0; i < b->strings.size(); ++i) list->push_back({b->strings[i], static_cast<DWORD>(i)});
    return true;
}

bool CYorlVector::OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    const Browse *b = FindBrowse(id);
    if (!b || cookie >= b->strings.size()) return false;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = static_cast<LONG>(cookie);
    return true;
}

bool CYorlVector::OnGetDisplayString(DISPID id, std::u16string *s) {
    const Browse *b = FindBrowse(id);
    if (!b) return false;
    LONG v = -1;
    switch (id) {
    case 1: v = m_enableErrors ? 1 : 0; break;
    case 9: v = m_backErase ? 1 : 0; break;
    case 12: v = m_autoRepaint ? 1 : 0; break;
    case 14: v = m_useLights ? 1 : 0; break;
    case 76: v = m_doubleBuffer ? 1 : 0; break;
    case 98: v = m_autoScroll ? 1 : 0; break;
    case 10: v = m_polygonMode; break;
    case 11: v = m_engine; break;
    case 13: v = m_viewMode; break;
    case 75: v = m_bindMode; break;
    case -504: v = m_borderStyle; break;
    case -520: v = m_appearance; break;
    case -521: v = m_mousePointer == 99 ? 16 : m_mousePointer; break;
    default: break;
    }
    if (v < 0 || static_cast<size_t>(v) >= b->strings.size()) return false;
    *s = b->strings[static_cast<size_t>(v)];
    return true;
}

// Properties without browsing strings leave the display string and the
// value to the browser (S_FALSE); the view properties and the data path
// have no page at all.
HRESULT CYorlVector::GetDisplayString(DISPID id, BSTR *p) {
    if (p && !FindBrowse(id)) {
        *p = nullptr;
        return S_FALSE;
    }
    return YxComControl::GetDisplayString(id, p);
}

HRESULT CYorlVector::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) {
    if (out && !FindBrowse(id)) {
        VariantInit(out);
        return S_FALSE;
    }
    return YxComControl::GetPredefinedValue(id, cookie, out);
}

HRESULT CYorlVector::MapPropertyToPage(DISPID id, CLSID *clsid) {
    switch (id) {
    case 10: case 11: case 13: case 14: case 15: case 16: case 17: case 18: case 112:
        if (clsid) *clsid = IID_NULL;
        return E_INVALIDARG;
    default: return YxComControl::MapPropertyToPage(id, clsid);
    }
}

bool CYorlVector::OnMapPropertyToPage(DISPID id, CLSID *clsid) {
    switch (id) {
    case -501: *clsid = kStockColorPage; return true;
    case -522: *clsid = kStockPicturePage; return true;
    default: return false;
    }
}

} // namespace yxvector

int VectorEventCB(_VECTORHANDLE *vec, uint32_t level, _VECTOREVENT *ev, void *user) {
    return user && ev ? yxvector::CYorlVector::EventCB(vec, level, ev, user) : 1;
}
