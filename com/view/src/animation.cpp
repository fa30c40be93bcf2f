// Animation playback: the frames of the Raster's bitmap list composed into a
// target of the control's own, which the view shows while it plays, stepped
// by timer 1.
#include "view.h"
#include "handover.h"

#include <yx/yxkernel.h>

#include <cstring>

namespace yxrasterview {
namespace {

// OleTranslateColor resolves a system colour index to its RGB value. On failure the result is 0,
// which is also plain black, so callers must look at ok and not at the colour.
COLORREF Translated(OLE_COLOR v, bool *ok) {
    COLORREF c = 0;
    *ok = SUCCEEDED(OleTranslateColor(v, nullptr, &c));
    return c;
}

} // namespace

// The facts a start composes with follow the Raster's bitmap.
void CYorlRasterView::NoteAnimationFacts() {
    // ReadBitmap ends here, so values a client put through the Animation members last until the
    // Raster's bitmap is read again. Without a bitmap the facts stay at their reset values.
    m_anim = AnimationFacts{};
    const struct_YORL_Bitmap *b = m_bitmap;
    if (!b) return;
    // These view perspectives lie on their side, so the sides change places: a stored 640 by 480
    // bitmap with perspective 5 gives width 480 and height 640.
    const bool turned = b->nViewPerspective == 4 || b->nViewPerspective == 5 || b->nViewPerspective == 7 ||
                        b->nViewPerspective == 8;
    m_anim.width = static_cast<SHORT>(turned ? b->nHeight : b->nWidth);
    m_anim.height = static_cast<SHORT>(turned ? b->nWidth : b->nHeight);
    m_anim.bits = static_cast<SHORT>(b->nBitsPerPixel);
    // Up to 8 bits the palette has 2 to the power of the depth entries, so 4 bits read 16 colours.
    // Deeper bitmaps leave the palette as it was reset.
    if (b->nBitsPerPixel >= 1 && b->nBitsPerPixel <= 8)
        Y_GetBitmapColors(const_cast<struct_YORL_Bitmap *>(b), 0, 1u << b->nBitsPerPixel, m_anim.palette);
}

// Returns 1 when playing, also if a playback was already running; -2 without an allocated bitmap,
// -13 without a window, -1 without memory, otherwise the status of the step that failed. The
// frames come from the Raster's list; given supplies no more than its view perspective.
int CYorlRasterView::StartAnimation(struct_YORL_Bitmap *given) {
    if (!given || !(given->uFlags & 1)) return -2;
    if (m_playback) return 1;
    HWND w = Window();
    if (!w) return -13;
    // The block stays locked while the target exists, so m_target can be used as a plain pointer.
    // Handle and pointer are set and cleared together.
    m_targetMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
    if (m_targetMem) m_target = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_targetMem));
    if (!m_target) {
        if (m_targetMem) GlobalFree(m_targetMem);
        m_targetMem = nullptr;
        return -1;
    }
    const int width = m_anim.width > 0 ? m_anim.width : 1, height = m_anim.height > 0 ? m_anim.height : 1;
    const int bits = m_anim.bits;
    RGBQUAD *palette = bits >= 1 && bits <= 8 ? m_anim.palette : nullptr;
    const bool background = m_animBitmap && (m_animBitmap->uFlags & 1);
    int status;
    // A client's background becomes the first picture: copied, brought to the wanted depth, then
    // resized if its size differs. Each step needs status 1 from the one before, so the first
    // failure reaches the cleanup below.
    if (background) {
        status = Y_CopyBitmap(m_target, m_animBitmap);
        if (status == 1)
            status = Y_ColorResBitmap(m_target, m_target, bits, 0x10014, palette, nullptr, 0, nullptr, nullptr);
        if (status == 1 && (m_target->nWidth != width || m_target->nHeight != height))
            status = Y_SizeBitmap(m_target, width, height, 0);
    } else {
        status = Y_CreateBitmap(m_target, 1, width, height, bits, bits > 8 ? 1 : 0, palette,
                                given->nViewPerspective ? given->nViewPerspective : 2, nullptr, 0);
    }
    if (status == 1) {
        m_target->crBackground = m_anim.back;
        // Filling is for the new, empty target; with a background it would paint over the copied
        // picture.
        if (!background) Y_FillBitmap(m_target, m_anim.back);
        LONG list = 0;
        if (IYorlRaster *r = RasterItf()) {
            if (FAILED(r->get_BitmapList(&list))) list = 0;
            r->Release();
        }
        // Without a list there is nothing to play, and status 0 sends the start into the cleanup.
        if (!list) status = 0;
        else
            status = Y_CreatePlayback(&m_playback,
                                      m_target, reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(static_cast<uint32_t>(list))));
        // Other methods take a non-null m_playback to mean that an animation runs, so a failed
        // creation must leave it null.
        if (status != 1) m_playback = nullptr;
    }
    if (status != 1) {
        // the control shows nothing until the Raster's next change
        if (m_target->uFlags & 1) Y_FreeBitmap(m_target);
        GlobalUnlock(m_targetMem);
        GlobalFree(m_targetMem);
        m_targetMem = nullptr;
        m_target = nullptr;
        m_bitmap = nullptr;
        return status;
    }
    m_core.AutoRects(false, nullptr, true);
    m_core.CacheFacts();
    Pending(yxview::kDim | yxview::kData | yxview::kPalette);
    BitmapSwitched();
    if (!EventsFrozen()) _YorlRasterViewEventsFire::Animate(Events(), VARIANT_TRUE);
    // Windows raises an interval of 0 to its smallest timer period, so the first step follows
    // almost at once through the message loop.
    SetTimer(w, yxview::kAnimationTimer, 0, nullptr);
    return 1;
}

