// The dialog control's core: construction with its fonts, the property
// accessors with their design-mode and notification rules, the save-format
// list, help, persistence and the design-time icon.
#include "dialogs.h"

#include "rasterlink.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

// The dialog library's help callback: the dialog's code and the control's id.
extern "C" YX_EXPORT void HelpEventCallback(int32_t dialog, int32_t control, void *);

namespace yxcomdlg {

const yxctl::ControlClass kControlClass{&CLSID_YorlRasterDlg, &IID_IYorlRasterDlg};

namespace {

// 5080 x 5080 HIMETRIC at 96 pixels per inch
const YxComControl::Info kInfo = {&CLSID_YorlRasterDlg, &YxComCoClass_YorlRasterDlg, &IID_IYorlRasterDlg,
                                  &DIID__YxRASDLGEvents, u"YorlRasterDlg.YorlRasterDlg.121",
                                  yxctl::kMiscInvisible, 192, 192};

// the persisted properties, in the order they are written
const yxctl::MapEntry kPropertyMap[] = {
    {u"Angle", 1, VT_I4},
    {u"AngleFlag", 3, VT_BOOL},
    {u"NewWidth", 8, VT_I2},
    {u"NewHeight", 9, VT_I2},
    {u"MaxFileSize", 23, VT_I4},
    {u"LoadCompressed", 26, VT_BOOL},
    {u"LoadRotated", 27, VT_BOOL},
    {u"Change", 55, VT_I2},
    {u"SaveMulti", 34, VT_I2},
    {u"PageNumber", 24, VT_I4},
    {u"Effect", 71, VT_I2},
    {u"Grain", 72, VT_I2},
    {u"Delay", 73, VT_I2},
    {u"MaxPass", 74, VT_I2},
    {u"Transparent", 75, VT_BOOL},
    {u"WandWidth", 77, VT_I2},
    {u"GradientStyle", 80, VT_I2},
    {u"GradientSteps", 81, VT_I2},
    {u"Transition", 83, VT_I2},
    {u"Shape", 85, VT_I2},
    {u"ShapeBackStyle", 86, VT_I2},
    {u"ShapeFillStyle", 87, VT_I2},
    {u"ShapeBorderStyle", 89, VT_I2},
    {u"ShapeBorderWidth", 90, VT_I2},
    {u"ShapeInnerStyle", 91, VT_I2},
    {u"ShapeInnerWidth", 92, VT_I2},
    {u"ShapeOuterStyle", 95, VT_I2},
    {u"ShapeOuterWidth", 96, VT_I2},
    {u"ShadowXDepth", 99, VT_I2},
    {u"ShadowYDepth", 100, VT_I2},
    {u"SampleText", 104, VT_BSTR},
    {u"TextStyle", 105, VT_I2},
    {u"TextAlign", 106, VT_I2},
    {u"TextWordWrap", 107, VT_BOOL},
    {u"TextUseForegroundImage", 110, VT_BOOL},
    {u"FileDlgFlags", 16, VT_I4},
    {u"FileDialogTitle", 17, VT_BSTR},
    {u"FileName", 18, VT_BSTR},
    {u"Filter", 20, VT_BSTR},
    {u"FilterIndex", 21, VT_I4},
    {u"InitialDir", 22, VT_BSTR},
    {u"UIFlags", 5, VT_I4},
    {u"ShowHelpButton", 7, VT_BOOL},
    {u"PreviewEnabled", 62, VT_BOOL},
    {u"EnableMethodErrors", 63, VT_BOOL},
    {u"LowBit", 64, VT_I2},
    {u"HighBit", 65, VT_I2},
    {u"LowValue", 66, VT_I4},
    {u"HighValue", 67, VT_I4},
    {u"BackColor", 114, VT_I4},
    {u"ForeColor", 113, VT_I4},
    {u"StartColor", 68, VT_I4},
    {u"EndColor", 69, VT_I4},
    {u"TransparentColor", 76, VT_I4},
    {u"WandColor", 78, VT_I4},
    {u"ShapeBorderColor", 88, VT_I4},
    {u"ShapeInnerHiliteColor", 93, VT_I4},
    {u"ShapeInnerShadowColor", 94, VT_I4},
    {u"ShapeOuterHiliteColor", 97, VT_I4},
    {u"ShapeOuterShadowColor", 98, VT_I4},
    {u"ShadowColor", 101, VT_I4},
    {u"TextColor", 108, VT_I4},
    {u"TextHiliteColor", 109, VT_I4},
    {u"Directory", 117, VT_BSTR},
    {u"SubTypeIndex", 130, VT_I2},
};

// The properties of the map that have a page, in the map's order.
const yxctl::PageMapEntry kPageMap[] = {
    {16, &CLSID_YxRasDlgProp},       {17, &CLSID_YxRasDlgProp},       {18, &CLSID_YxRasDlgProp},
    {20, &CLSID_YxRasDlgProp},       {21, &CLSID_YxRasDlgProp},       {22, &CLSID_YxRasDlgProp},
    {5, &CLSID_YxRasDlgProp2},       {7, &CLSID_YxRasDlgProp2},       {62, &CLSID_YxRasDlgProp2},
    {63, &CLSID_YxRasDlgProp2},      {64, &CLSID_YxRasDlgProp3},      {65, &CLSID_YxRasDlgProp3},
    {66, &CLSID_YxRasDlgProp3},      {67, &CLSID_YxRasDlgProp3},      {DISPID_FONT, &CLSID_StockFontPage},
    {114, &CLSID_StockColorPage},    {113, &CLSID_StockColorPage},    {68, &CLSID_StockColorPage},
    {69, &CLSID_StockColorPage},     {76, &CLSID_StockColorPage},     {78, &CLSID_StockColorPage},
    {88, &CLSID_StockColorPage},     {93, &CLSID_StockColorPage},     {94, &CLSID_StockColorPage},
    {97, &CLSID_StockColorPage},     {98, &CLSID_StockColorPage},     {101, &CLSID_StockColorPage},
    {108, &CLSID_StockColorPage},    {109, &CLSID_StockColorPage},    {123, &CLSID_StockFontPage},
};

// The control whose dialog is open on this thread: help goes to it.
thread_local CYorlRasterDlg *t_current = nullptr;

// Live save-format lists by generation, so that an item outliving its list
// (or its control) finds nothing rather than freed memory.
struct LiveList {
    SaveFormatEntry *entries;
    LONG count;
};
std::map<unsigned, LiveList> &LiveLists() {
    static std::map<unsigned, LiveList> lists;
    return lists;
}
unsigned g_generation = 0;

IDispatch *MakeFont(const char16_t *face, int64_t points) {
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof fd;
    fd.lpstrName = const_cast<LPOLESTR>(face);
    fd.cySize.int64 = points * 10000;
    fd.sWeight = 400;
    fd.sCharset = 1;
    IDispatch *font = nullptr;
    if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&font)))) return nullptr;
    return font;
}

