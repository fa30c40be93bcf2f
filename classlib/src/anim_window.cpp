// YAnimationWindow: the frames of an animation in a bitmap list, one shown
// in the window at a time (borrowed from the list), their playback
// settings, GIF saving, and playback by the window's timer or while the
// file loads.
#include "bitmap_internal.h"
#include "notify_internal.h"

#include <yx/classlib/animwindow.h>
#include <yx/classlib/dialog.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace yx::classlib;

// Static, so shared by every YAnimationWindow: while one window plays a file as it loads,
// PlayWhileLoad refuses a second and OnFileDropped ignores dropped files in all of them.
int YAnimationWindow::m_bLoadPlayback = 0;
YBase *(*YAnimationWindow::m_pfnCreate[16])() = {};

namespace {

// Timer id of the playback tick. PlayAnimation and AnimationTimer arm it, and the window procedure
// must test for the same value, since other timers may belong to the base class.
constexpr UINT_PTR kPlayTimer = 0x1000;
constexpr int kAwBadIndex = -13;
constexpr int kNoValidAnimation = -9;
// Status of a step cut short by StopAnimation. PlayProcessing returns it, PlayCallback passes it
// unrecorded to the file loader, and PlayWhileLoad gives it to its caller.
constexpr int kStopped = -100;
constexpr int kAwNotRegistered = -1001;
constexpr int kNoList = -1016;
constexpr int kAlreadyPlaying = -1036;
constexpr int kRunning = -1037;
constexpr int kListMissing = -1053;
constexpr int kNotAnimation = -1054;
// Stands for all frames in the per-frame setters. It equals UINT(-1), so a shown-frame value of -1
// (no frame) cast to UINT matches it too; ResetBitmap, ReadFrame and Move treat it as no valid
// index.
constexpr UINT kEveryFrame = 0xFFFFFFFFu;
// Indexed by the event numbers 0 to 4 that the Move...Frame methods raise, so the order here must
// match first, last, next, previous, move-to.
constexpr UINT kMoveMessages[5] = {AWN_FIRSTFRAME, AWN_LASTFRAME, AWN_NEXTFRAME, AWN_PREVIOUSFRAME, AWN_MOVETOFRAME};

// A palette entry named by a background value whose high byte is 1.
COLORREF BackgroundOf(COLORREF value, const RGBQUAD *palette) {
    // For example 0x01000005 yields the colour of palette[5], while 0x00FF8040 is already a colour
    // and comes back unchanged. The 0xFF mask keeps the index inside a 256-entry palette.
    if ((value >> 24) != 1) return value;
    const RGBQUAD &q = palette[value & 0xFF];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

} // namespace

YAnimationWindow::YAnimationWindow() { InitializeClass(); }

YAnimationWindow::YAnimationWindow(HWND hParent, YBitmapList *pBitmapList, UINT bAutoAnimate, int nId,
                                   unsigned long ulStyle, int nX, int nY, int nWidth, int nHeight)
    : YBitmapWindow(hParent, nId, ulStyle, nX, nY, nWidth, nHeight) {
    // InitializeClass has to run before SetBitmapList, which reads the list pointer and shown
    // frame, and m_bAutoAnimate must be set before it too, because SetBitmapList may start
    // playback at its end. The 0 and 4 passed as depth and colour order are replaced by the first
    // frame's own values when the list has frames.
    InitializeClass();
    m_bAutoAnimate = int(bAutoAnimate);
    if (m_hWnd) UpdateWindow(m_hWnd);
    SetBitmapList(pBitmapList, nullptr, 0, 4);
}

YAnimationWindow *YAnimationWindow::Yorl_CreateYAnimationWindow() { return new (std::nothrow) YAnimationWindow; }

void YAnimationWindow::InitializeClass() {
    memset(&m_FileInfo, 0, sizeof m_FileInfo);
    m_hPlayback = nullptr;
    m_pBitmapList = nullptr;
    m_nPlayMode = 0;
    m_nSavedToolType = 0;
    m_bPlayWhileLoad = 0;
    m_nShownFrame = 0;
    m_nPlaybackState = 0;
    m_bAutoAnimate = m_bAutoLoop = m_bLoop = m_bAnimateEvent = 0;
    m_bPlaying = m_bSwapping = m_bStopRequested = m_bValidAnimation = 0;
    m_crBackground = 0;
    m_nBitsPerPixel = 8;
    m_nColorOrder = 0;
    // Two members share this name. The window's own m_pBitmapList is the list it owns; the base's
    // copy tells which list the bitmap now in the window was taken from, and is null when it came
    // from none.
    YBitmapBase::m_pBitmapList = nullptr;
    m_nListIndex = -1;
}

YAnimationWindow::~YAnimationWindow() {
    // StopAnimation only sets a flag, so the timer is killed here to keep a tick from reaching a
    // dying window. The playback is destroyed before the list and the canvas because it was
    // created over them.
    if (m_bPlaying && m_nPlayMode == 2) {
        if (m_hWnd) KillTimer(m_hWnd, kPlayTimer);
        StopAnimation();
    }
    // Releases the class-wide flag, otherwise a window destroyed in the middle of a loading
    // playback could block that mode for the others.
    if (m_nPlayMode == 1 && m_bPlayWhileLoad) m_bLoadPlayback = 0;
    if (m_hPlayback && _pY_DestroyPlayback) _pY_DestroyPlayback(m_hPlayback, nullptr);
    m_hPlayback = nullptr;
    m_bPlaying = 0;
    DestroyBitmapList();
    // an empty list object too: it is the window's
    delete std::exchange(m_pBitmapList, nullptr);
    m_Canvas.Free();
}

// ---- companions -----------------------------------------------------------------

YBase *YAnimationWindow::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
    // Looks in this class's own creator table and passes the base class's manager along as the
    // next one to ask.
    return ManagedBy(m_pfnCreate, nType, pOwner, ppfnCreate, &YBitmapWindow::Yorl_ObjectManager);
}

// This and the accessors below differ only in the object type they ask for. The result is a plain
// YBase pointer that may be null, so callers cast it and check, as DoModalColorResItems does.
YBase *YAnimationWindow::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YAnimationWindow::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YAnimationWindow::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YAnimationWindow::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YAnimationWindow::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YAnimationWindow::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YAnimationWindow::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YAnimationWindow::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YAnimationWindow::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YAnimationWindow::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YAnimationWindow::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YAnimationWindow::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YAnimationWindow::VectorMemoryFile() {
    return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr);
}
YBase *YAnimationWindow::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YAnimationWindow::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YAnimationWindow::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

// ---- events ---------------------------------------------------------------------

void YAnimationWindow::AnimateEvent(int, int) {}

// Tells the parent window about an event. Numbers 0 to 4 have messages of their own; the rest,
// such as 5 for start, 6 for end or 17 for a new loop, travel as AWN_ANIMATE with the number in
// the record. The record lives on this stack frame, so a receiver must copy what it wants to keep.
void YAnimationWindow::SendAnimate(int nEvent, int nIndex) {
    if (!m_bOwnWindow || !m_hWnd) return;
    const UINT code = nEvent >= 0 && nEvent <= 4 ? kMoveMessages[nEvent] : UINT(AWN_ANIMATE);
    AWNOTIFY info{m_hWnd, this, nEvent, nIndex};
    SendToParent(m_hWnd, code, reinterpret_cast<LPARAM>(&info));
}

