// Region queries. The display library hands its region functions to the
// kernel; until it has, every bitmap counts as having no region.
#include "imgproc_internal.h"

#include <new>

namespace yx::imgproc {
namespace {

bool Table(YorlDispatchTable &t) { return Y_GetDisDispatch(&t) == YX_OK; }

} // namespace

bool HasRgn(struct_YORL_Bitmap *pBitmap) { return pBitmap && pBitmap->pRgn; }

int RgnBounds(struct_YORL_Bitmap *pBitmap, RECT *pRect) {
    YorlDispatchTable t;
    if (Table(t) && t.pfnGetBitmapRgnBounds) return t.pfnGetBitmapRgnBounds(pBitmap, nullptr, pRect);
    if (!pBitmap) return YX_ERR_BITMAP;
    *pRect = RECT{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    return YX_OK;
}

int RgnSegmentsMax(struct_YORL_Bitmap *pBitmap, uint32_t *puMax) {
    YorlDispatchTable t;
    if (Table(t) && t.pfnGetBitmapClipSegmentsMax) return t.pfnGetBitmapClipSegmentsMax(pBitmap, puMax);
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!puMax) return YX_ERR_PARAMETER;
    *puMax = 2;
    return YX_OK;
}

int RgnSegments(struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments, uint32_t *puCount) {
    YorlDispatchTable t;
    if (Table(t) && t.pfnGetBitmapClipSegments) return t.pfnGetBitmapClipSegments(pBitmap, nRow, pSegments, puCount);
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!puCount) return YX_ERR_PARAMETER;
    pSegments[0] = 0;
    pSegments[1] = pBitmap->nWidth;
    *puCount = 2;
    return YX_OK;
}

int RgnArea(struct_YORL_Bitmap *pBitmap, uint32_t *puCount) {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!HasRgn(pBitmap)) {
        *puCount = static_cast<uint32_t>(pBitmap->nWidth) * static_cast<uint32_t>(pBitmap->nHeight);
        return YX_OK;
    }
    RECT rc;
    int nStatus = RgnBounds(pBitmap, &rc);
    if (nStatus != YX_OK) return nStatus;
    uint32_t uMax = 0;
    nStatus = RgnSegmentsMax(pBitmap, &uMax);
    if (nStatus != YX_OK) return nStatus;
    auto *pSeg = new (std::nothrow) int32_t[uMax < 2 ? 2 : uMax];
    if (!pSeg) return YX_ERR_NO_MEMORY;
    uint32_t uTotal = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        uint32_t n = 0;
        if (RgnSegments(pBitmap, y, pSeg, &n) != YX_OK) continue;
        for (uint32_t i = 0; i + 1 < n; i += 2) uTotal += static_cast<uint32_t>(pSeg[i + 1] - pSeg[i]);
    }
    delete[] pSeg;
    *puCount = uTotal;
    return YX_OK;
}

} // namespace yx::imgproc
