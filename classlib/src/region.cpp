// YBitmapRgn: the region calls of the display library on the bound bitmap
// object's image, each region change under the object's notification.
#include "bitmap_internal.h"

#include <yx/classlib/region.h>
#include <yx/yxdisplay.h>

#include <utility>

using namespace yx::classlib;

namespace {

// Sets, combines, moves and queries the region of a bound bitmap object that this class does not
// own. Setters check the binding and arguments first, then run their library call inside Change,
// which wraps it in the bitmap's change notification. Queries call the library directly. The
// combine mode and the optional transform are kept here and apply to later calls; this constant is
// the transform passed while none is set.
_RGNXFORM g_identity{0, 1, 1, 1, 1, 0, 0};

} // namespace

YBitmapRgn::YBitmapRgn() : m_pBitmap(nullptr), m_uCombineMode(1), m_XForm{}, m_bUseXForm(0) {}
YBitmapRgn::YBitmapRgn(YBitmapBase *pBitmap, UINT uCombineMode)
    : m_pBitmap(pBitmap), m_uCombineMode(uCombineMode), m_XForm{}, m_bUseXForm(0) {}
YBitmapRgn::~YBitmapRgn() {}
YBitmapRgn *YBitmapRgn::Yorl_CreateYBitmapRgn() { return new YBitmapRgn; }

// The liveness test must come first, since m_pBitmap may point to a destroyed object and
// IsAllocated would dereference it.
int YBitmapRgn::IsValid() { return IsLiveBitmap(m_pBitmap) && m_pBitmap->IsAllocated() ? 1 : 0; }
void YBitmapRgn::SetBitmap(YBitmapBase *pBitmap) { m_pBitmap = pBitmap; }

UINT YBitmapRgn::GetRgnCombineMode() { return m_uCombineMode; }
// Returns the previous mode, so a caller can switch temporarily and put the old one back.
UINT YBitmapRgn::SetRgnCombineMode(UINT uMode) { return std::exchange(m_uCombineMode, uMode); }

// The transform is copied, so the caller's structure need not outlive the call. Null switches the
// transform off.
int YBitmapRgn::SetRgnXForm(_RGNXFORM *pXForm) {
    if (pXForm) {
        m_XForm = *pXForm;
        m_bUseXForm = 1;
    } else {
        m_bUseXForm = 0;
    }
    return Recorded(1);
}

int YBitmapRgn::GetRgnXForm(_RGNXFORM *pXForm) {
    // While no transform is set the caller gets zeros, not the identity that the library calls
    // receive.
    if (pXForm) *pXForm = m_bUseXForm ? m_XForm : _RGNXFORM{};
    return int(m_bUseXForm);
}

_RGNXFORM *YBitmapRgn::XForm() { return m_bUseXForm ? &m_XForm : &g_identity; }

// Runs one region change. If notification is on, StartChanging is asked first and any answer but 1
// cancels the change: an answer of 0 is recorded and returned, and neither the call nor
// EndChanging runs. Otherwise the library call runs and its status is returned.
template <class Call> int YBitmapRgn::Change(UINT uType, Call call) {
    auto notifying = [&] { return IsLiveBitmap(m_pBitmap) && m_pBitmap->IsChangeNotificationEnabled(); };
    if (notifying()) {
        const int answer = m_pBitmap->StartChanging(uType, YCC_REGION);
        if (answer != 1) return Recorded(answer);
    }
    const int status = call();
    // Notification is tested afresh, as it may have been switched during the change. A status of 1
    // always qualifies for EndChanging; a failure does so only if the bitmap asks for it with
    // IsAlwaysEndNotification.
    if (notifying() && (status == 1 || m_pBitmap->IsAlwaysEndNotification()))
        m_pBitmap->EndChanging(uType, YCC_REGION, status);
    return Recorded(status);
}

int YBitmapRgn::Free() {
    if (!IsValid()) return Recorded(kClassNotReady);
    // The bitmap handle is fetched inside the lambda, so it is read after StartChanging has run
    // and not before. The type is 16 here, 17 for Offset and 18 for the methods that set a region.
    return Change(16, [&] { return CallCell(_pY_FreeBitmapRgn, kDisplayNotLoaded, m_pBitmap->GetHandle()); });
}

int YBitmapRgn::Offset(int nRowOffset, int nColOffset) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Change(17, [&] {
        return CallCell(_pY_OffsetBitmapRgn, kDisplayNotLoaded, m_pBitmap->GetHandle(), nRowOffset, nColOffset);
    });
}