void YAnimationWindow::RaiseEvent(int nEvent, int nIndex, int nStatus) {
    // The AnimateEvent hook runs only when enabled, for moves (0 to 4) only if they succeeded, and
    // not above 16. The parent is notified even of a failed move.
    const bool hook = nEvent <= 4 ? nStatus == 1 && m_bAnimateEvent : nEvent <= 16 && m_bAnimateEvent;
    if (hook) AnimateEvent(nEvent, nIndex);
    // Code run by the hook may have destroyed this object, so it is looked up as live before
    // members are touched again.
    if (IsLiveBitmap(this)) SendAnimate(nEvent, nIndex);
}

// ---- settings ---------------------------------------------------------------------

int YAnimationWindow::Playing() {
    // Guard for setters that return the previous setting and so have no room for an error code:
    // they return 0 and the reason is left in the recorded error.
    if (!m_bPlaying) return 0;
    RecordError(kRunning);
    return 1;
}

// Returns the previous setting. A 0 can therefore mean either that it was off or that playback
// refused the change; only the recorded error tells them apart.
UINT YAnimationWindow::EnableAutoAnimate(UINT uEnable) {
    if (Playing()) return 0;
    return UINT(std::exchange(m_bAutoAnimate, int(uEnable)));
}
UINT YAnimationWindow::IsAutoAnimateEnabled() { return UINT(m_bAutoAnimate); }

UINT YAnimationWindow::EnableAutoLoop(UINT uEnable) {
    if (Playing()) return 0;
    return UINT(std::exchange(m_bAutoLoop, int(uEnable)));
}
UINT YAnimationWindow::IsAutoLoopEnabled() { return UINT(m_bAutoLoop); }

UINT YAnimationWindow::EnableLoop(UINT uEnable) {
    if (Playing()) return 0;
    // While auto loop is on the stored value is forced to 1, so EnableLoop(0) has no effect until
    // auto loop is turned off.
    return UINT(std::exchange(m_bLoop, m_bAutoLoop ? 1 : int(uEnable)));
}
UINT YAnimationWindow::IsLoopEnabled() { return UINT(m_bLoop); }

// Can be changed during playback, unlike its neighbours: Load reads it to choose between playing
// as the file arrives and loading all frames first.
UINT YAnimationWindow::EnablePlayWhileLoad(UINT uEnable) { return UINT(std::exchange(m_bPlayWhileLoad, int(uEnable))); }
UINT YAnimationWindow::IsPlayWhileLoadEnabled() { return UINT(m_bPlayWhileLoad); }

UINT YAnimationWindow::EnableAnimateEvent(UINT uEnable) {
    // Returns 1 for success instead of the previous setting, and 0 during playback without
    // recording an error.
    if (m_bPlaying) return 0;
    m_bAnimateEvent = int(uEnable);
    return 1;
}

void YAnimationWindow::SetBackgroundColor(COLORREF crColor) { m_crBackground = crColor; }
COLORREF YAnimationWindow::GetBackgroundColor() { return m_crBackground; }
int YAnimationWindow::GetAnimationBitsPerPixel() { return m_nBitsPerPixel; }
int YAnimationWindow::GetAnimationColorOrder() { return m_nColorOrder; }
int YAnimationWindow::GetAnimationWidth() { return m_pBitmapList ? m_pBitmapList->GetGlobalWidth() : 0; }
int YAnimationWindow::GetAnimationHeight() { return m_pBitmapList ? m_pBitmapList->GetGlobalHeight() : 0; }
HWND YAnimationWindow::GetAnimationWindow() { return m_hWnd; }

// ---- the frame list ----------------------------------------------------------------

int YAnimationWindow::ResetBitmap(UINT uIndex) {
    // Gives the window's bitmap back to the list at uIndex. Having no list, no frame or no image
    // counts as success because there is nothing to return. m_nShownFrame is left as it is, so the
    // caller must update it.
    if (!m_pBitmapList || uIndex == kEveryFrame || !IsAllocated()) return 1;
    return m_pBitmapList->SetItem(uIndex, this, 0, nullptr);
}

int YAnimationWindow::DestroyBitmapList() {
    // An empty list is left in place, object included, which is why callers follow this with a
    // delete of m_pBitmapList when they need it gone. The shown frame is returned first so that
    // the list frees it along with the others.
    if (!m_pBitmapList || m_pBitmapList->GetItemsCount() == 0) return 1;
    if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
    delete m_pBitmapList;
    m_pBitmapList = nullptr;
    return 1;
}

int YAnimationWindow::SetBitmapList(YBitmapList *pBitmapList, YBitmapList **ppKeep, int nBitsPerPixel,
                                    int nColorOrder) {
    // Replaces the list with one built from pBitmapList. The order matters: return the shown
    // frame, dispose of the old list, build the new one, clear the window's bitmap and its list
    // links, then show frame 0.
    if (m_bPlaying) return Recorded(kRunning);
    CancelRgn();
    // the shown frame goes back to the list it came from, whoever keeps it
    if (m_pBitmapList && m_nShownFrame != -1 && YBitmapBase::m_pBitmapList == m_pBitmapList)
        ResetBitmap(UINT(m_nShownFrame));
    // With ppKeep the old list passes to the caller, who must delete it; without it the list is
    // destroyed here, and the second delete covers a list that had no frames.
    if (ppKeep) {
        *ppKeep = std::exchange(m_pBitmapList, nullptr);
    } else {
        DestroyBitmapList();
        delete std::exchange(m_pBitmapList, nullptr);
    }
    m_pBitmapList = new (std::nothrow) YBitmapList(pBitmapList);
    if (!m_pBitmapList) return Recorded(kListMissing);
    m_nBitsPerPixel = nBitsPerPixel;
    m_nColorOrder = nColorOrder;
    if (m_pBitmapList->HasGlobalBackground()) m_crBackground = COLORREF(m_pBitmapList->GetBackgroundColor());
    if (IsAllocated()) Free();
    YBitmapBase::m_pBitmapList = nullptr;
    m_nListIndex = -1;
    m_nShownFrame = -1;
    const UINT count = m_pBitmapList->IsCreated() ? m_pBitmapList->GetItemsCount() : 0;
    m_bValidAnimation = count > 1 ? 1 : 0;
    if (count > 0) {
        // The window holds no image at this point, so Move's attempt to return frame 0 does
        // nothing. Passing 1 makes Move take depth and colour order from the frame, replacing the
        // arguments.
        m_nShownFrame = 0;
        Move(0, 1);
    }
    PrepareNewAnimation();
    return Recorded(1);
}

void YAnimationWindow::PrepareNewAnimation() {
    if (m_bAutoLoop) m_bLoop = 1;
    // SendMessageA returns only after AWM_START was handled, so playback has been set up when this
    // returns. A wParam of 0 selects PlayAnimation, which turns down a list with fewer than two
    // frames.
    if (m_bAutoAnimate && m_hWnd) SendMessageA(m_hWnd, AWM_START, 0, 0);
}

int YAnimationWindow::InsertFrame(YBitmapBase *pBitmap, UINT uIndex) {
    // The first insertion creates the list on demand. A list whose Create fails is deleted at
    // once, so m_pBitmapList is either null or usable. The inserted frame is not shown, and the
    // animation becomes valid from the second frame on.
    if (!m_pBitmapList) {
        m_pBitmapList = new (std::nothrow) YBitmapList;
        if (!m_pBitmapList || m_pBitmapList->Create() != 1) {
            delete std::exchange(m_pBitmapList, nullptr);
            return Recorded(kListMissing);
        }
    }
    if (m_bPlaying) return Recorded(kRunning);
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotABitmap);
    const int status = m_pBitmapList->InsertItem(pBitmap, uIndex);
    if (status == 1) m_bValidAnimation = m_pBitmapList->GetItemsCount() > 1 ? 1 : 0;
    return Recorded(status);
}

