// The pan window and the magnifying glass: their settings, their windows
// from the display library, and their reports as the PanWin and MagGlassExt
// events.
#include "view.h"
#include "cursor.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>

using yxrasterview::CYorlRasterView;

// The display library's callbacks, by name; the user data is the control.
extern "C" YX_EXPORT LRESULT PanWinCallBack(HWND hPanWnd, HWND hViewWnd, uint32_t code, RECT *rc, void *user);
// Both callbacks are declared here first so that the definitions below keep C linkage and the
// export. Without these declarations, the definitions would get C++ names.
extern "C" YX_EXPORT int MagGlassCallBack(HWND hWnd, int first, int last, const uint8_t *plane, int size, void *user);

// The view window's handle is left unused, because the user pointer already tells which control
// the report is for. A null pointer gives 0, the same answer OnPanWindow gives.
LRESULT PanWinCallBack(HWND hPanWnd, HWND, uint32_t code, RECT *rc, void *user) {
    auto *self = static_cast<CYorlRasterView *>(user);
    return self ? self->OnPanWindow(hPanWnd, code, rc) : 0;
}

// With no control the answer is -100, which is also what OnMagGlassBlocks returns while the
// client's event is switched off.
int MagGlassCallBack(HWND, int first, int last, const uint8_t *plane, int size, void *user) {
    auto *self = static_cast<CYorlRasterView *>(user);
    return self ? self->OnMagGlassBlocks(first, last, plane, size) : -100;
}

namespace yxrasterview {
namespace {

// the library's callback gives no answer back
void MagGlassReport(HWND w, int first, int last, const uint8_t *plane, int size, void *user) {
    // An adapter with the signature RestartMag needs for its callback argument. It goes through
    // the exported function, so both routes reach OnMagGlassBlocks, and the result is dropped.
    MagGlassCallBack(w, first, last, plane, size, user);
}

// Gives the icon handle of a picture object, or null for no object, an object without IPicture, or
// a picture that is not an icon. Release drops only the reference QueryInterface added. The handle
// still belongs to the picture, so the caller must keep the picture alive while the handle is in
// use.
HICON IconOf(IDispatch *picture) {
    IPicture *p = nullptr;
    if (!picture || FAILED(picture->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p))) || !p) return nullptr;
    OLE_HANDLE h = 0;
    SHORT type = 0;
    p->get_Type(&type);
    p->get_Handle(&h);
    p->Release();
    return type == PICTYPE_ICON ? reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<uint32_t>(h))) : nullptr;
}

// Automation clients get window handles as a LONG. Windows keeps only 32 significant bits in a
// window handle, so the narrowing loses nothing.
LONG HandleValue(HWND w) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w))); }

} // namespace

// Packs the four PanWin paint settings into one flag word. The glass takes its flags from here
// too, in RestartMag and ViewRepainted, so a change to these settings reaches both windows.
uint32_t CYorlRasterView::PanFlags() const {
    return yxview::PanPaintFlags(m_pan.palette, m_pan.bitonal, m_pan.scaling, m_pan.dither);
}

// Does nothing without a window, so callers need not test for one. The extra bit goes in only when
// the bitmap itself is a different one, as after BitmapSwitched or a fresh ShowPanWin.
void CYorlRasterView::RefreshPan(bool bitmapChanged) {
    if (!m_pan.wnd) return;
    yxview::UpdatePanWindow(m_pan.wnd, ViewBitmap(), PanFlags() | (bitmapChanged ? 0x10000000u : 0u), m_pan.rect,
                            m_pan.title ? m_pan.title : u"PanWindow", m_core);
}

// Between a paint's passes the pan window follows the view, except in the
// paint right after the user moved the view rectangle there.
void CYorlRasterView::ViewPassUpdate() {
    // The flag skips one pass only. A move in the pan window clears it, the next pass leaves that
    // window alone and sets it again, and the pass after that updates as usual.
    if (!m_pan.wnd) return;
    if (m_pan.follow) RefreshPan(false);
    else m_pan.follow = true;
}

