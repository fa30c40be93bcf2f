// Animation playback: frames of a bitmap list composed into the caller's
// target one step at a time. The caller drives the steps and paints; delays
// are read on GetTickCount, so nothing here sleeps or starts a timer.
#include "region_internal.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>

namespace {

// Plays a bitmap list into a bitmap of the caller's as a state machine, one record per handle.
// Y_ProcessPlayback runs a single Step: state 0 fills the target, 1 and 9 move to the next frame,
// 2 and 3 draw it, 4 picks a wait, 5 to 7 hold it, 8 undoes the frame, and 10 starts over at the
// first. Filling, drawing and undoing widen the update rectangle, which the caller reads and
// clears between steps. A frame just appended is held in state 3 until its rows are reported
// valid.
struct PlaybackRecord {
    int32_t nIndex;
    uint32_t uState;
    struct_YORL_Bitmap *pTarget;
    HBITMAPLIST hList;
    uint32_t uWaitStart;
    RECT rcUpdate;
    struct_YORL_Bitmap Saved;
    int32_t bValidating;
    int32_t nRowsMissing;
    uint8_t *pRowBits;
    // The list was made here (no list given): it goes with the playback
    // unless Y_DestroyPlayback hands it out.
    int32_t bOwnList;
};

PlaybackRecord *Reach(HPLAYBACK h) {
    if (!h) return nullptr;
    void *p = GlobalLock(h);
    if (!p) return nullptr;
    GlobalUnlock(h); // the block stays locked from its allocation
    return static_cast<PlaybackRecord *>(p);
}

// Can be called when no validation is running: the pointer is tested before the free and cleared
// after it, so a second call frees nothing.
void EndValidation(PlaybackRecord *r) {
    r->bValidating = 0;
    r->nRowsMissing = 0;
    if (r->pRowBits) Y_OsFree(r->pRowBits);
    r->pRowBits = nullptr;
}

// Asked afresh on each use, so frames added during playback count at once. A list that can't be
// read counts as empty, which sends Advance to state 10.
uint32_t FrameCount(const PlaybackRecord *r) {
    uint32_t n = 0;
    if (Y_GetBitmapListCount(r->hList, &n) != YX_OK) return 0;
    return n;
}

// The top of a frame in the target's stored rows.
int StoredTop(const struct_YORL_Bitmap *target, const struct_YORL_Bitmap &frame) {
    // Frame tops count from the upper edge, while a bottom-left target stores its lowest row
    // first. With a target 100 high, a frame at top 10 and 20 high starts at stored row 100 - 10 -
    // 20 = 70.
    return target->nViewPerspective == BOTTOM_LEFT ? target->nHeight - frame.nTop - frame.nHeight : frame.nTop;
}

void Unite(RECT &acc, const RECT &rc) {
    if (rc.left >= rc.right || rc.top >= rc.bottom) return;
    // An empty accumulator is replaced, not merged; otherwise the cleared rectangle 0,0,0,0 would
    // stretch each first area to the corner of the target.
    if (acc.left >= acc.right || acc.top >= acc.bottom) {
        acc = rc;
        return;
    }
    acc.left = std::min(acc.left, rc.left);
    acc.top = std::min(acc.top, rc.top);
    acc.right = std::max(acc.right, rc.right);
    acc.bottom = std::max(acc.bottom, rc.bottom);
}

// Adds the region bounds of `b` (the whole of it without a region), placed
// at (left, top) of the target's display, to the update rectangle in the
// target's stored coordinates.
void AddArea(PlaybackRecord *r, struct_YORL_Bitmap *b, int left, int top) {
    RECT rc;
    RGNXFORM topLeft{TOP_LEFT, 1, 1, 1, 1, 0, 0};
    if (Y_GetBitmapRgnBounds(b, b->nViewPerspective != TOP_LEFT ? &topLeft : nullptr, &rc) != YX_OK) return;
    rc.left += left, rc.right += left, rc.top += top, rc.bottom += top;
    struct_YORL_Bitmap *t = r->pTarget;
    Y_RectToBitmap(t, TOP_LEFT, &rc);
    // Frames may reach past the target. One lying wholly outside comes out inverted, for example
    // left 120 and right 100 in a target 100 wide, and Unite drops it as empty.
    rc.left = std::max<LONG>(rc.left, 0);
    rc.top = std::max<LONG>(rc.top, 0);
    rc.right = std::min<LONG>(rc.right, t->nWidth);
    rc.bottom = std::min<LONG>(rc.bottom, t->nHeight);
    Unite(r->rcUpdate, rc);
}

// Decides whether Render can copy pixel values as they are. Above 8 bits only depth and byte order
// count; up to 8 bits the frame's table must equal the start of the target's, so 16 colours can
// match the first 16 of 256. A table that can't be read counts as different, which leads to a
// conversion.
bool SameColours(struct_YORL_Bitmap *frame, struct_YORL_Bitmap *target) {
    if (frame->nBitsPerPixel != target->nBitsPerPixel) return false;
    if (frame->nBitsPerPixel > 8) return frame->nOrder == target->nOrder;
    const int n = std::max(frame->nColors, 0);
    if (n > target->nColors) return false;
    if (n == 0) return true;
    RGBQUAD a[256] = {}, b[256] = {};
    const int m = std::min(n, 256);
    if (Y_GetBitmapColors(frame, 0, m, a) <= 0 && m) return false;
    if (Y_GetBitmapColors(target, 0, m, b) <= 0 && m) return false;
    for (int i = 0; i < m; ++i)
        if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue)
            return false;
    return true;
}