int YAnimationWindow::RemoveFrame(UINT uIndex, YBitmapBase *pBitmap) {
    if (m_bPlaying) return Recorded(kRunning);
    if (!m_pBitmapList) return Recorded(kListMissing);
    if (uIndex >= m_pBitmapList->GetItemsCount()) return Recorded(kAwBadIndex);
    const bool shown = int(uIndex) == m_nShownFrame;
    const bool current = uIndex == m_pBitmapList->GetCurrentIndex();
    // A shown frame must be back in the list before it can be removed, otherwise the window would
    // go on holding an image that is no longer in the list.
    if (shown) ResetBitmap(uIndex);
    // Receives the removed frame when the caller gave no bitmap for it, and goes out of scope with
    // it at the end of this method.
    YBitmapBase discard;
    const int status = m_pBitmapList->RemoveItem(uIndex, pBitmap ? pBitmap : &discard);
    if (status == 1) {
        const UINT count = m_pBitmapList->GetItemsCount();
        // The current index steps to the frame before the removed one: removing 2 selects 1.
        // Removing 0 selects 1 if two or more frames remain, else 0; the minimum keeps the index
        // inside the shortened list.
        if (current && count > 0) m_pBitmapList->SetCurrentIndex(uIndex == 0 ? std::min(1u, count - 1) : uIndex - 1);
        if (shown) {
            // Set to -1 first so that Move does not try to return the removed frame to the list.
            m_nShownFrame = -1;
            if (count > 0) Move(m_pBitmapList->GetCurrentIndex(), 0);
        } else if (m_nShownFrame > int(uIndex)) {
            // the list moved the shown frame down one place
            --m_nShownFrame;
            m_nListIndex = m_nShownFrame;
        }
        m_bValidAnimation = count > 1 ? 1 : 0;
    } else if (shown) {
        // The removal failed after the frame had been given back, so the window takes it again.
        Move(uIndex, 0);
    }
    return Recorded(status);
}

UINT YAnimationWindow::GetCount() { return m_pBitmapList && m_pBitmapList->IsCreated() ? m_pBitmapList->GetItemsCount() : 0; }
UINT YAnimationWindow::GetCurrentIndex() { return m_pBitmapList ? m_pBitmapList->GetCurrentIndex() : 0; }

// The window's own bitmap holds a frame of its list.
static bool Borrowed(YAnimationWindow *w, YBitmapList *list, int shown) {
    return list && shown != -1 && w->IsAllocated();
}

int YAnimationWindow::GetAt(UINT uIndex, YBitmapBase *pBitmap, UINT uFlags) {
    // Lends a frame to the caller's object. It needs a frame in the window that came from the
    // current list, and each successful call should be followed by SetAt with the same index,
    // above all for the shown frame.
    if (!Borrowed(this, m_pBitmapList, m_nShownFrame) || YBitmapBase::m_pBitmapList != m_pBitmapList)
        return kClassNotReady;
    if (int(uIndex) != m_nShownFrame) return m_pBitmapList->GetItem(uIndex, pBitmap, uFlags);
    // the shown frame: the window's view (with its changes) goes back to
    // the list and the caller's object shows it until SetAt
    ResetBitmap(uIndex);
    const int status = m_pBitmapList->GetItem(uIndex, pBitmap, uFlags);
    // If the caller could not get the frame, the window takes it back instead of staying empty.
    if (status != 1) m_pBitmapList->GetItem(uIndex, this, 0);
    return status;
}

int YAnimationWindow::SetAt(UINT uIndex, YBitmapBase *pBitmap, UINT uFlags) {
    if (!m_pBitmapList) return kClassNotReady;
    // The shown frame's index with nothing allocated in the window is the state GetAt leaves
    // behind. The caller's bitmap goes back to the list and the window borrows the frame again,
    // even if SetItem failed, so that it does not stay blank.
    if (int(uIndex) == m_nShownFrame && !IsAllocated()) {
        const int status = m_pBitmapList->SetItem(uIndex, pBitmap, uFlags, nullptr);
        m_pBitmapList->GetItem(uIndex, this, 0);
        return status;
    }
    if (!Borrowed(this, m_pBitmapList, m_nShownFrame) || YBitmapBase::m_pBitmapList != m_pBitmapList)
        return kClassNotReady;
    return m_pBitmapList->SetItem(uIndex, pBitmap, uFlags, nullptr);
}

// ---- per-frame settings ------------------------------------------------------------

template <class Change> int YAnimationWindow::ForFrames(UINT uIndex, Change change) {
    // Applies a change to one frame, or to 0 up to count - 1 for kEveryFrame, by borrowing each
    // with GetAt, editing its handle in place and returning it with SetAt. A single index is not
    // range-checked here; GetAt's status reports a bad one.
    const UINT count = GetCount();
    UINT first = uIndex, last = uIndex;
    if (uIndex == kEveryFrame) {
        // Needed before the subtraction: with no frames, count - 1 would wrap to 0xFFFFFFFF and
        // the loop below could not end by its own condition.
        if (count == 0) return Recorded(kListMissing);
        first = 0;
        last = count - 1;
    }
    CancelRgn();
    for (UINT i = first; i <= last; ++i) {
        YBitmapBase frame;
        const int status = GetAt(i, &frame, 0);
        // Stops at the first frame that cannot be borrowed; frames already handled keep their new
        // setting.
        if (status != 1) return Recorded(status);
        change(*frame.GetHandle());
        SetAt(i, &frame, 0);
    }
    return Recorded(1);
}

template <class Read> int YAnimationWindow::ReadFrame(UINT uIndex, Read read) {
    // The reading counterpart of ForFrames for one frame. Even a read borrows the frame and must
    // give it back, since the shown frame leaves the window meanwhile. The callback does not run
    // on failure, so output values stay as the caller set them.
    if (!m_pBitmapList) return Recorded(kListMissing);
    if (uIndex == kEveryFrame) return Recorded(kAwBadIndex);
    YBitmapBase frame;
    const int status = GetAt(uIndex, &frame, 0);
    if (status != 1) return Recorded(status);
    read(*frame.GetHandle());
    SetAt(uIndex, &frame, 0);
    return Recorded(1);
}

int YAnimationWindow::SetDelay(int nDelay, UINT uIndex) {
    if (m_bPlaying) return Recorded(kRunning);
    if (nDelay < 0) return Recorded(kAwBadIndex);
    return ForFrames(uIndex, [&](struct_YORL_Bitmap &b) { b.nDelay = nDelay; });
}

int YAnimationWindow::GetDelay(UINT uIndex) {
    int delay = 0;
    // Failure and a real delay of 0 look the same to the caller; the recorded error tells which it
    // was.
    return ReadFrame(uIndex, [&](struct_YORL_Bitmap &b) { delay = b.nDelay; }) == 1 ? delay : 0;
}

int YAnimationWindow::SetDisposalMethod(UINT uMethod, UINT uIndex) {
    if (m_bPlaying) return Recorded(kRunning);
    // Accepts 0 to 3. The value is unsigned, so a negative argument becomes a large number and is
    // refused too.
    if (uMethod > 3) return kAwBadIndex;
    return ForFrames(uIndex, [&](struct_YORL_Bitmap &b) { b.nDisposalMethod = int32_t(uMethod); });
}