void CYorlRasterView::StopAnimation() {
    // Cleared even when nothing plays, so a mark left by an earlier load cannot keep a later
    // playback going in OnRasterChange. The rest is skipped without a playback, which lets the
    // destructor, WM_DESTROY and OnRasterChange call this without asking first.
    m_frameAppended = false;
    if (!m_playback) return;
    HWND w = Window();
    if (w) KillTimer(w, yxview::kAnimationTimer);
    // the list handed back is the Raster's, which keeps owning it
    HBITMAPLIST list = nullptr;
    // The playback was created on m_target, so it has to go before the target's bitmap and memory
    // do.
    Y_DestroyPlayback(m_playback, &list);
    m_playback = nullptr;
    if (m_target->uFlags & 1) Y_FreeBitmap(m_target);
    GlobalUnlock(m_targetMem);
    GlobalFree(m_targetMem);
    m_targetMem = nullptr;
    m_target = nullptr;
    // With the target gone the Raster's bitmap is shown again. Reading it also resets the
    // animation facts to that bitmap.
    ReadBitmap();
    m_core.AutoRects(false, nullptr, true);
    m_core.CacheFacts();
    BitmapSwitched();
    // Without a window there is nothing to repaint, and the Animate event is left out as well.
    if (w) {
        Pending(yxview::kDim | yxview::kData | yxview::kPalette);
        if (!EventsFrozen()) _YorlRasterViewEventsFire::Animate(Events(), VARIANT_FALSE);
    }
}

void CYorlRasterView::AnimationTick() {
    // The loop flag is read at each tick, so a change of AnimationLoop takes effect while the
    // animation plays.
    yxview::PlaybackStep(Window(), m_playback, true, m_inLoadCallback, m_animLoop != VARIANT_FALSE, *this);
}

// ---- the members ----------------------------------------------------------------------------------
HRESULT CYorlRasterView::get_AnimationEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_playback ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationEnable(VARIANT_BOOL v) {
    int status = 1;
    // While playing, m_target is passed and StartAnimation answers 1 at once, so enabling twice
    // does no harm. Stopping reports 1 even if nothing was playing.
    if (v) status = StartAnimation(m_target ? m_target : m_bitmap);
    else StopAnimation();
    return Report(status, nullptr);
}