// States 2 and 3.
uint32_t Render(PlaybackRecord *r, struct_YORL_Bitmap &frame) {
    struct_YORL_Bitmap *t = r->pTarget;
    // The last frame is still receiving rows: nothing is drawn or saved, and staying in state 3
    // makes the next step ask again.
    if (static_cast<uint32_t>(r->nIndex) + 1 == FrameCount(r) && r->bValidating) return 3;

    // Disposal 3 puts back what was under the frame, so the pixels must be copied before anything
    // is drawn. If the copy fails, Saved is left zeroed and Dispose, finding no BITMAP_ALLOCATED
    // flag, skips the restoring.
    if (frame.nDisposalMethod == 3) {
        Y_FreeBitmap(&r->Saved);
        std::memset(&r->Saved, 0, sizeof r->Saved);
        if (Y_CopyBitmapRect(&r->Saved, t, frame.nLeft, StoredTop(t, frame), frame.nWidth, frame.nHeight) != YX_OK)
            std::memset(&r->Saved, 0, sizeof r->Saved);
    }

    // `frame` is this call's copy of the list's handle: its region is
    // replaced by a private one while the transparent colour is cut out.
    const bool transparent = (frame.uFlags & BITMAP_TRANSPARENCY) != 0;
    YorlRgn *kept = frame.pRgn;
    // Frees the private region and puts the list's pointer back. Each exit after the region has
    // been swapped has to run this, or the private region would be leaked.
    auto restore = [&] {
        if (!transparent) return;
        if (frame.pRgn != kept) yx::disp::ReleaseRgn(frame.pRgn);
        frame.pRgn = kept;
    };
    if (transparent) {
        if (kept) {
            YorlRgn *copy = nullptr;
            // Returns 4 as on success: a frame that can't be prepared is left undrawn, but its
            // delay and disposal still take their turn. No restore is needed, as frame.pRgn still
            // equals kept.
            if (Y_CopyYorlRgn(&copy, kept) != YX_OK) return 4;
            frame.pRgn = copy;
        }
        if (Y_SetBitmapRgnColor(&frame, frame.crTransparency, Y_RGN_ANDNOTRGN) != YX_OK) {
            restore();
            return 4;
        }
    }

    struct_YORL_Bitmap converted{};
    struct_YORL_Bitmap *src = &frame;
    const int savedOrder = frame.nOrder;
    if (!SameColours(&frame, t)) {
        RGBQUAD pal[256] = {};
        // The count is held to 256, the size of pal. For targets above 8 bits it is 0, and no
        // palette is passed on.
        const int n = t->nBitsPerPixel <= 8 ? std::clamp(t->nColors, 0, 256) : 0;
        if (n) Y_GetBitmapColors(t, 0, n, pal);
        const uint32_t flags = t->nBitsPerPixel <= 8 ? 0x10010u : (t->nOrder == ORDER_BGR ? 4u : 0u);
        if (Y_ColorResBitmap(&frame, &converted, t->nBitsPerPixel, flags, n ? pal : nullptr, nullptr, n, nullptr,
                             nullptr) != YX_OK) {
            restore();
            return 4;
        }
        src = &converted;
    } else if (frame.nBitsPerPixel <= 8) {
        // the colour tables match: the order of a paletted bitmap means nothing
        frame.nOrder = t->nOrder;
    }
    // source pixels replace the target's inside both regions
    Y_CombineBitmap(t, frame.nLeft, frame.nTop, frame.nWidth, frame.nHeight, src, 0, 0, 0x30);
    frame.nOrder = savedOrder;
    if (src == &converted) Y_FreeBitmap(&converted);

    restore();
    // Runs after restore, so the bounds come from the list's own region and not from the one with
    // the transparent colour cut out, which is already released.
    AddArea(r, &frame, frame.nLeft, frame.nTop);
    return 4;
}