int YAnimationWindow::GetDisposalMethod(UINT uIndex) {
    int method = 0;
    return ReadFrame(uIndex, [&](struct_YORL_Bitmap &b) { method = b.nDisposalMethod; }) == 1 ? method : 0;
}

int YAnimationWindow::SetPosition(int nLeft, int nTop, UINT uIndex) {
    if (m_bPlaying) return Recorded(kRunning);
    return ForFrames(uIndex, [&](struct_YORL_Bitmap &b) {
        b.nLeft = nLeft;
        b.nTop = nTop;
    });
}

int YAnimationWindow::GetPosition(int *pnLeft, int *pnTop, UINT uIndex) {
    // Either pointer may be null if only one coordinate is wanted, but not both.
    if (!pnLeft && !pnTop) return Recorded(kAwBadIndex);
    return ReadFrame(uIndex, [&](struct_YORL_Bitmap &b) {
        if (pnLeft) *pnLeft = b.nLeft;
        if (pnTop) *pnTop = b.nTop;
    });
}

int YAnimationWindow::EnableTransparency(UINT bEnable, COLORREF crTransparent, UINT uIndex) {
    if (m_bPlaying) return Recorded(kRunning);
    return ForFrames(uIndex, [&](struct_YORL_Bitmap &b) {
        // Only the lowest bit of bEnable counts, so 1 and 3 enable while 2 disables. The colour is
        // stored in either case.
        b.uFlags = (bEnable & 1) ? b.uFlags | BITMAP_TRANSPARENCY : b.uFlags & ~BITMAP_TRANSPARENCY;
        b.crTransparency = crTransparent;
    });
}

int YAnimationWindow::IsTransparencyEnabled(UINT *pbEnabled, COLORREF *pcrColor, UINT uIndex) {
    return ReadFrame(uIndex, [&](struct_YORL_Bitmap &b) {
        if (pbEnabled) *pbEnabled = (b.uFlags & BITMAP_TRANSPARENCY) ? 1 : 0;
        if (pcrColor) *pcrColor = b.crTransparency;
    });
}

int YAnimationWindow::WaitForUserInput(UINT bWait, UINT uIndex) {
    if (m_bPlaying) return Recorded(kRunning);
    return ForFrames(uIndex, [&](struct_YORL_Bitmap &b) {
        b.uFlags = (bWait & 1) ? b.uFlags | BITMAP_WAITUSERINPUT : b.uFlags & ~BITMAP_WAITUSERINPUT;
    });
}

int YAnimationWindow::IsWaitingForUserInput(UINT uIndex) {
    int waiting = 0;
    const int status = ReadFrame(uIndex, [&](struct_YORL_Bitmap &b) { waiting = (b.uFlags & BITMAP_WAITUSERINPUT) ? 1 : 0; });
    // Unlike GetDelay, a failure comes back as its error code, so callers should compare with 1
    // and not just test for non-zero.
    return status == 1 ? waiting : status;
}

// ---- navigation -------------------------------------------------------------------------

void YAnimationWindow::ApplyZoomAgain() {
    // Run after the window's bitmap is swapped, so that the zoom in force is worked out again for
    // the new image. Mode 5 goes through its percentage, which setting the mode alone would not
    // pass on.
    if (!m_hWnd || !IsAllocated()) return;
    if (m_uZoomMode == 5) SetZoomPercent(GetZoomPercent());
    else SetZoomMode(m_uZoomMode, 1);
}

int YAnimationWindow::Move(UINT uIndex, UINT bTakeFormat) {
    // Shows another frame, and most other methods rely on it. It selects the index in the list,
    // returns the frame now shown and borrows the new one. Code ending a playback must clear
    // m_bPlaying first, or this refuses.
    if (m_bPlaying) return Recorded(kRunning);
    if (!m_pBitmapList) return Recorded(kClassNotReady);
    const UINT count = GetCount();
    if (uIndex == kEveryFrame || (count > 0 && uIndex >= count)) return Recorded(kAwBadIndex);
    int status = m_pBitmapList->SetCurrentIndex(uIndex);
    // Leaves before the shown frame is returned, so a refused index does not disturb what the
    // window displays.
    if (status != 1) return status;
    CancelRgn();
    if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
    status = m_pBitmapList->GetItem(uIndex, this, 0);
    if (status == 1) m_nShownFrame = int(uIndex);
    // Takes the list's depth and colour order from this frame. It also sets the valid flag for a
    // single frame, which is why IsValidAnimation checks the count as well.
    if (status == 1 && bTakeFormat) {
        m_nBitsPerPixel = GetHandle()->nBitsPerPixel;
        m_nColorOrder = GetHandle()->nOrder;
        m_bValidAnimation = 1;
    }
    ApplyZoomAgain();
    return Recorded(status);
}

int YAnimationWindow::MoveFirstFrame() {
    const int status = Move(0, 0);
    RaiseEvent(0, 0, status);
    return status;
}

int YAnimationWindow::MoveLastFrame() {
    const UINT count = GetCount();
    const UINT last = count ? count - 1 : 0;
    const int status = Move(last, 0);
    RaiseEvent(1, int(last), status);
    return status;
}

int YAnimationWindow::MoveNextFrame() {
    const UINT next = GetCurrentIndex() + 1;
    // No wrap at the end: with 3 frames and index 2 current, next is 3, Move answers kAwBadIndex
    // and the picture stays. The parent is still told, with index 3.
    const int status = Move(next, 0);
    RaiseEvent(2, int(next), status);
    return status;
}

int YAnimationWindow::MovePreviousFrame() {
    // At frame 0 this wraps to 0xFFFFFFFF, which Move rejects as kEveryFrame; the event then
    // carries index -1.
    const UINT previous = GetCurrentIndex() - 1;
    const int status = Move(previous, 0);
    RaiseEvent(3, int(previous), status);
    return status;
}

int YAnimationWindow::MoveToFrame(UINT uIndex) {
    const int status = Move(uIndex, 0);
    RaiseEvent(4, int(uIndex), status);
    return status;
}

int YAnimationWindow::IsValidAnimation() { return m_pBitmapList && m_bValidAnimation && GetCount() > 1 ? 1 : 0; }
int YAnimationWindow::IsFirstFrame() { return !m_bPlaying && IsValidAnimation() && GetCurrentIndex() == 0 ? 1 : 0; }
int YAnimationWindow::IsLastFrame() {
    return !m_bPlaying && IsValidAnimation() && GetCurrentIndex() == GetCount() - 1 ? 1 : 0;
}
int YAnimationWindow::IsNextFrameAvailable() {
    return !m_bPlaying && IsValidAnimation() && GetCurrentIndex() + 1 < GetCount() ? 1 : 0;
}
int YAnimationWindow::IsPreviousFrameAvailable() { return IsValidAnimation() && GetCurrentIndex() > 0 ? 1 : 0; }

// ---- files ----------------------------------------------------------------------------------

