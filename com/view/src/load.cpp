// Painting while the I/O object loads into the view's Raster: its row
// callback, each batch painted as the paint would place it.
#include "view.h"
#include "handover.h"
#include "viewlink.h"

#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <cstring>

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

// The first row of a file's page: whether its frames play as they load, and
// the facts the animation is composed with.
void CYorlRasterView::NoteLoadedPage(const struct_file_information &fi, const struct_YORL_Bitmap &page) {
    m_animatedLoad = yxview::AnimatesWhileLoading(fi, st.AutoAnimate != VARIANT_FALSE);
    // a movie gives no logical screen: its frames' own size
    m_anim.width = static_cast<SHORT>(fi.AnimationWidth > 0 ? fi.AnimationWidth : page.nWidth);
    m_anim.height = static_cast<SHORT>(fi.AnimationHeight > 0 ? fi.AnimationHeight : page.nHeight);
    m_anim.back = fi.BackgroundColor;
    m_anim.bits = static_cast<SHORT>(page.nBitsPerPixel);
    std::memset(m_anim.palette, 0, sizeof m_anim.palette);
    if (page.nBitsPerPixel >= 1 && page.nBitsPerPixel <= 8)
        Y_GetBitmapColors(const_cast<struct_YORL_Bitmap *>(&page), 0, 1u << page.nBitsPerPixel, m_anim.palette);
    const bool fileLoops = (fi.Flags & FILEINFO_ANIMATION) != 0;
    m_animLoop = (m_animatedLoad && st.AutoAnimationLoop == 1) || fileLoops ? VARIANT_TRUE : VARIANT_FALSE;
}

void CYorlRasterView::PaintLoadedRows(struct_YORL_Bitmap *page, void *rows, LONG uFlags, LONG nRow, LONG nRows) {
    HWND w = Window();
    m_loading = page;
    if ((uFlags & READ_FIRST_ROW) && (uFlags & READ_FIRST_PASS)) {
        m_core.AutoRects(false, nullptr, true);
        m_core.RebuildPalette();
    }
    if (HDC dc = GetDC(w)) {
        const int fw = m_core.frameWidth;
        RECT src = m_core.rect[yxview::kSrc], srcClip = m_core.rect[yxview::kSrcClip];
        Y_RectToBitmap(page, 0, &src);
        Y_RectToBitmap(page, 0, &srcClip);
        RECT dst = m_core.rect[yxview::kDst], clip = m_core.rect[yxview::kDstClip];
        YxSatOffsetRect(&dst, fw, fw);
        YxSatOffsetRect(&clip, fw, fw);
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

// A finished frame of an animated load goes to the playback (started by the
// first one), which then owns its data: the answer 0 tells the loader so.
int CYorlRasterView::AppendLoadedFrame(struct_YORL_Bitmap *page) {
    m_frameAppended = true;
    const int rows = page->nHeight;
    int status = m_playback ? 1 : StartAnimation(page);
    if (status == 1) status = Y_AppendPlayback(m_playback, page);
    // a failure of 0 (no list) would read as the frame taken, and its data would be lost
    if (status != 1) return status == 0 ? -13 : status;
    Y_ValidatePlaybackLines(m_playback, 0, rows);
    AnimationTick();
    return 0;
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
    if (!Window()) return S_FALSE;
    if (!fi || !page || !rows) return S_OK;
    struct Inside {
        bool &flag;
        ~Inside() { flag = false; }
    } inside{m_inLoadCallback = true};
    if ((uFlags & READ_FIRST_ROW) && (uFlags & READ_FIRST_PASS)) {
        // a new load has emptied the list a playback of before ran over
        if (m_playback && !m_frameAppended) StopAnimation();
        NoteLoadedPage(*fi, *page);
    }
    if (!m_animatedLoad && st.PaintWhileLoad && (page->uFlags & 1)) PaintLoadedRows(page, rows, uFlags, nRow, nRows);
    if (m_animatedLoad && (uFlags & READ_LAST_ROW) && (uFlags & READ_LAST_PASS) && (page->uFlags & 1)) {
        const int status = AppendLoadedFrame(page);
        *pRet = status;
        if (status != 0) return S_FALSE;
    }
    return S_OK;
}

} // namespace yxrasterview