// State 8.
void Dispose(PlaybackRecord *r, struct_YORL_Bitmap &frame) {
    struct_YORL_Bitmap *t = r->pTarget;
    // Disposal 2 fills the frame's rectangle with the background. The fill is confined by
    // narrowing the target's region, done on a copy so that the caller's region comes back
    // unchanged.
    if (frame.nDisposalMethod == 2) {
        YorlRgn *kept = t->pRgn;
        bool ok = true;
        if (kept) {
            YorlRgn *copy = nullptr;
            ok = Y_CopyYorlRgn(&copy, kept) == YX_OK;
            if (ok) t->pRgn = copy;
        }
        if (ok) {
            const RECT rc{frame.nLeft, StoredTop(t, frame), frame.nLeft + frame.nWidth,
                          StoredTop(t, frame) + frame.nHeight};
            // The fill depends on the narrowing having worked; without that check a failure would
            // wipe more of the target than the frame covered.
            if (Y_SetBitmapRgnRect(t, nullptr, &rc, Y_RGN_AND) == YX_OK) Y_FillBitmap(t, t->crBackground);
            if (t->pRgn != kept) yx::disp::ReleaseRgn(t->pRgn);
            t->pRgn = kept;
        }
        AddArea(r, &frame, frame.nLeft, frame.nTop);
    } else if (frame.nDisposalMethod == 3) {
        // Saved is freed and zeroed once used, so the same pixels can't be put back a second time
        // under a later frame.
        if (r->Saved.uFlags & BITMAP_ALLOCATED) {
            Y_CombineBitmap(t, frame.nLeft, frame.nTop, frame.nWidth, frame.nHeight, &r->Saved, 0, 0, 0x30);
            Y_FreeBitmap(&r->Saved);
            std::memset(&r->Saved, 0, sizeof r->Saved);
            AddArea(r, &frame, frame.nLeft, frame.nTop);
        }
    }
}

// Starting from -1 the first call gives index 0. With three frames, going from 2 to 3 reaches the
// count and gives state 10, leaving nIndex at 3 until the next step.
uint32_t Advance(PlaybackRecord *r) {
    ++r->nIndex;
    return static_cast<uint32_t>(r->nIndex) < FrameCount(r) ? 2 : 10;
}

int Step(PlaybackRecord *r) {
    struct_YORL_Bitmap frame{};
    // False before the first frame, past the end, or when the list can't give the item. The states
    // below then pass on without drawing, waiting or disposing, so playback doesn't get stuck.
    const bool have = r->nIndex >= 0 &&
                      Y_GetBitmapListItem(r->hList, static_cast<uint32_t>(r->nIndex), &frame) == YX_OK;
    switch (r->uState) {
    case 0: {
        struct_YORL_Bitmap *t = r->pTarget;
        Y_FillBitmap(t, t->crBackground);
        AddArea(r, t, t->nLeft, t->nTop);
        r->uState = 1;
        break;
    }
    case 1:
    // Falls to the next frame or to 10. A frame with a delay and no user input thus runs 2, 4, 6,
    // 8, 9 and then 2 again for its successor.
    case 9: r->uState = Advance(r); break;
    case 2:
    case 3:
        if (have) r->uState = Render(r, frame);
        else r->uState = 4;
        break;
    case 4:
        if (!have) {
            r->uState = 8;
        } else if (frame.nDelay != 0) {
            r->uWaitStart = GetTickCount();
            r->uState = (frame.uFlags & BITMAP_WAITUSERINPUT) ? 7 : 6;
        } else {
            r->uState = (frame.uFlags & BITMAP_WAITUSERINPUT) ? 5 : 8;
        }
        break;
    // Waits for the user without a time limit: stepping never leaves this state, only
    // Y_CancelPlaybackWait or Y_SetPlaybackIndex does.
    case 5: break;
    case 6:
    case 7:
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (!have || GetTickCount() - r->uWaitStart >= static_cast<uint32_t>(frame.nDelay)) r->uState = 8;
        break;
    case 8:
        if (have) Dispose(r, frame);
        r->uState = 9;
        break;
    case 10:
        // The loop restarts by drawing frame 0 directly; the background isn't filled again, as
        // that belongs to state 0.
        r->nIndex = 0;
        r->uState = 2;
        break;
    default: r->uState = 0; break;
    }
    return YX_OK;
}

} // namespace