int YAnimationWindow::Load(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (m_bPlaying) return Recorded(kRunning);
    // The caller's file information is reused only if it is complete and counts more than one
    // page; otherwise the file is queried, because the choice between still image and animation
    // depends on the page count.
    if (pInfo && (pInfo->Flags & FILEINFO_COMPLETE) && pInfo->TotalPages > 1) {
        m_FileInfo = *pInfo;
    } else {
        const int status = CallCell(_pY_FileInfo, kFileNotLoaded, static_cast<const char *>(m_szFileName), &m_FileInfo,
                                    uint32_t(FILEINFO_TOTALPAGES), pOption);
        if (status != 1) return Recorded(status);
    }
    // A GIF needs at least two pages to count as an animation, while an AVI is one whatever its
    // page count. Everything else goes to the still-image path of the base class.
    const bool animation = (m_FileInfo.Format == FILE_GIF && m_FileInfo.TotalPages > 1) || m_FileInfo.Format == FILE_AVI;
    if (!animation) {
        // the shown frame goes back to its list first: the still image
        // must not free an image the list owns
        const bool hadList = m_pBitmapList != nullptr;
        const int shown = m_nShownFrame;
        if (hadList && shown != -1) ResetBitmap(UINT(shown));
        // The lock is lifted while the base class replaces the bitmap and put back if the load
        // fails.
        const UINT lock = std::exchange(m_bListLock, 0u);
        const int status = YBitmapWindow::Load(nBitsPerPixel, nOrder, pOption, &m_FileInfo);
        if (status == 1 && hadList) {
            // Must come before DestroyBitmapList, which would otherwise hand the newly loaded
            // still image to the old list as one of its frames.
            m_nShownFrame = -1;
            DestroyBitmapList();
            delete std::exchange(m_pBitmapList, nullptr);
            YBitmapBase::m_pBitmapList = nullptr;
            m_nListIndex = -1;
            m_bValidAnimation = 0;
        } else if (status == 1) {
            m_nShownFrame = -1;
        } else {
            m_bListLock = lock;
            if (hadList && shown != -1) {
                // The frame went back to the list before the load, so the index is cleared to stop
                // Move from returning it a second time; Move then borrows it again and the old
                // picture is back.
                m_nShownFrame = -1;
                Move(UINT(shown), 0);
            }
        }
        return status;
    }
    m_bValidAnimation = 1;
    if (m_bPlayWhileLoad) {
        // The old list and image go before the file is read, since the new frames are to appear as
        // they arrive. A failure later in this mode does not bring the old animation back.
        if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
        DestroyBitmapList();
        delete std::exchange(m_pBitmapList, nullptr);
        if (IsAllocated()) Free();
        m_pBitmapList = new (std::nothrow) YBitmapList;
        if (!m_pBitmapList) return Recorded(kListMissing);
        tagBLISTINFO info{};
        // A file that states no animation size falls back to the size of its picture.
        info.nGlobalWidth = m_FileInfo.AnimationWidth ? m_FileInfo.AnimationWidth : m_FileInfo.Width;
        info.nGlobalHeight = m_FileInfo.AnimationHeight ? m_FileInfo.AnimationHeight : m_FileInfo.Height;
        info.nViewPerspective = m_FileInfo.ViewPerspective;
        if (m_FileInfo.Flags & 0x10) {
            memcpy(info.Palette, m_FileInfo.Palette, sizeof info.Palette);
            info.bHasGlobalPalette = 1;
        }
        if (m_FileInfo.Flags & 0x20) {
            info.bHasGlobalLoop = 1;
            info.nGlobalLoop = m_FileInfo.AnimationValue;
        }
        if (m_FileInfo.Flags & 0x08) {
            info.bHasGlobalBackground = 1;
            // The palette has to be copied before this, because a background given as an index is
            // looked up in it: 0x01000002 takes Palette[2]. If the file brought no palette the
            // entries are zero and the result is black.
            info.crBackground = BackgroundOf(m_FileInfo.BackgroundColor, info.Palette);
        }
        m_pBitmapList->SetHandle(nullptr, &info, 0);
        m_nBitsPerPixel = nBitsPerPixel;
        m_nColorOrder = nOrder;
        m_nShownFrame = -1;
    } else {
        // The new list is loaded completely before the old one is touched, so a failure leaves the
        // present animation in the window.
        auto *fresh = new (std::nothrow) YBitmapList;
        if (!fresh) return kListMissing;
        // every frame: the page number picks the one shown, not the first loaded
        _LOADFILEOPTION whole{};
        if (pOption) {
            whole = *pOption;
            whole.PageNumber = 0;
        }
        const int status = fresh->Load(m_szFileName, nBitsPerPixel, nOrder, pOption ? &whole : nullptr, &m_FileInfo);
        if (status != 1) {
            delete fresh;
            return status;
        }
        if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
        DestroyBitmapList();
        delete std::exchange(m_pBitmapList, nullptr);
        if (IsAllocated()) Free();
        m_pBitmapList = fresh;
        m_nBitsPerPixel = nBitsPerPixel;
        m_nColorOrder = nOrder;
        m_nShownFrame = -1;
    }
    // The window's bitmap no longer comes from any list; a stale pointer here would make GetAt,
    // SetAt and SetBitmapList take it for a borrowed frame.
    YBitmapBase::m_pBitmapList = nullptr;
    m_nListIndex = -1;
    m_crBackground = COLORREF(m_pBitmapList->GetBackgroundColor());
    if (m_bPlayWhileLoad) {
        if (!m_hWnd) {
            m_bValidAnimation = 0;
            return Recorded(kWindowNotCreated);
        }
        // wParam 1 selects PlayWhileLoad. The message is handled before SendMessageA returns, so
        // the file is read and played within this call.
        SendMessageA(m_hWnd, AWM_START, 1, 0);
        return Recorded(1);
    }
    if (GetCount() > 0) {
        // Pages count from 1 and frames from 0: page 3 shows frame 2, pages 0 and 1 show frame 0.
        // A page beyond the last makes Move fail, and frame 0 is shown instead.
        const int page = pOption ? pOption->PageNumber : 0;
        const UINT frame = page > 1 ? UINT(page - 1) : 0;
        if (Move(frame, 0) != 1) Move(0, 0);
        PrepareNewAnimation();
    }
    return 1;
}

// the base fills the options and calls the load above
int YAnimationWindow::Load(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    return YBitmapWindow::Load(nBitsPerPixel, nOrder, nPage, pInfo);
}

int YAnimationWindow::Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                           struct_file_information *pInfo) {
    return YBitmapBase::Load(pszFile, nBitsPerPixel, nOrder, pOption, pInfo);
}

int YAnimationWindow::Load(char *pszFile, int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    return YBitmapBase::Load(pszFile, nBitsPerPixel, nOrder, nPage, pInfo);
}

int YAnimationWindow::Save() {
    if (m_bPlaying) return Recorded(kRunning);
    if (!m_pBitmapList) return Recorded(kListMissing);
    // Saving needs at least two frames and writes GIF whatever the file name's extension says.
    if (!IsValidAnimation()) return kNoValidAnimation;
    char name[260] = {};
    UINT size = sizeof name;
    GetFileName(name, &size);
    _SAVEFILEOPTION options;
    // Cleared first so that the options have defined values even when the companion that supplies
    // the defaults is not loaded. The assignments below then override those defaults.
    memset(&options, 0, sizeof options);
    if (_pY_GetDefaultSaveFileOption) _pY_GetDefaultSaveFileOption(&options);
    options.Flags = 12;
    options.LogicalWidth = m_pBitmapList->GetGlobalWidth();
    options.LogicalHeight = m_pBitmapList->GetGlobalHeight();
    options.LoopCount = m_pBitmapList->HasGlobalLoop() ? 1 : 0;
    options.BackgroundColor = m_crBackground;
    // the shown frame's changes are the list's already: it is a view
    return m_pBitmapList->Save(name, FILE_GIF, m_nBitsPerPixel, 0, &options);
}

