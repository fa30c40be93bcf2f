// YPlayBack: the display library's playback with its target bitmap, and the
// frames handed over from bitmap lists and bitmap objects.
#include "bitmap_internal.h"

#include <yx/classlib/playback.h>

#include <cstring>

using namespace yx::classlib;

namespace {

// Wraps one playback handle of the display library and owns the bitmap object that the playback
// draws into. Create lends a bitmap list's frames to the library, Append hands over single
// bitmaps, and Destroy gives the frames back or destroys them. In between, callers step the
// playback with Process and query state, index, delay and update rectangle. Those calls need a
// live handle and otherwise answer kClassNotReady.
constexpr int kPlaybackExists = -1014;

} // namespace

namespace yx::classlib {

YBitmapBase **OwnMembers::Playback(YBase *pOwner) {
    auto *playback = dynamic_cast<YPlayBack *>(pOwner);
    return playback ? &playback->m_pBitmap : nullptr;
}

} // namespace yx::classlib

YPlayBack::YPlayBack() : m_pBitmap(nullptr), m_hPlayback(nullptr) {}
YPlayBack *YPlayBack::Yorl_CreateYPlayBack() { return new YPlayBack; }

YPlayBack::~YPlayBack() {
    // Destroy has to come first, because it still clears the target bitmap's handle through
    // m_pBitmap, which the next line deletes.
    if (m_hPlayback) YPlayBack::Destroy(nullptr);
    delete m_pBitmap;
}

// Creates the target bitmap on the first call and returns the same object afterwards; the playback
// keeps ownership, so callers must not delete it.
YBitmapBase *YPlayBack::GetBitmap() {
    return Yorl_GetBitmapObject(YORL_PLAYBACK_BITMAP, this, &YBitmapBase::Yorl_CreateYBitmapBase);
}

int YPlayBack::IsCreated() { return m_hPlayback ? 1 : 0; }
HPLAYBACK YPlayBack::GetHandle() { return m_hPlayback; }

int YPlayBack::SetHandle(void *hPlayback, UINT bDestroyCurrent) {
    // With bDestroyCurrent at 0 the old handle is simply overwritten, and whoever still holds it
    // has to destroy it.
    if (m_hPlayback && bDestroyCurrent) Destroy(nullptr);
    m_hPlayback = static_cast<HPLAYBACK>(hPlayback);
    return Recorded(1);
}

// A null pBitmap means the playback draws into whatever its own target bitmap already holds, so
// that one must then be allocated.
int YPlayBack::Create(YBitmapBase *pBitmap, YBitmapList *pFrames) {
    if (m_hPlayback) return Recorded(kPlaybackExists);
    if (pBitmap && !IsLiveBitmap(pBitmap)) return Recorded(kNotABitmap);
    YBitmapBase *target = GetBitmap();
    if (pBitmap) target->SetHandle(pBitmap->GetHandle(), 1);
    if (!target->IsAllocated()) return Recorded(kNotAllocated);
    HBITMAPLIST list = nullptr;
    tagBLISTINFO info{};
    if (pFrames) {
        list = pFrames->GetHandle();
        // The list's info is read before the next line empties the list object, since a failed
        // create needs both handle and info to restore it.
        info = pFrames->Info();
        pFrames->SetHandle(nullptr, nullptr, 0);
    }
    const int status = CallCell(_pY_CreatePlayback, kDisplayNotLoaded, &m_hPlayback, target->GetHandle(), list);
    if (status != 1) {
        // The library was given the address of m_hPlayback, so it is reset here to keep a non-null
        // handle meaning a working playback.
        m_hPlayback = nullptr;
        // the frames were never the playback's: the list object has them back
        if (pFrames && list) pFrames->SetHandle(list, &info, 0);
    }
    return Recorded(status);
}

// Destroying without a playback succeeds and leaves pFrames untouched. Otherwise the library
// returns the frame list through an out parameter, and it goes to pFrames or, without one, is
// destroyed here.
int YPlayBack::Destroy(YBitmapList *pFrames) {
    if (!m_hPlayback) return Recorded(1);
    HBITMAPLIST list = nullptr;
    const int status = CallCell(_pY_DestroyPlayback, kDisplayNotLoaded, m_hPlayback, &list);
    if (pFrames)
        pFrames->SetHandle(list, nullptr, 1);
    else if (list && _pY_DestroyBitmapList)
        _pY_DestroyBitmapList(list);
    if (m_pBitmap) m_pBitmap->SetHandle(nullptr, 1);
    // The handle is dropped whatever the status was, so a failed destroy is not tried again by the
    // destructor.
    m_hPlayback = nullptr;
    return Recorded(status);
}

int YPlayBack::Append(YBitmapBase *pBitmap) {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotABitmap);
    if (!pBitmap->IsAllocated()) return Recorded(kNotAllocated);
    // A bitmap locked by a list is refused, because its image belongs to that list and cannot be
    // given to the playback as well.
    if (pBitmap->IsBitmapListLocked()) return Recorded(kListMember);
    const int status = CallCell(_pY_AppendPlayback, kDisplayNotLoaded, m_hPlayback, pBitmap->GetHandle());
    // On success the playback has the image, so the object lets go of it; after a failure the
    // caller's bitmap keeps it.
    if (status == 1) pBitmap->SetHandle(nullptr, 0);
    return Recorded(status);
}

namespace {

// A value the display library stores: 0 when its call failed, -1017
// without a playback; the status goes to the error list.
template <class T, class Fn> int Stored(HPLAYBACK h, Fn *pfn) {
    if (!h) return kClassNotReady;
    T value = 0;
    const int status = CallCell(pfn, kDisplayNotLoaded, h, &value);
    YBase::RecordError(status);
    // A stored 0 and a failed call look alike to the caller, who has to look at the error list to
    // tell them apart.
    return status == 1 ? int(value) : 0;
}

} // namespace

// The template argument sets the type of the variable whose address the library receives, so it
// must match the function's out parameter.
int YPlayBack::Process() { return Stored<uint32_t>(m_hPlayback, _pY_ProcessPlayback); }
int YPlayBack::GetState() { return Stored<uint32_t>(m_hPlayback, _pY_GetPlaybackState); }
int YPlayBack::GetIndex() { return Stored<int>(m_hPlayback, _pY_GetPlaybackIndex); }
int YPlayBack::GetDelay() { return Stored<uint32_t>(m_hPlayback, _pY_GetPlaybackDelay); }

int YPlayBack::SetIndex(int nIndex) {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_SetPlaybackIndex, kDisplayNotLoaded, m_hPlayback, nIndex));
}

int YPlayBack::GetUpdateRect(RECT *pRect, UINT bClear) {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_GetPlaybackUpdateRect, kDisplayNotLoaded, m_hPlayback, pRect, int(bClear)));
}

int YPlayBack::ClearUpdateRect() {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_ClearPlaybackUpdateRect, kDisplayNotLoaded, m_hPlayback));
}

int YPlayBack::ValidateLines(int nFirstRow, int nRowCount) {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_ValidatePlaybackLines, kDisplayNotLoaded, m_hPlayback, nFirstRow, nRowCount));
}

int YPlayBack::CancelWait() {
    if (!m_hPlayback) return Recorded(kClassNotReady);
    return Recorded(CallCell(_pY_CancelPlaybackWait, kDisplayNotLoaded, m_hPlayback));
}
