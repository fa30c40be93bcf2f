// The process server's class and the library callbacks it exports, each
// with the object as user data.
#pragma once

// the generated headers before the kernel headers, whose macros share their enumerators
#include "yxcomraster.h"
#include "yxcomproc.h"

#include <yx/yxcom.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

namespace yxproc {

HRESULT CreateProcess(IUnknown *outer, const IID &iid, void **ppv);

} // namespace yxproc

YX_EXTERN_C YX_EXPORT int StatusCallBack(int iPercent, void *user);
YX_EXTERN_C YX_EXPORT int ColorResCallBack(struct_YORL_Bitmap *bitmap, uint8_t *row, uint32_t rows, void *user);
YX_EXTERN_C YX_EXPORT int PicturizeCallBack(struct_YORL_Bitmap *cell, int x, int y, void *user);
YX_EXTERN_C YX_EXPORT int SmoothCallBack(uint32_t nBumpOrNick, int nStartRow, int nStartCol, int nLength,
                                         uint32_t uHorV, void *user);
YX_EXTERN_C YX_EXPORT int LineRemoveCallBack(HRGN hRgn, int iStartRow, int iStartCol, int iLength, void *user);
YX_EXTERN_C YX_EXPORT int BorderRemoveCallBack(HRGN hRgn, uint32_t uBorderToRemove, RECT *pBounds, void *user);
YX_EXTERN_C YX_EXPORT int InvertedTextCallBack(HRGN hRgn, RECT *pBounds, int iWhiteCount, int iBlackCount,
                                               void *user);
YX_EXTERN_C YX_EXPORT int DotRemoveCallBack(HRGN hRgn, RECT *pBounds, int iWhiteCount, int iBlackCount, void *user);
YX_EXTERN_C YX_EXPORT int HolePunchRemoveCallBack(HRGN hRgn, RECT *pBounds, int iHoleIndex, int iHoleTotalCount,
                                                  int iWhiteCount, int iBlackCount, void *user);
