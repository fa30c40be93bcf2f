// Internals of the resize files: the scan-line copier and the working
// formats of the filtered engines.
#pragma once

#include "kernel_internal.h"

namespace yx::kernel {

void ResizeScanLine(int bpp, int nLineBytes, int nStart, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst,
                    int nCount, int nDiv, bool bGrowing);
void ReverseResizeScanLine(int bpp, int nStart, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst, int nCount,
                           int nDiv, bool bGrowing);

// Nearest-neighbour engine from S into D (same depth, both allocated).
int ResizeNearest(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst);
// Favour-black engine (1-bit).
int ResizeFavorBlack(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst);
// Resample (box / linear) and bicubic engines.
int ResizeFiltered(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, bool bBicubic);

} // namespace yx::kernel
