// Bitmap lists, the per-frame and animation properties, starting and
// stopping an animation, the timer step, and pages that arrive while a file
// loads.
#include "ocx.h"
#include "playback.h"

#include <yx/yxeffects.h>
#include <yx/yxplugin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yxocx {
namespace {

constexpr UINT_PTR kAnimationTimer = yxview::kAnimationTimer;

} // namespace

// Frees what the record still holds before the record itself. Null is passed for the playback's
// list, so unlike in StopAnimation no list is handed back to the control.
void CYorlCtrl::DrawFxDeleter::operator()(DrawFx *fx) const {
    if (!fx) return;
    fx->alpha.Release();
    fx->background.Release();
    Y_FreeBitmap(&fx->scan);
    if (fx->playback) Y_DestroyPlayback(fx->playback, nullptr);
    delete fx;
}

// Stops playback first, because StopAnimation frees the canvas and makes the record name a list
// item again. The alpha record is emptied but m_fx itself stays.
void CYorlCtrl::EmptyForList() {
    StopAnimation();
    if (m_fx) m_fx->alpha.Free();
}

// ---- starting and stopping ------------------------------------------------------------------
int CYorlCtrl::StartAnimation() {
    // Starting twice is harmless and reports success. A window is required because the steps are
    // driven by its timer.
    if (m_playing) return 1;
    if (!Window()) return -13;
    DrawFx &fx = Fx();
    // Sync has to come before the record is overwritten, while it still describes the shown item.
    Sync();
    // the canvas takes the place of the shown item in the control's record
    const struct_YORL_Bitmap shown = *m_bitmap;
    // Reset, not freed: the image is still named by the saved copy, which the failure path puts
    // back. Freeing here would leave that copy pointing at released memory.
    Y_InitBitmap(m_bitmap, 0, 0, 0);
    // The width and height properties accept 0, so an unset size gives a 1 x 1 canvas.
    const int w = std::max(1, m_anim.width), h = std::max(1, m_anim.height);
    int status;
    bool created = false;
    if (fx.background.Allocated()) {
        // The canvas starts as a copy, so frames drawn on it leave the stored background intact
        // for the next start. The copy is then brought to the animation's depth and size if it
        // differs.
        status = Y_CopyBitmap(m_bitmap, fx.background.bitmap);
        // a palette only for palette depths; a background already at the depth stays as it is
        if (status == 1 && m_anim.bits <= 8)
            status = Y_ColorResBitmap(m_bitmap, m_bitmap, m_anim.bits, 0x10014, m_anim.palette, nullptr, 0, nullptr, nullptr);
        else if (status == 1 && m_bitmap->nBitsPerPixel != m_anim.bits)
            status = Y_ColorResBitmap(m_bitmap, m_bitmap, m_anim.bits, 0x10004, nullptr, nullptr, 0, nullptr, nullptr);
        if (status == 1 && (m_bitmap->nWidth != w || m_bitmap->nHeight != h)) Y_SizeBitmap(m_bitmap, w, h, 0);
    } else {
        // Above 8 bits the order argument is 1 and no palette is passed; from 1 to 8 bits the
        // animation's palette is used. The canvas takes the shown item's view, or 2 if that is
        // zero.
        status = Y_CreateBitmap(m_bitmap, 1, w, h, m_anim.bits, m_anim.bits > 8 ? 1 : 0,
                                m_anim.bits <= 8 && m_anim.bits > 0 ? m_anim.palette : nullptr,
                                shown.nViewPerspective ? shown.nViewPerspective : 2, nullptr, 0);
        created = true;
    }
    if (status == 1) {
        m_bitmap->crBackground = static_cast<COLORREF>(m_anim.background);
        // Only a newly created canvas is filled; filling a copied background would wipe out its
        // picture.
        if (created) Y_FillBitmap(m_bitmap, static_cast<uint32_t>(m_anim.background));
        HPLAYBACK pb = nullptr;
        status = Y_CreatePlayback(&pb, m_bitmap, m_list);
        // Stored only on success, so a non-null fx.playback always comes from a successful create
        // and can be passed to Y_DestroyPlayback.
        if (status == 1) fx.playback = pb;
    }
    // On failure the canvas is released and the saved record put back. m_playing, the timer and
    // the event have not been touched yet, so nothing else needs undoing.
    if (status != 1) {
        Y_FreeBitmap(m_bitmap);
        *m_bitmap = shown;
        return status;
    }
    m_playing = true;
    AutoRects(false, nullptr, true);
    RebuildAnnContainer();
    MarkChanged(0x07, false);
    if (!EventsFrozen()) _DYorlEventsFire::Animate(Events(), VARIANT_TRUE);
    // The window is tested again because the Animate handler has just run client code. If that
    // handler stopped the animation, the timer set here finds no playback on its first tick and
    // AnimationTimerStep kills it. An interval of 0 is raised by Windows to its minimum.
    if (Window()) SetTimer(Window(), kAnimationTimer, 0, nullptr);
    return 1;
}

