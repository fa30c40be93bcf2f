// View geometry: the four rectangles and their masks, scale units, the
// automatic rectangles, point conversions and the mouse pointer.
#include "ocx.h"

#include <yx/yxannotate.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace yxocx {

// Walks two parallel arrays: the name at index i in kAnnEntryNames belongs to the entry at
// m_ann[i], so both must keep the same order. The comparison is exact, case included, and an
// unknown name gives null.
void *CYorlCtrl::AnnByName(const char *name) const {
    for (int i = 0; i < kAnnEntryCount; ++i)
        if (std::strcmp(kAnnEntryNames[i], name) == 0) return m_ann[i];
    return nullptr;
}

void CYorlCtrl::OverflowError() { FireError(YX_CTL_E(6), u"Overflow in converting float to long/int"); }

// the pan window's place follows the scale
void CYorlCtrl::ViewScaleRecomputed() {
    // IsWindow also catches a handle whose window has since been destroyed; without a live window
    // the stored PanWin values stay as they were.
    if (m_panWnd && IsWindow(m_panWnd)) {
        RECT r{};
        GetWindowRect(m_panWnd, &r);
        // Left and top are converted as positions, width and height as sizes: the second argument
        // tells the two apart, the third picks the vertical scale.
        st.PanWinX = static_cast<FLOAT>(PixelsToScale(r.left, false, false));
        st.PanWinY = static_cast<FLOAT>(PixelsToScale(r.top, false, true));
        st.PanWinWidth = static_cast<FLOAT>(PixelsToScale(YxSatWidth(&r), true, false));
        st.PanWinHeight = static_cast<FLOAT>(PixelsToScale(YxSatHeight(&r), true, true));
    }
}

// ---- rectangle members ------------------------------------------------------------------
HRESULT CYorlCtrl::RectGet(int kind, int edge, FLOAT *p) {
    // The result is zeroed before the run-time check, so a caller that ignores the failure code
    // still reads 0 and not an uninitialised value.
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_core.RectEdge(kind, edge);
    return S_OK;
}

void CYorlCtrl::PutRectEdge(RECT &r, int edge, FLOAT v) { m_core.PutRectEdge(r, edge, v); }

// Edges are numbered 0 left, 1 top, 2 width, 3 height, and the mask keeps one bit for each edge
// set this way. Setting the width (edge 2) adds 1 << 2 = 4; once all four are set the mask is 15,
// the value SetRectMethod stores at once.
HRESULT CYorlCtrl::RectPut(int kind, int edge, FLOAT v) {
    PutRectEdge(m_core.rect[kind], edge, v);
    m_core.mask[kind] |= 1 << edge;
    SetModified();
    MarkChanged(0x01, false);
    return S_OK;
}

// Writes the eight property accessors of one rectangle. The edge numbers here must agree with
// those PutRectEdge and RectEdge understand, and K selects the entry in both m_core.rect and
// m_core.mask.
#define YX_RECT_MEMBERS(N, K)                                                                                    \
    HRESULT CYorlCtrl::get_##N##Left(FLOAT *p) { return RectGet(K, 0, p); }                                    \
    HRESULT CYorlCtrl::put_##N##Left(FLOAT v) { return RectPut(K, 0, v); }                                     \
    HRESULT CYorlCtrl::get_##N##Top(FLOAT *p) { return RectGet(K, 1, p); }                                     \
    HRESULT CYorlCtrl::put_##N##Top(FLOAT v) { return RectPut(K, 1, v); }                                      \
    HRESULT CYorlCtrl::get_##N##Width(FLOAT *p) { return RectGet(K, 2, p); }                                   \
    HRESULT CYorlCtrl::put_##N##Width(FLOAT v) { return RectPut(K, 2, v); }                                    \
    HRESULT CYorlCtrl::get_##N##Height(FLOAT *p) { return RectGet(K, 3, p); }                                  \
    HRESULT CYorlCtrl::put_##N##Height(FLOAT v) { return RectPut(K, 3, v); }
YX_RECT_MEMBERS(Dst, kDst)
YX_RECT_MEMBERS(DstClip, kDstClip)
YX_RECT_MEMBERS(Src, kSrc)
YX_RECT_MEMBERS(SrcClip, kSrcClip)
#undef YX_RECT_MEMBERS

HRESULT CYorlCtrl::SetRectMethod(int kind, FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT *r) {
    m_core.rect[kind] = m_core.ScaledRect(l, t, w, h);
    // 15 is 1 + 2 + 4 + 8: all four edges count as set by the caller.
    m_core.mask[kind] = 15;
    MarkChanged(0x01, false);
    return ReportStatus(1, false, false, r);
}

