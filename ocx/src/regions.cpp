// The bitmap's region: its members, the frame that shows it (static,
// animated on timer 2 or coloured), the polygon array, and marking a region
// with the mouse (rectangle, rounded rectangle, ellipse, freehand).
#include "interact.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yxocx {
namespace {

// Sets, queries and frees the bitmap's region, and passes mouse input on to the marking object
// m_mark. A setter checks for a bitmap, converts control units to pixels, erases the frame, calls
// the library and ends in RegionChange, which redraws the frame, fires the event and reports the
// status. The frame has to be erased before the region changes, while the old outline is still
// known. Queries leave the frame alone and report only failures. The polygon points and the
// panning state live in the Interact record that Ix() makes on first use.
RGNXFORM Identity() { return RGNXFORM{0, 1, 1, 1, 1, 0, 0}; }

} // namespace

// ---- the state record --------------------------------------------------------------------
Interact::Interact() = default;
// The record owns both global memory blocks. A null handle means there is no block to free, as
// after PolygonSize was set to 0.
Interact::~Interact() {
    if (polyMem) GlobalFree(polyMem);
    if (annData) GlobalFree(annData);
}

// Runs when m_ix gives up its record. The toolbar is released first, while the record still
// exists; deleting the record then frees its memory blocks.
void CYorlCtrl::InteractDeleter::operator()(Interact *p) const {
    if (!p) return;
    // the control is going: its windows report to nobody any more
    if (CAnnToolbar *t = p->toolbar) {
        // Cleared before the release, so code that looks at the record while the toolbar goes away
        // finds no toolbar.
        p->toolbar = nullptr;
        ReleaseEmbeddedToolbar(t);
    }
    delete p;
}

// Creates the record on the first call and returns the same one afterwards, so even reading
// PolygonSize brings it into being. A reference taken from here is good only as long as m_ix keeps
// the record.
Interact &CYorlCtrl::Ix() {
    if (!m_ix) m_ix.reset(new Interact);
    return *m_ix;
}

bool CYorlCtrl::MarkingActive() const { return m_mark.Active(); }

RECT CYorlCtrl::ScaledRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h) { return m_core.ScaledRect(l, t, w, h); }

// ---- the frame -------------------------------------------------------------------------------
void CYorlCtrl::DrawRgnFrame(HDC hdc, const RECT *clip) { m_mark.DrawFrame(hdc, clip); }
void CYorlCtrl::DrawRgnFrameOnClient() { m_mark.DrawFrameOnClient(); }
void CYorlCtrl::EraseRgnFrame() { m_mark.EraseFrame(); }

// ---- the region change common to the setters ----------------------------------------------
HRESULT CYorlCtrl::RegionChange(int status, SHORT *r) {
    // Runs whatever the status is: the setters have already erased the frame, so it must come back
    // after a failed call too.
    DrawRgnFrameOnClient();
    // The library call is over by now, so a handler that reads the region sees its new state.
    if (!EventsFrozen()) _DYorlEventsFire::RgnChange(Events());
    // With PaintRgnOnly set the region decides which pixels are shown, so a new region also
    // changes the picture.
    if (st.PaintRgnOnly) MarkChanged(0x02, false);
    return ReportStatus(status, false, false, r);
}

// Returns from the enclosing method and expects its result pointer to be called r. It has to stand
// before EraseRgnFrame, or the early return would leave the frame erased, and before any use of
// m_bitmap's fields.
#define YX_NEED_BITMAP                                                                                           \
    if (!Allocated()) return ReportStatus(-2, false, false, r)

