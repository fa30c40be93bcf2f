// Changing the stored layout of a bitmap to another view perspective.
#include "rotate_internal.h"
#include "export_guard.h"

using namespace yx::kernel;

// Rearranges stored pixels so that the picture stays the same under another view perspective code,
// in place or in a duplicate. The change is made of an optional flip followed by an optional turn,
// with TOP_LEFT as the code in between. If a step fails, the duplicate is freed, or the in-place
// bitmap gets its old code back.
YX_API int Y_IntChangeBitmapViewPerspective(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc,
                                            int nViewPerspective, uint32_t uDupFlags) try {
    if (!pBitmapSrc)
        return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *pBitmap = pBitmapSrc;
    if (pBitmapDst) {
        int nStatus = Y_DupBitmapNewDim(pBitmapDst, pBitmapSrc, pBitmapSrc->nWidth, pBitmapSrc->nHeight,
                                        pBitmapSrc->nBitsPerPixel, uDupFlags);
        if (nStatus != YX_OK)
            return nStatus;
        nStatus = Y_CopyBitmapData(pBitmapDst, pBitmapSrc);
        if (nStatus != YX_OK) {
            Y_FreeDuplicateBitmap(pBitmapDst, uDupFlags);
            return nStatus;
        }
        pBitmap = pBitmapDst;
    }
    // With a destination, the duplicate has already been made by now, so equal codes still give a
    // full copy.
    if (pBitmap->nViewPerspective == nViewPerspective)
        return YX_OK;
    int nFlip = 0, nAngle = 0;
    Y_GetChangeViewPerspectiveParams(pBitmap->nViewPerspective, nViewPerspective, &nFlip, &nAngle);

    SuspendStatusCallback off;
    const int nOldCode = pBitmap->nViewPerspective;
    auto fail = [&](int nStatus) {
        if (pBitmapDst) {
            Y_FreeDuplicateBitmap(pBitmapDst, uDupFlags);
        } else {
            // In place: a turn that failed after the flip gets the flip undone,
            // so the bitmap shows its picture under its old code again.
            if (nFlip && pBitmap->nViewPerspective == TOP_LEFT)
                Y_IntFlipBitmap(pBitmap);
            pBitmap->nViewPerspective = nOldCode;
        }
        return nStatus;
    };
    if (nFlip) {
        const int nStatus = Y_IntFlipBitmap(pBitmap);
        if (nStatus != YX_OK) {
            nFlip = 0; // nothing to undo
            return fail(nStatus);
        }
    }
    // Set before the turn, and also the sign by which the failure handler knows that the flip was
    // completed.
    pBitmap->nViewPerspective = TOP_LEFT;
    if (nAngle) {
        // The angle is passed times 100, so 90 becomes 9000.
        const int nStatus = Y_RotateBitmap(pBitmap, nAngle * 100, ROTATE_RESIZE, 0);
        if (nStatus != YX_OK)
            return fail(nStatus);
    }
    pBitmap->nViewPerspective = nViewPerspective;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ChangeBitmapViewPerspective(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc,
                                         int nViewPerspective) try {
    if (!pBitmapSrc || !(pBitmapSrc->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_PARAMETER;
    // The same record on both sides means in place; duplicating into it would overwrite the
    // source.
    if (pBitmapDst == pBitmapSrc)
        pBitmapDst = nullptr;
    return Y_IntChangeBitmapViewPerspective(pBitmapDst, pBitmapSrc, nViewPerspective, pBitmapDst ? 7u : 0u);
} YX_CATCH(-1)