// ---- scale members ------------------------------------------------------------------------
HRESULT CYorlCtrl::get_ScaleMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.ScaleMode;
    return S_OK;
}
HRESULT CYorlCtrl::put_ScaleMode(SHORT v) {
    // Checked before anything is stored, so a rejected mode leaves the old mode and scale in
    // force.
    if (v < 0 || v > 7) return InvalidValue();
    st.ScaleMode = v;
    // Mode 0 keeps the scale values as they stand; the other modes work them out anew.
    if (v != 0) RecomputeScale();
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::PutScaleValue(FLOAT *slot, FLOAT v) {
    // Writing any one scale value drops the control into mode 0, the mode for which put_ScaleMode
    // does no recomputing, since the four values no longer follow from a predefined unit.
    st.ScaleMode = 0;
    *slot = v;
    SetModified();
    return S_OK;
}
#define YX_SCALE_MEMBER(N)                                                                                       \
    HRESULT CYorlCtrl::get_Scale##N(FLOAT *p) {                                                                \
        if (!p) return E_POINTER;                                                                              \
        *p = st.Scale##N;                                                                                      \
        return S_OK;                                                                                           \
    }                                                                                                          \
    HRESULT CYorlCtrl::put_Scale##N(FLOAT v) { return PutScaleValue(&st.Scale##N, v); }
YX_SCALE_MEMBER(Left)
YX_SCALE_MEMBER(Top)
YX_SCALE_MEMBER(Width)
YX_SCALE_MEMBER(Height)
#undef YX_SCALE_MEMBER

HRESULT CYorlCtrl::get_AutoSetRects(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoSetRects;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoSetRects(VARIANT_BOOL v) {
    // Any non-zero value is stored as VARIANT_TRUE, so a caller passing 1 reads back -1.
    st.AutoSetRects = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::get_PaintZoomFactor(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = st.PaintZoomFactor;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintZoomFactor(FLOAT v) {
    // -0.0 passes; a value that is not a number is as invalid as a negative one
    if ((std::signbit(v) && v != 0.0f) || !std::isfinite(v)) return InvalidValue();
    // The size mode follows the factor: 100 leaves mode 0, any other accepted factor gives mode 4.
    // A factor of 50 therefore ends in mode 4, and going back to 100 returns to mode 0.
    st.PaintSizeMode = 0;
    st.PaintZoomFactor = v;
    if (v != 100.0f) st.PaintSizeMode = 4;
    // Clearing the masks first drops the record of edges set by hand, so AutoRects starts with no
    // edge marked as the caller's.
    if (st.AutoSetRects)
        for (int &m : m_core.mask) m = 0;
    AutoRects(false, nullptr, true);
    SetModified();
    MarkChanged(0x11, false);
    return S_OK;
}

// ---- conversions ------------------------------------------------------------------------
HRESULT CYorlCtrl::ConvertPoint(bool toBitmap, FLOAT x, FLOAT y, SHORT *r) {
    // The bitmap check's status is handed to the core along with the point, and the core's own
    // status is what gets reported. Callers fetch the converted point afterwards through ConvertX
    // and ConvertY.
    return ReportStatus(m_core.ConvertPoint(toBitmap, x, y, CheckBitmap(false)), false, false, r);
}
HRESULT CYorlCtrl::ClientToBitmap(FLOAT x, FLOAT y, SHORT *r) { return ConvertPoint(true, x, y, r); }
HRESULT CYorlCtrl::BitmapToClient(FLOAT x, FLOAT y, SHORT *r) { return ConvertPoint(false, x, y, r); }
HRESULT CYorlCtrl::get_ConvertX(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_core.convX, false, false));
    // The core keeps the point in pixels and the scale is applied on reading, so a scale change
    // between the conversion and this call changes the number returned.
    return S_OK;
}
HRESULT CYorlCtrl::get_ConvertY(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_core.convY, false, true));
    return S_OK;
}

