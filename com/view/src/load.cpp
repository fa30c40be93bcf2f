// Painting while the I/O object loads into the view's Raster: its row
// callback, each batch painted as the paint would place it.
#include "view.h"
#include "handover.h"
#include "viewlink.h"

#include <yx/yxfile.h>

namespace yxrasterview {

HRESULT CYorlRasterView::get_PaintWhileLoad(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.PaintWhileLoad;
    return S_OK;
}
HRESULT CYorlRasterView::put_PaintWhileLoad(VARIANT_BOOL v) {
    st.PaintWhileLoad = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// The records come as the tokens the I/O object registered for the call (a
// bitmap also as a value the hand-over table knows); anything else counts
// as a null pointer.
HRESULT CYorlRasterView::BitmapLoadCallback(LONG pFileInfo, LONG pBitmap, LONG pBuffer, LONG uFlags, LONG nRow,
                                            LONG nRows, LONG *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 1;
    auto *fi = static_cast<struct_file_information *>(YxComPointerLookup(yxcom::kTokenFileInfo, pFileInfo));
    auto *page = static_cast<struct_YORL_Bitmap *>(YxComPointerLookup(yxcom::kTokenBitmap, pBitmap));
    yxcom::HandOverView handed;
    if (!page && pBitmap && yxcom::OpenHandOver(pBitmap, &handed) == 1) page = handed.Bitmap();
    void *rows = YxComPointerLookup(yxcom::kTokenRows, pBuffer);
    HWND w = Window();
    if (!w) return S_FALSE;
    if (!fi || !page || !rows) return S_OK;
    // animated loads play as they load once playback is built; the rest paint their rows
    if (st.PaintWhileLoad && (page->uFlags & 1)) {
        m_loading = page;
        if (uFlags & 1) {
            m_core.AutoRects(false, nullptr, true);
            m_core.RebuildPalette();
        }
        if (HDC dc = GetDC(w)) {
            const int fw = m_core.frameWidth;
            RECT src = m_core.rect[yxview::kSrc], srcClip = m_core.rect[yxview::kSrcClip];
            Y_RectToBitmap(page, 0, &src);
            Y_RectToBitmap(page, 0, &srcClip);
            RECT dst = m_core.rect[yxview::kDst], clip = m_core.rect[yxview::kDstClip];
            OffsetRect(&dst, fw, fw);
            OffsetRect(&clip, fw, fw);
            HPALETTE old = nullptr;
            if (m_core.palette) {
                old = SelectPalette(dc, m_core.palette, st.ForePalette ? FALSE : TRUE);
                RealizePalette(dc);
            }
            m_core.ApplyPaintSettings();
            Y_PaintDCBuffer(dc, page, &src, &srcClip, &dst, &clip, static_cast<DWORD>(st.PaintROP3), rows, nRow,
                            (uFlags & 0x10) ? -nRows : nRows);
            m_core.RestorePaintSettings();
            if (old) SelectPalette(dc, old, TRUE);
            ReleaseDC(w, dc);
        }
        m_loading = nullptr;
    }
    return S_OK;
}

} // namespace yxrasterview