int YBitmapRgn::SetRgnColor(COLORREF crColor) {
    if (!IsValid()) return Recorded(kClassNotReady);
    // Colour selection follows the image's own pixels, so the combine mode is passed but no
    // transform.
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnColor, kDisplayNotLoaded, m_pBitmap->GetHandle(), crColor, int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnMagicWand(int nX, int nY, UINT uTolerance) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Change(18, [&] {
        // Only the low 8 bits of the tolerance are used: 255 stays 255, but 256 becomes 0 and 300
        // becomes 44.
        return CallCell(_pY_SetBitmapRgnMagicWand, kDisplayNotLoaded, m_pBitmap->GetHandle(), nX, nY,
                        uint32_t(uTolerance & 0xFF), int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnRect(RECT *pRect) {
    if (!IsValid()) return Recorded(kClassNotReady);
    // Arguments are rejected before Change, so a bad call never starts a notification.
    if (!pRect) return Recorded(kInvalidParameters);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnRect, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), pRect,
                        int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnEllipse(RECT *pRect) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!pRect) return Recorded(kInvalidParameters);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnEllipse, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), pRect,
                        int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnRoundRect(RECT *pRect, int nWidthEllipse, int nHeightEllipse) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!pRect) return Recorded(kInvalidParameters);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnRoundRect, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), pRect,
                        nWidthEllipse, nHeightEllipse, int(m_uCombineMode));
    });
}

// pPoints must hold at least uCount points; only a null pointer is caught here.
int YBitmapRgn::SetRgnPolygon(POINT *pPoints, UINT uCount, UINT uFillMode) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!pPoints) return Recorded(kInvalidParameters);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnPolygon, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), pPoints,
                        int(uCount), int(uFillMode), int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnHandle(HRGN hRgn) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!hRgn) return Recorded(kInvalidParameters);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnHandle, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), hRgn,
                        int(m_uCombineMode));
    });
}

int YBitmapRgn::SetRgnFromMask(YBitmapBase &mask) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Change(18, [&] {
        return CallCell(_pY_SetBitmapRgnFromMask, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), mask.GetHandle(),
                        int(m_uCombineMode));
    });
}

int YBitmapRgn::GetRgnBounds(RECT *pRect) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!pRect) return Recorded(kInvalidParameters);
    // A query changes nothing, so it bypasses Change, but it still passes the transform that the
    // setters use.
    return Recorded(CallCell(_pY_GetBitmapRgnBounds, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), pRect));
}

// The area is written even when the library call fails, and is 0 if that call stored nothing. An
// unusable bitmap or a null pointer returns earlier and writes nothing.
int YBitmapRgn::GetRgnArea(unsigned long *pulArea) {
    if (!IsValid()) return Recorded(kNotAllocated);
    if (!pulArea) return Recorded(kInvalidParameters);
    int area = 0;
    const int status = CallCell(_pY_GetBitmapRgnArea, kDisplayNotLoaded, m_pBitmap->GetHandle(), &area);
    *pulArea = static_cast<unsigned long>(area);
    return Recorded(status);
}

HRGN YBitmapRgn::GetRgnHandle() {
    if (!IsValid()) {
        RecordError(kNotAllocated);
        return nullptr;
    }
    HRGN region = nullptr;
    const int status = CallCell(_pY_GetBitmapRgnHandle, kDisplayNotLoaded, m_pBitmap->GetHandle(), XForm(), &region);
    RecordError(status);
    // The handle is returned only with status 1, so callers can treat null as failure and find the
    // cause in the error list.
    return status == 1 ? region : nullptr;
}

int YBitmapRgn::BitmapHasRgn() {
    if (!IsValid()) {
        RecordError(kClassNotReady);
        return 0;
    }
    if (!_pY_BitmapHasRgn) return kDisplayNotLoaded;
    // The library function returns an answer and not a status, so success is recorded separately
    // before asking it.
    RecordError(1);
    return _pY_BitmapHasRgn(m_pBitmap->GetHandle());
}

int YBitmapRgn::IsPtInRgn(int nRow, int nCol) {
    if (!IsValid()) {
        RecordError(kClassNotReady);
        return 0;
    }
    if (!_pY_IsPtInBitmapRgn) return kDisplayNotLoaded;
    RecordError(1);
    return _pY_IsPtInBitmapRgn(m_pBitmap->GetHandle(), nRow, nCol);
}

// A point's y is the row and its x the column, so the order is swapped: x 5, y 9 asks for row 9,
// column 5.
int YBitmapRgn::IsPtInRgn(POINT *pPoint) { return pPoint ? IsPtInRgn(pPoint->y, pPoint->x) : Recorded(kInvalidParameters); }

int YBitmapRgn::CreateMaskFromBitmapRgn(YBitmapBase *pMask) {
    if (!IsValid()) return Recorded(kClassNotReady);
    if (!IsLiveBitmap(pMask)) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local;
    // Zeroing gives the bitmap a defined content even if the call fails before filling it, because
    // the mask object receives it whatever the status.
    memset(&local, 0, sizeof local);
    const int status = CallCell(_pY_CreateMaskFromBitmapRgn, kDisplayNotLoaded, m_pBitmap->GetHandle(), &local);
    pMask->SetHandle(&local, 1);
    return Recorded(status);
}
