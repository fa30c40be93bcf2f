// YDraw and YPaint: the bitmap object painted into a device context with its
// own rectangles, palette and local settings.
#include "bitmap_internal.h"

#include <yx/classlib/buffer.h>
#include <yx/classlib/paint.h>

using namespace yx::classlib;

YDraw::YDraw() : m_pBitmap(nullptr), m_hDC(nullptr) {}
YDraw::~YDraw() {}
YDraw *YDraw::Yorl_CreateYDraw() { return new YDraw; }

HDC YDraw::SetDC(HDC hDC) {
    HDC previous = m_hDC;
    m_hDC = hDC;
    return previous;
}

HDC YDraw::GetDC() { return m_hDC; }
void YDraw::SetBitmap(YBitmapBase *pBitmap) { m_pBitmap = pBitmap; }
int YDraw::IsValid() { return m_hDC && IsLiveBitmap(m_pBitmap) ? 1 : 0; }

YPaint::YPaint() {}
YPaint::YPaint(YBitmapBase *pBitmap, HDC hDC) {
    m_pBitmap = pBitmap;
    m_hDC = hDC;
}
YPaint::~YPaint() {}
YPaint *YPaint::Yorl_CreateYPaint() { return new YPaint; }

namespace yx::classlib {

// An empty rectangle goes as null: the whole bitmap, or no clipping.
const RECT *PaintRect(const RECT &r) { return r.right == r.left || r.bottom == r.top ? nullptr : &r; }

PaintScope::PaintScope(YBitmapBase *pBitmap, HDC hDC) : m_pBitmap(pBitmap), m_hDC(hDC), m_hOld(nullptr) {
    m_pBitmap->SetLocalSettings();
    m_hPalette = m_pBitmap->GetPalette();
    if (m_hPalette) {
        m_hOld = SelectPalette(m_hDC, m_hPalette, TRUE);
        RealizePalette(m_hDC);
    }
    m_pBitmap->GetRects(&m_rcSrc, &m_rcClipSrc, &m_rcDst, &m_rcClipDst);
}

PaintScope::~PaintScope() {
    if (m_hPalette) SelectPalette(m_hDC, m_hOld, TRUE);
    m_pBitmap->RestoreGlobalSettings();
}

} // namespace yx::classlib

namespace {

using PaintFn = int (*)(HDC, struct_YORL_Bitmap *, const RECT *, const RECT *, const RECT *, const RECT *, DWORD);
using PaintBufferFn = int (*)(HDC, struct_YORL_Bitmap *, const RECT *, const RECT *, const RECT *, const RECT *, DWORD,
                              void *, int, int);

int Paint(YBitmapBase *pBitmap, HDC hDC, PaintFn pfn, unsigned long ulROP) {
    PaintScope scope(pBitmap, hDC);
    if (!pfn) return kDisplayNotLoaded;
    return pfn(hDC, pBitmap->GetHandle(), PaintRect(scope.m_rcSrc), PaintRect(scope.m_rcClipSrc), &scope.m_rcDst,
               PaintRect(scope.m_rcClipDst), DWORD(ulROP));
}

int PaintBuffer(YBitmapBase *pBitmap, HDC hDC, PaintBufferFn pfn, YBuffer &rows, int nRow, int nCount,
                unsigned long ulROP) {
    PaintScope scope(pBitmap, hDC);
    if (!pfn) return kDisplayNotLoaded;
    BYTE *data = rows.Lock();
    const int status = pfn(hDC, pBitmap->GetHandle(), PaintRect(scope.m_rcSrc), PaintRect(scope.m_rcClipSrc),
                           &scope.m_rcDst, PaintRect(scope.m_rcClipDst), DWORD(ulROP), data, nRow, nCount);
    rows.Unlock();
    return status;
}

} // namespace

int YPaint::PaintDC(unsigned long ulROP) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Recorded(Paint(m_pBitmap, m_hDC, _pY_PaintDC, ulROP));
}

int YPaint::PaintRgnDC(unsigned long ulROP) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Recorded(Paint(m_pBitmap, m_hDC, _pY_PaintRgnDC, ulROP));
}

int YPaint::PaintDCBuffer(YBuffer &rows, int nRow, int nCount, unsigned long ulROP) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Recorded(PaintBuffer(m_pBitmap, m_hDC, _pY_PaintDCBuffer, rows, nRow, nCount, ulROP));
}

int YPaint::PaintRgnDCBuffer(YBuffer &rows, int nRow, int nCount, unsigned long ulROP) {
    if (!IsValid()) return Recorded(kClassNotReady);
    return Recorded(PaintBuffer(m_pBitmap, m_hDC, _pY_PaintRgnDCBuffer, rows, nRow, nCount, ulROP));
}

int YPaint::FrameRgn(UINT uFrameType, RGNXFORM *pXForm) {
    if (!IsValid()) return Recorded(kClassNotReady);
    PaintScope scope(m_pBitmap, m_hDC);
    return Recorded(CallCell(_pY_FrameBitmapRgn, kDisplayNotLoaded, m_hDC, m_pBitmap->GetHandle(), pXForm,
                             int(uFrameType)));
}

int YPaint::ColorRgn(unsigned long ulColor, RGNXFORM *pXForm) {
    if (!IsValid()) return Recorded(kClassNotReady);
    PaintScope scope(m_pBitmap, m_hDC);
    return Recorded(CallCell(_pY_ColorBitmapRgn, kDisplayNotLoaded, m_hDC, m_pBitmap->GetHandle(), pXForm,
                             COLORREF(ulColor)));
}
