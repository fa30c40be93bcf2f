// Painting inside the display library: the fixed display palettes and
// threshold matrices, the row painters and their choice, and the pieces the
// paint engines share.
#pragma once

#include <yx/yxdisplay.h>

#include <cstdint>

#ifndef TECHNOLOGY
#define TECHNOLOGY 2
#endif
#ifndef DT_RASDISPLAY
#define DT_RASDISPLAY 1
#endif
#ifndef DT_RASPRINTER
#define DT_RASPRINTER 2
#endif
#ifndef DT_METAFILE
#define DT_METAFILE 5
#endif

namespace yx::disp {

// ---- fixed palettes and matrices -------------------------------------------
// [0] clustered-dot, [1] dispersed-dot, one after the other (128 bytes).
extern const uint8_t kThresholds[2][8][8];
const RGBQUAD *BlackWhitePalette();   // 2 entries
const RGBQUAD *Fixed16Palette();      // 16 entries
const RGBQUAD *CubePalette216();      // 256 entries, 216..255 black
const RGBQUAD *Fixed256Palette();     // 256 entries, 3-3-2
// The palette the library's own reduction paints with at 1, 4 or 8 bits.
const RGBQUAD *DitherPalette(int nBits, bool bNetscape);

// ---- row painters --------------------------------------------------------------
struct ErrorCell {
    int32_t r, g, b;
};
using DitherPainter = void (*)(uint8_t *pDst, const uint8_t *pSrc, const struct_YORL_Bitmap *pBitmap, int nFirst,
                               int nEnd, int nPhaseX, int nPhaseY, ErrorCell *pErrors, const RGBQUAD *pPalette);
using WidenPainter = void (*)(uint8_t *pDst, const uint8_t *pSrc, const struct_YORL_Bitmap *pBitmap, int nFirst,
                              int nEnd);

enum class PainterKind { Diffuse, Ordered, Widen };
struct PainterEntry {
    const char *pszName;
    int nSrcBits;
    int nDstBits;
    PainterKind kind;
    DitherPainter pfnDither;
    WidenPainter pfnWiden;
};
// All painters (the table of names), and the choice the engines make.
const PainterEntry *PainterTable(int *pnCount);
DitherPainter ChooseDitherPainter(int nSrcBits, int nDstBits, bool bOrdered);
// bGray: a 12- or 16-bit bitmap shown as gray (8-bit output).
WidenPainter ChooseWidenPainter(int nSrcBits, bool bGray, int *pnOutBits);

// ---- shared by the engines ------------------------------------------------------
uint32_t ThreadDisplayMode();
// Palette entries of the bitmap (RGBQUAD order) through its active paint
// lookup table; answers the count read.
int ReadPaintColors(const struct_YORL_Bitmap *pBitmap, HPALETTE hPalette, int nCount, RGBQUAD *pOut);
HPALETTE MakeGrayPaintPalette(const struct_YORL_Bitmap *pBitmap, int nBits);
// Device depth bucket (1, 4, 8, 24) and technology of a DC.
int DeviceDepth(HDC hDC);
// The display mode as the device can honour it: a device without a palette
// (more than 8 bits) has nothing to index, so indexed painting is dropped.
uint32_t DeviceDisplayMode(HDC hDC, uint32_t uFlags);
// 6.102's gray bitmap test.
bool IsGrayBitmap(struct_YORL_Bitmap *pBitmap);
int PaintMethod(struct_YORL_Bitmap *pBitmap, int nDeviceDepth, uint32_t uFlags);

} // namespace yx::disp
