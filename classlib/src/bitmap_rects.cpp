// YBitmapBase: the paint rectangles.
#include "bitmap_internal.h"

using namespace yx::classlib;


// A null pointer skips its rectangle, so callers may ask for any selection. They get copies; the
// stored rectangles change only through the setters.
void YBitmapBase::GetRects(RECT *pSrc, RECT *pClipSrc, RECT *pDst, RECT *pClipDst) {
    if (pSrc) *pSrc = m_rcSrc;
    if (pClipSrc) *pClipSrc = m_rcClipSrc;
    if (pDst) *pDst = m_rcDst;
    if (pClipDst) *pClipDst = m_rcClipDst;
    RecordError(1);
}

namespace {

// Paint rectangles store the rectangle, or an empty one for null.
int StoreRect(YBitmapBase *self, UINT uOperation, RECT &field, const RECT *pRect,
              int (YBitmapBase::*start)(UINT, UINT), void (YBitmapBase::*end)(UINT, UINT, int), UINT bNotify) {
    // Fixed before the handler runs, so start and end notifications stay paired even if the
    // handler changes the switch.
    const bool notify = bNotify && yx::classlib::IsLiveBitmap(self);
    if (notify) {
        const int refused = (self->*start)(uOperation, YCC_PAINTRECTS);
        // Only 1 allows the change. Otherwise the old rectangle stays and the handler's answer is
        // returned.
        if (refused != 1) {
            YBase::RecordError(refused);
            return refused;
        }
    }
    // Null stores 0, 0, 0, 0. The end notification comes afterwards and so finds the new value in
    // place.
    field = pRect ? *pRect : RECT{0, 0, 0, 0};
    if (notify) (self->*end)(uOperation, YCC_PAINTRECTS, 1);
    YBase::RecordError(1);
    return 1;
}

} // namespace

// Operation numbers 1 to 4 tell the handler which of the four rectangles changes, so each must
// stay with its field.
int YBitmapBase::SetSrcRect(RECT *pRect) {
    return StoreRect(this, 1, m_rcSrc, pRect, &YBitmapBase::StartChanging, &YBitmapBase::EndChanging, m_bChangeNotification);
}
int YBitmapBase::SetClipSrcRect(RECT *pRect) {
    return StoreRect(this, 2, m_rcClipSrc, pRect, &YBitmapBase::StartChanging, &YBitmapBase::EndChanging, m_bChangeNotification);
}
int YBitmapBase::SetDstRect(RECT *pRect) {
    return StoreRect(this, 3, m_rcDst, pRect, &YBitmapBase::StartChanging, &YBitmapBase::EndChanging, m_bChangeNotification);
}
int YBitmapBase::SetClipDstRect(RECT *pRect) {
    return StoreRect(this, 4, m_rcClipDst, pRect, &YBitmapBase::StartChanging, &YBitmapBase::EndChanging, m_bChangeNotification);
}
