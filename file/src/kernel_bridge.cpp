// Weak bindings of kernel services (see kernel_bridge.h). This file declares
// the services itself so that the engine builds and runs against a kernel
// that does not offer all of them; the declarations follow the kernel's.
#include <yx/yxplatform.h>

#include <cstdint>

// Forwards the calls in yx::file::kb to kernel entry points that are bound weakly, so one that the
// running kernel lacks has a null address instead of stopping the program. The wrappers test that
// address before calling and otherwise answer a fixed fallback. Callers that need several services
// together, such as LoadCore, ask HasConversion or HasDithering first and use the wrappers
// afterwards. No state is kept here.
struct struct_YORL_Bitmap;

// The weak attribute gives an undefined symbol the address 0, which is what makes the null tests
// below work. C linkage is needed too, because an unmangled name has to match.
#define YX_WEAK extern "C" __attribute__((weak))
YX_WEAK int Y_ConvertBufferExt(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                               int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette, uint32_t uFlags,
                               int nLowBit, int nHighBit);
YX_WEAK int Y_CalcConvertSize(int nWidth, int nBitsPerPixel, int nNewWidth, int nNewBitsPerPixel);
YX_WEAK int Y_StartDithering(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors);
YX_WEAK int Y_DitherLine(struct_YORL_Bitmap *pBitmap, const void *pInput, void *pOutput);
YX_WEAK int Y_StopDithering(struct_YORL_Bitmap *pBitmap);
YX_WEAK int Y_CopyPlaybackParms(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc);
YX_WEAK int Y_ChangeBitmapViewPerspective(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc,
                                          int nViewPerspective);
YX_WEAK int Y_ColorResBitmap(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, int nBitsPerPixel, uint32_t uFlags,
                             RGBQUAD *pPalette, HPALETTE hPalette, int nColors,
                             int (*pfnCallback)(struct_YORL_Bitmap *, uint8_t *, uint32_t, void *), void *pUserData);
YX_WEAK int Y_GrayScaleBitmap(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel);
YX_WEAK int Y_SizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, uint32_t uFlags);
YX_WEAK int Y_CopyBitmap(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc);
YX_WEAK int Y_IsGrayScaleBitmap(const struct_YORL_Bitmap *pBitmap);

namespace yx::file::kb {

// Answered by the wrappers that report a missing service as an error. StopDithering and
// IsGrayScaleBitmap fall back to other values, so a caller cannot tell from -16 that those two are
// missing.
constexpr int kNotAvailable = -16;

// Sizing the buffer and converting in it belong together, so a kernel with just one of the two
// counts as having no conversion.
bool HasConversion() { return Y_ConvertBufferExt && Y_CalcConvertSize; }
// A session needs start, line and stop; with two of the three the answer is false, so no session
// begins that could not be carried through.
bool HasDithering() { return Y_StartDithering && Y_DitherLine && Y_StopDithering; }

int ConvertBufferExt(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                     int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette, uint32_t uFlags,
                     int nLowBit, int nHighBit) {
    if (!Y_ConvertBufferExt) return kNotAvailable;
    return Y_ConvertBufferExt(pBuffer, nWidth, nBitsPerPixel, nNewBitsPerPixel, nOrder, nNewOrder, pPalette,
                              pNewPalette, uFlags, nLowBit, nHighBit);
}

int CalcConvertSize(int nWidth, int nBitsPerPixel, int nNewWidth, int nNewBitsPerPixel) {
    if (!Y_CalcConvertSize) return kNotAvailable;
    return Y_CalcConvertSize(nWidth, nBitsPerPixel, nNewWidth, nNewBitsPerPixel);
}

int StartDithering(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors) {
    return Y_StartDithering ? Y_StartDithering(pBitmap, pPalette, uColors) : kNotAvailable;
}

int DitherLine(struct_YORL_Bitmap *pBitmap, const void *pInput, void *pOutput) {
    return Y_DitherLine ? Y_DitherLine(pBitmap, pInput, pOutput) : kNotAvailable;
}

// The fallback is 1, not -16, so cleanup code can call this without asking for the service first.
int StopDithering(struct_YORL_Bitmap *pBitmap) { return Y_StopDithering ? Y_StopDithering(pBitmap) : 1; }

int CopyPlaybackParms(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc) {
    return Y_CopyPlaybackParms ? Y_CopyPlaybackParms(pDst, pSrc) : kNotAvailable;
}

int ChangeBitmapViewPerspective(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc, int nViewPerspective) {
    return Y_ChangeBitmapViewPerspective ? Y_ChangeBitmapViewPerspective(pDst, pSrc, nViewPerspective)
                                         : kNotAvailable;
}

int ColorResBitmap(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pDst, int nBitsPerPixel, uint32_t uFlags) {
    return Y_ColorResBitmap ? Y_ColorResBitmap(pSrc, pDst, nBitsPerPixel, uFlags, nullptr, nullptr, 0, nullptr,
                                               nullptr)
                            : kNotAvailable;
}

int GrayScaleBitmap(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel) {
    return Y_GrayScaleBitmap ? Y_GrayScaleBitmap(pBitmap, nBitsPerPixel) : kNotAvailable;
}

int SizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, uint32_t uFlags) {
    return Y_SizeBitmap ? Y_SizeBitmap(pBitmap, nWidth, nHeight, uFlags) : kNotAvailable;
}

int CopyBitmap(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc) {
    return Y_CopyBitmap ? Y_CopyBitmap(pDst, pSrc) : kNotAvailable;
}

int IsGrayScaleBitmap(const struct_YORL_Bitmap *pBitmap) {
    // A missing service answers 0 and so reads as a plain no; -16 would count as true in a
    // caller's condition.
    return Y_IsGrayScaleBitmap ? Y_IsGrayScaleBitmap(pBitmap) : 0;
}

} // namespace yx::file::kb
