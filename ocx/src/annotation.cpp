// The annotation members: properties and methods over the container and the
// automation object, saving and loading annotations, hyperlinks, the tag
// block kept for the next image save, and annotations by data path.
#include "interact.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace yxocx {
namespace {

#define YX_ANN(name) Ann<decltype(&name)>(#name)

constexpr uint32_t kSelected = 11, kAll = 10, kLockSelected = 9, kLockAll = 8;
constexpr UINT kHyperlinkMessage = 0x601;

std::string Narrow(BSTR s) {
    std::string out;
    for (size_t i = 0; s && s[i]; ++i) out += static_cast<char>(s[i] < 0x100 ? s[i] : '?');
    return out;
}

BSTR Wide(const char *s) {
    std::u16string w;
    for (const char *p = s; p && *p; ++p) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

OLE_HANDLE ToHandle(ANNHANDLE h) { return static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h)); }
ANNHANDLE FromHandle(OLE_HANDLE v) { return reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// A hyperlink parameter block: count, five parameters, the previous block.
struct LinkBlock {
    int32_t count;
    int32_t params[5];
    uint32_t previous;
};
static_assert(sizeof(LinkBlock) == 28, "link block");

int EnumerateCallback(ANNHANDLE h, void *user) {
    auto *c = static_cast<CYorlCtrl *>(user);
    if (c && !c->EventsFrozen()) _DYorlEventsFire::AnnEnumerate(c->Events(), ToHandle(h));
    return 1;
}

} // namespace

ANNHANDLE CYorlCtrl::AnnObject(OLE_HANDLE h) {
    if (h) return FromHandle(h);
    ANNHANDLE first = nullptr;
    if (m_annContainer)
        if (auto f = YX_ANN(Y_AnnGetItem)) f(m_annContainer, &first);
    return first ? nullptr : m_annContainer;
}

HRESULT CYorlCtrl::AnnStatus(int status, bool forced, SHORT *r) {
    if (!EngineLoaded()) status = -16;
    return ReportStatus(status, forced, false, r);
}

void CYorlCtrl::AnnChangeNotice() { MarkChanged(0x02, false); }

// The tree is taken over: its children move into the container and the
// engine frees the emptied root; a tree that could not be attached is freed.
int CYorlCtrl::ReplaceAnnotations(ANNHANDLE tree) { return AttachLoadedAnnotations(tree, false); }

HGLOBAL CYorlCtrl::AnnTagBlock(uint32_t *size) const {
    if (size) *size = m_pendingAnnData ? m_pendingAnnSize : 0;
    return m_pendingAnnData;
}

void CYorlCtrl::FreeAnnTagBlock() {
    if (m_pendingAnnData) {
        GlobalUnlock(m_pendingAnnData);
        GlobalFree(m_pendingAnnData);
    }
    m_pendingAnnData = nullptr;
    m_pendingAnnSize = 0;
}