// Undoes StartAnimation, and returns at once when nothing plays, so repeated calls do no harm. The
// order matters: the timer goes first so that no tick meets a destroyed playback, the list is
// taken back next, and the record is re-read only when the list is in place and m_playing is
// false.
void CYorlCtrl::StopAnimation() {
    if (!m_playing || !m_fx) return;
    DrawFx &fx = *m_fx;
    if (Window()) KillTimer(Window(), kAnimationTimer);
    HBITMAPLIST list = nullptr;
    if (fx.playback) Y_DestroyPlayback(fx.playback, &list);
    fx.playback = nullptr;
    if (list) m_list = list;
    // Freeing is right only because the record holds the control's own canvas during playback. At
    // other times it names an image that belongs to a list item.
    Y_FreeBitmap(m_bitmap); // the canvas
    m_playing = false;
    ReReadBitmap();
    AutoRects(false, nullptr, true);
    RebuildAnnContainer();
    if (Window()) {
        MarkChanged(0x07, false);
        if (!EventsFrozen()) _DYorlEventsFire::Animate(Events(), VARIANT_FALSE);
    }
}

// The same teardown as StopAnimation, but without the event, the rectangles, the annotation
// container or a repaint, none of which should run while the window is being destroyed.
void CYorlCtrl::StopAnimationOnDestroy() {
    if (!m_playing || !m_fx) return;
    DrawFx &fx = *m_fx;
    if (Window()) KillTimer(Window(), kAnimationTimer);
    HBITMAPLIST list = nullptr;
    if (fx.playback) Y_DestroyPlayback(fx.playback, &list);
    fx.playback = nullptr;
    if (list) m_list = list;
    Y_FreeBitmap(m_bitmap);
    m_playing = false;
    // the record names the shown item again, quietly: the window is going
    Y_InitBitmap(m_bitmap, 0, 0, 0);
    // With no list the record simply stays empty.
    if (m_list) Y_GetBitmapListItem(m_list, m_listIndex, m_bitmap);
}

// ---- the timer step ------------------------------------------------------------------------------
namespace {
// Lets the shared playback step call back into the control. PlaybackEnded destroys the playback
// through StopAnimation, so the step must not use the playback handle after that call. The object
// holds a plain reference and lives on the stack for a single step.
struct ControlPlayback final : yxview::PlaybackHost {
    explicit ControlPlayback(CYorlCtrl &c) : ctrl(c) {}
    void PlaybackFrame(const RECT &changed) override { yxview::PaintPlaybackFrame(ctrl.Core(), changed); }
    void PlaybackEnded() override { ctrl.StopAnimation(); }
    CYorlCtrl &ctrl;
};
} // namespace

void CYorlCtrl::AnimationTimerStep() {
    HWND wnd = Window();
    // A tick can still arrive when no playback exists; the timer is then removed instead of
    // ticking on for nothing.
    if (!m_fx || !m_fx->playback) {
        if (wnd) KillTimer(wnd, kAnimationTimer);
        return;
    }
    ControlPlayback host(*this);
    // The paint, loading and loop settings are read afresh at each step, so a property changed
    // during playback takes effect at the next one.
    yxview::PlaybackStep(wnd, m_fx->playback, st.EnablePaint != VARIANT_FALSE, m_fx->loading, m_fx->loop != VARIANT_FALSE,
                         host);
}

// ---- pages arriving while a file loads --------------------------------------------------------
bool CYorlCtrl::AnimatedLoad(const struct_file_information &info) const {
    return yxview::AnimatesWhileLoading(info, st.AutoAnimate != VARIANT_FALSE);
}

