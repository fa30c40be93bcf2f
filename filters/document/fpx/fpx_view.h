// Sizes, viewing transforms and thumbnails of FlashPix pages: the arithmetic
// of the plug-in's entries, apart from the library calls.
#pragma once

#include "fpxlib.h"

#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#include <cstdint>
#include <vector>

namespace yx::fpxplugin {

// The viewing size of a W x H image from its result aspect ratio and viewing
// rectangle: the rectangle's area in pixels in the ratio's shape. Sizes stay
// unless the ratio is finite and above 0 and the rectangle has pixels.
int ViewingSize(FPXImage *image, uint32_t *W, uint32_t *H);
// The same rule on values already read (ratio; rectangle left, top, width,
// height in units of the image height).
void ApplyViewingRule(float ratio, const float rect[4], uint32_t *W, uint32_t *H);
// Stored resolutions of a W x H image down to the limits, smallest first.
std::vector<DIMENSION> Resolutions(uint32_t W, uint32_t H, uint32_t minW, uint32_t minH);
// Fits a geometric matrix to a W x H image so that the transformed image
// fills it; a matrix without inverse or a box without width or height stays.
void FitMatrix(float *m, uint32_t W, uint32_t H);
// The packed bitmap of a thumbnail value (8 bytes ahead of the header; len
// counts a format word more): header and pixel bits when everything the
// header names lies inside.
bool CheckThumbnail(const uint8_t *data, uint32_t len, const uint8_t **header, const uint8_t **bits);
// A bitmap as a thumbnail value: 8 bytes of its own, then the packed bitmap.
bool ThumbnailValue(struct_YORL_Bitmap *bitmap, std::vector<uint8_t> *out);

} // namespace yx::fpxplugin