HRESULT CYorlCtrl::SetRgnRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    const RECT rc = ScaledRect(l, t, w, h);
    EraseRgnFrame();
    // The rectangle is already in pixels, so the transform adds no scaling or offset of its own.
    RGNXFORM xf = Identity();
    return RegionChange(Y_SetBitmapRgnRect(m_bitmap, &xf, &rc, mode), r);
}
HRESULT CYorlCtrl::SetRgnEllipse(FLOAT l, FLOAT t, FLOAT w, FLOAT h, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    const RECT rc = ScaledRect(l, t, w, h);
    EraseRgnFrame();
    RGNXFORM xf = Identity();
    return RegionChange(Y_SetBitmapRgnEllipse(m_bitmap, &xf, &rc, mode), r);
}
HRESULT CYorlCtrl::SetRgnRoundRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, FLOAT we, FLOAT he, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    const RECT rc = ScaledRect(l, t, w, h);
    // The second argument of ScaleToPixels is true for a length and false for a position; the
    // third is true for the vertical axis. The corner sizes are lengths, one on each axis.
    const int ew = ScaleToPixels(we, true, false), eh = ScaleToPixels(he, true, true);
    EraseRgnFrame();
    RGNXFORM xf = Identity();
    return RegionChange(Y_SetBitmapRgnRoundRect(m_bitmap, &xf, &rc, ew, eh, mode), r);
}
HRESULT CYorlCtrl::SetRgnPolygon(SHORT fill, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    Interact &x = Ix();
    EraseRgnFrame();
    RGNXFORM xf = Identity();
    // Without an array, or if the lock fails, pts is null and the count passed on is 0, so
    // polySize is never paired with a null pointer.
    const POINT *pts = x.polyMem ? static_cast<const POINT *>(GlobalLock(x.polyMem)) : nullptr;
    const int status = Y_SetBitmapRgnPolygon(m_bitmap, &xf, pts, pts ? x.polySize : 0, fill, mode);
    // Unlocked before RegionChange, because its event can run a handler that sets PolygonSize and
    // reallocates this block.
    if (pts) GlobalUnlock(x.polyMem);
    return RegionChange(status, r);
}
HRESULT CYorlCtrl::SetRgnHandle(OLE_HANDLE rgn, FLOAT dx, FLOAT dy, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    // The last two fields are the offsets in pixels. dx and dy are converted as lengths, since
    // they are a displacement and not a point.
    RGNXFORM xf{0, 1, 1, 1, 1, ScaleToPixels(dx, true, false), ScaleToPixels(dy, true, true)};
    EraseRgnFrame();
    // The handle arrives as 32 bits; going through uint32_t widens it with zeros where pointers
    // have 64 bits.
    HRGN h = reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(rgn)));
    // only a live region reaches the display library
    const int status = GetObjectType(reinterpret_cast<HGDIOBJ>(h)) == OBJ_REGION ? Y_SetBitmapRgnHandle(m_bitmap, &xf, h, mode)
                                                                                : -13;
    // A refused handle takes this way out as well, because the frame was erased before the check.
    return RegionChange(status, r);
}
HRESULT CYorlCtrl::SetRgnColor(OLE_COLOR c, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    COLORREF cr = 0;
    // Resolves a system colour index to a plain COLORREF, the form the library call takes. No
    // palette is used.
    OleTranslateColor(c, nullptr, &cr);
    EraseRgnFrame();
    return RegionChange(Y_SetBitmapRgnColor(m_bitmap, cr, mode), r);
}
HRESULT CYorlCtrl::SetRgnColorRGBRange(OLE_COLOR lo, OLE_COLOR hi, SHORT mode, SHORT *r) {
    YX_NEED_BITMAP;
    COLORREF a = 0, b = 0;
    OleTranslateColor(lo, nullptr, &a);
    OleTranslateColor(hi, nullptr, &b);
    EraseRgnFrame();
    return RegionChange(Y_SetBitmapRgnColorRGBRange(m_bitmap, a, b, mode), r);
}
HRESULT CYorlCtrl::SetRgnColorHSVRange(LONG h0, LONG s0, LONG v0, LONG h1, LONG s1, LONG v1, SHORT mode, SHORT *r) {
    // Each component has to fit one byte, or it would spill into its neighbour when packed below.
    // The test comes before the bitmap check, so a value out of range gives -13 even when no
    // bitmap is loaded.
    for (LONG v : {h0, s0, v0, h1, s1, v1})
        if (v < 0 || v > 255) return ReportStatus(-13, false, false, r);
    YX_NEED_BITMAP;
    // Packs hue into the low byte, saturation into the next and value into the third. For example
    // 120, 50, 200 gives 0x78 | 0x3200 | 0xC80000 = 0xC83278.
    const uint32_t lower = static_cast<uint32_t>(h0) | static_cast<uint32_t>(s0) << 8 | static_cast<uint32_t>(v0) << 16;
    const uint32_t upper = static_cast<uint32_t>(h1) | static_cast<uint32_t>(s1) << 8 | static_cast<uint32_t>(v1) << 16;
    EraseRgnFrame();
    return RegionChange(Y_SetBitmapRgnColorHSVRange(m_bitmap, lower, upper, mode), r);
}
HRESULT CYorlCtrl::SetRgnMagicWand(FLOAT fx, FLOAT fy, SHORT tolerance, SHORT mode, SHORT *r) {
    int x = ScaleToPixels(fx, false, false), y = ScaleToPixels(fy, false, true);
    YX_NEED_BITMAP;
    // ScaleToPixels gives a position in the picture as seen; this call turns it in place into the
    // bitmap's own coordinates, which can run in another direction.
    Y_PointToBitmap(m_bitmap, 0, &x, &y);
    EraseRgnFrame();
    // The cast through USHORT stops sign extension: a tolerance of -1 becomes 65535, not
    // 4294967295.
    return RegionChange(Y_SetBitmapRgnMagicWand(m_bitmap, x, y, static_cast<uint32_t>(static_cast<USHORT>(tolerance)), mode), r);
}
HRESULT CYorlCtrl::OffsetRgn(FLOAT fdx, FLOAT fdy, SHORT *r) {
    YX_NEED_BITMAP;
    // an offset beyond the bitmap's size leaves nothing inside it: larger
    // ones give the same empty region and would only overflow
    const int reach = std::max(m_bitmap->nWidth, m_bitmap->nHeight) + 1;
    // For a 640 x 480 bitmap reach is 641, so an offset of 100000 is cut to 641, still past the
    // far edge. The larger side is used for both axes, so the limit holds even if the mapping
    // below swaps them.
    int dx = std::clamp(ScaleToPixels(fdx, true, false), -reach, reach);
    int dy = std::clamp(ScaleToPixels(fdy, true, true), -reach, reach);
    // Y_PointToBitmap maps points, but an offset is a distance. Mapping the origin as well and
    // subtracting it leaves only the direction. If a mapping turned row y into 99 - y, dy = 10
    // would become 89 and the origin 99, giving an offset of -10.
    int ox = 0, oy = 0;
    Y_PointToBitmap(m_bitmap, 0, &dx, &dy);
    Y_PointToBitmap(m_bitmap, 0, &ox, &oy);
    EraseRgnFrame();
    // The library takes the row offset first, then the column offset.
    return RegionChange(Y_OffsetBitmapRgn(m_bitmap, dy - oy, dx - ox), r);
}
#undef YX_NEED_BITMAP