// AnimationTimerStep passes this flag to the playback step, so it has to follow the real state of
// the load.
void CYorlCtrl::SetLoading(bool loading) { Fx().loading = loading; }

// Kept apart from m_anim, so the InfoAnimation members describe the file even where
// BeginLoadedPage leaves the animation settings alone.
void CYorlCtrl::NoteFileInformation(const struct_file_information &info) {
    DrawFx &fx = Fx();
    fx.infoWidth = info.AnimationWidth;
    fx.infoHeight = info.AnimationHeight;
    fx.infoAnimated = yxview::AnimatedFile(info);
}

// Takes the animation settings from the first page only: once a list exists it returns. It
// therefore has to run before CommitLoadedPage, which creates the list.
void CYorlCtrl::BeginLoadedPage(const struct_file_information &info, const struct_YORL_Bitmap &page) {
    if (m_list) return;
    DrawFx &fx = Fx();
    m_anim.width = info.AnimationWidth;
    m_anim.height = info.AnimationHeight;
    m_anim.background = static_cast<int>(info.BackgroundColor);
    m_anim.bits = page.nBitsPerPixel;
    // Cleared first because a page fills only 1 << bits entries: a 4-bit page sets 16 and the
    // other 240 must not keep colours from an earlier file.
    std::memset(m_anim.palette, 0, sizeof m_anim.palette);
    if (page.nBitsPerPixel <= 8)
        Y_GetBitmapColors(const_cast<struct_YORL_Bitmap *>(&page), 0, 1 << page.nBitsPerPixel, m_anim.palette);
    const bool loops = (info.Flags & 0x20) != 0;
    // Loops if the file's flag asks for it, or if AutoAnimationLoop is 1 and this load animates.
    // In any other case the setting becomes false, even if AnimationLoop was set to true before.
    fx.loop = (AnimatedLoad(info) && st.AutoAnimationLoop == 1) || loops ? VARIANT_TRUE : VARIANT_FALSE;
}

// Adds a loaded page to the running playback or to the list, starting the animation first if this
// load should animate. On success the image has moved and *page is reset, so the caller can no
// longer free it; on failure the page still belongs to the caller.
int CYorlCtrl::CommitLoadedPage(const struct_file_information &info, struct_YORL_Bitmap *page, bool paint) {
    if (!page || !(page->uFlags & 1)) return -2;
    if (!m_list && Y_CreateBitmapList(&m_list) != 1) return -1;
    int status = 1;
    if (!m_playing && AnimatedLoad(info)) {
        // If the start fails, for example with -13 for want of a window, m_playing stays false and
        // the page goes into the list as an ordinary item below. The status returned is then that
        // of the insertion.
        m_listCount = 0;
        status = StartAnimation();
    }
    if (m_playing) {
        // Read now, because the page record is reset before the height is needed.
        const int rows = page->nHeight;
        status = Y_AppendPlayback(m_fx->playback, page);
        if (status == 1) {
            Y_InitBitmap(page, 0, 0, 0); // the list holds the image now
            Y_ValidatePlaybackLines(m_fx->playback, 0, rows);
        }
    } else {
        Y_ReleaseBitmap(page);
        // The index 0xFFFFFFFF puts the page at the end, which is why the new item is then found
        // at count - 1 and becomes the shown one.
        status = Y_InsertBitmapListItem(m_list, 0xFFFFFFFFu, page);
        if (status == 1) {
            Y_InitBitmap(page, 0, 0, 0);
            Sync();
            uint32_t count = 0;
            Y_GetBitmapListCount(m_list, &count);
            m_listIndex = count ? count - 1 : 0;
            ReReadBitmap();
        }
    }
    // Keeps the remembered count equal to the real one; otherwise get_BitmapListCount would take
    // the new page for a change made by the client.
    if (m_list) {
        uint32_t count = 0;
        Y_GetBitmapListCount(m_list, &count);
        m_listCount = count;
    }
    AutoRects(false, nullptr, true);
    m_core.request |= 0x07;
    if (paint) RefreshStep();
    // Playback moves on with each arriving page instead of depending on timer ticks alone.
    // m_playing is tested again because the refresh comes in between.
    if (m_playing) AnimationTimerStep();
    return status;
}

