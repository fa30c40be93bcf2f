// Kernel services of the row sink and the save preparation that the engine
// binds weakly: a path whose service the running kernel lacks answers -16.
#pragma once

#include "file_internal.h"

namespace yx::file::kb {

bool HasConversion();
bool HasDithering();

int ConvertBufferExt(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                     int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette, uint32_t uFlags,
                     int nLowBit, int nHighBit);
int CalcConvertSize(int nWidth, int nBitsPerPixel, int nNewWidth, int nNewBitsPerPixel);
int StartDithering(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors);
int DitherLine(struct_YORL_Bitmap *pBitmap, const void *pInput, void *pOutput);
int StopDithering(struct_YORL_Bitmap *pBitmap);
int CopyPlaybackParms(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc);
int ChangeBitmapViewPerspective(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc, int nViewPerspective);
int ColorResBitmap(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, int nBitsPerPixel, uint32_t uFlags);
int GrayScaleBitmap(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel);
int SizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, uint32_t uFlags);
int CopyBitmap(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc);
int IsGrayScaleBitmap(const struct_YORL_Bitmap *pBitmap);

} // namespace yx::file::kb