// ---- colour resolution ----------------------------------------------------------------------

int YAnimationWindow::ColorResItems(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette,
                                    UINT uColors) {
    if (!m_pBitmapList) return Recorded(kNoList);
    // The shown frame joins the others in the list so that all are converted together. With the
    // index at -1, the Move below borrows it again without returning anything, and it does so
    // after a failed conversion too.
    if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
    m_nShownFrame = -1;
    const int status = m_pBitmapList->ColorResItems(nBitsPerPixel, ulFlags, pPalette, hPalette, uColors);
    const UINT current = m_pBitmapList->GetCurrentIndex();
    Move(current, 0);
    if (status == 1) {
        m_nBitsPerPixel = nBitsPerPixel;
        if (IsAllocated()) {
            // Copies the converted frame's colours into the list's palette, at most 256 of them. A
            // colour count of 0 leaves that palette alone.
            const int colors = std::min(256, GetHandle()->nColors);
            if (colors > 0) GetColors(0, colors, m_pBitmapList->GetPalette());
        }
        // A canvas of the old depth would otherwise be reused, as PreProcessing creates one only
        // when none is allocated.
        if (m_Canvas.IsAllocated()) m_Canvas.Free();
    }
    return status;
}

int YAnimationWindow::DoModalColorResItems(HWND hWndOwner) {
    auto *dialog = dynamic_cast<YDialog *>(Dialog());
    if (!dialog) return Recorded(kClassNotReady);
    // Automatic processing and preview are switched off so that the dialog only collects the
    // choices and ColorResItems applies them to every frame. Both settings are put back whatever
    // the outcome.
    const UINT process = dialog->EnableAutoProcess(0), preview = dialog->EnablePreview(0);
    dialog->SetBitsPerPixel(GetAnimationBitsPerPixel());
    int status = dialog->DoModalColorRes(hWndOwner, 0x6FFFFFFC);
    if (status == 1) status = ColorResItems(dialog->GetBitsPerPixel(), dialog->GetColorResFlags(), nullptr, nullptr, 0);
    dialog->EnableAutoProcess(process);
    dialog->EnablePreview(preview);
    return status;
}

// ---- window hooks ---------------------------------------------------------------------------

int YAnimationWindow::StartChanging(UINT uOperation, UINT uClass) {
    // During playback the window's bitmap is the canvas the engine draws on, so changes to it are
    // refused. m_bSwapping lets through the ones PreProcessing makes itself while putting the
    // canvas in.
    if (m_bPlaying && !m_bSwapping) return kRunning;
    return YBitmapWindow::StartChanging(uOperation, uClass);
}

void YAnimationWindow::EndChanging(UINT uOperation, UINT uClass, int nStatus) {
    if (IsAllocated()) YBitmapWindow::EndChanging(uOperation, uClass, nStatus);
}

int YAnimationWindow::OnFileDropped(char *pszFile, UINT uIndex, UINT uCount) {
    if (m_bLoadPlayback || m_bPlaying) return 0;
    return YBitmapWindow::OnFileDropped(pszFile, uIndex, uCount);
}

LRESULT YAnimationWindow::MsgProcCallBack(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
        // Only asks for the stop; the playback itself is released in PostProcessing or in the
        // destructor.
        if (m_bPlaying) StopAnimation();
        break;
    case WM_TIMER:
        if (wParam == kPlayTimer) {
            // a tick during a paint is skipped; the timer fires again
            if (!IsPaintActive()) AnimationTimer();
            return 0;
        }
        break;
    case AWM_START:
        if (wParam) PlayWhileLoad();
        else if (!m_bPlaying) PlayAnimation();
        break;
    default: break;
    }
    return YBitmapWindow::MsgProcCallBack(hWnd, uMsg, wParam, lParam);
}

// ---- playback -------------------------------------------------------------------------------

int YAnimationWindow::IsPlaying() { return m_bPlaying; }

int YAnimationWindow::PreProcessing() {
    // Sets up either kind of playback: the shown frame returns to the list, a canvas of the
    // animation's full size takes its place, and the engine is created over it. On success the
    // window stays in the playing state until PostProcessing undoes this.
    if (!IsLiveBitmap(this)) return Recorded(kClassNotReady);
    if (m_hPlayback) return Recorded(kAlreadyPlaying);
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (m_bPlaying) return Recorded(kAlreadyPlaying);
    if (!m_bValidAnimation || !m_pBitmapList) return Recorded(kNotAnimation);
    if (!_pY_CreatePlayback) return Recorded(kDisplayNotLoaded);
    m_bPlaying = 1;
    const UINT autoPaint = EnableAutoPaint(0);
    CancelRgn();
    m_nSavedToolType = GetToolType();
    SetToolType(0);
    m_bStopRequested = 0;
    m_bSwapping = 1;
    const UINT current = m_pBitmapList->GetCurrentIndex();
    const int shownBefore = m_nShownFrame;
    // The window is about to receive the canvas, so the borrowed frame has to be back in the list
    // before its place is taken.
    if (m_nShownFrame != -1) ResetBitmap(UINT(m_nShownFrame));
    RGBQUAD *palette = m_pBitmapList->HasGlobalPalette() ? m_pBitmapList->GetPalette() : nullptr;
    int status = 1;
    if (!m_Canvas.IsAllocated())
        status = m_Canvas.Create(UINT(m_pBitmapList->GetGlobalWidth()), UINT(m_pBitmapList->GetGlobalHeight()),
                                 UINT(m_nBitsPerPixel), UINT(m_nColorOrder), palette,
                                 UINT(m_pBitmapList->GetViewPerspective()), 1, nullptr, 0);
    if (status == 1) {
        // Moves the canvas image from m_Canvas into the window. Clearing the handle leaves a
        // single owner; otherwise both objects would free the same image. m_Canvas is empty
        // afterwards, so the next start creates a new one.
        struct_YORL_Bitmap canvas = *m_Canvas.GetHandle();
        memset(m_Canvas.GetHandle(), 0, sizeof canvas);
        m_Canvas.SetHandle(nullptr, 0);
        YBitmapBase::m_pBitmapList = nullptr;
        m_bListLock = 0;
        SetHandle(&canvas, 1);
    }
    m_bSwapping = 0;
    if (status == 1 && palette) {
        // LOGPALETTE declares just one entry, so this struct of the same layout makes room for
        // 256. 0x300 is the version number Windows expects in it.
        struct {
            WORD version, entries;
            PALETTEENTRY e[256];
        } lp{};
        lp.version = 0x300;
        lp.entries = 256;
        for (int i = 0; i < 256; ++i) lp.e[i] = PALETTEENTRY{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue, 0};
        SetPalette(CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp)));
        HandlePalette(WM_QUERYNEWPALETTE, 0, 0);
    }
    m_nShownFrame = int(current);
    if (status == 1) {
        // In mode 1 the engine starts without a list, as the frames are appended while the file
        // loads; in mode 2 it plays the window's list. m_nPlayMode must therefore be set before
        // this method is called.
        status = _pY_CreatePlayback(&m_hPlayback, GetHandle(), m_nPlayMode == 1 ? nullptr : m_pBitmapList->GetHandle());
        GetHandle()->crBackground = m_crBackground;
    }
    if (status == 1) ApplyZoomAgain();
    EnableAutoPaint(autoPaint);
    if (status != 1) {
        // nothing of the start is left: the frame is shown again and a
        // later start can succeed
        m_hPlayback = nullptr;
        // Cleared before the Move below, which refuses to work during playback. The canvas in the
        // window is freed first, and the index set to -1, so that it does not end up in the list
        // as a frame.
        m_bPlaying = 0;
        if (IsAllocated()) Free();
        m_Canvas.Free();
        SetToolType(m_nSavedToolType);
        m_nShownFrame = -1;
        if (shownBefore != -1 || GetCount() > 0) Move(current, 0);
        return Recorded(status);
    }
    if (_pY_SetPlaybackIndex) _pY_SetPlaybackIndex(m_hPlayback, int(current));
    RaiseEvent(5, int(current), 1);
    return Recorded(1);
}