// ---- the list members ------------------------------------------------------------------------
HRESULT CYorlCtrl::get_AnimationEnable(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    // The output already holds its default, so a caller that ignores the failure reads
    // VARIANT_FALSE and not garbage. The other getters follow the same order.
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = m_playing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationEnable(VARIANT_BOOL v) {
    int status = 1;
    if (v) status = StartAnimation();
    else StopAnimation();
    SHORT code = 0;
    return ReportStatus(status, true, false, &code);
}

HRESULT CYorlCtrl::get_BitmapListIndex(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(m_listIndex);
    return S_OK;
}
HRESULT CYorlCtrl::put_BitmapListIndex(SHORT v) {
    SHORT code = 0;
    uint32_t count = 0;
    if (m_list) Y_GetBitmapListCount(m_list, &count);
    // Negative values are refused before the unsigned cast could make them huge. Without a list
    // the count is 0, so no index is valid.
    if (v < 0 || static_cast<uint32_t>(v) >= count) return ReportStatus(-13, true, false, &code);
    // During playback a valid index is accepted but has no effect, because the record holds the
    // canvas and not a list item.
    if (m_playing) return S_OK;
    // Sync runs while the record and m_listIndex still belong to the same item; only then does the
    // index move and the record get read again.
    Sync();
    m_listIndex = static_cast<uint32_t>(v);
    ReReadBitmap();
    AutoRects(false, nullptr, true);
    RebuildAnnContainer();
    MarkChanged(0x07, false);
    return S_OK;
}

HRESULT CYorlCtrl::get_BitmapListCount(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    uint32_t count = 0;
    if (m_list) Y_GetBitmapListCount(m_list, &count);
    // A mere read of the property can thus change the control: a different count makes it re-read
    // the record, refresh and repaint. The index is kept within the list, so if item 4 was shown
    // and 3 items remain, item 2 is shown.
    if (m_list && count != m_listCount) {
        // the client changed the list through its handle
        m_listCount = count;
        if (!count) {
            if (m_playing) StopAnimation();
            // Reset without freeing, since the list's images went when the client removed the
            // items. StopAnimation comes before this because it can hand the list back and re-read
            // the record.
            Y_InitBitmap(m_bitmap, 0, 0, 0);
            Y_DestroyBitmapList(m_list);
            m_list = nullptr;
            m_listIndex = 0;
        } else {
            m_listIndex = std::min(m_listIndex, count - 1);
        }
        ReReadBitmap();
        AutoRects(false, nullptr, true);
        RebuildAnnContainer();
        MarkChanged(0x07, false);
    }
    *p = static_cast<SHORT>(std::min<uint32_t>(count, 32767));
    return S_OK;
}

// Per-frame members: refused while playing (-16) or without a bitmap (-2).
HRESULT CYorlCtrl::PerFrameCheck() {
    // ReportStatus may itself return a success code for a failed check, so E_FAIL is substituted
    // to make sure the callers stop before touching the record.
    const int status = CheckBitmap(false);
    if (status == 1) return S_OK;
    SHORT code = 0;
    const HRESULT hr = ReportStatus(status, true, false, &code);
    return FAILED(hr) ? hr : E_FAIL;
}

// Builds a getter. EXPR is evaluated only after both checks, so it may use m_bitmap freely. The *p
// = 0 also serves booleans, since VARIANT_FALSE is 0.
#define YX_FRAME_GET(T, N, EXPR)                                                                                 \
    HRESULT CYorlCtrl::get_##N(T *p) {                                                                         \
        if (!p) return E_POINTER;                                                                              \
        *p = 0;                                                                                                \
        if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;                                                 \
        if (HRESULT hr = PerFrameCheck(); FAILED(hr)) return hr;                                               \
        *p = EXPR;                                                                                             \
        return S_OK;                                                                                           \
    }
// Builds a setter. STMT sees the new value as v, and Sync runs after it so that the changed field
// is taken along. Commas in STMT must stay inside parentheses, or the preprocessor would split the
// argument.
#define YX_FRAME_PUT(T, N, STMT)                                                                                 \
    HRESULT CYorlCtrl::put_##N(T v) {                                                                          \
        if (HRESULT hr = PerFrameCheck(); FAILED(hr)) return hr;                                               \
        STMT;                                                                                                  \
        Sync();                                                                                                \
        return S_OK;                                                                                           \
    }
