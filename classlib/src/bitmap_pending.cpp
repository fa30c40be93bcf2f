// YBitmapBase: the paint rectangles, and the slots whose operations come
// with the row, whole-image and conversion work that is still to be written.
// Until then each of them refuses with "Operation not Allowed" and changes
// nothing.
#include "bitmap_internal.h"

using namespace yx::classlib;

namespace {

// The one answer of the methods below: the status is recorded and returned, so callers see it both
// ways. They call this before looking at any argument, so null pointers and bad sizes get the same
// status as good ones.
int Refuse() {
    YBase::RecordError(kNotAllowed);
    return kNotAllowed;
}

} // namespace

namespace yx::classlib {

// The bitmap list class gives the kernel list behind a list object; no
// object is tied to a list before it exists.
HBITMAPLIST BitmapListHandle(YBitmapList *) { return nullptr; }

} // namespace yx::classlib

// Copies out the four stored rectangles. Each pointer may be null, so a caller can ask for just
// the ones it needs. Changing a copy does not change the object; the setters below do that.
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
    // Decided once, so the end notification is sent exactly when a start was sent and agreed to,
    // even if a handler turns the switch off meanwhile.
    const bool notify = bNotify && yx::classlib::IsLiveBitmap(self);
    if (notify) {
        const int refused = (self->*start)(uOperation, YCC_PAINTRECTS);
        // Any answer but 1 stops the change: the field keeps its old rectangle, and the handler's
        // answer becomes the status returned.
        if (refused != 1) {
            YBase::RecordError(refused);
            return refused;
        }
    }
    // Null resets the field to 0, 0, 0, 0. The end notification follows the store, so a handler
    // that calls GetRects then reads the new value.
    field = pRect ? *pRect : RECT{0, 0, 0, 0};
    if (notify) (self->*end)(uOperation, YCC_PAINTRECTS, 1);
    YBase::RecordError(1);
    return 1;
}

} // namespace

// The four setters differ only in the operation number, 1 to 4, and in the field passed by
// reference. Keep each pair together: the number tells the handler which rectangle changes.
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

int YBitmapBase::Combine(YBitmapBase *, int, int, int, int, int, int, unsigned long) { return Refuse(); }
int YBitmapBase::GrayScale(int) { return Refuse(); }
int YBitmapBase::Size(int, int, unsigned long) { return Refuse(); }
int YBitmapBase::Trim(int, int, UINT, UINT) { return Refuse(); }
int YBitmapBase::Trim(RECT *) { return Refuse(); }
// The comma drops the status and answers 0. In a yes/no method -1058 would be nonzero and so read
// as yes; the recorded status still tells of the refusal.
int YBitmapBase::HasRgn() { return Refuse(), 0; }
int YBitmapBase::Resize(YBitmapBase *) { return Refuse(); }
int YBitmapBase::ConvertFromDIB(BITMAPINFO *, BYTE *) { return Refuse(); }
// Methods that answer a handle give null, with the reason left in the recorded status.
HGLOBAL YBitmapBase::ConvertToDIB() { return Refuse(), nullptr; }
HBITMAP YBitmapBase::ConvertToDDB(HDC) { return Refuse(), nullptr; }
int YBitmapBase::ConvertFromDDB(HDC, HBITMAP, HPALETTE) { return Refuse(); }
int YBitmapBase::ChangeViewPerspective(YBitmapBase &, int) { return Refuse(); }
int YBitmapBase::ChangeViewPerspective(int) { return Refuse(); }
int YBitmapBase::IsClipboardReady() { return Refuse(), 0; }
int YBitmapBase::CopyFromClipboard(HWND) { return Refuse(); }
int YBitmapBase::CopyToClipboard(HWND, UINT) { return Refuse(); }
HPALETTE YBitmapBase::DupPalette(HPALETTE) { return Refuse(), nullptr; }
int YBitmapBase::GetFixedPalette(RGBQUAD *, int) { return Refuse(); }
HPALETTE YBitmapBase::CreatePaintPalette(HDC) { return Refuse(), nullptr; }
HDC YBitmapBase::CreateYorlDC() { return Refuse(), nullptr; }
int YBitmapBase::DeleteYorlDC(HDC) { return Refuse(); }
// The Load and Save overloads refuse without touching the file, the options or the information
// structure, so a caller must not read results from them.
int YBitmapBase::Load(int, int, _LOADFILEOPTION *, struct_file_information *) { return Refuse(); }
int YBitmapBase::Load(int, int, int, struct_file_information *) { return Refuse(); }
int YBitmapBase::Load(char *, int, int, _LOADFILEOPTION *, struct_file_information *) { return Refuse(); }
int YBitmapBase::Load(char *, int, int, int, struct_file_information *) { return Refuse(); }
int YBitmapBase::Save(char *, int, int, int, UINT, _SAVEFILEOPTION *) { return Refuse(); }
int YBitmapBase::Save(char *, int, int, int, int, UINT) { return Refuse(); }
int YBitmapBase::Save(int, int, int, UINT, _SAVEFILEOPTION *) { return Refuse(); }
int YBitmapBase::Save(int, int, int, int, UINT) { return Refuse(); }
int YBitmapBase::Rotate(int, UINT, unsigned long) { return Refuse(); }
int YBitmapBase::Shear(int, UINT, unsigned long) { return Refuse(); }
int YBitmapBase::Underlay(YBitmapBase &, UINT) { return Refuse(); }
int YBitmapBase::RotateViewPerspective(int) { return Refuse(); }
int YBitmapBase::ClearNegativePixels() { return Refuse(); }