// Keeps the target's pointer, not a copy, so the bitmap must outlive the playback. A null hList
// makes an empty list, to be filled by Y_AppendPlayback. The handle is handed out only once
// everything has succeeded.
YX_API int Y_CreatePlayback(HPLAYBACK *phPlayback, struct_YORL_Bitmap *pTarget, HBITMAPLIST hList) try {
    if (!phPlayback) return YX_ERR_PARAMETER;
    *phPlayback = nullptr;
    if (!pTarget || !(pTarget->uFlags & BITMAP_ALLOCATED)) return YX_ERR_PARAMETER;
    auto *r = static_cast<PlaybackRecord *>(Y_OsAllocInit(sizeof(PlaybackRecord), 1));
    if (!r) return YX_ERR_NO_MEMORY;
    HPLAYBACK h = GlobalHandle(r);
    if (!h) {
        Y_OsFree(r);
        return YX_ERR_NO_MEMORY;
    }
    if (!hList) {
        const int st = Y_CreateBitmapList(&hList);
        if (st != YX_OK) {
            Y_OsFree(r);
            return st;
        }
        r->bOwnList = 1;
    }
    // Saved, the update rectangle and the validation fields aren't set here; the code relies on
    // the allocation starting them at zero.
    r->nIndex = -1;
    r->uState = 0;
    r->pTarget = pTarget;
    r->hList = hList;
    *phPlayback = h;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DestroyPlayback(HPLAYBACK hPlayback, HBITMAPLIST *phList) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    Y_FreeBitmap(&r->Saved);
    if (phList)
        *phList = r->hList;
    else if (r->bOwnList)
        Y_DestroyBitmapList(r->hList); // nobody else can reach a list made here
    EndValidation(r);
    Y_OsFree(r);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ProcessPlayback(HPLAYBACK hPlayback, uint32_t *puState) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    Step(r);
    // Reports the state the next call will act on, not the one just carried out: the first call
    // fills the target and answers 1.
    if (puState) *puState = r->uState;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPlaybackState(HPLAYBACK hPlayback, uint32_t *puState) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r || !puState) return YX_ERR_PARAMETER;
    *puState = r->uState;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPlaybackIndex(HPLAYBACK hPlayback, int *pnIndex) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r || !pnIndex) return YX_ERR_PARAMETER;
    *pnIndex = r->nIndex;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPlaybackDelay(HPLAYBACK hPlayback, uint32_t *puDelay) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r || !puDelay) return YX_ERR_PARAMETER;
    *puDelay = 0;
    // Only the timed waits have time left; other states answer 0, and so does a delay that has run
    // out but hasn't been stepped past. With a delay of 100 and 30 ms spent the answer is 70.
    if (r->uState != 6 && r->uState != 7) return YX_OK;
    struct_YORL_Bitmap frame{};
    if (r->nIndex < 0 || Y_GetBitmapListItem(r->hList, static_cast<uint32_t>(r->nIndex), &frame) != YX_OK)
        return YX_OK;
    const uint32_t spent = GetTickCount() - r->uWaitStart;
    const auto delay = static_cast<uint32_t>(frame.nDelay);
    if (spent < delay) *puDelay = delay - spent;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_CancelPlaybackWait(HPLAYBACK hPlayback) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    // Goes to 8 rather than to the next frame, so the disposal still happens. Outside a wait this
    // changes nothing and still succeeds.
    if (r->uState >= 5 && r->uState <= 7) r->uState = 8;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPlaybackUpdateRect(HPLAYBACK hPlayback, RECT *pRect, int bClear) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    // The rectangle is in the target's stored rows and is read before it is cleared, so one call
    // can do both.
    if (pRect) *pRect = r->rcUpdate;
    if (bClear) r->rcUpdate = RECT{0, 0, 0, 0};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ClearPlaybackUpdateRect(HPLAYBACK hPlayback) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    r->rcUpdate = RECT{0, 0, 0, 0};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetPlaybackIndex(HPLAYBACK hPlayback, int nIndex) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    // The frame count itself is accepted and means the end of the list, past the last frame; -1
    // means before the first.
    if (nIndex < -1 || static_cast<int64_t>(nIndex) > static_cast<int64_t>(FrameCount(r))) return YX_ERR_PARAMETER;
    // Must come before the loop: a last frame held in state 3 would keep nIndex from growing, and
    // a seek past it would never end.
    EndValidation(r);
    // Frames build on one another, so going back means replaying from the filled background. The
    // loop then stops on reaching the index, with that frame in state 2 and not yet drawn.
    if (nIndex < r->nIndex) {
        Y_FreeBitmap(&r->Saved);
        std::memset(&r->Saved, 0, sizeof r->Saved);
        r->uState = 0;
        r->nIndex = -1;
    }
    while (r->nIndex < nIndex) {
        const int st = Y_ProcessPlayback(hPlayback, nullptr);
        if (st != YX_OK) return st;
        // Skips the waits while seeking; state 5 in particular would otherwise hold the loop
        // forever.
        if (r->uState >= 5 && r->uState <= 7) r->uState = 8;
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_AppendPlayback(HPLAYBACK hPlayback, struct_YORL_Bitmap *pBitmap) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED) || pBitmap->nHeight <= 0) return YX_ERR_BITMAP;
    EndValidation(r);
    r->pRowBits = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(pBitmap->nHeight), 1));
    if (!r->pRowBits) return YX_ERR_NO_MEMORY;
    r->nRowsMissing = pBitmap->nHeight;
    // Set before the insertion so that the new frame counts as incomplete from the start; a failed
    // insertion takes it back.
    r->bValidating = 1;
    int st = Y_InsertBitmapListItem(r->hList, static_cast<uint32_t>(-1), pBitmap);
    if (st != YX_OK) {
        EndValidation(r);
        return st;
    }
    const uint32_t last = FrameCount(r) - 1;
    struct_YORL_Bitmap item{};
    if (Y_GetBitmapListItem(r->hList, last, &item) == YX_OK) {
        Y_ReleaseBitmap(&item);
        Y_SetBitmapListItem(r->hList, last, &item);
    }
    // Playback had run off the end, so it goes on with the new frame instead of looping. With
    // three frames nIndex stood at 3, which is now the index of the fourth.
    if (r->uState == 10) r->uState = 2;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ValidatePlaybackLines(HPLAYBACK hPlayback, int nFirstRow, int nRowCount) try {
    PlaybackRecord *r = Reach(hPlayback);
    if (!r) return YX_ERR_PARAMETER;
    if (!r->bValidating || !r->pRowBits) return YX_OK;
    const uint32_t n = FrameCount(r);
    struct_YORL_Bitmap last{};
    if (!n || Y_GetBitmapListItem(r->hList, n - 1, &last) != YX_OK) return YX_OK;
    const int64_t first = std::max(nFirstRow, 0);
    // The sum is made in 64 bits so that a large count can't overflow. First row -2 with count 5
    // covers rows 0 to 2.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(nFirstRow) + nRowCount, last.nHeight);
    for (int64_t row = first; row < end; ++row) {
        uint8_t &byte = r->pRowBits[row / 8];
        const auto bit = static_cast<uint8_t>(0x80u >> (row % 8));
        // A row reported twice is counted once, so nRowsMissing reaches 0 only when each row has
        // come in. Row 10 is bit 0x20 of byte 1.
        if (byte & bit) continue;
        byte |= bit;
        if (--r->nRowsMissing == 0) {
            EndValidation(r);
            // EndValidation has just freed the row bits, so the loop may not touch them again.
            break;
        }
    }
    return YX_OK;
} YX_CATCH(-1)