HRESULT CYorlRasterView::get_AnimationPalette(SHORT i, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    if (i < 0 || i > 255) return Reject();
    const RGBQUAD &q = m_anim.palette[i];
    *p = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationPalette(SHORT i, OLE_COLOR v) {
    bool ok = false;
    const COLORREF c = Translated(v, &ok);
    if (!ok || i < 0 || i > 255) return Reject();
    // RGBQUAD keeps blue first while a COLORREF has red in its low byte, so the parts are named
    // one by one: 0x0000FF stores rgbRed 255 and the getter returns 0x0000FF again. StartAnimation
    // uses the entry when the depth is 1 to 8 bits.
    m_anim.palette[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    return S_OK;
}

HRESULT CYorlRasterView::get_AnimationBitmap(LONG *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    // The memory handle is given out while the record holds a bitmap, otherwise 0. The record
    // remains the control's.
    if (m_animBitmap && (m_animBitmap->uFlags & 1))
        *p = static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_animMem)));
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationBitmap(LONG v) {
    struct_YORL_Bitmap *shown = m_target ? m_target : m_bitmap;
    if (!shown || !(shown->uFlags & 1)) return Report(-2, nullptr);
    if (!m_animBitmap) return Report(-1, nullptr);
    // This test must come before the free below, which would otherwise destroy the very picture
    // that is to be copied.
    if (v && v == static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_animMem))))
        return Report(1, nullptr); // its own record: nothing to copy
    if (m_animBitmap->uFlags & 1) Y_FreeBitmap(m_animBitmap);
    // Zeroing clears the allocated flag, so a failure further down leaves an empty background, and
    // 0 as the new value simply removes the old one.
    std::memset(m_animBitmap, 0, sizeof *m_animBitmap);
    if (!v) return Report(1, nullptr);
    yxcom::HandOverView handed;
    struct_YORL_Bitmap *src = yxcom::OpenHandOver(v, &handed) == 1 ? handed.Bitmap() : nullptr;
    if (!src || !(src->uFlags & 1)) return Report(-13, nullptr);
    return Report(Y_CopyBitmap(m_animBitmap, src), nullptr);
}

HRESULT CYorlRasterView::get_AnimationWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_core.PixelsToScale(m_anim.width, true, false));
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationWidth(FLOAT v) {
    // The value arrives in scale units and is kept in pixels. StartAnimation uses 1 for a result
    // of 0 or less.
    m_anim.width = static_cast<SHORT>(m_core.ScaleToPixels(v, true, false));
    return S_OK;
}
HRESULT CYorlRasterView::get_AnimationHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(m_core.PixelsToScale(m_anim.height, true, true));
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationHeight(FLOAT v) {
    m_anim.height = static_cast<SHORT>(m_core.ScaleToPixels(v, true, true));
    return S_OK;
}

HRESULT CYorlRasterView::get_AnimationBackColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = static_cast<OLE_COLOR>(m_anim.back);
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationBackColor(OLE_COLOR v) {
    bool ok = false;
    const COLORREF c = Translated(v, &ok);
    if (!ok) return Reject();
    // The translated colour is kept, so a system colour reads back as the RGB it had at this
    // moment.
    m_anim.back = c;
    return S_OK;
}

HRESULT CYorlRasterView::get_AnimationBitsPerPixel(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_anim.bits;
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationBitsPerPixel(SHORT v) {
    m_anim.bits = v;
    return S_OK;
}

HRESULT CYorlRasterView::get_AutoAnimate(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoAnimate;
    return S_OK;
}
HRESULT CYorlRasterView::put_AutoAnimate(VARIANT_BOOL v) {
    st.AutoAnimate = v ? VARIANT_TRUE : VARIANT_FALSE;
    // 148 is the member's dispatch id, the same one under which the property map saves it.
    Stored(148);
    return S_OK;
}

HRESULT CYorlRasterView::get_AnimationLoop(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTime(); FAILED(hr)) return hr;
    *p = m_animLoop;
    return S_OK;
}
HRESULT CYorlRasterView::put_AnimationLoop(VARIANT_BOOL v) {
    // This setting is not in the property map, so it is neither saved nor marks the control as
    // modified, unlike AutoAnimationLoop.
    m_animLoop = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlRasterView::get_AutoAnimationLoop(AutoAnimationLoopConstants *p) {
    if (!p) return E_POINTER;
    *p = static_cast<AutoAnimationLoopConstants>(st.AutoAnimationLoop);
    return S_OK;
}
HRESULT CYorlRasterView::put_AutoAnimationLoop(AutoAnimationLoopConstants v) {
    if (v != 0 && v != 1) return Reject();
    st.AutoAnimationLoop = static_cast<SHORT>(v);
    Stored(150);
    return S_OK;
}

} // namespace yxrasterview
