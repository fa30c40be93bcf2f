// ZoomIn: the screen zoom of the core, its captures handed to the Raster, the
// properties it changes set and put back through the control's own setters,
// and the two cursors it shows.
#include "view.h"

#include <cstdint>

namespace yxrasterview {
namespace {

HINSTANCE OwnModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&OwnModule)); }

// Cursors 204 (zoom factor 100 or more: a lens with a plus) and 205 (below: a
// minus), made from their planes and registered with the module on first use.
HCURSOR LensCursor(bool plus) {
    static HCURSOR cursors[2] = {nullptr, nullptr};
    HCURSOR &slot = cursors[plus ? 1 : 0];
    if (slot) return slot;
    uint8_t andPlane[32 * 4], xorPlane[32 * 4];
    for (int y = 0; y < 32; ++y) {
        uint32_t a = 0xFFFFFFFFu, x = 0;
        for (int c = 0; c < 32; ++c) {
            const int dx = c - 12, dy = y - 12, d2 = dx * dx + dy * dy;
            const bool ring = d2 >= 81 && d2 <= 121;                       // the lens
            const bool handle = c >= 19 && y >= 19 && c - y >= -2 && c - y <= 2 && c < 30; // its handle
            const bool bar = y == 12 && c >= 8 && c <= 16;                 // minus
            const bool stem = plus && c == 12 && y >= 8 && y <= 16;        // plus
            if (ring || handle || bar || stem) a &= ~(1u << (31 - c)); // drawn, black
        }
        for (int b = 0; b < 4; ++b) {
            andPlane[y * 4 + b] = static_cast<uint8_t>(a >> (24 - 8 * b));
            xorPlane[y * 4 + b] = static_cast<uint8_t>(x >> (24 - 8 * b));
        }
    }
    const LPCSTR name = MAKEINTRESOURCEA(plus ? 204 : 205);
    if (YxRegisterCursorResource(OwnModule(), name, 12, 12, 32, 32, andPlane, xorPlane)) slot = LoadCursorA(OwnModule(), name);
    return slot ? slot : LoadCursorA(nullptr, IDC_CROSS);
}

} // namespace

HRESULT CYorlRasterView::get_EnableZoomInRect(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.EnableZoomInRect;
    return S_OK;
}
HRESULT CYorlRasterView::put_EnableZoomInRect(VARIANT_BOOL v) {
    st.EnableZoomInRect = v ? VARIANT_TRUE : VARIANT_FALSE;
    Stored(55);
    return S_OK;
}

HRESULT CYorlRasterView::ZoomIn(SHORT *pRet) {
    if (m_mag.running) return Report(-13, pRet);
    DestroyPan();
    return Report(m_zoom.Start(), pRet);
}

void CYorlRasterView::ZoomStarted() {
    m_zoomSaved = ZoomSaved{st.AutoScroll, st.AutoRepaint, st.BackErase, st.PaintEffect, st.PaintEffectMaxPasses};
    put_AutoRepaint(VARIANT_FALSE);
    put_AutoScroll(VARIANT_FALSE);
    put_BackErase(VARIANT_FALSE);
    put_PaintEffect(1000);
    put_PaintEffectMaxPasses(1);
    put_AutoRepaint(VARIANT_TRUE);
}

void CYorlRasterView::ZoomEnded(LONG x, LONG y) {
    const ZoomSaved s = m_zoomSaved;
    put_AutoScroll(s.autoScroll);
    put_AutoRepaint(s.autoRepaint);
    put_BackErase(s.backErase);
    put_PaintEffect(s.paintEffect);
    put_PaintEffectMaxPasses(s.maxPasses);
    if (!EventsFrozen()) _YorlRasterViewEventsFire::ZoomInDone(Events(), x, y);
}

bool CYorlRasterView::ZoomMayCapture(bool) {
    if (m_playback) return false;
    // each capture replaces the Raster's list
    if (IYorlRaster *r = RasterItf()) {
        r->put_BitmapList(0);
        r->Release();
    }
    return true;
}

void CYorlRasterView::ZoomTake(struct_YORL_Bitmap &shot, int, bool) {
    // a failed capture still hands its (empty) bitmap over
    if (IYorlRaster *r = RasterItf()) {
        yxcom::HandOverBlock block;
        if (block.BuildHandOver(&shot, nullptr, static_cast<IYorlRasterView *>(this), 7)) {
            SHORT ret = 0;
            r->InsertBitmapListItem(-1, block.Value(), &ret);
        }
        r->Release();
    }
    Y_FreeBitmap(&shot);
}

void CYorlRasterView::ZoomSetFactor(float z) { put_PaintZoomFactor(z); }
void CYorlRasterView::ZoomAutoRepaint(bool on) { put_AutoRepaint(on ? VARIANT_TRUE : VARIANT_FALSE); }
HCURSOR CYorlRasterView::ZoomCursor(bool atLeast100) { return LensCursor(atLeast100); }

} // namespace yxrasterview
