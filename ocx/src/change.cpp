// Bitmap change propagation: syncing into the list, MarkChanged, re-reading
// and emptying, AfterNewBitmap, the annotation container and the magnifier.
#include "ocx.h"

#include <algorithm>
#include <cstring>

namespace yxocx {
namespace {
using SetD = int (*)(ANNHANDLE, double, uint32_t);
} // namespace

// Sets the list's item m_listIndex from the control's record. Nothing is written when no image is
// allocated, so an emptied record needs the separate path in AfterNewBitmap.
void CYorlCtrl::Sync() {
    if (m_list && !m_playing && Allocated()) Y_SetBitmapListItem(m_list, m_listIndex, m_bitmap);
}

// Any bit of 0x07 syncs the list; 0x02 also settles DataChanged and fires Change. So 0x06 does all
// of it, while the paint settings' 0x04 syncs and refreshes without an event. With fromBinding
// true DataChanged is cleared, so a picture from the data source does not count as an edit.
void CYorlCtrl::MarkChanged(uint32_t flags, bool fromBinding) {
    ++m_core.pictureStamp;
    m_core.request |= flags;
    if (flags & 0x07) Sync();
    if (flags & 0x02) {
        m_dataChanged = fromBinding ? VARIANT_FALSE : VARIANT_TRUE;
        if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
    }
    RefreshStep();
}

// Fetches the record afresh from item m_listIndex, then brings pan window, cached facts and
// magnifier into line. If the list gives no image, those steps run on an empty record. During
// playback it returns at once.
void CYorlCtrl::ReReadBitmap() {
    if (m_playing) return;
    // the record only names the list's image: clearing it frees nothing
    Y_InitBitmap(m_bitmap, 0, 0, 0);
    if (m_list && Y_GetBitmapListItem(m_list, m_listIndex, m_bitmap) == 1) Y_ClearNegativePixels(m_bitmap);
    UpdatePanWindow(0x10000000);
    CacheFacts();
    RestartMagGlass();
}

void CYorlCtrl::TakeAnimationAttributes() {
    m_anim = Animation{};
    if (!Allocated()) return;
    const SIZE s = BitmapViewSize(false);
    m_anim.width = s.cx, m_anim.height = s.cy;
    m_anim.bits = m_bitmap->nBitsPerPixel;
    m_anim.background = 0;
    // Up to 8 bits the palette has 1 << bits entries: 4 bits read 16, 8 bits read 256. Deeper
    // images have none to read, and the palette keeps its initial value.
    if (m_anim.bits <= 8) Y_GetBitmapColors(m_bitmap, 0, std::min(256, 1 << m_anim.bits), m_anim.palette);
}

// Drops the picture together with the whole list; handle, index and count are reset as a set.
// ColorMerge calls this first, so the AfterNewBitmap that follows finds no list and can build a
// new one.
void CYorlCtrl::EmptyBitmap() {
    ++m_core.pictureStamp;
    EmptyForList(); // the animation stops and the alpha channel goes
    Sync();
    if (m_list) Y_DestroyBitmapList(m_list);
    m_list = nullptr;
    m_listIndex = m_listCount = 0;
    if (!m_playing) {
        Y_InitBitmap(m_bitmap, 0, 0, 0);
        UpdatePanWindow(0x10000000);
        CacheFacts();
        RestartMagGlass();
    }
    m_anim = Animation{};
}

// Settles a new or emptied m_bitmap with the list. With a list, an image replaces the current item
// and an empty record removes it; without one, an image becomes the only item of a new list.
// FinishNewBitmap then does sizing, annotations and the event in each case.
void CYorlCtrl::AfterNewBitmap(bool fromBinding) {
    ++m_core.pictureStamp;
    // 1. the list first
    if (m_list) {
        if (Allocated()) {
            Y_SetBitmapListItem(m_list, m_listIndex, m_bitmap);
        } else {
            // the emptied record takes the item's place before it goes, so the image is freed once
            Y_SetBitmapListItem(m_list, m_listIndex, nullptr);
            Y_DeleteBitmapListItems(m_list, m_listIndex, 1);
            uint32_t count = 0;
            Y_GetBitmapListCount(m_list, &count);
            if (count) {
                // Removing item 2 of three leaves a count of 2, so the index drops to min(2, 1) =
                // 1; removing item 0 keeps index 0, now the former item 1. The test for zero keeps
                // count - 1 from wrapping round.
                m_listIndex = std::min(m_listIndex, count - 1);
                m_listCount = count;
            } else {
                // Cleared ahead of ReReadBitmap, which would otherwise return without touching the
                // record.
                m_playing = false;
                Y_DestroyBitmapList(m_list);
                m_list = nullptr;
                m_listIndex = m_listCount = 0;
                if (!m_playing) ReReadBitmap();
                m_anim = Animation{};
            }
        }
    } else if (Allocated()) {
        HBITMAPLIST list = nullptr;
        if (Y_CreateBitmapList(&list) == 1 && list) {
            // the list takes the image over; the control's record names it from here on
            struct_YORL_Bitmap rec = *m_bitmap;
            Y_InsertBitmapListItem(list, 0xFFFFFFFFu, &rec);
            // Only the record is wiped, not the pixels: rec has passed them to the list, and
            // freeing them here would leave its item pointing at released memory.
            Y_InitBitmap(m_bitmap, 0, 0, 0);
            m_list = list;
            m_listIndex = 0;
            uint32_t count = 0;
            Y_GetBitmapListCount(list, &count);
            m_listCount = count;
            Y_GetBitmapListItem(m_list, 0, m_bitmap);
            TakeAnimationAttributes();
        }
    }
    // 2. caches, pan window
    if (!m_playing) ReReadBitmap();
    FinishNewBitmap(fromBinding);
}

// Size and rectangles, annotations, then the event, then repainting.
void CYorlCtrl::FinishNewBitmap(bool fromBinding) {
    ApplyAutoSize();
    AutoRects(false, nullptr, true);
    RebuildAnnContainer();
    UpdatePanWindow(0x10000000);
    // From here to RefreshStep the steps match MarkChanged(0x07, fromBinding), except that
    // pictureStamp is not raised.
    m_core.request |= 0x07;
    Sync();
    m_dataChanged = fromBinding ? VARIANT_FALSE : VARIANT_TRUE;
    if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
    RefreshStep();
    RestartMagGlass();
}

// The view goes to item 0 whatever the old index was, unless playback is running; count and
// animation attributes are then taken anew from the list and the record.
void CYorlCtrl::ReplaceListView(bool fromBinding) {
    if (!m_playing) {
        m_listIndex = 0;
        Y_InitBitmap(m_bitmap, 0, 0, 0);
        if (m_list && Y_GetBitmapListItem(m_list, 0, m_bitmap) == 1) Y_ClearNegativePixels(m_bitmap);
        UpdatePanWindow(0x10000000);
        CacheFacts();
        RestartMagGlass();
    }
    if (m_list) {
        uint32_t count = 0;
        Y_GetBitmapListCount(m_list, &count);
        m_listCount = count;
    }
    TakeAnimationAttributes();
    FinishNewBitmap(fromBinding);
}

// Notices a list whose length has changed by comparing its count with m_listCount. If five items
// shrink to three while index 4 is shown, the index becomes min(4, 2) = 2. An equal count ends the
// check and nothing is re-read.
void CYorlCtrl::CheckBitmapList() {
    if (!m_list) return;
    uint32_t count = 0;
    Y_GetBitmapListCount(m_list, &count);
    if (count == m_listCount) return;
    m_listCount = count;
    if (!count) {
        Y_DestroyBitmapList(m_list);
        m_list = nullptr;
        m_listIndex = 0;
    } else {
        m_listIndex = std::min(m_listIndex, count - 1);
    }
    if (!m_playing) ReReadBitmap();
    AutoRects(false, nullptr, true);
    RebuildAnnContainer();
}

void CYorlCtrl::RebuildAnnContainer() {
    if (!EngineLoaded()) return;
    auto setActive = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetActiveState");
    auto setAutoContainer = Ann<int (*)(ANNHANDLE, ANNHANDLE)>("Y_AnnSetAutoContainer");
    auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy");
    // m_annAuto goes inactive and lets go of the container before that is destroyed; otherwise it
    // would keep a dead handle.
    if (m_annAuto) {
        if (setActive) setActive(m_annAuto, 0);
        if (setAutoContainer) setAutoContainer(m_annAuto, nullptr);
    }
    if (m_annContainer && destroy) destroy(m_annContainer, 0);
    m_annContainer = nullptr;
    for (HGLOBAL h : m_hyperlinks) GlobalFree(h);
    m_hyperlinks.clear();
    if (Allocated()) {
        const SIZE b = BitmapViewSize(false);
        const ANNRECT r{0, 0, static_cast<double>(b.cx), static_cast<double>(b.cy)};
        if (auto create = Ann<int (*)(HWND, const ANNRECT *, int, ANNHANDLE *)>("Y_AnnCreateContainer"))
            create(Window(), &r, TRUE, &m_annContainer);
        // m_annAuto is made once and survives later rebuilds, so menu, draw, tool and option
        // settings are passed only at its creation, while the container is new each time.
        if (!m_annAuto) {
            if (auto make = Ann<int (*)(uint32_t, ANNHANDLE *)>("Y_AnnCreate")) make(16, &m_annAuto);
            if (m_annAuto) {
                if (auto f = Ann<int (*)(ANNHANDLE, int)>("Y_AnnSetAutoMenuEnable")) f(m_annAuto, m_annAutoMenu);
                if (auto f = Ann<int (*)(ANNHANDLE, int)>("Y_AnnSetAutoDrawEnable")) f(m_annAuto, m_annAutoDraw);
                if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetTool")) f(m_annAuto, static_cast<uint32_t>(m_annTool));
                if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetAutoOptions")) f(m_annAuto, 1);
            }
        }
        if (m_annAuto && m_annContainer && setAutoContainer) setAutoContainer(m_annAuto, m_annContainer);
        if (m_annContainer) {
            if (auto f = Ann<SetD>("Y_AnnSetDpiX")) f(m_annContainer, ScreenPpi(false), 0);
            if (auto f = Ann<SetD>("Y_AnnSetDpiY")) f(m_annContainer, ScreenPpi(true), 0);
            if (auto f = Ann<SetD>("Y_AnnSetBitmapDpiX")) f(m_annContainer, m_bitmap->nXResolution, 0);
            if (auto f = Ann<SetD>("Y_AnnSetBitmapDpiY")) f(m_annContainer, m_bitmap->nYResolution, 0);
            if (auto f = Ann<int (*)(ANNHANDLE, int, uint32_t)>("Y_AnnShowLockedIcon"))
                f(m_annContainer, st.AnnShowLockedIcon != 0, 0);
            if (auto f = Ann<int (*)(ANNHANDLE, int, uint32_t)>("Y_AnnSetHyperlinkMenuEnable"))
                f(m_annContainer, st.AnnHyperlinkMenuEnable != 0, 0);
        }
        if (m_annAuto)
            if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetUndoDepth")) f(m_annAuto, 5);
        // Needed after each rebuild, since m_annAuto was switched off above and the new container
        // has not yet been shown or hidden to suit the mode.
        ApplyAnnUserMode();
    }
    FreeAnnTagBlock();
}

// Ends a running magnifier and puts back the auto-pan and active state saved in m_mag. The flag is
// cleared even when there is no window to stop it on, which is reported as -13.
void CYorlCtrl::StopMagForUserMode() {
    if (!m_mag.running) return;
    const int status = Window() ? Y_StopMagGlass(Window()) : -13;
    m_mag.running = false;
    PutAutoPan(m_mag.savedAutoPan);
    if (m_annAuto)
        if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetActiveState")) f(m_annAuto, m_mag.savedActive);
    SHORT code = 0;
    ReportStatus(status, false, true, &code);
}

void CYorlCtrl::ApplyAnnUserMode() {
    StopMagForUserMode();
    if (!EngineLoaded()) return;
    auto setActive = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetActiveState");
    auto setVisible = Ann<int (*)(ANNHANDLE, int, uint32_t, const char *)>("Y_AnnSetVisible");
    if (m_annUserMode != 0) {
        if (m_annContainer) {
            if (Window()) {
                if (auto f = Ann<int (*)(ANNHANDLE, HWND)>("Y_AnnSetWnd")) f(m_annContainer, Window());
            } else {
                m_annWndPending = true;
            }
        }
        if (m_annAuto && setActive) setActive(m_annAuto, 1);
        if (m_annContainer) {
            // The stored mode is one higher than the engine's, because 0 here means that
            // annotations are off and hidden: 1 is passed as 0, 2 as 1.
            if (auto f = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnSetUserMode")) f(m_annContainer, static_cast<uint32_t>(m_annUserMode - 1));
            if (setVisible) setVisible(m_annContainer, TRUE, 0, nullptr);
        }
    } else {
        if (m_annAuto && setActive) setActive(m_annAuto, 0);
        if (m_annContainer && setVisible) setVisible(m_annContainer, FALSE, 0, nullptr);
    }
}

// Moves a loaded annotation tree into the current container in place of what it held. A null tree
// is a valid way to clear the container and returns 1. Without engine or container nothing is
// touched and loaded stays with the caller.
int CYorlCtrl::AttachLoadedAnnotations(ANNHANDLE loaded, bool fromBinding) {
    if (!EngineLoaded() || !m_annContainer) return -16;
    if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(m_annContainer, 4);
    if (!loaded) {
        m_dataChanged = fromBinding ? VARIANT_FALSE : VARIANT_TRUE;
        if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
        return 1;
    }
    if (Allocated()) {
        if (auto f = Ann<SetD>("Y_AnnSetBitmapDpiX")) f(loaded, m_bitmap->nXResolution, 24);
        if (auto f = Ann<SetD>("Y_AnnSetBitmapDpiY")) f(loaded, m_bitmap->nYResolution, 24);
    }
    auto insert = Ann<int (*)(ANNHANDLE, ANNHANDLE, int)>("Y_AnnInsert");
    // the children move into the container; the engine frees the emptied root
    const int status = insert ? insert(m_annContainer, loaded, TRUE) : -16;
    if (status != 1)
        if (auto destroy = Ann<int (*)(ANNHANDLE, uint32_t)>("Y_AnnDestroy")) destroy(loaded, 0);
    if (status == 1)
        if (auto f = Ann<int (*)(ANNHANDLE, int, uint32_t)>("Y_AnnShowLockedIcon")) f(m_annContainer, st.AnnShowLockedIcon != 0, 24);
    return status;
}

// Restarts a running magnifier and does nothing otherwise, so callers need not ask first.
// m_mag.running stays true only if both the stop and the new start return 1.
void CYorlCtrl::RestartMagGlass() {
    if (!m_mag.running) return;
    if (!Window() || Y_StopMagGlass(Window()) != 1) {
        m_mag.running = false;
        return;
    }
    m_mag.running = StartMag() == 1;
}

HRESULT CYorlCtrl::get_DataChanged(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_dataChanged;
    return S_OK;
}
HRESULT CYorlCtrl::put_DataChanged(VARIANT_BOOL v) {
    m_dataChanged = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace yxocx