// Positions are converted between the client's scale and pixels, while the record keeps whole
// pixels. The transparency setter looks only at the lowest bit: VARIANT_TRUE (-1) and 1 set flag
// 0x80, while 2 clears it.
YX_FRAME_GET(FLOAT, BitmapLeft, static_cast<FLOAT>(PixelsToScale(m_bitmap->nLeft, false, false)))
YX_FRAME_PUT(FLOAT, BitmapLeft, m_bitmap->nLeft = ScaleToPixels(v, false, false))
YX_FRAME_GET(FLOAT, BitmapTop, static_cast<FLOAT>(PixelsToScale(m_bitmap->nTop, false, true)))
YX_FRAME_PUT(FLOAT, BitmapTop, m_bitmap->nTop = ScaleToPixels(v, false, true))
YX_FRAME_GET(LONG, BitmapDelay, m_bitmap->nDelay)
YX_FRAME_PUT(LONG, BitmapDelay, m_bitmap->nDelay = v)
YX_FRAME_GET(VARIANT_BOOL, BitmapEnableTransparency, (m_bitmap->uFlags & 0x80) ? VARIANT_TRUE : VARIANT_FALSE)
YX_FRAME_PUT(VARIANT_BOOL, BitmapEnableTransparency, m_bitmap->uFlags = (m_bitmap->uFlags & ~0x80u) | ((v & 1) ? 0x80u : 0u))
YX_FRAME_GET(SHORT, BitmapDisposalMethod, static_cast<SHORT>(m_bitmap->nDisposalMethod))
YX_FRAME_PUT(SHORT, BitmapDisposalMethod, m_bitmap->nDisposalMethod = v)
YX_FRAME_GET(OLE_COLOR, BitmapTransparentColor, static_cast<OLE_COLOR>(m_bitmap->crTransparency))
HRESULT CYorlCtrl::put_BitmapTransparentColor(OLE_COLOR v) {
    // Written out by hand because it is refused outside user mode, a test the setter macro does
    // not make.
    if (!AmbientUserMode()) return SetNotPermitted();
    if (HRESULT hr = PerFrameCheck(); FAILED(hr)) return hr;
    m_bitmap->crTransparency = ColourOf(v);
    Sync();
    return S_OK;
}
#undef YX_FRAME_GET
#undef YX_FRAME_PUT