// ---- mouse pointer ----------------------------------------------------------------------
HCURSOR CYorlCtrl::PointerCursor(SHORT pointer, IDispatch *icon, HCURSOR *custom) {
    // Null means there is no cursor to set: an unknown pointer number, or 99 without a usable
    // icon. SetCursorForHit then leaves the message to others.
    LPCSTR id = nullptr;
    switch (pointer) {
    case 0:
    case 1:
    case 4: id = IDC_ARROW; break;
    case 2: id = IDC_CROSS; break;
    case 3: id = IDC_IBEAM; break;
    case 5:
    case 15: id = IDC_SIZEALL; break;
    case 6: id = IDC_SIZENESW; break;
    case 7: id = IDC_SIZENS; break;
    case 8: id = IDC_SIZENWSE; break;
    case 9: id = IDC_SIZEWE; break;
    case 10: id = IDC_UPARROW; break;
    case 11: id = IDC_WAIT; break;
    case 12: id = IDC_NO; break;
    case 13: id = IDC_APPSTARTING; break;
    case 14: id = IDC_HELP; break;
    case 99: {
        IPicture *pic = nullptr;
        if (!icon || FAILED(icon->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return nullptr;
        OLE_HANDLE h = 0;
        SHORT type = 0;
        pic->get_Type(&type);
        pic->get_Handle(&h);
        pic->Release();
        // This test comes before the old custom cursor is destroyed, so an unsuitable picture
        // leaves the one in the slot alone.
        if (type != PICTYPE_ICON || !h) return nullptr;
        if (custom && *custom) DestroyCursor(*custom);
        // OleIconToCursor makes a new cursor, which someone has to destroy. With a slot given, the
        // slot holds it until the next call replaces it; without one, that duty passes to the
        // caller.
        HCURSOR c = OleIconToCursor(nullptr, reinterpret_cast<HICON>(static_cast<uintptr_t>(h)));
        if (custom) *custom = c;
        return c;
    }
    default: return nullptr;
    }
    // Cursors loaded from the system are shared and must not be destroyed, which is why they are
    // not put into the custom slot.
    return LoadCursorA(nullptr, id);
}

bool CYorlCtrl::SetCursorForHit(int hit) {
    // Pointer 0 and pointer 1 both map to the arrow in PointerCursor but differ here: 0 returns
    // false and leaves the cursor to the default handling, 1 forces the arrow.
    if (hit != HTCLIENT || st.MousePointer == 0 || !AmbientUserMode()) return false;
    HCURSOR c = PointerCursor(st.MousePointer, m_mouseIcon, &m_customCursor);
    if (!c) return false;
    SetCursor(c);
    return true;
}

namespace {
// Replays the hit test and cursor message that a mouse movement would cause, so a changed pointer
// shows at once while the mouse rests. The position is in screen coordinates, as WM_NCHITTEST
// expects.
void ReevaluateCursor(HWND h) {
    if (!h) return;
    POINT pt{};
    GetCursorPos(&pt);
    const LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, WM_MOUSEMOVE));
}
bool IsIconOrEmpty(IDispatch *v) {
    if (!v) return true;
    IPicture *pic = nullptr;
    if (FAILED(v->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return false;
    // The starting value counts as empty, so a picture that does not report a type is accepted
    // like an empty one.
    SHORT type = PICTYPE_UNINITIALIZED;
    pic->get_Type(&type);
    pic->Release();
    return type == PICTYPE_ICON || type == PICTYPE_NONE || type == PICTYPE_UNINITIALIZED;
}
} // namespace

HRESULT CYorlCtrl::PutPicture(IDispatch **slot, IDispatch *v) {
    if (!IsIconOrEmpty(v)) return InvalidValue();
    // The new reference is taken before the old one is released. If v is the object already in the
    // slot and the slot holds its last reference, the reverse order would destroy it.
    if (v) v->AddRef();
    if (*slot) (*slot)->Release();
    *slot = v;
    SetModified();
    return S_OK;
}

HRESULT CYorlCtrl::get_MousePointer(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.MousePointer;
    return S_OK;
}
HRESULT CYorlCtrl::put_MousePointer(SHORT v) {
    if ((v < 0 || v > 15) && v != 99) return InvalidValue();
    st.MousePointer = v;
    SetModified();
    ReevaluateCursor(Window());
    return S_OK;
}
HRESULT CYorlCtrl::get_MouseIcon(IDispatch **p) {
    if (!p) return E_POINTER;
    *p = m_mouseIcon;
    // The caller receives a reference of its own and must release it.
    if (*p) (*p)->AddRef();
    return S_OK;
}
HRESULT CYorlCtrl::put_MouseIcon(IDispatch *v) {
    const HRESULT hr = PutPicture(&m_mouseIcon, v);
    if (SUCCEEDED(hr)) ReevaluateCursor(Window());
    return hr;
}

} // namespace yxocx