int YAnimationWindow::PlayAnimation() {
    if (!m_pBitmapList) return Recorded(kListMissing);
    if (m_bPlaying) return Recorded(kAlreadyPlaying);
    if (!IsValidAnimation()) return Recorded(kNotAnimation);
    m_nPlayMode = 2;
    const int status = PreProcessing();
    // Returns as soon as playback is set up. The frames are drawn by timer ticks, so the thread
    // must keep dispatching messages for the animation to advance.
    if (status == 1) SetTimer(m_hWnd, kPlayTimer, 0, nullptr);
    return status;
}

int YAnimationWindow::StopAnimation() {
    // Only sets a request: IsPlaying stays 1 until the next tick or loading step notices it and
    // the clean-up runs. Returns 1 even when nothing is playing.
    if (m_bPlaying && IsLiveBitmap(this) && m_pBitmapList) m_bStopRequested = 1;
    return 1;
}

void YAnimationWindow::AnimationTimer() {
    // The timer is stopped for the length of the step and armed again with the next delay, so a
    // slow step cannot pile up ticks.
    if (m_hWnd) KillTimer(m_hWnd, kPlayTimer);
    PlayProcessing();
    // Event handlers run during the step and may have destroyed the window, in which case no
    // member may be read any more.
    if (!IsLiveBitmap(this)) return;
    if (m_bStopRequested || (m_nPlaybackState == PLAYBACK_STATE_END && !m_bLoop)) {
        PostProcessing();
        m_bPlaying = 0;
        return;
    }
    if (m_bPlaying && m_hWnd) {
        uint32_t delay = 0;
        if (_pY_GetPlaybackDelay) _pY_GetPlaybackDelay(m_hPlayback, &delay);
        // Keeps the interval between 10 and 32767 ms: a delay of 0 becomes 10, so messages get a
        // turn between frames, and 60000 becomes 32767.
        SetTimer(m_hWnd, kPlayTimer, std::clamp<uint32_t>(delay, 10, 32767), nullptr);
    }
}

int YAnimationWindow::PlayProcessing() {
    // Runs the engine until there is something to wait for, a frame has been drawn, or a stop is
    // requested, and then returns. AnimationTimer calls it for each tick and PlayCallback for each
    // block of rows; PreProcessing must have succeeded before.
    if (!IsLiveBitmap(this) || !m_hPlayback) return Recorded(kClassNotReady);
    if (!m_hWnd) return Recorded(kWindowNotCreated);
    if (!_pY_ProcessPlayback || !_pY_GetPlaybackIndex || !_pY_GetPlaybackState) return Recorded(kDisplayNotLoaded);
    m_bPlaying = 1;
    _pY_GetPlaybackState(m_hPlayback, &m_nPlaybackState);
    int status = 1;
    for (;;) {
        status = _pY_ProcessPlayback(m_hPlayback, &m_nPlaybackState);
        if (status != 1) return status;
        int index = -1;
        _pY_GetPlaybackIndex(m_hPlayback, &index);
        if (m_nPlaybackState != PLAYBACK_STATE_END) {
            // Engine states are reported as event numbers from 7 upwards, which keeps them clear
            // of the moves (0 to 4), start (5) and end (6).
            RaiseEvent(int(m_nPlaybackState) + 7, index, 1);
        } else if (!m_bLoop) {
            break;
        } else {
            // The end state of a looping animation is announced as event 17, to the parent only;
            // the AnimateEvent hook is not called for it.
            SendAnimate(17, index);
        }
        if (!IsLiveBitmap(this)) return kClassNotReady;
        bool drawn = false;
        if (m_nPlaybackState == PLAYBACK_STATE_RENDERED ||
            (m_nPlaybackState == PLAYBACK_STATE_WAITDELAY && m_nPlayMode == 1)) {
            RECT update;
            if (_pY_GetPlaybackUpdateRect) _pY_GetPlaybackUpdateRect(m_hPlayback, &update, 1);
            _pY_GetPlaybackIndex(m_hPlayback, &index);
            if (index != -1) Repaint(nullptr);
            UpdatePan();
            // One more engine step after painting takes it past the state just drawn, so the next
            // call does not paint the same state again.
            status = _pY_ProcessPlayback(m_hPlayback, &m_nPlaybackState);
            if (status != 1) return status;
            drawn = true;
        }
        if (m_nPlayMode == 1) {
            // While a file loads this thread is busy in the loader, so messages are pumped here to
            // keep the window responsive. The key code has no effect because no result pointer is
            // passed.
            DoEvents(nullptr, 27);
            break;
        }
        // waiting for input without a delay ends the step too: the engine
        // answers that state until CancelWait, and the tick must return
        const uint32_t s = m_nPlaybackState;
        if (s == PLAYBACK_STATE_WAITLINES || s == PLAYBACK_STATE_WAITINPUT || s == PLAYBACK_STATE_WAITDELAY ||
            s == PLAYBACK_STATE_WAITINPUTDELAY || s == PLAYBACK_STATE_END || m_bStopRequested || drawn)
            break;
    }
    if (!IsLiveBitmap(this)) return kClassNotReady;
    return Recorded(m_bStopRequested ? kStopped : status);
}

int YAnimationWindow::PlayProcessing(HWND hWnd, UINT bLoop) {
    // Plays in a loop of its own instead of by timer, and returns when playback ends, is stopped,
    // the window goes away or a quit message arrives; in mode 1 it does a single pass. hWnd is
    // only watched for its existence. The playback is not released here, that is PostProcessing's
    // work.
    if (!IsLiveBitmap(this) || !m_hPlayback) return Recorded(kClassNotReady);
    if (!hWnd || !IsWindow(hWnd)) return Recorded(kWindowNotCreated);
    if (!_pY_ProcessPlayback || !_pY_GetPlaybackIndex || !_pY_GetPlaybackState) return Recorded(kDisplayNotLoaded);
    m_bPlaying = 1;
    _pY_GetPlaybackState(m_hPlayback, &m_nPlaybackState);
    int status = 1;
    int index = -1;
    for (;;) {
        status = _pY_ProcessPlayback(m_hPlayback, &m_nPlaybackState);
        if (status != 1) break;
        _pY_GetPlaybackIndex(m_hPlayback, &index);
        if (m_nPlaybackState != PLAYBACK_STATE_END) RaiseEvent(int(m_nPlaybackState) + 7, index, 1);
        else if (bLoop) SendAnimate(17, index);
        if (!IsLiveBitmap(this)) return kClassNotReady;
        if (m_nPlaybackState == PLAYBACK_STATE_ADVANCE || m_nPlaybackState == PLAYBACK_STATE_RENDERED) {
            RECT update;
            if (_pY_GetPlaybackUpdateRect) _pY_GetPlaybackUpdateRect(m_hPlayback, &update, 1);
            if (index != -1) Repaint(nullptr);
            UpdatePan();
        }
        const int quit = DoEvents(nullptr, 27);
        // DoEvents dispatches arbitrary messages, among them ones that destroy this window, so the
        // object is checked before its members are read.
        if (!IsLiveBitmap(this)) return kClassNotReady;
        if (quit == 1 || !IsWindow(hWnd) || m_nPlayMode == 1 || m_bStopRequested ||
            (m_nPlaybackState == PLAYBACK_STATE_END && !bLoop))
            break;
    }
    if (m_bStopRequested) return Recorded(kStopped);
    if (!IsWindow(hWnd)) {
        m_bPlaying = 0;
        m_nShownFrame = index;
        return Recorded(kWindowNotCreated);
    }
    return Recorded(status);
}