// ---- animation settings ----------------------------------------------------------------------
HRESULT CYorlCtrl::get_AnimationWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_anim.width, true, false));
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationWidth(FLOAT v) {
    // Held to 0 to 32767. StartAnimation reads the value when it builds the canvas, so a canvas
    // already playing keeps its size.
    m_anim.width = std::clamp(ScaleToPixels(v, true, false), 0, 32767);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnimationHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(m_anim.height, true, true));
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationHeight(FLOAT v) {
    m_anim.height = std::clamp(ScaleToPixels(v, true, true), 0, 32767);
    return S_OK;
}
HRESULT CYorlCtrl::get_AnimationBackColor(OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<OLE_COLOR>(m_anim.background);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationBackColor(OLE_COLOR v) {
    m_anim.background = static_cast<int>(ColourOf(v));
    return S_OK;
}
HRESULT CYorlCtrl::get_AnimationBitsPerPixel(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<SHORT>(m_anim.bits);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationBitsPerPixel(SHORT v) {
    m_anim.bits = v;
    return S_OK;
}
HRESULT CYorlCtrl::get_AnimationPalette(SHORT index, OLE_COLOR *p) {
    if (!p) return E_POINTER;
    *p = 0;
    SHORT code = 0;
    // Indexes match the 256 entries of the palette array; *p stays 0 for a refused one.
    if (index < 0 || index > 255) return ReportStatus(-13, false, false, &code);
    const RGBQUAD &q = m_anim.palette[index];
    *p = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationPalette(SHORT index, OLE_COLOR v) {
    SHORT code = 0;
    if (index < 0 || index > 255) return ReportStatus(-13, false, false, &code);
    const COLORREF c = ColourOf(v);
    // RGBQUAD is filled blue first, the reverse of RGB(): the colour RGB(10, 20, 30) is stored as
    // {30, 20, 10, 0}.
    m_anim.palette[index] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    return S_OK;
}

HRESULT CYorlCtrl::get_AnimationBitmap(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    OwnedRecord &b = Fx().background;
    // The client gets the handle of the control's own background, not a copy. It can therefore
    // come back through put_AnimationBitmap, which checks for that.
    if (b.Allocated()) *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(b.mem));
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationBitmap(OLE_HANDLE v) {
    int status = 1;
    OwnedRecord &b = Fx().background;
    if (m_getBitmapDCs) {
        status = -2;
    } else if (v && b.mem && static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(b.mem)) == v) {
        status = 1; // its own background: nothing to copy
    } else {
        // The old background goes before the new one is copied, so handing in its own handle has
        // to be caught above or the source would be destroyed first. A zero handle just clears the
        // background and succeeds.
        b.Free();
        if (v) {
            ResolvedBitmap r(v);
            if (!r.get() || !(r.get()->uFlags & 1)) status = -13;
            else status = b.Make() ? Y_CopyBitmap(b.bitmap, r.get()) : -1;
        }
    }
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::get_AnimationLoop(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Fx().loop;
    return S_OK;
}
HRESULT CYorlCtrl::put_AnimationLoop(VARIANT_BOOL v) {
    // Any non-zero value is stored as VARIANT_TRUE. Loading the first page of a file sets this
    // again in BeginLoadedPage.
    Fx().loop = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CYorlCtrl::get_AutoAnimate(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.AutoAnimate;
    return S_OK;
}
HRESULT CYorlCtrl::put_AutoAnimate(VARIANT_BOOL v) {
    // Kept in st and followed by SetModified, unlike the run-time settings in m_anim and Fx(),
    // whose setters do not mark the control as changed.
    st.AutoAnimate = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}
HRESULT CYorlCtrl::get_AutoAnimationLoop(SHORT *p) {
    if (!p) return E_POINTER;
    *p = st.AutoAnimationLoop;
    return S_OK;
}
// Only 0 and 1 are valid; BeginLoadedPage compares the value with 1.
HRESULT CYorlCtrl::put_AutoAnimationLoop(SHORT v) { return PutFxShort(&st.AutoAnimationLoop, v, v == 0 || v == 1, 0, false, true); }

HRESULT CYorlCtrl::get_InfoAnimationWidth(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(Fx().infoWidth, true, false));
    return S_OK;
}
HRESULT CYorlCtrl::get_InfoAnimationHeight(FLOAT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = static_cast<FLOAT>(PixelsToScale(Fx().infoHeight, true, true));
    return S_OK;
}
HRESULT CYorlCtrl::get_InfoAnimation(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = VARIANT_FALSE;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Fx().infoAnimated ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlCtrl::get_ProgressivePasses(SHORT *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    *p = Fx().progressivePasses;
    return S_OK;
}
HRESULT CYorlCtrl::put_ProgressivePasses(SHORT v) {
    Fx().progressivePasses = v;
    return S_OK;
}

HRESULT CYorlCtrl::get_RefBitmapList(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.RefBitmapList;
    return S_OK;
}
HRESULT CYorlCtrl::put_RefBitmapList(VARIANT_BOOL v) {
    // Decides in put_BitmapList whether a given list's items are moved or copied.
    st.RefBitmapList = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

// ---- the list as a whole ---------------------------------------------------------------------------
HRESULT CYorlCtrl::get_BitmapList(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    // Sync runs before the handle goes out, because the client can then work on the list directly.
    // A change in its length is noticed by get_BitmapListCount.
    Sync();
    *p = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(m_list));
    return S_OK;
}

HRESULT CYorlCtrl::put_BitmapList(OLE_HANDLE v) {
    SHORT code = 0;
    if (m_getBitmapDCs) return ReportStatus(-2, false, false, &code);
    // The current contents are dropped before the new handle is looked at, so a failed assignment
    // does not bring the earlier list back. A zero handle is the way to clear it and reports
    // success.
    EmptyBitmap();
    int status = 1;
    if (v) {
        // OLE_HANDLE is 32 bits wide; going through uint32_t widens it with zeros on a 64-bit
        // build, without sign extension.
        auto given = reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
        uint32_t count = 0;
        status = Y_GetBitmapListCount(given, &count);
        HBITMAPLIST mine = nullptr;
        // Moving takes the items out of the client's list, while copying leaves that list as it
        // was. Either way the control ends up with a list of its own.
        if (status == 1)
            status = st.RefBitmapList ? Y_MoveBitmapListItems(&mine, given, 0, count)
                                      : Y_CopyBitmapListItems(&mine, given, 0, count);
        if (status == 1 && mine) {
            m_list = mine;
            m_listIndex = 0;
        } else if (mine) {
            // A list created before the copy or move failed is not adopted, so it has to be
            // destroyed here.
            Y_DestroyBitmapList(mine);
        }
    }
    ReplaceListView(false);
    if (Allocated()) m_anim.background = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::InsertBitmapListItem(SHORT index, OLE_HANDLE bitmap, SHORT *r) {
    if (m_getBitmapDCs) return ReportStatus(-2, false, false, r);
    if (!bitmap) return ReportStatus(-13, false, false, r);
    struct_YORL_Bitmap copy{};
    int status;
    {
        // The inner block ends the use of the client's bitmap before the list is changed. Working
        // on a copy leaves the client's own bitmap with the client.
        ResolvedBitmap src(bitmap);
        if (!src.get()) return ReportStatus(-13, false, false, r);
        status = Y_CopyBitmap(&copy, src.get());
    }
    if (status != 1) return ReportStatus(status, false, false, r);
    if (m_list) {
        Sync();
        uint32_t count = 0;
        Y_GetBitmapListCount(m_list, &count);
        // A negative index becomes a very large unsigned number and is then cut to the count. With
        // 3 items, 1 stays 1, while -1 and 10 both become 3, the end.
        const uint32_t at = std::min<uint32_t>(static_cast<uint32_t>(static_cast<int32_t>(index)), count);
        status = Y_InsertBitmapListItem(m_list, at, &copy);
        // Only a failed insertion frees the copy; after success the image belongs to the list.
        if (status != 1) {
            Y_FreeBitmap(&copy);
            return ReportStatus(status, false, false, r);
        }
        Y_GetBitmapListCount(m_list, &count);
        m_listCount = count;
        // The new item now sits at the shown position and becomes the shown one. During playback
        // the record holds the canvas, so it is not read again. An insertion further back changes
        // nothing on display.
        if (at == m_listIndex) {
            if (!m_playing) ReReadBitmap();
            AutoRects(false, nullptr, true);
            RebuildAnnContainer();
            MarkChanged(0x07, false);
        } else if (at < m_listIndex) {
            // the shown item moved one place on
            ++m_listIndex;
        }
    } else {
        *m_bitmap = copy;
        // Without a list the control's record has taken over the copy by plain assignment, so the
        // local copy must not be freed.
        AfterNewBitmap(false);
    }
    return ReportStatus(1, false, false, r);
}

HRESULT CYorlCtrl::DeleteBitmapListItems(SHORT index, SHORT count, SHORT *r) {
    // With no list there is nothing to delete, which counts as success.
    if (!m_list) return ReportStatus(1, false, false, r);
    int status = CheckBitmap(false);
    if (status != 1) return ReportStatus(status, false, false, r);
    Sync();
    // the shown record names an item's image: the list frees it with the item
    status = Y_DeleteBitmapListItems(m_list, static_cast<uint32_t>(index), static_cast<uint32_t>(count));
    if (status != 1) return ReportStatus(status, false, false, r);
    uint32_t left = 0;
    Y_GetBitmapListCount(m_list, &left);
    m_listCount = left;
    // An item in front of the deleted range keeps its index and its image, so the display need not
    // change.
    if (left && m_listIndex < static_cast<uint32_t>(index)) return ReportStatus(1, false, false, r);
    if (!left) {
        // The list has already freed the image, so the record is reset first to keep EmptyBitmap
        // from working on it.
        Y_InitBitmap(m_bitmap, 0, 0, 0);
        EmptyBitmap();
        m_listIndex = 0;
    } else {
        // With 5 items and item 3 shown, deleting items 2 and 3 leaves 3, and the index becomes 2,
        // which is the former item 4.
        m_listIndex = std::min(m_listIndex, left - 1);
    }
    if (!m_playing) {
        ReReadBitmap();
        AutoRects(false, nullptr, true);
        RebuildAnnContainer();
        MarkChanged(0x07, false);
    }
    return ReportStatus(1, false, false, r);
}

} // namespace yxocx
