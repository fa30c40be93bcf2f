// Region queries, answered by the display library. A bitmap without region
// clips to whole rows and is bounded by the whole bitmap.
#include "imgproc_internal.h"

#include <yx/yxdisplay.h>

namespace yx::imgproc {

bool HasRgn(struct_YORL_Bitmap *pBitmap) { return Y_BitmapHasRgn(pBitmap) != 0; }

int RgnBounds(struct_YORL_Bitmap *pBitmap, RECT *pRect) { return Y_GetBitmapRgnBounds(pBitmap, nullptr, pRect); }

int RgnSegmentsMax(struct_YORL_Bitmap *pBitmap, uint32_t *puMax) {
    int n = 0;
    const int nStatus = Y_GetBitmapClipSegmentsMax(pBitmap, &n);
    *puMax = n > 0 ? static_cast<uint32_t>(n) : 0;
    return nStatus;
}

int RgnSegments(struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments, uint32_t *puCount) {
    int n = 0;
    const int nStatus = Y_GetBitmapClipSegments(pBitmap, nRow, pSegments, &n);
    *puCount = nStatus == YX_OK && n > 0 ? static_cast<uint32_t>(n) : 0;
    return nStatus;
}

int RgnArea(struct_YORL_Bitmap *pBitmap, uint32_t *puCount) {
    int n = 0;
    const int nStatus = Y_GetBitmapRgnArea(pBitmap, &n);
    *puCount = n > 0 ? static_cast<uint32_t>(n) : 0;
    return nStatus;
}

} // namespace yx::imgproc
