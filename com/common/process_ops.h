// One adapter per image operation that the main control and the process
// object both offer: the library call with its arguments shaped, so that a
// row of either object's member table names the adapter and adds only its
// own parameters and change flags.
#pragma once

#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

#include <cstdint>

namespace yxcom::op {

// The library reads a filter number of 65536 or more as the address of a
// filter record: a number from a script never becomes an address.
constexpr uint32_t kPredefinedFilters = 65536;

// The bitmap and the numbers go to the library as they come, and its int status comes straight
// back. Apart from the two filter adapters nothing here turns a value away, so range checks are
// left to the library or the caller.
inline int Average(struct_YORL_Bitmap *b, int dim) { return Y_AverageFilterBitmap(b, dim); }
inline int Median(struct_YORL_Bitmap *b, int dim) { return Y_MedianFilterBitmap(b, dim); }
inline int Contrast(struct_YORL_Bitmap *b, int change) { return Y_ChangeBitmapContrast(b, change); }
inline int Despeckle(struct_YORL_Bitmap *b) { return Y_DespeckleBitmap(b); }
inline int Flip(struct_YORL_Bitmap *b) { return Y_FlipBitmap(b); }
inline int Grayscale(struct_YORL_Bitmap *b, int bits) { return Y_GrayScaleBitmap(b, bits); }
inline int HistoEqualize(struct_YORL_Bitmap *b) { return Y_HistoEqualizeBitmap(b); }
inline int Hue(struct_YORL_Bitmap *b, int angle) { return Y_ChangeBitmapHue(b, angle); }
inline int Intensity(struct_YORL_Bitmap *b, int change) { return Y_ChangeBitmapIntensity(b, change); }
inline int Invert(struct_YORL_Bitmap *b) { return Y_InvertBitmap(b); }
inline int Sharpen(struct_YORL_Bitmap *b, int change) { return Y_SharpenBitmap(b, change); }
inline int Saturation(struct_YORL_Bitmap *b, int change) { return Y_ChangeBitmapSaturation(b, change); }
inline int Reverse(struct_YORL_Bitmap *b) { return Y_ReverseBitmap(b); }
inline int Mosaic(struct_YORL_Bitmap *b, int dim) { return Y_MosaicBitmap(b, dim); }
// The test comes before the macro and the call, so a refused number leaves the bitmap untouched:
// 65535 goes on, 65536 gives -13. The parameter is unsigned, so a script's -1 arrives as
// 4294967295 and is refused as well.
inline int SpatialFilter(struct_YORL_Bitmap *b, uint32_t filter) {
    return filter < kPredefinedFilters ? Y_SpatialFilterBitmap(b, YX_SPATIALFLT(filter)) : -13;
}
// The same bound as in SpatialFilter, but the number goes through the binary macro to another
// library call, so the two adapters cannot stand in for each other.
inline int BinaryFilter(struct_YORL_Bitmap *b, uint32_t filter) {
    return filter < kPredefinedFilters ? Y_BinaryFilterBitmap(b, YX_BINARYFLT(filter)) : -13;
}
// levels is unsigned: a negative number from a signed member has become a huge one by the time the
// library sees it.
inline int Posterize(struct_YORL_Bitmap *b, uint32_t levels) { return Y_PosterizeBitmap(b, levels); }
inline int Emboss(struct_YORL_Bitmap *b, uint32_t direction, uint32_t depth) {
    return Y_EmbossBitmap(b, direction, depth);
}
// Both numbers have the same type, so the compiler accepts them swapped: range comes first, then
// channel.
inline int AddNoise(struct_YORL_Bitmap *b, uint32_t range, uint32_t channel) {
    return Y_AddBitmapNoise(b, range, channel);
}
inline int IntensityDetect(struct_YORL_Bitmap *b, uint32_t low, uint32_t high) {
    return Y_IntensityDetectBitmap(b, low, high);
}
inline int Fill(struct_YORL_Bitmap *b, COLORREF colour) { return Y_FillBitmap(b, colour); }
inline int StretchIntensity(struct_YORL_Bitmap *b) { return Y_StretchBitmapIntensity(b); }
inline int GammaCorrect(struct_YORL_Bitmap *b, int gamma) { return Y_GammaCorrectBitmap(b, gamma); }
inline int Halftone(struct_YORL_Bitmap *b, uint32_t type, int angle) { return Y_HalfToneBitmapExt(b, type, angle); }
inline int HistoContrast(struct_YORL_Bitmap *b, int change) { return Y_HistoContrastBitmap(b, change); }
inline int Solarize(struct_YORL_Bitmap *b, uint32_t threshold) { return Y_SolarizeBitmap(b, threshold); }
inline int MinFilter(struct_YORL_Bitmap *b, int dim) { return Y_MinFilterBitmap(b, dim); }
inline int MaxFilter(struct_YORL_Bitmap *b, int dim) { return Y_MaxFilterBitmap(b, dim); }
inline int Oilify(struct_YORL_Bitmap *b, int dim) { return Y_OilifyBitmap(b, dim); }
inline int ContourFilter(struct_YORL_Bitmap *b, int threshold, int delta, int error, int option) {
    return Y_ContourFilterBitmap(b, threshold, delta, error, option);
}
// The library takes an int for the direction: true goes in as 1, false as 0.
inline int Shear(struct_YORL_Bitmap *b, int angle, bool horizontal, COLORREF fill) {
    return Y_ShearBitmap(b, angle, horizontal ? 1 : 0, fill);
}
inline int AutoTrim(struct_YORL_Bitmap *b, uint32_t threshold) { return Y_AutoTrimBitmap(b, threshold); }
// This takes another library route than Rotate, with neither flags nor a fill colour; a caller who
// needs one of those uses Rotate. Neither adapter scales its angle.
inline int FastRotate(struct_YORL_Bitmap *b, int degrees) { return Y_RotateBitmapViewPerspective(b, degrees); }
inline int Rotate(struct_YORL_Bitmap *b, int angle, uint32_t flags, COLORREF fill) {
    return Y_RotateBitmap(b, angle, flags, fill);
}
inline int Underlay(struct_YORL_Bitmap *b, struct_YORL_Bitmap *under, uint32_t flags) {
    return Y_UnderlayBitmap(b, under, flags);
}
// The library wants a corner and a size, not two corners: a rectangle of 10, 20, 110, 70 goes in
// as 10, 20 with width 100 and height 50. The source gives only its start point sx, sy and has no
// size of its own to pass.
inline int Combine(struct_YORL_Bitmap *dst, const RECT &r, struct_YORL_Bitmap *src, int sx, int sy, uint32_t flags) {
    return Y_CombineBitmap(dst, r.left, r.top, YxSatWidth(&r), YxSatHeight(&r), src, sx, sy, flags);
}

} // namespace yxcom::op