// Passes the core's present destination rectangle on to a running glass. OnPanWindow calls it as
// well, after a move made in the pan window.
void CYorlRasterView::ViewDstSettled() {
    if (m_mag.running && Window()) Y_UpdateMagGlassRect(Window(), &m_core.rect[yxview::kDst]);
}

void CYorlRasterView::ViewRepainted() {
    if (m_mag.running && Window()) Y_UpdateMagGlassPaintFlags(Window(), PanFlags());
}

void CYorlRasterView::DestroyPan() {
    if (!m_pan.wnd) return;
    // The handle is taken out of m_pan before the window is destroyed, so a nested call during the
    // destruction finds null and returns instead of destroying the window twice.
    HWND pan = m_pan.wnd;
    m_pan.wnd = nullptr;
    Y_DestroyPanWindow(pan);
}

// The glass stops and the pan window goes with the control window.
void CYorlRasterView::EndPanAndMag() {
    EndMag();
    DestroyPan();
}

// ---- the pan-window members ----------------------------------------------------------------------
HRESULT CYorlRasterView::get_PanWinX(FLOAT *p) {
    // The four getters differ only in the edge number, 0 for x, 1 for y, 2 for width and 3 for
    // height, and in the stored setting passed last.
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_pan.wnd, m_core, 0, m_pan.x);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinY(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_pan.wnd, m_core, 1, m_pan.y);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_pan.wnd, m_core, 2, m_pan.width);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = yxview::PanWindowEdge(m_pan.wnd, m_core, 3, m_pan.height);
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinX(FLOAT v) {
    // The setting is stored before the window is moved and the change is announced last, so a
    // listener that reads the property finds the new value stored.
    m_pan.x = v;
    yxview::MovePanWindow(m_pan.wnd, m_core, false, v);
    Stored(66);
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinY(FLOAT v) {
    m_pan.y = v;
    yxview::MovePanWindow(m_pan.wnd, m_core, true, v);
    Stored(67);
    return S_OK;
}
// the size is the window's while it is open
HRESULT CYorlRasterView::put_PanWinWidth(FLOAT v) {
    // With the window open, the put is accepted but changes nothing and announces nothing. For
    // example, a width of 150 stays 150 after a put of 200, and the call still returns S_OK.
    if (m_pan.wnd) return S_OK;
    m_pan.width = v;
    Stored(68);
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinHeight(FLOAT v) {
    if (m_pan.wnd) return S_OK;
    m_pan.height = v;
    Stored(69);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinRectColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = static_cast<OLE_COLOR>(m_pan.rect);
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinRectColor(OLE_COLOR v) {
    COLORREF c = 0;
    // System colours are resolved to plain RGB at this point. A put of 0x80000005 therefore reads
    // back as the RGB of the window background at that moment, and does not follow later changes
    // of the system colours.
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return Reject();
    m_pan.rect = c;
    Stored(70);
    RefreshPan(false);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinTitle(BSTR *p) {
    if (!p) return E_POINTER;
    *p = SysAllocString(m_pan.title ? m_pan.title : u"PanWindow");
    return *p ? S_OK : E_OUTOFMEMORY;
}
HRESULT CYorlRasterView::put_PanWinTitle(BSTR v) {
    // The new string is allocated before the old one is freed, so running out of memory leaves the
    // former title in place. An open window gets the new title with the next RefreshPan.
    BSTR copy = SysAllocString(v ? v : u"");
    if (!copy) return E_OUTOFMEMORY;
    SysFreeString(m_pan.title);
    m_pan.title = copy;
    Stored(71);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinSysMenu(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_pan.sysMenu;
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinSysMenu(VARIANT_BOOL v) {
    // Any nonzero value is stored as VARIANT_TRUE. The setting is read when ShowPanWin creates the
    // window.
    m_pan.sysMenu = v ? VARIANT_TRUE : VARIANT_FALSE;
    Stored(72);
    return S_OK;
}
// Shared setter for the small enumerations. The range test comes before the cast to SHORT, so a
// large value such as 65536 is rejected and cannot wrap round to a valid 0.
HRESULT CYorlRasterView::PutPanShort(SHORT *slot, LONG v, LONG hi, DISPID id) {
    if (v < 0 || v > hi) return Reject();
    *slot = static_cast<SHORT>(v);
    Stored(id);
    RefreshPan(false);
    return S_OK;
}
#define YX_VIEW_PANSHORT(T, N, F, HI, ID)                                                                        \
    HRESULT CYorlRasterView::get_##N(T *p) {                                                                   \
        if (!p) return E_POINTER;                                                                              \
        *p = static_cast<T>(m_pan.F);                                                                          \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlRasterView::put_##N(T v) { return PutPanShort(&m_pan.F, static_cast<LONG>(v), HI, ID); }
// The fourth argument is the highest value accepted and the last one the dispatch id announced, so
// a palette put takes 0 to 3 and reports 73.
YX_VIEW_PANSHORT(PaintPaletteConstants, PanWinPaintPalette, palette, 3, 73)
YX_VIEW_PANSHORT(BitonalScalingConstants, PanWinBitonalScaling, bitonal, 2, 74)
YX_VIEW_PANSHORT(PaintDitherConstants, PanWinPaintDither, dither, 1, 75)
YX_VIEW_PANSHORT(PaintScalingConstants, PanWinPaintScaling, scaling, 2, 76)
#undef YX_VIEW_PANSHORT
HRESULT CYorlRasterView::get_PanWinIcon(IDispatch **p) {
    // The caller gets a reference of its own and must release it. No icon gives null with S_OK.
    if (!p) return E_POINTER;
    *p = m_pan.icon;
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinIcon(IDispatch *v) {
    // A null argument clears the icon, so a null copy counts as a failure only when there was
    // something to copy. The former icon is released after that test and survives a rejected put.
    IDispatch *copy = yxcom::CopyPicture(v);
    if (v && !copy) return Reject();
    if (m_pan.icon) m_pan.icon->Release();
    m_pan.icon = copy;
    Stored(77);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinCursor(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_pan.cursorPicture;
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinCursor(IDispatch *v) {
    // Works as put_PanWinIcon does. The cursor handle is not made here but in PanCursor, when a
    // window or the glass asks for it.
    IDispatch *copy = yxcom::CopyPicture(v);
    if (v && !copy) return Reject();
    if (m_pan.cursorPicture) m_pan.cursorPicture->Release();
    m_pan.cursorPicture = copy;
    Stored(78);
    return S_OK;
}
HRESULT CYorlRasterView::get_PanWinPointer(LONG *p) {
    if (!p) return E_POINTER;
    *p = m_pan.pointer;
    return S_OK;
}
HRESULT CYorlRasterView::put_PanWinPointer(LONG v) {
    if (v < 0 || v > 99) return Reject();
    // 16 and 99 are one setting, kept as 99. A put of 16 reads back as 99, while 17 stays 17.
    // StartMagGlass compares with 99 and relies on this.
    m_pan.pointer = v == 16 ? 99 : v;
    Stored(79);
    return S_OK;
}

// PanWinPointer from 16 up: PanWinCursor's picture (the cursor made before
// destroyed); 0..15 the system cursors of MousePointer.
HCURSOR CYorlRasterView::PanCursor() { return yxcom::PointerCursor(m_pan.pointer, m_pan.cursorPicture, &m_pan.cursor); }

HRESULT CYorlRasterView::ShowPanWin(VARIANT_BOOL bShow, SHORT *pRet) {
    // 1 is success, and it stands when there is nothing to do: hiding a window that is not open,
    // or showing one that already is.
    int status = 1;
    if (!bShow) {
        DestroyPan();
    } else if (!m_pan.wnd) {
        // The pan window is created for the control's own window, so before that exists the call
        // reports -13 and creates nothing.
        if (!Window()) return Report(-13, pRet);
        // positions converted as sizes: the scale origin is not applied
        const int x = m_core.ScaleToPixels(m_pan.x, true, false), y = m_core.ScaleToPixels(m_pan.y, true, true);
        const int w = m_core.ScaleToPixels(m_pan.width, true, false), h = m_core.ScaleToPixels(m_pan.height, true, true);
        status = Y_CreatePanWindow(Window(), ViewBitmap(), PanFlags(), x, y, w, h, "REVURUZ_PANWIN_32", IconOf(m_pan.icon),
                                   PanCursor(), m_pan.sysMenu != VARIANT_FALSE, &PanWinCallBack, this);
        // m_pan.wnd is not set in this method but by the PANWIN_CREATED report. RefreshPan depends
        // on that report having arrived, and otherwise returns at once.
        if (status == 1) RefreshPan(true);
    }
    return Report(status, pRet);
}

LRESULT CYorlRasterView::OnPanWindow(HWND pan, uint32_t code, const RECT *rc) {
    // While events are frozen a report is dropped, not queued. The changes to m_pan below are made
    // all the same, so the state stays right. The flags sent are 0 created, 1 moved, 2 destroyed,
    // 3 position and 4 painted.
    auto fire = [&](HWND w, SHORT flag) {
        if (!EventsFrozen()) _YorlRasterViewEventsFire::PanWin(Events(), HandleValue(w), flag);
    };
    switch (code) {
    case PANWIN_CREATED:
        m_pan.wnd = pan;
        m_pan.follow = true;
        fire(pan, 0);
        break;
    case PANWIN_MOVED: {
        if (!rc) break;
        LONG x = 0, y = 0;
        yxview::PanTo(m_core, *rc, st.PaintZoomFactor, &x, &y);
        // This must come before UpdateWindow, which paints at once. With the flag still set,
        // ViewPassUpdate would write the view rectangle back into the window the user is dragging
        // in.
        m_pan.follow = false;
        if (st.AutoRepaint && Window()) {
            // Scroll positions are the image offsets shifted right by the core's shift for that
            // axis. With a shift of 2, an offset of 1000 becomes position 250.
            SetScrollPos(Window(), SB_HORZ, x >> m_core.shift[0], TRUE);
            SetScrollPos(Window(), SB_VERT, y >> m_core.shift[1], TRUE);
            InvalidateRect(Window(), nullptr, FALSE);
            UpdateWindow(Window());
        }
        fire(pan, 1);
        ViewDstSettled();
        break;
    }
    case PANWIN_DESTROYED:
        // The handle is cleared before the event, so a client that calls ShowPanWin from its
        // handler can open a new window. The event carries handle 0.
        m_pan.wnd = nullptr;
        fire(nullptr, 2);
        break;
    case PANWIN_POSITION: {
        fire(m_pan.wnd, 3);
        // The window's place is copied into the settings, so the next ShowPanWin starts from where
        // the user left it.
        m_pan.x = yxview::PanWindowEdge(m_pan.wnd, m_core, 0, m_pan.x);
        m_pan.y = yxview::PanWindowEdge(m_pan.wnd, m_core, 1, m_pan.y);
        break;
    }
    case PANWIN_PAINTED:
        m_pan.wnd = pan;
        fire(pan, 4);
        break;
    default: break;
    }
    return 0;
}

// ---- the magnifier ----------------------------------------------------------------------------------
HRESULT CYorlRasterView::StartMagGlass(FLOAT fWidth, FLOAT fHeight, SHORT nZoom, OLE_COLOR clrPen, OLE_COLOR clrBack,
                                       VARIANT_BOOL bEllipse, FLOAT fBorderSize, VARIANT_BOOL b3D,
                                       CrosshairConstants Crosshair, VARIANT_BOOL bIgnoreRgn, VARIANT_BOOL bCenter,
                                       SHORT *pRet) {
    // Held in a local until the start succeeds, so a refused second start cannot overwrite
    // savedAutoPan with the VARIANT_FALSE that is in force while a glass runs.
    const VARIANT_BOOL autoPan = st.AutoPan;
    put_AutoPan(VARIANT_FALSE);
    // a glass already running keeps its settings, and AutoPan stays off for it
    if (m_mag.running) return Report(-13, pRet);
    m_mag.width = m_core.ScaleToPixels(fWidth, true, false);
    m_mag.height = m_core.ScaleToPixels(fHeight, true, true);
    m_mag.zoom = nZoom;
    m_mag.pen = m_mag.back = 0;
    OleTranslateColor(clrPen, nullptr, &m_mag.pen);
    OleTranslateColor(clrBack, nullptr, &m_mag.back);
    m_mag.ellipse = bEllipse != VARIANT_FALSE;
    m_mag.border = m_core.ScaleToPixels(fBorderSize, true, false);
    m_mag.threeD = b3D != VARIANT_FALSE;
    m_mag.crosshair = static_cast<int>(Crosshair);
    m_mag.ignoreRgn = bIgnoreRgn != VARIANT_FALSE;
    m_mag.centre = bCenter != VARIANT_FALSE;
    // The glass borrows the pan window's cursor only when PanWinPointer is 99 and a picture is
    // set. In other cases it is started with a null cursor.
    m_mag.cursor = m_pan.pointer == 99 && m_pan.cursorPicture ? PanCursor() : nullptr;
    const int status = RestartMag();
    if (status == 1) {
        // Only a start that succeeded owns the saved AutoPan. EndMag and StopMagGlass give it back
        // later, while a failed start puts it back right here.
        m_mag.running = true;
        m_mag.savedAutoPan = autoPan;
    } else {
        put_AutoPan(autoPan);
    }
    return Report(status, pRet);
}

// Starts the glass from m_mag alone, so BitmapSwitched can repeat a start without the caller's
// arguments. The event setting decides here whether a callback is passed, so turning it on reaches
// the library at the next start.
int CYorlRasterView::RestartMag() {
    return yxview::StartMagGlass(Window(), ViewBitmap(), m_core.rect[yxview::kDst], m_mag, PanFlags(), m_magMask,
                                 m_mag.flags != 0, m_mag.event ? &MagGlassReport : nullptr, this);
}

// A new bitmap: the pan window shows it, and the glass starts again on it
// (when it cannot stop, it is taken as stopped).
void CYorlRasterView::BitmapSwitched() {
    RefreshPan(true);
    if (!m_mag.running) return;
    if (!Window() || Y_StopMagGlass(Window()) != 1) {
        m_mag.running = false;
        return;
    }
    m_mag.running = RestartMag() == 1;
}

// WM_CLOSE and WM_DESTROY: the glass stops, AutoPan as it was.
void CYorlRasterView::EndMag() {
    // The running flag makes this safe to call for both messages: the second call returns here and
    // AutoPan is put back once.
    if (!m_mag.running) return;
    if (Window()) Y_StopMagGlass(Window());
    m_mag.running = false;
    put_AutoPan(m_mag.savedAutoPan);
}

HRESULT CYorlRasterView::StopMagGlass(SHORT *pRet) {
    // The library is asked to stop even when no glass is noted as running, and its answer is what
    // the client gets. AutoPan is restored only if a glass was running, whatever that answer is.
    const int status = Window() ? Y_StopMagGlass(Window()) : -13;
    const bool was = m_mag.running;
    m_mag.running = false;
    if (was) put_AutoPan(m_mag.savedAutoPan);
    return Report(status, pRet);
}

HRESULT CYorlRasterView::UpdateMagGlassShape(MagGlassShapeFlags shape, LONG hRgn, SHORT *pRet) {
    HRGN rgn = reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(hRgn)));
    return Report(Window() ? Y_UpdateMagGlassShape(Window(), static_cast<int>(shape), rgn) : -13, pRet);
}

// The buffers must hold what the blocks first..last make the library read
// (else -13, as the main control checks the same call).
HRESULT CYorlRasterView::UpdateMagGlassExt(VARIANT vColorBuffer, VARIANT vMaskPlane, LONG first, LONG last,
                                           VARIANT_BOOL bUpdateBitmap, SHORT *pRet) {
    yxview::VariantBytes colours = yxview::ReadVariantBytes(vColorBuffer), plane = yxview::ReadVariantBytes(vMaskPlane);
    int status = -13;
    // The buffers and the window are tested before the size check, and a failed test keeps the
    // -13. Both buffers are released on either path, so no early return belongs between here and
    // the releases.
    if (colours.data && plane.data && Window() &&
        yxview::MagBuffersFit(ViewBitmap(), plane.count, colours.count, first, last))
        status = Y_UpdateMagGlassExt(Window(), reinterpret_cast<const COLORREF *>(colours.data), plane.data,
                                     static_cast<int>(first), static_cast<int>(last), bUpdateBitmap != VARIANT_FALSE);
    yxview::ReleaseVariantBytes(colours);
    yxview::ReleaseVariantBytes(plane);
    return Report(status, pRet);
}

// Every byte of the plane goes to the client, the last one too.
int CYorlRasterView::OnMagGlassBlocks(int first, int last, const uint8_t *plane, int size) {
    // A size below zero gives an empty array. If no array can be made, -1 is reported and no event
    // is sent.
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(std::max(size, 0)));
    if (!sa) {
        Report(-1, nullptr);
        return 0;
    }
    void *data = nullptr;
    if (size > 0 && plane && SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        std::memcpy(data, plane, static_cast<size_t>(size));
        SafeArrayUnaccessData(sa);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    // The variant now owns the array. VariantClear frees it once the handlers have returned, so
    // the array must not be destroyed separately.
    v.parray = sa;
    if (!EventsFrozen()) _YorlRasterViewEventsFire::MagGlassExt(Events(), first, last, v);
    VariantClear(&v);
    // Read after the event on purpose: a handler that switches EnableMagGlassEvent off changes
    // this answer from 1 to -100.
    return m_mag.event ? 1 : -100;
}

HRESULT CYorlRasterView::get_MagGlassMask(SHORT iIndex, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    COLORREF c = 0;
    // An index the table refuses leaves the 0 set above, and the call still succeeds.
    if (m_magMask.Get(iIndex, &c) == 1) *p = c;
    return S_OK;
}
HRESULT CYorlRasterView::put_MagGlassMask(SHORT iIndex, OLE_COLOR v) {
    COLORREF c = 0;
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return Reject();
    const int status = m_magMask.Put(iIndex, c);
    return status == 1 ? S_OK : Report(status, nullptr);
}
HRESULT CYorlRasterView::get_MagGlassMaskCount(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(m_magMask.Count());
    return S_OK;
}
HRESULT CYorlRasterView::put_MagGlassMaskCount(SHORT v) {
    const int status = m_magMask.Resize(v);
    return status == 1 ? S_OK : Report(status, nullptr);
}
HRESULT CYorlRasterView::get_MagGlassFlags(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_mag.flags;
    return S_OK;
}
HRESULT CYorlRasterView::put_MagGlassFlags(SHORT v) {
    // The value is kept whole for the getter, but RestartMag only asks whether it is nonzero, and
    // a running glass is not told.
    m_mag.flags = v;
    return S_OK;
}
HRESULT CYorlRasterView::get_EnableMagGlassEvent(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_mag.event;
    return S_OK;
}
HRESULT CYorlRasterView::put_EnableMagGlassEvent(VARIANT_BOOL v) {
    m_mag.event = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace yxrasterview