HRESULT CYorlCtrl::FreeRgn(SHORT *r) {
    if (!Allocated()) return ReportStatus(-2, false, false, r);
    // There is no outline to put back once the region is gone, so this method reports directly and
    // does not go through RegionChange.
    EraseRgnFrame();
    return ReportStatus(Y_FreeBitmapRgn(m_bitmap), false, false, r);
}

HRESULT CYorlCtrl::GetRgnArea(LONG *r) {
    if (!r) return E_POINTER;
    *r = 0;
    // r carries the area, so the status code needs a place of its own. The caller learns of a
    // failure from the returned HRESULT and finds 0 in r.
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    int area = 0;
    const int status = Y_GetBitmapRgnArea(m_bitmap, &area);
    if (status != 1) return ReportStatus(status, true, false, &code);
    *r = area;
    return S_OK;
}

HRESULT CYorlCtrl::GetRgnHandle(OLE_HANDLE *r) {
    if (!r) return E_POINTER;
    *r = 0;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    RGNXFORM xf = Identity();
    HRGN h = nullptr;
    const int status = Y_GetBitmapRgnHandle(m_bitmap, &xf, &h);
    // Success without a handle is reported as -1, so S_OK always comes with a handle that is not
    // null.
    if (status != 1 || !h) return ReportStatus(status != 1 ? status : -1, true, false, &code);
    *r = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h));
    return S_OK;
}

