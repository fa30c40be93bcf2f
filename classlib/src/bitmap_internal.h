// The operation protocol that every changing method of the bitmap object
// follows, shared by the bitmap object's sources.
#ifndef YX_CLASSLIB_BITMAP_INTERNAL_H
#define YX_CLASSLIB_BITMAP_INTERNAL_H

#include "base_internal.h"

#include <cstring>

namespace yx::classlib {

// Steps an operation takes beside the notification.
enum : unsigned {
    kClearSwitch = 1, // its inner Free, Access, Release, SetHandle do not notify
    kProgress = 2,    // registers for status callbacks around the C call
    kWriteBack = 4,   // hands the record to its bitmap list afterwards
    kCount = 8,       // a positive result is a byte count: it counts as 1
};

// The bitmap object's own statuses.
constexpr int kNotAllocated = -1000;
constexpr int kInvalidParameters = -1002;
constexpr int kAlreadyAllocated = -1005;
constexpr int kListItem = -1052;
constexpr int kNotAllowed = -1058;
constexpr int kDitherNotStarted = -1004;
constexpr int kBufferNoMemory = -1018;
constexpr int kInvalidBufferSize = -1019;
constexpr int kClassNotReady = -1017;
constexpr int kNotABitmap = -1055;
constexpr int kListMember = -1056;
constexpr int kCanceled = -1059;

// The same 156 bytes: the same image.
inline bool SameRecord(const struct_YORL_Bitmap &a, const struct_YORL_Bitmap &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// Records the status and answers it.
inline int Recorded(int nStatus) {
    YBase::RecordError(nStatus);
    return nStatus;
}

// A cell's result, or the library's not-loaded status when it is empty.
template <class Fn, class... Args> int CallCell(Fn *pfn, int nNotLoaded, Args... args) {
    return pfn ? pfn(args...) : nNotLoaded;
}

// A class's own object manager: its table's factory for the kind when it
// has one, else the next manager up, which fills the class's slot.
inline YBase *ManagedBy(YBase *(**table)(), tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)(),
                        YBase *(*next)(tagYWRAPPEROBJECTTYPE, YBase *, YBase *(**)())) {
    if (nType < 16 && table[nType]) {
        if (ppfnCreate) *ppfnCreate = table[nType];
        return Yorl_GetObject(nType, pOwner, table[nType]);
    }
    return next(nType, pOwner, ppfnCreate ? ppfnCreate : nType < 16 ? &table[nType] : nullptr);
}

// The kernel handle of a bitmap list object (the list class gives it).
HBITMAPLIST BitmapListHandle(YBitmapList *pList);

// Steps 2, 3 and 7 of every paint: the bitmap's local settings, its palette
// selected as a background palette, and its paint rectangles; all put back
// when the scope ends.
class PaintScope {
public:
    PaintScope(YBitmapBase *pBitmap, HDC hDC);
    ~PaintScope();
    PaintScope(const PaintScope &) = delete;
    PaintScope &operator=(const PaintScope &) = delete;
    RECT m_rcSrc, m_rcClipSrc, m_rcDst, m_rcClipDst;

private:
    YBitmapBase *m_pBitmap;
    HDC m_hDC;
    HPALETTE m_hPalette;
    HPALETTE m_hOld;
};

// An empty rectangle as null, for the display and effects calls.
const RECT *PaintRect(const RECT &r);

} // namespace yx::classlib

// Checks are done; the caller gets the status recorded.
template <class Call> int YBitmapBase::Operate(UINT uOperation, UINT uClass, unsigned uSteps, Call call) {
    using namespace yx::classlib;
    const bool live = IsLiveBitmap(this) != 0;
    if (const int refused = StartNotification(live, uOperation, uClass); refused != 1) return refused;
    const UINT saved = m_bChangeNotification;
    if (uSteps & kClearSwitch) m_bChangeNotification = 0;
    int status;
    if (uSteps & kProgress) {
        ProgressScope progress(this, this);
        status = call();
    } else {
        status = call();
    }
    m_bChangeNotification = saved;
    const int outcome = (uSteps & kCount) && status > 0 ? 1 : status;
    EndNotification(live, uOperation, uClass, outcome);
    if (uSteps & kWriteBack) WriteBackToList();
    RecordError(outcome);
    return status;
}

#endif
