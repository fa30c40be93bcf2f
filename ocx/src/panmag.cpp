// The pan window's members and the magnifier with its mask table and event.
#include "ocx.h"

#include <algorithm>
#include <cstring>

namespace yxocx {
namespace {

// Gets the icon handle behind a picture object. A null object, one without IPicture, or a picture
// of another type gives null. The picture keeps ownership of the handle, so the caller must not
// destroy it and must keep the picture alive while the icon is in use.
HICON IconOf(IDispatch *pic) {
    IPicture *p = nullptr;
    if (!pic || FAILED(pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p)))) return nullptr;
    OLE_HANDLE h = 0;
    SHORT type = 0;
    p->get_Type(&type);
    p->get_Handle(&h);
    p->Release();
    // The handle is 32 bits wide and is zero-extended to pointer width, so a value with its top
    // bit set does not turn into a negative pointer on 64-bit builds.
    return type == PICTYPE_ICON ? reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<uint32_t>(h))) : nullptr;
}

} // namespace

// ---- pan window -------------------------------------------------------------------------
HRESULT CYorlCtrl::get_PanWinX(FLOAT *p) {
    // The four edge getters work alike: index 0 asks for x, 1 for y, 2 for the width and 3 for the
    // height, and each passes along the value kept for that edge.
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_panWnd, m_core, 0, st.PanWinX);
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinY(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_panWnd, m_core, 1, st.PanWinY);
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_panWnd, m_core, 2, st.PanWinWidth);
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_panWnd, m_core, 3, st.PanWinHeight);
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinX(FLOAT v) {
    // The value is kept even when no pan window is open, because ShowPanWin reads it when it
    // creates one. In the move call, false picks the x axis and true, as in put_PanWinY, the y
    // axis.
    st.PanWinX = v;
    SetModified();
    yxview::MovePanWindow(m_panWnd, m_core, false, v);
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinY(FLOAT v) {
    st.PanWinY = v;
    SetModified();
    yxview::MovePanWindow(m_panWnd, m_core, true, v);
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinWidth(FLOAT v) {
    SetModified();
    // The width is read at creation, so it is stored only while no pan window exists. With one
    // open the call still returns S_OK, and the stored width keeps its old value. The height
    // follows the same rule.
    if (!m_panWnd) st.PanWinWidth = v;
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinHeight(FLOAT v) {
    SetModified();
    if (!m_panWnd) st.PanWinHeight = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinRectColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = static_cast<OLE_COLOR>(st.PanWinRectColor);
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinRectColor(OLE_COLOR v) {
    COLORREF c = 0;
    // An OLE colour may be a system colour index, so it is resolved to a plain COLORREF before it
    // is stored. A colour that cannot be resolved is refused before anything has changed.
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return InvalidValue();
    st.PanWinRectColor = static_cast<LONG>(c);
    SetModified();
    UpdatePanWindow();
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinTitle(BSTR *p) {
    // The caller gets a copy of its own and must free it with SysFreeString. A title that was
    // never set reads back as an empty string.
    if (!p) return E_POINTER;
    *p = SysAllocString(m_panWinTitle ? m_panWinTitle : u"");
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinTitle(BSTR v) {
    // The new string is allocated before the old one is freed, so running out of memory leaves the
    // old title in place. A null argument is stored as an empty title.
    BSTR copy = SysAllocString(v ? v : u"");
    if (!copy) return E_OUTOFMEMORY;
    SysFreeString(m_panWinTitle);
    m_panWinTitle = copy;
    SetModified();
    UpdatePanWindow();
    return S_OK;
}
HRESULT CYorlCtrl::get_PanWinSysMenu(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.PanWinSysMenu;
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinSysMenu(VARIANT_BOOL v) {
    // Any non-zero input is normalised to VARIANT_TRUE. ShowPanWin reads the value when it creates
    // the window, and this setter does not update one that is already open.
    st.PanWinSysMenu = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
// Shared setter behind the YX_PANSHORT properties. Both bounds are inclusive, and a refused value
// leaves the slot, the modified state and the pan window untouched.
HRESULT CYorlCtrl::PutPanWinShort(SHORT *slot, SHORT v, SHORT lo, SHORT hi) {
    if (v < lo || v > hi) return InvalidValue();
    *slot = v;
    SetModified();
    MarkChanged(0x04, false);
    UpdatePanWindow();
    return S_OK;
}
// Defines one getter and setter pair. N is both the property name and the field name, so the two
// must match exactly.
#define YX_PANSHORT(N, LO, HI)                                                                                   \
    HRESULT CYorlCtrl::get_##N(SHORT *p) {                                                                     \
        if (!p) return E_POINTER;                                                                              \
        *p = st.N;                                                                                             \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_##N(SHORT v) { return PutPanWinShort(&st.N, v, LO, HI); }
// With bounds 0 and 3, the value 3 is accepted and 4 is refused. The dither range starts at the
// lowest SHORT, so every negative value passes there and only values above 1 are refused.
YX_PANSHORT(PanWinPaintPalette, 0, 3)
YX_PANSHORT(PanWinBitonalScaling, 0, 2)
YX_PANSHORT(PanWinPaintScaling, 0, 2)
YX_PANSHORT(PanWinPaintDither, -32768, 1)
#undef YX_PANSHORT
HRESULT CYorlCtrl::get_PanWinIcon(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_panWinIcon;
    // By COM rules a returned interface carries its own reference, which the caller releases. The
    // control keeps the one it holds.
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinIcon(IDispatch *v) { return PutPicture(&m_panWinIcon, v); }
HRESULT CYorlCtrl::get_PanWinCursor(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_panWinCursor;
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinCursor(IDispatch *v) { return PutPicture(&m_panWinCursor, v); }
HRESULT CYorlCtrl::get_PanWinPointer(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.PanWinPointer;
    return S_OK;
}
HRESULT CYorlCtrl::put_PanWinPointer(SHORT v) {
    // Besides 0 to 15 only 99 is accepted. It stands for the picture in m_panWinCursor, which
    // ShowPanWin and StartMagGlass turn into a cursor.
    if ((v < 0 || v > 15) && v != 99) return InvalidValue();
    st.PanWinPointer = v;
    SetModified();
    return S_OK;
}

// Opens or closes the pan window. Showing one that is already open, or hiding when there is none,
// does nothing and reports 1. Creation returns a status and not a window handle, and it registers
// PanWinCallback with this control as its user pointer.
HRESULT CYorlCtrl::ShowPanWin(VARIANT_BOOL show, SHORT *r) {
    int status = 1;
    if (!show) {
        if (m_panWnd) {
            // The member is cleared before the window is destroyed, so code that runs during the
            // destruction already finds m_panWnd null and does not use a dying window.
            HWND pan = m_panWnd;
            m_panWnd = nullptr;
            Y_DestroyPanWindow(pan);
        }
    } else if (!m_panWnd) {
        // In ScaleToPixels the first flag is true for a length and false for a position, and the
        // second is true for the vertical axis. Mixing them up would convert a size as if it were
        // a coordinate.
        const int x = ScaleToPixels(st.PanWinX, false, false), y = ScaleToPixels(st.PanWinY, false, true);
        const int w = ScaleToPixels(st.PanWinWidth, true, false), h = ScaleToPixels(st.PanWinHeight, true, true);
        HCURSOR cursor = st.PanWinPointer == 99 ? PointerCursor(99, m_panWinCursor, &m_panCursor)
                                                : PointerCursor(st.PanWinPointer, nullptr, nullptr);
        status = Y_CreatePanWindow(Window(), m_bitmap, PanWinPaintFlags(), x, y, w, h, "REVURUZ_PANWIN_32",
                                   IconOf(m_panWinIcon), cursor, st.PanWinSysMenu != 0, &CYorlCtrl::PanWinCallback, this);
        if (status == 1) UpdatePanWindow(0x10000000);
    }
    return ReportStatus(status, false, false, r);
}

// ---- magnifier --------------------------------------------------------------------------------
HRESULT CYorlCtrl::PutAutoPan(VARIANT_BOOL v) {
    // StartMagGlass turns AutoPan off while the glass runs, so it cannot be turned on until the
    // glass stops. Turning it off is accepted, but StopMagGlass then writes back the value saved
    // at the start.
    if (v && m_mag.running) return InvalidValue();
    st.AutoPan = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// Starts the glass from the fields that StartMagGlass has put into m_mag. The callback is chosen
// here, so enabling the event later does not add it to a glass that is already running.
int CYorlCtrl::StartMag() {
    return yxview::StartMagGlass(Window(), m_bitmap, m_core.rect[kDst], m_mag, PanWinPaintFlags(), m_magMask,
                                 st.MagGlassFlags != 0, st.EnableMagGlassEvent ? &CYorlCtrl::MagGlassCallback : nullptr,
                                 this);
}

HRESULT CYorlCtrl::StartMagGlass(FLOAT w, FLOAT h, LONG zoom, OLE_COLOR pen, OLE_COLOR back, VARIANT_BOOL ellipse,
                                 FLOAT border, VARIANT_BOOL threeD, LONG crosshair, VARIANT_BOOL ignoreRgn,
                                 VARIANT_BOOL centre, SHORT *r) {
    // The annotation functions are looked up by name and each use checks for null. Without the
    // getter, active stays 0, and that is the state put back later.
    auto getActive = Ann<int (*)(ANNHANDLE, uint32_t *)>("Y_AnnGetActiveState");
    auto setActive = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetActiveState");
    uint32_t active = 0;
    if (m_annAuto && getActive) getActive(m_annAuto, &active);
    if (m_annAuto && setActive) setActive(m_annAuto, 0);
    const VARIANT_BOOL autoPan = st.AutoPan;
    st.AutoPan = VARIANT_FALSE;
    // Undoes the two changes made above, AutoPan and the annotation state. Each path that does not
    // end with a running glass must call it.
    auto giveBack = [&] {
        st.AutoPan = autoPan;
        if (m_annAuto && setActive) setActive(m_annAuto, active);
    };
    // A second start is refused with -13. It puts back only what this call has just read, so the
    // values saved in m_mag by the first start remain for StopMagGlass.
    if (m_mag.running) {
        giveBack();
        return ReportStatus(-13, false, false, r);
    }
    m_mag.width = ScaleToPixels(w, true, false);
    m_mag.height = ScaleToPixels(h, true, true);
    m_mag.border = ScaleToPixels(border, true, false);
    m_mag.zoom = static_cast<int>(zoom);
    OleTranslateColor(pen, nullptr, &m_mag.pen);
    OleTranslateColor(back, nullptr, &m_mag.back);
    m_mag.ellipse = ellipse != 0, m_mag.threeD = threeD != 0, m_mag.ignoreRgn = ignoreRgn != 0, m_mag.centre = centre != 0;
    m_mag.crosshair = static_cast<int>(crosshair);
    // Only pointer 99 supplies a cursor for the glass. Any other value passes null, unlike
    // ShowPanWin, which also converts the numbered pointers.
    m_mag.cursor = st.PanWinPointer == 99 ? PointerCursor(99, m_panWinCursor, &m_panCursor) : nullptr;
    const int status = StartMag();
    if (status == 1) {
        // The saved values come from the locals read at the top, since AutoPan is already off by
        // now. They are stored only on success, together with the running flag that tells
        // StopMagGlass to use them.
        m_mag.running = true;
        m_mag.savedAutoPan = autoPan;
        m_mag.savedActive = active;
    } else {
        giveBack();
    }
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::StopMagGlass(SHORT *r) {
    const int status = Window() ? Y_StopMagGlass(Window()) : -13;
    // The saved state goes back whatever status the library returned, but only if a glass was
    // running. A second stop therefore does not overwrite an AutoPan value set in the meantime.
    const bool was = m_mag.running;
    m_mag.running = false;
    if (was) {
        st.AutoPan = m_mag.savedAutoPan;
        if (m_annAuto)
            if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetActiveState")) f(m_annAuto, m_mag.savedActive);
    }
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::UpdateMagGlass(VARIANT colours, LONG, OLE_HANDLE plane, SHORT first, SHORT last,
                                  VARIANT_BOOL updateBitmap, SHORT *r) {
    VariantBytes c = ReadVariantBytes(colours);
    const HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(plane)));
    // The size of the global block is the upper limit for the plane data. A zero handle means no
    // plane, and then null bits reach the library.
    const size_t planeBytes = plane ? GlobalSize(h) : 0;
    const BYTE *bits = planeBytes ? static_cast<const BYTE *>(GlobalLock(h)) : nullptr;
    int status;
    // without a plane every block is supplied
    const LONG planeLimit = plane ? static_cast<LONG>(std::min<size_t>(planeBytes, 0x7FFFFFFF)) : 0x7FFFFFFF;
    // The tests run before the library reads either buffer. A non-zero plane handle that has no
    // size or cannot be locked is refused with -13, as are colours or a plane that do not fit the
    // range first to last.
    if (!c.data || (plane && !bits) || !yxview::MagBuffersFit(m_bitmap, planeLimit, c.count, first, last))
        status = -13;
    else
        status = Y_UpdateMagGlassExt(Window(), reinterpret_cast<const COLORREF *>(c.data), bits, first, last, updateBitmap != 0);
    // Only a successful lock is undone. The block itself stays with the caller and is not freed.
    if (bits) GlobalUnlock(h);
    ReleaseVariantBytes(c);
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::UpdateMagGlassExt(VARIANT colours, VARIANT plane, LONG first, LONG last, VARIANT_BOOL updateBitmap,
                                     SHORT *r) {
    VariantBytes c = ReadVariantBytes(colours), p = ReadVariantBytes(plane);
    int status;
    // Here the plane is required, whereas UpdateMagGlass accepts a zero handle. Both byte views
    // are released below on the refused path too.
    if (!c.data || !p.data || !yxview::MagBuffersFit(m_bitmap, p.count, c.count, first, last))
        status = -13;
    else
        status = Y_UpdateMagGlassExt(Window(), reinterpret_cast<const COLORREF *>(c.data), p.data, first, last, updateBitmap != 0);
    ReleaseVariantBytes(c);
    ReleaseVariantBytes(p);
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::UpdateMagGlassShape(LONG shape, OLE_HANDLE rgn, SHORT *r) {
    const int status = Y_UpdateMagGlassShape(Window(), static_cast<int>(shape),
                                             reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(rgn))));
    return ReportStatus(status, false, false, r);
}

HRESULT CYorlCtrl::get_MagGlassMask(SHORT index, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    // The output is already 0 at this point, so a caller refused here still gets a defined colour.
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    COLORREF c = 0;
    const int status = m_magMask.Get(index, &c);
    if (status == 1) *p = c;
    // A property has no result parameter, so the status code goes into a local and the caller sees
    // only the HRESULT. The mask setters do the same.
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}
HRESULT CYorlCtrl::put_MagGlassMask(SHORT index, OLE_COLOR v) {
    COLORREF c = 0;
    OleTranslateColor(v, nullptr, &c);
    SHORT code = 0;
    return ReportStatus(m_magMask.Put(index, c), false, false, &code);
}
HRESULT CYorlCtrl::get_MagGlassMaskCount(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(m_magMask.Count());
    return S_OK;
}
HRESULT CYorlCtrl::put_MagGlassMaskCount(SHORT v) {
    SHORT code = 0;
    return ReportStatus(m_magMask.Resize(v), false, false, &code);
}
HRESULT CYorlCtrl::get_MagGlassFlags(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.MagGlassFlags;
    return S_OK;
}
HRESULT CYorlCtrl::put_MagGlassFlags(SHORT v) {
    // StartMag only tests this value for zero or non-zero, and only when a glass starts. A change
    // does not reach one that is already running.
    st.MagGlassFlags = v;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_EnableMagGlassEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableMagGlassEvent;
    return S_OK;
}
HRESULT CYorlCtrl::put_EnableMagGlassEvent(VARIANT_BOOL v) {
    st.EnableMagGlassEvent = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// Called by the library with the control as user pointer. It copies the raw bytes into a SAFEARRAY
// and fires the event, so the handler does not depend on the library's buffer.
void CYorlCtrl::MagGlassCallback(HWND, int first, int last, const uint8_t *bits, int count, void *user) {
    auto *self = static_cast<CYorlCtrl *>(user);
    // The event setting is checked again on each call, so turning it off takes effect while the
    // glass is still running.
    if (!self || !self->st.EnableMagGlassEvent) return;
    // A negative count is raised to 0 and gives an empty array: -5 yields no elements instead of a
    // huge unsigned size.
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(std::max(count, 0)));
    if (!sa) {
        SHORT code = 0;
        self->ReportStatus(-1, false, true, &code);
        return;
    }
    void *data = nullptr;
    if (count > 0 && bits && SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        std::memcpy(data, bits, static_cast<size_t>(count));
        SafeArrayUnaccessData(sa);
    }
    VARIANT v;
    VariantInit(&v);
    // From here the variant owns the array, and VariantClear frees it at the end even when frozen
    // events keep it from being sent.
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    if (!self->EventsFrozen()) _DYorlEventsFire::MagGlassExt(self->Events(), first, last, v);
    VariantClear(&v);
}

} // namespace yxocx