int YAnimationWindow::PostProcessing() {
    if (!IsLiveBitmap(this)) return kClassNotReady;
    int index = 0;
    // A stopped animation stays on the frame it had reached; one that ran to its end goes back to
    // frame 0.
    if (m_bStopRequested && m_hPlayback && _pY_GetPlaybackIndex) _pY_GetPlaybackIndex(m_hPlayback, &index);
    if (m_hPlayback && _pY_DestroyPlayback)
        _pY_DestroyPlayback(m_hPlayback, m_nPlayMode == 1 && m_pBitmapList ? m_pBitmapList->GetpHandle() : nullptr);
    const UINT autoPaint = EnableAutoPaint(0);
    m_hPlayback = nullptr;
    // Both this and the -1 below are needed before Move: it refuses while playing, and it would
    // otherwise return the canvas to the list as if it were a frame.
    m_bPlaying = 0;
    m_bSwapping = 0;
    m_nShownFrame = -1;
    if (IsAllocated()) Free();
    if (index < 0) index = 0;
    Move(UINT(index), 0);
    SetToolType(m_nSavedToolType);
    EnableAutoPaint(autoPaint);
    // If the palette handling answers 0, the window is repainted explicitly to show the frame that
    // replaced the canvas.
    if (HandlePalette(WM_QUERYNEWPALETTE, 0, 0) == 0) Repaint(nullptr);
    RaiseEvent(6, index, 1);
    return Recorded(1);
}

int YAnimationWindow::CancelWait() {
    // Ends the engine's wait for user input. The waiting state lasts until this is called, so an
    // animation with such a frame does not go on by itself.
    if (!IsLiveBitmap(this) || !m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_CancelPlaybackWait, kDisplayNotLoaded, m_hPlayback));
}

int YAnimationWindow::GetRemainingDelay() {
    // The result is the delay when playback exists, otherwise an error code; a delay that cannot
    // be read counts as 0.
    if (!IsLiveBitmap(this) || !m_hPlayback) return Recorded(kClassNotReady);
    uint32_t delay = 0;
    if (_pY_GetPlaybackDelay && _pY_GetPlaybackDelay(m_hPlayback, &delay) != 1) delay = 0;
    return int(delay);
}

int YAnimationWindow::DoEvents(UINT *pKeyPressed, UINT uKey) {
    if (pKeyPressed) *pKeyPressed = 0;
    if (!IsLiveBitmap(this)) return 0;
    MSG msg;
    // Handles the messages of all windows of this thread, not only this one. Returns 1 only for a
    // quit message, and handlers may destroy this object, so callers must check it afterwards.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageA has removed the quit message, so it is posted again for the
            // application's own message loop to see.
            PostQuitMessage(0);
            return 1;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (pKeyPressed && msg.message == WM_KEYDOWN && msg.wParam == uKey) {
            *pKeyPressed = 1;
            // The key has already been dispatched, so the window handles it as well; messages
            // behind it stay queued.
            break;
        }
    }
    return 0;
}

// ---- playback while loading ------------------------------------------------------------------

int YAnimationWindow::PlayWhileLoad() {
    if (m_bPlaying) return Recorded(kAlreadyPlaying);
    if (!m_bValidAnimation) return Recorded(kNotAnimation);
    // One loading playback at a time for the whole class. DoEvents runs inside the load, so a
    // second request could well arrive while the first is under way.
    if (m_bLoadPlayback) return Recorded(kNotAllowed);
    if (!_pY_LoadFile || !_pY_InitBitmap) return Recorded(kFileNotLoaded);
    m_bLoadPlayback = 1;
    m_nPlayMode = 1;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int status = PreProcessing();
    if (status == 1) {
        struct_YORL_Bitmap local;
        memset(&local, 0, sizeof local);
        // Working bitmap for the loader, described by the file's own size and depth. The callback
        // gives it to the playback, which collects the frames, so it is freed at the end if the
        // loader allocated it.
        _pY_InitBitmap(&local, m_FileInfo.Width, m_FileInfo.Height, m_FileInfo.BitsPerPixel);
        local.nViewPerspective = m_FileInfo.ViewPerspective;
        status = _pY_LoadFile(m_szFileName, &local, m_nBitsPerPixel, m_nColorOrder, 0x13, &PlayCallback, this,
                              nullptr, nullptr);
        // The callback makes a step for each block of rows; this one more step follows the last
        // block.
        if (status == 1 && IsLiveBitmap(this)) status = PlayProcessing();
        const bool stopped = m_bStopRequested != 0;
        if (IsLiveBitmap(this)) PostProcessing();
        if ((local.uFlags & BITMAP_ALLOCATED) && _pY_FreeBitmap) _pY_FreeBitmap(&local);
        if (stopped) status = kStopped;
        if (status == 1 && IsLiveBitmap(this)) {
            // a record beyond the file's frames is the loader's own
            const UINT count = GetCount();
            // For example, with TotalPages 5 and 6 frames collected, index 5 is removed. If that
            // is the frame on show, frame 0 is shown first.
            if (m_FileInfo.TotalPages > 0 && count > UINT(m_FileInfo.TotalPages)) {
                if (m_nShownFrame == int(count - 1)) Move(0, 0);
                RemoveFrame(count - 1, nullptr);
            }
        }
    }
    SetCursor(previous);
    m_bLoadPlayback = 0;
    return status;
}

int YAnimationWindow::PlayCallback(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *, uint32_t uFlags,
                                   int nRow, int nLines, void *pUserData) {
    auto *self = static_cast<YAnimationWindow *>(pUserData);
    // The loader holds only the raw pointer, and messages handled between two blocks may have
    // destroyed the window, so it is looked up before use.
    if (!IsLiveBitmap(self)) return kAwNotRegistered;
    // The first row of a page starts a new frame, which is appended to the playback once; the
    // following blocks only mark more of its rows as ready before the step that draws them.
    if (uFlags & READ_FIRST_ROW) {
        const int status = CallCell(_pY_AppendPlayback, kDisplayNotLoaded, self->m_hPlayback, pBitmap);
        if (status != 1) return Recorded(status);
    }
    int status = CallCell(_pY_ValidatePlaybackLines, kDisplayNotLoaded, self->m_hPlayback, nRow, nLines);
    if (status == 1) status = self->PlayProcessing();
    // A stop asked for by the user is not an error, so it goes back to the loader without being
    // recorded.
    if (status == kStopped) return kStopped;
    return Recorded(status);
}