// ---- properties ------------------------------------------------------------------------------
HRESULT CYorlCtrl::get_AnnUserMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_annUserMode;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnUserMode(SHORT v) {
    if (!EngineLoaded()) return S_OK;
    m_annUserMode = v;
    ApplyAnnUserMode();
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnTool(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_annTool;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnTool(SHORT v) {
    if (!EngineLoaded() || v == m_annTool) return S_OK;
    m_annTool = v;
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnSetTool)) f(m_annAuto, static_cast<uint32_t>(static_cast<USHORT>(v)));
    SyncToolbarTool(v);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnPasteReady(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    int ready = 0;
    if (auto f = YX_ANN(Y_AnnClipboardReady)) f(&ready);
    *p = ready ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnContainer(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    ANNHANDLE first = nullptr;
    if (m_annContainer)
        if (auto f = YX_ANN(Y_AnnGetItem)) f(m_annContainer, &first);
    if (first) *p = ToHandle(m_annContainer);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnContainer(OLE_HANDLE v) {
    SHORT code = 0;
    if (!EngineLoaded()) return S_OK; // without the engine a setter does nothing
    if (!m_annContainer) return AnnStatus(-16, true, &code);
    YX_ANN(Y_AnnDestroy)(m_annContainer, ANN_FLAG_NOTTHIS);
    int status = 1;
    if (v) {
        ANNHANDLE copy = nullptr;
        status = YX_ANN(Y_AnnCopy)(FromHandle(v), &copy);
        if (status == 1) {
            status = ReplaceAnnotations(copy);
        }
    }
    return AnnStatus(status, true, &code);
}
HRESULT CYorlCtrl::get_AnnAutomation(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = ToHandle(m_annAuto);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnAutoDrawEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_annAutoDraw ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnAutoDrawEnable(VARIANT_BOOL v) {
    if (!EngineLoaded()) return S_OK;
    m_annAutoDraw = v != 0;
    if (m_annAuto) YX_ANN(Y_AnnSetAutoDrawEnable)(m_annAuto, m_annAutoDraw);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnAutoMenuEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_annAutoMenu ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnAutoMenuEnable(VARIANT_BOOL v) {
    if (!EngineLoaded()) return S_OK;
    m_annAutoMenu = v != 0;
    if (m_annAuto) YX_ANN(Y_AnnSetAutoMenuEnable)(m_annAuto, m_annAutoMenu);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnDataPath(BSTR *p) {
    if (!p) return E_POINTER;
    const std::u16string &s = m_annPath.Path();
    *p = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnDataPath(BSTR v) {
    SHORT code = 0;
    HRESULT hr = S_OK;
    if (!EngineLoaded()) hr = ReportStatus(-16, false, false, &code);
    Interact &x = Ix();
    if (x.annData) GlobalFree(x.annData);
    x.annData = nullptr;
    x.annDataSize = 0;
    m_annPath.SetPath(v ? v : u"");
    if (v && *v) m_annPath.Open();
    SetModified();
    return hr;
}

void CYorlCtrl::AnnPathData(const BYTE *data, size_t count, DWORD flags) {
    Interact &x = Ix();
    auto fail = [&](int status) {
        if (x.annData) GlobalFree(x.annData);
        x.annData = nullptr;
        x.annDataSize = 0;
        InternalSetReadyState(READYSTATE_COMPLETE);
        SHORT code = 0;
        ReportStatus(status, false, true, &code);
    };
    if (count) {
        if (!x.annData) InternalSetReadyState(READYSTATE_LOADING);
        // appended in chunks of at most 2048 bytes
        for (size_t done = 0; done < count;) {
            const size_t n = std::min<size_t>(2048, count - done);
            HGLOBAL h = x.annData ? GlobalReAlloc(x.annData, x.annDataSize + n, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, n);
            if (!h) return fail(-1);
            x.annData = h;
            auto *p = static_cast<BYTE *>(GlobalLock(h));
            if (!p) return fail(-1);
            std::memcpy(p + x.annDataSize, data + done, n);
            GlobalUnlock(h);
            x.annDataSize += n;
            done += n;
        }
    }
    if (!(flags & BSCF_LASTDATANOTIFICATION)) return;
    int status = -7;
    if (x.annData && EngineLoaded()) {
        ANNHANDLE tree = nullptr;
        const void *p = GlobalLock(x.annData);
        status = YX_ANN(Y_AnnLoadMemory)(p, static_cast<uint32_t>(x.annDataSize), &tree, nullptr);
        GlobalUnlock(x.annData);
        if (status == 1) {
            status = ReplaceAnnotations(tree);
            RefreshStep();
        }
    } else if (!EngineLoaded()) {
        status = -16;
    }
    if (x.annData) GlobalFree(x.annData);
    x.annData = nullptr;
    x.annDataSize = 0;
    InternalSetReadyState(READYSTATE_COMPLETE);
    if (status < 1) {
        SHORT code = 0;
        ReportStatus(status, false, true, &code);
    }
}

void CYorlCtrl::AnnPathError() {
    Interact &x = Ix();
    if (x.annData) GlobalFree(x.annData);
    x.annData = nullptr;
    x.annDataSize = 0;
    InternalSetReadyState(READYSTATE_COMPLETE);
    SHORT code = 0;
    ReportStatus(-14, false, true, &code);
}

HRESULT CYorlCtrl::get_AnnAutoRotate(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AnnAutoRotate;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnAutoRotate(VARIANT_BOOL v) {
    st.AnnAutoRotate = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnAutoResize(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AnnAutoResize;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnAutoResize(VARIANT_BOOL v) {
    st.AnnAutoResize = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnShowLockedIcon(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AnnShowLockedIcon;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnShowLockedIcon(VARIANT_BOOL v) {
    SHORT code = 0;
    if (!EngineLoaded()) return S_OK; // without the engine a setter does nothing
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b == st.AnnShowLockedIcon) return S_OK;
    st.AnnShowLockedIcon = b;
    SetModified();
    int status = 1;
    auto f = YX_ANN(Y_AnnShowLockedIcon);
    if (m_annContainer) status = f ? f(m_annContainer, b != 0, ANN_FLAG_RECURSE) : -16;
    if (status == 1 && m_annAuto) status = f ? f(m_annAuto, b != 0, 0) : -16;
    return AnnStatus(status, true, &code);
}
HRESULT CYorlCtrl::get_AnnHyperlinkMenuEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AnnHyperlinkMenuEnable;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnHyperlinkMenuEnable(VARIANT_BOOL v) {
    SHORT code = 0;
    if (!EngineLoaded()) return S_OK; // without the engine a setter does nothing
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b == st.AnnHyperlinkMenuEnable) return S_OK;
    st.AnnHyperlinkMenuEnable = b;
    SetModified();
    auto f = YX_ANN(Y_AnnSetHyperlinkMenuEnable);
    const int status = m_annAuto && f ? f(m_annAuto, b != 0, 0) : m_annAuto ? -16 : 1;
    return AnnStatus(status, true, &code);
}
HRESULT CYorlCtrl::get_AnnUndoEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = 0;
    int v = 0;
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnGetAutoUndoEnable)) f(m_annAuto, &v);
    *p = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnUndoEnable(VARIANT_BOOL v) {
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnSetAutoUndoEnable)) f(m_annAuto, v != 0);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnUndoDepth(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    uint32_t used = 0, depth = 0;
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnGetUndoDepth)) f(m_annAuto, &used, &depth);
    *p = static_cast<SHORT>(depth);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnUndoDepth(SHORT v) {
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnSetUndoDepth)) f(m_annAuto, static_cast<uint32_t>(static_cast<USHORT>(v)));
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnAutoDialogFontSize(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    int v = 0;
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnGetAutoDialogFontSize)) f(m_annAuto, &v);
    *p = static_cast<SHORT>(v);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnnAutoDialogFontSize(SHORT v) {
    if (m_annAuto)
        if (auto f = YX_ANN(Y_AnnSetAutoDialogFontSize)) f(m_annAuto, v);
    return S_OK;
}

// ---- the object's rectangle ------------------------------------------------------------------
HRESULT CYorlCtrl::AnnRectGet(OLE_HANDLE h, int edge, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    auto f = YX_ANN(Y_AnnGetRect);
    ANNRECT r{};
    if (!f || f(AnnObject(h), &r) != 1) return S_OK;
    const double v = edge == 0 ? r.left : edge == 1 ? r.top : edge == 2 ? r.right - r.left : r.bottom - r.top;
    *p = static_cast<FLOAT>(PixelsToScale(v, edge >= 2, edge % 2 == 1));
    return S_OK;
}
HRESULT CYorlCtrl::AnnRectPut(OLE_HANDLE h, int edge, FLOAT v) {
    if (!EngineLoaded()) return S_OK;
    const ANNHANDLE o = AnnObject(h);
    ANNRECT r{};
    if (YX_ANN(Y_AnnGetRect)(o, &r) != 1) return S_OK;
    auto move = YX_ANN(Y_AnnMove);
    switch (edge) {
    case 0: move(o, ScaleToPixels(v, false, false) - r.left, 0, 0); break;
    case 1: move(o, 0, ScaleToPixels(v, false, true) - r.top, 0); break;
    default: {
        const bool vertical = edge == 3;
        const int size = ScaleToPixels(v, true, vertical);
        if (size < 0) return InvalidValue();
        const double cur = vertical ? r.bottom - r.top : r.right - r.left;
        if (cur > 0.01) {
            ANNPOINT fixed{r.left, r.top};
            YX_ANN(Y_AnnResize)(o, vertical ? 1.0 : size / cur, vertical ? size / cur : 1.0, &fixed, 0);
        } else {
            (vertical ? r.bottom : r.right) = (vertical ? r.top : r.left) + size;
            YX_ANN(Y_AnnSetRect)(o, &r);
        }
        break;
    }
    }
    return S_OK;
}
HRESULT CYorlCtrl::get_AnnRectLeft(OLE_HANDLE h, FLOAT *p) { return AnnRectGet(h, 0, p); }
HRESULT CYorlCtrl::put_AnnRectLeft(OLE_HANDLE h, FLOAT v) { return AnnRectPut(h, 0, v); }
HRESULT CYorlCtrl::get_AnnRectTop(OLE_HANDLE h, FLOAT *p) { return AnnRectGet(h, 1, p); }
HRESULT CYorlCtrl::put_AnnRectTop(OLE_HANDLE h, FLOAT v) { return AnnRectPut(h, 1, v); }
HRESULT CYorlCtrl::get_AnnRectWidth(OLE_HANDLE h, FLOAT *p) { return AnnRectGet(h, 2, p); }
HRESULT CYorlCtrl::put_AnnRectWidth(OLE_HANDLE h, FLOAT v) { return AnnRectPut(h, 2, v); }
HRESULT CYorlCtrl::get_AnnRectHeight(OLE_HANDLE h, FLOAT *p) { return AnnRectGet(h, 3, p); }
HRESULT CYorlCtrl::put_AnnRectHeight(OLE_HANDLE h, FLOAT v) { return AnnRectPut(h, 3, v); }

HRESULT CYorlCtrl::get_AnnToolbar(IDispatch **p) {
    if (!p) return E_POINTER;
    Interact &x = Ix();
    if (!x.toolbar) x.toolbar = NewEmbeddedToolbar(this);
    *p = x.toolbar ? ToolbarDispatch(x.toolbar) : nullptr;
    return S_OK;
}
HRESULT CYorlCtrl::get_TestAnnMenu(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_OK;
}
HRESULT CYorlCtrl::put_TestAnnMenu(IDispatch *) { return S_OK; }

// ---- methods ----------------------------------------------------------------------------------
HRESULT CYorlCtrl::AnnCreate(SHORT type, VARIANT_BOOL autoInsert, VARIANT_BOOL visible, OLE_HANDLE *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    ANNHANDLE h = nullptr;
    int status = YX_ANN(Y_AnnCreate)(static_cast<uint32_t>(static_cast<USHORT>(type)), &h);
    if (status == 1 && visible) status = YX_ANN(Y_AnnSetVisible)(h, TRUE, 0, nullptr);
    if (status == 1 && autoInsert) status = m_annContainer ? YX_ANN(Y_AnnInsert)(m_annContainer, h, FALSE) : -16;
    *r = ToHandle(h);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnInsert(OLE_HANDLE container, OLE_HANDLE object, VARIANT_BOOL strip, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnInsert)(AnnObject(container), AnnObject(object), strip != 0), false, r);
}
HRESULT CYorlCtrl::AnnDestroy(OLE_HANDLE object, SHORT flags, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnDestroy)(AnnObject(object), static_cast<uint32_t>(static_cast<USHORT>(flags))), false, r);
}
HRESULT CYorlCtrl::AnnDefine(OLE_HANDLE object, FLOAT x, FLOAT y, SHORT state, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    POINT pt{ScaleToPixels(x, false, false), ScaleToPixels(y, false, true)};
    return AnnStatus(YX_ANN(Y_AnnDefine)(AnnObject(object), &pt, static_cast<uint32_t>(static_cast<USHORT>(state))), false, r);
}
HRESULT CYorlCtrl::AnnSetAutoDefaults(OLE_HANDLE object, SHORT flags, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnSetAutoDefaults)(m_annAuto, AnnObject(object), static_cast<uint32_t>(static_cast<USHORT>(flags))),
                     false, r);
}
HRESULT CYorlCtrl::AnnGetType(OLE_HANDLE object, SHORT *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    uint32_t kind = 0;
    const int status = YX_ANN(Y_AnnGetType)(AnnObject(object), &kind);
    if (status != 1) return AnnStatus(status, true, &code);
    *r = static_cast<SHORT>(kind);
    return S_OK;
}
HRESULT CYorlCtrl::AnnSetTag(OLE_HANDLE object, SHORT tag, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const int status = YX_ANN(Y_AnnSetTag)(AnnObject(object), static_cast<uint32_t>(static_cast<int32_t>(tag)), 0);
    m_dataChanged = VARIANT_TRUE;
    if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnGetTag(OLE_HANDLE object, LONG *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    uint32_t tag = 0;
    const int status = YX_ANN(Y_AnnGetTag)(AnnObject(object), &tag);
    if (status != 1) return AnnStatus(status, true, &code);
    *r = static_cast<LONG>(tag);
    return S_OK;
}
HRESULT CYorlCtrl::AnnGetObjectFromTag(OLE_HANDLE object, LONG tag, VARIANT_BOOL selected, OLE_HANDLE *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    ANNHANDLE h = nullptr;
    const int status = YX_ANN(Y_AnnGetObjectFromTag)(AnnObject(object), selected ? kSelected : kAll, static_cast<uint32_t>(tag), &h);
    *r = ToHandle(h);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnSetUser(OLE_HANDLE object, SHORT oldUser, SHORT newUser, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    // the type library gives the user names as numbers: their text is passed
    const std::string o = std::to_string(oldUser), n = std::to_string(newUser);
    return AnnStatus(YX_ANN(Y_AnnSetUser)(AnnObject(object), oldUser ? o.c_str() : nullptr, newUser ? n.c_str() : nullptr,
                                          selected ? kSelected : kAll),
                     false, r);
}
HRESULT CYorlCtrl::AnnSetVisible(OLE_HANDLE object, VARIANT_BOOL visible, SHORT flags, BSTR users, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string u = Narrow(users);
    return AnnStatus(YX_ANN(Y_AnnSetVisible)(AnnObject(object), visible != 0, static_cast<uint32_t>(static_cast<USHORT>(flags)),
                                             users && *users ? u.c_str() : nullptr),
                     false, r);
}
HRESULT CYorlCtrl::AnnGetVisible(OLE_HANDLE object, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    int v = 0;
    const int status = YX_ANN(Y_AnnGetVisible)(AnnObject(object), &v);
    *r = v ? VARIANT_TRUE : VARIANT_FALSE;
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnSetSelected(OLE_HANDLE object, VARIANT_BOOL value, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnSetSelected)(AnnObject(object), value != 0, selected ? kSelected : kAll), false, r);
}
HRESULT CYorlCtrl::AnnGetSelectCount(SHORT *r) {
    if (!r) return E_POINTER;
    SHORT code = 0;
    *r = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    uint32_t n = 0;
    const int status = m_annContainer ? YX_ANN(Y_AnnGetSelectCount)(m_annContainer, &n) : -16;
    *r = static_cast<SHORT>(n);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnGetSelectList(VARIANT *r) {
    if (!r) return E_POINTER;
    VariantInit(r);
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    SHORT count = 0;
    const int status = SelectionArray(m_annContainer, r, &count, false);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnGroup(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string u = Narrow(users);
    return AnnStatus(YX_ANN(Y_AnnGroup)(AnnObject(object), static_cast<uint32_t>(static_cast<USHORT>(flags)),
                                        users && *users ? u.c_str() : nullptr),
                     false, r);
}
HRESULT CYorlCtrl::AnnUngroup(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string u = Narrow(users);
    return AnnStatus(YX_ANN(Y_AnnUngroup)(AnnObject(object), static_cast<uint32_t>(static_cast<USHORT>(flags)),
                                          users && *users ? u.c_str() : nullptr),
                     false, r);
}
HRESULT CYorlCtrl::AnnSetGrouping(OLE_HANDLE object, VARIANT_BOOL autoGroup, SHORT flags, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnSetGrouping)(AnnObject(object), autoGroup != 0, static_cast<uint32_t>(static_cast<USHORT>(flags))),
                     false, r);
}
HRESULT CYorlCtrl::AnnGetGrouping(OLE_HANDLE object, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    int v = 0;
    const int status = YX_ANN(Y_AnnGetGrouping)(AnnObject(object), &v);
    if (status != 1) return AnnStatus(status, true, &code);
    *r = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::AnnEnumerate(OLE_HANDLE object, SHORT flags, BSTR users, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string u = Narrow(users);
    return AnnStatus(YX_ANN(Y_AnnEnumerate)(AnnObject(object), &EnumerateCallback, this,
                                            static_cast<uint32_t>(static_cast<USHORT>(flags)), users && *users ? u.c_str() : nullptr),
                     false, r);
}
HRESULT CYorlCtrl::AnnMove(SHORT dx, SHORT dy, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const int status = YX_ANN(Y_AnnMove)(m_annContainer, ScaleToPixels(dx, true, false), ScaleToPixels(dy, true, true),
                                         selected ? kSelected : kAll);
    AnnChangeNotice();
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnFlip(VARIANT_BOOL useHorz, FLOAT horz, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    ANNPOINT axis{0, static_cast<double>(ScaleToPixels(horz, false, true))};
    const int status = YX_ANN(Y_AnnFlip)(m_annContainer, useHorz ? &axis : nullptr, selected ? kSelected : kAll);
    AnnChangeNotice();
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnReverse(VARIANT_BOOL useVert, FLOAT vert, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    ANNPOINT axis{static_cast<double>(ScaleToPixels(vert, false, false)), 0};
    const int status = YX_ANN(Y_AnnReverse)(m_annContainer, useVert ? &axis : nullptr, selected ? kSelected : kAll);
    AnnChangeNotice();
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnRotate(VARIANT_BOOL useCentre, FLOAT cx, FLOAT cy, FLOAT angle, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    ANNPOINT c{static_cast<double>(ScaleToPixels(cx, false, false)), static_cast<double>(ScaleToPixels(cy, false, true))};
    const int status = YX_ANN(Y_AnnRotate)(m_annContainer, angle, useCentre ? &c : nullptr, selected ? kSelected : kAll);
    AnnChangeNotice();
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnRealize(VARIANT_BOOL redactOnly, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    int status = CheckBitmap(false);
    if (status == 1) status = YX_ANN(Y_AnnRealize)(m_bitmap, nullptr, m_annContainer, redactOnly != 0);
    AnnChangeNotice();
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnUnrealize(OLE_HANDLE object, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnUnrealize)(m_bitmap, nullptr, AnnObject(object), selected != 0), false, r);
}
HRESULT CYorlCtrl::AnnLock(OLE_HANDLE object, BSTR key, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string k = Narrow(key);
    return AnnStatus(YX_ANN(Y_AnnLock)(AnnObject(object), k.c_str(), selected ? kLockSelected : kLockAll), false, r);
}
HRESULT CYorlCtrl::AnnUnlock(OLE_HANDLE object, BSTR key, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string k = Narrow(key);
    return AnnStatus(YX_ANN(Y_AnnUnlock)(AnnObject(object), k.c_str(), kLockAll), false, r);
}
HRESULT CYorlCtrl::AnnGetLocked(OLE_HANDLE object, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    int v = 0;
    const int status = YX_ANN(Y_AnnGetLocked)(AnnObject(object), &v);
    if (status != 1) return AnnStatus(status, true, &code);
    *r = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::AnnGetPointCount(OLE_HANDLE object, LONG *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    uint32_t n = 0;
    const int status = YX_ANN(Y_AnnGetPointCount)(AnnObject(object), &n);
    *r = static_cast<LONG>(n);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnPoints(OLE_HANDLE object, bool y, VARIANT *r) {
    if (!r) return E_POINTER;
    VariantInit(r);
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    const ANNHANDLE o = AnnObject(object);
    uint32_t n = 0;
    int status = YX_ANN(Y_AnnGetPointCount)(o, &n);
    if (status != 1) return AnnStatus(status, false, &code);
    std::vector<ANNPOINT> pts;
    try {
        pts.resize(n);
    } catch (...) {
        return AnnStatus(-1, false, &code);
    }
    if (n) status = YX_ANN(Y_AnnGetPoints)(o, pts.data());
    if (status != 1) return AnnStatus(status, false, &code);
    SAFEARRAY *sa = SafeArrayCreateVector(VT_R4, 0, n);
    if (!sa) return AnnStatus(-1, false, &code);
    for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
        const double v = std::trunc(y ? pts[static_cast<size_t>(i)].y : pts[static_cast<size_t>(i)].x);
        FLOAT f = static_cast<FLOAT>(PixelsToScale(v, false, y));
        SafeArrayPutElement(sa, &i, &f);
    }
    r->vt = VT_ARRAY | VT_R4;
    r->parray = sa;
    return S_OK;
}
HRESULT CYorlCtrl::AnnGetPointX(OLE_HANDLE object, VARIANT *r) { return AnnPoints(object, false, r); }
HRESULT CYorlCtrl::AnnGetPointY(OLE_HANDLE object, VARIANT *r) { return AnnPoints(object, true, r); }
HRESULT CYorlCtrl::AnnSetAutoText(SHORT item, BSTR text, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string t = Narrow(text);
    return AnnStatus(YX_ANN(Y_AnnSetAutoText)(m_annAuto, item, t.c_str()), false, r);
}
HRESULT CYorlCtrl::AnnGetAutoText(SHORT item, BSTR *r) {
    if (!r) return E_POINTER;
    *r = nullptr;
    uint32_t len = 0;
    std::string buf;
    if (EngineLoaded() && YX_ANN(Y_AnnGetAutoTextLen)(m_annAuto, item, &len) == 1) {
        buf.assign(len + 1, '\0');
        if (YX_ANN(Y_AnnGetAutoText)(m_annAuto, item, buf.data()) != 1) buf.clear();
    }
    *r = Wide(buf.c_str());
    if (!EngineLoaded()) {
        SHORT code = 0;
        return AnnStatus(-16, false, &code);
    }
    return S_OK;
}
HRESULT CYorlCtrl::AnnSetAutoMenuItemEnable(OLE_HANDLE object, SHORT type, SHORT item, SHORT enable, SHORT flags, BSTR users,
                                            SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    if (enable < 0 || enable > 2) return AnnStatus(-13, false, r);
    const std::string u = Narrow(users);
    return AnnStatus(YX_ANN(Y_AnnSetAutoMenuItemEnable)(AnnObject(object), type, item, enable,
                                                        static_cast<uint32_t>(static_cast<USHORT>(flags)),
                                                        users && *users ? u.c_str() : nullptr),
                     false, r);
}
HRESULT CYorlCtrl::AnnGetAutoMenuItemEnable(OLE_HANDLE object, SHORT type, SHORT item, SHORT *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    int state = 0;
    const int status = YX_ANN(Y_AnnGetAutoMenuItemEnable)(AnnObject(object), type, item, &state);
    *r = static_cast<SHORT>(state);
    return AnnStatus(status, false, &code);
}

// ---- hyperlinks --------------------------------------------------------------------------------
HRESULT CYorlCtrl::AnnSetHyperlinkString(OLE_HANDLE object, SHORT type, BSTR link, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    if (type != 0 && type != 3 && type != 4) return AnnStatus(-13, false, r);
    const std::string t = Narrow(link);
    return AnnStatus(YX_ANN(Y_AnnSetHyperlink)(AnnObject(object), static_cast<uint32_t>(type), 0, 0, t.c_str(), 0), false, r);
}
HRESULT CYorlCtrl::AnnSetHyperlinkMsg(OLE_HANDLE object, SHORT type, LONG p1, LONG p2, LONG p3, LONG p4, LONG p5, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    if (type < 0 || type > 2) return AnnStatus(-13, false, r);
    HGLOBAL block = nullptr;
    if (type == 2) {
        block = GlobalAlloc(GHND, sizeof(LinkBlock));
        auto *b = block ? static_cast<LinkBlock *>(GlobalLock(block)) : nullptr;
        if (!b) {
            if (block) GlobalFree(block);
            return AnnStatus(-1, false, r);
        }
        b->count = 5;
        const LONG ps[5] = {p1, p2, p3, p4, p5};
        for (int i = 0; i < 5; ++i) b->params[i] = ps[i];
        b->previous = m_hyperlinks.empty() ? 0 : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hyperlinks.back()));
        GlobalUnlock(block);
    }
    const int status = YX_ANN(Y_AnnSetHyperlink)(AnnObject(object), static_cast<uint32_t>(type), kHyperlinkMessage,
                                                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)), nullptr, 0);
    if (block) {
        if (status == 1) m_hyperlinks.push_back(block);
        else GlobalFree(block);
    }
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnGetHyperlinkType(OLE_HANDLE object, SHORT *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    uint32_t type = 0, msg = 0, param = 0;
    uint32_t len = 0;
    std::string text;
    if (YX_ANN(Y_AnnGetHyperlinkLen)(AnnObject(object), &len) == 1) text.assign(len + 1, '\0');
    const int status = YX_ANN(Y_AnnGetHyperlink)(AnnObject(object), &type, &msg, &param, text.empty() ? nullptr : text.data());
    if (status != 1) return AnnStatus(status, true, &code);
    *r = static_cast<SHORT>(type);
    return S_OK;
}
HRESULT CYorlCtrl::AnnGetHyperlinkString(OLE_HANDLE object, BSTR *r) {
    if (!r) return E_POINTER;
    *r = nullptr;
    SHORT code = 0;
    if (!EngineLoaded()) {
        *r = SysAllocString(u"");
        return AnnStatus(-16, true, &code);
    }
    const ANNHANDLE o = AnnObject(object);
    uint32_t len = 0, type = 0, msg = 0, param = 0;
    int status = YX_ANN(Y_AnnGetHyperlinkLen)(o, &len);
    std::string text(len + 1, '\0');
    if (status == 1 || status == -16) status = YX_ANN(Y_AnnGetHyperlink)(o, &type, &msg, &param, text.data());
    if (status == 1 && type != 3 && type != 4) status = -13;
    *r = Wide(status == 1 ? text.c_str() : "");
    if (status != 1) return AnnStatus(status, true, &code);
    return S_OK;
}
HRESULT CYorlCtrl::AnnGetHyperlinkParam(OLE_HANDLE object, SHORT index, LONG *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, true, &code);
    uint32_t type = 0, msg = 0, param = 0;
    int status = YX_ANN(Y_AnnGetHyperlink)(AnnObject(object), &type, &msg, &param, nullptr);
    if (status == 1 && (type != 2 || msg != kHyperlinkMessage || !param)) status = -13;
    if (status == 1) {
        const HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(param));
        // only a block this control made is read
        const bool ours = std::find(m_hyperlinks.begin(), m_hyperlinks.end(), h) != m_hyperlinks.end();
        auto *b = ours ? static_cast<LinkBlock *>(GlobalLock(h)) : nullptr;
        if (!b) status = -13;
        else {
            if (index < 0 || index >= b->count || index >= 5) status = -13;
            else *r = b->params[index];
            GlobalUnlock(h);
        }
    }
    if (status != 1) return AnnStatus(status, true, &code);
    return S_OK;
}

HRESULT CYorlCtrl::AnnAddUndoNode(SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnAddUndoNode)(m_annAuto), false, r);
}
HRESULT CYorlCtrl::AnnUndo(SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnUndo)(m_annAuto), false, r);
}