HRESULT CYorlCtrl::IsPtInRgn(FLOAT fx, FLOAT fy, VARIANT_BOOL *r) {
    if (!r) return E_POINTER;
    *r = VARIANT_FALSE;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    int x = ScaleToPixels(fx, false, false), y = ScaleToPixels(fy, false, true);
    // The same mapping as for the magic wand; the test below then takes the row before the column.
    Y_PointToBitmap(m_bitmap, 0, &x, &y);
    *r = Y_IsPtInBitmapRgn(m_bitmap, y, x) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlCtrl::DeleteRgnHandle(OLE_HANDLE rgn, VARIANT_BOOL *r) {
    // Needs no bitmap. A zero handle, a handle of another kind and a failed deletion all give
    // VARIANT_FALSE with S_OK, not an error.
    if (!r) return E_POINTER;
    // only a live region is deleted: a script can pass any number
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(static_cast<uint32_t>(rgn)));
    *r = rgn && GetObjectType(h) == OBJ_REGION && DeleteObject(h) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---- properties -----------------------------------------------------------------------------
HRESULT CYorlCtrl::get_HasRgn(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    // The result is set before this check, so a refused read still leaves a defined value behind.
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    SHORT code = 0;
    if (!Allocated()) return ReportStatus(-2, true, false, &code);
    *p = Y_BitmapHasRgn(m_bitmap) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

namespace {
// The edge numbers are those YX_RGN_BOUND passes: 0 and 1 are positions, 2 and 3 are sizes, and
// odd numbers are vertical.
int BoundsEdge(const RECT &b, int edge) {
    switch (edge) {
    case 0: return b.left;
    case 1: return b.top;
    case 2: return YxSatWidth(&b);
    default: return YxSatHeight(&b);
    }
}
} // namespace

// Makes one getter per edge. E picks the value and also how it is converted: E >= 2 marks a
// length, an odd E the vertical axis. RgnTop (1) is thus a vertical position and RgnHeight (3) a
// vertical length, so renumbering the edges would break both choices.
#define YX_RGN_BOUND(N, E)                                                                                       \
    HRESULT CYorlCtrl::get_##N(FLOAT *p) {                                                                     \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        SHORT code = 0;                                                                                        \
        if (!Allocated()) return ReportStatus(-2, true, false, &code);                                         \
        RGNXFORM xf = Identity();                                                                              \
        RECT b{};                                                                                              \
        const int status = Y_GetBitmapRgnBounds(m_bitmap, &xf, &b);                                            \
        if (status != 1) return ReportStatus(status, true, false, &code);                                      \
        *p = static_cast<FLOAT>(PixelsToScale(BoundsEdge(b, E), (E) >= 2, (E) % 2 == 1));                      \
        return S_OK;                                                                                           \
    }
YX_RGN_BOUND(RgnLeft, 0)
YX_RGN_BOUND(RgnTop, 1)
YX_RGN_BOUND(RgnWidth, 2)
YX_RGN_BOUND(RgnHeight, 3)
#undef YX_RGN_BOUND

HRESULT CYorlCtrl::get_RgnMarkingMode(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.mode;
    return S_OK;
}
HRESULT CYorlCtrl::put_RgnMarkingMode(SHORT v) {
    if (v < 0 || v > 4) return InvalidValue();
    m_mark.mode = v;
    // Setting a mode switches autoRubber off, even if the mode stays the same.
    m_mark.autoRubber = VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::get_RgnFrameType(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_mark.frameType;
    return S_OK;
}
HRESULT CYorlCtrl::put_RgnFrameType(SHORT v) {
    if (v < 0 || v > 3) return InvalidValue();
    if (v == m_mark.frameType) return S_OK;
    // The old frame must be erased while frameType still names the style it was drawn in; the new
    // one is drawn only after the change.
    EraseRgnFrame();
    m_mark.frameType = v;
    DrawRgnFrameOnClient();
    return S_OK;
}
HRESULT CYorlCtrl::get_RgnFrameColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = static_cast<OLE_COLOR>(st.RgnFrameColor);
    return S_OK;
}
HRESULT CYorlCtrl::put_RgnFrameColor(OLE_COLOR v) {
    COLORREF c = 0;
    // The colour is stored resolved, so a system colour reads back as the RGB value it had when
    // set and does not follow later changes of the system colours.
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return InvalidValue();
    st.RgnFrameColor = static_cast<LONG>(c);
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_PaintRgnOnly(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.PaintRgnOnly;
    return S_OK;
}
HRESULT CYorlCtrl::put_PaintRgnOnly(VARIANT_BOOL v) {
    // Turns any nonzero value, such as 1, into VARIANT_TRUE (-1), so that the comparison below
    // does not take it for a change.
    const VARIANT_BOOL b = v ? VARIANT_TRUE : VARIANT_FALSE;
    if (b == st.PaintRgnOnly) return S_OK;
    st.PaintRgnOnly = b;
    MarkChanged(0x02, false);
    SetModified();
    return S_OK;
}

// ---- the polygon array ----------------------------------------------------------------------
HRESULT CYorlCtrl::get_PolygonSize(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Ix().polySize;
    return S_OK;
}
HRESULT CYorlCtrl::put_PolygonSize(SHORT v) {
    Interact &x = Ix();
    if (v < 0) return InvalidValue();
    if (v == 0) {
        // Size 0 drops the block altogether; clearing the handle keeps the record's destructor
        // from freeing it again.
        if (x.polyMem) GlobalFree(x.polyMem);
        x.polyMem = nullptr;
        x.polySize = 0;
        return S_OK;
    }
    // At most 32767 points of 8 bytes, 262136 bytes, so the product cannot overflow.
    const size_t bytes = static_cast<size_t>(v) * sizeof(POINT);
    HGLOBAL h = x.polyMem ? GlobalReAlloc(x.polyMem, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT) : GlobalAlloc(GHND, bytes);
    // A failed reallocation leaves the old block valid, and the record still holds its handle and
    // size, so the existing points survive.
    if (!h) return InvalidValue();
    auto *pts = static_cast<POINT *>(GlobalLock(h));
    if (!pts) {
        // The reallocation may have replaced the old handle, so the new one must be kept even
        // though the points cannot be reached now.
        x.polyMem = h;
        return InvalidValue();
    }
    // new points are zero whatever the reallocation kept
    for (SHORT i = x.polySize; i < v; ++i) pts[i] = POINT{0, 0};
    GlobalUnlock(h);
    x.polyMem = h;
    // Set only after the added points are cleared. When the array shrinks that loop does nothing
    // and the points past the new end are dropped.
    x.polySize = v;
    return S_OK;
}
namespace {
// Reads or writes one coordinate: the caller passes either get or put and null for the other, and
// y picks the axis. Points are stored in pixels, so a value read back can differ from the one set
// by rounding, and depends on the scale in force at that time.
HRESULT PolygonPoint(CYorlCtrl *c, Interact &x, SHORT i, bool y, FLOAT *get, const FLOAT *put) {
    // With no array polySize is 0, so every index is refused here.
    if (i < 0 || i >= x.polySize || !x.polyMem) return c->InvalidIndex();
    auto *pts = static_cast<POINT *>(GlobalLock(x.polyMem));
    if (!pts) return c->InvalidValue();
    if (get) *get = static_cast<FLOAT>(c->PixelsToScale(y ? pts[i].y : pts[i].x, false, y));
    else if (y) pts[i].y = c->ScaleToPixels(*put, false, true);
    else pts[i].x = c->ScaleToPixels(*put, false, false);
    GlobalUnlock(x.polyMem);
    return S_OK;
}
} // namespace
HRESULT CYorlCtrl::get_PolygonX(SHORT i, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    return PolygonPoint(this, Ix(), i, false, p, nullptr);
}
HRESULT CYorlCtrl::put_PolygonX(SHORT i, FLOAT v) { return PolygonPoint(this, Ix(), i, false, nullptr, &v); }
HRESULT CYorlCtrl::get_PolygonY(SHORT i, FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    return PolygonPoint(this, Ix(), i, true, p, nullptr);
}
HRESULT CYorlCtrl::put_PolygonY(SHORT i, FLOAT v) { return PolygonPoint(this, Ix(), i, true, nullptr, &v); }

// ---- painting with the region only ------------------------------------------------------------
HRGN CYorlCtrl::PaintRgnClip() {
    int status = 1;
    HRGN h = m_core.PaintRegion(&status);
    // Painting has no caller to hand a status to, so a failure is reported from here with a local
    // code, and the handle is returned in either case.
    if (status != 1) {
        SHORT code = 0;
        ReportStatus(status, true, true, &code);
    }
    return h;
}

void CYorlCtrl::MarkDown(int px, int py, WPARAM) {
    Interact &x = Ix();
    // The capture keeps mouse moves coming when the pointer leaves the window during a pan.
    if (st.AutoPan && m_annUserMode != 1) {
        SetCapture(Window());
        x.panning = true;
        x.panLast = POINT{px, py};
    }
    // With AutoPan on a press never starts marking, even when m_annUserMode is 1 and no pan began
    // above.
    if (st.AutoPan || m_playing || !AmbientUserMode()) return;
    m_mark.Down(px, py);
}

void CYorlCtrl::MarkMove(int px, int py, WPARAM keys) {
    Interact &x = Ix();
    if (x.panning) {
        if (keys & MK_LBUTTON) {
            // Scrolls by the last position minus the current one: a drag from x = 100 to 110
            // passes -10. panLast then moves along, so each move adds only its own step.
            ScrollBy(x.panLast.x - px, x.panLast.y - py, SB_THUMBPOSITION);
            x.panLast = POINT{px, py};
        } else {
            // The button came up without MarkUp ending the pan, so the first move without it ends
            // the pan here.
            ReleaseCapture();
            x.panning = false;
        }
    }
    m_mark.Move(px, py);
}

void CYorlCtrl::MarkUp(int px, int py, WPARAM) {
    Interact &x = Ix();
    if (x.panning) {
        ReleaseCapture();
        x.panning = false;
    }
    m_mark.Up(px, py);
}

void CYorlCtrl::MarkRubberBandDone() {
    if (!EventsFrozen()) _DYorlEventsFire::RubberBand(Events());
}

// The counterpart of RegionChange for a region marked with the mouse: the same event and repaint
// rule, but no status to report and no frame drawn here.
void CYorlCtrl::MarkRegionChanged() {
    if (!EventsFrozen()) _DYorlEventsFire::RgnChange(Events());
    if (st.PaintRgnOnly) MarkChanged(0x02, false);
}

} // namespace yxocx