// A clone of the font given, as its IFontDisp (null when there is none).
IDispatch *CloneFont(IDispatch *v) {
    IDispatch *clone = nullptr;
    IFont *f = nullptr;
    if (v && SUCCEEDED(v->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))) && f) {
        IFont *c = nullptr;
        if (SUCCEEDED(f->Clone(&c)) && c) {
            if (FAILED(c->QueryInterface(IID_IFontDisp, reinterpret_cast<void **>(&clone)))) clone = nullptr;
            c->Release();
        }
        f->Release();
    }
    return clone;
}

} // namespace

// ---- construction ------------------------------------------------------------------

CYorlRasterDlg::CYorlRasterDlg(IUnknown *outer) : YxComControl(outer, kInfo) {
#define YXDLG_INIT(name, id, def, rules) m_##name = def ? SysAllocString(def) : nullptr;
    YXDLG_TEXTS(YXDLG_INIT)
#undef YXDLG_INIT
    m_font = MakeFont(u"Times New Roman", 12);
    if (m_font) {
        m_dlgFont = MakeFont(u"Helv", 8);
        if (m_dlgFont) ApplyDialogFont();
    }
    SetDirty(false);
}

CYorlRasterDlg::~CYorlRasterDlg() {
    if (t_current == this) t_current = nullptr;
    if (m_dlgFont) {
        Y_DlgSetFont(nullptr);
        m_dlgFont->Release();
    }
    if (m_font) m_font->Release();
#define YXDLG_FREE(name, id)                                                                                           \
    if (m_##name) m_##name->Release();
    YXDLG_RASTERS(YXDLG_FREE)
#undef YXDLG_FREE
#define YXDLG_FREE(name, id, def, rules) SysFreeString(m_##name);
    YXDLG_TEXTS(YXDLG_FREE)
#undef YXDLG_FREE
    put_SaveFormatCount(0);
}

void *CYorlRasterDlg::QueryItf(const IID &iid) {
    if (iid == IID_IDispatch || iid == IID_IYorlRasterDlg) return static_cast<IYorlRasterDlg *>(this);
    return ControlQueryItf(iid);
}

HRESULT CreateControl(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CYorlRasterDlg>(outer, iid, ppv);
}

// ---- the shared rules ----------------------------------------------------------------

HRESULT CYorlRasterDlg::Status(int status, SHORT *pRet, bool force) {
    SHORT ignored = 0;
    const yxcom::MethodErrorSource src{m_enableErrors, &CLSID_YorlRasterDlg, &IID_IYorlRasterDlg};
    return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
}

HRESULT CYorlRasterDlg::Unbuilt(bool, SHORT *code) { return Status(-16, code); }

HRESULT CYorlRasterDlg::InterfaceSupportsErrorInfo(const IID &iid) {
    return iid == IID_IYorlRasterDlg ? S_OK : S_FALSE;
}

HRESULT CYorlRasterDlg::RunTime() { return yxctl::RunTimeOnly(*this, kControlClass, yxctl::Member::Get); }

template <class T> HRESULT CYorlRasterDlg::GetScalar(T *p, const T &slot, unsigned rules) {
    if (!p) return E_POINTER;
    if (rules & kRunTime) {
        const HRESULT hr = RunTime();
        if (FAILED(hr)) return hr;
    }
    *p = slot;
    return S_OK;
}

template <class T> HRESULT CYorlRasterDlg::PutScalar(T &slot, T v, DISPID id, unsigned rules) {
    if (rules & kStoreOnly)
        slot = v;
    else
        yxctl::PutProperty(*this, slot, v, id);
    return S_OK;
}

HRESULT CYorlRasterDlg::GetText(BSTR *p, BSTR slot, unsigned rules) {
    if (!p) return E_POINTER;
    *p = nullptr;
    if (rules & kRunTime) {
        const HRESULT hr = RunTime();
        if (FAILED(hr)) return hr;
    }
    if (!slot) return S_OK;
    *p = SysAllocStringLen(slot, SysStringLen(slot));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT CYorlRasterDlg::PutText(BSTR &slot, BSTR v, DISPID id) {
    BSTR copy = nullptr;
    if (v) {
        copy = SysAllocStringLen(v, SysStringLen(v));
        if (!copy) return E_OUTOFMEMORY;
    }
    SysFreeString(slot);
    slot = copy;
    SetModified();
    PropertyChanged(id);
    return S_OK;
}

#define YXDLG_DEFINE(name, id, def, rules)                                                                             \
    HRESULT CYorlRasterDlg::get_##name(LONG *p) { return GetScalar(p, m_##name, rules); }                              \
    HRESULT CYorlRasterDlg::put_##name(LONG v) { return PutScalar(m_##name, v, id, rules); }
YXDLG_LONGS(YXDLG_DEFINE)
#undef YXDLG_DEFINE
#define YXDLG_DEFINE(name, id, def, rules)                                                                             \
    HRESULT CYorlRasterDlg::get_##name(SHORT *p) { return GetScalar(p, m_##name, rules); }                             \
    HRESULT CYorlRasterDlg::put_##name(SHORT v) { return PutScalar(m_##name, v, id, rules); }
YXDLG_SHORTS(YXDLG_DEFINE)
#undef YXDLG_DEFINE
#define YXDLG_DEFINE(name, id, def, rules)                                                                             \
    HRESULT CYorlRasterDlg::get_##name(VARIANT_BOOL *p) { return GetScalar(p, m_##name, rules); }                      \
    HRESULT CYorlRasterDlg::put_##name(VARIANT_BOOL v) {                                                               \
        return PutScalar(m_##name, static_cast<VARIANT_BOOL>(v ? VARIANT_TRUE : VARIANT_FALSE), id, rules);            \
    }
YXDLG_BOOLS(YXDLG_DEFINE)
#undef YXDLG_DEFINE
#define YXDLG_DEFINE(name, id, def, rules)                                                                             \
    HRESULT CYorlRasterDlg::get_##name(OLE_COLOR *p) { return GetScalar(p, m_##name, rules); }                         \
    HRESULT CYorlRasterDlg::put_##name(OLE_COLOR v) { return PutScalar(m_##name, v, id, rules); }
YXDLG_COLORS(YXDLG_DEFINE)
#undef YXDLG_DEFINE
#define YXDLG_DEFINE(name, id, def, rules)                                                                             \
    HRESULT CYorlRasterDlg::get_##name(BSTR *p) { return GetText(p, m_##name, rules); }                                \
    HRESULT CYorlRasterDlg::put_##name(BSTR v) { return PutText(m_##name, v, id); }
YXDLG_TEXTS(YXDLG_DEFINE)
#undef YXDLG_DEFINE
#define YXDLG_DEFINE(name, id)                                                                                         \
    HRESULT CYorlRasterDlg::get_##name(IYorlRaster **p) {                                                              \
        if (!p) return E_POINTER;                                                                                      \
        *p = nullptr;                                                                                                  \
        const HRESULT hr = RunTime();                                                                                  \
        if (FAILED(hr)) return hr;                                                                                     \
        return yxcom::GetRasterProperty(m_##name, IID_IYorlRaster, p);                                                 \
    }                                                                                                                  \
    HRESULT CYorlRasterDlg::put_##name(IYorlRaster *v) { return yxcom::PutRasterProperty(&m_##name, IID_IYorlRaster, v); }
YXDLG_RASTERS(YXDLG_DEFINE)
#undef YXDLG_DEFINE

// ---- the properties with rules of their own ---------------------------------------------

HRESULT CYorlRasterDlg::get_Font(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_font;
    if (m_font) m_font->AddRef();
    return S_OK;
}

HRESULT CYorlRasterDlg::put_Font(IDispatch *font) {
    if (!RequestEdit(DISPID_FONT)) return S_FALSE;
    IDispatch *clone = CloneFont(font);
    if (font && !clone) return E_INVALIDARG;
    if (m_font) m_font->Release();
    m_font = clone;
    SetModified();
    PropertyChanged(DISPID_FONT);
    InvalidateControl();
    return S_OK;
}

HRESULT CYorlRasterDlg::get_DlgFont(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_dlgFont;
    if (m_dlgFont) m_dlgFont->AddRef();
    return S_OK;
}

HRESULT CYorlRasterDlg::put_DlgFont(IDispatch *font) {
    IDispatch *clone = CloneFont(font);
    // the library must not keep a handle of the font released here
    Y_DlgSetFont(nullptr);
    if (m_dlgFont) m_dlgFont->Release();
    m_dlgFont = clone;
    ApplyDialogFont();
    PropertyChanged(123);
    return S_OK;
}

HRESULT CYorlRasterDlg::get_ShowHelpButton(VARIANT_BOOL *p) { return GetScalar(p, m_showHelp, kNotify); }

HRESULT CYorlRasterDlg::put_ShowHelpButton(VARIANT_BOOL v) {
    m_help = v ? &HelpEventCallback : nullptr;
    return PutScalar(m_showHelp, static_cast<VARIANT_BOOL>(v ? VARIANT_TRUE : VARIANT_FALSE), 7, kNotify);
}

HRESULT CYorlRasterDlg::get_EnableMethodErrors(VARIANT_BOOL *p) { return GetScalar(p, m_enableErrors, kNotify); }

HRESULT CYorlRasterDlg::put_EnableMethodErrors(VARIANT_BOOL v) {
    return PutScalar(m_enableErrors, static_cast<VARIANT_BOOL>(v ? VARIANT_TRUE : VARIANT_FALSE), 63, kNotify);
}

// A buffer size is 0 (the dialog's own) or at least 256 bytes.
HRESULT CYorlRasterDlg::PutFileSize(LONG &slot, LONG v, DISPID id) {
    if (v != 0 && v < 256) return Status(-13);
    return PutScalar(slot, v, id, kNotify);
}

HRESULT CYorlRasterDlg::get_MaxFileSize(LONG *p) { return GetScalar(p, m_maxFileSize, kNotify); }
HRESULT CYorlRasterDlg::put_MaxFileSize(LONG v) { return PutFileSize(m_maxFileSize, v, 23); }
HRESULT CYorlRasterDlg::get_MaxFileTitleSize(LONG *p) { return GetScalar(p, m_maxFileTitleSize, kRunTime); }
HRESULT CYorlRasterDlg::put_MaxFileTitleSize(LONG v) { return PutFileSize(m_maxFileTitleSize, v, 29); }

HRESULT CYorlRasterDlg::get_ResizeFlags(LONG *p) { return GetScalar(p, m_resizeFlags, kRunTime); }

HRESULT CYorlRasterDlg::put_ResizeFlags(LONG v) {
    if (v != 0 && v != 2 && v != 4) return Status(-13);
    m_resizeFlags = v;
    return S_OK;
}

// ---- the Contour properties, in the record the dialog edits in place -----------------

HRESULT CYorlRasterDlg::get_ContourThreshold(SHORT *p) { return GetScalar(p, m_contour.nThreshold, kRunTime); }
HRESULT CYorlRasterDlg::put_ContourThreshold(SHORT v) { return PutScalar(m_contour.nThreshold, v, 125, kStoreOnly); }
HRESULT CYorlRasterDlg::get_ContourDeltaDirection(SHORT *p) {
    return GetScalar(p, m_contour.nDeltaDirection, kRunTime);
}
HRESULT CYorlRasterDlg::put_ContourDeltaDirection(SHORT v) {
    return PutScalar(m_contour.nDeltaDirection, v, 126, kStoreOnly);
}
HRESULT CYorlRasterDlg::get_ContourMaximumError(SHORT *p) { return GetScalar(p, m_contour.nMaximumError, kRunTime); }
HRESULT CYorlRasterDlg::put_ContourMaximumError(SHORT v) {
    return PutScalar(m_contour.nMaximumError, v, 127, kStoreOnly);
}
HRESULT CYorlRasterDlg::get_ContourOption(SHORT *p) {
    SHORT v = static_cast<SHORT>(m_contour.nOption);
    return GetScalar(p, v, kRunTime);
}
HRESULT CYorlRasterDlg::put_ContourOption(SHORT v) {
    m_contour.nOption = v;
    return S_OK;
}
HRESULT CYorlRasterDlg::get_ContourOptionFlags(LONG *p) {
    LONG v = static_cast<LONG>(m_contour.uOptionFlags);
    return GetScalar(p, v, kRunTime);
}
HRESULT CYorlRasterDlg::put_ContourOptionFlags(LONG v) {
    m_contour.uOptionFlags = static_cast<uint32_t>(v);
    return S_OK;
}

// ---- the save-format list -----------------------------------------------------------------

HRESULT CYorlRasterDlg::get_SaveFormatCount(LONG *p) { return GetScalar(p, m_saveFormatCount, kRunTime); }

HRESULT CYorlRasterDlg::put_SaveFormatCount(LONG n) {
    if (m_saveFormatMem) {
        LiveLists().erase(m_saveFormatGeneration);
        GlobalUnlock(m_saveFormatMem);
        GlobalFree(m_saveFormatMem);
    }
    m_saveFormatMem = nullptr;
    m_saveFormats = nullptr;
    m_saveFormatCount = 0;
    if (n <= 0) return S_OK;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(n) * sizeof(SaveFormatEntry));
    void *entries = mem ? GlobalLock(mem) : nullptr;
    if (!entries) {
        if (mem) GlobalFree(mem);
        return Status(-1, nullptr, true);
    }
    m_saveFormatMem = mem;
    m_saveFormats = static_cast<SaveFormatEntry *>(entries);
    m_saveFormatCount = n;
    m_saveFormatGeneration = ++g_generation;
    LiveLists()[m_saveFormatGeneration] = {m_saveFormats, n};
    return S_OK;
}

HRESULT CYorlRasterDlg::get_SaveFormats(LONG index, IYorlRasterSaveType **pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    const HRESULT hr = RunTime();
    if (FAILED(hr)) return hr;
    if (index < 0 || index >= m_saveFormatCount || !m_saveFormats) return S_OK;
    return NewSaveType(index, m_saveFormatGeneration, pp);
}

SaveFormatEntry *SaveFormatAt(unsigned generation, LONG index) {
    const auto it = LiveLists().find(generation);
    if (it == LiveLists().end() || index < 0 || index >= it->second.count) return nullptr;
    return it->second.entries + index;
}

// ---- help --------------------------------------------------------------------------------

void CYorlRasterDlg::BeginShow() { t_current = this; }

void CYorlRasterDlg::FireDlgHelp(LONG from, LONG ctlId) {
    VARIANT a, b;
    a.vt = VT_I4;
    a.lVal = from;
    b.vt = VT_I4;
    b.lVal = ctlId;
    FireEvent(1, {a, b});
}

CYorlRasterDlg *CurrentDialogControl() { return t_current; }

// ---- persistence and drawing ---------------------------------------------------------------

void CYorlRasterDlg::DoPropExchange(YxPropExchange &px) {
    yxctl::ExchangeMap(static_cast<IYorlRasterDlg *>(this), kPropertyMap, px);
}

// Each page of the map once, in the order it first appears.
std::vector<CLSID> CYorlRasterDlg::PropertyPages() {
    std::vector<CLSID> pages;
    for (const yxctl::PageMapEntry &e : kPageMap)
        if (std::find(pages.begin(), pages.end(), *e.page) == pages.end()) pages.push_back(*e.page);
    return pages;
}

// A property without a page of the map is edited in the grid itself.
HRESULT CYorlRasterDlg::MapPropertyToPage(DISPID id, CLSID *page) {
    const HRESULT hr = yxctl::MapToPage(kPageMap, std::size(kPageMap), id, page);
    return hr == PERPROP_E_NOPAGEAVAILABLE ? E_INVALIDARG : hr;
}

// The design-time face: a 32 x 32 mark at the top-left corner, a dialog
// frame with its title bar.
void CYorlRasterDlg::OnDraw(HDC hdc, const RECT &bounds, const RECT &) {
    HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, bounds.left, bounds.top, bounds.left + 32, bounds.top + 32);
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 128));
    const RECT bar{bounds.left + 1, bounds.top + 1, bounds.left + 31, bounds.top + 8};
    FillRect(hdc, &bar, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    SelectObject(hdc, pen);
}

} // namespace yxcomdlg

extern "C" YX_EXPORT void HelpEventCallback(int32_t dialog, int32_t control, void *) {
    if (yxcomdlg::CYorlRasterDlg *c = yxcomdlg::CurrentDialogControl())
        c->FireDlgHelp(dialog, control);
}