// ---- saving and loading ----------------------------------------------------------------------
HRESULT CYorlCtrl::AnnSave(BSTR file, SHORT format, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const std::string f = Narrow(file);
    return AnnStatus(YX_ANN(Y_AnnSave)(f.c_str(), m_annContainer, static_cast<uint32_t>(format), selected != 0), false, r);
}
HRESULT CYorlCtrl::AnnLoad(BSTR file, LONG page, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    _LOADFILEOPTION opt{};
    opt.uStructSize = sizeof opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    const std::string f = Narrow(file);
    ANNHANDLE tree = nullptr;
    int status = YX_ANN(Y_AnnLoad)(f.c_str(), &tree, &opt);
    if (status == 1) {
        status = ReplaceAnnotations(tree);
        RefreshStep();
    }
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnSaveMemory(OLE_HANDLE *mem, SHORT format, VARIANT_BOOL selected, SHORT *size, SHORT *r) {
    if (mem) *mem = 0;
    if (size) *size = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    HGLOBAL h = nullptr;
    uint32_t n = 0;
    const int status = YX_ANN(Y_AnnSaveMemory)(m_annContainer, static_cast<uint32_t>(format), selected != 0, &h, &n);
    if (mem) *mem = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h));
    else if (h) GlobalFree(h);
    if (size) *size = static_cast<SHORT>(n);
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnLoadMemory(OLE_HANDLE mem, SHORT size, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    const HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(mem)));
    const size_t have = mem ? GlobalSize(h) : 0;
    const void *p = have ? GlobalLock(h) : nullptr;
    if (!p) return AnnStatus(-13, false, r);
    ANNHANDLE tree = nullptr;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(have, static_cast<USHORT>(size)));
    int status = YX_ANN(Y_AnnLoadMemory)(p, n, &tree, nullptr);
    GlobalUnlock(h);
    if (status == 1) {
        status = ReplaceAnnotations(tree);
        RefreshStep();
    }
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnSaveArray(SHORT format, VARIANT_BOOL selected, VARIANT *r) {
    if (!r) return E_POINTER;
    VariantInit(r);
    SHORT code = 0;
    if (!EngineLoaded()) return AnnStatus(-16, false, &code);
    HGLOBAL h = nullptr;
    uint32_t n = 0;
    int status = YX_ANN(Y_AnnSaveMemory)(m_annContainer, static_cast<uint32_t>(format), selected != 0, &h, &n);
    if (status == 1) status = GlobalToVariant(r, h, static_cast<LONG>(n));
    else if (h) GlobalFree(h);
    return AnnStatus(status, false, &code);
}
HRESULT CYorlCtrl::AnnLoadArray(VARIANT mem, LONG size, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    LONG n = size;
    HGLOBAL h = nullptr;
    int status = VariantToGlobal(mem, &n, &h);
    if (status == 1 && h) {
        const void *p = GlobalLock(h);
        ANNHANDLE tree = nullptr;
        status = p ? YX_ANN(Y_AnnLoadMemory)(p, static_cast<uint32_t>(n), &tree, nullptr) : -13;
        GlobalUnlock(h);
        if (status == 1) {
            status = ReplaceAnnotations(tree);
            RefreshStep();
        }
    }
    if (h) GlobalFree(h);
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnSaveTag(VARIANT_BOOL wang, VARIANT_BOOL selected, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    FreeAnnTagBlock();
    HGLOBAL h = nullptr;
    uint32_t n = 0;
    int status = YX_ANN(Y_AnnSaveMemory)(m_annContainer, wang ? ANN_FMT_WANGTAG : ANN_FMT_TIFFTAG, selected != 0, &h, &n);
    if (status == 1) {
        if (!GlobalLock(h)) {
            GlobalFree(h);
            status = -1;
        } else {
            m_pendingAnnData = h;
            m_pendingAnnSize = n;
        }
    } else if (h) {
        GlobalFree(h);
    }
    return AnnStatus(status, false, r);
}
HRESULT CYorlCtrl::AnnCopy(SHORT format, VARIANT_BOOL selected, VARIANT_BOOL empty, SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    return AnnStatus(YX_ANN(Y_AnnCopyToClipboard)(m_annContainer, static_cast<uint32_t>(format), selected != 0, empty != 0, TRUE),
                     false, r);
}
HRESULT CYorlCtrl::AnnPaste(SHORT *r) {
    if (!EngineLoaded()) return AnnStatus(-16, false, r);
    ANNHANDLE tree = nullptr;
    int status = YX_ANN(Y_AnnCopyFromClipboard)(Window(), &tree);
    if (status == 1 && tree) {
        if (!m_annContainer) {
            status = ReplaceAnnotations(tree);
        } else {
            YX_ANN(Y_AnnSetSelected)(m_annContainer, FALSE, kLockSelected);
            YX_ANN(Y_AnnSetSelected)(tree, TRUE, kLockAll);
            YX_ANN(Y_AnnSetWnd)(tree, Window());
            status = YX_ANN(Y_AnnInsert)(m_annContainer, tree, TRUE);
            if (status != 1) YX_ANN(Y_AnnDestroy)(tree, 0);
            m_dataChanged = VARIANT_TRUE;
            if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
        }
        RefreshStep();
    }
    return AnnStatus(status, false, r);
}

} // namespace yxocx
