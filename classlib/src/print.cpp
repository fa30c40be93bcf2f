// YPrint: the display library's printing of a bound bitmap object.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>

using namespace yx::classlib;

// Prints the image of a bitmap object that is bound but not owned. Each print method checks the
// binding again, calls the display library, and passes the resulting device context through
// Printed, which records success or failure.
YPrint::YPrint() : m_pBitmap(nullptr) {}
YPrint::YPrint(YBitmapBase *pBitmap) : m_pBitmap(pBitmap) {}
YPrint::~YPrint() {}
YPrint *YPrint::Yorl_CreateYPrint() { return new YPrint; }

int YPrint::IsValid() { return IsLiveBitmap(m_pBitmap); }

// Anything but a live bitmap object unbinds the current one and returns 0, though the recorded
// status is still 1.
int YPrint::SetBitmap(YBitmapBase *pBitmap) {
    RecordError(1);
    m_pBitmap = IsLiveBitmap(pBitmap) ? pBitmap : nullptr;
    return m_pBitmap ? 1 : 0;
}

HDC YPrint::Printed(HDC hDC) {
    // The device context is itself the result, so a null one is recorded as status 0.
    RecordError(hDC ? 1 : 0);
    return hDC;
}

namespace {

// An empty cell records the display library's absence before the null.
HDC NotLoaded() {
    YBase::RecordError(kDisplayNotLoaded);
    return nullptr;
}

} // namespace

HDC YPrint::Print(HDC hDC, int x, int y, int nWidth, int nHeight, UINT uFlags) {
    // Without a live bitmap a null handle is passed on, leaving the library to decide the outcome.
    struct_YORL_Bitmap *bitmap = IsValid() ? m_pBitmap->GetHandle() : nullptr;
    // A caller's device context selects the Ext function; without one, the plain function is
    // called, which takes none.
    if (hDC) {
        if (!_pY_PrintBitmapExt) return Printed(NotLoaded());
        return Printed(_pY_PrintBitmapExt(hDC, bitmap, x, y, nWidth, nHeight, int(uFlags)));
    }
    if (!_pY_PrintBitmap) return Printed(NotLoaded());
    return Printed(_pY_PrintBitmap(bitmap, x, y, nWidth, nHeight, int(uFlags)));
}

HDC YPrint::PrintFast(HDC hDC, int x, int y, int nWidth, int nHeight, UINT uFlags) {
    if (!_pY_PrintBitmapFast) return Printed(NotLoaded());
    struct_YORL_Bitmap *bitmap = IsValid() ? m_pBitmap->GetHandle() : nullptr;
    return Printed(_pY_PrintBitmapFast(hDC, bitmap, x, y, nWidth, nHeight, int(uFlags)));
}

HDC YPrint::GetPrinterDC() {
    if (!_pY_PrintBitmapExt) return Printed(NotLoaded());
    // No bound bitmap is needed here: null handles and zero sizes are passed, and only the
    // returned device context matters.
    return Printed(_pY_PrintBitmapExt(nullptr, nullptr, 0, 0, 0, 0, 0));
}
